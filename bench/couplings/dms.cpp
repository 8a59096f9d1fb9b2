// Prints the time of moving a subject's 200 documents of 200 KB each to the local eDocs
// stand-in (registration, the check fetch, the keys and MD5 committed per row, the file
// deleted): the calling thread's own time per document (goal under 30 ms; the user waits at
// a modal window) and the wall time, on SQLite and, when the test server is set, PostgreSQL.
#include "bench/BenchSupport.h"
#include "common/UserInteraction.h"
#include "common/qorlibFiles.h"
#include "common/uOraBaseDatabase.h"
#include "desk/couplings/clients/platform/uCurlHttp.h"
#include "desk/couplings/clients/uEdocsMove.h"
#include "desk/couplings/clients/uZakenmagazijnClient.h"
#include "domain/dmDataParent.h"
#include "domain/uCouplingServices.h"
#include "tests/desk/couplings/EDocsStandIn.h"
#include "tests/support/TestFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

namespace {

constexpr int Documenten = 200;

// Fills a subject's folder and rows, moves them in a single call and then asks the database how
// many arrived. The move is one call for all documents, so the time per document is an average and
// not a separate measurement.
void Measure(TDbBackend Backend)
{
    const char* naam = Backend == dbSQLite ? "SQLite" : "PostgreSQL";
    testsupport::TFixtureDatabase fix(Backend);
    if (!fix.Available()) {
        std::printf("%-10s  not available: %s\n", naam, qPrintable(fix.Problem()));
        return;
    }
    TOraBaseDatabase& db = fix.Db();
    TmodDataParent mod(nullptr, &db);
    mod.DataModuleCreate();
    // One server plays both parts: the eDocs address and the case store address set below differ
    // only in their path.
    testsupport::TestHttpServer server;
    testsupport::EDocsStandIn edocs(server);
    QTemporaryDir root;
    Setting(db, "doelbestanden", root.path());
    Setting(db, "edocs_server_adres", server.Url(QStringLiteral("/edocs")));
    Setting(db, "edocs_gebruiker", QStringLiteral("yol"));
    Setting(db, "zakenmagazijn_server_adres_base", server.Url(QStringLiteral("/zm")));
    const QString map = mod.GetSubjectPath(testsupport::fixture::SubjectBedrijf);
    QDir().mkpath(map);
    // Computed content, the same in each run. The index product fits an int at this size, but no
    // longer beyond about 271,000 bytes.
    QByteArray inhoud(200 * 1024, '\0');
    for (int i = 0; i < inhoud.size(); ++i)
        inhoud[i] = char((i * 7919) >> 3);
    for (int i = 1; i <= Documenten; ++i) {
        // PAD must match the name of the file written below, while NAAM is a different text: row
        // 1005 has NAAM "Document 5" and PAD "doc5.pdf".
        db.ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO DOCUMENT (DOCUMENTID, STAPNR, PROCESNR, SUBJECTNR, ZAAKNR, PRODUKTTYPENR, "
                "NAAM, PAD, BESCHRIJVING, DATUM) VALUES (:id, 1, 1, 1, 1, 1, :naam, :pad, 'bench', "
                "CURRENT_TIMESTAMP)"),
            {{QStringLiteral("id"), 1000 + i},
             {QStringLiteral("naam"), QStringLiteral("Document %1").arg(i)},
             {QStringLiteral("pad"), QStringLiteral("doc%1.pdf").arg(i)}});
        // Gives each of the 200 files its own first byte, so no two have the same content.
        inhoud[0] = char(i);
        testsupport::WriteFileBytes(map + QStringLiteral("doc%1.pdf").arg(i), inhoud);
    }
    db.CommitRetaining();
    // The client is built on the local mod but placed in the shared services, which outlive this
    // function. It is set after the early return above, so that path leaves nothing to clean up.
    CouplingServices().Zakenmagazijn = std::make_shared<TZakenmagazijnClient>(mod, 1);

    TDmsVerplaatsing move(mod);
    QElapsedTimer wall;
    wall.start();
    // The clocks start after the files, the rows and the move object are ready, so only the move
    // itself is measured.
    const double cpu0 = ThreadCpuMs();
    move.MoveAllToDms(testsupport::fixture::SubjectBedrijf);
    const double cpu = ThreadCpuMs() - cpu0;
    const double ms = double(wall.elapsed());
    // Success is read from the rows: a document counts as moved once it has an EXTERNID. The lower
    // bound on DOCUMENTID limits the count to the rows added here. The query runs after both
    // clocks are read.
    const int verplaatst = db.GetInteger(
        QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE EXTERNID IS NOT NULL AND DOCUMENTID > 1000"), 0);
    // The times are divided by all 200 documents, also when fewer were moved, so they mean
    // something only together with the count in front of them.
    std::printf("%-10s  %d of %d documents of 200 KB moved: own time %.2f ms/document (goal < 30), "
                "wall %.2f ms/document\n",
                naam, verplaatst, Documenten, cpu / Documenten, ms / Documenten);
    // Takes the client out of the shared services before mod and the database go out of scope, and
    // gives the next backend a fresh start.
    ResetCouplingServices();
}

} // namespace

// The backends are measured one after the other, each with its own database, server and folder.
// User interaction is set first because the move runs without anyone to answer a window.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    auto ui = std::make_shared<THeadlessUserInteraction>();
    ui->SetLogSink([](const QString& Text) { std::fprintf(stderr, "%s\n", qPrintable(Text)); });
    SetUserInteraction(ui);
    Measure(dbSQLite);
    Measure(dbPostgreSQL);
    return 0;
}
