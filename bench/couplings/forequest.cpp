// Prints, on SQLite and (when the test server is set) PostgreSQL: the shared opening of 200
// front-office requests against the local eDocs, case store and register stand-ins (the message
// uploaded and fetched back, three attachments, two register lookups, the case registration and
// the intake through the intake model with its persons), in requests per second (goal 20: the
// service's batch waits). The stand-ins answer on this machine, so their time is counted too.
#include "bench/couplings/FoPeers.h"
#include "common/UserInteraction.h"
#include "tests/desk/couplings/intake/FoRequestTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int Requests = 200;

void Measure(TDbBackend Backend)
{
    using namespace testsupport;
    const char* naam = Backend == dbSQLite ? "SQLite" : "PostgreSQL";
    TFixtureDatabase fix(Backend);
    if (!fix.Available()) {
        std::printf("%-10s  not available: %s\n", naam, qPrintable(fix.Problem()));
        return;
    }
    TYolDatabase& db = fix.Db();
    std::unique_ptr<TmodData> data(CreateDataModule<TmodData>(nullptr, &db));
    data->SetGebruikernummer(fixture::Frontoffice);
    SetClock(std::make_shared<TFixedClock>(EncodeDateTime(2024, 3, 4, 9, 30, 0, 0)));
    AanvraagWorkflow(db);
    TestHttpServer edocsServer, zmServer;
    EDocsStandIn edocs(edocsServer);
    ZakenmagazijnStandIn zm(zmServer);
    QTemporaryDir dir;
    const auto regist = RichtFoPeersIn(db, edocsServer, zmServer, dir.path());
    db.CommitRetaining();

    // The attachments are in eDocs before the requests come in.
    QStringList bijlagen;
    {
        const QString pad = dir.filePath(QStringLiteral("bijlage.pdf"));
        QFile f(pad);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(20000, 'x'));
        f.close();
        TeDocsClient client(*data, 1, QStringLiteral("Ostrel"));
        for (int i = 0; i < Requests * 3; ++i) {
            QString id;
            client.AddDocument(id, QStringLiteral("HOR.2024.%1").arg(i / 3 + 1), pad, dtBijlage,
                               QStringLiteral("bijlage"), rvIntern);
            bijlagen << id;
        }
    }

    int verwerkt = 0;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < Requests; ++i) {
        QString extra;
        for (int b = 0; b < 3; ++b)
            extra += QStringLiteral("<bijlage><docid>%1</docid><docfunctie>Bijlage %2</docfunctie></bijlage>")
                         .arg(bijlagen[i * 3 + b])
                         .arg(b);
        extra += QStringLiteral("<medewerker><bsn>300000001</bsn><soort>EXPLOITANT</soort></medewerker>"
                                "<medewerker><bsn>300000002</bsn><soort>MEDEWERKER</soort></medewerker>");
        const QString bericht = HorecaBericht(QStringLiteral("HOR.2024.%1").arg(i + 1), {1}, extra,
                                              QStringLiteral("Kade %1").arg(i));
        TXmlDocPtr doc = ParseYolXml(bericht);
        TTestFoAanvraag aanvraag(*data);
        if (aanvraag.VerwerkHorecaAanvraag(doc.get(), bericht, EncodeDateTime(2024, 3, 4, 10, 0, 0, 0)))
            ++verwerkt;
        else if (i == 0)
            for (const auto& r : aanvraag.ParkeerRedenen())
                std::printf("  parked: %s\n", qPrintable(r->Melding));
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    std::printf("%-10s  %d requests (%d taken in): %.0f ms, %.1f requests/s (goal 20), %.1f ms a request; "
                "%d eDocs calls, %d case registrations, %d register lookups\n",
                naam, Requests, verwerkt, ms, Requests * 1000.0 / ms, ms / Requests,
                edocs.Aantal(QStringLiteral("documentRegistreren")) +
                    edocs.Aantal(QStringLiteral("documentOpvragen")),
                int(zm.Registraties().size()), int(regist->Gevraagd.size()));
    ResetCouplingServices();
    SetClock(nullptr);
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
