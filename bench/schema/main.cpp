// Prints how long a fresh database takes: the schema alone and the schema with the test
// fixture, on SQLite and, when the test server's address is set, on PostgreSQL.
#include "database/uCreateSchema.h"
#include "tests/support/TestFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

namespace {

const int Runs = 5;

struct TTimes {
    double Best = 1e9;
    double Total = 0;
    void Add(double ms)
    {
        Best = std::min(Best, ms);
        Total += ms;
    }
};

void Measure(TDbBackend backend)
{
    const char* name = backend == dbSQLite ? "SQLite" : "PostgreSQL";
    TTimes schema;
    TTimes fixture;
    for (int run = 0; run < Runs; ++run) {
        for (bool withFixture : {false, true}) {
            testsupport::TTestDatabase test(backend);
            if (!test.Available()) {
                std::printf("%-10s  not available: %s\n", name, qPrintable(test.Problem()));
                return;
            }
            auto db = test.Connect();
            QElapsedTimer timer;
            timer.start();
            if (withFixture) {
                testsupport::FillFixture(*db);
            } else {
                TSchemaAdministrator admin;
                admin.Password = QStringLiteral("bench-wachtwoord");
                CreateSchema(*db, admin);
            }
            (withFixture ? fixture : schema).Add(timer.nsecsElapsed() / 1e6);
        }
    }
    // What a test gets after the first fixture database of its program: on PostgreSQL a
    // copy of that database as template, on SQLite the same statements again.
    TTimes further;
    {
        testsupport::TTestDatabase source(backend);
        auto db = source.Connect();
        testsupport::FillFixture(*db);
        db->DisConnect();
        for (int run = 0; run < Runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            if (backend == dbPostgreSQL) {
                testsupport::TTestDatabase copy(backend, source.Location());
                auto connected = copy.Connect();
            } else {
                testsupport::TTestDatabase fresh(backend);
                testsupport::FillFixture(*fresh.Connect());
            }
            further.Add(timer.nsecsElapsed() / 1e6);
        }
    }
    std::printf("%s\n"
                "  schema, with the administrator's password hash   best %7.1f ms  mean %7.1f ms\n"
                "  schema and fixture, hashes made once per program  best %7.1f ms  mean %7.1f ms\n"
                "  a further fixture database for a test             best %7.1f ms  mean %7.1f ms\n",
                name, schema.Best, schema.Total / Runs, fixture.Best, fixture.Total / Runs, further.Best,
                further.Total / Runs);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("Fresh database, %d runs each (goal on SQLite: under 2000 ms)\n", Runs);
    Measure(dbSQLite);
    Measure(dbPostgreSQL);
    return 0;
}
