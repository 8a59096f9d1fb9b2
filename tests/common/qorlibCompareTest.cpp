// Natural comparison: the stated cases, and that it is an ordering a sort can rely on.
#include "common/qorlib.h"

#include <algorithm>
#include <gtest/gtest.h>

TEST(QorLibCompare, StatedCases)
{
    const TFormatSettings fs;
    struct Case {
        const char* A;
        const char* B;
        int Expected;
    } cases[] = {
        {"abc", "abc", 0},
        {"a9", "a10", -1},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"10", "9", 1},
        {"item2b", "item12a", -1},
        {"a01", "a1", 1},   // a longer run is the larger number
        {"9a", "10a", 1},   // a difference in the first character decides by code
        {"a1b", "a12", -1}, // the run 1 is smaller than 12
        {"1.0", "1", 0},    // equal numbers written differently
        {"01-02-2024", "1-2-2024", 0},
        {"2024-02-01", "1-2-2024", 0},
        {"15-1-2024", "1-2-2024", -1}, // by date: 15 January before 1 February
        {"31-12-2023", "1-1-2024", -1},
        {"-5", "3", -1},
        {"5", "1-2-2024", -1}, // numbers before dates
        {"1-2-2024", "a", -1}, // dates before other texts
        {"", "a", -1},
        {"", "5", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareNatural(c.A, c.B, fs), c.Expected) << c.A << " vs " << c.B;
        EXPECT_EQ(CompareNatural(c.B, c.A, fs), -c.Expected) << c.B << " vs " << c.A;
    }
}

TEST(QorLibCompare, IsAStrictWeakOrdering)
{
    // Mixed texts on which the character-and-run rules alone would form cycles.
    const QStringList texts = {"a1b",  "a12", "a2",     "1-2-2024", "15-1-2024", "10-x", "01-02-2024",
                               "1.0",  "1",   "9",      "10",       "9a",        "10a",  "19a",
                               "123a", "a01", "a1",     "",         "-",         "-5",   "1.2.3",
                               "x",    "X",   "item2b", "item12a",  "2024-1-15", "1,5",  "1.5"};
    const TFormatSettings fs;
    for (const QString& a : texts) {
        EXPECT_EQ(CompareNatural(a, a, fs), 0);
        for (const QString& b : texts) {
            const int ab = CompareNatural(a, b, fs);
            ASSERT_EQ(ab, -CompareNatural(b, a, fs)) << a.toStdString() << " / " << b.toStdString();
            for (const QString& c : texts) {
                const int bc = CompareNatural(b, c, fs);
                const int ac = CompareNatural(a, c, fs);
                if (ab <= 0 && bc <= 0) {
                    ASSERT_LE(ac, 0) << a.toStdString() << " <= " << b.toStdString()
                                     << " <= " << c.toStdString();
                }
                if (ab == 0 && bc == 0) {
                    ASSERT_EQ(ac, 0) << a.toStdString() << " = " << b.toStdString() << " = "
                                     << c.toStdString();
                }
            }
        }
    }
}

TEST(QorLibCompare, SortsAStringList)
{
    TStringList l;
    for (const char* s : {"b10", "b9", "a", "10", "2", "1-2-2024", "15-1-2024", "b09"})
        l.Add(s);
    l.CustomSort(NaturalSortCompare);
    EXPECT_EQ(l.ToQStringList(), QStringList({"2", "10", "15-1-2024", "1-2-2024", "a", "b9", "b09", "b10"}));
}
