// The kernel's number and text formatting rules.
#include "common/SysUtils.h"

#include <charconv>
#include <gtest/gtest.h>
#include <limits>

TEST(KernelFormat, FixedRoundsHalfAwayFromZeroOnTheBinaryValue)
{
    // Exact halves such as 0.125 move away from zero, on both sides of it. What counts is the
    // stored double, not the decimal text in the source. A negative value that rounds to zero
    // loses its sign, and a carry may add a digit, as in 999.995.
    struct Case {
        double Value;
        int Decimals;
        const char* Expected;
    } cases[] = {
        {0.125, 2, "0.13"},
        {-0.125, 2, "-0.13"},
        {0.375, 2, "0.38"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {1.005, 2, "1.00"}, // 1.005 is stored just below the half
        {0.5, 0, "1"},
        {1.5, 0, "2"},
        {12.5, 0, "13"},
        {0.0, 2, "0.00"},
        {-0.001, 2, "0.00"},
        {999.995, 2, "1000.00"},
        {1e20, 1, "100000000000000000000.0"},
        {3.14159, 3, "3.142"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToFixed(c.Value, c.Decimals), c.Expected) << c.Value << " / " << c.Decimals;
}

TEST(KernelFormat, FormatDirectives)
{
    EXPECT_EQ(Format("%d-%s", 42, QString("x")), "42-x");
    // The width pads with spaces on the left, a minus sign moves them to the right, and for whole
    // numbers the precision pads with zeros.
    EXPECT_EQ(Format("%5d|%-5d|%.3d", 7, 7, 7), "    7|7    |007");
    EXPECT_EQ(Format("%8.2f", 3.14159), "    3.14");
    // Each asterisk takes its number from the arguments, in order: width 12, precision 2, then the
    // value.
    EXPECT_EQ(Format("%*.*f", 12, 2, 0.125), "        0.13");
    EXPECT_EQ(Format("%x %.4x", 255, 10), "FF 000A");
    // The -1 is read as an unsigned 32-bit number, 2^32 - 1.
    EXPECT_EQ(Format("%u", -1), "4294967295");
    EXPECT_EQ(Format("%.2s|%%", QString("abcdef")), "ab|%");
    // The index before the colon counts arguments from 0.
    EXPECT_EQ(Format("%1:s %0:s", QString("a"), QString("b")), "b a");
    EXPECT_EQ(Format("%n", 1234567.891), "1,234,567.89");
    EXPECT_EQ(Format("%e", 1234.5), "1.23450000000000E+003");
    // %g keeps 15 significant digits, which hides the error in 0.1 + 0.2.
    EXPECT_EQ(Format("%g", 0.1 + 0.2), "0.3");
    EXPECT_EQ(Format("%d", qint64(1) << 40), "1099511627776");
    TFormatSettings comma;
    comma.DecimalSeparator = ',';
    EXPECT_EQ(Format(comma, "%.1f", 2.25), "2,3");
}

// A wrong argument type, too few arguments and a lone percent sign all raise; nothing is converted
// silently. The message quotes the format string.
TEST(KernelFormat, BadDirectiveRaisesConvertError)
{
    EXPECT_THROW(Format("%d", QString("x")), EConvertError);
    EXPECT_THROW(Format("%s", 1), EConvertError);
    EXPECT_THROW(Format("%d %d", 1), EConvertError);
    EXPECT_THROW(Format("%", 1), EConvertError);
    try {
        Format("%d", 1.5);
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Format '%d' invalid or incompatible with argument");
    }
}

TEST(KernelFormat, FloatToStrIsTheShortGeneralText)
{
    // At most 15 significant digits, without trailing zeros. Exponent form starts at 1E15 and
    // below 0.0001: 1e14 is still written out, 0.00001 becomes 1E-5.
    struct Case {
        double Value;
        const char* Expected;
    } cases[] = {
        {0, "0"},
        {1.5, "1.5"},
        {-2, "-2"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {1e15, "1E15"},
        {1e14, "100000000000000"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {1.5e-7, "1.5E-7"},
        {123456.789, "123456.789"},
        {2.0 / 3, "0.666666666666667"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStr(c.Value), c.Expected) << c.Value;
}

TEST(KernelFormat, FloatToStrShortestReadsBackExactly)
{
    struct Case {
        double Value;
        const char* Expected;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {3, "3"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3, "0.3333333333333333"},
        {1e15, "1E15"},
        {123456789012345, "123456789012345"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {1.5e-7, "1.5E-7"},
        {1e22, "1E22"},
        {5e-324, "5E-324"},
        {0.5, "0.5"},
        {-12.25, "-12.25"},
        {1234.000001, "1234.000001"},
        {0.000123, "0.000123"},
        {999999999.5, "999999999.5"},
        {1.1 * 3, "3.3000000000000003"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FloatToStrShortest(c.Value), c.Expected) << c.Value;
        // Negative zero is written as "0" and still passes, because -0.0 and 0 compare as equal.
        EXPECT_EQ(StrToFloat(FloatToStrShortest(c.Value)), c.Value) << c.Value;
    }
    TFormatSettings comma;
    comma.DecimalSeparator = ',';
    EXPECT_EQ(FloatToStrShortest(0.5, comma), "0,5");
    // A single digit needs no separator, so the comma does not appear.
    EXPECT_EQ(FloatToStrShortest(1e-7, comma), "1E-7");
    EXPECT_EQ(FloatToStrShortest(1.0 / 3, comma), "0,3333333333333333");
    // Both ways of writing agree on many values.
    for (int i = -2000; i < 2000; ++i) {
        const double v = i * 0.37 + i / 7.0;
        char buf[64];
        // Without a format argument std::to_chars gives the shortest text that reads back exactly,
        // which makes it the measure for the length. One character more is allowed.
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        EXPECT_EQ(StrToFloat(FloatToStrShortest(v)), v) << v;
        EXPECT_LE(FloatToStrShortest(v).size(), qsizetype(r.ptr - buf) + 1) << v;
    }
}

TEST(KernelFormat, IntToStrWritesWhatQtWrites)
{
    // The smallest qint64 is the hard one: it has no positive counterpart, so writing it by
    // negating first would overflow.
    for (qint64 v :
         {qint64(0), qint64(-1), qint64(9), qint64(10), qint64(-10), qint64(4095), qint64(56415500),
          qint64(-999999999999999), std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()})
        EXPECT_EQ(IntToStr(v), QString::number(v)) << v;
}

TEST(KernelFormat, FormatFloatPictures)
{
    // In a picture, 0 always gives a digit and # only where there is one: "#.##" turns 0.5 into
    // ".5", and ",.# Kb" writes 512 without a decimal point.
    EXPECT_EQ(FormatFloat("0.00", 3.14159), "3.14");
    EXPECT_EQ(FormatFloat("#,##0.00", 1234567.5), "1,234,567.50");
    EXPECT_EQ(FormatFloat("#.##", 0.5), ".5");
    EXPECT_EQ(FormatFloat(",.# Kb", 1234567.25), "1,234,567.3 Kb");
    EXPECT_EQ(FormatFloat(",.# Kb", 512), "512 Kb");
    EXPECT_EQ(FormatFloat("000", 7), "007");
    // Sections are split by semicolons: positive, negative, zero. The negative section gets the
    // value without its sign, so the parentheses are all that marks it.
    EXPECT_EQ(FormatFloat("0.00;(0.00)", -2.5), "(2.50)");
    EXPECT_EQ(FormatFloat("0.0;-0.0;'nul'", 0), "nul");
    EXPECT_EQ(FormatFloat("0.00", 0.125), "0.13");
    EXPECT_EQ(FormatFloat("'EUR '0.00", 5), "EUR 5.00");
    EXPECT_EQ(FormatFloat("0.00E+00", 1234.5), "1.23E+03");
}

TEST(KernelFormat, IntegerAndFloatReaders)
{
    int i = 0;
    // Whole numbers may have spaces in front but not behind; the float reader below accepts both.
    // A "$" starts a hexadecimal number, and anything outside 32 bits is refused.
    EXPECT_TRUE(TryStrToInt(" 42", i));
    EXPECT_EQ(i, 42);
    EXPECT_TRUE(TryStrToInt("$1F", i));
    EXPECT_EQ(i, 31);
    EXPECT_TRUE(TryStrToInt("-2147483648", i));
    EXPECT_FALSE(TryStrToInt("2147483648", i));
    EXPECT_FALSE(TryStrToInt("42 ", i));
    EXPECT_FALSE(TryStrToInt("", i));
    EXPECT_FALSE(TryStrToInt("-", i));
    EXPECT_FALSE(TryStrToInt("4x", i));

    double d = 0;
    EXPECT_TRUE(TryStrToFloat(" 1.5 ", d));
    EXPECT_DOUBLE_EQ(d, 1.5);
    EXPECT_TRUE(TryStrToFloat("-1e3", d));
    EXPECT_DOUBLE_EQ(d, -1000);
    EXPECT_TRUE(TryStrToFloat(".5", d));
    // Only the separator in the settings is accepted, so "1,5" fails here and succeeds with the
    // comma settings below.
    EXPECT_FALSE(TryStrToFloat("1,5", d));
    EXPECT_FALSE(TryStrToFloat("1.5.2", d));
    EXPECT_FALSE(TryStrToFloat("e5", d));
    EXPECT_FALSE(TryStrToFloat("", d));
    TFormatSettings comma;
    comma.DecimalSeparator = ',';
    EXPECT_TRUE(TryStrToFloat("1,5", d, comma));
    EXPECT_DOUBLE_EQ(d, 1.5);
    EXPECT_THROW(StrToFloat("x"), EConvertError);
}

TEST(KernelFormat, TextHelpers)
{
    EXPECT_EQ(Trim(QString("\t a b \r\n")), "a b");
    EXPECT_EQ(Trim(QString("   ")), "");
    // UpperCase changes only a to z; AnsiUpperCase handles accented letters too.
    EXPECT_EQ(UpperCase("abcé"), "ABCé");
    EXPECT_EQ(AnsiUpperCase("abcé"), "ABCÉ");
    // Positions count from 1. Copy past the end gives an empty string, and Pos gives 0 when
    // nothing is found.
    EXPECT_EQ(Copy("abcdef", 2, 3), "bcd");
    EXPECT_EQ(Copy("abc", 5, 1), "");
    EXPECT_EQ(Pos("c", "abc"), 3);
    EXPECT_EQ(Pos("x", "abc"), 0);
    EXPECT_EQ(QuotedStr("O'Brien"), "'O''Brien'");
}
