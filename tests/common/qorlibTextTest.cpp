// Text, test, number, yes/no and date helpers of the shared helper library.
#include "common/qorlib.h"

#include <gtest/gtest.h>

TEST(QorLibText, RtfEscapeUnicode)
{
    EXPECT_EQ(RtfEscapeUnicode("café"), "caf\\u233G");
    // Escaping starts at 0x80: braces and 0x7F pass through as they are, so this call does not
    // protect RTF's own syntax characters.
    EXPECT_EQ(RtfEscapeUnicode("plain {ascii}\x7f"), "plain {ascii}\x7f");
    EXPECT_EQ(RtfEscapeUnicode(QString::fromUtf8("€ 5")), "\\u8364G 5");

    // RTF's \u takes a signed 16-bit number: from 32768 on the unit is written below zero.
    const struct {
        // From 0x8000 on, 65536 is taken off: 0x9F78 is 40824, and 40824 - 65536 = -24712. The
        // rows 0x7FFF and 0x8000 pin both sides of that switch.
        char16_t Unit;
        const char* Expected;
    } units[] = {
        {0x0080, "\\u128G"},    {0x7FFE, "\\u32766G"},  {0x7FFF, "\\u32767G"}, {0x8000, "\\u-32768G"},
        {0x8001, "\\u-32767G"}, {0x9F78, "\\u-24712G"}, {0xFFFD, "\\u-3G"},    {0xFFFF, "\\u-1G"},
    };
    for (const auto& u : units)
        EXPECT_EQ(RtfEscapeUnicode(QString(QChar(u.Unit))), QLatin1String(u.Expected)) << int(u.Unit);
    // Characters beyond the basic plane go as their two UTF-16 halves, each signed.
    EXPECT_EQ(RtfEscapeUnicode(QString::fromUtf8("\xF0\x9F\x98\x80")), "\\u-10179G\\u-8704G");
}

TEST(QorLibText, PrefixSuffixAndCuts)
{
    // An empty prefix drops the value too: the result is empty, not "waarde".
    EXPECT_EQ(PrependIfNotEmpty("waarde", ""), "");
    EXPECT_EQ(PrependIfNotEmpty("", "pre"), "pre"); // the prefix is tested, not the value
    EXPECT_EQ(PrependIfNotEmpty("b", "a"), "ab");
    // Here it is the value that is tested, the reverse of PrependIfNotEmpty: a suffix is added
    // only when there is text before it.
    EXPECT_EQ(AppendIfNotEmpty("", "x"), "");
    EXPECT_EQ(AppendIfNotEmpty("a", "x"), "ax");
    QString s = "abcdef";
    TruncateStr(s, 3);
    EXPECT_EQ(s, "abc");
    // A negative length counts as zero and empties the string.
    TruncateStr(s, -1);
    EXPECT_EQ(s, "");
    EXPECT_EQ(TruncatedStr("abc", 10), "abc");
    // Positions count from 1 and the last argument is a number of characters, not an end position:
    // from b, three go (b, c, d), which leaves "aef".
    EXPECT_EQ(StrDelete("abcdef", 2, 3), "aef");
    // A count past the end stops at the end of the text.
    EXPECT_EQ(StrDelete("abcdef", 5, 99), "abcd");
    // A position outside the text deletes nothing. Position 0 is not moved up to 1, which would
    // have given "cdef".
    EXPECT_EQ(StrDelete("abcdef", 0, 2), "abcdef");
    EXPECT_EQ(StrDelete("abcdef", 7, 1), "abcdef");
    QString c = "abcdef";
    // CutStr returns the piece and also takes it out of its argument, so each call below works on
    // what the previous one left: "abcdef", then "adef", then "ad".
    EXPECT_EQ(CutStr(c, 2, 2), "bc");
    EXPECT_EQ(c, "adef");
    EXPECT_EQ(CutStr(c, 3, 10), "ef");
    EXPECT_EQ(c, "ad");
    // A start beyond the end returns an empty piece and leaves the string alone.
    EXPECT_EQ(CutStr(c, 5, 1), "");
    EXPECT_EQ(c, "ad");
    EXPECT_EQ(UpCaseChar('q'), QChar('Q'));
    EXPECT_EQ(UpCaseChar(QChar(0xE9)), QChar(0xE9)); // only a..z
    EXPECT_EQ(StringOfSpaces(3), "   ");
    EXPECT_EQ(StringOfSpaces(-2), "");
}

TEST(QorLibText, BomTrimAndSplit)
{
    // 239, 187, 191 are the UTF-8 mark's bytes EF BB BF read as single characters. One call
    // removes that form and the real mark U+FEFF directly after it.
    QString ansiBom = QString(QChar(239)) + QChar(187) + QChar(191) + QChar(0xFEFF) + "tekst";
    StripUtf8Bom(ansiBom);
    EXPECT_EQ(ansiBom, "tekst");
    QString twice = QString(QChar(0xFEFF)) + QChar(0xFEFF) + "x";
    StripUtf8Bom(twice);
    EXPECT_EQ(twice, QString(QChar(0xFEFF)) + "x"); // one mark only
    // Characters with a code up to the limit go from both ends. Limit 32 covers the control
    // characters and the space.
    EXPECT_EQ(TrimCharsUpTo("\x01\x02 ab \x1f", 32), "ab");
    EXPECT_EQ(TrimCharsUpTo("  ", 32), "");
    // The limit is a code, not a set: 'b' takes a and b alike. In the next case the outer x stops
    // the trimming at once, so the inner "ab" stays.
    EXPECT_EQ(TrimCharsUpTo("abxyab", 'b'), "xy");
    EXPECT_EQ(TrimCharsUpTo("xabx", 'b'), "xabx");
    QString n, v;
    // The first "=" splits; later ones belong to the value.
    SplitNameValue("a=b=c", n, v);
    EXPECT_EQ(n, "a");
    EXPECT_EQ(v, "b=c");
    // n and v still hold the previous result, so this also shows that a text without "=" clears
    // the value.
    SplitNameValue("geen", n, v);
    EXPECT_EQ(n, "geen");
    EXPECT_EQ(v, "");
}

TEST(QorLibText, ReplaceNeverSearchesReplacedText)
{
    // The search goes on after the inserted text: three hits give six letters. Searching the
    // result again would find a new "a" each time and never finish.
    EXPECT_EQ(ReplaceEvery("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ReplaceEvery("abcabc", "bc", "X"), "aXaX");
    EXPECT_EQ(ReplaceEvery("ABC", "b", "x"), "ABC");
    // The last argument ignores case when searching. The replacement goes in as written, so B also
    // becomes a small x.
    EXPECT_EQ(ReplaceAllText("ABC abc", "b", "x", true), "AxC axc");
    // Ignoring case also works outside ASCII: É matches é.
    EXPECT_EQ(ReplaceAllText(QString::fromUtf8("ÉÉN één"), QString::fromUtf8("é"), "e", true), "eeN een");
    EXPECT_EQ(ReplaceAllText("", "a", "b", true), "");
    // An empty search text matches nothing and returns the text unchanged.
    EXPECT_EQ(ReplaceAllText("abc", "", "x", false), "abc");
    EXPECT_EQ(ReplaceCharAll("a.b.c", '.', ','), "a,b,c");
    EXPECT_EQ(CountChar("a", "banana"), 3);
    EXPECT_EQ(CountChar("", "banana"), 0);
}

TEST(QorLibText, PathSeparators)
{
    EXPECT_EQ(AddBackslash("/tmp/x"), "/tmp/x/");
    EXPECT_EQ(AddBackslash("/tmp/x/"), "/tmp/x/");
    // Empty stays empty, as a lone "/" would turn "no path" into the root directory.
    EXPECT_EQ(AddBackslash(""), "");
    // One separator is removed per call, not the whole run.
    EXPECT_EQ(RemoveBackslash("/tmp/x//"), "/tmp/x/");
    EXPECT_EQ(RemoveBackslash("/tmp/x"), "/tmp/x");
}

TEST(QorLibTests, CharacterClassTests)
{
    // These functions judge the shape of a text, not whether it converts: a lone "-" passes four
    // of the five, and "1.2.3" passes as DotNumber and Float.
    struct Case {
        QString Text;
        // Numeric allows one separator, point or comma. DotNumber allows several points but no
        // comma. Float follows the separator of the settings passed in.
        bool Integer, DigitsOnly, Numeric, DotNumber, Float;
    } cases[] = {
        {"", false, false, false, false, false},
        {"-", true, false, true, true, true},
        {"123", true, true, true, true, true},
        {"-12", true, false, true, true, true},
        {"1.5", false, false, true, true, true},
        {"1,5", false, false, true, false, false},
        {"1.2.3", false, false, false, true, true},
        {"1.2,3", false, false, false, false, false},
        {".5", false, false, false, false, false},
        {"12a", false, false, false, false, false},
        {" 12", false, false, false, false, false},
        {QString::fromUtf8("1٣"), true, true, false, false, false}, // an Arabic-Indic digit
        {QString::fromUtf8("٣"), false, true, false, false, false},
    };
    const TFormatSettings dot;
    for (const Case& c : cases) {
        EXPECT_EQ(IsIntegerStr(c.Text), c.Integer) << c.Text.toStdString();
        EXPECT_EQ(IsDigitsOnly(c.Text), c.DigitsOnly) << c.Text.toStdString();
        EXPECT_EQ(IsNumericStr(c.Text), c.Numeric) << c.Text.toStdString();
        EXPECT_EQ(IsDotNumberStr(c.Text), c.DotNumber) << c.Text.toStdString();
        EXPECT_EQ(IsFloatStr(c.Text, dot), c.Float) << c.Text.toStdString();
    }
    TFormatSettings comma;
    // With a comma as separator the point is refused; the two are not interchangeable here.
    comma.DecimalSeparator = ',';
    EXPECT_TRUE(IsFloatStr("1,5", comma));
    EXPECT_FALSE(IsFloatStr("1.5", comma));
}

TEST(QorLibTests, ElevenTest)
{
    EXPECT_TRUE(PassesElevenTest("111222333")); // 9+8+7+12+10+8+9+6 = 69, 69 mod 11 = 3
    // The sum is still 69 with remainder 3, but the last digit is now 4.
    EXPECT_FALSE(PassesElevenTest("111222334"));
    // 0+8+14+18+20+20+18+14 = 112, and 112 mod 11 = 2, the last digit.
    EXPECT_TRUE(PassesElevenTest("12345672"));   // padded to 012345672
    EXPECT_FALSE(PassesElevenTest("1112-2333")); // a dash fails
    EXPECT_FALSE(PassesElevenTest("11122233a"));
    EXPECT_FALSE(PassesElevenTest("1112223330")); // ten digits
    EXPECT_FALSE(PassesElevenTest(""));           // no number at all
    // Sum 10 modulo 11 matches no digit: 000000019 has sum 1*2... -> check a sum of 10.
    EXPECT_FALSE(PassesElevenTest("000000500")); // 5*2 = 10
}

TEST(QorLibNumbers, FloatTextsTrimZeros)
{
    EXPECT_EQ(FloatToStrTrimZeros(2, 3), "3");
    EXPECT_EQ(FloatToStrTrimZeros(2, 3.1), "3.1");
    EXPECT_EQ(FloatToStrTrimZeros(2, 0), "0");
    EXPECT_EQ(FloatToStrTrimZeros(2, 0.125), "0.13"); // the kernel's half away from zero
    // Rounding leaves zero, and the minus sign goes with it: no "-0".
    EXPECT_EQ(FloatToStrTrimZeros(2, -0.001), "0");
    // Half away from zero gives 3, where rounding half to even would give 2.
    EXPECT_EQ(FloatToStrTrimZeros(0, 2.5), "3");
    EXPECT_EQ(FloatToStrTrimZeros(2, 100), "100"); // zeros before the point stay
    TFormatSettings comma;
    comma.DecimalSeparator = ',';
    EXPECT_EQ(FloatToStrMaxDecimals(3, comma, 1.5), "1,5");
    EXPECT_EQ(FloatToStrMaxDecimals(3, comma, 10), "10");
    // 1.96 rounds to 2.0 first; the zero and the separator are trimmed after that.
    EXPECT_EQ(FloatToStrMaxDecimals(1, comma, 1.96), "2");
    // A negative number of decimals counts as zero, so 1.5 becomes 2.
    EXPECT_EQ(FloatToStrMaxDecimals(-4, comma, 1.5), "2");
    EXPECT_EQ(FloatToStrMaxDecimals(2, comma, std::nan("")), "0");
}

TEST(QorLibNumbers, ConvertersReturnTheirDefaults)
{
    EXPECT_EQ(StrToIntOrMinus1(" 42 "), 42);
    EXPECT_EQ(StrToIntOrMinus1(""), -1);
    EXPECT_EQ(StrToIntOrMinus1("4x"), -1);
    // The number does not fit in 32 bits; it gives the default instead of a cut-off value.
    EXPECT_EQ(StrToIntOrMinus1("99999999999"), -1);
    EXPECT_EQ(StrToIntOrMinus1("-7"), -7);
    EXPECT_EQ(StrToIntOrZero("a"), 0);
    EXPECT_EQ(StrToIntOrZero("\t12"), 12);
    // The comma is not the separator here, so the whole text fails: 0, not the leading 1.
    EXPECT_DOUBLE_EQ(StrToFloatOrZero("1,5", TFormatSettings()), 0);
    EXPECT_DOUBLE_EQ(StrToFloatOrZero("1.5", TFormatSettings()), 1.5);
}

TEST(QorLibNumbers, LenientFloatWhateverTheSeparator)
{
    // fs refers to the shared settings and saved is a copy. StrToFloatLenient takes no settings
    // argument, so the separator has to be varied through the shared object.
    TFormatSettings& fs = FormatSettings();
    const TFormatSettings saved = fs;
    for (QChar separator : {QChar('.'), QChar(',')}) {
        fs.DecimalSeparator = separator;
        EXPECT_DOUBLE_EQ(StrToFloatLenient("1.5"), 1.5);
        EXPECT_DOUBLE_EQ(StrToFloatLenient("1,5"), 1.5);
        EXPECT_DOUBLE_EQ(StrToFloatLenient("-2"), -2);
        EXPECT_DOUBLE_EQ(StrToFloatLenient(""), 0);
        EXPECT_DOUBLE_EQ(StrToFloatLenient("abc"), 0);
        EXPECT_DOUBLE_EQ(StrToFloatLenient("1.2.3"), 0);
    }
    // Put back because the settings outlive this test. The EXPECT checks above do not stop the
    // test when they fail, so this line is still reached.
    fs = saved;
}

TEST(QorLibYesNo, Words)
{
    for (const char* t : {"ja", "On", "1", "J", "y", "YES", "t", "True"})
        EXPECT_TRUE(TextToBool(t)) << t;
    // Nothing is trimmed, so " ja" is no yes. Unknown words are false and raise no error.
    for (const char* t : {"nee", "", "0", " ja", "off", "2"})
        EXPECT_FALSE(TextToBool(t)) << t;
    EXPECT_EQ(BoolToInt(true), 1);
    EXPECT_TRUE(IntToBool(1));
    // Only 1 is true, unlike the C++ rule that any nonzero number is.
    EXPECT_FALSE(IntToBool(2));
    EXPECT_FALSE(IntToBool(-1));
    EXPECT_EQ(BoolToJaNee(false), "nee");
    EXPECT_EQ(BoolToYesNo(true), "yes");
    EXPECT_EQ(BoolToTrueFalse(true), "true");
    EXPECT_EQ(BoolToZeroOne(false), "0");
}

TEST(QorLibDates, CompactText)
{
    // The fields are cut by position: 2024, 12, 31, 10, 30, 45, and the remaining "12" is 12
    // milliseconds, not 120.
    EXPECT_DOUBLE_EQ(CompactStrToDateTime("2024123110304512"), EncodeDateTime(2024, 12, 31, 10, 30, 45, 12));
    EXPECT_DOUBLE_EQ(CompactStrToDateTime("20240229"), EncodeDate(2024, 2, 29));
    // An empty text is the zero date and not an error, unlike the impossible dates below.
    EXPECT_DOUBLE_EQ(CompactStrToDateTime(""), 0);
    EXPECT_THROW(CompactStrToDateTime("2024"), EConvertError); // month 0
    EXPECT_THROW(CompactStrToDateTime("20230229"), EConvertError);
    EXPECT_THROW(CompactStrToDateTime("20240101250000"), EConvertError);
}

TEST(QorLibDates, IncMonthEx)
{
    // A day that the target month lacks becomes its last day: 31 January plus one month is 28
    // February 2025, or 29 February 2024. Going back 13 months from January 2025 crosses two year
    // ends, to December 2023.
    struct Case {
        int Months;
        int Y, M, D;
        int EY, EM, ED;
    } cases[] = {
        {1, 2025, 1, 31, 2025, 2, 28},   {-1, 2025, 1, 15, 2024, 12, 15},  {1, 2024, 1, 31, 2024, 2, 29},
        {12, 2024, 2, 29, 2025, 2, 28},  {-13, 2025, 1, 10, 2023, 12, 10}, {25, 2024, 11, 30, 2026, 12, 30},
        {-24, 2024, 3, 31, 2022, 3, 31}, {0, 2024, 5, 5, 2024, 5, 5},
    };
    for (const Case& c : cases) {
        // The time of 13:45 must come through unchanged, as only the date part moves.
        const TDateTime dt = EncodeDateTime(c.Y, c.M, c.D, 13, 45, 0, 0);
        EXPECT_DOUBLE_EQ(IncMonthEx(c.Months, dt), EncodeDateTime(c.EY, c.EM, c.ED, 13, 45, 0, 0))
            << c.Months << " from " << c.Y << "-" << c.M << "-" << c.D;
    }
    // Across year 1: there is no year 0.
    int y = 0, m = 0, d = 0;
    DecodeDate(IncMonthEx(-1, EncodeDate(1, 1, 15)), y, m, d);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(m, 12);
}

TEST(QorLibDates, TryTextToDate)
{
    // A first part above 31 is read as the year ("2024-12-31", but also "32-1-5"); otherwise the
    // order is day, month, year. Years are taken literally: "25" is the year 25, not 2025.
    struct Case {
        const char* Text;
        bool Ok;
        int Y, M, D;
    } cases[] = {
        {"31-12-2024", true, 2024, 12, 31},
        {"2024-12-31", true, 2024, 12, 31},
        {"1/2/2025", true, 2025, 2, 1},
        {"1.2.25", true, 25, 2, 1},
        {"31-02-2024", false, 0, 0, 0},
        {"2024-12-31 10:00", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"12-2024", false, 0, 0, 0},
        {"a1-2-2024", false, 0, 0, 0},
        {"1--2-2024", false, 0, 0, 0},
        {"1-2-", false, 0, 0, 0},
        {"1-2-x", false, 0, 0, 0},
        {"0-1-2024", false, 0, 0, 0},
        {"1-2-0", false, 0, 0, 0},
        {"32-1-5", true, 32, 1, 5},
        {"1-2-12000", true, 12000, 2, 1},
    };
    for (const Case& c : cases) {
        // A start value of its own, so that a success that leaves dt unwritten shows up in the
        // comparison below.
        TDateTime dt = -99;
        EXPECT_EQ(TryTextToDate(c.Text, dt), c.Ok) << c.Text;
        // dt is not looked at after a refusal; the zeros in those rows only fill the columns.
        if (c.Ok) {
            int y = 0, m = 0, d = 0;
            DecodeDate(dt, y, m, d);
            EXPECT_EQ(QString("%1-%2-%3").arg(y).arg(m).arg(d),
                      QString("%1-%2-%3").arg(c.Y).arg(c.M).arg(c.D))
                << c.Text;
        }
    }
}
