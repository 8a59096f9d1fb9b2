// The case store client against the stand-in store: its four messages against expected
// files, the answer checks, the existence check's fault rule and both endpoint pairs.
#include "common/Clock.h"
#include "common/Exception.h"
#include "desk/couplings/clients/uZakenmagazijnClient.h"
#include "domain/dmDataParent.h"
#include "tests/desk/couplings/CouplingTestSupport.h"
#include "tests/support/TestFixture.h"
#include "tests/support/TestHttpServer.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The answer to a registration or update that worked. Its status stands in a default namespace,
// while AnswerChecks writes one with a prefix; the client has to accept both.
const QByteArray Gelukt =
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><MultipleResponse "
    "xmlns=\"urn:zm\"><Operatiestatus>operatie succesvol</Operatiestatus></MultipleResponse>"
    "</s:Body></s:Envelope>";
// An answer to the existence check that is no fault. Its number is fixed whatever case was asked
// for, and ZaakBestaat does not compare it: asking for A&B.<1> still gives true.
const QByteArray Bestaat = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                           "<ZaakDetailResponse xmlns=\"urn:zm\"><Identificatie>ABC.2021.1</Identificatie>"
                           "</ZaakDetailResponse></s:Body></s:Envelope>";

// Text goes into the XML as it is, so it must hold no markup characters. The client tells one
// fault from another by this text.
QByteArray Fault(const QByteArray& Text)
{
    return "<s:Envelope "
           "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault><faultcode>s:Client"
           "</faultcode><faultstring xml:lang=\"nl-NL\">" +
           Text + "</faultstring></s:Fault></s:Body></s:Envelope>";
}

class ZakenmagazijnClientTest : public ::testing::TestWithParam<TDbBackend> {
protected:
    void SetUp() override
    {
        FFix = std::make_unique<TFixtureDatabase>(GetParam());
        // A backend that is not available skips the test, or fails it when the fixture calls it
        // required. Both macros return from SetUp, so the lines below can count on a database.
        if (!FFix->Available()) {
            if (FFix->Required())
                FAIL() << FFix->Problem().toStdString();
            GTEST_SKIP() << FFix->Problem().toStdString();
        }
        FMod.reset(CreateDataModule<TmodDataParent>(nullptr, &FFix->Db()));
        SetHttpTransportSettings(QuickTransport());
        // 0.6 of a day is 14:24. The expected files are compared byte for byte, so a time taken
        // from the running clock would make the messages differ from run to run.
        SetClock(std::make_shared<TFixedClock>(EncodeDate(2021, 6, 30) + 0.6));
        SetSetting("zakenmagazijn_server_adres_base", FServer.Url(QStringLiteral("/zm")));
        SetSetting("zakenmagazijn_oeh_id", QStringLiteral("OEH-7"));
        SetSetting("zakenmagazijn_oeh_naam", QStringLiteral("Vergunningen & Handhaving"));
        // Gives case 1 the number ABC.2021.1, so that the overloads taking a case id ask the store
        // about the same case as those taking a number.
        FFix->Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = 'ABC.2021.1' WHERE ZAAKID = 1"));
        FClient = std::make_unique<TZakenmagazijnClient>(*FMod, 1);
    }
    void TearDown() override
    {
        // googletest runs TearDown after a skipped or failed SetUp too, so this touches only the
        // program-wide clock and transport settings and no member that may still be null.
        SetClock(nullptr);
        ResetHttpTransportSettings();
    }
    void SetSetting(const char* Name, const QString& Value)
    {
        // An UPDATE adds no row: a Name that has none for area 1 stays without a value.
        FFix->Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE GEBIEDINST SET WAARDE = :w WHERE GEBIEDNR = 1 AND "
                           "INSTELLINGNR = (SELECT INSTELLINGID FROM INSTELLING WHERE NAAM = :n)"),
            {{QStringLiteral("w"), Value}, {QStringLiteral("n"), QString::fromLatin1(Name)}});
    }
    // The body compared with the expected file (written there when JOVIK_WRITE_EXPECTED is set).
    void ExpectFile(const HttpRequest& Request, const char* Name)
    {
        const QString file =
            QStringLiteral(QT_TESTCASE_SOURCEDIR "/desk/couplings/expected/") + QString::fromLatin1(Name);
        // In writing mode the comparison below reads back what was just written and passes, so a
        // wrong message shows only as a change in the expected file.
        if (qEnvironmentVariableIsSet("JOVIK_WRITE_EXPECTED"))
            WriteFileBytes(file, Request.Body);
        EXPECT_EQ(Request.Body, ReadFileBytes(file)) << Name;
    }
    // Turns the outcome of a call into a text that EXPECT_EQ can compare. Only Exception is
    // caught, anything else travels on to googletest. A call that returns gives the marker at the
    // end, so a missing raise shows as an ordinary mismatch.
    QString Raised(const std::function<void()>& Call)
    {
        try {
            Call();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("(no raise)");
    }

    // Members are destroyed in reverse order: the client goes before the data module it was built
    // on, and the module before its database. Keep that order when adding one.
    std::unique_ptr<TFixtureDatabase> FFix;
    std::unique_ptr<TmodDataParent> FMod;
    TestHttpServer FServer;
    std::unique_ptr<TZakenmagazijnClient> FClient;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, ZakenmagazijnClientTest, ::testing::ValuesIn(AllBackends()),
                         BackendNamePrinter());

TEST_P(ZakenmagazijnClientTest, MessagesAgainstExpectedFiles)
{
    // Answers does double duty: the server plays them in order, and their count is the number of
    // requests the call must make. File, Path and Action describe the last of those requests.
    const struct {
        const char* File;
        std::function<void(TZakenmagazijnClient&)> Call;
        QList<HttpReply> Answers;
        const char* Path;
        const char* Action;
    } cases[] = {
        {"registratie-gepland.xml",
         [](TZakenmagazijnClient& c) {
             EXPECT_TRUE(c.CreeerZaak(QStringLiteral("ABC.2021.1"), QStringLiteral("12345678"),
                                      QStringLiteral("1"), QStringLiteral("Drank & <horeca>"),
                                      EncodeDate(2021, 9, 1)));
         },
         {{200, Gelukt}},
         "/zm/ZakenmagazijnService",
         "multiplerequest"},
        {"registratie-zonder-einde.xml",
         [](TZakenmagazijnClient& c) {
             // The sparse form of a registration: no second argument, a third whose leading zero a
             // number type would lose, and 0 where the first row gives a date.
             EXPECT_TRUE(c.CreeerZaak(QStringLiteral("EVN.2021.2"), QString(), QStringLiteral("012345678"),
                                      QStringLiteral("Evenement"), 0));
         },
         {{200, Gelukt}},
         "/zm/ZakenmagazijnService",
         "multiplerequest"},
        {"update-ON.xml",
         [](TZakenmagazijnClient& c) {
             EXPECT_TRUE(
                 c.UpdateZaak(QStringLiteral("ABC.2021.1"), QStringLiteral("ON"), EncodeDate(2021, 8, 1)));
         },
         {{200, Bestaat}, {200, Gelukt}},
         "/zm/ZakenmagazijnService",
         "multiplerequest"},
        {"update-ACC.xml",
         [](TZakenmagazijnClient& c) {
             // The overload by case id finds the number itself; the check it sends first must
             // equal bestaat-ABC.xml, just as for the overload by number.
             EXPECT_TRUE(c.UpdateZaak(1, QStringLiteral("ACC"), EncodeDate(2021, 8, 2)));
         },
         {{200, Bestaat}, {200, Gelukt}},
         "/zm/ZakenmagazijnService",
         "multiplerequest"},
        {"update-AF.xml",
         [](TZakenmagazijnClient& c) { EXPECT_TRUE(c.SluitZaak(1, EncodeDate(2021, 8, 3))); },
         {{200, Bestaat}, {200, Gelukt}},
         "/zm/ZakenmagazijnService",
         "multiplerequest"},
        {"update-XYZ.xml",
         [](TZakenmagazijnClient& c) {
             // XYZ is sent on like the other codes and not refused, with an expected file of its
             // own.
             EXPECT_TRUE(
                 c.UpdateZaak(QStringLiteral("ABC.2021.1"), QStringLiteral("XYZ"), EncodeDate(2021, 8, 4)));
         },
         {{200, Bestaat}, {200, Gelukt}},
         "/zm/ZakenmagazijnService",
         "multiplerequest"},
        {"bestaat.xml",
         [](TZakenmagazijnClient& c) { EXPECT_TRUE(c.ZaakBestaat(QStringLiteral("A&B.<1>"))); },
         {{200, Bestaat}},
         "/zm/ZakenmagazijnService",
         "zaakdetail"},
        {"zaaknummer.xml",
         [](TZakenmagazijnClient& c) {
             EXPECT_EQ(c.NieuwZaaknummer(QStringLiteral("ABC"), 2021, 6), QStringLiteral("ABC.2021.7"));
         },
         {{200, "<a><b:zaaknummerResponse xmlns:b=\"urn:n\">ABC.2021.7</b:zaaknummerResponse></a>"}},
         "/zm/ZaaknummerService",
         "nieuwZaaknummer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        // Client and server live on through all rows and the request log keeps growing, so each
        // row counts from where it began.
        const int voor = FServer.RequestCount();
        FServer.Script(c.Answers);
        c.Call(*FClient);
        // Equality also rules out a repeated post. It is an ASSERT because last() and the index
        // voor below need these requests to exist.
        ASSERT_EQ(FServer.RequestCount(), voor + c.Answers.size());
        const HttpRequest last = FServer.Requests().last();
        ExpectFile(last, c.File);
        EXPECT_TRUE(last.Head.startsWith(QByteArray("POST ") + c.Path + " HTTP/1.1"));
        EXPECT_EQ(last.Header("SOAPAction"), QByteArray("\"") + c.Action + '"');
        if (c.Answers.size() == 2) // the update follows the existence check of its case
            ExpectFile(FServer.Requests()[voor], "bestaat-ABC.xml");
    }
}

TEST_P(ZakenmagazijnClientTest, AnswerChecks)
{
    // A null pointer leaves an element out, an empty string writes it without text. CheckAntwoord
    // tells the two apart: an empty status gives false, while an answer with no status element at
    // all raises and quotes the whole answer.
    const auto antwoord = [](const char* Status, const char* Fout) {
        QString a = QStringLiteral("<r>");
        if (Status)
            a += QStringLiteral("<x:Operatiestatus xmlns:x=\"u\">%1</x:Operatiestatus>")
                     .arg(QLatin1String(Status));
        if (Fout)
            a += QStringLiteral("<Operatiefout>%1</Operatiefout>").arg(QLatin1String(Fout));
        return a + QStringLiteral("</r>");
    };
    EXPECT_TRUE(TZakenmagazijnClient::CheckAntwoord(antwoord("operatie succesvol", nullptr)));
    EXPECT_FALSE(TZakenmagazijnClient::CheckAntwoord(antwoord("", nullptr)));
    EXPECT_EQ(
        Raised([&] { TZakenmagazijnClient::CheckAntwoord(antwoord("operatie mislukt", "Zaak bestaat al")); }),
        QStringLiteral("operatie mislukt, foutmelding: Zaak bestaat al"));
    EXPECT_EQ(Raised([&] { TZakenmagazijnClient::CheckAntwoord(antwoord("operatie mislukt", nullptr)); }),
              QStringLiteral("operatie mislukt"));
    EXPECT_EQ(Raised([&] { TZakenmagazijnClient::CheckAntwoord(QStringLiteral("<r>iets</r>")); }),
              QStringLiteral("Foutmelding: <r>iets</r>"));
    // A registration whose check answers false, and a malformed number that sends nothing.
    FServer.Script({{200, antwoord("", nullptr).toUtf8()}});
    EXPECT_EQ(Raised([&] {
                  FClient->CreeerZaak(QStringLiteral("ABC.1"), QString(), QStringLiteral("1"), QString(), 0);
              }),
              QStringLiteral("Registratie zaak ABC.1 in zakenmagazijn is niet gelukt."));
    EXPECT_EQ(Raised([&] {
                  FClient->CreeerZaak(QStringLiteral("AB.1"), QString(), QStringLiteral("1"), QString(), 0);
              }),
              QStringLiteral("Zaakidentificatie (AB.1) heeft onverwacht formaat."));
    EXPECT_EQ(FServer.RequestCount(), 1);
    // The rows fit a dot in the fourth place with the code before it: AB.1 and ABCD.1 have another
    // character there, and A.B.C gives A.B although its first dot comes earlier.
    const struct {
        const char* Nummer;
        bool Goed;
        const char* Code;
    } codes[] = {
        {"ABC.2021", true, "ABC"}, {"AB.1", false, ""}, {"ABCD.1", false, ""}, {"A.B.C", true, "A.B"}};
    for (const auto& c : codes) {
        // A refused number must also clear the code, so that no caller goes on with an old one.
        QString code = QStringLiteral("oud");
        EXPECT_EQ(TZakenmagazijnClient::GetZaaktypeCode(QString::fromLatin1(c.Nummer), code), c.Goed)
            << c.Nummer;
        EXPECT_EQ(code, QString::fromLatin1(c.Code)) << c.Nummer;
    }
}

TEST_P(ZakenmagazijnClientTest, ExistenceFaultsAndUnknownCases)
{
    FServer.Script({{200, Fault("Zaak met identificatie ABC.9 niet gevonden")}});
    EXPECT_FALSE(FClient->ZaakBestaat(QStringLiteral("ABC.9")));
    FServer.Script({{200, Fault("Database niet bereikbaar")}});
    // Any other fault has to raise, because false would claim that the case does not exist.
    EXPECT_EQ(Raised([&] { FClient->ZaakBestaat(QStringLiteral("ABC.9")); }),
              QStringLiteral("ZakenMagazijn retourneert onverwachte foutmelding in ZaakBestaat(ABC.9): ") +
                  QString::fromUtf8(Fault("Database niet bereikbaar")));
    // The same fault with status 500 is raised by the transport after one post.
    FServer.Script({{500, Fault("Zaak met identificatie ABC.9 niet gevonden")}});
    // The client's own reading of the fault text is not reached here, so even a not-found fault is
    // an error, and the message is the bare answer.
    EXPECT_EQ(Raised([&] { FClient->ZaakBestaat(QStringLiteral("ABC.9")); }),
              QString::fromUtf8(Fault("Zaak met identificatie ABC.9 niet gevonden")));
    EXPECT_EQ(FServer.RequestCount(), 3);
    // A case the store does not know: only the check goes out, and the answer is true.
    FServer.Script({{200, Fault("Zaak met identificatie ABC.2021.1 niet gevonden")},
                    {200, Fault("Zaak met identificatie ABC.2021.1 niet gevonden")}});
    // So true does not prove that the store was changed: an update or closing of a case it does
    // not know counts as done.
    EXPECT_TRUE(
        FClient->UpdateZaak(QStringLiteral("ABC.2021.1"), QStringLiteral("ACC"), EncodeDate(2021, 8, 1)));
    EXPECT_TRUE(FClient->SluitZaak(1, EncodeDate(2021, 8, 1)));
    EXPECT_EQ(FServer.RequestCount(), 5);
    // mid(3) skips the three requests counted earlier and leaves the two checks; an update would
    // carry multiplerequest.
    for (const HttpRequest& r : FServer.Requests().mid(3))
        EXPECT_EQ(r.Header("SOAPAction"), QByteArray("\"zaakdetail\""));
}

TEST_P(ZakenmagazijnClientTest, DevelopmentAddressTakesTheOtherEndpoints)
{
    // The client was built in SetUp, before this setting was filled. That the address takes effect
    // shows that it is read at the call and not kept from construction.
    SetSetting("zakenmagazijn_ontwikkel_adres", FServer.Url(QStringLiteral("/zm")));
    // Both address settings now hold the same value, so only the service names show which one won:
    // ZakenmagazijnManager for ZakenmagazijnService, and Zaaknummer for ZaaknummerService.
    EXPECT_EQ(FClient->ServiceAdres(), FServer.Url(QStringLiteral("/zm/ZakenmagazijnManager")));
    EXPECT_EQ(FClient->ZaaknummerAdres(), FServer.Url(QStringLiteral("/zm/Zaaknummer")));
    FServer.Script({{200, "<zaaknummerResponse>X</zaaknummerResponse>"}});
    EXPECT_EQ(FClient->NieuwZaaknummer(QStringLiteral("ABC"), 2021, 12), QStringLiteral("X"));
    EXPECT_TRUE(FServer.Requests().last().Head.startsWith("POST /zm/Zaaknummer HTTP/1.1"));
}

TEST_P(ZakenmagazijnClientTest, TheAreaOneInstanceIsTheProgramsCaseStore)
{
    InstallZakenmagazijnClient(*FMod);
    EXPECT_EQ(CouplingServices().Zakenmagazijn.get(), &ZakenmagazijnClient());
    FServer.Script({{200, Bestaat}, {200, Gelukt}});
    EXPECT_TRUE(CouplingServices().Zakenmagazijn->SluitZaak(1, EncodeDate(2021, 8, 3)));
    EXPECT_EQ(FServer.RequestCount(), 2);
    // The installed client was built on this test's FMod but can be reached from the whole
    // program, so it has to be removed before the fixture is destroyed.
    RemoveZakenmagazijnClient();
    // After the removal the direct accessor asserts, while the entry in CouplingServices can still
    // be called.
    EXPECT_THROW(ZakenmagazijnClient(), EAssertionFailed);
    EXPECT_TRUE(CouplingServices().Zakenmagazijn->SluitZaak(1, 0)); // the stand-in sends nothing
    EXPECT_EQ(FServer.RequestCount(), 2);
}
