/*
 * Fills a new database with a small fixed set of rows, using the ids of the fixture namespace so
 * that tests can name a row by its constant. FillFixture creates the schema and then adds areas,
 * users, subjects, workflow and processes, where later rows use the ids of earlier ones. SQLite
 * databases are filled this way each time. On PostgreSQL one filled database is kept as a
 * template, and later fixtures are copies of it.
 */
#include "tests/support/TestFixture.h"

#include "common/qordblib.h"
#include "database/uCreateSchema.h"
#include "database/uSchemaRows.h"

namespace testsupport {

namespace {

// The fixture's passwords in their stored form, hashed once per test program: the hash is
// slow on purpose, and every fresh fixture database would pay it again.
const QString& Stored(const char* password)
{
    // The reference handed out points into this table, and a later insert may move the entries, so
    // callers copy the text at once.
    static QHash<QString, QString> cache;
    const QString key = QString::fromLatin1(password);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, SchemaStoredPassword(key));
    return *it;
}

// A date-time as the programs write it: through the SQL literal helpers.
QString When(int year, int month, int day, int hour = 0, int minute = 0)
{
    return DateTimeToSQL(EncodeDateTime(year, month, day, hour, minute, 0, 0), dtOracle);
}

// A value of a row: a literal for numbers, texts and NULL, or SQL text as it stands.
struct TValue {
    // The constructors are implicit so that a row can be written as one braced list of mixed
    // values. A literal 0 matches this one exactly and becomes the number 0; only nullptr becomes
    // NULL.
    TValue(int v) : Sql(QString::number(v)) {}
    TValue(const char* v) : Sql(SchemaLiteral(QString::fromUtf8(v))) {}
    TValue(const QString& v) : Sql(SchemaLiteral(v)) {}
    TValue(std::nullptr_t) : Sql(QStringLiteral("NULL")) {}
    // Starts as NULL and then replaces the text, which keeps ready-made SQL away from
    // SchemaLiteral; passed as a QString it would be turned into a text literal.
    static TValue Raw(const QString& sql)
    {
        TValue v(nullptr);
        v.Sql = sql;
        return v;
    }
    QString Sql;
};

// Pairs columns and values by position and does not compare their counts; the database rejects a
// row where they differ. With columns EDGENR and WFROLENR and values 5 and 1 the statement ends in
// "(EDGENR, WFROLENR) VALUES (5, 1)".
void Insert(TYolDatabase& db, const QString& table, const QStringList& columns,
            const std::vector<TValue>& values)
{
    QStringList sql;
    for (const TValue& v : values)
        sql << v.Sql;
    db.ExecuteSQLStatement(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table, columns.join(QLatin1String(", ")), sql.join(QLatin1String(", "))));
}

// Draws the key from the table's sequence, as the programs do, and checks it is the named one.
int Key(TYolDatabase& db, const QString& sequence, int expected)
{
    // Drawing the key also moves the sequence on, so rows that a test adds later through the same
    // sequence get fresh numbers. It ties the fixture to its order as well: two rows on one
    // sequence cannot swap places without swapping their constants.
    const int id = db.GetAnyID(sequence);
    QorAssert(id == expected,
              QStringLiteral("Fixture: %1 gaf %2 in plaats van %3").arg(sequence).arg(id).arg(expected));
    return id;
}

// Wrapped as raw because When already returns a piece of SQL.
TValue Date(int year, int month, int day, int hour = 0, int minute = 0)
{
    return TValue::Raw(When(year, month, day, hour, minute));
}

void Areas(TYolDatabase& db)
{
    using namespace fixture;
    Insert(db, "GEBIED", {"GEBIEDID", "BESCHRIJVING"}, {Key(db, "GEN_GEBIEDID", GebiedNoord), "Noord"});
    // Gives the new area a copy of the settings of area 1, which have to be there already from
    // CreateSchema; without them this inserts nothing. The ids are computed, not drawn: area 2 and
    // setting 37 would give 20037. They stay unique as long as setting numbers are below 10000.
    db.ExecuteSQLStatement(
        QStringLiteral("INSERT INTO GEBIEDINST (GEBIEDINSTID, GEBIEDNR, INSTELLINGNR, WAARDE) "
                       "SELECT %1 * 10000 + INSTELLINGNR, %1, INSTELLINGNR, WAARDE FROM GEBIEDINST "
                       "WHERE GEBIEDNR = 1")
            .arg(GebiedNoord));
    // Only the copy for the new area changes, so the two areas can differ in this setting. It is
    // looked up by name, which leaves the fixture free of its number.
    db.ExecuteSQLStatement(
        QStringLiteral("UPDATE GEBIEDINST SET WAARDE = 'ja' WHERE GEBIEDNR = %1 AND INSTELLINGNR = "
                       "(SELECT INSTELLINGID FROM INSTELLING WHERE NAAM = 'toon_alle_bedrijven')")
            .arg(GebiedNoord));
}

void Users(TYolDatabase& db)
{
    using namespace fixture;
    const QStringList instantie = {"INSTANTIEID", "TYPEINST", "REGIO", "PLAATS"};
    // The institutions come before the users because both users carry the id of the second one.
    Insert(db, "INSTANTIE", instantie,
           {Key(db, "GEN_INSTANTIEID", Politieteam), 1, "Politieteam Centrum", "Jovik"});
    Insert(db, "INSTANTIE", instantie, {Key(db, "GEN_INSTANTIEID", Afdeling), 2, "Vergunningen", "Jovik"});

    const QStringList user = {"GEBRUIKERID", "NAAM", "INLOGNAAM", "PASWOORD", "GEBRUIKERTYPE", "INSTANTIENR"};
    Insert(db, "GEBRUIKER", user,
           {Key(db, "GEN_GEBRUIKERID", Medewerker), "Medewerker", MedewerkerInlog,
            Stored(MedewerkerWachtwoord), 0, Afdeling});
    Insert(db, "GEBRUIKER", user,
           {Key(db, "GEN_GEBRUIKERID", Inkijker), "Inkijker", InkijkerInlog, Stored(InkijkerWachtwoord), 2,
            Afdeling});
    Insert(db, "ONDERDEEL", {"ONDERDEELID", "BESCHRIJVING"}, {"dh.mdlwf", "Proces drank en horeca"});
    // Rights go to the first user only: status 1 for each code in the list and status 0 for one
    // more code. The second user gets no rows here, so tests can compare a granted, a zero and an
    // absent right.
    for (const char* code : RechtenMedewerker)
        Insert(db, "GEBRUIKERRECHTEN", {"GEBRUIKERNR", "ONDERDEELNR", "STATUS"}, {Medewerker, code, 1});
    Insert(db, "GEBRUIKERRECHTEN", {"GEBRUIKERNR", "ONDERDEELNR", "STATUS"},
           {Medewerker, RechtAlleenInkijk, 0});
}

// Builds two subjects that contrast: a business in one area with its company, room, institution
// and person rows, and a person in the other area with a single detail row. Each subject goes in
// before its details, which carry its id.
void Subjects(TYolDatabase& db)
{
    using namespace fixture;
    Insert(db, "SUBJECT",
           {"SUBJECTID", "NAAM", "STRAAT", "PLAATS", "TELEFOONNUMMER", "EIGENAAR", "DELETED", "ROLGELIJK",
            "GEBIEDNR", "ISINAANVRAAG", "SUBJECTSOORT", "SUBJECTSOORTNR", "ORG_NAAM", "MISCDD"},
           {Key(db, "GEN_SUBJECTID", SubjectBedrijf), "Café De Hoek", "Markt 1", "Jovik", "0101234567",
            "Medewerker", 0, 1, GebiedCentrum, 1, "horeca", 0, "Café De Hoek", Date(9999, 12, 31)});
    // The address is stored both in parts and joined: "Markt" and 1 beside "Markt 1", "1234" and
    // "AB" beside "1234AB". Change both forms together.
    Insert(db, "BEDRIJF",
           {"BEDRIJFID", "SUBJECTNR", "NAAM", "HANDELSNAAM", "STRAATNAAM", "STRAATNUMMER", "STRAAT",
            "POSTCODECIJFER", "POSTCODELETTER", "POSTCODE", "PLAATS", "PREF_ADRES", "KVKNUMMER",
            "VESTIGINGSNUMMER", "KVKINSCHRIJFDATUM", "RECHTSVORMNR", "ONDERNEMINGSVORMNR", "HEEFTVERGUNNING",
            "TOEZICHTSNIVEAU"},
           {Key(db, "GEN_BEDRIJFID", Bedrijf), SubjectBedrijf, "Café De Hoek", "De Hoek B.V.", "Markt", 1,
            "Markt 1", "1234", "AB", "1234AB", "Jovik", 0, "12345678", "000012345678", Date(2010, 6, 1), 4, 1,
            1, 1});
    Insert(db, "LOKALITEIT", {"LOKALITEITID", "BEDRIJFNR", "NUMMER", "BESCHRIJVING", "OPPERVLAKTE", "HOOGTE"},
           {Key(db, "GEN_LOKALITEITID", Lokaliteit), Bedrijf, 1, "Gelagkamer", 8550, 280});
    Insert(db, "BEDRIJF_INST", {"BEDRIJF_INSTID", "BEDRIJFNR", "INSTANTIENR", "TYPEINST"},
           {Key(db, "GEN_BEDRIJF_INSTID", BedrijfPolitie), Bedrijf, Politieteam, 1});
    Insert(db, "PERSOON",
           {"PERSOONID", "VOORLETTERS", "VOORNAAM", "TUSSENVOEGSEL", "ACHTERNAAM", "STRAATNAAM",
            "STRAATNUMMER", "STRAAT", "POSTCODE", "PLAATS", "GESLACHT", "GEBOORTEDATUM", "GEBOORTEPLAATS",
            "SOFINUMMER", "ISRECHTSPERSOON", "RECHTSPERSOONNR", "VOLMACHTNR", "SUBJECTNR"},
           {Key(db, "GEN_PERSOONID", Persoon), "J.", "Jan", "de", "Vries", "Dorpsstraat", 12,
            "Dorpsstraat 12", "1234CD", "Jovik", "M", Date(1970, 5, 17), "Jovik", "123456782", 0, -1, -1,
            SubjectBedrijf});
    const QStringList rol = {"PERSOONNR", "SUBJECTNR", "PRODUKTTYPENR", "ROLNR", "STARTDD"};
    // Two rows for the same person and subject that differ only in ROLNR, 0 and 2, so one person
    // holds two roles.
    Insert(db, "ROLPERSOON", rol, {Persoon, SubjectBedrijf, 1, 0, Date(2024, 3, 1)});
    Insert(db, "ROLPERSOON", rol, {Persoon, SubjectBedrijf, 1, 2, Date(2024, 3, 1)});

    Insert(db, "SUBJECT",
           {"SUBJECTID", "NAAM", "PLAATS", "DELETED", "ROLGELIJK", "GEBIEDNR", "ISINAANVRAAG", "SUBJECTSOORT",
            "SUBJECTSOORTNR", "MISCDD"},
           {Key(db, "GEN_SUBJECTID", SubjectPersoon), "Petra Jansen", "Jovik-Noord", 0, 1, GebiedNoord, 0,
            "persoon", 0, Date(9999, 12, 31)});
    Insert(db, "SUBPERSOON",
           {"SUBPERSOONID", "SUBJECTNR", "VOORNAAM", "VOORLETTERS", "ACHTERNAAM", "BSNUMMER", "GESLACHT",
            "GEBOORTEDATUM", "STRAATNAAM", "STRAATNUMMER", "POSTCODE", "PLAATS"},
           {Key(db, "GEN_SUBPERSOONID", SubPersoon), SubjectPersoon, "Petra", "P.", "Jansen", "111222333",
            "V", Date(1985, 11, 2), "Noordweg", 7, "1235EF", "Jovik-Noord"});
}

// Lays out a small graph: an entry edge into the first step, one edge to the second, and from
// there two edges to the last step. The ids are the constants themselves; no sequence is drawn.
void Workflow(TYolDatabase& db)
{
    using namespace fixture;
    const QStringList step = {"STEPID", "CODE", "DESCRIPTION", "MODEL", "WORKFLOW"};
    Insert(db, "STEP", step, {StepAanvraag, "aanvraag", "Aanvraag", "dh_aanvraag", "dh.mdlwf"});
    Insert(db, "STEP", step, {StepBeoordeling, "beoordeling", "Beoordeling", "dh_beoordeling", "dh.mdlwf"});
    Insert(db, "STEP", step, {StepBesluit, "besluit", "Besluit", "dh_besluit", "dh.mdlwf"});
    const QStringList edge = {"EDGEID",    "CODE",     "PROCESTYPENR", "STARTSTEPNR", "ENDSTEPNR",
                              "CONDITION", "DEADLINE", "VERGUNNING",   "GROEP",       "COPYPROC"};
    // The entry edge has no start step, hence the NULL in STARTSTEPNR.
    Insert(db, "EDGE", edge, {EdgeStart, "edge_dh_aanvraag", 1, nullptr, StepAanvraag, nullptr, 0, 0, 0, 0});
    Insert(db, "EDGE", edge,
           {EdgeBeoordelen, "edge_dh_beoordelen", 1, StepAanvraag, StepBeoordeling, "OK", 14, 0, 0, 0});
    Insert(db, "EDGE", edge,
           {EdgeBesluiten, "edge_dh_besluiten", 1, StepBeoordeling, StepBesluit, "OK", 28, 0, 0, 0});
    // Joins the same two steps as the edge before it; CONDITION, "OK" or "WEIGEREN", and the state
    // list tell them apart.
    Insert(db, "EDGE", edge,
           {EdgeWeigeren, "edge_dh_weigeren", 1, StepBeoordeling, StepBesluit, "WEIGEREN", 28, 0, 0, 0});
    Insert(db, "STATELIST", {"STATELISTID", "DESCRIPTION"}, {StateListAanvraag, "Aanvraag"});
    Insert(db, "STATELIST", {"STATELISTID", "DESCRIPTION"}, {StateListWeigeren, "Weigeren van vergunning"});
    for (int e : {EdgeStart, EdgeBeoordelen, EdgeBesluiten})
        Insert(db, "EDGESTATELIST", {"EDGENR", "STATELISTNR"}, {e, StateListAanvraag});
    Insert(db, "EDGESTATELIST", {"EDGENR", "STATELISTNR"}, {EdgeWeigeren, StateListWeigeren});
    Insert(db, "EDGEWFROLE", {"EDGENR", "WFROLENR"}, {EdgeBeoordelen, 1});
    Insert(db, "EDGEWFROLE", {"EDGENR", "WFROLENR"}, {EdgeBesluiten, 6});
}

// Adds one running and one finished case, both for the business subject. The running one has a
// history of states; the finished one has a decision and a permit but no STATE rows.
void Processes(TYolDatabase& db)
{
    using namespace fixture;
    const QStringList proces = {"PROCESID",        "SUBJECTNR",     "PRODUKTTYPENR", "GROEPNR",
                                "ZAAKNR",          "GEBRUIKERNR",   "ISCOPY",        "NUMBEROFCHECKS",
                                "NUMBEROFLETTERS", "DOCUMENTVLGNR", "AANVRAAGDATUM"};
    const QStringList zaak = {"ZAAKID",      "SUBJECTNR",         "PROCESNR",   "PRODUKTTYPENR",
                              "GEBRUIKERNR", "REGISTRATIENUMMER", "AANVRAAGDD", "BESLUITDD",
                              "BESLUIT",     "ZAAKINITIATORNR"};
    // PROCES and ZAAK point at each other, so this row names a ZAAK that does not exist yet. That
    // works because the id is a known constant, and Key checks it when the ZAAK row follows.
    Insert(db, "PROCES", proces,
           {Key(db, "GEN_PROCESID", ProcesLopend), SubjectBedrijf, 1, 0, ZaakLopend, Medewerker, 0, 0, 0, 0,
            Date(2024, 3, 1, 9, 0)});
    Insert(db, "ZAAK", zaak,
           {Key(db, "GEN_ZAAKID", ZaakLopend), SubjectBedrijf, ProcesLopend, 1, Medewerker, "DH-2024-001",
            Date(2024, 3, 1, 9, 0), nullptr, nullptr, 1});
    const QStringList state = {"STATEID", "EDGENR",   "PROCESNR",    "ENTITY",       "DEADLINE",
                               "SET_TS",  "EXECUTED", "EXECUTED_TS", "EDGECONDITION"};
    // The three states form a chain in which each EXECUTED_TS is the SET_TS of the next: 9:05 on 1
    // March, then 14:30 on 18 March. Move one and the other has to follow.
    Insert(db, "STATE", state,
           {Key(db, "GEN_STATEID", StateAanvraag), EdgeStart, ProcesLopend, SubjectBedrijf, nullptr,
            Date(2024, 3, 1, 9, 0), 1, Date(2024, 3, 1, 9, 5), "OK"});
    // The deadline is SET_TS plus the 14 days of its edge: 1 March gives 15 March. It was executed
    // on 18 March, so this step is three days late.
    Insert(db, "STATE", state,
           {Key(db, "GEN_STATEID", StateBeoordelen), EdgeBeoordelen, ProcesLopend, SubjectBedrijf,
            Date(2024, 3, 15), Date(2024, 3, 1, 9, 5), 1, Date(2024, 3, 18, 14, 30), "OK"});
    // The open step: nothing in the EXECUTED columns or EDGECONDITION. Its deadline is 18 March
    // plus the 28 days of the edge, 15 April.
    Insert(db, "STATE", state,
           {Key(db, "GEN_STATEID", StateBesluiten), EdgeBesluiten, ProcesLopend, SubjectBedrijf,
            Date(2024, 4, 15), Date(2024, 3, 18, 14, 30), nullptr, nullptr, nullptr});

    Insert(db, "PROCES", proces,
           {Key(db, "GEN_PROCESID", ProcesAfgerond), SubjectBedrijf, 3, 0, ZaakAfgerond, Medewerker, 0, 1, 2,
            2, Date(2023, 9, 4, 10, 0)});
    Insert(db, "ZAAK", zaak,
           {Key(db, "GEN_ZAAKID", ZaakAfgerond), SubjectBedrijf, ProcesAfgerond, 3, Medewerker, "EX-2023-007",
            Date(2023, 9, 4, 10, 0), Date(2023, 10, 30), "verleend", 1});
    // Hangs on the finished case, with the same product type 3, and its VERLENINGDATUM equals the
    // BESLUITDD of that case, 30 October 2023.
    Insert(db, "VERGUNNING",
           {"VERGUNNINGID", "SUBJECTNR", "PRODUKTTYPENR", "APVMODULENR", "ZAAKNR", "AANVRAAGDATUM",
            "VERLENINGDATUM", "GELDIGHEIDSDATUM", "OPSCHORTING", "DOCUMENTNUMMER"},
           {Key(db, "GEN_VERGUNNINGID", Vergunning), SubjectBedrijf, 3, -1, ZaakAfgerond, Date(2023, 9, 4),
            Date(2023, 10, 30), nullptr, 0, "EX-0007"});
}

} // namespace

// Expects a database without the schema. An error from CreateSchema goes straight to the caller;
// an error while the rows are added is rolled back first and then passed on.
void FillFixture(TYolDatabase& db)
{
    TSchemaAdministrator admin;
    admin.InlogNaam = QString::fromLatin1(fixture::BeheerderInlog);
    admin.PasswordHash = Stored(fixture::BeheerderWachtwoord);
    CreateSchema(db, admin);
    try {
        // The order follows the ids: Subjects uses the area and an institution, and Processes uses
        // a user, the business subject and the edges.
        Areas(db);
        Users(db);
        Subjects(db);
        Workflow(db);
        Processes(db);
        db.CommitRetaining();
    } catch (...) {
        db.RollbackRetaining();
        throw;
    }
}

namespace {

// The template of this program's PostgreSQL fixtures; dropped after the last test.
class TPgFixtureTemplate : public ::testing::Environment {
public:
    explicit TPgFixtureTemplate(const QString& name) : Name(name) {}
    void TearDown() override
    {
        PgAdminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(Name));
    }
    QString Name;
};

// Builds the template from a database filled statement by statement; empty when that fails.
QString PgFixtureTemplate(QString& problem)
{
    // Set only after the copy succeeded, so a failed attempt is not remembered and the next
    // fixture tries again.
    static TPgFixtureTemplate* made = nullptr;
    if (made)
        return made->Name;
    TTestDatabase source(dbPostgreSQL);
    if (!source.Available()) {
        problem = source.Problem();
        return {};
    }
    {
        std::unique_ptr<TYolDatabase> db = source.Connect();
        FillFixture(*db);
        // Statistics, as the server's autovacuum gathers them on a database in use: without
        // them the planner joins the settings tables row by row and a lookup takes tens of ms.
        db->ExecuteSQLStatement(QStringLiteral("ANALYZE"));
        // ANALYZE can run inside a transaction, and its statistics would be lost with a rollback;
        // committed, they are copied along with the template.
        db->CommitRetaining();
        // PostgreSQL refuses to copy a database while other sessions are connected to it, so this
        // connection has to end before CREATE DATABASE.
        db->DisConnect();
    }
    // The source is dropped by its destructor when this function returns, so the template is a
    // second database under its own name that outlives it.
    const QString name = source.Location() + QStringLiteral("_fixture");
    const QString error =
        PgAdminExec(QStringLiteral("CREATE DATABASE %1 %2").arg(name, PgTemplateClause(source.Location())));
    if (!error.isEmpty()) {
        problem = QStringLiteral("CREATE DATABASE ... TEMPLATE failed: %1").arg(error);
        return {};
    }
    made = new TPgFixtureTemplate(name);
    ::testing::AddGlobalTestEnvironment(made); // gtest owns it from here
    return name;
}

} // namespace

// Ends either with FDb connected to a filled database or with the reason in FProblem and no
// connection made.
TFixtureDatabase::TFixtureDatabase(TDbBackend backend)
{
    QString pgTemplate;
    if (backend == dbPostgreSQL && TestPgServer().Available()) {
        pgTemplate = PgFixtureTemplate(FProblem);
        if (pgTemplate.isEmpty()) {
            // Made even though the template failed, so FTest always points to an object; FProblem
            // keeps the reason the template gave.
            FTest = std::make_unique<TTestDatabase>(backend);
            return;
        }
    }
    FTest = std::make_unique<TTestDatabase>(backend, pgTemplate);
    if (!FTest->Available()) {
        FProblem = FTest->Problem();
        return;
    }
    FDb = FTest->Connect();
    // An empty name here means SQLite, since PostgreSQL without a server or template has returned
    // above. A copied database already holds the rows, and filling it again would repeat the
    // schema.
    if (pgTemplate.isEmpty())
        FillFixture(*FDb);
}

} // namespace testsupport
