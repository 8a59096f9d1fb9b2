// The GUI-free rules of the question renderer.
#include "enginebinding/screens/uInterfacesWin32Rules.h"

#include "QorEngine/infosource/uQorInfoSource.h"
#include "QorEngine/model/uModelDefinitions.h"
#include "QorEngine/model/uVarModelMethods.h"
#include "QorEngine/runtime/uDataCase.h"
#include "common/UserInteraction.h"
#include "common/qorlib.h"
#include "common/uLog.h"
#include "enginebinding/screens/uSelectList.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <memory>

namespace {

// Holds the rules behind the question controls: sizes and positions, conversion of texts, numbers
// and fonts, the move between datasets and option lists, and the check on links. The functions
// take plain values, models or a TOptionContext and no widgets. The fill and store functions are
// pairs joined by position: FillSelectList and CheckMultiRows make one line per visible row, and
// StoreSelection and StoreChecks find the row again by line number. Fields are named "node.data"
// and are looked up in the first row of a dataset, whose indexes then serve for the other rows.
// Finding, filling and storing therefore have to change together.
const QString TypeModePrefix = QStringLiteral("::datatype::=");

// The position of "node.data" in a row: node and data index, -1 when either is missing.
bool FieldPosition(const TGraphRec& Row, const QString& Field, int& NodeIndex, int& DataIndex)
{
    QString nodeName, dataName;
    SplitField(Field, nodeName, dataName);
    // Both are reset first, so a failed search cannot leave a node index without a data index.
    NodeIndex = DataIndex = -1;
    for (int n = 0; n < static_cast<int>(Row.Nodes.size()); ++n) {
        if (Row.Nodes[n].Name != nodeName)
            continue;
        const auto& datas = Row.Nodes[n].Datas;
        for (int d = 0; d < static_cast<int>(datas.size()); ++d)
            if (datas[d].Name == dataName) {
                NodeIndex = n;
                DataIndex = d;
                return true;
            }
        // The first node with the right name decides; a later node of the same name is not
        // searched.
        return false;
    }
    return false;
}

// Uses at(), so a row with fewer nodes or data than the first one throws instead of reading past
// its end. The callers that accept uneven rows catch this. An index of -1 becomes a huge unsigned
// number and throws as well.
QString CellAt(const TGraphRec& Row, int NodeIndex, int DataIndex)
{
    return Row.Nodes.at(static_cast<std::size_t>(NodeIndex))
        .Datas.at(static_cast<std::size_t>(DataIndex))
        .Value;
}

// AddNode and AddData are not told where they belong, so the order of the calls decides it: the
// graph first, then each node followed at once by its own data.
void AppendRow(TVarModel& Target, const TGraphRec& Row, TTupleStatus Status, TTupleVisibility Visibility)
{
    Target.AddGraph(Row.Name, Status, Visibility, Row.Iteration);
    for (const TNodeRec& node : Row.Nodes) {
        Target.AddNode(node.Name);
        for (const TDataRec& data : node.Datas)
            Target.AddData(data.Name, data.Value);
    }
}

// Sets "node.data" of the template's first row.
void SetTemplateCell(TVarModel& Template, const QString& Field, const QString& Value)
{
    // The lookup and the write name no row, so the first row has to be made current before them.
    Template.SetCurrentGraph(0);
    const int at = Template.GetDataByName(Field);
    // A field that the template lacks is skipped without a message.
    if (at < 0)
        return;
    Template.SetCurrentData(at);
    Template.SetData(Value);
}

// Sets the value and the edited value together. The edited value is taken from the data after the
// write, so the two agree.
void WriteDataset(TData* Data, TVarModel& Model)
{
    Data->SetValue(VarModelToString(&Model));
    Data->SetEditedValue(Data->Value());
}

} // namespace

// --- placement -----------------------------------------------------------------------

TPlacement PlaceRect(int Left, int Top, int Width, int Height, int VerticalDelta)
{
    // A zero counts as not set and gets a default. Only the top moves with VerticalDelta: with a
    // delta of 40, top 30 becomes 70 and an unset top becomes 50.
    TPlacement p;
    p.Left = Left != 0 ? Left : 10;
    p.Top = Top != 0 ? Top + VerticalDelta : VerticalDelta + 10;
    p.Height = Height != 0 ? Height : 21;
    p.Width = Width != 0 ? Width : 100;
    return p;
}

QString ControlName(const QString& Prefix, int UniqueTag)
{
    return Prefix + QString::number(UniqueTag);
}

// Combines both numbers in one tag: index 17 in iteration 3 gives 300017, and without an iteration
// the index itself is used. Tags stay apart as long as indexes are below 100000.
int UniqueTagOf(int Index, int Iteration)
{
    // Computed in 64 bits and then cut to 32, so a large iteration wraps instead of overflowing a
    // signed int. Iteration 21475 with index 0 already comes out negative, as -2147467296.
    return Iteration > 0 ? static_cast<int>(static_cast<quint32>(qint64(Iteration) * 100000 + Index)) : Index;
}

// A configured height wins, otherwise 21 pixels per option: five options give 105 and none gives
// 0.
int RadioGroupHeight(int Height, int EnumerationCount)
{
    return Height != 0 ? Height : 21 * EnumerationCount;
}

int ListBoxHeight(int Height, int ItemCount)
{
    if (Height != 0)
        return Height;
    // Four items give 83 pixels. An empty list still gets the height of one line, so that it stays
    // visible.
    return ItemCount > 0 ? 21 * ItemCount - 1 : 21;
}

int DateEditHeight(int Height)
{
    // Anything up to 20, also zero or a negative height, becomes 21; from 21 on the given height
    // is kept.
    return Height <= 20 ? 21 : Height;
}

int PictureSide(int Side)
{
    return Side < 10 ? 10 : Side;
}

// --- texts ---------------------------------------------------------------------------

QString ExpandNewLines(const QString& Text)
{
    // Replaces the two characters backslash and n, as typed in a definition, by a real line break.
    // Line breaks already in the text are not touched.
    return ReplaceEvery(Text, QStringLiteral("\\n"), QStringLiteral("\r\n"));
}

QString EditNumberText(const QString& Value, int Precision, const TFormatSettings& Settings)
{
    // A blank value stays blank, so an unanswered number field does not turn into 0.
    if (Value.trimmed().isEmpty())
        return Value;
    double n = 0;
    // Tries the text as it is, then with commas and then with dots read as the decimal separator.
    // With a comma as separator, "3.5" is read at the last try as "3,5". A text that fails all
    // three comes back unchanged.
    if (!TryStrToFloat(Value, n, Settings) &&
        !TryStrToFloat(ReplaceEvery(Value, QStringLiteral(","), QString(Settings.DecimalSeparator)), n,
                       Settings) &&
        !TryStrToFloat(ReplaceEvery(Value, QStringLiteral("."), QString(Settings.DecimalSeparator)), n,
                       Settings))
        return Value;
    return FloatToStrMaxDecimals(Precision, Settings, n);
}

QString LabelNumberText(const QString& Caption, int Precision)
{
    const double n = StrToFloatLenient(Caption);
    // A caption that reads as 0 is shown exactly as written, so "0.00" keeps its decimals.
    if (n == 0)
        return Caption;
    return FloatToStrMaxDecimals(Precision, FormatSettings(), n);
}

bool CheckBoxChecked(const QString& Value)
{
    // "1" has to match exactly, "true" may have any case. Every other text, also an empty one,
    // counts as unchecked.
    return Value == u"1" || Value.toUpper() == u"TRUE";
}

QString MemoText(const QString& PlainText)
{
    TStringList lines;
    lines.SetText(PlainText);
    return lines.Text();
}

QString QtDateFormat(const QString& ShortDateFormat, QChar DateSeparator)
{
    // Day and year tokens read alike; "m" is the month here and minutes in Qt, and "/"
    // stands for the date separator.
    QString result;
    // Takes one run of equal letters at a time. With "-" as separator, "dd/mm/yyyy" passes through
    // as the runs dd, /, mm, / and yyyy and becomes "dd-MM-yyyy".
    for (int i = 0; i < ShortDateFormat.size();) {
        const QChar c = ShortDateFormat[i];
        int run = 1;
        // Runs are compared without case, so "Mm" is one token of two and not two tokens of one.
        while (i + run < ShortDateFormat.size() && ShortDateFormat[i + run].toLower() == c.toLower())
            ++run;
        const QChar lower = c.toLower();
        if (lower == u'm')
            result += run >= 4 ? QStringLiteral("MMMM") : QString(run, u'M');
        else if (lower == u'd')
            result += QString(qMin(run, 4), u'd');
        else if (lower == u'y')
            result += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        else if (c == u'/')
            result += QString(run, DateSeparator);
        else if (c == u'\'' || c == u'"') {
            // A quoted literal stays one.
            const int end = ShortDateFormat.indexOf(c, i + 1);
            // Without a closing quote the length is -1 and mid takes the rest of the text.
            const QString literal = ShortDateFormat.mid(i + 1, end < 0 ? -1 : end - i - 1);
            result += u'\'' + literal + u'\'';
            // Jumps past the closing quote. The continue then skips the step at the end of the
            // loop, which would add the run length on top.
            i = end < 0 ? ShortDateFormat.size() : end + 1;
            continue;
        } else if (c.isLetter())
            result += u'\'' + QString(run, c) + u'\'';
        else
            result += QString(run, c);
        i += run;
    }
    return result;
}

QStringList FontFamilies(const QString& FontName)
{
    struct TSubstitute {
        const char* Windows;
        const char* Families;
    };
    // Metric-compatible fonts first, then the font every Debian desktop has.
    static const TSubstitute table[] = {
        {"arial", "Liberation Sans,Arimo,DejaVu Sans"},
        {"helvetica", "Liberation Sans,Arimo,DejaVu Sans"},
        {"ms sans serif", "Liberation Sans,DejaVu Sans"},
        {"microsoft sans serif", "Liberation Sans,DejaVu Sans"},
        {"tahoma", "DejaVu Sans"},
        {"verdana", "DejaVu Sans"},
        {"segoe ui", "Noto Sans,DejaVu Sans"},
        {"calibri", "Carlito,DejaVu Sans"},
        {"times new roman", "Liberation Serif,Tinos,DejaVu Serif"},
        {"cambria", "Caladea,DejaVu Serif"},
        {"courier new", "Liberation Mono,Cousine,DejaVu Sans Mono"},
        {"courier", "Liberation Mono,DejaVu Sans Mono"},
    };
    // The table keys are lower case and trimmed, so the name has to be brought to the same form
    // before comparing.
    const QString key = FontName.trimmed().toLower();
    for (const TSubstitute& s : table)
        if (key == QLatin1String(s.Windows))
            return QString::fromLatin1(s.Families).split(u',');
    // A font outside the table stays the first choice under its own name, with DejaVu Sans to fall
    // back on.
    return {FontName.trimmed().isEmpty() ? QStringLiteral("DejaVu Sans") : FontName.trimmed(),
            QStringLiteral("DejaVu Sans")};
}

int FontPixelSize(int PointSize, int PixelsPerInch)
{
    const int size = PointSize > 0 ? PointSize : 10;
    // A point is 1/72 inch: size 10 at 96 pixels per inch is 13.33 and gives 13. Unset sizes count
    // as 10 and an unset resolution as 96, and the result is at least 1.
    return qMax(1, qRound(size * (PixelsPerInch > 0 ? PixelsPerInch : 96) / 72.0));
}

// --- options -------------------------------------------------------------------------

void SplitField(const QString& Field, QString& NodeName, QString& DataName)
{
    // Splits at the first dot, so "a.b.c" gives node "a" and data "b.c". Without a dot the whole
    // text is the data name and the node name is empty.
    const int dot = Field.indexOf(u'.');
    NodeName = dot < 0 ? QString() : Field.left(dot);
    DataName = dot < 0 ? Field : Field.mid(dot + 1);
}

// The part before the first "=", or the whole text when there is none. The callers use it for the
// field that is shown, or for the key field in type mode.
QString ElementsName(const QString& Elements)
{
    const int eq = Elements.indexOf(u'=');
    return eq < 0 ? Elements : Elements.left(eq);
}

QString ElementsValue(const QString& Elements)
{
    // Without "=" there is no second field and the result is empty. StoreSelection refuses that in
    // type mode, while FillSelectList does not need the second part.
    const int eq = Elements.indexOf(u'=');
    return eq < 0 ? QString() : Elements.mid(eq + 1);
}

bool IsTypeMode(const QString& Bron)
{
    // The comparison is case sensitive and the prefix has to stand at the very start, because
    // StoreSelection cuts off exactly that many characters.
    return Bron.startsWith(TypeModePrefix);
}

int EnumerationSelection(const TEnumeration* Enumeration, const QString& Shown)
{
    if (!Enumeration)
        return -1;
    // Compares with the stored name, not the shown value. The first match wins, and -1 means that
    // nothing is selected.
    for (int i = 0; i < Enumeration->Count(); ++i)
        if (Enumeration->GetName(i) == Shown)
            return i;
    return -1;
}

TData* FindSource(const TOptionContext& Context)
{
    if (!Context.DataCase || Context.Bron.isEmpty())
        return nullptr;
    const TNode* node = Context.Data ? Context.Data->Node() : nullptr;
    const TGraph* graph = node ? node->Graph() : nullptr;
    // The added dot keeps graph "order" from matching a source such as "orders.line.items".
    const bool ownGraph = graph && Context.Bron.startsWith(graph->Name() + u'.');
    // A source inside the data's own graph is read in the same iteration as the data; one from
    // another graph is read in iteration 0.
    return Context.DataCase->GetDataByName(Context.Bron, ownGraph ? Context.Data->Iteration() : 0);
}

void FillSelectList(const TOptionContext& Context, TEnumeration* Enumeration, TSelectList& List,
                    TVarModel* Current, const QString& Shown)
{
    // Cleared before anything else, so that the early returns below leave an empty list and not
    // the previous options.
    List.Clear();
    if (Enumeration && IsTypeMode(Context.Bron)) {
        QSet<int> chosen;
        if (Current)
            for (int r = 0; r < Current->GraphCount(); ++r)
                chosen.insert(Current->GraphRef(r).Iteration);
        for (int i = 0; i < Enumeration->Count(); ++i) {
            List.Add(Enumeration->GetValue(i));
            if (chosen.contains(i))
                List.SetSelected(i, true);
        }
        return;
    }

    TData* source = FindSource(Context);
    TVarModel* sourceModel = source ? source->VarModel() : nullptr;
    const QString field = ElementsName(Context.Elements);
    if (!sourceModel || Context.Elements.isEmpty())
        return;
    QString nodeName, dataName;
    SplitField(field, nodeName, dataName);
    const QString sourceText = source->Value();
    // An empty source is logged and gives an empty list, whereas a field missing from its first
    // row is logged and thrown.
    if (sourceModel->GraphCount() == 0) {
        Log().AddLog(ltError, Format("Kan niet de datanaam of de nodenaam (%s.%s) vinden in %s", nodeName,
                                     dataName, sourceText));
        return;
    }
    int nodeIndex = -1, dataIndex = -1;
    if (!FieldPosition(sourceModel->GraphRef(0), field, nodeIndex, dataIndex)) {
        Log().AddLog(ltError, Format("raising error; cannot find dataname or nodename (%s.%s) in %s",
                                     nodeName, dataName, sourceText));
        throw Exception(Format("Kan niet de datanaam of de nodenaam (%s.%s) vinden in %s", nodeName, dataName,
                               sourceText));
    }

    // Rows are recognised by the text of the shown field. The indexes come from the source, so the
    // current dataset has to have the same layout; a row that is too short ends in the exception
    // about the varmodel type.
    QSet<QString> chosen;
    if (Current) {
        try {
            for (int internal : Current->InternalIDList())
                chosen.insert(CellAt(Current->GraphRef(internal), nodeIndex, dataIndex));
        } catch (const std::exception&) {
            throw Exception(Format("Data niet gevonden, controleer het varmodeltype van de interface '%s'",
                                   Context.Name));
        }
    }
    // Goes through the visible rows, so line p of the list stands for external row p, which is how
    // StoreSelection finds it again.
    for (int internal : sourceModel->InternalIDList()) {
        const TGraphRec& row = sourceModel->GraphRef(internal);
        // An incomplete row still gets a line, with an empty text. Leaving it out would shift all
        // later lines against the rows of the source.
        const bool complete = nodeIndex < static_cast<int>(row.Nodes.size()) &&
                              dataIndex < static_cast<int>(row.Nodes[nodeIndex].Datas.size());
        const QString value = complete ? CellAt(row, nodeIndex, dataIndex) : QString();
        const int line = List.Add(value);
        // Rows with the same text cannot be told apart here, so if one was chosen all of them are
        // selected.
        if (chosen.contains(value))
            List.SetSelected(line, true);
    }
    // The shown value is only a fallback for when the current dataset gave no choice.
    if (chosen.isEmpty()) {
        const int line = List.IndexOf(Shown);
        // Compared once more with ==, so that only an exact match is selected, whatever IndexOf
        // takes as equal.
        if (line >= 0 && List.Strings(line) == Shown)
            List.SetSelected(line, true);
    }
}

void StoreSelection(const TOptionContext& Context, TEnumeration* Enumeration, const TSelectList& List)
{
    TData* data = Context.Data;
    // Read-only data is left untouched, including its status.
    if (!data || (data->Description() && data->Description()->IsReadOnly()))
        return;

    if (Enumeration && IsTypeMode(Context.Bron)) {
        // For "::datatype::=colour" this leaves "colour", the name of the type from which the
        // template row is made.
        const QString typeName = Context.Bron.mid(TypeModePrefix.size());
        std::unique_ptr<TVarModel> model = GraphToVarModel(Context.DataCase, typeName);
        if (!model)
            return;
        const QString key = ElementsName(Context.Elements);
        const QString value = ElementsValue(Context.Elements);
        if (key.isEmpty())
            throw Exception(Format("De sleutel in de data %s mist, gebruik wordt gemaakt van datatype %s",
                                   data->Name(), typeName));
        if (value.isEmpty())
            throw Exception(Format("De waarde in de data %s mist, gebruik wordt gemaakt van datatype %s",
                                   data->Name(), typeName));
        // Starts as an empty dataset with the name of the template; each selected entry adds one
        // row to it.
        std::unique_ptr<TVarModel> result =
            StringToVarModel(Format("<dataset name=\"%s\"></dataset>", model->Name()));
        for (int i = 0; i < Enumeration->Count(); ++i) {
            if (List.Selected(i)) {
                // Fills the one template row again for each selected entry: the key field gets the
                // name and the value field gets the shown value. CopyFirstGraph then copies it, so
                // the next entry can overwrite the template.
                SetTemplateCell(*model, key, Enumeration->GetName(i));
                SetTemplateCell(*model, value, Enumeration->GetValue(i));
                // Records the entry's index as the iteration, from which FillSelectList later
                // restores the selection.
                model->SetGraphIteration(0, i);
                model->SetCurrentGraph(0);
                CopyFirstGraph(*result, *model);
            }
            WriteDataset(data, *result);
        }
        data->SetStatus(dsInterfacedWait);
        return;
    }

    TData* source = FindSource(Context);
    if (!source) {
        // Without a source the lines cannot be traced to rows, so the answer is emptied instead of
        // keeping old rows.
        data->SetValue(QString());
        data->SetEditedValue(QString());
    } else if (TVarModel* sourceModel = source->VarModel()) {
        std::unique_ptr<TVarModel> result =
            StringToVarModel(Format("<dataset name=\"%s\"></dataset>", sourceModel->Name()));
        for (int p : List.SelectedList()) {
            // The list was filled earlier, so the source may have fewer rows by now. Such a line
            // gives a warning and is left out, while the others are still stored.
            if (p < sourceModel->ExternalGraphCount()) {
                // Line numbers count the visible rows only and have to be translated before
                // GraphRef, which counts all rows.
                const TGraphRec& row = sourceModel->GraphRef(ExternalToInternalIndex(sourceModel, p));
                AppendRow(*result, row, row.TupleStatus, row.TupleVisibility);
            } else {
                UserInteraction().MessageDlg(
                    Format("Waarschuwing, de rootvariabele %s is veranderd!", source->Name()), mtError,
                    {mbOK});
            }
        }
        WriteDataset(data, *result);
    }
    data->SetStatus(dsInterfacedWait);
}

// Appends one row to Target as normal and visible. The name and iteration come from row 0 but the
// cells from the current row, so the caller has to make row 0 current to get one consistent row.
void CopyFirstGraph(TVarModel& Target, TVarModel& Source)
{
    if (Source.GraphCount() == 0)
        return;
    const TGraphRec& first = Source.GraphRef(0);
    // A current index outside the rows falls back to row 0.
    const int current =
        Source.CurrentGraph() >= 0 && Source.CurrentGraph() < Source.GraphCount() ? Source.CurrentGraph() : 0;
    const TGraphRec& row = Source.GraphRef(current);
    Target.AddGraph(first.Name, tsNormal, tvVisible, first.Iteration);
    for (const TNodeRec& node : row.Nodes) {
        Target.AddNode(node.Name);
        for (const TDataRec& data : node.Datas)
            Target.AddData(data.Name, data.Value);
    }
}

// --- check multi list and multi radio group ------------------------------------------

TCheckRows CheckMultiRows(TVarModel* Dataset, const QString& Elements)
{
    TCheckRows rows;
    if (!Dataset || Elements.isEmpty())
        return rows;
    const QString description = ElementsName(Elements);
    const QString checked = ElementsValue(Elements);
    int dn = -1, dd = -1, cn = -1, cd = -1;
    // Both fields have to be present in the first row; if either is missing the result is empty,
    // because a text without its check could not be stored again.
    if (Dataset->GraphCount() == 0 || !FieldPosition(Dataset->GraphRef(0), description, dn, dd) ||
        !FieldPosition(Dataset->GraphRef(0), checked, cn, cd)) {
        Log().AddLog(ltError, Format("Van multicheck zijn de velden beschrijving (%s) en checked (%s) niet "
                                     "teruggevonden in de dataset",
                                     description, checked));
        return rows;
    }
    for (int internal : Dataset->InternalIDList()) {
        const TGraphRec& row = Dataset->GraphRef(internal);
        QString text;
        bool isChecked = false;
        try {
            // The text is read first, so a row that lacks only the check cell keeps its text and
            // shows as unchecked. The row is still added, which keeps the positions equal to those
            // in StoreChecks.
            text = CellAt(row, dn, dd);
            isChecked = CellAt(row, cn, cd) == u"1";
        } catch (const std::exception&) {
            // A row of another shape shows as far as it goes.
        }
        rows.Texts << text;
        rows.Checked << isChecked;
    }
    return rows;
}

void StoreChecks(TData* Data, const QString& Elements, const QList<bool>& Checked)
{
    if (!Data)
        return;
    TVarModel* model = Data->VarModel();
    if (!model)
        return;
    try {
        // Without field names there is nowhere to write the checks, so the data is emptied.
        if (Elements.isEmpty()) {
            Data->SetValue(QString());
            Data->SetEditedValue(QString());
            return;
        }
        int cn = -1, cd = -1;
        if (model->GraphCount() == 0 || !FieldPosition(model->GraphRef(0), ElementsValue(Elements), cn, cd))
            return;
        const QList<int> visible = model->InternalIDList();
        // Checks belong to rows by position in the visible rows, the order used by CheckMultiRows.
        // Rows beyond the end of Checked are written as "0".
        for (int i = 0; i < visible.size(); ++i) {
            TGraphRec& row = model->GraphRef(visible[i]);
            row.Nodes.at(static_cast<std::size_t>(cn)).Datas.at(static_cast<std::size_t>(cd)).Value =
                i < Checked.size() && Checked[i] ? QStringLiteral("1") : QStringLiteral("0");
        }
        // The cells were changed in the model itself, so the text has to be made again from it;
        // otherwise value and model would differ.
        const QString text = VarModelToString(model);
        Data->SetVarModel(text, model);
        Data->SetEditedValue(text);
    } catch (const std::exception&) {
        // Writing back ignores every error.
    }
}

TRadioRows MultiRadioRows(TVarModel* Dataset, const QString& Elements)
{
    TRadioRows rows;
    if (!Dataset) {
        // Without a dataset two placeholder rows are returned, so the control still has something
        // to show.
        rows.Captions = {QStringLiteral("Dummy 1"), QStringLiteral("Dummy 2")};
        rows.Values = {0, 0};
        return rows;
    }
    if (Elements.isEmpty() || Dataset->GraphCount() == 0)
        return rows;
    int dn = -1, dd = -1, vn = -1, vd = -1;
    if (!FieldPosition(Dataset->GraphRef(0), ElementsName(Elements), dn, dd) ||
        !FieldPosition(Dataset->GraphRef(0), ElementsValue(Elements), vn, vd))
        return rows;
    for (int internal : Dataset->InternalIDList()) {
        const TGraphRec& row = Dataset->GraphRef(internal);
        try {
            const QString caption = CellAt(row, dn, dd);
            bool ok = false;
            // Spaces around the number are allowed, so " 2 " gives 2. A text that is no whole
            // number gives -1.
            const int value = CellAt(row, vn, vd).trimmed().toInt(&ok);
            // Both cells are read before anything is added, so a row that throws cannot leave a
            // caption without a value.
            rows.Captions << caption;
            rows.Values << (ok ? value : -1);
        } catch (const std::exception&) {
            // A row of another shape is left out.
        }
    }
    return rows;
}

// Writes one number per visible row, by position. It differs from StoreChecks in two cases: data
// without a model is emptied, and when the field is not found the text is still made again from
// the unchanged model.
void StoreMultiRadio(TData* Data, const QString& Elements, const QList<int>& Values)
{
    if (!Data)
        return;
    try {
        TVarModel* model = Data->VarModel();
        if (!model) {
            Data->SetValue(QString());
            Data->SetEditedValue(QString());
            return;
        }
        int vn = -1, vd = -1;
        const bool found = !Elements.isEmpty() && model->GraphCount() > 0 &&
                           FieldPosition(model->GraphRef(0), ElementsValue(Elements), vn, vd);
        if (found) {
            const QList<int> visible = model->InternalIDList();
            // A row for which no number was passed gets -1, the same number MultiRadioRows gives
            // for an unreadable value.
            for (int i = 0; i < visible.size(); ++i) {
                TGraphRec& row = model->GraphRef(visible[i]);
                row.Nodes.at(static_cast<std::size_t>(vn)).Datas.at(static_cast<std::size_t>(vd)).Value =
                    QString::number(i < Values.size() ? Values[i] : -1);
            }
        }
        const QString text = VarModelToString(model);
        Data->SetVarModel(text, model);
        Data->SetEditedValue(text);
    } catch (const std::exception&) {
        // Writing back ignores every error.
    }
}

// --- links ---------------------------------------------------------------------------

QString LinkTarget(const QString& Link, const QString& DefaultDir)
{
    const QString link = Link.trimmed();
    if (link.isEmpty())
        return QString();
    // The prefix also covers https. The target is tested again after OpenableTarget, so only a
    // result that is still a web address is returned.
    if (link.startsWith(QLatin1String("http"), Qt::CaseInsensitive)) {
        const QString target = OpenableTarget(link);
        return target.startsWith(QLatin1String("http"), Qt::CaseInsensitive) ? target : QString();
    }
    if (DefaultDir.isEmpty())
        return QString();
    const QFileInfo folder(DefaultDir);
    // canonicalFilePath is empty for a folder that does not exist. It also resolves links, so that
    // root and file path can be compared as text.
    const QString root = folder.canonicalFilePath();
    if (root.isEmpty() || !folder.isDir())
        return QString();
    // An absolute link is not joined to the root by filePath but comes back as it is, so it only
    // passes if it lies inside the folder.
    const QFileInfo file(QDir(root).filePath(link));
    // Empty when the file does not exist. The slash added to the root in the test below keeps
    // "/docs-old/a.pdf" from counting as inside "/docs".
    const QString path = file.canonicalFilePath();
    // Inside the document folder only, also after links and ".." are resolved.
    if (path.isEmpty() || !path.startsWith(root + u'/') || !file.isFile())
        return QString();
    const QString target = OpenableTarget(path);
    return target.startsWith(QLatin1String("file:")) ? target : QString();
}
