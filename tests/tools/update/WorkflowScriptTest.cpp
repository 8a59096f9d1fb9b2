// Loading the workflow tables on both backends: the version check's answers, a script that
// loads (byte-order mark, ANSI text, comments, COMMIT lines), an insert-only script loaded
// twice, a bad line in the middle that loads nothing, and the missing file and table.
#include "common/UserInteraction.h"
#include "common/Win1252.h"
#include "database/uCreateSchema.h"
#include "tests/support/TestFixture.h"
#include "tools/update/uWorkflowScript.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Runs each TEST_P once per backend. The fixture holds only the user-interaction stub and the log
// of the last load; the database belongs to the test itself, so a test may start with or without a
// schema.
class WorkflowScript : public ::testing::TestWithParam<TDbBackend> {
protected:
    void SetUp() override
    {
        // A fresh stub per test, so that a queued answer or recorded question cannot leak into the
        // next one. It is installed globally because the loader is not handed one.
        FUi = std::make_shared<THeadlessUserInteraction>();
        FUi->SetLogSink([](const QString&) {});
        SetUserInteraction(FUi);
    }
    void TearDown() override { SetUserInteraction(nullptr); }

    // Writes the bytes untouched, so a test decides on encoding and line ends itself. A failed
    // write is reported but does not stop the test, since the helper has to return a path.
    QString Script(TFixtureDatabase& fixture, const QByteArray& bytes,
                   const QString& name = QStringLiteral("wf.sql"))
    {
        const QString path = fixture.Test().TempPath() + u'/' + name;
        EXPECT_TRUE(WriteFileBytes(path, bytes));
        return path;
    }

    TWorkflowScriptResult Load(TOraBaseDatabase& db, const QString& path)
    {
        // Cleared first, so the checks on FLog concern the latest load only.
        FLog.clear();
        return LoadWorkflowScript(db, path, [this](const QString& line) { FLog << line; });
    }

    // Counts only ids from 100 up, the range the test scripts use for their steps. The -1 is a
    // value no count can give, so it cannot pass for an empty table.
    static int Steps(TOraBaseDatabase& db)
    {
        return db.GetInteger(QStringLiteral("SELECT count(*) FROM STEP WHERE STEPID >= 100"), -1);
    }

    std::shared_ptr<THeadlessUserInteraction> FUi;
    QStringList FLog;
};

const QByteArray GoodScript =
    "\xEF\xBB\xBF"
    "/* workflow tabellen */\r\n"
    "\r\n"
    "insert into STEP (STEPID, CODE, DESCRIPTION) values (101, 'stap_a', 'Aanvraag; eerste');\r\n"
    "COMMIT;\r\n"
    "  insert into STEP (STEPID, CODE, DESCRIPTION) values (102, 'stap_b', 'Café');  \r\n"
    "insert into EDGE (EDGEID, CODE, STARTSTEPNR, ENDSTEPNR) values (101, 'edge_a', 101, 102);\r\n";

TEST_P(WorkflowScript, LoadsAndTheSecondLoadKeepsTheFirst)
{
    TFixtureDatabase fixture(GetParam());
    JOVIK_REQUIRE_DATABASE(fixture);
    TYolDatabase& db = fixture.Db();
    const QString path = Script(fixture, GoodScript);

    // The database is at this release: the question comes, and Yes loads.
    TWorkflowScriptResult r = Load(db, path);
    EXPECT_EQ(r.Outcome, wsLoaded) << r.Message.toStdString();
    // Only the three inserts count; the comment, the blank line and COMMIT do not.
    EXPECT_EQ(r.Executed, 3);
    EXPECT_EQ(FUi->Messages(),
              QStringList{QStringLiteral("De database is al gereed, wilt u toch het script uitvoeren?")});
    EXPECT_TRUE(FLog.contains(QStringLiteral("commited")));
    EXPECT_EQ(FLog.last(), QStringLiteral("klaar"));
    // A second connection sees committed rows only, so this proves that the load really committed.
    auto other = fixture.Test().Connect(QStringLiteral("other"));
    EXPECT_EQ(Steps(*other), 2);
    EXPECT_EQ(other->GetText(QStringLiteral("SELECT DESCRIPTION FROM STEP WHERE STEPID = 101")),
              QStringLiteral("Aanvraag; eerste"));
    EXPECT_EQ(other->GetText(QStringLiteral("SELECT DESCRIPTION FROM STEP WHERE STEPID = 102")),
              QStringLiteral("Café"));

    // Insert-only: the second load fails at its first statement and changes nothing.
    FUi->ClearMessages();
    r = Load(db, path);
    EXPECT_EQ(r.Outcome, wsFailed);
    EXPECT_EQ(r.FailedLine, 3);
    EXPECT_TRUE(r.Message.startsWith(QStringLiteral("Regel 3 van het script is mislukt:")))
        << r.Message.toStdString();
    EXPECT_TRUE(FLog.join(u'\n').contains(QStringLiteral("FAIL insert into STEP")));
    EXPECT_EQ(Steps(*other), 2);
    EXPECT_EQ(db.GetInteger(QStringLiteral("SELECT count(*) FROM EDGE WHERE EDGEID = 101"), -1), 1);
}

TEST_P(WorkflowScript, BadLineInTheMiddleLoadsNothing)
{
    TFixtureDatabase fixture(GetParam());
    JOVIK_REQUIRE_DATABASE(fixture);
    TYolDatabase& db = fixture.Db();
    const QString path = Script(fixture, "insert into STEP (STEPID, CODE) values (101, 'a');\n"
                                         "COMMIT;\n"
                                         "insert into STEP (STEPID, CODE) values (102, 'b');\n"
                                         "insert into GEEN_TABEL values (1);\n"
                                         "insert into STEP (STEPID, CODE) values (103, 'c');\n");
    const TWorkflowScriptResult r = Load(db, path);
    EXPECT_EQ(r.Outcome, wsFailed);
    EXPECT_EQ(r.FailedLine, 4);
    EXPECT_TRUE(r.Message.contains(QStringLiteral("GEEN_TABEL"))) << r.Message.toStdString();
    // Checked from both sides: nothing was committed for others to see, and nothing is left
    // pending on the loader's own connection.
    EXPECT_EQ(Steps(*fixture.Test().Connect(QStringLiteral("other"))), 0);
    EXPECT_EQ(Steps(db), 0);
}

TEST_P(WorkflowScript, VersionCheckAnswers)
{
    TFixtureDatabase fixture(GetParam());
    JOVIK_REQUIRE_DATABASE(fixture);
    TYolDatabase& db = fixture.Db();
    const QString path = Script(fixture, "insert into STEP (STEPID, CODE) values (101, 'a');\n");

    // At this release and answered No: not run.
    FUi->QueueAnswer(mrNo);
    TWorkflowScriptResult r = Load(db, path);
    EXPECT_EQ(r.Outcome, wsNotRun);
    EXPECT_TRUE(FLog.contains(QStringLiteral("script wordt niet uitgevoerd")));
    EXPECT_EQ(Steps(db), 0);

    // Another release: refused with the two versions.
    db.ExecuteSQLStatement(QStringLiteral("UPDATE JOVERSIE SET VERSIENUMMER = '0.9'"));
    // Committed first, so that the changed version is a settled fact and not part of what the load
    // may undo.
    db.CommitRetaining();
    FUi->ClearMessages();
    r = Load(db, path);
    EXPECT_EQ(r.Outcome, wsWrongVersion);
    EXPECT_EQ(FUi->Messages(),
              QStringList{QStringLiteral("De database is al vol, maar wel verkeerde versie, 0.9 ipv %1")
                              .arg(SchemaVersion())});
    EXPECT_EQ(Steps(db), 0);

    // No version row: loaded without a question.
    db.ExecuteSQLStatement(QStringLiteral("DELETE FROM JOVERSIE"));
    db.CommitRetaining();
    FUi->ClearMessages();
    r = Load(db, path);
    EXPECT_EQ(r.Outcome, wsLoaded);
    EXPECT_TRUE(FUi->Messages().isEmpty());
    EXPECT_EQ(Steps(db), 1);
}

TEST_P(WorkflowScript, MissingFileTableAndAnsiText)
{
    // Uses the bare test database with a connection that is configured but not opened, because the
    // missing schema and the loader's own connecting are the point here.
    TTestDatabase test(GetParam());
    JOVIK_REQUIRE_DATABASE(test);
    TYolDatabase db;
    test.Configure(db);
    // A database without the schema: a clear text, and the loader's own connection closed again.
    const QString path = test.TempPath() + QStringLiteral("/wf.sql");
    // In Windows-1252 the é is one byte, which is not valid UTF-8 at this place; the loader has to
    // fall back to ANSI to get 'café' right in the last check.
    ASSERT_TRUE(WriteFileBytes(
        path, Win1252Encode(QStringLiteral("insert into STEP (STEPID, CODE) values (1, 'café');\n"))));
    TWorkflowScriptResult r = LoadWorkflowScript(db, path, {});
    EXPECT_EQ(r.Outcome, wsNoVersionTable);
    EXPECT_TRUE(r.Message.contains(QStringLiteral("JOVERSIE")));
    EXPECT_FALSE(db.Connected());

    r = LoadWorkflowScript(db, test.TempPath() + QStringLiteral("/weg.sql"), {});
    EXPECT_EQ(r.Outcome, wsNoFile);
    EXPECT_TRUE(r.Message.contains(QStringLiteral("weg.sql")));

    // From here the caller owns the connection, and the same file that was refused above loads
    // because the schema now exists.
    db.Connect();
    TSchemaAdministrator admin;
    admin.PasswordHash = SchemaStoredPassword(QStringLiteral("x"));
    CreateSchema(db, admin);
    r = LoadWorkflowScript(db, path, {});
    EXPECT_EQ(r.Outcome, wsLoaded);
    // A connection the caller made stays open.
    EXPECT_TRUE(db.Connected());
    EXPECT_EQ(db.GetText(QStringLiteral("SELECT CODE FROM STEP WHERE STEPID = 1")), QStringLiteral("café"));
}

TEST(ScriptLines, EncodingsAndLineEnds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.sql"));
    const QString text = QStringLiteral("één;\r\ntwee €");
    // Each case pairs the bytes of a file with the lines expected from it. The UTF-16 case copies
    // the 12 code units of the text as 24 bytes behind a little-endian mark, so it counts on a
    // little-endian machine. The text has no final line end, and its last line must still come
    // out.
    struct TCase {
        QByteArray Bytes;
        QStringList Lines;
    } cases[] = {
        {Win1252Encode(QStringLiteral("café\r\n€ 5\n")), {QStringLiteral("café"), QStringLiteral("€ 5")}},
        {QByteArray("\xEF\xBB\xBF") + text.toUtf8(), {QStringLiteral("één;"), QStringLiteral("twee €")}},
        // UTF-8 without a byte-order mark is not read as ANSI.
        {text.toUtf8(), {QStringLiteral("één;"), QStringLiteral("twee €")}},
        {QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2),
         {QStringLiteral("één;"), QStringLiteral("twee €")}},
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(WriteFileBytes(path, c.Bytes));
        EXPECT_EQ(ReadScriptLines(path), c.Lines);
    }
}

// Covers the TEST_P cases only; ScriptLines needs no database and runs once.
INSTANTIATE_TEST_SUITE_P(Backends, WorkflowScript, ::testing::ValuesIn(AllBackends()), BackendNamePrinter());

} // namespace
