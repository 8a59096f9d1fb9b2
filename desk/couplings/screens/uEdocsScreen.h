// The small modal window that shows what is being moved to the document system while a
// subject's files go there; a timer starts the move once the window is on screen.
#pragma once

#include "desk/couplings/clients/uEdocsMove.h"
#include "domain/uCouplingServices.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class QLabel;
class QTimer;
class TmodDataParent;
namespace Ui {
class TfrmEDocsScreen;
}

class TfrmEDocsScreen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEDocsScreen(TmodDataParent& AData, QWidget* Parent = nullptr);
    ~TfrmEDocsScreen() override;

    // Shows the window modally until every file of the subject was tried.
    void MoveAllToDms(int SubjectID);
    QString GetFile(int SubjectId, const QString& ExternID, const QString& FileName);

    QLabel* pnlMain() const;
    QTimer* tmrMoveToDms() const { return FTimer; }
    TDmsVerplaatsing& Verplaatsing() { return FMove; }

protected:
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void tmrMoveToDmsTimer();

    std::unique_ptr<Ui::TfrmEDocsScreen> ui;
    QTimer* FTimer;
    TDmsVerplaatsing FMove;
    int FSubjectID = 0;
    bool FBezig = false;
};

// The domain's eDocs service on the window.
// The domain's eDocs service on the window; once the window is gone it moves nothing.
class TEDocsDienstScherm : public TEDocsDienst {
public:
    explicit TEDocsDienstScherm(TfrmEDocsScreen& AScreen) : FScreen(&AScreen) {}
    void MoveAllToDms(int SubjectID) override
    {
        if (FScreen)
            FScreen->MoveAllToDms(SubjectID);
    }
    QString GetFile(int SubjectId, const QString& ExternID, const QString& FileName) override
    {
        return FScreen ? FScreen->GetFile(SubjectId, ExternID, FileName) : QString();
    }

private:
    QPointer<TfrmEDocsScreen> FScreen;
};

// The program's start-up: the window is made once and lives as long as the program; its
// service goes into CouplingServices(). Remove before the data module goes.
void InstallEDocsScreen(TmodDataParent& Data, QWidget* MainWindow);
void RemoveEDocsScreen();
// A program's start-up, beside its user interaction: the case store, the ZS-DMS client, the person
// registry and the upload window go into CouplingServices().
void InstallOutsideCouplings(TmodDataParent& Data, QWidget* MainWindow);
