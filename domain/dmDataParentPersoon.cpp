// TmodDataParent: persons and their roles at subjects. Display names, the search by name and
// by citizen service number, adding, testing and removing roles, and merging a duplicate
// person into another.
#include "domain/dmDataParent.h"

#include "common/Exception.h"
#include "common/qordblib.h"

namespace {

QString BoolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The tables that carry a citizen service number, with the column that holds it; the
// table name goes into the statement, so only these.
struct TBsnTable {
    // Also serves as the start of the key's name: GetIdsFromBSN adds "Id" to it, so the spelling
    // must fit both uses.
    QString Table;
    QString Column;
};

// The caller's text is only compared, without regard to case; the names that reach the statement
// are the fixed ones below. Another table raises EDatabaseError, so no query is built for it.
TBsnTable BsnTable(const QString& Tabel)
{
    if (Tabel.compare(QLatin1String("Persoon"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("Persoon"), QStringLiteral("SofiNummer")};
    if (Tabel.compare(QLatin1String("SubPersoon"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("SubPersoon"), QStringLiteral("BSNummer")};
    throw EDatabaseError(Format(QStringLiteral("Tabel '%s' heeft geen burgerservicenummer."), Tabel));
}

// A number that lost its leading zero is stored with 8 digits: both forms are looked for.
// Answers the places of the forms, each bound in Params under Prefix and its position.
QStringList BsnPlaces(const QString& BSNummer, const QString& Prefix, TSqlParams& Params)
{
    // Eight digits "12345678" are looked for as "12345678" and "012345678", and nine digits with a
    // leading zero give the same two. Another length, or nine digits without the zero, is looked
    // for as given. There is at least one form in each case, so the IN list built from the answer
    // is never empty.
    QStringList numbers;
    if (BSNummer.size() == 8)
        numbers << BSNummer << QStringLiteral("0") + BSNummer;
    else if (BSNummer.size() == 9 && BSNummer.startsWith(u'0'))
        numbers << BSNummer.mid(1) << BSNummer;
    else
        numbers << BSNummer;
    QStringList places;
    for (int i = 0; i < numbers.size(); ++i) {
        // Positions count from 1, so prefix "bsn" with two forms gives :bsn1 and :bsn2. The values
        // are appended to Params, which lets several calls fill one list as long as their prefixes
        // differ.
        const QString name = Prefix + QString::number(i + 1);
        places << u':' + name;
        Params.append({name, numbers[i]});
    }
    return places;
}

} // namespace

// Looks in both tables with a single statement and sorts the hits into two lists. Both lists are
// cleared first, so no hits means two empty lists.
void TmodDataParent::GetIdsFromBSNBeide(const QString& BSNummer, TIntegerList& SubPersoonIDs,
                                        TIntegerList& PersoonIDs)
{
    SubPersoonIDs.Clear();
    PersoonIDs.Clear();
    TSqlParams params;
    // Both calls add to the same params, and the prefixes "sub" and "pers" keep the names of the
    // two halves of the union apart.
    const QString sub = BsnPlaces(BSNummer, QStringLiteral("sub"), params).join(QStringLiteral(", "));
    const QString pers = BsnPlaces(BSNummer, QStringLiteral("pers"), params).join(QStringLiteral(", "));
    TQueryHandle q = Db().OpenQuery(
        Format(QStringLiteral(
                   "Select 1 as soort, SubPersoonId as id From SubPersoon Where BSNummer in (%s) union "
                   "all Select 2, PersoonId From Persoon Where SofiNummer in (%s) order by 1, 2"),
               sub, pers),
        params);
    // The first column tells which half of the union a row came from: 1 goes to SubPersoonIDs, 2
    // to PersoonIDs. Within each list the numbers ascend because of the sort.
    for (q->First(); !q->Eof(); q->Next())
        (FieldValueToInt64(q->Value(0)) == 1 ? SubPersoonIDs : PersoonIDs)
            .Add(int(FieldValueToInt64(q->Value(1))));
}

// Builds the display name of a person or a legal person. Default is used only when the row does
// not exist; a person whose name fields are empty gives an empty name, not Default.
QString TmodDataParent::GetPersoonNaam(int PersoonID, const QString& Default, bool InclusiefGeboorteInfo)
{
    TQueryHandle q =
        Db().OpenQuery(Format(QStringLiteral("Select * from Persoon where persoonid = %d"), PersoonID));
    if (q->IsEmpty())
        return Default;
    const QSqlRecord* r = q->CurrentRecord();
    // The same two columns serve both kinds of person: for a legal person they are shown as the
    // date of foundation and the place of business.
    const QString geboren =
        FormatDateTime(QStringLiteral("d mmm yyyy"), GetFieldDateTime(r, QStringLiteral("GEBOORTEDATUM")));
    const QString plaats = FindFieldString(r, QStringLiteral("GEBOORTEPLAATS"));
    QString result;
    if (FindFieldInteger(r, QStringLiteral("ISRECHTSPERSOON")) == 1) {
        result = FindFieldString(r, QStringLiteral("NAAM"));
        // A legal person without a NAAM is shown by its ACHTERNAAM.
        if (result.isEmpty())
            result = FindFieldString(r, QStringLiteral("ACHTERNAAM"));
        if (InclusiefGeboorteInfo)
            result += Format(QStringLiteral(", opgericht %s, gevestigd te %s"), geboren, plaats);
    } else {
        // Prefix and surname are joined by a space, and Trim removes the one left over when either
        // is empty. With the first name added the result reads "van Achternaam, Voornaam"; without
        // a first name there is no comma.
        result = Trim(Format(QStringLiteral("%s %s"), FindFieldString(r, QStringLiteral("TUSSENVOEGSEL")),
                             FindFieldString(r, QStringLiteral("ACHTERNAAM"))));
        const QString voornaam = FindFieldString(r, QStringLiteral("VOORNAAM"));
        if (!voornaam.isEmpty())
            result = Format(QStringLiteral("%s, %s"), result, voornaam);
        if (InclusiefGeboorteInfo)
            result += Format(QStringLiteral(", geboren %s te %s"), geboren, plaats);
    }
    return result;
}

// Finds a person only if both names, the birth place and the birth date agree exactly as passed.
// With several matches the lowest persoonid is taken; -1 means none.
int TmodDataParent::GetPersoonByNaam(const QString& Voornaam, const QString& Achternaam,
                                     const QString& Geboorteplaats, TDateTime Geboortedatum)
{
    AddLog(ltDebug, QStringLiteral("GetPersoonByNaam"));
    // A missing birth date compares with NULL and so matches no row.
    const int result = Db().GetInteger(
        Format(QStringLiteral(
                   "select persoonid from persoon where voornaam = :voornaam and achternaam = "
                   ":achternaam and geboorteplaats = :plaats and geboortedatum = %s order by persoonid"),
               DateTimeToSQLOrNull(Geboortedatum, Db().DatabaseType())),
        {{QStringLiteral("voornaam"), Voornaam},
         {QStringLiteral("achternaam"), Achternaam},
         {QStringLiteral("plaats"), Geboorteplaats}},
        -1);
    AddLog(ltDebug, Format(QStringLiteral("GetPersoonByNaam returns %d"), result));
    return result;
}

// Gives the number as text, or an empty string when the person does not exist.
QString TmodDataParent::GetBsnByPersoonID(int PersoonID)
{
    TQueryHandle q = Db().OpenQuery(
        Format(QStringLiteral("select sofinummer from persoon where persoonid = %d"), PersoonID));
    return q->RecordCount() == 1 ? FieldValueToString(q->Value(0)) : QString();
}

QString TmodDataParent::GetBsnBySubPersoonID(int SubPersoonID)
{
    TQueryHandle q = Db().OpenQuery(
        Format(QStringLiteral("select bsnummer from subpersoon where subpersoonid = %d"), SubPersoonID));
    return q->RecordCount() == 1 ? FieldValueToString(q->Value(0)) : QString();
}

// Finds the persons with this number in one of the two tables, in either written form. The list is
// cleared before the table name is checked, so it is empty as well when BsnTable raises its
// exception.
void TmodDataParent::GetIdsFromBSN(const QString& BSNummer, const QString& Tabel, TIntegerList& AList)
{
    AList.Clear();
    const TBsnTable table = BsnTable(Tabel);
    TSqlParams params;
    const QStringList places = BsnPlaces(BSNummer, QStringLiteral("bsn"), params);
    const QString key = table.Table + QStringLiteral("Id");
    // The column is written out in the two templates, so only the key and the table are filled in,
    // both from the fixed names of BsnTable.
    const QString sql = table.Column == QLatin1String("SofiNummer")
                            ? QStringLiteral("Select %s From %s Where SofiNummer in (%s) order by %s")
                            : QStringLiteral("Select %s From %s Where BSNummer   in (%s) order by %s");
    TQueryHandle q =
        Db().OpenQuery(Format(sql, key, table.Table, places.join(QStringLiteral(", ")), key), params);
    AddLog(ltDebug, QStringLiteral("Recordcount: ") + QString::number(q->RecordCount()));
    for (q->First(); !q->Eof(); q->Next())
        AList.Add(int(FieldValueToInt64(q->Value(0))));
}

int TmodDataParent::GetIdFromBSN(const QString& BSNummer, const QString& Tabel)
{
    AddLog(ltDebug, Format(QStringLiteral("GetIdFromBSN('%s', '%s')"), BSNummer, Tabel));
    TIntegerList ids;
    GetIdsFromBSN(BSNummer, Tabel, ids);
    // One hit gives its number, none gives -1, and several give minus their count: three hits
    // answer -3. Since several means at least two, -1 cannot be confused with that case. Callers
    // must treat a negative result as "no single person".
    const int result = ids.Count() == 1 ? ids[0] : ids.Count() == 0 ? -1 : -ids.Count();
    AddLog(ltDebug, QStringLiteral("Result: ") + QString::number(result));
    AddLog(ltDebug, Format(QStringLiteral("GetIdFromBSN('%s', '%s') returns %d"), BSNummer, Tabel, result));
    return result;
}

// Compares the number exactly as passed, without the two forms that BsnPlaces adds. The first row
// by subpersoonid decides.
int TmodDataParent::GetSubjectIDByBsn(const QString& BSNummer, int& SubPersoonID)
{
    SubPersoonID = -1;
    int result = -1;
    {
        TQueryHandle q = Db().OpenQuery(QStringLiteral("select subjectnr, subpersoonid from subpersoon where "
                                                       "bsnummer = :bsn order by subpersoonid"),
                                        {{QStringLiteral("bsn"), BSNummer}});
        if (!q->IsEmpty()) {
            // A row without a subject still sets SubPersoonID, so a result of -1 does not by
            // itself mean that the number is unknown; check the out parameter for that.
            result = q->Value(0).isNull() ? -1 : int(FieldValueToInt64(q->Value(0)));
            SubPersoonID = int(FieldValueToInt64(q->Value(1)));
        }
    }
    AddLog(ltDebug, Format(QStringLiteral("Result GetSubjectIDByBsn(BSNummer: %s; out SubPersoonID: %d): %d"),
                           BSNummer, SubPersoonID, result));
    return result;
}

// Also matches only the number as passed. With several rows the lowest subpersoonid is answered,
// and with none -1.
int TmodDataParent::GetSubpersoonIDByBsn(const QString& BSNummer)
{
    const int result = Db().GetInteger(
        QStringLiteral("select subpersoonid from subpersoon where bsnummer = :bsn order by subpersoonid"),
        {{QStringLiteral("bsn"), BSNummer}}, -1);
    AddLog(ltDebug, Format(QStringLiteral("Result GetSubpersoonIDByBsn(%s): %d"), BSNummer, result));
    return result;
}

void TmodDataParent::AddRolPersoon(int RolNr, int PersoonID, int ProduktTypeNR, int SubjectID,
                                   TDateTime StartDd)
{
    // Both rows are checked before the insert, so that no role is stored for a person or subject
    // that is not there. A missing start date is written as NULL.
    RequireRow(QStringLiteral("persoon"), PersoonID, QStringLiteral("Persoon"));
    RequireRow(QStringLiteral("subject"), SubjectID, QStringLiteral("Subject"));
    Db().ExecuteSQLStatement(Format(QStringLiteral("insert into rolpersoon (persoonnr, rolnr, produkttypenr, "
                                                   "subjectnr, startdd) values (%d, %d, %d, %d, %s)"),
                                    PersoonID, RolNr, ProduktTypeNR, SubjectID,
                                    DateTimeToSQLOrNull(StartDd, Db().DatabaseType())));
}

// Only the value 1 counts as yes; a subject that does not exist gives false.
bool TmodDataParent::AllRolesEqual(int SubjectID)
{
    return Db().GetInteger(
               Format(QStringLiteral("select rolgelijk from subject where subjectid = %d"), SubjectID), 0) ==
           1;
}

// The answer holds for the current product type only: the same person, subject and role can give
// another result after FCurrentProduktTypeID changes.
bool TmodDataParent::HeeftPersoonRol(int PersoonID, int SubjectID, int RolNR)
{
    return Db().GetInteger(
               Format(QStringLiteral("SELECT COUNT(ROLNR) FROM ROLPERSOON WHERE PERSOONNR = %d AND "
                                     "PRODUKTTYPENR = %d AND SUBJECTNR = %d AND ROLNR = %d"),
                      PersoonID, FCurrentProduktTypeID, SubjectID, RolNR),
               0) > 0;
}

// Adds each person once, however many roles he has at the subject and under whatever product type.
// AList is not cleared, so the names come behind what it already holds.
void TmodDataParent::GetBetrokkenen(int SubjectID, TStringList& AList)
{
    TIntegerList personen;
    Db().GetIntegerList(
        Format(QStringLiteral(
                   "select distinct persoonnr from rolpersoon where subjectnr = %d order by persoonnr"),
               SubjectID),
        personen, -1, true, false);
    for (int persoon : personen)
        AList.AddObject(GetPersoonNaam(persoon, QString(), false), IntegerToObject(persoon));
}

// Goes from the case to its subject and product type, and from there to the person with role 0. If
// several persons hold that role, the lowest number is answered.
int TmodDataParent::GetAanvrager(int ZaakID)
{
    // These stay -1 when the case is missing or a column is NULL. They then go into the second
    // query as ordinary values, and if that finds no row the answer is -1.
    int subject = -1, produkttype = -1;
    {
        TQueryHandle q = Db().OpenQuery(
            Format(QStringLiteral("select subjectnr, produkttypenr from zaak where zaakid = %d"), ZaakID));
        if (!q->IsEmpty()) {
            subject = q->Value(0).isNull() ? -1 : int(FieldValueToInt64(q->Value(0)));
            produkttype = q->Value(1).isNull() ? -1 : int(FieldValueToInt64(q->Value(1)));
        }
    }
    return Db().GetInteger(Format(QStringLiteral("select persoonnr from rolpersoon where subjectnr = %d and "
                                                 "produkttypenr = %d and rolnr = 0 order by persoonnr"),
                                  subject, produkttype),
                           -1);
}

// Removes the roles of the person at this subject for all product types and role numbers at once.
// The person's own row stays.
void TmodDataParent::HidePersoon(int PersoonID, int SubjectID, bool SaveToHistory)
{
    if (SaveToHistory) {
        // Removing the roles without their history would lose them for good.
        if (!FSaveToHistoryPersoon)
            throw Exception(
                Format(QStringLiteral("Persoon %d kan niet naar de historie worden geschreven: er is "
                                      "geen historiemodule."),
                       PersoonID));
        // Has to come before the delete, while the roles are still there to be copied.
        FSaveToHistoryPersoon(SubjectID, -1, PersoonID);
    }
    Db().ExecuteSQLStatement(
        Format(QStringLiteral("DELETE FROM ROLPERSOON WHERE PERSOONNR = %d AND SUBJECTNR = %d"), PersoonID,
               SubjectID));
}

// The persons are gathered in a list before the first is handled, because HidePersoon deletes from
// the same table. History is always asked for, so without a history module the first person
// already raises the exception.
void TmodDataParent::HidePersonen(int SubjectID)
{
    TIntegerList personen;
    Db().GetIntegerList(
        Format(QStringLiteral(
                   "select distinct(persoonnr) from rolpersoon where subjectnr = %d order by persoonnr"),
               SubjectID),
        personen, -1, true, false);
    for (int persoon : personen)
        HidePersoon(persoon, SubjectID, true);
}

// Moves the references of the duplicate to the main person and then deletes the duplicate. The
// main person's own details are not filled in from the duplicate.
void TmodDataParent::VeegDubbelPersoon(int HoofdPersoonID, int DubbelPersoonID)
{
    // Merging a person into itself would delete it; merging into a missing person would
    // move the references to nobody.
    if (HoofdPersoonID == DubbelPersoonID)
        throw Exception(
            Format(QStringLiteral("Persoon %d kan niet met zichzelf worden samengevoegd."), HoofdPersoonID));
    for (int id : {HoofdPersoonID, DubbelPersoonID})
        RequireRow(QStringLiteral("persoon"), id, QStringLiteral("Persoon"));
    const int h = HoofdPersoonID, d = DubbelPersoonID;
    // The statements belong together: a merge that stopped halfway would leave the references
    // divided over two persons.
    AsOneUnit(QStringLiteral("veegdubbelpersoon"), [&] {
        const auto exec = [this](const QString& sql) { Db().ExecuteSQLStatement(sql); };
        // The duplicate's rows in these two tables are deleted and not moved; those of the main
        // person stay as they are.
        exec(Format(QStringLiteral("delete from kind where persoonnr = %d"), d));
        exec(Format(QStringLiteral("delete from shv_persoon where persoonnr = %d"), d));
        exec(Format(QStringLiteral("update documentp set persoonnr = %d where persoonnr = %d"), h, d));
        exec(Format(QStringLiteral("update rolpersoon set persoonnr = %d where persoonnr = %d"), h, d));
        exec(Format(QStringLiteral("update ges_rolpersoon set persoonnr = %d where persoonnr = %d"), h, d));
        // Every further reference to the duplicate moves too, so that none points at a deleted
        // person; the main person never becomes its own legal person or holder.
        exec(Format(QStringLiteral("update bibobpers set persoonnr = %d where persoonnr = %d"), h, d));
        for (const char* column : {"rechtspersoonnr", "volmachtnr"}) {
            // This must run before the general update below. With main person 5 and duplicate 9, a
            // reference from 5 to 9 becomes -1 here, after which a reference from person 7 to 9
            // becomes 5. In the reverse order person 5 would end up referring to itself.
            exec(Format(QStringLiteral("update persoon set %s = -1 where persoonid = %d and %s = %d"), column,
                        h, column, d));
            exec(Format(QStringLiteral("update persoon set %s = %d where %s = %d"), column, h, column, d));
            exec(
                Format(QStringLiteral("update ges_persoon set %s = %d where %s = %d"), column, h, column, d));
        }
        // Comes last, when the updates above have moved the references away from this row.
        exec(Format(QStringLiteral("delete from persoon where persoonid = %d"), d));
    });
}

// One row with an indication above 0 is enough. Rows with 0 or NULL do not count, so a person can
// be in bibobpers and still give false.
bool TmodDataParent::PersoonHeeftBibobIndicatie(int PersoonID)
{
    AddLog(ltDebug, Format(QStringLiteral("TmodDataParent.PersoonHeeftBibobIndicatie(const PersoonID: %d)"),
                           PersoonID));
    const bool result =
        Db().GetInteger(Format(QStringLiteral("select count(bibobpersid) from bibobpers where "
                                              "persoonnr=%d and bibobindicatie > 0"),
                               PersoonID),
                        0) > 0;
    AddLog(ltDebug,
           Format(QStringLiteral("TmodDataParent.PersoonHeeftBibobIndicatie(const PersoonID: %d): %s"),
                  PersoonID, BoolText(result)));
    return result;
}
