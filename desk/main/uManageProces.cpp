/*
 * Loads the start edges as rows, lets the page change them in memory and stores the differences.
 * Initialize must come first: it reads the Squit XO setting and list, then the edges, then each
 * edge's case type, and keeps a copy of the stored values in each row. SetZaaktype and the two
 * selections touch only the rows; Write compares them with those copies. In the database a start
 * edge is on when its startstepnr is NULL and off when it is 0.
 */
#include "desk/main/uManageProces.h"

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "common/uQorXml.h"
#include "domain/dmDataParent.h"

#include <QRegularExpression>

namespace {
// A static inside the function is made at its first use, so the hook can be set at any point of
// start-up.
std::function<QString(const QString&)>& ReferentieHook()
{
    static std::function<QString(const QString&)> hook;
    return hook;
}
} // namespace

void SetSquitReferentieTabel(std::function<QString(const QString& Tabel)> Hook)
{
    ReferentieHook() = std::move(Hook);
}

std::function<QString(const QString& Tabel)> SquitReferentieTabel()
{
    return ReferentieHook();
}

QStringList ParseSquitZaakTypen(const QString& Xml)
{
    TQorXml doc;
    if (!doc.LoadXML(Xml))
        throw Exception(QStringLiteral("Het antwoord van Squit XO is geen geldige XML: %1").arg(doc.Error()));
    if (doc.Doc() && xmlGetIntSubset(doc.Doc()))
        throw Exception(
            QStringLiteral("Het antwoord van Squit XO bevat een documenttype en wordt niet gelezen."));
    QStringList result;
    xmlNodePtr tabel = doc.SelectSingleNode(QStringLiteral("//antwoord/referentieTabel"));
    // An answer without the table is not an error: the list stays empty and no case type counts as
    // one of Squit XO's.
    if (!tabel)
        return result;
    // The children also include the white space between elements, which is text nodes and is
    // skipped.
    for (xmlNodePtr n = tabel->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        // Code "A1" with description "Bouw" becomes "A1=Bouw". Readers split at the first "=", so
        // a description may hold more of them.
        const QString regel = GetXMLChildText(n, "code") + u'=' + GetXMLChildText(n, "omschrijving");
        Log().AddLog(ltDebug, QStringLiteral("Squitzaak : ") + regel);
        result.append(regel);
    }
    return result;
}

// Gives the place in the Squit XO list, or -1 when the coupling is off, the type is empty or the
// code is not found. The whole code before "=" must match, capitals included.
int TManageProces::SquitIndex(const QString& Zaaktype) const
{
    if (!FSquitAan || Zaaktype.isEmpty())
        return -1;
    for (int i = 0; i < FSquitZaakTypenList.size(); ++i)
        if (FSquitZaakTypenList[i].section(u'=', 0, 0) == Zaaktype)
            return i;
    return -1;
}

void TManageProces::LaadSquit()
{
    if (FWachten)
        FWachten(true, QStringLiteral("Lijst externe zaaktypes ophalen uit Squit XO..."));
    // Whatever goes wrong, the waiting message is closed before the same exception goes on to the
    // caller.
    try {
        if (!FReferentieTabel)
            throw Exception(QStringLiteral("De koppeling met Squit XO is niet beschikbaar."));
        FSquitZaakTypenList = ParseSquitZaakTypen(FReferentieTabel(QStringLiteral("ExternZaaktype")));
    } catch (...) {
        if (FWachten)
            FWachten(false, QString());
        throw;
    }
    if (FWachten)
        FWachten(false, QString());
}

void TManageProces::Initialize()
{
    FRijen.clear();
    FSquitZaakTypenList.clear();
    TOraBaseDatabase& db = FData.Db();
    // Set before anything else uses it, because SquitIndex answers -1 for every row while the
    // coupling is off.
    FSquitAan = FData.Ini().InstellingIsJa(db, QStringLiteral("squit_koppeling_aan"), FHuidigGebied);
    if (FSquitAan)
        LaadSquit();
    {
        // The join with step leaves out a start edge whose end step does not exist. The block
        // closes this query before the next loop runs its own statements.
        TQueryHandle q = db.OpenQuery(
            QStringLiteral("SELECT edge.edgeid, edge.procestypenr, edge.code, edge.startstepnr, "
                           "edge.endstepnr, step.description, "
                           "edge.dlmessage FROM edge, step WHERE (startstepnr = 0 OR startstepnr IS NULL) "
                           "AND endstepnr = stepid "
                           "and (edge.code <> 'edge_dh14_0') ORDER BY edge.procestypenr, edge.edgeid"));
        for (q->First(); !q->Eof(); q->Next()) {
            TProcesRij r;
            r.EdgeID = q->Value(0).toInt();
            r.ProcesTypeNr = q->Value(1).toInt();
            r.Code = q->Value(2).toString();
            // The query lets through both NULL and 0, and this tells them apart: NULL is on, 0 is
            // off.
            r.Aan = q->Value(3).isNull();
            r.OrigineelAan = r.Aan;
            r.Caption = q->Value(6).toString().trimmed();
            // Without a dlmessage the caption is built from the end step and the product type in
            // brackets; the selections search captions for such brackets.
            if (r.Caption.isEmpty())
                r.Caption = q->Value(5).toString() + QStringLiteral("  (") +
                            FData.GetProduktType(r.ProcesTypeNr) + u')';
            FRijen.append(r);
        }
    }
    for (TProcesRij& r : FRijen) {
        r.ZaaktypeID = FData.GetZaakType(r.Code, r.Zaaktype, r.Beschrijving);
        // Copied before the Squit XO description replaces the stored one below. If the two differ,
        // Write stores the new description even when the user changed nothing.
        r.OpgeslagenZaaktype = r.Zaaktype;
        r.OpgeslagenBeschrijving = r.Beschrijving;
        if (r.ZaaktypeID < 0) {
            r.ZaaktypeID = db.GetAnyID(QStringLiteral("GEN_ZAAKTYPEID"));
            // second_edge gets the code of the edge that leaves this edge's end step, but only
            // when there is exactly one; with none or several it keeps the start edge's own code.
            QString second = r.Code;
            TQueryHandle q = db.OpenQuery(
                QStringLiteral("select code from edge where startstepnr = (select endstepnr from edge where "
                               "edgeid = :edge)"),
                {{QStringLiteral("edge"), r.EdgeID}});
            if (q->RecordCount() == 1)
                second = q->Value(0).toString();
            db.ExecuteSQLStatement(
                QStringLiteral("insert into zaaktype (zaaktypeid, edgecode, second_edge) values (:id, "
                               ":code, :second)"),
                {{QStringLiteral("id"), r.ZaaktypeID},
                 {QStringLiteral("code"), r.Code},
                 {QStringLiteral("second"), second}});
        }
        const int s = SquitIndex(r.Zaaktype);
        r.Squit = s >= 0;
        if (r.Squit)
            r.Beschrijving = FSquitZaakTypenList[s].section(u'=', 1);
    }
}

// Rij must be a valid index into Rijen(). A type unknown to Squit XO keeps the description the row
// already had.
void TManageProces::SetZaaktype(int Rij, const QString& Zaaktype)
{
    TProcesRij& r = FRijen[Rij];
    r.Zaaktype = Zaaktype;
    const int s = SquitIndex(Zaaktype);
    r.Squit = s >= 0;
    if (r.Squit)
        r.Beschrijving = FSquitZaakTypenList[s].section(u'=', 1);
}

void TManageProces::SelecteerStandaard()
{
    // The bracket is open-ended, so "(Standaard" also matches a longer name that begins that way.
    // Rows that do not match are switched off.
    static const QRegularExpression standaard(QStringLiteral("\\((Standaard|APV)"));
    for (TProcesRij& r : FRijen)
        r.Aan = standaard.match(r.Caption).hasMatch();
    // Exceptions on exact captions. They must follow the pattern loop, which sets every row and
    // would overwrite them.
    for (TProcesRij& r : FRijen) {
        if (r.Caption == QLatin1String("Handhaving (Standaard)"))
            r.Aan = false;
        if (r.Caption == QLatin1String("Handhaving (Vaduz)") ||
            r.Caption == QLatin1String("Aanvraag exploitatievergunning speelautomatenhal"))
            r.Aan = true;
    }
}

void TManageProces::SelecteerIntakeAdvies()
{
    static const QRegularExpression intake(QStringLiteral("\\(Intake"));
    for (TProcesRij& r : FRijen)
        r.Aan = intake.match(r.Caption).hasMatch();
}

// The edges are opened first, then waiting states are added for their processes. An edge without a
// groep counts as group 0 in that comparison.
void TManageProces::AanZetten(const QList<int>& Edges)
{
    // An empty list would give "in ()", which is no valid SQL.
    if (Edges.isEmpty())
        return;
    TOraBaseDatabase& db = FData.Db();
    // Edge numbers are our own integers, written as numbers.
    QStringList nummers;
    for (const int e : Edges)
        nummers.append(QString::number(e));
    // Edges 12 and 15 become "12,15", used in both statements.
    const QString lijst = nummers.join(u',');
    db.ExecuteSQLStatement(
        QStringLiteral("update edge set startstepnr = NULL where edgeid in (%1)").arg(lijst));
    // Every process of an edge's product type that is not under way (no state on a later edge
    // of the group) comes back on that start edge, all types in one statement; a process that
    // already waits there gets no second state. The states written here stand on start edges,
    // so one type's rows never change another's answer. The cross join makes SQLite read the
    // processes once (it has no index on their product type), not once per edge.
    db.ExecuteSQLStatement(
        QStringLiteral(
            "insert into state (stateid, edgenr, set_ts, entity, procesnr, edgecondition, lastresult) "
            "select GEN_STATEID.NEXTVAL, a.edgeid, %1, p.subjectnr, p.procesid, 'ok', 'ok' from proces p "
            "cross join edge a where a.edgeid in (%2) and p.produkttypenr = a.procestypenr and not exists "
            "(select 1 "
            "from state s, edge e where s.procesnr = p.procesid and s.edgenr = e.edgeid and "
            "coalesce(e.groep, 0) = coalesce(a.groep, 0) and e.procestypenr = a.procestypenr and "
            "e.startstepnr is not null and e.startstepnr <> 0) and not exists (select 1 from state s where "
            "s.procesnr = p.procesid and s.edgenr = a.edgeid)")
            .arg(DateTimeToSQL(Now(), db.DatabaseType()), lijst));
}

void TManageProces::Write()
{
    FData.AsOneUnit(QStringLiteral("manage_proces"), [this] {
        TOraBaseDatabase& db = FData.Db();
        const QString edge = QStringLiteral("edge");
        // Newly switched-on edges are collected here, so that AanZetten handles them together
        // after the loop.
        QList<int> aan;
        for (const TProcesRij& r : FRijen) {
            // Switching off also removes the states waiting on the edge. The processes themselves
            // stay, so AanZetten can give them a state again later.
            if (r.OrigineelAan && !r.Aan) {
                db.ExecuteSQLStatement(QStringLiteral("update edge set startstepnr = 0 where edgeid = :edge"),
                                       {{edge, r.EdgeID}});
                db.ExecuteSQLStatement(QStringLiteral("delete from state where edgenr = :edge"),
                                       {{edge, r.EdgeID}});
            }
            // Compared after cutting to the stored length: a type of 25 characters is saved as its
            // first 20, and comparing the full text would find a difference at every save.
            if (r.ZaaktypeID >= 0 && (r.Zaaktype.left(20) != r.OpgeslagenZaaktype ||
                                      r.Beschrijving.left(255) != r.OpgeslagenBeschrijving))
                db.ExecuteSQLStatement(QStringLiteral("update zaaktype set zaaktype = :type, beschrijving = "
                                                      ":beschrijving where zaaktypeid = "
                                                      ":id"),
                                       {{QStringLiteral("type"), r.Zaaktype.left(20)},
                                        {QStringLiteral("beschrijving"), r.Beschrijving.left(255)},
                                        {QStringLiteral("id"), r.ZaaktypeID}});
            if (!r.OrigineelAan && r.Aan)
                aan.append(r.EdgeID);
        }
        AanZetten(aan);
    });
    // Reached only when the unit succeeded; after an exception the rows still differ from their
    // copies, so a new Write tries the same changes again.
    for (TProcesRij& r : FRijen) {
        r.OrigineelAan = r.Aan;
        r.OpgeslagenZaaktype = r.Zaaktype.left(20);
        r.OpgeslagenBeschrijving = r.Beschrijving.left(255);
    }
}

void TManageProces::Finalize()
{
    FRijen.clear();
    FSquitZaakTypenList.clear();
}
