/*
 * Gives a schema test an empty SQLite or PostgreSQL database of its own and removes it afterwards.
 * The constructor creates and opens the database and starts a transaction; Rollback() and a
 * successful Commit() start the next one, so statements run inside a transaction. A constructor
 * that fails leaves its reason in FError and a closed connection, so Ok() has to be asked first,
 * while Execute() and Commit() throw. SQLite has no sequences, so there they are rows of a table
 * that CreateSequence() and NextValue() share.
 */
#include "tests/database/BareConnection.h"

#include "tests/support/TestSupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

// The name serves as Qt connection name and as PostgreSQL database name. Small letters, digits and
// an underscore need no quotes in CREATE DATABASE, and PostgreSQL's folding to lower case does not
// change them.
QString UniqueName()
{
    return QStringLiteral("schema_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
}

} // namespace

TBareConnection::TBareConnection(TSchemaBackend backend) : FBackend(backend), FName(UniqueName())
{
    if (backend == sbSQLite) {
        FDir = std::make_unique<QTemporaryDir>();
        FDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
        FDb.setDatabaseName(FDir->filePath(QStringLiteral("jovik.db")));
    } else {
        const testsupport::PgServer pg = testsupport::TestPgServer();
        // FPgDatabase is still empty here, so the destructor will not try to drop anything.
        if (!pg.Available()) {
            FError = QStringLiteral("no test server");
            return;
        }
        FPgDatabase = FName;
        {
            // The inner block ends the life of admin before removeDatabase(); Qt warns about a
            // connection that is still in use while a handle to it exists.
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), FName + "_admin");
            admin.setHostName(pg.Host);
            admin.setPort(pg.Port);
            admin.setUserName(pg.User);
            admin.setDatabaseName(QStringLiteral("postgres"));
            // A failed CREATE is not reported here: opening FDb below then fails and fills FError.
            if (admin.open())
                QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE %1").arg(FPgDatabase));
            admin.close();
        }
        QSqlDatabase::removeDatabase(FName + "_admin");
        FDb = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), FName);
        FDb.setHostName(pg.Host);
        FDb.setPort(pg.Port);
        FDb.setUserName(pg.User);
        FDb.setDatabaseName(FPgDatabase);
    }
    if (!FDb.open())
        FError = FDb.lastError().text();
    else
        FDb.transaction();
}

TBareConnection::~TBareConnection()
{
    // First close, then let go of the handle, then remove the connection. PostgreSQL refuses to
    // drop a database that still has a session, so this comes before the DROP.
    FDb.close();
    FDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(FName);
    if (!FPgDatabase.isEmpty()) {
        const testsupport::PgServer pg = testsupport::TestPgServer();
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), FName + "_admin");
            admin.setHostName(pg.Host);
            admin.setPort(pg.Port);
            admin.setUserName(pg.User);
            admin.setDatabaseName(QStringLiteral("postgres"));
            if (admin.open())
                QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(FPgDatabase));
            admin.close();
        }
        QSqlDatabase::removeDatabase(FName + "_admin");
    }
}

void TBareConnection::Execute(const QString& statement)
{
    QSqlQuery q(FDb);
    if (!q.exec(statement))
        throw EDatabaseError(q.lastError().text());
}

void TBareConnection::CreateSequence(const QString& name, qint64 start)
{
    if (FBackend == sbPostgreSQL) {
        // An ascending sequence has minimum 1 by default, which would refuse a start of 0.
        Execute(QStringLiteral("CREATE SEQUENCE %1 START WITH %2 MINVALUE 0").arg(name).arg(start));
        return;
    }
    Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS JOVIK_SEQUENCE (NAME VARCHAR(64) PRIMARY KEY, "
                           "VALUE INTEGER)"));
    // NextValue() adds one before it reads, so start 5 is stored as 4 and the first number handed
    // out is 5.
    Execute(QStringLiteral("INSERT INTO JOVIK_SEQUENCE VALUES ('%1', %2)").arg(name).arg(start - 1));
}

QStringList TBareConnection::ExistingTables()
{
    QStringList names;
    QSqlQuery q(FDb);
    q.exec(FBackend == sbSQLite
               ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")
               : QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = "
                                "current_schema()"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

void TBareConnection::Commit()
{
    if (!FDb.commit())
        throw EDatabaseError(FDb.lastError().text());
    FDb.transaction();
}

void TBareConnection::Rollback()
{
    FDb.rollback();
    FDb.transaction();
}

// A query that fails also gives the invalid value; unlike Execute(), this does not throw.
QVariant TBareConnection::Value(const QString& query)
{
    QSqlQuery q(FDb);
    if (q.exec(query) && q.next())
        return q.value(0);
    return {};
}

QStringList TBareConnection::Columns(const QString& table)
{
    QStringList names;
    QSqlQuery q(FDb);
    // PostgreSQL stores unquoted names in lower case, hence the lowered table name. The result
    // goes to upper case so that both backends compare alike.
    q.exec(FBackend == sbSQLite ? QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table)
                                : QStringLiteral("SELECT column_name FROM information_schema.columns WHERE "
                                                 "table_schema = current_schema() AND table_name = '%1'")
                                      .arg(table.toLower()));
    while (q.next())
        names << q.value(0).toString().toUpper();
    return names;
}

qint64 TBareConnection::NextValue(const QString& sequence)
{
    if (FBackend == sbPostgreSQL)
        return Value(QStringLiteral("SELECT nextval('%1')").arg(sequence)).toLongLong();
    // The row is part of the open transaction, so on SQLite a Rollback() also takes the number
    // back; PostgreSQL's nextval is not undone.
    Execute(QStringLiteral("UPDATE JOVIK_SEQUENCE SET VALUE = VALUE + 1 WHERE NAME = '%1'").arg(sequence));
    return Value(QStringLiteral("SELECT VALUE FROM JOVIK_SEQUENCE WHERE NAME = '%1'").arg(sequence))
        .toLongLong();
}
