// TmodHistory: the application history (the snapshot that holds the state from before an
// application), the restore of a snapshot into the live rows and the deletion of snapshots.
#include "domain/dmHistory.h"

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/qordblib.h"

namespace {

QString BoolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Turns NULL into an empty string, so callers can compare and bind text without a test of their
// own. Where NULL and empty must be told apart, as for NAAM in RestoreInfo or PRODUKTTYPENR in
// RestoreInto, the caller tests the field itself before relying on this text.
QString TextOf(const QVariant& value)
{
    return value.isNull() ? QString() : FieldValueToString(value);
}

} // namespace

// Makes sure the state from before the application is kept once. Without a current snapshot one is
// taken and IsInAanvraag comes back true; with one already there the flag comes back false and at
// most documents are added to it. So the answer says whether this call started the history, not
// whether the subject is in an application.
void TmodHistory::MakeTempHistory(int SubjectID, int ProduktTypeNr, bool& IsInAanvraag, bool DoCommit)
{
    IsInAanvraag = false;
    const int bedrijf = BedrijfVanSubject(SubjectID);
    // A subject without a company cannot have a snapshot, so it takes the same path as a company
    // that has no current one.
    const int huidig = bedrijf > 0 ? HuidigeMomentopname(bedrijf) : -1;
    if (huidig == -1) {
        SaveToHistoryForAanvraag(SubjectID, ProduktTypeNr, DoCommit);
        IsInAanvraag = true;
        return;
    }
    // A subject with a current snapshot is in an application.
    Db().ExecuteSQLStatement(
        Format(QStringLiteral("update subject set isinaanvraag = 1 where subjectid=%d"), SubjectID));
    TIntegerList processen;
    FFrame.GetProcesses(SubjectID, ProduktTypeNr, processen);
    // With fewer than three processes the documents of this product type are added to the existing
    // snapshot, and the commit of the flag set above is left to that call. It gets as far as its
    // own commit because the current snapshot was just found. With three or more, the commit has
    // to happen here.
    if (processen.Count() < 3)
        SaveDocumentsToHistoryForAanvraag(SubjectID, ProduktTypeNr, DoCommit);
    else if (DoCommit)
        Db().CommitRetaining();
}

// Starts the application state in one unit: snapshot, flag on the subject, and the mark that makes
// the snapshot the current one. The commit stays outside the unit, so a caller with a wider
// transaction can pass DoCommit false.
void TmodHistory::SaveToHistoryForAanvraag(int SubjectID, int ProduktTypeNr, bool DoCommit)
{
    AddLog(ltStandard,
           Format(QStringLiteral(
                      "TmodHistory.SaveToHistoryForAanvraag(SubjectID: %d; ProduktTypeNr: %d; DoCommit: %s)"),
                  SubjectID, ProduktTypeNr, BoolText(DoCommit)));
    FFrame.AsOneUnit(QStringLiteral("jovik_historyaanvraag"), [&] {
        const int ges = SaveToHistory(SubjectID, ProduktTypeNr);
        Db().ExecuteSQLStatement(
            Format(QStringLiteral("update subject set isinaanvraag = 1 where subjectid = %d"), SubjectID));
        // SaveToHistory answers -1 for a subject without a company. The subject is then still
        // flagged as in an application, but there is no snapshot row to mark.
        if (ges > 0)
            Db().ExecuteSQLStatement(
                Format(QStringLiteral("update ges_bedrijf set huidig = 1 where ges_bedrijfid = %d"), ges));
    });
    if (DoCommit)
        Db().CommitRetaining();
}

void TmodHistory::SaveDocumentsToHistoryForAanvraag(int SubjectID, int ProduktTypeNr, bool DoCommit)
{
    AddLog(ltStandard,
           Format(QStringLiteral(
                      "TmodHistory.SaveDocumentsToHistoryForAanvraag(SubjectID: %d; ProduktTypeNr: %d)"),
                  SubjectID, ProduktTypeNr));
    // Both early returns leave before the commit, so a caller that has pending work of its own can
    // count on DoCommit only when the company has a current snapshot.
    const int bedrijf = BedrijfVanSubject(SubjectID);
    if (bedrijf <= 0)
        return;
    const int ges = HuidigeMomentopname(bedrijf);
    if (ges == -1)
        return;
    FFrame.AsOneUnit(QStringLiteral("jovik_historydocumenten"),
                     [&] { SaveDocuments(SubjectID, ProduktTypeNr, ges); });
    if (DoCommit)
        Db().CommitRetaining();
}

// Makes the application's state the real one. No snapshot of the company stays current, and the
// live subject fields are copied into their org_ columns, which is where a later restore takes
// them from. The snapshots themselves are kept.
void TmodHistory::SaveToHistoryForReal(int SubjectID, bool DoCommit)
{
    AddLog(ltStandard, Format(QStringLiteral("TmodHistory.SaveToHistoryForReal(SubjectID: %d)"), SubjectID));
    const int bedrijf = BedrijfVanSubject(SubjectID);
    if (bedrijf > 0)
        Db().ExecuteSQLStatement(
            Format(QStringLiteral("update ges_bedrijf set huidig = 0 where bedrijfnr = %d"), bedrijf));
    Db().ExecuteSQLStatement(
        Format(QStringLiteral(
                   "update subject set org_naam = naam, org_telefoon=telefoonnummer, org_contactpersoon = "
                   "contactpersoon, org_subjectsoortnr=subjectsoortnr,  org_subjectsoort=subjectsoort, "
                   "isinaanvraag = 0 where subjectid=%d"),
               SubjectID));
    if (DoCommit)
        Db().CommitRetaining();
}

// Undoes an application: the snapshot is copied into the live rows and then removed, and the
// subject gets its org_ values back. The subject update also runs when there is no current
// snapshot, which is how a subject without a company leaves the application state.
void TmodHistory::RestoreHistory(int SubjectID, bool DoCommit)
{
    AddLog(ltStandard, Format(QStringLiteral("TmodHistory.RestoreHistory(SubjectID: %d)"), SubjectID));
    FFrame.AsOneUnit(QStringLiteral("jovik_restorehistory"), [&] {
        const int bedrijf = BedrijfVanSubject(SubjectID);
        const int ges = bedrijf > 0 ? HuidigeMomentopname(bedrijf) : -1;
        if (ges != -1) {
            // The copy has to come before the deletion, since RestoreInto reads the GES_ rows that
            // DeleteGesBedrijf removes.
            RestoreInto(ges, bedrijf, SubjectID);
            DeleteGesBedrijf(ges);
            Db().ExecuteSQLStatement(
                Format(QStringLiteral("update ges_bedrijf set huidig = 0 where bedrijfnr = %d"), bedrijf));
        }
        // This runs after RestoreInto because that also writes name, telephone and contact person
        // to the subject, taken from the company snapshot. The org_ values are meant to win; of
        // the snapshot's subject fields only plaats remains.
        Db().ExecuteSQLStatement(
            Format(QStringLiteral(
                       "update subject set naam = org_naam, telefoonnummer = org_telefoon, contactpersoon = "
                       "org_contactpersoon, subjectsoortnr = org_subjectsoortnr, subjectsoort = "
                       "org_subjectsoort, isinaanvraag = 0 where subjectid=%d"),
                   SubjectID));
    });
    if (DoCommit)
        Db().CommitRetaining();
}

void TmodHistory::RestoreAndRememberHistory(int SubjectID, int ProduktTypeNr)
{
    AddLog(ltStandard,
           Format(QStringLiteral("TmodHistory.RestoreAndRememberHistory(SubjectID: %d; ProduktTypeNr: %d)"),
                  SubjectID, ProduktTypeNr));
    // The key of the current snapshot is fetched before anything changes, because
    // SaveToHistoryForReal clears the mark by which it is found. Without a current snapshot the
    // method ends here, with nothing written and nothing committed.
    const int bedrijf = BedrijfVanSubject(SubjectID);
    const int ges = bedrijf > 0 ? HuidigeMomentopname(bedrijf) : -1;
    if (ges == -1)
        return;
    // One user action: the confirm, the new snapshot and the restore commit together or not at all.
    FFrame.AsOneUnit(QStringLiteral("jovik_restoreremember"), [&] {
        // The org_ values are read into memory first. SaveToHistoryForReal overwrites those
        // columns with the application's values, and after that the old ones could no longer be
        // read from the subject.
        TSqlParams org;
        {
            TQueryHandle q = Db().OpenQuery(
                Format(QStringLiteral("select org_naam, org_telefoon, org_contactpersoon, org_subjectsoort, "
                                      "org_subjectsoortnr from subject where subjectid = %d"),
                       SubjectID));
            const QSqlRecord* row = q->CurrentRecord();
            // A missing subject row gives null values, which become empty texts and a NULL number
            // instead of a failing read.
            const auto field = [&](int i) { return row ? row->value(i) : QVariant(); };
            org = {{QStringLiteral("naam"), TextOf(field(0))},
                   {QStringLiteral("telefoon"), TextOf(field(1))},
                   {QStringLiteral("contactpersoon"), TextOf(field(2))},
                   {QStringLiteral("soort"), TextOf(field(3))},
                   {QStringLiteral("soortnr"), HistoryValue(hkNumber, field(4))}};
        }
        // The order of these three calls matters. The first ends the application state, the second
        // takes a snapshot while the live rows still hold the application's data, and only then
        // does the restore overwrite them. The old snapshot is read by its key and stays in the
        // tables, no longer marked as current.
        SaveToHistoryForReal(SubjectID, false);
        SaveToHistory(SubjectID, ProduktTypeNr);
        RestoreInto(ges, bedrijf, SubjectID);
        // Live and org_ columns get the same values, so both hold the state from before the
        // application. Without this the org_ columns would keep what SaveToHistoryForReal put
        // there, and a later RestoreHistory would bring the application's name back.
        Db().ExecuteSQLStatement(
            Format(QStringLiteral(
                       "update subject set naam = :naam, org_naam = :naam, telefoonnummer = :telefoon, "
                       "org_telefoon = :telefoon, contactpersoon = :contactpersoon, org_contactpersoon = "
                       ":contactpersoon, subjectsoortnr = :soortnr, org_subjectsoortnr = :soortnr, "
                       "subjectsoort = :soort, org_subjectsoort = :soort where subjectid = %d"),
                   SubjectID),
            org);
    });
    Db().CommitRetaining();
}

// --- The restore --------------------------------------------------------------------

void TmodHistory::RestoreInto(int Ges_BedrijfID, int BedrijfID, int SubjectID)
{
    // The company row is updated in place and keeps its key, so BedrijfID can serve as the parent
    // key for the child rows that are inserted below. The snapshot is only read here; whether it
    // is deleted afterwards is up to the caller.
    RestoreBedrijf(Ges_BedrijfID, BedrijfID, SubjectID);
    const QString bedrijfKey = QStringLiteral("BEDRIJFNR");
    const QString subjectKey = QStringLiteral("SUBJECTNR");
    // The statement text must hold exactly one %d, which takes the id.
    const auto exec = [&](const char* sql, int id) {
        Db().ExecuteSQLStatement(Format(QString::fromLatin1(sql), id));
    };
    // Copies the selected history rows into the live table of the pair. The callback supplies the
    // columns that cannot come from the history row, such as the live parent key or a number
    // looked up by name. Nothing is deleted here, so live rows that should be replaced must be
    // gone beforehand or they end up next to the copies.
    const auto copyBack = [&](THistoryTableID id, const QString& select,
                              const std::function<TSqlParams(const QSqlRecord&)>& fixed) {
        TQueryHandle q = Db().OpenQuery(select);
        for (q->First(); !q->Eof(); q->Next()) {
            const QSqlRecord row = *q->CurrentRecord();
            InsertCopy(id, false, fixed(row), row);
        }
    };
    const auto ofBedrijf = [&](const QSqlRecord&) -> TSqlParams { return {{bedrijfKey, BedrijfID}}; };

    // Terraces, each with its times on the new terrace.
    exec("DELETE FROM TERRASOPTIJDEN WHERE TERRASNR IN (SELECT TERRASID FROM TERRAS WHERE BEDRIJFNR = %d)",
         BedrijfID);
    // Terraces go after their opening times, because the statement above finds those times through
    // the terrace rows.
    exec("delete from terras where bedrijfnr = %d", BedrijfID);
    {
        TQueryHandle terrassen = Db().OpenQuery(Format(
            QStringLiteral("SELECT * FROM GES_TERRAS WHERE GES_BEDRIJFNR = %d ORDER BY NUMMER, GES_TERRASID"),
            Ges_BedrijfID));
        for (terrassen->First(); !terrassen->Eof(); terrassen->Next()) {
            const QSqlRecord terras = *terrassen->CurrentRecord();
            // The terrace gets a new key, and its times must point to that one instead of the
            // snapshot's. If GES_TERRASID 12 comes back as terrace 40, the times stored under
            // GES_TERRASNR 12 are inserted with TERRASNR 40.
            const int nieuw = InsertCopy(htTerras, false, {{bedrijfKey, BedrijfID}}, terras);
            copyBack(htTerrasTijden,
                     Format(QStringLiteral("SELECT * FROM GES_TEROPTIJDEN WHERE GES_TERRASNR = %d ORDER BY "
                                           "GES_TEROPTIJDENID"),
                            GetFieldInteger(&terras, QStringLiteral("GES_TERRASID"), -1)),
                     [&](const QSqlRecord&) -> TSqlParams {
                         return {{QStringLiteral("TERRASNR"), nieuw}};
                     });
        }
    }
    exec("delete from lokaliteit where bedrijfnr = %d", BedrijfID);
    copyBack(
        htLokaliteit,
        Format(QStringLiteral("SELECT * FROM GES_LOK WHERE GES_BEDRIJFNR = %d ORDER BY NUMMER, GES_LOKID"),
               Ges_BedrijfID),
        ofBedrijf);
    exec("delete from BEDRIJFOPTIJDEN where bedrijfnr = %d", BedrijfID);
    copyBack(htBedrijfTijden,
             Format(QStringLiteral(
                        "SELECT * FROM GES_BEDOPTIJDEN WHERE GES_BEDRIJFNR = %d ORDER BY GES_BEDOPTIJDENID"),
                    Ges_BedrijfID),
             ofBedrijf);
    RestoreRollen(Ges_BedrijfID, SubjectID);
    exec("delete from ontheffing where subjectnr = %d", SubjectID);
    copyBack(htOntheffing,
             Format(QStringLiteral(
                        "SELECT * FROM GES_ONTHEFFING WHERE GES_BEDRIJFNR = %d ORDER BY GES_ONTHEFFINGID"),
                    Ges_BedrijfID),
             [&](const QSqlRecord& row) -> TSqlParams {
                 // The snapshot keeps the type as text while the live row needs its number. A row
                 // without a type is looked up as a plain "ontheffing".
                 QString type = TextOf(row.value(QStringLiteral("TYPEONTHEFFING")));
                 if (type.isEmpty())
                     type = QStringLiteral("ontheffing");
                 return {{subjectKey, SubjectID},
                         {QStringLiteral("TYPEONTHEFFINGNR"), FFrame.GetOntheffingFromBeschrijving(type)}};
             });
    // Live documents stay; the snapshot's come back beside them.
    copyBack(
        htDocument,
        Format(QStringLiteral("SELECT * FROM GES_DOCUMENT WHERE GES_BEDRIJFNR = %d ORDER BY GES_DOCUMENTID"),
               Ges_BedrijfID),
        [&](const QSqlRecord& row) -> TSqlParams {
            // The process number is looked up again for the subject and product type instead of
            // being taken from the snapshot. A snapshot row without a product type counts as
            // cpDrankHoreca; the test is on NULL itself, so it does not depend on the -1 default.
            // Every restored document is put at step 1.
            int produkttype = GetFieldInteger(&row, QStringLiteral("PRODUKTTYPENR"), -1);
            if (row.value(QStringLiteral("PRODUKTTYPENR")).isNull())
                produkttype = cpDrankHoreca;
            return {{subjectKey, SubjectID},
                    {QStringLiteral("PROCESNR"), FFrame.GetProcesID(SubjectID, produkttype, 0, false)},
                    {QStringLiteral("STAPNR"), 1}};
        });
    RestoreInfo(Ges_BedrijfID, SubjectID);
    exec("delete from speelauto where bedrijfnr = %d", BedrijfID);
    {
        // The snapshot knows an operator by name only, so the names are mapped to keys once,
        // before the machines are copied. Rows come in key order and a name already present is not
        // replaced, so of two operators with the same name the lowest key is used.
        QHash<QString, int> exploitanten;
        TQueryHandle q =
            Db().OpenQuery(QStringLiteral("SELECT EXPLOITANTID, NAAM FROM EXPLOITANT ORDER BY EXPLOITANTID"));
        for (q->First(); !q->Eof(); q->Next()) {
            const QString naam = TextOf(q->Value(1));
            if (!naam.isEmpty() && !exploitanten.contains(naam))
                exploitanten.insert(naam, int(FieldValueToInt64(q->Value(0))));
        }
        q.Close();
        copyBack(htSpeelautomaat,
                 Format(QStringLiteral(
                            "SELECT * FROM GES_SPEELAUTO WHERE GES_BEDRIJFNR = %d ORDER BY GES_SPEELAUTOID"),
                        Ges_BedrijfID),
                 [&](const QSqlRecord& row) -> TSqlParams {
                     // Only the exact text "kansspeelautomaat" gives type 1; another text, or none
                     // at all, gives type 2.
                     TSqlParams fixed = {{bedrijfKey, BedrijfID},
                                         {QStringLiteral("SPEELAUTOTYPENR"),
                                          TextOf(row.value(QStringLiteral("SPEELAUTOTYPE"))) ==
                                                  QStringLiteral("kansspeelautomaat")
                                              ? 1
                                              : 2}};
                     const auto found =
                         exploitanten.constFind(TextOf(row.value(QStringLiteral("EXPLOITANT"))));
                     // For an operator name that no longer exists the column is left out of the
                     // fixed values, and the machine is still restored.
                     if (found != exploitanten.constEnd())
                         fixed.append({QStringLiteral("EXPLOITANTNR"), *found});
                     return fixed;
                 });
    }
    exec("delete from SCHENKTIJDEN where bedrijfnr = %d", BedrijfID);
    copyBack(htSchenktijden,
             Format(QStringLiteral("SELECT * FROM GES_SCHENKTIJDEN WHERE GES_BEDRIJFNR = %d ORDER BY "
                                   "GES_SCHENKTIJDENID"),
                    Ges_BedrijfID),
             ofBedrijf);
    // Permits, each after its appendices.
    exec("delete from vergunning where subjectnr = %d", SubjectID);
    TQueryHandle vergunningen = Db().OpenQuery(Format(
        QStringLiteral("SELECT * FROM GES_VERGUNNING WHERE GES_BEDRIJFNR = %d ORDER BY VERLENINGDATUM, "
                       "GES_VERGUNNINGID"),
        Ges_BedrijfID));
    for (vergunningen->First(); !vergunningen->Eof(); vergunningen->Next()) {
        // A copy that can be changed, since the product type number may have to be filled in
        // before the permit is inserted.
        QSqlRecord vergunning = *vergunningen->CurrentRecord();
        const QVariant zaak = vergunning.value(QStringLiteral("ZAAKNR"));
        // Live appendices are tied to a permit by case number, so deleting the permits above does
        // not select them. They are removed per case number here, otherwise the copies would
        // double them. A permit without a case number skips the deletion, but its appendices are
        // still copied.
        if (!zaak.isNull())
            exec("delete from aanhangsel where VERG_ZAAKNR = %d", int(FieldValueToInt64(zaak)));
        copyBack(htAanhangsel,
                 Format(QStringLiteral("SELECT * FROM GES_AANHANGSEL WHERE GES_VERGUNNINGNR = %d ORDER BY "
                                       "GES_AANHANGSELID"),
                        GetFieldInteger(&vergunning, QStringLiteral("GES_VERGUNNINGID"), -1)),
                 [](const QSqlRecord&) -> TSqlParams { return {}; });
        // Snapshots from before the number was kept carry only the product type's name.
        if (vergunning.value(QStringLiteral("PRODUKTTYPENR")).isNull())
            vergunning.setValue(
                QStringLiteral("PRODUKTTYPENR"),
                FFrame.GetProduktTypeID(TextOf(vergunning.value(QStringLiteral("PRODUKTTYPE")))));
        InsertCopy(htVergunning, false, {{subjectKey, SubjectID}}, vergunning);
    }
}

// Writes the snapshot's company fields over the live company and carries name, place, telephone
// and contact person on to the subject. When the snapshot row does not exist, both are left as
// they are.
void TmodHistory::RestoreBedrijf(int Ges_BedrijfID, int BedrijfID, int SubjectID)
{
    TQueryHandle q = Db().OpenQuery(
        Format(QStringLiteral("SELECT * FROM GES_BEDRIJF WHERE GES_BEDRIJFID = %d"), Ges_BedrijfID));
    if (q->IsEmpty())
        return;
    const QSqlRecord row = *q->CurrentRecord();
    q.Close();
    const TSchemaTable* bedrijf = Schema().Table(QStringLiteral("BEDRIJF"));
    QStringList sets;
    TSqlParams params;
    // Adds one assignment and its parameter together, so the two lists stay in step. The parameter
    // is named after the count so far: the first column becomes "= :v0", the second "= :v1".
    const auto set = [&](const QString& name, const QVariant& value) {
        const QString param = QStringLiteral("v%1").arg(params.size());
        sets << name + QStringLiteral(" = :") + param;
        params.append({param, value});
    };
    // AsNumber overrides the schema's kind, so such a column is bound as a number whatever type
    // BEDRIJF gives it. For the others the kind comes from the schema, which must therefore know
    // the column.
    for (const THistoryColumn& column : HistoryColumns(HistoryTable(htBedrijf), false))
        set(column.Name,
            HistoryValue(column.AsNumber ? hkNumber : HistoryKindOf(bedrijf->Column(column.Name)->Kind),
                         row.value(column.Name)));
    set(QStringLiteral("ONDERNEMINGSVORMNR"),
        FFrame.GetIDOndernemingsvorm(TextOf(row.value(QStringLiteral("ONDERNEMINGSVORM")))));
    set(QStringLiteral("ONDERNEMINGSTYPENR"),
        FFrame.GetIDOndernemingstype(TextOf(row.value(QStringLiteral("ONDERNEMINGSTYPE")))));
    set(QStringLiteral("RECHTSVORMNR"),
        FFrame.GetIDRechtsvorm(TextOf(row.value(QStringLiteral("RECHTSVORM")))));
    // Legal form, enterprise form and enterprise type are stored in the snapshot as text; the
    // three numbers added above are looked up from that text at the moment of the restore.
    Db().ExecuteSQLStatement(Format(QStringLiteral("UPDATE BEDRIJF SET %s WHERE BEDRIJFID = %d"),
                                    sets.join(QStringLiteral(", ")), BedrijfID),
                             params);
    // The contact person comes from the company's AANVRAAGNAAM. Both restore methods afterwards
    // overwrite name, telephone and contact person with the org_ values, so changes to those three
    // here do not show in their result.
    Db().ExecuteSQLStatement(
        Format(
            QStringLiteral("update subject set naam = :naam, plaats = :plaats, telefoonnummer = :telefoon, "
                           "contactpersoon = :contactpersoon where subjectid = %d"),
            SubjectID),
        {{QStringLiteral("naam"), TextOf(row.value(QStringLiteral("NAAM")))},
         {QStringLiteral("plaats"), TextOf(row.value(QStringLiteral("PLAATS")))},
         {QStringLiteral("telefoon"), TextOf(row.value(QStringLiteral("TELEFOONNUMMER")))},
         {QStringLiteral("contactpersoon"), TextOf(row.value(QStringLiteral("AANVRAAGNAAM")))}});
}

void TmodHistory::RestoreRollen(int Ges_BedrijfID, int SubjectID)
{
    // The roles of now go to the person history before the snapshot's roles replace them.
    TIntegerList personen;
    Db().GetIntegerList(
        Format(QStringLiteral("select distinct(persoonnr) from rolpersoon where subjectnr = %d "
                              "order by persoonnr"),
               SubjectID),
        personen, -1, true, false);
    // History first, then deletion: SaveToHistoryPersoon needs the roles still in place to record
    // that they end now. The list holds a person once, even with several roles, and the deletion
    // takes all roles of that person for this subject in one go.
    for (int persoon : personen) {
        SaveToHistoryPersoon(SubjectID, -1, persoon);
        Db().ExecuteSQLStatement(
            Format(QStringLiteral("DELETE FROM ROLPERSOON WHERE PERSOONNR = %d AND SUBJECTNR = %d"), persoon,
                   SubjectID));
    }
    TQueryHandle q = Db().OpenQuery(Format(
        QStringLiteral(
            "select * from ges_rolpersoon where ges_bedrijfnr = %d order by persoonnr, produkttypenr, rolnr"),
        Ges_BedrijfID));
    for (q->First(); !q->Eof(); q->Next()) {
        const QSqlRecord* row = q->CurrentRecord();
        // The subject is the one being restored, not a value from the snapshot row. Only the start
        // date is carried over; no end date is written. An empty number or date is bound as NULL.
        Db().ExecuteSQLStatement(
            QStringLiteral(
                "insert into rolpersoon (persoonnr, rolnr, produkttypenr, subjectnr, startdd) values "
                "(:persoon, :rol, :produkttype, :subject, :start)"),
            {{QStringLiteral("persoon"), HistoryValue(hkNumber, row->value(QStringLiteral("PERSOONNR")))},
             {QStringLiteral("rol"), HistoryValue(hkNumber, row->value(QStringLiteral("ROLNR")))},
             {QStringLiteral("produkttype"),
              HistoryValue(hkNumber, row->value(QStringLiteral("PRODUKTTYPENR")))},
             {QStringLiteral("subject"), SubjectID},
             {QStringLiteral("start"), HistoryValue(hkDateTime, row->value(QStringLiteral("STARTDD")))}});
    }
}

void TmodHistory::RestoreInfo(int Ges_BedrijfID, int SubjectID)
{
    Db().ExecuteSQLStatement(
        Format(QStringLiteral("delete from subjectinfo where subjectnr = %d"), SubjectID));
    const int gebied = FFrame.GetGebiedID(SubjectID);
    TQueryHandle q = Db().OpenQuery(
        Format(QStringLiteral("SELECT * FROM GES_INFO WHERE GES_BEDRIJFNR = %d"), Ges_BedrijfID));
    for (q->First(); !q->Eof(); q->Next()) {
        const QSqlRecord* row = q->CurrentRecord();
        const QString hoofdstuk = TextOf(row->value(QStringLiteral("HOOFDSTUK")));
        const QString onderdeel = TextOf(row->value(QStringLiteral("ONDERDEEL")));
        QString naam = TextOf(row->value(QStringLiteral("NAAM")));
        QString tekst = TextOf(row->value(QStringLiteral("INFOTEXT")));
        // Snapshots from before name and text were kept apart hold them joined in ONDERDEEL.
        if (row->value(QStringLiteral("NAAM")).isNull()) {
            // The text starts two places after the first comma, past the comma and the space.
            // "Terras, 20 m2" has its comma at index 6, so the name is "Terras" and the text, from
            // index 8, is "20 m2". Without a comma the whole value is the name and the empty text
            // makes it a yes/no item.
            const int comma = onderdeel.indexOf(u',');
            naam = comma < 0 ? onderdeel : onderdeel.left(comma);
            tekst = comma < 0 ? QString() : onderdeel.mid(comma + 2);
        }
        AddLog(ltDebug, QStringLiteral("Hoofdstuk: ") + hoofdstuk);
        AddLog(ltDebug, QStringLiteral("Onderdeel: ") + onderdeel);
        AddLog(ltDebug, QStringLiteral("Naam: ") + naam);
        AddLog(ltDebug, QStringLiteral("Tekst: ") + tekst);
        if (hoofdstuk == QStringLiteral("APV informatie"))
            continue;
        ZetExtraInfo(SubjectID, gebied, hoofdstuk, naam, tekst);
    }
}

// Works in three steps: find or make the chapter in the area, find or make the item in that
// chapter, then write the subject's row for the item. Chapter and item names are compared in lower
// case, so a difference in capitals does not create a second one.
void TmodHistory::ZetExtraInfo(int SubjectID, int GebiedID, const QString& Hoofdstuk, const QString& Naam,
                               const QString& Tekst)
{
    const bool withText = !Tekst.isEmpty();
    // Here -1 means not found. The order by makes the choice fixed when an area has the same
    // chapter twice.
    int chapter = Db().GetInteger(
        Format(QStringLiteral(
                   "select infochapterid from infochapter where lower(chapter) = :chapter and gebiednr = %d "
                   "order by infochapterid"),
               GebiedID),
        {{QStringLiteral("chapter"), Hoofdstuk.toLower()}}, -1);
    if (chapter == -1) {
        // The new chapter is placed after the highest sequence number of all areas together, not
        // just this one: with 7 as the highest it gets 8.
        const int volgnummer = Db().GetInteger(QStringLiteral("select max(volgnummer) from infochapter"), -1);
        chapter = Db().GetAnyID(QStringLiteral("GEN_INFOCHAPTERID"));
        Db().ExecuteSQLStatement(
            Format(QStringLiteral(
                       "insert into infochapter (infochapterid, chapter, gebiednr, volgnummer) values (%d, "
                       ":chapter, %d, %d)"),
                   chapter, GebiedID, volgnummer + 1),
            {{QStringLiteral("chapter"), Hoofdstuk}});
    }
    int info = Db().GetInteger(
        Format(
            QStringLiteral(
                "select infoid from info where infochapternr = %d and lower(name) = :name order by infoid"),
            chapter),
        {{QStringLiteral("name"), Naam.toLower()}}, -1);
    // Whether an item carries text is decided only when it is made. An item that already exists
    // keeps its own setting, even if this call brings a text for it.
    if (info == -1) {
        info = Db().GetAnyID(QStringLiteral("GEN_INFOID"));
        const int volgnummer = Db().GetInteger(QStringLiteral("select max(volgnummer) from info"), -1);
        Db().ExecuteSQLStatement(
            Format(QStringLiteral(
                       "insert into info (infoid, infochapternr, name, withtext, volgnummer) values (%d, %d, "
                       ":name, %d, %d)"),
                   info, chapter, withText ? 1 : 0, volgnummer + 1),
            {{QStringLiteral("name"), Naam}});
    }
    // A yes/no item is set by its row alone.
    const TSqlParams tekst = {{QStringLiteral("tekst"), Tekst.left(255)}};
    // The subject keeps one row per item, so a second call for the same item replaces the text.
    // The text is cut to 255 characters in both branches, and a yes/no item gets an empty one.
    if (Db().CountRecord(
            Format(QStringLiteral("select count(subjectnr) from subjectinfo where subjectnr = %d and "
                                  "infonr = %d"),
                   SubjectID, info)) > 0)
        Db().ExecuteSQLStatement(
            Format(QStringLiteral("update subjectinfo set infotext = :tekst where subjectnr = %d "
                                  "and infonr = %d"),
                   SubjectID, info),
            tekst);
    else
        Db().ExecuteSQLStatement(
            Format(QStringLiteral(
                       "insert into subjectinfo (subjectnr, infonr, infotext) values (%d, %d, :tekst)"),
                   SubjectID, info),
            tekst);
}

// --- Deleting snapshots ---------------------------------------------------------------

void TmodHistory::DeleteGesBedrijf(int Ges_BedrijfID)
{
    // The id is filled in once, so a statement added here must hold exactly one %d.
    const auto exec = [&](const char* sql) {
        Db().ExecuteSQLStatement(Format(QString::fromLatin1(sql), Ges_BedrijfID));
    };
    // Appendices carry no company key and are found through their permits, so they must go before
    // the permits do. In the other order the subselect would come up empty and the appendices
    // would stay behind.
    exec("DELETE FROM GES_AANHANGSEL WHERE GES_VERGUNNINGNR IN (SELECT GES_VERGUNNINGID FROM GES_VERGUNNING "
         "WHERE "
         "GES_BEDRIJFNR = %d)");
    exec("DELETE FROM GES_VERGUNNING WHERE GES_BEDRIJFNR=%d");
    exec("DELETE FROM GES_SPEELAUTO WHERE GES_BEDRIJFNR=%d");
    exec("DELETE FROM GES_ONTHEFFING WHERE GES_BEDRIJFNR=%d");
    exec("DELETE FROM GES_PERSOON WHERE GES_BEDRIJFNR=%d");
    // The same holds for terrace times, which can only be found while the terraces exist.
    exec("DELETE FROM GES_TEROPTIJDEN WHERE GES_TERRASNR IN (SELECT GES_TERRASID FROM GES_TERRAS WHERE "
         "GES_BEDRIJFNR "
         "= %d)");
    exec("DELETE FROM GES_TERRAS WHERE GES_BEDRIJFNR = %d");
    exec("DELETE FROM GES_BEDOPTIJDEN WHERE GES_BEDRIJFNR=%d");
    exec("DELETE FROM GES_SCHENKTIJDEN WHERE GES_BEDRIJFNR=%d");
    exec("DELETE FROM GES_LOK WHERE GES_BEDRIJFNR=%d");
    exec("DELETE FROM GES_LODWANGSOM WHERE GES_BEDRIJFNR=%d");
    exec("DELETE FROM GES_INFO WHERE GES_BEDRIJFNR=%d");
    exec("DELETE FROM GES_ROLPERSOON WHERE GES_BEDRIJFNR=%d");
    exec("DELETE FROM GES_DOCUMENT WHERE GES_BEDRIJFNR=%d");
    // The snapshot's own row goes last, after the rows that refer to it by GES_BEDRIJFNR.
    exec("DELETE FROM GES_BEDRIJF WHERE GES_BEDRIJFID=%d");
}

// Removes the snapshots of a company, current or not, and leaves the live company and the
// subject's application flag alone.
void TmodHistory::DeleteFromHistory(int BedrijfID, bool DoCommit)
{
    TIntegerList snapshots;
    // The keys are collected before the first deletion, so the loop does not read from a table it
    // is emptying.
    Db().GetIntegerList(QStringLiteral("SELECT GES_BEDRIJFID FROM GES_BEDRIJF WHERE BEDRIJFNR=") +
                            QString::number(BedrijfID) + QStringLiteral(" ORDER BY GES_BEDRIJFID"),
                        snapshots, -1, true, false);
    // One unit around the loop, so the snapshots are deleted together. With no snapshots it does
    // nothing, but a requested commit still follows.
    FFrame.AsOneUnit(QStringLiteral("jovik_deletehistory"), [&] {
        for (int ges : snapshots)
            DeleteGesBedrijf(ges);
    });
    if (DoCommit)
        Db().CommitRetaining();
}
