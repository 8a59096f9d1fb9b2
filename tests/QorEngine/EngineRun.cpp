/*
 * Builds a model file from source text and drives a full engine over it for the tests. WriteModel
 * compiles the source, fills a data case and default groups from it and saves them under the name
 * it returns; a TRun made with the same directory and that name can then be started. After Start
 * the small readers look straight into the engine's live data case.
 */
#include "EngineRun.h"

#include "QorEngine/language/uModelCompiler.h"
#include "QorEngine/model/uDefaultGroups.h"
#include "QorEngine/model/uStateIoStream.h"
#include "QorEngine/runtime/dmGroups.h"
#include "QorEngine/runtime/dmInterfaces.h"
#include "QorEngine/runtime/uCompiledCase.h"
#include "QorEngine/runtime/uDataCase.h"

#include <gtest/gtest.h>

QString WriteModel(const QString& Dir, const QString& Source, const QString& Version,
                   const std::function<void(TmodGroups&)>& Adjust)
{
    TCompiledModel model;
    EXPECT_TRUE(CompileModelSource(Source, model)) << qPrintable(model.Errors.join('\n'));
    TDataCase dataCase;
    CompiledModelToDataCase(model, dataCase);
    dataCase.SetVersion(Version);
    TmodGroups groups;
    TStateIOStream stream;
    MakeDefaultGroups(model, dataCase, groups, stream);
    // Adjust runs after the default groups exist and before the save, so its changes end up in the
    // file.
    if (Adjust)
        Adjust(groups);
    stream.SetDirectory(Dir);
    stream.SetModuleName(model.Name);
    TStringList source;
    source.SetText(model.Source);
    stream.SaveModel(&source, model.Tree.get(), &groups, &dataCase);
    return model.Name;
}

TRun::TRun(const QString& Dir, const QString& Name)
{
    Engine.ModInterfaces()->SetIsWin32(true);
    TQorEngine::AddMethods(Engine.ModEngine());
    RegisterScriptedHandlers(*Engine.ModGroups(), Screen);
    Engine.SetShowMode(smShowDirect);
    // The handler captures this, so the run must stay at its address while the engine can call it.
    Engine.SetOnShow([this](TQorEngine*) { ++Shows; });
    Model.SetDirectory(Dir);
    Model.SetModelName(Name);
    Model.SetEnvironment(QStringLiteral("default"));
}

TRun::~TRun()
{
    if (Engine.Running())
        Engine.Stop(true);
}

bool TRun::Start(const QString& CaseId)
{
    const bool ok = Engine.Start(&Model, CaseId, false, false, 96, QString());
    // After a successful start the engine owns the tree, so the model info lets go of it;
    // otherwise both would hold it as theirs.
    if (ok)
        Model.DetachSourceTree();
    return ok;
}

QString TRun::Group() const
{
    return Engine.LastGroup() ? Engine.LastGroup()->Name() : QString();
}

QStringList TRun::Captions(bool Persistent) const
{
    const TStringList& list =
        Persistent ? Engine.DataCase()->JumpListPersistent() : Engine.DataCase()->JumpList();
    return list.ToQStringList();
}

QString TRun::Value(const QString& Graph, const QString& Node, const QString& Data, int Iteration) const
{
    TDataCase* c = Engine.DataCase();
    // The marker texts keep a missing graph or item apart from an item whose value is empty.
    if (!c->HasGraphByName(Graph, Iteration))
        return QStringLiteral("<no graph>");
    TNode* n = c->GetGraphByName(Graph, Iteration)->GetNodeByName(Node);
    TData* d = n ? n->GetDataByName(Data) : nullptr;
    return d ? d->Value() : QStringLiteral("<no item>");
}

TJumpListItem* TRun::Entry(int Index) const
{
    // Index counts in the persistent jump list, so it matches positions in Captions(true), not in
    // Captions().
    return static_cast<TJumpListItem*>(Engine.DataCase()->JumpListPersistent().Objects(Index));
}
