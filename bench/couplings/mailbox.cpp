// Prints, on SQLite and (when the test server is set) PostgreSQL: UpdateStatusMailList over a
// folder of 2,000 mails at the local IMAP peer behind STARTTLS (goal under 1 s: the documents
// list waits on it), and LoadAll of the ZS-DMS case documents screen over 200 announcements
// of 200 KB (goal under 2 s).
#include "bench/BenchSupport.h"
#include "common/UserInteraction.h"
#include "common/dmInstance.h"
#include "common/uOraBaseDatabase.h"
#include "desk/couplings/clients/dmOutlookKoppeling.h"
#include "desk/couplings/clients/platform/uCurlHttp.h"
#include "desk/couplings/screens/uZsDmsZaakDocumentenLogic.h"
#include "domain/dmDataParent.h"
#include "tests/support/TestFixture.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestImapServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int Mails = 2000;
constexpr int Aankondigingen = 200;

// Runs both measurements on one database. The mail server comes from main and is used for both
// databases, so its 2,000 mails are built only once.
void Measure(TDbBackend Backend, testsupport::TestImapServer& Server)
{
    using namespace testsupport;
    const char* naam = Backend == dbSQLite ? "SQLite" : "PostgreSQL";
    TFixtureDatabase fix(Backend);
    if (!fix.Available()) {
        std::printf("%-10s  not available: %s\n", naam, qPrintable(fix.Problem()));
        return;
    }
    TOraBaseDatabase& db = fix.Db();
    std::unique_ptr<TmodDataParent> data(CreateDataModule<TmodDataParent>(nullptr, &db));
    // The setting separates the folder levels with a comma; on the test server the same folder is
    // INBOX/Advies.
    Setting(db, "inbox_adviesaanvragen", QStringLiteral("INBOX,Advies"));
    Setting(db, "imap_server", QStringLiteral("127.0.0.1"));
    Setting(db, "imap_poort", QString::number(Server.Port()));
    Setting(db, "imap_gebruiker", QStringLiteral("user"));
    Setting(db, "imap_wachtwoord", QStringLiteral("secret"));
    Setting(db, "datumformaat", QStringLiteral("dd-mm-yyyy hh:nn"));
    db.CommitRetaining();

    // The mailbox: 2,000 mails, 200 of the case from 20 addressees (10 of them known).
    TStatusMailList lijst;
    // Knows instantie0 to instantie9, while the case mails come from instantie0 to instantie19.
    // Each of those twenty sent ten case mails, so half of the 200 come from a sender in this
    // list.
    for (int i = 0; i < 10; ++i)
        lijst.push_back({QString::number(i),
                         {0, QStringLiteral("instantie%1@advies.nl").arg(i), QStringLiteral("I"), 0, i}});
    TmodOutlookKoppeling koppeling(*data);
    // The coupling is given the address of the local list, so the list is declared first and
    // outlives it.
    koppeling.SetStatusMailList(&lijst);
    QElapsedTimer t;
    t.start();
    const int gezet = koppeling.UpdateStatusMailList(QStringLiteral("DH-2024-001"));
    const qint64 postbus = t.elapsed();
    std::printf("%-10s  UpdateStatusMailList over %d mails: %lld ms (goal < 1000), %d dates set\n", naam,
                Mails, postbus, gezet);

    // 200 announcements of 200 KB.
    const QByteArray inhoud(200 * 1024, 'x');
    // Base64 turns each 3 bytes into 4 characters, so the 204,800 bytes become 273,068 characters
    // in every message. It is encoded once, outside the loop.
    const QString base64 = QString::fromLatin1(inhoud.toBase64());
    for (int i = 0; i < Aankondigingen; ++i) {
        // Spreads the documents over 20 cases with ten each, while every document key is unique:
        // index 25 is DOC-25 of ZAAK-5.
        const QString zaak = QStringLiteral("ZAAK-%1").arg(i % 20);
        const QString doc = QStringLiteral("DOC-%1").arg(i);
        // The three values go in with a single arg call, which fills all places in one pass and
        // does not search the inserted text for place markers.
        const QString bericht =
            QStringLiteral(
                "<ZKN:edcLk01 xmlns:ZKN=\"urn:zkn\" xmlns:StUF=\"urn:stuf\"><ZKN:object><ZKN:identificatie>%1"
                "</ZKN:identificatie><ZKN:dct.omschrijving>Bijlage</ZKN:dct.omschrijving><ZKN:inhoud "
                "StUF:bestandsnaam=\"bijlage.pdf\">%2</ZKN:inhoud><ZKN:isRelevantVoor><ZKN:gerelateerde>"
                "<ZKN:identificatie>%3</ZKN:identificatie></ZKN:gerelateerde></ZKN:isRelevantVoor>"
                "</ZKN:object></ZKN:edcLk01>")
                .arg(doc, base64, zaak);
        // The message is bound as a parameter, which keeps its quotes and its 273 KB out of the
        // SQL text.
        db.ExecuteSQLStatement(
            QStringLiteral("INSERT INTO ZSDMSZAAKHASDOC (EXTERNEZAAKSLEUTEL, EXTERNEDOCSLEUTEL, "
                           "BERICHT, TOEGEVOEGDDD) VALUES (:z, :d, :b, :t)"),
            {{QStringLiteral("z"), zaak},
             {QStringLiteral("d"), doc},
             {QStringLiteral("b"), bericht},
             {QStringLiteral("t"), QDateTime(QDate(2024, 3, 5), QTime(10, 0))}});
    }
    db.CommitRetaining();
    TZsDmsZaakDocumentenLogic documenten(*data);
    // Restarted only here, so inserting and committing the announcements is not counted.
    t.restart();
    documenten.LoadAll();
    const qint64 laden = t.elapsed();
    std::printf("%-10s  LoadAll of %d announcements of 200 KB: %lld ms (goal < 2000), %d lines\n", naam,
                Aankondigingen, laden, int(documenten.Regels().size()));
    // The list is emptied while the data module it was built on is still up; after that the module
    // is shut down.
    documenten.Leeg();
    data->DataModuleDestroy();
}

} // namespace

int main(int argc, char** argv)
{
    // The documents land in "yoledocs" of a throw-away data folder, not the user's.
    QTemporaryDir dataMap;
    // Set before the application object and before any code asks for the data folder. The
    // temporary folder is the first local, so it is removed last.
    qputenv("XDG_DATA_HOME", dataMap.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    using namespace testsupport;
    SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
    THttpTransportSettings t;
    // The test server's certificate comes from the test's own authority, so that authority must be
    // known before the first connection behind STARTTLS.
    t.CaFile = MakeTestCertificates().CaFile;
    SetHttpTransportSettings(t);
    TestImapServer server(true);
    server.AddFolder(QStringLiteral("INBOX/Advies"));
    // Every tenth mail is about the case searched for: mail 130 comes from instantie13 with
    // DH-2024-001 in its subject. The other 1,800 carry a DH-2023 number, so the search has to
    // pass them over.
    for (int i = 0; i < Mails; ++i) {
        const bool zaak = i % 10 == 0;
        const QByteArray raw =
            "From: Instantie <instantie" + QByteArray::number((i / 10) % 20) +
            "@advies.nl>\r\nTo: vergunningen@jovik.nl\r\nSubject: " +
            (zaak ? QByteArray("RE: Advies DH-2024-001") : "Advies DH-2023-" + QByteArray::number(i)) +
            "\r\nDate: Mon, 4 Mar 2024 09:00:00 +0100\r\n\r\n" + QByteArray(2000, 'b') + "\r\n";
        // The arrival times are one second apart, from 09:00:00 to 09:33:19, although the Date
        // header is the same in all mails.
        server.AddMessage(QStringLiteral("INBOX/Advies"), raw,
                          QDateTime(QDate(2024, 3, 4), QTime(9, 0)).addSecs(i));
    }
    Measure(dbSQLite, server);
    Measure(dbPostgreSQL, server);
    return 0;
}
