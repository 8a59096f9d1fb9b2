// Prints, on the generated domain database (SQLite and, when the test server's address is
// set, PostgreSQL): the case list frame over a subject with 200 cases and over 50 history
// entries, the process start check per Squit XO case, and the process-type page's load and
// write over 300 start edges that switch 10,000 waiting processes back on.
#include "bench/domain/BenchDatabase.h"
#include "common/UserInteraction.h"
#include "desk/main/fmZaakOverzicht.h"
#include "desk/main/uManageProces.h"
#include "desk/main/workflow/uStartZaak.h"
#include "domain/dmData.h"
#include "tests/support/TestFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <cstdio>

namespace {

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
    // The generated states carry ids the state sequence has not reached; these figures need none.
    db.ExecuteSQLStatement(QStringLiteral("DELETE FROM STATE WHERE STATEID >= 1000"));
    // 200 cases of subject 1001, and 50 enforcement cases for each of 50 subjects.
    db.ExecuteSQLStatement(QStringLiteral("INSERT INTO ZAAK (ZAAKID, SUBJECTNR, PRODUKTTYPENR, BESLUITDD) ") +
                           BenchNumbers(200) +
                           QStringLiteral("SELECT 100000 + I, 1001, 1, CASE WHEN I % 4 = 0 THEN NULL ELSE "
                                          "CURRENT_DATE END FROM N"));
    db.ExecuteSQLStatement(QStringLiteral("INSERT INTO ZAAK (ZAAKID, SUBJECTNR, PRODUKTTYPENR, BESLUITDD) ") +
                           BenchNumbers(2500) +
                           QStringLiteral("SELECT 200000 + I, 2000 + I % 50, 19, CURRENT_DATE FROM N"));
    // 300 start edges of product types 5 to 304, switched off; 10,000 processes to wait on them.
    db.ExecuteSQLStatement(
        QStringLiteral("INSERT INTO STEP (STEPID, CODE, DESCRIPTION) VALUES (500, 'b', 'Bench')"));
    db.ExecuteSQLStatement(
        QStringLiteral("INSERT INTO EDGE (EDGEID, CODE, PROCESTYPENR, STARTSTEPNR, ENDSTEPNR, "
                       "GROEP) ") +
        BenchNumbers(300) + QStringLiteral("SELECT 5000 + I, 'bench_' || I, 4 + I, 0, 500, 0 FROM N"));
    db.ExecuteSQLStatement(
        QStringLiteral("INSERT INTO PROCES (PROCESID, SUBJECTNR, PRODUKTTYPENR, GROEPNR) ") +
        BenchNumbers(10000) + QStringLiteral("SELECT 600000 + I, 1000 + I, 5 + I % 300, 0 FROM N"));
    db.ExecuteSQLStatement(QStringLiteral("UPDATE PROCES SET LOCKED_BY = -1"));
    db.CommitRetaining();

    std::unique_ptr<TmodData> data(CreateDataModule<TmodData>(nullptr, &db));
    data->SetGebruikernummer(testsupport::fixture::Medewerker);
    QElapsedTimer t;

    TsfmZaakOverzicht frame(*data);
    frame.SetSubjectID(1001);
    t.start();
    frame.UpdateUI(zotSubject);
    std::printf("%-10s  cases of a subject (%d rows): %lld ms\n", name, frame.lstvZaak().topLevelItemCount(),
                static_cast<long long>(t.elapsed()));
    QList<TSubjectHistorie> historie;
    for (int i = 0; i < 50; ++i)
        historie.append({2000 + i, QString(), i % 2 ? EncodeDate(2000, 1, 1) : 0, 0, false});
    QList<const TSubjectHistorie*> lijst;
    for (const TSubjectHistorie& h : historie)
        lijst.append(&h);
    frame.SetSubjectList(lijst);
    t.restart();
    frame.UpdateUI(zotHandhaving);
    std::printf("%-10s  50 history entries (%d rows): %lld ms\n", name, frame.lstvZaak().topLevelItemCount(),
                static_cast<long long>(t.elapsed()));

    TfrmStartZaak start(*data);
    const int keer = 20;
    t.restart();
    for (int i = 0; i < keer; ++i)
        start.CheckProces(true, 1, 7000 + i, 50000 + i, QStringLiteral("edge_dh_aanvraag"), QString(),
                          EncodeDate(2024, 6, 1));
    std::printf("%-10s  CheckProces: %.1f ms per case\n", name, double(t.elapsed()) / keer);
    db.Rollback();

    TManageProces m(*data);
    t.restart();
    m.Initialize();
    std::printf("%-10s  Initialize (%lld rows): %lld ms\n", name, static_cast<long long>(m.Rijen().size()),
                static_cast<long long>(t.elapsed()));
    for (TProcesRij& r : m.Rijen())
        if (r.Code.startsWith(QLatin1String("bench_")))
            r.Aan = true;
    t.restart();
    m.Write();
    std::printf("%-10s  Write (%d states set): %lld ms\n", name,
                db.GetInteger(
                    QStringLiteral("SELECT COUNT(*) FROM STATE WHERE EDGENR > 5000 AND EDGENR <= 5300"), -1),
                static_cast<long long>(t.elapsed()));
    db.Rollback();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    auto user = std::make_shared<THeadlessUserInteraction>();
    user->SetLogSink([](const QString&) {});
    SetUserInteraction(user);
    Measure(dbSQLite);
    Measure(dbPostgreSQL);
    SetUserInteraction(nullptr);
    return 0;
}
