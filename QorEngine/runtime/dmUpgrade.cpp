/*
 * Carries a saved case over to the current model by letting the engine ask its questions again and
 * answering them from the old case's path list. Upgrade loads the old case, clears the groups
 * module, loads the new model's initial case and starts the engine on it. CopyState brings over
 * values, Replay feeds the recorded answers and RestoreJumpList adds what is left of the jump
 * list, after which the new case is saved. The steps share FDataCase, the new case, and FPathlist,
 * whose entries point into the old case, so both cases must live until the replay is over.
 */
#include "QorEngine/runtime/dmUpgrade.h"

#include "QorEngine/language/uSourceTree.h"
#include "common/uLog.h"

#include <QFileInfo>

void GetModelVersion(TStateIOStream& StateIO, const QString& FileName, QString& Version)
{
    // Just the last suffix is dropped: models/tax.v2.xml gives the path models and the base name
    // tax.v2. No dot is added before the reader's extension.
    const QFileInfo info(FileName);
    const QString modelFile = info.path() + u'/' + info.completeBaseName() + StateIO.GetModelExtension();
    TStringList meta;
    StateIO.LoadMetaData(meta, modelFile, true);
    // The technical versions must be equal as text. On a difference Version keeps what the caller
    // had in it.
    if (meta.Values(QStringLiteral("technicalversion")) != EngineTechnicalVersion)
        throw Exception(QStringLiteral("Cannot convert from old technical version."));
    Version = meta.Values(QStringLiteral("version"));
}

void UpgradeCase(const QString& Directory, const QString& ModuleName, const QString& CasusFileName,
                 const QString& Environment, const TAddMethods& AddMethods)
{
    // No host settings object in these programs: no persistent folder, no calling-home event.
    TUpgradeEngine upgrade(AddMethods);
    // Without index lists CopyState pairs the items of both cases by their names.
    upgrade.Upgrade(Directory, ModuleName, nullptr, nullptr, CasusFileName, Environment);
}

TUpgradeEngine::TUpgradeEngine(const TAddMethods& AddMethods)
    : FModInterfaces(std::make_unique<TmodInterfaces>()), FModEngine(std::make_unique<TmodEngine>()),
      FModGroups(std::make_unique<TmodGroups>()), FModStateIO(std::make_unique<TStateIOStream>())
{
    // Calling an empty std::function would throw, so registering functions is optional.
    if (AddMethods)
        AddMethods(FModEngine.get());
    FModGroups->SetStateIO(FModStateIO.get());
    FModInterfaces->SetModGroups(FModGroups.get());
    FModEngine->SetModInterfaces(FModInterfaces.get());
}

TUpgradeEngine::~TUpgradeEngine()
{
    FModGroups->ClearCache();
    FModStateIO->ClearCache();
}

namespace {

TGraph* GraphOf(const TData* Item)
{
    return Item && Item->Node() ? Item->Node()->Graph() : nullptr;
}

// Finds the item of Case with the same graph name, iteration, node name and data name, or null.
// HasGraphByName is asked first because GetGraphByName would add a missing iteration above 0 to
// the case that is being searched.
TData* FindByFullName(TDataCase& Case, const TData* Item)
{
    const TGraph* graph = GraphOf(Item);
    if (!graph || !Case.HasGraphByName(graph->Name(), Item->Iteration()))
        return nullptr;
    TGraph* old = Case.GetGraphByName(graph->Name(), Item->Iteration());
    TNode* node = old ? old->GetNodeByName(Item->Node()->Name()) : nullptr;
    return node ? node->GetDataByName(Item->Name()) : nullptr;
}

// An answer recorded as inferred is given back as dsInterfacedPass, since in the replay it reaches
// the item as the answer to a question of the engine.
TDataStatus Replayed(TDataStatus Status)
{
    return Status == dsInferred ? dsInterfacedPass : Status;
}

} // namespace

// True when the item has at least one interface and all of them are itWin32 labels. One other
// interface is enough for false, and so is having no interface at all.
bool TUpgradeEngine::ShownOnlyAsLabel(const TData* Item) const
{
    bool shown = false;
    for (int g = 0; g < FModGroups->GroupCount(); ++g) {
        TGroup* group = FModGroups->GetGroup(g);
        for (int i = 0; i < group->InterfaceCount(); ++i) {
            const TInterface* item = group->GetInterface(i);
            if (item->DataIndex() != Item->Index())
                continue;
            if (item->InterfaceType() != itWin32 || item->InterfaceComp() != QLatin1String("label"))
                return false;
            shown = true;
        }
    }
    return shown;
}

void TUpgradeEngine::Upgrade(const QString& Directory, const QString& ModuleName, const QList<int>* WordtList,
                             const QList<int>* WasList, const QString& CasusFileName,
                             const QString& Environment)
{
    FModStateIO->SetDirectory(Directory);
    FModStateIO->SetModuleName(ModuleName);
    FModStateIO->SetCasusFileName(CasusFileName);

    TDataCase newCase;
    TSourceTreeNodes tree;
    TStringList source;
    std::vector<TJumpListCarrier> carriers;
    TDataCase old;
    FDataCase = &newCase;

    FModStateIO->LoadModel(nullptr, nullptr, FModGroups.get(), &old);
    const TStringList& persistent = old.JumpListPersistent();
    for (int i = 0; i < persistent.Count(); ++i) {
        const auto* entry = static_cast<const TJumpListItem*>(persistent.Objects(i));
        TJumpListCarrier carrier;
        // FIteration is unsigned: without the lower bound an iteration of -1 would turn into
        // 4294967295.
        carrier.FIteration = static_cast<quint32>(std::max(entry->Iteration, 0));
        // The group is carried by name, because the groups module is cleared and filled from the
        // new model before the entry is used again.
        if (entry->Group)
            carrier.FGroupName = entry->Group->Name();
        else
            Log().AddLog(ltError, QStringLiteral("TUpgradeEngine.GetPersistenList: olditem.Group = nil"));
        carrier.FOrgJumplistText = entry->OrgJumplistText;
        carrier.FCaption = persistent.Strings(i);
        carriers.push_back(carrier);
    }
    FPathlist.clear();
    // Plain pointers: Replay erases entries from this vector without touching the old case's own
    // list.
    for (const auto& item : old.Pathlist())
        FPathlist.push_back(item.get());

    // The new model starts from its own initial case.
    FModGroups->ClearCache();
    const QString caseName = FModStateIO->CasusFileName();
    const QString cachedName = FModStateIO->CachedCasusFileName();
    // With both names empty the reader loads no saved case. They are put back afterwards because
    // SaveCase needs one of them.
    FModStateIO->SetCasusFileName(QString());
    FModStateIO->SetCachedCasusFileName(QString());
    FModStateIO->LoadModel(&source, &tree, FModGroups.get(), &newCase);
    FModStateIO->SetCasusFileName(caseName);
    FModStateIO->SetCachedCasusFileName(cachedName);

    // The index has to be set before SetDocumentFolder, which builds the folder from it when there
    // is no document GUID.
    newCase.SetIndex(old.Index());
    newCase.SetRunParameters(old.RunParameters());
    newCase.SetDocumentFolder(newCase.PersistentDocGUID(), FPersistentDocumentFolder);
    newCase.SetUpdating(true);
    // The requested environment is used if the model has it, otherwise the first one in the
    // model's list, and "default" when that list is empty.
    QString environment = QStringLiteral("default");
    if (FModGroups->EnvironmentExists(Environment))
        environment = Environment;
    else if (FModGroups->GetEnvironmentlist().Count() > 0)
        environment = FModGroups->GetEnvironmentlist().Strings(0);
    FModInterfaces->SetCurrentEnvironment(environment);
    // When CurrentNode gives null, SetCurrentNode puts the node index back to the graph's start
    // node.
    if (TGraph* graph = newCase.CurrentGraph())
        graph->SetCurrentNode(graph->CurrentNode());
    newCase.SetOnMethodCallingHome(FOnMethodCallingHome);
    FModStateIO->KoppelDataInterfaces(&newCase, FModGroups.get());

    Log().AddLog(ltDebug, Format("%s start upgrading", CasusFileName));
    // If the engine does not start, nothing is saved and the case file stays as it was.
    if (FModEngine->Start(&tree, &newCase)) {
        CopyState(old, WordtList, WasList);
        // An exception from the replay is logged and goes no further; the save below still runs
        // with the state reached so far.
        try {
            Log().AddLog(ltDebug, QStringLiteral("Converting"));
            Replay();
            RestoreJumpList(carriers);
        } catch (const std::exception&) {
            Log().AddLog(ltStandard, QStringLiteral("Engine failed.."));
        }
        // The cached name is used just when the case has no name of its own and a cached one
        // exists.
        if (!caseName.isEmpty() || cachedName.isEmpty())
            FModStateIO->SaveCase(&newCase, caseName);
        else
            FModStateIO->SaveCase(&newCase, cachedName);
        Log().AddLog(ltStandard, Format("%s upgraded", CasusFileName));
        FModEngine->Stop();
    }
    FModGroups->ClearCache();
    FPathlist.clear();
    FDataCase = nullptr;
}

void TUpgradeEngine::CopyState(TDataCase& Old, const QList<int>* WordtList, const QList<int>* WasList)
{
    TDataCase& New = *FDataCase;
    New.SetLocked(Old.Locked());
    New.SetUserName(Old.UserName());
    New.SetIndex(Old.Index());
    New.SetDateCreate(Old.DateCreate());
    New.SetDateEnter(Old.DateEnter());
    New.SetName(Old.Name());
    for (int g = 0; g < Old.GraphCount(); ++g) {
        TGraph* oldGraph = Old.GetGraph(g);
        // Iterations that the new case lacks are passed over here; asking GetGraphByName for them
        // straight away would create them.
        if (!New.HasGraphByName(oldGraph->Name(), oldGraph->Iteration()))
            continue;
        TGraph* graph = New.GetGraphByName(oldGraph->Name(), oldGraph->Iteration());
        graph->SetCalledFrom(oldGraph->CalledFrom());
        if (oldGraph->Status() != gsNotInPath)
            graph->SetStatus(gsTouched);
    }
    for (int g = 0; g < New.GraphCount(); ++g) {
        TGraph* graph = New.GetGraph(g);
        for (int n = 0; n < graph->NodeCount(); ++n) {
            TNode* node = graph->GetNode(n);
            for (int d = 0; d < node->DataCount(); ++d) {
                TData* item = node->GetData(d);
                TData* oldItem = nullptr;
                if (WasList && WordtList) {
                    // The position in WordtList selects the old index in WasList. With WordtList
                    // 12, 15 and WasList 10, 11, the new item 15 is at position 1 and takes its
                    // value from the old item 11. An index that is not listed gets no old item,
                    // and names are not tried for it.
                    const qsizetype at = WordtList->indexOf(item->Index());
                    if (at >= 0 && at < WasList->size())
                        oldItem = Old.GetData(WasList->at(at), item->Iteration(), true);
                } else {
                    oldItem = FindByFullName(Old, item);
                }
                // An item shown just as a label keeps the value of the new model, so that an old
                // text does not replace it.
                if (!oldItem || ShownOnlyAsLabel(item))
                    continue;
                item->SetValue(oldItem->Value());
                item->SetEditedValue(oldItem->EditedValue());
                if (oldItem->Status() != dsNotInPath)
                    item->SetStatus(dsTouched);
            }
        }
    }
}

// Runs the engine to its next question, answers it from FPathlist and repeats until the engine
// asks nothing or no recorded answer fits. Each round that goes on removes at least one entry from
// FPathlist, so the loop ends.
void TUpgradeEngine::Replay()
{
    Log().AddLog(ltDebug, QStringLiteral("Upgrade GoIntoLoop"));
    std::size_t scan = 0;
    for (;;) {
        FModEngine->Run();
        if (FModEngine->RequestState() != erGetData)
            break;
        TGraph* graph = FDataCase->CurrentGraph();
        TNode* node = graph ? graph->CurrentNode() : nullptr;
        TData* asked = node ? node->CurrentData() : nullptr;
        if (!asked)
            break;
        Log().AddLog(ltDebug, Format("Engine is asking %s.%s.%s [%d]", graph->Name(), node->Name(),
                                     asked->Name(), asked->Iteration()));
        // Steps are compared by names and iteration, because the recorded items belong to the old
        // case and share no pointers with the new one. GraphOf gives null for an entry without
        // data, which then does not match.
        const auto sameStep = [&](const TPathItem* item) {
            const TGraph* itemGraph = GraphOf(item->Data);
            return item->Data && itemGraph && itemGraph->Name() == graph->Name() &&
                   itemGraph->Iteration() == graph->Iteration() && item->Data->Node()->Name() == node->Name();
        };
        std::size_t k = scan;
        while (k < FPathlist.size() &&
               !(sameStep(FPathlist[k]) && FPathlist[k]->Data->Name() == asked->Name()))
            ++k;
        // The old case has no answer to this question, so the replay stops here and the question
        // remains for the user.
        if (k >= FPathlist.size())
            break;
        const TPathItem* recorded = FPathlist[k];
        const TDataStatus oldStatus = asked->Status();
        asked->SetValue(recorded->Data->EditedValue());
        asked->SetEditedValue(recorded->Data->EditedValue());
        asked->SetStatus(Replayed(recorded->NewStatus));
        Log().AddLog(ltDebug, Format("Engine got data; %s.%s [%d] (%s to %s) waarde = %s", node->Name(),
                                     asked->Name(), asked->Iteration(), DataStatusName(oldStatus),
                                     DataStatusName(asked->Status()), asked->Value()));
        FPathlist.erase(FPathlist.begin() + static_cast<std::ptrdiff_t>(k));
        // The next search starts at the nearest marked entry before the one just used, or at 0
        // without one. With the answer at 5 and marks at 0 and 3, scan becomes 3.
        scan = 0;
        for (std::size_t m = k; m-- > 0;)
            if (FPathlist[m]->Mark) {
                scan = m;
                break;
            }
        if (TGroup* group = FModGroups->GetGroupByDataIndex(asked)) {
            bool stops = false;
            for (int i = 0; i < group->InterfaceCount(); ++i)
                if (group->GetInterface(i)->InterfaceType() == itWin32)
                    stops = true;
            // After the erase, position k holds the entry that followed the answer. Later entries
            // of the same step are used up together with it; j stays in place after an erase,
            // because the next entry moves into that position.
            for (std::size_t j = k; j < FPathlist.size();) {
                const TPathItem* later = FPathlist[j];
                if (!sameStep(later)) {
                    ++j;
                    continue;
                }
                // Just the interfaced answers are copied to the new items. Entries of this step
                // with another status are removed without being used.
                if (later->NewStatus == dsInterfacedWait || later->NewStatus == dsInterfacedPass)
                    if (TData* item = node->GetDataByName(later->Data->Name())) {
                        item->SetValue(later->Data->EditedValue());
                        item->SetEditedValue(later->Data->EditedValue());
                        item->SetStatus(Replayed(later->NewStatus));
                    }
                if (asked->Status() == dsInterfacedWait)
                    stops = true;
                FPathlist.erase(FPathlist.begin() + static_cast<std::ptrdiff_t>(j));
            }
            if (stops) {
                // A step that stops gets a marker followed by the items of its node, so that the
                // new path list records the step again. Old and new status are passed as equal.
                FDataCase->AddMarkerToPadList(node, asked, group);
                for (int d = 0; d < node->DataCount(); ++d) {
                    TData* item = node->GetData(d);
                    FDataCase->AddToPathList(item, item->Value(), item->Status(), item->Status());
                }
            }
        }
    }
    FModEngine->Run();
    Log().AddLog(ltDebug, QStringLiteral("End Upgrade GoIntoLoop"));
}

// Must run after Replay, which can already have filled the new jump list. The carried entries
// after the one that matches the end of that list are added. With carriers A, B, C and a new list
// ending in B, from becomes 2 and just C is appended; with an empty list or no match all of them
// are candidates.
void TUpgradeEngine::RestoreJumpList(const std::vector<TJumpListCarrier>& Carriers)
{
    const TStringList& jumpList = FDataCase->JumpList();
    std::size_t from = 0;
    if (jumpList.Count() > 0) {
        const auto* last = static_cast<const TJumpListItem*>(jumpList.Objects(jumpList.Count() - 1));
        for (std::size_t i = 0; i < Carriers.size(); ++i)
            if (last->Group && Carriers[i].FGroupName == last->Group->Name() &&
                static_cast<int>(Carriers[i].FIteration) == last->Iteration) {
                from = i + 1;
                break;
            }
    }
    for (std::size_t i = from; i < Carriers.size(); ++i) {
        TGroup* group = FModGroups->GetGroupByName(Carriers[i].FGroupName);
        // A group that the new model no longer has loses its jump list entry.
        if (!group)
            continue;
        auto entry = std::make_unique<TJumpListItem>();
        entry->Group = group;
        entry->Iteration = static_cast<int>(Carriers[i].FIteration);
        entry->OrgJumplistText = Carriers[i].FOrgJumplistText;
        FDataCase->AppendPersistentJumpListEntry(std::move(entry), Carriers[i].FCaption);
    }
}
