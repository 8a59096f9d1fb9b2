// The reference rows a new database needs before the programs can start: area 1, the
// settings with their area-1 values, product types and the small lists the Parts name.
// The administrator and the version record are added by the creating routine.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// Rows of one table: a value per column; a null QVariant is NULL.
struct TSchemaRowSet {
    QString Table;
    QStringList Columns;
    QList<QVariantList> Rows;
};

// The delivered rows, in the order they are inserted.
std::vector<TSchemaRowSet> SchemaReferenceRows();

// "INSERT INTO t (cols) VALUES (...), (...)" statements of at most chunk rows each.
// Texts are quoted literals; the database layer binds those it must.
QStringList SchemaInsertStatements(const TSchemaRowSet& rows, int chunk = 100);

// An SQL literal of a value: NULL, a number or a quoted text.
QString SchemaLiteral(const QVariant& value);
