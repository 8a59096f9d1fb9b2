/*
 * Runs the statements of a parsed source tree against a data case, writing results into the data
 * items and recording the path taken. Start must hand over the tree and the data case before Run;
 * Run then loops over graphs, RunGraph over the nodes of the current graph, and RunNode over the
 * statements of a node. For each statement Execute performs the effect and NextStatement picks the
 * successor. The suspend flags link these loops: a goto, call or question sets the flags of the
 * levels it has to break out of. A question ends Run altogether, and the next Run takes up the
 * same statement again.
 */
#include "QorEngine/runtime/dmEngine.h"

#include "QorEngine/language/uSourceTree.h"
#include "QorEngine/model/uVarModel.h"
#include "QorEngine/model/uVarModelMethods.h"
#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uEngineErrors.h"
#include "common/qorlib.h"

#include <cmath>
#include <limits>

namespace {

// Tolerates a missing parent, so that lookups can be chained down the tree and tested once at the
// end.
const TSourceTreeNode* Child(const TSourceTreeNode* N, int Index)
{
    return N ? N->GetItem(Index) : nullptr;
}

// A missing node reports snFile, so comparing the result with another kind simply fails and
// callers need no null test of their own.
TSourceTreeNodeType KindOf(const TSourceTreeNode* N)
{
    return N ? N->NodeType() : snFile;
}

// A block reached as the next statement starts at its first statement; an empty one is
// passed over as an empty statement.
const TSourceTreeNode* Entered(const TSourceTreeNode* S)
{
    // Goes down through blocks that begin with blocks, until it meets a real statement or an empty
    // block.
    if (KindOf(S) == snStatements && S->Count() > 0)
        return Entered(S->GetItem(0));
    return S;
}

// More rows than this are never added in one assignment: a row number that far past the end
// is taken for a mistake rather than filled with empty rows.
constexpr int MaxAddedRows = 100000;

// Thrown inside AssignDatasetCell to leave its try block; the handler there turns it into a log
// entry.
QOR_DECLARE_EXCEPTION(EDatasetAssignment, Exception)

} // namespace

TmodEngine::TmodEngine(QObject* Parent)
    : QObject(Parent), FExpression(std::make_unique<Texpression>()), FLogTypes(::Log().LogTypes())
{}

TmodEngine::~TmodEngine() = default;

// Callers that build their line with Format or by joining strings test Logs themselves first, so
// that the text is not put together for nothing.
void TmodEngine::Log(TLogType Kind, const QString& Line) const
{
    if (Logs(Kind))
        ::Log().AddLog(Kind, Line);
}

// Pair each Start with a Stop: the reference counter of the tree goes up here and comes down only
// there.
bool TmodEngine::Start(TSourceTreeNodes* SourceTree, TDataCase* Datacase)
{
    FSourceTree = SourceTree;
    FDatacase = Datacase;
    if (FSourceTree)
        FSourceTree->SetReferenceCounter(FSourceTree->ReferenceCounter() + 1);
    FProceedNodeIndex = 0;
    FExpression->SetDatacase(Datacase);
    FExpression->ClearPrograms();
    // Plans are found by statement index and point into the tree they were made from, so those of
    // an earlier tree must not survive.
    FPlans.clear();
    return true;
}

// Forgetting the tree makes a second Stop harmless to the counter, and StatementAt then finds no
// statements.
void TmodEngine::Stop()
{
    if (FSourceTree)
        FSourceTree->SetReferenceCounter(FSourceTree->ReferenceCounter() - 1);
    FSourceTree = nullptr;
}

// The result is true in every case; why the run stopped is told by FRequestState, erGetData for a
// question and erEnd when nothing is left to run. Without a data case the request state stays as
// it was.
bool TmodEngine::Run()
{
    FStatementSuspend = false;
    FNodeSuspend = false;
    FEngineSuspend = false;
    FGraphSuspend = false;
    FLogTypes = ::Log().LogTypes();
    FExpression->SetLogTypes(FLogTypes);
    // Counted per run and not per node, so a loop that leads through several nodes or graphs also
    // reaches the limit, while each answered question starts the count afresh.
    FStatementCounter = 0;
    if (!FDatacase)
        return true;
    // Going on after a question is no fresh start of its node (see RunNode).
    {
        TGraph* graph = FDatacase->CurrentGraph();
        FResumeNode = FRequestState == erGetData && graph ? graph->CurrentNode() : nullptr;
    }
    if (Logs(ltEngine)) {
        TGraph* graph = FDatacase->CurrentGraph();
        Log(ltEngine, QStringLiteral("Engine's run started"));
        Log(ltEngine, QStringLiteral("start graph ") + (graph ? graph->Name() : QString()) +
                          QStringLiteral(" caseindex = ") + FDatacase->Index());
    }
    while (!FEngineSuspend) {
        FGraphSuspend = false;
        TGraph* ended = RunGraph();
        // No ended graph means either that a question stopped the engine, which ends this loop, or
        // that a call made another graph current, which the next pass runs.
        if (!ended)
            continue;
        // Going back only changes the current graph: the caller's node still holds the statement
        // index stored when it called, and RunNode goes on from there. A graph recorded as its own
        // caller counts as the outermost one, otherwise it would be entered again instead of
        // ending the run.
        if (TGraph* caller = ended->Previous(); caller && caller != ended) {
            FDatacase->SetCurrentGraph(caller);
        } else {
            FEngineSuspend = true;
            FRequestState = erEnd;
        }
    }
    return true;
}

// Returns the graph that has ended, or null when the run was suspended. A goto leaves
// FGraphSuspend unset, so the loop comes round and picks up the new current node.
TGraph* TmodEngine::RunGraph()
{
    while (!FGraphSuspend) {
        FStatementSuspend = false;
        FNodeSuspend = false;
        TGraph* graph = FDatacase->CurrentGraph();
        TNode* node = graph ? graph->CurrentNode() : nullptr;
        if (!node) {
            // Nothing left to run in this graph (or no graph at all): it has ended.
            if (!graph) {
                FEngineSuspend = true;
                FRequestState = erEnd;
                return nullptr;
            }
            graph->SetStatus(gsInPath);
            return graph;
        }
        if (Logs(ltEngine))
            Log(ltEngine,
                Format("Running node: %s, currentstatement %d", node->Name(), node->CurrentStatementIndex()));
        // True means that the node ran out of statements without a goto or a question. There is no
        // implied next node: the whole graph then ends, and only a jump leads from one node to
        // another.
        if (RunNode(node)) {
            if (Logs(ltEngine))
                Log(ltEngine, QStringLiteral("Node completed: ") + node->Name());
            node->SetStatus(nsInPath);
            if (FGraphSuspend)
                return nullptr;
            graph->SetStatus(gsInPath);
            return graph;
        }
    }
    return nullptr;
}

// An index outside the tree gives null, which RunNode takes as a node with nothing to run.
const TSourceTreeNode* TmodEngine::StatementAt(int Index) const
{
    if (!FSourceTree || Index < 0 || Index >= FSourceTree->Count())
        return nullptr;
    return FSourceTree->GetItem(Index);
}

// Returns true when the statements ran out and false when one of them suspended the walk. The
// position lives in S; the node's own index is written by the calls, callnext, iterate and
// question statements, which need to find their place again.
bool TmodEngine::RunNode(TNode* Node)
{
    // The node that a proceed was aimed at has been reached, so the proceed is over.
    if (FProceedNodeIndex != 0 && Node->Index() >= 0 && quint32(Node->Index()) == FProceedNodeIndex)
        FProceedNodeIndex = 0;
    const bool resumes = Node == FResumeNode;
    // Only the first node of a run can be the one that goes on after a question; a later visit to
    // the same node counts as a fresh start again.
    FResumeNode = nullptr;
    if (Node->CurrentStatementIndex() == Node->StartStatementIndex() && !resumes)
        FDatacase->AddToPathList(nullptr, nullptr, Node, QStringLiteral("resetnode"), dsTouched, dsTouched,
                                 false, QString());
    const bool logs = Logs(ltEngine);
    const TSourceTreeNode* S = StatementAt(Node->CurrentStatementIndex());
    while (S && !FStatementSuspend) {
        if (logs)
            Log(ltEngine, Format("%s: Running statement %d", FDatacase->ModelName(), S->Index()));
        // Tested before the statement runs, so the one that exceeds the limit has no effect. The
        // message is logged here before the error is raised.
        if (++FStatementCounter > StatementLimit) {
            const QString location = FDatacase->CurrentRunningLoc();
            ::Log().AddLog(ltError, EngineErrorMessage(TEngineError::e1002StatementLoop, location));
            RaiseEngineError(TEngineError::e1002StatementLoop, location);
        }
        bool repeatAgain = false;
        Execute(S, Node, repeatAgain);
        // A suspended statement must not look for its successor: that could evaluate conditions
        // after the current graph or node has already changed.
        if (FStatementSuspend)
            break;
        S = NextStatement(S, repeatAgain);
        if (logs)
            Log(ltEngine, S ? QStringLiteral("Next statement ") + QString::number(S->Index())
                            : QStringLiteral("Next statement = nil"));
    }
    return !FStatementSuspend;
}

// Performs the effect of a statement. An if and a nested block do nothing here, because they only
// decide where the walk goes, which is up to NextStatement.
void TmodEngine::Execute(const TSourceTreeNode* S, TNode* Node, bool& RepeatAgain)
{
    switch (S->NodeType()) {
    case snGoto_statement: GotoStatement(S, Node); break;
    case snIO_statement: Interface(S, Node); break;
    case snRepeat_statement:
        // Child 1 is the condition on which the repeat ends: a result of 0 asks for another pass
        // through the body, and any other result leaves the loop.
        if (const TSourceTreeNode* condition = S->GetItem(1))
            RepeatAgain = FExpression->DoCondition(condition) == 0;
        break;
    case snAssignment_statement: Assignment(S, Node); break;
    case snExternal_procedure: ProcedureCall(S); break;
    default: break;
    }
}

// Chooses between going down into a body and the ordinary successor. As long as no branch finds a
// body to enter, ordinary stays true and the precomputed successor is used, which is how empty
// then-parts, empty else-parts and finished repeats are passed over.
const TSourceTreeNode* TmodEngine::NextStatement(const TSourceTreeNode* S, bool RepeatAgain)
{
    const TSourceTreeNode* next = nullptr;
    bool ordinary = true;
    switch (S->NodeType()) {
    case snIf_statement:
        // An if without children is an empty then-part: an empty statement.
        if (const TSourceTreeNode* condition = S->GetItem(0)) {
            if (Logs(ltEngine))
                Log(ltEngine, QStringLiteral("Start conditional statement"));
            bool holds = false;
            // The condition is evaluated once either way. With logging on, its text is needed for
            // the log, so the test for 1 is made on that text; keep both branches agreeing on what
            // counts as true.
            if (Logs(ltEngine)) {
                const QString& value = FExpression->DoExpression(condition);
                Log(ltEngine, QStringLiteral("condition = ") + value);
                holds = value.size() == 1 && value[0] == u'1';
            } else {
                holds = FExpression->DoCondition(condition) == 1;
            }
            if (holds) {
                if (const TSourceTreeNode* then = S->GetItem(1)) {
                    next = Entered(then);
                    ordinary = false;
                }
            } else if (const TSourceTreeNode* otherwise = S->GetItem(2);
                       KindOf(otherwise) == snElse_statement && otherwise->Count() > 0) {
                next = Entered(otherwise->GetItem(0));
                ordinary = false;
            }
        }
        break;
    case snRepeat_statement:
        if (RepeatAgain && S->GetItem(0)) {
            next = Entered(S->GetItem(0));
            ordinary = false;
        }
        break;
    case snStatements:
        // A nested block runs like the body of an if.
        if (S->Count() > 0) {
            next = Entered(S);
            ordinary = false;
        }
        break;
    // The walk of this node ends here, whatever follows in the tree.
    case sn_Dot: return nullptr;
    default: break;
    }
    if (ordinary)
        return Plan(S).Next;
    return BackToRepeat(next);
}

// Child 0 of a repeat is its body and child 1 its condition. When the last statement of the body
// is done, the search for a sibling arrives at the condition; its parent index is 1 and not 0, so
// the repeat itself is returned instead. A body statement at index 0 is left alone, or the body
// could never be entered.
const TSourceTreeNode* TmodEngine::BackToRepeat(const TSourceTreeNode* Next)
{
    // The end of a repeat's body leads back to the repeat, whose condition is tested again.
    if (Next && KindOf(Next->Parent()) == snRepeat_statement && Next->ParentIndex() != 0)
        return Next->Parent();
    return Next;
}

const TSourceTreeNode* TmodEngine::OrdinaryNext(const TSourceTreeNode* S)
{
    // The next sibling; at the end of a list the climb stops at the node's statement list or at
    // a parent with a next sibling that is no else part.
    const TSourceTreeNode* next = S->NextSibling();
    // If the direct sibling is an else part, it is returned as it is: Execute ignores that kind
    // and its own ordinary successor leads out of the if, so the else body does not run.
    if (!next) {
        const TSourceTreeNode* P = S->Parent();
        while (P) {
            const TSourceTreeNode* sibling = P->NextSibling();
            if (KindOf(P->Parent()) == snNode) {
                next = sibling;
                break;
            }
            // At the end of a then-block (child 1) the next sibling is the else part (child 2).
            // Taking it would be wrong after the then-part, so the climb goes on to the if and its
            // sibling.
            if (sibling && sibling->NodeType() != snElse_statement) {
                next = sibling;
                break;
            }
            P = P->Parent();
        }
    }
    return BackToRepeat(next);
}

// Returns the plan of a statement, filling it on first use. The reference may die with the next
// plan made, since FPlans can grow and move its elements; do not keep it while asking for the plan
// of another statement.
TmodEngine::TStatementPlan& TmodEngine::MakePlan(const TSourceTreeNode* S)
{
    // The tree does not change while it runs, so what follows from a statement's place is
    // worked out once.
    const int index = S->Index();
    // Statements without a valid index share this one slot, so their plan is worked out again
    // whenever the statement differs from the last one.
    TStatementPlan* plan = &FLoosePlan;
    if (index >= 0) {
        if (static_cast<std::size_t>(index) >= FPlans.size())
            FPlans.resize(static_cast<std::size_t>(index) + 1);
        plan = &FPlans[static_cast<std::size_t>(index)];
    }
    if (plan->Statement != S) {
        *plan = TStatementPlan();
        plan->Statement = S;
        plan->Next = OrdinaryNext(S);
        if (S->NodeType() == snAssignment_statement) {
            // For dataset[row].node.data the tree nests from the right: the assignment holds the
            // designator of data, that one the designator of node, and that one the indexed
            // variable. The loop stops with T at the designator of node and TargetFirst at the
            // indexed variable. For a plain variable T stays the assignment itself.
            const TSourceTreeNode* T = S;
            while (KindOf(T->GetItem(0)) == snField_designator)
                T = T->GetItem(0);
            plan->Target = T;
            plan->TargetFirst = T->GetItem(0);
            plan->Value = S->GetItem(1);
            if (KindOf(plan->TargetFirst) == snVariable_access) {
                plan->TargetLeaf = Child(plan->TargetFirst->GetItem(0), 0);
                plan->TargetNumber = LeafNumber(plan->TargetLeaf);
            }
        }
    }
    return *plan;
}

// Describes the chain of callers from the outermost graph to the current one, for instance
// "Main[0].Start.Sub[1].Ask." for node Ask in iteration 1 of Sub, called from node Start. It
// begins at the current graph, so it has to be taken before EnterGraph. CallNext compares these
// texts to tell which place an iteration belongs to.
QString TmodEngine::CallingLocation()
{
    std::vector<TGraph*> chain;
    for (TGraph* g = FDatacase->CurrentGraph(); g; g = g->Previous()) {
        // A graph that calls itself round about would make the chain endless.
        if (std::find(chain.begin(), chain.end(), g) != chain.end())
            break;
        chain.push_back(g);
    }
    QString location;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        TNode* node = (*it)->CurrentNode();
        location += Format("%s[%d].%s.", (*it)->Name(), (*it)->Iteration(), node ? node->Name() : QString());
    }
    return location;
}

// Child 0 tells which kind of transfer this is, and its own child 0 names the target. A lock only
// marks the data case, and the walk goes on.
void TmodEngine::GotoStatement(const TSourceTreeNode* S, TNode* Node)
{
    const TSourceTreeNode* kind = S->GetItem(0);
    switch (KindOf(kind)) {
    case snJump: Jump(kind->GetItem(0), Node); break;
    case snCall: Call(S, kind->GetItem(0), Node); break;
    case snIterate:
        Node->SetCurrentStatementIndex(S->Index());
        Iterate(S, kind->GetItem(0), Node);
        break;
    case snProceed: Proceed(kind->GetItem(0)); break;
    case snLock: FDatacase->SetLocked(true); break;
    case snCallNext: CallNext(kind->GetItem(0), Node); break;
    default: break;
    }
}

// Leaves the node for another one of the same graph. A target that is not found is logged rather
// than raised, and the walk of this node is suspended all the same.
void TmodEngine::Jump(const TSourceTreeNode* Target, TNode* Node)
{
    Node->SetStatus(nsInPath);
    FDatacase->AddToPathList(Node);
    Log(ltEngine, QStringLiteral("Executing statement Goto: "));
    TGraph* graph = FDatacase->CurrentGraph();
    const int target = LeafNumber(Child(Target, 0));
    TNode* to = target >= 0 ? graph->GetNodeBySourceIndex(target) : nullptr;
    // Where the goto stood, for the error below.
    const QString location = to ? QString() : FDatacase->CurrentRunningLoc();
    graph->SetCurrentNode(to);
    TNode* now = graph->CurrentNode();
    if (!now)
        ::Log().AddLog(ltError, EngineErrorMessage(TEngineError::e1003GotoFailed, location, target));
    // A target already in the path means going back, so the jump list has to be wound back too: to
    // the group and iteration of the node's current data item when it belongs to a group,
    // otherwise without a particular list item.
    if (now && now->Status() == nsInPath) {
        TGroup* group = nullptr;
        TData* data = now->CurrentData();
        if (data && FModInterfaces)
            group = FModInterfaces->GetGroupByNode(now);
        if (group)
            FDatacase->JumpBack(group, data->Iteration());
        else
            FDatacase->JumpBack(static_cast<TJumpListItem*>(nullptr));
    }
    FStatementSuspend = true;
    FNodeSuspend = true;
}

// The caller recorded here is where Run returns when the called graph ends, so it must be read
// from the data case before the current graph changes.
void TmodEngine::EnterGraph(TGraph* Called, TGraph* Caller)
{
    Called->SetPrevious(Caller);
    FDatacase->SetCurrentGraph(Called);
}

// Runs iteration 0 of the target graph. The statement index is stored first because the walk comes
// back to this same call: by then RunGraph has marked the called graph gsInPath, so the second
// execution returns early and the walk goes on behind it. A graph already in the path is passed
// over in the same way.
void TmodEngine::Call(const TSourceTreeNode* S, const TSourceTreeNode* Target, TNode* Node)
{
    Node->SetCurrentStatementIndex(S->Index());
    const int target = LeafNumber(Child(Target, 0));
    TGraph* called = target >= 0 ? FDatacase->GetGraphBySourceIndex(target, 0) : nullptr;
    if (!called)
        RaiseEngineError(TEngineError::e1005CallGraphMissing, FDatacase->CurrentRunningLoc(), target, 0);
    if (called->Status() == gsInPath)
        return;
    Log(ltEngine, QStringLiteral("Executing statement call: "));
    TGraph* caller = FDatacase->CurrentGraph();
    called->SetCalledFrom(CallingLocation());
    FDatacase->CleanGraphList(called);
    FDatacase->AddToPathList(Node);
    called->SetCurrentNode(nullptr);
    EnterGraph(called, caller);
    FGraphSuspend = true;
    FStatementSuspend = true;
}

void TmodEngine::Iterate(const TSourceTreeNode* S, const TSourceTreeNode* Indexed, TNode* Node)
{
    // The number is cut towards zero, so 2.9 gives 2 and -0.5 gives 0. Values beyond the int range
    // are held at its ends, because converting such a double to int is undefined in C++.
    const double number = std::trunc(
        StrToFloatOrZero(FExpression->DoExpression(Child(Indexed, 1)), FExpression->FormatSettings()));
    const int iteration = number >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                          : number <= double(std::numeric_limits<int>::min())
                              ? std::numeric_limits<int>::min()
                              : int(number);
    const TSourceTreeNode* identifier = Child(Indexed, 0);
    if (IdentifierText(identifier).isEmpty())
        RaiseEngineError(TEngineError::e1004CallNoGraph, FDatacase->CurrentRunningLoc(), S->Index());
    const int target = LeafNumber(Child(identifier, 0));
    // Iterations are counted from 0; a negative one names no graph.
    TGraph* called =
        target >= 0 && iteration >= 0 ? FDatacase->GetGraphBySourceIndex(target, iteration) : nullptr;
    if (!called)
        RaiseEngineError(TEngineError::e1005CallGraphMissing, FDatacase->CurrentRunningLoc(), target,
                         iteration);
    // Reached again after the iteration has ended, and also when it had already run: the walk then
    // simply continues. The index expression is evaluated anew on that second pass, so it should
    // still give the same number.
    if (called->Status() == gsInPath)
        return;
    Log(ltEngine, QStringLiteral("Executing statement iterate:"));
    TGraph* caller = FDatacase->CurrentGraph();
    called->SetCalledFrom(CallingLocation());
    FDatacase->CleanGraphList(called);
    FDatacase->AddToPathList(Node);
    // The values the node holds at this moment go into the path as well, with the same status
    // before and after, since nothing changes here.
    for (int i = 0; i < Node->DataCount(); ++i) {
        TData* data = Node->GetData(i);
        FDatacase->AddToPathList(data, data->Value(), data->Status(), data->Status());
    }
    Node->SetCurrentStatementIndex(S->Index());
    EnterGraph(called, caller);
    FGraphSuspend = true;
    FStatementSuspend = true;
    FNodeSuspend = true;
}

// Starts the next iteration of a graph that still has to run, or asks for a new one. With
// iterations 0 and 1 both in the path, nothing is chosen, highest is 1 and iteration 2 is
// requested. The node then stores the index of the target identifier, not of the statement: that
// entry does nothing when executed, and its ordinary successor climbs out to the statement after
// the callnext.
void TmodEngine::CallNext(const TSourceTreeNode* Target, TNode* Node)
{
    const int target = LeafNumber(Child(Target, 0));
    const QString location = CallingLocation();
    TGraph* chosen = nullptr;
    TGraph* first = nullptr;
    int highest = -1;
    for (int i = 0; i < FDatacase->GraphCount(); ++i) {
        TGraph* g = FDatacase->GetGraph(i);
        if (g->SourceTreeIndex() != target)
            continue;
        // Taken before the test on the calling place, so that a new iteration never gets the
        // number of one called from elsewhere.
        highest = std::max(highest, g->Iteration());
        if (g->Iteration() == 0)
            first = g;
        if (!g->CalledFrom().isEmpty() && g->CalledFrom() != location)
            continue;
        // An untouched iteration 0 is left out here and serves as a fallback below; iterations
        // begun but not finished come first, the lowest number before the others.
        const bool touched = g->Iteration() > 0 || g->Status() != gsNotInPath;
        if (touched && g->Status() != gsInPath && (!chosen || g->Iteration() < chosen->Iteration()))
            chosen = g;
    }
    if (!chosen && first && first->Status() == gsNotInPath)
        chosen = first;
    // Without a single graph of this target highest is still -1, so none is requested and the
    // error below names iteration 0.
    if (!chosen && highest >= 0)
        chosen = FDatacase->GetGraphBySourceIndex(target, highest + 1);
    if (!chosen)
        RaiseEngineError(TEngineError::e1005CallGraphMissing, FDatacase->CurrentRunningLoc(), target,
                         highest + 1);
    TGraph* caller = FDatacase->CurrentGraph();
    chosen->SetCalledFrom(location);
    FDatacase->CleanGraphList(chosen);
    Log(ltEngine, QStringLiteral("Executing statement callnext: "));
    // On return the walk goes on after the callnext statement, which is not run again.
    Node->SetCurrentStatementIndex(Target->Index());
    FDatacase->AddToPathList(Node);
    EnterGraph(chosen, caller);
    FGraphSuspend = true;
    FStatementSuspend = true;
}

// Notes the target and goes on with the following statements, unless Runto moves to the node at
// once. In FProceedNodeIndex 0 means that no proceed is pending.
void TmodEngine::Proceed(const TSourceTreeNode* Target)
{
    const QString text = IdentifierText(Target);
    if (Logs(ltEngine))
        Log(ltEngine, QStringLiteral("Executing statement proceed to : ") + text);
    const int target = LeafNumber(Child(Target, 0));
    FProceedNodeIndex = target > 0 ? quint32(target) : 0;
    TGraph* graph = FDatacase->CurrentGraph();
    Runto(graph && target >= 0 ? graph->GetNodeBySourceIndex(target) : nullptr);
}

void TmodEngine::Runto(TNode* ANode)
{
    if (!ANode) {
        // No such node in this graph: there is nothing to run on to.
        FProceedNodeIndex = 0;
        return;
    }
    // A node not yet in the path lies ahead: only its number is noted, and the normal walk has to
    // reach it. Below, the node has been passed before, so the run goes back to it directly and
    // the proceed is finished.
    if (ANode->Status() != nsInPath) {
        FProceedNodeIndex = ANode->Index() > 0 ? quint32(ANode->Index()) : 0;
        return;
    }
    TGraph* graph = FDatacase->CurrentGraph();
    if (TNode* current = graph ? graph->CurrentNode() : nullptr) {
        current->SetStatus(nsInPath);
        FDatacase->AddToPathList(current);
    }
    if (TGraph* own = ANode->Graph() ? ANode->Graph() : graph)
        own->SetCurrentNode(ANode);
    FDatacase->JumpBack(static_cast<TJumpListItem*>(nullptr));
    FProceedNodeIndex = 0;
    FStatementSuspend = true;
    FNodeSuspend = true;
}

TData* TmodEngine::NodeItem(const TSourceTreeNode* S, const TSourceTreeNode* Identifier, TNode* Node)
{
    const TSourceTreeNode* leaf = Child(Identifier, 0);
    return NodeItem(S, leaf, LeafNumber(leaf), Node);
}

// Either returns an item or raises, so callers use the result without a null test. The leaf is
// checked first because the second error quotes its text.
TData* TmodEngine::NodeItem(const TSourceTreeNode* S, const TSourceTreeNode* Leaf, int Number, TNode* Node)
{
    if (!Leaf || Leaf->Text().isEmpty())
        RaiseEngineError(TEngineError::e1006VariableTranslation, FDatacase->CurrentRunningLoc(), S->Index());
    TData* item = Node->GetDataByIndex(Number);
    if (!item) {
        TGraph* graph = Node->Graph();
        RaiseEngineError(TEngineError::e1007VariableNotFound, FDatacase->CurrentRunningLoc(), S->Index(),
                         Leaf->Text(), graph ? graph->Name() : QString(), Node->Name());
    }
    return item;
}

// Asks for the value of an item. On the first pass the whole run stops with erGetData and the
// index of this statement; the next Run executes it again and passes on only if the item's status
// has meanwhile become dsInterfacedWait or dsInterfacedPass. Otherwise it stops here once more.
void TmodEngine::Interface(const TSourceTreeNode* S, TNode* Node)
{
    Log(ltEngine, QStringLiteral("Executing statement Interface: "));
    const TSourceTreeNode* identifier = Child(S->GetItem(0), 0);
    if (Logs(ltEngine))
        Log(ltEngine, Format("Getting current data index %s from node %d:%s", IdentifierText(identifier),
                             Node->Index(), Node->Name()));
    TData* item = NodeItem(S, identifier, Node);
    // Set before the status test, so that the node points to the item in question when the run
    // stops.
    Node->SetCurrentData(item);
    if (item->Status() == dsInterfacedWait || item->Status() == dsInterfacedPass)
        return;
    FStatementSuspend = true;
    FNodeSuspend = true;
    FEngineSuspend = true;
    FGraphSuspend = true;
    FRequestState = erGetData;
    Node->SetCurrentStatementIndex(S->Index());
}

void TmodEngine::Assignment(const TSourceTreeNode* S, TNode* Node)
{
    if (Logs(ltEngine))
        Log(ltEngine, QStringLiteral("Start assigment statement"));
    const TStatementPlan& plan = Plan(S);
    const TSourceTreeNode* T = plan.Target;
    const TSourceTreeNode* target = plan.TargetFirst;
    qint64 integer = 0;
    // The value is worked out before the target is looked at. An integer result is kept as a
    // number and is turned into text only where text is needed.
    const bool isInteger = FExpression->DoExpressionOrInteger(plan.Value, integer);
    if (KindOf(target) == snVariable_access) {
        // Field names written after a plain variable are ignored.
        TData* item = NodeItem(S, plan.TargetLeaf, plan.TargetNumber, Node);
        item->SetStatus(dsInferred);
        if (isInteger)
            item->SetIntegerValue(integer);
        else
            item->SetValue(FExpression->Value());
        if (Logs(ltEngine))
            Log(ltEngine, Format("End assignment statement, variable: %d %s New value: %s", item->Index(),
                                 item->Name(), item->Value()));
        return;
    }
    // Copied out of the evaluator now, because AssignDatasetCell uses the same evaluator for the
    // row number.
    const QString value = isInteger ? IntToStr(integer) : FExpression->Value();
    // dataset[row].node.data := value
    if (KindOf(target) == snIndexed_variable && KindOf(T) == snField_designator &&
        KindOf(T->Parent()) == snField_designator && KindOf(target->GetItem(0)) == snVariable_access) {
        TData* item = NodeItem(S, target->GetItem(0)->GetItem(0), Node);
        AssignDatasetCell(target, T, item, value);
        return;
    }
    // Any other form of target ends here, for instance dataset[row].node without a cell name,
    // where the parent of T is the assignment and no second designator.
    TGraph* graph = Node->Graph();
    RaiseEngineError(TEngineError::e1011TargetNotFound, FDatacase->CurrentRunningLoc(), S->Index(),
                     graph ? graph->Name() : QString(), Node->Name());
}

// Finds the row graph named in the declaration of a dataset variable. The entry numbered just
// below the item's index must have a graph-typed declaration as its parent, whose second child
// holds the name; in all other cases the result is empty.
QString TmodEngine::DatasetTypeName(const TData* Item) const
{
    const TSourceTreeNode* declaration = StatementAt(Item->Index() - 1);
    const TSourceTreeNode* typed = declaration ? declaration->Parent() : nullptr;
    if (KindOf(typed) != snGraph_typed_var)
        return QString();
    return IdentifierText(Child(typed->GetItem(1), 0));
}

// Writes one cell of a dataset held as text, adding rows up to the wanted one. Failures inside the
// try block are logged and not passed on, so the node continues with its next statement. The
// item's status becomes dsInferred before the outcome is known.
void TmodEngine::AssignDatasetCell(const TSourceTreeNode* Indexed, const TSourceTreeNode* Target, TData* Item,
                                   const QString& Value)
{
    const int row = StrToIntOrZero(FExpression->DoExpression(Indexed->GetItem(1)));
    Item->SetStatus(dsInferred);
    const QString nodeName = IdentifierText(Target->GetItem(1));
    const QString dataName = IdentifierText(Target->Parent()->GetItem(1));
    const QString location = FDatacase->CurrentRunningLoc();
    try {
        // Worked on a model of its own, so that a failure leaves the item as it was.
        std::unique_ptr<TVarModel> model = StringToVarModel(Item->Value());
        const QString typeName = DatasetTypeName(Item);
        // A value that cannot be read as a dataset is replaced by an empty one in the shape of the
        // row graph. It already has one visible row, so row 0 can be assigned without adding any.
        if (!model)
            model = GraphToVarModel(FDatacase, typeName.isEmpty() ? Item->DatasetName() : typeName);
        if (!model)
            throw EDatasetAssignment(
                EngineErrorMessage(TEngineError::e1008NoDataset, location, Item->Name()));
        int beyond = 0;
        // Called only for beyond, the number of rows to add: with 2 visible rows and row 4 it is 4
        // - 2 + 1 = 3, giving rows 2, 3 and 4. A negative row gives 0 and fails at the lookup
        // further down.
        ExternalToInternalIndex(model.get(), row, beyond);
        if (beyond > MaxAddedRows)
            throw EDatasetAssignment(Format("row %d lies more than %d rows past the end", row, MaxAddedRows));
        for (int added = 0; added < beyond; ++added) {
            // Without a type name or its graph no row can be shaped. Each row wanted is logged and
            // left out, and the lookup of the row then fails with e1009.
            if (typeName.isEmpty()) {
                ::Log().AddLog(ltError,
                               EngineErrorMessage(TEngineError::e1013NotADataset, location, Item->Name()));
                continue;
            }
            TGraph* rowGraph = FDatacase->GetGraphByName(typeName, 0);
            if (!rowGraph) {
                ::Log().AddLog(ltError, EngineErrorMessage(TEngineError::e1012RowGraphUndefined, location,
                                                           Item->Name(), typeName));
                continue;
            }
            // The new row is visible, so it counts in the external numbering that row refers to,
            // and it becomes current, so the nodes and cells added next belong to it.
            model->AddGraph(typeName, tsNew, tvVisible, -1);
            for (int n = 0; n < rowGraph->NodeCount(); ++n) {
                TNode* rowNode = rowGraph->GetNode(n);
                model->AddNode(rowNode->Name());
                for (int d = 0; d < rowNode->DataCount(); ++d)
                    model->AddData(rowNode->GetData(d)->Name(), QString());
            }
        }
        const int internal = model->GetInternalIndex(row);
        int cell = -1;
        if (internal >= 0) {
            // The order matters: a node is searched in the current row and a cell in the current
            // node, so each level is selected before the next is looked up.
            model->SetCurrentGraph(internal);
            const int nodeIndex = model->GetNodeByName(nodeName);
            if (nodeIndex >= 0) {
                model->SetCurrentNode(nodeIndex);
                cell = model->GetDataByName(dataName);
            }
        }
        if (cell < 0)
            throw EDatasetAssignment(EngineErrorMessage(TEngineError::e1009DatasetCellNotFound, location,
                                                        Item->Name(), nodeName, dataName));
        model->SetCurrentData(cell);
        model->SetData(Value);
        // The text is made while the model is still owned here, so an exception in the writer
        // frees it. Only then is ownership given up, and the item receives text and model
        // together.
        const QString text = VarModelToString(model.get());
        Item->SetVarModel(text, model.release());
    } catch (const std::exception& e) {
        const Exception* own = dynamic_cast<const Exception*>(&e);
        ::Log().AddLog(ltError, EngineErrorMessage(TEngineError::e1010DatasetManipulation, location,
                                                   Item->Name(), nodeName, dataName,
                                                   own ? own->Message() : QString::fromLocal8Bit(e.what())));
    }
}

// Calls an external method by name. An unknown name is skipped without a message, and its
// arguments are then not evaluated either.
void TmodEngine::ProcedureCall(const TSourceTreeNode* S)
{
    const QString name = IdentifierText(S->GetItem(0));
    TQorExternalMethod* method = FExpression->ExternalMethods().Find(name, FDatacase);
    if (!method)
        return;
    const TSourceTreeNode* arguments = S->GetItem(1);
    const int count = arguments ? arguments->Count() : 0;
    // Arguments are evaluated from left to right but stored from the back: for f(a, b, c) the
    // method finds c at position 0 and a at position 2.
    std::vector<QString> values(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        values[static_cast<std::size_t>(count - 1 - i)] = FExpression->DoExpression(arguments->GetItem(i));
    if (Logs(ltEngine))
        Log(ltEngine, QStringLiteral("executing external function: ") + name);
    QString result;
    // The parameters refer to the storage of values, which has to live until the call returns. The
    // result is dropped, as a procedure statement has no place for it.
    method->Execute(TQorParameters(values.data(), values.size()), result);
}
