// The groups module: look-ups over the groups of one loaded model and the handler registry.
#include "QorEngine/runtime/dmGroups.h"

#include "QorEngine/language/uSourceTree.h"
#include "QorEngine/model/uStateIoStream.h"
#include "QorEngine/model/uVarModelMethods.h"
#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uEngineErrors.h"
#include "common/UserInteraction.h"

#include <algorithm>

// Owns the groups and finds one by scanning them in list order, so the first match wins; a miss
// gives null, except by position, where it raises an error. Interfaces are reached through their
// groups, and each carries a data index plus a pointer that LoadData moves to the same item in
// another iteration. Handlers sit in a separate list, matched on kind text and component name. The
// editing methods draw ids from two counters, and RemoveInterfacesByDataIndex works on two
// parallel lists that LoadDataCache has to fill first.
TmodGroups::TmodGroups(QObject* Parent) : QObject(Parent) {}

// The handler list owns its objects, so clearing it deletes the handlers; pointers handed out by
// RegisterHandler or FindInterfaces end here.
TmodGroups::~TmodGroups()
{
    ClearCache();
    FInterfacesTypeGenerators.Clear();
}

// --- used by the programs --------------------------------------------------------

void TmodGroups::AddGroup(std::unique_ptr<TGroup> AGroup)
{
    if (!AGroup)
        return;
    // A loaded group with index 7 while the counter is 1 lifts it to 8, so GenerateGroupID then
    // gives 9. A group with an index below the counter leaves it alone.
    if (AGroup->Index() >= FNewGroupId)
        FNewGroupId = AGroup->Index() + 1;
    FGroupList.push_back(std::move(AGroup));
}

// The two lists hold plain pointers reached through the groups, so they are emptied before the
// groups go. Id counters, environment lists and handlers survive.
void TmodGroups::ClearCache()
{
    FDataList.clear();
    FInterfaceList.clear();
    FGroupList.clear();
}

// Index is the position in the list, not the group's own Index(), which GetGroupByIndex looks for.
// With three groups, 0 to 2 are valid and 3 or -1 raises the error.
TGroup* TmodGroups::GetGroup(int Index) const
{
    if (Index < 0 || Index >= GroupCount())
        RaiseEngineError(TEngineError::e2001IndexOutOfBounds, Index, QStringLiteral("TmodGroups.GetGroup"));
    return FGroupList[static_cast<std::size_t>(Index)].get();
}

// Compares pointers, so it finds only a group with an interface bound to this very item now; the
// same item in another iteration does not match.
TGroup* TmodGroups::GetGroupByData(const TData* DataNode) const
{
    if (!DataNode)
        return nullptr;
    for (const auto& group : FGroupList)
        for (int i = 0; i < group->InterfaceCount(); ++i)
            if (group->GetInterface(i)->Data() == DataNode)
                return group.get();
    return nullptr;
}

// Compares index numbers instead of pointers, so the group is found whichever iteration its
// interfaces are bound to, and also while they are not bound at all.
TGroup* TmodGroups::GetGroupByDataIndex(const TData* DataNode) const
{
    if (!DataNode)
        return nullptr;
    for (const auto& group : FGroupList)
        for (int i = 0; i < group->InterfaceCount(); ++i)
            if (group->GetInterface(i)->DataIndex() == DataNode->Index())
                return group.get();
    return nullptr;
}

TGroup* TmodGroups::GetGroupByName(const QString& Name) const
{
    for (const auto& group : FGroupList)
        if (group->Name() == Name)
            return group.get();
    return nullptr;
}

// The order of the data items in the node decides: when they are spread over several groups, the
// group of the first item that has one is returned.
TGroup* TmodGroups::GetGroupByNode(TNode* Node) const
{
    if (!Node)
        return nullptr;
    for (int i = 0; i < Node->DataCount(); ++i)
        if (TGroup* group = GetGroupByDataIndex(Node->GetData(i)))
            return group;
    return nullptr;
}

TGroup* TmodGroups::GetGroupByIndex(int Index) const
{
    for (const auto& group : FGroupList)
        if (group->Index() == Index)
            return group.get();
    return nullptr;
}

TGroup* TmodGroups::GetGroupByInterface(const TInterface* AInterface) const
{
    return AInterface ? GetGroupByInterfaceIndex(AInterface->Index()) : nullptr;
}

// The group's interface list is searched by the index written as decimal text, so 12 is looked up
// as "12".
TGroup* TmodGroups::GetGroupByInterfaceIndex(int AInterfaceIndex) const
{
    const QString key = QString::number(AInterfaceIndex);
    for (const auto& group : FGroupList)
        if (group->Interfaces().IndexOf(key) >= 0)
            return group.get();
    return nullptr;
}

TInterfaceTypeGenerator* TmodGroups::FindInterfaces(const TInterface* AInterface) const
{
    if (!AInterface)
        return nullptr;
    return FindInterfaces(InterfaceTypeWord(AInterface->InterfaceType()), AInterface->InterfaceComp());
}

// Both the kind and the component name have to match, and registration order decides between
// candidates: for a win32 request an "html" line registered earlier beats a "win32" line with the
// same component. The substitution works one way only; a request for html passes over "win32"
// lines.
TInterfaceTypeGenerator* TmodGroups::FindInterfaces(const QString& InterfaceType,
                                                    const QString& InterfaceComp) const
{
    // A handler registered as "html" also serves on-screen (win32) interfaces.
    for (int i = 0; i < FInterfacesTypeGenerators.Count(); ++i) {
        const QString& line = FInterfacesTypeGenerators.Strings(i);
        if (line != InterfaceType &&
            !(line == QLatin1String("html") && InterfaceType == QLatin1String("win32")))
            continue;
        auto* handler = static_cast<TInterfaceTypeGenerator*>(FInterfacesTypeGenerators.Objects(i));
        if (handler && handler->InterfaceComp() == InterfaceComp)
            return handler;
    }
    return nullptr;
}

// A data index of -1 marks an interface without a data item, which is left alone. When the wanted
// iteration, graph or node is not found, the former binding stays, so after the call Data() may be
// null or belong to another iteration.
void TmodGroups::LoadData(TDataCase* DataCase, TInterface* AInterface, int NeededIteration) const
{
    if (!DataCase || !AInterface || AInterface->DataIndex() == -1)
        return;
    // Already bound to the wanted iteration; this spares the look-up when the same group is loaded
    // repeatedly.
    if (AInterface->Data() && AInterface->Data()->Iteration() == NeededIteration)
        return;
    if (!DataCase->HasGraphByIndex(AInterface->GraphIndex(), NeededIteration))
        return;
    TGraph* graph = DataCase->GetGraphByIndex(AInterface->GraphIndex(), NeededIteration);
    TNode* node = graph ? graph->GetNodeByIndex(AInterface->NodeIndex()) : nullptr;
    if (node)
        AInterface->SetData(node->GetDataByIndex(AInterface->DataIndex()));
}

bool TmodGroups::EnvironmentExists(const QString& Environment) const
{
    return FEnvironmentlist.IndexOf(Environment) >= 0;
}

bool TmodGroups::HasEnvironmentExists(const QString& Environment) const
{
    return FHasEnvironmentlist.IndexOf(Environment) >= 0;
}

void TmodGroups::AddEnvironment(const QString& Environment)
{
    if (!EnvironmentExists(Environment))
        FEnvironmentlist.Add(Environment);
}

void TmodGroups::AddHasEnvironment(const QString& Environment)
{
    if (!HasEnvironmentExists(Environment))
        FHasEnvironmentlist.Add(Environment);
}

// Several handlers may share one kind name, since FindInterfaces tells them apart by component.
// The list deletes its objects, so a handler must come from new and must not be registered twice.
TInterfaceTypeGenerator* TmodGroups::RegisterHandler(const QString& KindName,
                                                     TInterfaceTypeGenerator* Handler)
{
    FInterfacesTypeGenerators.AddObject(KindName, Handler);
    return Handler;
}

// --- offered for a model editor ----------------------------------------------------

int TmodGroups::GenerateGroupID()
{
    // Increments before returning: from the starting value 1 the first id is 2. AddGroup then
    // moves the counter to 3, so the next new group gets 4; ids are unique but not consecutive.
    return ++FNewGroupId;
}

int TmodGroups::GenerateInterfaceID()
{
    return ++FNewInterfaceID;
}

// The group is named after the graph and node of the data item, as in "Loan.Income"; a missing
// graph or node leaves its part empty. The allowed interface types are taken from the module, so
// SetInterfaceTypes has to come before this call.
TGroup* TmodGroups::NewGroup(TData* DataNode, TScreenMode ScreenMode)
{
    QorAssert(DataNode != nullptr, QStringLiteral("DataNode not assigned"));
    auto group = std::make_unique<TGroup>();
    TNode* node = DataNode->Node();
    TGraph* graph = node ? node->Graph() : nullptr;
    group->SetName((graph ? graph->Name() : QString()) + u'.' + (node ? node->Name() : QString()));
    group->SetGraph(graph);
    group->SetInterfaceTypes(FInterfaceTypes);
    // Set before AddGroup, which compares this index with the counter.
    group->SetIndex(GenerateGroupID());
    group->SetScreenMode(ScreenMode);
    // Taken before the move, because the unique_ptr is empty afterwards.
    TGroup* result = group.get();
    AddGroup(std::move(group));
    return result;
}

// Builds an interface bound to AData and hands ownership to the caller. Null comes back when the
// group or data item is missing, or when the group does not supply an interface of this kind.
std::unique_ptr<TInterface> TmodGroups::NewInterface(TInterfaceType InterfaceType, TData* AData,
                                                     TGroup* AGroup, bool /*IsDataSet*/)
{
    if (!AGroup || !AData)
        return nullptr;
    std::unique_ptr<TInterface> result = AGroup->NewInterface(InterfaceType);
    if (!result)
        return nullptr;
    // The first registered handler of exactly this kind supplies the component name. The handler's
    // own type is compared, not the line text, so the html for win32 substitution of
    // FindInterfaces does not apply.
    for (int i = 0; i < FInterfacesTypeGenerators.Count(); ++i) {
        auto* handler = static_cast<TInterfaceTypeGenerator*>(FInterfacesTypeGenerators.Objects(i));
        if (handler && handler->InterfaceType() == InterfaceType) {
            result->SetInterfaceComp(handler->InterfaceComp());
            break;
        }
    }
    result->SetDataIndex(AData->Index());
    result->SetIndex(GenerateInterfaceID());
    result->SetData(AData);
    result->SetName(AData->Name());
    result->SetPreference(0);
    for (int i = 0; i < FEnvironmentlist.Count(); ++i)
        result->AddEnvironment(FEnvironmentlist.Strings(i));
    return result;
}

void TmodGroups::DeleteGroup(TGroup* AGroup)
{
    const auto found = std::find_if(FGroupList.begin(), FGroupList.end(),
                                    [AGroup](const std::unique_ptr<TGroup>& g) { return g.get() == AGroup; });
    if (found == FGroupList.end())
        return;
    // Runs before the erase so that the callback still receives a living group. It must not add or
    // remove groups itself, because found is used again right after it.
    if (FOnDeleteGroup)
        FOnDeleteGroup(this, AGroup);
    FGroupList.erase(found);
}

// Takes a snapshot of the interfaces that are bound to data at this moment; entry n of one list
// belongs to entry n of the other. Later bindings and new groups are not seen until the next call.
void TmodGroups::LoadDataCache()
{
    FDataList.clear();
    FInterfaceList.clear();
    for (const auto& group : FGroupList)
        for (int i = 0; i < group->InterfaceCount(); ++i) {
            TInterface* item = group->GetInterface(i);
            if (item->Data()) {
                FDataList.push_back(item->Data());
                FInterfaceList.push_back(item);
            }
        }
}

// Matches on the data pointer, despite the name, and finds only what LoadDataCache recorded. The
// search restarts after each removal because the erases invalidate the iterator and one item may
// have several interfaces.
void TmodGroups::RemoveInterfacesByDataIndex(TData* Data, TStringList* DeletedInterfaces)
{
    for (;;) {
        const auto found = std::find(FDataList.begin(), FDataList.end(), Data);
        if (found == FDataList.end())
            return;
        const auto position = static_cast<std::size_t>(found - FDataList.begin());
        // Each removed interface adds one line of graph, node and data name, such as
        // "Loan/Income/Salary", so an item with two interfaces is listed twice.
        if (DeletedInterfaces) {
            TNode* node = Data->Node();
            TGraph* graph = node ? node->Graph() : nullptr;
            DeletedInterfaces->Add((graph ? graph->Name() : QString()) + u'/' +
                                   (node ? node->Name() : QString()) + u'/' + Data->Name());
        }
        TInterface* item = FInterfaceList[position];
        // Both lists lose the same position, which keeps them parallel, and they do so before the
        // interface itself is deleted.
        FDataList.erase(FDataList.begin() + static_cast<std::ptrdiff_t>(position));
        FInterfaceList.erase(FInterfaceList.begin() + static_cast<std::ptrdiff_t>(position));
        if (TGroup* group = GetGroupByInterface(item)) {
            group->DeleteInterface(item->Index());
            // A group left without data interfaces is deleted too, through DeleteGroup, so the
            // delete callback hears of it.
            if (group->DataInterfaceCount() == 0)
                DeleteGroup(group);
        }
    }
}

// Copies the present index of each bound item into its interface, for use after items were
// renumbered. Unbound interfaces keep their old number.
void TmodGroups::ResetDataIndex()
{
    for (const auto& group : FGroupList)
        for (int i = 0; i < group->InterfaceCount(); ++i) {
            TInterface* item = group->GetInterface(i);
            if (item->Data())
                item->SetDataIndex(item->Data()->Index());
        }
}

// Rebuilds the stored elements of dataset interfaces to the present shape of their row graph,
// keeping the values already entered. Interfaces need to be bound, since both the kind of the item
// and its declaration are found through Data().
void TmodGroups::ResetDataSetInterfaces(TDataCase* DataCase, TSourceTreeNodes* SourceTree)
{
    QorAssert(DataCase != nullptr, QStringLiteral("Datacase not assigned"));
    QorAssert(SourceTree != nullptr, QStringLiteral("SourceTree not assigned"));
    for (const auto& group : FGroupList) {
        bool screen = false;
        for (int i = 0; i < group->InterfaceCount(); ++i) {
            TInterface* item = group->GetInterface(i);
            if (item->InterfaceType() == itWin32 || item->InterfaceType() == itHTML)
                screen = true;
            TData* data = item->Data();
            if (!data || !data->Description())
                continue;
            const TInterfaceType kind = item->InterfaceType();
            if ((kind != itFixed && kind != itSOAP && kind != itSOAPServer) ||
                data->Description()->BaseType() != dtGraph || item->Bron().contains(u'.'))
                continue;
            // The declaration names the dataset's row graph: parent, second child, first, first.
            const TSourceTreeNode* declared = SourceTree->GetItem(data->Index());
            const TSourceTreeNode* parent = declared ? declared->Parent() : nullptr;
            const TSourceTreeNode* second = parent ? parent->GetItem(1) : nullptr;
            const TSourceTreeNode* first = second ? second->GetItem(0) : nullptr;
            const TSourceTreeNode* name = first ? first->GetItem(0) : nullptr;
            if (!name)
                continue;
            // One model is built fresh from the row graph, the other parsed from the stored text.
            // If either fails, the stored elements stay untouched.
            std::unique_ptr<TVarModel> empty = GraphToVarModel(DataCase, name->Text());
            std::unique_ptr<TVarModel> parsed = StringToVarModel(item->Elements());
            if (!empty || !parsed)
                continue;
            for (int g = 0; g < parsed->GraphCount(); ++g) {
                const TGraphRec& row = parsed->GraphRef(g);
                for (const TNodeRec& node : row.Nodes)
                    for (const TDataRec& cell : node.Datas)
                        if (!cell.Value.isEmpty())
                            empty->SetData(row.Name, node.Name, cell.Name, cell.Value);
            }
            item->SetElements(VarModelToString(empty.get()));
        }
        // A group without a win32 or HTML interface becomes a clearing one, the kind at which
        // GetData of the interfaces module stops gathering earlier screens.
        if (!screen)
            group->SetScreenMode(smClear);
    }
}

// Connection name and component have to match together, so a source of the same name under another
// component keeps its settings. HasDBDataSource tests the same pair.
void TmodGroups::RenameDBDataSource(const QString& OldDataSourceName, const QString& NewDataSourceName,
                                    const QString& OldComp, const QString& NewComp)
{
    for (const auto& group : FGroupList)
        for (int i = 0; i < group->InterfaceCount(); ++i)
            if (auto* db = dynamic_cast<TDBInterface*>(group->GetInterface(i)))
                if (db->DBConnection() == OldDataSourceName && db->InterfaceComp() == OldComp) {
                    db->SetDBConnection(NewDataSourceName);
                    db->SetInterfaceComp(NewComp);
                }
}

bool TmodGroups::HasDBDataSource(const QString& DataSourceName, const QString& DataSourceType) const
{
    for (const auto& group : FGroupList)
        for (int i = 0; i < group->InterfaceCount(); ++i)
            if (auto* db = dynamic_cast<TDBInterface*>(group->GetInterface(i)))
                if (db->DBConnection() == DataSourceName && db->InterfaceComp() == DataSourceType)
                    return true;
    return false;
}

// Null without a model reader as well as for an unknown caption. The style stays owned by the
// reader.
TFontX* TmodGroups::StyleByCaption(const QString& Caption) const
{
    if (!FStateIO)
        return nullptr;
    for (const auto& style : FStateIO->Styles())
        if (style->Caption() == Caption)
            return style.get();
    return nullptr;
}

TFontX* TmodGroups::StandardTitle() const
{
    return StyleByCaption(QStringLiteral("Standard title"));
}

TFontX* TmodGroups::StandardText() const
{
    return StyleByCaption(QStringLiteral("Standard text"));
}

void TmodGroups::OnGetGroupByIndexEvent(QObject* /*Sender*/, int GroupIndex, TGroup*& AGroup) const
{
    AGroup = GetGroupByIndex(GroupIndex);
}

// Keeps the set and its integer form in step; IntDataTypes returns the latter.
void TmodGroups::SetInterfaceTypes(TInterfaceTypes Value)
{
    FInterfaceTypes = Value;
    FIntInterfaceTypes = InterfaceTypesToInt(Value);
}

// Walks through the whole model instead of stopping at the first duplicate, so one call reports
// them all. A code used three times gives two messages.
bool TmodGroups::CheckWorkflowIntegrity() const
{
    bool result = true;
    TStringList steps;
    TStringList edges;
    for (const auto& group : FGroupList)
        for (int i = 0; i < group->InterfaceCount(); ++i) {
            auto* step = dynamic_cast<TWorkFlowInterface*>(group->GetInterface(i));
            if (!step)
                continue;
            if (steps.IndexOf(step->Code()) >= 0) {
                result = false;
                UserInteraction().ShowError(QStringLiteral("Duplicate stepcode %1").arg(step->Code()));
            }
            // The edge list is not emptied between steps, so an edge code has to be unique over
            // the whole model, not just within its step.
            for (int e = 0; e < step->Count(); ++e) {
                const QString& code = step->GetEdges(e)->Code();
                if (edges.IndexOf(code) >= 0) {
                    result = false;
                    UserInteraction().ShowError(
                        QStringLiteral("Duplicate edgecode %1 in step %2").arg(code, step->Code()));
                }
                edges.Add(code);
            }
            steps.Add(step->Code());
        }
    return result;
}
