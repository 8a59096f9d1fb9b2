// TmodDataParent: subjects and companies. Subject rows and the translation between subject,
// company and sub-person ids, company facts, operators and opening times, the search for a
// company or sub-person by address, the municipal address view and the internal parties.
#include "domain/dmDataParent.h"

#include "common/Exception.h"
#include "common/qordblib.h"

namespace {

QString BoolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The table an address search reads; the name goes into the statement, so only these two.
QString AddressTable(const QString& SubjectType)
{
    // The name is lowered before the test, so Bedrijf and bedrijf are both accepted. The result
    // also forms the key column in the searches, where bedrijf becomes bedrijfid.
    const QString table = SubjectType.toLower();
    if (table != QLatin1String("bedrijf") && table != QLatin1String("subpersoon"))
        throw EDatabaseError(Format(QStringLiteral("Onbekend subjecttype: '%s'."), SubjectType));
    return table;
}

// The letter condition: equal without regard to case, or no letter at all when it is empty
// (an empty text would be bound as NULL and match nothing).
QString LetterCondition(const QString& Letter, TSqlParams& Params)
{
    if (Letter.isEmpty())
        return QStringLiteral("(straatletter is null or straatletter = '')");
    // The parameter is added only in the branch whose text uses it, so placeholders and parameters
    // stay in step. The same Params must go to the query that contains the returned condition.
    Params.append({QStringLiteral("straatletter"), Letter.toLower()});
    return QStringLiteral("lower(straatletter) = :straatletter");
}

} // namespace

// Throws a readable error when a row is missing. The key column is derived from the table name, so
// bedrijf is tested on bedrijfid; it works only for tables that follow this pattern. Table becomes
// part of the statement and must be a fixed name, never user input.
void TmodDataParent::RequireRow(const QString& Table, int ID, const QString& What)
{
    if (Db().GetInteger(Format(QStringLiteral("select count(*) from %s where %sid = %d"), Table, Table, ID),
                        0) == 0)
        throw Exception(Format(QStringLiteral("%s met id %d niet gevonden."), What, ID));
}

// --- Subject rows and ids ------------------------------------------------------------

int TmodDataParent::CreateSubject(int Gebied)
{
    // The id is drawn before the insert, so it can be returned without reading the row back.
    // Nothing is committed here, and the name is left for the caller to fill in.
    const int id = Db().GetAnyID(QStringLiteral("GEN_SUBJECTID"));
    Db().ExecuteSQLStatement(
        Format(QStringLiteral("INSERT INTO SUBJECT(SUBJECTID, MELDING, DELETED, ROLGELIJK, "
                              "GEBIEDNR) VALUES (%d, '', 0, 1, %d)"),
               id, Gebied));
    return id;
}

// The counterpart of IsBedrijf: a subject is a sub-person when a SUBPERSOON row refers to it.
bool TmodDataParent::IsSubPersoon(int SubjectID)
{
    return Db().GetInteger(
               Format(QStringLiteral("select count(*) from subpersoon where subjectnr = %d"), SubjectID), 0) >
           0;
}

// Returns -1 when the subject has no company row. GetGeodataSubject relies on that value to
// recognise a subject of another kind. If several rows refer to the subject, the lowest company id
// is taken.
int TmodDataParent::GetBedrijfIDFromSubjectID(int SubjectID)
{
    return Db().GetInteger(QStringLiteral("select bedrijfid from bedrijf where subjectnr = ") +
                               QString::number(SubjectID) + QStringLiteral(" order by bedrijfid"),
                           -1);
}

// Goes from case to subject to company, so -1 also results when the case belongs to a subject that
// is not a company.
int TmodDataParent::GetBedrijfIDFromZaakID(int ZaakID)
{
    return GetBedrijfIDFromSubjectID(GetSubjectIDByZaakID(ZaakID));
}

// Gives -1 when the subject has no sub-person row, and the lowest id when it has several.
int TmodDataParent::GetSubPersoonIDFromSubjectID(int SubjectID)
{
    const int result = Db().GetInteger(
        Format(
            QStringLiteral("select subpersoonid from subpersoon where subjectnr = %d order by subpersoonid"),
            SubjectID),
        -1);
    AddLog(ltDebug, Format(QStringLiteral("Result GetSubPersoonIDFromSubjectID(%d): %d"), SubjectID, result));
    return result;
}

// The reverse of GetSubPersoonIDFromSubjectID, with the same -1 for an unknown id. Here the key is
// searched, so no ordering is needed.
int TmodDataParent::GetSubjectIDFromSubPersoonID(int SubPersoonID)
{
    return Db().GetInteger(
        Format(QStringLiteral("select subjectnr from subpersoon where subpersoonid = %d"), SubPersoonID), -1);
}

QString TmodDataParent::GetSubjectNaam(int SubjectID)
{
    return Db().GetText(Format(QStringLiteral("select naam from subject where subjectid = %d"), SubjectID));
}

// Both outputs are cleared first, so an unknown subject gives two empty strings and not whatever
// the caller had in them.
void TmodDataParent::GetSubjectNaamAdres(int SubjectID, QString& Naam, QString& Straat)
{
    Naam.clear();
    Straat.clear();
    TQueryHandle q = Db().OpenQuery(
        Format(QStringLiteral("select naam, straat from subject where subjectid = %d"), SubjectID));
    if (q->IsEmpty())
        return;
    Naam = FieldValueToString(q->Value(0));
    Straat = FieldValueToString(q->Value(1));
}

// Returns the open query for the caller to read, and it may hold no rows. The columns have the
// same names as in GetSubjectenBijPersoon, so the same reading code fits both results.
TQueryHandle TmodDataParent::GetSubjectBijSubPersoon(int SubPersoonID)
{
    return Db().OpenQuery(
        Format(QStringLiteral("select distinct s.naam as subjectnaam, s.straat, s.subjectid from subject s, "
                              "subpersoon sp where sp.subjectnr = s.subjectid and sp.subpersoonid = %d "
                              "order by s.subjectid"),
               SubPersoonID));
}

TQueryHandle TmodDataParent::GetSubjectenBijPersoon(int PersoonID)
{
    // A person can have several roles at one subject, and distinct reduces these to one row.
    // Subjects without any process are left out.
    return Db().OpenQuery(Format(
        QStringLiteral("select distinct s.naam as subjectnaam, s.straat, s.subjectid from subject s, "
                       "rolpersoon r where r.subjectnr = s.subjectid and r.persoonnr = %d and exists "
                       "(select 1 from proces p where p.subjectnr = s.subjectid) order by s.subjectid"),
        PersoonID));
}

// Does more than ask: when the company has a current GES_BEDRIJF row, the subject is also marked
// as being in an application. The mark is only set here, never cleared. The result is the id of
// that row, or -1, so callers must compare with -1 and not treat it as a boolean.
int TmodDataParent::IsInAanvraag(int SubjectID, bool DoCommit)
{
    AddLog(ltDebug, Format(QStringLiteral("TmodDataParent.IsInAanvraag(SubjectID: %d; DoCommit: %s)"),
                           SubjectID, BoolText(DoCommit)));
    // For a subject that is not a company this is -1, which then serves as the company number in
    // the query below.
    const int bedrijf = GetBedrijfIDFromSubjectID(SubjectID);
    const int result = Db().GetInteger(
        Format(
            QStringLiteral("select ges_bedrijfid from ges_bedrijf where bedrijfnr=%d and huidig = 1 order by "
                           "ges_bedrijfid"),
            bedrijf),
        -1);
    if (result != -1) {
        Db().ExecuteSQLStatement(
            Format(QStringLiteral("update subject set isinaanvraag = 1 where subjectid=%d"), SubjectID));
        // The commit sits inside the branch that changed something, so a call without a match
        // leaves the caller's transaction alone.
        if (DoCommit)
            Db().CommitRetaining();
    }
    AddLog(ltDebug, Format(QStringLiteral("TmodDataParent.IsInAanvraag(const SubjectID: %d; DoCommit: %s): "
                                          "returns %d"),
                           SubjectID, BoolText(DoCommit), result));
    return result;
}

// --- Company facts -------------------------------------------------------------------

QString TmodDataParent::GetBedrijfsnaam(int BedrijfID)
{
    return Db().GetText(Format(QStringLiteral("select naam from bedrijf where bedrijfid = %d"), BedrijfID));
}

// Both outputs are empty when the company does not exist, the same as when its fields are empty. A
// caller that must know the difference has to check for the company itself.
void TmodDataParent::GetKvKNummer(int BedrijfID, QString& KvKNummer, QString& Vestigingsnummer)
{
    AddLog(ltDebug, Format(QStringLiteral("TmodDataParent.GetKvKNummer(const BedrijfID: %d; out KvKNummer, "
                                          "Vestigingsnummer: String)"),
                           BedrijfID));
    KvKNummer.clear();
    Vestigingsnummer.clear();
    {
        // The inner block ends the query's scope before the closing log line is written.
        TQueryHandle q = Db().OpenQuery(
            Format(QStringLiteral("select kvknummer, vestigingsnummer from bedrijf where bedrijfid = %d"),
                   BedrijfID));
        if (!q->IsEmpty()) {
            KvKNummer = FieldValueToString(q->Value(0));
            Vestigingsnummer = FieldValueToString(q->Value(1));
        }
    }
    AddLog(ltDebug,
           Format(QStringLiteral("TmodDataParent.GetKvKNummer(const BedrijfID: %d; out KvKNummer: %s; "
                                 "Vestigingsnummer: %s)"),
                  BedrijfID, KvKNummer, Vestigingsnummer));
}

// Joins the two numbers without a separator, so 123 and 45 give 12345. The parts cannot be split
// again without knowing their lengths, and an empty branch number leaves just the first part.
QString TmodDataParent::GetBIN(const QString& KvKNummer, const QString& Vestigingsnummer)
{
    return KvKNummer + Vestigingsnummer;
}

int TmodDataParent::GetRechtsvormNR(int BedrijfID)
{
    // The fallback is 0 here, not the -1 that the id lookups use.
    return Db().GetInteger(
        Format(QStringLiteral("select rechtsvormnr from bedrijf where bedrijfid = %d"), BedrijfID), 0);
}

int TmodDataParent::GetToezichtsniveau(int BedrijfID)
{
    // An unknown company gets level 1, so a caller cannot tell it from a company that really has
    // level 1.
    return Db().GetInteger(
        Format(QStringLiteral("select toezichtsniveau from bedrijf where bedrijfid = %d"), BedrijfID), 1);
}

QString TmodDataParent::GetPolitieTeamNaam(int BedrijfID)
{
    // Only links with typeinst 1 count. If a company has more than one, the oldest link id decides
    // which region is returned.
    return Db().GetText(Format(
        QStringLiteral("select i.regio from instantie i, bedrijf_inst bi where bi.instantienr = "
                       "i.instantieid and bi.bedrijfnr = %d and bi.typeinst = 1 order by bi.bedrijf_instid"),
        BedrijfID));
}

namespace {

// Shared by the two methods below so that name and id come from the same first row. The column
// order matters: GetInteger delivers the id from the first column and the name is read from
// position 1.
const char* const PandeigenaarVanBedrijfSql =
    "select p.pandeigenaarid, p.naam from pandeigenaar p, bedrijfznpandeigenaar b where b.pandeigenaarnr = "
    "p.pandeigenaarid and b.bedrijfnr = %d order by p.pandeigenaarid";

} // namespace

// Gives the name for the owner whose id GetPandeigenaarIdFromBedrijf returns, or an empty string
// when no owner is linked.
QString TmodDataParent::GetPandeigenaarFromBedrijf(int BedrijfID)
{
    TQueryHandle q = Db().OpenQuery(Format(QString::fromLatin1(PandeigenaarVanBedrijfSql), BedrijfID));
    return q->IsEmpty() ? QString() : FieldValueToString(q->Value(1));
}

int TmodDataParent::GetPandeigenaarIdFromBedrijf(int BedrijfID)
{
    return Db().GetInteger(Format(QString::fromLatin1(PandeigenaarVanBedrijfSql), BedrijfID), -1);
}

// Fills List with owner names, sorted by name, with the id in each entry's object. Filter is SQL
// text that is placed in the statement as it stands, so values must be passed through Params under
// the placeholder names that Filter uses.
void TmodDataParent::GetPandeigenaarList(TStringList& List, const QString& Filter, const TSqlParams& Params)
{
    List.Clear();
    AddLog(ltDebug, QStringLiteral("TmodDataParent.GetPandeigenaarList"));
    // An empty filter needs its own statement, because a where without a condition is not valid
    // SQL. The id in the ordering keeps owners with equal names in a fixed order.
    const QString sql =
        Filter.isEmpty()
            ? QStringLiteral("select pandeigenaarid, naam from pandeigenaar order by naam, pandeigenaarid")
            : Format(QStringLiteral("select pandeigenaarid, naam from pandeigenaar where %s order by naam, "
                                    "pandeigenaarid"),
                     Filter);
    TQueryHandle q = Db().OpenQuery(sql, Params);
    for (q->First(); !q->Eof(); q->Next()) {
        const int id = FindFieldInteger(q->CurrentRecord(), QStringLiteral("PANDEIGENAARID"));
        const QString naam = FindFieldString(q->CurrentRecord(), QStringLiteral("NAAM"));
        AddLog(ltDebug, Format(QStringLiteral("  Adding: Naam \"%s\"; ID: %d)"), naam, id));
        List.AddObject(naam, IntegerToObject(id));
    }
}

// --- Operators, opening times and addresses ----------------------------------------------

int TmodDataParent::GetExploitantID(const QString& Exploitatienummer)
{
    // The number is text and therefore bound as a parameter. The lowest id is returned when
    // several operators share it, and -1 when none has it.
    return Db().GetInteger(
        QStringLiteral("select exploitantid from exploitant where exploitatienummer = :nummer "
                       "order by exploitantid"),
        {{QStringLiteral("nummer"), Exploitatienummer}}, -1);
}

// Returns the id of an operator and creates the row if needed. A given ExploitantID must exist;
// with -1 the operator is sought by its number. An existing row is changed only when DoUpdate is
// set, but a missing one is inserted regardless of that flag. Nothing is committed here.
int TmodDataParent::AddOrUpdateExploitant(const QString& Naam, const QString& Straat, const QString& Postcode,
                                          const QString& Postbusnummer, const QString& Plaats,
                                          const QString& Tel, const QString& Fax, const QString& EMail,
                                          const QString& Exploitatienummer, int ExploitantID, bool DoUpdate)
{
    int id = ExploitantID;
    // A caller that names an id expects that row, so an unknown id is an error and does not lead
    // to a new operator.
    if (id != -1)
        QorAssert(Db().GetInteger(Format(QStringLiteral("select count(exploitantid) from exploitant where "
                                                        "exploitantid = %d"),
                                         id),
                                  0) == 1,
                  Format(QStringLiteral("Exploitant met id %d niet gevonden."), id));
    else
        id = GetExploitantID(Exploitatienummer);
    // One set of values serves both statements, so their placeholders must keep the same names.
    // Each text is cut to a fixed length, without notice to the caller.
    const TSqlParams values = {{QStringLiteral("naam"), Naam.left(40)},
                               {QStringLiteral("straat"), Straat.left(50)},
                               {QStringLiteral("postcode"), Postcode.left(7)},
                               {QStringLiteral("postbus"), Postbusnummer.left(30)},
                               {QStringLiteral("plaats"), Plaats.left(50)},
                               {QStringLiteral("tel"), Tel.left(15)},
                               {QStringLiteral("fax"), Fax.left(15)},
                               {QStringLiteral("email"), EMail.left(80)},
                               {QStringLiteral("nummer"), Exploitatienummer.left(30)}};
    if (id == -1) {
        id = Db().GetAnyID(QStringLiteral("GEN_LOKALITEITID"));
        Db().ExecuteSQLStatement(
            Format(QStringLiteral(
                       "INSERT INTO EXPLOITANT (EXPLOITANTID, NAAM, STRAAT, POSTCODE, POSTBUSNUMMER, "
                       "PLAATS, TELEFOONNUMMER, FAXNUMMER, EMAIL, EXPLOITATIENUMMER) VALUES (%d, :naam, "
                       ":straat, :postcode, :postbus, :plaats, :tel, :fax, :email, :nummer)"),
                   id),
            values);
    } else if (DoUpdate) {
        // An update replaces every field, so an empty argument erases the stored value. Callers
        // must pass the complete data, not just what changed.
        Db().ExecuteSQLStatement(
            Format(QStringLiteral(
                       "UPDATE EXPLOITANT SET NAAM = :naam, STRAAT = :straat, POSTCODE = :postcode, "
                       "POSTBUSNUMMER = :postbus, PLAATS = :plaats, TELEFOONNUMMER = :tel, FAXNUMMER = "
                       ":fax, EMAIL = :email, EXPLOITATIENUMMER = :nummer WHERE EXPLOITANTID = %d"),
                   id),
            values);
    }
    return id;
}

// Keeps the opening times of a company for one day, with two periods at most. A time of 0 stands
// for not given. Example: Van1 0.375 and Tot1 0.75, with zeros for the second pair, stores one
// period from 09:00 to 18:00.
void TmodDataParent::SetBedrijfOpTijden(TDateTime Van1, TDateTime Tot1, TDateTime Van2, TDateTime Tot2,
                                        int BedrijfID, int DagNr)
{
    // Four zeros mean that the day has no times, so its row is removed instead of being kept
    // empty. This comes before the company check, since deleting for an unknown company simply
    // finds nothing.
    if (Van1 == 0 && Tot1 == 0 && Van2 == 0 && Tot2 == 0) {
        Db().ExecuteSQLStatement(
            Format(QStringLiteral("delete from bedrijfoptijden where bedrijfnr = %d and dag = %d"), BedrijfID,
                   DagNr));
        return;
    }
    // Checked before writing, so that no opening times are stored for a company that does not
    // exist.
    RequireRow(QStringLiteral("bedrijf"), BedrijfID, QStringLiteral("Bedrijf"));
    const TDatabaseType dt = Db().DatabaseType();
    // These are pieces of SQL text, a time literal or NULL, so they are placed in the statements
    // unquoted.
    const QString van1 = TimeToSQLOrNull(Van1, dt), tot1 = TimeToSQLOrNull(Tot1, dt);
    const QString van2 = TimeToSQLOrNull(Van2, dt), tot2 = TimeToSQLOrNull(Tot2, dt);
    const int count =
        Db().GetInteger(Format(QStringLiteral("select count(bedrijfoptijdenid) from bedrijfoptijden "
                                              "where bedrijfnr = %d and dag = %d"),
                               BedrijfID, DagNr),
                        0);
    // The count decides between insert and update, which keeps one row per company and day when
    // this method is called repeatedly.
    if (count == 0)
        Db().ExecuteSQLStatement(
            Format(QStringLiteral(
                       "INSERT INTO BEDRIJFOPTIJDEN (BEDRIJFOPTIJDENID,BEDRIJFNR,DAG,VAN1,TOT1,VAN2,TOT2) "
                       "VALUES (%s, %d, %d, %s, %s, %s, %s)"),
                   NextKeySQL(QStringLiteral("GEN_BEDRIJFOPTIJDENID"), 1, dt), BedrijfID, DagNr, van1, tot1,
                   van2, tot2));
    else
        Db().ExecuteSQLStatement(
            Format(QStringLiteral("UPDATE BEDRIJFOPTIJDEN SET VAN1 = %s, TOT1 = %s, VAN2 = %s, "
                                  "TOT2 = %s WHERE BEDRIJFNR = %d AND DAG = %d"),
                   van1, tot1, van2, tot2, BedrijfID, DagNr));
}

// Searches by street, house number and letter, and returns the id of the first match with its
// subject in ASubjectID; both are -1 when nothing is found. TryHyphen also finds letters that were
// stored with a hyphen in front. An unknown SubjectType throws.
int TmodDataParent::GetBedrijfOrSubpersoonByAdres(const QString& StraatNaam, const QString& StraatNummer,
                                                  const QString& StraatLetter, const QString& SubjectType,
                                                  int& ASubjectID, bool TryHyphen)
{
    const QString head =
        Format(QStringLiteral("TmodDataParent.GetBedrijfOrSubpersoonByAdres(StraatNaam: %s; "
                              "StraatNummer: %s; StraatLetter: %s; SubjectType: %s; out "
                              "ASubjectID: %d; TryHyphen: %s)"),
               StraatNaam, StraatNummer, StraatLetter, SubjectType, ASubjectID, BoolText(TryHyphen));
    AddLog(ltDebug, head);
    const QString table = AddressTable(SubjectType);
    const QString naam = Trim(StraatNaam);
    int nummer = -1;
    // A house number that is not a whole number does not stop the search. It is set to -1 again,
    // so the query runs with a known value whatever the failed conversion left behind.
    if (!TryStrToInt(Trim(StraatNummer), nummer))
        nummer = -1;
    QString letter = Trim(StraatLetter);
    // The hyphen is removed first so that each spelling starts from the bare letter: -a and - a
    // both become a.
    if (TryHyphen && letter.startsWith(u'-'))
        letter = Trim(letter.mid(1));

    // Runs one search and sets ASubjectID along the way, so the output belongs to the last
    // attempt. Street names are compared without regard to case. With several matches the lowest
    // id wins.
    const auto search = [&](const QString& aLetter) {
        ASubjectID = -1;
        TSqlParams params = {{QStringLiteral("straatnaam"), naam.toLower()}};
        const QString condition = LetterCondition(aLetter, params);
        TQueryHandle q =
            Db().OpenQuery(Format(QStringLiteral("select %sid, subjectnr from %s where "
                                                 "lower(straatnaam) = :straatnaam and straatnummer = "
                                                 "%d and %s order by %sid"),
                                  table, table, nummer, condition, table),
                           params);
        if (q->IsEmpty())
            return -1;
        // The casts to int are also needed for the lambda itself: its return type is deduced, and
        // every return must have the same type as the -1 above.
        ASubjectID = int(FieldValueToInt64(q->Value(1)));
        return int(FieldValueToInt64(q->Value(0)));
    };
    int result = search(letter);
    // Example: letter a is tried as a, then as -a, and finally as - a, stopping at the first
    // match. An empty letter is not retried, since a lone hyphen is not a letter.
    if (result == -1 && !letter.isEmpty() && TryHyphen) {
        result = search(QStringLiteral("-") + letter);
        if (result == -1)
            result = search(QStringLiteral("- ") + letter);
    }
    AddLog(ltDebug,
           Format(QStringLiteral("TmodDataParent.GetBedrijfOrSubpersoonByAdres(StraatNaam: %s; "
                                 "StraatNummer: %s; StraatLetter: %s; SubjectType: %s; out ASubjectID: "
                                 "%d; TryHyphen: %s): %d"),
                  StraatNaam, StraatNummer, StraatLetter, SubjectType, ASubjectID, BoolText(TryHyphen),
                  result));
    return result;
}

// Stricter than the search by street: the result counts only when exactly one row matches.
// ASubjectID is set together with the result, and both are -1 otherwise.
int TmodDataParent::GetBedrijfOrSubpersoonByPostcode(const QString& Postcode, int StraatNummer,
                                                     const QString& StraatLetter, const QString& SubjectType,
                                                     int& ASubjectID)
{
    AddLog(ltDebug,
           Format(QStringLiteral("TmodDataParent.GetBedrijfOrSubpersoonByPostcode(Postcode: %s; "
                                 "StraatNummer: %d; StraatLetter: %s; SubjectType: %s; out ASubjectID)"),
                  Postcode, StraatNummer, StraatLetter, SubjectType));
    const QString table = AddressTable(SubjectType);
    int result = -1;
    ASubjectID = -1;
    // Without a postcode or a positive house number the query is skipped, as it could not point to
    // one address. Both outputs then keep the -1 set above.
    if (!Postcode.isEmpty() && StraatNummer > 0) {
        // Case is ignored but spaces are not, so the postcode must be written the way the table
        // stores it.
        TSqlParams params = {{QStringLiteral("postcode"), Postcode.toLower()}};
        const QString condition = LetterCondition(Trim(StraatLetter), params);
        TQueryHandle q =
            Db().OpenQuery(Format(QStringLiteral("select %sid, subjectnr from %s where lower(postcode) = "
                                                 ":postcode and straatnummer = %d and %s order by %sid"),
                                  table, table, StraatNummer, condition, table),
                           params);
        // Two rows for one address would make the choice arbitrary, so they are treated as not
        // found. The log then shows how many there were.
        if (q->RecordCount() == 1) {
            result = int(FieldValueToInt64(q->Value(0)));
            ASubjectID = int(FieldValueToInt64(q->Value(1)));
        } else {
            AddLog(ltDebug, Format(QStringLiteral("Found %d records."), q->RecordCount()));
        }
    }
    AddLog(ltDebug,
           Format(QStringLiteral("TmodDataParent.GetBedrijfOrSubpersoonByPostcode(Postcode: %s; "
                                 "StraatNummer: %d; StraatLetter: %s; SubjectType: %s; out ASubjectID: "
                                 "%d): %d"),
                  Postcode, StraatNummer, StraatLetter, SubjectType, ASubjectID, result));
    return result;
}

// Puts the address together on one line: street, number with its additions, postcode and town. An
// unknown id gives a fixed text and not an empty string, so callers must not use emptiness as a
// test.
QString TmodDataParent::GetAdresFromBrsVmrk(int AdresID)
{
    AddLog(ltDebug, Format(QStringLiteral("TmodDataParent.GetAdresFromBrsVmrk(AdresID: %d)"), AdresID));
    QString result = QStringLiteral("adres niet gevonden");
    {
        TQueryHandle q = Db().OpenQuery(Format(
            QStringLiteral("select str_naam_offi, hsnr, hsnr_aand, hslt, hsnr_toev, post_cd, woonplaats from "
                           "bso_yol_adres_object_vw where adrs_id = %d"),
            AdresID));
        if (!q->IsEmpty()) {
            const auto field = [&q](int i) { return FieldValueToString(q->Value(i)); };
            QString postcode = field(5);
            // The space goes after the fourth character, so 1234AB becomes 1234 AB. A value of
            // four characters or fewer is left as it is.
            if (postcode.size() > 4)
                postcode.insert(4, u' ');
            // Trimming after each join removes the space that an empty part would leave. With
            // number 12, no indication, letter a and no addition, the steps give 12, then 12 a,
            // and again 12 a.
            QString nummer = Trim(field(1) + u' ' + field(2));
            nummer = Trim(nummer + u' ' + field(3));
            nummer = Trim(nummer + u' ' + field(4));
            result = Trim(field(0) + u' ' + nummer);
            // The comma follows even when the postcode is empty; the next line then adds a space
            // and the town, giving for example Dorpsstraat 12, Utrecht.
            result = Trim(result + QStringLiteral(", ") + postcode);
            result = Trim(result + u' ' + field(6));
        }
    }
    AddLog(ltDebug,
           Format(QStringLiteral("TmodDataParent.GetAdresFromBrsVmrk(AdresID: %d): %s"), AdresID, result));
    return result;
}

// Reads the address ids first and then looks up the text of each one. An id that the address view
// does not know stays in the list with the not-found text, and its id is still in the entry's
// object.
void TmodDataParent::GetAangetroffenOpAdressen(int SubpersoonID, TStringList& List)
{
    AddLog(ltDebug, Format(QStringLiteral("TmodDataParent.GetAangetroffenOpAdressen(SubpersoonID: %d)"),
                           SubpersoonID));
    List.Clear();
    TIntegerList adressen;
    Db().GetIntegerList(
        Format(
            QStringLiteral("select adresnr from subpersoonopadres where subpersoonnr = %d order by adresnr"),
            SubpersoonID),
        adressen, -1, true, false);
    for (int adres : adressen)
        List.AddObject(GetAdresFromBrsVmrk(adres), IntegerToObject(adres));
}

// Finds coordinates by taking the company's own address to the municipal address view. The
// postcode is preferred as the search value and the street name is the fallback. X and Y are both
// 0 when no address matches.
void TmodDataParent::GetGeodataBedrijf(int BedrijfID, int& X, int& Y)
{
    X = 0;
    Y = 0;
    QString straat, postcode;
    int nummer = 0;
    {
        TQueryHandle q = Db().OpenQuery(Format(
            QStringLiteral("select straatnaam, straatnummer, postcodecijfer, postcodeletter, postcode from "
                           "bedrijf where bedrijfid = %d"),
            BedrijfID));
        if (!q->IsEmpty()) {
            const QSqlRecord* r = q->CurrentRecord();
            straat = FindFieldString(r, QStringLiteral("STRAATNAAM"));
            nummer = FindFieldInteger(r, QStringLiteral("STRAATNUMMER"));
            postcode = FindFieldString(r, QStringLiteral("POSTCODE"));
            const QString cijfer = FindFieldString(r, QStringLiteral("POSTCODECIJFER"));
            const QString letter = FindFieldString(r, QStringLiteral("POSTCODELETTER"));
            // Some rows hold the postcode in two parts. These are used only when the whole field
            // is empty and both parts are filled, so 1234 and AB give 1234AB.
            if (postcode.isEmpty() && !cijfer.isEmpty() && !letter.isEmpty())
                postcode = Trim(cijfer) + Trim(letter);
        }
    }
    TSqlParams params;
    QString condition;
    // The search values are put in upper case because the comparison itself does not ignore case.
    if (!postcode.isEmpty()) {
        condition = QStringLiteral("POST_CD = :waarde");
        params.append({QStringLiteral("waarde"), postcode.toUpper()});
    } else {
        condition = QStringLiteral("STR_NAAM_ZOEK = :waarde");
        params.append({QStringLiteral("waarde"), straat.toUpper()});
    }
    // Without a positive house number the search covers the whole postcode or street, and the
    // address with the lowest id supplies the coordinates.
    if (nummer > 0)
        condition = Format(QStringLiteral("%s AND HSNR = %d"), condition, nummer);
    TQueryHandle q =
        Db().OpenQuery(QStringLiteral("select coord_x, coord_y from bso_yol_adres_object_vw where ") +
                           condition + QStringLiteral(" order by adrs_id"),
                       params);
    if (q->IsEmpty())
        return;
    // A missing coordinate becomes 0, so a caller sees the same value as when no address was
    // found.
    X = q->Value(0).isNull() ? 0 : int(FieldValueToInt64(q->Value(0)));
    Y = q->Value(1).isNull() ? 0 : int(FieldValueToInt64(q->Value(1)));
}

// Works for companies only. A subject without a company row throws, and the message names the
// method to use for other subjects.
void TmodDataParent::GetGeodataSubject(int SubjectID, int& X, int& Y)
{
    X = 0;
    Y = 0;
    const int bedrijf = GetBedrijfIDFromSubjectID(SubjectID);
    if (bedrijf == -1)
        throw Exception(
            QStringLiteral("GetGeodataSubject krijgt subpersoon binnen, gebruik GetGeodataEvenement."));
    GetGeodataBedrijf(bedrijf, X, Y);
}

// --- Internal parties -----------------------------------------------------------------

bool TmodDataParent::IsInterneBetrokkene(int GebruikerID, int SubjectID)
{
    return Db().GetInteger(Format(QStringLiteral("select count(gebruikernr) from internebetrokkene where "
                                                 "gebruikernr=%d and subjectnr=%d"),
                                  GebruikerID, SubjectID),
                           0) > 0;
}

// The flag gives the wanted end state, so calling this twice with the same values changes nothing
// the second time. It does not commit.
void TmodDataParent::UpdateInterneBetrokkene(bool WordtInterneBetrokkene, int GebruikerID, int SubjectID)
{
    // Removal needs no checks: if the link does not exist, the delete finds no rows.
    if (!WordtInterneBetrokkene)
        Db().ExecuteSQLStatement(
            Format(QStringLiteral("delete from internebetrokkene where subjectnr = %d and gebruikernr = %d"),
                   SubjectID, GebruikerID));
    else if (!IsInterneBetrokkene(GebruikerID, SubjectID)) {
        // Both ends are checked before the insert, so the link cannot refer to a missing subject
        // or user and the error tells which of the two is absent.
        RequireRow(QStringLiteral("subject"), SubjectID, QStringLiteral("Subject"));
        RequireRow(QStringLiteral("gebruiker"), GebruikerID, QStringLiteral("Gebruiker"));
        Db().ExecuteSQLStatement(
            Format(QStringLiteral("insert into internebetrokkene (subjectnr, gebruikernr) values (%d, %d)"),
                   SubjectID, GebruikerID));
    }
}
