/*
 * Shows a small modal window while a subject's files are moved, and puts the outside couplings in
 * place at start-up. MoveAllToDms stores the subject, starts a short timer and enters exec(); the
 * timer handler then runs the whole move inside that modal loop and ends it with done(). The
 * window and its service are kept in two file-level variables, so InstallEDocsScreen and
 * RemoveEDocsScreen must be used as a pair.
 */
#include "desk/couplings/screens/uEdocsScreen.h"

#include "common/controls/uKiesItem.h"
#include "common/uLog.h"
#include "desk/couplings/clients/uCorsaDocumentStore.h"
#include "desk/couplings/clients/uExternDocumentStore.h"
#include "desk/couplings/clients/uStUFbgKoppeling.h"
#include "desk/couplings/clients/uZakenmagazijnClient.h"
#include "desk/couplings/clients/uZsDmsClient.h"
#include "ui_uEdocsScreen.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

TfrmEDocsScreen::TfrmEDocsScreen(TmodDataParent& AData, QWidget* Parent)
    : QDialog(Parent), ui(std::make_unique<Ui::TfrmEDocsScreen>()), FTimer(new QTimer(this)), FMove(AData)
{
    ui->setupUi(this);
    // No close button: only minimise and maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setFixedSize(457, 84);
    FTimer->setObjectName(QStringLiteral("tmrMoveToDms"));
    FTimer->setInterval(10);
    connect(FTimer, &QTimer::timeout, this, &TfrmEDocsScreen::tmrMoveToDmsTimer);
    FMove.OnDmsName = [this](const QString& Naam) { setWindowTitle(Naam); };
    // The move runs inside the timer handler, which holds up the event loop, so repaint() draws
    // the new text at once instead of leaving it for a later paint event.
    FMove.OnCaption = [this](const QString& Text) {
        ui->pnlMain->setText(Text);
        ui->pnlMain->repaint();
    };
}

TfrmEDocsScreen::~TfrmEDocsScreen() = default;

QLabel* TfrmEDocsScreen::pnlMain() const
{
    return ui->pnlMain;
}

void TfrmEDocsScreen::MoveAllToDms(int SubjectID)
{
    Log().AddLog(ltDebug, QStringLiteral("TfrmEDocsScreen.MoveAllToDms"));
    FSubjectID = SubjectID;
    // The timer has to run before exec(), because exec() returns only after the handler has called
    // done().
    FTimer->start();
    if (parentWidget())
        move(parentWidget()->window()->geometry().center() - rect().center());
    exec();
}

QString TfrmEDocsScreen::GetFile(int SubjectId, const QString& ExternID, const QString& FileName)
{
    return FMove.GetFile(SubjectId, ExternID, FileName);
}

void TfrmEDocsScreen::tmrMoveToDmsTimer()
{
    // The timer repeats, so it stops before the long move; otherwise a tick handled during the
    // move could start a second one. From here FBezig takes over from isActive() in closeEvent.
    FTimer->stop();
    FBezig = true;
    FMove.MoveAllToDms(FSubjectID);
    FBezig = false;
    done(QDialog::Accepted);
}

void TfrmEDocsScreen::closeEvent(QCloseEvent* Event)
{
    // The user cannot end the move halfway.
    if (FBezig || FTimer->isActive())
        Event->ignore();
    else
        QDialog::closeEvent(Event);
}

void TfrmEDocsScreen::keyPressEvent(QKeyEvent* Event)
{
    // QDialog would answer Escape by rejecting the dialog, which ends exec() before the move is
    // done.
    if (Event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(Event);
}

namespace {
QPointer<TfrmEDocsScreen> gScreen;
std::shared_ptr<TEDocsDienst> gDienst;
} // namespace

void InstallEDocsScreen(TmodDataParent& Data, QWidget* MainWindow)
{
    RemoveEDocsScreen();
    gScreen = new TfrmEDocsScreen(Data, MainWindow);
    gDienst = std::make_shared<TEDocsDienstScherm>(*gScreen);
    CouplingServices().EDocs = gDienst;
}

void RemoveEDocsScreen()
{
    // The plain service comes back only if ours is still the installed one; a service that
    // somebody else put there stays.
    if (gDienst && CouplingServices().EDocs == gDienst)
        CouplingServices().EDocs = std::make_shared<TEDocsDienst>();
    gDienst.reset();
    // MainWindow may already have deleted the window as its child; the QPointer is then null and
    // the delete does nothing.
    delete gScreen;
    gScreen = nullptr;
}

void InstallOutsideCouplings(TmodDataParent& Data, QWidget* MainWindow)
{
    InstallZakenmagazijnClient(Data);
    InstallZsDmsClient(Data);
    InstallStUFbgKoppeling(Data);
    InstallEDocsScreen(Data, MainWindow);
    // Corsa goes in front of eDocs and ZS-DMS: the stores' order where several are on.
    InstallExternDocumentStores();
    // Cancelling or picking nothing returns false and leaves Type as it was. The lambda keeps the
    // MainWindow pointer, so that window must outlive the stored chooser.
    SetZsDmsDocumenttypeKeuze([MainWindow](const QStringList& Types, QString& Type) {
        TStringList items;
        for (const QString& t : Types)
            items.Add(t);
        TfrmKiesItem pick(MainWindow);
        pick.SetItems(items);
        pick.SetItemType(QStringLiteral("documenttype"));
        pick.SetAllowCancel(true);
        if (pick.exec() != QDialog::Accepted || pick.ItemIndex() < 0)
            return false;
        Type = pick.ItemString();
        return true;
    });
    InstallCorsaCoupling();
}
