// What start-up and shut-down of the main program ask of screens and couplings that
// live elsewhere (the settings screen, the person registry, the inspections, Squit XO,
// the company editor, the subject openers, text production, starting programs). Each is
// an interface with a stand-in here; the subsystems that own them install the real ones.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TmodYolIniFile;
class TOraBaseDatabase;
class TmodData;
class TfrmSubject;
class QTreeWidget;
class QWidget;

// The settings screen (TfrmInstellingen).
class TInstellingenScherm {
public:
    virtual ~TInstellingenScherm() = default;
    // The stand-in: the ini module reads the file (empty: jovik_ora.ini beside the program).
    virtual void ReadIni(TmodYolIniFile& Ini, const QString& IniFile);
    virtual void SetDatabaseProperties(TmodYolIniFile& Ini, TOraBaseDatabase& Db);
    virtual void Initialize() {}
    virtual void Finalize() {}
    // The re-inspection signalling with signaleer_hercontrole's new value.
    virtual void VoerSignaleringHercontroleDoor(const QString& Waarde) { (void)Waarde; }
    // The sort column of the company dossier's list of employees.
    int WerknemerSortering() const { return FWerknemerSortering; }
    void SetWerknemerSortering(int Value) { FWerknemerSortering = Value; }

private:
    int FWerknemerSortering = 0;
};

// The person registry coupling and its change form. The notifications go to the coupling in
// CouplingServices() (nothing while none is installed); the change form is a stand-in here.
class TGbaKoppeling {
public:
    virtual ~TGbaKoppeling() = default;
    // Processes the stored notifications (also the failed ones with HerhaalMislukte).
    virtual void VerwerkOpgeslagenMeldingen(bool Altijd, bool HerhaalMislukte);
    // Unapproved death reports exist.
    virtual bool NieuweOverledenen();
    // Writes the stored notifications not yet processed to the log.
    virtual void LogOnverwerkteKennisgevingen();
    // The change form in its deaths mode for the user, modal.
    virtual void ToonOverledenen(int GebruikerID) { (void)GebruikerID; }
};

// Outside couplings the start touches: the inspections and Squit XO.
class TKoppelingen {
public:
    virtual ~TKoppelingen() = default;
    // New inspections become enforcement processes for the area.
    virtual void VerwerkNieuweInspecties(int GebiedID) { (void)GebiedID; }
    virtual void SetSquitDraaitInWebserver(bool Value) { (void)Value; }
};

// Screens the main window prepares at start: the company editor's opening hours, the
// subject openers of the search screen, the case window and the person history, and the
// text-production form.
class TSchermen {
public:
    using TOpenSubject = std::function<void(int SubjectID, int ProcesID, const QString& Melding)>;
    virtual ~TSchermen() = default;
    virtual void ResetOpeningstijden() {}
    virtual void KoppelSubjectOpeners(TOpenSubject Open) { (void)Open; }
    virtual void SetTekstProduktieDoSave(bool Value) { (void)Value; }
    // The start-aanvraag items of the subject search screen.
    virtual void SetStartAanvraagEnabled(bool Value) { (void)Value; }
};

// Starting a sibling program from the program's folder, never waiting.
class TProgramStarter {
public:
    virtual ~TProgramStarter() = default;
    // False when the program could not be started.
    virtual bool Start(const QString& Program, const QStringList& Arguments);
};

// Source-document updates are pending: a "*.xml" in "docupdate" beside the program, or a
// "docreplace4" folder there that holds files.
bool DocumentUpdatesPending(const QString& ProgramDir);

// --- Trays, lists and open subjects ------------------------------------------------------

// What a subject window is created with (Part of the main window's opener).
struct TSubjectVensterGegevens {
    bool DoNotReset = false;
    int BedrijfID = -1;    // -1 for a person
    int SubPersoonID = -1; // -1 for a company
    int SubjectID = -1;
    int ProcesID = -1;
    QString Melding;
    QString Naam; // the subject's name, for the caption
    int HuidigGebied = 1;
    bool StartAanvraagEnabled = false; // the step frame's restart and force items
    std::function<void(TfrmSubject*)> OnClose;
};

// Makes the subject windows: the company window and the person window. The stand-in
// makes a plain window with the caption that holds the lock and unlocks it on closing;
// the subject windows replace it.
class TSubjectVensters {
public:
    virtual ~TSubjectVensters() = default;
    virtual TfrmSubject* CreateBedrijf(QWidget* Owner, TmodData& Data, const TSubjectVensterGegevens& G);
    virtual TfrmSubject* CreateSubPersoon(QWidget* Owner, TmodData& Data, const TSubjectVensterGegevens& G);
    // The company editor for a subject whose window asked for it after closing.
    virtual void EditBedrijf(int SubjectID, int BedrijfID, int ProcesID, int GebruikerID)
    {
        (void)SubjectID;
        (void)BedrijfID;
        (void)ProcesID;
        (void)GebruikerID;
    }
    // Starts the step runner of a window at a start edge and case.
    virtual void StartStap(TfrmSubject& Window, int EdgeID, int ZaakID)
    {
        (void)Window;
        (void)EdgeID;
        (void)ZaakID;
    }
};

// The couplings the trays and the opener use: the post-room list, the person registry's
// change check and the Squit XO refresh of a company.
class TLijstKoppelingen {
public:
    virtual ~TLijstKoppelingen() = default;
    // Fills the list with the post-room items (kind "uit verseon", subject -1, the file in
    // sub-item 5): the case requests of Verseon's service for area 1.
    virtual void VulPostkamer(QTreeWidget& Lijst);
    // Opens the case of a post-room file through Verseon's intake; a start edge below 0 means
    // nothing was opened (nor stored).
    virtual void OpenPostkamerZaak(const QString& Bestand, int& EdgeID, int& SubjectID, int& ZaakID,
                                   int& ProcesID);
    // The subject has unapproved registry changes (the coupling in CouplingServices()).
    virtual bool GbaWijziging(int SubjectID);
    // The registry change form, modal, for the subject and the user.
    virtual void ToonGbaWijziging(int SubjectID, int GebruikerID)
    {
        (void)SubjectID;
        (void)GebruikerID;
    }
    virtual void UpdateSquitSubjectFromYOL(int SubjectID) { (void)SubjectID; }
};

struct TMainServices {
    std::shared_ptr<TInstellingenScherm> Instellingen = std::make_shared<TInstellingenScherm>();
    std::shared_ptr<TGbaKoppeling> Gba = std::make_shared<TGbaKoppeling>();
    std::shared_ptr<TKoppelingen> Koppelingen = std::make_shared<TKoppelingen>();
    std::shared_ptr<TSchermen> Schermen = std::make_shared<TSchermen>();
    std::shared_ptr<TProgramStarter> Starter = std::make_shared<TProgramStarter>();
    // Trays, lists and open subjects.
    std::shared_ptr<TSubjectVensters> SubjectVensters = std::make_shared<TSubjectVensters>();
    std::shared_ptr<TLijstKoppelingen> LijstKoppelingen = std::make_shared<TLijstKoppelingen>();
};
