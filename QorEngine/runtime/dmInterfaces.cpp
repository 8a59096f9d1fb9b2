// The interfaces module: showing the groups of the screen, collecting their data and the
// interfaces that run after an answer or at the end of a run.
#include "QorEngine/runtime/dmInterfaces.h"

#include "QorEngine/infosource/uQorInfoSource.h"
#include "QorEngine/runtime/dmGroups.h"
#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uEngineErrors.h"
#include "common/uLog.h"

#include <algorithm>
#include <atomic>
#include <set>

namespace {

// Runs the registered handlers over the interfaces of a group. GetData picks the group, rebuilds
// FGrouplist with the screens that stay visible and sends each entry through RunGroup; DataReady
// later checks and stores the answers, and uses the same list to remove the inputs. When a handler
// waits, RunGroup leaves the next position in the data item, and GetDataAfterWait goes on from
// there. ExecuteWriteOnStop serves the end of a run. One handler may serve many interfaces, so
// LoadInterfaceData has to precede its Run, CheckData, SetData or DeleteInput.
std::atomic<int> ModuleCounter{0};

// RunGroup uses this to hold back after-wait interfaces. The same three kinds start in
// FScreenPaintAgain, which decides what is run for groups other than the current one.
bool IsScreenKind(TInterfaceType Kind)
{
    return Kind == itWin32 || Kind == itHTML || Kind == itGrid;
}

// Falls back to iteration 0 when there is no case or no current graph.
int CurrentIteration(TDataCase* DataCase)
{
    TGraph* graph = DataCase ? DataCase->CurrentGraph() : nullptr;
    return graph ? graph->Iteration() : 0;
}

// The node of the same place in another iteration of its graph; none when the case has no
// such iteration.
TNode* NodeInIteration(TDataCase* DataCase, TNode* Node, int Iteration)
{
    // Null also covers a node that is already in the wanted iteration, so callers read null as
    // "keep the node you have".
    if (!DataCase || !Node || !Node->Graph() || Node->Iteration() == Iteration)
        return nullptr;
    TGraph* graph = Node->Graph();
    if (!DataCase->HasGraphByName(graph->Name(), Iteration))
        return nullptr;
    // Graph and node are matched by their source tree index, which identifies the same place in
    // each iteration.
    TGraph* other = DataCase->GetGraphBySourceIndex(graph->SourceTreeIndex(), Iteration);
    return other ? other->GetNodeBySourceIndex(Node->SourceTreeIndex()) : nullptr;
}

// Puts a group's node back when a run of its interfaces ends, also by an exception.
class TNodeRestore {
public:
    // Has to be created before the group's node is changed, since the constructor records the node
    // to return to. Copying is barred because each copy would put the node back once more.
    explicit TNodeRestore(TGroup* Group) : FGroup(Group), FNode(Group->GetNode()) {}
    ~TNodeRestore() { FGroup->SetNode(FNode); }
    TNodeRestore(const TNodeRestore&) = delete;
    TNodeRestore& operator=(const TNodeRestore&) = delete;

private:
    TGroup* FGroup;
    TNode* FNode;
};

} // namespace

// Modules are numbered from 1 in order of creation; DataReady writes the number to the log to tell
// them apart.
TmodInterfaces::TmodInterfaces(QObject* Parent)
    : QObject(Parent), FScreenPaintAgain{itWin32, itHTML, itGrid}, FModuleNumber(++ModuleCounter)
{}

TmodInterfaces::~TmodInterfaces() = default;

// Without a groups module this counts as a normal run, not as an editor.
bool TmodInterfaces::IsEditor() const
{
    return FModGroups && FModGroups->IsEditor();
}

TInterfaceTypeGenerator* TmodInterfaces::FindHandler(const TInterface* AInterface) const
{
    return FModGroups ? FModGroups->FindInterfaces(AInterface) : nullptr;
}

// For callers that cannot go on without a handler; RunGroup uses FindHandler instead and passes
// over the interface. The error text reads FDataCase, so that has to be set first.
TInterfaceTypeGenerator* TmodInterfaces::RequireHandler(const TInterface* AInterface) const
{
    TInterfaceTypeGenerator* handler = FindHandler(AInterface);
    if (!handler)
        RaiseEngineError(TEngineError::e2003InterfaceTypeMissing, FDataCase->CurrentRunningLoc(),
                         InterfaceTypeWord(AInterface->InterfaceType()), AInterface->InterfaceComp());
    return handler;
}

TGroup* TmodInterfaces::GetGroupByNode(TNode* Node)
{
    return FModGroups ? FModGroups->GetGroupByNode(Node) : nullptr;
}

// --- showing ---------------------------------------------------------------------

TInterfaceRequest TmodInterfaces::GetData(TDataCase* DataCase, TData* DataNode, TGroup*& Group)
{
    // Group is both input and output: the caller passes the group shown last and gets back the one
    // now shown. A given DataNode decides the group; without one the passed group is kept, and if
    // that is null too, the current data item of the current node is used.
    QorAssert(DataCase != nullptr, QStringLiteral("Datacase not assigned"));
    FDataCase = DataCase;
    // Kept because Group may be replaced below; the comparison further down tells a repeated
    // screen from a new one.
    TGroup* const shownBefore = Group;

    FGrouplist.clear();
    Log().AddLog(ltDebug, QStringLiteral("DrawScreen: start"));
    if (FInfoSource)
        FInfoSource->ClearRunList();
    if (!FModGroups || FModGroups->GroupCount() == 0)
        RaiseEngineError(TEngineError::e2007NoInterfaces);

    const int iteration = CurrentIteration(DataCase);
    if (DataNode) {
        Group = FModGroups->GetGroupByDataIndex(DataNode);
        if (!Group)
            RaiseEngineError(TEngineError::e2002NoInterfaceGroup, DataCase->CurrentRunningLoc(),
                             DataNode->Name(), DataNode->Index());
    }
    if (!Group && !DataNode) {
        TGraph* graph = DataCase->CurrentGraph();
        TNode* node = graph ? graph->CurrentNode() : nullptr;
        if (node && node->CurrentData())
            Group = FModGroups->GetGroupByDataIndex(node->CurrentData());
    }
    // Still no group here means there was neither a data item nor a group to go by. On the first
    // run this is reported as a stop without interfaces, later as a missing group for an unknown
    // item.
    if (!Group) {
        if (DataCase->FirstRunTime())
            RaiseEngineError(TEngineError::e2008StoppedWithoutInterfaces);
        RaiseEngineError(TEngineError::e2002NoInterfaceGroup, DataCase->CurrentRunningLoc(),
                         QStringLiteral("unknown"), -1);
    }

    // The same group is asked for again, so its items in this iteration are marked touched. This
    // also keeps a read-once interface from running a second time, because MayRunInterface wants
    // dsNotInPath.
    if (Group == shownBefore) {
        for (int i = 0; i < Group->InterfaceCount(); ++i) {
            TData* data = Group->GetInterface(i)->Data();
            if (data && data->Iteration() == iteration)
                data->SetStatus(dsTouched);
        }
    }
    Log().AddLog(ltDebug, Format("Group has %d interfaces", Group->InterfaceCount()));

    if (!IsEditor()) {
        // The screens passed since the last one that cleared the screen stay above this one.
        const TStringList& jumpList = DataCase->JumpListPersistent();
        // The index may lie beyond the list, so it is cut to the last entry. An empty list gives
        // -1 and nothing is restored.
        const int current = std::min(DataCase->CurrentJumpListIndex(), jumpList.Count() - 1);
        if (current >= 0) {
            auto entryAt = [&](int i) { return static_cast<TJumpListItem*>(jumpList.Objects(i)); };
            int first = current;
            // Walks back to the nearest clearing screen or to entry 0. With the modes clear, add,
            // clear, add and current 3, first becomes 2, so entries 2 and 3 are put back.
            while (first > 0 && !(entryAt(first)->Group && entryAt(first)->Group->ScreenMode() == smClear))
                --first;
            // A clearing group would wipe the restored screens at once, so they are not added for
            // it.
            if (Group->ScreenMode() != smClear) {
                for (int i = first; i <= current; ++i)
                    if (entryAt(i)->Group)
                        AddGroupToScreen(entryAt(i)->Group, entryAt(i)->Iteration);
            }
        }
    }
    // A group already on the screen (re-shown, or put on top by its mode) is not added again.
    bool onScreen = false;
    // Group and iteration are compared together: the same group in another iteration is an entry
    // of its own and does not count as shown.
    for (const auto& entry : FGrouplist)
        onScreen = onScreen || (entry->Group() == Group && entry->Iteration() == iteration);
    if (!onScreen)
        AddGroupToScreen(Group, iteration);

    TInterfaceRequest result = irPass;
    int offset = 0;
    // Entries are run from top to bottom, each starting where the previous one ended: heights 146
    // and 81 give offsets 0 and 146. Only the answer of the current group becomes the result.
    for (std::size_t i = 0; i < FGrouplist.size(); ++i) {
        TGroupExtender* entry = FGrouplist[i].get();
        TGroup* shown = entry->Group();
        // One group can appear in several entries with different iterations, so order, offset and
        // current mark are set anew just before each run.
        shown->SetOrder(static_cast<int>(i));
        shown->SetVerticalDelta(offset);
        const bool isCurrent = shown->Index() == Group->Index() && entry->Iteration() == iteration;
        shown->SetIsCurrentGroup(isCurrent);
        const TInterfaceRequest answer = RunGroup(entry, isCurrent);
        if (isCurrent)
            result = answer;
        offset += entry->Height();
    }
    Log().AddLog(ltDebug, QStringLiteral("DrawScreen: end"));
    return result;
}

// The mode of the added group decides its place: clearing drops what was there, add-top goes in
// front, anything else goes to the end. FScreenMode keeps the mode of the group added last.
void TmodInterfaces::AddGroupToScreen(TGroup* Group, int Iteration)
{
    auto entry = std::make_unique<TGroupExtender>();
    entry->SetHeight(GroupHeight(Group));
    entry->SetGroup(Group);
    entry->SetIteration(Iteration);
    switch (Group->ScreenMode()) {
    case smClear:
        FGrouplist.clear();
        FGrouplist.push_back(std::move(entry));
        break;
    case smAddTop: FGrouplist.insert(FGrouplist.begin(), std::move(entry)); break;
    default: FGrouplist.push_back(std::move(entry)); break;
    }
    FScreenMode = Group->ScreenMode();
}

// The lowest bottom edge of the UI interfaces plus 21, not their sum: Top 100 with Height 25 gives
// 146, Top 40 with Height 20 gives 81, so the height is 146. A group without UI interfaces has
// height 0.
int TmodInterfaces::GroupHeight(TGroup* Group)
{
    int height = 0;
    for (int i = 0; i < Group->InterfaceCount(); ++i)
        if (auto* ui = dynamic_cast<TUIInterface*>(Group->GetInterface(i)))
            height = std::max(height, ui->Top() + ui->Height() + 21);
    return height;
}

// Runs the interfaces of one entry in order. A fail ends the loop at once; a wait is remembered
// while the rest still gets its turn, and a later pass from a handler does not undo it.
TInterfaceRequest TmodInterfaces::RunGroup(TGroupExtender* Entry, bool IsCurrent)
{
    FLastGroupHasInputs = false;
    TInterfaceRequest result = irPass;
    TGroup* group = Entry->Group();
    const bool editor = IsEditor();
    if (!group->GetNode() && !editor) {
        Log().AddLog(ltError, Format("RunGroup: Node not assigned of group %s, exiting", group->Name()));
        return irPass;
    }

    // Puts the group's original node back on every way out, including the early return on irFail.
    TNodeRestore restore(group);
    if (!editor)
        if (TNode* node = NodeInIteration(FDataCase, group->GetNode(), Entry->Iteration()))
            group->SetNode(node);

    // Determined before the main loop, because an after-wait interface may stand ahead of the
    // screen interface that holds it back.
    bool hasScreenInterfaces = false;
    for (int i = 0; i < group->InterfaceCount(); ++i)
        hasScreenInterfaces = hasScreenInterfaces || IsScreenKind(group->GetInterface(i)->InterfaceType());

    // The item whose handler last answered irWait. Further interfaces on that item are passed over
    // in this loop and left to GetDataAfterWait.
    TData* lastWaiting = nullptr;
    for (int p = 0; p < group->InterfaceCount(); ++p) {
        TInterface* iface = group->GetInterface(p);
        Log().AddLog(ltDebug, QStringLiteral("getting interface"));
        iface->SetIteration(Entry->Iteration());
        Log().AddLog(ltDebug, Format("De groep.interface.index %d", iface->Index()));
        if (FInfoSource)
            FInfoSource->RunGroup(iface->InformationSourceID(), iface->Index(), group->IsCurrentGroup());
        FModGroups->LoadData(FDataCase, iface, Entry->Iteration());
        TData* data = iface->Data();

        if (!iface->HasEnvironment(FCurrentEnvironment)) {
            // Not served here: an unvalued item counts as answered so the run goes on.
            if (data && (data->Status() == dsNotInPath || data->Status() == dsTouched ||
                         data->Status() == dsInferred || data->Status() == dsInitialized)) {
                // Receives the status the item has now, so it has to come before SetStatus
                // overwrites it.
                if (!editor && IsCurrent)
                    FDataCase->AddToPathList(data, data->Value(), data->Status(), dsInterfacedPass);
                Log().AddLog(ltDebug,
                             QStringLiteral("modInterfaces: Box of Pandora (unused interface), setting "
                                            "data.valid = interfaced"));
                data->SetStatus(dsInterfacedPass);
            }
            continue;
        }

        TInterfaceTypeGenerator* handler = FindHandler(iface);
        // A missing handler does not stop the run: it is logged and the item counts as passed.
        if (!handler) {
            Log().AddLog(ltError, EngineErrorMessage(
                                      TEngineError::e2003InterfaceTypeMissing, FDataCase->CurrentRunningLoc(),
                                      InterfaceTypeWord(iface->InterfaceType()), iface->InterfaceComp()));
            if (data)
                data->SetStatus(dsInterfacedPass);
            continue;
        }
        handler->SetDataCase(FDataCase);
        handler->LoadInterfaceData(iface);
        // Accepts the edited value without running the handler. Tested before FReturnDefaults, so
        // this wins when both are set.
        if (FProceeding) {
            result = irPass;
            if (data) {
                data->SetStatus(dsInterfacedPass);
                data->SetValue(data->EditedValue());
            }
            continue;
        }
        // Leaves the item waiting without running the handler.
        if (FReturnDefaults) {
            result = irWait;
            if (data)
                data->SetStatus(dsInterfacedWait);
            continue;
        }
        if (data && data == lastWaiting)
            continue;
        // In an editor, interfaces bound to data are run only when they are win32 or grid; those
        // without data go on to the next tests.
        if (editor && data && iface->InterfaceType() != itWin32 && iface->InterfaceType() != itGrid)
            continue;
        // This call can change the status of a read-once item, so it is more than a question; keep
        // it behind the tests above, which would otherwise skip an interface already marked as
        // passed.
        if (!MayRunInterface(iface))
            continue;
        // With a screen in the group these wait for GetDataAfterWait; without one they run right
        // here.
        if (iface->ExecuteAfterWait() && hasScreenInterfaces)
            continue;
        // The other groups on the screen are only repainted, so their interfaces of other kinds
        // are not run again.
        if (!FScreenPaintAgain.Contains(handler->InterfaceType()) && !IsCurrent)
            continue;

        FLastGroupHasInputs = IsCurrent && (FLastGroupHasInputs || handler->HasInput());
        switch (handler->Run(group)) {
        case irPass: break;
        case irFail: return irFail;
        case irWait:
            if (data) {
                lastWaiting = data;
                // Stores the position after the waiting one: a wait at position 2 stores 3, where
                // GetDataAfterWait resumes.
                data->SetCurrentInterfaceIndex(p + 1);
            }
            result = irWait;
            break;
        }
    }
    return result;
}

// With FJustUI set, only the class of the interface counts; its read/write type is ignored and no
// status is changed.
bool TmodInterfaces::MayRunInterface(TInterface* AInterface) const
{
    if (FJustUI)
        return dynamic_cast<TUIInterface*>(AInterface) != nullptr;
    switch (AInterface->RWType()) {
    case rwWrite:
    case rwRead:
    case rwWriteOnStop: return true;
    // Runs only while the item is still dsNotInPath. The status changes here, before the handler
    // runs, so asking again gives false; an interface without data does not run.
    case rwReadOnce: {
        TData* data = AInterface->Data();
        const bool firstTime = data && data->Status() == dsNotInPath;
        if (data)
            data->SetStatus(dsInterfacedPass);
        return firstTime;
    }
    case rwReadFirst:
    case rwWriteOnLock: return false;
    }
    return false;
}

// --- collecting ------------------------------------------------------------------

QString TmodInterfaces::DataReady(TDataCase* DataCase, TGroup* Group, bool GoingBack, bool IsStopping)
{
    // Returns the collected error text, empty when the input was accepted. Checking covers the
    // whole group before anything is stored here, so one wrong answer keeps SetData from running
    // for the others as well.
    QorAssert(DataCase != nullptr, QStringLiteral("Datacase not assigned"));
    FDataCase = DataCase;
    Log().AddLog(ltDebug, Format("modInterfaces: dataready %d", FModuleNumber));
    Log().AddLog(ltDebug, Format("group %s", Group ? Group->Name() : QString()));
    const QString message = CheckGroupData(Group, DataCase, GoingBack);
    // Going back and stopping store the input even if it is wrong. When stopping, the message is
    // still returned to the caller.
    const bool accepted = message.isEmpty() || GoingBack || IsStopping;

    if (Group && accepted) {
        const int iteration = CurrentIteration(DataCase);
        for (int i = 0; i < Group->InterfaceCount(); ++i) {
            TInterface* iface = Group->GetInterface(i);
            TInterfaceTypeGenerator* handler = FindHandler(iface);
            FModGroups->LoadData(DataCase, iface, iteration);
            if (!handler || !iface->HasEnvironment(FCurrentEnvironment))
                continue;
            handler->SetDataCase(DataCase);
            // CheckGroupData left each handler on the last interface it served, so the interface
            // is loaded again before SetData.
            handler->LoadInterfaceData(iface);
            handler->SetData();
            if (TData* data = handler->Data()) {
                Log().AddLog(ltDebug, Format("modInterfaces: I have set available data %s with value %s",
                                             data->Name(), data->Value()));
                if (IsStopping) {
                    Log().AddLog(ltDebug,
                                 QStringLiteral("modInterfaces: Stopping, setting data.valid = False"));
                    // Comes after SetData so that touched is the status that remains, whatever
                    // storing the value made of it.
                    data->SetStatus(dsTouched);
                }
            }
        }
    }

    // Removes the inputs of each group on the screen, not just the answered one. This is skipped
    // after a rejected answer, so the user keeps the fields to correct.
    if (FIsWin32 && accepted) {
        for (const auto& entry : FGrouplist) {
            TGroup* shown = entry->Group();
            if (TNode* node = NodeInIteration(DataCase, shown->GetNode(), entry->Iteration()))
                shown->SetNode(node);
            for (int i = 0; i < shown->InterfaceCount(); ++i) {
                TInterface* iface = shown->GetInterface(i);
                iface->SetIteration(entry->Iteration());
                TInterfaceTypeGenerator* handler = FindHandler(iface);
                if (!handler)
                    continue;
                // Points the shared handler at this interface first; DeleteInput would otherwise
                // work on the one loaded before.
                handler->LoadInterfaceData(iface);
                if (auto* screen = dynamic_cast<TInterfaceUITypeGenerator*>(handler))
                    screen->DeleteInput();
            }
        }
    }
    return message;
}

// Asks the handler of each interface in the current environment for its verdict and joins the
// messages; an empty result means no objection. An interface without a handler is logged and does
// not block the answer.
QString TmodInterfaces::CheckGroupData(TGroup* Group, TDataCase* DataCase, bool GoingBack)
{
    QorAssert(DataCase != nullptr, QStringLiteral("Datacase not assigned"));
    QString result;
    if (!Group)
        return result;
    const int iteration = CurrentIteration(DataCase);
    for (int i = 0; i < Group->InterfaceCount(); ++i) {
        TInterface* iface = Group->GetInterface(i);
        if (!iface->HasEnvironment(FCurrentEnvironment)) {
            Log().AddLog(ltStandard, Format("modInterfaces: Ignoring interface '%s', not in environment)",
                                            iface->Name()));
            continue;
        }
        TInterfaceTypeGenerator* handler = FindHandler(iface);
        if (!handler) {
            Log().AddLog(ltError,
                         Format("Forced exit, cannot find interface for %s", iface->InterfaceComp()));
            continue;
        }
        FModGroups->LoadData(DataCase, iface, iteration);
        handler->SetDataCase(DataCase);
        handler->LoadInterfaceData(iface);
        // Run also when going back, so that valid input is taken over; only messages drop.
        const QString answer = handler->CheckData();
        if (!answer.isEmpty() && !GoingBack) {
            Log().AddLog(ltImportant, Format("modInterfaces: Error, checkdata says %s (interface '%s')",
                                             answer, iface->Name()));
            // Each message gets its own leading line break, so "A" and "B" become "\r\nA\r\nB";
            // the text starts with a break even for a single message.
            result += QStringLiteral("\r\n") + answer;
        }
    }
    return result;
}

void TmodInterfaces::GetDataAfterWait(TDataCase* DataCase, TData* DataNode, TGroup*& Group)
{
    // Continues a group after the user has answered. A data item is required here, unlike in
    // GetData, and a missing item or group raises an error.
    QorAssert(DataCase != nullptr, QStringLiteral("Datacase not assigned"));
    FDataCase = DataCase;
    Log().AddLog(ltDebug, QStringLiteral("GetDataAfterWait: start"));
    if (!DataNode)
        RaiseEngineError(TEngineError::e2006NoNodeAfterWait, DataCase->CurrentRunningLoc());
    Group = FModGroups ? FModGroups->GetGroupByDataIndex(DataNode) : nullptr;
    if (!Group)
        RaiseEngineError(TEngineError::e2005NoGroupAfterWait, DataCase->CurrentRunningLoc());
    Log().AddLog(ltDebug, Format("The group has %d interfaces", Group->InterfaceCount()));
    Group->SetIsCurrentGroup(true);

    // Interfaces are bound in the case the item itself belongs to, with the passed case as
    // fallback.
    TDataCase* dataCase = DataNode->DataCase() ? DataNode->DataCase() : DataCase;
    for (int p = 0; p < Group->InterfaceCount(); ++p) {
        TInterface* iface = Group->GetInterface(p);
        if (!iface->HasEnvironment(FCurrentEnvironment))
            continue;
        Log().AddLog(ltDebug, QStringLiteral("getting interface"));
        Log().AddLog(ltDebug, Format("Group.interface.index %d", iface->Index()));
        FModGroups->LoadData(dataCase, iface, DataNode->Iteration());
        TData* data = iface->Data();
        // Position p runs when it is the one stored in its item, or when it is an after-wait
        // interface. After a wait at 2 the item holds 3; running 3 stores 4, so the next interface
        // on the same item follows in this loop.
        if (!data || (p != data->CurrentInterfaceIndex() && !iface->ExecuteAfterWait()))
            continue;
        TInterfaceTypeGenerator* handler = RequireHandler(iface);
        handler->SetDataCase(DataCase);
        handler->LoadInterfaceData(iface);
        // Only a fail matters here; a wait is treated like a pass. The exception leaves the stored
        // position as it was.
        if (handler->Run(Group) == irFail)
            throw Exception(QStringLiteral("cannot continue"));
        data->SetCurrentInterfaceIndex(p + 1);
    }
    Log().AddLog(ltDebug, QStringLiteral("GetDataAfterWait: end"));
}

// Runs the write-on-stop interfaces of the groups in the path list. LoadData is not called, so
// each interface works with the binding it already has.
void TmodInterfaces::ExecuteWriteOnStop(TDataCase* DataCase)
{
    QorAssert(DataCase != nullptr, QStringLiteral("Datacase not assigned"));
    FDataCase = DataCase;
    std::set<TGroup*> handled;
    for (const auto& item : DataCase->Pathlist()) {
        TGroup* group = item->Group;
        // A group can occur in the path more than once; the set lets it write a single time.
        if (!group || !handled.insert(group).second)
            continue;
        for (int i = 0; i < group->InterfaceCount(); ++i) {
            TInterface* iface = group->GetInterface(i);
            if (iface->RWType() != rwWriteOnStop)
                continue;
            TInterfaceTypeGenerator* handler = RequireHandler(iface);
            handler->SetDataCase(DataCase);
            Log().AddLog(ltDebug, QStringLiteral("loading interface"));
            handler->LoadInterfaceData(iface);
            Log().AddLog(ltDebug, QStringLiteral("running interface"));
            group->SetIsCurrentGroup(false);
            // The answer is not looked at, so a writer that returns irFail does not hold up the
            // next ones. A missing handler does end the loop, through RequireHandler.
            handler->Run(group);
        }
    }
}

// Stops after the first interface with a screen handler, so ClearOutput runs at most once per
// call. An interface without a handler yields null in the cast and is passed over.
void TmodInterfaces::ClearOutput(TGroup* Group)
{
    if (!Group)
        return;
    for (int i = 0; i < Group->InterfaceCount(); ++i) {
        if (auto* screen = dynamic_cast<TInterfaceUITypeGenerator*>(FindHandler(Group->GetInterface(i)))) {
            screen->ClearOutput();
            return;
        }
    }
}
