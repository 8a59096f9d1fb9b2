// TfrmMain: the main window of Jovik_ora with its start-up chain (FormShow, Initialize,
// the login, the document-version check) and its shut-down chain (FormClose, Finalize).
// The trays, lists and most actions get their behaviour from the main window's own units.
#pragma once

#include "desk/main/uMainActies.h"
#include "desk/main/uMainServices.h"
#include "desk/main/uUserSettingsString.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <array>
#include <map>
#include <memory>
#include <vector>

class QAbstractButton;
class QAction;
class QLabel;
class QToolButton;
class TfrmSubject;
class QMenu;
class QShortcut;
class QTimer;
class TActionUpdater;
class TfrmInlog;
class TfrmSplashScreen;
class TfrmStartZaak;
class TfrmZaak;
class TmodData;
class TmodDataParent;
class TmodInstance;
class TmodYolIniFile;

namespace Ui {
class TfrmMain;
}

struct TStartOptions {
    QString IniFile;                    // empty: jovik_ora.ini beside the program
    QString ProgramDir;                 // empty: the program's own folder
    QString AppDataDir;                 // empty: the per-user application-data folder
    QStringList Arguments;              // the command line after the program name
    QString ProcesEigenaar;             // empty: the login name of the process owner
    bool UseProgramArguments = true;    // Arguments empty: take the program's command line
    bool InstallUserInteraction = true; // the Qt dialogs (tests install their own)
    bool InstallCouplings = false;      // the real outside clients (tests keep their stand-ins)
    TMainServices Services;
};

class TfrmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit TfrmMain(TStartOptions Options, QWidget* Parent = nullptr);
    ~TfrmMain() override;

    // The start-up chain, run once the window is shown.
    void FormShow();
    void Initialize();
    bool CheckDocVersie();
    void Finalize();

    void ApplyUserSettings(const QString& Settings);
    QString GetUserSettings() const;
    void UpdateCaption();
    void UpdateFOCount();
    void FillList(int Status);
    void acLoggingExecute();
    // The user choice: another user takes over, through the login dialog where the rights
    // model asks for it.
    void cbxGebruikerCloseUp();

    bool UserSettingsOK() const { return FUserSettingsOK; }
    int LastStatus() const { return FLastStatus; }
    const QStringList& FilledLists() const { return FFilledLists; }
    bool Closing() const;
    QTimer& tmrDoClose() const { return *FtmrDoClose; }
    TActionUpdater& ActionManager() const { return *FActionManager; }
    TfrmInlog& frmInlog() const { return *FfrmInlog; }
    // The one case window, made at start-up.
    TfrmZaak& ZaakVenster() const { return *FfrmZaak; }
    // Until start-up frees it; it stays when the start fails.
    TfrmSplashScreen* frmSplashScreen() const;
    TmodYolIniFile& modYolIniFile() const { return *FIni; }
    TmodInstance& modInstance() const { return *FmodInstance; }
    TmodDataParent& modDataParent() const { return *FmodDataParent; }
    TmodData& modData() const { return *FmodData; }
    const TUserSettingsString& AppliedSettings() const { return FApplied; }
    const TStartOptions& Options() const { return FOptions; }
    QString ProgramDir() const;
    QString EDocsFolder() const;

signals:
    void StartupDone();
    // The shut-down chain has run.
    void Closed();

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    void FormClose();
    void StoreUserSettings();
    void Login();
    void PersonRegistryCheck();
    void ShowNewDeaths();
    void PushStartEdgeDeadlines();
    void ClearEDocsFolder();
    void FillFastFilter();
    void FillUserCombo();
    void tmrDoCloseTimer();
    void ApplyColumnWidth(int Column, int Width);
    QAction* Action(const char* Name) const;
    // The three data modules that each hold the session's user, filters and show-all switch.
    std::array<TmodInstance*, 3> DataModules() const;
    QString Instelling(const QString& Naam) const;

    std::unique_ptr<Ui::TfrmMain> ui;
    TStartOptions FOptions;
    TmodYolIniFile* FIni;
    TmodInstance* FmodInstance;
    TmodDataParent* FmodDataParent;
    TmodData* FmodData; // the main program's data module
    TfrmInlog* FfrmInlog;
    TfrmZaak* FfrmZaak;
    TfrmStartZaak* FStartZaak; // installed behind frmStartZaak()
    QPointer<TfrmSplashScreen> FfrmSplashScreen;
    // The tray list's key and activation filter; it reads ui, so it goes before ui does.
    QPointer<QObject> FSubjectHook;
    TActionUpdater* FActionManager;
    QTimer* FtmrDoClose;
    QTimer* FtmrFreeBedrijfForm;
    QMenu* FpopBak;
    QMenu* FmnuOpenBedrijven;
    QLabel* FpnlCount;
    QLabel* FpnlFO;
    QLabel* FpnlHint;
    std::vector<QAction*> FBedrijfActionList;
    std::vector<QWidget*> FBedrijfFormList;
    TUserSettingsString FApplied;
    QStringList FFilledLists;
    bool FUserSettingsOK = false;
    // The registry check ran at start: the deaths form follows the login.
    bool FNieuweOverledenenTonen = false;
    int FLastStatus = 0;
    bool FUpdating = false;
    int FFONrFout = -1;
    QString FFOPanelCaption;
    bool FStarted = false;
    bool FDoClose = false; // tmrDoClose was switched on: the start failed
    bool FFinalized = false;

    // Menus, actions and status bar
public:
    // The form an action shows; until it is set the action stays disabled.
    void SetActieFormulier(const QString& Action, TActieFormulier Form);
    void SetDesktopOpener(std::shared_ptr<TDesktopOpener> Opener) { FDesktopOpener = std::move(Opener); }
    void SetInvoerVraag(TInvoerVraag Vraag) { FInvoerVraag = std::move(Vraag); }
    // The subject number of the list's selected row (its hidden "ID" column); -1 without one.
    int SelectedSubjectID() const;
    // The log's error event: shown only in debug mode.
    void LogError(const QString& Text);
    void ToggleDebugMode();
    // The action's rule as it holds now (the Execute handlers ask it again).
    bool ActieToegestaan(const QString& Action);

private:
    void SetupActions();
    const TActieStaat& ActieStaat();
    void ActieUitvoeren(const QString& Action, const std::function<void()>& Execute);
    bool ToonFormulier(const QString& Action, TActieContext& Context);
    TActieContext SelectieContext() const;
    QString SelectedColumn(int Column) const;
    void RefillEnIcons();
    QString GebruikerNaam() const;
    void acOpenMapBronbestandenExecute();
    void acNervExecute();
    void acPaperloomExecute();
    void acFailedFoRequestsExecute();
    void acGebruikersExecute();
    void acInstantiesExecute();
    void acGebiedExecute();
    void acStadsdeelExecute();
    void acSubjectSoortExecute();
    void acInstellingenExecute();
    void acVerversenExecute();
    void acInsertStateExecute();
    void acDebugModeExecute();
    void acDoStUFbgUpdateExecute();
    void acToevoegenExecute(bool Persoon);
    void acAanpassenExecute();
    void acVerwijderenExecute();
    void acVerplaatsNaarPrullenbakExecute();
    void acUnlockExecute();
    void acAanvraagInformatieExecute(bool Bevestigen);
    void acResetExecute();
    void acStartAanvraagExecute();
    void acPersonenSamenvoegenExecute();
    // Overschrijven false: the help event of a control, which keeps a copy made before.
    void acHelpExecute(bool Overschrijven = true);
    void ToonHelpVenster(const QString& Bestand);
    std::map<QString, TActieFormulier> FActieFormulieren;
    std::shared_ptr<TDesktopOpener> FDesktopOpener = std::make_shared<TDesktopOpener>();
    TInvoerVraag FInvoerVraag = QtInvoerVraag;
    TActieStaat FActieStaat;
    bool FActieStaatGeldig = false;
    QShortcut* FDebugShortcut = nullptr;

    // Trays, lists and open subjects
public:
    void SetBakTitel(int Status);
    void UpdateBakIcons();
    // Releases every tray button and presses Button (none: all stay released).
    void ResetBakButtons(QAbstractButton* Button);
    void BakjeClick(QAbstractButton* Button);
    void ProcesChange(QAction* Filter);
    void cbxFastFilterChange();
    // Opens the subject of the selected row (double click, Enter, "Openen...").
    void lstvBakDblClick();
    void lstvBakColumnClick(int Column);
    void pnlBakjeTitelClick();
    void OpenSubject(int SubjectID, int ProcesID, const QString& Melding);
    // Raise the lock message when another user holds the subject.
    TfrmSubject* OpenBedrijf(int SubjectID, int ProcesID, bool DoNotReset, bool SkipSquit,
                             const QString& Melding);
    TfrmSubject* OpenSubPersoon(int SubjectID, int ProcesID);
    void SubjectClosed(TfrmSubject* Window);
    void FreeClosedSubjects(bool All);
    // The sub-item the list sorts by, -1 the name.
    int Kolom() const { return FKolom; }
    void SetKolom(int Value) { FKolom = Value; }
    const std::vector<QWidget*>& BedrijfFormList() const { return FBedrijfFormList; }
    const std::vector<QAction*>& BedrijfActionList() const { return FBedrijfActionList; }
    QToolButton* BakButton(int Tray) const;

private:
    void SetupBakken();
    void SetupSubjecten();
    void ShowFailure(const std::exception& E);
    void lstvOpenCasesClick();
    void mnuSluitenClick();
    void mnuOpenBedrijvenPopup();
    void VensterItemClick(QAction* Venster);
    TfrmSubject* SubjectWindow(int SubjectID) const;
    bool BringSubjectToFront(int SubjectID);
    void AddOpenSubject(TfrmSubject* Window, const QString& Naam, int Image);
    std::vector<QToolButton*> FBakButtons;
    int FKolom = -1;
};

// The main block: application title, the global objects, the main window with its data
// modules and dialogs, the splash screen, the log's first settings and the program-wide
// formats; then the window is shown and its start-up chain runs. main() and the tests
// call it; main() then runs the message loop.
std::unique_ptr<TfrmMain> StartJovikOra(TStartOptions Options);
