// The statements that make the schema's tables and indexes on each backend. The two
// backends differ only in a few column types; everything else is the same text.
#pragma once

#include "common/uSqlDialect.h"
#include "database/uSchema.h"

#include <QStringList>

// The column type of a kind on the backend ("INTEGER", "VARCHAR(40)", "TIMESTAMP", ...).
QString SchemaColumnType(const TSchemaColumn& column, TDbBackend backend);

// "CREATE TABLE ..." with the key as primary key; empty for a session-private table.
QString CreateTableStatement(const TSchemaTable& table, TDbBackend backend);

// The plain indexes on the reference columns that lists and deletes filter on, and the
// unique ones.
QStringList CreateIndexStatements(const TSchemaTable& table);

// Every table's and index's statement, in the order of the description.
QStringList SchemaTableStatements(const TSchema& schema, TDbBackend backend);
