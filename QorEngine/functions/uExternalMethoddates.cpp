// The date functions. Every date is read and written with the data case's format settings;
// "now" comes from the injectable clock, so tests can fix it.
#include "QorEngine/functions/uExternalMethoddates.h"

#include "QorEngine/runtime/uDataCase.h"
#include "common/Clock.h"
#include "common/SysUtils.h"
#include "common/qorlib.h"
#include "common/uDateTimeTranslator.h"
#include "common/uLog.h"

#include <climits>
#include <cmath>

namespace {

// Typed as 64 bits so that products with day counts stay in that width: 25 days already make
// 2160000000 milliseconds, more than a 32-bit int holds.
constexpr qint64 kMSecsPerDayInt = 86400000;
constexpr qint64 kMSecsPerWeek = 7 * kMSecsPerDayInt;
// 30.4375 days, the average month of the Gregorian calendar.
constexpr qint64 kMSecsPerMonth = 2629800000;
// The output language datetext falls back on when the translator refuses the language of the case.
constexpr quint16 kEnglish = 1033;

// A null data case is allowed: dates are then read and written with the global format settings.
const TFormatSettings& CaseSettings(const TDataCase* Datacase)
{
    return Datacase ? Datacase->FormatSettings() : FormatSettings();
}

// CheckParameterCount is given the index of the last argument and not the number of arguments: two
// arguments give 1, one gives 0, none gives -1. It has to run before Parameters is indexed
// directly, because it is what stops a call with too few arguments.
void CheckCount(const TQorExternalMethod& Method, const TQorParameters& Parameters)
{
    // The cast comes before the subtraction, so an empty list gives -1 and cannot wrap around in
    // an unsigned type.
    Method.CheckParameterCount(static_cast<int>(Parameters.size()) - 1);
}

// A text that is no date is not an error: it counts as the current date and time.
TDateTime ReadDate(const QString& Text, const TFormatSettings& Settings)
{
    TDateTime date = 0;
    // Now() carries a time of day. WriteDate drops it again, but WholeUnitsBetween counts it, so
    // an unreadable text can make a difference one unit smaller than the calendar dates suggest.
    return TryStrToDate(Text, date, Settings) ? date : Now();
}

// The form for arguments in the format of the case. The overload above serves texttodate, which
// brings its own order of day, month and year.
TDateTime ReadDate(const TQorExternalMethod& Method, const QString& Text)
{
    return ReadDate(Text, CaseSettings(Method.Datacase()));
}

// The time of day is never written.
QString WriteDate(const TQorExternalMethod& Method, TDateTime Date)
{
    // The same settings as in ReadDate, so the result of one date function can serve as the
    // argument of another.
    return DateToStr(Date, CaseSettings(Method.Datacase()));
}

int YearOf(TDateTime Date)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(Date, year, month, day);
    return year;
}

// Whole days times a day plus the milliseconds of the time of day; the time of day of a
// date before the origin counts forward from its midnight, as the days are truncated.
qint64 DateTimeToMilliseconds(TDateTime DateTime)
{
    // Cut towards zero, not rounded down: -1.25 gives -1 day and a time part of 0.25, so the sum
    // is -86400000 + 21600000 = -64800000.
    const double days = std::trunc(DateTime);
    // Rounded and not cut, because the fraction of a double is seldom exact. Losing one
    // millisecond here could cost a whole unit in the division later on.
    const qint64 time = std::llround(std::fabs(DateTime - days) * kMSecsPerDay);
    return static_cast<qint64>(days) * kMSecsPerDayInt + time;
}

// The common body of daysbetween, weeksbetween and monthsbetween, which differ only in Unit, the
// length of one unit in milliseconds. Unit must not be 0, as it is the divisor.
QString WholeUnitsBetween(const TQorExternalMethod& Method, const TQorParameters& Parameters, qint64 Unit)
{
    CheckCount(Method, Parameters);
    // The arguments arrive last one first: index 1 is the start date, written first in the model,
    // and index 0 the end date.
    const qint64 start = DateTimeToMilliseconds(ReadDate(Method, Parameters[1]));
    const qint64 end = DateTimeToMilliseconds(ReadDate(Method, Parameters[0]));
    // The larger minus the smaller, so the result is never negative and swapped dates give the
    // same answer.
    const qint64 difference = start > end ? start - end : end - start;
    // Integer division drops the started unit: 69 days are 5961600000 milliseconds, and divided by
    // kMSecsPerMonth that gives 2.
    return IntToStr(difference / Unit);
}

// The common body of addyears and addmonths. Factor is the number of months in one unit, 12 or 1,
// so years follow the same end-of-month rule as months.
QString AddMonths(const TQorExternalMethod& Method, const TQorParameters& Parameters, qint64 Factor)
{
    CheckCount(Method, Parameters);
    // Index 1 is the date and index 0 the number, the reverse of the written order. An unreadable
    // date becomes the current one, while an unreadable number stops the call.
    const TDateTime date = ReadDate(Method, Parameters[1]);
    // Read strictly: a text that is no integer raises the conversion error.
    const qint64 number = StrToInt(Parameters[0]);
    // Multiplied in 64 bits, so that the range test below sees the true product and not one that
    // has already overflowed an int.
    const qint64 months = number * Factor;
    // IncMonthEx takes an int, so the range is tested before the cast. 200000000 years would be
    // 2400000000 months, above INT_MAX, and raise the error instead of wrapping to a wrong date.
    if (months < INT_MIN || months > INT_MAX)
        throw EConvertError(
            QStringLiteral("%1: %2 years cannot be added to a date").arg(Method.MethodName()).arg(number));
    // For addyears('29-2-2020', 1) the call gets 12 months, and the day moves back to 28 because
    // February 2021 has no 29th.
    return WriteDate(Method, IncMonthEx(static_cast<int>(months), date));
}

} // namespace
// Class-level texts and argument tables of the date functions.

QString TQorEMD_Years::HelpText()
{
    return QStringLiteral("Returns the year of DATE.\r\n\r\nSyntax: years(DATE)");
}
QString TQorEMD_Years::Example()
{
    return QStringLiteral("years('21-04-2011'); Result: 2011");
}
QString TQorEMD_Years::ParameterList()
{
    return QStringLiteral("Date");
}
void TQorEMD_Years::Initialize()
{
    // The numbers 201 to 218 are each used once in this file and do not follow the order of the
    // classes, so look through all of them before giving one to a new function.
    FIndex = 201;
    FParameterCount = QorParameterCount({1});
    // One entry for each argument the function can take; keep the list in step with
    // FParameterCount.
    FParameterPreference = {vtVariable};
}

QString TQorEMD_Months::HelpText()
{
    return QStringLiteral("Returns the month (1 to 12) of DATE.\r\n\r\nSyntax: months(DATE)");
}
QString TQorEMD_Months::Example()
{
    return QStringLiteral("months('21-04-2011'); Result: 4");
}
QString TQorEMD_Months::ParameterList()
{
    return QStringLiteral("Date");
}
void TQorEMD_Months::Initialize()
{
    FIndex = 208;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtVariable};
}

QString TQorEMD_Days::HelpText()
{
    return QStringLiteral("Returns the day of the month of DATE.\r\n\r\nSyntax: days(DATE)");
}
QString TQorEMD_Days::Example()
{
    return QStringLiteral("days('21-04-2011'); Result: 21");
}
QString TQorEMD_Days::ParameterList()
{
    return QStringLiteral("Date");
}
void TQorEMD_Days::Initialize()
{
    FIndex = 209;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtVariable};
}

QString TQorEMD_dayofweek::HelpText()
{
    return QStringLiteral(
        "Returns the day of the week of DATE, Sunday = 1 to Saturday = 7.\r\n\r\nSyntax: dayofweek(DATE)");
}
QString TQorEMD_dayofweek::Example()
{
    // 20 July 2011 is a Wednesday, the fourth day when Sunday counts as 1.
    return QStringLiteral("dayofweek('20-07-2011'); Result: 4");
}
QString TQorEMD_dayofweek::ParameterList()
{
    return QStringLiteral("Date");
}
void TQorEMD_dayofweek::Initialize()
{
    FIndex = 215;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtVariable};
}

QString TQorEMD_datetext::HelpText()
{
    // The default format named in this text is not fixed in Execute, which takes LongDateFormat
    // from the settings. A change of that setting has to be followed here.
    return QStringLiteral(
        "Returns DATE written with FORMATSTRING, with month and day names in the language of the "
        "case.\r\nWithout FORMATSTRING the long date format d mmmm yyyy is used.\r\nFormat letters: y, yy "
        "(two-digit year), yyyy (four-digit year), m, mm (month number), mmm, mmmm (short and long month "
        "name), d, dd (day number), ddd, dddd (short and long day name), ddddd (short date format), dddddd "
        "(long date format).\r\n\r\nSyntax: datetext(DATE[,FORMATSTRING])");
}
QString TQorEMD_datetext::Example()
{
    return QStringLiteral("datetext('5-12-1980', 'dddd d mmmm yyyy'); Result: vrijdag 5 december 1980");
}
QString TQorEMD_datetext::ParameterList()
{
    return QStringLiteral("Date\r\nFormatstring");
}
void TQorEMD_datetext::Initialize()
{
    FIndex = 202;
    // The only function here with an optional argument. Execute does not test these counts itself
    // but chooses by the size of the list.
    FParameterCount = QorParameterCount({1, 2});
    FParameterPreference = {vtVariable, vtValue};
}

QString TQorEMD_texttodate::HelpText()
{
    return QStringLiteral("Reads TEXT as a date in the order of FORMAT and returns it in the date format of "
                          "the case.\r\nFormat letters: y, yy (two-digit year), yyyy (four-digit year), m, "
                          "mm (month number), d, dd (day number).\r\n\r\nSyntax: texttodate(TEXT,FORMAT)");
}
QString TQorEMD_texttodate::Example()
{
    // With the format m-d-yyyy the 5 is the month and the 6 the day; the result is then written in
    // the day-first order of the case.
    return QStringLiteral("texttodate('5-6-2014', 'm-d-yyyy'); Result: 6-5-2014");
}
QString TQorEMD_texttodate::ParameterList()
{
    return QStringLiteral("Text");
}
void TQorEMD_texttodate::Initialize()
{
    FIndex = 205;
    FParameterCount = QorParameterCount({2});
    FParameterPreference = {vtVariable, vtValue};
}

QString TQorEMD_Age::HelpText()
{
    // The later date is written first here, and unlike in the three difference functions the order
    // matters.
    return QStringLiteral(
        "Returns the number of whole years from FROMDATE to ATDATE.\r\n\r\nSyntax: age(ATDATE,FROMDATE)");
}
QString TQorEMD_Age::Example()
{
    // 2014 - 2000 = 14, and as March comes after January nothing is taken off.
    return QStringLiteral("age('14-03-2014', '1-1-2000'); Result: 14");
}
QString TQorEMD_Age::ParameterList()
{
    return QStringLiteral("At date\r\nFrom date");
}
void TQorEMD_Age::Initialize()
{
    FIndex = 210;
    FParameterCount = QorParameterCount({2});
    FParameterPreference = {vtVariable, vtVariable};
}

QString TQorEMD_daydiff::HelpText()
{
    return QStringLiteral(
        "Returns the number of whole days between STARTDATE and ENDDATE.\r\nThe order of the dates does not "
        "matter; fractional days are not counted.\r\n\r\nSyntax: daysbetween(STARTDATE,ENDDATE)");
}
QString TQorEMD_daydiff::Example()
{
    // Written with the later date first to show that the order is free; the other way round gives
    // 9 as well.
    return QStringLiteral("daysbetween('10-1-2021', '1-1-2021'); Result: 9");
}
QString TQorEMD_daydiff::ParameterList()
{
    return QStringLiteral("Start date\r\nEnd date");
}
void TQorEMD_daydiff::Initialize()
{
    FIndex = 204;
    FParameterCount = QorParameterCount({2});
    FParameterPreference = {vtVariable, vtVariable};
}

QString TQorEMD_weekdiff::HelpText()
{
    return QStringLiteral(
        "Returns the number of whole weeks between STARTDATE and ENDDATE.\r\nThe order of the dates does not "
        "matter; fractional weeks are not counted.\r\n\r\nSyntax: weeksbetween(STARTDATE,ENDDATE)");
}
QString TQorEMD_weekdiff::Example()
{
    // 14 days make exactly two weeks; with 14-1-2021 as the end date the answer would be 1.
    return QStringLiteral("weeksbetween('1-1-2021', '15-1-2021'); Result: 2");
}
QString TQorEMD_weekdiff::ParameterList()
{
    return QStringLiteral("Start date\r\nEnd date");
}
void TQorEMD_weekdiff::Initialize()
{
    FIndex = 217;
    FParameterCount = QorParameterCount({2});
    FParameterPreference = {vtVariable, vtVariable};
}

QString TQorEMD_monthdiff::HelpText()
{
    // From 1 February to 1 March there are 28 or 29 days, both less than 30.4375, hence the 0.
    return QStringLiteral(
        "Returns the number of whole months between STARTDATE and ENDDATE.\r\nBecause months are not all the "
        "same length, MonthsBetween returns an approximation based on an assumption of 30.4375 days per "
        "month. \r\nFractional months are not counted. Thus, for example, MonthsBetween reports the "
        "difference between February 1 and March 1 as 0.\r\n\r\nSyntax: monthsbetween(STARTDATE,ENDDATE)");
}
QString TQorEMD_monthdiff::Example()
{
    // The two dates are 69 days apart, and 69 / 30.4375 is about 2.27, of which the whole part is
    // returned.
    return QStringLiteral("monthsbetween('1-1-2014', '11-3-2014'); Result: 2");
}
QString TQorEMD_monthdiff::ParameterList()
{
    return QStringLiteral("Start date\r\nEnd date");
}
void TQorEMD_monthdiff::Initialize()
{
    FIndex = 216;
    FParameterCount = QorParameterCount({2});
    FParameterPreference = {vtVariable, vtVariable};
}

QString TQorEMD_Now::HelpText()
{
    return QStringLiteral("Returns today's date.\r\n\r\nSyntax: now()");
}
QString TQorEMD_Now::Example()
{
    return QStringLiteral("now(); Result: 9-3-2012");
}
QString TQorEMD_Now::ParameterList()
{
    return QStringLiteral("");
}
void TQorEMD_Now::Initialize()
{
    FIndex = 203;
    // Zero is the only accepted count: Execute checks it although it reads no argument, so now(1)
    // is not silently taken as now().
    FParameterCount = QorParameterCount({0});
    FParameterPreference = {};
}

QString TQorEMD_NowTime::HelpText()
{
    return QStringLiteral("Returns the current date and time.\r\n\r\nSyntax: nowtime()");
}
QString TQorEMD_NowTime::Example()
{
    return QStringLiteral("nowtime(); Result: 9-3-2012 16:32:12");
}
QString TQorEMD_NowTime::ParameterList()
{
    return QStringLiteral("");
}
void TQorEMD_NowTime::Initialize()
{
    FIndex = 218;
    FParameterCount = QorParameterCount({0});
    FParameterPreference = {};
}

QString TQorEMD_FirstOfMonth::HelpText()
{
    return QStringLiteral("Returns the first day of the month of DATE.\r\n\r\nSyntax: firstofmonth(DATE)");
}
QString TQorEMD_FirstOfMonth::Example()
{
    return QStringLiteral("firstofmonth('15-11-2013'); Result: 1-11-2013");
}
QString TQorEMD_FirstOfMonth::ParameterList()
{
    return QStringLiteral("Date");
}
void TQorEMD_FirstOfMonth::Initialize()
{
    FIndex = 211;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtVariable};
}

QString TQorEMD_FirstOfYear::HelpText()
{
    return QStringLiteral("Returns 1 January of the year of DATE.\r\n\r\nSyntax: firstofyear(DATE)");
}
QString TQorEMD_FirstOfYear::Example()
{
    return QStringLiteral("firstofyear('10-2-2024'); Result: 1-1-2024");
}
QString TQorEMD_FirstOfYear::ParameterList()
{
    return QStringLiteral("Date");
}
void TQorEMD_FirstOfYear::Initialize()
{
    FIndex = 214;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtVariable};
}

QString TQorEMD_LastOfMonth::HelpText()
{
    return QStringLiteral("Returns the last day of the month of DATE.\r\n\r\nSyntax: lastofmonth(DATE)");
}
QString TQorEMD_LastOfMonth::Example()
{
    return QStringLiteral("lastofmonth('15-11-2013'); Result: 30-11-2013");
}
QString TQorEMD_LastOfMonth::ParameterList()
{
    return QStringLiteral("Date");
}
void TQorEMD_LastOfMonth::Initialize()
{
    FIndex = 212;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtVariable};
}

QString TQorEMD_addyears::HelpText()
{
    // Execute turns the years into months, which is why the leap day moves to the 28th and not to
    // 1 March.
    return QStringLiteral("Returns DATE plus NUMBER years (negative allowed); 29 February becomes 28 "
                          "February in other years.\r\n\r\nSyntax: addyears(DATE,NUMBER)");
}
QString TQorEMD_addyears::Example()
{
    return QStringLiteral("addyears('29-2-2020', 1); Result: 28-2-2021");
}
QString TQorEMD_addyears::ParameterList()
{
    return QStringLiteral("Date\r\nNumber of years to be added");
}
void TQorEMD_addyears::Initialize()
{
    FIndex = 213;
    FParameterCount = QorParameterCount({2});
    FParameterPreference = {vtVariable, vtValue};
}

QString TQorEMD_addmonths::HelpText()
{
    return QStringLiteral("Returns DATE plus NUMBER months (negative allowed); the day is clamped to the "
                          "last day of the month.\r\n\r\nSyntax: addmonths(DATE,NUMBER)");
}
QString TQorEMD_addmonths::Example()
{
    // February 2021 has 28 days, so day 31 is brought back to 28.
    return QStringLiteral("addmonths('31-1-2021', 1); Result: 28-2-2021");
}
QString TQorEMD_addmonths::ParameterList()
{
    return QStringLiteral("Date\r\nNumber of months to be added");
}
void TQorEMD_addmonths::Initialize()
{
    FIndex = 206;
    FParameterCount = QorParameterCount({2});
    FParameterPreference = {vtVariable, vtValue};
}

QString TQorEMD_adddays::HelpText()
{
    // The number is read leniently here, whereas addyears and addmonths raise an error for a text
    // that is no integer.
    return QStringLiteral("Returns DATE plus NUMBER days (negative allowed); a NUMBER that is not a whole "
                          "number counts as 0.\r\n\r\nSyntax: adddays(DATE,NUMBER)");
}
QString TQorEMD_adddays::Example()
{
    return QStringLiteral("adddays('28-2-2021', 1); Result: 1-3-2021");
}
QString TQorEMD_adddays::ParameterList()
{
    return QStringLiteral("Date\r\nNumber of days to be added");
}
void TQorEMD_adddays::Initialize()
{
    FIndex = 207;
    FParameterCount = QorParameterCount({2});
    FParameterPreference = {vtVariable, vtValue};
}

// --- Parts of a date ----------------------------------------------------------------------

void TQorEMD_Years::Execute(const TQorParameters& Parameters, QString& Result)
{
    // Checked first, since Parameters[0] must exist before it is read. An empty or unreadable text
    // then gives the current year, not an error.
    CheckCount(*this, Parameters);
    Result = IntToStr(YearOf(ReadDate(*this, Parameters[0])));
}

void TQorEMD_Months::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckCount(*this, Parameters);
    int year = 0, month = 0, day = 0;
    // DecodeDate delivers all three parts at once; year and day are needed for the call only.
    DecodeDate(ReadDate(*this, Parameters[0]), year, month, day);
    Result = IntToStr(month);
}

void TQorEMD_Days::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckCount(*this, Parameters);
    int year = 0, month = 0, day = 0;
    DecodeDate(ReadDate(*this, Parameters[0]), year, month, day);
    Result = IntToStr(day);
}

void TQorEMD_dayofweek::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckCount(*this, Parameters);
    // Passed on without a shift, so the numbering of DayOfWeek is part of what the models see.
    // QDate::dayOfWeek counts from Monday = 1 and could not simply take its place.
    Result = IntToStr(DayOfWeek(ReadDate(*this, Parameters[0])));
}

// --- Dates as text ----------------------------------------------------------------------

void TQorEMD_datetext::Execute(const TQorParameters& Parameters, QString& Result)
{
    // No count test: with two arguments the first is the date, otherwise the last one is.
    QString format;
    QString dateText;
    // The list is in reverse order: for datetext(DATE, FORMATSTRING) index 1 is the date and index
    // 0 the format.
    if (Parameters.size() == 2) {
        dateText = Parameters[1];
        format = Parameters[0];
    } else {
        dateText = Parameter(Parameters, 0);
        // The long format of the case, or the global one when there is no data case.
        format = CaseSettings(FDatacase).LongDateFormat;
    }
    // The date is read with the settings of the case even when a format is given; the format
    // governs the output only.
    const TDateTime date = ReadDate(*this, dateText);
    TDateTimeTranslator translator;
    // Only the choice of language is guarded. An error from FormatDateTime further down passes on
    // to the caller.
    try {
        translator.SetOutputLanguage(FDatacase ? FDatacase->Language() : 1043);
    } catch (const Exception& e) {
        Log().AddLog(ltError, e.Message());
        // A refused language costs the translated names, not the result. Should this call throw as
        // well, the error leaves Execute, as the catch block does not guard itself.
        translator.SetOutputLanguage(kEnglish);
    }
    Result = translator.FormatDateTime(format, date);
}

void TQorEMD_texttodate::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckCount(*this, Parameters);
    // Kept as a reference to the argument because the catch block needs the text once more as its
    // result.
    const QString& text = Parameters[1];
    try {
        // The workstation's settings with the author's order of day, month and year.
        TFormatSettings settings = FormatSettings();
        // Changes a local copy, so the global settings keep their own date order for everybody
        // else.
        settings.ShortDateFormat = Parameters[0];
        // Two settings meet here: the text is read in the order given by the author and written in
        // the format of the case. A text that does not fit the format raises nothing and comes out
        // as today's date.
        Result = WriteDate(*this, ReadDate(text, settings));
    } catch (const std::exception& e) {
        // The program's own exceptions carry a QString message, which is logged unchanged. Others
        // offer only the bytes of what(), read in the local encoding.
        const auto* own = dynamic_cast<const Exception*>(&e);
        Log().AddLog(ltError, QStringLiteral("texttodate fails : ") +
                                  (own ? own->Message() : QString::fromLocal8Bit(e.what())));
        // After an exception the model gets its own text back, so its run goes on with the
        // unconverted value.
        Result = text;
    }
}

// --- Differences ----------------------------------------------------------------------

void TQorEMD_Age::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckCount(*this, Parameters);
    int atYear = 0, atMonth = 0, atDay = 0, fromYear = 0, fromMonth = 0, fromDay = 0;
    // Index 1 is the at-date, written first in the model, and index 0 the date counted from.
    // Swapping them turns the sign of the result.
    DecodeDate(ReadDate(*this, Parameters[1]), atYear, atMonth, atDay);
    DecodeDate(ReadDate(*this, Parameters[0]), fromYear, fromMonth, fromDay);
    // The difference of the years alone is one too high until the anniversary is reached. From
    // 15-3-2000 to 14-3-2014 it is 14, and as day 14 lies before day 15 the result is 13. On the
    // 15th itself it is 14. If the at-date is the earlier one, the result is negative.
    int years = atYear - fromYear;
    if (atMonth < fromMonth || (atMonth == fromMonth && atDay < fromDay))
        --years;
    Result = IntToStr(years);
}

void TQorEMD_daydiff::Execute(const TQorParameters& Parameters, QString& Result)
{
    // The count check is made inside WholeUnitsBetween, so none is needed here or in the two
    // functions below.
    Result = WholeUnitsBetween(*this, Parameters, kMSecsPerDayInt);
}

void TQorEMD_weekdiff::Execute(const TQorParameters& Parameters, QString& Result)
{
    Result = WholeUnitsBetween(*this, Parameters, kMSecsPerWeek);
}

void TQorEMD_monthdiff::Execute(const TQorParameters& Parameters, QString& Result)
{
    // Works with an average length and not with the calendar: 31 days from 1 January to 1 February
    // count as 1 month, the 28 days of the next one as 0.
    Result = WholeUnitsBetween(*this, Parameters, kMSecsPerMonth);
}

// --- Today ----------------------------------------------------------------------------

void TQorEMD_Now::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckCount(*this, Parameters);
    // WriteDate leaves out the time of day, which is the whole difference from nowtime.
    Result = WriteDate(*this, Now());
}

void TQorEMD_NowTime::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckCount(*this, Parameters);
    // The short date, a blank and the long time; at midnight the date alone.
    Result = DateTimeToStr(Now(), CaseSettings(FDatacase));
}

// --- Month and year boundaries ------------------------------------------------------------

void TQorEMD_FirstOfMonth::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckCount(*this, Parameters);
    int year = 0, month = 0, day = 0;
    DecodeDate(ReadDate(*this, Parameters[0]), year, month, day);
    // Built anew from year and month, so any time of day in the date read is gone as well.
    Result = WriteDate(*this, EncodeDate(year, month, 1));
}

void TQorEMD_FirstOfYear::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckCount(*this, Parameters);
    // An unreadable text yields 1 January of the current year, since ReadDate gives the current
    // date for it.
    Result = WriteDate(*this, EncodeDate(YearOf(ReadDate(*this, Parameters[0])), 1, 1));
}

void TQorEMD_LastOfMonth::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckCount(*this, Parameters);
    int year = 0, month = 0, day = 0;
    DecodeDate(ReadDate(*this, Parameters[0]), year, month, day);
    // The year is passed along because February depends on it: for 10-2-2024 the last day is 29,
    // for 10-2-2023 it is 28.
    Result = WriteDate(*this, EncodeDate(year, month, DaysInAMonth(year, month)));
}

// --- Arithmetic -----------------------------------------------------------------------

void TQorEMD_addyears::Execute(const TQorParameters& Parameters, QString& Result)
{
    // Twelve months to the year: addyears(DATE, -2) adds -24 months.
    Result = AddMonths(*this, Parameters, 12);
}

void TQorEMD_addmonths::Execute(const TQorParameters& Parameters, QString& Result)
{
    Result = AddMonths(*this, Parameters, 1);
}

void TQorEMD_adddays::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckCount(*this, Parameters);
    const TDateTime date = ReadDate(*this, Parameters[1]);
    // A number that cannot be read adds 0 days, so the date itself comes back. A negative number
    // goes backwards: 1-3-2021 with -1 gives 28-2-2021.
    Result = WriteDate(*this, IncDay(date, StrToIntOrZero(Parameters[0])));
}
