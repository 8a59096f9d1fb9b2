// Pieces of SQL texts and typed readers of result rows: quoting, number and date
// literals per SQL dialect, sequence key expressions, and field readers that turn
// NULL into a default.
#pragma once

#include "common/SysUtils.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QString>

// With its own underlying type: a number read from outside that names no dialect is a value
// of the type, which the functions below answer with an empty text.
enum TDatabaseType : int { dtInterbase = 0, dtOracle = 1, dtMySql = 2 };

// --- Texts ---------------------------------------------------------------------

// For use inside a single-quoted literal (the quotes are not added): cut to MaxLen
// characters first when MaxLen > 0, then every "'" doubled, so a cut never leaves a lone quote.
QString QuoteSQLText(const QString& Text, int MaxLen);
// Every pair "''" read from the left becomes one "'".
QString UndoubleQuotes(const QString& Text);

// --- Numbers -------------------------------------------------------------------

// "%12.5f" under the process-wide settings, trailing zeros and separator removed.
QString FloatToSQL(double Value);

// --- Dates and times -----------------------------------------------------------

// Formats under the process-wide settings, then turns the first occurrence of each
// Dutch month abbreviation into the English one.
QString FormatDateTimeEnglishMonths(const QString& Format, TDateTime DateTime);
QString DateTimeToSQL(TDateTime DateTime, TDatabaseType DatabaseType);
QString DateToSQL(TDateTime Date, TDatabaseType DatabaseType);
QString TimeToSQL(TDateTime Time, TDatabaseType DatabaseType);
// "NULL" for 0 and below.
QString DateTimeToSQLOrNull(TDateTime DateTime, TDatabaseType DatabaseType);
// "NULL" for dates before 1-1-1905.
QString DateTimeToSQLOrNull1905(TDateTime DateTime, TDatabaseType DatabaseType);
QString TimeToSQLOrNull(TDateTime Time, TDatabaseType DatabaseType);
// The maximum of a date column that is NULL as soon as one row holds NULL (an open end).
QString SQLMaxNullHigh(const QString& Column, TDatabaseType DatabaseType);
// The minimum of a date column that is NULL as soon as one row holds NULL.
QString SQLMinNullLow(const QString& Column, TDatabaseType DatabaseType);

// --- Keys ----------------------------------------------------------------------

QString NextKeySQL(const QString& Generator, int Increment, TDatabaseType DatabaseType);

// --- Field readers ---------------------------------------------------------------
//
// A row is a QSqlRecord; nullptr stands for a dataset without a current record.
// Readers that need the field raise EDatabaseError "Field 'X' not found" when it is
// missing (also when there is no current record); a value that cannot be converted
// raises EConvertError. Field names compare without regard to case.

QString GetFieldString(const QSqlRecord* DataSet, const QString& FieldName);
QString GetFieldString(const QSqlRecord& DataSet, const QString& FieldName);
// Empty unless there is a current record holding the field with a value.
QString FindFieldString(const QSqlRecord* DataSet, const QString& FieldName);
int GetFieldInteger(const QSqlRecord* DataSet, const QString& FieldName, int Default);
// 0 unless there is a current record holding the field with a value.
int FindFieldInteger(const QSqlRecord* DataSet, const QString& FieldName);
double GetFieldFloat(const QSqlRecord* DataSet, const QString& FieldName);
// True only when the field's integer is 1.
bool GetFieldBoolean(const QSqlRecord* DataSet, const QString& FieldName);
TDateTime GetFieldDateTime(const QSqlRecord* DataSet, const QString& FieldName);
// "hh:nn" of the field's time; empty without a field; a NULL field reads 00:00.
QString FieldToHHNN(const QSqlField* Field);

// The conversions the readers use, for callers that hold a single value.
QString FieldValueToString(const QVariant& Value);
qint64 FieldValueToInt64(const QVariant& Value);
double FieldValueToFloat(const QVariant& Value);
TDateTime FieldValueToDateTime(const QVariant& Value);
