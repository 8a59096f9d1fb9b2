// The requests of the Squit XO coupling: reference tables, the check of login names, document
// fragments and assessments; the location dossiers (reading one into a company subject with
// its rooms, terraces and gaming machines, sending a company as one, and finding or making
// the company of a dossier that comes with a case). No state of its own: every request goes
// through the call module.
#pragma once

#include "common/SysUtils.h"
#include "common/UserInteraction.h"
#include "desk/couplings/clients/dmSquitXOCustomClientKoppeling.h"
#include "desk/couplings/clients/uSxoDocument.h"
#include "domain/uCouplingServices.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class TmodData;
class TOraBaseDatabase;
struct _xmlNode;
struct _xmlDoc;

// The rows a selection dialog shows: column names and the values of each row.
struct TSxoRijen {
    QStringList Kolommen;
    QList<QVariantList> Rijen;
    bool IsEmpty() const { return Rijen.isEmpty(); }
};

// TfrmSelectFromDataset behind an interface: the default (no screen) finds nothing.
class TSxoSelectieVenster {
public:
    virtual ~TSxoSelectieVenster() = default;
    // mrOk with the chosen row's index in Keuze, else mrCancel.
    virtual TModalResult ToonBedrijven(const TSxoRijen& Rijen, int& Keuze)
    {
        (void)Rijen;
        Keuze = -1;
        return mrCancel;
    }
};

// TfrmBijwerkenSquitXO behind an interface: the default (no screen) cancels.
class TSxoPeriodeVenster {
public:
    virtual ~TSxoPeriodeVenster() = default;
    // The dates come in as proposed and go out as confirmed (0: an empty date); mrOk or mrCancel.
    virtual TModalResult VraagPeriode(TDateTime& StartDatum, TDateTime& EindDatum)
    {
        (void)StartDatum, (void)EindDatum;
        return mrCancel;
    }
};

// The kinds of UpdateColumn.
inline constexpr int SxoKolomTekst = 1;
inline constexpr int SxoKolomGetal = 3;
inline constexpr int SxoKolomDatum = 9;

class TmodSquitXOClientKoppeling {
public:
    TmodSquitXOClientKoppeling(TmodData& Data, TmodSquitXOCustomClientKoppeling& Client);

    // --- Simple requests -------------------------------------------------------------------
    bool GetReferentieTabel(int GebiedID, const QString& Tabelnaam, QString& ReferentieTabelXML);
    bool GetReferentieTabellen(int GebiedID, QString& ReferentieTabellenXML);
    // Warns about users whose login name Squit XO does not know; shows a failure, never raises.
    void ControleerInlogNamen(int GebiedID);
    // True when every fragment went; a failing one raises and stops the rest.
    bool PutFragmenten(const TSxoDocumentList& Fragmenten);
    bool PutFragment(const QString& Fragmentnaam, int Volgnummer, const QString& Gebruikercode,
                     const QString& ZaakNummer, const QString& Document);
    // The RTF file's lines joined, XML-escaped.
    QString LoadRtfFragment(const QString& Document);
    bool PutBeoordelingen(const QString& BeoordelingenXML, QString& Error);

    // --- Location dossiers -----------------------------------------------------------------
    bool GetLocatieDossier(int GebiedID, int SxoSleutel, QString& LocDXML);
    bool GetLocatieDossierLijst(int GebiedID, TSxoLocDStatus Filter, QString& LocDLijstXML);
    // Refreshes a coupled company from its dossier when Squit XO leads and no process runs;
    // answers the dossier key.
    int UpdateSquitSubjectFromYOL(int SubjectID);
    // Writes the dossier into the company subject as one unit and commits; an answer that is
    // no dossier is refused before anything is written.
    void UpdateSubjectBedrijf(int SubjectID, const QString& LocDXML, bool IsNew);
    // One column of the rows whose key column holds KeyValue; a text is cut to MaxLength
    // (0: not cut) before it is bound.
    void UpdateColumn(const QString& Table, const QString& Column, int Kind, int KeyValue,
                      const QString& KeyColumn, const QString& Value, int MaxLength = 0);
    // The company's rows of the table by their Squit XO key (rows without one get 0, -1, ...
    // by position); a key that comes twice raises.
    QMap<int, int> GetAllIDs(int BedrijfID, const QString& Tabelnaam);
    bool PutLocatieDossier(int SubjectNr);
    QString MakeLocatieDossierXML(int SubjectID);

    // --- Finding the company of a case -------------------------------------------------------
    int GetSubjectIDFromSquitLocatiedossierNummer(int SXOLocDNummer);
    int FindSubjectForZaak(const QString& ZaakXML, const QString& LocDXML, int SxoSleutel, bool& Created);
    int MatchBedrijf(const QString& LocDXML);
    int CreateBedrijfFromLocatieDossier(const QString& LocDXML);
    int CreateBedrijfFromZaak();

    // --- Cases ---------------------------------------------------------------------------------
    // Takes one case over with the waiting window; answers its subject.
    int UpdateSquitSubjectFromSquit(int SXOZaakNummer);
    // The same without the waiting window, for a sub-case (SXODeelZaakNummer) or a main case
    // (sub-case -1). A case text given is used, an empty one is fetched and handed back. The
    // whole case is one unit: it commits once at its end, and a failure leaves nothing of it.
    int UpdateSquitSubjectFromSquit(int SXODeelZaakNummer, int SXOHoofdzaakNummer, QString& DeelzaakXML,
                                    QString& HoofdzaakXML);
    void AddOrUpdateZaak(int SubjectID, int SXOZaakNummer, const QString& HoofdzaakXML,
                         const QString& DeelzaakXML, bool UpdateOnly, bool BasisIsHoofdzaak);
    bool GetZaak(const QString& SxoSleutel, QString& Zaak);
    bool GetZakenLijst(QString& ZakenLijst);
    // An empty date (0) goes as an empty element.
    bool GetZakenLijst(TDateTime StartDatum, TDateTime EindDatum, QString& ZakenLijst);
    // Asks the period and takes its cases over, each committed on its own; the first failing
    // case ends the run.
    void SynchroniseerSquit();
    bool PutZaak(int ProcesNr, QString& SxoSleutel);
    QString MaakZaak(int ProcesID);
    bool SluitZaak(int ProcesID);

    // --- Persons of a case -------------------------------------------------------------------
    void VerwerkPersonen(_xmlDoc* HoofdzaakDoc, int ProcesID, int SubjectID, int ProdukttypeNr);
    static int GetRolNrFromSxoRol(const QString& SxoRol);
    int CreatePersoon(const QString& BSN, int SubjectID, int RolNr, int SxoNr, int ProduktTypeNR);
    QString MakePersoonXML(int PersoonID);

    void SetSelectieVenster(std::shared_ptr<TSxoSelectieVenster> Venster);
    void SetPeriodeVenster(std::shared_ptr<TSxoPeriodeVenster> Venster);
    TmodSquitXOCustomClientKoppeling& Client() const { return FClient; }

private:
    void UpdateMachines(int BedrijfID, _xmlNode* Dossier);
    void UpdateLokaliteiten(int BedrijfID, _xmlNode* Lokaliteiten);
    void UpdateTerrassen(int BedrijfID, _xmlNode* Terrassen);
    TSxoRijen LeesRijen(const QString& Sql, const QList<QPair<QString, QVariant>>& Params);
    int NeemZaakOver(int SXODeelZaakNummer, int SXOHoofdzaakNummer, QString& DeelzaakXML,
                     QString& HoofdzaakXML);
    int addZaak(_xmlDoc* ZaakDoc, int SubjectID, int SXOZaakNummer, TDateTime StartDatum,
                const QString& Registratienummer, int& ProcesID);
    int updateZaak(int SXOZaakNummer, TDateTime StartDatum, const QString& Registratienummer, int& ProcesID);
    void VerwerkNatuurlijkPersoon(_xmlNode* Persoon, int SubjectID, int ProdukttypeNr);
    void VerwerkRechtspersoon(_xmlNode* Persoon, int SubjectID, int ProdukttypeNr);
    // Commits, except inside the taking over of a case, which commits once at its end.
    void Commit();

    TmodData& FData;
    TmodSquitXOCustomClientKoppeling& FClient;
    std::shared_ptr<TSxoSelectieVenster> FSelectie = std::make_shared<TSxoSelectieVenster>();
    std::shared_ptr<TSxoPeriodeVenster> FPeriode = std::make_shared<TSxoPeriodeVenster>();
    int FInZaak = 0; // inside the unit of one case
};

// Number forms of the dossier: a text with a decimal point or comma in hundredths (halves to
// even; false when unreadable), and hundredths back as a text with at most two decimals.
bool SxoHonderdsten(const QString& Text, int& Honderdsten);
QString SxoHonderdstenTekst(int Honderdsten);

// The program's modules, made by InstallSquitXOKoppeling at start-up; the accessors raise
// when none was installed. The print engine installs only the call module.
TmodSquitXOCustomClientKoppeling& dmSquitXOCustomClientKoppeling();
TmodSquitXOClientKoppeling& dmSquitXOClientKoppeling();
void InstallSquitXOKoppeling(TmodData& Data);
void InstallSquitXOCustomKoppeling(TmodDataParent& Data);
void RemoveSquitXOKoppeling();

// The print engine's way to Squit XO for CouplingServices().SquitXO: a call module of its own,
// made on the database at the first document, with the waiting window that shows nothing.
class TSquitXODocumentDienst : public TSquitXODienst {
public:
    explicit TSquitXODocumentDienst(TOraBaseDatabase& Db);
    ~TSquitXODocumentDienst() override;
    void PutDocument(int GebiedID, const QString& Bestand, const QString& ZaakNummer,
                     const QString& Omschrijving, const QString& Kenmerk, const QString& Gebruiker) override;

private:
    TOraBaseDatabase& FDb;
    std::unique_ptr<TmodDataParent> FData;
    std::unique_ptr<TmodSquitXOCustomClientKoppeling> FClient;
};
void InstallSquitXODocumenten(TOraBaseDatabase& Db);
