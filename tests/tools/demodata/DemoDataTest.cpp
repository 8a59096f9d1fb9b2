// The demo: the tool makes its database in a temporary folder, refuses to overwrite one, leaves
// nothing after a failure; every login finds its own work in the trays, by the processes' open
// states alone, with the rights its dossier pages need; every template fills for every company.
#include "common/UserInteraction.h"
#include "common/Win1252.h"
#include "common/controls/uFormUtil.h"
#include "common/dmInstance.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "common/uPasswordHash.h"
#include "desk/main/fmMain.h"
#include "desk/main/uUserSettingsString.h"
#include "domain/dmData.h"
#include "domain/dmDataParent.h"
#include "domain/dmHistory.h"
#include "domain/dmProcesControl.h"
#include "printengine/uTekstproductie.h"
#include "tests/printengine/RtfCheck.h"
#include "tests/support/ScreenSupport.h"
#include "tools/demodata/uDemoData.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using namespace testsupport;

// Gives each test a temporary folder and at most one open connection. FDb is declared after FDir
// and so destroyed before it: the database is let go before its folder is removed.
class DemoDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        SetUserInteraction(FHeadless);
    }
    void TearDown() override
    {
        // A test may never have called Open, which leaves FDb null, or may have closed the
        // connection itself.
        if (FDb && FDb->Connected())
            FDb->DisConnect();
        // A new object takes the place of the fixture's, so that nothing one test left in it
        // reaches the next.
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
    }
    // The sources come from paths set at compile time, while the database goes into the temporary
    // folder, so a run leaves the source tree alone. A test that wants to replace a database or
    // use another script changes the returned copy.
    TDemoOptions Options(const QString& File = QString())
    {
        TDemoOptions o;
        o.DatabaseFile = File.isEmpty() ? FDir.filePath(QStringLiteral("jovik.db")) : File;
        o.ModelFolder = QStringLiteral(JOVIK_DEMO_MODELS);
        o.TemplateFolder = QStringLiteral(JOVIK_DEMO_SOURCE "/sjablonen");
        o.WorkflowScript = QStringLiteral(JOVIK_DEMO_SOURCE "/workflow.sql");
        return o;
    }
    // Each call puts a new connection in FDb and destroys the one before, so a reference from an
    // earlier call must not be used any more.
    TYolDatabase& Open(const QString& File)
    {
        FDb = std::make_unique<TYolDatabase>();
        FDb->SetDatabaseName(QStringLiteral("demotest"));
        FDb->SetBackend(dbSQLite);
        FDb->SetDatabaseString(File);
        FDb->Connect();
        return *FDb;
    }
    // The fallback of -999 is a value no count can have, so a query that falls back to it is not
    // taken for a count of zero.
    int Int(const QString& Sql) { return FDb->GetInteger(Sql, -999); }
    // An unreadable file gives an empty hash, and two of those would compare equal; a test that
    // compares hashes must first make sure that one of them is not empty.
    static QByteArray Hash(const QString& File)
    {
        QFile f(File);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                           : QByteArray();
    }
    // The pattern also matches files beside the database, such as "jovik.db-wal", and hidden files
    // are listed too, so a half-made copy under such a name shows up. The demo folder is no file
    // and is not listed.
    QStringList Leftovers() const
    {
        return QDir(FDir.path()).entryList({QStringLiteral("*.db*")}, QDir::Files | QDir::Hidden);
    }

    QTemporaryDir FDir;
    std::shared_ptr<THeadlessUserInteraction> FHeadless = std::make_shared<THeadlessUserInteraction>();
    std::unique_ptr<TYolDatabase> FDb;
};

// Checks the result in three rounds: the row counts, the logins with their passwords, and the
// folders with the files the workflow steps and letters need.
TEST_F(DemoDataTest, MakesTheMunicipalityWithItsWorkflowAndFolders)
{
    const TDemoResult r = MakeDemoDatabase(Options());
    EXPECT_EQ(r.DatabaseFile, FDir.filePath(QStringLiteral("jovik.db")));
    EXPECT_EQ(r.DemoFolder, FDir.filePath(QStringLiteral("demo")));
    EXPECT_EQ(Leftovers(), QStringList{QStringLiteral("jovik.db")});
    TYolDatabase& db = Open(r.DatabaseFile);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM STADSDEEL"), 2);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM BEDRIJF"), 9);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM SUBPERSOON"), 1);
    // Counts companies and not rows: 9 here against the 9 rows of BEDRIJF means that no company is
    // without opening hours.
    EXPECT_EQ(Int("SELECT COUNT(DISTINCT BEDRIJFNR) FROM BEDRIJFOPTIJDEN"), 9);
    EXPECT_GE(Int("SELECT COUNT(*) FROM TERRAS"), 1);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM STEP WHERE WORKFLOW = 'dh.mdlwf'"), 4);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM STEP WHERE WORKFLOW = 'hh.mdlwf'"), 2);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM DOCUMENTBESCHRIJVING"), 4);
    // Every login with a password logs in as the login checks it; the kinds are as printed.
    for (const TDemoLogin& l : r.Logins) {
        SCOPED_TRACE(l.Login.toStdString());
        const QString stored =
            db.GetText(QStringLiteral("SELECT PASWOORD FROM GEBRUIKER WHERE INLOGNAAM = :n"),
                       {{QStringLiteral("n"), l.Login}});
        ASSERT_FALSE(stored.isEmpty());
        // A login listed with "-" has no password to try; for it the stored value only has to be
        // there.
        if (l.Password != u"-") {
            // The password is put in lower case first, so the stored hash must be that of the
            // lower-case form; a hash of a password with capitals as typed would fail here.
            EXPECT_TRUE(CheckPassword(l.Password.toLower(), stored));
            EXPECT_FALSE(CheckPassword(QStringLiteral("fout"), stored));
        }
    }
    EXPECT_EQ(Int("SELECT GEBRUIKERTYPE FROM GEBRUIKER WHERE INLOGNAAM = 'beheerder'"), 1);
    EXPECT_EQ(Int("SELECT GEBRUIKERTYPE FROM GEBRUIKER WHERE INLOGNAAM = 'ingrid'"), 2);
    // The area settings name the demo's folders, which hold the models and templates.
    for (const char* naam : {"kennisbestanden", "bronbestanden", "doelbestanden", "log_directory"}) {
        const QString folder = db.GetText(
            QStringLiteral(
                "SELECT g.WAARDE FROM GEBIEDINST g JOIN INSTELLING i ON i.INSTELLINGID = g.INSTELLINGNR "
                "WHERE g.GEBIEDNR = 1 AND i.NAAM = :n"),
            {{QStringLiteral("n"), QString::fromLatin1(naam)}});
        // The folder must lie under this run's demo folder, which would show a path that was
        // copied from elsewhere and left as it was.
        EXPECT_TRUE(folder.startsWith(r.DemoFolder)) << naam;
        EXPECT_TRUE(QDir(folder).exists()) << naam;
    }
    // Each model must exist as a file and be named by exactly one step. The six models fit the 4 +
    // 2 steps counted above, so a new step with a model of its own needs changes in both places.
    for (const char* model : {"demo_aanvraag", "demo_ontvangst", "demo_beoordeling", "demo_besluit",
                              "demo_controle", "demo_handhaving"}) {
        EXPECT_TRUE(QFile::exists(r.DemoFolder + "/modellen/" + model + ".mdl")) << model;
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM STEP WHERE MODEL = '%1'").arg(model)), 1) << model;
    }
    // The header and footer are files of their own beside the four letters; the letters are later
    // expected to contain the text of both.
    for (const char* sjabloon :
         {"ontvangstbevestiging", "verlening", "weigering", "waarschuwing", "header", "footer"})
        EXPECT_TRUE(QFile::exists(r.DemoFolder + "/bronbestanden/" + sjabloon + ".rtf")) << sjabloon;
}

// Goes through three cases on the same file: refused because it exists, replaced on request, and
// refused again because it is in use. The hashes show that a refusal left the file byte for byte
// as it was.
TEST_F(DemoDataTest, ASecondRunRefusesUnlessToldToReplace)
{
    const TDemoResult r = MakeDemoDatabase(Options());
    const QByteArray before = Hash(r.DatabaseFile);
    ASSERT_FALSE(before.isEmpty());
    // Caught by hand because the message is checked too; FAIL() leaves the test when nothing was
    // thrown.
    try {
        MakeDemoDatabase(Options());
        FAIL() << "no refusal";
    } catch (const EDemoData& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("De database %1 bestaat al; gebruik --vervang om haar te vervangen.")
                      .arg(r.DatabaseFile));
    }
    EXPECT_EQ(Hash(r.DatabaseFile), before);
    EXPECT_EQ(Leftovers(), QStringList{QStringLiteral("jovik.db")});
    // Replacing makes it anew: a row added since is gone.
    Open(r.DatabaseFile).ExecuteSQLStatement(QStringLiteral("DELETE FROM BEDRIJFOPTIJDEN"));
    // The deletion has to be committed and the connection closed before the next run: an open
    // database is refused even with Vervang set.
    FDb->CommitRetaining();
    FDb->DisConnect();
    TDemoOptions o = Options();
    o.Vervang = true;
    MakeDemoDatabase(o);
    Open(r.DatabaseFile);
    // The table emptied above is full again, with 63 rows for 9 companies, or 7 for each on
    // average. Rows that survived from the old file could not give this number.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM BEDRIJFOPTIJDEN"), 63);
    // A database still open (its log beside it) is not replaced.
    const QByteArray open = Hash(r.DatabaseFile);
    // The connection opened just above is left open on purpose, since SQLite clears the log away
    // when the last connection closes. Without the log the refusal below would have nothing to
    // rest on, hence the ASSERT.
    ASSERT_TRUE(QFile::exists(r.DatabaseFile + "-wal"));
    // The options still have Vervang set, so this refusal comes from the open database and not
    // from the file being there.
    EXPECT_THROW(MakeDemoDatabase(o), EDemoData);
    EXPECT_EQ(Hash(r.DatabaseFile), open);
}

// Makes the tool fail at two points, at the folders and in the middle of the workflow script, and
// expects after each that no database file or companion of one remains.
TEST_F(DemoDataTest, AFolderThatCannotBeMadeLeavesNoDatabase)
{
    // The demo folder's place is taken by a file (permissions do not stop root).
    QFile blocker(FDir.filePath(QStringLiteral("demo")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        MakeDemoDatabase(Options());
        FAIL() << "no error";
    } catch (const EDemoData& e) {
        // The message names the subfolder "modellen", the path that could not be made because
        // "demo" is a file here.
        EXPECT_EQ(e.Message(), QStringLiteral("De demomap %1/modellen kan niet worden gemaakt.")
                                   .arg(FDir.filePath(QStringLiteral("demo"))));
    }
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(u' ').toStdString();
    // A workflow script that fails halfway leaves no database either.
    QFile::remove(blocker.fileName());
    QFile bad(FDir.filePath(QStringLiteral("kapot.sql")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The first statement is meant to succeed and the second names a table that does not exist, so
    // the failure comes when the database already has contents to clear away.
    bad.write("INSERT INTO STATELIST (STATELISTID, DESCRIPTION) VALUES (1, 'A');\nINSERT INTO GEENTABEL "
              "VALUES (1);\n");
    bad.close();
    TDemoOptions o = Options();
    o.WorkflowScript = bad.fileName();
    EXPECT_THROW(MakeDemoDatabase(o), EDemoData);
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(u' ').toStdString();
}

// Looks a setting up by its name for area 1, the area whose folders and tray settings these tests
// read.
QString Setting(TYolDatabase& Db, const char* Naam)
{
    return Db.GetText(
        QStringLiteral("SELECT g.WAARDE FROM GEBIEDINST g JOIN INSTELLING i ON i.INSTELLINGID = "
                       "g.INSTELLINGNR WHERE g.GEBIEDNR = 1 AND i.NAAM = :n"),
        {{QStringLiteral("n"), QString::fromLatin1(Naam)}});
}

// An unknown login gives -1, so a misspelt name in a table of cases does not turn into the number
// of another user.
int UserID(TYolDatabase& Db, const char* Login)
{
    return Db.GetInteger(QStringLiteral("SELECT GEBRUIKERID FROM GEBRUIKER WHERE INLOGNAAM = :n"),
                         {{QStringLiteral("n"), QString::fromLatin1(Login)}}, -1);
}

// The companies of a tray as the main window lists them for a login: its stored settings
// string (every user's subjects only with "T" where the area allows it), its product filter
// and the domain's tray statement.
QStringList Tray(TYolDatabase& Db, const char* Login, int Tray)
{
    std::unique_ptr<TmodData> data(CreateDataModule<TmodData>(nullptr, &Db));
    const int user = UserID(Db, Login);
    const TUserSettingsString settings = ReadUserSettingsString(
        Db.GetText(QStringLiteral("SELECT INSTELLING FROM GEBRUIKER WHERE GEBRUIKERID = %1").arg(user)));
    // Gathers the product types of every filter that the user's settings string has on; a filter
    // that is off adds nothing, and a type named by two filters is in the set once.
    TCurrentProduktTypes types;
    for (const TFilterAction& f : FilterActions())
        if (settings.FilterOn(f))
            for (int t : f.ProduktTypes)
                types.Include(static_cast<TCurrentProduktType>(t));
    // The user, the types and the two switches have to be set before ActivateBedrijfStatusList is
    // called, as the statement it returns is run as it is.
    data->SetGebruikernummer(user);
    data->SetCurrentProduktType(types);
    // The two area settings lean opposite ways. All subjects are shown only when the user's own
    // flag is on and the area says exactly "ja"; the filter below is on unless the area says
    // exactly "nee", so an empty value leaves it on.
    data->SetShowAllBedrijven(settings.ToonAlleSubjecten && Setting(Db, "toon_alle_bedrijven") == u"ja");
    data->SetFilterInStatusBak(Setting(Db, "filter_in_statusbak") != u"nee");
    QStringList names;
    TQueryHandle q = Db.OpenQuery(data->ActivateBedrijfStatusList(Tray));
    for (q->First(); !q->Eof(); q->Next())
        names << q->FieldByName(QStringLiteral("NAAM")).toString();
    // Sorted because the order of the tray is not what is tested; the expected names are sorted in
    // the same way before the comparison.
    names.sort();
    return names;
}

// Checks first that the processes stand where open states put them, then the trays of every login,
// and last the settings that make the logins differ.
TEST_F(DemoDataTest, EveryLoginFindsItsOwnWorkInTheTraysByTheOpenStatesAlone)
{
    const TDemoResult r = MakeDemoDatabase(Options());
    TYolDatabase& db = Open(r.DatabaseFile);
    // A process's position is its set of open states: one each, none executed.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM STATE WHERE EXECUTED IS NOT NULL OR EXECUTED_TS IS NOT NULL"), 0);
    // Counts the processes that do not have exactly one state. The state must match on process and
    // on subject, so one that names the wrong subject counts as missing and fails the test too.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM PROCES p WHERE (SELECT COUNT(*) FROM STATE s WHERE s.PROCESNR = "
                  "p.PROCESID AND s.ENTITY = p.SUBJECTNR) <> 1"),
              0);
    // The six lists together name nine different companies, as many as the demo has: 2 + 3 + 1 + 1
    // + 1 + 1. A company added to the demo belongs in one of them.
    const QStringList aanvraag = {"Café De Hoek", "Restaurant De Linde"};
    const QStringList controle = {"Eetcafé Het Anker", "Hotel Zonneveld", "Slijterij De Druif"};
    const QStringList weigeren = {"Snackbar 't Hoekje"};
    const QStringList sport = {"Sportkantine VV Jovik"};
    const QStringList zwaan = {"Grand Café De Zwaan"};
    const QStringList nachtegaal = {"Bar Nachtegaal"};
    // An empty list is an expectation as well: the tray must then show nothing. The rows of
    // "ingrid" are the sums of the others' rows, as in tray 1, where the two of "vera" and the one
    // of "beheerder" make three.
    const struct {
        const char* Login;
        int Tray;
        QStringList Namen;
    } cases[] = {
        {"vera", 1, aanvraag},
        {"vera", 2, controle},
        {"vera", 6, weigeren},
        {"vera", 12, {}},
        {"hans", 1, {}},
        {"hans", 2, zwaan},
        {"hans", 6, {}},
        {"hans", 12, nachtegaal},
        // The view-only user sees every user's subjects.
        {"ingrid", 1, aanvraag + sport},
        {"ingrid", 2, controle + zwaan},
        {"ingrid", 6, weigeren},
        {"ingrid", 12, nachtegaal},
        {"beheerder", 1, sport},
        {"beheerder", 2, {}},
        {"beheerder", 12, {}},
    };
    for (const auto& c : cases) {
        QStringList expected = c.Namen;
        expected.sort();
        EXPECT_EQ(Tray(db, c.Login, c.Tray), expected) << c.Login << " tray " << c.Tray;
    }
    // The area allows all subjects to everyone, so what keeps the other logins to their own work
    // is the flag in each user's settings, checked below.
    EXPECT_EQ(Setting(db, "toon_alle_bedrijven"), QStringLiteral("ja"));
    for (const char* login : {"beheerder", "vera", "hans", "ingrid"}) {
        SCOPED_TRACE(login);
        const QString stored = db.GetText(
            QStringLiteral("SELECT INSTELLING FROM GEBRUIKER WHERE GEBRUIKERID = %1").arg(UserID(db, login)));
        // The length is asserted before the string is taken apart, so a wrong length is reported
        // as such and not as a wrong setting.
        ASSERT_EQ(stored.size(), 54);
        const TUserSettingsString settings = ReadUserSettingsString(stored);
        EXPECT_EQ(settings.ToonAlleSubjecten, QLatin1String(login) == u"ingrid");
        EXPECT_TRUE(settings.Werkbakken);
    }
}

// Compares the codes in the flag history of a process with the steps it should have finished, and
// the edge of its one open state with the place where those steps should have left it.
TEST_F(DemoDataTest, TheRoadAProcessWalkedIsItsFlagHistory)
{
    const TDemoResult r = MakeDemoDatabase(Options());
    TYolDatabase& db = Open(r.DatabaseFile);
    // The company alone does not point out a process: "Bar Nachtegaal" is listed for product 1 and
    // for product 19, so each row is found by name and product together.
    const struct {
        const char* Naam;
        int Produkt;
        QStringList Codes; // in the order the finished steps wrote them
        int Edge;          // where the process stands
    } cases[] = {
        {"Restaurant De Linde", 1, {"edge_dh_ontvangst"}, 2},
        {"Eetcafé Het Anker", 1, {"edge_dh_ontvangst", "edge_dh_beoordelen"}, 3},
        {"Snackbar 't Hoekje", 1, {"edge_dh_ontvangst", "edge_dh_beoordelen", "edge_dh_weigeren"}, 5},
        // The decision ended the workflow: back on the start edge, the permit granted.
        {"Bar Nachtegaal", 1, {"edge_dh_ontvangst", "edge_dh_beoordelen", "edge_dh_verlenen"}, 1},
        {"Bar Nachtegaal", 19, {"hh2_0b-1"}, 7},
        {"Grand Café De Zwaan", 19, {}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Naam) + " " + std::to_string(c.Produkt));
        const int proces = db.GetInteger(
            QStringLiteral(
                "SELECT p.PROCESID FROM PROCES p JOIN SUBJECT s ON s.SUBJECTID = p.SUBJECTNR WHERE "
                "s.NAAM = :n AND p.PRODUKTTYPENR = %1")
                .arg(c.Produkt),
            {{QStringLiteral("n"), QString::fromUtf8(c.Naam)}}, -1);
        // The lookup gives -1 when no process fits; stopping here keeps the queries below from
        // running with that number.
        ASSERT_GT(proces, 0);
        QStringList codes;
        QString eerste;
        QVariant laatste;
        TQueryHandle q = db.OpenQuery(
            QStringLiteral(
                "SELECT CODE, BESCHRIJVING, DEADLINE FROM VLAGHISTORIE WHERE PROCESNR = %1 ORDER BY "
                "VLAGHISTORIEID")
                .arg(proces));
        // The rows come in the order of their ids. The first description that is not empty is
        // kept, while the deadline is overwritten by each row and ends as that of the last one.
        for (q->First(); !q->Eof(); q->Next()) {
            codes << q->FieldByName(QStringLiteral("CODE")).toString();
            if (eerste.isEmpty())
                eerste = q->FieldByName(QStringLiteral("BESCHRIJVING")).toString();
            laatste = q->FieldByName(QStringLiteral("DEADLINE"));
        }
        EXPECT_EQ(codes, c.Codes);
        EXPECT_EQ(Int(QStringLiteral("SELECT EDGENR FROM STATE WHERE PROCESNR = %1").arg(proces)), c.Edge);
        if (c.Produkt == 1) {
            EXPECT_EQ(eerste, QStringLiteral("Aanvraag (Vera Vergunning)"));
        }
        // The last step's line carries the deadline of the state it set.
        if (c.Edge != 1 && c.Edge != 6) {
            EXPECT_EQ(
                laatste.toString(),
                db.GetText(QStringLiteral("SELECT DEADLINE FROM STATE WHERE PROCESNR = %1").arg(proces)));
        }
    }
    // Exactly one permit must exist for this company, and it must stay valid beyond the day it was
    // granted; equal or missing dates would give 0.
    EXPECT_EQ(
        Int("SELECT COUNT(*) FROM VERGUNNING v JOIN SUBJECT s ON s.SUBJECTID = v.SUBJECTNR WHERE s.NAAM = "
            "'Bar Nachtegaal' AND v.GELDIGHEIDSDATUM > v.VERLENINGDATUM"),
        1);
}

// Asks the rights through GebruikerHasCode, with one user after the other set on the same module.
TEST_F(DemoDataTest, EveryLoginHasTheRightsItsDossierPagesAndStepsNeed)
{
    const TDemoResult r = MakeDemoDatabase(Options());
    TYolDatabase& db = Open(r.DatabaseFile);
    std::unique_ptr<TmodDataParent> mod(CreateDataModule<TmodDataParent>(nullptr, &db));
    QStringList pages;
    // Makes the codes bt0 to bt27 and pt0 to pt13, 28 + 14 = 42 in all; a page added to the
    // dossier needs a higher bound here.
    for (int i = 0; i <= 27; ++i)
        pages << QStringLiteral("bt%1").arg(i);
    for (int i = 0; i <= 13; ++i)
        pages << QStringLiteral("pt%1").arg(i);
    // The numbers are the expected answers of GebruikerHasCode. Pages holds for all 42 page codes
    // alike, so "ingrid" must be refused each of them; the other two are the rights on the two
    // workflows.
    const struct {
        const char* Login;
        int Pages, DrankHoreca, Handhaving;
    } cases[] = {{"beheerder", 1, 1, 1}, {"vera", 1, 1, 0}, {"hans", 1, 1, 1}, {"ingrid", 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Login);
        // The answers depend on the user set here, so this has to come before the questions of
        // each round.
        mod->SetGebruikernummer(UserID(db, c.Login));
        for (const QString& page : pages)
            EXPECT_EQ(mod->GebruikerHasCode(page), c.Pages) << page.toStdString();
        EXPECT_EQ(mod->GebruikerHasCode(QStringLiteral("dh.mdlwf")), c.DrankHoreca);
        EXPECT_EQ(mod->GebruikerHasCode(QStringLiteral("hh.mdlwf")), c.Handhaving);
    }
    // The administrator works at a department, so his steps are his to take.
    EXPECT_EQ(Int("SELECT INSTANTIENR FROM GEBRUIKER WHERE INLOGNAAM = 'beheerder'"),
              Int("SELECT INSTANTIEID FROM INSTANTIE WHERE REGIO = 'Vergunningen'"));
}

// Follows the two product 19 processes of "hans" into the tables behind them: one company with a
// violation found, one with inspections only listed and a lower level.
TEST_F(DemoDataTest, TheInspectorHasASupervisionAndAnEnforcementCaseOfHisOwn)
{
    const TDemoResult r = MakeDemoDatabase(Options());
    TYolDatabase& db = Open(r.DatabaseFile);
    const int hans = UserID(db, "hans");
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM PROCES WHERE PRODUKTTYPENR = 19 AND GEBRUIKERNR = %1")
                      .arg(hans)),
              2);
    // The enforcement case: the inspection of its case with the violation found, as the
    // dossier's enforcement page reads them, and the company on the attention level.
    const int nachtegaal = Int("SELECT SUBJECTID FROM SUBJECT WHERE NAAM = 'Bar Nachtegaal'");
    // Relies on the company having one process of product 19; its process of product 1 is kept out
    // by the condition on the product.
    const int zaak =
        Int(QStringLiteral("SELECT ZAAKNR FROM PROCES WHERE SUBJECTNR = %1 AND PRODUKTTYPENR = 19")
                .arg(nachtegaal));
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM ZAAK WHERE ZAAKID = %1 AND REGISTRATIENUMMER LIKE 'HH-%'")
                .arg(zaak)),
        1);
    // Joins three columns into one text, so a single comparison covers the kind of violation, its
    // TREDE of 1 and the status "verwerkt". The inner joins give no row unless inspection,
    // violation and kind are linked, and the case number ties the inspection to the case found
    // above.
    EXPECT_EQ(
        db.GetText(QStringLiteral(
                       "SELECT t.BESCHRIJVING || ' ' || o.TREDE || ' ' || c.STATUS FROM CONTROLE c JOIN "
                       "OVERTREDING o ON o.CONTROLENR = c.CONTROLEID JOIN OVERTREDINGTYPE t ON "
                       "t.OVERTREDINGTYPEID = o.OVERTREDINGTYPENR WHERE c.SUBJECTNR = %1 AND c.ZAAKNR = %2")
                       .arg(nachtegaal)
                       .arg(zaak)),
        QStringLiteral("Open na sluitingstijd 1 verwerkt"));
    // No inspection waits as "nieuw" for the start-up update of the outside inspection system.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM CONTROLE WHERE STATUS = 'nieuw'"), 0);
    // The supervision: the inspections the supervision page lists, the level it shows.
    const int zwaan = Int("SELECT SUBJECTID FROM SUBJECT WHERE NAAM = 'Grand Café De Zwaan'");
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM TOEZICHT WHERE SUBJECTNR = %1").arg(zwaan)), 2);
    EXPECT_EQ(Int(QStringLiteral("SELECT TOEZICHTSNIVEAU FROM BEDRIJF WHERE SUBJECTNR = %1").arg(zwaan)), 2);
    EXPECT_EQ(Int(QStringLiteral("SELECT TOEZICHTSNIVEAU FROM BEDRIJF WHERE SUBJECTNR = %1").arg(nachtegaal)),
              3);
}

// Reads the help page from the path the tool itself gives and checks its name, its encoding and
// its four headings.
TEST_F(DemoDataTest, TheHelpPageNamesTheTraysTheDossierAStepAndTheLetter)
{
    QFile help(DemoHelpFile());
    ASSERT_TRUE(help.open(QIODevice::ReadOnly)) << DemoHelpFile().toStdString();
    EXPECT_EQ(QFileInfo(help).fileName(), QStringLiteral("JovikHelp.html"));
    const QByteArray bytes = help.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder does its work when its result is turned into a QString, so the text must be made
    // before hasError() is asked.
    const QString text = utf8(bytes);
    EXPECT_FALSE(utf8.hasError());
    EXPECT_TRUE(text.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    // The headings are matched with their tags, so an h2 with an attribute, or the same words in
    // running text, would not do.
    for (const char* kop :
         {"De werkbakken", "Het dossier van een bedrijf", "Een processtap uitvoeren", "De brieven"})
        EXPECT_TRUE(text.contains(QStringLiteral("<h2>%1</h2>").arg(QLatin1String(kop)))) << kop;
}

// The managers of the company as the print data's loop reads them.
QString Leidinggevenden(TYolDatabase& Db, int Subject)
{
    // Only persons with role 1 are taken, and the order by id keeps the list the same from run to
    // run.
    TQueryHandle q =
        Db.OpenQuery(QStringLiteral("SELECT p.VOORLETTERS, p.TUSSENVOEGSEL, p.ACHTERNAAM FROM "
                                    "ROLPERSOON r JOIN PERSOON p ON p.PERSOONID = r.PERSOONNR "
                                    "WHERE r.SUBJECTNR = %1 AND r.ROLNR = 1 ORDER BY p.PERSOONID")
                         .arg(Subject));
    QString xml = QStringLiteral("<prints><leidinggevenden>");
    for (q->First(); !q->Eof(); q->Next()) {
        // Empty parts are left out before the join, so initials and a surname without a prefix get
        // one space between them and not two.
        QStringList naam;
        for (const char* f : {"VOORLETTERS", "TUSSENVOEGSEL", "ACHTERNAAM"})
            if (const QString v = q->FieldByName(QLatin1String(f)).toString(); !v.isEmpty())
                naam << v;
        // A name with "&" or "<" would otherwise break the XML that is parsed from this text.
        xml += QStringLiteral("<leidinggevende><naam>%1</naam></leidinggevende>")
                   .arg(XMLEscape(naam.join(u' ')));
    }
    // A company without managers gives an empty list element, which is still a whole document to
    // parse.
    return xml + QStringLiteral("</leidinggevenden></prints>");
}

// Fills four letters for each company through the real data modules and reads every result back.
// It looks for text that must be there from the header, footer, company and user, and for traces
// of tags that were not filled.
TEST_F(DemoDataTest, EveryTemplateFillsForEveryCompany)
{
    const TDemoResult r = MakeDemoDatabase(Options());
    TYolDatabase& db = Open(r.DatabaseFile);
    std::unique_ptr<TmodDataParent> mod(CreateDataModule<TmodDataParent>(nullptr, &db));
    mod->SetGebruikernummer(3);
    // The history is built on the data module and the control on both, so they are declared in
    // this order and destroyed in reverse. DataModuleCreate comes before the first letter and
    // DataModuleDestroy after the last.
    TmodHistory history(*mod);
    TmodProcesControl control(*mod, history);
    control.DataModuleCreate();
    const QString bron = r.DemoFolder + QStringLiteral("/bronbestanden/");
    const QString uit = FDir.filePath(QStringLiteral("uit"));
    ASSERT_TRUE(QDir().mkpath(uit));
    // Gives one row for each company, also for one with two processes, of which the lowest number
    // is taken. A company without a process has a null here, passed on below as -1.
    TQueryHandle q =
        db.OpenQuery(QStringLiteral("SELECT b.BEDRIJFID, b.SUBJECTNR, b.NAAM, b.HANDELSNAAM, "
                                    "(SELECT MIN(PROCESID) FROM PROCES p WHERE p.SUBJECTNR = "
                                    "b.SUBJECTNR) AS PROCES FROM BEDRIJF b ORDER BY b.BEDRIJFID"));
    int filled = 0;
    for (q->First(); !q->Eof(); q->Next()) {
        const int subject = q->FieldByName(QStringLiteral("SUBJECTNR")).toInt();
        for (const char* sjabloon : {"ontvangstbevestiging", "verlening", "weigering", "waarschuwing"}) {
            SCOPED_TRACE(q->FieldByName(QStringLiteral("NAAM")).toString().toStdString() + " " + sjabloon);
            // A new filler for each letter, so that no value set for one company can show up in
            // the letter of the next.
            TTekstproductie filler(*mod, control);
            filler.SetSubjectID(subject);
            filler.SetBedrijfID(q->FieldByName(QStringLiteral("BEDRIJFID")).toInt());
            const QVariant proces = q->FieldByName(QStringLiteral("PROCES"));
            filler.SetProcesID(proces.isNull() ? -1 : proces.toInt());
            filler.SetGebruikerID(3);
            filler.SetHuidigGebied(1);
            TXMLParseError error;
            filler.SetXMLInfo(ParseXMLSafely(Leidinggevenden(db, subject).toUtf8(), error, "UTF-8"));
            // The name holds the subject and the template, as in "5_verlening.rtf", so the letters
            // of one company do not overwrite each other.
            const QString doel = uit + QStringLiteral("/%1_%2.rtf").arg(subject).arg(QLatin1String(sjabloon));
            ASSERT_TRUE(filler.Fill(bron + sjabloon + ".rtf", doel));
            QFile f(doel);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // The letter is decoded as Windows-1252 before it is searched, since the comparisons
            // are made on Unicode text.
            const QString text = Win1252Decode(f.readAll());
            EXPECT_FALSE(text.contains(QStringLiteral("onjuiste waarde gevonden in tag!")))
                << text.toStdString();
            // No "<" may be left in the letter, which catches a tag that was passed over without
            // the message looked for above.
            EXPECT_FALSE(text.contains(u'<')) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("Gemeente Jovik")));          // the header
            EXPECT_TRUE(text.contains(QStringLiteral("Vergunningen - telefoon"))); // the footer
            // The name is compared in the form RtfValue gives it, because a name such as "Café De
            // Hoek" need not stand in the letter as it stands in the database.
            EXPECT_TRUE(text.contains(RtfValue(q->FieldByName(QStringLiteral("NAAM")).toString())));
            EXPECT_TRUE(text.contains(RtfValue(QStringLiteral("Vera Vergunning"))));
            EXPECT_TRUE(text.contains(QStringLiteral("Zaaknummer: DH-"))) << text.toStdString();
            // A municipal letter says nothing of how it was made.
            EXPECT_FALSE(text.contains(QStringLiteral("RTF"))) << text.toStdString();
            EXPECT_RTF_BALANCED(text);
            // The counter goes up at the end of the round, so 1 means the second letter:
            // "ontvangstbevestiging" was 0 and "verlening" is 1.
            if (filled == 1) { // the first company's grant, for a person to look at
                QDir().mkpath(QDir::currentPath() + QStringLiteral("/demo-png"));
                // QFile::copy does not overwrite, so without this the letter of an earlier run
                // would stay.
                QFile::remove(QDir::currentPath() + QStringLiteral("/demo-png/letter.rtf"));
                QFile::copy(doel, QDir::currentPath() + QStringLiteral("/demo-png/letter.rtf"));
            }
            ++filled;
        }
    }
    // Nine companies times four templates. Without this count an empty list of companies would
    // pass, as the loop would then check nothing.
    EXPECT_EQ(filled, 36);
    control.DataModuleDestroy();
}

} // namespace
