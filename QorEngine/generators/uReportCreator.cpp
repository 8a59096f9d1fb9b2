/*
 * Turns the path of a data case into an XML text and hands it back as lines in a string list,
 * optionally run through a stylesheet first. Both Extract overloads end in StartExtraction, which
 * reduces the path to distinct nodes, looks up the group of each and has WriteGroup add one
 * element per node to a shared TReportWriter. SetDatacase must have supplied a case before
 * StartExtraction runs, since the case, its path list and its jump list are kept as plain
 * pointers. Translating texts can move the case's position, so WriteGroup saves and restores it
 * around its work.
 */
#include "QorEngine/generators/uReportCreator.h"

#include "QorEngine/model/uModelDefinitions.h"
#include "QorEngine/model/uStateIoStream.h"
#include "QorEngine/model/uVarModelMethods.h"
#include "QorEngine/runtime/dmGroups.h"
#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uNamePaths.h"
#include "QorEngine/runtime/uQorEngine.h"
#include "common/Exception.h"
#include "common/SysUtils.h"
#include "common/qorxmllib.h"
#include "common/uQorXml.h"

#include <QFile>
#include <QFileInfo>
#include <libxml/xmlwriter.h>
#include <set>
#include <utility>

namespace {

// Data comes in two forms: an index into the data case, where 0 is already valid, or a data object
// held by the interface itself.
bool HasData(const TInterface* Interface)
{
    return Interface->DataIndex() >= 0 || Interface->Data() != nullptr;
}

bool IsComponent(const TInterface* Interface, const char* Component)
{
    return Interface->InterfaceComp().compare(QLatin1String(Component), Qt::CaseInsensitive) == 0;
}

QString StyleCaption(const TUIInterface* Interface)
{
    return Interface->Style() ? Interface->Style()->Caption() : QString();
}

QString GridFieldTypeName(TGridFieldType Type)
{
    // The enum value is the index into this table, so the names must stay in the enum's order:
    // value 3 gives "Numerical". A value outside the table gives an empty name instead of reading
    // past its end.
    static const char* const Names[] = {"Label",    "Memo",           "Edit",      "Numerical", "RadioButton",
                                        "CheckBox", "DatetimePicker", "LinkLabel", "Combobox"};
    const int i = static_cast<int>(Type);
    return i >= 0 && i < static_cast<int>(std::size(Names)) ? QString::fromLatin1(Names[i]) : QString();
}

// The label of a question: the first on-screen interface without data after it, when that
// one is a label.
TUIInterface* QuestionLabel(const TGroup* Group, int Position)
{
    // Interfaces with data are stepped over, so two questions in a row followed by one label both
    // get that label. The first interface without data ends the search, even when it is not a
    // label.
    for (int j = Position + 1; j < Group->InterfaceCount(); ++j) {
        auto* ui = dynamic_cast<TUIInterface*>(Group->GetInterface(j));
        if (!ui || HasData(ui))
            continue;
        return IsComponent(ui, "label") ? ui : nullptr;
    }
    return nullptr;
}

QString Translated(const QString& Text, TDataCase* DataCase, TNode* Node)
{
    QString result;
    TranslateText(Text, DataCase, false, result, Node);
    return result;
}

// Written from a copy: writing moves a model's current row, and the case's own model
// keeps the row its dataset functions stand on.
QString DatasetText(const TVarModel* Model)
{
    std::unique_ptr<TVarModel> copy = CopyVarModel(Model);
    return VarModelToString(copy.get(), true);
}

} // namespace

// The report's lines through the libxml2 writer, so that every text and attribute value
// comes out escaped; line breaks are put in where the report format starts a new line.
class TReportWriter {
public:
    TReportWriter()
    {
        // A constructor that throws never gets its destructor run, so the buffer is freed by hand
        // here when only the writer could not be made.
        InitXmlLibrary();
        FBuffer = xmlBufferCreate();
        FWriter = FBuffer ? xmlNewTextWriterMemory(FBuffer, 0) : nullptr;
        if (!FWriter) {
            if (FBuffer)
                xmlBufferFree(FBuffer);
            throw Exception(QStringLiteral("Could not create the case report writer"));
        }
    }
    // The writer goes first, because freeing it still flushes pending output into the buffer.
    ~TReportWriter()
    {
        xmlFreeTextWriter(FWriter);
        xmlBufferFree(FBuffer);
    }
    TReportWriter(const TReportWriter&) = delete;
    TReportWriter& operator=(const TReportWriter&) = delete;

    void Start(const char* Name) { Check(xmlTextWriterStartElement(FWriter, X(Name))); }
    // The full end call writes a separate closing tag even for an empty element, so an empty value
    // comes out as a start and end tag pair.
    void End() { Check(xmlTextWriterFullEndElement(FWriter)); }
    // Only valid directly after Start or another attribute. Once text or a child element has been
    // written the library refuses the call, and Check turns that into an exception.
    void Attribute(const char* Name, const QString& Value)
    {
        const QByteArray bytes = XmlCharactersOnly(Value).toUtf8();
        Check(xmlTextWriterWriteAttribute(FWriter, X(Name), X(bytes.constData())));
    }
    // Line breaks of the text become character references, so an element stays on its line.
    void Text(const QString& Value)
    {
        // "a\r\n\r\nb" becomes "a", two character references and "b": the empty piece in the
        // middle writes nothing itself. The reference goes out raw because the normal string call
        // would escape its ampersand. A real line break here would also become an extra line when
        // StartExtraction splits the report.
        QString text = XmlCharactersOnly(Value);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                Raw("&#xa;");
            if (!lines[i].isEmpty())
                Check(xmlTextWriterWriteString(FWriter, X(lines[i].toUtf8().constData())));
        }
    }
    // Dataset text goes in as markup, the way the report has always nested it; text that
    // is not well-formed is written as plain text instead, so the report stays readable.
    void Markup(const QString& Value)
    {
        const QString text = XmlCharactersOnly(Value);
        const QByteArray bytes = text.toUtf8();
        // The parse serves only as a test of well-formedness; what gets written is the original
        // text, not a reserialised document.
        TXMLParseError error;
        if (ParseXMLSafely(bytes, error, "UTF-8"))
            Raw(bytes.constData());
        else
            Text(text);
    }
    void Element(const char* Name, const QString& Value)
    {
        Start(Name);
        Text(Value);
        End();
    }
    void NewLine() { Raw("\n"); }
    // The writer holds output back, so without the flush the end of the report could be missing.
    // The bytes are copied, so the result outlives the writer and its buffer.
    QByteArray Result()
    {
        Check(xmlTextWriterFlush(FWriter));
        return QByteArray(reinterpret_cast<const char*>(xmlBufferContent(FBuffer)), xmlBufferLength(FBuffer));
    }

private:
    static const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
    void Raw(const char* Text) { Check(xmlTextWriterWriteRaw(FWriter, X(Text))); }
    // The library's writer calls return a byte count, or a negative number on failure, so zero is
    // no error.
    static void Check(int Result)
    {
        if (Result < 0)
            throw Exception(QStringLiteral("Could not write the case report"));
    }

    xmlBufferPtr FBuffer = nullptr;
    xmlTextWriterPtr FWriter = nullptr;
};

TReportCreator::TReportCreator() : FOwnGroups(std::make_unique<TmodGroups>())
{
    FModGroups = FOwnGroups.get();
}

TReportCreator::~TReportCreator() = default;

// The two lists belong to the case, so all three pointers change together, and null clears them
// all. The case must outlive its use here.
void TReportCreator::SetDatacase(TDataCase* Value)
{
    FDatacase = Value;
    FPathlist = Value ? &Value->Pathlist() : nullptr;
    FJumplist = Value ? &Value->JumpListPersistent() : nullptr;
}

// One interface whose data, in the node's iteration, has either of the two interfaced statuses is
// enough. Interfaces that only hold their own data object do not count, so a group made up of
// labels alone is never taken as shown.
bool TReportCreator::GroupWasShown(TNode* Node, TGroup* Group)
{
    for (int i = 0; i < Group->InterfaceCount(); ++i) {
        const TInterface* interface = Group->GetInterface(i);
        if (!interface || interface->DataIndex() < 0)
            continue;
        const TData* d = FDatacase->GetData(interface->DataIndex(), Node->Iteration(), true);
        if (d && (d->Status() == dsInterfacedWait || d->Status() == dsInterfacedPass))
            return true;
    }
    return false;
}

void TReportCreator::StartExtraction(TmodGroups* Groups, const QString& ModelDescription,
                                     const QString& ReportGraphFilter, const QString& OptionalXSL,
                                     TStringList& html)
{
    // Without groups of the caller the creator's own are used, never ones left from an
    // earlier call that may be gone by now.
    FModGroups = Groups ? Groups : FOwnGroups.get();
    QorAssert(FJumplist != nullptr, QStringLiteral("Pathlist not assigned?"));
    QorAssert(FDatacase != nullptr, QStringLiteral("Datacase not assigned?"));

    TReportWriter W;
    W.Start("path");
    W.Element("modelname", FDatacase->ModelName());
    W.NewLine();
    W.Element("modeldescription", ModelDescription);
    W.NewLine();

    std::vector<TNode*> nodes;
    // A node visited more than once is reported once, at its first place: the path A, B, A gives
    // A, B.
    std::set<const TNode*> seen;
    for (const auto& item : *FPathlist) {
        TNode* node = item->Node;
        if (!node)
            continue;
        // With a filter set, a node without a graph is left out too. The names must match exactly,
        // including case.
        if (!ReportGraphFilter.isEmpty() && (!node->Graph() || node->Graph()->Name() != ReportGraphFilter))
            continue;
        if (seen.insert(node).second)
            nodes.push_back(node);
    }
    for (TNode* node : nodes) {
        // A node whose group is missing or was not shown still gets its element, but with an empty
        // name and only its data list.
        TGroup* group = FModGroups->GetGroupByNode(node);
        WriteGroup(W, node, group && GroupWasShown(node, group) ? group : nullptr);
    }
    W.End();

    // The XML declaration is put in front by hand because the writer was never asked to start a
    // document.
    const QString report =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n") + QString::fromUtf8(W.Result());
    if (OptionalXSL.isEmpty() || !QFileInfo(OptionalXSL).isFile()) {
        for (const QString& line : report.split(u'\n'))
            html.Add(line);
        return;
    }
    // A stylesheet that exists but cannot be opened is an error, unlike one that does not exist,
    // which falls back to the plain report above.
    QFile file(OptionalXSL);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(
            Format(QStringLiteral("Cannot read the stylesheet %s: %s"), OptionalXSL, file.errorString()));
    QString stylesheet = QString::fromUtf8(file.readAll());
    if (stylesheet.startsWith(QChar(0xFEFF)))
        stylesheet.remove(0, 1);
    TQorXml document;
    if (!document.LoadXML(report))
        throw Exception(document.Error());
    // SetText replaces whatever the list held, whereas the untransformed branch adds to it.
    html.SetText(document.XslTransform(stylesheet));
}

void TReportCreator::WriteGroup(TReportWriter& W, TNode* Node, TGroup* Group)
{
    // Translating references may move the case's current graph and nodes; the report
    // leaves the case as it found it.
    const int currentGraph = FDatacase->CurrentGraphIndex();
    // Each graph is kept with its own node index, so restoring does not depend on which graph is
    // current at that moment.
    std::vector<std::pair<TGraph*, int>> currentNodes;
    for (int g = 0; g < FDatacase->GraphCount(); ++g)
        currentNodes.emplace_back(FDatacase->GetGraph(g), FDatacase->GetGraph(g)->CurrentNodeIndex());
    auto restore = [&]() {
        FDatacase->SetCurrentGraphIndex(currentGraph);
        for (const auto& [graph, index] : currentNodes)
            graph->SetCurrentNodeIndex(index);
    };

    try {
        W.Start("group");
        W.Attribute("name", Group ? Group->Name() : QString());
        W.Attribute("nodename", (Node->Graph() ? Node->Graph()->Name() : QString()) + u'.' + Node->Name());
        W.Attribute("iteration", QString::number(Node->Iteration()));
        W.NewLine();

        // Labels already written as the text of a question. QuestionLabel only looks forward, so a
        // label is always recorded before the loop reaches it: with an edit at 0 and its label at
        // 1, the label is skipped at 1. A label placed before its question is written as a
        // separate text instead.
        std::set<const TInterface*> labels;
        for (int i = 0; Group && i < Group->InterfaceCount(); ++i) {
            auto* ui = dynamic_cast<TUIInterface*>(Group->GetInterface(i));
            if (!ui || labels.count(ui))
                continue;
            // A label counts as plain text even when it has data attached.
            if (!HasData(ui) || IsComponent(ui, "label")) {
                W.Start("text");
                W.Attribute("style", StyleCaption(ui));
                W.Text(Translated(ui->Text(), FDatacase, Node));
                W.End();
                W.NewLine();
                continue;
            }
            // The index takes precedence and is read for the node's iteration; the interface's own
            // data object is used only when there is no index.
            TData* d = ui->DataIndex() >= 0 ? FDatacase->GetData(ui->DataIndex(), Node->Iteration(), true)
                                            : ui->Data();
            if (!d)
                continue; // nothing to answer with: the question is left out
            TUIInterface* label = QuestionLabel(Group, i);
            if (label)
                labels.insert(label);
            TDataDescription* description = d->Description();
            auto* grid = dynamic_cast<TGridInterface*>(ui);

            // All attributes of the question have to be written before its first child element, so
            // the label text and the columns come after this block.
            W.Start("question");
            W.Attribute("graphname",
                        d->Node() && d->Node()->Graph() ? d->Node()->Graph()->Name() : QString());
            W.Attribute("nodename", d->Node() ? d->Node()->Name() : QString());
            W.Attribute("dataname", d->Name());
            W.Attribute("basetype", description ? DataTypeWord(description->BaseType()) : QString());
            if (description && description->BaseType() == dtGraph && !ui->Bron().isEmpty() &&
                (IsComponent(ui, "radiogroup") || IsComponent(ui, "listbox") || IsComponent(ui, "combobox")))
                W.Attribute("bron", ui->Bron());
            if (!ui->Elements().isEmpty()) {
                // The split is at the first equals sign: "a=b=c" gives field "a" and checkedfield
                // "b=c". Without an equals sign the whole text is the checkedfield and no field
                // attribute is written.
                const qsizetype eq = ui->Elements().indexOf(u'=');
                if (eq >= 0) {
                    W.Attribute("field", ui->Elements().left(eq));
                    W.Attribute("checkedfield", ui->Elements().mid(eq + 1));
                } else {
                    W.Attribute("checkedfield", ui->Elements());
                }
            }
            if (grid)
                W.Attribute("showcolumns",
                            grid->ColumnNames() ? QStringLiteral("true") : QStringLiteral("false"));
            if (label)
                W.Element("text", Translated(label->Text(), FDatacase, Node));
            if (grid) {
                W.Start("columns");
                W.NewLine();
                for (int c = 0; c < grid->Count(); ++c) {
                    const TGridItem* column = grid->Item(c);
                    W.Start("column");
                    W.Attribute("name", column->ColumnName());
                    W.Attribute("type", GridFieldTypeName(column->GridFieldType()));
                    W.Attribute("field", column->DataName());
                    W.End();
                    W.NewLine();
                }
                W.End();
            }
            // The translated answer is what gets compared with enumeration names below, so an
            // answer containing a reference is matched by its resolved text.
            const QString answer = Translated(d->Value(), FDatacase, Node);
            const TEnumeration* enumeration = description ? description->Enumeration() : nullptr;
            if (enumeration) {
                W.Start("enumeration");
                for (int e = 0; e < enumeration->Count(); ++e) {
                    W.Start("item");
                    // Selection goes by the item's name, while the text shown is the item's value.
                    // An answer matching no name leaves all items unselected.
                    if (enumeration->GetName(e) == answer)
                        W.Attribute("selected", QStringLiteral("selected"));
                    W.Text(enumeration->GetValue(e));
                    W.End();
                }
                W.End();
            }
            W.Start("value");
            W.Attribute("style", StyleCaption(ui));
            // The dataset test comes first, so a dataset is written as such whatever its
            // description says. A set of string is shown as the value belonging to the answer's
            // name, and is empty without an enumeration. For a boolean only "1" gives true; an
            // empty answer gives false. A graph answer is written untranslated.
            if (TVarModel* model = d->VarModel())
                W.Markup(DatasetText(model));
            else if (!description)
                W.Text(answer);
            else if (description->BaseType() == dtSetOfString)
                W.Text(enumeration ? enumeration->ValueByName(answer) : QString());
            else if (description->BaseType() == dtBoolean)
                W.Text(answer == u"1" ? QStringLiteral("true") : QStringLiteral("false"));
            else if (description->BaseType() == dtGraph)
                W.Text(d->Value());
            else
                W.Text(answer);
            W.End();
            W.End();
            W.NewLine();
        }

        W.Start("datalist");
        W.NewLine();
        // Lists all data of the node, whether or not a question showed it, with raw values:
        // references in them are not translated here.
        for (int i = 0; i < Node->DataCount(); ++i) {
            TData* d = Node->GetData(i);
            W.Start("data");
            W.Attribute("name", d->Name());
            if (TVarModel* model = d->VarModel())
                W.Markup(DatasetText(model));
            else
                W.Text(d->Value());
            W.End();
            W.NewLine();
        }
        W.End();
        W.NewLine();
        W.End();
        W.NewLine();
    } catch (...) {
        // The position is put back before the exception travels on, so a failed report does not
        // leave the case standing on another node.
        restore();
        throw;
    }
    restore();
}

// After this call the creator still points at the engine's case and groups, unlike the overload
// for a case file, which resets both. Without an engine the case becomes null and the assertions
// in StartExtraction catch it.
void TReportCreator::Extract(TQorEngine* Engine, const QString& ModelDescription,
                             const QString& ReportGraphFilter, const QString& OptionalXSL, TStringList& html)
{
    html.Clear();
    SetDatacase(Engine ? Engine->DataCase() : nullptr);
    StartExtraction(Engine ? Engine->ModGroups() : nullptr, ModelDescription, ReportGraphFilter, OptionalXSL,
                    html);
}

void TReportCreator::Extract(const QString& ModelDescription, const QString& CasusName,
                             const QString& ReportGraphFilter, const QString& OptionalXSL, TStringList& html)
{
    // Cleared before the file check, so a missing case file leaves an empty list, not the lines of
    // an earlier report.
    html.Clear();
    const QFileInfo info(CasusName);
    if (!info.isFile())
        return;
    // model.<case id>.cas: the parts are read from the file name, so dots in the folder
    // names do not count.
    const QStringList parts = info.fileName().split(u'.');
    auto dataCase = std::make_unique<TDataCase>();
    auto groups = std::make_unique<TmodGroups>();
    FModStateIO = std::make_unique<TStateIOStream>();
    groups->SetStateIO(FModStateIO.get());
    FModStateIO->SetDirectory(info.absolutePath());
    FModStateIO->SetModuleName(parts.value(0));
    // "claims.12.cas" gives model "claims" and case id "12"; "claims.cas" has only two parts, so
    // the id stays empty.
    FModStateIO->SetCasusID(parts.size() > 2 ? parts.value(1) : QString());
    FModStateIO->SetCasusFileName(info.absoluteFilePath());

    TDataCase* previousCase = FDatacase;
    // The members are pointed away from the temporary objects before those are destroyed. The
    // groups go before the state reader because they were given a plain pointer to it. The
    // previous case is read again by SetDatacase, so it must still exist at this point.
    auto restore = [&]() {
        SetDatacase(previousCase);
        FModGroups = FOwnGroups.get();
        groups.reset();
        dataCase.reset();
        FModStateIO.reset();
    };
    try {
        // The order matters: the case and groups are filled first, then linked to each other, and
        // only then reported, since the report reaches the data through the indexes of the
        // interfaces.
        FModStateIO->LoadModel(nullptr, nullptr, groups.get(), dataCase.get());
        FModStateIO->KoppelDataInterfaces(dataCase.get(), groups.get());
        SetDatacase(dataCase.get());
        StartExtraction(groups.get(), ModelDescription, ReportGraphFilter, OptionalXSL, html);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}
