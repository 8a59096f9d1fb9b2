/*
 * Turns numbers, dates and texts into strings and back. For floats, FixedDigits and
 * SignificantDigits produce plain ASCII digits with ties rounded away from zero, and the
 * formatting functions lay these out with the separators of the given settings; the shortest form
 * takes its digits from a shortcut or from std::to_chars. Date-times are doubles counting days
 * with the time as fraction, and the functions that take them apart go through SplitStamp, so they
 * agree on the rounding to milliseconds. The Try functions report bad input with false, and their
 * throwing partners are built on them.
 */
#include "common/SysUtils.h"

#include "common/Clock.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

TFormatSettings::TFormatSettings()
{
    ShortMonthNames = {"jan", "feb", "mrt", "apr", "mei", "jun", "jul", "aug", "sep", "okt", "nov", "dec"};
    LongMonthNames = {"januari", "februari", "maart",     "april",   "mei",      "juni",
                      "juli",    "augustus", "september", "oktober", "november", "december"};
    // Both day lists start with Sunday, the same order in which DayOfWeek counts.
    ShortDayNames = {"zo", "ma", "di", "wo", "do", "vr", "za"};
    LongDayNames = {"zondag", "maandag", "dinsdag", "woensdag", "donderdag", "vrijdag", "zaterdag"};
}

TFormatSettings& FormatSettings()
{
    // One instance, made at the first call and handed out by reference: a change made through it
    // is seen by everyone who calls this later.
    static TFormatSettings settings;
    return settings;
}

// --- Decimal conversion ------------------------------------------------------

namespace {

// Number of binary fraction digits of a finite a > 0: a = odd * 2^-k.
int FractionBits(double a)
{
    // frexp gives a = f * 2^e with f in [0.5, 1), and f * 2^53 is a whole number m. Each trailing
    // zero bit of m cancels one fraction bit. For 0.75, e is 0 and m is 3 * 2^51, so exp2 = 0 - 53
    // + 51 = -2 and the result is 2. Zero must not come in, as __builtin_ctzll(0) is undefined.
    int e = 0;
    const double f = std::frexp(a, &e);
    auto m = static_cast<std::uint64_t>(std::ldexp(f, 53));
    int exp2 = e - 53 + __builtin_ctzll(m);
    return exp2 < 0 ? -exp2 : 0;
}

std::string ToChars(double a, std::chars_format fmt, int precision)
{
    // An exact expansion has at most 309 integer digits and 1074 fraction digits, which fits here.
    char buf[1700];
    auto r = std::to_chars(buf, buf + sizeof buf, a, fmt, precision);
    return std::string(buf, r.ptr);
}

// Adds one unit in the last place of a digit text that may hold one ".".
void IncrementLastDigit(std::string& s)
{
    // Carries from right to left over nines and steps over the point: "1.99" becomes "2.00".
    for (int i = int(s.size()) - 1; i >= 0; --i) {
        if (s[i] == '.')
            continue;
        if (s[i] == '9') {
            s[i] = '0';
            continue;
        }
        ++s[i];
        return;
    }
    // Reached when all digits were nines: "9.9" has become "0.0" and now "10.0".
    s.insert(s.begin(), '1');
}

// |a| with exactly `decimals` decimals, "." as separator, halves away from zero.
std::string FixedDigits(double a, int decimals)
{
    // Zero is answered first because FractionBits needs a positive value.
    if (a == 0)
        return decimals > 0 ? "0." + std::string(decimals, '0') : "0";
    const int k = FractionBits(a);
    // A number with k fraction bits has exactly k decimals and the last is 5, so it lies halfway
    // between two results just when k is decimals + 1. 0.125 to two decimals is such a tie:
    // "0.125" loses its 5 and "0.12" goes up to "0.13", where to_chars would round to the even
    // digit. 2.675 is stored slightly lower, is no tie and gives "2.67".
    if (k != decimals + 1)
        return ToChars(a, std::chars_format::fixed, decimals); // exact, or correctly rounded without a tie
    std::string s = ToChars(a, std::chars_format::fixed, k);   // exact; ends in the tie digit 5
    s.pop_back();
    // With no decimals the point is left over: 2.5 goes through "2." and "2" to "3".
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    IncrementLastDigit(s);
    return s;
}

// |a| rounded to `precision` significant digits: Digits holds them, Exponent is
// the decimal exponent of the first digit (a = d.ddd * 10^Exponent).
void SignificantDigits(double a, int precision, std::string& digits, int& exponent)
{
    if (a == 0) {
        digits = std::string(precision, '0');
        exponent = 0;
        return;
    }
    const int k = FractionBits(a);
    // A tie needs an exact expansion of precision+1 significant digits; with k fraction
    // bits it has at least k*log10(5) of them.
    if (k * 0.69897 <= precision + 1) {
        // For whole numbers k is 0 and the text has no point, so ties such as 25 to one digit are
        // caught here too: "25" becomes "3" with exponent 1.
        std::string exact = ToChars(a, std::chars_format::fixed, k);
        std::string sig;
        int pointAt = -1, firstAt = -1;
        for (char c : exact) {
            if (c == '.') {
                // Holds the number of significant digits before the point: 2 for "12.5", 0 for
                // "0.0125".
                pointAt = int(sig.size());
                continue;
            }
            if (firstAt < 0 && c == '0') {
                if (pointAt >= 0)
                    --firstAt; // leading zeros after the point lower the exponent
                continue;
            }
            if (firstAt < 0)
                firstAt = int(sig.size());
            sig.push_back(c);
        }
        // exponent: integer digits - 1, or minus the leading fraction zeros - 1
        const int intDigits = pointAt < 0 ? int(sig.size()) : pointAt;
        int exp10 = 0;
        if (intDigits > 0) {
            exp10 = intDigits - 1;
        } else {
            // In "0.0125" the point is at 1 and the first nonzero digit at 3, so the exponent is
            // -2.
            const auto dot = exact.find('.');
            const auto nz = exact.find_first_not_of("0.", 0);
            exp10 = -int(nz - dot);
        }
        std::string trimmed = sig;
        while (trimmed.size() > 1 && trimmed.back() == '0')
            trimmed.pop_back();
        // Zeros at the end are gone, so this is a tie exactly when one digit, a 5, follows the
        // wanted ones. 2500 to one digit qualifies, 2501 does not.
        if (int(trimmed.size()) == precision + 1 && trimmed.back() == '5') {
            trimmed.pop_back();
            IncrementLastDigit(trimmed);
            // 99.5 to two digits goes from "99" to "100"; dropping the last zero gives "10" and
            // the exponent rises from 1 to 2.
            if (int(trimmed.size()) > precision) { // 9.99..5 became 10.00..
                trimmed.pop_back();
                ++exp10;
            }
            digits = trimmed;
            exponent = exp10;
            return;
        }
    }
    // No tie is left, so the rounding of to_chars is the wanted one. The format counts digits
    // after the point, hence precision - 1; precision must be at least 1.
    const std::string s = ToChars(a, std::chars_format::scientific, precision - 1);
    const auto e = s.find('e');
    digits.clear();
    for (std::size_t i = 0; i < e; ++i)
        if (s[i] != '.')
            digits.push_back(s[i]);
    // atoi accepts the sign and leading zero that to_chars writes, as in "+03".
    exponent = std::atoi(s.c_str() + e + 1);
}

QString WithSeparator(const std::string& s, QChar decimalSeparator)
{
    QString out = QString::fromLatin1(s.data(), qsizetype(s.size()));
    if (decimalSeparator != '.')
        out.replace('.', decimalSeparator);
    return out;
}

bool AllZeroDigits(const std::string& s)
{
    return s.find_first_of("123456789") == std::string::npos;
}

QString InsertThousands(const QString& fixed, const TFormatSettings& settings)
{
    qsizetype intEnd = fixed.indexOf(settings.DecimalSeparator);
    if (intEnd < 0)
        intEnd = fixed.size();
    const qsizetype intStart = (!fixed.isEmpty() && fixed[0] == '-') ? 1 : 0;
    QString out = fixed;
    // Works from the right so that positions further left stay valid: "-1234567.50" gets
    // separators at 5 and then at 2. Stopping above intStart keeps one from following the sign,
    // and leaves "INF" and "-INF" unchanged.
    for (qsizetype i = intEnd - 3; i > intStart; i -= 3)
        out.insert(i, settings.ThousandSeparator);
    return out;
}

QString NonFinite(double v)
{
    // NaN is tested first because its comparison with 0 is false and it would come out as "INF".
    if (std::isnan(v))
        return QStringLiteral("NAN");
    return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// Scientific text as %e writes it: d.ddd...E+ddd (exponent at least `expDigits` digits).
QString ScientificText(double v, int precision, int expDigits, bool plusSign, const TFormatSettings& fs)
{
    std::string digits;
    int exp10 = 0;
    // 1234.5 with precision 3 and three exponent digits gives "123" and exponent 3, written as
    // "1.23E+003" with a point as separator.
    SignificantDigits(std::fabs(v), precision, digits, exp10);
    QString out;
    if (v < 0)
        out += '-';
    out += QChar(digits[0]);
    if (digits.size() > 1) {
        out += fs.DecimalSeparator;
        out += QString::fromLatin1(digits.data() + 1, qsizetype(digits.size() - 1));
    }
    out += 'E';
    if (exp10 < 0)
        out += '-';
    else if (plusSign)
        out += '+';
    out += QString::number(std::abs(exp10)).rightJustified(expDigits, '0');
    return out;
}

} // namespace

QString FloatToFixed(double value, int decimals, const TFormatSettings& settings)
{
    if (!std::isfinite(value))
        return NonFinite(value);
    const std::string s = FixedDigits(std::fabs(value), decimals);
    QString out = WithSeparator(s, settings.DecimalSeparator);
    // The sign is decided on the rounded digits: -0.004 with two decimals is "0.00", not "-0.00".
    if (value < 0 && !AllZeroDigits(s))
        out.prepend('-');
    return out;
}

namespace {

// The general layout of significant digits: plain, or scientific ("1.5E-7") where the plain
// form would have more than 15 integer digits or more than 3 leading fraction zeros.
QString GeneralFloatText(bool negative, std::string digits, int exp10, const TFormatSettings& settings)
{
    // SignificantDigits pads to the full precision, so 1.5 arrives as 15 followed by zeros.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int pointPos = exp10 + 1; // digits before the decimal point
    const int n = int(digits.size());
    // At most 17 digits, 15 zeros, a sign, a point and an exponent: one small buffer.
    char out[64];
    int len = 0;
    int point = -1;
    if (negative)
        out[len++] = '-';
    // 1e15 has 16 integer digits and becomes "1E15"; 0.0001 still has pointPos -3 and stays plain,
    // while 0.00001 becomes "1E-5".
    if (pointPos > 15 || pointPos < -3) {
        out[len++] = digits[0];
        if (n > 1) {
            point = len;
            out[len++] = '.';
            std::memcpy(out + len, digits.data() + 1, std::size_t(n - 1));
            len += n - 1;
        }
        out[len++] = 'E';
        len = int(std::to_chars(out + len, out + sizeof out, exp10).ptr - out);
    } else if (pointPos <= 0) {
        // Digits "125" with exponent -2 give pointPos -1: one zero after the point, then the
        // digits, "0.0125".
        out[len++] = '0';
        point = len;
        out[len++] = '.';
        for (int i = 0; i < -pointPos; ++i)
            out[len++] = '0';
        std::memcpy(out + len, digits.data(), std::size_t(n));
        len += n;
    } else if (n <= pointPos) {
        // Zeros fill the places up to the point: "15" with pointPos 4 is "1500".
        std::memcpy(out + len, digits.data(), std::size_t(n));
        len += n;
        for (int i = n; i < pointPos; ++i)
            out[len++] = '0';
    } else {
        // The point falls inside the digits: "12345" with pointPos 3 is "123.45".
        std::memcpy(out + len, digits.data(), std::size_t(pointPos));
        len += pointPos;
        point = len;
        out[len++] = '.';
        std::memcpy(out + len, digits.data() + pointPos, std::size_t(n - pointPos));
        len += n - pointPos;
    }
    QString text = QString::fromLatin1(out, len);
    // The buffer holds plain chars, while the separator may be any QChar; so its place is
    // remembered and filled in here.
    if (point >= 0 && settings.DecimalSeparator != u'.')
        text[point] = settings.DecimalSeparator;
    return text;
}

} // namespace

QString FloatToStr(double value, const TFormatSettings& settings)
{
    if (!std::isfinite(value))
        return NonFinite(value);
    // Also true for negative zero, which therefore loses its sign.
    if (value == 0)
        return QStringLiteral("0");
    std::string digits;
    int exp10 = 0;
    // Fifteen digits hide the usual binary residue: the sum of 0.1 and 0.2 reads "0.3".
    SignificantDigits(std::fabs(value), 15, digits, exp10);
    return GeneralFloatText(value < 0, std::move(digits), exp10, settings);
}

QString FloatToStrShortest(double value, const TFormatSettings& settings)
{
    if (!std::isfinite(value))
        return NonFinite(value);
    if (value == 0)
        return QStringLiteral("0");
    // A value that is exactly a decimal of at most six fraction digits and fifteen significant
    // digits has that decimal as its shortest text, since such decimals read back uniquely.
    const double magnitude = std::fabs(value);
    // Below 1e-4 the general layout switches to scientific form, which this shortcut does not
    // write. Below 1e9 there are at most nine integer digits, fifteen together with the six
    // decimals.
    if (magnitude >= 1e-4 && magnitude < 1e9) {
        const double scaled = std::nearbyint(value * 1e6);
        // Dividing back proves that six decimals are enough. 0.125 passes as 125000; the sum of
        // 0.1 and 0.2 gives 300000, which divides back to another double, and takes the long way.
        if (scaled / 1e6 == value) {
            const qint64 units = qint64(std::fabs(scaled));
            char out[32];
            int len = 0;
            if (value < 0)
                out[len++] = '-';
            len = int(std::to_chars(out + len, out + sizeof out, units / 1000000).ptr - out);
            qint64 fraction = units % 1000000;
            int point = -1;
            if (fraction != 0) {
                point = len;
                out[len++] = '.';
                int digits = 6;
                // Drops zeros at the end and counts the places left: for 1.05 the fraction 50000
                // shrinks to 5 with two places.
                while (fraction % 10 == 0) {
                    fraction /= 10;
                    --digits;
                }
                // Filled from the last place backwards, so leading zeros appear by themselves: 5
                // in two places is "05".
                for (int i = digits - 1; i >= 0; --i, fraction /= 10)
                    out[len + i] = char('0' + fraction % 10);
                len += digits;
            }
            QString text = QString::fromLatin1(out, len);
            if (point >= 0 && settings.DecimalSeparator != u'.')
                text[point] = settings.DecimalSeparator;
            return text;
        }
    }
    // The shortest scientific text that reads back to the same double.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    std::string digits;
    const char* e = buf;
    for (; e < r.ptr && *e != 'e'; ++e)
        if (*e != '.')
            digits.push_back(*e);
    int exp10 = 0;
    if (e < r.ptr) {
        const char* from = e + 1;
        // from_chars accepts a minus but no plus, so the plus is stepped over.
        if (from < r.ptr && *from == '+')
            ++from;
        std::from_chars(from, r.ptr, exp10);
    }
    return GeneralFloatText(value < 0, std::move(digits), exp10, settings);
}

// --- FormatFloat ---------------------------------------------------------------

namespace {

// Cuts at semicolons outside quotes. The quotes stay in the sections because ApplyPicture
// interprets them, and at least one section, possibly empty, is returned.
QStringList SplitSections(const QString& format)
{
    QStringList sections;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            cur += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            cur += c;
        } else if (c == ';') {
            sections << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    sections << cur;
    return sections;
}

// Goes over the picture twice: first to count placeholders, which fixes the rounding and the
// padding, then to put digits and literals in place. "#,##0.00" has four integer places with one
// required digit and two required decimals, so 1234.5 becomes "1,234.50" with those separators.
QString ApplyPicture(const QString& pic, double absValue, bool negative, const TFormatSettings& fs)
{
    // Analyse the picture.
    int intPlaceholders = 0, intZeros = 0, fracZeros = 0, fracHashes = 0, expZeros = 0;
    bool seenPoint = false, thousands = false, scientific = false, expPlus = false;
    int firstIntZero = -1;
    QChar quote;
    for (qsizetype i = 0; i < pic.size(); ++i) {
        const QChar c = pic[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (scientific) {
            // Zeros after the exponent sign set its minimum width; any other unquoted character
            // ends the analysis.
            if (c == '0')
                ++expZeros;
            else
                break;
        } else if (c == '0' || c == '#') {
            if (seenPoint) {
                // A 0 makes the # places before it required as well: ".#0" asks for two decimals.
                if (c == '0')
                    fracZeros += 1 + fracHashes, fracHashes = 0;
                else
                    ++fracHashes;
            } else {
                if (c == '0' && firstIntZero < 0)
                    firstIntZero = intPlaceholders;
                ++intPlaceholders;
            }
        } else if (c == '.') {
            seenPoint = true;
        } else if (c == ',') {
            thousands = true;
        } else if ((c == 'E' || c == 'e') && i + 1 < pic.size() && (pic[i + 1] == '+' || pic[i + 1] == '-')) {
            scientific = true;
            expPlus = pic[i + 1] == '+';
            ++i;
        }
    }
    // Everything from the first 0 to the point is required: "#0#" has three places, two of which
    // are padded with zeros.
    if (firstIntZero >= 0)
        intZeros = intPlaceholders - firstIntZero;
    const int maxFrac = fracZeros + fracHashes;

    // The number's digits.
    QString intDigits, fracDigits, expText;
    if (scientific) {
        // At least one integer digit is needed even if the picture has no place for it. "0.00E+00"
        // asks for three significant digits.
        const int precision = std::max(1, intPlaceholders) + maxFrac;
        std::string digits;
        int exp10 = 0;
        SignificantDigits(absValue, std::min(precision, 18), digits, exp10);
        const int intCount = std::max(1, intPlaceholders);
        // More integer places lower the exponent: 1234 under "00.0E+0" has digits "123" and
        // exponent 3, which becomes 2 for "12.3E+2".
        exp10 -= intCount - 1;
        intDigits = QString::fromLatin1(digits.data(), intCount);
        fracDigits = QString::fromLatin1(digits.data() + intCount, qsizetype(digits.size()) - intCount);
        // Zero has no magnitude to shift, so the subtraction above is undone for it.
        if (absValue == 0)
            exp10 = 0;
        QString e = QString::number(std::abs(exp10)).rightJustified(expZeros, '0');
        expText = (exp10 < 0 ? QStringLiteral("-") : (expPlus ? QStringLiteral("+") : QString())) + e;
    } else {
        const std::string s = FixedDigits(absValue, maxFrac);
        const auto dot = s.find('.');
        intDigits = QString::fromLatin1(s.data(), qsizetype(dot == std::string::npos ? s.size() : dot));
        if (dot != std::string::npos)
            fracDigits = QString::fromLatin1(s.data() + dot + 1, qsizetype(s.size() - dot - 1));
        // A lone zero is dropped so that "#.##" shows 0.5 as ".5"; the padding below restores it
        // where the picture has a 0.
        if (intDigits == "0")
            intDigits.clear();
    }
    // Decimals were rounded to all places; zeros that stand only for # are removed again.
    while (fracDigits.size() > fracZeros && fracDigits.endsWith('0'))
        fracDigits.chop(1);
    if (intDigits.size() < intZeros)
        intDigits = QString(intZeros - intDigits.size(), '0') + intDigits;

    // Walk the picture and place the digits.
    QString out;
    if (negative)
        out += '-';
    int intPlaceholderSeen = 0, fracIndex = 0;
    seenPoint = false;
    bool inExp = false;
    quote = QChar();
    const int total = int(intDigits.size());
    int emitted = 0;
    for (qsizetype i = 0; i < pic.size(); ++i) {
        const QChar c = pic[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (inExp) {
            if (c != '0')
                out += c;
        } else if (c == '0' || c == '#') {
            if (!seenPoint) {
                ++intPlaceholderSeen;
                // digits that fall on placeholders so far: all leading extras at the first one
                const int shouldHave = total - (intPlaceholders - intPlaceholderSeen);
                // The last integer digit must fall on the last place. For 12345 under "000" the
                // first place takes 123, the next ones 4 and 5; for 12 under "####" the first two
                // places stay empty.
                while (emitted < shouldHave) {
                    out += intDigits[emitted];
                    ++emitted;
                    const int remaining = total - emitted;
                    // A separator follows a digit when the digits still to come form whole groups
                    // of three.
                    if (thousands && remaining > 0 && remaining % 3 == 0)
                        out += fs.ThousandSeparator;
                }
            } else {
                if (fracIndex < fracDigits.size())
                    out += fracDigits[fracIndex];
                ++fracIndex;
            }
        } else if (c == '.') {
            // Without placeholders before the point the whole integer part stands here.
            if (!seenPoint && intPlaceholders == 0)
                for (; emitted < total; ++emitted) {
                    out += intDigits[emitted];
                    // emitted has not been raised yet for the digit just written, hence the extra
                    // 1.
                    const int remaining = total - emitted - 1;
                    if (thousands && remaining > 0 && remaining % 3 == 0)
                        out += fs.ThousandSeparator;
                }
            seenPoint = true;
            // A whole number under "0.##" has no decimals left, and shows no separator either.
            if (!fracDigits.isEmpty())
                out += fs.DecimalSeparator;
        } else if (c == ',') {
            // placed with the digits
        } else if ((c == 'E' || c == 'e') && i + 1 < pic.size() && (pic[i + 1] == '+' || pic[i + 1] == '-')) {
            out += c;
            out += expText;
            inExp = true;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QString FormatFloat(const QString& format, double value, const TFormatSettings& settings)
{
    if (!std::isfinite(value))
        return NonFinite(value);
    if (format.isEmpty())
        return FloatToStr(value, settings);
    const QStringList sections = SplitSections(format);
    QString pic = sections[0];
    bool negative = value < 0;
    // The second section serves negative values and brings its own sign, so no minus is added: -5
    // under "0.00;(0.00)" is "(5.00)". An empty section falls back to the first.
    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        pic = sections[1];
        negative = false;
    }
    if (value == 0 && sections.size() > 2 && !sections[2].isEmpty()) {
        pic = sections[2];
        negative = false;
    }
    QString out = ApplyPicture(pic, std::fabs(value), negative, settings);
    // A value rounded away to zero loses the minus that ApplyPicture put in front: -0.001 under
    // "0.00" becomes "0.00".
    if (negative && out.size() > 1) {
        bool anyDigit = false;
        for (QChar c : out)
            if (c >= '1' && c <= '9')
                anyDigit = true;
        if (!anyDigit)
            out.remove(0, 1);
    }
    return out;
}

// --- Format ---------------------------------------------------------------------

namespace {

// Does not return, so code after a failed check can count on the right kind of argument.
[[noreturn]] void FormatError(const QString& format)
{
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

QString Justify(const QString& text, int width, bool left)
{
    // A missing width arrives as -1 and ends here; longer text is never cut to the width.
    if (width <= text.size())
        return text;
    return left ? text.leftJustified(width, ' ') : text.rightJustified(width, ' ');
}

} // namespace

// Each specifier is read as index, minus sign, width, precision and type, in that order. A * for
// width or precision takes its argument before the value itself is taken, so the order of these
// steps is also the order of the arguments.
QString FormatV(const QString& format, const std::vector<TVarRec>& args, const TFormatSettings& fs)
{
    QString out;
    out.reserve(format.size() + 16);
    std::size_t argIndex = 0;
    const qsizetype n = format.size();
    auto nextArg = [&]() -> const TVarRec& {
        if (argIndex >= args.size())
            FormatError(format);
        return args[argIndex++];
    };
    auto readNumber = [&](qsizetype& i, int& value) -> bool {
        // With * the number comes from the argument list and must be an integer; otherwise digits
        // are read, and false means that there were none.
        if (i < n && format[i] == '*') {
            const TVarRec& a = nextArg();
            if (a.Kind() != TVarRec::vkInteger && a.Kind() != TVarRec::vkInt64)
                FormatError(format);
            value = int(a.AsInt64());
            ++i;
            return true;
        }
        bool any = false;
        value = 0;
        // isDigit also accepts digits of other scripts, for which subtracting '0' would give
        // nonsense, hence the limit to ASCII.
        while (i < n && format[i].isDigit() && format[i].unicode() < 128) {
            value = value * 10 + (format[i].unicode() - '0');
            ++i;
            any = true;
        }
        return any;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        ++i;
        if (i >= n)
            FormatError(format);
        if (format[i] == '%') {
            out += '%';
            continue;
        }
        bool left = false;
        int width = -1, precision = -1, number = 0;
        // [index:]
        qsizetype save = i;
        // A * cannot start an index. Trying it would use up an argument, and resetting i would not
        // give that back.
        bool digitsOnly = i < n && format[i] != '*';
        if (digitsOnly && readNumber(i, number) && i < n && format[i] == ':') {
            // Later specifiers go on from here: after "%1:s" the next plain one takes argument 2.
            argIndex = std::size_t(number);
            ++i;
        } else {
            // The digits were a width after all and are read again below.
            i = save;
        }
        if (i < n && format[i] == '-') {
            left = true;
            ++i;
        }
        if (!readNumber(i, width))
            width = -1;
        if (i < n && format[i] == '.') {
            ++i;
            // A point without digits means precision 0, whereas no point at all leaves -1, the
            // mark for the default of each type.
            if (!readNumber(i, precision))
                precision = 0;
        }
        if (i >= n)
            FormatError(format);
        const QChar type = format[i].toLower();
        const TVarRec& a = nextArg();
        const bool isInt = a.Kind() == TVarRec::vkInteger || a.Kind() == TVarRec::vkInt64;
        QString text;
        switch (type.unicode()) {
        case 'd':
        case 'u': {
            if (!isInt)
                FormatError(format);
            qint64 v = a.AsInt64();
            // A 32-bit value is reinterpreted as unsigned: -1 prints as 4294967295.
            if (type == 'u' && a.Kind() == TVarRec::vkInteger)
                v = qint64(quint32(v));
            text = QString::number(v < 0 ? -v : v);
            // For integers the precision is a minimum number of digits. The sign is added after
            // the zeros, so -5 under "%.3d" is "-005".
            if (precision > text.size())
                text = QString(precision - text.size(), '0') + text;
            if (v < 0)
                text.prepend('-');
            break;
        }
        case 'x': {
            if (!isInt)
                FormatError(format);
            qint64 v = a.AsInt64();
            // The kind decides the width of negative numbers: -1 gives eight F digits as vkInteger
            // and sixteen as a 64-bit value.
            text = a.Kind() == TVarRec::vkInteger ? QString::number(quint32(v), 16).toUpper()
                                                  : QString::number(quint64(v), 16).toUpper();
            if (precision > text.size())
                text = QString(precision - text.size(), '0') + text;
            break;
        }
        case 'f':
        case 'n':
        case 'm':
        case 'e':
        case 'g': {
            double v = 0;
            // Integers are not converted silently; a float specifier with an integer argument
            // throws.
            if (a.Kind() == TVarRec::vkFloat)
                v = a.AsFloat();
            else
                FormatError(format);
            if (type == 'f') {
                text = FloatToFixed(v, precision < 0 ? 2 : precision, fs);
            } else if (type == 'n' || type == 'm') {
                text = InsertThousands(FloatToFixed(v, precision < 0 ? 2 : precision, fs), fs);
            } else if (type == 'e') {
                text = std::isfinite(v)
                           ? ScientificText(v, precision < 1 ? 15 : std::min(precision, 18), 3, true, fs)
                           : NonFinite(v);
            } else {
                text = FloatToStr(v, fs);
                // The value itself is rounded to the wanted digits and then written in the general
                // form: 1234.5 under "%.2g" becomes 1.2e3 and prints as "1200".
                if (precision > 0 && precision < 15 && std::isfinite(v) && v != 0) {
                    std::string digits;
                    int exp10 = 0;
                    SignificantDigits(std::fabs(v), precision, digits, exp10);
                    const double rounded =
                        std::stod(digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(exp10));
                    text = FloatToStr(v < 0 ? -rounded : rounded, fs);
                }
            }
            break;
        }
        case 's': {
            if (a.Kind() == TVarRec::vkString || a.Kind() == TVarRec::vkChar)
                text = a.AsString();
            else
                FormatError(format);
            // For strings the precision is a maximum length: "%.3s" keeps three characters.
            if (precision >= 0 && precision < text.size())
                text.truncate(precision);
            break;
        }
        case 'p': {
            if (a.Kind() != TVarRec::vkPointer)
                FormatError(format);
            text = QString::number(quint64(a.AsInt64()), 16).toUpper().rightJustified(16, '0');
            break;
        }
        default: FormatError(format);
        }
        out += Justify(text, width, left);
    }
    return out;
}

// --- Integers and float parsing ----------------------------------------------------

namespace {

// The digits written straight into the text: QString::number goes through the locale, at
// many times the cost, for the same text.
QString WriteDigits(qint64 value)
{
    // The longest text is a minus and 19 digits, so 24 places are enough.
    char16_t digits[24];
    char16_t* const end = digits + std::size(digits);
    char16_t* p = end;
    // Negated as unsigned, because the smallest qint64 has no positive counterpart.
    quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    // The body runs at least once, so 0 yields "0".
    do {
        *--p = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--p = u'-';
    return QString(reinterpret_cast<const QChar*>(p), end - p);
}

// The texts of the small numbers that counters, lengths and sums mostly give, made once.
constexpr int SmallTextLow = -256;
// The upper bound is exclusive: the table serves -256 to 4095.
constexpr int SmallTextHigh = 4096;

} // namespace

QString IntToStr(qint64 value)
{
    if (value >= SmallTextLow && value < SmallTextHigh) {
        // Built once at the first small value. QString shares its data, so returning an entry
        // copies no characters.
        static const std::vector<QString> texts = [] {
            std::vector<QString> t;
            t.reserve(SmallTextHigh - SmallTextLow);
            for (int v = SmallTextLow; v < SmallTextHigh; ++v)
                t.push_back(WriteDigits(v));
            return t;
        }();
        return texts[static_cast<std::size_t>(value - SmallTextLow)];
    }
    return WriteDigits(value);
}

QString IntToHex(qint64 value, int digits)
{
    // The digits argument is a minimum: 255 with 4 gives "00FF", while a negative value fills all
    // sixteen places.
    return QString::number(quint64(value), 16).toUpper().rightJustified(digits, '0');
}

// Takes leading blanks, a sign and then decimal digits, or hexadecimal ones after $ or 0x, so
// "-$10" is -16. A blank at the end is refused, and value stays unchanged on failure.
bool TryStrToInt64(const QString& text, qint64& value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    bool neg = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        neg = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Catches texts without any digit: empty, a lone sign, "$" or "0x".
    if (i >= n)
        return false;
    quint64 acc = 0;
    // The negative side reaches one further, to a magnitude of 2^63.
    const quint64 limit = neg ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        // Tested before multiplying, so acc cannot pass the limit. With acc 922337203685477580 and
        // the positive limit, a further 7 is accepted and an 8 refused.
        if (acc > (limit - d) / base)
            return false;
        acc = acc * base + d;
    }
    value = neg ? qint64(0 - acc) : qint64(acc);
    return true;
}

bool TryStrToInt(const QString& text, int& value)
{
    qint64 v = 0;
    if (!TryStrToInt64(text, v) || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = int(v);
    return true;
}

int StrToInt(const QString& text)
{
    int v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

int StrToIntDef(const QString& text, int def)
{
    int v = 0;
    return TryStrToInt(text, v) ? v : def;
}

// Copies the text into a plain buffer with "." as separator and lets from_chars convert it, which
// does not depend on the locale. Blanks at both ends are ignored, thousands separators are
// refused, and value changes only on success.
bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& settings)
{
    char buf[128];
    int len = 0;
    qsizetype i = 0;
    qsizetype n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    while (n > i && text[n - 1] == ' ')
        --n;
    // Each input character writes at most one to the buffer, so this length limit also bounds
    // every write below.
    if (n - i >= qsizetype(sizeof buf) - 1 || i >= n)
        return false;
    bool digits = false, point = false, exp = false;
    if (text[i] == '+' || text[i] == '-') {
        // from_chars does not accept a leading plus, so that sign is dropped.
        if (text[i] == '-')
            buf[len++] = '-';
        ++i;
    }
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            buf[len++] = char(c.unicode());
            digits = true;
        } else if (c == settings.DecimalSeparator && !point && !exp) {
            buf[len++] = '.';
            point = true;
        } else if ((c == 'e' || c == 'E') && digits && !exp) {
            exp = true;
            buf[len++] = 'e';
            if (i + 1 < n && (text[i + 1] == '+' || text[i + 1] == '-'))
                buf[len++] = char(text[++i].unicode());
            // An exponent needs a digit: "1e" and "1e+" both end here.
            if (i + 1 >= n)
                return false;
        } else {
            return false;
        }
    }
    if (!digits)
        return false;
    double v = 0;
    auto r = std::from_chars(buf, buf + len, v);
    // The whole buffer must have been used; a number out of range, such as 1e999, fails as well.
    if (r.ec != std::errc() || r.ptr != buf + len || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

double StrToFloat(const QString& text, const TFormatSettings& settings)
{
    double v = 0;
    if (!TryStrToFloat(text, v, settings))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

// --- Texts ------------------------------------------------------------------------

QString Trim(const QString& s)
{
    qsizetype b = 0, e = s.size();
    // Everything up to and including the space counts as blank, so tabs and line breaks go too.
    while (b < e && s[b].unicode() <= ' ')
        ++b;
    while (e > b && s[e - 1].unicode() <= ' ')
        --e;
    return (b == 0 && e == s.size()) ? s : s.mid(b, e - b);
}

QString TrimLeft(const QString& s)
{
    qsizetype b = 0;
    while (b < s.size() && s[b].unicode() <= ' ')
        ++b;
    return s.mid(b);
}

QString TrimRight(const QString& s)
{
    qsizetype e = s.size();
    while (e > 0 && s[e - 1].unicode() <= ' ')
        --e;
    return s.left(e);
}

QString UpperCase(const QString& s)
{
    QString out = s;
    // Changes a to z alone; accented letters stay as they are, unlike in AnsiUpperCase.
    for (QChar& c : out)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(char16_t(c.unicode() - 32));
    return out;
}

QString LowerCase(const QString& s)
{
    QString out = s;
    for (QChar& c : out)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(char16_t(c.unicode() + 32));
    return out;
}

QString AnsiUpperCase(const QString& s)
{
    return s.toUpper();
}

QString AnsiLowerCase(const QString& s)
{
    return s.toLower();
}

bool SameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

int CompareText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

QString QuotedStr(const QString& s)
{
    QString out = s;
    // Quotes inside are doubled: it's becomes 'it''s'.
    out.replace('\'', QStringLiteral("''"));
    return '\'' + out + '\'';
}

int Pos(const QString& sub, const QString& s, int offset)
{
    if (sub.isEmpty() || offset < 1)
        return 0;
    // Positions count from 1, so the -1 of indexOf turns into 0, the answer for "not found".
    return int(s.indexOf(sub, offset - 1)) + 1;
}

QString Copy(const QString& s, int index, int count)
{
    // A start before the text is moved to 1 without shortening the count: Copy("abcd", -2, 3)
    // gives "abc".
    if (index < 1)
        index = 1;
    if (count <= 0 || index > s.size())
        return {};
    return s.mid(index - 1, count);
}

QString StringOfChar(QChar ch, int count)
{
    return count > 0 ? QString(count, ch) : QString();
}

// --- Dates -------------------------------------------------------------------------

bool IsLeapYear(int year)
{
    return QDate::isLeapYear(year);
}

int DaysInAMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month out of range has 0 days and never reaches the table.
    if (month < 1 || month > 12)
        return 0;
    return (month == 2 && IsLeapYear(year)) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date)
{
    // The tests run from left to right, so the month is known to be valid before its days are
    // looked up.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    date = double(QDate(year, month, day).toJulianDay() - kDateDelta);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime d = 0;
    if (!TryEncodeDate(year, month, day, d))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return d;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999) {
        // 24:00:00.000 is the one time beyond 23:59:59.999 that is accepted, as the end of a day.
        if (!(hour == 24 && min == 0 && sec == 0 && msec == 0))
            return false;
    }
    time = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / kMSecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime t = 0;
    if (!TryEncodeTime(hour, min, sec, msec, t))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return t;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec)
{
    const TDateTime d = EncodeDate(year, month, day);
    const TDateTime t = EncodeTime(hour, min, sec, msec);
    // Before day 0 the time is counted away from zero: day -2 at 06:00 is -2.25, not -1.75.
    // SplitStamp reads it back the same way.
    return d < 0 ? d - t : d + t;
}

namespace {

// Whole milliseconds of a date-time, split into day number and time of day.
void SplitStamp(TDateTime dt, qint64& days, qint64& msOfDay)
{
    // Rounds before splitting, so a double slightly under a full millisecond does not decode one
    // too low, and a carry at midnight reaches the day.
    const qint64 ms = std::llround(dt * kMSecsPerDay);
    days = ms / qint64(kMSecsPerDay);
    // The time of day is taken from the absolute value and is never negative: -2.25 splits into
    // day -2 and six hours.
    msOfDay = std::llabs(ms) % qint64(kMSecsPerDay);
}

} // namespace

void DecodeDate(TDateTime date, int& year, int& month, int& day)
{
    qint64 days = 0, ms = 0;
    SplitStamp(date, days, ms);
    QDate d = QDate::fromJulianDay(days + kDateDelta);
    year = d.year();
    month = d.month();
    day = d.day();
}

void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec)
{
    qint64 days = 0, ms = 0;
    SplitStamp(time, days, ms);
    hour = int(ms / 3600000);
    // 12:34:56.789 is 45296789 ms: 754 whole minutes leave 34, and 45296 whole seconds leave 56.
    min = int(ms / 60000 % 60);
    sec = int(ms / 1000 % 60);
    msec = int(ms % 1000);
}

TDateTime DateOf(TDateTime dt)
{
    qint64 days = 0, ms = 0;
    SplitStamp(dt, days, ms);
    // Cuts toward zero, so -2.25 belongs to day -2.
    return double(days);
}

TDateTime TimeOf(TDateTime dt)
{
    qint64 days = 0, ms = 0;
    SplitStamp(dt, days, ms);
    return double(ms) / kMSecsPerDay;
}

int DayOfWeek(TDateTime dt)
{
    // QDate counts Monday as 1 to Sunday as 7; the remainder makes Sunday 1 and Saturday 7.
    return DateTimeToQDate(dt).dayOfWeek() % 7 + 1;
}

TDateTime IncDay(TDateTime dt, int days)
{
    return dt + days;
}

QDate DateTimeToQDate(TDateTime dt)
{
    qint64 days = 0, ms = 0;
    SplitStamp(dt, days, ms);
    return QDate::fromJulianDay(days + kDateDelta);
}

QDateTime DateTimeToQDateTime(TDateTime dt)
{
    qint64 days = 0, ms = 0;
    SplitStamp(dt, days, ms);
    return QDateTime(QDate::fromJulianDay(days + kDateDelta), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

TDateTime QDateToDateTime(const QDate& d)
{
    // An invalid date becomes 0, which cannot be told from the real day 0 afterwards.
    return d.isValid() ? double(d.toJulianDay() - kDateDelta) : 0.0;
}

TDateTime QDateTimeToDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return 0;
    const double day = double(dt.date().toJulianDay() - kDateDelta);
    const double t = dt.time().msecsSinceStartOfDay() / kMSecsPerDay;
    // Uses the same rule as EncodeDateTime for days before 0, so DateTimeToQDateTime gives the
    // time back.
    return day < 0 ? day - t : day + t;
}
