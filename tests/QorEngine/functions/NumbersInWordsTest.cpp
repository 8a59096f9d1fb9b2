/*
 * Checks the routines that write whole numbers and amounts of money in words. Tables of values and
 * expected texts go through a shared helper that takes the routine as a pointer, so the ordinary
 * and the legal wording are tested alike. The values include both ends of the 64-bit range.
 * Amounts are split into a whole part and cents, and those that do not fit the whole range have to
 * raise.
 */
#include "QorEngine/functions/qorlibNumToHumantext.h"
#include "common/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct TWordsCase {
    qint64 Value;
    const char* Words;
};

// The expected words are read as UTF-8 because of Dutch letters such as ë. The language is part of
// the failure text, since several tests share this loop.
void ExpectWords(QString (*Routine)(const QString&, qint64), const char* Language,
                 std::initializer_list<TWordsCase> Cases)
{
    for (const TWordsCase& c : Cases)
        EXPECT_EQ(Routine(QString::fromLatin1(Language), c.Value), QString::fromUtf8(c.Words))
            << Language << " " << c.Value;
}

// Its magnitude is 9223372036854775808, one more than kMax, so turning the sign round in a signed
// number would overflow.
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

} // namespace

TEST(NumbersInWords, OrdinaryDutchReadsYearsAsHundreds)
{
    // From 1100 to 9999 a number is read in hundreds unless its hundreds digit is 0: 1995 is
    // nineteen hundred and 95, but 2024 is two thousand and 24. A single thousand is written
    // without "een", also after a million, and joins what follows without a space, as in 1050.
    // Larger groups are set apart by spaces. Units come before tens, and after "twee" and "drie"
    // the joining word takes an ë.
    ExpectWords(
        NumToWords, "nl",
        {{0, "nul"},
         {7, "zeven"},
         {15, "vijftien"},
         {21, "eenentwintig"},
         {22, "tweeëntwintig"},
         {33, "drieëndertig"},
         {45, "vijfenveertig"},
         {90, "negentig"},
         {100, "honderd"},
         {101, "honderdeen"},
         {200, "tweehonderd"},
         {512, "vijfhonderdtwaalf"},
         {1000, "duizend"},
         {1050, "duizendvijftig"},
         {1099, "duizendnegenennegentig"},
         {1100, "elfhonderd"},
         {1200, "twaalfhonderd"},
         {1995, "negentienhonderdvijfennegentig"},
         {2000, "tweeduizend"},
         {2024, "tweeduizend vierentwintig"},
         {2100, "eenentwintighonderd"},
         {9999, "negenennegentighonderdnegenennegentig"},
         {10000, "tienduizend"},
         {12345, "twaalfduizend driehonderdvijfenveertig"},
         {1001000, "een miljoen duizend"},
         {2500000, "twee miljoen vijfhonderdduizend"},
         {3000000000LL, "drie miljard"},
         {-5, "min vijf"},
         {-1995, "min negentienhonderdvijfennegentig"},
         {kMax, "negen triljoen tweehonderddrieëntwintig biljard driehonderdtweeënzeventig biljoen "
                "zesendertig miljard achthonderdvierenvijftig miljoen zevenhonderdvijfenzeventigduizend "
                "achthonderdzeven"},
         // The smallest value has no signed magnitude; its unsigned one is written.
         {kMin, "min negen triljoen tweehonderddrieëntwintig biljard driehonderdtweeënzeventig biljoen "
                "zesendertig miljard achthonderdvierenvijftig miljoen zevenhonderdvijfenzeventigduizend "
                "achthonderdacht"}});
}

TEST(NumbersInWords, LegalDutchSpellsOutEveryThousand)
{
    // The legal wording does not read in hundreds: 1995 becomes one thousand and 995, and 2100 two
    // thousand and one hundred. A single thousand gets its "een", while a single hundred still
    // does not.
    ExpectWords(
        NumToLegalWords, "nl",
        {{0, "nul"},
         {22, "tweeëntwintig"},
         {1000, "eenduizend"},
         {1001, "eenduizend een"},
         {1995, "eenduizend negenhonderdvijfennegentig"},
         {2100, "tweeduizend honderd"},
         {1001000, "een miljoen eenduizend"},
         {1000000000000000000LL, "een triljoen"},
         {-5, "min vijf"},
         {kMin, "min negen triljoen tweehonderddrieëntwintig biljard driehonderdtweeënzeventig biljoen "
                "zesendertig miljard achthonderdvierenvijftig miljoen zevenhonderdvijfenzeventigduizend "
                "achthonderdacht"}});
}

TEST(NumbersInWords, English)
{
    // Tens and units are joined by a hyphen, and no "and" follows the hundreds. Unlike in Dutch, a
    // single hundred or thousand does get its "one".
    ExpectWords(
        NumToWords, "en",
        {{0, "zero"},
         {19, "nineteen"},
         {21, "twenty-one"},
         {40, "forty"},
         {105, "one hundred five"},
         {300, "three hundred"},
         {1000, "one thousand"},
         {1234567, "one million two hundred thirty-four thousand five hundred sixty-seven"},
         {2000000, "two million"},
         {-5, "minus five"},
         {kMin, "minus nine quintillion two hundred twenty-three quadrillion three hundred seventy-two "
                "trillion thirty-six billion eight hundred fifty-four million seven hundred seventy-five "
                "thousand eight hundred eight"}});
}

TEST(NumbersInWords, OtherLanguagesAnswerHuh)
{
    // An unknown language gives a fixed text, not an error. The legal wording knows no English, so
    // "en" is refused there.
    EXPECT_EQ(NumToWords("de", 5), "huh?");
    EXPECT_EQ(NumToWords("NL", 5), "huh?") << "the language is compared exactly";
    EXPECT_EQ(NumToWords("", 5), "huh?");
    EXPECT_EQ(NumToLegalWords("en", 5), "huh?");
    EXPECT_EQ(NumToLegalWords("fr", 5), "huh?");
}

TEST(NumbersInWords, AmountsWithCurrencyAndCents)
{
    struct TAmountCase {
        double Amount;
        bool Legal;
        const char* Currency;
        const char* Cents;
        const char* Words;
    };
    // The whole part and the cents are worded separately, and each carries its own sign: -1.5 has
    // "min" twice, while -0.25 loses it on the zero euros. Cents are the fraction times 100,
    // rounded: 0.125 gives 12.5 and then 12, 0.375 gives 37.5 and then 38, and 2.999 gives 99.9
    // and then 100 without raising the euros to three. An empty currency or cent name leaves its
    // spaces in the text.
    const TAmountCase cases[] = {
        {2024.35, false, "euro", "cent", "tweeduizend vierentwintig euro en vijfendertig cent"},
        {2024.35, true, "euro", "cent", "tweeduizend vierentwintig euro en vijfendertig cent"},
        {1000.5, true, "euro", "cent", "eenduizend euro en vijftig cent"},
        {1000.5, false, "euro", "cent", "duizend euro en vijftig cent"},
        {12, false, "euro", "cent", "twaalf euro en nul cent"},
        {-1.5, false, "euro", "cent", "min een euro en min vijftig cent"},
        {-0.25, true, "euro", "cent", "nul euro en min vijfentwintig cent"},
        // The fraction rounds up to a whole 100 cents; the whole part stays.
        {2.999, false, "euro", "cent", "twee euro en honderd cent"},
        // A tie goes to the even cent.
        {0.125, false, "euro", "cent", "nul euro en twaalf cent"},
        {0.375, false, "euro", "cent", "nul euro en achtendertig cent"},
        {12, false, "", "cent", "twaalf  en nul cent"},
        {12, false, "euro", "", "twaalf euro en nul "},
    };
    for (const TAmountCase& c : cases)
        EXPECT_EQ(AmountToWords(c.Currency, c.Cents, c.Legal, "nl", c.Amount), QString::fromUtf8(c.Words))
            << c.Amount << (c.Legal ? " legal" : "");
}

TEST(NumbersInWords, AmountsBeyondTheWholeRangeRaise)
{
    // The last value is 2 to the power 63, one more than the largest whole number, so the upper
    // limit itself has to be excluded.
    for (double amount : {std::nan(""), HUGE_VAL, -HUGE_VAL, 9.3e18, -9.3e18, 9223372036854775808.0})
        EXPECT_THROW(AmountToWords("euro", "cent", false, "nl", amount), EConvertError) << amount;
    // The smallest whole value itself is in range.
    EXPECT_EQ(AmountToWords("euro", "cent", false, "nl", -9223372036854775808.0).left(18),
              "min negen triljoen");
}
