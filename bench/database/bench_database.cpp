// Measures the database object against the bare Qt SQL driver doing the same work:
// single-row inserts in one transaction, reads of one row by key, and one read of many
// rows. Prints operations per second and the ratio layer/bare (goal: within 1.3).
// PostgreSQL is measured when JOVIK_TEST_PGHOST/JOVIK_TEST_PGPORT name a server.
#include "common/uOraBaseDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Also the size of the table that is scanned, and the modulus that keeps the lookup keys within
// it.
constexpr int Inserts = 100000;
constexpr int Lookups = 10000;
// Reads are repeated and the best round counts, so a busy machine disturbs them less.
constexpr int Rounds = 3;

// Insert comes from a single run, Lookup and Scan from the best of the rounds.
struct Figures {
    double Insert = 0, Lookup = 0, Scan = 0; // seconds
};

// Ends the whole program at the first failing bare statement, since a figure over failed work
// would be worthless. The query comes in by reference, so lastError() belongs to the exec()
// evaluated for the first argument.
void Check(bool ok, const QSqlQuery& q)
{
    if (!ok) {
        std::fprintf(stderr, "bare driver: %s\n", qPrintable(q.lastError().text()));
        std::exit(1);
    }
}

// Both sides build their text here, so they differ in the table name only. Row 7 becomes VALUES
// (7, 'naam 7', 7.5). The values are part of the text, so each insert is a new statement to parse.
QString InsertSql(const QString& table, int i)
{
    return QStringLiteral("INSERT INTO %1 (ID, NAAM, BEDRAG) VALUES (%2, 'naam %2', %2.5)").arg(table).arg(i);
}

// Keep in step with RunBare: same rows, keys and columns read, and the same work inside each timed
// stretch, or the ratio loses its meaning.
Figures RunLayer(TOraBaseDatabase& db)
{
    Figures f;
    db.ExecuteSQLStatement(
        "CREATE TABLE BL (ID INTEGER PRIMARY KEY, NAAM VARCHAR(50), BEDRAG NUMERIC(12,2))");
    // Closes the table's creation before the clock starts, so only the inserts are timed.
    db.CommitRetaining();
    QElapsedTimer t;
    t.start();
    for (int i = 1; i <= Inserts; ++i)
        db.ExecuteSQLStatement(InsertSql("BL", i));
    // Inside the timing on purpose: the commit is where much of the writing may happen, and
    // RunBare times its COMMIT as well.
    db.CommitRetaining();
    f.Insert = t.nsecsElapsed() / 1e9;

    qint64 sum = 0;
    // A start value above any real time, so the first round always replaces it in std::min.
    f.Lookup = f.Scan = 1e9;
    for (int round = 0; round < Rounds; ++round) {
        t.restart();
        // Steps of seven spread the reads over the table. i = 1 reads ID 8 and i = 10000 reads
        // 70001; no key repeats within a round, and adding 1 keeps them in 1 to 100000, so each
        // lookup finds a row.
        for (int i = 1; i <= Lookups; ++i) {
            TQueryHandle q = db.OpenQuery(
                QStringLiteral("SELECT ID, NAAM, BEDRAG FROM BL WHERE ID = %1").arg(i * 7 % Inserts + 1));
            sum += q->Value(0).toInt() + q->Value(1).toString().size();
            // Closing is part of the timed work, as the bare side destroys its query in each pass.
            q.Close();
        }
        f.Lookup = std::min(f.Lookup, t.nsecsElapsed() / 1e9);

        t.restart();
        {
            // The inner block ends the handle's life before the time is read, so releasing it
            // counts too.
            TQueryHandle q = db.OpenQuery("SELECT ID, NAAM, BEDRAG FROM BL");
            for (; !q->Eof(); q->Next())
                sum += q->Value(0).toInt() + q->Value(1).toString().size() + int(q->Value(2).toDouble());
        }
        f.Scan = std::min(f.Scan, t.nsecsElapsed() / 1e9);
    }
    // Uses the sum, so the compiler can't drop the reads that built it. The real total is far
    // above 42 and nothing is printed.
    if (sum == 42)
        std::puts("");
    return f;
}

// Uses table BB where the layer uses BL, because on PostgreSQL both run in the same database.
Figures RunBare(QSqlDatabase& db)
{
    Figures f;
    QSqlQuery q(db);
    Check(q.exec("CREATE TABLE BB (ID INTEGER PRIMARY KEY, NAAM VARCHAR(50), BEDRAG NUMERIC(12,2))"), q);
    QElapsedTimer t;
    t.start();
    // Without an explicit BEGIN the driver would commit each insert by itself, and the comparison
    // would be with 100,000 transactions instead of one.
    Check(q.exec("BEGIN"), q);
    for (int i = 1; i <= Inserts; ++i)
        Check(q.exec(InsertSql("BB", i)), q);
    Check(q.exec("COMMIT"), q);
    f.Insert = t.nsecsElapsed() / 1e9;

    qint64 sum = 0;
    // One transaction spans all read rounds, so the lookups don't each open their own.
    Check(q.exec("BEGIN"), q);
    f.Lookup = f.Scan = 1e9;
    for (int round = 0; round < Rounds; ++round) {
        t.restart();
        for (int i = 1; i <= Lookups; ++i) {
            QSqlQuery r(db);
            // Forward-only lets the driver skip keeping rows for moving back; it has to be set
            // before exec().
            r.setForwardOnly(true);
            Check(
                r.exec(
                    QStringLiteral("SELECT ID, NAAM, BEDRAG FROM BB WHERE ID = %1").arg(i * 7 % Inserts + 1)),
                r);
            if (r.next())
                sum += r.value(0).toInt() + r.value(1).toString().size();
        }
        f.Lookup = std::min(f.Lookup, t.nsecsElapsed() / 1e9);

        t.restart();
        {
            QSqlQuery r(db);
            r.setForwardOnly(true);
            Check(r.exec("SELECT ID, NAAM, BEDRAG FROM BB"), r);
            while (r.next())
                sum += r.value(0).toInt() + r.value(1).toString().size() + int(r.value(2).toDouble());
        }
        f.Scan = std::min(f.Scan, t.nsecsElapsed() / 1e9);
    }
    Check(q.exec("COMMIT"), q);
    if (sum == 42)
        std::puts("");
    return f;
}

void Print(const char* backend, const Figures& layer, const Figures& bare)
{
    // Takes seconds and prints rates. With 100,000 inserts in 1.3 s against 1.0 s it shows 76923
    // and 100000 ops/s and ratio 1.30, so above 1 the layer is the slower.
    auto line = [&](const char* what, int ops, double l, double b) {
        std::printf("%-10s %-28s layer %10.0f ops/s   bare %10.0f ops/s   ratio %.2f\n", backend, what,
                    ops / l, ops / b, l / b);
    };
    line("insert (1 transaction)", Inserts, layer.Insert, bare.Insert);
    line("open+read+close by key", Lookups, layer.Lookup, bare.Lookup);
    line("open 100,000 rows (rows/s)", Inserts, layer.Scan, bare.Scan);
}

// Works through a connection of its own to the postgres database, since a database can't be
// dropped while connected to it. Returns false both when the connection fails and when the
// statement does.
bool PgAdmin(const QString& sql)
{
    bool ok;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "bench-admin");
        db.setHostName(qEnvironmentVariable("JOVIK_TEST_PGHOST"));
        db.setPort(qEnvironmentVariableIntValue("JOVIK_TEST_PGPORT"));
        db.setUserName(qEnvironmentVariable("JOVIK_TEST_PGUSER", "postgres"));
        db.setDatabaseName("postgres");
        ok = db.open() && QSqlQuery(db).exec(sql);
        db.close();
    }
    // Must follow the inner block: Qt wants every QSqlDatabase copy and query gone before the
    // connection name is removed.
    QSqlDatabase::removeDatabase("bench-admin");
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    {
        // Holds both SQLite files and deletes them when the block ends, so it is declared before
        // the databases that use it.
        QTemporaryDir dir;
        TYolDatabase db;
        db.SetDatabaseName("yolDatabase");
        db.SetDatabaseString(dir.filePath("layer.db"));
        db.Connect();
        const Figures layer = RunLayer(db);
        db.DisConnect();
        Figures bare;
        {
            QSqlDatabase s = QSqlDatabase::addDatabase("QSQLITE", "bench-bare");
            s.setDatabaseName(dir.filePath("bare.db"));
            s.open();
            // Done before RunBare opens its transaction, because SQLite can't switch to or from
            // WAL inside one.
            QSqlQuery(s).exec("PRAGMA journal_mode = WAL");
            bare = RunBare(s);
            s.close();
        }
        QSqlDatabase::removeDatabase("bench-bare");
        Print("SQLite", layer, bare);
    }
    // SQLite has been printed by now, so a missing server counts as a normal end.
    if (qEnvironmentVariableIsEmpty("JOVIK_TEST_PGHOST")) {
        std::puts("PostgreSQL: not measured (set JOVIK_TEST_PGHOST, JOVIK_TEST_PGPORT, JOVIK_TEST_PGUSER)");
        return 0;
    }
    // The process number keeps runs at the same time from sharing a database.
    const QString name = QStringLiteral("jovik_bench_%1").arg(QCoreApplication::applicationPid());
    if (!PgAdmin("CREATE DATABASE " + name)) {
        std::fprintf(stderr, "PostgreSQL: CREATE DATABASE failed\n");
        return 1;
    }
    // Outside the block, because they are printed after the connections are closed and the
    // database is dropped.
    Figures layer, bare;
    {
        TYolDatabase db;
        db.SetDatabaseName("yolDatabase");
        db.SetBackend(dbPostgreSQL);
        db.SetUseDirect(true);
        db.SetDatabaseString(QStringLiteral("%1:%2:%3")
                                 .arg(qEnvironmentVariable("JOVIK_TEST_PGHOST"))
                                 .arg(qEnvironmentVariableIntValue("JOVIK_TEST_PGPORT"))
                                 .arg(name));
        db.SetUserName(qEnvironmentVariable("JOVIK_TEST_PGUSER", "postgres"));
        db.Connect();
        layer = RunLayer(db);
        // The layer's connection is closed before the bare one opens, so the two never compete on
        // the server.
        db.DisConnect();
        QSqlDatabase p = QSqlDatabase::addDatabase("QPSQL", "bench-bare");
        p.setHostName(qEnvironmentVariable("JOVIK_TEST_PGHOST"));
        p.setPort(qEnvironmentVariableIntValue("JOVIK_TEST_PGPORT"));
        p.setUserName(qEnvironmentVariable("JOVIK_TEST_PGUSER", "postgres"));
        p.setDatabaseName(name);
        p.open();
        bare = RunBare(p);
        p.close();
    }
    QSqlDatabase::removeDatabase("bench-bare");
    // Runs after both connections are closed; FORCE makes the server end sessions that still
    // linger, which would otherwise block the drop.
    PgAdmin("DROP DATABASE " + name + " WITH (FORCE)");
    Print("PostgreSQL", layer, bare);
    return 0;
}
