// The main window's open subjects: opening a subject from the list or by number under its
// lock, the five "Venster" actions, the list of open subjects with its menu, the close
// callback of the subject windows and freeing closed windows; and the stand-in subject
// window made until the subject windows take its place.
#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/controls/uWaitCursor.h"
#include "common/dmYOLIniFile.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "desk/admin/uInlog.h"
#include "desk/main/fmMain.h"
#include "desk/subjects/list/fmSubject.h"
#include "desk/subjects/list/uSubjectLijst.h"
#include "domain/dmData.h"
#include "ui_fmMain.h"

#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The subject window until the real ones come: the caption, an empty place for the step
// frame, the lock it was opened under, released when it closes.
class TfrmSubjectVenster : public TfrmSubject {
public:
    // Built by the two factory methods below. The lock on G.SubjectID must already be held,
    // because closing this window releases it.
    TfrmSubjectVenster(QWidget* Owner, TmodData& Data, const TSubjectVensterGegevens& G, bool Bedrijf)
        : TfrmSubject(Owner), FData(Data)
    {
        setObjectName(Bedrijf ? QStringLiteral("frmBedrijf") : QStringLiteral("frmSubPersoon"));
        // Closing must not destroy the window: FBedrijfFormList still holds its raw pointer, and
        // FreeClosedSubjects deletes it later.
        setAttribute(Qt::WA_DeleteOnClose, false);
        FSubjectID = G.SubjectID;
        FBedrijfID = G.BedrijfID;
        FSubPersoonID = G.SubPersoonID;
        FProcesID = G.ProcesID;
        SetOnClose(G.OnClose);
        if (Bedrijf) {
            QString caption = QStringLiteral("Bedrijf '") + G.Naam + u'\'';
            // An empty message or "ok" in any letter case adds nothing, so the "OK" that
            // SubjectClosed passes on reopening stays out of the caption. With name Jansen and
            // message Let op the title reads: Bedrijf 'Jansen'   MELDING : 'Let op'!
            if (!G.Melding.isEmpty() && G.Melding.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0)
                caption += QStringLiteral("   MELDING : '") + G.Melding + QStringLiteral("'!");
            setWindowTitle(caption);
        } else
            setWindowTitle(QStringLiteral("Persoon"));
        auto* layout = new QVBoxLayout(this);
        auto* stappen = new QFrame(this);
        stappen->setObjectName(QStringLiteral("pnlStappen"));
        stappen->setFrameShape(QFrame::StyledPanel);
        layout->addWidget(stappen);
        resize(800, 600);
    }

protected:
    // A failed unlock is logged rather than thrown, so an exception does not break off the closing
    // of the window.
    void SubjectWindowClosing() override
    {
        try {
            FData.UnLockSubject(FSubjectID, false);
        } catch (const std::exception& e) {
            Log().AddLog(ltError, QString::fromLocal8Bit(e.what()));
        }
    }

private:
    TmodData& FData;
};

// Double "&" so a caption built from data shows as itself.
QString ActionText(const QString& Naam)
{
    // Works on a copy because replace changes the string in place. "Jansen & Zn" becomes "Jansen
    // && Zn"; Qt would take a single "&" as the mark of a shortcut letter.
    QString s = Naam;
    return s.replace(u'&', QStringLiteral("&&"));
}

// Enter in the subject list opens; the window's activation updates the tray icons.
class TEventHook : public QObject {
public:
    TEventHook(QObject* Parent, std::function<bool(QObject*, QEvent*)> Hook)
        : QObject(Parent), FHook(std::move(Hook))
    {}
    // The hook's answer goes straight to Qt: true swallows the event, false lets the watched
    // object handle it as usual.
    bool eventFilter(QObject* Watched, QEvent* Event) override { return FHook(Watched, Event); }

private:
    std::function<bool(QObject*, QEvent*)> FHook;
};

} // namespace

TfrmSubject* TSubjectVensters::CreateBedrijf(QWidget* Owner, TmodData& Data, const TSubjectVensterGegevens& G)
{
    return new TfrmSubjectVenster(Owner, Data, G, true);
}

TfrmSubject* TSubjectVensters::CreateSubPersoon(QWidget* Owner, TmodData& Data,
                                                const TSubjectVensterGegevens& G)
{
    return new TfrmSubjectVenster(Owner, Data, G, false);
}

// Called once the form's widgets, FmnuOpenBedrijven and FtmrFreeBedrijfForm exist, since it
// connects to all of them. A second call would double the connections.
void TfrmMain::SetupSubjecten()
{
    // One hook serves both the list and the main window, so each branch tests Watched first. The
    // hook is a child of the main window, which keeps the captured pointer valid for as long as
    // the hook lives.
    auto* hook = new TEventHook(this, [this](QObject* Watched, QEvent* Event) {
        if (Watched == ui->lstvBak && Event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(Event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                lstvBakDblClick();
                return true;
            }
        } else if (Watched == this && Event->type() == QEvent::WindowActivate && !Closing() && FStarted) {
            try {
                UpdateBakIcons();
            } catch (const std::exception& e) {
                // Exceptions must not escape from an event filter into Qt's event loop, and a
                // message box here would itself cause a new activation when it closes. So the
                // failure only goes to the log.
                Log().AddLog(ltError, QString::fromLocal8Bit(e.what()));
            }
        }
        return false;
    });
    FSubjectHook = hook;
    ui->lstvBak->installEventFilter(hook);
    installEventFilter(hook);
    for (QAction* a : {ui->acVenster1, ui->acVenster2, ui->acVenster3, ui->acVenster4, ui->acVenster5})
        connect(a, &QAction::triggered, this, [this, a] { VensterItemClick(a); });
    connect(ui->lstvOpenCases, &QListWidget::itemClicked, this, [this] { lstvOpenCasesClick(); });
    connect(ui->lstvOpenCases, &QListWidget::itemDoubleClicked, this, [this] { lstvOpenCasesClick(); });
    connect(ui->mnuOpenen, &QAction::triggered, this, [this] { lstvOpenCasesClick(); });
    connect(ui->mnuSluiten, &QAction::triggered, this, [this] { mnuSluitenClick(); });
    connect(FmnuOpenBedrijven, &QMenu::aboutToShow, this, [this] { mnuOpenBedrijvenPopup(); });
    connect(FtmrFreeBedrijfForm, &QTimer::timeout, this, [this] { FreeClosedSubjects(false); });
    // Entries run from left to right and continue on a next row when the width is used up.
    ui->lstvOpenCases->setViewMode(QListView::ListMode);
    ui->lstvOpenCases->setFlow(QListView::LeftToRight);
    ui->lstvOpenCases->setWrapping(true);
    // Gives the two menu actions their right state before the menu is first opened.
    mnuOpenBedrijvenPopup();
}

// Closed windows stay in FBedrijfFormList until the timer frees them. Skipping those lets a
// reopened subject find its new window instead of the old one. The answer is nullptr when no live
// window has the subject.
TfrmSubject* TfrmMain::SubjectWindow(int SubjectID) const
{
    for (QWidget* w : FBedrijfFormList)
        if (auto* s = qobject_cast<TfrmSubject*>(w); s && s->SubjectID() == SubjectID && !s->OfficiallyDead())
            return s;
    return nullptr;
}

bool TfrmMain::BringSubjectToFront(int SubjectID)
{
    TfrmSubject* w = SubjectWindow(SubjectID);
    if (!w)
        return false;
    w->show();
    // Clears just the minimized bit, so a window that was maximized comes back maximized.
    w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->raise();
    w->activateWindow();
    return true;
}

// Opens the selected row, by double click or Enter. The order matters: intake files first, then a
// window that is already open, and only then the registry check and a new window with its lock.
void TfrmMain::lstvBakDblClick()
{
    QTreeWidgetItem* row = ui->lstvBak->currentItem();
    // The current row can remain current after it is deselected, so both are tested.
    if (!row || !row->isSelected())
        return;
    // Sub-items count from the second column, hence the + 1. Text that is not a number gives -1,
    // meaning no subject.
    const int subject = StrToIntDef(row->text(SubItemSubjectID + 1), -1);
    const QString soort = row->text(SubItemSoort + 1).toLower();
    try {
        // Such a row has no subject yet; its process column holds the path of the request file
        // instead of a number.
        if (soort == QLatin1String("uit verseon") && subject == -1) {
            const QString bestand = row->text(SubItemProcesID + 1);
            // OpenPostkamerZaak fills these in. If edge is still negative afterwards, nothing
            // opens and the file stays, so the row can be tried again.
            int edge = -1, subjectID = -1, zaak = -1, proces = -1;
            FOptions.Services.LijstKoppelingen->OpenPostkamerZaak(bestand, edge, subjectID, zaak, proces);
            if (edge >= 0) {
                // The intake has committed its subject, process and case: the request is done
                // with, also when the window or the step does not come.
                QFile::remove(bestand);
                TfrmSubject* w = OpenBedrijf(subjectID, proces, true, false, row->text(SubItemSoort + 1));
                // OpenBedrijf throws when it fails, so this line is reached only with a window
                // that is open and registered.
                FOptions.Services.SubjectVensters->StartStap(*w, edge, zaak);
            }
            return;
        }
        // An open window comes forward without a second lock or a registry check.
        if (BringSubjectToFront(subject))
            return;
        const int gebied = FmodData->GetGebiedID(subject);
        // The conditions run from left to right: the registry is asked only when the setting of
        // the subject's own area is "ja", and changes are shown only when it reports some.
        if (FIni->InstellingByName(YolDatabase(), QStringLiteral("gba_service_aan"), gebied) ==
                QLatin1String("ja") &&
            FOptions.Services.LijstKoppelingen->GbaWijziging(subject))
            FOptions.Services.LijstKoppelingen->ToonGbaWijziging(subject,
                                                                 ui->cbxGebruiker->currentData().toInt());
        const int proces = StrToIntDef(row->text(SubItemProcesID + 1), -1);
        if (soort == QLatin1String("persoon"))
            OpenSubPersoon(subject, proces);
        else
            OpenBedrijf(subject, proces, false, false, row->text(SubItemDeadlineStap + 1));
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

// Opens by number, without a list row. A subject without a company ID (-1) is taken to be a
// person. Exceptions from the lock or the opening go to the caller.
void TfrmMain::OpenSubject(int SubjectID, int ProcesID, const QString& Melding)
{
    if (BringSubjectToFront(SubjectID))
        return;
    if (FmodData->GetBedrijfIDFromSubjectID(SubjectID) == -1)
        OpenSubPersoon(SubjectID, ProcesID);
    else
        OpenBedrijf(SubjectID, ProcesID, false, false, Melding);
}

// Takes the lock before reading anything. On success the lock passes to the window, which gives it
// up on closing; on failure it is released here and the exception goes on. Callers first try
// BringSubjectToFront when the subject may already be open.
TfrmSubject* TfrmMain::OpenBedrijf(int SubjectID, int ProcesID, bool DoNotReset, bool SkipSquit,
                                   const QString& Melding)
{
    TWaitCursor wait;
    QString andere;
    // The failed lock call supplies the other user's name for the message. This throw stands
    // outside the try block, so a lock held by someone else is not released.
    if (!FmodData->LockSubject(SubjectID, andere))
        throw Exception(QStringLiteral("Bedrijf wordt momenteel gebruikt door een andere gebruiker! (") +
                        andere + u')');
    TfrmSubject* w = nullptr;
    try {
        TSubjectVensterGegevens g;
        g.DoNotReset = DoNotReset;
        g.BedrijfID = FmodData->GetBedrijfIDFromSubjectID(SubjectID);
        g.SubjectID = SubjectID;
        g.ProcesID = ProcesID;
        g.Melding = Melding;
        g.Naam = FmodData->GetSubjectNaam(SubjectID);
        g.HuidigGebied = FmodData->GetGebiedID(SubjectID);
        g.StartAanvraagEnabled = ui->mnuStartAanvraag->isEnabled();
        // The window calls back into the main window when it closes; SubjectClosed then clears its
        // menu action and list entry.
        g.OnClose = [this](TfrmSubject* Window) { SubjectClosed(Window); };
        // SkipSquit is tested first, so neither the setting nor the link is used when the caller
        // asks to skip it.
        if (!SkipSquit && FIni->InstellingByName(YolDatabase(), QStringLiteral("squit_koppeling_aan"),
                                                 g.HuidigGebied) == QLatin1String("ja"))
            FOptions.Services.LijstKoppelingen->UpdateSquitSubjectFromYOL(SubjectID);
        w = FOptions.Services.SubjectVensters->CreateBedrijf(this, *FmodData, g);
        AddOpenSubject(w, g.Naam, 0);
    } catch (...) {
        // w is still nullptr when the failure came before or during creation; deleting nullptr
        // does nothing.
        delete w;
        FmodData->UnLockSubject(SubjectID, false);
        throw;
    }
    return w;
}

// Same lock and clean-up rules as OpenBedrijf, but for a person: no Squit update, no message and
// list image 8 instead of 0.
TfrmSubject* TfrmMain::OpenSubPersoon(int SubjectID, int ProcesID)
{
    TWaitCursor wait;
    QString andere;
    if (!FmodData->LockSubject(SubjectID, andere))
        throw Exception(QStringLiteral("De persoon wordt momenteel gebruikt door een andere gebruiker! (") +
                        andere + u')');
    TfrmSubject* w = nullptr;
    try {
        TSubjectVensterGegevens g;
        g.SubPersoonID = FmodData->GetSubPersoonIDFromSubjectID(SubjectID);
        g.SubjectID = SubjectID;
        g.ProcesID = ProcesID;
        g.Naam = FmodData->GetSubjectNaam(SubjectID);
        g.HuidigGebied = FmodData->GetGebiedID(SubjectID);
        g.OnClose = [this](TfrmSubject* Window) { SubjectClosed(Window); };
        w = FOptions.Services.SubjectVensters->CreateSubPersoon(this, *FmodData, g);
        AddOpenSubject(w, g.Naam, 8);
    } catch (...) {
        delete w;
        FmodData->UnLockSubject(SubjectID, false);
        throw;
    }
    return w;
}

// Registers the window in three places that are linked by subject number: a "Venster" action, the
// list of open subjects and FBedrijfFormList. The window is shown last, when it can already be
// found.
void TfrmMain::AddOpenSubject(TfrmSubject* Window, const QString& Naam, int Image)
{
    const int subject = Window->SubjectID();
    for (QAction* a : FBedrijfActionList)
        if (a->property("Tag").toInt() == -1) {
            a->setProperty("Tag", subject);
            a->setText(ActionText(Naam));
            a->setVisible(true);
            break;
        }
    auto* entry = new QListWidgetItem(SubjectImage(Image), Naam);
    entry->setData(Qt::UserRole, subject);
    // The image number is kept beside the icon, since it cannot be read back from a QIcon.
    entry->setData(ImageIndexRole, Image);
    ui->lstvOpenCases->addItem(entry);
    ui->lstvOpenCases->sortItems();
    FBedrijfFormList.push_back(Window);
    Window->show();
}

// Runs from the window's close callback. The window object still exists here and is not deleted,
// because its own code is still on the call stack; FreeClosedSubjects does that later.
void TfrmMain::SubjectClosed(TfrmSubject* Window)
{
    const int subject = Window->SubjectID();
    const bool edit = Window->PleaseEditMe();
    try {
        // The window asked to be edited: the edit runs first and the subject is opened again
        // below. A failed edit is reported, and the reopening is still tried.
        if (edit)
            FOptions.Services.SubjectVensters->EditBedrijf(
                subject, FmodData->GetBedrijfIDFromSubjectID(subject), -1, FfrmInlog->ID());
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
    for (QAction* a : FBedrijfActionList)
        if (a->property("Tag").toInt() == subject) {
            // Back to -1, so AddOpenSubject can give the action to the next subject.
            a->setProperty("Tag", -1);
            a->setVisible(false);
        }
    QListWidget& open = *ui->lstvOpenCases;
    // Counts down because taking an item moves the later ones up. takeItem hands over ownership,
    // so the item has to be deleted here.
    for (int i = open.count() - 1; i >= 0; --i)
        if (open.item(i)->data(Qt::UserRole).toInt() == subject)
            delete open.takeItem(i);
    open.sortItems();
    // At shut-down the windows close after the main window; nothing is refilled then.
    if (!isVisible() || FFinalized)
        return;
    try {
        // Reopening takes a new lock and makes a new window. Without an edit, the icons and the
        // list are refreshed with the status last shown.
        if (edit)
            OpenBedrijf(subject, -1, false, false, QStringLiteral("OK"));
        else {
            UpdateBakIcons();
            FillList(FLastStatus);
        }
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

// The timer calls this with false to free closed windows; with true every window goes, open or
// not.
void TfrmMain::FreeClosedSubjects(bool All)
{
    // Runs from the end, so an erase does not shift entries that still have to be visited.
    for (int i = static_cast<int>(FBedrijfFormList.size()) - 1; i >= 0; --i) {
        QWidget* w = FBedrijfFormList[i];
        auto* s = qobject_cast<TfrmSubject*>(w);
        if (All || (s && s->OfficiallyDead() == 1)) {
            // Leaves the list before it is deleted, so code that runs during destruction cannot
            // find a half-destroyed window through SubjectWindow.
            FBedrijfFormList.erase(FBedrijfFormList.begin() + i);
            delete w;
        }
    }
}

void TfrmMain::VensterItemClick(QAction* Venster)
{
    const int subject = Venster->property("Tag").toInt();
    if (subject >= 0)
        BringSubjectToFront(subject);
}

void TfrmMain::lstvOpenCasesClick()
{
    if (QListWidgetItem* entry = ui->lstvOpenCases->currentItem(); entry && entry->isSelected())
        BringSubjectToFront(entry->data(Qt::UserRole).toInt());
}

// Only asks the window to close. The entry and the action disappear through SubjectClosed, so a
// window that refuses to close keeps them.
void TfrmMain::mnuSluitenClick()
{
    if (QListWidgetItem* entry = ui->lstvOpenCases->currentItem(); entry && entry->isSelected())
        if (TfrmSubject* w = SubjectWindow(entry->data(Qt::UserRole).toInt()))
            w->close();
}

void TfrmMain::mnuOpenBedrijvenPopup()
{
    QListWidgetItem* entry = ui->lstvOpenCases->currentItem();
    const bool selected = entry && entry->isSelected();
    ui->mnuOpenen->setEnabled(selected);
    ui->mnuSluiten->setEnabled(selected);
}
