/*
 * Makes, opens and drops the databases of the tests. On PostgreSQL, CREATE and DROP run over
 * short-lived connections to the "postgres" database, because a session cannot drop the database
 * it is connected to. On SQLite only a path in the temporary folder is chosen. The constructor
 * reports failure through FAvailable and FProblem instead of throwing, so callers look there
 * before they call Connect.
 */
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace testsupport {

namespace {

// Runs one statement on the server's maintenance database; the error text or empty.
QString AdminExec(const PgServer& server, const QString& sql)
{
    // Qt keeps connections in a process-wide list by name, and adding a name twice replaces the
    // first. The counter gives each call its own name, also across threads.
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("jovik-test-admin-%1").arg(++counter);
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(server.Host);
        db.setPort(server.Port);
        db.setUserName(server.User);
        db.setDatabaseName(QStringLiteral("postgres"));
        if (!db.open())
            error = db.lastError().text();
        else {
            QSqlQuery q(db);
            if (!q.exec(sql))
                error = q.lastError().text();
        }
        db.close();
    }
    // Runs after the inner block because Qt wants the QSqlDatabase and QSqlQuery objects gone
    // before their connection is removed.
    QSqlDatabase::removeDatabase(name);
    return error;
}

// The server's version number (for example 150018), 0 when it cannot be read.
int ServerVersion(const PgServer& server)
{
    // Asked once per program; later calls get the stored number whatever server they pass. A
    // failed read is stored as 0, which makes PgTemplateClause leave out the strategy.
    static const int version = [&server] {
        const QString name = QStringLiteral("jovik-test-version");
        int found = 0;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(server.Host);
            db.setPort(server.Port);
            db.setUserName(server.User);
            db.setDatabaseName(QStringLiteral("postgres"));
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("SHOW server_version_num")) && q.next())
                    found = q.value(0).toInt();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return found;
    }();
    return version;
}

} // namespace

QString PgTemplateClause(const QString& templateName)
{
    const QString clause = QStringLiteral("TEMPLATE %1").arg(templateName);
    // 150000 is release 15.0, the first that knows STRATEGY: 150018 gets the longer clause, 140011
    // the plain one.
    return ServerVersion(TestPgServer()) >= 150000 ? clause + QStringLiteral(" STRATEGY FILE_COPY") : clause;
}

QString PgAdminExec(const QString& sql)
{
    const PgServer server = TestPgServer();
    if (!server.Available())
        return QStringLiteral("no PostgreSQL test server");
    return AdminExec(server, sql);
}

TTestDatabase::TTestDatabase(TDbBackend backend, const QString& pgTemplate)
    : FBackend(backend), FServer(TestPgServer())
{
    if (backend == dbSQLite) {
        FLocation = FTemp.filePath(QStringLiteral("jovik.db"));
        FAvailable = FTemp.isValid();
        if (!FAvailable)
            FProblem = QStringLiteral("no temporary folder");
        return;
    }
    if (!FServer.Available()) {
        FProblem = QStringLiteral("no PostgreSQL test server (JOVIK_TEST_PGHOST/JOVIK_TEST_PGPORT not set)");
        return;
    }
    // The process id and a random number below 1000000000 keep test programs that share a server
    // apart. Lower case, digits and underscores let the name stand unquoted in SQL, for example
    // jovik_test_4711_52.
    FLocation = QStringLiteral("jovik_test_%1_%2")
                    .arg(QCoreApplication::applicationPid())
                    .arg(QRandomGenerator::global()->generate() % 1000000000u);
    const QString error = AdminExec(
        FServer, pgTemplate.isEmpty()
                     ? QStringLiteral("CREATE DATABASE %1").arg(FLocation)
                     : QStringLiteral("CREATE DATABASE %1 %2").arg(FLocation, PgTemplateClause(pgTemplate)));
    if (!error.isEmpty()) {
        FProblem = QStringLiteral("CREATE DATABASE failed: %1").arg(error);
        return;
    }
    FAvailable = true;
}

TTestDatabase::~TTestDatabase()
{
    // Only a database that this object created is dropped. FORCE ends sessions that are still
    // connected, which would otherwise make the server refuse.
    if (FBackend == dbPostgreSQL && FAvailable)
        AdminExec(FServer, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(FLocation));
}

bool TTestDatabase::Required() const
{
    return FBackend == dbPostgreSQL && FServer.Required;
}

void TTestDatabase::Configure(TOraBaseDatabase& db) const
{
    db.SetBackend(FBackend);
    if (FBackend == dbSQLite) {
        db.SetDatabaseString(FLocation);
        return;
    }
    db.SetUseDirect(true);
    // Gives host:port:database, for example localhost:5432:jovik_test_4711_52.
    db.SetDatabaseString(QStringLiteral("%1:%2:%3").arg(FServer.Host).arg(FServer.Port).arg(FLocation));
    db.SetUserName(FServer.User);
}

std::unique_ptr<TYolDatabase> TTestDatabase::Connect(const QString& name) const
{
    auto db = std::make_unique<TYolDatabase>();
    db->SetDatabaseName(name);
    Configure(*db);
    db->Connect();
    return db;
}

std::string BackendName(TDbBackend backend)
{
    return backend == dbSQLite ? "SQLite" : "PostgreSQL";
}

std::vector<TDbBackend> AllBackends()
{
    return {dbSQLite, dbPostgreSQL};
}

} // namespace testsupport
