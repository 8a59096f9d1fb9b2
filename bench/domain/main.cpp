// Prints operations per second of the domain module on a generated database of 100,000
// subjects and 300,000 processes with states: reference look-ups, a lock and unlock, and a
// case deletion, on SQLite and, when the test server's address is set, on PostgreSQL.
#include "bench/domain/BenchDatabase.h"
#include "domain/dmDataParent.h"
#include "tests/support/TestFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>

namespace {

void Rate(const char* what, int count, const std::function<void(int)>& op)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i)
        op(i);
    const double s = timer.nsecsElapsed() / 1e9;
    std::printf("  %-40s %9.0f ops/s\n", what, count / s);
}

void Measure(TDbBackend backend)
{
    const char* name = backend == dbSQLite ? "SQLite" : "PostgreSQL";
    testsupport::TFixtureDatabase fix(backend);
    if (!fix.Available()) {
        std::printf("%-10s  not available: %s\n", name, qPrintable(fix.Problem()));
        return;
    }
    QElapsedTimer timer;
    timer.start();
    GenerateBenchDomain(fix.Db());
    std::printf("%s (generated in %.1f s)\n", name, timer.nsecsElapsed() / 1e9);
    TmodDataParent mod(nullptr, &fix.Db());
    mod.DataModuleCreate();
    mod.SetGebruikernummer(testsupport::fixture::Medewerker);
    Rate("GetProduktType (cached)", 200000, [&](int i) { mod.GetProduktType(i % 34); });
    Rate("GetGebiedID of a subject", 5000, [&](int i) { mod.GetGebiedID(1000 + i * 17 % BenchSubjects); });
    Rate("GetProcesID of a subject", 5000,
         [&](int i) { mod.GetProcesID(1000 + i * 13 % BenchSubjects, 1, 0, true); });
    Rate("LockProces + UnLockProces + commit", 2000, [&](int i) {
        QString holder;
        const int proces = 1001 + i * 7919 % BenchProcesses;
        mod.LockProces(proces, holder);
        mod.UnLockProces(proces);
        fix.Db().CommitRetaining();
    });
    Rate("DeleteZaak with commit", BenchCases, [&](int i) { mod.DeleteZaak(1001 + i, true); });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Measure(dbSQLite);
    Measure(dbPostgreSQL);
    return 0;
}
