// The database object on both backends: the read pool, the literal rewrite, sequences,
// transactions, the dialect objects and the errors of bad connection settings.
#include "common/uOraBaseDatabase.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <set>
#include <thread>

using testsupport::TTestDatabase;

namespace {

// Fixture of the parameterised tests. A test gets a database of its own on the backend named by
// GetParam(), with one connection and a committed, empty table T. Tests that need to see what was
// really committed open a second connection through testdb.
class DatabaseTest : public ::testing::TestWithParam<TDbBackend> {
protected:
    // The requirement check comes before Connect, so a backend that cannot be used ends the test
    // here. The table is committed because a second connection could not see it otherwise, and a
    // RollbackRetaining in a test could take it away again.
    void SetUp() override
    {
        testdb = std::make_unique<TTestDatabase>(GetParam());
        JOVIK_REQUIRE_DATABASE(*testdb);
        db = testdb->Connect();
        db->ExecuteSQLStatement("CREATE TABLE T (ID INTEGER, A VARCHAR(100), D TIMESTAMP)");
        db->CommitRetaining();
    }
    void TearDown() override
    {
        // The connection goes before the database it is connected to. GoogleTest also calls
        // TearDown when SetUp skipped or failed; db is then still null and the reset does nothing.
        db.reset();
        testdb.reset();
    }
    // Counts through the connection passed in, so uncommitted rows count only for the connection
    // that wrote them. The condition is pasted behind WHERE as it stands; an empty one counts the
    // whole table.
    int Count(TOraBaseDatabase& on, const QString& where = QString())
    {
        return on.CountRecord("SELECT count(*) FROM T" + (where.isEmpty() ? QString() : " WHERE " + where));
    }

    // Declared ahead of db, so that it is destroyed after it should the members ever go without
    // TearDown.
    std::unique_ptr<TTestDatabase> testdb;
    std::unique_ptr<TYolDatabase> db;
};

TEST_P(DatabaseTest, SeventhOpenListsTheSixAndACloseFreesTheLowestSlot)
{
    // The handles are kept in the vector to hold all six slots of the pool; a handle dropped here
    // would free its slot and let the seventh open succeed.
    std::vector<TQueryHandle> open;
    for (int i = 1; i <= 6; ++i)
        open.push_back(db->OpenQuery(QStringLiteral("SELECT %1 AS N FROM DUAL").arg(i)));
    try {
        db->OpenQuery("SELECT 7 AS N FROM DUAL");
        FAIL() << "seventh open succeeded";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith("yolDatabase: maximum open queries bereikt\n"))
            << e.Message().toStdString();
        // QString::arg replaces both %1 marks with the same number, so for 3 the message must have
        // a line starting with "qry3: SELECT 3 AS N FROM DUAL". The slot numbers therefore follow
        // the order of opening.
        for (int i = 1; i <= 6; ++i)
            EXPECT_TRUE(e.Message().contains(QStringLiteral("\nqry%1: SELECT %1 AS N FROM DUAL").arg(i)))
                << e.Message().toStdString();
    }
    // Index 4 is qry5 and index 2 is qry3. They are closed with the higher one first, so a pool
    // that reused slots in the order they were closed would give qry5 below instead of qry3.
    open[4].Close();
    open[2].Close();
    TQueryHandle next = db->OpenQuery("SELECT 8 AS N FROM DUAL");
    EXPECT_EQ(next->Name(), "qry3");
    // The alias is N and the lookup asks for n: field names match in any letter case.
    EXPECT_EQ(next->FieldByName("n").toInt(), 8);
}

TEST_P(DatabaseTest, FailingOpenFreesItsSlotAndCarriesTheCause)
{
    try {
        db->OpenQuery("SELECT * FROM NO_SUCH_TABLE");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith("yolDatabase.OpenQuery error: ")) << e.Message().toStdString();
        ASSERT_NE(e.InnerException(), nullptr);
        // The outer message ends with the whole text of the inner one, so a reader of the message
        // alone still sees what the database said.
        EXPECT_TRUE(e.Message().endsWith(e.InnerException()->Message()));
    }
    // The failed open must leave all six entries free. Keys of the pool start at 1, in step with
    // the names qry1 to qry6.
    for (int key = 1; key <= 6; ++key)
        EXPECT_FALSE(db->PoolEntry(key).FInUse) << key;
    // An old handle cannot close the result that reuses its query.
    TQueryHandle first = db->OpenQuery("SELECT 1 FROM DUAL");
    TOraQuery* q = first.get();
    // The arrow closes the query itself, while the handle still remembers it. The next open takes
    // the same query object, and the later first.Close() is a call on the stale handle, which must
    // not touch the result that second now owns.
    first->Close();
    TQueryHandle second = db->OpenQuery("SELECT 2 FROM DUAL");
    ASSERT_EQ(second.get(), q);
    first.Close();
    EXPECT_TRUE(second->Active());
}

TEST_P(DatabaseTest, ResultIsFetchedWholeWithItsCount)
{
    // The format has two marks and takes i for both, giving rows such as (2, 'r2').
    for (int i = 1; i <= 3; ++i)
        db->ExecuteSQLStatementFmt("INSERT INTO T (ID, A) VALUES (%d, 'r%d')", {i, i});
    TQueryHandle q = db->OpenQuery("SELECT ID, A FROM T ORDER BY ID");
    // The count is right before the first Next, so it does not depend on how far the caller has
    // read.
    EXPECT_EQ(q->RecordCount(), 3);
    QStringList seen;
    for (; !q->Eof(); q->Next())
        seen << q->FieldByName("a").toString();
    EXPECT_EQ(seen, QStringList({"r1", "r2", "r3"}));
    EXPECT_THROW(q->FieldByName("nope"), EDatabaseError);
    // CountRecord gives the value in the first row, not the number of rows; with no row at all it
    // gives 0. GetInteger returns the caller's default in that case, here -4.
    EXPECT_EQ(db->CountRecord("SELECT ID FROM T WHERE ID > 5"), 0);
    EXPECT_EQ(db->GetInteger("SELECT ID FROM T WHERE ID > 5", -4), -4);
    EXPECT_EQ(db->GetText("SELECT A FROM T WHERE ID = 2"), "r2");
    // The query yields 1, 2, 3 and the list starts as 9, 2. With these arguments the list is added
    // to, not cleared, and the 2 it already holds is not doubled: 9, 2, 1, 3.
    TIntegerList ids{9, 2};
    db->GetIntegerList("SELECT ID FROM T ORDER BY ID", ids, 0, true, true);
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), std::vector<int>({9, 2, 1, 3}));
    db->ExecuteSQLStatement("UPDATE T SET A = 'x' WHERE ID > 1");
    // Rows 2 and 3 match ID > 1, so two rows are reported for the last statement.
    EXPECT_EQ(db->RowsAffected(), 2);
}

TEST_P(DatabaseTest, NonAsciiLiteralsTravelAsParameters)
{
    // The doubled quote is part of the literal's SQL spelling. Once the literal travels as a bound
    // value it must be a single quote, which is what is read back below.
    db->ExecuteSQLStatement("INSERT INTO T (ID, A) VALUES (1, 'café''s ~ straße')");
    EXPECT_EQ(db->GetText("SELECT A FROM T WHERE ID = 1"), QString::fromUtf8("café's ~ straße"));
    TQueryHandle q = db->OpenQuery("SELECT ID FROM T WHERE A = 'café''s ~ straße' OR A = 'één'");
    // SQL() shows the rewritten text. Literals with non-ASCII characters are replaced from left to
    // right by numbered names starting at 1, and the rest of the statement stays as it was.
    EXPECT_EQ(q->SQL(), "SELECT ID FROM T WHERE A = :paramnaam1 OR A = :paramnaam2");
    EXPECT_EQ(q->RecordCount(), 1);
}

// Oracle makes no difference between an empty string and NULL, and this keeps to that on both
// backends: a null QString and an empty one are both stored as NULL. On reading, the text is
// empty, and only isNull on the record still tells that the field was NULL.
TEST_P(DatabaseTest, EmptyTextIsBoundAsNullAndNullReadsEmpty)
{
    db->ExecuteSQLStatement("INSERT INTO T (ID, A) VALUES (1, :a)", {{"a", QString()}});
    db->ExecuteSQLStatement("INSERT INTO T (ID, A) VALUES (2, :a)", {{"a", QStringLiteral("")}});
    EXPECT_EQ(Count(*db, "A IS NULL"), 2);
    TQueryHandle q = db->OpenQuery("SELECT A FROM T WHERE ID = 1");
    EXPECT_TRUE(q->CurrentRecord()->isNull("A"));
    EXPECT_EQ(q->FieldByName("A").toString(), "");
}

TEST_P(DatabaseTest, SequencesHandOutIncreasingValues)
{
    db->ExecuteSQLStatement(
        "create sequence GEN_TID start with 1 increment by 1 minvalue 0 nocache nocycle noorder");
    // The numbers run through the whole test, so each call below depends on those before it: 1,
    // then 2 under the lower-case name, then 3 inside the INSERT.
    EXPECT_EQ(db->GetAnyID("GEN_TID"), 1);
    EXPECT_EQ(db->GetAnyID("gen_tid"), 2);
    db->ExecuteSQLStatement("INSERT INTO T (ID, A) VALUES (GEN_TID.NEXTVAL, 'x')");
    EXPECT_EQ(db->GetInteger("SELECT ID FROM T", 0), 3);
    // An unknown sequence and a name that is not a plain identifier are both refused, and neither
    // uses up a number: the next value of GEN_TID is still 4.
    EXPECT_THROW(db->GetAnyID("GEN_NOSUCHID"), EDatabaseError);
    EXPECT_THROW(db->GetAnyID("GEN_X; DROP TABLE T"), EDatabaseError);
    EXPECT_EQ(db->GetAnyID("GEN_TID"), 4);
    // An INSERT ... SELECT takes a value per row, as on the servers.
    db->ExecuteSQLStatement("INSERT INTO T (ID, A) SELECT GEN_TID.NEXTVAL, 'y' FROM T WHERE ID = 3 UNION "
                            "ALL SELECT 100, 'z' FROM DUAL");
    // The statement before gave 5 to its one row with ID 3 and added a row with 100. Two rows now
    // match 'y' or 'z', so they take 6 and 7: two distinct values, the lowest 6, and the next call
    // gives 8.
    db->ExecuteSQLStatement("INSERT INTO T (ID, A) SELECT GEN_TID.NEXTVAL, 'w' FROM T WHERE A IN ('y', 'z')");
    EXPECT_EQ(db->GetInteger("SELECT COUNT(DISTINCT ID) FROM T WHERE A = 'w'", 0), 2);
    EXPECT_EQ(db->GetInteger("SELECT MIN(ID) FROM T WHERE A = 'w'", 0), 6);
    EXPECT_EQ(db->GetAnyID("GEN_TID"), 8);
}

TEST_P(DatabaseTest, GetAnyIDIsUniqueFromTwoConnectionsAtOnce)
{
    db->ExecuteSQLStatement("CREATE SEQUENCE GEN_TID START WITH 1 INCREMENT BY 1");
    // The sequence must be committed before the threads start, as their own connections would not
    // find it otherwise.
    db->CommitRetaining();
    constexpr int perThread = 40;
    std::vector<int> got[2];
    std::string errors[2];
    // Each thread makes and uses its own connection, and writes only to its own element of got and
    // errors, so no lock is needed. The catch sits inside because an exception that leaves a
    // thread function ends the whole program; the text is compared after the join instead.
    auto work = [&](int n) {
        try {
            auto own = testdb->Connect(QStringLiteral("db%1").arg(n));
            for (int i = 0; i < perThread; ++i) {
                got[n].push_back(own->GetAnyID("GEN_TID"));
                // The commit ends the transaction after each value, so that nothing taken for one
                // number is still held while the other thread asks for its own.
                own->CommitRetaining();
            }
        } catch (const Exception& e) {
            errors[n] = e.Message().toStdString();
        }
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    ASSERT_EQ(errors[0], "");
    ASSERT_EQ(errors[1], "");
    std::set<int> all;
    for (const auto& list : got) {
        // Sorted and without equal neighbours means strictly rising within one thread. The set
        // then compares the threads with each other: 2 times 40 values must leave 80 members, so a
        // number handed to both would make it smaller.
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
        EXPECT_EQ(std::adjacent_find(list.begin(), list.end()), list.end());
        all.insert(list.begin(), list.end());
    }
    EXPECT_EQ(all.size(), size_t(2 * perThread));
}

TEST_P(DatabaseTest, FailedStatementLeavesTheTransactionAndEarlierWork)
{
    db->ExecuteSQLStatement("INSERT INTO T (ID, A) VALUES (1, 'before')");
    EXPECT_EQ(Count(*db), 1); // queries between the work and the failure
    EXPECT_EQ(Count(*db, "ID = 1"), 1);
    try {
        db->ExecuteSQLStatement("INSERT INTO NO_SUCH_TABLE VALUES (1)");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith("yolDatabase.ExecuteSQLStatement error: "))
            << e.Message().toStdString();
        EXPECT_NE(e.InnerException(), nullptr);
    }
    // A second failure, now of a query instead of a statement. It too must leave the transaction
    // usable, since the insert and the commit that follow rely on it.
    EXPECT_THROW(db->OpenQuery("SELECT nosuchcolumn FROM T"), EDatabaseError);
    db->ExecuteSQLStatement("INSERT INTO T (ID, A) VALUES (2, 'after')");
    db->CommitRetaining();
    auto other = testdb->Connect("other");
    // Only committed rows are visible here, so 2 shows that the row before the failures and the
    // one after them both reached the database.
    EXPECT_EQ(Count(*other), 2);
}

TEST_P(DatabaseTest, WriteAfterAnotherConnectionCommittedSinceOurRead)
{
    auto other = testdb->Connect("other");
    // This read matters: it makes db look at T before the other connection commits. The later
    // insert then comes from a transaction whose view of T may be out of date, and must still
    // succeed.
    EXPECT_EQ(Count(*db), 0);
    db->ExecuteSQLStatement("INSERT INTO GTT_NR1 (NR) VALUES (1)");
    other->ExecuteSQLStatement("INSERT INTO T (ID) VALUES (1)");
    other->CommitRetaining();
    db->ExecuteSQLStatement("INSERT INTO T (ID) VALUES (2)");
    // The row in the private table was written before the other connection's commit. It must still
    // be there, so writing to T may not be made possible by throwing away what the session did
    // earlier.
    EXPECT_EQ(db->CountRecord("SELECT count(*) FROM GTT_NR1"), 1);
    db->CommitRetaining();
    EXPECT_EQ(Count(*db), 2);
}

TEST_P(DatabaseTest, RollbackRetainingLosesWorkAndGoesOn)
{
    db->ExecuteSQLStatement("INSERT INTO T (ID) VALUES (1)");
    // No explicit start follows: the object must be in a new transaction at once, ready for the
    // next insert, and the final count of 1 holds only the second row.
    db->RollbackRetaining();
    EXPECT_EQ(Count(*db), 0);
    db->ExecuteSQLStatement("INSERT INTO T (ID) VALUES (2)");
    db->CommitRetaining();
    EXPECT_EQ(Count(*db), 1);
}

// The database's own text of a failure, without the database object's lead.
QString Cause(const EDatabaseError& e)
{
    // The database object wraps the original error as its inner exception. An error without one is
    // taken as it is, so the tests can compare texts in both cases.
    return e.InnerException() ? e.InnerException()->Message() : e.Message();
}

TEST_P(DatabaseTest, AFailureRightAfterAWriteUndoesThatStatementAlone)
{
    // Each failure comes right after a write, so on PostgreSQL it travels with the renewal of
    // the statement savepoint. The update fails after changing a row (5 to 6, then 1 to 2
    // collides) and must take back its own change, not the writes ahead of it.
    const bool pg = GetParam() == dbPostgreSQL;
    db->ExecuteSQLStatement("INSERT INTO T (ID, A) VALUES (1, 'een')");
    try {
        db->ExecuteSQLStatement("INSERT INTO NO_SUCH_TABLE VALUES (1)");
        FAIL();
    } catch (const EDatabaseError& e) {
        // Only the PostgreSQL wording is compared. On another backend it is enough that the
        // statement throws and that the state afterwards is right.
        if (pg) {
            EXPECT_EQ(Cause(e), "relation \"no_such_table\" does not exist");
        }
    }
    db->ExecuteSQLStatement("CREATE TABLE U (ID INTEGER PRIMARY KEY)");
    for (int id : {5, 1, 2})
        db->ExecuteSQLStatement("INSERT INTO U (ID) VALUES (:id)", {{"id", id}});
    try {
        db->ExecuteSQLStatement("UPDATE U SET ID = ID + 1");
        FAIL();
    } catch (const EDatabaseError& e) {
        if (pg) {
            EXPECT_EQ(Cause(e),
                      "duplicate key value violates unique constraint \"u_pkey\" Key (id)=(2) already "
                      "exists.");
        }
    }
    // 5 + 1 + 2 = 8. Had the change of 5 to 6 survived the failure, the sum would be 9.
    EXPECT_EQ(db->GetInteger("SELECT sum(ID) FROM U", 0), 8);
    db->ExecuteSQLStatement("UPDATE T SET A = 'x' WHERE ID = 1");
    try {
        db->OpenQuery("SELECT nosuchcolumn FROM T");
        FAIL();
    } catch (const EDatabaseError& e) {
        if (pg) {
            EXPECT_EQ(Cause(e), "column \"nosuchcolumn\" does not exist");
        }
    }
    // On PostgreSQL a value missing from the binding is refused before anything is sent.
    db->ExecuteSQLStatement("DELETE FROM U WHERE ID = 2");
    if (pg) {
        EXPECT_THROW(db->ExecuteSQLStatement("INSERT INTO U (ID) VALUES (:id)", {{"other", 8}}),
                     EDatabaseError);
    }
    db->CommitRetaining();
    auto other = testdb->Connect("other");
    // Row 2 was deleted, which leaves 5 + 1 = 6. The refused insert added nothing, and the delete
    // ahead of it was kept.
    EXPECT_EQ(other->GetInteger("SELECT sum(ID) FROM U", 0), 6);
    EXPECT_EQ(other->GetText("SELECT A FROM T WHERE ID = 1"), "x");
}

TEST_P(DatabaseTest, AFailingStatementSavepointStopsTheStatementBehindIt)
{
    if (GetParam() != dbPostgreSQL)
        GTEST_SKIP() << "PostgreSQL only";
    // A transaction command behind a comment is not seen as one: it runs as a statement and
    // takes the statement savepoint with it. The next write's renewal of that savepoint then
    // fails: the error is the savepoint's own, the write behind it does not run, and the
    // transaction is lost as the server has it.
    db->ExecuteSQLStatement("INSERT INTO T (ID) VALUES (1)");
    // The order counts: "mine" is set before the second insert, so the savepoint that goes with
    // that insert is younger. In PostgreSQL, rolling back to a savepoint removes those set after
    // it, and that takes the object's own savepoint away.
    db->SavePoint("mine");
    db->ExecuteSQLStatement("INSERT INTO T (ID) VALUES (2)");
    db->ExecuteSQLStatement("/* behind a comment */ ROLLBACK TO SAVEPOINT mine");
    try {
        db->ExecuteSQLStatement("INSERT INTO T (ID) VALUES (3)");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(Cause(e), "savepoint \"jovik_stmt\" does not exist");
    }
    try {
        db->GetInteger("SELECT count(*) FROM T", 0);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(Cause(e),
                  "current transaction is aborted, commands ignored until end of transaction block");
    }
    try {
        // PostgreSQL answers COMMIT in an aborted transaction with a rollback and no error. The
        // object has to turn that into an exception, or the caller would believe the rows were
        // stored.
        db->CommitRetaining();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "current transaction is aborted, commit failed");
    }
    // The program goes on in a fresh transaction.
    db->ExecuteSQLStatement("INSERT INTO T (ID) VALUES (4)");
    db->ExecuteSQLStatement("INSERT INTO T (ID) VALUES (5)");
    db->CommitRetaining();
    // 4 + 5 = 9: rows 1 and 2 went with the aborted transaction and row 3 was never inserted.
    EXPECT_EQ(testdb->Connect("other")->GetInteger("SELECT sum(ID) FROM T", 0), 9);
}

TEST_P(DatabaseTest, ALostConnectionIsReportedAtTheNextStatement)
{
    if (GetParam() != dbPostgreSQL)
        GTEST_SKIP() << "PostgreSQL only";
    // Lost behind a write, so the next write goes with the renewal of the savepoint.
    const int pid = db->GetInteger("SELECT pg_backend_pid()", 0);
    db->ExecuteSQLStatement("INSERT INTO T (ID) VALUES (1)");
    auto other = testdb->Connect("other");
    // The call waits until the session has ended.
    ASSERT_EQ(other->GetInteger("SELECT CASE WHEN pg_terminate_backend(:p, 10000) THEN 1 ELSE 0 END",
                                {{"p", pid}}, 0),
              1);
    try {
        db->ExecuteSQLStatement("INSERT INTO T (ID) VALUES (2)");
        FAIL();
    } catch (const EDatabaseError& e) {
        // libpq's own text, or the server's when it read that first.
        const QString cause = Cause(e);
        EXPECT_TRUE(cause.startsWith("server closed the connection unexpectedly") ||
                    cause == "terminating connection due to administrator command")
            << cause.toStdString();
    }
    // Tried twice to show that the state is lasting: the object does not quietly connect again,
    // which would put later writes in a new transaction without the earlier ones.
    for (int i = 0; i < 2; ++i)
        try {
            db->ExecuteSQLStatement("INSERT INTO T (ID) VALUES (3)");
            FAIL();
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(Cause(e), "no connection to the server");
        }
    EXPECT_THROW(db->GetInteger("SELECT 1", 0), EDatabaseError);
    // Disconnecting must work on a connection that is already dead. The other session then counts
    // no rows: the uncommitted first insert ended with its session and none of the later ones ran.
    db->DisConnect();
    EXPECT_EQ(other->GetInteger("SELECT count(*) FROM T", 0), 0);
}

TEST_P(DatabaseTest, ARepeatedStatementFollowsTheTableAndTheSession)
{
    if (GetParam() != dbPostgreSQL)
        GTEST_SKIP() << "PostgreSQL only";
    // A text sent again runs as a statement prepared on the connection; it must still see a
    // column added since (here and by another connection), and survive the session's prepared
    // statements being dropped by a statement of the caller's.
    auto other = testdb->Connect("other");
    const auto columns = [&] {
        TQueryHandle q = db->OpenQuery("SELECT * FROM T");
        return q->FieldCount();
    };
    db->ExecuteSQLStatement("INSERT INTO T (ID) VALUES (1)");
    // The same text is sent several times so that the later rounds use the prepared statement. The
    // loops below then repeat it on a table whose columns have changed, where PostgreSQL refuses a
    // prepared statement whose result type is no longer the same.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(columns(), 3);
    db->ExecuteSQLStatement("ALTER TABLE T ADD E INTEGER");
    db->ExecuteSQLStatement("UPDATE T SET E = 5"); // a write ahead of it: the next goes with a savepoint
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(columns(), 4);
    // The commit has to come first: ALTER TABLE on the other connection waits for locks that this
    // transaction holds on T.
    db->CommitRetaining();
    other->ExecuteSQLStatement("ALTER TABLE T ADD F INTEGER");
    other->CommitRetaining();
    db->Refresh();
    EXPECT_EQ(columns(), 5);
    db->RollbackRetaining();
    EXPECT_EQ(columns(), 5);
    // This removes the prepared statements on the server, so what the connection remembers of them
    // no longer holds; both the repeated query and the repeated insert below must still run.
    db->ExecuteSQLStatement("DEALLOCATE ALL");
    EXPECT_EQ(columns(), 5);
    for (int id = 2; id <= 4; ++id)
        db->ExecuteSQLStatement("INSERT INTO T (ID) VALUES (:id)", {{"id", id}});
    // Row 1 has E = 5 from the update and is left out, so 2 + 3 + 4 = 9. The total further on
    // includes it and gives 10.
    EXPECT_EQ(db->GetInteger("SELECT sum(ID) FROM T WHERE E IS NULL", 0), 9);
    db->CommitRetaining();
    EXPECT_EQ(other->GetInteger("SELECT sum(ID) FROM T", 0), 10);
}

TEST_P(DatabaseTest, SavepointInsideTheTransaction)
{
    db->ExecuteSQLStatement("INSERT INTO T (ID) VALUES (1)");
    db->SavePoint("before_two");
    db->ExecuteSQLStatement("INSERT INTO T (ID) VALUES (2)");
    db->ExecuteSQLStatement("ROLLBACK TO SAVEPOINT before_two");
    db->ExecuteSQLStatement("INSERT INTO T (ID) VALUES (3)");
    EXPECT_THROW(db->ExecuteSQLStatement("INSERT INTO NOPE VALUES (1)"), EDatabaseError);
    db->CommitRetaining();
    // Row 2 was rolled back to the savepoint, and the failing insert cost nothing else: 1 + 3 = 4.
    EXPECT_EQ(db->GetInteger("SELECT sum(ID) FROM T", 0), 4);
    // The name becomes part of the statement's text and cannot be bound as a value, so anything
    // but a plain name is refused.
    EXPECT_THROW(db->SavePoint("a; DROP TABLE T"), EDatabaseError);
}

TEST_P(DatabaseTest, RefreshNeverEndsTheCallersChangesAndSeesWhatOthersCommitted)
{
    auto other = testdb->Connect("other");
    EXPECT_EQ(Count(*db), 0);
    other->ExecuteSQLStatement("INSERT INTO T (ID) VALUES (1)");
    other->CommitRetaining();
    db->Refresh(); // nothing pending: a fresh transaction sees the other's row
    EXPECT_EQ(Count(*db), 1);
    EXPECT_FALSE(db->HasPendingChanges());

    // A refresh in the middle of a change of several steps commits none of it.
    db->ExecuteSQLStatement("INSERT INTO T (ID) VALUES (2)");
    EXPECT_TRUE(db->HasPendingChanges());
    db->Refresh();
    other->Refresh();
    // The other connection still sees only its own row, so the refresh of db in the middle of its
    // work did not commit row 2.
    EXPECT_EQ(Count(*other), 1);
    db->ExecuteSQLStatement("INSERT INTO T (ID) VALUES (3)");
    db->RollbackRetaining();
    // Rows 2 and 3 must both be gone. A refresh that had committed or restarted the transaction
    // would leave 2 behind and give a count of 2.
    EXPECT_EQ(Count(*db), 1);
    EXPECT_FALSE(db->HasPendingChanges());

    // Without a running transaction Refresh starts one.
    db->ExecuteSQLStatement("COMMIT");
    db->Refresh();
    db->ExecuteSQLStatement("INSERT INTO T (ID) VALUES (4)");
    db->RollbackRetaining();
    EXPECT_EQ(Count(*db), 1);
}

TEST_P(DatabaseTest, AStatementNeverCarriesASecondOne)
{
    // Inside a transaction, with a savepoint ahead of it, and with bound values.
    EXPECT_THROW(db->ExecuteSQLStatement("INSERT INTO T (ID) VALUES (1); INSERT INTO T (ID) VALUES (2)"),
                 EDatabaseError);
    EXPECT_THROW(db->ExecuteSQLStatement("INSERT INTO T (ID) VALUES (:a); DELETE FROM T", {{"a", 3}}),
                 EDatabaseError);
    db->ExecuteSQLStatement("INSERT INTO T (ID) VALUES (4)");
    // Here a query is the carrier, right after a write. Were the DELETE to run, the sum at the end
    // would be 0 instead of 4; the refused inserts likewise may not leave 1, 2 or 3.
    EXPECT_THROW(db->GetInteger("SELECT count(*) FROM T; DELETE FROM T", 0), EDatabaseError);
    db->CommitRetaining();
    EXPECT_EQ(db->GetInteger("SELECT sum(ID) FROM T", 0), 4);
}

TEST_P(DatabaseTest, PostgreSqlTakesTheSslModeAndRefusesAnUnknownOne)
{
    if (GetParam() != dbPostgreSQL)
        GTEST_SKIP() << "PostgreSQL only";
    TYolDatabase strict;
    testdb->Configure(strict);
    EXPECT_EQ(strict.SslMode(), "prefer");
    // The test server speaks no TLS: a mode that demands it cannot connect.
    strict.SetSslMode("verify-full");
    EXPECT_THROW(strict.Connect(), EDatabaseError);
    // The value would bring a second setting into the connection parameters. It must be refused as
    // a whole, not cut off at the semicolon.
    strict.SetSslMode("prefer; host=elsewhere");
    EXPECT_THROW(strict.Connect(), EDatabaseError);
    strict.SetSslMode("disable");
    // With the mode on disable the connection itself would work, as the last lines show, so the
    // failure can only come from the certificate path.
    strict.SetSslRootCert("/tmp/ca.pem;sslmode=disable");
    EXPECT_THROW(strict.Connect(), EDatabaseError);
    strict.SetSslRootCert(QString());
    strict.Connect();
    EXPECT_EQ(strict.GetInteger("SELECT 1", 0), 1);
}

TEST_P(DatabaseTest, VoegVeldAanTabelToeInAnyLetterCase)
{
    // Adding a column that is already there is not an error, whatever the letter case of column
    // and table. The third call asks for a number type but must leave the column alone: the insert
    // of 'x' further on needs it to be text still.
    db->VoegVeldAanTabelToe("Extra", "VARCHAR2(50 CHAR)", "t");
    db->VoegVeldAanTabelToe("EXTRA", "VARCHAR2(50 CHAR)", "T");
    db->VoegVeldAanTabelToe("extra", "NUMBER(10)", "T");
    db->VoegVeldAanTabelToe("WHEN_DONE", "DATE", "T");
    db->CommitRetaining();
    EXPECT_EQ(db->CountRecord(
                  "SELECT count(*) FROM all_tab_columns WHERE table_name = 'T' AND column_name = 'EXTRA'"),
              1);
    // The date is written with dashes while the mask has slashes. Oracle accepts other punctuation
    // in the text than in the mask, and both backends must do the same.
    db->ExecuteSQLStatement("INSERT INTO T (ID, EXTRA, WHEN_DONE) VALUES (1, 'x', "
                            "to_date('2024-12-31:10:30', 'yyyy/mm/dd:hh24:mi'))");
    EXPECT_EQ(db->GetText("SELECT EXTRA FROM T"), "x");
    EXPECT_THROW(db->VoegVeldAanTabelToe("x INTEGER; DROP TABLE T", "INTEGER", "T"), EDatabaseError);
}

TEST_P(DatabaseTest, SelectAllFollowsColumnsAddedAndTablesMadeAgain)
{
    // A table changed by another connection is seen by this one only when its statement runs,
    // after it was prepared: the result must still have the columns of the table as it is now.
    auto other = testdb->Connect("other");
    // Gives the number of columns and all values in one string, row after row. NULL adds an empty
    // entry, and an empty table gives an empty string but still has its column count.
    const auto columns = [](TOraBaseDatabase& on, const QString& table) {
        TQueryHandle q = on.OpenQuery("SELECT * FROM " + table);
        QStringList seen;
        for (; !q->Eof(); q->Next())
            for (int i = 0; i < q->FieldCount(); ++i)
                seen << q->Value(i).toString();
        return std::pair(q->FieldCount(), seen.join(','));
    };
    using Shape = std::pair<int, QString>;
    db->ExecuteSQLStatement("CREATE TABLE U (ID INTEGER)");
    db->ExecuteSQLStatement("INSERT INTO T (ID, A) VALUES (1, 'a')");
    db->ExecuteSQLStatement("INSERT INTO U (ID) VALUES (7)");
    db->CommitRetaining();
    // These first reads matter beyond their result: they make the other connection run the same
    // texts before the tables change, so that anything it kept from them is put to the test later.
    EXPECT_EQ(columns(*other, "T"), Shape(3, "1,a,"));
    EXPECT_EQ(columns(*other, "U"), Shape(1, "7"));
    other->Refresh(); // a server holds a table read in a transaction against changes of others
    // Each round adds two columns to T, one from each connection, and one to U. In round 2, T has
    // 3 + 4 - 1 = 6 columns after the first change and 7 after the second, and U has 3.
    for (int round = 1; round <= 3; ++round) {
        const QString e = QStringLiteral("E%1").arg(round), f = QStringLiteral("F%1").arg(round);
        // On this connection, inside its transaction.
        db->ExecuteSQLStatement(QStringLiteral("ALTER TABLE T ADD %1 INTEGER").arg(e));
        db->ExecuteSQLStatement(QStringLiteral("UPDATE T SET %1 = %2").arg(e).arg(round));
        EXPECT_EQ(columns(*db, "T").first, 3 + 2 * round - 1) << round;
        db->CommitRetaining();
        // On the other one, at the start of its next transaction.
        other->Refresh();
        EXPECT_EQ(columns(*other, "T").first, 3 + 2 * round - 1) << round;
        other->ExecuteSQLStatement(QStringLiteral("ALTER TABLE T ADD %1 VARCHAR(20)").arg(f));
        other->ExecuteSQLStatement(QStringLiteral("ALTER TABLE U ADD %1 VARCHAR(20)").arg(f));
        other->ExecuteSQLStatement(QStringLiteral("UPDATE U SET %1 = 'u%2'").arg(f).arg(round));
        other->CommitRetaining();
        db->Refresh();
        EXPECT_EQ(columns(*db, "T").first, 3 + 2 * round) << round;
        EXPECT_EQ(columns(*db, "U").first, 1 + round) << round;
        EXPECT_TRUE(columns(*db, "U").second.endsWith(QStringLiteral("u%1").arg(round))) << round;
    }
    // ID, A and an empty D, then for each round the number in E and an empty F: nine entries in
    // the order in which the columns were added.
    EXPECT_EQ(columns(*db, "T"), Shape(9, "1,a,,1,,2,,3,"));
    // Ends the transaction that has read U, since the DROP on the other connection would wait for
    // it.
    db->CommitRetaining();
    // Dropped and made again with other columns, by the other connection.
    other->ExecuteSQLStatement("DROP TABLE U");
    other->ExecuteSQLStatement("CREATE TABLE U (P VARCHAR(10), Q INTEGER, R INTEGER, S INTEGER, W INTEGER)");
    other->ExecuteSQLStatement("INSERT INTO U (P, Q, R, S, W) VALUES ('p', 1, 2, 3, 4)");
    other->CommitRetaining();
    db->Refresh();
    EXPECT_EQ(columns(*db, "U"), Shape(5, "p,1,2,3,4"));
    // And fewer again, on this connection.
    db->ExecuteSQLStatement("DROP TABLE U");
    db->ExecuteSQLStatement("CREATE TABLE U (Z INTEGER)");
    // One column and no rows, hence the empty string. The commit after it must precede the last
    // check, as the other connection can see the new table only once it is committed.
    EXPECT_EQ(columns(*db, "U"), Shape(1, ""));
    db->CommitRetaining();
    EXPECT_EQ(columns(*other, "U"), Shape(1, ""));
}

TEST_P(DatabaseTest, OracleDatesCompareAndReadBack)
{
    db->ExecuteSQLStatement(
        "INSERT INTO T (ID, D) VALUES (1, to_date('2024-12-31:10:30', 'yyyy/mm/dd:hh24:mi'))");
    db->ExecuteSQLStatement(
        "INSERT INTO T (ID, D) VALUES (2, to_date('2024-02-01:08:00', 'yyyy/mm/dd:hh24:mi'))");
    db->ExecuteSQLStatement("INSERT INTO T (ID, D) VALUES (3, :d)",
                            {{"d", QDateTime(QDate(2024, 6, 15), QTime(12, 0))}});
    // A time without a date falls on 1899-12-30, so this row sorts first. The order by date is
    // thus 4 (1899), 2 (February), 3 (June) and 1 (December).
    db->ExecuteSQLStatement("INSERT INTO T (ID, D) VALUES (4, to_date('09:05', 'hh24:mi'))");
    // Rows 1 and 3 lie after the first of June. Row 3 was bound as a QDateTime and the others came
    // from to_date, so both ways must store values that compare with each other.
    EXPECT_EQ(Count(*db, "D > to_date('2024-06-01:00:00', 'yyyy/mm/dd:hh24:mi')"), 2);
    TQueryHandle q = db->OpenQuery("SELECT ID, D FROM T ORDER BY D");
    QList<int> order;
    for (; !q->Eof(); q->Next())
        order << q->FieldByName("ID").toInt();
    EXPECT_EQ(order, QList<int>({4, 2, 3, 1}));
    q->First();
    EXPECT_EQ(q->FieldByName("D").toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(9, 5)));
    q->Last();
    EXPECT_EQ(q->FieldByName("D").toDateTime(), QDateTime(QDate(2024, 12, 31), QTime(10, 30)));
}

TEST_P(DatabaseTest, SessionObjectsAndUnicodeCase)
{
    EXPECT_EQ(db->GetText("SELECT lower('ÉCOLE Ø') FROM DUAL"), QString::fromUtf8("école ø"));
    // The ß has no capital in this conversion and stays, while the ü next to it changes.
    EXPECT_EQ(db->GetText("SELECT upper('straße ü') FROM DUAL"), QString::fromUtf8("STRAßE Ü"));
    // LIKE must tell capitals from small letters as Oracle does. SQLite's own LIKE ignores case
    // for ASCII letters, and then 'abc' would match.
    EXPECT_EQ(db->CountRecord("SELECT count(*) FROM T WHERE 'abc' LIKE 'A%'"), 0);
    // The GTT tables are private to a connection.
    auto other = testdb->Connect("other");
    db->ExecuteSQLStatement("INSERT INTO GTT_NR1 (NR) VALUES (5)");
    EXPECT_EQ(db->CountRecord("SELECT count(*) FROM GTT_NR1"), 1);
    EXPECT_EQ(other->CountRecord("SELECT count(*) FROM GTT_NR1"), 0);
    EXPECT_EQ(db->CountRecord("SELECT count(*) FROM GTT_NR2"), 0);
    // The type reported to the program is Oracle on both backends; the backend is a separate
    // setting.
    EXPECT_EQ(db->DatabaseType(), dtOracle);
}

TEST_P(DatabaseTest, UpdateBlobStoresTheText)
{
    db->ExecuteSQLStatement("CREATE TABLE B (ID INTEGER, INHOUD " + MapOracleType("BLOB", GetParam()) + ")");
    db->ExecuteSQLStatement("INSERT INTO B (ID) VALUES (1)");
    // Accented letters and a quote, so that the text survives only if it is bound as a value and
    // stored as UTF-8 bytes, which is how it is decoded below.
    const QString text = QString::fromUtf8("<bericht>één ' twee</bericht>");
    db->UpdateBlob("UPDATE B SET INHOUD = :INHOUD WHERE ID = 1", "INHOUD", text);
    TQueryHandle q = db->OpenQuery("SELECT INHOUD FROM B");
    EXPECT_EQ(QString::fromUtf8(q->FieldByName("INHOUD").toByteArray()), text);
}

TEST_P(DatabaseTest, ToStringMasksThePassword)
{
    db->SetPassword("geheim123");
    const QString s = db->ToString();
    EXPECT_FALSE(s.contains("geheim123"));
    // The mask has eight stars and the password nine characters, so the length is not given away
    // either. Setting the password does not touch the open connection, which is why the next line
    // still says true.
    EXPECT_TRUE(s.contains("Password:       ********\n"));
    EXPECT_TRUE(s.contains("Connected:      true\n"));
    EXPECT_TRUE(s.startsWith("yolDatabase:\nDatabaseType:   Oracle\n"));
}

TEST_P(DatabaseTest, DisconnectClosesWhatIsLeftOpen)
{
    // The handle stays alive across the disconnect. The object itself must close the query and
    // free slot 1, instead of waiting for the handle to do so.
    TQueryHandle q = db->OpenQuery("SELECT 1 FROM DUAL");
    db->ExecuteSQLStatement("INSERT INTO T (ID) VALUES (1)");
    db->DisConnect();
    EXPECT_FALSE(db->Connected());
    EXPECT_FALSE(q->Active());
    EXPECT_FALSE(db->PoolEntry(1).FInUse);
    EXPECT_THROW(db->ExecuteSQLStatement("INSERT INTO T (ID) VALUES (2)"), EDatabaseError);
    db->SetConnected(true);
    EXPECT_EQ(Count(*db), 0); // uncommitted work is not kept
}

// Turns the TEST_P cases above into one test for each backend in the list. Without this they would
// be compiled but not run.
INSTANTIATE_TEST_SUITE_P(Backends, DatabaseTest, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendNamePrinter());

// --- Bad connection settings --------------------------------------------------------

TEST(DatabaseConnect, FileInAMissingFolderIsRefusedAndNothingIsMade)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("nope");
    TYolDatabase db;
    db.SetDatabaseName("yolDatabase");
    db.SetDatabaseString(folder + "/jovik.db");
    try {
        db.Connect();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith("yolDatabase: geen verbinding met de database "))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("bestaat niet")) << e.Message().toStdString();
    }
    EXPECT_FALSE(db.Connected());
    // The refusal must come before anything is created on disk, so a mistyped path does not leave
    // an empty folder or database behind.
    EXPECT_FALSE(QDir(folder).exists());
}

TEST(DatabaseConnect, ServerThatIsDown)
{
    // A port on loopback that nothing listens on: bind one, then let it go.
    TYolDatabase db;
    db.SetDatabaseName("yolDatabase");
    db.SetBackend(dbPostgreSQL);
    db.SetUseDirect(true);
    // In direct mode the string reads host:port:database, and it returns unchanged in the error
    // text checked below.
    db.SetDatabaseString("127.0.0.1:1:jovik");
    db.SetUserName("jovik");
    db.SetPassword("secret-pw");
    try {
        db.Connect();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(
            e.Message().startsWith("yolDatabase: geen verbinding met de database 127.0.0.1:1:jovik: "))
            << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains("secret-pw"));
    }
    EXPECT_FALSE(db.Connected());
    EXPECT_THROW(db.OpenQuery("SELECT 1 FROM DUAL"), EDatabaseError);
}

TEST(DatabaseConnect, ClientModeReachesTheServerThroughAServiceName)
{
    TTestDatabase testdb(dbPostgreSQL);
    JOVIK_REQUIRE_DATABASE(testdb);
    const testsupport::PgServer server = testsupport::TestPgServer();
    // In client mode the database string is a service name. The file written here ties jovik_test
    // to the host, port and name of the test database; the user is still set on the object.
    const QString services = testdb.TempPath() + "/pg_service.conf";
    ASSERT_TRUE(
        testsupport::WriteFileBytes(services, QStringLiteral("[jovik_test]\nhost=%1\nport=%2\ndbname=%3\n")
                                                  .arg(server.Host)
                                                  .arg(server.Port)
                                                  .arg(testdb.Location())
                                                  .toUtf8()));
    const QByteArray old = qgetenv("PGSERVICEFILE");
    // libpq looks up PGSERVICEFILE when it connects, so it is set before Connect. The environment
    // belongs to the whole process, hence the old value is kept for the end.
    qputenv("PGSERVICEFILE", QFile::encodeName(services));
    TYolDatabase db;
    db.SetDatabaseName("yolDatabase");
    db.SetBackend(dbPostgreSQL);
    db.SetUseDirect(false);
    db.SetClientType("OraHome");
    db.SetDatabaseString("jovik_test");
    db.SetUserName(server.User);
    db.Connect();
    // The server names the database it serves, which shows that the entry in the service file was
    // followed.
    EXPECT_EQ(db.GetText("SELECT current_database() FROM DUAL"), testdb.Location());
    db.DisConnect();
    db.SetDatabaseString("no_such_service");
    EXPECT_THROW(db.Connect(), EDatabaseError);
    qputenv("PGSERVICEFILE", old);
}

TEST(DatabaseConnect, WrongPasswordIsRefused)
{
    TTestDatabase testdb(dbPostgreSQL);
    JOVIK_REQUIRE_DATABASE(testdb);
    // section('_', 2) keeps everything from the third part on: a location "a_b_12_3" would give
    // the role "jovik_pw_12_3". Roles belong to the whole server and not to one database, so the
    // name follows that of this test's database.
    const QString role = "jovik_pw_" + testdb.Location().section('_', 2);
    const QString password = "pw-" + QString::number(QRandomGenerator::global()->generate());
    // An empty result means the statement succeeded, otherwise it is the error text. A server
    // without the group role makes the creation fail, and the test is then skipped.
    const QString made = testsupport::PgAdminExec(
        QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE jovik_password_users")
            .arg(role, password));
    if (!made.isEmpty())
        GTEST_SKIP() << "the server has no password users: " << made.toStdString();
    auto attempt = [&](const QString& pw) {
        TYolDatabase db;
        db.SetDatabaseName("yolDatabase");
        testdb.Configure(db);
        // The user and password come after Configure, so that they replace what it filled in.
        db.SetUserName(role);
        db.SetPassword(pw);
        db.Connect();
        return db.GetInteger("SELECT 1 FROM DUAL", 0);
    };
    try {
        attempt("wrong");
        ADD_FAILURE() << "connected with a wrong password";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith("yolDatabase: geen verbinding met de database "))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("password authentication failed")) << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains("wrong"));
    }
    EXPECT_EQ(attempt(password), 1);
    // The role is not part of the test database and would outlive it, so it is dropped here.
    testsupport::PgAdminExec("DROP ROLE " + role);
}

} // namespace

namespace {

// Keeps the log lines in memory so that a test can search them. Has looks for a piece of text
// within one line, so text that the log spreads over two lines is not found.
class TCaptureMemo : public TLogMemo {
public:
    int LineCount() const override { return int(Lines.size()); }
    void Clear() override { Lines.clear(); }
    void AppendLines(const QStringList& lines) override { Lines << lines; }
    void ShowEnd() override {}
    bool Has(const QString& text) const
    {
        return std::any_of(Lines.begin(), Lines.end(), [&](const QString& l) { return l.contains(text); });
    }
    QStringList Lines;
};

TEST(DatabaseLog, StatementsAndTheirOutcomeAreLogged)
{
    TTestDatabase testdb(dbSQLite);
    TLog log(false, false);
    TCaptureMemo memo;
    log.SetLogToFile(false);
    log.SetMemo(&memo);
    log.SetLogTypes({ltStandard, ltError, ltDebug, ltImportant});
    // Declared after the log and the memo, so it is destroyed before them and can still write to
    // both while it closes.
    TYolDatabase db;
    db.SetLogTo(&log);
    db.SetDatabaseName("yolDatabase");
    testdb.Configure(db);
    db.SetUserName("jan");
    db.SetPassword("geheim123");
    db.Connect();
    db.ExecuteSQLStatement("CREATE SEQUENCE GEN_XID");
    EXPECT_TRUE(memo.Has("yolDatabase.ExecuteSQLStatement('CREATE SEQUENCE GEN_XID');"));
    EXPECT_TRUE(memo.Has("yolDatabase.qryExecute executed."));
    EXPECT_TRUE(memo.Has("Executed: CREATE SEQUENCE GEN_XID"));
    EXPECT_EQ(db.GetAnyID("gen_xid"), 1);
    EXPECT_TRUE(memo.Has("yolDatabase.GetAnyID('gen_xid');"));
    // GetAnyID runs as an ordinary query from the pool, so its lines carry the name qry1, and the
    // sequence name appears in capitals although it was passed in small letters.
    EXPECT_TRUE(memo.Has("yolDatabase.qry1: SELECT GEN_XID.NextVal from Dual"));
    EXPECT_TRUE(memo.Has("yolDatabase.qry1 opened"));
    EXPECT_TRUE(memo.Has("yolDatabase.qry1 closed"));
    EXPECT_TRUE(memo.Has("yolDatabase.GetAnyID('gen_xid'): 1;"));
    // The checks that something is absent look at all lines kept, so the memo is emptied first.
    memo.Clear();
    EXPECT_EQ(db.CountRecord("SELECT 1 FROM DUAL WHERE 1 = 0", ltStandard), 0);
    EXPECT_FALSE(memo.Has("Count:"));
    // One row with the value 3 is logged as "Count: 3", while the empty result above gave 0 and no
    // line.
    EXPECT_EQ(db.CountRecord("SELECT 3 FROM DUAL", ltStandard), 3);
    EXPECT_TRUE(memo.Has("Count: 3"));
    EXPECT_THROW(db.ExecuteSQLStatement("DELETE FROM NOPE"), EDatabaseError);
    EXPECT_TRUE(memo.Has("yolDatabase.ExecuteSQLStatement error: "));
    db.Refresh();
    EXPECT_TRUE(memo.Has("yolDatabase.Refresh;"));
    EXPECT_FALSE(memo.Has("yolDatabase.Commit;")); // a refresh never commits
    db.ExecuteSQLStatement("CREATE TABLE B (INHOUD BLOB)");
    db.UpdateBlob("UPDATE B SET INHOUD = :B", "B", "persoonlijke tekst");
    // The log gives the length of the text, 12 + 1 + 5 = 18 characters, and not the text itself,
    // which may be personal.
    EXPECT_TRUE(memo.Has("BlobValue : 18 tekens"));
    EXPECT_FALSE(memo.Has("persoonlijke tekst"));
    EXPECT_FALSE(memo.Has("geheim123"));
    db.DisConnect();
}

} // namespace
