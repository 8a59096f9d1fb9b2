// Prints how long the application intake takes without its window, in milliseconds (median of
// five runs, each undone afterwards), on the generated domain database (100,000 subjects):
// VerwerkAanvraag of the fixture's company with five products, interactive and in front-office
// mode, and Initialize of a subject with 40 processes. SQLite and, when the test server's
// address is set, PostgreSQL. Goals: processing under 100 ms, loading under 50 ms.
#include "bench/domain/BenchDatabase.h"
#include "desk/subjects/intake/dmAanvraag.h"
#include "domain/dmData.h"
#include "tests/desk/subjects/intake/AanvraagWorkflow.h"
#include "tests/support/TestFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int Processen = 40;

double Median(const std::function<void()>& Work, int Runs = 5)
{
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer t;
        t.start();
        Work();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void Measure(TDbBackend backend)
{
    const char* name = backend == dbSQLite ? "SQLite" : "PostgreSQL";
    testsupport::TFixtureDatabase fix(backend);
    if (!fix.Available()) {
        std::printf("%-10s  not available: %s\n", name, qPrintable(fix.Problem()));
        return;
    }
    TYolDatabase& db = fix.Db();
    GenerateBenchDomain(db);
    AanvraagWorkflow(db);
    // Subject 1000 + 1 gets 40 processes of its own, each on a running edge.
    db.ExecuteSQLStatement(
        QStringLiteral("INSERT INTO BEDRIJF (BEDRIJFID, SUBJECTNR, NAAM, STRAATNAAM, STRAATNUMMER) "
                       "VALUES (5000, 1001, 'Veel processen', 'Lang', 1)"));
    db.ExecuteSQLStatement(
        QStringLiteral("INSERT INTO PROCES (PROCESID, SUBJECTNR, PRODUKTTYPENR, GROEPNR) ") +
        BenchNumbers(Processen) + QStringLiteral("SELECT 900000 + I, 1001, 1 + I % 33, 0 FROM N"));
    db.ExecuteSQLStatement(QStringLiteral("INSERT INTO STATE (STATEID, PROCESNR, EDGENR, ENTITY) ") +
                           BenchNumbers(Processen) +
                           QStringLiteral("SELECT 900000 + I, 900000 + I, 3, 1001 FROM N"));
    db.CommitRetaining();

    std::unique_ptr<TmodData> data(CreateDataModule<TmodData>(nullptr, &db));
    data->SetGebruikernummer(testsupport::fixture::Medewerker);
    data->SetAfdelingNR(testsupport::fixture::Afdeling);

    const auto verwerk = [&](bool frontOffice) {
        TmodAanvraag a(*data);
        a.NavRequestFrontOffice = frontOffice;
        a.Initialize();
        a.txtHandelsNaam.Text = QStringLiteral("Café De Hoek");
        a.txtStraatNaam.Text = QStringLiteral("Markt");
        a.txtStraatNummer.Text = QStringLiteral("1");
        a.VmrkZaaksleutel = QStringLiteral("FO-BENCH");
        for (TAanvraagVinkje* v : {&a.chkAanwezigheid, &a.chkVoorlopigeVergunning, &a.chkSeksInrichting,
                                   &a.chkSpeelautomatenhal, &a.chkCoffeeshop})
            v->Checked = true;
        a.Refresh();
        QElapsedTimer t;
        t.start();
        a.VerwerkAanvraag();
        const double ms = t.nsecsElapsed() / 1e6;
        db.RollbackRetaining();
        return ms;
    };
    std::vector<double> interactief, frontOffice;
    for (int i = 0; i < 5; ++i) {
        interactief.push_back(verwerk(false));
        frontOffice.push_back(verwerk(true));
    }
    std::sort(interactief.begin(), interactief.end());
    std::sort(frontOffice.begin(), frontOffice.end());
    const double laden = Median([&] {
        TmodAanvraag a(*data);
        a.SubjectId = 1001;
        a.Initialize();
    });
    std::printf(
        "%-10s  VerwerkAanvraag, 5 products: interactive %7.1f ms, front office %7.1f ms (goal < 100)\n",
        name, interactief[2], frontOffice[2]);
    std::printf("%-10s  Initialize, %d processes: %7.1f ms (goal < 50)\n", name, Processen, laden);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    Measure(dbSQLite);
    Measure(dbPostgreSQL);
    return 0;
}
