// The print engine's status window: shows the source, description, target and status of
// the one run, starts the run once the window shows and closes when it is over.
#pragma once

#include "common/uOraBaseDatabase.h"
#include "printengine/uPrintRun.h"

#include <QStringList>
#include <QWidget>
#include <memory>

class QProgressBar;
namespace Ui {
class TfrmMain;
}

// A progress bar of the window as the filler drives it.
class TBarVoortgang : public TVoortgang {
public:
    explicit TBarVoortgang(QProgressBar& Bar) : FBar(Bar) {}
    int Maximum() const override;
    void SetMaximum(int Value) override;
    void SetPosition(int Value) override;
    void StepIt() override;

private:
    QProgressBar& FBar;
};

class TfrmMain : public QWidget, public TPrintRunView {
    Q_OBJECT

public:
    explicit TfrmMain(QStringList Arguments, TOraBaseDatabase* Db = nullptr, QString IniFile = QString(),
                      QWidget* Parent = nullptr);
    ~TfrmMain() override;

    // 0 after a run that made its document(s), else 1.
    int ExitCode() const { return FExitCode; }
    bool CanClose() const { return FCanClose; }
    TPrintRun& Run() { return *FRun; }
    Ui::TfrmMain& Form() { return *ui; }

    void ShowStatus(const QString& Text) override;
    void SetStatusCaption(const QString& Text) override;
    void SetCaption(const QString& Text) override;
    void SetBeschrijving(const QString& Text) override;
    void SetBronDoel(const QString& Bron, const QString& Doel) override;
    void ProcessEvents() override;
    void Beep() override;
    TVoortgang* ProgressBar() override { return FProgress.get(); }
    TVoortgang* PgbWord() override { return FPgbWord.get(); }

signals:
    void Finished(int ExitCode);

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void RunOnce();

    std::unique_ptr<Ui::TfrmMain> ui;
    std::unique_ptr<TBarVoortgang> FProgress;
    std::unique_ptr<TBarVoortgang> FPgbWord;
    std::unique_ptr<TPrintRun> FRun;
    bool FFirsttime = true;
    bool FCanClose = false;
    int FExitCode = 1;
};
