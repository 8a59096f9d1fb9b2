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

class ZsDmsRequestTest : public ZsDmsIntakeTest {};

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, ZsDmsRequestTest, ::testing::ValuesIn(AllBackends()),
                         BackendNamePrinter());

TEST_P(ZsDmsRequestTest, MaximalCompanyMessage)
{
    ASSERT_TRUE(RunZs(MaximaalBedrijf(QStringLiteral("ZK-1")))) << FRedenen.join(u'\n').toStdString();
    const int subject = NieuwsteSubject();
    std::unique_ptr<TYolDatabase> ander = FFix->Test().Connect(QStringLiteral("ander"));
    auto tekst = [&](const QString& Sql) {
        ander->Refresh();
        return ander->GetText(Sql, {{QStringLiteral("s"), subject}});
    };
    auto getal = [&](const QString& Sql) {
        ander->Refresh();
        return ander->GetInteger(Sql, {{QStringLiteral("s"), subject}}, -99);
    };
    // The subject and its company, committed.
    EXPECT_EQ(tekst(QStringLiteral("SELECT NAAM FROM SUBJECT WHERE SUBJECTID = :s")),
              QStringLiteral("Café \"De Ster\""));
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
    const int aanvrager =
        ander->GetInteger(QStringLiteral("SELECT PERSOONID FROM PERSOON WHERE SOFINUMMER = '123456782'"), -1);
    EXPECT_EQ(
        ander->GetInteger(Format(QStringLiteral("SELECT COUNT(*) FROM ROLPERSOON WHERE PERSOONNR = %d AND "
                                                "SUBJECTNR = %d AND PRODUKTTYPENR = 1"),
                                 aanvrager, subject),
                          -1),
        2);
    EXPECT_EQ(ander->GetText(
                  Format(QStringLiteral("SELECT ACHTERNAAM FROM PERSOON WHERE SOFINUMMER = '333444555'"))),
              QStringLiteral("Öztürk & Zn"));
    EXPECT_EQ(
        ander->GetInteger(QStringLiteral("SELECT COUNT(*) FROM ROLPERSOON r JOIN PERSOON p ON p.PERSOONID = "
                                         "r.PERSOONNR WHERE p.SOFINUMMER = '333444555' AND r.ROLNR = 7"),
                          -1),
        2);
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
        TQueryHandle q = ander->OpenQuery(
            QStringLiteral(
                "SELECT z.ZAAKID, z.HOOFDZAAKNR, z.PRODUKTTYPENR, z.EXTERNEZAAKSLEUTEL, z.ZAAKTYPE, "
                "p.REDENAANVRAAG, p.EINDTERMIJN, p.AANVRAAGNAAM FROM ZAAK z JOIN PROCES p ON p.PROCESID = "
                "z.PROCESNR WHERE z.SUBJECTNR = :s ORDER BY z.PRODUKTTYPENR"),
            {{QStringLiteral("s"), subject}});
        ASSERT_EQ(q->RecordCount(), 2);
        const int eerste = q->Value(0).toInt();
        EXPECT_EQ(q->Value(1).toInt(), eerste);
        EXPECT_EQ(q->Value(2).toInt(), 1);
        EXPECT_EQ(q->Value(3).toString(), QStringLiteral("ZK-1"));
        EXPECT_EQ(q->Value(4).toString(), QStringLiteral("COMBI"));
        EXPECT_EQ(q->Value(5).toString(), QStringLiteral("Nieuwe zaak"));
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
    EXPECT_EQ(getal(QStringLiteral("SELECT COUNT(*) FROM STATE s JOIN EDGE e ON e.EDGEID = s.EDGENR WHERE "
                                   "e.CODE IN ('edge_dh_combi', 'edge_ex_combi') AND s.ENTITY = :s")),
              2);

    // Rooms 1 and 2, terrace 1, areas in hundredths.
    EXPECT_EQ(
        tekst(QStringLiteral("SELECT BESCHRIJVING FROM LOKALITEIT WHERE NUMMER = 1 AND BEDRIJFNR = (SELECT "
                             "BEDRIJFID FROM BEDRIJF WHERE SUBJECTNR = :s)")),
        QStringLiteral("Zaal <1>"));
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
        TQueryHandle t = ander->OpenQuery(
            QStringLiteral(
                "SELECT VAN1, TOT1 FROM BEDRIJFOPTIJDEN WHERE DAG = 1 AND BEDRIJFNR = (SELECT BEDRIJFID "
                "FROM BEDRIJF WHERE SUBJECTNR = :s)"),
            {{QStringLiteral("s"), subject}});
        EXPECT_EQ(FormatDateTime(QStringLiteral("hh:nn"), FieldValueToDateTime(t->Value(0))),
                  QStringLiteral("10:00"));
        EXPECT_EQ(FormatDateTime(QStringLiteral("hh:nn"), FieldValueToDateTime(t->Value(1))),
                  QStringLiteral("18:30"));
    }
    // The message went to the peer, under its case.
    EXPECT_EQ(FZsDms->Aantal(QStringLiteral("voegZaakdocumentToe_Lk01")), 1);
    const auto docs = FZsDms->Documenten();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.first().Zaak, QStringLiteral("ZK-1"));
    EXPECT_TRUE(docs.first().Inhoud.contains("zakLk01"));
    EXPECT_FALSE(QFile::exists(FDir.filePath(QStringLiteral("aanvraagZK-1.xml"))));
}
