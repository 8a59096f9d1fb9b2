// The runtime kernel: the original runtime library's text, number and date rules
// that the rest of the system leans on. Formatting never uses the C locale: it
// goes through one process-wide settings record, or settings passed explicitly.
#pragma once

#include "common/Exception.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <vector>

// Days since 30-12-1899; the fraction is the time of day.
using TDateTime = double;

struct TFormatSettings {
    QChar DecimalSeparator = '.';
    QChar ThousandSeparator = ',';
    QChar DateSeparator = '-';
    QChar TimeSeparator = ':';
    QString ShortDateFormat = QStringLiteral("dd-mm-yyyy");
    QString LongDateFormat = QStringLiteral("dddd d mmmm yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    QStringList ShortMonthNames; // 12, January first
    QStringList LongMonthNames;
    QStringList ShortDayNames; // 7, Sunday first
    QStringList LongDayNames;
    int TwoDigitYearCenturyWindow = 50;

    TFormatSettings(); // the programs' settings: Dutch names, "dd-mm-yyyy", "-", "."
};

// The process-wide settings record. The programs set it once at start-up.
TFormatSettings& FormatSettings();

// --- Format ---------------------------------------------------------------

// One argument of Format: integer, 64-bit integer, float, text or character.
class TVarRec {
public:
    enum TKind { vkInteger, vkInt64, vkFloat, vkString, vkChar, vkPointer };
    TVarRec(int v) : FKind(vkInteger), FInt(v) {}
    TVarRec(unsigned v) : FKind(vkInt64), FInt(v) {}
    TVarRec(long v) : FKind(vkInt64), FInt(v) {}
    TVarRec(long long v) : FKind(vkInt64), FInt(v) {}
    TVarRec(unsigned long v) : FKind(vkInt64), FInt(static_cast<qint64>(v)) {}
    TVarRec(unsigned long long v) : FKind(vkInt64), FInt(static_cast<qint64>(v)) {}
    TVarRec(double v) : FKind(vkFloat), FFloat(v) {}
    TVarRec(float v) : FKind(vkFloat), FFloat(v) {}
    TVarRec(const QString& v) : FKind(vkString), FStr(v) {}
    TVarRec(const char* v) : FKind(vkString), FStr(QString::fromUtf8(v)) {}
    TVarRec(QChar v) : FKind(vkChar), FStr(v) {}
    TVarRec(const void* v) : FKind(vkPointer), FInt(reinterpret_cast<qint64>(v)) {}
    TVarRec(bool) = delete; // the original had no booleans in Format

    TKind Kind() const { return FKind; }
    qint64 AsInt64() const { return FInt; }
    double AsFloat() const { return FFloat; }
    const QString& AsString() const { return FStr; }

private:
    TKind FKind;
    qint64 FInt = 0;
    double FFloat = 0;
    QString FStr;
};

// Directives: %[index:][-][width][.prec]type, type one of d u e f g n m p s x, "*" for a
// width or precision taken from the arguments, "%%" a percent sign. A directive that does
// not fit its argument raises EConvertError "Format '%s' invalid or incompatible with argument".
QString FormatV(const QString& format, const std::vector<TVarRec>& args, const TFormatSettings& settings);
template <typename... A> QString Format(const QString& format, const A&... args)
{
    return FormatV(format, std::vector<TVarRec>{TVarRec(args)...}, FormatSettings());
}
template <typename... A>
QString Format(const TFormatSettings& settings, const QString& format, const A&... args)
{
    return FormatV(format, std::vector<TVarRec>{TVarRec(args)...}, settings);
}

// --- Numbers --------------------------------------------------------------

// Fixed decimals, rounded half away from zero on the exact binary value
// (0.125 with two decimals gives "0.13"), no thousand separators.
QString FloatToFixed(double value, int decimals, const TFormatSettings& settings = FormatSettings());
// The general float text: at most 15 significant digits, trailing zeros dropped,
// scientific form ("1E15", "1.5E-5") only where the plain form would be longer.
QString FloatToStr(double value, const TFormatSettings& settings = FormatSettings());
// The same layout with the fewest significant digits that read back to the same value
// (0.1 + 0.2 gives "0.30000000000000004", 1E22 gives "1E22").
QString FloatToStrShortest(double value, const TFormatSettings& settings = FormatSettings());
// Picture formatting: "0" digit, "#" optional digit, "." decimal point, "," thousands,
// "E+"/"E-" exponent, quoted literals, up to three sections separated by ";".
QString FormatFloat(const QString& format, double value, const TFormatSettings& settings = FormatSettings());

QString IntToStr(qint64 value);
QString IntToHex(qint64 value, int digits);
// Leading blanks, a sign, digits; "$" or "0x" for hexadecimal. Out of range fails.
bool TryStrToInt(const QString& text, int& value);
bool TryStrToInt64(const QString& text, qint64& value);
int StrToInt(const QString& text); // raises EConvertError
int StrToIntDef(const QString& text, int def);
// Blanks around, a sign, digits with the settings' decimal separator, an exponent.
bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& settings = FormatSettings());
double StrToFloat(const QString& text, const TFormatSettings& settings = FormatSettings()); // raises

// --- Texts ------------------------------------------------------------------

// Removes leading and trailing characters up to the blank (code 32 and below).
QString Trim(const QString& s);
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);
// ASCII-only case change: only "a".."z" / "A".."Z" change.
QString UpperCase(const QString& s);
QString LowerCase(const QString& s);
// Unicode case change.
QString AnsiUpperCase(const QString& s);
QString AnsiLowerCase(const QString& s);
bool SameText(const QString& a, const QString& b); // case-insensitive equality
int CompareText(const QString& a, const QString& b);
QString QuotedStr(const QString& s); // '...' with inner quotes doubled
// 1-based position of Sub in S, 0 when absent.
int Pos(const QString& sub, const QString& s, int offset = 1);
// 1-based copy, clipped to the text like the original.
QString Copy(const QString& s, int index, int count);
QString StringOfChar(QChar ch, int count);

// --- Dates ------------------------------------------------------------------

constexpr qint64 kDateDelta = 2415019; // Julian day of 30-12-1899
constexpr double kMSecsPerDay = 86400000.0;

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
TDateTime EncodeDate(int year, int month, int day); // raises EConvertError
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time);
TDateTime EncodeTime(int hour, int min, int sec, int msec); // raises EConvertError
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
void DecodeDate(TDateTime date, int& year, int& month, int& day);
void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec);
TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);
int DayOfWeek(TDateTime dt); // 1 Sunday .. 7 Saturday
TDateTime IncDay(TDateTime dt, int days = 1);

QDate DateTimeToQDate(TDateTime dt);
QDateTime DateTimeToQDateTime(TDateTime dt);
TDateTime QDateToDateTime(const QDate& d);
TDateTime QDateTimeToDateTime(const QDateTime& dt);

// Tokens: c d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz t tt
// am/pm a/p ampm, "/" the date separator, ":" the time separator, '..' and ".." literals.
// "m" right after an hour token means minutes.
QString FormatDateTime(const QString& format, TDateTime dt,
                       const TFormatSettings& settings = FormatSettings());
QString DateToStr(TDateTime dt, const TFormatSettings& settings = FormatSettings());
QString TimeToStr(TDateTime dt, const TFormatSettings& settings = FormatSettings());
QString DateTimeToStr(TDateTime dt, const TFormatSettings& settings = FormatSettings());

// Numbers in the order of the settings' short date format, separated by the date
// separator; a missing year is the current year; two-digit years use the century window.
bool TryStrToDate(const QString& text, TDateTime& date, const TFormatSettings& settings = FormatSettings());
TDateTime StrToDate(const QString& text, const TFormatSettings& settings = FormatSettings()); // raises
bool TryStrToTime(const QString& text, TDateTime& time, const TFormatSettings& settings = FormatSettings());
// A date, optionally followed by a blank and a time.
bool TryStrToDateTime(const QString& text, TDateTime& dt, const TFormatSettings& settings = FormatSettings());
TDateTime StrToDateTime(const QString& text, const TFormatSettings& settings = FormatSettings()); // raises
