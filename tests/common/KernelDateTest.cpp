// The kernel's date-time value, its formatting tokens and readers.
#include "common/Clock.h"
#include "common/SysUtils.h"

#include <gtest/gtest.h>

// A date is a count of days with the time of day as its fraction; day 0 is 30 December 1899.
TEST(KernelDate, DaysSince30December1899)
{
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_DOUBLE_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_DOUBLE_EQ(EncodeDate(9999, 12, 31), 2958465);
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 29), -1);
    int y, m, d, h, n, s, z;
    // Below zero the fraction still counts forward from midnight: -1.25 is day -1, 29 December,
    // plus 0.25 day, 06:00. Reading it as a plain sum would give 18:00 on the 28th.
    DecodeDate(-1.25, y, m, d);
    DecodeTime(-1.25, h, n, s, z);
    EXPECT_EQ(QDate(y, m, d), QDate(1899, 12, 29));
    EXPECT_EQ(h, 6);
    const TDateTime dt = EncodeDateTime(2024, 12, 31, 10, 30, 15, 250);
    EXPECT_EQ(DateTimeToQDateTime(dt), QDateTime(QDate(2024, 12, 31), QTime(10, 30, 15, 250)));
    EXPECT_DOUBLE_EQ(QDateTimeToDateTime(DateTimeToQDateTime(dt)), dt);
    EXPECT_THROW(EncodeDate(2025, 2, 29), EConvertError);
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 7, 14)), 1); // a Sunday
}

TEST(KernelDate, FormatTokens)
{
    // Day, month and second have one digit and the milliseconds two, so padded and unpadded tokens
    // give different text.
    const TDateTime dt = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
    struct Case {
        const char* Format;
        const char* Expected;
    } cases[] = {
        {"dd-mm-yyyy", "05-03-2024"},
        {"d-m-yy", "5-3-24"},
        {"yyyy/mm/dd:hh:nn", "2024-03-05:14:07"}, // "/" and ":" are the separators
        {"hh:mm", "14:07"},                       // mm after an hour is minutes
        {"h 'uur' mm", "14 uur 07"},
        {"ddd dddd", "di dinsdag"},
        {"mmm mmmm", "mrt maart"},
        {"ddddd", "05-03-2024"},
        {"s ss z zzz", "9 09 45 045"},
        {"h:nn am/pm", "2:07 pm"},
        {"hh:nn AM/PM", "02:07 PM"},
        {"\"d\"d", "d5"},
        {"c", "05-03-2024 14:07:09"},
        {"tt", "14:07:09"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(c.Format, dt), c.Expected) << c.Format;
    // Without a time part, "c" writes the date alone.
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 3, 5)), "05-03-2024");
}

TEST(KernelDate, ReadersFollowTheSettings)
{
    TDateTime d = 0;
    EXPECT_TRUE(TryStrToDate("31-12-2024", d));
    EXPECT_DOUBLE_EQ(d, EncodeDate(2024, 12, 31));
    EXPECT_TRUE(TryStrToDate("1-2-2025", d));
    EXPECT_DOUBLE_EQ(d, EncodeDate(2025, 2, 1));
    // The order of day, month and year follows the settings; a year in front is refused, not
    // guessed.
    EXPECT_FALSE(TryStrToDate("2024-12-31", d));
    EXPECT_FALSE(TryStrToDate("31-02-2024", d));
    EXPECT_FALSE(TryStrToDate("31-12-2024 10:00", d));
    EXPECT_FALSE(TryStrToDate("", d));
    EXPECT_THROW(StrToDate("x"), EConvertError);

    // Short dates are completed from the current year, so the clock is fixed in 2026: "24" becomes
    // 2024, "80" becomes 1980 instead of 2080, and "7-8" gets the year 2026.
    auto clock = std::make_shared<TFixedClock>(EncodeDate(2026, 6, 1));
    SetClock(clock);
    EXPECT_TRUE(TryStrToDate("1-2-24", d));
    EXPECT_DOUBLE_EQ(d, EncodeDate(2024, 2, 1));
    EXPECT_TRUE(TryStrToDate("1-2-80", d));
    EXPECT_DOUBLE_EQ(d, EncodeDate(1980, 2, 1));
    EXPECT_TRUE(TryStrToDate("7-8", d));
    EXPECT_DOUBLE_EQ(d, EncodeDate(2026, 8, 7));
    // Returns to the system clock, as the clock is shared with the other tests.
    SetClock(nullptr);

    TFormatSettings iso;
    // The "/" in the format stands for DateSeparator, so the two are set together.
    iso.ShortDateFormat = "yyyy/mm/dd";
    iso.DateSeparator = '/';
    EXPECT_TRUE(TryStrToDate("2024/12/31", d, iso));
    EXPECT_DOUBLE_EQ(d, EncodeDate(2024, 12, 31));

    TDateTime t = 0;
    EXPECT_TRUE(TryStrToTime("10:30", t));
    EXPECT_DOUBLE_EQ(t, EncodeTime(10, 30, 0, 0));
    EXPECT_TRUE(TryStrToTime("2:05:06 pm", t));
    EXPECT_DOUBLE_EQ(t, EncodeTime(14, 5, 6, 0));
    EXPECT_FALSE(TryStrToTime("25:00", t));
    EXPECT_TRUE(TryStrToDateTime("31-12-2024 10:30:15", t));
    EXPECT_DOUBLE_EQ(t, EncodeDateTime(2024, 12, 31, 10, 30, 15, 0));
}

TEST(KernelDate, FixedClockIsUsedByNow)
{
    auto clock = std::make_shared<TFixedClock>(EncodeDateTime(2025, 1, 2, 3, 4, 5, 0));
    SetClock(clock);
    EXPECT_DOUBLE_EQ(Now(), EncodeDateTime(2025, 1, 2, 3, 4, 5, 0));
    // Advance counts in days: from 2 January 03:04:05 to the same time on the 3rd, of which Date()
    // keeps only the day.
    clock->Advance(1.0);
    EXPECT_DOUBLE_EQ(Date(), EncodeDate(2025, 1, 3));
    SetClock(nullptr);
    // The difference is in days; times kMSecsPerDay it must stay under one second.
    const double drift = Now() - QDateTimeToDateTime(QDateTime::currentDateTime());
    EXPECT_LT(std::abs(drift) * kMSecsPerDay, 1000.0); // the system clock in local time
}
