// Prints how long each tray list of the main window takes, in milliseconds, on the generated
// database of 100,000 subjects and 300,000 processes with their states: opening the list's
// query with all its rows and emptying the temporary tables afterwards, as the main window
// does on each click; and the lock and release of a whole subject. SQLite and, when the test
// server's address is set, PostgreSQL. Goal: every tray list under 100 ms.
#include "bench/domain/BenchDatabase.h"
#include "bench/domain/BenchTrays.h"
#include "domain/dmData.h"
#include "tests/support/TestFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace testsupport;

struct TMeting {
    double Ms;
    int Rows;
};

TMeting Tray(TmodData& mod, const std::function<QString()>& list)
{
    std::vector<double> times;
    int rows = 0;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        try {
            TQueryHandle q = mod.Db().OpenQuery(list());
            rows = q->RecordCount();
        } catch (...) {
            mod.ClearGTTs();
            throw;
        }
        mod.ClearGTTs();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], rows};
}

void Measure(TDbBackend backend)
{
    const char* name = backend == dbSQLite ? "SQLite" : "PostgreSQL";
    TFixtureDatabase fix(backend);
    if (!fix.Available()) {
        std::printf("%-10s  not available: %s\n", name, qPrintable(fix.Problem()));
        return;
    }
    QElapsedTimer timer;
    timer.start();
    GenerateBenchDomain(fix.Db());
    BenchTrayWorkload(fix.Db());
    std::printf("%s (generated in %.1f s; median of 7 runs, rows returned)\n", name,
                timer.nsecsElapsed() / 1e9);
    TmodData mod(nullptr, &fix.Db());
    mod.DataModuleCreate();
    mod.SetGebruikernummer(fixture::Medewerker);
    mod.SetAfdelingNR(fixture::Afdeling);
    TCurrentProduktTypes types;
    for (int t : {1, 2, 3})
        types.Include(static_cast<TCurrentProduktType>(t));
    mod.SetCurrentProduktType(types);
    bool slow = false;
    const auto report = [&](const char* what, const std::function<QString()>& list) {
        std::fprintf(stderr, "%s...\n", what);
        const TMeting m = Tray(mod, list);
        slow = slow || m.Ms >= 100;
        std::printf("  %-44s %8.1f ms %7d rows\n", what, m.Ms, m.Rows);
    };
    for (bool alle : {false, true}) {
        mod.SetShowAllBedrijven(alle);
        std::printf(" %s\n", alle ? "show all" : "own processes");
        report("state list 1 (Aanvraag)",
               [&] { return mod.ActivateBedrijfStatusList(fixture::StateListAanvraag); });
        report("state list 9 (Weigeren)",
               [&] { return mod.ActivateBedrijfStatusList(fixture::StateListWeigeren); });
        mod.SetFilterInStatusBak(true);
        report("state list 1, selected product types",
               [&] { return mod.ActivateBedrijfStatusList(fixture::StateListAanvraag); });
        mod.SetFilterInStatusBak(false);
        report("991 subjects without a permit", [&] { return mod.ActivateSubjectLijst(false); });
        report("992 subjects with a permit", [&] { return mod.ActivateSubjectLijst(true); });
        report("993 running cases", [&] { return mod.ActivateLopendeZakenLijst(); });
        report("994 outside sources", [&] { return mod.ActivateExterneBron(); });
    }
    std::vector<double> locks;
    for (int i = 0; i < 50; ++i) {
        const int subject = 1000 + 1 + i * 1999 % BenchSubjects;
        QString other;
        QElapsedTimer t;
        t.start();
        mod.LockSubject(subject, other);
        mod.UnLockSubject(subject, false);
        locks.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(locks.begin(), locks.end());
    std::printf("  %-44s %8.1f ms\n", "LockSubject + UnLockSubject (3 processes)", locks[locks.size() / 2]);
    std::printf("  %s\n",
                slow ? "GOAL MISSED: a tray list took 100 ms or more" : "every tray list under 100 ms");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // An argument "sqlite" or "postgresql" measures that backend alone.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLower() : QString();
    if (only.isEmpty() || only == QLatin1String("sqlite"))
        Measure(dbSQLite);
    if (only.isEmpty() || only == QLatin1String("postgresql"))
        Measure(dbPostgreSQL);
    return 0;
}
