/*
 * Moves data between the database and the engine's models, with a small XML document as the step
 * in between. On the way out, a writer looked up by kind name fills an import document, whose
 * records are poured into the model's graphs; on the way back, the visible graphs are copied to an
 * export document that the kind's reader stores within one savepoint or unit. The readers share
 * helpers that turn node text into column updates, and these rethrow database errors so that the
 * whole exchange is undone. The subject and process context is kept both here and in the shared
 * helper, so it must be changed through the setters.
 */
#include "enginebinding/dmXmlMotorImportExport.h"

#include "QorEngine/model/uVarModel.h"
#include "QorEngine/model/uVarModelMethods.h"
#include "common/Clock.h"
#include "common/UserInteraction.h"
#include "common/qordblib.h"
#include "common/qorlib.h"
#include "common/uLog.h"
#include "domain/dmData.h"
#include "domain/dmDataParent.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// The first module constructed; it is not owned here and is cleared when that module is destroyed.
TmodXmlMotorImportExport* GModule = nullptr;

// Every kind of the engine's data, as the models name them; the three single-record kinds first.
const char* const SingleKinds[] = {"bedrijf", "subject persoon", "proces"};
// Lookups compare these names exactly, including case and spaces, so a changed spelling no longer
// finds its writer or reader.
const char* const ListKinds[] = {"lokaliteiten",
                                 "ges_lokaliteiten",
                                 "terrassen",
                                 "ges_terrassen",
                                 "openingstijden",
                                 "schenktijden",
                                 "speelautomaten",
                                 "extra info",
                                 "aantekeningen",
                                 "instellingen",
                                 "instellingen bescheiden",
                                 "informatie afdelingen",
                                 "docbeschrijvingen",
                                 "gebieden",
                                 "stadsdelen",
                                 "subjectsoorten",
                                 "instanties",
                                 "instantiessd",
                                 "voorwaarden",
                                 "leidinggevenden",
                                 "kinderen",
                                 "zaak",
                                 "enkelezaak",
                                 "edges",
                                 "interproces",
                                 "signals",
                                 "termijnen",
                                 "bescheiden",
                                 "procesbescheiden",
                                 "adviezen",
                                 "bezwaarberoep",
                                 "bibob",
                                 "bibobpers",
                                 "vergunningen",
                                 "aanhangsel",
                                 "ontheffingen",
                                 "kopie vergunning",
                                 "leges",
                                 "allleges",
                                 "legeswaarden",
                                 "lggeweigerd",
                                 "hoofdevent",
                                 "evenementen",
                                 "evenementenloc",
                                 "toekomstigevenement",
                                 "dagenregeling",
                                 "handhaving",
                                 "handhavingdef",
                                 "handhavingdocument",
                                 "controle",
                                 "overtreding",
                                 "overtredingtype",
                                 "overtredinggroep",
                                 "overtredingznmaatregelbijtrede",
                                 "maatregel",
                                 "maatregelheeftdocument",
                                 "bestmaatregelvmrk",
                                 "last onder dwangsom",
                                 "last onder bestuursdwang"};

// Table and column names cannot be bound as parameters and are pasted into the SQL text, so the
// update helpers below insist on a bare identifier first.
bool IsPlainName(const QString& Name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(Name).hasMatch();
}

bool IsElement(xmlNodePtr Node)
{
    return Node && Node->type == XML_ELEMENT_NODE;
}

// A new document holding only its root element.
TXmlDocPtr NewDocument(const char* Root)
{
    TXmlDocPtr doc(xmlNewDoc(BAD_CAST "1.0"));
    // The root belongs to the document from here on, so callers hold only the document and fetch
    // the root from it.
    xmlDocSetRootElement(doc.get(), xmlNewDocNode(doc.get(), nullptr, BAD_CAST Root, nullptr));
    return doc;
}

// A decimal number in the invariant format: optional sign, digits, optional "." and digits.
bool ReadInvariantNumber(const QString& Text, double& Value)
{
    // Accepts "12", "-3.50", "12." and ".5"; refuses "1,5", "+1", "1e3" and empty text, so a
    // number in a local notation is rejected instead of misread.
    static const QRegularExpression re(QStringLiteral("^-?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString t = Text.trimmed();
    if (!re.match(t).hasMatch())
        return false;
    bool ok = false;
    Value = t.toDouble(&ok);
    return ok;
}

} // namespace

TmodXmlMotorImportExport* modXmlMotorImportExport()
{
    return GModule;
}

TmodXmlMotorImportExport::TmodXmlMotorImportExport(QObject* AOwner, TmodXmlMotorHelper* AHelper)
    : QObject(AOwner), FHelper(AHelper ? AHelper : modXmlMotorHelper())
{
    // The setters and date conversions use the helper without a check, so construction must not go
    // on without one. It has to be passed in or already be registered.
    QorAssert(FHelper != nullptr, QStringLiteral("TmodXmlMotorImportExport: no helper module"));
    setObjectName(QStringLiteral("modXmlMotorImportExport"));
    if (!GModule)
        GModule = this;
    // The XML library is set up before ClearExportXml makes the first document.
    InitXmlLibrary();
    ClearExportXml();
    FHelper->SetConcatTussenVoegsel(false);
    RegisterKinds();
}

TmodXmlMotorImportExport::~TmodXmlMotorImportExport()
{
    if (GModule == this)
        GModule = nullptr;
}

void TmodXmlMotorImportExport::RegisterKinds()
{
    // Marks the kinds whose records hang directly under the root; both exchange directions choose
    // their starting node by this flag.
    for (const char* kind : SingleKinds)
        FKinds[QString::fromLatin1(kind)].SingleRecord = true;
    // Indexing alone adds the entry. A kind without a writer or reader is thereby known, but
    // nothing is written or stored for it.
    for (const char* kind : ListKinds)
        FKinds[QString::fromLatin1(kind)];
    // Wraps a member function in a callable bound to this module, so that the table can hold plain
    // writers next to lambdas with extra arguments.
    const auto writer = [this](const char* kind, void (TmodXmlMotorImportExport::*write)(xmlNodePtr)) {
        FKinds[QString::fromLatin1(kind)].Writer = [this, write](xmlNodePtr root) { (this->*write)(root); };
    };
    writer("instellingen bescheiden", &TmodXmlMotorImportExport::XmlWriteInstellingenBescheiden);
    // Needs its own lambda, since XmlWriteSendDocs takes a second argument that the wrapper above
    // cannot pass.
    FKinds[QStringLiteral("informatie afdelingen")].Writer = [this](xmlNodePtr root) {
        XmlWriteSendDocs(root, 1);
    };
    writer("docbeschrijvingen", &TmodXmlMotorImportExport::XmlWriteDocbeschrijvingen);
    writer("gebieden", &TmodXmlMotorImportExport::XmlWriteGebieden);
    writer("stadsdelen", &TmodXmlMotorImportExport::XmlWriteStadsdelen);
    writer("subjectsoorten", &TmodXmlMotorImportExport::XMLWriteSubjectSoorten);
    writer("instanties", &TmodXmlMotorImportExport::XmlWriteInstanties);
    writer("instantiessd", &TmodXmlMotorImportExport::XmlWriteInstantiesSD);
    writer("voorwaarden", &TmodXmlMotorImportExport::XmlWriteVoorwaarden);
    RegisterPersoonKinds();
    RegisterProcesKinds();
    RegisterBedrijfKinds();
    RegisterVergunningKinds();
    RegisterEvenementKinds();
    RegisterHandhavingKinds();
}

TmodXmlMotorImportExport::TDataKind* TmodXmlMotorImportExport::DataKind(const QString& Name)
{
    auto it = FKinds.find(Name);
    // An unknown name gives nullptr and adds no entry, which indexing the map would do.
    return it == FKinds.end() ? nullptr : &it->second;
}

// --- context -----------------------------------------------------------------------

void TmodXmlMotorImportExport::SetSubjectID(int Value)
{
    FSubjectID = Value;
    // The helper must go first: it runs the queries whose results are copied in the next three
    // lines.
    FHelper->SetSubjectID(Value);
    FBedrijfID = FHelper->BedrijfID();
    FSubPersoonID = FHelper->SubPersoonID();
    FHuidigGebied = FHelper->HuidigGebied();
}

void TmodXmlMotorImportExport::SetProcesID(int Value)
{
    FProcesID = Value;
    // Passed on because other code reads the process from the shared helper; setting only the
    // field would let the two drift apart.
    FHelper->SetProcesID(Value);
}

void TmodXmlMotorImportExport::SetConcatTussenVoegsel(bool Value)
{
    FConcatTussenVoegsel = Value;
    FHelper->SetConcatTussenVoegsel(Value);
}

void TmodXmlMotorImportExport::ClearExportXml()
{
    FExportXML = NewDocument("export");
}

// --- the exchange ------------------------------------------------------------------

QString TmodXmlMotorImportExport::DataToEngine(const QString& DataKind, const QString& Elements)
{
    // Each export starts from an empty document, so nothing of the previous kind remains in it.
    ClearExportXml();
    Log().AddLog(ltDebug, QStringLiteral("DataToEngine; Writing ") + DataKind);
    QString result;
    // Elements is the model in text form. Text that gives no model leads to an empty result, not
    // to an exception.
    std::unique_ptr<TVarModel> model = StringToVarModel(Elements);
    if (model) {
        // This kind writes straight into the model and needs neither the XML step nor an entry
        // with a writer.
        if (DataKind == u"instellingen") {
            XmlWriteInstellingen(*model);
        } else {
            TXmlDocPtr doc = NewDocument("import");
            xmlNodePtr root = xmlDocGetRootElement(doc.get());
            const TDataKind* kind = this->DataKind(DataKind);
            if (kind && kind->Writer)
                kind->Writer(root);
            // Finds the first element under the root, stepping over text and other node types.
            xmlNodePtr first = root->children;
            while (first && !IsElement(first))
                first = first->next;
            // PourIntoModel expects the parent of the records. For a single-record kind that is
            // the root; for a list kind it is the list element under the root. A single-record
            // writer that adds nothing still gets here and leaves the model without graphs, while
            // a list kind without an element is logged and its model stays as it came.
            if (kind && kind->Writer && kind->SingleRecord)
                PourIntoModel(*model, root);
            else if (first)
                PourIntoModel(*model, first);
            else
                Log().AddLog(ltError, QStringLiteral("DataToEngine failed: ") + DataKind);
        }
        // Reached after a logged failure too, so the engine then gets its own model back.
        result = VarModelToString(model.get(), false);
    }
    Log().AddLog(ltDebug, QStringLiteral("DataToEngine; Wrote ") + DataKind);
    return result;
}

void TmodXmlMotorImportExport::DataFromEngine(const QString& DataKind, const QString& Elements)
{
    std::unique_ptr<TVarModel> model = StringToVarModel(Elements);
    if (!model) {
        // Blank text means there is nothing to store. Other text that is no model is an error, so
        // that lost data does not pass for an empty set.
        if (Elements.trimmed().isEmpty())
            return;
        throw EXmlMotorError(
            QStringLiteral("DataFromEngine: the data of kind '%1' is no dataset; nothing is stored")
                .arg(DataKind));
    }
    const TDataKind* kind = this->DataKind(DataKind);
    // Kinds that are only written are skipped silently; this is not an error.
    if (!kind || !kind->Reader)
        return;
    TXmlDocPtr doc = NewDocument("export");
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    // Done before the savepoint, so a graph or cell name that is no element name stops the
    // exchange before the database is touched.
    CopyModelToExport(*model, root);
    xmlNodePtr node = root;
    // A single-record reader gets the record itself, a list reader gets the root with all records
    // under it. Without a record there is nothing to read.
    if (kind->SingleRecord) {
        node = root->children;
        while (node && !IsElement(node))
            node = node->next;
        if (!node)
            return;
    }
    // Both branches below run this same step; they differ only in who guards the transaction.
    const auto read = [&] { kind->Reader(node); };
    if (Data())
        Data()->AsOneUnit(QStringLiteral("jovik_datafromengine"), read);
    else {
        // Without a data module the unit is made by hand: either everything the reader stores
        // stays, or none of it does.
        Db().SavePoint(QStringLiteral("jovik_datafromengine"));
        try {
            read();
        } catch (...) {
            // Rolling back to a savepoint leaves the savepoint itself in place, so it must still
            // be released. Work done before it in the same transaction is kept.
            Db().ExecuteSQLStatement(QStringLiteral("ROLLBACK TO SAVEPOINT jovik_datafromengine"));
            Db().ExecuteSQLStatement(QStringLiteral("RELEASE SAVEPOINT jovik_datafromengine"));
            throw;
        }
        Db().ExecuteSQLStatement(QStringLiteral("RELEASE SAVEPOINT jovik_datafromengine"));
    }
}

// --- pouring and copying -----------------------------------------------------------

void TmodXmlMotorImportExport::PourIntoModel(TVarModel& Model, xmlNodePtr Node)
{
    // The first graph is the template for all rows, so a model without graphs cannot be filled.
    if (Model.GraphCount() == 0)
        throw EXmlMotorError(QStringLiteral("CopyXMLToVarModel:VarModel.GraphCount = 0"));
    // Removes rows of an earlier filling, from the end so that the remaining indexes stay valid,
    // until only the template is left.
    while (Model.GraphCount() > 1)
        Model.DeleteGraph(Model.GraphCount() - 1);
    int row = 0;
    for (xmlNodePtr record = Node->children; record; record = record->next) {
        if (!IsElement(record))
            continue;
        // The first record reuses the template and each later one adds a graph: three records give
        // graph 0 plus two new ones.
        const int graph = row == 0 ? 0 : Model.AddGraphLikeFirst();
        ++row;
        // GetNodeByName takes no graph argument, so the right graph has to be made current first.
        Model.SetCurrentGraph(graph);
        const int import = Model.GetNodeByName(QStringLiteral("import"));
        if (import < 0)
            continue;
        // The model decides which fields are taken: record elements without a matching cell are
        // ignored.
        for (TDataRec& cell : Model.GraphRef(graph).Nodes[import].Datas) {
            xmlNodePtr field = ChildNamed(record, cell.Name);
            // A missing field empties the cell, so that no value from the template or an earlier
            // record shows up in this row.
            cell.Value = field ? GetXMLNodeText(field) : QString();
        }
    }
    // Without records the template has to go as well, or the engine would see one row that does
    // not exist.
    if (row == 0)
        Model.DeleteGraph(0);
}

void TmodXmlMotorImportExport::CopyModelToExport(TVarModel& Model, xmlNodePtr Parent)
{
    for (int g = 0; g < Model.GraphCount(); ++g) {
        const TGraphRec& graph = Model.GraphRef(g);
        // Graphs that are not visible are left out of the document, so the reader never sees them.
        if (graph.TupleVisibility != tvVisible)
            continue;
        const TNodeRec* exportNode = nullptr;
        // The first node named "export" counts; a graph without one adds no record.
        for (const TNodeRec& node : graph.Nodes)
            if (node.Name == u"export") {
                exportNode = &node;
                break;
            }
        if (!exportNode)
            continue;
        // The graph name becomes the record's element name and the cell names become its children,
        // which is what readers search by.
        xmlNodePtr element = NewXMLNode(Parent->doc, graph.Name);
        if (!element)
            throw EXmlMotorError(QStringLiteral("DataFromEngine: '%1' is no element name").arg(graph.Name));
        // Hung into the tree before it is filled, so the element belongs to the document even when
        // a cell name below throws.
        xmlAddChild(Parent, element);
        for (const TDataRec& cell : exportNode->Datas) {
            xmlNodePtr child = NewXMLNode(Parent->doc, cell.Name, cell.Value);
            if (!child)
                throw EXmlMotorError(
                    QStringLiteral("DataFromEngine: '%1' is no element name").arg(cell.Name));
            xmlAddChild(element, child);
        }
    }
}

// --- shared helpers of the readers -------------------------------------------------

xmlNodePtr TmodXmlMotorImportExport::ChildNamed(xmlNodePtr Record, const QString& Name)
{
    return FindXMLChild(Record, Name);
}

QString TmodXmlMotorImportExport::ReadNodeText(xmlNodePtr Node) const
{
    if (!Node)
        return QString();
    // Line ends are first brought to a single form, then one closing line end is dropped, and the
    // rest become CR LF. "a\nb\r\n" gives "a\r\nb"; of two closing line ends, one remains.
    QString text = GetXMLNodeText(Node);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    if (text.endsWith(u'\n'))
        text.chop(1);
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    // Repeats because text can be escaped more than once: "&amp;amp;" becomes "&amp;" and then
    // "&". Each pass shortens the text, so the loop ends.
    while (text.contains(QStringLiteral("&amp;")))
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

TDateTime TmodXmlMotorImportExport::ReadNodeDate(xmlNodePtr Node) const
{
    // Zero stands for a missing node as well as for text that is no date, so a caller cannot tell
    // the two apart.
    if (!Node)
        return 0;
    TDateTime value = 0;
    const QString text = GetXMLNodeText(Node).trimmed();
    const TFormatSettings& settings = FHelper->FormatSettings();
    // A full date-time is tried first, then a date alone, both in the format the helper writes.
    if (TryStrToDateTime(text, value, settings) || TryStrToDate(text, value, settings))
        return value;
    return 0;
}

QString TmodXmlMotorImportExport::DateTextToSQL(const QString& Text) const
{
    TDateTime value = 0;
    const TFormatSettings& settings = FHelper->FormatSettings();
    const QString text = Text.trimmed();
    // Text that cannot be read as a date becomes the current moment. Empty text would too, which
    // is why ColumnValueSQL turns that into NULL before calling this.
    if (!TryStrToDateTime(text, value, settings) && !TryStrToDate(text, value, settings))
        value = Now();
    return DateTimeToSQL(value, Db().DatabaseType());
}

void TmodXmlMotorImportExport::ShowFailedStatement(const QString& Sql) const
{
    // Text and numbers appear in the message as parameter names such as :waarde, because their
    // values are bound separately.
    UserInteraction().ShowError(QStringLiteral("SQL FAILED:\n") + Sql);
}

QString TmodXmlMotorImportExport::ColumnValueSQL(const QString& Table, const QString& Column, int Width,
                                                 TColumnKind Kind, const QString& Value, const QString& Param,
                                                 TSqlParams& Params) const
{
    // Returns the right-hand side of an assignment and appends a parameter when the value is
    // bound. An empty result means the column is to be left out, which differs from empty text:
    // that still gives a parameter.
    switch (Kind) {
    case ckText: {
        QString text = Value;
        // Unescaped before it is cut, so that the width counts real characters: "A&amp;B" with
        // width 3 stays "A&B". A width of 0 means no limit.
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        if (Width > 0)
            text.truncate(Width);
        Params.append({Param, text});
        return u':' + Param;
    }
    case ckNumber: {
        // Only truly empty text becomes NULL; a value of just spaces reaches the number check and
        // is refused.
        if (Value.isEmpty())
            return QStringLiteral("NULL");
        double number = 0;
        if (!ReadInvariantNumber(Value, number))
            throw EXmlMotorError(QStringLiteral("Error in %1.%2: '%3' is no number")
                                     .arg(Table.toLower(), Column.toLower(), Value));
        // Whole numbers go in as integers, so that an integer column of either backend takes them.
        if (number == std::floor(number) && std::abs(number) < 1e15)
            Params.append({Param, static_cast<qint64>(number)});
        else
            Params.append({Param, number});
        return u':' + Param;
    }
    case ckDate: return Value.isEmpty() ? QStringLiteral("NULL") : DateTextToSQL(Value);
    case ckOther: break;
    }
    // Reached for ckOther, a kind these helpers do not write.
    return QString();
}

void TmodXmlMotorImportExport::UpdateColumn(const QString& Table, const QString& Column, int Width,
                                            TColumnKind Kind, const QString& Value, int ID)
{
    // Both names go into the statement as text, so they are checked before it is built.
    QorAssert(IsPlainName(Table) && IsPlainName(Column),
              QStringLiteral("UpdateColumn: no table or column name: %1.%2").arg(Table, Column));
    TSqlParams params;
    const QString value = ColumnValueSQL(Table, Column, Width, Kind, Value, QStringLiteral("waarde"), params);
    if (value.isEmpty())
        return;
    // Relies on the naming rule that a table's key is its own name plus ID: for BEDRIJF and 7 the
    // condition reads BEDRIJFID = 7.
    const QString sql =
        QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %1ID = %4").arg(Table, Column, value).arg(ID);
    try {
        Db().ExecuteSQLStatement(sql, params);
    } catch (const Exception&) {
        ShowFailedStatement(sql);
        // Passed on after the message, so that the surrounding savepoint or unit is rolled back.
        throw;
    }
}

void TmodXmlMotorImportExport::UpdateColumnsFromNode(const QString& Table,
                                                     const std::vector<TColumnUpdate>& Columns,
                                                     xmlNodePtr Record, int ID)
{
    QorAssert(IsPlainName(Table), QStringLiteral("UpdateColumnsFromNode: no table name: %1").arg(Table));
    // Gathers the assignments of one record, so that its columns change in one statement.
    QStringList sets;
    TSqlParams params;
    for (const TColumnUpdate& c : Columns) {
        const QString column = QString::fromLatin1(c.Column);
        QorAssert(IsPlainName(column),
                  QStringLiteral("UpdateColumnsFromNode: no column name: %1").arg(column));
        // A column without an element keeps its stored value, while an element that is present but
        // empty overwrites it. Element names are looked up in lower case.
        xmlNodePtr child = ChildNamed(Record, column.toLower());
        if (!child)
            continue;
        // Numbering by the assignments gathered so far keeps the parameter names apart: waarde0,
        // waarde1 and so on. A column that yields nothing also appends no parameter, so its number
        // can be used by the next one.
        const QString value = ColumnValueSQL(Table, column, c.Width, c.Kind, GetXMLNodeText(child),
                                             QStringLiteral("waarde%1").arg(sets.size()), params);
        if (!value.isEmpty())
            sets << column + QStringLiteral(" = ") + value;
    }
    // An UPDATE without assignments is not valid SQL.
    if (sets.isEmpty())
        return;
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %1ID = %3")
                            .arg(Table, sets.join(QStringLiteral(", ")))
                            .arg(ID);
    try {
        Db().ExecuteSQLStatement(sql, params);
    } catch (const Exception&) {
        ShowFailedStatement(sql);
        throw;
    }
}

void TmodXmlMotorImportExport::UpdateColumnFromNode(const QString& Table, const QString& Column, int Width,
                                                    TColumnKind Kind, xmlNodePtr Record, int ID)
{
    // Does nothing when the record lacks the element, so a partial record does not blank the
    // column.
    xmlNodePtr child = ChildNamed(Record, Column.toLower());
    if (child)
        UpdateColumn(Table, Column, Width, Kind, GetXMLNodeText(child), ID);
}

void TmodXmlMotorImportExport::UpdateBedrijfColumn(const QString& Column, xmlNodePtr Record, TColumnKind Kind)
{
    // The row is the company that SetSubjectID derived, so that call must come first. Width 0
    // leaves text uncut.
    UpdateColumnFromNode(QStringLiteral("BEDRIJF"), Column, 0, Kind, Record, FBedrijfID);
}

void TmodXmlMotorImportExport::RemoveNodeSpaces(xmlNodePtr Record, const QString& Name)
{
    xmlNodePtr child = ChildNamed(Record, Name.toLower());
    // Changes the node itself, so it has to run before the update that reads the node: "1234 AB"
    // is then stored as "1234AB".
    if (child)
        SetXMLNodeText(child, GetXMLNodeText(child).remove(u' '));
}

void TmodXmlMotorImportExport::UpdateSubject(int SubjectID, const QString& Naam, const QString& Straat,
                                             const QString& Plaats, const QString& Telefoonnummer,
                                             const QString& Contactpersoon, const QString& Soort)
{
    // These five columns are always written, so an empty argument blanks the column instead of
    // keeping its old value.
    TSqlParams params{{QStringLiteral("naam"), Naam},
                      {QStringLiteral("straat"), Straat},
                      {QStringLiteral("plaats"), Plaats},
                      {QStringLiteral("telefoon"), Telefoonnummer},
                      {QStringLiteral("contact"), Contactpersoon}};
    QString sql = QStringLiteral("UPDATE SUBJECT SET NAAM = :naam, STRAAT = :straat, PLAATS = :plaats, "
                                 "TELEFOONNUMMER = :telefoon, CONTACTPERSOON = :contact");
    // An empty Soort leaves both the text and the number of the subject kind as they are.
    if (!Soort.isEmpty()) {
        // The description is matched without regard to case. One that is not found gives number 0,
        // while its text is still stored.
        const int soortNr = Db().GetInteger(
            QStringLiteral(
                "SELECT SUBJECTSOORTID FROM SUBJECTSOORT WHERE LOWER(BESCHRIJVING) = LOWER(:soort)"),
            {{QStringLiteral("soort"), Soort}}, 0);
        sql += QStringLiteral(", SUBJECTSOORT = :soort, SUBJECTSOORTNR = %1").arg(soortNr);
        params.append({QStringLiteral("soort"), Soort});
    }
    Db().ExecuteSQLStatement(sql + QStringLiteral(" WHERE SUBJECTID = %1").arg(SubjectID), params);
}

TmodData& TmodXmlMotorImportExport::MainData() const
{
    // The cast gives null both when no data module is set and when it is of another type; the
    // check catches both.
    auto* main = dynamic_cast<TmodData*>(Data());
    QorAssert(main != nullptr, QStringLiteral("This data kind needs the main program's data module"));
    return *main;
}

void TmodXmlMotorImportExport::RequireOwnRow(const QString& Table, int ID, const QString& OwnerColumn,
                                             int OwnerID)
{
    // Ids below 1 refer to no existing row, so there is no owner to compare.
    if (ID < 1)
        return;
    QorAssert(IsPlainName(Table) && IsPlainName(OwnerColumn),
              QStringLiteral("RequireOwnRow: no table or column name: %1.%2").arg(Table, OwnerColumn));
    // A fallback that no ordinary owner id equals; -1 would not do, because it is used here for a
    // missing company or sub-person.
    constexpr int None = std::numeric_limits<int>::min();
    // Reads who owns the row now. If row 12 belongs to 5 and OwnerID is 7, the count below finds
    // the row and the exchange stops. If row 12 does not exist, the count is 0 and the call
    // returns quietly.
    const int owner = Db().GetInteger(
        QStringLiteral("SELECT %1 FROM %2 WHERE %2ID = %3").arg(OwnerColumn, Table).arg(ID), None);
    // A row that is not there is nobody's: the reader decides whether it makes one.
    if (owner != OwnerID &&
        Db().CountRecord(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %1ID = %2").arg(Table).arg(ID)) > 0)
        throw EXmlMotorError(QStringLiteral("Row %1 of %2 does not belong to %3 %4; nothing is stored")
                                 .arg(ID)
                                 .arg(Table, OwnerColumn)
                                 .arg(OwnerID));
}
