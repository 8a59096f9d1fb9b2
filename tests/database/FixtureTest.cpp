// The test fixture on both backends: its named rows are where the names say, the
// sequences go on after them, and its dates compare in SQL as the programs write them.
#include "common/qordblib.h"
#include "common/uPasswordHash.h"
#include "tests/support/TestFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace testsupport;

// Each test gets a fixture database of its own on each backend, so tests may add rows and draw
// sequence numbers without upsetting the others.
class Fixture : public ::testing::TestWithParam<TDbBackend> {
protected:
    void SetUp() override
    {
        FFixture = std::make_unique<TFixtureDatabase>(GetParam());
        JOVIK_REQUIRE_DATABASE(*FFixture);
    }
    TYolDatabase& Db() { return FFixture->Db(); }
    // The text goes straight after FROM, so it may be a table name alone or a table with a WHERE
    // clause.
    int Count(const QString& what) { return Db().CountRecord("SELECT COUNT(*) FROM " + what); }
    QString Text(const QString& query) { return Db().GetText(query); }

    std::unique_ptr<TFixtureDatabase> FFixture;
};

TEST_P(Fixture, HoldsTheNamedRows)
{
    EXPECT_EQ(Count("GEBIED"), 2);
    // Area 2 has its own copy of every setting, with one value of its own.
    EXPECT_EQ(Count(QStringLiteral("GEBIEDINST WHERE GEBIEDNR = %1").arg(fixture::GebiedNoord)),
              Count("GEBIEDINST WHERE GEBIEDNR = 1"));
    const QString toonAlle =
        "SELECT G.WAARDE FROM GEBIEDINST G, INSTELLING I WHERE G.INSTELLINGNR = I.INSTELLINGID "
        "AND I.NAAM = 'toon_alle_bedrijven' AND G.GEBIEDNR = %1";
    // The same setting differs per area, so a query that forgets the area number can be noticed.
    EXPECT_EQ(Text(toonAlle.arg(fixture::GebiedNoord)), "ja");
    EXPECT_EQ(Text(toonAlle.arg(fixture::GebiedCentrum)), "nee");

    EXPECT_EQ(Count(QStringLiteral("GEBRUIKERRECHTEN WHERE GEBRUIKERNR = %1 AND STATUS = 1")
                        .arg(fixture::Medewerker)),
              4);
    // No STATUS condition here: this user has no rights rows at all, not merely none with status
    // 1.
    EXPECT_EQ(Count(QStringLiteral("GEBRUIKERRECHTEN WHERE GEBRUIKERNR = %1").arg(fixture::Inkijker)), 0);
    // The stored password goes through CheckPassword() instead of being compared as text.
    EXPECT_TRUE(CheckPassword(fixture::MedewerkerWachtwoord,
                              Text(QStringLiteral("SELECT PASWOORD FROM GEBRUIKER WHERE GEBRUIKERID = %1")
                                       .arg(fixture::Medewerker))));
    EXPECT_TRUE(CheckPassword(fixture::BeheerderWachtwoord,
                              Text(QStringLiteral("SELECT PASWOORD FROM GEBRUIKER WHERE INLOGNAAM = '%1'")
                                       .arg(fixture::BeheerderInlog))));

    EXPECT_EQ(Text(QStringLiteral("SELECT NAAM FROM BEDRIJF WHERE BEDRIJFID = %1").arg(fixture::Bedrijf)),
              QStringLiteral("Café De Hoek"));
    EXPECT_EQ(Count(QStringLiteral("LOKALITEIT WHERE BEDRIJFNR = %1").arg(fixture::Bedrijf)), 1);
    EXPECT_EQ(Count(QStringLiteral("ROLPERSOON WHERE PERSOONNR = %1").arg(fixture::Persoon)), 2);
    EXPECT_EQ(Count(QStringLiteral("SUBPERSOON WHERE SUBJECTNR = %1").arg(fixture::SubjectPersoon)), 1);

    // The running process stands on one open edge; the finished one on none.
    EXPECT_EQ(
        Db().GetInteger(QStringLiteral("SELECT EDGENR FROM STATE WHERE PROCESNR = %1 AND EXECUTED IS NULL")
                            .arg(fixture::ProcesLopend),
                        -1),
        fixture::EdgeBesluiten);
    // Not just no open row: a finished process has no STATE rows whatever.
    EXPECT_EQ(Count(QStringLiteral("STATE WHERE PROCESNR = %1").arg(fixture::ProcesAfgerond)), 0);
    EXPECT_EQ(Count("ZAAK WHERE BESLUITDD IS NULL"), 1);
    EXPECT_EQ(Count(QStringLiteral("EDGE WHERE STARTSTEPNR IS NULL AND CODE = 'edge_dh_aanvraag'")), 1);
}

TEST_P(Fixture, SequencesGoOnAfterItsRows)
{
    // GetAnyID() draws a number, so the first draw must be one past the highest named row; a lower
    // one would collide with an existing key.
    EXPECT_EQ(Db().GetAnyID("GEN_SUBJECTID"), fixture::SubjectPersoon + 1);
    EXPECT_EQ(Db().GetAnyID("GEN_GEBRUIKERID"), fixture::Inkijker + 1);
    EXPECT_EQ(Db().GetAnyID("GEN_STATEID"), fixture::StateBesluiten + 1);
    EXPECT_EQ(Db().GetAnyID("GEN_GEBIEDID"), fixture::GebiedNoord + 1);
}

TEST_P(Fixture, DatesCompareAsTheProgramsWriteThem)
{
    // The date becomes a piece of SQL text, the same call for both backends. One deadline lies
    // before 1 April and one on or after it, so a comparison that always or never holds fails one
    // of the two counts.
    const QString before = DateTimeToSQL(EncodeDateTime(2024, 4, 1, 0, 0, 0, 0), dtOracle);
    EXPECT_EQ(Count("STATE WHERE DEADLINE < " + before), 1);
    EXPECT_EQ(Count("STATE WHERE DEADLINE >= " + before), 1);
    // The limit has a time of 8:59, so the time of day takes part in the comparison too.
    EXPECT_EQ(
        Count("ZAAK WHERE AANVRAAGDD > " + DateTimeToSQL(EncodeDateTime(2024, 3, 1, 8, 59, 0, 0), dtOracle)),
        1);
}

TEST_P(Fixture, EachFixtureIsADatabaseOfItsOwn)
{
    // Lives alongside the fixture from SetUp(), on the same backend.
    TFixtureDatabase second(GetParam());
    // SetUp() only checked its own fixture, so this one needs its own check before use.
    ASSERT_TRUE(second.Available()) << second.Problem().toStdString();
    Db().ExecuteSQLStatement("INSERT INTO GEBIED (GEBIEDID, BESCHRIJVING) VALUES (3, 'Zuid')");
    // Without the commit another connection could not see the row anyway, and the count of 2 below
    // would prove nothing.
    Db().CommitRetaining();
    EXPECT_EQ(Count("GEBIED"), 3);
    EXPECT_EQ(second.Db().CountRecord("SELECT COUNT(*) FROM GEBIED"), 2);
    // The copy has its own session objects and sequences that go on after the named rows.
    EXPECT_EQ(second.Db().CountRecord("SELECT COUNT(*) FROM GTT_NR1"), 0);
    // Drawn from the copy itself, so its sequences have to be set past the named rows as well.
    EXPECT_EQ(second.Db().GetAnyID("GEN_ZAAKID"), fixture::ZaakAfgerond + 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, Fixture, ::testing::ValuesIn(AllBackends()), BackendNamePrinter());

} // namespace
