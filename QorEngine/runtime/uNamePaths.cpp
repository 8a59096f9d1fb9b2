// Resolving name paths against a data case, reading and setting values through them,
// and translating the references inside texts.
#include "QorEngine/runtime/uNamePaths.h"

#include "QorEngine/language/uSourceTree.h"
#include "QorEngine/model/uVarModelMethods.h"
#include "common/SysUtils.h"
#include "common/uLog.h"

namespace {

// An optional minus and then ASCII digits. Empty text, a lone minus, a plus sign and surrounding
// spaces are refused. Size is not checked, so 99999999999 counts as whole though it fits no int.
bool IsWholeNumber(QStringView s)
{
    qsizetype i = s.startsWith(u'-') ? 1 : 0;
    if (i >= s.size())
        return false;
    for (; i < s.size(); ++i)
        if (!s[i].isDigit() || s[i].unicode() > 127)
            return false;
    return true;
}

// A value read as an iteration number: whole numbers, else the whole part of a decimal
// number, else 0.
int NumberOfValue(const QString& Value)
{
    const QString v = Trim(Value);
    int n = 0;
    if (TryStrToInt(v, n))
        return n;
    bool ok = false;
    const double d = v.toDouble(&ok);
    // The range is tested before the cast, which is undefined for a double outside int. 2.9 gives
    // 2, -2.9 gives -2 and 3000000000 gives 0.
    if (ok && d > -2147483648.0 && d < 2147483648.0)
        return static_cast<int>(d);
    return 0;
}

// Whether the declaration of a data item (at Index - 1 in the compiled tree) is a dataset
// declaration; without a source tree, whether the item names the graph of its rows.
bool IsTypedVarList(const TDataCase* DataCase, const TData* Data)
{
    const TSourceTreeNodes* tree = DataCase->SourceTree();
    const int position = Data->Index() - 1;
    if (!tree || position < 0 || position >= tree->Count())
        return !Data->DatasetName().isEmpty();
    const TSourceTreeNodeType kind = tree->GetItem(position)->NodeType();
    return kind == snGraph_typed_var || kind == snTyped_var_list;
}

} // namespace

namespace {

// Cuts spaces and control characters at both ends. The result looks into the caller's text, which
// must outlive it.
QStringView TrimView(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b].unicode() <= u' ')
        ++b;
    while (e > b && s[e - 1].unicode() <= u' ')
        --e;
    return s.mid(b, e - b);
}

// The splitter on views, so that resolving a path copies no text.
void SplitPart(QStringView& Path, int& Iteration, QStringView& Part, bool& NoIndex, TDataCase* DataCase,
               TNode* ContextNode)
{
    qsizetype cut = -1;
    for (qsizetype i = 0; i < Path.size(); ++i) {
        if (Path[i] == u'.' || Path[i] == u'[') {
            cut = i;
            break;
        }
    }
    // For the last part Path becomes empty, and Iteration and NoIndex keep the caller's values.
    // FindDataByPath relies on this to keep the context iteration for a bare name.
    if (cut < 0) {
        Part = Path;
        Path = QStringView();
        return;
    }
    Part = Path.left(cut);
    if (Path[cut] == u'.') {
        NoIndex = true;
        Path = Path.mid(cut + 1);
        return;
    }
    NoIndex = false;
    // The matching ']', so that an index may itself hold an indexed path.
    qsizetype close = -1;
    // Nested brackets are counted: in a[b[1].c].d the index is b[1].c and Path becomes d. Stopping
    // at the first ']' would cut the index short.
    int depth = 0;
    for (qsizetype i = cut; i < Path.size(); ++i) {
        if (Path[i] == u'[') {
            ++depth;
        } else if (Path[i] == u']' && --depth == 0) {
            close = i;
            break;
        }
    }
    // Without a matching bracket the rest of the text is the index and nothing is left of Path.
    const qsizetype end = close < 0 ? Path.size() : close;
    QStringView index = TrimView(Path.mid(cut + 1, end - cut - 1));
    bool whole = false;
    const int number = IsWholeNumber(index) ? index.toInt(&whole) : 0;
    if (whole) {
        Iteration = number;
    } else if (IsWholeNumber(index)) {
        Iteration = NumberOfValue(index.toString()); // out of range for an int
    } else {
        if (index.startsWith(u'^'))
            index = index.mid(1);
        QString value;
        // Goes back through FindDataByPath to this splitter, with a shorter text at each nesting.
        // The item's value is used whatever its status; an item that is not found leaves the value
        // empty, which counts as iteration 0.
        GetValueByPath(index.toString(), DataCase, false, value, true, ContextNode);
        Iteration = NumberOfValue(value);
    }
    // The ']' and the '.' after it.
    Path = Path.mid(std::min(end + 2, Path.size()));
}

} // namespace

void SplitNamePathPart(QString& Path, int& Iteration, QString& Part, bool& NoIndex, TDataCase* DataCase,
                       TNode* ContextNode)
{
    // The views look into this copy, so Path can be overwritten without pulling the text from
    // under them.
    const QString whole = Path;
    QStringView path(whole);
    QStringView part;
    SplitPart(path, Iteration, part, NoIndex, DataCase, ContextNode);
    Part = part.toString();
    Path = path.toString();
}

// Takes parts off the path one at a time and tries the shortest reading first: data in the context
// node, then node.data in the context graph, then graph.node.data. Null comes back when no reading
// fits.
TData* FindDataByPath(TDataCase* DataCase, const QString& Path, bool ForceIterationZero, TNode* ContextNode,
                      QString& Rest)
{
    Rest.clear();
    if (!DataCase)
        return nullptr;
    TGraph* current = DataCase->CurrentGraph();
    TNode* contextNode = ContextNode ? ContextNode : (current ? current->CurrentNode() : nullptr);
    TGraph* contextGraph = contextNode && contextNode->Graph() ? contextNode->Graph() : current;
    int iteration = contextGraph ? contextGraph->Iteration() : 0;
    const int contextIteration = ForceIterationZero ? 0 : iteration;

    QStringView path(Path);
    QStringView first;
    bool firstNoIndex = false;
    SplitPart(path, iteration, first, firstNoIndex, DataCase, contextNode);
    if (ForceIterationZero)
        iteration = 0;
    // firstNoIndex is false for an indexed part and also for a bare name. age[2] moves to the same
    // graph and node in iteration 2; a bare age uses the iteration set above, the context's own or
    // 0 when forced.
    if (!firstNoIndex && contextGraph) {
        contextGraph = DataCase->GetGraphBySourceIndex(contextGraph->SourceTreeIndex(), iteration);
        contextNode = contextGraph && contextNode
                          ? contextGraph->GetNodeBySourceIndex(contextNode->SourceTreeIndex())
                          : nullptr;
    }
    TData* data = contextNode ? contextNode->GetDataByName(first) : nullptr;
    // A name that is also a graph, followed by more path, means that graph.
    if (data && !path.isEmpty() && !IsTypedVarList(DataCase, data) &&
        DataCase->HasGraphByName(first.toString(), 0))
        data = nullptr;

    if (!data) {
        QStringView second;
        bool secondNoIndex = false;
        SplitPart(path, iteration, second, secondNoIndex, DataCase, contextNode);
        if (contextGraph && contextGraph->GetNodeByName(first)) {
            TGraph* g = firstNoIndex
                            ? contextGraph
                            : DataCase->GetGraphBySourceIndex(contextGraph->SourceTreeIndex(), iteration);
            TNode* n = g ? g->GetNodeByName(first) : nullptr;
            data = n ? n->GetDataByName(second) : nullptr;
            // If text remains and second also names a node of the current graph, the item is given
            // up so that graph.node.data gets its turn. A dataset item is kept, because its
            // remaining text names a cell.
            TGraph* now = DataCase->CurrentGraph();
            if (data && !path.isEmpty() && !IsTypedVarList(DataCase, data) && now &&
                now->GetNodeByName(second))
                data = nullptr;
        }
        if (!data) {
            QStringView third;
            bool thirdNoIndex = false;
            SplitPart(path, iteration, third, thirdNoIndex, DataCase, contextNode);
            TGraph* g = nullptr;
            // The context graph by name, or an indexed graph, uses the iteration at hand. Another
            // graph follows the context's iteration if it exists there, else iteration 0: from
            // iteration 3, g.n.d takes g in iteration 3 when there is one.
            if ((contextGraph && first == contextGraph->Name()) || !firstNoIndex)
                g = DataCase->GetGraphByName(first, iteration);
            else if (DataCase->HasGraphByName(first.toString(), contextIteration))
                g = DataCase->GetGraphByName(first, contextIteration);
            else
                g = DataCase->GetGraphByName(first, 0);
            TNode* n = g ? g->GetNodeByName(second) : nullptr;
            data = n ? n->GetDataByName(third) : nullptr;
        }
    }
    Rest = path.toString();
    return data;
}

namespace {

// Positions the dataset model of Data at the row, node and cell the rest of a path names;
// the cell's position, or -1.
int LocateCell(TVarModel& Model, QStringView Rest, TDataCase* DataCase, TNode* ContextNode)
{
    // An index on the node part picks the row, else it is row 0: node[2].cell gives row 2, node
    // and cell. Rows run from 0 to GraphCount - 1.
    int row = 0;
    QStringView nodeName;
    QStringView cellName;
    bool noIndex = false;
    SplitPart(Rest, row, nodeName, noIndex, DataCase, ContextNode);
    int unused = 0;
    SplitPart(Rest, unused, cellName, noIndex, DataCase, ContextNode);
    if (row < 0 || row >= Model.GraphCount())
        return -1;
    // The lookups take no row or node argument, so the row is made current before the node is
    // looked up, and the node before the cell. The model is left at this position, also after a
    // mere read.
    Model.SetCurrentGraph(row);
    const int node = Model.GetNodeByName(nodeName);
    if (node < 0)
        return -1;
    Model.SetCurrentNode(node);
    return Model.GetDataByName(cellName);
}

} // namespace

void GetValueByPath(const QString& Path, TDataCase* DataCase, bool ForceIterationZero, QString& Value,
                    bool AnyStatus, TNode* ContextNode)
{
    // Cleared before Path is read, so Value and Path must not be the same string. The early
    // returns below then leave it empty.
    Value.clear();
    QString rest;
    TData* data = FindDataByPath(DataCase, Path, ForceIterationZero, ContextNode, rest);
    if (!data || !(AnyStatus || IsKnownStatus(data->Status())))
        return;
    if (rest.isEmpty()) {
        Value = data->Value();
        return;
    }
    TVarModel* model = data->VarModel();
    if (!model)
        return;
    const int cell = LocateCell(*model, rest, DataCase, ContextNode);
    if (cell >= 0)
        Value = model->GetData(cell).Value;
}

void SetValueByPath(const QString& Path, const QString& Value, TDataCase* DataCase, TNode* ContextNode,
                    bool ForceIterationZero)
{
    QString rest;
    TData* data = FindDataByPath(DataCase, Path, ForceIterationZero, ContextNode, rest);
    // An unknown path, an item without a dataset model or a cell that is not found changes no
    // value and reports nothing to the caller.
    if (!data)
        return;
    if (rest.isEmpty()) {
        data->SetValue(Value);
        return;
    }
    TVarModel* model = data->VarModel();
    if (!model)
        return;
    const int cell = LocateCell(*model, rest, DataCase, ContextNode);
    if (cell < 0)
        return;
    model->SetCurrentData(cell);
    model->SetData(Value);
    // The cell is also written into the value text, which is what the case file keeps.
    data->SetVarModel(VarModelToString(model), model);
}

// --- references --------------------------------------------------------------

namespace {

bool IsNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'.' || u == u'[' || u == u']' || u == u'_' || (u >= u'0' && u <= u'9') ||
           (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

} // namespace

void TranslateReferences(const QString& Text, TDataCase* DataCase, bool ForceIterationZero, QString& Result,
                         TNode* ContextNode, bool DoubleQuotes, bool AnyStatus)
{
    Result = Text;
    if (!Text.contains(u'^'))
        return;
    qsizetype pos = 0;
    int expansions = 0;
    for (;;) {
        const qsizetype caret = Result.indexOf(u'^', pos);
        if (caret < 0)
            break;
        const bool braced = caret + 1 < Result.size() && Result[caret + 1] == u'{';
        const qsizetype nameStart = caret + (braced ? 2 : 1);
        qsizetype nameEnd = nameStart;
        while (nameEnd < Result.size() && IsNameChar(Result[nameEnd]))
            ++nameEnd;
        QString name = Result.mid(nameStart, nameEnd - nameStart);
        // Dots and brackets count as name characters, so punctuation of the sentence can be swept
        // in: [zie ^naam] and ^naam. both have to yield naam.
        if (name.endsWith(u']') && !name.contains(u'['))
            name.chop(1);
        else if (name.endsWith(u'.') || name.endsWith(u','))
            name.chop(1);
        if (name.isEmpty())
            break;
        // References found inside inserted values count too, so values that refer to each other
        // come to an end.
        if (++expansions > MaxReferenceExpansions) {
            Log().AddLog(ltError, Format("Translating stopped after %d references", MaxReferenceExpansions));
            break;
        }
        Log().AddLog(ltDebug, Format("Translating %s", name));
        QString value;
        try {
            GetValueByPath(name, DataCase, ForceIterationZero, value, AnyStatus, ContextNode);
        } catch (const std::exception&) {
            value = name;
            Log().AddLog(ltError, QStringLiteral("Translating failed completely"));
        }
        // Counted from the shortened name, so a dropped point or bracket stays in the text. ^{ab}
        // gives 2 + 1, then 1 for the opening brace and 1 for the closing one if it is there: 5.
        qsizetype length = name.size() + 1;
        if (braced) {
            length += 1;
            if (caret + length < Result.size() && Result[caret + length] == u'}')
                length += 1;
        }
        if (DoubleQuotes)
            value.replace(u'\'', QStringLiteral("''"));
        // Tested before inserting, with the length the text would get; the reference that would
        // pass the limit stays unreplaced.
        if (Result.size() - length + value.size() > MaxTranslatedLength) {
            Log().AddLog(ltError, Format("Translating stopped at %d characters", int(MaxTranslatedLength)));
            break;
        }
        Result.replace(caret, length, value);
        // Moves past the first character of the value, so later references inside it are expanded
        // in turn. After an empty value the following text has moved up to caret: with a empty,
        // ^a^b leaves ^b right there, so the search must not step over it.
        pos = caret + (value.isEmpty() ? 0 : 1);
    }
    // Done after the values are in, so a backslash and n that came from a value become a line end
    // too.
    Result.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
}

void TranslateText(const QString& Text, TDataCase* DataCase, bool ForceIterationZero, QString& Result,
                   TNode* ContextNode, bool AnyStatus)
{
    TranslateReferences(Text, DataCase, ForceIterationZero, Result, ContextNode, false, AnyStatus);
}

void TranslateTextQuoted(const QString& Text, TDataCase* DataCase, bool ForceIterationZero, QString& Result,
                         TNode* ContextNode)
{
    TranslateReferences(Text, DataCase, ForceIterationZero, Result, ContextNode, true, true);
}

// --- the data case's own lookup by dotted name ---------------------------------

TData* TDataCase::GetDataByName(const QString& DataName, int Iteration)
{
    // At most two dots split the name: a.b.c.d gives graph a, node b and data c.d, while b.c gives
    // node b and data c.
    const qsizetype dot1 = DataName.indexOf(u'.');
    const qsizetype dot2 = dot1 < 0 ? -1 : DataName.indexOf(u'.', dot1 + 1);
    QString graphPart;
    QString nodePart;
    QString dataPart;
    if (dot1 < 0) {
        dataPart = DataName;
    } else if (dot2 < 0) {
        nodePart = DataName.left(dot1);
        dataPart = DataName.mid(dot1 + 1);
    } else {
        graphPart = DataName.left(dot1);
        nodePart = DataName.mid(dot1 + 1, dot2 - dot1 - 1);
        dataPart = DataName.mid(dot2 + 1);
    }
    if (dataPart.isEmpty()) {
        Log().AddLog(ltEngine, Format("Datacase.GetDataByName '%s' niet gevonden", DataName));
        return nullptr;
    }
    // A graph name that is not found falls back on the current graph, and a node name below on
    // that graph's current node. Iteration matters just for a named graph.
    TGraph* graph = graphPart.isEmpty() ? nullptr : GetGraphByName(graphPart, Iteration);
    if (!graph)
        graph = CurrentGraph();
    if (!graph) {
        Log().AddLog(ltEngine, Format("Graph '%s' niet gevonden", graphPart));
        return nullptr;
    }
    TNode* node = nodePart.isEmpty() ? nullptr : graph->GetNodeByName(nodePart);
    if (!node)
        node = graph->CurrentNode();
    if (!node) {
        Log().AddLog(ltEngine, Format("Node '%s' niet gevonden", nodePart));
        return nullptr;
    }
    TData* data = node->GetDataByName(dataPart);
    // The full text is tried first, then the part before the first point, then before the first
    // bracket, so c.d can find c and rows[2] can find rows. The index itself is not evaluated
    // here.
    if (!data && dataPart.contains(u'.'))
        data = node->GetDataByName(dataPart.left(dataPart.indexOf(u'.')));
    if (!data && dataPart.contains(u'['))
        data = node->GetDataByName(dataPart.left(dataPart.indexOf(u'[')));
    if (!data)
        Log().AddLog(ltEngine, Format("Variable '%s' niet gevonden", dataPart));
    return data;
}
