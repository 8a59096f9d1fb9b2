// What the front-office benchmarks set up alike: eDocs and the case store at their local
// stand-ins, the message folder, and a register that knows the two applicants.
#pragma once

#include "bench/BenchSupport.h"
#include "tests/desk/couplings/intake/FoRequestTestSupport.h"

// Answers the register, so a run can count its look-ups.
inline std::shared_ptr<testsupport::RegisterStandIn> RichtFoPeersIn(TOraBaseDatabase& Db,
                                                                    testsupport::TestHttpServer& EDocsServer,
                                                                    testsupport::TestHttpServer& ZmServer,
                                                                    const QString& Map)
{
    using namespace testsupport;
    Setting(Db, "edocs_server_adres", EDocsServer.Url(QStringLiteral("/edocs")));
    Setting(Db, "edocs_gebruiker", QStringLiteral("yol"));
    Setting(Db, "edocs_koppeling", QStringLiteral("ja"));
    Setting(Db, "doelbestanden", Map);
    Setting(Db, "ostrel_temp", Map);
    Setting(Db, "zakenmagazijn_server_adres_base", ZmServer.Url(QStringLiteral("/zm")));
    auto regist = std::make_shared<RegisterStandIn>();
    for (const char* bsn : {"300000001", "300000002"})
        regist->Personen.insert(QString::fromLatin1(bsn),
                                PersoonXml(QString::fromLatin1(bsn), QStringLiteral("Vries")));
    CouplingServices().StUFbg = regist;
    return regist;
}
