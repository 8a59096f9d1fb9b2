// The data-case section (the start state in a model file, the run state in a case file)
// and the case files: saving through a temporary file, loading, and their summaries.
#include "QorEngine/model/uStateIoStream.h"
#include "QorEngine/runtime/dmGroups.h"
#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uEngineErrors.h"
#include "common/qorlib.h"
#include "common/uLog.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace {

// One mebibyte, 1,048,576 bytes: the largest piece SaveCase hands to the output stream in a single
// write.
constexpr int CopyBlockSize = 1 << 20;

// Takes the whole file into memory and returns its decompressed bytes, ready for a TEngineReader.
// A file that cannot be opened raises EFileError with the system's reason, so an empty result
// never stands for a failed open.
QByteArray ReadCaseFile(const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(Format("Cannot open file \"%s\". %s", FileName, file.errorString()));
    return DecompressEngineStream(file.readAll());
}

// Reads a status number and refuses it unless it lies in 0 to Count - 1. Callers pass the last
// enumerator plus one, as in dsInitialized + 1, so a new enumerator added at the end of an enum
// needs its callers changed too. The test comes before the cast, which would accept a number that
// matches no enumerator.
template <typename E> E ReadStatus(TEngineReader& R, int Count)
{
    const qint32 v = R.ReadInteger();
    if (v < 0 || v >= Count)
        throw EReadError(Format("Invalid property value %d", v));
    return static_cast<E>(v);
}

// FileName with its extension (from the last dot of the name part) replaced.
QString ChangeFileExt(const QString& FileName, const QString& Extension)
{
    const qsizetype slash = FileName.lastIndexOf(u'/');
    // A dot counts only when it comes after the last slash. In "x/case.dat" the dot is at 6 and
    // the slash at 1, so "x/case" is kept; in "/data.d/case" the dot at 5 lies before the slash at
    // 7, so the extension is added to the full name. With neither present both are -1 and the
    // extension is added as well.
    const qsizetype dot = FileName.lastIndexOf(u'.');
    return (dot > slash ? FileName.left(dot) : FileName) + Extension;
}

// Gives the text of the current errno, so it has to be called before another library call can
// change that value.
QString ErrnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

// --- the data-case section -----------------------------------------------------------

void TStateIOStream::WritePathItem(TEngineWriter& W, const TPathItem& Item)
{
    // An item without a node of its own borrows the node of its data item. The reader finds data
    // only through its graph and node, so without this the data item could not be found again.
    const TNode* node = Item.Node ? Item.Node : (Item.Data ? Item.Data->Node() : nullptr);
    const TGraph* graph = node ? node->Graph() : nullptr;
    // In the stream -1 means that there is no data item. A data item that really had index -1
    // would come back as absent, so it is refused before anything of this item is written.
    if (Item.Data && Item.Data->Index() == -1)
        RaiseEngineError(TEngineError::e1027DataIndex);
    // The fields are recognised by position alone, so this order must stay the same as in
    // ReadPathItem. A graph needs both its index and its iteration, since the reader looks it up
    // by the pair.
    W.WriteInteger(graph ? graph->Index() : -1);
    W.WriteInteger(graph ? graph->Iteration() : -1);
    W.WriteInteger(node ? node->Index() : -1);
    W.WriteInteger(Item.Data ? Item.Data->Index() : -1);
    W.WriteString(Item.JumpListText);
    W.WriteInteger(Item.Mark ? 1 : 0);
    W.WriteInteger(Item.Group ? Item.Group->Index() : -1);
    W.WriteInteger(Item.NewStatus);
    W.WriteInteger(Item.OldStatus);
    W.WriteString(Item.OldValue);
    W.WriteInteger(Item.StatementIndex);
    // The third pair says whether the item had a node of its own or only its data item's; readers
    // that do not know it read past it.
    W.WriteExtension({{Item.TextOutputName, Item.HasTextOutput ? 1 : 0},
                      {Item.TextOutput, 0},
                      {QStringLiteral("OwnNode"), Item.Node ? 1 : 0}});
}

// Reads one step of the path and adds it to the path list of DataCase. The graphs, nodes and data
// items must already be loaded, because the step holds only their numbers; the two functions
// passed in turn those numbers into groups and nodes.
void TStateIOStream::ReadPathItem(TEngineReader& R, TDataCase* DataCase,
                                  const std::function<TGroup*(int)>& GroupByIndex,
                                  const std::function<TNode*(TGraph*, int)>& NodeByIndex)
{
    const qint32 graphIndex = R.ReadInteger();
    const qint32 graphIteration = R.ReadInteger();
    const qint32 nodeIndex = R.ReadInteger();
    const qint32 dataIndex = R.ReadInteger();
    const QString jumpListText = R.ReadString();
    const bool mark = R.ReadInteger() == 1;
    const qint32 groupIndex = R.ReadInteger();
    const auto newStatus = ReadStatus<TDataStatus>(R, dsInitialized + 1);
    const auto oldStatus = ReadStatus<TDataStatus>(R, dsInitialized + 1);
    const QString oldValue = R.ReadString();
    const qint32 statementIndex = R.ReadInteger();
    // All fields of the item are read before any of them is looked up. The early return further
    // down therefore leaves the reader at the start of the next item.
    const TExtensionPairs pairs = R.ReadExtension();

    // Each lookup depends on the one before: without a graph there is no node, and without a node
    // there is no data item. The group is looked up on its own.
    TGraph* graph = graphIndex != -1 ? DataCase->GetGraphByIndex(graphIndex, graphIteration) : nullptr;
    TNode* node = graph && nodeIndex != -1 ? NodeByIndex(graph, nodeIndex) : nullptr;
    TData* data = node && dataIndex != -1 ? node->GetDataByIndex(dataIndex) : nullptr;
    TGroup* group = groupIndex != -1 ? GroupByIndex(groupIndex) : nullptr;
    // The flag is only ever raised here, so one marked item in the whole path is enough to leave
    // it set.
    if (mark)
        FMark = true;
    // Steps are read in path order, so when a node occurs several times its last step decides its
    // current statement and data item. This also happens for a step that is dropped just below,
    // and a step without data clears the current data item.
    if (node) {
        node->SetCurrentStatementIndex(statementIndex);
        node->SetCurrentData(data);
    }
    // A step with a group but no data item is logged and left out of the path list, and loading
    // goes on with the next one. A step that has neither passes this test and is added.
    if (group && !data) {
        Log().AddLog(ltError, Format("Case index %s: Assigned group, not assigned data, oldvalue %s",
                                     DataCase->Index(), oldValue));
        return;
    }
    const bool hasTextOutput = !pairs.isEmpty() && pairs[0].second == 1;
    // A step recorded for a data item alone stays so: restoring it with the node would let the
    // trimming of the last node's steps remove the marker of the screen being shown.
    const bool ownNode = pairs.size() < 3 || pairs[2].second != 0;
    // A text step is stored with only its node, name and text. For other steps the node is passed
    // on unless the third pair says it was borrowed; streams with fewer than three pairs count as
    // having had their own node.
    if (hasTextOutput)
        DataCase->AddToPathList(node, pairs[0].first, pairs.size() > 1 ? pairs[1].first : QString());
    else
        DataCase->AddToPathList(group, data, ownNode ? node : nullptr, oldValue, oldStatus, newStatus, mark,
                                jumpListText);
}

// Writes the header, then the graphs with their nodes and data items nested inside, then the path,
// then the forward entries. Each group of records is preceded by its count. ReadDataCase reads by
// position, so a field added, dropped or moved here must be changed there in the same way.
void TStateIOStream::WriteDataCase(TEngineWriter& W, TDataCase* DataCase)
{
    if (!DataCase)
        throw Exception(QStringLiteral("datacase not assigned"));
    TGraph* current = DataCase->CurrentGraph();
    W.WriteSectionStart();
    W.WriteString(DataCase->Version());
    W.WriteInteger(DataCase->CurrentGraphIndex());
    W.WriteDate(DataCase->DateCreate());
    W.WriteDate(DataCase->DateEnter());
    // The reader discards this number, and the empty string two lines down, but both must be
    // written to keep the following fields in their places.
    W.WriteInteger(0);
    W.WriteString(DataCase->Name());
    W.WriteString(QString());
    W.WriteString(DataCase->UserName());
    W.WriteInteger(DataCase->Height());
    W.WriteInteger(DataCase->Width());
    W.WriteBoolean(DataCase->Locked());
    W.WriteString(DataCase->Sequences());
    // The graph index alone does not settle which graph is current, since the lookup also takes an
    // iteration. This value and the index written earlier together let the reader restore it.
    W.WriteInteger(current ? current->Iteration() : 0);
    // The number 1 beside the case index tells the reader that forward entries follow the path. It
    // has to agree with the entries written at the end of this method.
    W.WriteExtension({{DataCase->Index(), 1}, {DataCase->PersistentDocGUID(), 0}});
    W.WriteListEnd();

    W.WriteInteger(DataCase->GraphCount());
    for (int g = 0; g < DataCase->GraphCount(); ++g) {
        TGraph* graph = DataCase->GetGraph(g);
        W.WriteListBegin();
        W.WriteString(graph->Name());
        W.WriteInteger(graph->CurrentNodeIndex());
        W.WriteInteger(graph->StartNodeIndex());
        W.WriteInteger(graph->Iteration());
        W.WriteInteger(graph->Index());
        W.WriteInteger(graph->IndexPrevious());
        W.WriteInteger(graph->IterationPrevious());
        W.WriteInteger(graph->SourceTreeIndex());
        W.WriteInteger(graph->Status());
        W.WriteString(graph->ISGuid());
        W.WriteExtension({{graph->CalledFrom(), 0}});
        W.WriteListEnd();
        W.WriteInteger(graph->NodeCount());
        for (int n = 0; n < graph->NodeCount(); ++n) {
            const TNode* node = graph->GetNode(n);
            W.WriteListBegin();
            W.WriteInteger(node->Index());
            W.WriteInteger(node->Iteration());
            W.WriteString(node->Name());
            W.WriteInteger(node->CurrentStatementIndex());
            W.WriteInteger(node->StartStatementIndex());
            W.WriteInteger(node->SourceTreeIndex());
            W.WriteInteger(node->Status());
            W.WriteString(node->YellowNote());
            W.WriteString(node->ISGuid());
            W.WriteExtension();
            W.WriteListEnd();
            W.WriteInteger(node->DataCount());
            for (int d = 0; d < node->DataCount(); ++d) {
                const TData* data = node->GetData(d);
                W.WriteListBegin();
                W.WriteInteger(data->Index());
                W.WriteInteger(data->CurrentInterfaceIndex());
                W.WriteInteger(data->Iteration());
                W.WriteString(data->Name());
                W.WriteInteger(data->Status());
                W.WriteString(data->Value());
                // Only the index of the description is stored. The description itself is found
                // again at loading among those the stream object holds.
                W.WriteInteger(data->DescriptionIndex());
                W.WriteString(data->OriginalValue());
                W.WriteString(data->EditedValue());
                W.WriteString(data->DatasetName());
                W.WriteExtension();
                W.WriteListEnd();
            }
        }
    }

    const auto& path = DataCase->Pathlist();
    W.WriteInteger(static_cast<qint64>(path.size()));
    for (const auto& item : path)
        WritePathItem(W, *item);
    W.WriteListEnd();

    const TStringList& passed = DataCase->JumpList();
    const TStringList& persistent = DataCase->JumpListPersistent();
    // Entries of the persistent list beyond the length of the jump list are the forward entries.
    // With 3 entries in the jump list and 5 in the persistent one, the count is 2 and positions 3
    // and 4 are written; when the persistent list is not longer, the count is 0 and the loop does
    // not run.
    W.WriteInteger(std::max(persistent.Count() - passed.Count(), 0));
    for (int i = passed.Count(); i < persistent.Count(); ++i) {
        const auto* entry = static_cast<const TJumpListItem*>(persistent.Objects(i));
        W.WriteListBegin();
        W.WriteString(persistent.Strings(i));
        // A list string may have no object attached. It then gets group -1 and iteration 0, so
        // that the record keeps its full set of fields.
        W.WriteInteger(entry && entry->Group ? entry->Group->Index() : -1);
        W.WriteInteger(entry ? entry->Iteration : 0);
        W.WriteExtension();
        W.WriteListEnd();
    }
    W.WriteListEnd();
}

// Fills DataCase from the section that WriteDataCase produces. The data descriptions must have
// been loaded into this object beforehand. Without Groups the graphs, nodes and data items are
// still read, but reading stops after the number of path items, so the path and the forward
// entries stay unread in the stream.
void TStateIOStream::ReadDataCase(TEngineReader& R, TDataCase* DataCase, TmodGroups* Groups)
{
    FMark = true;
    if (!DataCase)
        throw Exception(QStringLiteral("datacase not assigned"));
    auto& descriptions = DataCase->AllDataDescriptions();
    descriptions.clear();
    std::unordered_map<int, TDataDescription*> descriptionByIndex;
    for (const auto& d : FDataDescriptions) {
        // The case receives plain pointers, while the descriptions stay held by FDataDescriptions.
        // They must outlive the use the case makes of them.
        descriptions.push_back(d.get());
        // When two descriptions share an index, emplace keeps the first.
        descriptionByIndex.emplace(d->Index(), d.get());
    }
    DataCase->SetModelName(FModuleName);
    DataCase->SetDirectory(FDirectory);

    const QString version = R.ReadSectionStart();
    // The version must match exactly and is tested before any field is read, because in another
    // layout the values would land in the wrong places.
    if (version != EngineTechnicalVersion)
        RaiseEngineError(TEngineError::e1030StreamVersion, version, EngineTechnicalVersion);
    DataCase->SetVersion(R.ReadString());
    DataCase->SetCurrentGraphIndex(R.ReadInteger());
    DataCase->SetDateCreate(R.ReadDate());
    DataCase->SetDateEnter(R.ReadDate());
    R.ReadInteger();
    DataCase->SetName(R.ReadString());
    R.ReadString();
    DataCase->SetUserName(R.ReadString());
    DataCase->SetHeight(R.ReadInteger());
    DataCase->SetWidth(R.ReadInteger());
    DataCase->SetLocked(R.ReadBoolean());
    DataCase->SetSequences(R.ReadString());
    const qint32 currentIteration = R.ReadInteger();
    const TExtensionPairs pairs = R.ReadExtension();
    bool forward = false;
    // A stream without extension pairs carries no case index, so the case gets a new one, and
    // forward stays false because such a stream announces no forward entries.
    if (pairs.isEmpty()) {
        DataCase->SetIndex(NewGuidStr());
    } else {
        DataCase->SetIndex(pairs[0].first);
        forward = pairs[0].second == 1;
        if (pairs.size() > 1)
            DataCase->SetPersistentDocGUID(pairs[1].first);
    }
    R.ReadListEnd();

    const qint32 graphs = R.ReadCount();
    for (qint32 g = 0; g < graphs; ++g) {
        TGraph* graph = DataCase->AddGraph();
        R.ReadListBegin();
        graph->SetName(R.ReadString());
        graph->SetCurrentNodeIndex(R.ReadInteger());
        graph->SetStartNodeIndex(R.ReadInteger());
        graph->SetIteration(R.ReadInteger());
        graph->SetIndex(R.ReadInteger());
        graph->SetIndexPrevious(R.ReadInteger());
        graph->SetIterationPrevious(R.ReadInteger());
        graph->SetSourceTreeIndex(R.ReadInteger());
        graph->SetStatus(ReadStatus<TGraphStatus>(R, gsInPath + 1));
        graph->SetLoaded(true);
        graph->SetISGuid(R.ReadString());
        const TExtensionPairs graphPairs = R.ReadExtension();
        if (!graphPairs.isEmpty())
            graph->SetCalledFrom(graphPairs[0].first);
        R.ReadListEnd();
        const qint32 nodes = R.ReadCount();
        // A node record takes more than 16 bytes, a data item more than 8: what is left bounds
        // the room made before reading them.
        graph->ReserveNodes(static_cast<int>(std::min<qint64>(nodes, R.Remaining() / 16)));
        for (qint32 n = 0; n < nodes; ++n) {
            TNode* node = graph->AddNode();
            R.ReadListBegin();
            node->SetIndex(R.ReadInteger());
            node->SetIteration(R.ReadInteger());
            node->SetName(R.ReadString());
            node->SetCurrentStatementIndex(R.ReadInteger());
            node->SetStartStatementIndex(R.ReadInteger());
            node->SetSourceTreeIndex(R.ReadInteger());
            node->SetStatus(ReadStatus<TNodeStatus>(R, nsInPath + 1));
            node->SetLoaded(true);
            node->SetYellowNote(R.ReadString());
            node->SetISGuid(R.ReadString());
            R.SkipExtension();
            R.ReadListEnd();
            // The node is handed to the case after its own fields are set but before its data
            // items are read; those are handed over one by one below.
            DataCase->AddNode(node);
            const qint32 items = R.ReadCount();
            // The count comes from the stream, so it is capped before memory is reserved. With 80
            // bytes left and a count of 1,000,000, room is made for 10 items. The loop still
            // follows the count itself and leaves it to the reader to fail when the data runs out.
            node->ReserveData(static_cast<int>(std::min<qint64>(items, R.Remaining() / 8)));
            for (qint32 d = 0; d < items; ++d) {
                TData* data = node->AddData();
                R.ReadListBegin();
                data->SetIndex(R.ReadInteger());
                data->SetCurrentInterfaceIndex(R.ReadInteger());
                data->SetIteration(R.ReadInteger());
                data->SetName(R.ReadString());
                data->SetStatus(ReadStatus<TDataStatus>(R, dsInitialized + 1));
                data->SetValue(R.ReadString());
                const qint32 descriptionIndex = R.ReadInteger();
                // Index -1 means the item has no description. Any other index that is unknown is
                // logged and the description set to null, so a model that lost a data type does
                // not stop the rest of the case from loading.
                if (descriptionIndex != -1) {
                    const auto found = descriptionByIndex.find(descriptionIndex);
                    if (found != descriptionByIndex.end()) {
                        data->SetDescription(found->second);
                    } else {
                        Log().AddLog(
                            ltError,
                            Format("data type not found (data index '%d' name '%s', data type index '%d'",
                                   data->Index(), data->Name(), descriptionIndex));
                        data->SetDescription(nullptr);
                    }
                }
                data->SetOriginalValue(R.ReadString());
                data->SetEditedValue(R.ReadString());
                data->SetDatasetName(R.ReadString());
                R.SkipExtension();
                R.ReadListEnd();
                DataCase->AddData(data);
            }
        }
    }

    const qint32 pathItems = R.ReadCount();
    if (Groups) {
        // With an empty path the mark stays set. Otherwise it starts cleared and ReadPathItem
        // raises it at the first marked step.
        FMark = pathItems == 0;
        // Path items and forward entries name their group by Index: look them up once.
        std::unordered_map<int, TGroup*> groupByIndex;
        // Going from the last group to the first makes the lowest position win when an index
        // occurs twice. If positions 0 and 2 both have index 7, position 2 is stored first and
        // then overwritten by position 0.
        for (int g = Groups->GroupCount() - 1; g >= 0; --g)
            groupByIndex[Groups->GetGroup(g)->Index()] = Groups->GetGroup(g);
        const auto findGroup = [&groupByIndex](int Index) -> TGroup* {
            const auto found = groupByIndex.find(Index);
            return found != groupByIndex.end() ? found->second : nullptr;
        };
        // Reading the path adds no node to a graph that is there.
        TNodeByIndex nodes;
        const auto findNode = [&nodes](TGraph* Graph, int Index) { return nodes.Find(Graph, Index); };
        for (qint32 i = 0; i < pathItems; ++i)
            ReadPathItem(R, DataCase, findGroup, findNode);
        // Runs once, when all steps are in the list and before forward entries are added.
        DataCase->FixPathlist();
        R.ReadListEnd();
        // A stream without the flag has no count at this place, so trying to read one would take
        // bytes that belong to something else.
        if (forward) {
            const qint32 entries = R.ReadCount();
            for (qint32 i = 0; i < entries; ++i) {
                R.ReadListBegin();
                const QString text = R.ReadString();
                const qint32 groupIndex = R.ReadInteger();
                const qint32 iteration = R.ReadInteger();
                R.SkipExtension();
                R.ReadListEnd();
                TGroup* group = findGroup(groupIndex);
                // The record has been read to its end by now, so skipping an entry whose group is
                // gone does not disturb the reading of the next one.
                if (!group) {
                    Log().AddLog(ltImportant, Format("Group %d not found?", groupIndex));
                    continue;
                }
                auto entry = std::make_unique<TJumpListItem>();
                entry->Group = group;
                entry->Iteration = iteration;
                entry->OrgJumplistText = text;
                DataCase->AppendPersistentJumpListEntry(std::move(entry), text);
            }
            R.ReadListEnd();
        }
    }

    // This has to wait until the graphs exist. The index was stored in the case while reading the
    // header; the iteration was kept aside for this lookup.
    DataCase->SetCurrentGraph(DataCase->GetGraphByIndex(DataCase->CurrentGraphIndex(), currentIteration));
}

// --- case files --------------------------------------------------------------------

void TStateIOStream::WriteCaseHeader(TEngineWriter& W, TDataCase* DataCase, qint64 TargetSize)
{
    // The header is a section of its own in front of the data case, so a summary can be made
    // without building any graphs. LoadCase and LoadMetaCasus each read these fields by position
    // and must both follow a change here.
    W.WriteSectionStart();
    W.WriteString(DataCase->Version());
    W.WriteBoolean(DataCase->Locked());
    W.WriteDate(DataCase->DateCreate());
    W.WriteDate(DataCase->DateEnter());
    W.WriteInteger(0);
    W.WriteString(DataCase->Name());
    W.WriteString(QString());
    W.WriteString(DataCase->UserName());
    W.WriteInteger(TargetSize);
    // The first pair holds the case index, which LoadMetaCasus uses, and the second the run
    // parameters, which LoadCase restores. Their order is therefore fixed.
    W.WriteExtension({{DataCase->Index(), 0}, {StoredRunParameters(DataCase->RunParameters()), 0}});
    W.WriteListEnd();
}

// Builds the header and data case in memory, compresses them together and only then writes to
// AStream. An error while building thus leaves the stream untouched. Failures are reported by
// exception, and flushing is left to the caller.
void TStateIOStream::SaveCase(TDataCase* DataCase, QIODevice& AStream)
{
    if (!DataCase)
        throw Exception(QStringLiteral("datacase not assigned"));
    Log().AddLog(ltDebug, QStringLiteral("Saving Datacase"));
    TEngineWriter W;
    WriteCaseHeader(W, DataCase, AStream.size());
    WriteDataCase(W, DataCase);
    Log().AddLog(ltImportant,
                 Format("compression on: %s", FormatFloat(",.# Kb", GetWorkingSetSize() / 1024.0)));
    const QByteArray packed = CompressEngineStream(W.Buffer());
    // Writes in blocks, the last one holding what remains: 2.5 MiB goes out as 1, 1 and 0.5 MiB. A
    // block that is only partly accepted counts as an error.
    for (qsizetype at = 0; at < packed.size(); at += CopyBlockSize) {
        const qsizetype length = std::min<qsizetype>(CopyBlockSize, packed.size() - at);
        if (AStream.write(packed.constData() + at, length) != length)
            throw EFileError(AStream.errorString());
    }
}

bool TStateIOStream::SaveCase(TDataCase* DataCase)
{
    FCasusID = DataCase ? DataCase->Index() : QString();
    return SaveCase(DataCase, FCasusFileName);
}

bool TStateIOStream::SaveCase(TDataCase* DataCase, const QString& FileName)
{
    if (FileName.isEmpty()) {
        Log().AddLog(ltError, QStringLiteral("save case failed: no case file name"));
        return false;
    }
    // A case file that itself ends in .tmp would get its own name back here. The extension is then
    // added again, giving "a.tmp.tmp" for "a.tmp", because otherwise the old case would be removed
    // as if it were a leftover.
    QString tempName = ChangeFileExt(FileName, QStringLiteral(".tmp"));
    if (tempName == FileName)
        tempName += QStringLiteral(".tmp");

    // The case is written beside the old one and then put in its place in one step, so
    // that a failure at any moment leaves either the old case or the new one.
    // Made anew: a link left under the temporary name is removed, never written through.
    if (QFileInfo(tempName).isSymLink() || QFileInfo(tempName).isFile())
        QFile::remove(tempName);
    QFile temp(tempName);
    // NewOnly makes the open fail if something still exists under this name, for instance a
    // directory, which the removal above does not touch.
    if (!temp.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        Log().AddLog(ltError, "save case failed: " + temp.errorString());
        return false;
    }
    try {
        SaveCase(DataCase, temp);
        // flush passes Qt's buffer to the system and fsync waits until the system has put it on
        // disk. Both must precede the rename, or a power failure could leave the case name on a
        // file whose contents never arrived.
        if (!temp.flush() || ::fsync(temp.handle()) != 0)
            throw EFileError(temp.errorString().isEmpty() ? ErrnoText() : temp.errorString());
        temp.close();
    } catch (const std::exception& e) {
        // On any failure up to here the temporary file is thrown away and the old case has not
        // been touched.
        temp.close();
        temp.remove();
        Log().AddLog(ltError, "save case failed: " + QString::fromUtf8(e.what()));
        return false;
    }

    const QByteArray from = QFile::encodeName(tempName);
    const QByteArray to = QFile::encodeName(FileName);
    // On POSIX systems rename replaces an existing target in one step. It needs both names on one
    // file system, which is why the temporary file takes the directory of the case file.
    if (std::rename(from.constData(), to.constData()) == 0)
        return true;
    Log().AddLog(ltImportant, Format("locked: file %s", FileName));
    // A failed rename is tried once more after half a second, which blocks the calling thread for
    // that time.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (std::rename(from.constData(), to.constData()) == 0)
        return true;
    Log().AddLog(ltError, "copy temp to real case failed: " + ErrnoText());
    return false;
}

void TStateIOStream::LoadCase(TDataCase* DataCase, TmodGroups* Groups, const QString& CaseFileName)
{
    if (!QFileInfo::exists(CaseFileName))
        RaiseEngineError(TEngineError::e1028CaseFileMissing, CaseFileName);
    if (!DataCase)
        throw Exception(QStringLiteral("datacase not assigned"));
    TEngineReader R(InflateFile(CaseFileName, false));
    const QString version = R.ReadSectionStart();
    if (version != EngineTechnicalVersion)
        RaiseEngineError(TEngineError::e1029CaseVersion, CaseFileName, version, EngineTechnicalVersion);
    // These header values are read only to get past them. Version, lock, dates and names are
    // stored again in the data-case section and are set from there.
    R.ReadString();
    R.ReadBoolean();
    R.ReadDate();
    R.ReadDate();
    R.ReadInteger();
    R.ReadString();
    R.ReadString();
    R.ReadString();
    R.ReadInt64();
    const TExtensionPairs pairs = R.ReadExtension();
    R.ReadListEnd();
    // The run parameters exist only in the header, so they are taken here. A header with fewer
    // than two pairs leaves those of DataCase as they were.
    if (pairs.size() > 1)
        DataCase->SetRunParameters(pairs[1].first);
    // The reader now stands at the start of the data-case section, in the same decompressed
    // buffer.
    ReadDataCase(R, DataCase, Groups);
}

// Makes the summary of a case from its header alone. The file is decompressed in full, but reading
// stops at the end of the header, so errors further on in the data case do not show up here. The
// caller owns the result.
std::unique_ptr<TCasusInfo> TStateIOStream::LoadMetaCasus(const QString& FileName)
{
    if (!QFileInfo::exists(FileName))
        RaiseEngineError(TEngineError::e1033FileMissing, FileName);
    auto info = std::make_unique<TCasusInfo>();
    info->SetFileName(FileName);
    TEngineReader R(ReadCaseFile(FileName));
    const QString version = R.ReadSectionStart();
    if (version != EngineTechnicalVersion)
        throw EConvertError(EngineErrorMessage(TEngineError::e1034MetaStreamVersion, FileName, version,
                                               EngineTechnicalVersion));
    info->SetVersion(R.ReadString());
    info->SetLocked(R.ReadBoolean());
    info->SetDateCreate(R.ReadDate());
    info->SetDateEnter(R.ReadDate());
    R.ReadInteger();
    info->SetName(R.ReadString());
    R.ReadString();
    info->SetUserName(R.ReadString());
    R.ReadInt64();
    const TExtensionPairs pairs = R.ReadExtension();
    // A header without pairs gives a new id on every call, so such a file does not keep the same
    // id between two summaries.
    const QString id = pairs.isEmpty() ? NewGuidStr() : pairs[0].first;
    // The id is text from the file, so it is tested before it is put in the summary. One that
    // fails raises an exception and no summary is returned.
    if (!IsSafeCaseIndex(id))
        throw Exception(Format("Ongeldige casusindex '%s'", id));
    info->SetID(id);
    R.ReadListEnd();
    return info;
}
