/*
 * Finishes one workflow step in the database: it moves the process along its edges, runs the
 * assignment codes, extends or suspends the term, and closes the process when the result is done.
 * FinishStep puts the context and the outcome in members, and the helpers read them there. Calls
 * to outside systems and to the screen are mostly queued through Later and run after the commit;
 * an exception before that commit rolls back and drops the queue. The step couplings sit in one
 * program-wide object that start-up can replace or wrap.
 */
#include "desk/main/uBedrijfStappenFinish.h"

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/qorlib.h"
#include "common/uLog.h"
#include "desk/couplings/clients/ueDocsClient.h"
#include "desk/main/uBedrijfStappenLogic.h"
#include "domain/dmData.h"
#include "domain/dmHistory.h"
#include "domain/dmProcesControl.h"
#include "domain/uCouplingServices.h"

#include <QDate>

namespace {

// The static is built on first use and starts with a plain base object. SetStappenKoppelingen
// turns null into a new base object, so the pointer in the slot can be dereferenced without a
// check.
std::shared_ptr<TStappenKoppelingen>& KoppelingenSlot()
{
    static std::shared_ptr<TStappenKoppelingen> slot = std::make_shared<TStappenKoppelingen>();
    return slot;
}

// Leaves a debug line instead of making the call, so the log of a run without the coupling still
// shows the call and its arguments.
void StandIn(const QString& Call)
{
    Log().AddLog(ltDebug, Call + QStringLiteral(" (niet gekoppeld)"));
}

} // namespace

void TStappenKoppelingen::SquitSluitZaak(int ProcesID, int ZaakID)
{
    StandIn(Format(QStringLiteral("SluitZaak(%d, %d)"), ProcesID, ZaakID));
}
void TStappenKoppelingen::SquitPutLocatieDossier(int SubjectID)
{
    StandIn(Format(QStringLiteral("PutLocatieDossier(%d)"), SubjectID));
}
// Reports success with an empty key, so a caller must not read true as proof that a key was handed
// out.
bool TStappenKoppelingen::SquitPutZaak(int ProcesID, QString& Sleutel)
{
    StandIn(Format(QStringLiteral("PutZaak(%d)"), ProcesID));
    Sleutel.clear();
    return true;
}
// Unlike the Squit defaults around it, this one does pass the call on, to the Verseon service in
// CouplingServices.
void TStappenKoppelingen::VerseonCloseZaak(int GebiedID, int ProcesID, int ZaakID)
{
    CouplingServices().Verseon->CloseZaak(GebiedID, ProcesID, ZaakID);
}

// Data is not needed for the log line; the override in TEDocsStappenKoppelingen uses it to build
// its client.
void TStappenKoppelingen::EDocsRegistreerZaak(TmodDataParent& Data, int GebiedID, const QString& Gebruiker,
                                              const QString& Zaaksleutel)
{
    (void)Data;
    StandIn(Format(QStringLiteral("RegistreerZaak(%d, %s, %s)"), GebiedID, Gebruiker, Zaaksleutel));
}

// Gives a reference without a share in the ownership. A later SetStappenKoppelingen may destroy
// the object, so call it at once and do not keep the reference.
TStappenKoppelingen& StappenKoppelingen()
{
    return *KoppelingenSlot();
}

// Shares the ownership, which a wrapper needs: the previous object has to stay alive after the
// wrapper has taken its place in the slot.
std::shared_ptr<TStappenKoppelingen> GetStappenKoppelingen()
{
    return KoppelingenSlot();
}

// Null does not empty the slot but puts the default object back.
void SetStappenKoppelingen(std::shared_ptr<TStappenKoppelingen> Koppelingen)
{
    KoppelingenSlot() = Koppelingen ? std::move(Koppelingen) : std::make_shared<TStappenKoppelingen>();
}

// FVorige gets a default object when null is passed, so it is never null after construction.
TDoorgevendeStappenKoppelingen::TDoorgevendeStappenKoppelingen(std::shared_ptr<TStappenKoppelingen> Vorige)
    : FVorige(Vorige ? std::move(Vorige) : std::make_shared<TStappenKoppelingen>())
{}

// The client is made for this single call with the area and user of the step, and is destroyed
// when the call returns.
void TEDocsStappenKoppelingen::EDocsRegistreerZaak(TmodDataParent& Data, int GebiedID,
                                                   const QString& Gebruiker, const QString& Zaaksleutel)
{
    TeDocsClient client(Data, GebiedID, Gebruiker);
    client.RegistreerZaak(Zaaksleutel);
}

void InstallEDocsStapKoppeling()
{
    // A second start-up in one process finds it installed.
    if (dynamic_cast<TEDocsStappenKoppelingen*>(GetStappenKoppelingen().get()))
        return;
    // The argument is read before the slot changes, so the new object holds the couplings that
    // were installed until now.
    SetStappenKoppelingen(std::make_shared<TEDocsStappenKoppelingen>(GetStappenKoppelingen()));
}

// --- The finish ----------------------------------------------------------------------------

bool TBedrijfStappenFinish::Ja(const char* Setting) const
{
    // The setting is looked up for the area in FContext, so this gives a meaningful answer only
    // after FinishStep has filled the context.
    return FData.Ini().InstellingIsJa(FData.Db(), QLatin1String(Setting), FContext.GebiedID);
}

// Queues work that runs after the commit, in the order of queueing. FoutTekst is the message for a
// failure and needs one %s for the cause; when it is empty FinishStep uses its general text. The
// calling helper has returned by the time the work runs, so a lambda must copy the locals it needs
// and not refer to them.
void TBedrijfStappenFinish::Later(std::function<void()> Work, const QString& FoutTekst)
{
    FLater.emplace_back(std::move(Work), FoutTekst);
}

// Runs the finish in a fixed order: transition, assignments, verdaging, opschorting and, for a
// done result, the closing of the process. It returns false when one of these or the commit
// throws. A failure in the queued work is logged and shown but still gives true, because the step
// itself is stored by then.
bool TBedrijfStappenFinish::FinishStep(const TStapContext& Context, const TStapUitkomst& Uitkomst)
{
    // The helpers take hardly any parameters and read these members, so they are set before
    // anything else runs. Emptying the queue keeps work of an earlier finish from running with
    // this one.
    FContext = Context;
    FUitkomst = Uitkomst;
    FLater.clear();
    FKeepFirstStep = false;
    TOraBaseDatabase& db = FData.Db();
    Log().AddLog(ltDebug, QStringLiteral("Process model's FYolCommunicator."));
    // Stores what was still pending before the finish, so that a rollback further down does not
    // undo earlier work along with it.
    db.CommitRetaining();
    Log().AddLog(ltDebug, Format(QStringLiteral("Assignment: %s."), Uitkomst.Assignment));
    Log().AddLog(ltDebug, Format(QStringLiteral("SetDeadline: %s."), Uitkomst.SetDeadline));
    Log().AddLog(ltDebug, Format(QStringLiteral("Opschorting: %s."), Uitkomst.Opschorting));
    Log().AddLog(ltDebug, Format(QStringLiteral("StartModel: %s."), Uitkomst.StartModel));
    Log().AddLog(ltDebug,
                 Format(QStringLiteral("StartNextModel: %s."),
                        QString(Uitkomst.StartNextModel ? QStringLiteral("1") : QStringLiteral("0"))));
    Log().AddLog(ltDebug, Format(QStringLiteral("Verdaging: %s."), Uitkomst.Verdaging));
    Log().AddLog(ltDebug, Format(QStringLiteral("WorkFlowResult: %s."), Uitkomst.WorkFlowResult));
    Log().AddLog(ltDebug, Format(QStringLiteral("Melding: %s"), Uitkomst.Melding));

    // Lowered for the comparisons here and in Transition, so "Done" and "DONE" both count as done.
    // The edge conditions are matched against the original text.
    const QString r = AnsiLowerCase(Uitkomst.WorkFlowResult);
    try {
        // A cancelled step keeps its states. The assignments, verdaging and opschorting below are
        // not tied to this test and run for a cancel too.
        if (r != QLatin1String("cancel"))
            Transition(r);
        if (r == QLatin1String("done")) {
            Log().AddLog(ltDebug, QStringLiteral("Workflow done prepper."));
            // The case is looked up at this point because the assignments and Done below can reset
            // the process, after which its case may no longer be found.
            if (Ja("zakenmagazijn_koppeling") || Ja("zsdms_externe_service_aan"))
                FData.MarkeerExterneZaak(FData.GetZaakID(FContext.ProcesID));
        }
        ExecuteAssignments(Uitkomst.Assignment);
        if (!Uitkomst.Verdaging.isEmpty())
            ExecuteVerdaging(Uitkomst.Verdaging);
        if (!Uitkomst.Opschorting.isEmpty())
            ExecuteOpschorting(Uitkomst.Opschorting);
        // Comes last, because it resets the process that the steps above still read.
        if (r == QLatin1String("done"))
            Done();
        db.CommitRetaining();
    } catch (const std::exception& e) {
        // A rollback that fails as well is swallowed here, so the user gets to see the original
        // error and not a second one that hides it.
        try {
            db.RollbackRetaining();
        } catch (...) {
        }
        // The queued work reports changes that have just been undone, so it must not run.
        FLater.clear();
        const QString text =
            Format(QStringLiteral("De stap kon niet worden afgerond; het proces is niet verder gegaan. "
                                  "Oorspronkelijke melding: %s"),
                   ExceptionChainText(e, false));
        Log().AddLog(ltError, text);
        UserInteraction().ShowError(text);
        return false;
    }
    // Set only when the commit has succeeded: a failed finish and a cancelled one both leave it
    // false.
    FKeepFirstStep = r != QLatin1String("cancel");

    // Outside systems only hear of a finish that is stored.
    auto later = std::move(FLater);
    // A container that has been moved from has no guaranteed content, so it is emptied explicitly.
    // The loop works on the local list, which a call to Later from within the work cannot change.
    FLater.clear();
    for (auto& [work, fout] : later) {
        // Each item has its own try, so one system that fails does not keep the following items
        // from running.
        try {
            work();
        } catch (const std::exception& e) {
            const QString text = Format(
                fout.isEmpty() ? QStringLiteral("Melding aan extern systeem is mislukt. Oorspronkelijke "
                                                "melding: %s")
                               : fout,
                ExceptionChainText(e, false));
            Log().AddLog(ltError, text);
            UserInteraction().ShowError(text);
        }
    }
    return true;
}

// Removes the states that led into the finished step and inserts one state for each outgoing edge
// whose condition matches the result. Result is the lowered text from FinishStep. Every inserted
// state also gets a line in the history.
void TBedrijfStappenFinish::Transition(const QString& Result)
{
    TOraBaseDatabase& db = FData.Db();
    const TDatabaseType dt = db.DatabaseType();
    const int proces = FContext.ProcesID;
    // For a done result all states of the process go first. Outgoing edges that match the result
    // can still insert new ones below.
    if (Result == QLatin1String("done"))
        db.ExecuteSQLStatement(Format(QStringLiteral("delete from state where procesnr=%d"), proces));
    bool complete = true;
    const QStringList codes = stappen::SplitAssignments(FUitkomst.Assignment, complete);
    // Thrown before the assignments run. FinishStep catches it, rolls back the transition and
    // shows the message.
    if (!complete)
        throw Exception(QLatin1String(stappen::kAssignmentNoColon));
    // FTR is handled here because it has to empty the states before the new ones are inserted.
    // Done later, among the other assignments, it would delete the new states too.
    for (const QString& code : codes)
        if (code == QLatin1String("FTR"))
            db.ExecuteSQLStatement(Format(QStringLiteral("delete from state where procesnr=%d"), proces));

    db.ExecuteSQLStatement(
        Format(QStringLiteral("UPDATE SUBJECT SET MELDING = NULL WHERE SUBJECTID = %d"), FContext.SubjectID));
    // Takes away the states on edges that end at this step: for step 12 those are the edges with
    // ENDSTEPNR 12. States on other edges of the process stay.
    db.ExecuteSQLStatement(
        Format(QStringLiteral("DELETE FROM STATE WHERE ENTITY=%d AND PROCESNR=%d AND EDGENR IN "
                              "(SELECT EDGEID FROM EDGE WHERE ENDSTEPNR=%d)"),
               FContext.SubjectID, proces, FContext.StepID));
    struct TEdge {
        int Id, ProcesType, Days;
        QString Condition, Code;
    };
    // The edges are copied to memory first, so the query is released before the loop sends its own
    // statements. The ordering by EDGEID makes the order of the inserts and history lines
    // repeatable.
    std::vector<TEdge> edges;
    {
        TQueryHandle q = db.OpenQuery(Format(
            QStringLiteral("select * from edge where startstepnr=%d order by edgeid"), FContext.StepID));
        for (q->First(); !q->Eof(); q->Next())
            edges.push_back({q->FieldByName(QStringLiteral("EDGEID")).toInt(),
                             q->FieldByName(QStringLiteral("PROCESTYPENR")).toInt(),
                             q->FieldByName(QStringLiteral("DEADLINE")).toInt(),
                             q->FieldByName(QStringLiteral("CONDITION")).toString(),
                             q->FieldByName(QStringLiteral("CODE")).toString()});
    }
    // One moment is used for all edges, so the states of one finish share the same SET_TS and
    // count their deadlines from the same time.
    const TDateTime now = Now();
    for (const TEdge& edge : edges) {
        // This runs before the condition is tested, so it also happens for edges that do not
        // match. It clears the states of this process on start edges, those without a start step,
        // for the edge's process type and the current group.
        db.ExecuteSQLStatement(
            Format(QStringLiteral("delete from state where procesnr = %d and edgenr in (select "
                                  "edgeid from edge where startstepnr is null and groep = %d "
                                  "and procestypenr=%d)"),
                   proces, FContext.Groep, edge.ProcesType));
        QString stored;
        if (!stappen::MatchEdgeCondition(edge.Condition, FUitkomst.WorkFlowResult, stored))
            continue;
        // The days on the edge give the first deadline. It then goes into DeadlineOverride
        // together with the SetDeadline text and the edge's code, and what comes back is both
        // stored and written to the history.
        TDateTime deadline = stappen::DeadlineFromDays(edge.Days, now);
        deadline = stappen::DeadlineOverride(FUitkomst.SetDeadline, edge.Code, deadline, now);
        // The cut to 150 characters falls on the whole text, so with a long step description it is
        // the user name at the end that gets shortened or lost.
        const QString history = (FData.GetStepBeschrijving(FContext.StepID) + QStringLiteral(" (") +
                                 FContext.GebruikerNaam + QLatin1Char(')'))
                                    .left(150);
        // Condition and result are free text and are therefore bound as parameters instead of
        // being formatted into the SQL. Empty ones are stored as NULL.
        db.ExecuteSQLStatement(
            Format(
                QStringLiteral("INSERT INTO STATE (STATEID, EDGENR, EXECUTED, EXECUTED_TS, DEADLINE, SET_TS, "
                               "ENTITY, PROCESNR, EDGECONDITION, LASTRESULT) VALUES (%s, %d, NULL, NULL, %s, "
                               "%s, %d, %d, :cond, :result)"),
                NextKeySQL(QStringLiteral("GEN_STATEID"), 1, dt), edge.Id, DateTimeToSQL(deadline, dt),
                DateTimeToSQL(now, dt), FContext.SubjectID, proces),
            {{QStringLiteral("cond"), stored.isEmpty() ? QVariant() : QVariant(stored)},
             {QStringLiteral("result"),
              FUitkomst.WorkFlowResult.isEmpty() ? QVariant() : QVariant(FUitkomst.WorkFlowResult)}});
        FData.SaveActionIntoHistory(proces, deadline, history, edge.Code);
    }
}

// Runs the codes in the order in which they stand in the text.
void TBedrijfStappenFinish::ExecuteAssignments(const QString& Text)
{
    bool complete = true;
    const QStringList codes = stappen::SplitAssignments(Text, complete);
    for (const QString& code : codes)
        ExecuteAssignment(code);
    // Transition makes the same check earlier, but it is skipped for a cancel, so this one is
    // still needed. The codes before the break have run by now; the exception makes FinishStep
    // roll back and drop what they queued.
    if (!complete)
        throw Exception(QLatin1String(stappen::kAssignmentNoColon));
}

// Chooses the action for one code. Database work is mostly done at once, within the finish, while
// callbacks to the screen wait in the queue. A code classified as None does nothing here.
void TBedrijfStappenFinish::ExecuteAssignment(const QString& Code)
{
    using K = stappen::TAssignmentKind;
    Log().AddLog(ltDebug, Format(QStringLiteral("Execute assignment: %s."), Code));
    const stappen::TAssignment a = stappen::ClassifyAssignment(Code);
    switch (a.Kind) {
    case K::SP: ExecuteAssignmentSP(a.Number); break;
    case K::HPRC: ExecuteAssignmentHPRC(a.Number); break;
    case K::HP: ExecuteAssignmentHP(a.Number); break;
    case K::DP: ExecuteAssignmentDP(a.Number); break;
    case K::IP: ExecuteAssignmentIP(a.Number); break;
    case K::MH: FData.History().SaveToHistory(FContext.SubjectID, FContext.ProduktTypeNr); break;
    case K::MTH: {
        bool inAanvraag = false;
        FData.History().MakeTempHistory(FContext.SubjectID, FContext.ProduktTypeNr, inAanvraag, false);
        // MakeTempHistory fills the flag. The callback is tested when the queued work runs, not
        // when it is queued, so it may be unset without harm.
        if (inAanvraag)
            Later([this] {
                if (OnCheckToonVraagInfo)
                    OnCheckToonVraagInfo();
            });
        break;
    }
    case K::MRH: MakeTempHistoryRealHistory(); break;
    case K::CTH: FData.History().RestoreHistory(FContext.SubjectID, false); break;
    case K::CRH: {
        // Restoring and remembering commits as one unit of its own, so it follows our commit.
        const int subject = FContext.SubjectID, produkt = FContext.ProduktTypeNr;
        Later([this, subject, produkt] {
            Log().AddLog(
                ltDebug,
                QStringLiteral("TsfmBedrijfStappen.CancelTempRememberHistory: Assignment CRH gaat af!"));
            FData.History().RestoreAndRememberHistory(subject, produkt);
            // Counted after the restore, inside the queued work: the external case is ended only
            // when the subject has no running process left at that moment.
            if (FData.CountRunningProces(subject) == 0)
                FData.BeeindigExterneZaak(subject);
        });
        break;
    }
    case K::DIB:
        // The filter is the subject alone, not the process or the product type of this step.
        FData.Db().ExecuteSQLStatement(QStringLiteral("DELETE FROM BESCHDN WHERE SUBJECTNR=") +
                                       IntToStr(FContext.SubjectID));
        break;
    case K::SXO:
        Later([this] {
            if (OnMakeSquitXOZaak)
                OnMakeSquitXOZaak();
        });
        break;
    case K::EDOCS: ExecuteAssignmentEdocs(); break;
    // Gets the whole code and not just a number, because the status and the date are parsed from
    // its text.
    case K::ZsUpdate: ExecuteAssignmentZsUpdate(Code); break;
    case K::None: break;
    }
}

// Passes the current application on to the process of product type T with the same subject and
// group. That process loses its start states, gets a state on a fixed edge and a case of its own,
// and takes over the application date, contact person, name and term. When there is no such
// process, or it has no start state, nothing is changed.
void TBedrijfStappenFinish::ExecuteAssignmentSP(int T)
{
    Log().AddLog(ltDebug, QStringLiteral("TsfmBedrijfStappen.ExecuteAssignmentSP"));
    // Only the alcohol and exploitation applications have a parallel start edge.
    if (T != 1 && T != 3) {
        // SP2, for example, ends here with a log line and no exception, so the rest of the finish
        // carries on.
        Log().AddLog(ltStandard, Format(QStringLiteral("Assignment SP%d: geen parallelle aanvraag voor dit "
                                                       "produkttype"),
                                        T));
        return;
    }
    TOraBaseDatabase& db = FData.Db();
    const TDatabaseType dt = db.DatabaseType();
    int subject = -1, groep = 0;
    QVariant aanvraagdatum, contactpersoon, aanvraagnaam;
    TDateTime start = 0, eind = 0;
    {
        TQueryHandle q = db.OpenQuery(
            Format(QStringLiteral("SELECT * FROM PROCES WHERE PROCESID = %d"), FContext.ProcesID));
        // The values below must come from exactly one row. Any other count throws, and FinishStep
        // then rolls back the whole finish.
        if (q->RecordCount() != 1)
            throw Exception(QStringLiteral(" TsfmBedrijfStappen.ExecuteAssignment: own process unclear"));
        subject = q->FieldByName(QStringLiteral("SUBJECTNR")).toInt();
        groep = q->FieldByName(QStringLiteral("GROEPNR")).toInt();
        aanvraagdatum = q->FieldByName(QStringLiteral("AANVRAAGDATUM"));
        contactpersoon = q->FieldByName(QStringLiteral("CONTACTPERSOON"));
        aanvraagnaam = q->FieldByName(QStringLiteral("AANVRAAGNAAM"));
        start = FieldValueToDateTime(q->FieldByName(QStringLiteral("STARTTERMIJN")));
        eind = FieldValueToDateTime(q->FieldByName(QStringLiteral("EINDTERMIJN")));
    }
    // The ORDER BY puts the lowest PROCESID first when several processes fit. The default of -1
    // means none was found, which ends the method quietly.
    const int target = db.GetInteger(
        Format(QStringLiteral(
                   "SELECT PROCESID FROM PROCES WHERE PRODUKTTYPENR=%d AND SUBJECTNR=%d AND GROEPNR = %d "
                   "ORDER BY PROCESID"),
               T, subject, groep),
        -1);
    if (target < 0)
        return;
    QString regnr = FData.GetVoorstelRegNummer(subject, T, -1, false);
    // The target must still have a state on a start edge of type T. Without one it is left as it
    // is: no new state, no case and no copied data.
    if (db.GetInteger(
            Format(QStringLiteral("SELECT COUNT(STATEID) FROM STATE where PROCESNR=%d and EDGENR IN "
                                  "(select edgeid from edge where startstepnr is null and procestypenr "
                                  "= %d)"),
                   target, T),
            0) <= 0)
        return;
    db.ExecuteSQLStatement(
        Format(QStringLiteral("DELETE FROM STATE where PROCESNR=%d and EDGENR IN (select edgeid "
                              "from edge where startstepnr is null and procestypenr = %d)"),
               target, T));
    // Only 1 and 3 get past the test at the top, so the second choice here and below stands for T
    // = 3.
    const QString edgeCode = T == 1 ? QStringLiteral("dh1_5a-5b") : QStringLiteral("ex1_5a-5b");
    QString zaaktype, beschrijving;
    FData.GetZaakType(T == 1 ? QStringLiteral("edge_dh1_5a") : QStringLiteral("edge_ex1_5a"), zaaktype,
                      beschrijving);
    const int edge = db.GetInteger(QStringLiteral("SELECT EDGEID FROM EDGE WHERE CODE = :c"),
                                   {{QStringLiteral("c"), edgeCode}}, -1);
    const TDateTime now = Now();
    // TDateTime counts in days, so now + 1 sets the deadline 24 hours after the moment stored in
    // SET_TS.
    db.ExecuteSQLStatement(
        Format(QStringLiteral(
                   "INSERT INTO STATE (STATEID, EDGENR, EXECUTED, EXECUTED_TS, DEADLINE, SET_TS, ENTITY, "
                   "PROCESNR, ZAAKTYPE) VALUES (%s, %d, NULL, %s, %s, %s, %d, %d, :zt)"),
               NextKeySQL(QStringLiteral("GEN_STATEID"), 1, dt), edge, DateTimeToSQL(now, dt),
               DateTimeToSQL(now + 1, dt), DateTimeToSQL(now, dt), subject, target),
        {{QStringLiteral("zt"), zaaktype.isEmpty() ? QVariant() : QVariant(zaaktype)}});
    // The case gets the start and end of the current process, and its number goes into ZAAKNR of
    // the target in the update that follows.
    const int zaak = FData.InsertZaak(subject, target, regnr, start, eind, QString());
    db.ExecuteSQLStatement(
        Format(
            QStringLiteral("UPDATE PROCES SET AANVRAAGDATUM = :ad, CONTACTPERSOON = :cp, AANVRAAGNAAM = :an, "
                           "ZAAKNR = %d, STARTTERMIJN = %s, EINDTERMIJN = %s WHERE PROCESID = %d"),
            zaak, DateTimeToSQLOrNull(start, dt), DateTimeToSQLOrNull(eind, dt), target),
        {{QStringLiteral("ad"), aanvraagdatum},
         {QStringLiteral("cp"), contactpersoon},
         {QStringLiteral("an"), aanvraagnaam}});
}

// Resets process P, writes that to the history and resets once more. The description and product
// type are read before the first reset, while P still has its old content.
void TBedrijfStappenFinish::ExecuteAssignmentHPRC(int P)
{
    Log().AddLog(ltDebug, QStringLiteral("TsfmBedrijfStappen.ExecuteAssignmentHPRC"));
    const QString beschrijving = FData.GetProcesBeschrijving(P, true);
    const int produkt = FData.GetProduktTypeNrFromProcesID(P);
    const QString naam = FData.GetProduktType(produkt);
    FData.ProcesControl().ResetProces(FContext.SubjectID, P, true, true, false, false, false);
    // The process is looked up again by subject and product type, so the history line goes to the
    // one that exists after the reset, whose number need not be P.
    const int p2 = FData.GetProcesID(FContext.SubjectID, produkt, 0, false);
    FData.SaveActionIntoHistory(p2, Now(),
                                Format(QStringLiteral("Proces (%s; %s) is gereset vanuit model! (%s)"), naam,
                                       beschrijving, FContext.GebruikerNaam),
                                QString());
    // Differs from the first reset only in the second flag, which is now false.
    FData.ProcesControl().ResetProces(FContext.SubjectID, p2, true, false, false, false, false);
}

// Resets the subject's processes of product type T. The numbers are collected before the first
// reset, so the resets cannot disturb the listing; an empty list does nothing.
void TBedrijfStappenFinish::ExecuteAssignmentHP(int T)
{
    Log().AddLog(ltDebug, QStringLiteral("TsfmBedrijfStappen.ExecuteAssignmentHP"));
    TIntegerList list;
    FData.GetProcesses(FContext.SubjectID, T, list);
    for (int i = 0; i < list.Count(); ++i)
        FData.ProcesControl().ResetProces(FContext.SubjectID, list[i], true, true, false, false, false);
}

void TBedrijfStappenFinish::ExecuteAssignmentDP(int T)
{
    Log().AddLog(ltDebug, QStringLiteral("TsfmBedrijfStappen.ExecuteAssignmentDP"));
    // A code that names the product type of the current process is ignored, so the step does not
    // add a second process of its own type.
    if (T != FContext.ProduktTypeNr)
        FData.InsertProces(false, FContext.SubjectID, FContext.GebruikerNummer, T, false, 0, false);
}

// Starts a process of type T with a case of its own, unless ExistsProces already finds one. The
// order matters: the case needs the process number, and the process then gets the case number
// before it is restarted.
void TBedrijfStappenFinish::ExecuteAssignmentIP(int T)
{
    Log().AddLog(ltDebug, QStringLiteral("TsfmBedrijfStappen.ExecuteAssignmentIP"));
    int bestaand = -1;
    if (FData.ExistsProces(FContext.SubjectID, T, bestaand, 0))
        return;
    const int p = FData.InsertProces(true, FContext.SubjectID, FContext.GebruikerNummer, T, false, 0, false);
    // A negative number means no process was made, so there is nothing to attach a case to.
    if (p < 0)
        return;
    QString regnr;
    const TDateTime now = Now();
    // 1344 hours divided by 24 is 56 days, so the case runs for eight weeks from now.
    const int zaak = FData.InsertZaak(FContext.SubjectID, p, regnr, now, now + 1344.0 / 24.0, QString());
    // The new case belongs to the new process.
    FData.Db().ExecuteSQLStatement(
        Format(QStringLiteral("update proces set zaaknr=%d where procesid = %d"), zaak, p));
    FData.ProcesControl().RestartProces(FContext.SubjectID, p, now, FData.GetF2Code(T, false, false), false);
}

void TBedrijfStappenFinish::MakeTempHistoryRealHistory()
{
    Log().AddLog(ltDebug, QStringLiteral("TsfmBedrijfStappen.MakeTempHistoryRealHistory"));
    // Counted while the assignments run, which is before Done resets the current process. With a
    // process still running, nothing is saved or queued.
    if (FData.CountRunningProces(FContext.SubjectID) != 0)
        return;
    Log().AddLog(ltDebug, QStringLiteral("Assignment MRH gaat af!"));
    FData.History().SaveToHistoryForReal(FContext.SubjectID, false);
    const int subject = FContext.SubjectID;
    // The history is saved within the finish, but the external case is ended only after the
    // commit, followed by the callback if one is set.
    Later([this, subject] {
        FData.BeeindigExterneZaak(subject);
        if (OnCheckToonVraagInfo)
            OnCheckToonVraagInfo();
    });
}

void TBedrijfStappenFinish::ExecuteAssignmentEdocs()
{
    Log().AddLog(ltDebug, QStringLiteral("TsfmBedrijfStappen.ExecuteAssignmentEdocs"));
    // Both couplings must be on: the case number is requested from the Zakenmagazijn service and
    // then registered through the EDOCS coupling.
    if (!Ja("edocs_koppeling") || !Ja("zakenmagazijn_koppeling"))
        return;
    const int zaak = FUitkomst.ZaakID;
    const int gebied = FContext.GebiedID;
    const QString gebruiker = FContext.GebruikerNaam;
    Later([this, zaak, gebied, gebruiker] {
        // The key is read when the work runs, not when it is queued, so a key that was stored in
        // between is used and no second number is requested.
        QString key = FData.GetExternZaakIDByZaakID(zaak);
        if (key.isEmpty()) {
            const QDate today = DateTimeToQDate(Now());
            key = CouplingServices().Zakenmagazijn->NieuwZaaknummer(QStringLiteral("YOL"), today.year(),
                                                                    today.month());
            if (!key.isEmpty()) {
                FData.Db().ExecuteSQLStatement(
                    Format(QStringLiteral("update zaak set externezaaksleutel = :k where zaakid = %d"), zaak),
                    {{QStringLiteral("k"), key}});
                // The finish has already been committed, so the new key needs a commit of its own.
                // Doing that before the registration keeps the number even when the registration
                // throws.
                FData.Db().CommitRetaining();
            }
        }
        StappenKoppelingen().EDocsRegistreerZaak(FData, gebied, gebruiker, key);
    });
}

void TBedrijfStappenFinish::ExecuteAssignmentZsUpdate(const QString& Code)
{
    Log().AddLog(ltDebug, QStringLiteral("TsfmBedrijfStappen.ExecuteAssignmentZsUpdate"));
    QString status;
    TDateTime datum = 0;
    stappen::ParseZsUpdate(Code, Now(), status, datum);
    const int zaak = FUitkomst.ZaakID;
    const QString key = FData.GetExternZaakIDByZaakID(zaak);
    // Without an external key there is no outside case to update, so nothing is queued.
    if (key.isEmpty())
        return;
    const bool magazijn = Ja("zakenmagazijn_koppeling");
    const bool zsdms = Ja("zsdms_externe_service_aan");
    const int gebied = FContext.GebiedID;
    const QString medewerker = IntToStr(FContext.GebruikerNummer);
    Later(
        [=] {
            // Zakenmagazijn goes first when both settings are on, and ZS-DMS then hears nothing.
            // The first finds the case by its external key and gets the date; the second gets the
            // area, our own case number and the employee, but no date.
            if (magazijn)
                CouplingServices().Zakenmagazijn->UpdateZaak(key, status, datum);
            else if (zsdms)
                CouplingServices().ZsDms->ActualiseerZaakstatus(gebied, zaak, status, medewerker);
        },
        QStringLiteral("Update zaak in extern zaaksysteem is mislukt. Oorspronkelijke melding: %s"));
}

// Extends the term of the processes that the text selects. With product types in the text these
// are the subject's processes of those types, so the current process takes part only if its type
// is listed; without them it is the current process alone.
void TBedrijfStappenFinish::ExecuteVerdaging(const QString& Text)
{
    const stappen::TVerdaging v = stappen::ParseVerdaging(Text);
    QList<int> processen;
    if (v.HasProduktTypes) {
        for (int t : v.ProduktTypes) {
            Log().AddLog(ltDebug, Format(QStringLiteral("  - %d"), t));
            TIntegerList list;
            FData.GetProcesses(FContext.SubjectID, t, list);
            for (int i = 0; i < list.Count(); ++i)
                processen << list[i];
        }
    } else {
        processen << FContext.ProcesID;
    }
    // Zero or fewer weeks changes nothing: no history line, no new end date and no message.
    if (v.Weeks <= 0)
        return;
    for (int p : processen)
        setVerdaging(v.Weeks, v.Reason, p);
}

void TBedrijfStappenFinish::setVerdaging(int Week, const QString& Reden, int ProcesID)
{
    Log().AddLog(ltDebug, Format(QStringLiteral("setVerdaging(week: %d; reden: %s; aProcesID: %d)"), Week,
                                 Reden, ProcesID));
    TOraBaseDatabase& db = FData.Db();
    TDateTime e = 0;
    {
        TQueryHandle q = db.OpenQuery(
            Format(QStringLiteral("select eindtermijn from proces where procesid = %d"), ProcesID));
        if (!q->IsEmpty())
            e = FieldValueToDateTime(q->Value(0));
    }
    // A process that is not found leaves e at 0. Without an end date there is nothing to extend.
    if (e <= 0)
        return;
    // TDateTime counts in days, so 6 weeks adds 42. The weeks are added to the stored end date and
    // not to today, so a second extension comes on top of the first.
    e += Week * 7;
    FData.SaveActionIntoHistory(
        ProcesID, e,
        Format(QStringLiteral("De aanvraag is verdaagd met %d weken vanwege %s"), Week, Reden) +
            QStringLiteral(" (") + FContext.GebruikerNaam + QLatin1Char(')'),
        QString());
    db.ExecuteSQLStatement(Format(QStringLiteral("UPDATE PROCES SET EINDTERMIJN = %s WHERE PROCESID=%d"),
                                  DateTimeToSQL(e, db.DatabaseType()), ProcesID));
    const int zaak = FData.GetZaakID(ProcesID);
    const QString key = FData.GetExternZaakIDByZaakID(zaak);
    const bool magazijn = Ja("zakenmagazijn_koppeling");
    const bool zsdms = Ja("zsdms_externe_service_aan");
    const int gebied = FContext.GebiedID;
    // The lambda copies e after the addition, so the outside system gets the new end date.
    Later([=] {
        if (magazijn)
            CouplingServices().Zakenmagazijn->UpdateZaak(key, QString(), e);
        else if (zsdms)
            CouplingServices().ZsDms->UpdateZaak(gebied, zaak, QString(), e, 0);
    });
}

// The text "*uit*" lifts the suspension; any other text is the reason for one. FinishStep calls
// this only when the text is not empty.
void TBedrijfStappenFinish::ExecuteOpschorting(const QString& Text)
{
    TOraBaseDatabase& db = FData.Db();
    const int proces = FContext.ProcesID;
    const int zaak = FData.GetZaakID(proces);
    TDateTime eind = 0;
    double opschorting = 0;
    {
        TQueryHandle q = db.OpenQuery(Format(
            QStringLiteral("select eindtermijn, opschorting from proces where procesid = %d"), proces));
        if (!q->IsEmpty()) {
            eind = FieldValueToDateTime(q->Value(0));
            opschorting = q->Value(1).isNull() ? 0 : FieldValueToDateTime(q->Value(1));
        }
    }
    // Kept from before the updates below, because the start date and the outside message both
    // depend on whether a suspension was already running.
    const bool wasOpgeschort = opschorting != 0;
    const bool uit = Text == QLatin1String("*uit*");
    int status = 0;
    QString reden = Text;
    if (!uit) {
        if (reden.isEmpty())
            reden = QStringLiteral("Onbekend");
        FData.SaveActionIntoHistory(proces, eind,
                                    Format(QStringLiteral("De aanvraag is opgeschort vanwege %s (%s)"), reden,
                                           FContext.GebruikerNaam),
                                    QString());
        status = 1;
        // A suspension that is already running keeps its first start date; a further reason only
        // adds a line to the history.
        if (!wasOpgeschort)
            db.ExecuteSQLStatement(
                Format(QStringLiteral("update proces set opschorting = %s where procesid = %d"),
                       DateTimeToSQL(Now(), db.DatabaseType()), proces));
    } else {
        db.ExecuteSQLStatement(
            Format(QStringLiteral("update proces set opschorting = null where procesid = %d"), proces));
        FData.SaveActionIntoHistory(proces, Now(),
                                    QStringLiteral("De opschorting is opgeheven (") + FContext.GebruikerNaam +
                                        QLatin1Char(')'),
                                    QString());
    }
    // A start is sent only if no suspension was running, while a lift is sent each time. Status 1
    // goes with a start and 0 with a lift.
    if (Ja("zsdms_externe_service_aan") && (!wasOpgeschort || uit)) {
        const int gebied = FContext.GebiedID;
        Later([=] { CouplingServices().ZsDms->ZaakOpschorten(gebied, zaak, status, reden, eind); });
    }
}

// Closes the process: it queues the message to the case system, sets the new control date and
// resets the process.
void TBedrijfStappenFinish::Done()
{
    Log().AddLog(ltDebug, QStringLiteral("Workflow done."));
    const int proces = FContext.ProcesID, subject = FContext.SubjectID, gebied = FContext.GebiedID;
    // The keys are read now: the reset below may clear the case.
    const int zaak = FData.GetZaakID(proces);
    // Squit goes before Verseon: with both settings on, only Squit is told.
    if (Ja("squit_koppeling_aan")) {
        // Counted before the reset below and copied into the lambda, so the location dossier is
        // sent according to the situation at this point, not the one after the commit.
        const bool geenLopend = FData.CountRunningProces(subject) == 0;
        Later([=] {
            Log().AddLog(ltDebug, QStringLiteral("Closing zaak"));
            StappenKoppelingen().SquitSluitZaak(proces, zaak);
            if (geenLopend) {
                Log().AddLog(ltDebug, QStringLiteral("Put locatiedossier"));
                StappenKoppelingen().SquitPutLocatieDossier(subject);
                Log().AddLog(ltDebug, QStringLiteral("done locatiedossier"));
            }
        });
    } else if (Ja("verseon_koppeling")) {
        Later([=] { StappenKoppelingen().VerseonCloseZaak(gebied, proces, zaak); });
    }
    FData.ProcesControl().ZetNieuweControleDatum(subject, gebied, FContext.ProduktTypeNr);
    // The reset stands at the end, when the case number and the count that the queued work needs
    // have already been copied.
    FData.ProcesControl().ResetProces(subject, proces, true, true, true, false, false);
}
