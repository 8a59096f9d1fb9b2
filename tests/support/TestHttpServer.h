// The stand-in of outside HTTP(S) services: a server on 127.0.0.1 (port 0) in a thread of
// its own, recording every raw request and answering from a script. The clients under test
// block their caller, so the server must not live in the test's thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtNetwork/qssl.h>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

namespace testsupport {

struct HttpReply {
    int Status = 200;
    QByteArray Body; // with a 3xx status: the Location of the redirect, and no body
    QByteArray ContentType = "text/xml; charset=utf-8";
    int DelayMs = 0;     // answer this much later
    bool Close = false;  // close the connection without an answer
    bool Silent = false; // never answer (the client's time-out must end it)
    int CutAfter = -1;   // send the head and only this many bytes of the body, then drop
    // The body in pieces of this many bytes, one every TrickleMs (a peer on a bad line).
    int TrickleBytes = 0;
    int TrickleMs = 0;
    qint64 ContentLength = -1; // the length announced; -1: the body's own
};

struct HttpRequest {
    QByteArray Raw;  // head and body as received
    QByteArray Head; // request and header lines, without the empty line
    QByteArray Body;
    qint64 BodySize = 0;                             // also when the body is not kept
    QByteArray Header(const QByteArray& Name) const; // first value, empty when absent
};

class TestHttpServer {
public:
    // With CertFile and KeyFile (PEM) the server speaks TLS, of the versions Protocol names.
    explicit TestHttpServer(const QString& CertFile = QString(), const QString& KeyFile = QString(),
                            QSsl::SslProtocol Protocol = QSsl::SecureProtocols);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    quint16 Port() const { return FPort; }
    // "http(s)://127.0.0.1:<port>" followed by Path.
    QString Url(const QString& Path = QStringLiteral("/")) const;
    // Replies in order, one a request; after the script the default reply (200, empty body).
    void Script(const QList<HttpReply>& Replies);
    // Answers every request once the script is used up (a stand-in that keeps state); it runs
    // in the server's thread while the client waits.
    void SetHandler(std::function<HttpReply(const HttpRequest&)> Handler);
    // Without bodies only heads and body sizes are recorded (for large uploads).
    void SetKeepBodies(bool Keep);
    QList<HttpRequest> Requests() const;
    int RequestCount() const;

    // Internal, called from the server's thread.
    struct Shared;

private:
    std::shared_ptr<Shared> FShared;
    std::unique_ptr<QThread> FThread;
    quint16 FPort = 0;
    bool FTls = false;
};

// A throw-away CA and server certificates made with the openssl program: Right names
// 127.0.0.1, Wrong names another host, Foreign is for 127.0.0.1 from a CA nobody trusts.
struct TestCertificates {
    QString CaFile;
    QString RightCert, RightKey;
    QString WrongCert, WrongKey;
    QString ForeignCert, ForeignKey;
    QString Error; // empty when all were made
};
// Made once per test program in a temporary folder that lives until the program ends.
const TestCertificates& MakeTestCertificates();

} // namespace testsupport
