// Company history: the snapshot of a company with everything that hangs from it, the
// restore that puts it back field by field, the application lifecycle, the deletion of
// snapshots, and a restore refused half-way that changes nothing.
#include "common/Exception.h"
#include "common/qordblib.h"
#include "domain/dmHistory.h"
#include "tests/domain/DomainTestBase.h"

#include <map>
#include <set>

using namespace testsupport;

namespace {

// The fixed moment that SetUp hands to the clock, so code that reads the time through that clock
// gets the same answer on every run and no expectation depends on the day the tests are run.
const TDateTime kNow = EncodeDateTime(2024, 6, 1, 12, 0, 0, 0);

// Leaving out hour and minute gives midnight, so At(2024, 5, 2) serves for plain dates and
// At(2024, 2, 2, 14, 30) for columns where the time of day has to survive the round trip.
QDateTime At(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// The live tables of a company and how to read them for a comparison: keys, and the
// terrace a time row points to, are left out (the restore gives new ones).
struct TLive {
    const char* Name;
    // Taking all columns with * means that a column added to the table joins the comparison by
    // itself. The keys in the condition are fixed to company 1 and subject 1, the ones FillCompany
    // fills.
    const char* Select;
    // Must be in capitals: Rows turns the field name into capitals before it looks it up here, so
    // a name in lower case would match nothing and the column would be compared after all.
    QStringList Skip;
};
// Name becomes the key in TState, so it has to be unique. The times of a terrace are read together
// with the terrace's NUMMER: with TERRASNR left out, that is what still shows a time row restored
// under the wrong terrace. SUBJECTINFO and ROLPERSOON skip nothing, so their references to INFO
// and PERSOON must come back with the same numbers.
const TLive LiveTables[] = {
    {"BEDRIJF", "SELECT * FROM BEDRIJF WHERE BEDRIJFID = 1", {}},
    {"SUBJECT", "SELECT * FROM SUBJECT WHERE SUBJECTID = 1", {}},
    {"TERRAS", "SELECT * FROM TERRAS WHERE BEDRIJFNR = 1", {"TERRASID"}},
    {"TERRASOPTIJDEN",
     "SELECT T.NUMMER AS TERRAS_NUMMER, O.* FROM TERRASOPTIJDEN O, TERRAS T WHERE O.TERRASNR = T.TERRASID "
     "AND "
     "T.BEDRIJFNR = 1",
     {"TERRASOPTIJDENID", "TERRASNR"}},
    {"LOKALITEIT", "SELECT * FROM LOKALITEIT WHERE BEDRIJFNR = 1", {"LOKALITEITID"}},
    {"BEDRIJFOPTIJDEN", "SELECT * FROM BEDRIJFOPTIJDEN WHERE BEDRIJFNR = 1", {"BEDRIJFOPTIJDENID"}},
    {"SCHENKTIJDEN", "SELECT * FROM SCHENKTIJDEN WHERE BEDRIJFNR = 1", {"SCHENKTIJDENID"}},
    {"ROLPERSOON", "SELECT * FROM ROLPERSOON WHERE SUBJECTNR = 1", {}},
    {"ONTHEFFING", "SELECT * FROM ONTHEFFING WHERE SUBJECTNR = 1", {"ONTHEFFINGID"}},
    {"DOCUMENT", "SELECT * FROM DOCUMENT WHERE SUBJECTNR = 1", {"DOCUMENTID"}},
    {"SUBJECTINFO", "SELECT * FROM SUBJECTINFO WHERE SUBJECTNR = 1", {}},
    {"SPEELAUTO", "SELECT * FROM SPEELAUTO WHERE BEDRIJFNR = 1", {"SPEELAUTOID"}},
    {"VERGUNNING", "SELECT * FROM VERGUNNING WHERE SUBJECTNR = 1", {"VERGUNNINGID"}},
    {"AANHANGSEL", "SELECT * FROM AANHANGSEL WHERE VERG_ZAAKNR IN (1, 2)", {"AANHANGSELID"}},
};

// Drives GesCounts. SnapshotEdgeCases compares that result with a written-out map of these
// thirteen names, so a table added here has to be added there too.
const char* const GesTables[] = {"GES_BEDRIJF",     "GES_TERRAS",       "GES_TEROPTIJDEN", "GES_LOK",
                                 "GES_BEDOPTIJDEN", "GES_SCHENKTIJDEN", "GES_ROLPERSOON",  "GES_ONTHEFFING",
                                 "GES_INFO",        "GES_DOCUMENT",     "GES_SPEELAUTO",   "GES_VERGUNNING",
                                 "GES_AANHANGSEL"};

using TState = std::map<std::string, QStringList>;

class HistoryTest : public DomainTest {
protected:
    // The order matters: the base class prepares the database first, then the clock is fixed, and
    // the history module comes last, so that even a clock read while it is being built would get
    // kNow.
    void SetUp() override
    {
        DomainTest::SetUp();
        // A skip or a fatal failure inside the base SetUp ends only that function, not this one.
        // Without this test the lines below would go on with a database that may not have been set
        // up.
        if (IsSkipped() || HasFatalFailure())
            return;
        SetClock(std::make_shared<TFixedClock>(kNow));
        FHistory = std::make_unique<TmodHistory>(Mod());
    }
    TmodHistory& History() { return *FHistory; }

    int Key(const char* sequence) { return Db().GetAnyID(QString::fromLatin1(sequence)); }
    // Builds one INSERT from the list: {"NUMMER", 1} adds NUMMER to the columns, :nummer to the
    // values and binds 1 under nummer. Values are bound, but table and column names go into the
    // statement as they are, so pass literals for them. Columns that are not listed are left to
    // the database, and nothing is committed here.
    void Insert(const QString& table, const TSqlParams& values)
    {
        QStringList names, params;
        for (const auto& [name, value] : values) {
            names << name;
            params << u':' + name.toLower();
        }
        // The bound names must equal the placeholders built above, hence the same toLower, but
        // without the colon, which belongs to the statement text only.
        TSqlParams bound;
        for (const auto& [name, value] : values)
            bound.append({name.toLower(), value});
        Db().ExecuteSQLStatement(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(u','), params.join(u',')),
            bound);
    }
    // Turns a result into comparable text: one string per row, such as "PERSOONNR=1|ROLNR=2", with
    // the cells in the order of the select. A null is written as the word NULL and so differs from
    // an empty text, which leaves nothing after the equals sign.
    QStringList Rows(const QString& sql, const QStringList& skip)
    {
        QStringList rows;
        TQueryHandle q = Db().OpenQuery(sql);
        for (q->First(); !q->Eof(); q->Next()) {
            QStringList cells;
            for (int i = 0; i < q->FieldCount(); ++i) {
                const QString name = q->FieldName(i).toUpper();
                if (!skip.contains(name))
                    cells << name + u'=' +
                                 (q->Value(i).isNull() ? QStringLiteral("NULL") : q->Value(i).toString());
            }
            rows << cells.join(u'|');
        }
        // Makes the result independent of the order in which the database returns the rows. An
        // ORDER BY in the query therefore has no effect on the outcome, and expected lists must be
        // written in text order. Duplicates stay, so a row restored twice is noticed.
        rows.sort();
        return rows;
    }
    // Reads every table of LiveTables at this moment, inside the current transaction. A table
    // without rows still gets an entry with an empty list, which ExpectSame relies on when it
    // looks up each table.
    TState Live()
    {
        TState state;
        for (const TLive& t : LiveTables)
            state[t.Name] = Rows(QString::fromLatin1(t.Select), t.Skip);
        return state;
    }
    // Compares table by table, so a difference is reported with the table's name and the other
    // tables are still checked. Tables in except are passed over. Both states should come from
    // Live: a table that is missing from actual makes at() throw instead of giving a failed
    // expectation.
    void ExpectSame(const TState& expected, const TState& actual, const std::set<std::string>& except = {})
    {
        for (const auto& [table, rows] : expected)
            if (!except.count(table)) {
                EXPECT_EQ(actual.at(table).join(u'\n').toStdString(), rows.join(u'\n').toStdString())
                    << table;
            }
    }
    // Rows per history table, of all snapshots.
    std::map<std::string, int> GesCounts()
    {
        std::map<std::string, int> counts;
        // Count wants a condition, and 1 = 1 takes in the rows of all companies. The result shows
        // that rows were added or removed, not that the contents of a row changed.
        for (const char* t : GesTables)
            counts[t] = Count(QString::fromLatin1(t), QStringLiteral("1 = 1"));
        return counts;
    }

    // The fixture's company with all its parts filled.
    void FillCompany()
    {
        // The module comes first because the exemption inserted further down refers to it with
        // APVMODULENR 1.
        Exec("INSERT INTO APVMODULE (APVMODULEID, NAAM) VALUES (1, 'Evenementen')");
        Exec("UPDATE BEDRIJF SET POST_STRAATNAAM = 'Postweg', POST_STRAATNUMMER = 9, POST_PLAATS = 'Jovik', "
             "POSTBUSNUMMER = '123', MOBIELNUMMER = '0612345678', EMAILADRES = 'info@dehoek.nl', "
             "BESCHRIJVING = "
             "'Eetcafé', DOELSTELLING = 'Horeca', AANVRAAGNAAM = 'J. de Vries', ISMONUMENT = 1, "
             "BESTREGAKKOORD = 1, "
             "ONDERNEMINGSTYPENR = 4, KADASTER = 'JVK01 A 123', WEBPAGINA = 'dehoek.nl' WHERE BEDRIJFID = 1");
        // The two moments are bound as values instead of written into the SQL. One has a time of
        // day and the other is midnight, so a copy that drops the time would be seen in the
        // comparison.
        Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE BEDRIJF SET CHECKBIBOB = :bibob, KVKGECHECKED = :kvk WHERE BEDRIJFID = 1"),
            {{QStringLiteral("bibob"), At(2024, 2, 2, 14, 30)}, {QStringLiteral("kvk"), At(2024, 1, 5)}});
        // The ORG_ columns get the same values as the live ones, because a restore takes the
        // subject's own values from them. ORG_CONTACTPERSOON repeats the literal: in an UPDATE the
        // right-hand side sees the row as it was before the statement, so naming CONTACTPERSOON
        // there would give the old value.
        Exec("UPDATE SUBJECT SET ISINAANVRAAG = 0, CONTACTPERSOON = 'J. de Vries', ORG_NAAM = NAAM, "
             "ORG_TELEFOON = "
             "TELEFOONNUMMER, ORG_CONTACTPERSOON = 'J. de Vries', ORG_SUBJECTSOORT = SUBJECTSOORT, "
             "ORG_SUBJECTSOORTNR = SUBJECTSOORTNR WHERE SUBJECTID = 1");

        // The sizes are whole numbers in hundredths: 4,5 x 2,5 is stored as 450 and 250, and the
        // area of 11,25 as 1125. This terrace has most columns filled, while the second one leaves
        // many of them empty, so both filled and null fields go through the snapshot and back.
        const int voor = Key("GEN_TERRASID");
        Insert("TERRAS", {{"TERRASID", voor},
                          {"BEDRIJFNR", 1},
                          {"NUMMER", 1},
                          {"BESCHRIJVING", "Voor"},
                          {"LIGGING", "Markt"},
                          {"LENGTE", 450},
                          {"BREEDTE", 250},
                          {"OPPERVLAKTE", 1125},
                          {"OPENVAN", At(2024, 4, 1)},
                          {"OPENTOT", At(2024, 10, 1)},
                          {"PARASOLS", 1},
                          {"LUIFELS", 0},
                          {"VERGVERLEEND", 1},
                          {"AFMETING", "4,5 x 2,5"},
                          {"SXONR", 7}});
        const int achter = Key("GEN_TERRASID");
        Insert("TERRAS", {{"TERRASID", achter},
                          {"BEDRIJFNR", 1},
                          {"NUMMER", 2},
                          {"BESCHRIJVING", "Achter"},
                          {"LENGTE", 300},
                          {"BREEDTE", 300},
                          {"OPPERVLAKTE", 900},
                          {"EIGENTERREIN", 1}});
        // Fills only the first pair of times and leaves the other columns of the row out. Three
        // rows are made below, two for the first terrace and one for the second, which is the 3
        // that the restore test expects in GES_TEROPTIJDEN.
        const auto tijd = [&](int terras, int dag, QTime van, QTime tot) {
            Insert("TERRASOPTIJDEN", {{"TERRASOPTIJDENID", Key("GEN_TERRASOPTIJDENID")},
                                      {"TERRASNR", terras},
                                      {"DAG", dag},
                                      {"VAN1", van},
                                      {"TOT1", tot},
                                      {"CHECKED", 1}});
        };
        tijd(voor, 1, QTime(10, 0), QTime(23, 0));
        tijd(voor, 6, QTime(0, 0), QTime(2, 0)); // midnight is a time, not an empty field
        tijd(achter, 7, QTime(12, 0), QTime(20, 30));

        // NUMMER 2 is how ChangeCompany finds this room to delete it, after which the restore has
        // to insert it again instead of updating it.
        Insert("LOKALITEIT", {{"LOKALITEITID", Key("GEN_LOKALITEITID")},
                              {"BEDRIJFNR", 1},
                              {"NUMMER", 2},
                              {"BESCHRIJVING", "Zaal"},
                              {"OPPERVLAKTE", 4000},
                              {"ART46", 1},
                              {"CONTROLEDATUM", At(2023, 11, 20)},
                              {"TOELICHTINGHOOGTE", "laag plafond"},
                              {"VERGVERLEEND", 1},
                              {"REDEN", "akkoord"}});
        // Closing at 01:00 after opening at 08:00 crosses midnight, so the end lies before the
        // start and has to be kept that way. The next row has a second pair of times. KOOPZONDAG
        // is 0 here and 1 there; ChangeCompany sets both to 1, so this is the row where the
        // restore must bring back the old value.
        Insert("BEDRIJFOPTIJDEN", {{"BEDRIJFOPTIJDENID", Key("GEN_BEDRIJFOPTIJDENID")},
                                   {"BEDRIJFNR", 1},
                                   {"DAG", 1},
                                   {"VAN1", QTime(8, 0)},
                                   {"TOT1", QTime(1, 0)},
                                   {"KOOPZONDAG", 0}});
        Insert("BEDRIJFOPTIJDEN", {{"BEDRIJFOPTIJDENID", Key("GEN_BEDRIJFOPTIJDENID")},
                                   {"BEDRIJFNR", 1},
                                   {"DAG", 7},
                                   {"VAN1", QTime(10, 0)},
                                   {"TOT1", QTime(14, 0)},
                                   {"VAN2", QTime(17, 0)},
                                   {"TOT2", QTime(23, 45)},
                                   {"KOOPZONDAG", 1}});
        // The hours run past midnight, from 16:00 to 02:00. VANVOOR and TOTNA are passed as text,
        // and ChangeCompany later sets VANVOOR to '0' so that the restore has something to put
        // back.
        Insert("SCHENKTIJDEN", {{"SCHENKTIJDENID", Key("GEN_SCHENKTIJDENID")},
                                {"BEDRIJFNR", 1},
                                {"DAG", 5},
                                {"VAN", QTime(16, 0)},
                                {"TOT", QTime(2, 0)},
                                {"RONDACTIVITEIT", 1},
                                {"VANVOOR", "15"},
                                {"TOTNA", "30"}});

        // Adds a third role beside the two of the fixture. ChangeCompany deletes this one by ROLNR
        // 3 and inserts a role 5, so the company has three roles both when the snapshot is made
        // and when the restore replaces them.
        const int tweede = Key("GEN_PERSOONID");
        Insert("PERSOON", {{"PERSOONID", tweede}, {"VOORNAAM", "Els"}, {"ACHTERNAAM", "Bakker"}});
        Insert("ROLPERSOON", {{"PERSOONNR", tweede}, {"SUBJECTNR", 1}, {"PRODUKTTYPENR", 1}, {"ROLNR", 3}});

        // In the snapshot, type 3 is expected with its description in words. ChangeCompany empties
        // the live table, so the row that is compared after the restore can come only from the
        // history.
        Insert("ONTHEFFING", {{"ONTHEFFINGID", Key("GEN_ONTHEFFINGID")},
                              {"SUBJECTNR", 1},
                              {"TYPEONTHEFFINGNR", 3},
                              {"ZAAKNR", 2},
                              {"BESCHRIJVING", "Braderie"},
                              {"DOCUMENTNUMMER", "ONT-1"},
                              {"DATUMVERLENING", At(2024, 5, 2)},
                              {"LOCATIE", "Markt"},
                              {"REGISTRATIENUMMER", "ONT-2024-1"}});

        // The same number serves as process and as case. The product type decides what happens to
        // the document: a snapshot for type 1 takes the first two documents below out of the live
        // table and leaves the third, of type 3, where it is.
        const auto document = [&](int produkttype, int proces, const char* naam) {
            Insert("DOCUMENT", {{"DOCUMENTID", Key("GEN_DOCUMENTID")},
                                {"STAPNR", 1},
                                {"PROCESNR", proces},
                                {"SUBJECTNR", 1},
                                {"ZAAKNR", proces},
                                {"PRODUKTTYPENR", produkttype},
                                {"DOCUMENTNUMMER", QString::fromLatin1(naam).toUpper()},
                                {"BESCHRIJVING", "Brief"},
                                {"NAAM", naam},
                                {"PAD", QStringLiteral("docs/%1.docx").arg(naam)},
                                {"DATUM", At(2024, 3, 4, 11, 15)},
                                {"MD5CHECKSUM", "99"}});
        };
        document(1, fixture::ProcesLopend, "ontvangst");
        document(1, fixture::ProcesLopend, "vooraankondiging");
        document(3, fixture::ProcesAfgerond, "besluit");

        Insert("INFOCHAPTER", {{"INFOCHAPTERID", Key("GEN_INFOCHAPTERID")},
                               {"CHAPTER", "Horeca"},
                               {"GEBIEDNR", 1},
                               {"VOLGNUMMER", 1}});
        // The key was drawn inside the call above, so it is read back as the highest one. That is
        // right as long as no chapter already present has a larger key.
        const int chapter = Int("SELECT MAX(INFOCHAPTERID) FROM INFOCHAPTER");
        // Makes both the item and the subject's answer to it, tied by the key drawn here.
        // ChangeCompany changes the answers only, so after the restore INFONR must point to the
        // same item again.
        const auto item = [&](const char* name, int withText, const QVariant& value, int volgnummer) {
            const int info = Key("GEN_INFOID");
            Insert("INFO", {{"INFOID", info},
                            {"INFOCHAPTERNR", chapter},
                            {"NAME", name},
                            {"WITHTEXT", withText},
                            {"VOLGNUMMER", volgnummer}});
            Insert("SUBJECTINFO", {{"SUBJECTNR", 1}, {"INFONR", info}, {"INFOTEXT", value}});
        };
        // Both the name and the text contain a comma on purpose. The snapshot joins them as
        // "Terras, overdekt, ja, met verwarming", which cannot be taken apart at the first comma;
        // the name and text kept beside it tell where the name ends.
        item("Terras, overdekt", 1, QStringLiteral("ja, met verwarming"), 1);
        // A null of the string type is bound, not an empty text, so that this answer reads as NULL
        // in the live table as well as in GES_INFO.
        item("Muziek", 0, QVariant(QMetaType::fromType<QString>()), 2);
        // This value lives outside INFO but is expected in GES_INFO too, under the chapter "APV
        // informatie". SHV_SUBJECT is not in LiveTables, so the comparison after a restore says
        // nothing about it.
        Insert("SH_SUBJECT", {{"SH_SUBJECTID", 900}, {"NAAM", "Vergunning APV"}, {"ZICHTBAAR", 1}});
        Insert("SHV_SUBJECT", {{"SH_SUBJECTNR", 900}, {"SUBJECTNR", 1}, {"WAARDE", "ja"}});

        const int exploitant = Key("GEN_LOKALITEITID");
        Insert("EXPLOITANT", {{"EXPLOITANTID", exploitant}, {"NAAM", "Automaten BV"}});
        Insert("SPEELAUTO", {{"SPEELAUTOID", Key("GEN_SPEELAUTOID")},
                             {"BEDRIJFNR", 1},
                             {"SPEELAUTOTYPENR", 1},
                             {"EXPLOITANTNR", exploitant},
                             {"SERIENUMMER", "SN-1"},
                             {"KLEUR", "rood"},
                             {"REGNUMMEREXPVERGUNNING", "EXP-9"},
                             {"DATUMEXPVERGUNNING", At(2022, 1, 1)}});
        // No operator and no permit details here, against the full machine above. The snapshot
        // must keep a machine without EXPLOITANTNR, with NULL as the operator's name, and not lose
        // it in a lookup. ChangeCompany deletes SN-1 and leaves this one.
        Insert("SPEELAUTO", {{"SPEELAUTOID", Key("GEN_SPEELAUTOID")},
                             {"BEDRIJFNR", 1},
                             {"SPEELAUTOTYPENR", 2},
                             {"SERIENUMMER", "SN-2"}});

        // A morning exemption of by-law module 1 beside the fixture's exploitation permit.
        Insert("VERGUNNING", {{"VERGUNNINGID", Key("GEN_VERGUNNINGID")},
                              {"SUBJECTNR", 1},
                              {"PRODUKTTYPENR", cpNachtOntheffing},
                              {"APVMODULENR", 1},
                              {"ZAAKNR", 1},
                              {"AANVRAAGDATUM", At(2024, 3, 1)},
                              {"VERLENINGDATUM", At(2024, 5, 1)},
                              {"GELDIGHEIDSDATUM", At(2025, 5, 1)},
                              {"OPSCHORTING", 0},
                              {"DOCUMENTNUMMER", "NO-1"},
                              {"REDENAANVRAAG", "nieuw"},
                              {"INSTANTIENR", fixture::Politieteam},
                              {"PAD", "docs/no-1.pdf"}});
        // VERG_ZAAKNR ties the attachment to the permit of that case and is also what LiveTables
        // selects by. The sequence number doubles as the day of the month, so number 2 is granted
        // on 2 May 2024 and every attachment of a case can be told apart.
        const auto aanhangsel = [&](int vergZaak, int volgnummer) {
            Insert("AANHANGSEL", {{"AANHANGSELID", Key("GEN_AANHANGSELID")},
                                  {"ZAAKNR", vergZaak},
                                  {"VERG_ZAAKNR", vergZaak},
                                  {"VERLENINGDATUM", At(2024, 5, volgnummer)},
                                  {"DOCUMENTNUMMER", QStringLiteral("A-%1-%2").arg(vergZaak).arg(volgnummer)},
                                  {"VOLGNUMMER", volgnummer}});
        };
        aanhangsel(fixture::ZaakAfgerond, 1);
        aanhangsel(fixture::ZaakAfgerond, 2);
        aanhangsel(fixture::ZaakLopend, 1);
        // Makes the filled company the state that a later rollback returns to, so undoing a failed
        // restore cannot take the test data with it.
        Db().CommitRetaining();
    }

    // What an application changes in the live rows.
    void ChangeCompany()
    {
        // The changes below cover the ways a live row can differ from the snapshot: a changed
        // value, a value set to null, a deleted row and an added one. Several statements have no
        // company condition and touch the whole table, so a test with a second company would see
        // that one change as well.
        Exec("UPDATE BEDRIJF SET NAAM = 'Grand Café', HANDELSNAAM = 'Grand', POST_PLAATS = 'Elders', "
             "ISMONUMENT = 0, "
             "ONDERNEMINGSVORMNR = 2, RECHTSVORMNR = 3, ONDERNEMINGSTYPENR = NULL WHERE BEDRIJFID = 1");
        Exec("UPDATE SUBJECT SET NAAM = 'Grand Café', TELEFOONNUMMER = '0209999999', CONTACTPERSOON = 'E. "
             "Bakker' "
             "WHERE SUBJECTID = 1");
        // The times go before their terrace, because the subselect finds them through the terrace
        // row, which the next statement removes.
        Exec("DELETE FROM TERRASOPTIJDEN WHERE TERRASNR IN (SELECT TERRASID FROM TERRAS WHERE NUMMER = 2)");
        Exec("DELETE FROM TERRAS WHERE NUMMER = 2");
        Exec("UPDATE TERRAS SET LENGTE = 600, BESCHRIJVING = 'Groot' WHERE NUMMER = 1");
        Exec("UPDATE TERRASOPTIJDEN SET CHECKED = 0");
        Exec("DELETE FROM LOKALITEIT WHERE NUMMER = 2");
        Exec("UPDATE BEDRIJFOPTIJDEN SET KOOPZONDAG = 1");
        Exec("UPDATE SCHENKTIJDEN SET VANVOOR = '0'");
        Exec("DELETE FROM ROLPERSOON WHERE ROLNR = 3");
        // A role that the snapshot does not know. A restore that only adds missing rows would
        // leave it behind and fail the comparison.
        Exec("INSERT INTO ROLPERSOON (PERSOONNR, SUBJECTNR, PRODUKTTYPENR, ROLNR) VALUES (1, 1, 1, 5)");
        Exec("DELETE FROM ONTHEFFING");
        Exec("DELETE FROM SUBJECTINFO WHERE INFOTEXT IS NULL");
        Exec("UPDATE SUBJECTINFO SET INFOTEXT = 'nee'");
        Exec("DELETE FROM SPEELAUTO WHERE SERIENUMMER = 'SN-1'");
        Exec("UPDATE VERGUNNING SET OPSCHORTING = 1, APVMODULENR = NULL");
        Exec("DELETE FROM AANHANGSEL WHERE VOLGNUMMER = 2");
        Exec("UPDATE AANHANGSEL SET DOCUMENTNUMMER = 'gewijzigd'");
        // Committed, so that the changed company is the base line for the refused restore: a
        // rollback after it returns to this state and not to the one before the application.
        Db().CommitRetaining();
    }

    // Made anew in SetUp for each test, and still empty when SetUp returned early.
    std::unique_ptr<TmodHistory> FHistory;
};
DOMAIN_SUITE(HistoryTest);

// A plain TEST without the database fixture: the conversions depend on nothing but their
// arguments.
TEST(HistoryValueTest, KindsOfTheCopy)
{
    EXPECT_EQ(HistoryKindOf(skHundredths), hkDecimal);
    EXPECT_EQ(HistoryKindOf(skFlag), hkNumber);
    EXPECT_EQ(HistoryKindOf(skClob), hkText);
    // Text is read with a comma or a point as decimal sign and gives 2.5. A whole number such as
    // 850 passes unchanged and is not divided by a hundred.
    EXPECT_EQ(HistoryValue(hkDecimal, QStringLiteral("2,5")), QVariant(2.5));
    EXPECT_EQ(HistoryValue(hkDecimal, QStringLiteral("2.5")), QVariant(2.5));
    EXPECT_EQ(HistoryValue(hkDecimal, QVariant(qlonglong(850))), QVariant(qlonglong(850)));
    // Empty input differs per kind: a decimal becomes 0, a number, date or time stays null, and a
    // text becomes an empty string. Text that is not a number is refused with EConvertError
    // instead of turning into 0.
    EXPECT_EQ(HistoryValue(hkDecimal, QVariant()), QVariant(qlonglong(0)));
    EXPECT_EQ(HistoryValue(hkDecimal, QStringLiteral(" ")), QVariant(qlonglong(0)));
    EXPECT_TRUE(HistoryValue(hkNumber, QVariant()).isNull());
    EXPECT_TRUE(HistoryValue(hkNumber, QStringLiteral("")).isNull());
    EXPECT_EQ(HistoryValue(hkNumber, QStringLiteral("-1")), QVariant(qlonglong(-1)));
    EXPECT_THROW(HistoryValue(hkNumber, QStringLiteral("twee")), EConvertError);
    EXPECT_EQ(HistoryValue(hkText, QVariant()), QVariant(QString()));
    EXPECT_TRUE(HistoryValue(hkDateTime, QVariant()).isNull());
    // 30 December 1899 is day zero of TDateTime. As a date it therefore means "not filled in",
    // while for a time the same text is a real midnight, as the check on hkTime below shows.
    // Treating both alike would lose opening hours that start at 00:00.
    EXPECT_TRUE(HistoryValue(hkDateTime, QStringLiteral("1899-12-30 00:00:00")).isNull());
    EXPECT_EQ(HistoryValue(hkDateTime, QStringLiteral("2024-03-01 09:05:00")),
              QVariant(At(2024, 3, 1, 9, 5)));
    EXPECT_EQ(HistoryValue(hkTime, QStringLiteral("1899-12-30 00:00:00")), QVariant(QTime(0, 0)));
    EXPECT_EQ(HistoryValue(hkTime, QVariant(At(2024, 3, 1, 22, 45))), QVariant(QTime(22, 45)));
    EXPECT_TRUE(HistoryValue(hkTime, QVariant()).isNull());
}

TEST_P(HistoryTest, RestoreHistoryPutsEveryLiveRowBack)
{
    FillCompany();
    // Has to be read before the snapshot is made, since making it moves documents out of the live
    // table and sets ISINAANVRAAG to 1. The comparison at the end expects both of these to be
    // undone too.
    const TState before = Live();
    History().SaveToHistoryForAanvraag(fixture::SubjectBedrijf, 1, true);
    EXPECT_EQ(Int("SELECT ISINAANVRAAG FROM SUBJECT WHERE SUBJECTID = 1"), 1);
    // HUIDIG = 1 marks the snapshot of the running application, the one that RestoreHistory goes
    // back to. The key is kept because the row itself is gone when the roles are checked after the
    // restore.
    const int ges = Int("SELECT GES_BEDRIJFID FROM GES_BEDRIJF WHERE BEDRIJFNR = 1 AND HUIDIG = 1");
    EXPECT_GT(ges, 0);
    // What the snapshot holds beside the copied columns.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT PRODUKTTYPE, PRODUKTTYPENR, APVMODULENR, INSTANTIENR FROM GES_VERGUNNING "
                            "ORDER BY VERLENINGDATUM"),
             {}),
        (QStringList{QStringLiteral("PRODUKTTYPE=Exploitatievergunning|PRODUKTTYPENR=3|APVMODULENR=-1|"
                                    "INSTANTIENR=NULL"),
                     QStringLiteral("PRODUKTTYPE=Ochtendontheffing|PRODUKTTYPENR=27|APVMODULENR=1|"
                                    "INSTANTIENR=1")}));
    // ONDERDEEL holds the item and its text joined by a comma and a space, or the name alone when
    // there is no text, as for Muziek. NAAM and INFOTEXT hold the two parts separately.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT HOOFDSTUK, ONDERDEEL, NAAM, INFOTEXT FROM GES_INFO"), {}),
        (QStringList{QStringLiteral("HOOFDSTUK=APV informatie|ONDERDEEL=Vergunning APV, ja|NAAM=Vergunning "
                                    "APV|INFOTEXT=ja"),
                     QStringLiteral("HOOFDSTUK=Horeca|ONDERDEEL=Muziek|NAAM=Muziek|INFOTEXT=NULL"),
                     QStringLiteral("HOOFDSTUK=Horeca|ONDERDEEL=Terras, overdekt, ja, met verwarming|NAAM="
                                    "Terras, overdekt|INFOTEXT=ja, met verwarming")}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT SPEELAUTOTYPE, EXPLOITANT FROM GES_SPEELAUTO"), {}),
              (QStringList{QStringLiteral("SPEELAUTOTYPE=behendigheidsautomaat|EXPLOITANT=NULL"),
                           QStringLiteral("SPEELAUTOTYPE=kansspeelautomaat|EXPLOITANT=Automaten BV")}));
    EXPECT_EQ(Text("SELECT TYPEONTHEFFING FROM GES_ONTHEFFING"),
              QStringLiteral("beperkte tijd alcoholhoudende drank verstrekt"));
    EXPECT_EQ(Count("GES_TEROPTIJDEN", "1 = 1"), 3);
    EXPECT_EQ(Count("GES_AANHANGSEL", "1 = 1"), 3);
    EXPECT_EQ(Count("GES_ROLPERSOON", QStringLiteral("GES_BEDRIJFNR = %1").arg(ges)), 3);
    // Only the documents of product type 1 moved.
    EXPECT_EQ(Count("GES_DOCUMENT", "PRODUKTTYPENR = 1"), 2);
    // The decision letter has product type 3, so it stays live during an application for type 1.
    EXPECT_EQ(Rows(QStringLiteral("SELECT NAAM FROM DOCUMENT WHERE SUBJECTNR = 1"), {}),
              QStringList{QStringLiteral("NAAM=besluit")});

    ChangeCompany();
    History().RestoreHistory(fixture::SubjectBedrijf, true);
    ExpectSame(before, Live());
    // A plain restore uses up the snapshot, whereas RestoreAndRememberHistory in the next test
    // keeps it.
    EXPECT_EQ(Count("GES_BEDRIJF", "BEDRIJFNR = 1"), 0);
    EXPECT_EQ(Count("GES_ROLPERSOON", QStringLiteral("GES_BEDRIJFNR = %1").arg(ges)), 0);
    // The roles the restore replaced went to the person history.
    EXPECT_EQ(Count("GES_ROLPERSOON", "GES_BEDRIJFNR IS NULL AND BEDRIJFNR = 1 AND EINDDD IS NOT NULL"), 3);
    // A second connection does not see uncommitted work of the first, so reading the old name here
    // proves that the restore was committed.
    auto other = Connect(QStringLiteral("other"));
    EXPECT_EQ(other->GetText("SELECT NAAM FROM BEDRIJF WHERE BEDRIJFID = 1"), QStringLiteral("Café De Hoek"));
}

TEST_P(HistoryTest, RestoreAndRememberKeepsTheApplicationAsASecondSnapshot)
{
    FillCompany();
    const TState before = Live();
    History().SaveToHistoryForAanvraag(fixture::SubjectBedrijf, 1, true);
    const int first = Int("SELECT GES_BEDRIJFID FROM GES_BEDRIJF WHERE BEDRIJFNR = 1");
    ChangeCompany();
    // The application's state, read before it is put aside. The last part of the test compares
    // against it, after the second snapshot has been restored.
    const TState changed = Live();

    History().RestoreAndRememberHistory(fixture::SubjectBedrijf, 1);
    ExpectSame(before, Live());
    // The original snapshot remains beside the new one and neither is marked as current, so there
    // is no application left to go back from.
    EXPECT_EQ(Count("GES_BEDRIJF", "BEDRIJFNR = 1"), 2);
    EXPECT_EQ(Count("GES_BEDRIJF", "BEDRIJFNR = 1 AND HUIDIG = 1"), 0);
    EXPECT_EQ(Int("SELECT ISINAANVRAAG FROM SUBJECT WHERE SUBJECTID = 1"), 0);
    EXPECT_EQ(Text("SELECT ORG_TELEFOON FROM SUBJECT WHERE SUBJECTID = 1"), QStringLiteral("0101234567"));
    // Only two snapshots exist at this point, so the one that is not the first must be the one
    // with the application's data.
    const int second =
        Int(QStringLiteral("SELECT GES_BEDRIJFID FROM GES_BEDRIJF WHERE GES_BEDRIJFID <> %1").arg(first));
    EXPECT_EQ(Text(QStringLiteral("SELECT NAAM FROM GES_BEDRIJF WHERE GES_BEDRIJFID = %1").arg(second)),
              QStringLiteral("Grand Café"));
    auto other = Connect(QStringLiteral("other"));
    EXPECT_EQ(other->GetInteger("SELECT COUNT(*) FROM GES_BEDRIJF", 0), 2);

    // The second snapshot holds the application's state: restoring it gives that back (the
    // subject's own values come from its ORG_ columns, the documents stay as they are).
    Exec(QStringLiteral("UPDATE GES_BEDRIJF SET HUIDIG = 1 WHERE GES_BEDRIJFID = %1").arg(second));
    // The subject's own values are restored from these columns and not from the snapshot, so they
    // are set by hand to what the application had before the second restore.
    Exec("UPDATE SUBJECT SET ORG_NAAM = 'Grand Café', ORG_TELEFOON = '0209999999', ORG_CONTACTPERSOON = 'E. "
         "Bakker' "
         "WHERE SUBJECTID = 1");
    History().RestoreHistory(fixture::SubjectBedrijf, false);
    TState restored = Live();
    // Three tables cannot match. DOCUMENT has its letters back since the first restore, SUBJECT
    // now has other ORG_ values than when changed was read, and BEDRIJF gets type 4 where the
    // application had NULL. The lines below check the company's columns that matter one by one.
    ExpectSame(changed, restored, {"DOCUMENT", "SUBJECT", "BEDRIJF"});
    // The company's type had none: the lookup's default comes back.
    EXPECT_EQ(Text("SELECT NAAM FROM BEDRIJF WHERE BEDRIJFID = 1"), QStringLiteral("Grand Café"));
    EXPECT_EQ(Int("SELECT ONDERNEMINGSVORMNR FROM BEDRIJF WHERE BEDRIJFID = 1"), 2);
    EXPECT_EQ(Int("SELECT ONDERNEMINGSTYPENR FROM BEDRIJF WHERE BEDRIJFID = 1"), 4);
}

TEST_P(HistoryTest, ARestoreRefusedHalfWayChangesNothing)
{
    FillCompany();
    History().SaveToHistoryForAanvraag(fixture::SubjectBedrijf, 1, true);
    ChangeCompany();
    // The documents come after terraces, rooms, times, roles and exemptions; a renamed column
    // that only the restore writes refuses their insert.
    Exec("ALTER TABLE DOCUMENT RENAME COLUMN STAPNR TO STAPNR_OUD");
    Db().CommitRetaining();
    // Read after the rename, because the column names are part of the compared text: a state from
    // before it would differ in STAPNR alone.
    const TState changed = Live();
    const auto snapshot = GesCounts();
    const QString org = Text("SELECT ORG_NAAM FROM SUBJECT WHERE SUBJECTID = 1");

    // The refusal must reach the caller as an exception. The checks that follow run before the
    // test itself rolls anything back, so the restore has to undo its own steps, including the
    // terraces and roles it had already replaced.
    EXPECT_THROW(History().RestoreHistory(fixture::SubjectBedrijf, true), EDatabaseError);
    ExpectSame(changed, Live());
    EXPECT_EQ(GesCounts(), snapshot);
    EXPECT_EQ(Count("GES_BEDRIJF", "HUIDIG = 1"), 1);

    // This variant also writes a second snapshot. Equal counts show that no part of it stays
    // behind, and the snapshot is still marked as current, so the application can still be
    // restored later.
    EXPECT_THROW(History().RestoreAndRememberHistory(fixture::SubjectBedrijf, 1), EDatabaseError);
    ExpectSame(changed, Live());
    EXPECT_EQ(GesCounts(), snapshot);
    EXPECT_EQ(Count("GES_BEDRIJF", "HUIDIG = 1"), 1);
    EXPECT_EQ(Int("SELECT ISINAANVRAAG FROM SUBJECT WHERE SUBJECTID = 1"), 1);
    EXPECT_EQ(Text("SELECT ORG_NAAM FROM SUBJECT WHERE SUBJECTID = 1"), org);
    // Nothing of it was committed.
    Db().RollbackRetaining();
    // Goes back to the commit made after the rename. Had the refused restore committed some of its
    // steps, the rollback could not remove them and they would show up here.
    ExpectSame(changed, Live());
}

TEST_P(HistoryTest, SnapshotEdgeCases)
{
    // A person has no company: no snapshot, its documents stay.
    Exec("INSERT INTO DOCUMENT (DOCUMENTID, SUBJECTNR, PRODUKTTYPENR) VALUES (90, 2, 1)");
    // The result -1 stands for "no snapshot made", so a caller must check for it before using the
    // number as a key. All history tables are then checked to be empty.
    EXPECT_EQ(History().SaveToHistory(fixture::SubjectPersoon, -1), -1);
    EXPECT_EQ(GesCounts(), (std::map<std::string, int>{{"GES_AANHANGSEL", 0},
                                                       {"GES_BEDOPTIJDEN", 0},
                                                       {"GES_BEDRIJF", 0},
                                                       {"GES_DOCUMENT", 0},
                                                       {"GES_INFO", 0},
                                                       {"GES_LOK", 0},
                                                       {"GES_ONTHEFFING", 0},
                                                       {"GES_ROLPERSOON", 0},
                                                       {"GES_SCHENKTIJDEN", 0},
                                                       {"GES_SPEELAUTO", 0},
                                                       {"GES_TERRAS", 0},
                                                       {"GES_TEROPTIJDEN", 0},
                                                       {"GES_VERGUNNING", 0}}));
    EXPECT_EQ(Count("DOCUMENT", "DOCUMENTID = 90"), 1);

    // An empty terrace length becomes 0; a blank-framed text is trimmed after the name;
    // negative roles and roles of vanished persons stay out.
    Exec("INSERT INTO TERRAS (TERRASID, BEDRIJFNR, NUMMER) VALUES (90, 1, 1)");
    Exec(
        "INSERT INTO INFOCHAPTER (INFOCHAPTERID, CHAPTER, GEBIEDNR, VOLGNUMMER) VALUES (90, 'Horeca', 1, 1)");
    Exec("INSERT INTO INFO (INFOID, INFOCHAPTERNR, NAME, WITHTEXT, VOLGNUMMER) VALUES (90, 90, 'Terras', 1, "
         "1)");
    Exec("INSERT INTO SUBJECTINFO (SUBJECTNR, INFONR, INFOTEXT) VALUES (1, 90, '  ja  ')");
    Exec("INSERT INTO ROLPERSOON (PERSOONNR, SUBJECTNR, PRODUKTTYPENR, ROLNR) VALUES (1, 1, 1, -1)");
    Exec("INSERT INTO ROLPERSOON (PERSOONNR, SUBJECTNR, PRODUKTTYPENR, ROLNR) VALUES (77, 1, 1, 2)");
    Exec("INSERT INTO DOCUMENT (DOCUMENTID, SUBJECTNR, PRODUKTTYPENR) VALUES (91, 1, 1)");
    Exec("INSERT INTO DOCUMENT (DOCUMENTID, SUBJECTNR, PRODUKTTYPENR) VALUES (92, 1, 3)");
    // Made for product type 3, so of the company's two documents number 92 moves and 91, of type
    // 1, stays live.
    const int ges = History().SaveToHistory(fixture::SubjectBedrijf, 3);
    EXPECT_EQ(Int("SELECT LENGTE FROM GES_TERRAS"), 0);
    EXPECT_EQ(Text("SELECT ONDERDEEL FROM GES_INFO"), QStringLiteral("Terras, ja"));
    // Of the four roles two remain. Role -1 is left out as negative, and the one of person 77
    // because there is no such person.
    EXPECT_EQ(Rows(QStringLiteral("SELECT PERSOONNR, ROLNR FROM GES_ROLPERSOON"), {}),
              (QStringList{QStringLiteral("PERSOONNR=1|ROLNR=0"), QStringLiteral("PERSOONNR=1|ROLNR=2")}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT PRODUKTTYPENR FROM GES_DOCUMENT"), {}),
              QStringList{QStringLiteral("PRODUKTTYPENR=3")});
    EXPECT_EQ(Count("DOCUMENT", "SUBJECTNR = 1"), 1);
    // SaveToHistory alone does not mark the snapshot as current; in these tests that mark comes
    // with SaveToHistoryForAanvraag and MakeTempHistory.
    EXPECT_EQ(Count("GES_BEDRIJF", QStringLiteral("GES_BEDRIJFID = %1 AND HUIDIG = 1").arg(ges)), 0);
    // The snapshot holds two role rows and the total is 1, so this is not a plain count of the
    // rows.
    EXPECT_EQ(History().GetTotalWerknemers(ges), 1);
}

TEST_P(HistoryTest, DeletingOneSnapshotLeavesTheOthers)
{
    FillCompany();
    const int first = History().SaveToHistory(fixture::SubjectBedrijf, -1);
    const auto one = GesCounts();
    // Made from the same live data, so it holds as many rows as the first, except for the
    // documents, which left the live table with the first one.
    const int second = History().SaveToHistory(fixture::SubjectBedrijf, -1);
    EXPECT_EQ(Count("GES_DOCUMENT", QStringLiteral("GES_BEDRIJFNR = %1").arg(second)), 0); // already moved
    History().DeleteGesBedrijf(first);
    for (const char* table :
         {"GES_TERRAS", "GES_LOK", "GES_ROLPERSOON", "GES_INFO", "GES_VERGUNNING", "GES_SPEELAUTO"})
        EXPECT_EQ(Count(QString::fromLatin1(table), QStringLiteral("GES_BEDRIJFNR = %1").arg(second)),
                  one.at(table))
            << table;
    // These are counted over the whole table: three attachments became six with the second
    // snapshot and must be three again. A higher number means that rows of the deleted snapshot
    // were left behind.
    EXPECT_EQ(Count("GES_AANHANGSEL", "1 = 1"), one.at("GES_AANHANGSEL"));
    EXPECT_EQ(Count("GES_TEROPTIJDEN", "1 = 1"), one.at("GES_TEROPTIJDEN"));
    // The documents belonged to the first snapshot and are deleted along with it; they do not
    // return to the live table or pass to the second.
    EXPECT_EQ(Count("GES_DOCUMENT", "1 = 1"), 0);
    // Takes the company's number, not that of a snapshot, and clears all history tables for it.
    History().DeleteFromHistory(fixture::Bedrijf, true);
    for (const auto& [table, count] : GesCounts())
        EXPECT_EQ(count, 0) << table;
}

TEST_P(HistoryTest, ApplicationStartMovesNewDocumentsWhileFewProcessesRun)
{
    bool nieuw = false;
    // The first call makes the snapshot and reports so through nieuw. The next ones find it and
    // make no second, but may still move documents that have arrived since, as number 90 shows.
    History().MakeTempHistory(fixture::SubjectBedrijf, 1, nieuw, true);
    EXPECT_TRUE(nieuw);
    const int ges = Int("SELECT GES_BEDRIJFID FROM GES_BEDRIJF WHERE HUIDIG = 1");
    Exec("INSERT INTO DOCUMENT (DOCUMENTID, SUBJECTNR, PRODUKTTYPENR) VALUES (90, 1, 1)");
    History().MakeTempHistory(fixture::SubjectBedrijf, 1, nieuw, true);
    EXPECT_FALSE(nieuw);
    EXPECT_EQ(Count("GES_DOCUMENT", QStringLiteral("GES_BEDRIJFNR = %1").arg(ges)), 1);
    EXPECT_EQ(Count("DOCUMENT", "DOCUMENTID = 90"), 0);
    Exec("INSERT INTO PROCES (PROCESID, SUBJECTNR, PRODUKTTYPENR, GROEPNR) VALUES (20, 1, 1, 1)");
    Exec("INSERT INTO PROCES (PROCESID, SUBJECTNR, PRODUKTTYPENR, GROEPNR) VALUES (21, 1, 1, 2)");
    Exec("INSERT INTO DOCUMENT (DOCUMENTID, SUBJECTNR, PRODUKTTYPENR) VALUES (91, 1, 1)");
    // With two more processes for the same product type, a new document stays live. The snapshot
    // is still reused, which the count of one below confirms.
    History().MakeTempHistory(fixture::SubjectBedrijf, 1, nieuw, true);
    EXPECT_EQ(Count("DOCUMENT", "DOCUMENTID = 91"), 1);
    EXPECT_EQ(Count("GES_BEDRIJF", "1 = 1"), 1);

    // Confirmed: the snapshot stays as ordinary history and the ORG_ values follow.
    Exec("UPDATE SUBJECT SET NAAM = 'Nieuwe naam' WHERE SUBJECTID = 1");
    // Ends the application by accepting it. The live values stay, the mark and ISINAANVRAAG are
    // cleared, and the new name is copied to ORG_NAAM, so a later restore would no longer bring
    // back the old one.
    History().SaveToHistoryForReal(fixture::SubjectBedrijf, true);
    EXPECT_EQ(Count("GES_BEDRIJF", "HUIDIG = 1"), 0);
    EXPECT_EQ(Text("SELECT ORG_NAAM FROM SUBJECT WHERE SUBJECTID = 1"), QStringLiteral("Nieuwe naam"));
    EXPECT_EQ(Int("SELECT ISINAANVRAAG FROM SUBJECT WHERE SUBJECTID = 1"), 0);
}

TEST_P(HistoryTest, RestoreOfAPersonAndOfSnapshotsWithoutTheKeptNumbers)
{
    // A person subject: only its own values come back from the ORG_ columns.
    Exec("UPDATE SUBJECT SET ORG_NAAM = 'P. Jansen', ISINAANVRAAG = 1 WHERE SUBJECTID = 2");
    // No snapshot was made for this person, so the restore must work without one and still end the
    // application by clearing ISINAANVRAAG.
    History().RestoreHistory(fixture::SubjectPersoon, false);
    EXPECT_EQ(Text("SELECT NAAM FROM SUBJECT WHERE SUBJECTID = 2"), QStringLiteral("P. Jansen"));
    EXPECT_EQ(Int("SELECT ISINAANVRAAG FROM SUBJECT WHERE SUBJECTID = 2"), 0);

    // Older snapshots hold the item and its text joined, and the product type as a name only.
    Exec(
        "INSERT INTO INFOCHAPTER (INFOCHAPTERID, CHAPTER, GEBIEDNR, VOLGNUMMER) VALUES (90, 'Horeca', 1, 1)");
    Exec("INSERT INTO INFO (INFOID, INFOCHAPTERNR, NAME, WITHTEXT, VOLGNUMMER) VALUES (90, 90, 'Terras', 1, "
         "1)");
    Exec("INSERT INTO SUBJECTINFO (SUBJECTNR, INFONR, INFOTEXT) VALUES (1, 90, 'ja')");
    History().SaveToHistoryForAanvraag(fixture::SubjectBedrijf, -1, false);
    // Brings the fresh snapshot into the older form. Only "Terras, ja" is left in ONDERDEEL, so
    // the restore has to split it into the item Terras and the text ja. The row added below has no
    // comma and must come back as an item without text.
    Exec("UPDATE GES_INFO SET NAAM = NULL, INFOTEXT = NULL");
    Exec("UPDATE GES_VERGUNNING SET PRODUKTTYPENR = NULL");
    Exec("INSERT INTO GES_INFO (GES_BEDRIJFNR, HOOFDSTUK, ONDERDEEL) SELECT GES_BEDRIJFID, 'Horeca', "
         "'Muziek' FROM "
         "GES_BEDRIJF");
    // Without the live answers, the rows found after the restore can only have been built from the
    // snapshot.
    Exec("DELETE FROM SUBJECTINFO");
    History().RestoreHistory(fixture::SubjectBedrijf, false);
    EXPECT_EQ(Rows(QStringLiteral(
                       "SELECT I.NAME, I.WITHTEXT, S.INFOTEXT FROM SUBJECTINFO S, INFO I WHERE S.INFONR = "
                       "I.INFOID"),
                   {}),
              (QStringList{QStringLiteral("NAME=Muziek|WITHTEXT=0|INFOTEXT=NULL"),
                           QStringLiteral("NAME=Terras|WITHTEXT=1|INFOTEXT=ja")}));
    // The number was cleared in the snapshot, so it has to be found again from the product type's
    // name.
    EXPECT_EQ(Int("SELECT PRODUKTTYPENR FROM VERGUNNING WHERE SUBJECTNR = 1"), cpExploitatie);
}

} // namespace
