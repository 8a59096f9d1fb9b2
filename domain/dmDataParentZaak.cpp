// TmodDataParent: cases, permits and document numbers, and the keys under which outside
// case systems know a case.
#include "domain/dmDataParent.h"

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"

namespace {

// Answers questions about cases by running SQL through the shared Db() connection, moving between
// process, case, subject, registration number and the keys of outside systems. Most methods are a
// single lookup: integers are formatted into the statement, text is bound as a parameter, and a
// fallback such as -1 stands for no result. The process-to-case and sub-case-to-main-case lookups
// are building blocks for the outside-key methods further down. Deleting a case and raising
// document numbers write to the database; their DoCommit argument decides whether they commit or
// leave the change in the caller's transaction.
QString BoolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// Follows the ZAAKNR link on the process. The fallback -1 is not a usable case id, so callers have
// to test for it or pass it to a lookup that may find nothing.
int TmodDataParent::GetZaakID(int ProcesID)
{
    const int result = ReadIntByText(
        Format(QStringLiteral("select zaaknr from proces where procesid = %d"), ProcesID), {}, -1);
    AddLog(ltDebug, Format(QStringLiteral("Result GetZaakID(%d): %d"), ProcesID, result));
    return result;
}

// The number is bound as :regnr because it is free text and a quote in it would otherwise break
// the statement. Should several cases carry the same number, the ordering puts the lowest ZAAKID
// first, which keeps the outcome repeatable.
int TmodDataParent::GetZaakID(const QString& RegistratieNummer)
{
    return Db().GetInteger(
        QStringLiteral("SELECT ZAAKID FROM ZAAK WHERE REGISTRATIENUMMER = :regnr ORDER BY ZAAKID"),
        {{QStringLiteral("regnr"), RegistratieNummer}}, -1);
}

// Narrows the lookup by product type, for when the registration number alone could match cases of
// different types. The type is an integer, so it can be formatted in, while the number stays
// bound.
int TmodDataParent::GetZaakID(const QString& RegistratieNummer, int ProduktTypeNR)
{
    return Db().GetInteger(
        Format(QStringLiteral("SELECT ZAAKID FROM ZAAK WHERE REGISTRATIENUMMER = :regnr AND "
                              "PRODUKTTYPENR = %d ORDER BY ZAAKID"),
               ProduktTypeNR),
        {{QStringLiteral("regnr"), RegistratieNummer}}, -1);
}

// Looks for the undecided case of a process, meaning one whose BESLUITDD is null. The link from
// PROCES to ZAAK is tried first, then the reverse link ZAAK.PROCESNR, and -1 is the fallback if
// neither yields a case.
int TmodDataParent::GetLopendZaakID(int ProcesID)
{
    AddLog(ltDebug,
           Format(QStringLiteral("TmodDataParent.GetLopendZaakID(ProcesID: %d): Integer"), ProcesID));
    int result = -1;
    {
        TQueryHandle q =
            Db().OpenQuery(Format(QStringLiteral("SELECT ZAAKID FROM ZAAK, PROCES WHERE ZAAK.ZAAKID = "
                                                 "PROCES.ZAAKNR AND PROCESID = %d AND BESLUITDD IS NULL"),
                                  ProcesID));
        // Needs exactly one row. A process without a case, or one whose case is already decided,
        // gives no rows here, so result stays -1 and the second lookup runs.
        if (q->RecordCount() == 1)
            result = q->Value(0).toInt();
    }
    // ZAAK.PROCESNR can name the same process on several cases, so this query is ordered to put
    // the oldest id first. It repeats the BESLUITDD test, so a decided case is not returned by
    // this route either.
    if (result == -1)
        result =
            Db().GetInteger(Format(QStringLiteral("SELECT ZAAKID, PROCESNR FROM ZAAK WHERE PROCESNR = %d AND "
                                                  "BESLUITDD IS NULL ORDER BY ZAAKID"),
                                   ProcesID),
                            -1);
    AddLog(ltDebug,
           Format(QStringLiteral("TmodDataParent.GetLopendZaakID(ProcesID: %d): %d"), ProcesID, result));
    return result;
}

namespace {

// The current cases of a subject's running processes, one per process.
const char* const LopendeZakenSql =
    "SELECT P.ZAAKNR, Z.PRODUKTTYPENR, Z.REGISTRATIENUMMER FROM PROCES P, ZAAK Z WHERE P.ZAAKNR = Z.ZAAKID "
    "AND P.SUBJECTNR = %d AND EXISTS (SELECT 1 FROM STATE S, EDGE E WHERE S.PROCESNR = P.PROCESID AND "
    "S.EDGENR = E.EDGEID AND E.STARTSTEPNR IS NOT NULL AND E.STARTSTEPNR <> 0) ORDER BY P.PROCESID";

} // namespace

// A process counts as running when at least one of its states sits on an edge with a non-zero
// STARTSTEPNR. EXISTS keeps a process with several such states to one row, but two running
// processes that share a case put its id in the list twice. BESLUITDD plays no part here, unlike
// in GetLopendZaakID.
void TmodDataParent::GetLopendeZaken(int SubjectID, TIntegerList& AList)
{
    AddLog(ltDebug, Format(QStringLiteral("TmodDataParent.GetLopendeZaken(SubjectID: %d)"), SubjectID));
    // The list is emptied before the query, so earlier contents never mix with the result and a
    // subject without running processes leaves it empty.
    AList.Clear();
    TQueryHandle q = Db().OpenQuery(Format(QString::fromLatin1(LopendeZakenSql), SubjectID));
    AddLog(ltDebug, Format(QStringLiteral("Recordcount: %d"), q->RecordCount()));
    for (q->First(); !q->Eof(); q->Next()) {
        const int zaak = FindFieldInteger(q->CurrentRecord(), QStringLiteral("ZAAKNR"));
        AList.Add(zaak);
        AddLog(ltDebug, Format(QStringLiteral(" - %d; %s"), zaak,
                               FindFieldString(q->CurrentRecord(), QStringLiteral("REGISTRATIENUMMER"))));
    }
}

// Runs the same query as the integer version, but builds a line to show for each case, made of the
// registration number followed by the product type in brackets.
void TmodDataParent::GetLopendeZaken(int SubjectID, TStringList& AList)
{
    AddLog(ltDebug, Format(QStringLiteral("TmodDataParent.GetLopendeZaken(SubjectID: %d)"), SubjectID));
    AList.Clear();
    TQueryHandle q = Db().OpenQuery(Format(QString::fromLatin1(LopendeZakenSql), SubjectID));
    AddLog(ltDebug, Format(QStringLiteral("Recordcount: %d"), q->RecordCount()));
    for (q->First(); !q->Eof(); q->Next()) {
        const QSqlRecord* r = q->CurrentRecord();
        const int zaak = FindFieldInteger(r, QStringLiteral("ZAAKNR"));
        const QString line =
            Format(QStringLiteral("%s (%s)"), FindFieldString(r, QStringLiteral("REGISTRATIENUMMER")),
                   GetProduktType(FindFieldInteger(r, QStringLiteral("PRODUKTTYPENR"))));
        // The case id travels in the object slot of the item, as an integer cast to a pointer
        // rather than a real object. Code that uses the list must read the id from there and must
        // not free or dereference it.
        AList.AddObject(line, IntegerToObject(zaak));
        AddLog(ltDebug, Format(QStringLiteral(" - %d; %s"), zaak, line));
    }
}

// Lists decided and undecided cases alike. ProdukttypeNr works in three ways: above 0 it filters,
// so 5 adds "and produkttypenr = 5"; -1 takes every type and names it in each line; 0 or another
// negative value takes every type without naming it.
void TmodDataParent::GetZaken(int SubjectID, TStringList& AList, int ProdukttypeNr)
{
    AddLog(ltDebug, Format(QStringLiteral("TmodDataParent.GetZaken(SubjectID: %d)"), SubjectID));
    AList.Clear();
    const QString filter =
        ProdukttypeNr > 0 ? Format(QStringLiteral("and produkttypenr = %d"), ProdukttypeNr) : QString();
    TQueryHandle q =
        Db().OpenQuery(Format(QStringLiteral("select zaakid, registratienummer, aanvraagdd, besluitdd, "
                                             "produkttypenr from zaak where subjectnr = %d %s order by "
                                             "aanvraagdd, besluitdd, zaakid"),
                              SubjectID, filter));
    AddLog(ltDebug, Format(QStringLiteral("Recordcount: %d"), q->RecordCount()));
    for (q->First(); !q->Eof(); q->Next()) {
        const QSqlRecord* r = q->CurrentRecord();
        QString line = FindFieldString(r, QStringLiteral("REGISTRATIENUMMER"));
        // The type name is added just for -1, the value that asks for a mixed list in which the
        // reader needs to tell the types apart.
        if (ProdukttypeNr == -1)
            line = Format(QStringLiteral("%s (%s)"), line,
                          GetProduktType(FindFieldInteger(r, QStringLiteral("PRODUKTTYPENR"))));
        // The line grows in steps. A case applied for on 3 February 2020 and still open ends as
        // "<number> - aanvraagdatum 3-2-2020; lopende zaak", as the d-m-yyyy pattern adds no
        // leading zeros.
        line = Format(
            QStringLiteral("%s - aanvraagdatum %s"), line,
            FormatDateTime(QStringLiteral("d-m-yyyy"), GetFieldDateTime(r, QStringLiteral("AANVRAAGDD"))));
        const TDateTime besluit = GetFieldDateTime(r, QStringLiteral("BESLUITDD"));
        // A decision date that is not above zero is treated as absent, and the case is then shown
        // as still running.
        if (besluit > 0)
            line = Format(QStringLiteral("%s; besluitdatum %s"), line,
                          FormatDateTime(QStringLiteral("d-m-yyyy"), besluit));
        else
            line = Format(QStringLiteral("%s; lopende zaak"), line);
        const int zaak = FindFieldInteger(r, QStringLiteral("ZAAKID"));
        // As in GetLopendeZaken, the id is stored in the object slot, because the text cannot be
        // turned back into a case reliably.
        AList.AddObject(line, IntegerToObject(zaak));
        AddLog(ltDebug, Format(QStringLiteral(" - %d - %s"), zaak, line));
    }
}

QString TmodDataParent::GetRegistratieNummer(int ZaakID)
{
    return Db().GetText(
        Format(QStringLiteral("SELECT REGISTRATIENUMMER FROM ZAAK WHERE ZAAKID = %d"), ZaakID));
}

// A subject can have several cases of one type; the ordering puts the number of the lowest ZAAKID
// first.
QString TmodDataParent::GetRegistratieNummer(int SubjectID, int ProduktTypeNR)
{
    return Db().GetText(Format(QStringLiteral("SELECT REGISTRATIENUMMER FROM ZAAK WHERE SUBJECTNR = %d AND "
                                              "PRODUKTTYPENR = %d ORDER BY ZAAKID"),
                               SubjectID, ProduktTypeNR));
}

QString TmodDataParent::GetRegistratieNummerFromProces(int ProcesID)
{
    return Db().GetText(
        Format(QStringLiteral("SELECT REGISTRATIENUMMER FROM ZAAK WHERE ZAAKID IN (SELECT ZAAKNR "
                              "FROM PROCES WHERE PROCESID = %d)"),
               ProcesID));
}

// Takes the first non-empty text from a fixed order: the user's description, the event name for
// event cases, the reason for the application and, if UseRegistratienummer is set, the
// registration number. The result is empty when none of these holds text.
QString TmodDataParent::GetZaakBeschrijving(int ZaakID, bool UseRegistratienummer)
{
    QString result, reden, regnr;
    int produkttype = -1;
    {
        TQueryHandle q =
            Db().OpenQuery(Format(QStringLiteral("select userdescription, produkttypenr, "
                                                 "registratienummer, redenaanvraag from zaak where "
                                                 "zaakid = %d"),
                                  ZaakID));
        result = FindFieldString(q->CurrentRecord(), QStringLiteral("USERDESCRIPTION"));
        reden = FindFieldString(q->CurrentRecord(), QStringLiteral("REDENAANVRAAG"));
        regnr = FindFieldString(q->CurrentRecord(), QStringLiteral("REGISTRATIENUMMER"));
        // The record can be null when the case is not found. The produkttype then keeps its
        // starting value of -1.
        if (q->CurrentRecord())
            produkttype = FindFieldInteger(q->CurrentRecord(), QStringLiteral("PRODUKTTYPENR"));
    }
    // The event name ranks above the reason for the application, so this step must come before
    // reden is used. It costs an extra query, which is why it runs just for event cases without a
    // description. The first query has left its scope by then.
    if (result.isEmpty() && produkttype == cpEvenementen)
        result = Db().GetText(Format(
            QStringLiteral("select naam from hoofdevent where zaaknr=%d order by hoofdeventid"), ZaakID));
    if (result.isEmpty())
        result = reden;
    if (result.isEmpty() && UseRegistratienummer)
        result = regnr;
    return result;
}

// Keeps two outcomes apart: -1 means there is no such case, and 0 means the case exists but its
// SUBJECTNR is null. Callers that test for a real subject should therefore test for above 0.
int TmodDataParent::GetSubjectIDByZaakID(int ZaakID)
{
    int result = -1;
    {
        TQueryHandle q =
            Db().OpenQuery(Format(QStringLiteral("SELECT SUBJECTNR FROM ZAAK WHERE ZAAKID = %d"), ZaakID));
        if (!q->IsEmpty())
            result = q->Value(0).isNull() ? 0 : q->Value(0).toInt();
    }
    AddLog(ltDebug, Format(QStringLiteral("Result GetSubjectIDByZaakID(%d): %d"), ZaakID, result));
    return result;
}

// HoofdzaakNR is overwritten on every call, also when the answer is false, so it must not be used
// as a case id without checking the result. The lookup goes one level up and does not follow a
// main case that has a main case of its own.
bool TmodDataParent::ZaakHeeftHoofdzaak(int ZaakID, int& HoofdzaakNR)
{
    HoofdzaakNR =
        Db().GetInteger(Format(QStringLiteral("SELECT HOOFDZAAKNR FROM ZAAK WHERE ZAAKID = %d"), ZaakID), 0);
    return HoofdzaakNR > 0;
}

QString TmodDataParent::GetGebruikerNaamByZaak(int ZaakID)
{
    return GetGebruikerNaam(Db().GetInteger(
        Format(QStringLiteral("SELECT GEBRUIKERNR FROM ZAAK WHERE ZAAKID = %d"), ZaakID), -1));
}

// Removes a case with the rows that belong to it, and detaches the records that must outlive it.
// An id of 0 or below is ignored without a log line or an error.
void TmodDataParent::DeleteZaak(int ZaakID, bool DoCommit)
{
    if (ZaakID <= 0)
        return;
    const QString text = Format(QStringLiteral("Zaak met zaakid %d wordt gewist."), ZaakID);
    AddLog(ltDebug, text);
    // The message offers nothing but OK, so it announces the deletion and cannot stop it.
    if (FDebugMode)
        UserInteraction().MessageDlg(text, mtWarning, {mbOK});
    // The findings and measures of both kinds of inspection go with them.
    const QString controles = Format(
        QStringLiteral("(SELECT CONTROLEID FROM CONTROLE WHERE ZAAKNR = %d OR ZAAKNRSPOEDSLUITING = %d)"),
        ZaakID, ZaakID);
    // The order matters. The first two statements find their rows through a subselect on CONTROLE,
    // so they must run while those inspections still exist; otherwise findings and measures would
    // stay behind. The ZAAK row goes last, after the rows that refer to it are removed or
    // detached. A new table that refers to a case needs its statement before that last one.
    const QStringList deletes{
        QStringLiteral("DELETE FROM BESTMAATREGELVMRK WHERE CONTROLENR IN ") + controles,
        QStringLiteral("DELETE FROM OVERTREDING WHERE CONTROLENR IN ") + controles,
        QStringLiteral("DELETE FROM CONTROLE WHERE ZAAKNR = %d"),
        QStringLiteral("DELETE FROM CONTROLE WHERE ZAAKNRSPOEDSLUITING = %d"),
        QStringLiteral("DELETE FROM BEZWAARBEROEP WHERE ZAAKNR = %d"),
        QStringLiteral("DELETE FROM BEZWAARBEROEP WHERE TEGENZAAKNR = %d"),
        QStringLiteral("DELETE FROM BIBOBPERS WHERE ZAAKNR = %d"),
        QStringLiteral("DELETE FROM HOOFDEVENT WHERE ZAAKNR = %d"),
        QStringLiteral("DELETE FROM ADVIES WHERE ZAAKNR = %d"),
        QStringLiteral("DELETE FROM AANHANGSEL WHERE ZAAKNR = %d"),
        QStringLiteral("DELETE FROM AANHANGSEL WHERE VERG_ZAAKNR = %d"),
        QStringLiteral("DELETE FROM LG_GEWEIGERD WHERE ZAAKNR = %d"),
        QStringLiteral("DELETE FROM GES_AANHANGSEL WHERE ZAAKNR = %d"),
        QStringLiteral("DELETE FROM GES_AANHANGSEL WHERE VERG_ZAAKNR = %d"),
        QStringLiteral("DELETE FROM EVENEMENTLOC WHERE ZAAKNR = %d"),
        QStringLiteral("DELETE FROM EVENEMENT WHERE ZAAKNR = %d"),
        QStringLiteral("DELETE FROM LEGES WHERE ZAAKNR = %d"),
        QStringLiteral("DELETE FROM DAGENREGELING WHERE ZAAKNR = %d"),
        // Permits, exemptions, documents, processes and sub-cases stay, without a
        // reference to a case that no longer exists.
        QStringLiteral("UPDATE VERGUNNING SET ZAAKNR = NULL WHERE ZAAKNR = %d"),
        QStringLiteral("UPDATE ONTHEFFING SET ZAAKNR = NULL WHERE ZAAKNR = %d"),
        QStringLiteral("UPDATE TAPONTHEFFING SET ZAAKNR = NULL WHERE ZAAKNR = %d"),
        QStringLiteral("UPDATE DOCUMENT SET ZAAKNR = NULL WHERE ZAAKNR = %d"),
        QStringLiteral("UPDATE GES_ONTHEFFING SET ZAAKNR = NULL WHERE ZAAKNR = %d"),
        QStringLiteral("UPDATE GES_DOCUMENT SET ZAAKNR = NULL WHERE ZAAKNR = %d"),
        QStringLiteral("UPDATE GES_VERGUNNING SET ZAAKNR = NULL WHERE ZAAKNR = %d"),
        QStringLiteral("UPDATE PROCES SET ZAAKNR = NULL WHERE ZAAKNR = %d"),
        QStringLiteral("UPDATE ZAAK SET HOOFDZAAKNR = NULL WHERE HOOFDZAAKNR = %d"),
        QStringLiteral("DELETE FROM ZAAK WHERE ZAAKID = %d"),
    };
    AsOneUnit(QStringLiteral("jovik_deletezaak"), [&] {
        // The first two statements already contain the id through controles and have no %d left,
        // so they run as they are. The others take the id as their single argument; for case 12,
        // "WHERE ZAAKNR = %d" becomes "WHERE ZAAKNR = 12". A statement added to the list may hold
        // at most one %d.
        for (const QString& statement : deletes)
            Db().ExecuteSQLStatement(statement.contains(QLatin1String("%d")) ? Format(statement, ZaakID)
                                                                             : statement);
    });
    // Committing comes after the whole unit has run. Without DoCommit the deletions stay in the
    // open transaction, and the caller decides whether to keep them.
    if (DoCommit)
        Db().CommitRetaining();
}

// A permit counts when it has no end date or one later than now, so a permit that ends at this
// very moment no longer counts. One matching row is enough.
bool TmodDataParent::SubjectHeeftVergunning(int SubjectID, int Produkttypenr)
{
    AddLog(ltDebug,
           Format(QStringLiteral("TmodDataParent.SubjectHeeftVergunnig(SubjectID: %d; Produkttypenr: %d)"),
                  SubjectID, Produkttypenr));
    bool result = false;
    // Product types below 1 are answered with false without querying the database.
    if (Produkttypenr >= 1)
        result = Db().GetInteger(
                     Format(QStringLiteral("SELECT COUNT(VERGUNNINGID) FROM VERGUNNING WHERE SUBJECTNR = "
                                           "%d AND PRODUKTTYPENR=%d AND ( GELDIGHEIDSDATUM IS NULL OR "
                                           "GELDIGHEIDSDATUM>%s)"),
                            SubjectID, Produkttypenr, NowSQL()),
                     0) > 0;
    AddLog(ltDebug, Format(QStringLiteral(
                               "TmodDataParent.SubjectHeeftVergunnig(SubjectID: %d; Produkttypenr: %d): %s"),
                           SubjectID, Produkttypenr, BoolText(result)));
    return result;
}

// First settles which product type applies, events before other permits, then takes the earliest
// start date over the subject's cases of that type. The query is not limited to the process that
// was found, so the date may come from another case and may lie in the past.
TDateTime TmodDataParent::GetStartDdEvVmrk(int SubjectID)
{
    int proces = -1;
    int produkttype = 0;
    if (SubjectHeeftProces(SubjectID, cpEvenementen, proces))
        produkttype = cpEvenementen;
    else if (SubjectHeeftProces(SubjectID, cpOverigeVergunningen, proces))
        produkttype = cpOverigeVergunningen;
    // Zero here means that the subject has neither kind of process. The method returns 0 for that
    // as well as for cases without a start date, so callers cannot tell the two apart.
    if (produkttype == 0)
        return 0;
    TQueryHandle q =
        Db().OpenQuery(Format(QStringLiteral("SELECT E.STARTDD FROM EVENEMENT E, ZAAK Z WHERE E.ZAAKNR = "
                                             "Z.ZAAKID AND Z.SUBJECTNR = %d AND Z.PRODUKTTYPENR = %d AND "
                                             "E.STARTDD IS NOT NULL ORDER BY E.STARTDD"),
                              SubjectID, produkttype));
    // Rows without a date are filtered out and the rest are sorted ascending, so the first row
    // holds the earliest date.
    return q->IsEmpty() ? 0 : FieldValueToDateTime(q->Value(0));
}

// The counter is kept on the base process, so processes that share a base also share one number
// sequence. Reading it does not raise it; use TrekDocumentVolgnummer to obtain a new number.
int TmodDataParent::GetDocumentvolgnummer(int ProcesID)
{
    const int base = GetBaseProcesID(ProcesID);
    return Db().GetInteger(Format(QStringLiteral("SELECT DOCUMENTVLGNR FROM PROCES WHERE PROCESID=%d"), base),
                           0);
}

// Turns a sequence number into the printed document number by putting a prefix in front. Some
// product types have a fixed prefix and others read theirs from a setting, for which GebiedID
// matters. Type 20 with number 7 gives "APV-7"; a type that is not listed, such as 2, gives plain
// "7".
QString TmodDataParent::GetDocumentvolgnummer(int ProdukttypeNr, int Volgnummer, int GebiedID)
{
    QString setting, prefix;
    switch (ProdukttypeNr) {
    case 1:
    case 9: setting = QStringLiteral("documentnummer"); break;
    case 3: setting = QStringLiteral("documentnummer_ex"); break;
    case 4: setting = QStringLiteral("documentnummer_vt"); break;
    case 5: setting = QStringLiteral("documentnummer_aw"); break;
    case 17: prefix = QStringLiteral("BB-"); break;
    case 19: setting = QStringLiteral("documentnummer_hh"); break;
    case 20: prefix = QStringLiteral("APV-"); break;
    case 22: setting = QStringLiteral("documentnummer_evn"); break;
    case 23:
    case 31: prefix = QStringLiteral("VV-"); break;
    case 24: setting = QStringLiteral("documentnummer_si"); break;
    case 25: prefix = QStringLiteral("ES-"); break;
    case 26: setting = QStringLiteral("documentnummer_esh"); break;
    case 27: setting = QStringLiteral("documentnummer_os"); break;
    case 28: prefix = QStringLiteral("BY-"); break;
    case 29: prefix = QStringLiteral("OV-"); break;
    case 30: setting = QStringLiteral("documentnummer_gs"); break;
    case 32: prefix = QStringLiteral("CS-"); break;
    case 33: setting = QStringLiteral("documentnummer_bzb"); break;
    default: break;
    }
    // Each listed case fills either setting or prefix. The test keeps a fixed prefix from being
    // overwritten by a settings lookup.
    if (!setting.isEmpty())
        prefix = Ini().InstellingByName(Db(), setting, GebiedID);
    return prefix + QString::number(Volgnummer);
}

// Raises the counter by one without returning it, with a null counter treated as 0. A caller that
// needs the number it has just raised should use TrekDocumentVolgnummer, which reads it back
// before committing.
void TmodDataParent::UpdateDocumentVolgnummer(int ProcesID, bool DoCommit)
{
    const int base = GetBaseProcesID(ProcesID);
    // Raised in the statement itself, so a concurrent raise is never lost.
    Db().ExecuteSQLStatement(Format(
        QStringLiteral("UPDATE PROCES SET DOCUMENTVLGNR=COALESCE(DOCUMENTVLGNR,0)+1 WHERE PROCESID=%d"),
        base));
    if (DoCommit)
        Db().CommitRetaining();
}

int TmodDataParent::TrekDocumentVolgnummer(int ProcesID, bool DoCommit)
{
    // The write comes first: it locks the base process's row until the commit, so a second
    // workstation waits and then draws the next number.
    Db().ExecuteSQLStatement(Format(
        QStringLiteral("UPDATE PROCES SET DOCUMENTVLGNR=COALESCE(DOCUMENTVLGNR,0)+1 WHERE PROCESID = (SELECT "
                       "MIN(B.PROCESID) FROM PROCES B, PROCES P WHERE P.PROCESID = %d AND B.SUBJECTNR = "
                       "P.SUBJECTNR AND B.PRODUKTTYPENR = P.PRODUKTTYPENR AND B.GROEPNR = 0)"),
        ProcesID));
    // MIN yields null when no process with GROEPNR 0 matches, and a comparison with null updates
    // no row. That covers both an unknown process and one without a base process; the first is
    // reported by GetBaseProcesID, the second by the exception below it.
    if (Db().RowsAffected() != 1) {
        GetBaseProcesID(ProcesID); // raises for a process that does not exist
        throw Exception(Format(QStringLiteral("Proces %d niet gevonden."), ProcesID));
    }
    // Must stay between the update and the commit: the row is still locked, so the value read is
    // the one raised here. With a counter of 4 this returns 5; after an earlier commit another
    // workstation could already have made it 6. It relies on GetBaseProcesID naming the same base
    // process as the subselect above.
    const int result = GetDocumentvolgnummer(ProcesID);
    // Without DoCommit the row stays locked until the caller ends the transaction, so other
    // workstations drawing from the same sequence wait that long.
    if (DoCommit)
        Db().CommitRetaining();
    return result;
}

// --- Outside case keys ---------------------------------------------------------

QString TmodDataParent::GetExternZaakIDByZaakID(int ZaakID)
{
    AddLog(ltDebug, Format(QStringLiteral("TmodDataParent.GetExternZaakIDByZaakID(ZaakID: %d)"), ZaakID));
    int hoofdzaak = 0;
    // The outside key is read from the main case when there is one. If case 12 has HOOFDZAAKNR 5,
    // the key of case 5 is returned, whatever case 12 holds itself.
    const int zaak = ZaakHeeftHoofdzaak(ZaakID, hoofdzaak) ? hoofdzaak : ZaakID;
    AddLog(ltDebug, Format(QStringLiteral("hoofdzaaknr: %d"), zaak));
    const QString result =
        Db().GetText(Format(QStringLiteral("SELECT externezaaksleutel FROM ZAAK WHERE ZAAKID = %d"), zaak));
    AddLog(ltDebug,
           Format(QStringLiteral("TmodDataParent.GetExternZaakIDByZaakID(ZaakID: %d): %s"), ZaakID, result));
    return result;
}

// The reverse of GetExternZaakIDByZaakID, but it matches the key on the case row itself, so what
// comes back is the case holding the key and not a sub-case under it.
int TmodDataParent::GetZaakIDByExterneZaaksleutel(const QString& ExterneZaaksleutel)
{
    return Db().GetInteger(
        QStringLiteral("SELECT ZAAKID FROM ZAAK WHERE EXTERNEZAAKSLEUTEL = :sleutel ORDER BY ZAAKID"),
        {{QStringLiteral("sleutel"), ExterneZaaksleutel}}, -1);
}

// Stricter than the lookup by EXTERNEZAAKSLEUTEL: the key must belong to exactly one case. None or
// several raises an exception that states the count, so callers get no -1 to test for.
int TmodDataParent::GetZaakIDBySxoZaaksleutel(int SxoZaaksleutel)
{
    TQueryHandle q = Db().OpenQuery(QStringLiteral("select zaakid from zaak where SXOZAAKSLEUTEL = :sleutel"),
                                    {{QStringLiteral("sleutel"), QString::number(SxoZaaksleutel)}});
    if (q->RecordCount() != 1)
        throw Exception(Format(
            QStringLiteral("Aantal zaken bij SXO zaaksleutel %d niet gelijk aan 1: %d zaken gevonden."),
            SxoZaaksleutel, q->RecordCount()));
    const int result = q->Value(0).toInt();
    AddLog(ltDebug,
           Format(QStringLiteral("Result GetZaakIDBySxoZaaksleutel(%d): %d"), SxoZaaksleutel, result));
    return result;
}

QString TmodDataParent::GetSXOZaakNummerFromZaak(int ZaakID)
{
    const QString result =
        Db().GetText(Format(QStringLiteral("select SXOZAAKSLEUTEL from ZAAK where zaakid = %d"), ZaakID));
    AddLog(ltDebug, Format(QStringLiteral("Result GetSXOZaakNummerFromZaak(%d): %s"), ZaakID, result));
    return result;
}

// Goes from process to case to key. For a process without a case, the -1 from GetZaakID is passed
// on as the case id.
QString TmodDataParent::GetSXOZaakNummerFromProces(int ProcesID)
{
    const QString result = GetSXOZaakNummerFromZaak(GetZaakID(ProcesID));
    AddLog(ltDebug, Format(QStringLiteral("Result GetSXOZaakNummerFromProces(%d): %s"), ProcesID, result));
    return result;
}

// Compares without regard to case by upper-casing both sides, so "ab-1" finds "AB-1". The case
// with the lowest ZAAKID decides, even when several share the number.
QString TmodDataParent::GetSXOZaakNummerFromRegistratienummer(const QString& Registratienummer)
{
    TQueryHandle q =
        Db().OpenQuery(QStringLiteral("SELECT SXOZAAKSLEUTEL FROM ZAAK WHERE UPPER(REGISTRATIENUMMER) = "
                                      ":regnr ORDER BY ZAAKID"),
                       {{QStringLiteral("regnr"), Registratienummer.toUpper()}});
    if (q->IsEmpty())
        throw Exception(Format(QStringLiteral("Registratienummer (%s) heeft geen bijbehorende zaak."),
                               Registratienummer));
    const QString result = q->Value(0).toString();
    // A separate message tells a case without a key apart from a number without a case, which was
    // caught above. A caller that gets a result therefore has a non-empty key.
    if (result.isEmpty())
        throw Exception(
            Format(QStringLiteral("Zaak met registratienummer %s heeft geen bijbehorende SquitXO-zaak."),
                   Registratienummer));
    return result;
}

QString TmodDataParent::GetVerseonZaakNummerFromZaak(int ZaakID)
{
    const QString result =
        Db().GetText(Format(QStringLiteral("select VERSEONZAAKSLEUTEL from ZAAK where zaakid = %d"), ZaakID));
    AddLog(ltDebug, Format(QStringLiteral("Result GetVerseonZaakNummerFromZaak(%d): %s"), ZaakID, result));
    return result;
}

// Finds the case type that belongs to an edge code, which may stand in either EDGECODE or
// SECOND_EDGE. Both output texts are cleared first, so they never keep values from an earlier
// call.
int TmodDataParent::GetZaakType(const QString& EdgeCode, QString& Zaaktype, QString& Beschrijving)
{
    int result = -1;
    Zaaktype.clear();
    Beschrijving.clear();
    {
        TQueryHandle q =
            Db().OpenQuery(QStringLiteral("SELECT ZAAKTYPEID, ZAAKTYPE, BESCHRIJVING FROM ZAAKTYPE WHERE "
                                          "EDGECODE = :code OR SECOND_EDGE = :code"),
                           {{QStringLiteral("code"), EdgeCode}});
        // Two types that share the code are as unusable as none: the result stays -1 and both
        // texts stay empty, rather than an arbitrary type being picked.
        if (q->RecordCount() == 1) {
            result = FindFieldInteger(q->CurrentRecord(), QStringLiteral("ZAAKTYPEID"));
            Zaaktype = FindFieldString(q->CurrentRecord(), QStringLiteral("ZAAKTYPE"));
            Beschrijving = FindFieldString(q->CurrentRecord(), QStringLiteral("BESCHRIJVING"));
        }
    }
    AddLog(ltDebug, Format(QStringLiteral("Result GetZaakType(%s, %s, %s): %d"), EdgeCode, Zaaktype,
                           Beschrijving, result));
    return result;
}

QString TmodDataParent::GetZaakTypeBeschrijving(const QString& Zaaktype)
{
    return Db().GetText(
        QStringLiteral("SELECT BESCHRIJVING FROM ZAAKTYPE WHERE ZAAKTYPE = :zaaktype ORDER BY ZAAKTYPEID"),
        {{QStringLiteral("zaaktype"), Zaaktype}});
}

QString TmodDataParent::GetZaakTypeCode(int ZaakID)
{
    return Db().GetText(Format(QStringLiteral("SELECT ZAAKTYPE FROM ZAAK WHERE ZAAKID = %d"), ZaakID));
}

// Code is filled on every call and is empty when the answer is false. The test looks at the
// ZAAKTYPE of the case itself and does not consult its main case.
bool TmodDataParent::ZaaktypeIsGekoppeld(int ZaakID, QString& Code)
{
    AddLog(
        ltDebug,
        Format(QStringLiteral("TmodDataParent.ZaaktypeIsGekoppeld(ZaakID: %d; out Code): Boolean"), ZaakID));
    Code = GetZaakTypeCode(ZaakID);
    const bool result = !Code.isEmpty();
    AddLog(ltDebug, Format(QStringLiteral("TmodDataParent.ZaaktypeIsGekoppeld(ZaakID: %d; Code: '%s'): %s"),
                           ZaakID, Code, BoolText(result)));
    return result;
}

bool TmodDataParent::HeeftExternZaaksysteem(int Gebied, QString& ZaakSysteem)
{
    // The order sets the priority, since the search stops at the first setting that is on. With
    // both squit_koppeling_aan and verseon_koppeling on for an area, the answer is "SXO".
    // Reordering the rows changes which system such an area gets.
    static const std::pair<const char*, const char*> systems[] = {
        {"squit_koppeling_aan", "SXO"},
        {"verseon_koppeling", "Verseon"},
        {"zakenmagazijn_koppeling", "Vmrk"},
        {"zsdms_externe_service_aan", "ZsDms"},
    };
    // Cleared first because the return value is derived from it: an empty name means that no link
    // is switched on for this area.
    ZaakSysteem.clear();
    for (const auto& [setting, name] : systems)
        if (Ini().InstellingIsJa(Db(), QString::fromLatin1(setting), Gebied)) {
            ZaakSysteem = QString::fromLatin1(name);
            break;
        }
    return !ZaakSysteem.isEmpty();
}

void TmodDataParent::MarkeerExterneZaak(int ZaakID)
{
    int hoofdzaak = 0;
    // The mark is set on the main case when there is one, the same row from which
    // GetExternZaakIDByZaakID reads the outside key, so the two must keep choosing alike. No
    // commit is issued in this method, and an unknown id simply matches no row.
    const int zaak = ZaakHeeftHoofdzaak(ZaakID, hoofdzaak) ? hoofdzaak : ZaakID;
    Db().ExecuteSQLStatement(
        Format(QStringLiteral("update zaak set externezaakgesloten = 0 where zaakid = %d"), zaak));
}
