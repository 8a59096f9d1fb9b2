// The data case: the complete state of one interview run over one model. Graph
// iterations with their nodes and data items (values and statuses), the path list of
// every step taken so that the run can step back, the jump list of question screens
// shown so far, and the identity and folders of the case.
#pragma once

#include "QorEngine/model/uModelDefinitions.h"
#include "QorEngine/model/uVarModel.h"
#include "common/StringList.h"
#include "common/SysUtils.h"

#include <QString>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class TDataCase;
class TGraph;
class TNode;
class TSourceTreeNodes;

enum TDataStatus { dsNotInPath, dsTouched, dsInferred, dsInterfacedWait, dsInterfacedPass, dsInitialized };
enum TNodeStatus { nsNotInPath, nsTouched, nsInPath };
enum TGraphStatus { gsNotInPath, gsTouched, gsInPath };
using TIteration = std::vector<qint32>;
using TNotifyDeleteInterfaceEvent = std::function<void(TInterface* AInterface, bool NoDelay)>;
// Fired by built-in functions that need the host, with themselves as sender.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// The enumeration names ("dsInferred"), for the path listing and the logs.
QString DataStatusName(TDataStatus Status);
// A value counts as known from dsInferred on.
inline bool IsKnownStatus(TDataStatus Status)
{
    return Status >= dsInferred;
}

// One variable of a node in one iteration; its value is always text.
class TData : public TObject {
public:
    TData() = default;
    ~TData() override;
    TData(const TData&) = delete;
    TData& operator=(const TData&) = delete;

    TDataStatus Status() const { return FStatus; }
    void SetStatus(TDataStatus Value) { FStatus = Value; }
    int Iteration() const { return FIteration; }
    void SetIteration(int Value) { FIteration = Value; }
    const QString& Value() const
    {
        if (FTextPending)
            MakeText();
        return FValue;
    }
    // A different text drops the cached dataset model.
    void SetValue(const QString& AValue);
    // The value is the text of a whole number that the evaluator worked out; the text is
    // made when it is first read, so that a loop of sums writes no text it never reads.
    void SetIntegerValue(qint64 Integer);
    // True, with the number, when the value was last set by SetIntegerValue.
    bool IntegerValue(qint64& Integer) const
    {
        Integer = FInteger;
        return FIntegerKnown;
    }
    const QString& OriginalValue() const { return FOriginalValue; }
    void SetOriginalValue(const QString& Value) { FOriginalValue = Value; }
    const QString& Name() const { return FName; }
    void SetName(const QString& Value) { FName = Value; }
    TDataDescription* Description() const { return FDescription; }
    // Also sets DescriptionIndex (the description's Index, -1 for none).
    void SetDescription(TDataDescription* Value);
    // The description, first creating one of its own when there is none.
    TDataDescription* NewDataDescription();
    TNode* Node() const { return FNode; }
    void SetNode(TNode* Value) { FNode = Value; }
    int Index() const { return FIndex; }
    void SetIndex(int Value) { FIndex = Value; }
    int DescriptionIndex() const { return FDescriptionIndex; }
    void SetDescriptionIndex(int Value) { FDescriptionIndex = Value; }
    TDataCase* DataCase() const { return FDataCase; }
    void SetDataCase(TDataCase* Value) { FDataCase = Value; }
    int CurrentInterfaceIndex() const { return FCurrentInterfaceIndex; }
    void SetCurrentInterfaceIndex(int Value) { FCurrentInterfaceIndex = Value; }
    const QString& DatasetName() const { return FDatasetName; }
    void SetDatasetName(const QString& Value) { FDatasetName = Value; }
    const QString& EditedValue() const { return FEditedValue; }
    void SetEditedValue(const QString& Value) { FEditedValue = Value; }

    // The value read as a dataset, parsed once and cached (none when it is no dataset).
    // Changes to the model stay in the cache until written back with SetVarModel.
    TVarModel* VarModel();
    TVarModel* CachedVarModel() const { return FCachedVarModel.get(); }
    // Sets Value without dropping the cache; a model other than the cached one replaces
    // it and is owned from then on.
    void SetVarModel(const QString& AValue, TVarModel* AVarmodel);

private:
    TDataStatus FStatus = dsNotInPath;
    void MakeText() const;

    int FIteration = 0;
    mutable QString FValue;
    mutable bool FTextPending = false;
    QString FOriginalValue;
    QString FName;
    TDataDescription* FDescription = nullptr;
    TNode* FNode = nullptr;
    int FIndex = -1;
    int FDescriptionIndex = -1;
    TDataCase* FDataCase = nullptr;
    int FCurrentInterfaceIndex = 0;
    std::unique_ptr<TVarModel> FCachedVarModel;
    bool FVarModelParsed = false;
    bool FIntegerKnown = false;
    qint64 FInteger = 0;
    QString FDatasetName;
    QString FEditedValue;
    std::unique_ptr<TDataDescription> FOwnDescription;
};

// A node of a graph in one iteration; owns its data items.
class TNode : public TObject {
public:
    TNode() = default;
    ~TNode() override;
    TNode(const TNode&) = delete;
    TNode& operator=(const TNode&) = delete;

    bool Changed() const { return FChanged; }
    void SetChanged(bool Value) { FChanged = Value; }
    TData* CurrentData() const { return FCurrentData; }
    void SetCurrentData(TData* Value) { FCurrentData = Value; }
    int CurrentStatementIndex() const { return FCurrentStatementIndex; }
    void SetCurrentStatementIndex(int Value) { Change(FCurrentStatementIndex, Value); }
    TDataCase* DataCase() const { return FDataCase; }
    void SetDataCase(TDataCase* Value) { FDataCase = Value; }
    TGraph* Graph() const { return FGraph; }
    void SetGraph(TGraph* Value) { FGraph = Value; }
    int Index() const { return FIndex; }
    void SetIndex(int Value) { Change(FIndex, Value); }
    int Iteration() const { return FIteration; }
    void SetIteration(int Value) { Change(FIteration, Value); }
    bool Loaded() const { return FLoaded; }
    void SetLoaded(bool Value) { FLoaded = Value; }
    const QString& Name() const { return FName; }
    void SetName(const QString& Value) { Change(FName, Value); }
    TNode* Next() const { return FNext; }
    void SetNext(TNode* Value) { Change(FNext, Value); }
    // Kept for the interpreter.
    TStringList& StatementList() { return FStatementList; }
    int StartStatementIndex() const { return FStartStatementIndex; }
    void SetStartStatementIndex(int Value) { Change(FStartStatementIndex, Value); }
    int SourceTreeIndex() const { return FSourceTreeIndex; }
    void SetSourceTreeIndex(int Value) { Change(FSourceTreeIndex, Value); }
    TNodeStatus Status() const { return FStatus; }
    void SetStatus(TNodeStatus Value) { Change(FStatus, Value); }
    const QString& YellowNote() const { return FYellowNote; }
    void SetYellowNote(const QString& Value) { FYellowNote = Value; }
    int Top() const { return FTop; }
    void SetTop(int Value) { FTop = Value; }
    int Left() const { return FLeft; }
    void SetLeft(int Value) { FLeft = Value; }
    bool Pinned() const { return FPinned; }
    void SetPinned(bool Value) { FPinned = Value; }
    const QString& ISGuid() const { return FISGuid; }
    void SetISGuid(const QString& Value) { FISGuid = Value; }
    int RelevantDataCount() const { return FRelevantDataCount; }
    void SetRelevantDataCount(int Value) { FRelevantDataCount = Value; }

    int DataCount() const { return static_cast<int>(FDataList.size()); }
    // Room for Count items in all, for a reader that knows how many follow.
    void ReserveData(int Count) { FDataList.reserve(static_cast<std::size_t>(std::max(Count, 0))); }
    // None out of range.
    TData* GetData(int Index) const;
    // Raises Error 1020 out of range.
    TData* DataItem(int Index) const;
    // Case-sensitive; none when absent.
    TData* GetDataByName(const QString& AName) const;
    TData* GetDataByName(QStringView AName) const;
    TData* GetDataByIndex(int DataIndex) const;
    // A new data item bound to this node and its data case; refused without a data case.
    TData* AddData();
    void DeleteData(int Index);
    void DeleteDataByIndex(int DataIndex);

private:
    template <typename T> void Change(T& Field, const T& Value)
    {
        if (Field != Value) {
            Field = Value;
            FChanged = true;
        }
    }
    void FreeData(std::size_t Position);

    bool FChanged = false;
    TData* FCurrentData = nullptr;
    int FCurrentStatementIndex = 0;
    TDataCase* FDataCase = nullptr;
    std::vector<std::unique_ptr<TData>> FDataList;
    TGraph* FGraph = nullptr;
    int FIndex = -1;
    int FIteration = 0;
    bool FLoaded = false;
    QString FName;
    TNode* FNext = nullptr;
    TStringList FStatementList;
    int FStartStatementIndex = 0;
    int FSourceTreeIndex = 0;
    TNodeStatus FStatus = nsNotInPath;
    QString FYellowNote;
    int FTop = 0;
    int FLeft = 0;
    bool FPinned = false;
    QString FISGuid;
    int FRelevantDataCount = 0;
};

// One iteration of a graph; owns its nodes.
class TGraph {
public:
    TGraph() = default;
    ~TGraph();
    TGraph(const TGraph&) = delete;
    TGraph& operator=(const TGraph&) = delete;

    bool Changed() const { return FChanged; }
    void SetChanged(bool Value) { FChanged = Value; }
    int Index() const { return FIndex; }
    void SetIndex(int Value) { Change(FIndex, Value); }
    int Iteration() const { return FIteration; }
    void SetIteration(int Value) { Change(FIteration, Value); }
    bool Loaded() const { return FLoaded; }
    void SetLoaded(bool Value) { FLoaded = Value; }
    const QString& Name() const { return FName; }
    void SetName(const QString& Value) { Change(FName, Value); }
    TDataCase* DataCase() const { return FDataCase; }
    void SetDataCase(TDataCase* Value) { Change(FDataCase, Value); }
    // The calling graph, found again by index and iteration after loading.
    TGraph* Previous();
    void SetPrevious(TGraph* Value);
    // Resolved from CurrentNodeIndex when none is held.
    TNode* CurrentNode() { return FCurrentNode ? FCurrentNode : FindCurrentNode(); }
    void SetCurrentNode(TNode* Value);
    int SourceTreeIndex() const { return FSourceTreeIndex; }
    void SetSourceTreeIndex(int Value) { Change(FSourceTreeIndex, Value); }
    int CurrentNodeIndex() const { return FCurrentNodeIndex; }
    void SetCurrentNodeIndex(int Value);
    // Only stores the number.
    void _CurrentNodeIndex(int Value) { FCurrentNodeIndex = Value; }
    TGraphStatus Status() const { return FStatus; }
    void SetStatus(TGraphStatus Value) { Change(FStatus, Value); }
    int StartNodeIndex() const { return FStartNodeIndex; }
    void SetStartNodeIndex(int Value) { Change(FStartNodeIndex, Value); }
    int IndexPrevious() const { return FIndexPrevious; }
    void SetIndexPrevious(int Value) { FIndexPrevious = Value; }
    int IterationPrevious() const { return FIterationPrevious; }
    void SetIterationPrevious(int Value) { FIterationPrevious = Value; }
    const QString& ISGuid() const { return FISGuid; }
    void SetISGuid(const QString& Value) { FISGuid = Value; }
    TNode* CurrentEditedNode() const { return FCurrentEditedNode; }
    void SetCurrentEditedNode(TNode* Value);
    int RelevantDataCount() const { return FRelevantDataCount; }
    void SetRelevantDataCount(int Value) { FRelevantDataCount = Value; }
    const QString& CalledFrom() const { return FCalledFrom; }
    void SetCalledFrom(const QString& Value) { FCalledFrom = Value; }

    // A new node bound to this graph and its data case; refused without a data case.
    TNode* AddNode();
    int NodeCount() const { return static_cast<int>(FNodeList.size()); }
    // Room for Count nodes in all, for a reader that knows how many follow.
    void ReserveNodes(int Count) { FNodeList.reserve(static_cast<std::size_t>(std::max(Count, 0))); }
    TNode* GetNode(int Index) const;
    TNode* GetNodeByName(const QString& AName) const;
    TNode* GetNodeByName(QStringView AName) const;
    TNode* GetNodeByIndex(int NodeIndex) const;
    TNode* GetNodeBySourceIndex(int SourceNodeIndex) const;
    void DeleteNode(int NodeIndex);
    void DeleteNode(TNode* Node);
    void SwapNode(TNode* Node1, TNode* Node2);

private:
    TNode* FindCurrentNode();
    template <typename T> void Change(T& Field, const T& Value)
    {
        if (Field != Value) {
            Field = Value;
            FChanged = true;
        }
    }

    bool FChanged = false;
    int FIndex = -1;
    int FIteration = 0;
    bool FLoaded = false;
    QString FName;
    TDataCase* FDataCase = nullptr;
    TGraph* FPrevious = nullptr;
    TNode* FCurrentNode = nullptr;
    int FSourceTreeIndex = 0;
    int FCurrentNodeIndex = 0;
    std::vector<std::unique_ptr<TNode>> FNodeList;
    TGraphStatus FStatus = gsNotInPath;
    int FStartNodeIndex = 0;
    int FIndexPrevious = -1;
    int FIterationPrevious = 0;
    QString FISGuid;
    TNode* FCurrentEditedNode = nullptr;
    int FRelevantDataCount = 0;
    QString FCalledFrom;
};

// One step of the path list.
class TPathItem {
public:
    TData* Data = nullptr;
    TDataStatus NewStatus = dsNotInPath;
    TDataStatus OldStatus = dsNotInPath;
    // The value before the step; "resetnode" on a node step empties the node when undone.
    QString OldValue;
    int StatementIndex = 0;
    TNode* Node = nullptr;
    TGroup* Group = nullptr;
    // A marker that starts a question screen.
    bool Mark = false;
    QString JumpListText;
    QString TextOutput;
    QString TextOutputName;
    bool HasTextOutput = false;

    const QString& TextOutputDescription() const { return TextOutputName; }
};

// Nodes by Index for many look-ups while no graph gains or loses a node (reading a case's
// path, binding the interfaces): each graph is indexed on its first look-up, and the first
// node of an Index is found, as by TGraph::GetNodeByIndex.
class TNodeByIndex {
public:
    TNode* Find(TGraph* Graph, int NodeIndex);

private:
    std::unordered_map<const TGraph*, std::unordered_map<int, TNode*>> FByGraph;
};

// An entry of the jump list.
class TJumpListItem : public TObject {
public:
    int Iteration = 0;
    TGroup* Group = nullptr;
    // The entry's text when it was made.
    QString OrgJumplistText;
    TNode* Node = nullptr;
};

class TDataCase {
public:
    TDataCase();
    ~TDataCase();
    TDataCase(const TDataCase&) = delete;
    TDataCase& operator=(const TDataCase&) = delete;

    // --- identity and settings ---
    TDateTime DateCreate() const { return FDateCreate; }
    void SetDateCreate(TDateTime Value) { FDateCreate = Value; }
    TDateTime DateEnter() const { return FDateEnter; }
    void SetDateEnter(TDateTime Value) { FDateEnter = Value; }
    const QString& Name() const { return FName; }
    void SetName(const QString& Value);
    const QString& Version() const { return FVersion; }
    void SetVersion(const QString& Value) { FVersion = Value; }
    const QString& Index() const { return FIndex; }
    // The index names the folder that Stop empties: an index that is no safe name
    // (IsSafeCaseIndex) is refused.
    void SetIndex(const QString& Value);
    const TIteration& Iteration() const { return FIteration; }
    void SetIterationLength(int ALength);
    bool Changed() const { return FChanged; }
    void SetChanged(bool Value) { FChanged = Value; }
    bool Locked() const { return FLocked; }
    void SetLocked(bool Value);
    const QString& UserName() const { return FUserName; }
    void SetUserName(const QString& Value) { FUserName = Value; }
    const TNotifyDeleteInterfaceEvent& OnDeleteInterface() const { return FOnDeleteInterface; }
    void SetOnDeleteInterface(TNotifyDeleteInterfaceEvent Value) { FOnDeleteInterface = std::move(Value); }
    const QString& ModelName() const { return FModelName; }
    void SetModelName(const QString& Value) { FModelName = Value; }
    const QString& Directory() const { return FDirectory; }
    void SetDirectory(const QString& Value) { FDirectory = Value; }
    // The model's descriptions; the model reader owns them.
    std::vector<TDataDescription*>& AllDataDescriptions() { return FAllDataDescriptions; }
    const TFormatSettings& FormatSettings() const { return FFormatSettings; }
    TFormatSettings& FormatSettings() { return FFormatSettings; }
    int Width() const { return FWidth; }
    void SetWidth(int Value) { FWidth = Value; }
    int Height() const { return FHeight; }
    void SetHeight(int Value) { FHeight = Value; }
    const QString& SessionGUID() const { return FSessionGUID; }
    void SetSessionGUID(const QString& Value) { FSessionGUID = Value; }
    const QString& Sequences() const { return FSequences; }
    void SetSequences(const QString& Value) { FSequences = Value; }
    const TNotifyEvent& OnMethodCallingHome() const { return FOnMethodCallingHome; }
    void SetOnMethodCallingHome(TNotifyEvent Value) { FOnMethodCallingHome = std::move(Value); }
    bool Updating() const { return FUpdating; }
    void SetUpdating(bool Value) { FUpdating = Value; }
    void* AOwner() const { return FAOwner; }
    void SetAOwner(void* Value) { FAOwner = Value; }
    TSourceTreeNodes* SourceTree() const { return FSourceTree; }
    void SetSourceTree(TSourceTreeNodes* Value) { FSourceTree = Value; }
    bool FirstRunTime() const { return FFirstRunTime; }
    void SetFirstRunTime(bool Value) { FFirstRunTime = Value; }
    bool GoingBack() const { return FGoingBack; }
    void SetGoingBack(bool Value) { FGoingBack = Value; }
    quint16 Language() const { return FLanguage; }
    void SetLanguage(quint16 Value) { FLanguage = Value; }
    const QString& RunParameters() const { return FRunParameters; }
    void SetRunParameters(const QString& Value) { FRunParameters = Value; }
    const QString& PersistentDocGUID() const { return FPersistentDocGUID; }
    // Stores the GUID and sets the document folder from it.
    void SetPersistentDocGUID(const QString& Value);
    const QString& DocumentFolder() const { return FDocumentFolder; }
    // The documents folder: Directory/documents/<Index>/ without a GUID, else
    // PersistentFolder/<GUID>/ or Directory/documents/<GUID>/. A GUID that is not of the
    // form of a GUID is refused, so that no folder outside the case's own is chosen.
    void SetDocumentFolder(const QString& APersistentDocGUID, const QString& PersistentFolder);
    // "graph <name>, node <name>", "graph <name>" or "unkown".
    QString CurrentRunningLoc();

    // --- graphs ---
    TGraph* AddGraph();
    int GraphCount() const { return static_cast<int>(FGraphList.size()); }
    TGraph* GetGraph(int Index) const;
    // The first graph with that index (name, source index) and iteration; an iteration other
    // than 0 that does not exist yet is made from iteration 0.
    TGraph* GetGraphByIndex(int GraphIndex, int Iteration);
    TGraph* GetGraphByName(const QString& AName, int Iteration);
    TGraph* GetGraphByName(QStringView AName, int Iteration);
    TGraph* GetGraphBySourceIndex(int SourceGraphIndex, int Iteration);
    bool HasGraphByIndex(int GraphIndex, int Iteration) const;
    bool HasGraphByName(const QString& AName, int Iteration) const;
    bool HasValidGraphByName(const QString& AName, int Iteration) const;
    void DeleteGraph(int Index);
    void DeleteGraphByIndex(int GraphIndex);
    void SwapGraph(TGraph* Graph1, TGraph* Graph2);
    TGraph* CurrentGraph() { return FCurrentGraph ? FCurrentGraph : FindCurrentGraph(); }
    void SetCurrentGraph(TGraph* Value);
    int CurrentGraphIndex() const { return FCurrentGraphIndex; }
    void SetCurrentGraphIndex(int Value);
    // Graphs from position 1 on that are not in the path go to the back, FirstGraphOfTheTouched
    // first among them.
    void CleanGraphList(TGraph* FirstGraphOfTheTouched);
    // A new iteration N of Original: its nodes and data items with the model's values.
    TGraph* CopyGraphIteration(TGraph* Original, int N);

    // --- node and data index ---
    void AddNode(TNode* ANode);
    void AddData(TData* AData);
    void DeleteNode(int NodeSourceIndex);
    void DeleteData(int DataSourceIndex);
    // Remove one object from the indexes, for nodes and data items being freed.
    void ForgetData(const TData* AData);
    void ForgetNode(const TNode* ANode);
    // Raises Error 1042 for an unknown key; none when the node is not in the path.
    TNode* GetNode(int NodeSourceIndex) const;
    TNode* GetNodeAll(int NodeSourceIndex) const;
    // Iteration -1: the current graph's iteration when the item belongs to that graph, else 0.
    // Without Force an item that is not known yet (status below dsInferred) gives none.
    TData* GetData(int DataSourceIndex, int Iteration, bool Force);
    // The data item of a dotted name ("data", "node.data", "graph.node.data").
    TData* GetDataByName(const QString& DataName, int Iteration);
    const std::vector<std::pair<int, TNode*>>& NodeList() const { return FNodeList; }
    const std::map<int, std::vector<TData*>>& DataList() const { return FDataList; }
    void RefreshCachinglist();

    // --- path and jump list ---
    const std::vector<std::unique_ptr<TPathItem>>& Pathlist() const { return FPathList; }
    void AddToPathList(TGroup* AGroup, TData* AData, const QString& OldValue, TDataStatus OldStatus,
                       TDataStatus NewStatus);
    void AddToPathList(TGroup* AGroup, TData* AData, TNode* ANode, const QString& OldValue,
                       TDataStatus OldStatus, TDataStatus NewStatus, bool Mark,
                       const QString& JumpListDescription);
    void AddToPathList(TNode* Node, const QString& TextOutputName, const QString& TextOutput);
    void AddToPathList(TData* AData, const QString& OldValue, TDataStatus OldStatus, TDataStatus NewStatus);
    void AddToPathList(TNode* ANode);
    void AddMarkerToPadList(TNode* ANode, TData* AData, TGroup* AGroup);
    void AddPathItem(TGroup* AGroup, TData* AData, const QString& TextOutput, const QString& TextOutputName,
                     const QString& JumpListText, bool HasTextOutput, bool Mark, TDataStatus NewStatus,
                     TDataStatus OldStatus, const QString& OldValue, TNode* ANode);
    void CutPathList(int ACount);
    void ClearPathList();
    void FixPathlist();
    void ResetPath();
    bool Previous();
    bool JumpBack(TGroup* AGroup, int Iteration);
    bool JumpBack(TJumpListItem* JumpListItem);
    bool HasPrevious() const { return FJumpList.Count() > 1; }
    bool IsPassedItem(const TJumpListItem* JumpListItem) const;
    int CurrentJumpListIndex() const { return FJumpList.Count() - 1; }
    // The groups passed on the current path, oldest first (entries not owned).
    const TStringList& JumpList() const { return FJumpList; }
    // The jump list with the entries ahead of the current position (owned).
    const TStringList& JumpListPersistent() const { return FJumpListPersistent; }
    // Writes an entry's caption into both lists at that position (out of range: nothing).
    void SetJumpListCaption(int Index, const QString& Caption);
    // Appends an entry ahead of the current position (the persistent list owns it).
    void AppendPersistentJumpListEntry(std::unique_ptr<TJumpListItem> Entry, const QString& Caption);
    void GetPathList(TStringList& List);
    void UndoLastPathItem();
    void UndoToJumpListItem(TJumpListItem* Entry);

    // Logs every graph, node and data item.
    void SpitToLog();

private:
    TGraph* FindCurrentGraph();
    void ForgetGraph(TGraph* G);
    TGraph* FindGraph(const std::function<bool(const TGraph&)>& Match, int Iteration) const;
    TGraph* FindOrCopy(const std::function<bool(const TGraph&)>& Match, int Iteration);
    void AddToJumpList(TPathItem* Item, std::unique_ptr<TJumpListItem> Entry);
    void JumpBackTo(TGroup* AGroup, int Iteration);
    void RestoreForwardTexts();
    void RemoveLastJumpListEntry();

    TDateTime FDateCreate = 0;
    TDateTime FDateEnter = 0;
    TGraph* FCurrentGraph = nullptr;
    QString FName;
    QString FVersion;
    QString FIndex;
    TIteration FIteration;
    int FCurrentGraphIndex = -1;
    std::vector<std::unique_ptr<TGraph>> FGraphList;
    std::vector<std::unique_ptr<TPathItem>> FPathList;
    std::vector<std::pair<int, TNode*>> FNodeList;
    std::map<int, std::vector<TData*>> FDataList;
    bool FChanged = false;
    bool FLocked = false;
    QString FUserName;
    TNotifyDeleteInterfaceEvent FOnDeleteInterface;
    QString FModelName;
    QString FDirectory;
    std::vector<TDataDescription*> FAllDataDescriptions;
    TFormatSettings FFormatSettings;
    int FWidth = 0;
    int FHeight = 0;
    TStringList FJumpList{false};
    TStringList FJumpListPersistent{true};
    QString FSessionGUID;
    QString FSequences;
    TNotifyEvent FOnMethodCallingHome;
    bool FUpdating = false;
    void* FAOwner = nullptr;
    TSourceTreeNodes* FSourceTree = nullptr;
    bool FFirstRunTime = false;
    bool FGoingBack = false;
    quint16 FLanguage = 1043;
    QString FRunParameters;
    QString FPersistentDocGUID;
    QString FDocumentFolder;
};

// Deletes a case file and the documents folder of its identifier beside it
// (model.17.cas: documents/17/).
void DeleteCase(const QString& CaseFileName);
// A GUID ("{...}") or letters, digits, "_" and "-" only: a name that stays one folder.
bool IsSafeCaseIndex(const QString& Index);
// A run parameter whose name speaks of a password, secret or token: its value is used in the
// run but never logged nor written into the case file.
bool IsSecretRunParameter(const QString& Name);
// The run parameters (name=value lines) without the secret ones, as the case file keeps them.
QString StoredRunParameters(const QString& RunParameters);
// Empties and removes <Directory>/documents/<Index>/, only when the index is safe and the
// folder, links resolved, lies strictly below the documents folder.
void DeleteCaseDocuments(const QString& Directory, const QString& Index);
