// The update engine's database layer on both backends: the connection file as it reads it,
// a failed connect, statements committed at once outside a transaction, script lines, the
// pool of four datasets, the readers on empty results and the repeatable schema operations.
#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "tests/support/TestDatabase.h"
#include "tools/update/dmDatabase.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Messages shown through the user-interaction interface, and the module's log lines.
class TRecorder {
public:
    // Installs itself as the process-wide interaction, so a recorder has to exist before the first
    // call that may show a message. Two recorders alive at once would replace each other.
    TRecorder() : FUi(std::make_shared<THeadlessUserInteraction>())
    {
        FUi->SetLogSink([](const QString&) {});
        SetUserInteraction(FUi);
    }
    // Gives up the global interaction, so a later test does not write into this recorder's
    // messages.
    ~TRecorder() { SetUserInteraction(nullptr); }
    QStringList Messages() const { return FUi->Messages(); }
    void Clear() { FUi->ClearMessages(); }
    void Attach(TmodDatabase& db)
    {
        // The callback keeps a pointer to this recorder, so the recorder must outlive the logging
        // of the database it is attached to.
        db.SetOnLog([this](TObject*, const QString& text, int number) {
            Lines << text;
            Numbers << number;
        });
    }
    // Each log call adds one entry to both lists, so equal indexes belong together. A test that
    // clears Lines alone gives up that pairing, after which Numbers can only be checked as a
    // whole.
    QStringList Lines;
    QList<int> Numbers;

private:
    std::shared_ptr<THeadlessUserInteraction> FUi;
};

// ASSERT_TRUE leaves only this helper: after a failed write the test is marked failed, but the
// caller goes on. The text is stored as Latin-1, so paths with characters outside it would not
// survive.
void WriteIni(const QString& path, const QString& text)
{
    ASSERT_TRUE(WriteFileBytes(path, text.toLatin1()));
}

// The connection file of a test database, signed in with the management account.
QString IniText(const TTestDatabase& test)
{
    // For SQLite the location is a file name. For PostgreSQL it is the SID, and beh_username
    // carries the server's own user. That account takes precedence over username, so "niemand"
    // need not exist on the server.
    if (test.Backend() == dbSQLite)
        return QStringLiteral("connectiontype=client\nfilename=%1\nusername=vostra\n").arg(test.Location());
    const PgServer server = TestPgServer();
    return QStringLiteral("connectiontype=netdirect\nipadres=%1\nippoort=%2\nSID=%3\nusername=niemand\n"
                          "beh_username=%4\n")
        .arg(server.Host)
        .arg(server.Port)
        .arg(test.Location(), server.User);
}

// Every row is built to fail at connecting: nothing is expected to listen on port 1, the service
// is unknown and the SQLite folder does not exist. The settings that were read can so be checked
// without a server.
TEST(DatabaseModuleIni, ReadsTheConnectionFileAsEveryProgram)
{
    TRecorder rec;
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("jovik_ora.ini"));
    struct TCase {
        const char* Text;
        TDbBackend Backend;
        bool UseNet;
        const char* Database;
        const char* User;
    } cases[] = {
        {"connectiontype=netdirect\nipadres=127.0.0.1\nippoort=1\nSID=db\nusername=std\n", dbPostgreSQL, true,
         "127.0.0.1:1:db", "std"},
        {"connectiontype=CLIENT\nSID=geen_dienst_xyz\nclienttype=home1\nusername=std\n", dbPostgreSQL, false,
         "geen_dienst_xyz", "std"},
        // The management account wins; the standard account is not used at all.
        {"connectiontype=netdirect\nipadres=127.0.0.1\nippoort=1\nSID=db\nusername=std\npassword=x\n"
         "beh_username=Beheer\nbeh_password=y\n",
         dbPostgreSQL, true, "127.0.0.1:1:db", "Beheer"},
        {"connectiontype=client\nfilename=%1/geen/map/jovik.db\nusername=std\n", dbSQLite, false,
         "%1/geen/map/jovik.db", "std"},
    };
    // "%1" in a row stands for the temporary folder, in the file text as well as in the expected
    // database. It is filled in with replace, because most rows have no such mark and arg would
    // warn about them.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        WriteIni(ini, QString::fromLatin1(c.Text).replace(QStringLiteral("%1"), dir.path()));
        // A new module for each row, so no setting of the previous connection file can pass for
        // one that was read now.
        TmodDatabase db;
        db.SetIniFileName(ini);
        // The recorder is shared by all rows. Without this the second row would find two messages
        // where one is expected.
        rec.Clear();
        db.Open();
        EXPECT_FALSE(db.Active());
        // The connection type alone does not choose the backend. "client" with a filename gives
        // SQLite, "CLIENT" with only a SID gives PostgreSQL, which also shows that letter case is
        // ignored.
        EXPECT_EQ(db.Backend(), c.Backend);
        EXPECT_EQ(db.UseNet(), c.UseNet);
        EXPECT_EQ(db.DatabaseString(),
                  QString::fromLatin1(c.Database).replace(QStringLiteral("%1"), dir.path()));
        EXPECT_EQ(db.UserName(), QString::fromLatin1(c.User));
        // A failed connect is shown, not raised.
        ASSERT_EQ(rec.Messages().size(), 1);
        // Only the fixed start is compared, since the text after it comes from the database driver
        // and differs per backend.
        EXPECT_TRUE(
            rec.Messages()[0].startsWith(QStringLiteral("De verbinding werkt niet! De melding is \n")))
            << rec.Messages()[0].toStdString();
    }
    // A named file that does not exist is the caller's error.
    TmodDatabase db;
    db.SetIniFileName(dir.filePath(QStringLiteral("weg.ini")));
    EXPECT_THROW(db.Open(), EFileError);
}

// The file names no user at all, and still it is the unreachable server that gets reported: the
// message has to contain the address.
TEST(DatabaseModuleIni, ServerDownGivesTheServersMessage)
{
    TRecorder rec;
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("jovik_ora.ini"));
    WriteIni(ini, QStringLiteral("connectiontype=netdirect\nipadres=127.0.0.1\nippoort=1\nSID=db\n"));
    TmodDatabase db;
    db.SetIniFileName(ini);
    db.Open();
    EXPECT_FALSE(db.Active());
    ASSERT_EQ(rec.Messages().size(), 1);
    EXPECT_TRUE(rec.Messages()[0].contains(QStringLiteral("127.0.0.1"))) << rec.Messages()[0].toStdString();
    // Open only shows its failure, but a statement on the module that stayed closed raises. Code
    // that ignores Active() is stopped here.
    EXPECT_THROW(db.ExecuteSQLStatement(QStringLiteral("select 1 from dual")), EDatabaseError);
}

// Each test gets its own database, a connection file for it, an open module and an empty table T.
// With an unavailable backend SetUp returns early and FDb stays null, so a test must begin with
// JOVIK_REQUIRE_DATABASE before it touches FDb.
class DatabaseModule : public ::testing::TestWithParam<TDbBackend> {
protected:
    void SetUp() override
    {
        FTest = std::make_unique<TTestDatabase>(GetParam());
        if (!FTest->Available())
            return;
        FIni = FTest->TempPath() + QStringLiteral("/jovik_ora.ini");
        WriteIni(FIni, IniText(*FTest));
        FDb = std::make_unique<TmodDatabase>();
        FDb->SetIniFileName(FIni);
        // Attached before Open, so the lines of connecting are recorded too.
        FRec.Attach(*FDb);
        FDb->Open();
        ASSERT_TRUE(FDb->Active()) << FRec.Messages().join(u'\n').toStdString();
        FDb->ExecuteSQLStatement(QStringLiteral("CREATE TABLE T (ID INTEGER, NAAM VARCHAR(40))"));
    }

    // What a second connection sees: only what was committed.
    int CommittedRows()
    {
        // A new connection for every count, so the answer cannot come from the module's own open
        // transaction. The other tests of this fixture rely on this to tell written rows from
        // committed ones.
        auto other = FTest->Connect(QStringLiteral("other"));
        return other->GetInteger(QStringLiteral("SELECT count(*) FROM T"), -1);
    }

    // The order of these members matters. They are destroyed from the bottom up: first the module
    // with its connection, then the test database, and last the recorder that the log callback
    // points to.
    TRecorder FRec;
    std::unique_ptr<TTestDatabase> FTest;
    QString FIni;
    std::unique_ptr<TmodDatabase> FDb;
};

TEST_P(DatabaseModule, CommitsAtOnceOutsideATransaction)
{
    JOVIK_REQUIRE_DATABASE(*FTest);
    FDb->ExecuteSQLStatement(QStringLiteral("INSERT INTO T VALUES (1, 'een')"));
    EXPECT_EQ(CommittedRows(), 1);

    FDb->StartTransaction();
    FDb->ExecuteSQLStatement(QStringLiteral("INSERT INTO T VALUES (2, 'twee')"));
    // Row 2 is written but not committed, so the second connection still counts only row 1.
    EXPECT_EQ(CommittedRows(), 1);
    FRec.Lines.clear();
    // A second start commits the first transaction.
    FDb->StartTransaction();
    EXPECT_TRUE(FRec.Lines.contains(QStringLiteral("Active transaction, commit first.")));
    EXPECT_EQ(CommittedRows(), 2);
    // The second StartTransaction committed row 2, so this row is the only one the rollback can
    // undo and the count stays at 2.
    FDb->ExecuteSQLStatement(QStringLiteral("INSERT INTO T VALUES (3, 'drie')"));
    FDb->Rollback();
    EXPECT_FALSE(FDb->InTransaction());
    EXPECT_EQ(FDb->CountRecord(QStringLiteral("SELECT count(*) FROM T")), 2);
    // Every line carries the module's number.
    EXPECT_TRUE(std::all_of(FRec.Numbers.begin(), FRec.Numbers.end(), [](int n) { return n == 1; }));
    FDb->Close();
    EXPECT_FALSE(FDb->Active());
}

TEST_P(DatabaseModule, ScriptLines)
{
    JOVIK_REQUIRE_DATABASE(*FTest);
    // Rows is a running total, because the rows of earlier lines stay in T. The line with a
    // comment in it reports success and leaves the total at 0, so it is passed over and not
    // executed.
    struct TCase {
        const char* Line;
        bool Ok;
        int Rows; // rows of T afterwards, seen by this connection
    } cases[] = {
        {"", true, 0},
        {"   ", true, 0},
        {"insert into T values (9, 'x') /* niet */;", true, 0},
        {"insert into T values (1, 'a;b');", true, 1},
        {"INSERT INTO T VALUES (2, 'c');  ", true, 2},
        // One ";" stays; both databases take a statement that ends in one.
        {"insert into T values (3, 'd');;", true, 3},
        {"insert into T values (4, 'it''s;')", true, 4},
        {"insert into geen_tabel values (1)", false, 4},
    };
    // Without an open transaction each line would be committed at once, and the count of 0 from
    // the second connection further down could not hold.
    FDb->StartTransaction();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        FRec.Clear();
        EXPECT_EQ(FDb->ExecuteSQLLine(QString::fromLatin1(c.Line)), c.Ok);
        // Also read after the line that fails. PostgreSQL refuses further statements in a
        // transaction after an error, so getting 4 here means that the failed line was undone by
        // itself and the earlier inserts were kept.
        EXPECT_EQ(FDb->GetInteger(QStringLiteral("SELECT count(*) FROM T")), c.Rows);
        if (!c.Ok) {
            // A failure shows two messages in a fixed order, first the line that failed and then
            // the database's own text.
            ASSERT_EQ(FRec.Messages().size(), 2);
            EXPECT_TRUE(FRec.Messages()[0].startsWith(QStringLiteral("Opdracht niet gelukt:\n")));
            EXPECT_TRUE(FRec.Messages()[1].startsWith(QStringLiteral("Database zegt : \n")));
        } else {
            EXPECT_TRUE(FRec.Messages().isEmpty());
        }
    }
    // The semicolon inside the text stays; only the one at the end goes.
    EXPECT_EQ(FDb->GetText(QStringLiteral("SELECT NAAM FROM T WHERE ID = 1")), QStringLiteral("a;b"));
    EXPECT_EQ(FDb->GetText(QStringLiteral("SELECT NAAM FROM T WHERE ID = 4")), QStringLiteral("it's;"));
    EXPECT_EQ(CommittedRows(), 0);
    // "COMMIT;" in any case commits and goes on in a new transaction.
    EXPECT_TRUE(FDb->ExecuteSQLLine(QStringLiteral("commit;")));
    EXPECT_EQ(CommittedRows(), 4);
    EXPECT_TRUE(FDb->InTransaction());
    EXPECT_TRUE(FDb->ExecuteSQLLine(QStringLiteral("insert into T values (5, 'e')")));
    // A bare COMMIT is the statement: the database commits.
    EXPECT_TRUE(FDb->ExecuteSQLLine(QStringLiteral("COMMIT")));
    EXPECT_EQ(CommittedRows(), 5);
    EXPECT_TRUE(FDb->ExecuteSQLLine(QStringLiteral("insert into T values (6, 'f')")));
    // Only one semicolon is taken off, so this is not the "commit;" handled above but a statement
    // for the database. It has to commit row 6 all the same.
    EXPECT_TRUE(FDb->ExecuteSQLLine(QStringLiteral("commit;;")));
    EXPECT_EQ(CommittedRows(), 6);
    // The connection goes on inside its transaction.
    EXPECT_TRUE(FDb->ExecuteSQLLine(QStringLiteral("insert into T values (7, 'g')")));
    // Undoes row 7 only. Rows 1 to 6 went in with the three commits before it, hence the 6 below.
    FDb->Rollback();
    EXPECT_EQ(FDb->CountRecord(QStringLiteral("SELECT count(*) FROM T")), 6);
}

TEST_P(DatabaseModule, PoolOfFourAndEmptyResults)
{
    JOVIK_REQUIRE_DATABASE(*FTest);
    // A handle keeps its dataset for as long as it lives, so storing the four here uses up the
    // whole pool.
    std::vector<TQueryHandle> open;
    for (int i = 0; i < 4; ++i)
        open.push_back(FDb->OpenQuery(QStringLiteral("SELECT * FROM T")));
    try {
        FDb->OpenQuery(QStringLiteral("SELECT * FROM T"));
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("out of datasets"));
    }
    // The readers take a dataset from the same pool, so they fail as well while four queries are
    // open.
    EXPECT_THROW(FDb->GetInteger(QStringLiteral("SELECT count(*) FROM T")), EDatabaseError);
    open[2].Close();
    // The returned handle is a temporary that ends with the statement, so the dataset freed by
    // closing open[2] is given back at once.
    EXPECT_NO_THROW(FDb->OpenQuery(QStringLiteral("SELECT * FROM T")));
    open.clear();

    // No row gives -1, 0 or an empty text, depending on the reader. A NULL in the first row gives
    // the same -1 and empty text further down, so callers cannot tell the two apart.
    EXPECT_EQ(FDb->GetInteger(QStringLiteral("SELECT ID FROM T")), -1);
    EXPECT_EQ(FDb->CountRecord(QStringLiteral("SELECT ID FROM T")), 0);
    EXPECT_EQ(FDb->GetText(QStringLiteral("SELECT NAAM FROM T")), QString());
    FDb->ExecuteSQLStatement(QStringLiteral("INSERT INTO T VALUES (NULL, NULL)"));
    EXPECT_EQ(FDb->GetInteger(QStringLiteral("SELECT ID FROM T")), -1);
    EXPECT_EQ(FDb->GetText(QStringLiteral("SELECT NAAM FROM T")), QString());
    FDb->ExecuteSQLStatement(QStringLiteral("INSERT INTO T VALUES (7, 'z')"));
    FDb->ExecuteSQLStatement(QStringLiteral("INSERT INTO T VALUES (7, 'z')"));

    TIntegerList list;
    // A leftover value that the first call has to remove: with it the count would be 3 instead of
    // 2.
    list.Add(99);
    FDb->GetIntegerList(QStringLiteral("SELECT ID FROM T ORDER BY ID"), list, false, false, 0);
    ASSERT_EQ(list.Count(), 2); // the NULL as the default and 7 once
    // The first flag keeps what is in the list, the second skips NULL. The list holds 0 and 7, the
    // NULL is not added as -5 and 7 is already there, so the count stays 2. Positions are not
    // compared, because the backends sort NULL differently.
    FDb->GetIntegerList(QStringLiteral("SELECT ID FROM T ORDER BY ID"), list, true, true, -5);
    EXPECT_EQ(list.Count(), 2);
    FDb->GetIntegerList(QStringLiteral("SELECT ID FROM T ORDER BY ID"), list, false, true, 0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetInteger(0), 7);
}

TEST_P(DatabaseModule, SchemaOperationsAreSafeToRepeat)
{
    JOVIK_REQUIRE_DATABASE(*FTest);
    EXPECT_TRUE(FDb->TableExists(QStringLiteral("t")));
    EXPECT_FALSE(FDb->TableExists(QStringLiteral("geen")));

    // A number from a generator that was not created raises, so a migration has to create it
    // first. Creating it a second time must do no harm.
    EXPECT_THROW(FDb->GetAnyID(QStringLiteral("gen_testid")), EDatabaseError);
    FDb->CreateGeneratorIfDoesNotExist(QStringLiteral("gen_testid"));
    FDb->CreateGeneratorIfDoesNotExist(QStringLiteral("gen_testid"));
    const int first = FDb->GetAnyID(QStringLiteral("gen_testid"));
    EXPECT_EQ(FDb->GetAnyID(QStringLiteral("gen_testid")), first + 1);

    // PostgreSQL has no type VARCHAR2, so the module has to translate it. Names may be given in
    // either case: "t" and "extra" are found again below as T and EXTRA.
    FDb->AddFieldIfDoesNotExist(QStringLiteral("t"), QStringLiteral("extra"), QStringLiteral("VARCHAR2(10)"));
    FRec.Lines.clear();
    FDb->AddFieldIfDoesNotExist(QStringLiteral("T"), QStringLiteral("EXTRA"), QStringLiteral("VARCHAR2(10)"));
    EXPECT_TRUE(FRec.Lines.contains(QStringLiteral("Veld bestaat al.")));
    EXPECT_EQ(
        FDb->CountRecord(QStringLiteral("SELECT count(*) FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'T' AND "
                                        "COLUMN_NAME = 'EXTRA'")),
        1);

    FRec.Lines.clear();
    FDb->AlterFieldType(QStringLiteral("t"), QStringLiteral("extra"), QStringLiteral("VARCHAR2(80)"));
    // SQLite does not enforce column lengths, so there the change is only logged. On PostgreSQL
    // the new length is read back.
    if (GetParam() == dbSQLite) {
        EXPECT_TRUE(FRec.Lines.join(u'\n').contains(QStringLiteral("SQLite kent geen kolomlengtes")));
    } else {
        EXPECT_EQ(
            FDb->GetInteger(QStringLiteral("SELECT DATA_LENGTH FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'T' "
                                           "AND COLUMN_NAME = 'EXTRA'")),
            80);
    }
    // The text has 21 characters. In the original column of 10 PostgreSQL would refuse it, so the
    // insert also proves the widening.
    FDb->ExecuteSQLStatement(QStringLiteral("INSERT INTO T (ID, EXTRA) VALUES (1, 'lang genoeg voor tien')"));

    FDb->DropField(QStringLiteral("T"), QStringLiteral("EXTRA"));
    FRec.Lines.clear();
    // A second drop fails at the database and is only logged.
    EXPECT_NO_THROW(FDb->DropField(QStringLiteral("T"), QStringLiteral("EXTRA")));
    EXPECT_TRUE(FRec.Lines.contains(QStringLiteral("DropField error, melding wordt alleen gelogd.")));
    EXPECT_EQ(FDb->CountRecord(QStringLiteral("SELECT count(*) FROM T")), 1);
    // A table name cannot be bound as a parameter, so anything that is not a plain name has to be
    // refused with an error.
    EXPECT_THROW(FDb->AddFieldIfDoesNotExist(QStringLiteral("T; DROP TABLE T"), QStringLiteral("X"),
                                             QStringLiteral("INTEGER")),
                 EDatabaseError);
}

TEST_P(DatabaseModule, UpdateBlobLogsTheLengthOnly)
{
    JOVIK_REQUIRE_DATABASE(*FTest);
    FDb->ExecuteSQLStatement(QStringLiteral("CREATE TABLE B (ID INTEGER, INHOUD TEXT)"));
    FDb->ExecuteSQLStatement(QStringLiteral("INSERT INTO B VALUES (1, NULL)"));
    FRec.Lines.clear();
    const QString secret = QStringLiteral("geheime inhoud é");
    FDb->UpdateBlob(QStringLiteral("UPDATE B SET INHOUD = :inhoud WHERE ID = 1"), QStringLiteral("inhoud"),
                    secret);
    EXPECT_FALSE(FRec.Lines.join(u'\n').contains(QStringLiteral("geheime")));
    // The length is counted in characters, not bytes: the text is 16 long although its last letter
    // takes two bytes in UTF-8.
    EXPECT_TRUE(FRec.Lines.contains(QStringLiteral("BlobValue : %1 tekens").arg(secret.size())));
    auto other = FTest->Connect(QStringLiteral("other"));
    EXPECT_EQ(other->GetText(QStringLiteral("SELECT INHOUD FROM B")), secret);
}

INSTANTIATE_TEST_SUITE_P(Backends, DatabaseModule, ::testing::ValuesIn(AllBackends()), BackendNamePrinter());

// At most one semicolon goes, together with the spaces behind it, and only when it stands outside
// quotes. In "select 'a;" the quote is never closed, so the semicolon still counts as text and
// stays.
TEST(RemoveStatementEnd, OneSemicolonOutsideQuotes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"select 1;", "select 1"},
        {"select 1;  ", "select 1"},
        {"select 1;;", "select 1;"},
        {"select 'a;'", "select 'a;'"},
        {"select 'a;", "select 'a;"},
        {"select 1", "select 1"},
        {";", ""},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(RemoveStatementEnd(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

} // namespace
