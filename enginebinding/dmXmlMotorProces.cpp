// The case and process kinds: the process, its cases, workflow position and signals, terms,
// required documents, advice, objections and appeals, and the Bibob screenings.
#include "common/Clock.h"
#include "common/SysUtils.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/qorlib.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "domain/dmData.h"
#include "domain/dmDataParent.h"
#include "domain/dmProcesControl.h"
#include "domain/uCouplingServices.h"
#include "enginebinding/dmXmlMotorHelper.h"
#include "enginebinding/dmXmlMotorImportExport.h"

#include <QSet>
#include <algorithm>

namespace {

// Turns database rows into XML elements and XML records back into rows, for the kinds that
// RegisterProcesKinds enters in FKinds. The rows are chosen by state held in the module:
// FProcesID, FSubjectID, FBedrijfID and FHuidigGebied have to be set before a writer or reader
// runs. Writers query by those ids and append a list or record element to the node they are given.
// Readers check the ids they receive against the same state, insert a bare row where the record is
// new, and then fill in the remaining columns, partly through TColumn tables handed to
// UpdateColumns. Statements are executed without a commit, so several of them form one unit that
// the caller closes.
struct TColumn {
    const char* Name;
    TColumnKind Kind;
    // The tables below set a width on text columns only. UpdateColumns does not pass it on for
    // dates, and number columns keep the 0.
    int Width = 0;
};

// libxml2 keeps the whitespace between elements as text nodes in the same child list, so loops
// that follow the next pointer have to pass over them. A null node counts as no record.
bool IsRecord(xmlNodePtr Node)
{
    return Node && Node->type == XML_ELEMENT_NODE;
}

// The generic column updates of one row, the dates refused when they do not read.
template <std::size_t N>
void UpdateColumns(TmodXmlMotorImportExport& Module, const QString& Table, const TColumn (&Columns)[N],
                   xmlNodePtr Record, int ID)
{
    // N is deduced from the array, so a table can gain or lose a column without a count to keep in
    // step. Dates take their own call because they have neither a width nor a kind to pass.
    for (const TColumn& c : Columns) {
        const QString column = QString::fromLatin1(c.Name);
        if (c.Kind == ckDate)
            Module.UpdateDateFromNode(Table, column, Record, ID);
        else
            Module.UpdateColumnFromNode(Table, column, c.Width, c.Kind, Record, ID);
    }
}

// The caller picks what a NULL means: -1 where it stands for an id that matches nothing, 0 where
// it is written out as a number. Other values are read as 64-bit and narrowed to int.
int IntValue(const QVariant& Value, int Default)
{
    return Value.isNull() ? Default : static_cast<int>(FieldValueToInt64(Value));
}

// The document states count as present only for 30 days after they were marked.
int IsOk(const TOraQuery& Row)
{
    // ISOK holds the moment of marking and INTOK the state itself, so both are needed. With INTOK
    // 1, a row marked 29 days ago gives 1 and one marked exactly 30 days ago gives 0, because the
    // comparison includes the boundary. A NULL in either column also gives 0.
    const QVariant isok = Row.FieldByName(QStringLiteral("ISOK"));
    if (isok.isNull() || FieldValueToDateTime(isok) <= Now() - 30)
        return 0;
    return IntValue(Row.FieldByName(QStringLiteral("INTOK")), 0);
}

// Product types of the "interproces" records: all but 0, 10, 11 and 21.
const QList<int>& InterProcesTypes()
{
    // Built once, on first use. The numbers 1 to 33 without the three exceptions leave 30 entries,
    // and their ascending order is the order of the records that XmlWriteInterProces produces.
    static const QList<int> types = [] {
        QList<int> t;
        for (int p = 1; p <= 33; ++p)
            if (p != 10 && p != 11 && p != 21)
                t << p;
        return t;
    }();
    return types;
}

} // namespace

// A kind may have one direction only: enkelezaak, edges, interproces and procesbescheiden can be
// written but not read here, and bibobpers can be read but not written. A new kind needs its line
// here before it can be found in FKinds.
void TmodXmlMotorImportExport::RegisterProcesKinds()
{
    // The member pointer is copied into the stored lambda because the parameter is gone once this
    // helper returns. The lambda also keeps a plain this, so the entries in FKinds must not be
    // used after the module is destroyed.
    const auto writer = [this](const char* kind, void (TmodXmlMotorImportExport::*write)(xmlNodePtr)) {
        // Indexing FKinds creates the entry when it is not there yet, so the writer and the reader
        // of one kind end up in the same entry whichever is registered first.
        FKinds[QString::fromLatin1(kind)].Writer = [this, write](xmlNodePtr root) { (this->*write)(root); };
    };
    const auto reader = [this](const char* kind, void (TmodXmlMotorImportExport::*read)(xmlNodePtr)) {
        FKinds[QString::fromLatin1(kind)].Reader = [this, read](xmlNodePtr node) { (this->*read)(node); };
    };
    writer("proces", &TmodXmlMotorImportExport::XmlWriteProces);
    reader("proces", &TmodXmlMotorImportExport::XmlReadProces);
    writer("zaak", &TmodXmlMotorImportExport::XmlWriteZaken);
    reader("zaak", &TmodXmlMotorImportExport::XmlReadZaak);
    writer("enkelezaak", &TmodXmlMotorImportExport::XmlWriteZaak);
    writer("edges", &TmodXmlMotorImportExport::XmlWriteEdges);
    writer("interproces", &TmodXmlMotorImportExport::XmlWriteInterProces);
    writer("signals", &TmodXmlMotorImportExport::XmlWriteSignals);
    reader("signals", &TmodXmlMotorImportExport::XmlReadSignals);
    writer("termijnen", &TmodXmlMotorImportExport::XmlWriteTermijnen);
    reader("termijnen", &TmodXmlMotorImportExport::XmlReadTermijnen);
    writer("bescheiden", &TmodXmlMotorImportExport::XmlWriteBescheiden);
    reader("bescheiden", &TmodXmlMotorImportExport::XmlReadBescheiden);
    writer("procesbescheiden", &TmodXmlMotorImportExport::XmlWriteProcesBescheiden);
    writer("adviezen", &TmodXmlMotorImportExport::XmlWriteAdviezen);
    reader("adviezen", &TmodXmlMotorImportExport::XmlReadAdviezen);
    writer("bezwaarberoep", &TmodXmlMotorImportExport::XmlWriteBezwaarBeroep);
    reader("bezwaarberoep", &TmodXmlMotorImportExport::XmlReadBezwaarBeroep);
    writer("bibob", &TmodXmlMotorImportExport::XmlWriteBibob);
    reader("bibob", &TmodXmlMotorImportExport::XmlReadBibob);
    reader("bibobpers", &TmodXmlMotorImportExport::XmlReadBibobPers);
}

// Ties a case to the current subject: the ZAAK row must carry FSubjectID in SUBJECTNR. Readers
// call it on a case number from the XML before they store it or change the case it names.
void TmodXmlMotorImportExport::RequireOwnZaak(int ZaakID)
{
    RequireOwnRow(QStringLiteral("ZAAK"), ZaakID, QStringLiteral("SUBJECTNR"), FSubjectID);
}

// --- process ------------------------------------------------------------------------

void TmodXmlMotorImportExport::XmlWriteProces(xmlNodePtr ANode)
{
    TQueryHandle q =
        Db().OpenQueryFmt(QStringLiteral("SELECT * FROM PROCES WHERE PROCESID = %d"), {FProcesID});
    // The record is written even when the process has no row. It then has the id from FProcesID, a
    // zaaknr of 0 and empty elements for the plain columns, so the receiver finds the same set of
    // elements in both situations.
    const bool row = q->RecordCount() > 0;
    q->First();
    xmlNodePtr r = AddXMLChildText(ANode, QStringLiteral("proces"), QString());
    // Element name and column name are the same string, so adding a plain column to the export
    // means adding one name to a list. The elements appear in the order of that list.
    const auto columns = [&](std::initializer_list<const char*> names) {
        for (const char* name : names)
            AddXMLChildText(r, QString::fromLatin1(name),
                            row ? FHelper->FieldValue(*q, QString::fromLatin1(name)) : QString());
    };
    AddXMLChildInt(r, QStringLiteral("id"), FProcesID);
    // The plain columns are written in two calls so that zaaknr and registratienummer, which need
    // their own handling, come between them.
    columns({"produkttypenr",
             "aanvraagdatum",
             "aanvraagdatumoud",
             "bevestigingaanvraagdatum",
             "aanvraagnaam",
             "voorneemdatum",
             "aanvraagmodel",
             "bekendmakingdatum",
             "verleningdatum",
             "contactpersoon",
             "reactiedatum",
             "verzoekdatum",
             "rappeldatum",
             "controletijdstip",
             "controledatum",
             "controledatum2",
             "controleleidingdatum",
             "opschorting",
             "politiedatum",
             "polconst1datum",
             "polconst2datum",
             "starttermijn",
             "eindtermijn",
             "waarschuwingdatum",
             "opmerking",
             "opmerkinggebruiker",
             "opmerkingaanvrager",
             "constatering1",
             "constatering2"});
    // A process without a case is written as zaaknr 0, not as an empty element.
    const int zaak = row ? IntValue(q->FieldByName(QStringLiteral("ZAAKNR")), 0) : 0;
    AddXMLChildInt(r, QStringLiteral("zaaknr"), zaak);
    // The registration number is stored with the case and not with the process, so it is fetched
    // through the case number just determined.
    AddXMLChildText(
        r, QStringLiteral("registratienummer"),
        Db().GetText(Format(QStringLiteral("SELECT REGISTRATIENUMMER FROM ZAAK WHERE ZAAKID = %d"), zaak)));
    columns({"documentvlgnr", "numberofchecks", "numberofletters", "inzagestart", "inzageeind",
             "redenaanvraag", "stapbeschrijving", "temptext", "tempdatum", "aanvraagondertekenddd",
             "uwkenmerk", "aanvrageremail"});
    // For the subject and the process's product type, without district and not for a change
    // of management; nothing to propose without a process.
    AddXMLChildText(
        r, QStringLiteral("voorstelregnummer"),
        row ? MainData().GetVoorstelRegNummer(
                  FSubjectID, IntValue(q->FieldByName(QStringLiteral("PRODUKTTYPENR")), 0), -1, false)
            : QString());
}

// The steps run from strict to loose: ownership first, then the case, then the plain columns and
// last the end term. A failure in an early step throws before the later statements have run.
void TmodXmlMotorImportExport::XmlReadProces(xmlNodePtr Record)
{
    // Has to come before the first update, because the statements below select the row by PROCESID
    // alone.
    RequireOwnRow(QStringLiteral("PROCES"), FProcesID, QStringLiteral("SUBJECTNR"), FSubjectID);
    const QString table = QStringLiteral("PROCES");
    // A registration number in the record is not stored, since it belongs to the ZAAK row and is
    // absent from the column table below. Only in debug mode does a message point this out, and
    // reading continues afterwards.
    if (!ReadNodeText(ChildNamed(Record, QStringLiteral("registratienummer"))).isEmpty() && Data() &&
        Data()->DebugMode())
        UserInteraction().MessageDlg(QStringLiteral("XmlReadProces: krijg registratienummer binnen!"),
                                     mtWarning, {mbOK});
    int zaak = 0;
    // A missing, empty or non-numeric zaaknr fails to convert and leads to the other branch. That
    // branch accepts it only when the process already has a case: with ZAAKNR 512 in the row
    // reading goes on and 512 stays, with NULL the count is 0 and the read is refused.
    if (TryStrToInt(ReadNodeText(ChildNamed(Record, QStringLiteral("zaaknr"))).trimmed(), zaak)) {
        // Checked before the update, otherwise the process could be linked to a case of another
        // subject.
        RequireOwnZaak(zaak);
        UpdateColumn(table, QStringLiteral("ZAAKNR"), 0, ckNumber, QString::number(zaak), FProcesID);
    } else if (Db().GetIntegerFmt(
                   QStringLiteral("SELECT COUNT(*) FROM PROCES WHERE PROCESID = %d AND ZAAKNR IS "
                                  "NOT NULL"),
                   {FProcesID}, 0) == 0)
        throw EXmlMotorError(QStringLiteral("XmlReadProces:  krijg zaaknr niet binnen!"));
    // EINDTERMIJN is left out on purpose of the table's plain treatment, as XmlReadEindTermijn
    // corrects the date and passes it on. PRODUKTTYPENR is not in it either, so a read cannot
    // change the type of a process. MAXBEHANDELTIJD is accepted here although XmlWriteProces does
    // not export it.
    static const TColumn columns[] = {{"AANVRAAGDATUM", ckDate},
                                      {"AANVRAAGDATUMOUD", ckDate},
                                      {"AANVRAAGMODEL", ckText, 1},
                                      {"AANVRAAGNAAM", ckText, 50},
                                      {"AANVRAAGONDERTEKENDDD", ckDate},
                                      {"AANVRAGEREMAIL", ckText, 50},
                                      {"BEKENDMAKINGDATUM", ckDate},
                                      {"BEVESTIGINGAANVRAAGDATUM", ckDate},
                                      {"CONSTATERING1", ckText, 1024},
                                      {"CONSTATERING2", ckText, 1024},
                                      {"CONTACTPERSOON", ckText, 50},
                                      {"CONTROLEDATUM", ckDate},
                                      {"CONTROLEDATUM2", ckDate},
                                      {"CONTROLELEIDINGDATUM", ckDate},
                                      {"CONTROLETIJDSTIP", ckText, 80},
                                      {"DOCUMENTVLGNR", ckNumber},
                                      {"INZAGEEIND", ckDate},
                                      {"INZAGESTART", ckDate},
                                      {"MAXBEHANDELTIJD", ckText, 255},
                                      {"NUMBEROFCHECKS", ckNumber},
                                      {"NUMBEROFLETTERS", ckNumber},
                                      {"OPMERKING", ckText, 255},
                                      {"OPMERKINGAANVRAGER", ckText, 1024},
                                      {"OPMERKINGGEBRUIKER", ckText, 1024},
                                      {"OPSCHORTING", ckDate},
                                      {"POLCONST1DATUM", ckDate},
                                      {"POLCONST2DATUM", ckDate},
                                      {"POLITIEDATUM", ckDate},
                                      {"RAPPELDATUM", ckDate},
                                      {"REACTIEDATUM", ckDate},
                                      {"REDENAANVRAAG", ckText, 255},
                                      {"STAPBESCHRIJVING", ckText, 255},
                                      {"STARTTERMIJN", ckDate},
                                      {"TEMPDATUM", ckDate},
                                      {"TEMPTEXT", ckText, 255},
                                      {"UWKENMERK", ckText, 50},
                                      {"VERLENINGDATUM", ckDate},
                                      {"VERZOEKDATUM", ckDate},
                                      {"VOORNEEMDATUM", ckDate},
                                      {"WAARSCHUWINGDATUM", ckDate}};
    UpdateColumns(*this, table, columns, Record, FProcesID);
    // Kept last because it can inform an outside service. An exception in one of the column
    // updates leaves the method before that happens.
    XmlReadEindTermijn(FProcesID, Record);
}

// Distinguishes three inputs: without the element the stored term stays as it is, an empty element
// clears it, and a date is moved off the weekend before it is stored. The process is a parameter
// here and its ownership is not checked, so the caller does that first, as XmlReadProces does.
void TmodXmlMotorImportExport::XmlReadEindTermijn(int ProcesID, xmlNodePtr Record)
{
    xmlNodePtr child = ChildNamed(Record, QStringLiteral("eindtermijn"));
    if (!child)
        return;
    // Handled before the date is read, because there is no weekday to correct in an empty value.
    // The return also means that the coupling further down is reached only with a date.
    if (ReadNodeText(child).trimmed().isEmpty()) {
        UpdateColumn(QStringLiteral("PROCES"), QStringLiteral("EINDTERMIJN"), 0, ckDate, QString(), ProcesID);
        return;
    }
    TDateTime eind = ReadDateField(Record, QStringLiteral("eindtermijn"));
    const int dag = DayOfWeek(eind); // 1 Sunday .. 7 Saturday
    // A term in the weekend moves back to the Friday before it: Sunday, day 1, loses two days and
    // Saturday, day 7, loses one. Days 2 to 6 stay unchanged. Moving back keeps the stored term
    // from falling later than the one supplied.
    if (dag == 1)
        eind -= 2;
    else if (dag == 7)
        eind -= 1;
    Db().ExecuteSQLStatement(Format(QStringLiteral("UPDATE PROCES SET EINDTERMIJN = %s WHERE PROCESID = %d"),
                                    DateTimeToSQL(eind, Db().DatabaseType()), ProcesID));
    // The outside case hears the end term only once our row holds it.
    if (Data() &&
        Data()->Ini().InstellingIsJa(Db(), QStringLiteral("zsdms_externe_service_aan"), FHuidigGebied)) {
        // The case number is taken from the stored process and not from the record, so the
        // coupling also works when the XML carries an end term but no zaaknr.
        const int zaak = Db().GetIntegerFmt(QStringLiteral("SELECT ZAAKNR FROM PROCES WHERE PROCESID = %d"),
                                            {ProcesID}, -1);
        // Gets the corrected date, so the outside case and our own row hold the same end term.
        CouplingServices().ZsDms->UpdateZaak(FHuidigGebied, zaak, QString(), eind, 0);
    }
}

// --- cases --------------------------------------------------------------------------

void TmodXmlMotorImportExport::XmlWriteZaakRecord(xmlNodePtr Parent, const TOraQuery& DataSet)
{
    // Shared by the full list and the single case, so both give a case the same elements. The
    // dataset must already stand on the row to write, as this method does not move it.
    xmlNodePtr r = AddXMLChildText(Parent, QStringLiteral("zaak"), QString());
    // Not everything written here is read back: XmlReadZaak ignores subjectnr, procesnr,
    // fasebeschrijving and userdescription, and uses produkttypenr only for a new case.
    for (const char* name :
         {"zaakid",       "subjectnr",     "procesnr",         "produkttypenr", "registratienummer",
          "beoordeling",  "redenaanvraag", "aanvraagdd",       "starttermijn",  "eindtermijn",
          "besluit",      "toelichting",   "bijzonderheid",    "besluitdd",     "kenbaardd",
          "wijzekenbaar", "fasenr",        "fasebeschrijving", "publicatiedd",  "userdescription"})
        AddXMLChildText(r, QString::fromLatin1(name),
                        FHelper->FieldValue(DataSet, QString::fromLatin1(name)));
}

// Lists the cases of the whole subject, not just the one of the current process, in order of id. A
// subject without cases still gets an empty list element.
void TmodXmlMotorImportExport::XmlWriteZaken(xmlNodePtr ANode)
{
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("zaken"), QString());
    TQueryHandle q = Db().OpenQueryFmt(
        QStringLiteral("SELECT * FROM ZAAK WHERE SUBJECTNR = %d ORDER BY ZAAKID"), {FSubjectID});
    for (q->First(); !q->Eof(); q->Next())
        XmlWriteZaakRecord(list, *q);
}

// Finds the case through the ZAAKNR of the current process and places it under the same list
// element as XmlWriteZaken, so a receiver can handle one case and many alike.
void TmodXmlMotorImportExport::XmlWriteZaak(xmlNodePtr ANode)
{
    TQueryHandle q = Db().OpenQueryFmt(
        QStringLiteral("SELECT * FROM ZAAK WHERE ZAAKID = (SELECT ZAAKNR FROM PROCES WHERE PROCESID = %d)"),
        {FProcesID});
    // A process that does not exist or has no ZAAKNR finds 0 cases and ends here. The list element
    // is added only afterwards, so a failure leaves the XML tree without a half-written part.
    if (q->RecordCount() != 1)
        throw EXmlMotorError(Format(QStringLiteral("Enkele zaak vindt %d zaken."), q->RecordCount()));
    q->First();
    XmlWriteZaakRecord(AddXMLChildText(ANode, QStringLiteral("zaken"), QString()), *q);
}

// Handles only the first element below the root, and does nothing when there is none. Depending on
// updatestatus and zaakid it removes an emergency closure, creates a case or updates an existing
// one.
void TmodXmlMotorImportExport::XmlReadZaak(xmlNodePtr ExportRoot)
{
    xmlNodePtr record = xmlFirstElementChild(ExportRoot);
    if (!record)
        return;
    const auto text = [&](const char* name) {
        return ReadNodeText(ChildNamed(record, QString::fromLatin1(name)));
    };
    // A missing or unreadable zaakid becomes -1, which further down means a new case.
    int zaak = StrToIntOrMinus1(text("zaakid"));
    // Stands above the branch on updatestatus so that it covers deletion as well as storing.
    RequireOwnZaak(zaak);
    // Upper and lower case do not matter, but the rest of the text must match exactly, as it is
    // not trimmed.
    if (text("updatestatus").toLower() == u"delete spoedsluiting") {
        // Deletion is limited to cases that a CONTROLE row names as its emergency closure. For an
        // ordinary case the count is 0 and nothing is changed.
        if (Db().CountRecordFmt(
                QStringLiteral("SELECT COUNT(*) FROM CONTROLE WHERE ZAAKNRSPOEDSLUITING = %d"), {zaak}) == 0)
            throw EXmlMotorError(
                Format(QStringLiteral("Zaak %d is geen spoedsluiting, kan deze niet wissen."), zaak));
        // The references are released first, otherwise CONTROLE rows would go on pointing to a
        // case that no longer exists.
        Db().ExecuteSQLStatement(Format(
            QStringLiteral("UPDATE CONTROLE SET ZAAKNRSPOEDSLUITING = NULL WHERE ZAAKNRSPOEDSLUITING = %d"),
            zaak));
        // Not committed here: the write runs as one unit that the caller commits.
        if (Data())
            Data()->DeleteZaak(zaak, false);
        // The other fields in the record are ignored after a deletion, since there is no longer a
        // row to store them in.
        return;
    }
    const QString table = QStringLiteral("ZAAK");
    // A new case starts as a row with only its keys and its user. The id drawn here replaces the
    // -1, so the column updates that follow work the same for new and existing cases.
    if (zaak <= 0) {
        zaak = Db().GetAnyID(QStringLiteral("GEN_ZAAKID"));
        // The product type in the record wins when it is above 0. For example, 12 is stored as 12,
        // while a missing value becomes -1 and falls back to the current product type of the data
        // module, or to 0 when there is no such module.
        const int produkt = StrToIntOrMinus1(text("produkttypenr"));
        Db().ExecuteSQLStatement(
            Format(QStringLiteral(
                       "INSERT INTO ZAAK (ZAAKID, SUBJECTNR, PROCESNR, PRODUKTTYPENR, GEBRUIKERNR) VALUES "
                       "(%d, %d, %d, %d, %d)"),
                   zaak, FSubjectID, FProcesID,
                   produkt > 0 ? produkt : (Data() ? Data()->CurrentProduktTypeID() : 0),
                   Data() ? Data()->Gebruikernummer() : FGebruikerID));
    }
    // SUBJECTNR, PROCESNR and PRODUKTTYPENR are absent, so updating an existing case cannot move
    // it to another subject, process or type.
    static const TColumn columns[] = {{"REGISTRATIENUMMER", ckText, 30},
                                      {"BEOORDELING", ckText, 100},
                                      {"REDENAANVRAAG", ckText, 255},
                                      {"AANVRAAGDD", ckDate},
                                      {"STARTTERMIJN", ckDate},
                                      {"EINDTERMIJN", ckDate},
                                      {"BESLUIT", ckText, 100},
                                      {"BIJZONDERHEID", ckText, 1024},
                                      {"TOELICHTING", ckText, 1024},
                                      {"BESLUITDD", ckDate},
                                      {"KENBAARDD", ckDate},
                                      {"WIJZEKENBAAR", ckText, 100},
                                      {"PUBLICATIEDD", ckDate},
                                      {"FASENR", ckNumber}};
    UpdateColumns(*this, table, columns, record, zaak);
    const int fase = StrToIntOrMinus1(text("fasenr"));
    // The description is a copy of the text in FASE and has to follow the number, so it is looked
    // up here and not taken from the XML. Without a positive fasenr it stays as it was. A number
    // that FASE does not know makes it NULL, because the subquery then has no row.
    if (fase > 0)
        Db().ExecuteSQLStatement(Format(
            QStringLiteral("UPDATE ZAAK SET FASEBESCHRIJVING = (SELECT BESCHRIJVING FROM FASE WHERE FASEID = "
                           "%d) WHERE ZAAKID = %d"),
            fase, zaak));
}

// --- workflow position --------------------------------------------------------------

void TmodXmlMotorImportExport::XmlWriteEdges(xmlNodePtr ANode)
{
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("edges"), QString());
    // The IN selection yields an edge once, even when several STATE rows of the process refer to
    // it. The order is that of the edge ids and says nothing about when the states were reached.
    TQueryHandle q = Db().OpenQueryFmt(
        QStringLiteral(
            "SELECT CODE FROM EDGE WHERE EDGEID IN (SELECT EDGENR FROM STATE WHERE PROCESNR = %d) ORDER "
            "BY EDGEID"),
        {FProcesID});
    for (q->First(); !q->Eof(); q->Next())
        AddXMLChildText(AddXMLChildText(list, QStringLiteral("edginfo"), QString()), QStringLiteral("edge"),
                        FHelper->FieldValue(*q, QStringLiteral("CODE")));
}

// Writes a record for each type in the list, including types the subject has nothing for, so the
// receiver gets a fixed number of 30 records.
void TmodXmlMotorImportExport::XmlWriteInterProces(xmlNodePtr ANode)
{
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("interproces"), QString());
    for (int produkt : InterProcesTypes())
        XmlWriteInterProcesRecord(list, produkt);
}

// Combines three sources for one product type: the edges on which the subject has a state, its
// first process of that type, and the step where the first edge ends.
void TmodXmlMotorImportExport::XmlWriteInterProcesRecord(xmlNodePtr Parent, int ProduktTypeNr)
{
    xmlNodePtr r = AddXMLChildText(Parent, QStringLiteral("proces"), QString());
    TQueryHandle edges = Db().OpenQueryFmt(
        QStringLiteral(
            "SELECT EDGEID, STARTSTEPNR, ENDSTEPNR FROM EDGE WHERE PROCESTYPENR = %d AND EDGEID IN "
            "(SELECT EDGENR FROM STATE WHERE ENTITY = %d) ORDER BY EDGEID"),
        {ProduktTypeNr, FSubjectID});
    // One edge with a state is enough for install. It also guards the step lookup at the end,
    // which needs a row to read from.
    const bool install = edges->RecordCount() > 0;
    bool status = false;
    // Value(1) is STARTSTEPNR, as the selected columns count from 0. One edge with a start step
    // sets status, so a subject whose only edge has a NULL there gets install 1 and status 0.
    for (edges->First(); !edges->Eof(); edges->Next())
        status = status || !edges->Value(1).isNull();
    AddXMLChildInt(r, QStringLiteral("produkttypenr"), ProduktTypeNr);
    AddXMLChildInt(r, QStringLiteral("install"), install ? 1 : 0);
    AddXMLChildInt(r, QStringLiteral("status"), status ? 1 : 0);
    // When the subject has several processes of this type, the order makes the one with the lowest
    // PROCESID supply the case.
    TQueryHandle proces = Db().OpenQueryFmt(
        QStringLiteral(
            "SELECT ZAAKNR FROM PROCES WHERE SUBJECTNR = %d AND PRODUKTTYPENR = %d ORDER BY PROCESID"),
        {FSubjectID, ProduktTypeNr});
    // No process gives an empty zaaknr, whereas a process without a case gives 0 below. The
    // receiver can tell the two apart by that.
    if (proces->RecordCount() == 0) {
        AddXMLChildText(r, QStringLiteral("zaaknr"), QString());
        AddXMLChildText(r, QStringLiteral("registratienummer"), QString());
    } else {
        proces->First();
        const int zaak = IntValue(proces->Value(0), 0);
        AddXMLChildInt(r, QStringLiteral("zaaknr"), zaak);
        AddXMLChildText(r, QStringLiteral("registratienummer"),
                        Db().GetText(Format(
                            QStringLiteral("SELECT REGISTRATIENUMMER FROM ZAAK WHERE ZAAKID = %d"), zaak)));
    }
    QString stepcode;
    if (install) {
        // The status loop left the dataset at its end, so it has to go back before a value can be
        // read. The edge with the lowest id supplies the step.
        edges->First();
        stepcode = Db().GetText(
            Format(QStringLiteral("SELECT CODE FROM STEP WHERE STEPID = %d"), IntValue(edges->Value(2), -1)));
    }
    AddXMLChildText(r, QStringLiteral("stepcode"), stepcode);
}

// --- signals ------------------------------------------------------------------------

void TmodXmlMotorImportExport::XmlWriteSignals(xmlNodePtr ANode)
{
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("signals"), QString());
    // Signals without a code are left out by the query, as there would be nothing to send back for
    // them.
    TQueryHandle q = Db().OpenQueryFmt(
        QStringLiteral("SELECT CODE FROM SIGNAL WHERE PROCESNR = %d AND CODE IS NOT NULL ORDER BY SIGNALID"),
        {FProcesID});
    // The code sits in a signal element inside another signal element: the outer one is the record
    // and the inner one the value. XmlReadSignals expects the same nesting.
    for (q->First(); !q->Eof(); q->Next())
        AddXMLChildText(AddXMLChildText(list, QStringLiteral("signal"), QString()), QStringLiteral("signal"),
                        FHelper->FieldValue(*q, QStringLiteral("CODE")));
}

// Goes through FProcesControl instead of writing to SIGNAL here, so that object must be set before
// signals are read. The lower casing matches RemoveProcesSignal, so a signal can be removed
// whatever casing it was added with.
void TmodXmlMotorImportExport::AddProcesSignal(const QString& Signal)
{
    QorAssert(FProcesControl != nullptr, QStringLiteral("AddProcesSignal: no process control"));
    FProcesControl->AddSignal(FProcesID, Signal.toLower());
}

// Needs FProcesControl just as adding does, and lowers the code in the same way so that both
// address the same signal.
void TmodXmlMotorImportExport::RemoveProcesSignal(const QString& Signal)
{
    QorAssert(FProcesControl != nullptr, QStringLiteral("RemoveProcesSignal: no process control"));
    FProcesControl->RemoveSignal(FProcesID, Signal.toLower());
}

void TmodXmlMotorImportExport::XmlReadSignals(xmlNodePtr ExportRoot)
{
    // One check before the loop is enough, because each record works on the same FProcesID.
    RequireOwnRow(QStringLiteral("PROCES"), FProcesID, QStringLiteral("SUBJECTNR"), FSubjectID);
    for (xmlNodePtr record = ExportRoot->children; record; record = record->next) {
        xmlNodePtr child = IsRecord(record) ? ChildNamed(record, QStringLiteral("signal")) : nullptr;
        // Passes over text nodes as well as elements that hold no inner signal element.
        if (!child)
            continue;
        // Cut to 40 characters before the choice between adding and removing, so a long code is
        // shortened the same way in both and still matches itself.
        const QString signal = ReadNodeText(child).toLower().left(40);
        // Only the exact text 1 removes. A missing element, 0 or any other text adds the signal.
        if (ReadNodeText(ChildNamed(record, QStringLiteral("remove"))) == u"1")
            RemoveProcesSignal(signal);
        else
            AddProcesSignal(signal);
    }
}

// --- terms --------------------------------------------------------------------------

void TmodXmlMotorImportExport::XmlWriteTermijnen(xmlNodePtr ANode)
{
    WriteRows(
        ANode, QStringLiteral("termijnen"), QStringLiteral("termijn"),
        Format(QStringLiteral("SELECT * FROM TERMIJN WHERE PROCESNR = %d ORDER BY TERMIJNID"), FProcesID),
        {QStringLiteral("termijnid"), QStringLiteral("termijnsoortnr"), QStringLiteral("freetext"),
         QStringLiteral("startdd"), QStringLiteral("einddd")});
}

// Replaces terms instead of updating them: the old row is deleted and the values return as a new
// row. A second row goes to GES_TERMIJN. The termijnid a receiver held is therefore outdated after
// a read and has to be fetched again.
void TmodXmlMotorImportExport::XmlReadTermijnen(xmlNodePtr ExportRoot)
{
    const TDatabaseType type = Db().DatabaseType();
    for (xmlNodePtr record = ExportRoot->children; record; record = record->next) {
        if (!IsRecord(record))
            continue;
        const auto text = [&](const char* name) {
            return ReadNodeText(ChildNamed(record, QString::fromLatin1(name)));
        };
        // These needs are checked inside the loop, so a list without records passes even without a
        // data module.
        QorAssert(Data() != nullptr, QStringLiteral("XmlReadTermijnen needs the domain data module"));
        // Needed only for the GES_TERMIJN row, which is filed by product type and subject and has
        // no process number.
        const int produkt = Data()->GetProduktTypeNrFromProcesID(FProcesID);
        RequireOwnRow(QStringLiteral("PROCES"), FProcesID, QStringLiteral("SUBJECTNR"), FSubjectID);
        int id = -1;
        // Identifiers from 0 up are taken as existing rows. A missing, unreadable or negative one
        // skips the deletion, so the record just adds a term.
        if (TryStrToInt(text("termijnid").trimmed(), id) && id >= 0) {
            // The term must belong to the current process before it is deleted. The condition on
            // PROCESNR in the statement keeps to the same limit.
            RequireOwnRow(QStringLiteral("TERMIJN"), id, QStringLiteral("PROCESNR"), FProcesID);
            Db().ExecuteSQLStatement(Format(
                QStringLiteral("DELETE FROM TERMIJN WHERE TERMIJNID = %d AND PROCESNR = %d"), id, FProcesID));
        }
        const int soort = StrToIntOrMinus1(text("termijnsoortnr"));
        const QString freetext = text("freetext").left(100);
        const QString start = DateTimeToSQLOrNull1905(ReadDateField(record, QStringLiteral("startdd")), type);
        const QString eind = DateTimeToSQLOrNull1905(ReadDateField(record, QStringLiteral("einddd")), type);
        // The free text is bound as a parameter and stays out of Format, so quotes and percent
        // signs in it cannot disturb the statement. Both inserts use the same set, so they store
        // the same text.
        const TSqlParams params{{QStringLiteral("freetext"), freetext}};
        Db().ExecuteSQLStatement(
            Format(
                QStringLiteral("INSERT INTO TERMIJN (TERMIJNID, TERMIJNSOORTNR, PROCESNR, FREETEXT, STARTDD, "
                               "EINDDD) VALUES (%d, %d, %d, :freetext, %s, %s)"),
                Db().GetAnyID(QStringLiteral("GEN_TERMIJNID")), soort, FProcesID, start, eind),
            params);
        // Nothing here deletes from GES_TERMIJN, so it gains a row with each record read, while
        // TERMIJN keeps only the replacement.
        Db().ExecuteSQLStatement(
            Format(QStringLiteral(
                       "INSERT INTO GES_TERMIJN (GES_TERMIJNID, TERMIJNSOORTNR, PRODUKTTYPENR, SUBJECTNR, "
                       "FREETEXT, STARTDD, EINDDD) VALUES (%d, %d, %d, %d, :freetext, %s, %s)"),
                   Db().GetAnyID(QStringLiteral("GEN_GESTERMIJNID")), soort, produkt, FSubjectID, start,
                   eind),
            params);
    }
}

// --- required documents -------------------------------------------------------------

void TmodXmlMotorImportExport::XmlWriteBescheiden(xmlNodePtr ANode)
{
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("allebescheiden"), QString());
    // Gives one row for each required combination of document and company type in the current
    // area. A document required for two company types is therefore written twice.
    TQueryHandle vereist = Db().OpenQueryFmt(
        QStringLiteral(
            "SELECT INSTBESCHDN.INSTBESCHDNID, INSTBEDRIJFTYPE.INSTBEDRIJFTYPEID, INSTBESCHDN.BESCHRIJVING, "
            "INSTBESCHDN.TOELICHTING FROM BESCHBEDRIJFTYPE, INSTBESCHDN, INSTBEDRIJFTYPE WHERE "
            "BESCHBEDRIJFTYPE.VEREIST = 1 AND BESCHBEDRIJFTYPE.GEBIEDNR = %d AND "
            "BESCHBEDRIJFTYPE.INSTBESCHDNNR = INSTBESCHDN.INSTBESCHDNID AND "
            "BESCHBEDRIJFTYPE.INSTBEDRIJFTYPENR = INSTBEDRIJFTYPE.INSTBEDRIJFTYPEID ORDER BY "
            "INSTBESCHDN.INSTBESCHDNID, INSTBEDRIJFTYPE.INSTBEDRIJFTYPEID"),
        {FHuidigGebied});
    // Covers all processes of the subject, as the state of a document may come from another
    // process. NULLS LAST makes the loop meet marked rows before unmarked ones.
    TQueryHandle opgeslagen = Db().OpenQueryFmt(
        QStringLiteral(
            "SELECT BESCHDNID, INSTBESCHDNNR, INSTBEDRIJFTYPENR, ISOK, INTOK, PROCESNR FROM BESCHDN "
            "WHERE SUBJECTNR = %d ORDER BY ISOK NULLS LAST, BESCHDNID"),
        {FSubjectID});
    for (vereist->First(); !vereist->Eof(); vereist->Next()) {
        const int document = IntValue(vereist->Value(0), -1);
        const int bedrijftype = IntValue(vereist->Value(1), -1);
        // Here -1 means that no stored row has been looked at yet. That differs from 0, which is
        // already an answer from IsOk and must not be replaced by a later row.
        int isok = -1;
        int beschdnid = -1;
        Log().AddLog(ltDebug,
                     QStringLiteral("Combo's (beschdnid; instbeschdnnr; instbedrijftypenr; procesnr):"));
        // The stored rows are walked again from the start for each required combination, hence the
        // rewind.
        for (opgeslagen->First(); !opgeslagen->Eof(); opgeslagen->Next()) {
            if (IntValue(opgeslagen->FieldByName(QStringLiteral("INSTBESCHDNNR")), -1) != document)
                continue;
            // Placed before the test on company type, so the state counts for the document as a
            // whole. With document 5 recently marked as 1 under type 2 in another process, and no
            // row for type 3, the combination of 5 and type 3 is written with isok 1 and beschdnid
            // -1.
            if (isok == -1)
                isok = IsOk(*opgeslagen);
            const int id = IntValue(opgeslagen->FieldByName(QStringLiteral("BESCHDNID")), -1);
            const int proces = IntValue(opgeslagen->FieldByName(QStringLiteral("PROCESNR")), -1);
            if (IntValue(opgeslagen->FieldByName(QStringLiteral("INSTBEDRIJFTYPENR")), -1) != bedrijftype)
                continue;
            Log().AddLog(ltDebug,
                         Format(QStringLiteral(" - %d; %d; %d; %d"), id, document, bedrijftype, proces));
            // The id is stricter than the state: it must match document, company type and current
            // process, because XmlReadBescheiden gets it back as the number of our own row. The
            // first match is kept.
            if (proces == FProcesID && beschdnid == -1)
                beschdnid = id;
        }
        xmlNodePtr r = AddXMLChildText(list, QStringLiteral("bescheiden"), QString());
        AddXMLChildInt(r, QStringLiteral("beschdnid"), beschdnid);
        AddXMLChildInt(r, QStringLiteral("bedrijfnr"), FBedrijfID);
        AddXMLChildText(r, QStringLiteral("beschrijving"),
                        FHelper->FieldValue(*vereist, QStringLiteral("BESCHRIJVING")));
        AddXMLChildText(r, QStringLiteral("toelichting"),
                        FHelper->FieldValue(*vereist, QStringLiteral("TOELICHTING")));
        AddXMLChildInt(r, QStringLiteral("instbedrijftypenr"), bedrijftype);
        AddXMLChildInt(r, QStringLiteral("instbeschdnnr"), document);
        // A document without a stored row still has -1 here and is written as 0, not present.
        AddXMLChildInt(r, QStringLiteral("isok"), std::max(isok, 0));
    }
}

// Shows what is stored for the current process, whereas XmlWriteBescheiden starts from what is
// required. The left join keeps a stored row whose document description is gone and leaves those
// texts empty.
void TmodXmlMotorImportExport::XmlWriteProcesBescheiden(xmlNodePtr ANode)
{
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("procesbescheiden"), QString());
    TQueryHandle q = Db().OpenQueryFmt(
        QStringLiteral(
            "SELECT BESCHDN.BESCHDNID, BESCHDN.INSTBESCHDNNR, BESCHDN.ISOK, BESCHDN.INTOK, "
            "INSTBESCHDN.BESCHRIJVING, INSTBESCHDN.TOELICHTING FROM BESCHDN LEFT JOIN INSTBESCHDN ON "
            "INSTBESCHDN.INSTBESCHDNID = BESCHDN.INSTBESCHDNNR WHERE BESCHDN.SUBJECTNR = %d AND "
            "BESCHDN.PROCESNR = %d ORDER BY BESCHDN.BESCHDNID"),
        {FSubjectID, FProcesID});
    for (q->First(); !q->Eof(); q->Next()) {
        xmlNodePtr r = AddXMLChildText(list, QStringLiteral("bescheiden"), QString());
        for (const char* name : {"beschdnid", "instbeschdnnr", "beschrijving", "toelichting"})
            AddXMLChildText(r, QString::fromLatin1(name), FHelper->FieldValue(*q, QString::fromLatin1(name)));
        // Calculated instead of copied, as the ISOK column holds a date and the 30-day limit has
        // to apply here too.
        AddXMLChildInt(r, QStringLiteral("isok"), IsOk(*q));
    }
}

// Works in two passes: it first collects the records, then deletes the old rows and inserts the
// new ones. Deleting during the first pass would also remove rows that this same read had just
// inserted for the company type.
void TmodXmlMotorImportExport::XmlReadBescheiden(xmlNodePtr ExportRoot)
{
    // The records are filled by position in the loop below, so the order of these fields must stay
    // equal to the order of the values there.
    struct TRecord {
        int Beschdnid, Document, IsOk, Bedrijftype;
    };
    QList<TRecord> records;
    // A set, so a company type that occurs in many records is named once in the deletion.
    QSet<int> bedrijftypes;
    for (xmlNodePtr record = ExportRoot->children; record; record = record->next) {
        if (!IsRecord(record))
            continue;
        const auto number = [&](const char* name) {
            return StrToIntOrMinus1(ReadNodeText(ChildNamed(record, QString::fromLatin1(name))));
        };
        records.append(
            {number("beschdnid"), number("instbeschdnnr"), number("isok"), number("instbedrijftypenr")});
        bedrijftypes.insert(records.last().Bedrijftype);
    }
    // An empty list leaves the stored rows alone. It also prevents an IN clause without values,
    // which is not valid SQL.
    if (records.isEmpty())
        return;
    // The states of every company type that comes back are replaced, not only the first one's.
    QStringList types;
    for (int t : bedrijftypes)
        types << QString::number(t);
    // Rows without a process are cleared along with those of the current one. Rows of the same
    // subject under another process remain. Only numbers are joined into the IN list.
    Db().ExecuteSQLStatement(Format(
        QStringLiteral("DELETE FROM BESCHDN WHERE SUBJECTNR = %d AND INSTBEDRIJFTYPENR IN (%s) AND (PROCESNR "
                       "= %d OR PROCESNR IS NULL)"),
        FSubjectID, types.join(QStringLiteral(", ")), FProcesID));
    // Taken once, so all documents marked in this read carry the same moment and reach the 30-day
    // limit together.
    const QString now = DateTimeToSQL(Now(), Db().DatabaseType());
    // Copied on purpose, because the number of the record may change inside the loop.
    for (TRecord r : records) {
        // Must follow the deletion, which has just freed the numbers of our own rows. Number 40 is
        // reused if no row has it any more, but if process 9 still holds it the record gets a new
        // number, so the insert does not clash.
        if (r.Beschdnid > 0) {
            TQueryHandle q = Db().OpenQueryFmt(
                QStringLiteral(
                    "SELECT BESCHDNID, INSTBESCHDNNR, INSTBEDRIJFTYPENR, PROCESNR, SUBJECTNR FROM BESCHDN "
                    "WHERE BESCHDNID = %d"),
                {r.Beschdnid});
            if (q->RecordCount() > 0) {
                Log().AddLog(ltDebug,
                             QStringLiteral("Records found (beschdnid; instbeschdnnr; instbedrijftypenr; "
                                            "procesnr; subjectnr):"));
                for (q->First(); !q->Eof(); q->Next())
                    Log().AddLog(ltDebug,
                                 Format(QStringLiteral(" - %d; %d; %d; %d; %d"), IntValue(q->Value(0), -1),
                                        IntValue(q->Value(1), -1), IntValue(q->Value(2), -1),
                                        IntValue(q->Value(3), -1), IntValue(q->Value(4), -1)));
                // A row that still carries the number is another process's or subject's: ours is new.
                r.Beschdnid = -1;
            }
        }
        if (r.Beschdnid < 0)
            r.Beschdnid = Db().GetAnyID(QStringLiteral("GEN_BESCHDNID"));
        // The state goes to INTOK and the moment of marking to ISOK. For an isok of 0 the date is
        // NULL, which IsOk later reads as not present.
        Db().ExecuteSQLStatement(
            Format(QStringLiteral(
                       "INSERT INTO BESCHDN (BESCHDNID, INSTBESCHDNNR, SUBJECTNR, INSTBEDRIJFTYPENR, ISOK, "
                       "INTOK, PROCESNR) VALUES (%d, %d, %d, %d, %s, %d, %d)"),
                   r.Beschdnid, r.Document, FSubjectID, r.Bedrijftype,
                   r.IsOk != 0 ? now : QStringLiteral("NULL"), r.IsOk, FProcesID));
        // A document that is present counts for the other company types in this process too. With
        // document 5 first inserted for type 2 as 0 and then for type 3 as 1, this update sets the
        // earlier row to 1 as well.
        if (r.IsOk == 1)
            Db().ExecuteSQLStatement(
                Format(QStringLiteral(
                           "UPDATE BESCHDN SET ISOK = %s, INTOK = 1 WHERE INSTBESCHDNNR = %d AND SUBJECTNR "
                           "= %d AND PROCESNR = %d"),
                       now, r.Document, FSubjectID, FProcesID));
    }
}

// --- advice -------------------------------------------------------------------------

void TmodXmlMotorImportExport::XmlWriteAdviezen(xmlNodePtr ANode)
{
    // Selected by subject, so the list holds advice on all its cases, and zaaknr tells which case
    // each one belongs to.
    WriteRows(
        ANode, QStringLiteral("adviezen"), QStringLiteral("advies"),
        Format(QStringLiteral("SELECT * FROM ADVIES WHERE SUBJECTNR = %d ORDER BY ADVIESID"), FSubjectID),
        {QStringLiteral("adviesid"), QStringLiteral("subjectnr"), QStringLiteral("zaaknr"),
         QStringLiteral("instantienr"), QStringLiteral("verzoekdd"), QStringLiteral("rappeldd"),
         QStringLiteral("adviesdd"), QStringLiteral("advies"), QStringLiteral("aantalrappellen"),
         QStringLiteral("ispositief"), QStringLiteral("toelichting")});
}

// Creates or updates one advice per record. A new one is inserted with its keys only and then gets
// its other columns through the same updates as an existing one.
void TmodXmlMotorImportExport::XmlReadAdviezen(xmlNodePtr ExportRoot)
{
    const QString table = QStringLiteral("ADVIES");
    for (xmlNodePtr record = ExportRoot->children; record; record = record->next) {
        if (!IsRecord(record))
            continue;
        // Trimmed here, because the conversions below should accept numbers with whitespace around
        // them.
        const auto text = [&](const char* name) {
            return ReadNodeText(ChildNamed(record, QString::fromLatin1(name))).trimmed();
        };
        int zaak = 0, instantie = 0, id = -1;
        // Both numbers are demanded for existing advice too, although only the insert uses them.
        // The update of an existing row leaves its case and its authority number unchanged.
        if (!TryStrToInt(text("zaaknr"), zaak))
            throw EXmlMotorError(QStringLiteral("XmlReadAdviezen: sorry, zaaknr is noodzakelijk!"));
        if (!TryStrToInt(text("instantienr"), instantie))
            throw EXmlMotorError(QStringLiteral("XmlReadAdviezen: sorry, instantienr is noodzakelijk!"));
        // Every identifier below 0 is a new advice, as the -1 of a new record is.
        if (!TryStrToInt(text("adviesid"), id) || id < 0) {
            // The case must be the subject's own before an advice is attached to it, and this is
            // checked before a number is drawn.
            RequireOwnZaak(zaak);
            id = Db().GetAnyID(QStringLiteral("GEN_ADVIESID"));
            Db().ExecuteSQLStatement(Format(
                QStringLiteral(
                    "INSERT INTO ADVIES (ADVIESID, SUBJECTNR, INSTANTIENR, ZAAKNR) VALUES (%d, %d, %d, %d)"),
                id, FSubjectID, instantie, zaak));
        } else if (id > 0)
            RequireOwnRow(table, id, QStringLiteral("SUBJECTNR"), FSubjectID);
        else if (Db().CountRecordFmt(
                     QStringLiteral("SELECT COUNT(*) FROM ADVIES WHERE ADVIESID = 0 AND SUBJECTNR <> %d"),
                     {FSubjectID}) > 0)
            throw EXmlMotorError(
                QStringLiteral("Row 0 of ADVIES does not belong to SUBJECTNR %1; nothing is stored")
                    .arg(FSubjectID));
        // By now id names a row that was either just inserted or passed one of the checks above,
        // which these updates rely on since they select by id.
        for (const char* column : {"VERZOEKDD", "RAPPELDD", "ADVIESDD"})
            UpdateDateFromNode(table, QString::fromLatin1(column), record, id);
        UpdateColumnFromNode(table, QStringLiteral("AANTALRAPPELLEN"), 0, ckNumber, record, id);
        UpdateColumnFromNode(table, QStringLiteral("ADVIES"), 0, ckText, record, id);
        UpdateColumnFromNode(table, QStringLiteral("ISPOSITIEF"), 0, ckNumber, record, id);
        UpdateColumnFromNode(table, QStringLiteral("TOELICHTING"), 0, ckText, record, id);
    }
}

// --- objections and appeals ---------------------------------------------------------

void TmodXmlMotorImportExport::XmlWriteBezwaarBeroep(xmlNodePtr ANode)
{
    // Selected through the cases of the subject, as the link to it runs by way of ZAAKNR. The list
    // covers all those cases, not only the one of the current process.
    WriteRows(
        ANode, QStringLiteral("bezwarenberoepen"), QStringLiteral("bezwaarberoep"),
        Format(QStringLiteral("SELECT * FROM BEZWAARBEROEP WHERE ZAAKNR IN (SELECT ZAAKID FROM ZAAK WHERE "
                              "SUBJECTNR = %d) ORDER BY BEZWAARBEROEPID"),
               FSubjectID),
        {QStringLiteral("bezwaarberoepid"), QStringLiteral("zaaknr"), QStringLiteral("tegenzaaknr"),
         QStringLiteral("bezwaarberoeptypenr"), QStringLiteral("bezwaarberoepschriftdd"),
         QStringLiteral("heeftvovo"), QStringLiteral("hoorzittingvovodd"),
         QStringLiteral("uitspraakvrzrechter"), QStringLiteral("uitspraakvrzrechterdd"),
         QStringLiteral("zittingdd"), QStringLiteral("adviesabcdd"), QStringLiteral("adviesabc"),
         QStringLiteral("uitspraakdd"), QStringLiteral("uitspraak")});
}

// Handles the first element only. An existing row is checked and may be given other case numbers,
// and a new one must bring all three of its keys. Both paths then share the same column updates.
void TmodXmlMotorImportExport::XmlReadBezwaarBeroep(xmlNodePtr ExportRoot)
{
    xmlNodePtr record = xmlFirstElementChild(ExportRoot);
    if (!record)
        return;
    const QString table = QStringLiteral("BEZWAARBEROEP");
    const auto number = [&](const char* name) {
        return StrToIntOrMinus1(ReadNodeText(ChildNamed(record, QString::fromLatin1(name))));
    };
    int id = number("bezwaarberoepid");
    const int zaak = number("zaaknr");
    const int tegenzaak = number("tegenzaaknr");
    if (id > 0) {
        // First the case under which the row is stored now, then the two cases from the record.
        // Checking only the new numbers would let a row of another subject be moved to this one.
        RequireOwnZaak(Db().GetIntegerFmt(
            QStringLiteral("SELECT ZAAKNR FROM BEZWAARBEROEP WHERE BEZWAARBEROEPID = %d"), {id}, -1));
        RequireOwnZaak(zaak);
        RequireOwnZaak(tegenzaak);
        for (const char* column : {"ZAAKNR", "TEGENZAAKNR", "BEZWAARBEROEPTYPENR"})
            UpdateColumnFromNode(table, QString::fromLatin1(column), 0, ckNumber, record, id);
    } else {
        // The three keys have to be above 0, and a missing one reads as -1, so each gets its own
        // message. These tests and the ownership checks precede the drawing of a number, so a
        // refused record leaves no row behind.
        const int type = number("bezwaarberoeptypenr");
        if (zaak <= 0)
            throw EXmlMotorError(QStringLiteral("BezwaarBeroep heeft een zaaknr nodig."));
        if (tegenzaak <= 0)
            throw EXmlMotorError(QStringLiteral("BezwaarBeroep heeft een tegenZaakNr nodig."));
        if (type <= 0)
            throw EXmlMotorError(QStringLiteral("BezwaarBeroep heeft een bezwaarBeroepTypeNr nodig."));
        RequireOwnZaak(zaak);
        RequireOwnZaak(tegenzaak);
        id = Db().GetAnyID(QStringLiteral("GEN_BEZWAARBEROEPID"));
        Db().ExecuteSQLStatement(
            Format(QStringLiteral("INSERT INTO BEZWAARBEROEP (BEZWAARBEROEPID, ZAAKNR, TEGENZAAKNR, "
                                  "BEZWAARBEROEPTYPENR) VALUES (%d, %d, %d, %d)"),
                   id, zaak, tegenzaak, type));
    }
    // ZAAKNR, TEGENZAAKNR and BEZWAARBEROEPTYPENR are not in this table because both branches
    // above have already stored them.
    static const TColumn columns[] = {{"BEZWAARBEROEPSCHRIFTDD", ckDate},
                                      {"HEEFTVOVO", ckNumber},
                                      {"HOORZITTINGVOVODD", ckDate},
                                      {"UITSPRAAKVRZRECHTER", ckText, 96},
                                      {"UITSPRAAKVRZRECHTERDD", ckDate},
                                      {"ZITTINGDD", ckDate},
                                      {"ADVIESABCDD", ckDate},
                                      {"ADVIESABC", ckText, 96},
                                      {"UITSPRAAKDD", ckDate},
                                      {"UITSPRAAK", ckText, 96}};
    UpdateColumns(*this, table, columns, record, id);
}

// --- Bibob --------------------------------------------------------------------------

void TmodXmlMotorImportExport::XmlWriteBibob(xmlNodePtr ANode)
{
    // Screenings hang on the company, so FBedrijfID selects them and not the subject or the
    // process. BIBOBID settles the order of entries with the same date.
    WriteRows(ANode, QStringLiteral("bibob"), QStringLiteral("melding"),
              Format(QStringLiteral("SELECT * FROM BIBOB WHERE BEDRIJFNR = %d ORDER BY DATUM, BIBOBID"),
                     FBedrijfID),
              {QStringLiteral("bibobid"), QStringLiteral("datum"), QStringLiteral("beschrijving")});
}

// Adds or updates one screening per record. Each one is tied to FBedrijfID: a new row is given
// that number, and an existing row must already have it.
void TmodXmlMotorImportExport::XmlReadBibob(xmlNodePtr ExportRoot)
{
    for (xmlNodePtr record = ExportRoot->children; record; record = record->next) {
        if (!IsRecord(record))
            continue;
        const QString datum =
            DateTimeToSQL(ReadDateField(record, QStringLiteral("datum")), Db().DatabaseType());
        // Prepared before the branch because the insert and the update both use it. The text is
        // cut to 100 characters and bound as a parameter.
        const TSqlParams params{{QStringLiteral("beschrijving"),
                                 ReadNodeText(ChildNamed(record, QStringLiteral("beschrijving"))).left(100)}};
        int id = -1;
        // A bibobid that is missing, unreadable or negative means a new entry, whereas 0 is
        // treated as an existing row.
        if (!TryStrToInt(ReadNodeText(ChildNamed(record, QStringLiteral("bibobid"))).trimmed(), id) ||
            id < 0) {
            Db().ExecuteSQLStatement(
                Format(QStringLiteral(
                           "INSERT INTO BIBOB (BIBOBID, BEDRIJFNR, DATUM, BESCHRIJVING) VALUES (%d, %d, %s, "
                           ":beschrijving)"),
                       Db().GetAnyID(QStringLiteral("GEN_BIBOBID")), FBedrijfID, datum),
                params);
            continue;
        }
        // Counts rows with this id that belong to another company or to none. The separate NULL
        // test is needed because in SQL a comparison with NULL is not true, so such a row would
        // otherwise slip through. An id that does not exist counts 0, and the update below then
        // changes no row.
        if (Db().CountRecordFmt(
                QStringLiteral("SELECT COUNT(*) FROM BIBOB WHERE BIBOBID = %d AND (BEDRIJFNR <> %d "
                               "OR BEDRIJFNR IS NULL)"),
                {id, FBedrijfID}) > 0)
            throw EXmlMotorError(
                QStringLiteral("Row %1 of BIBOB does not belong to BEDRIJFNR %2; nothing is stored")
                    .arg(id)
                    .arg(FBedrijfID));
        // BEDRIJFNR is not updated, so an entry stays with the company it was made for.
        Db().ExecuteSQLStatement(
            Format(QStringLiteral(
                       "UPDATE BIBOB SET DATUM = %s, BESCHRIJVING = :beschrijving WHERE BIBOBID = %d"),
                   datum, id),
            params);
    }
}

// Only adds rows: no identifier is read, so sending the same record twice stores it twice.
void TmodXmlMotorImportExport::XmlReadBibobPers(xmlNodePtr ExportRoot)
{
    for (xmlNodePtr record = ExportRoot->children; record; record = record->next) {
        if (!IsRecord(record))
            continue;
        const auto number = [&](const char* name) {
            // Missing numbers become 0 here and not -1, so bibobindicatie and zijdelings are
            // stored as 0 when the record leaves them out.
            return StrToIntOrZero(ReadNodeText(ChildNamed(record, QString::fromLatin1(name))));
        };
        const int persoon = number("persoonnr");
        const int zaak = number("zaaknr");
        // The person is optional: with a persoonnr of 0 or less the ownership check is skipped and
        // the number is stored as given. The case is checked for each record.
        if (persoon > 0)
            RequireOwnPersoon(persoon);
        RequireOwnZaak(zaak);
        // The remark is cut to 1024 characters and bound as a parameter, while the numbers and the
        // date are formatted into the statement.
        Db().ExecuteSQLStatement(
            Format(QStringLiteral(
                       "INSERT INTO BIBOBPERS (BIBOBPERSID, PERSOONNR, ZAAKNR, BIBOBINDICATIE, ZIJDELINGS, "
                       "DATUM, OPMERKING) VALUES (%d, %d, %d, %d, %d, %s, :opmerking)"),
                   Db().GetAnyID(QStringLiteral("GEN_BIBOBPERSID")), persoon, zaak, number("bibobindicatie"),
                   number("zijdelings"),
                   DateTimeToSQL(ReadDateField(record, QStringLiteral("datum")), Db().DatabaseType())),
            {{QStringLiteral("opmerking"),
              ReadNodeText(ChildNamed(record, QStringLiteral("opmerking"))).left(1024)}});
    }
}
