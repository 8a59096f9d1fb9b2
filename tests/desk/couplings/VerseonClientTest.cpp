// The Verseon client against a Verseon peer on the stand-in server: its six messages against
// expected files, the two tries and the store calls that are never sent twice, a redirect,
// the first upload that makes the Verseon case, fetching into the subject folder, and the
// documents list's store over it.
#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "desk/couplings/clients/uVerseonClient.h"
#include "desk/couplings/clients/uVerseonStore.h"
#include "domain/dmDataParent.h"
#include "tests/desk/couplings/CouplingTestSupport.h"
#include "tests/desk/couplings/VerseonStandIn.h"
#include "tests/support/TestFixture.h"

#include <QDir>
#include <QTcpServer>
#include <functional>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Each test runs on every backend with its own database, temporary folder and HTTP server. Most
// tests put a VerseonStandIn on FServer, which then answers whatever FServer.Script has not
// claimed first. FClient works for one subject, the fixture's company, and errors it shows end up
// in FAsk.
class VerseonClientTest : public ::testing::TestWithParam<TDbBackend> {
protected:
    void SetUp() override
    {
        // Without a database the macros leave SetUp here, with FMod and FClient still null.
        // TearDown runs all the same and so resets only global settings.
        FFix = std::make_unique<TFixtureDatabase>(GetParam());
        if (!FFix->Available()) {
            if (FFix->Required())
                FAIL() << FFix->Problem().toStdString();
            GTEST_SKIP() << FFix->Problem().toStdString();
        }
        FMod.reset(CreateDataModule<TmodDataParent>(nullptr, &FFix->Db()));
        // Kept as a member besides being installed globally, so that tests can read the messages
        // shown through it.
        FAsk = std::make_shared<THeadlessUserInteraction>();
        SetUserInteraction(FAsk);
        SetHttpTransportSettings(QuickTransport());
        SetSetting("verseon_serveradres", FServer.Url(QStringLiteral("/verseon")));
        SetSetting("doelbestanden", FDir.path());
        // Committed so that a rollback in a test, as in the one on the first upload, cannot take
        // the server address and target folder with it.
        FFix->Db().CommitRetaining();
        FClient = std::make_unique<TVerseonClient>(*FMod, 1, fixture::SubjectBedrijf);
    }
    void TearDown() override
    {
        ResetHttpTransportSettings();
        // Replaces FAsk as the global handler, so messages shown after this test no longer land in
        // its list.
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
    }
    void SetSetting(const char* Name, const QString& Value)
    {
        FFix->Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE GEBIEDINST SET WAARDE = :w WHERE GEBIEDNR = 1 AND "
                           "INSTELLINGNR = (SELECT INSTELLINGID FROM INSTELLING WHERE NAAM = :n)"),
            {{QStringLiteral("w"), Value}, {QStringLiteral("n"), QString::fromLatin1(Name)}});
    }
    void SetZaakSleutel(int Zaak, const QString& Key)
    {
        FFix->Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE ZAAK SET VERSEONZAAKSLEUTEL = :k WHERE ZAAKID = :z"),
            {{QStringLiteral("k"), Key}, {QStringLiteral("z"), Zaak}});
        // The commit also covers statements a test ran just before, such as the changed company
        // name in the first test.
        FFix->Db().CommitRetaining();
    }
    QString ZaakSleutel(int Zaak)
    {
        return FFix->Db().GetText(QStringLiteral("SELECT VERSEONZAAKSLEUTEL FROM ZAAK WHERE ZAAKID = :z"),
                                  {{QStringLiteral("z"), Zaak}});
    }
    int Count(const QString& Sql) { return FFix->Db().GetInteger(Sql, 0); }
    QString Bestand(const QString& Name, const QByteArray& Inhoud)
    {
        // The file lands in the root of the temporary folder, not in the subject folder, so
        // uploads do not disturb the tests that look at the latter.
        const QString file = FDir.filePath(Name);
        WriteFileBytes(file, Inhoud);
        return file;
    }
    // The body compared with the expected file (written there when JOVIK_WRITE_EXPECTED is set).
    void ExpectFile(const HttpRequest& Request, const char* Name)
    {
        // Compared byte for byte, so layout, attribute order and line ends count as well. When
        // writing, the file is made from this same body and the check cannot fail.
        const QString file =
            QStringLiteral(QT_TESTCASE_SOURCEDIR "/desk/couplings/expected/") + QString::fromLatin1(Name);
        if (qEnvironmentVariableIsSet("JOVIK_WRITE_EXPECTED"))
            WriteFileBytes(file, Request.Body);
        EXPECT_EQ(Request.Body, ReadFileBytes(file)) << Name;
    }
    // The path ends in a slash: tests append a file name to it directly.
    QString SubjectMap() { return FMod->GetSubjectPath(fixture::SubjectBedrijf); }

    QTemporaryDir FDir;
    TestHttpServer FServer;
    // The order matters for destruction: FClient goes first, then the data module it refers to,
    // then the database under that.
    std::unique_ptr<TFixtureDatabase> FFix;
    std::unique_ptr<TmodDataParent> FMod;
    std::shared_ptr<THeadlessUserInteraction> FAsk;
    std::unique_ptr<TVerseonClient> FClient;
};

// Five client calls give six messages, since the first upload for a case without a Verseon key
// sends BewaarZaak before BewaarDocument.
TEST_P(VerseonClientTest, MessagesAgainstExpectedFiles)
{
    VerseonStandIn peer(FServer);
    // The peer holds VZ-9 before the client does anything. ZaakAfgerond is linked to it below for
    // the list and fetch calls, while ZaakLopend stays without a key so that BewaarZaak is needed.
    peer.AddDocument(QStringLiteral("VZ-9"), QStringLiteral("VD-1"), QStringLiteral("brief.pdf"), "%PDF");
    // The company's name with an ampersand and its Verseon key travel escaped.
    FFix->Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE BEDRIJF SET NAAM = 'Eten & Drinken <Hoek>' WHERE BEDRIJFID = %1")
            .arg(fixture::Bedrijf));
    FFix->Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE SUBJECT SET VERSEONSLEUTEL = 'P\"1' WHERE SUBJECTID = %1")
            .arg(fixture::SubjectBedrijf));
    SetZaakSleutel(fixture::ZaakAfgerond, QStringLiteral("VZ-9"));
    const QString doc = Bestand(QStringLiteral("a.txt"), "inhoud");

    QString id;
    ASSERT_TRUE(FClient->AddDocument(id, doc, fixture::ZaakLopend))
        << FAsk->Messages().join(u'\n').toStdString();
    // Uses the key AddDocument has just returned. The peer numbers from one counter: the new case
    // becomes VZ-1 and this document VD-2, so it does not clash with the VD-1 put in above.
    ASSERT_TRUE(FClient->UpdateDocument(id, doc));
    QStringList ids, names;
    FClient->GetFileList(fixture::ZaakAfgerond, ids, names);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("VD-1")}));
    EXPECT_EQ(names, (QStringList{QStringLiteral("brief.pdf")}));
    ASSERT_TRUE(FClient->FetchDocument(FDir.filePath(QStringLiteral("brief.pdf")), QStringLiteral("VD-1")));
    FClient->CloseZaak(fixture::ProcesLopend, fixture::ZaakLopend);

    const QList<HttpRequest> r = FServer.Requests();
    // An ASSERT, because the loop below indexes six requests. They are two for AddDocument and one
    // each for the update, the list, the fetch and the close.
    ASSERT_EQ(r.size(), 6);
    const char* files[] = {"verseon-bewaarzaak.xml",       "verseon-bewaardocument.xml",
                           "verseon-wijzigdocument.xml",   "verseon-opvragenzaak.xml",
                           "verseon-opvragendocument.xml", "verseon-wijzigzaak.xml"};
    // Runs parallel to files, in the order the client calls were made; moving a call above means
    // moving its entry in both arrays.
    const char* ops[] = {"BewaarZaak",   "BewaarDocument",   "WijzigDocument",
                         "OpvragenZaak", "OpvragenDocument", "WijzigZaak"};
    for (int i = 0; i < 6; ++i) {
        ExpectFile(r[i], files[i]);
        EXPECT_EQ(r[i].Header("SOAPAction"),
                  QByteArray("\"http://www.verseon.nl/verseon/via/webservice/2009/") + ops[i] + '"');
        EXPECT_EQ(r[i].Header("Content-Type"), QByteArray("text/xml; charset=UTF-8"));
        // The body ends with a CRLF and has no UTF-8 byte order mark in front; both are part of
        // the bytes in the expected files.
        EXPECT_TRUE(r[i].Body.endsWith("\r\n"));
        EXPECT_FALSE(r[i].Body.startsWith("\xEF\xBB\xBF"));
    }
    EXPECT_TRUE(r[0].Body.contains("Eten &amp; Drinken &lt;Hoek&gt;"));
    // The status reached the case under the key the peer gave out in BewaarZaak, so this also
    // shows that this key was stored with ZaakLopend.
    EXPECT_EQ(peer.Zaken().value(ZaakSleutel(fixture::ZaakLopend)).Status, QStringLiteral("Afgehandeld"));
    EXPECT_EQ(ReadFileBytes(FDir.filePath(QStringLiteral("brief.pdf"))), QByteArray("%PDF"));
}

TEST_P(VerseonClientTest, FirstUploadMakesTheCaseAndLaterOnesReuseItsKey)
{
    VerseonStandIn peer(FServer);
    // The starting point of the test: the fixture's running case has no key yet. Otherwise no
    // BewaarZaak would be sent and the counts below would not hold.
    EXPECT_TRUE(ZaakSleutel(fixture::ZaakLopend).isEmpty());
    QString eerste, tweede;
    ASSERT_TRUE(FClient->AddDocument(eerste, Bestand(QStringLiteral("a.txt"), "een"), fixture::ZaakLopend));
    // The key was committed at once: a rollback of the caller's work keeps it.
    FFix->Db().Rollback();
    const QString key = ZaakSleutel(fixture::ZaakLopend);
    ASSERT_FALSE(key.isEmpty());
    ASSERT_TRUE(FClient->AddDocument(tweede, Bestand(QStringLiteral("b.txt"), "twee"), fixture::ZaakLopend));
    // A second BewaarZaak would have made a second case here. The keys are VZ-1 for the case, then
    // VD-2 and VD-3 for the documents, in upload order.
    EXPECT_EQ(peer.Zaken().size(), 1);
    EXPECT_EQ(peer.Zaken().value(key).Documenten, (QStringList{eerste, tweede}));
    // The name comes from the BewaarZaak message; its accented letter shows that the text survives
    // the trip as UTF-8.
    EXPECT_EQ(peer.Zaken().value(key).Naam, QStringLiteral("Café De Hoek"));
    // One BewaarZaak and two BewaarDocument calls. The refused uploads below must leave this
    // number as it is.
    EXPECT_EQ(FServer.RequestCount(), 3);

    // A file that is not there sends nothing.
    QString id;
    EXPECT_FALSE(FClient->AddDocument(id, FDir.filePath(QStringLiteral("weg.txt")), fixture::ZaakLopend));
    EXPECT_EQ(FServer.RequestCount(), 3);
    // A case id without its row: refused before anything is sent.
    EXPECT_FALSE(FClient->AddDocument(id, Bestand(QStringLiteral("c.txt"), "c"), 999));
    EXPECT_EQ(FServer.RequestCount(), 3);
    // The failed assertion does not leave AddDocument as an exception: it is shown as a message
    // and the call returns false.
    EXPECT_TRUE(FAsk->Messages().last().contains(QStringLiteral("Assertion failure")));
}

// Repeating a read does no harm, but a store call whose connection drops may have been carried out
// already, and sending it again could store the document twice.
TEST_P(VerseonClientTest, ADroppedReadIsTriedAgainButAStoreCallThatWentOutIsNot)
{
    VerseonStandIn peer(FServer);
    peer.AddDocument(QStringLiteral("VZ-9"), QStringLiteral("VD-1"), QStringLiteral("brief.pdf"), "%PDF");
    SetZaakSleutel(fixture::ZaakLopend, QStringLiteral("VZ-9"));
    LogCapture log;

    HttpReply drop;
    drop.Close = true;
    FServer.Script({drop});
    // The old entry must be gone afterwards: a successful list call replaces the contents and does
    // not add to them.
    QStringList ids{QStringLiteral("oud")}, names;
    FClient->GetFileList(fixture::ZaakLopend, ids, names);
    // The dropped request and its repeat. The upload further down adds just one, which makes
    // three.
    EXPECT_EQ(FServer.RequestCount(), 2);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("VD-1")}));
    const QString text = log.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("Sending request (2)")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("Stuur SOAP bericht naar ") + FServer.Url(QStringLiteral("/verseon"))));

    // BewaarDocument dropped after its body: one post, the error shown, no key.
    FServer.Script({drop});
    QString id = QStringLiteral("blijft");
    EXPECT_FALSE(FClient->AddDocument(id, Bestand(QStringLiteral("a.txt"), "een"), fixture::ZaakLopend));
    EXPECT_EQ(FServer.RequestCount(), 3);
    EXPECT_EQ(FAsk->Messages().size(), 1);
    // Still only the document put in at the start: the scripted drop took the request before the
    // peer could store anything.
    EXPECT_EQ(peer.Documenten().size(), 1);
}

// An HTTP error status gets one repeat, for the 4xx codes as well as the 5xx ones. The calls here
// are reads; the store calls are covered by the dropped-connection test.
TEST_P(VerseonClientTest, EveryHttpErrorIsTriedOnceMore)
{
    VerseonStandIn peer(FServer);
    peer.AddDocument(QStringLiteral("VZ-9"), QStringLiteral("VD-1"), QStringLiteral("brief.pdf"), "%PDF");
    SetZaakSleutel(fixture::ZaakLopend, QStringLiteral("VZ-9"));
    const QByteArray fout =
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
        "<faultstring>even niet</faultstring></s:Fault></s:Body></s:Envelope>";
    // The server's count runs on over the whole test, so the expected total does too: four
    // requests per status, sixteen after the last one.
    int verzoeken = 0;
    for (int status : {400, 404, 500, 503}) {
        SCOPED_TRACE(status);
        // A first error, then the answer: a normal result after the second post.
        FServer.Script({{status, fout}});
        QStringList ids, names;
        FClient->GetFileList(fixture::ZaakLopend, ids, names);
        verzoeken += 2;
        EXPECT_EQ(FServer.RequestCount(), verzoeken);
        EXPECT_EQ(ids, (QStringList{QStringLiteral("VD-1")}));
        // Two errors: the second is raised, with no third post.
        FServer.Script({{status, fout}, {status, fout}});
        EXPECT_THROW(FClient->GetFileList(fixture::ZaakLopend, ids, names), Exception);
        verzoeken += 2;
        EXPECT_EQ(FServer.RequestCount(), verzoeken);
    }
}

TEST_P(VerseonClientTest, ARefusedPortIsTriedTwiceThenTheErrorComes)
{
    // Listening on port 0 lets the system pick a free port. Closing it again leaves a number on
    // which nothing listens, so connecting is refused at once instead of running into a timeout.
    QTcpServer gesloten;
    ASSERT_TRUE(gesloten.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const quint16 port = gesloten.serverPort();
    gesloten.close();
    // Changed after SetUp has made the client, so this relies on the client reading the address
    // when it is called and not when it is constructed.
    SetSetting("verseon_serveradres", QStringLiteral("http://127.0.0.1:%1/verseon").arg(port));
    // Without a case key GetFileList returns before it connects, and there would be nothing to
    // refuse.
    SetZaakSleutel(fixture::ZaakLopend, QStringLiteral("VZ-9"));
    LogCapture log;
    QStringList ids, names;
    // The list call passes its error on as an exception, unlike the document calls, which catch
    // it, show it and return false.
    EXPECT_THROW(FClient->GetFileList(fixture::ZaakLopend, ids, names), Exception);
    const QString text = log.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("Sending request (2)")));
    EXPECT_FALSE(text.contains(QStringLiteral("Sending request (3)")));
    // The document calls show it and answer false.
    EXPECT_FALSE(FClient->FetchDocument(FDir.filePath(QStringLiteral("x.pdf")), QStringLiteral("VD-1")));
    // One message, from FetchDocument alone; the error of the list call was raised and not shown.
    EXPECT_EQ(FAsk->Messages().size(), 1);
    EXPECT_FALSE(QFile::exists(FDir.filePath(QStringLiteral("x.pdf"))));
}

TEST_P(VerseonClientTest, ARedirectIsFollowedWithThePost)
{
    VerseonStandIn peer(FServer);
    peer.AddDocument(QStringLiteral("VZ-9"), QStringLiteral("VD-1"), QStringLiteral("brief.pdf"), "%PDF");
    HttpReply redirect;
    // Status 307 asks the client to repeat the same method and body at the new address, where a
    // 302 is often turned into a GET. The script takes the new address from Body.
    redirect.Status = 307;
    redirect.Body = FServer.Url(QStringLiteral("/elders")).toUtf8();
    FServer.Script({redirect});
    ASSERT_TRUE(FClient->FetchDocument(FDir.filePath(QStringLiteral("brief.pdf")), QStringLiteral("VD-1")));
    const QList<HttpRequest> r = FServer.Requests();
    ASSERT_EQ(r.size(), 2);
    EXPECT_TRUE(r[1].Head.startsWith("POST /elders "));
    EXPECT_EQ(r[1].Body, r[0].Body);
}

TEST_P(VerseonClientTest, FetchingWritesOnlyWhatCameAndNothingOfABadAnswer)
{
    VerseonStandIn peer(FServer);
    const QString target = FDir.filePath(QStringLiteral("x.pdf"));
    // No FileData: false, nothing written.
    EXPECT_FALSE(FClient->FetchDocument(target, QStringLiteral("onbekend")));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(FAsk->Messages().isEmpty());

    // Nested entities: a is 10 characters, b is eight times a, so 80, and c is eight times b, so
    // 640. The document must be refused with the same message as the envelope that is cut off.
    const QByteArray bom =
        "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
        "\"&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><l>&c;</l>";
    for (const QByteArray& body :
         {QByteArray("<s:Envelope xmlns:s=\"x\"><s:Body><OpvragenDocumentResponse>"), bom}) {
        // Cleared in each round, so that the count of one below is about this body alone.
        FAsk->ClearMessages();
        peer.SetDocumentAntwoord(body);
        EXPECT_FALSE(FClient->FetchDocument(target, QStringLiteral("VD-1")));
        EXPECT_FALSE(QFile::exists(target));
        ASSERT_EQ(FAsk->Messages().size(), 1);
        EXPECT_TRUE(FAsk->Messages().first().contains(QStringLiteral("geen geldige XML")))
            << body.constData();
    }
}

TEST_P(VerseonClientTest, AnEmptyCaseKeyAsksNothing)
{
    // Filled beforehand to show that the call returns before it touches the list: unlike a
    // successful call, one without a case key leaves the old contents standing.
    QStringList ids{QStringLiteral("a")}, names{QStringLiteral("b")};
    FClient->GetFileList(fixture::ZaakLopend, ids, names);
    EXPECT_EQ(FServer.RequestCount(), 0);
    EXPECT_EQ(ids, QStringList{QStringLiteral("a")});
    // Closing needs the key as well, and a case that was never sent to Verseon has nothing to
    // close there.
    FClient->CloseZaak(fixture::ProcesLopend, fixture::ZaakLopend);
    EXPECT_EQ(FServer.RequestCount(), 0);
}

// Names from the peer may hold folders, quotes or a name already in use. Each file must still end
// up directly in the subject folder, with a DOCUMENT row that matches what is on disk.
TEST_P(VerseonClientTest, NewFilesStayInTheSubjectFolderUnderAFreeName)
{
    VerseonStandIn peer(FServer);
    ASSERT_TRUE(QDir().mkpath(SubjectMap()));
    // A local file that already has the name VD-1 comes with. It must keep its contents while the
    // fetched one gets another name.
    WriteFileBytes(SubjectMap() + QStringLiteral("brief.pdf"), "lokaal");
    peer.AddDocument(QStringLiteral("VZ-9"), QStringLiteral("VD-1"), QStringLiteral("brief.pdf"), "een");
    peer.AddDocument(QStringLiteral("VZ-9"), QStringLiteral("VD-2"), QStringLiteral("../../uit.pdf"), "twee");
    peer.AddDocument(QStringLiteral("VZ-9"), QStringLiteral("VD-3"), QStringLiteral("/tmp/O'Brien.pdf"),
                     "drie");
    // Counted beforehand because the fixture may hold documents of its own; only the difference
    // matters.
    const int voor = Count(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT"));
    EXPECT_TRUE(FClient->GetNewFile(QStringLiteral("VD-1"), QStringLiteral("brief.pdf"), 1));
    EXPECT_TRUE(FClient->GetNewFile(QStringLiteral("VD-2"), QStringLiteral("../../uit.pdf"), 1));
    EXPECT_TRUE(FClient->GetNewFile(QStringLiteral("VD-3"), QStringLiteral("/tmp/O'Brien.pdf"), 1));
    // Nothing fetched: no row.
    EXPECT_FALSE(FClient->GetNewFile(QStringLiteral("VD-4"), QStringLiteral("weg.pdf"), 1));
    // Four calls but three rows: VD-4 is unknown to the peer, so no file came and no row was
    // added.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT")), voor + 3);
    EXPECT_EQ(ReadFileBytes(SubjectMap() + QStringLiteral("brief.pdf")), QByteArray("lokaal"));
    // Sorted on the external id, so the paths collected below are those of VD-1, VD-2 and VD-3 in
    // that order.
    TQueryHandle q = FFix->Db().OpenQuery(
        QStringLiteral("SELECT PAD, NAAM, EXTERNID, MD5CHECKSUM, PROCESNR, BESCHRIJVING FROM DOCUMENT WHERE "
                       "EXTERNID LIKE 'VD-%' ORDER BY EXTERNID"));
    QStringList paden;
    for (q->First(); !q->Eof(); q->Next()) {
        const QString pad = q->Value(0).toString();
        paden << pad;
        // absolutePath has no slash at the end and the subject path has one, hence the added
        // slash. Equality means directly in the folder, not in one below it.
        EXPECT_EQ(QFileInfo(pad).absolutePath() + u'/', SubjectMap());
        EXPECT_EQ(q->Value(1).toString(), QFileInfo(pad).fileName());
        // The stored checksum is compared with one taken from the file now on disk, so row and
        // file must belong together.
        EXPECT_EQ(q->Value(3).toString(), FMod->GetMD5(pad));
        EXPECT_EQ(q->Value(4).toInt(), fixture::ProcesLopend);
        EXPECT_EQ(q->Value(5).toString(), QStringLiteral("ingevoerd in Verseon"));
    }
    ASSERT_EQ(paden.size(), 3);
    EXPECT_EQ(ReadFileBytes(paden[0]), QByteArray("een"));
    EXPECT_NE(QFileInfo(paden[0]).fileName(), QStringLiteral("brief.pdf"));
    EXPECT_EQ(QFileInfo(paden[1]).fileName(), QStringLiteral("uit.pdf"));
    // Two changes at once: the folder part /tmp/ is dropped and the apostrophe becomes an
    // underscore.
    EXPECT_EQ(QFileInfo(paden[2]).fileName(), QStringLiteral("O_Brien.pdf"));
    EXPECT_FALSE(QFile::exists(FDir.filePath(QStringLiteral("uit.pdf"))));
}

TEST_P(VerseonClientTest, TheDocumentsListStoreListsUploadsAndFetches)
{
    VerseonStandIn peer(FServer);
    // The store takes the same route as the client tests: without this key the list call would ask
    // nothing and there would be nothing to fetch.
    SetZaakSleutel(fixture::ZaakLopend, QStringLiteral("VZ-9"));
    peer.AddDocument(QStringLiteral("VZ-9"), QStringLiteral("VD-1"), QStringLiteral("scan.pdf"), "scan");
    SetSetting("verseon_koppeling", QStringLiteral("ja"));
    // The factory is global. It is emptied first so that the Verseon store is installed on a clean
    // slate, and again once the store exists so that other tests do not get it. The store made
    // here goes on working without it.
    SetDocumentStoreFactory(nullptr);
    InstallVerseonStore();
    std::unique_ptr<TDocumentStore> store = CreateDocumentStore(*FMod, 1);
    SetDocumentStoreFactory(nullptr);
    ASSERT_TRUE(store->Active());
    EXPECT_EQ(store->Name(), QStringLiteral("Verseon"));
    EXPECT_EQ(store->UploadCaption(), QStringLiteral("Upload Verseon"));
    // The first round lists the case and fetches VD-1, two requests. The second only lists, as the
    // row with that external id is already there.
    store->Synchronise(fixture::SubjectBedrijf, 1);
    // Known ids are not fetched again.
    store->Synchronise(fixture::SubjectBedrijf, 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE EXTERNID = 'VD-1'")), 1);
    EXPECT_EQ(FServer.RequestCount(), 3); // two lists, one fetch
}

// Repeats every TEST_P above for each backend and puts the backend in the test's name. A backend
// that is not available is skipped in SetUp, or fails there if it is required.
INSTANTIATE_TEST_SUITE_P(Backends, VerseonClientTest, ::testing::ValuesIn(AllBackends()),
                         BackendNamePrinter());

} // namespace
