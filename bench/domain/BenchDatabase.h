// The generated database of the domain benchmarks: 100,000 subjects and 300,000 processes
// with their states, and 1,000 cases with their dependants, on top of the test fixture.
#pragma once

#include "common/uOraBaseDatabase.h"

#include <QString>

inline constexpr int BenchSubjects = 100000;
inline constexpr int BenchProcesses = 300000;
inline constexpr int BenchCases = 1000;

inline QString BenchNumbers(int count)
{
    return QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1) ")
        .arg(count);
}

inline void GenerateBenchDomain(TYolDatabase& db)
{
    db.ExecuteSQLStatement(QStringLiteral("INSERT INTO SUBJECT (SUBJECTID, NAAM, GEBIEDNR) ") +
                           BenchNumbers(BenchSubjects) +
                           QStringLiteral("SELECT 1000 + I, 'Subject ' || I, 1 FROM N"));
    db.ExecuteSQLStatement(
        QStringLiteral("INSERT INTO PROCES (PROCESID, SUBJECTNR, PRODUKTTYPENR, GROEPNR) ") +
        BenchNumbers(BenchProcesses) +
        QStringLiteral("SELECT 1000 + I, 1000 + (I + 2) / 3, 1 + I % 3, 0 FROM N"));
    db.ExecuteSQLStatement(QStringLiteral("INSERT INTO STATE (STATEID, PROCESNR, EDGENR, ENTITY) ") +
                           BenchNumbers(BenchProcesses) +
                           QStringLiteral("SELECT 1000 + I, 1000 + I, 3, 1000 + (I + 2) / 3 FROM N"));
    db.ExecuteSQLStatement(QStringLiteral("INSERT INTO ZAAK (ZAAKID, SUBJECTNR, PROCESNR, PRODUKTTYPENR) ") +
                           BenchNumbers(BenchCases) +
                           QStringLiteral("SELECT 1000 + I, 1000 + I, 1000 + 3 * I, 1 FROM N"));
    for (const char* table : {"ADVIES", "LEGES", "HOOFDEVENT", "EVENEMENT"})
        db.ExecuteSQLStatement(
            QStringLiteral("INSERT INTO %1 (%1ID, ZAAKNR) ").arg(QString::fromLatin1(table)) +
            BenchNumbers(BenchCases) + QStringLiteral("SELECT 1000 + I, 1000 + I FROM N"));
    db.ExecuteSQLStatement(
        QStringLiteral("UPDATE PROCES SET ZAAKNR = 1000 + (PROCESID - 1000) / 3 WHERE PROCESID > "
                       "1000 AND (PROCESID - 1000) % 3 = 0 AND PROCESID <= %1")
            .arg(1000 + 3 * BenchCases));
    db.CommitRetaining();
}
