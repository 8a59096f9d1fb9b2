// Creating or completing the schema on both backends: an empty database is created, a
// complete one left alone, one at an earlier release gets back exactly what it lacks with
// its rows untouched, a later or foreign database is refused, and a statement refused
// half-way leaves everything as it was.
#include "common/Exception.h"
#include "common/uOraBaseDatabase.h"
#include "database/uCreateSchema.h"
#include "database/uSchemaUpgrade.h"
#include "tests/support/TestFixture.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Holds nothing but the backend parameter, because the tests start from different databases: an
// empty TTestDatabase or a TFixtureDatabase that already has the schema and rows.
class SchemaUpgrade : public ::testing::TestWithParam<TDbBackend> {};

// Hands over a ready hash instead of a password. The user is written only when the schema is
// created; completing an existing one must leave the users alone.
TSchemaAdministrator Admin()
{
    TSchemaAdministrator admin;
    admin.PasswordHash = SchemaStoredPassword(QStringLiteral("geheim"));
    return admin;
}

// Passes 0 as the second argument, so that the Has functions below take a query without a result
// as "not there".
int Count(TOraBaseDatabase& db, const QString& sql)
{
    return db.GetInteger(sql, 0);
}

// The names are matched literally, so they must be given in upper case. Both are filled in by one
// arg call, which replaces the two places in a single pass.
bool HasColumn(TOraBaseDatabase& db, const QString& table, const QString& column)
{
    return Count(db, QStringLiteral("SELECT count(*) FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = '%1' AND "
                                    "COLUMN_NAME = '%2'")
                         .arg(table, column)) == 1;
}

bool HasTable(TOraBaseDatabase& db, const QString& table)
{
    return Count(db, QStringLiteral("SELECT count(*) FROM USER_TABLES WHERE TABLE_NAME = '%1'").arg(table)) ==
           1;
}

bool HasSequence(TOraBaseDatabase& db, const QString& sequence)
{
    return Count(db, QStringLiteral("SELECT count(*) FROM ALL_SEQUENCES WHERE SEQUENCE_NAME = '%1'")
                         .arg(sequence)) == 1;
}

// An earlier release as the test makes it: a table, a column and a sequence gone, a
// reference row gone, the version lowered.
void MakeEarlierRelease(TOraBaseDatabase& db)
{
    // One example of each thing the completion can restore, plus the older version number. Tests
    // that use this expect exactly these gaps, so a statement added here changes their expected
    // lists.
    for (const char* sql : {"DROP TABLE ZSDMSZAAKHASDOC", "ALTER TABLE SUBJECT DROP COLUMN MISCDD",
                            "DROP SEQUENCE GEN_EXTERNID", "DELETE FROM PRODUKTTYPE WHERE PRODUKTTYPEID = 33",
                            "UPDATE JOVERSIE SET VERSIENUMMER = '0.9'"})
        db.ExecuteSQLStatement(QString::fromLatin1(sql));
    // Makes the earlier release the committed state, so that a failed completion rolls back to
    // this point and not to the full schema. It also commits rows the caller inserted before.
    db.CommitRetaining();
}

// Follows one database through its states: empty, created, complete. CheckSchema only reports, so
// the database is still empty when CreateOrCompleteSchema gets it.
TEST_P(SchemaUpgrade, EmptyDatabaseIsCreatedThenLeftAlone)
{
    TTestDatabase test(GetParam());
    JOVIK_REQUIRE_DATABASE(test);
    auto db = test.Connect();
    EXPECT_EQ(CheckSchema(*db).State, ssEmpty);
    EXPECT_EQ(CreateOrCompleteSchema(*db, Admin()).Outcome, soCreated);
    const TSchemaCheck check = CheckSchema(*db);
    EXPECT_EQ(check.State, ssComplete);
    EXPECT_TRUE(check.MissingTables.isEmpty());
    EXPECT_TRUE(check.MissingColumns.isEmpty());
    EXPECT_TRUE(check.MissingSequences.isEmpty());
    EXPECT_EQ(check.MissingRows, 0);
    // Completing a complete schema must end as "already present", with the same message that
    // CreateSchema gives on a second run.
    const TSchemaResult again = CreateOrCompleteSchema(*db, Admin());
    EXPECT_EQ(again.Outcome, soAlreadyPresent);
    EXPECT_EQ(again.Message, QStringLiteral("Het databaseschema is al aanwezig; er is niets gewijzigd."));
}

TEST_P(SchemaUpgrade, EarlierReleaseGetsWhatItLacksAndKeepsItsRows)
{
    TFixtureDatabase fixture(GetParam());
    JOVIK_REQUIRE_DATABASE(fixture);
    TYolDatabase& db = fixture.Db();
    // Counted before the schema is damaged, to be compared after the completion.
    const int subjects = Count(db, QStringLiteral("SELECT count(*) FROM SUBJECT"));
    const int users = Count(db, QStringLiteral("SELECT count(*) FROM GEBRUIKER"));
    // Key 500 is in the table when its sequence is dropped. A sequence recreated at its normal
    // start could hand out a key that is already in use.
    db.ExecuteSQLStatement(
        QStringLiteral("INSERT INTO EXTERNID (EXTERNID, EXTERNESLEUTEL) VALUES (500, 'x')"));
    // A delivered row whose text the users have changed. The completion may add rows that are
    // missing but must not put the delivered text back.
    db.ExecuteSQLStatement(
        QStringLiteral("UPDATE PRODUKTTYPE SET BESCHRIJVING = 'eigen tekst' WHERE PRODUKTTYPEID = 1"));
    MakeEarlierRelease(db);

    const TSchemaCheck check = CheckSchema(db);
    EXPECT_EQ(check.State, ssIncomplete);
    EXPECT_EQ(check.Version, QStringLiteral("0.9"));
    EXPECT_EQ(check.MissingTables, QStringList{QStringLiteral("ZSDMSZAAKHASDOC")});
    // ASSERT, because the lines below read element 0.
    ASSERT_EQ(check.MissingColumns.size(), 1);
    EXPECT_EQ(check.MissingColumns[0].first, QStringLiteral("SUBJECT"));
    EXPECT_EQ(check.MissingColumns[0].second, QStringLiteral("MISCDD"));
    EXPECT_EQ(check.MissingSequences, QStringList{QStringLiteral("GEN_EXTERNID")});
    // Only row 33 counts as missing. Row 1 has another text but its key is there, so it is not
    // reported.
    EXPECT_EQ(check.MissingRows, 1);

    const TSchemaResult result = CreateOrCompleteSchema(db, Admin());
    EXPECT_EQ(result.Outcome, soCompleted) << result.Message.toStdString();
    EXPECT_TRUE(HasTable(db, QStringLiteral("ZSDMSZAAKHASDOC")));
    EXPECT_TRUE(HasColumn(db, QStringLiteral("SUBJECT"), QStringLiteral("MISCDD")));
    EXPECT_TRUE(HasSequence(db, QStringLiteral("GEN_EXTERNID")));
    EXPECT_EQ(Count(db, QStringLiteral("SELECT count(*) FROM PRODUKTTYPE WHERE PRODUKTTYPEID = 33")), 1);
    EXPECT_EQ(db.GetText(QStringLiteral("SELECT BESCHRIJVING FROM PRODUKTTYPE WHERE PRODUKTTYPEID = 1")),
              QStringLiteral("eigen tekst"));
    EXPECT_EQ(Count(db, QStringLiteral("SELECT count(*) FROM SUBJECT")), subjects);
    EXPECT_EQ(Count(db, QStringLiteral("SELECT count(*) FROM GEBRUIKER")), users);
    // The version must be raised along with the repairs, otherwise the database would still be
    // taken for the earlier release.
    EXPECT_EQ(db.GetText(QStringLiteral("SELECT VERSIENUMMER FROM JOVERSIE")), SchemaVersion());
    // The new sequence hands out keys above those the table holds.
    EXPECT_GT(db.GetAnyID(QStringLiteral("GEN_EXTERNID")), 500);
    // A second run finds nothing left to do, which shows that the first one restored everything
    // CheckSchema looks at.
    EXPECT_EQ(CreateOrCompleteSchema(db, Admin()).Outcome, soAlreadyPresent);
}

TEST_P(SchemaUpgrade, StatementRefusedHalfWayLeavesAllAsItWas)
{
    TFixtureDatabase fixture(GetParam());
    JOVIK_REQUIRE_DATABASE(fixture);
    TYolDatabase& db = fixture.Db();
    MakeEarlierRelease(db);
    // The reference row comes after the table, column and sequence: refuse its insert.
    if (GetParam() == dbSQLite) {
        // RAISE(ABORT) makes the insert itself fail, after the table, column and sequence have
        // been restored within the same run.
        db.ExecuteSQLStatement(QStringLiteral("CREATE TRIGGER weiger BEFORE INSERT ON PRODUKTTYPE BEGIN "
                                              "SELECT RAISE(ABORT, 'geweigerd door de test'); END"));
    } else {
        // PostgreSQL wants a trigger's action in a function, which must exist before the trigger
        // that names it.
        db.ExecuteSQLStatement(QStringLiteral("CREATE FUNCTION weiger() RETURNS trigger AS $$ BEGIN RAISE "
                                              "EXCEPTION 'geweigerd door de test'; END $$ LANGUAGE plpgsql"));
        db.ExecuteSQLStatement(
            QStringLiteral("CREATE TRIGGER weiger BEFORE INSERT ON PRODUKTTYPE FOR EACH ROW "
                           "EXECUTE FUNCTION weiger()"));
    }
    // Committed, so that the trigger is in place for the run and is not part of what gets rolled
    // back.
    db.CommitRetaining();
    try {
        CreateOrCompleteSchema(db, Admin());
        FAIL() << "no error";
    } catch (const ESchemaError& e) {
        // The message must carry the database's own text as well as the table concerned, so the
        // cause is not hidden behind a general error.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("geweigerd door de test")))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("PRODUKTTYPE"))) << e.Message().toStdString();
    }
    // Table, column and sequence had been restored before the insert failed. Their absence shows
    // that changes to the structure are rolled back too, not just rows.
    EXPECT_FALSE(HasTable(db, QStringLiteral("ZSDMSZAAKHASDOC")));
    EXPECT_FALSE(HasColumn(db, QStringLiteral("SUBJECT"), QStringLiteral("MISCDD")));
    EXPECT_FALSE(HasSequence(db, QStringLiteral("GEN_EXTERNID")));
    // The version may only go up together with everything else; at 1.0 or higher with the gaps
    // still there, the state would no longer be recognised for what it is.
    EXPECT_EQ(db.GetText(QStringLiteral("SELECT VERSIENUMMER FROM JOVERSIE")), QStringLiteral("0.9"));
}

TEST_P(SchemaUpgrade, LaterAndForeignDatabasesAreRefusedUnchanged)
{
    {
        TFixtureDatabase fixture(GetParam());
        JOVIK_REQUIRE_DATABASE(fixture);
        TYolDatabase& db = fixture.Db();
        // Besides being later, this database lacks a table. The later version must win: it has to
        // be refused, not taken for incomplete and repaired.
        db.ExecuteSQLStatement(QStringLiteral("DROP TABLE ZSDMSZAAKHASDOC"));
        db.ExecuteSQLStatement(QStringLiteral("UPDATE JOVERSIE SET VERSIENUMMER = '99.1'"));
        db.CommitRetaining();
        EXPECT_EQ(CheckSchema(db).State, ssLaterRelease);
        EXPECT_THROW(CreateOrCompleteSchema(db, Admin()), ESchemaError);
        // The table is still missing, so the refusal came without a partial repair.
        EXPECT_FALSE(HasTable(db, QStringLiteral("ZSDMSZAAKHASDOC")));
    }
    TTestDatabase test(GetParam());
    JOVIK_REQUIRE_DATABASE(test);
    auto db = test.Connect();
    // One table that the system does not know, and none of its own, is what makes a database
    // foreign. An unknown table must not be mistaken for an empty database.
    db->ExecuteSQLStatement(QStringLiteral("CREATE TABLE KLANTEN (ID INTEGER)"));
    db->CommitRetaining();
    const TSchemaCheck check = CheckSchema(*db);
    EXPECT_EQ(check.State, ssForeign);
    EXPECT_EQ(check.OtherTables, QStringList{QStringLiteral("KLANTEN")});
    try {
        CreateOrCompleteSchema(*db, Admin());
        FAIL() << "no error";
    } catch (const ESchemaError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("KLANTEN"))) << e.Message().toStdString();
    }
    // No table of the system may have been added next to the foreign one.
    EXPECT_FALSE(HasTable(*db, QStringLiteral("GEBIED")));
}

INSTANTIATE_TEST_SUITE_P(Backends, SchemaUpgrade, ::testing::ValuesIn(AllBackends()), BackendNamePrinter());

} // namespace
