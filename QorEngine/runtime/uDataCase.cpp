// The data case: data items, nodes and graph iterations, the index by source position,
// and the case's identity and folders. The path list, the jump list and stepping back
// are in uDataCasePath.cpp.
#include "QorEngine/runtime/uDataCase.h"

#include "QorEngine/model/uVarModelMethods.h"
#include "QorEngine/runtime/uEngineErrors.h"
#include "common/uLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <iterator>

// A value outside the enumeration is given as its number, so a log line stays readable.
QString DataStatusName(TDataStatus Status)
{
    switch (Status) {
    case dsNotInPath: return QStringLiteral("dsNotInPath");
    case dsTouched: return QStringLiteral("dsTouched");
    case dsInferred: return QStringLiteral("dsInferred");
    case dsInterfacedWait: return QStringLiteral("dsInterfacedWait");
    case dsInterfacedPass: return QStringLiteral("dsInterfacedPass");
    case dsInitialized: return QStringLiteral("dsInitialized");
    }
    return QString::number(int(Status));
}

// --- TData -------------------------------------------------------------------

TData::~TData() = default;

void TData::SetValue(const QString& AValue)
{
    // Compared before FValue is overwritten: the parsed model survives when the same text is set
    // again and is dropped when the text differs.
    if (FCachedVarModel && AValue != Value())
        FCachedVarModel.reset();
    FValue = AValue;
    FTextPending = false;
    FIntegerKnown = false;
}

// Stores the number and puts off its text. After SetIntegerValue(42) FValue is empty and
// FTextPending is set; MakeText later turns it into "42".
void TData::SetIntegerValue(qint64 Integer)
{
    // A number is no dataset text.
    FCachedVarModel.reset();
    FValue = QString();
    FTextPending = true;
    FIntegerKnown = true;
    FInteger = Integer;
}

// FIntegerKnown is left set, because the number still belongs to the text made from it.
void TData::MakeText() const
{
    FValue = IntToStr(FInteger);
    FTextPending = false;
}

// The item does not take ownership of a description given here. Without one the index becomes -1.
void TData::SetDescription(TDataDescription* Value)
{
    FDescription = Value;
    FDescriptionIndex = Value ? Value->Index() : -1;
}

// Makes a description owned by the item just when it has none. An existing one may be shared,
// since CopyGraphIteration gives the copies the same pointer, so a change made through the result
// can reach other iterations.
TDataDescription* TData::NewDataDescription()
{
    if (!FDescription) {
        FOwnDescription = std::make_unique<TDataDescription>();
        FDescription = FOwnDescription.get();
    }
    return FDescription;
}

// Parsed from the value at the first request and kept. The item owns the result, and the pointer
// ends when a different value or a number is set.
TVarModel* TData::VarModel()
{
    if (!FCachedVarModel)
        FCachedVarModel = StringToVarModel(Value());
    return FCachedVarModel.get();
}

// Takes ownership of AVarmodel. The caller has to see to it that text and model agree, because the
// text is not parsed here.
void TData::SetVarModel(const QString& AValue, TVarModel* AVarmodel)
{
    // Resetting a unique_ptr to the pointer it already holds would delete the object and keep a
    // dangling pointer.
    if (AVarmodel != FCachedVarModel.get())
        FCachedVarModel.reset(AVarmodel);
    FValue = AValue;
    FTextPending = false;
    FIntegerKnown = false;
}

// --- TNode -------------------------------------------------------------------

TNode::~TNode() = default;

TData* TNode::GetData(int Index) const
{
    if (Index < 0 || Index >= DataCount())
        return nullptr;
    return FDataList[static_cast<std::size_t>(Index)].get();
}

// For callers that count on the item being there: a position out of range raises error 1020, where
// GetData gives null.
TData* TNode::DataItem(int Index) const
{
    if (Index < 0 || Index >= DataCount())
        RaiseEngineError(TEngineError::e1020IndexOutOfBounds, Index, "datalijst");
    return FDataList[static_cast<std::size_t>(Index)].get();
}

// The comparison is case-sensitive and the first item with the name wins.
TData* TNode::GetDataByName(QStringView AName) const
{
    for (const auto& d : FDataList)
        if (d->Name() == AName)
            return d.get();
    return nullptr;
}

TData* TNode::GetDataByName(const QString& AName) const
{
    return GetDataByName(QStringView(AName));
}

TData* TNode::GetDataByIndex(int DataIndex) const
{
    for (const auto& d : FDataList)
        if (d->Index() == DataIndex)
            return d.get();
    return nullptr;
}

// The node owns the new item. The case's index does not know it yet: the caller sets its Index
// first and then calls TDataCase::AddData.
TData* TNode::AddData()
{
    if (!FDataCase)
        throw Exception(QStringLiteral("wil nog niet data hebben, eigen case is nog nil"));
    auto d = std::make_unique<TData>();
    d->SetNode(this);
    d->SetDataCase(FDataCase);
    FDataList.push_back(std::move(d));
    return FDataList.back().get();
}

// Position must be in range, it is not checked here. Every reference to the item is cleared first,
// because the erase destroys it.
void TNode::FreeData(std::size_t Position)
{
    TData* d = FDataList[Position].get();
    // The case's index loses exactly this item, not another iteration of the same variable.
    if (FDataCase)
        FDataCase->ForgetData(d);
    if (FCurrentData == d)
        FCurrentData = nullptr;
    FDataList.erase(FDataList.begin() + static_cast<std::ptrdiff_t>(Position));
}

void TNode::DeleteData(int Index)
{
    if (Index >= 0 && Index < DataCount())
        FreeData(static_cast<std::size_t>(Index));
}

void TNode::DeleteDataByIndex(int DataIndex)
{
    // Runs backwards, so that removing an item does not shift the ones still to be looked at.
    for (int i = DataCount() - 1; i >= 0; --i)
        if (FDataList[static_cast<std::size_t>(i)]->Index() == DataIndex)
            FreeData(static_cast<std::size_t>(i));
}

// --- TGraph ------------------------------------------------------------------

TGraph::~TGraph() = default;

// Resolves the stored index again and keeps the result; null when no node has that index.
TNode* TGraph::FindCurrentNode()
{
    FCurrentNode = GetNodeByIndex(FCurrentNodeIndex);
    return FCurrentNode;
}

// Null does not leave the graph without a position: the index goes back to the start node.
void TGraph::SetCurrentNode(TNode* Value)
{
    if (Value != FCurrentNode)
        FChanged = true;
    FCurrentNode = Value;
    FCurrentNodeIndex = Value ? Value->Index() : FStartNodeIndex;
}

void TGraph::SetCurrentNodeIndex(int Value)
{
    if (Value != FCurrentNodeIndex) {
        // The old pointer belongs to another index; clearing it forces a new lookup through
        // FindCurrentNode.
        FCurrentNode = nullptr;
        FChanged = true;
        FCurrentNodeIndex = Value;
    }
}

// Clearing the edited node leaves the current node as it is.
void TGraph::SetCurrentEditedNode(TNode* Value)
{
    FCurrentEditedNode = Value;
    if (Value)
        SetCurrentNodeIndex(Value->Index());
}

// The previous graph is stored as index and iteration and looked up when it is asked for.
// GetGraphByIndex creates a missing iteration above 0, so this call can add a graph to the case.
TGraph* TGraph::Previous()
{
    if (!FDataCase || FIndexPrevious < 0)
        return FPrevious;
    if (!FPrevious || FPrevious->Index() != FIndexPrevious)
        FPrevious = FDataCase->GetGraphByIndex(FIndexPrevious, FIterationPrevious);
    return FPrevious;
}

void TGraph::SetPrevious(TGraph* Value)
{
    if (Value != FPrevious)
        FChanged = true;
    FPrevious = Value;
    // -1 stands for no previous graph; Previous then skips the lookup.
    FIndexPrevious = Value ? Value->Index() : -1;
    FIterationPrevious = Value ? Value->Iteration() : 0;
}

// The graph owns the new node. Entering it in the case's index is a separate call,
// TDataCase::AddNode, once its SourceTreeIndex is set.
TNode* TGraph::AddNode()
{
    if (!FDataCase)
        throw Exception(QStringLiteral("wil nog geen data hebben, eigen case is nog niet"));
    auto n = std::make_unique<TNode>();
    n->SetGraph(this);
    n->SetDataCase(FDataCase);
    FNodeList.push_back(std::move(n));
    return FNodeList.back().get();
}

TNode* TGraph::GetNode(int Index) const
{
    if (Index < 0 || Index >= NodeCount())
        return nullptr;
    return FNodeList[static_cast<std::size_t>(Index)].get();
}

TNode* TGraph::GetNodeByName(QStringView AName) const
{
    for (const auto& n : FNodeList)
        if (n->Name() == AName)
            return n.get();
    return nullptr;
}

TNode* TGraph::GetNodeByName(const QString& AName) const
{
    return GetNodeByName(QStringView(AName));
}

TNode* TGraph::GetNodeByIndex(int NodeIndex) const
{
    for (const auto& n : FNodeList)
        if (n->Index() == NodeIndex)
            return n.get();
    return nullptr;
}

// Builds a map of the graph's nodes at the first request for that graph and answers from it
// afterwards. Nodes added, removed or renumbered later are not noticed, so use it while the graph
// does not change. Graph must not be null.
TNode* TNodeByIndex::Find(TGraph* Graph, int NodeIndex)
{
    auto [at, added] = FByGraph.try_emplace(Graph);
    if (added) {
        at->second.reserve(size_t(Graph->NodeCount()));
        for (int n = 0; n < Graph->NodeCount(); ++n) {
            TNode* node = Graph->GetNode(n);
            // try_emplace keeps the first node of a duplicate index, which is also the one
            // GetNodeByIndex finds.
            at->second.try_emplace(node->Index(), node);
        }
    }
    const auto found = at->second.find(NodeIndex);
    return found != at->second.end() ? found->second : nullptr;
}

TNode* TGraph::GetNodeBySourceIndex(int SourceNodeIndex) const
{
    for (const auto& n : FNodeList)
        if (n->SourceTreeIndex() == SourceNodeIndex)
            return n.get();
    return nullptr;
}

void TGraph::DeleteNode(TNode* Node)
{
    const auto it =
        std::find_if(FNodeList.begin(), FNodeList.end(), [Node](const auto& n) { return n.get() == Node; });
    // The pointer is just compared up to here, so one that is not in this graph is not read.
    if (it == FNodeList.end())
        return;
    if (FCurrentNode == Node || (FCurrentNode && Node->Index() == FCurrentNodeIndex))
        FCurrentNode = nullptr;
    if (FCurrentEditedNode == Node)
        FCurrentEditedNode = nullptr;
    // The case's index holds plain pointers to the node and its items. They are taken out while
    // the node still exists, because the erase below destroys it together with its data.
    if (FDataCase) {
        FDataCase->ForgetNode(Node);
        for (int i = 0; i < Node->DataCount(); ++i)
            FDataCase->ForgetData(Node->GetData(i));
    }
    FNodeList.erase(it);
}

void TGraph::DeleteNode(int NodeIndex)
{
    if (TNode* n = GetNodeByIndex(NodeIndex))
        DeleteNode(n);
}

// Exchanges the places of two nodes in the list. The nodes themselves do not move, so pointers to
// them stay valid. If either is not in this graph, nothing happens.
void TGraph::SwapNode(TNode* Node1, TNode* Node2)
{
    const auto find = [this](TNode* n) {
        return std::find_if(FNodeList.begin(), FNodeList.end(), [n](const auto& x) { return x.get() == n; });
    };
    const auto a = find(Node1);
    const auto b = find(Node2);
    if (a != FNodeList.end() && b != FNodeList.end())
        std::iter_swap(a, b);
}

// --- TDataCase: creation and identity ----------------------------------------

TDataCase::TDataCase() : FFormatSettings(::FormatSettings())
{
    // These fields get fixed values, so that texts made with them do not follow the global
    // settings: 1234.5 has a point as decimal separator, and 5 March 2024 is 5-3-2024 in the short
    // form.
    FFormatSettings.ThousandSeparator = u',';
    FFormatSettings.DecimalSeparator = u'.';
    FFormatSettings.DateSeparator = u'-';
    FFormatSettings.TimeSeparator = u':';
    FFormatSettings.ShortDateFormat = QStringLiteral("d-m-yyyy");
    FFormatSettings.LongDateFormat = QStringLiteral("d mmmm yyyy");
    FFormatSettings.TimeAMString.clear();
    FFormatSettings.TimePMString.clear();
    FFormatSettings.ShortTimeFormat = QStringLiteral("h:mm");
    FFormatSettings.LongTimeFormat = QStringLiteral("h:mm:ss");
}

TDataCase::~TDataCase()
{
    // The indexes and the path point into the graphs: empty them before the graphs go.
    FNodeList.clear();
    FDataList.clear();
    FPathList.clear();
    FJumpList.Clear();
    FJumpListPersistent.Clear();
    FCurrentGraph = nullptr;
    FGraphList.clear();
}

void TDataCase::SetName(const QString& Value)
{
    if (Value != FName)
        FChanged = true;
    FName = Value;
}

void TDataCase::SetLocked(bool Value)
{
    if (Value != FLocked)
        FChanged = true;
    FLocked = Value;
}

// A negative length counts as 0. Growing adds zeros behind the existing numbers, shrinking drops
// the last ones.
void TDataCase::SetIterationLength(int ALength)
{
    FIteration.resize(static_cast<std::size_t>(std::max(ALength, 0)));
}

// The index becomes part of a folder name, so it must pass IsSafeCaseIndex or be empty; a refused
// value leaves the old index in place. The document folder is not worked out again here: call
// SetDocumentFolder afterwards.
void TDataCase::SetIndex(const QString& Value)
{
    if (!Value.isEmpty() && !IsSafeCaseIndex(Value))
        throw Exception(Format("Ongeldige casusindex '%s'", Value));
    FIndex = Value;
}

// Without a persistent folder the documents go below the case's own directory.
void TDataCase::SetPersistentDocGUID(const QString& Value)
{
    SetDocumentFolder(Value, QString());
}

namespace {

// An empty folder stays empty, so that "documents/" behind it remains a relative path and does not
// become one from the root.
QString WithTrailingSeparator(const QString& Folder)
{
    if (Folder.isEmpty() || Folder.endsWith(u'/'))
        return Folder;
    return Folder + u'/';
}

} // namespace

void TDataCase::SetDocumentFolder(const QString& APersistentDocGUID, const QString& PersistentFolder)
{
    // The GUID becomes a folder name that is later emptied: only a GUID may name it.
    if (!APersistentDocGUID.isEmpty() && QUuid::fromString(APersistentDocGUID).isNull())
        throw Exception(Format("Ongeldige document-GUID '%s'", APersistentDocGUID));
    FPersistentDocGUID = APersistentDocGUID;
    // With directory data and index A1, no GUID gives data/documents/A1/. With a GUID the folder
    // is named after it, directly below the persistent folder if there is one, otherwise below
    // data/documents/. FDirectory and FIndex are read now, so they have to be set before.
    if (APersistentDocGUID.isEmpty())
        FDocumentFolder = WithTrailingSeparator(FDirectory) + "documents/" + FIndex + u'/';
    else if (!PersistentFolder.isEmpty())
        FDocumentFolder = WithTrailingSeparator(PersistentFolder) + APersistentDocGUID + u'/';
    else
        FDocumentFolder = WithTrailingSeparator(FDirectory) + "documents/" + APersistentDocGUID + u'/';
}

QString TDataCase::CurrentRunningLoc()
{
    TGraph* g = CurrentGraph();
    if (!g)
        return QStringLiteral("unkown");
    if (TNode* n = g->CurrentNode())
        return "graph " + g->Name() + ", node " + n->Name();
    return "graph " + g->Name();
}

// --- TDataCase: graphs -------------------------------------------------------

TGraph* TDataCase::AddGraph()
{
    auto g = std::make_unique<TGraph>();
    g->SetDataCase(this);
    FGraphList.push_back(std::move(g));
    return FGraphList.back().get();
}

TGraph* TDataCase::GetGraph(int Index) const
{
    if (Index < 0 || Index >= GraphCount())
        return nullptr;
    return FGraphList[static_cast<std::size_t>(Index)].get();
}

// Looks at the graphs in list order and does not create any. The iteration is tested first, so
// Match is called just for graphs of that iteration.
TGraph* TDataCase::FindGraph(const std::function<bool(const TGraph&)>& Match, int Iteration) const
{
    for (const auto& g : FGraphList)
        if (g->Iteration() == Iteration && Match(*g))
            return g.get();
    return nullptr;
}

// A lookup that can add to the case. If iteration 3 is asked for and missing, it is copied from
// iteration 0; a missing iteration 0 gives null. A negative iteration of a known graph ends in the
// exception of CopyGraphIteration.
TGraph* TDataCase::FindOrCopy(const std::function<bool(const TGraph&)>& Match, int Iteration)
{
    if (TGraph* g = FindGraph(Match, Iteration))
        return g;
    if (Iteration == 0)
        return nullptr;
    TGraph* original = FindGraph(Match, 0);
    return original ? CopyGraphIteration(original, Iteration) : nullptr;
}

TGraph* TDataCase::GetGraphByIndex(int GraphIndex, int Iteration)
{
    return FindOrCopy([GraphIndex](const TGraph& g) { return g.Index() == GraphIndex; }, Iteration);
}

TGraph* TDataCase::GetGraphByName(QStringView AName, int Iteration)
{
    return FindOrCopy([AName](const TGraph& g) { return g.Name() == AName; }, Iteration);
}

TGraph* TDataCase::GetGraphByName(const QString& AName, int Iteration)
{
    return GetGraphByName(QStringView(AName), Iteration);
}

TGraph* TDataCase::GetGraphBySourceIndex(int SourceGraphIndex, int Iteration)
{
    return FindOrCopy([SourceGraphIndex](const TGraph& g) { return g.SourceTreeIndex() == SourceGraphIndex; },
                      Iteration);
}

// Unlike GetGraphByIndex this does not create the iteration, so it can be used to test for one.
bool TDataCase::HasGraphByIndex(int GraphIndex, int Iteration) const
{
    return FindGraph([GraphIndex](const TGraph& g) { return g.Index() == GraphIndex; }, Iteration) != nullptr;
}

bool TDataCase::HasGraphByName(const QString& AName, int Iteration) const
{
    return FindGraph([&AName](const TGraph& g) { return g.Name() == AName; }, Iteration) != nullptr;
}

bool TDataCase::HasValidGraphByName(const QString& AName, int Iteration) const
{
    const TGraph* g = FindGraph([&AName](const TGraph& x) { return x.Name() == AName; }, Iteration);
    return g && g->Status() == gsInPath;
}

// Copies the structure of a graph and not its progress: nodes begin at their start statement,
// statuses are not in path and items get their original values. The caller makes sure that
// iteration N does not exist yet, as FindOrCopy does.
TGraph* TDataCase::CopyGraphIteration(TGraph* Original, int N)
{
    if (!Original)
        throw Exception(QStringLiteral("Original graph is not assigned"));
    if (N <= 0)
        throw Exception(QStringLiteral("Copy iteration<=0, useless?"));
    TGraph* g = AddGraph();
    g->SetName(Original->Name());
    g->SetIndex(Original->Index());
    g->SetCalledFrom(Original->CalledFrom());
    g->SetStartNodeIndex(Original->StartNodeIndex());
    g->SetSourceTreeIndex(Original->SourceTreeIndex());
    g->SetIteration(N);
    g->SetLoaded(true);
    g->_CurrentNodeIndex(Original->StartNodeIndex());
    g->SetStatus(gsNotInPath);
    for (int i = 0; i < Original->NodeCount(); ++i) {
        const TNode* from = Original->GetNode(i);
        TNode* n = g->AddNode();
        n->SetIndex(from->Index());
        n->SetName(from->Name());
        n->SetStartStatementIndex(from->StartStatementIndex());
        n->SetCurrentStatementIndex(from->StartStatementIndex());
        n->SetSourceTreeIndex(from->SourceTreeIndex());
        n->SetIteration(N);
        n->SetStatus(nsNotInPath);
        for (int j = 0; j < from->DataCount(); ++j) {
            const TData* fd = from->GetData(j);
            TData* d = n->AddData();
            d->SetIndex(fd->Index());
            d->SetName(fd->Name());
            d->SetDescription(fd->Description());
            // Has to follow SetDescription, which sets the index to -1 when the original has no
            // description object.
            d->SetDescriptionIndex(fd->DescriptionIndex());
            d->SetDatasetName(fd->DatasetName());
            d->SetIteration(N);
            d->SetStatus(dsNotInPath);
            d->SetValue(fd->OriginalValue());
            d->SetOriginalValue(fd->OriginalValue());
            // The copy is filed under the same Index as its original, behind it in the list of
            // iterations. The Index has to be set by now.
            AddData(d);
        }
    }
    return g;
}

void TDataCase::ForgetNode(const TNode* ANode)
{
    FNodeList.erase(std::remove_if(FNodeList.begin(), FNodeList.end(),
                                   [ANode](const auto& e) { return e.second == ANode; }),
                    FNodeList.end());
}

// Removes what the case's index and the current graph pointer hold of G. G must still exist, since
// its nodes and items are walked to find the entries.
void TDataCase::ForgetGraph(TGraph* G)
{
    for (int i = 0; i < G->NodeCount(); ++i) {
        TNode* n = G->GetNode(i);
        ForgetNode(n);
        for (int j = 0; j < n->DataCount(); ++j)
            ForgetData(n->GetData(j));
    }
    if (FCurrentGraph == G)
        FCurrentGraph = nullptr;
}

// Index is the position in the list, not the graph's own number; a position out of range does
// nothing.
void TDataCase::DeleteGraph(int Index)
{
    TGraph* g = GetGraph(Index);
    if (!g)
        return;
    ForgetGraph(g);
    FGraphList.erase(FGraphList.begin() + Index);
}

// Removes just the first graph in the list with this number, so other iterations of it stay.
void TDataCase::DeleteGraphByIndex(int GraphIndex)
{
    for (int i = 0; i < GraphCount(); ++i) {
        TGraph* g = GetGraph(i);
        if (g->Index() != GraphIndex)
            continue;
        if (FCurrentGraph && FCurrentGraph->Index() == GraphIndex)
            FCurrentGraph = nullptr;
        DeleteGraph(i);
        return;
    }
}

void TDataCase::SwapGraph(TGraph* Graph1, TGraph* Graph2)
{
    const auto find = [this](TGraph* g) {
        return std::find_if(FGraphList.begin(), FGraphList.end(),
                            [g](const auto& x) { return x.get() == g; });
    };
    const auto a = find(Graph1);
    const auto b = find(Graph2);
    if (a != FGraphList.end() && b != FGraphList.end())
        std::iter_swap(a, b);
}

// Looks at iteration 0 alone, because the stored index does not tell iterations apart.
TGraph* TDataCase::FindCurrentGraph()
{
    FCurrentGraph = FindGraph([this](const TGraph& g) { return g.Index() == FCurrentGraphIndex; }, 0);
    return FCurrentGraph;
}

// Null stores -1 as the index.
void TDataCase::SetCurrentGraph(TGraph* Value)
{
    if (Value != FCurrentGraph)
        FChanged = true;
    FCurrentGraph = Value;
    FCurrentGraphIndex = Value ? Value->Index() : -1;
}

void TDataCase::SetCurrentGraphIndex(int Value)
{
    if (Value != FCurrentGraphIndex) {
        // Drops the pointer to the former graph, so that the new index is looked up by
        // FindCurrentGraph.
        FCurrentGraph = nullptr;
        FChanged = true;
        FCurrentGraphIndex = Value;
    }
}

// Reorders the list and deletes nothing: the graph at position 0 stays first, then come the graphs
// in the path, then the given graph, then the rest, each part in its old order. From A in path, B
// touched, C in path, D touched, with D given, it makes A, C, D, B.
void TDataCase::CleanGraphList(TGraph* FirstGraphOfTheTouched)
{
    if (FGraphList.size() < 2)
        return;
    std::vector<std::unique_ptr<TGraph>> kept;
    std::vector<std::unique_ptr<TGraph>> moved;
    std::unique_ptr<TGraph> first;
    kept.push_back(std::move(FGraphList[0]));
    for (std::size_t i = 1; i < FGraphList.size(); ++i) {
        auto& g = FGraphList[i];
        // Tested before the given graph, so if that one is in the path it keeps its place among
        // the others there.
        if (g->Status() == gsInPath)
            kept.push_back(std::move(g));
        else if (g.get() == FirstGraphOfTheTouched)
            first = std::move(g);
        else
            moved.push_back(std::move(g));
    }
    if (first)
        kept.push_back(std::move(first));
    for (auto& g : moved)
        kept.push_back(std::move(g));
    FGraphList = std::move(kept);
}

// --- TDataCase: node and data index ------------------------------------------

void TDataCase::AddNode(TNode* ANode)
{
    // The key is the SourceTreeIndex at this moment; a later change of the node's number does not
    // reach the list.
    if (ANode)
        FNodeList.emplace_back(ANode->SourceTreeIndex(), ANode);
}

void TDataCase::AddData(TData* AData)
{
    if (!AData)
        return;
    // Readers add the items by rising Index: the end of the map is then the place, without a search.
    auto at = FDataList.end();
    // The empty test comes first, because std::prev has nothing to step back to in an empty map.
    // With keys 4 and 7, an item with Index 9 goes in at the end, while another iteration of 7
    // takes the other branch and joins the existing list.
    if (!FDataList.empty() && std::prev(at)->first < AData->Index())
        at = FDataList.emplace_hint(at, AData->Index(), std::vector<TData*>());
    else
        at = FDataList.try_emplace(AData->Index()).first;
    at->second.push_back(AData);
}

// Removes the entry from the index alone; the node stays in its graph.
void TDataCase::DeleteNode(int NodeSourceIndex)
{
    const auto it = std::find_if(FNodeList.begin(), FNodeList.end(),
                                 [NodeSourceIndex](const auto& e) { return e.first == NodeSourceIndex; });
    if (it != FNodeList.end())
        FNodeList.erase(it);
}

void TDataCase::DeleteData(int DataSourceIndex)
{
    const auto it = FDataList.find(DataSourceIndex);
    if (it == FDataList.end())
        return;
    // Takes out the item that was added first. The node still owns it.
    it->second.erase(it->second.begin());
    // Empty lists are not kept, so a key that is found has at least one item.
    if (it->second.empty())
        FDataList.erase(it);
}

// Compares pointers and does not read the item, so it works whatever the item's Index has become.
void TDataCase::ForgetData(const TData* AData)
{
    for (auto it = FDataList.begin(); it != FDataList.end();) {
        auto& items = it->second;
        items.erase(std::remove(items.begin(), items.end(), AData), items.end());
        it = items.empty() ? FDataList.erase(it) : std::next(it);
    }
}

// Finds the node whatever its status; null when the index is unknown.
TNode* TDataCase::GetNodeAll(int NodeSourceIndex) const
{
    for (const auto& e : FNodeList)
        if (e.first == NodeSourceIndex)
            return e.second;
    return nullptr;
}

// Tells two cases apart: an unknown index raises error 1042, a known node that is not in the path
// gives null.
TNode* TDataCase::GetNode(int NodeSourceIndex) const
{
    const auto it = std::find_if(FNodeList.begin(), FNodeList.end(),
                                 [NodeSourceIndex](const auto& e) { return e.first == NodeSourceIndex; });
    if (it == FNodeList.end())
        RaiseEngineError(TEngineError::e1042NodeNotFound, NodeSourceIndex);
    return it->second->Status() == nsInPath ? it->second : nullptr;
}

TData* TDataCase::GetData(int DataSourceIndex, int Iteration, bool Force)
{
    const auto it = FDataList.find(DataSourceIndex);
    if (it == FDataList.end() || it->second.empty()) {
        // An index that is the position of a graph gives null without an error in the log.
        const bool isGraph =
            std::any_of(FGraphList.begin(), FGraphList.end(),
                        [DataSourceIndex](const auto& g) { return g->SourceTreeIndex() == DataSourceIndex; });
        if (!isGraph)
            Log().AddLog(ltError,
                         Format("TDataCase.GetData: Kan geen geldige data met sourceindex %d niet vinden "
                                "(zit nog niet in het pad)",
                                DataSourceIndex));
        return nullptr;
    }
    // -1 asks for the iteration that fits the place of the run. With graph 3 current in iteration
    // 2, an item of graph 3 is taken from iteration 2 and an item of graph 5 from iteration 0.
    if (Iteration == -1) {
        Iteration = 0;
        const TData* first = it->second.front();
        TGraph* current = CurrentGraph();
        if (current && first->Node() && first->Node()->Graph() &&
            first->Node()->Graph()->Index() == current->Index())
            Iteration = current->Iteration();
    }
    for (TData* d : it->second) {
        if (d->Iteration() != Iteration)
            continue;
        // Without Force an item that has no value in the path yet counts as absent. CopyState
        // passes Force to reach items of any status.
        if (!Force && d->Status() < dsInferred)
            return nullptr;
        return d;
    }
    return nullptr;
}

void TDataCase::RefreshCachinglist()
{
    for (auto& e : FNodeList)
        e.first = e.second->Index();
}

void TDataCase::SpitToLog()
{
    for (const auto& g : FGraphList) {
        Log().AddLog(ltStandard, Format("Graph: %d %d %s", g->Index(), g->SourceTreeIndex(), g->Name()));
        for (int i = 0; i < g->NodeCount(); ++i) {
            const TNode* n = g->GetNode(i);
            Log().AddLog(ltStandard, Format("Node: %d %d %s", n->Index(), n->SourceTreeIndex(), n->Name()));
            for (int j = 0; j < n->DataCount(); ++j) {
                const TData* d = n->GetData(j);
                const QString typeName = d->Description() ? d->Description()->Name() : QString();
                if (d->DatasetName().isEmpty())
                    Log().AddLog(ltStandard, Format("Data: %d %s (%s)", d->Index(), d->Name(), typeName));
                else
                    Log().AddLog(ltStandard, Format("Dataset: %d %s (%s) type %s", d->Index(), d->Name(),
                                                    typeName, d->DatasetName()));
            }
        }
    }
}

// --- unit routines -----------------------------------------------------------

void DeleteCase(const QString& CaseFileName)
{
    // A case file that does not exist is logged, and its documents are still removed.
    Log().AddLog(ltDebug, Format("Deletecase %s", CaseFileName));
    const QFileInfo info(CaseFileName);
    if (info.exists())
        QFile::remove(CaseFileName);
    else
        Log().AddLog(ltDebug, QStringLiteral("file not found"));
    // The identifier is the part after the last dot of the base name: data/case.A1.xml gives
    // case.A1 and then A1, and data/A1.xml gives A1 at once.
    QString identifier = info.completeBaseName();
    while (identifier.contains(u'.'))
        identifier = identifier.mid(identifier.indexOf(u'.') + 1);
    // Without an identifier the folder would be the documents folder of every case.
    if (identifier.isEmpty())
        return;
    DeleteCaseDocuments(info.path(), identifier);
}

// A name counts when it contains one of the words anywhere, in upper or lower case: DbPassword
// matches, and so does tokenizer.
bool IsSecretRunParameter(const QString& Name)
{
    static const char* const kWords[] = {"password", "wachtwoord", "passwd", "pwd",
                                         "secret",   "geheim",     "token"};
    const QString name = Name.toLower();
    return std::any_of(std::begin(kWords), std::end(kWords),
                       [&](const char* word) { return name.contains(QLatin1String(word)); });
}

// Gives the run parameters without the lines whose name IsSecretRunParameter recognises. From a
// line lang=nl and a line named UserToken just the first is left; if no line is left the result is
// empty.
QString StoredRunParameters(const QString& RunParameters)
{
    TStringList lines;
    lines.SetText(RunParameters);
    bool dropped = false;
    // Runs backwards, because Delete moves the following lines up.
    for (int i = lines.Count() - 1; i >= 0; --i)
        if (IsSecretRunParameter(lines.Names(i))) {
            lines.Delete(i);
            dropped = true;
        }
    // Without a secret the text is kept exactly as it was.
    if (!dropped)
        return RunParameters;
    return lines.Count() ? lines.Text() : QString();
}

// Accepts at most 64 characters: a GUID in braces, or ASCII letters, digits, underscore and
// hyphen. Dots and slashes are thereby refused, so the index stays one folder name: A_12 passes,
// a.b and ../x do not.
bool IsSafeCaseIndex(const QString& Index)
{
    // The empty test is needed because all_of is true for an empty text.
    if (Index.isEmpty() || Index.size() > 64)
        return false;
    if (Index.startsWith(u'{') && !QUuid::fromString(Index).isNull())
        return true;
    return std::all_of(Index.begin(), Index.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'_' || c == u'-';
    });
}

// Removes the folder of one case below documents. Any doubt about the index or the place of the
// folder ends the call without deleting.
void DeleteCaseDocuments(const QString& Directory, const QString& Index)
{
    if (!IsSafeCaseIndex(Index)) {
        Log().AddLog(ltError,
                     Format("Documentmap van casusindex '%s' niet verwijderd: ongeldige index", Index));
        return;
    }
    // Canonical paths have links and dots resolved, so that the two can be compared as text. They
    // are empty when the path does not exist, which is the normal case for a case without
    // documents.
    const QString root = QFileInfo(WithTrailingSeparator(Directory) + "documents").canonicalFilePath();
    const QFileInfo entry(WithTrailingSeparator(Directory) + "documents/" + Index);
    // The folder must be a direct child of the root. With root /d/documents, /d/documents/A1
    // passes; /d/documents2/A1 fails on the slash put behind the root, and /d/documents/A1/x on
    // the further slash.
    const QString folder = entry.canonicalFilePath();
    // A link in place of the case's folder would lead the deletion elsewhere.
    if (entry.isSymLink() || root.isEmpty() || folder.isEmpty() || !folder.startsWith(root + u'/') ||
        folder.indexOf(u'/', root.size() + 1) >= 0)
        return;
    Log().AddLog(ltDebug, Format("Deleting optional folder %s", folder));
    QDir(folder).removeRecursively();
}
