// TmodDataParent: the reference lists and lookups (product types, areas, districts, by-law
// modules, forms and kinds, exemption types, enforcement vocabulary, authorities, the
// settings tree and fee amounts), with the caches of the names asked for most.
#include "domain/dmDataParent.h"

#include "common/Exception.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/uKeyValue.h"

#include <functional>
#include <set>

namespace {

// Lowercases the value for a query that compares it with LOWER(column) = :naam. Both sides must be
// lowered: a query that uses this helper without LOWER on the column would miss names stored with
// capitals.
TSqlParams Naam(const QString& value)
{
    return {{QStringLiteral("naam"), value.toLower()}};
}

} // namespace

// Answers a name by number from a list of "id=name" lines, read from the table in one go on first
// use. Cache is a reference to the pointer, so the list created here stays with the caller's field
// for the next call. An unknown number gives an empty string.
QString TmodDataParent::CacheLookup(TStringList*& Cache, const QString& Sql, const char* IdField,
                                    const char* NameField, int ID)
{
    if (!Cache)
        Cache = new TStringList();
    // An empty list counts as not loaded. Clearing the list is therefore the way to force a
    // reload, and a table without rows is queried again on each call.
    if (Cache->Count() == 0) {
        TQueryHandle q = Db().OpenQuery(Sql);
        for (q->First(); !q->Eof(); q->Next())
            Cache->Add(Format(QStringLiteral("%d=%s"),
                              FindFieldInteger(q->CurrentRecord(), QString::fromLatin1(IdField)),
                              FindFieldString(q->CurrentRecord(), QString::fromLatin1(NameField))));
    }
    const QString key = QString::number(ID);
    for (int i = 0; i < Cache->Count(); ++i) {
        const QString& line = Cache->Strings(i);
        // The line is split at its first '=', so a name may hold that sign itself: "12=a=b" gives
        // key "12" and name "a=b". The whole key is compared, which keeps number 1 from matching
        // the line of number 12.
        const int eq = line.indexOf(u'=');
        if (line.left(eq) == key)
            return line.mid(eq + 1);
    }
    return QString();
}

// --- Product types, areas and districts -------------------------------------------

QString TmodDataParent::GetProduktType(int ProduktTypeID)
{
    return CacheLookup(FProduktTypeCachelist,
                       QStringLiteral("SELECT * FROM PRODUKTTYPE ORDER BY PRODUKTTYPEID"), "PRODUKTTYPEID",
                       "BESCHRIJVING", ProduktTypeID);
}

// An unknown description answers cpAPV, not -1, so the caller cannot tell a failed look-up from a
// real match on that type.
int TmodDataParent::GetProduktTypeID(const QString& ProduktType)
{
    return Db().GetInteger(
        QStringLiteral("SELECT PRODUKTTYPEID FROM PRODUKTTYPE WHERE LOWER(BESCHRIJVING) = :naam "
                       "ORDER BY PRODUKTTYPEID"),
        Naam(ProduktType), cpAPV);
}

// Fills the list in one of two shapes. With AddProdIDPair the lines are bare descriptions in
// alphabetical order, each with a TKeyValue as object; without it they are "id=description" in
// order of number. Where goes into the statement as it stands, so it must be empty or a complete
// WHERE clause.
void TmodDataParent::GetProduktTypeList(TStringList& List, const QString& Where, bool AddProdIDPair)
{
    List.Clear();
    TQueryHandle q = Db().OpenQuery(
        Format(QStringLiteral("SELECT * FROM PRODUKTTYPE %s ORDER BY %s"), Where,
               AddProdIDPair ? QStringLiteral("BESCHRIJVING") : QStringLiteral("PRODUKTTYPEID")));
    for (q->First(); !q->Eof(); q->Next()) {
        const int id = FindFieldInteger(q->CurrentRecord(), QStringLiteral("PRODUKTTYPEID"));
        const QString description = FindFieldString(q->CurrentRecord(), QStringLiteral("BESCHRIJVING"));
        // The pair holds the product type first and -1 in the place where GetAPVVergunningenList
        // puts a module number. Code that reads the objects can so tell a plain product type from
        // a by-law module.
        if (AddProdIDPair)
            List.AddObject(description, new TKeyValue(id, -1));
        else
            List.Add(Format(QStringLiteral("%d=%s"), id, description));
    }
}

// Each area line carries its GEBIEDID as object. The optional empty line comes first and is added
// without a number, and it moves the areas up one index, so callers should go by the object and
// not by the position.
void TmodDataParent::GetGebieden(TStringList& AList, bool MetLegeRegel)
{
    AList.Clear();
    if (MetLegeRegel)
        AList.Add(QString());
    TQueryHandle q =
        Db().OpenQuery(QStringLiteral("SELECT GEBIEDID, BESCHRIJVING FROM GEBIED ORDER BY GEBIEDID"));
    for (q->First(); !q->Eof(); q->Next())
        AList.AddObject(FindFieldString(q->CurrentRecord(), QStringLiteral("BESCHRIJVING")),
                        IntegerToObject(FindFieldInteger(q->CurrentRecord(), QStringLiteral("GEBIEDID"))));
}

// This overload takes the areas from the settings object, not from the GEBIED table that the
// string list version reads.
void TmodDataParent::GetGebieden(TIntegerList& AList)
{
    Ini().GetGebieden(AList);
}

// A name that is not found answers area 1, so the result can be used as an area number without a
// test for -1.
int TmodDataParent::GetGebiedID(const QString& Naam_)
{
    return Db().GetInteger(
        QStringLiteral("SELECT GEBIEDID FROM GEBIED WHERE LOWER(BESCHRIJVING) = :naam ORDER BY GEBIEDID"),
        Naam(Naam_), 1);
}

// The subject's area number is looked up in GEBIED and not just read from the subject. A missing
// subject and a number without a row in GEBIED therefore both end at area 1.
int TmodDataParent::GetGebiedID(int SubjectID)
{
    return Db().GetInteger(
        Format(QStringLiteral("select gebiedid from gebied where gebiedid in (select gebiednr from "
                              "subject where subjectid = %d)"),
               SubjectID),
        1);
}

QString TmodDataParent::GetGebiedsNaam(int GebiedID)
{
    return Db().GetText(
        Format(QStringLiteral("SELECT BESCHRIJVING FROM GEBIED WHERE GEBIEDID = %d"), GebiedID));
}

// Goes through GetGebiedID and takes over its fallback: for a subject that does not exist this
// gives the name of area 1, not an empty text.
QString TmodDataParent::GetGebiedsNaamFromSubject(int SubjectID)
{
    return GetGebiedsNaam(GetGebiedID(SubjectID));
}

QString TmodDataParent::GetStadsdeel(int StadsDeelID)
{
    return CacheLookup(FStadsdeelCache, QStringLiteral("SELECT * FROM STADSDEEL ORDER BY STADSDEELID"),
                       "STADSDEELID", "NAAM", StadsDeelID);
}

// Reads the table directly, since the cache holds numbers and names but no codes. The code is
// compared as given, without the lowering that the look-ups by name do.
QString TmodDataParent::GetStadsdeel(const QString& StadsDeelCode)
{
    return Db().GetText(QStringLiteral("SELECT NAAM FROM STADSDEEL WHERE CODE = :code ORDER BY STADSDEELID"),
                        {{QStringLiteral("code"), StadsDeelCode}});
}

// Must run after a change to STADSDEEL, or GetStadsdeel by number goes on answering the old names.
void TmodDataParent::UpdateStadsdeelCacheList()
{
    if (FStadsdeelCache)
        FStadsdeelCache->Clear();
    // The look-up of 0 is made only for its side effect: CacheLookup finds the list empty and
    // fills it again. The answer is dropped.
    GetStadsdeel(0);
}

QString TmodDataParent::GetStadsdeelCode(int StadsDeelID)
{
    return Db().GetText(
        Format(QStringLiteral("SELECT CODE FROM STADSDEEL WHERE STADSDEELID = %d"), StadsDeelID));
}

// The district number is taken from the subject inside the statement, so a subject with a number
// that has no row in STADSDEEL yields no code.
QString TmodDataParent::GetStadsdeelCodeFromSubject(int SubjectID)
{
    return Db().GetText(
        Format(QStringLiteral("SELECT CODE FROM STADSDEEL WHERE STADSDEELID IN (SELECT STADSDEELNR "
                              "FROM SUBJECT WHERE SUBJECTID = %d)"),
               SubjectID));
}

QString TmodDataParent::GetStadsdeelFromSubject(int SubjectID)
{
    return Db().GetText(
        Format(QStringLiteral("SELECT NAAM FROM STADSDEEL WHERE STADSDEELID IN (SELECT STADSDEELNR "
                              "FROM SUBJECT WHERE SUBJECTID = %d)"),
               SubjectID));
}

// The name is matched without regard to case, and the lowest number wins among equal names. Unlike
// GetGebiedID, a miss is reported as -1.
int TmodDataParent::GetStadsdeelID(const QString& Stadsdeel)
{
    return Db().GetInteger(
        QStringLiteral("SELECT STADSDEELID FROM STADSDEEL WHERE LOWER(NAAM) = :naam ORDER BY STADSDEELID"),
        Naam(Stadsdeel), -1);
}

// Compares the code exactly as passed; -1 when no district has it.
int TmodDataParent::GetStadsdeelIDFromCode(const QString& StadsdeelCode)
{
    return Db().GetInteger(
        QStringLiteral("SELECT STADSDEELID FROM STADSDEEL WHERE CODE = :code ORDER BY STADSDEELID"),
        {{QStringLiteral("code"), StadsdeelCode}}, -1);
}

// Answers the number stored with the subject without checking that the district exists. The
// default for a missing subject is 0 here, where the look-ups by name and by code use -1.
int TmodDataParent::GetStadsdeelIDFromSubject(int SubjectID)
{
    return Db().GetInteger(
        Format(QStringLiteral("SELECT STADSDEELNR FROM SUBJECT WHERE SUBJECTID = %d"), SubjectID), 0);
}

// Builds the list in order of STADSDEELID, with that number as object. GetItemIndexOfWijk counts
// rows in the same order, so the two sorts have to stay equal.
void TmodDataParent::GetStadsdelen(TStringList& AList, bool MetLegeRegel)
{
    AList.Clear();
    if (MetLegeRegel)
        AList.Add(QString());
    TQueryHandle q = Db().OpenQuery(QStringLiteral("SELECT * FROM STADSDEEL ORDER BY STADSDEELID"));
    for (q->First(); !q->Eof(); q->Next())
        AList.AddObject(FindFieldString(q->CurrentRecord(), QStringLiteral("NAAM")),
                        IntegerToObject(FindFieldInteger(q->CurrentRecord(), QStringLiteral("STADSDEELID"))));
}

// Answers the place of a district in the list that GetStadsdelen builds with its empty first line.
// Counting starts at 1 because the empty line takes index 0: with codes A, B and C in order of
// number, "C" gives 3. In a list without the empty line the index is one lower. -1 means the code
// is absent.
int TmodDataParent::GetItemIndexOfWijk(const QString& Code)
{
    int result = -1;
    TQueryHandle q = Db().OpenQuery(QStringLiteral("SELECT * FROM STADSDEEL ORDER BY STADSDEELID"));
    int position = 0;
    for (q->First(); !q->Eof(); q->Next()) {
        ++position;
        // The loop runs on after a match, so with a code that occurs twice the last row decides.
        if (FindFieldString(q->CurrentRecord(), QStringLiteral("CODE")) == Code)
            result = position;
    }
    return result;
}

// --- By-law permit modules ---------------------------------------------------------

QString TmodDataParent::GetAPVModuleNaam(int APVModuleID)
{
    // Served from the cache that GetModuleIDFromAPVNaam empties when it adds a module, so a module
    // added there is found on the next call.
    return CacheLookup(FAPVModuleCachelist, QStringLiteral("SELECT * FROM APVMODULE ORDER BY APVMODULEID"),
                       "APVMODULEID", "NAAM", APVModuleID);
}

// Reads the row afresh, outside the cache, and answers "onbekend" for an unknown number, where
// GetAPVModuleNaam gives an empty string.
QString TmodDataParent::GetAPVVergunning(int APVModuleID)
{
    TQueryHandle q = Db().OpenQuery(QStringLiteral("SELECT * FROM APVMODULE WHERE APVMODULEID=") +
                                    QString::number(APVModuleID));
    return q->IsEmpty() ? QStringLiteral("onbekend")
                        : FindFieldString(q->CurrentRecord(), QStringLiteral("NAAM"));
}

// Does not clear the list, unlike GetProduktTypeList, so the modules are added behind what is
// already there. A caller that wants only modules must hand over an empty list.
void TmodDataParent::GetAPVVergunningenList(TStringList& List, bool AddProdIDPair)
{
    TQueryHandle q = Db().OpenQuery(QStringLiteral("select * from apvmodule order by naam, apvmoduleid"));
    for (q->First(); !q->Eof(); q->Next()) {
        const int id = FindFieldInteger(q->CurrentRecord(), QStringLiteral("APVMODULEID"));
        const QString naam = FindFieldString(q->CurrentRecord(), QStringLiteral("NAAM"));
        // The pair is built as (cpAPV, module number): the modules share one product type and
        // differ in the second value.
        if (AddProdIDPair)
            List.AddObject(naam, new TKeyValue(cpAPV, id));
        else
            List.Add(Format(QStringLiteral("%d=%s"), id, naam));
    }
}

// Only looks up: an unknown name gives -1, while GetModuleIDFromAPVNaam would add it.
int TmodDataParent::GetAPVModuleID(const QString& APVModule)
{
    return Db().GetInteger(
        QStringLiteral("SELECT APVMODULEID FROM APVMODULE WHERE LOWER(NAAM) = :naam ORDER BY APVMODULEID"),
        Naam(APVModule), -1);
}

// --- Legal forms, kinds and types ---------------------------------------------------

namespace {

// Builds the look-up by description for a reference table. The marker is replaced in each place,
// so "RECHTSVORM" gives SELECT RECHTSVORMID FROM RECHTSVORM ... ORDER BY RECHTSVORMID. This works
// only for tables whose key is the table name followed by ID and whose text column is
// BESCHRIJVING. The name becomes part of the statement, so pass a literal.
QString ByDescription(const char* table)
{
    return QStringLiteral("SELECT %1ID FROM %1 WHERE LOWER(BESCHRIJVING) = :naam ORDER BY %1ID")
        .arg(QString::fromLatin1(table));
}

} // namespace

// An unknown legal form answers 1. A database error is passed on to the caller here;
// GetIDRechtsvorm turns it into the fallback.
int TmodDataParent::GetRechtsvorm(const QString& Beschrijving)
{
    return Db().GetInteger(ByDescription("RECHTSVORM"), Naam(Beschrijving), 1);
}

// Gives 1 both for a text that is not found and for an Exception during the look-up, so the caller
// always has a number to go on with but does not learn that the query failed.
int TmodDataParent::GetIDRechtsvorm(const QString& Rechtsvorm)
{
    try {
        return ReadIntByText(ByDescription("RECHTSVORM"), Naam(Rechtsvorm), 1);
    } catch (const Exception&) {
        return 1;
    }
}

// The fallback 4 stands in two places, as the default of the look-up and in the handler; change
// them together.
int TmodDataParent::GetIDOndernemingstype(const QString& Ondernemingstype)
{
    try {
        return ReadIntByText(ByDescription("ONDERNEMINGSTYPE"), Naam(Ondernemingstype), 4);
    } catch (const Exception&) {
        return 4;
    }
}

// Works as GetIDOndernemingstype does, with 6 as the answer for an unknown text or a failed
// look-up.
int TmodDataParent::GetIDOndernemingsvorm(const QString& Ondernemingsvorm)
{
    try {
        return ReadIntByText(ByDescription("ONDERNEMINGSVORM"), Naam(Ondernemingsvorm), 6);
    } catch (const Exception&) {
        return 6;
    }
}

// Here the fallback is -1, so a caller can see that no subject type was found, though not whether
// the text was unknown or the query failed.
int TmodDataParent::GetIDSubjectType(const QString& SubjectType)
{
    try {
        return ReadIntByText(ByDescription("SUBJECTTYPE"), Naam(SubjectType), -1);
    } catch (const Exception&) {
        return -1;
    }
}

namespace {

// Only the stored value is lowered; the fallback is returned as written, so it should be given in
// lower case to match.
QString LowerOr(const QString& value, const char* fallback)
{
    return value.isEmpty() ? QString::fromLatin1(fallback) : value.toLower();
}

} // namespace

QString TmodDataParent::GetRechtsvormBeschrijving(int ARechtsVormID)
{
    return LowerOr(
        Db().GetText(Format(QStringLiteral("SELECT BESCHRIJVING FROM RECHTSVORM WHERE RECHTSVORMID = %d"),
                            ARechtsVormID)),
        "onbekend");
}

QString TmodDataParent::GetOndernemingsTypeBeschrijving(int AOndernemingsVormID)
{
    return LowerOr(Db().GetText(Format(QStringLiteral("SELECT BESCHRIJVING FROM ONDERNEMINGSTYPE WHERE "
                                                      "ONDERNEMINGSTYPEID = %d"),
                                       AOndernemingsVormID)),
                   "onbekend");
}

// An empty result becomes "overig" here, while the legal form and the enterprise type become
// "onbekend".
QString TmodDataParent::GetOndernemingsVormBeschrijving(int AOndernemingsVormID)
{
    return LowerOr(Db().GetText(Format(QStringLiteral("SELECT BESCHRIJVING FROM ONDERNEMINGSVORM WHERE "
                                                      "ONDERNEMINGSVORMID = %d"),
                                       AOndernemingsVormID)),
                   "overig");
}

// Returns the description with its stored capitals, unlike the descriptions that go through
// LowerOr.
QString TmodDataParent::GetSubjecttype(int SubjecttypeID)
{
    const QString result = Db().GetText(Format(
        QStringLiteral("SELECT BESCHRIJVING FROM SUBJECTTYPE WHERE SUBJECTTYPEID = %d"), SubjecttypeID));
    AddLog(ltDebug, Format(QStringLiteral("TmodDataParent.GetSubjecttype(SubjecttypeID: %d): %s"),
                           SubjecttypeID, result));
    return result;
}

// The fields are read by position, number first and description second, so the order of the
// columns in the select must stay as it is. The number breaks ties between equal descriptions and
// keeps the order stable.
void TmodDataParent::GetSubjectSoortList(TStringList& AList)
{
    AList.Clear();
    TQueryHandle q = Db().OpenQuery(QStringLiteral("SELECT subjectsoortid, beschrijving as beschrijving FROM "
                                                   "SUBJECTSOORT ORDER BY BESCHRIJVING, SUBJECTSOORTID"));
    for (q->First(); !q->Eof(); q->Next())
        AList.AddObject(q->Value(1).toString(), IntegerToObject(q->Value(0).toInt()));
}

QString TmodDataParent::GetSubpersoonsoort(int SubpersoonsoortID)
{
    return Db().GetText(
        Format(QStringLiteral("SELECT BESCHRIJVING FROM SUBPERSOONSOORT WHERE SUBPERSOONSOORTID = %d"),
               SubpersoonsoortID));
}

// Takes the number of a person at a subject, not of a kind: the inner select turns the one into
// the other.
QString TmodDataParent::GetSubpersoonsoortFromSubp(int SubpersoonID)
{
    return Db().GetText(
        Format(QStringLiteral("SELECT BESCHRIJVING FROM SUBPERSOONSOORT WHERE SUBPERSOONSOORTID IN "
                              "(SELECT SUBPERSOONSOORTNR FROM SUBPERSOON WHERE SUBPERSOONID = %d)"),
               SubpersoonID));
}

int TmodDataParent::GetSubpersoonsoortID(const QString& Subpersoonsoort)
{
    return Db().GetInteger(ByDescription("SUBPERSOONSOORT"), Naam(Subpersoonsoort), -1);
}

// The empty first line carries -1 as object, so a caller that reads the number of the chosen line
// gets -1 for "no choice". The empty lines of GetGebieden and GetStadsdelen have no such number.
void TmodDataParent::GetSubpersoonsoortList(TStringList& AList, bool AddEmptyFirst)
{
    AList.Clear();
    if (AddEmptyFirst)
        AList.AddObject(QString(), IntegerToObject(-1));
    TQueryHandle q =
        Db().OpenQuery(QStringLiteral("select subpersoonsoortid, beschrijving from subpersoonsoort "
                                      "order by beschrijving, subpersoonsoortid"));
    for (q->First(); !q->Eof(); q->Next())
        AList.AddObject(q->Value(1).toString(), IntegerToObject(q->Value(0).toInt()));
}

// Sorted by number and not by description, unlike the two kind lists above.
void TmodDataParent::GetZaakInitiatorList(TStringList& AList)
{
    AList.Clear();
    TQueryHandle q = Db().OpenQuery(
        QStringLiteral("select zaakinitiatorid, beschrijving from zaakinitiator order by zaakinitiatorid"));
    for (q->First(); !q->Eof(); q->Next())
        AList.AddObject(q->Value(1).toString(), IntegerToObject(q->Value(0).toInt()));
}

QString TmodDataParent::GetZaakInitiator(int ID)
{
    return Db().GetText(
        Format(QStringLiteral("SELECT BESCHRIJVING FROM ZAAKINITIATOR WHERE ZAAKINITIATORID = %d"), ID));
}

// --- Exemption types, enforcement vocabulary, authorities ----------------------------

int TmodDataParent::GetOntheffingFromBeschrijving(const QString& Ontheffing)
{
    // An empty description is refused up front, because the code below would otherwise add an
    // exemption type without a text.
    QorAssert(!Ontheffing.isEmpty(), QStringLiteral("ontheffingtype is leeg"),
              QStringLiteral("dmDataParent"));
    // The same find-or-add pattern as GetModuleIDFromAPVNaam: -1 means not found and leads to an
    // insert. No cache has to be emptied here, since GetOntheffingTypeList reads the table each
    // time.
    const int found = Db().GetInteger(ByDescription("TYPEONTHEFFING"), Naam(Ontheffing), -1);
    if (found != -1)
        return found;
    // The number is drawn before the insert, so it can be both stored and returned without reading
    // the row back.
    const int id = Db().GetAnyID(QStringLiteral("GEN_TYPEONTHEFFINGID"));
    Db().ExecuteSQLStatement(
        Format(QStringLiteral("INSERT INTO TYPEONTHEFFING (TYPEONTHEFFINGID, BESCHRIJVING, "
                              "PRODUKTTYPENR) VALUES (%d, :beschrijving, 20)"),
               id),
        {{QStringLiteral("beschrijving"), Ontheffing.left(50)}});
    return id;
}

void TmodDataParent::GetOntheffingTypeList(TStringList& List)
{
    List.Clear();
    TQueryHandle q = Db().OpenQuery(QStringLiteral("SELECT * FROM TYPEONTHEFFING ORDER BY TYPEONTHEFFINGID"));
    for (q->First(); !q->Eof(); q->Next())
        List.Add(Format(QStringLiteral("%d=%s"),
                        FindFieldInteger(q->CurrentRecord(), QStringLiteral("TYPEONTHEFFINGID")),
                        FindFieldString(q->CurrentRecord(), QStringLiteral("BESCHRIJVING"))));
}

QString TmodDataParent::GetAanleiding(int AanleidingNr)
{
    return Db().GetText(
        Format(QStringLiteral("SELECT BESCHRIJVING FROM OVERTREDINGTYPE WHERE OVERTREDINGTYPEID = %d"),
               AanleidingNr));
}

// Reads one column, chosen by the caller, of a violation type. An unknown column raises
// EDatabaseError; an unknown number gives an empty string.
QString TmodDataParent::GetOvertredingtypeveld(int OvertredingtypeID, const QString& Veld)
{
    // The column name goes into the statement: only a column of the table passes.
    bool known = false;
    {
        // The condition 1 = 0 selects no rows but still describes the columns, which is what the
        // check needs. The inner block ends the use of this query before the real one is opened.
        TQueryHandle columns = Db().OpenQuery(QStringLiteral("SELECT * FROM OVERTREDINGTYPE WHERE 1 = 0"));
        known = columns->FieldIndex(Veld) >= 0 && !Veld.contains(u'"');
    }
    if (!known)
        throw EDatabaseError(Format(QStringLiteral("Onbekend veld van OVERTREDINGTYPE: '%s'."), Veld));
    TQueryHandle q =
        Db().OpenQuery(Format(QStringLiteral("SELECT %s FROM OVERTREDINGTYPE WHERE OVERTREDINGTYPEID = %d"),
                              Veld, OvertredingtypeID));
    return q->IsEmpty() ? QString() : FieldValueToString(q->Value(0));
}

QString TmodDataParent::GetBeslissing(int BeslissingNr)
{
    return Db().GetText(
        Format(QStringLiteral("SELECT BESCHRIJVING FROM MAATREGEL WHERE MAATREGELID = %d"), BeslissingNr));
}

// Builds on GetBeslissing, which reads the same table, and adds the lower case and the "onbekend"
// for an empty text.
QString TmodDataParent::GetMaatregelBeschrijving(int MaatregelID)
{
    return LowerOr(GetBeslissing(MaatregelID), "onbekend");
}

// The kind of dossier is a row of OVERTREDINGGROEP, with its text in NAAM and not in BESCHRIJVING.
QString TmodDataParent::GetDossiersoort(int DossiersoortNr)
{
    return Db().GetText(Format(
        QStringLiteral("SELECT NAAM FROM OVERTREDINGGROEP WHERE OVERTREDINGGROEPID = %d"), DossiersoortNr));
}

QString TmodDataParent::GetBeroepType(int BeroeptypeNr)
{
    return Db().GetText(
        Format(QStringLiteral("SELECT BESCHRIJVING FROM BEZWAARBEROEPTYPE WHERE BEZWAARBEROEPTYPEID = %d"),
               BeroeptypeNr));
}

// The text comes from the REGIO column of the authority.
QString TmodDataParent::GetAfdelingNaam(int InstantieID)
{
    return Db().GetText(
        Format(QStringLiteral("SELECT REGIO FROM INSTANTIE WHERE INSTANTIEID = %d"), InstantieID));
}

// Counts the links between the authority and the role; one is enough, and duplicates do no harm.
bool TmodDataParent::HasRole(int InstantieNR, int RolNummer)
{
    return Db().GetInteger(
               Format(QStringLiteral("select count(instantienr) from wfroleinstantie where instantienr = "
                                     "%d and wfrolenr = %d"),
                      InstantieNR, RolNummer),
               0) > 0;
}

// --- Settings tree and fees ------------------------------------------------------

void TmodDataParent::GetSubinstellingen(int HoofdID, TIntegerList& AList, bool ClearList, bool HoofdOnly)
{
    // Without ClearList the numbers are added behind those already in the list, so several trees
    // can be gathered in one.
    if (ClearList)
        AList.Clear();
    // Parent rows that point back up the tree would recurse without end: each heading once.
    std::set<int> visited;
    // Walks the tree depth first from a heading. With HoofdOnly it lists the headings, the
    // starting one included; otherwise only the settings that are not headings. If 1 has heading 2
    // and setting 3, and 2 has setting 4, the first gives 1, 2 and the second gives 4, 3.
    const std::function<void(int)> walk = [&](int Heading) {
        // insert answers false in its second part when the heading was met before. That branch is
        // then logged and skipped, and the rest of the walk goes on.
        if (!visited.insert(Heading).second) {
            AddLog(ltError,
                   Format(QStringLiteral("Instelling %d staat in een kring in de boom onder instelling %d"),
                          Heading, HoofdID));
            return;
        }
        if (HoofdOnly)
            AList.Add(Heading);
        // The children are copied first, so that the query is finished before the walk goes
        // deeper. Recursing inside the read loop would keep a query open for each level.
        std::vector<std::pair<int, QString>> children;
        {
            TQueryHandle q =
                Db().OpenQuery(Format(QStringLiteral("select instellingid, typewaarde from instelling where "
                                                     "papaid = %d order by instellingid"),
                                      Heading));
            for (q->First(); !q->Eof(); q->Next())
                children.emplace_back(q->Value(0).toInt(), q->Value(1).toString());
        }
        for (const auto& [id, kind] : children) {
            // The comparison is exact: only the lower-case value "hoofd" makes a row a heading
            // whose children are visited.
            if (kind == QLatin1String("hoofd"))
                walk(id);
            else if (!HoofdOnly)
                AList.Add(id);
        }
    };
    walk(HoofdID);
}

QString TmodDataParent::GetLegesWaarde(int ProduktType, int LegesSoort, int GebiedNR, TDateTime Vanaf)
{
    // Kind 4 leaves the filter on SOORTLEGES out altogether. For another kind the fragment ends in
    // a space, which the statement needs before its next AND.
    const QString soort =
        LegesSoort == 4 ? QString() : Format(QStringLiteral("AND SOORTLEGES=%d "), LegesSoort);
    TQueryHandle q =
        Db().OpenQuery(Format(QStringLiteral("SELECT VANAF, WAARDE FROM LEGESW WHERE PRODUKTTYPENR=%d "
                                             "%sAND VANAF>=%s AND GEBIEDNR = %d ORDER BY VANAF"),
                              ProduktType, soort, DateTimeToSQL(Vanaf, Db().DatabaseType()), GebiedNR));
    if (q->IsEmpty())
        return QStringLiteral("0");
    // The amount is stored in whole cents and a NULL counts as 0. The text is padded to eight
    // places: 1250 becomes "   12.50", with three leading spaces. A caller that compares texts
    // must allow for this, as a missing row gives a bare "0" and a zero amount gives "    0.00".
    const int cents = q->Value(1).isNull() ? 0 : q->Value(1).toInt();
    return Format(QStringLiteral("%8.2f"), cents / 100.0);
}
