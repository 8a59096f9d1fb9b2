// Prints tags per second of the tag translator over a template of 300 tags of mixed entities
// (30 kinds, ten times each) on the fixture database, on SQLite and, when the test server's
// address is set, on PostgreSQL. Goal: the 300 tags in under 200 ms on each.
#include "desk/documents/uTekstTranslator.h"
#include "domain/dmDataParent.h"
#include "tests/support/TestFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

const char* const Tags[] = {
    "bedrijf.naam",
    "bedrijf.straat",
    "bedrijf.fav_postcode",
    "Bedrijf.plaats",
    "bedrijf.kvkinschrijfdatum",
    "subject.naam",
    "bedrijf.aantekening.bijzonderheden",
    "bedrijf.kix",
    "proces.registratienummer",
    "proces.aanvraagdatum",
    "gebruiker.naam",
    "gebruiker.afdeling",
    "vergunning.registratienummer.3",
    "persoon.achternaam.0",
    "persoon.totaal",
    "aanvrager.voornaam",
    "lokaliteit.totaal",
    "lokaliteit.oppervlakte.0",
    "politieteam.regio",
    "leges.drankhoreca.nieuw",
    "leges.huidig.waarde",
    "instelling.datumformaat",
    "jov.datum",
    "controle.controleur",
    "openingstijden.maandag.van1",
    "extrainfo.soort_horeca",
    "automaat.totaal",
    "interproces.ex_regnr",
    "hoofdevenement.naam",
    "lt",
};
const int Repeats = 10;
const int Rounds = 5;

void Measure(TDbBackend backend)
{
    const char* name = backend == dbSQLite ? "SQLite" : "PostgreSQL";
    testsupport::TFixtureDatabase fix(backend);
    if (!fix.Available()) {
        std::printf("%-10s  not available: %s\n", name, qPrintable(fix.Problem()));
        return;
    }
    TYolDatabase& db = fix.Db();
    db.ExecuteSQLStatement(
        QStringLiteral("INSERT INTO LEGESW (LEGESWID, PRODUKTTYPENR, SOORTLEGES, GEBIEDNR, WAARDE) "
                       "VALUES (1, 1, 0, 1, 1250)"));
    db.ExecuteSQLStatement(
        QStringLiteral("INSERT INTO AANTEKENING (AANTEKENINGID, SUBJECTNR, NAAM, AANTEKENING) "
                       "VALUES (1, 1, 'bijzonderheden', 'Geen')"));
    db.CommitRetaining();
    TmodDataParent mod(nullptr, &db);
    mod.DataModuleCreate();
    mod.SetGebruikernummer(testsupport::fixture::Medewerker);
    mod.SetProductTypeNR(1);

    double best = 1e9;
    int count = 0;
    QString value;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        count = 0;
        for (int r = 0; r < Repeats; ++r)
            for (const char* tag : Tags) {
                TranslateTag(mod, -1, testsupport::fixture::Bedrijf, testsupport::fixture::SubjectBedrijf,
                             value, false, nullptr, QString::fromLatin1(tag),
                             testsupport::fixture::GebiedCentrum, testsupport::fixture::ProcesLopend);
                ++count;
            }
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    if (qEnvironmentVariableIsSet("BENCH_PER_TAG"))
        for (const char* tag : Tags) {
            QElapsedTimer t;
            t.start();
            for (int r = 0; r < 20; ++r)
                TranslateTag(mod, -1, testsupport::fixture::Bedrijf, testsupport::fixture::SubjectBedrijf,
                             value, false, nullptr, QString::fromLatin1(tag),
                             testsupport::fixture::GebiedCentrum, testsupport::fixture::ProcesLopend);
            std::printf("  %-40s %8.3f ms\n", tag, t.nsecsElapsed() / 1e6 / 20);
        }
    std::printf("%-10s  %d tags in %7.1f ms (best of %d)  %9.0f tags/s  goal < 200 ms: %s\n", name, count,
                best, Rounds, count / (best / 1000.0), best < 200 ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Measure(dbSQLite);
    Measure(dbPostgreSQL);
    return 0;
}
