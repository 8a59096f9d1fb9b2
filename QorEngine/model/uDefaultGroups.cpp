/*
 * Builds one simple screen for each compiled node whose source subtree names data positions: a
 * title label with an edit field below it for each item found. The stream is prepared first,
 * because the description and styles looked up next come from it. Every data item then gets that
 * description, and the graphs and nodes are walked in model order. Finished groups are moved into
 * the group collection, while node, graph, style and data links stay raw pointers to objects held
 * elsewhere.
 */
#include "QorEngine/model/uDefaultGroups.h"

#include "QorEngine/language/uModelCompiler.h"
#include "QorEngine/model/uStateIoStream.h"
#include "QorEngine/runtime/dmGroups.h"
#include "QorEngine/runtime/uDataCase.h"

#include <set>

namespace {

constexpr int RowHeight = 30;

// Gives the first style with exactly this caption, or null when there is none; the stream keeps
// ownership.
TFontX* StyleCaptioned(TStateIOStream& Stream, const QString& Caption)
{
    for (const auto& style : Stream.Styles())
        if (style->Caption() == Caption)
            return style.get();
    return nullptr;
}

// The data positions named by the node's ask and interface statements, first use first.
QList<int> AskedItems(const TSourceTreeNodes& Tree, int NodeSourceIndex)
{
    QList<int> asked;
    std::set<int> seen;
    for (const TSourceTreeNode* s : TSourceTreeNodes::SubtreePreOrder(Tree.GetItem(NodeSourceIndex))) {
        if (s->NodeType() != snIO_statement)
            continue;
        // The position sits at the end of a chain of first children. A missing link leaves ok
        // false, so the statement is passed over.
        const TSourceTreeNode* interface = s->GetItem(0);
        const TSourceTreeNode* identifier = interface ? interface->GetItem(0) : nullptr;
        const TSourceTreeNode* leaf = identifier ? identifier->GetItem(0) : nullptr;
        bool ok = false;
        const int index = leaf ? leaf->Text().toInt(&ok) : -1;
        // The parse is tested first, so a failed one never enters the set. Leaves 4, 2, 4 give the
        // list 4, 2.
        if (ok && seen.insert(index).second)
            asked.append(index);
    }
    return asked;
}

} // namespace

void MakeDefaultGroups(const TCompiledModel& Model, TDataCase& DataCase, TmodGroups& Groups,
                       TStateIOStream& Stream)
{
    Stream.EnsureStandardDefinitions();
    Groups.SetStateIO(&Stream);
    Groups.AddEnvironment(QStringLiteral("default"));
    // Stays null when no description matches; with several matches the last one wins.
    TDataDescription* text = nullptr;
    for (const auto& d : Stream.DataDescriptions())
        if (d->Name() == u"Text")
            text = d.get();
    TFontX* titleStyle = StyleCaptioned(Stream, QStringLiteral("Standard title"));
    TFontX* textStyle = StyleCaptioned(Stream, QStringLiteral("Standard text"));

    std::vector<TDataDescription*>& all = DataCase.AllDataDescriptions();
    // Emptied first so that entries from an earlier fill are not kept beside the stream's current
    // ones.
    all.clear();
    for (const auto& d : Stream.DataDescriptions())
        all.push_back(d.get());
    for (const auto& [index, items] : DataCase.DataList())
        for (TData* item : items)
            item->SetDescription(text);

    int groupIndex = 0;
    // Counts on across all groups, labels and edits alike: a first screen with two edits takes 1
    // to 3, and the next label becomes label4.
    int interfaceIndex = 0;
    for (int g = 0; g < Model.Graphs.size(); ++g) {
        const TCompiledGraph& compiledGraph = Model.Graphs[g];
        TGraph* graph = DataCase.GetGraphByIndex(g, 0);
        if (!graph)
            continue;
        for (const TCompiledNode& compiledNode : compiledGraph.Nodes) {
            TNode* node = graph->GetNodeByIndex(compiledNode.SourceTreeIndex);
            const QList<int> asked = AskedItems(*Model.Tree, compiledNode.SourceTreeIndex);
            if (!node || asked.isEmpty())
                continue;
            auto group = std::make_unique<TGroup>();
            group->SetIndex(++groupIndex);
            group->SetName(compiledGraph.Name + u'.' + compiledNode.Name);
            group->SetDescription(compiledNode.Name);
            group->SetScreenMode(smClear);
            group->SetInterfaceTypes({itWin32});

            auto label = std::make_unique<TUIInterface>();
            label->SetIndex(++interfaceIndex);
            label->SetName(QStringLiteral("label%1").arg(interfaceIndex));
            label->SetInterfaceType(itWin32);
            label->SetInterfaceComp(QStringLiteral("label"));
            label->AddEnvironment(QStringLiteral("default"));
            label->SetText(compiledNode.Name);
            label->SetStyle(titleStyle);
            label->SetLeft(10);
            label->SetTop(10);
            label->SetWidth(300);
            label->SetHeight(21);
            label->SetChanged(false);
            group->AddInterface(std::move(label));

            int row = 0;
            for (int dataIndex : asked) {
                TData* item = node->GetDataByIndex(dataIndex);
                // A position without an item uses up neither an index nor a row, so no gap
                // appears. The group is still added if only its label remains.
                if (!item)
                    continue;
                auto edit = std::make_unique<TUIInterface>();
                edit->SetIndex(++interfaceIndex);
                edit->SetPreference(row + 1);
                edit->SetName(item->Name());
                edit->SetInterfaceType(itWin32);
                edit->SetInterfaceComp(QStringLiteral("edit"));
                edit->AddEnvironment(QStringLiteral("default"));
                edit->SetRWType(rwRead);
                edit->SetText(item->Name());
                edit->SetStyle(textStyle);
                edit->SetData(item);
                edit->SetDataIndex(item->Index());
                edit->SetNodeIndex(node->Index());
                edit->SetGraphIndex(graph->Index());
                edit->SetLeft(10);
                // The row is raised here, after the preference was taken from it: the first edit
                // gets preference 1 and top 40, the second 2 and 70.
                edit->SetTop(10 + RowHeight * ++row);
                edit->SetWidth(200);
                edit->SetHeight(21);
                edit->SetChanged(false);
                group->AddInterface(std::move(edit));
            }
            group->SetNode(node);
            group->SetGraph(graph);
            Groups.AddGroup(std::move(group));
        }
    }
    // The next free id never goes down: after five interfaces it is at least 6, or the higher
    // value already set.
    Groups.SetNewInterfaceId(std::max(Groups.NewInterfaceId(), interfaceIndex + 1));
}
