// The date functions of the model language: parts of a date, date arithmetic, differences
// between dates, today, and dates as text in the case's language. Dates travel as texts in
// the data case's format settings ("d-m-yyyy"); a text that is no date counts as now.
#pragma once

#include "QorEngine/functions/uExternalMethod.h"

// Registered in this order by the engine: years, months, days, dayofweek, datetext,
// texttodate, age, daysbetween, weeksbetween, monthsbetween, now, nowtime, firstofmonth,
// firstofyear, lastofmonth, addyears, addmonths, adddays.

class TQorEMD_Years : public TQorExternalMethodOf<TQorEMD_Years> {
public:
    // The word used in the model text. It can differ from the class name: TQorEMD_daydiff is
    // called as daysbetween.
    static QString Name() { return QStringLiteral("years"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList();
    // Fills in the number of the function, the accepted argument counts and the argument
    // preferences.
    void Initialize() override;
    // The arguments come in reverse order, the last one written at index 0. This holds for all
    // classes below and shows as soon as a function has two.
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// Counts from 1, so the result can go straight into a text such as d-m-yyyy.
class TQorEMD_Months : public TQorExternalMethodOf<TQorEMD_Months> {
public:
    static QString Name() { return QStringLiteral("months"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList();
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// Gives the day within the month, not a number of days between dates; that is daysbetween.
class TQorEMD_Days : public TQorExternalMethodOf<TQorEMD_Days> {
public:
    static QString Name() { return QStringLiteral("days"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList();
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// Sunday is 1 and Saturday 7, so a test for the weekend has to look for 1 and 7, which are not
// neighbours.
class TQorEMD_dayofweek : public TQorExternalMethodOf<TQorEMD_dayofweek> {
public:
    static QString Name() { return QStringLiteral("dayofweek"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList();
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// Needs the data case for the format and for the language of the names. Without one, global
// settings and a fixed language number are used.
class TQorEMD_datetext : public TQorExternalMethodOf<TQorEMD_datetext> {
public:
    static QString Name() { return QStringLiteral("datetext"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList();
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// The counterpart of datetext: the given format steers the reading, and the format of the case the
// writing.
class TQorEMD_texttodate : public TQorExternalMethodOf<TQorEMD_texttodate> {
public:
    static QString Name() { return QStringLiteral("texttodate"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList();
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// Compares calendar parts and not elapsed time, so leap years do not shift the day on which the
// age goes up.
class TQorEMD_Age : public TQorExternalMethodOf<TQorEMD_Age> {
public:
    static QString Name() { return QStringLiteral("age"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList();
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// Shares its calculation with the next two classes; a change there touches all three.
class TQorEMD_daydiff : public TQorExternalMethodOf<TQorEMD_daydiff> {
public:
    static QString Name() { return QStringLiteral("daysbetween"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList();
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// Counts full spans of seven days from the first date, not calendar weeks: Saturday to the next
// Monday gives 0.
class TQorEMD_weekdiff : public TQorExternalMethodOf<TQorEMD_weekdiff> {
public:
    static QString Name() { return QStringLiteral("weeksbetween"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList();
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// An approximation by average length. Where full calendar months matter, its result can be one
// off.
class TQorEMD_monthdiff : public TQorExternalMethodOf<TQorEMD_monthdiff> {
public:
    static QString Name() { return QStringLiteral("monthsbetween"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList();
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// Takes no argument. The date comes in the format of the case, ready for the other functions.
class TQorEMD_Now : public TQorExternalMethodOf<TQorEMD_Now> {
public:
    static QString Name() { return QStringLiteral("now"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList();
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// Its result holds a time as well, in contrast to the other functions here that return a date in
// the format of the case.
class TQorEMD_NowTime : public TQorExternalMethodOf<TQorEMD_NowTime> {
public:
    static QString Name() { return QStringLiteral("nowtime"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList();
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// Together with lastofmonth it gives the limits of a month: for 15-11-2013 these are 1-11-2013 and
// 30-11-2013.
class TQorEMD_FirstOfMonth : public TQorExternalMethodOf<TQorEMD_FirstOfMonth> {
public:
    static QString Name() { return QStringLiteral("firstofmonth"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList();
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// Only the year of the argument counts, so every date in 2024 gives 1-1-2024.
class TQorEMD_FirstOfYear : public TQorExternalMethodOf<TQorEMD_FirstOfYear> {
public:
    static QString Name() { return QStringLiteral("firstofyear"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList();
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// Follows leap years through the length of the month in that very year.
class TQorEMD_LastOfMonth : public TQorExternalMethodOf<TQorEMD_LastOfMonth> {
public:
    static QString Name() { return QStringLiteral("lastofmonth"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList();
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// Works as addmonths with twelve times the number, limits and errors included.
class TQorEMD_addyears : public TQorExternalMethodOf<TQorEMD_addyears> {
public:
    static QString Name() { return QStringLiteral("addyears"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList();
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// Going there and back need not return to the start: 31-1-2021 plus 1 month is 28-2-2021, and
// minus 1 month from there is 28-1-2021.
class TQorEMD_addmonths : public TQorExternalMethodOf<TQorEMD_addmonths> {
public:
    static QString Name() { return QStringLiteral("addmonths"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList();
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// Crosses month and year ends without clamping: 31-12-2021 plus 1 day is 1-1-2022.
class TQorEMD_adddays : public TQorExternalMethodOf<TQorEMD_adddays> {
public:
    static QString Name() { return QStringLiteral("adddays"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList();
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};
