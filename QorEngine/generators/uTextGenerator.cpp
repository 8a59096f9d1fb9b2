/*
 * Turns a markup template into output text, filled with values from a data case. Convert joins the
 * lines and has ParseHTML build a source tree from them; CollectTextOutputs then gathers the text
 * fragments of the case, and GenerateNode walks the tree and appends to one output string. Plain
 * elements are copied, while var, textfragment and block tags are answered by THelperTextGenerator
 * and loop tags by GenerateLoop. FLoops is the stack of running loops and decides which row or
 * iteration a name refers to. The attribute node set and the fragment list hold pointers into
 * locals of Convert, so they are valid only during that call. Lookups in a TVarModel move its
 * current graph and node, so code that reads a cell sets the position first.
 */
#include "QorEngine/generators/uTextGenerator.h"

#include "QorEngine/language/uSourceTree.h"
#include "QorEngine/model/uModelDefinitions.h"
#include "QorEngine/model/uVarModel.h"
#include "QorEngine/runtime/dmGroups.h"
#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uEngineErrors.h"
#include "QorEngine/runtime/uNamePaths.h"
#include "common/StringList.h"
#include "common/qorlib.h"
#include "common/uLog.h"

#include <QStringList>
#include <cmath>

namespace {

// Output kinds outside these three give an empty text, so replacing a line break with it takes the
// break out.
QString LineBreakText(TDocType DocType)
{
    switch (DocType) {
    case dtRTF: return QStringLiteral("\\par");
    case dtHTML: return QStringLiteral("<br/>");
    case dtWord: return QStringLiteral("{qor:br/}");
    }
    return QString();
}

// Stands for a line break while an escaped value is being formatted; it is not a markup
// character of any output kind and has no case.
constexpr QChar BreakMark(0xE000);

// Word values go into the document through its XML writer, which escapes them itself.
QString EscapeMarkup(const QString& Value, TDocType DocType)
{
    if (DocType == dtWord)
        return Value;
    QString out;
    out.reserve(Value.size());
    for (const QChar c : Value) {
        if (DocType == dtRTF) {
            // Backslash and braces are the control characters of RTF, so each gets a backslash in
            // front: a{b} becomes a\{b\}.
            if (c == u'\\' || c == u'{' || c == u'}')
                out += u'\\';
            out += c;
            continue;
        }
        // One pass over the characters of the input keeps the ampersand of a written entity from
        // being escaped again: a<b&c becomes a&lt;b&amp;c.
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

// The first character, and with AfterBlanks every character after a blank, "a".."z" only.
QString UpFirstLetters(const QString& Text, bool AfterBlanks)
{
    if (Text.size() <= 1)
        return Text;
    QString out = Text;
    out[0] = UpCaseChar(out[0]);
    // A blank is the one separator that counts, so "new york-city hall" becomes "New York-city
    // Hall".
    if (AfterBlanks)
        for (qsizetype i = 1; i < out.size(); ++i)
            if (out[i - 1] == u' ')
                out[i] = UpCaseChar(out[i]);
    return out;
}

// Shared gate of ReplaceVar and CheckBlock: with another status a var writes no value and a block
// is left out.
bool IsAcceptedStatus(TDataStatus Status)
{
    return Status == dsInferred || Status == dsInterfacedWait || Status == dsInterfacedPass;
}

// Takes the straight quote and the typographic closing quote. GetAttributeValue tests both ends of
// a value with it, so a value with the closing form on both sides is unwrapped too.
bool IsClosingDoubleQuote(QChar C)
{
    return C == u'"' || C == QChar(0x201D);
}

// The cell "node.cell" of the model's current row; Found false when the node or the cell is
// missing or the row lies beyond the model.
QString ModelCell(TVarModel* Model, const QString& NodeAndData, bool& Found)
{
    // Set before the first test, so that each early return reports a miss.
    Found = false;
    if (Model->CurrentGraph() < 0 || Model->CurrentGraph() >= Model->GraphCount())
        return QString();
    // The split is at the first dot: "person.name.first" means node "person" and cell
    // "name.first". Without a dot the cell name is empty.
    const qsizetype dot = NodeAndData.indexOf(u'.');
    const QString nodeName = dot < 0 ? NodeAndData : NodeAndData.left(dot);
    const QString dataName = dot < 0 ? QString() : NodeAndData.mid(dot + 1);
    const int node = Model->GetNodeByName(nodeName);
    if (node < 0)
        return QString();
    // The cell lookup takes just a name and works on the current node, so the node has to be
    // selected first. The model stays at this node and row after the call.
    Model->SetCurrentNode(node);
    const int data = Model->GetDataByName(QStringView(dataName));
    if (data < 0)
        return QString();
    Found = true;
    return Model->GetData(data).Value;
}

// "a.b.c" gives "b.c". A text without a dot gives an empty text, so repeated calls run out instead
// of returning the last part again.
QString DropThroughDot(const QString& Text)
{
    const qsizetype dot = Text.indexOf(u'.');
    return dot < 0 ? QString() : Text.mid(dot + 1);
}

} // namespace

// Builds one holder for each pair of fragment name and iteration, in the order of the path list.
// The list is emptied first, so a null data case leaves no holders from an earlier run.
void CollectTextOutputs(TDataCase* DataCase, TTextFragmentHolders& Holders)
{
    Holders.clear();
    Log().AddLog(ltDebug, QStringLiteral("Getting all textoutputs"));
    if (!DataCase)
        return;
    for (const auto& item : DataCase->Pathlist()) {
        if (!item->HasTextOutput)
            continue;
        // An item without a node counts as iteration 0, which ReplaceTextFragment also uses as its
        // fallback.
        const int iteration = item->Node ? item->Node->Iteration() : 0;
        // ReplaceTextFragment lowers the requested name in the same way and then compares with ==,
        // so both sides have to keep to this.
        const QString id = AnsiLowerCase(item->TextOutputName);
        TTextFragmentHolder* holder = nullptr;
        for (const auto& h : Holders)
            if (h->Description() == id && h->Iteration() == iteration) {
                holder = h.get();
                break;
            }
        if (holder) {
            // Outputs under the same name and iteration are joined by a blank in path order:
            // "Hello" and then "world" give "Hello world". The holder keeps the graph name of the
            // first item.
            holder->SetValue(holder->Value() + u' ' + item->TextOutput);
            Log().AddLog(ltDebug,
                         Format("adding text to holder %s[%d]: %s", id, iteration, item->TextOutput));
            continue;
        }
        auto added = std::make_unique<TTextFragmentHolder>();
        added->SetDescription(id);
        added->SetIteration(iteration);
        added->SetValue(item->TextOutput);
        if (item->Node && item->Node->Graph())
            added->SetCalledFrom(item->Node->Graph()->Name());
        Log().AddLog(ltDebug, Format("adding text to holder %s[%d] %s", id, iteration, item->TextOutput));
        Holders.push_back(std::move(added));
    }
}

// Returns the text after the equals sign that follows AttName, or an empty text when the name or
// the sign is missing. Single quotes hold blanks and '>' together and stay in the result, so
// value='a b' gives 'a b' with its quotes, which CheckBlock cuts off. A surrounding pair of double
// quotes is removed here.
QString THelperTextGenerator::GetAttributeValue(const QString& Attributes, const QString& AttName)
{
    const qsizetype at = Attributes.indexOf(AttName);
    if (at < 0 || AttName.isEmpty())
        return QString();
    qsizetype i = Attributes.indexOf(u'=', at + AttName.size());
    if (i < 0)
        return QString();
    ++i;
    while (i < Attributes.size() && Attributes[i] == u' ')
        ++i;
    QString value;
    bool quoted = false;
    for (; i < Attributes.size(); ++i) {
        const QChar c = Attributes[i];
        if (quoted) {
            // The character is added before the test, so the closing quote becomes part of the
            // value and reading stops right after it.
            value += c;
            if (c == u'\'')
                break;
            continue;
        }
        if (c == u' ' || c == u'>')
            break;
        if (c == u'\'')
            quoted = true;
        value += c;
    }
    // The length test keeps a lone quote character from being taken for both ends of a pair.
    if (value.size() >= 2 && IsClosingDoubleQuote(value.front()) && IsClosingDoubleQuote(value.back()))
        value = value.mid(1, value.size() - 2);
    return value;
}

// True when the text from the first match up to the next equals sign is the name itself, in upper
// or lower case. A blank before the equals sign makes it false; without an equals sign the name
// has to be the last thing in the text.
bool THelperTextGenerator::HasAttributeValue(const QString& Attributes, const QString& AttName)
{
    const qsizetype at = Attributes.indexOf(AttName, 0, Qt::CaseInsensitive);
    if (at < 0 || AttName.isEmpty())
        return false;
    const qsizetype eq = Attributes.indexOf(u'=', at);
    const QString upToEquals = eq < 0 ? Attributes.mid(at) : Attributes.mid(at, eq - at);
    return SameText(upToEquals, AttName);
}

// Reads one cell from a dataset named inside a longer path. For "g.n.d[2].person.age" the first
// two parts are dropped, leaving "d[2].person.age"; the brackets give row 2, and ModelCell is
// asked for "person.age". Without brackets row 0 is used.
QString THelperTextGenerator::NestedDatasetValue(const QString& Name, TVarModel* Model, bool& Found)
{
    Found = false;
    QString rest = DropThroughDot(DropThroughDot(Name));
    int row = 0;
    const qsizetype open = rest.indexOf(u'[');
    const qsizetype dot = rest.indexOf(u'.');
    // The bracket has to stand before the next dot and after at least one character, so a bracket
    // in the node or cell part is not read as the row.
    if (open >= 1 && (dot < 0 || open < dot)) {
        const qsizetype close = rest.indexOf(u']', open);
        bool ok = false;
        // Without a closing bracket the rest of the text is tried as the number. What is not a
        // whole number gives row -1, and the method then returns before it moves the model.
        row = rest.mid(open + 1, close < 0 ? -1 : close - open - 1).toInt(&ok);
        if (!ok)
            row = -1;
    }
    rest = DropThroughDot(rest);
    if (row == -1)
        return QString();
    Model->SetCurrentGraph(row);
    return ModelCell(Model, rest, Found);
}

// Goes from the data to its group, from there to the label with the index of the data, and
// translates the label text. A missing link on the way gives an empty label.
QString THelperTextGenerator::GetQuestionLabel(TData* Data) const
{
    if (!FGroups || !Data)
        return QString();
    TGroup* group = FGroups->GetGroupByData(Data);
    if (!group)
        return QString();
    TUIInterface* label = group->GetQuestionLabelByDataIndex(Data->Index());
    if (!label)
        return QString();
    QString result;
    TranslateText(label->Text(), FDataCase, false, result);
    return result;
}

// Finds the value of a var tag in one of three ways: as a question label, as a cell in the current
// row of a dataset loop, or as data of the case, which may itself hold a dataset. The result is
// already formatted and escaped for DocType, so the caller appends it as it is.
QString THelperTextGenerator::ReplaceVar(const QString& Attributes, int CurrentLoopIteration,
                                         const QString& CurrentLoopDataSet, const QString& CurrentLoopGraph,
                                         TDocType DocType)
{
    if (!FDataCase)
        return QString();
    const QString format = GetAttributeValue(Attributes, QStringLiteral("format"));
    QString name = GetAttributeValue(Attributes, QStringLiteral("name"));
    // A leading question mark asks for the question label instead of the value. It is cut off
    // because the lookups below need the plain data name.
    const bool labelMode = name.startsWith(u'?');
    if (labelMode)
        name.remove(0, 1);

    int iteration = 0;
    TGraph* current = FDataCase->CurrentGraph();
    if (current && current->CurrentNode()) {
        Log().AddLog(ltDebug, QStringLiteral("Trying to set iteration ") + current->Name() + u'.');
        if (name.startsWith(current->Name() + u'.')) {
            iteration = current->Iteration();
            Log().AddLog(ltDebug, QStringLiteral("Found: iteration ") + QString::number(iteration));
        } else {
            // The counter of a dataset loop is a row number and not a graph iteration, so it must
            // not select an iteration here. In round 3 of a graph loop a name outside the current
            // graph gets 3, in row 3 of a dataset loop it gets 0.
            iteration = CurrentLoopDataSet.isEmpty() ? CurrentLoopIteration : 0;
        }
    }
    if (labelMode)
        iteration = 0;
    Log().AddLog(ltStandard, Format("ReplaceVars: replacing '%s'", name));

    TData* item = nullptr;
    bool modelTaken = false;
    QString modelValue;
    if (!CurrentLoopDataSet.isEmpty() && name.startsWith(CurrentLoopDataSet + u'.') && !labelMode) {
        // In a loop over "g.n.d" the name "g.n.d.person.age" leaves "person.age", the node and
        // cell to read in the row of the loop.
        const QString rest = name.mid(CurrentLoopDataSet.size() + 1);
        item = FDataCase->GetDataByName(CurrentLoopDataSet, iteration);
        TVarModel* model = item ? item->VarModel() : nullptr;
        if (model) {
            // Set before the cell is looked up, so that a missing row, node or cell gives an empty
            // text and not the raw content of the whole dataset.
            modelTaken = true;
            model->SetCurrentGraph(CurrentLoopIteration);
            const qsizetype dot = rest.indexOf(u'.');
            const QString nodeName = dot < 0 ? rest : rest.left(dot);
            const QString dataName = dot < 0 ? QString() : rest.mid(dot + 1);
            if (CurrentLoopIteration >= 0 && CurrentLoopIteration < model->GraphCount()) {
                const int node = model->GetNodeByName(nodeName);
                if (node >= 0) {
                    model->SetCurrentNode(node);
                    const int data = model->GetDataByName(QStringView(dataName));
                    if (data < 0) {
                        Log().AddLog(ltStandard, Format("ReplaceVars: not found '%s'", name));
                    } else {
                        modelValue = model->GetData(data).Value;
                        if (!format.isEmpty()) {
                            // A cell of the model is plain text. Its description, needed for
                            // precision, enumeration and boolean text, comes from the graph, node
                            // and data of the same names in the case. It stays null when one of
                            // them is missing, which DataValueToString accepts.
                            TDataDescription* description = nullptr;
                            const QString graphName = model->GetGraph(model->CurrentGraph()).Name;
                            TGraph* graph = FDataCase->GetGraphByName(graphName, 0);
                            TNode* caseNode = graph ? graph->GetNodeByName(nodeName) : nullptr;
                            TData* caseData = caseNode ? caseNode->GetDataByName(dataName) : nullptr;
                            if (caseData)
                                description = caseData->Description();
                            modelValue = DataValueToString(modelValue, description, format, DocType);
                        } else {
                            modelValue = Escaped(modelValue, DocType);
                        }
                    }
                }
            }
        }
    } else {
        const bool inLoopGraph = CurrentLoopIteration > 0 && !CurrentLoopGraph.isEmpty() &&
                                 name.startsWith(CurrentLoopGraph + u'.');
        item = FDataCase->GetDataByName(name, inLoopGraph ? CurrentLoopIteration : iteration);
        // A '<' is the cheap sign that the value may hold a dataset, so a model is asked for just
        // then.
        if (item && !labelMode && item->Value().contains(u'<')) {
            try {
                if (TVarModel* model = item->VarModel()) {
                    bool found = false;
                    modelValue = Escaped(NestedDatasetValue(name, model, found), DocType);
                    // Comes after the lookup, so an exception on the way leaves the value of the
                    // item itself in use. A cell that is simply not found gives an empty text
                    // instead.
                    modelTaken = true;
                }
            } catch (const std::exception&) {
                modelTaken = false;
                modelValue.clear();
            }
        }
    }

    if (!item) {
        Log().AddLog(ltStandard, Format("ReplaceVars: data not found '%s'", name));
        return QString();
    }
    // Answered before the status test, so the label of a question is written even while its data
    // has no accepted status.
    if (labelMode)
        return Escaped(GetQuestionLabel(item), DocType);
    if (!IsAcceptedStatus(item->Status())) {
        Log().AddLog(ltStandard,
                     Format("ReplaceVars: data found '%s',  (%s) status NOT okay", name, QString()));
        return QString();
    }
    // A model value has been escaped above, and a second pass through DataValueToString would
    // escape it again.
    const QString result =
        modelTaken ? modelValue : DataValueToString(item->Value(), item->Description(), format, DocType);
    Log().AddLog(ltStandard, Format("ReplaceVars: data found '%s', (%s) status okay", name, result));
    return result;
}

// Copies the holder's text and puts LineBreak in place of each kind of line break: the two
// characters backslash and n, a CR LF pair and a single LF.
void THelperTextGenerator::ApplyHolderText(const TTextFragmentHolder* Holder, const QString& LineBreak,
                                           QString& Result, bool& Found)
{
    Result = Holder->Value();
    Result.replace(QLatin1String("\\n"), LineBreak);
    // The pair goes before the single LF, otherwise the CR of each pair would stay behind in the
    // text.
    Result.replace(QLatin1String("\r\n"), LineBreak);
    Result.replace(u'\n', LineBreak);
    Found = true;
}

// Looks for a fragment in up to three steps: the exact iteration of the loop, then iteration 0
// from another graph, then, outside loops, any iteration. The loops do not stop at a match, so in
// the later steps the last matching holder wins.
QString THelperTextGenerator::ReplaceTextFragment(const QString& Attributes, int CurrentLoopIteration,
                                                  const QString& CurrentLoopDataSet,
                                                  const QString& CurrentLoopGraph, TDocType DocType)
{
    if (!FDataCase)
        return QString();
    // The braces end the RTF control word. Without them the letters after a break would be read as
    // part of its name.
    const QString lineBreak = DocType == dtRTF ? QStringLiteral("{\\par}") : LineBreakText(DocType);
    const QString id = AnsiLowerCase(GetAttributeValue(Attributes, QStringLiteral("name")));
    QString result;
    bool found = false;
    if (!FTextOutputList)
        return result;
    auto use = [&](const TTextFragmentHolder* h, const char* Message) {
        Log().AddLog(ltDebug, Format(Message, h->Description(), h->Iteration(), h->Value()));
        // While escaping is on, breaks travel as the mark and get their real text after Escaped
        // has run. Otherwise the <br/> of a break would come out as &lt;br/&gt;.
        ApplyHolderText(h, FEscapeValues ? QString(BreakMark) : lineBreak, result, found);
    };
    for (const auto& h : *FTextOutputList)
        if (h->Iteration() == CurrentLoopIteration && h->Description() == id)
            use(h.get(), "using holder %s[%d] : %s");
    // In later rounds of a loop, a fragment that was made once outside the loop graph may be
    // repeated. One from the loop graph itself is passed over, since its iteration 0 belongs to
    // the first round.
    if (!found && CurrentLoopIteration > 0)
        for (const auto& h : *FTextOutputList)
            if (h->Iteration() == 0 && h->Description() == id && h->CalledFrom() != CurrentLoopGraph)
                use(h.get(), "Backup: using holder %s[%d] : %s");
    if (!found && CurrentLoopIteration == 0 && CurrentLoopDataSet.isEmpty() && CurrentLoopGraph.isEmpty())
        for (const auto& h : *FTextOutputList)
            if (h->Description() == id)
                use(h.get(), "Panic, no loops and no iteration 0: using holder %s[%d] : %s");
    if (FEscapeValues)
        result = Escaped(result, DocType).replace(BreakMark, lineBreak);
    if (!found)
        Log().AddLog(ltDebug, Format("NOT FOUND: textfragment %s[%d] (dataset %s, graph %s)", id,
                                     CurrentLoopIteration, CurrentLoopDataSet, CurrentLoopGraph));
    return result;
}

// Decides whether the content of a block is written. Data that is missing or has no accepted
// status hides the block; with accepted data a value and a condition must both hold, and a block
// with neither is shown.
bool THelperTextGenerator::CheckBlock(const QString& Attributes, int CurrentLoopIteration,
                                      const QString& CurrentLoopDataSet, const QString& CurrentLoopGraph,
                                      bool CaseInsensitive)
{
    if (!FDataCase)
        return true;
    const QString switchName = GetAttributeValue(Attributes, QStringLiteral("switch"));
    const bool hasValue = HasAttributeValue(Attributes, QStringLiteral("value"));
    const bool hasCondition = HasAttributeValue(Attributes, QStringLiteral("condition"));
    QString condition;
    QString expected;
    bool negated = false;
    if (hasCondition) {
        condition = GetAttributeValue(Attributes, QStringLiteral("condition"));
        // GetAttributeValue leaves the single quotes on, so 'x > 5' has to lose them before the
        // condition is split into tokens.
        if (condition.startsWith(u'\''))
            condition.remove(0, 1);
        if (condition.endsWith(u'\''))
            condition.chop(1);
    }
    // Both attributes are read, so that a block with both tests both.
    if (hasValue) {
        expected = GetAttributeValue(Attributes, QStringLiteral("value"));
        if (expected.startsWith(u'\''))
            expected.remove(0, 1);
        // The opening quote has to be gone before this test can see the exclamation mark: '!yes'
        // becomes a negated test against yes.
        if (expected.startsWith(u'!')) {
            negated = true;
            expected.remove(0, 1);
        }
        if (expected.endsWith(u'\''))
            expected.chop(1);
    }
    Log().AddLog(ltDebug,
                 Format("Getting block '%s', with value '%s'", switchName, hasValue ? expected : condition));

    TData* item = nullptr;
    QString blockValue;
    if (!CurrentLoopDataSet.isEmpty() && switchName.startsWith(CurrentLoopDataSet + u'.')) {
        item = FDataCase->GetDataByName(CurrentLoopDataSet, 0);
        if (item)
            if (TVarModel* model = item->VarModel()) {
                model->SetCurrentGraph(CurrentLoopIteration);
                bool found = false;
                const QString value = ModelCell(model, switchName.mid(CurrentLoopDataSet.size() + 1), found);
                // A cell that is not found leaves the block value empty, and the tests below then
                // compare with an empty text.
                if (found)
                    blockValue = value;
            }
    }
    // Also reached in a dataset loop when the dataset itself is not in the case; the full name is
    // then tried as ordinary data.
    if (!item) {
        const bool inLoopGraph = CurrentLoopIteration > 0 && !CurrentLoopGraph.isEmpty() &&
                                 switchName.startsWith(CurrentLoopGraph + u'.');
        item = FDataCase->GetDataByName(switchName, inLoopGraph ? CurrentLoopIteration : 0);
        if (!item) {
            Log().AddLog(ltError, Format("data %s not found", switchName));
        } else {
            blockValue = item->Value();
            if (blockValue.contains(u'<')) {
                try {
                    if (TVarModel* model = item->VarModel()) {
                        bool found = false;
                        const QString value = NestedDatasetValue(switchName, model, found);
                        // When the path leads to no cell the item's own value is kept, unlike in
                        // ReplaceVar, which writes an empty text then.
                        if (found)
                            blockValue = value;
                    }
                } catch (const std::exception&) {
                    // An unresolved name leaves the item's own value.
                }
            }
        }
    }
    if (CaseInsensitive)
        blockValue = AnsiLowerCase(blockValue);

    if (!item) {
        Log().AddLog(ltDebug, QStringLiteral("block switch: data NOT found"));
        return false;
    }
    if (!IsAcceptedStatus(item->Status())) {
        Log().AddLog(ltDebug, QStringLiteral("block switch: data found, but not okay"));
        return false;
    }
    Log().AddLog(ltDebug, QStringLiteral("block switch: data found and okay"));
    // Fails when equality and negation agree. With data "yes", a block for yes compares true with
    // false and goes on, while a block for !yes compares true with true and is hidden.
    if (hasValue && (blockValue == expected) == negated)
        return false;
    if (hasCondition)
        return EvaluateCondition(condition, blockValue);
    return true;
}

// Splits the condition into tokens, puts Value in the place of x and works through groups of three
// from left to right. With value 7, "x >= 5 AND x < 10" becomes 7 >= 5, which is true, and then 7
// < 10, so the result is true.
bool THelperTextGenerator::EvaluateCondition(const QString& Condition, const QString& Value) const
{
    QStringList tokens;
    QString current;
    auto endToken = [&]() {
        QString t = Trim(current);
        current.clear();
        if (t.startsWith(u'"'))
            t.remove(0, 1);
        if (t.endsWith(u'"'))
            t.chop(1);
        if (!Trim(t).isEmpty())
            tokens << t;
    };
    bool quoted = false;
    for (qsizetype i = 0; i < Condition.size(); ++i) {
        const QChar c = Condition[i];
        if (c == u'<' || c == u'=' || c == u'>') {
            endToken();
            QString op(c);
            // Two-character operators are read as one token, and no blanks are needed around them:
            // x>=5 gives x, >= and 5.
            if (i + 1 < Condition.size() && (Condition[i + 1] == u'>' || Condition[i + 1] == u'=')) {
                op += Condition[i + 1];
                ++i;
            }
            tokens << op;
        } else if (c == u'"') {
            quoted = !quoted;
            current += c;
        } else if (c == u' ' && !quoted) {
            endToken();
        } else {
            current += c;
        }
    }
    endToken();
    // Done after the splitting, so a value with blanks or operator characters in it stays one
    // operand, and an empty value still takes its place in the group of three.
    for (QString& t : tokens)
        if (SameText(t, QStringLiteral("x")))
            t = Value;

    // The starting value is also the answer when there are fewer than three tokens, so an empty
    // condition holds.
    bool result = true;
    bool orConnective = false;
    while (tokens.size() >= 3) {
        // There is no precedence between the connectives. With value 3, "x = 3 OR x = 4 AND x = 5"
        // is true after the second comparison and false after the third.
        if (!orConnective)
            result = result ? CompareValues(tokens[0], tokens[1], tokens[2]) : false;
        else
            result = result ? true : CompareValues(tokens[0], tokens[1], tokens[2]);
        tokens.erase(tokens.begin(), tokens.begin() + 3);
        if (!tokens.isEmpty()) {
            // Upper-case OR is the one word recognised here; another word in this place joins the
            // comparisons as "and".
            orConnective = tokens.front() == u"OR";
            tokens.removeFirst();
        }
    }
    return result;
}

// Compares as numbers when both sides are numbers, so 10 is greater than 9, and otherwise as
// lower-cased text in the order of the locale. An unknown operator gives false. FDataCase must be
// set; CheckBlock has already returned when there is none.
bool THelperTextGenerator::CompareValues(const QString& Left, const QString& Operator,
                                         const QString& Right) const
{
    int order = 0;
    if (IsFloatStr(Left, FDataCase->FormatSettings()) && IsFloatStr(Right, FDataCase->FormatSettings())) {
        const double l = StrToFloatLenient(Left);
        const double r = StrToFloatLenient(Right);
        order = l < r ? -1 : (l > r ? 1 : 0);
    } else {
        order = QString::localeAwareCompare(AnsiLowerCase(Left), AnsiLowerCase(Right));
    }
    if (Operator == u"=")
        return order == 0;
    if (Operator == u"<")
        return order < 0;
    if (Operator == u"<=")
        return order <= 0;
    if (Operator == u">")
        return order > 0;
    if (Operator == u">=")
        return order >= 0;
    if (Operator == u"<>")
        return order != 0;
    return false;
}

// Makes the output text of a value: boolean text first, then line breaks, then the steps of the
// format from left to right, and escaping last. A null Description is allowed; the value is then
// not treated as boolean.
QString THelperTextGenerator::DataValueToString(const QString& AValue, TDataDescription* Description,
                                                const QString& AFormat, TDocType DocType)
{
    QorAssert(FDataCase != nullptr, QStringLiteral("Assertion failed: no data case (uTextGenerator)"));
    QString result = AValue;
    if (Description && Description->BaseType() == dtBoolean)
        result = AValue == u"1" ? QStringLiteral("waar") : QStringLiteral("niet waar");

    // Escaped values keep a mark for each line break until the format has run, so that case
    // changes cannot touch the escapes and the markup characters of the line-break text stay.
    const QString lineBreak = FEscapeValues ? QString(BreakMark) : LineBreakText(DocType);
    result.replace(QLatin1String("\\n"), lineBreak);
    result.replace(QLatin1String("\r\n"), lineBreak);
    result.replace(u'\n', lineBreak);
    if (DocType == dtRTF && !FEscapeValues)
        result.replace(QLatin1String("\\par"), QStringLiteral("\\par\r\n"));
    auto finished = [&](const QString& Text) {
        if (!FEscapeValues)
            return Text;
        // For RTF the line end after \par closes the control word, so the following text cannot
        // run into it. This gives the same break as the branch above for unescaped values.
        const QString breakText =
            DocType == dtRTF ? LineBreakText(DocType) + QStringLiteral("\r\n") : LineBreakText(DocType);
        return Escaped(Text, DocType).replace(BreakMark, breakText);
    };

    if (AFormat.isEmpty())
        return finished(result);
    // Each token works on the result of the one before it, so their order matters. A token that
    // matches no branch leaves the text as it is.
    const QStringList tokens = AFormat.split(u':');
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const bool last = i == tokens.size() - 1;
        const QString token = last ? Trim(tokens[i]) : tokens[i];
        if (token == u"datades") {
            // All that follows datades, colons included, is the name of the description to search
            // in. The lookup uses the original AValue, because the result may already carry
            // boolean text or changes from earlier tokens.
            const QString rest = tokens.mid(i + 1).join(u':');
            result = EnumerationText(Description, AValue, rest);
        } else if (token == u"dtformat") {
            result = DateText(result);
        } else if (token == u"l") {
            result = AnsiLowerCase(result);
        } else if (token == u"U" || token == u"u") {
            result = AnsiUpperCase(result);
        } else if (token == u"u1") {
            result = UpFirstLetters(result, false);
        } else if (token == u"a1") {
            result = UpFirstLetters(result, true);
        } else if (token.startsWith(u'N') || token.startsWith(u'n')) {
            try {
                FormatNumber(token, result, Description);
            } catch (const std::exception&) {
                // After an exception the value goes back to the original text, and later tokens
                // continue with that.
                result = AValue;
                Log().AddLog(ltError,
                             Format("SOMETHING WENT VERY WRONG IN CONVERTING %s (value %s)", AValue, result));
            }
        }
    }
    return finished(result);
}

// Writes a number in the notation the token describes. For 1234.5 and N.,2 the digit gives two
// decimals and the token becomes N.,- so the first result is "1.234,-"; the dash then makes way
// for "50", which gives "1.234,50".
void THelperTextGenerator::FormatNumber(const QString& Format, QString& Value, TDataDescription* Description)
{
    QString integerPart, fraction;
    SplitNumber(Value, integerPart, fraction);
    QString format = Format.toUpper();
    int decimals = -1;
    // isDigit also accepts digits of other scripts, for which subtracting '0' would not give 0 to
    // 9, hence the ASCII limit.
    if (!format.isEmpty() && format.back().isDigit() && format.back().unicode() < 128) {
        decimals = format.back().unicode() - '0';
        format.back() = u'-';
    }
    QString result;
    if (format == u"N,")
        result = GroupThousands(integerPart, u',');
    else if (format == u"N.")
        result = GroupThousands(integerPart, u'.');
    else if (format == u"N.,")
        result = GroupThousands(integerPart, u'.') + u',' + PadDecimals(fraction, Description);
    else if (format == u"N_,")
        result = integerPart + u',' + PadDecimals(fraction, Description);
    else if (format == u"N,.")
        result = GroupThousands(integerPart, u',') + u'.' + PadDecimals(fraction, Description);
    else if (format == u"N_.")
        result = integerPart + u'.' + PadDecimals(fraction, Description);
    else if (format == u"N.,-")
        result = GroupThousands(integerPart, u'.') + QStringLiteral(",-");
    else if (format == u"N_,-")
        result = integerPart + QStringLiteral(",-");
    else if (format == u"N,.-")
        result = GroupThousands(integerPart, u',') + QStringLiteral(".-");
    else if (format == u"N_.-")
        result = integerPart + QStringLiteral(".-");
    else
        result = Value;
    // Decimals are cut off and not rounded: 2.789 with two decimals ends in 78. Missing digits are
    // filled with zeros. A dash written in the token itself stays, because decimals is still -1
    // then.
    if (decimals >= 0 && result.endsWith(u'-')) {
        result.chop(1);
        result += fraction.left(decimals).leftJustified(decimals, u'0');
    }
    // With zero decimals, or an empty fraction, the separator is left at the end: "1.234," becomes
    // "1.234".
    if (result.endsWith(u'.') || result.endsWith(u','))
        result.chop(1);
    Value = result;
}

// Splits a number into signed integer digits and fraction digits. For -0.25 the integer part is
// "-0" and the fraction "25".
void THelperTextGenerator::SplitNumber(const QString& ValueText, QString& IntegerPart, QString& Fraction)
{
    const double value = StrToFloatLenient(ValueText);
    Fraction.clear();
    // A whole number gets an empty fraction even when the text has zeros behind the separator, so
    // 5.00 gives "5". Zeros come back through the padding in FormatNumber.
    if (value == std::trunc(value)) {
        IntegerPart = FloatToFixed(value, 0);
        return;
    }
    // Sign, integer digits and fraction come from the text, so that values between -1 and 0
    // keep their sign and their fraction.
    IntegerPart = FloatToFixed(std::trunc(std::fabs(value)), 0);
    if (value < 0)
        IntegerPart.prepend(u'-');
    const QString text = Trim(ValueText);
    // The dot is tried first and the comma second, so either can mark the decimals. The digits are
    // copied up to the first character that is not an ASCII digit.
    qsizetype separator = text.indexOf(u'.');
    if (separator < 0)
        separator = text.indexOf(u',');
    if (separator < 0)
        return;
    for (qsizetype i = separator + 1; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i)
        Fraction += text[i];
}

QString THelperTextGenerator::GroupThousands(const QString& Digits, QChar Separator)
{
    // The sign is set aside because it would count as a digit: -123456 would otherwise become
    // "-.123.456".
    const bool negative = Digits.startsWith(u'-');
    QString out = negative ? Digits.mid(1) : Digits;
    // Going from right to left keeps the positions still to come valid after an insert. Stopping
    // at 0 keeps a separator from the front, so 123456 becomes "123.456".
    for (qsizetype i = out.size() - 3; i > 0; i -= 3)
        out.insert(i, Separator);
    return negative ? u'-' + out : out;
}

QString THelperTextGenerator::PadDecimals(const QString& Fraction, TDataDescription* Description)
{
    if (!Description)
        return Fraction;
    // Fills up and does not cut: with precision 2, "5" becomes "50" and "567" stays "567".
    return Fraction.leftJustified(Description->Precision(), u'0');
}

QString THelperTextGenerator::EnumerationText(TDataDescription* Description, const QString& Value,
                                              const QString& DescriptionName)
{
    TDataDescription* description = Description;
    if (!DescriptionName.isEmpty()) {
        // A given name replaces the description of the data altogether, so an unknown name gives
        // an empty text and no fallback. If several descriptions share the name, the last one is
        // used.
        description = nullptr;
        for (TDataDescription* candidate : FDataCase->AllDataDescriptions())
            if (candidate && candidate->Name() == DescriptionName)
                description = candidate;
    }
    if (!description || !description->Enumeration())
        return QString();
    return description->Enumeration()->ValueByName(Value);
}

QString THelperTextGenerator::Escaped(const QString& Value, TDocType DocType) const
{
    return FEscapeValues ? EscapeMarkup(Value, DocType) : Value;
}

// A number is taken as a date value, and other text is parsed with the settings of the data case.
// Text that is no date comes back unchanged. The date is written with FormatSettings(), not with
// the settings of the case.
QString THelperTextGenerator::DateText(const QString& Value)
{
    const TFormatSettings& caseSettings = FDataCase->FormatSettings();
    TDateTime date = 0;
    if (IsFloatStr(Value, caseSettings))
        date = StrToFloat(Value, caseSettings);
    else if (Value.isEmpty())
        return QString();
    else if (!TryStrToDateTime(Value, date, caseSettings))
        return Value;
    return FormatDateTime(QStringLiteral("d mmmm yyyy"), date, FormatSettings());
}

// ---------------------------------------------------------------------------------------

TTextGenerator::TTextGenerator()
    : FHTG(std::make_unique<THelperTextGenerator>()), FText(std::make_unique<TStringList>())
{
    FHTG->SetEscapeValues(true);
    // The bottom entry stands for "in no loop". LoopFor and GenerateNode read FLoops.back()
    // without a test, so the stack must not become empty.
    FLoops.emplace_back();
}

TTextGenerator::~TTextGenerator() = default;

void TTextGenerator::SetDataCase(TDataCase* Value)
{
    // Kept on both sides: the tree walk and the fragment collection read this pointer, the helper
    // reads its own.
    FDataCase = Value;
    FHTG->SetDataCase(Value);
}

void TTextGenerator::SetGroups(TmodGroups* Value)
{
    FGroups = Value;
    FHTG->SetGroups(Value);
}

bool TTextGenerator::EscapeValues() const
{
    return FHTG->EscapeValues();
}

void TTextGenerator::SetEscapeValues(bool Value)
{
    FHTG->SetEscapeValues(Value);
}

void TTextGenerator::Convert(TStringList& AText)
{
    *FText = AText;
    // If this throws, the copy back is not reached and the caller's list keeps its text.
    Convert();
    AText = *FText;
}

void TTextGenerator::Convert()
{
    // Declared before the release object, so it is destroyed after it. On each way out, exceptions
    // included, the pointers to this list are cleared while it still exists.
    TTextFragmentHolders holders;
    FTextOutputList = &holders;
    FHTG->SetTextOutputlist(&holders);
    struct TRelease {
        TTextGenerator* G;
        ~TRelease()
        {
            G->FHTG->SetTextOutputlist(nullptr);
            G->FTextOutputList = nullptr;
            // The set holds addresses of nodes from the tree of this call. Left in place, they
            // could match nodes of a later tree that happen to get the same addresses.
            G->FAttributeNodes.clear();
            G->FLoops.assign(1, TLoopState());
        }
    } release{this};

    QString text;
    for (int i = 0; i < FText->Count(); ++i)
        text += FText->Strings(i) + QStringLiteral("\r\n");
    FLoops.assign(1, TLoopState());

    TSourceTreeNodes tree;
    TSourceTreeNode* root = tree.Add(nullptr, QStringLiteral("mainhtml"), sn_NIL);
    int index = 0;
    ParseHTML(text, index, static_cast<int>(text.size()), root);
    CollectTextOutputs(FDataCase, holders);

    // A template is one element; whatever follows it at the top level is not written.
    QString output;
    // Item(0) is the first node of whatever kind, so the template has to begin with its element.
    if (root->Count() > 0)
        GenerateNode(output, QString(), dtHTML, root->Item(0));
    FText->SetText(output);
}

// Reads the content of SourceNode from Index until its closing tag or the end of the text, calling
// itself for each element with content. On return Index is just past what was read, and the caller
// goes on from there.
void TTextGenerator::ParseHTML(const QString& AText, int& Index, int ALength, TSourceTreeNode* SourceNode)
{
    TSourceTreeNodes* tree = SourceNode->Owner();
    const qsizetype length = std::min<qsizetype>(ALength, AText.size());
    qsizetype pos = Index;
    while (true) {
        const qsizetype open = AText.indexOf(u'<', pos);
        if (open < 0 || open >= length) {
            // The rest of the text, without the text's final line break, even when blank.
            QString rest = AText.mid(pos, length - pos);
            if (length == AText.size() && rest.endsWith(QLatin1String("\r\n")))
                rest.chop(2);
            tree->Add(SourceNode, rest, sn_NIL);
            Index = static_cast<int>(length);
            return;
        }
        QString before = AText.mid(pos, open - pos);
        // Line breaks and blank stretches between tags are layout of the template and are dropped;
        // GenerateNode writes its own line breaks and indents.
        before.remove(QLatin1String("\r\n"));
        if (!Trim(before).isEmpty())
            tree->Add(SourceNode, before, sn_NIL);

        if (QStringView(AText).mid(open, length - open).startsWith(u"<!--")) {
            // A comment is kept whole, so tags inside it are not parsed. The search starts after
            // the opening mark, whose own dashes could otherwise count as the end. An unclosed
            // comment runs to the end of the text.
            const qsizetype close = AText.indexOf(QLatin1String("-->"), open + 4);
            const qsizetype end = close < 0 || close + 3 > length ? length : close + 3;
            tree->Add(SourceNode, AText.mid(open, end - open), sn_NIL);
            pos = end;
            continue;
        }

        qsizetype nameEnd = open + 1;
        while (nameEnd < length && AText[nameEnd] != u'>' && AText[nameEnd] != u' ')
            ++nameEnd;
        const QString name = AText.mid(open, nameEnd - open);
        QString attributes;
        qsizetype tagEnd = nameEnd;
        if (nameEnd < length && AText[nameEnd] == u' ') {
            // A '>' inside single quotes belongs to the attributes, as in condition='x > 5', and
            // must not end the tag.
            bool quoted = false;
            tagEnd = nameEnd + 1;
            while (tagEnd < length && (quoted || AText[tagEnd] != u'>')) {
                if (AText[tagEnd] == u'\'')
                    quoted = !quoted;
                ++tagEnd;
            }
            attributes = AText.mid(nameEnd + 1, tagEnd - nameEnd - 1);
        }
        pos = std::min(tagEnd + 1, length);

        if (name.startsWith(QLatin1String("</"))) {
            const QString closing = name + u'>';
            QString closed = closing;
            // "</loop>" without its slash is "<loop>", which has to equal the text of the open
            // element, upper and lower case included.
            closed.remove(1, 1);
            if (closed == SourceNode->Text()) {
                Index = static_cast<int>(pos);
                return;
            }
            SourceNode->SetText(QStringLiteral("ERROR: ") + SourceNode->Text());
            TSourceTreeNode* first = SourceNode->Item(0);
            const QString elementAttributes = IsAttributeNode(first) ? first->Text() : QString();
            RaiseEngineError(TEngineError::e1039ElementEnd, SourceNode->Text(), elementAttributes, closing);
        }

        TSourceTreeNode* element = tree->Add(SourceNode, name + u'>', sn_NIL);
        // A slash at the end of the tag means no content. An element without it is read until its
        // closing tag, so a line break has to be written as <br/> in the template.
        const bool hasContent = attributes.isEmpty() ? !name.endsWith(u'/') : !attributes.endsWith(u'/');
        if (!attributes.isEmpty())
            FAttributeNodes.insert(tree->Add(element, u'#' + attributes, sn_NIL));
        if (hasContent) {
            int inner = static_cast<int>(pos);
            ParseHTML(AText, inner, static_cast<int>(length), element);
            pos = inner;
        }
    }
}

bool TTextGenerator::IsAttributeNode(const TSourceTreeNode* Node) const
{
    return Node && FAttributeNodes.count(Node) > 0;
}

// Searches from the innermost loop outwards for one whose dataset or graph name begins Name, so a
// tag in an inner loop can still read the row of an outer one. When none matches, the innermost
// loop is used.
const TTextGenerator::TLoopState& TTextGenerator::LoopFor(const QString& Name) const
{
    for (auto it = FLoops.rbegin(); it != FLoops.rend(); ++it) {
        const QString& prefix = it->DataSet.isEmpty() ? it->Graph : it->DataSet;
        if (!prefix.isEmpty() && Name.startsWith(prefix + u'.'))
            return *it;
    }
    return FLoops.back();
}

void TTextGenerator::GenerateChildren(QString& Output, const QString& Indent, TDocType DocType,
                                      TSourceTreeNode* Node)
{
    for (int i = 0; i < Node->Count(); ++i)
        if (!IsAttributeNode(Node->Item(i)))
            GenerateNode(Output, Indent, DocType, Node->Item(i));
}

void TTextGenerator::GenerateNode(QString& Output, const QString& Indent, TDocType DocType,
                                  TSourceTreeNode* Node)
{
    if (!FDataCase || !Node)
        return;
    // Lower case for comparison only, so engine tags may be written in either case; other elements
    // are copied from the unchanged text.
    const QString tag = Node->Text().toLower();
    const bool engineTag =
        tag == u"<var>" || tag == u"<textfragment>" || tag == u"<block>" || tag == u"<loop>";
    if (engineTag) {
        TSourceTreeNode* first = Node->Item(0);
        // An engine tag without attributes writes nothing, and its content is skipped with it.
        if (!IsAttributeNode(first))
            return;
        const QString attributes = u' ' + first->Text().mid(1);
        if (tag == u"<var>") {
            const TLoopState& loop =
                LoopFor(THelperTextGenerator::GetAttributeValue(attributes, QStringLiteral("name")));
            Output += FHTG->ReplaceVar(attributes, loop.Iteration, loop.DataSet, loop.Graph, DocType);
        } else if (tag == u"<textfragment>") {
            // A fragment name is not matched against loop names as a var or switch is, so the
            // innermost loop applies.
            const TLoopState& loop = FLoops.back();
            Output +=
                FHTG->ReplaceTextFragment(attributes, loop.Iteration, loop.DataSet, loop.Graph, DocType);
        } else if (tag == u"<block>") {
            const TLoopState& loop =
                LoopFor(THelperTextGenerator::GetAttributeValue(attributes, QStringLiteral("switch")));
            // The loop reference is used up here, before the children are generated, as they can
            // push and pop entries of FLoops.
            if (FHTG->CheckBlock(attributes, loop.Iteration, loop.DataSet, loop.Graph, false))
                GenerateChildren(Output, Indent + QStringLiteral("  "), DocType, Node);
        } else {
            GenerateLoop(Output, Indent, DocType, Node, attributes);
        }
        return;
    }

    // Elements and comments start on a new line with the indent, while text continues directly
    // behind what is already written.
    if (Node->Text().startsWith(u'<'))
        Output += QStringLiteral("\r\n") + Indent + Node->Text();
    else
        Output += Node->Text();
    if (Node->Count() == 0)
        return;
    TSourceTreeNode* first = Node->Item(0);
    // The output still ends with the '>' of this tag, so the attributes go in front of it: "<p>"
    // with class=a becomes "<p class=a>". This has to come before the children are written.
    if (IsAttributeNode(first))
        Output.insert(Output.size() - 1, u' ' + first->Text().mid(1));
    GenerateChildren(Output, Indent + QStringLiteral("  "), DocType, Node);
    QString closing = Node->Text();
    closing.insert(1, u'/');
    Output += QStringLiteral("\r\n") + Indent + closing;
}

// Writes the content once for each iteration of a graph or each visible row of a dataset. A graph
// attribute takes precedence over a dataset attribute.
void TTextGenerator::GenerateLoop(QString& Output, const QString& Indent, TDocType DocType,
                                  TSourceTreeNode* Node, const QString& Attributes)
{
    // Each loop has its own state, so an inner loop leaves the outer one where it was.
    const QString childIndent = Indent + QStringLiteral("  ");
    const QString graph = THelperTextGenerator::GetAttributeValue(Attributes, QStringLiteral("graph"));
    if (!graph.isEmpty()) {
        FLoops.emplace_back();
        FLoops.back().Graph = graph;
        Log().AddLog(ltDebug, QStringLiteral("Looping over graph ") + Attributes);
        // Counts up until the case has no graph with that iteration, so a gap in the numbering
        // ends the loop. Inner loops remove their own entry, so back() is this loop again after
        // the children.
        while (FDataCase->HasGraphByName(graph, FLoops.back().Iteration)) {
            GenerateChildren(Output, childIndent, DocType, Node);
            ++FLoops.back().Iteration;
        }
        // Not reached when a child throws; the release object in Convert resets the stack then.
        FLoops.pop_back();
        return;
    }
    const QString dataSet = THelperTextGenerator::GetAttributeValue(Attributes, QStringLiteral("dataset"));
    FLoops.emplace_back();
    FLoops.back().DataSet = dataSet;
    Log().AddLog(ltDebug, QStringLiteral("Looping over dataset ") + Attributes);
    // Without the data or its model the loop writes nothing.
    TData* item = FDataCase->GetDataByName(dataSet, 0);
    TVarModel* model = item ? item->VarModel() : nullptr;
    FLoops.back().VarModel = model;
    if (model)
        for (int row = 0; row < model->GraphCount(); ++row) {
            // The row index itself is the iteration, and hidden rows keep their number, so
            // ReplaceVar and CheckBlock select the same row in the model. They move the model's
            // position, which is why the loop counts for itself.
            FLoops.back().Iteration = row;
            if (model->GetGraph(row).TupleVisibility == tvVisible)
                GenerateChildren(Output, childIndent, DocType, Node);
        }
    FLoops.pop_back();
}
