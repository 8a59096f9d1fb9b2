/*
 * Runs the interpreter with a real set of groups, either on freshly compiled source or on a model
 * and case read back through the stream. Both constructors end with the engine started on a tree
 * and Case, and with this object as its interfaces, so stepping is the same for either. State
 * turns the whole case into text, by which two such runs can be compared.
 */
#include "ModelFileHost.h"

#include "QorEngine/model/uDefaultGroups.h"
#include "QorEngine/runtime/uCompiledCase.h"

TModelFileRun::TModelFileRun(const QString& Text)
{
    if (!CompileModelSource(Text, Model)) {
        CompileErrors = Model.Errors.join(u'\n');
        return;
    }
    Source.SetText(Model.Source);
    CompiledModelToDataCase(Model, Case);
    Case.SetIndex(QStringLiteral("case1"));
    Case.SetName(Model.Name);
    Case.SetVersion(QStringLiteral("3"));
    MakeDefaultGroups(Model, Case, Groups, Stream);
    Engine.Start(Model.Tree.get(), &Case);
    Engine.SetModInterfaces(this);
}

TModelFileRun::TModelFileRun(const QString& Directory, const QString& Module, const QString& CaseFile)
{
    Stream.SetDirectory(Directory);
    Stream.SetModuleName(Module);
    Stream.SetCasusFileName(CaseFile);
    Groups.SetStateIO(&Stream);
    Stream.LoadModel(&Source, &Tree, &Groups, &Case);
    // Works on the case and the groups together, so it comes after LoadModel has filled them.
    Stream.KoppelDataInterfaces(&Case, &Groups);
    // A loaded run uses the member Tree; a compiled one uses Model.Tree.
    Engine.Start(&Tree, &Case);
    Engine.SetModInterfaces(this);
}

TModelFileRun::~TModelFileRun()
{
    Engine.Stop();
}

void TModelFileRun::SaveModel(const QString& Directory, const QString& Module)
{
    Stream.SetDirectory(Directory);
    Stream.SetModuleName(Module);
    // Writes the tree of the compiled model, so this belongs to a run made from source text. Case
    // goes out as it stands, with the answers given so far.
    Stream.SaveModel(&Source, Model.Tree.get(), &Groups, &Case);
}

TData* TModelFileRun::Waiting()
{
    if (Engine.RequestState() != erGetData)
        return nullptr;
    TGraph* graph = Case.CurrentGraph();
    TNode* node = graph ? graph->CurrentNode() : nullptr;
    return node ? node->CurrentData() : nullptr;
}

bool TModelFileRun::Step()
{
    Engine.Run();
    TData* item = Waiting();
    if (!item)
        return false;
    TGroup* group = Groups.GetGroupByDataIndex(item);
    // Marked before the answer is looked up, so the question where the script ends is in the list
    // too.
    Case.AddMarkerToPadList(item->Node(), item, group);
    QStringList& answers = FAnswers[item->Name()];
    if (answers.isEmpty())
        return false;
    const QString oldValue = item->Value();
    const TDataStatus oldStatus = item->Status();
    item->SetValue(answers.takeFirst());
    item->SetStatus(dsInterfacedPass);
    FAsked.append(item->Iteration() > 0 ? QStringLiteral("%1[%2]").arg(item->Name()).arg(item->Iteration())
                                        : item->Name());
    Case.AddToPathList(group, item, oldValue, oldStatus, dsInterfacedPass);
    return true;
}

bool TModelFileRun::RunToEnd(int MaxSteps)
{
    for (int i = 0; i < MaxSteps; ++i)
        if (!Step())
            return Engine.RequestState() == erEnd;
    return false;
}

QStringList TModelFileRun::State()
{
    QStringList lines;
    for (int g = 0; g < Case.GraphCount(); ++g) {
        const TGraph* graph = Case.GetGraph(g);
        for (int n = 0; n < graph->NodeCount(); ++n) {
            const TNode* node = graph->GetNode(n);
            for (int d = 0; d < node->DataCount(); ++d) {
                const TData* item = node->GetData(d);
                // The names, value and status go in with one arg call, so a "%5" inside a value
                // stays as it is.
                lines.append(
                    QStringLiteral("%1[%2].%3.%4=%5 %6")
                        .arg(graph->Name())
                        .arg(graph->Iteration())
                        .arg(node->Name(), item->Name(), item->Value(), DataStatusName(item->Status())));
            }
        }
    }
    // Sorting makes the result independent of the order in which the case holds its graphs and
    // nodes.
    lines.sort();
    return lines;
}
