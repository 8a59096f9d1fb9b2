// The permit, exemption and fee kinds: permits with their appendices, exemptions, the
// departments that get a copy of a permit, fees, tariffs and refused fees. Fee amounts are
// whole cents and pass unchanged both ways. Rows named by the engine's data must belong to
// the module's subject; any other is refused and the write changes nothing.
#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/qorlib.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "domain/dmDataParent.h"
#include "enginebinding/dmXmlMotorImportExport.h"

#include <QHash>

// --- shared pieces of the permit, event and enforcement kinds ---------------------

int TmodXmlMotorHelper::FieldIntValue(const TOraQuery& DataSet, const QString& FieldName)
{
    // NULL comes back as 0, so a caller can't tell it from a stored 0. Case, product and module
    // numbers read through here use 0 as "none".
    const QVariant value = DataSet.FieldByName(FieldName);
    return value.isNull() ? 0 : static_cast<int>(FieldValueToInt64(value));
}

// Looks up a direct child of the record by element name and hands the node, or null when there is
// none, to ReadNodeText. The readers below get their text and numbers through this, so an absent
// element and an empty one are handled by the same checks, such as isEmpty or a -1 from
// StrToIntOrMinus1.
QString TmodXmlMotorImportExport::RecordText(xmlNodePtr Record, const char* Name) const
{
    return ReadNodeText(ChildNamed(Record, QString::fromLatin1(Name)));
}

TDateTime TmodXmlMotorImportExport::RecordDate(xmlNodePtr Record, const char* Name) const
{
    return ReadNodeDate(ChildNamed(Record, QString::fromLatin1(Name)));
}

// Shows a message only when there is a data module and it is in debug mode; Data() is tested here
// because Dm() asserts on a missing module. The caller goes on with the record afterwards, so use
// it for input that is ignored, not for input that must stop the write.
void TmodXmlMotorImportExport::DebugWarning(const QString& Text) const
{
    if (Data() && Data()->DebugMode())
        UserInteraction().MessageDlg(Text, mtWarning, {mbOK});
}

// The column has no table prefix, so the text fits any table with a SUBJECTNR column and can also
// be nested in a subquery, as XmlReadAanhangsel does.
QString TmodXmlMotorImportExport::OwnSubject() const
{
    return QStringLiteral("SUBJECTNR = %1").arg(FSubjectID);
}

// Lets the database judge ownership before a row is changed. The key column is the table name plus
// ID, so VERGUNNING is searched on VERGUNNINGID; a table whose key is named otherwise can't be
// checked here. The condition stands in the select list and not in WHERE, because only then does a
// foreign row (0) differ from an absent one (no record). Table and condition go into the SQL as
// they are, so pass text built by the code, not text from the XML.
void TmodXmlMotorImportExport::RequireRowOf(const QString& Table, int ID, const QString& OwnerCondition)
{
    // No row: nobody's. A row that fails the condition: another owner's.
    TQueryHandle q =
        Db().OpenQuery(QStringLiteral("SELECT CASE WHEN (%2) THEN 1 ELSE 0 END FROM %1 WHERE %1ID = %3")
                           .arg(Table, OwnerCondition)
                           .arg(ID));
    // A condition that yields NULL, for instance because SUBJECTNR is empty, falls to the ELSE
    // branch and gives 0, so a row without an owner is refused too.
    if (q->RecordCount() > 0 && FieldValueToInt64(q->Value(0)) != 1)
        throw EXmlMotorError(QStringLiteral("Row %1 of %2 does not belong to subject %3; nothing is stored")
                                 .arg(ID)
                                 .arg(Table)
                                 .arg(FSubjectID));
}

// Reads the product type of the current process straight from its row. Type 31 is answered as 22,
// so both share the same list of copies in XmlWriteKopieVergunning; other numbers pass unchanged.
int TmodXmlMotorImportExport::ProcesProduktTypeNr()
{
    int produkt = -1;
    TQueryHandle p = Db().OpenQueryFmt(QStringLiteral("select produkttypenr from proces where procesid = %d"),
                                       {FProcesID});
    // No row or a NULL type leaves -1, which the caller puts into its query as an ordinary number.
    if (p->RecordCount() == 1 && !p->Value(0).isNull())
        produkt = static_cast<int>(FieldValueToInt64(p->Value(0)));
    return produkt == 31 ? 22 : produkt;
}

// Wraps a member function so that it fits the kind table. The closure keeps the bare this pointer,
// so it must not be called after this object is gone.
TmodXmlMotorImportExport::TWriter
TmodXmlMotorImportExport::Bound(void (TmodXmlMotorImportExport::*Method)(xmlNodePtr))
{
    return [this, Method](xmlNodePtr node) { (this->*Method)(node); };
}

TmodDataParent& TmodXmlMotorImportExport::Dm() const
{
    QorAssert(Data() != nullptr, QStringLiteral("TmodXmlMotorImportExport: no data module"));
    return *Data();
}

// Fills the table that maps a kind name to its writer and reader, in that order. The names are the
// lookup keys, so changing one here breaks data that asks for the old name. Assigning through the
// index replaces an earlier entry of the same name.
void TmodXmlMotorImportExport::RegisterVergunningKinds()
{
    using M = TmodXmlMotorImportExport;
    // The permit writer belongs to the helper, which Bound can't wrap because it takes members of
    // this class only. The lambda looks at FHelper when it is called, so the helper has to exist
    // by then, not yet at registration.
    FKinds[QStringLiteral("vergunningen")] = {
        false, [this](xmlNodePtr n) { FHelper->XmlWriteVergunningen(n); }, Bound(&M::XmlReadVergunningen)};
    FKinds[QStringLiteral("aanhangsel")] = {false, Bound(&M::XmlWriteAanhangsel),
                                            Bound(&M::XmlReadAanhangsel)};
    FKinds[QStringLiteral("ontheffingen")] = {false, Bound(&M::XmlWriteOntheffing),
                                              Bound(&M::XmlReadOntheffing)};
    // The empty last entry means that this kind has no reader: it can be written out but not
    // stored. The same holds for allleges and legeswaarden.
    FKinds[QStringLiteral("kopie vergunning")] = {false, Bound(&M::XmlWriteKopieVergunning), {}};
    FKinds[QStringLiteral("leges")] = {false, Bound(&M::XmlWriteLeges), Bound(&M::XmlReadLeges)};
    FKinds[QStringLiteral("allleges")] = {false, Bound(&M::XmlWriteAllLeges), {}};
    FKinds[QStringLiteral("legeswaarden")] = {false, Bound(&M::XmlWriteLegesWaarden), {}};
    FKinds[QStringLiteral("lggeweigerd")] = {false, Bound(&M::XmlWriteLgGeweigerd),
                                             Bound(&M::XmlReadLgGeweigerd)};
}

// --- permits -------------------------------------------------------------------------

void TmodXmlMotorHelper::XmlWriteVergunningen(xmlNodePtr ANode)
{
    // The list element is made before the query, so a subject without permits still gets an empty
    // list. Sorting on the key after the date keeps permits of the same date in a fixed order.
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("vergunningen"), QString());
    TQueryHandle q =
        Db().OpenQueryFmt(QStringLiteral("SELECT * FROM VERGUNNING WHERE SUBJECTNR = %d ORDER BY "
                                         "VERLENINGDATUM NULLS LAST, VERGUNNINGID"),
                          {FSubjectID});
    for (q->First(); !q->Eof(); q->Next()) {
        xmlNodePtr r = AddXMLChildText(list, QStringLiteral("vergunning"), QString());
        // Defined inside the loop because it captures the record node, which differs per row. It
        // takes the element and column names apart, since some differ, such as vakafdelingnr and
        // INSTANTIENR.
        const auto field = [&](const char* element, const char* column) {
            AddXMLChildText(r, QString::fromLatin1(element), FieldValue(*q, QString::fromLatin1(column)));
        };
        const int zaak = FieldIntValue(*q, QStringLiteral("ZAAKNR"));
        const int produkt = FieldIntValue(*q, QStringLiteral("PRODUKTTYPENR"));
        field("vergunningid", "VERGUNNINGID");
        // Written as no_change so that a record handed back unaltered is skipped by
        // XmlReadVergunningen. Whoever edits a record has to set another status, or the edit is
        // not stored.
        AddXMLChildText(r, QStringLiteral("updatestatus"), QStringLiteral("no_change"));
        field("verleningdatum", "VERLENINGDATUM");
        field("geldigheidsdatum", "GELDIGHEIDSDATUM");
        AddXMLChildInt(r, QStringLiteral("zaaknr"), zaak);
        // The helper can run without a data module; looked-up names and numbers then become empty
        // elements instead of being left out, so the record keeps its shape.
        AddXMLChildText(r, QStringLiteral("registratienummer"),
                        FData ? FData->GetRegistratieNummer(zaak) : QString());
        for (const char* column : {"koppelreg", "opschorting", "pad", "documentnummer", "produkttypenr"})
            field(column, column);
        AddXMLChildText(r, QStringLiteral("produkttype"), FData ? FData->GetProduktType(produkt) : QString());
        // XmlReadVergunningen reads this element back into INSTANTIENR, so the two sides have to
        // keep the same pairing.
        field("vakafdelingnr", "INSTANTIENR");
        for (const char* column : {"wijzigingsdatum", "redenaanvraag", "aanvraagdatum"})
            field(column, column);
        // Only a by-law permit names its module.
        AddXMLChildText(r, QStringLiteral("apvnaam"),
                        produkt == 20 && FData
                            ? FData->GetAPVVergunning(FieldIntValue(*q, QStringLiteral("APVMODULENR")))
                            : QString());
    }
}

// Handles the child records one by one, steered by updatestatus: delete removes, no_change skips,
// new inserts, and any other value, an empty one included, is taken as an update.
void TmodXmlMotorImportExport::XmlReadVergunningen(xmlNodePtr ANode)
{
    const TDatabaseType dt = Db().DatabaseType();
    for (xmlNodePtr r = xmlFirstElementChild(ANode); r; r = xmlNextElementSibling(r)) {
        const QString status = RecordText(r, "updatestatus").toLower();
        if (status == u"delete") {
            const int id = StrToIntOrMinus1(RecordText(r, "vergunningid"));
            // A delete record without a positive identifier is passed over without an error.
            if (id > 0) {
                // The DELETE below selects on the identifier alone, so this check has to come
                // first: it is what keeps another subject's permit from being removed.
                RequireRowOf(QStringLiteral("VERGUNNING"), id, OwnSubject());
                Db().ExecuteSQLStatementFmt(QStringLiteral("delete from vergunning where vergunningid = %d"),
                                            {id});
            }
            continue;
        }
        if (status == u"no_change")
            continue;
        // The dates are turned into SQL text here and go into the statements through %s without
        // quotes of their own. The database type is passed along because that text depends on it.
        const QString verlening = DateTimeToSQLOrNull1905(RecordDate(r, "verleningdatum"), dt);
        const QString geldigheid = DateTimeToSQLOrNull1905(RecordDate(r, "geldigheidsdatum"), dt);
        const QString wijziging = DateTimeToSQLOrNull1905(RecordDate(r, "wijzigingsdatum"), dt);
        // The registration number is derived from the case when writing, so an incoming one is not
        // stored. In debug mode this is reported; the rest of the record is still processed.
        if (!RecordText(r, "registratienummer").isEmpty())
            DebugWarning(QStringLiteral("XmlReadVergunningen: krijg registratienummer binnen!"));
        const int zaak = StrToIntOrMinus1(RecordText(r, "zaaknr"));
        if (zaak == -1)
            throw EXmlMotorError(QStringLiteral("XmlReadVergunningen: krijg zaaknr niet binnen!"));
        const QString aanvraag = DateTimeToSQLOrNull1905(RecordDate(r, "aanvraagdatum"), dt);
        int produkt = StrToIntOrMinus1(RecordText(r, "produkttypenr"));
        // A record without a readable product type takes that of the running process. This must
        // happen before the module is chosen, which depends on the type being 20.
        if (produkt == -1)
            produkt = Dm().GetProduktTypeNrFromProcesID(FProcesID);
        // Stays -1 unless the product is 20 and a name was given. Only the INSERT stores it; an
        // update leaves the module of the permit as it is.
        int module = -1;
        const QString apvnaam = RecordText(r, "apvnaam");
        if (produkt == 20 && !apvnaam.isEmpty())
            module = Dm().GetModuleIDFromAPVNaam(apvnaam);
        // A missing or unreadable number is stored as -1 here and in the department below, not as
        // NULL.
        const int opschorting = StrToIntOrMinus1(RecordText(r, "opschorting"));
        const int afdeling = StrToIntOrMinus1(RecordText(r, "vakafdelingnr"));
        // Free text is bound by name, so a quote in a path or reason can't end the SQL string. The
        // names must match the placeholders in both statements below, which share this list. A
        // reason of 300 characters is cut to its first 255, while koppelreg goes in at full
        // length.
        const TSqlParams texts{{QStringLiteral("pad"), RecordText(r, "pad").left(255)},
                               {QStringLiteral("koppelreg"), RecordText(r, "koppelreg")},
                               {QStringLiteral("documentnummer"), RecordText(r, "documentnummer").left(30)},
                               {QStringLiteral("redenaanvraag"), RecordText(r, "redenaanvraag").left(255)}};
        if (status == u"new") {
            // The values follow the column list by position, so a new column needs its place in
            // both. The key is a piece of SQL put in through %s, which makes the number part of
            // the INSERT itself; the new identifier is not known here afterwards.
            Db().ExecuteSQLStatement(
                QStringLiteral(
                    "INSERT INTO VERGUNNING (VERGUNNINGID,SUBJECTNR,APVMODULENR,VERLENINGDATUM,"
                    "GELDIGHEIDSDATUM,OPSCHORTING,PAD,ZAAKNR,KOPPELREG,DOCUMENTNUMMER,PRODUKTTYPENR,"
                    "INSTANTIENR,WIJZIGINGSDATUM,AANVRAAGDATUM,REDENAANVRAAG) VALUES ") +
                    Format(
                        QStringLiteral("(%s, %d, %d, %s, %s, %d, :pad, %d, :koppelreg, :documentnummer, %d, "
                                       "%d, %s, %s, :redenaanvraag)"),
                        NextKeySQL(QStringLiteral("GEN_VERGUNNINGID"), 1, dt), FSubjectID, module, verlening,
                        geldigheid, opschorting, zaak, produkt, afdeling, wijziging, aanvraag),
                texts);
            continue;
        }
        const int id = StrToIntOrMinus1(RecordText(r, "vergunningid"));
        // An identifier that no row has passes this check, and the UPDATE then matches nothing: no
        // row appears and no error is raised.
        RequireRowOf(QStringLiteral("VERGUNNING"), id, OwnSubject());
        // SUBJECTNR and APVMODULENR are left out of the SET list, so an update can't move a permit
        // to another subject or module.
        Db().ExecuteSQLStatement(
            Format(
                QStringLiteral("UPDATE VERGUNNING SET VERLENINGDATUM=%s,GELDIGHEIDSDATUM=%s,OPSCHORTING=%d,"
                               "PAD=:pad,ZAAKNR=%d,KOPPELREG=:koppelreg,DOCUMENTNUMMER=:documentnummer,"
                               "PRODUKTTYPENR=%d,INSTANTIENR=%d,WIJZIGINGSDATUM=%s,AANVRAAGDATUM=%s,"
                               "REDENAANVRAAG=:redenaanvraag WHERE VERGUNNINGID=%d"),
                verlening, geldigheid, opschorting, zaak, produkt, afdeling, wijziging, aanvraag, id),
            texts);
    }
}

// --- appendices ----------------------------------------------------------------------

void TmodXmlMotorImportExport::XmlWriteAanhangsel(xmlNodePtr ANode)
{
    // Appendices are found through the permits: those whose verg_zaaknr equals the case number of
    // one of the subject's permits. The subquery also keeps an appendix from appearing twice when
    // two permits share a case, which a join would not.
    WriteRows(
        ANode, QStringLiteral("aanhangsels"), QStringLiteral("aanhangsel"),
        Format(QStringLiteral("select * from aanhangsel where verg_zaaknr in (select zaaknr from vergunning "
                              "where subjectnr=%d) order by aanhangselid"),
               FSubjectID),
        {QStringLiteral("aanhangselid"), QStringLiteral("zaaknr"), QStringLiteral("verg_zaaknr"),
         QStringLiteral("verleningdatum"), QStringLiteral("pad"), QStringLiteral("documentnummer"),
         QStringLiteral("volgnummer")});
}

// Handles the first child record only; further ones are ignored. With an aanhangselid it changes
// the date and permit case of an existing appendix, without one it inserts a new appendix.
void TmodXmlMotorImportExport::XmlReadAanhangsel(xmlNodePtr ANode)
{
    xmlNodePtr r = xmlFirstElementChild(ANode);
    if (!r)
        return;
    // An appendix is the subject's when it hangs from a permit case of the subject.
    const QString ofSubject =
        QStringLiteral("VERG_ZAAKNR IN (SELECT ZAAKNR FROM VERGUNNING WHERE %1)").arg(OwnSubject());
    const int vergZaak = StrToIntOrMinus1(RecordText(r, "verg_zaaknr"));
    // Checks the case the appendix is going to hang from, for new and existing appendices alike,
    // before anything is written.
    RequireRowOf(QStringLiteral("ZAAK"), vergZaak, OwnSubject());
    const int id = StrToIntOrMinus1(RecordText(r, "aanhangselid"));
    if (id != -1) {
        // The second check looks at the permit case the appendix hangs from now. Both are needed
        // because the update below can change VERG_ZAAKNR: this one keeps a foreign appendix from
        // being pulled in, the earlier one keeps an own appendix from being moved to another
        // subject.
        RequireRowOf(QStringLiteral("AANHANGSEL"), id, ofSubject);
        UpdateColumnFromNode(QStringLiteral("AANHANGSEL"), QStringLiteral("VERLENINGDATUM"), 0, ckDate, r,
                             id);
        UpdateColumnFromNode(QStringLiteral("AANHANGSEL"), QStringLiteral("VERG_ZAAKNR"), 0, ckNumber, r, id);
        return;
    }
    const int newID = Db().GetAnyID(QStringLiteral("GEN_AANHANGSELID"));
    const int zaak = StrToIntOrMinus1(RecordText(r, "zaaknr"));
    // An appendix has two case numbers: its own, required here, and that of the permit, required
    // just below. Neither is needed on the update path, which has returned by now.
    if (zaak == -1)
        throw EXmlMotorError(QStringLiteral("XmlReadAanhangsel: sorry, zaaknr is noodzakelijk!"));
    if (vergZaak == -1)
        throw EXmlMotorError(QStringLiteral("XmlReadAanhangsel: sorry, vergunningzaaknr is noodzakelijk!"));
    // Numbers the appendix within its permit case by counting those already there: with two
    // present the new one gets 3, with none it gets 1. The count must therefore run before the
    // INSERT.
    const int volgnummer =
        Db().CountRecordFmt(QStringLiteral("select count(*) from aanhangsel where verg_zaaknr = %d"),
                            {vergZaak}) +
        1;
    Db().ExecuteSQLStatement(
        Format(QStringLiteral("insert into aanhangsel (AanhangselId, ZaakNr, Verg_Zaaknr, Verleningdatum, "
                              "Documentnummer, Volgnummer) values (%d, %d, %d, %s, :documentnummer, %d)"),
               newID, zaak, vergZaak,
               DateTimeToSQLOrNull1905(RecordDate(r, "verleningdatum"), Db().DatabaseType()), volgnummer),
        {{QStringLiteral("documentnummer"), RecordText(r, "documentnummer").left(30)}});
}

// --- exemptions ----------------------------------------------------------------------

void TmodXmlMotorImportExport::XmlWriteOntheffing(xmlNodePtr ANode)
{
    // The join takes only exemptions with a matching type row. The type's description gets an
    // alias because both tables have a BESCHRIJVING column and the exemption's own is written too.
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("ontheffingen"), QString());
    TQueryHandle q = Db().OpenQueryFmt(
        QStringLiteral(
            "SELECT ONTHEFFING.*, TYPEONTHEFFING.BESCHRIJVING AS TYPEBESCHRIJVING FROM ONTHEFFING, "
            "TYPEONTHEFFING WHERE ONTHEFFING.TYPEONTHEFFINGNR = TYPEONTHEFFING.TYPEONTHEFFINGID AND "
            "ONTHEFFING.SUBJECTNR = %d ORDER BY ONTHEFFING.ONTHEFFINGID"),
        {FSubjectID});
    for (q->First(); !q->Eof(); q->Next()) {
        xmlNodePtr r = AddXMLChildText(list, QStringLiteral("ontheffing"), QString());
        const int zaak = FHelper->FieldIntValue(*q, QStringLiteral("ZAAKNR"));
        AddXMLChildText(r, QStringLiteral("ontheffingid"),
                        FHelper->FieldValue(*q, QStringLiteral("ONTHEFFINGID")));
        // The type goes out as its description, not its number; XmlReadOntheffing turns that text
        // back into a number with GetOntheffingFromBeschrijving.
        AddXMLChildText(r, QStringLiteral("typeontheffing"),
                        FHelper->FieldValue(*q, QStringLiteral("TYPEBESCHRIJVING")));
        AddXMLChildInt(r, QStringLiteral("zaaknr"), zaak);
        AddXMLChildText(r, QStringLiteral("registratienummer"), Dm().GetRegistratieNummer(zaak));
        for (const char* column : {"beschrijving", "datumverlening", "locatie", "geldigheidsdatumeinde",
                                   "documentnummer", "koppelreg"})
            AddXMLChildText(r, QString::fromLatin1(column),
                            FHelper->FieldValue(*q, QString::fromLatin1(column)));
    }
}

// There is no updatestatus here. The identifier alone decides: 0 or higher updates that exemption,
// while a negative, missing or unreadable one inserts a new row.
void TmodXmlMotorImportExport::XmlReadOntheffing(xmlNodePtr ANode)
{
    const TDatabaseType dt = Db().DatabaseType();
    for (xmlNodePtr r = xmlFirstElementChild(ANode); r; r = xmlNextElementSibling(r)) {
        const int id = StrToIntOrMinus1(RecordText(r, "ontheffingid"));
        // Runs ahead of the lookups and the UPDATE, whose WHERE names only the identifier and so
        // does not guard the subject itself.
        if (id >= 0)
            RequireRowOf(QStringLiteral("ONTHEFFING"), id, OwnSubject());
        const int type = Dm().GetOntheffingFromBeschrijving(RecordText(r, "typeontheffing"));
        if (!RecordText(r, "registratienummer").isEmpty())
            DebugWarning(QStringLiteral("XmlReadOntheffing: krijg registratienummer binnen!"));
        const int zaak = StrToIntOrMinus1(RecordText(r, "zaaknr"));
        if (zaak == -1)
            throw EXmlMotorError(QStringLiteral("XmlReadOntheffing: krijg zaaknr niet binnen!"));
        const QString verlening = DateTimeToSQLOrNull1905(RecordDate(r, "datumverlening"), dt);
        const QString einde = DateTimeToSQLOrNull1905(RecordDate(r, "geldigheidsdatumeinde"), dt);
        // Holds just the texts that both statements use. The insert path appends two more, since
        // only its SQL has placeholders for them.
        TSqlParams texts{{QStringLiteral("beschrijving"), RecordText(r, "beschrijving").left(255)},
                         {QStringLiteral("locatie"), RecordText(r, "locatie").left(255)}};
        if (id < 0) {
            // Reference and document number are stored with a new exemption only; on an update the
            // incoming values are not used and the row keeps its own.
            texts.append({QStringLiteral("koppelreg"), RecordText(r, "koppelreg").left(30)});
            texts.append({QStringLiteral("documentnummer"), RecordText(r, "documentnummer").left(30)});
            Db().ExecuteSQLStatement(
                Format(QStringLiteral(
                           "INSERT INTO ONTHEFFING (ONTHEFFINGID, SUBJECTNR, TYPEONTHEFFINGNR, ZAAKNR, "
                           "BESCHRIJVING, DATUMVERLENING, LOCATIE, GELDIGHEIDSDATUMEINDE, KOPPELREG, "
                           "DOCUMENTNUMMER) VALUES (%d, %d, %d, %d, :beschrijving, %s, :locatie, %s, "
                           ":koppelreg, :documentnummer)"),
                       Db().GetAnyID(QStringLiteral("GEN_ONTHEFFINGID")), FSubjectID, type, zaak, verlening,
                       einde),
                texts);
        } else {
            Db().ExecuteSQLStatement(
                Format(
                    QStringLiteral("UPDATE ONTHEFFING SET TYPEONTHEFFINGNR = %d, ZAAKNR = %d, BESCHRIJVING = "
                                   ":beschrijving, DATUMVERLENING = %s, LOCATIE = :locatie, "
                                   "GELDIGHEIDSDATUMEINDE = %s WHERE ONTHEFFINGID = %d"),
                    type, zaak, verlening, einde, id),
                texts);
        }
    }
}

// --- copies of a permit --------------------------------------------------------------

void TmodXmlMotorImportExport::XmlWriteKopieVergunning(xmlNodePtr ANode)
{
    // The list depends on product type and current area, not on the subject, so subjects with the
    // same two get the same copies. Each entry pairs an element name with its column, as in
    // documentname=DOCUMENTNAAM.
    WriteRows(ANode, QStringLiteral("kopies"), QStringLiteral("kopie"),
              Format(QStringLiteral(
                         "SELECT * FROM SENDDOC WHERE SENDTYPE = 2 AND PRODUKTTYPENR=%d AND GEBIEDNR = %d "
                         "ORDER BY SENDDOCID"),
                     ProcesProduktTypeNr(), FHuidigGebied),
              {QStringLiteral("afdeling=AFDELING"), QStringLiteral("documentname=DOCUMENTNAAM")});
}

// --- fees ----------------------------------------------------------------------------

xmlNodePtr TmodXmlMotorImportExport::XmlWriteLegesRecord(xmlDocPtr Doc, const TOraQuery& DataSet)
{
    // The node belongs to the document but hangs nowhere yet. The caller has to attach it with
    // xmlAddChild, otherwise it is neither written out nor freed with the tree.
    xmlNodePtr r = NewXMLNode(Doc, QStringLiteral("leges"));
    for (const char* column : {"legesid", "produkttypenr", "soortleges", "periodestart", "periodeeind"})
        AddXMLChildText(r, QString::fromLatin1(column),
                        FHelper->FieldValue(DataSet, QString::fromLatin1(column)));
    // The amount is called bedrag in the record and WAARDE in the table; XmlReadLeges makes the
    // same switch on the way back. A fee of 12.50 is held as 1250.
    AddXMLChildText(r, QStringLiteral("bedrag"), FHelper->FieldValue(DataSet, QStringLiteral("WAARDE")));
    AddXMLChildText(r, QStringLiteral("apvnaam"),
                    Dm().GetAPVVergunning(FHelper->FieldIntValue(DataSet, QStringLiteral("APVMODULENR"))));
    AddXMLChildText(r, QStringLiteral("betaald"), FHelper->FieldValue(DataSet, QStringLiteral("BETAALD")));
    AddXMLChildText(r, QStringLiteral("betaalwijze"),
                    FHelper->FieldValue(DataSet, QStringLiteral("BETAALWIJZE")));
    const int zaak = FHelper->FieldIntValue(DataSet, QStringLiteral("ZAAKNR"));
    AddXMLChildInt(r, QStringLiteral("zaaknr"), zaak);
    AddXMLChildText(r, QStringLiteral("registratienummer"), Dm().GetRegistratieNummer(zaak));
    return r;
}

// Writes the subject's fees for the product type of the current process. Without a valid type not
// even the list element is added, whereas XmlWriteAllLeges, which doesn't filter on product, adds
// its list in any case.
void TmodXmlMotorImportExport::XmlWriteLeges(xmlNodePtr ANode)
{
    const int produkt = Dm().GetProduktTypeNrFromProcesID(FProcesID);
    if (produkt <= 0)
        return;
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("legesses"), QString());
    TQueryHandle q =
        Db().OpenQueryFmt(QStringLiteral("SELECT * FROM LEGES WHERE SUBJECTNR = %d AND PRODUKTTYPENR = "
                                         "%d ORDER BY PERIODESTART NULLS LAST, LEGESID"),
                          {FSubjectID, produkt});
    for (q->First(); !q->Eof(); q->Next())
        xmlAddChild(list, XmlWriteLegesRecord(ANode->doc, *q));
}

void TmodXmlMotorImportExport::XmlWriteAllLeges(xmlNodePtr ANode)
{
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("legesses"), QString());
    TQueryHandle q = Db().OpenQueryFmt(QStringLiteral("SELECT * FROM LEGES WHERE SUBJECTNR = %d ORDER BY "
                                                      "PRODUKTTYPENR, PERIODESTART NULLS LAST, LEGESID"),
                                       {FSubjectID});
    for (q->First(); !q->Eof(); q->Next())
        xmlAddChild(list, XmlWriteLegesRecord(ANode->doc, *q));
}

// Writes the tariffs for the subject's own area, which is looked up from the subject and not taken
// from FHuidigGebied. A tariff shows up only if legesnaam has a row with the same product type,
// module and fee sort, because the name comes from that join.
void TmodXmlMotorImportExport::XmlWriteLegesWaarden(xmlNodePtr ANode)
{
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("legeswaarden"), QString());
    // The tariffs in force are those of the latest start date of all areas; an area that has
    // none on that date gets none. Compared in SQL, so that no date goes through a literal.
    TQueryHandle q = Db().OpenQueryFmt(
        QStringLiteral(
            "SELECT legesw.*, legesnaam.naam FROM LEGESW, legesnaam WHERE GEBIEDNR = %d AND VANAF = "
            "(SELECT MAX(VANAF) FROM LEGESW) and legesw.produkttypenr = legesnaam.produkttypenr and "
            "legesw.APVMODULENR = legesnaam.APVMODULENR and legesw.SOORTLEGES = legesnaam.SOORTLEGES "
            "ORDER BY legesw.LEGESWID"),
        {Dm().GetGebiedID(FSubjectID)});
    for (q->First(); !q->Eof(); q->Next()) {
        xmlNodePtr r = AddXMLChildText(list, QStringLiteral("leges"), QString());
        const int module = FHelper->FieldIntValue(*q, QStringLiteral("APVMODULENR"));
        AddXMLChildText(r, QStringLiteral("naam"), FHelper->FieldValue(*q, QStringLiteral("NAAM")));
        AddXMLChildText(r, QStringLiteral("produkttypenr"),
                        FHelper->FieldValue(*q, QStringLiteral("PRODUKTTYPENR")));
        AddXMLChildInt(r, QStringLiteral("apvmodulenr"), module);
        // Modules below 1 mean "no by-law": NULL reads as 0, and XmlReadLeges stores -1 when no
        // name is given. Both give an empty name without a lookup.
        AddXMLChildText(r, QStringLiteral("apvnaam"), module < 1 ? QString() : Dm().GetAPVVergunning(module));
        AddXMLChildText(r, QStringLiteral("soortleges"),
                        FHelper->FieldValue(*q, QStringLiteral("SOORTLEGES")));
        AddXMLChildText(r, QStringLiteral("waarde"), FHelper->FieldValue(*q, QStringLiteral("WAARDE")));
    }
}

// Tells whether fees of a product type are to be stored, by mapping the type to the name of a
// setting. Types 3, 23 and 25 share one setting.
bool TmodXmlMotorImportExport::LegesBijhouden(int ProduktTypeNr)
{
    static const QHash<int, const char*> settings{
        {1, "dh_leges_bijhouden"},           {3, "exploitatie_leges_bijhouden"},
        {23, "exploitatie_leges_bijhouden"}, {25, "exploitatie_leges_bijhouden"},
        {5, "leges_bijhouden_aw"},           {9, "leges_bijhouden_a35"},
        {22, "leges_bijhouden_evn"},         {24, "leges_bijhouden_si"},
        {26, "leges_bijhouden_esh"},         {27, "leges_bijhouden_os"}};
    const char* setting = settings.value(ProduktTypeNr, nullptr);
    // A type without an entry has no switch and is kept: type 11, for example, gives true without
    // reading a setting.
    if (!setting)
        return true;
    // Only the exact text "ja" switches a listed type on, so a missing or differently spelled
    // value means that its fees are skipped. The setting is read for the current area.
    return Dm().Ini().InstellingByName(Db(), QString::fromLatin1(setting), FHuidigGebied) == u"ja";
}

// For each record the values are read first, then the product's setting is tested, then the case
// is chosen, and last the fee is matched to a row to decide between UPDATE and INSERT. The two
// database lookups on case and row thus cost nothing for fees that are not kept.
void TmodXmlMotorImportExport::XmlReadLeges(xmlNodePtr ANode)
{
    const TDatabaseType dt = Db().DatabaseType();
    // Asked once per write: the setting per product type and the process's running case.
    QHash<int, bool> bijhouden;
    // A flag of its own is needed because -1 in lopendeZaak can't show whether the lookup has been
    // done.
    bool lopendGelezen = false;
    int lopendeZaak = -1;
    for (xmlNodePtr r = xmlFirstElementChild(ANode); r; r = xmlNextElementSibling(r)) {
        Log().AddLog(ltDebug, QStringLiteral("Reading leges"));
        const int produkt = StrToIntOrMinus1(RecordText(r, "produkttypenr"));
        const int soort = StrToIntOrZero(RecordText(r, "soortleges"));
        const TDateTime startDate = RecordDate(r, "periodestart");
        const QString start = DateTimeToSQLOrNull1905(startDate, dt);
        // The end date is kept as SQL text, and the word NULL doubles as the mark for an open end
        // that the next test looks for.
        QString eind = RecordText(r, "periodeeind").isEmpty()
                           ? QStringLiteral("NULL")
                           : DateTimeToSQLOrNull1905(RecordDate(r, "periodeeind"), dt);
        // Attendance fees run to the turn of the year.
        if ((produkt == 5 || produkt == 11) && eind == u"NULL") {
            int year = 0, month = 0, day = 0;
            DecodeDate(startDate, year, month, day);
            // A start of 15 March 2023 gives an end of 1 January 2024, and so does a start of 1
            // January 2023. An end date that was given is left alone.
            eind = DateTimeToSQL(EncodeDate(year + 1, 1, 1), dt);
        }
        const int betaald = StrToIntOrZero(RecordText(r, "betaald"));
        const int betaalwijze = StrToIntOrZero(RecordText(r, "betaalwijze"));
        int aantal = StrToIntOrMinus1(RecordText(r, "aantal"));
        // A fee without a count stands for one.
        if (aantal == -1)
            aantal = 1;
        const int bedrag = StrToIntOrMinus1(RecordText(r, "bedrag"));
        if (!bijhouden.contains(produkt))
            bijhouden.insert(produkt, LegesBijhouden(produkt));
        // The record is skipped silently, also when it names an existing fee: that row then stays
        // as it was.
        if (!bijhouden.value(produkt))
            continue;
        // A case given in forceerzaaknr goes before the running case of the process, which is
        // looked up only once the first record without one turns up.
        int zaak = StrToIntOrMinus1(RecordText(r, "forceerzaaknr"));
        if (zaak == -1) {
            if (!lopendGelezen)
                lopendeZaak = Dm().GetLopendZaakID(FProcesID);
            lopendGelezen = true;
            zaak = lopendeZaak;
        }
        // The fee is an existing one when a row has its identifier; that row must be the subject's.
        int id = -1;
        // Without this element the fee is new. With it, the identifier still has to be found: an
        // unknown one also ends in an INSERT, under a freshly drawn number and not the given one.
        if (xmlNodePtr legesid = ChildNamed(r, QStringLiteral("legesid"))) {
            const int given = StrToIntOrMinus1(ReadNodeText(legesid));
            TQueryHandle q =
                Db().OpenQueryFmt(QStringLiteral("select subjectnr from leges where legesid = %d"), {given});
            if (q->RecordCount() > 0) {
                // The owner is already in hand, so the common case costs no second query.
                // RequireRowOf is called only for a foreign or ownerless row, where its condition
                // fails and raises the error.
                if (q->Value(0).isNull() || FieldValueToInt64(q->Value(0)) != FSubjectID)
                    RequireRowOf(QStringLiteral("LEGES"), given, OwnSubject());
                id = given;
            }
        }
        // The case goes in with the fee's own statement.
        const QString zaakSql = zaak > 0 ? QString::number(zaak) : QStringLiteral("NULL");
        if (id == -1) {
            // The by-law module counts only for a new fee; an existing one keeps its own.
            const QString apvnaam = RecordText(r, "apvnaam");
            // Unlike with permits, the name is looked up for any product type, not just 20.
            const int module = apvnaam.isEmpty() ? -1 : Dm().GetModuleIDFromAPVNaam(apvnaam);
            Db().ExecuteSQLStatement(
                QStringLiteral(
                    "INSERT INTO LEGES (LEGESID, PRODUKTTYPENR, APVMODULENR, SUBJECTNR, SOORTLEGES, "
                    "PERIODESTART, PERIODEEIND, BETAALD, BETAALWIJZE, WAARDE, AANTAL, ZAAKNR) VALUES") +
                Format(QStringLiteral(" (%d, %d, %d, %d, %d, %s, %s, %d, %d, %d, %d, %s)"),
                       Db().GetAnyID(QStringLiteral("GEN_LEGESID")), produkt, module, FSubjectID, soort,
                       start, eind, betaald, betaalwijze, bedrag, aantal, zaakSql));
        } else {
            // The case is added to the SET list only when there is one: with case 812 the
            // statement gets ", ZAAKNR = 812", and without a case the stored one stays. The same
            // %s mechanism lets the INSERT above write NULL. Product type and subject are not in
            // the list and so can't change.
            Db().ExecuteSQLStatement(
                Format(QStringLiteral(
                           "UPDATE LEGES SET SOORTLEGES = %d, PERIODESTART = %s, PERIODEEIND = %s, BETAALD "
                           "= %d, BETAALWIJZE = %d, WAARDE = %d, AANTAL = %d%s WHERE LEGESID = %d"),
                       soort, start, eind, betaald, betaalwijze, bedrag, aantal,
                       zaak > 0 ? QStringLiteral(", ZAAKNR = %1").arg(zaak) : QString(), id));
        }
    }
}

// --- refused fees --------------------------------------------------------------------

void TmodXmlMotorImportExport::XmlWriteLgGeweigerd(xmlNodePtr ANode)
{
    // Refused fees carry no subject; they are reached through the cases of the subject. The list
    // is written even when it stays empty.
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("lggeweigerden"), QString());
    TQueryHandle q =
        Db().OpenQueryFmt(QStringLiteral("Select ZaakNr From Lg_Geweigerd Where ZaakNr In (Select "
                                         "ZaakID From Zaak Where SubjectNr = %d) Order By Lg_GeweigerdID"),
                          {FSubjectID});
    for (q->First(); !q->Eof(); q->Next()) {
        xmlNodePtr r = AddXMLChildText(list, QStringLiteral("lggeweigerd"), QString());
        const int zaak = FHelper->FieldIntValue(*q, QStringLiteral("ZAAKNR"));
        AddXMLChildInt(r, QStringLiteral("zaaknr"), zaak);
        TQueryHandle z = Db().OpenQueryFmt(
            QStringLiteral("Select Registratienummer, Besluitdd From Zaak Where ZaakID = %d"), {zaak});
        // Both elements are written whether or not the case is found, empty if it is not, so a
        // record has the same children each time. The date is the case's BESLUITDD, not something
        // kept with the refusal.
        const bool found = z->RecordCount() > 0;
        AddXMLChildText(r, QStringLiteral("registratienummer"),
                        found ? FHelper->FieldValue(*z, QStringLiteral("REGISTRATIENUMMER")) : QString());
        AddXMLChildText(r, QStringLiteral("datum"),
                        found ? FHelper->FieldValue(*z, QStringLiteral("BESLUITDD")) : QString());
    }
}

// Stores one refused fee, from the first child record, and only ever adds a row. The registration
// number and date that the writer puts out are not read, as they come from the case.
void TmodXmlMotorImportExport::XmlReadLgGeweigerd(xmlNodePtr ANode)
{
    xmlNodePtr r = xmlFirstElementChild(ANode);
    if (!r)
        return;
    const int id = Db().GetAnyID(QStringLiteral("GEN_LG_GEWEIGERDID"));
    const int zaak = StrToIntOrMinus1(RecordText(r, "zaaknr"));
    if (zaak == -1)
        throw EXmlMotorError(QStringLiteral("XmlReadLgGeweigerd: sorry, zaaknr is noodzakelijk!"));
    // Without this the INSERT could tie a refusal to another subject's case, since the new row
    // holds only the case number. It has to stand before the INSERT.
    RequireRowOf(QStringLiteral("ZAAK"), zaak, OwnSubject());
    Db().ExecuteSQLStatementFmt(
        QStringLiteral("insert into lg_geweigerd (lg_GeweigerdId, zaakNr) values (%d, %d)"), {id, zaak});
}
