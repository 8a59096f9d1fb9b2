// The SQLite and PostgreSQL backends of the database object. SQLite runs through the Qt
// driver with functions of our own registered on its handle; PostgreSQL runs its statements
// on the driver's libpq connection, so that the per-statement savepoint travels in the same
// round trip as the statement (libpq's pipeline, which the Qt driver does not offer), and a
// text that comes again runs as a statement prepared on the connection.
#include "common/uSqlBackend.h"

#include "common/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <cctype>
#include <cstring>
#include <libpq-fe.h>
#include <sqlite3.h>

QVariant TSqlBackend::BindValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        if (value.toString().isEmpty())
            return QVariant(QMetaType::fromType<QString>());
        return value;
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? QVariant(IsoDateTimeText(dt)) : QVariant(QMetaType::fromType<QString>());
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? QVariant(IsoDateTimeText(QDateTime(d, QTime(0, 0))))
                           : QVariant(QMetaType::fromType<QString>());
    }
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        return t.isValid() ? QVariant(IsoDateTimeText(QDateTime(QDate(1899, 12, 30), t)))
                           : QVariant(QMetaType::fromType<QString>());
    }
    default: return value;
    }
}

namespace {

bool IsPlainName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

[[noreturn]] void RaiseDb(const QString& message)
{
    throw EDatabaseError(message);
}

// --- SQLite ------------------------------------------------------------------

void SqliteCaseFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool upper)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QString s = QString::fromUtf8(text, sqlite3_value_bytes(argv[0]));
    // One character for one, as the servers do (so "ß" stays "ß" and lengths hold).
    QList<uint> chars = s.toUcs4();
    for (uint& c : chars)
        c = upper ? QChar::toUpper(c) : QChar::toLower(c);
    const QByteArray out =
        QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), chars.size()).toUtf8();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

void SqliteLower(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    SqliteCaseFunction(ctx, argc, argv, false);
}

void SqliteUpper(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    SqliteCaseFunction(ctx, argc, argv, true);
}

void SqliteToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    const QString format = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])));
    QString iso;
    if (!OracleToDateText(value, format, iso)) {
        const QByteArray msg =
            QStringLiteral("to_date: '%1' past niet bij het formaat '%2'").arg(value, format).toUtf8();
        sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
        return;
    }
    const QByteArray out = iso.toUtf8();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// SEQ.NEXTVAL: the sequence table advanced by one at each call, inside the running
// transaction, so that an INSERT ... SELECT gets a value per row as on the servers. The
// statement is prepared once per connection (pApp) and finalized when it closes.
void SqliteNextVal(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3* db = sqlite3_context_db_handle(ctx);
    auto& stmt = *static_cast<sqlite3_stmt**>(sqlite3_user_data(ctx));
    if (!stmt) {
        const QByteArray sql = QStringLiteral("UPDATE main.%1 SET VALUE = VALUE + INCREMENT WHERE NAME = "
                                              "upper(?1) RETURNING VALUE")
                                   .arg(QLatin1String(SequenceTableName))
                                   .toUtf8();
        if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                               nullptr) != SQLITE_OK) {
            stmt = nullptr;
            sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
            return;
        }
    }
    sqlite3_bind_value(stmt, 1, argv[0]);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        if (sqlite3_column_type(stmt, 0) == SQLITE_NULL)
            sqlite3_result_null(ctx);
        else
            sqlite3_result_int64(ctx, sqlite3_column_int64(stmt, 0));
    } else if (rc == SQLITE_DONE) {
        const QByteArray msg =
            QStringLiteral("sequence %1 does not exist")
                .arg(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0]))))
                .toUtf8();
        sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
    } else {
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        sqlite3_result_error_code(ctx, rc);
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
}

// Closes and forgets a named Qt connection; nothing to do when none was added.
void CloseConnection(QSqlDatabase& Db, QString& Name)
{
    if (Name.isEmpty())
        return;
    Db.close();
    Db = QSqlDatabase();
    QSqlDatabase::removeDatabase(Name);
    Name.clear();
}

class TSQLiteBackend : public TSqlBackend {
public:
    ~TSQLiteBackend() override { Close(); }
    TDbBackend Kind() const override { return dbSQLite; }

    void Open(const TConnectParams& p) override
    {
        const QFileInfo file(p.FileName);
        if (p.FileName.isEmpty())
            RaiseDb(QStringLiteral("Er is geen databasebestand opgegeven."));
        if (!file.absoluteDir().exists())
            RaiseDb(QStringLiteral("De map van het databasebestand %1 bestaat niet.")
                        .arg(QDir::toNativeSeparators(file.absoluteFilePath())));
        FName = p.ConnectionName;
        FDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
        FDb.setDatabaseName(file.absoluteFilePath());
        FDb.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(p.BusyTimeoutMs));
        if (!FDb.open()) {
            const QString err = FDb.lastError().text();
            Close();
            RaiseDb(err);
        }
        FHandle = *static_cast<sqlite3* const*>(FDb.driver()->handle().constData());
        sqlite3_busy_timeout(FHandle, p.BusyTimeoutMs);
        const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
        sqlite3_create_function_v2(FHandle, "lower", 1, flags, nullptr, SqliteLower, nullptr, nullptr,
                                   nullptr);
        sqlite3_create_function_v2(FHandle, "upper", 1, flags, nullptr, SqliteUpper, nullptr, nullptr,
                                   nullptr);
        sqlite3_create_function_v2(FHandle, "to_date", 2, flags, nullptr, SqliteToDate, nullptr, nullptr,
                                   nullptr);
        sqlite3_create_function_v2(FHandle, "jovik_nextval", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                   &FNextValStmt, SqliteNextVal, nullptr, nullptr, nullptr);
        try {
            const QString seq = QLatin1String(SequenceTableName);
            for (const QString& s : {
                     QStringLiteral("PRAGMA journal_mode = WAL"),
                     QStringLiteral("PRAGMA foreign_keys = ON"),
                     QStringLiteral("PRAGMA case_sensitive_like = ON"),
                     QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (NAME TEXT PRIMARY KEY, VALUE INTEGER, "
                                    "INCREMENT INTEGER NOT NULL DEFAULT 1)")
                         .arg(seq),
                     QStringLiteral("CREATE TEMP VIEW DUAL AS SELECT 'X' AS DUMMY"),
                     QStringLiteral("CREATE TEMP TABLE GTT_NR1 (NR INTEGER)"),
                     QStringLiteral("CREATE TEMP TABLE GTT_NR2 (NR INTEGER)"),
                     QStringLiteral("CREATE TEMP TABLE GTT_NR3 (NR INTEGER)"),
                     QStringLiteral("CREATE TEMP VIEW ALL_TAB_COLUMNS AS SELECT upper(m.name) AS TABLE_NAME, "
                                    "upper(p.name) AS COLUMN_NAME, upper(p.type) AS DATA_TYPE, p.cid + 1 AS "
                                    "COLUMN_ID FROM main.sqlite_master m, pragma_table_info(m.name) p "
                                    "WHERE m.type = 'table'"),
                     QStringLiteral("CREATE TEMP VIEW COLS AS SELECT * FROM ALL_TAB_COLUMNS"),
                     QStringLiteral("CREATE TEMP VIEW USER_TABLES AS SELECT upper(name) AS TABLE_NAME FROM "
                                    "main.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"),
                     QStringLiteral(
                         "CREATE TEMP VIEW ALL_SEQUENCES AS SELECT NAME AS SEQUENCE_NAME, VALUE AS "
                         "LAST_NUMBER, INCREMENT AS INCREMENT_BY FROM main.%1")
                         .arg(seq),
                 })
                Exec(s, {}, nullptr);
        } catch (...) {
            Close();
            throw;
        }
    }

    void Close() override
    {
        if (FNextValStmt)
            sqlite3_finalize(FNextValStmt);
        FNextValStmt = nullptr;
        if (FSchemaStmt)
            sqlite3_finalize(FSchemaStmt);
        FSchemaStmt = nullptr;
        FHandle = nullptr;
        FQuery.reset();
        CloseConnection(FDb, FName);
    }

    bool IsOpen() const override { return FHandle != nullptr; }
    bool InTransaction() const override { return FHandle && sqlite3_get_autocommit(FHandle) == 0; }
    void StartTransaction() override { Exec(QStringLiteral("BEGIN"), {}, nullptr); }
    void Commit() override { Exec(QStringLiteral("COMMIT"), {}, nullptr); }
    void Rollback() override { Exec(QStringLiteral("ROLLBACK"), {}, nullptr); }
    void SetSavepoint(const QString& name) override
    {
        if (!IsPlainName(name))
            RaiseDb(QStringLiteral("Ongeldige naam van een savepoint: %1").arg(name));
        Exec(QStringLiteral("SAVEPOINT %1").arg(name), {}, nullptr);
    }

    void Execute(const QString& sql, const TSqlParams& params, TSqlResultData* result) override
    {
        try {
            Run(sql, params, result);
        } catch (const EDatabaseError&) {
            // A transaction that has only read cannot write once another connection has
            // committed since its first read, and is refused at once (without the busy wait)
            // while another connection writes. It holds nothing to lose (the rows of the
            // session's GTT tables are kept by the commit): start it again.
            if ((FLastError & 0xff) != SQLITE_BUSY || sqlite3_txn_state(FHandle, "main") != SQLITE_TXN_READ)
                throw;
            Exec(QStringLiteral("COMMIT"), {}, nullptr);
            Exec(QStringLiteral("BEGIN"), {}, nullptr);
            Run(sql, params, result);
        }
    }

private:
    void Run(const QString& sql, const TSqlParams& params, TSqlResultData* result)
    {
        // The name is a plain name (the dialect's pattern), safe inside the literal.
        bool sequence = false;
        const QString text = TranslateStatement(sql, dbSQLite, [&sequence](const QString& seq) {
            sequence = true;
            return QStringLiteral("jovik_nextval('%1')").arg(seq.toUpper());
        });
        // A statement that reads first cannot wait for the write lock its sequence needs once
        // it runs: take the lock before, as a write of its own (with the busy wait, or the
        // restart above when this transaction has read).
        if (sequence && InTransaction() && sqlite3_txn_state(FHandle, "main") != SQLITE_TXN_WRITE)
            Exec(QStringLiteral("UPDATE main.%1 SET VALUE = VALUE WHERE NAME IS NULL")
                     .arg(QLatin1String(SequenceTableName)),
                 {}, nullptr);
        Exec(text, params, result);
    }

    void Exec(const QString& sql, const TSqlParams& params, TSqlResultData* result)
    {
        // One query object for every statement, as a driver user would keep one.
        if (!FQuery) {
            FQuery = std::make_unique<QSqlQuery>(FDb);
            FQuery->setForwardOnly(true);
        }
        QSqlQuery& q = *FQuery;
        if (sql.contains(u'*') && sqlite3_txn_state(FHandle, "main") == SQLITE_TXN_NONE)
            RefreshSchema();
        bool ok;
        if (params.isEmpty())
            ok = q.exec(sql);
        else {
            ok = q.prepare(sql);
            if (ok) {
                for (const auto& p : params)
                    q.bindValue(u':' + p.first, BindValue(p.second));
                ok = q.exec();
            }
        }
        if (!ok) {
            FLastError = sqlite3_extended_errcode(FHandle);
            const QSqlError e = q.lastError();
            q.finish();
            RaiseDb(e.databaseText().isEmpty() ? e.text() : e.databaseText());
        }
        if (result) {
            result->Columns = q.record();
            const int n = result->Columns.count();
            if (n > 0)
                result->Values.reserve(n * 64);
            int rows = 0;
            while (q.next()) {
                for (int i = 0; i < n; ++i)
                    result->Values.append(q.value(i));
                ++rows;
            }
            result->RowCount = rows;
        }
        FLastRowsAffected = q.numRowsAffected();
        if (result)
            result->RowsAffected = FLastRowsAffected;
        q.finish();
    }

    // A statement is prepared on the schema this connection last read; when another connection
    // has changed it since, SQLite prepares the statement again at its first step, and a "*"
    // then yields another number of columns than the Qt driver counted at the prepare (it
    // writes the first row past the end of its buffer). Reading the schema cookie first, as
    // the opening read of the transaction, brings the schema up to date before the prepare
    // (and no other connection can change it within the snapshot that read takes).
    void RefreshSchema()
    {
        if (!FSchemaStmt) {
            static constexpr char Sql[] = "SELECT 1 FROM main.sqlite_master LIMIT 1";
            if (sqlite3_prepare_v3(FHandle, Sql, int(sizeof Sql - 1), SQLITE_PREPARE_PERSISTENT, &FSchemaStmt,
                                   nullptr) != SQLITE_OK) {
                FSchemaStmt = nullptr;
                return; // the statement itself then reports what is wrong
            }
        }
        sqlite3_step(FSchemaStmt);
        sqlite3_reset(FSchemaStmt);
    }

    QString FName;
    QSqlDatabase FDb;
    std::unique_ptr<QSqlQuery> FQuery;
    sqlite3* FHandle = nullptr;
    sqlite3_stmt* FNextValStmt = nullptr; // of jovik_nextval, on FHandle
    sqlite3_stmt* FSchemaStmt = nullptr;  // of RefreshSchema, on FHandle
    int FLastError = SQLITE_OK;           // extended code of the last failed statement
};

// --- PostgreSQL ----------------------------------------------------------------

constexpr Oid BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, OidOid = 26,
              Float4Oid = 700, Float8Oid = 701, DateOid = 1082, TimeOid = 1083, TimestampOid = 1114,
              TimestampTzOid = 1184, NumericOid = 1700;

QMetaType PgMetaType(Oid type)
{
    switch (type) {
    case BoolOid: return QMetaType::fromType<bool>();
    case ByteaOid: return QMetaType::fromType<QByteArray>();
    case Int8Oid: return QMetaType::fromType<qlonglong>();
    case Int2Oid:
    case Int4Oid:
    case OidOid: return QMetaType::fromType<int>();
    case Float4Oid:
    case Float8Oid:
    case NumericOid: return QMetaType::fromType<double>();
    case DateOid: return QMetaType::fromType<QDate>();
    case TimeOid: return QMetaType::fromType<QTime>();
    case TimestampOid:
    case TimestampTzOid: return QMetaType::fromType<QDateTime>();
    default: return QMetaType::fromType<QString>();
    }
}

QVariant PgValue(Oid type, const char* text, int length)
{
    switch (type) {
    case BoolOid: return QVariant(text[0] == 't');
    case ByteaOid: {
        size_t n = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &n);
        QByteArray bytes(reinterpret_cast<const char*>(raw), qsizetype(n));
        PQfreemem(raw);
        return QVariant(bytes);
    }
    case Int8Oid: return QVariant(qlonglong(std::strtoll(text, nullptr, 10)));
    case Int2Oid:
    case Int4Oid:
    case OidOid: return QVariant(int(std::strtol(text, nullptr, 10)));
    case Float4Oid:
    case Float8Oid:
    case NumericOid: return QVariant(QByteArray::fromRawData(text, length).toDouble());
    case DateOid: return QVariant(QDate::fromString(QString::fromLatin1(text, length), Qt::ISODate));
    case TimeOid: return QVariant(QTime::fromString(QString::fromLatin1(text, length), Qt::ISODateWithMs));
    case TimestampOid:
        return QVariant(QDateTime::fromString(QString::fromLatin1(text, length), Qt::ISODateWithMs));
    case TimestampTzOid: {
        QString s = QString::fromLatin1(text, length);
        // "+01" needs its minutes for the ISO reader.
        if (s.size() > 3 && (s[s.size() - 3] == u'+' || s[s.size() - 3] == u'-'))
            s += QStringLiteral(":00");
        return QVariant(QDateTime::fromString(s, Qt::ISODateWithMs).toLocalTime());
    }
    default: return QVariant(QString::fromUtf8(text, length));
    }
}

// The database's own message of a failed result: the primary text, with its detail.
QString PgErrorText(const PGresult* res, PGconn* conn)
{
    if (!res)
        return QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    const char* primary = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY);
    if (!primary)
        return QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
    QString text = QString::fromUtf8(primary);
    if (const char* detail = PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL))
        text += u' ' + QString::fromUtf8(detail);
    return text;
}

// A plain SELECT changes nothing that a rollback could undo (row locks and SELECT INTO do).
bool IsQuery(const QString& sql)
{
    qsizetype i = 0;
    while (i < sql.size() && sql[i].isSpace())
        ++i;
    if (sql.mid(i, 6).compare(QLatin1String("select"), Qt::CaseInsensitive) != 0 ||
        (i + 6 < sql.size() && sql[i + 6].isLetterOrNumber()))
        return false;
    static const QRegularExpression writes(QStringLiteral("\\b(into|for\\s+(update|share|no\\s+key|key))\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    return !writes.match(sql).hasMatch();
}

bool IsTransactionControl(const QString& sql)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(begin|commit|rollback|savepoint|release|end|start\\s+transaction|abort)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

class TPgBackend : public TSqlBackend {
public:
    ~TPgBackend() override { Close(); }
    TDbBackend Kind() const override { return dbPostgreSQL; }

    void Open(const TConnectParams& p) override
    {
        FName = p.ConnectionName;
        FDb = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), FName);
        QStringList options{QStringLiteral("connect_timeout=10"), QStringLiteral("application_name=jovik")};
        if (!p.Service.isEmpty())
            options << QStringLiteral("service=%1").arg(p.Service);
        // A value holding ";" would add an option of its own to the list.
        static const QStringList kSslModes = {"disable", "allow",     "prefer",
                                              "require", "verify-ca", "verify-full"};
        const QString sslMode = p.SslMode.isEmpty() ? QStringLiteral("prefer") : p.SslMode.toLower();
        if (!kSslModes.contains(sslMode))
            RaiseDb(QStringLiteral("Ongeldige sslmode '%1'").arg(p.SslMode));
        options << QStringLiteral("sslmode=%1").arg(sslMode);
        if (!p.SslRootCert.isEmpty()) {
            if (p.SslRootCert.contains(u';') || p.SslRootCert.contains(u' ') || p.SslRootCert.contains(u'\''))
                RaiseDb(QStringLiteral("Ongeldige sslrootcert '%1'").arg(p.SslRootCert));
            options << QStringLiteral("sslrootcert=%1").arg(p.SslRootCert);
        }
        FDb.setConnectOptions(options.join(u';'));
        if (!p.Host.isEmpty())
            FDb.setHostName(p.Host);
        if (p.Port > 0)
            FDb.setPort(p.Port);
        if (!p.DatabaseName.isEmpty())
            FDb.setDatabaseName(p.DatabaseName);
        if (!p.UserName.isEmpty())
            FDb.setUserName(p.UserName);
        // No password: libpq takes it from the user's ~/.pgpass, or the server needs none.
        if (!p.Password.isEmpty())
            FDb.setPassword(p.Password);
        if (!FDb.open()) {
            QString err = FDb.lastError().databaseText().trimmed();
            if (err.isEmpty())
                err = FDb.lastError().text();
            Close();
            RaiseDb(err);
        }
        FConn = *static_cast<PGconn* const*>(FDb.driver()->handle().constData());
        try {
            // The session's setup, one statement at a time.
            for (const char* statement :
                 {"SET datestyle TO ISO", "SET client_min_messages TO warning",
                  "CREATE TEMP VIEW dual AS SELECT 'X'::varchar(1) AS dummy",
                  "CREATE TEMP TABLE gtt_nr1 (nr integer)", "CREATE TEMP TABLE gtt_nr2 (nr integer)",
                  "CREATE TEMP TABLE gtt_nr3 (nr integer)",
                  "CREATE TEMP VIEW all_tab_columns AS SELECT upper(table_name::text) AS table_name, "
                  "upper(column_name::text) AS column_name, upper(data_type::text) AS data_type, "
                  "character_maximum_length AS data_length, ordinal_position AS column_id "
                  "FROM information_schema.columns WHERE table_schema = current_schema()",
                  "CREATE TEMP VIEW cols AS SELECT * FROM all_tab_columns",
                  "CREATE TEMP VIEW user_tables AS SELECT upper(table_name::text) AS table_name "
                  "FROM information_schema.tables WHERE table_schema = current_schema() "
                  "AND table_type = 'BASE TABLE'",
                  "CREATE TEMP VIEW all_sequences AS SELECT upper(sequencename::text) AS sequence_name, "
                  "last_value AS last_number, increment_by FROM pg_sequences "
                  "WHERE schemaname = current_schema()"})
                Run(QString::fromUtf8(statement), {}, nullptr);
        } catch (...) {
            Close();
            throw;
        }
    }

    void Close() override
    {
        FConn = nullptr;
        FSavepoint = FSavepointClean = false;
        FPrepared.clear();
        FSeen.clear();
        FStale = false;
        CloseConnection(FDb, FName);
    }

    bool IsOpen() const override { return FConn != nullptr; }
    bool InTransaction() const override
    {
        if (!FConn)
            return false;
        const PGTransactionStatusType s = PQtransactionStatus(FConn);
        return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
    }
    void StartTransaction() override { Control(QStringLiteral("BEGIN")); }
    void Commit() override
    {
        // COMMIT of a broken transaction answers ROLLBACK without an error; say so.
        if (FConn && PQtransactionStatus(FConn) == PQTRANS_INERROR) {
            Control(QStringLiteral("ROLLBACK"));
            RaiseDb(QStringLiteral("current transaction is aborted, commit failed"));
        }
        Control(QStringLiteral("COMMIT"));
    }
    void Rollback() override { Control(QStringLiteral("ROLLBACK")); }
    void SetSavepoint(const QString& name) override
    {
        if (!IsPlainName(name))
            RaiseDb(QStringLiteral("Ongeldige naam van een savepoint: %1").arg(name));
        Control(QStringLiteral("SAVEPOINT %1").arg(name));
    }

    void Execute(const QString& sql, const TSqlParams& params, TSqlResultData* result) override
    {
        if (!FConn)
            RaiseDb(QStringLiteral("Geen verbinding met de database."));
        const QString text = TranslateStatement(sql, dbPostgreSQL, {});
        if (IsTransactionControl(text)) {
            Control(text, params);
            return;
        }
        // Bound first: a missing value is refused before anything is sent, so there is
        // nothing to undo.
        const TPgStatement statement = Bind(text, params);
        // Inside a transaction every statement runs behind a savepoint, so that a failing one
        // is undone alone and the transaction goes on. A savepoint behind which only queries
        // ran still marks the same state, so a query does not need a new one.
        std::vector<const char*> prefix;
        const bool wrap = PQtransactionStatus(FConn) == PQTRANS_INTRANS;
        const bool query = IsQuery(text);
        if (!wrap)
            FSavepoint = FSavepointClean = false;
        else if (!FSavepoint)
            prefix = {"SAVEPOINT jovik_stmt"};
        else if (!FSavepointClean)
            prefix = {"RELEASE SAVEPOINT jovik_stmt", "SAVEPOINT jovik_stmt"};
        try {
            Run(prefix, statement, result);
        } catch (...) {
            if (wrap)
                RollbackStatement();
            // A prepared statement the server no longer has, or whose result changed with its
            // table: the statement failed without an effect, and runs once more unprepared.
            if (!FStale || (wrap && !FSavepoint))
                throw;
            Forget(statement.Text);
            try {
                Run({}, statement, result, false);
            } catch (...) {
                if (wrap)
                    RollbackStatement();
                throw;
            }
        }
        if (wrap) {
            FSavepoint = true;
            FSavepointClean = query;
        }
    }

private:
    void RollbackStatement()
    {
        PGresult* r =
            PQexecParams(FConn, "ROLLBACK TO SAVEPOINT jovik_stmt", 0, nullptr, nullptr, nullptr, nullptr, 0);
        FSavepoint = PQresultStatus(r) == PGRES_COMMAND_OK;
        FSavepointClean = FSavepoint;
        PQclear(r);
    }

    // Drops the prepared statement of a text that went stale; the server's copy only when it
    // still has one.
    void Forget(const QByteArray& text)
    {
        const QByteArray name = FPrepared.take(text);
        if (!name.isEmpty() && FStaleState != "26000") {
            PGresult* r = PQexec(FConn, QByteArray("DEALLOCATE " + name).constData());
            PQclear(r);
        }
        FStale = false;
        FStaleState.clear();
    }

    // A statement as it is sent: $n placeholders and the values in their order.
    struct TPgStatement {
        QByteArray Text;
        std::vector<QByteArray> Buffers;
        std::vector<const char*> Values;
        std::vector<int> Lengths, Formats;
    };

    static TPgStatement Bind(const QString& sql, const TSqlParams& params)
    {
        TPgStatement s;
        if (params.isEmpty()) {
            s.Text = sql.toUtf8();
            return s;
        }
        QStringList names;
        s.Text = NamedToPositional(sql, names).toUtf8();
        const size_t n = size_t(names.size());
        s.Buffers.resize(n);
        s.Values.assign(n, nullptr);
        s.Lengths.assign(n, 0);
        s.Formats.assign(n, 0);
        for (size_t i = 0; i < n; ++i) {
            QVariant v;
            bool found = false;
            for (const auto& p : params)
                if (p.first.compare(names[qsizetype(i)], Qt::CaseInsensitive) == 0) {
                    v = BindValue(p.second);
                    found = true;
                }
            if (!found)
                RaiseDb(QStringLiteral("Geen waarde voor parameter :%1").arg(names[qsizetype(i)]));
            if (v.isNull())
                continue;
            switch (v.typeId()) {
            case QMetaType::QByteArray:
                s.Buffers[i] = v.toByteArray();
                s.Formats[i] = 1;
                break;
            case QMetaType::Bool: s.Buffers[i] = v.toBool() ? "1" : "0"; break;
            case QMetaType::Double: s.Buffers[i] = QByteArray::number(v.toDouble(), 'g', 17); break;
            default: s.Buffers[i] = v.toString().toUtf8(); break;
            }
            // The vector of buffers is not resized again, so the pointer holds.
            s.Values[i] = s.Buffers[i].constData();
            s.Lengths[i] = int(s.Buffers[i].size());
        }
        return s;
    }

    // Transaction control: our statement savepoint is released first, then forgotten.
    void Control(const QString& sql, const TSqlParams& params = {})
    {
        const TPgStatement statement = Bind(sql, params);
        std::vector<const char*> prefix;
        if (FSavepoint && FConn && PQtransactionStatus(FConn) == PQTRANS_INTRANS)
            prefix = {"RELEASE SAVEPOINT jovik_stmt"};
        FSavepoint = FSavepointClean = false;
        Run(prefix, statement, nullptr);
    }

    void Run(const QString& sql, const TSqlParams& params, TSqlResultData* result)
    {
        Run({}, Bind(sql, params), result);
    }

    // Only the statements that read or change rows are worth a plan kept on the server.
    static bool IsPreparable(const QByteArray& text)
    {
        qsizetype i = 0;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        for (const char* word : {"select", "insert", "update", "delete", "with"}) {
            const qsizetype n = qsizetype(std::strlen(word));
            if (text.size() >= i + n && qstrnicmp(text.constData() + i, word, n) == 0 &&
                (text.size() == i + n || !std::isalnum(static_cast<unsigned char>(text[i + n]))))
                return true;
        }
        return false;
    }

    // The commands of the prefix and then the statement. Behind a prefix, or with the statement's
    // first preparation, they go in one round trip (libpq's pipeline), each still its own
    // extended-protocol statement; after a failure the server skips the rest up to the sync, so
    // the first error is that of the command that failed and nothing behind it ran, as when
    // they are sent one by one. A text that comes a second time is prepared on this connection
    // and from then on only executed: the server neither parses nor plans it again.
    void Run(const std::vector<const char*>& prefix, const TPgStatement& s, TSqlResultData* result,
             bool mayPrepare = true)
    {
        if (!FConn)
            RaiseDb(QStringLiteral("Geen verbinding met de database."));
        const int n = int(s.Values.size());
        QByteArray name;
        bool prepare = false;
        if (mayPrepare && IsPreparable(s.Text)) {
            const auto known = FPrepared.constFind(s.Text);
            if (known != FPrepared.constEnd())
                name = *known;
            else if (FSeen.contains(s.Text) && FPrepared.size() < MaxPrepared) {
                name = "jovik_p" + QByteArray::number(++FPreparedCount);
                prepare = true;
            } else {
                if (FSeen.size() >= MaxSeen)
                    FSeen.clear();
                FSeen.insert(s.Text);
            }
        }
        FStale = false;
        if (prefix.empty() && !prepare) {
            PGresult* res = name.isEmpty()
                                ? PQexecParams(FConn, s.Text.constData(), n, nullptr, s.Values.data(),
                                               s.Lengths.data(), s.Formats.data(), 0)
                                : PQexecPrepared(FConn, name.constData(), n, s.Values.data(),
                                                 s.Lengths.data(), s.Formats.data(), 0);
            if (!name.isEmpty())
                NoteStale(res);
            const QString err = Take(res, result);
            if (!err.isEmpty())
                RaiseDb(err);
            return;
        }
        if (PQenterPipelineMode(FConn) != 1)
            RaiseDb(PgErrorText(nullptr, FConn));
        int queued = 0;
        bool sent = true;
        for (const char* command : prefix) {
            sent = PQsendQueryParams(FConn, command, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
            if (!sent)
                break;
            ++queued;
        }
        if (sent && prepare) {
            sent = PQsendPrepare(FConn, name.constData(), s.Text.constData(), n, nullptr) == 1;
            queued += sent ? 1 : 0;
        }
        if (sent) {
            sent = (name.isEmpty() ? PQsendQueryParams(FConn, s.Text.constData(), n, nullptr, s.Values.data(),
                                                       s.Lengths.data(), s.Formats.data(), 0)
                                   : PQsendQueryPrepared(FConn, name.constData(), n, s.Values.data(),
                                                         s.Lengths.data(), s.Formats.data(), 0)) == 1;
            queued += sent ? 1 : 0;
        }
        // What the sending refused (too many values, a lost connection) counts after the
        // errors of the commands ahead of it.
        const QString sendError = sent ? QString() : PgErrorText(nullptr, FConn);
        QString error;
        if (queued > 0 && PQpipelineSync(FConn) == 1) {
            const int preparation = prepare ? int(prefix.size()) : -1;
            const int last = int(prefix.size()) + (prepare ? 1 : 0);
            // The results of each command end with a null; those of a lost connection with
            // nulls only, so this ends either way.
            for (int i = 0; i < queued; ++i)
                while (PGresult* res = PQgetResult(FConn)) {
                    if (i == preparation && PQresultStatus(res) == PGRES_COMMAND_OK) {
                        FPrepared.insert(s.Text, name);
                        FSeen.remove(s.Text);
                    }
                    if (i == last && !prepare && !name.isEmpty())
                        NoteStale(res);
                    const QString err = Take(res, i == last ? result : nullptr);
                    if (error.isEmpty())
                        error = err;
                }
            if (PGresult* res = PQgetResult(FConn)) // the sync's own
                PQclear(res);
        } else if (queued > 0 && error.isEmpty()) {
            error = PgErrorText(nullptr, FConn);
        }
        PQexitPipelineMode(FConn);
        if (error.isEmpty())
            error = sendError;
        if (!error.isEmpty())
            RaiseDb(error);
    }

    // A prepared statement's execution that failed because the statement is gone (26000) or
    // its plan would change its result's columns (0A000).
    void NoteStale(const PGresult* res)
    {
        if (!res || PQresultStatus(res) != PGRES_FATAL_ERROR)
            return;
        const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
        if (state && (qstrcmp(state, "26000") == 0 || qstrcmp(state, "0A000") == 0)) {
            FStale = true;
            FStaleState = state;
        }
    }

    // Frees the result; on success takes its rows changed and, given a result, its rows. The
    // database's text when it failed.
    QString Take(PGresult* res, TSqlResultData* result)
    {
        const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            QString err = PgErrorText(res, FConn);
            PQclear(res);
            return err.isEmpty() ? QStringLiteral("Geen resultaat van de database.") : err;
        }
        const char* affected = PQcmdTuples(res);
        FLastRowsAffected = affected && *affected ? std::atoi(affected) : -1;
        if (result)
            Fetch(res, *result);
        PQclear(res);
        return QString();
    }

    static void Fetch(PGresult* res, TSqlResultData& out)
    {
        const int cols = PQnfields(res);
        const int rows = PQntuples(res);
        std::vector<Oid> types(cols);
        for (int c = 0; c < cols; ++c) {
            types[c] = PQftype(res, c);
            out.Columns.append(QSqlField(QString::fromUtf8(PQfname(res, c)), PgMetaType(types[c])));
        }
        out.Values.reserve(qsizetype(rows) * cols);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                if (PQgetisnull(res, r, c))
                    out.Values.append(QVariant(PgMetaType(types[c])));
                else
                    out.Values.append(PgValue(types[c], PQgetvalue(res, r, c), PQgetlength(res, r, c)));
            }
        out.RowCount = rows;
        const char* affected = PQcmdTuples(res);
        out.RowsAffected = affected && *affected ? std::atoi(affected) : -1;
    }

    QString FName;
    QSqlDatabase FDb;
    PGconn* FConn = nullptr;
    bool FSavepoint = false;      // our statement savepoint exists in the running transaction
    bool FSavepointClean = false; // and nothing but queries ran behind it
    // Prepared statements of this connection by their text, and the texts seen once so far.
    static constexpr qsizetype MaxPrepared = 256, MaxSeen = 4096;
    QHash<QByteArray, QByteArray> FPrepared;
    QSet<QByteArray> FSeen;
    int FPreparedCount = 0;
    bool FStale = false; // the last execution failed on its prepared statement
    QByteArray FStaleState;
};

} // namespace

std::unique_ptr<TSqlBackend> TSqlBackend::Create(TDbBackend kind)
{
    if (kind == dbPostgreSQL)
        return std::make_unique<TPgBackend>();
    return std::make_unique<TSQLiteBackend>();
}
