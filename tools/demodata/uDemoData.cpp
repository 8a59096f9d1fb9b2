/*
 * Builds a filled SQLite demo database and, beside it, a folder with its models and templates.
 * MakeDemoDatabase works in a temporary file: it creates the schema, fills and commits the base
 * data, loads the workflow script, adds the companies and only then renames the file to its final
 * name. That order is needed, because the companies refer to users, districts, subject kinds and
 * the script's edges. Rows are written through Insert from values that TValue has already turned
 * into SQL, and most dates are counted from today, so the demo looks current on the day it is
 * made.
 */
#include "tools/demodata/uDemoData.h"

#include "common/SysUtils.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/uOraBaseDatabase.h"
#include "database/uCreateSchema.h"
#include "database/uSchemaRows.h"
#include "tools/update/uWorkflowScript.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// A value of a row: a literal for numbers, texts and NULL, or SQL text as it stands.
struct TValue {
    // The constructors are implicit so that one brace list can mix numbers, texts, dates and
    // nullptr. A plain 0 matches int exactly and is therefore stored as a number, not as NULL.
    TValue(int v) : Sql(QString::number(v)) {}
    // Read as UTF-8, for names such as Café. Texts go through SchemaLiteral because some hold an
    // apostrophe, as in 't Hoekje.
    TValue(const char* v) : Sql(SchemaLiteral(QString::fromUtf8(v))) {}
    TValue(const QString& v) : Sql(SchemaLiteral(v)) {}
    TValue(std::nullptr_t) : Sql(QStringLiteral("NULL")) {}
    // Starts from NULL and replaces the SQL without quoting, so the caller must pass a complete
    // SQL expression. The date helpers below use it.
    static TValue Raw(const QString& sql)
    {
        TValue v(nullptr);
        v.Sql = sql;
        return v;
    }
    QString Sql;
};

// Columns and values are matched by position, so both lists must have the same length and order.
void Insert(TYolDatabase& db, const char* table, const QStringList& columns,
            const std::vector<TValue>& values)
{
    QStringList sql;
    for (const TValue& v : values)
        sql << v.Sql;
    // The three texts go into one arg call, which fills the places in a single pass; a %1 inside a
    // value is then left alone, where chained calls would replace it.
    db.ExecuteSQLStatement(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(QLatin1String(table), columns.join(QLatin1String(", ")), sql.join(QLatin1String(", "))));
}

// A day relative to today, so that the demo's deadlines fall partly in time, partly overdue.
TValue Dag(int offset, int hour = 9, int minute = 0)
{
    // The offset is in days, negative for the past; addDays carries over month and year ends.
    // Dag(-6, 1, 40) is 01:40 at night six days ago, and without a time it is 09:00.
    const QDate d = QDate::currentDate().addDays(offset);
    return TValue::Raw(
        DateTimeToSQL(EncodeDateTime(d.year(), d.month(), d.day(), hour, minute, 0, 0), dtOracle));
}

// A fixed calendar date at midnight, for values that must not move with today, such as dates of
// birth.
TValue Datum(int year, int month, int day)
{
    return TValue::Raw(DateTimeToSQL(EncodeDateTime(year, month, day, 0, 0, 0, 0), dtOracle));
}

// A time of day only: it is put on 30 December 1899, the zero day of Delphi-style date values, so
// that the date part counts for nothing.
TValue Tijd(int hour, int minute)
{
    return TValue::Raw(DateTimeToSQL(EncodeDateTime(1899, 12, 30, hour, minute, 0, 0), dtOracle));
}

// Departments and teams.
constexpr int Politieteam = 1;
// These numbers follow the order in which Users inserts its three INSTANTIE rows, whose ids come
// from a generator. Moving or adding a row there shifts them.
constexpr int Vergunningen = 2;
constexpr int Handhaving = 3;

// Users: the schema makes the administrator (1) and the service user (2).
constexpr int Beheerder = 1;
// Ids 3 to 5 likewise depend on the order of the three GEBRUIKER inserts in Users, which follow
// the two users of the schema.
constexpr int Vergunningverlener = 3;
constexpr int Handhaver = 4;
constexpr int Inkijker = 5;

// Edges of the workflow script: the licensing of product type 1 and the supervision of 19.
constexpr int EdgeStart = 1;
// The numbers must match the EDGEID values in the script; Flag stops with an error when the edge
// it needs is missing.
constexpr int EdgeOntvangst = 2;
constexpr int EdgeBeoordelen = 3;
constexpr int EdgeVerlenen = 4;
constexpr int EdgeWeigeren = 5;
constexpr int EdgeControle = 6;
constexpr int EdgeOvertreding = 7;

// The inspector's work at a company: none, the round of supervision, or an enforcement case
// after a violation.
enum TToezicht { tzGeen, tzToezicht, tzHandhaving };

// Filled by position in Companies, so a field added here must be added at the same place in each
// row there.
struct TCompany {
    const char* Naam;
    const char* Handelsnaam;
    const char* Straat;
    int Nummer;
    const char* Postcode;
    // 1 or 2, in the order in which Area inserts the districts.
    int Stadsdeel;
    int Rechtsvorm;
    const char* Kvk;
    const char* Soort; // the subject kind
    bool Terras;
    // The manager (role 1) and applicant (role 0).
    const char* Voorletters;
    const char* Voornaam;
    const char* Tussenvoegsel;
    const char* Achternaam;
    const char* Geslacht;
    // Where the licensing process stands; 0: it went the whole road and the permit is granted.
    int OpenEdge;
    // Days from today for the open step; -2 means that it was due two days ago. Not used when
    // OpenEdge is 0.
    int DeadlineOffset;
    int Behandelaar; // the user handling the licensing process
    TToezicht Toezicht;
};

// The position in this table matters too: Company derives the telephone number, dates, floor area
// and registration number from it. The first row has index 0 and gets telephone 0101234510 and
// case number 001, so a row inserted halfway changes the data of those after it.
const TCompany Companies[] = {
    {"Café De Hoek", "De Hoek B.V.", "Markt", 1, "1234AB", 1, 4, "12345678", "Horeca", true, "J.", "Jan",
     "de", "Vries", "M", EdgeOntvangst, 10, Vergunningverlener, tzGeen},
    {"Restaurant De Linde", "De Linde V.O.F.", "Lindelaan", 14, "1234AC", 1, 3, "23456789", "Horeca", true,
     "M.", "Marieke", "", "Bakker", "V", EdgeOntvangst, -2, Vergunningverlener, tzGeen},
    {"Eetcafé Het Anker", "Het Anker", "Havenkade", 3, "1235AA", 2, 2, "34567890", "Horeca", false, "P.",
     "Pieter", "van", "Dam", "M", EdgeBeoordelen, 6, Vergunningverlener, tzGeen},
    {"Hotel Zonneveld", "Zonneveld Hotels B.V.", "Stationsweg", 22, "1235AB", 2, 4, "45678901", "Horeca",
     true, "A.", "Anna", "", "Smit", "V", EdgeVerlenen, 12, Vergunningverlener, tzGeen},
    {"Snackbar 't Hoekje", "'t Hoekje", "Kerkstraat", 8, "1234AD", 1, 2, "56789012", "Horeca", false, "K.",
     "Karim", "el", "Amrani", "M", EdgeWeigeren, -5, Vergunningverlener, tzGeen},
    {"Sportkantine VV Jovik", "VV Jovik", "Sportlaan", 2, "1235AC", 2, 1, "67890123", "Paracommercieel",
     false, "H.", "Henk", "", "Visser", "M", EdgeOntvangst, -1, Beheerder, tzGeen},
    {"Slijterij De Druif", "De Druif B.V.", "Molenstraat", 5, "1234AE", 1, 4, "78901234", "Slijterij", false,
     "L.", "Lotte", "", "Mulder", "V", EdgeBeoordelen, -3, Vergunningverlener, tzGeen},
    {"Bar Nachtegaal", "Nachtegaal Horeca B.V.", "Nieuwstraat", 17, "1234AF", 1, 4, "89012345", "Horeca",
     true, "S.", "Sven", "de", "Boer", "M", 0, 0, Vergunningverlener, tzHandhaving},
    {"Grand Café De Zwaan", "De Zwaan Horeca B.V.", "Markt", 9, "1234AB", 1, 4, "90123456", "Horeca", true,
     "E.", "Eva", "van der", "Linden", "V", 0, 0, Vergunningverlener, tzToezicht},
};

// Only updates rows, so the schema must have delivered both the setting and its value for area 1;
// a name that is not found changes nothing and gives no error here. The folder names must agree
// with those that MakeDemoDatabase creates.
void Settings(TYolDatabase& db, const QString& demo)
{
    const auto set = [&](const char* naam, const QString& waarde) {
        db.ExecuteSQLStatement(
            QStringLiteral("UPDATE GEBIEDINST SET WAARDE = %1 WHERE GEBIEDNR = 1 AND INSTELLINGNR = "
                           "(SELECT INSTELLINGID FROM INSTELLING WHERE NAAM = %2)")
                .arg(SchemaLiteral(waarde), SchemaLiteral(QString::fromLatin1(naam))));
    };
    set("kennisbestanden", demo + QStringLiteral("/modellen"));
    set("bronbestanden", demo + QStringLiteral("/bronbestanden"));
    set("doelbestanden", demo + QStringLiteral("/doelbestanden"));
    set("log_directory", demo + QStringLiteral("/log"));
    set("produceer_rtf", QStringLiteral("ja"));
    // A user whose settings say so sees every user's subjects in the trays.
    set("toon_alle_bedrijven", QStringLiteral("ja"));
}

void Area(TYolDatabase& db)
{
    // Centrum has to come before Haven: the companies and the person subject refer to the
    // districts as 1 and 2, while the ids come from the generator.
    Insert(db, "STADSDEEL", {"STADSDEELID", "NAAM", "CODE"},
           {db.GetAnyID("GEN_STADSDEELID"), "Centrum", "C"});
    Insert(db, "STADSDEEL", {"STADSDEELID", "NAAM", "CODE"}, {db.GetAnyID("GEN_STADSDEELID"), "Haven", "H"});
    // The front office's codes of the two districts (the delivered row maps "ONBEKEND").
    Insert(db, "FOSTADSDEEL", {"FOCODE", "STADSDEELCODE"}, {"DG_CENTRUM", "C"});
    Insert(db, "FOSTADSDEEL", {"FOCODE", "STADSDEELCODE"}, {"DG_HAVEN", "H"});
    // These texts are the key by which SubjectSoortNr finds the id again, so a kind used in
    // Companies must be spelled the same here.
    for (const char* soort : {"Horeca", "Paracommercieel", "Slijterij", "Evenement"})
        Insert(db, "SUBJECTSOORT", {"SUBJECTSOORTID", "BESCHRIJVING"},
               {db.GetAnyID("GEN_SUBJECTSOORTID"), soort});
    // The kinds of violation the inspectors write down.
    const QStringList type = {"OVERTREDINGTYPEID", "ARTIKEL",           "ARTIKELBRIEF",
                              "BESCHRIJVING",      "VERJARINGSTERMIJN", "HEEFTSPECIFICATIE"};
    // The ids are fixed rather than drawn from a generator, because Supervision records its
    // violation with type 1.
    Insert(db, "OVERTREDINGTYPE", type,
           {1, "2:30 APV", "artikel 2:30 van de Algemene plaatselijke verordening", "Open na sluitingstijd",
            24, 0});
    Insert(db, "OVERTREDINGTYPE", type,
           {2, "24 Alcoholwet", "artikel 24 van de Alcoholwet", "Geen leidinggevende aanwezig", 24, 0});
}

// Looks the id up by its text, so callers do not depend on the order in which Area added the
// kinds. It passes 0 as the fallback for an unknown text.
int SubjectSoortNr(TYolDatabase& db, const char* soort)
{
    return db.GetInteger(QStringLiteral("SELECT SUBJECTSOORTID FROM SUBJECTSOORT WHERE BESCHRIJVING = %1")
                             .arg(SchemaLiteral(QString::fromUtf8(soort))),
                         0);
}

QString GebruikerNaam(TYolDatabase& db, int gebruiker)
{
    return db.GetText(QStringLiteral("SELECT NAAM FROM GEBRUIKER WHERE GEBRUIKERID = %1").arg(gebruiker));
}

// A user's settings string: every filter on, the trays shown with tray 1 first and the name
// column wide enough for the names; "T" at position 7 shows every user's subjects.
QString UserSettings(bool ToonAlle)
{
    // Starts from the default string, so positions not set here keep their default. The string
    // must have at least 42 characters, because index 41 is written.
    QString instelling = QString::fromLatin1(DefaultUserSettingString);
    // Each replacement is as long as what it replaces, six characters here and three below;
    // otherwise the later positions would shift and get another meaning.
    instelling.replace(0, 6, QStringLiteral("636363"));
    instelling[6] = ToonAlle ? u'T' : u'F';
    instelling[9] = u'O';
    instelling.replace(11, 3, QStringLiteral("190"));
    instelling[41] = u'1';
    return instelling;
}

void Users(TYolDatabase& db)
{
    const QStringList instantie = {"INSTANTIEID", "TYPEINST", "REGIO", "PLAATS"};
    // The order gives the ids 1, 2 and 3 that the department constants stand for.
    Insert(db, "INSTANTIE", instantie, {db.GetAnyID("GEN_INSTANTIEID"), 1, "Politieteam Centrum", "Jovik"});
    Insert(db, "INSTANTIE", instantie, {db.GetAnyID("GEN_INSTANTIEID"), 2, "Vergunningen", "Jovik"});
    Insert(db, "INSTANTIE", instantie, {db.GetAnyID("GEN_INSTANTIEID"), 2, "Handhaving", "Jovik"});

    const QStringList user = {"GEBRUIKERID", "NAAM", "INLOGNAAM", "PASWOORD", "GEBRUIKERTYPE", "INSTANTIENR"};
    // Read by position: entries 1 to 3 are the users added here. Entry 0 is the administrator,
    // whom CreateSchema has already made from the same list, and the last entry is the service
    // user, who is not added here either.
    const std::vector<TDemoLogin>& logins = DemoLogins();
    // The password is stored in the form that SchemaStoredPassword gives, not as the plain text
    // that DemoLogins shows.
    Insert(db, "GEBRUIKER", user,
           {db.GetAnyID("GEN_GEBRUIKERID"), "Vera Vergunning", logins[1].Login,
            SchemaStoredPassword(logins[1].Password), 0, Vergunningen});
    Insert(db, "GEBRUIKER", user,
           {db.GetAnyID("GEN_GEBRUIKERID"), "Hans Handhaving", logins[2].Login,
            SchemaStoredPassword(logins[2].Password), 0, Handhaving});
    Insert(db, "GEBRUIKER", user,
           {db.GetAnyID("GEN_GEBRUIKERID"), "Ingrid Inkijk", logins[3].Login,
            SchemaStoredPassword(logins[3].Password), 2, Vergunningen});
    // The administrator works at Vergunningen, so that he can take its steps too.
    db.ExecuteSQLStatement(QStringLiteral("UPDATE GEBRUIKER SET INSTANTIENR = %1 WHERE GEBRUIKERID = %2")
                               .arg(Vergunningen)
                               .arg(Beheerder));

    // The rights: a status on every dossier page of the catalogue and on the administrative
    // measures that the product lists ask for, and on the two workflows. The view-only user
    // only looks; the licensing officer looks at the supervision.
    Insert(db, "ONDERDEEL", {"ONDERDEELID", "BESCHRIJVING"}, {"dh.mdlwf", "Proces drank en horeca"});
    Insert(db, "ONDERDEEL", {"ONDERDEELID", "BESCHRIJVING"}, {"hh.mdlwf", "Proces handhaving en toezicht"});
    // One row of the table below: the user, then the status for the dossier pages and for each of
    // the two workflows. The licensing officer has 1, 1, 0: status 1 on the pages and on dh.mdlwf,
    // 0 on hh.mdlwf.
    struct TRechten {
        int Gebruiker, Paginas, DrankHoreca, Handhaving;
    };
    const QStringList recht = {"GEBRUIKERNR", "ONDERDEELNR", "STATUS"};
    for (const TRechten& r : {TRechten{Beheerder, 1, 1, 1}, TRechten{Vergunningverlener, 1, 1, 0},
                              TRechten{Handhaver, 1, 1, 1}, TRechten{Inkijker, 0, 0, 0}}) {
        // Writes one right for each ONDERDEEL row whose id starts with bt or pt, whatever the
        // catalogue holds. The % signs in the LIKE patterns are followed by a quote and not a
        // digit, so arg does not take them for places to fill.
        db.ExecuteSQLStatement(
            QStringLiteral("INSERT INTO GEBRUIKERRECHTEN (GEBRUIKERNR, ONDERDEELNR, STATUS) SELECT %1, "
                           "ONDERDEELID, %2 FROM ONDERDEEL WHERE ONDERDEELID LIKE 'bt%' OR ONDERDEELID "
                           "LIKE 'pt%'")
                .arg(r.Gebruiker)
                .arg(r.Paginas));
        // Written by name, next to the selection above. If the catalogue gained rows with these
        // ids, the selection would already cover them and the right would be written twice.
        for (const char* maatregel : {"bt27", "pt13"})
            Insert(db, "GEBRUIKERRECHTEN", recht, {r.Gebruiker, maatregel, r.Paginas});
        // The two workflow ids start with neither bt nor pt, so they need inserts of their own.
        Insert(db, "GEBRUIKERRECHTEN", recht, {r.Gebruiker, "dh.mdlwf", r.DrankHoreca});
        Insert(db, "GEBRUIKERRECHTEN", recht, {r.Gebruiker, "hh.mdlwf", r.Handhaving});
    }
    // Every user's own subjects in the trays; the view-only user sees those of all users.
    db.ExecuteSQLStatement(QStringLiteral("UPDATE GEBRUIKER SET INSTELLING = %1 WHERE GEBRUIKERID <> 2")
                               .arg(SchemaLiteral(UserSettings(false))));
    // Must follow the general update, which also touched this user and would otherwise undo the
    // wider view.
    db.ExecuteSQLStatement(QStringLiteral("UPDATE GEBRUIKER SET INSTELLING = %1 WHERE GEBRUIKERID = %2")
                               .arg(SchemaLiteral(UserSettings(true)))
                               .arg(Inkijker));
    // The workflow's roles: intake and administration at Vergunningen, the checks and the decision
    // at both departments, the inspections and the enforcement at Handhaving.
    const QStringList rol = {"WFROLENR", "INSTANTIENR"};
    for (int r : {1, 2, 3, 6})
        Insert(db, "WFROLEINSTANTIE", rol, {r, Vergunningen});
    for (int r : {3, 5, 6, 8})
        Insert(db, "WFROLEINSTANTIE", rol, {r, Handhaving});
}

// A flag-history line as the step finish writes it when a step puts a process on an edge:
// the finished step's description with the user, the edge's code and the state's deadline
// (without one given, the edge's own number of days).
void Flag(TYolDatabase& db, int proces, int edge, const QString& gebruiker, int day,
          std::optional<int> deadline = std::nullopt)
{
    // Joins the edge to the step it starts from, because the line describes the step that was
    // finished and not the one that comes next.
    TQueryHandle q = db.OpenQuery(QStringLiteral("SELECT e.CODE, e.DEADLINE, s.DESCRIPTION FROM EDGE e JOIN "
                                                 "STEP s ON s.STEPID = e.STARTSTEPNR WHERE e.EDGEID = %1")
                                      .arg(edge));
    q->First();
    // No row means that the script has no such edge or no start step for it. Stopping here keeps a
    // demo with half a history from being put in place.
    if (q->Eof())
        throw EDemoData(QStringLiteral("Het workflowscript mist de overgang %1.").arg(edge));
    // Both day and deadline count from today, so the edge's own term is added to the day of the
    // flag: set on day -27 with a term of 14 days, the deadline falls on day -13. A deadline
    // passed by the caller is used as it is.
    Insert(
        db, "VLAGHISTORIE",
        {"VLAGHISTORIEID", "PROCESNR", "GEZET", "DATUM", "DEADLINE", "CODE", "BESCHRIJVING"},
        {db.GetAnyID("GEN_VLAGHISTORIEID"), proces, 1, Dag(day),
         Dag(deadline.value_or(day + q->FieldByName(QStringLiteral("DEADLINE")).toInt())),
         q->FieldByName(QStringLiteral("CODE")).toString(),
         QStringLiteral("%1 (%2)").arg(q->FieldByName(QStringLiteral("DESCRIPTION")).toString(), gebruiker)});
}

// The one open state of a process: where it stands. A state a finished step set carries the
// matched condition and the result; one on a start edge neither.
void OpenState(TYolDatabase& db, int edge, int proces, int subject, int deadline, int setDay)
{
    // An edge without a condition gives an empty text, and both columns then become NULL.
    // Otherwise the condition is stored in capitals and the result in small letters: "ja" gives
    // "JA" and "ja".
    const QString condition =
        db.GetText(QStringLiteral("SELECT CONDITION FROM EDGE WHERE EDGEID = %1").arg(edge)).toUpper();
    // EXECUTED and EXECUTED_TS stay NULL, which is what makes this state the open one. Call it
    // once per process.
    Insert(db, "STATE",
           {"STATEID", "EDGENR", "PROCESNR", "ENTITY", "DEADLINE", "SET_TS", "EXECUTED", "EXECUTED_TS",
            "EDGECONDITION", "LASTRESULT"},
           {db.GetAnyID("GEN_STATEID"), edge, proces, subject, Dag(deadline), Dag(setDay), nullptr, nullptr,
            condition.isEmpty() ? TValue(nullptr) : TValue(condition),
            condition.isEmpty() ? TValue(nullptr) : TValue(condition.toLower())});
}

// The edges a licensing process was put on by finished steps to stand on Edge; the whole road
// for a process that ended with its decision.
std::vector<int> RoadTo(int Edge)
{
    // Listed from oldest to newest, because Licensing dates the steps in this order. The default
    // serves both EdgeVerlenen and the 0 of a finished process, which share the granted road; they
    // differ only in what Licensing does after it.
    switch (Edge) {
    case EdgeStart: return {};
    case EdgeOntvangst: return {EdgeOntvangst};
    case EdgeBeoordelen: return {EdgeOntvangst, EdgeBeoordelen};
    case EdgeWeigeren: return {EdgeOntvangst, EdgeBeoordelen, EdgeWeigeren};
    default: return {EdgeOntvangst, EdgeBeoordelen, EdgeVerlenen};
    }
}

// Pads the number to three digits: ("DH", 1) gives DH, the current year and 001, joined by
// hyphens.
QString Registratienummer(const char* prefix, int number)
{
    return QStringLiteral("%1-%2-%3")
        .arg(QLatin1String(prefix))
        .arg(QDate::currentDate().year())
        .arg(number, 3, 10, QLatin1Char('0'));
}

// Takes both ids from the caller, because the case and its process refer to each other.
void Zaak(TYolDatabase& db, int zaak, int subject, int proces, int produkttype, int behandelaar,
          const QString& registratienummer, int aanvraagDag)
{
    Insert(db, "ZAAK",
           {"ZAAKID", "SUBJECTNR", "PROCESNR", "PRODUKTTYPENR", "GEBRUIKERNR", "REGISTRATIENUMMER",
            "AANVRAAGDD", "ZAAKINITIATORNR"},
           {zaak, subject, proces, produkttype, behandelaar, registratienummer, Dag(aanvraagDag), 1});
}

// The process of product type 1 with its case. The road it walked is flag history, as the step
// finish leaves it, and its one open state says where it stands: the trays list it by that
// state alone. A process that went the whole road had its permit granted and was put back on
// its start edge by the decision's finish.
void Licensing(TYolDatabase& db, const TCompany& c, int index, int subject)
{
    // Both ids are drawn before either row is written, so that PROCES can already name its case
    // and the case its process.
    const int proces = db.GetAnyID("GEN_PROCESID");
    const int zaak = db.GetAnyID("GEN_ZAAKID");
    const bool klaar = c.OpenEdge == 0;
    const QString behandelaar = GebruikerNaam(db, c.Behandelaar);
    const QString registratie = Registratienummer("DH", index + 1);
    // A running process has its application date, 30 days back, in AANVRAAGDATUM and a final term
    // 26 days ahead. A finished one has that date moved to AANVRAAGDATUMOUD and no term.
    Insert(db, "PROCES",
           {"PROCESID", "SUBJECTNR", "PRODUKTTYPENR", "GROEPNR", "ZAAKNR", "GEBRUIKERNR", "ISCOPY",
            "NUMBEROFCHECKS", "NUMBEROFLETTERS", "DOCUMENTVLGNR", "AANVRAAGDATUM", "AANVRAAGDATUMOUD",
            "EINDTERMIJN", "LOCKED_BY"},
           {proces, subject, 1, 0, zaak, c.Behandelaar, 0, 0, 0, 0, klaar ? TValue(nullptr) : Dag(-30),
            klaar ? Dag(-30) : TValue(nullptr), klaar ? TValue(nullptr) : Dag(26), -1});
    Zaak(db, zaak, subject, proces, 1, c.Behandelaar, registratie, -30);
    int day = -30;
    const std::vector<int> road = RoadTo(c.OpenEdge);
    for (int e : road) {
        // Each step is taken three days after the one before, so a road of three edges gets the
        // days -27, -24 and -21.
        day += 3;
        // Only the edge where a running process now stands gets the company's own deadline; the
        // steps before it, and the whole road of a finished process, use the term of the edge.
        Flag(db, proces, e, behandelaar, day,
             !klaar && e == c.OpenEdge ? std::optional<int>(c.DeadlineOffset) : std::nullopt);
    }
    if (!klaar) {
        // The subject repeats the deadlines of the step and of the process, so they must be the
        // same values as in the open state and in PROCES.
        db.ExecuteSQLStatement(QStringLiteral("UPDATE SUBJECT SET DDDEADLINESTEP = %1, DDDEADLINEEND = %2 "
                                              "WHERE SUBJECTID = %3")
                                   .arg(Dag(c.DeadlineOffset).Sql, Dag(26).Sql)
                                   .arg(subject));
        // The state is set on the day of its last flag, so history and state agree. For a process
        // on EdgeOntvangst, the first edge of the road, that is day -27.
        OpenState(db, c.OpenEdge, proces, subject, c.DeadlineOffset, day);
        return;
    }
    // The decision falls three days after the last step: -21 + 3 gives day -18, which also dates
    // the permit and the new open state.
    day += 3;
    db.ExecuteSQLStatement(
        QStringLiteral("UPDATE ZAAK SET BESLUIT = 'verleend', BESLUITDD = %1 WHERE ZAAKID = %2")
            .arg(Dag(day).Sql)
            .arg(zaak));
    // The permit runs for 5 * 365 = 1825 days from the decision, so its end can lie a day or two
    // before the same calendar date because of leap days. It carries the registration number of
    // the case.
    Insert(db, "VERGUNNING",
           {"VERGUNNINGID", "SUBJECTNR", "PRODUKTTYPENR", "APVMODULENR", "ZAAKNR", "AANVRAAGDATUM",
            "VERLENINGDATUM", "GELDIGHEIDSDATUM", "WIJZIGINGSDATUM", "OPSCHORTING", "DOCUMENTNUMMER"},
           {db.GetAnyID("GEN_VERGUNNINGID"), subject, 1, -1, zaak, Dag(-30, 0), Dag(day, 0),
            Dag(day + 5 * 365, 0), Dag(day, 0), 0, registratie});
    // Back on the start edge, so this process too keeps exactly one open state, now with a
    // deadline 180 days ahead.
    OpenState(db, EdgeStart, proces, subject, 180, day);
}

void Toezicht(TYolDatabase& db, int subject, TValue when, const char* toelichting)
{
    Insert(db, "TOEZICHT", {"TOEZICHTID", "SUBJECTNR", "CONTROLEDD", "TOELICHTING"},
           {db.GetAnyID("GEN_TOEZICHTID"), subject, when, toelichting});
}

// The inspector's work: a company on its round of supervision waits for the next inspection
// (a process of product type 19 on the start edge, in the tray Controle); one where a violation
// was found waits for the enforcement decision (on the edge "hh2_0b-1", in the tray Toezicht),
// with the inspection and the violation as the dossier's enforcement page reads them.
void Supervision(TYolDatabase& db, const TCompany& c, int subject, int bedrijf)
{
    const int proces = db.GetAnyID("GEN_PROCESID");
    const bool overtreding = c.Toezicht == tzHandhaving;
    // Only an enforcement process gets a case. The -1 is never stored: the insert below writes
    // NULL for ZAAKNR when there is no violation.
    const int zaak = overtreding ? db.GetAnyID("GEN_ZAAKID") : -1;
    Insert(db, "PROCES",
           {"PROCESID", "SUBJECTNR", "PRODUKTTYPENR", "GROEPNR", "ZAAKNR", "GEBRUIKERNR", "ISCOPY",
            "NUMBEROFCHECKS", "NUMBEROFLETTERS", "DOCUMENTVLGNR", "AANVRAAGDATUM", "EINDTERMIJN",
            "LOCKED_BY"},
           {proces, subject, 19, 0, overtreding ? TValue(zaak) : TValue(nullptr), Handhaver, 0, 0, 0, 0,
            overtreding ? Dag(-6) : TValue(nullptr), overtreding ? Dag(8) : TValue(nullptr), -1});
    if (!overtreding) {
        Toezicht(db, subject, Dag(-390, 15),
                 "Controle van het terras.\r\nHet terras stond een meter te ver op de stoep; na een "
                 "mondelinge waarschuwing is het hersteld.");
        Toezicht(db, subject, Dag(-200, 14),
                 "Reguliere controle: de vergunning hing zichtbaar en de leidinggevende was aanwezig. "
                 "Geen overtredingen.");
        // Replaces the level and the recheck date that Company has just written, so the BEDRIJF
        // row must exist by now. The date is the same four days ahead as the deadline of the open
        // state.
        db.ExecuteSQLStatement(QStringLiteral("UPDATE BEDRIJF SET TOEZICHTSNIVEAU = 2, HERCONTROLEDD = %1 "
                                              "WHERE BEDRIJFID = %2")
                                   .arg(Dag(4).Sql)
                                   .arg(bedrijf));
        // Set on day -200, the day of the latest of the two inspections above. No flag is written,
        // as this process has not left its start edge by a finished step.
        OpenState(db, EdgeControle, proces, subject, 4, -200);
        return;
    }
    // The number is fixed at 1, which fits a single enforcement case; a second company with
    // tzHandhaving would get the same registration number.
    Zaak(db, zaak, subject, proces, 19, Handhaver, Registratienummer("HH", 1), -6);
    // Kept in a variable because the violation below has to point to this inspection.
    const int controle = db.GetAnyID("GEN_CONTROLEID");
    // The time 01:40 occurs in the date, in the texts here and below, and in the supervision note;
    // change them together.
    Insert(db, "CONTROLE",
           {"CONTROLEID", "SUBJECTNR", "ZAAKNR", "CONTROLEDD", "CONTROLEINSTANTIE", "CONTROLEUR", "STATUS",
            "TYPECONTROLE", "TOELICHTING"},
           {controle, subject, zaak, Dag(-6, 1, 40), "Gemeente Jovik, team Handhaving", "Hans Handhaving",
            "verwerkt", "horeca",
            "Nachtelijke controle: om 01:40 uur werd nog geschonken, er waren twaalf bezoekers binnen."});
    // Type 1 is the "Open na sluitingstijd" kind from Area, so the article number and the remark
    // must match that row.
    Insert(db, "OVERTREDING",
           {"OVERTREDINGID", "CONTROLENR", "OVERTREDINGTYPENR", "TREDE", "VOLGNUMMER", "AFGEHANDELD",
            "AFHANDELING", "ARTIKELNUMMER", "OPMERKING"},
           {db.GetAnyID("GEN_OVERTREDINGID"), controle, 1, 1, 1, 0, "Waarschuwing", "2:30",
            "Om 01:40 uur nog open; de sluitingstijd is 01:00 uur."});
    Toezicht(db, subject, Dag(-6, 1, 40), "Nachtelijke controle: open na sluitingstijd (zie Handhaving).");
    db.ExecuteSQLStatement(
        QStringLiteral("UPDATE BEDRIJF SET TOEZICHTSNIVEAU = 3 WHERE BEDRIJFID = %1").arg(bedrijf));
    // Uses %1 twice, and arg fills both, so step and process end on the same day. It would
    // overwrite the deadlines of a licensing process still running; the enforcement company in the
    // table has OpenEdge 0 and therefore none.
    db.ExecuteSQLStatement(QStringLiteral("UPDATE SUBJECT SET DDDEADLINESTEP = %1, DDDEADLINEEND = %1 "
                                          "WHERE SUBJECTID = %2")
                               .arg(Dag(8).Sql)
                               .arg(subject));
    // Flag and state both get day -6 and deadline 8, in line with the term in PROCES; the explicit
    // 8 keeps the edge's own term out.
    Flag(db, proces, EdgeOvertreding, GebruikerNaam(db, Handhaver), -6, 8);
    OpenState(db, EdgeOvertreding, proces, subject, 8, -6);
}

// Writes the subject first and then what hangs from it by id: the business, its premises and
// hours, and the managers. The processes come last, since they update the rows made here.
void Company(TYolDatabase& db, const TCompany& c, int index)
{
    const int subject = db.GetAnyID("GEN_SUBJECTID");
    const QString straat = QStringLiteral("%1 %2").arg(QString::fromUtf8(c.Straat)).arg(c.Nummer);
    const QString postcode = QString::fromLatin1(c.Postcode);
    const bool klaar = c.OpenEdge == 0;
    // The ORG_ columns keep the data before an application, which the end of a workflow restores.
    const QString telefoon = QStringLiteral("01012345%1").arg(10 + index);
    const int soort = SubjectSoortNr(db, c.Soort);
    // ISINAANVRAAG is 1 as long as the licensing process runs. The name, telephone number and kind
    // are written twice with the same values, once as current data and once in the ORG_ columns.
    Insert(db, "SUBJECT",
           {"SUBJECTID", "NAAM", "STRAAT", "PLAATS", "TELEFOONNUMMER", "EIGENAAR", "DELETED", "ROLGELIJK",
            "GEBIEDNR", "STADSDEELNR", "ISINAANVRAAG", "SUBJECTSOORT", "SUBJECTSOORTNR", "ORG_NAAM",
            "ORG_TELEFOON", "ORG_SUBJECTSOORT", "ORG_SUBJECTSOORTNR", "MISCDD"},
           {subject, c.Naam, straat, "Jovik", telefoon, GebruikerNaam(db, c.Behandelaar), 0, 1, 1,
            c.Stadsdeel, klaar ? 0 : 1, c.Soort, soort, c.Naam, telefoon, c.Soort, soort,
            Datum(9999, 12, 31)});
    const int bedrijf = db.GetAnyID("GEN_BEDRIJFID");
    // The postcode is stored whole and in two parts: "1234AB" gives "1234" and "AB", so the table
    // must hold it without a space. The establishment number is the KVK number with four zeros in
    // front. A finished process means a permit and a recheck date 180 days ahead; a running one
    // means neither.
    Insert(db, "BEDRIJF",
           {"BEDRIJFID",
            "SUBJECTNR",
            "NAAM",
            "HANDELSNAAM",
            "STRAATNAAM",
            "STRAATNUMMER",
            "STRAAT",
            "POSTCODECIJFER",
            "POSTCODELETTER",
            "POSTCODE",
            "PLAATS",
            "PREF_ADRES",
            "KVKNUMMER",
            "VESTIGINGSNUMMER",
            "KVKINSCHRIJFDATUM",
            "RECHTSVORMNR",
            "ONDERNEMINGSVORMNR",
            "HEEFTVERGUNNING",
            "TOEZICHTSNIVEAU",
            "HERCONTROLE",
            "HERCONTROLEDD"},
           {bedrijf,
            subject,
            c.Naam,
            c.Handelsnaam,
            c.Straat,
            c.Nummer,
            straat,
            postcode.left(4),
            postcode.mid(4),
            postcode,
            "Jovik",
            0,
            c.Kvk,
            QStringLiteral("0000") + QString::fromLatin1(c.Kvk),
            Datum(2005 + index, 3, 1),
            c.Rechtsvorm,
            1,
            klaar ? 1 : 0,
            1,
            0,
            klaar ? Dag(180) : TValue(nullptr)});
    Insert(db, "LOKALITEIT", {"LOKALITEITID", "BEDRIJFNR", "NUMMER", "BESCHRIJVING", "OPPERVLAKTE", "HOOGTE"},
           {db.GetAnyID("GEN_LOKALITEITID"), bedrijf, 1, "Gelagkamer", 6000 + 850 * index, 280});
    if (c.Terras) {
        const int terras = db.GetAnyID("GEN_TERRASID");
        // The area is length times width divided by 100: 1200 * 400 / 100 = 4800. Keep the three
        // numbers in step.
        Insert(db, "TERRAS",
               {"TERRASID", "BEDRIJFNR", "NUMMER", "BESCHRIJVING", "LENGTE", "BREEDTE", "OPPERVLAKTE",
                "OPENBAAR"},
               {terras, bedrijf, 1, "Terras aan de straat", 1200, 400, 4800, 1});
    }
    // Days 1 to 4 run from 10:00 to 22:00, days 5 and 6 from 10:00 to 23:59, and day 7 from 12:00
    // to 23:59. Closing at 23:59 keeps the end on the same day as the opening.
    for (int dag = 1; dag <= 7; ++dag)
        Insert(db, "BEDRIJFOPTIJDEN", {"BEDRIJFOPTIJDENID", "BEDRIJFNR", "DAG", "VAN1", "TOT1", "KOOPZONDAG"},
               {db.GetAnyID("GEN_BEDRIJFOPTIJDENID"), bedrijf, dag, Tijd(dag == 7 ? 12 : 10, 0),
                Tijd(dag >= 5 ? 23 : 22, dag >= 5 ? 59 : 0), 0});
    Insert(db, "BEDRIJF_INST", {"BEDRIJF_INSTID", "BEDRIJFNR", "INSTANTIENR", "TYPEINST"},
           {db.GetAnyID("GEN_BEDRIJF_INSTID"), bedrijf, Politieteam, 1});

    const int persoon = db.GetAnyID("GEN_PERSOONID");
    const QString achternaam = QString::fromUtf8(c.Achternaam);
    // The date of birth varies with the index: index 8 gives 13 September 1984. The month is 1 +
    // index, so the table can hold twelve companies before this stops being a valid date.
    Insert(db, "PERSOON",
           {"PERSOONID", "VOORLETTERS", "VOORNAAM", "TUSSENVOEGSEL", "ACHTERNAAM", "STRAATNAAM",
            "STRAATNUMMER", "STRAAT", "POSTCODE", "PLAATS", "GESLACHT", "GEBOORTEDATUM", "GEBOORTEPLAATS",
            "ISRECHTSPERSOON", "RECHTSPERSOONNR", "VOLMACHTNR", "SUBJECTNR"},
           {persoon, c.Voorletters, c.Voornaam, c.Tussenvoegsel, achternaam, "Dorpsstraat", 10 + index,
            QStringLiteral("Dorpsstraat %1").arg(10 + index), "1236AA", "Jovik", c.Geslacht,
            Datum(1960 + 3 * index, 1 + index, 5 + index), "Jovik", 0, -1, -1, subject});
    const QStringList rol = {"PERSOONNR", "SUBJECTNR", "PRODUKTTYPENR", "ROLNR", "STARTDD"};
    // The same person gets two rows, as applicant (role 0) and as manager (role 1).
    Insert(db, "ROLPERSOON", rol, {persoon, subject, 1, 0, Dag(-60)});
    Insert(db, "ROLPERSOON", rol, {persoon, subject, 1, 1, Dag(-60)});
    // A second manager at every other company, for the templates' loop over the managers.
    if (index % 2 == 0) {
        // Applies to the even indexes 0, 2, 4 and so on. This person gets role 1 only, so the
        // company still has one applicant.
        const int tweede = db.GetAnyID("GEN_PERSOONID");
        Insert(db, "PERSOON",
               {"PERSOONID", "VOORLETTERS", "VOORNAAM", "ACHTERNAAM", "PLAATS", "GESLACHT", "GEBOORTEDATUM",
                "ISRECHTSPERSOON", "RECHTSPERSOONNR", "VOLMACHTNR", "SUBJECTNR"},
               {tweede, "R.", "Rik", "Jansen", "Jovik", "M", Datum(1980, 6, 1 + index), 0, -1, -1, subject});
        Insert(db, "ROLPERSOON", rol, {tweede, subject, 1, 1, Dag(-60)});
    }

    // Licensing goes first: Supervision, where it applies, then has the last word on the deadlines
    // and the level of supervision.
    Licensing(db, c, index, subject);
    if (c.Toezicht != tzGeen)
        Supervision(db, c, subject, bedrijf);
}

// The one subject that is a person and not a business: it gets a SUBPERSOON row instead of
// BEDRIJF, and neither a process nor an open state. It needs the district and the kind
// "Evenement", so Area must have run.
void PersonSubject(TYolDatabase& db)
{
    const int subject = db.GetAnyID("GEN_SUBJECTID");
    Insert(db, "SUBJECT",
           {"SUBJECTID", "NAAM", "STRAAT", "PLAATS", "DELETED", "ROLGELIJK", "GEBIEDNR", "STADSDEELNR",
            "ISINAANVRAAG", "SUBJECTSOORT", "SUBJECTSOORTNR", "MISCDD"},
           {subject, "Petra Jansen", "Noordweg 7", "Jovik", 0, 1, 1, 2, 0, "Evenement",
            SubjectSoortNr(db, "Evenement"), Datum(9999, 12, 31)});
    Insert(db, "SUBPERSOON",
           {"SUBPERSOONID", "SUBJECTNR", "VOORNAAM", "VOORLETTERS", "ACHTERNAAM", "BSNUMMER", "GESLACHT",
            "GEBOORTEDATUM", "STRAATNAAM", "STRAATNUMMER", "POSTCODE", "PLAATS"},
           {db.GetAnyID("GEN_SUBPERSOONID"), subject, "Petra", "P.", "Jansen", "111222333", "V",
            Datum(1985, 11, 2), "Noordweg", 7, "1235EF", "Jovik"});
}

// The letters the steps make, by template name as the tag translator looks them up.
void Documents(TYolDatabase& db)
{
    // The names must equal those by which the templates are looked up. Three letters belong to
    // product type 1, the licensing, and the warning to type 19, the process that Supervision
    // makes.
    const QStringList doc = {"NAAM", "GEBIEDNR", "BESCHRIJVING", "ONDERWERP", "PRODUKTTYPENR"};
    Insert(db, "DOCUMENTBESCHRIJVING", doc,
           {"ontvangstbevestiging.doc", 1, "Ontvangstbevestiging", "Ontvangst van uw aanvraag", 1});
    Insert(db, "DOCUMENTBESCHRIJVING", doc, {"verlening.doc", 1, "Verlening", "Besluit op uw aanvraag", 1});
    Insert(db, "DOCUMENTBESCHRIJVING", doc, {"weigering.doc", 1, "Weigering", "Besluit op uw aanvraag", 1});
    Insert(db, "DOCUMENTBESCHRIJVING", doc,
           {"waarschuwing.doc", 1, "Waarschuwing", "Waarschuwing na controle", 19});
}

// An empty source means that there is nothing to copy and is no error, whereas a folder that is
// named but missing is. Only files directly in the folder that match a filter are copied; other
// files already in the target stay.
void CopyFolder(const QString& from, const QString& to, const QStringList& filters)
{
    if (from.isEmpty())
        return;
    const QDir source(from);
    if (!source.exists())
        throw EDemoData(QStringLiteral("De map %1 bestaat niet.").arg(from));
    for (const QFileInfo& f : source.entryInfoList(filters, QDir::Files)) {
        const QString target = to + u'/' + f.fileName();
        // QFile::copy does not overwrite, so a file left by an earlier demo has to go first. When
        // there is none, the failed remove does no harm.
        QFile::remove(target);
        if (!QFile::copy(f.absoluteFilePath(), target))
            throw EDemoData(QStringLiteral("Het bestand %1 kan niet naar %2 worden gekopieerd.")
                                .arg(f.absoluteFilePath(), to));
    }
}

void MakeFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        throw EDemoData(QStringLiteral("De demomap %1 kan niet worden gemaakt.").arg(path));
    // mkpath also succeeds for a folder that exists but cannot be written to, so a real file is
    // made to find out. It removes itself when the function ends.
    QTemporaryFile probe(path + QStringLiteral("/.probe-XXXXXX"));
    if (!probe.open())
        throw EDemoData(QStringLiteral("In de demomap %1 kan niet worden geschreven.").arg(path));
}

} // namespace

// Built at the first call and kept for the whole run, so the reference stays valid. The order is
// fixed: MakeDemoDatabase takes entry 0 for the administrator and Users reads entries 1 to 3.
const std::vector<TDemoLogin>& DemoLogins()
{
    static const std::vector<TDemoLogin> logins = {
        {QStringLiteral("beheerder"), QStringLiteral("beheer-demo"), QStringLiteral("beheerder")},
        {QStringLiteral("vera"), QStringLiteral("vergunning-demo"),
         QStringLiteral("medewerker Vergunningen")},
        {QStringLiteral("hans"), QStringLiteral("handhaving-demo"), QStringLiteral("medewerker Handhaving")},
        {QStringLiteral("ingrid"), QStringLiteral("inkijk-demo"), QStringLiteral("alleen inkijken")},
        // The service user of the couplings; its password is locked, it cannot log in.
        {QStringLiteral("frontoffice"), QStringLiteral("-"),
         QStringLiteral("dienstgebruiker (kan niet inloggen)")},
    };
    return logins;
}

QString DemoHelpFile()
{
    return QStringLiteral(JOVIK_DEMO_HELP);
}

// The folder depends on the directory alone: /data/a.db and /data/b.db share /data/demo, so making
// the second also renews the files of the first.
QString DemoFolderFor(const QString& DatabaseFile)
{
    return QFileInfo(DatabaseFile).absolutePath() + QStringLiteral("/demo");
}

TDemoResult MakeDemoDatabase(const TDemoOptions& Options)
{
    TDemoResult result;
    // Made absolute at once, because the demo folder derived from it is stored in the settings and
    // must not depend on the current directory.
    result.DatabaseFile =
        QFileInfo(Options.DatabaseFile.isEmpty() ? DefaultDatabaseFile() : Options.DatabaseFile)
            .absoluteFilePath();
    result.DemoFolder = DemoFolderFor(result.DatabaseFile);
    result.Logins = DemoLogins();
    const QFileInfo target(result.DatabaseFile);
    // With Vervang set the old database is still left alone here; it is replaced only by the
    // rename at the very end.
    if (target.exists() && !Options.Vervang)
        throw EDemoData(QStringLiteral("De database %1 bestaat al; gebruik --vervang om haar te vervangen.")
                            .arg(result.DatabaseFile));
    // A log file of the old database would be replayed into the new one at its next opening.
    for (const char* suffix : {"-wal", "-journal"})
        if (target.exists() && QFile::exists(result.DatabaseFile + QLatin1String(suffix)))
            throw EDemoData(QStringLiteral("De database %1 is nog in gebruik of niet goed afgesloten (%2 "
                                           "bestaat): sluit eerst de programma's.")
                                .arg(result.DatabaseFile, result.DatabaseFile + QLatin1String(suffix)));
    if (target.isDir())
        throw EDemoData(QStringLiteral("%1 is een map, geen database.").arg(result.DatabaseFile));

    // Every folder is made and checked before the database, so a failure leaves none.
    MakeFolder(target.absolutePath());
    // The same four names that Settings writes into the database.
    for (const char* sub : {"modellen", "bronbestanden", "doelbestanden", "log"})
        MakeFolder(result.DemoFolder + u'/' + QLatin1String(sub));

    // Placed in the folder of the target, because a rename does not work across file systems.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.jovik-demo-XXXXXX.db"));
    if (!temp.open())
        throw EDemoData(QStringLiteral("In de map %1 kan geen database worden gemaakt: %2")
                            .arg(target.absolutePath(), temp.errorString()));
    const QString tempName = temp.fileName();
    // Closed so that SQLite can open the file by its name; the empty file stays in place until the
    // temporary object goes out of scope.
    temp.close();
    // Also removes the side files SQLite may leave next to the database. Suffixes without a file
    // are passed over, as the result of remove is ignored.
    const auto removeTemp = [&] {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(tempName + QLatin1String(suffix));
    };

    try {
        // Lives inside the try block, so on an error the connection object is destroyed before the
        // handlers below remove its files.
        TYolDatabase db;
        db.SetDatabaseName(QStringLiteral("demodata"));
        db.SetBackend(dbSQLite);
        db.SetDatabaseString(tempName);
        db.Connect();
        TSchemaAdministrator admin;
        admin.InlogNaam = result.Logins[0].Login;
        admin.Password = result.Logins[0].Password;
        CreateSchema(db, admin);
        try {
            Settings(db, result.DemoFolder);
            Area(db);
            Users(db);
            PersonSubject(db);
            Documents(db);
            // The base data must be committed before the script is loaded, because the loader ends
            // its work on this same connection with a commit or rollback of its own.
            db.CommitRetaining();
        } catch (...) {
            db.RollbackRetaining();
            throw;
        }
        // The workflow tables as the setup tool loads them; its question whether to load into a
        // ready database is answered yes.
        auto answers = std::make_shared<THeadlessUserInteraction>();
        // Queued before the load; the schema has just written its version, so the loader will ask.
        // The empty log sink keeps its messages off the screen.
        answers->QueueAnswer(mrYes);
        answers->SetLogSink([](const QString&) {});
        SetUserInteraction(answers);
        const TWorkflowScriptResult loaded = LoadWorkflowScript(db, Options.WorkflowScript, {});
        // Replaces the stub again, so the answer meant for the loader cannot serve any other
        // question.
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
        // Outcomes other than wsLoaded come back as a result and not as an exception, so they are
        // turned into one here; without the edges the companies could not be made.
        if (loaded.Outcome != wsLoaded)
            throw EDemoData(QStringLiteral("Het workflowscript %1 is niet geladen: %2")
                                .arg(Options.WorkflowScript, loaded.Message));
        // A second transaction for the companies. Flag and OpenState read the EDGE and STEP rows,
        // so this cannot move to before the load.
        try {
            int index = 0;
            for (const TCompany& c : Companies)
                Company(db, c, index++);
            db.CommitRetaining();
        } catch (...) {
            db.RollbackRetaining();
            throw;
        }
        // Closing the last connection lets SQLite fold its log into the main file, which the check
        // further down relies on.
        db.DisConnect();
        // Copied before the rename, so a missing model or template stops the work while an
        // existing database is still untouched.
        CopyFolder(Options.ModelFolder, result.DemoFolder + QStringLiteral("/modellen"),
                   {QStringLiteral("*.mdl"), QStringLiteral("*.qor")});
        CopyFolder(Options.TemplateFolder, result.DemoFolder + QStringLiteral("/bronbestanden"),
                   {QStringLiteral("*.rtf")});
        // Only the main file is renamed. A log that is still there could hold rows that are not
        // yet in it, and these would be lost.
        for (const char* suffix : {"-wal", "-shm"})
            if (QFile::exists(tempName + QLatin1String(suffix)))
                throw EDemoData(QStringLiteral("De database %1 is niet volledig afgesloten.").arg(tempName));
        // QFile::rename refuses an existing target, while the POSIX rename replaces it in one
        // step, so the old database stays whole until the new one takes its place.
        if (std::rename(QFile::encodeName(tempName).constData(),
                        QFile::encodeName(result.DatabaseFile).constData()) != 0)
            throw EDemoData(QStringLiteral("De database %1 kan niet worden geplaatst: %2")
                                .arg(result.DatabaseFile, QString::fromLocal8Bit(std::strerror(errno))));
    } catch (const EDemoData&) {
        // An EDemoData already has a text for the user and goes on unchanged; the handler below
        // wraps other exceptions in one, so callers get a single kind of message.
        removeTemp();
        throw;
    } catch (const std::exception& e) {
        removeTemp();
        throw EDemoData(
            QStringLiteral("De demodatabase kan niet worden gemaakt: %1").arg(QString::fromUtf8(e.what())));
    }
    return result;
}
