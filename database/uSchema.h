// The schema model: every table of the system with its columns, kinds, key and the
// sequence that feeds it, parsed once from the description in uSchemaTables. Other
// units ask it for column kinds, the sequence names and the tables the SQL may name.
#pragma once

#include "common/Exception.h"

#include <QString>
#include <QStringList>
#include <vector>

QOR_DECLARE_EXCEPTION(ESchemaError, EDatabaseError)

// Kinds of column: what a value means, from which each backend's type follows.
enum TSchemaKind {
    skId,         // integer key of its table
    skFk,         // integer naming a row of another table (-1, 0 or NULL: none)
    skInt,        // whole number
    skText,       // text; Width is the widest length a writer allows (0: not given)
    skDec,        // number with decimals
    skCents,      // whole euro cents
    skHundredths, // whole hundredths of a metre or square metre
    skFlag,       // 0/1
    skDateTime,   // date with time
    skTime,       // time of day, kept as a date-time whose date means nothing
    skClob,       // large text written through a bound parameter
    skBlob        // large object whose content is handled as text
};

struct TSchemaColumn {
    QString Name;
    TSchemaKind Kind = skInt;
    int Width = 0;    // skText only; 0 when no writer gives one
    QString RefTable; // skFk only
    bool NotNull = false;
};

struct TSchemaTable {
    QString Name;
    QStringList Key;  // empty: no declared key
    QString Sequence; // the sequence its keys come from; empty: none
    qint64 SequenceStart = 1;
    bool Temporary = false; // private to each connection; made by the database layer
    std::vector<TSchemaColumn> Columns;

    // Case-insensitive; nullptr when the table has no such column.
    const TSchemaColumn* Column(const QString& name) const;
    QStringList ColumnNames() const;
};

class TSchema {
public:
    const std::vector<TSchemaTable>& Tables() const { return FTables; }
    // Case-insensitive; nullptr when there is no such table.
    const TSchemaTable* Table(const QString& name) const;
    // Every sequence once, in order of first mention: those of the tables, then the others.
    QStringList Sequences() const;
    // Sequences that feed no table.
    const QStringList& FreeSequences() const { return FFreeSequences; }
    // The tables whose keys come from the sequence (one, or two for a shared sequence).
    std::vector<const TSchemaTable*> TablesOfSequence(const QString& sequence) const;

    std::vector<TSchemaTable>& MutableTables() { return FTables; }
    QStringList& MutableFreeSequences() { return FFreeSequences; }

private:
    std::vector<TSchemaTable> FTables;
    QStringList FFreeSequences;
};

// Parses a description in the format of uSchemaTables; a fault raises ESchemaError
// naming the line. The result is checked: keys and references name existing columns
// and tables, no name appears twice.
TSchema ParseSchema(const QString& text);

// The system's schema, parsed on first use.
const TSchema& Schema();

// The kind of a column of the schema; false when the table or column is unknown.
bool SchemaColumnKind(const QString& table, const QString& column, TSchemaKind& kind);

// The kind's word in the description ("datetime", "text", ...).
QString SchemaKindName(TSchemaKind kind);
