// TmodData: look-ups by outside keys, users, steps and reference lists, the enforcement
// definitions, a building owner's description, the place names of persons, a user's
// administrator flags and the one-off conversion of subject kinds into business forms.
#include "domain/dmData.h"

#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/qorlib.h"
#include "common/uYolUtil.h"

namespace {

// The SELECT must give the id first and the text second; the id travels as the object beside each
// text. Skip leaves out one id, and the default -1 serves as no exclusion. Earlier content of
// AList is dropped.
void FillPairs(TOraBaseDatabase& Db, const QString& Sql, TStringList& AList, int Skip = -1)
{
    AList.Clear();
    TQueryHandle q = Db.OpenQuery(Sql);
    for (q->First(); !q->Eof(); q->Next()) {
        const int id = int(FieldValueToInt64(q->Value(0)));
        if (id != Skip)
            AList.AddObject(FieldValueToString(q->Value(1)), IntegerToObject(id));
    }
}

} // namespace

// Shares the search of GetSubjectIDByKvKnummer and keeps only the company id, so both find the
// same company. The result is -1 when nothing matches.
int TmodData::GetBedrijfIDByKvKnummer(const QString& KvK, const QString& Vestigingsnummer)
{
    int bedrijf = -1;
    GetSubjectIDByKvKnummer(KvK, Vestigingsnummer, bedrijf);
    return bedrijf;
}

// Searches in two rounds: first on KvK number and branch number together, then on the KvK number
// alone. The lowest BEDRIJFID wins when several companies match. A company found without a subject
// gives a filled BedrijfID with -1 as the result, so the two must be tested separately.
int TmodData::GetSubjectIDByKvKnummer(const QString& KvK, const QString& Vestigingsnummer, int& BedrijfID)
{
    AddLog(ltDebug,
           Format(QStringLiteral("TmodData.GetSubjectIDByKvKnummer(KvK: %s; Vestigingsnummer: %s; out "
                                 "BedrijfID): SubjectID;"),
                  KvK, Vestigingsnummer));
    BedrijfID = -1;
    int result = -1;
    const auto lees = [&](const QString& sql, const TSqlParams& params) {
        TQueryHandle q = Db().OpenQuery(sql, params);
        // An empty result leaves both values at -1 and reports false, which is what starts the
        // second round.
        if (q->IsEmpty())
            return false;
        BedrijfID = GetFieldInteger(q->CurrentRecord(), QStringLiteral("BEDRIJFID"), -1);
        result = GetFieldInteger(q->CurrentRecord(), QStringLiteral("SUBJECTNR"), -1);
        return true;
    };
    // If KvK 12345678 is stored only with branch 1 and the caller asks for branch 2, this query
    // finds nothing and the next one still returns the company of branch 1. Callers that need the
    // exact branch cannot rely on the result alone.
    if (!lees(QStringLiteral(
                  "select bedrijfid, subjectnr from bedrijf where kvknummer = :kvk and vestigingsnummer = "
                  ":vestiging order by bedrijfid"),
              {{QStringLiteral("kvk"), KvK}, {QStringLiteral("vestiging"), Vestigingsnummer}}))
        lees(QStringLiteral(
                 "select bedrijfid, subjectnr from bedrijf where kvknummer = :kvk order by bedrijfid"),
             {{QStringLiteral("kvk"), KvK}});
    AddLog(ltDebug,
           Format(QStringLiteral("TmodData.GetSubjectIDByKvKnummer(KvK: %s; Vestigingsnummer: %s; BedrijfID: "
                                 "%d): SubjectID: %d;"),
                  KvK, Vestigingsnummer, BedrijfID, result));
    return result;
}

// Case is ignored by lowering both sides. Of several users with the same name the lowest id is
// returned, and 0 means no such user.
int TmodData::GetGebruikerIDByNaam(const QString& Naam)
{
    return Db().GetInteger(
        QStringLiteral("select gebruikerid from gebruiker where lower(naam) = :naam order by gebruikerid"),
        {{QStringLiteral("naam"), Naam.toLower()}}, 0);
}

void TmodData::GetGebruikersList(TStringList& AList)
{
    AList.Clear();
    TQueryHandle q = Db().OpenQuery(QStringLiteral("select naam from gebruiker order by naam"));
    for (q->First(); !q->Eof(); q->Next())
        AList.Add(FieldValueToString(q->Value(0)));
}

// Finds the module by name regardless of case and creates it when it is missing, so this look-up
// can write to the database. An empty name is refused by the assertion before anything is read.
int TmodData::GetModuleIDFromAPVNaam(const QString& APVNaam)
{
    QorAssert(!APVNaam.isEmpty(), QStringLiteral("APVNaam is leeg"));
    int result = Db().GetInteger(
        QStringLiteral("select apvmoduleid from apvmodule where lower(naam) = :naam order by apvmoduleid"),
        {{QStringLiteral("naam"), APVNaam.toLower()}}, -1);
    if (result == -1) {
        // The new id comes from the generator before the insert, so it can be returned without
        // reading the row back. The insert is not committed here.
        result = Db().GetAnyID(QStringLiteral("GEN_APVMODULEID"));
        Db().ExecuteSQLStatement(
            Format(QStringLiteral("insert into apvmodule (apvmoduleid, naam) values (%d, :naam)"), result),
            {{QStringLiteral("naam"), APVNaam.left(255)}});
    }
    return result;
}

// An unknown description gives type 4 and not -1, so the caller cannot tell a missing match from a
// real match on type 4.
int TmodData::GetOndernemingsType(const QString& Beschrijving)
{
    return Db().GetInteger(
        QStringLiteral("select ondernemingstypeid from ondernemingstype where lower(beschrijving) = "
                       ":beschrijving order by ondernemingstypeid"),
        {{QStringLiteral("beschrijving"), Beschrijving.toLower()}}, 4);
}

void TmodData::GetOndernemingsTypeList(TStringList& AList)
{
    FillPairs(
        Db(),
        QStringLiteral(
            "SELECT ONDERNEMINGSTYPEID, beschrijving FROM ONDERNEMINGSTYPE ORDER BY ONDERNEMINGSTYPEID"),
        AList);
}

void TmodData::GetOndernemingsVormList(TStringList& AList)
{
    FillPairs(
        Db(),
        QStringLiteral(
            "SELECT ONDERNEMINGSVORMID, beschrijving FROM ONDERNEMINGSVORM ORDER BY ONDERNEMINGSVORMID"),
        AList);
}

// The row with id 12 is left out of the list.
void TmodData::GetRechtsVormList(TStringList& AList)
{
    FillPairs(Db(), QStringLiteral("SELECT rechtsvormID, beschrijving FROM RECHTSVORM ORDER BY RECHTSVORMID"),
              AList, 12);
}

// When several violations point to the same number, the one with the lowest id is returned; -1
// means none.
int TmodData::GetOvertredingIDFromLobID(int LobID)
{
    return Db().GetInteger(
        QStringLiteral("select overtredingid from overtreding where lobestuursdwangnr = ") +
            QString::number(LobID) + QStringLiteral(" order by overtredingid"),
        -1);
}

int TmodData::GetOvertredingIDFromLodID(int LodID)
{
    return Db().GetInteger(QStringLiteral("select overtredingid from overtreding where lodwangsomnr = ") +
                               QString::number(LodID) + QStringLiteral(" order by overtredingid"),
                           -1);
}

int TmodData::GetPersoonIdFromSxoNr(int SxoNr)
{
    return Db().GetInteger(
        Format(QStringLiteral("select persoonid from persoon where sxonr = %d order by persoonid"), SxoNr),
        -1);
}

// The key is bound as text, not as a number. If more cases carry it, the process of the lowest
// ZAAKID is returned; -1 means none.
int TmodData::GetProcesnrBySxoZaaknr(int SxoZaaknr)
{
    AddLog(ltDebug, Format(QStringLiteral("TmodData.GetProcesnrBySxoZaaknr(SxoZaaknr: %d)"), SxoZaaknr));
    const int result = Db().GetInteger(
        QStringLiteral("select procesnr from zaak where SXOZAAKSLEUTEL=:sleutel order by zaakid"),
        {{QStringLiteral("sleutel"), QString::number(SxoZaaknr)}}, -1);
    AddLog(ltDebug,
           Format(QStringLiteral("TmodData.GetProcesnrBySxoZaaknr(SxoZaaknr: %d): %d"), SxoZaaknr, result));
    return result;
}

// Goes from the outside case key through ZAAK to its process and from there to the subject. With
// several processes the lowest PROCESID decides.
int TmodData::GetSubjectIDBySxoZaaknummer(int SXOZaakNummer)
{
    const int result =
        Db().GetInteger(QStringLiteral("select subjectnr from proces where procesid in (select procesnr "
                                       "from zaak where SXOZAAKSLEUTEL=:sleutel) order by procesid"),
                        {{QStringLiteral("sleutel"), QString::number(SXOZaakNummer)}}, -1);
    AddLog(ltDebug,
           Format(QStringLiteral("Result GetSubjectIDBySxoZaaknummer(%d): %d"), SXOZaakNummer, result));
    return result;
}

int TmodData::GetSxoLocdSleutelBySubjectID(int SubjectID)
{
    int result = -1;
    const QString text = Db().GetText(
        Format(QStringLiteral("select SXOLOCDSLEUTEL from subject where subjectid = %d"), SubjectID));
    // The column is read as text, so an unknown subject, an empty value and a value that is not a
    // whole number all end as -1. The result is set again because a failed conversion need not
    // leave it untouched.
    if (!TryStrToInt(Trim(text), result))
        result = -1;
    AddLog(ltDebug, Format(QStringLiteral("Result GetSxoLocdSleutelBySubjectID(%d): %d"), SubjectID, result));
    return result;
}

int TmodData::GetSubjectIDFromBedrijfID(int BedrijfID)
{
    return Db().GetInteger(
        QStringLiteral("select subjectnr from bedrijf where bedrijfid = ") + QString::number(BedrijfID), -1);
}

QString TmodData::GetSubjectSoort(int SubjectID)
{
    return Db().GetText(QStringLiteral("SELECT SUBJECTSOORT FROM SUBJECT WHERE SUBJECTID = ") +
                        QString::number(SubjectID));
}

// Returns 0 when the kind is unknown, not -1 as many look-ups here do; UpdateSubjectVormen
// likewise treats 0 as no kind.
int TmodData::GetSubjectSoortNr(const QString& Soort)
{
    return Db().GetInteger(
        QStringLiteral("select subjectsoortid from subjectsoort where lower(beschrijving) = :soort "
                       "order by subjectsoortid"),
        {{QStringLiteral("soort"), Soort.toLower()}}, 0);
}

QString TmodData::GetStepBeschrijving(int StepID)
{
    return Db().GetText(Format(QStringLiteral("SELECT DESCRIPTION FROM STEP WHERE STEPID=%d"), StepID));
}

QString TmodData::GetStepCode(int StepID)
{
    return Db().GetText(Format(QStringLiteral("SELECT CODE FROM STEP WHERE STEPID=%d"), StepID));
}

// For both the kind and the sequence number, -1 means no filter; the area always filters. Rows are
// sorted on whatever is left free: (-1, 3, 5) gives the rows with VOLGNUMMER 3 in area 5, ordered
// by CONSTNUM.
TQueryHandle TmodData::ActivateHandHavingDef(int SoortConstatering, int ConstateringVolgNummer, int GebiedNR)
{
    QString sql;
    if (SoortConstatering == -1 && ConstateringVolgNummer == -1)
        sql =
            Format(QStringLiteral("SELECT * FROM HANDHDEF WHERE GEBIEDNR = %d ORDER BY CONSTNUM, VOLGNUMMER"),
                   GebiedNR);
    else if (SoortConstatering == -1)
        sql = Format(
            QStringLiteral("SELECT * FROM HANDHDEF WHERE VOLGNUMMER=%d AND GEBIEDNR = %d ORDER BY CONSTNUM"),
            ConstateringVolgNummer, GebiedNR);
    else if (ConstateringVolgNummer == -1)
        sql = Format(
            QStringLiteral("SELECT * FROM HANDHDEF WHERE CONSTNUM=%d AND GEBIEDNR = %d ORDER BY VOLGNUMMER"),
            SoortConstatering, GebiedNR);
    else
        sql = Format(
            QStringLiteral(
                "SELECT * FROM HANDHDEF WHERE CONSTNUM=%d AND VOLGNUMMER=%d AND GEBIEDNR = %d ORDER BY "
                "CONSTNUM, VOLGNUMMER"),
            SoortConstatering, ConstateringVolgNummer, GebiedNR);
    return Db().OpenQuery(sql);
}

// Gives a piece of a WHERE clause that ends in "and", so the caller must put another condition
// directly after it. The text is empty, meaning no restriction, unless the profile has events
// without drink and catering.
QString TmodData::EvenementenExtraInfoSql()
{
    const TUserSetting& profiel = Ini().UserSetting();
    if (!profiel.Evenementen() || profiel.DrankEnHoreca())
        return {};
    // The doubled percent sign survives a pass through Format as a single one, and LIKE matches
    // the same text either way.
    return QStringLiteral("(lower(chapter) like 'evenementen - %%' or ") +
           QStringLiteral("lower(chapter) = 'overige vergunningen'or ") +
           QStringLiteral("lower(chapter) = 'artikel 35') and");
}

// Only type 1 is an administrator; type 2 sets IsInkijk while the result stays false. An unknown
// user gives false with both outputs cleared.
bool TmodData::IsAdmin(int GebruikerID, bool& IsInkijk, QString& SpecInkijk)
{
    IsInkijk = false;
    SpecInkijk.clear();
    TQueryHandle q = Db().OpenQuery(
        Format(QStringLiteral("select gebruikertype, inkijkspec from gebruiker where gebruikerid = %d"),
               GebruikerID));
    if (q->IsEmpty())
        return false;
    const int type = GetFieldInteger(q->CurrentRecord(), QStringLiteral("GEBRUIKERTYPE"), 0);
    IsInkijk = type == 2;
    // Filled for every user type, so it says nothing by itself about view-only rights; IsInkijk
    // does.
    SpecInkijk = FieldValueToString(q->Value(1));
    return type == 1;
}

// The names are read from PERSOON once and then served from FPlaatsNamenLijst, which must have
// been created before the first call. Places added later only show up after ClearPlaatsNamen.
// While no names are found the list stays empty and each call queries again.
void TmodData::GetPlaatsNamen(TStringList& AList)
{
    if (FPlaatsNamenLijst->IsEmpty()) {
        TQueryHandle q =
            Db().OpenQuery(QStringLiteral("select distinct plaats from PERSOON order by plaats"));
        for (q->First(); !q->Eof(); q->Next()) {
            const QString plaats = FieldValueToString(q->Value(0));
            // DISTINCT can still return NULL or a value of blanks only; neither belongs in a pick
            // list.
            if (!Trim(plaats).isEmpty())
                FPlaatsNamenLijst->Add(plaats);
        }
    }
    AList = *FPlaatsNamenLijst;
}

void TmodData::ClearPlaatsNamen()
{
    FPlaatsNamenLijst->Clear();
}

// Builds the description as blocks of text lines, where each block except the contact lines at the
// end is closed by an empty line. Parts without data are left out completely. No owner (0 or
// lower) gives one fixed sentence, while an id that is not in the table gives an empty list.
void TmodData::GetPandeigenaarInfo(int PandeigenaarID, TStringList& InfoStrings, bool InclusiefNaam)
{
    InfoStrings.Clear();
    if (PandeigenaarID <= 0) {
        InfoStrings.Add(QStringLiteral("Geen pandeigenaar bekend."));
        return;
    }
    TQueryHandle q = Db().OpenQuery(
        Format(QStringLiteral("select * from pandeigenaar where pandeigenaarid = %d"), PandeigenaarID));
    if (q->IsEmpty())
        return;
    const QSqlRecord* r = q->CurrentRecord();
    const auto veld = [&](const char* naam) { return GetFieldString(r, QString::fromLatin1(naam)); };
    QString contact = veld("CONTACTPERSOON");
    if (!contact.isEmpty()) {
        const QString geslacht = veld("GESLACHTCONTACTPERSOON");
        // Any gender code other than M or V, an empty one included, gets the neutral form of
        // address.
        contact.prepend(geslacht == QLatin1String("M")   ? QStringLiteral("de heer ")
                        : geslacht == QLatin1String("V") ? QStringLiteral("mevrouw ")
                                                         : QStringLiteral("de heer of mevrouw "));
    }
    QString cijfers, letters, postcode;
    NormalizePostcodeString(veld("POSTCODE"), cijfers, letters, postcode, true, false);
    // A postcode that normalizes to nothing is shown as it was stored, so the reader still sees
    // it.
    if (postcode.isEmpty())
        postcode = veld("POSTCODE");
    // Place and country are joined first and a leftover comma is removed after that. "Utrecht"
    // without a country becomes "Utrecht," after trimming and then "Utrecht"; with both empty only
    // "," remains, which becomes an empty text. With both filled the comma is in the middle and
    // stays.
    QString geboren = Trim(veld("GEBOORTEPLAATS") + QStringLiteral(", ") + veld("GEBOORTELAND"));
    const qsizetype komma = geboren.indexOf(u',');
    if (komma == 0 || (komma >= 0 && komma == geboren.size() - 1))
        geboren.remove(u',');
    const TDateTime datum = GetFieldDateTime(r, QStringLiteral("GEBOORTEDATUM"));
    // A date of 0 counts as no date. With a date and a place the text becomes, for example,
    // "01-02-1960 te Utrecht, Nederland"; with one of them only that part is shown.
    if (datum > 0) {
        const QString d = FormatDateTime(QStringLiteral("dd-mm-yyyy"), datum);
        geboren = geboren.isEmpty() ? d : d + QStringLiteral(" te ") + geboren;
    }
    if (InclusiefNaam) {
        InfoStrings.Add(veld("NAAM"));
        InfoStrings.Add(QString());
    }
    if (!contact.isEmpty()) {
        InfoStrings.Add(Format(QStringLiteral("Contactpersoon: %s"), contact));
        InfoStrings.Add(QString());
    }
    const QString straat = veld("STRAAT");
    const QString plaats = veld("PLAATS");
    // The three parts are tested together, so one filled part is enough to show the whole address
    // block.
    if (!Trim(straat + postcode + plaats).isEmpty()) {
        InfoStrings.Add(QStringLiteral("Adres:"));
        InfoStrings.Add(straat);
        InfoStrings.Add(Format(QStringLiteral("%s %s"), postcode, plaats));
        InfoStrings.Add(QString());
    }
    if (!geboren.isEmpty()) {
        InfoStrings.Add(QStringLiteral("Geboren: ") + geboren);
        InfoStrings.Add(QString());
    }
    // The table fixes the order of the contact lines; every format holds exactly one %s for the
    // column's value.
    const std::pair<const char*, const char*> contactRegels[] = {{"T: %s", "TELEFOONNUMMER"},
                                                                 {"M: %s", "MOBIELNUMMER"},
                                                                 {"F: %s", "FAXNUMMER"},
                                                                 {"E: %s", "EMAILADRES"},
                                                                 {"W: %s", "WEBSITE"}};
    for (const auto& [formaat, kolom] : contactRegels) {
        const QString waarde = veld(kolom);
        if (!waarde.isEmpty())
            InfoStrings.Add(Format(QString::fromLatin1(formaat), waarde));
    }
}

// Derives the business form (1 commercial, 2 liquor store, 3 non-profit) from each subject's kind
// and writes it to the subject and to its companies. Subjects that already have a type are passed
// over, so a second run only looks at those not converted before. Kinds that fit no form stay
// unchanged.
void TmodData::UpdateSubjectVormen()
{
    // These must match the whole kind in lower case; "restaurant" is found, "visrestaurant" is
    // not. New entries therefore have to be written in lower case.
    static const QStringList commercieel{"afhaalbedrijf",
                                         "animeerbar",
                                         "bedrijfsrestaurant",
                                         "congrescentrum",
                                         "coffeeshop",
                                         "creperie",
                                         "discotheek",
                                         "escortbedrijf",
                                         "foyer in theater/bioscoop",
                                         "bar/restaurant-gedeelte hotel",
                                         "ijssalon",
                                         "koffie-/theehuis",
                                         "lunchroom",
                                         "restaurant",
                                         "sekswinkel",
                                         "snackloket",
                                         "seksinrichting",
                                         "speelautomatenhal",
                                         "theesalon",
                                         "zalen-/partycentrum"};
    TQueryHandle q = Db().OpenQuery(QStringLiteral("select subjectid, straat, subjecttypenr, subjectsoortnr, "
                                                   "subjectsoort from subject order by subjectid"));
    for (q->First(); !q->Eof(); q->Next()) {
        const QSqlRecord* r = q->CurrentRecord();
        if (GetFieldInteger(r, QStringLiteral("SUBJECTTYPENR"), 0) != 0)
            continue;
        const int soortNr = GetFieldInteger(r, QStringLiteral("SUBJECTSOORTNR"), 0);
        if (soortNr <= 0)
            continue;
        const int subject = GetFieldInteger(r, QStringLiteral("SUBJECTID"), -1);
        const QString soort = GetFieldString(r, QStringLiteral("SUBJECTSOORT"));
        // The number and the text of the kind are stored side by side on the subject. The text
        // drives the choice below, so it is first checked against the description that belongs to
        // the number.
        const QString beschrijving = Db().GetText(Format(
            QStringLiteral("select beschrijving from subjectsoort where subjectsoortid = %d"), soortNr));
        // On a difference the user sees a message for that subject, and it is left as it is while
        // the loop goes on.
        if (beschrijving.compare(soort, Qt::CaseInsensitive) != 0) {
            UserInteraction().MessageDlg(
                Format(QStringLiteral("Error, subjectsoort %s is niet goed teruggevonden! (%s op "
                                      "de %s)"),
                       soort, GetFieldString(r, QStringLiteral("STRAAT")),
                       Format(QStringLiteral("subject %d"), subject)),
                mtError, {mbOK});
            continue;
        }
        const QString lower = soort.toLower();
        int vorm = 0;
        // The order decides when more tests fit: a kind with both "caf" and "soci" in it becomes
        // 1, because the commercial test comes first. The short pieces catch spelling variants,
        // such as "cafe" and "café". An empty kind also counts as commercial.
        if (lower == QLatin1String("slijterij"))
            vorm = 2;
        else if (lower.isEmpty() || commercieel.contains(lower) || lower.contains(QLatin1String("caf")))
            vorm = 1;
        else if (lower == QLatin1String("ontmoetingscentrum") || lower.contains(QLatin1String("soci")) ||
                 lower.contains(QLatin1String("clubgebouw")))
            vorm = 3;
        // No form was recognized; the type stays 0, so a later run will consider this subject
        // again.
        if (vorm == 0)
            continue;
        const QString type = vorm == 1   ? QStringLiteral("Commerciele horecaonderneming")
                             : vorm == 2 ? QStringLiteral("slijterij")
                                         : QStringLiteral("paracommerciele instelling");
        // All companies of the subject get the same form number that the subject receives as
        // SUBJECTTYPENR in the next statement.
        Db().ExecuteSQLStatement(
            Format(QStringLiteral("update bedrijf set ondernemingsvormnr = %d where subjectnr = %d"), vorm,
                   subject));
        Db().ExecuteSQLStatement(
            Format(QStringLiteral(
                       "update subject set subjecttype = :type, subjecttypenr = %d where subjectid = %d"),
                   vorm, subject),
            {{QStringLiteral("type"), type}});
    }
}
