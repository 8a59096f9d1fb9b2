// The main program started in-process on the fixture: a start to the main window, every
// way a start fails, pending document updates, and what shut-down stores.
#include "JovikVersion.h"
#include "common/Clock.h"
#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/controls/uActionUpdater.h"
#include "common/controls/uFormUtil.h"
#include "common/dmInstance.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "desk/admin/uInlog.h"
#include "desk/couplings/clients/uStUFbgKoppeling.h"
#include "desk/main/fmMain.h"
#include "desk/main/fmSplashScreen.h"
#include "domain/dmData.h"
#include "domain/dmDataParent.h"
#include "domain/uCouplingServices.h"
#include "tests/support/ScreenSupport.h"
#include "tests/support/TestFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using namespace testsupport;

// Records the programs it is asked to start.
class TRecordingStarter : public TProgramStarter {
public:
    // Starts nothing and reports success. The bar stays when there are no arguments, so a program
    // without them is recorded with a trailing "|".
    bool Start(const QString& Program, const QStringList& Arguments) override
    {
        Started << Program + u'|' + Arguments.join(u' ');
        return true;
    }
    QStringList Started;
};

// Throws from the processing of stored notifications, the call that the program makes during its
// start.
class TFailingGba : public TGbaKoppeling {
public:
    void VerwerkOpgeslagenMeldingen(bool, bool) override { throw Exception(QStringLiteral("registry weg")); }
};

// The registry's own processing; only the approval form is recorded.
class TOverledenenGba : public TGbaKoppeling {
public:
    void ToonOverledenen(int GebruikerID) override { Getoond << GebruikerID; }
    QList<int> Getoond;
};

// Fails at the other end of a run, while the program shuts down.
class TFailingFinalize : public TInstellingenScherm {
public:
    void Finalize() override { throw Exception(QStringLiteral("finalize faalt")); }
};

// The program's clock is set to this moment, so that deadlines computed from "now" can be compared
// with fixed values.
const TDateTime FixedNow = EncodeDateTime(2024, 4, 2, 10, 30, 0, 0);

// Runs the real start against a fixture database. A test first changes settings through Exec,
// queues the answers to the login dialogs, and then calls Start, because the dialogs open while
// Start is still running. The program works over YolDatabase(), the test over fx->Db(): two
// connections to the same data.
class Startup : public ::testing::TestWithParam<TDbBackend> {
protected:
    void SetUp() override
    {
        fx = std::make_unique<TFixtureDatabase>(GetParam());
        // Both macros leave SetUp, so nothing below runs without a database. A missing backend is
        // a failure only where it is required.
        if (!fx->Available()) {
            if (fx->Required())
                FAIL() << fx->Problem().toStdString();
            GTEST_SKIP() << fx->Problem().toStdString();
        }
        // Tests close the main window and start again in the same application, so closing the last
        // window must not end its event loop.
        QApplication::setQuitOnLastWindowClosed(false);
        headless = std::make_shared<THeadlessUserInteraction>();
        SetUserInteraction(headless);
        SetClock(std::make_shared<TFixedClock>(FixedNow));
        starter = std::make_shared<TRecordingStarter>();
        Exec(QStringLiteral("UPDATE BEDRIJF SET HERCONTROLE = 0"));
        Exec(QStringLiteral("UPDATE PROCES SET LOCKED_BY = -1"));
        WriteIni();
    }
    void TearDown() override
    {
        // The window goes first, while the clock, the user interaction and the database it was
        // started with are still there. The program's connection is closed before fx gives up the
        // database. This must also work when there is nothing left to release, because one test
        // calls TearDown itself.
        main.reset();
        if (YolDatabase().Connected())
            YolDatabase().DisConnect();
        // The log is shared by the whole process; a test that switched it on would otherwise let
        // the next one write to its folder.
        Log().SetLogTypes({});
        SetClock(nullptr);
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
        fx.reset();
    }
    // Commits at once, because the program reads over its own connection and would not see an open
    // change.
    void Exec(const QString& Sql, const TSqlParams& Params = {})
    {
        fx->Db().ExecuteSQLStatement(Sql, Params);
        fx->Db().CommitRetaining();
    }
    // Only updates: a setting that has no row for area 1 stays missing, without an error.
    void SetInstelling(const QString& Naam, const QString& Waarde)
    {
        Exec(QStringLiteral("UPDATE GEBIEDINST SET WAARDE = :w WHERE GEBIEDNR = 1 AND INSTELLINGNR = "
                            "(SELECT INSTELLINGID FROM INSTELLING WHERE NAAM = :n)"),
             {{QStringLiteral("w"), Waarde}, {QStringLiteral("n"), Naam}});
    }
    QString Stored(int ID)
    {
        // The string was written over the program's connection, so this one is refreshed before it
        // reads.
        fx->Db().Refresh();
        return fx->Db().GetText(QStringLiteral("SELECT INSTELLING FROM GEBRUIKER WHERE GEBRUIKERID = :id"),
                                {{QStringLiteral("id"), ID}});
    }
    void WriteIni(const QString& Text = QString())
    {
        QString ini = Text;
        // Tests for null, not for empty: without an argument the file points at the fixture of the
        // current backend, while a text that is given is written as it stands.
        if (ini.isNull()) {
            if (GetParam() == dbSQLite)
                ini = QStringLiteral("filename=%1\n").arg(fx->Test().Location());
            else {
                // Host and port fill %1 and %2; the call with two strings then fills the lowest
                // places left, %3 with the database and %4 with the user.
                const PgServer pg = TestPgServer();
                ini =
                    QStringLiteral("connectiontype=netdirect\nipadres=%1\nippoort=%2\nSID=%3\nusername=%4\n")
                        .arg(pg.Host)
                        .arg(pg.Port)
                        .arg(fx->Test().Location(), pg.User);
            }
        }
        QFile f(dir.filePath(QStringLiteral("jovik_ora.ini")));
        // Opening for writing empties the file, so a test can replace the ini that SetUp wrote. A
        // failure here leaves only this helper, not the test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ini.toUtf8());
    }
    // Built anew on each call, so a second start picks up a changed arguments list. The command
    // line of the test runner is ignored, and the headless interaction of SetUp stays installed,
    // since HasMessage reads from it.
    TStartOptions Options()
    {
        TStartOptions o;
        o.IniFile = dir.filePath(QStringLiteral("jovik_ora.ini"));
        o.ProgramDir = dir.path();
        o.AppDataDir = dir.filePath(QStringLiteral("appdata"));
        o.UseProgramArguments = false;
        o.InstallUserInteraction = false;
        o.ProcesEigenaar = QStringLiteral("medewerker");
        o.Arguments = arguments;
        o.Services.Starter = starter;
        return o;
    }
    // Answers the next login dialogs in turn; an empty name cancels.
    void AnswerLogins(std::vector<std::pair<QString, QString>> Answers)
    {
        if (Answers.empty())
            return;
        // Each handler answers one dialog. It queues the handler for the remaining answers before
        // it clicks, because the click may bring up the next dialog at once. With three wrong
        // passwords this runs three times, until the list is empty.
        OnNextModal([this, Answers](QWidget& d) mutable {
            // Copies the pair, so it stays valid after the erase on the next line.
            const auto [naam, wachtwoord] = Answers.front();
            Answers.erase(Answers.begin());
            AnswerLogins(Answers);
            if (naam.isEmpty()) {
                QTest::mouseClick(Child<QPushButton>(d, QStringLiteral("cmdCancel")), Qt::LeftButton);
                return;
            }
            Child<QComboBox>(d, QStringLiteral("txtNaam"))->setCurrentText(naam);
            auto* pw = Child<QLineEdit>(d, QStringLiteral("txtWachtwoord"));
            pw->setText(wachtwoord);
            QTest::mouseClick(Child<QPushButton>(d, QStringLiteral("cmdOK")), Qt::LeftButton);
        });
    }
    // The assignment destroys an earlier window only after the new one has been made. Tests that
    // start twice therefore reset main first, so that two programs never overlap.
    void Start(TStartOptions O) { main = StartJovikOra(std::move(O)); }
    void Start() { Start(Options()); }
    // The failed start closes the window through tmrDoClose.
    void ExpectClosesByTimer()
    {
        // The failed start has only announced the closing; the window goes when the event loop
        // runs. The spy is connected before the wait, which keeps the loop running for five
        // seconds at most.
        ASSERT_TRUE(main->Closing());
        QSignalSpy closed(main.get(), &TfrmMain::Closed);
        ASSERT_TRUE(closed.wait(5000));
        EXPECT_FALSE(main->isVisible());
    }
    QStringList Messages() const { return headless->Messages(); }
    bool HasMessage(const QString& Start) const
    {
        // The text may stand anywhere in a message, not only at its beginning: the check on the
        // document version looks for a part after the start.
        for (const QString& m : headless->Messages())
            if (m.contains(Start))
                return true;
        return false;
    }

    std::unique_ptr<TFixtureDatabase> fx;
    QTemporaryDir dir;
    std::shared_ptr<THeadlessUserInteraction> headless;
    std::shared_ptr<TRecordingStarter> starter;
    QStringList arguments;
    std::unique_ptr<TfrmMain> main;
};

TEST_P(Startup, StartsToTheMainWindowAndStoresTheSettingsAtShutDown)
{
    SetInstelling(QStringLiteral("wachtwoord"), QStringLiteral("ja"));
    SetInstelling(QStringLiteral("aanpassing_titelbalk"), QStringLiteral("Gemeente Jovik \u00e9\u00e9n"));
    // The settings string is read by position, counted from 0. Each change below replaces as many
    // characters as it writes, because a longer or shorter text would shift all that follows.
    QString settings = QString::fromLatin1(DefaultUserSettingString);
    settings.replace(11, 3, QStringLiteral("140")); // "Naam" 140 wide
    settings[9] = u'M';                             // start with the subjects with a permit
    settings[41] = u'1';                            // trays shown
    settings.replace(38, 2, QStringLiteral("01"));  // fast filter entry 1
    Exec(QStringLiteral("UPDATE GEBRUIKER SET INSTELLING = :s WHERE GEBRUIKERID = :id"),
         {{QStringLiteral("s"), settings}, {QStringLiteral("id"), fixture::Medewerker}});
    // Queued before the start: the login dialog is modal and would otherwise wait for an answer
    // that never comes.
    AnswerLogins({{QStringLiteral("medewerker"), QStringLiteral("welkom01")}});
    Start();
    ASSERT_FALSE(main->Closing()) << Messages().join(u'\n').toStdString();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
    EXPECT_EQ(main->frmInlog().ID(), fixture::Medewerker);
    EXPECT_EQ(Child<QComboBox>(*main, QStringLiteral("cbxGebruiker"))->currentText(),
              QLatin1String("Medewerker"));
    const QString full = QStringLiteral(JOVIK_FILE_VERSION);
    EXPECT_EQ(
        main->windowTitle(),
        QStringLiteral("Yolvarium %1 - Gemeente Jovik \u00e9\u00e9n").arg(full.left(full.lastIndexOf(u'.'))));
    EXPECT_TRUE(main->UserSettingsOK());
    EXPECT_EQ(main->LastStatus(), 992);
    EXPECT_EQ(Child<QTreeWidget>(*main, QStringLiteral("lstvBak"))->columnWidth(0), 140);
    EXPECT_EQ(Child<QComboBox>(*main, QStringLiteral("cbxFastFilter"))->currentText(),
              QLatin1String("Alcoholwet"));
    EXPECT_EQ(main->modData().FastFilter(), 1);
    EXPECT_EQ(main->modDataParent().Gebruikernummer(), fixture::Medewerker);
    EXPECT_EQ(main->modInstance().AfdelingNR(), fixture::Afdeling);
    EXPECT_FALSE(main->ActionManager().Suspended());
    // After a complete start the splash screen is gone; after a failed connection it is still
    // there, as the test of the failed starts shows.
    EXPECT_EQ(main->frmSplashScreen(), nullptr);
    EXPECT_TRUE(Child<QAction>(*main, QStringLiteral("acWerkbakken"))->isChecked());

    // The start edge's deadline moved a year ahead; the other states kept theirs.
    fx->Db().Refresh();
    const auto deadline = [this](int state) {
        TQueryHandle q =
            fx->Db().OpenQuery(QStringLiteral("SELECT DEADLINE FROM STATE WHERE STATEID = %1").arg(state));
        return FieldValueToDateTime(q->Value(0));
    };
    // The tolerance is one second, expressed in days, for what the backends round off when storing
    // a time. The expected moment is 2 April 2025, 10:30.
    EXPECT_NEAR(deadline(fixture::StateAanvraag), FixedNow + 365, 1.0 / 86400);
    EXPECT_NEAR(deadline(fixture::StateBesluiten), EncodeDateTime(2024, 4, 15, 0, 0, 0, 0), 1.0 / 86400);

    SaveFormAsPng(*main,
                  QStringLiteral("hoofdscherm-%1.png").arg(QString::fromStdString(BackendName(GetParam()))));

    // Meanwhile the users screen of this program switches on "Evenementen" (position 53).
    QString meanwhile = settings;
    // Index 52 is position 53 counted from 1. The change is made after the program has read its
    // settings, so shut-down meets a newer string than the one it started with.
    meanwhile[52] = u'1';
    YolDatabase().ExecuteSQLStatement(
        QStringLiteral("UPDATE GEBRUIKER SET INSTELLING = :s WHERE GEBRUIKERID = :id"),
        {{QStringLiteral("s"), meanwhile}, {QStringLiteral("id"), fixture::Medewerker}});
    YolDatabase().CommitRetaining();
    // Too wide for the three characters that a column has in the string; it is stored as 999.
    Child<QTreeWidget>(*main, QStringLiteral("lstvBak"))->setColumnWidth(1, 1200);
    main->close();
    EXPECT_FALSE(YolDatabase().Connected());
    const QString stored = Stored(fixture::Medewerker);
    ASSERT_EQ(stored.size(), 54);
    // The first column keeps its 140 and the second has the capped 999, three characters each.
    EXPECT_EQ(stored.mid(11, 6), QLatin1String("140999"));
    EXPECT_EQ(stored.mid(9, 1), QLatin1String("M"));
    EXPECT_EQ(stored.mid(38, 2), QLatin1String("01"));
    // The "1" written in the meantime is still there: shut-down may not put back the value that
    // was read at login.
    EXPECT_EQ(stored.mid(52, 2), QLatin1String("10"));
}

TEST_P(Startup, AGarbledSettingsStringStillStarts)
{
    SetInstelling(QStringLiteral("wachtwoord"), QStringLiteral("nee"));
    // Too short, with letters, a quote and a character outside ASCII where positions are expected.
    // The start must fall back to usable values, such as the first entry of the fast filter.
    Exec(QStringLiteral("UPDATE GEBRUIKER SET INSTELLING = :s WHERE GEBRUIKERID = :id"),
         {{QStringLiteral("s"), QStringLiteral("zz\u00e9'--999x")},
          {QStringLiteral("id"), fixture::Medewerker}});
    // With passwords switched off, the process owner gets in with an empty one.
    AnswerLogins({{QStringLiteral("medewerker"), QString()}});
    Start();
    ASSERT_FALSE(main->Closing()) << Messages().join(u'\n').toStdString();
    EXPECT_EQ(Child<QComboBox>(*main, QStringLiteral("cbxFastFilter"))->currentIndex(), 0);
    EXPECT_EQ(main->LastStatus(), 993);
}

TEST_P(Startup, EveryFailedStartClosesTheWindow)
{
    struct TCase {
        const char* Name;
        std::function<void()> Prepare;
        const char* Message; // empty: no message
    };
    // Prepare runs after SetUp and spoils one thing for the start. The first two cases write an
    // ini with a file name whatever the backend, so they fail on a database other than the
    // fixture's.
    const std::vector<TCase> cases = {
        {"missing folder", [this] { WriteIni(QStringLiteral("filename=/nonexistent/jovik/x/jovik.db\n")); },
         "Yol opstarten mislukt. Originele foutmelding:\r"},
        {"no schema",
         [this] { WriteIni(QStringLiteral("filename=%1\n").arg(dir.filePath(QStringLiteral("leeg.db")))); },
         "Yol opstarten mislukt. Originele foutmelding:\r"},
        {"version", [this] { Exec(QStringLiteral("UPDATE JOVERSIE SET VERSIENUMMER = '0.1'")); },
         "Versienummer van applicatie ("},
        {"cancel",
         [this] {
             AnswerLogins({{QString(), QString()}});
         },
         ""},
        {"three wrong",
         [this] {
             AnswerLogins({{QStringLiteral("medewerker"), QStringLiteral("a")},
                           {QStringLiteral("medewerker"), QStringLiteral("b")},
                           {QStringLiteral("medewerker"), QStringLiteral("c")}});
         },
         ""},
        {"docversie",
         [this] {
             // There is no docupdate folder in this case. The test of the pending updates uses the
             // same old version with an update file present, and there the start goes on.
             Exec(QStringLiteral("UPDATE JOVERSIE SET DOCVERSIE = '0.0.1'"));
             AnswerLogins({{QStringLiteral("medewerker"), QStringLiteral("welkom01")}});
         },
         "zijn nog niet bijgewerkt! Voer eerst de update uit."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // gtest has already called SetUp once; calling it again gives each case a new database,
        // ini and list of messages. The temporary folder is not renewed. TearDown is called at the
        // end of each case and once more by gtest after the last.
        SetUp();
        // A skip in the SetUp called here leaves only that function, so the loop has to stop
        // itself.
        if (IsSkipped())
            return;
        SetInstelling(QStringLiteral("wachtwoord"), QStringLiteral("ja"));
        c.Prepare();
        Start();
        if (std::string(c.Message).empty()) {
            EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
        } else {
            EXPECT_TRUE(HasMessage(QString::fromUtf8(c.Message))) << Messages().join(u'\n').toStdString();
        }
        if (std::string(c.Name) == "three wrong") {
            EXPECT_EQ(main->frmInlog().Poging(), 3);
        }
        if (std::string(c.Name) == "missing folder") {
            // The splash screen is still there and shows the phase in which the start broke off.
            ASSERT_NE(main->frmSplashScreen(), nullptr);
            EXPECT_EQ(main->frmSplashScreen()->FaseTekst(), QLatin1String("Starten database connectie"));
        }
        // Needed in every case: the window must close by itself whether or not a message was
        // given.
        ExpectClosesByTimer();
        if (std::string(c.Name) == "missing folder")
            SaveFormAsPng(*main->frmSplashScreen(), QStringLiteral("splash.png"));
        // A start without a login writes no settings string.
        if (std::string(c.Name) == "cancel" || std::string(c.Name) == "three wrong") {
            EXPECT_TRUE(Stored(fixture::Medewerker).isEmpty());
        }
        TearDown();
    }
}

TEST_P(Startup, FailuresThatLetTheStartGoOn)
{
    SetInstelling(QStringLiteral("wachtwoord"), QStringLiteral("ja"));
    // Switches the person registry on, so that the start reaches the coupling that throws.
    SetInstelling(QStringLiteral("gba_service_aan"), QStringLiteral("ja"));
    TStartOptions o = Options();
    o.Services.Gba = std::make_shared<TFailingGba>();
    o.Services.Instellingen = std::make_shared<TFailingFinalize>();
    AnswerLogins({{QStringLiteral("medewerker"), QStringLiteral("welkom01")}});
    Start(std::move(o));
    EXPECT_FALSE(main->Closing());
    // The message gives the program's own sentence and, on the next line, the text of the
    // exception.
    EXPECT_TRUE(
        HasMessage(QStringLiteral("Update van gekoppelde personen geeft een foutmelding:\r\nregistry weg")));
    main->close(); // the failing finalisation is logged; the program ends
    EXPECT_FALSE(YolDatabase().Connected());
    // The settings are stored in full although the finalisation threw.
    EXPECT_EQ(Stored(fixture::Medewerker).size(), 54);
}

TEST_P(Startup, ThePersonRegistryRunsAtStartAndShowsNewDeathsUnlessViewOnly)
{
    SetInstelling(QStringLiteral("wachtwoord"), QStringLiteral("ja"));
    SetInstelling(QStringLiteral("gba_service_aan"), QStringLiteral("ja"));
    // The coupling on the program's database, as the real start installs it.
    std::unique_ptr<TmodDataParent> data(CreateDataModule<TmodDataParent>(nullptr, nullptr));
    // The service is global and is built on data, so it may not outlive it. The reset at the end
    // of the test comes before data is destroyed; the checks in the loop are EXPECTs, so a failing
    // one does not skip it.
    CouplingServices().StUFbg = std::make_shared<TmodStUFbgKoppeling>(*data);
    // Adds a notification that is not yet processed, with a death three days before the fixed
    // clock.
    const auto melding = [this](int ID) {
        Exec(QStringLiteral(
                 "INSERT INTO STUFBGKENNISGEVING (STUFBGKENNISGEVINGID, KENNISGEVINGVERWERKT, "
                 "MUTATIESOORT, SLEUTELVERZENDEND, SLEUTELONTVANGEND, DATUMOVERLIJDEN) VALUES (:id, 0, "
                 "'W', 'REG-1', '123456782', :d)"),
             {{QStringLiteral("id"), ID}, {QStringLiteral("d"), QDateTime(QDate(2024, 3, 30), QTime(0, 0))}});
    };
    const struct {
        const char* Inlog;
        const char* Wachtwoord;
        int Gebruiker;
        bool Getoond;
    } cases[] = {{"medewerker", "welkom01", fixture::Medewerker, true},
                 {"inkijker", "inkijk01", fixture::Inkijker, false}};
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Inlog);
        // Each start gets a notification of its own, 1 for the first user and 2 for the second, so
        // the second check cannot pass on the work of the first start.
        melding(++id);
        auto gba = std::make_shared<TOverledenenGba>();
        TStartOptions o = Options();
        o.Services.Gba = gba;
        AnswerLogins({{QString::fromLatin1(c.Inlog), QString::fromLatin1(c.Wachtwoord)}});
        Start(std::move(o));
        EXPECT_FALSE(main->Closing());
        fx->Db().Refresh();
        EXPECT_EQ(
            fx->Db().GetInteger(QStringLiteral("SELECT KENNISGEVINGVERWERKT FROM STUFBGKENNISGEVING WHERE "
                                               "STUFBGKENNISGEVINGID = :id"),
                                {{QStringLiteral("id"), id}}, -1),
            1);
        // Both users have the notification processed; only the approval form depends on who logs
        // in, and for the view-only user the list stays empty.
        EXPECT_EQ(gba->Getoond, c.Getoond ? QList<int>{c.Gebruiker} : QList<int>{});
        main->close();
        main.reset();
        // The deaths stay open until they are approved.
        Exec(QStringLiteral("UPDATE STUFBGWIJZIGING SET GEACCORDEERD = :nu"),
             {{QStringLiteral("nu"), QDateTime(QDate(2024, 4, 2), QTime(10, 0))}});
    }
    ResetCouplingServices();
}

TEST_P(Startup, PendingDocumentUpdates)
{
    Exec(QStringLiteral("UPDATE JOVERSIE SET DOCVERSIE = '0.0.1'"));
    SetInstelling(QStringLiteral("wachtwoord"), QStringLiteral("ja"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("docupdate")));
    // Opening creates an empty file and the temporary object closes it at once; the file only has
    // to exist.
    QFile(dir.filePath(QStringLiteral("docupdate/update1.xml"))).open(QIODevice::WriteOnly);

    // A normal user is told and works on; nothing is started.
    AnswerLogins({{QStringLiteral("medewerker"), QStringLiteral("welkom01")}});
    Start();
    EXPECT_FALSE(main->Closing());
    EXPECT_TRUE(HasMessage(QStringLiteral("laat een adminstrator inloggen om de update uit te voeren.")));
    EXPECT_TRUE(starter->Started.isEmpty());
    main->close();
    main.reset();
    // Otherwise the checks below could find a message from the first start.
    headless->ClearMessages();

    // An administrator starts the updater from the program's folder; a missing one is only told.
    AnswerLogins({{QStringLiteral("beheerder"), QStringLiteral("beheer-test")}});
    Start();
    EXPECT_FALSE(main->Closing());
    EXPECT_TRUE(HasMessage(QStringLiteral("DocumentUpdate wordt gestart.")));
    EXPECT_TRUE(HasMessage(QStringLiteral("kan niet worden gestart")));
    // The starter would have reported success, so the message about the failed start comes from
    // the program, which did not call it.
    EXPECT_TRUE(starter->Started.isEmpty());
    main->close();
    main.reset();

    // An empty file is enough, since the recording starter runs nothing.
    QFile(dir.filePath(QStringLiteral("Inkmend_ora"))).open(QIODevice::WriteOnly);
    AnswerLogins({{QStringLiteral("beheerder"), QStringLiteral("beheer-test")}});
    Start();
    EXPECT_FALSE(main->Closing());
    // Exactly one start, by full path; nothing follows the bar because no arguments are passed.
    EXPECT_EQ(starter->Started, QStringList{dir.filePath(QStringLiteral("Inkmend_ora")) + u'|'});
}

TEST_P(Startup, DoLogOnlyForExactlyTrueAndTheEDocsFolder)
{
    SetInstelling(QStringLiteral("wachtwoord"), QStringLiteral("nee"));
    SetInstelling(QStringLiteral("log_directory"), dir.filePath(QStringLiteral("log")));
    SetInstelling(QStringLiteral("edocs_koppeling"), QStringLiteral("ja"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("log")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("appdata/yoledocs")));
    // Left from an earlier run: the start must clear this folder, but not the file beside it,
    // which is checked as well.
    QFile(dir.filePath(QStringLiteral("appdata/yoledocs/oud.pdf"))).open(QIODevice::WriteOnly);
    QFile(dir.filePath(QStringLiteral("appdata/blijft.txt"))).open(QIODevice::WriteOnly);

    // The value must be exactly "true", so this does not switch logging on. The name before the
    // "=" may be in any case, as the second start shows.
    arguments = {QStringLiteral("DoLog=TRUE")};
    AnswerLogins({{QStringLiteral("medewerker"), QString()}});
    Start();
    EXPECT_FALSE(Child<QAction>(*main, QStringLiteral("acLogging"))->isChecked());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("appdata/yoledocs/oud.pdf"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("appdata/blijft.txt"))));
    main->close();
    main.reset();

    arguments = {QStringLiteral("dolog=true")};
    AnswerLogins({{QStringLiteral("medewerker"), QString()}});
    Start();
    EXPECT_TRUE(Child<QAction>(*main, QStringLiteral("acLogging"))->isChecked());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("log/jovlog.txt"))));
    // Logging by argument switches on only part of the types: the XML type stays off.
    EXPECT_TRUE(Log().LogTypes().Contains(ltImportant));
    EXPECT_FALSE(Log().LogTypes().Contains(ltXML));
}

TEST_P(Startup, ChangingTheUserFollowsTheLoginRule)
{
    SetInstelling(QStringLiteral("wachtwoord"), QStringLiteral("nee"));
    AnswerLogins({{QStringLiteral("medewerker"), QString()}});
    Start();
    ASSERT_FALSE(main->Closing()) << Messages().join(u'\n').toStdString();
    auto* combo = Child<QComboBox>(*main, QStringLiteral("cbxGebruiker"));
    // Selecting an entry from code does not close the list the way a user would, so the handler is
    // called directly. A name that is not in the list gives index -1 and would leave nothing
    // selected.
    const auto choose = [&](const char* naam) {
        combo->setCurrentIndex(combo->findText(QString::fromLatin1(naam)));
        main->cbxGebruikerCloseUp();
    };
    // Passwords off: another user than the process owner needs that user's password.
    AnswerLogins({{QStringLiteral("inkijker"), QStringLiteral("fout")}});
    choose("Inkijker");
    EXPECT_TRUE(HasMessage(QStringLiteral("Wachtwoord is verplicht")));
    EXPECT_EQ(main->frmInlog().ID(), fixture::Medewerker);
    // A refused change must also put the list back, or it would show another user than the one who
    // is logged in.
    EXPECT_EQ(combo->currentText(), QLatin1String("Medewerker"));
    EXPECT_EQ(Stored(fixture::Medewerker).size(), 54); // stored before the change
    AnswerLogins({{QStringLiteral("inkijker"), QStringLiteral("inkijk01")}});
    choose("Inkijker");
    EXPECT_EQ(main->frmInlog().ID(), fixture::Inkijker);
    EXPECT_TRUE(main->frmInlog().IsInkijk());
    // The data module has to follow the login, or work would still be done under the previous
    // user's number.
    EXPECT_EQ(main->modDataParent().Gebruikernummer(), fixture::Inkijker);
    EXPECT_TRUE(main->UserSettingsOK());
}

// Supplies the backends as parameter values, so each TEST_P above runs once for every backend in
// the list.
INSTANTIATE_TEST_SUITE_P(Backends, Startup, ::testing::ValuesIn(AllBackends()), BackendNamePrinter());

} // namespace
