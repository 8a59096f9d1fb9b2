// Process and case creation: InsertProces in each of its cases, InsertZaak with the proposed
// registration number and its refusals, the proposal's tags, widths, cut and broken
// templates, two workstations creating cases at once, and the workflow entry points.
#include "common/Exception.h"
#include "common/qordblib.h"
#include "tests/domain/DataTestBase.h"

#include <atomic>
#include <thread>

using namespace testsupport;

namespace {

// Many expected numbers here end in the subject number followed by a counter: 71 is subject 7 with
// counter 1, and 421 is subject 42 with counter 1. If a number is taken the counter goes up, so 12
// follows 11 for subject 1.
class DataProcesTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Fixes the date tags: <yyyy> gives 2024 and <yy><mm> gives 2406 in the expected numbers.
        SetClock(std::make_shared<TFixedClock>(EncodeDateTime(2024, 6, 3, 10, 0, 0, 0)));
        Exec(QStringLiteral("INSERT INTO STADSDEEL (STADSDEELID, NAAM, CODE) VALUES (5, 'Zuidoost', 'ZO')"));
        // Subject 42 lies in the district with code ZO and subject 7 has none, which shows the
        // district tag both filled and empty.
        AddSubject(42, QStringLiteral("Subject 42"), 0, QStringLiteral("5"));
        AddSubject(7, QStringLiteral("Subject 7"));
    }
    // Writes the template and the width as settings and then asks for a proposal. A width of 0 is
    // stored as an empty setting. Both settings remain after the call, and later checks in the
    // same test build on them.
    QString Voorstel(const QString& sjabloon, int breedte, int subject, int produkttype = 1, bool wb = false,
                     const QString& instelling = QStringLiteral("regnummervoorstel"))
    {
        SetSetting(instelling, sjabloon);
        SetSetting(QStringLiteral("lengte_registratienummer"),
                   breedte ? QString::number(breedte) : QString());
        return Data().GetVoorstelRegNummer(subject, produkttype, -1, wb);
    }
    // Puts a case with a given number on subject 1, to make that number taken. The number goes
    // into the statement as it is, so it must not contain a quote.
    void AddZaak(int id, const QString& nummer)
    {
        Exec(QStringLiteral(
                 "INSERT INTO ZAAK (ZAAKID, SUBJECTNR, PRODUKTTYPENR, REGISTRATIENUMMER) VALUES (%1, 1, 1, "
                 "'%2')")
                 .arg(id)
                 .arg(nummer));
    }
};
DOMAIN_SUITE(DataProcesTest);

TEST_P(DataProcesTest, RegistrationProposals)
{
    AddZaak(50, QStringLiteral("2024/00421"));
    // Width 4 pads subject 42 to 0042, and counter 1 would give 00421. That number is already
    // taken by case 50, so the counter becomes 2. The width covers the subject number and not the
    // counter.
    EXPECT_EQ(Voorstel(QStringLiteral("<yyyy>/??"), 4, 42), QStringLiteral("2024/00422"));
    EXPECT_EQ(Voorstel(QStringLiteral("??"), 0, 7), QStringLiteral("71"));
    EXPECT_EQ(Voorstel(QStringLiteral("??"), 1, 42), QStringLiteral("421")); // narrower than the number
    EXPECT_EQ(Voorstel(QStringLiteral("X<volgnummer>"), 0, 7), QStringLiteral("X71"));
    EXPECT_EQ(Voorstel(QStringLiteral("<stadsdeel>-<yy><mm>-??"), 0, 42), QStringLiteral("ZO-2406-421"));
    EXPECT_EQ(Voorstel(QStringLiteral("<bedrijf.naam>-<yyyy>-??"), 0, 1),
              QStringLiteral("Café De Hoek-2024-11"));
    // Subject 1 is a company, so the person's name is empty. The tag itself exists, and so there
    // is no message, unlike with an unknown tag.
    EXPECT_EQ(Voorstel(QStringLiteral("<persoon.naam>-??"), 0, 1), QStringLiteral("-11"));
    EXPECT_EQ(Voorstel(QStringLiteral("O'<yyyy>-é??"), 0, 7), QStringLiteral("O'2024-é71"));
    EXPECT_TRUE(FUser->Messages().isEmpty());
    // The cut to 21 characters comes after the tags and before the counter.
    EXPECT_EQ(Voorstel(QStringLiteral("<bedrijf.handelsnaam>/<bedrijf.naam>??"), 0, 1),
              QStringLiteral("De Hoek B.V./Café De "));
    // Nineteen letters and the two question marks make exactly 21 characters, so the placeholder
    // survives the cut and becomes 11.
    EXPECT_EQ(Voorstel(QStringLiteral("ABCDEFGHIJKLMNOPQRS??"), 0, 1),
              QStringLiteral("ABCDEFGHIJKLMNOPQRS11"));
    // "wb" comes in front before the tags are replaced.
    EXPECT_EQ(Voorstel(QStringLiteral("<yyyy>-??"), 0, 7, 1, true), QStringLiteral("wb2024-71"));
    // A value holding "<" is not read as a tag again.
    Exec(QStringLiteral("UPDATE BEDRIJF SET NAAM = 'A<b' WHERE BEDRIJFID = 1"));
    EXPECT_EQ(Voorstel(QStringLiteral("<bedrijf.naam>??"), 0, 1), QStringLiteral("A<b11"));
    // Product types share templates by prefix.
    EXPECT_EQ(Voorstel(QStringLiteral("EV-??"), 0, 7, 31, false, QStringLiteral("regnummervoorstel_evn")),
              QStringLiteral("EV-71"));
    // Type 22 uses the events template that was just stored for type 31.
    EXPECT_EQ(Data().GetVoorstelRegNummer(7, 22, -1, false), QStringLiteral("EV-71"));
    // Type 2 falls back on the general template, which still holds the company name tag from the
    // check above. Subject 7 is no company, so only 71 is left.
    EXPECT_EQ(Data().GetVoorstelRegNummer(7, 2, -1, false), QStringLiteral("71")); // no company: no name
    EXPECT_TRUE(FUser->Messages().isEmpty());
}

TEST_P(DataProcesTest, BrokenTemplatesSayWhyAndProposeNothing)
{
    // There are two kinds of error. A bracket without its partner gives up the whole proposal; an
    // unknown tag is replaced by nothing and the rest is still worked out, so that -11 remains.
    const struct {
        const char* Sjabloon;
        const char* Verwacht;
        const char* Melding;
    } cases[] = {
        {"a>b<yyyy>", "", "Found '<' without '>' in formatstring."},
        {"<yyyy", "", "Found '<' without '>' in formatstring."},
        {"<bedrijf.bestaatniet>-??", "-11", "De tag <bedrijf.bestaatniet> bestaat niet."},
        {"<bedrijf.>-??", "-11", "De tag <bedrijf.> bestaat niet."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sjabloon);
        // Messages pile up over the cases, so each case is measured against the count before it
        // and must add exactly one.
        const int before = FUser->Messages().size();
        EXPECT_EQ(Voorstel(QString::fromUtf8(c.Sjabloon), 0, 1), QString::fromUtf8(c.Verwacht));
        ASSERT_EQ(FUser->Messages().size(), before + 1);
        EXPECT_TRUE(FUser->Messages().last().contains(QString::fromUtf8(c.Melding)))
            << FUser->Messages().last().toStdString();
    }
}

TEST_P(DataProcesTest, UniqueNumberForTheEngine)
{
    SetSetting(QStringLiteral("regnummervoorstel"), QStringLiteral("<stadsdeel>/??"));
    SetSetting(QStringLiteral("regnummervoorstel_hh"), QStringLiteral("HH<stadsdeel>??"));
    // Here product type 1 gets "wb" in front without the caller asking for it, while type 19 with
    // its own template does not. For subject 7 the district is empty and HH71 remains.
    EXPECT_EQ(Data().MaakRegistratienummerUniek(1, 42), QStringLiteral("wbZO/421"));
    EXPECT_EQ(Data().MaakRegistratienummerUniek(19, 42), QStringLiteral("HHZO421"));
    EXPECT_EQ(Data().MaakRegistratienummerUniek(19, 7), QStringLiteral("HH71"));
}

TEST_P(DataProcesTest, InsertProcesInEachCase)
{
    const int nieuw =
        Data().InsertProces(true, fixture::SubjectPersoon, fixture::Medewerker, 1, false, 0, true);
    // The fixture uses process ids 1 and 2, so a higher id shows that a new process was made.
    ASSERT_GT(nieuw, 2);
    EXPECT_EQ(Count("PROCES",
                    QStringLiteral("PROCESID = %1 AND ISCOPY = 0 AND NUMBEROFCHECKS = 0 AND GEBRUIKERNR = 3")
                        .arg(nieuw)),
              1);
    // At the start of its workflow: a state on the product type's start edge.
    EXPECT_EQ(
        Count("STATE", QStringLiteral("PROCESNR = %1 AND EDGENR = %2").arg(nieuw).arg(fixture::EdgeStart)),
        1);
    // The same request again returns the existing process instead of making a second one; the
    // count below confirms it.
    EXPECT_EQ(Data().InsertProces(true, fixture::SubjectPersoon, fixture::Medewerker, 1, false, 0, true),
              nieuw);
    EXPECT_EQ(Count("PROCES", "SUBJECTNR = 2"), 1);
    // The fifth argument asks for a copy, which does get a process of its own although one of the
    // same type exists.
    const int kopie =
        Data().InsertProces(true, fixture::SubjectPersoon, fixture::Medewerker, 1, true, 0, true);
    EXPECT_NE(kopie, nieuw);
    EXPECT_EQ(Count("PROCES", QStringLiteral("PROCESID = %1 AND ISCOPY = 1").arg(kopie)), 1);
    // The first argument is false and there is no process of type 22 to remove, hence -1.
    EXPECT_EQ(Data().InsertProces(false, fixture::SubjectPersoon, fixture::Medewerker, 22, false, 0, true),
              -1);
    // Not doing the process: the existing one goes and its (deleted) id comes back.
    EXPECT_EQ(Data().InsertProces(false, fixture::SubjectBedrijf, fixture::Medewerker, 3, false, 0, true),
              fixture::ProcesAfgerond);
    EXPECT_EQ(Count("PROCES", "PROCESID = 2"), 0);
    // An unknown subject is refused with an exception, and no process row may be left behind.
    EXPECT_THROW(Data().InsertProces(true, 999, fixture::Medewerker, 1, false, 0, true), Exception);
    EXPECT_EQ(Count("PROCES", "SUBJECTNR = 999"), 0);
}

TEST_P(DataProcesTest, InsertZaakProposesAndLinks)
{
    // Process 2 has product type 3, and it is that type, found through the process, that leads to
    // this template.
    SetSetting(QStringLiteral("regnummervoorstel_ex"), QStringLiteral("EX-<yyyy>-??"));
    // The number goes in empty and comes back filled: InsertZaak puts its proposal in the caller's
    // variable and stores the same text in the case.
    QString nummer;
    // The apostrophe and the é must reach the ZAAK row unchanged.
    const QString zaaktype = QStringLiteral("B1'é");
    const int zaak =
        Data().InsertZaak(1, fixture::ProcesAfgerond, nummer, EncodeDate(2024, 6, 1), 0, zaaktype);
    EXPECT_EQ(nummer, QStringLiteral("EX-2024-11"));
    EXPECT_EQ(Int(QStringLiteral("SELECT ZAAKNR FROM PROCES WHERE PROCESID = 2")), zaak);
    EXPECT_EQ(Text(QStringLiteral("SELECT REGISTRATIENUMMER FROM ZAAK WHERE ZAAKID = %1").arg(zaak)), nummer);
    EXPECT_EQ(Text(QStringLiteral("SELECT ZAAKTYPE FROM ZAAK WHERE ZAAKID = %1").arg(zaak)), zaaktype);
    // InsertZaak is not given a product type, so the 3 has to come from the process. The fifth
    // argument is 0, and EINDTERMIJN stays NULL.
    EXPECT_EQ(
        Count("ZAAK",
              QStringLiteral("ZAAKID = %1 AND PRODUKTTYPENR = 3 AND GEBRUIKERNR = 3 AND EINDTERMIJN IS NULL "
                             "AND AANVRAAGDD IS NOT NULL AND STARTTERMIJN IS NOT NULL")
                  .arg(zaak)),
        1);
    QString tweede;
    // The process already has a case, yet a second one is accepted; 11 is taken by now, so the
    // counter moves on to 12.
    Data().InsertZaak(1, fixture::ProcesAfgerond, tweede, 0, 0, QString());
    EXPECT_EQ(tweede, QStringLiteral("EX-2024-12"));
}

TEST_P(DataProcesTest, InsertZaakRefusals)
{
    // Counted beforehand to show at the end that none of the refused calls left a case behind.
    const int voor = Count("ZAAK", "1 = 1");
    // A number that the caller fills in is used as given: if it is taken the call fails and does
    // not look for another one.
    QString bezet = QStringLiteral("DH-2024-001");
    try {
        Data().InsertZaak(1, fixture::ProcesLopend, bezet, 0, 0, QString());
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Registratienummer DH-2024-001 is al in gebruik."));
    }
    QString leeg;
    // First an unknown process and then an unknown subject, with an empty number, so that the
    // refusal cannot come from a number in use.
    EXPECT_THROW(Data().InsertZaak(1, 999, leeg, 0, 0, QString()), Exception);
    EXPECT_THROW(Data().InsertZaak(999, fixture::ProcesLopend, leeg, 0, 0, QString()), Exception);
    // Switched on only here, because with this setting the calls above could also be refused for
    // their empty case type and would no longer show their own reason.
    SetSetting(QStringLiteral("squit_koppeling_aan"), QStringLiteral("ja"));
    try {
        Data().InsertZaak(1, fixture::ProcesLopend, leeg, 0, 0, QString());
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Er wordt een zaak zonder zaaktype aangemaakt, terwijl de SXO-koppeling "
                                 "aan staat. Dat mag niet."));
    }
    EXPECT_EQ(Count("ZAAK", "1 = 1"), voor);
    // The process must still point to its old case after all the refusals.
    EXPECT_EQ(Int("SELECT ZAAKNR FROM PROCES WHERE PROCESID = 1"), fixture::ZaakLopend);
}

TEST_P(DataProcesTest, TwoWorkstationsNeverShareANumber)
{
    SetSetting(QStringLiteral("regnummervoorstel"), QStringLiteral("<yyyy>-??"));
    // The stations work on their own connections and would not see the template without this
    // commit.
    Db().CommitRetaining();
    const int perStation = 200;
    // Each thread fills its own list, so the lists need no lock; they are read after both joins.
    std::vector<QString> nummers[2];
    std::atomic<bool> failed{false};
    QString problem;
    auto station = [&](int index) {
        try {
            auto db = Connect(QStringLiteral("station%1").arg(index));
            TmodData mod(nullptr, db.get());
            mod.DataModuleCreate();
            mod.SetGebruikernummer(fixture::Medewerker);
            for (int i = 0; i < perStation; ++i) {
                QString nummer;
                // Both stations use the same subject, so their proposals start with the same
                // 2024-1 and they compete for the next counter again and again.
                mod.InsertZaak(fixture::SubjectBedrijf, fixture::ProcesLopend, nummer, 0, 0, QString());
                // Commits case by case, so that the other station can see the number just taken.
                db->CommitRetaining();
                nummers[index].push_back(nummer);
            }
        } catch (const Exception& e) {
            failed = true;
            problem = e.Message();
        }
    };
    std::thread a(station, 0), b(station, 1);
    a.join();
    b.join();
    ASSERT_FALSE(failed) << problem.toStdString();
    std::set<QString> alle(nummers[0].begin(), nummers[0].end());
    alle.insert(nummers[1].begin(), nummers[1].end());
    // A set drops duplicates, so 400 different entries mean that no number was given out twice.
    EXPECT_EQ(int(alle.size()), 2 * perStation);
    // The rows were written by other connections; the main connection has to be brought up to date
    // before it counts them.
    Db().Refresh();
    // The pattern is the year followed by subject number 1, so the fixture's DH-2024-001 does not
    // count.
    EXPECT_EQ(
        Int("SELECT COUNT(DISTINCT REGISTRATIENUMMER) FROM ZAAK WHERE REGISTRATIENUMMER LIKE '2024-1%'"),
        2 * perStation);
    // The database itself refuses a second row with a number.
    EXPECT_THROW(AddZaak(90, *alle.begin()), EDatabaseError);
}

TEST_P(DataProcesTest, EdgeCodesOfProductTypesAndCaseTypes)
{
    EXPECT_EQ(Data().GetF2Code(1, false, false), QStringLiteral("iadr1_0-1a"));
    // The second argument changes the code for product type 1 from iadr1 to iadr2. A type without
    // a code, such as 19, gives an empty string.
    EXPECT_EQ(Data().GetF2Code(1, true, false), QStringLiteral("iadr2_0-1a"));
    EXPECT_EQ(Data().GetF2Code(5, true, false), QStringLiteral("iaau1_0-1a"));
    EXPECT_EQ(Data().GetF2Code(19, false, false), QString());
    EXPECT_EQ(Data().GetF2Code(1, false, true), QStringLiteral("iadr1_1a-1b"));
    Exec(QStringLiteral(
        "INSERT INTO EDGE (EDGEID, CODE, PROCESTYPENR, STARTSTEPNR) VALUES (50, 'edge_iadr1_0', 1, 0)"));
    // With the third argument true the answer depends on how many edges have the code
    // edge_iadr1_0: exactly one gives an empty string, while none or two give the step 1a-1b.
    EXPECT_EQ(Data().GetF2Code(1, false, true), QString());
    Exec(QStringLiteral(
        "INSERT INTO EDGE (EDGEID, CODE, PROCESTYPENR, STARTSTEPNR) VALUES (51, 'edge_iadr1_0', 1, 0)"));
    EXPECT_EQ(Data().GetF2Code(1, false, true), QStringLiteral("iadr1_1a-1b"));

    // The code is found inside the given text: the ending _2 is dropped, and so are the spaces and
    // the x of the next example. The two families end differently, iabm on 0-1a and iabb on 0-1. A
    // text without either gives an empty string.
    EXPECT_EQ(Data().GetF2CodeBmBzb(QStringLiteral("iabm3_2")), QStringLiteral("iabm3_0-1a"));
    EXPECT_EQ(Data().GetF2CodeBmBzb(QStringLiteral(" xiabb1 ")), QStringLiteral("iabb1_0-1"));
    EXPECT_EQ(Data().GetF2CodeBmBzb(QStringLiteral("iab1")), QString());

    // Two rows share one case type and differ in ONDERDEELCODE, so the type alone does not decide.
    // The second has no SECOND_EDGE.
    Exec(QStringLiteral(
        "INSERT INTO ZAAKTYPE (ZAAKTYPEID, ZAAKTYPE, EDGECODE, SECOND_EDGE, ONDERDEELCODE) VALUES "
        "(1, 'B1''é', 'e1', 's1', 'A'), (2, 'B1''é', 'e2', NULL, 'B')"));
    TStringList list;
    // The old entry must be gone afterwards, because the call replaces the list and does not add
    // to it. Each row gives one entry from SECOND_EDGE, with an empty string for NULL.
    list.Add(QStringLiteral("oud"));
    Data().GetEdgeCodeByZaaktype(QStringLiteral("B1'é"), list);
    EXPECT_EQ(list.ToQStringList(), (QStringList{"s1", ""}));
    // The last argument chooses the column: false returns EDGECODE, true returns SECOND_EDGE.
    EXPECT_EQ(Data().GetEdgeCodeByZaaktype(QStringLiteral("B1'é"), QStringLiteral("B"), false),
              QStringLiteral("e2"));
    EXPECT_EQ(Data().GetEdgeCodeByZaaktype(QStringLiteral("B1'é"), QStringLiteral("A"), true),
              QStringLiteral("s1"));
    // Returns the text of the exception, or an empty string if there was none, so that a missing
    // exception fails the comparison.
    const auto message = [&](const QString& onderdeel) {
        try {
            Data().GetEdgeCodeByZaaktype(QStringLiteral("B1'é"), onderdeel, false);
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    };
    // Without a part code both rows match; the call refuses and states the number found instead of
    // taking the first.
    EXPECT_EQ(message(QString()),
              QStringLiteral("Meerdere (2) modellen gevonden bij extern zaaktype B1'é. Controleer "
                             "de inrichting van zaaksysteem en Yol."));
    EXPECT_EQ(message(QStringLiteral("C")),
              QStringLiteral("Geen model gevonden bij extern zaaktype B1'é i.c.m. "
                             "onderdeelcode C. Controleer de inrichting van zaaksysteem "
                             "en Yol."));
    EXPECT_THROW(Data().GetEdgeCodeByZaaktype(QStringLiteral("X"), list), Exception);
}

} // namespace
