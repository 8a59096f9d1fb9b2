// The rules of the process-type management page without widgets: the start edges of every
// process type with their on/off switch and case type, the Squit XO case types, the two
// selections and the two-pass write.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TmodDataParent;

// One start edge, as the list shows it.
struct TProcesRij {
    int EdgeID = -1;
    int ProcesTypeNr = -1;
    QString Code;
    QString Caption;
    int ZaaktypeID = -1;
    QString Zaaktype;     // at most 20 characters are stored
    QString Beschrijving; // at most 255 characters are stored
    // As stored when loaded; Write stores only what differs.
    QString OpgeslagenZaaktype;
    QString OpgeslagenBeschrijving;
    bool Aan = false; // the process type is switched on
    bool OrigineelAan = false;
    bool Squit = false; // the case type is one of Squit XO's (row icon 1)
};

// The Squit XO case types from its answer to the reference table "ExternZaaktype": one
// line "code=omschrijving" per child of the first "//antwoord/referentieTabel". An answer
// that is no well-formed XML, or that brings a document type with it, raises.
QStringList ParseSquitZaakTypen(const QString& Xml);

class TManageProces;
// The program's way to Squit XO's reference tables, installed by the Squit XO coupling;
// new pages take it when they are made.
void SetSquitReferentieTabel(std::function<QString(const QString& Tabel)> Hook);
std::function<QString(const QString& Tabel)> SquitReferentieTabel();

class TManageProces {
public:
    // Answers Squit XO's reply to a reference table request (Outside couplings fill it).
    using TReferentieTabel = std::function<QString(const QString& Tabel)>;
    // Shown while Squit XO is asked (true) and closed afterwards (false), also after an error.
    using TWachten = std::function<void(bool Tonen, const QString& Tekst)>;

    explicit TManageProces(TmodDataParent& Data) : FData(Data), FReferentieTabel(SquitReferentieTabel()) {}

    int HuidigGebied() const { return FHuidigGebied; }
    void SetHuidigGebied(int Value) { FHuidigGebied = Value; }
    void SetReferentieTabel(TReferentieTabel Value) { FReferentieTabel = std::move(Value); }
    void SetWachten(TWachten Value) { FWachten = std::move(Value); }

    // Loads the rows; a start edge without a case type gets an empty one (not committed).
    void Initialize();
    // Stores the switches and case types as one unit; the caller commits. A failure
    // undoes everything Write changed and raises.
    void Write();
    void Finalize();

    QList<TProcesRij>& Rijen() { return FRijen; }
    bool SquitAan() const { return FSquitAan; }
    const QStringList& SquitZaakTypenList() const { return FSquitZaakTypenList; }
    // The edited case type: the row's text, and its Squit XO description and icon.
    void SetZaaktype(int Rij, const QString& Zaaktype);
    void SelecteerStandaard();
    void SelecteerIntakeAdvies();

private:
    int SquitIndex(const QString& Zaaktype) const;
    void LaadSquit();
    // The second pass: the given start edges switched on.
    void AanZetten(const QList<int>& Edges);

    TmodDataParent& FData;
    int FHuidigGebied = 1;
    bool FSquitAan = false;
    QStringList FSquitZaakTypenList;
    QList<TProcesRij> FRijen;
    TReferentieTabel FReferentieTabel;
    TWachten FWachten;
};
