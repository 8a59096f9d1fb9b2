/*
 * Sets and resets the workflow position of processes, keeps their signals and builds the queries
 * that fill the state lists. A position is a row in state that points to an edge; an edge without
 * startstepnr is a starting point, and a state on another edge means the process is under way.
 * ResetProces runs ResetSteps as one unit, which deletes the old states and writes new ones
 * through InsertState. RestartProces uses that path or puts the process on one edge chosen by
 * code. Signals sit in the SIGNAL table per process, or in a list in memory for
 * InternalSignalsProces.
 */
#include "domain/dmProcesControl.h"

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "domain/dmHistory.h"

namespace {

QString BoolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// ALL_FLAGS is a reserved word in whatever case: RemoveSignal takes it as all signals, not as one
// code.
bool IsAllFlags(const QString& signal)
{
    return signal.compare(QLatin1String("ALL_FLAGS"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Keeps references to Frame and History, so both must outlive this object. The lists are made
// here, because the signal methods use them without a null check.
TmodProcesControl::TmodProcesControl(TmodDataParent& Frame, TmodHistory& History, QObject* AOwner)
    : QObject(AOwner), FFrame(Frame), FHistory(History)
{
    DataModuleCreate();
}

TmodProcesControl::~TmodProcesControl()
{
    DataModuleDestroy();
}

void TmodProcesControl::DataModuleCreate()
{
    // The null checks let a second call keep the existing lists and their contents.
    if (!FFlagDateList)
        FFlagDateList = new TStringList();
    if (!FSignalList)
        FSignalList = new TStringList();
}

void TmodProcesControl::DataModuleDestroy()
{
    // The pointers are cleared after deletion because the destructor calls this method too: a
    // second run then deletes nullptr, which does nothing, and DataModuleCreate can make new
    // lists.
    delete FFlagDateList;
    FFlagDateList = nullptr;
    delete FSignalList;
    FSignalList = nullptr;
}

void TmodProcesControl::AddLog(TLogType ALogType, const QString& AMessage) const
{
    Log().AddLog(ALogType, AMessage);
}

// --- Workflow position ------------------------------------------------------------------

void TmodProcesControl::ResetProces(int SubjectNR, int ProcesNR, bool IgnoreLocking, bool ClearData,
                                    bool IsRestart, bool ProcesDone, bool DoCommit)
{
    AddLog(ltStandard,
           Format(QStringLiteral("TmodProcesControl.ResetProces(const SubjectNR: %d; ProcesNR: %d; "
                                 "IgnoreLocking: %s; ClearData: %s; IsRestart: %s; ProcesDone: %s; "
                                 "DoCommit: %s)"),
                  SubjectNR, ProcesNR, BoolText(IgnoreLocking), BoolText(ClearData), BoolText(IsRestart),
                  BoolText(ProcesDone), BoolText(DoCommit)));
    // One unit: the inner deletions and the restore do not commit on their own.
    FFrame.AsOneUnit(QStringLiteral("jovik_resetproces"), [&] {
        int produkttype = 0, groep = 0;
        bool kopie = false;
        {
            // The values are copied out within this block, so the query handle is gone before the
            // process row may be deleted below.
            TQueryHandle q = Db().OpenQuery(
                Format(QStringLiteral("SELECT PRODUKTTYPENR, GROEPNR, ISCOPY FROM PROCES WHERE PROCESID=%d"),
                       ProcesNR));
            produkttype = FindFieldInteger(q->CurrentRecord(), QStringLiteral("PRODUKTTYPENR"));
            groep = FindFieldInteger(q->CurrentRecord(), QStringLiteral("GROEPNR"));
            kopie = FindFieldInteger(q->CurrentRecord(), QStringLiteral("ISCOPY")) == 1;
        }
        // When data is cleared, a process in a group or a copy is removed altogether instead of
        // being put back at its start. Without ClearData it keeps its row and only its steps are
        // reset.
        if (ClearData && (groep > 0 || kopie))
            FFrame.DeleteProces(ProcesNR, kopie, false);
        else
            ResetSteps(SubjectNR, ProcesNR, produkttype, ClearData, IsRestart, ProcesDone);
        FFrame.UpdateSubjectMelding(SubjectNR, QString());
    });
    // Committed only after the whole unit has ended. With DoCommit false the caller must commit.
    if (DoCommit)
        Db().CommitRetaining();
}

void TmodProcesControl::ResetSteps(int SubjectNR, int ProcesNR, int ProduktTypeNR, bool ClearData,
                                   bool IsRestart, bool ProcesDone)
{
    // Fallback deadline, used only when the company has no recheck date; it stays 0 if the subject
    // isn't found.
    TDateTime stapDeadline = 0;
    {
        TQueryHandle q = Db().OpenQuery(
            Format(QStringLiteral("select dddeadlinestep from subject where subjectid = %d"), SubjectNR));
        if (!q->IsEmpty())
            stapDeadline = GetFieldDateTime(q->CurrentRecord(), QStringLiteral("DDDEADLINESTEP"));
    }
    // Must be read before the delete below, since a restart derives its new start edge from the
    // old position. With several states the one with the lowest stateid comes first; -1 means
    // there was none.
    const int edge = Db().GetInteger(
        Format(QStringLiteral("select edgenr from state where procesnr = %d order by stateid"), ProcesNR),
        -1);
    Db().ExecuteSQLStatement(Format(QStringLiteral("delete from state where procesnr=%d"), ProcesNR));
    // A finished process and a restart both keep their running case.
    if (!ProcesDone && !IsRestart)
        FFrame.DeleteZaak(FFrame.GetLopendZaakID(ProcesNR), false);

    TDateTime deadline;
    const int bedrijf = Db().GetInteger(
        QStringLiteral("select bedrijfid from bedrijf where subjectnr = ") + QString::number(SubjectNR), -1);
    // Dates count in days, so a subject without a company gets a deadline about ten years ahead.
    if (bedrijf <= 0)
        deadline = Now() + 3652;
    else {
        TQueryHandle q = Db().OpenQuery(
            Format(QStringLiteral("select hercontroledd from bedrijf where bedrijfid = %d"), bedrijf));
        deadline = q->IsEmpty() ? 0 : GetFieldDateTime(q->CurrentRecord(), QStringLiteral("HERCONTROLEDD"));
        // Below 1 means no recheck date was filled in.
        if (deadline < 1)
            deadline = stapDeadline;
    }

    // A restart returns to the single start edge that belongs to the old position. If there was no
    // old position, it is handled like a full reset.
    if (IsRestart && edge > 0)
        InsertState(FFrame.GetStartEdgeID(edge), deadline, SubjectNR, ProcesNR);
    else {
        // Each start edge of the product type gets its own state row. With start edges of types 9,
        // 9 and 1, a process of type 9 gets two. The ids are collected first, so the query is
        // finished before the inserts begin.
        TIntegerList starts;
        {
            TQueryHandle q = Db().OpenQuery(
                QStringLiteral("select * from edge where startstepnr is null order by edgeid"));
            for (q->First(); !q->Eof(); q->Next())
                if (FindFieldInteger(q->CurrentRecord(), QStringLiteral("PROCESTYPENR")) == ProduktTypeNR)
                    starts.Add(FindFieldInteger(q->CurrentRecord(), QStringLiteral("EDGEID")));
        }
        for (int start : starts)
            InsertState(start, deadline, SubjectNR, ProcesNR);
    }

    // Without ClearData only the position changes; request dates, signals and terms stay.
    if (!ClearData)
        return;
    // AANVRAAGDATUMOUD is assigned before AANVRAAGDATUM is emptied and so keeps the last request
    // date.
    Db().ExecuteSQLStatement(
        QStringLiteral(
            "UPDATE PROCES SET AANVRAAGDATUMOUD=AANVRAAGDATUM, REDENAANVRAAG = null, AANVRAAGDATUM = null, "
            "VERLENINGDATUM = null, NUMBEROFLETTERS = 0, STARTTERMIJN = null, EINDTERMIJN = null, "
            "OPSCHORTING = null WHERE PROCESID=") +
        QString::number(ProcesNR));
    Db().ExecuteSQLStatement(QStringLiteral("DELETE FROM SIGNAL WHERE PROCESNR=") +
                             QString::number(ProcesNR));
    Db().ExecuteSQLStatement(QStringLiteral("DELETE FROM TERMIJN WHERE PROCESNR=") +
                             QString::number(ProcesNR));
    // Looks at the states of the whole subject, not just this process. The live data is restored
    // from history only when no process of the subject has moved beyond a start edge, as a restore
    // would otherwise touch data that one is still working on.
    const int lopend =
        Db().CountRecord(Format(QStringLiteral("select count(edgeid) from edge where startstepnr is not "
                                               "null and edgeid in (select edgenr from state where "
                                               "entity = %d)"),
                                SubjectNR));
    if (lopend == 0)
        FHistory.RestoreHistory(SubjectNR, false);
}

// Adds one unexecuted state. The key expression is part of the insert itself, and the subject
// number goes into the entity column.
void TmodProcesControl::InsertState(int EdgeNR, TDateTime Deadline, int SubjectNR, int ProcesNR)
{
    const TDatabaseType dt = Db().DatabaseType();
    Db().ExecuteSQLStatement(
        Format(QStringLiteral("insert into state(stateid, edgenr, executed, executed_ts, "
                              "deadline, set_ts, entity, procesnr) values (%s, %d, null, null, "
                              "%s, %s, %d, %d)"),
               NextKeySQL(QStringLiteral("GEN_STATEID"), 1, dt), EdgeNR, DateTimeToSQLOrNull(Deadline, dt),
               DateTimeToSQL(Now(), dt), SubjectNR, ProcesNR));
}

void TmodProcesControl::RestartProces(int SubjectID, int ProcesID, TDateTime StartDate, const QString& Code,
                                      bool DoCommit)
{
    AddLog(ltStandard,
           Format(QStringLiteral("TmodProcesControl.RestartProces(SubjectID: %d; ProcesID: %d; StartDate: "
                                 "%s; Code: %s; DoCommit: %s)"),
                  SubjectID, ProcesID, FormatDateTime(QStringLiteral("d-m-yyyy"), StartDate), Code,
                  BoolText(DoCommit)));
    if (Code.isEmpty()) {
        // Keeps the data and passes IsRestart, so ResetSteps leaves the case alone and goes back
        // to the start edge of the old position.
        ResetProces(SubjectID, ProcesID, true, false, true, false, DoCommit);
        return;
    }
    // The code is resolved before the old states are deleted, so an unknown or duplicate code
    // throws while the position is still intact.
    TIntegerList edges;
    {
        TQueryHandle q =
            Db().OpenQuery(QStringLiteral("select edgeid from edge where code = :code order by edgeid"),
                           {{QStringLiteral("code"), Code}});
        for (q->First(); !q->Eof(); q->Next())
            edges.Add(int(FieldValueToInt64(q->Value(0))));
    }
    if (edges.Count() != 1)
        throw EDatabaseError(Format(QStringLiteral("internal database error; code %s not unique"), Code));
    const TDatabaseType dt = Db().DatabaseType();
    Db().ExecuteSQLStatement(Format(QStringLiteral("delete from state where procesnr = %d"), ProcesID));
    // StartDate becomes the deadline of the new state, while set_ts takes the present moment.
    Db().ExecuteSQLStatement(
        Format(QStringLiteral("insert into state (stateid, edgenr, deadline, set_ts, entity, "
                              "procesnr, edgecondition, lastresult) values (%s, %d, %s, %s, %d, "
                              "%d, 'ok', 'ok')"),
               NextKeySQL(QStringLiteral("GEN_STATEID"), 1, dt), edges[0], DateTimeToSQLOrNull(StartDate, dt),
               DateTimeToSQL(Now(), dt), SubjectID, ProcesID));
    FFrame.SaveActionIntoHistory(
        ProcesID, Now(), QStringLiteral("Proces is herstart (") + FFrame.GetCurrentGebruikerNaam() + u')',
        QString());
}

// True when at least one state of the process is on an edge that isn't a start edge. A process
// without states, or with start edges only, gives false.
bool TmodProcesControl::HeeftLopendeAanvraag(int ProcesID)
{
    AddLog(ltDebug, Format(QStringLiteral("HeeftLopendeAanvraag(ProcesID: %d)"), ProcesID));
    const bool result =
        Db().CountRecord(Format(QStringLiteral("select count(stateid) from state where procesnr = %d "
                                               "and edgenr not in (select edgeid from edge where "
                                               "startstepnr is null)"),
                                ProcesID)) > 0;
    AddLog(ltDebug,
           Format(QStringLiteral("HeeftLopendeAanvraag(ProcesID: %d): %s"), ProcesID, BoolText(result)));
    return result;
}

// Calculates the next recheck date of the subject's company from its legal form and whether it
// holds a valid permit. Without a company nothing is written.
void TmodProcesControl::ZetNieuweControleDatum(int SubjectID, int GebiedID, int ProduktTypeNr)
{
    const int bedrijf = Db().GetInteger(
        QStringLiteral("select bedrijfid from bedrijf where subjectnr = ") + QString::number(SubjectID), -1);
    if (bedrijf <= 0)
        return;
    const TDatabaseType dt = Db().DatabaseType();
    const TDateTime now = Now();
    // An empty date doesn't limit the permit: no VERLENINGDATUM counts as already granted, no
    // GELDIGHEIDSDATUM as never expiring.
    const bool geldig =
        Db().CountRecord(Format(QStringLiteral("select count(vergunningid) from vergunning where "
                                               "subjectnr = %d and produkttypenr = %d and "
                                               "(VERLENINGDATUM<%s or VERLENINGDATUM is null) and "
                                               "(GELDIGHEIDSDATUM>%s or GELDIGHEIDSDATUM is null)"),
                                SubjectID, ProduktTypeNr, DateTimeToSQL(now, dt), DateTimeToSQL(now, dt))) >
        0;
    int vorm = 0;
    bool altijdLang = false;
    {
        TQueryHandle q = Db().OpenQuery(
            Format(QStringLiteral("SELECT ONDERNEMINGSVORMNR, HERCONTROLE FROM BEDRIJF WHERE BEDRIJFID=%d"),
                   bedrijf));
        vorm = FindFieldInteger(q->CurrentRecord(), QStringLiteral("ONDERNEMINGSVORMNR"));
        altijdLang = FindFieldInteger(q->CurrentRecord(), QStringLiteral("HERCONTROLE")) == 1;
    }
    // About ten years ahead. This stays in force when HERCONTROLE is 1 or when the number of weeks
    // is 0 or less.
    TDateTime datum = now + 3650;
    if (!altijdLang) {
        QString setting;
        // A valid permit adds 10 to the form, so form 2 reads thg_slijterij without a permit and
        // thv_slijterij (12) with one. Form 4 uses the same setting either way.
        switch (vorm + (geldig ? 10 : 0)) {
        case 1: setting = QStringLiteral("thg_commercieel"); break;
        case 2: setting = QStringLiteral("thg_slijterij"); break;
        case 3: setting = QStringLiteral("thg_paracommercieel"); break;
        case 4:
        case 14: setting = QStringLiteral("thg_alcoholvrij"); break;
        case 11: setting = QStringLiteral("thv_commercieel"); break;
        case 12: setting = QStringLiteral("thv_slijterij"); break;
        case 13: setting = QStringLiteral("thv_paracommercieel"); break;
        default: break;
        }
        // Forms without a setting get 52 weeks. A setting that isn't a number becomes 0 and so
        // leaves the ten years; "26" gives 182 days.
        int weken = 52;
        if (!setting.isEmpty() &&
            !TryStrToInt(Trim(FFrame.Ini().InstellingByName(Db(), setting, GebiedID)), weken))
            weken = 0;
        if (weken > 0)
            datum = now + 7 * weken;
    }
    Db().ExecuteSQLStatement(
        Format(QStringLiteral("update bedrijf set hercontroledd = %s where bedrijfid = %d"),
               DateTimeToSQL(datum, dt), bedrijf));
}

// --- Signals ------------------------------------------------------------------------------

void TmodProcesControl::AddSignal(int Proces, const QString& ASignal)
{
    AddLog(ltStandard, Format(QStringLiteral("Adding signal, proces %d, signal %s"), Proces, ASignal));
    // Stored in lower case, matching the lower-case code that RemoveSignal and IsValidSignal pass
    // to their SQL.
    const QString code = ASignal.toLower();
    // Internal signals live only in this object's list and are gone when it is destroyed.
    if (Proces == InternalSignalsProces) {
        FSignalList->Add(code);
        return;
    }
    Db().ExecuteSQLStatement(
        Format(QStringLiteral("INSERT INTO SIGNAL (SIGNALID, PROCESNR, CODE) VALUES (%s, %d, "
                              ":code)"),
               NextKeySQL(QStringLiteral("GEN_SIGNALID"), 1, Db().DatabaseType()), Proces),
        {{QStringLiteral("code"), code}});
}

void TmodProcesControl::RemoveSignal(int Proces, const QString& ASignal)
{
    if (Proces == InternalSignalsProces) {
        if (IsAllFlags(ASignal))
            FSignalList->Clear();
        else {
            // A signal that isn't in the list gives a negative index, and the list stays as it is.
            const int index = FSignalList->IndexOf(ASignal);
            if (index >= 0)
                FSignalList->Delete(index);
        }
        return;
    }
    if (IsAllFlags(ASignal))
        Db().ExecuteSQLStatement(Format(QStringLiteral("DELETE FROM SIGNAL WHERE PROCESNR = %d"), Proces));
    else
        Db().ExecuteSQLStatement(
            Format(QStringLiteral("DELETE FROM SIGNAL WHERE PROCESNR = %d AND CODE = :code"), Proces),
            {{QStringLiteral("code"), ASignal.toLower()}});
}

bool TmodProcesControl::IsValidSignal(int Proces, const QString& ASignal)
{
    // The table is skipped for the internal process, whose signals are never written there.
    if (Proces != InternalSignalsProces &&
        Db().GetInteger(
            Format(QStringLiteral("SELECT COUNT(SIGNALID) FROM SIGNAL WHERE PROCESNR = %d AND CODE = :code"),
                   Proces),
            {{QStringLiteral("code"), ASignal.toLower()}}, 0) > 0)
        return true;
    // Also reached when the table has no match, so an internal signal holds for every process.
    return FSignalList->IndexOf(ASignal) >= 0;
}

// --- Settings and trays ----------------------------------------------------------------------

bool TmodProcesControl::IsValidSetting(const QString& ASetting, int GebiedNR)
{
    const QString prefix = QStringLiteral("instelling.");
    // The prefix must be in lower case, but the name after it may be in either:
    // "instelling.THG_Slijterij" looks up "thg_slijterij". Text without the prefix is no setting
    // and gives false.
    if (!ASetting.startsWith(prefix))
        return false;
    const QString name = ASetting.mid(prefix.size()).toLower();
    return FFrame.Ini()
               .InstellingByName(Db(), name, GebiedNR)
               .compare(QLatin1String("ja"), Qt::CaseInsensitive) == 0;
}

// Counts edges per state list, not processes: five processes on one edge don't raise the count.
// UserCondition comes straight after "where" and must end in a space, because more SQL is glued to
// it.
QString TmodProcesControl::StateListSQL(const QString& UserCondition, int GebruikerID)
{
    QString sql = QStringLiteral("select COUNT(edgenr), statelistnr from edgestatelist where ");
    // User 0, or the option to show all companies, replaces the user's condition with every edge
    // in use.
    if (GebruikerID == 0 || FFrame.ShowAllBedrijven())
        sql += QStringLiteral("edgenr in (select edgenr from state) ");
    else
        sql += UserCondition;
    if (FFrame.FilterInStatusBak()) {
        // The filter is written for produkttypenr, but edge calls that column procestypenr. The
        // replacement is case-sensitive, so only the lower-case name is changed.
        QString condition = FFrame.SQLStringProduktType();
        condition.replace(QStringLiteral("produkttypenr"), QStringLiteral("procestypenr"));
        sql += Format(QStringLiteral("and edgenr in (select edgeid from edge where %s) "), condition);
    }
    return sql + QStringLiteral("group by statelistnr");
}

QString TmodProcesControl::GetSQLStateList(int GebruikerID)
{
    return StateListSQL(
        Format(QStringLiteral("edgenr in (select edgenr from state where PROCESNR IN (SELECT PROCESID "
                              "FROM PROCES WHERE GEBRUIKERNR=%d)) "),
               GebruikerID),
        GebruikerID);
}

QString TmodProcesControl::GetSQLStateListDeadline(int GebruikerID)
{
    // The present moment is written into the text as a fixed value, so the SQL must be built anew
    // for each refresh.
    return StateListSQL(
        Format(QStringLiteral("edgenr in (select edgenr from state where deadline >= %s AND PROCESNR "
                              "IN (SELECT PROCESID FROM PROCES WHERE GEBRUIKERNR=%d)) "),
               DateTimeToSQL(Now(), Db().DatabaseType()), GebruikerID),
        GebruikerID);
}
