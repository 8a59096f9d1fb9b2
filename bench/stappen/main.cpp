// The step frame on the generated domain database (100,000 subjects) with one subject of 40
// processes over the 20 products of the overview: the first overview, a rebuild after one
// product's state changed, and a step's finish with five leaving edges. Goals: overview
// 100 ms, finish 50 ms. SQLite and, when the test server's address is set, PostgreSQL.
#include "bench/domain/BenchDatabase.h"
#include "common/Clock.h"
#include "common/qordblib.h"
#include "desk/main/fmBedrijfStappen.h"
#include "desk/main/uBedrijfStappenFinish.h"
#include "domain/dmData.h"
#include "enginebinding/dmXmlMotorHelper.h"
#include "tests/support/TestFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The order matters: the first product, 3, is the one whose state changes for the rebuild and
// whose process is finished. Its position also fixes the ids, because processes are numbered in
// the order of this list.
const int kProducts[] = {3, 1, 4, 17, 5, 19, 20, 22, 9, 27, 23, 24, 25, 26, 28, 29, 30, 32, 31, 33};
constexpr int kSubject = 90;
constexpr int kRuns = 20;

// Takes the vector by value, so the caller's order survives the sort. With an even count it
// returns the upper of the two middle values: for 20 runs that is index 10. The vector must hold
// at least one time.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Adds the bench subject, steps, edges and processes to the generated domain, then times in two
// loops: the first overview and its rebuild per new frame, and after that the finish of a step.
// The second loop resets process 900001 itself, so it does not depend on what the first one left.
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
    db.ExecuteSQLStatement(
        QStringLiteral("INSERT INTO SUBJECT (SUBJECTID, NAAM, GEBIEDNR) VALUES (%1, 'Bench', 1)")
            .arg(kSubject));
    // Step 100 is where the edges of all the bench processes end, and so the step that is finished
    // later. Step 101 is their start and also the target of the five leaving edges.
    db.ExecuteSQLStatement(
        QStringLiteral("INSERT INTO STEP (STEPID, CODE, DESCRIPTION, MODEL, WORKFLOW) VALUES "
                       "(100, 'b', 'Bench stap', 'bench', 'dh.mdlwf')"));
    db.ExecuteSQLStatement(
        QStringLiteral("INSERT INTO STEP (STEPID, CODE, DESCRIPTION, MODEL, WORKFLOW) VALUES "
                       "(101, 'c', 'Bench vervolg', 'bench2', 'dh.mdlwf')"));
    // Both counters are raised before use, so the first process and the first state are 900001 and
    // the last are 900040. They move together, so a state has the same number as its process.
    int proces = 900000, state = 900000;
    for (int p : kProducts) {
        // One edge per product, numbered 9000 plus the product: product 17 gets edge 9017 with
        // code 'b_9017'. The states below find their edge by the same sum.
        db.ExecuteSQLStatement(
            QStringLiteral("INSERT INTO EDGE (EDGEID, CODE, PROCESTYPENR, STARTSTEPNR, ENDSTEPNR, "
                           "DEADLINE, VERGUNNING, GROEP, COPYPROC) VALUES (%1, 'b_%1', %2, 101, "
                           "100, 5, 0, 0, 0)")
                .arg(9000 + p)
                .arg(p));
        // Two processes for each of the 20 products make the 40 of the overview. Product 3 comes
        // first and gets 900001 and 900002, product 1 gets 900003 and 900004.
        for (int k = 0; k < 2; ++k) {
            // DateTimeToSQL gets the database type because the date goes into the statement as
            // text, without quotes added here. The last two values go through one arg call, which
            // fills both places at once.
            db.ExecuteSQLStatement(
                QStringLiteral("INSERT INTO PROCES (PROCESID, SUBJECTNR, PRODUKTTYPENR, GROEPNR, "
                               "AANVRAAGDATUM, EINDTERMIJN) VALUES (%1, %2, %3, 0, %4, %5)")
                    .arg(++proces)
                    .arg(kSubject)
                    .arg(p)
                    .arg(DateTimeToSQL(Now() - 10, db.DatabaseType()),
                         DateTimeToSQL(Now() + 20, db.DatabaseType())));
            db.ExecuteSQLStatement(
                QStringLiteral("INSERT INTO STATE (STATEID, EDGENR, PROCESNR, ENTITY, DEADLINE) "
                               "VALUES (%1, %2, %3, %4, %5)")
                    .arg(++state)
                    .arg(9000 + p)
                    .arg(proces)
                    .arg(kSubject)
                    .arg(DateTimeToSQL(Now() + 5, db.DatabaseType())));
        }
    }
    // A second edge of product 3, for the rebuild after a change.
    db.ExecuteSQLStatement(
        QStringLiteral("INSERT INTO EDGE (EDGEID, CODE, PROCESTYPENR, STARTSTEPNR, ENDSTEPNR, "
                       "DEADLINE, VERGUNNING, GROEP, COPYPROC) VALUES (9100, 'b_x', 3, 101, 100, "
                       "5, 0, 0, 0)"));
    // Five leaving edges of the bench step, all without condition.
    for (int e = 0; e < 5; ++e)
        db.ExecuteSQLStatement(
            QStringLiteral("INSERT INTO EDGE (EDGEID, CODE, PROCESTYPENR, STARTSTEPNR, ENDSTEPNR, "
                           "DEADLINE, VERGUNNING, GROEP, COPYPROC) VALUES (%1, 'v_%1', 1, 100, "
                           "101, %2, 0, 0, 0)")
                .arg(9500 + e)
                .arg(e + 1));
    // Everything is committed before the data module and the frames start to work on this
    // connection.
    db.CommitRetaining();

    std::unique_ptr<TmodData> data(CreateDataModule<TmodData>(nullptr, &db));
    data->SetGebruikernummer(testsupport::fixture::Medewerker);
    data->SetAfdelingNR(testsupport::fixture::Afdeling);
    TmodXmlMotorHelper helper(nullptr, &db, data.get());
    std::vector<double> first, rebuild, finish;
    for (int run = 0; run < kRuns; ++run) {
        // The first figure covers building the frame, its size, Initialize and the first UpdateUI.
        // A new frame in each run keeps the overview of an earlier frame out of the measurement.
        QElapsedTimer t;
        t.start();
        auto frame = std::make_unique<TsfmBedrijfStappen>(*data, helper);
        frame->resize(760, 460);
        frame->SetSubjectID(kSubject);
        frame->Initialize();
        frame->UpdateUI(-1);
        first.push_back(t.nsecsElapsed() / 1e6);
        // Moves the state of the first process to the other edge of product 3, outside the
        // measured time. Even runs choose 9100 and odd runs 9003; since the state starts on 9003,
        // every run makes a real change for the rebuild to pick up.
        db.ExecuteSQLStatement(QStringLiteral("UPDATE STATE SET EDGENR = %1 WHERE STATEID = 900001")
                                   .arg(run % 2 == 0 ? 9100 : 9003));
        t.restart();
        frame->UpdateUI(-1);
        rebuild.push_back(t.nsecsElapsed() / 1e6);
        frame->Finalize();
    }
    TBedrijfStappenFinish f(*data);
    for (int run = 0; run < kRuns; ++run) {
        // Finishing a step may change the states of the process, so each run first removes them
        // and gives the process one state on edge 9003 again. The new state has a number of its
        // own, 950000 plus the run.
        db.ExecuteSQLStatement(QStringLiteral("DELETE FROM STATE WHERE PROCESNR = 900001"));
        db.ExecuteSQLStatement(
            QStringLiteral("INSERT INTO STATE (STATEID, EDGENR, PROCESNR, ENTITY) VALUES (%1, %2, "
                           "900001, %3)")
                .arg(950000 + run)
                .arg(9000 + kProducts[0])
                .arg(kSubject));
        // Commits the reset before the timer starts, so that its cost does not end up in the
        // finish.
        db.CommitRetaining();
        // The context has to agree with the rows above: process 900001 belongs to product 3, and
        // its state lies on edge 9003, which ends in step 100.
        TStapContext c;
        c.SubjectID = kSubject;
        c.ProcesID = 900001;
        c.StepID = 100;
        c.ProduktTypeNr = kProducts[0];
        c.GebiedID = 1;
        c.GebruikerNummer = testsupport::fixture::Medewerker;
        c.GebruikerNaam = QStringLiteral("Medewerker");
        TStapUitkomst u;
        u.WorkFlowResult = QStringLiteral("ok");
        QElapsedTimer t;
        t.start();
        f.FinishStep(c, u);
        finish.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("%s\n", name);
    std::printf("  %-52s %8.1f ms (goal 100)\n", "overview, 40 processes over 20 products (median)",
                Median(first));
    std::printf("  %-52s %8.1f ms\n", "rebuild after one product changed (median)", Median(rebuild));
    std::printf("  %-52s %8.1f ms (goal 50)\n", "finish with five leaving edges (median)", Median(finish));
}

} // namespace

int main(int argc, char** argv)
{
    // Qt reads this variable when the application object is built, so it must be set before that.
    // The frames then need no display, whatever the environment said before.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    Measure(dbSQLite);
    Measure(dbPostgreSQL);
    return 0;
}
