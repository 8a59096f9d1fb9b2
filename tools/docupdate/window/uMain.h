// TfrmMain, the document updater's window: the current message, the status of every action
// of the update files, the progress and "Start". The window ends the program through its
// close timer after a failed start check or connect and after a completed run.
#pragma once

#include "tools/docupdate/dmDocUpdate.h"

#include <QTimer>
#include <QWidget>
#include <memory>

class TfrmSelectGebied;

namespace jovdocupdate {

namespace Ui {
class TfrmMain;
}

// The modules of the program in the order it makes them: after the window the document
// module, the database, the area picker, the packages (unused) and the version module.
struct TDocUpdateModules {
    TUpdateModules Update;
    TmodDocUpdate DocUpdate{Update.Database, Update.Data};
};

class TfrmMain : public QWidget {
    Q_OBJECT

public:
    explicit TfrmMain(TDocUpdateModules& AModules, QWidget* AParent = nullptr);
    ~TfrmMain() override;

    QTimer& CloseTimer() { return FCloseTimer; }

signals:
    // "Start" has done its work (the window may be closing).
    void RunFinished();

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    void Initialise();
    void ShowMelding(const QString& AText);
    void Start();

    std::unique_ptr<Ui::TfrmMain> ui;
    TDocUpdateModules& FModules;
    std::unique_ptr<TfrmSelectGebied> FSelectGebied;
    QTimer FCloseTimer;
    bool FShown = false;
};

} // namespace jovdocupdate
