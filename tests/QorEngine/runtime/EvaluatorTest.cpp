/*
 * Evaluates single expressions of the model language and compares the resulting texts. TEval puts
 * an expression into a small model as the right side of an assignment, adds two test functions and
 * hands only that part of the source tree to the evaluator, so the model itself never runs. Values
 * and statuses that an expression depends on are therefore set directly on the case items before
 * Result is called. Dataset results are texts too, and VisibleW parses them back into the cells of
 * their visible rows.
 */
#include "QorEngine/model/uVarModel.h"
#include "QorEngine/model/uVarModelMethods.h"
#include "tests/QorEngine/InterviewHost.h"

#include <gtest/gtest.h>

namespace {

// Joins its arguments in the order it receives them (last argument first).
class TArgs : public TQorExternalMethodOf<TArgs> {
public:
    static QString Name() { return QStringLiteral("args"); }
    // The tests call args with none up to three arguments, so no single count can be fixed here.
    void Initialize() override { FParameterCount = 0xFFFF; }
    void Execute(const TQorParameters& Parameters, QString& Result) override
    {
        QStringList parts;
        for (const QString& p : Parameters)
            parts.append(p);
        Result = parts.join(u'|');
    }
};

// One argument, tested.
class TOne : public TQorExternalMethodOf<TOne> {
public:
    static QString Name() { return QStringLiteral("one"); }
    void Initialize() override { FParameterCount = QorParameterCount({1}); }
    void Execute(const TQorParameters& Parameters, QString& Result) override
    {
        // The check takes the index of the last argument, not the number of arguments: one(1, 2)
        // passes 1 and is still reported as 2 found. It comes first because the next line needs an
        // argument to exist.
        CheckParameterCount(static_cast<int>(Parameters.size()) - 1);
        Result = Parameters[0];
    }
};

// The expression under test replaces %1 in the first node. The second node offers an item of
// another node, and the graph row gives both the row type of ds and items of another graph. The
// tests reach graphs and nodes by position, so their order matters.
const char* const EvalModel = R"(model m;
graph main;
begin
  node n;
  var a, b, t, r;
  dataset ds: row;
  begin
    r := %1
  end;
  node other;
  var o;
  begin
    o := 1
  end;
end.
graph row;
begin
  node rw;
  var w, v;
  begin
    w := 1
  end;
end.
)";

// Evaluates one expression in node n of the model above.
class TEval {
public:
    explicit TEval(const QString& Expression) : Host(QString::fromUtf8(EvalModel).arg(Expression))
    {
        // Added after the model was compiled, which works because function names are looked up
        // only during evaluation; an unknown name gives no compile error.
        Host.Engine.ExternalMethods().AddMethod<TArgs>();
        Host.Engine.ExternalMethods().AddMethod<TOne>();
    }
    QString Result()
    {
        // The first statement of node n is the assignment to r, and its child 1 is the right side.
        // Evaluating that child gives the value without storing it in r.
        const int start = Host.Model.Graphs[0].Nodes[0].StartStatementIndex;
        Host.Engine.Expression().SetLogTypes(Log().LogTypes());
        return Host.Engine.Expression().DoExpression(Host.Model.Tree->GetItem(start)->GetItem(1));
    }
    // The default status dsInferred makes the item count as known to other nodes; dsTouched
    // doesn't.
    void Set(const QString& Path, const QString& Value, TDataStatus Status = dsInferred)
    {
        TData* item = Host.Data(Path);
        // An ASSERT only leaves this function: the test is marked as failed, but its caller goes
        // on.
        ASSERT_NE(item, nullptr) << qPrintable(Path);
        item->SetValue(Value);
        item->SetStatus(Status);
    }
    TInterviewHost Host;
};

QString Eval(const QString& Expression)
{
    TEval e(Expression);
    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(e.Host.CompileErrors.isEmpty()) << qPrintable(e.Host.CompileErrors);
    return e.Result();
}

// Three rows, iterations 0 to 2, with w = x, y, z and v = 1, 2, 3. Some tests expect this text
// back character for character, so its layout matters too.
const QString Rows =
    QStringLiteral("<dataset name=\"ds\">"
                   "<graph iteration=\"0\" name=\"row\" tuplestatus=\"normal\" visibility=\"visible\">"
                   "<node name=\"rw\"><data name=\"w\">x</data><data name=\"v\">1</data></node></graph>"
                   "<graph iteration=\"1\" name=\"row\" tuplestatus=\"normal\" visibility=\"visible\">"
                   "<node name=\"rw\"><data name=\"w\">y</data><data name=\"v\">2</data></node></graph>"
                   "<graph iteration=\"2\" name=\"row\" tuplestatus=\"normal\" visibility=\"visible\">"
                   "<node name=\"rw\"><data name=\"w\">z</data><data name=\"v\">3</data></node></graph>"
                   "</dataset>");

// The cells w of the visible rows of a dataset text.
QStringList VisibleW(const QString& Text)
{
    std::unique_ptr<TVarModel> model = StringToVarModel(Text);
    // The marker keeps a text that is no dataset apart from a dataset without visible rows, which
    // gives an empty list.
    if (!model)
        return {QStringLiteral("<no dataset>")};
    QStringList cells;
    // External indexes count the visible rows only and have to be mapped to the stored position.
    // With row y hidden, external index 1 stands for internal row 2, z.
    for (int i = 0; i < model->ExternalGraphCount(); ++i)
        cells.append(model->GraphRef(model->GetInternalIndex(i)).Nodes.at(0).Datas.at(0).Value);
    return cells;
}

} // namespace

// Operators choose between number and text by their operands. Plus adds or joins, minus removes
// every occurrence of a text ('banana' - 'an' is ba), and times repeats it by a truncated count,
// so 2.7 gives two copies. Malformed numbers such as '1.2.3' count as 0. The signs = and <>
// compare texts, while <= and >= compare values, so 1 and '1.0' differ under = yet satisfy both
// others.
TEST(Evaluator, ArithmeticAndComparisonOfTexts)
{
    struct Case {
        const char* Expression;
        const char* Expected;
    } cases[] = {
        {"'1' + '2'", "3"},
        {"'a' + 1", "a1"},
        {"'' + 1", "1"},
        {"10 - 4", "6"},
        {"'banana' - 'an'", "ba"},
        {"'banana' - ''", "banana"},
        {"'Banana' - 'b'", "Banana"},
        {"'ab' * 3", "ababab"},
        {"3 * 'ab'", "ababab"},
        {"'ab' * 2.7", "abab"},
        {"'ab' * 0", ""},
        {"'' * 5", "0"},
        {"'a' * 'b'", "a"},
        {"7 / 2", "3.5"},
        {"1 / 3", "0.3333333333333333"},
        {"0.1 + 0.2", "0.30000000000000004"},
        {"1.5 * 2", "3"},
        {"999999999999999 + 1", "1E15"},
        {"123456789 * 1000000", "123456789000000"},
        {"'x' / 2", "x"},
        {"7 div 2", "3"},
        {"-7 div 2", "-3"},
        {"7 mod 3", "1"},
        {"5 mod -2", "1"},
        {"7.9 div 2", "3"},
        {"'1.2.3' + 1", "1"},
        {"'-' + 1", "1"},
        {"-5", "-5"},
        {"-'-5'", "5"},
        {"-''", ""},
        {"-'abc'", "-abc"},
        {"10 > 9", "1"},
        {"'10' > '9'", "1"},
        {"'b' > 'a'", "1"},
        {"'B' > 'a'", "0"},
        {"'abc' < 'abd'", "1"},
        {"1 = '1.0'", "0"},
        {"1 <= '1.0'", "1"},
        {"1 >= '1.0'", "1"},
        {"'x' = 'X'", "0"},
        {"'x' <> 'X'", "1"},
        {"'2-1-2024' > '31-12-2023'", "1"},
        {"'1-2-2024' < '15-1-2024'", "0"},
        {"not 0", "1"},
        {"not 'abc'", "1"},
        {"not ''", "1"},
        {"not 1", "0"},
        {"1 or 0", "1"},
        {"'x' or 'y'", "0"},
        {"1 and 1", "1"},
        {"1 and 'yes'", "0"},
        {"(1 + 2) * 3", "9"},
        {"1 + 2 * 3", "7"},
        {"nil", ""},
        {"nil + 'a'", "a"},
        // A computed whole number compares as its own text.
        {"3 + 4 = '7'", "1"},
        {"3 + 4 = '007'", "0"},
        {"3 + 4 = 7.0", "0"},
        {"'7' = 3 + 4", "1"},
        {"3 - 3 = '-0'", "0"},
        {"3 - 3 = 0", "1"},
        {"2 * 3 <> 3 + 3", "0"},
        {"10 - 11 = '-1'", "1"},
        {"3 + 4 = 'abc'", "0"},
        {"-(3 + 4)", "-7"},
        {"-(3 - 3)", "-0"},
        {"(3 - 3) + 'x'", "0x"},
        {"100000 * 100000 + 1", "10000000001"},
        {"999999999999999 + 0 = '999999999999999'", "1"},
    };
    // Each expression gets a new model and case, so no row of the table can influence the next.
    for (const Case& c : cases)
        EXPECT_EQ(Eval(QString::fromUtf8(c.Expression)), QString::fromUtf8(c.Expected)) << c.Expression;
}

TEST(Evaluator, ZeroDivisorsAnswerTheLeftOperandAndAreLogged)
{
    TLogCapture capture({ltError});
    EXPECT_EQ(Eval("7 / '0'"), "7");
    EXPECT_EQ(Eval("7 / 0.0"), "7");
    EXPECT_EQ(Eval("7 div 0"), "7");
    EXPECT_EQ(Eval("7 mod 0.5"), "7") << "0.5 truncates to 0";
    // One line for each of the four divisions; the left operand comes back instead of an
    // exception.
    EXPECT_EQ(capture.Lines(), QStringList(4, QStringLiteral("Division by zero")));
}

TEST(Evaluator, HugeRepeatCountsAreCut)
{
    const QString s = Eval("'ab' * 100000000000000000000");
    EXPECT_EQ(s.size(), QorOperators::MaxRepeatLength);
    EXPECT_TRUE(s.startsWith("abab"));
    // The dividend is capped at the largest signed 64-bit number, 9223372036854775807, and half of
    // that, truncated, is the expected text.
    EXPECT_EQ(Eval("9223372036854775807999 div 2"), "4611686018427387903") << "saturates, no overflow";
}

TEST(Evaluator, FunctionsGetTheirArgumentsLastFirst)
{
    EXPECT_EQ(Eval("args('a', 'b', 'c')"), "c|b|a");
    EXPECT_EQ(Eval("args()"), "");
    // The nested call is the last argument, so its result y|x comes first, followed by the 2 of 1
    // + 1. The z is joined to the finished text.
    EXPECT_EQ(Eval("args(1 + 1, args('x', 'y')) + 'z'"), "y|x|2z");
    // A reference passes the number of the item or node it names.
    TEval pointers("args(^a, ^other)");
    EXPECT_EQ(pointers.Result(), QStringLiteral("%1|%2")
                                     .arg(pointers.Host.NodeSource("other"))
                                     .arg(pointers.Host.Model.Graphs[0].Nodes[0].Data[0].Index));
}

TEST(Evaluator, AnUnknownFunctionGivesTheEmptyTextAndLeavesItsOperandsAlone)
{
    TLogCapture capture({ltError});
    // The function stands once on each side of the plus. If its arguments 1 and 2 were left
    // behind, one of the sums would pick them up instead of the 5.
    EXPECT_EQ(Eval("5 + nosuch(1, 2)"), "5");
    EXPECT_EQ(Eval("nosuch(1, 2) + 5"), "5");
    EXPECT_TRUE(capture.Contains("Searching external function nosuch but it cannot be found!!"));
}

TEST(Evaluator, AWrongArgumentCountRaisesTheFunctionsMessage)
{
    // Built here and not through Eval, so that the same evaluator is still there after the
    // exception and can be used again.
    TEval e("one(1, 2)");
    try {
        e.Result();
        FAIL() << "no error";
    } catch (const EQorEMParameter& error) {
        EXPECT_EQ(error.Message(), "method one; number of expected parameters differs (1 expected, 2 found)");
    }
    // The evaluator is usable again afterwards.
    EXPECT_EQ(
        e.Host.Engine.Expression().DoExpression(
            e.Host.Model.Tree->GetItem(e.Host.Model.Graphs[0].Nodes[1].StartStatementIndex)->GetItem(1)),
        "1");
}

TEST(Evaluator, VariablesOfTheNodeAndElsewhere)
{
    {
        TEval e("a + o");
        e.Set("n.a", "2", dsTouched);
        e.Set("other.o", "3", dsTouched);
        // The touched o of the other node reads as empty, so the sum is 2 + ''. Once o is inferred
        // as 3 it becomes 5.
        EXPECT_EQ(e.Result(), "2")
            << "a node's own item is read whatever its status; another node's only when known";
        e.Set("other.o", "3", dsInferred);
        EXPECT_EQ(e.Result(), "5");
        e.Set("other.o", "4", dsInterfacedPass);
        EXPECT_EQ(e.Result(), "6");
    }
    {
        // Compared with the empty text, an own item counts only when it is known.
        TEval e("a = ''");
        e.Set("n.a", "left over", dsTouched);
        EXPECT_EQ(e.Result(), "1");
        e.Set("n.a", "left over", dsInferred);
        EXPECT_EQ(e.Result(), "0");
    }
    {
        TEval e("a");
        e.Set("n.a", "left over", dsTouched);
        // The same touched value that counts as empty in the comparison above comes through when
        // it is simply read.
        EXPECT_EQ(e.Result(), "left over");
    }
    {
        TEval e("w");
        e.Set("row.rw.w", "in row", dsInferred);
        EXPECT_EQ(e.Result(), "in row") << "another graph's item at iteration 0";
    }
    // A graph named as a value is its number.
    TEval graph("args(row)");
    EXPECT_EQ(graph.Result(), QString::number(graph.Host.Model.Graphs[1].SourceTreeIndex));
}

TEST(Evaluator, AnItemOfAnIterationByIndex)
{
    TEval e("w[2] + '/' + w[1] + '/' + w");
    // Asking for iteration 2 yields a graph without creating iteration 1, so w[1] reads as empty.
    TGraph* second = e.Host.Case.GetGraphByName(QStringLiteral("row"), 2);
    ASSERT_NE(second, nullptr);
    TData* w2 = second->GetNode(0)->GetDataByName(QStringLiteral("w"));
    w2->SetValue("two");
    w2->SetStatus(dsInferred);
    e.Set("row.rw.w", "zero");
    EXPECT_EQ(e.Result(), "two//zero") << "iteration 1 does not exist";
}

TEST(Evaluator, DatasetCellsRowsAndWholeTexts)
{
    struct Case {
        const char* Expression;
        QString Expected;
    } cases[] = {
        {"ds.rw.w", "x"},
        {"ds[2].rw.w", "z"},
        {"ds[1].rw.v + ds[2].rw.v", "5"},
        {"ds['x'].rw.w", "x"},
        // No such row: the item's whole value, as long as it has visible rows.
        {"ds[7].rw.w", Rows},
        {"ds.rw.W", "x"},
        {"ds.rw", Rows},
        {"ds", Rows},
    };
    for (const Case& c : cases) {
        // An item without an index reads row 0, and so does an index that is no number, such as
        // ['x']. With indexes 1 and 2 the v cells add up to 2 + 3 = 5.
        TEval e(QString::fromUtf8(c.Expression));
        e.Set("n.ds", Rows);
        EXPECT_EQ(e.Result(), c.Expected) << c.Expression;
    }
    TEval row("ds[1]");
    row.Set("n.ds", Rows);
    // An index on the dataset itself gives a dataset again, with only that row visible.
    EXPECT_EQ(VisibleW(row.Result()), QStringList({"y"}));
    TEval none("ds[5]");
    none.Set("n.ds", Rows);
    EXPECT_EQ(VisibleW(none.Result()), QStringList());
}

TEST(Evaluator, SelectKeepsTheRowsWhoseConditionHolds)
{
    // Inside the condition ds.rw.w means the cell of the row being tested, not of row 0. With a =
    // 2, the condition v + a > 3 gives 3, 4 and 5 for the rows, so x drops out. For indexselect
    // only the equality conditions here keep rows: > 'a' keeps none, although x, y and z are all
    // greater.
    struct Case {
        const char* Expression;
        QStringList Visible;
    } cases[] = {
        {"select(ds, ds.rw.w <> 'y')", {"x", "z"}},
        {"select(ds, ds.rw.w = 'x')", {"x"}},
        {"select(ds, ds.rw.v > 1)", {"y", "z"}},
        {"select(ds, ds.rw.v + a > 3)", {"y", "z"}},
        {"select(ds, 0)", {}},
        {"indexselect(ds, ds.rw.w = 'z')", {"z"}},
        {"indexselect(ds, ds.rw.v = a)", {"y"}},
        {"indexselect(ds, ds.rw.w > 'a')", {}},
    };
    for (const Case& c : cases) {
        TEval e(QString::fromUtf8(c.Expression));
        e.Set("n.ds", Rows);
        e.Set("n.a", "2");
        EXPECT_EQ(VisibleW(e.Result()), c.Visible) << c.Expression;
        // The row position and the selecting state are reset after a selection, so they can't
        // carry over into a later expression.
        EXPECT_EQ(e.Host.Engine.Expression().DatasetIteration(), -1);
        EXPECT_FALSE(e.Host.Engine.Expression().Selecting());
    }
    // Nothing to select from: an empty dataset named "empty".
    TEval empty("select(b, 1)");
    EXPECT_EQ(empty.Result(), "<dataset name=\"empty\"></dataset>");
    TEval indexEmpty("indexselect(b, b.x.y = 1)");
    // With nothing to select from, indexselect gives an empty text where select gives an empty
    // dataset.
    EXPECT_EQ(indexEmpty.Result(), "");
}
