/*
 * Turns the results of a data case into text for RTF, HTML or Word templates. CollectTextOutputs
 * first gathers the fragments on the case's path into holders; the generator then handles one tag
 * at a time, from the tag's raw attribute text plus the loop position it stands in. A tag yields a
 * data value, a collected fragment, or a yes or no for a conditional block. Values pass through
 * DataValueToString, which escapes and breaks lines before it applies format tokens. Lookups in a
 * variable model work through its current graph and node, so these must be selected before a cell
 * is read.
 */
#include "QorEngine/uTextGenerator.h"

#include "QorEngine/dmGroups.h"
#include "QorEngine/uDataCase.h"
#include "QorEngine/uModelDefinitions.h"
#include "QorEngine/uNamePaths.h"
#include "common/qorlib.h"
#include "common/uLog.h"

#include <QStringList>
#include <cmath>

namespace {

// The RTF form is the bare control word. It would run on into letters that follow it, so users of
// this text have to add a delimiter themselves.
QString LineBreakText(TDocType DocType)
{
    switch (DocType) {
    case dtRTF: return QStringLiteral("\\par");
    case dtHTML: return QStringLiteral("<br/>");
    case dtWord: return QStringLiteral("{qor:br/}");
    }
    return QString();
}

// Appends C, or its escaped form when the output kind reads it as markup.
void AppendEscaped(QString& Out, QChar C, TDocType DocType)
{
    switch (DocType) {
    case dtRTF:
        // RTF escapes by prefix, so the character itself is still appended at the end. The HTML
        // cases return early because the entity replaces the character.
        if (C == u'\\' || C == u'{' || C == u'}')
            Out += u'\\';
        break;
    case dtHTML:
        if (C == u'&') {
            Out += QLatin1String("&amp;");
            return;
        }
        if (C == u'<') {
            Out += QLatin1String("&lt;");
            return;
        }
        if (C == u'>') {
            Out += QLatin1String("&gt;");
            return;
        }
        if (C == u'"') {
            Out += QLatin1String("&quot;");
            return;
        }
        break;
    case dtWord: break;
    }
    Out += C;
}

QString EscapeText(const QString& Text, TDocType DocType)
{
    QString out;
    out.reserve(Text.size() + 8);
    for (QChar c : Text)
        AppendEscaped(out, c, DocType);
    return out;
}

// Escapes and puts in the line breaks ("\n", CR LF, LF) in one pass, so that the backslash of a
// "\n" is still read as a line break and an escaped backslash never looks like one.
QString EscapeWithLineBreaks(const QString& Text, TDocType DocType, const QString& LineBreak)
{
    QString out;
    out.reserve(Text.size() + 8);
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        // At the last character next is a null character, so a trailing backslash or CR forms no
        // pair and is written as ordinary text.
        const QChar next = i + 1 < Text.size() ? Text[i + 1] : QChar();
        if ((c == u'\\' && next == u'n') || (c == u'\r' && next == u'\n')) {
            out += LineBreak;
            // The second half of the pair is consumed here. Typed as a, backslash, n, b, the text
            // becomes a, one line break, b, with no stray n.
            ++i;
        } else if (c == u'\n') {
            out += LineBreak;
        } else {
            AppendEscaped(out, c, DocType);
        }
    }
    return out;
}

// The line break inside a value; in RTF a CR LF follows, so that the result reads as lines.
QString ValueLineBreak(TDocType DocType)
{
    return DocType == dtRTF ? QStringLiteral("\\par\r\n") : LineBreakText(DocType);
}

// The first character, and with AfterBlanks every character after a blank, "a".."z" only.
QString UpFirstLetters(const QString& Text, bool AfterBlanks)
{
    // Texts of zero or one character come back unchanged, which also keeps out[0] within range.
    if (Text.size() <= 1)
        return Text;
    QString out = Text;
    out[0] = UpCaseChar(out[0]);
    if (AfterBlanks)
        for (qsizetype i = 1; i < out.size(); ++i)
            if (out[i - 1] == u' ')
                out[i] = UpCaseChar(out[i]);
    return out;
}

// The statuses whose value may appear in a document. For other statuses ReplaceVar gives empty
// text and CheckBlock drops the block.
bool IsAcceptedStatus(TDataStatus Status)
{
    return Status == dsInferred || Status == dsInterfacedWait || Status == dsInterfacedPass;
}

// Accepts the straight quote and the right curly quote. GetAttributeValue tests both ends of a
// value with it, so the curly form is recognised when the same mark stands at the front and the
// back.
bool IsClosingDoubleQuote(QChar C)
{
    return C == u'"' || C == QChar(0x201D);
}

// The cell "node.cell" of the model's current row; Found false when the node or the cell is
// missing or the row lies beyond the model.
QString ModelCell(TVarModel* Model, const QString& NodeAndData, bool& Found)
{
    Found = false;
    // Callers select the row without checking it, so a row number that is negative or past the end
    // is turned away here.
    if (Model->CurrentGraph() < 0 || Model->CurrentGraph() >= Model->GraphCount())
        return QString();
    const qsizetype dot = NodeAndData.indexOf(u'.');
    const QString nodeName = dot < 0 ? NodeAndData : NodeAndData.left(dot);
    const QString dataName = dot < 0 ? QString() : NodeAndData.mid(dot + 1);
    const int node = Model->GetNodeByName(nodeName);
    if (node < 0)
        return QString();
    // GetDataByName and GetData take no node argument, so the node has to be made current before
    // either is called. The selection stays in the model after the return.
    Model->SetCurrentNode(node);
    const int data = Model->GetDataByName(QStringView(dataName));
    if (data < 0)
        return QString();
    // Set only once the cell is located, so that an empty cell (Found true) can be told from a
    // missing one (Found false).
    Found = true;
    return Model->GetData(data).Value;
}

// The text after the first dot, or nothing when there is no dot: "a.b.c" gives "b.c".
QString DropThroughDot(const QString& Text)
{
    const qsizetype dot = Text.indexOf(u'.');
    return dot < 0 ? QString() : Text.mid(dot + 1);
}

} // namespace

// Builds one holder per combination of lower-cased output name and iteration, in path order.
// Holders is emptied first, so without a data case the caller gets an empty list and not the
// previous one.
void CollectTextOutputs(TDataCase* DataCase, TTextFragmentHolders& Holders)
{
    Holders.clear();
    Log().AddLog(ltDebug, QStringLiteral("Getting all textoutputs"));
    if (!DataCase)
        return;
    for (const auto& item : DataCase->Pathlist()) {
        if (!item->HasTextOutput)
            continue;
        // Path items without a node count as iteration 0, the iteration ReplaceTextFragment falls
        // back to inside loops.
        const int iteration = item->Node ? item->Node->Iteration() : 0;
        const QString id = AnsiLowerCase(item->TextOutputName);
        TTextFragmentHolder* holder = nullptr;
        for (const auto& h : Holders)
            if (h->Description() == id && h->Iteration() == iteration) {
                holder = h.get();
                break;
            }
        if (holder) {
            // Repeated output under the same name and iteration is joined with one blank: "A" and
            // then "B" become "A B". The holder keeps the CalledFrom of its first item.
            holder->SetValue(holder->Value() + u' ' + item->TextOutput);
            Log().AddLog(ltDebug,
                         Format("adding text to holder %s[%d]: %s", id, iteration, item->TextOutput));
            continue;
        }
        auto added = std::make_unique<TTextFragmentHolder>();
        added->SetDescription(id);
        added->SetIteration(iteration);
        added->SetValue(item->TextOutput);
        // ReplaceTextFragment compares this graph name with the loop's graph before it reuses an
        // iteration 0 text inside a loop.
        if (item->Node && item->Node->Graph())
            added->SetCalledFrom(item->Node->Graph()->Name());
        Log().AddLog(ltDebug, Format("adding text to holder %s[%d] %s", id, iteration, item->TextOutput));
        Holders.push_back(std::move(added));
    }
}

// Takes the text after the first "=" that follows AttName, up to a blank or ">". Only single
// quotes let a value hold those characters, and they stay in the result: value='a b' returns 'a b'
// with its quotes, which CheckBlock strips. Enclosing double quotes are removed, so name="x"
// returns x. A missing attribute gives empty text.
QString THelperTextGenerator::GetAttributeValue(const QString& Attributes, const QString& AttName)
{
    const qsizetype at = Attributes.indexOf(AttName);
    if (at < 0 || AttName.isEmpty())
        return QString();
    qsizetype i = Attributes.indexOf(u'=', at + AttName.size());
    if (i < 0)
        return QString();
    ++i;
    // Allows blanks after the equals sign; otherwise the loop below would stop at once with an
    // empty value.
    while (i < Attributes.size() && Attributes[i] == u' ')
        ++i;
    QString value;
    bool quoted = false;
    for (; i < Attributes.size(); ++i) {
        const QChar c = Attributes[i];
        if (quoted) {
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
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && IsClosingDoubleQuote(value.front()) && IsClosingDoubleQuote(value.back()))
        value = value.mid(1, value.size() - 2);
    return value;
}

// The attribute counts as present when the text from its first occurrence up to the next "=" is
// exactly the name. So "value=5" passes, while a longer word that merely starts with the name does
// not.
bool THelperTextGenerator::HasAttributeValue(const QString& Attributes, const QString& AttName)
{
    const qsizetype at = Attributes.indexOf(AttName, 0, Qt::CaseInsensitive);
    if (at < 0 || AttName.isEmpty())
        return false;
    const qsizetype eq = Attributes.indexOf(u'=', at);
    const QString upToEquals = eq < 0 ? Attributes.mid(at) : Attributes.mid(at, eq - at);
    return SameText(upToEquals, AttName);
}

// Reads a cell by a name whose first two dotted parts lead to the data item. For
// "g.n.d[2].node.cell" the two drops leave "d[2].node.cell", the index gives row 2, and
// "node.cell" is looked up in that row. Without an index row 0 is used.
QString THelperTextGenerator::NestedDatasetValue(const QString& Name, TVarModel* Model, bool& Found)
{
    Found = false;
    QString rest = DropThroughDot(DropThroughDot(Name));
    int row = 0;
    const qsizetype open = rest.indexOf(u'[');
    const qsizetype dot = rest.indexOf(u'.');
    // The bracket must come before the next dot, so that an index in a later part of the name is
    // not taken for the row.
    if (open >= 1 && (dot < 0 || open < dot)) {
        const qsizetype close = rest.indexOf(u']', open);
        bool ok = false;
        row = rest.mid(open + 1, close < 0 ? -1 : close - open - 1).toInt(&ok);
        // An index that is not a number becomes -1, which ends the lookup below with Found still
        // false and leaves the model's current row alone.
        if (!ok)
            row = -1;
    }
    rest = DropThroughDot(rest);
    if (row == -1)
        return QString();
    Model->SetCurrentGraph(row);
    return ModelCell(Model, rest, Found);
}

// Goes from the data item to its group and from there to the label with the item's index. A
// missing link gives empty text. The label text is run through TranslateText with the data case,
// which delivers its result in the last argument.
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

// Resolves the tag's name to a data item, then picks its text: a question label, a cell of the
// item's model, or the item's own value. Unknown names and statuses that are not accepted give
// empty text and a log line, so a tag does not stop the document.
QString THelperTextGenerator::ReplaceVar(const QString& Attributes, int CurrentLoopIteration,
                                         const QString& CurrentLoopDataSet, const QString& CurrentLoopGraph,
                                         TDocType DocType)
{
    if (!FDataCase)
        return QString();
    const QString format = GetAttributeValue(Attributes, QStringLiteral("format"));
    QString name = GetAttributeValue(Attributes, QStringLiteral("name"));
    // A leading "?" asks for the question label of the item instead of its value.
    const bool labelMode = name.startsWith(u'?');
    if (labelMode)
        name.remove(0, 1);

    int iteration = 0;
    TGraph* current = FDataCase->CurrentGraph();
    if (current && current->CurrentNode()) {
        Log().AddLog(ltDebug, QStringLiteral("Trying to set iteration ") + current->Name() + u'.');
        // A name inside the graph that is current in the case follows that graph's own iteration.
        // Other names follow the loop counter, except in a data set loop, where the counter is a
        // row of the model and not an iteration.
        if (name.startsWith(current->Name() + u'.')) {
            iteration = current->Iteration();
            Log().AddLog(ltDebug, QStringLiteral("Found: iteration ") + QString::number(iteration));
        } else {
            iteration = CurrentLoopDataSet.isEmpty() ? CurrentLoopIteration : 0;
        }
    }
    // Labels are looked up from iteration 0; only a name inside the loop's graph still gets the
    // loop counter further down.
    if (labelMode)
        iteration = 0;
    Log().AddLog(ltStandard, Format("ReplaceVars: replacing '%s'", name));

    TData* item = nullptr;
    bool modelTaken = false;
    bool modelFormatted = false;
    QString modelValue;
    // Inside a data set loop, "ds.node.cell" with data set "ds" means the cell "node.cell" in the
    // row given by the loop counter.
    if (!CurrentLoopDataSet.isEmpty() && name.startsWith(CurrentLoopDataSet + u'.') && !labelMode) {
        const QString rest = name.mid(CurrentLoopDataSet.size() + 1);
        item = FDataCase->GetDataByName(CurrentLoopDataSet, iteration);
        TVarModel* model = item ? item->VarModel() : nullptr;
        if (model) {
            // Set before the row and the cell are checked, so a missing cell prints as empty text
            // and not as the raw value of the whole data set.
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
                        // Formatting needs a description, which is taken from the case's data with
                        // the same graph, node and cell name. If there is none, the value is
                        // formatted with a null description.
                        if (!format.isEmpty()) {
                            TDataDescription* description = nullptr;
                            const QString graphName = model->GetGraph(model->CurrentGraph()).Name;
                            TGraph* graph = FDataCase->GetGraphByName(graphName, 0);
                            TNode* caseNode = graph ? graph->GetNodeByName(nodeName) : nullptr;
                            TData* caseData = caseNode ? caseNode->GetDataByName(dataName) : nullptr;
                            if (caseData)
                                description = caseData->Description();
                            modelValue = DataValueToString(modelValue, description, format, DocType);
                            modelFormatted = true;
                        }
                    }
                }
            }
        }
    } else {
        const bool inLoopGraph = CurrentLoopIteration > 0 && !CurrentLoopGraph.isEmpty() &&
                                 name.startsWith(CurrentLoopGraph + u'.');
        item = FDataCase->GetDataByName(name, inLoopGraph ? CurrentLoopIteration : iteration);
        // A value containing "<" may hold a nested data set, so only then is the model asked for.
        if (item && !labelMode && item->Value().contains(u'<')) {
            try {
                if (TVarModel* model = item->VarModel()) {
                    bool found = false;
                    modelValue = NestedDatasetValue(name, model, found);
                    modelTaken = true;
                }
            } catch (const std::exception&) {
                // When the model or the lookup throws, the item's own value is used instead.
                modelTaken = false;
                modelValue.clear();
            }
        }
    }

    if (!item) {
        Log().AddLog(ltStandard, Format("ReplaceVars: data not found '%s'", name));
        return QString();
    }
    // Comes before the status test, so a label can be printed for data that has no accepted value.
    if (labelMode)
        return Escaped(GetQuestionLabel(item), DocType);
    if (!IsAcceptedStatus(item->Status())) {
        Log().AddLog(ltStandard,
                     Format("ReplaceVars: data found '%s',  (%s) status NOT okay", name, QString()));
        return QString();
    }
    QString result;
    // DataValueToString already escapes, so a formatted cell is passed on as it is; escaping it
    // again would turn "&amp;" into "&amp;amp;" in HTML. Only the unformatted cell still needs it.
    if (!modelTaken)
        result = DataValueToString(item->Value(), item->Description(), format, DocType);
    else
        result = modelFormatted ? modelValue : Escaped(modelValue, DocType);
    Log().AddLog(ltStandard, Format("ReplaceVars: data found '%s', (%s) status okay", name, result));
    return result;
}

void THelperTextGenerator::ApplyHolderText(const TTextFragmentHolder* Holder, const QString& LineBreak,
                                           TDocType DocType, QString& Result, bool& Found) const
{
    Found = true;
    if (FEscapeValues) {
        Result = EscapeWithLineBreaks(Holder->Value(), DocType, LineBreak);
        return;
    }
    Result = Holder->Value();
    Result.replace(QLatin1String("\\n"), LineBreak);
    // CR LF has to go before the single LF, or each pair would leave its CR behind.
    Result.replace(QLatin1String("\r\n"), LineBreak);
    Result.replace(u'\n', LineBreak);
}

QString THelperTextGenerator::Escaped(const QString& Value, TDocType DocType) const
{
    return FEscapeValues ? EscapeText(Value, DocType) : Value;
}

// Looks for the fragment in up to three passes, from the exact iteration to looser matches, and
// each later pass runs only if nothing was found. The tag's name is lower-cased because
// CollectTextOutputs stores lower-cased names.
QString THelperTextGenerator::ReplaceTextFragment(const QString& Attributes, int CurrentLoopIteration,
                                                  const QString& CurrentLoopDataSet,
                                                  const QString& CurrentLoopGraph, TDocType DocType)
{
    if (!FDataCase)
        return QString();
    // The braces end the control word, so that letters after the break are not read as part of it.
    const QString lineBreak = DocType == dtRTF ? QStringLiteral("{\\par}") : LineBreakText(DocType);
    const QString id = AnsiLowerCase(GetAttributeValue(Attributes, QStringLiteral("name")));
    QString result;
    bool found = false;
    if (!FTextOutputList)
        return result;
    // Does not end the loop that calls it, so when several holders match, the last one in the list
    // supplies the text.
    auto use = [&](const TTextFragmentHolder* h, const char* Message) {
        Log().AddLog(ltDebug, Format(Message, h->Description(), h->Iteration(), h->Value()));
        ApplyHolderText(h, lineBreak, DocType, result, found);
    };
    for (const auto& h : *FTextOutputList)
        if (h->Iteration() == CurrentLoopIteration && h->Description() == id)
            use(h.get(), "using holder %s[%d] : %s");
    // Inside a loop a text from iteration 0 may stand in, but only if another graph produced it. A
    // text of the loop's own graph belongs to its first pass and must not repeat in later ones.
    if (!found && CurrentLoopIteration > 0)
        for (const auto& h : *FTextOutputList)
            if (h->Iteration() == 0 && h->Description() == id && h->CalledFrom() != CurrentLoopGraph)
                use(h.get(), "Backup: using holder %s[%d] : %s");
    // Outside loops a holder of any iteration will do, so a text produced only in a later
    // iteration still appears.
    if (!found && CurrentLoopIteration == 0 && CurrentLoopDataSet.isEmpty() && CurrentLoopGraph.isEmpty())
        for (const auto& h : *FTextOutputList)
            if (h->Description() == id)
                use(h.get(), "Panic, no loops and no iteration 0: using holder %s[%d] : %s");
    if (!found)
        Log().AddLog(ltDebug, Format("NOT FOUND: textfragment %s[%d] (dataset %s, graph %s)", id,
                                     CurrentLoopIteration, CurrentLoopDataSet, CurrentLoopGraph));
    return result;
}

// Decides whether a block stays in the document. Without a data case it stays; with one, the
// switch data must exist, have an accepted status and pass the value and condition tests that are
// present. With neither test, the accepted status is enough.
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
        // GetAttributeValue leaves the single quotes on, and a condition such as 'x > 5' needs
        // them to keep its blanks and its ">".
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
        // The "!" stands inside the quotes, so it is read after the opening quote is gone: '!3'
        // becomes expected "3" with negated set.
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
        // The data set itself is read at iteration 0; the loop counter selects the row. If the
        // item exists but the cell does not, the tests below run on empty text.
        item = FDataCase->GetDataByName(CurrentLoopDataSet, 0);
        if (item)
            if (TVarModel* model = item->VarModel()) {
                model->SetCurrentGraph(CurrentLoopIteration);
                bool found = false;
                const QString value = ModelCell(model, switchName.mid(CurrentLoopDataSet.size() + 1), found);
                if (found)
                    blockValue = value;
            }
    }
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
                        // Unlike in ReplaceVar, a cell that is not found keeps the item's own
                        // value.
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
    // Fails on an equal value when negated and on a different value when not. With '!3' and data
    // "3" both sides are true, so the block is dropped. This compares text exactly, so "3" and
    // "3.0" differ here, while a condition compares them as numbers.
    if (hasValue && (blockValue == expected) == negated)
        return false;
    if (hasCondition)
        return EvaluateCondition(condition, blockValue);
    return true;
}

// Splits the condition into tokens and works through them in groups of three: left side, operator,
// right side. For "x >= 5 AND x < 10" with value 7 it tests 7 >= 5 and then 7 < 10, giving true.
// An empty condition is true.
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
        // Empty tokens are dropped, so runs of blanks and blanks around operators do not shift the
        // groups of three.
        if (!Trim(t).isEmpty())
            tokens << t;
    };
    bool quoted = false;
    for (qsizetype i = 0; i < Condition.size(); ++i) {
        const QChar c = Condition[i];
        // An operator also ends the token before it, so "x>=5" splits the same way as "x >= 5".
        if (c == u'<' || c == u'=' || c == u'>') {
            endToken();
            QString op(c);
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
    // The value is filled in after splitting, so blanks or operators inside it cannot break the
    // condition apart.
    for (QString& t : tokens)
        if (SameText(t, QStringLiteral("x")))
            t = Value;

    bool result = true;
    bool orConnective = false;
    // Evaluation runs strictly from left to right without precedence: "a OR b AND c" is read as (a
    // OR b) AND c. One or two tokens left at the end are ignored.
    while (tokens.size() >= 3) {
        if (!orConnective)
            result = result ? CompareValues(tokens[0], tokens[1], tokens[2]) : false;
        else
            result = result ? true : CompareValues(tokens[0], tokens[1], tokens[2]);
        tokens.erase(tokens.begin(), tokens.begin() + 3);
        if (!tokens.isEmpty()) {
            // Only "OR" in capitals joins as an alternative; another word in this place works as
            // AND.
            orConnective = tokens.front() == u"OR";
            tokens.removeFirst();
        }
    }
    return result;
}

// Compares as numbers when both sides are numeric, else as text without regard to case. So 10 > 9
// holds, though as text "10" sorts before "9". The data case must be present; CheckBlock returns
// earlier when it is not.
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
    // The tokenizer also lets through pairs such as "==" or "=>"; these match no operator, so the
    // comparison is false.
    return false;
}

// Turns a stored value into output text in a fixed order: words for a boolean, then escaping and
// line breaks, then the format tokens. Tokens are separated by colons and run from left to right,
// each on the result of the one before.
QString THelperTextGenerator::DataValueToString(const QString& AValue, TDataDescription* Description,
                                                const QString& AFormat, TDocType DocType)
{
    QorAssert(FDataCase != nullptr, QStringLiteral("Assertion failed: no data case (uTextGenerator)"));
    QString result = AValue;
    if (Description && Description->BaseType() == dtBoolean)
        result = AValue == u"1" ? QStringLiteral("waar") : QStringLiteral("niet waar");

    // Escaping reads the value as it was typed, so a "\par" in it stays text.
    if (FEscapeValues) {
        result = EscapeWithLineBreaks(result, DocType, ValueLineBreak(DocType));
    } else {
        const QString lineBreak = LineBreakText(DocType);
        result.replace(QLatin1String("\\n"), lineBreak);
        result.replace(QLatin1String("\r\n"), lineBreak);
        result.replace(u'\n', lineBreak);
        // Adds CR LF after the breaks just inserted, which also ends the control word. A "\par"
        // that was already in the value gets the same treatment.
        if (DocType == dtRTF)
            result.replace(QLatin1String("\\par"), QStringLiteral("\\par\r\n"));
    }

    if (AFormat.isEmpty())
        return result;
    const QStringList tokens = AFormat.split(u':');
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const bool last = i == tokens.size() - 1;
        const QString token = last ? Trim(tokens[i]) : tokens[i];
        // The text after this token, joined again with its colons, names the description, so that
        // name may itself contain colons. The lookup uses AValue because result may already be
        // escaped or turned into words, and the text it finds has to be escaped anew.
        if (token == u"datades") {
            const QString rest = tokens.mid(i + 1).join(u':');
            result = EnumerationText(Description, AValue, rest);
            if (FEscapeValues)
                result = EscapeWithLineBreaks(result, DocType, ValueLineBreak(DocType));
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
                // Starts over from the raw value, which drops the effect of earlier tokens, so
                // escaping has to be done again.
                result = AValue;
                Log().AddLog(ltError,
                             Format("SOMETHING WENT VERY WRONG IN CONVERTING %s (value %s)", AValue, result));
                if (FEscapeValues)
                    result = EscapeWithLineBreaks(result, DocType, ValueLineBreak(DocType));
            }
        }
    }
    return result;
}

// A format is N, a grouping sign ("_" for none), a decimal sign and an optional "-" or digit.
// Example: "N.,2" with 1234.5 splits into "1234" and "5", is matched as "N.,-" to give "1.234,-",
// and the dash is then replaced by "50": "1.234,50". An unknown format leaves the value, apart
// from a trailing separator. Value is written only at the end, so an exception leaves it
// unchanged.
void THelperTextGenerator::FormatNumber(const QString& Format, QString& Value, TDataDescription* Description)
{
    QString integerPart, fraction;
    SplitNumber(Value, integerPart, fraction);
    QString format = Format.toUpper();
    int decimals = -1;
    // isDigit also accepts digits of other scripts, for which subtracting '0' would give a wrong
    // count; hence the ASCII limit.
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
    // Decimals are cut or filled with zeros, not rounded: two decimals of "678" give "67". Without
    // a digit in the format the dash stays, as in "1.234,-".
    if (decimals >= 0 && result.endsWith(u'-')) {
        result.chop(1);
        result += fraction.left(decimals).leftJustified(decimals, u'0');
    }
    // Removes the separator when no decimals follow it, so "N.,0" gives "1.234" and not "1.234,".
    if (result.endsWith(u'.') || result.endsWith(u','))
        result.chop(1);
    Value = result;
}

void THelperTextGenerator::SplitNumber(const QString& ValueText, QString& IntegerPart, QString& Fraction)
{
    const double value = StrToFloatLenient(ValueText);
    Fraction.clear();
    // Whole values, "5.00" included, leave the fraction empty. Zeros return only through
    // PadDecimals or a digit in the format.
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
    qsizetype separator = text.indexOf(u'.');
    if (separator < 0)
        separator = text.indexOf(u',');
    if (separator < 0)
        return;
    // Copying the digits from the text keeps them as written, without the rounding errors of a
    // double.
    for (qsizetype i = separator + 1; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i)
        Fraction += text[i];
}

// Inserts from the right, so positions still to come do not shift: "1234567" becomes "1234.567"
// and then "1.234.567". The sign is set aside first, or "-123" would turn into "-.123".
QString THelperTextGenerator::GroupThousands(const QString& Digits, QChar Separator)
{
    const bool negative = Digits.startsWith(u'-');
    QString out = negative ? Digits.mid(1) : Digits;
    for (qsizetype i = out.size() - 3; i > 0; i -= 3)
        out.insert(i, Separator);
    return negative ? u'-' + out : out;
}

QString THelperTextGenerator::PadDecimals(const QString& Fraction, TDataDescription* Description)
{
    if (!Description)
        return Fraction;
    // Fills up to the description's precision but does not shorten: with precision 2, "5" becomes
    // "50" and "1234" stays.
    return Fraction.leftJustified(Description->Precision(), u'0');
}

// A given name replaces the passed description entirely: if no description has that name the
// result is empty, and if several do, the last one counts. The data case must be present when a
// name is given.
QString THelperTextGenerator::EnumerationText(TDataDescription* Description, const QString& Value,
                                              const QString& DescriptionName)
{
    TDataDescription* description = Description;
    if (!DescriptionName.isEmpty()) {
        description = nullptr;
        for (TDataDescription* candidate : FDataCase->AllDataDescriptions())
            if (candidate && candidate->Name() == DescriptionName)
                description = candidate;
    }
    if (!description || !description->Enumeration())
        return QString();
    return description->Enumeration()->ValueByName(Value);
}

// Accepts a date as a number or as text in the case's settings and writes it with the month in
// full. Empty text stays empty, and text that cannot be read as a date comes back unchanged. The
// output uses the general FormatSettings(), not those of the case.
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
