// The ZS-DMS client against the local stand-in: the case creation from the database for a
// company and a person subject, the suspension pair, the skip rules, the document list with
// its document requests, the integer document type and the checks on what goes out.
#include "common/Clock.h"
#include "common/Exception.h"
#include "common/qorlibFiles.h"
#include "desk/couplings/clients/uZsDmsClient.h"
#include "domain/dmDataParent.h"
#include "domain/uExternDocument.h"
#include "tests/desk/couplings/CouplingTestSupport.h"
#include "tests/support/TestFixture.h"
#include "tests/support/TestHttpServer.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Writes n as 32 hexadecimal digits with leading zeros: 26 becomes thirty zeros and 1a. Both the
// GUID source set in SetUp and the cross reference in Bv03 use it, so a test can say beforehand
// which key an answer must name.
QString Sleutel(int n)
{
    return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0'));
}

// The acknowledgement of an asynchronous message. CrossRef must be the count at which the client
// drew the key of the message being answered; with another number the client raises instead of
// accepting it.
QByteArray Bv03(int CrossRef)
{
    return QStringLiteral(
               "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><Z:bv03 "
               "xmlns:Z=\"http://www.egem.nl/StUF/sector/zkn/0310\" xmlns:S=\"http://www.egem.nl/StUF/"
               "StUF0301\"><Z:stuurgegevens><S:berichtcode>Bv03</S:berichtcode><S:crossRefnummer>%1"
               "</S:crossRefnummer></Z:stuurgegevens></Z:bv03></s:Body></s:Envelope>")
        .arg(Sleutel(CrossRef))
        .toUtf8();
}

// The Id stands in a zaak element even where the client asked for the number of a document, as
// with DOC-1 in the AddDocument test.
QByteArray Di02(const char* Id)
{
    return QByteArray("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><Z:r "
                      "xmlns:Z=\"urn:z\"><Z:zaak><Z:identificatie>") +
           Id + "</Z:identificatie></Z:zaak></Z:r></s:Body></s:Envelope>";
}

// Antwoord is placed as raw XML and may use the prefixes Z, S and x, which are declared here.
// Vervolg fills the indicator that more answers follow; "true" makes a request for a single
// document fail.
QByteArray La01(const QByteArray& Antwoord, const char* Vervolg = "false")
{
    return QByteArray(
               "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><Z:zakLa01 "
               "xmlns:Z=\"http://www.egem.nl/StUF/sector/zkn/0310\" xmlns:S=\"http://www.egem.nl/StUF/"
               "StUF0301\" xmlns:x=\"http://www.w3.org/2005/05/xmlmime\"><Z:stuurgegevens><S:berichtcode>"
               "La01</S:berichtcode></Z:stuurgegevens><Z:parameters><S:indicatorVervolgvraag>") +
           Vervolg + "</S:indicatorVervolgvraag></Z:parameters><Z:antwoord>" + Antwoord +
           "</Z:antwoord></Z:zakLa01></s:Body></s:Envelope>";
}

// Valid only inside La01, which declares its prefixes. Inhoud is given as plain bytes and encoded
// here, so tests compare what comes out with the same plain bytes.
QByteArray EdcObject(const char* Id, const char* Bestand, const QByteArray& Inhoud)
{
    return QByteArray("<Z:object><Z:identificatie>") + Id + "</Z:identificatie><Z:titel>Titel " + Id +
           "</Z:titel><Z:beschrijving>B " + Id +
           "</Z:beschrijving><Z:vertrouwelijkheidAanduiding>VERTROUWELIJK</Z:vertrouwelijkheidAanduiding>"
           "<Z:link>http://dms/" +
           Id + "</Z:link><Z:inhoud S:bestandsnaam=\"" + Bestand + "\" x:contentType=\"application/pdf\">" +
           Inhoud.toBase64() +
           "</Z:inhoud><Z:isRelevantVoor><Z:gerelateerde><Z:identificatie>ZK-7</Z:identificatie></"
           "Z:gerelateerde>"
           "</Z:isRelevantVoor></Z:object>";
}

class ZsDmsClientTest : public ::testing::TestWithParam<TDbBackend> {
protected:
    void SetUp() override
    {
        FFix = std::make_unique<TFixtureDatabase>(GetParam());
        // Skipping and failing both return from here, so nothing below runs without a database.
        if (!FFix->Available()) {
            if (FFix->Required())
                FAIL() << FFix->Problem().toStdString();
            GTEST_SKIP() << FFix->Problem().toStdString();
        }
        FMod.reset(CreateDataModule<TmodDataParent>(nullptr, &FFix->Db()));
        SetHttpTransportSettings(QuickTransport());
        // The moment is fixed down to the millisecond, since a message that holds the time must
        // come out the same in each run to match its expected file.
        SetClock(std::make_shared<TFixedClock>(EncodeDate(2021, 6, 30) + EncodeTime(14, 5, 9, 270)));
        // Keys become 1, 2, 3 and so on instead of random ones. The lambda keeps a pointer to this
        // fixture, so it must not stay installed after the test.
        SetGuidHexSource([this] { return Sleutel(++FSleutel); });
        // Both areas get the same values, because the creation test builds a second client on area
        // 2 and there changes only the supplier.
        for (int gebied : {1, 2}) {
            SetSetting(gebied, "zsdms_externe_leverancier", QStringLiteral("Korvelin"));
            SetSetting(gebied, "zsdms_externe_adres_beantwoordvraag", FServer.Url(QStringLiteral("/vraag")));
            SetSetting(gebied, "zsdms_externe_adres_ontvangasynchroon",
                       FServer.Url(QStringLiteral("/asynchroon")));
            SetSetting(gebied, "zsdms_externe_adres_vrijeberichten", FServer.Url(QStringLiteral("/vrij")));
            SetSetting(gebied, "zsdms_externe_zender_applicatie", QStringLiteral("Jovik"));
            SetSetting(gebied, "zsdms_externe_ontvanger_organisatie", QStringLiteral("Gemeente & Co"));
            SetSetting(gebied, "zsdms_externe_zaakstatus_ontvangen", QStringLiteral("Ontvangen"));
            SetSetting(gebied, "zsdms_externe_zaakstatus_opgeschort", QStringLiteral("Opgeschort"));
            // This number and the 2 for behandeling come back as volgnummer in the status
            // messages: 3 when a case is suspended, 2 when the suspension ends.
            SetSetting(gebied, "zsdms_externe_zaakstatus_opgeschort_vnr", QStringLiteral("3"));
            SetSetting(gebied, "zsdms_externe_zaakstatus_behandeling", QStringLiteral("In behandeling"));
            SetSetting(gebied, "zsdms_externe_zaakstatus_behandeling_vnr", QStringLiteral("2"));
            SetSetting(gebied, "zsdms_externe_vertrouwelijkaanduiding", QStringLiteral("INTERN"));
        }
        // The case type is what couples a case to the DMS. The creation test sets it to NULL on
        // another case, and then no request goes out.
        FFix->Db().ExecuteSQLStatement(QStringLiteral("UPDATE ZAAK SET ZAAKTYPE = 'DHW' WHERE ZAAKID = 1"));
    }
    void TearDown() override
    {
        // Takes out the lambda bound to this fixture before the fixture is gone. None of the three
        // resets needs a member, as TearDown runs after a skipped SetUp too.
        SetGuidHexSource({});
        SetClock(nullptr);
        ResetHttpTransportSettings();
    }
    // Changes the value for one area only. It updates and never inserts, so the name must already
    // have a row for that area.
    void SetSetting(int Gebied, const char* Name, const QString& Value)
    {
        FFix->Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE GEBIEDINST SET WAARDE = :w WHERE GEBIEDNR = :g AND "
                           "INSTELLINGNR = (SELECT INSTELLINGID FROM INSTELLING WHERE NAAM = :n)"),
            {{QStringLiteral("w"), Value},
             {QStringLiteral("g"), Gebied},
             {QStringLiteral("n"), QString::fromLatin1(Name)}});
    }
    void ExpectFile(const HttpRequest& Request, const char* Name)
    {
        const QString file =
            QStringLiteral(QT_TESTCASE_SOURCEDIR "/desk/couplings/expected/") + QString::fromLatin1(Name);
        // With the variable set, the file is overwritten first and the comparison then passes by
        // itself; judge such a run by the changes in the files. The tests that come here put
        // FSleutel back to 0 beforehand, so that the keys drawn for a message are the same each
        // time.
        if (qEnvironmentVariableIsSet("JOVIK_WRITE_EXPECTED"))
            WriteFileBytes(file, Request.Body);
        EXPECT_EQ(Request.Body, ReadFileBytes(file)) << Name;
    }
    // Gives the message of the raised Exception, or a marker that none of the expected texts
    // equals, so a call that fails to raise shows up in the comparison.
    QString Raised(const std::function<void()>& Call)
    {
        try {
            Call();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("(no raise)");
    }
    // Checks path and operation together, as the client spreads its operations over three
    // addresses: /vrij for new numbers, /asynchroon for changes and /vraag for questions. The
    // action is sent in quotes, so they are part of the comparison.
    static bool Naar(const HttpRequest& r, const char* Pad, const char* Operatie)
    {
        return r.Head.startsWith(QByteArray("POST ") + Pad + " HTTP/1.1") &&
               r.Header("SOAPAction") ==
                   QByteArray("\"http://www.egem.nl/StUF/sector/zkn/0310/") + Operatie + '"';
    }

    // Counts the keys drawn, by messages and transport alike. After a reset to 0 the first message
    // has key 1 and its request key 2, the next message 3 and its request 4; hence the odd numbers
    // given to Bv03.
    int FSleutel = 0;
    // Destruction runs in reverse, so the data module goes before the database it works on.
    std::unique_ptr<TFixtureDatabase> FFix;
    std::unique_ptr<TmodDataParent> FMod;
    TestHttpServer FServer;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, ZsDmsClientTest, ::testing::ValuesIn(AllBackends()), BackendNamePrinter());

TEST_P(ZsDmsClientTest, CreatesACaseForACompanyAndForAPersonSubject)
{
    TZsDmsClient client(*FMod, 1);
    FSleutel = 0; // the transport draws a key of its own for every request
    // A creation takes two requests: the first fetches a new number, the second sends the case
    // under it. That second message draws the third key, so its acknowledgement has to name 3.
    FServer.Script({{200, Di02("ZK-7")}, {200, Bv03(3)}});
    QString extern_;
    client.CreeerZaak(fixture::ZaakLopend, extern_);
    EXPECT_EQ(extern_, QStringLiteral("ZK-7"));
    ASSERT_EQ(FServer.RequestCount(), 2);
    EXPECT_TRUE(Naar(FServer.Requests()[0], "/vrij", "genereerZaakIdentificatie_Di02"));
    EXPECT_TRUE(Naar(FServer.Requests()[1], "/asynchroon", "creeerZaak_Lk01"));
    ExpectFile(FServer.Requests()[0], "zsdms-client-di02.xml");
    ExpectFile(FServer.Requests()[1], "zsdms-client-creeer-bedrijf.xml");

    // A person subject is its own initiator; Decos describes the case by the subject's address.
    SetSetting(2, "zsdms_externe_leverancier", QStringLiteral("Decos"));
    FFix->Db().ExecuteSQLStatement(QStringLiteral("INSERT INTO ZAAK (ZAAKID, SUBJECTNR, PROCESNR, "
                                                  "PRODUKTTYPENR, GEBRUIKERNR, REGISTRATIENUMMER, ZAAKTYPE) "
                                                  "VALUES (7, 2, -1, 1, 1, 'DH-2024-007', 'DHW')"));
    TZsDmsClient decos(*FMod, 2);
    // Counting starts again, so this client's two messages also get keys 1 and 3 and the same
    // Bv03(3) fits.
    FSleutel = 0;
    FServer.Script({{200, Di02("ZK-8")}, {200, Bv03(3)}});
    decos.CreeerZaak(7, extern_);
    EXPECT_EQ(extern_, QStringLiteral("ZK-8"));
    // The server's log was not cleared: index 2 is this client's request for a number and index 3
    // its creation message.
    ASSERT_EQ(FServer.RequestCount(), 4);
    ExpectFile(FServer.Requests()[3], "zsdms-client-creeer-persoon-decos.xml");
    // The expected file covers this text as well, but checked here it also holds in a run that
    // writes the files anew.
    EXPECT_TRUE(FServer.Requests()[3].Body.contains(
        "<ZKN:omschrijving>1235EF, 7, Noordweg, Jovik-Noord</ZKN:omschrijving>"));

    // An uncoupled case sends nothing; a wrong cross reference is the answer check's error.
    FFix->Db().ExecuteSQLStatement(QStringLiteral("UPDATE ZAAK SET ZAAKTYPE = NULL WHERE ZAAKID = 7"));
    decos.CreeerZaak(7, extern_);
    // extern_ still held ZK-8 from the call before. A skipped case has to clear it, or the caller
    // would take the key of another creation for this one.
    EXPECT_TRUE(extern_.isEmpty());
    EXPECT_EQ(FServer.RequestCount(), 4);
    // No reset is needed, since the point is a mismatch: the counter has only just passed 4 and
    // comes nowhere near 99.
    FServer.Script({{200, Di02("ZK-9")}, {200, Bv03(99)}});
    EXPECT_EQ(Raised([&] { client.CreeerZaak(fixture::ZaakLopend, extern_); }),
              QStringLiteral("CrossRefnummer differs from Referentienummer."));
    // The number ZK-9 was handed out, but the creation was not confirmed, so the number must not
    // reach the caller.
    EXPECT_TRUE(extern_.isEmpty());
}

TEST_P(ZsDmsClientTest, SuspensionPairAndSkipRules)
{
    TZsDmsClient client(*FMod, 1);
    // Coupled but without outside key: no status, no update.
    client.ActualiseerZaakstatus(fixture::ZaakLopend, QStringLiteral("ACC"), QString());
    client.UpdateZaak(fixture::ZaakLopend, QStringLiteral("verlenen"), 0, 0);
    EXPECT_EQ(FServer.RequestCount(), 0);

    FFix->Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = 'ZK-7' WHERE ZAAKID = 1"));
    FSleutel = 0;
    // Each call below sends two messages, an update of the case and then a status. With the
    // transport's own key after each message, the four have keys 1, 3, 5 and 7.
    FServer.Script({{200, Bv03(1)}, {200, Bv03(3)}, {200, Bv03(5)}, {200, Bv03(7)}});
    // 1 starts a suspension and 0 ends it. The empty reason becomes Onbekend in the message, as
    // the check on the first body shows.
    client.ZaakOpschorten(fixture::ZaakLopend, 1, QString(), 0);
    client.ZaakOpschorten(fixture::ZaakLopend, 0, QStringLiteral("genegeerd"), EncodeDate(2021, 8, 1));
    // An ASSERT, because the bodies are read by index up to r[3].
    ASSERT_EQ(FServer.RequestCount(), 4);
    const QList<HttpRequest> r = FServer.Requests();
    EXPECT_TRUE(Naar(r[0], "/asynchroon", "updateZaak_Lk01"));
    EXPECT_TRUE(r[0].Body.contains("<ZKN:indicatie>J</ZKN:indicatie><ZKN:reden>Onbekend</ZKN:reden>"));
    EXPECT_TRUE(Naar(r[1], "/asynchroon", "actualiseerZaakstatus_Lk01"));
    EXPECT_TRUE(r[1].Body.contains("<ZKN:volgnummer>3</ZKN:volgnummer><ZKN:omschrijving>Opgeschort"));
    // Ending the suspension sends the indication N together with the date from the call, 1 August
    // 2021, written as 20210801.
    EXPECT_TRUE(
        r[2].Body.contains("<ZKN:uiterlijkeEinddatum>20210801</ZKN:uiterlijkeEinddatum><ZKN:opschorting>"
                           "<ZKN:indicatie>N</ZKN:indicatie>"));
    EXPECT_TRUE(r[3].Body.contains("<ZKN:volgnummer>2</ZKN:volgnummer><ZKN:omschrijving>In behandeling"));
    ExpectFile(r[0], "zsdms-client-opschorten.xml");

    // Only 0 and 1 have a meaning here. Any request made for the 2 would show in the count of four
    // checked further on.
    EXPECT_EQ(Raised([&] { client.ZaakOpschorten(fixture::ZaakLopend, 2, QString(), 0); }),
              QStringLiteral("Onbekende status opschorting meegegeven: 2."));
    EXPECT_EQ(
        Raised([&] { client.ActualiseerZaakstatus(fixture::ZaakLopend, QStringLiteral("XX"), QString()); }),
        QStringLiteral("Onbekende zaakstatus: XX"));
    // An update text that would break out of the message is refused before anything is sent.
    EXPECT_TRUE(Raised([&] {
                    // The text closes the object element and opens another, so inside the message
                    // it would change the structure around it. It therefore has to be well-formed
                    // by itself before it is put in.
                    client.UpdateZaak(fixture::ZaakLopend, QStringLiteral("</ZKN:object><x>"));
                }).startsWith(QStringLiteral("De wijziging voor de zaak is geen geldige XML")));
    EXPECT_EQ(FServer.RequestCount(), 4);
    // A decision is first translated into a result. verlenen has a translation and this text has
    // none, so the call stops before the transport.
    EXPECT_EQ(
        Raised([&] { client.UpdateZaak(fixture::ZaakLopend, QStringLiteral("onbekend besluit"), 0, 0); }),
        QStringLiteral("Besluit onbekend besluit kan niet vertaald worden naar een resultaat."));
    EXPECT_EQ(FServer.RequestCount(), 4);
}

TEST_P(ZsDmsClientTest, StatusAndResultUpdatesAsExpected)
{
    FFix->Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = 'ZK-7' WHERE ZAAKID = 1"));
    TZsDmsClient client(*FMod, 1);
    FSleutel = 0;
    // Three messages, each followed by a transport key, so the acknowledgements name 1, 3 and 5.
    FServer.Script({{200, Bv03(1)}, {200, Bv03(3)}, {200, Bv03(5)}});
    client.ActualiseerZaakstatus(fixture::ZaakLopend, QStringLiteral("ACC"), QStringLiteral("mw1"));
    // This overload takes a decision and two dates. The next call uses the one that takes ready
    // XML, so the ampersand in its text has to be escaped by the caller.
    client.UpdateZaak(fixture::ZaakLopend, QStringLiteral("verlenen"), EncodeDate(2021, 8, 1),
                      EncodeDate(2021, 7, 15));
    client.UpdateZaak(fixture::ZaakLopend,
                      QStringLiteral("<ZKN:omschrijving>Terras &amp; zo</ZKN:omschrijving>"));
    const QList<HttpRequest> r = FServer.Requests();
    // An ASSERT, as each of the three requests is read by index below.
    ASSERT_EQ(r.size(), 3);
    EXPECT_TRUE(Naar(r[0], "/asynchroon", "actualiseerZaakstatus_Lk01"));
    EXPECT_TRUE(Naar(r[1], "/asynchroon", "updateZaak_Lk01"));
    EXPECT_TRUE(Naar(r[2], "/asynchroon", "updateZaak_Lk01"));
    ExpectFile(r[0], "zsdms-client-status.xml");
    ExpectFile(r[1], "zsdms-client-update-resultaat.xml");
    ExpectFile(r[2], "zsdms-client-update-tekst.xml");
}

TEST_P(ZsDmsClientTest, ListsDocumentsAndFetchesEach)
{
    TZsDmsClient client(*FMod, 1);
    // Case type alone is not enough: without an outside key there is no case to ask about, so both
    // calls come back empty and send nothing.
    EXPECT_TRUE(client.GetAllDocuments(fixture::ZaakLopend).empty());
    EXPECT_FALSE(client.GeefZaakdetails(fixture::ZaakLopend));
    EXPECT_EQ(FServer.RequestCount(), 0);

    FFix->Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = 'ZK-7' WHERE ZAAKID = 1"));
    QByteArray lijst = "<Z:object><Z:identificatie>ZK-7</Z:identificatie>";
    for (const char* id : {"D1", "D2", "D3"})
        lijst +=
            QByteArray("<Z:heeftRelevant><Z:gerelateerde><Z:identificatie>") + id +
            "</Z:identificatie><Z:titel>T</Z:titel><Z:beschrijving>B " + id +
            "</Z:beschrijving><Z:vertrouwelijkheidAanduiding>VERTROUWELIJK</Z:vertrouwelijkheidAanduiding>"
            "<Z:auteur>A</Z:auteur></Z:gerelateerde><Z:registratiedatum>20210102"
            "</Z:registratiedatum></Z:heeftRelevant>";
    lijst += "</Z:object>";
    // One answer for the list, then one for each document in the order of the list. La01 carries
    // no cross reference, so the key counter needs no reset in this test.
    FServer.Script({{200, La01(lijst)},
                    {200, La01(EdcObject("D1", "een.pdf", "1"))},
                    {200, La01(EdcObject("D2", "twee.pdf", "2"))},
                    {200, La01(EdcObject("D3", "drie.pdf", "3"))}});
    const auto documenten = client.GetAllDocuments(fixture::ZaakLopend);
    // Both ASSERTs protect the indexing below: the records up to documenten[2] and the requests up
    // to index 3.
    ASSERT_EQ(documenten.size(), 3u);
    ASSERT_EQ(FServer.RequestCount(), 4);
    EXPECT_TRUE(Naar(FServer.Requests()[0], "/vraag", "geefLijstZaakdocumenten_Lv01"));
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(Naar(FServer.Requests()[i], "/vraag", "geefZaakdocumentLezen_Lv01"));
    // Index 1 is the second entry of the list, so the records keep the order in which the list
    // named them.
    EXPECT_EQ(documenten[1]->FIdentificatie, QStringLiteral("D2"));
    EXPECT_EQ(documenten[1]->FOmschrijving, QStringLiteral("B D2"));
    // The document's own answer completes the record and keeps its confidentiality.
    EXPECT_EQ(documenten[1]->FVertrouwelijkheid, QStringLiteral("VERTROUWELIJK"));
    // The document's own answer has no auteur and no registratiedatum, so these two values come
    // from the list and must survive the second answer. Content type and link go the other way:
    // the list has neither, so they can only come from the document's answer.
    EXPECT_EQ(documenten[1]->FAuteur, QStringLiteral("A"));
    EXPECT_EQ(documenten[1]->FRegistratieDatum, EncodeDate(2021, 1, 2));
    EXPECT_EQ(documenten[1]->FZaakIdentificatie, QStringLiteral("ZK-7"));
    EXPECT_EQ(documenten[2]->FContentType, QStringLiteral("application/pdf"));
    EXPECT_EQ(documenten[2]->FLink, QStringLiteral("http://dms/D3"));

    // One document into a file; a second answer claiming more documents is refused.
    QTemporaryDir dir;
    const QString bestand = dir.filePath(QStringLiteral("d1.pdf"));
    // The first answer serves GetDocument, the second GetDocumentLink. Only the second one says
    // that more documents follow.
    FServer.Script({{200, La01(EdcObject("D1", "een.pdf", "inhoud van een"))},
                    {200, La01(EdcObject("D1", "een.pdf", "x"), "true")}});
    EXPECT_TRUE(client.GetDocument(-1, QStringLiteral("D1"), bestand, nullptr, false, false));
    // The file holds the decoded bytes, not the Base64 text of the answer.
    EXPECT_EQ(ReadFileBytes(bestand), QByteArray("inhoud van een"));
    // The client raises here rather than quietly using the one document it did receive.
    EXPECT_EQ(Raised([&] { client.GetDocumentLink(QStringLiteral("D1")); }),
              QStringLiteral("Request for single document receives multiple."));
}

TEST_P(ZsDmsClientTest, AddsDocumentsWithTheirTypeText)
{
    TZsDmsClient client(*FMod, 1);
    QTemporaryDir dir;
    const QString bestand = dir.filePath(QStringLiteral("brief.rtf"));
    // The file has to exist before the call, because its bytes must come back as Base64 in the
    // message checked below.
    WriteFileBytes(bestand, "{\\rtf1 x}");
    FSleutel = 0;
    // As with a new case, the first request fetches a number and the second sends the content, so
    // the acknowledgement again names key 3.
    FServer.Script({{200, Di02("DOC-1")}, {200, Bv03(3)}});
    QString id;
    EXPECT_TRUE(client.AddDocument(id, QStringLiteral("ZK-7"), bestand, QStringLiteral("Beschrijving"),
                                   QStringLiteral("Jan"), QStringLiteral("Brief"), 17,
                                   EncodeDate(2021, 6, 1)));
    EXPECT_EQ(id, QStringLiteral("DOC-1"));
    ASSERT_EQ(FServer.RequestCount(), 2);
    EXPECT_TRUE(Naar(FServer.Requests()[0], "/vrij", "genereerDocumentIdentificatie_Di02"));
    EXPECT_TRUE(Naar(FServer.Requests()[1], "/asynchroon", "voegZaakdocumentToe_Lk01"));
    const QByteArray body = FServer.Requests()[1].Body;
    // The call passes the text Brief and the number 17, yet the message says Overige, so this
    // element does not simply repeat the text that was passed.
    EXPECT_TRUE(body.contains("<ZKN:dct.omschrijving>Overige</ZKN:dct.omschrijving>"));
    // The call passes no confidentiality of its own; INTERN is the value that SetUp stored for the
    // area.
    EXPECT_TRUE(body.contains("<ZKN:vertrouwelijkAanduiding>INTERN</ZKN:vertrouwelijkAanduiding>"));
    // The content type goes with the extension .rtf, and the content is compared with the encoded
    // bytes of the file written above.
    EXPECT_TRUE(
        body.contains("xmime:contentType=\"application/rtf\">" + QByteArray("{\\rtf1 x}").toBase64()));

    QStringList types;
    TZsDmsClient::GetDocumenttypes(types);
    EXPECT_EQ(types.size(), 7);
    EXPECT_EQ(Raised([] { TZsDmsClient::UpdateDocument(QString(), QString()); }),
              QStringLiteral("Not implemented: TZsDmsClient.UpdateDocument"));
}

// The MIME types come from the platform's database of types, fixed here per extension.
TEST(ZsDmsMimeTypeTest, FixedPerExtension)
{
    // The test creates none of these files, so the name alone decides. The case of the extension
    // does not matter, as a.PNG shows; a.msg and a name without extension both end at
    // application/octet-stream.
    const struct {
        const char* Naam;
        const char* Type;
    } cases[] = {
        {"a.pdf", "application/pdf"},
        {"a.rtf", "application/rtf"},
        {"a.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"a.txt", "text/plain"},
        {"a.PNG", "image/png"},
        {"a.jpg", "image/jpeg"},
        {"a.msg", "application/octet-stream"},
        {"zonder", "application/octet-stream"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFileMimeType(QString::fromLatin1(c.Naam)), QString::fromLatin1(c.Type)) << c.Naam;
}
