// Prints how fast the workflow script loads (10,000 insert lines, lines per second) and how
// long the schema check of an up-to-date database takes, on SQLite and, when the test
// server's address is set, on PostgreSQL.
#include "common/UserInteraction.h"
#include "common/uLog.h"
#include "database/uCreateSchema.h"
#include "database/uSchemaRows.h"
#include "database/uSchemaUpgrade.h"
#include "tests/support/TestDatabase.h"
#include "tools/update/uWorkflowScript.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

namespace {

const int Lines = 10000;
const int Runs = 5;

// Works through one backend on a single database: the schema is created once, the script is loaded
// Runs times, and then the schema check is timed Runs times. A backend that is not available
// prints its reason and returns, so main can call this for both without asking first.
void Measure(TDbBackend backend)
{
    const char* name = backend == dbSQLite ? "SQLite" : "PostgreSQL";
    testsupport::TTestDatabase test(backend);
    if (!test.Available()) {
        std::printf("%-10s  not available: %s\n", name, qPrintable(test.Problem()));
        return;
    }
    auto db = test.Connect();
    TSchemaAdministrator admin;
    admin.PasswordHash = SchemaStoredPassword(QStringLiteral("bench"));
    CreateSchema(*db, admin);
    // Without a version row the loader asks nothing.
    db->ExecuteSQLStatement(QStringLiteral("DELETE FROM JOVERSIE"));
    db->CommitRetaining();

    // Each description holds a semicolon inside its quotes, so the loader can't end a statement at
    // the first semicolon it meets. The ids run from 1000 to 10999; i = 0 gives step 1000 with
    // code 'stap_1000'.
    QByteArray script;
    for (int i = 0; i < Lines; ++i)
        script +=
            QStringLiteral("insert into STEP (STEPID, CODE, DESCRIPTION, WORKFLOW) values (%1, 'stap_%1', "
                           "'Stap %1; van de workflow', 'wf');\n")
                .arg(1000 + i)
                .toLatin1();
    const QString path = test.TempPath() + QStringLiteral("/bench.sql");
    testsupport::WriteFileBytes(path, script);

    double best = 1e9;
    for (int run = 0; run < Runs; ++run) {
        // Clears the rows of the previous run, before the timer starts, so that each run inserts
        // the same ids into a table without them.
        db->ExecuteSQLStatement(QStringLiteral("DELETE FROM STEP WHERE STEPID >= 1000"));
        db->CommitRetaining();
        QElapsedTimer timer;
        timer.start();
        const TWorkflowScriptResult r =
            LoadWorkflowScript(*db, path, [](const QString& line) { Log().AddLog(ltStandard, line); });
        best = std::min(best, timer.nsecsElapsed() / 1e6);
        if (r.Outcome != wsLoaded)
            std::printf("%-10s  script not loaded: %s\n", name, qPrintable(r.Message));
    }
    // The best time is in milliseconds, hence the division by 1000: 500 ms would print as 20000
    // lines/s.
    std::printf("%-10s  workflow script  %d lines  best %.0f ms  %.0f lines/s\n", name, Lines, best,
                Lines / (best / 1000));

    // Puts back the version row that was deleted for the loader; the check below is expected to
    // report ssComplete.
    for (const QString& s : SchemaInsertStatements(SchemaVersionRow()))
        db->ExecuteSQLStatement(s);
    db->CommitRetaining();
    double check = 1e9;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const TSchemaCheck c = CheckSchema(*db);
        check = std::min(check, timer.nsecsElapsed() / 1e6);
        if (c.State != ssComplete)
            std::printf("%-10s  schema not complete (%d)\n", name, int(c.State));
    }
    std::printf("%-10s  schema check     best %.1f ms\n", name, check);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The log as the setup tool has it: standard lines to a file.
    Log().SetPath(QDir::tempPath());
    // The loader's callback writes its lines as ltStandard, which is among the types switched on
    // here, so logging counts in the measured load time.
    Log().SetLogName(QStringLiteral("bench_setup.log"));
    Log().SetLogTypes(TLogTypes{ltStandard, ltError, ltDebug, ltEngine});
    for (TDbBackend backend : {dbSQLite, dbPostgreSQL})
        Measure(backend);
    return 0;
}
