// Prints operations per second of the domain module on a generated database of 100,000
// subjects and 300,000 processes with states: reference look-ups, a lock and unlock, and a
// case deletion, on SQLite and, when the test server's address is set, on PostgreSQL.
#include "domain/dmDataParent.h"
#include "tests/support/TestFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>

namespace {

const int Subjects = 100000;
const int Processes = 300000;
const int Cases = 1000;

QString Numbers(int count)
{
    return QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1) ")
        .arg(count);
}

void Generate(TYolDatabase& db)
{
    db.ExecuteSQLStatement(QStringLiteral("INSERT INTO SUBJECT (SUBJECTID, NAAM, GEBIEDNR) ") +
                           Numbers(Subjects) + QStringLiteral("SELECT 1000 + I, 'Subject ' || I, 1 FROM N"));
    db.ExecuteSQLStatement(
        QStringLiteral("INSERT INTO PROCES (PROCESID, SUBJECTNR, PRODUKTTYPENR, GROEPNR) ") +
        Numbers(Processes) + QStringLiteral("SELECT 1000 + I, 1000 + (I + 2) / 3, 1 + I % 3, 0 FROM N"));
    db.ExecuteSQLStatement(QStringLiteral("INSERT INTO STATE (STATEID, PROCESNR, EDGENR, ENTITY) ") +
                           Numbers(Processes) +
                           QStringLiteral("SELECT 1000 + I, 1000 + I, 3, 1000 + (I + 2) / 3 FROM N"));
    db.ExecuteSQLStatement(QStringLiteral("INSERT INTO ZAAK (ZAAKID, SUBJECTNR, PROCESNR, PRODUKTTYPENR) ") +
                           Numbers(Cases) +
                           QStringLiteral("SELECT 1000 + I, 1000 + I, 1000 + 3 * I, 1 FROM N"));
    for (const char* table : {"ADVIES", "LEGES", "HOOFDEVENT", "EVENEMENT"})
        db.ExecuteSQLStatement(
            QStringLiteral("INSERT INTO %1 (%1ID, ZAAKNR) ").arg(QString::fromLatin1(table)) +
            Numbers(Cases) + QStringLiteral("SELECT 1000 + I, 1000 + I FROM N"));
    db.ExecuteSQLStatement(
        QStringLiteral("UPDATE PROCES SET ZAAKNR = 1000 + (PROCESID - 1000) / 3 WHERE PROCESID > "
                       "1000 AND (PROCESID - 1000) % 3 = 0 AND PROCESID <= %1")
            .arg(1000 + 3 * Cases));
    db.CommitRetaining();
}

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
    Generate(fix.Db());
    std::printf("%s (generated in %.1f s)\n", name, timer.nsecsElapsed() / 1e9);
    TmodDataParent mod(nullptr, &fix.Db());
    mod.DataModuleCreate();
    mod.SetGebruikernummer(testsupport::fixture::Medewerker);
    Rate("GetProduktType (cached)", 200000, [&](int i) { mod.GetProduktType(i % 34); });
    Rate("GetGebiedID of a subject", 5000, [&](int i) { mod.GetGebiedID(1000 + i * 17 % Subjects); });
    Rate("GetProcesID of a subject", 5000,
         [&](int i) { mod.GetProcesID(1000 + i * 13 % Subjects, 1, 0, true); });
    Rate("LockProces + UnLockProces + commit", 2000, [&](int i) {
        QString holder;
        const int proces = 1001 + i * 7919 % Processes;
        mod.LockProces(proces, holder);
        mod.UnLockProces(proces);
        fix.Db().CommitRetaining();
    });
    Rate("DeleteZaak with commit", Cases, [&](int i) { mod.DeleteZaak(1001 + i, true); });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Measure(dbSQLite);
    Measure(dbPostgreSQL);
    return 0;
}
