// The company window opened through the main window on the fixture, with a step frame that
// records what the window asks of it: caption, processes, height rule, close handling,
// activation, debug mode; the dossier's pruning, check boxes, labels and remarks.
#include "desk/couplings/clients/dmSquitXOClientKoppeling.h"
#include "desk/subjects/list/uSubjectLijst.h"
#include "desk/subjects/uBedrijf.h"
#include "tests/desk/main/MainWindowTestBase.h"

#include "enginebinding/dmXmlMotorImportExport.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

using namespace testsupport;

// Recording step frame. Calls the tests look at append one line of text to a shared log, so a test
// can check by string which calls the window made, with which values and in what order. Overrides
// with an empty body or a fixed answer only satisfy the interface.
class TOpnameStappen : public TStappenFrame {
public:
    // Log and Faalt are kept by reference, so they must outlive the frame, and a test can still
    // flip Faalt while the window is open. The widget gets Parent as its Qt parent and is deleted
    // with it; the frame has no deletion of its own.
    explicit TOpnameStappen(QWidget* Parent, QStringList& Log, bool& Faalt)
        : FW(new QWidget(Parent)), FLog(Log), FFaalt(Faalt)
    {
        // RealStepFrameOnTheFixtureCompany looks up the built-in frame's widget by this same
        // object name, so a lookup by name finds either kind of frame.
        FW->setObjectName(QStringLiteral("sfmBedrijfStappen1"));
    }
    QWidget* Widget() override { return FW; }
    // The value is stored as well as logged, because ProcesID() hands it back. The step event test
    // uses that: it sets 4242 here and then fires OnProcesChanged.
    void SetProcesID(int V) override { FProces = V, FLog << QStringLiteral("ProcesID %1").arg(V); }
    void SetBedrijfID(int) override {}
    void SetSubPersoonID(int V) override { FLog << QStringLiteral("SubPersoonID %1").arg(V); }
    void SetSubjectID(int) override {}
    void SetRechtsVormNr(int) override { FLog << QStringLiteral("RechtsVormNr"); }
    int ProcesID() const override { return FProces; }
    // The step event test expects this 3 back from the window and from the shared module's
    // CurrentProduktTypeID(), so changing it here means changing it there.
    int ProduktTypeNr() const override { return 3; }
    // In debug mode this name and NodeName() end up in the caption without a separator: "stap.qmc"
    // and "knoop" become 'stap.qmcknoop'.
    QString RunningFileName() const override { return QStringLiteral("stap.qmc"); }
    QString NodeName() const override { return QStringLiteral("knoop"); }
    void Initialize() override { FLog << QStringLiteral("Initialize"); }
    void Finalize() override
    {
        // Logged before the throw, so a Finalize that fails still counts as a call in the log.
        FLog << QStringLiteral("Finalize");
        if (FFaalt)
            throw Exception(QStringLiteral("Finalize faalt"));
    }
    void UpdateUI(int P) override { FLog << QStringLiteral("UpdateUI %1").arg(P); }
    // The comma operator logs first and then yields true, so the window is told that the process
    // is alive.
    bool CheckProcessAlive() override { return FLog << QStringLiteral("CheckProcessAlive"), true; }
    void CheckDebugMode() override { FLog << QStringLiteral("CheckDebugMode"); }
    void DoResize() override { FLog << QStringLiteral("DoResize"); }
    // It answers true for whatever key arrives. The log count therefore shows which keys the
    // window passed on, not which ones the frame accepted.
    bool MotorKeyDown(int) override { return FLog << QStringLiteral("MotorKeyDown"), true; }
    bool Busy() const override { return false; }
    QAction* mnuRestartProdukt() const override { return nullptr; }
    QAction* mnuForceeraanvraag() const override { return nullptr; }
    void SetTermijnDialog(TTermijnDialog) override {}
    // The log line holds the edge first and the case second; the post room test matches that exact
    // text.
    void StartKennisSysteem(int Edge, int Zaak) override
    {
        FLog << QStringLiteral("StartKennisSysteem %1 %2").arg(Edge).arg(Zaak);
    }

private:
    QWidget* FW;
    QStringList& FLog;
    bool& FFaalt;
    // Until SetProcesID is called this is -1, the same value the window reports for a subject
    // without processes.
    int FProces = -1;
};

// Fixture for the company window. A test normally seeds its rows, rights and settings, starts the
// main window with Begin(), and then opens one or more company windows with Open(). StapLog and
// Faalt link the test to the step frames inside those windows.
class BedrijfVensterTest : public MainWindowTest {
protected:
    // Starts the main window with a factory that builds a recording frame for each company window.
    // The frames share one StapLog and one Faalt, so with several windows open their lines mix,
    // and a test that counts lines clears the log first.
    void Begin()
    {
        TStartOptions o = Options();
        o.Services.SubjectVensters = std::make_shared<TBedrijfVensters>(
            [this](QWidget* Parent) { return std::make_unique<TOpnameStappen>(Parent, StapLog, Faalt); });
        Start(std::move(o));
    }
    // Opens the window without naming a process (-1). The EXPECT is not fatal and the result can
    // be null, which is why callers put an ASSERT_NE before using it.
    TfrmBedrijf* Open(int Subject, const QString& Melding = QStringLiteral("OK"))
    {
        TfrmSubject* w = main->OpenBedrijf(Subject, -1, false, false, Melding);
        auto* b = qobject_cast<TfrmBedrijf*>(w);
        EXPECT_NE(b, nullptr);
        return b;
    }
    // Takes the highest LOCKED_BY over the subject's processes, so one row still held by a user is
    // enough to show up. An expected -1 therefore speaks for the whole set of rows, not just for
    // one.
    int LockedBy(int Subject)
    {
        return Int(QStringLiteral("SELECT MAX(LOCKED_BY) FROM PROCES WHERE SUBJECTNR = %1").arg(Subject));
    }
    // Replaces the test user's right for one code. The old row is deleted first so that the new
    // status is the only one; a Status of -2 or lower stops there and leaves no row at all, which
    // is a different case from a row holding -1.
    void Recht(const QString& Code, int Status)
    {
        Exec(QStringLiteral("DELETE FROM GEBRUIKERRECHTEN WHERE GEBRUIKERNR = %1 AND ONDERDEELNR = '%2'")
                 .arg(fixture::Medewerker)
                 .arg(Code));
        if (Status > -2)
            Exec(QStringLiteral(
                     "INSERT INTO GEBRUIKERRECHTEN (GEBRUIKERNR, ONDERDEELNR, STATUS) VALUES (%1, '%2', %3)")
                     .arg(fixture::Medewerker)
                     .arg(Code)
                     .arg(Status));
    }
    // Flattens the tree into a list, parents before their children, with two spaces for each
    // level. A node "Betrokkenen" under "Bedrijf" becomes "  Betrokkenen", so one string
    // comparison checks both text and depth.
    QStringList Knopen(QTreeWidget& T)
    {
        QStringList l;
        // A std::function because the lambda calls itself through the captured name. The reference
        // to loop stays valid because it is only called inside this method.
        std::function<void(QTreeWidgetItem*, const QString&)> loop = [&](QTreeWidgetItem* n,
                                                                         const QString& p) {
            l << p + n->text(0);
            for (int i = 0; i < n->childCount(); ++i)
                loop(n->child(i), p + QStringLiteral("  "));
        };
        for (int i = 0; i < T.topLevelItemCount(); ++i)
            loop(T.topLevelItem(i), QString());
        return l;
    }
    // Returns the label's text as it was set, so names containing & and < are compared literally.
    QString Label(QWidget& W, const char* Naam)
    {
        return Child<QLabel>(W, QString::fromLatin1(Naam))->text();
    }

    QStringList StapLog;
    // Read by the frames at the moment Finalize runs, so it works on windows that are already
    // open.
    bool Faalt = false;
};

// Opens and closes one subject four times with different messages. Each pass checks that opening
// takes the lock for the logged-in user and that closing puts it back to -1, so the next pass
// starts from an unlocked subject.
TEST_P(BedrijfVensterTest, CaptionFromMessageAndStepFrameSetUpInOrder)
{
    TNieuwSubject s;
    // Ampersand, angle brackets, quotes and letters outside ASCII are in the name on purpose: the
    // caption must show them unchanged, without escaping or loss.
    s.Naam = QStringLiteral("Eet & <Drink> 'De Ster' Ærø");
    const int id = AddSubject(s);
    Begin();
    for (const char* m : {"OK", "ok", "", "7 april"}) {
        // Cleared on each pass; otherwise the entries of an earlier window would satisfy the
        // checks on this one.
        StapLog.clear();
        TfrmBedrijf* w = Open(id, QString::fromUtf8(m));
        ASSERT_NE(w, nullptr);
        QString verwacht = QStringLiteral("Bedrijf '") + s.Naam + u'\'';
        // "OK" in either case and the empty message leave the caption at the bare name. Other text
        // is added behind it, so "7 april" gives three spaces and then MELDING : '7 april'!
        if (QByteArray(m) == "7 april")
            verwacht += QStringLiteral("   MELDING : '7 april'!");
        EXPECT_EQ(w->windowTitle(), verwacht) << m;
        EXPECT_EQ(LockedBy(id), fixture::Medewerker);
        EXPECT_TRUE(StapLog.contains(QStringLiteral("SubPersoonID -1")));
        EXPECT_LT(StapLog.indexOf(QStringLiteral("Initialize")),
                  StapLog.indexOf(QStringLiteral("CheckProcessAlive")));
        EXPECT_NE(w->ProcesID(), -1);
        w->close();
        EXPECT_EQ(LockedBy(id), -1);
    }
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
}

// Two edge cases. A company without processes still opens, with -1 as its process; a subject that
// is a person is refused with an exception.
TEST_P(BedrijfVensterTest, SubjectWithoutProcessesAndMissingCompany)
{
    TNieuwSubject s;
    s.Naam = QStringLiteral("Zonder processen");
    const int id = AddSubject(s);
    // The first case needs a subject without a single process, so the rows that came with
    // AddSubject are removed before the window opens.
    Exec(QStringLiteral("DELETE FROM STATE WHERE ENTITY = %1").arg(id));
    Exec(QStringLiteral("DELETE FROM PROCES WHERE SUBJECTNR = %1").arg(id));
    Begin();
    TfrmBedrijf* w = Open(id);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ProcesID(), -1);
    // The absence of a process is passed on to the step frame as -1; the update is not skipped.
    EXPECT_TRUE(StapLog.contains(QStringLiteral("UpdateUI -1")));
    w->close();
    // A subject without a company: the assertion's text and no window.
    TNieuwSubject p;
    p.Naam = QStringLiteral("Persoon");
    p.Persoon = true;
    const int persoon = AddSubject(p);
    // The count before the attempt is compared with the count after it, so a window left in the
    // main window's list by the failed opening would be noticed.
    const size_t voor = main->BedrijfFormList().size();
    try {
        main->OpenBedrijf(persoon, -1, false, false, QStringLiteral("OK"));
        // Reached only when OpenBedrijf returns normally. Without this line a missing exception
        // would let the test pass unnoticed.
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Geen bedrijf id?"));
    }
    EXPECT_EQ(main->BedrijfFormList().size(), voor);
    EXPECT_EQ(LockedBy(persoon), -1);
}

// Closes the same window three times. The first close meets a failing Finalize, yet it unlocks and
// calls the close handler; the second finishes the window off without repeating either; the third
// does nothing more to the step frame.
TEST_P(BedrijfVensterTest, CloseRunsOnceAndUnlocksAlsoWhenFinalizeFails)
{
    TNieuwSubject s;
    s.Naam = QStringLiteral("Sluiten");
    const int id = AddSubject(s);
    Begin();
    TfrmBedrijf* w = Open(id);
    ASSERT_NE(w, nullptr);
    int gesloten = 0;
    w->SetOnClose([&gesloten](TfrmSubject*) { ++gesloten; });
    // Set after opening, so only the closing is affected.
    Faalt = true;
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(LockedBy(id), -1);
    EXPECT_EQ(gesloten, 1);
    // A failed Finalize leaves the window hidden and unlocked but not yet dead. That state is
    // reached only by the later close in which Finalize succeeds.
    EXPECT_FALSE(w->OfficiallyDead());
    // The exception does not escape from close(); its text arrives among the messages shown to the
    // user.
    EXPECT_TRUE(Messages().join(u'\n').contains(QStringLiteral("Finalize faalt")));
    // Another user takes the subject; a second close must not free that lock.
    Exec(QStringLiteral("UPDATE PROCES SET LOCKED_BY = %1 WHERE SUBJECTNR = %2")
             .arg(fixture::Beheerder)
             .arg(id));
    Faalt = false;
    w->show();
    w->close();
    EXPECT_EQ(LockedBy(id), fixture::Beheerder);
    EXPECT_EQ(gesloten, 1);
    EXPECT_TRUE(w->OfficiallyDead());
    // Compared with the count so far instead of a fixed number, so the check depends only on
    // whether the third close adds a call.
    const int finals = int(StapLog.count(QStringLiteral("Finalize")));
    w->close();
    EXPECT_EQ(int(StapLog.count(QStringLiteral("Finalize"))), finals);
}

// Runs the layout with four stored heights. The order counts: the pass with 0 measures the height
// the dossier needs, and the pass with 50 compares against that value.
TEST_P(BedrijfVensterTest, HeightRuleStoredOnlyAfterTheTimer)
{
    TNieuwSubject s;
    s.Naam = QStringLiteral("Hoogte");
    const int id = AddSubject(s);
    Begin();
    TUserSetting& us = main->modData().Ini().UserSetting();
    int nodig = 0;
    for (int voorkeur : {0, 50, 450, 2000}) {
        // Also overwrites the 333 that the end of the previous pass stored, so each pass starts
        // from its own preference.
        us.SetBedrijfDigDosHeight(voorkeur);
        TfrmBedrijf* w = Open(id);
        ASSERT_NE(w, nullptr);
        // The layout is put off to a timer. Right after opening it is still pending and the
        // preference is untouched, so heights may be read only once the timer has stopped.
        EXPECT_TRUE(w->tmrResize().isActive());
        EXPECT_EQ(us.BedrijfDigDosHeight(), voorkeur);
        QTest::qWait(0);
        // Keeps processing events until the timer has stopped and fails the test if that takes too
        // long.
        QTRY_VERIFY(!w->tmrResize().isActive());
        const int h = w->Dossier().height();
        // With no preference the dossier gets the height it needs. A preference of 50 is below
        // that and is raised to it, 450 fits and is used as it is, and 2000 is cut so that 100
        // pixels of the window remain below the dossier.
        if (voorkeur == 0)
            nodig = h;
        else if (voorkeur == 50)
            EXPECT_EQ(h, nodig);
        else if (voorkeur == 450)
            EXPECT_EQ(h, 450);
        else
            EXPECT_EQ(h, w->height() - 100);
        EXPECT_EQ(us.BedrijfDigDosHeight(), voorkeur); // nothing stored by the layout itself
        EXPECT_TRUE(StapLog.contains(QStringLiteral("DoResize")));
        // From then on the user's resize is the preference.
        w->Splitter().setSizes({333, w->height() - 336});
        EXPECT_EQ(us.BedrijfDigDosHeight(), 333);
        EXPECT_FALSE(us.BedrijfMaximized());
        w->close();
    }
    // Makes sure the first pass really measured something, and that 50 was indeed below the needed
    // height; otherwise the second pass would prove nothing about raising it.
    EXPECT_GT(nodig, 200);
}

// Fires the step frame's events by hand and follows them outward: to the caption, to the dossier,
// and to the modules shared between windows.
TEST_P(BedrijfVensterTest, StepFrameEventsReachCaptionDossierAndSharedModules)
{
    TNieuwSubject s;
    s.Naam = QStringLiteral("Stappen");
    const int id = AddSubject(s);
    Begin();
    TfrmBedrijf* w = Open(id);
    ASSERT_NE(w, nullptr);
    TStappenFrame& f = w->Stappen();
    f.OnStartingAsc();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Bedrijf 'Stappen'"));
    f.OnNext();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Bedrijf 'Stappen'")); // outside debug mode nothing changes
    // From here the same events do change the caption. Starting a step adds the running file's
    // name, and OnPrevious puts the node's name right behind it.
    main->ToggleDebugMode();
    f.OnStartingAsc();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Bedrijf 'Stappen', nu draait : 'stap.qmc'"));
    f.OnPrevious();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Bedrijf 'Stappen', nu draait : 'stap.qmcknoop'"));
    main->ToggleDebugMode();
    // The frame is given its new process first and the event follows, because the event carries no
    // number itself. Afterwards the window, its dossier and the import/export module must agree on
    // 4242.
    f.SetProcesID(4242);
    f.OnProcesChanged();
    EXPECT_EQ(w->ProcesID(), 4242);
    EXPECT_EQ(w->Dossier().ProcesID(), 4242);
    EXPECT_EQ(w->ProduktTypeNr(), 3);
    EXPECT_EQ(main->modData().CurrentProduktTypeID(), 3);
    EXPECT_EQ(modXmlMotorImportExport()->ProcesID(), 4242);
    // A repaint request must leave the window at the width it had before.
    const int breed = w->width();
    f.RequestRepaint();
    EXPECT_EQ(w->width(), breed);
    w->close();
}

// Three windows are open at once, to tell apart what follows the active window (the import/export
// module) from what must reach all of them (debug mode).
TEST_P(BedrijfVensterTest, ActivationMovesTheBindingAndDebugReachesEveryWindow)
{
    std::vector<int> ids;
    for (int i = 0; i < 3; ++i) {
        TNieuwSubject s;
        s.Naam = QStringLiteral("Venster %1").arg(i);
        ids.push_back(AddSubject(s));
    }
    SetInstelling(QStringLiteral("squit_koppeling_aan"), QStringLiteral("ja"));
    Begin();
    std::vector<TfrmBedrijf*> w;
    for (int id : ids)
        w.push_back(Open(id));
    ASSERT_NE(modXmlMotorImportExport(), nullptr);
    // Opening a window binds the module to its subject, so after three openings the last one holds
    // it.
    EXPECT_EQ(modXmlMotorImportExport()->SubjectID(), ids[2]);
    // Called directly, so the check does not depend on which window the platform chooses to
    // activate.
    w[1]->FormActivate();
    EXPECT_EQ(modXmlMotorImportExport()->SubjectID(), ids[1]);
    // Taken from the first window, which is neither the last opened nor the last activated. Seeing
    // its button appear shows that the debug switch also reaches windows in the background.
    auto* sxo = Child<QPushButton>(w[0]->Dossier(), QStringLiteral("cmdSxoBericht"));
    EXPECT_TRUE(sxo->isHidden());
    StapLog.clear();
    main->ToggleDebugMode();
    // One call for each of the three frames, which all write to the log cleared just before the
    // switch.
    EXPECT_EQ(int(StapLog.count(QStringLiteral("CheckDebugMode"))), 3);
    EXPECT_FALSE(sxo->isHidden());
    EXPECT_TRUE(sxo->isEnabled());
    EXPECT_EQ(sxo->text(), QStringLiteral("SXO bericht"));
    // It opens the Squit XO manual mode for the window's subject.
    InstallSquitXOKoppeling(main->modData());
    QString titel, bedrijf;
    // Must be registered before the click, because the dialog opens while the click is being
    // handled. The texts are copied out here since the dialog is closed in the same callback.
    OnNextModal([&](QWidget& d) {
        titel = d.windowTitle();
        bedrijf = Child<QLabel>(d, QStringLiteral("lblSubjectName"))->text();
        d.close();
    });
    sxo->click();
    RemoveSquitXOKoppeling();
    EXPECT_EQ(titel, QStringLiteral("SquitXO Manual Mode"));
    // The name is that of the button's own window, although the second window was the one
    // activated last.
    EXPECT_EQ(bedrijf, QStringLiteral("Bedrijf: 'Venster 0'"));
    for (TfrmBedrijf* b : w) {
        // While debug mode is on, "Debug" is the last top-level node in each of the windows;
        // switching it off takes the node away again.
        QTreeWidget& t = b->Dossier().Tree();
        EXPECT_EQ(t.topLevelItem(t.topLevelItemCount() - 1)->text(0), QStringLiteral("Debug"));
    }
    main->ToggleDebugMode();
    for (TfrmBedrijf* b : w) {
        QTreeWidget& t = b->Dossier().Tree();
        EXPECT_NE(t.topLevelItem(t.topLevelItemCount() - 1)->text(0), QStringLiteral("Debug"));
        b->close();
    }
}

// Checks which nodes and pages remain for rights that are read-only, granted, missing or stored as
// -1, and how the overview looks for a company that is not in an application.
TEST_P(BedrijfVensterTest, PruningFollowsTheRights)
{
    TNieuwSubject s;
    s.Naam = QStringLiteral("Rechten");
    const int id = AddSubject(s);
    Recht(QStringLiteral("bt21"), 0);  // Bibob read only
    Recht(QStringLiteral("bt13"), 1);  // a child of the missing bt12
    Recht(QStringLiteral("bt4"), 1);   // persons
    Recht(QStringLiteral("bt22"), -1); // a right stored as -1
    // The business form can add nodes of its own, as the test with forms 2 and 3 shows. Clearing
    // it leaves the rights as the thing that shapes the tree here.
    Exec(QStringLiteral("UPDATE BEDRIJF SET ONDERNEMINGSVORMNR = NULL WHERE SUBJECTNR = %1").arg(id));
    Begin();
    TfrmBedrijf* w = Open(id);
    ASSERT_NE(w, nullptr);
    // The whole list is compared, so an extra node fails just like a missing one. The node for
    // bt13 is absent despite its status 1, because its parent is not there. "Overzicht -
    // vergunning" stays in the tree although its page is refused below.
    const QStringList boom = Knopen(w->Dossier().Tree());
    EXPECT_EQ(boom, (QStringList{QStringLiteral("Overzicht - vergunning"), QStringLiteral("Overzicht"),
                                 QStringLiteral("Documenten"), QStringLiteral("Bedrijf"),
                                 QStringLiteral("  Betrokkenen"), QStringLiteral("Bibob")}))
        << boom.join(u'|').toStdString();
    // bt0 is missing: its page shows no access; bt1 shows the overview.
    w->Dossier().ShowPage(0);
    EXPECT_EQ(w->Dossier().ActivePage(), TsfmBedrijfOverzicht::PaginaGeenToegang);
    EXPECT_EQ(Label(*w, "lblGeenToegang"), QStringLiteral("U heeft geen toegang tot deze informatie"));
    // A right stored as -1 is treated like a missing row: the page is refused.
    w->Dossier().ShowPage(22);
    EXPECT_EQ(w->Dossier().ActivePage(), TsfmBedrijfOverzicht::PaginaGeenToegang);
    w->Dossier().ShowPage(1);
    EXPECT_EQ(w->Dossier().ActivePage(), 1);
    // Not in an application: no box, current data in black.
    EXPECT_EQ(w->Dossier().Ges_BedrijfID(), -1);
    EXPECT_TRUE(Child<QCheckBox>(w->Dossier(), QStringLiteral("chkToonAanvraagInfo"))->isHidden());
    EXPECT_TRUE(Child<QCheckBox>(w->Dossier(), QStringLiteral("chkToonAanvraagInfo"))->isChecked());
    EXPECT_EQ(Label(*w, "txtOverzichtHandelsnaam"), QStringLiteral("Rechten"));
    // The picture is taken only after the delayed layout has run; before that the dossier would
    // not have its final height.
    QTRY_VERIFY(!w->tmrResize().isActive());
    w->grab().save(QStringLiteral("/tmp/i30-pruned.png"));
    w->close();
}

// Gives one company both current data and an older GES_BEDRIJF row, then opens it under both
// values of overzicht_met_vergunning. The setting decides the first page and whether the boxes
// start checked; the boxes decide which of the two data sets is shown.
TEST_P(BedrijfVensterTest, OverviewLabelsAndCheckBoxesInAnApplication)
{
    const int id = fixture::SubjectBedrijf; // in an application
    Exec(QStringLiteral("UPDATE BEDRIJF SET NAAM = :n, MOBIELNUMMER = '06-1', TELEFOONNUMMER = '020-2' "
                        "WHERE BEDRIJFID = %1")
             .arg(fixture::Bedrijf),
         {{QStringLiteral("n"), QStringLiteral("Café \"De Hoek\" & <Zn>")}});
    Recht(QStringLiteral("bt0"), 1);
    // The fixed key 77 is what the dossier must report as Ges_BedrijfID(). Name and telephone
    // number differ from the current row, so the labels reveal their source.
    Exec(QStringLiteral(
             "INSERT INTO GES_BEDRIJF (GES_BEDRIJFID, BEDRIJFNR, HUIDIG, NAAM, STRAAT, STRAATNUMMER, "
             "TELEFOONNUMMER) VALUES (77, %1, 1, 'Oude Hoek', 'Markt 1', 1, '010-9')")
             .arg(fixture::Bedrijf));
    const QString huidig = QStringLiteral("Café \"De Hoek\" & <Zn>");
    for (const char* optie : {"nee", "ja"}) {
        // Written before Begin(), so that it is in place when the main window starts.
        SetInstelling(QStringLiteral("overzicht_met_vergunning"), QString::fromLatin1(optie));
        Begin();
        TfrmBedrijf* w = Open(id);
        ASSERT_NE(w, nullptr);
        TsfmBedrijfOverzicht& d = w->Dossier();
        auto* chk = Child<QCheckBox>(d, QStringLiteral("chkToonAanvraagInfo"));
        auto* chk2 = Child<QCheckBox>(d, QStringLiteral("chkToonAanvraagInfoVergunning"));
        const bool ja = QByteArray(optie) == "ja";
        QTRY_VERIFY(!w->tmrResize().isActive());
        EXPECT_EQ(d.ActivePage(), ja ? 0 : 1);
        EXPECT_EQ(d.Ges_BedrijfID(), 77);
        EXPECT_FALSE(chk->isHidden());
        EXPECT_FALSE(chk2->isHidden());
        // Checked means current data. With "nee" the box starts checked; with "ja" it starts
        // unchecked and the older row is shown.
        EXPECT_EQ(chk->isChecked(), !ja);
        EXPECT_EQ(chk2->isChecked(), chk->isChecked());
        d.ShowPage(1);
        // A lambda because the colour is needed twice, before and after the click, and must be
        // read afresh each time.
        const auto kleur = [&d] {
            return Child<QLabel>(d, QStringLiteral("txtOverzichtHandelsnaam"))
                ->palette()
                .color(QPalette::WindowText);
        };
        if (!ja) {
            EXPECT_EQ(Label(d, "txtOverzichtHandelsnaam"), huidig);
            // The mobile number comes first, then the telephone number, with a slash between them.
            // The older row has no mobile number, so there the label is just "010-9", without a
            // separator.
            EXPECT_EQ(Label(d, "txtOverzichtNummer"), QStringLiteral("06-1 / 020-2"));
            EXPECT_EQ(Label(d, "txtOverzichtTerras"), QStringLiteral("Geen terras aanwezig"));
            EXPECT_EQ(kleur(), QColor(Qt::black));
        } else {
            EXPECT_EQ(Label(d, "txtOverzichtHandelsnaam"), QStringLiteral("Oude Hoek"));
            EXPECT_EQ(Label(d, "txtOverzichtNummer"), QStringLiteral("010-9"));
            EXPECT_EQ(kleur(), HistorieKleur);
        }
        w->grab().save(QStringLiteral("/tmp/i30-overzicht-%1.png").arg(QString::fromLatin1(optie)));
        // Either box switches both and every page with them.
        QTest::mouseClick(chk, Qt::LeftButton, {}, QPoint(6, chk->height() / 2));
        // The click inverts the start: "nee" goes from checked to unchecked and shows "Oude Hoek"
        // in the history colour, while "ja" goes the other way and shows the current name in
        // black.
        EXPECT_EQ(chk->isChecked(), ja);
        EXPECT_EQ(chk2->isChecked(), ja);
        EXPECT_EQ(kleur(), ja ? QColor(Qt::black) : HistorieKleur);
        EXPECT_EQ(Label(d, "txtOverzichtHandelsnaam"), ja ? huidig : QStringLiteral("Oude Hoek"));
        d.ShowPage(0);
        w->grab().save(QStringLiteral("/tmp/i30-vergunning-%1.png").arg(QString::fromLatin1(optie)));
        w->close();
        // Ends this main window, so that the next pass starts a new one under the other setting.
        main.reset();
    }
}

// Two parts on one subject: when the suspension date is shown, and what the user's answer does to
// a hand-over of processes.
TEST_P(BedrijfVensterTest, SuspensionAroundNowAndHandOverYesNo)
{
    TNieuwSubject s;
    s.Naam = QStringLiteral("Opschorting");
    const int id = AddSubject(s);
    // The date is written to this process and the window is opened on the same one by number, so
    // the dossier shows the row that was changed.
    const int proces = Int(QStringLiteral("SELECT MIN(PROCESID) FROM PROCES WHERE SUBJECTNR = %1").arg(id));
    struct TGeval {
        TDateTime Wanneer;
        bool Getoond;
    };
    // A TDateTime counts in days, so 1.0 / 24 is one hour. A suspension that ended an hour ago is
    // hidden, one that ends exactly now is still shown, and so is one ending three days ahead.
    const TGeval gevallen[] = {{FixedNow - 1.0 / 24, false}, {FixedNow, true}, {FixedNow + 3, true}};
    Begin();
    for (const TGeval& g : gevallen) {
        Exec(QStringLiteral("UPDATE PROCES SET OPSCHORTING = :o WHERE PROCESID = %1").arg(proces),
             {{QStringLiteral("o"), When(g.Wanneer)}});
        TfrmBedrijf* w = qobject_cast<TfrmBedrijf*>(main->OpenBedrijf(id, proces, false, false, QString()));
        ASSERT_NE(w, nullptr);
        TsfmBedrijfOverzicht& d = w->Dossier();
        // isVisibleTo asks whether the label would be visible inside the dossier, whatever the
        // state of the window around it.
        EXPECT_EQ(Child<QLabel>(d, QStringLiteral("txtOverzichtOpschorting"))->isVisibleTo(&d), g.Getoond);
        if (g.Getoond) {
            EXPECT_EQ(Label(d, "txtOverzichtOpschorting"),
                      DateTimeToQDateTime(g.Wanneer).date().toString(QStringLiteral("dd-MM-yyyy")));
        }
        w->close();
    }
    // The hand-over: No restores the choice, Yes moves every process.
    TfrmBedrijf* w = Open(id);
    ASSERT_NE(w, nullptr);
    auto* cbx = Child<QComboBox>(w->Dossier(), QStringLiteral("cbxGebruiker"));
    ASSERT_TRUE(cbx->isEnabled());
    // Remembered so that the answer No can be checked: the box must return to this entry.
    const int eigen = cbx->currentIndex();
    const int ander = cbx->findData(fixture::Beheerder);
    ASSERT_GE(ander, 0);
    // The answer is queued in advance, because the question is asked while the signal below is
    // being handled.
    headless->QueueAnswer(mrNo);
    cbx->setCurrentIndex(ander);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // sends the signal itself after setting the index.
    emit cbx->activated(ander);
    EXPECT_EQ(cbx->currentIndex(), eigen);
    EXPECT_EQ(Int(QStringLiteral("SELECT MAX(GEBRUIKERNR) FROM PROCES WHERE SUBJECTNR = %1").arg(id)),
              fixture::Medewerker);
    headless->QueueAnswer(mrYes);
    cbx->setCurrentIndex(ander);
    emit cbx->activated(ander);
    EXPECT_TRUE(Messages().join(u'\n').contains(
        QStringLiteral("Weet u zeker dat u alle processen wilt overdragen aan ") + cbx->itemText(ander) +
        u'?'));
    EXPECT_EQ(cbx->currentIndex(), ander);
    EXPECT_EQ(Int(QStringLiteral("SELECT MIN(GEBRUIKERNR) FROM PROCES WHERE SUBJECTNR = %1").arg(id)),
              fixture::Beheerder);
    w->close();
}

// Fills plain tree widgets through the dossier's base class, without a company window, and checks
// the exact text of persons, fees and penalties, including how amounts are calculated and cut.
TEST_P(BedrijfVensterTest, FillersPersonsFeesAndPenalties)
{
    const int id = fixture::SubjectBedrijf;
    TYolDatabase& db = fx->Db();
    // The numbers come from the generator and are kept, because the person list is later searched
    // for rows ending in them.
    const int rp = db.GetAnyID(QStringLiteral("GEN_PERSOONID"));
    const int gevaar = db.GetAnyID(QStringLiteral("GEN_PERSOONID"));
    Exec(QStringLiteral(
             "INSERT INTO PERSOON (PERSOONID, ISRECHTSPERSOON, NAAM) VALUES (%1, 1, 'Holding & <Co>')")
             .arg(rp));
    Exec(QStringLiteral(
             "INSERT INTO PERSOON (PERSOONID, ISRECHTSPERSOON, TUSSENVOEGSEL, ACHTERNAAM, VOORNAAM, "
             "TELEFOONNUMMER, MOBIEL, ISGEVAARLIJK) VALUES (%1, 0, 'van', 'Dijk', 'Ëva', '010', '06', 1)")
             .arg(gevaar));
    for (int p : {rp, gevaar})
        Exec(QStringLiteral(
                 "INSERT INTO ROLPERSOON (PERSOONNR, SUBJECTNR, PRODUKTTYPENR, ROLNR) VALUES (%1, %2, 1, 2)")
                 .arg(p)
                 .arg(id));
    // The fixture's own fees are removed, so that the row count of three and the row numbers used
    // below are exact.
    Exec(QStringLiteral("DELETE FROM LEGES WHERE SUBJECTNR = %1").arg(id));
    // Adds one fee with a count of 1. Amounts are in cents, so 12345 stands for 123.45. Without an
    // end date a null value of the date-time type is bound, so the parameter keeps its type.
    const auto leges = [&](int Produkt, int Soort, const char* Start, const char* Eind, int Waarde,
                           int Betaald) {
        Exec(
            QStringLiteral("INSERT INTO LEGES (LEGESID, SUBJECTNR, PRODUKTTYPENR, SOORTLEGES, PERIODESTART, "
                           "PERIODEEIND, WAARDE, AANTAL, BETAALD) VALUES (%1, %2, %3, %4, :s, :e, %5, 1, %6)")
                .arg(db.GetAnyID(QStringLiteral("GEN_LEGESID")))
                .arg(id)
                .arg(Produkt)
                .arg(Soort)
                .arg(Waarde)
                .arg(Betaald),
            {{QStringLiteral("s"),
              QDateTime(QDate::fromString(QString::fromLatin1(Start), Qt::ISODate), QTime(0, 0))},
             {QStringLiteral("e"),
              Eind ? QVariant(
                         QDateTime(QDate::fromString(QString::fromLatin1(Eind), Qt::ISODate), QTime(0, 0)))
                   : QVariant(QMetaType::fromType<QDateTime>())}});
    };
    // Gives a row with an unknown kind, a period of exactly one calendar year shown as "Het jaar
    // 2021", an amount padded to eight characters, and "ja" for paid.
    leges(1, 99, "2021-01-01", "2021-12-31", 12345, 1);
    // Without an end date the period column shows only the start, "15 maart 2022". The 50 cents
    // become 0.50, again padded to eight characters.
    leges(1, 99, "2022-03-15", nullptr, 50, 0);
    // No stored amount: base + count * the area's tariff from GetLegesWaarde, for 182 of 365 days.
    leges(5, 1, "2024-01-01", "2024-06-30", 0, 0);
    SetInstelling(QStringLiteral("basisbedrag_aw"), QStringLiteral("25,00"));
    // Clears the tariffs of this product type, so that only the two rows added below can be found.
    Exec(QStringLiteral("DELETE FROM LEGESW WHERE PRODUKTTYPENR = 5"));
    // The two areas have clearly different tariffs. With 99.99 instead of 10.50 the fee would be
    // 124.99 * 0.49 = 61.24, so using the wrong area cannot give the expected 17.39. The tariff
    // starts on the fee's own first day, which must already count.
    for (const auto& [gebied, waarde] :
         {std::pair{fixture::GebiedCentrum, 1050}, std::pair{fixture::GebiedNoord, 9999}})
        Exec(QStringLiteral(
                 "INSERT INTO LEGESW (LEGESWID, PRODUKTTYPENR, APVMODULENR, SOORTLEGES, VANAF, GEBIEDNR, "
                 "WAARDE) VALUES (%1, 5, -1, 1, :v, %2, %3)")
                 .arg(db.GetAnyID(QStringLiteral("GEN_LEGESWID")))
                 .arg(gebied)
                 .arg(waarde),
             {{QStringLiteral("v"), QDateTime(QDate(2024, 1, 1), QTime(0, 0))}});
    Exec(QStringLiteral("DELETE FROM LODWANGSOM WHERE SUBJECTNR = %1").arg(id));
    // Amounts in cents again, but this list drops trailing zeros: 12550 becomes "125.5" and 12500
    // becomes "125", unlike the fees with their fixed two decimals.
    Exec(QStringLiteral(
             "INSERT INTO LODWANGSOM (LODWANGSOMID, SUBJECTNR, PRODUKTTYPENR, BEDRAGPERDAG, TOTAALBEDRAG, "
             "STARTDATUM) VALUES (901, %1, NULL, 12550, 12500, :s)")
             .arg(id),
         {{QStringLiteral("s"), QDateTime(QDate(2024, 3, 5), QTime(0, 0))}});
    Begin();
    // Works on the main window's shared data, so it can only be made after Begin(). The subject
    // must be set before a list is filled.
    TsfmDigDossierParent f(main->modData());
    f.SetSubjectID(id);
    QTreeWidget personen;
    personen.setColumnCount(7);
    f.UpdateUIPersonenList(1, personen, -1, true);
    QStringList rijen;
    for (int i = 0; i < personen.topLevelItemCount(); ++i) {
        QTreeWidgetItem* r = personen.topLevelItem(i);
        // Joins the columns that are checked into one string. Column 4 is left out; column 5 holds
        // the person's number, which makes each row recognisable.
        rijen << r->text(0) + u'|' + r->text(1) + u'|' + r->text(2) + u'|' + r->text(3) + u'|' + r->text(5);
        EXPECT_EQ(r->foreground(0).color(), QColor(Qt::black));
    }
    // Looked up by content rather than by position, so other persons of the fixture company may be
    // in the list too. A legal person shows "Rechtspersoon" where others have their first name.
    EXPECT_TRUE(rijen.contains(QStringLiteral("Holding & <Co>|Rechtspersoon|||%1").arg(rp)))
        << rijen.join(u'\n').toStdString();
    // The prefix stands before the surname, and the star comes from ISGEVAARLIJK = 1, which only
    // this one of the two added persons has.
    EXPECT_TRUE(rijen.contains(QStringLiteral("van Dijk *|Ëva|010|06|%1").arg(gevaar)))
        << rijen.join(u'\n').toStdString();

    QTreeWidget lijst;
    lijst.setColumnCount(7);
    f.UpdateUILegesList(lijst);
    ASSERT_EQ(lijst.topLevelItemCount(), 3);
    // (25.00 + 1 * 10.50) * 0.49 = 17.395, cut to cents.
    EXPECT_EQ(lijst.topLevelItem(2)->text(3), QStringLiteral("   17.39"));
    EXPECT_EQ(lijst.topLevelItem(0)->text(1), QStringLiteral("onbekend"));
    EXPECT_EQ(lijst.topLevelItem(0)->text(2), QStringLiteral("Het jaar 2021"));
    EXPECT_EQ(lijst.topLevelItem(0)->text(3), QStringLiteral("  123.45"));
    EXPECT_EQ(lijst.topLevelItem(0)->text(4), QStringLiteral("ja"));
    EXPECT_EQ(lijst.topLevelItem(1)->text(2), QStringLiteral("15 maart 2022"));
    EXPECT_EQ(lijst.topLevelItem(1)->text(3), QStringLiteral("    0.50"));
    EXPECT_EQ(lijst.topLevelItem(1)->text(4), QStringLiteral("nee"));

    QTreeWidget lod;
    lod.setColumnCount(8);
    // The caller supplies the query and the name of its key column; the key, 901, comes back in
    // column 7.
    f.UpdateUILODList(lod, QStringLiteral("select * from lodwangsom where subjectnr = %1").arg(id),
                      QStringLiteral("LODWANGSOMID"));
    ASSERT_EQ(lod.topLevelItemCount(), 1);
    QTreeWidgetItem* r = lod.topLevelItem(0);
    EXPECT_EQ(r->text(0), QStringLiteral("Last onder dwangsom"));
    EXPECT_EQ(r->text(1), QStringLiteral("125.5"));
    EXPECT_EQ(r->text(2), QStringLiteral("125"));
    EXPECT_EQ(r->text(3), QStringLiteral("05-03-2024"));
    EXPECT_EQ(r->text(4), QStringLiteral("onbekend"));
    EXPECT_EQ(r->text(7), QStringLiteral("901"));
    // An unknown subject: empty lists, no failure.
    f.SetSubjectID(999999);
    // The widget still holds the three fees from above, so zero rows also proves that filling
    // starts by emptying the list.
    f.UpdateUILegesList(lijst);
    EXPECT_EQ(lijst.topLevelItemCount(), 0);
}

// A view-only user reads the dossier: no company edit, remarks read only; toon_rechtspersoon
// "nee" hides the overview's legal-person row.
TEST_P(BedrijfVensterTest, ViewOnlyUserAndTheLegalPersonRowHidden)
{
    // Status 0 gives reading without changing. The codes match the page numbers opened below: 1, 3
    // and 17 are shown, while 4 has no row and is refused.
    for (const char* code : {"bt1", "bt3", "bt17"})
        Exec(QStringLiteral(
                 "INSERT INTO GEBRUIKERRECHTEN (GEBRUIKERNR, ONDERDEELNR, STATUS) VALUES (%1, '%2', 0)")
                 .arg(fixture::Inkijker)
                 .arg(QLatin1String(code)));
    SetInstelling(QStringLiteral("toon_rechtspersoon"), QStringLiteral("nee"));
    SetInstelling(QStringLiteral("overzicht_met_vergunning"), QStringLiteral("nee"));
    // Does by hand what Begin() does, because this start has to go through the login dialog as a
    // different user.
    TStartOptions o = Options();
    o.ProcesEigenaar = QString::fromLatin1(fixture::InkijkerInlog);
    o.Services.SubjectVensters = std::make_shared<TBedrijfVensters>(
        [this](QWidget* Parent) { return std::make_unique<TOpnameStappen>(Parent, StapLog, Faalt); });
    // Registered before the start, since the login dialog appears while StartJovikOra is still
    // running.
    OnNextModal([](QWidget& d) {
        Child<QComboBox>(d, QStringLiteral("txtNaam"))
            ->setCurrentText(QString::fromLatin1(fixture::InkijkerInlog));
        Child<QLineEdit>(d, QStringLiteral("txtWachtwoord"))
            ->setText(QString::fromLatin1(fixture::InkijkerWachtwoord));
        QTest::mouseClick(Child<QPushButton>(d, QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    main = StartJovikOra(std::move(o));
    ASSERT_FALSE(main->Closing()) << headless->Messages().join(u'\n').toStdString();
    // Confirms who is logged in. Otherwise the checks on disabled controls could be judging
    // another user's rights.
    ASSERT_EQ(main->modData().Gebruikernummer(), fixture::Inkijker);
    TfrmBedrijf* w = Open(fixture::SubjectBedrijf);
    ASSERT_NE(w, nullptr);
    TsfmBedrijfOverzicht& d = w->Dossier();
    EXPECT_EQ(d.ActivePage(), 1);
    EXPECT_TRUE(Child<QLabel>(d, QStringLiteral("lblOverzichtRechtspersoon"))->isHidden());
    EXPECT_TRUE(Child<QLabel>(d, QStringLiteral("txtOverzichtRechtspersoon"))->isHidden());
    // The neighbouring row is still there, so the setting hides the legal-person row alone and not
    // the whole block.
    EXPECT_FALSE(Child<QLabel>(d, QStringLiteral("lblOverzichtContactpersoon"))->isHidden());
    d.ShowPage(3);
    EXPECT_EQ(d.ActivePage(), 3);
    // The page opens for reading, but the button that starts an edit is disabled.
    EXPECT_FALSE(Child<QPushButton>(d, QStringLiteral("cmdAanpassen"))->isEnabled());
    d.ShowPage(17);
    EXPECT_EQ(d.ActivePage(), 17);
    EXPECT_TRUE(Child<QPlainTextEdit>(d, QStringLiteral("memBijzonderheden"))->isReadOnly());
    // A page without a right row shows no access.
    d.ShowPage(4);
    EXPECT_EQ(d.ActivePage(), TsfmBedrijfOverzicht::PaginaGeenToegang);
    w->close();
}

// Follows one remark from the memo to the database and back. Quotes are doubled on storing and
// single on screen, and text that looks like markup stays plain text.
TEST_P(BedrijfVensterTest, RemarksStoredDoubledShownSingle)
{
    TNieuwSubject s;
    s.Naam = QStringLiteral("Memo");
    const int id = AddSubject(s);
    Begin();
    TfrmBedrijf* w = Open(id);
    ASSERT_NE(w, nullptr);
    w->Dossier().ShowPage(3);
    auto* memo = Child<QPlainTextEdit>(w->Dossier(), QStringLiteral("memBijzonderheden"));
    memo->setPlainText(QStringLiteral("Let op: 'achterom' & <b>ö</b>"));
    // The company node's state is kept for the next window.
    QTreeWidgetItem* bedrijf = w->Dossier().Tree().topLevelItem(3);
    // The node is taken by position, so its text is checked before its state is changed.
    ASSERT_EQ(bedrijf->text(0), QStringLiteral("Bedrijf"));
    bedrijf->setExpanded(false);
    w->close();
    EXPECT_FALSE(main->modData().DefaultBedrijfUitgeklapt());
    // Refreshed first, so that the read below sees what the closing window has written.
    main->modData().Db().Refresh();
    EXPECT_EQ(main->modData().GetBijzonderheden(id), QStringLiteral("Let op: ''achterom'' & <b>ö</b>"));
    // Opening and closing twice without a change must not touch the stored text. If the doubled
    // quotes were loaded as they are, each round would double them again: two, then four.
    for (int i = 0; i < 2; ++i) {
        TfrmBedrijf* v = Open(id);
        ASSERT_NE(v, nullptr);
        EXPECT_FALSE(v->Dossier().Tree().topLevelItem(3)->isExpanded());
        v->Dossier().ShowPage(3);
        EXPECT_EQ(Child<QPlainTextEdit>(v->Dossier(), QStringLiteral("memBijzonderheden"))->toPlainText(),
                  QStringLiteral("Let op: 'achterom' & <b>ö</b>"));
        v->close();
    }
    EXPECT_EQ(main->modData().GetBijzonderheden(id), QStringLiteral("Let op: ''achterom'' & <b>ö</b>"));
}

// Covers three things that shape the dossier besides rights: the business form, the event setting,
// and which keys are handed on to the step frame.
TEST_P(BedrijfVensterTest, BusinessFormEventUserAndKeys)
{
    TNieuwSubject s;
    s.Naam = QStringLiteral("Vorm");
    const int id = AddSubject(s);
    Recht(QStringLiteral("bt10"), 1);
    Recht(QStringLiteral("bt18"), 0);
    Begin();
    // Belongs to the running main window's settings, so it can only be set after Begin(). With it
    // on, the node is called "Evenementen" and "Extra info" does not appear.
    main->modData().Ini().UserSetting().SetEvenementen(true);
    for (int vorm : {2, 3}) {
        Exec(QStringLiteral("UPDATE BEDRIJF SET ONDERNEMINGSVORMNR = %1 WHERE SUBJECTNR = %2")
                 .arg(vorm)
                 .arg(id));
        TfrmBedrijf* w = Open(id);
        ASSERT_NE(w, nullptr);
        const QStringList boom = Knopen(w->Dossier().Tree());
        // Form 3 has the node "Schenktijden" and form 2 does not, under the same rights.
        EXPECT_EQ(boom.contains(QStringLiteral("  Schenktijden")), vorm == 3)
            << boom.join(u'|').toStdString();
        EXPECT_TRUE(boom.contains(QStringLiteral("Evenementen")));
        EXPECT_FALSE(boom.contains(QStringLiteral("Extra info")));
        // Selecting the node by its text shows the extra-information page.
        for (QTreeWidgetItemIterator it(&w->Dossier().Tree()); *it; ++it)
            if ((*it)->text(0) == QLatin1String("Evenementen"))
                w->Dossier().Tree().setCurrentItem(*it);
        EXPECT_EQ(w->Dossier().ActivePage(), 18);
        // Enter, Page Up and Page Down go to the step frame; other keys stay.
        StapLog.clear();
        // Four keys are sent and three must arrive. The frame accepts any key, so the A must have
        // been held back before reaching it.
        for (int key : {int(Qt::Key_Return), int(Qt::Key_PageUp), int(Qt::Key_PageDown), int(Qt::Key_A)})
            QTest::keyClick(&w->Dossier(), Qt::Key(key));
        EXPECT_EQ(int(StapLog.count(QStringLiteral("MotorKeyDown"))), 3);
        w->close();
    }
}

// Follows an edit asked for from the dossier: the old window ends, the edit runs, and a new window
// opens for the same subject. The lock is checked during the edit, after the reopening and after
// the final close.
TEST_P(BedrijfVensterTest, EditRequestKeepsTheLockUntilTheNextWindowCloses)
{
    TNieuwSubject s;
    s.Naam = QStringLiteral("Bewerken");
    const int id = AddSubject(s);
    // Window service that records edit requests instead of opening an editor, and otherwise
    // behaves like the real one.
    struct TBewerkVensters : TBedrijfVensters {
        using TBedrijfVensters::TBedrijfVensters;
        // The lock is read during the call itself; later the new window holds it too, and the two
        // moments could no longer be told apart.
        void BewerkBedrijf(int SubjectID, int, int ProcesID, int) override
        {
            Bewerkt << QStringLiteral("%1:%2:%3").arg(SubjectID).arg(ProcesID).arg(LockedBy(SubjectID));
        }
        // Supplied by the test, since this struct has no access to the fixture's own LockedBy. It
        // must be set before an edit is requested.
        std::function<int(int)> LockedBy;
        QStringList Bewerkt;
    };
    // The test keeps its own shared pointer, so that it can read Bewerkt after the service has
    // been handed to the main window.
    auto vensters = std::make_shared<TBewerkVensters>(
        [this](QWidget* Parent) { return std::make_unique<TOpnameStappen>(Parent, StapLog, Faalt); });
    vensters->LockedBy = [this](int Subject) { return LockedBy(Subject); };
    TStartOptions o = Options();
    o.Services.SubjectVensters = vensters;
    Start(std::move(o));
    // Opened with a message on purpose: the plain caption of the second window then shows that the
    // message was not carried over.
    TfrmBedrijf* w = Open(id, QStringLiteral("7 april"));
    ASSERT_NE(w, nullptr);
    w->Dossier().ShowPage(3);
    QTest::mouseClick(Child<QPushButton>(w->Dossier(), QStringLiteral("cmdAanpassen")), Qt::LeftButton);
    EXPECT_TRUE(w->PleaseEditMe());
    EXPECT_TRUE(w->OfficiallyDead());
    // The edit ran under the lock; the window opened after it has no message and holds it.
    EXPECT_EQ(vensters->Bewerkt, QStringList{QStringLiteral("%1:-1:%2").arg(id).arg(fixture::Medewerker)});
    TfrmBedrijf* opnieuw = nullptr;
    // The list may still contain the window that was just closed, so the search skips dead windows
    // and those of other subjects.
    for (QWidget* v : main->BedrijfFormList())
        if (auto* b = qobject_cast<TfrmBedrijf*>(v); b && !b->OfficiallyDead() && b->SubjectID() == id)
            opnieuw = b;
    ASSERT_NE(opnieuw, nullptr) << Messages().join(u'\n').toStdString() << main->isVisible();
    EXPECT_EQ(opnieuw->windowTitle(), QStringLiteral("Bedrijf 'Bewerken'"));
    EXPECT_EQ(LockedBy(id), fixture::Medewerker);
    opnieuw->close();
    EXPECT_EQ(LockedBy(id), -1);
}

// A subject with three outside cases must show the key of the one without a decision.
TEST_P(BedrijfVensterTest, OutsideCaseKeyTakesTheUndecidedCaseFirstOnBothBackends)
{
    TNieuwSubject s;
    s.Naam = QStringLiteral("Extern");
    const int id = AddSubject(s);
    TYolDatabase& db = fx->Db();
    const auto zaak = [&](const char* Sleutel, TDateTime Besluit) {
        Exec(
            QStringLiteral(
                "INSERT INTO ZAAK (ZAAKID, SUBJECTNR, EXTERNEZAAKSLEUTEL, BESLUITDD) VALUES (%1, %2, :k, :b)")
                .arg(db.GetAnyID(QStringLiteral("GEN_ZAAKID")))
                .arg(id),
            {{QStringLiteral("k"), QString::fromLatin1(Sleutel)}, {QStringLiteral("b"), When(Besluit)}});
    };
    // The undecided case is inserted between two decided ones, one older and one newer. Taking the
    // first or last row, or the latest decision, would therefore give a different key.
    zaak("BESLOTEN-OUD", FixedNow - 30);
    zaak("OPEN", 0);
    zaak("BESLOTEN-NIEUW", FixedNow - 2);
    SetInstelling(QStringLiteral("front_office_koppeling"), QStringLiteral("ja"));
    Begin();
    // The setting is determined again here and then asserted, because the labels checked below
    // have this meaning only while outside requests are received.
    main->modData().Ini().ResetOntvangtExterneAanvragen();
    ASSERT_TRUE(main->modData().Ini().OntvangtExterneAanvragen());
    TfrmBedrijf* w = Open(id);
    ASSERT_NE(w, nullptr);
    w->Dossier().ShowPage(1);
    // With the coupling on, the label pair named after the number of persons involved is reused
    // for the front office number.
    EXPECT_EQ(Label(w->Dossier(), "lblOverzichtAantalBetrokkenen"), QStringLiteral("Nummer Front Office"));
    EXPECT_EQ(Label(w->Dossier(), "txtOverzichtAantalBetrokkenen"), QStringLiteral("OPEN"));
    w->close();
}

// The only test here without a recording frame: the window service gets no factory and builds its
// own step frame. The window must open on a running process, close, unlock and leave no messages.
TEST_P(BedrijfVensterTest, RealStepFrameOnTheFixtureCompany)
{
    TStartOptions o = Options();
    o.Services.SubjectVensters = std::make_shared<TBedrijfVensters>();
    Start(std::move(o));
    auto* w = qobject_cast<TfrmBedrijf*>(main->OpenBedrijf(fixture::SubjectBedrijf, fixture::ProcesLopend,
                                                           false, false, QStringLiteral("ok")));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(),
              QStringLiteral("Bedrijf '") + main->modData().GetBedrijfsnaam(fixture::Bedrijf) + u'\'');
    EXPECT_NE(w->findChild<QWidget*>(QStringLiteral("sfmBedrijfStappen1")), nullptr);
    QTRY_VERIFY(!w->tmrResize().isActive());
    w->grab().save(QStringLiteral("/tmp/i30-echt.png"));
    w->close();
    EXPECT_TRUE(w->OfficiallyDead());
    EXPECT_EQ(LockedBy(fixture::SubjectBedrijf), -1);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
}

// The post room hands a case request to the company window it opens: that window's step runner
// starts at the request's start edge with its case.
TEST_P(BedrijfVensterTest, PostRoomItemStartsTheStepOfItsEdgeInTheCompanyWindow)
{
    // Post room with a single letter, in place of a real coupling. It fills the list, and on
    // opening it says which edge, subject, case and process the letter belongs to.
    struct TPostkamer : TLijstKoppelingen {
        void VulPostkamer(QTreeWidget& Lijst) override
        {
            Lijst.clear();
            auto* row = new QTreeWidgetItem(&Lijst);
            row->setText(0, QStringLiteral("Brief.xml"));
            // The sub-item numbers start counting after the first column, so the tree column is
            // one higher. The row itself knows no subject (-1); that comes only when the letter is
            // opened.
            row->setText(SubItemSubjectID + 1, QStringLiteral("-1"));
            row->setText(SubItemProcesID + 1, QStringLiteral("/nergens/Brief.xml"));
            row->setText(SubItemSoort + 1, QStringLiteral("Uit Verseon"));
        }
        // Answers through the reference parameters. The company window and the step it starts are
        // both chosen from these four values.
        void OpenPostkamerZaak(const QString&, int& EdgeID, int& SubjectID, int& ZaakID,
                               int& ProcesID) override
        {
            EdgeID = fixture::EdgeStart;
            SubjectID = fixture::SubjectBedrijf;
            ZaakID = fixture::ZaakLopend;
            ProcesID = fixture::ProcesLopend;
        }
    };
    SetInstelling(QStringLiteral("verseon_koppeling"), QStringLiteral("ja"));
    TStartOptions o = Options();
    o.Services.LijstKoppelingen = std::make_shared<TPostkamer>();
    o.Services.SubjectVensters = std::make_shared<TBedrijfVensters>(
        [this](QWidget* Parent) { return std::make_unique<TOpnameStappen>(Parent, StapLog, Faalt); });
    Start(std::move(o));
    QTest::mouseClick(main->BakButton(13), Qt::LeftButton);
    QTreeWidget& lijst = *Child<QTreeWidget>(*main, QStringLiteral("lstvBak"));
    ASSERT_EQ(lijst.topLevelItemCount(), 1);
    // visualItemRect gives viewport coordinates, which is why the clicks go to the viewport and
    // not to the list. The single click comes first and the double click then opens the row.
    const QPoint at = lijst.visualItemRect(lijst.topLevelItem(0)).center();
    QTest::mouseClick(lijst.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(lijst.viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(main->BedrijfFormList().size(), 1u) << Messages().join(u'\n').toStdString();
    EXPECT_TRUE(StapLog.contains(
        QStringLiteral("StartKennisSysteem %1 %2").arg(fixture::EdgeStart).arg(fixture::ZaakLopend)))
        << StapLog.join(u'|').toStdString();
    main->BedrijfFormList().front()->close();
}

// Position 41 of the settings string: the dossier opens the node "Bedrijf" as stored, and the
// state the user leaves it in is what is stored at the end.
TEST_P(BedrijfVensterTest, DossierNodeExpandedRoundTripsThroughTheSettingsString)
{
    Begin();
    QString s = main->GetUserSettings();
    // Counted from zero, position 41 is index 40. '0' stands for a collapsed node and '1' for an
    // expanded one.
    s[40] = u'0';
    main->ApplyUserSettings(s);
    TfrmBedrijf* w = Open(fixture::SubjectBedrijf);
    ASSERT_NE(w, nullptr);
    QTreeWidgetItem* bedrijf = w->Dossier().Tree().topLevelItem(3);
    ASSERT_EQ(bedrijf->text(0), QStringLiteral("Bedrijf"));
    EXPECT_FALSE(bedrijf->isExpanded());
    // Left in the opposite state before closing, so the '1' read back must come from this window
    // and not from the string applied above.
    bedrijf->setExpanded(true);
    w->close();
    EXPECT_EQ(main->GetUserSettings().at(40), u'1');
    // Now the other direction: stored as expanded, opened expanded, and left collapsed.
    s[40] = u'1';
    main->ApplyUserSettings(s);
    w = Open(fixture::SubjectBedrijf);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Dossier().Tree().topLevelItem(3)->isExpanded());
    w->Dossier().Tree().topLevelItem(3)->setExpanded(false);
    w->close();
    EXPECT_EQ(main->GetUserSettings().at(40), u'0');
}

// Runs each of the tests above once for every backend in AllBackends(), with the backend in the
// test's name.
INSTANTIATE_TEST_SUITE_P(Backends, BedrijfVensterTest, ::testing::ValuesIn(AllBackends()),
                         BackendNamePrinter());

} // namespace
