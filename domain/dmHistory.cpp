// TmodHistory: the snapshot of a company into the GES_ tables, the history roles and the
// shared copy rules that the restore (dmHistoryAanvraag.cpp) uses the other way round.
#include "domain/dmHistory.h"

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/qordblib.h"

namespace {

// A null that still knows its type, so that an empty field is handed to the database as a number,
// date or time rather than as an untyped value.
QVariant NullOf(QMetaType type)
{
    return QVariant(type);
}

QString TextOf(const QVariant& value)
{
    return value.isNull() ? QString() : FieldValueToString(value);
}

// A number as the database gives it, or as a text with a decimal comma or point.
QVariant NumberOf(const QVariant& value, bool& empty)
{
    // The empty flag separates "no value" from the number 0, and leaves each caller to choose what
    // an empty field becomes.
    empty = false;
    if (value.isNull()) {
        empty = true;
        return {};
    }
    // Integers and booleans pass straight through. Other types, floating point included, take the
    // route through text below.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool: return value.toLongLong();
    default: break;
    }
    QString text = value.toString().trimmed();
    if (text.isEmpty()) {
        empty = true;
        return {};
    }
    // "12,50" becomes "12.50" and is read as 12.5. Thousands separators are not supported:
    // "1.234,5" turns into "1.234.5" and ends in the exception.
    text.replace(u',', u'.');
    bool ok = false;
    // Whole numbers are tried first, because a large one would lose digits on its way through a
    // double.
    const qint64 whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    const double real = text.toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(value.toString()));
    // A real without a fraction is returned as an integer, so "3,00" gives 3 just as "3" does.
    if (real == double(qint64(real)))
        return qint64(real);
    return real;
}

} // namespace

THistoryKind HistoryKindOf(TSchemaKind kind)
{
    // The ids, references, integers and flags leave the switch and become hkNumber. A schema kind
    // that is not listed here would end up there as well.
    switch (kind) {
    case skDec:
    case skCents:
    case skHundredths: return hkDecimal;
    case skText:
    case skClob:
    case skBlob: return hkText;
    case skDateTime: return hkDateTime;
    case skTime: return hkTime;
    case skId:
    case skFk:
    case skInt:
    case skFlag: break;
    }
    return hkNumber;
}

QVariant HistoryValue(THistoryKind kind, const QVariant& value)
{
    // The kinds differ in what an empty field becomes: a number, date or time stays null, a
    // decimal becomes 0 and a text becomes an empty string. Text that is not a number raises
    // EConvertError from NumberOf.
    bool empty = false;
    switch (kind) {
    case hkNumber: {
        const QVariant number = NumberOf(value, empty);
        return empty ? NullOf(QMetaType::fromType<qlonglong>()) : number;
    }
    case hkDecimal: {
        const QVariant number = NumberOf(value, empty);
        // Here an empty amount is stored as 0, so after copying it can no longer be told from an
        // amount that really was 0.
        return empty ? QVariant(qlonglong(0)) : number;
    }
    case hkText: return TextOf(value);
    case hkDateTime: {
        if (value.isNull() || TextOf(value).trimmed().isEmpty())
            return NullOf(QMetaType::fromType<QDateTime>());
        const TDateTime moment = FieldValueToDateTime(value);
        // The value 0 stands for "no date" in a TDateTime, so it is written as null and not as a
        // real day.
        if (moment == 0)
            return NullOf(QMetaType::fromType<QDateTime>());
        return DateTimeToQDateTime(moment);
    }
    case hkTime: {
        // Midnight is a time like any other; only an empty field stays empty.
        if (value.isNull() || TextOf(value).trimmed().isEmpty())
            return NullOf(QMetaType::fromType<QTime>());
        const QDateTime moment = DateTimeToQDateTime(FieldValueToDateTime(value));
        // Only hours and minutes are kept: 22:30:45 is stored as 22:30.
        return QTime(moment.time().hour(), moment.time().minute());
    }
    }
    return {};
}

// The frame hides persons only with their history kept, which this module writes.
TmodHistory::TmodHistory(TmodDataParent& AFrame, QObject* AOwner) : QObject(AOwner), FFrame(AFrame)
{
    // The frame keeps a function that captures this object, so the hook must not outlive it; the
    // destructor takes it out again.
    FFrame.SetSaveToHistoryPersoon([this](int SubjectID, int GesBedrijfNr, int PersoonID) {
        SaveToHistoryPersoon(SubjectID, GesBedrijfNr, PersoonID);
    });
}

TmodHistory::~TmodHistory()
{
    // Without this the frame could still call into an object that has been destroyed.
    FFrame.SetSaveToHistoryPersoon({});
}

void TmodHistory::AddLog(TLogType ALogType, const QString& AMessage) const
{
    Log().AddLog(ALogType, AMessage);
}

int TmodHistory::BedrijfVanSubject(int SubjectID)
{
    // Gives -1 when the subject has no company, which the callers test with <= 0 or > 0.
    return Db().GetInteger(
        QStringLiteral("select bedrijfid from bedrijf where subjectnr = ") + QString::number(SubjectID), -1);
}

int TmodHistory::HuidigeMomentopname(int BedrijfID)
{
    // The fixed order keeps the choice the same if more than one snapshot should be marked as
    // current. Without one the result is -1.
    return Db().GetInteger(
        Format(QStringLiteral("select ges_bedrijfid from ges_bedrijf where bedrijfnr = %d and huidig = 1 "
                              "order by ges_bedrijfid"),
               BedrijfID),
        -1);
}

void TmodHistory::InsertRow(const QString& Table, const TSqlParams& Fixed,
                            const QList<THistoryColumn>& Columns, const QSqlRecord& Source)
{
    // Table and column names end up in the SQL text itself, so an unknown table or copied column
    // stops here with an assertion. The values travel as parameters.
    const TSchemaTable* table = Schema().Table(Table);
    QorAssert(table != nullptr, QStringLiteral("Onbekende tabel %1").arg(Table));
    QStringList names, values;
    TSqlParams params;
    const auto add = [&](const QString& name, const QVariant& value) {
        // Parameters are numbered by position, so their names do not depend on the columns. With
        // two fixed and three copied columns they run from v0 to v4, and the copied ones start at
        // v2.
        const QString param = QStringLiteral("v%1").arg(params.size());
        names << name;
        values << u':' + param;
        params.append({param, value});
    };
    // Fixed columns are added as given, without conversion or a check against the schema. A column
    // must not be in both lists, or the INSERT would name it twice.
    for (const auto& [name, value] : Fixed)
        add(name, value);
    for (const THistoryColumn& column : Columns) {
        const TSchemaColumn* target = table->Column(column.Name);
        QorAssert(target != nullptr, QStringLiteral("Onbekende kolom %1.%2").arg(Table, column.Name));
        // A column the source query did not select is an error. Passing it on quietly would store
        // an empty value and lose data unnoticed.
        const int field = Source.indexOf(column.Name);
        QorAssert(field >= 0, QStringLiteral("Kolom %1 ontbreekt in de bron van %2").arg(column.Name, Table));
        // The target column decides how a value is converted, not the type the source happens to
        // have. AsNumber overrules the schema for a single column.
        const THistoryKind kind = column.AsNumber ? hkNumber : HistoryKindOf(target->Kind);
        add(column.Name, HistoryValue(kind, Source.value(field)));
    }
    Db().ExecuteSQLStatement(Format(QStringLiteral("INSERT INTO %s (%s) VALUES (%s)"), Table,
                                    names.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))),
                             params);
}

int TmodHistory::InsertCopy(THistoryTableID Table, bool ToHistory, TSqlParams Fixed, const QSqlRecord& Source)
{
    // One routine serves both directions: ToHistory chooses which table of the pair is written,
    // and the column list follows from the same flag.
    const THistoryTable& pair = HistoryTable(Table);
    const TSchemaTable* target = Schema().Table(QString::fromLatin1(ToHistory ? pair.History : pair.Live));
    // The key is drawn from a sequence below, so the target needs exactly one key column and a
    // sequence of its own.
    QorAssert(target != nullptr && target->Key.size() == 1 && !target->Sequence.isEmpty(),
              QStringLiteral("Tabel zonder sleutelreeks: %1").arg(QString::fromLatin1(pair.Live)));
    // The key is known before the insert and returned afterwards, so the caller can hang child
    // rows from the copy. SaveToHistory does this for terraces and permits.
    const int key = Db().GetAnyID(target->Sequence);
    Fixed.prepend({target->Key.first(), key});
    InsertRow(target->Name, Fixed, HistoryColumns(pair, ToHistory), Source);
    return key;
}

// --- Snapshots ---------------------------------------------------------------------

int TmodHistory::SaveToHistory(int SubjectID, int ProduktTypeNr)
{
    AddLog(ltStandard,
           Format(QStringLiteral("TmodHistory.SaveToHistory(SubjectID: %d; ProduktTypeNr: %d): Integer"),
                  SubjectID, ProduktTypeNr));
    // Without a company there is nothing to copy, and -1 tells the caller that no snapshot was
    // made. An exception further on leaves this method, so undoing rows that were already written
    // is up to the caller.
    const int bedrijf = BedrijfVanSubject(SubjectID);
    if (bedrijf <= 0)
        return -1;
    int ges = -1;
    {
        TQueryHandle q =
            Db().OpenQuery(Format(QStringLiteral("SELECT * FROM BEDRIJF WHERE BEDRIJFID = %d"), bedrijf));
        // Copied by value, because the query is closed on the next line while the row is still
        // needed for the lookups and the insert.
        const QSqlRecord row = *q->CurrentRecord();
        q.Close();
        const int vorm = GetFieldInteger(&row, QStringLiteral("ONDERNEMINGSVORMNR"), -1);
        const int type = GetFieldInteger(&row, QStringLiteral("ONDERNEMINGSTYPENR"), -1);
        const int rechtsvorm = GetFieldInteger(&row, QStringLiteral("RECHTSVORMNR"), -1);
        // The descriptions are stored as text next to the copied columns, so the snapshot still
        // reads the same after a lookup table changes. The key that comes back ties all the rows
        // below to this snapshot.
        ges = InsertCopy(htBedrijf, true,
                         {{QStringLiteral("BEDRIJFNR"), bedrijf},
                          {QStringLiteral("SNAPSHOTDD"), DateTimeToQDateTime(Now())},
                          {QStringLiteral("ONDERNEMINGSVORM"), FFrame.GetOndernemingsVormBeschrijving(vorm)},
                          {QStringLiteral("ONDERNEMINGSTYPE"), FFrame.GetOndernemingsTypeBeschrijving(type)},
                          {QStringLiteral("RECHTSVORM"), FFrame.GetRechtsvormBeschrijving(rechtsvorm)}},
                         row);
    }
    const QString gesKey = QStringLiteral("GES_BEDRIJFNR");
    {
        TQueryHandle terrassen = Db().OpenQuery(Format(
            QStringLiteral("SELECT * FROM TERRAS WHERE BEDRIJFNR = %d ORDER BY NUMMER, TERRASID"), bedrijf));
        for (terrassen->First(); !terrassen->Eof(); terrassen->Next()) {
            const QSqlRecord terras = *terrassen->CurrentRecord();
            // The opening times must point at the copied terrace, so its new key is needed before
            // they can be written. They are still read by the live TERRASID.
            const int gesTerras = InsertCopy(htTerras, true, {{gesKey, ges}}, terras);
            TQueryHandle tijden = Db().OpenQuery(Format(
                QStringLiteral("SELECT * FROM TERRASOPTIJDEN WHERE TERRASNR = %d ORDER BY TERRASOPTIJDENID"),
                GetFieldInteger(&terras, QStringLiteral("TERRASID"), -1)));
            for (tijden->First(); !tijden->Eof(); tijden->Next())
                InsertCopy(htTerrasTijden, true, {{QStringLiteral("GES_TERRASNR"), gesTerras}},
                           *tijden->CurrentRecord());
        }
    }
    // Copies each row of a query into the snapshot. The optional function adds columns that have
    // no counterpart in the live row, such as a description looked up elsewhere.
    const auto copyAll = [&](THistoryTableID id, const QString& select,
                             const std::function<TSqlParams(const QSqlRecord&)>& extra = {}) {
        TQueryHandle q = Db().OpenQuery(select);
        for (q->First(); !q->Eof(); q->Next()) {
            const QSqlRecord row = *q->CurrentRecord();
            TSqlParams fixed = {{gesKey, ges}};
            if (extra)
                fixed += extra(row);
            InsertCopy(id, true, fixed, row);
        }
    };
    copyAll(
        htLokaliteit,
        Format(QStringLiteral("SELECT * FROM LOKALITEIT WHERE BEDRIJFNR = %d ORDER BY NUMMER, LOKALITEITID"),
               bedrijf));
    copyAll(htBedrijfTijden,
            Format(QStringLiteral(
                       "SELECT * FROM BEDRIJFOPTIJDEN WHERE BEDRIJFNR = %d ORDER BY BEDRIJFOPTIJDENID"),
                   bedrijf));
    copyAll(htSchenktijden,
            Format(QStringLiteral("SELECT * FROM SCHENKTIJDEN WHERE BEDRIJFNR = %d ORDER BY SCHENKTIJDENID"),
                   bedrijf));
    // The -1 stands for all persons of the subject. Passing the snapshot's key makes these roles
    // part of it, instead of roles that end now.
    SaveToHistoryPersoon(SubjectID, ges, -1);
    copyAll(htOntheffing,
            Format(QStringLiteral("SELECT * FROM ONTHEFFING WHERE SUBJECTNR = %d ORDER BY ONTHEFFINGID"),
                   SubjectID),
            [&](const QSqlRecord& row) -> TSqlParams {
                const QVariant type = row.value(QStringLiteral("TYPEONTHEFFINGNR"));
                QString description;
                if (!type.isNull())
                    description = Db().GetText(Format(
                        QStringLiteral("SELECT BESCHRIJVING FROM TYPEONTHEFFING WHERE TYPEONTHEFFINGID = %d"),
                        int(FieldValueToInt64(type))));
                // Covers both an exemption without a type and a type whose description is missing
                // or empty, so the snapshot has a readable name in either case.
                if (description.isEmpty())
                    description = QStringLiteral("ontheffing");
                return {{QStringLiteral("TYPEONTHEFFING"), description}};
            });
    SaveInfo(SubjectID, ges);
    // Unlike the other steps, this one also takes the rows out of the live table, so a second
    // snapshot will not find the same documents again.
    SaveDocuments(SubjectID, ProduktTypeNr, ges);
    copyAll(
        htSpeelautomaat,
        Format(QStringLiteral("SELECT * FROM SPEELAUTO WHERE BEDRIJFNR = %d ORDER BY SPEELAUTOID"), bedrijf),
        [&](const QSqlRecord& row) -> TSqlParams {
            const int exploitant = GetFieldInteger(&row, QStringLiteral("EXPLOITANTNR"), -1);
            return {
                {QStringLiteral("SPEELAUTOTYPE"),
                 GetFieldInteger(&row, QStringLiteral("SPEELAUTOTYPENR"), -1) == 1
                     ? QStringLiteral("kansspeelautomaat")
                     : QStringLiteral("behendigheidsautomaat")},
                {QStringLiteral("EXPLOITANT"),
                 Db().GetText(Format(QStringLiteral("SELECT NAAM FROM EXPLOITANT WHERE EXPLOITANTID = %d"),
                                     exploitant))}};
        });
    {
        TQueryHandle vergunningen = Db().OpenQuery(
            Format(QStringLiteral(
                       "SELECT * FROM VERGUNNING WHERE SUBJECTNR = %d ORDER BY VERLENINGDATUM, VERGUNNINGID"),
                   SubjectID));
        for (vergunningen->First(); !vergunningen->Eof(); vergunningen->Next()) {
            const QSqlRecord vergunning = *vergunningen->CurrentRecord();
            const int produkttype = GetFieldInteger(&vergunning, QStringLiteral("PRODUKTTYPENR"), -1);
            const int module = GetFieldInteger(&vergunning, QStringLiteral("APVMODULENR"), -1);
            QString naam;
            // The name comes from a different place for each product type. For cpNachtOntheffing
            // the module number makes the difference: 1 gives the morning name, anything else the
            // night name.
            if (produkttype == cpAPV)
                naam = FFrame.GetAPVModuleNaam(module);
            else if (produkttype == cpNachtOntheffing)
                naam = module == 1 ? QStringLiteral("Ochtendontheffing") : QStringLiteral("Nachtontheffing");
            else
                naam = FFrame.GetProduktType(produkttype);
            const int gesVergunning = InsertCopy(
                htVergunning, true, {{gesKey, ges}, {QStringLiteral("PRODUKTTYPE"), naam}}, vergunning);
            const QVariant zaak = vergunning.value(QStringLiteral("ZAAKNR"));
            // Annexes are found through the case number, so a permit without a case has none to
            // copy. Its own copy has already been written.
            if (zaak.isNull())
                continue;
            // The annexes belong to the case, not to the permit. If two permits share one case,
            // each copied permit gets its own set.
            TQueryHandle aanhangsels = Db().OpenQuery(Format(
                QStringLiteral(
                    "SELECT * FROM AANHANGSEL WHERE VERG_ZAAKNR = %d ORDER BY VOLGNUMMER, AANHANGSELID"),
                int(FieldValueToInt64(zaak))));
            for (aanhangsels->First(); !aanhangsels->Eof(); aanhangsels->Next())
                InsertCopy(htAanhangsel, true, {{QStringLiteral("GES_VERGUNNINGNR"), gesVergunning}},
                           *aanhangsels->CurrentRecord());
        }
    }
    AddLog(ltStandard,
           Format(QStringLiteral("TmodHistory.SaveToHistory(SubjectID: %d; ProduktTypeNr: %d): %d"),
                  SubjectID, ProduktTypeNr, ges));
    return ges;
}

void TmodHistory::SaveInfo(int SubjectID, int Ges_BedrijfID)
{
    const auto add = [&](const QString& hoofdstuk, const QString& naam, const QString& tekst) {
        // The cut comes after joining, so a long name leaves less room for the text. "Terras" with
        // "80" gives "Terras, 80"; a name of 250 characters with a text of 10 makes 262, of which
        // the last 7 are lost.
        const QString onderdeel = (tekst.isEmpty() ? naam : naam + QStringLiteral(", ") + tekst).left(255);
        Db().ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO GES_INFO (GES_BEDRIJFNR, HOOFDSTUK, ONDERDEEL, NAAM, INFOTEXT) VALUES "
                "(:ges, :hoofdstuk, :onderdeel, :naam, :tekst)"),
            {{QStringLiteral("ges"), Ges_BedrijfID},
             {QStringLiteral("hoofdstuk"), hoofdstuk},
             {QStringLiteral("onderdeel"), onderdeel},
             {QStringLiteral("naam"), naam.left(255)},
             {QStringLiteral("tekst"), tekst.left(255)}});
    };
    {
        TQueryHandle q = Db().OpenQuery(Format(
            QStringLiteral("select infochapter.chapter, info.name, subjectinfo.infotext from subjectinfo, "
                           "infochapter, info where subjectnr = %d and subjectinfo.infonr = info.infoid and "
                           "info.infochapternr = infochapter.infochapterid order by infochapter.volgnummer, "
                           "info.volgnummer, info.infoid"),
            SubjectID));
        // The query sorts by chapter and then by item, and the rows are inserted in that order.
        for (q->First(); !q->Eof(); q->Next())
            add(TextOf(q->Value(0)), TextOf(q->Value(1)), TextOf(q->Value(2)).trimmed());
    }
    TQueryHandle q = Db().OpenQuery(Format(
        QStringLiteral("SELECT sh_subject.naam, shv_subject.waarde, sh_subject.zichtbaar FROM SHV_subject, "
                       "sh_subject where shv_subject.subjectnr = %d and shv_subject.sh_subjectnr = "
                       "sh_subject.sh_subjectid order by sh_subject.sh_subjectid"),
        SubjectID));
    for (q->First(); !q->Eof(); q->Next())
        if (TextOf(q->Value(2)).trimmed() == QStringLiteral("1"))
            add(QStringLiteral("APV informatie"), TextOf(q->Value(0)), TextOf(q->Value(1)).trimmed());
}

void TmodHistory::SaveDocuments(int SubjectID, int ProduktTypeNr, int Ges_BedrijfID)
{
    // A product type above 0 limits the move to the documents of that type. With 0 or a negative
    // number all documents of the subject are moved.
    const QString select =
        ProduktTypeNr > 0
            ? Format(QStringLiteral(
                         "SELECT * FROM DOCUMENT WHERE SUBJECTNR = %d AND PRODUKTTYPENR = %d ORDER BY "
                         "DOCUMENTID"),
                     SubjectID, ProduktTypeNr)
            : Format(QStringLiteral("SELECT * FROM DOCUMENT WHERE SUBJECTNR = %d ORDER BY DOCUMENTID"),
                     SubjectID);
    // Only documents that were copied are noted, and deleting starts after the query has ended. A
    // copy that throws therefore leaves all the live rows in place.
    TIntegerList moved;
    {
        TQueryHandle q = Db().OpenQuery(select);
        for (q->First(); !q->Eof(); q->Next()) {
            const QSqlRecord row = *q->CurrentRecord();
            InsertCopy(htDocument, true, {{QStringLiteral("GES_BEDRIJFNR"), Ges_BedrijfID}}, row);
            moved.Add(GetFieldInteger(&row, QStringLiteral("DOCUMENTID"), -1));
        }
    }
    // The files stay where they are; only the rows move.
    for (int id : moved)
        Db().ExecuteSQLStatement(Format(QStringLiteral("DELETE FROM DOCUMENT WHERE DOCUMENTID = %d"), id));
}

void TmodHistory::SaveToHistoryPersoon(int SubjectID, int Ges_BedrijfID, int PersoonID)
{
    // For a single person an extra condition is put into the query; -1 leaves it out and takes
    // everybody with a role at the subject.
    const QString persoon =
        PersoonID == -1 ? QString() : Format(QStringLiteral(" and persoonnr = %d"), PersoonID);
    // Two sorts of history role are written. One belongs to a snapshot and has only its key. The
    // other records a role that ends now, and has the company, the subperson and an end date
    // instead. All four start as null, and the branch below fills one set.
    QVariant bedrijf = NullOf(QMetaType::fromType<qlonglong>());
    QVariant subpersoon = bedrijf;
    QVariant einde = NullOf(QMetaType::fromType<QDateTime>());
    QVariant snapshot = bedrijf;
    if (Ges_BedrijfID == -1) {
        const int b = BedrijfVanSubject(SubjectID);
        if (b > 0)
            bedrijf = b;
        // If the subject has several subpersons, the order makes the one with the lowest id the
        // one that is named.
        const int s = Db().GetInteger(
            Format(QStringLiteral(
                       "select subpersoonid from subpersoon where subjectnr = %d order by subpersoonid"),
                   SubjectID),
            -1);
        if (s > 0)
            subpersoon = s;
        // Taken once before the loop, so all roles ended by this call share the same moment.
        einde = DateTimeToQDateTime(Now());
    } else
        snapshot = Ges_BedrijfID;
    TQueryHandle q = Db().OpenQuery(Format(
        QStringLiteral(
            "select * from rolpersoon where subjectnr = %d%s order by persoonnr, produkttypenr, rolnr"),
        SubjectID, persoon));
    for (q->First(); !q->Eof(); q->Next()) {
        const QSqlRecord* row = q->CurrentRecord();
        const int rol = GetFieldInteger(row, QStringLiteral("ROLNR"), -1);
        const int persoonNr = GetFieldInteger(row, QStringLiteral("PERSOONNR"), -1);
        // Roles without a usable number and roles whose person no longer exists are passed over,
        // so history does not gain a row that points at nobody.
        if (rol < 0 ||
            Db().CountRecord(Format(
                QStringLiteral("select count(persoonid) from persoon where persoonid = %d"), persoonNr)) == 0)
            continue;
        Db().ExecuteSQLStatement(
            QStringLiteral(
                "insert into ges_rolpersoon (persoonnr, rolnr, produkttypenr, bedrijfnr, ges_bedrijfnr, "
                "subpersoonnr, startdd, einddd) values (:persoon, :rol, :produkttype, :bedrijf, :ges, "
                ":subpersoon, :start, :einde)"),
            {{QStringLiteral("persoon"), persoonNr},
             {QStringLiteral("rol"), rol},
             {QStringLiteral("produkttype"),
              HistoryValue(hkNumber, row->value(QStringLiteral("PRODUKTTYPENR")))},
             {QStringLiteral("bedrijf"), bedrijf},
             {QStringLiteral("ges"), snapshot},
             {QStringLiteral("subpersoon"), subpersoon},
             {QStringLiteral("start"), HistoryValue(hkDateTime, row->value(QStringLiteral("STARTDD")))},
             {QStringLiteral("einde"), einde}});
    }
}

int TmodHistory::GetTotalWerknemers(int Ges_BedrijfID)
{
    // Counts persons, not roles: someone with roles 4 and 5 in the snapshot counts once, and
    // someone with only role 0 or 1 not at all. A person with roles 1 and 4 does count, through
    // role 4. Persons who have been deleted drop out.
    return Db().GetInteger(
        Format(QStringLiteral("SELECT COUNT(DISTINCT(PERSOONID)) FROM PERSOON WHERE PERSOONID IN "
                              "(SELECT PERSOONNR FROM GES_ROLPERSOON WHERE GES_BEDRIJFNR = %d AND "
                              "ROLNR<>0 AND ROLNR<>1)"),
               Ges_BedrijfID),
        0);
}

void TmodHistory::CleanPersonenTabel()
{
    // A person who still has a current role is not an orphan.
    Db().ExecuteSQLStatement(QStringLiteral("delete from persoon where subjectnr is null and persoonid not "
                                            "in (select persoonnr from ges_rolpersoon "
                                            "where persoonnr is not null) and persoonid not in (select "
                                            "persoonnr from rolpersoon where persoonnr is "
                                            "not null)"));
    // The null filters in the statement above are needed, because one null in a NOT IN list would
    // keep any row from matching. The commit also makes permanent whatever the caller had pending,
    // so this does not belong inside a larger unit of work.
    Db().CommitRetaining();
}
