// The company record kinds over the fixture company on both backends: each kind read through
// DataToEngine, changed as a model would, written back through DataFromEngine and compared
// with the stored rows column by column; the edge cases of each kind; and writes that are
// refused and leave the company as it was.
#include "tests/QorEngine/InterviewHost.h"
#include "tests/enginebinding/BindingTestBase.h"

#include "common/Clock.h"
#include "common/UserInteraction.h"
#include "common/qordblib.h"
#include "common/qorxmllib.h"

#include <QMap>

using namespace testsupport;

namespace {

using TRecord = QMap<QString, QString>;
using TRecords = std::vector<TRecord>;

} // namespace

// Each test goes through the same cycle. Read sends a template dataset to DataToEngine and turns
// the answer into records, the test edits them, and Write sends them back through DataFromEngine.
// The effect is then judged on the tables themselves: Rows, Row, Bedrijf and Subject take
// snapshots, and Changes lists the differing columns. A snapshot must be taken before the write it
// is compared with. The module works on the subject and process that the base class sets, so a
// test about another subject sets that first.
class CompanyKinds : public BindingTest {
public:
    // Reads a kind into a dataset whose rows carry the fields in an "import" node.
    TRecords Read(const QString& Kind, const QString& Row, const QStringList& Fields)
    {
        // The template has one row named Row with the wanted fields as empty cells; the kind
        // answers with as many rows as it has records.
        const QString result =
            Mod().DataToEngine(Kind, Dataset(QStringLiteral("ds"), Row, {{"import", Fields}}));
        // An answer that gives no model ends the loop at once and reads as an empty list, the same
        // result as a kind without records.
        std::unique_ptr<TVarModel> m = StringToVarModel(result);
        TRecords records;
        for (int g = 0; m && g < m->GraphCount(); ++g) {
            TRecord r;
            // Only cells of the "import" node are taken. The map holds one value per name, so a
            // cell name occurring twice in a row keeps its last value.
            for (const TNodeRec& n : m->GraphRef(g).Nodes)
                if (n.Name == u"import")
                    for (const TDataRec& d : n.Datas)
                        r.insert(d.Name, d.Value);
            // Pushed even when the row had no "import" node, so the size of the result is the
            // number of rows in the answer.
            records.push_back(r);
        }
        return records;
    }
    // Writes the records as the engine's rows, each with an "export" node of its fields.
    void Write(const QString& Kind, const QString& Row, const TRecords& Records)
    {
        // Without records the dataset goes out with a name and no rows. Tests use that as the
        // empty export, which the kinds treat differently: terraces are all deleted, gaming
        // machines are left alone.
        TVarModel m;
        m.SetName(QStringLiteral("ds"));
        for (const TRecord& r : Records) {
            // The order of the calls builds the nesting: the node goes into the row just added,
            // and the cells into the node just added.
            m.AddGraph(Row, tsNormal, tvVisible, -1);
            m.AddNode(QStringLiteral("export"));
            // The map runs in key order, so the cells go out alphabetically and not in the order
            // in which the fields were asked for.
            for (auto it = r.cbegin(); it != r.cend(); ++it)
                m.AddData(it.key(), it.value());
        }
        Mod().DataFromEngine(Kind, VarModelToString(&m));
    }
    // The rows of a query as column = value texts.
    std::vector<TRecord> Rows(const QString& Sql)
    {
        // This hides the base class's Rows, which counts the rows of a dataset text; inside this
        // suite the argument is SQL.
        std::vector<TRecord> rows;
        TQueryHandle q = Db().OpenQuery(Sql);
        for (q->First(); !q->Eof(); q->Next()) {
            TRecord r;
            // Column names are put in upper case so that lookups such as r["NAAM"] hold on both
            // backends, whatever case they report. A NULL comes out as empty text, so NULL and ''
            // look the same in a comparison.
            for (int i = 0; i < q->FieldCount(); ++i)
                r.insert(q->FieldName(i).toUpper(), FieldValueToString(q->Value(i)));
            rows.push_back(r);
        }
        return rows;
    }
    TRecord Row(const QString& Sql)
    {
        // No row gives an empty record, in which any column reads as empty text.
        const std::vector<TRecord> rows = Rows(Sql);
        return rows.empty() ? TRecord() : rows.front();
    }
    // The columns whose values differ, as "COLUMN: old -> new".
    static QStringList Changes(const TRecord& Before, const TRecord& After)
    {
        // The columns of After lead, in alphabetical order, so expected lists must be written in
        // that order. A column that Before lacks counts as empty there. An empty After gives no
        // changes, which is why the tests that add or delete rows assert the row count as well.
        QStringList changes;
        for (auto it = After.cbegin(); it != After.cend(); ++it)
            if (Before.value(it.key()) != it.value())
                changes << QStringLiteral("%1: %2 -> %3").arg(it.key(), Before.value(it.key()), it.value());
        return changes;
    }
    // Company 1 and subject 1 belong together in the fixture. A company write also updates its
    // subject, so the tests take both snapshots.
    TRecord Bedrijf() { return Row(QStringLiteral("SELECT * FROM BEDRIJF WHERE BEDRIJFID = 1")); }
    TRecord Subject() { return Row(QStringLiteral("SELECT * FROM SUBJECT WHERE SUBJECTID = 1")); }
    // A second company of its own subject, with one room; answers the room.
    int OtherCompanyRoom()
    {
        // The company carries the subject's number and the room the company's, hence this order.
        // The ids 50 and 500 stay clear of the ids used for company 1. Tests that need only the
        // foreign company ignore the answer.
        Exec("INSERT INTO SUBJECT (SUBJECTID, NAAM, GEBIEDNR, DELETED) VALUES (50, 'Ander', 1, 0)");
        Exec("INSERT INTO BEDRIJF (BEDRIJFID, SUBJECTNR, NAAM) VALUES (50, 50, 'Ander')");
        Exec("INSERT INTO LOKALITEIT (LOKALITEITID, BEDRIJFNR, NUMMER, BESCHRIJVING) VALUES (500, 50, 1, "
             "'Zaal')");
        return 500;
    }
};
// Runs every test of the suite once per backend. It can stand before the tests because googletest
// combines parameters and tests only when it registers them at start-up.
BINDING_SUITE(CompanyKinds);

// Pins the column tables as text, one "element column kind width" per entry in table order, so an
// entry that is added, dropped, moved or retyped shows up as a difference.
TEST_P(CompanyKinds, ColumnTablesOfTheReaders)
{
    const auto text = [](const TColumnTable& table) {
        // Indexed by the numeric value of c.Kind, so the names must stay in the order of that
        // enumeration, and a new kind needs a name here too.
        static const char* const kinds[] = {"text",  "number", "date", "int-1",    "int0",       "hundredths",
                                            "ndate", "time",   "cap",  "postcode", "description"};
        QStringList lines;
        for (const TColumnSpec& c : table)
            lines << QStringLiteral("%1 %2 %3 %4").arg(c.Element, c.Column, kinds[c.Kind]).arg(c.Width);
        return lines.join(u',');
    };
    // The two names are crossed: element handelsnaam reads NAAM and element naam reads
    // HANDELSNAAM. For the postcode kind the column is a prefix, as in POST_ for POST_POSTCODE;
    // the visiting address has an empty prefix, which explains the double space in "postcode
    // postcode 0". Two elements, ondernemingstype and ondernemingstypenr, share one column.
    EXPECT_EQ(
        text(TmodXmlMotorImportExport::BedrijfReadColumns()),
        "handelsnaam NAAM text 50,naam HANDELSNAAM text 80,straatnaam STRAATNAAM text 50,straatnummer "
        "STRAATNUMMER number 0,straatletter STRAATLETTER text 0,postcode  postcode 0,post_straatnaam "
        "POST_STRAATNAAM text 50,post_straatnummer POST_STRAATNUMMER number 0,post_straatletter "
        "POST_STRAATLETTER text 15,post_straat POST_STRAAT text 60,post_postcode POST_ postcode "
        "0,post_plaats POST_PLAATS text 50,postbusnummer POSTBUSNUMMER text 14,postb_postcode POSTB_ "
        "postcode 0,postb_plaats POSTB_PLAATS text 50,plaats PLAATS text 50,pref_adres PREF_ADRES number "
        "0,telefoonnummer TELEFOONNUMMER text 0,faxnummer FAXNUMMER text 0,emailadres EMAILADRES text "
        "0,beschrijving BESCHRIJVING text 0,webpagina WEBPAGINA text 0,kvknummer KVKNUMMER text "
        "0,kvkinschrijfdatum KVKINSCHRIJFDATUM date 0,kvkgechecked KVKGECHECKED date 0,heeftvergunning "
        "HEEFTVERGUNNING number 0,ondernemingstype ONDERNEMINGSTYPENR number 0,ondernemingstypenr "
        "ONDERNEMINGSTYPENR number 0,datumplafondontheffing DATUMPLAFONDONTHEFFING date 0,checkbibob "
        "CHECKBIBOB date 0,aanvraagnaam AANVRAAGNAAM text 50,kadaster KADASTER text 0,ondernemingsvorm "
        "ONDERNEMINGSVORMNR description 0,rechtsvorm RECHTSVORMNR description 0,bestregakkoord "
        "BESTREGAKKOORD number 0,bijzonderheden BIJZONDERHEDEN text 0,doe_integratie DOE_INTEGRATIE number "
        "0,ismonument ISMONUMENT number 0");
    // Hundredths are whole numbers in the table and decimals for the engine: 8550 is read as 85.5.
    // The width of 120 for beschrijving is the one that cuts a longer text in the rooms test
    // below.
    EXPECT_EQ(
        text(TmodXmlMotorImportExport::LokaliteitReadColumns()),
        "nummer NUMMER int-1 0,beschrijving BESCHRIJVING text 120,hoogte HOOGTE hundredths 0,oppervlakte "
        "OPPERVLAKTE hundredths 0,verandering VERANDERING text 50,art46 ART46 int-1 0,reden REDEN text "
        "255,vergverleend VERGVERLEEND int0 0,controledatum CONTROLEDATUM ndate 0,toelichtingoppervlakte "
        "TOELICHTINGOPPERVLAKTE text 1024,toelichtinghoogte TOELICHTINGHOOGTE text "
        "1024,afwijkenoppervlakte AFWIJKENOPPERVLAKTE int-1 0,afwijkenhoogte AFWIJKENHOOGTE int-1 "
        "0,afwijkenventilatie AFWIJKENVENTILATIE int-1 0,toelichtingventilatie TOELICHTINGVENTILATIE text "
        "1024");
    // The same element can have another kind than in the rooms: vergverleend is int-1 here and
    // int0 there.
    EXPECT_EQ(text(TmodXmlMotorImportExport::TerrasReadColumns()),
              "oppervlakte OPPERVLAKTE hundredths 0,lengte LENGTE hundredths 0,breedte BREEDTE hundredths "
              "0,beschrijving BESCHRIJVING text 100,ligging LIGGING text 255,vergverleend VERGVERLEEND int-1 "
              "0,openbaar OPENBAAR int-1 0,eigenterrein EIGENTERREIN int-1 0,reden REDEN text 1024,overig "
              "OVERIG text 50,verandering VERANDERING text 50");
    // For the write table only the element names and their order are pinned, not the columns,
    // kinds or widths.
    QStringList terrace;
    for (const TColumnSpec& c : TmodXmlMotorHelper::TerrasWriteColumns())
        terrace << c.Element;
    EXPECT_EQ(terrace.join(u' '),
              "beschrijving breedte lengte ligging openbaar oppervlakte overig reden "
              "vergverleend drijvendterras eigenterrein eilandterras inpandigterras luifels "
              "opentot openvan parasols terrasschotten winterterras verandering afmeting");
}

// Goes from an unchanged write to a changed one, so that the side effects of writing at all are
// known before the effects of the edits are checked.
TEST_P(CompanyKinds, BedrijfRoundTripWithTheNameSwap)
{
    // This number is stored outside BEDRIJF and comes back as the field escorttelefoonnummer; the
    // write further down must reach this same row.
    Exec("INSERT INTO SHV_SUBJECT (SH_SUBJECTNR, SUBJECTNR, WAARDE) VALUES (1, 1, '0612345678')");
    const QStringList fields{
        "bedrijfid",      "naam",        "handelsnaam",         "straatnaam",      "straatnummer",
        "straatletter",   "postcode",    "postcodecijfer",      "plaats",          "postbusnummer",
        "telefoonnummer", "kvknummer",   "kvkinschrijfdatum",   "heeftvergunning", "aanvraagnaam",
        "pref_adres",     "fav_straat",  "ondernemingsvorm",    "rechtsvorm",      "rechtsvormnr",
        "soort",          "stadsdeelnr", "escorttelefoonnummer"};
    TRecords read = Read("bedrijf", "bedrijf", fields);
    // Fatal on purpose: front() on an empty list would be undefined.
    ASSERT_EQ(read.size(), 1u);
    // A reference into the list, so the edits made to r below are part of what Write sends when it
    // is given read.
    TRecord& r = read.front();
    EXPECT_EQ(r["naam"], "De Hoek B.V.") << "naam carries HANDELSNAAM";
    EXPECT_EQ(r["handelsnaam"], "Café De Hoek") << "handelsnaam carries NAAM";
    EXPECT_EQ(r["postcode"], "1234AB");
    EXPECT_EQ(r["postcodecijfer"], "1234");
    EXPECT_EQ(r["kvkinschrijfdatum"], "1-6-2010");
    EXPECT_EQ(r["fav_straat"], "Markt 1");
    EXPECT_EQ(r["rechtsvorm"], "bv");
    EXPECT_EQ(r["rechtsvormnr"], "4");
    EXPECT_EQ(r["ondernemingsvorm"], "commerciele horecaonderneming");
    // The flag is worked out from the permits and not taken from the column, which holds 1 at this
    // point. Writing the record back therefore stores 0.
    EXPECT_EQ(r["heeftvergunning"], "0") << "the permit of the fixture is of another product type";
    EXPECT_EQ(r["stadsdeelnr"], "0");
    EXPECT_EQ(r["soort"], "horeca");
    EXPECT_EQ(r["escorttelefoonnummer"], "0612345678");

    const TRecord bedrijf = Bedrijf(), subject = Subject();
    // Written back unchanged, only the computed permit flag and the subject's fields that follow
    // the company change.
    Write("bedrijf", "bedrijf", read);
    EXPECT_EQ(Changes(bedrijf, Bedrijf()), QStringList{"HEEFTVERGUNNING: 1 -> 0"});
    EXPECT_EQ(Changes(subject, Subject()), QStringList{"TELEFOONNUMMER: 0101234567 -> "});

    // The record still carries the derived values of the first read: postcodecijfer "1234",
    // rechtsvormnr "4" and fav_straat "Markt 1". The edits leave them stale to show that postcode
    // and rechtsvorm decide what is stored.
    r["naam"] = "Hoek Holding B.V.";
    r["handelsnaam"] = "Café De Nieuwe Hoek";
    r["straatnummer"] = "12";
    r["straatletter"] = "a";
    r["postcode"] = "5678 cd";
    r["plaats"] = "Jovik-Zuid";
    r["rechtsvorm"] = "Stichting";
    r["escorttelefoonnummer"] = "0687654321";
    // A new snapshot, because the first write already turned HEEFTVERGUNNING to 0 and that change
    // would otherwise be listed again.
    const TRecord before = Bedrijf();
    Write("bedrijf", "bedrijf", read);
    // "5678 cd" loses its space, goes to upper case and is split into 5678 and CD. "Stichting" is
    // looked up by its description and stored as number 7, although the record still says 4.
    EXPECT_EQ(
        Changes(before, Bedrijf()),
        (QStringList{"HANDELSNAAM: De Hoek B.V. -> Hoek Holding B.V.",
                     "NAAM: Café De Hoek -> Café De Nieuwe Hoek", "PLAATS: Jovik -> Jovik-Zuid",
                     "POSTCODE: 1234AB -> 5678CD", "POSTCODECIJFER: 1234 -> 5678", "POSTCODELETTER: AB -> CD",
                     "RECHTSVORMNR: 4 -> 7", "STRAATLETTER:  -> a", "STRAATNUMMER: 1 -> 12"}));
    const TRecord s = Subject();
    EXPECT_EQ(s["NAAM"], "Café De Nieuwe Hoek") << "the subject carries the trade name";
    // The subject's street is put together from the company's street name, number and letter:
    // Markt, 12 and a.
    EXPECT_EQ(s["STRAAT"], "Markt 12 a");
    EXPECT_EQ(s["PLAATS"], "Jovik-Zuid");
    EXPECT_EQ(Text("SELECT WAARDE FROM SHV_SUBJECT WHERE SUBJECTNR = 1 AND SH_SUBJECTNR = 1"), "0687654321");

    // A company subject without its BEDRIJF row gives no record; a person subject neither.
    Exec("DELETE FROM BEDRIJF");
    Mod().SetSubjectID(fixture::SubjectBedrijf);
    EXPECT_TRUE(Read("bedrijf", "bedrijf", fields).empty());
    Mod().SetSubjectID(fixture::SubjectPersoon);
    EXPECT_TRUE(Read("bedrijf", "bedrijf", fields).empty());
}

// Checks which of the three addresses the fav_ fields follow, for each value of PREF_ADRES, and
// how a postbox number becomes a street line.
TEST_P(CompanyKinds, PreferredAddressAndThePostboxRule)
{
    // The three addresses get different postcodes, so the answer tells which one was chosen; the
    // town alone would not, since the visiting and the postbox address are both in Jovik.
    Exec("UPDATE BEDRIJF SET POST_STRAAT = 'Postweg 3', POST_POSTCODE = '2000CD', POST_PLAATS = 'Postdorp', "
         "POSTB_POSTCODE = '1000AB', POSTB_PLAATS = 'Jovik' WHERE BEDRIJFID = 1");
    // PrefAdres and Postbus are pasted into the UPDATE as SQL, so NULL stands bare and a text
    // brings its own quotes. The outcomes: 0 and NULL give the visiting address, 1 the postal
    // address, 2 the postbox, and 7 the postbox address too, with an empty street because there is
    // no number.
    struct TCase {
        const char* PrefAdres;
        const char* Postbus;
        const char* Straat;
        const char* Postcode;
        const char* Plaats;
    } cases[] = {
        {"0", "1234", "Markt 1", "1234AB", "Jovik"},
        {"NULL", "1234", "Markt 1", "1234AB", "Jovik"},
        {"1", "1234", "Postweg 3", "2000CD", "Postdorp"},
        {"2", "1234", "Postbus 1234", "1000AB", "Jovik"},
        {"2", "'Postbus 1234'", "Postbus 1234", "1000AB", "Jovik"},
        {"7", "NULL", "", "1000AB", "Jovik"},
    };
    for (const TCase& c : cases) {
        Exec(QStringLiteral("UPDATE BEDRIJF SET PREF_ADRES = %1, POSTBUSNUMMER = %2 WHERE BEDRIJFID = 1")
                 .arg(c.PrefAdres, c.Postbus));
        const TRecords r = Read("bedrijf", "bedrijf", {"fav_straat", "fav_postcode", "fav_plaats"});
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0]["fav_straat"], c.Straat) << c.PrefAdres << " " << c.Postbus;
        EXPECT_EQ(r[0]["fav_postcode"], c.Postcode) << c.PrefAdres;
        EXPECT_EQ(r[0]["fav_plaats"], c.Plaats) << c.PrefAdres;
    }
    // Only a text made up of digits gets the word in front. "12a" and " 12" pass unchanged because
    // of the letter and the leading space, and an empty text stays empty.
    const std::pair<const char*, const char*> postbus[] = {
        {"123", "Postbus 123"}, {"", ""}, {"Postbus 9", "Postbus 9"}, {"12a", "12a"}, {" 12", " 12"}};
    for (const auto& [in, out] : postbus)
        EXPECT_EQ(TmodXmlMotorImportExport::PostbusText(in), out) << in;
}

// One bad field must stop the whole company write, including the valid fields beside it and the
// update of the subject.
TEST_P(CompanyKinds, AHouseNumberThatIsNoNumberFailsAndLeavesTheCompanyAsItWas)
{
    const TRecord bedrijf = Bedrijf(), subject = Subject();
    TRecords r = Read("bedrijf", "bedrijf", {"handelsnaam", "naam", "straatnaam", "straatnummer", "plaats"});
    ASSERT_EQ(r.size(), 1u);
    // A valid change next to the bad number. If fields were stored one by one, this name would
    // stay behind and show up in the comparison below.
    r[0]["handelsnaam"] = "Gewijzigd";
    r[0]["straatnummer"] = "12a";
    // The interaction object is set for the whole program, so it is put in only around the failing
    // write and taken out again below.
    auto ui = std::make_shared<THeadlessUserInteraction>();
    SetUserInteraction(ui);
    try {
        Write("bedrijf", "bedrijf", r);
        // A non-fatal failure, so the test still goes on to reset the interaction and compare the
        // rows.
        ADD_FAILURE() << "12a went in";
    } catch (const EXmlMotorError& e) {
        // The message names the kind, the field and the offending text, which is what a model
        // builder needs to find the cell.
        EXPECT_EQ(e.Message(), "Error in bedrijf.straatnummer: '12a' is no number");
    }
    SetUserInteraction(nullptr);
    EXPECT_EQ(Changes(bedrijf, Bedrijf()), QStringList());
    EXPECT_EQ(Changes(subject, Subject()), QStringList());
}

// Three rooms are used: the fixture's own with both measures, room 20 without a height, and room
// 21 with neither measure.
TEST_P(CompanyKinds, RoomsRoundTripCapacityAndDelete)
{
    // The area 10000 is in hundredths, so it reads as 100.
    Exec("INSERT INTO LOKALITEIT (LOKALITEITID, BEDRIJFNR, NUMMER, BESCHRIJVING, OPPERVLAKTE, HOOGTE, "
         "CONTROLEDATUM) VALUES (20, 1, 2, 'Zaal', 10000, NULL, " +
         DateTimeToSQL(EncodeDate(2024, 3, 5), dtOracle) + ")");
    Exec(
        "INSERT INTO LOKALITEIT (LOKALITEITID, BEDRIJFNR, NUMMER, BESCHRIJVING) VALUES (21, 1, 3, 'Kelder')");
    // No WHERE, so all three rooms get these values. The mix of zeros and ones makes a flag that
    // is lost or flipped in the round trip visible as a change.
    Exec("UPDATE LOKALITEIT SET ART46 = 0, VERGVERLEEND = 1, AFWIJKENOPPERVLAKTE = 0, AFWIJKENHOOGTE = 1, "
         "AFWIJKENVENTILATIE = 0, REDEN = 'r', VERANDERING = 'v', TOELICHTINGHOOGTE = 't'");
    // The id and the capacity are not in the column table and are asked for by hand; the rest
    // follows the table, so a new column joins the round trip by itself.
    QStringList fields{"lokaliteitid", "capaciteit"};
    for (const TColumnSpec& c : TmodXmlMotorImportExport::LokaliteitReadColumns())
        fields << c.Element;
    TRecords read = Read("lokaliteiten", "lokaliteit", fields);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0]["oppervlakte"], "85.5");
    EXPECT_EQ(read[0]["hoogte"], "2.8");
    // The capacity comes to 0.0038 m³/s per square metre: 85.5 gives 0.3249, shown as 0,32. It is
    // written with a decimal comma, while the measures use a point.
    EXPECT_EQ(read[0]["capaciteit"], "0,32 m³ / s");
    EXPECT_EQ(read[1]["oppervlakte"], "100");
    EXPECT_EQ(read[1]["hoogte"], "0");
    EXPECT_EQ(read[1]["capaciteit"], "0,38 m³ / s");
    EXPECT_EQ(read[1]["controledatum"], "5-3-2024");
    EXPECT_EQ(read[2]["oppervlakte"], "0");
    EXPECT_EQ(read[2]["capaciteit"], "0 m³ / s");
    // The argument is the area in hundredths. 1250 is 12.5 m² and gives 0.0475, rounded to 0,05;
    // trailing zeros are dropped, so 1000000 gives 38 and not 38,00.
    const std::pair<qint64, const char*> capacity[] = {
        {10000, "0,38 m³ / s"}, {1250, "0,05 m³ / s"}, {0, "0 m³ / s"}, {1000000, "38 m³ / s"}};
    for (const auto& [area, text] : capacity)
        EXPECT_EQ(TmodXmlMotorHelper::Capaciteit(area), text) << area;

    // Ordered by number so that the positions match those of the records in read.
    const auto rooms = [&] { return Rows("SELECT * FROM LOKALITEIT WHERE BEDRIJFNR = 1 ORDER BY NUMMER"); };
    const std::vector<TRecord> before = rooms();
    // Back unchanged: only the measures that were not given become 0.
    Write("lokaliteiten", "lokaliteit", read);
    std::vector<TRecord> after = rooms();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(Changes(before[0], after[0]), QStringList());
    // A NULL measure is read as "0" and so comes back as a real 0; after one round trip the two
    // can no longer be told apart.
    EXPECT_EQ(Changes(before[1], after[1]), QStringList{"HOOGTE:  -> 0"});
    EXPECT_EQ(Changes(before[2], after[2]), (QStringList{"HOOGTE:  -> 0", "OPPERVLAKTE:  -> 0"}));

    // A decimal comma is accepted on the way in as well as a point: 90,25 is stored as 9025.
    read[0]["oppervlakte"] = "90,25";
    // Ten characters over the width of 120; the text is cut and the write goes on.
    read[0]["beschrijving"] = QString(130, u'x');
    read[1]["updatestatus"] = "DELETE";
    // Text that is no date leaves the column empty and raises no error, unlike a house number that
    // is no number.
    read[2]["controledatum"] = "geen datum";
    // An empty id marks a new room.
    read.push_back(
        {{"lokaliteitid", ""}, {"nummer", "4"}, {"beschrijving", "Terraskamer"}, {"oppervlakte", "12.5"}});
    Write("lokaliteiten", "lokaliteit", read);
    after = rooms();
    ASSERT_EQ(after.size(), 3u) << "one deleted, one new";
    EXPECT_EQ(Changes(before[0], after[0]), (QStringList{"BESCHRIJVING: Gelagkamer -> " + QString(120, u'x'),
                                                         "OPPERVLAKTE: 8550 -> 9025"}));
    // Room 20 is gone, so room 21 has moved up to position 1 and must not be compared with
    // before[1].
    EXPECT_EQ(after[1]["LOKALITEITID"], "21");
    EXPECT_EQ(after[1]["CONTROLEDATUM"], "");
    EXPECT_EQ(after[2]["BESCHRIJVING"], "Terraskamer");
    EXPECT_EQ(after[2]["OPPERVLAKTE"], "1250");
    EXPECT_EQ(after[2]["NUMMER"], "4");
}

// A room id from the engine is accepted only if the room belongs to the current company, for a
// change and for a delete alike.
TEST_P(CompanyKinds, ARoomOfAnotherCompanyIsRefusedAndNothingChanges)
{
    const int other = OtherCompanyRoom();
    const auto all = [&] { return Rows("SELECT * FROM LOKALITEIT ORDER BY LOKALITEITID"); };
    // Taken once for both rounds, so the second round also proves that the first left nothing
    // behind.
    const std::vector<TRecord> before = all();
    for (const char* status : {"", "delete"}) {
        // The valid change to the company's own room comes first on purpose: it has to be undone
        // when the second record is refused.
        const TRecords records{
            {{"lokaliteitid", QString::number(fixture::Lokaliteit)}, {"beschrijving", "Eerst gewijzigd"}},
            {{"lokaliteitid", QString::number(other)},
             {"beschrijving", "Overgenomen"},
             {"updatestatus", status}}};
        EXPECT_THROW(Write("lokaliteiten", "lokaliteit", records), EXmlMotorError) << status;
        const std::vector<TRecord> after = all();
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ(Changes(before[i], after[i]), QStringList()) << status;
    }
}

// The export is the full list of terraces: what it holds is updated or added, and what it lacks is
// deleted.
TEST_P(CompanyKinds, TerracesNumberedByExportOrderAndAllDeletedByAnEmptyExport)
{
    // The stored numbers 5 and 9 have gaps, to show that neither the read nor the write keeps
    // them.
    Exec("INSERT INTO TERRAS (TERRASID, BEDRIJFNR, NUMMER, BESCHRIJVING, OPPERVLAKTE, LENGTE, BREEDTE, "
         "OPENBAAR) "
         "VALUES (30, 1, 5, 'Voor', 2400, 800, 300, 1), (31, 1, 9, 'Achter', 1000, 500, 200, 0)");
    Exec("INSERT INTO TERRASOPTIJDEN (TERRASOPTIJDENID, TERRASNR, DAG) VALUES (1, 30, 1), (2, 31, 1)");
    const QStringList fields{"nummer", "terrasid", "beschrijving", "oppervlakte",
                             "lengte", "breedte",  "openbaar"};
    TRecords read = Read("terrassen", "terras", fields);
    ASSERT_EQ(read.size(), 2u);
    // The read numbers by position from 0, whereas the write below numbers from 1.
    EXPECT_EQ(read[0]["nummer"], "0");
    EXPECT_EQ(read[1]["nummer"], "1");
    EXPECT_EQ(read[0]["terrasid"], "30");
    EXPECT_EQ(read[0]["oppervlakte"], "24");
    EXPECT_EQ(read[0]["lengte"], "8");

    // Back in the other order, one changed and one new: numbered from 1 in export order.
    read[1]["beschrijving"] = "Achtertuin";
    // The records still carry their old nummer cells, 1 and 0. The stored numbers follow the order
    // in the list instead: terrace 31 becomes 1, terrace 30 becomes 2 and the new one 3.
    TRecords back{read[1], read[0], {{"terrasid", ""}, {"beschrijving", "Zij"}, {"oppervlakte", "3.5"}}};
    Write("terrassen", "terras", back);
    std::vector<TRecord> rows = Rows("SELECT * FROM TERRAS WHERE BEDRIJFNR = 1 ORDER BY NUMMER");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["TERRASID"], "31");
    EXPECT_EQ(rows[0]["BESCHRIJVING"], "Achtertuin");
    EXPECT_EQ(rows[1]["TERRASID"], "30");
    EXPECT_EQ(rows[1]["NUMMER"], "2");
    EXPECT_EQ(rows[1]["OPPERVLAKTE"], "2400");
    EXPECT_EQ(rows[2]["BESCHRIJVING"], "Zij");
    EXPECT_EQ(rows[2]["OPPERVLAKTE"], "350");

    // Left out: deleted with its opening times; no records at all: every terrace goes.
    Write("terrassen", "terras", {read[0]});
    EXPECT_EQ(Int("SELECT COUNT(*) FROM TERRAS WHERE BEDRIJFNR = 1"), 1);
    // Opening times hang on the terrace's id, so they have to go along with it.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM TERRASOPTIJDEN WHERE TERRASNR = 31"), 0);
    Write("terrassen", "terras", {});
    EXPECT_EQ(Int("SELECT COUNT(*) FROM TERRAS WHERE BEDRIJFNR = 1"), 0);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM TERRASOPTIJDEN"), 0);

    // Another company's terrace is refused.
    OtherCompanyRoom();
    Exec("INSERT INTO TERRAS (TERRASID, BEDRIJFNR, NUMMER, BESCHRIJVING) VALUES (40, 50, 1, 'Vreemd')");
    EXPECT_THROW(Write("terrassen", "terras", {{{"terrasid", "40"}, {"beschrijving", "Mijn"}}}),
                 EXmlMotorError);
    // Both the text and the owner are checked, since the terrace could be changed in place or
    // moved to the current company.
    EXPECT_EQ(Text("SELECT BESCHRIJVING FROM TERRAS WHERE TERRASID = 40"), "Vreemd");
    EXPECT_EQ(Int("SELECT BEDRIJFNR FROM TERRAS WHERE TERRASID = 40"), 50);
}

// The read gives seven days even when nothing is stored, with Sunday as day 1, so position 3 is
// day 4.
TEST_P(CompanyKinds, OpeningHoursSevenDaysAndZeroPairs)
{
    const QStringList fields{"dagnr", "dag", "van1", "tot1", "van2", "tot2"};
    TRecords read = Read("openingstijden", "openingstijd", fields);
    ASSERT_EQ(read.size(), 7u);
    EXPECT_EQ(read[0]["dag"], "zondag");
    EXPECT_EQ(read[6]["dag"], "zaterdag");
    EXPECT_EQ(read[3]["dagnr"], "4");
    EXPECT_EQ(read[3]["van1"], "");
    // Back unchanged: nothing is stored.
    Write("openingstijden", "openingstijd", read);
    // Days with empty times make no row, so a read and an unchanged write leave the table empty.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM BEDRIJFOPTIJDEN"), 0);

    read[1]["van1"] = "9:00";
    read[1]["tot1"] = "17:30";
    // A closing time before the opening time is kept as it is, for a day that ends after midnight.
    read[2]["van1"] = "10:00";
    read[2]["tot1"] = "2:00";
    // A pair of zero times counts as no times, so of the three days filled in only two are stored.
    read[6]["van1"] = "00:00";
    read[6]["tot1"] = "00:00";
    Write("openingstijden", "openingstijd", read);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM BEDRIJFOPTIJDEN WHERE BEDRIJFNR = 1"), 2);
    read = Read("openingstijden", "openingstijd", fields);
    EXPECT_EQ(read[1]["van1"], "9:00");
    EXPECT_EQ(read[1]["tot1"], "17:30");
    EXPECT_EQ(read[2]["tot1"], "2:00");
    EXPECT_EQ(read[2]["van2"], "");

    // "00:00" pairs, or a day left out of the export, delete that day's row.
    read[1]["van1"] = "00:00";
    read[1]["tot1"] = "0:00";
    // Removes Tuesday from the list. The later days move up a place but keep their dagnr, which
    // tells the days apart.
    read.erase(read.begin() + 2);
    Write("openingstijden", "openingstijd", read);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM BEDRIJFOPTIJDEN WHERE BEDRIJFNR = 1"), 0);
}

// Serving hours come in two forms, seven rows with times per day or a single row around an
// activity, and writing one replaces the other.
TEST_P(CompanyKinds, ServingHoursPerDayAndAroundAnActivity)
{
    const QStringList fields{"dagnr", "dag", "rondactiviteit", "vanvoor", "totna", "van", "tot"};
    // Unlike the opening hours, there are no made-up days here when the table is empty.
    EXPECT_TRUE(Read("schenktijden", "schenktijd", fields).empty()) << "no rows: an empty list";

    TRecords days;
    // Saturday gets empty times to show what is stored for them.
    for (int d = 1; d <= 7; ++d)
        days.push_back({{"dagnr", QString::number(d)},
                        {"rondactiviteit", "0"},
                        {"van", d == 7 ? "" : "11:00"},
                        {"tot", d == 7 ? "" : "23:30"}});
    Write("schenktijden", "schenktijd", days);
    TRecords read = Read("schenktijden", "schenktijd", fields);
    ASSERT_EQ(read.size(), 7u);
    EXPECT_EQ(read[0]["van"], "11:00");
    EXPECT_EQ(read[0]["tot"], "23:30");
    EXPECT_EQ(read[0]["dag"], "zondag");
    EXPECT_EQ(read[6]["van"], "0:00") << "an empty time is stored as 0:00";

    Write("schenktijden", "schenktijd",
          {{{"rondactiviteit", "1"}, {"vanvoor", "2 uur"}, {"totna", "1 uur"}}});
    read = Read("schenktijden", "schenktijd", fields);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]["rondactiviteit"], "1");
    EXPECT_EQ(read[0]["vanvoor"], "2 uur");
    EXPECT_EQ(read[0]["totna"], "1 uur");
    EXPECT_EQ(read[0]["van"], "");
    // The seven day rows are gone; the one row that replaces them is stored under day 1.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM SCHENKTIJDEN WHERE BEDRIJFNR = 1"), 1);
    EXPECT_EQ(Rows("SELECT * FROM SCHENKTIJDEN")[0]["DAG"], "1");
}

TEST_P(CompanyKinds, GamingMachinesWithTheirOperatorAndEndDate)
{
    Exec("INSERT INTO EXPLOITANT (EXPLOITANTID, NAAM) VALUES (60, 'Automaten BV')");
    // Machine 71 has no operator and must still be listed, with an empty name.
    Exec("INSERT INTO SPEELAUTO (SPEELAUTOID, BEDRIJFNR, SPEELAUTOTYPENR, EXPLOITANTNR, SERIENUMMER, KLEUR, "
         "REGNUMMEREXPVERGUNNING, DATUMEXPVERGUNNING) VALUES (70, 1, 1, 60, 'S-1', 'rood', 'R-9', " +
         DateTimeToSQL(EncodeDate(2026, 6, 30), dtOracle) +
         "), (71, 1, 2, NULL, 'S-2', 'blauw', NULL, NULL)");
    const QStringList fields{"speelautoid", "typenr",           "naamexploitant",  "serienummer",
                             "kleur",       "nummervergunning", "datumvergunning", "einddatumvergunning"};
    TRecords read = Read("speelautomaten", "speelautomaten", fields);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]["naamexploitant"], "Automaten BV");
    // DATUMEXPVERGUNNING comes out as einddatumvergunning, while datumvergunning stays empty.
    EXPECT_EQ(read[0]["einddatumvergunning"], "30-6-2026");
    EXPECT_EQ(read[0]["datumvergunning"], "");
    EXPECT_EQ(read[1]["naamexploitant"], "");

    // No records: nothing changes.
    Write("speelautomaten", "speelautomaten", {});
    EXPECT_EQ(Int("SELECT COUNT(*) FROM SPEELAUTO WHERE BEDRIJFNR = 1"), 2);

    const TRecord before = Row("SELECT * FROM SPEELAUTO WHERE SPEELAUTOID = 70");
    read[0]["kleur"] = "groen";
    // The type of an existing machine is not taken over from the record; for a new machine it is,
    // as S-3 shows below.
    read[0]["typenr"] = "2";
    read[0]["einddatumvergunning"] = "31-12-2027";
    // The id -1 marks a new machine. Machine 71 is missing from the list and is deleted for that
    // reason, which happens only when the list holds at least one record.
    TRecords back{read[0], {{"speelautoid", "-1"}, {"typenr", "2"}, {"serienummer", "S-3"}}};
    Write("speelautomaten", "speelautomaten", back);
    const QStringList changes = Changes(before, Row("SELECT * FROM SPEELAUTO WHERE SPEELAUTOID = 70"));
    ASSERT_EQ(changes.size(), 2) << changes.join(u'\n').toStdString();
    EXPECT_EQ(changes[1], "KLEUR: rood -> groen") << "the type stays";
    // Only the column name is checked, so that the test does not depend on how a date is turned
    // into text; the date itself is checked by the read below.
    EXPECT_TRUE(changes[0].startsWith("DATUMEXPVERGUNNING:"));
    const std::vector<TRecord> rows =
        Rows("SELECT * FROM SPEELAUTO WHERE BEDRIJFNR = 1 ORDER BY SERIENUMMER");
    ASSERT_EQ(rows.size(), 2u) << "the machine left out is deleted";
    EXPECT_EQ(rows[1]["SERIENUMMER"], "S-3");
    EXPECT_EQ(rows[1]["SPEELAUTOTYPENR"], "2");
    EXPECT_EQ(
        FieldValueToDateTime(Db().OpenQuery(QStringLiteral("SELECT DATUMEXPVERGUNNING FROM SPEELAUTO WHERE "
                                                           "SERIENUMMER = 'S-3'"))
                                 ->Value(0)),
        0)
        << "a missing date is day 0";
    // Day 0 is 30 December 1899, so the new machine without a date reads back as that day and not
    // as empty.
    for (const TRecord& r : Read("speelautomaten", "speelautomaten", fields))
        EXPECT_EQ(r["einddatumvergunning"], r["speelautoid"] == "70" ? "31-12-2027" : "30-12-1899");

    // Another company's machine is refused.
    OtherCompanyRoom();
    Exec("INSERT INTO SPEELAUTO (SPEELAUTOID, BEDRIJFNR, KLEUR) VALUES (80, 50, 'zwart')");
    EXPECT_THROW(Write("speelautomaten", "speelautomaten", {{{"speelautoid", "80"}, {"kleur", "wit"}}}),
                 EXmlMotorError);
    EXPECT_EQ(Text("SELECT KLEUR FROM SPEELAUTO WHERE SPEELAUTOID = 80"), "zwart");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM SPEELAUTO WHERE BEDRIJFNR = 1"), 2);
}

// The read lists the items that exist for the area, with or without a stored value; SUBJECTINFO
// holds rows only for items that have one.
TEST_P(CompanyKinds, ExtraInformationRoundTrip)
{
    const QStringList fields{"chapter", "name", "category", "hasvalue", "withtext", "infotext"};
    TRecords read = Read("extra info", "extrainfo", fields);
    const int items = Int("SELECT COUNT(*) FROM INFO, INFOCHAPTER WHERE INFOCHAPTERID = INFOCHAPTERNR AND "
                          "GEBIEDNR = 1");
    ASSERT_EQ(static_cast<int>(read.size()), items);
    Write("extra info", "extrainfo", read);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM SUBJECTINFO WHERE SUBJECTNR = 1"), 0) << "unchanged: nothing stored";

    // Chapter and names are written in another case than the stored ones; the read below gives the
    // stored spelling back.
    TRecords back{{{"chapter", "Horeca"}, {"name", "Rookruimte"}, {"withtext", "0"}, {"hasvalue", "1"}},
                  {{"chapter", "horeca"},
                   {"name", "Muziek"},
                   {"withtext", "1"},
                   {"hasvalue", "1"},
                   {"infotext", "live"}}};
    Write("extra info", "extrainfo", back);
    read = Read("extra info", "extrainfo", fields);
    TRecords horeca;
    for (const TRecord& r : read)
        if (r["chapter"] == "horeca")
            horeca.push_back(r);
    ASSERT_EQ(horeca.size(), 2u) << "the chapter is found without regard to case";
    EXPECT_EQ(horeca[0]["name"], "rookruimte");
    EXPECT_EQ(horeca[0]["hasvalue"], "1");
    EXPECT_EQ(horeca[1]["infotext"], "live");
    EXPECT_EQ(horeca[1]["withtext"], "1");

    back[1]["hasvalue"] = "0";
    Write("extra info", "extrainfo", back);
    // Setting hasvalue to 0 removes the stored row, so of the two items only the first is left.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM SUBJECTINFO WHERE SUBJECTNR = 1"), 1);
}

// A write replaces the notes whose names occur in it and leaves the other names alone.
TEST_P(CompanyKinds, NotesAreReplacedByName)
{
    // New notes are dated by the clock, so it is fixed to let the date be checked exactly.
    auto clock = std::make_shared<TFixedClock>(EncodeDateTime(2025, 2, 3, 10, 0, 0, 0));
    SetClock(clock);
    Mod().SetGebruikerID(fixture::Medewerker);
    // Two notes share a name apart from its case, and a third has another name that the write does
    // not mention.
    FMod->InsertAantekening(1, EncodeDate(2020, 1, 1), "Oud", "Opmerking", "eerste");
    FMod->InsertAantekening(1, EncodeDate(2020, 1, 1), "Oud", "OPMERKING", "tweede");
    FMod->InsertAantekening(1, EncodeDate(2020, 1, 1), "Oud", "bijzonderheden", "blijft");
    TRecords read = Read("aantekeningen", "aantekening", {"naam", "aantekening"});
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[1]["aantekening"], "tweede");

    // Both records of the same name must survive, so the old notes have to be removed before the
    // first is added; removing per record would make B delete A. The record with an empty text
    // adds nothing.
    Write("aantekeningen", "aantekening",
          {{{"naam", "opmerking"}, {"aantekening", "A"}},
           {{"naam", "opmerking"}, {"aantekening", "B"}},
           {{"naam", "leeg"}, {"aantekening", ""}}});
    // Ids rise in order of insertion, so the note that was kept comes first, followed by the new
    // ones.
    const std::vector<TRecord> rows =
        Rows("SELECT * FROM AANTEKENING WHERE SUBJECTNR = 1 ORDER BY AANTEKENINGID");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["AANTEKENING"], "blijft");
    EXPECT_EQ(rows[1]["AANTEKENING"], "A");
    EXPECT_EQ(rows[2]["AANTEKENING"], "B");
    EXPECT_EQ(rows[2]["EIGENAAR"], "Medewerker");
    EXPECT_EQ(FieldValueToDateTime(Db().OpenQueryFmt(QStringLiteral("SELECT DATUM FROM AANTEKENING WHERE "
                                                                    "AANTEKENINGID = %s"),
                                                     {rows[2]["AANTEKENINGID"]})
                                       ->Value(0)),
              EncodeDateTime(2025, 2, 3, 10, 0, 0, 0));
    // A name with an empty text removes the notes of that name.
    Write("aantekeningen", "aantekening", {{{"naam", "Opmerking"}, {"aantekening", ""}}});
    EXPECT_EQ(Int("SELECT COUNT(*) FROM AANTEKENING WHERE SUBJECTNR = 1"), 1);
}

// Without a current snapshot the history kinds give no rows. With one, reading is not free of side
// effects: it leaves ISINAANVRAAG of the subject set.
TEST_P(CompanyKinds, HistoryCopiesOnlyWithACurrentSnapshot)
{
    // Cleared first, so that the two checks of this flag show whether a read has set it.
    Exec("UPDATE SUBJECT SET ISINAANVRAAG = 0 WHERE SUBJECTID = 1");
    EXPECT_TRUE(Read("ges_lokaliteiten", "glokaliteit", {"nummer", "oppervlakte"}).empty());
    EXPECT_TRUE(Read("ges_terrassen", "ges_terras", {"nummer"}).empty());
    EXPECT_EQ(Int("SELECT ISINAANVRAAG FROM SUBJECT WHERE SUBJECTID = 1"), 0);

    // HUIDIG = 1 makes this the current snapshot; the room and the terrace below hang on its id
    // 90.
    Exec("INSERT INTO GES_BEDRIJF (GES_BEDRIJFID, BEDRIJFNR, HUIDIG) VALUES (90, 1, 1)");
    Exec("INSERT INTO GES_LOK (GES_LOKID, GES_BEDRIJFNR, NUMMER, OPPERVLAKTE, HOOGTE) VALUES (91, 90, 1, "
         "4550, 300)");
    Exec("INSERT INTO GES_TERRAS (GES_TERRASID, GES_BEDRIJFNR, NUMMER, BESCHRIJVING) VALUES (92, 90, 4, "
         "'Oud')");
    const TRecords rooms = Read("ges_lokaliteiten", "glokaliteit", {"nummer", "oppervlakte", "hoogte"});
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0]["oppervlakte"], "45.5");
    const TRecords terraces = Read("ges_terrassen", "ges_terras", {"nummer", "beschrijving"});
    ASSERT_EQ(terraces.size(), 1u);
    // The stored number is 4; as with the live terraces, the read numbers by position from 0.
    EXPECT_EQ(terraces[0]["nummer"], "0");
    EXPECT_EQ(terraces[0]["beschrijving"], "Oud");
    EXPECT_EQ(Int("SELECT ISINAANVRAAG FROM SUBJECT WHERE SUBJECTID = 1"), 1);
}

TEST_P(CompanyKinds, FlagHistoryOfTheProcessOrOfAllProcesses)
{
    const QString datum = DateTimeToSQL(EncodeDateTime(2024, 3, 1, 9, 0, 0, 0), dtOracle);
    // Two rows that differ in process, so the number of lines returned shows whether the process
    // was used as a filter.
    Exec("INSERT INTO VLAGHISTORIE (VLAGHISTORIEID, PROCESNR, GEZET, DATUM, DEADLINE, CODE, BESCHRIJVING) "
         "VALUES "
         "(1, 1, 1, " +
         datum + ", " + datum + ", 'edge_dh_aanvraag', 'Aanvraag'), (2, 2, 1, " + datum + ", " + datum +
         ", 'edge_x', 'Ander proces')");
    // Calls the helper directly on a small document of its own and gives one line of code, date
    // and completion date per entry.
    const auto history = [&](bool all) {
        TXmlDocPtr doc(xmlNewDoc(BAD_CAST "1.0"));
        xmlNodePtr root = xmlNewDocNode(doc.get(), nullptr, BAD_CAST "import", nullptr);
        // As the root the node belongs to the document, so it is released together with it when
        // the lambda returns.
        xmlDocSetRootElement(doc.get(), root);
        FHelper->XmlWriteGeschiedenis(root, all);
        QStringList lines;
        // The first child of the root is the list element written by the helper, and its children
        // are the entries. Other node types, such as white space, are passed over.
        for (xmlNodePtr a = root->children->children; a; a = a->next)
            if (a->type == XML_ELEMENT_NODE)
                lines << GetXMLNodeText(TmodXmlMotorImportExport::ChildNamed(a, "code")) + u' ' +
                             GetXMLNodeText(TmodXmlMotorImportExport::ChildNamed(a, "datum")) + u' ' +
                             GetXMLNodeText(TmodXmlMotorImportExport::ChildNamed(a, "datumklaar"));
        return lines;
    };
    // The line ends in a space because datumklaar is empty for these rows, although they do have a
    // deadline.
    EXPECT_EQ(history(false), QStringList{"edge_dh_aanvraag 1-3-2024 "});
    EXPECT_EQ(history(true), (QStringList{"edge_dh_aanvraag 1-3-2024 ", "edge_x 1-3-2024 "}));
}
