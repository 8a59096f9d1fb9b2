// Creating the schema from nothing on SQLite and on the test PostgreSQL server: every
// table and sequence of the system, the version record, area 1, the administrator,
// a second run that changes nothing, and failures that leave the database as it was.
#include "common/uOraBaseDatabase.h"
#include "common/uPasswordHash.h"
#include "database/uCreateSchema.h"
#include "database/uSchema.h"
#include "database/uSchemaSettings.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// The tables the system uses, written out here so that a table missing from the
// description shows up as a failure.
const char* const SystemTables[] = {
    "GEBIED",
    "INSTELLING",
    "GEBIEDINST",
    "GEBRUIKER",
    "GEBRUIKERRECHTEN",
    "ONDERDEEL",
    "INSTANTIE",
    "TYPEINST",
    "INSTANTIESD",
    "WFROLE",
    "WFROLEINSTANTIE",
    "INTERNEBETROKKENE",
    "STADSDEEL",
    "SUBJECTSOORT",
    "SUBJECTTYPE",
    "SUBPERSOONSOORT",
    "RECHTSVORM",
    "ONDERNEMINGSVORM",
    "ONDERNEMINGSTYPE",
    "PRODUKTTYPE",
    "APVMODULE",
    "ZAAKINITIATOR",
    "BEZWAARBEROEPTYPE",
    "VERT_LAND",
    "VERT_PLAATS",
    "SUBJECT",
    "BEDRIJF",
    "SUBPERSOON",
    "SUBPERSOONOPADRES",
    "PERSOON",
    "ROLPERSOON",
    "KIND",
    "LOKALITEIT",
    "TERRAS",
    "TERRASOPTIJDEN",
    "BEDRIJFOPTIJDEN",
    "SCHENKTIJDEN",
    "SPEELAUTO",
    "EXPLOITANT",
    "PANDEIGENAAR",
    "BEDRIJFZNPANDEIGENAAR",
    "BEDRIJF_INST",
    "INFOCHAPTER",
    "INFO",
    "SUBJECTINFO",
    "AANTEKENING",
    "SH_SUBJECT",
    "SHV_SUBJECT",
    "SH_LOKALITEIT",
    "SHV_LOKALITEIT",
    "SH_PERSOON",
    "SHV_PERSOON",
    "STEP",
    "EDGE",
    "STATELIST",
    "EDGESTATELIST",
    "EDGEWFROLE",
    "STATE",
    "PROCES",
    "VLAGHISTORIE",
    "SIGNAL",
    "TERMIJN",
    "ZAAKTYPE",
    "FASE",
    "ZAAK",
    "VERGUNNING",
    "AANHANGSEL",
    "ONTHEFFING",
    "TYPEONTHEFFING",
    "TAPONTHEFFING",
    "LEGES",
    "LEGESW",
    "LEGESNAAM",
    "LG_GEWEIGERD",
    "SENDDOC",
    "VOORWAARDE",
    "INSTBESCHDN",
    "INSTBEDRIJFTYPE",
    "BESCHBEDRIJFTYPE",
    "BESCHDN",
    "ADVIES",
    "BEZWAARBEROEP",
    "BIBOB",
    "BIBOBPERS",
    "HOOFDEVENT",
    "EVENEMENT",
    "EVENEMENTLOC",
    "DAGENREGELING",
    "HANDHDEF",
    "HANDHAVING",
    "HANDHAVINGDOCUMENT",
    "CONTROLE",
    "OVERTREDING",
    "OVERTREDINGTYPE",
    "OVERTREDINGGROEP",
    "MAATREGEL",
    "OVERTREDINGTYPEZNGROEP",
    "MAATREGELZNGROEP",
    "OVERTREDINGZNMAATREGELBIJTREDE",
    "MAATREGELZNDOCUMENTINSTEP",
    "BESTMAATREGELVMRK",
    "LODWANGSOM",
    "LOBESTUURSDWANG",
    "TOEZICHT",
    "DOCUMENT",
    "DOCUMENTP",
    "DOCUMENTBESCHRIJVING",
    "GES_BEDRIJF",
    "GES_TERRAS",
    "GES_TEROPTIJDEN",
    "GES_LOK",
    "GES_BEDOPTIJDEN",
    "GES_SCHENKTIJDEN",
    "GES_ROLPERSOON",
    "GES_ONTHEFFING",
    "GES_INFO",
    "GES_DOCUMENT",
    "GES_SPEELAUTO",
    "GES_VERGUNNING",
    "GES_AANHANGSEL",
    "GES_PERSOON",
    "GES_LODWANGSOM",
    "GES_TERMIJN",
    "FOBERICHT",
    "FOFOUTBERICHT",
    "FOFOUTREDEN",
    "FOFOUTREDENCAT",
    "STUFBGPERSOON",
    "STUFBGKENNISGEVING",
    "STUFBGWIJZIGING",
    "STUFBGUPDATE",
    "ZSDMSZAAKHASDOC",
    "EXTERNID",
    "JOVERSIE",
    "BSO_YOL_ADRES_OBJECT_VW",
};

// The sequences the system draws keys from: 61 regular ones and the irregular names.
const char* const SystemSequences[] = {
    "GEN_AANHANGSELID",
    "GEN_AANTEKENINGID",
    "GEN_ADVIESID",
    "GEN_APVMODULEID",
    "GEN_BEDRIJFID",
    "GEN_BEDRIJFOPTIJDENID",
    "GEN_BEDRIJF_INSTID",
    "GEN_BESCHDNID",
    "GEN_BESTMAATREGELVMRKID",
    "GEN_BEZWAARBEROEPID",
    "GEN_BIBOBID",
    "GEN_BIBOBPERSID",
    "GEN_CONTROLEID",
    "GEN_DAGENREGELINGID",
    "GEN_DOCUMENTID",
    "GEN_DOCUMENTPID",
    "GEN_EVENEMENTID",
    "GEN_EVENEMENTLOCID",
    "GEN_EXTERNID",
    "GEN_FOFOUTBERICHTID",
    "GEN_FOFOUTREDENID",
    "GEN_GEBIEDID",
    "GEN_GEBIEDINSTID",
    "GEN_GEBRUIKERID",
    "GEN_HANDHAVINGID",
    "GEN_HOOFDEVENTID",
    "GEN_INFOCHAPTERID",
    "GEN_INFOID",
    "GEN_INSTANTIEID",
    "GEN_INSTBESCHDNID",
    "GEN_KINDID",
    "GEN_LEGESID",
    "GEN_LEGESWID",
    "GEN_LG_GEWEIGERDID",
    "GEN_LOBESTUURSDWANGID",
    "GEN_LODWANGSOMID",
    "GEN_LOKALITEITID",
    "GEN_ONTHEFFINGID",
    "GEN_OVERTREDINGID",
    "GEN_PANDEIGENAARID",
    "GEN_PERSOONID",
    "GEN_PROCESID",
    "GEN_SCHENKTIJDENID",
    "GEN_SENDDOCID",
    "GEN_SIGNALID",
    "GEN_SPEELAUTOID",
    "GEN_STADSDEELID",
    "GEN_STATEID",
    "GEN_SUBJECTID",
    "GEN_SUBJECTSOORTID",
    "GEN_SUBPERSOONID",
    "GEN_TERMIJNID",
    "GEN_TERRASID",
    "GEN_TERRASOPTIJDENID",
    "GEN_TOEZICHTID",
    "GEN_TYPEONTHEFFINGID",
    "GEN_VERGUNNINGID",
    "GEN_VLAGHISTORIEID",
    "GEN_VOORWAARDEID",
    "GEN_ZAAKID",
    "GEN_ZAAKTYPEID",
    "GEN_GESBEDRIJFID",
    "GEN_GESTERRASID",
    "GEN_GTERRASOPTIJDENID",
    "GEN_GESLOKALITEITID",
    "GEN_GESBEDOPTIJDID",
    "GEN_GESSCHENKTIJDENID",
    "GEN_GESONTHEFFINGID",
    "GEN_GESDOCUMENTID",
    "GEN_GESSPEELAUTOID",
    "GEN_GESVERGUNNINGID",
    "GEN_GAANHANGSELID",
    "GEN_GESTERMIJNID",
    "GEN_STUFBGID",
    "GEN_STUFSXOID",
};

// The capitals in the password matter: FillsTheRowsTheProgramsNeedToStart checks that
// "geheim-test-1" matches the stored hash and that the form given here does not. PasswordHash is
// left unset, so CreateSchema has to make the hash from Password itself.
TSchemaAdministrator Admin()
{
    TSchemaAdministrator admin;
    admin.InlogNaam = QStringLiteral("beheer");
    admin.Password = QStringLiteral("Geheim-Test-1");
    return admin;
}

// Each test runs against its own TTestDatabase for the backend given as parameter, so a test may
// create, break or half-fill the schema without disturbing the next one. SetUp only connects; the
// schema is not there until the test calls CreateSchema.
class SchemaCreate : public ::testing::TestWithParam<TDbBackend> {
protected:
    void SetUp() override
    {
        FTest = std::make_unique<testsupport::TTestDatabase>(GetParam());
        // Has to come before Connect: FDb is null until the next line has run, and the helpers
        // below dereference it without a check.
        JOVIK_REQUIRE_DATABASE(*FTest);
        FDb = FTest->Connect();
    }

    TYolDatabase& Db() { return *FDb; }
    QString Text(const QString& query) { return FDb->GetText(query); }
    // The second argument, -1, is a value that no expectation in these tests asks for, so it
    // cannot be mistaken for a real result.
    int Int(const QString& query) { return FDb->GetInteger(query, -1); }
    // The argument is pasted behind FROM as it stands, so callers may add a condition to the table
    // name: Count("GEBIED WHERE GEBIEDID = 1") becomes SELECT COUNT(*) FROM GEBIED WHERE GEBIEDID
    // = 1.
    int Count(const QString& table) { return FDb->CountRecord("SELECT COUNT(*) FROM " + table); }
    // Asks the database itself which tables exist, not the schema description. Both backends get
    // the same query, and the names are folded to upper case so that the comparisons do not depend
    // on how a backend stores them.
    QStringList Tables()
    {
        QStringList names;
        TQueryHandle q = FDb->OpenQuery("SELECT TABLE_NAME FROM USER_TABLES");
        for (q->First(); !q->Eof(); q->Next())
            names << q->Value(0).toString().toUpper();
        return names;
    }
    // Returns the column names sorted, because the caller compares them as a whole list with names
    // it has sorted as well. The table name is matched literally in the WHERE clause, so it must
    // be passed in the upper case the dictionary uses.
    QStringList Columns(const QString& table)
    {
        QStringList names;
        TQueryHandle q =
            FDb->OpenQuery("SELECT COLUMN_NAME FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = '" + table + "'");
        for (q->First(); !q->Eof(); q->Next())
            names << q->Value(0).toString().toUpper();
        names.sort();
        return names;
    }

    // Declared before FDb so that it is destroyed after it: members go in reverse order, and the
    // connection must be closed before the database it belongs to is cleared away.
    std::unique_ptr<testsupport::TTestDatabase> FTest;
    std::unique_ptr<TYolDatabase> FDb;
};

// Compares three sources: the lists at the top of this file, the description behind Schema(), and
// what the database reports after CreateSchema. A name dropped from the description by accident
// would go unnoticed if only the last two were compared.
TEST_P(SchemaCreate, MakesEveryTableAndSequenceOfTheSystem)
{
    const TSchemaResult result = CreateSchema(Db(), Admin());
    EXPECT_EQ(result.Outcome, soCreated);
    EXPECT_GT(result.Statements, 0);

    const QStringList existing = Tables();
    // Works in one direction: a table in the description that is not in SystemTables does not fail
    // here. The sequences further down are checked in both directions.
    for (const char* name : SystemTables) {
        EXPECT_TRUE(existing.contains(QLatin1String(name))) << name;
        const TSchemaTable* table = Schema().Table(QLatin1String(name));
        // ASSERT and not EXPECT, because the next line dereferences the pointer.
        ASSERT_NE(table, nullptr) << name;
        QStringList expected = table->ColumnNames();
        // Both sides are sorted, so the test pins which columns a table has but not their order.
        expected.sort();
        EXPECT_EQ(Columns(QLatin1String(name)), expected) << name;
    }
    // The session-private id tables come with every connection, private to it.
    std::unique_ptr<TYolDatabase> other = FTest->Connect(QStringLiteral("otherDatabase"));
    for (const char* name : {"GTT_NR1", "GTT_NR2", "GTT_NR3"}) {
        ASSERT_TRUE(Schema().Table(QLatin1String(name))->Temporary);
        // The row goes in through the first connection, which must then count exactly 1, while the
        // second connection, open at the same time, must count 0 in its own table of the same
        // name.
        Db().ExecuteSQLStatement(QStringLiteral("INSERT INTO %1 (NR) VALUES (7)").arg(name));
        EXPECT_EQ(Count(name), 1) << name;
        EXPECT_EQ(other->CountRecord(QStringLiteral("SELECT COUNT(*) FROM %1").arg(name)), 0) << name;
    }
    // A working copy from which every expected name is struck off. removeOne fails for a name the
    // description lacks, and whatever is left at the end is a sequence the description has but
    // SystemSequences does not.
    QStringList sequences = Schema().Sequences();
    for (const char* name : SystemSequences) {
        EXPECT_TRUE(sequences.removeOne(QLatin1String(name))) << name;
        EXPECT_EQ(Count(QStringLiteral("ALL_SEQUENCES WHERE SEQUENCE_NAME = '%1'").arg(name)), 1) << name;
        // Being listed is not enough: the sequence must also hand out a usable key. This draws
        // from it, so the start values are checked in another test, on a fresh database.
        EXPECT_GT(Db().GetAnyID(QLatin1String(name)), 0) << name;
    }
    EXPECT_TRUE(sequences.isEmpty()) << sequences.join(' ').toStdString();
}

// Checks the delivered rows by count and by a few sample values. A change to the delivered
// reference rows, settings or patch number therefore needs the matching number here changed as
// well.
TEST_P(SchemaCreate, FillsTheRowsTheProgramsNeedToStart)
{
    CreateSchema(Db(), Admin());
    EXPECT_EQ(Count("JOVERSIE"), 1);
    // The expected version comes from SchemaVersion(), so a new release does not break this line,
    // whereas the patch number two lines down is a literal.
    EXPECT_EQ(Text("SELECT VERSIENUMMER FROM JOVERSIE"), SchemaVersion());
    EXPECT_EQ(Text("SELECT DOCVERSIE FROM JOVERSIE"), SchemaVersion());
    EXPECT_EQ(Int("SELECT PATCHNUMMER FROM JOVERSIE"), 10);
    EXPECT_EQ(Count("GEBIED WHERE GEBIEDID = 1"), 1);
    EXPECT_EQ(Count("PRODUKTTYPE"), 34);
    EXPECT_EQ(Text("SELECT BESCHRIJVING FROM PRODUKTTYPE WHERE PRODUKTTYPEID = 22"), "Evenementenvergunning");
    EXPECT_EQ(Count("STUFBGUPDATE"), 1);
    EXPECT_EQ(Count("FOFOUTREDENCAT"), 2);
    EXPECT_EQ(Count("WFROLE"), 10);
    // Every setting has its value in area 1, under the key the settings screen computes.
    EXPECT_EQ(Count("INSTELLING"), static_cast<qint64>(SchemaSettings().size()));
    // The key of an area's setting is computed as area times 10000 plus the setting's number:
    // setting 350 in area 1 has key 10350. A row stored under another key is left out of the first
    // count, which then falls short of the number of settings.
    EXPECT_EQ(Count("GEBIEDINST WHERE GEBIEDNR = 1 AND GEBIEDINSTID = 10000 + INSTELLINGNR"),
              Count("INSTELLING"));
    EXPECT_EQ(Text("SELECT WAARDE FROM GEBIEDINST WHERE INSTELLINGNR = 350"), "31");
    // Decimal values are kept as text with a point, whatever the locale.
    EXPECT_EQ(Text("SELECT WAARDE FROM INSTELLING WHERE NAAM = 'basisbedrag_hal_aw'"), "22.5");
    // Non-ASCII texts arrive whole.
    EXPECT_EQ(Text("SELECT NAAM FROM LEGESNAAM WHERE PRODUKTTYPENR = 28"),
              QStringLiteral("Ontheffing paracommerciële rechtspersoon"));

    // The administrator's password is stored hashed, never as typed; the service user
    // cannot log in with an empty password.
    const QString stored = Text("SELECT PASWOORD FROM GEBRUIKER WHERE INLOGNAAM = 'beheer'");
    // Needed before the two checks that follow, since an empty string contains nothing and would
    // pass both.
    EXPECT_FALSE(stored.isEmpty());
    // Ignores case, so a password that was only folded to lower case and stored unhashed is caught
    // too.
    EXPECT_FALSE(stored.contains("Geheim", Qt::CaseInsensitive));
    EXPECT_FALSE(stored.contains("geheim"));
    // The login folds the typed password to lower case before checking.
    EXPECT_TRUE(CheckPassword("geheim-test-1", stored));
    // CheckPassword does not fold its input. The hash is made over the lower-case form, so a
    // caller that passes the text as typed gets a refusal whenever it holds a capital.
    EXPECT_FALSE(CheckPassword("Geheim-Test-1", stored));
    EXPECT_EQ(Int("SELECT GEBRUIKERTYPE FROM GEBRUIKER WHERE INLOGNAAM = 'beheer'"), 1);
    const QString service = Text("SELECT PASWOORD FROM GEBRUIKER WHERE INLOGNAAM = 'frontoffice'");
    EXPECT_FALSE(service.isEmpty());
    EXPECT_FALSE(CheckPassword("", service));
    EXPECT_GT(service.size(), 20); // longer than the login takes, so no typed text matches it
    EXPECT_EQ(Count("GEBRUIKER WHERE GEBRUIKERID >= 1000"), 0);

    // Sequences start above the delivered keys; new area values stay above computed keys.
    EXPECT_EQ(Db().GetAnyID("GEN_GEBIEDID"), 2);
    EXPECT_EQ(Db().GetAnyID("GEN_GEBRUIKERID"), 3);
    EXPECT_EQ(Db().GetAnyID("GEN_TYPEONTHEFFINGID"), 7);
    // Computed keys reach at most 9999 * 10000 + 9999 = 99999999, so a start of 100000000 can
    // never meet one.
    EXPECT_GE(Db().GetAnyID("GEN_GEBIEDINSTID"), 100000000);
}

// Needs no database: it asks for the list of creation steps and looks at their text and
// parameters. The two hashes are passed in as recognisable markers, one for the administrator and
// one for the locked service user.
TEST(SchemaSteps, PasswordHashesAreBoundNeverWrittenIntoAStatement)
{
    TSchemaAdministrator admin;
    admin.Password = QStringLiteral("x");
    for (TDbBackend backend : {dbSQLite, dbPostgreSQL}) {
        // Starts again at 0 for each backend, so a hash bound twice on one cannot make up for one
        // missing on the other.
        int bound = 0;
        for (const TSchemaStep& step : SchemaCreationSteps(backend, admin, QStringLiteral("$y$hash-of-admin"),
                                                           QStringLiteral("!locked!x"))) {
            EXPECT_FALSE(step.Text.contains("hash-of-admin")) << step.Text.toStdString();
            EXPECT_FALSE(step.Text.contains("!locked!")) << step.Text.toStdString();
            // The comparison yields true or false, which adds 1 or 0 to the count.
            for (const auto& param : step.Params)
                bound += param.second.toString() == QStringLiteral("$y$hash-of-admin") ||
                         param.second.toString() == QStringLiteral("!locked!x");
        }
        // One binding for each marker. Without this count the checks on the text would also pass
        // if the hashes were left out of the steps altogether.
        EXPECT_EQ(bound, 2);
    }
}

// Takes the settings count and the stored hash after the first run and compares them after the
// second, so it also notices rows that were rewritten rather than added.
TEST_P(SchemaCreate, SecondRunChangesNothing)
{
    CreateSchema(Db(), Admin());
    const qint64 settings = Count("GEBIEDINST");
    const QString password = Text("SELECT PASWOORD FROM GEBRUIKER WHERE GEBRUIKERID = 1");
    TSchemaAdministrator other = Admin();
    // A different password on the second run: if CreateSchema wrote the administrator again, the
    // stored hash would change and the comparison below would show it.
    other.Password = QStringLiteral("iets-anders");
    const TSchemaResult again = CreateSchema(Db(), other);
    EXPECT_EQ(again.Outcome, soAlreadyPresent);
    EXPECT_EQ(again.Statements, 0);
    EXPECT_EQ(again.Message, "Het databaseschema is al aanwezig; er is niets gewijzigd.");
    EXPECT_EQ(Count("JOVERSIE"), 1);
    EXPECT_EQ(Count("GEBIEDINST"), settings);
    EXPECT_EQ(Text("SELECT PASWOORD FROM GEBRUIKER WHERE GEBRUIKERID = 1"), password);
    // Still the first key after the delivered area 1, so the second run neither drew from the
    // sequence nor reset it.
    EXPECT_EQ(Db().GetAnyID("GEN_GEBIEDID"), 2);
}

// One table of the system is enough for a refusal. CreateSchema must not fill in the rest around
// it, since it cannot know what the existing table holds.
TEST_P(SchemaCreate, RefusesADatabaseWithPartOfTheSchema)
{
    Db().ExecuteSQLStatement("CREATE TABLE GEBIED (GEBIEDID INTEGER, BESCHRIJVING VARCHAR(40))");
    // Committed, so that the table belongs to the starting state and is not undone together with
    // whatever CreateSchema rolls back.
    Db().CommitRetaining();
    try {
        CreateSchema(Db(), Admin());
        // Reached only when CreateSchema returns normally. FAIL leaves the test by a return, not
        // by an exception, so the catch below does not see it.
        FAIL() << "no error";
    } catch (const ESchemaError& e) {
        // The message gives the number of tables found out of the total, here 1, and names them.
        EXPECT_TRUE(e.Message().contains("1 van ")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("GEBIED"));
    }
    EXPECT_EQ(Tables().filter("subject", Qt::CaseInsensitive).size(), 0);
}

TEST_P(SchemaCreate, StopsAtTheFirstFailureAndLeavesNothing)
{
    // An object in the way of one of the indexes makes that statement fail half-way.
    Db().ExecuteSQLStatement("CREATE TABLE IX_BEDRIJF_SUBJECTNR (X INTEGER)");
    Db().CommitRetaining();
    try {
        CreateSchema(Db(), Admin());
        FAIL() << "no error";
    } catch (const ESchemaError& e) {
        // The whole failing statement must be in the message, followed by the database's own text,
        // so that an administrator can see where creation stopped.
        EXPECT_TRUE(e.Message().contains("CREATE INDEX IX_BEDRIJF_SUBJECTNR ON BEDRIJF (SUBJECTNR)"))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("De database meldt: "));
    }
    QStringList tables = Tables();
    // JOVIK_SEQUENCE is not counted as a leftover of the failed run. removeAll does nothing where
    // the table is not in the list.
    tables.removeAll("JOVIK_SEQUENCE");
    EXPECT_EQ(tables, QStringList({"IX_BEDRIJF_SUBJECTNR"}));
    // The sequences must be rolled back too, not just the tables.
    EXPECT_EQ(Count("ALL_SEQUENCES"), 0);
}

// InlogNaam is not set here, so the user is found under the default name 'beheerder'. The given
// hash must arrive unchanged: hashing it a second time would make the login impossible.
TEST_P(SchemaCreate, TakesAStoredFormInsteadOfThePassword)
{
    TSchemaAdministrator admin;
    admin.PasswordHash = SchemaStoredPassword("Elders-Gehasht");
    CreateSchema(Db(), admin);
    EXPECT_EQ(Text("SELECT PASWOORD FROM GEBRUIKER WHERE INLOGNAAM = 'beheerder'"), admin.PasswordHash);
    // SchemaStoredPassword folds to lower case before hashing, so "Elders-Gehasht" is checked as
    // "elders-gehasht".
    EXPECT_TRUE(CheckPassword("elders-gehasht", admin.PasswordHash));
}

// Covers a null password and one of 21 characters. Admin() gives no ready hash, so there is
// nothing to fall back on when the password is refused.
TEST_P(SchemaCreate, RefusesAMissingOrTooLongPassword)
{
    for (const QString& password : {QString(), QString(21, QLatin1Char('x'))}) {
        TSchemaAdministrator admin = Admin();
        admin.Password = password;
        EXPECT_THROW(CreateSchema(Db(), admin), ESchemaError);
    }
    // Matches GEBIED and GEBIEDINST alike; neither may exist after the two refusals.
    EXPECT_TRUE(Tables().filter("GEBIED", Qt::CaseInsensitive).isEmpty());
}

// Runs every TEST_P of SchemaCreate once for each backend. The plain TEST of SchemaSteps is
// outside this and loops over the backends itself.
INSTANTIATE_TEST_SUITE_P(Backends, SchemaCreate, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendNamePrinter());

} // namespace
