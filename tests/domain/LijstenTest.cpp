// Reference lookups and caches, the settings tree, fee amounts, users and the person
// registry's code tables, with texts that carry quotes and accents.
#include "common/Exception.h"
#include "common/qordblib.h"
#include "common/uKeyValue.h"
#include "tests/domain/DomainTestBase.h"

#include <functional>

using namespace testsupport;

namespace {

class LijstenTest : public DomainTest {};

// Returns the message of the assertion that the call raises. Without one it returns a marker text,
// so a comparison with an expected message fails and shows why. Exceptions of another type are not
// caught here and end the test.
QString AssertionText(const std::function<void()>& call)
{
    try {
        call();
    } catch (const EAssertionFailed& e) {
        return e.Message();
    }
    return QStringLiteral("<no assertion>");
}
DOMAIN_SUITE(LijstenTest);

TEST_P(LijstenTest, DefaultsOfLookupsByName)
{
    // The name comes from the database instead of being written out here. If it were empty the
    // lookup back to id 1 would prove nothing, hence the ASSERT on the next line.
    const QString eerste = Mod().GetProduktType(1);
    ASSERT_FALSE(eerste.isEmpty());
    EXPECT_EQ(Mod().GetProduktTypeID(eerste.toUpper()), 1);
    // The quotes in this name must not break the statement that looks it up. A name that is not
    // found gives product type 20, not an error.
    EXPECT_EQ(Mod().GetProduktTypeID(QStringLiteral("bestaat 'niet'")), 20);
    EXPECT_EQ(Mod().GetGebiedID(QStringLiteral("NOORD")), fixture::GebiedNoord);
    EXPECT_EQ(Mod().GetGebiedID(QStringLiteral("Zuid")), 1);
    EXPECT_EQ(Mod().GetGebiedID(fixture::SubjectPersoon), fixture::GebiedNoord);
    // The subject gave Noord just before. Once its row points at area 77 the answer becomes 1, so
    // neither the raw 77 nor the earlier answer is handed back.
    Exec(QStringLiteral("UPDATE SUBJECT SET GEBIEDNR = 77 WHERE SUBJECTID = 2"));
    EXPECT_EQ(Mod().GetGebiedID(fixture::SubjectPersoon), 1);
    // Each lookup has its own fallback: 1, 4 and 6 look like ordinary ids, and of these four only
    // the subject type reports a miss with -1. Callers may depend on the exact number, so the
    // fallbacks cannot be made uniform without checking them.
    EXPECT_EQ(Mod().GetIDRechtsvorm(QStringLiteral("onbekende vorm")), 1);
    EXPECT_EQ(Mod().GetIDOndernemingstype(QStringLiteral("x")), 4);
    EXPECT_EQ(Mod().GetIDOndernemingsvorm(QStringLiteral("x")), 6);
    EXPECT_EQ(Mod().GetIDSubjectType(QStringLiteral("x")), -1);
    // The way back, from id to text, also has a word of its own per table for an unknown id:
    // "onbekend" or "overig".
    EXPECT_EQ(Mod().GetRechtsvormBeschrijving(-5), QStringLiteral("onbekend"));
    EXPECT_EQ(Mod().GetOndernemingsVormBeschrijving(-5), QStringLiteral("overig"));
    EXPECT_EQ(Mod().GetAPVVergunning(-5), QStringLiteral("onbekend"));
}

TEST_P(LijstenTest, CachesKeepWhatTheyFirstRead)
{
    // This lookup has to come before the insert. It makes the cache remember that 90 has no name,
    // and the same call after the insert must still give an empty text.
    EXPECT_TRUE(Mod().GetProduktType(90).isEmpty());
    Exec(QStringLiteral("INSERT INTO PRODUKTTYPE (PRODUKTTYPEID, BESCHRIJVING) VALUES (90, 'Nieuw')"));
    EXPECT_TRUE(Mod().GetProduktType(90).isEmpty());

    // District 1 exists before the first GetStadsdeel, so that read finds it. District 2 is added
    // afterwards and stays unknown until UpdateStadsdeelCacheList reads the table again.
    Exec(QStringLiteral("INSERT INTO STADSDEEL (STADSDEELID, NAAM, CODE) VALUES (1, 'Centrum', 'C')"));
    EXPECT_EQ(Mod().GetStadsdeel(1), QStringLiteral("Centrum"));
    // The name holds both an equals sign and a quote. A cache that kept its entries as key=value
    // text and cut at the wrong sign would lose part of it; the last check wants the name back
    // whole.
    Exec(QStringLiteral("INSERT INTO STADSDEEL (STADSDEELID, NAAM, CODE) VALUES (2, 'Oost=''t Zand', 'O')"));
    EXPECT_TRUE(Mod().GetStadsdeel(2).isEmpty());
    Mod().UpdateStadsdeelCacheList();
    EXPECT_EQ(Mod().GetStadsdeel(2), QStringLiteral("Oost='t Zand"));
}

TEST_P(LijstenTest, DistrictsAndTheirPositions)
{
    Exec(QStringLiteral("INSERT INTO STADSDEEL (STADSDEELID, NAAM, CODE) VALUES (1, 'Centrum', 'C')"));
    Exec(QStringLiteral("INSERT INTO STADSDEEL (STADSDEELID, NAAM, CODE) VALUES (2, 'Noord', 'N')"));
    // Districts 2 and 3 share code N on purpose, so the lookups by code below have to choose
    // between them.
    Exec(QStringLiteral("INSERT INTO STADSDEEL (STADSDEELID, NAAM, CODE) VALUES (3, 'Noord-Oost', 'N')"));
    Exec(QStringLiteral("UPDATE SUBJECT SET STADSDEELNR = 2 WHERE SUBJECTID = 1"));
    // For the shared code N the position is 3, which is where GetStadsdelen puts Noord-Oost, the
    // last of the two. GetStadsdeelIDFromCode chooses the other way and gives id 2, the first. An
    // unknown code gives -1.
    EXPECT_EQ(Mod().GetItemIndexOfWijk(QStringLiteral("N")), 3);
    EXPECT_EQ(Mod().GetItemIndexOfWijk(QStringLiteral("Z")), -1);
    TStringList list;
    Mod().GetStadsdelen(list, true);
    // Three rows give four entries when the flag is true, so the districts start at index 1 and
    // Noord-Oost is at 3. The ASSERT keeps Strings(3) from being read out of range.
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Strings(3), QStringLiteral("Noord-Oost"));
    EXPECT_EQ(Mod().GetStadsdeelFromSubject(1), QStringLiteral("Noord"));
    EXPECT_EQ(Mod().GetStadsdeelCodeFromSubject(1), QStringLiteral("N"));
    // Only subject 1 was given a district above. For subject 2 the id is 0, not the -1 that the
    // position lookup uses for a miss.
    EXPECT_EQ(Mod().GetStadsdeelIDFromSubject(2), 0);
    EXPECT_EQ(Mod().GetStadsdeelID(QStringLiteral("noord-oost")), 3);
    EXPECT_EQ(Mod().GetStadsdeelIDFromCode(QStringLiteral("N")), 2);
}

TEST_P(LijstenTest, FeeAmountIsTheFirstRowFromTheDate)
{
    // Adds a fee for product type 1, kind 2 and area 1 that starts on 1 January of the year, with
    // the amount in cents. DateTimeToSQL supplies a complete SQL date expression, which is why %2
    // has no quotes around it.
    const auto add = [&](int id, int year, int cents) {
        Exec(QStringLiteral(
                 "INSERT INTO LEGESW (LEGESWID, PRODUKTTYPENR, SOORTLEGES, VANAF, GEBIEDNR, WAARDE) VALUES "
                 "(%1, 1, 2, %2, 1, %3)")
                 .arg(id)
                 .arg(DateTimeToSQL(EncodeDate(year, 1, 1), dtOracle))
                 .arg(cents));
    };
    add(1, 2020, 999);
    add(2, 2025, 1250);
    add(3, 2026, 5000);
    // Counted from 1 January 2024, the 2020 row is too early and 2025 is the first start date that
    // follows, so its 1250 cents are taken and not the 5000 of 2026. The text is padded on the
    // left to eight characters: three spaces and "12.50".
    EXPECT_EQ(Mod().GetLegesWaarde(1, 2, 1, EncodeDate(2024, 1, 1)), QStringLiteral("   12.50"));
    // No row of kind 4 was added, yet it gives the amount of kind 2. Kind 3 has no such substitute
    // and ends in "0" below.
    EXPECT_EQ(Mod().GetLegesWaarde(1, 4, 1, EncodeDate(2024, 1, 1)), QStringLiteral("   12.50"));
    // All start dates lie before 2027, so no row is left. The result is then a bare "0", without
    // the padding or decimals of a real amount.
    EXPECT_EQ(Mod().GetLegesWaarde(1, 2, 1, EncodeDate(2027, 1, 1)), QStringLiteral("0"));
    EXPECT_EQ(Mod().GetLegesWaarde(1, 3, 1, EncodeDate(2024, 1, 1)), QStringLiteral("0"));
}

TEST_P(LijstenTest, SettingsTreeHeadingsAndLeaves)
{
    // The marker %1 occurs twice in the text and one arg() call fills both, so id 900001 is also
    // named t900001. The parent id goes last, into %3.
    const auto add = [&](int id, int papa, const char* kind) {
        Exec(QStringLiteral(
                 "INSERT INTO INSTELLING (INSTELLINGID, NAAM, TYPEWAARDE, PAPAID) VALUES (%1, 't%1', '%2', "
                 "%3)")
                 .arg(id)
                 .arg(QString::fromLatin1(kind))
                 .arg(papa));
    };
    // The tree has 900000 at the top, with heading 900001 and setting 900004 below it. Heading
    // 900001 holds the settings 900002 and 900003.
    add(900000, -1, "hoofd");
    add(900001, 900000, "hoofd"); // heading A
    add(900002, 900001, "tekst");
    add(900003, 900001, "getal");
    add(900004, 900000, "tekst"); // setting B
    // The 7 is there to be removed: the expected lists do not contain it, so the method must clear
    // the list before filling it.
    TIntegerList list{7};
    Mod().GetSubinstellingen(900000, list, true, false);
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{900002, 900003, 900004}));
    // With the last argument true the headings are returned instead of the settings, and the
    // heading that was asked for is itself the first of them.
    Mod().GetSubinstellingen(900000, list, true, true);
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{900000, 900001}));

    // Parent rows in a ring: each heading is read once, no recursion without end.
    add(900010, 900012, "hoofd");
    add(900011, 900010, "hoofd");
    add(900012, 900011, "hoofd");
    // The only setting hangs under 900012, the last heading reached from 900010 by way of 900011.
    // A walk that stopped too early would miss it, and one that went round again would list it
    // twice.
    add(900013, 900012, "tekst");
    Mod().GetSubinstellingen(900010, list, true, false);
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{900013}));
    Mod().GetSubinstellingen(900010, list, true, true);
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{900010, 900011, 900012}));
}

TEST_P(LijstenTest, ExemptionTypesAreFoundOrCreated)
{
    // Counted beforehand, so the check below does not depend on how many types the test data
    // already holds.
    const int before = Int("SELECT COUNT(*) FROM TYPEONTHEFFING", 0);
    const int id = Mod().GetOntheffingFromBeschrijving(QStringLiteral("Artikel 35 'café' – ëxtra"));
    // The same text in capitals must find the row just created, also for letters outside ASCII
    // such as é and ë. If the comparison folded only a to z, a second row would appear and the
    // count would rise by two.
    EXPECT_EQ(Mod().GetOntheffingFromBeschrijving(QStringLiteral("ARTIKEL 35 'CAFÉ' – ËXTRA")), id);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM TYPEONTHEFFING", 0), before + 1);
    // The caller gives only a description; the new row gets product type 20.
    EXPECT_EQ(
        Int(QStringLiteral("SELECT PRODUKTTYPENR FROM TYPEONTHEFFING WHERE TYPEONTHEFFINGID = %1").arg(id)),
        20);
    // An empty description is refused by an assertion, so it never becomes a row without a name.
    EXPECT_EQ(AssertionText([&] { Mod().GetOntheffingFromBeschrijving(QString()); }),
              "ontheffingtype is leeg (dmDataParent)");
    // Sixty characters are more than the fifty that are kept. The text must be cut before it is
    // stored, not rejected, and the row is read back by its id to see exactly what was saved.
    const QString lang(60, u'x');
    const int cut = Mod().GetOntheffingFromBeschrijving(lang);
    EXPECT_EQ(
        Text(QStringLiteral("SELECT BESCHRIJVING FROM TYPEONTHEFFING WHERE TYPEONTHEFFINGID = %1").arg(cut)),
        lang.left(50));
}

TEST_P(LijstenTest, ListsClearOrAppendAsEachSays)
{
    Exec(QStringLiteral("INSERT INTO APVMODULE (APVMODULEID, NAAM) VALUES (1, 'Kapvergunning')"));
    TStringList list(true);
    // This entry shows that GetAPVVergunningenList appends: it must still be at index 0 after the
    // call.
    list.Add(QStringLiteral("al aanwezig"));
    Mod().GetAPVVergunningenList(list, true);
    ASSERT_GE(list.Count(), 2);
    EXPECT_EQ(list.Strings(0), QStringLiteral("al aanwezig"));
    const int kap = list.IndexOf(QStringLiteral("Kapvergunning"));
    ASSERT_GE(kap, 0);
    // The cast relies on the list holding a TKeyValue behind this name. The ASSERT above it stops
    // the test when the name is missing, because IndexOf would then give -1 as an index. The value
    // of the pair is the APVMODULEID inserted at the start.
    auto* pair = static_cast<TKeyValue*>(list.Objects(kap));
    EXPECT_EQ(pair->Key(), 20);
    EXPECT_EQ(pair->Value(), 1);
    EXPECT_EQ(Mod().GetAPVModuleNaam(1), QStringLiteral("Kapvergunning"));

    TStringList gebieden;
    Mod().GetGebieden(gebieden, true);
    ASSERT_EQ(gebieden.Count(), 3);
    EXPECT_EQ(gebieden.Strings(2), QStringLiteral("Noord"));
    // Here the object slot carries the area id itself as a number, so it is read with
    // ObjectToInteger and must not be used as a pointer, unlike the pairs above.
    EXPECT_EQ(ObjectToInteger(gebieden.Objects(2)), fixture::GebiedNoord);
}

TEST_P(LijstenTest, ColumnOfViolationTypeMustExist)
{
    Exec(QStringLiteral("INSERT INTO OVERTREDINGTYPE (OVERTREDINGTYPEID, BESCHRIJVING, ARTIKEL) VALUES (1, "
                        "'Geluid', '2.1')"));
    EXPECT_EQ(Mod().GetOvertredingtypeveld(1, QStringLiteral("ARTIKEL")), QStringLiteral("2.1"));
    // A known column with an unknown id gives an empty text, whereas an unknown column is an
    // error, as the next check shows.
    EXPECT_EQ(Mod().GetOvertredingtypeveld(2, QStringLiteral("ARTIKEL")), QString());
    // A column name cannot be bound as a parameter and has to become part of the statement. Text
    // that is more than the name of an existing column must therefore end in an error and not be
    // run.
    EXPECT_THROW(Mod().GetOvertredingtypeveld(1, QStringLiteral("ARTIKEL FROM GEBRUIKER --")),
                 EDatabaseError);
    EXPECT_EQ(Mod().GetAanleiding(1), QStringLiteral("Geluid"));
}

class GebruikerTest : public DomainTest {};
DOMAIN_SUITE(GebruikerTest);

TEST_P(GebruikerTest, LoginNamesAndServiceUser)
{
    // Stored with capitals and looked up in lower case, so the match must ignore case.
    Exec(QStringLiteral("UPDATE GEBRUIKER SET INLOGNAAM = 'FrontOffice' WHERE GEBRUIKERID = %1")
             .arg(fixture::Frontoffice));
    EXPECT_EQ(Mod().GetGebruikerIDByInlogNaam(QStringLiteral("frontoffice")), fixture::Frontoffice);
    // The two lookups report the same unknown login name differently, one with -1 and the other
    // with 0. A caller has to test for the value of the one it uses.
    EXPECT_EQ(Mod().GetGebruikerIDByInlogNaam(QStringLiteral("niemand")), -1);
    EXPECT_EQ(Mod().GetInlogNaamID(QStringLiteral("niemand")), 0);
    // From here both possible users exist. The front office user is preferred, and the service
    // user is chosen only after the other's login name has been changed.
    Exec(QStringLiteral(
        "INSERT INTO GEBRUIKER (GEBRUIKERID, NAAM, INLOGNAAM) VALUES (30, 'Service', 'yolservice')"));
    QString naam;
    EXPECT_EQ(Mod().GetGebruikerExterneBron(naam), fixture::Frontoffice);
    Exec(QStringLiteral("UPDATE GEBRUIKER SET INLOGNAAM = 'weg' WHERE GEBRUIKERID = %1")
             .arg(fixture::Frontoffice));
    EXPECT_EQ(Mod().GetGebruikerExterneBron(naam), 30);
    EXPECT_EQ(naam, QStringLiteral("Service"));
    Exec(QStringLiteral("UPDATE GEBRUIKER SET INLOGNAAM = 'weg2' WHERE GEBRUIKERID = 30"));
    EXPECT_EQ(AssertionText([&] { Mod().GetGebruikerExterneBron(naam); }),
              "Gebruiker service niet bekend. (dmDataParent)");
    // The variable still held "Service" from the call before. It must be emptied even though the
    // call ends in an assertion, so no old name is left behind.
    EXPECT_TRUE(naam.isEmpty());
}

TEST_P(GebruikerTest, NameForAnSqlLiteralIsCutBeforeDoubling)
{
    // The name is 51 characters long, and its first fifty, 49 letters and a quote, are stored.
    // Doubling the quote then gives 51 characters. Doubling first and cutting at fifty afterwards
    // would leave a single quote, which would end the SQL literal too early.
    const QString naam = QString(49, u'a') + QStringLiteral("'b");
    Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE GEBRUIKER SET NAAM = :n WHERE GEBRUIKERID = %1").arg(fixture::Medewerker),
        {{QStringLiteral("n"), naam.left(50)}});
    EXPECT_EQ(Mod().GetCurrentDBGebruikerNaam(), QString(49, u'a') + QStringLiteral("''"));
    Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE GEBRUIKER SET NAAM = :n WHERE GEBRUIKERID = %1").arg(fixture::Medewerker),
        {{QStringLiteral("n"), QStringLiteral("D'Hondt")}});
    EXPECT_EQ(Mod().GetCurrentDBGebruikerNaam(), QStringLiteral("D''Hondt"));
    // Only the variant meant for SQL text doubles the quote. Using that one for display would show
    // two quotes, and using this one inside a literal would break the statement.
    EXPECT_EQ(Mod().GetCurrentGebruikerNaam(), QStringLiteral("D'Hondt"));
}

TEST_P(GebruikerTest, RegistryCodesArePaddedToFourDigits)
{
    // Both code tables are emptied first, so that rows already present cannot clash with the codes
    // inserted here or answer for them.
    Exec(QStringLiteral("DELETE FROM VERT_LAND"));
    Exec(QStringLiteral("DELETE FROM VERT_PLAATS"));
    Exec(QStringLiteral("INSERT INTO VERT_LAND (LANDCODE, LAND) VALUES ('0001', 'Côte d''Ivoire')"));
    Exec(QStringLiteral("INSERT INTO VERT_PLAATS (PLAATSCODE, PLAATS) VALUES ('0363', 'Amsterdam')"));
    // The code "1" has to be filled up to "0001" before it matches the row. An empty code stays
    // empty and is not turned into "0000".
    EXPECT_EQ(Mod().VertaalLand(QStringLiteral("1")), QStringLiteral("Côte d'Ivoire"));
    EXPECT_EQ(Mod().VertaalLand(QString()), QString());
    EXPECT_EQ(Mod().VertaalPlaats(QStringLiteral("363")), QStringLiteral("Amsterdam"));
    // An unknown place code comes back just as it was given, "42" and not "0042".
    EXPECT_EQ(Mod().VertaalPlaats(QStringLiteral("42")), QStringLiteral("42"));
    EXPECT_EQ(Mod().CodeerLand(QStringLiteral("Côte d'Ivoire")), QStringLiteral("0001"));
    // In the other direction an unknown name does not come back as text but gives the code "0000".
    EXPECT_EQ(Mod().CodeerLand(QStringLiteral("Atlantis")), QStringLiteral("0000"));
    EXPECT_EQ(Mod().CodeerPlaats(QStringLiteral("Amsterdam")), QStringLiteral("0363"));
}

TEST_P(GebruikerTest, ResidenceTitles)
{
    EXPECT_EQ(Mod().GetVerblijfstitel(98), QStringLiteral("geen verblijfstitel (meer)"));
    EXPECT_EQ(Mod().GetVerblijfstitel(0), QStringLiteral("Onbekend"));
    // Numbers on both sides of the valid ones, and some in between, must raise an error that names
    // the number.
    for (int bad : {1, 8, 44, 90, 94, 99, -1}) {
        try {
            Mod().GetVerblijfstitel(bad);
            // Reached only when nothing was thrown. It records the failure with the number and
            // lets the loop go on to the others.
            ADD_FAILURE() << bad;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral(
                          "TmodStUFbgKoppeling.GetVerblijfstitel: %1 is geen geldig verblijfstitelnummer")
                          .arg(bad));
        }
    }
}

} // namespace
