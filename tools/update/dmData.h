// The update engine's data module: the version record JOVERSIE, the folders of the source
// letters and of the workflow models from the settings, and the data migrations an update
// package runs before (PRE) or after (POST) its script. Every migration may run twice: a
// row is inserted, a column added or a table made only when it is missing.
#pragma once

#include "common/QorIntlist.h"
#include "tools/update/dmDatabase.h"

#include <QString>
#include <functional>
#include <vector>

// The domain has a TmodData of its own.
namespace jovupdate {

struct TGebiedRij {
    int GebiedID = 0;
    QString Beschrijving;
};

// The area picker of GetDocDir ("Selecteer het juiste gebied voor de verschillende
// huisstijlen"): false when no area was chosen.
class TGebiedKiezer {
public:
    virtual ~TGebiedKiezer() = default;
    virtual bool KiesGebied(const std::vector<TGebiedRij>& AGebieden, TGebiedRij& AGekozen) = 0;
};

// A version text as JOVERSIE holds it: digits with single points between ("4.9", "4.7.4").
bool IsVersionText(const QString& AVersion);

class TmodData : public TObject {
public:
    explicit TmodData(TmodDatabase& ADatabase);

    // JOVERSIE.versienummer; empty when there is no row.
    QString CheckVersion();
    // JOVERSIE.patchnummer; -1 when there is none.
    int PatchNr();
    // Inside an open transaction of the update they write in it and raise on failure;
    // otherwise each commits on its own and a failure is shown and answers false.
    void NewVersion(const QString& AVersion);
    bool NewDocVersion(const QString& AVersion);

    // The folder of the source letters with a trailing "/": setting 101, else the one value of
    // the areas, else the area the picker chooses; "onbekend !!" (never remembered) when none.
    QString GetDocDir();
    // The folder of the workflow models (setting 104 of area 1) with a trailing "/".
    QString GetMRUDir();
    void GetGebieden(TIntegerList& AList);

    void SetGebiedKiezer(TGebiedKiezer* AKiezer) { FKiezer = AKiezer; }
    // Forgets the document folder found (a new run).
    void ForgetDocDir() { FDocDirChosen.clear(); }

    void VoerYol43DingenDoorPost();
    void VoerYol44DingenDoorPost();
    void VoerYol44DingenDoorPre();
    void VoerYol45DingenDoorPre();
    void VoerYol46DingenDoorPre();
    void VoerYol47DingenDoorPost();
    void VoerYol48DingenDoorPost();
    void VoerYol48DingenDoorPre();
    void VoerYol49DingenDoorPre();
    // The columns that hold contact and application names and e-mail addresses widened to
    // 80 characters; a wider column stays as it is. Run with every update package.
    void VerbreedNaamKolommen();
    // Columns later releases read that an older database may lack. Run with every update package.
    void VoegLatereKolommenToe();

    const TNotifyTextEventExt& OnLog() const { return FOnLog; }
    void SetOnLog(TNotifyTextEventExt Value) { FOnLog = std::move(Value); }

private:
    void Log(const QString& AText, int ANumber = 1);
    bool SetVersionField(const QString& AColumn, const QString& AValue);
    // The delivered settings row with this id, when INSTELLING lacks it.
    void AddInstelling(int AInstellingID);
    void AddInstellingen(std::initializer_list<int> AIds);
    void AddLegesNaam(int AProduktType, int ASoortLeges, const QString& ANaam);
    bool ColumnExists(const QString& ATable, const QString& AColumn);
    void AddChapter(int AGebiedID, const QString& AChapter, const QStringList& AItems);
    void MoveInstelling(int AFrom, int ATo);
    void FixZakenZonderGebruiker();
    void CreateZsDmsTables();

    TmodDatabase& FDatabase;
    TGebiedKiezer* FKiezer = nullptr;
    QString FDocDirChosen;
    TNotifyTextEventExt FOnLog;
};

// Gives every subperson of a subject with a case of product type 19 the kind "overlastgevende
// persoon"; nothing when that kind does not exist.
void ZetOverlastgevendePersonen(TmodDatabase& ADatabase, const std::function<void(const QString&)>& ALog);

} // namespace jovupdate
