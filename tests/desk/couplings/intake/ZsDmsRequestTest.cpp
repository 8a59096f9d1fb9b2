// The ZS-DMS request on both backends against the ZS-DMS peer on 127.0.0.1: a maximal message
// of a company (subject, persons and roles, processes and cases with their main case and
// deadlines, rooms, terraces, opening hours, the message at the peer), the choice of case
// types, minimal re-keying, the subject rules, persons and roles, the process rules, the event,
// and bad input.
#include "QorEngine/model/uVarModel.h"
#include "QorEngine/model/uVarModelMethods.h"
#include "common/Clock.h"
#include "tests/desk/couplings/intake/ZsDmsTestSupport.h"

using namespace testsupport;
using namespace testsupport::zsdms;

namespace {

// Adds nothing to its base; it gives these tests a suite name of their own, so that the
// instantiation below applies to them alone. The base brings what the tests share: RunZs sends a
// message and tells whether it was accepted, FRedenen holds the reasons of a refusal, and Db()
// reads back what was stored.
class ZsDmsRequestTest : public ZsDmsIntakeTest {};

} // namespace

// A TEST_P has no run of its own: it gets one for each value handed over here. Each element of
// AllBackends() therefore repeats every test of the suite, and BackendNamePrinter puts the backend
// in the test's name, so a failure on one database can be told from the other. A backend added to
// AllBackends() is covered without a change here.
INSTANTIATE_TEST_SUITE_P(Backends, ZsDmsRequestTest, ::testing::ValuesIn(AllBackends()),
                         BackendNamePrinter());

// One message fills as many tables as possible, and the checks then follow the data from the
// subject down to the document at the peer. The parts lean on each other: persons, processes and
// rooms are found through the subject's key, so that key is fetched first and used throughout.
TEST_P(ZsDmsRequestTest, MaximalCompanyMessage)
{
    // ASSERT and not EXPECT, because after a refusal there is no new subject and all checks below
    // would fail for the wrong reason. The joined reasons show why the message was refused.
    ASSERT_TRUE(RunZs(MaximaalBedrijf(QStringLiteral("ZK-1")))) << FRedenen.join(u'\n').toStdString();
    const int subject = NieuwsteSubject();
    // The results are read through a second connection. On the connection that wrote them, rows
    // not yet committed would be visible too, and the test would pass even if the request forgot
    // its commit.
    std::unique_ptr<TYolDatabase> ander = FFix->Test().Connect(QStringLiteral("ander"));
    // Refreshes the second connection before each read and binds the subject's key to :s, so every
    // statement given to this helper or the next one must be written around :s.
    auto tekst = [&](const QString& Sql) {
        ander->Refresh();
        return ander->GetText(Sql, {{QStringLiteral("s"), subject}});
    };
    // The default of -99 equals none of the numbers expected below, so it cannot be mistaken for a
    // real count or key.
    auto getal = [&](const QString& Sql) {
        ander->Refresh();
        return ander->GetInteger(Sql, {{QStringLiteral("s"), subject}}, -99);
    };
    // The subject and its company, committed.
    EXPECT_EQ(tekst(QStringLiteral("SELECT NAAM FROM SUBJECT WHERE SUBJECTID = :s")),
              QStringLiteral("Café \"De Ster\""));
    // The subject holds street, number and letter as one text joined by spaces, here "Hoofdstraat
    // 12 a". The company row keeps the letter apart, which the check on STRAATLETTER shows.
    EXPECT_EQ(tekst(QStringLiteral("SELECT STRAAT FROM SUBJECT WHERE SUBJECTID = :s")),
              QStringLiteral("Hoofdstraat 12 a"));
    EXPECT_EQ(tekst(QStringLiteral("SELECT CONTACTPERSOON FROM SUBJECT WHERE SUBJECTID = :s")),
              QStringLiteral("de heer de Vries"));
    // A new subject keeps its new values as the former ones.
    EXPECT_EQ(tekst(QStringLiteral("SELECT ORG_NAAM FROM SUBJECT WHERE SUBJECTID = :s")),
              QStringLiteral("Café \"De Ster\""));
    EXPECT_EQ(tekst(QStringLiteral("SELECT ORG_SUBJECTSOORT FROM SUBJECT WHERE SUBJECTID = :s")),
              QStringLiteral("Grand café"));
    // A new kind row, linked.
    EXPECT_EQ(
        getal(QStringLiteral("SELECT COUNT(*) FROM SUBJECTSOORT WHERE BESCHRIJVING = 'Grand café' AND "
                             "SUBJECTSOORTID = (SELECT SUBJECTSOORTNR FROM SUBJECT WHERE SUBJECTID = :s)")),
        1);
    EXPECT_EQ(tekst(QStringLiteral("SELECT POSTCODE FROM BEDRIJF WHERE SUBJECTNR = :s")),
              QStringLiteral("1234AB"));
    EXPECT_EQ(tekst(QStringLiteral("SELECT STRAATLETTER FROM BEDRIJF WHERE SUBJECTNR = :s")),
              QStringLiteral("a"));
    EXPECT_EQ(tekst(QStringLiteral("SELECT KVKNUMMER FROM BEDRIJF WHERE SUBJECTNR = :s")),
              QStringLiteral("11112222"));
    EXPECT_EQ(tekst(QStringLiteral("SELECT HANDELSNAAM FROM BEDRIJF WHERE SUBJECTNR = :s")),
              QStringLiteral("De Ster B.V."));
    EXPECT_EQ(tekst(QStringLiteral("SELECT EMAILADRES FROM BEDRIJF WHERE SUBJECTNR = :s")),
              QStringLiteral("jan@ster.nl"));
    EXPECT_EQ(getal(QStringLiteral("SELECT ONDERNEMINGSVORMNR FROM BEDRIJF WHERE SUBJECTNR = :s")), 1);

    // Persons: applicant (the fixture's Jan de Vries, found by number; also manager), manager,
    // director and the legal person; roles once each.
    EXPECT_EQ(getal(QStringLiteral("SELECT COUNT(DISTINCT PERSOONNR) FROM ROLPERSOON WHERE SUBJECTNR = :s")),
              4);
    // The applicant's key is looked up by number and not assumed, because the next count has to
    // concern the person row that existed before the message.
    const int aanvrager =
        ander->GetInteger(QStringLiteral("SELECT PERSOONID FROM PERSOON WHERE SOFINUMMER = '123456782'"), -1);
    // The filter on product type 1 matters: the message opens cases for two product types, and
    // role rows of the same person under the other type would otherwise be counted as well.
    EXPECT_EQ(
        ander->GetInteger(Format(QStringLiteral("SELECT COUNT(*) FROM ROLPERSOON WHERE PERSOONNR = %d AND "
                                                "SUBJECTNR = %d AND PRODUKTTYPENR = 1"),
                                 aanvrager, subject),
                          -1),
        2);
    EXPECT_EQ(ander->GetText(
                  Format(QStringLiteral("SELECT ACHTERNAAM FROM PERSOON WHERE SOFINUMMER = '333444555'"))),
              QStringLiteral("Öztürk & Zn"));
    // Here the role is fixed and the product type left open, the reverse of the count for the
    // applicant, so rows of role 7 under any product type add up to the 2.
    EXPECT_EQ(
        ander->GetInteger(QStringLiteral("SELECT COUNT(*) FROM ROLPERSOON r JOIN PERSOON p ON p.PERSOONID = "
                                         "r.PERSOONNR WHERE p.SOFINUMMER = '333444555' AND r.ROLNR = 7"),
                          -1),
        2);
    // The descending key puts the legal person added last in front, so that one that was already
    // there is not read in its place.
    EXPECT_EQ(ander->GetText(QStringLiteral(
                  "SELECT NAAM FROM PERSOON WHERE ISRECHTSPERSOON = 1 ORDER BY PERSOONID DESC")),
              QStringLiteral("De Ster B.V."));
    {
        TQueryHandle q = ander->OpenQuery(
            QStringLiteral("SELECT GEBOORTEDATUM FROM PERSOON WHERE SOFINUMMER = '222333444'"));
        EXPECT_EQ(FieldValueToDateTime(q->Value(0)), EncodeDate(1980, 5, 17));
    }

    // Two processes with their cases; the first case is the main case of both.
    {
        // One row per case, joined to its process. Sorting on the product type fixes which case
        // comes first, and the checks below read the rows by position, so neither the order nor
        // the list of columns can change without them.
        TQueryHandle q = ander->OpenQuery(
            QStringLiteral(
                "SELECT z.ZAAKID, z.HOOFDZAAKNR, z.PRODUKTTYPENR, z.EXTERNEZAAKSLEUTEL, z.ZAAKTYPE, "
                "p.REDENAANVRAAG, p.EINDTERMIJN, p.AANVRAAGNAAM FROM ZAAK z JOIN PROCES p ON p.PROCESID = "
                "z.PROCESNR WHERE z.SUBJECTNR = :s ORDER BY z.PRODUKTTYPENR"),
            {{QStringLiteral("s"), subject}});
        // Must stop the test when the count differs, because the code below moves to the second
        // row without asking whether there is one.
        ASSERT_EQ(q->RecordCount(), 2);
        // The key of the first case is the yardstick for both rows: the first case must name
        // itself as main case, and the second must name the first.
        const int eerste = q->Value(0).toInt();
        EXPECT_EQ(q->Value(1).toInt(), eerste);
        EXPECT_EQ(q->Value(2).toInt(), 1);
        EXPECT_EQ(q->Value(3).toString(), QStringLiteral("ZK-1"));
        EXPECT_EQ(q->Value(4).toString(), QStringLiteral("COMBI"));
        EXPECT_EQ(q->Value(5).toString(), QStringLiteral("Nieuwe zaak"));
        // Dates count in days, so a term of eight weeks is added as 56: 4 March 2024 becomes 29
        // April 2024. The second process has ten weeks, 70 days, and ends on 13 May 2024.
        EXPECT_EQ(FieldValueToDateTime(q->Value(6)), EncodeDate(2024, 3, 4) + 8 * 7);
        EXPECT_EQ(q->Value(7).toString(), QStringLiteral("heer de Vries"));
        q->Next();
        EXPECT_EQ(q->Value(1).toInt(), eerste);
        EXPECT_EQ(q->Value(5).toString(), QStringLiteral("Overname"));
        EXPECT_EQ(FieldValueToDateTime(q->Value(6)), EncodeDate(2024, 3, 4) + 10 * 7);
    }
    EXPECT_EQ(
        getal(QStringLiteral("SELECT COUNT(*) FROM SIGNAL WHERE CODE = 'bedrijf' AND PROCESNR IN (SELECT "
                             "PROCESID FROM PROCES WHERE SUBJECTNR = :s)")),
        2);
    // The state is joined to its edge because the test knows the edges by code and not by key.
    // Both codes belong to the combined application, one for each of the two processes, and ENTITY
    // carries the subject's key.
    EXPECT_EQ(getal(QStringLiteral("SELECT COUNT(*) FROM STATE s JOIN EDGE e ON e.EDGEID = s.EDGENR WHERE "
                                   "e.CODE IN ('edge_dh_combi', 'edge_ex_combi') AND s.ENTITY = :s")),
              2);

    // Rooms 1 and 2, terrace 1, areas in hundredths.
    EXPECT_EQ(
        tekst(QStringLiteral("SELECT BESCHRIJVING FROM LOKALITEIT WHERE NUMMER = 1 AND BEDRIJFNR = (SELECT "
                             "BEDRIJFID FROM BEDRIJF WHERE SUBJECTNR = :s)")),
        QStringLiteral("Zaal <1>"));
    // The area is kept as a whole number, so an area of 12 is stored as 1200. Code that reads this
    // column has to divide by 100.
    EXPECT_EQ(
        getal(QStringLiteral("SELECT OPPERVLAKTE FROM LOKALITEIT WHERE NUMMER = 2 AND BEDRIJFNR = (SELECT "
                             "BEDRIJFID FROM BEDRIJF WHERE SUBJECTNR = :s)")),
        1200);
    EXPECT_EQ(tekst(QStringLiteral("SELECT BESCHRIJVING FROM TERRAS WHERE NUMMER = 1 AND BEDRIJFNR = (SELECT "
                                   "BEDRIJFID FROM BEDRIJF WHERE SUBJECTNR = :s)")),
              QStringLiteral("Voorterras"));
    // Seven days; "18.30" and "10:00" both read.
    EXPECT_EQ(
        getal(QStringLiteral("SELECT COUNT(*) FROM BEDRIJFOPTIJDEN WHERE BEDRIJFNR = (SELECT BEDRIJFID FROM "
                             "BEDRIJF WHERE SUBJECTNR = :s)")),
        7);
    {
        // Days are numbered from Sunday, as the test of the opening times further down shows, so
        // DAG = 1 is the Sunday row.
        TQueryHandle t = ander->OpenQuery(
            QStringLiteral(
                "SELECT VAN1, TOT1 FROM BEDRIJFOPTIJDEN WHERE DAG = 1 AND BEDRIJFNR = (SELECT BEDRIJFID "
                "FROM BEDRIJF WHERE SUBJECTNR = :s)"),
            {{QStringLiteral("s"), subject}});
        // The time is compared as text in hours and minutes, because a time of day is a fraction
        // of a day and two ways of computing it may differ in the last digits. In this format "nn"
        // stands for minutes.
        EXPECT_EQ(FormatDateTime(QStringLiteral("hh:nn"), FieldValueToDateTime(t->Value(0))),
                  QStringLiteral("10:00"));
        EXPECT_EQ(FormatDateTime(QStringLiteral("hh:nn"), FieldValueToDateTime(t->Value(1))),
                  QStringLiteral("18:30"));
    }
    // The message went to the peer, under its case.
    EXPECT_EQ(FZsDms->Aantal(QStringLiteral("voegZaakdocumentToe_Lk01")), 1);
    // The peer keeps what it received, so the test can look at the document itself: exactly one,
    // filed under the case key, with the incoming message as its content.
    const auto docs = FZsDms->Documenten();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.first().Zaak, QStringLiteral("ZK-1"));
    EXPECT_TRUE(docs.first().Inhoud.contains("zakLk01"));
    // No copy may stay in the folder once the peer has taken the message. The file is left there
    // when the peer cannot be reached, which MessageThatCannotBeStored checks.
    EXPECT_FALSE(QFile::exists(FDir.filePath(QStringLiteral("aanvraagZK-1.xml"))));
}

namespace {

// A company message at its own address asking for the case types written between bars.
QString Bedrijf(const QString& Sleutel, const QString& Zaaktypes, const QString& Huisnummer,
                const QStringList& Hbo = {}, const QStringList& Object = {},
                const QString& Overige = QString(), const QString& Bsn = QStringLiteral("999888777"))
{
    // Only the number is set; the other fields keep the defaults of Persoon. Callers that leave
    // out Bsn all share one applicant, so their messages concern the same person at different
    // companies.
    Persoon p;
    p.Bsn = Bsn;
    QStringList object = Object;
    // The requested case types go in front of the caller's own extra elements, so a caller passes
    // only what its case adds. The parameter is const, hence the copy.
    object.prepend(Extra(QStringLiteral("aangevraagdeZaaktypes"), Zaaktypes));
    // Street, postcode and town are fixed, so the house number alone decides which company a
    // message is about. A number not used before gives a new subject; a repeated one leads back to
    // the same address. The type written in the message stays EXP whatever Zaaktypes asks for, so
    // the cases that result come from the extra element.
    return ZakLk01(Sleutel, QStringLiteral("EXP"), object,
                   BetrekkingOp(Adres(QStringLiteral("Straat"), Huisnummer, QStringLiteral("2222 CC"),
                                      QStringLiteral("Jovik")),
                                Hbo) +
                       Initiator(NatuurlijkPersoon(p)) + Overige);
}

// The message of the event of a person with the extra elements given.
QString Evenement(const QString& Sleutel, const QString& Bsn, const QStringList& Extras)
{
    // The counterpart of Bedrijf for a person: the address and the case type are fixed, and the
    // person's number varies. The extra elements travel with the address relation, which is where
    // the request looks for the event's category and dates.
    Persoon p;
    p.Bsn = Bsn;
    return ZakLk01(Sleutel, QStringLiteral("EVN"),
                   {Extra(QStringLiteral("aangevraagdeZaaktypes"), QStringLiteral("|EVN|"))},
                   BetrekkingOp(Adres(QStringLiteral("Plein"), QStringLiteral("1"), QStringLiteral("1000 AA"),
                                      QStringLiteral("Jovik")),
                                Extras) +
                       Initiator(NatuurlijkPersoon(p)));
}

} // namespace

// A case type counts only with a bar on either side that it does not share. In "|DHW||EXP|" both
// have such a pair. In "|DHW|EXP|" the bar after DHW is already used up, EXP has no opening bar
// left, and only product type 1 gets a case.
TEST_P(ZsDmsRequestTest, CaseTypesBetweenBarsAndTheirMainCase)
{
    struct Geval {
        const char* Zaaktypes;
        std::vector<int> Produkttypes; // of the new subject's cases
        int MetHoofdzaak;              // cases that have a main case
    } gevallen[] = {
        {"|DHW||EXP|", {1, 3}, 0}, // each between its own pair of bars
        {"|DHW|EXP|", {1}, 0},     // one bar between them: only the first
        {"|COMBI|", {1, 3}, 2},    // two edge codes: both cases, the first as main case
        {"|EXP|", {3}, 0},         // one edge code: no main case
    };
    int n = 0;
    for (const Geval& g : gevallen) {
        // The counter makes both the case key and the house number unique: CT-1 at number 101 up
        // to CT-4 at number 104. Each round thus creates a subject of its own, and NieuwsteSubject
        // gives the one belonging to this round.
        const QString sleutel = QStringLiteral("CT-%1").arg(++n);
        ASSERT_TRUE(RunZs(Bedrijf(sleutel, QString::fromLatin1(g.Zaaktypes), QString::number(100 + n))))
            << FRedenen.join(u'\n').toStdString();
        const int subject = NieuwsteSubject();
        std::vector<int> p;
        TQueryHandle q = Db().OpenQuery(
            QStringLiteral("SELECT PRODUKTTYPENR FROM ZAAK WHERE SUBJECTNR = :s ORDER BY PRODUKTTYPENR"),
            {{QStringLiteral("s"), subject}});
        // Collects the product types in ascending order, so the comparison with the expected list
        // also catches a case too many or a type opened twice.
        for (q->First(); !q->Eof(); q->Next())
            p.push_back(q->Value(0).toInt());
        EXPECT_EQ(p, g.Produkttypes) << g.Zaaktypes;
        // Counts the cases whose main case is the subject's lowest case key. For COMBI the first
        // case points to itself and the second to the first, which makes 2. A case without a main
        // case holds NULL there, which never equals anything in SQL, so it adds nothing.
        EXPECT_EQ(
            Getal(QStringLiteral("SELECT COUNT(*) FROM ZAAK WHERE SUBJECTNR = :s AND HOOFDZAAKNR = (SELECT "
                                 "MIN(ZAAKID) FROM ZAAK WHERE SUBJECTNR = :s)"),
                  {{QStringLiteral("s"), subject}}),
            g.MetHoofdzaak)
            << g.Zaaktypes;
    }
    // Registration numbers stay unique: the second case of one key takes "-2".
    EXPECT_EQ(Tekst(QStringLiteral("SELECT REGISTRATIENUMMER FROM ZAAK WHERE EXTERNEZAAKSLEUTEL = 'CT-1' AND "
                                   "PRODUKTTYPENR = 3")),
              QStringLiteral("CT-1-2"));
}

// Covers two choices in one table: the edge a gaming application starts on, which depends on the
// type of establishment, and the length of the term. A positive setting counts in weeks and a
// negative one in days: "3" gives 21 days, "10" gives 70, and "-10" gives 10.
TEST_P(ZsDmsRequestTest, GamingHallAndHandlingTimes)
{
    struct Geval {
        const char* Zaaktypes;
        QStringList Object;
        const char* Behandeltijd; // max_behandeltijd_aw / _ex
        const char* Edge;
        double Dagen; // end of term after the application date
    } gevallen[] = {
        {"|AWH|",
         {Extra(QStringLiteral("aw.typeInrichting"), QStringLiteral("Speelautomatenhal"))},
         "3",
         "aw2_1a-1b",
         21},
        {"|AWH|",
         {Extra(QStringLiteral("aw.typeInrichting"), QStringLiteral("Café"))},
         "3",
         "edge_aw_aanvraag",
         21},
        {"|EXP|", {}, "10", "edge_ex_aanvraag", 70},
        {"|EXP|", {}, "-10", "edge_ex_aanvraag", 10},
    };
    int n = 0;
    for (const Geval& g : gevallen) {
        // Both settings get the value of the row, whichever product it is about, so the table
        // needs no column for the setting's name and no value of an earlier round stays behind in
        // the other setting.
        SetSetting("max_behandeltijd_aw", QString::fromLatin1(g.Behandeltijd));
        SetSetting("max_behandeltijd_ex", QString::fromLatin1(g.Behandeltijd));
        Db().CommitRetaining();
        const QString sleutel = QStringLiteral("GH-%1").arg(++n);
        ASSERT_TRUE(
            RunZs(Bedrijf(sleutel, QString::fromLatin1(g.Zaaktypes), QString::number(200 + n), {}, g.Object)))
            << FRedenen.join(u'\n').toStdString();
        // The process is reached through the external case key. Each row asks for one product
        // type, so the key leads to one case and one process.
        const TSqlParams k = {{QStringLiteral("k"), sleutel}};
        EXPECT_EQ(Tekst(QStringLiteral(
                            "SELECT e.CODE FROM STATE s JOIN EDGE e ON e.EDGEID = s.EDGENR JOIN ZAAK z ON "
                            "z.PROCESNR = s.PROCESNR WHERE z.EXTERNEZAAKSLEUTEL = :k"),
                        k),
                  QString::fromLatin1(g.Edge));
        Db().Refresh();
        TQueryHandle q =
            Db().OpenQuery(QStringLiteral("SELECT p.EINDTERMIJN, p.AANVRAAGDATUM FROM PROCES p JOIN ZAAK "
                                          "z ON z.PROCESNR = p.PROCESID WHERE z.EXTERNEZAAKSLEUTEL = :k"),
                           k);
        // The difference of two dates is a number of days, so the term can be compared directly:
        // with 21 days the end falls on 25 March 2024.
        EXPECT_EQ(FieldValueToDateTime(q->Value(0)) - FieldValueToDateTime(q->Value(1)), g.Dagen)
            << sleutel.toStdString();
        // The difference alone would also hold if both dates had moved together, so the
        // application date is checked by itself.
        EXPECT_EQ(FieldValueToDateTime(q->Value(1)), EncodeDate(2024, 3, 4));
    }
}

// Four messages in a row on the same database, and their order counts. The first two create
// subjects; the last two have to find one that exists, which is shown by the newest subject still
// being the one of the second message.
TEST_P(ZsDmsRequestTest, SubjectData)
{
    // "kvknummer" is the last one present, so it wins over "aw.kvknummer".
    ASSERT_TRUE(RunZs(Bedrijf(QStringLiteral("SD-1"), QStringLiteral("|EXP|"), QStringLiteral("301"),
                              {Extra(QStringLiteral("aw.kvknummer"), QStringLiteral("111")),
                               Extra(QStringLiteral("kvknummer"), QStringLiteral("222"))})));
    // Serves as the marker for the newest subject from here on and is renewed after the second
    // message.
    int s = NieuwsteSubject();
    EXPECT_EQ(Tekst(QStringLiteral("SELECT KVKNUMMER FROM BEDRIJF WHERE SUBJECTNR = :s"),
                    {{QStringLiteral("s"), s}}),
              QStringLiteral("222"));
    // Without a name the company is "Extern subject <id>".
    EXPECT_EQ(
        Tekst(QStringLiteral("SELECT NAAM FROM SUBJECT WHERE SUBJECTID = :s"), {{QStringLiteral("s"), s}}),
        QStringLiteral("Extern subject %1").arg(s));

    // A sole proprietorship: "Extern subject" always, the trade name the entrepreneur's name.
    Persoon ondernemer;
    // Initials, prefix and surname are all filled in, because the trade name expected below is
    // built from these three, joined by spaces.
    ondernemer.Bsn = QStringLiteral("444555666");
    ondernemer.Voorletters = QStringLiteral("P.J.");
    ondernemer.Voorvoegsel = QStringLiteral("van");
    ondernemer.Geslachtsnaam = QStringLiteral("Dam");
    // The message does give a name for the business, "Bar Dam", and the test expects it not to
    // become the subject's name. The legal form "eenmanszaak" is what makes the difference, and
    // the entrepreneur comes in as the other party with code DH-OD.
    ASSERT_TRUE(RunZs(Bedrijf(QStringLiteral("SD-2"), QStringLiteral("|EXP|"), QStringLiteral("302"),
                              {Extra(QStringLiteral("rechtsvorm"), QStringLiteral("eenmanszaak")),
                               Extra(QStringLiteral("ex.naamHorecabedrijf"), QStringLiteral("Bar Dam"))},
                              {}, Overig(QStringLiteral("DH-OD"), NatuurlijkPersoon(ondernemer)))))
        << FRedenen.join(u'\n').toStdString();
    s = NieuwsteSubject();
    EXPECT_EQ(
        Tekst(QStringLiteral("SELECT NAAM FROM SUBJECT WHERE SUBJECTID = :s"), {{QStringLiteral("s"), s}}),
        QStringLiteral("Extern subject %1").arg(s));
    EXPECT_EQ(Tekst(QStringLiteral("SELECT HANDELSNAAM FROM BEDRIJF WHERE SUBJECTNR = :s"),
                    {{QStringLiteral("s"), s}}),
              QStringLiteral("P.J. van Dam"));
    EXPECT_EQ(Getal(QStringLiteral("SELECT RECHTSVORMNR FROM BEDRIJF WHERE SUBJECTNR = :s"),
                    {{QStringLiteral("s"), s}}),
              2);

    // An existing subject (the fixture's company at Markt 1) keeps its former values in ORG_.
    Persoon p;
    p.Bsn = QStringLiteral("999888777");
    ASSERT_TRUE(RunZs(
        ZakLk01(QStringLiteral("SD-3"), QStringLiteral("EXP"),
                {Extra(QStringLiteral("aangevraagdeZaaktypes"), QStringLiteral("|EXP|"))},
                BetrekkingOp(Adres(QStringLiteral("Markt"), QStringLiteral("1"), QStringLiteral("1234AB"),
                                   QStringLiteral("Jovik")),
                             {Extra(QStringLiteral("ex.naamHorecabedrijf"), QStringLiteral("De Nieuwe Hoek")),
                              Extra(QStringLiteral("soortBedrijf"), QStringLiteral("horeca"))}) +
                    Initiator(NatuurlijkPersoon(p)))))
        << FRedenen.join(u'\n').toStdString();
    // No subject was added, so the message was matched to the company at that address. Without
    // this check the ones below could pass while a duplicate had been created beside it.
    EXPECT_EQ(NieuwsteSubject(), s);
    const TSqlParams een = {{QStringLiteral("s"), fixture::SubjectBedrijf}};
    EXPECT_EQ(Tekst(QStringLiteral("SELECT NAAM FROM SUBJECT WHERE SUBJECTID = :s"), een),
              QStringLiteral("De Nieuwe Hoek"));
    EXPECT_EQ(Tekst(QStringLiteral("SELECT ORG_NAAM FROM SUBJECT WHERE SUBJECTID = :s"), een),
              QStringLiteral("Café De Hoek"));
    EXPECT_EQ(Tekst(QStringLiteral("SELECT ORG_TELEFOON FROM SUBJECT WHERE SUBJECTID = :s"), een),
              QStringLiteral("0101234567"));
    // The existing exploitation process got the case; no second process.
    EXPECT_EQ(
        Getal(QStringLiteral("SELECT COUNT(*) FROM PROCES WHERE SUBJECTNR = :s AND PRODUKTTYPENR = 3"), een),
        1);
    // The process that was already there now points to the new case. Together with the count of
    // one process above, this shows that the running process was reused and not replaced.
    EXPECT_EQ(Getal(QStringLiteral("SELECT ZAAKNR FROM PROCES WHERE PROCESID = 2")),
              Getal(QStringLiteral("SELECT ZAAKID FROM ZAAK WHERE EXTERNEZAAKSLEUTEL = 'SD-3'")));

    // A by-law application with a citizen service number finds the subperson's subject (Petra Jansen).
    Persoon petra;
    // This message has no address relation at all, only an initiator, so the number is all there
    // is to find the subject by.
    petra.Bsn = QStringLiteral("111222333");
    ASSERT_TRUE(RunZs(ZakLk01(QStringLiteral("SD-4"), QStringLiteral("APVK"),
                              {Extra(QStringLiteral("aangevraagdeZaaktypes"), QStringLiteral("|APVK|"))},
                              Initiator(NatuurlijkPersoon(petra)))))
        << FRedenen.join(u'\n').toStdString();
    EXPECT_EQ(Getal(QStringLiteral("SELECT SUBJECTNR FROM ZAAK WHERE EXTERNEZAAKSLEUTEL = 'SD-4'")),
              fixture::SubjectPersoon);
    EXPECT_EQ(NieuwsteSubject(), s);
}

// One large message tests the merging of persons, and a table of small ones tests the refusals.
// The fixture's company is used because it already has a manager whose roles can be taken away.
TEST_P(ZsDmsRequestTest, PersonsAndRoles)
{
    // Two legal persons without a number are two persons; a second relation of one number adds
    // its role but keeps the first record; a manager marked "schrappen" leaves the subject.
    Persoon eerst;
    eerst.Bsn = QStringLiteral("777000111");
    eerst.Geslachtsnaam = QStringLiteral("Eerste");
    // A copy that differs in the surname only. Both relations carry the same number, so they must
    // end up as one person row, and the surname shows which relation wrote it.
    Persoon tweede = eerst;
    tweede.Geslachtsnaam = QStringLiteral("Tweede");
    Persoon jan;
    jan.Bsn = QStringLiteral("123456782"); // the fixture's Jan de Vries at the company
    // Counted beforehand and required to be above zero. Otherwise the later check that no roles
    // are left could pass without anything having been removed.
    const int rollenJan =
        Getal(QStringLiteral("SELECT COUNT(*) FROM ROLPERSOON WHERE PERSOONNR = 1 AND SUBJECTNR = 1"));
    ASSERT_GT(rollenJan, 0);
    Persoon p;
    p.Bsn = QStringLiteral("999888777");
    // The two legal persons carry a number made of zeros only, one of them with blanks around it,
    // each in a different place of the element. Such a number has to count as absent; if it were
    // used to look up a person, the second could be merged with the first. The relation named
    // "Eerste" comes before "Tweede", and that order decides which surname is stored.
    const QString bericht = ZakLk01(
        QStringLiteral("PR-1"), QStringLiteral("EXP"),
        {Extra(QStringLiteral("aangevraagdeZaaktypes"), QStringLiteral("|TER|"))},
        BetrekkingOp(Adres(QStringLiteral("Markt"), QStringLiteral("1"), QStringLiteral("1234AB"),
                           QStringLiteral("Jovik"))) +
            BetrekkingOp(NietNatuurlijkPersoon(QStringLiteral("0000"), QString(), QStringLiteral("Een BV"))) +
            BetrekkingOp(
                NietNatuurlijkPersoon(QString(), QStringLiteral("  00 "), QStringLiteral("Twee BV"))) +
            Initiator(NatuurlijkPersoon(p)) + Overig(QStringLiteral("DH-LG"), NatuurlijkPersoon(eerst)) +
            Overig(QStringLiteral("DH-BS"), NatuurlijkPersoon(tweede)) +
            Overig(QStringLiteral("DH-LG"), NatuurlijkPersoon(jan),
                   {Extra(QStringLiteral("dhlg.actie"), QStringLiteral("schrappen"))}));
    // Taken before the run, because the fixture may hold legal persons already; the test looks at
    // the increase of two.
    const int rechtspersonen =
        Getal(QStringLiteral("SELECT COUNT(*) FROM PERSOON WHERE ISRECHTSPERSOON = 1"));
    ASSERT_TRUE(RunZs(bericht)) << FRedenen.join(u'\n').toStdString();
    EXPECT_EQ(Getal(QStringLiteral("SELECT COUNT(*) FROM PERSOON WHERE ISRECHTSPERSOON = 1")),
              rechtspersonen + 2);
    EXPECT_EQ(Tekst(QStringLiteral("SELECT ACHTERNAAM FROM PERSOON WHERE SOFINUMMER = '777000111'")),
              QStringLiteral("Eerste"));
    EXPECT_EQ(Tekst(QStringLiteral(
                  "SELECT COUNT(*) FROM ROLPERSOON r JOIN PERSOON p ON p.PERSOONID = r.PERSOONNR WHERE "
                  "p.SOFINUMMER = '777000111' AND r.ROLNR IN (5, 7) AND r.SUBJECTNR = 1")),
              QStringLiteral("2"));
    EXPECT_EQ(Getal(QStringLiteral("SELECT COUNT(*) FROM ROLPERSOON WHERE PERSOONNR = 1 AND SUBJECTNR = 1")),
              0);
    // The applicant gets role 0 once, although the message names five more persons beside him.
    EXPECT_EQ(Getal(QStringLiteral(
                  "SELECT COUNT(*) FROM ROLPERSOON r JOIN PERSOON p ON p.PERSOONID = r.PERSOONNR WHERE "
                  "p.SOFINUMMER = '999888777' AND r.ROLNR = 0 AND r.SUBJECTNR = 1")),
              1);

    // Refusals of persons park the message with their text.
    struct Geval {
        QString Relaties;
        const char* Reden;
    } gevallen[] = {
        {Overig(QStringLiteral("DH-OD"), NatuurlijkPersoon(jan),
                {Extra(QStringLiteral("dhlg.actie"), QStringLiteral("schrappen"))}),
         "Ondernemer wordt als leidinggevende geschrapt. Dat mag niet."},
        {Overig(QStringLiteral("XX"), NatuurlijkPersoon(eerst)),
         "Onbekende code (XX) gevonden bij overig betrokkene."},
        {Overig(QString(), NatuurlijkPersoon(eerst)), "Geen code gevonden bij overig betrokkene."},
        {QStringLiteral(
             "<ZKN:heeftAlsOverigBetrokkene><ZKN:code>RP</ZKN:code></ZKN:heeftAlsOverigBetrokkene>"),
         "Relatie bevat geen gerelateerde."},
        {BetrekkingOp(NatuurlijkPersoon(eerst)),
         "Aanvraag kan geen betrekking hebben op natuurlijk persoon."},
    };
    // Each round sends the same valid base message with one faulty relation added, so the refusal
    // can only come from that relation. The case key can be reused because a refused message
    // creates no case.
    for (const Geval& g : gevallen) {
        const QString b = ZakLk01(QStringLiteral("PR-2"), QStringLiteral("EXP"),
                                  {Extra(QStringLiteral("aangevraagdeZaaktypes"), QStringLiteral("|TER|"))},
                                  BetrekkingOp(Adres(QStringLiteral("Markt"), QStringLiteral("1"),
                                                     QStringLiteral("1234AB"), QStringLiteral("Jovik"))) +
                                      Initiator(NatuurlijkPersoon(p)) + g.Relaties);
        EXPECT_FALSE(RunZs(b));
        // The whole list is compared, so a second reason or one left over from an earlier round
        // would fail too. These refusals carry the name of the method in front, unlike the process
        // rules tested in ProcessRules.
        EXPECT_EQ(FRedenen, QStringList({QStringLiteral("Fout in VerwerkHorecaAanvraag: ") +
                                         QString::fromUtf8(g.Reden)}));
    }
}

TEST_P(ZsDmsRequestTest, GamingMachineOperator)
{
    // The operator given as a legal person or as an establishment is accepted: no second role, the
    // operator row by its number, its address from the form's own address part, no person row.
    struct Geval {
        // Vorm serves only to name the row in a failure report. Gerelateerde is the XML of the
        // related party, and the fields after it are what the operator row must contain.
        const char* Vorm;
        QString Sleutel;
        QString Gerelateerde;
        QString Naam, Straat, Postcode, Plaats;
    };
    const Geval gevallen[] = {
        {"legal person", QStringLiteral("AW-1"),
         NietNatuurlijkPersoon(QStringLiteral("55"), QStringLiteral("EXP-9"), QStringLiteral("Automaten BV")),
         QStringLiteral("Automaten BV"), QStringLiteral("Kade 12"), QStringLiteral("1000AA"),
         QStringLiteral("Jovik")},
        {"establishment", QStringLiteral("AW-2"),
         Vestiging(QStringLiteral("000012345678"), QStringLiteral("Speelhal Werf")), QString(),
         QStringLiteral("Werf 3 b"), QStringLiteral("2000BB"), QStringLiteral("Noordhaven")},
    };
    // An AWH case takes its term from this setting, so it is given a value and committed before
    // the first message.
    SetSetting("max_behandeltijd_aw", QStringLiteral("8"));
    Db().CommitRetaining();
    int nummer = 0;
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.Vorm);
        // The licence number differs per row, VERG-1 and VERG-2. It is the key by which the
        // operator row is found, so a shared number would let the second message land on the first
        // operator.
        const QString vergunning = QStringLiteral("VERG-%1").arg(++nummer);
        const QString bericht =
            Bedrijf(g.Sleutel, QStringLiteral("|AWH|"), QStringLiteral("30%1").arg(nummer),
                    {Extra(QStringLiteral("aw.aantalAutomaten"), QStringLiteral("2"))}, {},
                    Overig(QStringLiteral("AW-EX"), g.Gerelateerde,
                           {Extra(QStringLiteral("aw.exploitatievergunning"), vergunning)}));
        ASSERT_TRUE(RunZs(bericht)) << FRedenen.join(u'\n').toStdString();
        const TSqlParams p{{QStringLiteral("N"), vergunning}};
        EXPECT_EQ(Getal(QStringLiteral("SELECT COUNT(*) FROM EXPLOITANT WHERE EXPLOITATIENUMMER = :N"), p),
                  1);
        EXPECT_EQ(Tekst(QStringLiteral("SELECT NAAM FROM EXPLOITANT WHERE EXPLOITATIENUMMER = :N"), p),
                  g.Naam);
        EXPECT_EQ(Tekst(QStringLiteral("SELECT STRAAT FROM EXPLOITANT WHERE EXPLOITATIENUMMER = :N"), p),
                  g.Straat);
        EXPECT_EQ(Tekst(QStringLiteral("SELECT POSTCODE FROM EXPLOITANT WHERE EXPLOITATIENUMMER = :N"), p),
                  g.Postcode);
        EXPECT_EQ(Tekst(QStringLiteral("SELECT PLAATS FROM EXPLOITANT WHERE EXPLOITATIENUMMER = :N"), p),
                  g.Plaats);
        // The number of machines in the message becomes that many rows: "2" gives two rows in
        // SPEELAUTO, both tied to the operator.
        EXPECT_EQ(Getal(QStringLiteral("SELECT COUNT(*) FROM SPEELAUTO WHERE EXPLOITANTNR = (SELECT "
                                       "EXPLOITANTID FROM EXPLOITANT WHERE EXPLOITATIENUMMER = :N)"),
                        p),
                  2);
    }
    // Checked once after the loop, for both names together, because neither form of operator may
    // leave a person row behind.
    EXPECT_EQ(Getal(QStringLiteral("SELECT COUNT(*) FROM PERSOON WHERE NAAM IN ('Automaten BV', "
                                   "'Speelhal Werf')")),
              0);
}

// A change can only be asked for something that is there. The first part sends changes to a
// company without any process or permit; the second sends a new application to a company that
// already has one running.
TEST_P(ZsDmsRequestTest, ProcessRules)
{
    // The message kept locally: a refused run registers no attachment (it would have no case).
    SetSetting("zsdms_externe_service_aan", QStringLiteral("nee"));
    // A company of its own without processes or permits.
    const int subject = Db().GetAnyID(QStringLiteral("GEN_SUBJECTID"));
    Db().ExecuteSQLStatement(
        Format(QStringLiteral("INSERT INTO SUBJECT (SUBJECTID, NAAM, GEBIEDNR, DELETED, ROLGELIJK) "
                              "VALUES (%d, 'Kaal', 1, 0, 1)"),
               subject));
    // The address is the one Bedrijf writes for house number 5, so the messages below are meant to
    // arrive at this company. The postcode is stored without the space that the message has in it.
    Db().ExecuteSQLStatement(
        Format(QStringLiteral("INSERT INTO BEDRIJF (BEDRIJFID, SUBJECTNR, NAAM, POSTCODE, "
                              "STRAATNUMMER) VALUES (%d, %d, 'Kaal', '2222CC', 5)"),
               Db().GetAnyID(QStringLiteral("GEN_BEDRIJFID")), subject));
    Db().CommitRetaining();
    struct Geval {
        const char* Zaaktypes;
        const char* Huisnummer; // the company of its own
        QStringList Redenen;
    } gevallen[] = {
        {"|WDH13|",
         "5",
         {QStringLiteral("Wijziging Drank- en Horecavergunning aangevraagd, maar heeft geen proces."),
          QStringLiteral(
              "Wijziging Drank- en Horecavergunning aangevraagd, maar heeft geen geldige vergunning.")}},
        {"|WCOMBI|",
         "5",
         {QStringLiteral(
             "Wijziging aangevraagd (extern zaaktype WCOMBI), maar geen bijbehorend product heeft proces "
             "en geldige vergunning.")}},
    };
    for (const Geval& g : gevallen) {
        // The row counts are taken before each run and compared afterwards, so a refusal that left
        // something behind in one of the counted tables shows up as a difference.
        const auto tellingen = Tellingen(Db());
        EXPECT_FALSE(RunZs(Bedrijf(QStringLiteral("PW"), QString::fromLatin1(g.Zaaktypes),
                                   QString::fromLatin1(g.Huisnummer))));
        QStringList verwacht = g.Redenen;
        // The table spells out the product's name to stay readable, but the real text comes from
        // the data. The name is therefore replaced by what GetProduktType(1) returns; a reason
        // that does not contain it stays as it is.
        for (QString& r : verwacht)
            r.replace(QStringLiteral("Drank- en Horecavergunning"), Data().GetProduktType(1));
        // All reasons are gathered and not just the first: WDH13 fails on the missing process and
        // on the missing permit, and both must be reported, in this order. The combined change
        // gives one reason for all its products together.
        EXPECT_EQ(FRedenen, verwacht) << g.Zaaktypes;
        EXPECT_EQ(Tellingen(Db()), tellingen);
    }
    // A running application of the product type parks; the fixture's company runs one for product 1.
    Persoon p;
    p.Bsn = QStringLiteral("999888777");
    EXPECT_FALSE(RunZs(ZakLk01(QStringLiteral("PL"), QStringLiteral("EXP"),
                               {Extra(QStringLiteral("aangevraagdeZaaktypes"), QStringLiteral("|DHW|"))},
                               BetrekkingOp(Adres(QStringLiteral("Markt"), QStringLiteral("1"),
                                                  QStringLiteral("1234AB"), QStringLiteral("Jovik"))) +
                                   Initiator(NatuurlijkPersoon(p)))));
    // The reason stands without the method's name in front, as it comes from a rule and not from
    // an error during processing.
    EXPECT_EQ(
        FRedenen,
        QStringList({QStringLiteral("Heeft al een lopende aanvraag '%1'.").arg(Data().GetProduktType(1))}));
}

TEST_P(ZsDmsRequestTest, EventDates)
{
    SetSetting("max_behandeltijd_melding_evn", QStringLiteral("6"));
    Db().CommitRetaining();
    // The clock is fixed at 1 May 2024, so the event dates in June lie a month ahead no matter
    // when the test is run.
    SetClock(std::make_shared<TFixedClock>(EncodeDateTime(2024, 5, 1, 12, 0, 0, 0)));
    struct Geval {
        QStringList Extras;
        const char* Periode; // empty: parks with Reden
        const char* Reden;
    } gevallen[] = {
        {{Extra(QStringLiteral("ev.categorie"), QStringLiteral("1")),
          Extra(QStringLiteral("ev.periode.1.datum"), QStringLiteral("20240601"))},
         "01-06-2024",
         ""},
        {{Extra(QStringLiteral("ev.categorie"), QStringLiteral("1")),
          Extra(QStringLiteral("ev.periode.1.datum"), QStringLiteral("20240601")),
          Extra(QStringLiteral("ev.periode.2.datum"), QStringLiteral("20240603"))},
         "01-06-2024 t/m 03-06-2024",
         ""},
        {{Extra(QStringLiteral("ev.categorie"), QStringLiteral("1"))},
         "",
         "Geen datums evenement ontvangen."},
        {{Extra(QStringLiteral("ev.periode.1.datum"), QStringLiteral("2024-06-01"))},
         "",
         "Tijdstip is geen nummer."},
    };
    int n = 0;
    for (const Geval& g : gevallen) {
        const QString sleutel = QStringLiteral("EVD-%1").arg(++n);
        const auto tellingen = Tellingen(Db());
        // The number is padded to four digits, so round 1 gives 555660001. Each round thus has a
        // person of its own with a number of nine digits, and no event is added to an earlier
        // person.
        const bool ok =
            RunZs(Evenement(sleutel, QStringLiteral("55566%1").arg(n, 4, 10, QLatin1Char('0')), g.Extras));
        // Tests the first character of the text: an empty period means that the row expects a
        // refusal. One date gives that date alone, two give a range with "t/m". A date has to
        // arrive as eight digits, which is why "2024-06-01" is refused as not being a number.
        if (*g.Periode) {
            ASSERT_TRUE(ok) << FRedenen.join(u'\n').toStdString();
            EXPECT_EQ(Tekst(QStringLiteral(
                                "SELECT h.BESCHRIJVINGPERIODE FROM HOOFDEVENT h JOIN ZAAK z ON z.ZAAKID = "
                                "h.ZAAKNR WHERE z.EXTERNEZAAKSLEUTEL = :k"),
                            {{QStringLiteral("k"), sleutel}}),
                      QString::fromLatin1(g.Periode));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(FRedenen, QStringList({QStringLiteral("Fout in VerwerkHorecaAanvraag: ") +
                                             QString::fromLatin1(g.Reden)}));
            EXPECT_EQ(Tellingen(Db()), tellingen);
        }
    }
    // Takes the fixed clock away again, so it does not carry over to the tests that follow.
    SetClock(nullptr);
}

// The failure is placed deep inside the run on purpose. The request has by then written several
// rows, so unchanged counts prove that the whole transaction is rolled back and not just the
// statement that failed.
TEST_P(ZsDmsRequestTest, StatementRefusedHalfWayLeavesNothing)
{
    // The case's key is taken already, so its insert is refused after subject, company and process.
    const int volgende = Db().GetAnyID(QStringLiteral("GEN_ZAAKID")) + 1;
    Db().ExecuteSQLStatement(Format(
        QStringLiteral("INSERT INTO ZAAK (ZAAKID, SUBJECTNR, PRODUKTTYPENR) VALUES (%d, 1, 1)"), volgende));
    Db().CommitRetaining();
    const auto tellingen = Tellingen(Db());
    const int rooms = Count(QStringLiteral("LOKALITEIT"));
    EXPECT_FALSE(RunZs(MaximaalBedrijf(QStringLiteral("HW-1"))));
    // Has to be an ASSERT, because the next check reads the first element of the list.
    ASSERT_EQ(FRedenen.size(), 1);
    // Only the beginning is compared. What follows describes the refusal of the database, and the
    // test runs on more than one backend.
    EXPECT_TRUE(FRedenen[0].startsWith(QStringLiteral("Fout in VerwerkHorecaAanvraag: ")))
        << FRedenen[0].toStdString();
    EXPECT_EQ(Tellingen(Db()), tellingen);
    EXPECT_EQ(Count(QStringLiteral("LOKALITEIT")), rooms);
    // Count puts its text behind the table position of the statement, so a condition can be passed
    // along with the name. The parked message and its reason are stored even though the rest is
    // rolled back, so they cannot belong to the same transaction. Tellingen stays equal all the
    // same, so these tables are not among those it counts.
    EXPECT_EQ(Count(QStringLiteral("FOFOUTBERICHT WHERE EXTERNEZAAKSLEUTEL = 'HW-1'")), 1);
    EXPECT_EQ(Count(QStringLiteral("FOFOUTREDEN")), 1);
    // The message itself stays at the peer: the only thing a parked run leaves.
    EXPECT_EQ(FZsDms->Aantal(QStringLiteral("voegZaakdocumentToe_Lk01")), 1);
    // The parked row must refer to the document at the peer, or the message could not be found
    // again from the error list.
    EXPECT_FALSE(Tekst(QStringLiteral("SELECT SOAPEXTERNDOCNR FROM FOFOUTBERICHT")).isEmpty());
}

TEST_P(ZsDmsRequestTest, NamesAndTextsAreStoredExactly)
{
    // Quotes, angle brackets, an ampersand and an apostrophe mean something in XML or in SQL, and
    // the accented letters test the encoding. The name has to come back unchanged after passing
    // through both.
    const QString naam = QStringLiteral("\"<Bar> & 'Grill' ëÿ\"");
    ASSERT_TRUE(RunZs(MaximaalBedrijf(QStringLiteral("NT-1"), naam))) << FRedenen.join(u'\n').toStdString();
    const int s = NieuwsteSubject();
    EXPECT_EQ(
        Tekst(QStringLiteral("SELECT NAAM FROM SUBJECT WHERE SUBJECTID = :s"), {{QStringLiteral("s"), s}}),
        naam);
    // A person value holding markup stays one value: no second number is read from it.
    Persoon p;
    p.Bsn = QStringLiteral("123123123");
    // The value contains a closing tag and a complete number element. Written into XML without
    // escaping, it would end the surname early and supply a second number.
    p.Geslachtsnaam = QStringLiteral("X</geslachtsnaam><sofinummer>666</sofinummer>");
    ASSERT_TRUE(RunZs(Bedrijf(QStringLiteral("NT-2"), QStringLiteral("|EXP|"), QStringLiteral("304"), {}, {},
                              Overig(QStringLiteral("DH-LG"), NatuurlijkPersoon(p)))))
        << FRedenen.join(u'\n').toStdString();
    // The value is 45 characters long, so the cut at 50 leaves it whole here; it matters only if
    // the test value is made longer.
    EXPECT_EQ(Tekst(QStringLiteral("SELECT ACHTERNAAM FROM PERSOON WHERE SOFINUMMER = '123123123'")),
              p.Geslachtsnaam.left(50));
    EXPECT_EQ(Getal(QStringLiteral("SELECT COUNT(*) FROM PERSOON WHERE SOFINUMMER = '666'")), 0);
    // A case key "../x" keeps the message file inside its folder (here stored at the peer).
    SetSetting("zsdms_externe_service_aan", QStringLiteral("nee"));
    Db().CommitRetaining();
    ASSERT_TRUE(RunZs(Bedrijf(QStringLiteral("../x"), QStringLiteral("|EXP|"), QStringLiteral("305"))));
    EXPECT_FALSE(QFile::exists(FDir.filePath(QStringLiteral("../x.xml"))));
    // The slash of the key is replaced by "#" and the rest is kept, so "../x" becomes
    // "aanvraag..#x.xml". The file name then no longer contains a path.
    EXPECT_EQ(Tekst(QStringLiteral("SELECT PAD FROM DOCUMENT WHERE SUBJECTNR = :s"),
                    {{QStringLiteral("s"), NieuwsteSubject()}}),
              QStringLiteral("aanvraag..#x.xml"));
}

TEST_P(ZsDmsRequestTest, TextsOfEightyCharactersAreKeptWhole)
{
    Persoon p;
    p.Bsn = QStringLiteral("999888777");
    p.Voorvoegsel = QString();
    // The length is chosen so that the texts built from it come out at 80. The surname has 71
    // letters and an apostrophe, 72 in all; "de heer " adds 8. The prefix is emptied above, as it
    // would lengthen the text. The apostrophe stands last, so if it were doubled or cut off the
    // stored text would differ.
    p.Geslachtsnaam = QString(71, u'n') + u'\'';
    const QString briefhoofd = QStringLiteral("de heer ") + p.Geslachtsnaam; // 80
    const QString aanhef = QStringLiteral("heer ") + p.Geslachtsnaam;
    const QString email = QString(74, u'e') + QStringLiteral("@ab.nl"); // 80
    // Guards the test's own data: if someone changes a name or the salutation, these lines fail
    // instead of the test silently checking a shorter text.
    ASSERT_EQ(briefhoofd.size(), 80);
    ASSERT_EQ(email.size(), 80);
    const QStringList initiator{Extra(QStringLiteral("emailadres"), email)};
    // The owner is the user's name as it is, its apostrophe not doubled.
    Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE GEBRUIKER SET NAAM = :n WHERE GEBRUIKERID = %1").arg(fixture::Frontoffice),
        {{QStringLiteral("n"), QStringLiteral("Ostrel D'Hondt")}});
    Db().CommitRetaining();
    ASSERT_TRUE(RunZs(ZakLk01(QStringLiteral("LT-1"), QStringLiteral("EXP"),
                              {Extra(QStringLiteral("aangevraagdeZaaktypes"), QStringLiteral("|EXP|"))},
                              BetrekkingOp(Adres(QStringLiteral("Straat"), QStringLiteral("310"),
                                                 QStringLiteral("2222 CC"), QStringLiteral("Jovik")),
                                           {}) +
                                  Initiator(NatuurlijkPersoon(p), initiator))))
        << FRedenen.join(u'\n').toStdString();
    const TSqlParams s{{QStringLiteral("s"), NieuwsteSubject()}};
    EXPECT_EQ(Tekst(QStringLiteral("SELECT CONTACTPERSOON FROM SUBJECT WHERE SUBJECTID = :s"), s),
              briefhoofd);
    EXPECT_EQ(Tekst(QStringLiteral("SELECT ORG_CONTACTPERSOON FROM SUBJECT WHERE SUBJECTID = :s"), s),
              briefhoofd);
    EXPECT_EQ(Tekst(QStringLiteral("SELECT AANVRAAGNAAM FROM BEDRIJF WHERE SUBJECTNR = :s"), s), briefhoofd);
    EXPECT_EQ(Tekst(QStringLiteral("SELECT EMAILADRES FROM BEDRIJF WHERE SUBJECTNR = :s"), s), email);
    // The process takes the short form, "heer" and the name, 77 characters, while subject and
    // company take the long form beginning with "de heer".
    EXPECT_EQ(Tekst(QStringLiteral("SELECT CONTACTPERSOON FROM PROCES WHERE SUBJECTNR = :s"), s), aanhef);
    EXPECT_EQ(Tekst(QStringLiteral("SELECT AANVRAAGNAAM FROM PROCES WHERE SUBJECTNR = :s"), s), aanhef);
    EXPECT_EQ(Tekst(QStringLiteral("SELECT EIGENAAR FROM SUBJECT WHERE SUBJECTID = :s"), s),
              QStringLiteral("Ostrel D'Hondt"));

    // A person applying for an event: the subperson's application name.
    p.Bsn = QStringLiteral("777888999");
    ASSERT_TRUE(RunZs(
        ZakLk01(QStringLiteral("LT-2"), QStringLiteral("EVN"),
                {Extra(QStringLiteral("aangevraagdeZaaktypes"), QStringLiteral("|EVN|"))},
                BetrekkingOp(Adres(QStringLiteral("Plein"), QStringLiteral("1"), QStringLiteral("1000 AA"),
                                   QStringLiteral("Jovik")),
                             {Extra(QStringLiteral("ev.categorie"), QStringLiteral("1")),
                              Extra(QStringLiteral("ev.naam"), QString(80, u'v')),
                              Extra(QStringLiteral("ev.periode.1.datum"), QStringLiteral("20240601"))}) +
                    Initiator(NatuurlijkPersoon(p), initiator))))
        << FRedenen.join(u'\n').toStdString();
    EXPECT_EQ(Tekst(QStringLiteral("SELECT AANVRAAGNAAM FROM SUBPERSOON WHERE BSNUMMER = '777888999'")),
              briefhoofd);
    EXPECT_EQ(Tekst(QStringLiteral("SELECT EMAILADRES FROM SUBPERSOON WHERE BSNUMMER = '777888999'")), email);
    EXPECT_EQ(Tekst(QStringLiteral("SELECT NAAM FROM HOOFDEVENT WHERE SUBJECTNR = :s"),
                    {{QStringLiteral("s"), NieuwsteSubject()}}),
              QString(80, u'v'));
}

// Two ways to fail: the peer cannot be reached, or the case key cannot serve as a file name. An
// empty key and ".." are refused outright, whereas "../x" is accepted in
// NamesAndTextsAreStoredExactly because its slash can be replaced.
TEST_P(ZsDmsRequestTest, MessageThatCannotBeStored)
{
    struct Geval {
        const char* Sleutel;
        bool PeerWeg;
        QString Reden;
    } gevallen[] = {
        {"OPSL-1", true,
         QStringLiteral("Registratie creëer-zaakbericht in Dms is niet gelukt. Opgeslagen als '%1'.")
             .arg(FDir.filePath(QStringLiteral("aanvraagOPSL-1.xml")))},
        {"", false, QStringLiteral("Geen geldige zaaksleutel voor het opslaan van het bericht: ''.")},
        {"..", false, QStringLiteral("Geen geldige zaaksleutel voor het opslaan van het bericht: '..'.")},
    };
    for (const Geval& g : gevallen) {
        // All three addresses are pointed away from the test server, so whichever one the request
        // uses finds no peer.
        if (g.PeerWeg)
            for (const char* s :
                 {"zsdms_externe_adres_beantwoordvraag", "zsdms_externe_adres_ontvangasynchroon",
                  "zsdms_externe_adres_vrijeberichten"})
                SetSetting(s, QStringLiteral("http://127.0.0.1:1/weg"));
        // Commits the settings before the run: in the first round the unreachable addresses, in
        // the next one the addresses restored at the end of the round before.
        Db().CommitRetaining();
        const auto tellingen = Tellingen(Db());
        EXPECT_FALSE(RunZs(MaximaalBedrijf(QString::fromLatin1(g.Sleutel))));
        EXPECT_EQ(FRedenen, QStringList({QStringLiteral("Fout in VerwerkHorecaAanvraag: ") + g.Reden}));
        EXPECT_EQ(Tellingen(Db()), tellingen);
        if (g.PeerWeg) {
            // The message stays on disk under the name the reason gives.
            EXPECT_TRUE(QFile::exists(FDir.filePath(QStringLiteral("aanvraagOPSL-1.xml"))));
            // The later rows must fail on their key alone, so the peer has to be reachable again
            // before they run.
            SetSetting("zsdms_externe_adres_beantwoordvraag", FZsServer.Url(QStringLiteral("/vraag")));
            SetSetting("zsdms_externe_adres_ontvangasynchroon", FZsServer.Url(QStringLiteral("/asynchroon")));
            SetSetting("zsdms_externe_adres_vrijeberichten", FZsServer.Url(QStringLiteral("/vrij")));
        }
    }
}

namespace {

// The request's own lists, for the readers that fill them.
class TOpenZsDmsRequest : public TZsDmsRequest {
public:
    using TZsDmsRequest::FAangevraagdeProduktTypes;
    using TZsDmsRequest::FOpeningstijden;
    using TZsDmsRequest::TZsDmsRequest;
};

} // namespace

TEST_P(ZsDmsRequestTest, OpeningTimesAndChangeCodes)
{
    // The derived class only widens access to the two lists, so the reader can be called on its
    // own, without a complete message and without storing anything.
    TOpenZsDmsRequest aanvraag(Data(), 1);
    // Only the key matters here: its presence marks the product as requested, and with it the
    // elements starting with "dh." are read. Thursday is given under "ex." only, so it must stay
    // at 00:00.
    aanvraag.FAangevraagdeProduktTypes[cpDrankHoreca] = nullptr;
    // The helper writes elements with the StUF prefix but without declaring it, as they normally
    // sit inside a message that does so. Parsed alone, the fragment needs the declaration added to
    // its root element.
    const TXmlDocPtr doc = ParseYolXml(
        Extras({Extra(QStringLiteral("dh.openingstijden.zondag.van1"), QStringLiteral("18:30")),
                Extra(QStringLiteral("dh.openingstijden.maandag.van1"), QStringLiteral("18.30")),
                Extra(QStringLiteral("dh.openingstijden.dinsdag.van1"), QStringLiteral("8.05")),
                Extra(QStringLiteral("dh.openingstijden.woensdag.van1"), QStringLiteral("laat")),
                Extra(QStringLiteral("ex.openingstijden.donderdag.van1"), QStringLiteral("9:00")),
                Extra(QStringLiteral("dh.openingstijden.vrijdag.tot2"), QStringLiteral("02:00"))})
            .replace(
                QStringLiteral("<StUF:extraElementen>"),
                QStringLiteral("<StUF:extraElementen xmlns:StUF=\"http://www.egem.nl/StUF/StUF0301\">")));
    ASSERT_TRUE(doc);
    aanvraag.VerwerkOpeningstijden(xmlDocGetRootElement(doc.get()));
    // Seven entries are expected although Saturday is not mentioned at all: every day gets an
    // entry, and what is absent stays at 00:00. The loop below depends on this size.
    ASSERT_EQ(aanvraag.FOpeningstijden.size(), 7u);
    const auto tijd = [](TDateTime T) { return FormatDateTime(QStringLiteral("hh:nn"), T); };
    // Colon and full stop give the same time; unreadable, absent and the other prefix give 00:00.
    const char* verwacht[] = {"18:30", "18:30", "08:05", "00:00", "00:00", "00:00", "00:00"};
    for (int i = 0; i < 7; ++i) {
        // The list runs from Sunday to Saturday, with index 0 holding day 1. The number stored is
        // therefore always one higher than the index.
        EXPECT_EQ(aanvraag.FOpeningstijden[i]->FDagnr, i + 1);
        EXPECT_EQ(tijd(aanvraag.FOpeningstijden[i]->FVan1), QString::fromLatin1(verwacht[i])) << i;
    }
    // Index 5 is Friday, which was given an end time for its second period only. That value must
    // arrive in its own field while the first start time stays at 00:00.
    EXPECT_EQ(tijd(aanvraag.FOpeningstijden[5]->FTot2), QStringLiteral("02:00"));

    // A digit in the code is not enough to make it a change: edge_dh1_x is none, while edge_dh13_x
    // and edge_dh10I_x are. Nor does every change concern the managers, as edge_ex3_x shows, so
    // the two answers are checked separately.
    struct Code {
        const char* Edge;
        bool Wijziging, Leidinggevenden;
    } codes[] = {{"edge_dh13_x", true, true},  {"edge_ex2_x", true, true},    {"edge_ex3_x", true, false},
                 {"edge_bz5_x", true, false},  {"edge_dh10I_x", true, false}, {"edge_dh_x", false, false},
                 {"edge_dh1_x", false, false}, {"aw2_1a-1b", false, false}};
    for (const Code& c : codes) {
        // Reset for each code, because the function reports through this variable and the answer
        // for the previous code could otherwise remain in it.
        bool leiding = false;
        EXPECT_EQ(TZsDmsRequest::isWijziging(QString::fromLatin1(c.Edge), leiding), c.Wijziging) << c.Edge;
        EXPECT_EQ(leiding, c.Leidinggevenden) << c.Edge;
    }
}

TEST_P(ZsDmsRequestTest, AsTheServiceTheMessageGoesToKorvelinFromItsWorkFolder)
{
    // With this setting at "nee" the message would normally be kept locally. The test shows that
    // running as the service takes precedence and sends it to the peer all the same.
    SetSetting("zsdms_externe_service_aan", QStringLiteral("nee"));
    QTemporaryDir werk;
    SetSetting("zsdms_service_temp", werk.path());
    Db().CommitRetaining();
    const QString bericht = MaximaalBedrijf(QStringLiteral("SV-1"));
    TXmlDocPtr doc = ParseYolXml(bericht);
    // The request is built here and not through RunZs, because SetIsService has to be called
    // between its creation and the processing.
    TZsDmsRequest aanvraag(Data(), 1);
    aanvraag.SetIsService(true);
    // The parsed document and its text are passed together and have to be the same message: one is
    // read for the data, the other is what gets stored.
    ASSERT_TRUE(aanvraag.VerwerkAanvraag(doc.get(), bericht, EncodeDate(2025, 1, 2)));
    EXPECT_EQ(FZsDms->Aantal(QStringLiteral("voegZaakdocumentToe_Lk01")), 1);
    // The work folder is only a stop on the way, so it must be empty again after the message has
    // been delivered.
    EXPECT_TRUE(QDir(werk.path()).isEmpty());
    // No document row may refer to a local file, since none was kept. When the message is stored
    // locally such a row is written, with a path beginning with "aanvraag".
    EXPECT_EQ(Count(QStringLiteral("DOCUMENT WHERE PAD LIKE 'aanvraag%'")), 0);
}
