// The tray workload on the generated domain database, shared by the tray benchmarks.
#pragma once

#include "bench/domain/BenchDatabase.h"
#include "tests/support/TestFixture.h"

// A workload as in a municipality: most processes finished (on an edge of no tray), some on
// the trays' edges; twenty handling users; permits for a third of the subjects.
inline void BenchTrayWorkload(TYolDatabase& db)
{
    const auto exec = [&](const QString& sql) { db.ExecuteSQLStatement(sql); };
    exec(QStringLiteral("INSERT INTO EDGE (EDGEID, CODE, PROCESTYPENR, STARTSTEPNR, ENDSTEPNR) VALUES (5, "
                        "'edge_dh_afgerond', 1, 3, 3)"));
    exec(QStringLiteral(
        "UPDATE STATE SET EDGENR = CASE WHEN STATEID * 7 % 100 < 5 THEN 3 WHEN STATEID * 7 % 100 < 8 THEN 2 "
        "WHEN STATEID * 7 % 100 < 9 THEN 4 ELSE 5 END WHERE STATEID > 1000"));
    exec(QStringLiteral(
             "UPDATE PROCES SET GEBRUIKERNR = CASE WHEN PROCESID % 20 = 0 THEN %1 WHEN PROCESID % 20 = 1 "
             "THEN %2 ELSE 100 + PROCESID % 20 END, LOCKED_BY = -1 WHERE PROCESID > 1000")
             .arg(testsupport::fixture::Medewerker)
             .arg(testsupport::fixture::Frontoffice));
    exec(QStringLiteral(
        "UPDATE SUBJECT SET DELETED = 0, EIGENAAR = 'Medewerker', STRAAT = 'Straat ' || SUBJECTID "
        "WHERE SUBJECTID > 1000"));
    exec(QStringLiteral("INSERT INTO VERGUNNING (VERGUNNINGID, SUBJECTNR, PRODUKTTYPENR) ") +
         BenchNumbers(BenchSubjects / 3) + QStringLiteral("SELECT 1000 + I, 1000 + 3 * I, 1 + I % 3 FROM N"));
    exec(QStringLiteral("INSERT INTO INTERNEBETROKKENE (SUBJECTNR, GEBRUIKERNR) ") + BenchNumbers(200) +
         QStringLiteral("SELECT 1000 + 37 * I, %1 FROM N").arg(testsupport::fixture::Medewerker));
    exec(QStringLiteral("INSERT INTO WFROLEINSTANTIE (WFROLENR, INSTANTIENR) VALUES (1, %1)")
             .arg(testsupport::fixture::Afdeling));
    db.CommitRetaining();
}
