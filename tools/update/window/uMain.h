// TfrmMain, the update tool's window: the packages beside the tool, the three progress lines
// and "Installeer update". The run itself is the worker thread's; the window only shows.
#pragma once

#include "tools/update/uThreadUpdate.h"

#include <QTimer>
#include <QWidget>
#include <memory>

namespace Ui {
class TfrmMain;
}
class TfrmSelectGebied;

class TfrmMain : public QWidget {
    Q_OBJECT

public:
    explicit TfrmMain(TUpdateModules& AModules, QWidget* AParent = nullptr);
    ~TfrmMain() override;

    // Number 0 clears the memo and starts it with the text, 1 and 2 (and above) replace that
    // line, a negative number shows nothing.
    void ShowProgressLine(const QString& AText, int ANumber);
    bool Running() const { return FThread != nullptr; }

signals:
    // A run has ended (its outcome is in the memo, or its error was shown).
    void RunFinished();

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
    void Initialise();
    void UpdateButtons();
    void StartRun(TUpdateType AUpdateType);
    void WriteLine(const QString& AText);

    std::unique_ptr<Ui::TfrmMain> ui;
    TUpdateModules& FModules;
    std::unique_ptr<TfrmSelectGebied> FSelectGebied;
    TThreadUpdate* FThread = nullptr;
    // The memo is painted at most ten times a second while lines come in.
    QTimer FPaintTimer;
    bool FShown = false;
};
