// The SOAP transport against the stand-in server: headers, body, retries, time-outs, TLS
// and the log.
#include "common/Clock.h"
#include "common/Exception.h"
#include "common/uLog.h"
#include "desk/couplings/clients/platform/uCurlHttp.h"
#include "desk/couplings/clients/uQorSoapClient.h"
#include "tests/desk/couplings/CouplingTestSupport.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Sends SOAP and MTOM messages through TQorSoapClient, and in the redirect test through HttpPost,
// to a local server that plays back scripted replies and records what arrived. The tests compare
// bytes on the wire, number of posts, errors raised and log text. Transport settings are global:
// the fixtures set them before a test and reset them afterwards, and a test that needs other
// limits sets them again before it sends. Script replaces the replies still waiting, while the
// request count runs on over the life of a server, so later counts in a test include the earlier
// posts.
class SoapTransportTest : public ::testing::Test {
protected:
    void SetUp() override { SetHttpTransportSettings(QuickTransport()); }
    void TearDown() override { ResetHttpTransportSettings(); }
    TestHttpServer FServer;
};

// The server gets another port in each run, so its digits are replaced to allow a comparison byte
// for byte. Every occurrence in the head is replaced, not just the one in Host.
QByteArray HeadOf(const HttpRequest& r, quint16 Port)
{
    QByteArray head = r.Head;
    head.replace(QByteArray::number(Port), "PORT");
    return head;
}

} // namespace

// Each row fixes the complete head, so an extra header from the HTTP library, another order or
// another spelling fails. SOAP 1.1 has the action in its own header, 1.2 in the content type; a
// boundary makes the message multipart.
TEST_F(SoapTransportTest, HeaderSetsByteForByte)
{
    const struct {
        const char* Version;
        const char* Boundary;
        const char* Head;
    } cases[] = {
        {"soap 1.1", "",
         "POST /svc HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nCache-Control: no-cache\r\n"
         "Content-Type: text/xml; charset=UTF-8\r\nSOAPAction: \"urn:doe\"\r\nContent-Length: 6"},
        {"soap 1.2", "",
         "POST /svc HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nCache-Control: no-cache\r\n"
         "Content-Type: application/soap+xml; charset=UTF-8; action=\"urn:doe\"\r\nContent-Length: 6"},
        {"iets", "grens",
         "POST /svc HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nCache-Control: no-cache\r\n"
         "Content-Type: Multipart/Related; boundary=\"grens\"; type=\"application/xop+xml\"; "
         "start=\"<content@jovik.local>\"; start-info=\"text/xml\"\r\nSOAPAction: \"urn:doe\"\r\n"
         "Content-Length: 19"},
    };
    QTemporaryDir dir;
    const QString leeg = dir.filePath(QStringLiteral("leeg.bin"));
    // An empty attachment adds no bytes, so the lengths below come from the message and the
    // closing boundary alone.
    ASSERT_TRUE(WriteFileBytes(leeg, QByteArray()));
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Version);
        TQorSoapClient client;
        client.SetServerAddress(FServer.Url(QStringLiteral("/svc")));
        client.SetSoapAction(QStringLiteral("urn:doe"));
        client.SetSoapVersion(QString::fromLatin1(c.Version));
        client.SetMIMEBoundary(QString::fromLatin1(c.Boundary));
        client.SetFileName(leeg);
        int code = -1;
        QString message;
        client.SendRequest(QStringLiteral("<a/>"), code, message);
        EXPECT_EQ(code, 0);
        ASSERT_EQ(FServer.RequestCount(), ++n);
        // Length 6 is the four bytes of <a/> plus the CR LF added to it. The multipart row adds CR
        // LF, the nine bytes of --grens-- and CR LF: 6 + 2 + 9 + 2 = 19.
        EXPECT_EQ(HeadOf(FServer.Requests().last(), FServer.Port()), QByteArray(c.Head));
    }
    EXPECT_EQ(FServer.Requests().last().Body, QByteArray("<a/>\r\n\r\n--grens--\r\n"));
}

// A lone CR, a lone LF and a CR LF each become one CR LF, and empty lines are kept. The last line
// gets an ending when it has none, but not a second one.
TEST_F(SoapTransportTest, BodyLinesEndInCrLfAsUtf8WithoutBom)
{
    const struct {
        const char* Request;
        const char* Body;
    } cases[] = {{"a\nb", "a\r\nb\r\n"},
                 {"a\r\nb\r\n", "a\r\nb\r\n"},
                 {"a\rb\n\nc", "a\r\nb\r\n\r\nc\r\n"},
                 {"\xc3\xa9", "\xc3\xa9\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Request);
        int code = -1;
        QString message;
        TQorSoapClient client;
        client.SetServerAddress(FServer.Url());
        client.SetSoapAction(QStringLiteral("x"));
        client.SendRequest(QString::fromUtf8(c.Request), code, message);
        // The last row starts directly with the two bytes of the letter, so a byte order mark in
        // front would show.
        EXPECT_EQ(FServer.Requests().last().Body, QByteArray(c.Body));
    }
}

// The head of the message is text and has its line ends converted; the file after it must not be
// touched.
TEST_F(SoapTransportTest, MtomFileIsStreamedByteForByte)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("groot.bin"));
    QByteArray data(5 * 1024 * 1024, Qt::Uninitialized);
    // 7919 is odd, so the product runs through all values modulo 2048 and the shift by three
    // leaves every byte value. CR, LF and zero therefore occur in the data, and a conversion of
    // line ends or a stop at zero would show.
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char((i * 7919) >> 3);
    ASSERT_TRUE(WriteFileBytes(file, data));
    FServer.Script({{200, "<ok/>"}});
    const QString answer = TQorSoapClient::SimplySendMtomRequest(
        FServer.Url(), QStringLiteral("upload"), QStringLiteral("--b\nkop\n"), QStringLiteral("b"), file);
    EXPECT_EQ(answer, QStringLiteral("<ok/>"));
    ASSERT_EQ(FServer.RequestCount(), 1);
    // The CR LF before the closing boundary is part of the delimiter and is added after the file
    // bytes, whatever these end in.
    EXPECT_EQ(FServer.Requests()[0].Body, QByteArray("--b\r\nkop\r\n") + data + "\r\n--b--\r\n");
}

// Status 503 and 401 are tried again, up to three posts in total; 500, 400 and 404 are reported
// after the first. On success the code is 0, not 200, and the message is empty; on failure the
// code is the HTTP status, the message is the body and the answer is empty.
TEST_F(SoapTransportTest, RetryTable)
{
    const QByteArray fault = "<s:Fault><faultstring>kapot</faultstring></s:Fault>";
    const struct {
        const char* Name;
        QList<HttpReply> Script;
        int Posts;
        int Code;
        const char* Message;
    } cases[] = {
        {"503 then 200", {{503, "bezet"}, {200, "<ok/>"}}, 2, 0, ""},
        {"a late 200", {{200, "<ok/>", "text/xml", 300}}, 1, 0, ""},
        {"500 is final", {{500, fault}}, 1, 500, fault.constData()},
        {"400 is final", {{400, "fout"}}, 1, 400, "fout"},
        {"404 is final", {{404, "weg"}}, 1, 404, "weg"},
        {"401 three times", {{401, "nee"}, {401, "nee"}, {401, "nee"}}, 3, 401, "nee"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A server for each row, so that the request count starts at zero and replies left by one
        // row cannot reach the next.
        TestHttpServer server;
        server.Script(c.Script);
        TQorSoapClient client;
        client.SetServerAddress(server.Url());
        client.SetSoapAction(QStringLiteral("x"));
        // Starts at a value no row expects, so a call that does not set the code fails.
        int code = -1;
        QString message;
        const QString answer = client.SendRequest(QStringLiteral("<a/>"), code, message);
        EXPECT_EQ(server.RequestCount(), c.Posts);
        EXPECT_EQ(code, c.Code);
        EXPECT_EQ(message, QString::fromLatin1(c.Message));
        EXPECT_EQ(answer, c.Code == 0 ? QStringLiteral("<ok/>") : QString());
    }
    // The class operation raises the fault body after one post.
    TestHttpServer server;
    server.Script({{500, fault}});
    try {
        TQorSoapClient::SimplySendRequest(server.Url(), QStringLiteral("x"), QStringLiteral("<a/>"));
        ADD_FAILURE() << "no raise";
    } catch (const Exception& e) {
        // The text of the exception is the raw body, so a caller can still take the fault apart.
        // The MTOM call below puts the status in front instead.
        EXPECT_EQ(e.Message(), QString::fromLatin1(fault));
    }
    EXPECT_EQ(server.RequestCount(), 1);
    // The MTOM form raises "Error %d: %s".
    server.Script({{404, "weg"}});
    QTemporaryDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("f")), "x"));
    try {
        TQorSoapClient::SimplySendMtomRequest(server.Url(), QStringLiteral("x"), QStringLiteral("k"),
                                              QStringLiteral("b"), dir.filePath(QStringLiteral("f")));
        ADD_FAILURE() << "no raise";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error 404: weg"));
    }
    // A message that is no XML is refused before anything is sent.
    EXPECT_THROW(TQorSoapClient::SimplySendRequest(server.Url(), QStringLiteral("x"), QStringLiteral("<a>")),
                 Exception);
    // One post for the 500 and one for the 404; the unclosed <a> added none.
    EXPECT_EQ(server.RequestCount(), 2);
}

// Both are checked at the moment of sending, not when they are set. The action is emptied again on
// a client that now has an address, so the second check stands on its own.
TEST_F(SoapTransportTest, MissingAddressOrActionSendsNothing)
{
    TQorSoapClient client;
    int code = 0;
    QString message;
    client.SetSoapAction(QStringLiteral("x"));
    EXPECT_THROW(client.SendRequest(QStringLiteral("<a/>"), code, message), EAssertionFailed);
    client.SetServerAddress(FServer.Url());
    client.SetSoapAction(QString());
    EXPECT_THROW(client.SendRequest(QStringLiteral("<a/>"), code, message), EAssertionFailed);
    EXPECT_EQ(FServer.RequestCount(), 0);
}

TEST_F(SoapTransportTest, RefusedPortIsRaisedAfterThreeTriesWithThreeLogLines)
{
    quint16 port = 0;
    {
        QTcpServer probe; // a port that was free a moment ago and now has no listener
        // Port 0 lets the system pick a free port; the probe stops listening at the end of this
        // block, before the request is made.
        ASSERT_TRUE(probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        port = probe.serverPort();
    }
    LogCapture log;
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(TQorSoapClient::SimplySendRequest(QStringLiteral("http://127.0.0.1:%1/").arg(port),
                                                   QStringLiteral("x"), QStringLiteral("<a/>")),
                 EHttpTransportError);
    EXPECT_GE(timer.elapsed(), 500); // two pauses of 250 ms
    // A failed connection leaves one log line per try, so the count shows the number of tries
    // where no server can count them.
    EXPECT_EQ(log.Text().count(QStringLiteral("Exception: ")), 3);
}

// A request marked with CreatesSomething is not repeated once it has gone out whole: the peer may
// have carried it out without being able to say so, and a second post could create the same thing
// twice.
TEST_F(SoapTransportTest, SilentPeerEndsInBoundedTimeAndCreateCallIsNotResent)
{
    THttpTransportSettings quick = QuickTransport();
    quick.LowSpeedTimeSec = 1;
    SetHttpTransportSettings(quick);
    const HttpReply silent{200, "", "text/xml", 0, false, true};
    FServer.Script({silent});
    QElapsedTimer timer;
    timer.start();
    TSoapSendOptions create;
    // The mark matters for failures after sending. It is what separates the one post here from the
    // three of the unmarked call at the end.
    create.CreatesSomething = true;
    try {
        TQorSoapClient::SimplySendRequest(FServer.Url(), QStringLiteral("x"), QStringLiteral("<a/>"), create);
        ADD_FAILURE() << "no raise";
    } catch (const EHttpTransportError& e) {
        // The two flags are independent: the request was sent completely, and it was the waiting
        // that ended the call.
        EXPECT_TRUE(e.SentWhole());
        EXPECT_TRUE(e.TimedOut());
    }
    EXPECT_LT(timer.elapsed(),
              20000); // one try: about the low-speed time plus libcurl's few seconds of averaging
    EXPECT_EQ(FServer.RequestCount(), 1);
    // A connection closed without an answer after a whole create request: not sent again
    // either; any other call tries three times.
    const HttpReply close{200, "", "text/xml", 0, true};
    // Four replies for both calls together: the create call uses one, the ordinary call the other
    // three.
    FServer.Script({close, close, close, close});
    EXPECT_THROW(
        TQorSoapClient::SimplySendRequest(FServer.Url(), QStringLiteral("x"), QStringLiteral("<a/>"), create),
        EHttpTransportError);
    EXPECT_EQ(FServer.RequestCount(), 2);
    EXPECT_THROW(
        TQorSoapClient::SimplySendRequest(FServer.Url(), QStringLiteral("x"), QStringLiteral("<a/>")),
        EHttpTransportError);
    // Two posts so far plus three tries of the unmarked call.
    EXPECT_EQ(FServer.RequestCount(), 5);
}

TEST_F(SoapTransportTest, StreamFormAndCharsetOfTheAnswer)
{
    // The bytes are no valid UTF-8, so they read correctly only when the charset in the content
    // type is followed. The second reply contains a zero byte and therefore needs its length
    // given.
    FServer.Script({{200, QByteArray("\xe9t\xe9", 3), "text/xml; charset=ISO-8859-1"},
                    {200, QByteArray("\x01\x02\x00\x03", 4)}});
    int code = -1;
    QString message;
    TQorSoapClient client;
    client.SetServerAddress(FServer.Url());
    client.SetSoapAction(QStringLiteral("x"));
    EXPECT_EQ(client.SendRequest(QStringLiteral("<a/>"), code, message),
              QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
    std::unique_ptr<QBuffer> stream;
    client.SendRequest(QStringLiteral("<a/>"), stream, code, message);
    ASSERT_TRUE(stream);
    // The stream is handed over rewound, so the caller can read it from the start at once.
    EXPECT_EQ(stream->pos(), 0);
    EXPECT_EQ(stream->readAll(), QByteArray("\x01\x02\x00\x03", 4));
    // The class operation's stream form sends no XML check and raises on an error status.
    FServer.Script({{200, "geen xml"}, {503, "bezet"}, {503, "bezet"}, {503, "bezet"}});
    std::unique_ptr<QBuffer> antwoord;
    TQorSoapClient::SimplySendRequest(FServer.Url(), QStringLiteral("x"), QStringLiteral("<niet af"),
                                      antwoord);
    ASSERT_TRUE(antwoord);
    EXPECT_EQ(antwoord->readAll(), QByteArray("geen xml"));
    std::unique_ptr<QBuffer> geen;
    EXPECT_THROW(
        TQorSoapClient::SimplySendRequest(FServer.Url(), QStringLiteral("x"), QStringLiteral("<a/>"), geen),
        Exception);
    // The stream is filled on success only; after a raise the caller's pointer is still null.
    EXPECT_FALSE(geen);
}

// The key ties the log lines of one call together, so both tries have to carry the same one and
// the source is asked once.
TEST_F(SoapTransportTest, OneKeyInTheLogAndCredentialsMasked)
{
    int keys = 0;
    // Replaces the source of keys by a counter padded to 32 digits, which makes the key
    // predictable: the first is 1 with 31 zeros in front.
    SetGuidHexSource([&keys] { return QStringLiteral("%1").arg(++keys, 32, 10, QLatin1Char('0')); });
    LogCapture log;
    FServer.Script({{503, "bezet"}, {200, "<antwoord>geheim&amp;1</antwoord>"}});
    TSoapSendOptions options;
    // Given unescaped, while request and answer contain it with &amp;amp;, so the masking has to
    // find the escaped form as well.
    options.Secrets << QStringLiteral("geheim&1");
    TQorSoapClient::SimplySendRequest(FServer.Url(), QStringLiteral("x"),
                                      QStringLiteral("<w>geheim&amp;1</w>"), options);
    // The source refers to the local counter, so it has to be taken out before this test returns.
    SetGuidHexSource(nullptr);
    const QString text = log.Text();
    const QString key = QStringLiteral("00000000000000000000000000000001");
    EXPECT_EQ(keys, 1);
    for (const char* line :
         {"Final TQorSoapClient.SendRequest - ", "Sending request (1) - ", "Sending request (2) - ",
          "HTTP error 503: HTTP/1.1 503 Service Unavailable", "Answer - "})
        EXPECT_TRUE(text.contains(key + QStringLiteral(" | ") + QString::fromLatin1(line))) << line;
    EXPECT_FALSE(text.contains(QStringLiteral("geheim")));
    EXPECT_TRUE(text.contains(QStringLiteral("<w>********</w>")));
    // The request went out in the clear all the same.
    EXPECT_EQ(FServer.Requests().last().Body, QByteArray("<w>geheim&amp;1</w>\r\n"));
}

// Two ways to exceed the cap: a body that is one byte too long, and a small body whose announced
// length is 200 MB. The second shows that the announcement is enough.
TEST_F(SoapTransportTest, AnswerOverTheCapIsRefusedWhileItArrivesAndNotAskedAgain)
{
    THttpTransportSettings s = QuickTransport();
    s.MaxAnswerMB = 1;
    SetHttpTransportSettings(s);
    const QByteArray mb(1024 * 1024, 'x');
    HttpReply groot{200, mb + "x"};
    HttpReply aangekondigd{200, "<a/>"};
    aangekondigd.ContentLength = 200LL * 1024 * 1024;
    int n = 0;
    for (const HttpReply& r : {groot, aangekondigd}) {
        SCOPED_TRACE(r.ContentLength);
        // Three replies are ready, so a client that tried again would get the next one and the
        // count would show it. Asking again would give an answer just as large.
        FServer.Script({r, r, r});
        std::unique_ptr<QBuffer> stream;
        try {
            TQorSoapClient::SimplySendRequest(FServer.Url(), QStringLiteral("x"), QStringLiteral("<a/>"),
                                              stream);
            ADD_FAILURE() << "no raise";
        } catch (const EHttpTransportError& e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("Het antwoord van %1 is groter dan 1 MB.").arg(FServer.Url()));
        }
        // Bytes received before the cap was reached are not handed out.
        EXPECT_FALSE(stream);
        EXPECT_EQ(FServer.RequestCount(), ++n);
    }
    // Exactly the cap is an answer.
    FServer.Script({{200, mb}});
    // 1 MB is counted as 1024 * 1024 bytes and the limit is inclusive: this size passes, one byte
    // more was refused above.
    std::unique_ptr<QBuffer> stream;
    TQorSoapClient::SimplySendRequest(FServer.Url(), QStringLiteral("x"), QStringLiteral("<a/>"), stream);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->size(), mb.size());
}

// The deadline limits the whole call, also when bytes keep coming in and the check on slow
// connections has no reason to act.
TEST_F(SoapTransportTest, TricklingAnswerEndsAtTheDeadline)
{
    THttpTransportSettings s = QuickTransport();
    s.DeadlineSec = 2;
    SetHttpTransportSettings(s);
    // 4 bytes every 250 ms: fast enough for the low-speed check, whole only after 12.5 s.
    HttpReply druppel{200, QByteArray(200, 'x')};
    druppel.TrickleBytes = 4;
    druppel.TrickleMs = 250;
    FServer.Script({druppel, druppel, druppel});
    QElapsedTimer timer;
    timer.start();
    try {
        TQorSoapClient::SimplySendRequest(FServer.Url(), QStringLiteral("x"), QStringLiteral("<a/>"));
        ADD_FAILURE() << "no raise";
    } catch (const EHttpTransportError& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("%1 heeft niet binnen 2 seconden geantwoord.").arg(FServer.Url()));
        EXPECT_TRUE(e.TimedOut());
    }
    EXPECT_GE(timer.elapsed(), 2000);
    // Well under the 12.5 seconds the full answer takes, so it was cut off rather than awaited.
    EXPECT_LT(timer.elapsed(), 8000);
    // Reaching the deadline is final: the two replies left in the script are not used.
    EXPECT_EQ(FServer.RequestCount(), 1);
}

// Masking works in two ways: by the name of the element, whatever its content, and by the given
// secret wherever it occurs. The rows with x&#38;y and p<q hold something other than the secret
// and are hidden by name alone.
TEST_F(SoapTransportTest, PasswordElementsAndSecretTextsAreMasked)
{
    // Contains the five characters that XML escapes, so each way of writing them gives a different
    // text to find.
    const QStringList secrets{QStringLiteral("a&b\"c'd<e")};
    const struct {
        const char* Text;
        const char* Masked;
    } cases[] = {
        // By structure: any password element, with or without prefix, whatever its escaping.
        {"<Password>a&amp;b\"c'd&lt;e</Password>", "<Password>********</Password>"},
        {"<ns:Password xmlns:ns=\"u\">x&#38;y</ns:Password><b>1</b>",
         "<ns:Password xmlns:ns=\"u\">********</ns:Password><b>1</b>"},
        {"<wachtwoord><![CDATA[p<q]]></wachtwoord>", "<wachtwoord>********</wachtwoord>"},
        {"<Password/><PasswordHint>h</PasswordHint>", "<Password/><PasswordHint>h</PasswordHint>"},
        // As text: the secret raw and in the escapings peers use.
        {"Fout: a&b\"c'd<e.", "Fout: ********."},
        {"<f>a&amp;b&quot;c&apos;d&lt;e</f>", "<f>********</f>"},
        {"<f>a&amp;b&#34;c&#39;d&lt;e</f>", "<f>********</f>"},
        {"<f>a&amp;b\"c'd&lt;e</f>", "<f>********</f>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // The name has to match as a whole: PasswordHint stays readable, and an empty Password
        // element is left as it is.
        EXPECT_EQ(TQorSoapClient::MaskSecrets(QString::fromUtf8(c.Text), secrets),
                  QString::fromUtf8(c.Masked));
    }
}

// The log has the message text and, for the file, its path and size. The 13 is the length of the
// content written above.
TEST_F(SoapTransportTest, MtomIsLoggedWithoutItsAttachment)
{
    LogCapture log;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bijlage.bin"));
    ASSERT_TRUE(WriteFileBytes(file, "GEHEIMEINHOUD"));
    TQorSoapClient::SimplySendMtomRequest(FServer.Url(), QStringLiteral("x"), QStringLiteral("--b"),
                                          QStringLiteral("b"), file);
    const QString text = log.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("Message to send (without attachment) - ")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("Attached file \"%1\". Not logging contents. Size: 13.").arg(file)));
    EXPECT_FALSE(text.contains(QStringLiteral("GEHEIMEINHOUD")));
}

// TLS: trusted through the CA file a setting names; a wrong name or an unknown CA is refused.
class SoapTlsTest : public ::testing::Test {
protected:
    // The certificates come from a shared function that the tests call again for the server side,
    // so client and server use the same CA.
    void SetUp() override
    {
        const TestCertificates& c = MakeTestCertificates();
        ASSERT_TRUE(c.Error.isEmpty()) << c.Error.toStdString();
        THttpTransportSettings s = QuickTransport();
        s.CaFile = c.CaFile;
        SetHttpTransportSettings(s);
    }
    void TearDown() override { ResetHttpTransportSettings(); }
};

// The first server has a certificate that fits. The other two fail on one point each: the host
// name, or the CA that signed it.
TEST_F(SoapTlsTest, TrustedPeerOnlyWithTheRightNameAndCa)
{
    const TestCertificates& c = MakeTestCertificates();
    {
        TestHttpServer server(c.RightCert, c.RightKey);
        server.Script({{200, "<ok/>"}});
        // The scheme in capitals is TLS all the same.
        QString address = server.Url();
        // Schemes are not case-sensitive, so a comparison with lower-case "https" would treat this
        // address wrongly.
        address.replace(QStringLiteral("https"), QStringLiteral("HTTPS"));
        EXPECT_EQ(TQorSoapClient::SimplySendRequest(address, QStringLiteral("x"), QStringLiteral("<a/>")),
                  QStringLiteral("<ok/>"));
        EXPECT_EQ(server.RequestCount(), 1);
    }
    for (const auto& [cert, key] :
         {std::pair{c.WrongCert, c.WrongKey}, std::pair{c.ForeignCert, c.ForeignKey}}) {
        SCOPED_TRACE(cert.toStdString());
        TestHttpServer server(cert, key);
        EXPECT_THROW(
            TQorSoapClient::SimplySendRequest(server.Url(), QStringLiteral("x"), QStringLiteral("<a/>")),
            EHttpTransportError);
        // The handshake fails before the request is written, so the message did not reach a peer
        // that could not identify itself.
        EXPECT_EQ(server.RequestCount(), 0);
    }
}

// TLS 1.2 is the lowest version spoken, not the only one. (A peer of TLS 1.1 only cannot be set
// up here: the system's OpenSSL refuses it on both ends at its default security level.)
TEST_F(SoapTlsTest, PeersOfTls12AndTls13AreServed)
{
    const TestCertificates& c = MakeTestCertificates();
    for (const QSsl::SslProtocol protocol : {QSsl::TlsV1_2, QSsl::TlsV1_3}) {
        SCOPED_TRACE(int(protocol));
        // The server is held to one version per round; together the rounds show that the client
        // accepts both.
        TestHttpServer server(c.RightCert, c.RightKey, protocol);
        server.Script({{200, "<ok/>"}});
        EXPECT_EQ(
            TQorSoapClient::SimplySendRequest(server.Url(), QStringLiteral("x"), QStringLiteral("<a/>")),
            QStringLiteral("<ok/>"));
    }
}

// Calls HttpPost directly, because the number of redirects to follow is one of its options. A
// redirect may go from http to https but not back, also not after an earlier step in the same
// call.
TEST_F(SoapTlsTest, RedirectsNeverLeaveTls)
{
    const TestCertificates& c = MakeTestCertificates();
    TestHttpServer plain;
    TestHttpServer tls(c.RightCert, c.RightKey);
    // Builds a redirect to another server; the target address travels in the body of the scripted
    // reply. Status 307 keeps method and body, so a followed redirect posts the message again.
    auto naar = [](const TestHttpServer& Server) {
        HttpReply r;
        r.Status = 307;
        r.Body = Server.Url(QStringLiteral("/elders")).toUtf8();
        return r;
    };
    THttpPostOptions volg;
    // More than the steps used here, so a refusal below is not caused by the limit.
    volg.MaxRedirects = 5;
    THttpBody body;
    body.Head = "<w>geheim</w>";
    // From https to http: refused before anything goes out in the clear.
    tls.Script({naar(plain)});
    try {
        HttpPost(tls.Url(), {}, body, volg);
        ADD_FAILURE() << "no raise";
    } catch (const EHttpTransportError& e) {
        EXPECT_TRUE(e.Message().contains(plain.Url(QStringLiteral("/elders")))) << e.Message().toStdString();
    }
    EXPECT_EQ(plain.RequestCount(), 0);
    // From http to https is followed; back to http after that is not.
    plain.Script({naar(tls)});
    tls.Script({{200, "<ok/>"}});
    const THttpAnswer ok = HttpPost(plain.Url(), {}, body, volg);
    EXPECT_EQ(ok.Body, QByteArray("<ok/>"));
    // The message arrived unchanged at the second server, as 307 requires.
    EXPECT_EQ(tls.Requests().last().Body, body.Head);
    plain.Script({naar(tls)});
    tls.Script({naar(plain)});
    EXPECT_THROW(HttpPost(plain.Url(), {}, body, volg), EHttpTransportError);
    // plain was posted to in the second and third call. The way back from https in the third would
    // have made it three.
    EXPECT_EQ(plain.RequestCount(), 2);
    // One post for each of the three calls: the refusal comes after tls has answered with the
    // redirect.
    EXPECT_EQ(tls.RequestCount(), 3);
}

// Replaces the working settings of the fixture by a CA file that does not exist. The server itself
// has the right certificate, so the file is the only reason to fail.
TEST_F(SoapTlsTest, CaFileThatDoesNotLoadIsATlsSetupFailure)
{
    THttpTransportSettings s = QuickTransport();
    s.CaFile = QStringLiteral("/nonexistent/ca.pem");
    SetHttpTransportSettings(s);
    const TestCertificates& c = MakeTestCertificates();
    TestHttpServer server(c.RightCert, c.RightKey);
    try {
        TQorSoapClient::SimplySendRequest(server.Url(), QStringLiteral("x"), QStringLiteral("<a/>"));
        ADD_FAILURE() << "no raise";
    } catch (const Exception& e) {
        // A fixed text and not the library's own: a failure to set up TLS is reported differently
        // from a peer that is refused.
        EXPECT_EQ(e.Message(), QStringLiteral("Could not load Open SSL libraries"));
    }
}
