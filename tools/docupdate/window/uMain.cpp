/*
 * Runs the document update from a window. The first show sets up the log, checks that the update
 * record can be written and fills the status list; the start button then opens the database, lets
 * the document module do its work and stores the version that was reached. That module reports
 * back through callbacks into the message box and the progress bar. They capture the window, so
 * the destructor clears them, and the modules, held by reference, have to outlive it.
 */
#include "tools/docupdate/window/uMain.h"

#include "JovikVersion.h"
#include "common/UserInteraction.h"
#include "tools/update/window/uSelectGebied.h"
#include "ui_uMain.h"

#include <QApplication>
#include <QFontMetrics>

namespace jovdocupdate {

TfrmMain::TfrmMain(TDocUpdateModules& AModules, QWidget* AParent)
    : QWidget(AParent), ui(std::make_unique<Ui::TfrmMain>()), FModules(AModules),
      FSelectGebied(std::make_unique<TfrmSelectGebied>(this))
{
    ui->setupUi(this);
    // Room for four lines of a message.
    const QFontMetrics metrics(ui->memMelding->font());
    // With a line spacing of 15, a frame of 1 and a document margin of 4 this gives 60 + 2 + 8 + 4
    // = 74 pixels.
    ui->memMelding->setFixedHeight(metrics.lineSpacing() * 4 + 2 * ui->memMelding->frameWidth() +
                                   int(ui->memMelding->document()->documentMargin() * 2) + 4);
    FCloseTimer.setObjectName(QStringLiteral("tmrClose"));
    // Closing waits for the event loop, so the function that starts the timer can finish first.
    // Starting it again while it runs only restarts the 50 ms.
    FCloseTimer.setInterval(50);
    FCloseTimer.setSingleShot(true);
    connect(&FCloseTimer, &QTimer::timeout, this, [this] { close(); });
    // The module gets a plain pointer; the window stays the owner of the picker.
    FModules.Update.Data.SetGebiedKiezer(FSelectGebied.get());
    FModules.DocUpdate.SetOnProcessMessages([] { QCoreApplication::processEvents(); });
    connect(ui->cmdStart, &QPushButton::clicked, this, [this] { Start(); });
}

TfrmMain::~TfrmMain()
{
    // This body runs before the members are destroyed, so the modules let go of the picker and the
    // callbacks while these still exist.
    FModules.Update.Data.SetGebiedKiezer(nullptr);
    FModules.DocUpdate.SetOnMelding({});
    FModules.DocUpdate.SetOnActionProcessed({});
    FModules.DocUpdate.SetOnProcessMessages({});
}

void TfrmMain::showEvent(QShowEvent* AEvent)
{
    QWidget::showEvent(AEvent);
    // A show event comes again after each hide and show. The flag is set before the call because
    // an error box in Initialise runs its own event loop, in which another show event could
    // arrive.
    if (!FShown) {
        FShown = true;
        Initialise();
    }
}

void TfrmMain::ShowMelding(const QString& AText)
{
    ui->memMelding->setPlainText(AText);
    // Draws the text at once; a normal update would wait for the event loop, which stands still
    // during long work.
    ui->memMelding->repaint();
    Log().AddLog(ltStandard, QStringLiteral("Melding: ") + AText);
}

void TfrmMain::Initialise()
{
    TLog& log = Log();
    log.SetPath(FModules.DocUpdate.ProgramDir());
    log.SetLogName(QStringLiteral("docupd.txt"));
    log.SetLogTypes(TLogTypes{ltStandard});
    log.SetDateFormat(QStringLiteral("dd-mm-yy hh:nn:ss"));
    log.SetLogDate(true);
    log.SetLogToFile(true);
    setWindowTitle(QStringLiteral("Document update ") + QString::fromLatin1(JOVIK_FILE_VERSION));
    log.AddLog(ltStandard, QStringLiteral("Program start"));
    log.AddLog(ltStandard, windowTitle());
    FModules.DocUpdate.SetOnMelding([this](TObject*, const QString& text) { ShowMelding(text); });
    ShowMelding(QStringLiteral("Dit programma is gemaakt om de gebruiker te helpen met het vernieuwen van de "
                               "brondocumenten\nWanneer u op start drukt, zal het programma, met uw hulp, de "
                               "documenten aanpassen. Welke dat zijn, ziet u in de lijst hieronder."));
    QString fileName;
    // Only a refusal that names a file is explained to the user, but each refusal starts the close
    // timer. The status list below is still filled, as the timer can fire only after control
    // returns to the event loop.
    if (!FModules.DocUpdate.XMLBeschrijfbaar(fileName)) {
        if (!fileName.isEmpty()) {
            ShowMelding(
                QStringLiteral("Het programma mag niet schrijven op '") + fileName +
                QStringLiteral("'. Dit is nodig, anders kan niet worden bijgehouden welke updates al zijn "
                               "doorgevoerd. U heeft niet voldoende rechten op het netwerk, neem contact "
                               "op met uw netwerkbeheerder."));
            UserInteraction().ShowError(
                QStringLiteral("Het programma mag niet schrijven op '") + fileName +
                QStringLiteral("'.\nU heeft niet voldoende rechten op het netwerk, neem "
                               "contact op met uw netwerkbeheerder."));
        }
        FCloseTimer.start();
    }
    QStringList lines;
    FModules.DocUpdate.SchrijfStatus(lines);
    ui->lbxDocStatus->clear();
    ui->lbxDocStatus->addItems(lines);
    // At least 1, because a bar that runs from 0 to 0 is shown by Qt as a busy indicator.
    ui->ProgressBar->setMaximum(qMax(FModules.DocUpdate.AantalMeldingen(), 1));
}

void TfrmMain::Start()
{
    TmodDocUpdate& doc = FModules.DocUpdate;
    TmodDatabase& db = FModules.Update.Database;
    // The progress callback handles pending events during the run, so an enabled button could
    // start a second run inside the first.
    ui->cmdStart->setEnabled(false);
    doc.SetOnActionProcessed([this] {
        // Stays at the maximum when more actions are reported than were counted: with a maximum of
        // 5, the sixth leaves the bar at 5.
        ui->ProgressBar->setValue(qMin(ui->ProgressBar->value() + 1, ui->ProgressBar->maximum()));
        QCoreApplication::processEvents();
    });
    ui->ProgressBar->setValue(0);
    ShowMelding(QStringLiteral("Het programma wordt gestart, er wordt een connectie gemaakt met de database, "
                               "zodat duidelijk is waar de brondocumenten staan."));
    bool ended = false;
    try {
        db.Open();
    } catch (const Exception& e) {
        UserInteraction().ShowError(e.Message());
    }
    // Tests the connection itself, so an Open that returns without an exception but leaves it
    // inactive ends the run as well.
    if (!db.Active()) {
        // The connect showed why; nothing is changed without the document folder.
        FCloseTimer.start();
        ended = true;
    }
    bool versionFailed = false;
    if (!ended) {
        try {
            ShowMelding(QStringLiteral("Databaseconnectie werkt\nDe brondocumenten staan in ") +
                        doc.DocDir());
            QStringList lines;
            // CheckFor4 is asked only when StartUpdate answers false; a true from either counts as
            // done. The status lines come from StartUpdate alone.
            const bool done = doc.StartUpdate(lines) || doc.CheckFor4();
            ui->lbxDocStatus->clear();
            ui->lbxDocStatus->addItems(lines);
            if (done) {
                hide();
                // Never written empty: a run without a version leaves the record as it was.
                if (!doc.LatestVersionNumber().isEmpty())
                    versionFailed = !FModules.Update.Data.NewDocVersion(doc.LatestVersionNumber());
                FCloseTimer.start();
            } else
                UserInteraction().ShowError(ui->memMelding->toPlainText());
        } catch (const Exception& e) {
            // Set for an Exception from any step in the block, which holds back the completion
            // message below.
            versionFailed = true;
            UserInteraction().ShowError(e.Message());
        }
        db.Close();
        if (!versionFailed)
            UserInteraction().ShowMessage(QStringLiteral("Acties uitgevoerd"));
    }
    doc.SetOnActionProcessed({});
    ui->cmdStart->setEnabled(true);
    // Also sent after a failed connect: it tells that the run has ended, not that it succeeded.
    emit RunFinished();
}

} // namespace jovdocupdate
