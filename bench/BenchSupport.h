// What the benchmarks share: the calling thread's own CPU time, and an area setting written
// straight into the database of a run.
#pragma once

#include "common/uOraBaseDatabase.h"

#include <QString>
#include <ctime>

inline double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

inline void Setting(TOraBaseDatabase& Db, const char* Name, const QString& Value)
{
    Db.ExecuteSQLStatement(
        QStringLiteral("UPDATE GEBIEDINST SET WAARDE = :w WHERE GEBIEDNR = 1 AND "
                       "INSTELLINGNR = (SELECT INSTELLINGID FROM INSTELLING WHERE NAAM = :n)"),
        {{QStringLiteral("w"), Value}, {QStringLiteral("n"), QString::fromLatin1(Name)}});
}
