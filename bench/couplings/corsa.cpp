// Prints the times of the Corsa store against the local Corsa stand-in: 200 documents of
// 200 KB uploaded and fetched back (the calling thread's own time per document, goal under
// 30 ms: the user waits at the documents list, and the wall time), and the list of a dossier
// with 500 documents, on SQLite and, when the test server is set, PostgreSQL.
#include "bench/BenchSupport.h"
#include "common/UserInteraction.h"
#include "common/uOraBaseDatabase.h"
#include "desk/couplings/clients/dmCorsaKoppeling.h"
#include "desk/couplings/clients/uCorsaDocumentStore.h"
#include "desk/documents/uYolDocument.h"
#include "domain/dmDataParent.h"
#include "tests/desk/couplings/CorsaStandIn.h"
#include "tests/support/TestFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

namespace {

constexpr int Documenten = 200;
constexpr int Lijst = 500;

// Both times are in milliseconds and cover the whole piece of work; the caller divides by the
// number of documents.
struct TMeting {
    double Cpu = 0;
    double Wall = 0;
};

template <typename F> TMeting Meet(F Work)
{
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = ThreadCpuMs();
    Work();
    return {ThreadCpuMs() - cpu0, double(wall.elapsed())};
}

// Runs the whole scenario on one database: fill, upload, reread, fetch, then list. A backend that
// is not available is reported and skipped, so the other one still gets its figures.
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
    testsupport::TestHttpServer server;
    testsupport::CorsaStandIn corsa(server, QStringLiteral("bench"));
    QTemporaryDir root;
    Setting(db, "doelbestanden", root.path());
    Setting(db, "corsa_url", server.Url(QStringLiteral("/corsa")));
    Setting(db, "corsa_password", QStringLiteral("bench"));
    Setting(db, "corsa_docobjecttype", QStringLiteral("DOC"));
    Setting(db, "corsa_folderobjecttype", QStringLiteral("FOLDER"));
    const QString map = mod.GetSubjectPath(testsupport::fixture::SubjectBedrijf);
    // The files are written straight into this folder below, so it has to exist first.
    QDir().mkpath(map);
    // The content is computed and so the same in each run. The product stays within int: the last
    // index, 204799, gives 204799 * 7919 = 1621803281. Files larger than about 271,000 bytes would
    // overflow it and need a wider type.
    QByteArray inhoud(200 * 1024, '\0');
    for (int i = 0; i < inhoud.size(); ++i)
        inhoud[i] = char((i * 7919) >> 3);
    // The rows get DOCUMENTID 1001 to 1200, the range that the queries below select with
    // DOCUMENTID > 1000. PAD has to be the name under which the file is written, since upload and
    // fetch build their path from it.
    for (int i = 1; i <= Documenten; ++i) {
        db.ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO DOCUMENT (DOCUMENTID, STAPNR, PROCESNR, SUBJECTNR, ZAAKNR, PRODUKTTYPENR, "
                "NAAM, PAD, BESCHRIJVING, DATUM) VALUES (:id, 1, 1, 1, 1, 1, :naam, :pad, 'bench', "
                "CURRENT_TIMESTAMP)"),
            {{QStringLiteral("id"), 1000 + i},
             {QStringLiteral("naam"), QStringLiteral("doc%1.pdf").arg(i)},
             {QStringLiteral("pad"), QStringLiteral("doc%1.pdf").arg(i)}});
        // Makes the files differ from each other in their first byte. That holds up to 256
        // documents; after that the values repeat.
        inhoud[0] = char(i);
        testsupport::WriteFileBytes(map + QStringLiteral("doc%1.pdf").arg(i), inhoud);
    }
    db.CommitRetaining();

    TCorsaDocumentStore store(mod, 1);
    std::vector<std::unique_ptr<TYolDocument>> docs;
    {
        // The objects are built before the clock starts, so reading the rows is not counted as
        // upload time.
        TQueryHandle q = db.OpenQuery(QStringLiteral("SELECT * FROM DOCUMENT WHERE DOCUMENTID > 1000"));
        for (q->First(); !q->Eof(); q->Next())
            docs.push_back(std::make_unique<TYolDocument>(mod, 1, *q, false));
    }
    QStringList ids;
    int fouten = 0;
    // The time per document includes the update of EXTERNID and its commit, not just the transfer
    // to the store.
    const TMeting upload = Meet([&] {
        for (const auto& d : docs) {
            QString id, error;
            if (!store.Upload(*d, map + d->Pad(), id, error))
                ++fouten;
            db.ExecuteSQLStatement(QStringLiteral("UPDATE DOCUMENT SET EXTERNID = :e WHERE DOCUMENTID = :d"),
                                   {{QStringLiteral("e"), id}, {QStringLiteral("d"), d->DocumentID()}});
            db.CommitRetaining();
            ids << id;
        }
    });
    // Read again because the objects in docs were made before EXTERNID was filled in by plain SQL
    // and know nothing of it.
    std::vector<std::unique_ptr<TYolDocument>> stored;
    {
        TQueryHandle q = db.OpenQuery(QStringLiteral("SELECT * FROM DOCUMENT WHERE DOCUMENTID > 1000"));
        for (q->First(); !q->Eof(); q->Next())
            stored.push_back(std::make_unique<TYolDocument>(mod, 1, *q, false));
    }
    // Failures are added to the same counter as those of the upload, so with 200 documents the
    // printed number can reach 400.
    const TMeting fetch = Meet([&] {
        for (const auto& d : stored) {
            QString error;
            if (!store.Fetch(*d, map + d->Pad(), error))
                ++fouten;
        }
    });
    std::printf(
        "%-10s  %d documents of 200 KB (%d failed): upload own %.2f ms/document (goal < 30), wall %.2f; "
        "fetch own %.2f ms/document (goal < 30), wall %.2f\n",
        naam, Documenten, fouten, upload.Cpu / Documenten, upload.Wall / Documenten, fetch.Cpu / Documenten,
        fetch.Wall / Documenten);

    // The list is measured on the dossier of another subject than the one used for the uploads.
    // The id given here has to belong to SubjectPersoon, whose list is asked for below.
    const QString dossier = corsa.FolderId(QStringLiteral("YOLSUBJECT2"));
    for (int i = 0; i < Lijst; ++i)
        corsa.AddDocument(dossier, QStringLiteral("lijst%1.rtf").arg(i), "x");
    TmodCorsaKoppeling koppeling(mod, 1);
    QStringList lijst;
    const TMeting list = Meet([&] { koppeling.GetFileList(testsupport::fixture::SubjectPersoon, lijst); });
    std::printf("%-10s  GetFileList of a dossier with %d documents: %lld ids, own %.2f ms, wall %.2f ms\n",
                naam, Lijst, qint64(lijst.size()), list.Cpu, list.Wall);
}

} // namespace

// The headless user interaction is installed before the first measurement, so that messages need
// no window. Its log goes to stderr, which leaves stdout to the figures.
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
