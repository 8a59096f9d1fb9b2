/*
 * Builds the company window from a dossier pane above a step pane and keeps the two in line
 * through callbacks. The constructor checks the ids and places the panes; the first show event
 * runs FormShow, which hands both panes the ids, wires their callbacks and starts a one-shot timer
 * that divides the splitter. A process change reported by the step pane is passed on to the
 * dossier, the data module and the binding. Closing finalizes the panes, releases the subject lock
 * and calls the close callback. The factory at the end gathers the user data and the motor modules
 * that a window needs.
 */
#include "desk/subjects/uBedrijf.h"

#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/controls/uWaitCursor.h"
#include "common/dmYOLIniFile.h"
#include "common/uLog.h"
#include "desk/admin/uInlog.h"
#include "desk/main/fmMain.h"
#include "desk/subjects/uSubjectRegels.h"
#include "domain/dmData.h"
#include "enginebinding/dmXmlMotorHelper.h"
#include "enginebinding/dmXmlMotorImportExport.h"
#include "ui_uBedrijf.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScopeGuard>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>

using namespace subjectregels;

namespace {

// Both key routes, the window's own keyPressEvent and the dossier's OnKeyDown, filter on this set,
// so a key left out here does not reach MotorKeyDown through either.
bool MotorToets(int Key)
{
    return Key == Qt::Key_Return || Key == Qt::Key_Enter || Key == Qt::Key_PageUp || Key == Qt::Key_PageDown;
}

} // namespace

TfrmBedrijf::TfrmBedrijf(QWidget* Owner, TmodData& Data, TmodXmlMotorImportExport* Binding,
                         const TGegevens& G, const TStappenFrameMaker& Stappen,
                         std::shared_ptr<TDossierOnderdelen> Onderdelen)
    : TfrmSubject(Owner), ui(std::make_unique<Ui::TfrmBedrijf>()), FData(Data), FBinding(Binding)
{
    if (G.BedrijfID == -1)
        throw Exception(QStringLiteral("Geen bedrijf id?"));
    if (G.SubjectID == -1)
        throw Exception(QStringLiteral("Geen subject id?"));
    // Closing must leave the object alive: closeEvent still passes this to FOnClose, and its flags
    // have to survive until a repeated close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    FDoNotReset = G.DoNotReset;
    FBedrijfID = G.BedrijfID;
    FSubjectID = G.SubjectID;
    FProcesID = G.ProcesID;
    FMelding = G.Melding;
    FHuidigGebied = G.HuidigGebied;
    FGebruikerID = G.Gebruiker.ID;
    SetOnClose(G.OnClose);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    // An owner at (100, 100) of 1000 by 800 has its centre at (599, 499), which puts this window
    // at (158, 174).
    if (Owner) {
        const QRect o = Owner->geometry();
        move(o.center() - QPoint(441, 325));
    }
    ui->setupUi(this);
    Splitter1 = ui->Splitter1;
    // The two frames take the places the form holds for them.
    FDossier = new TsfmBedrijfOverzicht(Data, G.Gebruiker, std::move(Onderdelen), Splitter1);
    FDossier->SetHuidigGebied(G.HuidigGebied);
    // Index 0 is fixed before the placeholder goes; deleting pnlDossier makes the splitter drop
    // it, so that the step frame can take index 1 in the same way.
    Splitter1->insertWidget(0, FDossier);
    delete ui->pnlDossier;
    FStappen = Stappen(Splitter1);
    Splitter1->insertWidget(1, FStappen->Widget());
    delete ui->pnlStappen;
    Splitter1->setStretchFactor(1, 1);
    FtmrResize = new QTimer(this);
    FtmrResize->setObjectName(QStringLiteral("tmrResize"));
    FtmrResize->setInterval(100);
    FtmrResize->setSingleShot(true);
    connect(FtmrResize, &QTimer::timeout, this, [this] { tmrResizeTimer(); });
    FDossier->installEventFilter(this);
    setWindowTitle(BedrijfCaption(BedrijfNaamCaption(Data.GetBedrijfsnaam(FBedrijfID)), FMelding));
}

TfrmBedrijf::~TfrmBedrijf() = default;

// The binding and the current product type are shared between windows, so the window in front
// writes its own values over those of the previous one. The binding may be null; the product type
// is set regardless.
void TfrmBedrijf::ClaimGedeeld()
{
    if (FBinding) {
        FBinding->SetSubjectID(FSubjectID);
        FBinding->SetProcesID(FProcesID);
        FBinding->SetGebruikerID(FGebruikerID);
    }
    FData.SetCurrentProduktTypeID(FProduktTypeNr);
}

void TfrmBedrijf::showEvent(QShowEvent* Event)
{
    TfrmSubject::showEvent(Event);
    if (FShown || FOfficiallyDead)
        return;
    // Set before FormShow, so a failed first show is reported once and not tried again at the next
    // show. The catch keeps the exception from travelling through Qt's event dispatch.
    FShown = true;
    try {
        FormShow();
    } catch (const std::exception& e) {
        UserInteraction().ShowError(QString::fromLocal8Bit(e.what()));
    }
}

void TfrmBedrijf::FormShow()
{
    FPleaseEditMe = false;
    FProduktTypeNr = 1;
    if (FBedrijfID == -1)
        throw Exception(QStringLiteral("Geen bedrijf id?"));
    if (FSubjectID == -1)
        throw Exception(QStringLiteral("Geen subject id?"));
    // The caller named no process, so one of the subject's is looked up. This comes before
    // ClaimGedeeld, which writes the id to the binding.
    if (FProcesID == -1)
        FProcesID = FData.GetAnyProcesID(FSubjectID);
    ClaimGedeeld();
    FBedrijfNaam = BedrijfNaamCaption(FData.GetBedrijfsnaam(FBedrijfID));
    setWindowTitle(BedrijfCaption(FBedrijfNaam, FMelding));

    FDossier->SetStatischArchief(false);
    FDossier->SetProcesID(FProcesID);
    FDossier->SetBedrijfID(FBedrijfID);
    FDossier->SetSubjectID(FSubjectID);
    FDossier->SetHuidigGebied(FData.GetGebiedID(FSubjectID));
    FDossier->Initialize();
    FDossier->UpdateUI(FSubjectID, FBedrijfID);
    FDossier->OnChangeRequest = [this] {
        // Set before close(), because closeEvent reads it to decide whether the lock stays held
        // for the editor.
        FPleaseEditMe = true;
        close();
    };

    TStappenFrame& s = *FStappen;
    s.OnUpdateUI = [this] { FDossier->UpdateUIFromSender(); };
    s.OnCheckToonVraagInfo = [this] { FDossier->CheckToonVraagInfo(); };
    s.SetProcesID(FProcesID);
    s.SetBedrijfID(FBedrijfID);
    s.SetSubPersoonID(-1);
    s.SetSubjectID(FSubjectID);
    s.Initialize();
    s.OnStartingAsc = [this] {
        setWindowTitle(FData.DebugMode() ? DraaitCaption(FBedrijfNaam, FStappen->RunningFileName())
                                         : FBedrijfNaam);
    };
    const auto beweeg = [this] {
        if (FData.DebugMode())
            setWindowTitle(DraaitCaption(FBedrijfNaam, FStappen->RunningFileName() + FStappen->NodeName()));
    };
    s.OnNext = beweeg;
    s.OnPrevious = beweeg;
    // The fields are updated along with the shared modules, so that a later ClaimGedeeld on
    // activation writes the new process and product type and not the old ones.
    s.OnProcesChanged = [this] {
        FProcesID = FStappen->ProcesID();
        FDossier->SetProcesID(FProcesID);
        FProduktTypeNr = FStappen->ProduktTypeNr();
        FData.SetCurrentProduktTypeID(FProduktTypeNr);
        if (FBinding)
            FBinding->SetProcesID(FProcesID);
        FDossier->UpdateUI(FSubjectID, FBedrijfID);
    };
    s.UpdateUI(FProcesID);
    // With FDoNotReset set the check is not even called. Otherwise a false result refreshes the
    // frame with FProcesID read anew, as OnProcesChanged can have replaced it.
    if (!FDoNotReset && !s.CheckProcessAlive())
        s.UpdateUI(FProcesID);
    s.SetRechtsVormNr(FData.GetRechtsvormNR(FBedrijfID));
    // Resizing to the current size gives no resize event, so the width goes, say, from 900 to 901
    // and back to 900.
    s.RequestRepaint = [this] {
        resize(width() + 1, height());
        resize(width() - 1, height());
    };
    FDossier->OnKeyDown = [this](int Key, bool& Handled) {
        // A motor key counts as handled here whatever MotorKeyDown returns, unlike in
        // keyPressEvent, where a false return passes the key to the base class.
        Handled = MotorToets(Key);
        if (Handled)
            FStappen->MotorKeyDown(Key);
    };
    CheckDebugMode();
    // Until the timer has run, resizes of the dossier come from the first layout and must not
    // overwrite the stored height.
    FResizeHooked = false;
    if (FData.Ini().UserSetting().BedrijfMaximized())
        setWindowState(windowState() | Qt::WindowMaximized);
    FtmrResize->start();
}

void TfrmBedrijf::tmrResizeTimer()
{
    FtmrResize->stop();
    QWidget* eerste = FDossier->Page(0);
    QLabel* ops = FDossier->findChild<QLabel*>(QStringLiteral("txtOverzichtOpschorting"));
    // The height that shows the first page down to the bottom of the label plus a margin: a page
    // 30 down, with the label at 200 and 20 high, needs 30 + 200 + 20 + 10 = 260.
    const int nodig = eerste->mapTo(FDossier, QPoint(0, 0)).y() + ops->geometry().top() + ops->height() + 10;
    const int h = DossierHoogte(nodig, FData.Ini().UserSetting().BedrijfDigDosHeight(), height());
    // The step pane gets the rest: 650 high with 260 for the dossier and a handle of 5 leaves 385.
    // The max keeps a low window from giving a negative size.
    Splitter1->setSizes({h, std::max(0, height() - h - Splitter1->handleWidth())});
    FStappen->DoResize();
    // Set last, so the resize caused by setSizes itself is not stored as the user's preference.
    FResizeHooked = true;
}

bool TfrmBedrijf::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FDossier && Event->type() == QEvent::Resize)
        DossierResized();
    return TfrmSubject::eventFilter(Watched, Event);
}

void TfrmBedrijf::DossierResized()
{
    if (!FResizeHooked)
        return;
    FData.Ini().UserSetting().SetBedrijfDigDosHeight(FDossier->height());
    FData.Ini().UserSetting().SetBedrijfMaximized(isMaximized());
}

void TfrmBedrijf::CheckDebugMode()
{
    FDossier->CheckDebugMode();
    FStappen->CheckDebugMode();
}

void TfrmBedrijf::FormActivate()
{
    ClaimGedeeld();
}

void TfrmBedrijf::changeEvent(QEvent* Event)
{
    TfrmSubject::changeEvent(Event);
    // ActivationChange arrives on losing the focus too, hence isActiveWindow. A window not yet
    // shown or already dead must not claim the shared modules.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow() && FShown && !FOfficiallyDead)
        FormActivate();
}

void TfrmBedrijf::keyPressEvent(QKeyEvent* Event)
{
    if (MotorToets(Event->key()) && FStappen->MotorKeyDown(Event->key())) {
        Event->accept();
        return;
    }
    TfrmSubject::keyPressEvent(Event);
}

void TfrmBedrijf::closeEvent(QCloseEvent* Event)
{
    Event->accept();
    if (FOfficiallyDead)
        return;
    TWaitCursor wacht;
    hide();
    bool fout = false;
    // Each step catches its own exception, so a failing Finalize neither keeps the lock held nor
    // stops the close callback.
    const auto stap = [&fout](const std::function<void()>& Doe) {
        try {
            Doe();
        } catch (const std::exception& e) {
            fout = true;
            Log().AddLog(ltError, QString::fromLocal8Bit(e.what()));
            UserInteraction().ShowError(QString::fromLocal8Bit(e.what()));
        }
    };
    if (FShown) {
        stap([this] { FDossier->Finalize(); });
        stap([this] { FStappen->Finalize(); });
    }
    // Released once, also after a failing step, so a later close cannot free a lock another
    // user took since; with an edit asked for, the edit runs under it and the window opened
    // after it releases it.
    if (!FUnlocked) {
        FUnlocked = true;
        // An edit request without a close callback has nobody to take over the lock, so it is
        // released here as well.
        if (!FPleaseEditMe || !FOnClose)
            stap([this] { FData.UnLockSubject(FSubjectID, false); });
    }
    // After a failed step the window is not marked dead, so the next close finalizes again, while
    // FUnlocked and FOnCloseCalled keep the unlock and the callback from being repeated.
    if (!fout)
        FOfficiallyDead = 1;
    if (!FOnCloseCalled && FOnClose) {
        // Set before the call, so a close triggered from within the callback does not call it
        // again.
        FOnCloseCalled = true;
        stap([this] { FOnClose(this); });
    }
}

TBedrijfVensters::TBedrijfVensters(TStappenFrameMaker Stappen, TDossierOnderdelenMaker Onderdelen)
    : FStappen(std::move(Stappen)), FOnderdelen(std::move(Onderdelen))
{}

TBedrijfVensters::~TBedrijfVensters() = default;

TfrmSubject* TBedrijfVensters::CreateBedrijf(QWidget* Owner, TmodData& Data, const TSubjectVensterGegevens& G)
{
    // Kept for EditBedrijf, which gets no data module of its own.
    FData = &Data;
    TfrmBedrijf::TGegevens g;
    g.DoNotReset = G.DoNotReset;
    g.BedrijfID = G.BedrijfID;
    g.SubjectID = G.SubjectID;
    g.ProcesID = G.ProcesID;
    g.Melding = G.Melding;
    g.HuidigGebied = G.HuidigGebied;
    g.OnClose = G.OnClose;
    g.Gebruiker = LeesGebruikerSoort(Data.Db(), Data.Gebruikernummer());
    // Under the main window the login's values replace those read from the database; with another
    // owner the database values stand.
    if (auto* main = qobject_cast<TfrmMain*>(Owner)) {
        g.Gebruiker.ID = main->frmInlog().ID();
        g.Gebruiker.IsAdmin = main->frmInlog().IsAdmin();
        g.Gebruiker.IsInkijk = main->frmInlog().IsInkijk();
        g.Gebruiker.WerknemerSortering = main->Options().Services.Instellingen->WerknemerSortering();
    }
    // An existing global module goes before one made here. The helper is settled first because the
    // binding is built on it.
    TmodXmlMotorHelper* helper = modXmlMotorHelper();
    if (!helper) {
        FHelper = std::make_unique<TmodXmlMotorHelper>(nullptr, &Data.Db(), &Data);
        helper = FHelper.get();
    }
    TmodXmlMotorImportExport* binding = modXmlMotorImportExport();
    if (!binding) {
        FBinding = std::make_unique<TmodXmlMotorImportExport>(nullptr, helper);
        binding = FBinding.get();
    }
    TStappenFrameMaker maker = FStappen;
    if (!maker)
        maker = [&Data, helper](QWidget* Parent) { return MaakBedrijfStappen(Data, *helper, Parent); };
    auto* w = new TfrmBedrijf(Owner, Data, binding, g, maker, FOnderdelen ? FOnderdelen(Data) : nullptr);
    const bool aanvraag = G.StartAanvraagEnabled;
    if (QAction* a = w->Stappen().mnuRestartProdukt())
        a->setEnabled(aanvraag);
    if (QAction* a = w->Stappen().mnuForceeraanvraag())
        a->setEnabled(aanvraag);
    return w;
}

void TBedrijfVensters::StartStap(TfrmSubject& Window, int EdgeID, int ZaakID)
{
    if (auto* w = qobject_cast<TfrmBedrijf*>(&Window))
        w->Stappen().StartKennisSysteem(EdgeID, ZaakID);
}

void TBedrijfVensters::EditBedrijf(int SubjectID, int BedrijfID, int ProcesID, int GebruikerID)
{
    // Runs however BewerkBedrijf ends, also by an exception. It catches its own errors, since a
    // throw from the guard's destructor would end the program.
    const auto vrij = qScopeGuard([this, SubjectID] {
        try {
            if (FData)
                FData->UnLockSubject(SubjectID, false);
        } catch (const std::exception& e) {
            Log().AddLog(ltError, QString::fromLocal8Bit(e.what()));
        }
    });
    BewerkBedrijf(SubjectID, BedrijfID, ProcesID, GebruikerID);
}
