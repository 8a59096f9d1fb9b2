// Subjects and companies: the address text of the municipal address view, the three tries
// of the address search, the postcode search, map coordinates, company facts, operators,
// opening times, building owners with a bound filter and the internal parties.
#include "common/Exception.h"
#include "common/qordblib.h"
#include "tests/domain/DomainTestBase.h"

#include <functional>

using namespace testsupport;

namespace {

// Fixture for the subject and company tests. Calls go through Mod(), while rows are set up and
// checked with plain SQL through Db(), Exec, Int and Text, so a stored result is read from its
// table and not through the code that wrote it. The tests lean on rows present before they start,
// such as company 1 at Markt 1 with subject 1, and the fixture constants name their ids.
class SubjectTest : public DomainTest {
protected:
    // Numbers are put into the statement with arg, texts are bound. The search name is the street
    // in capitals: "Stille Weg" is stored with STR_NAAM_ZOEK "STILLE WEG", and the map search by
    // street relies on that form.
    void AddAdres(int id, const QString& straat, int hsnr, const QString& aand, const QString& hslt,
                  const QString& toev, const QString& postcode, const QString& plaats, int x = 0, int y = 0)
    {
        Db().ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO BSO_YOL_ADRES_OBJECT_VW (ADRS_ID, STR_NAAM_OFFI, STR_NAAM_ZOEK, HSNR, "
                "HSNR_AAND, HSLT, HSNR_TOEV, POST_CD, WOONPLAATS, COORD_X, COORD_Y) VALUES (%1, :s, :z, "
                "%2, :a, :l, :t, :p, :w, %3, %4)")
                .arg(id)
                .arg(hsnr)
                .arg(x)
                .arg(y),
            {{"s", straat},
             {"z", straat.toUpper()},
             {"a", aand},
             {"l", hslt},
             {"t", toev},
             {"p", postcode},
             {"w", plaats}});
    }
    // A company at an address; its subject is 100 + id.
    void AddBedrijf(int id, const QString& straat, int nummer, const QVariant& letter,
                    const QString& postcode)
    {
        // The letter is a QVariant so that a caller can store NULL with QVariant() as well as a
        // text. Only BEDRIJF gets a row: subject 100 + id is a bare number without a row in
        // SUBJECT, so counts of SUBJECT stay as they were.
        Db().ExecuteSQLStatement(
            QStringLiteral("INSERT INTO BEDRIJF (BEDRIJFID, SUBJECTNR, STRAATNAAM, STRAATNUMMER, "
                           "STRAATLETTER, POSTCODE) VALUES (%1, %2, :s, %3, :l, :p)")
                .arg(id)
                .arg(100 + id)
                .arg(nummer),
            {{"s", straat}, {"l", letter}, {"p", postcode}});
    }
    int Count(const QString& sql) { return Int(sql); }
};
DOMAIN_SUITE(SubjectTest);

TEST_P(SubjectTest, AddressTextOfTheViewAndAddressesWhereASubPersonWasFound)
{
    // The two rows fill different parts: 100 has only a letter, 101 has "a" before and "bis" after
    // an empty letter. The expected texts show that an empty part leaves no double blank and that
    // 1234AB is shown as 1234 AB.
    AddAdres(100, "Dorpsstraat", 12, "", "B", "", "1234AB", "Dorp");
    AddAdres(101, "Lange Laan", 3, "a", "", "bis", "9999ZZ", "Stad");
    EXPECT_EQ(Mod().GetAdresFromBrsVmrk(100), QStringLiteral("Dorpsstraat 12 B, 1234 AB Dorp"));
    EXPECT_EQ(Mod().GetAdresFromBrsVmrk(101), QStringLiteral("Lange Laan 3 a bis, 9999 ZZ Stad"));
    EXPECT_EQ(Mod().GetAdresFromBrsVmrk(555), QStringLiteral("adres niet gevonden"));

    // The rows go in as 101, 100, 555, so finding 100 first below shows that the list does not
    // follow the order of insertion. Address 555 is not in the view and still has to give an
    // entry.
    Exec(QStringLiteral("INSERT INTO SUBPERSOONOPADRES (SUBPERSOONNR, ADRESNR) VALUES (1, 101)"));
    Exec(QStringLiteral("INSERT INTO SUBPERSOONOPADRES (SUBPERSOONNR, ADRESNR) VALUES (1, 100)"));
    Exec(QStringLiteral("INSERT INTO SUBPERSOONOPADRES (SUBPERSOONNR, ADRESNR) VALUES (1, 555)"));
    TStringList list;
    // An old entry is put in first; the count of 3 below holds only if the call empties the list
    // before filling it.
    list.Add(QStringLiteral("oud"));
    Mod().GetAangetroffenOpAdressen(fixture::SubPersoon, list);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[0], QStringLiteral("Dorpsstraat 12 B, 1234 AB Dorp"));
    // The address id travels with the text as the object of the list entry, which is how a caller
    // gets from a chosen line back to the address.
    EXPECT_EQ(ObjectToInteger(list.Objects(0)), 100);
    EXPECT_EQ(list[2], QStringLiteral("adres niet gevonden"));
}

TEST_P(SubjectTest, AddressSearchTriesTheLetterThenWithHyphenThenWithHyphenAndBlank)
{
    // The letter is stored in four ways, "a", "-A", "- a" and NULL, one per street, so a hit tells
    // which of the tries found it.
    AddBedrijf(11, "Kerkstraat", 12, "a", "");
    AddBedrijf(12, "Molenweg", 12, "-A", "");
    AddBedrijf(13, "Dijk", 12, "- a", "");
    AddBedrijf(14, "Plein", 4, QVariant(), "");
    // One search and its expected company; -1 in Bedrijf means that nothing may be found.
    struct Case {
        const char* Straat;
        const char* Nummer;
        const char* Letter;
        bool TryHyphen;
        int Bedrijf;
    };
    // For Molenweg with "a" the bare letter finds nothing, then "-a" matches the stored "-A"
    // whatever its case and gives 12; with TryHyphen false the search stops after the first try
    // and gives -1. Kerkstraat with "-a" finds the stored "a", so a typed hyphen does not spoil
    // the first try. Blanks around street and number are ignored, an empty letter matches NULL,
    // and a number such as "twaalf" gives -1 instead of an exception.
    for (const Case& c : {Case{"Kerkstraat ", "12", "-a", true, 11},
                          Case{"kerkstraat", " 12 ", "A", false, 11}, Case{"Molenweg", "12", "-a", true, 12},
                          Case{"Molenweg", "12", "a", true, 12}, Case{"Molenweg", "12", "a", false, -1},
                          Case{"Dijk", "12", "a", true, 13}, Case{"Plein", "4", "", true, 14},
                          Case{"Plein", "4", "b", true, -1}, Case{"Kerkstraat", "twaalf", "a", true, -1}}) {
        SCOPED_TRACE(std::string(c.Straat) + "/" + c.Letter);
        // Starts at a value no case expects, so a subject left untouched by the call is noticed.
        int subject = 77;
        EXPECT_EQ(Mod().GetBedrijfOrSubpersoonByAdres(c.Straat, c.Nummer, c.Letter, "bedrijf", subject,
                                                      c.TryHyphen),
                  c.Bedrijf);
        // A miss must set the subject to -1 as well. For a hit it follows the numbering of
        // AddBedrijf: company 13 gives subject 113.
        EXPECT_EQ(subject, c.Bedrijf == -1 ? -1 : 100 + c.Bedrijf);
    }
    int subject = 0;
    // The table name is accepted in mixed case, and the same search then gives a sub person with
    // its subject.
    EXPECT_EQ(Mod().GetBedrijfOrSubpersoonByAdres("Noordweg", "7", "", "SubPersoon", subject, false),
              fixture::SubPersoon);
    EXPECT_EQ(subject, fixture::SubjectPersoon);
    // The table name comes from a fixed list only.
    EXPECT_THROW(
        Mod().GetBedrijfOrSubpersoonByAdres("Markt", "1", "", "bedrijf; delete from subject", subject, false),
        EDatabaseError);
    // The test itself adds nothing to SUBJECT, so 2 is the starting count and shows that the
    // delete behind the semicolon did not run.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM SUBJECT")), 2);
}

TEST_P(SubjectTest, PostcodeSearchCountsOnlyASingleMatch)
{
    int subject = 0;
    // The postcode is typed in small letters and still matches.
    EXPECT_EQ(Mod().GetBedrijfOrSubpersoonByPostcode("1234ab", 1, "", "bedrijf", subject), fixture::Bedrijf);
    EXPECT_EQ(subject, fixture::SubjectBedrijf);
    EXPECT_EQ(Mod().GetBedrijfOrSubpersoonByPostcode("1235EF", 7, "", "subpersoon", subject),
              fixture::SubPersoon);
    EXPECT_EQ(subject, fixture::SubjectPersoon);
    // House number 0 finds nothing, even with a known postcode. The subject held the sub person's
    // subject from the call before, so the -1 below shows that a miss overwrites it.
    EXPECT_EQ(Mod().GetBedrijfOrSubpersoonByPostcode("1234AB", 0, "", "bedrijf", subject), -1);
    EXPECT_EQ(subject, -1);
    EXPECT_EQ(Mod().GetBedrijfOrSubpersoonByPostcode("", 1, "", "bedrijf", subject), -1);
    // A second company at the same postcode and number makes the search that succeeded above
    // ambiguous. The answer is then -1, as for no match, and not one of the two.
    AddBedrijf(21, "Markt", 1, QVariant(), "1234AB");
    EXPECT_EQ(Mod().GetBedrijfOrSubpersoonByPostcode("1234AB", 1, "", "bedrijf", subject), -1);
    EXPECT_EQ(subject, -1);
}

TEST_P(SubjectTest, MapCoordinatesByPostcodeOrStreet)
{
    // Same postcode and number as company 1, so its coordinates are found by postcode. The second
    // address shares neither and is reached by street below.
    AddAdres(1, "Markt", 1, "", "", "", "1234AB", "Jovik", 1500, 2500);
    AddAdres(2, "Stille Weg", 9, "", "", "", "5555XX", "Jovik", 700, 800);
    // Starts at -1 because 0 is itself a result: an unknown company gives 0, 0.
    int x = -1, y = -1;
    Mod().GetGeodataBedrijf(fixture::Bedrijf, x, y);
    EXPECT_EQ(x, 1500);
    EXPECT_EQ(y, 2500);
    // Without postcode and number the street alone decides, in capitals.
    AddBedrijf(31, "Stille weg", 0, QVariant(), "");
    // House number 0 and an empty postcode rule out the postcode search. "Stille weg" and "Stille
    // Weg" differ in case but are equal in capitals, which gives 700, 800.
    Mod().GetGeodataBedrijf(31, x, y);
    EXPECT_EQ(x, 700);
    EXPECT_EQ(y, 800);
    // The postcode from its two halves when the whole one is missing.
    Exec(QStringLiteral("UPDATE BEDRIJF SET POSTCODE = NULL WHERE BEDRIJFID = 1"));
    // The same lookup, now entered by subject. x still held 700, so 1500 can only come from this
    // call.
    Mod().GetGeodataSubject(fixture::SubjectBedrijf, x, y);
    EXPECT_EQ(x, 1500);
    // An unknown company sets both values to 0, so a caller does not go on with the coordinates of
    // the previous one.
    Mod().GetGeodataBedrijf(999, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_THROW(
        {
            try {
                Mod().GetGeodataSubject(fixture::SubjectPersoon, x, y);
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(),
                          QStringLiteral(
                              "GetGeodataSubject krijgt subpersoon binnen, gebruik GetGeodataEvenement."));
                // The catch is there only to check the message. Without the rethrow EXPECT_THROW
                // would see no exception and fail.
                throw;
            }
        },
        Exception);
}

TEST_P(SubjectTest, SubjectRowsIdsAndCompanyFacts)
{
    // A new subject starts with equal roles and in the given area. It belongs to no company yet,
    // which makes it the miss in the company lookup below.
    const int subject = Mod().CreateSubject(fixture::GebiedNoord);
    EXPECT_EQ(Int(QStringLiteral("SELECT ROLGELIJK FROM SUBJECT WHERE SUBJECTID = %1").arg(subject)), 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT GEBIEDNR FROM SUBJECT WHERE SUBJECTID = %1").arg(subject)), 2);
    EXPECT_TRUE(Mod().AllRolesEqual(subject));

    EXPECT_EQ(Mod().GetBedrijfIDFromSubjectID(fixture::SubjectBedrijf), fixture::Bedrijf);
    EXPECT_EQ(Mod().GetBedrijfIDFromSubjectID(subject), -1);
    EXPECT_EQ(Mod().GetBedrijfIDFromZaakID(fixture::ZaakLopend), fixture::Bedrijf);
    EXPECT_EQ(Mod().GetBedrijfIDFromZaakID(999), -1);
    EXPECT_EQ(Mod().GetSubPersoonIDFromSubjectID(fixture::SubjectPersoon), fixture::SubPersoon);
    EXPECT_EQ(Mod().GetSubPersoonIDFromSubjectID(fixture::SubjectBedrijf), -1);
    EXPECT_EQ(Mod().GetSubjectIDFromSubPersoonID(fixture::SubPersoon), fixture::SubjectPersoon);
    EXPECT_EQ(Mod().GetSubjectIDFromSubPersoonID(999), -1);
    EXPECT_TRUE(Mod().IsSubPersoon(fixture::SubjectPersoon));
    EXPECT_FALSE(Mod().IsSubPersoon(fixture::SubjectBedrijf));
    EXPECT_EQ(Mod().GetSubjectNaam(fixture::SubjectBedrijf), QStringLiteral("Café De Hoek"));
    QString naam = "x", straat = "y";
    Mod().GetSubjectNaamAdres(fixture::SubjectBedrijf, naam, straat);
    EXPECT_EQ(straat, QStringLiteral("Markt 1"));
    // Both texts are still filled by the call before, so finding them empty shows that an unknown
    // subject clears them.
    Mod().GetSubjectNaamAdres(999, naam, straat);
    EXPECT_TRUE(naam.isEmpty() && straat.isEmpty());

    QString kvk, vestiging;
    Mod().GetKvKNummer(fixture::Bedrijf, kvk, vestiging);
    // The number is the KvK number followed directly by the branch number: 12345678 and
    // 000012345678 give 20 digits. With an empty branch number the 8 digits stand alone.
    EXPECT_EQ(TmodDataParent::GetBIN(kvk, vestiging), QStringLiteral("12345678000012345678"));
    EXPECT_EQ(TmodDataParent::GetBIN(kvk, ""), QStringLiteral("12345678"));
    Mod().GetKvKNummer(999, kvk, vestiging);
    EXPECT_TRUE(kvk.isEmpty() && vestiging.isEmpty());
    EXPECT_EQ(Mod().GetBedrijfsnaam(fixture::Bedrijf), QStringLiteral("Café De Hoek"));
    EXPECT_EQ(Mod().GetRechtsvormNR(fixture::Bedrijf), 4);
    EXPECT_EQ(Mod().GetRechtsvormNR(999), 0);
    // An unknown company gives level 1, not 0 or -1, so a 1 does not prove that the company
    // exists.
    EXPECT_EQ(Mod().GetToezichtsniveau(999), 1);
    EXPECT_EQ(Mod().GetPolitieTeamNaam(fixture::Bedrijf), QStringLiteral("Politieteam Centrum"));

    {
        // The block ends this handle before the next query is opened and leaves the name q free
        // for it.
        TQueryHandle q = Mod().GetSubjectenBijPersoon(fixture::Persoon);
        ASSERT_EQ(q->RecordCount(), 1);
        EXPECT_EQ(FindFieldInteger(q->CurrentRecord(), "SUBJECTID"), fixture::SubjectBedrijf);
        EXPECT_EQ(FindFieldString(q->CurrentRecord(), "SUBJECTNAAM"), QStringLiteral("Café De Hoek"));
    }
    TQueryHandle q = Mod().GetSubjectBijSubPersoon(fixture::SubPersoon);
    ASSERT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(FindFieldInteger(q->CurrentRecord(), "SUBJECTID"), fixture::SubjectPersoon);
}

TEST_P(SubjectTest, ApplicationMarkFollowsTheCurrentSnapshot)
{
    // The mark is put to 0 first, so that the call without any snapshot can be seen to leave it at
    // 0 and return -1.
    Exec(QStringLiteral("UPDATE SUBJECT SET ISINAANVRAAG = 0"));
    EXPECT_EQ(Mod().IsInAanvraag(fixture::SubjectBedrijf, false), -1);
    EXPECT_EQ(Int(QStringLiteral("SELECT ISINAANVRAAG FROM SUBJECT WHERE SUBJECTID = 1")), 0);
    // Two snapshots of the same company, of which only 8 is current. The call must return 8 and
    // pass over 7.
    Exec(QStringLiteral("INSERT INTO GES_BEDRIJF (GES_BEDRIJFID, BEDRIJFNR, HUIDIG) VALUES (7, 1, 0)"));
    Exec(QStringLiteral("INSERT INTO GES_BEDRIJF (GES_BEDRIJFID, BEDRIJFNR, HUIDIG) VALUES (8, 1, 1)"));
    EXPECT_EQ(Mod().IsInAanvraag(fixture::SubjectBedrijf, true), 8);
    // Rollback drops whatever is still uncommitted, so the 1 read next is a committed mark and not
    // a pending change.
    Db().Rollback();
    EXPECT_EQ(Int(QStringLiteral("SELECT ISINAANVRAAG FROM SUBJECT WHERE SUBJECTID = 1")), 1);
}

TEST_P(SubjectTest, OperatorsAreFoundByNumberAndUpdatedOnlyWhenAsked)
{
    // 45 characters, of which 40 are kept; the postcode "1234 AB extra" is likewise cut to its
    // first 7 characters. Text that is too long is shortened, not refused.
    const QString lang = QString(45, u'n');
    const int id = Mod().AddOrUpdateExploitant(lang, "Markt 2", "1234 AB extra", "", "Jovik", "010", "",
                                               "a@b.nl", "EX-1", -1, false);
    EXPECT_EQ(Text(QStringLiteral("SELECT NAAM FROM EXPLOITANT WHERE EXPLOITANTID = %1").arg(id)),
              QString(40, u'n'));
    EXPECT_EQ(Text(QStringLiteral("SELECT POSTCODE FROM EXPLOITANT WHERE EXPLOITANTID = %1").arg(id)),
              QStringLiteral("1234 AB"));
    EXPECT_EQ(Mod().GetExploitantID("EX-1"), id);
    // The search by number is case sensitive, unlike the address and postcode searches.
    EXPECT_EQ(Mod().GetExploitantID("ex-1"), -1);

    // With id -1 the operator is looked up by number. EX-1 exists, so its id comes back, but with
    // the last argument false the name stays as it was. The next call passes true and does change
    // it.
    EXPECT_EQ(Mod().AddOrUpdateExploitant("Ander", "", "", "", "", "", "", "", "EX-1", -1, false), id);
    EXPECT_EQ(Text(QStringLiteral("SELECT NAAM FROM EXPLOITANT WHERE EXPLOITANTID = %1").arg(id)),
              QString(40, u'n'));
    EXPECT_EQ(Mod().AddOrUpdateExploitant("O'Neill", "", "", "", "", "", "", "", "EX-1", -1, true), id);
    EXPECT_EQ(Text(QStringLiteral("SELECT NAAM FROM EXPLOITANT WHERE EXPLOITANTID = %1").arg(id)),
              QStringLiteral("O'Neill"));

    EXPECT_THROW(
        {
            try {
                // An id other than -1 must exist. 999 is refused even though EX-2 is a new number,
                // and the count of 1 below shows that no operator was added instead.
                Mod().AddOrUpdateExploitant("Nieuw", "", "", "", "", "", "", "", "EX-2", 999, true);
            } catch (const EAssertionFailed& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Exploitant met id 999 niet gevonden."));
                throw;
            }
        },
        EAssertionFailed);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM EXPLOITANT")), 1);
}

TEST_P(SubjectTest, OpeningTimesOfADay)
{
    // Shorthand for a time in whole minutes. In the calls below a plain 0 means that no time is
    // given.
    const auto time = [](int h, int m) { return EncodeTime(h, m, 0, 0); };
    // Only the first period is given, so the second must be stored as NULL and not as midnight.
    Mod().SetBedrijfOpTijden(time(9, 0), time(17, 30), 0, 0, fixture::Bedrijf, 1);
    EXPECT_EQ(Count(QStringLiteral(
                  "SELECT COUNT(*) FROM BEDRIJFOPTIJDEN WHERE BEDRIJFNR = 1 AND DAG = 1 AND VAN2 IS "
                  "NULL AND TOT2 IS NULL")),
              1);
    {
        TQueryHandle q =
            Db().OpenQuery(QStringLiteral("SELECT VAN1, TOT1 FROM BEDRIJFOPTIJDEN WHERE DAG = 1"));
        // Copied into locals because field() returns by value and FieldToHHNN wants a pointer; the
        // address of the temporary could not be taken.
        const QSqlField van = q->CurrentRecord()->field(0), tot = q->CurrentRecord()->field(1);
        EXPECT_EQ(FieldToHHNN(&van), QStringLiteral("09:00"));
        EXPECT_EQ(FieldToHHNN(&tot), QStringLiteral("17:30"));
    }
    // A second call for the same company and day replaces the times: there is still one row, now
    // with a second period.
    Mod().SetBedrijfOpTijden(time(9, 0), time(12, 0), time(13, 0), time(18, 0), fixture::Bedrijf, 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BEDRIJFOPTIJDEN WHERE DAG = 1")), 1);
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM BEDRIJFOPTIJDEN WHERE DAG = 1 AND VAN2 IS NOT NULL")), 1);
    // Day 2 is filled so that the next call, which removes the row of day 1 by passing four zeros,
    // can be seen to leave other days alone.
    Mod().SetBedrijfOpTijden(time(10, 0), time(11, 0), 0, 0, fixture::Bedrijf, 2);
    Mod().SetBedrijfOpTijden(0, 0, 0, 0, fixture::Bedrijf, 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BEDRIJFOPTIJDEN WHERE DAG = 1")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BEDRIJFOPTIJDEN WHERE DAG = 2")), 1);
}

TEST_P(SubjectTest, BuildingOwnersWithABoundFilter)
{
    Exec(QStringLiteral("INSERT INTO PANDEIGENAAR (PANDEIGENAARID, NAAM) VALUES (1, 'Vastgoed Zuid')"));
    // The doubled quote is SQL notation; the stored name is O'Brien Panden.
    Exec(QStringLiteral("INSERT INTO PANDEIGENAAR (PANDEIGENAARID, NAAM) VALUES (2, 'O''Brien Panden')"));
    Exec(QStringLiteral("INSERT INTO PANDEIGENAAR (PANDEIGENAARID, NAAM) VALUES (3, 'Bouw Noord')"));
    Exec(QStringLiteral("INSERT INTO BEDRIJFZNPANDEIGENAAR (BEDRIJFNR, PANDEIGENAARNR) VALUES (1, 2)"));
    EXPECT_EQ(Mod().GetPandeigenaarFromBedrijf(fixture::Bedrijf), QStringLiteral("O'Brien Panden"));
    EXPECT_EQ(Mod().GetPandeigenaarIdFromBedrijf(fixture::Bedrijf), 2);
    EXPECT_EQ(Mod().GetPandeigenaarIdFromBedrijf(999), -1);

    TStringList list;
    Mod().GetPandeigenaarList(list, "");
    ASSERT_EQ(list.Count(), 3);
    // Entered last but listed first, since the list is sorted by name. The object of the entry
    // carries the owner id.
    EXPECT_EQ(list[0], QStringLiteral("Bouw Noord"));
    EXPECT_EQ(ObjectToInteger(list.Objects(0)), 3);
    // What a user typed is a bound value, quotes and all.
    Mod().GetPandeigenaarList(list, "lower(naam) like :zoek", {{"zoek", "o'brien%"}});
    // The filter lowers only the column, so the pattern itself has to come in small letters:
    // "o'brien%" matches "O'Brien Panden" and nothing else.
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(ObjectToInteger(list.Objects(0)), 2);
    // The whole text is compared with the names as one pattern and matches none. As part of the
    // SQL text the condition would hold for every row and give 3 entries.
    Mod().GetPandeigenaarList(list, "lower(naam) like :zoek", {{"zoek", "x' or '1'='1"}});
    EXPECT_EQ(list.Count(), 0);
}

TEST_P(SubjectTest, InternalPartiesAreAddedOnce)
{
    EXPECT_FALSE(Mod().IsInterneBetrokkene(fixture::Medewerker, fixture::SubjectBedrijf));
    Mod().UpdateInterneBetrokkene(true, fixture::Medewerker, fixture::SubjectBedrijf);
    // Repeats the call on purpose: adding a party that is already there must neither fail nor make
    // a second row.
    Mod().UpdateInterneBetrokkene(true, fixture::Medewerker, fixture::SubjectBedrijf);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM INTERNEBETROKKENE")), 1);
    EXPECT_TRUE(Mod().IsInterneBetrokkene(fixture::Medewerker, fixture::SubjectBedrijf));
    // The same method with false takes the link away again.
    Mod().UpdateInterneBetrokkene(false, fixture::Medewerker, fixture::SubjectBedrijf);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM INTERNEBETROKKENE")), 0);
}

} // namespace

namespace {

TEST_P(SubjectTest, WritersRefuseUnknownIdsAndWriteNothing)
{
    // Runs a write that must fail with exactly this message. ADD_FAILURE is needed because a write
    // that got through would otherwise pass unnoticed; it does not stop the test, so the remaining
    // writers are still tried.
    const auto refused = [](const std::function<void()>& write, const char* text) {
        try {
            write();
            ADD_FAILURE() << "not refused: " << text;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(text));
        }
    };
    // Here and in the internal party calls each id is made unknown in turn while the other one
    // exists, so the message shows which of the two was missed.
    refused([&] { Mod().AddRolPersoon(0, 999, 1, fixture::SubjectBedrijf, 0); },
            "Persoon met id 999 niet gevonden.");
    refused([&] { Mod().AddRolPersoon(0, fixture::Persoon, 1, 999, 0); },
            "Subject met id 999 niet gevonden.");
    // The times are real ones, because four zeros would ask for removal and not for a write.
    refused([&] { Mod().SetBedrijfOpTijden(EncodeTime(9, 0, 0, 0), EncodeTime(17, 0, 0, 0), 0, 0, 999, 1); },
            "Bedrijf met id 999 niet gevonden.");
    refused([&] { Mod().UpdateInterneBetrokkene(true, 999, fixture::SubjectBedrijf); },
            "Gebruiker met id 999 niet gevonden.");
    refused([&] { Mod().UpdateInterneBetrokkene(true, fixture::Medewerker, 999); },
            "Subject met id 999 niet gevonden.");
    refused([&] { Mod().InsertAantekening(999, EncodeDate(2024, 1, 1), "x", "y", "z"); },
            "Subject met id 999 niet gevonden.");
    // Two roles are there from the start and the other three tables begin empty, so these counts
    // show that no refused call left a row behind.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ROLPERSOON")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BEDRIJFOPTIJDEN")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM INTERNEBETROKKENE")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AANTEKENING")), 0);
}

} // namespace
