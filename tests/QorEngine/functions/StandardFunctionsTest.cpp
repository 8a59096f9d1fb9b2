/*
 * Drives the engine's standard text, number, sequence, regular-expression and path functions and
 * compares their textual answers with expected values. Direct tests go through TStandard, which
 * joins a case fixture to a registry: Call puts the arguments in evaluator order, looks the method
 * up for that case, executes it and returns the result text. The case and the registry live as
 * long as the TStandard, so counters, statuses, host answers and format settings left by one call
 * are seen by the next, and the order of statements within a test matters. The last test takes the
 * same functions through a compiled model, where the engine makes the calls.
 */
#include "QorEngine/functions/uExternalMethodStandard.h"
#include "QorEngine/generators/uTextGenerator.h"
#include "QorEngine/model/uVarModel.h"
#include "QorEngine/model/uVarModelMethods.h"
#include "common/uLog.h"
#include "tests/QorEngine/CaseFixture.h"
#include "tests/QorEngine/InterviewHost.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Serves both TStandard and the engine in RunInAModel, so direct calls and model calls find the
// same classes. The place in this list is not the index a method reports: pos is registered
// eleventh but answers 6 to Index().
void AddStandardMethods(TQorExternalMethods& Registry)
{
    Registry.AddMethod<TQorEMCopyString>();
    Registry.AddMethod<TQorEMTrim>();
    Registry.AddMethod<TQorEMUppercase>();
    Registry.AddMethod<TQorEMTitleCase>();
    Registry.AddMethod<TQorEMLowercase>();
    Registry.AddMethod<TQorEMGetUserName>();
    Registry.AddMethod<TQorEMGetFullName>();
    Registry.AddMethod<TQorEMGetCaseIndex>();
    Registry.AddMethod<TQorEMGetCaseName>();
    Registry.AddMethod<TQorEMSetCaseName>();
    Registry.AddMethod<TQorEMPos>();
    Registry.AddMethod<TQorEMRegExMatch>();
    Registry.AddMethod<TQorEMRegExAllMatches>();
    Registry.AddMethod<TQorEMCountGraph>();
    Registry.AddMethod<TQorEMLatestIteration>();
    Registry.AddMethod<TQorEMLength>();
    Registry.AddMethod<TQorEMInitVar>();
    Registry.AddMethod<TQorEMNodeInPath>();
    Registry.AddMethod<TQorEMElevenTest>();
    Registry.AddMethod<TQorEMReplaceString>();
    Registry.AddMethod<TQorEMRunExternalProcess>();
    Registry.AddMethod<TQorEMNumToFormattedstring>();
    Registry.AddMethod<TQorEMGetParamByName>();
    Registry.AddMethod<TQorEMSequence>();
    Registry.AddMethod<TQorEMPower>();
    Registry.AddMethod<TQorEMCreateGuid>();
}

// Calls the functions as the evaluator does: arguments in the author's order are handed
// over last argument first.
struct TStandard {
    // Declared before Registry and therefore destroyed after it, so the case still exists while
    // the registry is being torn down.
    TCaseFixture F;
    TQorExternalMethods Registry;

    TStandard() { AddStandardMethods(Registry); }

    // Looks a method up by its script name for the fixture's case. Repeated lookups yield the same
    // object; tests rely on that to read ParamName() after a call and to compare the senders a
    // host received.
    TQorExternalMethod* Method(const QString& Name)
    {
        TQorExternalMethod* method = Registry.Find(Name, &F.Case);
        EXPECT_NE(method, nullptr) << qPrintable(Name);
        return method;
    }
    QString Call(const QString& Name, std::vector<QString> Arguments = {})
    {
        // The vector is a copy, so the caller's table row keeps its order. copystring with {"Lady
        // Gulliver", "6", "8"} is executed with {"8", "6", "Lady Gulliver"}.
        std::reverse(Arguments.begin(), Arguments.end());
        QString result;
        Method(Name)->Execute(Arguments, result);
        return result;
    }
};

// Matches on a part of a line, so an expected text need not account for anything the log puts
// before or after it.
bool Logged(TLogCapture& Log, const QString& Text)
{
    const QStringList lines = Log.Lines();
    return std::any_of(lines.begin(), lines.end(), [&Text](const QString& l) { return l.contains(Text); });
}

// One table row: the script name, the arguments in the author's order (Call reverses them) and the
// exact result. Numbers and truth values are written as text because Execute answers with a
// QString.
struct TCallCase {
    const char* Name;
    std::vector<QString> Arguments;
    QString Expected;
};

} // namespace

TEST(StandardFunctions, TheTableAsRegistered)
{
    TStandard s;
    struct TRow {
        const char* Name;
        int Index;
        // Accepted argument counts as plain numbers; the loop below turns them into the bit set
        // that ParameterCount() returns.
        std::vector<int> Counts;
        // Expected preferences for the leading arguments only; positions beyond this list are
        // expected to be vtVariable.
        std::vector<TQorValueType> Kinds;
    };
    const TRow rows[] = {
        {"copystring", 1, {3}, {vtVariable, vtValue, vtValue}},
        {"pos", 6, {2}, {vtValue, vtVariable}},
        {"getfullname", 21, {0}, {}},
        {"runprocess", 16, {2}, {vtValue, vtValue}},
        {"power", 13, {2}, {vtVariable, vtVariable}},
        {"latestiteration", 26, {1}, {vtValue}},
        {"createguid", 27, {0}, {}},
    };
    for (const TRow& row : rows) {
        TQorExternalMethod* m = s.Method(QString::fromLatin1(row.Name));
        EXPECT_EQ(m->Index(), row.Index) << row.Name;
        // Each accepted count n sets bit n: three arguments give 1 << 3 = 8, and a function
        // without arguments gives 1 << 0 = 1, so "takes none" differs from an empty set.
        TQorParameterCount counts = 0;
        for (int n : row.Counts)
            counts |= TQorParameterCount(1u << n);
        EXPECT_EQ(m->ParameterCount(), counts) << row.Name;
        // Four positions are checked whatever the function takes. For pos, which has two
        // arguments, positions 2 and 3 must still answer with the default vtVariable.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(m->ParameterPreference(i),
                      i < int(row.Kinds.size()) ? row.Kinds[std::size_t(i)] : vtVariable)
                << row.Name << " argument " << i;
        EXPECT_FALSE(m->IsProcedure());
    }
    EXPECT_EQ(TQorEMRunExternalProcess::Class().ParameterList, "Path,name,arguments\r\nfalse = do not wait");
    EXPECT_TRUE(TQorEMSequence::Class().Example.startsWith("var a,b,c,d,e;\r\nbegin\r\n"));
}

// The copystring rows fix its edges: positions count from one, so 6 and 8 cut "Gulliver" out of
// "Lady Gulliver". A start of 0 acts like 1, a start past the end gives the empty text, a count of
// 9 is cut down to what is left, and unreadable numbers give the empty text instead of an error.
// pos is case-sensitive and answers 0 both for no match and for an empty search text.
TEST(StandardFunctions, TextFunctions)
{
    TStandard s;
    // length counts UTF-16 units, so "a" plus one emoji is 3. titlecase starts a new word after a
    // space, quote, hyphen, underscore, bracket or soft hyphen, but not after a tab. replacestring
    // goes through the text once and does not look at its own output: "aaa" with "aa" to "a" gives
    // "aa", not "a". The eleventest rows fit the weights 9 down to 2 and then -1: 123456782 sums
    // to 154 = 14 * 11, while 123456789 gives 147, which 11 does not divide.
    const TCallCase cases[] = {
        {"copystring", {"Lady Gulliver", "6", "8"}, "Gulliver"},
        {"copystring", {"abc", "0", "2"}, "ab"},
        {"copystring", {"abc", "5", "2"}, ""},
        {"copystring", {"abc", "2", "9"}, "bc"},
        {"copystring", {"abc", "2", "0"}, ""},
        {"copystring", {"abc", "x", "y"}, ""},
        {"pos", {"world", "Hello world!"}, "7"},
        {"pos", {"", "abc"}, "0"},
        {"pos", {"World", "Hello world!"}, "0"},
        {"uppercase", {QString::fromUtf8("straße é")}, QString::fromUtf8("STRAßE é")},
        {"lowercase", {QString::fromUtf8("ÉCOLE Ab")}, QString::fromUtf8("École ab")},
        {"length", {QString::fromUtf8("a\xF0\x9F\x98\x80")}, "3"},
        {"length", {""}, "0"},
        {"trim", {" So what   "}, "So what"},
        {"trim", {"\t\r\n\t"}, ""},
        {"titlecase", {"o'neil-smith van dam"}, "O'Neil-Smith Van Dam"},
        {"titlecase",
         {QString::fromUtf8("éen (twee) ABC x_y mid\u00ADword")},
         QString::fromUtf8("Éen (Twee) ABC X_Y Mid\u00ADWord")},
        {"titlecase", {"a\tb"}, "A\tb"},
        {"replacestring", {"stone", "one", "arch"}, "starch"},
        {"replacestring", {"aaa", "aa", "a"}, "aa"},
        {"replacestring", {"abc", "", "x"}, "abc"},
        {"replacestring", {"", "a", "x"}, ""},
        {"replacestring", {"aXa", "a", "aa"}, "aaXaa"},
        {"eleventest", {"123456782"}, "1"},
        {"eleventest", {"123456789"}, "0"},
    };
    for (const TCallCase& c : cases)
        EXPECT_EQ(s.Call(QString::fromLatin1(c.Name), c.Arguments), c.Expected)
            << c.Name << "(" << qPrintable(QStringList(c.Arguments.begin(), c.Arguments.end()).join(", "))
            << ")";
}

// In a number format the N is followed by the thousands sign, the decimal sign and the number of
// decimals. "N.,2" turns 123456.78 into 123.456,78; "_" leaves out the grouping; a final "-"
// replaces the fraction, which is dropped and not rounded, hence 123,456.- and not 123,457.-.
// Without a number of decimals the value keeps its own. Parts joined by ":" apply in turn: "l:u1"
// first lowers the text and then raises its first letter.
TEST(StandardFunctions, NumbersAndFormats)
{
    TStandard s;
    // An empty format still converts line breaks: a typed backslash-n, CR LF and LF each become
    // <br/>. Text that is no number, or a format that is not understood, comes back unchanged.
    // power reads a comma as a decimal sign too ("2,5" squared is 6.25), takes unreadable text as
    // 0, writes up to 18 significant digits and changes to an exponent for large and small
    // results, such as 1E20 and 1E-5.
    const TCallCase cases[] = {
        {"numtostring", {"123456.78", "N.,2"}, "123.456,78"},
        {"numtostring", {"123456.78", "N,.-"}, "123,456.-"},
        {"numtostring", {"123456.78", "n,.2"}, "123,456.78"},
        {"numtostring", {"50000", "N.,2"}, "50.000,00"},
        {"numtostring", {"1234", "N.,"}, "1.234"},
        {"numtostring", {"1234.5", "N_,"}, "1234,5"},
        {"numtostring", {"12.345", "N_.1"}, "12.3"},
        {"numtostring", {"0.5", "N.,2"}, "0,50"},
        {"numtostring", {"-0.5", "N.,2"}, "-0,50"},
        {"numtostring", {"-1234567", "N."}, "-1.234.567"},
        {"numtostring", {"999", "N,"}, "999"},
        {"numtostring", {"12.5", "N.,2 "}, "12,50"},
        {"numtostring", {"abc", "X"}, "abc"},
        {"numtostring", {"1234", "N?"}, "1234"},
        {"numtostring", {"1234", ""}, "1234"},
        {"numtostring", {"one\\ntwo\r\nthree\nfour", ""}, "one<br/>two<br/>three<br/>four"},
        {"numtostring", {"GROTE MARKT", "l:u1"}, "Grote markt"},
        {"numtostring", {"grote markt", "a1"}, "Grote Markt"},
        {"numtostring", {"1234", "N.:u"}, "1.234"},
        {"power", {"2", "3"}, "8"},
        {"power", {"-8", "3"}, "-512"},
        {"power", {"2", "0.5"}, "1.41421356237309505"},
        {"power", {"2", "-2"}, "0.25"},
        {"power", {"2,5", "2"}, "6.25"},
        {"power", {"10", "20"}, "1E20"},
        {"power", {"10", "-5"}, "1E-5"},
        {"power", {"0", "0"}, "1"},
        {"power", {"10", "-1"}, "0.1"},
        {"power", {"-2", "-3"}, "-0.125"},
        {"power", {"x", "2"}, "0"},
    };
    for (const TCallCase& c : cases)
        EXPECT_EQ(s.Call(QString::fromLatin1(c.Name), c.Arguments), c.Expected)
            << c.Name << "(" << qPrintable(QStringList(c.Arguments.begin(), c.Arguments.end()).join(", "))
            << ")";

    // Changed only after the table, since the rows above expect a point and use the same case.
    s.F.Case.FormatSettings().DecimalSeparator = u',';
    EXPECT_EQ(s.Call("power", {"2", "-1"}), "0,5") << "the case's decimal separator";
}

// Covers the formats of numtostring that need more than the value, then calls the generator
// directly for output kinds the script function does not reach here.
TEST(StandardFunctions, NumToStringDatesAndEnumerationTexts)
{
    TStandard s;
    TDataDescription colour, other, later;
    colour.SetName(QStringLiteral("kleur"));
    colour.NewEnumeration()->Add(QStringLiteral("1"), QStringLiteral("rood"), false);
    other.SetName(QStringLiteral("maat"));
    other.NewEnumeration()->Add(QStringLiteral("1"), QStringLiteral("klein"), false);
    // Shares its name with colour and comes later in the list. Code 1 of "kleur" must then read
    // "groen" and not "rood", so the last description of a name wins.
    later.SetName(QStringLiteral("kleur"));
    later.NewEnumeration()->Add(QStringLiteral("1"), QStringLiteral("groen"), false);
    s.F.Case.AllDataDescriptions() = {&colour, &other, &later};

    // Serial 45000 counts days from 30 December 1899 and is 15 March 2023, the same day as the
    // typed date in the next row. Text that is no date is returned as it is, but a datades lookup
    // that fails on the code, the name or a missing name gives the empty text.
    const TCallCase cases[] = {
        {"numtostring", {"45000", "dtformat"}, "15 maart 2023"},
        {"numtostring", {"15-3-2023", "dtformat"}, "15 maart 2023"},
        {"numtostring", {"no date", "dtformat"}, "no date"},
        {"numtostring", {"", "dtformat"}, ""},
        {"numtostring", {"1", "datades:kleur"}, "groen"},
        {"numtostring", {"1", "datades:maat"}, "klein"},
        {"numtostring", {"2", "datades:maat"}, ""},
        {"numtostring", {"1", "datades:nosuch"}, ""},
        {"numtostring", {"1", "datades"}, ""},
    };
    for (const TCallCase& c : cases)
        EXPECT_EQ(s.Call(QString::fromLatin1(c.Name), c.Arguments), c.Expected)
            << c.Name << "(" << qPrintable(QStringList(c.Arguments.begin(), c.Arguments.end()).join(", "))
            << ")";

    // The other output kinds and booleans, as the document generators use them.
    THelperTextGenerator generator;
    // Must run before SetDataCase: without a case the generator raises an assertion error, and
    // after the next line that state is gone.
    EXPECT_THROW(generator.DataValueToString("x", nullptr, "", dtHTML), EAssertionFailed);
    generator.SetDataCase(&s.F.Case);
    TDataDescription truth;
    truth.SetBaseType(dtBoolean);
    EXPECT_EQ(generator.DataValueToString("1", &truth, "", dtHTML), "waar");
    EXPECT_EQ(generator.DataValueToString("0", &truth, "u", dtHTML), "NIET WAAR");
    // The same line break takes the form of its target: \par with CR LF in RTF, and a {qor:br/}
    // marker for Word.
    EXPECT_EQ(generator.DataValueToString("a\\nb", nullptr, "", dtRTF), "a\\par\r\nb");
    EXPECT_EQ(generator.DataValueToString("a\nb", nullptr, "", dtWord), "a{qor:br/}b");
    TDataDescription money;
    // The precision of the description supplies the decimals when the format names none: "N.,"
    // makes 0.5 into "0,50" here, while 1234 without a description stays "1.234".
    money.SetPrecision(2);
    EXPECT_EQ(generator.DataValueToString("0.5", &money, "N.,", dtHTML), "0,50");
    EXPECT_EQ(generator.DataValueToString("1234", nullptr, "N.,", dtHTML), "1.234");
}

// Invalid operations, overflow and division by zero surface as separate exception types and not as
// a result text. The overflow is tried with a whole and with a fractional exponent.
TEST(StandardFunctions, PowerRaisesFloatingPointFaults)
{
    TStandard s;
    EXPECT_THROW(s.Call("power", {"-8", "0.5"}), EInvalidOp);
    EXPECT_THROW(s.Call("power", {"10", "5000"}), EOverflow);
    EXPECT_THROW(s.Call("power", {"10", "5000.5"}), EOverflow);
    EXPECT_THROW(s.Call("power", {"0", "-1"}), EZeroDivide);
    try {
        s.Call("power", {"-2", "1.5"});
        // Reached only when power returned normally; the expected exception jumps past it to the
        // handler, where the message text is compared as well.
        FAIL() << "no error";
    } catch (const EInvalidOp& e) {
        EXPECT_EQ(e.Message(), "Invalid floating point operation");
    }
}

TEST(StandardFunctions, ArgumentCountsAreTestedExceptWhereArgumentsAreReadFromTheEnd)
{
    TStandard s;
    try {
        s.Call("copystring", {"abc", "1"});
        FAIL() << "no error";
    } catch (const EQorEMParameter& e) {
        EXPECT_EQ(e.Message(),
                  "method copystring; number of expected parameters differs (3 expected, 2 found)");
    }
    // Sixteen arguments are more than any function in this list accepts, so the count test must
    // throw before the method works with the values.
    for (const char* name : {"uppercase", "getusername", "initvar", "runprocess", "regexmatch", "nodeinpath",
                             "getfullname", "graphcount", "power", "numtostring"})
        EXPECT_THROW(s.Call(QString::fromLatin1(name), std::vector<QString>(16, "1")), EQorEMParameter)
            << name;

    // sequence('a','b') advances b; a missing argument reads as the empty text.
    EXPECT_EQ(s.Call("sequence", {"a", "b"}), "1");
    // The answer 2 proves that the call before advanced "b" and not "a". Without arguments the
    // counter of the empty name is used, which starts at 1.
    EXPECT_EQ(s.Call("sequence", {"b"}), "2");
    EXPECT_EQ(s.Call("sequence", {}), "1");
    // The surplus arguments are ignored; 36 characters are 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(s.Call("createguid", {"x", "y"}).size(), 36);
    s.Call("getparambyname", {"first", "second"});
    // The cast reads state that Call left behind, which works because the registry returns the
    // object that was just executed. "second" is the last argument as the author wrote them.
    EXPECT_EQ(static_cast<TQorEMGetParamByName*>(s.Method("getparambyname"))->ParamName(), "second");
}

TEST(StandardFunctions, SequencesLiveInTheCase)
{
    // Set up before the first call, so that the debug line of a new sequence value is captured.
    TLogCapture log({ltDebug});
    TStandard s;
    EXPECT_EQ(s.Call("sequence", {"first"}), "1");
    EXPECT_EQ(s.Call("sequence", {"first"}), "2");
    EXPECT_EQ(s.Call("sequence", {"other"}), "1");
    EXPECT_EQ(s.Call("sequence", {"first"}), "3");
    EXPECT_EQ(s.Call("sequence", {"FIRST"}), "4") << "names compare without regard to case";
    // "FIRST" advanced the existing counter and did not add a line: the list keeps the first
    // spelling, whereas the log line shows the name as the caller gave it.
    EXPECT_EQ(s.F.Case.Sequences(), "first=4\r\nother=1\r\n");
    EXPECT_TRUE(Logged(log, "New sequence value FIRST : 4"));

    // Loads counters in the form Sequences() writes. 41 goes on to 42; the unreadable "x" counts
    // as 0, so the next value is 1.
    s.F.Case.SetSequences(QStringLiteral("kept=41\r\nbroken=x\r\n"));
    EXPECT_EQ(s.Call("sequence", {"kept"}), "42") << "a counter read back from a saved case goes on";
    EXPECT_EQ(s.Call("sequence", {"broken"}), "1");

    // The same registry is used with another case. The answer 1 shows that the counters belong to
    // the case and not to the method or the registry.
    TCaseFixture fresh;
    QString result;
    s.Registry.Find("sequence", &fresh.Case)->Execute(std::vector<QString>{"kept"}, result);
    EXPECT_EQ(result, "1") << "a new case starts afresh";
}

TEST(StandardFunctions, CaseInformationAndRenaming)
{
    TStandard s;
    // Three different values, so a function that answered with a neighbouring property would be
    // noticed.
    s.F.Case.SetUserName(QStringLiteral("jdevries"));
    s.F.Case.SetIndex(QStringLiteral("17"));
    s.F.Case.SetName(QStringLiteral("Kapvergunning"));
    EXPECT_EQ(s.Call("getusername"), "jdevries");
    EXPECT_EQ(s.Call("getcaseindex"), "17");
    EXPECT_EQ(s.Call("getcasename"), "Kapvergunning");
    EXPECT_EQ(s.Call("setcasename", {"Nieuwe naam"}), s.F.Case.Name());
    EXPECT_EQ(s.F.Case.Name(), s.Call("getcasename"));
    EXPECT_EQ(s.Call("getcasename"), "Nieuwe naam");

    const QString guid = s.Call("createguid");
    // The anchors exclude braces around the GUID, and the character classes exclude lower-case
    // digits.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(guid)
                    .hasMatch())
        << qPrintable(guid);
    EXPECT_NE(s.Call("createguid"), guid);
}

TEST(StandardFunctions, HostAnswersThroughTheCallBack)
{
    TStandard s;
    EXPECT_EQ(s.Call("getfullname"), "") << "no handler: the empty text";
    EXPECT_EQ(s.Call("getparambyname", {"subject"}), "");

    QList<TObject*> senders;
    QString askedFor;
    // The handler captures senders and askedFor by reference, and the case that holds it outlives
    // both locals. It tells the functions apart by the type of the sender and writes its answer
    // into the method object, from where Execute takes the result.
    s.F.Case.SetOnMethodCallingHome([&](TObject* Sender) {
        senders.append(Sender);
        if (auto* full = dynamic_cast<TQorEMGetFullName*>(Sender))
            full->SetFullName(QStringLiteral("Jan de Vries"));
        if (auto* param = dynamic_cast<TQorEMGetParamByName*>(Sender)) {
            askedFor = param->ParamName();
            param->SetParamValue(param->ParamName() == u"subject" ? QStringLiteral("4711") : QString());
        }
    });
    EXPECT_EQ(s.Call("getfullname"), "Jan de Vries");
    EXPECT_EQ(s.Call("getparambyname", {"subject"}), "4711");
    EXPECT_EQ(askedFor, "subject") << "the name is stored before the host is asked";
    // Two calls give two entries, in call order, and each sender is the very object the registry
    // hands out for that name.
    EXPECT_EQ(senders, QList<TObject*>({s.Method("getfullname"), s.Method("getparambyname")}));

    // A host that ignores the function leaves its last answer standing.
    s.F.Case.SetOnMethodCallingHome([](TObject*) {});
    EXPECT_EQ(s.Call("getfullname"), "Jan de Vries");
    EXPECT_EQ(s.Call("getparambyname", {"other"}), "4711");
}

TEST(StandardFunctions, RegularExpressions)
{
    TStandard s;
    EXPECT_EQ(s.Call("regexmatch", {"Hello world!", "Hello\\s\\w+!"}), "1");
    EXPECT_EQ(s.Call("regexmatch", {"Say Hello world!", "Hello"}), "1") << "unanchored";
    EXPECT_EQ(s.Call("regexmatch", {"hello world!", "Hello"}), "0") << "case matters";
    EXPECT_THROW(s.Call("regexmatch", {"abc", "(unclosed"}), Exception);
    EXPECT_THROW(s.Call("regexallmatches", {"abc", "[z-a]"}), Exception);

    // The result is a dataset in text form, so it is parsed back before it is inspected: one graph
    // iteration per match, holding one node with one item.
    auto rows = StringToVarModel(s.Call("regexallmatches", {"Hello Tom! Hello Dick!", "Hello (\\w+)!"}));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->Name(), "");
    ASSERT_EQ(rows->GraphCount(), 2);
    // Indexed by match and then by group: group 0 is the whole match, group 1 the name in the
    // brackets.
    const QString expected[2][2] = {{"Hello Tom!", "Tom"}, {"Hello Dick!", "Dick"}};
    for (int r = 0; r < 2; ++r) {
        const TGraphRec row = rows->GetGraph(r);
        EXPECT_EQ(row.Name, "tregexmatch");
        EXPECT_EQ(row.Iteration, r);
        EXPECT_EQ(row.TupleStatus, tsNormal);
        EXPECT_EQ(row.TupleVisibility, tvVisible);
        ASSERT_EQ(row.Nodes.size(), 1u);
        EXPECT_EQ(row.Nodes[0].Name, "match");
        ASSERT_EQ(row.Nodes[0].Datas.size(), 1u);
        EXPECT_EQ(row.Nodes[0].Datas[0].Name, "allgroups");
        // The item's value is itself a dataset in text form, with one iteration per group; it
        // needs a second parse.
        auto groups = StringToVarModel(row.Nodes[0].Datas[0].Value);
        ASSERT_TRUE(groups);
        ASSERT_EQ(groups->GraphCount(), 2);
        for (int g = 0; g < 2; ++g) {
            EXPECT_EQ(groups->GetGraph(g).Name, "tregexgroup");
            EXPECT_EQ(groups->GetNode(0).Name, "group");
            EXPECT_EQ(groups->GetData(g, 0, 0).Name, "match");
            EXPECT_EQ(groups->GetData(g, 0, 0).Value, expected[r][g]);
        }
    }

    auto plain = StringToVarModel(s.Call("regexallmatches", {"Hello Tom! Hello Dick!", "Hello \\w+!"}));
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->GraphCount(), 2);
    EXPECT_EQ(StringToVarModel(plain->GetData(1, 0, 0).Value)->GraphCount(), 1) << "group 0 only";

    auto none = StringToVarModel(s.Call("regexallmatches", {"nothing here", "\\d+"}));
    ASSERT_TRUE(none) << "no match is still a dataset";
    EXPECT_EQ(none->GraphCount(), 0);
    auto empty = StringToVarModel(s.Call("regexallmatches", {"ab", "x*"}));
    ASSERT_TRUE(empty);
    // x* matches nothing before "a", before "b" and at the end of "ab", which makes 3 rows. Each
    // empty match has to move on one place, or the search would not end.
    EXPECT_EQ(empty->GraphCount(), 3) << "empty matches advance";
}

TEST(StandardFunctions, NodesAndGraphsOnThePath)
{
    TLogCapture log({ltDebug});
    TStandard s;
    TCaseFixture& f = s.F;
    // Builds a path by hand. Iterations 0 and 1 of row are in the path and iteration 2 is only
    // touched, so graphcount of row is 2. The node of iteration 0 is left out of the path, which
    // separates row.fields (0) from row[1].fields (1). For sub only the graph is in the path, so
    // it is counted while sub.n answers 0.
    f.Main->SetStatus(gsInPath);
    f.Start->SetStatus(nsInPath);
    f.Row->SetStatus(gsInPath);
    TGraph* row1 = f.Case.CopyGraphIteration(f.Row, 1);
    row1->SetStatus(gsInPath);
    row1->GetNode(0)->SetStatus(nsInPath);
    TGraph* row2 = f.Case.CopyGraphIteration(f.Row, 2);
    row2->SetStatus(gsTouched);
    f.Sub->SetStatus(gsInPath);

    // Graph names ignore case, and digits are read as a graph number: "30" answers the same as
    // "row". These rows run before anything is on the path list, which is why latestiteration
    // gives -1 even for sub.
    const TCallCase cases[] = {
        {"nodeinpath", {"start"}, "1"},
        {"nodeinpath", {"second"}, "0"},
        {"nodeinpath", {"nosuchgraph.start"}, "1"},
        {"nodeinpath", {"start."}, "1"},
        {"nodeinpath", {"main.start"}, "1"},
        {"nodeinpath", {"row.fields"}, "0"},
        {"nodeinpath", {"row[1].fields"}, "1"},
        {"nodeinpath", {"sub.n"}, "0"},
        {"graphcount", {"row"}, "2"},
        {"graphcount", {"ROW"}, "2"},
        {"graphcount", {"30"}, "2"},
        {"graphcount", {"1"}, "1"},
        {"graphcount", {"2"}, "1"},
        {"graphcount", {"main"}, "1"},
        {"graphcount", {"sub"}, "1"},
        {"graphcount", {"nosuch"}, "0"},
        {"latestiteration", {"sub"}, "-1"},
    };
    for (const TCallCase& c : cases)
        EXPECT_EQ(s.Call(QString::fromLatin1(c.Name), c.Arguments), c.Expected)
            << c.Name << "(" << qPrintable(c.Arguments[0]) << ")";

    EXPECT_EQ(s.Call("nodeinpath", {"nosuch"}), "0");
    EXPECT_TRUE(Logged(log, "Node 'nosuch' niet gevonden"));
    // Kept for comparison, since looking for an iteration must not add one when the text between
    // the brackets is no number.
    const int graphs = f.Case.GraphCount();
    EXPECT_EQ(s.Call("nodeinpath", {"row[x].fields"}), "0");
    EXPECT_EQ(f.Case.GraphCount(), graphs) << "an unreadable iteration makes no graph";

    // From here on the order of the list counts: iteration 1 of row was passed first, start after
    // it.
    f.Case.AddToPathList(row1->GetNode(0));
    f.Case.AddToPathList(f.Start);
    EXPECT_EQ(s.Call("latestiteration", {"row"}), "1");
    EXPECT_EQ(s.Call("latestiteration", {"30"}), "1") << "the evaluator's number of the graph";
    EXPECT_EQ(s.Call("latestiteration", {"1"}), "0");
    EXPECT_EQ(s.Call("latestiteration", {"main"}), "0");
    EXPECT_EQ(s.Call("latestiteration", {"nosuch"}), "-1");
    // Puts iteration 0 of row behind iteration 1. The answer goes from 1 to 0, so latestiteration
    // means the one passed last and not the highest number.
    f.Case.AddToPathList(f.Row->GetNode(0));
    EXPECT_EQ(s.Call("latestiteration", {"row"}), "0") << "the last item passed counts";

    // In the fixture an unknown graph name still finds start; a case without graphs answers 0 and
    // logs the graph as not found.
    TDataCase empty;
    QString result;
    s.Registry.Find("nodeinpath", &empty)->Execute(std::vector<QString>{"x.start"}, result);
    EXPECT_EQ(result, "0");
    EXPECT_TRUE(Logged(log, "Graph 'x' niet gevonden"));
}

TEST(StandardFunctions, InitVarSetsAnItemOnce)
{
    TLogCapture log({ltDebug});
    TStandard s;
    TCaseFixture& f = s.F;
    // The status decides whether initvar may write: a and b are not in the path and can be set,
    // while c counts as touched and must keep its value.
    f.A->SetStatus(dsNotInPath);
    f.B->SetStatus(dsNotInPath);
    f.C->SetStatus(dsTouched);

    EXPECT_EQ(s.Call("initvar", {"a", "Hello world!"}), "Hello world!");
    EXPECT_EQ(f.A->Value(), "Hello world!");
    EXPECT_EQ(f.A->EditedValue(), "Hello world!");
    EXPECT_EQ(f.A->Status(), dsInitialized);
    EXPECT_TRUE(
        Logged(log, "Executing initvar procedure avalue Hello world! and dataname a with iteration 0"));
    EXPECT_TRUE(Logged(log, "Found it; setting 11 a[0] on avalue Hello world!"));

    // The first call left the status at dsInitialized, which bars the second. The answer is the
    // value that stands, not the one offered.
    EXPECT_EQ(s.Call("initvar", {"a", "again"}), "Hello world!") << "a second initvar changes nothing";
    EXPECT_EQ(s.Call("initvar", {"second.c", "new"}), "see") << "an item the user touched stays";
    EXPECT_EQ(f.C->Value(), "see");
    EXPECT_TRUE(Logged(log, "Found it; but it has already been used, hence, no initvar execution (21 c[0])"));

    EXPECT_EQ(s.Call("initvar", {"12", "by index"}), "by index") << "digits name an item of the current node";
    EXPECT_EQ(f.B->Value(), "by index");
    // An item that cannot be found, by name or by number, answers "0" and raises no error.
    EXPECT_EQ(s.Call("initvar", {"nosuch", "x"}), "0");
    EXPECT_TRUE(Logged(log, "did not find the data nosuch 0"));
    EXPECT_EQ(s.Call("initvar", {"99", "x"}), "0");

    // A cell of a dataset variable.
    auto m = GraphToVarModel(&f.Case, QStringLiteral("row"));
    // Adds a second row like the first, so index 1 exists and row 0 can show that its neighbour
    // was left alone.
    m->AddGraphLikeFirst();
    f.Ds->SetValue(VarModelToString(m.get()));
    f.Ds->SetStatus(dsNotInPath);
    EXPECT_EQ(s.Call("initvar", {"ds.fields[1].x", "cell"}), "cell");
    // The status belongs to the whole variable: setting one cell marks ds itself as initialized.
    EXPECT_EQ(f.Ds->Status(), dsInitialized);
    auto reread = StringToVarModel(f.Ds->Value());
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->GetData(1, 0, 0).Value, "cell");
    EXPECT_EQ(reread->GetData(0, 0, 0).Value, "");
}

TEST(StandardFunctions, RunProcessStartsOnlyNamedPrograms)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString marker = dir.filePath("marker");
    const QString program = dir.filePath("run.sh");
    {
        // The inner block closes the file before it is run; the text is then on disk and the
        // script is not still open for writing.
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("#!/bin/sh\necho ran >> '" + marker + "'\n").toUtf8());
    }
    // The execute permission is what sets this file apart from letter.txt, which gets none and is
    // treated as a document.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString document = dir.filePath("letter.txt");
    {
        QFile file(document);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("a letter");
    }

    TLogCapture log({ltError});
    TStandard s;
    s.F.Case.SetUpdating(true);
    // While the case is updating the answer is "1" and nothing runs. Further on, "-1" stands for
    // started or opened and "0" for failed.
    EXPECT_EQ(s.Call("runprocess", {program, "true"}), "1");
    EXPECT_FALSE(QFile::exists(marker)) << "nothing starts while the case is updating";

    s.F.Case.SetUpdating(false);
    EXPECT_EQ(s.Call("runprocess", {program, "true"}), "-1");
    // Can be checked at once only because the second argument "true" makes the call wait for the
    // program to end.
    EXPECT_TRUE(QFile::exists(marker)) << "with wait the program has ended";

    // The text is one file name: nothing is split off as arguments, nothing goes to a shell.
    EXPECT_EQ(s.Call("runprocess", {program + " ; touch " + dir.filePath("evil"), "true"}), "0");
    EXPECT_FALSE(QFile::exists(dir.filePath("evil")));
    EXPECT_EQ(s.Call("runprocess", {"", "true"}), "0");

    EXPECT_EQ(s.Call("runprocess", {document, "false"}), "0") << "no opener: a document is not opened";
    EXPECT_TRUE(
        Logged(log, "runprocess: '" + document + "' is no program, and this program opens no documents"));

    QStringList opened;
    // The hook belongs to the class and not to a method object, and it refers to the local list
    // opened. It has to be cleared before this test ends.
    TQorEMRunExternalProcess::SetOpenDocumentHook([&opened](const QString& Name) {
        opened.append(Name);
        return Name.endsWith(".txt");
    });
    EXPECT_EQ(s.Call("runprocess", {document, "false"}), "-1");
    EXPECT_EQ(s.Call("runprocess", {dir.filePath("missing.doc"), "false"}), "0");
    // The missing file was handed to the hook as well, so its existence is left for the opener to
    // judge; the false it returns becomes the "0" above.
    EXPECT_EQ(opened, QStringList({document, dir.filePath("missing.doc")}));
    EXPECT_EQ(s.Call("runprocess", {program, "true"}), "-1") << "a program is never handed to the opener";
    EXPECT_EQ(opened.size(), 2);
    TQorEMRunExternalProcess::SetOpenDocumentHook({});
}

TEST(StandardFunctions, RunInAModel)
{
    // The model repeats cases from the tests above, now with arguments the evaluator works out,
    // such as the joined text given to pos. start runs through to later, which calls sub once
    // before it asks about the path.
    TInterviewHost host(QStringLiteral(R"(model standard;
graph main;
begin
  node start;
  var a, b, c, e, f, h;
  begin
    a := copystring('Lady Gulliver', 6, 8);
    b := sequence('n');
    b := sequence('n');
    c := numtostring(123456.78, 'N.,2');
    initvar('e', 'first');
    initvar('e', 'second');
    f := pos('world', 'Hello ' + 'world!');
    h := power(2, 10);
    goto later
  end;
  node later;
  var g, k, l, m;
  begin
    call sub;
    g := graphcount(sub);
    l := latestiteration(sub);
    m := graphcount('nosuch');
    k := nodeinpath('start')
  end;
end.
graph sub;
begin
  node only;
  var v;
  begin
    v := 'in sub'
  end;
end.
)"));
    ASSERT_TRUE(host.CompileErrors.isEmpty()) << qPrintable(host.CompileErrors);
    // The model has compiled by now without these methods in the engine; they must be registered
    // before the run, which looks them up.
    AddStandardMethods(host.Engine.ExternalMethods());
    ASSERT_TRUE(host.RunToEnd());
    EXPECT_EQ(host.Value("a"), "Gulliver");
    EXPECT_EQ(host.Value("b"), "2");
    EXPECT_EQ(host.Value("c"), "123.456,78");
    EXPECT_EQ(host.Value("e"), "first");
    EXPECT_EQ(host.Value("f"), "7");
    EXPECT_EQ(host.Value("h"), "1024");
    EXPECT_EQ(host.Value("g"), "1") << "a graph named without quotes arrives as its number";
    // One call of sub makes iteration 0 the latest, while graphcount answers 1 for the same single
    // pass.
    EXPECT_EQ(host.Value("l"), "0");
    EXPECT_EQ(host.Value("m"), "0");
    EXPECT_EQ(host.Value("k"), "1");
    EXPECT_EQ(host.Case.Sequences(), "n=2\r\n");
}
