/*
 * Plays the user's part for an interpreter that runs in memory, without a model file. Each step
 * runs the engine to its next question, makes or finds the group for that item, takes the next
 * scripted answer and records it in the case's path list. The engine calls back into the host
 * through GetGroupByNode, which sees just the groups that earlier steps made. The log capture
 * stands apart from this: it redirects the shared application log for its lifetime.
 */
#include "InterviewHost.h"

#include "QorEngine/runtime/uCompiledCase.h"
#include "common/uLog.h"

#include <QFile>
#include <QTemporaryDir>

TInterviewHost::TInterviewHost(const QString& Source)
{
    // On a compile error the engine is never started, so a test looks at CompileErrors before it
    // steps.
    if (!CompileModelSource(Source, Model)) {
        CompileErrors = Model.Errors.join(u'\n');
        return;
    }
    CompiledModelToDataCase(Model, Case);
    Case.SetIndex(QStringLiteral("case1"));
    Engine.Start(Model.Tree.get(), &Case);
    Engine.SetModInterfaces(this);
}

TInterviewHost::~TInterviewHost()
{
    // The engine works on pointers to Model's tree and to Case, so it is stopped while both still
    // exist.
    Engine.Stop();
}

TGroup* TInterviewHost::GroupFor(TData* Item)
{
    std::unique_ptr<TGroup>& group = FGroups[Item->Index()];
    if (!group) {
        group = std::make_unique<TGroup>();
        // The lookup above has already added the empty slot, so the size counts this group too:
        // the first gets index 1, the second 2.
        group->SetIndex(static_cast<int>(FGroups.size()));
        group->SetName(Item->Name());
        group->SetDescription(Item->Name());
    }
    return group.get();
}

TGroup* TInterviewHost::GetGroupByNode(TNode* Node)
{
    for (int i = 0; i < Node->DataCount(); ++i) {
        // Uses find rather than the subscript, which would leave an empty group behind for an item
        // that was never asked.
        const auto found = FGroups.find(Node->GetData(i)->Index());
        if (found != FGroups.end())
            return found->second.get();
    }
    return nullptr;
}

TData* TInterviewHost::Waiting()
{
    if (Engine.RequestState() != erGetData)
        return nullptr;
    TGraph* graph = Case.CurrentGraph();
    TNode* node = graph ? graph->CurrentNode() : nullptr;
    return node ? node->CurrentData() : nullptr;
}

bool TInterviewHost::Step()
{
    Engine.Run();
    TData* item = Waiting();
    if (!item)
        return false;
    TNode* node = item->Node();
    TGroup* group = GroupFor(item);
    // The marker goes in before the answer is looked up, so a question that stops the script is
    // marked as well.
    Case.AddMarkerToPadList(node, item, group);
    const QString oldValue = item->Value();
    const TDataStatus oldStatus = item->Status();
    // While running on to a chosen node the questions on the way pass as they stand.
    if (!Engine.GetIsProceeding()) {
        QStringList& answers = FAnswers[item->Name()];
        // An unscripted name gives an empty list here and stops the run just like a script that is
        // used up. Answers are consumed, so a question asked twice takes the first answer and then
        // the second.
        if (answers.isEmpty())
            return false;
        item->SetValue(answers.takeFirst());
        FAsked.append(item->Iteration() > 0
                          ? QStringLiteral("%1[%2]").arg(item->Name()).arg(item->Iteration())
                          : item->Name());
    }
    // Questions passed while proceeding get this status too, with their value unchanged.
    item->SetStatus(dsInterfacedPass);
    Case.AddToPathList(group, item, oldValue, oldStatus, dsInterfacedPass);
    return true;
}

bool TInterviewHost::RunToEnd(int MaxSteps)
{
    // Step answers false both at the model's end and for want of an answer; the request state
    // tells them apart. The limit ends a model that keeps asking, and that also counts as false.
    for (int i = 0; i < MaxSteps; ++i)
        if (!Step())
            return Engine.RequestState() == erEnd;
    return false;
}

TGraph* TInterviewHost::Graph(const QString& Name, int Iteration)
{
    for (int g = 0; g < Case.GraphCount(); ++g)
        if (Case.GetGraph(g)->Name() == Name && Case.GetGraph(g)->Iteration() == Iteration)
            return Case.GetGraph(g);
    return nullptr;
}

TNode* TInterviewHost::Node(const QString& GraphName, const QString& NodeName, int Iteration)
{
    TGraph* graph = Graph(GraphName, Iteration);
    return graph ? graph->GetNodeByName(NodeName) : nullptr;
}

int TInterviewHost::NodeSource(const QString& Name)
{
    for (const TCompiledGraph& graph : std::as_const(Model.Graphs))
        for (const TCompiledNode& node : graph.Nodes)
            if (node.Name == Name)
                return node.SourceTreeIndex;
    return -1;
}

TData* TInterviewHost::Data(const QString& Path, int Iteration)
{
    // "main.start.a" gives graph, node and item; "start.a" leaves the graph open and "a" the node
    // as well. An open part matches everything, and the first hit in graph and node order wins.
    const QStringList parts = Path.split(u'.');
    const QString dataName = parts.last();
    const QString nodeName = parts.size() > 1 ? parts[parts.size() - 2] : QString();
    const QString graphName = parts.size() > 2 ? parts[0] : QString();
    for (int g = 0; g < Case.GraphCount(); ++g) {
        TGraph* graph = Case.GetGraph(g);
        if (graph->Iteration() != Iteration || (!graphName.isEmpty() && graph->Name() != graphName))
            continue;
        for (int n = 0; n < graph->NodeCount(); ++n) {
            TNode* node = graph->GetNode(n);
            if (!nodeName.isEmpty() && node->Name() != nodeName)
                continue;
            if (TData* item = node->GetDataByName(dataName))
                return item;
        }
    }
    return nullptr;
}

QString TInterviewHost::Value(const QString& Path, int Iteration)
{
    TData* item = Data(Path, Iteration);
    return item ? item->Value() : QStringLiteral("<no item %1>").arg(Path);
}

struct TLogCapture::TState {
    QTemporaryDir Dir;
    TLogTypes Types;
    QString Path;
    QString Name;
    bool ToFile = true;
};

TLogCapture::TLogCapture(TLogTypes Types) : FState(std::make_unique<TState>())
{
    TLog& log = Log();
    // Flushed before the switch, so lines logged earlier still go to the old file.
    log.Flush();
    FState->Types = log.LogTypes();
    FState->Path = log.Path();
    FState->Name = log.LogName();
    FState->ToFile = log.LogToFile();
    log.SetPath(FState->Dir.path() + u'/');
    log.SetLogName(QStringLiteral("engine.log"));
    log.SetLogToFile(true);
    log.SetLogTypes(Types);
}

TLogCapture::~TLogCapture()
{
    TLog& log = Log();
    // Flushed while the path still points to the temporary folder, so captured lines do not land
    // in the restored log. The folder itself goes afterwards, with FState.
    log.Flush();
    log.SetLogTypes(FState->Types);
    log.SetLogToFile(FState->ToFile);
    log.SetPath(FState->Path);
    log.SetLogName(FState->Name);
}

QStringList TLogCapture::Lines()
{
    Log().Flush();
    QFile file(FState->Dir.path() + QStringLiteral("/engine.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    // The final line end leaves an empty last piece: "a\r\nb\r\n" splits into "a", "b" and "", and
    // the last is dropped. An empty file gives no lines at all.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
