// The value model of a dataset variable: row, node and cell operations and the
// list of visible rows that gives every visible row its external number.
#include "QorEngine/model/uVarModel.h"

#include "common/SysUtils.h"

#include <algorithm>
#include <utility>

namespace {

// Case-insensitive equality as QString::compare gives it, with a quick path for ASCII:
// cell names are looked up on every name-path access.
bool SameNameIgnoringCase(QStringView a, QStringView b)
{
    // Names of different length are never equal here, which also lets the loop index both strings
    // with one counter.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        // As soon as either character is outside ASCII, Qt compares the full names. One such
        // character is enough, since it can fold to an ASCII letter: the Kelvin sign U+212A folds
        // to k.
        if (x >= 0x80 || y >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        // Capitals move up by 32 to their small letters, so A (65) becomes a (97). The range test
        // keeps other characters from shifting, as @ (64) would otherwise equal the backquote
        // (96).
        const char16_t lx = (x >= u'A' && x <= u'Z') ? char16_t(x + 32) : x;
        const char16_t ly = (y >= u'A' && y <= u'Z') ? char16_t(y + 32) : y;
        if (lx != ly)
            return false;
    }
    return true;
}

} // namespace

QString TupleStatusWord(TTupleStatus Status)
{
    switch (Status) {
    case tsDeleted: return QStringLiteral("delete");
    case tsNew: return QStringLiteral("new");
    // There is no default branch, so a compiler can warn when a new status is not handled. The
    // normal status, and any value outside the enum, gets the word after the switch.
    case tsNormal: break;
    }
    return QStringLiteral("normal");
}

QString TupleVisibilityWord(TTupleVisibility Visibility)
{
    return Visibility == tvInvisible ? QStringLiteral("invisible") : QStringLiteral("visible");
}

// --- positions ---------------------------------------------------------------

void TVarModel::CheckGraphIndex(int Index) const
{
    if (Index < 0 || Index >= GraphCount())
        throw EVarModelError(Format("Dataset %s has no row at position %d", FName, Index));
}

const TGraphRec& TVarModel::GraphRef(int Index) const
{
    // Every access through GraphRef passes this check, so a bad position ends in EVarModelError
    // and not in a read outside the vector.
    CheckGraphIndex(Index);
    return FGraphs[static_cast<std::size_t>(Index)];
}

TGraphRec& TVarModel::GraphRef(int Index)
{
    CheckGraphIndex(Index);
    return FGraphs[static_cast<std::size_t>(Index)];
}

TGraphRec& TVarModel::CurrentGraphRec()
{
    // The current row is -1 when there is none, for example after the last row is deleted or a
    // name lookup fails. Asking for it then raises an exception.
    return GraphRef(FCurrentGraph);
}

const TGraphRec& TVarModel::CurrentGraphRec() const
{
    return GraphRef(FCurrentGraph);
}

TNodeRec& TVarModel::CurrentNodeRec()
{
    TGraphRec& g = CurrentGraphRec();
    if (FCurrentNode < 0 || FCurrentNode >= static_cast<int>(g.Nodes.size()))
        throw EVarModelError(Format("Dataset %s has no node at position %d", FName, FCurrentNode));
    return g.Nodes[static_cast<std::size_t>(FCurrentNode)];
}

const TNodeRec& TVarModel::CurrentNodeRec() const
{
    // The cast only serves to share the bounds checks. The other overload changes nothing in the
    // model, and the result goes out as const again.
    return const_cast<TVarModel*>(this)->CurrentNodeRec();
}

// --- rows --------------------------------------------------------------------

int TVarModel::GetInternalIndex(int ExternalIndex) const
{
    if (ExternalIndex < 0 || ExternalIndex >= ExternalGraphCount())
        return -1;
    // The list holds the internal positions of the visible rows in ascending order, and its index
    // is the external number. If row 1 of three rows is invisible, the list is 0, 2 and external
    // row 1 is internal row 2.
    return FInternalIDList[ExternalIndex];
}

// Walks the rows and the list side by side: each visible row must be the next entry, and no entry
// may be left over at the end. It is called only inside Q_ASSERT, so it must not have side effects
// that release builds would miss.
bool TVarModel::InternalIDListValid() const
{
    int k = 0;
    for (int i = 0; i < GraphCount(); ++i) {
        if (FGraphs[static_cast<std::size_t>(i)].TupleVisibility != tvVisible)
            continue;
        if (k >= FInternalIDList.size() || FInternalIDList[k] != i)
            return false;
        ++k;
    }
    return k == FInternalIDList.size();
}

void TVarModel::RebuildInternalIDList()
{
    FInternalIDList.clear();
    for (int i = 0; i < GraphCount(); ++i)
        if (FGraphs[static_cast<std::size_t>(i)].TupleVisibility == tvVisible)
            FInternalIDList.append(i);
}

// Needed after rows shift or change places, because the list stores positions that would then
// point at other rows. It also overwrites any Iteration set by hand with the position of the row.
void TVarModel::RenumberAndRebuild()
{
    for (int i = 0; i < GraphCount(); ++i)
        FGraphs[static_cast<std::size_t>(i)].Iteration = i;
    RebuildInternalIDList();
}

int TVarModel::AddGraph(const QString& Name, TTupleStatus TupleStatus, TTupleVisibility TupleVisibility,
                        int Iteration)
{
    const int position = GraphCount();
    TGraphRec g;
    g.Name = Name;
    g.TupleStatus = TupleStatus;
    g.TupleVisibility = TupleVisibility;
    g.Iteration = Iteration < 0 ? position : Iteration;
    FGraphs.push_back(std::move(g));
    // The new row has the highest position, so adding it at the end keeps the list ascending
    // without a rebuild.
    if (TupleVisibility == tvVisible)
        FInternalIDList.append(position);
    // The new row becomes current, but the current node and cell numbers are left as they were.
    // Unless AddNode or a lookup by name follows, they are applied to this new row.
    FCurrentGraph = position;
    Q_ASSERT(InternalIDListValid());
    return position;
}

int TVarModel::AddGraphLikeFirst()
{
    if (FGraphs.empty())
        throw EVarModelError(Format("Dataset %s has no first row to copy", FName));
    const int position = GraphCount();
    TGraphRec g;
    g.Name = FGraphs.front().Name;
    g.TupleStatus = tsNew;
    g.TupleVisibility = tvVisible;
    g.Iteration = position;
    // Copies the nodes with their cells, including the values the first row holds at this moment.
    // Later changes to either row do not affect the other.
    g.Nodes = FGraphs.front().Nodes;
    FGraphs.push_back(std::move(g));
    FInternalIDList.append(position);
    FCurrentGraph = position;
    const TGraphRec& added = FGraphs.back();
    // Unlike AddGraph, this also moves the current node and cell, to the last ones of the new row.
    // An empty row or node gives -1.
    FCurrentNode = static_cast<int>(added.Nodes.size()) - 1;
    FCurrentData = added.Nodes.empty() ? -1 : static_cast<int>(added.Nodes.back().Datas.size()) - 1;
    Q_ASSERT(InternalIDListValid());
    return position;
}

void TVarModel::InsertGraph(int ExternalIndex, const QString& Name, TTupleStatus TupleStatus,
                            TTupleVisibility TupleVisibility)
{
    // The new row goes in front of the visible row with this external number. With visible rows 0
    // and 2, external row 1 means internal position 2: the new row takes 2 and the old one moves
    // to 3. The number must belong to an existing visible row, so this cannot add a row at the
    // end.
    const int internal = GetInternalIndex(ExternalIndex);
    if (internal < 0)
        throw EVarModelError(Format("Dataset %s has no visible row %d", FName, ExternalIndex));
    TGraphRec g;
    g.Name = Name;
    g.TupleStatus = TupleStatus;
    g.TupleVisibility = TupleVisibility;
    FGraphs.insert(FGraphs.begin() + internal, std::move(g));
    RenumberAndRebuild();
}

void TVarModel::DeleteGraph(int InternalIndex)
{
    CheckGraphIndex(InternalIndex);
    FGraphs.erase(FGraphs.begin() + InternalIndex);
    RenumberAndRebuild();
    // The row that moved into the gap becomes current, or the new last row if the end was deleted.
    // Of three rows, deleting position 2 gives min(2, 1) = 1; deleting the only row gives -1.
    FCurrentGraph = FGraphs.empty() ? -1 : std::min(InternalIndex, GraphCount() - 1);
}

void TVarModel::SwapGraph(int GraphIndex1, int GraphIndex2)
{
    if (GraphIndex1 < 0 || GraphIndex2 < 0)
        throw EVarModelError(QStringLiteral("swapgraph out of bounds (0)"));
    if (GraphIndex1 >= GraphCount() || GraphIndex2 >= GraphCount())
        throw EVarModelError(QStringLiteral("swapgraph out of bounds"));
    TGraphRec& a = FGraphs[static_cast<std::size_t>(GraphIndex1)];
    TGraphRec& b = FGraphs[static_cast<std::size_t>(GraphIndex2)];
    // Status, visibility and nodes change places, but the names stay at their positions. Because
    // visibility moves along, the visible list must be built again.
    std::swap(a.TupleStatus, b.TupleStatus);
    std::swap(a.TupleVisibility, b.TupleVisibility);
    std::swap(a.Nodes, b.Nodes);
    RenumberAndRebuild();
    // The last row becomes current, whichever two rows were swapped.
    FCurrentGraph = GraphCount() - 1;
}

// Returns a copy, so changes to the result do not reach the model.
TGraphRec TVarModel::GetGraph(int Index) const
{
    return GraphRef(Index);
}

int TVarModel::FindGraph(QStringView Name) const
{
    // Compares with regard to case and returns the first match. Cell names, in contrast, are
    // compared without regard to case.
    for (int i = 0; i < GraphCount(); ++i)
        if (FGraphs[static_cast<std::size_t>(i)].Name == Name)
            return i;
    return -1;
}

int TVarModel::GetGraphByName(const QString& Name) const
{
    return FindGraph(Name);
}

void TVarModel::SetGraphIteration(int Index, int Iteration)
{
    GraphRef(Index).Iteration = Iteration;
}

void TVarModel::SetGraphName(int Index, const QString& Name)
{
    GraphRef(Index).Name = Name;
}

void TVarModel::SetTupleStatus(int Index, TTupleStatus TupleStatus)
{
    GraphRef(Index).TupleStatus = TupleStatus;
}

void TVarModel::SetTupleVisibility(int InternalIndex, TTupleVisibility TupleVisibility)
{
    TGraphRec& g = GraphRef(InternalIndex);
    // Without this test, making a visible row visible again would put its position in the list
    // twice.
    if (g.TupleVisibility != TupleVisibility) {
        if (TupleVisibility == tvInvisible) {
            FInternalIDList.removeOne(InternalIndex);
        } else {
            // Finds the first entry beyond this row, so the list stays ascending without a
            // rebuild. Showing row 4 when the list is 0, 3, 5 inserts it before 5 and gives 0, 3,
            // 4, 5.
            const auto later =
                std::upper_bound(FInternalIDList.begin(), FInternalIDList.end(), InternalIndex);
            FInternalIDList.insert(later, InternalIndex);
        }
    }
    g.TupleVisibility = TupleVisibility;
    Q_ASSERT(InternalIDListValid());
}

// --- nodes -------------------------------------------------------------------

int TVarModel::AddNode(const QString& Name)
{
    // Nodes are added to the current row, so one must be chosen first; otherwise this raises an
    // exception. The new node becomes current, which lets AddData fill it directly.
    TGraphRec& g = CurrentGraphRec();
    TNodeRec n;
    n.Name = Name;
    g.Nodes.push_back(std::move(n));
    FCurrentNode = static_cast<int>(g.Nodes.size()) - 1;
    return FCurrentNode;
}

int TVarModel::NodeCount() const
{
    return static_cast<int>(CurrentGraphRec().Nodes.size());
}

TNodeRec TVarModel::GetNode(int Index) const
{
    const TGraphRec& g = CurrentGraphRec();
    if (Index < 0 || Index >= static_cast<int>(g.Nodes.size()))
        throw EVarModelError(Format("Dataset %s has no node at position %d", FName, Index));
    return g.Nodes[static_cast<std::size_t>(Index)];
}

int TVarModel::FindNode(QStringView Name) const
{
    // The lookups return -1 when no row is current, where CurrentGraphRec would raise an
    // exception. A search by name can thus be tried at any time.
    if (FCurrentGraph < 0 || FCurrentGraph >= GraphCount())
        return -1;
    const auto& nodes = FGraphs[static_cast<std::size_t>(FCurrentGraph)].Nodes;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].Name == Name)
            return static_cast<int>(i);
    return -1;
}

int TVarModel::GetNodeByName(const QString& Name) const
{
    return FindNode(Name);
}

void TVarModel::DeleteNode(int Index)
{
    TGraphRec& g = CurrentGraphRec();
    if (Index < 0 || Index >= static_cast<int>(g.Nodes.size()))
        throw EVarModelError(Format("Dataset %s has no node at position %d", FName, Index));
    g.Nodes.erase(g.Nodes.begin() + Index);
}

// --- cells -------------------------------------------------------------------

int TVarModel::AddData(const QString& Name, const QString& Value)
{
    // Adds to the current node of the current row and makes the new cell current, so that SetData
    // with a single value writes to it. Names are not checked for duplicates; FindData returns the
    // first.
    TNodeRec& n = CurrentNodeRec();
    n.Datas.push_back(TDataRec{Name, Value});
    FCurrentData = static_cast<int>(n.Datas.size()) - 1;
    return FCurrentData;
}

int TVarModel::DataCount() const
{
    return static_cast<int>(CurrentNodeRec().Datas.size());
}

TDataRec TVarModel::GetData() const
{
    return GetData(FCurrentData);
}

TDataRec TVarModel::GetData(int DataIndex) const
{
    const TNodeRec& n = CurrentNodeRec();
    if (DataIndex < 0 || DataIndex >= static_cast<int>(n.Datas.size()))
        throw EVarModelError(Format("Dataset %s has no cell at position %d", FName, DataIndex));
    return n.Datas[static_cast<std::size_t>(DataIndex)];
}

TDataRec TVarModel::GetData(int NodeIndex, int DataIndex) const
{
    // Reads from another node of the current row without moving the current node or cell.
    return GetData(FCurrentGraph, NodeIndex, DataIndex);
}

TDataRec TVarModel::GetData(int GraphIndex, int NodeIndex, int DataIndex) const
{
    const TGraphRec& g = GraphRef(GraphIndex);
    if (NodeIndex < 0 || NodeIndex >= static_cast<int>(g.Nodes.size()))
        throw EVarModelError(Format("Dataset %s has no node at position %d", FName, NodeIndex));
    const TNodeRec& n = g.Nodes[static_cast<std::size_t>(NodeIndex)];
    if (DataIndex < 0 || DataIndex >= static_cast<int>(n.Datas.size()))
        throw EVarModelError(Format("Dataset %s has no cell at position %d", FName, DataIndex));
    return n.Datas[static_cast<std::size_t>(DataIndex)];
}

int TVarModel::FindData(QStringView Name) const
{
    if (FCurrentGraph < 0 || FCurrentGraph >= GraphCount())
        return -1;
    const auto& nodes = FGraphs[static_cast<std::size_t>(FCurrentGraph)].Nodes;
    if (FCurrentNode < 0 || FCurrentNode >= static_cast<int>(nodes.size()))
        return -1;
    const auto& datas = nodes[static_cast<std::size_t>(FCurrentNode)].Datas;
    for (std::size_t i = 0; i < datas.size(); ++i)
        if (SameNameIgnoringCase(datas[i].Name, Name))
            return static_cast<int>(i);
    return -1;
}

int TVarModel::GetDataByName(const QString& Name)
{
    return GetDataByName(QStringView(Name));
}

// Accepts "cell", "node.cell" or "row.node.cell" and returns the position of the cell or -1. Parts
// that are named become the current row and node, even when a later part is not found, and a part
// that is itself not found leaves its number at -1. The current cell number does not change.
int TVarModel::GetDataByName(QStringView Name)
{
    const QStringView path(Name);
    const qsizetype dot1 = path.indexOf(u'.');
    if (dot1 < 0)
        return FindData(path);
    const qsizetype dot2 = path.indexOf(u'.', dot1 + 1);
    QStringView nodeName;
    QStringView dataName;
    if (dot2 < 0) {
        nodeName = path.left(dot1);
        dataName = path.mid(dot1 + 1);
    } else {
        FCurrentGraph = FindGraph(path.left(dot1));
        if (FCurrentGraph < 0)
            return -1;
        // In "a.b.c" the dots are at 1 and 3, so the node part has length 3 - 1 - 1 = 1 and is
        // "b", and the cell part starts at 4. Any further dots stay in the cell name.
        nodeName = path.mid(dot1 + 1, dot2 - dot1 - 1);
        dataName = path.mid(dot2 + 1);
    }
    // The node is searched in the current row, so the row has to be set before this point.
    FCurrentNode = FindNode(nodeName);
    if (FCurrentNode < 0)
        return -1;
    return FindData(dataName);
}

void TVarModel::SetData(const QString& AValue)
{
    TNodeRec& n = CurrentNodeRec();
    if (FCurrentData < 0 || FCurrentData >= static_cast<int>(n.Datas.size()))
        throw EVarModelError(Format("Dataset %s has no cell at position %d", FName, FCurrentData));
    n.Datas[static_cast<std::size_t>(FCurrentData)].Value = AValue;
}

void TVarModel::SetData(const QString& GraphName, const QString& NodeName, const QString& DataName,
                        const QString& AValue)
{
    // Sets every cell that matches, in all rows and nodes with these names, and ignores case at
    // each level. It does not use or move the current positions, and if nothing matches it does
    // nothing and reports nothing.
    for (TGraphRec& g : FGraphs) {
        if (!SameNameIgnoringCase(g.Name, GraphName))
            continue;
        for (TNodeRec& n : g.Nodes) {
            if (!SameNameIgnoringCase(n.Name, NodeName))
                continue;
            for (TDataRec& d : n.Datas)
                if (SameNameIgnoringCase(d.Name, DataName))
                    d.Value = AValue;
        }
    }
}

void TVarModel::DeleteData(int Index)
{
    TNodeRec& n = CurrentNodeRec();
    if (Index < 0 || Index >= static_cast<int>(n.Datas.size()))
        throw EVarModelError(Format("Dataset %s has no cell at position %d", FName, Index));
    // Later cells move down one place, so positions obtained earlier for them no longer hold.
    n.Datas.erase(n.Datas.begin() + Index);
}
