// The upload window under offscreen on the fixture with real files against the local eDocs
// and ZS-DMS stand-ins: every table moved with its keys and MD5, files gone only after the
// commit, a refused upload that stays local, a shared file, one case-number request per case
// and a ZS-DMS case without key.
#include "common/Clock.h"
#include "common/UserInteraction.h"
#include "common/qorlibFiles.h"
#include "common/uOraBaseDatabase.h"
#include "desk/couplings/clients/uZakenmagazijnClient.h"
#include "desk/couplings/screens/uEdocsScreen.h"
#include "domain/dmDataParent.h"
#include "domain/uCouplingServices.h"
#include "tests/desk/couplings/CouplingTestSupport.h"
#include "tests/desk/couplings/EDocsStandIn.h"
#include "tests/support/TestFixture.h"
#include "tests/support/TestHttpServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Drives the upload window through complete moves and compares what is left in the database, on
// disk, on the server, in the messages and in the log. SetUp opens one backend, points the
// settings at a local HTTP server and seeds rows with matching files. A test then decides how the
// server answers, which must happen before Run, since Run does the whole move before it returns.
// State carries over between runs within one test, which the tests on repeated moves and new
// versions rely on. TearDown clears the process-wide services, so the next test starts without
// them.
class EDocsScreenTest : public ::testing::TestWithParam<TDbBackend> {
protected:
    void SetUp() override
    {
        // Sends the standard locations of QStandardPaths to test folders, away from those of the
        // real user.
        QStandardPaths::setTestModeEnabled(true);
        FFix = std::make_unique<TFixtureDatabase>(GetParam());
        // A backend that must be present fails the test and an optional one skips it. Both leave
        // SetUp at once and keep the test body from running, but TearDown still follows, so it may
        // not rely on anything created below this point.
        if (!FFix->Available()) {
            if (FFix->Required())
                FAIL() << FFix->Problem().toStdString();
            GTEST_SKIP() << FFix->Problem().toStdString();
        }
        FMod.reset(CreateDataModule<TmodDataParent>(nullptr, &FFix->Db()));
        FUi = std::make_shared<THeadlessUserInteraction>();
        FUi->SetLogSink([](const QString&) {});
        SetUserInteraction(FUi);
        SetHttpTransportSettings(QuickTransport());
        SetSetting("doelbestanden", FRoot.path());
        SetSetting("edocs_server_adres", FServer.Url(QStringLiteral("/edocs")));
        SetSetting("edocs_gebruiker", QStringLiteral("yol"));
        SetSetting("edocs_wachtwoord", QStringLiteral("geheim"));
        SetSetting("zakenmagazijn_server_adres_base", FServer.Url(QStringLiteral("/zm")));
        // Replaces the process-wide client by one that works on this test's data module, for area
        // 1. It is made after its server address has been stored.
        CouplingServices().Zakenmagazijn = std::make_shared<TZakenmagazijnClient>(*FMod, 1);
        // FMap is put in front of file names without adding a slash, so the path has to end in a
        // separator.
        FMap = FMod->GetSubjectPath(fixture::SubjectBedrijf);
        QDir().mkpath(FMap);
        Rows();
    }
    void TearDown() override
    {
        // Drops the client that was built on FMod while FMod still exists; the members are
        // destroyed only after TearDown.
        ResetCouplingServices();
        ResetHttpTransportSettings();
        SetUserInteraction(nullptr);
    }
    // Updates an existing row and commits at once. A name or area without a row changes nothing
    // and gives no error.
    void SetSetting(const char* Name, const QString& Value, int Gebied = 1)
    {
        FFix->Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE GEBIEDINST SET WAARDE = :w WHERE GEBIEDNR = :g AND "
                           "INSTELLINGNR = (SELECT INSTELLINGID FROM INSTELLING WHERE NAAM = :n)"),
            {{QStringLiteral("w"), Value},
             {QStringLiteral("g"), Gebied},
             {QStringLiteral("n"), QString::fromLatin1(Name)}});
        FFix->Db().CommitRetaining();
    }
    // Does not commit, so a test that changes rows this way calls CommitRetaining itself before
    // Run.
    void Exec(const QString& Sql) { FFix->Db().ExecuteSQLStatement(Sql); }
    void Bestand(const QString& Naam, const QByteArray& Inhoud) { WriteFileBytes(FMap + Naam, Inhoud); }
    // A permit of the finished case (its date in the future), an annex, an exemption of the
    // running case, a person's document (stored with an old full path) and the documents: one
    // sharing the permit's file, one plain, one without product type, one unsent mail.
    void Rows()
    {
        // This permit is already in the fixture, so it is updated, where the other rows are
        // inserted. The date in 2099 keeps it in the future whenever the test runs.
        FFix->Db().ExecuteSQLStatement(
            QStringLiteral(
                "UPDATE VERGUNNING SET PAD = 'vergunning.pdf', VERLENINGDATUM = :d WHERE VERGUNNINGID = 1"),
            {{QStringLiteral("d"), QDateTime(QDate(2099, 1, 1), QTime(12, 0))}});
        Exec(QStringLiteral(
            "INSERT INTO AANHANGSEL (AANHANGSELID, ZAAKNR, VERG_ZAAKNR, VERLENINGDATUM, PAD, VOLGNUMMER) "
            "VALUES (1, 2, 2, CURRENT_TIMESTAMP, 'aanhangsel.pdf', 1)"));
        // The ampersand in the description comes back in the ZS-DMS test, which expects it escaped
        // in the title.
        Exec(QStringLiteral(
            "INSERT INTO ONTHEFFING (ONTHEFFINGID, SUBJECTNR, ZAAKNR, BESCHRIJVING, DATUMVERLENING, PAD) "
            "VALUES (1, 1, 1, 'Terras & zo', CURRENT_TIMESTAMP, 'ontheffing.pdf')"));
        // The stored folder is not used by the test: the file itself is written to FMap, so the
        // upload succeeds only if the row is sought there by its bare name.
        Exec(QStringLiteral("INSERT INTO DOCUMENTP (DOCUMENTPID, PERSOONNR, PAD, NAAM, DATUM) "
                            "VALUES (1, 1, '/oude/map/paspoort.png', 'Paspoort', CURRENT_TIMESTAMP)"));
        // Each single arg call fills the lowest number left, and the last call fills the remaining
        // three at once. The order of the chain is therefore document, case, product type, then
        // name, path and description: arg(3), arg(1), arg(-1) gives document 3 of case 1 with
        // product type -1.
        const QString doc = QStringLiteral(
            "INSERT INTO DOCUMENT (DOCUMENTID, STAPNR, PROCESNR, SUBJECTNR, ZAAKNR, PRODUKTTYPENR, NAAM, "
            "PAD, "
            "BESCHRIJVING, DATUM) VALUES (%1, 1, 1, 1, %2, %3, '%4', '%5', '%6', CURRENT_TIMESTAMP)");
        Exec(doc.arg(1).arg(2).arg(3).arg(QStringLiteral("Vergunning"), QStringLiteral("vergunning.pdf"),
                                          QString()));
        Exec(doc.arg(2).arg(1).arg(1).arg(QStringLiteral("Brief"), QStringLiteral("brief.txt"),
                                          QStringLiteral("Uitnodiging")));
        // Product type -1 marks the row that has to stay local: the first test expects no key for
        // it and its file still on disk.
        Exec(doc.arg(3).arg(1).arg(-1).arg(QStringLiteral("Los"), QStringLiteral("los.pdf"), QString()));
        // The row names mail.txt, while the file written below is mail.qormail. That pair is what
        // makes the screen treat it as an unsent mail.
        Exec(doc.arg(4).arg(1).arg(1).arg(QStringLiteral("Mail"), QStringLiteral("mail.txt"), QString()));
        FFix->Db().CommitRetaining();
        // The length is given because the content holds a zero byte: 15 characters of text, the
        // zero and 0xff make 17. Without it the array would end after the text, and the test could
        // not show that binary content arrives whole.
        Bestand(QStringLiteral("vergunning.pdf"), QByteArray("%PDF vergunning\0\xff", 17));
        Bestand(QStringLiteral("aanhangsel.pdf"), "%PDF aanhangsel");
        Bestand(QStringLiteral("ontheffing.pdf"), "%PDF ontheffing");
        Bestand(QStringLiteral("paspoort.png"), "\x89PNG paspoort");
        Bestand(QStringLiteral("brief.txt"), "Beste heer,\r\n");
        Bestand(QStringLiteral("los.pdf"), "%PDF los");
        Bestand(QStringLiteral("mail.qormail"), "nog niet verstuurd");
    }
    QString Text(const QString& Sql) { return FFix->Db().GetText(Sql); }
    // Checks the window before the move, runs the move and records every caption. FCaptions is not
    // emptied, so after a second Run it holds the captions of both.
    void Run(const QString& Png = {})
    {
        TfrmEDocsScreen screen(*FMod);
        EXPECT_EQ(screen.size(), QSize(457, 84));
        EXPECT_FALSE(screen.windowFlags() & Qt::WindowCloseButtonHint);
        // The timer is set up but must not be running yet; constructing the window alone may not
        // start a move.
        EXPECT_EQ(screen.tmrMoveToDms()->interval(), 10);
        EXPECT_FALSE(screen.tmrMoveToDms()->isActive());
        // The screen's own handler is copied first, because the assignment below replaces it. The
        // wrapper calls it before reading the title or taking the picture, so both show the state
        // after the caption was handled.
        auto caption = screen.Verplaatsing().OnCaption;
        screen.Verplaatsing().OnCaption = [&](const QString& T) {
            caption(T);
            FCaptions << T;
            FTitel = screen.windowTitle();
            if (!Png.isEmpty() && T.endsWith(u"(Documenten)"))
                screen.grab().save(QDir::temp().filePath(Png));
        };
        screen.MoveAllToDms(fixture::SubjectBedrijf);
        EXPECT_FALSE(screen.isVisible());
    }

    // Declared first and so destroyed last: the folder is removed after the server, the data
    // module and the database are gone.
    QTemporaryDir FRoot;
    QString FMap;
    // Stands before FMod, which works on its database, so that the module is destroyed first.
    std::unique_ptr<TFixtureDatabase> FFix;
    std::unique_ptr<TmodDataParent> FMod;
    std::shared_ptr<THeadlessUserInteraction> FUi;
    TestHttpServer FServer;
    QStringList FCaptions;
    QString FTitel;
};

} // namespace

// Runs every test once for each backend in the list, with the backend in the test name.
INSTANTIATE_TEST_SUITE_P(Backends, EDocsScreenTest, ::testing::ValuesIn(AllBackends()), BackendNamePrinter());

// Follows all seeded rows through one complete move: captions, keys, uploaded content, checksums,
// deleted files and log lines, and then a repeated move that has nothing left to do.
TEST_P(EDocsScreenTest, MovesEveryTableToEDocsAndDeletesAfterTheCommit)
{
    LogCapture log;
    EDocsStandIn edocs(FServer);
    // The backend is part of the picture's name, so the run on one does not overwrite the picture
    // of the other.
    Run(QStringLiteral("edocs-screen-%1.png").arg(GetParam() == dbSQLite ? u"sqlite" : u"pg"));
    EXPECT_EQ(FTitel, u"eDocs");
    EXPECT_EQ(FCaptions, (QStringList{QStringLiteral("Communiceren met eDocs (Vergunning)"),
                                      QStringLiteral("Communiceren met eDocs (Personen)"),
                                      QStringLiteral("Communiceren met eDocs (Documenten)")}));
    EXPECT_TRUE(FUi->Messages().isEmpty()) << FUi->Messages().join(u'\n').toStdString();

    // Three cases asked once each: the finished one, the running one, the persons' (-1).
    EXPECT_EQ(edocs.Aantal(QStringLiteral("nieuwZaaknummer")), 3);
    EXPECT_EQ(edocs.Zaken().size(), 3);
    // The last number is the order in which the cases were asked for. The permit's case comes
    // first and gets 1, the case of the exemption gets 2 and the persons get 3, so a change in the
    // order of the tables changes these expectations.
    EXPECT_EQ(Text(QStringLiteral("SELECT EXTERNEZAAKSLEUTEL FROM ZAAK WHERE ZAAKID = 2")), u"YOL.2026.1");
    EXPECT_EQ(Text(QStringLiteral("SELECT EXTERNEZAAKSLEUTEL FROM ZAAK WHERE ZAAKID = 1")), u"YOL.2026.2");

    const QMap<QString, EDocsStandIn::Document> docs = edocs.Documenten();
    // Six documents come from five files: the permit and document 1 share vergunning.pdf, yet each
    // row has its own upload.
    ASSERT_EQ(docs.size(), 6);
    // ASSERT_TRUE inside the lambda leaves only the lambda. An unknown key therefore skips the two
    // comparisons below it, while the next check still runs.
    const auto check = [&](const QString& Sql, const char* Naam, const char* Zaak) {
        const QString id = Text(Sql);
        ASSERT_TRUE(docs.contains(id)) << Sql.toStdString();
        EXPECT_EQ(docs[id].Naam, QString::fromUtf8(Naam));
        EXPECT_EQ(docs[id].Zaak, QString::fromUtf8(Zaak));
    };
    check(QStringLiteral("SELECT EXTERNID FROM VERGUNNING WHERE VERGUNNINGID = 1"), "vergunning.pdf",
          "YOL.2026.1");
    check(QStringLiteral("SELECT EXTERNID FROM DOCUMENT WHERE DOCUMENTID = 1"), "vergunning.pdf",
          "YOL.2026.1");
    check(QStringLiteral("SELECT EXTERNID FROM AANHANGSEL WHERE AANHANGSELID = 1"), "aanhangsel.pdf",
          "YOL.2026.1");
    check(QStringLiteral("SELECT EXTERNID FROM ONTHEFFING WHERE ONTHEFFINGID = 1"), "ontheffing.pdf",
          "YOL.2026.2");
    check(QStringLiteral("SELECT EXTERNID FROM DOCUMENTP WHERE DOCUMENTPID = 1"), "paspoort.png",
          "YOL.2026.3");
    check(QStringLiteral("SELECT EXTERNID FROM DOCUMENT WHERE DOCUMENTID = 2"), "brief.txt", "YOL.2026.2");
    // Compares all 17 bytes, so content cut off at the zero byte or changed by a text conversion
    // would fail here.
    EXPECT_EQ(docs[Text(QStringLiteral("SELECT EXTERNID FROM VERGUNNING"))].Inhoud,
              QByteArray("%PDF vergunning\0\xff", 17));
    // The checksum is taken over the raw bytes, line ending included, and stored as uppercase
    // hexadecimal.
    EXPECT_EQ(Text(QStringLiteral("SELECT MD5CHECKSUM FROM DOCUMENT WHERE DOCUMENTID = 2")),
              QString::fromLatin1(
                  QCryptographicHash::hash("Beste heer,\r\n", QCryptographicHash::Md5).toHex().toUpper()));
    // An MD5 of 16 bytes is 32 hexadecimal characters.
    EXPECT_EQ(Text(QStringLiteral("SELECT MD5CHECKSUM FROM DOCUMENT WHERE DOCUMENTID = 1")).size(), 32);
    EXPECT_TRUE(Text(QStringLiteral("SELECT EXTERNID FROM DOCUMENT WHERE DOCUMENTID = 3")).isEmpty());

    for (const char* weg :
         {"vergunning.pdf", "aanhangsel.pdf", "ontheffing.pdf", "paspoort.png", "brief.txt"})
        EXPECT_FALSE(QFile::exists(FMap + QString::fromLatin1(weg))) << weg;
    EXPECT_TRUE(QFile::exists(FMap + QStringLiteral("los.pdf")));
    EXPECT_TRUE(QFile::exists(FMap + QStringLiteral("mail.qormail")));

    const QString t = log.Text();
    EXPECT_TRUE(t.contains(QStringLiteral("TfrmEDocsScreen.MoveAllToDms")));
    EXPECT_TRUE(t.contains(QStringLiteral("aanhangels gevonden : 1 ")));
    // Written before the upload, which is why the outside key is still empty in this line.
    EXPECT_TRUE(t.contains(QStringLiteral("vergunning: vergunning.pdf; externid: ; zaaknr: 2")));
    EXPECT_TRUE(t.contains(QStringLiteral("document van persoon: /oude/map/paspoort.png; externid: ")));
    EXPECT_TRUE(t.contains(QStringLiteral("velmark zaak geregistreerd; YOL.2026.3")));
    EXPECT_TRUE(t.contains(QStringLiteral("TfrmEDocsScreen.GetVmrkZaakID(ZaakID: -1): YOL.2026.3")));
    // Two rows use this file, but it is deleted once. Deleting it after the first upload would
    // leave nothing to send for the second row.
    EXPECT_EQ(t.count(QStringLiteral("deleted locally: ") + FMap + QStringLiteral("vergunning.pdf")), 1);
    EXPECT_TRUE(t.contains(QStringLiteral("File does not exist: ") + FMap + QStringLiteral("mail.txt")));
    EXPECT_TRUE(t.contains(QStringLiteral("Unsent email. Don't send to eDocs.")));
    // The password set in SetUp must not turn up anywhere in the log.
    EXPECT_FALSE(t.contains(QStringLiteral("geheim")));

    // A second run finds every file gone and only logs so.
    const int verzoeken = FServer.RequestCount();
    Run();
    // The files los.pdf and mail.qormail are still on disk, so an equal count also shows that they
    // are passed over again without a request.
    EXPECT_EQ(FServer.RequestCount(), verzoeken);
    EXPECT_TRUE(FUi->Messages().isEmpty());
}

// One upload is refused while the others succeed, and one row points outside the subject's folder.
// The first must give a message and keep its file, the second must be passed over, and neither may
// stop the move.
TEST_P(EDocsScreenTest, ARefusedUploadLeavesFileAndRowAndTheRunGoesOn)
{
    EDocsStandIn edocs(FServer);
    edocs.Weiger(QStringLiteral("aanhangsel.pdf"));
    // A row whose path leads out of the subject's folder is sought by its bare name inside it.
    Exec(QStringLiteral(
        "INSERT INTO DOCUMENT (DOCUMENTID, STAPNR, PROCESNR, SUBJECTNR, ZAAKNR, PRODUKTTYPENR, NAAM, "
        "PAD) VALUES (5, 1, 1, 1, 1, 1, 'Buiten', '../buiten.pdf')"));
    FFix->Db().CommitRetaining();
    // Lies in the root, where the stored path ../buiten.pdf leads from the subject's folder. No
    // file of that name is put in the folder itself, so there is nothing to upload for this row.
    WriteFileBytes(FRoot.filePath(QStringLiteral("buiten.pdf")), "%PDF buiten");
    Run();
    EXPECT_TRUE(QFile::exists(FRoot.filePath(QStringLiteral("buiten.pdf"))));
    EXPECT_TRUE(Text(QStringLiteral("SELECT EXTERNID FROM DOCUMENT WHERE DOCUMENTID = 5")).isEmpty());
    // Only the refusal is reported to the user; the row whose file was not found adds no message.
    ASSERT_EQ(FUi->Messages().size(), 1);
    EXPECT_TRUE(
        FUi->Messages()[0].contains(QStringLiteral("Fout bij uploaden van document ") + FMap +
                                    QStringLiteral("aanhangsel.pdf naar eDocs. Originele foutmelding: ")))
        << FUi->Messages()[0].toStdString();
    EXPECT_TRUE(QFile::exists(FMap + QStringLiteral("aanhangsel.pdf")));
    EXPECT_TRUE(Text(QStringLiteral("SELECT EXTERNID FROM AANHANGSEL WHERE AANHANGSELID = 1")).isEmpty());
    // The letter shows that the move went on: it was uploaded, got its key and was deleted.
    EXPECT_FALSE(QFile::exists(FMap + QStringLiteral("brief.txt")));
    EXPECT_FALSE(Text(QStringLiteral("SELECT EXTERNID FROM DOCUMENT WHERE DOCUMENTID = 2")).isEmpty());
}

// The first move gives the letter a key and removes the local file. Writing other content under
// the same name and moving again must then update that same document instead of making a second
// one.
TEST_P(EDocsScreenTest, AChangedFileWithAnOutsideKeyBecomesANewVersion)
{
    EDocsStandIn edocs(FServer);
    Run();
    // Read before the second move, so that the lookups below prove the old key is still the one in
    // use.
    const QString id = Text(QStringLiteral("SELECT EXTERNID FROM DOCUMENT WHERE DOCUMENTID = 2"));
    Bestand(QStringLiteral("brief.txt"), "Beste mevrouw,\r\n");
    Run();
    EXPECT_EQ(edocs.Documenten()[id].Versies, 2);
    EXPECT_EQ(edocs.Documenten()[id].Inhoud, QByteArray("Beste mevrouw,\r\n"));
    EXPECT_EQ(Text(QStringLiteral("SELECT MD5CHECKSUM FROM DOCUMENT WHERE DOCUMENTID = 2")),
              QString::fromLatin1(
                  QCryptographicHash::hash("Beste mevrouw,\r\n", QCryptographicHash::Md5).toHex().toUpper()));
    EXPECT_FALSE(QFile::exists(FMap + QStringLiteral("brief.txt")));
}

// Moves the same rows with the ZS-DMS service switched on. Case 1 has an outside key and case 2
// has none, and the person's document already has an outside key, so one move covers an upload, a
// skipped case and an unsupported new version.
TEST_P(EDocsScreenTest, ZsDmsSkipsACaseWithoutKeyAfterOneMessage)
{
    LogCapture log;
    int sleutel = 0;
    // Gives predictable numbers of 32 hexadecimal digits: the first ends in 01, the tenth in 0a.
    // The lambda refers to the local counter, so the source has to be reset before this test
    // returns; keep to EXPECT here, as a failing ASSERT would leave before that.
    SetGuidHexSource([&sleutel] { return QStringLiteral("%1").arg(++sleutel, 32, 16, QLatin1Char('0')); });
    // The eDocs settings from SetUp stay in place; the window title checked below shows that
    // ZS-DMS is used all the same.
    SetSetting("zsdms_externe_service_aan", QStringLiteral("ja"));
    SetSetting("zsdms_externe_leverancier", QStringLiteral("Korvelin"));
    // All three services share one address, so the handler tells the requests apart by their
    // SOAPAction header and not by path.
    for (const char* a : {"zsdms_externe_adres_beantwoordvraag", "zsdms_externe_adres_ontvangasynchroon",
                          "zsdms_externe_adres_vrijeberichten"})
        SetSetting(a, FServer.Url(QStringLiteral("/zs")));
    Exec(QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = 'ZK-1' WHERE ZAAKID = 1"));
    // A key without a matching upload makes this row a candidate for a new version, which is the
    // path that ends in the second message.
    Exec(QStringLiteral("UPDATE DOCUMENTP SET EXTERNID = 'OUD-1' WHERE DOCUMENTPID = 1"));
    FFix->Db().ExecuteSQLStatement(QStringLiteral("UPDATE ONTHEFFING SET DATUMVERLENING = :d"),
                                   {{QStringLiteral("d"), QDateTime(QDate(2099, 1, 1), QTime(12, 0))}});
    FFix->Db().CommitRetaining();
    int documenten = 0;
    // Plays the peer with two answers: a request for a document number gets DOC-1, DOC-2 and so
    // on, and anything else gets a Bv03 confirmation.
    FServer.SetHandler([&](const HttpRequest& r) -> HttpReply {
        if (r.Header("SOAPAction").contains("genereer"))
            return {200, "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><Z:r "
                         "xmlns:Z=\"urn:z\"><Z:document><Z:identificatie>DOC-" +
                             QByteArray::number(++documenten) +
                             "</Z:identificatie></Z:document></Z:r></s:Body></s:Envelope>"};
        // The confirmation repeats the reference number of the request as its crossRefnummer,
        // which ties the answer to the message it belongs to.
        const QByteArray ref =
            EDocsStandIn::Tussen(r.Body, "<StUF:referentienummer>", "</StUF:referentienummer>");
        return {200, "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><Z:bv03 "
                     "xmlns:Z=\"http://www.egem.nl/StUF/sector/zkn/0310\" xmlns:S=\"http://www.egem.nl/StUF/"
                     "StUF0301\"><Z:stuurgegevens><S:berichtcode>Bv03</S:berichtcode><S:crossRefnummer>" +
                         ref + "</S:crossRefnummer></Z:stuurgegevens></Z:bv03></s:Body></s:Envelope>"};
    });
    Run();
    EXPECT_EQ(FTitel, u"DMS");
    // The finished case (permit, annex and the document sharing the permit's file) has no key.
    const QString melding = QStringLiteral("De zaak betreffende \"%1\" heeft geen externe zaaksleutel. De "
                                           "bijbehorende documenten worden niet geüpload.")
                                .arg(FMod->GetProduktType(3));
    // Three rows belong to the case without key, but the user is told once.
    EXPECT_EQ(FUi->Messages().count(melding), 1) << FUi->Messages().join(u'\n').toStdString();
    EXPECT_TRUE(QFile::exists(FMap + QStringLiteral("vergunning.pdf")));
    EXPECT_TRUE(QFile::exists(FMap + QStringLiteral("aanhangsel.pdf")));
    EXPECT_TRUE(Text(QStringLiteral("SELECT EXTERNID FROM VERGUNNING")).isEmpty());
    // The running case's exemption and document go, with their keys and the document's MD5.
    EXPECT_FALSE(Text(QStringLiteral("SELECT EXTERNID FROM ONTHEFFING")).isEmpty());
    // The key has to be a number handed out by the handler, not one made up locally.
    EXPECT_TRUE(
        Text(QStringLiteral("SELECT EXTERNID FROM DOCUMENT WHERE DOCUMENTID = 2")).startsWith(u"DOC-"));
    EXPECT_EQ(Text(QStringLiteral("SELECT MD5CHECKSUM FROM DOCUMENT WHERE DOCUMENTID = 2")).size(), 32);
    EXPECT_FALSE(QFile::exists(FMap + QStringLiteral("ontheffing.pdf")));
    // A grant date in the future goes out as today.
    const QDate vandaag = DateTimeToQDateTime(Now()).date();
    // The checks in this loop apply only to requests that name the file. That there was such an
    // upload follows from the key and the deleted file checked above.
    for (const HttpRequest& r : FServer.Requests())
        if (r.Body.contains("ontheffing.pdf")) {
            EXPECT_TRUE(r.Body.contains("<ZKN:creatiedatum>" +
                                        vandaag.toString(QStringLiteral("yyyyMMdd")).toLatin1()));
            // The title comes from the description of the exemption, with the ampersand escaped.
            EXPECT_TRUE(r.Body.contains("<ZKN:titel>Terras &amp; zo</ZKN:titel>"));
            EXPECT_TRUE(r.Body.contains("<ZKN:beschrijving>Vergunning</ZKN:beschrijving>"));
            EXPECT_TRUE(r.Body.contains("<ZKN:dct.omschrijving>Overige</ZKN:dct.omschrijving>"));
        }
    EXPECT_FALSE(QFile::exists(FMap + QStringLiteral("brief.txt")));
    EXPECT_TRUE(log.Text().contains(melding));
    // A new version is not offered by ZS-DMS: that row is reported and stays, the run goes on.
    EXPECT_EQ(FUi->Messages().size(), 2);
    EXPECT_TRUE(FUi->Messages().contains(
        QStringLiteral("Fout bij uploaden van document ") + FMap +
        QStringLiteral(
            "paspoort.png naar DMS. Originele foutmelding: Not implemented: TZsDmsClient.UpdateDocument.")))
        << FUi->Messages().join(u'\n').toStdString();
    EXPECT_TRUE(QFile::exists(FMap + QStringLiteral("paspoort.png")));
    SetGuidHexSource({});
}

// The move deletes the local letter, so its content can come only from the outside document. The
// name passed in leads to other folders, and the result must keep none of that path.
TEST_P(EDocsScreenTest, GetFileFetchesIntoTheUsersFolderUnderTheBareName)
{
    EDocsStandIn edocs(FServer);
    Run();
    const QString id = Text(QStringLiteral("SELECT EXTERNID FROM DOCUMENT WHERE DOCUMENTID = 2"));
    TfrmEDocsScreen screen(*FMod);
    const QString pad = screen.GetFile(fixture::SubjectBedrijf, id, QStringLiteral("../../elders/brief.txt"));
    // Only brief.txt remains of the given path, behind the prefix 1_, inside the yoledocs folder.
    EXPECT_EQ(pad, GetUserAppFolder(QStringLiteral("yoledocs")) + QStringLiteral("/1_brief.txt"));
    EXPECT_EQ(ReadFileBytes(pad), QByteArray("Beste heer,\r\n"));
    // The same name is used for every backend, so the copy is removed to keep the next run from
    // finding an old file.
    QFile::remove(pad);
}
