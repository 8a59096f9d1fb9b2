// Column types per backend. Dates are kept so that SQL comparisons keep their meaning:
// PostgreSQL timestamps, SQLite ISO text under a declared TIMESTAMP type, which also
// tells the column dictionary that the column holds dates.
#include "database/uSchemaDdl.h"

namespace {

// Reference columns the lists and the delete cascades filter on; the trays also select
// states by edge and processes by handling user.
const char* const IndexedColumns[] = {"SUBJECTNR", "BEDRIJFNR",     "PROCESNR", "ZAAKNR",      "PERSOONNR",
                                      "GEBIEDNR",  "GES_BEDRIJFNR", "EDGENR",   "GEBRUIKERNR", "ENTITY"};

// Columns of one table that look-ups search by: the citizen service numbers of persons and
// subpersons, and the notifications still to process.
const char* const TableIndexes[][2] = {
    {"PERSOON", "SOFINUMMER"}, {"SUBPERSOON", "BSNUMMER"}, {"STUFBGKENNISGEVING", "KENNISGEVINGVERWERKT"}};

// Columns whose values no two rows may share; NULL may repeat. Two workstations that propose
// the same registration number at once are told apart here.
const char* const UniqueColumns[][2] = {{"ZAAK", "REGISTRATIENUMMER"}};

// Widths that no writer gives take the common default of the original columns.
const int DefaultTextWidth = 255;

} // namespace

QString SchemaColumnType(const TSchemaColumn& column, TDbBackend backend)
{
    switch (column.Kind) {
    case skId:
    case skFk:
    case skInt:
    case skCents:
    case skHundredths:
    case skFlag: return QStringLiteral("INTEGER");
    case skText: return QStringLiteral("VARCHAR(%1)").arg(column.Width > 0 ? column.Width : DefaultTextWidth);
    case skDec: return QStringLiteral("NUMERIC");
    case skDateTime:
    case skTime: return QStringLiteral("TIMESTAMP");
    case skClob: return QStringLiteral("TEXT");
    // The programs read and write these objects as text.
    case skBlob: return backend == dbSQLite ? QStringLiteral("BLOB") : QStringLiteral("TEXT");
    }
    return QStringLiteral("TEXT");
}

QString CreateTableStatement(const TSchemaTable& table, TDbBackend backend)
{
    if (table.Temporary)
        return {};
    QStringList parts;
    for (const TSchemaColumn& column : table.Columns) {
        QString part = column.Name + QLatin1Char(' ') + SchemaColumnType(column, backend);
        // SQLite lets a non-integer primary key hold NULL unless told otherwise.
        if (column.NotNull || table.Key.contains(column.Name))
            part += QLatin1String(" NOT NULL");
        parts << part;
    }
    if (!table.Key.isEmpty())
        parts << QStringLiteral("PRIMARY KEY (%1)").arg(table.Key.join(QLatin1String(", ")));
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table.Name, parts.join(QLatin1String(", ")));
}

QStringList CreateIndexStatements(const TSchemaTable& table)
{
    QStringList statements;
    if (table.Temporary)
        return statements;
    for (const char* name : IndexedColumns) {
        const TSchemaColumn* column = table.Column(QLatin1String(name));
        // The primary key's own index already serves its first column.
        if (!column || (!table.Key.isEmpty() && table.Key.first() == column->Name))
            continue;
        statements << QStringLiteral("CREATE INDEX IX_%1_%2 ON %1 (%2)").arg(table.Name, column->Name);
    }
    for (const auto& [tableName, columnName] : TableIndexes)
        if (table.Name.compare(QLatin1String(tableName), Qt::CaseInsensitive) == 0 &&
            table.Column(QLatin1String(columnName)))
            statements << QStringLiteral("CREATE INDEX IX_%1_%2 ON %1 (%2)")
                              .arg(table.Name, QLatin1String(columnName));
    for (const auto& [tableName, columnName] : UniqueColumns)
        if (table.Name.compare(QLatin1String(tableName), Qt::CaseInsensitive) == 0 &&
            table.Column(QLatin1String(columnName)))
            statements << QStringLiteral("CREATE UNIQUE INDEX UX_%1_%2 ON %1 (%2)")
                              .arg(table.Name, QLatin1String(columnName));
    return statements;
}

QStringList SchemaTableStatements(const TSchema& schema, TDbBackend backend)
{
    QStringList statements;
    for (const TSchemaTable& table : schema.Tables()) {
        const QString create = CreateTableStatement(table, backend);
        if (create.isEmpty())
            continue;
        statements << create << CreateIndexStatements(table);
    }
    return statements;
}
