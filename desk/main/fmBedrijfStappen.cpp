/*
 * Shows the workflow steps of one subject as labels in a box per product type and runs the model
 * behind a clicked label in the engine, on a second tab. Initialize makes the boxes and
 * CreateListOfPossibleSteps fills them; StartKennisSysteem starts a step through StartEngine and
 * the navigation buttons move it. At the end FinishStep hands the outcome over, then StopEngine
 * frees the engine and goes back to the list or sets a timer for the next model. FBusy and FEngine
 * refuse a second start or move, since events are processed in the middle of a move.
 */
#include "desk/main/fmBedrijfStappen.h"

#include "QorEngine/functions/uExternalMethodYOL.h"
#include "QorEngine/infosource/dmQorInfoSource.h"
#include "QorEngine/infosource/uQorInfoSource.h"
#include "QorEngine/model/uModelDefinitions.h"
#include "QorEngine/runtime/dmEngine.h"
#include "QorEngine/runtime/dmGroups.h"
#include "QorEngine/runtime/dmInterfaces.h"
#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uQorEngine.h"
#include "QorEngine/screens/fmDataInspector.h"
#include "QorEngine/users/uUserManagement.h"
#include "common/Clock.h"
#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/controls/uColors.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/qorlib.h"
#include "common/uLog.h"
#include "desk/main/uBedrijfStappenLogic.h"
#include "desk/main/uStapDocumenten.h"
#include "domain/dmData.h"
#include "domain/dmHistory.h"
#include "domain/dmProcesControl.h"
#include "domain/uCouplingServices.h"
#include "enginebinding/dmInterfacesYOL.h"
#include "enginebinding/dmXmlMotorHelper.h"
#include "enginebinding/dmXmlMotorImportExport.h"
#include "enginebinding/screens/uInterfacesWin32.h"
#include "ui_fmBedrijfStappen.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QWheelEvent>

namespace {

// The order here is the order on the screen, because ArrangeGroupBoxes stacks the boxes as they
// come. ProduktType is the key for BoxOf and ends up in the Tag of the box; a product type without
// an entry gets no labels, as AddButton then returns at once.
const struct {
    const char* Name;
    const char* Caption;
    int ProduktType;
} kBoxes[] = {
    {"gbxStepsExp", "Exploitatie", 3},
    {"gbxStepsDH", "Alcoholwet", 1},
    {"gbxStepsTV", "Terrasvergunning", 4},
    {"gbxStepsBibob", "Bibob", 17},
    {"gbxStepsAanw", "Aanwezigheidsvergunning", 5},
    {"gbxStepsHH", "Handhaving en toezicht", 19},
    {"gbxStepsAPV", "APV- en overige vergunningen", 20},
    {"gbxStepsEvenementen", "Evenementen", 22},
    {"gbxStepsEvenementenAanvraag", "Aanvraag evenement", 9},
    {"gbxStepsOntheffingSluitingstijden", "Ontheffing sluitingstijden", 27},
    {"gbxStepsVoorlopigeVergunning", "Voorlopige vergunning", 23},
    {"gbxStepsSeksinrichting", "Seksinrichting", 24},
    {"gbxStepsEscortBedrijf", "Escortbedrijf", 25},
    {"gbxStepsSpeelAutomatenhal", "Speelautomatenhal", 26},
    {"gbxBijzonderheid", "Bijzonderheid", 28},
    {"gbxStepsOverigeVergunningen", "Overige vergunningen", 29},
    {"gbxStepsExpGrowshop", "Exploitatie growshop", 30},
    {"gbxStepsExpCoffeeshop", "Exploitatie coffeeshop", 32},
    {"gbxStepsVoetbalVergunning", "Voetbalvergunning", 31},
    {"gbxStepsBezwaarEnBeroep", "Bezwaar en beroep", 33},
};

// The highest byte is blue and the lowest red, so the value passes through ColorToQColor before Qt
// can use it.
const TColor kStapKleur = 0xBF0000;   // blue
const TColor kEersteKleur = 0xFF8080; // light blue
const char* const kSource = "fmBedrijfStappen";

// An empty directory stays empty, so that ModelDirectory can still see that a setting is not
// filled in. Otherwise the result can be joined to a file name directly: "kb" gives "kb/", while
// "kb\" stays as it is.
QString WithSlash(QString Dir)
{
    if (!Dir.isEmpty() && !Dir.endsWith(QLatin1Char('/')) && !Dir.endsWith(QLatin1Char('\\')))
        Dir += QLatin1Char('/');
    return Dir;
}

// Counts a running move or start, so the host can refuse to close meanwhile.
struct TBusy {
    // A reference to the caller's counter: the destructor lowers it on each way out, also when the
    // engine throws.
    int& Count;
    explicit TBusy(int& C) : Count(C) { ++Count; }
    ~TBusy() { --Count; }
};

// Paints and timers come through, keys and mouse clicks wait in the queue. Timers can therefore
// fire in the middle of a move, which is why the callers hold a TBusy.
void ProcessEvents()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

// --- TLabelExtra -------------------------------------------------------------------------

TLabelExtra::TLabelExtra(QWidget* Parent) : QLabel(Parent) {}

// Puts the deadline 15 pixels right of the step text and lets it run to 30 pixels before the edge.
// A label at x 16 with width 200 in a box of 600 gives left 231 and width 339; a narrow box still
// leaves 10.
void TLabelExtra::PlaceDeadline2Label(int TabOverzichtWidth)
{
    if (!FDeadline2Label)
        return;
    const int left = x() + width() + 15;
    FDeadline2Label->move(left, FDeadline2Label->y());
    FDeadline2Label->resize(std::max(10, TabOverzichtWidth - left - 30), FDeadline2Label->height());
}

void TLabelExtra::mouseReleaseEvent(QMouseEvent* Event)
{
    QLabel::mouseReleaseEvent(Event);
    // The signal goes last: its slot starts a step and may lead to a rebuild of the list, so
    // nothing of this label may be used after it.
    if (Event->button() == Qt::LeftButton && isEnabled())
        emit clicked();
}

// --- Set-up and tear-down -----------------------------------------------------------------

TsfmBedrijfStappen::TsfmBedrijfStappen(TmodData& Data, TmodXmlMotorHelper& Helper, QWidget* Parent)
    : QFrame(Parent), ui(std::make_unique<Ui::TsfmBedrijfStappen>()), FData(Data), FHelper(Helper)
{
    ui->setupUi(this);
    FPopup = new QMenu(this);
    FMnuVerder = FPopup->addAction(QStringLiteral("Verder"), this, [this] {
        // Return is the shortcut of this entry, so it can arrive here while the user types in a
        // memo of the question screen. The handler then inserts the line break itself instead of
        // moving on.
        QWidget* focus = QApplication::focusWidget();
        if (focus && ui->boxMotorScreen->isAncestorOf(focus) &&
            (qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QTextEdit*>(focus))) {
            if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
                plain->insertPlainText(QStringLiteral("\n"));
            else
                qobject_cast<QTextEdit*>(focus)->insertPlainText(QStringLiteral("\n"));
            return;
        }
        cmdVolgendeClick();
    });
    FMnuVerder->setShortcut(Qt::Key_Return);
    FMnuTerug = FPopup->addAction(QStringLiteral("Terug"), this, [this] { cmdVorigeClick(); });
    FMnuTerug->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    FMnuStop = FPopup->addAction(QStringLiteral("Stop"), this, [this] { cmdStopClick(); });
    FMnuStop->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    // The menu has no state of its own: on each opening it copies that of the buttons, and outside
    // the engine tab its three entries are off.
    connect(FPopup, &QMenu::aboutToShow, this, [this] {
        const bool motor = ui->pgcStappen->currentWidget() == ui->tabMotor;
        FMnuVerder->setEnabled(motor && ui->cmdVolgende->isEnabled());
        FMnuTerug->setEnabled(motor && ui->cmdVorige->isEnabled());
        FMnuStop->setEnabled(motor && ui->cmdStop->isEnabled());
    });
    for (QWidget* w : {static_cast<QWidget*>(ui->tabOverzicht), static_cast<QWidget*>(ui->boxMotorScreen)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& p) { FPopup->popup(w->mapToGlobal(p)); });
    }
    // The menus of the boxes and labels; their actions are the menu handlers'.
    FProduktMenu = new QMenu(this);
    FProduktMenu->addAction(QStringLiteral("Reset produkt"))
        ->setObjectName(QStringLiteral("mnuResetProdukt"));
    FMnuRestartProdukt = FProduktMenu->addAction(QStringLiteral("Herstart produkt"));
    FMnuRestartProdukt->setObjectName(QStringLiteral("mnuRestartProdukt"));
    FProduktMenu->addAction(QStringLiteral("Wijzig behandelend ambtenaar produkt"))
        ->setObjectName(QStringLiteral("mnuWijzigBehandelaarProdukt"));
    FMnuForceeraanvraag = FProduktMenu->addAction(QStringLiteral("Forceer aanvraag"));
    FMnuForceeraanvraag->setObjectName(QStringLiteral("mnuForceeraanvraag"));
    QAction* ingeklapt = FProduktMenu->addAction(QStringLiteral("Ingeklapt"));
    ingeklapt->setObjectName(QStringLiteral("mnuIngeklapt"));
    ingeklapt->setCheckable(true);
    FProcesMenu = new QMenu(this);
    for (const char* item : {"Reset proces", "Herstart proces", "Wijzig behandelend ambtenaar proces",
                             "Geef beschrijving proces"})
        FProcesMenu->addAction(QString::fromUtf8(item));

    // The next model starts from a timer because StopEngine runs inside a button handler that
    // still holds a TBusy; a direct call of StartKennisSysteem would be refused there.
    TimerStartMRU = new QTimer(this);
    TimerStartMRU->setInterval(10);
    TimerStartMRU->setSingleShot(true);
    connect(TimerStartMRU, &QTimer::timeout, this, [this] { TimerStartMRUTimer(); });
    // The list is rebuilt from a timer as well. A step can end within the click of its own label,
    // and a rebuild at that point would delete the label whose signal is still being handled.
    tmrCreateList = new QTimer(this);
    tmrCreateList->setInterval(10);
    tmrCreateList->setSingleShot(true);
    connect(tmrCreateList, &QTimer::timeout, this, [this] { CreateListOfPossibleSteps(); });
    tmrFoutmelding = new QTimer(this);
    tmrFoutmelding->setInterval(100);
    connect(tmrFoutmelding, &QTimer::timeout, this, [this] {
        // With a tick of 100 ms the first 19 ticks leave the message red, about two seconds, and
        // the fade begins at the 20th. ShowLogError sets the counter back to 0.
        if (++FWaitError < 20)
            return;
        QPalette pal = ui->pnlError->palette();
        const QColor from = pal.color(QPalette::WindowText);
        const QColor to = ui->pnlMotor->palette().color(QPalette::Window);
        // Each tick covers a seventh of the distance. Whole-number division gives 0 for less than
        // 7, and then the rest is taken at once: with 7 to go it moves 1, with 6 to go it moves 6.
        // Without that the colour would never reach the background and the timer would not stop.
        auto step = [](int a, int b) {
            const int d = (b - a) / 7;
            return a + (d != 0 ? d : b - a);
        };
        const QColor next(step(from.red(), to.red()), step(from.green(), to.green()),
                          step(from.blue(), to.blue()));
        pal.setColor(QPalette::WindowText, next);
        ui->pnlError->setPalette(pal);
        if (next == to)
            tmrFoutmelding->stop();
    });

    connect(ui->cmdVolgende, &QPushButton::clicked, this, &TsfmBedrijfStappen::cmdVolgendeClick);
    connect(ui->cmdVorige, &QPushButton::clicked, this, &TsfmBedrijfStappen::cmdVorigeClick);
    connect(ui->cmdStop, &QPushButton::clicked, this, &TsfmBedrijfStappen::cmdStopClick);
    connect(ui->cmdDebug, &QPushButton::clicked, this, &TsfmBedrijfStappen::cmdDebugClick);
    connect(ui->cmdReload, &QPushButton::clicked, this, &TsfmBedrijfStappen::cmdReloadClick);
    connect(ui->lbxJumpList, &QListWidget::itemClicked, this, [this] { lbxJumpListClick(); });
    connect(ui->lbxInfoSource, &QListWidget::itemClicked, this, [this] { lbxInfoSourceClick(); });
    // DoResize fits the contents to the width of the viewport, so there is nothing to scroll
    // sideways.
    ui->sbxOverzicht->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Wheel events of a scroll area arrive at its viewport, hence the filter there and not on the
    // area itself.
    ui->sbxOverzicht->viewport()->installEventFilter(this);
    ui->boxMotorScreen->viewport()->installEventFilter(this);
    // Keys reach the focused question control first: Enter and the page keys are taken there.
    qApp->installEventFilter(this);
    // These stay hidden until CheckDebugMode finds the debug mode on.
    ui->cmdDebug->setVisible(false);
    ui->cmdReload->setVisible(false);
    FMnuForceeraanvraag->setVisible(false);
}

TsfmBedrijfStappen::~TsfmBedrijfStappen()
{
    // Set before Finalize, so that StopEngine does not line up a next model for a form that is
    // going away.
    FDestroying = true;
    if (FEngine)
        Finalize();
}

// Has to be called before Initialize, which reads its settings for the area found here.
void TsfmBedrijfStappen::SetSubjectID(int Value)
{
    FSubjectID = Value;
    FHuidigGebied = FData.GetGebiedID(Value);
}

// Brings the form back to its starting state for the subject and company set before. FEngine is
// only cleared here, not deleted, so a running engine has to be ended with Finalize first.
void TsfmBedrijfStappen::Initialize()
{
    FXmlMotorImportExport = std::make_unique<TmodXmlMotorImportExport>(nullptr, &FHelper);
    FXmlMotorImportExport->SetProcesControl(&FData.ProcesControl());
    FIngeklapteProdukten.clear();
    FStepID = -1;
    FUpdating = false;
    FSaveOnExit = false;
    // The labels are children of their box and go with it, so the list has to be emptied right
    // after: its pointers are dead.
    for (const TBox& b : FGroupBoxList)
        delete b.Box;
    FGroupBoxList.clear();
    for (const auto& k : kBoxes) {
        auto* box = new QGroupBox(QString::fromUtf8(k.Caption), ui->sbxOverzichtContents);
        box->setObjectName(QString::fromLatin1(k.Name));
        // The product type travels with the widget: eventFilter and StartKennisSysteem read it
        // back from this property without searching the list.
        box->setProperty("Tag", k.ProduktType);
        box->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(box, &QWidget::customContextMenuRequested, this, [this, box](const QPoint& p) {
            // A right click makes the product active before the menu opens, so the marker shows
            // which product the menu is about.
            FLastActiveProductType = box->property("Tag").toInt();
            MarkActiveProduct();
            FProduktMenu->popup(box->mapToGlobal(p));
        });
        box->installEventFilter(this);
        // Hidden until ArrangeGroupBoxes finds rows in it.
        box->hide();
        FGroupBoxList.push_back({box, k.ProduktType, 0});
    }
    DoResize();
    ui->pgcStappen->setCurrentWidget(ui->tabOverzicht);
    FLastActiveProductType = 0;
    FEngine = nullptr;
    // With the cache empty and marked as not filled, the next UpdateStateCachelist takes each row
    // as changed and so fills the boxes from scratch.
    FCacheStateList.clear();
    FCacheFilled = false;
    // Only the value 1 switches this on. CreateListOfPossibleSteps then shows deadlines on edges
    // without a start step too.
    FWeDoenHercontrole =
        FData.Db().GetInteger(
            Format(QStringLiteral("SELECT HERCONTROLE FROM BEDRIJF WHERE BEDRIJFID = %d"), FBedrijfID), 0) ==
        1;
    FStratenTabel =
        FData.Ini().InstellingIsJa(FData.Db(), QStringLiteral("koppeling_stratentabel"), FHuidigGebied);
    FAPV = FData.Ini().InstellingIsJa(FData.Db(), QStringLiteral("gba_koppeling_aan"), FHuidigGebied);
    CheckDebugMode();
    ui->lblMotorCaption->setMinimumWidth(200);
}

// The order counts. StopEngine comes first because it can start TimerStartMRU, which is stopped
// below it, and because the stopping engine may still write through FXmlMotorImportExport, which
// is freed last.
void TsfmBedrijfStappen::Finalize()
{
    if (FEngine)
        StopEngine();
    // The message comes from the last step that FinishStep completed; an empty one leaves the
    // stored message alone.
    if (FSubjectID >= 0 && !FMelding.isEmpty())
        FData.UpdateSubjectMelding(FSubjectID, FMelding);
    TimerStartMRU->stop();
    tmrCreateList->stop();
    FModelNameWaiting.clear();
    FCacheStateList.clear();
    FIngeklapteProdukten.clear();
    FXmlMotorImportExport.reset();
}

void TsfmBedrijfStappen::CheckDebugMode()
{
    const bool debug = FData.DebugMode();
    ui->cmdDebug->setVisible(debug);
    ui->cmdReload->setVisible(debug);
    FMnuForceeraanvraag->setVisible(debug);
}

// Works on widths and on what is aligned to the right; the height and vertical place of a box come
// from ArrangeGroupBoxes and are kept.
void TsfmBedrijfStappen::DoResize()
{
    const int w = ui->tabOverzicht->width();
    int bottom = 0;
    for (TBox& b : FGroupBoxList) {
        b.Box->move(15, b.Box->y());
        b.Box->resize(std::max(50, ui->sbxOverzicht->viewport()->width() - 30), b.Box->height());
        for (auto* label : b.Box->findChildren<TLabelExtra*>())
            label->PlaceDeadline2Label(b.Box->width());
        // The term labels have a number behind their name, so they are found by its beginning.
        // They stand 8 pixels from the right edge.
        for (auto* term : b.Box->findChildren<QLabel*>()) {
            if (term->objectName().startsWith(QLatin1String("termijnlabel")))
                term->move(b.Box->width() - term->width() - 8, term->y());
        }
        if (b.Box->isVisible())
            bottom = std::max(bottom, b.Box->y() + b.Box->height());
    }
    // The boxes are placed by hand, so the scroll range has to be set by hand: the bottom of the
    // lowest visible box plus 4, and at least 20.
    ui->sbxOverzichtContents->resize(std::max(50, ui->sbxOverzicht->viewport()->width()),
                                     std::max(bottom + 4, 20));
    Q_UNUSED(w);
}

void TsfmBedrijfStappen::resizeEvent(QResizeEvent* Event)
{
    QFrame::resizeEvent(Event);
    // A resize can come before Initialize has made the boxes.
    if (!FGroupBoxList.empty())
        DoResize();
}

// The filter is installed on the application and so sees the events of other widgets too; each
// branch therefore first checks what it is looking at. Answering true ends the event there.
bool TsfmBedrijfStappen::eventFilter(QObject* Watched, QEvent* Event)
{
    // While a move runs the message queue lets a close through; the engine would be freed in
    // the middle of its call.
    if (Event->type() == QEvent::Close && Watched == window() && FBusy > 0) {
        // The close is dropped, not put off: after the move the user has to close again.
        Event->ignore();
        return true;
    }
    if (Event->type() == QEvent::Wheel &&
        (Watched == ui->sbxOverzicht->viewport() || Watched == ui->boxMotorScreen->viewport())) {
        auto* wheel = static_cast<QWheelEvent*>(Event);
        QScrollBar* bar = Watched == ui->sbxOverzicht->viewport() ? ui->sbxOverzicht->verticalScrollBar()
                                                                  : ui->boxMotorScreen->verticalScrollBar();
        // A fixed 20 pixels per wheel event, whatever the size of the turn. The lower bound is
        // held here, the upper one by the scroll bar.
        bar->setValue(std::max(0, bar->value() + (wheel->angleDelta().y() < 0 ? 20 : -20)));
        return true;
    }
    if (Event->type() == QEvent::MouseButtonRelease && Watched->isWidgetType()) {
        // Release on a term or deadline label. Both are plain labels without a signal, recognised
        // by their name and by a box as parent.
        auto* w = static_cast<QWidget*>(Watched);
        auto* box = qobject_cast<QGroupBox*>(w->parentWidget());
        if (box && w->objectName().startsWith(QLatin1String("termijnlabel"))) {
            // The term dialog is the subject screens'; the host hands its factory in.
            if (TermijnDialog && TermijnDialog(w->property("Tag").toInt(), FHuidigGebied, this))
                CreateListOfPossibleSteps();
            return true;
        }
        if (box && w->objectName() == QLatin1String("deadlinelabel")) {
            FLastActiveProductType = box->property("Tag").toInt();
            MarkActiveProduct();
            return true;
        }
    }
    // A press anywhere in a box makes its product active. The event is passed on, so that the
    // press still does its normal work.
    if (Event->type() == QEvent::MouseButtonPress) {
        if (auto* box = qobject_cast<QGroupBox*>(Watched)) {
            FLastActiveProductType = box->property("Tag").toInt();
            MarkActiveProduct();
        }
    }
    // Qt offers a key as ShortcutOverride first. Accepting that keeps the Return shortcut of the
    // menu from taking it, and the key then comes back as a KeyPress. Only the latter makes the
    // move, otherwise one key would move twice.
    if ((Event->type() == QEvent::KeyPress || Event->type() == QEvent::ShortcutOverride) &&
        Watched->isWidgetType() && ui->tabMotor->isAncestorOf(static_cast<QWidget*>(Watched))) {
        auto* key = static_cast<QKeyEvent*>(Event);
        const int k = key->key();
        if ((k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_PageDown || k == Qt::Key_PageUp) &&
            ui->pgcStappen->currentWidget() == ui->tabMotor) {
            QWidget* focus = QApplication::focusWidget();
            // In a memo Enter stays a line break; Page Up and Page Down still navigate from there.
            const bool memo = focus &&
                              (qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QTextEdit*>(focus)) &&
                              (k == Qt::Key_Return || k == Qt::Key_Enter);
            if (!memo) {
                Event->accept();
                if (Event->type() == QEvent::KeyPress)
                    MotorKeyDown(k);
                return true;
            }
        }
    }
    return QFrame::eventFilter(Watched, Event);
}

// The answer says whether the key belongs to the navigation, not whether a move was made: with
// cmdVolgende disabled it is still true. Each of the four keys goes forward.
bool TsfmBedrijfStappen::MotorKeyDown(int Key)
{
    if (ui->pgcStappen->currentWidget() != ui->tabMotor)
        return false;
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter || Key == Qt::Key_PageDown || Key == Qt::Key_PageUp) {
        if (ui->cmdVolgende->isEnabled())
            cmdVolgendeClick();
        return true;
    }
    return false;
}

// --- Overview -----------------------------------------------------------------------------

TsfmBedrijfStappen::TBox* TsfmBedrijfStappen::BoxOf(int ProduktTypeNr)
{
    // The pointer leads into FGroupBoxList and is dead once Initialize empties that list. Callers
    // have to test for nullptr, which stands for a product type without a box.
    for (TBox& b : FGroupBoxList)
        if (b.ProduktType == ProduktTypeNr)
            return &b;
    return nullptr;
}

QGroupBox* TsfmBedrijfStappen::GroupBox(int ProduktTypeNr) const
{
    for (const TBox& b : FGroupBoxList)
        if (b.ProduktType == ProduktTypeNr)
            return b.Box;
    return nullptr;
}

// Only direct children count, since AddButton gives each step label the box itself as parent. An
// unknown product type gives an empty list.
QList<TLabelExtra*> TsfmBedrijfStappen::StepLabels(int ProduktTypeNr) const
{
    QList<TLabelExtra*> labels;
    if (QGroupBox* box = GroupBox(ProduktTypeNr))
        labels = box->findChildren<TLabelExtra*>(QString(), Qt::FindDirectChildrenOnly);
    return labels;
}

// Deletes at once, step labels, deadlines and terms alike, so it must not run from a signal of one
// of them. Rows goes back to 0 because AddButton derives the place of the next label from it.
void TsfmBedrijfStappen::ClearBox(TBox& Box)
{
    for (QWidget* w : Box.Box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete w;
    Box.Rows = 0;
}

void TsfmBedrijfStappen::UpdateUI(int ProcesID)
{
    // While this is on, StopEngine goes back to the overview and does not start a next model. The
    // struct below switches it off again, also when the rebuild throws.
    FUpdating = true;
    struct TReset {
        bool& F;
        ~TReset() { F = false; }
    } reset{FUpdating};
    FProcesID = ProcesID;
    ui->pgcStappen->setCurrentWidget(ui->tabOverzicht);
    CreateListOfPossibleSteps();
}

// Finds out which product types changed since the last read, empties their boxes and answers an
// SQL filter for them, or an empty string when nothing changed. With (edge 5, type 3) and (8, 1)
// in the cache and (5, 3) and (9, 4) read now, edge 9 is new and edge 8 is gone: " and
// (produkttypenr = 4 or produkttypenr = 1)".
QString TsfmBedrijfStappen::UpdateStateCachelist()
{
    // The log is silent during the comparison. The old setting has to come back on both ways out,
    // otherwise the whole program would stay without a log.
    const TLogTypes previous = Log().LogTypes();
    Log().SetLogTypes(TLogTypes());
    QList<int> changed;
    auto change = [&](int t) {
        if (!changed.contains(t))
            changed << t;
    };
    try {
        ui->sbxOverzicht->verticalScrollBar()->setValue(0);
        std::vector<std::pair<int, int>> rows;
        {
            TQueryHandle q = FData.Db().OpenQuery(
                Format(QStringLiteral(
                           "select edgenr, produkttypenr  from state, proces where entity = %d and procesnr "
                           "= procesid order by stateid"),
                       FSubjectID));
            for (q->First(); !q->Eof(); q->Next())
                rows.emplace_back(q->Value(0).toInt(), q->Value(1).toInt());
        }
        // A subject without state rows would give an empty filter, and the processes would then
        // not be read at all. Product type 1 stands in to keep the filter filled.
        if (rows.empty())
            change(1);
        std::vector<std::pair<int, int>> cache = FCacheStateList;
        // Works on a copy of the cache and strikes out each row it finds again. Two rows on one
        // edge therefore need two rows in the cache; a second one that is new counts as a change.
        for (const auto& row : rows) {
            auto it =
                std::find_if(cache.begin(), cache.end(), [&](const auto& c) { return c.first == row.first; });
            if (it != cache.end() && FCacheFilled)
                cache.erase(it);
            else
                change(row.second);
        }
        // What is left in the copy has disappeared since the last read, so its product has to be
        // drawn again too.
        for (const auto& c : cache)
            if (FCacheFilled)
                change(c.second);
        FCacheStateList = rows;
        FCacheFilled = true;
    } catch (...) {
        Log().SetLogTypes(previous);
        throw;
    }
    Log().SetLogTypes(previous);
    QString filter;
    for (int t : changed) {
        filter = filter.isEmpty() ? Format(QStringLiteral("produkttypenr = %d"), t)
                                  : Format(QStringLiteral("%s or produkttypenr = %d"), filter, t);
        if (TBox* b = BoxOf(t))
            ClearBox(*b);
    }
    if (!filter.isEmpty())
        filter = Format(QStringLiteral(" and (%s)"), filter);
    Log().AddLog(ltDebug, Format(QStringLiteral("TsfmBedrijfStappen.UpdateStateCachelist: %s"), filter));
    return filter;
}

void TsfmBedrijfStappen::CreateListOfPossibleSteps()
{
    // These caches last for one rebuild. Within it the labels do not ask the database the same
    // thing twice; a change in rights or roles shows at the next one.
    FRightsCache.clear();
    FRoleCache.clear();
    FStartEdgeCache.clear();
    FPermitCache.clear();
    const QString filter = UpdateStateCachelist();
    bool repeat = false;
    // With an empty filter the labels on the screen still hold and are left as they are; only the
    // arranging below is done again.
    if (!filter.isEmpty()) {
        ++FProcessReads;
        TOraBaseDatabase& db = FData.Db();
        struct TProces {
            int Id;
            QVariant Aanvraag;
            TDateTime Eind;
            double Opschorting;
            int Groep, Produkt;
        };
        // The rows are read out and the query closed before the loop, because the loop runs
        // further queries and StuckProcess can change this very table.
        std::vector<TProces> processen;
        {
            TQueryHandle q = db.OpenQuery(Format(
                QStringLiteral(
                    "select procesid, aanvraagdatum, stapbeschrijving, eindtermijn, opschorting, groepnr, "
                    "produkttypenr from proces where subjectnr = %d %s order by produkttypenr, groepnr, "
                    "procesid"),
                FSubjectID, filter));
            for (q->First(); !q->Eof(); q->Next())
                processen.push_back({q->Value(0).toInt(), q->Value(1), FieldValueToDateTime(q->Value(3)),
                                     q->Value(4).isNull() ? 0.0 : FieldValueToDateTime(q->Value(4)),
                                     q->Value(5).toInt(), q->Value(6).toInt()});
        }
        struct TOpenState {
            QVariant Deadline;
            QString Condition, LastResult;
        };
        std::map<int, TOpenState> openStates;
        {
            TQueryHandle q = db.OpenQuery(
                Format(QStringLiteral(
                           "select edgenr, deadline, edgecondition, lastresult from state where entity = %d "
                           "and executed is null order by stateid"),
                       FSubjectID));
            // try_emplace keeps what is there, so of two open states on one edge the one with the
            // lowest stateid counts.
            for (q->First(); !q->Eof(); q->Next())
                openStates.try_emplace(q->Value(0).toInt(), TOpenState{q->Value(1), q->Value(2).toString(),
                                                                       q->Value(3).toString()});
        }
        QString uitsluiting;
        const TDateTime now = Now();
        // Backwards, so that within a product type the higher groups come before group 0. Each of
        // them adds its group to uitsluiting, and the process of group 0 then leaves those edges
        // out. With groups 0 and 2, group 2 goes first and group 0 gets "EDGE.GROEP <> 2".
        for (auto p = processen.rbegin(); p != processen.rend(); ++p) {
            if (FIngeklapteProdukten.contains(p->Produkt))
                continue;
            // One question per product type; several processes of the same product share the
            // answer.
            auto permit = FPermitCache.find(p->Produkt);
            if (permit == FPermitCache.end())
                permit =
                    FPermitCache.emplace(p->Produkt, FData.SubjectHeeftVergunning(FSubjectID, p->Produkt))
                        .first;
            const bool vergunning = permit->second;
            QString suffix = FData.GetProcesBeschrijving(p->Id, false);
            if (!suffix.isEmpty())
                suffix = QStringLiteral(" (") + suffix + QLatin1Char(')');
            QString sql =
                QStringLiteral("select edge.edgeid, edge.dlmessage, edge.startstepnr, edge.vergunning, "
                               "edge.groep, edge.copyproc, edge.code, step.* from step, edge where "
                               "step.stepid = edge.endstepnr ");
            if (p->Groep >= 1) {
                sql += QStringLiteral("and (edge.startstepnr is not null or edge.startstepnr <> 0)");
                uitsluiting += Format(QStringLiteral(" AND EDGE.GROEP <> %d "), p->Groep);
            } else {
                sql += uitsluiting;
            }
            sql += Format(
                QStringLiteral("and edge.procestypenr = %d and edge.edgeid in (select edgenr from state "
                               "where procesnr = %d) order by description"),
                p->Produkt, p->Id);
            struct TEdge {
                int Edge, Step, Vergunning, Groep;
                bool HasStart, Copy;
                QString Code, Description, Model;
            };
            // Copied out of the query as well, since AddButton runs queries of its own for each
            // edge.
            std::vector<TEdge> edges;
            {
                TQueryHandle q = db.OpenQuery(sql);
                for (q->First(); !q->Eof(); q->Next()) {
                    const QVariant start = q->FieldByName(QStringLiteral("STARTSTEPNR"));
                    edges.push_back({q->FieldByName(QStringLiteral("EDGEID")).toInt(),
                                     q->FieldByName(QStringLiteral("STEPID")).toInt(),
                                     q->FieldByName(QStringLiteral("VERGUNNING")).toInt(),
                                     q->FieldByName(QStringLiteral("GROEP")).toInt(),
                                     !start.isNull() && start.toInt() != 0,
                                     q->FieldByName(QStringLiteral("COPYPROC")).toInt() == 1,
                                     q->FieldByName(QStringLiteral("CODE")).toString(),
                                     q->FieldByName(QStringLiteral("DESCRIPTION")).toString(),
                                     q->FieldByName(QStringLiteral("MODEL")).toString()});
                }
            }
            // A process without an edge to offer cannot be shown and so cannot be continued.
            // StuckProcess asks the user what to do; the other processes are still listed.
            if (edges.empty()) {
                StuckProcess(p->Id, p->Produkt, p->Groep, repeat);
                continue;
            }
            int tag = 0;
            bool dropSuffix = false;
            for (const TEdge& e : edges) {
                // The first open state of the subject on this edge, from one read per rebuild.
                QVariant deadline;
                QString condition, lastResult;
                if (auto st = openStates.find(e.Edge); st != openStates.end()) {
                    deadline = st->second.Deadline;
                    condition = st->second.Condition;
                    lastResult = st->second.LastResult;
                }
                QString d1, d2, hint;
                int alarm = 0;
                if ((e.HasStart || FWeDoenHercontrole) && !deadline.isNull()) {
                    const TDateTime dl = FieldValueToDateTime(deadline);
                    const int dagen = stappen::DaysBetween(dl, now);
                    hint = stappen::DeadlineString(dagen);
                    alarm = stappen::AlarmFase(dagen, true);
                    // Below 30 the deadline appears beside the step, otherwise only in the
                    // tooltip: a value of 12 gives date and text, 45 leaves d1 and d2 empty.
                    // AddButton makes no deadline label when d2 is empty.
                    if (dagen < 30) {
                        d1 = FormatDateTime(QStringLiteral("dd-mm-yyyy"), dl);
                        d2 = hint;
                    }
                }
                if (!e.HasStart)
                    dropSuffix = true;
                const QStringList items = stappen::SplitLastResult(lastResult);
                // VERGUNNING 0 is offered with and without a permit, 1 only with one and -1 only
                // without.
                const bool permitOk = vergunning ? e.Vergunning >= 0 : e.Vergunning <= 0;
                if (!permitOk || !stappen::checkcondition(condition, items))
                    continue;
                // The last result goes along as the EdgeCondition of the label, not the condition
                // tested above; StartEngine passes it on to the model.
                AddButton(tag, e.Description + (dropSuffix ? QString() : suffix), d1, d2, hint, alarm, e.Copy,
                          p->Produkt, e.Step, e.Edge, e.Groep, p->Id, e.Code, lastResult, e.Model);
                // Has to follow AddButton, since SetTermijnen uses the row that was added last. An
                // application date of 100 or less counts as not filled in.
                if (!d1.isEmpty() && !p->Aanvraag.isNull() && FieldValueToDateTime(p->Aanvraag) > 100)
                    SetTermijnen(p->Produkt, p->Id, p->Opschorting, p->Eind,
                                 FieldValueToDateTime(p->Aanvraag));
                ++tag;
            }
        }
    }
    // First arranging, then marking: ArrangeGroupBoxes chooses an active product when there is
    // none yet and decides which boxes are visible, and MarkActiveProduct uses both.
    ArrangeGroupBoxes();
    MarkActiveProduct();
    FCreatedListOfPossibleSteps = true;
    // A reset has changed the state rows, so the list just made is out of date. The repetition
    // ends with the first pass in which no process is reset.
    if (repeat)
        CreateListOfPossibleSteps();
}

// Reports a process that has no step left and lets the user choose. Only group 0 gets the
// explanation; the questions are asked for each group. Repeat is touched only by a confirmed
// reset, and when the user says no to everything the process stays as it is.
void TsfmBedrijfStappen::StuckProcess(int ProcesID, int ProduktType, int GroepNR, bool& Repeat)
{
    Log().AddLog(ltError,
                 Format(QStringLiteral("Reset proces %d, produktTypeNr %d, groepnr %d, subjectnr %d"),
                        ProcesID, ProduktType, GroepNR, FSubjectID));
    if (GroepNR == 0) {
        QString reg = FData.GetRegistratieNummerFromProces(ProcesID);
        if (!reg.isEmpty())
            reg = Format(QStringLiteral(" met registratienummer %s"), reg);
        const QString text = Format(
            QStringLiteral(
                "Het proces %s%s is vastgelopen. Het kan niet meer in de lijst getoond worden. Om opnieuw te "
                "beginnen moet het gereset worden. Neem contact op met Korvelin als dit geen gevolg is van "
                "een crash van de PC o.i.d."),
            FData.GetProduktType(ProduktType), reg);
        Log().AddLog(ltError, text);
        UserInteraction().ShowError(text);
    }
    bool restarted = false;
    if (FData.DitIsVelmark() && UserInteraction().AskYesNo(QStringLiteral(
                                    "We kunnen ook eerst een herstart proberen. De zaak blijft dan "
                                    "behouden, maar het proces start opnieuw. Proces herstarten?"))) {
        // The question promises that the case is kept here, while the one below says that it is
        // lost. The fourth and fifth arguments of the two calls differ accordingly and must not be
        // exchanged.
        FData.ProcesControl().ResetProces(FSubjectID, ProcesID, true, false, true, false, true);
        restarted = true;
    }
    if (!restarted &&
        UserInteraction().AskYesNo(QStringLiteral("Proces resetten? Let op: de gegevens van dit proces "
                                                  "en de bijbehorende zaak gaan dan verloren."))) {
        FData.ProcesControl().ResetProces(FSubjectID, ProcesID, true, true, false, false, true);
        Repeat = true;
    }
}

// Answers 1 for allowed, 0 for refused and -1 when there is no row or no value. AddButton makes no
// label for -1, a struck-through one for 0 and a working one for 1. Both names are compared in
// lower case, so a difference in case does not cost the user his rights.
int TsfmBedrijfStappen::GetRights(int StepID)
{
    if (auto it = FRightsCache.find(StepID); it != FRightsCache.end())
        return it->second;
    int rights = -1;
    {
        TQueryHandle q = FData.Db().OpenQuery(
            Format(QStringLiteral(
                       "select status from gebruikerrechten where gebruikernr = %d AND lower(onderdeelnr) in "
                       "(select lower(workflow) from step where stepid = %d)"),
                   FData.Gebruikernummer(), StepID));
        if (!q->IsEmpty() && !q->Value(0).isNull())
            rights = q->Value(0).toInt();
    }
    // The -1 is kept too, otherwise a step without rights would be asked for again on each edge
    // that leads to it.
    FRightsCache[StepID] = rights;
    return rights;
}

// True when the department of the user has at least one of the workflow roles of the edge. An edge
// to which no role is linked counts 0 and is refused.
bool TsfmBedrijfStappen::EdgeRoleAllowed(int EdgeID)
{
    if (auto it = FRoleCache.find(EdgeID); it != FRoleCache.end())
        return it->second;
    return FRoleCache[EdgeID] =
               FData.Db().GetInteger(
                   Format(QStringLiteral("select count(edgenr) from edgewfrole where edgenr=%d and "
                                         "wfrolenr in (select wfrolenr from WFROLEINSTANTIE where "
                                         "instantienr = %d)"),
                          EdgeID, FData.AfdelingNR()),
                   0) > 0;
}

// Only a null start step makes a start edge. This is stricter than HasStart in
// CreateListOfPossibleSteps, where 0 counts as none too; an unknown edge gives false.
bool TsfmBedrijfStappen::IsStartEdge(int EdgeID)
{
    if (auto it = FStartEdgeCache.find(EdgeID); it != FStartEdgeCache.end())
        return it->second;
    TQueryHandle q = FData.Db().OpenQuery(
        Format(QStringLiteral("select startstepnr, groep from edge where edgeid=%d"), EdgeID));
    return FStartEdgeCache[EdgeID] = q->RecordCount() == 1 && q->Value(0).isNull();
}

void TsfmBedrijfStappen::AddButton(int ATag, const QString& Beschrijving, const QString& Deadline1,
                                   const QString& Deadline2, const QString& Hint, int AlarmFase,
                                   bool CopyProces, int ProduktTypeNr, int StepID, int EdgeID, int Groep,
                                   int ProcesID, const QString& EdgeCode, const QString& EdgeCondition,
                                   const QString& Model)
{
    TBox* box = BoxOf(ProduktTypeNr);
    if (!box)
        return;
    // The row is counted before the rights are known. CheckProcessAlive takes a box without rows
    // for a dead process and resets it, so a step this user may not see still has to count.
    const int g = box->Rows;
    box->Rows = g + 1;
    const int rights = GetRights(StepID);
    if (rights == -1)
        return;
    auto* label = new TLabelExtra(box->Box);
    label->FRights = rights;
    label->FIsFirst = IsStartEdge(EdgeID);
    label->FCanExecute = EdgeRoleAllowed(EdgeID);
    label->FCopyProces = CopyProces;
    label->FProduktTypeNr = ProduktTypeNr;
    label->setEnabled(rights == 1);
    label->setText(Beschrijving);
    // Descriptions come from the database; as plain text a "<" in one is shown and not taken for
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setToolTip(Format(QStringLiteral("Ga verder met dit deel van het proces. (%s)"), Hint));
    QColor colour = ColorToQColor(kStapKleur);
    QFont font = label->font();
    font.setUnderline(true);
    label->setCursor(Qt::PointingHandCursor);
    if (label->FIsFirst) {
        colour = ColorToQColor(kEersteKleur);
        label->setToolTip(QStringLiteral("Deze stap start een nieuw proces."));
    }
    // Two reasons to refuse: the user has no permission or his department has the wrong role. When
    // both hold the tooltip names the permission. A refused start edge keeps its light blue and is
    // recognised by the strike-out.
    if (!label->FCanExecute || rights == 0) {
        if (!label->FIsFirst)
            colour = QColor(Qt::darkMagenta);
        font.setUnderline(false);
        font.setStrikeOut(true);
        label->setToolTip(
            rights == 0
                ? QStringLiteral("U bent niet bevoegd deze stap uit te voeren (geen toestemming voor dit "
                                 "proces).")
                : QStringLiteral("U bent niet bevoegd deze stap uit te voeren (afdeling heeft verkeerde "
                                 "rol)."));
        label->setCursor(Qt::CrossCursor);
    }
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    // A label with rights 0 is disabled, and without this line the style would paint it in its own
    // grey.
    pal.setColor(QPalette::Disabled, QPalette::WindowText, colour);
    label->setPalette(pal);
    // Rows are 20 pixels high and begin 20 below the top of the box, under the title: row 0 at 20,
    // row 2 at 60. ArrangeGroupBoxes works out the height of the box from the same 20.
    label->move(16, g * 20 + 20);
    label->adjustSize();
    label->setProperty("Tag", ATag);
    label->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(label, &QWidget::customContextMenuRequested, this,
            [this, label](const QPoint& p) { FProcesMenu->popup(label->mapToGlobal(p)); });
    // A refused label is not connected at all, so a click on it does nothing. The 0 means that no
    // existing case is given and a start edge makes its own.
    if (label->FCanExecute && rights == 1)
        connect(label, &TLabelExtra::clicked, this, [this, label] { StartKennisSysteem(label, 0); });
    label->FEdgeID = EdgeID;
    label->FStepID = StepID;
    label->FEdgeCode = EdgeCode;
    label->FEdgeCondition = EdgeCondition;
    label->FGroep = Groep;
    label->FProcesID = ProcesID;
    label->FModel = Model;
    label->show();
    if (!Deadline2.isEmpty()) {
        auto* d = new QLabel(box->Box);
        d->setText(Deadline1 + QStringLiteral(" (") + Deadline2 + QLatin1Char(')'));
        // eventFilter recognises the label by this name.
        d->setObjectName(QStringLiteral("deadlinelabel"));
        QPalette dp = d->palette();
        dp.setColor(QPalette::WindowText,
                    ColorToQColor(stappen::AlarmFaseColorBGR(static_cast<stappen::TAlarmFase>(AlarmFase))));
        d->setPalette(dp);
        // Sets only the height of the row; PlaceDeadline2Label keeps it and works out the
        // horizontal place.
        d->move(0, g * 20 + 20);
        d->resize(d->sizeHint());
        d->installEventFilter(this);
        label->FDeadline2Label = d;
        label->PlaceDeadline2Label(box->Box->width());
        d->show();
    }
}

void TsfmBedrijfStappen::SetTermijnen(int ProduktTypeNr, int ProcesID, double Opschorting,
                                      TDateTime EindTermijn, TDateTime StartTermijn)
{
    TBox* box = BoxOf(ProduktTypeNr);
    if (!box)
        return;
    // The row of the label that was just added, so AddButton has to come right before.
    const int d = box->Rows - 1;
    int dagen = 0;
    // Fills dagen as well, which the colour below depends on; the caption therefore has to be made
    // first.
    const QString caption = stappen::TermijnCaption(StartTermijn, EindTermijn, Opschorting, Now(), dagen);
    auto* term = new QLabel(caption, box->Box);
    term->setProperty("Tag", ProcesID);
    // The beginning of the name is what eventFilter and DoResize look for, the number tells the
    // labels apart: row 2 of product type 3 becomes "termijnlabel302".
    term->setObjectName(QStringLiteral("termijnlabel") + QString::number(d + box->ProduktType * 100));
    term->setCursor(Qt::PointingHandCursor);
    QPalette pal = term->palette();
    pal.setColor(QPalette::WindowText,
                 ColorToQColor(stappen::AlarmFaseColorBGR(stappen::AlarmFase(dagen, false))));
    term->setPalette(pal);
    term->resize(term->sizeHint());
    term->move(box->Box->width() - term->width() - 8, d * 20 + 20);
    term->installEventFilter(this);
    term->show();
    term->setProperty("termijn", true);
}

void TsfmBedrijfStappen::ArrangeGroupBoxes()
{
    // Without role 7 the box of product type 17 is treated as empty and stays hidden, whatever was
    // put in it. CheckProcessAlive makes the same exception, otherwise it would reset that process
    // for being invisible.
    if (!FData.HasRole(FData.AfdelingNR(), 7))
        if (TBox* b = BoxOf(17))
            b->Rows = 0;
    int top = 0;
    for (TBox& b : FGroupBoxList) {
        // The height is 20 per row plus 25 for title and edge. Three rows give 85, and with 4
        // pixels between them the next box then starts at 89.
        if (b.Rows != 0) {
            b.Box->move(15, top);
            b.Box->resize(std::max(50, ui->sbxOverzicht->viewport()->width() - 30), b.Rows * 20 + 25);
            b.Box->show();
            top += b.Box->height() + 4;
            // When no product is active yet, the first visible box becomes it.
            if (FLastActiveProductType == 0)
                FLastActiveProductType = b.ProduktType;
        } else {
            b.Box->hide();
        }
    }
    DoResize();
}

// Builds each title anew from the old one: the marker and everything from " (" go off and are put
// back where they apply. "> Bibob (naam)" first becomes "Bibob" again; without that the names
// would pile up. A caption in kBoxes must therefore not contain " (" itself.
void TsfmBedrijfStappen::MarkActiveProduct()
{
    for (TBox& b : FGroupBoxList) {
        QString caption = b.Box->title();
        caption.remove(QStringLiteral("> "));
        const qsizetype cut = caption.indexOf(QStringLiteral(" ("));
        if (cut >= 0)
            caption = caption.left(cut);
        if (b.ProduktType == FLastActiveProductType)
            caption = QStringLiteral("> ") + caption;
        // The handler is looked up for visible boxes only, which saves a query for each hidden
        // one.
        if (b.Box->isVisible())
            caption = Format(QStringLiteral("%s (%s)"), caption,
                             FData.GetBehandelendAmbtenaar(FSubjectID, b.ProduktType));
        b.Box->setTitle(caption);
        const auto labels = b.Box->findChildren<TLabelExtra*>(QString(), Qt::FindDirectChildrenOnly);
        const bool allFirst =
            std::all_of(labels.begin(), labels.end(), [](TLabelExtra* l) { return l->IsFirst(); });
        // When a box holds nothing but start edges there is nothing to set them apart from, and
        // they take the normal step colour. This also turns a refused start edge blue; its
        // strike-out stays.
        if (allFirst)
            for (TLabelExtra* l : labels) {
                QPalette pal = l->palette();
                pal.setColor(QPalette::WindowText, ColorToQColor(kStapKleur));
                l->setPalette(pal);
            }
    }
}

// Answers true when nothing had to be restored. It judges by the rows in the boxes, so
// CreateListOfPossibleSteps has to have run before. A product with a process but without a row is
// reset; when no process is running, each process of the subject is.
bool TsfmBedrijfStappen::CheckProcessAlive()
{
    if (FData.CountRunningProces(FSubjectID) > 0) {
        std::vector<std::pair<int, int>> processen;
        {
            TQueryHandle q = FData.Db().OpenQuery(
                Format(QStringLiteral(
                           "SELECT PROCESID, PRODUKTTYPENR FROM PROCES WHERE SubjectNR=%d order by procesid"),
                       FSubjectID));
            for (q->First(); !q->Eof(); q->Next())
                processen.emplace_back(q->Value(0).toInt(), q->Value(1).toInt());
        }
        bool reset = false;
        for (const TBox& b : FGroupBoxList) {
            if (b.Rows != 0)
                continue;
            if (b.ProduktType == 17 && !FData.HasRole(FData.AfdelingNR(), 7))
                continue;
            for (const auto& [proces, produkt] : processen)
                if (produkt == b.ProduktType) {
                    FData.ProcesControl().ResetProces(FSubjectID, proces, true, false, false, false, true);
                    reset = true;
                    // One reset per product and call: the process with the lowest number, as the
                    // query is sorted by it.
                    break;
                }
        }
        return !reset;
    }
    const QString count =
        Format(QStringLiteral("select count(stateid) from state where entity = %d"), FSubjectID);
    const int before = FData.Db().GetInteger(count, 0);
    TIntegerList list;
    FData.GetProcesses(FSubjectID, list);
    for (int i = 0; i < list.Count(); ++i)
        FData.ProcesControl().ResetProces(FSubjectID, list[i], true, false, false, false, true);
    // Without running processes the number of state rows is the measure: if it is the same after
    // the resets, nothing was changed.
    return FData.Db().GetInteger(count, 0) == before;
}

// --- Running a step -----------------------------------------------------------------------

void TsfmBedrijfStappen::StartKennisSysteem(int StartEdgeID, int ZaakID)
{
    // Starts the step as if its label had been clicked. An edge without a label in the list starts
    // nothing; when a box has several labels for it the last one is taken.
    for (const TBox& b : FGroupBoxList) {
        TLabelExtra* found = nullptr;
        for (TLabelExtra* l : b.Box->findChildren<TLabelExtra*>(QString(), Qt::FindDirectChildrenOnly))
            if (l->EdgeID() == StartEdgeID)
                found = l;
        if (found) {
            StartKennisSysteem(found, ZaakID);
            return;
        }
    }
}

// Runs the step behind a label. A start edge first gets a new process and a case, which are
// committed when the engine has started and rolled back when it has not. FBusy stays up until the
// return, also for a model that ends at once.
void TsfmBedrijfStappen::StartKennisSysteem(TLabelExtra* ALabelExtra, int ZaakID)
{
    // A click that the message queue lets through while a step runs or moves starts nothing.
    if (FBusy > 0 || FEngine)
        return;
    TBusy busy(FBusy);
    QPointer<TLabelExtra> label(ALabelExtra);
    // A number here means that the case still has to prove itself: StopEngine deletes it unless
    // FinishStep has set this back to -1.
    FFirstStapZaakID = -1;
    if (label->IsFirst()) {
        const int proces =
            FData.InsertProces(true, FSubjectID, FData.Gebruikernummer(), label->ProduktTypeNr(),
                               label->CopyProces(), label->Groep(), true);
        // The label now carries the new process, and the lines below read it from there as for any
        // other step.
        label->SetProcesID(proces);
        QString zaaktype, beschrijving;
        FData.GetZaakType(label->EdgeCode(), zaaktype, beschrijving);
        if (ZaakID > 0) {
            FFirstStapZaakID = ZaakID;
        } else {
            QString regnr;
            const TDateTime now = Now();
            // 1344 hours is 56 days, so the second date lies eight weeks after now.
            FFirstStapZaakID =
                FData.InsertZaak(FSubjectID, proces, regnr, now, now + 1344.0 / 24.0, zaaktype);
        }
        if (OnUpdateUI)
            OnUpdateUI(this);
    }
    const bool first = label->IsFirst();
    FProcesID = label->ProcesID();
    FXmlMotorImportExport->SetProcesID(FProcesID);
    FRunningFileName = label->Model();
    FStepID = label->StepID();
    if (OnStartingAsc)
        OnStartingAsc(this);
    FXmlMotorImportExport->SetStartedMRUFilename(label->Model());
    FProduktTypeNr = label->ProduktTypeNr();
    FGroep = label->Groep();
    FData.SetCurrentProduktTypeID(FProduktTypeNr);
    // Read before the start, like first, so that nothing after it needs the label.
    const int boxTag =
        label->parentWidget() ? label->parentWidget()->property("Tag").toInt() : FProduktTypeNr;
    if (StartEngine(label->Model(), label->StepID(), label->EdgeCondition(), label->EdgeCode(),
                    label->Groep(), label->EdgeID())) {
        if (first)
            FData.Db().CommitRetaining();
        UpdateNodeName();
        ui->lblMotorCaption->setText(FData.GetProduktType(FProduktTypeNr));
        if (OnProcesChanged)
            OnProcesChanged(this);
        FLastActiveProductType = boxTag;
        if (OnNext)
            OnNext(this);
        // A model that puts no control on the screen has nothing to ask and is finished at once.
        // FinishStep comes before StepEnded, because it reads the communicator that StopEngine
        // drops.
        if (ui->boxMotorScreen->widget() == nullptr ||
            ui->boxMotorScreen->widget()->findChildren<QWidget*>().isEmpty()) {
            FinishStep();
            StepEnded();
        } else {
            // After a reload the case file beside the model is removed once the engine runs,
            // "intake.1.cas" for a model "intake", and saving is switched off for the rest of the
            // step.
            const QString cas =
                QFileInfo(FEngine->ModuleName()).absoluteFilePath() + QStringLiteral(".1.cas");
            if (FSaveOnExit && QFile::exists(cas))
                QFile::remove(cas);
            FEngine->SetSaveOnExit(false);
            RefreshInspector(true);
            if (FData.Ini().InstellingIsJa(FData.Db(), QStringLiteral("eigenaar_dynamisch"), FHuidigGebied))
                TakeOverProduct();
        }
    } else if (first) {
        // The rollback takes back the new process and case, so the number is cleared too;
        // otherwise a later StopEngine would try to delete that case.
        FData.Db().RollbackRetaining();
        FFirstStapZaakID = -1;
    }
    // cmdReloadClick sets this for one start only. It has to last until here, as StartEngine and
    // the removal of the case file still use it.
    FSaveOnExit = false;
}

// Makes the current user the handler of the active product; FLastActiveProductType must be set
// before the call. Product types 9 and 22 belong together, the application and the event itself.
// The other of the two is taken over only when its handler still has the login name FRONTOFFICE,
// so a colleague's work is not taken away.
void TsfmBedrijfStappen::TakeOverProduct()
{
    auto takeOver = [this](int Produkt) {
        TIntegerList list;
        FData.GetProcesses(FSubjectID, Produkt, list);
        for (int i = 0; i < list.Count(); ++i)
            FData.UpdateGebruikerOnProces(list[i], FData.Gebruikernummer(), false);
    };
    takeOver(FLastActiveProductType);
    if (FLastActiveProductType == 9 || FLastActiveProductType == 22) {
        const int paired = FLastActiveProductType == 9 ? 22 : 9;
        const int proces = FData.GetProcesID(FSubjectID, paired, 0, false);
        if (proces >= 0) {
            const int handler = FData.Db().GetInteger(
                Format(QStringLiteral("select gebruikernr from proces where procesid = %d"), proces), -1);
            if (AnsiUpperCase(FData.GetGebruikerInlognaam(handler)) == QLatin1String("FRONTOFFICE"))
                takeOver(paired);
        }
    }
    FData.Db().CommitRetaining();
}

// Looks in two directories in turn for the model. When only upper and lower case differ, the name
// as it is on disk comes along after a \x01: for "Intake" with "intake.mdl" in "/kb/" the answer
// is "/kb/\x01intake". The caller has to split that, as StartEngine does.
QString TsfmBedrijfStappen::ModelDirectory(const QString& Model)
{
    const QString file = Model + QStringLiteral(".mdl");
    for (const char* setting : {"kennisbestanden", "apvbestanden"}) {
        const QString dir =
            WithSlash(FData.Ini().InstellingByName(FData.Db(), QString::fromLatin1(setting), FHuidigGebied));
        if (dir.isEmpty())
            continue;
        if (QFile::exists(dir + file))
            return dir;
        // Model names in the step table do not always match the case of the files here.
        const QStringList found = QDir(dir).entryList({file}, QDir::Files | QDir::CaseSensitive);
        if (!found.isEmpty())
            return dir;
        for (const QString& name : QDir(dir).entryList(QDir::Files))
            if (SameText(name, file))
                return dir + QStringLiteral("\x01") + name.left(name.size() - 4);
    }
    // Nothing found: the first directory is answered all the same, with no sign of it to the
    // caller.
    return WithSlash(
        FData.Ini().InstellingByName(FData.Db(), QStringLiteral("kennisbestanden"), FHuidigGebied));
}

// Builds an engine for the model, connects screen and data to it and starts it. With true the
// engine runs and the navigation is on; with false everything made here is gone again and the
// overview is shown.
bool TsfmBedrijfStappen::StartEngine(const QString& AModel, int StepID, const QString& EdgeCondition,
                                     const QString& EdgeCode, int Groep, int EdgeID)
{
    // In debug mode errors in the log also appear in the panel. The handler refers to this form,
    // so StopEngine and the failing path below take it off again.
    if (FData.DebugMode())
        Log().SetOnError([this](TObject*, const QString& Line) { ShowLogError(Line); });
    else
        Log().SetOnError({});
    Log().AddLog(ltDebug, QStringLiteral("Starting MRU ") + AModel);
    const QString stepCode = FData.GetStepCode(StepID);
    ui->pgcStappen->setCurrentWidget(ui->tabMotor);
    // The module has to know subject, process and step before the start, since the model can
    // already ask for data through ReadYolComm then.
    FXmlMotorImportExport->ClearExportXml();
    FXmlMotorImportExport->SetSubjectID(FSubjectID);
    FXmlMotorImportExport->SetProcesID(FProcesID);
    FXmlMotorImportExport->SetStepCode(stepCode);
    FXmlMotorImportExport->SetModelnaam(AModel);
    FXmlMotorImportExport->SetGebruikerID(FData.Gebruikernummer());

    FEngine = new TQorEngine(this);
    FEngine->ModInterfaces()->SetIsWin32(true);
    QString dir = ModelDirectory(AModel);
    QString model = AModel;
    // Takes "/kb/\x01intake" apart into the directory "/kb/" and the model name "intake".
    if (const qsizetype mark = dir.indexOf(QLatin1Char('\x01')); mark >= 0) {
        model = dir.mid(mark + 1);
        dir = dir.left(mark);
    }
    FEngine->SetModuleName(dir + model);
    TQorEngine::AddMethods(FEngine->ModEngine());
    FEngine->GetExternalMethods().AddMethod<TQorYOL_MakeUniqueRegistrationNumber>();

    // StopEngine does not delete the communicator but clears the pointer once the engine is
    // deleted; it must not be used after that.
    FYolCommunicator = new TInterfaceStringYOL;
    FYolCommunicator->SetProcesId(FProcesID);
    FYolCommunicator->SetZaakID(FData.GetZaakID(FProcesID));
    FYolCommunicator->SetStepCode(stepCode);
    FYolCommunicator->SetStepID(StepID);
    FYolCommunicator->SetEdgeID(EdgeID);
    FYolCommunicator->SetEdgeCode(EdgeCode);
    FYolCommunicator->SetEdgeCondition(EdgeCondition);
    FYolCommunicator->SetGroep(Groep);
    FYolCommunicator->SetUserName(FData.GetCurrentGebruikerNaam());
    FYolCommunicator->SetDebugMode(FData.DebugMode());
    FYolCommunicator->SetInYolServer(false);
    FYolCommunicator->SetHeeftZOLMAR(
        FData.Ini().InstellingIsJa(FData.Db(), QStringLiteral("zolmar_koppeling_aan"), FHuidigGebied));
    FYolCommunicator->SetStartNextModel(false);
    FYolCommunicator->OnMakeTempHistory = [this](TInterfaceStringYOL*) { MakeTempHistoryForStep(); };
    FYolCommunicator->OnMakeSquitXOZaak = [this](TInterfaceStringYOL*) { MakeSquitXOZaak(); };
    FYolCommunicator->OnConvertRtfToPdf = [this](TInterfaceStringYOL*) { ConvertDocumentsToPdf(); };
    FYolCommunicator->OnAskEventLocations = [](TInterfaceStringYOL*) {
        Log().AddLog(ltDebug, QStringLiteral("ael: locatiekiezer (niet gekoppeld)"));
    };
    FYolCommunicator->OnMakeZsDmsZaak = [this](TInterfaceStringYOL*) {
        // With the setting off the request of the model is passed over without an error.
        if (!FData.Ini().InstellingIsJa(FData.Db(), QStringLiteral("zsdms_externe_service_aan"),
                                        FHuidigGebied))
            return;
        const int zaak = FYolCommunicator->ZaakID();
        QString nummer;
        if (CouplingServices().ZsDms->CreeerZaak(FHuidigGebied, zaak, nummer) && !nummer.isEmpty()) {
            // The number is bound and not put into the text, because it comes from another system.
            // It becomes both the outside key and the registration number; an empty one leaves the
            // case untouched.
            FData.Db().ExecuteSQLStatement(
                Format(
                    QStringLiteral(
                        "update zaak set externezaaksleutel = :n, registratienummer = :n where zaakid = %d"),
                    zaak),
                {{QStringLiteral("n"), nummer}});
        }
    };
    FYOLImpExport = new TInterfaceYOLComm;
    FYOLImpExport->SetOnReadYolComm([this](TInterfaceYOLComm*, const QString& Kind, const QString& Elements,
                                           QString& Result) { ReadYolComm(Kind, Elements, Result); });
    FYOLImpExport->SetOnWriteYolComm([this](TInterfaceYOLComm*, const QString& Kind,
                                            const QString& Elements) { WriteYolComm(Kind, Elements); });
    // Screen and data handlers have to be in place before Start, which already fills the screen:
    // StartKennisSysteem looks at the controls right after it.
    RegisterWin32Handlers(*FEngine->ModGroups(), ui->boxMotorScreen);
    RegisterYOLHandlers(*FEngine, FYolCommunicator, FYOLImpExport);
    // On only for a start after cmdReloadClick; StartKennisSysteem switches it off again once the
    // engine runs.
    FEngine->SetSaveOnExit(FSaveOnExit);
    FEngine->SetShowMode(smShowDirect);
    // The data case gets its hook from within the start, if there is one by then. Through it
    // MethodCallingHome receives the model's request for a unique registration number.
    FEngine->SetOnBeforeStart([this](TQorEngine* Sender, QString&) {
        if (Sender->DataCase())
            Sender->DataCase()->SetOnMethodCallingHome([this](TObject* S) { MethodCallingHome(S); });
    });
    Log().AddLog(ltDebug, QStringLiteral("Engine Created"));
    Log().AddLog(ltDebug, QStringLiteral("Engine Starting"));
    FInfoSource = new TQorInformationSource;
    // A step can do without an information source: a failure is logged and the start goes on.
    try {
        InitializeInfoSource(*FInfoSource, FEngine->ModuleName());
    } catch (const std::exception& e) {
        Log().AddLog(ltDebug, QStringLiteral("Geen informatiebron: ") + QString::fromUtf8(e.what()));
    }
    FEngine->SetInfoSource(FInfoSource);
    TModelInfo info;
    info.SetDirectory(dir);
    info.SetModelName(model);
    info.SetEnvironment(QStringLiteral("default"));
    bool ok = false;
    // The engine can refuse in two ways, with false or with an exception; both lead to the
    // clean-up below.
    try {
        ok = FEngine->Start(&info, QString(), false, false, 96, QString());
    } catch (const std::exception& e) {
        Log().AddLog(ltError, QString::fromUtf8(e.what()));
        ok = false;
    }
    if (ok) {
        Log().AddLog(ltDebug, Format(QStringLiteral("Engine Started, %s version %s"),
                                     FEngine->DataCase()->Name(), FEngine->DataCase()->Version()));
        info.DetachSourceTree();
        // The text production is kept from step to step, so what an earlier one collected has to
        // be cleared here.
        if (FTekstProductie) {
            FTekstProductie->ClearMultipleDoc();
            FTekstProductie->ClearXMLInfo();
        }
        FXmlMotorImportExport->ClearExportXml();
        EnableNavigation(true);
        return true;
    }
    // Read before the engine is deleted, as it is still shown and logged after that.
    const QString error = FEngine->LastError();
    // The user gets one of two short messages, chosen by the word "locked" in any case; the full
    // error goes to the log.
    UserInteraction().ShowError(error.contains(QStringLiteral("locked"), Qt::CaseInsensitive)
                                    ? QStringLiteral("Case is locked")
                                    : QStringLiteral("Case seems to be in use"));
    Log().AddLog(ltError, error);
    // Here the information source is first taken from the engine and then deleted by hand. In
    // StopEngine the pointer is merely cleared after the engine has gone.
    FEngine->SetInfoSource(nullptr);
    delete FInfoSource;
    FInfoSource = nullptr;
    delete FEngine;
    FEngine = nullptr;
    FYolCommunicator = nullptr;
    FYOLImpExport = nullptr;
    ui->pgcStappen->setCurrentWidget(ui->tabOverzicht);
    Log().SetOnError({});
    return false;
}

// Forward and back follow what the engine has to offer, Stop is on as long as the navigation is.
// Switching on also fills the two lists again and sets the focus; switching off leaves both alone.
void TsfmBedrijfStappen::EnableNavigation(bool On)
{
    ui->cmdVorige->setEnabled(On && FEngine && FEngine->HasPrevious());
    ui->cmdVolgende->setEnabled(On && FEngine && FEngine->HasNext());
    ui->cmdStop->setEnabled(On);
    if (On) {
        FillJumpList();
        FillInfoSources();
        FocusFirstControl();
    }
}

void TsfmBedrijfStappen::FocusFirstControl()
{
    // The button is the fallback: it keeps the focus when the question screen has no control to
    // give it to.
    if (ui->cmdVolgende->isEnabled() && ui->cmdVolgende->isVisible())
        ui->cmdVolgende->setFocus();
    QWidget* screen = ui->boxMotorScreen->widget();
    if (!screen)
        return;
    for (QWidget* w : screen->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A group of radio buttons gets the focus on its checked button. When none is checked the
        // search ends as well and the focus stays where it was; a group that takes no focus is
        // passed over.
        const auto radios = w->findChildren<QRadioButton*>();
        if (!radios.isEmpty()) {
            if (radios.first()->focusPolicy() != Qt::NoFocus) {
                for (QRadioButton* r : radios)
                    if (r->isChecked()) {
                        r->setFocus();
                        break;
                    }
                return;
            }
            continue;
        }
        if (w->objectName().startsWith(QLatin1String("label")) || w->focusPolicy() == Qt::NoFocus ||
            !w->isEnabled())
            continue;
        w->setFocus();
        return;
    }
}

void TsfmBedrijfStappen::FillJumpList()
{
    ui->lbxJumpList->clear();
    if (!FEngine)
        return;
    const TStringList* list = FEngine->JumpList();
    if (!list)
        return;
    for (int i = 0; i < list->Count(); ++i) {
        if ((*list)[i].isEmpty())
            continue;
        auto* item = new QListWidgetItem((*list)[i], ui->lbxJumpList);
        // The item holds a bare pointer to an entry of the engine's list. lbxJumpListClick hands
        // it back, which is only valid while that engine lives; EnableNavigation fills the list
        // anew after each move.
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(list->Objects(i))));
    }
}

void TsfmBedrijfStappen::FillInfoSources()
{
    ui->lbxInfoSource->clear();
    if (!FInfoSource)
        return;
    // The row in the list is the number of the link, and lbxInfoSourceClick relies on that. The
    // list must therefore not be sorted or filtered.
    for (int i = 0; i < FInfoSource->RunLinkCount(); ++i)
        ui->lbxInfoSource->addItem(FInfoSource->GetRunLink(i)->Description());
}

void TsfmBedrijfStappen::UpdateNodeName()
{
    // Stays empty outside debug mode.
    FNodeName.clear();
    if (FData.DebugMode() && FEngine && FEngine->LastGroup())
        FNodeName = QStringLiteral(".") + FEngine->LastGroup()->Name();
}

// Shows a blank page during the move. The events are processed twice, so that first the page and
// then the disabled buttons are really painted before the engine keeps the thread busy. Callers
// have to hold a TBusy, since timers can fire here.
void TsfmBedrijfStappen::ShowEmpty()
{
    ui->pgcStappen->setCurrentWidget(ui->tabEmpty);
    ProcessEvents();
    EnableNavigation(false);
    ProcessEvents();
}

void TsfmBedrijfStappen::cmdVolgendeClick()
{
    if (!FEngine || FBusy > 0)
        return;
    TBusy busy(FBusy);
    // Takes the focus off the question control, so that whatever it does on losing it happens
    // before the engine moves.
    ui->cmdVolgende->setFocus();
    ShowEmpty();
    QString error;
    try {
        FEngine->Next();
        // An error can come as text from the engine or as an exception; from here on both are
        // treated alike.
        error = FEngine->LastError();
    } catch (const std::exception& e) {
        // The model's fault: shown, and the user stays on the same question.
        error = ExceptionChainText(e, false);
        Log().AddLog(ltError, error);
    }
    if (!error.isEmpty()) {
        UserInteraction().ShowError(error);
        EnableNavigation(true);
    } else {
        EnableNavigation(true);
        UpdateNodeName();
        // No next question means that the model is at its end. The return skips the page switch
        // below, because StopEngine has already chosen the overview or left the blank page for the
        // next model.
        if (!FEngine->HasNext()) {
            FinishStep();
            StepEnded();
            if (OnUpdateUI)
                OnUpdateUI(this);
            return;
        }
        if (OnNext)
            OnNext(this);
        RefreshInspector(true);
    }
    // Only when the blank page is still up: a callback of the host may have chosen another one in
    // the meantime.
    if (ui->pgcStappen->currentWidget() == ui->tabEmpty) {
        ui->pgcStappen->setCurrentWidget(ui->tabMotor);
        FocusFirstControl();
    }
}

void TsfmBedrijfStappen::cmdVorigeClick()
{
    if (!FEngine || FBusy > 0)
        return;
    TBusy busy(FBusy);
    ui->cmdVorige->setFocus();
    ShowEmpty();
    try {
        FEngine->Prior(false);
    } catch (...) {
        // The exception goes on to the caller, and the navigation is switched on before it does.
        EnableNavigation(true);
        throw;
    }
    EnableNavigation(true);
    UpdateNodeName();
    if (OnPrevious)
        OnPrevious(this);
    RefreshInspector(true);
    if (ui->pgcStappen->currentWidget() == ui->tabEmpty)
        ui->pgcStappen->setCurrentWidget(ui->tabMotor);
}

void TsfmBedrijfStappen::lbxJumpListClick()
{
    if (!FEngine || FBusy > 0)
        return;
    TBusy busy(FBusy);
    QListWidgetItem* item = ui->lbxJumpList->currentItem();
    // Taken before the list is filled again at the end, which deletes the item. ShowEmpty switches
    // the navigation off only and so leaves the list standing.
    auto* entry = item ? static_cast<TJumpListItem*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
    ShowEmpty();
    if (entry) {
        // An item that was already passed is reached by going back, any other by going forward.
        // When the engine refuses, the error is shown and the node name stays as it was.
        if (FEngine->DataCase()->IsPassedItem(entry))
            FEngine->JumpBack(entry);
        else
            FEngine->JumpForward(entry);
        if (!FEngine->LastError().isEmpty())
            UserInteraction().ShowError(FEngine->LastError());
        else {
            UpdateNodeName();
            RefreshInspector(true);
        }
    }
    EnableNavigation(true);
    if (ui->pgcStappen->currentWidget() == ui->tabEmpty) {
        ui->pgcStappen->setCurrentWidget(ui->tabMotor);
        FocusFirstControl();
    }
}

void TsfmBedrijfStappen::lbxInfoSourceClick()
{
    const int index = ui->lbxInfoSource->currentRow();
    // Clears the highlight, as the list serves as a row of buttons. The row number is read before
    // that.
    ui->lbxInfoSource->clearSelection();
    // The list can outlast the information source, so both the pointer and the range are tested.
    if (FInfoSource && index >= 0 && index < FInfoSource->RunLinkCount())
        FInfoSource->ExecuteLink(FInfoSource->GetRunLink(index));
}

void TsfmBedrijfStappen::cmdStopClick()
{
    if (FBusy > 0)
        return;
    // No FinishStep here: a stopped step hands over no outcome, and StopEngine deletes the case
    // that a start edge made for it.
    StopEngine();
    tmrCreateList->start();
    ui->pgcStappen->setCurrentWidget(ui->tabOverzicht);
    if (OnUpdateUI)
        OnUpdateUI(this);
}

// Expects FinishStep to have run. The inspector is refreshed after the engine is gone and so lets
// go of its data case.
void TsfmBedrijfStappen::StepEnded()
{
    StopEngine();
    tmrCreateList->start();
    RefreshInspector(false);
}

// Hands the outcome of the model to TBedrijfStappenFinish. It has to run while the engine still
// lives, because the values come from the communicator, which goes with the engine.
void TsfmBedrijfStappen::FinishStep()
{
    QorAssert(FYolCommunicator != nullptr, QStringLiteral("YOL Communicator not assigned"),
              QLatin1String(kSource));
    TStapContext c;
    c.SubjectID = FSubjectID;
    c.ProcesID = FProcesID;
    c.StepID = FStepID;
    c.Groep = FYolCommunicator->Groep();
    c.ProduktTypeNr = FProduktTypeNr;
    c.GebiedID = FHuidigGebied;
    c.GebruikerNummer = FData.Gebruikernummer();
    c.GebruikerNaam = FData.GetCurrentGebruikerNaam();
    TStapUitkomst u;
    u.Assignment = FYolCommunicator->Assignment();
    u.SetDeadline = FYolCommunicator->SetDeadline();
    u.Opschorting = FYolCommunicator->Opschorting();
    u.Verdaging = FYolCommunicator->Verdaging();
    u.WorkFlowResult = FYolCommunicator->WorkFlowResult();
    u.Melding = FYolCommunicator->Melding();
    u.StartModel = FYolCommunicator->StartModel();
    u.StartNextModel = FYolCommunicator->StartNextModel();
    u.ZaakID = FYolCommunicator->ZaakID();
    TBedrijfStappenFinish finish(FData);
    finish.OnCheckToonVraagInfo = [this] {
        if (OnCheckToonVraagInfo)
            OnCheckToonVraagInfo(this);
    };
    finish.OnMakeSquitXOZaak = [this] { MakeSquitXOZaak(); };
    if (finish.FinishStep(c, u)) {
        FMelding = u.Melding;
        // Clearing the number is what keeps the new case: StopEngine deletes the one that is still
        // in FFirstStapZaakID. After a failed finish it is left in, so the case goes as with Stop.
        if (finish.KeepFirstStep())
            FFirstStapZaakID = -1;
    } else {
        // A failed finish counts as a stop: no next model.
        FYolCommunicator->SetStartModel(QString());
        FYolCommunicator->SetStartNextModel(false);
    }
}

// Ends the step in a fixed order: ask for the next model, free the inspector, stop and delete the
// engine, clear up a first step that was not kept, then go to the overview or line up the next
// model. Without an engine only the clearing up and the page switch remain.
void TsfmBedrijfStappen::StopEngine()
{
    FNodeName.clear();
    QString next;
    if (FEngine && FYolCommunicator) {
        // Read now, since the communicator goes with the engine below.
        next = FYolCommunicator->StartModel();
        Log().AddLog(ltDebug,
                     QStringLiteral("FYolCommunicator.StartModel = ") + next + QStringLiteral(" starting; ") +
                         (FYolCommunicator->StartNextModel() ? QStringLiteral("yes") : QStringLiteral("no")));
        // The model asked for a successor without naming it. The steps that follow the current one
        // are looked up, and the model of the one with the lowest number is taken. This needs
        // FStepID, which is reset only further down.
        if (next.isEmpty() && FYolCommunicator->StartNextModel()) {
            TQueryHandle q = FData.Db().OpenQuery(
                Format(QStringLiteral(
                           "select stepid, model from step where stepid in (select endstepnr from edge where "
                           "startstepnr = %d) order by stepid"),
                       FStepID));
            if (!q->IsEmpty())
                next = q->Value(1).toString();
            Log().AddLog(ltDebug, QStringLiteral("Empty startmodel, picking ") + next);
        }
    }
    if (FInspector) {
        // The inspector points into the data case of the engine and has to let go before that is
        // deleted.
        FInspector->SetDataCase(nullptr);
        FInspector->Refresh(nullptr);
    }
    // The engine stops first: its write-on-stop handlers still see the step's rows.
    if (FEngine) {
        TQorEngine* engine = FEngine;
        // Cleared before the stop, so that a call arriving during it finds no engine and cannot
        // stop or delete it a second time. The communicator is kept until after the delete for the
        // handlers that still write.
        FEngine = nullptr;
        try {
            if (engine->Running())
                engine->Stop(true);
        } catch (const std::exception& e) {
            Log().AddLog(ltError, QString::fromUtf8(e.what()));
        }
        delete engine;
        FYolCommunicator = nullptr;
        FYOLImpExport = nullptr;
        FInfoSource = nullptr;
    }
    if (FFirstStapZaakID >= 0) {
        TQueryHandle q = FData.Db().OpenQuery(
            Format(QStringLiteral("select groepnr, iscopy from proces where procesid = %d"), FProcesID));
        // The process goes only if it is a copy or belongs to a group above 0. With group 0 and no
        // copy just the case is deleted and the process stays.
        const bool remove = !q->IsEmpty() && (q->Value(1).toInt() == 1 || q->Value(0).toInt() > 0);
        // Closes the query before the rows it read are deleted.
        q = TQueryHandle();
        if (remove)
            FData.DeleteProces(FProcesID, true, true);
        FData.DeleteZaak(FFirstStapZaakID, true);
        FFirstStapZaakID = -1;
    }
    // The finished step has changed the states, so the next timer has to rebuild the list before
    // it looks for a label.
    FCreatedListOfPossibleSteps = false;
    if (next.isEmpty() || FDestroying || FUpdating) {
        ui->pgcStappen->setCurrentWidget(ui->tabOverzicht);
        FRunningFileName.clear();
        FStepID = -1;
        if (OnStartingAsc)
            OnStartingAsc(this);
    } else {
        // The page is not switched here; the timer either starts the next model or goes to the
        // overview.
        StartModelDelayed(next);
    }
    Log().SetOnError({});
}

void TsfmBedrijfStappen::StartModelDelayed(const QString& Model)
{
    // Room for one name: a second call before the timer fires replaces the first and starts the
    // wait again.
    FModelNameWaiting = Model;
    TimerStartMRU->start();
}

void TsfmBedrijfStappen::TimerStartMRUTimer()
{
    Log().AddLog(ltDebug, QStringLiteral("TsfmBedrijfStappen.TimerStartMRUTimer"));
    // tmrCreateList often fires in the same moment and may have made the list already; the flag
    // then prevents building it twice.
    if (!FCreatedListOfPossibleSteps)
        CreateListOfPossibleSteps();
    TimerStartMRU->stop();
    if (!FModelNameWaiting.isEmpty()) {
        const QString name = FModelNameWaiting;
        // Cleared before the start. A model without questions ends within that call, and
        // StopEngine may then put its own successor in this field, which must not be wiped.
        FModelNameWaiting.clear();
        Log().AddLog(ltDebug, Format(QStringLiteral("Looking for: '%s', procesid %d, produkttypenr %d"), name,
                                     FProcesID, FProduktTypeNr));
        TLabelExtra* match = nullptr;
        for (const TBox& b : FGroupBoxList) {
            for (TLabelExtra* l : b.Box->findChildren<TLabelExtra*>(QString(), Qt::FindDirectChildrenOnly)) {
                Log().AddLog(
                    ltDebug,
                    Format(QStringLiteral("      Found: '%s', procesid %d, produkttypenr %d, edgecode %s"),
                           l->Model(), l->ProcesID(), l->ProduktTypeNr(), l->EdgeCode()));
                // Model, process and product type all have to agree: the next step continues the
                // same process, and the same model may be offered in another one.
                if (l->Model() == name && l->ProcesID() == FProcesID &&
                    l->ProduktTypeNr() == FProduktTypeNr) {
                    Log().AddLog(ltDebug, QStringLiteral("      That's the one!"));
                    match = l;
                    break;
                }
            }
            if (match)
                break;
        }
        // A call from here does not pass the click, which is connected for allowed steps only, so
        // role and rights are tested again.
        if (match && match->CanExecute() && match->Rights() == 1) {
            Log().AddLog(ltDebug, Format(QStringLiteral("Starting: '%s', procesid %d, produkttypenr %d"),
                                         name, FProcesID, FProduktTypeNr));
            StartKennisSysteem(match, 0);
        } else {
            if (match)
                Log().AddLog(ltDebug, QStringLiteral("      Can't execute :("));
            ui->pgcStappen->setCurrentWidget(ui->tabOverzicht);
            Log().SetOnError({});
        }
    }
    // For the next model the list is always made anew.
    FCreatedListOfPossibleSteps = false;
}

void TsfmBedrijfStappen::ReadYolComm(const QString& ImportKind, const QString& Elements, QString& Result)
{
    // The numbers are set at each call, so the module follows the step that is running now.
    FXmlMotorImportExport->SetProcesID(FProcesID);
    FXmlMotorImportExport->SetSubjectID(FSubjectID);
    FXmlMotorImportExport->SetGebruikerID(FData.Gebruikernummer());
    if (FTekstProductie)
        FTekstProductie->ClearMultipleDoc();
    Result = FXmlMotorImportExport->DataToEngine(ImportKind, Elements);
}

TStapTekstProductie& TsfmBedrijfStappen::TekstProductie()
{
    // Made at first use, as not each step prints, and then kept for the steps that follow.
    if (!FTekstProductie)
        FTekstProductie = MaakStapTekstProductie(FData);
    return *FTekstProductie;
}

void TsfmBedrijfStappen::WriteYolComm(const QString& ImportKind, const QString& Elements)
{
    FXmlMotorImportExport->SetProcesID(FProcesID);
    FXmlMotorImportExport->SetSubjectID(FSubjectID);
    FXmlMotorImportExport->SetGebruikerID(FData.Gebruikernummer());
    // "printen" only collects data in the text production, "documenten" makes the documents from
    // it, and any other kind goes to the import/export module.
    if (ImportKind == QLatin1String("printen")) {
        AddPrintData(TekstProductie(), Elements);
    } else if (ImportKind == QLatin1String("documenten")) {
        TStapDocumentContext context;
        context.ProcesID = FProcesID;
        context.BedrijfID = FBedrijfID;
        context.HuidigGebied = FHuidigGebied;
        context.GebruikerID = FData.Gebruikernummer();
        context.SubjectID = FSubjectID;
        context.SubPersoonID = FSubPersoonID;
        context.StartedMRUFilename = FXmlMotorImportExport->Modelnaam();
        // ProduceDocuments gets the commit as a callback, so that it can make its work permanent
        // in between.
        ProduceDocuments(TekstProductie(), Elements, context, FData.DebugMode(),
                         [this] { FData.Db().CommitRetaining(); });
    } else {
        FXmlMotorImportExport->DataFromEngine(ImportKind, Elements);
    }
    // Each write of the model is committed at once, so a later rollback no longer takes it back.
    FData.Db().CommitRetaining();
}

void TsfmBedrijfStappen::MakeSquitXOZaak()
{
    if (!FData.Ini().InstellingIsJa(FData.Db(), QStringLiteral("squit_koppeling_aan"), FHuidigGebied))
        return;
    // A process with a running application is not sent, and the model gets no error for it.
    if (FData.ProcesControl().HeeftLopendeAanvraag(FProcesID))
        return;
    QString key;
    // A refusal is thrown, so that the key is not stored and the caller notices it.
    if (!StappenKoppelingen().SquitPutZaak(FProcesID, key))
        throw Exception(QStringLiteral("De zaak is niet naar SquitXO doorgezet."));
    FData.Db().ExecuteSQLStatement(
        Format(QStringLiteral("update zaak set sxozaaksleutel = :k where procesnr = %d"), FProcesID),
        {{QStringLiteral("k"), key}});
}

void TsfmBedrijfStappen::ConvertDocumentsToPdf()
{
    ConvertStapDocumentsToPdf(FData, FSubjectID, FProduktTypeNr, this);
    // The conversion changes the documents, so the host is told to show them again.
    if (OnUpdateUI)
        OnUpdateUI(this);
}

void TsfmBedrijfStappen::MakeTempHistoryForStep()
{
    bool inAanvraag = false;
    // Also fills inAanvraag; only when that comes back true does the host have to check its
    // question info.
    FData.History().MakeTempHistory(FSubjectID, FProduktTypeNr, inAanvraag, true);
    if (inAanvraag && OnCheckToonVraagInfo)
        OnCheckToonVraagInfo(this);
}

void TsfmBedrijfStappen::MethodCallingHome(TObject* Sender)
{
    QorAssert(Sender != nullptr, QStringLiteral("what? sender not assigned..."));
    // Only the request for a registration number is answered; other methods that call home are
    // passed over. The number is written back only when it differs.
    if (auto* request = dynamic_cast<TQorYOL_MakeUniqueRegistrationNumber*>(Sender)) {
        const QString unique = FData.MaakRegistratienummerUniek(FProduktTypeNr, FSubjectID);
        if (request->RegistrationNumber() != unique)
            request->SetRegistrationNumber(unique);
    }
}

void TsfmBedrijfStappen::RefreshInspector(bool WithNode)
{
    if (!FInspector || !FData.DebugMode())
        return;
    // Set again each time, as each step has its own data case; without an engine the inspector
    // gets none.
    FInspector->SetDataCase(FEngine ? FEngine->DataCase() : nullptr);
    FInspector->Refresh(WithNode ? nullptr : nullptr);
}

void TsfmBedrijfStappen::cmdDebugClick()
{
    // Made at first use and then kept; after that the button shows and hides the same window.
    if (!FInspector)
        FInspector = new TfrmDataInspector(this);
    const QString log =
        FData.Ini().InstellingByName(FData.Db(), QStringLiteral("log_directory"), FHuidigGebied);
    FInspector->SetSaveDir(log);
    if (FInspector->isVisible()) {
        FInspector->hide();
    } else {
        FInspector->SetDataCase(FEngine ? FEngine->DataCase() : nullptr);
        FInspector->show();
        FInspector->Refresh(nullptr);
    }
}

void TsfmBedrijfStappen::cmdReloadClick()
{
    if (!FEngine || FBusy > 0)
        return;
    // Set for two purposes: the engine saves its case when it stops below, and StartEngine sees
    // that the next start is a reload.
    FSaveOnExit = true;
    FEngine->SetSaveOnExit(true);
    // Read before StopEngine deletes the engine.
    const QString model = QFileInfo(FEngine->ModuleName()).fileName();
    StopEngine();
    // After StopEngine, so that this name replaces a successor that may have been lined up there.
    // The process and product type are kept, which lets the timer find the same step again.
    StartModelDelayed(model);
}

void TsfmBedrijfStappen::ShowLogError(const QString& Line)
{
    ui->pnlError->setText(Line);
    QPalette pal = ui->pnlError->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    ui->pnlError->setPalette(pal);
    // A new message gets its full time in red, also when the one before it was already fading.
    FWaitError = 0;
    tmrFoutmelding->start();
}
