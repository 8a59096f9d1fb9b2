// The dataset text: a writer that always produces text its own reader takes back to the
// same model, and a position-based reader with the original's tolerance. Plain cell values
// and all names are written with their markup characters as entities and read back
// unescaped, so a typed value can never add rows or cells; only a value that is exactly
// one nested dataset text is written raw.
#include "QorEngine/model/uVarModelMethods.h"

#include "QorEngine/runtime/uDataCase.h"
#include "common/SysUtils.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"

#include <utility>

namespace {

constexpr QStringView kDatasetStart = u"<dataset ";
constexpr QStringView kDatasetEnd = u"</dataset>";
constexpr QStringView kDataEnd = u"</data>";

// --- escaping ----------------------------------------------------------------

enum class TEscapeSet {
    Value, // '&' and '<': enough for the reader to find the end of the cell
    Name,  // '&', '<' and '"': attribute values end at the next double quote
};

bool NeedsEscape(QStringView s, TEscapeSet set)
{
    return s.contains(u'&') || s.contains(u'<') || (set == TEscapeSet::Name && s.contains(u'"'));
}

// Appends s with the markup characters of the set as entities, copying the runs between them whole.
void AppendEscaped(QString& out, QStringView s, TEscapeSet set)
{
    if (!NeedsEscape(s, set)) {
        out.append(s);
        return;
    }
    qsizetype run = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        QStringView entity;
        switch (s[i].unicode()) {
        case u'&': entity = u"&amp;"; break;
        case u'<': entity = u"&lt;"; break;
        case u'"':
            if (set == TEscapeSet::Name)
                entity = u"&quot;";
            break;
        default: break;
        }
        if (entity.isEmpty())
            continue;
        out.append(s.mid(run, i - run));
        out.append(entity);
        run = i + 1;
    }
    out.append(s.mid(run));
}

// The entities the writers produce; anything else stays as written.
QString Unescape(QStringView s)
{
    if (!s.contains(u'&'))
        return s.toString();
    return XMLUnescape(s.toString());
}

// --- scanning ----------------------------------------------------------------

// The position just after the "</dataset>" that closes the "<dataset " at Start, counting
// every further dataset start up and every end down; -1 when it is missing.
qsizetype MatchingDatasetEnd(QStringView t, qsizetype Start)
{
    int depth = 0;
    qsizetype pos = Start;
    for (;;) {
        const qsizetype lt = t.indexOf(u'<', pos);
        if (lt < 0)
            return -1;
        const QStringView rest = t.mid(lt);
        if (rest.startsWith(kDatasetStart)) {
            ++depth;
            pos = lt + kDatasetStart.size();
        } else if (rest.startsWith(kDatasetEnd)) {
            pos = lt + kDatasetEnd.size();
            if (--depth == 0)
                return pos;
        } else {
            pos = lt + 1;
        }
    }
}

class TDatasetReader {
public:
    explicit TDatasetReader(QStringView Text) : T(Text) {}
    std::unique_ptr<TVarModel> Read();

private:
    // The next attribute value: the text between the next '="' and the double quote after it.
    bool NextValue(QStringView& Value);
    // Like NextValue, but only inside the current tag: false when the tag ends first.
    bool NextValueInTag(QStringView& Value);
    // Moves past the '>' that ends the current tag.
    bool SkipTagEnd();
    // The position of the next '<', or -1.
    qsizetype NextTag() const { return T.indexOf(u'<', Pos); }
    bool At(qsizetype p, QStringView s) const { return T.mid(p).startsWith(s); }
    // An element start such as "<node": the word followed by a blank, a '/' or the '>'.
    bool AtElement(qsizetype p, QStringView s) const
    {
        if (!At(p, s))
            return false;
        const qsizetype after = p + s.size();
        if (after >= T.size())
            return false;
        const QChar c = T[after];
        return c == u'>' || c == u'/' || c.unicode() <= u' ';
    }
    bool ReadRow(TVarModel& Model);
    bool ReadNode(TVarModel& Model);
    bool ReadCell(TVarModel& Model);

    // Rows repeat the names of the row before: share their text instead of allocating
    // it again, which also keeps name look-ups in a large dataset within the cache.
    QString SharedName(QStringView Name);

    QStringView T;
    qsizetype Pos = 0;
    std::vector<QString> FLastNames;
    std::size_t FNameIndex = 0;
    std::size_t FLastCellCount = 0;
};

QString TDatasetReader::SharedName(QStringView Name)
{
    const std::size_t k = FNameIndex++;
    if (Name.contains(u'&'))
        return Unescape(Name); // the cache holds texts that read as they are written
    if (k < FLastNames.size() && FLastNames[k] == Name)
        return FLastNames[k];
    QString name = Name.toString();
    if (k < FLastNames.size())
        FLastNames[k] = name;
    else if (k == FLastNames.size())
        FLastNames.push_back(name);
    return name;
}

bool TDatasetReader::NextValue(QStringView& Value)
{
    const qsizetype eq = T.indexOf(u"=\"", Pos);
    if (eq < 0)
        return false;
    const qsizetype start = eq + 2;
    const qsizetype end = T.indexOf(u'"', start);
    if (end < 0)
        return false;
    Value = T.mid(start, end - start);
    Pos = end + 1;
    return true;
}

bool TDatasetReader::NextValueInTag(QStringView& Value)
{
    const qsizetype gt = T.indexOf(u'>', Pos);
    const qsizetype eq = T.indexOf(u"=\"", Pos);
    if (eq < 0 || (gt >= 0 && gt < eq))
        return false;
    return NextValue(Value);
}

bool TDatasetReader::SkipTagEnd()
{
    const qsizetype gt = T.indexOf(u'>', Pos);
    if (gt < 0)
        return false;
    Pos = gt + 1;
    return true;
}

std::unique_ptr<TVarModel> TDatasetReader::Read()
{
    if (!T.startsWith(kDatasetStart))
        return nullptr;
    Pos = kDatasetStart.size();
    QStringView name;
    if (!NextValue(name))
        return nullptr;
    auto model = std::make_unique<TVarModel>();
    model->SetName(Unescape(name));
    const qsizetype firstRow = T.indexOf(u"<graph", Pos);
    if (firstRow < 0)
        return model;
    Pos = firstRow;
    for (;;) {
        if (!ReadRow(*model))
            return nullptr;
        const qsizetype lt = NextTag();
        if (lt < 0)
            return nullptr;
        if (AtElement(lt, u"<graph")) {
            Pos = lt;
            continue;
        }
        if (At(lt + 1, u"/dataset>"))
            return model;
        return nullptr;
    }
}

// At "<graph": the attributes by position (iteration, name, status word, visibility word),
// then the nodes up to "</graph>".
bool TDatasetReader::ReadRow(TVarModel& Model)
{
    Pos += 6;
    QStringView iteration;
    QStringView name;
    if (!NextValue(iteration) || !NextValue(name))
        return false;
    TTupleStatus status = tsNormal;
    TTupleVisibility visibility = tvVisible;
    QStringView word;
    if (Pos < T.size() && T[Pos] != u'>' && NextValueInTag(word)) {
        if (word == u"delete")
            status = tsDeleted;
        else if (word == u"new")
            status = tsNew;
        if (Pos < T.size() && T[Pos] != u'>' && NextValueInTag(word))
            visibility = word == u"invisible" ? tvInvisible : tvVisible;
    }
    if (!SkipTagEnd())
        return false;
    FNameIndex = 0;
    Model.AddGraph(SharedName(name), status, visibility, StrToIntDef(Trim(iteration.toString()), 0));
    for (;;) {
        const qsizetype lt = NextTag();
        if (lt < 0)
            return false;
        if (At(lt, u"</graph>")) {
            Pos = lt + 8;
            return true;
        }
        if (!AtElement(lt, u"<node"))
            return false;
        Pos = lt + 5;
        if (!ReadNode(Model))
            return false;
    }
}

bool TDatasetReader::ReadNode(TVarModel& Model)
{
    QStringView name;
    if (!NextValue(name) || !SkipTagEnd())
        return false;
    Model.AddNode(SharedName(name));
    // Rows of a dataset have the same shape: size the cells like the node before.
    Model.GraphRef(Model.CurrentGraph()).Nodes.back().Datas.reserve(FLastCellCount);
    std::size_t cells = 0;
    for (;;) {
        const qsizetype lt = NextTag();
        if (lt < 0)
            return false;
        if (At(lt, u"</node>")) {
            Pos = lt + 7;
            FLastCellCount = cells;
            return true;
        }
        if (!AtElement(lt, u"<data"))
            return false;
        Pos = lt + 5;
        if (!ReadCell(Model))
            return false;
        ++cells;
    }
}

// The value runs from after the tag to the next "</data>"; when the first '<' after the
// name starts a dataset, "</data>" is only searched after that dataset's end, and the
// nested text is taken as it stands.
bool TDatasetReader::ReadCell(TVarModel& Model)
{
    QStringView name;
    if (!NextValue(name))
        return false;
    if (Pos < T.size() && T[Pos] == u'>')
        ++Pos;
    else if (!SkipTagEnd())
        return false;
    const qsizetype valueStart = Pos;
    const qsizetype lt = NextTag();
    if (lt < 0)
        return false;
    qsizetype end;
    bool nested = false;
    if (At(lt, kDataEnd)) {
        end = lt;
    } else if (At(lt, kDatasetStart)) {
        const qsizetype datasetEnd = MatchingDatasetEnd(T, lt);
        if (datasetEnd < 0)
            return false;
        end = T.indexOf(kDataEnd, datasetEnd);
        nested = true;
    } else {
        end = T.indexOf(kDataEnd, lt);
    }
    if (end < 0)
        return false;
    const QStringView value = T.mid(valueStart, end - valueStart);
    Model.AddData(SharedName(name), nested ? value.toString() : Unescape(value));
    Pos = end + kDataEnd.size();
    return true;
}

void AppendValue(QString& out, const QString& value, bool Escape)
{
    if (Escape)
        out.append(XMLEscapeText(value));
    else if (value.startsWith(kDatasetStart) && IsNestedDatasetText(value))
        out.append(value);
    else
        AppendEscaped(out, value, TEscapeSet::Value);
}

qsizetype EstimatedTextSize(const TVarModel& Model)
{
    qsizetype size = 32 + Model.Name().size();
    for (int i = 0; i < Model.GraphCount(); ++i) {
        const TGraphRec& g = Model.GraphRef(i);
        size += 96 + g.Name.size();
        for (const TNodeRec& n : g.Nodes) {
            size += 24 + n.Name.size();
            for (const TDataRec& d : n.Datas)
                size += 24 + d.Name.size() + d.Value.size();
        }
    }
    return size;
}

void TreeOfModel(TValueTreeView& Tree, TVarModel& Model, int Parent, int Depth);

// Nested datasets deeper than this are shown as their text.
constexpr int kMaxTreeDepth = 32;

void TreeOfModel(TValueTreeView& Tree, TVarModel& Model, int Parent, int Depth)
{
    for (int i = 0; i < Model.GraphCount(); ++i) {
        const TGraphRec& g = Model.GraphRef(i);
        const int row = Tree.AddChild(Parent, Format("%s, #%d visible = %s", g.Name, g.Iteration,
                                                     g.TupleVisibility == tvVisible ? "true" : "false"));
        for (const TNodeRec& n : g.Nodes) {
            const int node = Tree.AddChild(row, n.Name);
            for (const TDataRec& d : n.Datas) {
                const int cell = Tree.AddChild(node, d.Name);
                std::unique_ptr<TVarModel> nested =
                    Depth < kMaxTreeDepth ? StringToVarModel(d.Value) : nullptr;
                if (nested)
                    TreeOfModel(Tree, *nested, cell, Depth + 1);
                else
                    Tree.AddChild(cell, d.Value);
            }
        }
    }
}

} // namespace

bool IsNestedDatasetText(QStringView Value)
{
    return Value.startsWith(kDatasetStart) && MatchingDatasetEnd(Value, 0) == Value.size();
}

std::unique_ptr<TVarModel> StringToVarModel(QStringView Text)
{
    return TDatasetReader(Text).Read();
}

std::unique_ptr<TVarModel> StringToVarModel(const QString& Text)
{
    return StringToVarModel(QStringView(Text));
}

QString VarModelToString(TVarModel* Model, bool Escape)
{
    if (!Model)
        throw Exception(QStringLiteral("Varmodel not assigned"));
    QString out;
    out.reserve(EstimatedTextSize(*Model));
    out.append(u"<dataset name=\"");
    AppendEscaped(out, Model->Name(), TEscapeSet::Name);
    out.append(u"\">");
    for (int i = 0; i < Model->GraphCount(); ++i) {
        Model->SetCurrentGraph(i);
        const TGraphRec& g = Model->GraphRef(i);
        out.append(u"<graph iteration=\"");
        out.append(QString::number(g.Iteration));
        out.append(u"\" name=\"");
        AppendEscaped(out, g.Name, TEscapeSet::Name);
        out.append(u"\" tuplestatus=\"");
        out.append(TupleStatusWord(g.TupleStatus));
        out.append(u"\" visibility=\"");
        out.append(TupleVisibilityWord(g.TupleVisibility));
        out.append(u"\">");
        for (std::size_t j = 0; j < g.Nodes.size(); ++j) {
            Model->SetCurrentNode(static_cast<int>(j));
            const TNodeRec& n = g.Nodes[j];
            out.append(u"<node name=\"");
            AppendEscaped(out, n.Name, TEscapeSet::Name);
            out.append(u"\">");
            for (const TDataRec& d : n.Datas) {
                out.append(u"<data name=\"");
                AppendEscaped(out, d.Name, TEscapeSet::Name);
                out.append(u"\">");
                AppendValue(out, d.Value, Escape);
                out.append(kDataEnd);
            }
            out.append(u"</node>");
        }
        out.append(u"</graph>");
    }
    out.append(kDatasetEnd);
    return out;
}

std::unique_ptr<TVarModel> CopyVarModel(const TVarModel* Model)
{
    if (!Model)
        return nullptr;
    auto copy = std::make_unique<TVarModel>();
    copy->SetName(Model->Name());
    for (int i = 0; i < Model->GraphCount(); ++i) {
        const TGraphRec& g = Model->GraphRef(i);
        copy->AddGraph(g.Name, g.TupleStatus, g.TupleVisibility, -1);
        copy->GraphRef(i).Nodes = g.Nodes;
        if (!g.Nodes.empty()) {
            copy->SetCurrentNode(static_cast<int>(g.Nodes.size()) - 1);
            copy->SetCurrentData(static_cast<int>(g.Nodes.back().Datas.size()) - 1);
        }
    }
    return copy;
}

std::unique_ptr<TVarModel> GraphToVarModel(TDataCase* DataCase, const QString& GraphName, int Depth)
{
    if (!DataCase)
        throw Exception(QStringLiteral("Currentdatacase not assigned"));
    if (!DataCase->HasGraphByName(GraphName, 0))
        return nullptr;
    TGraph* graph = DataCase->GetGraphByName(GraphName, 0);
    auto model = std::make_unique<TVarModel>();
    model->SetName(GraphName);
    model->AddGraph(GraphName, tsNew, tvVisible, 0);
    for (int i = 0; i < graph->NodeCount(); ++i) {
        const TNode* node = graph->GetNode(i);
        model->AddNode(node->Name());
        for (int j = 0; j < node->DataCount(); ++j) {
            const TData* data = node->GetData(j);
            const QString& rowGraph = data->DatasetName();
            QString value;
            // Datasets of datasets are described a few levels deep, a graph inside itself once.
            const bool nest = !rowGraph.isEmpty() && DataCase->HasGraphByName(rowGraph, 0) &&
                              (Depth == 0 || (Depth < 5 && rowGraph != GraphName));
            if (nest) {
                std::unique_ptr<TVarModel> nested = GraphToVarModel(DataCase, rowGraph, Depth + 1);
                if (nested)
                    value = VarModelToString(nested.get(), false);
            }
            model->AddData(data->Name(), value);
        }
    }
    return model;
}

std::unique_ptr<TVarModel> GraphIterationsToVarModel(TDataCase* DataCase, const QString& GraphName,
                                                     const QString& RowName)
{
    if (!DataCase)
        throw Exception(QStringLiteral("Currentdatacase not assigned"));
    if (!DataCase->HasGraphByName(GraphName, 0)) {
        Log().AddLog(ltError, Format("GraphToDataset warning : graph '%s' not found", GraphName));
        return nullptr;
    }
    auto model = std::make_unique<TVarModel>();
    model->SetName(GraphName);
    for (int i = 0; i < DataCase->GraphCount(); ++i) {
        const TGraph* graph = DataCase->GetGraph(i);
        if (graph->Name() != GraphName || graph->Status() != gsInPath)
            continue;
        model->AddGraph(RowName, tsNormal, tvVisible, -1);
        for (int j = 0; j < graph->NodeCount(); ++j) {
            const TNode* node = graph->GetNode(j);
            model->AddNode(node->Name());
            for (int k = 0; k < node->DataCount(); ++k)
                model->AddData(node->GetData(k)->Name(), node->GetData(k)->Value());
        }
    }
    return model;
}

int ExternalToInternalIndex(const TVarModel* Model, int ExternalIndex)
{
    int beyond = 0;
    return ExternalToInternalIndex(Model, ExternalIndex, beyond);
}

int ExternalToInternalIndex(const TVarModel* Model, int ExternalIndex, int& Beyond)
{
    if (!Model)
        return 0;
    const int visible = Model->ExternalGraphCount();
    if (ExternalIndex < visible) {
        Beyond = 0;
        return Model->GetInternalIndex(ExternalIndex);
    }
    Beyond = ExternalIndex - visible + 1;
    return visible > 0 ? Model->GetInternalIndex(visible - 1) : -1;
}

void VarModelToTreeView(TValueTreeView* TreeView, TVarModel* Model, int Parent)
{
    if (!TreeView)
        throw Exception(QStringLiteral("Treeview is nil"));
    if (!Model)
        throw Exception(QStringLiteral("Varmodel is nil"));
    TreeView->BeginUpdate();
    try {
        if (Parent < 0)
            TreeView->Clear();
        TreeOfModel(*TreeView, *Model, Parent, 0);
        TreeView->MakeFirstVisible();
    } catch (...) {
        TreeView->EndUpdate();
        throw;
    }
    TreeView->EndUpdate();
}
