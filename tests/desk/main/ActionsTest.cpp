// Which actions of the main window are visible and enabled for the administrator, the
// normal and the view-only user across the settings that rule them; a disabled action's
// short cut does nothing; a form that is not there keeps its action disabled.
#include "tests/desk/main/MainActionsTestBase.h"

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusTipEvent>

namespace {

using namespace mainactions;

// The values index the inlog and wachtwoord arrays in the first test, so the order here must stay
// the same as the order there.
enum TGebruiker { gbBeheerder, gbMedewerker, gbInkijker };

// One situation for one user together with the actions to check in it. An action that Verwacht
// leaves out is not checked for that row.
struct TActieRij {
    const char* Naam;
    TGebruiker Gebruiker;
    // Settings of area 1 changed from the defaults.
    std::vector<std::pair<const char*, const char*>> Instellingen;
    // Selects the fixture's company with its running process. Aanvraag is passed along with that
    // selection, so it has no effect in a row where Selectie is false.
    bool Selectie;
    bool Aanvraag;
    // Decides whether the row's department gets a record in WFROLEINSTANTIE; the old record is
    // removed either way.
    bool RolInstantie; // the user's department holds workflow role 9
    bool DebugMode;
    // "action=ve": v visible, e enabled by its rule; a letter missing is false.
    const char* Verwacht;
};

// This list and the next name the same eight settings with opposite values. Settings stay in the
// database from one row to the next, so a row is independent of the row before it as long as both
// lists keep the same names.
const std::vector<std::pair<const char*, const char*>> AllesVoorBeheerders = {
    {"alleen_beh_instantie_adm", "ja"},    {"alleen_beh_stadsdeel_adm", "ja"},
    {"alleen_beh_subjectsoort_adm", "ja"}, {"alleen_vegen_adm", "ja"},
    {"alleen_vrijgeven_adm", "nee"},       {"bronbestanden_als_gebruiker", "ja"},
    {"squit_koppeling_aan", "nee"},        {"toon_alle_bedrijven", "nee"}};
const std::vector<std::pair<const char*, const char*>> NietsVoorBeheerders = {
    {"alleen_beh_instantie_adm", "nee"},    {"alleen_beh_stadsdeel_adm", "nee"},
    {"alleen_beh_subjectsoort_adm", "nee"}, {"alleen_vegen_adm", "nee"},
    {"alleen_vrijgeven_adm", "ja"},         {"bronbestanden_als_gebruiker", "nee"},
    {"squit_koppeling_aan", "ja"},          {"toon_alle_bedrijven", "ja"}};

// The letter e stands for the action's own rule, not for the final state. "acInsertState=e" means
// that the rule allows it but the action is hidden, so the test expects isEnabled() to be false.
// "acShowAlleBedrijven=" has no letters and must be hidden and disabled. Rows of one user run in
// the order of this table, in the same window.
const TActieRij ActieRijen[] = {
    {"beheerder, alles voor beheerders", gbBeheerder, AllesVoorBeheerders, true, true, false, false,
     "acOpenMapBronbestanden=ve acNerv=ve acGebruikers=ve acInstanties=ve acGebied=ve acStadsdeel=ve "
     "acSubjectSoort=ve acInstellingen=ve acInsertState=e acDebugMode=e acDoStUFbgUpdate=e acToevoegen=ve "
     "acToevoegenPersoon=ve acAanpassen=ve acVerwijderen=ve acVerplaatsNaarPrullenbak=ve acUnlock=ve "
     "acAanvraagInformatieBevestigen=ve acAanvraagInformatieVerwijderen=ve acReset=v "
     "acWijzigInterneBetrokkenen=ve acShowAlleBedrijven= acSynchronizeSquitXO=e acPersonenSamenvoegen=ve "
     "acUpgradeAanwVerg=ve acBedrijfOpen=ve acOverzicht=ve AcAfdrukkenStatus=ve acAanmakenTapOntheffing=ve "
     "acZoeken=ve acInfo=ve acVerversen=ve acStartAanvraag=v mnuStartAanvraag=v acFailedFoRequests=e"},
    {"medewerker, alles voor beheerders", gbMedewerker, AllesVoorBeheerders, true, true, false, false,
     "acOpenMapBronbestanden=ve acNerv=ve acGebruikers=e acInstanties=e acGebied=v acStadsdeel=v "
     "acSubjectSoort=v acInstellingen=e acDebugMode= acToevoegen=ve acAanpassen=ve acVerwijderen=v "
     "acVerplaatsNaarPrullenbak=v acUnlock=ve acAanvraagInformatieBevestigen=ve acReset=v "
     "acWijzigInterneBetrokkenen=ve acPersonenSamenvoegen=ve acUpgradeAanwVerg=ve"},
    {"medewerker, niets voor beheerders, geen selectie", gbMedewerker, NietsVoorBeheerders, false, false,
     true, false,
     "acOpenMapBronbestanden=v acInstanties=ve acGebied=ve acStadsdeel=ve acSubjectSoort=ve acVerwijderen=v "
     "acVerplaatsNaarPrullenbak=v acUnlock=v acAanpassen=v acReset=v acToevoegen=v acToevoegenPersoon=v "
     "acSynchronizeSquitXO=ve acShowAlleBedrijven=ve acBedrijfOpen=v acOverzicht=v AcAfdrukkenStatus=v "
     "acAanmakenTapOntheffing=v acAanvraagInformatieBevestigen=v acZoeken=ve acInformatieAfdrukken=ve"},
    {"medewerker, niets voor beheerders, selectie zonder aanvraag", gbMedewerker, NietsVoorBeheerders, true,
     false, true, false,
     "acVerwijderen=ve acVerplaatsNaarPrullenbak=ve acUnlock=v acReset=ve acAanvraagInformatieBevestigen=v "
     "acAanvraagInformatieVerwijderen=v acAanpassen=ve acBedrijfOpen=ve"},
    {"beheerder, squit en vrijgeven alleen beheerders", gbBeheerder, NietsVoorBeheerders, true, false, false,
     false,
     "acToevoegen=v acToevoegenPersoon=v acUnlock=ve acVerwijderen=ve acReset=v acOpenMapBronbestanden=ve"},
    {"inkijker, niets voor beheerders", gbInkijker, NietsVoorBeheerders, true, true, false, false,
     "acOpenMapBronbestanden=v acNerv=v acAanpassen=v acVerwijderen=v acVerplaatsNaarPrullenbak=v acUnlock=v "
     "acAanvraagInformatieBevestigen=v acAanvraagInformatieVerwijderen=v acReset=v acToevoegen=v "
     "acPersonenSamenvoegen=v acWijzigInterneBetrokkenen=v acUpgradeAanwVerg=e acBedrijfOpen=ve "
     "acOverzicht=ve acGebied=ve acInstanties=ve acGebruikers=e acInstellingen=e acDebugMode= acZoeken=ve"},
    {"inkijker, bronbestanden als gebruiker", gbInkijker, AllesVoorBeheerders, false, false, false, false,
     "acOpenMapBronbestanden=v acGebied=v acInstanties=e"},
    {"beheerder in debug mode", gbBeheerder, AllesVoorBeheerders, true, false, false, true,
     "acInsertState=ve acDebugMode=ve acDoStUFbgUpdate=ve"},
};

// Logs in once for each kind of user and then takes that user's rows through the same window.
// Settings, role, debug mode and selection are therefore brought to the row's values before each
// check.
TEST_P(MainActionsTest, EnabledAndVisibleFollowUserSettingsAndSelection)
{
    const char* inlog[] = {fixture::BeheerderInlog, fixture::MedewerkerInlog, fixture::InkijkerInlog};
    const char* wachtwoord[] = {fixture::BeheerderWachtwoord, fixture::MedewerkerWachtwoord,
                                fixture::InkijkerWachtwoord};
    // The window goes before the connection is closed, and a new login follows for the next user.
    // Connected() covers a round in which no connection is open.
    for (TGebruiker g : {gbBeheerder, gbMedewerker, gbInkijker}) {
        main.reset();
        if (YolDatabase().Connected())
            YolDatabase().DisConnect();
        StartAs(QString::fromLatin1(inlog[g]), QString::fromLatin1(wachtwoord[g]));
        // A failed ASSERT inside StartAs returns from that helper alone, so the test has to stop
        // itself here before it uses a window that may not be there.
        if (HasFatalFailure())
            return;
        for (const TActieRij& rij : ActieRijen) {
            if (rij.Gebruiker != g)
                continue;
            // Puts the row's name in each failure message; without it a failure shows just the
            // action, which occurs in several rows.
            SCOPED_TRACE(rij.Naam);
            for (const auto& [naam, waarde] : rij.Instellingen)
                SetInstelling(QString::fromLatin1(naam), QString::fromLatin1(waarde));
            // The delete comes first in each row. Two successive rows of the normal user have the
            // role, so without it the second would insert the same record again, and the rows
            // without the role after them would still find it.
            Exec(QStringLiteral("DELETE FROM WFROLEINSTANTIE WHERE WFROLENR = 9"));
            if (rij.RolInstantie)
                Exec(QStringLiteral("INSERT INTO WFROLEINSTANTIE (WFROLENR, INSTANTIENR) VALUES (9, %1)")
                         .arg(main->frmInlog().AfdelingID()));
            // ToggleDebugMode flips the mode and cannot set it, so it is called just when the
            // window's mode differs from the row's.
            if (main->modData().DebugMode() != rij.DebugMode)
                main->ToggleDebugMode();
            // The third row of the table has no selection but runs in the window where the second
            // row selected a company, so the old selection must go first.
            ClearSelection();
            if (rij.Selectie)
                SelectSubject(fixture::SubjectBedrijf, fixture::ProcesLopend, rij.Aanvraag);
            // Settings, role, debug mode and selection must all be in place before this call,
            // because the action states are read straight after it.
            Pass();
            for (const QString& verwacht :
                 QString::fromLatin1(rij.Verwacht).split(u' ', Qt::SkipEmptyParts)) {
                // "acReset=v" splits into the name "acReset" and the letters "v"; with nothing
                // after the equals sign the letters are empty and both expectations become false.
                const QString actie = verwacht.section(u'=', 0, 0);
                const QString vlag = verwacht.section(u'=', 1);
                const QAction* a = Act(actie.toLatin1().constData());
                // Stops at a name that gives no action, before the pointer is used.
                ASSERT_TRUE(a);
                EXPECT_EQ(a->isVisible(), vlag.contains(u'v')) << actie.toStdString();
                // A hidden action is disabled too (its short cut does nothing).
                EXPECT_EQ(a->isEnabled(), vlag.contains(u'v') && vlag.contains(u'e')) << actie.toStdString();
            }
            if (rij.DebugMode) {
                EXPECT_TRUE(Act("acDebugMode")->isChecked());
            }
        }
    }
}

// Starts from an action that is enabled and has no status text, so that both changes afterwards
// can come from nothing but the missing form.
TEST_P(MainActionsTest, AFormNotThereKeepsItsActionDisabledWithAStatusText)
{
    StartAsMedewerker();
    SelectSubject(fixture::SubjectBedrijf, fixture::ProcesLopend);
    EXPECT_TRUE(Act("acOverzicht")->isEnabled());
    EXPECT_TRUE(Act("acOverzicht")->statusTip().isEmpty());
    main->SetActieFormulier(QStringLiteral("acOverzicht"), nullptr);
    Pass();
    EXPECT_FALSE(Act("acOverzicht")->isEnabled());
    EXPECT_EQ(Act("acOverzicht")->statusTip(), FormulierOntbreektTekst());
    // Its hint shows in the status bar's third panel; the count and FO panels stay.
    QStatusTipEvent tip(Act("acOverzicht")->statusTip());
    // Qt passes a status tip event on from a widget to its parents, so sending it to the list also
    // shows that the hint reaches the main window from a child.
    QApplication::sendEvent(List(), &tip);
    EXPECT_EQ(main->findChild<QLabel*>(QStringLiteral("pnlHint"))->text(), FormulierOntbreektTekst());
    EXPECT_FALSE(main->findChild<QLabel*>(QStringLiteral("pnlCount"))->isHidden());
    // Triggered anyway (by code), nothing is shown.
    Act("acOverzicht")->trigger();
    EXPECT_FALSE(Formulieren.contains(QStringLiteral("acOverzicht")));
    // An action that still has its form does get recorded, which proves that the missing entry for
    // acOverzicht is not a recorder that fails to work. The exact comparison also rules out a
    // second form.
    Act("AcAfdrukkenStatus")->trigger();
    ASSERT_EQ(Formulieren, QStringList{QStringLiteral("AcAfdrukkenStatus")});
    // The form is handed the selection and the logged-in user: subject, company, process and user
    // number.
    EXPECT_EQ(Contexten.back().SubjectID, fixture::SubjectBedrijf);
    EXPECT_EQ(Contexten.back().BedrijfID, fixture::Bedrijf);
    EXPECT_EQ(Contexten.back().ProcesID, fixture::ProcesLopend);
    EXPECT_EQ(Contexten.back().GebruikerID, fixture::Medewerker);
}

// Presses the keys first as the view-only user and then as the administrator. The second half
// shows that the keys do reach the window, without which the first half would prove nothing.
TEST_P(MainActionsTest, ADisabledActionsShortcutDoesNothing)
{
    StartAsInkijker();
    main->activateWindow();
    // Qt delivers short cuts to the active window, so keys sent earlier could be lost and the test
    // would pass for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    SelectSubject(fixture::SubjectBedrijf, fixture::ProcesLopend);
    ASSERT_FALSE(Act("acVerwijderen")->isEnabled());
    QTest::keyClick(List(), Qt::Key_D, Qt::AltModifier);
    QTest::keyClick(List(), Qt::Key_V, Qt::AltModifier);
    QTest::keyClick(List(), Qt::Key_E, Qt::AltModifier);
    // Debug mode is for administrators only, also through its short cut.
    QTest::keyClick(List(), Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    Pass();
    EXPECT_FALSE(main->modData().DebugMode());
    EXPECT_TRUE(headless->Messages().isEmpty()) << MessagesText().toStdString();
    EXPECT_TRUE(Formulieren.isEmpty());
    // Alt+D deletes a subject for the administrator further down; here the record must still exist
    // and must not be marked as deleted either.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM SUBJECT WHERE SUBJECTID = 1 AND DELETED = 0")), 1);

    // The same keys do their work for an administrator.
    main.reset();
    YolDatabase().DisConnect();
    // Debug mode switches the log on, so the log's folder is set before the window starts.
    SetInstelling(QStringLiteral("log_directory"), dir.path());
    StartAsBeheerder();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    Pass();
    // The menu item is still hidden at this point and a hidden action's short cut does nothing, so
    // the key has to work without the item.
    QTest::keyClick(List(), Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    Pass();
    EXPECT_TRUE(main->modData().DebugMode());
    // The mode is kept in both data modules and they must agree.
    EXPECT_TRUE(main->modDataParent().DebugMode());
    EXPECT_TRUE(Act("acDebugMode")->isVisible());
    EXPECT_TRUE(Act("acInsertState")->isVisible());
    // Debug mode switched the log on.
    EXPECT_TRUE(Act("acLogging")->isChecked());
    // Now the menu item carries the short cut and switches it off again.
    QTest::keyClick(List(), Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    Pass();
    EXPECT_FALSE(main->modData().DebugMode());
    SelectSubject(fixture::SubjectPersoon);
    QTest::keyClick(List(), Qt::Key_D, Qt::AltModifier);
    // The count has no condition on DELETED, so the record must be gone and not just marked.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM SUBJECT WHERE SUBJECTID = 2")), 0);
}

// Grabs of the menus as the administrator sees them in debug mode, for a look by eye
// (JOVIK_SCREENSHOTS names the folder; without it they are not written).
TEST_P(MainActionsTest, MenusAsTheUserSeesThem)
{
    SetInstelling(QStringLiteral("toon_alle_bedrijven"), QStringLiteral("ja"));
    // Qt reads a single ampersand in menu text as the mark of an access key, so a name with one,
    // and with accents, is worth seeing in the grabs.
    Exec(QStringLiteral("UPDATE SUBJECT SET NAAM = :n WHERE SUBJECTID = 1"),
         {{QStringLiteral("n"), QStringLiteral("Bar & Grill \u00e9\u00e9n")}});
    StartAsBeheerder();
    main->ToggleDebugMode();
    SelectSubject(fixture::SubjectBedrijf, fixture::ProcesLopend, true);
    const QString folder = qEnvironmentVariable("JOVIK_SCREENSHOTS");
    QList<QMenu*> menus;
    for (QAction* a : main->menuBar()->actions())
        if (a->menu())
            menus << a->menu();
    ASSERT_EQ(menus.size(), 7);
    QStringList titels;
    for (QMenu* m : menus) {
        titels << m->title();
        if (m->title() == QLatin1String("Bestand")) {
            // actions() returns hidden entries and separators too, so this number does not change
            // with the user or the settings that hide an entry.
            EXPECT_EQ(m->actions().size(), 20);
        }
        // popup() returns at once, where exec() would wait for a choice. Pass() then runs before
        // the grab is made.
        m->popup(main->mapToGlobal(QPoint(0, 0)));
        Pass();
        if (!folder.isEmpty())
            m->grab().save(QDir(folder).filePath(QStringLiteral("main-menu-%1.png").arg(m->title())));
        m->hide();
    }
    EXPECT_EQ(titels,
              (QStringList{QStringLiteral("Bestand"), QStringLiteral("Lijst"), QStringLiteral("Subject"),
                           QStringLiteral("Opties"), QStringLiteral("Filter"), QStringLiteral("Venster"),
                           QStringLiteral("Help")}));
    // This menu is not part of the menu bar, so the loop above does not reach it and it is looked
    // up by its object name.
    auto* pop = main->findChild<QMenu*>(QStringLiteral("popBak"));
    ASSERT_TRUE(pop);
    pop->popup(main->mapToGlobal(QPoint(100, 100)));
    Pass();
    if (!folder.isEmpty()) {
        pop->grab().save(QDir(folder).filePath(QStringLiteral("main-popBak.png")));
        main->grab().save(QDir(folder).filePath(QStringLiteral("main-window.png")));
    }
    pop->hide();
}

INSTANTIATE_TEST_SUITE_P(Backends, MainActionsTest, ::testing::ValuesIn(AllBackends()), BackendNamePrinter());

} // namespace
