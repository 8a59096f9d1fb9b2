// Numbers in words. Magnitudes are unsigned 64-bit so that the smallest signed value has
// one too (9 223 372 036 854 775 808).
#include "QorEngine/functions/qorlibNumToHumantext.h"

#include "common/Exception.h"
#include "common/SysUtils.h"

#include <array>
#include <cmath>

namespace {

const std::array<const char16_t*, 10> kDutchUnits = {u"nul",  u"een", u"twee",  u"drie", u"vier",
                                                     u"vijf", u"zes", u"zeven", u"acht", u"negen"};
const std::array<const char16_t*, 10> kDutchTeens = {u"tien",     u"elf",      u"twaalf",  u"dertien",
                                                     u"veertien", u"vijftien", u"zestien", u"zeventien",
                                                     u"achttien", u"negentien"};
// Entries 0 and 1 only keep the index equal to the tens digit: DutchBelow100 has answered every n
// below 20 before it reads this table. The English tens table is read the same way.
const std::array<const char16_t*, 10> kDutchTens = {u"",        u"tien",    u"twintig", u"dertig",
                                                    u"veertig", u"vijftig", u"zestig",  u"zeventig",
                                                    u"tachtig", u"negentig"};
const std::array<const char16_t*, 20> kEnglishBelow20 = {
    u"zero",     u"one",     u"two",     u"three",     u"four",     u"five",    u"six",
    u"seven",    u"eight",   u"nine",    u"ten",       u"eleven",   u"twelve",  u"thirteen",
    u"fourteen", u"fifteen", u"sixteen", u"seventeen", u"eighteen", u"nineteen"};
const std::array<const char16_t*, 10> kEnglishTens = {u"",      u"ten",   u"twenty",  u"thirty", u"forty",
                                                      u"fifty", u"sixty", u"seventy", u"eighty", u"ninety"};

// Neighbouring divisors differ by a factor 1000 and run downwards. What is left after one group is
// therefore below that group's divisor, so the next count stays under 1000, the limit of
// DutchBelow1000 and EnglishBelow1000.
struct TGroup {
    quint64 Divisor;
    const char16_t* Dutch;
    const char16_t* English;
};
// From the largest; the Dutch names above the thousands carry their own leading space.
const std::array<TGroup, 6> kGroups = {{{1000000000000000000ULL, u" triljoen", u"quintillion"},
                                        {1000000000000000ULL, u" biljard", u"quadrillion"},
                                        {1000000000000ULL, u" biljoen", u"trillion"},
                                        {1000000000ULL, u" miljard", u"billion"},
                                        {1000000ULL, u" miljoen", u"million"},
                                        {1000ULL, u"duizend", u"thousand"}}};

// Subtracting in unsigned arithmetic wraps modulo 2^64, so -5 gives 5 and the smallest value gives
// 2^63. Negating the signed value first would overflow for that smallest value.
quint64 Magnitude(qint64 Value)
{
    return Value < 0 ? 0 - static_cast<quint64>(Value) : static_cast<quint64>(Value);
}

void ChopTrailingSpace(QString& Text)
{
    if (Text.endsWith(u' '))
        Text.chop(1);
}

// Needs n below 100. Dutch puts the unit before the ten: 21 becomes "een" + "en" + "twintig".
QString DutchBelow100(quint64 n)
{
    if (n < 10)
        return QString::fromUtf16(kDutchUnits[n]);
    if (n < 20)
        return QString::fromUtf16(kDutchTeens[n - 10]);
    const quint64 unit = n % 10;
    if (unit == 0)
        return QString::fromUtf16(kDutchTens[n / 10]);
    // The diaeresis keeps "twee" and "drie" from running into the link.
    const QString link = (unit == 2 || unit == 3) ? QStringLiteral(u"\u00EBn") : QStringLiteral("en");
    return QString::fromUtf16(kDutchUnits[unit]) + link + QString::fromUtf16(kDutchTens[n / 10]);
}

// Needs n below 1000, since n / 100 indexes the units table. One hundred drops its "een": 100 is
// "honderd" and 135 is "honderdvijfendertig", while 200 is "tweehonderd". Round hundreds return
// early because DutchBelow100(0) would append "nul".
QString DutchBelow1000(quint64 n)
{
    if (n < 100)
        return DutchBelow100(n);
    if (n == 100)
        return QStringLiteral("honderd");
    const quint64 h = n / 100;
    const quint64 r = n % 100;
    if (r == 0)
        return QString::fromUtf16(kDutchUnits[h]) + QStringLiteral("honderd");
    if (h == 1)
        return QStringLiteral("honderd") + DutchBelow100(r);
    return QString::fromUtf16(kDutchUnits[h]) + QStringLiteral("honderd") + DutchBelow100(r);
}

// The thousands group of the ordinary form says "duizend" for one thousand; the legal
// form says "eenduizend".
QString DutchGroups(quint64 n, bool Legal)
{
    QString text;
    // Each pass takes one group off n and leaves the remainder to the smaller ones. 2 000 015
    // gives "twee miljoen ", skips the thousands and leaves 15 for the code after the loop.
    for (const TGroup& group : kGroups) {
        if (n < group.Divisor)
            continue;
        const quint64 q = n / group.Divisor;
        // This branch adds no space, so 1005 becomes "duizendvijf", whereas 5005 becomes
        // "vijfduizend vijf".
        if (!Legal && q == 1 && group.Divisor == 1000)
            text += QStringLiteral("duizend");
        else
            text += DutchBelow1000(q) + QString::fromUtf16(group.Dutch) + u' ';
        n -= q * group.Divisor;
    }
    // Text is empty with n at 0 only when the input itself was 0, the one case that says "nul". A
    // number that ends exactly on a group, such as 3 000 000, only loses the space after the group
    // name.
    if (text.isEmpty() || n > 0) {
        if (n > 0)
            text += DutchBelow1000(n);
        else
            text = QStringLiteral("nul");
    } else {
        ChopTrailingSpace(text);
    }
    return text;
}

QString DutchWords(quint64 n)
{
    // Numbers from 1100 to 9999 read as years: hundreds, not thousands.
    if (n % 1000 != 0 && n > 1099 && n < 10000) {
        // 1100 gives "elfhonderd"; without this case the unit part would add "nul".
        if (n % 100 == 0)
            return DutchBelow100(n / 100) + QStringLiteral("honderd");
        // 1995 splits into 19 and 95: "negentienhonderdvijfennegentig".
        if (n % 1000 > 99)
            return DutchBelow100(n / 100) + QStringLiteral("honderd") + DutchBelow100(n % 100);
        // No hundreds digit is left here, as in 2024: "tweeduizend vierentwintig". The thousands
        // digit is at least 2, because 1001 to 1099 went to DutchGroups.
        return DutchBelow100(n / 1000) + QStringLiteral("duizend ") + DutchBelow100(n % 1000);
    }
    return DutchGroups(n, false);
}

// Needs n below 1000. The recursion goes one level deep, as the remainder is below 100: 342 gives
// "three hundred" and then "forty-two".
QString EnglishBelow1000(quint64 n)
{
    if (n < 20)
        return QString::fromUtf16(kEnglishBelow20[n]);
    if (n < 100) {
        const QString tens = QString::fromUtf16(kEnglishTens[n / 10]);
        return n % 10 == 0 ? tens : tens + u'-' + QString::fromUtf16(kEnglishBelow20[n % 10]);
    }
    const QString hundreds = QString::fromUtf16(kEnglishBelow20[n / 100]) + QStringLiteral(" hundred");
    return n % 100 == 0 ? hundreds : hundreds + u' ' + EnglishBelow1000(n % 100);
}

QString EnglishWords(quint64 n)
{
    if (n < 1000)
        return EnglishBelow1000(n);
    // Zero has been answered above, so at least one group is written and n == 0 below means that
    // the number ended on a group.
    QString text;
    for (const TGroup& group : kGroups) {
        if (n < group.Divisor)
            continue;
        const quint64 q = n / group.Divisor;
        text += EnglishBelow1000(q) + u' ' + QString::fromUtf16(group.English) + u' ';
        n -= q * group.Divisor;
    }
    if (n != 0)
        text += EnglishBelow1000(n);
    else
        ChopTrailingSpace(text);
    return text;
}

} // namespace

QString NumToWords(const QString& Language, qint64 Value)
{
    // The sign is a separate word in front, so the word builders see magnitudes only.
    if (Language == QLatin1String("nl"))
        return (Value < 0 ? QStringLiteral("min ") : QString()) + DutchWords(Magnitude(Value));
    if (Language == QLatin1String("en"))
        return (Value < 0 ? QStringLiteral("minus ") : QString()) + EnglishWords(Magnitude(Value));
    return QStringLiteral("huh?");
}

QString NumToLegalWords(const QString& Language, qint64 Value)
{
    if (Language != QLatin1String("nl"))
        return QStringLiteral("huh?");
    return (Value < 0 ? QStringLiteral("min ") : QString()) + DutchGroups(Magnitude(Value), true);
}

QString AmountToWords(const QString& Currency, const QString& Cents, bool Legal, const QString& Language,
                      double Amount)
{
    Q_UNUSED(Language);
    // -2^63 and 2^63 are exact doubles; truncating anything outside [-2^63, 2^63) is undefined.
    constexpr double kLimit = 9223372036854775808.0;
    // NaN compares false with both limits and would slip past them, hence the separate test for
    // finite values. The lower limit itself is allowed, the upper one is not, as in the range of
    // qint64.
    if (!std::isfinite(Amount) || Amount < -kLimit || Amount >= kLimit)
        throw EConvertError(QStringLiteral("%1 is too large to be written in words").arg(FloatToStr(Amount)));
    // Truncation goes towards zero, so the fraction keeps the sign of the amount: -3.25 gives -3
    // and -25. For -0.5 the whole part is "nul" and only the cents say "min".
    const qint64 whole = static_cast<qint64>(std::trunc(Amount));
    // The default rounding mode rounds halves to even.
    const qint64 cents = static_cast<qint64>(std::nearbyint((Amount - static_cast<double>(whole)) * 100.0));
    const QString nl = QStringLiteral("nl");
    const QString wholeWords = Legal ? NumToLegalWords(nl, whole) : NumToWords(nl, whole);
    const QString centsWords = Legal ? NumToLegalWords(nl, cents) : NumToWords(nl, cents);
    return Format(QStringLiteral("%s %s %s %s %s"), wholeWords, Currency, QStringLiteral("en"), centsWords,
                  Cents);
}
