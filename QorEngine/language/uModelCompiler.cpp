/*
 * Turns model text into a compiled model: the text is parsed, the graphs, nodes and data items are
 * tabulated with their flat tree positions, and names used in statements are overwritten with
 * those positions. The work takes two passes over one shared model, because a statement may name a
 * graph or node declared further down, so the tables must be complete before the first lookup.
 * Unresolvable names are gathered as error lines rather than stopping the run, so one compile
 * reports them all. A separate listing function prints a tree as text, one node a line.
 */
#include "QorEngine/language/uModelCompiler.h"

#include "QorEngine/language/uQorParser.h"

namespace {

// An identifier node keeps its name in its first child; a null identifier or one without that
// child gives null here and an empty string in NameOf.
TSourceTreeNode* LeafOf(TSourceTreeNode* identifier)
{
    return identifier ? identifier->GetItem(0) : nullptr;
}

QString NameOf(TSourceTreeNode* identifier)
{
    TSourceTreeNode* leaf = LeafOf(identifier);
    return leaf ? leaf->Text() : QString();
}

// The model is held by reference and changed in place, so it must outlive the compiler and already
// own its parsed tree.
class TCompiler {
public:
    explicit TCompiler(TCompiledModel& model) : FModel(model) {}

    void CollectDeclarations();
    void ResolveNames();

private:
    // Graph and Node are positions in the model's Graphs and Nodes lists, not tree positions;
    // Statements is the body whose names are looked up from there.
    struct TNodeScope {
        TSourceTreeNode* Statements = nullptr;
        int Graph = 0;
        int Node = 0;
    };

    void Error(const TSourceTreeNode* at, const QString& what, const QString& name);
    int FindData(const QString& name, int graph, int node) const;
    int FindNode(const QString& name, int graph) const;
    int FindGraph(const QString& name) const;
    void Resolve(TSourceTreeNode* identifier, const TNodeScope& scope);

    TCompiledModel& FModel;
    std::vector<TNodeScope> FScopes;
};

void TCompiler::Error(const TSourceTreeNode* at, const QString& what, const QString& name)
{
    FModel.Errors.append(QStringLiteral("Error Line %1: unknown %2 (%3)").arg(at->Line()).arg(what, name));
}

// Dataset names are checked only after the outer loop, so a dataset may follow a graph declared
// later in the text. These errors therefore come before those from statements.
void TCompiler::CollectDeclarations()
{
    TSourceTreeNode* file = FModel.Tree->RootNode();
    FModel.Name = NameOf(file->GetItem(0));
    TSourceTreeNode* graphList = file->GetItem(1);
    for (int g = 0; graphList && g < graphList->Count(); ++g) {
        TSourceTreeNode* graph = graphList->GetItem(g);
        TCompiledGraph compiledGraph;
        compiledGraph.Name = NameOf(graph->GetItem(0)->GetItem(0));
        compiledGraph.SourceTreeIndex = graph->Index();
        TSourceTreeNode* nodeList = graph->GetItem(1);
        for (int n = 0; nodeList && n < nodeList->Count(); ++n) {
            TSourceTreeNode* node = nodeList->GetItem(n);
            TCompiledNode compiledNode;
            compiledNode.Name = NameOf(node->GetItem(0)->GetItem(0));
            compiledNode.SourceTreeIndex = node->Index();
            TSourceTreeNode* statements = node->GetItem(1);
            // The var section is optional: with it the body is child 2 of the node, without it
            // child 1.
            if (statements->NodeType() == snVar) {
                for (int d = 0; d < statements->Count(); ++d) {
                    TSourceTreeNode* part = statements->GetItem(d);
                    for (int i = 0; i < part->Count(); ++i) {
                        // A plain list holds the identifiers directly, while an entry of a typed
                        // list wraps its identifier as child 0 and keeps the dataset's graph under
                        // child 1.
                        TSourceTreeNode* identifier =
                            part->NodeType() == snList ? part->GetItem(i) : part->GetItem(i)->GetItem(0);
                        TCompiledData data;
                        data.Name = NameOf(identifier);
                        data.Index = LeafOf(identifier)->Index();
                        if (part->NodeType() == snTyped_var_list)
                            data.DatasetName = NameOf(part->GetItem(i)->GetItem(1)->GetItem(0));
                        compiledNode.Data.append(data);
                    }
                }
                statements = node->GetItem(2);
            }
            // An empty body has no first statement, so the position of the statement list itself
            // stands in.
            TSourceTreeNode* first = statements->GetItem(0);
            compiledNode.StartStatementIndex = first ? first->Index() : statements->Index();
            // One entry is appended per pass of each loop, so g and n equal the list positions
            // that FindData and FindNode index with.
            FScopes.push_back({statements, g, n});
            compiledGraph.Nodes.append(compiledNode);
        }
        FModel.Graphs.append(compiledGraph);
    }
    // A dataset's rows follow a graph of the model.
    for (const TCompiledGraph& graph : std::as_const(FModel.Graphs))
        for (const TCompiledNode& node : graph.Nodes)
            for (const TCompiledData& data : node.Data)
                if (!data.DatasetName.isEmpty() && FindGraph(data.DatasetName) < 0)
                    Error(FModel.Tree->GetItem(data.Index), QStringLiteral("graph"), data.DatasetName);
}

// The first match in list order wins, so a node's own item hides an equal name elsewhere. The
// comparison is case-sensitive, and -1 means not found.
int TCompiler::FindData(const QString& name, int graph, int node) const
{
    // The node's own items first, then the rest of its graph, then the whole model.
    for (const TCompiledData& data : FModel.Graphs[graph].Nodes[node].Data)
        if (data.Name == name)
            return data.Index;
    for (const TCompiledNode& other : FModel.Graphs[graph].Nodes)
        for (const TCompiledData& data : other.Data)
            if (data.Name == name)
                return data.Index;
    for (const TCompiledGraph& other : FModel.Graphs)
        for (const TCompiledNode& otherNode : other.Nodes)
            for (const TCompiledData& data : otherNode.Data)
                if (data.Name == name)
                    return data.Index;
    return -1;
}

// Only the given graph is searched, so goto and runto cannot reach a node of another graph.
int TCompiler::FindNode(const QString& name, int graph) const
{
    for (const TCompiledNode& node : FModel.Graphs[graph].Nodes)
        if (node.Name == name)
            return node.SourceTreeIndex;
    return -1;
}

int TCompiler::FindGraph(const QString& name) const
{
    for (const TCompiledGraph& graph : FModel.Graphs)
        if (graph.Name == name)
            return graph.SourceTreeIndex;
    return -1;
}

// The parent's kind decides what the name may refer to. On success the leaf's text becomes the
// decimal position: if node Foo stands at 57, the leaf under "goto Foo" then reads "57". An
// unresolved leaf keeps its name.
void TCompiler::Resolve(TSourceTreeNode* identifier, const TNodeScope& scope)
{
    TSourceTreeNode* parent = identifier->Parent();
    TSourceTreeNode* leaf = LeafOf(identifier);
    if (!parent || !leaf)
        return;
    const QString name = leaf->Text();
    int number = -1;
    switch (parent->NodeType()) {
    case snJump:
    case snProceed:
        number = FindNode(name, scope.Graph);
        if (number < 0)
            Error(identifier, QStringLiteral("node"), name);
        break;
    case snCall:
    case snCallNext:
        number = FindGraph(name);
        if (number < 0)
            Error(identifier, QStringLiteral("graph"), name);
        break;
    case snIndexed_variable:
        // Only the graph of "call graph[iteration]"; other indexes hold expressions.
        if (identifier->ParentIndex() != 0 || !parent->Parent() || parent->Parent()->NodeType() != snIterate)
            return;
        number = FindGraph(name);
        if (number < 0)
            Error(identifier, QStringLiteral("graph"), name);
        break;
    case snInterface:
        number = FindData(name, scope.Graph, scope.Node);
        if (number < 0)
            Error(identifier, QStringLiteral("variable"), name);
        break;
    case snVariable_access:
        // A graph name read as a value evaluates to the graph's number.
        number = FindData(name, scope.Graph, scope.Node);
        if (number < 0)
            number = FindGraph(name);
        if (number < 0)
            Error(identifier, QStringLiteral("variable"), name);
        break;
    // The order matters when names coincide: a data item hides a node, and a node hides a graph.
    case snPointer:
        number = FindData(name, scope.Graph, scope.Node);
        if (number < 0)
            number = FindNode(name, scope.Graph);
        if (number < 0)
            number = FindGraph(name);
        if (number < 0)
            Error(identifier, QStringLiteral("variable"), name);
        break;
    default: return; // function, procedure and field names stay names
    }
    if (number >= 0)
        leaf->SetText(QString::number(number));
}

// Only statement bodies are walked, so the declarations keep their names. Resolving changes leaf
// text and adds no nodes, so the positions collected earlier stay valid during the walk.
void TCompiler::ResolveNames()
{
    for (const TNodeScope& scope : FScopes)
        for (TSourceTreeNode* node : TSourceTreeNodes::SubtreePreOrder(scope.Statements))
            if (node->NodeType() == snIdentifier && node->Count() > 0)
                Resolve(node, scope);
}

} // namespace

// The model may be reused, since its old results are cleared first. On a parse failure Graphs
// stays empty and Errors holds the parser's messages; on unknown names the tables are filled and
// the tree is partly resolved, yet the result is still false.
bool CompileModelSource(const QString& source, TCompiledModel& model)
{
    model.Name.clear();
    model.Source = source;
    model.Graphs.clear();
    model.Errors.clear();
    TQorParser parser;
    parser.SetSourceText(source);
    const bool parsed = parser.Parse();
    // The tree is taken before the parse result is tested, so it replaces the old one on failure
    // too.
    model.Tree = parser.TakeParseNodeList();
    if (!parsed) {
        model.Errors = parser.Errors();
        return false;
    }
    TCompiler compiler(model);
    compiler.CollectDeclarations();
    compiler.ResolveNames();
    return model.Errors.isEmpty();
}

// Fields are separated by tabs, with the parent's index, or -1 for none, between depth and kind.
QString CompiledTreeListing(const TSourceTreeNodes& tree)
{
    QString listing;
    // Each depth is the parent's plus one, so one forward pass is enough; a node without a parent
    // stays at 0.
    std::vector<int> depth(static_cast<size_t>(tree.Count()), 0);
    for (int i = 0; i < tree.Count(); ++i) {
        const TSourceTreeNode* node = tree.GetItem(i);
        const TSourceTreeNode* parent = node->Parent();
        // After sorting a parent always precedes its children.
        if (parent && parent->Index() >= 0 && parent->Index() < i)
            depth[static_cast<size_t>(i)] = depth[static_cast<size_t>(parent->Index())] + 1;
        QString text = node->Text();
        // Backslashes are doubled before line ends are replaced; the other way round, the
        // backslash of each new \n would be doubled as well.
        text.replace(u'\\', QStringLiteral("\\\\")).replace(u'\n', QStringLiteral("\\n"));
        listing += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\n")
                       .arg(i)
                       .arg(node->Line())
                       .arg(depth[static_cast<size_t>(i)])
                       .arg(parent ? parent->Index() : -1)
                       .arg(SourceTreeNodeTypeName(node->NodeType()), text);
    }
    return listing;
}
