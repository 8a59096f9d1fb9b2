// The path list and the jump list of a data case: recording every step of a run,
// the question screens shown so far, and the ways back (one screen back, back to a
// screen of the jump list, cutting the path), each undoing steps newest first.
#include "QorEngine/runtime/uDataCase.h"

#include "QorEngine/runtime/uEngineErrors.h"
#include "QorEngine/runtime/uNamePaths.h"
#include "common/uLog.h"

#include <set>

namespace {

// The node a path item belongs to: its data item's node, else its own node.
TNode* NodeOf(const TPathItem& Item)
{
    if (Item.Data)
        return Item.Data->Node();
    return Item.Node;
}

// The cast is unchecked and Index must be in range. It holds because AddToJumpList and
// AppendPersistentJumpListEntry put nothing but TJumpListItem pointers into these lists.
TJumpListItem* EntryAt(const TStringList& List, int Index)
{
    return static_cast<TJumpListItem*>(List.Objects(Index));
}

} // namespace

// --- recording ---------------------------------------------------------------

void TDataCase::AddToPathList(TGroup* AGroup, TData* AData, const QString& OldValue, TDataStatus OldStatus,
                              TDataStatus NewStatus)
{
    AddPathItem(AGroup, AData, QString(), QString(), QString(), false, false, NewStatus, OldStatus, OldValue,
                nullptr);
}

void TDataCase::AddToPathList(TGroup* AGroup, TData* AData, TNode* ANode, const QString& OldValue,
                              TDataStatus OldStatus, TDataStatus NewStatus, bool Mark,
                              const QString& JumpListDescription)
{
    AddPathItem(AGroup, AData, QString(), QString(), JumpListDescription, false, Mark, NewStatus, OldStatus,
                OldValue, ANode);
}

void TDataCase::AddToPathList(TNode* Node, const QString& TextOutputName, const QString& TextOutput)
{
    // Without a group this step can't start a screen, so it leaves both jump lists alone.
    AddPathItem(nullptr, nullptr, TextOutput, TextOutputName, QString(), true, false, dsNotInPath,
                dsNotInPath, QString(), Node);
}

void TDataCase::AddToPathList(TData* AData, const QString& OldValue, TDataStatus OldStatus,
                              TDataStatus NewStatus)
{
    AddPathItem(nullptr, AData, QString(), QString(), QString(), false, false, NewStatus, OldStatus, OldValue,
                nullptr);
}

void TDataCase::AddToPathList(TNode* ANode)
{
    // A bare node step carries no data and an empty old value. Undoing it therefore moves only the
    // node, its graph and the statement index back.
    AddPathItem(nullptr, nullptr, QString(), QString(), QString(), false, false, dsInferred, dsTouched,
                QString(), ANode);
}

void TDataCase::AddPathItem(TGroup* AGroup, TData* AData, const QString& TextOutput,
                            const QString& TextOutputName, const QString& JumpListText, bool HasTextOutput,
                            bool Mark, TDataStatus NewStatus, TDataStatus OldStatus, const QString& OldValue,
                            TNode* ANode)
{
    // A step opens a question screen when it has a group and its new status is dsInterfacedWait.
    // Data is then required, because the iteration of the jump list entry is read from it; the
    // exception comes before anything is recorded.
    const bool startsScreen = AGroup && NewStatus == dsInterfacedWait;
    if (startsScreen && !AData)
        throw Exception(QStringLiteral("woops in strategie!"));
    const TNode* dataNode = AData ? AData->Node() : nullptr;

    // The same step again at the same statement is recorded once.
    if (!FPathList.empty()) {
        // Only the newest step is compared, so the same step may occur again later in the path. A
        // duplicate also skips the jump list handling below.
        const TPathItem& last = *FPathList.back();
        if (last.Mark == Mark && last.Data == AData && last.Group == AGroup && last.Node == ANode &&
            last.OldValue == OldValue && last.OldStatus == OldStatus && last.NewStatus == NewStatus) {
            // Example: a data step recorded at statement 3 and offered again at 3 is dropped, but
            // once the node stands at 4 it is recorded. A text output with a node is never
            // dropped, since two texts may come from one statement.
            bool sameStatement;
            if (AData)
                sameStatement = last.StatementIndex == (dataNode ? dataNode->CurrentStatementIndex() : 0);
            else if (ANode)
                sameStatement = last.StatementIndex == ANode->CurrentStatementIndex() && !HasTextOutput;
            else
                sameStatement = last.StatementIndex == 0;
            if (sameStatement)
                return;
        }
    }

    auto item = std::make_unique<TPathItem>();
    item->Data = AData;
    item->Group = AGroup;
    item->Node = ANode;
    item->NewStatus = NewStatus;
    item->OldStatus = OldStatus;
    item->OldValue = OldValue;
    item->Mark = Mark;
    item->TextOutput = TextOutput;
    item->TextOutputName = TextOutputName;
    item->HasTextOutput = HasTextOutput;
    // Loading a case adds every step again: no line is formatted for an engine log that is off.
    const bool logs = (AData || ANode) && Log().LogTypes().Contains(ltEngine);
    if (AData) {
        item->StatementIndex = dataNode ? dataNode->CurrentStatementIndex() : 0;
        if (logs)
            Log().AddLog(ltEngine,
                         Format("%d Adding data to path; %s (value %s, oldvalue %s; statementindex: %d)",
                                static_cast<int>(FPathList.size()), AData->Name(), AData->Value(), OldValue,
                                item->StatementIndex));
    }
    // When both data and a node are given, the node's statement index replaces the one taken from
    // the data's node.
    if (ANode) {
        item->StatementIndex = ANode->CurrentStatementIndex();
        if (logs)
            Log().AddLog(ltEngine, Format("Adding node to path; %s (oldvalue %s; statementindex: %d)",
                                          ANode->Name(), OldValue, item->StatementIndex));
    }
    // The raw pointer is taken before the move empties item. It stays valid when the vector grows,
    // because the vector holds pointers and not the steps themselves.
    TPathItem* added = item.get();
    FPathList.push_back(std::move(item));

    if (!startsScreen)
        return;
    // Several questions of one group and iteration share one entry: three data items of group G in
    // iteration 1 give one entry, and the first of iteration 2 gives another. The count is tested
    // first so that index -1 is never read.
    const bool newEntry = FJumpList.Count() == 0 ||
                          EntryAt(FJumpList, FJumpList.Count() - 1)->Group != AGroup ||
                          EntryAt(FJumpList, FJumpList.Count() - 1)->Iteration != AData->Iteration();
    if (!newEntry)
        return;
    auto entry = std::make_unique<TJumpListItem>();
    entry->Group = AGroup;
    entry->Node = ANode;
    entry->Iteration = AData->Iteration();
    QString text = JumpListText;
    // A caption passed in is used as it is. Otherwise the translated group description is indented
    // by three spaces per menu level, so a MenuIndent of 2 gives six spaces and a negative one
    // gives none.
    if (text.isEmpty()) {
        QString translated;
        TranslateText(AGroup->Description(), this, false, translated, ANode, false);
        text = StringOfChar(u' ', 3 * std::max(AGroup->MenuIndent(), 0)) + translated;
    }
    added->JumpListText = text;
    // SetJumpListCaption may change the shown text later; this copy is what RestoreForwardTexts
    // puts back.
    entry->OrgJumplistText = text;
    AddToJumpList(added, std::move(entry));
}

void TDataCase::SetJumpListCaption(int Index, const QString& Caption)
{
    // The lists are tested separately because the persistent one can be longer. With 2 passed and
    // 5 persistent entries, index 3 changes only the persistent caption, and an index outside both
    // changes nothing.
    if (Index >= 0 && Index < FJumpList.Count())
        FJumpList.SetStrings(Index, Caption);
    if (Index >= 0 && Index < FJumpListPersistent.Count())
        FJumpListPersistent.SetStrings(Index, Caption);
}

void TDataCase::AppendPersistentJumpListEntry(std::unique_ptr<TJumpListItem> Entry, const QString& Caption)
{
    // The persistent list takes over ownership. FJumpList doesn't get the entry, so it counts as
    // lying ahead and not as passed.
    FJumpListPersistent.AddObject(Caption, Entry.release());
}

void TDataCase::AddToJumpList(TPathItem* Item, std::unique_ptr<TJumpListItem> Entry)
{
    // FJumpList mirrors the front of the persistent list, so its count is the slot of the new
    // entry in both. With A, B, C, D persistent and only A passed, showing B again refills slot 1
    // and keeps C and D; showing X instead removes B, C and D and leaves A, X.
    const int passed = FJumpList.Count();
    TJumpListItem* raw = Entry.release();
    if (passed >= FJumpListPersistent.Count()) {
        FJumpListPersistent.AddObject(Item->JumpListText, raw);
        FJumpList.AddObject(Item->JumpListText, raw);
        return;
    }
    // Entries lie ahead after stepping back: the same screen again keeps the forward part.
    if (EntryAt(FJumpListPersistent, passed)->Group == raw->Group) {
        // Freeing the old entry leaves no dangling pointer in FJumpList, which holds only the
        // entries before this slot.
        FJumpListPersistent.SetObjects(passed, raw); // frees the old entry
        FJumpListPersistent.SetStrings(passed, Item->JumpListText);
        FJumpList.AddObject(Item->JumpListText, raw);
        return;
    }
    // Deleting from the end keeps the remaining indexes valid. FJumpList borrows none of these
    // entries.
    for (int i = FJumpListPersistent.Count() - 1; i >= passed; --i)
        FJumpListPersistent.Delete(i);
    FJumpListPersistent.AddObject(Item->JumpListText, raw);
    FJumpList.AddObject(Item->JumpListText, raw);
}

void TDataCase::AddMarkerToPadList(TNode* ANode, TData* AData, TGroup* AGroup)
{
    // The present value and status are stored as the old ones, so undoing the marker brings them
    // back. The mark is what UndoToJumpListItem searches for; with a group the step also counts as
    // a screen start.
    if (AData)
        AddToPathList(AGroup, AData, ANode, AData->Value(), AData->Status(), dsInterfacedWait, true,
                      QString());
    else
        AddToPathList(ANode);
    // The calling graphs resume at their current node: record where they stand.
    std::set<const TGraph*> seen;
    // The set ends the walk if the chain of previous graphs comes round to one already visited.
    TGraph* g = CurrentGraph();
    if (g)
        seen.insert(g);
    for (g = g ? g->Previous() : nullptr; g && seen.insert(g).second; g = g->Previous()) {
        TNode* n = g->CurrentNode();
        if (!n)
            continue;
        // Callers are recorded after the marker, from the nearest outwards. Undoing runs the other
        // way, so the marker's own node is handled last and its graph ends up as the current one.
        AddToPathList(n);
        for (int i = 0; i < n->DataCount(); ++i) {
            TData* d = n->GetData(i);
            // Old and new status are equal because nothing changes here; the step only preserves
            // the value and status for a later undo.
            AddToPathList(d, d->Value(), d->Status(), d->Status());
        }
    }
}

// --- undoing -----------------------------------------------------------------

void TDataCase::UndoLastPathItem()
{
    if (FPathList.empty())
        return;
    TPathItem& item = *FPathList.back();
    TNode* node = NodeOf(item);
    Log().AddLog(ltEngine, Format("Previous: node %s[%d], data %s, currentstatement: %d naar %d",
                                  node ? node->Name() : QString(), node ? node->Iteration() : 0,
                                  item.Data ? item.Data->Name() : QStringLiteral("nil"),
                                  node ? node->CurrentStatementIndex() : 0, item.StatementIndex));
    if (node) {
        // Node, graph and statement index are set back together, so a resumed run continues at the
        // recorded statement.
        if (TGraph* graph = node->Graph()) {
            graph->SetCurrentNode(node);
            SetCurrentGraph(graph);
            graph->SetStatus(gsTouched);
        }
        node->SetStatus(nsTouched);
        node->SetCurrentStatementIndex(item.StatementIndex);
    }
    if (TData* data = item.Data) {
        if (node)
            node->SetCurrentData(data);
        // A start value survives; an answer given on screen keeps its value.
        if (!(data->Status() == dsInitialized && item.OldStatus == dsNotInPath)) {
            // A status of dsNotInPath comes back as dsTouched. Example: a step from dsTouched to
            // dsInferred with old value 5 restores dsTouched and 5, while a step to
            // dsInterfacedWait restores only the status.
            data->SetStatus(item.OldStatus == dsNotInPath ? dsTouched : item.OldStatus);
            if (item.NewStatus != dsInterfacedWait && item.NewStatus != dsInterfacedPass)
                data->SetValue(item.OldValue);
        }
    } else if (node && item.OldValue == u"resetnode") {
        // Here the old value is a signal and not a value: the node's data are all emptied. Data
        // that are dsNotInPath or dsInitialized keep that status.
        node->SetStatus(nsTouched);
        for (int i = 0; i < node->DataCount(); ++i) {
            TData* d = node->GetData(i);
            d->SetValue(QString());
            if (d->Status() != dsNotInPath && d->Status() != dsInitialized)
                d->SetStatus(dsTouched);
        }
    }
    // The step is removed last, because item refers to it up to this point.
    FPathList.pop_back();
}

void TDataCase::CutPathList(int ACount)
{
    // ACount is the number of steps to keep, and a negative one counts as 0. With 10 steps and
    // ACount 7, positions 9, 8 and 7 are undone; the jump lists are not adjusted.
    while (static_cast<int>(FPathList.size()) > std::max(ACount, 0))
        UndoLastPathItem();
}

void TDataCase::ClearPathList()
{
    // The borrowing list is emptied before the one that owns the entries. The steps are dropped
    // without being undone, so data keep their values and statuses.
    FJumpList.Clear();
    FJumpListPersistent.Clear();
    FPathList.clear();
}

void TDataCase::FixPathlist()
{
    if (FPathList.empty() || !FPathList.back()->Node)
        return;
    // Drops the run of newest steps with the same own node, without undoing them, and leaves the
    // node at the statement of the oldest one dropped. With that node at positions 3 to 5 and
    // statements 2, 3 and 4, it ends at statement 2 with three steps left. Position 0 is always
    // kept.
    TNode* node = FPathList.back()->Node;
    int pos = static_cast<int>(FPathList.size()) - 1;
    while (pos >= 1 && FPathList[static_cast<std::size_t>(pos)]->Node == node) {
        node->SetCurrentStatementIndex(FPathList[static_cast<std::size_t>(pos)]->StatementIndex);
        --pos;
    }
    FPathList.resize(static_cast<std::size_t>(pos) + 1);
}

void TDataCase::ResetPath()
{
    // Graphs, nodes and data go back to their starting state, but values are not emptied: the
    // present value becomes the original value and only the edited value is cleared.
    for (const auto& g : FGraphList) {
        g->SetCurrentNode(g->GetNode(0));
        g->SetStatus(gsNotInPath);
        for (int i = 0; i < g->NodeCount(); ++i) {
            TNode* n = g->GetNode(i);
            n->SetStatus(nsNotInPath);
            n->SetCurrentData(n->GetData(0));
            n->SetCurrentStatementIndex(n->StartStatementIndex());
            for (int j = 0; j < n->DataCount(); ++j) {
                TData* d = n->GetData(j);
                d->SetStatus(dsNotInPath);
                d->SetOriginalValue(d->Value());
                d->SetEditedValue(QString());
            }
        }
    }
    ClearPathList();
}

void TDataCase::UndoToJumpListItem(TJumpListItem* Entry)
{
    TGroup* group = Entry->Group;
    const int iteration = Entry->Iteration;
    if (group)
        Log().AddLog(ltDebug, Format("Going to previous group %s", group->Name()));
    if (FPathList.empty())
        RaiseEngineError(TEngineError::e1019PathListEmpty);
    // The search runs from the oldest step, so the first marker of this group and iteration wins
    // if there are several.
    std::size_t marker = 0;
    for (; marker < FPathList.size(); ++marker) {
        const TPathItem& item = *FPathList[marker];
        // The step's own node comes first here, unlike in NodeOf, where the data's node does.
        const TNode* node = item.Node ? item.Node : NodeOf(item);
        if (item.Mark && item.Group == group && node && node->Iteration() == iteration)
            break;
    }
    if (marker == FPathList.size()) {
        // This also clears the persistent list and frees its entries, so Entry must not be used
        // afterwards.
        ResetPath();
        return;
    }
    // The marker itself is undone too. With 12 steps and the marker at position 8, positions 11
    // down to 8 go and eight steps remain.
    while (FPathList.size() > marker)
        UndoLastPathItem();
}

bool TDataCase::Previous()
{
    if (FJumpList.Count() < 2) {
        if (FJumpList.Count() == 1) {
            TJumpListItem* entry = EntryAt(FJumpList, 0);
            // The entry outlives this call because the persistent list owns it.
            FJumpList.Clear();
            UndoToJumpListItem(entry);
        } else {
            ResetPath();
        }
        return false;
    }
    // The last entry is the present screen and the one before it the target. Both are removed,
    // since showing the target again adds it anew: from A, B, C only A stays, and B returns when
    // the run reaches it, with C still lying ahead in the persistent list.
    FJumpList.Delete(FJumpList.Count() - 1);
    TJumpListItem* entry = EntryAt(FJumpList, FJumpList.Count() - 1);
    FJumpList.Delete(FJumpList.Count() - 1);
    UndoToJumpListItem(entry);
    return true;
}

void TDataCase::JumpBackTo(TGroup* AGroup, int Iteration)
{
    // A temporary entry serves as the search key. Only the path is undone; JumpBack shortens
    // FJumpList beforehand.
    TJumpListItem target;
    target.Group = AGroup;
    target.Iteration = Iteration;
    UndoToJumpListItem(&target);
}

void TDataCase::RestoreForwardTexts()
{
    // Entries from FJumpList's count onwards are the ones not passed, and only these get their
    // original caption back.
    for (int i = FJumpList.Count(); i < FJumpListPersistent.Count(); ++i)
        FJumpListPersistent.SetStrings(i, EntryAt(FJumpListPersistent, i)->OrgJumplistText);
}

bool TDataCase::JumpBack(TGroup* AGroup, int Iteration)
{
    const auto isTarget = [&](int i) {
        const TJumpListItem* e = EntryAt(FJumpList, i);
        return e->Group == AGroup && e->Iteration == Iteration;
    };
    // The match nearest the end is taken. If none matches, FJumpList ends up empty, the path stays
    // as it is and the result is false.
    while (FJumpList.Count() > 0 && !isTarget(FJumpList.Count() - 1))
        FJumpList.Delete(FJumpList.Count() - 1);
    const bool found = FJumpList.Count() > 0;
    if (found) {
        // The target goes as well, because it is added again when its screen is shown. Jumping to
        // B in A, B, C, D leaves A passed and B, C and D ahead.
        FJumpList.Delete(FJumpList.Count() - 1);
        JumpBackTo(AGroup, Iteration);
    }
    RestoreForwardTexts();
    return found;
}

bool TDataCase::JumpBack(TJumpListItem* JumpListItem)
{
    if (JumpListItem)
        return JumpBack(JumpListItem->Group, JumpListItem->Iteration);
    // Back to the screen of the node the current graph is at.
    if (FPathList.empty())
        RaiseEngineError(TEngineError::e1017PathListEmpty);
    TGraph* graph = CurrentGraph();
    TNode* current = graph ? graph->CurrentNode() : nullptr;
    // First the oldest step of the current node is found, then from there the first step that
    // opened a screen. Without a current node nothing matches and the error is raised.
    std::size_t i = 0;
    while (i < FPathList.size() && (!current || NodeOf(*FPathList[i]) != current))
        ++i;
    if (i == FPathList.size())
        RaiseEngineError(TEngineError::e1018JumpBackNoGroup);
    while (i < FPathList.size() && !(FPathList[i]->NewStatus == dsInterfacedWait && FPathList[i]->Group))
        ++i;
    // Data is needed because the iteration to jump to is read from it.
    if (i == FPathList.size() || !FPathList[i]->Data)
        RaiseEngineError(TEngineError::e1018JumpBackNoGroup);
    return JumpBack(FPathList[i]->Group, FPathList[i]->Data->Iteration());
}

bool TDataCase::IsPassedItem(const TJumpListItem* JumpListItem) const
{
    // Entries are compared by pointer, so another entry with the same group and iteration doesn't
    // count as passed.
    return FJumpList.IndexOfObject(JumpListItem) >= 0;
}

void TDataCase::GetPathList(TStringList& List)
{
    List.Clear();
    for (std::size_t i = 0; i < FPathList.size(); ++i) {
        const TPathItem& item = *FPathList[i];
        // Marker lines are extra, so a line's index in List can differ from its path position;
        // this number gives the position.
        const int pos = static_cast<int>(i);
        const QString group = item.Group ? "with group " + item.Group->Name() + ", " : QString();
        if (item.Mark)
            List.Add(QStringLiteral("*** marker ****"));
        if (item.Data) {
            const TNode* n = item.Data->Node();
            const TGraph* g = n ? n->Graph() : nullptr;
            // The two statement numbers are where the node stands now and where undoing this step
            // would put it. The value shown is the old one.
            List.Add(Format(
                "%d node %s.%s[%d], %s data %s, value: %s, currentstatement: %d naar %d, oldstatus %s, "
                "new status %s",
                pos, g ? g->Name() : QString(), n ? n->Name() : QString(), n ? n->Iteration() : 0, group,
                item.Data->Name(), item.OldValue, n ? n->CurrentStatementIndex() : 0, item.StatementIndex,
                DataStatusName(item.OldStatus), DataStatusName(item.NewStatus)));
        } else if (item.HasTextOutput) {
            List.Add(Format("%d textoutput %s with %s ", pos, item.TextOutputName, item.TextOutput));
        } else {
            const TNode* n = item.Node;
            List.Add(Format("%d node %s[%d], %s currentstatement: %d ", pos, n ? n->Name() : QString(),
                            n ? n->Iteration() : 0, group, item.StatementIndex));
        }
    }
}
