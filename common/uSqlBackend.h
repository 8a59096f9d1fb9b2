// The two database backends behind the database object: SQLite (the embedded default,
// one file) and PostgreSQL (the multi-user server). Each opens its Qt SQL connection, makes
// the session objects the programs expect (DUAL, GTT_NR1..3, the dictionary views) and runs
// statements with their bind values, fetching every row so the row count is known.
#pragma once

#include "common/uSqlDialect.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <memory>

// Named bind values of a statement, names without the colon.
using TSqlParams = QList<QPair<QString, QVariant>>;

// What the database object hands a backend to connect.
struct TConnectParams {
    QString ConnectionName; // unique Qt SQL connection name
    QString FileName;       // SQLite
    QString Host;           // PostgreSQL, direct
    int Port = 0;
    QString DatabaseName;
    QString Service; // PostgreSQL, through a libpq service name
    QString UserName;
    QString Password;
    QString SslMode = QStringLiteral("prefer"); // PostgreSQL: libpq's sslmode
    QString SslRootCert;                        // PostgreSQL: the CA file for verify-ca/verify-full
    int BusyTimeoutMs = 10000;
};

// A result fetched whole: the columns (names and types) and the values row by row.
struct TSqlResultData {
    QSqlRecord Columns;
    QList<QVariant> Values;
    int RowCount = 0;
    int RowsAffected = -1;
};

class TSqlBackend {
public:
    static std::unique_ptr<TSqlBackend> Create(TDbBackend kind);
    virtual ~TSqlBackend() = default;

    virtual TDbBackend Kind() const = 0;
    // Raise EDatabaseError with the driver's text when the connection cannot be made.
    virtual void Open(const TConnectParams& params) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Asks the connection itself, so a COMMIT sent as a statement is seen too.
    virtual bool InTransaction() const = 0;
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual void SetSavepoint(const QString& name) = 0;

    // Runs one statement of the original server's dialect. With a result pointer the rows are
    // fetched into it. Raises EDatabaseError with the database's message on failure.
    virtual void Execute(const QString& sql, const TSqlParams& params, TSqlResultData* result) = 0;

    // Rows changed by the last statement; -1 when unknown.
    int LastRowsAffected() const { return FLastRowsAffected; }

    // The value as it is bound: empty text as NULL, dates as the backend stores them.
    static QVariant BindValue(const QVariant& value);

protected:
    int FLastRowsAffected = -1;
};
