// A schema connection straight over a Qt SQL connection, for the schema tests: a fresh
// SQLite file or a fresh PostgreSQL database of the test server, dropped afterwards.
#pragma once

#include "database/uCreateSchema.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <memory>

class TBareConnection : public TSchemaConnection {
public:
    explicit TBareConnection(TSchemaBackend backend);
    ~TBareConnection() override;
    bool Ok() const { return FDb.isOpen(); }
    QString Error() const { return FError; }

    TSchemaBackend Backend() const override { return FBackend; }
    void Execute(const QString& statement) override;
    void CreateSequence(const QString& name, qint64 start) override;
    QStringList ExistingTables() override;
    void Commit() override;
    void Rollback() override;

    QSqlDatabase& Db() { return FDb; }
    // The first column of the first row; an invalid value when there is none.
    QVariant Value(const QString& query);
    QStringList Columns(const QString& table);
    qint64 NextValue(const QString& sequence);

private:
    TSchemaBackend FBackend;
    QString FName;
    QString FPgDatabase;
    QSqlDatabase FDb;
    QString FError;
    std::unique_ptr<QTemporaryDir> FDir;
};
