// The enforcement kinds: the current series of a company's enforcement steps, inspections
// with their violations, the reference tables of violation types, groups and measures, the
// chosen measures of the Velmark edition and the two kinds of orders. Rows named by the
// engine's data must belong to the module's subject or company; any other is refused.
#include "common/Exception.h"
#include "common/qordblib.h"
#include "common/qorlib.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "domain/dmDataParent.h"
#include "enginebinding/dmXmlMotorImportExport.h"

#include <vector>

namespace {

// Appends one element per column, each the field value of the column of the same name.
void AddFields(TmodXmlMotorHelper& Helper, xmlNodePtr Record, const TOraQuery& DataSet,
               std::initializer_list<const char*> Columns)
{
    // One literal serves as both element name and column name, so renaming an element here also
    // changes the column that is read. The order of the list is the order of the elements in the
    // record.
    for (const char* column : Columns)
        AddXMLChildText(Record, QString::fromLatin1(column),
                        Helper.FieldValue(DataSet, QString::fromLatin1(column)));
}

} // namespace

// Fills the FKinds table through which the kinds below are reached. An entry holds a flag, which
// is false for all of them, then the method that writes the kind out and the one that reads it in.
// The key must match the kind's name to the letter.
void TmodXmlMotorImportExport::RegisterHandhavingKinds()
{
    using M = TmodXmlMotorImportExport;
    FKinds[QStringLiteral("handhaving")] = {false, Bound(&M::XmlWriteHandhaving),
                                            Bound(&M::XmlReadHandhaving)};
    // An empty last member means the kind has no reader here: definitions, documents, groups,
    // types and measures are reference data that this module only writes out.
    FKinds[QStringLiteral("handhavingdef")] = {false, Bound(&M::XmlWriteHandhavingDef), {}};
    FKinds[QStringLiteral("handhavingdocument")] = {false, Bound(&M::XmlWriteHandhavingdocument), {}};
    FKinds[QStringLiteral("controle")] = {false, Bound(&M::XMLWriteControle), Bound(&M::XmlReadControle)};
    FKinds[QStringLiteral("overtreding")] = {false, Bound(&M::XMLWriteOvertreding),
                                             Bound(&M::XmlReadOvertreding)};
    FKinds[QStringLiteral("overtredingtype")] = {false, Bound(&M::XmlWriteOvertredingtype), {}};
    FKinds[QStringLiteral("overtredinggroep")] = {false, Bound(&M::XmlWriteOvertredinggroep), {}};
    FKinds[QStringLiteral("overtredingznmaatregelbijtrede")] = {
        false, Bound(&M::XmlWriteOvertredingMaatregelTrede), {}};
    FKinds[QStringLiteral("maatregel")] = {false, Bound(&M::XmlWriteMaatregel), {}};
    FKinds[QStringLiteral("maatregelheeftdocument")] = {false, Bound(&M::XmlWriteMaatregelHeeftDocument), {}};
    FKinds[QStringLiteral("bestmaatregelvmrk")] = {false, Bound(&M::XmlWriteBestMaatregelVmrk),
                                                   Bound(&M::XmlReadBestMaatregelVmrk)};
    // The two order kinds have keys with spaces in them, unlike the others, and the spaces are
    // part of the name.
    FKinds[QStringLiteral("last onder dwangsom")] = {false, Bound(&M::XmlWriteLOD), Bound(&M::XmlReadLOD)};
    FKinds[QStringLiteral("last onder bestuursdwang")] = {false, Bound(&M::XmlWriteLOB),
                                                          Bound(&M::XmlReadLOB)};
}

namespace {

// The inspections of a subject, as an owner condition on a CONTROLENR column.
QString OwnInspections(int SubjectID)
{
    // Yields a bare SQL condition, so it fits any table with a CONTROLENR column. For subject 12
    // it reads CONTROLENR IN (SELECT CONTROLEID FROM CONTROLE WHERE SUBJECTNR = 12). The writers
    // use it as a filter, and the readers hand it to RequireRowOf as proof of ownership.
    return QStringLiteral("CONTROLENR IN (SELECT CONTROLEID FROM CONTROLE WHERE SUBJECTNR = %1)")
        .arg(SubjectID);
}

} // namespace

// --- enforcement steps -----------------------------------------------------------------

void TmodXmlMotorImportExport::XmlWriteHandhaving(xmlNodePtr ANode)
{
    // The list element is made before the query runs, so a company without steps, or without a
    // current series, still gets an empty handhavingen element.
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("handhavingen"), QString());
    // The sort order decides which step is newest. NULLS LAST makes undated steps count as newer
    // than dated ones, and HANDHAVINGID settles equal dates. The walk below relies on this order.
    TQueryHandle q = Db().OpenQueryFmt(
        QStringLiteral(
            "SELECT * FROM HANDHAVING WHERE BEDRIJFNR = %d ORDER BY DATUM NULLS LAST, HANDHAVINGID"),
        {FBedrijfID});
    // The start of the series can only be found from the end of the list, so a first pass collects
    // the numbers and a second pass over the same query writes the rows.
    std::vector<int> volgnummers;
    for (q->First(); !q->Eof(); q->Next())
        volgnummers.push_back(FHelper->FieldIntValue(*q, QStringLiteral("VOLGNUMMER")));
    // The series walks back from the newest step while the numbers keep falling.
    const int count = static_cast<int>(volgnummers.size());
    // A newest step numbered 100 or higher means there is no current series, and nothing is
    // listed. The count is tested first because back() on an empty vector is undefined.
    if (count == 0 || volgnummers.back() >= 100)
        return;
    // With numbers 1, 2, 3, 1, 2 the walk begins at index 4, steps to 3 because 1 < 2, and stops
    // there because 3 is not below 1, so the last two rows are written. The comparison is strict:
    // 1, 2, 2 leaves only the last row.
    int start = count - 1;
    while (start > 0 && volgnummers[start - 1] < volgnummers[start])
        --start;
    // Counts along with the cursor so that a row number equals an index in volgnummers. It must
    // advance for skipped rows too, which is why it is raised in the loop header.
    int row = 0;
    for (q->First(); !q->Eof(); q->Next(), ++row) {
        if (row < start)
            continue;
        xmlNodePtr r = AddXMLChildText(list, QStringLiteral("handhaving"), QString());
        AddFields(*FHelper, r, *q,
                  {"handhavingid", "bedrijfnr", "constnum", "volgnummer", "datum", "handhdef", "constatering",
                   "document"});
    }
}

// Stores one step, taken from the first child element; later siblings are not read. It inserts and
// does not update, so a handhavingid in the record has no effect.
void TmodXmlMotorImportExport::XmlReadHandhaving(xmlNodePtr ANode)
{
    xmlNodePtr r = xmlFirstElementChild(ANode);
    if (!r)
        return;
    const TDatabaseType dt = Db().DatabaseType();
    // The key is an SQL expression inside the statement, so its value is not known here; nothing
    // further needs it. The company comes from FBedrijfID and not from the record, which keeps a
    // step from being filed under another company. The two free texts are bound as parameters, so
    // quotes in them cannot break the statement.
    Db().ExecuteSQLStatement(
        Format(
            QStringLiteral("INSERT INTO HANDHAVING ( HANDHAVINGID, BEDRIJFNR, CONSTNUM, VOLGNUMMER, DATUM, "
                           "HANDHDEF, CONSTATERING, DOCUMENT) VALUES (%s, %d, %d, %d, %s, %d, :constatering, "
                           ":document)"),
            NextKeySQL(QStringLiteral("GEN_HANDHAVINGID"), 1, dt), FBedrijfID,
            StrToIntOrMinus1(RecordText(r, "constnum")), StrToIntOrMinus1(RecordText(r, "volgnummer")),
            DateTimeToSQLOrNull1905(RecordDate(r, "datum"), dt), StrToIntOrMinus1(RecordText(r, "handhdef"))),
        {{QStringLiteral("constatering"), RecordText(r, "constatering")},
         {QStringLiteral("document"), RecordText(r, "document")}});
}

// Lists the definitions for the area in FHuidigGebied. The records are called handhaving, just
// like the steps of XmlWriteHandhaving, so a reader of the XML can tell them apart only by the
// enclosing handhavingsoorten element.
void TmodXmlMotorImportExport::XmlWriteHandhavingDef(xmlNodePtr ANode)
{
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("handhavingsoorten"), QString());
    TQueryHandle q = Dm().ActivateHandHavingDef(-1, -1, FHuidigGebied);
    for (q->First(); !q->Eof(); q->Next()) {
        xmlNodePtr r = AddXMLChildText(list, QStringLiteral("handhaving"), QString());
        // This element and the next are named differently from their columns, HANDHDEFID and
        // CONSTNUM, so they cannot go through AddFields, which uses one name for both.
        AddXMLChildText(r, QStringLiteral("handhavingdefid"),
                        FHelper->FieldValue(*q, QStringLiteral("HANDHDEFID")));
        AddXMLChildText(r, QStringLiteral("constateringnum"),
                        FHelper->FieldValue(*q, QStringLiteral("CONSTNUM")));
        AddFields(*FHelper, r, *q, {"volgnummer", "actie", "overtreding", "grond", "periode"});
    }
}

// Writes the whole table, with no filter on company or subject, as the other reference lists do.
void TmodXmlMotorImportExport::XmlWriteHandhavingdocument(xmlNodePtr ANode)
{
    WriteRows(ANode, QStringLiteral("handhavingdocumenten"), QStringLiteral("handhavingdocument"),
              QStringLiteral("SELECT * FROM HANDHAVINGDOCUMENT ORDER BY HANDHAVINGDOCUMENTID"),
              {QStringLiteral("handhavingdocumentid"), QStringLiteral("brondocument")});
}

// --- inspections and violations ----------------------------------------------------------

void TmodXmlMotorImportExport::XMLWriteControle(xmlNodePtr ANode)
{
    // Apart from controleid, these are the same columns that XmlReadControle updates, so a written
    // record can be sent back unchanged in shape. A column added to one list belongs in the other
    // too.
    QStringList columns;
    for (const char* c :
         {"controleid", "controledd", "controleinstantie", "controleur", "documentname", "status", "zaaknr",
          "zaaknrspoedsluiting", "overtredinggroepnr", "dagtekeningdd", "toewijzenambtenaardd", "voorneemdd",
          "reactiedd", "controletijdstip", "toelichting", "reactietijdstip", "typecontrole", "typepand"})
        columns << QString::fromLatin1(c);
    WriteRows(
        ANode, QStringLiteral("controles"), QStringLiteral("controle"),
        Format(QStringLiteral("SELECT * FROM CONTROLE WHERE SUBJECTNR = %d ORDER BY CONTROLEID"), FSubjectID),
        columns);
}

// Handles the records one by one: status "delete" removes an inspection, an id of 0 or less
// creates one, and a positive id updates one. An exception ends the loop, so the records after the
// refused one are not handled.
void TmodXmlMotorImportExport::XmlReadControle(xmlNodePtr ANode)
{
    const QString table = QStringLiteral("CONTROLE");
    for (xmlNodePtr r = xmlFirstElementChild(ANode); r; r = xmlNextElementSibling(r)) {
        int id = StrToIntOrMinus1(RecordText(r, "controleid"));
        // The status field doubles as a command. The word delete, in any case, is acted on and not
        // stored; any other value goes into the STATUS column by way of the column list below.
        if (RecordText(r, "status").toLower() == u"delete") {
            if (id <= 0)
                throw EXmlMotorError(QStringLiteral("Geen controleid gekregen om te wissen."));
            // Ownership is settled before either delete, because the violations are removed by
            // controlenr alone, with no test on the subject in the statement.
            RequireRowOf(table, id, OwnSubject());
            // The violations go first, as they point to the inspection through controlenr and
            // would otherwise be left referring to a row that is gone.
            Db().ExecuteSQLStatementFmt(QStringLiteral("delete from overtreding where controlenr = %d"),
                                        {id});
            Db().ExecuteSQLStatementFmt(QStringLiteral("delete from controle where controleid = %d"), {id});
            continue;
        }
        // Read here only for the test on new inspections. The value itself is stored by the
        // general update at the end of the loop.
        const int groep = StrToIntOrMinus1(RecordText(r, "overtredinggroepnr"));
        if (id <= 0) {
            // Applies to new inspections of the Velmark edition: group 1, 0 or an absent group is
            // refused, group 2 is accepted. Throwing before the key is drawn and the row inserted
            // means a refusal leaves no half-filled inspection. Updates are not held to this rule.
            if (groep <= 1 && Dm().DitIsVelmark())
                throw EXmlMotorError(QStringLiteral("Overtredinggroepnr moet 2 of hoger zijn."));
            id = Db().GetAnyID(QStringLiteral("GEN_CONTROLEID"));
            // Inserts only the key and the owner. The remaining fields are filled by the same
            // UpdateColumnsFromNode call that serves existing rows, so the column list exists once
            // for both cases.
            Db().ExecuteSQLStatementFmt(
                QStringLiteral("insert into controle (controleid, subjectnr) values (%d, %d)"),
                {id, FSubjectID});
        } else {
            // The id comes from the data, so the row must be shown to belong to the current
            // subject before the update below, which is given only the id.
            RequireRowOf(table, id, OwnSubject());
        }
        // Built once and shared by all records. SUBJECTNR is left out, so an update cannot move an
        // inspection to another subject. The middle member is filled in for text columns and is 0
        // for dates and numbers.
        static const std::vector<TColumnUpdate> columns{{"CONTROLEDD", 0, ckDate},
                                                        {"CONTROLEINSTANTIE", 100, ckText},
                                                        {"CONTROLEUR", 50, ckText},
                                                        {"DOCUMENTNAME", 255, ckText},
                                                        {"STATUS", 24, ckText},
                                                        {"ZAAKNR", 0, ckNumber},
                                                        {"ZAAKNRSPOEDSLUITING", 0, ckNumber},
                                                        {"OVERTREDINGGROEPNR", 0, ckNumber},
                                                        {"DAGTEKENINGDD", 0, ckDate},
                                                        {"TOEWIJZENAMBTENAARDD", 0, ckDate},
                                                        {"VOORNEEMDD", 0, ckDate},
                                                        {"REACTIEDD", 0, ckDate},
                                                        {"CONTROLETIJDSTIP", 255, ckText},
                                                        {"REACTIETIJDSTIP", 255, ckText},
                                                        {"TOELICHTING", 1024, ckText},
                                                        {"TYPECONTROLE", 24, ckText},
                                                        {"TYPEPAND", 24, ckText}};
        UpdateColumnsFromNode(table, columns, r, id);
    }
}

// A violation is tied to its subject only through its inspection, hence the filter by way of
// CONTROLENR instead of a subject column.
void TmodXmlMotorImportExport::XMLWriteOvertreding(xmlNodePtr ANode)
{
    QStringList columns;
    for (const char* c : {"overtredingid", "afgehandeld", "afhandeling", "artikelnummer", "controlenr",
                          "feedbackbbb", "kenbaardd", "lobestuursdwangnr", "lodwangsomnr",
                          "overtredingtypenr", "maatregelnrs", "opmerking", "trede", "volgnummer"})
        columns << QString::fromLatin1(c);
    WriteRows(ANode, QStringLiteral("overtredingen"), QStringLiteral("overtreding"),
              QStringLiteral("SELECT * FROM OVERTREDING WHERE %1 ORDER BY OVERTREDINGID")
                  .arg(OwnInspections(FSubjectID)),
              columns);
}

// Creates or updates violations, depending on whether overtredingid is positive. There is no
// delete command here; XmlReadControle removes violations together with their inspection.
void TmodXmlMotorImportExport::XmlReadOvertreding(xmlNodePtr ANode)
{
    const QString table = QStringLiteral("OVERTREDING");
    for (xmlNodePtr r = xmlFirstElementChild(ANode); r; r = xmlNextElementSibling(r)) {
        int id = StrToIntOrMinus1(RecordText(r, "overtredingid"));
        if (id <= 0) {
            // The inspection number is needed for a new violation only, since it decides which
            // subject the violation belongs to. For an existing row it is not read.
            const int controle = StrToIntOrMinus1(RecordText(r, "controlenr"));
            if (controle <= 0)
                throw EXmlMotorError(QStringLiteral(
                    "Om een overtreding op te kunnen slaan is een bijbehorende controle nodig."));
            // The new row inherits its subject from the inspection, so it is the inspection that
            // must be owned. The check comes before the insert, so a refusal leaves nothing
            // behind.
            RequireRowOf(QStringLiteral("CONTROLE"), controle, OwnSubject());
            id = Db().GetAnyID(QStringLiteral("GEN_OVERTREDINGID"));
            Db().ExecuteSQLStatementFmt(
                QStringLiteral("insert into overtreding (overtredingid, controlenr) values (%d, %d)"),
                {id, controle});
        } else {
            // An existing violation is accepted if its own CONTROLENR leads to an inspection of
            // this subject.
            RequireRowOf(table, id, OwnInspections(FSubjectID));
        }
        // CONTROLENR is missing on purpose of the rule above: a violation stays with the
        // inspection it was created under. LOBESTUURSDWANGNR and LODWANGSOMNR can be set here and
        // are also set by LinkOrder when an order is read.
        static const std::vector<TColumnUpdate> columns{
            {"AFGEHANDELD", 0, ckNumber},  {"AFHANDELING", 100, ckText},
            {"ARTIKELNUMMER", 50, ckText}, {"FEEDBACKBBB", 0, ckDate},
            {"KENBAARDD", 0, ckDate},      {"LOBESTUURSDWANGNR", 0, ckNumber},
            {"LODWANGSOMNR", 0, ckNumber}, {"OVERTREDINGTYPENR", 0, ckNumber},
            {"MAATREGELNRS", 40, ckText},  {"OPMERKING", 1024, ckText},
            {"TREDE", 0, ckNumber},        {"VOLGNUMMER", 0, ckNumber}};
        UpdateColumnsFromNode(table, columns, r, id);
    }
}

// --- reference tables --------------------------------------------------------------------

xmlNodePtr TmodXmlMotorImportExport::XmlWriteOvertredingtypeRecord(xmlDocPtr Doc, const TOraQuery& DataSet,
                                                                   int GroepNr)
{
    // The node is created loose within the document and must be attached by the caller with
    // xmlAddChild. A GroepNr of -1 stands for no link, in which case the group is taken from the
    // type's own row.
    xmlNodePtr r = NewXMLNode(Doc, QStringLiteral("overtredingtype"));
    AddFields(*FHelper, r, DataSet, {"overtredingtypeid"});
    if (GroepNr == -1)
        AddFields(*FHelper, r, DataSet, {"overtredinggroepnr"});
    else
        AddXMLChildInt(r, QStringLiteral("overtredinggroepnr"), GroepNr);
    AddFields(*FHelper, r, DataSet, {"artikel", "artikelbrief", "beschrijving"});
    AddXMLChildInt(r, QStringLiteral("verjaringstermijn"),
                   FHelper->FieldIntValue(DataSet, QStringLiteral("VERJARINGSTERMIJN")));
    AddXMLChildInt(r, QStringLiteral("heeftspecificatie"),
                   FHelper->FieldIntValue(DataSet, QStringLiteral("HEEFTSPECIFICATIE")));
    return r;
}

// Chooses between two sources of the group: the link table if it has entries, otherwise the type's
// own column. If type 7 is linked to groups 2 and 3, it appears twice, once with each number.
void TmodXmlMotorImportExport::XmlWriteOvertredingtype(xmlNodePtr ANode)
{
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("overtredingtypes"), QString());
    // With links, a type is listed once per group it is linked to.
    if (Db().CountRecord(QStringLiteral("select count(overtredingtypenr) from overtredingtypezngroep")) <=
        0) {
        // Without links, a type is listed once. count() on a column skips nulls, so link rows
        // without a type number do not count as links either.
        TQueryHandle q =
            Db().OpenQuery(QStringLiteral("SELECT * FROM OVERTREDINGTYPE ORDER BY OVERTREDINGTYPEID"));
        for (q->First(); !q->Eof(); q->Next())
            xmlAddChild(list, XmlWriteOvertredingtypeRecord(ANode->doc, *q, -1));
        return;
    }
    // Once there is a link, the links drive the list, and a type that has none does not appear in
    // it.
    TQueryHandle links = Db().OpenQuery(QStringLiteral("SELECT OVERTREDINGTYPENR, OVERTREDINGGROEPNR FROM "
                                                       "OVERTREDINGTYPEZNGROEP ORDER BY OVERTREDINGTYPENR, "
                                                       "OVERTREDINGGROEPNR"));
    for (links->First(); !links->Eof(); links->Next()) {
        const int type = FHelper->FieldIntValue(*links, QStringLiteral("OVERTREDINGTYPENR"));
        const int groep = FHelper->FieldIntValue(*links, QStringLiteral("OVERTREDINGGROEPNR"));
        // Looks the type up again for each link. A link whose type does not exist finds no row and
        // adds no element.
        TQueryHandle q = Db().OpenQueryFmt(
            QStringLiteral("SELECT * FROM OVERTREDINGTYPE where overtredingtypeid = %d"), {type});
        for (q->First(); !q->Eof(); q->Next())
            xmlAddChild(list, XmlWriteOvertredingtypeRecord(ANode->doc, *q, groep));
    }
}

void TmodXmlMotorImportExport::XmlWriteOvertredinggroep(xmlNodePtr ANode)
{
    WriteRows(ANode, QStringLiteral("overtredinggroepen"), QStringLiteral("overtredinggroep"),
              QStringLiteral("SELECT * FROM OVERTREDINGGROEP ORDER BY OVERTREDINGGROEPID"),
              {QStringLiteral("overtredinggroepid"), QStringLiteral("naam")});
}

void TmodXmlMotorImportExport::XmlWriteOvertredingMaatregelTrede(xmlNodePtr ANode)
{
    xmlNodePtr list =
        AddXMLChildText(ANode, QStringLiteral("overtredingenhunmaatregelenbijtredes"), QString());
    // The join condition drops combinations whose measure is not in Maatregel. The columns are
    // named without their table, so a column of the same name added to the other table would make
    // this query ambiguous.
    TQueryHandle q = Db().OpenQuery(QStringLiteral(
        "SELECT OvertredingtypeNr, MaatregelNr, Trede, Beschrijving FROM OvertredingZnMaatregelBijTrede, "
        "Maatregel Where MaatregelNr = MaatregelID ORDER BY OvertredingtypeNr, Trede, MaatregelNr"));
    for (q->First(); !q->Eof(); q->Next()) {
        xmlNodePtr r = AddXMLChildText(list, QStringLiteral("overtredingznmaatregelbijtrede"), QString());
        AddFields(*FHelper, r, *q, {"overtredingtypenr", "maatregelnr", "trede"});
        // Puts the step in front of the description: step 2 with description Waarschuwing becomes
        // "Trede 2: Waarschuwing". Both values go into one arg() call, which fills the markers in
        // a single pass, so a %1 or %2 within a description stays as it is.
        AddXMLChildText(r, QStringLiteral("beschrijving"),
                        QStringLiteral("Trede %1: %2")
                            .arg(FHelper->FieldValue(*q, QStringLiteral("TREDE")),
                                 FHelper->FieldValue(*q, QStringLiteral("BESCHRIJVING"))));
    }
}

xmlNodePtr TmodXmlMotorImportExport::XmlWriteMaatregelRecord(xmlDocPtr Doc, const TOraQuery& DataSet,
                                                             int GroepNr)
{
    // Returns a loose node for the caller to attach, like XmlWriteOvertredingtypeRecord. It
    // differs for a GroepNr of -1: the group element is then left out altogether. The fields are
    // added in two calls so that the group lands before maatregelnrnadeadline.
    xmlNodePtr r = NewXMLNode(Doc, QStringLiteral("maatregel"));
    AddFields(*FHelper, r, DataSet,
              {"maatregelid", "beschrijving", "deadlinedagen", "gewicht", "heeftspecificatietekst",
               "isbesluit", "uitvoerennadeadline"});
    if (GroepNr != -1)
        AddXMLChildInt(r, QStringLiteral("overtredinggroepnr"), GroepNr);
    AddFields(*FHelper, r, DataSet, {"maatregelnrnadeadline"});
    return r;
}

// Follows the pattern of XmlWriteOvertredingtype: plain list without a group if there are no
// links, otherwise one element per link of measure and group, and then measures without a link are
// left out.
void TmodXmlMotorImportExport::XmlWriteMaatregel(xmlNodePtr ANode)
{
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("maatregelen"), QString());
    if (Db().CountRecord(QStringLiteral("select count(maatregelnr) from maatregelzngroep")) <= 0) {
        TQueryHandle q = Db().OpenQuery(QStringLiteral("SELECT * FROM MAATREGEL ORDER BY MAATREGELID"));
        for (q->First(); !q->Eof(); q->Next())
            xmlAddChild(list, XmlWriteMaatregelRecord(ANode->doc, *q, -1));
        return;
    }
    TQueryHandle links =
        Db().OpenQuery(QStringLiteral("SELECT MAATREGELNR, OVERTREDINGGROEPNR FROM MAATREGELZNGROEP ORDER BY "
                                      "MAATREGELNR, OVERTREDINGGROEPNR"));
    for (links->First(); !links->Eof(); links->Next()) {
        const int maatregel = FHelper->FieldIntValue(*links, QStringLiteral("MAATREGELNR"));
        const int groep = FHelper->FieldIntValue(*links, QStringLiteral("OVERTREDINGGROEPNR"));
        // As with the types, a link to a measure that does not exist gives an empty result and no
        // element.
        TQueryHandle q =
            Db().OpenQueryFmt(QStringLiteral("SELECT * FROM MAATREGEL where maatregelid = %d"), {maatregel});
        for (q->First(); !q->Eof(); q->Next())
            xmlAddChild(list, XmlWriteMaatregelRecord(ANode->doc, *q, groep));
    }
}

void TmodXmlMotorImportExport::XmlWriteMaatregelHeeftDocument(xmlNodePtr ANode)
{
    // An entry with an equals sign names the element first and its column second: documentnr is
    // filled from HANDHAVINGDOCUMENTNR.
    WriteRows(
        ANode, QStringLiteral("maatregelenhebbendocumenten"), QStringLiteral("maatregelheeftdocument"),
        QStringLiteral("SELECT * FROM MAATREGELZNDOCUMENTINSTEP ORDER BY MAATREGELNR, OVERTREDINGTYPENR, "
                       "HANDHAVINGDOCUMENTNR"),
        {QStringLiteral("maatregelnr"), QStringLiteral("overtredingtypenr"),
         QStringLiteral("documentnr=HANDHAVINGDOCUMENTNR"), QStringLiteral("stepcode=STEPCODE")});
}

// --- chosen measures of the Velmark edition ------------------------------------------------

void TmodXmlMotorImportExport::XmlWriteBestMaatregelVmrk(xmlNodePtr ANode)
{
    // Lists the measures chosen for the subject's inspections. The subject is reached through the
    // inspection, as for violations.
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("bestmaatregelenvmrk"), QString());
    TQueryHandle q =
        Db().OpenQuery(QStringLiteral("select * from bestmaatregelvmrk where %1 order by bestmaatregelvmrkid")
                           .arg(OwnInspections(FSubjectID)));
    for (q->First(); !q->Eof(); q->Next()) {
        xmlNodePtr r = AddXMLChildText(list, QStringLiteral("bestmaatregelvmrk"), QString());
        // Kept in a variable because it is both written out and used to find the case number.
        const int controle = FHelper->FieldIntValue(*q, QStringLiteral("CONTROLENR"));
        AddFields(*FHelper, r, *q, {"bestmaatregelvmrkid"});
        AddXMLChildInt(r, QStringLiteral("controlenr"), controle);
        AddFields(*FHelper, r, *q, {"overtredingtypenr", "maatregelnr", "controlenropheffing"});
        // The case number is not kept with the chosen measure but fetched from the inspection, so
        // it follows later changes there. The -1 is the fallback value for the lookup.
        AddXMLChildInt(r, QStringLiteral("zaaknr"),
                       Db().GetIntegerFmt(QStringLiteral("select zaaknr from controle where controleid = %d"),
                                          {controle}, -1));
    }
}

// Has two modes, set by the first record: clear the choices of one inspection, or add the given
// records. Choices are not overwritten, so replacing them takes a call that clears and a separate
// call that adds.
void TmodXmlMotorImportExport::XmlReadBestMaatregelVmrk(xmlNodePtr ANode)
{
    xmlNodePtr first = xmlFirstElementChild(ANode);
    if (!first)
        return;
    // Only the first record is looked at for this command. Records after it are ignored because
    // the method returns once the rows are deleted.
    if (RecordText(first, "updatestatus").toLower() == u"delete existing") {
        const int controle = StrToIntOrMinus1(RecordText(first, "controlenr"));
        RequireRowOf(QStringLiteral("CONTROLE"), controle, OwnSubject());
        Db().ExecuteSQLStatementFmt(QStringLiteral("delete from bestmaatregelvmrk where controlenr = %d"),
                                    {controle});
        return;
    }
    for (xmlNodePtr r = first; r; r = xmlNextElementSibling(r)) {
        // An id in the record is reported but does not stop the insert: the row gets a fresh key,
        // and an existing row with that id stays as it was.
        if (StrToIntOrMinus1(RecordText(r, "bestmaatregelvmrkid")) > 0)
            DebugWarning(QStringLiteral(
                "bestmaatregelvmrk kan niet overschreven worden, er wordt een nieuwe entry gemaakt"));
        if (StrToIntOrMinus1(RecordText(r, "zaaknr")) > 0)
            DebugWarning(QStringLiteral(
                "zaaknr wordt niet opgeslagen, maar via controlenr opgehaald als het nodig is"));
        const int controle = StrToIntOrMinus1(RecordText(r, "controlenr"));
        // Checked per record and before its insert, since the records of one call may name
        // different inspections.
        RequireRowOf(QStringLiteral("CONTROLE"), controle, OwnSubject());
        // An empty or blank value is stored as NULL, while "15" is stored as 15. That is why its
        // place in the statement is %s: it receives either the word NULL or the digits of a
        // converted number.
        const QString opheffing = RecordText(r, "controlenropheffing");
        Db().ExecuteSQLStatement(
            Format(QStringLiteral(
                       "insert into bestmaatregelvmrk (bestmaatregelvmrkid, controlenr, overtredingtypenr, "
                       "maatregelnr, controlenropheffing) values (%d, %d, %d, %d, %s)"),
                   Db().GetAnyID(QStringLiteral("GEN_BESTMAATREGELVMRKID")), controle,
                   StrToIntOrMinus1(RecordText(r, "overtredingtypenr")),
                   StrToIntOrMinus1(RecordText(r, "maatregelnr")),
                   opheffing.trimmed().isEmpty() ? QStringLiteral("NULL")
                                                 : QString::number(StrToIntOrMinus1(opheffing))));
    }
}

// --- orders --------------------------------------------------------------------------------

void TmodXmlMotorImportExport::XmlWriteLOD(xmlNodePtr ANode)
{
    // Orders are listed for the product type of the current process. Without one the method
    // returns before making the list, so the lods element is absent then, whereas XmlWriteLOB adds
    // its list even when there are no orders.
    const int produkt = Dm().GetProduktTypeNrFromProcesID(FProcesID);
    if (produkt <= 0)
        return;
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("lods"), QString());
    TQueryHandle q = Db().OpenQueryFmt(QStringLiteral("SELECT * FROM LODWANGSOM WHERE SUBJECTNR = %d AND "
                                                      "PRODUKTTYPENR = %d ORDER BY LODWANGSOMID"),
                                       {FSubjectID, produkt});
    for (q->First(); !q->Eof(); q->Next()) {
        xmlNodePtr r = AddXMLChildText(list, QStringLiteral("lod"), QString());
        // The key is tested for null and converted by hand because it is used twice, as an element
        // and to find the violation. A null becomes -1.
        const QVariant key = q->FieldByName(QStringLiteral("LODWANGSOMID"));
        const int id = key.isNull() ? -1 : static_cast<int>(FieldValueToInt64(key));
        AddXMLChildInt(r, QStringLiteral("lodwangsomid"), id);
        // The order row holds no violation number. The link lies on the other side, in the
        // violation's LODwangsomnr column, so it has to be looked up backwards.
        AddXMLChildInt(r, QStringLiteral("overtredingnr"), Dm().GetOvertredingIDFromLodID(id));
        AddXMLChildInt(r, QStringLiteral("produkttypenr"), produkt);
        AddFields(
            *FHelper, r, *q,
            {"bedragperdag", "totaalbedrag", "startdatum", "einddatum", "begstartdatum", "begeinddatum"});
    }
}

namespace {

// Ties a new order to its violation, which must be one of the subject's.
void LinkOrder(TmodXmlMotorImportExport& Module, xmlNodePtr Record, const char* Column, int OrderID,
               const QString& Unlinked)
{
    // Does not check ownership itself: both callers run RequireRowOf on the same violation number
    // before they insert the order. A new caller has to do the same.
    const int overtreding = StrToIntOrMinus1(
        Module.ReadNodeText(TmodXmlMotorImportExport::ChildNamed(Record, QStringLiteral("overtredingnr"))));
    // An order without a violation is allowed. It stays stored, and the text given by the caller
    // is logged.
    if (overtreding <= 0) {
        Log().AddLog(ltDebug, Unlinked);
        return;
    }
    // For order 31 and violation 8 with column LODwangsomnr this sets LODwangsomnr=31 where
    // OvertredingID=8. An order number already in that column is replaced. The column name goes
    // into the statement as text, so it should remain a literal in the callers.
    Module.Db().ExecuteSQLStatementFmt(QStringLiteral("Update Overtreding Set %s=%d Where OvertredingID=%d"),
                                       {QString::fromLatin1(Column), OrderID, overtreding});
}

} // namespace

// Adds a new order for each record; a lodwangsomid in the record is not read, so existing orders
// cannot be changed this way.
void TmodXmlMotorImportExport::XmlReadLOD(xmlNodePtr ANode)
{
    const TDatabaseType dt = Db().DatabaseType();
    for (xmlNodePtr r = xmlFirstElementChild(ANode); r; r = xmlNextElementSibling(r)) {
        // The amounts are converted to numbers and later bound as parameters, so the decimal sign
        // used by the database or the locale plays no part in the statement.
        const double totaal = StrToFloatLenient(RecordText(r, "totaalbedrag"));
        const double perDag = StrToFloatLenient(RecordText(r, "bedragperdag"));
        // Drawn beforehand instead of inside the statement, since the same number is needed again
        // to link the order.
        const int id = Db().GetAnyID(QStringLiteral("GEN_LODWANGSOMID"));
        // Taken from the record and not from the process. XmlWriteLOD will list the order only
        // when this equals the product type of the process.
        const int produkt = StrToIntOrZero(RecordText(r, "produkttypenr"));
        const int overtreding = StrToIntOrMinus1(RecordText(r, "overtredingnr"));
        // Done before the insert, so an order for another subject's violation is refused without
        // leaving an unlinked row. Orders that name no violation skip the check.
        if (overtreding > 0)
            RequireRowOf(QStringLiteral("OVERTREDING"), overtreding, OwnInspections(FSubjectID));
        const QString sql =
            QStringLiteral("INSERT INTO LODWANGSOM (LODWANGSOMID, SUBJECTNR, PRODUKTTYPENR, BEDRAGPERDAG, "
                           "TOTAALBEDRAG,STARTDATUM, EINDDATUM, BEGSTARTDATUM, BEGEINDDATUM) VALUES ") +
            Format(QStringLiteral("(%d, %d, %d, :bedragperdag, :totaalbedrag, %s, %s, %s, %s)"), id,
                   FSubjectID, produkt, DateTimeToSQL(RecordDate(r, "startdatum"), dt),
                   DateTimeToSQL(RecordDate(r, "einddatum"), dt),
                   DateTimeToSQL(RecordDate(r, "begstartdatum"), dt),
                   DateTimeToSQL(RecordDate(r, "begeinddatum"), dt));
        // The logged statement shows the placeholders for the two amounts, not their values.
        Log().AddLog(ltDebug, sql);
        Db().ExecuteSQLStatement(
            sql, {{QStringLiteral("bedragperdag"), perDag}, {QStringLiteral("totaalbedrag"), totaal}});
        // Comes after the insert, so that the violation refers to an order that exists.
        LinkOrder(*this, r, "LODwangsomnr", id,
                  QStringLiteral("LODwangsom is niet aan een overtreding gelinked."));
    }
}

// Lists all orders of this kind for the subject. Unlike XmlWriteLOD it has no filter on product
// type.
void TmodXmlMotorImportExport::XmlWriteLOB(xmlNodePtr ANode)
{
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("lobs"), QString());
    TQueryHandle q = Db().OpenQueryFmt(
        QStringLiteral("SELECT * FROM LOBESTUURSDWANG WHERE SUBJECTNR = %d ORDER BY LOBESTUURSDWANGID"),
        {FSubjectID});
    for (q->First(); !q->Eof(); q->Next()) {
        xmlNodePtr r = AddXMLChildText(list, QStringLiteral("lob"), QString());
        const QVariant key = q->FieldByName(QStringLiteral("LOBESTUURSDWANGID"));
        const int id = key.isNull() ? -1 : static_cast<int>(FieldValueToInt64(key));
        AddXMLChildInt(r, QStringLiteral("lobestuursdwangid"), id);
        // Found through the violation that carries this order's number, as LOBESTUURSDWANG has no
        // column for it among those filled by XmlReadLOB.
        AddXMLChildInt(r, QStringLiteral("overtredingnr"), Dm().GetOvertredingIDFromLobID(id));
        AddFields(*FHelper, r, *q, {"maatregel", "begstartdatum", "begeinddatum"});
    }
}

// Works like XmlReadLOD: new key, ownership check, insert, then link. The sequence matters for the
// same reasons, and existing orders are not updated.
void TmodXmlMotorImportExport::XmlReadLOB(xmlNodePtr ANode)
{
    const TDatabaseType dt = Db().DatabaseType();
    for (xmlNodePtr r = xmlFirstElementChild(ANode); r; r = xmlNextElementSibling(r)) {
        const int id = Db().GetAnyID(QStringLiteral("GEN_LOBESTUURSDWANGID"));
        const int overtreding = StrToIntOrMinus1(RecordText(r, "overtredingnr"));
        if (overtreding > 0)
            RequireRowOf(QStringLiteral("OVERTREDING"), overtreding, OwnInspections(FSubjectID));
        const QString sql =
            Format(QStringLiteral(
                       "INSERT INTO LOBESTUURSDWANG (LOBESTUURSDWANGID, SUBJECTNR, MAATREGEL, BEGSTARTDATUM, "
                       "BEGEINDDATUM) VALUES (%d,%d,:maatregel,%s,%s)"),
                   id, FSubjectID, DateTimeToSQL(RecordDate(r, "begstartdatum"), dt),
                   DateTimeToSQL(RecordDate(r, "begeinddatum"), dt));
        Log().AddLog(ltDebug, sql);
        // The measure is free text and is therefore bound as a parameter, while the numbers and
        // converted dates are part of the statement itself.
        Db().ExecuteSQLStatement(sql, {{QStringLiteral("maatregel"), RecordText(r, "maatregel")}});
        LinkOrder(*this, r, "LOBestuursdwangnr", id,
                  QStringLiteral("LOBestuurswdwang is niet aan een overtreding gelinked."));
    }
}
