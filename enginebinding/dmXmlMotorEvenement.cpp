// The event kinds: the main event of a case with its large texts, the events and event
// locations of a subject's cases, the main events still to come and a company's
// festivities. Rows named by the engine's data must belong to the module's subject or
// company; any other is refused and the write changes nothing.
#include "common/Clock.h"
#include "common/Exception.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/qorlib.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "common/uYolUtil.h"
#include "domain/dmDataParent.h"
#include "domain/uCouplingServices.h"
#include "enginebinding/dmXmlMotorImportExport.h"

#include <algorithm>

namespace {

// The 68 fields of a main event, as the writer appends them.
const char* const HoofdeventFields[] = {"hoofdeventid",
                                        "subjectnr",
                                        "zaaknr",
                                        "aanbodgoederen",
                                        "aantalbezoekers",
                                        "aantalbrandblussers",
                                        "aantalbrandhaspels",
                                        "aantaldriehoeksborden",
                                        "aantalehboposten",
                                        "begindd",
                                        "beschrijvinglocatie",
                                        "beschrijvingperiode",
                                        "bingo",
                                        "blusmiddelenaanwezig",
                                        "bouwdata",
                                        "contactpersoonehbo",
                                        "damestoiletten",
                                        "data",
                                        "datageluid",
                                        "dataprkafsluitingen",
                                        "dataverkeersmaatregelen",
                                        "datawegafsluitingen",
                                        "derdeverstrektalcohol",
                                        "doeleindenwater",
                                        "doucheruimtes",
                                        "driehoeksborden",
                                        "driehoeksbordentotenmet",
                                        "driehoeksbordenvan",
                                        "ehboaanwezig",
                                        "ehbodiplomasperpost",
                                        "einddd",
                                        "evenementtypenr",
                                        "geluid",
                                        "herentoiletten",
                                        "kleedruimtes",
                                        "kooktoestellen",
                                        "leeftijdscategorie",
                                        "locatieopenvuur",
                                        "locaties",
                                        "loterij",
                                        "maatregelenoov",
                                        "naam",
                                        "openvuur",
                                        "overeenkomstigevenement",
                                        "overigeblusmiddelen",
                                        "overnachten",
                                        "prijzengeldbingo",
                                        "prijzengeldloterij",
                                        "prkafsluitingen",
                                        "riooltoiletwagens",
                                        "soortdrank",
                                        "soortkooktoestellen",
                                        "soortopenvuur",
                                        "telefoonnummer",
                                        "telefoonnummerehbo",
                                        "toiletgebouwen",
                                        "toiletten",
                                        "toiletwagens",
                                        "urinoirs",
                                        "verkeersmaatregelen",
                                        "voedselbereiding",
                                        "voorwerpen",
                                        "water",
                                        "waterspoelingtoiletwagens",
                                        "wegafsluitingen",
                                        "winstbingo",
                                        "winstloterij",
                                        "zondagswet"};

// The fields a main event takes back by generic column updates. The three texts with a width
// are cut to their columns.
const std::vector<TmodXmlMotorImportExport::TColumnUpdate> HoofdeventColumns{
    {"aanbodgoederen", 0, ckNumber},
    {"aantalbezoekers", 0, ckNumber},
    {"aantalbrandblussers", 0, ckNumber},
    {"aantalbrandhaspels", 0, ckNumber},
    {"aantaldriehoeksborden", 0, ckNumber},
    {"aantalehboposten", 0, ckNumber},
    {"begindd", 0, ckDate},
    {"beschrijvinglocatie", 255, ckText},
    {"beschrijvingperiode", 255, ckText},
    {"bingo", 0, ckNumber},
    {"blusmiddelenaanwezig", 0, ckNumber},
    {"contactpersoonehbo", 0, ckText},
    {"damestoiletten", 0, ckNumber},
    {"derdeverstrektalcohol", 0, ckNumber},
    {"doeleindenwater", 0, ckText},
    {"doucheruimtes", 0, ckNumber},
    {"driehoeksborden", 0, ckNumber},
    {"driehoeksbordentotenmet", 0, ckDate},
    {"driehoeksbordenvan", 0, ckDate},
    {"ehboaanwezig", 0, ckNumber},
    {"ehbodiplomasperpost", 0, ckNumber},
    {"einddd", 0, ckDate},
    {"evenementtypenr", 0, ckNumber},
    {"herentoiletten", 0, ckNumber},
    {"kleedruimtes", 0, ckNumber},
    {"kooktoestellen", 0, ckNumber},
    {"locatieopenvuur", 0, ckText},
    {"loterij", 0, ckNumber},
    {"minimum_ehboers", 0, ckNumber},
    {"minimum_toiletten", 0, ckNumber},
    {"naam", 80, ckText},
    {"openvuur", 0, ckNumber},
    {"overeenkomstigevenement", 0, ckNumber},
    {"overigeblusmiddelen", 0, ckText},
    {"overnachten", 0, ckNumber},
    {"prijzengeldbingo", 0, ckNumber},
    {"prijzengeldloterij", 0, ckNumber},
    {"prkafsluitingen", 0, ckNumber},
    {"riooltoiletwagens", 0, ckNumber},
    {"soortkooktoestellen", 0, ckText},
    {"soortopenvuur", 0, ckText},
    {"telefoonnummer", 0, ckText},
    {"telefoonnummerehbo", 0, ckText},
    {"toiletgebouwen", 0, ckText},
    {"toiletten", 0, ckNumber},
    {"toiletwagens", 0, ckNumber},
    {"totaal_ehboers", 0, ckNumber},
    {"totaal_toiletten", 0, ckNumber},
    {"urinoirs", 0, ckNumber},
    {"verkeersmaatregelen", 0, ckNumber},
    {"voedselbereiding", 0, ckNumber},
    {"water", 0, ckNumber},
    {"waterspoelingtoiletwagens", 0, ckNumber},
    {"wegafsluitingen", 0, ckNumber},
    {"winstbingo", 0, ckNumber},
    {"winstloterij", 0, ckNumber}};

// The thirteen text columns that the generic column updates leave out. Each is written by its own
// statement in UpdateHoofdeventBlob, which also uses this list to decide which names may be pasted
// into SQL. A new large text belongs here and in HoofdeventFields, not in HoofdeventColumns.
const char* const HoofdeventBlobs[] = {"bouwdata",
                                       "data",
                                       "datageluid",
                                       "dataprkafsluitingen",
                                       "dataverkeersmaatregelen",
                                       "datawegafsluitingen",
                                       "geluid",
                                       "leeftijdscategorie",
                                       "locaties",
                                       "maatregelenoov",
                                       "soortdrank",
                                       "voorwerpen",
                                       "zondagswet"};

// Builds the condition for tables that know their case but not their subject, such as EVENEMENT
// and EVENEMENTLOC. The writers use it as a filter and the readers pass it to RequireRowOf, so
// both sides agree on which rows belong to the subject. For subject 12 it ends in "WHERE SUBJECTNR
// = 12)". The subject comes in as an integer, so no text can enter the SQL here.
QString OwnCases(int SubjectID)
{
    return QStringLiteral("ZAAKNR IN (SELECT ZAAKID FROM ZAAK WHERE SUBJECTNR = %1)").arg(SubjectID);
}

} // namespace

// Fills FKinds with this group's kinds, keyed by name, each with a method that writes XML and,
// where there is one, a method that reads it back.
void TmodXmlMotorImportExport::RegisterEvenementKinds()
{
    using M = TmodXmlMotorImportExport;
    FKinds[QStringLiteral("hoofdevent")] = {false, Bound(&M::XmlWriteHoofdevent),
                                            Bound(&M::XmlReadHoofdevent)};
    FKinds[QStringLiteral("evenementen")] = {false, Bound(&M::XmlWriteEvenementen),
                                             Bound(&M::XMLReadEvenementen)};
    FKinds[QStringLiteral("evenementenloc")] = {false, Bound(&M::XmlWriteEvenementenLoc),
                                                Bound(&M::XMLReadEvenementLoc)};
    // The empty last member leaves this kind without a reader: the list can be written out but not
    // taken back.
    FKinds[QStringLiteral("toekomstigevenement")] = {false, Bound(&M::XmlWriteToekomstigEvenement), {}};
    FKinds[QStringLiteral("dagenregeling")] = {false, Bound(&M::XMLWriteDagenRegeling),
                                               Bound(&M::XMLReadDagenRegeling)};
}

// --- main event ------------------------------------------------------------------------

void TmodXmlMotorImportExport::XmlWriteHoofdevent(xmlNodePtr ANode)
{
    // The list element is added before the query runs, so a subject without main events still
    // yields an empty "events" element.
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("events"), QString());
    TQueryHandle q = Db().OpenQueryFmt(
        QStringLiteral("SELECT * FROM HOOFDEVENT WHERE SUBJECTNR = %d ORDER BY HOOFDEVENTID"), {FSubjectID});
    for (q->First(); !q->Eof(); q->Next()) {
        xmlNodePtr r = AddXMLChildText(list, QStringLiteral("event"), QString());
        // Every name in HoofdeventFields becomes a child element and is looked up as a column of
        // the same name, so a name in that table must exist in HOOFDEVENT.
        for (const char* field : HoofdeventFields)
            AddXMLChildText(r, QString::fromLatin1(field),
                            FHelper->FieldValue(*q, QString::fromLatin1(field)));
    }
}

// Takes each child element as one record, whatever the element is called. A record without a
// usable hoofdeventid first gets a bare row with only its keys; from there new and existing rows
// share the same column and large text updates.
void TmodXmlMotorImportExport::XmlReadHoofdevent(xmlNodePtr ANode)
{
    const QString table = QStringLiteral("HOOFDEVENT");
    for (xmlNodePtr r = xmlFirstElementChild(ANode); r; r = xmlNextElementSibling(r)) {
        // The case number is demanded for existing main events too, although only an insert stores
        // it. The updates further on don't include zaaknr, so a record can't move a main event to
        // another case.
        const int zaak = StrToIntOrMinus1(RecordText(r, "zaaknr"));
        if (zaak == -1)
            throw EXmlMotorError(QStringLiteral("Een hoofdevent heeft een zaaknr nodig."));
        int id = StrToIntOrMinus1(RecordText(r, "hoofdeventid"));
        if (id == -1) {
            // The case is checked before a key is drawn and a row inserted, because the insert
            // takes the case number straight from the record.
            RequireRowOf(QStringLiteral("ZAAK"), zaak, OwnSubject());
            id = Db().GetAnyID(QStringLiteral("GEN_HOOFDEVENTID"));
            Db().ExecuteSQLStatementFmt(
                QStringLiteral(
                    "insert into hoofdevent (hoofdeventid, subjectnr, zaaknr) values (%d, %d, %d)"),
                {id, FSubjectID, zaak});
        } else {
            // HOOFDEVENT carries its own subject number, so the row is tested directly against the
            // subject instead of through its case as the events are. This must come before the
            // updates, which select on the id alone.
            RequireRowOf(table, id, OwnSubject());
        }
        if (id < 0)
            continue;
        // Runs only once the row exists, since both this call and the large texts below are
        // updates on the id. A freshly inserted row gets everything but its three keys here.
        UpdateColumnsFromNode(table, HoofdeventColumns, r, id);
        for (const char* blob : HoofdeventBlobs)
            UpdateHoofdeventBlob(r, id, QString::fromLatin1(blob));
    }
}

// Writes one large text of a main event. The method doesn't look at whose row it is: the caller
// must have checked or inserted HoofdeventID first.
void TmodXmlMotorImportExport::UpdateHoofdeventBlob(xmlNodePtr Record, int HoofdeventID, const QString& Name)
{
    // An absent child leaves the stored text as it is, so a record may carry just some of the
    // large texts. A child that is present but empty does go on to the update.
    xmlNodePtr child = ChildNamed(Record, Name);
    if (!child)
        return;
    // The name is one of the table's columns, never the engine's text.
    QorAssert(std::find_if(std::begin(HoofdeventBlobs), std::end(HoofdeventBlobs),
                           [&](const char* b) { return Name == QLatin1String(b); }) !=
                  std::end(HoofdeventBlobs),
              QStringLiteral("UpdateHoofdeventBlob: no large text %1").arg(Name));
    // The text goes in as the DOM holds it: these fields carry whole datasets of the engine.
    Db().UpdateBlob(Format(QStringLiteral("UPDATE HOOFDEVENT SET %s = :%sblob WHERE HOOFDEVENTID=%d"), Name,
                           Name, HoofdeventID),
                    Name + QStringLiteral("blob"), GetXMLNodeText(child));
}

// --- events ----------------------------------------------------------------------------

void TmodXmlMotorImportExport::XmlWriteEvenementRecord(xmlNodePtr Parent, const TOraQuery& DataSet)
{
    // The caller's query must stand on a row of EVENEMENT with all columns selected, as the fields
    // below are fetched by name from the current row.
    xmlNodePtr r = AddXMLChildText(Parent, QStringLiteral("evenement"), QString());
    const auto field = [&](const char* column) {
        AddXMLChildText(r, QString::fromLatin1(column),
                        FHelper->FieldValue(DataSet, QString::fromLatin1(column)));
    };
    // Read once as a number because it serves twice: as the zaaknr element and as the key for
    // looking up the registration number.
    const int zaak = FHelper->FieldIntValue(DataSet, QStringLiteral("ZAAKNR"));
    field("evenementid");
    AddXMLChildInt(r, QStringLiteral("zaaknr"), zaak);
    field("naam");
    field("inaanvraag");
    // The registration number belongs to the case and is looked up for each event. It is
    // information for the receiver only: XMLReadEvenementen doesn't take it back.
    AddXMLChildText(r, QStringLiteral("registratienummer"), Dm().GetRegistratieNummer(zaak));
    // Of these columns gmlocaties goes out only; the others are also in the column list of
    // XMLReadEvenementen.
    for (const char* column :
         {"isopbouw", "isafbouw", "aanvraagdd", "startdd", "einddd", "tijd", "parkeerplaatsen",
          "wegafsluiting", "verkeersmaatregel", "bezoekers", "gmlocaties"})
        field(column);
}

void TmodXmlMotorImportExport::XmlWriteEvenementen(xmlNodePtr ANode)
{
    // Sorting on the key gives the list a fixed order from one run to the next.
    TQueryHandle q = Db().OpenQuery(
        QStringLiteral("SELECT * FROM EVENEMENT WHERE %1 ORDER BY EVENEMENTID").arg(OwnCases(FSubjectID)));
    XmlWriteAlleEvenementen(ANode, *q);
}

// Writes whatever events the given query selects, so the choice of rows stays with the caller. The
// query is moved: it is set to its first row at the start and stands at the end afterwards.
void TmodXmlMotorImportExport::XmlWriteAlleEvenementen(xmlNodePtr ANode, TOraQuery& EvenementenQuery)
{
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("evenementen"), QString());
    for (EvenementenQuery.First(); !EvenementenQuery.Eof(); EvenementenQuery.Next())
        XmlWriteEvenementRecord(list, EvenementenQuery);
}

// Handles the records strictly in document order, and that order matters. A delete record followed
// by records without evenementid replaces all events of a case, while events inserted ahead of the
// delete record for the same case are removed again by it.
void TmodXmlMotorImportExport::XMLReadEvenementen(xmlNodePtr ANode)
{
    const QString table = QStringLiteral("EVENEMENT");
    // Starts at a date so late that an ordinary start date is always lower. With starts of 3 May
    // and 20 April of one year the first record brings it to 3 May and the second to 20 April.
    TDateTime earliest = EncodeDate(9999, 12, 31);
    // Declared outside the loop because the last record's value is needed after it, to find the
    // subject whose date is set.
    int zaak = -1;
    bool any = false;
    for (xmlNodePtr r = xmlFirstElementChild(ANode); r; r = xmlNextElementSibling(r)) {
        any = true;
        zaak = StrToIntOrMinus1(RecordText(r, "zaaknr"));
        // One delete record removes every event and location of its case.
        if (RecordText(r, "inaanvraag").toLower() == u"delete") {
            // The deletes select on the case number alone, so without one there is nothing to aim
            // at. The word "delete" arrives in inaanvraag, which otherwise holds a number, and is
            // matched in upper or lower case.
            if (zaak == -1)
                throw EXmlMotorError(
                    QStringLiteral("XMLReadEvenementen: sorry, kan niet wissen zonder zaaknr"));
            // This check must stand before both deletes: their conditions name only the case and
            // would remove another subject's rows just as readily.
            RequireRowOf(QStringLiteral("ZAAK"), zaak, OwnSubject());
            Db().ExecuteSQLStatementFmt(QStringLiteral("delete from evenementloc where zaaknr = %d"), {zaak});
            Db().ExecuteSQLStatementFmt(QStringLiteral("delete from evenement where zaaknr = %d"), {zaak});
            // Nothing else in a delete record is used, so its startdd plays no part in the
            // earliest date.
            continue;
        }
        // An evenementid of -1, which is also what a missing number is read as, asks for a new
        // event. Another value must name an existing one.
        int id = StrToIntOrMinus1(RecordText(r, "evenementid"));
        if (id == -1) {
            if (zaak == -1)
                throw EXmlMotorError(QStringLiteral("XMLReadEvenementen: sorry, zaaknr is vital!"));
            // Only the new event needs its case checked here, as the record's own zaaknr is about
            // to be stored with it.
            RequireRowOf(QStringLiteral("ZAAK"), zaak, OwnSubject());
            id = Db().GetAnyID(QStringLiteral("GEN_EVENEMENTID"));
            Db().ExecuteSQLStatementFmt(
                QStringLiteral("insert into evenement(evenementid,zaaknr) values (%d,%d)"), {id, zaak});
        } else {
            // EVENEMENT has no subject of its own in these statements, so ownership runs through
            // the case stored in the row. The zaaknr in the record isn't consulted for this, nor
            // is it written to an existing event.
            RequireRowOf(table, id, OwnCases(FSubjectID));
        }
        if (id < 0)
            continue;
        // Only the events in this message are compared. Events already stored but not sent along
        // don't count towards the earliest date.
        const TDateTime start = RecordDate(r, "startdd");
        if (start < earliest)
            earliest = start;
        // Built once, on the first record ever read, and shared by later calls. The second member
        // is the width of a text column, so naam is limited to 255 characters and tijd to 50; zero
        // goes with the numbers and dates.
        static const std::vector<TColumnUpdate> columns{{"STARTDD", 0, ckDate},
                                                        {"EINDDD", 0, ckDate},
                                                        {"TIJD", 50, ckText},
                                                        {"BEZOEKERS", 0, ckNumber},
                                                        {"AANVRAAGDD", 0, ckDate},
                                                        {"NAAM", 255, ckText},
                                                        {"INAANVRAAG", 0, ckNumber},
                                                        {"ISOPBOUW", 0, ckNumber},
                                                        {"ISAFBOUW", 0, ckNumber},
                                                        {"PARKEERPLAATSEN", 1024, ckText},
                                                        {"WEGAFSLUITING", 1024, ckText},
                                                        {"VERKEERSMAATREGEL", 1024, ckText}};
        UpdateColumnsFromNode(table, columns, r, id);
    }
    // The last record's zaaknr is the way to the subject, so without one the subject's date is
    // left as it was.
    if (!any || zaak == -1)
        return;
    // The subject's date of its earliest event, for the lists of subjects.
    Db().ExecuteSQLStatementFmt(
        QStringLiteral("update subject set miscdd = %s where subjectid = %d"),
        {DateTimeToSQL(earliest, Db().DatabaseType()), Dm().GetSubjectIDByZaakID(zaak)});
}

// --- event locations ---------------------------------------------------------------------

void TmodXmlMotorImportExport::XmlWriteEvenementenLoc(xmlNodePtr ANode)
{
    // As with the events, the list element is there even if the subject's cases have no locations.
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("evenementenloc"), QString());
    TQueryHandle q =
        Db().OpenQuery(QStringLiteral("SELECT * FROM EVENEMENTLOC WHERE %1 ORDER BY EVENEMENTLOCID")
                           .arg(OwnCases(FSubjectID)));
    for (q->First(); !q->Eof(); q->Next()) {
        xmlNodePtr r = AddXMLChildText(list, QStringLiteral("evenementloc"), QString());
        const auto field = [&](const char* column) {
            AddXMLChildText(r, QString::fromLatin1(column),
                            FHelper->FieldValue(*q, QString::fromLatin1(column)));
        };
        for (const char* column : {"evenementlocid", "zaaknr", "straatnaam", "straatnummer", "straatletter",
                                   "straat", "postcode", "plaats"})
            field(column);
        // The row stores only the numbers of stadsdeel and gebied; their names and the code are
        // looked up here. Names and numbers both go out, but XMLReadEvenementLoc takes back the
        // names and finds the numbers itself, so changing just a number in the XML has no effect.
        const int stadsdeel = FHelper->FieldIntValue(*q, QStringLiteral("STADSDEELNR"));
        const int gebied = FHelper->FieldIntValue(*q, QStringLiteral("GEBIEDNR"));
        AddXMLChildText(r, QStringLiteral("stadsdeel"), Dm().GetStadsdeel(stadsdeel));
        AddXMLChildText(r, QStringLiteral("stadsdeelcode"), Dm().GetStadsdeelCode(stadsdeel));
        AddXMLChildInt(r, QStringLiteral("stadsdeelnr"), stadsdeel);
        AddXMLChildText(r, QStringLiteral("gebied"), Dm().GetGebiedsNaam(gebied));
        AddXMLChildInt(r, QStringLiteral("gebiednr"), gebied);
        for (const char* column : {"gebruiksvergunning", "binnen", "eigendom"})
            field(column);
    }
}

// Inserts or updates the locations one by one, then may send an address for the case to the
// outside service. That second part depends on the first: it runs only if a location was added,
// and reads the address back from the database instead of from the XML.
void TmodXmlMotorImportExport::XMLReadEvenementLoc(xmlNodePtr ANode)
{
    const QString table = QStringLiteral("EVENEMENTLOC");
    // Keeps the case of the last location inserted. Updates of existing locations leave it at -1,
    // so changing an address doesn't send anything. If one message adds locations to cases 5 and
    // 8, in that order, only case 8 is sent.
    int nieuweZaak = -1;
    for (xmlNodePtr r = xmlFirstElementChild(ANode); r; r = xmlNextElementSibling(r)) {
        int id = StrToIntOrMinus1(RecordText(r, "evenementlocid"));
        if (id == -1) {
            const int zaak = StrToIntOrMinus1(RecordText(r, "zaaknr"));
            if (zaak == -1)
                throw EXmlMotorError(QStringLiteral("XMLReadEvenementLoc: sorry, zaaknr is vital!"));
            // Checked before the insert, as the case number comes from the record and decides
            // whose location this becomes.
            RequireRowOf(QStringLiteral("ZAAK"), zaak, OwnSubject());
            id = Db().GetAnyID(QStringLiteral("GEN_EVENEMENTLOCID"));
            Db().ExecuteSQLStatementFmt(
                QStringLiteral("insert into evenementloc(evenementlocid,zaaknr) values (%d,%d)"), {id, zaak});
            nieuweZaak = zaak;
        } else {
            // The row's stored case decides here. A record for an existing location therefore
            // needs no zaaknr.
            RequireRowOf(table, id, OwnCases(FSubjectID));
        }
        if (id < 0)
            continue;
        // The three postcode columns are filled independently, each from its own child: four
        // characters, two characters and the six of the whole. None is derived from another, and
        // XmlWriteEvenementenLoc sends out only the whole postcode.
        static const std::vector<TColumnUpdate> columns{
            {"STRAATNAAM", 50, ckText}, {"STRAATNUMMER", 0, ckNumber}, {"STRAATLETTER", 15, ckText},
            {"STRAAT", 60, ckText},     {"POSTCODECIJFER", 4, ckText}, {"POSTCODELETTER", 2, ckText},
            {"POSTCODE", 6, ckText},    {"PLAATS", 50, ckText},        {"GEBRUIKSVERGUNNING", 0, ckNumber},
            {"BINNEN", 0, ckNumber},    {"EIGENDOM", 50, ckText}};
        UpdateColumnsFromNode(table, columns, r, id);
        // GEBIEDNR is set apart from the column list because the record holds a name and the
        // column a number.
        Db().ExecuteSQLStatementFmt(
            QStringLiteral("UPDATE EVENEMENTLOC SET GEBIEDNR = %d WHERE EVENEMENTLOCID = %d"),
            {Dm().GetGebiedID(RecordText(r, "gebied")), id});
        // A name for which the lookup gives -1 leaves the stored STADSDEELNR untouched.
        const int stadsdeel = Dm().GetStadsdeelID(RecordText(r, "stadsdeel"));
        if (stadsdeel != -1)
            Db().ExecuteSQLStatementFmt(
                QStringLiteral("UPDATE EVENEMENTLOC SET STADSDEELNR = %d WHERE EVENEMENTLOCID = %d"),
                {stadsdeel, id});
    }
    // The case number is tested first, so the setting isn't looked up when no location was added.
    // The setting is read for the current area and must be exactly "ja"; another value, or none,
    // ends the method here.
    if (nieuweZaak <= 0 || Dm().Ini().InstellingByName(Db(), QStringLiteral("zsdms_externe_service_aan"),
                                                       FHuidigGebied) != u"ja")
        return;
    // The outside case takes the address of its first location as its description.
    TQueryHandle q = Db().OpenQueryFmt(
        QStringLiteral("select * from evenementloc where zaaknr = %d order by evenementlocid"), {nieuweZaak});
    if (q->RecordCount() == 0)
        return;
    const auto field = [&](const char* column) {
        return FieldValueToString(q->FieldByName(QString::fromLatin1(column)));
    };
    // The order of the parts matters because the line is cut to 80 characters below: a long
    // address loses the end of its place or street name first and keeps its postcode and house
    // number.
    const QString line = JoinWithCommas(field("postcode"), field("straatnummer"), field("straatletter"),
                                        field("straatnaam"), field("plaats"));
    // Without any address text the outside case keeps the description it has, instead of getting
    // an empty one.
    if (line.isEmpty())
        return;
    // Cut as plain text, then escaped: a value never adds markup to the outside message.
    CouplingServices().ZsDms->UpdateZaakXml(
        FHuidigGebied, nieuweZaak,
        QStringLiteral("<ZKN:omschrijving>%1</ZKN:omschrijving>").arg(line.left(80).toHtmlEscaped()));
}

// --- main events still to come -----------------------------------------------------------

void TmodXmlMotorImportExport::XmlWriteToekomstigEvenement(xmlNodePtr ANode)
{
    // Uses the same element names as XmlWriteHoofdevent, but the query below has no condition on
    // the subject: this list covers the main events of all subjects.
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("events"), QString());
    TQueryHandle q = Db().OpenQuery(QStringLiteral(
        "SELECT subjectnr, zaaknr, naam, begindd, einddd FROM HOOFDEVENT ORDER BY HOOFDEVENTID"));
    // Taken once before the loop, so every row is measured against the same moment.
    const TDateTime now = Now();
    for (q->First(); !q->Eof(); q->Next()) {
        // The end date decides, so an event that has begun but not yet ended is still listed. An
        // event without an end date is left out, and so is one that ends exactly now.
        const QVariant eind = q->FieldByName(QStringLiteral("EINDDD"));
        if (eind.isNull() || FieldValueToDateTime(eind) <= now)
            continue;
        xmlNodePtr r = AddXMLChildText(list, QStringLiteral("event"), QString());
        for (const char* column : {"zaaknr", "begindd", "einddd", "naam"})
            AddXMLChildText(r, QString::fromLatin1(column),
                            FHelper->FieldValue(*q, QString::fromLatin1(column)));
        // The query returns only the subject's number, so the name is fetched separately for each
        // event that passed the date test.
        AddXMLChildText(r, QStringLiteral("subjectnaam"),
                        Db().GetTextFmt(QStringLiteral("Select Naam From Subject Where SubjectID=%d"),
                                        {FHelper->FieldIntValue(*q, QStringLiteral("SUBJECTNR"))}));
        AddXMLChildText(r, QStringLiteral("registratienummer"),
                        Dm().GetRegistratieNummer(FHelper->FieldIntValue(*q, QStringLiteral("ZAAKNR"))));
    }
}

// --- festivities -------------------------------------------------------------------------

void TmodXmlMotorImportExport::XMLWriteDagenRegeling(xmlNodePtr ANode)
{
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("dagenregeling"), QString());
    // Festivities belong to a company, not to a subject, hence the filter on FBedrijfID. Rows
    // without a meldingdag come last, and the id settles the order of rows with the same day.
    TQueryHandle q =
        Db().OpenQueryFmt(QStringLiteral("SELECT * FROM DAGENREGELING WHERE BEDRIJFNR = %d ORDER BY "
                                         "MELDINGDAG NULLS LAST, DAGENREGELINGID"),
                          {FBedrijfID});
    for (q->First(); !q->Eof(); q->Next()) {
        xmlNodePtr r = AddXMLChildText(list, QStringLiteral("festiviteit"), QString());
        const auto field = [&](const char* column) {
            AddXMLChildText(r, QString::fromLatin1(column),
                            FHelper->FieldValue(*q, QString::fromLatin1(column)));
        };
        // Fetches the column as an integer and writes it as one, where the lambda above passes on
        // the text from FieldValue.
        const auto integer = [&](const char* column) {
            AddXMLChildInt(r, QString::fromLatin1(column),
                           FHelper->FieldIntValue(*q, QString::fromLatin1(column)));
        };
        const int zaak = FHelper->FieldIntValue(*q, QStringLiteral("ZAAKNR"));
        field("dagenregelingid");
        field("dag");
        field("beschrijving");
        AddXMLChildInt(r, QStringLiteral("zaaknr"), zaak);
        AddXMLChildText(r, QStringLiteral("registratienummer"), Dm().GetRegistratieNummer(zaak));
        field("tijd");
        field("eindtijd");
        integer("lengte");
        field("meldingdag");
        integer("bezoekaantal");
        for (const char* column : {"muziek", "muzieksoort", "artiest", "maatregel"})
            field(column);
        integer("akkoord");
        field("advies");
        field("adviesdd");
        integer("ooksluiting");
        integer("isart4");
    }
}

// Unlike the other readers this one writes the whole row in a single statement. A child missing
// from the record therefore doesn't spare its column: a missing lengte, for example, is stored as
// -1. The sender has to supply the full festivity, also for a small change.
void TmodXmlMotorImportExport::XMLReadDagenRegeling(xmlNodePtr ANode)
{
    const TDatabaseType dt = Db().DatabaseType();
    for (xmlNodePtr r = xmlFirstElementChild(ANode); r; r = xmlNextElementSibling(r)) {
        const int id = StrToIntOrMinus1(RecordText(r, "dagenregelingid"));
        // The three dates are turned into SQL text for the database type in use, because they are
        // placed in the statement itself. The free texts below are bound as parameters instead.
        const QString dag = DateTimeToSQL(RecordDate(r, "dag"), dt);
        const QString meldingdag = DateTimeToSQL(RecordDate(r, "meldingdag"), dt);
        const QString adviesdd = DateTimeToSQL(RecordDate(r, "adviesdd"), dt);
        // One set of parameters serves both the insert and the update, so the names must match the
        // placeholders in both statements. Each text is cut to its limit before binding: 1024
        // characters for maatregel, 100 for beschrijving.
        const TSqlParams texts{{QStringLiteral("beschrijving"), RecordText(r, "beschrijving").left(100)},
                               {QStringLiteral("tijd"), RecordText(r, "tijd").left(50)},
                               {QStringLiteral("eindtijd"), RecordText(r, "eindtijd").left(50)},
                               {QStringLiteral("muziek"), RecordText(r, "muziek").left(255)},
                               {QStringLiteral("muzieksoort"), RecordText(r, "muzieksoort").left(255)},
                               {QStringLiteral("artiest"), RecordText(r, "artiest").left(255)},
                               {QStringLiteral("advies"), RecordText(r, "advies").left(255)},
                               {QStringLiteral("maatregel"), RecordText(r, "maatregel").left(1024)}};
        // The registration number is written by XMLWriteDagenRegeling for information. Coming back
        // it is only reported, and zaaknr alone links the festivity to a case.
        if (!RecordText(r, "registratienummer").isEmpty())
            DebugWarning(QStringLiteral("XMLReadDagenRegeling: krijg registratienummer binnen!"));
        const int zaak = StrToIntOrMinus1(RecordText(r, "zaaknr"));
        // Stands before both statements, so neither a new nor an existing festivity is written
        // without a case number.
        if (zaak == -1)
            throw EXmlMotorError(QStringLiteral("XMLReadDagenRegeling: krijg zaaknr niet binnen!"));
        const int lengte = StrToIntOrMinus1(RecordText(r, "lengte"));
        const int bezoekaantal = StrToIntOrMinus1(RecordText(r, "bezoekaantal"));
        const int akkoord = StrToIntOrMinus1(RecordText(r, "akkoord"));
        const int ooksluiting = StrToIntOrMinus1(RecordText(r, "ooksluiting"));
        const int isart4 = StrToIntOrMinus1(RecordText(r, "isart4"));
        // Any negative id means a new festivity, not just -1. The key is produced inside the
        // VALUES list by NextKeySQL, so it isn't known here afterwards. The company comes from the
        // module and not from the record. The arguments fill the %s and %d marks by position, so a
        // new column needs its mark and its argument at the same place in the order.
        if (id < 0) {
            Db().ExecuteSQLStatement(
                QStringLiteral(
                    "INSERT INTO DAGENREGELING (DAGENREGELINGID, BEDRIJFNR, DAG, EINDTIJD, BESCHRIJVING, "
                    "TIJD, LENGTE, MELDINGDAG, BEZOEKAANTAL, MUZIEK, MUZIEKSOORT, ARTIEST, MAATREGEL, "
                    "AKKOORD, ADVIESDD, ADVIES, ZAAKNR, OOKSLUITING, ISART4) VALUES ") +
                    Format(
                        QStringLiteral("(%s, %d, %s, :eindtijd, :beschrijving, :tijd, %d, %s, %d, :muziek, "
                                       ":muzieksoort, :artiest, :maatregel, %d, %s, :advies, %d, %d, %d)"),
                        NextKeySQL(QStringLiteral("GEN_DAGENREGELINGID"), 1, dt), FBedrijfID, dag, lengte,
                        meldingdag, bezoekaantal, akkoord, adviesdd, zaak, ooksluiting, isart4),
                texts);
            continue;
        }
        // The update selects on the id alone, so the row must first prove to be the company's.
        // BEDRIJFNR isn't among the updated columns, which keeps the festivity with its company.
        RequireRowOf(QStringLiteral("DAGENREGELING"), id, QStringLiteral("BEDRIJFNR = %1").arg(FBedrijfID));
        Db().ExecuteSQLStatement(
            Format(QStringLiteral(
                       "UPDATE DAGENREGELING SET DAG = %s, EINDTIJD = :eindtijd, BESCHRIJVING = "
                       ":beschrijving, TIJD = :tijd, LENGTE = %d, MELDINGDAG = %s, BEZOEKAANTAL = %d, "
                       "MUZIEK = :muziek, MUZIEKSOORT = :muzieksoort, ARTIEST = :artiest, MAATREGEL = "
                       ":maatregel, AKKOORD = %d, ADVIESDD = %s, ADVIES = :advies, ZAAKNR = %d, "
                       "OOKSLUITING = %d, ISART4 = %d WHERE DAGENREGELINGID = %d "),
                   dag, lengte, meldingdag, bezoekaantal, akkoord, adviesdd, zaak, ooksluiting, isart4, id),
            texts);
    }
}
