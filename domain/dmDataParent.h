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
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class TmodYolIniFile;

// An id in a list line's object slot (the lists do not own such objects).
TObject* IntegerToObject(int Value);
int ObjectToInteger(const TObject* Object);

// The part after the last path separator or drive colon, also of names written on Windows.
QString BareFileName(const QString& FileName);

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
    void SetIni(TmodYolIniFile* AIni);

    // Runs Work as one unit inside the open transaction: when it raises, everything it
    // changed is undone and the exception passes on.
    void AsOneUnit(const QString& Name, const std::function<void()>& Work);

    int FastFilter() const { return FFastFilter; }
    void SetFastFilter(int Value) { FFastFilter = Value; }

    // --- The whole login --------------------------------------------------------
    bool CheckVersie();
    void ClearGTTs();
    bool ProcessIsLocked(int ProcesNR, QString& AndereGebruiker, TDateTime& LockedTime);
    bool LockProces(int ProcesNR, QString& AndereGebruiker);
    void UnLockProces(int ProcesNR);
    // Off: the locks of processes and subjects are taken and released inside the caller's
    // transaction without any commit of their own (a request run that must stand or fall whole).
    bool LockCommit() const { return FLockCommit; }
    void SetLockCommit(bool Value) { FLockCommit = Value; }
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

    // --- By-law modules and enforcement orders (the engine's permit and enforcement kinds) ---
    // The module of that name (compared in lower case); a missing one is added. An empty
    // name raises "APVNaam is leeg".
    int GetModuleIDFromAPVNaam(const QString& APVNaam);
    // The first violation that names the order; -1 when none.
    int GetOvertredingIDFromLodID(int LodID);
    int GetOvertredingIDFromLobID(int LobID);
    // The area's enforcement definitions, filtered by kind of finding and sequence number
    // where these are not -1.
    TQueryHandle ActivateHandHavingDef(int SoortConstatering, int ConstateringVolgNummer, int GebiedNR);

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

    // --- Subjects and companies --------------------------------------------------
    int CreateSubject(int Gebied);
    bool IsSubPersoon(int SubjectID);
    int GetBedrijfIDFromSubjectID(int SubjectID);
    int GetBedrijfIDFromZaakID(int ZaakID);
    int GetSubPersoonIDFromSubjectID(int SubjectID);
    int GetSubjectIDFromSubPersoonID(int SubPersoonID);
    QString GetSubjectNaam(int SubjectID);
    void GetSubjectNaamAdres(int SubjectID, QString& Naam, QString& Straat);
    // Open datasets (columns SUBJECTNAAM, STRAAT, SUBJECTID) that the caller closes.
    TQueryHandle GetSubjectBijSubPersoon(int SubPersoonID);
    TQueryHandle GetSubjectenBijPersoon(int PersoonID);
    int IsInAanvraag(int SubjectID, bool DoCommit);
    QString GetBedrijfsnaam(int BedrijfID);
    void GetKvKNummer(int BedrijfID, QString& KvKNummer, QString& Vestigingsnummer);
    static QString GetBIN(const QString& KvKNummer, const QString& Vestigingsnummer);
    int GetRechtsvormNR(int BedrijfID);
    int GetToezichtsniveau(int BedrijfID);
    QString GetPolitieTeamNaam(int BedrijfID);
    QString GetPandeigenaarFromBedrijf(int BedrijfID);
    int GetPandeigenaarIdFromBedrijf(int BedrijfID);
    // Filter is program text, a condition on PANDEIGENAAR; what users type travels in
    // Params, bound to the ":name" places of the condition.
    void GetPandeigenaarList(TStringList& List, const QString& Filter, const TSqlParams& Params = {});
    int GetExploitantID(const QString& Exploitatienummer);
    int AddOrUpdateExploitant(const QString& Naam, const QString& Straat, const QString& Postcode,
                              const QString& Postbusnummer, const QString& Plaats, const QString& Tel,
                              const QString& Fax, const QString& EMail, const QString& Exploitatienummer,
                              int ExploitantID, bool DoUpdate);
    void SetBedrijfOpTijden(TDateTime Van1, TDateTime Tot1, TDateTime Van2, TDateTime Tot2, int BedrijfID,
                            int DagNr);
    // SubjectType names the table: "bedrijf" or "subpersoon"; any other raises.
    int GetBedrijfOrSubpersoonByAdres(const QString& StraatNaam, const QString& StraatNummer,
                                      const QString& StraatLetter, const QString& SubjectType,
                                      int& ASubjectID, bool TryHyphen);
    int GetBedrijfOrSubpersoonByPostcode(const QString& Postcode, int StraatNummer,
                                         const QString& StraatLetter, const QString& SubjectType,
                                         int& ASubjectID);
    QString GetAdresFromBrsVmrk(int AdresID);
    void GetAangetroffenOpAdressen(int SubpersoonID, TStringList& List);
    void GetGeodataBedrijf(int BedrijfID, int& X, int& Y);
    void GetGeodataSubject(int SubjectID, int& X, int& Y);
    bool IsInterneBetrokkene(int GebruikerID, int SubjectID);
    void UpdateInterneBetrokkene(bool WordtInterneBetrokkene, int GebruikerID, int SubjectID);

    // --- Persons and roles ---------------------------------------------------------
    QString GetPersoonNaam(int PersoonID, const QString& Default, bool InclusiefGeboorteInfo);
    int GetPersoonByNaam(const QString& Voornaam, const QString& Achternaam, const QString& Geboorteplaats,
                         TDateTime Geboortedatum);
    QString GetBsnByPersoonID(int PersoonID);
    QString GetBsnBySubPersoonID(int SubPersoonID);
    // Tabel is "Persoon" or "SubPersoon"; any other raises.
    void GetIdsFromBSN(const QString& BSNummer, const QString& Tabel, TIntegerList& AList);
    int GetIdFromBSN(const QString& BSNummer, const QString& Tabel);
    // Both look-ups at once, each list in id order.
    void GetIdsFromBSNBeide(const QString& BSNummer, TIntegerList& SubPersoonIDs, TIntegerList& PersoonIDs);
    int GetSubjectIDByBsn(const QString& BSNummer, int& SubPersoonID);
    int GetSubpersoonIDByBsn(const QString& BSNummer);
    void AddRolPersoon(int RolNr, int PersoonID, int ProduktTypeNR, int SubjectID, TDateTime StartDd);
    bool AllRolesEqual(int SubjectID);
    bool HeeftPersoonRol(int PersoonID, int SubjectID, int RolNR);
    void GetBetrokkenen(int SubjectID, TStringList& AList);
    int GetAanvrager(int ZaakID);
    void HidePersoon(int PersoonID, int SubjectID, bool SaveToHistory);
    void HidePersonen(int SubjectID);
    // Moves every reference to the duplicate onto the main person and deletes the duplicate,
    // as one unit; unknown or equal ids raise before anything changes.
    void VeegDubbelPersoon(int HoofdPersoonID, int DubbelPersoonID);
    bool PersoonHeeftBibobIndicatie(int PersoonID);
    // Saves a person's data at a subject to history (SubjectID, GesBedrijfNr, PersoonID); the
    // history module installs it. Without it, hiding a person with history raises.
    using TSaveToHistoryPersoon = std::function<void(int SubjectID, int GesBedrijfNr, int PersoonID)>;
    void SetSaveToHistoryPersoon(TSaveToHistoryPersoon Hook) { FSaveToHistoryPersoon = std::move(Hook); }

    // --- Extra information, notes and user-defined fields ----------------------------
    int GetEIChapterID(const QString& Chapter, int Gebied, bool InsertIfNecessary);
    int InsertExtraInfoChapter(const QString& ChapterName, int Gebied);
    int GetEIInfoID(int ChapterID, const QString& InfoName, bool WithText, bool InsertIfNecessary);
    int GetEIInfoID(const QString& Chapter, const QString& InfoName, int Gebied, bool WithText,
                    bool InsertIfNecessary);
    int InsertExtraInfoName(const QString& InfoName, int ChapterID, bool WithText);
    void SetExtraInfo(int SubjectID, int InfoID, const QString& InfoText, bool HasValue);
    void SetExtraInfo(int SubjectID, const QString& ChapterName, const QString& InfoName, bool HasValue);
    void SetExtraInfo(int SubjectID, const QString& ChapterName, const QString& InfoName,
                      const QString& InfoText);
    // A text literal is a text item, not a yes/no.
    void SetExtraInfo(int SubjectID, const QString& ChapterName, const QString& InfoName,
                      const char* InfoText)
    {
        SetExtraInfo(SubjectID, ChapterName, InfoName, QString::fromUtf8(InfoText));
    }
    QString GetAantekening(int SubjectID, const QString& Naam);
    void InsertAantekening(int SubjectID, TDateTime Datum, const QString& Eigenaar, const QString& Naam,
                           const QString& Aantekening);
    void UpdateAantekening(int SubjectID, const QString& Naam, const QString& Aantekening);
    QString GetBijzonderheden(int SubjectID);
    // Stores and commits; on failure only its own changes are undone, the error is shown
    // and the answer is false.
    bool SaveBijzonderheden(int SubjectID, const QString& Bijzonderheden);
    // The same store inside the caller's transaction: no commit, no dialog; raises on failure
    // with only its own changes undone.
    void BewaarBijzonderheden(int SubjectID, const QString& Bijzonderheden);
    // Shadow is SUBJECT, LOKALITEIT or PERSOON; any other raises.
    int GetShadowFieldID(const QString& Shadow, const QString& FieldName);
    QString GetShadowValue(const QString& Shadow, const QString& FieldName, int ID);
    void UpdateShadowField(const QString& Shadow, const QString& FieldName, const QString& Value,
                           int RelevantID);

    // --- Files, folders and opening documents --------------------------------------
    QString GetSubjectPath(int SubjectID);
    // Raises for a bare name that is empty, "." or "..", or holds control characters.
    QString GetSubjectFileName(int SubjectID, const QString& AFileName);
    QString GetPersoonMap(int GebiedID, int PersoonID);
    // False when the viewer or the desktop's opener could not be started.
    bool OpenDocument(int GebiedID, void* AHandle, const QString& Filename);
    bool DocIsAccessible(const QString& FileName);
    QString GetMD5(const QString& FileName);
    QString GetOnderwerp(const QString& FileName);
    // Removes a document folder with everything in it, only strictly below the area's
    // absolute "doelbestanden" root; anything else raises and removes nothing. False when
    // the folder does not exist.
    bool DeleteDocumentFolder(int GebiedID, const QString& Folder);
    // How files without a forced viewer are opened (the desktop's opener); tests replace it.
    using TDocumentOpener = std::function<bool(void* AHandle, const QString& FileName)>;
    static void SetDocumentOpener(TDocumentOpener Opener);

protected:
    bool FLockCommit = true;
    void AddLog(TLogType ALogType, const QString& AMessage) const;
    QString CacheLookup(TStringList*& Cache, const QString& Sql, const char* IdField, const char* NameField,
                        int ID);
    QString NowSQL() const;
    int ReadIntByText(const QString& Sql, const TSqlParams& Params, int Default);
    // Raises "<What> met id <ID> niet gevonden." unless Table (program text) has the row
    // <Table>ID = ID; writers call it so that nothing comes to hang from a missing row.
    void RequireRow(const QString& Table, int ID, const QString& What);
    QString VertaalCode(const QString& ANumber, const QString& Sql, const QString& Log);

    int FFastFilter = 0;
    TStringList* FAPVModuleCachelist = nullptr;
    TStringList* FProduktTypeCachelist = nullptr;
    TStringList* FStadsdeelCache = nullptr;
    TSaveToHistoryPersoon FSaveToHistoryPersoon;

private:
    TOraBaseDatabase* FDatabase;
    // Guarded: the program's ini module belongs to its main window, and a data module that
    // outlives that window looks up the module in use again instead of a freed one.
    QPointer<TmodYolIniFile> FIni;
};
