// The broker call: its envelope byte for byte, the reply unpacked, the failures raised.
#include "common/Exception.h"
#include "desk/couplings/clients/uCallQorSoapService.h"
#include "tests/desk/couplings/CouplingTestSupport.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Encodes the UTF-8 bytes, as the envelope does: the two bytes of é become "w6k=".
QByteArray B64(const char* Utf8)
{
    return QByteArray(Utf8).toBase64();
}

// Puts both values in as they come. Callers encode them with B64, which leaves room for a text
// that is not valid Base64.
QByteArray Reply(const QByteArray& Message, const QByteArray& Succes)
{
    return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><CallResponse "
           "xmlns=\"urn:broker\"><ResponseMessage><message>" +
           Message + "</message><succes>" + Succes +
           "</succes></ResponseMessage></CallResponse></s:Body></s:Envelope>";
}

// Each test gets its own local HTTP server and a call object with a complete message set-up, from
// which a test can take parts away.
class BrokerCallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetHttpTransportSettings(QuickTransport());
        FCall.SetServerAddress(FServer.Url(QStringLiteral("/broker")));
        FCall.SetSoapAction(QStringLiteral("urn:broker/Call"));
        FCall.SetMessageName(QStringLiteral("CallMessage"));
        FCall.SetMessageNameSpace(QStringLiteral("urn:broker"));
    }
    // The transport settings are global, so the quick ones would otherwise carry over into later
    // tests.
    void TearDown() override { ResetHttpTransportSettings(); }
    // Returns the text of the exception. The fallback differs from every expected message, so a
    // call that does not raise fails the comparison.
    QString Raised(const QString& Action = QString())
    {
        QString reply, success;
        try {
            FCall.CallService(QStringLiteral("<vraag/>"), Action, QStringLiteral("<settings/>"), reply,
                              success);
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("(no raise)");
    }
    TestHttpServer FServer;
    TCallQorSoapService FCall;
};

} // namespace

TEST_F(BrokerCallTest, EnvelopeByteForByteAndReplyDecoded)
{
    // An empty succes element means that the call went well, and the message is then decoded from
    // Base64 as UTF-8.
    FServer.Script({{200, Reply(B64("<antwoord>\xc3\xa9\xc3\xa9n</antwoord>"), "")}});
    QString reply, success;
    FCall.CallService(QString::fromUtf8("\xc3\xa9"), QStringLiteral("<settings/>"), reply, success);
    EXPECT_EQ(reply, QString::fromUtf8("<antwoord>\xc3\xa9\xc3\xa9n</antwoord>"));
    EXPECT_TRUE(success.isEmpty());
    ASSERT_EQ(FServer.RequestCount(), 1);
    // Settings and message both travel as Base64: "<settings/>" becomes "PHNldHRpbmdzLz4=". Line
    // ends are CR LF and the indentation is part of the comparison.
    EXPECT_EQ(FServer.Requests()[0].Body,
              QByteArray("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">\r\n"
                         "  <s:Header />\r\n"
                         "  <s:Body xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\r\n"
                         "    <CallMessage xmlns=\"urn:broker\">\r\n"
                         "      <settings>PHNldHRpbmdzLz4=</settings>\r\n"
                         "      <message>w6k=</message>\r\n"
                         "    </CallMessage>\r\n"
                         "  </s:Body>\r\n"
                         "</s:Envelope>\r\n"));
    // The quotes around the action belong to the header value.
    EXPECT_EQ(FServer.Requests()[0].Header("SOAPAction"), QByteArray("\"urn:broker/Call\""));
    // With an action, its element comes after the message, unencoded.
    FServer.Script({{200, Reply("", "")}});
    FCall.CallService(QStringLiteral("x"), QStringLiteral("Add"), QStringLiteral("s"), reply, success);
    // The server keeps earlier requests, so the second call is at index 1.
    EXPECT_TRUE(FServer.Requests()[1].Body.contains(
        "</message>\r\n      <action>Add</action>\r\n    </CallMessage>"));
}

TEST_F(BrokerCallTest, FailuresRaiseTheBrokersText)
{
    // A filled succes holds the error: the msg of a fault if there is one, otherwise the whole
    // text. Two answers are sent as text/html; the one with an unclosed br is not XML, while the
    // well-formed one gets as far as the search for ResponseMessage.
    const struct {
        const char* Name;
        HttpReply Answer;
        const char* Message;
        // The number of requests the case may cost. It is 1 throughout, so an HTTP 500 is not
        // tried again.
        int Posts;
    } cases[] = {
        {"fault/msg in succes",
         {200, Reply("", B64("<fault><msg>Persoon onbekend</msg></fault>"))},
         "Persoon onbekend",
         1},
        {"plain succes",
         {200, Reply("", B64("Geen verbinding met register"))},
         "Geen verbinding met register",
         1},
        {"HTTP 500 with fault/msg",
         {500, "<fault><code>9</code><msg>Broker stuk</msg></fault>"},
         "Broker stuk",
         1},
        {"HTTP 500 without", {500, "Interne fout"}, "Interne fout", 1},
        {"HTML answer",
         {200, "<html><body><p>Login<br></p></body></html>", "text/html"},
         "Het antwoord van de QorSoapService is geen XML.",
         1},
        {"XML without ResponseMessage",
         {200, "<html><body/></html>", "text/html"},
         "Het antwoord van de QorSoapService bevat geen ResponseMessage.",
         1},
        {"bad Base64", {200, Reply("@@@", "")}, "Ongeldige Base64-tekst.", 1},
    };
    int posts = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FServer.Script({c.Answer});
        EXPECT_EQ(Raised(), QString::fromUtf8(c.Message));
        posts += c.Posts;
        // RequestCount runs on over all cases, so it is compared with the running total.
        EXPECT_EQ(FServer.RequestCount(), posts);
    }
}

// Both settings are checked before anything is sent. The name is put back before the namespace is
// cleared, so that each message is raised by its own missing setting.
TEST_F(BrokerCallTest, MissingMessageSettingsSendNothing)
{
    FCall.SetMessageName(QString());
    EXPECT_EQ(Raised(), QStringLiteral("MessageName not set."));
    FCall.SetMessageName(QStringLiteral("CallMessage"));
    FCall.SetMessageNameSpace(QString());
    EXPECT_EQ(Raised(), QStringLiteral("MessageNameSpace not set."));
    EXPECT_EQ(FServer.RequestCount(), 0);
}
