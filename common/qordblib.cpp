// Pieces of SQL texts and typed readers of result rows.
#include "common/qordblib.h"

#include <QDateTime>
#include <QTime>
#include <cmath>
#include <limits>

// --- Texts ---------------------------------------------------------------------

QString QuoteSQLText(const QString& Text, int MaxLen)
{
    // MaxLen counts the characters of the value, not of the result, so the result can be longer:
    // "it's" with MaxLen 3 is cut to "it'" and comes back as "it''". Zero or a negative MaxLen
    // cuts nothing.
    QString s = MaxLen > 0 ? Text.left(MaxLen) : Text;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return s;
}

QString UndoubleQuotes(const QString& Text)
{
    QString out;
    out.reserve(Text.size());
    // On a pair, the first quote is copied and the index steps over the second, so that the second
    // cannot start another pair: four quotes in a row become two, three become two.
    for (qsizetype i = 0; i < Text.size(); ++i) {
        out += Text[i];
        if (Text[i] == '\'' && i + 1 < Text.size() && Text[i + 1] == '\'')
            ++i;
    }
    return out;
}

// --- Numbers -------------------------------------------------------------------

QString FloatToSQL(double Value)
{
    // The width of 12 pads with blanks, which Trim removes. 2.5 comes out as "2.50000" and ends as
    // "2.5"; 100 goes from "100.00000" through "100." to "100". The test for a separator keeps the
    // zeros of a whole number from being eaten.
    QString s = Trim(Format("%12.5f", Value));
    if (s.contains('.') || s.contains(',')) {
        while (s.endsWith('0'))
            s.chop(1);
    }
    if (s.isEmpty())
        s = QStringLiteral("0");
    if (s.endsWith('.') || s.endsWith(','))
        s.chop(1);
    return s;
}

// --- Dates and times -----------------------------------------------------------

QString FormatDateTimeEnglishMonths(const QString& Format, TDateTime DateTime)
{
    // The two tables run in parallel by month number, and each entry has three characters because
    // the replacement below overwrites exactly three. The search is case-sensitive, so an English
    // name that was just put in, with its capital, is not matched again.
    static const char* const dutch[12] = {"jan", "feb", "mrt", "apr", "mei", "jun",
                                          "jul", "aug", "sep", "okt", "nov", "dec"};
    static const char* const english[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // With Dutch month names "05-mrt-2024" becomes "05-Mar-2024". Text that already holds "Mar"
    // matches no entry and passes through unchanged.
    QString s = FormatDateTime(Format, DateTime);
    for (int i = 0; i < 12; ++i) {
        const qsizetype at = s.indexOf(QLatin1String(dutch[i]));
        if (at >= 0)
            s.replace(at, 3, QLatin1String(english[i]));
    }
    return s;
}

// The literal goes down to the minute; seconds are dropped in each dialect. Interbase gets the
// month as a name, which is why it needs the English abbreviations, while the other two use month
// numbers.
QString DateTimeToSQL(TDateTime DateTime, TDatabaseType DatabaseType)
{
    switch (DatabaseType) {
    case dtInterbase:
        return "cast('" + FormatDateTimeEnglishMonths("dd-mmm-yyyy hh:nn", DateTime) + "' as timestamp)";
    case dtOracle:
        return "to_date('" + FormatDateTime("yyyy/mm/dd:hh:nn", DateTime) + "', 'yyyy/mm/dd:hh24:mi')";
    case dtMySql:
        return "str_to_date('" + FormatDateTime("yyyy-m-d:h:n", DateTime) + "', '%Y-%m-%d:%H:%i:%s')";
    }
    return {};
}

// Interbase alone gets a literal without a time. The others go through DateTimeToSQL, so a time
// part in Date ends up in their literal; pass a whole day when midnight is meant.
QString DateToSQL(TDateTime Date, TDatabaseType DatabaseType)
{
    if (DatabaseType == dtInterbase)
        return "cast('" + FormatDateTimeEnglishMonths("dd-mmm-yyyy", Date) + "' as date)";
    return DateTimeToSQL(Date, DatabaseType);
}

QString TimeToSQL(TDateTime Time, TDatabaseType DatabaseType)
{
    switch (DatabaseType) {
    case dtInterbase: return "'" + FormatDateTime("hh:nn", Time) + "'";
    case dtOracle: return "to_date('" + FormatDateTime("hh:nn", Time) + "', 'hh24:mi')";
    case dtMySql: return "str_to_date('" + FormatDateTime("h:n", Time) + "', '%H:%i')";
    }
    return {};
}

QString DateTimeToSQLOrNull(TDateTime DateTime, TDatabaseType DatabaseType)
{
    return DateTime <= 0 ? QStringLiteral("NULL") : DateTimeToSQL(DateTime, DatabaseType);
}

// The limit is day 1828 of the TDateTime count. The value 0 that the field readers return for NULL
// lies below it, so it becomes NULL again here.
QString DateTimeToSQLOrNull1905(TDateTime DateTime, TDatabaseType DatabaseType)
{
    return DateTime < EncodeDate(1905, 1, 1) ? QStringLiteral("NULL") : DateTimeToSQL(DateTime, DatabaseType);
}

// Midnight is stored as exactly 0, so it gives NULL just as an unset time does.
QString TimeToSQLOrNull(TDateTime Time, TDatabaseType DatabaseType)
{
    return Time <= 0 ? QStringLiteral("NULL") : TimeToSQL(Time, DatabaseType);
}

// COALESCE lifts a NULL to 31-12-9999, which then wins the MAX, and NULLIF turns that date back
// into NULL. A row that really holds 31-12-9999 therefore also counts as open. Column is pasted
// behind "max" to form the alias, so it has to be a plain column name without a table prefix.
QString SQLMaxNullHigh(const QString& Column, TDatabaseType DatabaseType)
{
    const QString high = DateToSQL(EncodeDate(9999, 12, 31), DatabaseType);
    return Format("NULLIF(MAX(COALESCE(%s,%s)),%s) as max%s", Column, high, high, Column);
}

// The mirror image of SQLMaxNullHigh, with day 0 (30-12-1899) standing in for NULL. It relies on
// the real dates being later than that day: an earlier one would win the MIN, and the NULL row
// would go unnoticed.
QString SQLMinNullLow(const QString& Column, TDatabaseType DatabaseType)
{
    const QString low = DateToSQL(0, DatabaseType);
    return Format("NULLIF(MIN(COALESCE(%s,%s)),%s) as min%s", Column, low, low, Column);
}

// --- Keys ----------------------------------------------------------------------

QString NextKeySQL(const QString& Generator, int Increment, TDatabaseType DatabaseType)
{
    // Increment has effect for Interbase; an Oracle sequence steps by the increment fixed in its
    // own definition.
    switch (DatabaseType) {
    case dtInterbase: return Format("GEN_ID(%s,%d)", Generator, Increment);
    case dtOracle: return Format("%s.NEXTVAL", Generator);
    case dtMySql:
        return Format("SELECT auto_increment FROM information_schema.tables WHERE table_name='%s')",
                      Generator);
    }
    return {};
}

// --- Field values ----------------------------------------------------------------

namespace {

// Numbers come from the database with "." whatever the process-wide settings say.
const TFormatSettings& DatabaseNumberSettings()
{
    static const TFormatSettings settings = [] {
        TFormatSettings s;
        s.DecimalSeparator = '.';
        return s;
    }();
    return settings;
}

// Bool is left out on purpose: the number converters below answer it as 1 or 0 before they ask
// here.
bool IsIntegerType(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return true;
    default: return false;
    }
}

bool IsFloatType(const QVariant& v)
{
    const int id = v.metaType().id();
    return id == QMetaType::Double || id == QMetaType::Float;
}

// A byte array is decoded as UTF-8; other types use the text conversion of QVariant.
QString RawText(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// Without a record the index stays -1 and the call throws, just as for an unknown name. Callers
// may therefore use DataSet without a null check once this has returned.
int FieldIndex(const QSqlRecord* DataSet, const QString& FieldName)
{
    const int index = DataSet ? DataSet->indexOf(FieldName) : -1;
    if (index < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(FieldName));
    return index;
}

// The field's value when there is a current record holding it with a value.
bool FindValue(const QSqlRecord* DataSet, const QString& FieldName, QVariant& value)
{
    // value is written only when the answer is true; on false the caller's variable keeps what it
    // had.
    if (!DataSet)
        return false;
    const int index = DataSet->indexOf(FieldName);
    if (index < 0 || DataSet->isNull(index))
        return false;
    value = DataSet->value(index);
    return true;
}

} // namespace

QString FieldValueToString(const QVariant& Value)
{
    if (Value.isNull() || !Value.isValid())
        return {};
    switch (Value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: return FloatToStr(Value.toDouble());
    case QMetaType::QDateTime: return DateTimeToStr(QDateTimeToDateTime(Value.toDateTime()));
    case QMetaType::QDate: return DateToStr(QDateToDateTime(Value.toDate()));
    // A time of day is a fraction of a day: 06:00 is 21600000 ms and becomes 0.25.
    case QMetaType::QTime: return TimeToStr(Value.toTime().msecsSinceStartOfDay() / kMSecsPerDay);
    case QMetaType::Bool: return Value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return RawText(Value);
    }
}

qint64 FieldValueToInt64(const QVariant& Value)
{
    if (Value.isNull() || !Value.isValid())
        return 0;
    if (Value.metaType().id() == QMetaType::Bool)
        return Value.toBool() ? 1 : 0;
    if (IsIntegerType(Value))
        return Value.toLongLong();
    double f = 0;
    bool isFloat = false;
    const QString text = RawText(Value);
    if (IsFloatType(Value)) {
        f = Value.toDouble();
        isFloat = true;
    } else {
        // Text is tried as an integer before it is tried as a float, because a double cannot hold
        // each whole number above 2^53 and would change the last digits of a long key. Text such
        // as "12.0" fails here and is read as a float next.
        qint64 i = 0;
        if (TryStrToInt64(Trim(text), i))
            return i;
        isFloat = TryStrToFloat(Trim(text), f, DatabaseNumberSettings());
    }
    // A number column read as an integer rounds like the original (half to even).
    if (isFloat && std::isfinite(f) && std::fabs(f) < 9.2e18)
        return qint64(std::nearbyint(f));
    // Reached by text that is no number, and by NaN, infinity and floats of 9.2e18 or more. That
    // limit lies just under 2^63, so the cast above cannot overflow. For the halves, 2.5 gives 2
    // and 3.5 gives 4.
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

double FieldValueToFloat(const QVariant& Value)
{
    if (Value.isNull() || !Value.isValid())
        return 0;
    if (Value.metaType().id() == QMetaType::Bool)
        return Value.toBool() ? 1 : 0;
    if (IsIntegerType(Value) || IsFloatType(Value))
        return Value.toDouble();
    const QString text = RawText(Value);
    double f = 0;
    if (TryStrToFloat(Trim(text), f, DatabaseNumberSettings()))
        return f;
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

TDateTime FieldValueToDateTime(const QVariant& Value)
{
    if (Value.isNull() || !Value.isValid())
        return 0;
    switch (Value.metaType().id()) {
    case QMetaType::QDateTime: {
        // Rebuilding the value from its date and clock time drops a time zone or UTC offset, so
        // the clock reading of the database is kept as it stands.
        const QDateTime dt = Value.toDateTime();
        return QDateTimeToDateTime(QDateTime(dt.date(), dt.time()));
    }
    case QMetaType::QDate: return QDateToDateTime(Value.toDate());
    case QMetaType::QTime: return Value.toTime().msecsSinceStartOfDay() / kMSecsPerDay;
    default: break;
    }
    // A number is taken as a TDateTime already: 45000.5 is noon on 15-3-2023.
    if (IsIntegerType(Value) || IsFloatType(Value))
        return Value.toDouble();
    // Text as the stores keep it: ISO date, date and time, or a time alone.
    const QString text = Trim(RawText(Value));
    QString iso = text;
    if (iso.size() > 10 && iso[10] == ' ')
        iso[10] = 'T';
    const QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
    // Text of ten characters or fewer is left to the date and time steps below, even when it
    // parsed here.
    if (dt.isValid() && text.size() > 10)
        return QDateTimeToDateTime(QDateTime(dt.date(), dt.time()));
    const QDate d = QDate::fromString(text, Qt::ISODate);
    if (d.isValid())
        return QDateToDateTime(d);
    const QTime t = QTime::fromString(text, Qt::ISODateWithMs);
    if (t.isValid())
        return t.msecsSinceStartOfDay() / kMSecsPerDay;
    // The plain number comes last, so that text which reads as a date or a time is not mistaken
    // for a count of days.
    double f = 0;
    if (TryStrToFloat(text, f, DatabaseNumberSettings()))
        return f;
    throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
}

// --- Field readers ---------------------------------------------------------------

QString GetFieldString(const QSqlRecord* DataSet, const QString& FieldName)
{
    const int index = FieldIndex(DataSet, FieldName);
    return DataSet->isNull(index) ? QString() : FieldValueToString(DataSet->value(index));
}

QString GetFieldString(const QSqlRecord& DataSet, const QString& FieldName)
{
    return GetFieldString(&DataSet, FieldName);
}

QString FindFieldString(const QSqlRecord* DataSet, const QString& FieldName)
{
    QVariant v;
    return FindValue(DataSet, FieldName, v) ? FieldValueToString(v) : QString();
}

namespace {

// The range is checked before the narrowing cast, so 3000000000 raises an error instead of
// wrapping to a negative number.
int ToInt(const QVariant& v)
{
    const qint64 i = FieldValueToInt64(v);
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(RawText(v)));
    return int(i);
}

} // namespace

// Default replaces a NULL and nothing else: a missing field raises, and so does a value that is no
// integer.
int GetFieldInteger(const QSqlRecord* DataSet, const QString& FieldName, int Default)
{
    const int index = FieldIndex(DataSet, FieldName);
    return DataSet->isNull(index) ? Default : ToInt(DataSet->value(index));
}

int FindFieldInteger(const QSqlRecord* DataSet, const QString& FieldName)
{
    // Forgiving about a missing record, field or value, but a value that is present and is no
    // integer still raises EConvertError.
    QVariant v;
    return FindValue(DataSet, FieldName, v) ? ToInt(v) : 0;
}

double GetFieldFloat(const QSqlRecord* DataSet, const QString& FieldName)
{
    const int index = FieldIndex(DataSet, FieldName);
    return DataSet->isNull(index) ? 0.0 : FieldValueToFloat(DataSet->value(index));
}

bool GetFieldBoolean(const QSqlRecord* DataSet, const QString& FieldName)
{
    // NULL reads as 0 and so as false; other numbers such as -1 or 2 are false as well.
    return GetFieldInteger(DataSet, FieldName, 0) == 1;
}

TDateTime GetFieldDateTime(const QSqlRecord* DataSet, const QString& FieldName)
{
    // NULL comes back as 0, which DateTimeToSQLOrNull writes as NULL again, so an empty date
    // survives being read and written back.
    const int index = FieldIndex(DataSet, FieldName);
    return DataSet->isNull(index) ? 0.0 : FieldValueToDateTime(DataSet->value(index));
}

QString FieldToHHNN(const QSqlField* Field)
{
    if (!Field)
        return {};
    // The format shows the time part alone: 45000.5 gives "12:00" whatever its day.
    return FormatDateTime("hh:nn", Field->isNull() ? 0.0 : FieldValueToDateTime(Field->value()));
}
