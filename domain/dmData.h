// TmodData: the main program's own data module. The queries behind the main window's trays
// and subject lists, the lock of a whole subject, the creation of processes and cases with
// their registration numbers, the delete cascades, outside documents, person roles at a
// subject and the look-ups the screens and couplings use.
#pragma once

#include "domain/dmDataParent.h"

#include <QObject>
#include <QString>
#include <memory>

class TmodHistory;
class TmodProcesControl;

class TmodData : public TmodDataParent {
    Q_OBJECT

public:
    explicit TmodData(QObject* AOwner = nullptr, TOraBaseDatabase* ADatabase = nullptr);
    ~TmodData() override;

    void DataModuleCreate() override;
    void DataModuleDestroy();

    // The program's "modDataParent", whose product-type condition and current product type
    // the lists and role edits follow; this module itself until one is set.
    void SetFrame(TmodDataParent* AFrame) { FFrame = AFrame; }
    TmodDataParent& Frame() const { return FFrame ? *FFrame : const_cast<TmodData&>(*this); }
    TmodHistory& History();
    TmodProcesControl& ProcesControl();

    bool DefaultBedrijfUitgeklapt() const { return FDefaultBedrijfUitgeklapt; }
    void SetDefaultBedrijfUitgeklapt(bool Value) { FDefaultBedrijfUitgeklapt = Value; }

    // --- Trays and subject lists ------------------------------------------------------
    // Each answers one SELECT; those that fill GTT_NR1..3 need ClearGTTs after the caller
    // has opened it, also when opening fails.
    QString ActivateBedrijfStatusList(int Status);
    QString ActivateSubjectLijst(bool HeeftVergunning);
    QString ActivateLopendeZakenLijst();
    QString ActivateExterneBron();

    // --- Subject locks and hand-over -----------------------------------------------
    bool LockSubject(int SubjectNR, QString& AndereGebruiker);
    bool UnLockSubject(int SubjectNR, bool LogToHistory);
    void UpdateGebruikerOnProces(int ProcesID, int GebruikerID, bool DoCommit);
    void UpdateGebruikerOnSubject(int NewGebruikerID, int SubjectID);

    // --- Status of a subject ------------------------------------------------------------
    QString GetStatus(int SubjectID, int ProduktTypeNr);
    int CountRunningProces(int SubjectID);
    bool SubjectHeeftLopendProces(int SubjectID, int ProdukttypeNr);

    // --- Processes, cases and registration numbers ----------------------------------------
    bool ExistsProces(int SubjectNR, int ProduktTypeNr, int& ProcesID, int GroepNR);
    int InsertProces(bool DoingProces, int SubjectID, int GebruikerNR, int ProduktType, bool AlwaysCopyProc,
                     int GroepNR, bool DoCommit);
    // An empty number is proposed and handed back; a proposed number that another workstation
    // took meanwhile is replaced by the next free one. A given number that is taken raises.
    int InsertZaak(int SubjectID, int ProcesID, QString& RegistratieNummer, TDateTime StartDatum,
                   TDateTime EindDatum, const QString& ZaakType);
    QString GetVoorstelRegNummer(int SubjectID, int ProduktTypeNr, int StadsdeelNR, bool VoorWb);
    QString MaakRegistratienummerUniek(int ProdukttypeNr, int SubjectID);
    QString GetF2Code(int ProduktTypeNr, bool IsBeheerdersBijlage, bool BeginOverslaan);
    QString GetF2CodeBmBzb(const QString& CurrentEdge);
    void GetEdgeCodeByZaaktype(const QString& Zaaktype, TStringList& EdgeCodeList);
    QString GetEdgeCodeByZaaktype(const QString& Zaaktype, const QString& Onderdeel, bool SecondEdge);

    // --- Delete cascades and closing outside cases ---------------------------------------
    // Each deletion is one unit that commits at its end; a failure leaves every row as it
    // was and raises. Folders go only after the commit.
    void DeleteBedrijf(int SubjectID, int BedrijfID);
    void DeleteSubPersoon(int SubjectID, int SubPersoonID);
    void DeletePersonen(int SubjectID);
    void DeletePersoon(int GebiedID, int PersoonID, int SubjectID);
    void DeletePersoonFromSubject(int PersoonID, int SubjectID);
    // No commit.
    void ReallyDeletePersoon(int PersoonID);
    bool PersoonIsReferencedByHistory(int PersoonID);
    bool PersoonIsUsedBySubjectOtherThan(int PersoonID, int SubjectID);
    void BeeindigExterneZaak(int SubjectID);
    // A case counts as closed outside only when the close succeeded. No commit.
    void SluitExterneZaken(int SubjectID);
    void ForgetPersonen(int ForgetAfterYears);

    // --- Outside documents ----------------------------------------------------------------
    // The number comes from the base process's series, drawn in one step. No commit.
    void AddDocumentQuery(int SubjectID, int AProduktTypeNR, int AProcesID, const QString& AFileName,
                          const QString& Beschrijving);
    void AddDocumentQuery(int SubjectID, int AProduktTypeNR, const QString& AFileName,
                          const QString& Beschrijving);
    void ProcessTabelZsDmsZaakHasDoc(int GebiedID);
    void VergrendelAlleDocumenten();
    int GetTotalDocumenten(int SubjectID);

    // --- Person roles at a subject ----------------------------------------------------------
    void LeesVergunningRelatieLijst(int PersoonID, int SubjectID, TStringList& AList);
    // Roles that stay keep their start date; only new ones are inserted.
    void SchrijfVergunningRelatieLijst(int PersoonID, int SubjectID, TStringList& AList, bool SaveToHistory);
    void DeleteRol(int RolID, bool AllEqual, TStringList& AList);
    void InsertRol(int RolID, bool AllEqual, TStringList& AList);
    void UpdateRollenlist(int GebiedID, TStringList& AList, bool AllEqual, bool IsAanvrager,
                          bool IsContactpersoon, bool IsHouder, int RolNr);
    bool GetBetrokkeneData(int SubjectID, int PersoonID, TDateTime& StartDD, TDateTime& EindDD);

    // --- Look-ups and reference conversions ------------------------------------------------
    int GetBedrijfIDByKvKnummer(const QString& KvK, const QString& Vestigingsnummer);
    int GetSubjectIDByKvKnummer(const QString& KvK, const QString& Vestigingsnummer, int& BedrijfID);
    int GetGebruikerIDByNaam(const QString& Naam);
    void GetGebruikersList(TStringList& AList);
    int GetModuleIDFromAPVNaam(const QString& APVNaam);
    int GetOndernemingsType(const QString& Beschrijving);
    void GetOndernemingsTypeList(TStringList& AList);
    void GetOndernemingsVormList(TStringList& AList);
    void GetRechtsVormList(TStringList& AList);
    int GetOvertredingIDFromLobID(int LobID);
    int GetOvertredingIDFromLodID(int LodID);
    int GetPersoonIdFromSxoNr(int SxoNr);
    int GetProcesnrBySxoZaaknr(int SxoZaaknr);
    int GetSubjectIDBySxoZaaknummer(int SXOZaakNummer);
    int GetSxoLocdSleutelBySubjectID(int SubjectID);
    int GetSubjectIDFromBedrijfID(int BedrijfID);
    QString GetSubjectSoort(int SubjectID);
    int GetSubjectSoortNr(const QString& Soort);
    QString GetStepBeschrijving(int StepID);
    QString GetStepCode(int StepID);
    // The open query; the caller closes it.
    TQueryHandle ActivateHandHavingDef(int SoortConstatering, int ConstateringVolgNummer, int GebiedNR);
    QString EvenementenExtraInfoSql();
    bool IsAdmin(int GebruikerID, bool& IsInkijk, QString& SpecInkijk);
    void GetPlaatsNamen(TStringList& AList);
    void ClearPlaatsNamen();
    void GetPandeigenaarInfo(int PandeigenaarID, TStringList& InfoStrings, bool InclusiefNaam);
    void UpdateSubjectVormen();

private:
    struct TVoorstel;
    TVoorstel MaakVoorstel(int SubjectID, int ProduktTypeNr, int StadsdeelNR, bool VoorWb);
    QString VrijNummer(const TVoorstel& Voorstel, int& Teller);
    QString TagWaarde(const QString& Tag, int SubjectID, int StadsdeelNR, int BedrijfID, int SubPersoonID);
    QString UserCondition() const;
    void FillRoleProcesses();
    // The rows of a cascade; folders to remove after the commit are collected in Folders.
    void DeleteSubjectRows(int SubjectID, QList<QPair<int, QString>>& Folders);
    void DeletePersonenRows(int SubjectID, QList<QPair<int, QString>>& Folders);
    void DeletePersoonRows(int GebiedID, int PersoonID, int SubjectID, QList<QPair<int, QString>>& Folders);
    void ReallyDeletePersoonRows(int PersoonID, QList<QPair<int, QString>>& Folders);
    void RemoveFolders(const QList<QPair<int, QString>>& Folders);
    bool GbaServiceErgensAan();

    bool FDefaultBedrijfUitgeklapt = true;
    TStringList* FPlaatsNamenLijst = nullptr;
    TmodDataParent* FFrame = nullptr;
    TmodHistory* FHistory = nullptr;
    TmodProcesControl* FProcesControl = nullptr;
};
