// The eDocs client against the local stand-in: content back byte for byte inline and as an
// MTOM attachment, MD5 on DOCUMENT, the empty-content retries, an existing case, answers of
// the wrong form, outside file names, the content-type table, the password kept out of the log,
// the author as the user is named and the checksum of a mail stored as ".qormail".
#include "common/Exception.h"
#include "desk/couplings/clients/ueDocsClient.h"
#include "domain/dmDataParent.h"
#include "tests/desk/couplings/CouplingTestSupport.h"
#include "tests/desk/couplings/EDocsStandIn.h"
#include "tests/support/TestFixture.h"
#include "tests/support/TestHttpServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Drives TeDocsClient over HTTP against a server inside the test process and checks what it sends,
// writes to disk, stores in the database and raises. Small builders make the SOAP answers; a test
// either scripts them in the order in which the client asks, document record first and version
// content second, or hands the server to EDocsStandIn, which remembers what was registered. The
// parameterized tests run per database backend on a fixture that points the client's settings at
// the server. The last test needs none of this, as it calls static parsing functions with literal
// text.
const QByteArray Kop = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>";
const QByteArray Staart = "</s:Body></s:Envelope>";

// Answer with the document record. The versions stand out of order on purpose, 1, 3, 2: a client
// that took the last or the first entry would ask for 2 or 1, while the tests expect 3.
QByteArray Info(const char* Id, const char* Type = "advies")
{
    return Kop +
           "<r:documentOpvragenResponse xmlns:r=\"urn:d\"><r:documentVersieIdentificatieList><r:v>1</r:v>"
           "<r:v>3</r:v><r:v>2</r:v></"
           "r:documentVersieIdentificatieList><r:document><r:documentIdentificatie>" +
           Id + "</r:documentIdentificatie><r:documentTypeIdentificatie>" + Type +
           "</r:documentTypeIdentificatie><r:documentRegistratieDatum>2021-06-01</r:documentRegistratieDatum>"
           "<r:documentAuteur>Jan</r:documentAuteur></r:document></r:documentOpvragenResponse>" +
           Staart;
}

// Answer that carries the content as base64 in the XML itself, so that line ends, NUL and bytes
// above 127 come through the text unharmed.
QByteArray Inline(const char* Naam, const char* Type, const QByteArray& Inhoud)
{
    return Kop +
           "<r:documentVersieOpvragenResponse xmlns:r=\"urn:d\" "
           "xmlns:m=\"http://www.w3.org/2005/05/xmlmime\">"
           "<r:documentInhoud bestandnaam=\"" +
           Naam + "\" m:contentType=\"" + Type + "\">" + Inhoud.toBase64() +
           "</r:documentInhoud></r:documentVersieOpvragenResponse>" + Staart;
}

// The same answer with the content as raw bytes in a second MIME part. The href writes the "@" as
// "%40", whereas the part's Content-ID is "att@1", so the client must decode the reference before
// it can find the part. The colon in "a:b.pdf" is there for the file-name check.
QByteArray Mtom(const QByteArray& Inhoud)
{
    return "--uuid:b1\r\nContent-ID: <root>\r\nContent-Type: application/xop+xml\r\n\r\n" + Kop +
           "<r:documentVersieOpvragenResponse xmlns:r=\"urn:d\" "
           "xmlns:m=\"http://www.w3.org/2005/05/xmlmime\">"
           "<r:documentInhoud bestandnaam=\"a:b.pdf\" m:contentType=\"application/pdf\"><x:Include "
           "xmlns:x=\"http://www.w3.org/2004/08/xop/include\" href=\"cid:att%401\"/></r:documentInhoud>"
           "</r:documentVersieOpvragenResponse>" +
           Staart + "\r\n--uuid:b1\r\nContent-ID: <att@1>\r\nContent-Type: application/octet-stream\r\n\r\n" +
           Inhoud + "\r\n--uuid:b1--\r\n";
}

// Gives each test its own database, data module and server. When SetUp stops early with FAIL or
// GTEST_SKIP, the test body does not run, but TearDown still does.
class EDocsClientTest : public ::testing::TestWithParam<TDbBackend> {
protected:
    void SetUp() override
    {
        // Must come before the data module, which is built on this fixture's database. A backend
        // that cannot be reached fails the test if it is required and skips it otherwise.
        FFix = std::make_unique<TFixtureDatabase>(GetParam());
        if (!FFix->Available()) {
            if (FFix->Required())
                FAIL() << FFix->Problem().toStdString();
            GTEST_SKIP() << FFix->Problem().toStdString();
        }
        FMod.reset(CreateDataModule<TmodDataParent>(nullptr, &FFix->Db()));
        // These settings are shared by the whole program, not held by one client, which is why
        // TearDown puts them back for the tests that follow.
        SetHttpTransportSettings(QuickTransport());
        SetSetting("edocs_server_adres", FServer.Url(QStringLiteral("/edocs")));
        SetSetting("edocs_gebruiker", QStringLiteral("yol"));
        // The "&" forces XML escaping in the request, and the word before it is what the log check
        // searches for.
        SetSetting("edocs_wachtwoord", QStringLiteral("Geheim&42"));
    }
    void TearDown() override { ResetHttpTransportSettings(); }
    // Changes a setting that the fixture database already holds for area 1. It is a plain UPDATE,
    // so a name without such a row changes nothing and gives no error here.
    void SetSetting(const char* Name, const QString& Value)
    {
        FFix->Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE GEBIEDINST SET WAARDE = :w WHERE GEBIEDNR = 1 AND "
                           "INSTELLINGNR = (SELECT INSTELLINGID FROM INSTELLING WHERE NAAM = :n)"),
            {{QStringLiteral("w"), Value}, {QStringLiteral("n"), QString::fromLatin1(Name)}});
    }
    // Runs Call and returns the message of the Exception it raises, or the marker "(no raise)",
    // which tests also use as the expected value when a call must succeed. Inner is written only
    // if there is an inner exception, so it keeps its old value otherwise. An exception of another
    // type passes through and fails the test.
    QString Raised(const std::function<void()>& Call, QString* Inner = nullptr)
    {
        try {
            Call();
        } catch (const Exception& e) {
            if (Inner && e.InnerException())
                *Inner = e.InnerException()->Message();
            return e.Message();
        }
        return QStringLiteral("(no raise)");
    }

    // Order matters: members are destroyed from the last to the first, so the data module goes
    // before the database it was given.
    std::unique_ptr<TFixtureDatabase> FFix;
    std::unique_ptr<TmodDataParent> FMod;
    TestHttpServer FServer;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, EDocsClientTest, ::testing::ValuesIn(AllBackends()), BackendNamePrinter());

TEST_P(EDocsClientTest, FetchesInlineAndAttachedContentByteForByte)
{
    // Made before the client, so that debug lines written while it is being set up are captured
    // too.
    LogCapture log;
    TeDocsClient client(*FMod, 1, QStringLiteral("YOL"));
    QTemporaryDir dir;
    static const char raw[] = "%PDF\r\n--x\0\xff binair";
    // The length is given explicitly because the text holds a NUL: sizeof is 19, less the closing
    // NUL makes 18 bytes. Without it the array would end after "--x", and neither the NUL nor the
    // 0xff byte would be tested. The "\r\n--x" also resembles the start of a MIME boundary, which
    // the attachment cut must leave in the content.
    const QByteArray bytes(raw, sizeof raw - 1);
    FServer.Script({{200, Info("D1")}, {200, Inline("brief.pdf", "application/pdf", bytes)}});
    // The folder "sub" does not exist yet, so the client has to create it.
    const QString pad = dir.filePath(QStringLiteral("sub/d1.pdf"));
    // The id -1 stands for no database row; the test of the MD5 column passes a real id and true
    // as last argument.
    EXPECT_TRUE(client.GetDocument(-1, QStringLiteral("D1"), pad, false, false));
    EXPECT_EQ(ReadFileBytes(pad), bytes);
    ASSERT_EQ(FServer.RequestCount(), 2);
    // Of the versions 1, 3, 2 the highest is requested, not the last listed.
    EXPECT_TRUE(
        FServer.Requests()[1].Body.contains("<documentVersieIdentificatie>3</documentVersieIdentificatie>"));
    EXPECT_TRUE(FServer.Requests()[0].Body.contains("<wachtwoord>Geheim&amp;42</wachtwoord>"));

    FServer.Script({{200, Info("D2")}, {200, Mtom(bytes)}});
    const QString pad2 = dir.filePath(QStringLiteral("d2.pdf"));
    EXPECT_TRUE(client.GetDocument(-1, QStringLiteral("D2"), pad2, false, false));
    EXPECT_EQ(ReadFileBytes(pad2), bytes);

    // The outside name becomes a safe base name; the info record reads the type exactly.
    FServer.Script({{200, Info("D2", "Advies")}, {200, Mtom(bytes)}});
    int versie = 0;
    // With true the content is requested as well, hence two scripted answers; the call with false
    // further down has one. Name and content type come from that second answer.
    const auto info = client.GetDocumentInfo(QStringLiteral("D2"), versie, true);
    EXPECT_EQ(versie, 3);
    EXPECT_EQ(info->FBestandnaam, QStringLiteral("a_b.pdf"));
    EXPECT_EQ(info->FContentType, QStringLiteral("pdf"));
    // "Advies" with a capital is not matched as "advies" and falls back to dtBijlage.
    EXPECT_EQ(info->FTypeIdentificatie, dtBijlage);
    EXPECT_EQ(info->FRegistratieDatum, EncodeDate(2021, 6, 1));

    // A content type that does not match the path is refused and nothing is written.
    FServer.Script({{200, Info("D3")}, {200, Inline("x.png", "image/png", bytes)}});
    const QString pad3 = dir.filePath(QStringLiteral("d3.pdf"));
    EXPECT_EQ(Raised([&] { client.GetDocument(-1, QStringLiteral("D3"), pad3, false, false); }),
              QStringLiteral("Content type mismatch. Expected: .pdf, received: .png."));
    EXPECT_FALSE(QFileInfo::exists(pad3));
    // Searches for the part before the "&", so the password is found whether it was logged plain
    // or escaped.
    EXPECT_FALSE(log.Text().contains(QStringLiteral("Geheim")));
}

TEST_P(EDocsClientTest, AnswerFormsAndCaseRegistration)
{
    TeDocsClient client(*FMod, 1, QStringLiteral("YOL"));
    // A server that already knows the case answers with a fault. The faultstring says nothing
    // useful here, so the client has to recognise the case by the foutCode in the detail, and
    // treat it as success.
    const QByteArray fout =
        Kop +
        "<s:Fault><faultstring>x</faultstring><detail><f:fout xmlns:f=\"urn:d\"><f:foutCode>"
        "BESTAANDE ZAAK</f:foutCode></f:fout></detail></s:Fault>" +
        Staart;
    // Scripted three times, so that a repeated request would meet the same fault; the number of
    // requests is not checked.
    FServer.Script({{500, fout}, {500, fout}, {500, fout}});
    EXPECT_EQ(Raised([&] { client.RegistreerZaak(QStringLiteral("DHW.2021.1")); }),
              QStringLiteral("(no raise)"));
    // The case type is the part of the case id before the first dot: "DHW.2021.1" gives "DHW". An
    // id such as "D1", without that structure, is refused.
    EXPECT_TRUE(
        FServer.Requests().last().Body.contains("<zaakTypeIdentificatie>DHW</zaakTypeIdentificatie>"));
    EXPECT_EQ(Raised([&] { client.RegistreerZaak(QStringLiteral("D1")); }),
              QStringLiteral("Zaakidentificatie (D1) heeft onverwacht formaat."));

    // Valid SOAP, but with the prefix "soap" where the client looks for "s:Envelope".
    // CutToEnvelope gives an empty string for it, which fits the message below ending right after
    // the colon.
    const QByteArray soap =
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
        "<documentOpvragenResponse/></soap:Body></soap:Envelope>";
    FServer.Script({{200, soap}});
    int versie = 0;
    EXPECT_EQ(Raised([&] { client.GetDocumentInfo(QStringLiteral("D1"), versie, false); }),
              QStringLiteral("Cannot parse response: "));

    // Three registrations whose content comes back empty.
    QTemporaryDir dir;
    const QString bestand = dir.filePath(QStringLiteral("a & b.pdf"));
    WriteFileBytes(bestand, "inhoud");
    QList<HttpReply> script;
    // One attempt takes three answers: the registration with a new id, the document record, and a
    // version whose documentInhoud is empty. These answers use a default namespace instead of the
    // prefix "r", so elements must be found by their local name.
    for (int i = 0; i < 3; ++i)
        script << HttpReply{200, Kop + "<r xmlns=\"urn:d\"><documentIdentificatie>N" + QByteArray::number(i) +
                                     "</documentIdentificatie></r>" + Staart}
               << HttpReply{200, Info("N")}
               << HttpReply{200,
                            Kop + "<r xmlns=\"urn:d\"><documentInhoud bestandnaam=\"x.pdf\"/></r>" + Staart};
    FServer.Script(script);
    // The server keeps the earlier requests of this test, so the count so far is also the index of
    // the first registration.
    const int voor = FServer.RequestCount();
    QString id, inner;
    EXPECT_EQ(
        Raised(
            [&] {
                client.AddDocument(id, QStringLiteral("DHW.2021.1"), bestand, dtAdvies,
                                   QStringLiteral("Omschr"), rvVertrouwelijk);
            },
            &inner),
        QStringLiteral("Uploaden document %1 naar eDocs mislukt: 3 maal geprobeerd zonder inhoud terug te "
                       "ontvangen.")
            .arg(bestand));
    // The outer message reports the number of attempts, the inner one why an attempt failed.
    EXPECT_EQ(inner, QStringLiteral("eDocs geef geen documentinhoud terug. Er is dus geen document."));
    // Three attempts of three requests each; a fourth attempt or a skipped read-back would change
    // the nine.
    EXPECT_EQ(FServer.RequestCount(), voor + 9);
    const QByteArray registratie = FServer.Requests()[voor].Body;
    EXPECT_TRUE(registratie.contains("bestandnaam=\"a &amp; b.pdf\""));
    EXPECT_TRUE(
        registratie.contains("Content-Type: application/octetstream\r\nContent-Transfer-Encoding: binary"));
    EXPECT_TRUE(registratie.contains(">\r\n\r\ninhoud\r\n--MIME_b:")); // the bytes behind the empty line
}

TEST_P(EDocsClientTest, FetchedContentsMd5GoesOntoDocumentOrGesDocument)
{
    FFix->Db().ExecuteSQLStatement(QStringLiteral("INSERT INTO DOCUMENT (DOCUMENTID, STAPNR, PROCESNR, "
                                                  "SUBJECTNR, ZAAKNR, NAAM, PAD) VALUES (70, 1, 1, 1, 1, "
                                                  "'a', 'a.pdf')"));
    FFix->Db().ExecuteSQLStatement(QStringLiteral(
        "INSERT INTO GES_DOCUMENT (GES_DOCUMENTID, ZAAKNR, NAAM, PAD) VALUES (71, 1, 'b', 'b.pdf')"));
    FFix->Db().CommitRetaining();
    TeDocsClient client(*FMod, 1, QStringLiteral("YOL"));
    QTemporaryDir dir;
    // Both tables go through the same call; the Ges flag decides which one receives the checksum.
    // The query builds the key column from the table name, so GES_DOCUMENT is read by
    // GES_DOCUMENTID.
    const struct {
        int Id;
        bool Ges;
        const char* Tabel;
        QByteArray Inhoud;
    } cases[] = {{70, false, "DOCUMENT", "%PDF eerste"}, {71, true, "GES_DOCUMENT", "%PDF tweede"}};
    for (const auto& c : cases) {
        FServer.Script({{200, Info("D")}, {200, Inline("x.pdf", "application/pdf", c.Inhoud)}});
        const QString pad = dir.filePath(QStringLiteral("%1.pdf").arg(c.Id));
        ASSERT_TRUE(client.GetDocument(c.Id, QStringLiteral("D"), pad, c.Ges, true));
        // The column holds the hash as upper-case hex, so the expected value is raised to capitals
        // before comparing.
        const QString md5 = QString::fromLatin1(
            QCryptographicHash::hash(c.Inhoud, QCryptographicHash::Md5).toHex().toUpper());
        EXPECT_EQ(FFix->Db().GetText(QStringLiteral("SELECT MD5CHECKSUM FROM %1 WHERE %1ID = %2")
                                         .arg(QLatin1String(c.Tabel))
                                         .arg(c.Id)),
                  md5)
            << c.Tabel;
    }
    // A mail asked as ".txt" is stored as ".qormail": its checksum is that of the stored file.
    FFix->Db().ExecuteSQLStatement(QStringLiteral("INSERT INTO DOCUMENT (DOCUMENTID, STAPNR, PROCESNR, "
                                                  "SUBJECTNR, ZAAKNR, NAAM, PAD) VALUES (72, 1, 1, 1, 1, "
                                                  "'m', 'm.txt')"));
    FFix->Db().CommitRetaining();
    // The answer's type differs from the requested ".txt", yet this pair is accepted where a PNG
    // for a ".pdf" path is refused. The client writes "m.qormail" beside the requested path.
    FServer.Script({{200, Info("M")}, {200, Inline("m.qormail", ".qormail", "email=a@b.nl\r\nHallo\r\n")}});
    ASSERT_TRUE(
        client.GetDocument(72, QStringLiteral("M"), dir.filePath(QStringLiteral("m.txt")), false, true));
    const QString mail = dir.filePath(QStringLiteral("m.qormail"));
    ASSERT_TRUE(QFileInfo::exists(mail));
    // Guards the next check: if the file could not be hashed and the column were empty as well,
    // two empty strings would compare equal.
    EXPECT_FALSE(FMod->GetMD5(mail).isEmpty());
    EXPECT_EQ(FFix->Db().GetText(QStringLiteral("SELECT MD5CHECKSUM FROM DOCUMENT WHERE DOCUMENTID = 72")),
              FMod->GetMD5(mail));
    // The history fetch left the DOCUMENT row (same key space) alone.
    EXPECT_EQ(FFix->Db().GetText(QStringLiteral("SELECT MD5CHECKSUM FROM DOCUMENT WHERE DOCUMENTID = 70")),
              QString::fromLatin1(
                  QCryptographicHash::hash("%PDF eerste", QCryptographicHash::Md5).toHex().toUpper()));
}

TEST_P(EDocsClientTest, AgainstTheStandInACaseListsTenAndAnUnchangedFileSendsNoVersion)
{
    EDocsStandIn edocs(FServer);
    TeDocsClient client(*FMod, 1, QStringLiteral("YOL"));
    // GetAllDocuments gets the internal case number 1; this key is what links it to the documents
    // registered under "DHW.2021.1".
    FFix->Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = 'DHW.2021.1' WHERE ZAAKID = 1"));
    FFix->Db().CommitRetaining();
    QTemporaryDir dir;
    QStringList ids;
    // Eleven documents, one more than the client asks for, so the limit of ten shows in the
    // result.
    for (int i = 1; i <= 11; ++i) {
        const QString bestand = dir.filePath(QStringLiteral("doc%1.pdf").arg(i));
        WriteFileBytes(bestand, "%PDF " + QByteArray::number(i));
        QString id;
        ASSERT_TRUE(client.AddDocument(id, QStringLiteral("DHW.2021.1"), bestand, dtBijlage,
                                       QStringLiteral("d"), rvVertrouwelijk));
        ids << id;
    }
    const auto lijst = client.GetAllDocuments(1);
    ASSERT_EQ(lijst.size(), 10u);
    EXPECT_EQ(lijst.front()->FIdentificatie, ids.front());
    EXPECT_EQ(lijst.front()->FZaakIdentificatie, QStringLiteral("DHW.2021.1"));
    EXPECT_TRUE(FServer.Requests().last().Body.contains("<maximumAantal>10</maximumAantal>"));

    const QString bestand = dir.filePath(QStringLiteral("doc1.pdf"));
    client.UpdateDocument(bestand, ids.front());
    client.UpdateDocument(bestand, ids.front());
    // The file equals the stored content, so both updates must end without adding a version. An
    // operation that was not called counts as 0.
    EXPECT_EQ(edocs.Aantal(QStringLiteral("documentVersieToevoegen")), 0);
    WriteFileBytes(bestand, "%PDF gewijzigd");
    client.UpdateDocument(bestand, ids.front());
    EXPECT_EQ(edocs.Aantal(QStringLiteral("documentVersieToevoegen")), 1);
    EXPECT_EQ(edocs.Documenten()[ids.front()].Inhoud, QByteArray("%PDF gewijzigd"));
    // The file now equals the second version, so the count stays at 1. This shows that the
    // comparison is with the newest content and not with what was first registered.
    client.UpdateDocument(bestand, ids.front());
    EXPECT_EQ(edocs.Aantal(QStringLiteral("documentVersieToevoegen")), 1);
}

TEST_P(EDocsClientTest, TheAuthorGoesOutAsTheUserIsNamed)
{
    EDocsStandIn edocs(FServer);
    const QString naam = QStringLiteral("Mr. O'Brien & Zn");
    // The name goes in as a parameter because its apostrophe would end a quoted SQL literal.
    FFix->Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE GEBRUIKER SET NAAM = :n WHERE GEBRUIKERID = %1").arg(fixture::Medewerker),
        {{QStringLiteral("n"), naam}});
    FFix->Db().CommitRetaining();
    FMod->SetGebruikernummer(fixture::Medewerker);
    TeDocsClient client(*FMod, 1, QStringLiteral("YOL"));
    QTemporaryDir dir;
    const QString bestand = dir.filePath(QStringLiteral("brief.pdf"));
    WriteFileBytes(bestand, "%PDF brief");
    QString id;
    ASSERT_TRUE(client.AddDocument(id, QStringLiteral("DHW.2021.1"), bestand, dtBijlage, QStringLiteral("d"),
                                   rvVertrouwelijk));
    const HttpRequest registratie = FServer.Requests().first();
    // Makes sure that the first request is the registration before its body is judged; otherwise
    // the author check could fail for an unrelated reason.
    ASSERT_TRUE(registratie.Header("SOAPAction").contains("documentRegistreren"));
    EXPECT_TRUE(registratie.Body.contains("<documentAuteur>Mr. O&apos;Brien &amp; Zn</documentAuteur>"))
        << registratie.Body.toStdString();
}

TEST_P(EDocsClientTest, ATruncatedMtomAnswerWritesNothing)
{
    TeDocsClient client(*FMod, 1, QStringLiteral("YOL"));
    QTemporaryDir dir;
    const QByteArray volledig = Mtom("%PDF inhoud die halverwege afbreekt");
    // Cuts the answer in the middle of the attachment. Its headers and the start of the content
    // are present, but the closing boundary is gone, and that absence is how the client notices
    // the loss.
    const QByteArray afgebroken = volledig.left(volledig.indexOf("halverwege"));
    FServer.Script({{200, Info("D9")}, {200, afgebroken}});
    const QString pad = dir.filePath(QStringLiteral("d9.pdf"));
    EXPECT_EQ(Raised([&] { client.GetDocument(-1, QStringLiteral("D9"), pad, false, false); }),
              QStringLiteral("\"--uuid\" not found after start of attachment"));
    EXPECT_FALSE(QFileInfo::exists(pad));
    // The target being absent is not enough: a partly written file under another name would show
    // up here.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(EDocsClientStaticTest, ContentTypesAndAttachmentCut)
{
    // Covers MIME types with their older spellings as well as bare extensions, which are lowered
    // and lose their dot: ".DOCX" gives "docx". A type outside the table, such as "text/plain",
    // gives an empty string.
    const struct {
        const char* In;
        const char* Uit;
    } cases[] = {{"application/pdf", "pdf"}, {"image/x-png", "png"},  {"image/png", "png"},
                 {"image/pjpeg", "jpg"},     {"image/jpeg", "jpg"},   {"image/x-citrix-pjpeg", "jpg"},
                 {".DOCX", "docx"},          {".qormail", "qormail"}, {"text/plain", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(TeDocsClient::ContentTypeExtension(QLatin1String(c.In)), QLatin1String(c.Uit)) << c.In;

    const auto raised = [](const QByteArray& Raw) {
        try {
            TeDocsClient::CutAttachment(Raw, QStringLiteral("a@1"));
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("(no raise)");
    };
    // The four inputs each get one step further: no Content-ID, no Content-Type after it, no empty
    // line after that, and no boundary after the content. Each stage has its own message.
    EXPECT_EQ(raised("geen"), QStringLiteral("ContentID (a@1) not found as attachment."));
    EXPECT_EQ(raised("Content-ID: <a@1>\r\n\r\nx"),
              QStringLiteral("Content-type not found after start of attachment"));
    EXPECT_EQ(raised("Content-ID: <a@1>\r\nContent-Type: x"),
              QStringLiteral("No enters found after Content-type of attachment"));
    EXPECT_EQ(raised("Content-ID: <a@1>\r\nContent-Type: x\r\n\r\nafgebroken"),
              QStringLiteral("\"--uuid\" not found after start of attachment"));
    // The line end before "--uuid" belongs to the boundary, so the result is "AB" without it.
    EXPECT_EQ(TeDocsClient::CutAttachment("Content-ID: <a@1>\r\nContent-Type: x\r\n\r\nAB\r\n--uuid:q--",
                                          QStringLiteral("a@1")),
              QByteArray("AB"));
    // Text around the envelope is dropped, while the tags themselves and their attributes stay.
    EXPECT_EQ(TeDocsClient::CutToEnvelope(QStringLiteral("x<s:Envelope a>b</s:Envelope>y")),
              QStringLiteral("<s:Envelope a>b</s:Envelope>"));
    EXPECT_EQ(TeDocsClient::CutToEnvelope(QStringLiteral("<soap:Envelope>b</soap:Envelope>")), QString());
}
