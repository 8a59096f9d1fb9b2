/*
 * Checks the financial functions, the rounding functions and the numbers in words by calling them
 * through the registry with text arguments and comparing the text they return. A small helper
 * holds one case and one registry and reverses the written arguments before the call. Failures
 * come in two kinds: the annuity functions answer with a message as their result, while the others
 * raise on a wrong argument count. The last test runs several functions nested in the expressions
 * of a compiled model.
 */
#include "QorEngine/functions/uExternalMethodFinancial.h"
#include "QorEngine/runtime/uDataCase.h"
#include "common/qorlib.h"
#include "tests/QorEngine/InterviewHost.h"

#include <gtest/gtest.h>

namespace {

struct TFinancial {
    TFinancial()
    {
        Methods.AddMethod<TQorEMF_FV>();
        Methods.AddMethod<TQorEMF_PV>();
        Methods.AddMethod<TQorEMF_RATE>();
        Methods.AddMethod<TQorEMF_NPER>();
        Methods.AddMethod<TQorEMF_PMT>();
        Methods.AddMethod<TQorEMF_Round>();
        Methods.AddMethod<TQorEMF_Trunc>();
        Methods.AddMethod<TQorEMF_Absolute>();
        Methods.AddMethod<TQorEMF_Max>();
        Methods.AddMethod<TQorEMF_Min>();
        Methods.AddMethod<TQorEMF_Percentage>();
        Methods.AddMethod<TQorEMF_InLegalWords>();
        Methods.AddMethod<TQorEMF_InWords>();
        Methods.AddMethod<TQorEMF_InFinancialWords>();
        Methods.AddMethod<TQorEMF_InLegalFinancialWords>();
    }
    // Arguments in the order the author writes them.
    QString Call(const QString& Name, QStringList Arguments)
    {
        TQorExternalMethod* method = Methods.Find(Name, &Case);
        if (!method)
            return QStringLiteral("<unknown>");
        // The methods expect the last written argument at index 0, so pmt(7, 3, 100) is handed
        // over as 100, 3, 7.
        std::reverse(Arguments.begin(), Arguments.end());
        const std::vector<QString> parameters(Arguments.begin(), Arguments.end());
        QString result;
        method->Execute(parameters, result);
        return result;
    }

    // Declared before the registry and so destroyed after it: the method instances keep a pointer
    // to this case.
    TDataCase Case;
    TQorExternalMethods Methods;
};

struct TCallCase {
    const char* Name;
    QStringList Arguments;
    const char* Expected;
};

} // namespace

TEST(FinancialFunctions, RoundingCuttingAndComparing)
{
    // Cutting works by moving the number half a unit towards zero and then rounding: 2.236 becomes
    // 2.231 and then 2.23, and -2.236 becomes -2.231 and then -2.23. That is why an exact 1 can
    // come out as 0.99. Percentage divides by 100 and rounds to two decimals, so 12.5 gives 0.125
    // and then 0.13. Min and max also write two decimals at most. Unreadable or empty text counts
    // as 0, which makes max of -1 and an empty argument 0.
    const TCallCase cases[] = {
        {"round", {"2.236", "2"}, "2.24"},
        {"round", {"123.45", "1"}, "123.5"},
        {"round", {"5", "2"}, "5"},
        {"round", {"1250", "0"}, "1250"},
        {"round", {"0.125", "2"}, "0.13"}, // halves away from zero on the binary value
        {"round", {"-2.5", "0"}, "-3"},
        {"round", {"2,236", "2"}, "2.24"}, // a decimal comma reads too
        {"round", {"abc", "2"}, "0"},
        {"trunc", {"2.236", "2"}, "2.23"},
        {"trunc", {"-2.236", "2"}, "-2.23"},
        {"trunc", {"2.5", "2"}, "2.5"},
        {"trunc", {"1", "2"}, "0.99"}, // 1 - 0.005 lies just below 0.995 in binary
        {"trunc", {"7.99", "0"}, "7"},
        {"round", {"123.45", "-1"}, "123"}, // a negative count of decimals writes whole numbers
        {"trunc", {"7.99", "-2"}, "7"},
        {"percentage", {"30"}, "0.3"},
        {"percentage", {"12.5"}, "0.13"},
        {"min", {"4", "2"}, "2"},
        {"max", {"4", "2"}, "4"},
        {"min", {"1.234", "5"}, "1.23"},
        {"min", {"abc", "5"}, "0"},
        {"max", {"-1", ""}, "0"},
        {"absolute", {"-101.23"}, "101.23"},
        {"absolute", {"-0.1"}, "0.1"},
        {"absolute", {"abc"}, "0"},
    };
    TFinancial f;
    for (const TCallCase& c : cases)
        EXPECT_EQ(f.Call(c.Name, c.Arguments), c.Expected)
            << c.Name << "(" << qPrintable(c.Arguments.join(", ")) << ")";
}

TEST(FinancialFunctions, ResultsUseTheDecimalSeparatorOfTheCase)
{
    TFinancial f;
    // The separator is set on the case, so the comma shows in functions that write with the
    // settings of their case. The arguments below still use a point and are read as before.
    f.Case.FormatSettings().DecimalSeparator = ',';
    EXPECT_EQ(f.Call("round", {"2.236", "2"}), "2,24");
    EXPECT_EQ(f.Call("trunc", {"2.236", "2"}), "2,23");
    EXPECT_EQ(f.Call("absolute", {"-101.23"}), "101,23");
    EXPECT_EQ(f.Call("pv", {"7", "3", "50"}), "131,22");
    // pmt, nper and rate write with the program's settings.
    EXPECT_EQ(f.Call("pmt", {"7", "3", "131.5"}), "50.11");
}

TEST(FinancialFunctions, AnnuitiesAnswerTheirFailuresAsText)
{
    // Rates are percentages per period. Three payments of 50 at 7 percent are worth 50 * (1 -
    // 1.07^-3) / 0.07 = 131.22 now, which ties the pmt, pv and nper rows together. With rate 0
    // that formula divides zero by zero, which is answered as an invalid number. For nper with 10,
    // 5 and 100 the logarithm would be taken of 1 - 100 * 0.1 / 5 = -1. One payment of 50 that
    // grows to 50 fits any rate, so rate has nothing to find. Even a wrong argument count comes
    // back as text here.
    const TCallCase cases[] = {
        {"pmt", {"7", "3", "131.22"}, "50"},
        {"pv", {"7", "3", "50"}, "131.22"},
        {"fv", {"9", "3", "25"}, "81.95"},
        {"nper", {"7", "50", "131.22"}, "3"},
        {"rate", {"3", "25", "81.95", "5"}, "9"},
        {"pmt", {"7", "0", "100"}, "value for NPER should be positive"},
        {"pv", {"7", "0.5", "100"}, "value for NPER should be positive"},
        {"fv", {"7", "-2", "100"}, "value for NPER should be positive"},
        {"pmt", {"0", "3", "100"}, "Result is not a valid number"},
        {"fv", {"0", "3", "100"}, "Result is not a valid number"},
        {"nper", {"7", "0", "100"}, "Result is not a valid number"},
        {"nper", {"10", "5", "100"}, "Result is not a valid number"}, // logarithm of a negative number
        {"rate", {"1", "50", "50", "0"}, "Result is not a valid number"},
        {"pmt", {"1e300", "3", "1e300"}, "Result is not a valid number"}, // overflow
        {"pmt", {"7", "3"}, "method pmt; number of expected parameters differs (3 expected, 2 found)"},
        {"rate",
         {"3", "25", "81.95"},
         "method rate; number of expected parameters differs (4 expected, 3 found)"},
    };
    TFinancial f;
    for (const TCallCase& c : cases)
        EXPECT_EQ(f.Call(c.Name, c.Arguments), c.Expected)
            << c.Name << "(" << qPrintable(c.Arguments.join(", ")) << ")";
}

TEST(FinancialFunctions, RateStartsAtTenPercentWithoutAGuess)
{
    TFinancial f;
    // From 1 percent the iteration runs into its trivial root 0; from 10 percent it finds 9.
    EXPECT_EQ(StrToFloatLenient(f.Call("rate", {"3", "25", "81.95", "1"})), 0);
    EXPECT_EQ(f.Call("rate", {"3", "25", "81.95", "0"}), "9");
    EXPECT_EQ(f.Call("rate", {"3", "25", "81.95", ""}), "9");
    // Ten payments of 100 grow to 1500 at about 8.73 percent. Here the guess of 10 is given
    // outright.
    EXPECT_EQ(f.Call("rate", {"10", "100", "1500", "10"}), "8.73");
}

TEST(FinancialFunctions, NumbersAndAmountsInWords)
{
    // The language code may be in capitals or mixed case. With inwords a bad number and an unknown
    // language are both reported, one text after the other, while inlegalwords gives a single
    // message. The amount functions read unreadable text as 0, but an amount too large for a whole
    // number, such as 1e30, is refused with a message.
    const TCallCase cases[] = {
        {"inwords", {"512", "nl"}, "vijfhonderdtwaalf"},
        {"inwords", {"512", "EN"}, "five hundred twelve"},
        {"inwords", {"1995", "Nl"}, "negentienhonderdvijfennegentig"},
        {"inwords", {"12.5", "nl"}, "Entered value is not a valid number."},
        {"inwords", {"5", "fr"}, " Implemented languages are : Dutch(nl), English(en)."},
        {"inwords",
         {"x", "fr"},
         "Entered value is not a valid number. Implemented languages are : Dutch(nl), English(en)."},
        {"inwords", {"99999999999999999999", "nl"}, "Entered value is not a valid number."},
        {"inlegalwords", {"2024", "en"}, "Implemented languages: Dutch (nl)"},
        {"inlegalwords", {"x", "nl"}, "not a correct number"},
        {"inlegalwords", {"1995", "NL"}, "eenduizend negenhonderdvijfennegentig"},
        {"inlegalwords", {"-1001", "nl"}, "min eenduizend een"},
        {"infinancialwords",
         {"2024.35", "euro", "cent", "nl"},
         "tweeduizend vierentwintig euro en vijfendertig cent"},
        {"infinancialwords", {"abc", "euro", "cent", "nl"}, "nul euro en nul cent"},
        {"infinancialwords", {"2024.35", "euro", "cent", "en"}, "Implemented languages: Dutch (nl)"},
        {"infinancialwords", {"1e30", "euro", "cent", "nl"}, "not a correct number"},
        {"inlegalfinancialwords", {"1000", "euro", "cent", "nl"}, "eenduizend euro en nul cent"},
        {"inlegalfinancialwords", {"1e30", "euro", "cent", "nl"}, "not a correct number"},
    };
    TFinancial f;
    for (const TCallCase& c : cases)
        EXPECT_EQ(f.Call(c.Name, c.Arguments), c.Expected)
            << c.Name << "(" << qPrintable(c.Arguments.join(", ")) << ")";
    // Unlike the annuity functions, these raise when an argument is missing.
    EXPECT_THROW(f.Call("inlegalwords", {"1"}), EQorEMParameter);
    EXPECT_THROW(f.Call("infinancialwords", {"1", "euro", "nl"}), EQorEMParameter);
}

TEST(FinancialFunctions, OtherFunctionsRaiseTheCountError)
{
    TFinancial f;
    // These functions take one or two arguments, so three is wrong for each of them.
    for (const char* name : {"round", "trunc", "percentage", "min", "max", "absolute"}) {
        EXPECT_THROW(f.Call(name, {"1", "2", "3"}), EQorEMParameter) << name;
    }
    try {
        f.Call("round", {"1"});
        FAIL() << "no error";
    } catch (const EQorEMParameter& e) {
        EXPECT_EQ(e.Message(), "method round; number of expected parameters differs (2 expected, 1 found)");
    }
}

TEST(FinancialFunctions, AModelCallsThemInExpressions)
{
    TInterviewHost host(QStringLiteral(R"(model money;
graph main;
begin
  node n;
  var amount, monthly, cut, low;
  begin
    amount := 131.22;
    monthly := pmt(7, 3, amount);
    cut := trunc(amount / 3, 1);
    low := min(round(amount, 0), pv(7, 3, 50))
  end;
end.
)"));
    ASSERT_TRUE(host.CompileErrors.isEmpty()) << qPrintable(host.CompileErrors);
    // The functions are added after compiling and before the run. Each one the model calls has to
    // be there, including those used inside other calls.
    host.Engine.ExternalMethods().AddMethod<TQorEMF_PMT>();
    host.Engine.ExternalMethods().AddMethod<TQorEMF_PV>();
    host.Engine.ExternalMethods().AddMethod<TQorEMF_Trunc>();
    host.Engine.ExternalMethods().AddMethod<TQorEMF_Round>();
    host.Engine.ExternalMethods().AddMethod<TQorEMF_Min>();
    ASSERT_TRUE(host.RunToEnd());
    EXPECT_EQ(host.Value("monthly"), "50");
    // 131.22 / 3 is 43.74. Half a unit less is 43.69, which rounds to 43.7.
    EXPECT_EQ(host.Value("cut"), "43.7");
    // The amount rounds to 131, which is less than the present value of 131.22.
    EXPECT_EQ(host.Value("low"), "131");
}
