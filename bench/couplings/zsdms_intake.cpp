// Prints, on SQLite and (when the test server is set) PostgreSQL: 200 maximal ZS-DMS case
// messages (a company, three persons, two product types, three rooms and terraces, seven days
// of opening hours) processed one after another against the local ZS-DMS peer, which takes
// each message in (requests per second; goal 10, the service's batch waits).
#include "common/UserInteraction.h"
#include "tests/desk/couplings/intake/ZsDmsTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int Berichten = 200;

void Measure(TDbBackend Backend)
{
    using namespace testsupport;
    using namespace testsupport::zsdms;
    const char* naam = Backend == dbSQLite ? "SQLite" : "PostgreSQL";
    TFixtureDatabase fix(Backend);
    if (!fix.Available()) {
        std::printf("%-10s  not available: %s\n", naam, qPrintable(fix.Problem()));
        return;
    }
    TOraBaseDatabase& db = fix.Db();
    std::unique_ptr<TmodData> data(CreateDataModule<TmodData>(nullptr, &db));
    data->SetGebruikernummer(fixture::Frontoffice);
    TestHttpServer server;
    ZsDmsStandIn peer(server);
    QTemporaryDir dir;
    RichtZsDmsIn(db, server, dir.path());
    CouplingServices().StUFbg = std::make_shared<RegisterStandIn>();

    std::vector<QString> berichten;
    for (int i = 0; i < Berichten; ++i)
        berichten.push_back(MaximaalBedrijf(QStringLiteral("BM-%1").arg(i),
                                            QStringLiteral("Bedrijf %1").arg(i), QString::number(1000 + i)));
    int verwerkt = 0;
    double parseMs = 0;
    QElapsedTimer t;
    t.start();
    for (const QString& bericht : berichten) {
        QElapsedTimer p;
        p.start();
        TXmlDocPtr doc = ParseYolXml(bericht);
        parseMs += double(p.nsecsElapsed()) / 1e6;
        TZsDmsRequest aanvraag(*data, 1);
        aanvraag.SetIsService(false);
        if (aanvraag.VerwerkAanvraag(doc.get(), bericht, EncodeDate(2025, 1, 2)))
            ++verwerkt;
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const int rollen = db.GetInteger(QStringLiteral("SELECT COUNT(*) FROM ROLPERSOON"), -1);
    std::printf("%-10s  %d maximal messages (%d processed): %.0f ms, %.1f requests/s (goal 10); %.1f ms a "
                "request, of which parsing %.2f ms; %d exchanges with the peer; %d roles\n",
                naam, Berichten, verwerkt, ms, Berichten * 1000.0 / ms, ms / Berichten, parseMs / Berichten,
                peer.Aantal(QStringLiteral("genereerDocumentIdentificatie_Di02")) +
                    peer.Aantal(QStringLiteral("voegZaakdocumentToe_Lk01")),
                rollen);
    ResetCouplingServices();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
    Measure(dbSQLite);
    Measure(dbPostgreSQL);
    return 0;
}
