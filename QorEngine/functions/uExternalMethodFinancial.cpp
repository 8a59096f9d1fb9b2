/*
 * Implements the model language's annuity, rounding, comparison and number-to-words functions.
 * Initialize sets the argument count and preferences that Execute relies on; Execute then reads
 * the argument texts, which arrive last argument first, and writes its answer as text into Result.
 * The annuity functions share one reader that turns a wrong count or a failed conversion into the
 * answer. The other functions let a wrong count raise, and the word functions answer fixed
 * messages for input they cannot use.
 */
#include "QorEngine/functions/uExternalMethodFinancial.h"

#include "QorEngine/functions/qorlibNumToHumantext.h"
#include "QorEngine/runtime/uDataCase.h"
#include "common/SysUtils.h"
#include "common/qorlib.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// These two texts are returned as the function's result; they are not raised.
const QString NperNotPositive = QStringLiteral("value for NPER should be positive");
const QString NotAValidNumber = QStringLiteral("Result is not a valid number");

// The case's settings write the results; a function run without a case uses the process-wide ones.
const TFormatSettings& CaseSettings(const TDataCase* DataCase)
{
    return DataCase ? DataCase->FormatSettings() : FormatSettings();
}

// The size becomes an int before callers subtract one, so an empty list gives -1. In the unsigned
// type it would wrap to a huge number.
int Count(const TQorParameters& Parameters)
{
    return static_cast<int>(Parameters.size());
}

// Tests the count and reads the numbers in the order the author writes them. The annuity
// functions answer with the message of whatever goes wrong here instead of raising it.
bool ReadAnnuityArguments(const TQorExternalMethod& Method, const TQorParameters& Parameters, QString& Result,
                          std::initializer_list<double*> Arguments)
{
    // The count test sits inside the try, so a wrong count also ends up as text in Result. On
    // failure some arguments may already have been filled, so callers must return at once when
    // this answers false.
    try {
        Method.CheckParameterCount(Count(Parameters) - 1);
        // The highest index holds the argument written first. For fv(9, 3, 25) the list is "25",
        // "3", "9", so the walk from 2 down to 0 fills rate, nper and pmt. The caller must pass as
        // many pointers as its allowed count, or position would run below 0.
        int position = Count(Parameters) - 1;
        for (double* argument : Arguments)
            *argument = StrToFloatLenient(Parameters[static_cast<std::size_t>(position--)]);
        return true;
    } catch (const Exception& e) {
        Result = e.Message();
    } catch (const std::exception& e) {
        Result = QString::fromLocal8Bit(e.what());
    }
    return false;
}

// Floating point raises nothing here: a division by zero, the logarithm of a number that is
// not positive or an overflow shows as a result that is not finite.
template <typename Write> QString AnnuityResult(double Value, Write WriteValue)
{
    // The writer is called for finite values only, so it never has to format an infinity or NaN.
    return std::isfinite(Value) ? WriteValue(Value) : NotAValidNumber;
}

// FromEnd is not checked here; callers run CheckParameterCount first, which guarantees that the
// entry exists.
double Number(const TQorParameters& Parameters, int FromEnd)
{
    return StrToFloatLenient(Parameters[static_cast<std::size_t>(FromEnd)]);
}

} // namespace

// --- fv ----------------------------------------------------------------------------------

QString TQorEMF_FV::HelpText()
{
    return QStringLiteral(
        "Returns the future value of an investment of PMT per period during NPER periods at "
        "an interest RATE (a percentage) per period.\r\n\r\nSyntax: fv(RATE,NPER,PMT)");
}

QString TQorEMF_FV::Example()
{
    return QStringLiteral("a := fv(9, 3, 25); Result: 81.95");
}

// The factory calls this before the object is handed out. Without it the count mask stays 0 and
// CheckParameterCount refuses every call.
void TQorEMF_FV::Initialize()
{
    FIndex = 314;
    FParameterCount = QorParameterCount({3});
    FParameterPreference = {vtVariable, vtVariable, vtVariable};
}

void TQorEMF_FV::Execute(const TQorParameters& Parameters, QString& Result)
{
    double rate = 0, nper = 0, pmt = 0;
    if (!ReadAnnuityArguments(*this, Parameters, Result, {&rate, &nper, &pmt}))
        return;
    // Anything under one period is refused, 0.5 included, while a fractional count such as 2.5 is
    // calculated.
    if (nper < 1) {
        Result = NperNotPositive;
        return;
    }
    const double r = rate / 100;
    // Sums the payments with compound interest, the last one earning none. For 9, 3 and 25: 1.09^3
    // - 1 = 0.295029, times 25 and divided by 0.09 gives 81.95. A rate of 0 becomes 0 / 0 and is
    // answered with NotAValidNumber.
    Result = AnnuityResult(pmt * (std::pow(1 + r, nper) - 1) / r,
                           [this](double v) { return FloatToStrMaxDecimals(2, CaseSettings(FDatacase), v); });
}

// --- pv ----------------------------------------------------------------------------------

QString TQorEMF_PV::HelpText()
{
    return QStringLiteral(
        "Returns the present value of NPER payments of PMT at an interest RATE (a percentage) "
        "per period.\r\n\r\nSyntax: pv(RATE,NPER,PMT)");
}

QString TQorEMF_PV::Example()
{
    return QStringLiteral("a := pv(7, 3, 50); Result: 131.22");
}

void TQorEMF_PV::Initialize()
{
    FIndex = 313;
    FParameterCount = QorParameterCount({3});
    FParameterPreference = {vtValue, vtValue, vtValue};
}

void TQorEMF_PV::Execute(const TQorParameters& Parameters, QString& Result)
{
    double rate = 0, nper = 0, pmt = 0;
    if (!ReadAnnuityArguments(*this, Parameters, Result, {&rate, &nper, &pmt}))
        return;
    if (nper < 1) {
        Result = NperNotPositive;
        return;
    }
    const double r = rate / 100;
    // Discounts each payment back to the start. For 7, 3 and 50: 1 - 1.07^-3 is about 0.1837,
    // times 50 and divided by 0.07 gives 131.22. A rate of 0 again ends as 0 / 0.
    Result = AnnuityResult(pmt * (1 - std::pow(1 + r, -nper)) / r,
                           [this](double v) { return FloatToStrMaxDecimals(2, CaseSettings(FDatacase), v); });
}

// --- rate --------------------------------------------------------------------------------

QString TQorEMF_RATE::HelpText()
{
    return QStringLiteral("Returns the interest rate per period (a percentage) of NPER payments of PMT for a "
                          "value PV, found by iteration from GUESS (a percentage; 0 starts at 10).\r\n\r\n"
                          "Syntax: rate(NPER,PMT,PV,GUESS)");
}

QString TQorEMF_RATE::Example()
{
    return QStringLiteral("a := rate(3, 50, 160, 5);");
}

void TQorEMF_RATE::Initialize()
{
    FIndex = 315;
    FParameterCount = QorParameterCount({4});
    FParameterPreference = {vtValue, vtValue, vtValue, vtValue};
}

void TQorEMF_RATE::Execute(const TQorParameters& Parameters, QString& Result)
{
    double n = 0, pmt = 0, pv = 0, guess = 0;
    if (!ReadAnnuityArguments(*this, Parameters, Result, {&n, &pmt, &pv, &guess}))
        return;
    double g = guess / 100;
    // The function below is 0 at g = 0, so a start there would stay at that root and never look
    // for another rate.
    if (g == 0)
        g = 0.1;
    // Newton's method on PMT * ((1 + g)^n - 1) - g * PV, which also has the root g = 0.
    double e = g;
    for (int step = 1; step <= 20; ++step) {
        // On the first pass g is still the start value; after that each pass continues from the
        // previous estimate.
        if (step > 1)
            g = e;
        // The value of the function at g, with b below as its derivative. For rate(3, 50, 160, 5)
        // the estimates go from 0.05 to about 0.0721, 0.0659 and 0.0653.
        const double a = pmt * (std::pow(1 + g, n) - 1) - g * pv;
        const double b = n * pmt * std::pow(1 + g, n - 1) - pv;
        e = g - a / b;
        const double difference = std::fabs(g - e);
        // The limit applies to the fraction, so 0.001 is a tenth of a percentage point. NaN
        // compares false with everything and would keep the loop running without its own test;
        // AnnuityResult then turns it into the message.
        if (std::isnan(difference) || difference < 0.001)
            break;
    }
    // The iteration works with a fraction, the answer is a percentage.
    Result = AnnuityResult(e * 100, [](double v) { return FloatToStrTrimZeros(2, v); });
}

// --- nper --------------------------------------------------------------------------------

QString TQorEMF_NPER::HelpText()
{
    return QStringLiteral("Returns the number of periods in which payments of PMT at an interest RATE (a "
                          "percentage) per period pay off the value PV.\r\n\r\nSyntax: nper(RATE,PMT,PV)");
}

QString TQorEMF_NPER::Example()
{
    return QStringLiteral("a := nper(7, 50, 131.22); Result: 3");
}

void TQorEMF_NPER::Initialize()
{
    FIndex = 316;
    FParameterCount = QorParameterCount({3});
    FParameterPreference = {vtValue, vtValue, vtValue};
}

void TQorEMF_NPER::Execute(const TQorParameters& Parameters, QString& Result)
{
    double rate = 0, pmt = 0, pv = 0;
    if (!ReadAnnuityArguments(*this, Parameters, Result, {&rate, &pmt, &pv}))
        return;
    const double r = rate / 100;
    // Solves the present value formula for the number of periods; the base of the logarithm
    // cancels out. For 7, 50 and 131.22: 1 - 0.1837 = 0.8163, and the quotient gives 3. When the
    // payment does not exceed the interest of one period, the argument of the logarithm is 0 or
    // less and the answer is NotAValidNumber. A rate of 0 gives 0 / 0 and the same answer.
    Result = AnnuityResult(-(std::log10(1 - pv * r / pmt) / std::log10(1 + r)),
                           [](double v) { return FloatToStrTrimZeros(2, v); });
}

// --- pmt ---------------------------------------------------------------------------------

QString TQorEMF_PMT::HelpText()
{
    return QStringLiteral("Returns the payment per period that pays off a loan PV in NPER periods at an "
                          "interest RATE (a percentage) per period.\r\n\r\nSyntax: pmt(RATE,NPER,PV)");
}

QString TQorEMF_PMT::Example()
{
    return QStringLiteral("a := pmt(7, 3, 131.22); Result: 50");
}

void TQorEMF_PMT::Initialize()
{
    FIndex = 312;
    FParameterCount = QorParameterCount({3});
    FParameterPreference = {vtValue, vtValue, vtValue};
}

void TQorEMF_PMT::Execute(const TQorParameters& Parameters, QString& Result)
{
    double rate = 0, nper = 0, pv = 0;
    if (!ReadAnnuityArguments(*this, Parameters, Result, {&rate, &nper, &pv}))
        return;
    if (nper < 1) {
        Result = NperNotPositive;
        return;
    }
    const double r = rate / 100;
    // The inverse of pv: 0.07 * 131.22 = 9.1854, divided by 0.1837 gives 50. A rate of 0 with a
    // finite PV makes this 0 / 0, which is answered as not a valid number.
    Result = AnnuityResult(r * pv / (1 - std::pow(1 + r, -nper)),
                           [](double v) { return FloatToStrTrimZeros(2, v); });
}

// --- round -------------------------------------------------------------------------------

QString TQorEMF_Round::HelpText()
{
    return QStringLiteral(
        "Returns VALUE rounded to PRECISION decimals, halves away from zero; trailing zeros "
        "are left out.\r\n\r\nSyntax: round(VALUE,PRECISION)");
}

QString TQorEMF_Round::Example()
{
    return QStringLiteral("a := round(2.236, 2); Result: 2.24");
}

void TQorEMF_Round::Initialize()
{
    FIndex = 303;
    FParameterCount = QorParameterCount({2});
    // Preferences follow the order of the source text, so VALUE comes first here although Execute
    // finds it at index 1.
    FParameterPreference = {vtVariable, vtValue};
}

void TQorEMF_Round::Execute(const TQorParameters& Parameters, QString& Result)
{
    // Must come before the arguments are indexed. Unlike in the annuity functions, a wrong count
    // leaves Execute as an exception.
    CheckParameterCount(Count(Parameters) - 1);
    Result =
        FloatToStrMaxDecimals(StrToIntOrZero(Parameters[0]), CaseSettings(FDatacase), Number(Parameters, 1));
}

// --- trunc -------------------------------------------------------------------------------

QString TQorEMF_Trunc::HelpText()
{
    return QStringLiteral("Returns VALUE cut to PRECISION decimals.\r\n\r\nSyntax: trunc(VALUE,PRECISION)");
}

QString TQorEMF_Trunc::Example()
{
    return QStringLiteral("a := trunc(2.236, 2); Result: 2.23");
}

void TQorEMF_Trunc::Initialize()
{
    FIndex = 302;
    FParameterCount = QorParameterCount({2});
    FParameterPreference = {vtVariable, vtValue};
}

void TQorEMF_Trunc::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(Count(Parameters) - 1);
    // A negative count of decimals cuts to whole numbers, as round then writes them.
    const int precision = std::max(0, StrToIntOrZero(Parameters[0]));
    double value = Number(Parameters, 1);
    // Half a unit of the last kept decimal towards zero; rounding then completes the cut.
    const double half = 5 / std::pow(10.0, precision + 1);
    // For trunc(2.236, 2) half is 5 / 10^3 = 0.005, so 2.231 is written as 2.23. Negative values
    // move up instead: -2.236 becomes -2.231 and then -2.23. With precision 0 half is 0.5, which
    // takes 7.9 to 7.4 and so to 7.
    value = value < 0 ? value + half : value - half;
    Result = FloatToStrMaxDecimals(precision, CaseSettings(FDatacase), value);
}

// --- absolute ----------------------------------------------------------------------------

QString TQorEMF_Absolute::HelpText()
{
    return QStringLiteral("Returns the absolute value of a number.\r\n\r\nSyntax: absolute(NUMBER)");
}

QString TQorEMF_Absolute::Example()
{
    return QStringLiteral("a := absolute(-101.23); Result: 101.23");
}

void TQorEMF_Absolute::Initialize()
{
    FIndex = 307;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtVariable};
}

void TQorEMF_Absolute::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(Count(Parameters) - 1);
    // Written with FloatToStr, so there is no limit of two decimals as in max and min.
    Result = FloatToStr(std::fabs(Number(Parameters, 0)), CaseSettings(FDatacase));
}

// --- max and min -------------------------------------------------------------------------

QString TQorEMF_Max::HelpText()
{
    return QStringLiteral("Returns the greater of two values, with at most two decimals.\r\n\r\n"
                          "Syntax: max(VALUE1,VALUE2)");
}

QString TQorEMF_Max::Example()
{
    return QStringLiteral("a := max(4, 2); Result: 4");
}

void TQorEMF_Max::Initialize()
{
    FIndex = 306;
    FParameterCount = QorParameterCount({2});
    FParameterPreference = {vtVariable, vtVariable};
}

void TQorEMF_Max::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(Count(Parameters) - 1);
    // VALUE1 is at index 1 because the list starts with the last argument.
    const double first = Number(Parameters, 1);
    const double second = Number(Parameters, 0);
    // The full values are compared and only the winner is rounded, so max(1.001, 1.004) picks
    // 1.004 and writes it with at most two decimals.
    Result = FloatToStrMaxDecimals(2, CaseSettings(FDatacase), first > second ? first : second);
}

QString TQorEMF_Min::HelpText()
{
    return QStringLiteral("Returns the smaller of two values, with at most two decimals.\r\n\r\n"
                          "Syntax: min(VALUE1,VALUE2)");
}

QString TQorEMF_Min::Example()
{
    return QStringLiteral("a := min(4, 2); Result: 2");
}

void TQorEMF_Min::Initialize()
{
    FIndex = 305;
    FParameterCount = QorParameterCount({2});
    FParameterPreference = {vtVariable, vtVariable};
}

void TQorEMF_Min::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(Count(Parameters) - 1);
    const double first = Number(Parameters, 1);
    const double second = Number(Parameters, 0);
    // Mirrors max: the comparison uses the unrounded values, and equal values give the second one.
    Result = FloatToStrMaxDecimals(2, CaseSettings(FDatacase), first < second ? first : second);
}

// --- percentage --------------------------------------------------------------------------

QString TQorEMF_Percentage::HelpText()
{
    return QStringLiteral("Returns VALUE divided by 100, with at most two decimals.\r\n\r\n"
                          "Syntax: percentage(VALUE)");
}

QString TQorEMF_Percentage::Example()
{
    return QStringLiteral("a := percentage(30); Result: 0.3");
}

void TQorEMF_Percentage::Initialize()
{
    FIndex = 304;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtVariable};
}

void TQorEMF_Percentage::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(Count(Parameters) - 1);
    // The limit of two decimals applies after the division, so percentage(1.234) turns 0.01234
    // into 0.01.
    Result = FloatToStrMaxDecimals(2, CaseSettings(FDatacase), Number(Parameters, 0) / 100);
}

namespace {

const QString OnlyDutch = QStringLiteral("Implemented languages: Dutch (nl)");
const QString NotACorrectNumber = QStringLiteral("not a correct number");

// The amount functions: Dutch only; whatever fails in reading or writing is answered.
QString AmountInWords(const TQorParameters& Parameters, bool Legal)
{
    // From the end the arguments are language, cents name, currency name and number. The language
    // is tested first, so another language gets OnlyDutch even when the number is unreadable.
    // Callers must have checked for four arguments, as this indexes up to 3.
    if (LowerCase(Parameters[0]) != QLatin1String("nl"))
        return OnlyDutch;
    // The argument count is tested by the callers, outside this try, so a wrong count still raises
    // instead of becoming the fixed answer.
    try {
        return AmountToWords(Parameters[2], Parameters[1], Legal, QStringLiteral("nl"),
                             StrToFloatLenient(Parameters[3]));
    } catch (const std::exception&) {
        return NotACorrectNumber;
    }
}

} // namespace

// --- inlegalwords ------------------------------------------------------------------------

QString TQorEMF_InLegalWords::HelpText()
{
    return QStringLiteral(
        "Returns a whole number in the Dutch words of legal documents, every thousand spelt "
        "out.\r\n\r\nSyntax: inlegalwords(NUMBER,'nl')");
}

QString TQorEMF_InLegalWords::Example()
{
    return QStringLiteral("a := inlegalwords(1995, 'nl'); Result: eenduizend negenhonderdvijfennegentig");
}

void TQorEMF_InLegalWords::Initialize()
{
    FIndex = 308;
    FParameterCount = QorParameterCount({2});
    FParameterPreference = {vtVariable, vtValue};
}

void TQorEMF_InLegalWords::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(static_cast<int>(Parameters.size()) - 1);
    // Case is ignored in the language argument, so 'NL' works too. The test comes before the
    // number is read and therefore decides the answer when both are wrong.
    if (LowerCase(Parameters[0]) != QLatin1String("nl")) {
        Result = OnlyDutch;
        return;
    }
    qint64 value = 0;
    // The number must convert as a whole 64-bit integer; a failed conversion gives the message and
    // nothing is raised. 1995 becomes "eenduizend negenhonderdvijfennegentig", where inwords gives
    // the form in hundreds.
    Result = TryStrToInt64(Parameters[1], value) ? NumToLegalWords(QStringLiteral("nl"), value)
                                                 : NotACorrectNumber;
}

// --- inwords -----------------------------------------------------------------------------

QString TQorEMF_InWords::HelpText()
{
    return QStringLiteral("Returns a whole number in Dutch (nl) or English (en) words.\r\n\r\n"
                          "Syntax: inwords(NUMBER,LANGUAGE)");
}

QString TQorEMF_InWords::Example()
{
    return QStringLiteral("a := inwords(512, 'nl'); Result: vijfhonderdtwaalf");
}

void TQorEMF_InWords::Initialize()
{
    FIndex = 309;
    FParameterCount = QorParameterCount({2});
    FParameterPreference = {vtVariable, vtValue};
}

void TQorEMF_InWords::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(static_cast<int>(Parameters.size()) - 1);
    // NumToWords compares the language exactly, so it has to get the lower-case form.
    const QString language = LowerCase(Parameters[0]);
    qint64 value = 0;
    // This relies on Result being empty on entry. An empty Result further down means that the
    // number was read, and only then is it converted; text left from elsewhere would suppress the
    // conversion.
    if (!TryStrToInt64(Parameters[1], value))
        Result = QStringLiteral("Entered value is not a valid number.");
    // Both complaints run together when both apply.
    if (language != QLatin1String("nl") && language != QLatin1String("en"))
        Result += QStringLiteral(" Implemented languages are : Dutch(nl), English(en).");
    else if (Result.isEmpty())
        Result = NumToWords(language, value);
}

// --- infinancialwords and inlegalfinancialwords ------------------------------------------

QString TQorEMF_InFinancialWords::HelpText()
{
    return QStringLiteral(
        "Returns an amount in Dutch words with the names of the currency and the cents.\r\n\r\n"
        "Syntax: infinancialwords(NUMBER,CURRENCY,CENTS,'nl')");
}

QString TQorEMF_InFinancialWords::Example()
{
    return QStringLiteral("a := infinancialwords(2024.35, 'euro', 'cent', 'nl'); "
                          "Result: tweeduizend vierentwintig euro en vijfendertig cent");
}

void TQorEMF_InFinancialWords::Initialize()
{
    FIndex = 310;
    FParameterCount = QorParameterCount({4});
    FParameterPreference = {vtVariable, vtValue, vtValue, vtValue};
}

void TQorEMF_InFinancialWords::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(static_cast<int>(Parameters.size()) - 1);
    // The ordinary form reads 2024.35 as 2024 and 35: "tweeduizend vierentwintig", the currency
    // name, "en", "vijfendertig" and the cents name.
    Result = AmountInWords(Parameters, false);
}

QString TQorEMF_InLegalFinancialWords::HelpText()
{
    return QStringLiteral(
        "Returns an amount in the Dutch words of legal documents with the names of the "
        "currency and the cents.\r\n\r\nSyntax: inlegalfinancialwords(NUMBER,CURRENCY,CENTS,'nl')");
}

QString TQorEMF_InLegalFinancialWords::Example()
{
    return QStringLiteral("a := inlegalfinancialwords(1000, 'euro', 'cent', 'nl');");
}

void TQorEMF_InLegalFinancialWords::Initialize()
{
    FIndex = 311;
    FParameterCount = QorParameterCount({4});
    FParameterPreference = {vtVariable, vtValue, vtValue, vtValue};
}

void TQorEMF_InLegalFinancialWords::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(static_cast<int>(Parameters.size()) - 1);
    // The legal form spells out the single thousand: 1000 with 'euro' and 'cent' gives "eenduizend
    // euro en nul cent". The cents are written even when they are zero.
    Result = AmountInWords(Parameters, true);
}
