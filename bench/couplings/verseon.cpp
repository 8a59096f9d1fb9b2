// Prints the Verseon figures on SQLite and, when the test server is set, PostgreSQL, against
// the local Verseon peer: the tray of 500 request files (goal under 300 ms: a tray click), one
// intake from OK to commit (the calling thread's own time; goal under 100 ms) and 200 uploads
// of 200 KB to one case (ms per document).
#include "bench/BenchSupport.h"
#include "common/UserInteraction.h"
#include "common/qorlibFiles.h"
#include "common/uOraBaseDatabase.h"
#include "desk/couplings/clients/platform/uCurlHttp.h"
#include "desk/couplings/clients/uVerseonClient.h"
#include "desk/couplings/clients/uVerseonZaak.h"
#include "domain/dmData.h"
#include "tests/desk/couplings/VerseonStandIn.h"
#include "tests/support/TestFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

namespace {

constexpr int Verzoeken = 500;
constexpr int Uploads = 200;

// The first arg() fills every %1 with the number, the second fills %2 with three padded digits for
// the postcode. Request 7 gets VZ-7, NAW-7, VD-7 and postcode 9007AB, so each of the 500 files has
// its own keys.
QByteArray Verzoek(int I)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?><soapenv:Envelope "
               "xmlns:soapenv=\"http://schemas.xmlsoap.org/"
               "soap/envelope/\" "
               "xmlns:ns=\"http://www.verseon.nl/verseon/via/webservice/2009\"><soapenv:Body>"
               "<ns:OpvragenZaakResponse><ns:OpvragenZaakResult><ns:EDMSIdentificatie>VZ-%1</"
               "ns:EDMSIdentificatie>"
               "<ns:RolNamens><ns:NAW><ns:NAWSleutel2>NAW-%1</ns:NAWSleutel2><ns:NAWVolledigeNaam>Aanvrager "
               "%1"
               "</ns:NAWVolledigeNaam><ns:NAWPostcode>9%2AB</ns:NAWPostcode><ns:NAWToeStraat>Kade</"
               "ns:NAWToeStraat>"
               "<ns:NAWToeHuisnummer>%1</ns:NAWToeHuisnummer><ns:NAWToeHuisletter/><ns:NAWPlaats>Haven</"
               "ns:NAWPlaats>"
               "</ns:NAW></ns:RolNamens><ns:RolDocumenten><ns:Document><ns:EDMSOmschrijving>brief.pdf"
               "</ns:EDMSOmschrijving><ns:DocKenmerkProduct>VD-%1</ns:DocKenmerkProduct></ns:Document>"
               "</ns:RolDocumenten></ns:OpvragenZaakResult></ns:OpvragenZaakResponse></soapenv:Body>"
               "</soapenv:Envelope>")
        .arg(I)
        .arg(I % 1000, 3, 10, QLatin1Char('0'))
        .toUtf8();
}

// The steps feed each other: the tray's first row is taken in, and the case made by that intake
// receives the uploads. They can't be reordered or run alone.
void Measure(TDbBackend Backend)
{
    const char* naam = Backend == dbSQLite ? "SQLite" : "PostgreSQL";
    testsupport::TFixtureDatabase fix(Backend);
    if (!fix.Available()) {
        std::printf("%-10s  not available: %s\n", naam, qPrintable(fix.Problem()));
        return;
    }
    TOraBaseDatabase& db = fix.Db();
    TmodData mod(nullptr, &db);
    mod.DataModuleCreate();
    // The user is set before any Verseon call is made with this module.
    mod.SetGebruikernummer(testsupport::fixture::Medewerker);
    testsupport::TestHttpServer server;
    // Declared after the server it is attached to, so it goes first when the scope ends.
    testsupport::VerseonStandIn peer(server);
    QTemporaryDir root;
    const QString comm = root.filePath(QStringLiteral("comm"));
    QDir().mkpath(comm);
    Setting(db, "doelbestanden", root.path());
    Setting(db, "verseon_serveradres", server.Url(QStringLiteral("/verseon")));
    // Must name the folder the request files are written to below, since the tray is listed
    // through the settings.
    Setting(db, "verseon_comm_folder", comm);
    db.CommitRetaining();
    // Written before the clock starts, so the tray figure holds the listing and not the making of
    // the files.
    for (int i = 1; i <= Verzoeken; ++i)
        testsupport::WriteFileBytes(comm + QStringLiteral("/verzoek%1.xml").arg(i), Verzoek(i));

    QElapsedTimer wall;
    wall.start();
    QString fout;
    const auto rows = VerseonVerzoeken(mod, 1, fout);
    const double lijst = double(wall.nsecsElapsed()) / 1e6;

    TVerseonIntake intake(mod, 1);
    // Two clocks run side by side: processor time of this thread and wall time. If a step takes 20
    // ms of wall time and 3 ms of its own, the other 17 ms went on waiting, for instance for the
    // peer.
    const double cpu0 = ThreadCpuMs();
    wall.restart();
    // front() needs at least one row, which the files written above are there to supply.
    intake.NeemOp(rows.front().Bestand, testsupport::fixture::EdgeStart);
    const double opname = ThreadCpuMs() - cpu0;
    const double opnameWall = double(wall.nsecsElapsed()) / 1e6;

    QByteArray inhoud(200 * 1024, '\0');
    // Gives the file varied bytes instead of one repeated value. The largest product, 204799 *
    // 7919, is about 1.62 billion and still fits an int; a file over some 271,000 bytes would need
    // a wider type.
    for (int i = 0; i < inhoud.size(); ++i)
        inhoud[i] = char((i * 7919) >> 3);
    const QString file = root.filePath(QStringLiteral("upload.bin"));
    testsupport::WriteFileBytes(file, inhoud);
    // Built only after NeemOp, because it takes the subject from the intake, as the uploads take
    // the case.
    TVerseonClient client(mod, 1, intake.SubjectID());
    int gelukt = 0;
    wall.restart();
    const double cpu1 = ThreadCpuMs();
    for (int i = 0; i < Uploads; ++i) {
        QString id;
        // A failed upload is not retried and doesn't stop the loop; it only stays out of the
        // count. The averages still divide by all 200, so they mean little unless the printed
        // success count is 200 too.
        gelukt += client.AddDocument(id, file, intake.ZaakID()) ? 1 : 0;
    }
    const double upCpu = ThreadCpuMs() - cpu1;
    const double upWall = double(wall.elapsed());
    std::printf(
        "%-10s  tray of %zu requests: %.1f ms (goal < 300); intake OK to commit: own time %.2f ms (goal < "
        "100), wall %.2f ms; %d of %d uploads of 200 KB: own time %.2f ms/document, wall %.2f "
        "ms/document\n",
        naam, rows.size(), lijst, opname, opnameWall, gelukt, Uploads, upCpu / Uploads, upWall / Uploads);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    auto ui = std::make_shared<THeadlessUserInteraction>();
    // Messages go to stderr, which keeps the figures on stdout apart from them.
    ui->SetLogSink([](const QString& Text) { std::fprintf(stderr, "%s\n", qPrintable(Text)); });
    SetUserInteraction(ui);
    SetHttpTransportSettings(THttpTransportSettings{});
    Measure(dbSQLite);
    Measure(dbPostgreSQL);
    return 0;
}
