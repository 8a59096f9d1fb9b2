/*
 * Calls the calendar functions through the registry of external methods, with the clock held at
 * one moment so that answers about today can be written as constants. The fixture registers the
 * method classes, turns the written arguments round into the order the methods read, and returns
 * the result text. Fixed tables and single checks cover the date arithmetic, the fallback to the
 * clock for unreadable dates, the language of written names and the errors raised. The last test
 * lets a compiled model make such calls through the interpreter.
 */
#include "QorEngine/functions/uExternalMethoddates.h"
#include "QorEngine/runtime/uDataCase.h"
#include "common/Clock.h"
#include "common/uLog.h"
#include "tests/QorEngine/InterviewHost.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Friday 9 March 2012, 16:32:12.
const TDateTime kNow = EncodeDateTime(2012, 3, 9, 16, 32, 12, 0);

void AddDateMethods(TQorExternalMethods& Methods)
{
    Methods.AddMethod<TQorEMD_Years>();
    Methods.AddMethod<TQorEMD_Months>();
    Methods.AddMethod<TQorEMD_Days>();
    Methods.AddMethod<TQorEMD_dayofweek>();
    Methods.AddMethod<TQorEMD_datetext>();
    Methods.AddMethod<TQorEMD_texttodate>();
    Methods.AddMethod<TQorEMD_Age>();
    Methods.AddMethod<TQorEMD_daydiff>();
    Methods.AddMethod<TQorEMD_weekdiff>();
    Methods.AddMethod<TQorEMD_monthdiff>();
    Methods.AddMethod<TQorEMD_Now>();
    Methods.AddMethod<TQorEMD_NowTime>();
    Methods.AddMethod<TQorEMD_FirstOfMonth>();
    Methods.AddMethod<TQorEMD_FirstOfYear>();
    Methods.AddMethod<TQorEMD_LastOfMonth>();
    Methods.AddMethod<TQorEMD_addyears>();
    Methods.AddMethod<TQorEMD_addmonths>();
    Methods.AddMethod<TQorEMD_adddays>();
}

// Fixes the clock for one test and restores the system clock after it.
struct TFixedClockGuard {
    // The guard keeps its own pointer to the installed clock, so a test can move the time with
    // SetNow.
    std::shared_ptr<TFixedClock> Clock = std::make_shared<TFixedClock>(kNow);
    TFixedClockGuard() { SetClock(Clock); }
    ~TFixedClockGuard() { SetClock(nullptr); }
};

class DateFunctions : public ::testing::Test {
protected:
    DateFunctions() { AddDateMethods(Methods); }

    // Arguments in the order the author writes them.
    QString Call(const QString& Name, QStringList Arguments)
    {
        // Find also binds the method to Case, whose language decides the day and month names.
        TQorExternalMethod* method = Methods.Find(Name, &Case);
        if (!method)
            return QStringLiteral("<not registered>");
        // Methods read their arguments last first: for adddays("28-2-2021", "1") index 0 holds "1"
        // and index 1 the date.
        std::reverse(Arguments.begin(), Arguments.end());
        QString result;
        method->Execute(TQorParameters(Arguments.constData(), Arguments.size()), result);
        return result;
    }

    // Declared first, so the fixed clock is in place before the case and the registry are built
    // and goes away after both are destroyed.
    TFixedClockGuard FClock;
    TDataCase Case;
    TQorExternalMethods Methods;
};

struct TDateCase {
    const char* Name;
    QStringList Arguments;
    const char* Expected;
};

TEST_F(DateFunctions, AnswerTheCalendarInTheCaseFormat)
{
    // Age is the difference in years, less one while the birthday is still to come: 1-1-2000
    // against 14-3-2014 gives -14 and then -15. Day 1 is Sunday, so Wednesday 20-07-2011 is 4.
    // Adding months or years keeps the day where it exists and otherwise takes the last day of the
    // month. The between functions count elapsed whole units: 1-2-2021 to 1-3-2021 is 28 days and
    // gives 0 months, 13 days give 1 week and 14 days give 2. For adddays, an unreadable or broken
    // number of days adds nothing.
    const TDateCase cases[] = {
        {"years", {"21-04-2011"}, "2011"},
        {"months", {"21-04-2011"}, "4"},
        {"days", {"21-04-2011"}, "21"},
        {"dayofweek", {"20-07-2011"}, "4"},
        {"dayofweek", {"22-7-2012"}, "1"},
        {"age", {"14-03-2014", "1-1-2000"}, "14"},
        {"age", {"28-02-2014", "1-3-2000"}, "13"},
        {"age", {"13-3-2014", "14-3-2000"}, "13"},
        {"age", {"1-1-2000", "14-3-2014"}, "-15"},
        {"addmonths", {"31-1-2021", "1"}, "28-2-2021"},
        {"addmonths", {"15-3-2021", "-3"}, "15-12-2020"},
        {"addmonths", {"31-12-2020", "14"}, "28-2-2022"},
        {"addyears", {"29-2-2020", "1"}, "28-2-2021"},
        {"addyears", {"29-2-2020", "-4"}, "29-2-2016"},
        {"addyears", {"1-1-2021", "1000"}, "1-1-3021"},
        {"adddays", {"28-2-2021", "1"}, "1-3-2021"},
        {"adddays", {"1-3-2020", "-1"}, "29-2-2020"},
        {"adddays", {"1-1-2021", "x"}, "1-1-2021"},
        {"adddays", {"1-1-2021", "1.5"}, "1-1-2021"},
        {"lastofmonth", {"15-11-2013"}, "30-11-2013"},
        {"lastofmonth", {"10-2-2024"}, "29-2-2024"},
        {"lastofmonth", {"10-2-2100"}, "28-2-2100"},
        {"firstofmonth", {"15-11-2013"}, "1-11-2013"},
        {"firstofyear", {"10-2-2024"}, "1-1-2024"},
        {"monthsbetween", {"1-2-2021", "1-3-2021"}, "0"},
        {"monthsbetween", {"1-1-2014", "11-3-2014"}, "2"},
        {"daysbetween", {"10-1-2021", "1-1-2021"}, "9"},
        {"daysbetween", {"1-1-2021", "10-1-2021"}, "9"},
        {"weeksbetween", {"1-1-2021", "14-1-2021"}, "1"},
        {"weeksbetween", {"1-1-2021", "15-1-2021"}, "2"},
        {"texttodate", {"5-6-2014", "m-d-yyyy"}, "6-5-2014"},
        {"texttodate", {"2014-6-5", "yyyy-m-d"}, "5-6-2014"},
        // Completed by the date reader: the clock's year, and the fifty-year window.
        {"years", {"5-6"}, "2012"},
        {"years", {"1-1-14"}, "2014"},
        {"years", {"1-1-70"}, "1970"},
        {"datetext", {"5-12-1980"}, "5 december 1980"},
        {"datetext", {"5-12-1980", "dddd d mmmm yyyy"}, "vrijdag 5 december 1980"},
        {"datetext", {"5-12-1980", "dd-mm-yy ddd mmm"}, "05-12-80 vr dec"},
    };
    for (const TDateCase& c : cases)
        EXPECT_EQ(Call(c.Name, c.Arguments).toStdString(), c.Expected)
            << c.Name << "(" << qPrintable(c.Arguments.join(", ")) << ")";
}

TEST_F(DateFunctions, TodayAndUnreadableDatesComeFromTheClock)
{
    EXPECT_EQ(Call("now", {}), "9-3-2012");
    EXPECT_EQ(Call("nowtime", {}), "9-3-2012 16:32:12");
    FClock.Clock->SetNow(EncodeDate(2012, 3, 9));
    EXPECT_EQ(Call("nowtime", {}), "9-3-2012") << "at midnight the time is left out";
    // The afternoon time has to be back before the checks below, because the daysbetween answers
    // depend on the time of day of the clock.
    FClock.Clock->SetNow(kNow);

    EXPECT_EQ(Call("years", {""}), "2012");
    EXPECT_EQ(Call("days", {"31-2-2012"}), "9") << "an impossible date counts as today";
    EXPECT_EQ(Call("lastofmonth", {"no date"}), "31-3-2012");
    EXPECT_EQ(Call("texttodate", {"5-6-2014", "yyyy-m-d"}), "9-3-2012");
    // An unreadable date brings the time of day along: 1 day and 16.5 hours, then 7.5 hours.
    EXPECT_EQ(Call("daysbetween", {"x", "8-3-2012"}), "1");
    EXPECT_EQ(Call("daysbetween", {"x", "10-3-2012"}), "0");
}

TEST_F(DateFunctions, DatetextWritesTheNamesOfTheCaseLanguage)
{
    EXPECT_EQ(Case.Language(), 1043);
    EXPECT_EQ(Call("datetext", {"1-3-2021", "dddd d mmmm yyyy"}), "maandag 1 maart 2021");
    Case.SetLanguage(1033);
    EXPECT_EQ(Call("datetext", {"1-3-2021", "dddd d mmmm yyyy"}), "Monday 1 March 2021");

    // The capture starts before the unknown language is set, so it holds the error line whether
    // setting the language or writing the date logs it. Nothing is raised, and the names come out
    // in English.
    TLogCapture log({ltError});
    Case.SetLanguage(1049);
    EXPECT_EQ(Call("datetext", {"1-3-2021", "dddd d mmmm yyyy"}), "Monday 1 March 2021");
    bool logged = false;
    for (const QString& line : log.Lines())
        logged |= line.contains("Language not recognized");
    EXPECT_TRUE(logged);
}

TEST_F(DateFunctions, DatetextReadsItsArgumentsFromTheEnd)
{
    // No count test: three arguments take the last one as the date, in the long date format.
    EXPECT_EQ(Call("datetext", {"dddd", "1-1-2000", "1-3-2021"}), "1 maart 2021");
    // Without arguments the date reads as empty, which counts as today.
    EXPECT_EQ(Call("datetext", {}), "9 maart 2012");
}

TEST_F(DateFunctions, WrongArgumentCountsAndNumbersRaise)
{
    try {
        Call("years", {"1-1-2000", "2"});
        ADD_FAILURE() << "years with two arguments";
    } catch (const EQorEMParameter& e) {
        EXPECT_EQ(e.Message(), "method years; number of expected parameters differs (1 expected, 2 found)");
    }
    EXPECT_THROW(Call("now", {"x"}), EQorEMParameter);
    EXPECT_THROW(Call("texttodate", {"5-6-2014"}), EQorEMParameter);
    // Unlike adddays, which ignores a bad number, addmonths and addyears raise on text, on an
    // empty argument and on a fraction.
    EXPECT_THROW(Call("addmonths", {"1-1-2021", "x"}), EConvertError);
    EXPECT_THROW(Call("addyears", {"1-1-2021", ""}), EConvertError);
    EXPECT_THROW(Call("addmonths", {"1-1-2021", "1.5"}), EConvertError);
    // More months than a month count holds.
    try {
        // 999999999 years are 11999999988 months. The message names the years as written, not the
        // months.
        Call("addyears", {"1-1-2021", "999999999"});
        ADD_FAILURE() << "addyears with 999999999 years";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "addyears: 999999999 years cannot be added to a date");
    }
}

TEST(DateFunctionsInModel, RunThroughTheInterpreter)
{
    TFixedClockGuard clock;
    TInterviewHost host(QStringLiteral(R"(model dates;
graph main;
begin
  node start;
  var birth, age, due, text;
  begin
    ask birth;
    age := age(now(), birth);
    due := adddays(lastofmonth(birth), 1);
    text := datetext(due, 'dddd d mmmm yyyy')
  end;
end.
)"));
    ASSERT_TRUE(host.CompileErrors.isEmpty()) << qPrintable(host.CompileErrors);
    // The model has already compiled without these functions, so their names need to be known by
    // the time it runs, not when it is compiled.
    AddDateMethods(host.Engine.ExternalMethods());
    host.Script("birth", {"10-2-1972"});
    ASSERT_TRUE(host.RunToEnd());
    // The birthday of 10 February has passed on 9 March 2012, so the age is the full 40.
    EXPECT_EQ(host.Value("age"), "40");
    // 1972 is a leap year: the last of the month is 29-2-1972, and one day later is 1 March.
    EXPECT_EQ(host.Value("due"), "1-3-1972");
    EXPECT_EQ(host.Value("text"), "woensdag 1 maart 1972");
}

} // namespace
