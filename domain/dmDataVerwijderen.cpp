// TmodData: the delete cascades of companies, subpersons and their subjects, removing persons
// from a subject (hidden or deleted for good), and closing a subject's cases at the outside
// case and document systems.
#include "domain/dmData.h"

#include "common/Clock.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/qorlib.h"
#include "domain/dmHistory.h"
#include "domain/uCouplingServices.h"

namespace {

// Builds the SQL text only; the caller runs it. Going through PERSOON gives a person with several
// roles once, and drops roles whose person no longer exists.
QString PersonenVanSubject(int SubjectID)
{
    return Format(
        QStringLiteral("SELECT PERSOONID FROM PERSOON WHERE PERSOONID IN (SELECT PERSOONNR FROM ROLPERSOON "
                       "WHERE SUBJECTNR = %d) ORDER BY PERSOONID"),
        SubjectID);
}

} // namespace

// --- The cascades ---------------------------------------------------------------------------

void TmodData::DeleteBedrijf(int SubjectID, int BedrijfID)
{
    AddLog(ltDebug, Format(QStringLiteral("TmodData.DeleteBedrijf(SubjectID: %d; BedrijfID: %d)"), SubjectID,
                           BedrijfID));
    // Area and path pairs gathered while the rows still exist. The folders are removed only after
    // the commit, because a rollback cannot bring files back.
    QList<QPair<int, QString>> folders;
    // One unit, committed once: a failure half-way leaves the company whole, history included.
    AsOneUnit(QStringLiteral("jovik_deletebedrijf"), [&] {
        History().DeleteFromHistory(BedrijfID, false);
        const auto exec = [this](const QString& sql) { Db().ExecuteSQLStatement(sql); };
        // The table name is pasted into the statement, so this helper is for the fixed names
        // below, not for input.
        const auto perBedrijf = [&](const char* tabel) {
            exec(Format(QStringLiteral("DELETE FROM %s WHERE BEDRIJFNR=%d"), QString::fromLatin1(tabel),
                        BedrijfID));
        };
        perBedrijf("DAGENREGELING");
        // SHV_LOKALITEIT is matched through LOKALITEIT, so it must go before the loop below
        // empties LOKALITEIT. The other way round the subselect would find nothing and these rows
        // would stay behind.
        exec(Format(
            QStringLiteral("DELETE FROM SHV_LOKALITEIT WHERE LOKALITEITNR IN (SELECT LOKALITEITID FROM "
                           "LOKALITEIT WHERE BEDRIJFNR=%d)"),
            BedrijfID));
        for (const char* tabel : {"LOKALITEIT", "SPEELAUTO", "HANDHAVING", "BEDRIJFOPTIJDEN"})
            perBedrijf(tabel);
        // The same order as for the localities: the opening times are found through TERRAS, which
        // the next loop clears.
        exec(Format(
            QStringLiteral("DELETE FROM TERRASOPTIJDEN WHERE TERRASNR IN (SELECT TERRASID FROM TERRAS WHERE "
                           "BEDRIJFNR = %d)"),
            BedrijfID));
        // Clearing GES_ROLPERSOON here also matters for the persons: DeletePersoonRows hides a
        // person who still has a history role, so roles of this company must be gone before
        // DeleteSubjectRows runs.
        for (const char* tabel :
             {"TERRAS", "BEDRIJF_INST", "BIBOB", "GES_ROLPERSOON", "SCHENKTIJDEN", "BEDRIJFZNPANDEIGENAAR"})
            perBedrijf(tabel);
        exec(Format(QStringLiteral("DELETE FROM BEDRIJF WHERE BEDRIJFID=%d"), BedrijfID));
        DeleteSubjectRows(SubjectID, folders);
    });
    Db().CommitRetaining();
    RemoveFolders(folders);
}

void TmodData::DeleteSubPersoon(int SubjectID, int SubPersoonID)
{
    AddLog(ltDebug, Format(QStringLiteral("TmodData.DeleteSubPersoon(SubjectID: %d; SubPersoonID: %d)"),
                           SubjectID, SubPersoonID));
    QList<QPair<int, QString>> folders;
    AsOneUnit(QStringLiteral("jovik_deletesubpersoon"), [&] {
        // The BSN is looked up by the subperson's id, so this has to come before the SUBPERSOON
        // row is deleted. Without a BSN there is nothing to cancel by, and the deletion simply
        // goes on.
        if (Ini().InstellingIsJa(Db(), QStringLiteral("gba_service_aan"), 1)) {
            const QString bsn = GetBsnBySubPersoonID(SubPersoonID);
            if (!bsn.isEmpty())
                CouplingServices().StUFbg->PersoonAbonnementOpzeggen(bsn);
        }
        Db().ExecuteSQLStatement(
            Format(QStringLiteral("DELETE FROM SUBPERSOONOPADRES WHERE SUBPERSOONNR=%d"), SubPersoonID));
        Db().ExecuteSQLStatement(
            Format(QStringLiteral("DELETE FROM SUBPERSOON WHERE SUBPERSOONID=%d"), SubPersoonID));
        // No history role may name the subperson that goes.
        Db().ExecuteSQLStatement(
            Format(QStringLiteral("DELETE FROM GES_ROLPERSOON WHERE SUBPERSOONNR=%d"), SubPersoonID));
        // Comes after the history roles above are gone, so that they no longer count when
        // DeletePersoonRows decides between hiding and deleting the subject's persons.
        DeleteSubjectRows(SubjectID, folders);
    });
    Db().CommitRetaining();
    RemoveFolders(folders);
}

void TmodData::DeleteSubjectRows(int SubjectID, QList<QPair<int, QString>>& Folders)
{
    // Area and path are looked up by the subject's id, so both are read before any row goes and
    // used only at the end.
    const int gebied = GetGebiedID(SubjectID);
    const QString map = GetSubjectPath(SubjectID);
    const auto exec = [this](const QString& sql) { Db().ExecuteSQLStatement(sql); };
    // This is subselect text, not a list of ids: each statement that uses it evaluates it afresh.
    // CONTROLE must therefore keep its rows until all three deletes below have run.
    const QString controles =
        Format(QStringLiteral("(SELECT CONTROLEID FROM CONTROLE WHERE SUBJECTNR=%d)"), SubjectID);
    exec(QStringLiteral("DELETE FROM OVERTREDING WHERE CONTROLENR IN ") + controles);
    exec(QStringLiteral("DELETE FROM BESTMAATREGELVMRK WHERE CONTROLENR IN ") + controles);
    // A measure can name a control in two columns. A match in either one is enough to remove it,
    // hence the second pass.
    exec(QStringLiteral("DELETE FROM BESTMAATREGELVMRK WHERE CONTROLENROPHEFFING IN ") + controles);
    // What hangs from the subject's processes goes with them.
    const QString processen =
        Format(QStringLiteral("(SELECT PROCESID FROM PROCES WHERE SUBJECTNR=%d)"), SubjectID);
    // These tables are reached through PROCES, so they come before the loop that deletes PROCES
    // itself.
    for (const char* tabel : {"SIGNAL", "VLAGHISTORIE", "STATE", "TERMIJN"})
        exec(Format(QStringLiteral("DELETE FROM %s WHERE PROCESNR IN %s"), QString::fromLatin1(tabel),
                    processen));
    // Catches the STATE rows that carry the subject in ENTITY, whether or not they belonged to one
    // of its processes.
    exec(Format(QStringLiteral("DELETE FROM STATE WHERE ENTITY=%d"), SubjectID));
    // PROCES and CONTROLE are in this list, so a new table that is found through either of them
    // belongs above this loop.
    for (const char* tabel :
         {"ADVIES", "PROCES", "LOBESTUURSDWANG", "HOOFDEVENT", "INTERNEBETROKKENE", "VERGUNNING",
          "LODWANGSOM", "LEGES", "ONTHEFFING", "BESCHDN", "DOCUMENT", "AANTEKENING", "SUBJECTINFO",
          "GES_TERMIJN", "SHV_SUBJECT", "CONTROLE", "TOEZICHT", "STUFBGWIJZIGING"})
        exec(Format(QStringLiteral("DELETE FROM %s WHERE SUBJECTNR=%d"), QString::fromLatin1(tabel),
                    SubjectID));
    // Must run before the ROLPERSOON delete below: PersonenVanSubject finds the persons through
    // those roles, and with the roles gone it would return nobody.
    DeletePersonenRows(SubjectID, Folders);
    // Roles of persons that no longer exist, and persons kept elsewhere that named this subject.
    exec(Format(QStringLiteral("DELETE FROM ROLPERSOON WHERE SUBJECTNR=%d"), SubjectID));
    // A person kept this way has no subject any more. CleanPersonenTabel in the history module
    // later deletes such persons once they have neither a history role nor a current one.
    exec(Format(QStringLiteral("UPDATE PERSOON SET SUBJECTNR = NULL WHERE SUBJECTNR=%d"), SubjectID));
    // The ids are read into a list first, so that no query on ZAAK is open while DeleteZaak works
    // on the cases.
    TIntegerList zaken;
    Db().GetIntegerList(
        Format(QStringLiteral("select zaakid from zaak where subjectnr = %d order by zaakid"), SubjectID),
        zaken, -1, true, false);
    for (int zaak : zaken)
        DeleteZaak(zaak, false);
    // The subject goes last, because the steps above still look things up by it, such as the area
    // in DeletePersonenRows.
    exec(Format(QStringLiteral("DELETE FROM SUBJECT WHERE SUBJECTID=%d"), SubjectID));
    Folders.append({gebied, map});
}

void TmodData::DeletePersonen(int SubjectID)
{
    // If an exception leaves the unit, RemoveFolders is not reached and the documents stay with
    // their rows.
    QList<QPair<int, QString>> folders;
    AsOneUnit(QStringLiteral("jovik_deletepersonen"), [&] { DeletePersonenRows(SubjectID, folders); });
    RemoveFolders(folders);
}

void TmodData::DeletePersonenRows(int SubjectID, QList<QPair<int, QString>>& Folders)
{
    // Read in full before the first deletion, because handling a person can remove the very
    // ROLPERSOON rows this query reads.
    TIntegerList personen;
    Db().GetIntegerList(PersonenVanSubject(SubjectID), personen, -1, true, false);
    const int gebied = GetGebiedID(SubjectID);
    for (int persoon : personen)
        DeletePersoonRows(gebied, persoon, SubjectID, Folders);
}

void TmodData::DeletePersoon(int GebiedID, int PersoonID, int SubjectID)
{
    QList<QPair<int, QString>> folders;
    AsOneUnit(QStringLiteral("jovik_deletepersoon"),
              [&] { DeletePersoonRows(GebiedID, PersoonID, SubjectID, folders); });
    RemoveFolders(folders);
}

void TmodData::DeletePersoonRows(int GebiedID, int PersoonID, int SubjectID,
                                 QList<QPair<int, QString>>& Folders)
{
    // One reason is enough to hide rather than delete: the area remembers its persons, history
    // names the person, or another subject uses them. For example, removing person 7 from subject
    // 12 while a role at subject 15 exists gives a count of 1, so the person is only hidden.
    if (Ini().InstellingIsJa(Db(), QStringLiteral("onthoud_personen"), GebiedID) ||
        PersoonIsReferencedByHistory(PersoonID) || PersoonIsUsedBySubjectOtherThan(PersoonID, SubjectID))
        HidePersoon(PersoonID, SubjectID, true);
    else
        ReallyDeletePersoonRows(PersoonID, Folders);
}

void TmodData::DeletePersoonFromSubject(int PersoonID, int SubjectID)
{
    AddLog(ltDebug, Format(QStringLiteral("DeletePersoonFromSubject(PersoonID: %d; SubjectID: %d)"),
                           PersoonID, SubjectID));
    // Goes through the same choice as DeletePersoonRows, so the person may still exist afterwards.
    // The caller need not know the area; it is taken from the subject.
    DeletePersoon(GetGebiedID(SubjectID), PersoonID, SubjectID);
}

void TmodData::ReallyDeletePersoon(int PersoonID)
{
    // Skips the checks of DeletePersoonRows, so the caller must already know that nobody needs the
    // person. ForgetPersonen settles that by counting the roles in both role tables first.
    QList<QPair<int, QString>> folders;
    AsOneUnit(QStringLiteral("jovik_reallydeletepersoon"),
              [&] { ReallyDeletePersoonRows(PersoonID, folders); });
    RemoveFolders(folders);
}

bool TmodData::GbaServiceErgensAan()
{
    // A person is not tied to one area here, so one area with the service on is enough. The search
    // stops at the first one; without areas the answer is false.
    TIntegerList gebieden;
    Db().GetIntegerList(QStringLiteral("select gebiedid from gebied order by gebiedid"), gebieden, -1, true,
                        false);
    for (int gebied : gebieden)
        if (Ini().InstellingIsJa(Db(), QStringLiteral("gba_service_aan"), gebied))
            return true;
    return false;
}

void TmodData::ReallyDeletePersoonRows(int PersoonID, QList<QPair<int, QString>>& Folders)
{
    // The BSN must be fetched while the PERSOON row is still there. A person without a BSN skips
    // only this step, not the deletion.
    if (GbaServiceErgensAan()) {
        const QString bsn = GetBsnByPersoonID(PersoonID);
        if (!bsn.isEmpty())
            CouplingServices().StUFbg->PersoonAbonnementOpzeggen(bsn);
    }
    const QString id = QString::number(PersoonID);
    const auto exec = [this](const QString& sql) { Db().ExecuteSQLStatement(sql); };
    // Everything that refers to the person goes before the PERSOON row itself, so that no row is
    // left naming a person who is gone.
    exec(QStringLiteral("DELETE FROM ROLPERSOON WHERE PERSOONNR = ") + id);
    exec(QStringLiteral("DELETE FROM GES_ROLPERSOON WHERE PERSOONNR = ") + id);
    exec(QStringLiteral("DELETE FROM KIND WHERE PERSOONNR=") + id);
    exec(QStringLiteral("DELETE FROM DOCUMENTP WHERE PERSOONNR=") + id);
    exec(QStringLiteral("DELETE FROM SHV_PERSOON WHERE PERSOONNR=") + id);
    // No Bibob row, legal person or holder may point at the person that goes.
    exec(QStringLiteral("DELETE FROM BIBOBPERS WHERE PERSOONNR=") + id);
    // The other person stays and only loses the reference, which becomes -1 rather than NULL. Each
    // column is handled on its own: when person 7 goes, a row with RECHTSPERSOONNR 7 and
    // VOLMACHTNR 9 ends with -1 and 9.
    for (const char* kolom : {"RECHTSPERSOONNR", "VOLMACHTNR"})
        exec(Format(QStringLiteral("UPDATE PERSOON SET %s = -1 WHERE %s = %d"), QString::fromLatin1(kolom),
                    QString::fromLatin1(kolom), PersoonID));
    exec(Format(QStringLiteral("UPDATE GES_PERSOON SET RECHTSPERSOONNR = -1 WHERE RECHTSPERSOONNR = %d"),
                PersoonID));
    exec(QStringLiteral("DELETE FROM PERSOON WHERE PERSOONID=") + id);
    // The person can have a folder in each area, so one entry per area is noted. Nothing is
    // removed from disk here; that waits for RemoveFolders.
    TIntegerList gebieden;
    Db().GetIntegerList(QStringLiteral("select gebiedid from gebied order by gebiedid"), gebieden, -1, true,
                        false);
    for (int gebied : gebieden)
        Folders.append({gebied, GetPersoonMap(gebied, PersoonID)});
}

void TmodData::RemoveFolders(const QList<QPair<int, QString>>& Folders)
{
    // Only below the area's absolute document root; a folder that cannot go stays.
    for (const auto& [gebied, map] : Folders) {
        // The try sits inside the loop, so a folder that fails is logged and the next one still
        // gets its turn. The rows are already deleted by now, so an error here must not stop the
        // caller.
        try {
            DeleteDocumentFolder(gebied, map);
        } catch (const Exception& e) {
            AddLog(ltError, e.Message());
        }
    }
}

bool TmodData::PersoonIsReferencedByHistory(int PersoonID)
{
    // Counts roles over all companies, subpersons and snapshots, not just those of the subject at
    // hand. A query without a value counts as 0, so as not referenced.
    return Db().GetInteger(
               Format(QStringLiteral("select count(persoonnr) from ges_rolpersoon where persoonnr = %d"),
                      PersoonID),
               0) > 0;
}

bool TmodData::PersoonIsUsedBySubjectOtherThan(int PersoonID, int SubjectID)
{
    // A role without a subject does not count, since comparing NULL with <> is not true in SQL.
    return Db().GetInteger(
               Format(QStringLiteral("SELECT COUNT(PERSOONNR) FROM ROLPERSOON WHERE PERSOONNR = %d AND "
                                     "SUBJECTNR <> %d"),
                      PersoonID, SubjectID),
               0) > 0;
}

// --- Closing outside cases ------------------------------------------------------------------

void TmodData::BeeindigExterneZaak(int SubjectID)
{
    AddLog(ltDebug, Format(QStringLiteral("TmodData.BeeindigExterneZaak(const SubjectID: %d)"), SubjectID));
    // Errors stop here: they are logged and shown, and the caller gets no sign of them. Code after
    // this call must not assume that the cases are closed.
    try {
        const int gebied = GetGebiedID(SubjectID);
        const bool zsdms = Ini().InstellingIsJa(Db(), QStringLiteral("zsdms_externe_service_aan"), gebied);
        const bool edocs = Ini().InstellingIsJa(Db(), QStringLiteral("edocs_koppeling"), gebied);
        const bool magazijn = Ini().InstellingIsJa(Db(), QStringLiteral("zakenmagazijn_koppeling"), gebied);
        // The documents move before the cases are closed. If moving throws, the closing below is
        // skipped and the cases stay open for a later attempt.
        if (zsdms || edocs)
            CouplingServices().EDocs->MoveAllToDms(SubjectID);
        // With only the edocs coupling on, documents are moved but no case is closed.
        if (zsdms || magazijn)
            SluitExterneZaken(SubjectID);
    } catch (const std::exception& e) {
        const QString text = Format(QStringLiteral("Fout bij afsluiten zaak. Originele foutmelding: %s"),
                                    ExceptionChainText(e, false));
        AddLog(ltError, text);
        UserInteraction().MessageDlg(text, mtError, {mbOK});
    }
}

void TmodData::SluitExterneZaken(int SubjectID)
{
    AddLog(ltDebug, Format(QStringLiteral("TmodData.SluitExterneZaken(SubjectID: %d)"), SubjectID));
    const int gebied = GetGebiedID(SubjectID);
    TIntegerList zaken;
    // Cases already marked as closed are left out, so calling this again takes up only those that
    // did not succeed before.
    Db().GetIntegerList(
        Format(QStringLiteral("select zaakid from zaak where subjectnr = %d and externezaakgesloten = 0 "
                              "order by zaakid"),
               SubjectID),
        zaken, -1, true, false);
    const bool magazijn = Ini().InstellingIsJa(Db(), QStringLiteral("zakenmagazijn_koppeling"), gebied);
    const bool zsdms = Ini().InstellingIsJa(Db(), QStringLiteral("zsdms_externe_service_aan"), gebied);
    // Each case has its own try, so one failure is reported and the others still get closed.
    for (int zaak : zaken) {
        try {
            AddLog(ltDebug, Format(QStringLiteral("Sluit zaak %d"), zaak));
            bool gesloten = false;
            // With both couplings on, the zakenmagazijn wins and the other service is not called.
            // With neither on, nothing is closed and the flag stays 0.
            if (magazijn) {
                // A refused close stays open here, so that the next time tries again.
                gesloten = CouplingServices().Zakenmagazijn->SluitZaak(zaak, Now());
                if (!gesloten)
                    AddLog(ltError,
                           Format(QStringLiteral("Zaak %d is niet gesloten in het zakenmagazijn."), zaak));
            } else if (zsdms) {
                TZsDmsDienst& client = *CouplingServices().ZsDms;
                client.ActualiseerZaakstatus(gebied, zaak, QStringLiteral("AF"),
                                             QString::number(FGebruikernummer));
                QString besluit;
                TDateTime besluitdd = 0;
                {
                    // The inner block ends the query before the service is called below.
                    TQueryHandle q = Db().OpenQuery(
                        Format(QStringLiteral("select besluit, besluitdd from zaak where zaakid=%d"), zaak));
                    if (!q->IsEmpty()) {
                        besluit = FieldValueToString(q->Value(0));
                        // A case without a decision date passes 0 on, the same value that is used
                        // when the row is not found.
                        besluitdd = q->Value(1).isNull() ? 0 : FieldValueToDateTime(q->Value(1));
                    }
                }
                client.UpdateZaak(gebied, zaak, besluit, 0, besluitdd);
                // Reached only when both service calls returned without an exception. If either
                // throws, the case keeps flag 0 and is tried again next time.
                gesloten = true;
            }
            if (gesloten)
                Db().ExecuteSQLStatement(Format(
                    QStringLiteral("update zaak set externezaakgesloten = 1 where zaakid = %d"), zaak));
        } catch (const std::exception& e) {
            const QString text =
                Format(QStringLiteral("TmodData.SluitExterneZaken: %s"), ExceptionChainText(e, false));
            UserInteraction().MessageDlg(text, mtError, {mbOK});
            AddLog(ltError, text);
        }
    }
}

void TmodData::ForgetPersonen(int ForgetAfterYears)
{
    try {
        // Commits what was pending, so that the rollback in the catch below cannot undo work done
        // before this call.
        Db().CommitRetaining();
        // The limit is counted in months back from now: 5 years becomes -60 months.
        const QString grens = DateTimeToSQL(IncMonthEx(-12 * ForgetAfterYears, Now()), Db().DatabaseType());
        // An open role is judged by its start, a closed one by its end. With 5 years, a role begun
        // 9 years ago without an end is old enough; one begun 9 years ago and ended 3 years ago
        // stays. Roles saved with a snapshot have no end date, so they fall under the first rule.
        TQueryHandle oud = Db().OpenQuery(Format(
            QStringLiteral(
                "select * from ges_rolpersoon where ((startdd < %s) and (einddd is null)) or (einddd < %s)"),
            grens, grens));
        AddLog(ltDebug, Format(QStringLiteral("Found %d records"), oud->RecordCount()));
        // Without a dated role past the limit the method ends here, so the undated roles further
        // down are left alone too.
        if (oud->IsEmpty())
            return;
        TIntegerList misschien;
        const auto vergeet = [&](TOraQuery& q) {
            for (q.First(); !q.Eof(); q.Next()) {
                const QSqlRecord* r = q.CurrentRecord();
                const int persoon = GetFieldInteger(r, QStringLiteral("PERSOONNR"), -1);
                // A person can have many old roles but needs to be looked at only once afterwards.
                if (misschien.IndexOf(persoon) < 0) {
                    misschien.Add(persoon);
                    AddLog(ltDebug, Format(QStringLiteral("Add to maybeForget: %d"), persoon));
                }
                // Writes the condition for one column. NULL needs "is null", because "= null"
                // matches no row. For example, role 3 without an end date gives "rolnr = 3" and
                // "einddd is null".
                const auto plek = [&](const char* kolom) {
                    const QVariant v = r->value(QString::fromLatin1(kolom));
                    if (v.isNull() || v.toString().isEmpty())
                        return QStringLiteral("is null");
                    if (v.metaType().id() == QMetaType::QDateTime || v.metaType().id() == QMetaType::QDate)
                        return QStringLiteral("= ") +
                               DateTimeToSQL(FieldValueToDateTime(v), Db().DatabaseType());
                    return QStringLiteral("= ") + QString::number(FieldValueToInt64(v));
                };
                // The row is picked out by the values of eight columns rather than by a key.
                // Identical rows therefore go together at the first delete, and a later delete for
                // the same values finds nothing.
                Db().ExecuteSQLStatement(
                    Format(QStringLiteral(
                               "delete from ges_rolpersoon where rolnr %s and persoonnr %s and produkttypenr "
                               "%s and subpersoonnr %s and bedrijfnr %s and ges_bedrijfnr %s and startdd %s "
                               "and einddd %s"),
                           plek("ROLNR"), plek("PERSOONNR"), plek("PRODUKTTYPENR"), plek("SUBPERSOONNR"),
                           plek("BEDRIJFNR"), plek("GES_BEDRIJFNR"), plek("STARTDD"), plek("EINDDD")));
            }
        };
        {
            // Roles without either date have no age to test, so they are removed whatever the
            // limit is.
            TQueryHandle zonder = Db().OpenQuery(
                QStringLiteral("select * from ges_rolpersoon where (startdd is null) and (einddd is null)"));
            AddLog(ltDebug, Format(QStringLiteral("Found %d records"), zonder->RecordCount()));
            vergeet(*zonder);
        }
        vergeet(*oud);
        oud.Close();
        for (int persoon : misschien) {
            // Counted only after all the old roles are gone. One role left in either table,
            // current or historic, keeps the person.
            int rollen = 0;
            for (const char* tabel : {"ges_rolpersoon", "rolpersoon"})
                rollen +=
                    Db().GetInteger(Format(QStringLiteral("select count(*) from %s where persoonnr = %d"),
                                           QString::fromLatin1(tabel), persoon),
                                    0);
            if (rollen == 0)
                ReallyDeletePersoon(persoon);
        }
    } catch (const std::exception& e) {
        const QString text = FormatExceptionText(QStringLiteral("TmodDataParent.ForgetPersonen"), e, false);
        AddLog(ltError, text);
        UserInteraction().MessageDlg(text, mtError, {mbOK});
        // The rollback can fail too, for instance on a lost connection. Its own try keeps that
        // second error from escaping to the caller.
        try {
            Db().RollbackRetaining();
        } catch (const std::exception& e2) {
            const QString text2 =
                FormatExceptionText(QStringLiteral("TmodDataParent.ForgetPersonen"), e2, false);
            AddLog(ltError, text2);
            UserInteraction().MessageDlg(text2, mtError, {mbOK});
        }
    }
}
