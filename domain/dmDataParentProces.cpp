// TmodDataParent: processes and their position in the workflow: base processes, copies,
// edges and workflows, descriptions, deletion, the flag history, the maximum handling time
// and a subject's deadline summary.
#include "domain/dmDataParent.h"

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/uKeyValue.h"

// Reads the ids for one subject, product type and group in ascending order and returns the lowest.
// FailIfNoExist does not raise an error: when set, an empty result comes back as -1; when clear,
// the search widens first. More than one hit is accepted only for a workflow that allows copies,
// and is otherwise an exception.
int TmodDataParent::GetProcesID(int SubjectID, int ProduktTypeNR, int GroepNR, bool FailIfNoExist)
{
    TIntegerList ids;
    Db().GetIntegerList(
        Format(QStringLiteral("SELECT PROCESID FROM PROCES WHERE SUBJECTNR = %d AND PRODUKTTYPENR = "
                              "%d AND GROEPNR = %d ORDER BY PROCESID"),
               SubjectID, ProduktTypeNR, GroepNR),
        ids, -1, true, false);
    // The search widens in two steps: first the group is dropped, then the product type as well.
    // The result can therefore be a process of another type, so a caller that needs an exact match
    // must pass FailIfNoExist as true.
    if (ids.Count() == 0 && !FailIfNoExist) {
        int result =
            Db().GetInteger(Format(QStringLiteral("SELECT PROCESID FROM PROCES WHERE SUBJECTNR = %d AND "
                                                  "PRODUKTTYPENR = %d ORDER BY PROCESID"),
                                   SubjectID, ProduktTypeNR),
                            -1);
        if (result == -1)
            result = Db().GetInteger(
                Format(QStringLiteral("SELECT PROCESID FROM PROCES WHERE SUBJECTNR = %d ORDER BY PROCESID"),
                       SubjectID),
                -1);
        return result;
    }
    if (ids.Count() > 1) {
        // The second process is the one tested, since its presence is what needs explaining. The
        // -1 fallback covers a process without a state row.
        const int edge = Db().GetInteger(
            Format(QStringLiteral("select edgenr from state where procesnr = %d order by stateid"), ids[1]),
            -1);
        // The copyproc flag is read from the edge that starts the workflow, not from the edge the
        // process is on now. If no start edge is found, copyproc stays -1 and the check below
        // throws.
        const int start = GetStartEdgeID(edge);
        int copyproc = -1;
        if (start != -1)
            copyproc = Db().GetInteger(
                Format(QStringLiteral("select copyproc from edge where edgeid = %d"), start), -1);
        if (copyproc != 1) {
            const QString text = Format(
                QStringLiteral("Meerdere processen gevonden voor %s bij subject %s, terwijl copyproc <> 1."),
                GetProduktType(ProduktTypeNR),
                Db().GetText(
                    Format(QStringLiteral("SELECT NAAM FROM SUBJECT WHERE SUBJECTID = %d"), SubjectID)));
            // The text is logged before it is thrown, so the duplicate can be traced in the log
            // even if a caller catches the exception.
            AddLog(ltDebug, text);
            throw Exception(text);
        }
    }
    return ids.Count() > 0 ? ids[0] : -1;
}

// Finds the process of group 0 that shares its subject and product type with the given process. A
// process that is itself in group 0 therefore leads to its own group. An unknown ProcesID throws,
// but a missing group 0 gives -1.
int TmodDataParent::GetBaseProcesID(int ProcesID)
{
    TQueryHandle q = Db().OpenQuery(
        Format(QStringLiteral("SELECT PRODUKTTYPENR, SUBJECTNR FROM PROCES WHERE PROCESID=%d"), ProcesID));
    if (q->IsEmpty())
        throw Exception(Format(QStringLiteral("Proces %d niet gevonden."), ProcesID));
    // Both values are copied out while the query is open, because GetProcesID runs queries of its
    // own after this one is closed.
    const int subject = FindFieldInteger(q->CurrentRecord(), QStringLiteral("SUBJECTNR"));
    const int produkttype = FindFieldInteger(q->CurrentRecord(), QStringLiteral("PRODUKTTYPENR"));
    q.Close();
    // Passing true prevents the widening in GetProcesID, which could otherwise return a process of
    // another group or type as the base.
    return GetProcesID(subject, produkttype, 0, true);
}

int TmodDataParent::GetAnyProcesID(int SubjectID)
{
    // The product type is sorted before the id, so the lowest type wins and not the oldest id.
    // With process 12 of type 5 and process 40 of type 3 the answer is 40. A subject without
    // processes gives -1.
    return Db().GetInteger(
        Format(QStringLiteral(
                   "SELECT PROCESID FROM PROCES WHERE SUBJECTNR = %d ORDER BY PRODUKTTYPENR, PROCESID"),
               SubjectID),
        -1);
}

// Ignores the group and, unlike GetProcesID, does not object to several processes: the lowest id
// is taken. ProcesID is overwritten in both cases and holds -1 when the result is false.
bool TmodDataParent::SubjectHeeftProces(int SubjectID, int ProdukttypeNr, int& ProcesID)
{
    ProcesID = Db().GetInteger(Format(QStringLiteral("select procesid from proces where subjectnr = %d and "
                                                     "produkttypenr = %d order by procesid"),
                                      SubjectID, ProdukttypeNr),
                               -1);
    return ProcesID != -1;
}

// Adds to List without clearing it, so ids that were already there stay in front. A caller that
// wants just this product type must pass an empty list. The overload without a product type does
// clear.
void TmodDataParent::GetProcesses(int SubjectNR, int ProduktTypeNr, TIntegerList& List)
{
    TIntegerList ids;
    Db().GetIntegerList(
        Format(QStringLiteral("SELECT PROCESID FROM PROCES WHERE SUBJECTNR = %d AND PRODUKTTYPENR = "
                              "%d ORDER BY PROCESID"),
               SubjectNR, ProduktTypeNr),
        ids, -1, true, false);
    for (int id : ids) {
        List.Add(id);
        AddLog(ltDebug, Format(QStringLiteral("  - %d"), id));
    }
}

// Covers the processes of a subject across its product types, and replaces the contents of List
// instead of adding to them.
void TmodDataParent::GetProcesses(int SubjectNR, TIntegerList& List)
{
    List.Clear();
    Db().GetIntegerList(
        Format(QStringLiteral("SELECT PROCESID FROM PROCES WHERE SUBJECTNR=%d ORDER BY PROCESID"), SubjectNR),
        List, -1, true, true);
}

// Fills List with one description per process and keeps the process id in the entry's object,
// where callers can read it back. Descriptions may be equal, so the id is what identifies an
// entry.
void TmodDataParent::GetProcessesWithDescriptions(int SubjectNR, int ProduktTypeNr, TStringList& List,
                                                  bool RunningOnly)
{
    AddLog(ltDebug,
           Format(QStringLiteral("TmodDataParent.GetProcessesWithDescriptions(SubjectNR: %d; ProduktTypeNr: "
                                 "%d; List: TStrings)"),
                  SubjectNR, ProduktTypeNr));
    List.Clear();
    TIntegerList ids;
    GetProcesses(SubjectNR, ProduktTypeNr, ids);
    // RunningOnly skips the lowest id. For ids 10, 14 and 19 the list holds 14 and 19; for a
    // single process 10 it stays empty.
    for (int i = RunningOnly ? 1 : 0; i < ids.Count(); ++i) {
        const QString line = GetProcesBeschrijving(ids[i], true);
        List.AddObject(line, IntegerToObject(ids[i]));
        AddLog(ltDebug, Format(QStringLiteral("  - %d (%s)"), ids[i], line));
    }
}

// Builds a choice list across product types. The object of an entry is a TKeyValue with the
// process id as key and the product type as value, so a selection gives both without another
// query.
void TmodDataParent::GetProcesListForSubject(TStringList& List, int SubjectID)
{
    AddLog(ltDebug,
           Format(QStringLiteral("GetProcesListForSubject(List: TStrings; SubjectID: %d);"), SubjectID));
    List.Clear();
    TStringList types;
    // With false the measure right is not tested, so cpHandhaving stays in the list. The test for
    // cpBibob still applies.
    GetProduktTypeListForSubject(types, SubjectID, false);
    AddLog(ltDebug, QStringLiteral("Processen:"));
    for (int t = 0; t < types.Count(); ++t) {
        const int produkttype = ObjectToInteger(types.Objects(t));
        const QString description = types.Strings(t);
        TIntegerList ids;
        Db().GetIntegerList(
            Format(QStringLiteral("SELECT PROCESID FROM PROCES WHERE SUBJECTNR = %d AND PRODUKTTYPENR = "
                                  "%d order by procesid"),
                   SubjectID, produkttype),
            ids, -1, true, false);
        // A lone process needs no more than the name of its product type, as there is nothing to
        // tell it apart from.
        if (ids.Count() == 1) {
            List.AddObject(description, new TKeyValue(ids[0], produkttype));
            AddLog(ltDebug, Format(QStringLiteral(" - %d: %s"), ids[0], description));
        } else if (ids.Count() > 1) {
            // With several processes the lowest id is left out and the others are listed, each
            // with its own description in brackets. Ids 10, 14 and 19 give two entries, for 14 and
            // 19.
            for (int i = 1; i < ids.Count(); ++i) {
                const QString line =
                    Format(QStringLiteral("%s (%s)"), description, GetProcesBeschrijving(ids[i], true));
                List.AddObject(line, new TKeyValue(ids[i], produkttype));
                AddLog(ltDebug, Format(QStringLiteral(" - %d: %s"), ids[i], line));
            }
        } else {
            // The types come from PROCES themselves, so an empty id list is not the usual case.
            // The entry is kept, with whatever the widened search finds, which may be -1.
            List.AddObject(description,
                           new TKeyValue(GetProcesID(SubjectID, produkttype, 0, false), produkttype));
        }
    }
}

// Lists the product types for which the subject has a process, limited by the rights of the
// current user. The type id goes into the entry's object, where GetProcesListForSubject reads it.
void TmodDataParent::GetProduktTypeListForSubject(TStringList& List, int SubjectID, bool CheckBestMaatregel)
{
    AddLog(ltDebug, Format(QStringLiteral("GetProduktTypeListForSubject(List: TStrings; SubjectID: %d; "
                                          "CheckBestMaatregel: %s);"),
                           SubjectID, CheckBestMaatregel ? QStringLiteral("true") : QStringLiteral("false")));
    List.Clear();
    const bool bibob = GebruikerHasCode(QStringLiteral("bt21")) == 1;
    // Starts as true so that cpHandhaving is hidden only when the caller asks for the check and
    // the user lacks the right.
    bool maatregel = true;
    // Companies and other subjects have separate rights for this, so the kind of subject decides
    // which code is looked up.
    if (CheckBestMaatregel)
        maatregel = IsBedrijf(SubjectID) ? GebruikerHasCode(QStringLiteral("bt27")) == 1
                                         : GebruikerHasCode(QStringLiteral("pt13")) == 1;
    TQueryHandle q =
        Db().OpenQuery(Format(QStringLiteral("select produkttypeid, beschrijving from produkttype where "
                                             "produkttypeid in (select produkttypenr from proces where "
                                             "subjectnr = %d) order by produkttypeid"),
                              SubjectID));
    AddLog(ltDebug, QStringLiteral("Adding:"));
    for (q->First(); !q->Eof(); q->Next()) {
        const int id = FindFieldInteger(q->CurrentRecord(), QStringLiteral("PRODUKTTYPEID"));
        // These two types depend on a right; other types pass without a test.
        if ((id == cpBibob && !bibob) || (id == cpHandhaving && !maatregel))
            continue;
        const QString description = FindFieldString(q->CurrentRecord(), QStringLiteral("BESCHRIJVING"));
        List.AddObject(description, IntegerToObject(id));
        AddLog(ltDebug, Format(QStringLiteral(" - %d: %s"), id, description));
    }
}

// Demands exactly one row and throws otherwise, so callers do not have to test for a missing type.
int TmodDataParent::GetProduktTypeNrFromProcesID(int ProcesID)
{
    TQueryHandle q = Db().OpenQuery(
        Format(QStringLiteral("SELECT PRODUKTTYPENR FROM PROCES WHERE PROCESID = %d"), ProcesID));
    if (q->RecordCount() != 1)
        throw Exception(QStringLiteral("Cannot find (one single) proces..."));
    return q->Value(0).toInt();
}

int TmodDataParent::GetGebruikerID(int ProcesID)
{
    return Db().GetInteger(
        Format(QStringLiteral("SELECT GEBRUIKERNR FROM PROCES WHERE PROCESID = %d"), ProcesID), -1);
}

// The process lookup may widen to another group or product type, so the name can belong to the
// handler of a different process of the same subject. Without a process, -1 is passed down through
// both calls.
QString TmodDataParent::GetBehandelendAmbtenaar(int SubjectID, int ProdukttypeNr)
{
    const int proces = GetProcesID(SubjectID, ProdukttypeNr, 0, false);
    return GetGebruikerNaam(GetGebruikerID(proces));
}

// Tries up to three sources and keeps the first that is not empty: the user's description of the
// case, the step description of the process, then the registration number. The last one is used
// only when UseRegistratienummer is set, so without it the result can be empty.
QString TmodDataParent::GetProcesBeschrijving(int ProcesID, bool UseRegistratienummer)
{
    const int zaak = GetZaakID(ProcesID);
    QString result =
        Db().GetText(Format(QStringLiteral("select userdescription from zaak where zaakid=%d"), zaak));
    if (result.isEmpty()) {
        TQueryHandle q = Db().OpenQuery(
            Format(QStringLiteral("select aanvraagdatum, stapbeschrijving from proces where procesid = %d"),
                   ProcesID));
        // The step description counts only when the process has an application date; without one
        // the search moves on to the registration number.
        if (!q->IsEmpty() && !q->FieldByName(QStringLiteral("AANVRAAGDATUM")).isNull())
            result = FindFieldString(q->CurrentRecord(), QStringLiteral("STAPBESCHRIJVING"));
    }
    if (result.isEmpty() && UseRegistratienummer)
        result = GetRegistratieNummer(zaak);
    return result;
}

// Takes the state row with the lowest stateid, since procesnr is the same for every row selected.
// A process without a state row is an exception here, whereas GetProcesID reads the same edge with
// -1 as fallback.
int TmodDataParent::GetEdgeByProcesID(int ProcesID)
{
    TQueryHandle q = Db().OpenQuery(Format(
        QStringLiteral("select edgenr from state where procesnr = %d order by procesnr, stateid"), ProcesID));
    if (q->IsEmpty())
        throw Exception(Format(QStringLiteral("Proces met id %d niet gevonden in state"), ProcesID));
    return q->Value(0).toInt();
}

// Goes from the edge to its start step, from there to the workflow, and then to the edge that
// enters that workflow. Example: edge 12 starts at step 5 of workflow A, and edge 3 has no start
// step and ends at a step of A, so 12 gives 3.
int TmodDataParent::GetStartEdgeID(int EdgeID)
{
    const int startstep =
        Db().GetInteger(Format(QStringLiteral("select startstepnr from edge where edgeid = %d"), EdgeID), -1);
    // With -1 there is no step to follow, so the edge is returned as its own start. An unknown
    // edge of -1 thus stays -1, which GetProcesID tests for.
    if (startstep == -1)
        return EdgeID;
    const QString workflow =
        Db().GetText(Format(QStringLiteral("select workflow from step where stepid = %d"), startstep));
    // COALESCE on both sides makes a NULL workflow equal to an empty one; a plain comparison would
    // not match NULL. If several edges enter the workflow, the lowest id wins.
    return Db().GetInteger(
        QStringLiteral("SELECT EDGEID FROM EDGE WHERE (STARTSTEPNR IS NULL OR STARTSTEPNR = 0) AND "
                       "ENDSTEPNR IN (SELECT STEPID FROM STEP WHERE COALESCE(WORKFLOW, '') = "
                       "COALESCE(:workflow, '')) ORDER BY EDGEID"),
        {{QStringLiteral("workflow"), workflow}}, -1);
}

// Throws when the process has no state row, because GetEdgeByProcesID does.
int TmodDataParent::GetStartEdgeIDByProcesID(int ProcesID)
{
    return GetStartEdgeID(GetEdgeByProcesID(ProcesID));
}

QString TmodDataParent::GetWorkflowByEdgeID(int EdgeID)
{
    TQueryHandle q = Db().OpenQuery(
        Format(QStringLiteral("select startstepnr, endstepnr from edge where edgeid = %d"), EdgeID));
    if (q->IsEmpty())
        throw Exception(Format(QStringLiteral("Edge met id %d niet gevonden"), EdgeID));
    int step = FindFieldInteger(q->CurrentRecord(), QStringLiteral("STARTSTEPNR"));
    // An edge that enters a workflow has no start step, so its end step supplies the workflow
    // instead. Zero and negative values both count as no step.
    if (step <= 0)
        step = FindFieldInteger(q->CurrentRecord(), QStringLiteral("ENDSTEPNR"));
    q.Close();
    return GetWorkflowByStepID(step);
}

QString TmodDataParent::GetWorkflowByStepID(int StepID)
{
    TQueryHandle q =
        Db().OpenQuery(Format(QStringLiteral("select workflow from step where stepid = %d"), StepID));
    // An unknown step throws, while a step whose workflow is NULL gives an empty string. The two
    // cases stay distinct for the caller.
    if (q->IsEmpty())
        throw Exception(Format(QStringLiteral("Step met id %d niet gevonden"), StepID));
    return q->Value(0).toString();
}

// Deletes a process with its dependent rows and its case. Without Force, deleting a process of
// group 0 takes along every process of the same subject and product type; a process of another
// group goes alone. The subject itself stays.
void TmodDataParent::DeleteProces(int ProcesID, bool Force, bool DoCommit)
{
    AddLog(ltDebug, Format(QStringLiteral("TmodDataParent.DeleteProces(const ProcesID: %d; Force: %s)"),
                           ProcesID, Force ? QStringLiteral("true") : QStringLiteral("false")));
    int subject = -1, produkttype = -1, groep = -1;
    {
        TQueryHandle q = Db().OpenQuery(
            Format(QStringLiteral("SELECT SUBJECTNR, PRODUKTTYPENR, GROEPNR FROM PROCES WHERE PROCESID = %d"),
                   ProcesID));
        if (!q->IsEmpty()) {
            subject = FindFieldInteger(q->CurrentRecord(), QStringLiteral("SUBJECTNR"));
            produkttype = FindFieldInteger(q->CurrentRecord(), QStringLiteral("PRODUKTTYPENR"));
            groep = FindFieldInteger(q->CurrentRecord(), QStringLiteral("GROEPNR"));
        }
    }
    // groep still holds its starting value when no row was found. Deleting an unknown process is
    // then a silent no-op, without a commit.
    if (groep == -1)
        return;
    TIntegerList ids;
    // Example: 10 is in group 0 and 14 in group 2, for the same subject and type. Deleting 14
    // removes 14; deleting 10 removes both; deleting 10 with Force removes 10 alone and leaves 14
    // without its base.
    if (Force || groep != 0)
        ids.Add(ProcesID);
    else
        Db().GetIntegerList(Format(QStringLiteral("select procesid from proces where subjectnr =%d and "
                                                  "produkttypenr=%d order by procesid"),
                                   subject, produkttype),
                            ids, -1, true, false);
    // One unit: a failure leaves every process as it was, and the commit comes once at the end.
    AsOneUnit(QStringLiteral("jovik_deleteproces"), [&] {
        for (int id : ids) {
            // The rows that point to the process through PROCESNR go before the PROCES row, so
            // none is left referring to a missing process. A new table with such a column has to
            // be added here.
            for (const char* table : {"SIGNAL", "VLAGHISTORIE", "STATE", "TERMIJN", "BESCHDN"})
                Db().ExecuteSQLStatement(Format(QStringLiteral("DELETE FROM %s WHERE PROCESNR=%d"),
                                                QString::fromLatin1(table), id));
            // The case is looked up while the PROCES row still exists; that row is deleted last.
            DeleteZaak(GetLopendZaakID(id), false);
            Db().ExecuteSQLStatement(Format(QStringLiteral("DELETE FROM PROCES WHERE PROCESID=%d"), id));
        }
    });
    // With DoCommit false the deletion remains part of the caller's transaction, and the caller
    // must commit it.
    if (DoCommit)
        Db().CommitRetaining();
}

// Translates the edge code into the name of a setting and reads its value for the given area.
// Types or codes without a setting of their own get 8.
int TmodDataParent::GetMaxBehandeltijd(const QString& EdgeCode, int GebiedID)
{
    AddLog(ltDebug,
           Format(QStringLiteral("TmodDataParent.GetMaxBehandeltijd(EdgeCode: %s; GebiedID: %d): Integer"),
                  EdgeCode, GebiedID));
    QString code;
    // The call returns the product type and fills code, which types 20 and 28 need to choose their
    // setting.
    const int produkttype = EdgeCodeToProduktType(EdgeCode, code);
    static const QStringList apvCodes{"kap", "rest", "vwk",  "demo", "prom", "lcht", "stpl",
                                      "vnt", "tras", "rclm", "kans", "lgpl", "pvow", "nzml",
                                      "gld", "prkr", "vrkr", "brnd", "wnkl"};
    QString setting;
    switch (produkttype) {
    case 3: setting = QStringLiteral("max_behandeltijd_ex"); break;
    case 4: setting = QStringLiteral("max_behandeltijd_vt"); break;
    case 5:
    case 26: setting = QStringLiteral("max_behandeltijd_aw"); break;
    case 9: setting = QStringLiteral("max_behandeltijd_a35"); break;
    case 10:
    case 27: setting = QStringLiteral("max_behandeltijd_os"); break;
    case 20:
        // The code becomes part of the setting name, so kap gives max_behandeltijd_kap_apv. A code
        // outside the list leaves the name empty and ends at the default.
        if (apvCodes.contains(code))
            setting = QStringLiteral("max_behandeltijd_") + code + QStringLiteral("_apv");
        break;
    case 22: setting = QStringLiteral("max_behandeltijd_melding_evn"); break;
    case 23: setting = QStringLiteral("max_behandeltijd_vv"); break;
    case 24: setting = QStringLiteral("max_behandeltijd_si"); break;
    case 28:
        if (code == QLatin1String("bz5"))
            setting = QStringLiteral("max_behandeltijd_incf_bz");
        break;
    case 30: setting = QStringLiteral("max_behandeltijd_gs"); break;
    // These types are known but have no setting. They are listed so that the default branch can
    // reject an unknown number; a new product type must be added to this switch or the method
    // throws.
    case 1:
    case 2:
    case 6:
    case 7:
    case 8:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 21:
    case 25:
    case 29:
    case 31:
    case 32:
    case 33: break;
    default:
        throw Exception(QStringLiteral("Onbekend ProdukttypeNr ontvangen in GetProdukttypeCompactString."));
    }
    const int result = setting.isEmpty() ? 8 : Ini().IntInstellingByName(Db(), setting, GebiedID);
    AddLog(ltDebug,
           Format(QStringLiteral("TmodDataParent.GetMaxBehandeltijd(EdgeCode: %s; GebiedID: %d): %d"),
                  EdgeCode, GebiedID, result));
    return result;
}

// Adds one row to the flag history, marked as set and dated now. It does not commit, so the row
// becomes permanent with the caller's transaction.
void TmodDataParent::SaveActionIntoHistory(int ProcesID, TDateTime Deadline, const QString& AText,
                                           const QString& Code)
{
    const TDatabaseType dt = Db().DatabaseType();
    Db().ExecuteSQLStatement(
        QStringLiteral("INSERT INTO VLAGHISTORIE (VLAGHISTORIEID, PROCESNR, GEZET, DATUM, DEADLINE, CODE, "
                       "BESCHRIJVING) VALUES ") +
            Format(QStringLiteral("(%s, %d, 1, %s, %s, :code, :tekst)"),
                   NextKeySQL(QStringLiteral("GEN_VLAGHISTORIEID"), 1, dt), ProcesID,
                   DateTimeToSQL(Now(), dt), DateTimeToSQL(Deadline, dt)),
        {{QStringLiteral("code"), Code.left(20)}, {QStringLiteral("tekst"), AText.left(300)}});
}

// Collects the earliest step deadline and the earliest end term over the subject's processes and
// stores both on the SUBJECT row with a message. Call it after states or terms have changed, since
// the row holds a copy that does not follow by itself.
void TmodDataParent::UpdateSubjectMelding(int SubjectID, const QString& Melding)
{
    TDateTime step = 0, eind = 0;
    int edge = -1, produkttype = -1;
    {
        // States on an edge without a start step are left out, so a process that is still on its
        // entry edge adds neither a deadline nor an end term.
        TQueryHandle q = Db().OpenQuery(Format(
            QStringLiteral(
                "select entity, procesnr, produkttypenr, edgenr, deadline, proces.eindtermijn from state, "
                "proces where entity = %d and procesnr = procesid and edgenr not in (select edgeid from "
                "edge where startstepnr is null or startstepnr = 0) order by stateid"),
            SubjectID));
        for (q->First(); !q->Eof(); q->Next()) {
            const QSqlRecord* r = q->CurrentRecord();
            const TDateTime deadline = GetFieldDateTime(r, QStringLiteral("DEADLINE"));
            const TDateTime termijn = GetFieldDateTime(r, QStringLiteral("EINDTERMIJN"));
            // Zero means nothing found yet, so a row is accepted until a real deadline turns up;
            // after that only an earlier one replaces it. Deadlines 0, 20, 15 and 0 end at 15.
            // Edge and product type move along with the deadline, so they describe the same row.
            if (step == 0 || (deadline > 0 && deadline < step)) {
                step = deadline;
                edge = FindFieldInteger(r, QStringLiteral("EDGENR"));
                produkttype = FindFieldInteger(r, QStringLiteral("PRODUKTTYPENR"));
            }
            // The end term is tracked separately, so the two dates can come from different
            // processes.
            if (eind == 0 || (termijn > 0 && termijn < eind))
                eind = termijn;
        }
    }
    QString message = Melding;
    // A message from the caller takes precedence. Otherwise the text comes from the edge chosen
    // above, and without any such edge the message stays empty.
    if (message.isEmpty() && edge != -1)
        message = Db().GetText(Format(QStringLiteral("select dlmessage from edge where edgeid = %d"), edge));
    if (step > 0)
        AddLog(ltDebug, Format(QStringLiteral("Deadline step komt uit %s."), GetProduktType(produkttype)));
    const TDatabaseType dt = Db().DatabaseType();
    // The update runs even when nothing was found, so old dates and an old message do not linger
    // on the subject.
    Db().ExecuteSQLStatement(
        Format(QStringLiteral("UPDATE SUBJECT SET DDDEADLINESTEP = %s, DDDEADLINEEND = %s, "
                              "MELDING = :melding WHERE SUBJECTID = %d"),
               DateTimeToSQLOrNull1905(step, dt), DateTimeToSQLOrNull1905(eind, dt), SubjectID),
        {{QStringLiteral("melding"), message.left(255)}});
}

// A subject counts as a company when a BEDRIJF row refers to it. GetProduktTypeListForSubject uses
// this to choose which right to check.
bool TmodDataParent::IsBedrijf(int SubjectID)
{
    return Db().GetInteger(
               Format(QStringLiteral("select count(*) from bedrijf where subjectnr = %d"), SubjectID), 0) > 0;
}
