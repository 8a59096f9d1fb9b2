// The SQL dialect layer: the statements of the programs are written for the original
// server (sequence.NEXTVAL, to_date with its format, CREATE SEQUENCE, its type words);
// these routines turn them into the forms that SQLite and PostgreSQL understand.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

enum TDbBackend { dbSQLite, dbPostgreSQL };

// Name of the SQLite table that stands in for sequences: one row per sequence.
inline constexpr const char* SequenceTableName = "JOVIK_SEQUENCE";

// A bare name of a table, column or sequence (letters, digits, "_", "$", "#", not starting
// with a digit): the only names written into statement text.
bool IsSqlName(const QString& name);

// Kinds of the lexical pieces of a statement; only code pieces are ever rewritten.
enum TSqlSpanKind { skCode, skString, skQuotedName, skComment };
struct TSqlSpan {
    TSqlSpanKind Kind;
    int Start;
    int Length;
};
// Splits a statement into code, '...' literals (doubled quotes inside), "..." names and comments.
QList<TSqlSpan> SplitSqlSpans(const QString& sql);

// Reads a literal's value with the original server's to_date format (yyyy, mm, dd, hh24, hh,
// mi, ss; any separator in the format matches any separator in the text). A missing date part
// gives 30-12-1899, so that a time alone reads back as a time. False when the text does not fit.
bool OracleToDateText(const QString& value, const QString& format, QString& isoText);

// Storage text of a date-time for SQLite: "yyyy-MM-dd HH:mm:ss", which sorts as it compares.
QString IsoDateTimeText(const QDateTime& dt);

// Rewrites one statement for the backend. On SQLite every SEQ.NEXTVAL is replaced by the
// SQL text (a number, or NULL) that nextVal hands out (called in the order of appearance); on PostgreSQL by
// nextval('SEQ'). to_date of two literals becomes a timestamp literal. CREATE/DROP SEQUENCE
// become their backend forms. A statement without any of these comes back unchanged.
QString TranslateStatement(const QString& sql, TDbBackend backend,
                           const std::function<QString(const QString&)>& nextVal);

// Maps a column type of the original server (VARCHAR2(50 CHAR), NUMBER(10), DATE, CLOB,
// BLOB ...) to the backend's type; anything after the type (DEFAULT ..., NOT NULL) is kept.
QString MapOracleType(const QString& dataType, TDbBackend backend);

// Replaces the named placeholders (:name) of a statement by $1, $2 ... for PostgreSQL and
// lists the names in order of their numbers; "::" casts and literals are left alone.
QString NamedToPositional(const QString& sql, QStringList& names);
