// Prints the times of the documents list's refresh with Corsa as its store, against the local
// Corsa stand-in holding 500 documents for the subject of which 450 are known: the first
// refresh (50 documents of 20 kB fetched and registered, each committed), and the refresh once
// all are known (the list asked, the known ids gathered, 500 rows listed: the refresh without
// the fetches, goal under 1 s), on SQLite and, when the test server is set, PostgreSQL.
#include "bench/BenchSupport.h"
#include "common/uOraBaseDatabase.h"
#include "desk/couplings/clients/platform/uCurlHttp.h"
#include "desk/couplings/clients/uCorsaDocumentStore.h"
#include "desk/documents/screens/fmDocumentenLijst.h"
#include "desk/documents/uDocumentStore.h"
#include "domain/dmData.h"
#include "tests/desk/couplings/CorsaStandIn.h"
#include "tests/support/TestFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int Documenten = 500;
constexpr int Bekend = 450;
constexpr int Rondes = 5;

void Measure(TDbBackend Backend)
{
    const char* naam = Backend == dbSQLite ? "SQLite" : "PostgreSQL";
    testsupport::TFixtureDatabase fix(Backend);
    if (!fix.Available()) {
        std::printf("%-10s  not available: %s\n", naam, qPrintable(fix.Problem()));
        return;
    }
    testsupport::TestHttpServer server;
    testsupport::CorsaStandIn corsa(server);
    QTemporaryDir dir;
    TYolDatabase& db = fix.Db();
    Setting(db, "doelbestanden", dir.path());
    Setting(db, "corsa_koppeling", QStringLiteral("ja"));
    Setting(db, "corsa_url", server.Url(QStringLiteral("/corsa")));
    Setting(db, "corsa_password", QStringLiteral("Geheim&42"));
    QDir().mkpath(dir.path() + QStringLiteral("/1"));
    const QString map = corsa.FolderId(QStringLiteral("YOLSUBJECT1"));
    for (int i = 0; i < Documenten; ++i) {
        const QString id = corsa.AddDocument(map, QStringLiteral("document%1.pdf").arg(i),
                                             QByteArray(20000, char('a' + i % 26)));
        if (i < Bekend)
            db.ExecuteSQLStatement(
                QStringLiteral(
                    "INSERT INTO DOCUMENT (DOCUMENTID, SUBJECTNR, PROCESNR, PRODUKTTYPENR, NAAM, PAD, "
                    "EXTERNID, MD5CHECKSUM) VALUES (:id, 1, 1, 1, :n, :n, :e, '0')"),
                {{QStringLiteral("id"), 1000 + i},
                 {QStringLiteral("n"), QStringLiteral("document%1.pdf").arg(i)},
                 {QStringLiteral("e"), id}});
    }
    db.CommitRetaining();
    std::unique_ptr<TmodData> data(CreateDataModule<TmodData>(nullptr, &db));
    data->SetGebruikernummer(testsupport::fixture::Medewerker);
    TsfmDocumentenLijst frame(*data);
    frame.resize(1100, 400);
    frame.SetListDelay(0);
    frame.Initialize();
    frame.UpdateValues(testsupport::fixture::SubjectBedrijf, 1, 2, -1, true, false);

    QElapsedTimer timer;
    timer.start();
    frame.RefreshList();
    const double eerste = timer.nsecsElapsed() / 1e6;
    const int nieuw = db.GetInteger(
        QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE BESCHRIJVING = 'ingevoerd in Corsa'"), 0);
    double best = 1e9;
    for (int ronde = 0; ronde < Rondes; ++ronde) {
        timer.restart();
        frame.RefreshList();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    // The synchronisation alone: the list asked and compared with the known ids.
    std::unique_ptr<TDocumentStore> store = CreateDocumentStore(*data, 1);
    double sync = 1e9;
    for (int ronde = 0; ronde < Rondes; ++ronde) {
        timer.restart();
        store->Synchronise(testsupport::fixture::SubjectBedrijf, 1);
        sync = std::min(sync, timer.nsecsElapsed() / 1e6);
    }
    std::printf("%-10s  first refresh, %d of %d taken in: %.1f ms (%.1f ms a document with the listing)\n",
                naam, nieuw, Documenten, eerste, eerste / std::max(1, nieuw));
    std::printf("%-10s  refresh with all %d known, best of %d: %.1f ms (goal < 1000 ms)\n", naam, Documenten,
                Rondes, best);
    std::printf("%-10s  of which the synchronisation alone, best of %d: %.1f ms\n", naam, Rondes, sync);
    frame.Finalize();
    data->DataModuleDestroy();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetHttpTransportSettings([] {
        THttpTransportSettings s;
        s.ConnectTimeoutSec = 5;
        s.LowSpeedTimeSec = 10;
        return s;
    }());
    InstallCorsaCoupling();
    Measure(dbSQLite);
    Measure(dbPostgreSQL);
    SetDocumentStoreFactory(nullptr);
    return 0;
}
