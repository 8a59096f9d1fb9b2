// The main window's start-up and shut-down chains, the settings string applied to and
// taken from the window, the caption, the logging switch and the failed-request count.
#include "desk/main/fmMain.h"

#include "JovikVersion.h"
#include "common/Clock.h"
#include "common/controls/uActionUpdater.h"
#include "common/controls/uQtUserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/qorlib.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "common/uYolUtil.h"
#include "desk/admin/uInlog.h"
#include "desk/admin/uRechten.h"
#include "desk/couplings/screens/uEdocsScreen.h"
#include "desk/couplings/screens/uVerseon.h"
#include "desk/main/fmSplashScreen.h"
#include "desk/main/fmZaak.h"
#include "desk/main/uSquitXOKoppelingen.h"
#include "desk/main/workflow/uStartZaak.h"
#include "domain/dmData.h"
#include "domain/dmDataParent.h"
#include "ui_fmMain.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

namespace {

void Debug(const QString& Line)
{
    Log().AddLog(ltDebug, Line);
}

// Turns a caught exception into readable text. The program's own Exception hands over its message
// as a QString; any other standard exception only has what(), which is read in the local 8-bit
// encoding.
QString ExceptionText(const std::exception& E)
{
    if (const auto* e = dynamic_cast<const Exception*>(&E))
        return e->Message();
    return QString::fromLocal8Bit(E.what());
}

// The fast filter's entries after "Snelfilter uit", with their product types.
const std::pair<const char*, int> FastFilterEntries[] = {
    {"Aanwezigheidsvergunning", 5},
    {"Alcoholwet", 1},
    {"Bezwaar en beroep", 33},
    {"Bibob", 17},
    {"Bijzonderheid", 28},
    {"Escortbedrijf", 25},
    {"Evenementen", 22},
    {"Exploitatie", 3},
    {"Exploitatie coffeeshop", 32},
    {"Exploitatie growshop", 30},
    {"Module handhaving", 19},
    {"Module APV", 20},
    {"Nachtontheffing", 27},
    {"Overige vergunningen", 29},
    {"Seksinrichting", 24},
    {"Speelautomatenhal", 26},
    {"Tapontheffing", 9},
    {"Terrasvergunning", 4},
    {"Voetbalvergunning", 31},
    {"Voorlopige vergunning", 23},
};

// The toolbar's buttons from left to right. The nullptr becomes a separator in the constructor;
// the names must match object names in the form exactly, since Action() looks them up as text.
const char* const ToolbarActions[] = {"acBedrijvenZonderVergunning",
                                      "acBedrijvenMetVergunning",
                                      "acWerkbak",
                                      "acExterneBinnenkomst",
                                      nullptr,
                                      "acZoeken",
                                      "acOverzicht",
                                      "acInformatieAfdrukken",
                                      "AcAfdrukkenStatus"};

// Start widths for the columns of lstvBak, by column index. The constructor reads one entry per
// column, so a column added to the form needs an entry here too. There are 16 now.
const int ColumnWidths[] = {100, 120, 100, 95, 105, 1, 1, 102, 90, 90, 200, 112, 1, 1, 1, 1};

} // namespace

// Builds everything that needs no database: settings object, data modules, login form, splash
// screen, menus, timers and signal links. Connecting, reading settings and logging in wait for
// FormShow(), so nothing here may ask for a stored setting.
TfrmMain::TfrmMain(TStartOptions Options, QWidget* Parent)
    : QMainWindow(Parent), ui(std::make_unique<Ui::TfrmMain>()), FOptions(std::move(Options))
{
    ui->setupUi(this);
    // The process owner falls back on the name of the Windows user. The login form gets it below,
    // and cbxGebruikerCloseUp() uses it to decide whether a change of user needs the login dialog.
    if (FOptions.ProcesEigenaar.isEmpty())
        FOptions.ProcesEigenaar = GetWindowsUserName();

    // The settings object comes first because the data modules and the login form are given it
    // below. All of them have this window as parent, so they go when the window goes.
    FIni = new TmodYolIniFile(this);
    FmodInstance = CreateDataModule<TmodInstance>(this);
    FmodDataParent = CreateDataModule<TmodDataParent>(this, &YolDatabase());
    FmodData = CreateDataModule<TmodData>(this, &YolDatabase());
    FmodData->SetFrame(FmodDataParent);
    FmodDataParent->SetIni(FIni);
    FmodData->SetIni(FIni);
    FfrmInlog = new TfrmInlog(YolDatabase(), *FIni, this);
    FfrmInlog->SetArguments(FOptions.Arguments);
    FfrmInlog->SetProcesEigenaar(FOptions.ProcesEigenaar);
    const auto modules = DataModules();
    FfrmInlog->SetDataModules({modules.begin(), modules.end()});
    FfrmSplashScreen = new TfrmSplashScreen(this);
    auto startZaak = std::make_unique<TfrmStartZaak>(*FmodData);
    // Ownership moves to the global holder in the next line. The plain pointer stays behind so
    // that the destructor can tell whether the installed object is still this window's.
    FStartZaak = startZaak.get();
    InstallStartZaak(std::move(startZaak));
    FfrmZaak = new TfrmZaak(*FmodDataParent, this);
    SetFrmZaak(FfrmZaak);

    for (int i = 0; i < ui->lstvBak->columnCount(); ++i)
        ui->lstvBak->setColumnWidth(i, ColumnWidths[i]);
    auto* toolbar = new QToolBar(ui->pnlToolbarRij);
    toolbar->setObjectName(QStringLiteral("tlbActies"));
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ui->layToolbarRij->insertWidget(0, toolbar);
    for (const char* name : ToolbarActions) {
        if (name)
            toolbar->addAction(Action(name));
        else
            toolbar->addSeparator();
    }
    const QStyle* st = style();
    Action("acBedrijvenZonderVergunning")->setIcon(st->standardIcon(QStyle::SP_FileDialogListView));
    Action("acBedrijvenMetVergunning")->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
    Action("acWerkbak")->setIcon(st->standardIcon(QStyle::SP_DirOpenIcon));
    Action("acExterneBinnenkomst")->setIcon(st->standardIcon(QStyle::SP_DriveNetIcon));
    Action("acZoeken")->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));
    Action("acOverzicht")->setIcon(st->standardIcon(QStyle::SP_FileDialogInfoView));
    Action("acInformatieAfdrukken")->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    Action("AcAfdrukkenStatus")->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));

    auto* lists = new QActionGroup(this);
    for (const char* name :
         {"acBedrijvenZonderVergunning", "acBedrijvenMetVergunning", "acWerkbak", "acExterneBinnenkomst"})
        lists->addAction(Action(name));
    // At most one of the four lists is checked, and none is allowed too. Checking one in
    // ApplyUserSettings() therefore unchecks the others, and GetUserSettings() can test them one
    // after another without meeting two at once.
    lists->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);

    FpopBak = new QMenu(QStringLiteral("Lijst"), this);
    FpopBak->setObjectName(QStringLiteral("popBak"));
    FpopBak->addAction(ui->acBedrijfOpen);
    FpopBak->addAction(ui->acAanpassen);
    FpopBak->addSeparator();
    FpopBak->addAction(ui->mnuStartAanvraag);
    FpopBak->addAction(ui->acAanvraagInformatieBevestigen);
    FpopBak->addAction(ui->acAanvraagInformatieVerwijderen);
    FpopBak->addAction(ui->acUnlock);
    FpopBak->addAction(ui->acWijzigInterneBetrokkenen);
    // The position of this signal is in the coordinates of the list's viewport, not of the list
    // itself. Mapping it through the viewport keeps the menu at the pointer; without that it would
    // be off by the height of the header.
    connect(ui->lstvBak, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { FpopBak->popup(ui->lstvBak->viewport()->mapToGlobal(p)); });
    FmnuOpenBedrijven = new QMenu(QStringLiteral("Openstaande subjecten"), this);
    FmnuOpenBedrijven->setObjectName(QStringLiteral("mnuOpenBedrijven"));
    FmnuOpenBedrijven->addAction(ui->mnuOpenen);
    FmnuOpenBedrijven->addAction(ui->mnuSluiten);
    connect(ui->lstvOpenCases, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        FmnuOpenBedrijven->popup(ui->lstvOpenCases->viewport()->mapToGlobal(p));
    });
    // Shortcuts work while the window has focus, also for actions only in menus.
    for (QAction* a : findChildren<QAction*>())
        if (!a->objectName().isEmpty() && !actions().contains(a))
            addAction(a);

    FpnlCount = new QLabel(this);
    FpnlCount->setObjectName(QStringLiteral("pnlCount"));
    FpnlCount->setFixedWidth(100);
    FpnlFO = new QLabel(this);
    FpnlFO->setObjectName(QStringLiteral("pnlFO"));
    FpnlFO->setFixedWidth(120);
    FpnlFO->setStyleSheet(QStringLiteral("color: red;"));
    FpnlHint = new QLabel(this);
    FpnlHint->setObjectName(QStringLiteral("pnlHint"));
    FpnlHint->setMinimumWidth(450);
    ui->stbMain->addWidget(FpnlCount);
    ui->stbMain->addWidget(FpnlFO);
    ui->stbMain->addWidget(FpnlHint, 1);
    // Copies the status bar's temporary message, such as the hint of a menu item, into the hint
    // label. When the message is cleared the signal carries an empty text, which empties the label
    // as well.
    connect(ui->stbMain, &QStatusBar::messageChanged, FpnlHint, &QLabel::setText);

    FActionManager = new TActionUpdater(this);
    FtmrDoClose = new QTimer(this);
    FtmrDoClose->setObjectName(QStringLiteral("tmrDoClose"));
    // A single shot after 10 ms. Closing thus goes through the event loop, and FormShow() can run
    // to its end before the window starts to shut down.
    FtmrDoClose->setInterval(10);
    FtmrDoClose->setSingleShot(true);
    connect(FtmrDoClose, &QTimer::timeout, this, &TfrmMain::tmrDoCloseTimer);
    FtmrFreeBedrijfForm = new QTimer(this);
    FtmrFreeBedrijfForm->setObjectName(QStringLiteral("tmrFreeBedrijfForm"));
    // Every 10 seconds the count of failed FO messages is refreshed. The timer runs from
    // construction, long before the database is connected; UpdateFOCount() returns at once until
    // then.
    FtmrFreeBedrijfForm->setInterval(10000);
    connect(FtmrFreeBedrijfForm, &QTimer::timeout, this, &TfrmMain::UpdateFOCount);
    FtmrFreeBedrijfForm->start();

    // The signal activated comes only from a choice by the user, not from setCurrentIndex().
    // Login() and cbxGebruikerCloseUp() can therefore move the selection without starting another
    // change of user.
    connect(ui->cbxGebruiker, &QComboBox::activated, this, [this] { cbxGebruikerCloseUp(); });
    // The switch sets the check itself: a click has already flipped it.
    connect(ui->acLogging, &QAction::triggered, this, [this](bool Checked) {
        {
            // Example: logging is off and the user clicks. Qt has checked the action, this puts it
            // back to unchecked, and acLoggingExecute() then flips it to checked and switches on.
            // Initialize() calls that method without a click, which is why the flip has to be
            // there.
            const QSignalBlocker block(ui->acLogging);
            ui->acLogging->setChecked(!Checked);
        }
        acLoggingExecute();
    });
    connect(ui->acAfsluiten, &QAction::triggered, this, &QWidget::close);
    connect(ui->acWerkbakken, &QAction::toggled, this, [this](bool on) {
        ui->grpBakken->setVisible(on);
        ui->pnlBakjeTitel->setVisible(on);
    });
    SetupBakken();
    SetupSubjecten();
    SetupActions();
}

// Takes the start-case object out of the global holder before the children go, because it works on
// FmodData, which is one of them. The comparison leaves an object installed later by someone else
// in place.
TfrmMain::~TfrmMain()
{
    delete FSubjectHook; // the children's removal below still passes through event filters
    if (StartZaakInstance() == FStartZaak)
        InstallStartZaak(nullptr);
}

// Initialize() deletes the splash screen when it is through, so callers must test the result and
// not keep it beyond start-up.
TfrmSplashScreen* TfrmMain::frmSplashScreen() const
{
    return FfrmSplashScreen.data();
}

// The three modules seen through their common base, for settings that must be the same in each of
// them. Setting one module alone would let the lists and the dossiers work with different values.
std::array<TmodInstance*, 3> TfrmMain::DataModules() const
{
    return {FmodInstance, FmodDataParent, FmodData};
}

// Finds an action by its object name in the form. The name has to exist: callers use the result
// without a test, and the assertion is active in debug builds only.
QAction* TfrmMain::Action(const char* Name) const
{
    auto* a = findChild<QAction*>(QString::fromLatin1(Name));
    Q_ASSERT(a);
    return a;
}

// Reads one stored setting from the database, so it needs a connection. Yes/no settings are
// compared with "ja" in exactly that spelling; only "wachtwoord" is put in lower case first.
QString TfrmMain::Instelling(const QString& Naam) const
{
    return FIni->InstellingByName(YolDatabase(), Naam, 1);
}

QString TfrmMain::ProgramDir() const
{
    return FOptions.ProgramDir.isEmpty() ? QCoreApplication::applicationDirPath() : FOptions.ProgramDir;
}

// The folder for eDocs documents, under the given data folder or else the platform's own. The
// platform's path contains the application name, which StartJovikOra() sets before it makes the
// window.
QString TfrmMain::EDocsFolder() const
{
    const QString base = FOptions.AppDataDir.isEmpty()
                             ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                             : FOptions.AppDataDir;
    return base + QStringLiteral("/yoledocs");
}

// True from the moment start-up decides to stop, which is before the window really closes. The
// later steps of FormShow() test it to skip their work.
bool TfrmMain::Closing() const
{
    return FDoClose;
}

// --- Start-up ----------------------------------------------------------------------------

void TfrmMain::FormShow()
{
    // Asks for the shut-down without doing it yet: the flag makes the remaining start-up steps
    // stand aside, and the timer closes the window once control is back in the event loop.
    const auto enableDoClose = [this] {
        FDoClose = true;
        FtmrDoClose->start();
    };
    for (TmodInstance* m : DataModules())
        m->SetDebugConfig(false);
    // Stays false until ApplyUserSettings() has run to its end. Finalize() saves the settings only
    // when it is true, so a start that fails halfway does not overwrite the user's stored string
    // with the window's defaults.
    FUserSettingsOK = false;
    try {
        Initialize();
    } catch (const std::exception& e) {
        const QString text = ExceptionText(e);
        UserInteraction().ShowError(QStringLiteral("Yol opstarten mislukt. Originele foutmelding:") + u'\r' +
                                    text);
        Log().AddLog(ltError, QStringLiteral("Going into exception...") + text);
        enableDoClose();
    }
    // Tells whether the login may be shown. It is dropped when Initialize() failed, when there is
    // no connection, or when the version check refuses; each of these also leads to closing.
    bool afterLogin = true;
    if (Closing() || !YolDatabase().Connected()) {
        Debug(QStringLiteral("not connected..."));
        afterLogin = false;
        if (!Closing())
            enableDoClose();
    } else if (!FmodDataParent->CheckVersie()) {
        enableDoClose();
        afterLogin = false;
    }
    if (afterLogin) {
        Login();
        // Login() leaves the ID at -1 when the user gives up or runs out of attempts. Only a user
        // who is in and has settings applied gets to see the newly reported deaths.
        if (FfrmInlog->ID() < 0 || !FUserSettingsOK)
            enableDoClose();
        else
            ShowNewDeaths();
    }
    if (!Closing()) {
        // Without waiting updates the document version must match, or the program closes. With
        // waiting updates the start goes on: an administrator gets the update program started,
        // another user only a warning.
        if (!DocumentUpdatesPending(ProgramDir())) {
            if (!CheckDocVersie())
                enableDoClose();
        } else if (FfrmInlog->IsAdmin()) {
            UserInteraction().ShowWarning(QStringLiteral(
                "Er zijn updates voor de brondocumenten beschikbaar, DocumentUpdate wordt gestart."));
            const QString program = QDir(ProgramDir()).filePath(QStringLiteral("Inkmend_ora"));
            if (!QFileInfo::exists(program) || !FOptions.Services.Starter->Start(program, {}))
                UserInteraction().ShowWarning(QStringLiteral("Het programma %1 kan niet worden gestart.")
                                                  .arg(QDir::toNativeSeparators(program)));
        } else
            UserInteraction().ShowWarning(
                QStringLiteral("Er zijn updates voor de brondocumenten beschikbaar, laat een "
                               "adminstrator inloggen om de update uit te voeren."));
    }
    // Initialize() suspended the action updates. They resume only now, when user, rights and lists
    // are in place; a window about to close keeps them suspended and is minimized.
    if (!Closing())
        FActionManager->SetSuspended(false);
    else
        showMinimized();
    // Closing() is tested first because reading the setting needs the database, which may be
    // missing after a failed start. This runs after the stored widths are applied, so it has the
    // last word on column 2: 100 wide or hidden at 0.
    const bool plaats =
        Closing() || Instelling(QStringLiteral("toon_plaats_overzicht")) == QLatin1String("ja");
    ui->lstvBak->setColumnWidth(2, plaats ? 100 : 0);
    FStarted = !Closing();
    // Sent after a failed start too. FStarted, set just before, tells the two apart.
    emit StartupDone();
}

// Shows the login dialog until it succeeds or ends. Result 1 is a login and result 2 gives up; any
// other result asks again, unless the dialog's attempt counter is above 2. An ID of -1 tells
// FormShow() to close the program.
void TfrmMain::Login()
{
    FfrmInlog->SetPoging(0);
    Debug(QStringLiteral("Starting login"));
    for (;;) {
        const int result = FfrmInlog->exec();
        if (result == 1) {
            // MatchFixedString compares whole names without regard to case, so the name typed at
            // login may differ in capitals from the one in the list.
            const int index = ui->cbxGebruiker->findText(FfrmInlog->Naam(), Qt::MatchFixedString);
            if (index >= 0)
                ui->cbxGebruiker->setCurrentIndex(index);
            // Both modules need the user and department before ApplyUserSettings() fills the first
            // list. The cast only gives the two pointers one type for the list.
            for (TmodDataParent* m : {static_cast<TmodDataParent*>(FmodData), FmodDataParent}) {
                m->SetGebruikernummer(FfrmInlog->ID());
                m->SetAfdelingNR(FfrmInlog->AfdelingID());
            }
            Debug(Format(QStringLiteral("User info: Name: %s; ID: %d; AfdelingID: %d"), FfrmInlog->Naam(),
                         FfrmInlog->ID(), FfrmInlog->AfdelingID()));
            Debug(QStringLiteral("Updating admin rights"));
            Debug(QStringLiteral("verwerken usersettings"));
            ApplyUserSettings(FfrmInlog->UserInstellingen());
            Debug(QStringLiteral("verwerken usersettings done"));
            break;
        }
        if (result == 2 || FfrmInlog->Poging() > 2) {
            FfrmInlog->SetID(-1);
            break;
        }
    }
    Debug(QStringLiteral("Login done"));
    // Keeps the list 17 pixels narrower than its group box: 200 wide gives 183. The qMax covers a
    // box narrower than that, since a widget's maximum width may not be negative.
    ui->lstvOpenCases->setMaximumWidth(qMax(0, ui->grpOpenCases->width() - 17));
}

// The start-up steps in an order that matters: ini file, connection properties, connection, and
// then what is read from the database. Exceptions are not caught here, except those of the person
// registry check; FormShow() reports them and closes the program.
void TfrmMain::Initialize()
{
    Debug(QStringLiteral("Starting initialize"));
    FActionManager->SetSuspended(true);
    const QString help = QDir(ProgramDir()).filePath(QString::fromLatin1(HelpFileName));
    if (QFileInfo::exists(help)) {
        setProperty("HelpFile", help);
        Debug(QStringLiteral("Application.HelpFile := ") + help);
    }
    FBedrijfActionList.clear();
    for (const char* name : {"acVenster1", "acVenster2", "acVenster3", "acVenster4", "acVenster5"}) {
        QAction* a = Action(name);
        a->setVisible(false);
        a->setProperty("Tag", -1);
        FBedrijfActionList.push_back(a);
    }
    FBedrijfFormList.clear();

    Debug(QStringLiteral("Reading ini"));
    TInstellingenScherm& instellingen = *FOptions.Services.Instellingen;
    // The ini file supplies the connection properties, so both steps must come before Connect().
    // From there on Instelling() can be used.
    instellingen.ReadIni(*FIni, FOptions.IniFile);
    Debug(QStringLiteral("Finished reading ini"));
    instellingen.SetDatabaseProperties(*FIni, YolDatabase());
    if (FfrmSplashScreen)
        FfrmSplashScreen->SetFase(fsDatabase);
    Debug(QStringLiteral("Connecting to database"));
    YolDatabase().Connect();
    Debug(QStringLiteral("Connected to database"));
    if (FfrmSplashScreen)
        FfrmSplashScreen->SetFase(fsInit);

    // The start argument DoLog=true switches logging on. It has to wait for the connection, since
    // acLoggingExecute() reads the log folder from the settings, and it tests the check mark
    // because that method is a toggle and would otherwise switch logging off.
    if (!FOptions.Arguments.isEmpty() &&
        GetParamValueFrom(FOptions.Arguments, QStringLiteral("DoLog")) == QLatin1String("true") &&
        !ui->acLogging->isChecked())
        acLoggingExecute();

    Debug(QStringLiteral("Initializing instellingen"));
    instellingen.Initialize();
    FIni->ResetOntvangtExterneAanvragen();

    Debug(QStringLiteral("StUF check"));
    if (Instelling(QStringLiteral("gba_service_aan")) == QLatin1String("ja"))
        PersonRegistryCheck();
    Debug(QStringLiteral("Handhaving check"));
    if (Instelling(QStringLiteral("zolmar_koppeling_aan")) == QLatin1String("ja"))
        FOptions.Services.Koppelingen->VerwerkNieuweInspecties(1);

    const bool toonAlle = Instelling(QStringLiteral("toon_alle_bedrijven")) == QLatin1String("ja");
    ui->acShowAlleBedrijven->setVisible(toonAlle);
    ui->acShowAlleBedrijven->setEnabled(toonAlle);
    // Start with the restricted view. ApplyUserSettings() widens it after login, and only if the
    // setting just read and the user's own choice both allow it.
    for (TmodInstance* m : DataModules())
        m->SetShowAllBedrijven(false);
    ui->acExterneBinnenkomst->setVisible(FIni->OntvangtExterneAanvragen());

    FOptions.Services.Schermen->KoppelSubjectOpeners(
        [this](int SubjectID, int ProcesID, const QString& Melding) {
            Debug(Format(QStringLiteral("OpenSubject(%d, %d, %s)"), SubjectID, ProcesID, Melding));
            OpenSubject(SubjectID, ProcesID, Melding);
        });
    FfrmZaak->FOnOpenBedrijf = [this](int SubjectID) { OpenSubject(SubjectID, -1, QString()); };

    FUpdating = false;
    // Both boxes must be filled before the login: Login() looks up the user's name in one, and
    // ApplyUserSettings() checks the stored filter index against the number of entries in the
    // other.
    FillFastFilter();
    Debug(QStringLiteral("Making userlist"));
    FillUserCombo();
    FOptions.Services.Schermen->SetTekstProduktieDoSave(true);
    FLastStatus = 0;
    FmodDataParent->SetCurrentProduktTypeID(1);

    Debug(QStringLiteral("Updating menu"));
    FOptions.Services.Koppelingen->SetSquitDraaitInWebserver(false);
    // Compared with "nee" instead of "ja", so the filter is on when the setting is empty or holds
    // something else.
    const bool filterInBak = Instelling(QStringLiteral("filter_in_statusbak")) != QLatin1String("nee");
    for (TmodInstance* m : DataModules())
        m->SetFilterInStatusBak(filterInBak);

    Debug(QStringLiteral("Updating bakken"));
    Debug(QStringLiteral("Openingstijden 00:00 format"));
    FOptions.Services.Schermen->ResetOpeningstijden();

    Debug(QStringLiteral("Controleren aanvraagscherm"));
    const bool velmark = FmodDataParent->DitIsVelmark();
    ui->acStartAanvraag->setEnabled(velmark);
    ui->mnuStartAanvraag->setEnabled(velmark);
    FOptions.Services.Schermen->SetStartAanvraagEnabled(velmark);

    Debug(QStringLiteral("Aanpassing titelbalk"));
    UpdateCaption();

    PushStartEdgeDeadlines();

    ui->acSynchronizeSquitXO->setVisible(Instelling(QStringLiteral("squit_koppeling_aan")) ==
                                         QLatin1String("ja"));
    ui->cmdPostKamer->setVisible(Instelling(QStringLiteral("verseon_koppeling")) == QLatin1String("ja"));
    if (Instelling(QStringLiteral("edocs_koppeling")) == QLatin1String("ja"))
        ClearEDocsFolder();
    UpdateFOCount();

    if (FfrmSplashScreen) {
        FfrmSplashScreen->SetFase(fsKlaar);
        // Lets the splash screen paint its last phase; without it the screen would be closed
        // before the change became visible.
        QCoreApplication::processEvents();
        Debug(QStringLiteral("Closing splashscreen"));
        FfrmSplashScreen->close();
        delete FfrmSplashScreen.data();
    }
    ui->acPaperloom->setVisible(
        QFileInfo::exists(QDir(ProgramDir()).filePath(QStringLiteral("Paperloom_ora"))));
    Debug(QStringLiteral("Initialize done"));
}

// Handles the stored messages of the person registry. A failure gives a warning and start-up goes
// on. The flag is set only after success, so ShowNewDeaths() does nothing when the check was off
// or failed.
void TfrmMain::PersonRegistryCheck()
{
    try {
        FOptions.Services.Gba->VerwerkOpgeslagenMeldingen(true, false);
        FNieuweOverledenenTonen = true;
    } catch (const std::exception& e) {
        UserInteraction().ShowWarning(
            QStringLiteral("Update van gekoppelde personen geeft een foutmelding:") + QStringLiteral("\r\n") +
            ExceptionText(e));
    }
}

// The check runs before the login; who approves, and whether that user may, is known only
// after it.
void TfrmMain::ShowNewDeaths()
{
    if (!FNieuweOverledenenTonen)
        return;
    // Cleared before the attempt, so a failure in showing them is not repeated by a later call.
    FNieuweOverledenenTonen = false;
    try {
        TGbaKoppeling& gba = *FOptions.Services.Gba;
        if (Instelling(QStringLiteral("gba_service_aan")) == QLatin1String("ja") && gba.NieuweOverledenen() &&
            !FfrmInlog->IsInkijk())
            gba.ToonOverledenen(FfrmInlog->ID());
    } catch (const std::exception& e) {
        UserInteraction().ShowWarning(
            QStringLiteral("Update van gekoppelde personen geeft een foutmelding:") + QStringLiteral("\r\n") +
            ExceptionText(e));
    }
}

// Moves the deadline of edges without a start step to 365 days from now. Only processes with
// LOCKED_BY at -1 whose company has HERCONTROLE at 0 are touched; the others keep their deadline.
// The change is committed at once and does not wait for the rest of the start.
void TfrmMain::PushStartEdgeDeadlines()
{
    // Running start edges never fall due: their deadline moves a year ahead at every start.
    const QDateTime deadline = DateTimeToQDateTime(Now() + 365);
    YolDatabase().ExecuteSQLStatement(
        QStringLiteral("UPDATE STATE SET DEADLINE = :deadline WHERE EDGENR IN (SELECT EDGEID FROM EDGE WHERE "
                       "STARTSTEPNR IS NULL) AND PROCESNR IN (SELECT P.PROCESID FROM PROCES P, BEDRIJF B "
                       "WHERE P.LOCKED_BY = -1 AND B.SUBJECTNR = P.SUBJECTNR AND B.HERCONTROLE = 0)"),
        {{QStringLiteral("deadline"), deadline}});
    YolDatabase().CommitRetaining();
}

// Empties the eDocs folder at start-up and again at shut-down. A folder that does not exist yet is
// normal and only gives a debug line.
void TfrmMain::ClearEDocsFolder()
{
    const QString folder = EDocsFolder();
    const QFileInfo info(folder);
    if (!info.exists()) {
        Debug(Format(QStringLiteral("no eDocs folder %s yet"), folder));
        return;
    }
    Debug(Format(QStringLiteral("Clearing eDocs folder %s"), folder));
    // Only files directly in the folder, and only when the folder itself lies where it should.
    const QString base = QFileInfo(QFileInfo(folder).absolutePath()).canonicalFilePath();
    // Both sides are resolved, so a link higher up in the path does no harm. With /data/app linked
    // to /mnt/x, the folder resolves to /mnt/x/yoledocs, whose parent equals the base /mnt/x, and
    // it is cleared. If yoledocs itself is a link or a plain file, nothing is removed.
    if (info.isSymLink() || !info.isDir() || QFileInfo(info.canonicalFilePath()).absolutePath() != base) {
        Log().AddLog(ltError, Format(QStringLiteral("eDocs folder %s is not a folder of its own; left alone"),
                                     folder));
        return;
    }
    // Subfolders are not listed and so stay, with their contents. A link among the files is
    // removed itself, not the file it points to. The result of each removal is ignored: a file
    // still in use is left for the next time.
    const QDir dir(folder);
    for (const QFileInfo& f :
         dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        QFile::remove(f.absoluteFilePath());
}

// Offers only the product types that have a start edge in this database. With types 3 and 22
// present the box holds "Snelfilter uit", "Evenementen" and "Exploitatie" at index 0, 1 and 2. The
// user's settings store that index and not the type, so changing the order of the table shifts
// stored choices.
void TfrmMain::FillFastFilter()
{
    // Clearing and refilling changes the current index several times; blocked signals keep
    // handlers from reacting to each of these.
    const QSignalBlocker block(ui->cbxFastFilter);
    ui->cbxFastFilter->clear();
    ui->cbxFastFilter->addItem(QStringLiteral("Snelfilter uit"), 0);
    TIntegerList types;
    YolDatabase().GetIntegerList(QStringLiteral("SELECT procestypenr FROM edge WHERE startstepnr IS NULL"),
                                 types, -1, true, false);
    for (const auto& [caption, type] : FastFilterEntries)
        if (types.IndexOf(type) >= 0)
            ui->cbxFastFilter->addItem(QString::fromUtf8(caption), type);
    ui->cbxFastFilter->setCurrentIndex(0);
}

// Shows the name and keeps the user's ID as item data, which cbxGebruikerCloseUp() reads back. The
// ID as second sort key gives users with the same name a fixed order.
void TfrmMain::FillUserCombo()
{
    const QSignalBlocker block(ui->cbxGebruiker);
    ui->cbxGebruiker->clear();
    TQueryHandle q = YolDatabase().OpenQuery(QStringLiteral(
        "SELECT GEBRUIKERID, NAAM FROM GEBRUIKER WHERE NAAM IS NOT NULL ORDER BY NAAM, GEBRUIKERID"));
    for (; !q->Eof(); q->Next())
        ui->cbxGebruiker->addItem(q->Value(1).toString(), q->Value(0).toInt());
}

// Compares the program version in the database with that of its source documents, as text, so any
// difference in spelling counts. On false the user has already seen the message and FormShow()
// closes the program.
bool TfrmMain::CheckDocVersie()
{
    QString versie, docversie;
    {
        TQueryHandle q =
            YolDatabase().OpenQuery(QStringLiteral("SELECT versienummer, docversie FROM joversie"));
        versie = q->Value(0).toString();
        docversie = q->Value(1).toString();
    }
    // The inner block has ended by now, so the query handle is gone before a message box waits for
    // the user.
    if (versie == docversie)
        return true;
    UserInteraction().ShowError(
        Format(QStringLiteral(
                   "De documenten voor deze versie (%s) zijn nog niet bijgewerkt! Voer eerst de update uit."),
               versie));
    return false;
}

void TfrmMain::UpdateCaption()
{
    const QString full = FmodInstance->QorVersionInfo()->FileVersion();
    const int dot = full.lastIndexOf(u'.');
    QString caption = QStringLiteral("Yolvarium %1").arg(dot < 0 ? full : full.left(dot));
    const QString extra = Instelling(QStringLiteral("aanpassing_titelbalk"));
    if (!extra.isEmpty())
        caption = QStringLiteral("%1 - %2").arg(caption, extra);
    setWindowTitle(caption);
}

// Refreshes the red panel, from the timer and once from Initialize(). It does nothing without a
// connection or when external requests are not received.
void TfrmMain::UpdateFOCount()
{
    if (!YolDatabase().Connected() || !FIni->OntvangtExterneAanvragen())
        return;
    const int count =
        YolDatabase().GetInteger(QStringLiteral("select count(FOFOUTBERICHTID) from FOFOUTBERICHT"), 0);
    // Four failed messages give "FO onverwerkt: 4!"; none gives 22 spaces.
    FFOPanelCaption = count > 0 ? Format(QStringLiteral("FO onverwerkt: %d!"), count) : StringOfSpaces(22);
    FpnlFO->setText(FFOPanelCaption);
    // The text is set at each call, but the log line is written only when the number changes.
    // Otherwise the timer would add one every ten seconds.
    if (count != FFONrFout) {
        FFONrFout = count;
        ui->stbMain->repaint();
        Log().AddLog(ltStandard, Format(QStringLiteral("Nieuw aantal onverwerkte FO-berichten: %d."), count));
    }
}

// --- The settings string -----------------------------------------------------------------

void TfrmMain::ApplyColumnWidth(int Column, int Width)
{
    ui->lstvBak->setColumnWidth(Column, Width);
}

// Puts a stored settings string into the window, the data modules and the shared preferences, and
// then fills the first list. It runs after login, after a change of user, and to restore the old
// user when that change is refused. GetUserSettings() is the way back; a new field has to be added
// to both.
void TfrmMain::ApplyUserSettings(const QString& Settings)
{
    const TUserSettingsString s = ReadUserSettingsString(Settings);
    // The whole string is kept, so GetUserSettings() can give back the parts this window has no
    // control for.
    FApplied = s;
    TCurrentProduktTypes types;
    // Each filter action that is on adds its product types to one set. A type shared by two
    // filters thus stays in as long as one of them is on.
    for (const TFilterAction& f : FilterActions()) {
        const bool on = s.FilterOn(f);
        Action(f.Name)->setChecked(on);
        if (on)
            for (int t : f.ProduktTypes)
                types.Include(static_cast<TCurrentProduktType>(t));
    }
    for (TmodDataParent* m : {FmodDataParent, static_cast<TmodDataParent*>(FmodData)})
        m->SetCurrentProduktType(types);
    const bool alle =
        s.ToonAlleSubjecten && Instelling(QStringLiteral("toon_alle_bedrijven")) == QLatin1String("ja");
    ui->acShowAlleBedrijven->setChecked(alle);
    for (TmodInstance* m : DataModules())
        m->SetShowAllBedrijven(alle);
    FOptions.Services.Instellingen->SetWerknemerSortering(s.WerknemerSortering);
    // Only ever enlarges the window. After a change to a user without this flag it stays as it is.
    if (s.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    // A negative width means none is stored, and the column keeps what it has. StoredWidthColumns
    // translates the nine stored positions to column numbers.
    for (int i = 0; i < 9; ++i)
        if (s.Breedtes[i] >= 0)
            ApplyColumnWidth(StoredWidthColumns[i], s.Breedtes[i]);
    // The list depends on the product types in the database and may be shorter than when the index
    // was stored. Index 7 with 5 entries falls back to 0, the filter off, and FApplied is brought
    // in line.
    const int index = s.FastFilterIndex < ui->cbxFastFilter->count() ? s.FastFilterIndex : 0;
    ui->cbxFastFilter->setCurrentIndex(index);
    FApplied.FastFilterIndex = index;
    const int fast = ui->cbxFastFilter->itemData(index).toInt();
    for (TmodDataParent* m : {FmodDataParent, static_cast<TmodDataParent*>(FmodData)})
        m->SetFastFilter(fast);
    // The company dossiers open the node "Bedrijf" as the user left it.
    FmodData->SetDefaultBedrijfUitgeklapt(s.DossierUitgeklapt);
    TUserSetting& prefs = FIni->UserSetting();
    prefs.SetBedrijfDigDosHeight(s.BedrijfDigDosHeight);
    prefs.SetSubPersoonDigDosHeight(s.SubPersoonDigDosHeight);
    prefs.SetBedrijfMaximized(s.BedrijfMaximized);
    prefs.SetSubPersoonMaximized(s.SubPersoonMaximized);
    prefs.SetEvenementen(s.Evenementen);
    prefs.SetDrankEnHoreca(s.DrankEnHoreca);
    ui->acWerkbakken->setChecked(s.Werkbakken);
    // Set here as well as through the toggled signal, because that signal does not come when the
    // check mark already had this value.
    ui->grpBakken->setVisible(s.Werkbakken);
    ui->pnlBakjeTitel->setVisible(s.Werkbakken);
    FKolom = SortOrderToKolom(s.SortOrder);
    const int code = StartLijstCode(s.StartLijst);
    if (code == 992)
        ui->acBedrijvenMetVergunning->setChecked(true);
    else if (code == 991)
        ui->acBedrijvenZonderVergunning->setChecked(true);
    else if (code == 994)
        ui->acExterneBinnenkomst->setChecked(true);
    // Three cases: a fixed start list from the string, else the first work tray if the trays are
    // shown, else the general list 993. The filters and modules above must be set by now, since
    // FillList() reads the data at once.
    if (code != 0) {
        ResetBakButtons(nullptr);
        SetBakTitel(code);
        FillList(code);
    } else if (s.Werkbakken) {
        ResetBakButtons(ui->cmdAanvraag);
        SetBakTitel(1);
        FillList(1);
    } else {
        ResetBakButtons(nullptr);
        ui->acWerkbak->setChecked(true);
        SetBakTitel(993);
        FillList(993);
    }
    // Must stay the last step: from here on the window's state counts as the user's own and may be
    // saved.
    FUserSettingsOK = true;
}

// Builds the settings string from the window's present state. It starts from the string last
// applied and overwrites what the window, the modules and the preferences know better.
QString TfrmMain::GetUserSettings() const
{
    TUserSettingsString s = FApplied;
    // Cleared before the loop passes on the state of each filter action, so that nothing of the
    // applied groups remains.
    s.Groepen = {0, 0, 0};
    for (const TFilterAction& f : FilterActions())
        s.SetFilter(f, Action(f.Name)->isChecked());
    s.ToonAlleSubjecten = ui->acShowAlleBedrijven->isChecked();
    s.SortOrder = KolomToSortorder(FKolom);
    s.WerknemerSortering = FOptions.Services.Instellingen->WerknemerSortering();
    // The group allows one checked list at most, so the order of the tests does not matter. 'O'
    // stands for both the work tray list and no list at all.
    if (ui->acBedrijvenZonderVergunning->isChecked())
        s.StartLijst = u'Z';
    else if (ui->acBedrijvenMetVergunning->isChecked())
        s.StartLijst = u'M';
    else if (ui->acExterneBinnenkomst->isChecked())
        s.StartLijst = u'E';
    else
        s.StartLijst = u'O';
    s.Maximized = isMaximized();
    for (int i = 0; i < 9; ++i)
        s.Breedtes[i] = ui->lstvBak->columnWidth(StoredWidthColumns[i]);
    // An empty box reports -1, which is stored as 0, the filter off.
    s.FastFilterIndex = qMax(0, ui->cbxFastFilter->currentIndex());
    s.DossierUitgeklapt = FmodData->DefaultBedrijfUitgeklapt();
    s.Werkbakken = ui->acWerkbakken->isChecked();
    const TUserSetting& prefs = FIni->UserSetting();
    s.BedrijfDigDosHeight = prefs.BedrijfDigDosHeight();
    s.SubPersoonDigDosHeight = prefs.SubPersoonDigDosHeight();
    s.BedrijfMaximized = prefs.BedrijfMaximized();
    s.SubPersoonMaximized = prefs.SubPersoonMaximized();
    s.Evenementen = prefs.Evenementen();
    s.DrankEnHoreca = prefs.DrankEnHoreca();
    return WriteUserSettingsString(s);
}

// Saves under the ID the login form holds at that moment, so it has to run before the form gets
// another user's ID.
void TfrmMain::StoreUserSettings()
{
    const int id = FfrmInlog->ID();
    // The users screen sets positions 53 and 54; a change made there meanwhile stays, so the
    // stored string is read anew (after a commit, so that other workstations' work shows).
    YolDatabase().Refresh();
    FIni->SetInstellingByUserID(id, KeepUsersScreenFlags(GetUserSettings(), FIni->GetInstellingByUserID(id)));
}

// Changes the user while the program runs: save the old user's settings, log in or check rights,
// then apply the new user's settings. Choosing the present user again does nothing.
void TfrmMain::cbxGebruikerCloseUp()
{
    Debug(QStringLiteral("Wijzig gebruiker."));
    Debug(QStringLiteral("misschien huidige usersettings opslaan"));
    const int chosen = ui->cbxGebruiker->currentData().toInt();
    // Taken now, because the login form holds the new name by the time the change is logged.
    const QString vorige = FfrmInlog->Naam();
    if (chosen == FfrmInlog->ID())
        return;
    if (FUserSettingsOK)
        StoreUserSettings();
    // While the login dialog is open the window still shows the old user's state and the form may
    // already hold the new ID. With the flag off, a shut-down at that point saves nothing under
    // the wrong user.
    FUserSettingsOK = false;
    FfrmInlog->SetPoging(0);
    const QString inlog = FmodDataParent->GetInlogNaam(chosen);
    const bool wachtwoord = Instelling(QStringLiteral("wachtwoord")).toLower() == QLatin1String("ja");
    if (GebruikerWisselVraagtInlog(FfrmInlog->Gebruiker(), wachtwoord, inlog, FfrmInlog->ProcesEigenaar())) {
        const int huidige = FfrmInlog->ID();
        FfrmInlog->SetID(chosen);
        if (FfrmInlog->exec() != 1) {
            // A refused login puts everything back: the ID, the selection in the box and the old
            // user's settings. The last of these also sets FUserSettingsOK again, so saving works
            // as before.
            FfrmInlog->SetID(huidige);
            UserInteraction().ShowWarning(QStringLiteral("Wachtwoord is verplicht"));
            const int index = ui->cbxGebruiker->findData(huidige);
            ui->cbxGebruiker->setCurrentIndex(index);
            ApplyUserSettings(FfrmInlog->UserInstellingen());
            return;
        }
        // The dialog may end with another user than the one chosen in the box, so the selection
        // follows the name that logged in.
        const int index = ui->cbxGebruiker->findText(FfrmInlog->Naam(), Qt::MatchFixedString);
        if (index >= 0)
            ui->cbxGebruiker->setCurrentIndex(index);
    } else {
        // No dialog is needed here, so the rights have to be determined by a separate call.
        FfrmInlog->SetID(chosen);
        FfrmInlog->CheckRights();
    }
    Log().AddLog(ltImportant, Format(QStringLiteral("Gebruiker gewisseld van %s naar %s (ID %d)"), vorige,
                                     FfrmInlog->Naam(), FfrmInlog->ID()));
    Debug(QStringLiteral("nieuwe usersettings laden"));
    ApplyUserSettings(FfrmInlog->UserInstellingen());
    Debug(Format(QStringLiteral("User info: Name: %s; ID: %d; AfdelingID: %d"), FfrmInlog->Naam(),
                 FfrmInlog->ID(), FfrmInlog->AfdelingID()));
    ui->lstvBak->setFocus();
}

// --- Logging -----------------------------------------------------------------------------

void TfrmMain::acLoggingExecute()
{
    // Toggles logging. The check mark is flipped first and then read as the wanted state; each
    // failure below takes it back, so that the menu shows what really happens. An empty folder
    // setting means the home folder, and the path gets a closing slash: /var/log/yol becomes
    // /var/log/yol/.
    QString folder = Instelling(QStringLiteral("log_directory"));
    if (folder.isEmpty())
        folder = QDir::homePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    QAction& action = *ui->acLogging;
    const QSignalBlocker block(&action);
    action.setChecked(!action.isChecked());
    if (!action.isChecked()) {
        // Written before the log types are emptied; after that the line would be dropped.
        Log().AddLog(ltStandard, QStringLiteral("Logging uit"));
        Log().SetLogTypes({});
        Log().SetOnError(nullptr);
        if (UserInteraction().AskYesNo(
                QStringLiteral("De log wordt niet meer bijgehouden.\r\nWilt u de map waar "
                               "de log staat openen?")))
            FDesktopOpener->Open(QUrl::fromLocalFile(folder));
        return;
    }
    if (!QFileInfo(folder).isDir()) {
        action.setChecked(false);
        UserInteraction().ShowError(QStringLiteral("De directory waar Yol moet loggen is '") + folder +
                                    QStringLiteral("', maar deze is niet gevonden.") + u'\r' +
                                    QStringLiteral("Controleer het pad, en wijzig dit desnoods in "
                                                   "instellingen->programma->log directory"));
        return;
    }
    try {
        // Tests the log file before the log is pointed at it, so on an exception the log keeps its
        // old path and types.
        CheckLogFile(folder, QStringLiteral("jovlog.txt"));
    } catch (const std::exception& e) {
        action.setChecked(false);
        UserInteraction().ShowError(Format(
            QStringLiteral("Fout bij initialiseren logfile. De log wordt niet bijgehouden. Oorspronkelijke "
                           "melding:%s%s"),
            QStringLiteral("\r\n"), ExceptionText(e)));
        return;
    }
    // Path and name are set before the types. The types open the log, and the first line must land
    // in jovlog.txt and not in the file name set by StartJovikOra().
    Log().SetPath(folder);
    Log().SetLogName(QStringLiteral("jovlog.txt"));
    Log().SetLogTypes({ltStandard, ltError, ltDebug, ltEngine, ltImportant});
    Log().SetOnError([this](TObject*, const QString& Text) { LogError(Text); });
    Log().SetExpirationFilesDays(StrToIntOrZero(Instelling(QStringLiteral("log_verwijderen_na"))));
    Log().CleanUpLogFiles();
    Log().AddLog(ltStandard, QStringLiteral("Logging aan"));
    Log().AddLog(ltStandard,
                 QStringLiteral("Today : ") + FormatDateTime(QStringLiteral("dd-mm-yyyy"), Now()));
    Log().AddLog(ltStandard, QStringLiteral("Versie Yol: ") + FmodInstance->QorVersionInfo()->FileVersion());
    // Puts the processes, the settings and, if the registry link is on, its unhandled messages at
    // the head of the log, as a picture of the situation at the moment logging began.
    FmodDataParent->LogProcessen();
    FIni->LogInstellingen();
    if (Instelling(QStringLiteral("gba_service_aan")) == QLatin1String("ja"))
        FOptions.Services.Gba->LogOnverwerkteKennisgevingen();
    UserInteraction().ShowMessage(
        Format(QStringLiteral("De log wordt bijgehouden in '%s'"), Log().LogFile()));
}

// --- Shut-down ---------------------------------------------------------------------------

void TfrmMain::tmrDoCloseTimer()
{
    Log().AddLog(ltStandard, QStringLiteral("tmrDoCloseTimer gaat af"));
    FtmrDoClose->stop();
    try {
        // An exception is logged and the closing is tried once more. Finalize() marks itself as
        // done at its start, so the second attempt does not repeat its work.
        close();
    } catch (const std::exception& e) {
        Log().AddLog(ltError,
                     Format(QStringLiteral("tmrDoCloseTimer veroorzaakt exception: %s"), ExceptionText(e)));
        close();
    }
}

// Every way of closing ends here and none is refused. The subject windows close first, while the
// database is still connected; Finalize() saves and disconnects after that.
void TfrmMain::closeEvent(QCloseEvent* Event)
{
    FormClose();
    Finalize();
    Event->accept();
    emit Closed();
}

void TfrmMain::FormClose()
{
    hide();
    FtmrFreeBedrijfForm->stop();
    // A copy, because closing a window may change FBedrijfFormList during the loop.
    const std::vector<QWidget*> open = FBedrijfFormList;
    for (QWidget* w : open)
        w->close();
    FreeClosedSubjects(true);
    FBedrijfActionList.clear();
}

// Saves the settings, clears the eDocs folder, commits and disconnects, once at most. Each step
// catches its own exceptions, so a failure in one does not keep the connection open.
void TfrmMain::Finalize()
{
    if (FFinalized)
        return;
    FFinalized = true;
    TOraBaseDatabase& db = YolDatabase();
    // Settings are saved only if they were applied in full and a real user is logged in; a failed
    // login leaves the ID at -1. This must come before the commit below, which makes the saved
    // string permanent.
    if (FUserSettingsOK && FfrmInlog->ID() > 0) {
        try {
            const int id = FfrmInlog->ID();
            // The users screen sets positions 53 and 54; a change made there meanwhile stays.
            FIni->SetInstellingByUserID(
                id, KeepUsersScreenFlags(GetUserSettings(), FIni->GetInstellingByUserID(id)));
        } catch (const std::exception& e) {
            Log().AddLog(ltError, QStringLiteral("Opslaan usersettings mislukt: ") + ExceptionText(e));
        }
    }
    try {
        if (db.Connected() && Instelling(QStringLiteral("edocs_koppeling")) == QLatin1String("ja"))
            ClearEDocsFolder();
    } catch (const std::exception& e) {
        Log().AddLog(ltError, ExceptionText(e));
    }
    try {
        FOptions.Services.Instellingen->Finalize();
    } catch (const std::exception& e) {
        Log().AddLog(ltError, ExceptionText(e));
    }
    if (db.Connected()) {
        // The work of this run is kept: both backends roll back what is open at disconnect.
        try {
            db.CommitRetaining();
        } catch (const std::exception& e) {
            Log().AddLog(ltError, QStringLiteral("Commit bij afsluiten mislukt: ") + ExceptionText(e));
        }
        // Reached after a failed commit as well. An error on disconnecting is dropped, since
        // nothing follows that depends on it.
        try {
            db.DisConnect();
        } catch (...) {
        }
    }
}

// --- The main block ----------------------------------------------------------------------

std::unique_ptr<TfrmMain> StartJovikOra(TStartOptions Options)
{
    // Must come first: the platform's data folder, which EDocsFolder() uses, is derived from this
    // name.
    QApplication::setApplicationName(QStringLiteral("Yolvarium"));
    if (Options.InstallUserInteraction)
        InstallQtUserInteraction();
    // Arguments passed in the options win over those of the command line. mid(1) drops the
    // program's own name.
    if (Options.UseProgramArguments && Options.Arguments.isEmpty() &&
        QCoreApplication::arguments().size() > 1)
        Options.Arguments = QCoreApplication::arguments().mid(1);
    // The global objects in their order (the engine makes its user register when first used).
    Log();
    YolDatabase();
    // Copied because Options is moved into the window below and may not be read afterwards. The
    // services must be wrapped before that move; the other couplings need the data modules and can
    // only be installed after it.
    const bool couplings = Options.InstallCouplings;
    if (couplings)
        WrapSquitXOServices(Options.Services);
    auto main = std::make_unique<TfrmMain>(std::move(Options));
    if (couplings) {
        InstallOutsideCouplings(main->modDataParent(), main.get());
        InstallVerseon(main->modData(), main.get());
        InstallSquitXO(main->modData(), main.get());
    }
    QApplication::setApplicationDisplayName(QStringLiteral("Yolvarium"));
    if (TfrmSplashScreen* splash = main->frmSplashScreen()) {
        splash->show();
        splash->SetFase(fsStart);
    }
    // Gives the log a path, date format and name but no types, so nothing is written until
    // acLoggingExecute() switches it on with its own folder and file name.
    Log().SetLogDate(true);
    Log().SetPath(QDir::homePath() + u'/');
    Log().SetDateFormat(QStringLiteral("dd-mm-yyyy hh:nn:ss.zzz"));
    Log().SetLogTypes({});
    Log().SetLogName(QStringLiteral("voorqor.txt"));
    // Fixed formats, so that dates and decimal numbers are read and written alike whatever the
    // regional settings of the workstation.
    TFormatSettings& formats = FormatSettings();
    formats.ShortDateFormat = QStringLiteral("dd-mm-yyyy");
    formats.DateSeparator = u'-';
    formats.DecimalSeparator = u'.';
    main->show();
    // Runs the whole start, login included, before returning. After a failed start the window
    // comes back too, with its closing timer running; the caller's event loop is needed to let
    // that timer close it.
    main->FormShow();
    return main;
}
