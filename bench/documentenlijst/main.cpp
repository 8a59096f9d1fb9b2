// Prints the time of RefreshList of the documents list over 500 documents of one subject, each
// with a 20 kB file in the subject folder (so an MD5 each), without the pause before listing,
// on SQLite and, when the test server's address is set, on PostgreSQL. Goal: under 1 s.
#include "desk/documents/screens/fmDocumentenLijst.h"
#include "domain/dmData.h"
#include "tests/support/TestFixture.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

const int Documents = 500;
const int Rounds = 5;

void Measure(TDbBackend backend)
{
    const char* name = backend == dbSQLite ? "SQLite" : "PostgreSQL";
    testsupport::TFixtureDatabase fix(backend);
    if (!fix.Available()) {
        std::printf("%-10s  not available: %s\n", name, qPrintable(fix.Problem()));
        return;
    }
    QTemporaryDir dir;
    TYolDatabase& db = fix.Db();
    db.ExecuteSQLStatement(
        QStringLiteral("UPDATE GEBIEDINST SET WAARDE = :w WHERE GEBIEDNR = 1 AND INSTELLINGNR = (SELECT "
                       "INSTELLINGID FROM INSTELLING WHERE NAAM = 'doelbestanden')"),
        {{QStringLiteral("w"), dir.path()}});
    const QString folder = dir.path() + QStringLiteral("/1/");
    QDir().mkpath(folder);
    const QByteArray content(20000, 'x');
    for (int i = 0; i < Documents; ++i) {
        const QString file = QStringLiteral("document%1.rtf").arg(i);
        QFile f(folder + file);
        f.open(QIODevice::WriteOnly);
        f.write(content + QByteArray::number(i));
        f.close();
        db.ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO DOCUMENT (DOCUMENTID, SUBJECTNR, PROCESNR, PRODUKTTYPENR, DOCUMENTNUMMER, "
                "NAAM, BESCHRIJVING, PAD, DATUM, MD5CHECKSUM) VALUES (:id, 1, 1, 1, :nr, :n, 'Bijlage', "
                ":n, :d, :m)"),
            {{QStringLiteral("id"), 1000 + i},
             {QStringLiteral("nr"), QStringLiteral("D-%1").arg(i)},
             {QStringLiteral("n"), file},
             {QStringLiteral("d"), QDateTime(QDate(2024, 1, 1).addDays(i), QTime(9, 0))},
             {QStringLiteral("m"), i % 2 ? QVariant(QStringLiteral("0")) : QVariant()}});
    }
    db.CommitRetaining();
    std::unique_ptr<TmodData> data(CreateDataModule<TmodData>(nullptr, &db));
    data->SetGebruikernummer(testsupport::fixture::Medewerker);
    TsfmDocumentenLijst frame(*data);
    frame.resize(1100, 400);
    frame.SetListDelay(0);
    frame.Initialize();
    frame.UpdateValues(testsupport::fixture::SubjectBedrijf, 1, 2, -1, true, false);
    double best = 1e9;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        frame.RefreshList();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    std::printf("%-10s  RefreshList of %d documents with files: best of %d %.1f ms (goal < 1000 ms)\n", name,
                Documents, Rounds, best);
    frame.Finalize();
    data->DataModuleDestroy();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Measure(dbSQLite);
    Measure(dbPostgreSQL);
    return 0;
}
