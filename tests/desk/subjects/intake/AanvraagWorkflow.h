// The workflow rows an intake needs on top of the test fixture, for the intake's tests and its
// benchmark.
#pragma once

#include "common/uOraBaseDatabase.h"

// The start edges of the intake's workflows (with and without data entry, and the managers'
// appendix), each from the fixture's first step; the medewerker's rights on every product, the
// workflow role that may clear "Behoud eerdere informatie", two districts and two kinds.
inline void AanvraagWorkflow(TYolDatabase& Db)
{
    const auto Exec = [&Db](const QString& Sql) { Db.ExecuteSQLStatement(Sql); };
    int edge = 100;
    for (const char* code : {"iadr1_0-1a",  "iadr1_1a-1b", "iadr2_0-1a",  "iadr2_1a-1b", "iaex1_0-1a",
                             "iaex1_1a-1b", "iaau1_0-1a",  "iaau1_1a-1b", "iaa35_0-1a",  "iaev1_0-1a",
                             "iavv1_0-1a",  "iavv1_1a-1b", "iavs1_0-1a",  "iavs1_1a-1b", "iaea1_0-1a",
                             "iaea1_1a-1b", "iacv1_0-1a",  "iacv1_1a-1b", "bb1_0a-1a",   "iaov1_0-1a"})
        Exec(QStringLiteral("INSERT INTO EDGE (EDGEID, CODE, PROCESTYPENR, STARTSTEPNR, ENDSTEPNR, DEADLINE, "
                            "GROEP) VALUES (%1, '%2', 1, 1, 2, 14, 0)")
                 .arg(edge++)
                 .arg(QLatin1String(code)));
    for (const char* recht :
         {"iadr", "iaex", "iaau", "iaa35", "iaev", "iavv", "iavs", "iaea", "iacv", "bb1", "iaov"})
        Exec(QStringLiteral(
                 "INSERT INTO GEBRUIKERRECHTEN (GEBRUIKERNR, ONDERDEELNR, STATUS) VALUES (3, '%1', 1)")
                 .arg(QLatin1String(recht)));
    Exec(QStringLiteral("INSERT INTO WFROLEINSTANTIE (INSTANTIENR, WFROLENR) VALUES (2, 9)"));
    Exec(QStringLiteral("INSERT INTO STADSDEEL (STADSDEELID, NAAM, CODE) VALUES (5, 'Zuidoost', 'ZO')"));
    Exec(QStringLiteral("INSERT INTO STADSDEEL (STADSDEELID, NAAM, CODE) VALUES (6, 'Haven', 'HA')"));
    Exec(QStringLiteral("INSERT INTO SUBJECTSOORT (SUBJECTSOORTID, BESCHRIJVING) VALUES (7, 'horeca')"));
    Exec(QStringLiteral("INSERT INTO SUBJECTSOORT (SUBJECTSOORTID, BESCHRIJVING) VALUES (8, 'slijterij')"));
    Db.CommitRetaining();
}
