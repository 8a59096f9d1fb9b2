/*
 * Implements the general built-in functions of the model language: text, case information,
 * numbers, counters, path queries, regular expressions and starting programs. For each function,
 * Initialize sets its number, argument count and argument kinds, and Execute turns the argument
 * texts into one result text. Arguments arrive in reverse, so Parameters[0] is the last one
 * written in the model, while FParameterPreference follows the written order. Functions that need
 * the case reach it through CaseOf, and some of them change it: setcasename, sequence and initvar.
 * The document opener behind runprocess is shared by the whole process.
 */
#include "QorEngine/functions/uExternalMethodStandard.h"

#include "QorEngine/generators/uTextGenerator.h"
#include "QorEngine/model/uModelDefinitions.h"
#include "QorEngine/model/uVarModel.h"
#include "QorEngine/model/uVarModelMethods.h"
#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uNamePaths.h"
#include "common/StringList.h"
#include "common/qorlib.h"
#include "common/uLog.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace {

// CheckParameterCount takes the highest index and not the number of arguments: three arguments
// give 2, none give -1. The cast comes before the subtraction, so an empty list cannot wrap around
// to a huge unsigned number.
int LastIndex(const TQorParameters& Parameters)
{
    return static_cast<int>(Parameters.size()) - 1;
}

// Turns the case pointer into a reference for functions that cannot work without a case. The check
// has to precede the dereference, and its message names the function that was called.
TDataCase& CaseOf(TDataCase* DataCase, const QString& MethodName)
{
    QorAssert(DataCase != nullptr, Format("method %s; no data case", MethodName));
    return *DataCase;
}

// The general float layout with up to 18 significant digits: no exponent sign for positive
// exponents, no leading zeros in the exponent ("1E20", "1E-5"). The value is computed and
// written in extended precision where the platform has it, as the original runtime did.
QString GeneralText18(long double Value, QChar DecimalSeparator)
{
    // Also catches negative zero, which would otherwise be written as "-0".
    if (Value == 0)
        return QStringLiteral("0");
    // With 18 digits, sign, point and exponent the text stays under 30 characters, so the buffer
    // cannot run out.
    char buffer[96];
    // to_chars ignores the locale and writes a point, which is why the separator can be replaced
    // afterwards.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::general, 18);
    std::string text(buffer, written.ptr);
    const auto e = text.find('e');
    // Reading the exponent as a number drops its plus sign and leading zeros: "1e+20" becomes
    // "1E20" and "1e-05" becomes "1E-5".
    if (e != std::string::npos)
        text = text.substr(0, e) + 'E' + std::to_string(std::atoi(text.c_str() + e + 1));
    QString out = QString::fromLatin1(text.data(), qsizetype(text.size()));
    if (DecimalSeparator != u'.')
        out.replace(u'.', DecimalSeparator);
    return out;
}

// Repeated multiplication by squaring, as the original runtime applies integral exponents.
long double IntPower(long double Base, qint64 Exponent)
{
    // Adding 1 before the sign change keeps the smallest qint64 from overflowing; the 1 is given
    // back in unsigned arithmetic. For -3 this is -(-2) = 2, then 3.
    quint64 y = Exponent < 0 ? quint64(-(Exponent + 1)) + 1 : quint64(Exponent);
    long double base = Base;
    long double result = 1.0L;
    while (y > 0) {
        // An even y is halved while the base is squared; an odd y gives one factor to the result.
        // For 2 to the power 3: y = 3 makes result 2 and y 2, halving makes base 4 and y 1, and
        // the last factor makes 8. The outer test must catch y = 0, because this inner loop would
        // never end on it.
        while ((y & 1) == 0) {
            y >>= 1;
            base *= base;
        }
        --y;
        result *= base;
    }
    // A negative exponent is worked out as a positive one and inverted at the end, so 2 to the
    // power -3 is 1 / 8. Exponent 0 skips the loop and gives 1, for base 0 as well.
    return Exponent < 0 ? 1.0L / result : result;
}

// The graph number of a graph argument. The evaluator hands a graph named without quotes
// over as its source index, so that number is read first; a number that is no graph's
// source index is taken as the graph's Index itself.
int GraphNumber(TDataCase& DataCase, const QString& Text)
{
    const int number = StrToIntOrMinus1(Text);
    // When a number is the source index of one graph and the Index of another, the source index
    // wins.
    if (TGraph* graph = DataCase.GetGraphBySourceIndex(number, 0))
        return graph->Index();
    return number;
}

// Tells titlecase whether the character after Ch starts a word. The soft hyphen (00AD) is tested
// by itself because Unicode files it as a format character, not as punctuation. The apostrophe is
// punctuation, so "o'neil" becomes "O'Neil"; tabs and line breaks do not count as breaks.
bool IsTitleBreak(QChar Ch)
{
    if (Ch == u' ' || Ch.unicode() == 0x00AD)
        return true;
    switch (Ch.category()) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other: return true;
    default: return false;
    }
}

// Stops on a faulty pattern with the reason and its offset. Without this check an invalid
// expression would just match nothing, and a typing error in the model would look like the answer
// 0.
QRegularExpression CheckedExpression(const QString& Pattern)
{
    QRegularExpression expression(Pattern);
    if (!expression.isValid())
        throw Exception(Format("%s at offset %d", expression.errorString(),
                               static_cast<int>(expression.patternErrorOffset())));
    return expression;
}

// Holds the one hook of the process. The local static is created on first use, so the order in
// which files are initialized does not matter, and the reference lets SetOpenDocumentHook assign
// to it. Until then the hook is empty.
TQorEMRunExternalProcess::TOpenDocumentHook& DocumentOpener()
{
    static TQorEMRunExternalProcess::TOpenDocumentHook hook;
    return hook;
}

// True when the named program or document could be started.
bool StartNamed(const QString& FileName, bool Wait)
{
    if (Trim(FileName).isEmpty())
        return false;
    const QString program = ResolveProgram(FileName);
    const QFileInfo info(program);
    // A directory can carry the execute permission too, hence the test for a file. Whatever is not
    // a runnable file goes on to the document opener.
    if (!program.isEmpty() && info.isFile() && info.isExecutable())
        return ShellExecuteWait(program, QStringList(), Wait, false, false);
    const auto& open = DocumentOpener();
    if (!open) {
        Log().AddLog(ltError,
                     Format("runprocess: '%s' is no program, and this program opens no documents", FileName));
        return false;
    }
    // The opener receives just the name, so Wait has an effect for programs but not for documents.
    return open(FileName);
}

} // namespace

// --- texts for the model-editing tools ---------------------------------------------------

#define QOR_TEXTS QOR_METHOD_HELP_TEXTS

// Each entry ties a help text and an example to its class. The examples show the arguments as a
// model writes them, the reverse of what Execute receives.
QOR_TEXTS(TQorEMCopyString, "Returns COUNT characters of TEXT from position INDEX (1 is the first).",
          "a := copystring('Lady Gulliver', 6, 8); Result: Gulliver")
QOR_TEXTS(TQorEMUppercase, "Returns TEXT with the letters a to z in upper case.",
          "a := uppercase('abc'); Result: ABC")
QOR_TEXTS(TQorEMLowercase, "Returns TEXT with the letters A to Z in lower case.",
          "a := lowercase('ABC'); Result: abc")
QOR_TEXTS(TQorEMGetUserName, "Returns the user name of the case.", "a := getusername();")
QOR_TEXTS(TQorEMGetCaseIndex, "Returns the index of the case.", "a := getcaseindex();")
QOR_TEXTS(TQorEMPos, "Returns the position of SEARCHTEXT in TEXT, 0 when it does not occur.",
          "a := pos('world', 'Hello world!'); Result: 7")
QOR_TEXTS(TQorEMLength, "Returns the number of characters of TEXT.", "a := length('abc'); Result: 3")
QOR_TEXTS(TQorEMInitVar, "Gives DATANAME the value VALUE, unless the data has already been used.",
          "initvar('greeting', 'Hello world!');")
QOR_TEXTS(TQorEMReplaceString, "Replaces every SUBSTR_PRE in the text by SUBSTR_POST.",
          "a := replacestring('stone', 'one', 'arch'); Result: starch")
QOR_TEXTS(TQorEMNodeInPath,
          "Returns 1 when the node NODENAME (node, graph.node or graph[iteration].node) "
          "has been passed, else 0.",
          "a := nodeinpath('start');")
QOR_TEXTS(TQorEMElevenTest, "Returns 1 when VALUE passes the eleven test, else 0.",
          "a := eleventest('123456782'); Result: 1")
QOR_TEXTS(TQorEMNumToFormattedstring, "Returns the number formatted with FORMATSTRING, as in a template.",
          "a := numtostring(123456.78, 'N.,2'); Result: 123.456,78")
QOR_TEXTS(TQorEMPower, "Returns BASE raised to EXPONENT.", "a := power(2, 3); Result: 8")
QOR_TEXTS(TQorEMGetCaseName, "Returns the name of the case.", "a := getcasename();")
QOR_TEXTS(TQorEMSetCaseName, "Renames the case and returns the new name.", "a := setcasename('New name');")
QOR_TEXTS(TQorEMRunExternalProcess,
          "Starts the program PATH; with false the model does not wait for it. "
          "Returns -1 when it started, 0 when it did not.",
          "a := runprocess('/usr/bin/program', true);")
QOR_TEXTS(TQorEMSequence, "Returns the next number of the counter SEQUENCENAME, kept in the case.",
          "var a,b,c,d,e;\r\nbegin\r\n   a := sequence('first'); Result: 1\r\n   b := sequence('first'); "
          "Result: 2\r\n   c := sequence('other'); Result: 1\r\n   d := sequence('first'); Result: 3\r\n   "
          "e := sequence('other'); Result: 2\r\nend;")
QOR_TEXTS(TQorEMGetParamByName, "Returns the start parameter NAME, as the host answers it.",
          "a := getparambyname('subject');")
QOR_TEXTS(TQorEMTitleCase, "Returns TEXT with the first letter of every word in upper case.",
          "a := titlecase('van dam'); Result: Van Dam")
QOR_TEXTS(TQorEMTrim, "Returns TEXT without blanks and control characters at both ends.",
          "a := trim(' So what   '); Result: So what")
QOR_TEXTS(TQorEMGetFullName, "Returns the full name of the user, as the host answers it.",
          "a := getfullname();")
QOR_TEXTS(TQorEMRegExMatch, "Returns 1 when the regular expression REGEX matches TEXT, else 0.",
          "a := regexmatch('Hello world!', 'Hello\\s\\w+!'); Result: 1")
QOR_TEXTS(TQorEMRegExAllMatches, "Returns a dataset of every match of REGEX in TEXT with its groups.",
          "ds := regexallmatches('Hello Tom! Hello Dick!', 'Hello (\\w+)!');")
QOR_TEXTS(TQorEMCountGraph, "Returns how many iterations of the graph GRAPHNAME are in the path.",
          "a := graphcount(row);")
QOR_TEXTS(TQorEMLatestIteration, "Returns the iteration of the graph GRAPHNAME passed last, -1 when none.",
          "a := latestiteration(row);")
QOR_TEXTS(TQorEMCreateGuid, "Returns a new GUID.", "a := createguid();")

#undef QOR_TEXTS

// --- copystring, uppercase, lowercase, pos, length, trim, titlecase, replacestring -------

void TQorEMCopyString::Initialize()
{
    // No two functions in this file share an FIndex, and the numbers do not follow the order of
    // the file; a new function needs a number of its own.
    FIndex = 1;
    FParameterCount = QorParameterCount({3});
    // Written order: the text first, then position and count. Execute finds the same three at
    // indexes 2, 1 and 0.
    FParameterPreference = {vtVariable, vtValue, vtValue};
}

void TQorEMCopyString::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(LastIndex(Parameters));
    // For copystring('Lady Gulliver', 6, 8) the list is '8', '6', 'Lady Gulliver'; position 6 is
    // the G, and 8 characters from there give "Gulliver".
    Result = Copy(Parameters[2], StrToIntOrZero(Parameters[1]), StrToIntOrZero(Parameters[0]));
}

void TQorEMUppercase::Initialize()
{
    FIndex = 2;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtVariable};
}

void TQorEMUppercase::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(LastIndex(Parameters));
    Result = UpperCase(Parameters[0]);
}

void TQorEMLowercase::Initialize()
{
    FIndex = 3;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtVariable};
}

void TQorEMLowercase::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(LastIndex(Parameters));
    Result = LowerCase(Parameters[0]);
}

void TQorEMPos::Initialize()
{
    FIndex = 6;
    FParameterCount = QorParameterCount({2});
    // The text to search in comes second here, unlike in copystring and replacestring, where the
    // text is the first argument.
    FParameterPreference = {vtValue, vtVariable};
}

void TQorEMPos::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(LastIndex(Parameters));
    // Pos gets the search text first: 'world' in 'Hello world!' starts after six characters, so
    // the answer is 7.
    Result = QString::number(Pos(Parameters[1], Parameters[0]));
}

void TQorEMLength::Initialize()
{
    FIndex = 7;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtVariable};
}

void TQorEMLength::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(LastIndex(Parameters));
    // size() counts UTF-16 units, so a character outside the basic plane, such as an emoji, counts
    // as 2.
    Result = IntToStr(Parameters[0].size());
}

void TQorEMTrim::Initialize()
{
    FIndex = 20;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtVariable};
}

void TQorEMTrim::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(LastIndex(Parameters));
    Result = Trim(Parameters[0]);
}

void TQorEMTitleCase::Initialize()
{
    FIndex = 19;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtVariable};
}

void TQorEMTitleCase::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(LastIndex(Parameters));
    const QString& text = Parameters[0];
    // Starts from a full copy, so letters inside a word keep their case. The loop reads from text
    // and writes to Result, and since a QChar maps to a single QChar the length stays the same. In
    // 'van dam' index 0 and index 4, the one after the blank, are raised.
    Result = text;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (i == 0 || IsTitleBreak(text[i - 1]))
            Result[i] = text[i].toUpper();
}

void TQorEMReplaceString::Initialize()
{
    FIndex = 9;
    FParameterCount = QorParameterCount({3});
    FParameterPreference = {vtVariable, vtValue, vtValue};
}

void TQorEMReplaceString::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(LastIndex(Parameters));
    const QString& text = Parameters[2];
    const QString& before = Parameters[1];
    // An empty text leaves Result as the caller passed it.
    if (text.isEmpty())
        return;
    // An empty search text has no place to match, so the text is returned unchanged. Otherwise
    // 'stone' with 'one' and 'arch' becomes "starch".
    Result = before.isEmpty() ? text : ReplaceEvery(text, before, Parameters[0]);
}

// --- case information ----------------------------------------------------------------------

void TQorEMGetUserName::Initialize()
{
    FIndex = 4;
    // With no arguments there are no kinds to set, so FParameterPreference is left alone.
    FParameterCount = QorParameterCount({0});
}

void TQorEMGetUserName::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(LastIndex(Parameters));
    Result = CaseOf(FDatacase, Name()).UserName();
}

void TQorEMGetCaseIndex::Initialize()
{
    FIndex = 5;
    FParameterCount = QorParameterCount({0});
}

void TQorEMGetCaseIndex::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(LastIndex(Parameters));
    Result = CaseOf(FDatacase, Name()).Index();
}

void TQorEMGetCaseName::Initialize()
{
    FIndex = 14;
    FParameterCount = QorParameterCount({0});
}

void TQorEMGetCaseName::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(LastIndex(Parameters));
    Result = CaseOf(FDatacase, Name()).Name();
}

void TQorEMSetCaseName::Initialize()
{
    FIndex = 15;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtValue};
}

void TQorEMSetCaseName::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(LastIndex(Parameters));
    TDataCase& dataCase = CaseOf(FDatacase, Name());
    dataCase.SetName(Parameters[0]);
    // The name is read back from the case, so the model gets what the case holds and not merely
    // its own argument.
    Result = dataCase.Name();
}

// --- answered by the host ------------------------------------------------------------------

void TQorEMGetFullName::Initialize()
{
    FIndex = 21;
    FParameterCount = QorParameterCount({0});
}

void TQorEMGetFullName::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(LastIndex(Parameters));
    // FFullName is filled by way of this call, so it may only be read afterwards.
    CallHome();
    Result = FFullName;
}

void TQorEMGetParamByName::Initialize()
{
    FIndex = 18;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtValue};
}

void TQorEMGetParamByName::Execute(const TQorParameters& Parameters, QString& Result)
{
    // The name must be in its field before CallHome, as the host answers for that name;
    // FParamValue holds the answer only after the call.
    FParamName = Parameter(Parameters, 0);
    CallHome();
    Result = FParamValue;
}

// --- numbers ---------------------------------------------------------------------------------

void TQorEMElevenTest::Initialize()
{
    FIndex = 11;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtVariable};
}

void TQorEMElevenTest::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(LastIndex(Parameters));
    Result = PassesElevenTest(Parameters[0]) ? QStringLiteral("1") : QStringLiteral("0");
}

void TQorEMNumToFormattedstring::Initialize()
{
    FIndex = 12;
    FParameterCount = QorParameterCount({2});
    FParameterPreference = {vtVariable, vtValue};
}

void TQorEMNumToFormattedstring::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(LastIndex(Parameters));
    // Borrows the generator that fills templates, so a number formatted in a rule looks like one
    // in a document. The case has to be set before formatting. Generator and description live on
    // the stack and end with this call.
    THelperTextGenerator generator;
    generator.SetDataCase(&CaseOf(FDatacase, Name()));
    TDataDescription description;
    description.SetBaseType(dtInteger);
    Result = generator.DataValueToString(Parameters[1], &description, Parameters[0], dtHTML);
}

void TQorEMPower::Initialize()
{
    FIndex = 13;
    FParameterCount = QorParameterCount({2});
    FParameterPreference = {vtVariable, vtVariable};
}

void TQorEMPower::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(LastIndex(Parameters));
    const long double base = StrToFloatLenient(Parameters[1]);
    const long double exponent = StrToFloatLenient(Parameters[0]);
    long double value;
    // A whole exponent allows a negative base and takes the multiplication route; a fractional one
    // needs std::pow and a base that is not negative.
    if (exponent == std::trunc(exponent)) {
        // IntPower would compute 1 / 0 here, so zero to a negative power is refused first.
        if (base == 0 && exponent < 0)
            throw EZeroDivide(QStringLiteral("Floating point division by zero"));
        // The limit also keeps the cast to qint64 in range; larger whole exponents go to std::pow.
        value = std::fabs(exponent) <= INT_MAX ? IntPower(base, qint64(exponent)) : std::pow(base, exponent);
    } else {
        // A negative base has no real result for a fractional exponent, as in power(-8, 0.5).
        if (base < 0)
            throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
        value = std::pow(base, exponent);
    }
    if (std::isnan(value))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    // A result beyond the range ends as an error and not as the text of infinity. In the other
    // direction there is no error: power(10, -5000) inverts infinity and gives "0".
    if (std::isinf(value))
        throw EOverflow(QStringLiteral("Floating point overflow"));
    // The case is needed just for its decimal separator: with a comma, power(2, -1) gives "0,5".
    Result = GeneralText18(value, CaseOf(FDatacase, Name()).FormatSettings().DecimalSeparator);
}

void TQorEMCreateGuid::Initialize()
{
    FIndex = 27;
    FParameterCount = QorParameterCount({0});
}

void TQorEMCreateGuid::Execute(const TQorParameters&, QString& Result)
{
    // The argument list is ignored here, without a check of its count.
    Result = NewGuidStr();
}

// --- the case's counters, data and path ------------------------------------------------------

void TQorEMSequence::Initialize()
{
    FIndex = 17;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtValue};
}

// The counters live in the case as one text with a name=value line for each. The first call for
// 'first' finds no line, returns 1 and adds "first=1"; the next one finds it, returns 2 and
// rewrites the line. A value that reads as 0 starts again at 1.
void TQorEMSequence::Execute(const TQorParameters& Parameters, QString& Result)
{
    TDataCase& dataCase = CaseOf(FDatacase, Name());
    const QString name = Parameter(Parameters, 0);
    TStringList lines;
    lines.SetText(dataCase.Sequences());
    const int line = lines.IndexOfName(name);
    const int value = (line >= 0 ? StrToIntOrZero(lines.ValueFromIndex(line)) : 0) + 1;
    Result = QString::number(value);
    if (line >= 0)
        lines.SetValueFromIndex(line, Result);
    else
        lines.Add(name + u'=' + Result);
    // lines is a working copy; without writing it back, the next call would hand out the same
    // number again.
    dataCase.SetSequences(lines.Text());
    Log().AddLog(ltDebug, Format("New sequence value %s : %s", name, Result));
}

void TQorEMInitVar::Initialize()
{
    FIndex = 8;
    FParameterCount = QorParameterCount({2});
    FParameterPreference = {vtVariable, vtValue};
}

void TQorEMInitVar::Execute(const TQorParameters& Parameters, QString& Result)
{
    Log().AddLog(ltDebug, QStringLiteral("Executing initvar procedure"));
    CheckParameterCount(LastIndex(Parameters));
    TDataCase& dataCase = CaseOf(FDatacase, Name());
    const QString& dataName = Parameters[1];
    const QString& value = Parameters[0];
    TGraph* graph = dataCase.CurrentGraph();
    const int iteration = graph ? graph->Iteration() : 0;
    Log().AddLog(ltDebug, Format("Executing initvar procedure avalue %s and dataname %s with iteration %d",
                                 value, dataName, iteration));

    TData* item = nullptr;
    QString rest;
    // A name of digits only is an item index within the current node; other text is a path from
    // the case. Without a current graph or node an index finds nothing, and the answer is 0.
    if (IsDigitsOnly(dataName)) {
        TNode* node = graph ? graph->CurrentNode() : nullptr;
        item = node ? node->GetDataByIndex(StrToIntOrZero(dataName)) : nullptr;
    } else {
        item = FindDataByPath(&dataCase, dataName, false, nullptr, rest);
    }
    if (!item) {
        Log().AddLog(ltDebug, Format("did not find the data %s %d", dataName, iteration));
        Result = QStringLiteral("0");
        return;
    }
    // Only an item that is still outside the path may be filled. For any other the existing value
    // is the result, so a model can use the answer in both cases.
    if (item->Status() != dsNotInPath) {
        Log().AddLog(ltDebug,
                     Format("Found it; but it has already been used, hence, no initvar execution (%d %s[%d])",
                            item->Index(), item->Name(), item->Iteration()));
        Result = item->Value();
        return;
    }
    Log().AddLog(ltDebug, Format("Found it; setting %d %s[%d] on avalue %s", item->Index(), item->Name(),
                                 item->Iteration(), value));
    // A rest means that the path goes on past the item found, so the value belongs to a part
    // inside it and is set by the full path. A plain item gets its edited value as well, so that
    // editedvalue returns the same text.
    if (!rest.isEmpty()) {
        SetValueByPath(dataName, value, &dataCase);
    } else {
        item->SetValue(value);
        item->SetEditedValue(value);
    }
    // Takes the item out of dsNotInPath, so a second initvar returns this value and does not
    // overwrite it.
    item->SetStatus(dsInitialized);
    Result = value;
}

void TQorEMNodeInPath::Initialize()
{
    FIndex = 10;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtValue};
}

void TQorEMNodeInPath::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(LastIndex(Parameters));
    TDataCase& dataCase = CaseOf(FDatacase, Name());
    // Set first, because the early returns below for an unknown graph or node rely on it.
    Result = QStringLiteral("0");
    const QString& path = Parameters[0];
    // Splits at the first dot. In 'row[2].start' the graph part is "row[2]" and the node is
    // "start"; a plain 'start' has no graph part.
    const qsizetype dot = path.indexOf(u'.');
    QString graphPart = dot < 0 ? QString() : path.left(dot);
    QString nodeName = dot < 0 ? path : path.mid(dot + 1);
    // With nothing after the dot, as in 'start.', the part before it is taken as the node name.
    if (nodeName.isEmpty() && !graphPart.isEmpty()) {
        nodeName = graphPart;
        graphPart.clear();
    }
    QString graphName = graphPart;
    int iteration = 0;
    const qsizetype open = graphPart.indexOf(u'[');
    if (graphPart.endsWith(u']') && open >= 0) {
        // The length leaves out both brackets and what precedes them: "row[2]" has 6 characters
        // and its bracket at 3, so 6 - 3 - 2 = 1 character is read, the 2. Without brackets the
        // iteration stays 0.
        iteration = StrToIntOrMinus1(graphPart.mid(open + 1, graphPart.size() - open - 2));
        graphName = graphPart.left(open);
    }
    // An unreadable iteration names no graph; it must not make an iteration -1.
    TGraph* graph =
        !graphName.isEmpty() && iteration >= 0 ? dataCase.GetGraphByName(graphName, iteration) : nullptr;
    // Reached for a bare node name and also for a graph that was not found; in both cases the node
    // is looked up in the current graph.
    if (!graph)
        graph = dataCase.CurrentGraph();
    if (!graph) {
        Log().AddLog(ltDebug, Format("Graph '%s' niet gevonden", graphName));
        return;
    }
    TNode* node = graph->GetNodeByName(nodeName);
    if (!node) {
        Log().AddLog(ltDebug, Format("Node '%s' niet gevonden", nodeName));
        return;
    }
    if (node->Status() == nsInPath)
        Result = QStringLiteral("1");
}

void TQorEMCountGraph::Initialize()
{
    FIndex = 24;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtValue};
}

void TQorEMCountGraph::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(LastIndex(Parameters));
    TDataCase& dataCase = CaseOf(FDatacase, Name());
    const QString& graphName = Parameters[0];
    const bool byIndex = IsIntegerStr(graphName);
    const int graphIndex = byIndex ? GraphNumber(dataCase, graphName) : -1;
    int count = 0;
    // Each iteration is a graph object of its own with the same Index and name, so counting
    // objects counts iterations. If 'row' has three iterations and one is not in the path, the
    // answer is 2.
    for (int i = 0; i < dataCase.GraphCount(); ++i) {
        const TGraph* graph = dataCase.GetGraph(i);
        if (graph->Status() != gsInPath)
            continue;
        if (byIndex ? graph->Index() == graphIndex : SameText(graph->Name(), graphName))
            ++count;
    }
    Result = QString::number(count);
}

void TQorEMLatestIteration::Initialize()
{
    FIndex = 26;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtValue};
}

void TQorEMLatestIteration::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(LastIndex(Parameters));
    TDataCase& dataCase = CaseOf(FDatacase, Name());
    const QString& graphName = Parameters[0];
    // Stays -1 for an unknown name, so that the search below is not given a graph to find.
    int graphIndex = -1;
    if (IsIntegerStr(graphName)) {
        graphIndex = GraphNumber(dataCase, graphName);
    } else if (TGraph* graph = dataCase.GetGraphByName(graphName, 0)) {
        graphIndex = graph->Index();
    }
    Result = QStringLiteral("-1");
    const auto& path = dataCase.Pathlist();
    // Walks back from the newest path item and stops at the first hit, so the answer is the
    // iteration passed last and not the highest one: after row[1] and then row[0] it is 0.
    for (auto item = path.rbegin(); item != path.rend(); ++item) {
        // A path item points to a node or to a data item; for data, the node it belongs to
        // decides. An item with neither is skipped.
        const TNode* node = (*item)->Node ? (*item)->Node : ((*item)->Data ? (*item)->Data->Node() : nullptr);
        if (node && node->Graph() && node->Graph()->Index() == graphIndex) {
            Result = QString::number(node->Graph()->Iteration());
            return;
        }
    }
}

// --- regular expressions -----------------------------------------------------------------------

void TQorEMRegExMatch::Initialize()
{
    FIndex = 22;
    FParameterCount = QorParameterCount({2});
    FParameterPreference = {vtVariable, vtValue};
}

void TQorEMRegExMatch::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(LastIndex(Parameters));
    const QRegularExpression expression = CheckedExpression(Parameters[0]);
    // The pattern may match anywhere in the text; a test of the whole text needs ^ and $ in the
    // pattern.
    Result = expression.match(Parameters[1]).hasMatch() ? QStringLiteral("1") : QStringLiteral("0");
}

void TQorEMRegExAllMatches::Initialize()
{
    FIndex = 23;
    FParameterCount = QorParameterCount({2});
    FParameterPreference = {vtVariable, vtValue};
}

void TQorEMRegExAllMatches::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(LastIndex(Parameters));
    const QRegularExpression expression = CheckedExpression(Parameters[0]);
    // Builds a dataset within a dataset: one tregexmatch graph per match, whose allgroups item
    // holds the groups as a dataset in text form. 'Hello (\w+)!' on 'Hello Tom! Hello Dick!' gives
    // two graphs, the first with the groups "Hello Tom!" and "Tom". Without a match the outer
    // dataset is written with no graphs.
    TVarModel matches;
    auto found = expression.globalMatch(Parameters[1]);
    while (found.hasNext()) {
        const QRegularExpressionMatch match = found.next();
        TVarModel groups;
        // Group 0 is the whole match. The loop ends at the last group that captured something, so
        // with optional groups at the end the number of entries can differ from match to match.
        for (int group = 0; group <= match.lastCapturedIndex(); ++group) {
            groups.AddGraph(QStringLiteral("tregexgroup"), tsNormal, tvVisible, -1);
            groups.AddNode(QStringLiteral("group"));
            groups.AddData(QStringLiteral("match"), match.captured(group));
        }
        // These calls name no parent, so their order is what puts the data in the node and the
        // node in the graph.
        matches.AddGraph(QStringLiteral("tregexmatch"), tsNormal, tvVisible, -1);
        matches.AddNode(QStringLiteral("match"));
        matches.AddData(QStringLiteral("allgroups"), VarModelToString(&groups));
    }
    Result = VarModelToString(&matches);
}

// --- starting programs -----------------------------------------------------------------------

void TQorEMRunExternalProcess::SetOpenDocumentHook(TOpenDocumentHook Hook)
{
    // Replaces an earlier hook; an empty one switches the opening of documents off again.
    DocumentOpener() = std::move(Hook);
}

const TQorEMRunExternalProcess::TOpenDocumentHook& TQorEMRunExternalProcess::OpenDocumentHook()
{
    return DocumentOpener();
}

void TQorEMRunExternalProcess::Initialize()
{
    FIndex = 16;
    FParameterCount = QorParameterCount({2});
    FParameterPreference = {vtValue, vtValue};
}

void TQorEMRunExternalProcess::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(LastIndex(Parameters));
    // This answer stands when the case is updating: nothing is started then, so a recalculation
    // does not launch the program again. It differs from both -1 and 0, so a model can tell a
    // skipped start from a failed one.
    Result = QStringLiteral("1");
    if (CaseOf(FDatacase, Name()).Updating())
        return;
    const bool wait = TextToBool(Parameters[0]);
    // Parameters[1] is the path, written first in the model, and Parameters[0] the wait flag.
    Result = StartNamed(Parameters[1], wait) ? QStringLiteral("-1") : QStringLiteral("0");
}
