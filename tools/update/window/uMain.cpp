/*
 * Shows the update packages, starts a run on a worker thread and displays its progress in a
 * three-line memo. The first show event sets up the log and fills the list; a button click then
 * creates the thread, whose signals are handled here on the window's thread. FThread doubles as
 * the busy flag: it is set when a run starts and cleared when the thread finishes, and the buttons
 * and StartRun depend on it.
 */
#include "tools/update/window/uMain.h"

#include "JovikVersion.h"
#include "common/UserInteraction.h"
#include "common/uLog.h"
#include "tools/update/window/uSelectGebied.h"
#include "ui_uMain.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>

TfrmMain::TfrmMain(TUpdateModules& AModules, QWidget* AParent)
    : QWidget(AParent), ui(std::make_unique<Ui::TfrmMain>()), FModules(AModules),
      FSelectGebied(std::make_unique<TfrmSelectGebied>(this))
{
    ui->setupUi(this);
    // Three lines of text.
    const QFontMetrics metrics(ui->memLogMelding->font());
    // Three line spacings plus the frame and document margin on both sides and 4 spare pixels:
    // spacing 15, frame 1 and margin 4 give 45 + 2 + 8 + 4 = 59.
    ui->memLogMelding->setFixedHeight(metrics.lineSpacing() * 3 + 2 * ui->memLogMelding->frameWidth() +
                                      int(ui->memLogMelding->document()->documentMargin() * 2) + 4);
    FPaintTimer.setSingleShot(true);
    FPaintTimer.setInterval(100);
    connect(&FPaintTimer, &QTimer::timeout, this, [this] { ui->memLogMelding->setUpdatesEnabled(true); });
    FModules.Data.SetGebiedKiezer(FSelectGebied.get());
    ui->pnlBottom->installEventFilter(this);
    // Clicking the row that is already current does not emit currentRowChanged, so itemClicked is
    // needed too; it is what turns the buttons on again after a run.
    connect(ui->lbxUpdates, &QListWidget::itemClicked, this, [this] { UpdateButtons(); });
    connect(ui->lbxUpdates, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    // The buttons are refreshed first so that isEnabled() is current; during a run it is false and
    // the double click does nothing.
    connect(ui->lbxUpdates, &QListWidget::itemDoubleClicked, this, [this] {
        UpdateButtons();
        if (ui->cmdUpdate->isEnabled())
            ui->cmdUpdate->click();
    });
    connect(ui->cmdUpdate, &QPushButton::clicked, this, [this] {
        WriteLine(QStringLiteral(" cmdUpdate Click"));
        StartRun(utUpdate);
    });
    connect(ui->cmdRepareer, &QPushButton::clicked, this, [this] {
        WriteLine(QStringLiteral(" cmdRepair Click"));
        StartRun(utRepair);
    });
}

TfrmMain::~TfrmMain()
{
    if (FThread)
        FThread->wait();
    // FModules is only a reference and may outlive this window, so it must not keep a pointer to
    // the picker that is destroyed with it.
    FModules.Data.SetGebiedKiezer(nullptr);
}

void TfrmMain::showEvent(QShowEvent* AEvent)
{
    QWidget::showEvent(AEvent);
    // Show events come again whenever the window is hidden and reshown; the flag keeps the log
    // setup and the list filling to the first one.
    if (!FShown) {
        FShown = true;
        Initialise();
    }
}

void TfrmMain::Initialise()
{
    ui->memLogMelding->clear();
    TLog& log = Log();
    log.SetPath(FModules.Updates.ProgramDir());
    log.SetLogName(QStringLiteral("JOV_UPDATE.txt"));
    log.SetLogTypes(TLogTypes{ltStandard, ltError, ltImportant});
    log.SetLogDate(true);
    log.SetLogToFile(true);
    log.AddLog(ltStandard, QStringLiteral("Program started"));
    QStringList list;
    // The callback is attached only while the list is built and is cleared right after.
    FModules.Updates.SetOnLog([](TObject*, const QString& text, int) { Log().AddLog(ltStandard, text); });
    FModules.Updates.MaakLijst(list, ui->chkHideInstalledUpdates->isChecked());
    FModules.Updates.SetOnLog({});
    ui->lbxUpdates->clear();
    ui->lbxUpdates->addItems(list);
    UpdateButtons();
    const QString caption = QStringLiteral("Yol Update Version ") + QString::fromLatin1(JOVIK_FILE_VERSION);
    setWindowTitle(caption);
    log.AddLog(ltStandard, caption);
}

void TfrmMain::UpdateButtons()
{
    const bool idle = FThread == nullptr;
    // A list can have a current row that is not selected, so both are checked.
    ui->cmdUpdate->setEnabled(idle && ui->lbxUpdates->currentRow() >= 0 &&
                              !ui->lbxUpdates->selectedItems().isEmpty());
    ui->cmdRepareer->setEnabled(idle);
}

void TfrmMain::WriteLine(const QString& AText)
{
    ui->memLogMelding->appendPlainText(AText);
    Log().AddLog(ltStandard, AText);
}

bool TfrmMain::eventFilter(QObject* AObject, QEvent* AEvent)
{
    if (AObject == ui->pnlBottom && AEvent->type() == QEvent::MouseButtonDblClick) {
        WriteLine(QStringLiteral(" pnlBottomDblClick"));
        WriteLine(QStringLiteral(" pnlBottomDblClickcommitted"));
        return true;
    }
    return QWidget::eventFilter(AObject, AEvent);
}

void TfrmMain::ShowProgressLine(const QString& AText, int ANumber)
{
    QPlainTextEdit* memo = ui->memLogMelding;
    if (ANumber < 0)
        return;
    if (ANumber == 0) {
        // The two line breaks make three lines at once, the last two empty.
        memo->setPlainText(AText + QStringLiteral("\n\n"));
    } else {
        const int line = ANumber > 2 ? 2 : ANumber;
        QStringList lines = memo->toPlainText().split(u'\n');
        while (lines.size() < 3)
            lines << QString();
        lines[line] = AText;
        memo->setPlainText(lines.join(u'\n'));
    }
    QTextCursor cursor = memo->textCursor();
    cursor.movePosition(QTextCursor::Start);
    memo->setTextCursor(cursor);
    memo->ensureCursorVisible();
    // A script run hands over a line per statement: painting each would cost more than the run.
    if (FPaintTimer.isActive())
        memo->setUpdatesEnabled(false);
    else
        FPaintTimer.start();
}

void TfrmMain::StartRun(TUpdateType AUpdateType)
{
    if (FThread)
        return;
    // Without a current row this is -1, which stops an update but not a repair.
    const int index = ui->lbxUpdates->currentRow();
    if (AUpdateType == utUpdate && index < 0)
        return;
    ui->cmdUpdate->setEnabled(false);
    ui->cmdRepareer->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FThread = new TThreadUpdate(FModules, AUpdateType, this);
    FThread->SetVersions(QString::fromLatin1(JOVIK_PRODUCT_VERSION), QString::fromLatin1(JOVIK_FILE_VERSION));
    FThread->SetUpdateIndex(index);
    // The worker waits until the window has handled each line, so these signals must come from the
    // worker: emitted on the window's own thread they would deadlock.
    connect(FThread, &TThreadUpdate::ProgressLine, this, &TfrmMain::ShowProgressLine,
            Qt::BlockingQueuedConnection);
    connect(
        FThread, &TThreadUpdate::RunFailed, this,
        [](const QString& message) { UserInteraction().ShowError(message); }, Qt::BlockingQueuedConnection);
    connect(FThread, &QThread::finished, this, [this] {
        FThread->deleteLater();
        FThread = nullptr;
        // The run may end while painting is held back, so it is switched on here for the last
        // lines to appear without waiting for the timer.
        FPaintTimer.stop();
        ui->memLogMelding->setUpdatesEnabled(true);
        QApplication::restoreOverrideCursor();
        // The buttons stay off until the list is clicked again.
        emit RunFinished();
    });
    FThread->start();
}
