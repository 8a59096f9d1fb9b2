// TmodDataParent: the shared domain data module. Small queries and updates over the domain
// tables (processes, cases, permits, users, reference lists) on one database object, with
// the process locks, the rights tests and the caches of the most asked-for names.
#pragma once

#include "common/QorIntlist.h"
#include "common/StringList.h"
#include "common/SysUtils.h"
#include "common/dmInstance.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class TmodYolIniFile;

// An id in a list line's object slot (the lists do not own such objects).
TObject* IntegerToObject(int Value);
int ObjectToInteger(const TObject* Object);

class TmodDataParent : public TmodInstance {
    Q_OBJECT

public:
    // Without a database the module works on the program's global database object.
    explicit TmodDataParent(QObject* AOwner = nullptr, TOraBaseDatabase* ADatabase = nullptr);
    ~TmodDataParent() override;

    void DataModuleCreate() override;
    void DataModuleDestroy();

    TOraBaseDatabase& Db() const;
    void SetDatabase(TOraBaseDatabase* ADatabase) { FDatabase = ADatabase; }
    // The area settings; the program's ini module, or one of the module's own.
    TmodYolIniFile& Ini();
    void SetIni(TmodYolIniFile* AIni) { FIni = AIni; }

    int FastFilter() const { return FFastFilter; }
    void SetFastFilter(int Value) { FFastFilter = Value; }

    // --- The whole login --------------------------------------------------------
    bool CheckVersie();
    void ClearGTTs();
    bool ProcessIsLocked(int ProcesNR, QString& AndereGebruiker, TDateTime& LockedTime);
    bool LockProces(int ProcesNR, QString& AndereGebruiker);
    void UnLockProces(int ProcesNR);
    void GetLockInfo(int SubjectID, int& ProcesNr, QString& AndereGebruiker, TDateTime& LockedTime);
    int GebruikerHasCode(const QString& OnderdeelID);
    void MagDatProces(int ProcesID, bool& MagProcesDoen, bool& MagProcesZien);
    QString SQLStringProduktType() const;
    bool DitIsVelmark();
    QString GetDBDateTimeValue(const TOraQuery& DS, const QString& Field, bool IncludeIs);
    void LogProcessen();
    void LogTabelStructuur(const QString& TabelNaam);

    // --- Processes and workflow position ----------------------------------------
    int GetProcesID(int SubjectID, int ProduktTypeNR, int GroepNR, bool FailIfNoExist);
    int GetBaseProcesID(int ProcesID);
    int GetAnyProcesID(int SubjectID);
    bool SubjectHeeftProces(int SubjectID, int ProdukttypeNr, int& ProcesID);
    void GetProcesses(int SubjectNR, int ProduktTypeNr, TIntegerList& List);
    void GetProcesses(int SubjectNR, TIntegerList& List);
    void GetProcessesWithDescriptions(int SubjectNR, int ProduktTypeNr, TStringList& List, bool RunningOnly);
    // The lines' objects are TKeyValue pairs that the caller frees (an owning list does).
    void GetProcesListForSubject(TStringList& List, int SubjectID);
    void GetProduktTypeListForSubject(TStringList& List, int SubjectID, bool CheckBestMaatregel);
    int GetProduktTypeNrFromProcesID(int ProcesID);
    int GetGebruikerID(int ProcesID);
    QString GetBehandelendAmbtenaar(int SubjectID, int ProdukttypeNr);
    QString GetProcesBeschrijving(int ProcesID, bool UseRegistratienummer);
    int GetEdgeByProcesID(int ProcesID);
    int GetStartEdgeID(int EdgeID);
    int GetStartEdgeIDByProcesID(int ProcesID);
    QString GetWorkflowByEdgeID(int EdgeID);
    QString GetWorkflowByStepID(int StepID);
    void DeleteProces(int ProcesID, bool Force, bool DoCommit);
    int GetMaxBehandeltijd(const QString& EdgeCode, int GebiedID);
    void SaveActionIntoHistory(int ProcesID, TDateTime Deadline, const QString& AText, const QString& Code);
    void UpdateSubjectMelding(int SubjectID, const QString& Melding);
    bool IsBedrijf(int SubjectID);

    // --- Cases, permits and document numbers ------------------------------------
    int GetZaakID(int ProcesID);
    int GetZaakID(const QString& RegistratieNummer);
    int GetZaakID(const QString& RegistratieNummer, int ProduktTypeNR);
    int GetLopendZaakID(int ProcesID);
    void GetLopendeZaken(int SubjectID, TIntegerList& AList);
    void GetLopendeZaken(int SubjectID, TStringList& AList);
    void GetZaken(int SubjectID, TStringList& AList, int ProdukttypeNr);
    QString GetRegistratieNummer(int ZaakID);
    QString GetRegistratieNummer(int SubjectID, int ProduktTypeNR);
    QString GetRegistratieNummerFromProces(int ProcesID);
    QString GetZaakBeschrijving(int ZaakID, bool UseRegistratienummer);
    int GetSubjectIDByZaakID(int ZaakID);
    bool ZaakHeeftHoofdzaak(int ZaakID, int& HoofdzaakNR);
    QString GetGebruikerNaamByZaak(int ZaakID);
    // Deletes the case and everything that hangs from it as one unit: a failing statement
    // undoes the whole deletion and raises.
    void DeleteZaak(int ZaakID, bool DoCommit);
    bool SubjectHeeftVergunning(int SubjectID, int Produkttypenr);
    TDateTime GetStartDdEvVmrk(int SubjectID);
    int GetDocumentvolgnummer(int ProcesID);
    QString GetDocumentvolgnummer(int ProdukttypeNr, int Volgnummer, int GebiedID);
    void UpdateDocumentVolgnummer(int ProcesID, bool DoCommit);
    // Raises the running number of the process's base process and answers the new value,
    // in one step, so that two workstations never draw the same number.
    int TrekDocumentVolgnummer(int ProcesID, bool DoCommit);

    // --- Outside case keys -------------------------------------------------------
    QString GetExternZaakIDByZaakID(int ZaakID);
    int GetZaakIDByExterneZaaksleutel(const QString& ExterneZaaksleutel);
    int GetZaakIDBySxoZaaksleutel(int SxoZaaksleutel);
    QString GetSXOZaakNummerFromZaak(int ZaakID);
    QString GetSXOZaakNummerFromProces(int ProcesID);
    QString GetSXOZaakNummerFromRegistratienummer(const QString& Registratienummer);
    QString GetVerseonZaakNummerFromZaak(int ZaakID);
    int GetZaakType(const QString& EdgeCode, QString& Zaaktype, QString& Beschrijving);
    QString GetZaakTypeBeschrijving(const QString& Zaaktype);
    QString GetZaakTypeCode(int ZaakID);
    bool ZaaktypeIsGekoppeld(int ZaakID, QString& Code);
    bool HeeftExternZaaksysteem(int Gebied, QString& ZaakSysteem);
    void MarkeerExterneZaak(int ZaakID);

    // --- Reference lists and caches ---------------------------------------------
    QString GetProduktType(int ProduktTypeID);
    int GetProduktTypeID(const QString& ProduktType);
    void GetProduktTypeList(TStringList& List, const QString& Where, bool AddProdIDPair);
    void GetGebieden(TStringList& AList, bool MetLegeRegel);
    void GetGebieden(TIntegerList& AList);
    int GetGebiedID(const QString& Naam);
    int GetGebiedID(int SubjectID);
    QString GetGebiedsNaam(int GebiedID);
    QString GetGebiedsNaamFromSubject(int SubjectID);
    QString GetStadsdeel(int StadsDeelID);
    QString GetStadsdeel(const QString& StadsDeelCode);
    void UpdateStadsdeelCacheList();
    QString GetStadsdeelCode(int StadsDeelID);
    QString GetStadsdeelCodeFromSubject(int SubjectID);
    QString GetStadsdeelFromSubject(int SubjectID);
    int GetStadsdeelID(const QString& Stadsdeel);
    int GetStadsdeelIDFromCode(const QString& StadsdeelCode);
    int GetStadsdeelIDFromSubject(int SubjectID);
    void GetStadsdelen(TStringList& AList, bool MetLegeRegel);
    int GetItemIndexOfWijk(const QString& Code);
    QString GetAPVModuleNaam(int APVModuleID);
    QString GetAPVVergunning(int APVModuleID);
    void GetAPVVergunningenList(TStringList& List, bool AddProdIDPair);
    int GetAPVModuleID(const QString& APVModule);
    int GetRechtsvorm(const QString& Beschrijving);
    int GetIDRechtsvorm(const QString& Rechtsvorm);
    int GetIDOndernemingstype(const QString& Ondernemingstype);
    int GetIDOndernemingsvorm(const QString& Ondernemingsvorm);
    int GetIDSubjectType(const QString& SubjectType);
    QString GetRechtsvormBeschrijving(int ARechtsVormID);
    QString GetOndernemingsTypeBeschrijving(int AOndernemingsVormID);
    QString GetOndernemingsVormBeschrijving(int AOndernemingsVormID);
    QString GetSubjecttype(int SubjecttypeID);
    void GetSubjectSoortList(TStringList& AList);
    QString GetSubpersoonsoort(int SubpersoonsoortID);
    QString GetSubpersoonsoortFromSubp(int SubpersoonID);
    int GetSubpersoonsoortID(const QString& Subpersoonsoort);
    void GetSubpersoonsoortList(TStringList& AList, bool AddEmptyFirst);
    void GetZaakInitiatorList(TStringList& AList);
    QString GetZaakInitiator(int ID);
    int GetOntheffingFromBeschrijving(const QString& Ontheffing);
    void GetOntheffingTypeList(TStringList& List);
    QString GetAanleiding(int AanleidingNr);
    // Veld must be a column of OVERTREDINGTYPE; any other name raises.
    QString GetOvertredingtypeveld(int OvertredingtypeID, const QString& Veld);
    QString GetBeslissing(int BeslissingNr);
    QString GetMaatregelBeschrijving(int MaatregelID);
    QString GetDossiersoort(int DossiersoortNr);
    QString GetBeroepType(int BeroeptypeNr);
    QString GetAfdelingNaam(int InstantieID);
    bool HasRole(int InstantieNR, int RolNummer);
    void GetSubinstellingen(int HoofdID, TIntegerList& AList, bool ClearList, bool HoofdOnly);
    QString GetLegesWaarde(int ProduktType, int LegesSoort, int GebiedNR, TDateTime Vanaf);

    // --- Users and registry code tables ------------------------------------------
    QString GetGebruikerNaam(int ID);
    QString GetCurrentGebruikerNaam();
    QString GetCurrentDBGebruikerNaam();
    QString GetGebruikerInlognaam(int ID);
    QString GetInlogNaam(int ID);
    int GetGebruikerIDByInlogNaam(const QString& InlogNaam);
    int GetInlogNaamID(const QString& Naam);
    int GetGebruikerExterneBron(QString& Gebruiker);
    QString CodeerLand(const QString& Land);
    QString CodeerPlaats(const QString& Plaatsnaam);
    QString VertaalLand(const QString& ANumber);
    QString VertaalPlaats(const QString& ANumber);
    QString GetVerblijfstitel(int Nummer);

    // Runs Work as one unit inside the open transaction: when it raises, everything it
    // changed is undone and the exception passes on.
    void AsOneUnit(const QString& Name, const std::function<void()>& Work);

protected:
    void AddLog(TLogType ALogType, const QString& AMessage) const;
    QString CacheLookup(TStringList*& Cache, const QString& Sql, const char* IdField, const char* NameField,
                        int ID);
    QString NowSQL() const;
    int ReadIntByText(const QString& Sql, const TSqlParams& Params, int Default);
    QString VertaalCode(const QString& ANumber, const QString& Sql, const QString& Log);

    int FFastFilter = 0;
    TStringList* FAPVModuleCachelist = nullptr;
    TStringList* FProduktTypeCachelist = nullptr;
    TStringList* FStadsdeelCache = nullptr;

private:
    TOraBaseDatabase* FDatabase;
    TmodYolIniFile* FIni = nullptr;
};
