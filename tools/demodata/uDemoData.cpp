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

namespace {

// A value of a row: a literal for numbers, texts and NULL, or SQL text as it stands.
struct TValue {
    TValue(int v) : Sql(QString::number(v)) {}
    TValue(const char* v) : Sql(SchemaLiteral(QString::fromUtf8(v))) {}
    TValue(const QString& v) : Sql(SchemaLiteral(v)) {}
    TValue(std::nullptr_t) : Sql(QStringLiteral("NULL")) {}
    static TValue Raw(const QString& sql)
    {
        TValue v(nullptr);
        v.Sql = sql;
        return v;
    }
    QString Sql;
};

void Insert(TYolDatabase& db, const char* table, const QStringList& columns,
            const std::vector<TValue>& values)
{
    QStringList sql;
    for (const TValue& v : values)
        sql << v.Sql;
    db.ExecuteSQLStatement(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(QLatin1String(table), columns.join(QLatin1String(", ")), sql.join(QLatin1String(", "))));
}

// A day relative to today, so that the demo's deadlines fall partly in time, partly overdue.
TValue Dag(int offset, int hour = 9, int minute = 0)
{
    const QDate d = QDate::currentDate().addDays(offset);
    return TValue::Raw(
        DateTimeToSQL(EncodeDateTime(d.year(), d.month(), d.day(), hour, minute, 0, 0), dtOracle));
}

TValue Datum(int year, int month, int day)
{
    return TValue::Raw(DateTimeToSQL(EncodeDateTime(year, month, day, 0, 0, 0, 0), dtOracle));
}

TValue Tijd(int hour, int minute)
{
    return TValue::Raw(DateTimeToSQL(EncodeDateTime(1899, 12, 30, hour, minute, 0, 0), dtOracle));
}

// Departments and teams.
constexpr int Politieteam = 1;
constexpr int Vergunningen = 2;
constexpr int Handhaving = 3;

// Users: the schema makes the administrator (1) and the service user (2).
constexpr int Vergunningverlener = 3;
constexpr int Handhaver = 4;
constexpr int Inkijker = 5;

struct TCompany {
    const char* Naam;
    const char* Handelsnaam;
    const char* Straat;
    int Nummer;
    const char* Postcode;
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
    // The process's edge: 0 none, else the open edge of product type 1.
    int OpenEdge;
    int DeadlineOffset;
};

// Edges of the workflow script.
constexpr int EdgeStart = 1;
constexpr int EdgeOntvangst = 2;
constexpr int EdgeBeoordelen = 3;
constexpr int EdgeVerlenen = 4;
constexpr int EdgeWeigeren = 5;

const TCompany Companies[] = {
    {"Café De Hoek", "De Hoek B.V.", "Markt", 1, "1234AB", 1, 4, "12345678", "Horeca", true, "J.", "Jan",
     "de", "Vries", "M", EdgeStart, 10},
    {"Restaurant De Linde", "De Linde V.O.F.", "Lindelaan", 14, "1234AC", 1, 3, "23456789", "Horeca", true,
     "M.", "Marieke", "", "Bakker", "V", EdgeOntvangst, -2},
    {"Eetcafé Het Anker", "Het Anker", "Havenkade", 3, "1235AA", 2, 2, "34567890", "Horeca", false, "P.",
     "Pieter", "van", "Dam", "M", EdgeBeoordelen, 6},
    {"Hotel Zonneveld", "Zonneveld Hotels B.V.", "Stationsweg", 22, "1235AB", 2, 4, "45678901", "Horeca",
     true, "A.", "Anna", "", "Smit", "V", EdgeVerlenen, 12},
    {"Snackbar 't Hoekje", "'t Hoekje", "Kerkstraat", 8, "1234AD", 1, 2, "56789012", "Horeca", false, "K.",
     "Karim", "el", "Amrani", "M", EdgeWeigeren, -5},
    {"Sportkantine VV Jovik", "VV Jovik", "Sportlaan", 2, "1235AC", 2, 1, "67890123", "Paracommercieel",
     false, "H.", "Henk", "", "Visser", "M", EdgeStart, -1},
    {"Slijterij De Druif", "De Druif B.V.", "Molenstraat", 5, "1234AE", 1, 4, "78901234", "Slijterij", false,
     "L.", "Lotte", "", "Mulder", "V", EdgeBeoordelen, -3},
    {"Bar Nachtegaal", "Nachtegaal Horeca B.V.", "Nieuwstraat", 17, "1234AF", 1, 4, "89012345", "Horeca",
     true, "S.", "Sven", "de", "Boer", "M", 0, 0},
};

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
}

void Area(TYolDatabase& db)
{
    Insert(db, "STADSDEEL", {"STADSDEELID", "NAAM", "CODE"},
           {db.GetAnyID("GEN_STADSDEELID"), "Centrum", "C"});
    Insert(db, "STADSDEEL", {"STADSDEELID", "NAAM", "CODE"}, {db.GetAnyID("GEN_STADSDEELID"), "Haven", "H"});
    // The front office's codes of the two districts (the delivered row maps "ONBEKEND").
    Insert(db, "FOSTADSDEEL", {"FOCODE", "STADSDEELCODE"}, {"DG_CENTRUM", "C"});
    Insert(db, "FOSTADSDEEL", {"FOCODE", "STADSDEELCODE"}, {"DG_HAVEN", "H"});
    for (const char* soort : {"Horeca", "Paracommercieel", "Slijterij", "Evenement"})
        Insert(db, "SUBJECTSOORT", {"SUBJECTSOORTID", "BESCHRIJVING"},
               {db.GetAnyID("GEN_SUBJECTSOORTID"), soort});
}

int SubjectSoortNr(TYolDatabase& db, const char* soort)
{
    return db.GetInteger(QStringLiteral("SELECT SUBJECTSOORTID FROM SUBJECTSOORT WHERE BESCHRIJVING = %1")
                             .arg(SchemaLiteral(QString::fromUtf8(soort))),
                         0);
}

void Users(TYolDatabase& db)
{
    const QStringList instantie = {"INSTANTIEID", "TYPEINST", "REGIO", "PLAATS"};
    Insert(db, "INSTANTIE", instantie, {db.GetAnyID("GEN_INSTANTIEID"), 1, "Politieteam Centrum", "Jovik"});
    Insert(db, "INSTANTIE", instantie, {db.GetAnyID("GEN_INSTANTIEID"), 2, "Vergunningen", "Jovik"});
    Insert(db, "INSTANTIE", instantie, {db.GetAnyID("GEN_INSTANTIEID"), 2, "Handhaving", "Jovik"});

    const QStringList user = {"GEBRUIKERID", "NAAM", "INLOGNAAM", "PASWOORD", "GEBRUIKERTYPE", "INSTANTIENR"};
    const std::vector<TDemoLogin>& logins = DemoLogins();
    Insert(db, "GEBRUIKER", user,
           {db.GetAnyID("GEN_GEBRUIKERID"), "Vera Vergunning", logins[1].Login,
            SchemaStoredPassword(logins[1].Password), 0, Vergunningen});
    Insert(db, "GEBRUIKER", user,
           {db.GetAnyID("GEN_GEBRUIKERID"), "Hans Handhaving", logins[2].Login,
            SchemaStoredPassword(logins[2].Password), 0, Handhaving});
    Insert(db, "GEBRUIKER", user,
           {db.GetAnyID("GEN_GEBRUIKERID"), "Ingrid Inkijk", logins[3].Login,
            SchemaStoredPassword(logins[3].Password), 2, Vergunningen});
    Insert(db, "ONDERDEEL", {"ONDERDEELID", "BESCHRIJVING"}, {"dh.mdlwf", "Proces drank en horeca"});
    const QStringList recht = {"GEBRUIKERNR", "ONDERDEELNR", "STATUS"};
    for (int gebruiker : {Vergunningverlener, Handhaver}) {
        Insert(db, "GEBRUIKERRECHTEN", recht, {gebruiker, "dh.mdlwf", 1});
        for (int bak = 1; bak <= 13; ++bak)
            Insert(db, "GEBRUIKERRECHTEN", recht, {gebruiker, QStringLiteral("bt%1").arg(bak), 1});
    }
    Insert(db, "GEBRUIKERRECHTEN", recht, {Inkijker, "dh.mdlwf", 0});
    for (int bak = 1; bak <= 13; ++bak)
        Insert(db, "GEBRUIKERRECHTEN", recht, {Inkijker, QStringLiteral("bt%1").arg(bak), 0});
    // Every user starts with the trays shown, tray 1 first, every filter on.
    QString instelling = QString::fromLatin1(DefaultUserSettingString);
    instelling.replace(0, 6, QStringLiteral("636363"));
    instelling.replace(11, 3, QStringLiteral("190")); // the name column wide enough for the names
    instelling[9] = u'O';
    instelling[41] = u'1';
    db.ExecuteSQLStatement(QStringLiteral("UPDATE GEBRUIKER SET INSTELLING = %1 WHERE GEBRUIKERID <> 2")
                               .arg(SchemaLiteral(instelling)));
    // The workflow's roles: intake and administration at Vergunningen, the checks and the decision
    // at both departments.
    const QStringList rol = {"WFROLENR", "INSTANTIENR"};
    for (int r : {1, 2, 3, 6})
        Insert(db, "WFROLEINSTANTIE", rol, {r, Vergunningen});
    for (int r : {3, 6})
        Insert(db, "WFROLEINSTANTIE", rol, {r, Handhaving});
}

void Company(TYolDatabase& db, const TCompany& c, int index)
{
    const int subject = db.GetAnyID("GEN_SUBJECTID");
    const QString straat = QStringLiteral("%1 %2").arg(QString::fromUtf8(c.Straat)).arg(c.Nummer);
    const QString postcode = QString::fromLatin1(c.Postcode);
    Insert(db, "SUBJECT",
           {"SUBJECTID", "NAAM", "STRAAT", "PLAATS", "TELEFOONNUMMER", "EIGENAAR", "DELETED", "ROLGELIJK",
            "GEBIEDNR", "STADSDEELNR", "ISINAANVRAAG", "SUBJECTSOORT", "SUBJECTSOORTNR", "ORG_NAAM",
            "MISCDD"},
           {subject, c.Naam, straat, "Jovik", QStringLiteral("01012345%1").arg(10 + index), "Vera Vergunning",
            0, 1, 1, c.Stadsdeel, c.OpenEdge != 0 ? 1 : 0, c.Soort, SubjectSoortNr(db, c.Soort), c.Naam,
            Datum(9999, 12, 31)});
    const int bedrijf = db.GetAnyID("GEN_BEDRIJFID");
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
            "HERCONTROLE"},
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
            c.OpenEdge == 0 ? 1 : 0,
            1,
            0});
    Insert(db, "LOKALITEIT", {"LOKALITEITID", "BEDRIJFNR", "NUMMER", "BESCHRIJVING", "OPPERVLAKTE", "HOOGTE"},
           {db.GetAnyID("GEN_LOKALITEITID"), bedrijf, 1, "Gelagkamer", 6000 + 850 * index, 280});
    if (c.Terras) {
        const int terras = db.GetAnyID("GEN_TERRASID");
        Insert(db, "TERRAS",
               {"TERRASID", "BEDRIJFNR", "NUMMER", "BESCHRIJVING", "LENGTE", "BREEDTE", "OPPERVLAKTE",
                "OPENBAAR"},
               {terras, bedrijf, 1, "Terras aan de straat", 1200, 400, 4800, 1});
    }
    for (int dag = 1; dag <= 7; ++dag)
        Insert(db, "BEDRIJFOPTIJDEN", {"BEDRIJFOPTIJDENID", "BEDRIJFNR", "DAG", "VAN1", "TOT1", "KOOPZONDAG"},
               {db.GetAnyID("GEN_BEDRIJFOPTIJDENID"), bedrijf, dag, Tijd(dag == 7 ? 12 : 10, 0),
                Tijd(dag >= 5 ? 23 : 22, dag >= 5 ? 59 : 0), 0});
    Insert(db, "BEDRIJF_INST", {"BEDRIJF_INSTID", "BEDRIJFNR", "INSTANTIENR", "TYPEINST"},
           {db.GetAnyID("GEN_BEDRIJF_INSTID"), bedrijf, Politieteam, 1});

    const int persoon = db.GetAnyID("GEN_PERSOONID");
    const QString achternaam = QString::fromUtf8(c.Achternaam);
    Insert(db, "PERSOON",
           {"PERSOONID", "VOORLETTERS", "VOORNAAM", "TUSSENVOEGSEL", "ACHTERNAAM", "STRAATNAAM",
            "STRAATNUMMER", "STRAAT", "POSTCODE", "PLAATS", "GESLACHT", "GEBOORTEDATUM", "GEBOORTEPLAATS",
            "ISRECHTSPERSOON", "RECHTSPERSOONNR", "VOLMACHTNR", "SUBJECTNR"},
           {persoon, c.Voorletters, c.Voornaam, c.Tussenvoegsel, achternaam, "Dorpsstraat", 10 + index,
            QStringLiteral("Dorpsstraat %1").arg(10 + index), "1236AA", "Jovik", c.Geslacht,
            Datum(1960 + 3 * index, 1 + index, 5 + index), "Jovik", 0, -1, -1, subject});
    const QStringList rol = {"PERSOONNR", "SUBJECTNR", "PRODUKTTYPENR", "ROLNR", "STARTDD"};
    Insert(db, "ROLPERSOON", rol, {persoon, subject, 1, 0, Dag(-60)});
    Insert(db, "ROLPERSOON", rol, {persoon, subject, 1, 1, Dag(-60)});
    // A second manager at every other company, for the templates' loop over the managers.
    if (index % 2 == 0) {
        const int tweede = db.GetAnyID("GEN_PERSOONID");
        Insert(db, "PERSOON",
               {"PERSOONID", "VOORLETTERS", "VOORNAAM", "ACHTERNAAM", "PLAATS", "GESLACHT", "GEBOORTEDATUM",
                "ISRECHTSPERSOON", "RECHTSPERSOONNR", "VOLMACHTNR", "SUBJECTNR"},
               {tweede, "R.", "Rik", "Jansen", "Jovik", "M", Datum(1980, 6, 1 + index), 0, -1, -1, subject});
        Insert(db, "ROLPERSOON", rol, {tweede, subject, 1, 1, Dag(-60)});
    }

    // The process of product type 1 with its case, the executed edges before the open one; a
    // company without an open edge went the whole road and holds its permit.
    const int proces = db.GetAnyID("GEN_PROCESID");
    const int zaak = db.GetAnyID("GEN_ZAAKID");
    const int handler = c.OpenEdge >= EdgeVerlenen && index % 2 == 1 ? Handhaver : Vergunningverlener;
    Insert(db, "PROCES",
           {"PROCESID", "SUBJECTNR", "PRODUKTTYPENR", "GROEPNR", "ZAAKNR", "GEBRUIKERNR", "ISCOPY",
            "NUMBEROFCHECKS", "NUMBEROFLETTERS", "DOCUMENTVLGNR", "AANVRAAGDATUM", "LOCKED_BY"},
           {proces, subject, 1, 0, zaak, handler, 0, 0, 0, 0, Dag(-30), -1});
    Insert(
        db, "ZAAK",
        {"ZAAKID", "SUBJECTNR", "PROCESNR", "PRODUKTTYPENR", "GEBRUIKERNR", "REGISTRATIENUMMER", "AANVRAAGDD",
         "ZAAKINITIATORNR"},
        {zaak, subject, proces, 1, handler,
         QStringLiteral("DH-%1-%2").arg(QDate::currentDate().year()).arg(index + 1, 3, 10, QLatin1Char('0')),
         Dag(-30), 1});
    const QStringList state = {"STATEID", "EDGENR",   "PROCESNR",    "ENTITY",       "DEADLINE",
                               "SET_TS",  "EXECUTED", "EXECUTED_TS", "EDGECONDITION"};
    // The road to the open edge: start, receipt, assessment.
    std::vector<int> road;
    if (c.OpenEdge >= EdgeOntvangst)
        road.push_back(EdgeStart);
    if (c.OpenEdge >= EdgeBeoordelen)
        road.push_back(EdgeOntvangst);
    if (c.OpenEdge >= EdgeVerlenen || c.OpenEdge == 0)
        road.push_back(EdgeBeoordelen);
    if (c.OpenEdge == 0)
        road.push_back(EdgeVerlenen);
    int day = -30;
    for (int e : road) {
        Insert(
            db, "STATE", state,
            {db.GetAnyID("GEN_STATEID"), e, proces, subject, Dag(day + 5), Dag(day), 1, Dag(day + 3), "OK"});
        day += 3;
    }
    if (c.OpenEdge == 0) {
        db.ExecuteSQLStatement(
            QStringLiteral("UPDATE ZAAK SET BESLUIT = 'verleend', BESLUITDD = %1 WHERE ZAAKID = %2")
                .arg(Dag(day).Sql)
                .arg(zaak));
        Insert(db, "VERGUNNING",
               {"VERGUNNINGID", "SUBJECTNR", "PRODUKTTYPENR", "APVMODULENR", "ZAAKNR", "AANVRAAGDATUM",
                "VERLENINGDATUM", "GELDIGHEIDSDATUM", "OPSCHORTING", "DOCUMENTNUMMER"},
               {db.GetAnyID("GEN_VERGUNNINGID"), subject, 1, -1, zaak, Dag(-30), Dag(day), nullptr, 0,
                QStringLiteral("DH-%1").arg(index + 1, 4, 10, QLatin1Char('0'))});
        return;
    }
    db.ExecuteSQLStatement(QStringLiteral("UPDATE SUBJECT SET DDDEADLINESTEP = %1, DDDEADLINEEND = %2 WHERE "
                                          "SUBJECTID = %3")
                               .arg(Dag(c.DeadlineOffset).Sql, Dag(c.DeadlineOffset + 42).Sql)
                               .arg(subject));
    Insert(db, "STATE", state,
           {db.GetAnyID("GEN_STATEID"), c.OpenEdge, proces, subject, Dag(c.DeadlineOffset), Dag(day), nullptr,
            nullptr, nullptr});
}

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
    const QStringList doc = {"NAAM", "GEBIEDNR", "BESCHRIJVING", "ONDERWERP", "PRODUKTTYPENR"};
    Insert(db, "DOCUMENTBESCHRIJVING", doc,
           {"ontvangstbevestiging.doc", 1, "Ontvangstbevestiging", "Ontvangst van uw aanvraag", 1});
    Insert(db, "DOCUMENTBESCHRIJVING", doc, {"verlening.doc", 1, "Verlening", "Besluit op uw aanvraag", 1});
    Insert(db, "DOCUMENTBESCHRIJVING", doc, {"weigering.doc", 1, "Weigering", "Besluit op uw aanvraag", 1});
}

void CopyFolder(const QString& from, const QString& to, const QStringList& filters)
{
    if (from.isEmpty())
        return;
    const QDir source(from);
    if (!source.exists())
        throw EDemoData(QStringLiteral("De map %1 bestaat niet.").arg(from));
    for (const QFileInfo& f : source.entryInfoList(filters, QDir::Files)) {
        const QString target = to + u'/' + f.fileName();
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
    QTemporaryFile probe(path + QStringLiteral("/.probe-XXXXXX"));
    if (!probe.open())
        throw EDemoData(QStringLiteral("In de demomap %1 kan niet worden geschreven.").arg(path));
}

} // namespace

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

QString DemoFolderFor(const QString& DatabaseFile)
{
    return QFileInfo(DatabaseFile).absolutePath() + QStringLiteral("/demo");
}

TDemoResult MakeDemoDatabase(const TDemoOptions& Options)
{
    TDemoResult result;
    result.DatabaseFile =
        QFileInfo(Options.DatabaseFile.isEmpty() ? DefaultDatabaseFile() : Options.DatabaseFile)
            .absoluteFilePath();
    result.DemoFolder = DemoFolderFor(result.DatabaseFile);
    result.Logins = DemoLogins();
    const QFileInfo target(result.DatabaseFile);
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
    for (const char* sub : {"modellen", "bronbestanden", "doelbestanden", "log"})
        MakeFolder(result.DemoFolder + u'/' + QLatin1String(sub));

    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.jovik-demo-XXXXXX.db"));
    if (!temp.open())
        throw EDemoData(QStringLiteral("In de map %1 kan geen database worden gemaakt: %2")
                            .arg(target.absolutePath(), temp.errorString()));
    const QString tempName = temp.fileName();
    temp.close();
    const auto removeTemp = [&] {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(tempName + QLatin1String(suffix));
    };

    try {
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
            db.CommitRetaining();
        } catch (...) {
            db.RollbackRetaining();
            throw;
        }
        // The workflow tables as the setup tool loads them; its question whether to load into a
        // ready database is answered yes.
        auto answers = std::make_shared<THeadlessUserInteraction>();
        answers->QueueAnswer(mrYes);
        answers->SetLogSink([](const QString&) {});
        SetUserInteraction(answers);
        const TWorkflowScriptResult loaded = LoadWorkflowScript(db, Options.WorkflowScript, {});
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
        if (loaded.Outcome != wsLoaded)
            throw EDemoData(QStringLiteral("Het workflowscript %1 is niet geladen: %2")
                                .arg(Options.WorkflowScript, loaded.Message));
        try {
            int index = 0;
            for (const TCompany& c : Companies)
                Company(db, c, index++);
            db.CommitRetaining();
        } catch (...) {
            db.RollbackRetaining();
            throw;
        }
        db.DisConnect();
        CopyFolder(Options.ModelFolder, result.DemoFolder + QStringLiteral("/modellen"),
                   {QStringLiteral("*.mdl"), QStringLiteral("*.qor")});
        CopyFolder(Options.TemplateFolder, result.DemoFolder + QStringLiteral("/bronbestanden"),
                   {QStringLiteral("*.rtf")});
        for (const char* suffix : {"-wal", "-shm"})
            if (QFile::exists(tempName + QLatin1String(suffix)))
                throw EDemoData(QStringLiteral("De database %1 is niet volledig afgesloten.").arg(tempName));
        if (std::rename(QFile::encodeName(tempName).constData(),
                        QFile::encodeName(result.DatabaseFile).constData()) != 0)
            throw EDemoData(QStringLiteral("De database %1 kan niet worden geplaatst: %2")
                                .arg(result.DatabaseFile, QString::fromLocal8Bit(std::strerror(errno))));
    } catch (const EDemoData&) {
        removeTemp();
        throw;
    } catch (const std::exception& e) {
        removeTemp();
        throw EDemoData(
            QStringLiteral("De demodatabase kan niet worden gemaakt: %1").arg(QString::fromUtf8(e.what())));
    }
    return result;
}
