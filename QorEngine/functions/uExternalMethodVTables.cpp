/*
 * Implements the dataset functions of the model language, along with one that reads a value from
 * the calling node. Apart from that one, the functions share a path: the dataset text is parsed
 * into a TVarModel, the model is changed or counted, and VarModelToString writes it back into
 * Result. The passed text itself is never altered, so a model keeps a change only by assigning the
 * result, as the examples do. Parameters holds the arguments in reverse, the last written one at
 * index 0. Visible and hidden rows sit in one list, so each function has to choose whether it
 * works on all rows or on the visible ones.
 */
#include "QorEngine/functions/uExternalMethodVTables.h"

#include "QorEngine/model/uVarModelMethods.h"
#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uEngineErrors.h"
#include "common/SysUtils.h"
#include "common/qorlib.h"

namespace {

int Count(const TQorParameters& Parameters)
{
    return static_cast<int>(Parameters.size());
}

const TFormatSettings& CaseSettings(const TDataCase* DataCase)
{
    return DataCase ? DataCase->FormatSettings() : FormatSettings();
}

// The value of one cell by node and cell position; empty for a row without it.
QString CellValue(const TVarModel& Model, int Row, int Node, int Cell)
{
    // Row is not checked here and must lie within the model. Node and Cell are checked only
    // against the upper end, so callers rule out negative positions first, as sort does by
    // throwing when a name is not found.
    const TGraphRec& row = Model.GraphRef(Row);
    if (Node >= static_cast<int>(row.Nodes.size()))
        return QString();
    const TNodeRec& node = row.Nodes[static_cast<std::size_t>(Node)];
    if (Cell >= static_cast<int>(node.Datas.size()))
        return QString();
    return node.Datas[static_cast<std::size_t>(Cell)].Value;
}

} // namespace

// --- graphtodataset ----------------------------------------------------------------------

QString TQorEMVT_graphtodataset::HelpText()
{
    return QStringLiteral(
        "Returns a dataset with one row per passed iteration of a graph, with all its nodes "
        "and values; every row has the status new. The graph is given by name or as a graph "
        "of the model; an optional second argument names the rows.\r\n\r\n"
        "Syntax: graphtodataset(GRAPH) or graphtodataset(GRAPH,ROWNAME)");
}

QString TQorEMVT_graphtodataset::Example()
{
    return QStringLiteral("ds := graphtodataset('addresses');");
}

void TQorEMVT_graphtodataset::Initialize()
{
    FIndex = 503;
    // One or two arguments are accepted; with one, the same text names both the graph and the
    // rows.
    FParameterCount = QorParameterCount({1, 2});
    // The preferences stand in the order the arguments are written, the reverse of the order in
    // which Execute reads them.
    FParameterPreference = {vtVariable, vtValue};
}

void TQorEMVT_graphtodataset::Execute(const TQorParameters& Parameters, QString& Result)
{
    // No count test: the last arguments are the ones read.
    const QString first = Parameter(Parameters, 1);
    // With two arguments the graph is at index 1 and the row name at index 0. For
    // graphtodataset('addresses','row') graphText is 'addresses' and rowName is 'row'; for
    // graphtodataset('addresses') both come from index 0.
    const QString graphText = Count(Parameters) == 2 && !first.isEmpty() ? first : Parameter(Parameters, 0);
    QString graphName = graphText;
    QString rowName = Parameter(Parameters, 0);
    if (IsDigitsOnly(graphText) && FDatacase) {
        // A graph named without quotes reaches us as its source index.
        if (TGraph* graph = FDatacase->GetGraphBySourceIndex(StrToIntOrZero(graphText), 0))
            graphName = graph->Name();
        rowName = graphName;
    }
    std::unique_ptr<TVarModel> model =
        GraphIterationsToVarModel(FDatacase, LowerCase(graphName), LowerCase(rowName));
    // The error quotes the argument as it was passed, not the resolved or lower-cased name, so the
    // text matches what stands in the model source.
    if (!model)
        RaiseEngineError(TEngineError::e1023GraphNotFound, FDatacase->CurrentRunningLoc(), graphText);
    // The status matters to deleterow later: rows marked new are taken out of the dataset
    // altogether instead of being kept as hidden deletions.
    for (int i = 0; i < model->GraphCount(); ++i)
        model->SetTupleStatus(i, tsNew);
    Result = VarModelToString(model.get());
}

// --- getvaluefromcallingnode -------------------------------------------------------------

QString TQorEMVT_getvaluefromcallingnode::HelpText()
{
    return QStringLiteral("Returns the value of a data item of the node that called the current graph; empty "
                          "when there is no such node or item.\r\n\r\nSyntax: getvaluefromcallingnode(NAME)");
}

QString TQorEMVT_getvaluefromcallingnode::Example()
{
    return QStringLiteral("a := getvaluefromcallingnode('naam');");
}

void TQorEMVT_getvaluefromcallingnode::Initialize()
{
    FIndex = 504;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtValue};
}

void TQorEMVT_getvaluefromcallingnode::Execute(const TQorParameters& Parameters, QString& Result)
{
    // The steps go from the running graph to its caller, to the caller's current node and to the
    // named item. Each pointer is tested before the next step, so a graph without a caller ends
    // the chain quietly. Result is assigned only when the item is found, and an exception on the
    // way clears it instead of stopping the model.
    try {
        TGraph* current = FDatacase ? FDatacase->CurrentGraph() : nullptr;
        TGraph* caller = current ? current->Previous() : nullptr;
        TNode* node = caller ? caller->CurrentNode() : nullptr;
        const TData* data = node ? node->GetDataByName(Parameter(Parameters, 0)) : nullptr;
        if (data)
            Result = data->Value();
    } catch (const std::exception&) {
        Result.clear();
    }
}

// --- deleterow ---------------------------------------------------------------------------

QString TQorEMVT_DeleteRow::HelpText()
{
    return QStringLiteral(
        "Returns the dataset without the visible row INDEX (counted from 0). A row added by "
        "the model is removed; a row read from the database is kept, hidden, with the "
        "status delete.\r\n\r\nSyntax: deleterow(DATASET,INDEX)");
}

QString TQorEMVT_DeleteRow::Example()
{
    return QStringLiteral("ds := deleterow(ds, 0);");
}

void TQorEMVT_DeleteRow::Initialize()
{
    FIndex = 505;
    FParameterCount = QorParameterCount({2});
    FParameterPreference = {vtVariable, vtValue};
}

void TQorEMVT_DeleteRow::Execute(const TQorParameters& Parameters, QString& Result)
{
    // The number passed is the highest index in use, 1 for two arguments. The check stands before
    // Parameters is indexed, which has no bounds test of its own.
    CheckParameterCount(Count(Parameters) - 1);
    const QString& dataset = Parameters[1];
    std::unique_ptr<TVarModel> model = StringToVarModel(dataset);
    if (!model)
        return;
    // The model counts visible rows while the list also holds hidden ones. With rows A (hidden), B
    // and C, index 1 means C, which is internal row 2.
    const int row = ExternalToInternalIndex(model.get(), StrToIntOrZero(Parameters[0]));
    // A negative index, or no visible row at all, names no row.
    if (row < 0) {
        Result = dataset;
        return;
    }
    // A new row has no counterpart in the database, so nothing needs to remember it. Either way
    // the visible rows behind it move up by one: after deleterow(ds, 0) the former row 1 answers
    // to index 0.
    if (model->GraphRef(row).TupleStatus == tsNew) {
        model->DeleteGraph(row);
    } else {
        // The writer back deletes the row in the database.
        model->SetTupleStatus(row, tsDeleted);
        // Hiding takes the row out of what count and a further deleterow see, while it stays in
        // the dataset text with its status.
        model->SetTupleVisibility(row, tvInvisible);
    }
    Result = VarModelToString(model.get());
}

// --- count -------------------------------------------------------------------------------

QString TQorEMVT_count::HelpText()
{
    return QStringLiteral("Returns the number of visible rows of a dataset; 0 for a text that is no dataset."
                          "\r\n\r\nSyntax: count(DATASET)");
}

QString TQorEMVT_count::Example()
{
    return QStringLiteral("n := count(ds);");
}

void TQorEMVT_count::Initialize()
{
    FIndex = 501;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtVariable};
}

void TQorEMVT_count::Execute(const TQorParameters& Parameters, QString& Result)
{
    // This check stands outside the try, so an error it raises is not turned into the result 0.
    CheckParameterCount(Count(Parameters) - 1);
    // The preset covers text that yields no model; the catch below sets 0 again for a parse that
    // throws.
    Result = QStringLiteral("0");
    try {
        if (std::unique_ptr<TVarModel> model = StringToVarModel(Parameters[0]))
            Result = QString::number(model->ExternalGraphCount());
    } catch (const std::exception&) {
        Result = QStringLiteral("0");
    }
}

// --- sort --------------------------------------------------------------------------------

QString TQorEMVT_Sort::HelpText()
{
    return QStringLiteral("Returns the dataset with its rows in ascending order of one field: a cell name, "
                          "node.cell or row.node.cell; numbers and dates compare by value.\r\n\r\n"
                          "Syntax: sort(DATASET,FIELD)");
}

QString TQorEMVT_Sort::Example()
{
    return QStringLiteral("ds := sort(ds, 'person.last_name');");
}

void TQorEMVT_Sort::Initialize()
{
    FIndex = 506;
    FParameterCount = QorParameterCount({2});
    FParameterPreference = {vtVariable, vtValue};
}

void TQorEMVT_Sort::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(Count(Parameters) - 1);
    const QString& dataset = Parameters[1];
    const QString& field = Parameters[0];
    // The input is the answer for text that is no dataset, for a dataset without rows and for one
    // whose first row has no nodes.
    Result = dataset;
    std::unique_ptr<TVarModel> model = StringToVarModel(dataset);
    if (!model || model->GraphCount() == 0 || model->GraphRef(0).Nodes.empty())
        return;
    // The name lookups below need a current row and node. Row 0 serves as the pattern: the
    // positions found there are applied to every row, so the rows are expected to share one
    // layout. A row too short for them sorts as an empty value.
    model->SetCurrentGraph(0);
    model->SetCurrentNode(0);
    const QString rowName = model->GraphRef(0).Name;
    const QString nodeName0 = model->GraphRef(0).Nodes.front().Name;

    // The field is first brought to the form row.node.cell, then the row part is cut off.
    // 'person.last_name' in a dataset with rows named 'addr' becomes 'addr.person.last_name', and
    // after the cut 'person.last_name' again, which splits into node 'person' and cell
    // 'last_name'. A bare 'last_name' is looked up in the first node of row 0.
    QString path = field;
    const int dots = static_cast<int>(field.count(u'.'));
    if (dots == 0)
        path = rowName + u'.' + nodeName0 + u'.' + field;
    else if (dots == 1)
        path = rowName + u'.' + field;

    // The row name is not used further.
    path = path.mid(path.indexOf(u'.') + 1);
    const qsizetype dot = path.indexOf(u'.');
    const QString nodeName = dot < 0 ? path : path.left(dot);
    const int node = model->GetNodeByName(nodeName);
    if (node < 0)
        throw Exception(Format("node %s in graph not found (using sortfield %s)", nodeName, path));
    // The node must be made current before GetDataByName, which would otherwise search the first
    // node.
    model->SetCurrentNode(node);
    const QString cellName = dot < 0 ? QString() : path.mid(dot + 1);
    const int cell = model->GetDataByName(cellName);
    if (cell < 0)
        throw Exception(Format("data %s in graph not found", cellName));

    // The exchange sort over all rows, hidden ones included; equal values need not keep their order.
    const TFormatSettings& settings = CaseSettings(FDatacase);
    // The inner loop can stop at n - 2 because the last row gets its place when i reaches it. The
    // values 3, 1, 2 become 1, 3, 2 in the pass i = 1 and 1, 2, 3 in the pass i = 2. There is no
    // early end, so n rows always take n * (n - 1) comparisons, 999000 for 1000 rows.
    const int n = model->GraphCount();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n - 1; ++j)
            if (CompareNatural(CellValue(*model, i, node, cell), CellValue(*model, j, node, cell), settings) <
                0)
                model->SwapGraph(i, j);
    Result = VarModelToString(model.get());
}

// --- renamedataset -----------------------------------------------------------------------

QString TQorEMVT_RenameDataset::HelpText()
{
    return QStringLiteral("Returns the dataset with a new name for the dataset and every row.\r\n\r\n"
                          "Syntax: renamedataset(DATASET,NEWNAME)");
}

QString TQorEMVT_RenameDataset::Example()
{
    return QStringLiteral("ds := renamedataset(ds, 'seconddataset');");
}

void TQorEMVT_RenameDataset::Initialize()
{
    FIndex = 507;
    FParameterCount = QorParameterCount({2});
    FParameterPreference = {vtVariable, vtValue};
}

void TQorEMVT_RenameDataset::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(Count(Parameters) - 1);
    const QString& newName = Parameters[0];
    Result = Parameters[1];
    std::unique_ptr<TVarModel> model = StringToVarModel(Parameters[1]);
    if (!model)
        return;
    model->SetName(newName);
    // GraphCount includes hidden rows, so rows waiting for deletion get the new name as well.
    for (int i = 0; i < model->GraphCount(); ++i)
        model->SetGraphName(i, newName);
    Result = VarModelToString(model.get());
}

// --- resetdataset ------------------------------------------------------------------------

QString TQorEMVT_ResetDataset::HelpText()
{
    return QStringLiteral("Returns the dataset with every row visible again; the statuses stay.\r\n\r\n"
                          "Syntax: resetdataset(DATASET)");
}

QString TQorEMVT_ResetDataset::Example()
{
    return QStringLiteral("ds := resetdataset(ds);");
}

void TQorEMVT_ResetDataset::Initialize()
{
    FIndex = 508;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtVariable};
}

void TQorEMVT_ResetDataset::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(Count(Parameters) - 1);
    Result = Parameters[0];
    std::unique_ptr<TVarModel> model = StringToVarModel(Parameters[0]);
    if (!model)
        return;
    // A database row hidden by deleterow shows up again but keeps its delete status, so this does
    // not undo the deletion. New rows that deleterow removed are gone from the text and cannot
    // come back.
    for (int i = 0; i < model->GraphCount(); ++i)
        model->SetTupleVisibility(i, tvVisible);
    Result = VarModelToString(model.get());
}
