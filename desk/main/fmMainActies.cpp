// The main window's actions: their Execute handlers and update rules, the status bar's
// hint panel, debug mode and help. A subject is locked before an action changes it and
// unlocked afterwards in every case.
#include "common/Clock.h"
#include "common/Exception.h"
#include "common/SysUtils.h"
#include "common/UserInteraction.h"
#include "common/controls/uActionUpdater.h"
#include "common/dmYOLIniFile.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "desk/admin/uInlog.h"
#include "desk/main/fmMain.h"
#include "domain/dmData.h"
#include "domain/dmDataParent.h"
#include "domain/dmHistory.h"
#include "domain/dmProcesControl.h"
#include "ui_fmMain.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QStatusTipEvent>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Gives the text to show for a caught exception. The program's own Exception hands over its
// Message() as a QString, so accented letters need no conversion; for other exceptions the bytes
// of what() are read in the local 8-bit encoding.
QString Fouttekst(const std::exception& E)
{
    if (const auto* e = dynamic_cast<const Exception*>(&E))
        return e->Message();
    return QString::fromLocal8Bit(E.what());
}

// Hints go to the status bar's third panel; the count and failed-request panels stay.
class THintFilter : public QObject {
public:
    // The panel is borrowed, not owned. Parent deletes the filter, so the label has to live for as
    // long as events can still arrive.
    THintFilter(QLabel* Panel, QObject* Parent) : QObject(Parent), FPanel(Panel) {}
    // Takes status tips before the main window handles them itself. Returning true matters:
    // QMainWindow would otherwise show the tip as a temporary status bar message, which covers the
    // ordinary panels. An empty tip clears the panel, and other events pass on unchanged.
    bool eventFilter(QObject* Object, QEvent* Event) override
    {
        if (Event->type() == QEvent::StatusTip) {
            FPanel->setText(static_cast<QStatusTipEvent*>(Event)->tip());
            return true;
        }
        return QObject::eventFilter(Object, Event);
    }

private:
    QLabel* FPanel;
};

// Columns of the subject list.
constexpr int ColNaam = 0;
// The column positions have to match the order in which the list is filled. SelectedSubjectID
// turns this column's text into the subject number, so a shifted column would make actions work on
// a wrong number.
constexpr int ColID = 5;
constexpr int ColP = 6;
constexpr int ColSoort = 7;
// ActieStaat compares this column with the exact text "1"; other text, or no selected row, counts
// as no request.
constexpr int ColIsAanvraag = 12;

} // namespace

// --- Rules -------------------------------------------------------------------------------

void TfrmMain::SetupActions()
{
    // The filter receives the label pointer itself, so FpnlHint must have been made before
    // SetupActions runs.
    installEventFilter(new THintFilter(FpnlHint, this));
    // Debug mode is switched on by its short cut while its menu item is hidden.
    FDebugShortcut = new QShortcut(ui->acDebugMode->shortcut(), this);
    // Calls the handler directly and not through ActieUitvoeren, because ActieToegestaan refuses
    // an action whose menu item is hidden, which is just when this short cut is needed. The
    // handler checks for an administrator itself.
    connect(FDebugShortcut, &QShortcut::activated, this, [this] { acDebugModeExecute(); });
    // The help a control asks for (F1), anywhere in the program's windows.
    auto* hulp = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // Without the application-wide context the key would work only while this window is the active
    // one, not in the other windows of the program.
    hulp->setContext(Qt::ApplicationShortcut);
    connect(hulp, &QShortcut::activated, this, [this] {
        try {
            // False keeps a help copy that is already there, where the menu action makes a fresh
            // one.
            acHelpExecute(false);
        } catch (const std::exception& e) {
            // This route skips ActieUitvoeren and its catch, so errors are caught here; an
            // exception must not escape from a slot into Qt's event loop.
            ShowFailure(e);
        }
    });

    // A name from ActiesMetRegel needs a QAction with the same object name in the form. The assert
    // catches a mismatch in debug builds.
    for (const QString& name : ActiesMetRegel()) {
        QAction* a = findChild<QAction*>(name);
        Q_ASSERT(a);
        // The rule runs on each update pass and takes its facts from the shared reading in
        // ActieStaat. The name is captured by value because the rule outlives this loop.
        FActionManager->AddRule(a, [this, name](QAction& Action) {
            const TActieStaat& staat = ActieStaat();
            const TActieRegel r = ActieRegel(name, staat);
            Action.setVisible(r.Visible);
            Action.setEnabled(r.Enabled);
            // An action that needs a form explains in its status tip when none has been
            // registered. mnuStartAanvraag has no entry of its own: it looks under
            // acStartAanvraag, the key its handler uses as well.
            if (ActiesMetFormulier().contains(name))
                Action.setStatusTip(FActieFormulieren.count(name == QLatin1String("mnuStartAanvraag")
                                                                ? QStringLiteral("acStartAanvraag")
                                                                : name)
                                        ? QString()
                                        : FormulierOntbreektTekst());
            if (name == QLatin1String("acDebugMode")) {
                Action.setChecked(staat.DebugMode);
                // The short cut and the menu item carry the same key. Were both active, Qt would
                // see an ambiguous short cut and trigger neither, so this one works only while the
                // item is hidden.
                FDebugShortcut->setEnabled(!r.Visible);
            }
        });
    }
    // The rules depend on the selected row and the chosen user, so these signals ask for a new
    // pass. A new rule that depends on something else needs its own trigger.
    FActionManager->UpdateOn(ui->lstvBak, &QTreeWidget::itemSelectionChanged);
    FActionManager->UpdateOn(ui->lstvBak, &QTreeWidget::currentItemChanged);
    FActionManager->UpdateOn(ui->cbxGebruiker, &QComboBox::currentIndexChanged);

    // Connects an action through ActieUitvoeren, so that its rule is asked again at the click,
    // errors are shown and the rules are refreshed afterwards. The object name is the key for all
    // of this and is copied for the slot.
    const auto on = [this](QAction* Action, std::function<void()> Execute) {
        const QString name = Action->objectName();
        connect(Action, &QAction::triggered, this, [this, name, Execute] { ActieUitvoeren(name, Execute); });
    };
    on(ui->acOpenMapBronbestanden, [this] { acOpenMapBronbestandenExecute(); });
    on(ui->acNerv, [this] { acNervExecute(); });
    on(ui->acPaperloom, [this] { acPaperloomExecute(); });
    on(ui->acFailedFoRequests, [this] { acFailedFoRequestsExecute(); });
    on(ui->acGebruikers, [this] { acGebruikersExecute(); });
    on(ui->acInstanties, [this] { acInstantiesExecute(); });
    on(ui->acGebied, [this] { acGebiedExecute(); });
    on(ui->acStadsdeel, [this] { acStadsdeelExecute(); });
    on(ui->acSubjectSoort, [this] { acSubjectSoortExecute(); });
    on(ui->acInstellingen, [this] { acInstellingenExecute(); });
    on(ui->acVerversen, [this] { acVerversenExecute(); });
    on(ui->acInsertState, [this] { acInsertStateExecute(); });
    on(ui->acDoStUFbgUpdate, [this] { acDoStUFbgUpdateExecute(); });
    on(ui->acToevoegen, [this] { acToevoegenExecute(false); });
    on(ui->acToevoegenPersoon, [this] { acToevoegenExecute(true); });
    on(ui->acAanpassen, [this] { acAanpassenExecute(); });
    on(ui->acVerwijderen, [this] { acVerwijderenExecute(); });
    on(ui->acVerplaatsNaarPrullenbak, [this] { acVerplaatsNaarPrullenbakExecute(); });
    on(ui->acUnlock, [this] { acUnlockExecute(); });
    on(ui->acAanvraagInformatieBevestigen, [this] { acAanvraagInformatieExecute(true); });
    on(ui->acAanvraagInformatieVerwijderen, [this] { acAanvraagInformatieExecute(false); });
    on(ui->acReset, [this] { acResetExecute(); });
    on(ui->acStartAanvraag, [this] { acStartAanvraagExecute(); });
    on(ui->mnuStartAanvraag, [this] { acStartAanvraagExecute(); });
    on(ui->acPersonenSamenvoegen, [this] { acPersonenSamenvoegenExecute(); });
    on(ui->acHelp, [this] { acHelpExecute(); });
    // Connected directly, as with the short cut: the handler does its own check and updates the
    // actions at once.
    connect(ui->acDebugMode, &QAction::triggered, this, [this] { acDebugModeExecute(); });
    connect(ui->acWebsite, &QAction::triggered, this,
            [this] { FDesktopOpener->Open(QUrl(QString::fromLatin1(WebsiteUrl))); });
    connect(ui->acJoInformatieBank, &QAction::triggered, this,
            [this] { FDesktopOpener->Open(QUrl(QString::fromLatin1(ProductUrl))); });
    connect(ui->cmdUpdates, &QAction::triggered, this,
            [this] { FDesktopOpener->Open(QUrl(QString::fromLatin1(UpdatesUrl))); });

    // Actions that only show a form: the selection goes with it where there is one.
    for (const char* name : {"acAfdrukkenDocument", "acExporteerXML", "acAfdrukkenHuidigeLijst",
                             "acSynchronizeSquitXO", "acZoeken", "acEvenementenKalender", "acRekenhulp",
                             "acZoekPersonen", "acInfo", "acInformatieAfdrukken"}) {
        const QString n = QString::fromLatin1(name);
        // The form opens with or without a selected subject; without one it receives SubjectID -1.
        // Its result is not used here.
        on(Action(name), [this, n] {
            TActieContext c = SelectieContext();
            ToonFormulier(n, c);
        });
    }
    for (const char* name :
         {"acWijzigInterneBetrokkenen", "acOverzicht", "AcAfdrukkenStatus", "acAanmakenTapOntheffing"}) {
        const QString n = QString::fromLatin1(name);
        // These forms work on one subject, so without a selected one nothing is opened.
        on(Action(name), [this, n] {
            TActieContext c = SelectieContext();
            if (c.SubjectID > 0)
                ToonFormulier(n, c);
        });
    }
    on(ui->acPrullenbak, [this] {
        TActieContext c = SelectieContext();
        ToonFormulier(QStringLiteral("acPrullenbak"), c);
        // The list is refilled whatever the form returned, as its result is not looked at.
        RefillEnIcons();
    });
    on(ui->acUpgradeAanwVerg, [this] {
        TActieContext c = SelectieContext();
        ToonFormulier(QStringLiteral("acUpgradeAanwVerg"), c);
        // The refresh comes before the refill, so that the list is read after it.
        YolDatabase().Refresh();
        RefillEnIcons();
    });
}

// Registers the form for an action; an empty function removes the entry, after which ToonFormulier
// reports the form as missing. A second call for the same action replaces the earlier form.
void TfrmMain::SetActieFormulier(const QString& Action, TActieFormulier Form)
{
    if (Form)
        FActieFormulieren[Action] = std::move(Form);
    else
        FActieFormulieren.erase(Action);
    // The cached state holds the names of the registered forms, so it is out of date as soon as
    // the map changes.
    FActieStaatGeldig = false;
    FActionManager->RequestUpdate();
}

// Collects the facts the rules are judged by. The result is cached, so a pass over many actions
// reads the settings and the database once and not once per action. Code that changes one of these
// facts and wants it seen at once has to clear FActieStaatGeldig first.
const TActieStaat& TfrmMain::ActieStaat()
{
    if (FActieStaatGeldig)
        return FActieStaat;
    TActieStaat s;
    s.Admin = FfrmInlog->IsAdmin();
    s.Inkijk = FfrmInlog->IsInkijk();
    s.Selectie = SelectedSubjectID() > 0;
    // The column is looked at only with a valid subject number, so IsAanvraag implies Selectie.
    s.IsAanvraag = s.Selectie && SelectedColumn(ColIsAanvraag) == QLatin1String("1");
    s.DebugMode = FmodData->DebugMode();
    s.OntvangtFO = FIni->OntvangtExterneAanvragen();
    s.PaperloomAanwezig =
        QFileInfo::exists(QDir(ProgramDir()).filePath(QString::fromLatin1(PaperloomProgram)));
    for (const auto& [name, form] : FActieFormulieren)
        s.Formulieren.insert(name);
    // Without a connection the fields below keep the defaults of TActieStaat, and the rules can
    // still be evaluated.
    if (YolDatabase().Connected()) {
        s.Velmark = FmodDataParent->DitIsVelmark();
        // The role is asked for only with a real department; with an AfdelingID of 0 or lower the
        // result is false without a call.
        s.WfRolInstantie =
            FfrmInlog->AfdelingID() > 0 && FmodDataParent->HasRole(FfrmInlog->AfdelingID(), WFROLEINSTANTIE);
        s.BronbestandenAlsGebruiker = Instelling(QStringLiteral("bronbestanden_als_gebruiker"));
        s.AlleenBehInstantieAdm = Instelling(QStringLiteral("alleen_beh_instantie_adm"));
        s.AlleenBehStadsdeelAdm = Instelling(QStringLiteral("alleen_beh_stadsdeel_adm"));
        s.AlleenBehSubjectsoortAdm = Instelling(QStringLiteral("alleen_beh_subjectsoort_adm"));
        s.AlleenVegenAdm = Instelling(QStringLiteral("alleen_vegen_adm"));
        s.AlleenVrijgevenAdm = Instelling(QStringLiteral("alleen_vrijgeven_adm"));
        s.SquitKoppelingAan = Instelling(QStringLiteral("squit_koppeling_aan"));
        s.ToonAlleBedrijven = Instelling(QStringLiteral("toon_alle_bedrijven"));
    }
    FActieStaat = std::move(s);
    // One reading serves the whole pass; the next pass reads anew.
    FActieStaatGeldig = true;
    // The zero timer fires when control returns to the event loop, so the reading lasts for the
    // current run of code. With this window as context, the lambda does not run after the window
    // is gone.
    QTimer::singleShot(0, this, [this] { FActieStaatGeldig = false; });
    return FActieStaat;
}

// Decides afresh whether an action may run now, for clicks that come after the last update pass.
// Names without a rule are allowed, but only after the check that a user is logged in and the
// action manager is not suspended.
bool TfrmMain::ActieToegestaan(const QString& Action)
{
    // The null test comes before ID(), since the login form may not exist yet. A negative ID
    // counts as nobody logged in.
    if (FActionManager->Suspended() || !FfrmInlog || FfrmInlog->ID() < 0)
        return false;
    if (!ActiesMetRegel().contains(Action))
        return true;
    // Drops the cached reading, so that the decision rests on the present selection and rights and
    // not on those of the last pass.
    FActieStaatGeldig = false;
    const TActieRegel r = ActieRegel(Action, ActieStaat());
    return r.Visible && r.Enabled;
}

// The common route for menu actions: check the rule, run the handler, show its error and refresh
// the rules. Handlers can therefore simply throw an Exception with a text for the user.
void TfrmMain::ActieUitvoeren(const QString& Action, const std::function<void()>& Execute)
{
    if (!ActieToegestaan(Action)) {
        // A refusal goes to the log only; the user gets no message.
        Log().AddLog(ltStandard, QStringLiteral("Actie niet toegestaan: ") + Action);
        return;
    }
    try {
        Execute();
    } catch (const std::exception& e) {
        UserInteraction().ShowError(Fouttekst(e));
    }
    // Reached after success as well as after a caught error, since a handler that failed halfway
    // may already have changed something the rules look at.
    FActieStaatGeldig = false;
    FActionManager->RequestUpdate();
}

// Runs the form registered for the action and returns its answer. The context is passed by
// reference, so a form can hand data back, as acPersonenSamenvoegen does with PersoonIDs. False
// can mean a declined form or a missing one; callers treat both alike.
bool TfrmMain::ToonFormulier(const QString& Action, TActieContext& Context)
{
    const auto it = FActieFormulieren.find(Action);
    if (it == FActieFormulieren.end()) {
        ui->stbMain->showMessage(FormulierOntbreektTekst());
        return false;
    }
    Context.Parent = this;
    return it->second(Context);
}

// --- The selection -------------------------------------------------------------------------

QString TfrmMain::SelectedColumn(int Column) const
{
    const QTreeWidgetItem* item = ui->lstvBak->currentItem();
    // A tree can keep a current item that is no longer selected, for instance after a Ctrl+click.
    // Such a row does not count, so the actions do not work on a row the user sees as unselected.
    if (!item || !item->isSelected())
        return QString();
    return item->text(Column);
}

// Text "42" gives 42. Empty text, which is also what no selection gives, fails the conversion and
// gives -1; "0" and negative numbers give -1 too. Callers can therefore test for > 0.
int TfrmMain::SelectedSubjectID() const
{
    bool ok = false;
    const int id = SelectedColumn(ColID).toInt(&ok);
    return ok && id > 0 ? id : -1;
}

TActieContext TfrmMain::SelectieContext() const
{
    TActieContext c;
    // The method is const, but a form needs a changeable parent window.
    c.Parent = const_cast<TfrmMain*>(this);
    c.GebruikerID = FfrmInlog->ID();
    c.SubjectID = SelectedSubjectID();
    // Without a subject only the parent, the user and SubjectID -1 are filled in; the other fields
    // keep their defaults. Callers must test SubjectID before they use the rest.
    if (c.SubjectID <= 0)
        return c;
    c.Naam = SelectedColumn(ColNaam);
    // Lower case because the word is used in the middle of sentences, such as the delete question
    // and the lock message of acAanpassen.
    c.Soort = SelectedColumn(ColSoort).toLower();
    bool ok = false;
    const int p = SelectedColumn(ColP).toInt(&ok);
    // Text that is not a number becomes -1, so it cannot be taken for process 0.
    c.ProcesID = ok ? p : -1;
    c.BedrijfID = FmodData->GetBedrijfIDFromSubjectID(c.SubjectID);
    c.SubPersoonID = FmodData->GetSubPersoonIDFromSubjectID(c.SubjectID);
    c.GebiedID = YolDatabase().GetInteger(QStringLiteral("SELECT GEBIEDNR FROM SUBJECT WHERE SUBJECTID = :s"),
                                          {{QStringLiteral("s"), c.SubjectID}}, 1);
    return c;
}

void TfrmMain::RefillEnIcons()
{
    // Fills the list again for the status in FLastStatus, so the user stays in the same tray after
    // an action.
    FillList(FLastStatus);
}

QString TfrmMain::GebruikerNaam() const
{
    return FfrmInlog->Naam();
}

namespace {

// Locks the subject, runs Work and unlocks the subject in every case. LockFout makes the
// text raised when another user holds it.
void MetSlot(TmodData& Data, int SubjectID, const std::function<QString(const QString&)>& LockFout,
             const std::function<void()>& Work)
{
    // LockSubject fills this in for the message when another user holds the subject.
    QString ander;
    // Throws before Work runs and without unlocking: the lock belongs to the other user and must
    // stay.
    if (!Data.LockSubject(SubjectID, ander))
        throw Exception(LockFout(ander));
    try {
        Work();
    } catch (...) {
        // Catches everything, so that no kind of exception leaves the subject locked, and then
        // passes the error on to the caller.
        Data.UnLockSubject(SubjectID, false);
        throw;
    }
    // A return inside Work leaves only that lambda, so a cancelled question also ends up here and
    // releases the lock.
    Data.UnLockSubject(SubjectID, false);
}

} // namespace

// --- File menu ------------------------------------------------------------------------------

void TfrmMain::acOpenMapBronbestandenExecute()
{
    // The folder comes from the setting "bronbestanden" and is turned into a file URL, so that the
    // desktop opens it as a local path.
    FDesktopOpener->Open(QUrl::fromLocalFile(Instelling(QStringLiteral("bronbestanden"))));
}

void TfrmMain::acNervExecute()
{
    const QString program = QDir(ProgramDir()).filePath(QString::fromLatin1(NervProgram));
    // Tests for a file and not mere existence, so a folder with the same name does not count as
    // the program.
    if (!QFileInfo(program).isFile()) {
        UserInteraction().ShowMessage(QStringLiteral("U heeft geen Nerv. Neem contact op met Korvelin."));
        return;
    }
    // The state of the logging action goes along in the arguments. A failed start is only logged.
    if (!FOptions.Services.Starter->Start(program, NervArguments(ui->acLogging->isChecked())))
        Log().AddLog(ltError, QStringLiteral("Starten mislukt: ") + program);
}

void TfrmMain::acPaperloomExecute()
{
    const QString program = QDir(ProgramDir()).filePath(QString::fromLatin1(PaperloomProgram));
    if (!QFileInfo(program).isFile()) {
        UserInteraction().ShowMessage(
            QStringLiteral("U heeft geen Paperloom. Neem contact op met Korvelin."));
        return;
    }
    // The number of the logged-in user goes along in the arguments, not the one chosen in the
    // combo box.
    if (!FOptions.Services.Starter->Start(program, PaperloomArguments(FfrmInlog->ID())))
        Log().AddLog(ltError, QStringLiteral("Starten mislukt: ") + program);
}

void TfrmMain::acFailedFoRequestsExecute()
{
    TActieContext c = SelectieContext();
    ToonFormulier(QStringLiteral("acFailedFoRequests"), c);
    // Counted again however the form was closed, so the panel does not depend on the form's
    // answer.
    UpdateFOCount();
}

void TfrmMain::acGebruikersExecute()
{
    // At least one institution of type 2 must exist before the form opens. The exception ends the
    // handler, and ActieUitvoeren shows its text.
    if (YolDatabase().GetInteger(
            QStringLiteral("select count(instantieid) from instantie where typeinst = 2"), 0) == 0)
        throw Exception(
            QStringLiteral("U kunt geen gebruikers toevoegen, als er geen afdelingen zijn") + u'\r' +
            QStringLiteral("Voeg eerst een of meerdere afdelingen toe via bestand -> instanties"));
    // The choice is remembered by name and not by index, because the position of a user can shift
    // when the list is filled again.
    const QString vorige = ui->cbxGebruiker->currentText();
    TActieContext c = SelectieContext();
    ToonFormulier(QStringLiteral("acGebruikers"), c);
    // The form may have changed the rights of the user who is logged in, so they are determined
    // again before the list and the tray are refilled.
    FfrmInlog->CheckRights();
    FillUserCombo();
    // Compares the whole name without regard to case. When the name is gone the result is -1, and
    // the choice left by FillUserCombo stands.
    const int index = ui->cbxGebruiker->findText(vorige, Qt::MatchFixedString);
    if (index >= 0)
        ui->cbxGebruiker->setCurrentIndex(index);
    Log().AddLog(ltDebug, QStringLiteral("Initializing instellingen"));
    RefillEnIcons();
    ui->lstvBak->setFocus();
}

void TfrmMain::acInstantiesExecute()
{
    TActieContext c = SelectieContext();
    ToonFormulier(QStringLiteral("acInstanties"), c);
    FfrmInlog->CheckRights();
}

namespace {

// A list form's work is kept on OK and undone otherwise.
void OkCommitAnders(bool Ok)
{
    // The retaining forms end the work but keep the transaction context open, so open queries stay
    // usable. A missing form also gives false and so leads to the rollback.
    if (Ok)
        YolDatabase().CommitRetaining();
    else
        YolDatabase().RollbackRetaining();
}

} // namespace

void TfrmMain::acGebiedExecute()
{
    TActieContext c = SelectieContext();
    OkCommitAnders(ToonFormulier(QStringLiteral("acGebied"), c));
}

void TfrmMain::acStadsdeelExecute()
{
    TActieContext c = SelectieContext();
    const bool ok = ToonFormulier(QStringLiteral("acStadsdeel"), c);
    OkCommitAnders(ok);
    // Both data modules are told to update their list, and only after the commit; after a rollback
    // there is nothing new to read. The cast gives the two pointers one type, which the braced
    // list requires.
    if (ok)
        for (TmodDataParent* m : {FmodDataParent, static_cast<TmodDataParent*>(FmodData)})
            m->UpdateStadsdeelCacheList();
}

void TfrmMain::acSubjectSoortExecute()
{
    TActieContext c = SelectieContext();
    OkCommitAnders(ToonFormulier(QStringLiteral("acSubjectSoort"), c));
}

void TfrmMain::acInstellingenExecute()
{
    // Read before the form opens, as it is the value the new setting is compared with afterwards.
    const QString hercontrole = Instelling(QStringLiteral("signaleer_hercontrole"));
    TActieContext c = SelectieContext();
    if (!ToonFormulier(QStringLiteral("acInstellingen"), c))
        return;
    YolDatabase().Refresh();
    UpdateCaption();
    // The service is called only when the value really changed, and receives the new one.
    if (const QString nieuw = Instelling(QStringLiteral("signaleer_hercontrole")); nieuw != hercontrole)
        FOptions.Services.Instellingen->VoerSignaleringHercontroleDoor(nieuw);
    // Only the exact text "nee" switches the filter off; an empty setting or "ja" leaves it on.
    const bool filterInBak = Instelling(QStringLiteral("filter_in_statusbak")) != QLatin1String("nee");
    // Each data module keeps its own switch, so all three must be set or their lists would filter
    // differently.
    for (TmodInstance* m : DataModules())
        m->SetFilterInStatusBak(filterInBak);
}

void TfrmMain::acVerversenExecute()
{
    YolDatabase().Refresh();
    // New inspections are processed before the refill, so that their results can show in the list
    // at once.
    FOptions.Services.Koppelingen->VerwerkNieuweInspecties(1);
    RefillEnIcons();
}

void TfrmMain::acDoStUFbgUpdateExecute()
{
    FOptions.Services.Gba->VerwerkOpgeslagenMeldingen(true, false);
}

void TfrmMain::acInsertStateExecute()
{
    const TActieContext c = SelectieContext();
    if (c.SubjectID <= 0) {
        UserInteraction().ShowMessage(QStringLiteral("Selecteer eerst een subject in het overzicht"));
        return;
    }
    QString antwoord;
    // The question is asked before the lock is taken, so a cancelled or long open prompt does not
    // keep other users from the subject.
    if (!FInvoerVraag(QStringLiteral("Doe dit niet zonder Korvelin"),
                      Format(QStringLiteral("De code voor %s:"), c.Naam), antwoord))
        return;
    MetSlot(
        *FmodData, c.SubjectID,
        [](const QString& ander) {
            return QStringLiteral("Subject wordt momenteel gebruikt door een andere gebruiker! (") + ander +
                   u')';
        },
        [&] {
            // InsertStates reports its errors through the callback, one call per text; the success
            // message follows only when it returns true.
            if (InsertStates(*FmodData, c.SubjectID, StateCodes(antwoord),
                             [](const QString& fout) { UserInteraction().ShowError(fout); }))
                UserInteraction().ShowMessage(QStringLiteral("De code is ingevoerd."));
        });
}

// --- Debug mode and the log ------------------------------------------------------------------

void TfrmMain::acDebugModeExecute()
{
    // This handler is reached without ActieUitvoeren, so it has to refuse by itself while the
    // actions are suspended or the user is no administrator.
    if (FActionManager->Suspended() || !FfrmInlog->IsAdmin()) {
        Log().AddLog(ltStandard, QStringLiteral("Debug mode alleen voor beheerders"));
        return;
    }
    ToggleDebugMode();
    // The rule sets the check mark from the cached state, so the old reading must go before the
    // update; otherwise the menu would show the previous mode.
    FActieStaatGeldig = false;
    FActionManager->UpdateNow();
}

// The new mode is derived from the main data module alone and then set on both, so that they end
// up equal even if they differed before.
void TfrmMain::ToggleDebugMode()
{
    const bool aan = !FmodData->DebugMode();
    FmodData->SetDebugMode(aan);
    FmodDataParent->SetDebugMode(aan);
    // The list holds plain widgets, so the method is looked up by name in the meta-object. Windows
    // without it, and empty entries, are skipped. The method must stay a slot or invokable for
    // this to find it.
    for (QWidget* w : FBedrijfFormList)
        if (w && w->metaObject()->indexOfMethod("CheckDebugMode()") >= 0)
            QMetaObject::invokeMethod(w, "CheckDebugMode");
    // Logging that is already switched on is left alone.
    if (!ui->acLogging->isChecked())
        acLoggingExecute();
}

// Outside debug mode the text is dropped here and nothing is shown.
void TfrmMain::LogError(const QString& Text)
{
    if (FmodData->DebugMode())
        UserInteraction().ShowError(Text);
}

// Copies the help page from the program folder to a working folder and opens the copy. The window
// property "HelpFile" remembers the last copy and decides the file name for the next call.
void TfrmMain::acHelpExecute(bool Overschrijven)
{
    Log().AddLog(ltStandard, QStringLiteral("helpfile opgevraagd"));
    const QString huidig = property("HelpFile").toString();
    // Only the file name of the property is used: with "/tmp/Yol/a.html" the source becomes a.html
    // in the program folder. Without a property the standard name applies.
    const QString naam = huidig.isEmpty() ? QString::fromLatin1(HelpFileName) : QFileInfo(huidig).fileName();
    const QString bron = QDir(ProgramDir()).filePath(naam);
    Log().AddLog(ltStandard, Format(QStringLiteral("helpfile : %s"), bron));
    if (!QFileInfo(bron).isFile()) {
        UserInteraction().ShowError(Format(QStringLiteral("Kan de helppagina niet vinden (%s)!"), bron));
        return;
    }
    QString map = Instelling(QStringLiteral("temp_directory"));
    // The setting goes first, then the folder from the start options, then Qt's per-user folder.
    // With an AppDataDir of "/data" and no setting, the copy goes to "/data/Yol".
    if (map.isEmpty()) {
        const QString base = FOptions.AppDataDir.isEmpty()
                                 ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                 : FOptions.AppDataDir;
        map = base + QStringLiteral("/Yol");
    }
    QDir().mkpath(map);
    const QString kopie = QDir(map).filePath(naam);
    // Asked by a control (F1), a copy made before serves.
    const bool kopieer = Overschrijven || !QFileInfo(kopie).isFile();
    // When the working folder is the program folder, source and copy are the same file. Removing
    // the copy would then delete the help page itself, so nothing is copied.
    if (kopieer && QFileInfo(kopie).absoluteFilePath() != QFileInfo(bron).absoluteFilePath()) {
        // QFile::copy does not overwrite an existing file, so the old copy has to go first.
        QFile::remove(kopie);
        if (!QFile::copy(bron, kopie))
            throw Exception(Format(QStringLiteral("Kan helpfile niet kopi\u00ebren naar %s"), kopie));
    }
    // Set only once the copy is in place; after a failed copy the property keeps its earlier
    // value.
    setProperty("HelpFile", kopie);
    if (!FDesktopOpener->Open(QUrl::fromLocalFile(kopie)))
        ToonHelpVenster(kopie);
}

// Where the desktop has no program for a web page, the program shows the help page itself.
void TfrmMain::ToonHelpVenster(const QString& Bestand)
{
    // The window is made once and found again by the object name of its browser. The dialog is a
    // child of the main window, so findChild reaches it and it is freed along with the main
    // window.
    auto* browser = findChild<QTextBrowser*>(QStringLiteral("txtHelp"));
    if (!browser) {
        auto* venster = new QDialog(this);
        venster->setWindowTitle(QStringLiteral("Help"));
        venster->resize(720, 600);
        auto* layout = new QVBoxLayout(venster);
        browser = new QTextBrowser(venster);
        browser->setObjectName(QStringLiteral("txtHelp"));
        browser->setOpenExternalLinks(false);
        layout->addWidget(browser);
        auto* knoppen = new QDialogButtonBox(QDialogButtonBox::Close, venster);
        knoppen->button(QDialogButtonBox::Close)->setText(QStringLiteral("Sluiten"));
        connect(knoppen, &QDialogButtonBox::rejected, venster, &QDialog::reject);
        layout->addWidget(knoppen);
    }
    browser->setSource(QUrl::fromLocalFile(Bestand));
    // Setting the same source again does not read the file anew, so the reload is needed to show a
    // copy that was replaced in the meantime.
    browser->reload();
    // window() gives the dialog around the browser. It is shown without blocking, and raised
    // because it may already be open behind another window.
    browser->window()->show();
    browser->window()->raise();
}

// --- Subject menu -----------------------------------------------------------------------------

void TfrmMain::acToevoegenExecute(bool Persoon)
{
    TActieContext c;
    c.Parent = this;
    // The new subject belongs to the user chosen in the combo box, who need not be the one logged
    // in. An entry without a number, or no entry at all, gives 0 and is refused below.
    c.GebruikerID = ui->cbxGebruiker->currentData().toInt();
    if (c.GebruikerID <= 0)
        throw Exception(
            QStringLiteral("Alleen gebruikers mogen bedrijven toevoegen, selecteer een gebruiker"));
    ToonFormulier(Persoon ? QStringLiteral("acToevoegenPersoon") : QStringLiteral("acToevoegen"), c);
    RefillEnIcons();
}

void TfrmMain::acAanpassenExecute()
{
    TActieContext c = SelectieContext();
    if (c.SubjectID <= 0)
        return;
    // The list is refilled on the error path too, including when another user holds the subject,
    // so the user sees the present state. In both cases the refill comes after MetSlot has
    // released the lock.
    try {
        MetSlot(
            *FmodData, c.SubjectID,
            [&](const QString& ander) {
                return QStringLiteral("Het ") + c.Soort +
                       QStringLiteral(" is momenteel geopend door een andere gebruiker (") + ander + u')';
            },
            [&] { ToonFormulier(QStringLiteral("acAanpassen"), c); });
    } catch (...) {
        RefillEnIcons();
        throw;
    }
    RefillEnIcons();
}

void TfrmMain::acVerwijderenExecute()
{
    const TActieContext c = SelectieContext();
    if (c.SubjectID <= 0)
        return;
    // Asked before locking, so the subject stays free for others while the question is open.
    if (!UserInteraction().AskYesNo(
            Format(QStringLiteral("Weet u zeker dat u het %s '%s' wilt verwijderen?"), c.Soort, c.Naam)))
        return;
    MetSlot(
        *FmodData, c.SubjectID,
        [](const QString& ander) {
            return QStringLiteral("Het bedrijf is momenteel geopend door een andere gebruiker (") + ander +
                   u')';
        },
        [&] {
            // The processes are collected first and deleted before the subject they belong to.
            TIntegerList processen;
            FmodData->GetProcesses(c.SubjectID, processen);
            for (int proces : processen)
                FmodData->DeleteProces(proces, false, true);
            // A subject with a company number is deleted as a company, otherwise as a sub-person.
            // The numbers were looked up before the lock was taken.
            if (c.BedrijfID > 0)
                FmodData->DeleteBedrijf(c.SubjectID, c.BedrijfID);
            else
                FmodData->DeleteSubPersoon(c.SubjectID, c.SubPersoonID);
        });
    RefillEnIcons();
}

void TfrmMain::acVerplaatsNaarPrullenbakExecute()
{
    const TActieContext c = SelectieContext();
    if (c.SubjectID <= 0)
        return;
    MetSlot(
        *FmodData, c.SubjectID,
        [](const QString& ander) {
            return QStringLiteral("Subject wordt momenteel gebruikt door een andere gebruiker! (") + ander +
                   u')';
        },
        [&] {
            // Asked while the lock is held, so a subject in use by someone else gives the lock
            // message and not a question that leads nowhere.
            if (!UserInteraction().AskYesNo(Format(
                    QStringLiteral(
                        "Weet u zeker dat u het subject %s naar het statisch archief wilt verplaatsen?"),
                    c.Naam)))
                return;
            NaarStatischArchief(*FmodData, c.SubjectID, GebruikerNaam());
            // Runs only after a confirmed move, and still under the lock; MetSlot unlocks
            // afterwards.
            RefillEnIcons();
        });
}

void TfrmMain::acUnlockExecute()
{
    const TActieContext c = SelectieContext();
    if (c.SubjectID <= 0)
        return;
    if (!UserInteraction().AskYesNo(Format(
            QStringLiteral("Weet u zeker dat u subject %s wilt vrijgeven? Geef een subject alleen vrij "
                           "wanneer u zeker weet dat niemand anders het subject in gebruik heeft."),
            c.Naam)))
        return;
    // Goes without MetSlot, because the purpose is to release a lock that is already there.
    // MetSlot passes false as the second argument when it gives up its own lock. A false result is
    // reported as a subject that was not locked.
    if (!FmodData->UnLockSubject(c.SubjectID, true)) {
        const QString tekst =
            QStringLiteral("Subject is niet gelocked en hoeft dus niet vrijgegeven te worden.");
        Log().AddLog(ltStandard, tekst);
        UserInteraction().ShowMessage(tekst);
    }
}

void TfrmMain::acAanvraagInformatieExecute(bool Bevestigen)
{
    const TActieContext c = SelectieContext();
    if (c.SubjectID <= 0)
        return;
    if (!UserInteraction().AskYesNo(
            Bevestigen ? QStringLiteral("Weet u zeker dat u de aanvraaginformatie wilt bevestigen?")
                       : QStringLiteral("Weet u zeker dat u de aanvraaginformatie wilt verwijderen?")))
        return;
    MetSlot(
        *FmodData, c.SubjectID,
        [](const QString& ander) {
            return QStringLiteral("Subject wordt momenteel gebruikt door een andere gebruiker! (") + ander +
                   u')';
        },
        [&] {
            // Confirming writes the information to the history, removing goes back to what the
            // history holds.
            if (Bevestigen)
                FmodData->History().SaveToHistoryForReal(c.SubjectID, true);
            else
                FmodData->History().RestoreHistory(c.SubjectID, true);
        });
    RefillEnIcons();
}

void TfrmMain::acResetExecute()
{
    const TActieContext c = SelectieContext();
    if (c.SubjectID <= 0)
        return;
    MetSlot(
        *FmodData, c.SubjectID,
        [&](const QString& ander) {
            return Format(
                QStringLiteral("Aanvraag niet mogelijk, het subject %s wordt momenteel gebruikt! (%s)"),
                c.Naam, ander);
        },
        [&] {
            if (!UserInteraction().AskYesNo(Format(
                    QStringLiteral("Weet u zeker dat u alle processen van subject '%s' wilt resetten?"),
                    c.Naam)))
                return;
            TIntegerList processen;
            FmodData->GetProcesses(c.SubjectID, processen);
            for (int proces : processen)
                FmodData->ProcesControl().ResetProces(c.SubjectID, proces, false, true, false, false, true);
            // One commit follows after all processes have been reset; when one reset throws, this
            // line is not reached.
            YolDatabase().CommitRetaining();
            RefillEnIcons();
        });
}

// --- Options menu -----------------------------------------------------------------------------

void TfrmMain::acStartAanvraagExecute()
{
    // The context is shared by reference with the lambda below, so the form works on the same
    // selection for which the lock is taken.
    TActieContext c = SelectieContext();
    const auto toon = [&] {
        // Refills only when the form returned true; after a cancel the list stays as it is.
        if (ToonFormulier(QStringLiteral("acStartAanvraag"), c))
            RefillEnIcons();
    };
    // A request can also be started without a selected subject. There is nothing to lock then, so
    // the form opens directly.
    if (c.SubjectID <= 0) {
        toon();
        return;
    }
    MetSlot(
        *FmodData, c.SubjectID,
        [&](const QString& ander) {
            return Format(
                QStringLiteral("Aanvraag niet mogelijk, het subject %s wordt momenteel gebruikt! (%s)"),
                c.Naam, ander);
        },
        toon);
}

void TfrmMain::acPersonenSamenvoegenExecute()
{
    QString bsn;
    if (!FInvoerVraag(QStringLiteral("Personen samenvoegen"),
                      QStringLiteral("Geef een BSN dat meer dan 1 keer voorkomt in de database"), bsn))
        return;
    bsn = bsn.trimmed();
    if (bsn.isEmpty())
        return;
    TIntegerList ids;
    FmodData->GetIdsFromBSN(bsn, QStringLiteral("Persoon"), ids);
    // Zero or one person leaves nothing to merge.
    if (ids.Count() <= 1) {
        UserInteraction().ShowMessage(
            QStringLiteral("Dit BSN komt niet meer dan 1 keer voor in de database."));
        return;
    }
    TActieContext c;
    for (int id : ids)
        c.PersoonIDs << id;
    // A copy made before the form runs, because the form rewrites c.PersoonIDs. It serves to check
    // the answer and names the persons to merge.
    const QList<int> alle = c.PersoonIDs;
    // The sweep lets the user choose the person that stays; it comes first in the answer.
    if (!ToonFormulier(QStringLiteral("acPersonenSamenvoegen"), c) || c.PersoonIDs.isEmpty() ||
        !alle.contains(c.PersoonIDs.first()))
        return;
    // The first number is the person that stays, and the full list goes along with it. With 12, 34
    // and 56 found and 34 chosen, the call receives 34 and the list 12, 34, 56.
    VoegPersonenSamen(*FmodData, c.PersoonIDs.first(), alle);
}
