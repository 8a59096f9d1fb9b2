// The statement interpreter: runs the statements of a compiled model node by node and graph
// by graph over a data case, until a question waits for an answer or the top graph ends,
// and leaves in the data case where to resume.
#pragma once

#include "QorEngine/runtime/uExpression.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class TDataCase;
class TData;
class TGraph;
class TGroup;
class TNode;
class TSourceTreeNode;
class TSourceTreeNodes;

// Why the last run stopped; only erGetData and erEnd are ever set.
enum TEngineRequest : quint8 { erSetData, erGetData, erSetState, erEnd, erNextNode };

// What the interpreter needs of the engine's question screens: the group a goto back to a
// node on the path returns to. The engine's interfaces module provides it.
class TEngineInterfaces {
public:
    virtual ~TEngineInterfaces() = default;
    // The group of the node's data items (the first item that has one); none when none has.
    virtual TGroup* GetGroupByNode(TNode* Node) = 0;
};

class TmodEngine : public QObject {
public:
    // More statements than this in one run is taken for an endless model.
    static constexpr int StatementLimit = 55000;

    explicit TmodEngine(QObject* Parent = nullptr);
    ~TmodEngine() override;

    // Binds the tree (its reference counter goes up) and the data case; true.
    bool Start(TSourceTreeNodes* SourceTree, TDataCase* Datacase);
    // Runs from the case's current position until a question waits or the model ends; true.
    // Numbered errors and failing built-in functions end it by their exception, leaving the
    // position at the failing statement.
    bool Run();
    // Runs on to ANode: back to it when it is on the path, else onwards until it is reached.
    void Runto(TNode* ANode);
    // Lowers the tree's reference counter and lets the tree go.
    void Stop();

    TQorExternalMethods& ExternalMethods() { return FExpression->ExternalMethods(); }
    TQorExternalMethods& GetExternalMethods() { return ExternalMethods(); }
    bool GetIsProceeding() const { return FProceedNodeIndex != 0; }
    TEngineRequest RequestState() const { return FRequestState; }
    int StatementCounter() const { return FStatementCounter; }
    quint32 ProceedNodeIndex() const { return FProceedNodeIndex; }
    Texpression& Expression() { return *FExpression; }
    TDataCase* Datacase() const { return FDatacase; }
    TSourceTreeNodes* SourceTree() const { return FSourceTree; }
    TEngineInterfaces* ModInterfaces() const { return FModInterfaces; }
    void SetModInterfaces(TEngineInterfaces* Value) { FModInterfaces = Value; }

    // "graph[iteration].node." for each graph from the top graph down to the current one.
    QString CallingLocation();

private:
    // What follows from a statement's place in the tree.
    struct TStatementPlan {
        const TSourceTreeNode* Statement = nullptr;
        // The next statement when the statement itself chooses none.
        const TSourceTreeNode* Next = nullptr;
        // An assignment: the node its target is found under, that target and the value.
        const TSourceTreeNode* Target = nullptr;
        const TSourceTreeNode* TargetFirst = nullptr;
        const TSourceTreeNode* Value = nullptr;
        // A plain variable target: its identifier leaf and item number.
        const TSourceTreeNode* TargetLeaf = nullptr;
        int TargetNumber = -1;
    };
    TStatementPlan& Plan(const TSourceTreeNode* S)
    {
        // Inline: it is asked for every statement run.
        const int index = S->Index();
        if (index >= 0 && static_cast<std::size_t>(index) < FPlans.size() &&
            FPlans[static_cast<std::size_t>(index)].Statement == S)
            return FPlans[static_cast<std::size_t>(index)];
        return MakePlan(S);
    }
    TStatementPlan& MakePlan(const TSourceTreeNode* S);

    // Runs the current graph's nodes; the graph that ended, or none when it was suspended.
    TGraph* RunGraph();
    // True when the node ran to its end without jumping away.
    bool RunNode(TNode* Node);
    const TSourceTreeNode* StatementAt(int Index) const;
    const TSourceTreeNode* NextStatement(const TSourceTreeNode* S, bool RepeatAgain);
    const TSourceTreeNode* OrdinaryNext(const TSourceTreeNode* S);
    static const TSourceTreeNode* BackToRepeat(const TSourceTreeNode* Next);
    void Execute(const TSourceTreeNode* S, TNode* Node, bool& RepeatAgain);
    void GotoStatement(const TSourceTreeNode* S, TNode* Node);
    void Jump(const TSourceTreeNode* Target, TNode* Node);
    void Call(const TSourceTreeNode* S, const TSourceTreeNode* Target, TNode* Node);
    void Iterate(const TSourceTreeNode* S, const TSourceTreeNode* Indexed, TNode* Node);
    void CallNext(const TSourceTreeNode* Target, TNode* Node);
    void Proceed(const TSourceTreeNode* Target);
    void Interface(const TSourceTreeNode* S, TNode* Node);
    void Assignment(const TSourceTreeNode* S, TNode* Node);
    void AssignDatasetCell(const TSourceTreeNode* Indexed, const TSourceTreeNode* Target, TData* Item,
                           const QString& Value);
    void ProcedureCall(const TSourceTreeNode* S);
    // Makes Called the current graph, called from the current graph.
    void EnterGraph(TGraph* Called, TGraph* Caller);
    // The item an assignment or question names: the current node's item of that index.
    TData* NodeItem(const TSourceTreeNode* S, const TSourceTreeNode* Identifier, TNode* Node);
    TData* NodeItem(const TSourceTreeNode* S, const TSourceTreeNode* Leaf, int Number, TNode* Node);
    // The row graph of a dataset declared at the item's position; empty when the declaration
    // is no dataset.
    QString DatasetTypeName(const TData* Item) const;
    bool Logs(TLogType Kind) const { return FLogTypes.Contains(Kind); }
    void Log(TLogType Kind, const QString& Line) const;

    TEngineRequest FRequestState = erSetData;
    bool FStatementSuspend = false;
    bool FNodeSuspend = false;
    bool FEngineSuspend = false;
    bool FGraphSuspend = false;
    std::unique_ptr<Texpression> FExpression;
    TDataCase* FDatacase = nullptr;
    TSourceTreeNodes* FSourceTree = nullptr;
    quint32 FProceedNodeIndex = 0;
    TEngineInterfaces* FModInterfaces = nullptr;
    // The node the last run stopped at for a question: running on there continues the node
    // rather than starting it afresh, even when the question is its first statement (else
    // undoing the run would empty the answered node).
    TNode* FResumeNode = nullptr;
    qint32 FStatementCounter = 0;
    TLogTypes FLogTypes;
    // By the statement's flat position; a plan holds the statement it was made for.
    std::vector<TStatementPlan> FPlans;
    TStatementPlan FLoosePlan;
};
