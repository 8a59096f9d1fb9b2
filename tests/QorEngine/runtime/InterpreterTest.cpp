/*
 * Runs small models, written as raw text, through the interpreter and checks what is left behind:
 * item values, node and graph statuses, the order of questions, and the errors raised or logged. A
 * host object compiles the model on construction; a test then scripts answers or alters the
 * compiled tree or the case, runs, and reads the results back by name. Calls to the note method go
 * into one list shared by the tests, which each THost empties, so a test must read it before
 * building another THost. A log capture has to exist before the run whose errors it collects.
 */
#include "QorEngine/language/uQorParser.h"
#include "QorEngine/model/uVarModel.h"
#include "QorEngine/model/uVarModelMethods.h"
#include "QorEngine/runtime/uEngineErrors.h"
#include "tests/QorEngine/InterviewHost.h"

#include <gtest/gtest.h>

namespace {

// Records the arguments of every call, as received (last argument first).
QList<QStringList> NoteCalls;
// Reachable from a model as note. It appends to the shared NoteCalls list, so a test sees both how
// often it was called and with which evaluated arguments.
class TNote : public TQorExternalMethodOf<TNote> {
public:
    static QString Name() { return QStringLiteral("note"); }
    void Initialize() override { FParameterCount = 0xFFFF; }
    void Execute(const TQorParameters& Parameters, QString& Result) override
    {
        NoteCalls.append(QStringList(Parameters.begin(), Parameters.end()));
        Result = QStringLiteral("dropped");
    }
};

// Needs a number and says so otherwise.
class TNeedsNumber : public TQorExternalMethodOf<TNeedsNumber> {
public:
    static QString Name() { return QStringLiteral("needsnumber"); }
    void Initialize() override { FParameterCount = QorParameterCount({1}); }
    void Execute(const TQorParameters& Parameters, QString& Result) override
    {
        // The value handed over is the index of the last argument, not the count: 0 for one
        // argument, 1 for two.
        CheckParameterCount(static_cast<int>(Parameters.size()) - 1);
        bool ok = false;
        Parameters[0].toInt(&ok);
        // The check needs the whole text to be an integer, so 'abc' raises and '7' passes. The
        // exception is a plain Exception rather than an EEngineError, so a test has to catch it
        // itself.
        if (!ok)
            throw Exception(QStringLiteral("needsnumber: '%1' is no number").arg(Parameters[0]));
        Result = Parameters[0];
    }
};

// Compiles the source through the base constructor, then adds the two test methods to its own
// engine. The methods are added after compiling, so a model that uses them must compile without
// knowing them.
class THost : public TInterviewHost {
public:
    explicit THost(const char* Source) : TInterviewHost(QString::fromUtf8(Source))
    {
        // EXPECT is used because the fatal ASSERT macros return from the function and cannot be
        // used in a constructor. A model with compile errors is therefore reported, yet the test
        // goes on with it.
        EXPECT_TRUE(CompileErrors.isEmpty()) << qPrintable(CompileErrors);
        Engine.ExternalMethods().AddMethod<TNote>();
        Engine.ExternalMethods().AddMethod<TNeedsNumber>();
        // The list is global, so without this the calls of an earlier test would show up in the
        // next comparison.
        NoteCalls.clear();
    }
    // The first node of the kind inside a node's statements.
    TSourceTreeNode* Find(const QString& NodeName, std::initializer_list<TSourceTreeNodeType> Sequence)
    {
        // Graphs are searched in model order and the first node with this name decides, even if
        // the sequence is not found inside it. Give nodes distinct names in models that use this.
        // An unknown name gives nullptr, which the callers do not test for.
        for (const TCompiledGraph& graph : std::as_const(Model.Graphs))
            for (const TCompiledNode& node : graph.Nodes)
                if (node.Name == NodeName)
                    return FindNodeBySequence(Model.Tree->GetItem(node.SourceTreeIndex), Sequence);
        return nullptr;
    }
};

// Runs the host until it raises; the message of the numbered error.
QString RaisedBy(TInterviewHost& Host)
{
    try {
        Host.RunToEnd();
    } catch (const EEngineError& e) {
        return e.Message();
    }
    // A marker text instead of an empty one makes a failed comparison show plainly that the run
    // finished without raising.
    return QStringLiteral("<nothing raised>");
}

} // namespace

// Covers assignment, if with and without branches, nested blocks, repeat, procedure calls, goto,
// call and lock in one run. Each branch leaves its own text, so a wrong turn shows up in a value.
TEST(Interpreter, EveryStatementKindRunsToTheEnd)
{
    // The loop over n makes three rounds and leaves 3. The goto jumps over node skipped, so s
    // stays empty. Node next calls sub and then reads v, an item of the other graph, by its bare
    // name; that works only because the call has finished by then.
    THost host(R"(model kinds;
graph main;
begin
  node start;
  var a, b, c, d, e, n, m;
  begin
    ;
    a := 1;
    if a = 1 then b := 'then' else b := 'else';
    if a = 2 then b := 'no' else begin c := 'else block'; d := 'second' end;
    if a = 1 then ;
    if a = 2 then else ;
    begin e := 'nested'; begin end end;
    n := 0;
    repeat n := n + 1 until n = 3;
    repeat m := 'ran' until n = 3;
    note('x', a, n * 2);
    note;
    nosuchprocedure(1);
    goto next
  end;
  node skipped;
  var s;
  begin
    s := 'never'
  end;
  node next;
  var f;
  begin
    call sub;
    f := v + '!';
    lock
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
)");
    ASSERT_TRUE(host.RunToEnd());
    EXPECT_EQ(host.Engine.RequestState(), erEnd);
    EXPECT_EQ(host.Value("a"), "1");
    EXPECT_EQ(host.Value("b"), "then");
    EXPECT_EQ(host.Value("c"), "else block");
    EXPECT_EQ(host.Value("d"), "second");
    EXPECT_EQ(host.Value("e"), "nested") << "a nested block runs";
    EXPECT_EQ(host.Value("n"), "3");
    EXPECT_EQ(host.Value("m"), "") << "a repeat whose condition holds on arrival runs its body zero times";
    // The call passes 'x', a = 1 and n * 2 = 6, recorded in reverse as 6, 1, x. There is a single
    // entry, since the bare note adds none, and the unknown nosuchprocedure(1) does not stop the
    // run either.
    EXPECT_EQ(NoteCalls, QList<QStringList>({{"6", "1", "x"}})) << "a bare procedure name does nothing";
    EXPECT_EQ(host.Value("s"), "");
    EXPECT_EQ(host.Value("f"), "in sub!");
    EXPECT_TRUE(host.Case.Locked());
    EXPECT_EQ(host.Node("main", "start")->Status(), nsInPath);
    EXPECT_EQ(host.Node("main", "skipped")->Status(), nsNotInPath);
    EXPECT_EQ(host.Node("main", "next")->Status(), nsInPath);
    EXPECT_EQ(host.Graph("main")->Status(), gsInPath);
    EXPECT_EQ(host.Graph("sub")->Status(), gsInPath);
    EXPECT_EQ(host.Data("a")->Status(), dsInferred);
}

// Numbers the engine computes must read back exactly as the text a user would have typed,
// whichever operator or method uses them next.
TEST(Interpreter, ComputedWholeNumbersReadBackAsTheirTexts)
{
    // Four rounds of 1250 bring a to 5000. It then equals the text '5000', is joined to 'x' as
    // 5000x because 'x' is no number, and divides by 3 to 1666 with the remainder dropped.
    THost host(R"(model sums;
graph main;
begin
  node start;
  var a, b, c, d, e, t;
  begin
    a := 0;
    repeat a := a + 1250 until a = 5000;
    b := a = '5000';
    c := a + 'x';
    d := a;
    e := -a;
    t := a div 3;
    note(a, t)
  end;
end.
)");
    ASSERT_TRUE(host.RunToEnd());
    EXPECT_EQ(host.Value("a"), "5000");
    EXPECT_EQ(host.Value("b"), "1");
    EXPECT_EQ(host.Value("c"), "5000x");
    EXPECT_EQ(host.Value("d"), "5000");
    EXPECT_EQ(host.Value("e"), "-5000");
    EXPECT_EQ(host.Value("t"), "1666");
    EXPECT_EQ(NoteCalls, QList<QStringList>({{"1666", "5000"}}));
    // A text set over a number replaces it.
    host.Data("a")->SetValue(QStringLiteral("007"));
    // 007 must stay a text: as the number 7 it would lose its zeros when read back. IntegerValue
    // therefore has to return false here and not report the earlier 5000.
    qint64 number = 0;
    EXPECT_FALSE(host.Data("a")->IntegerValue(number));
    EXPECT_EQ(host.Value("a"), "007");
}

// The condition is tested before each round, unlike Pascal's repeat, which tests after it. The
// nested loops check that the inner one starts afresh on each round of the outer one.
TEST(Interpreter, RepeatTestsItsConditionOnEveryArrival)
{
    // Since '(' + i is already text, adding j joins the digits instead of summing: i = 2 and j = 1
    // give (21). Resetting j matters: without it the second outer round would start from j = 1 and
    // give only (22).
    THost host(R"(model loops;
graph main;
begin
  node n;
  var i, j, trace;
  begin
    i := 0;
    trace := '';
    repeat
      i := i + 1;
      j := 0;
      repeat j := j + 1; trace := trace + '(' + i + j + ')' until j >= i
    until i = 3
  end;
end.
)");
    ASSERT_TRUE(host.RunToEnd());
    EXPECT_EQ(host.Value("trace"), "(11)(21)(22)(31)(32)(33)");
}

// A plain call to a graph that has ended does nothing, while callnext creates and runs a further
// iteration. An index after the name picks the iteration directly.
TEST(Interpreter, CallRunsAGraphOnceAndCallnextTheNextIteration)
{
    THost host(R"(model calls;
graph main;
begin
  node start;
  var k;
  begin
    k := 0;
    call once;
    call once;
    repeat callnext item; k := k + 1 until k = 3;
    call item[4 + 1]
  end;
end.
graph once;
begin
  node o;
  var times;
  begin
    times := times + 1
  end;
end.
graph item;
begin
  node i;
  var seen;
  begin
    seen := 'x'
  end;
end.
)");
    ASSERT_TRUE(host.RunToEnd());
    EXPECT_EQ(host.Value("times"), "1") << "the second call finds the graph ended";
    // Three callnext statements make iterations 0, 1 and 2, and item[4 + 1] makes 5. The
    // iterations in between are not created, which the check on 3 confirms.
    for (int it : {0, 1, 2, 5}) {
        ASSERT_NE(host.Graph("item", it), nullptr) << it;
        EXPECT_EQ(host.Graph("item", it)->Status(), gsInPath) << it;
        EXPECT_EQ(host.Value("item.i.seen", it), "x") << it;
        EXPECT_EQ(host.Graph("item", it)->CalledFrom(), "main[0].start.") << it;
    }
    EXPECT_EQ(host.Graph("item", 3), nullptr);
    EXPECT_EQ(host.Value("k"), "3");
}

// A question ends Run with erGetData and leaves the position on the asking statement. The next Run
// resumes there and passes only once the item has been answered.
TEST(Interpreter, QuestionsStopTheRunAndAnsweredOnesPass)
{
    THost host(R"(model questions;
graph main;
begin
  node n;
  var q, r;
  begin
    ask q;
    r := q + '!';
    interface q
  end;
end.
)");
    host.Engine.Run();
    EXPECT_EQ(host.Engine.RequestState(), erGetData);
    TData* q = host.Waiting();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Name(), "q");
    // The position must still be the ask statement, the first IO statement of the node. Had it
    // moved on, the next run would compute r from an empty q.
    EXPECT_EQ(host.Case.CurrentGraph()->CurrentNode()->CurrentStatementIndex(),
              host.Find("n", {snIO_statement})->Index());
    // Run again without an answer: it stops at the same question.
    host.Engine.Run();
    EXPECT_EQ(host.Waiting(), q);
    q->SetValue("yes");
    // The value and the status are set together, as an answering host would do. With this status
    // both the ask and the later interface statement on q let the run pass.
    q->SetStatus(dsInterfacedPass);
    host.Engine.Run();
    EXPECT_EQ(host.Engine.RequestState(), erEnd);
    EXPECT_EQ(host.Value("r"), "yes!");
}

// Going back to a node already on the path makes its questions count as unanswered again, so the
// old value does not slip through and cause an endless jump between the two nodes.
TEST(Interpreter, GotoBackToANodeOnThePathAsksAgain)
{
    THost host(R"(model again;
graph main;
begin
  node ask_age;
  var age;
  begin
    ask age;
    goto check
  end;
  node check;
  var ok;
  begin
    if age < 18 then goto ask_age;
    ok := 'adult ' + age
  end;
end.
)");
    // Answers are taken in order. The first, 12, is under 18 and sends the run back to ask_age;
    // the second, 40, gets through and gives 'adult 40'.
    host.Script("age", {"12", "40"});
    ASSERT_TRUE(host.RunToEnd());
    EXPECT_EQ(host.Asked(), QStringList({"age", "age"}));
    EXPECT_EQ(host.Value("ok"), "adult 40");
}

// With runto the run heads for its target without stopping at questions on the way, but the
// target's own question is asked. Aiming at a node already on the path goes back to it.
TEST(Interpreter, RuntoPassesTheQuestionsOnTheWayAndGoesBackToANodeOnThePath)
{
    THost host(R"(model running;
graph main;
begin
  node first;
  var q1;
  begin
    ask q1;
    runto last;
    goto middle
  end;
  node middle;
  var q2;
  begin
    ask q2;
    goto last
  end;
  node last;
  var q3;
  begin
    ask q3;
    if q3 = 'back' then runto first
  end;
end.
)");
    // The run asks q1 (a), runs to last without asking q2, and asks q3. The answer 'back' returns
    // it to first, where q1 is asked again (a2), then q3 again, and c ends the run.
    host.Script("q1", {"a", "a2"});
    host.Script("q3", {"back", "c"});
    ASSERT_TRUE(host.RunToEnd());
    EXPECT_EQ(host.Asked(), QStringList({"q1", "q3", "q1", "q3"}));
    EXPECT_EQ(host.Value("q1"), "a2");
    EXPECT_EQ(host.Value("q3"), "c");
    // The proceeding state must be switched off on arrival; if it stayed on, later questions could
    // be passed over unasked.
    EXPECT_FALSE(host.Engine.GetIsProceeding());
}

// Assigning to a row past the end adds the rows up to it. Added rows are empty: the statements of
// the row graph, such as w := 1, are not run for them.
TEST(Interpreter, DatasetRowsAreAddedUpToTheAssignedRow)
{
    // Writing row 2 while only row 0 exists adds rows 1 and 2. Row 1 then gets only v, so its w
    // stays empty. Reading ds.r.W without an index gives row 0, and the case of the letter does
    // not matter.
    THost host(R"(model rows;
graph main;
begin
  node n;
  var t, u;
  dataset ds: row;
  begin
    ds[0].r.w := 'first';
    ds[2].r.w := 'third';
    ds[1].r.v := ds[0].r.w + '!';
    t := ds[2].r.w;
    u := ds.r.W
  end;
end.
graph row;
begin
  node r;
  var w, v;
  begin
    w := 1
  end;
end.
)");
    ASSERT_TRUE(host.RunToEnd());
    // The item holds its dataset as text, so it has to be parsed before single cells can be
    // checked.
    std::unique_ptr<TVarModel> model = StringToVarModel(host.Value("ds"));
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->GraphCount(), 3);
    // Data 0 is w and data 1 is v, in the order the row graph declares them.
    const auto cell = [&](int row, int data) {
        return model->GraphRef(row).Nodes.at(0).Datas.at(data).Value;
    };
    EXPECT_EQ(cell(0, 0), "first");
    EXPECT_EQ(cell(1, 0), "");
    EXPECT_EQ(cell(1, 1), "first!");
    EXPECT_EQ(cell(2, 0), "third");
    EXPECT_EQ(model->GraphRef(2).Name, "row");
    EXPECT_EQ(model->GraphRef(2).TupleStatus, tsNew);
    EXPECT_EQ(host.Value("t"), "third");
    EXPECT_EQ(host.Value("u"), "first");
    EXPECT_EQ(host.Data("ds")->Status(), dsInferred);
}

// A failed dataset assignment is logged, not raised, and the run carries on with the next
// statement. That makes it different from the numbered errors that end a run.
TEST(Interpreter, DatasetAssignmentsThatFailAreLoggedAndLeaveTheItem)
{
    // Of the failing assignments, a[1] logs two lines: first that a is no dataset and gets no row,
    // then that the cell is not found. The far row is refused by the limit of 100000 rows past the
    // end, before anything is added.
    THost host(R"(model rows;
graph main;
begin
  node n;
  var a, after;
  dataset ds: row;
  begin
    ds[0].r.w := 'kept';
    ds[0].nosuch.w := 'x';
    a := ds;
    a[1].r.w := 'y';
    ds[999999999].r.w := 'far';
    after := 'went on'
  end;
end.
graph row;
begin
  node r;
  var w;
  begin
    w := 1
  end;
end.
)");
    TLogCapture capture({ltError});
    ASSERT_TRUE(host.RunToEnd());
    const QString loc = "graph main, node n";
    EXPECT_EQ(
        capture.Lines(),
        QStringList({"Error 1010; " + loc +
                         "; Dataset manipulatie faalt, ds.nosuch.w. De foutmelding is Error 1009; " + loc +
                         "; Waarde aanpassen in de dataset ds is niet gelukt, want node nosuch en data w "
                         "zijn niet gevonden",
                     "Error 1013; " + loc +
                         "; De dataset a blijkt helemaal geen dataset te zijn, daarom kan geen "
                         "rij worden toegevoegd",
                     "Error 1010; " + loc +
                         "; Dataset manipulatie faalt, a.r.w. De foutmelding is Error 1009; " + loc +
                         "; Waarde aanpassen in de dataset a is niet gelukt, want node r en data w zijn niet "
                         "gevonden",
                     "Error 1010; " + loc +
                         "; Dataset manipulatie faalt, ds.r.w. De foutmelding is row 999999999 "
                         "lies more than 100000 rows past the end"}));
    // The copy in a was taken while ds had its one row. If the two are still equal at the end,
    // neither the failed write to a nor the far write to ds changed anything.
    EXPECT_EQ(VarModelToString(StringToVarModel(host.Value("ds")).get()), host.Value("a"));
    EXPECT_EQ(StringToVarModel(host.Value("ds"))->GraphCount(), 1);
    EXPECT_EQ(host.Value("after"), "went on");
}

// Adding a row needs the row graph from the case, whereas writing to an existing row does not.
TEST(Interpreter, ARowGraphMissingFromTheCaseIsLogged)
{
    THost host(R"(model rows;
graph main;
begin
  node n;
  var a;
  dataset ds: row;
    empty: row;
  begin
    ds[0].r.w := 'one';
    ds[1].r.w := 'two';
    empty[0].r.w := 'x'
  end;
end.
graph row;
begin
  node r;
  var w;
  begin
    w := 1
  end;
end.
)");
    // Renaming after compiling leaves the datasets declared as type row, but a search for that
    // graph no longer finds it.
    host.Graph("row")->SetName("renamed");
    // This gives ds one ready-made row, so ds[0] can be written while ds[1] needs a new row and
    // fails. The item named empty gets no dataset at all, which leads to Error 1008 instead of
    // 1012.
    host.Data("ds")->SetValue(QStringLiteral("<dataset name=\"ds\"><graph iteration=\"0\" name=\"row\" "
                                             "tuplestatus=\"normal\" visibility=\"visible\"><node name=\"r\">"
                                             "<data name=\"w\"></data></node></graph></dataset>"));
    TLogCapture capture({ltError});
    ASSERT_TRUE(host.RunToEnd());
    const QString loc = "graph main, node n";
    EXPECT_EQ(capture.Lines(),
              QStringList(
                  {"Error 1012; " + loc +
                       "; Dataset ds is van het type row, maar die graph is niet "
                       "gedefinieerd in het model, daarom kan geen rij worden toegevoegd",
                   "Error 1010; " + loc +
                       "; Dataset manipulatie faalt, ds.r.w. De foutmelding is Error 1009; " + loc +
                       "; Waarde aanpassen in de dataset ds is niet gelukt, want node r en data w zijn niet "
                       "gevonden",
                   "Error 1010; " + loc +
                       "; Dataset manipulatie faalt, empty.r.w. De foutmelding is Error 1008; " + loc +
                       "; Toevoegen van een regel aan een dataset faalt, want er is geen dataset in "
                       "variabele empty"}));
    std::unique_ptr<TVarModel> ds = StringToVarModel(host.Value("ds"));
    ASSERT_NE(ds, nullptr);
    // The failed second row must not leave a half-made row behind, and the first assignment must
    // have kept its effect.
    EXPECT_EQ(ds->GraphCount(), 1);
    EXPECT_EQ(ds->GraphRef(0).Nodes.at(0).Datas.at(0).Value, "one");
}

namespace {

// i := 0 and then 2N + 1 statements of the loop: 2N + 2 statements in all.
QString LoopModel(int N)
{
    // Each round costs one arrival at the repeat and one assignment, and the final arrival that
    // ends the loop adds one. For N = 3 that is 1 + 4 + 3 = 8 statements.
    return QStringLiteral("model limit; graph main; begin node n; var i; begin\n"
                          "  i := 0;\n"
                          "  repeat i := i + 1 until i = %1\n"
                          "end; end.")
        .arg(N);
}

} // namespace

// Checks both sides of the limit: a run of exactly StatementLimit statements ends normally, and a
// longer one is stopped at the first statement beyond it.
TEST(Interpreter, TheStatementLimitStopsARunAtTheStatementAfterIt)
{
    {
        // With this N the 2N + 2 statements come to exactly StatementLimit, which holds only while
        // the limit is even.
        TInterviewHost host(LoopModel((TmodEngine::StatementLimit - 2) / 2));
        ASSERT_TRUE(host.RunToEnd());
        EXPECT_EQ(host.Engine.StatementCounter(), TmodEngine::StatementLimit);
    }
    // One more round makes two statements more than the limit allows. The run must stop at the
    // first of them, hence the counter of StatementLimit + 1 below.
    TInterviewHost host(LoopModel((TmodEngine::StatementLimit - 2) / 2 + 1));
    TLogCapture capture({ltError});
    const QString text = "Error 1002; graph main, node n; Oneindige herhaling gedetecteerd!";
    EXPECT_EQ(RaisedBy(host), text);
    EXPECT_EQ(host.Engine.StatementCounter(), TmodEngine::StatementLimit + 1);
    EXPECT_EQ(capture.Lines(), QStringList({text}));
    // The limit counts per run: the next run starts again from the node.
    EXPECT_EQ(RaisedBy(host), text);
}

// Each block provokes one error and checks the full text, including the graph and node running at
// that moment. Several cases can't be written in a model that compiles, so the compiled tree or
// the case is altered after compiling.
TEST(Interpreter, NumberedErrorsNameTheRunningLocation)
{
    const char* const source = R"(model errors;
graph main;
begin
  node n;
  var a;
  begin
    a := 1
  end;
  node elsewhere;
  var b;
  begin
    b := 1
  end;
end.
graph sub;
begin
  node s;
  begin
    a := 2
  end;
end.
)";
    const QString loc = "graph main, node n";
    {
        // Assignment to an item of another node.
        THost host(R"(model errors; graph main; begin
  node n; var a; begin goto m end;
  node m; var c; begin c := 1; a := 2 end; end.)");
        // The first assignment in m is c := 1, so its next sibling is the failing a := 2, whose
        // index the message must name.
        const int statement = host.Find("m", {snAssignment_statement})->NextSibling()->Index();
        // The table's text holds a backslash and an n, as the original resource did.
        EXPECT_EQ(RaisedBy(host),
                  QStringLiteral("Error 1007; graph main, node m; sourceindex %1, variable\\naam %2 "
                                 "van node main.m niet gevonden")
                      .arg(statement)
                      .arg(host.Data("a")->Index()));
    }
    {
        THost host(source);
        TSourceTreeNode* assignment = host.Find("n", {snAssignment_statement});
        // The three steps down reach the leaf that identifies the assigned item. Without its text
        // the statement can't be matched to an item, which gives Error 1006.
        assignment->GetItem(0)->GetItem(0)->GetItem(0)->SetText(QString());
        EXPECT_EQ(RaisedBy(host),
                  QStringLiteral("Error 1006; %1; variabele vertaling faalt in statementindex %2")
                      .arg(loc)
                      .arg(assignment->Index()));
    }
    {
        THost host(
            R"(model errors; graph main; begin node n; var a; dataset ds: row; begin ds[0] := 1 end; end.
graph row; begin node r; var w; begin w := 1 end; end.)");
        // The target names a row but no node or item within it, so there is nothing to assign to.
        const int statement = host.Find("n", {snAssignment_statement})->Index();
        EXPECT_EQ(
            RaisedBy(host),
            QStringLiteral("Error 1011; %1; sourceindex %2, de variabele van de node main.n is niet gevonden")
                .arg(loc)
                .arg(statement));
    }
    {
        THost host(R"(model errors; graph main; begin node n; var a; begin call sub[1] end; end.
graph sub; begin node s; var b; begin b := 1 end; end.)");
        // A call is stored under the same kind of node as a goto, so this finds the call
        // statement.
        TSourceTreeNode* goto_ = host.Find("n", {snGoto_statement});
        TSourceTreeNode* graphLeaf =
            FindNodeBySequence(goto_, {snIterate, snIndexed_variable, snIdentifier})->GetItem(0);
        // The leaf holds the graph's index as text. A number that fits no graph gives Error 1005,
        // while the empty text set further down can't be read as an index and gives Error 1004.
        // One host serves for both, because the failed run stays at the call.
        graphLeaf->SetText("424242");
        EXPECT_EQ(RaisedBy(host),
                  QStringLiteral("Error 1005; %1; Aanroep naar graph faalt, want geen graph gevonden "
                                 "voor graphindex 424242, iteratie 1")
                      .arg(loc));
        graphLeaf->SetText(QString());
        EXPECT_EQ(RaisedBy(host),
                  QStringLiteral("Error 1004; %1; Aanroep naar graph faalt op statementindex %2")
                      .arg(loc)
                      .arg(goto_->Index()));
    }
    {
        THost host(R"(model errors; graph main; begin node n; var a; begin call sub[0 - 1] end; end.
graph sub; begin node s; var b; begin b := 1 end; end.)");
        // Here the graph itself exists and only the iteration is invalid: 0 - 1 is -1. The message
        // therefore carries the real index of sub, the second graph.
        EXPECT_EQ(RaisedBy(host),
                  QStringLiteral("Error 1005; %1; Aanroep naar graph faalt, want geen graph gevonden "
                                 "voor graphindex %2, iteratie -1")
                      .arg(loc)
                      .arg(host.Model.Graphs[1].SourceTreeIndex));
    }
    {
        // A goto whose target is no node: the start node takes over; with none there either, Error 1003.
        THost host(
            R"(model errors; graph main; begin node n; var a; begin goto m end; node m; var b; begin b := 1 end; end.)");
        // A target that is no number is treated as index -1, as the logged text shows.
        FindNodeBySequence(host.Find("n", {snGoto_statement}), {snJump, snIdentifier})
            ->GetItem(0)
            ->SetText("x");
        // The fallback to the start node has to fail too, or the run would carry on there. With
        // both gone the error is only logged, the run still ends, and m is never reached, so b
        // stays empty.
        host.Graph("main")->SetStartNodeIndex(424242);
        TLogCapture capture({ltError});
        ASSERT_TRUE(host.RunToEnd());
        EXPECT_EQ(capture.Lines(),
                  QStringList(
                      {"Error 1003; " + loc + "; Goto is mislukt (er is geen node gevonden bij index -1)"}));
        EXPECT_EQ(host.Value("b"), "");
    }
}

// Feeds a text into places that expect a number. The raising statement comes last, so the results
// of the earlier ones can be checked after it.
TEST(Interpreter, BadInputGivesTheEnginesAnswerNeverACrash)
{
    THost host(R"(model bad;
graph main;
begin
  node n;
  var x, q, r1, r2, r3, r4, r5;
  dataset ds: row;
  begin
    ask q;
    r1 := 10 / (q - q);
    r2 := q div 2;
    r3 := nosuch(q, 1) + 'end';
    nosuch(q);
    call sub[q];
    r4 := ds[q].r.w;
    r5 := needsnumber(q)
  end;
end.
graph sub;
begin
  node s;
  var v;
  begin
    v := 'sub ran'
  end;
end.
graph row;
begin
  node r;
  var w;
  begin
    w := 1
  end;
end.
)");
    host.Script("q", {"abc"});
    TLogCapture capture({ltError});
    // RaisedBy catches EEngineError, while the method throws a plain Exception, so the test
    // catches that itself. FAIL returns from the test at once if nothing is thrown.
    try {
        host.RunToEnd();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "needsnumber: 'abc' is no number");
    }
    EXPECT_EQ(host.Value("r1"), "10") << "'abc' - 'abc' is the empty text, so 10 is divided by no number";
    // A left operand that is no number comes back unchanged from div.
    EXPECT_EQ(host.Value("r2"), "abc");
    // The unknown function yields an empty text, to which 'end' is joined, and it is logged
    // further on.
    EXPECT_EQ(host.Value("r3"), "end");
    EXPECT_EQ(host.Value("sub.s.v"), "sub ran") << "an iteration that is no number is iteration 0";
    EXPECT_EQ(host.Value("r4"), "");
    EXPECT_TRUE(capture.Contains("Searching external function nosuch but it cannot be found!!"));

    // The cause removed, the same step goes on from where it stopped.
    host.Data("q")->SetValue("7");
    ASSERT_TRUE(host.RunToEnd());
    // The run resumed at the failed assignment with the new value, so needsnumber now accepts 7.
    EXPECT_EQ(host.Value("r5"), "7");
    EXPECT_EQ(host.Value("r1"), "10");
}

// The wrong count is no compile error: it appears only when the call runs, so the assignment
// before it has already taken effect.
TEST(Interpreter, AWrongArgumentCountInAProcedureEndsTheRun)
{
    THost host(R"(model bad; graph main; begin node n; var a; begin a := 1; needsnumber(1, 2) end; end.)");
    try {
        host.RunToEnd();
        FAIL() << "no error";
    } catch (const EQorEMParameter& e) {
        EXPECT_EQ(e.Message(),
                  "method needsnumber; number of expected parameters differs (1 expected, 2 found)");
    }
    EXPECT_EQ(host.Value("a"), "1");
}

namespace {

// A terrace and event permit: the applicant, the activity (with a safety check for events), the
// places of the activity as a dataset filled from one iteration per place, and the decision.
const char* const PermitModel = R"(model permit;
graph request;
begin
  node applicant;
  var name, age, resident, company, kvk, phone;
  begin
    ask name;
    ask age;
    if age < 18 then goto refused;
    ask resident;
    ask company;
    if company = 'yes' then ask kvk;
    ask phone;
    goto activity
  end;
  node activity;
  var kind, purpose, start, days, visitors, music, fee;
  begin
    ask kind;
    ask purpose;
    ask start;
    ask days;
    ask visitors;
    if kind = 'event' then
    begin
      ask music;
      call safety
    end;
    fee := 25 * days;
    if visitors > 500 then fee := fee + 150;
    goto locations
  end;
  node locations;
  var count, i, total;
  dataset places: place;
  begin
    ask count;
    i := 0;
    total := 0;
    repeat
      callnext place;
      places[i].p.street := street[i];
      places[i].p.size := size[i];
      total := total + size[i];
      i := i + 1
    until i >= count;
    goto decision
  end;
  node decision;
  var remarks, extra, insurance, finalfee, decisiontext;
  begin
    ask remarks;
    if total > 100 then ask extra;
    ask insurance;
    if insurance <> 'yes' then goto decision;
    finalfee := fee;
    if music = 'yes' then finalfee := finalfee + 50;
    if risk = 'high' then decisiontext := 'granted with conditions' else decisiontext := 'granted';
    lock
  end;
  node refused;
  var reason;
  begin
    reason := 'too young: ' + age
  end;
end.
graph safety;
begin
  node s;
  var stewards, firstaid, risk;
  begin
    ask stewards;
    ask firstaid;
    if stewards * 100 < visitors then risk := 'high' else risk := 'low'
  end;
end.
graph place;
begin
  node p;
  var street, size;
  begin
    ask street;
    ask size
  end;
end.
)";

} // namespace

// Walks a longer model with conditional questions, a called graph, one iteration per place and a
// node that is entered twice.
TEST(Interpreter, APermitInterviewRunsToItsEnd)
{
    THost host(PermitModel);
    host.Script("name", {"J. de Vries"});
    host.Script("age", {"42"});
    host.Script("resident", {"yes"});
    host.Script("company", {"yes"});
    host.Script("kvk", {"12345678"});
    host.Script("phone", {"0201234567"});
    host.Script("kind", {"event"});
    host.Script("purpose", {"summer festival"});
    host.Script("start", {"12-7-2025"});
    host.Script("days", {"3"});
    // More than 500 visitors adds 150 to 25 * 3, giving a fee of 225, and music adds 50 for 275.
    // Five stewards cover 500 visitors, fewer than 800, so the risk is high.
    host.Script("visitors", {"800"});
    host.Script("music", {"yes"});
    host.Script("stewards", {"5"});
    host.Script("firstaid", {"yes"});
    host.Script("count", {"3"});
    // The three answers go to iterations 0, 1 and 2 of place. The matching sizes add up to 120,
    // above the 100 that brings up the question for extra.
    host.Script("street", {"Markt", "Kerkplein", "Haven"});
    host.Script("size", {"40", "30", "50"});
    host.Script("remarks", {"none", "none"});
    host.Script("extra", {"tent", "tent and stage"});
    // The first answer, no, sends the run back to the start of decision, so remarks, extra and
    // insurance are each asked twice and need two answers. The final fee is computed after that
    // jump, so it is not added to twice.
    host.Script("insurance", {"no", "yes"});
    ASSERT_TRUE(host.RunToEnd());

    // Iteration 0 is listed without an index and later ones with it. The last three entries are
    // the repeat of the decision node.
    EXPECT_EQ(host.Asked(),
              QStringList({"name",    "age",    "resident",  "company",   "kvk",     "phone",     "kind",
                           "purpose", "start",  "days",      "visitors",  "music",   "stewards",  "firstaid",
                           "count",   "street", "size",      "street[1]", "size[1]", "street[2]", "size[2]",
                           "remarks", "extra",  "insurance", "remarks",   "extra",   "insurance"}));
    EXPECT_EQ(host.Value("fee"), "225");
    EXPECT_EQ(host.Value("risk"), "high");
    EXPECT_EQ(host.Value("total"), "120");
    EXPECT_EQ(host.Value("finalfee"), "275");
    EXPECT_EQ(host.Value("decisiontext"), "granted with conditions");
    EXPECT_EQ(host.Value("extra"), "tent and stage");
    EXPECT_EQ(host.Value("reason"), "");
    EXPECT_TRUE(host.Case.Locked());

    std::unique_ptr<TVarModel> places = StringToVarModel(host.Value("places"));
    ASSERT_NE(places, nullptr);
    ASSERT_EQ(places->ExternalGraphCount(), 3);
    QStringList rows;
    for (int r = 0; r < places->GraphCount(); ++r) {
        const TNodeRec& p = places->GraphRef(r).Nodes.at(0);
        // Item 0 is the street and item 1 the size, copied from the iteration with the same number
        // as the row.
        rows << p.Datas.at(0).Value + u'=' + p.Datas.at(1).Value;
    }
    EXPECT_EQ(rows, QStringList({"Markt=40", "Kerkplein=30", "Haven=50"}));

    for (const char* node : {"applicant", "activity", "locations", "decision"})
        EXPECT_EQ(host.Node("request", node)->Status(), nsInPath) << node;
    EXPECT_EQ(host.Node("request", "refused")->Status(), nsNotInPath);
    for (int it = 0; it < 3; ++it)
        EXPECT_EQ(host.Graph("place", it)->Status(), gsInPath) << it;
    EXPECT_EQ(host.Graph("place", 3), nullptr);
    EXPECT_EQ(host.Graph("safety")->Status(), gsInPath);
    EXPECT_EQ(host.Graph("place", 2)->CalledFrom(), "request[0].locations.");
}

// Age 16 is below 18, so the goto leaves applicant halfway and the questions after age are not
// reached. No answers are scripted for them. The case stays unlocked because lock stands only in
// the decision node.
TEST(Interpreter, APermitInterviewForAMinorEndsAtTheRefusal)
{
    THost host(PermitModel);
    host.Script("name", {"K. Jansen"});
    host.Script("age", {"16"});
    ASSERT_TRUE(host.RunToEnd());
    EXPECT_EQ(host.Asked(), QStringList({"name", "age"}));
    EXPECT_EQ(host.Value("reason"), "too young: 16");
    EXPECT_EQ(host.Node("request", "activity")->Status(), nsNotInPath);
    EXPECT_EQ(host.Graph("safety")->Status(), gsNotInPath);
    EXPECT_FALSE(host.Case.Locked());
}

// Each called graph records the full chain of its callers, as graph[iteration].node. for each
// level, and not just the node directly above it.
TEST(Interpreter, TheCallingLocationNamesEveryGraphFromTheTop)
{
    THost host(R"(model chain;
graph main;
begin
  node start;
  var a;
  begin
    call middle[2]
  end;
end.
graph middle;
begin
  node m;
  var b;
  begin
    callnext leaf;
    callnext leaf
  end;
end.
graph leaf;
begin
  node l;
  var c;
  begin
    c := 'done'
  end;
end.
)");
    ASSERT_TRUE(host.RunToEnd());
    EXPECT_EQ(host.Graph("middle", 2)->CalledFrom(), "main[0].start.");
    EXPECT_EQ(host.Graph("leaf", 0)->CalledFrom(), "main[0].start.middle[2].m.");
    // Both leaf iterations were called from the same node of middle[2], so their chains are equal;
    // the leaf's own iteration is not part of it.
    EXPECT_EQ(host.Graph("leaf", 1)->CalledFrom(), "main[0].start.middle[2].m.");
    EXPECT_EQ(host.Value("leaf.l.c", 1), "done");
    // Iteration 0 of middle exists without having been called, and calling iteration 2 must not
    // put it on the path.
    EXPECT_EQ(host.Graph("middle", 0)->Status(), gsNotInPath);
}

// Neither graph ends before it is called again, so the rule that an ended graph is passed over
// does not break the circle. Only the statement limit does.
TEST(Interpreter, GraphsThatCallEachOtherEndAtTheStatementLimit)
{
    THost host(R"(model circle;
graph one;
begin
  node a;
  var x;
  begin
    x := x + 1;
    call two
  end;
end.
graph two;
begin
  node b;
  var y;
  begin
    call one
  end;
end.
)");
    // Just the 11 characters of the error number are compared, because the location in the rest
    // depends on where in the circle the limit falls.
    EXPECT_EQ(RaisedBy(host).left(11), "Error 1002;");
}
