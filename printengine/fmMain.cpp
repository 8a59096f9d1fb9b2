/*
 * Shows the status window of one print run and starts that run from the event loop after the first
 * show. RunOnce turns the outcome into an exit code, reports it through Finished and closes the
 * window. Meanwhile the run writes its texts and progress through the view methods.
 */
#include "printengine/fmMain.h"

#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/uLog.h"
#include "ui_fmMain.h"

#include <QApplication>
#include <QProgressBar>
#include <QTimer>

int TBarVoortgang::Maximum() const
{
    return FBar.maximum();
}

void TBarVoortgang::SetMaximum(int Value)
{
    FBar.setMaximum(Value);
}

void TBarVoortgang::SetPosition(int Value)
{
    FBar.setValue(Value);
}

void TBarVoortgang::StepIt()
{
    // Stops at the maximum, as QProgressBar ignores a value beyond its range.
    FBar.setValue(qMin(FBar.value() + 1, FBar.maximum()));
}

TfrmMain::TfrmMain(QStringList Arguments, TOraBaseDatabase* Db, QString IniFile, QWidget* Parent)
    : QWidget(Parent), ui(std::make_unique<Ui::TfrmMain>())
{
    ui->setupUi(this);
    FProgress = std::make_unique<TBarVoortgang>(*ui->ProgressBar);
    FPgbWord = std::make_unique<TBarVoortgang>(*ui->pgbWord);
    // The run gets this window as its view, so it is made after the form and both bars.
    FRun = std::make_unique<TPrintRun>(*this, std::move(Arguments), Db, std::move(IniFile));
}

// Defined here because the unique_ptr needs the complete Ui::TfrmMain to delete it.
TfrmMain::~TfrmMain() = default;

void TfrmMain::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    // A window can be shown more than once; the job may run only the first time.
    if (!FFirsttime)
        return;
    FFirsttime = false;
    // The run starts once the window is on screen; the callers wait for the process.
    QTimer::singleShot(0, this, &TfrmMain::RunOnce);
}

void TfrmMain::RunOnce()
{
    try {
        FExitCode = FRun->RunJob() ? 0 : 1;
    } catch (const std::exception& e) {
        const QString text = MessageOf(e);
        Log().AddLog(ltError, text);
        UserInteraction().ShowError(text);
        FExitCode = 1;
    }
    // Flushed before Finished, so the log is written out when a receiver reacts.
    Log().Flush();
    FCanClose = true;
    emit Finished(FExitCode);
    QTimer::singleShot(0, this, &QWidget::close);
}

void TfrmMain::ShowStatus(const QString& Text)
{
    ui->lblStatus->setText(Text);
    // Draws at once, without waiting for the event loop that the run keeps busy.
    ui->lblStatus->repaint();
}

void TfrmMain::SetStatusCaption(const QString& Text)
{
    ui->grpStatus->setTitle(Text);
}

void TfrmMain::SetCaption(const QString& Text)
{
    setWindowTitle(Text);
}

void TfrmMain::SetBeschrijving(const QString& Text)
{
    ui->lblBeschrijving->setText(Text);
}

void TfrmMain::SetBronDoel(const QString& Bron, const QString& Doel)
{
    ui->lblBron->setText(Bron);
    ui->lblDoel->setText(Doel);
}

void TfrmMain::ProcessEvents()
{
    QCoreApplication::processEvents();
}

void TfrmMain::Beep()
{
    QApplication::beep();
}
