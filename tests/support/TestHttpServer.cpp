/*
 * Runs a scripted HTTP or HTTPS peer on a loopback port in a QThread of its own. The constructor
 * starts the thread, queues the making of a Worker there and blocks until the port is known; after
 * that both threads meet in one Shared block under its mutex. The Worker cuts the incoming bytes
 * into requests, records each one and picks the reply: the next of the script, else the handler's,
 * else the default one. The last part makes the certificates for TLS tests by running the openssl
 * program.
 */
#include "tests/support/TestHttpServer.h"

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

namespace testsupport {

// Touched by the test's thread and the server's thread, so access goes through Mutex. Both sides
// hold it by shared_ptr, so it lasts as long as either needs it.
struct TestHttpServer::Shared {
    mutable std::mutex Mutex;
    std::condition_variable Ready;
    bool Listening = false;
    bool KeepBodies = true;
    quint16 Port = 0;
    QList<HttpReply> Script;
    QList<HttpRequest> Requests;
    std::function<HttpReply(const HttpRequest&)> Handler;
};

QByteArray HttpRequest::Header(const QByteArray& Name) const
{
    const QList<QByteArray> lines = Head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == Name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

namespace {

// Lives in the server's thread: reads whole requests and answers them.
class Worker : public QObject {
public:
    // Must run in the server's thread, since the server made here belongs to the thread that
    // creates it.
    Worker(std::shared_ptr<TestHttpServer::Shared> Shared, const QString& Cert, const QString& Key,
           QSsl::SslProtocol Protocol)
        : FShared(std::move(Shared))
    {
        if (!Cert.isEmpty()) {
            auto* tls = new QSslServer(this);
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            QFile c(Cert), k(Key);
            c.open(QIODevice::ReadOnly);
            k.open(QIODevice::ReadOnly);
            config.setLocalCertificate(QSslCertificate(c.readAll(), QSsl::Pem));
            // Read as an EC key, the kind MakeTestCertificates() makes; a key of another algorithm
            // would load as a null key.
            config.setPrivateKey(QSslKey(k.readAll(), QSsl::Ec, QSsl::Pem));
            config.setPeerVerifyMode(QSslSocket::VerifyNone);
            config.setProtocol(Protocol);
            tls->setSslConfiguration(config);
            FServer = tls;
        } else {
            FServer = new QTcpServer(this);
        }
        // With TLS a connection joins the pending queue after its handshake, which is what this
        // signal reports; newConnection may come too early. The loop empties the queue, as several
        // can be waiting.
        connect(FServer, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* s = FServer->nextPendingConnection())
                Accept(s);
        });
        // Port 0 lets the system choose a free port, so several servers can run side by side.
        FServer->listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        std::lock_guard<std::mutex> lock(FShared->Mutex);
        FShared->Port = FServer->serverPort();
        FShared->Listening = true;
        FShared->Ready.notify_all();
    }

private:
    // TCP keeps no message borders, so the parse state must last from one readyRead to the next;
    // the lambda holds it by shared_ptr.
    void Accept(QTcpSocket* Socket)
    {
        Socket->setParent(this);
        // Bodies are taken as they arrive, so that a server that keeps none holds no large upload.
        struct TState {
            QByteArray Buffer;
            bool InBody = false;
            qint64 Remaining = 0;
            HttpRequest Current;
        };
        auto state = std::make_shared<TState>();
        connect(Socket, &QTcpSocket::readyRead, this, [this, Socket, state] {
            TState& st = *state;
            st.Buffer += Socket->readAll();
            for (;;) {
                if (!st.InBody) {
                    // Until the blank line arrives the head is incomplete, and its bytes wait in
                    // Buffer.
                    const qsizetype end = st.Buffer.indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    st.Current = HttpRequest();
                    st.Current.Head = st.Buffer.left(end);
                    // A missing length reads as 0, so such a request ends with its head.
                    st.Remaining = st.Current.Header("Content-Length").toLongLong();
                    if (KeepBodies())
                        st.Current.Raw = st.Buffer.left(end + 4);
                    st.Buffer.remove(0, end + 4);
                    st.InBody = true;
                }
                // Takes no more than this request's share; bytes beyond it stay in Buffer for the
                // next head. With a length of 10 and 4 bytes here, take is 4 and Remaining 6, and
                // the loop returns to wait for the rest.
                const qint64 take = std::min<qint64>(st.Remaining, st.Buffer.size());
                if (KeepBodies()) {
                    st.Current.Body += st.Buffer.left(take);
                    st.Current.Raw += st.Buffer.left(take);
                }
                st.Current.BodySize += take;
                st.Buffer.remove(0, take);
                st.Remaining -= take;
                if (st.Remaining > 0)
                    return;
                st.InBody = false;
                Answer(Socket, st.Current);
            }
        });
        // deleteLater waits for the event loop, so a socket aborted inside Answer() still exists
        // while the readyRead handler finishes.
        connect(Socket, &QTcpSocket::disconnected, Socket, &QObject::deleteLater);
    }

    // Records the request before anything is sent, so a client that has its reply can count on
    // finding it in Requests(). A script entry is used up even when it is silent or drops the
    // connection.
    void Answer(QTcpSocket* Socket, const HttpRequest& Request)
    {
        HttpReply reply;
        std::function<HttpReply(const HttpRequest&)> handler;
        {
            std::lock_guard<std::mutex> lock(FShared->Mutex);
            FShared->Requests << Request;
            if (!FShared->Script.isEmpty())
                reply = FShared->Script.takeFirst();
            else if (FShared->Handler)
                handler = FShared->Handler;
        }
        // Called after the lock is released: a handler that calls Requests() or Script() would
        // otherwise deadlock on the mutex.
        if (handler)
            reply = handler(Request);
        if (reply.Silent)
            return;
        // A delayed reply may find the client gone and the socket deleted; the QPointer is then
        // null and send does nothing.
        QPointer<QTcpSocket> socket(Socket);
        auto send = [this, socket, reply] {
            if (!socket)
                return;
            if (reply.Close) {
                socket->abort();
                return;
            }
            QByteArray out =
                "HTTP/1.1 " + QByteArray::number(reply.Status) + ' ' + Reason(reply.Status) + "\r\n";
            const bool redirect = reply.Status >= 300 && reply.Status < 400;
            // A redirect sends no body, so its Content-Length is 0 unless the reply sets another.
            const QByteArray body = redirect ? QByteArray() : reply.Body;
            out += "Content-Type: " + reply.ContentType + "\r\n";
            if (redirect)
                out += "Location: " + reply.Body + "\r\n";
            // A set ContentLength is announced even when it differs from the body, so a test can
            // promise 100 bytes and send 10.
            out += "Content-Length: " +
                   QByteArray::number(reply.ContentLength >= 0 ? reply.ContentLength : body.size()) + "\r\n";
            out += "Connection: close\r\n\r\n";
            // Tested before CutAfter, which therefore has no effect in a reply that sets both.
            if (reply.TrickleBytes > 0) {
                socket->write(out);
                Trickle(socket, body, reply.TrickleBytes, reply.TrickleMs);
                return;
            }
            // 0 is a cut too: the head goes out without any body. For the body "abcdef" and 2, the
            // head announces 6 bytes and "ab" follows.
            if (reply.CutAfter >= 0) {
                // Half an answer: the connection drops in the middle of the body.
                socket->write(out + body.left(reply.CutAfter));
                // abort() discards what is still in the write buffer, so the half answer must be
                // flushed first.
                socket->flush();
                socket->abort();
                return;
            }
            out += body;
            socket->write(out);
            // Unlike abort(), this closes after the written data has gone out.
            socket->disconnectFromHost();
        };
        // With this as context the timer fires in the server's thread, which stays free for other
        // connections meanwhile.
        if (reply.DelayMs > 0)
            QTimer::singleShot(reply.DelayMs, this, send);
        else
            send();
    }

    // The next piece of Rest, the others later; ends with the socket (the client gave up).
    void Trickle(QPointer<QTcpSocket> Socket, QByteArray Rest, int Bytes, int Ms)
    {
        if (!Socket)
            return;
        // Ends the chain: "abcde" in pieces of 2 goes out as "ab", "cd" and "e", and the call
        // after that closes.
        if (Rest.isEmpty()) {
            Socket->disconnectFromHost();
            return;
        }
        Socket->write(Rest.left(Bytes));
        QTimer::singleShot(Ms, this, [this, Socket, Rest = Rest.mid(Bytes), Bytes, Ms] {
            Trickle(Socket, Rest, Bytes, Ms);
        });
    }

    // Takes the mutex itself, so it must not be called while the mutex is held.
    bool KeepBodies() const
    {
        std::lock_guard<std::mutex> lock(FShared->Mutex);
        return FShared->KeepBodies;
    }

    // Unlisted numbers get a filler word: 418 gives the status line "HTTP/1.1 418 Status".
    static QByteArray Reason(int Status)
    {
        switch (Status) {
        case 200: return "OK";
        case 307: return "Temporary Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
        }
    }

    std::shared_ptr<TestHttpServer::Shared> FShared;
    QTcpServer* FServer = nullptr;
};

} // namespace

// Returns once the server listens, so Port() and Url() can be used at once. A non-empty CertFile
// chooses TLS and needs its KeyFile.
TestHttpServer::TestHttpServer(const QString& CertFile, const QString& KeyFile, QSsl::SslProtocol Protocol)
    : FShared(std::make_shared<Shared>()), FThread(std::make_unique<QThread>()), FTls(!CertFile.isEmpty())
{
    FThread->start();
    auto shared = FShared;
    QThread* thread = FThread.get();
    // The worker is made in the server's thread, so its sockets live there.
    auto* anchor = new QObject;
    // A queued call runs in the thread of its target object. The anchor gives that call a target
    // there before the Worker exists.
    anchor->moveToThread(thread);
    QMetaObject::invokeMethod(
        anchor,
        [anchor, shared, CertFile, KeyFile, Protocol] {
            auto* worker = new Worker(shared, CertFile, KeyFile, Protocol);
            worker->setParent(anchor);
        },
        Qt::QueuedConnection);
    // Deletes the anchor as the thread ends, and with it the Worker and its sockets, in the thread
    // they belong to.
    QObject::connect(thread, &QThread::finished, anchor, &QObject::deleteLater);
    std::unique_lock<std::mutex> lock(FShared->Mutex);
    // wait() frees the mutex while it sleeps, so the Worker can take it. Testing Listening covers
    // a Worker that was quicker and wake-ups without a cause.
    FShared->Ready.wait(lock, [this] { return FShared->Listening; });
    FPort = FShared->Port;
}

TestHttpServer::~TestHttpServer()
{
    // A QThread must not be destroyed while it runs, so the event loop is ended and the thread
    // waited for.
    FThread->quit();
    FThread->wait();
}

QString TestHttpServer::Url(const QString& Path) const
{
    // Path is filled in last: an escape in it such as "%20" would look like a place marker to a
    // later arg().
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(FTls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(FPort)
        .arg(Path);
}

// Replaces what is left of an earlier script; it does not add to it.
void TestHttpServer::Script(const QList<HttpReply>& Replies)
{
    std::lock_guard<std::mutex> lock(FShared->Mutex);
    FShared->Script = Replies;
}

// An empty function brings the default reply back.
void TestHttpServer::SetHandler(std::function<HttpReply(const HttpRequest&)> Handler)
{
    std::lock_guard<std::mutex> lock(FShared->Mutex);
    FShared->Handler = std::move(Handler);
}

void TestHttpServer::SetKeepBodies(bool Keep)
{
    std::lock_guard<std::mutex> lock(FShared->Mutex);
    FShared->KeepBodies = Keep;
}

// A copy taken under the lock, which later requests do not change.
QList<HttpRequest> TestHttpServer::Requests() const
{
    std::lock_guard<std::mutex> lock(FShared->Mutex);
    return FShared->Requests;
}

int TestHttpServer::RequestCount() const
{
    std::lock_guard<std::mutex> lock(FShared->Mutex);
    return int(FShared->Requests.size());
}

namespace {

// Waits up to 60 seconds. A program that cannot be started fails here too, as waitForFinished()
// then returns false. Error gets the arguments and the program's error output.
bool RunOpenssl(const QStringList& Args, QString& Error)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), Args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        Error = QStringLiteral("openssl %1: %2")
                    .arg(Args.join(u' '), QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    return true;
}

// Stops at the first failure and then returns empty paths with Error filled.
TestCertificates Make()
{
    // Static because the returned paths point into it; a local folder would be removed with its
    // files on return.
    static QTemporaryDir dir;
    TestCertificates c;
    const QString d = dir.path() + u'/';
    // Makes a self-signed certificate with a new key in one step; -nodes leaves the key without a
    // pass phrase, as the servers give none when they read it.
    auto ca = [&](const QString& Name) {
        return RunOpenssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                           QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                           QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                           QStringLiteral("-keyout"), d + Name + QStringLiteral(".key"),
                           QStringLiteral("-out"), d + Name + QStringLiteral(".crt"), QStringLiteral("-days"),
                           QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=") + Name},
                          c.Error);
    };
    // Makes a key with a request first, then has the CA sign it. The address goes into
    // subjectAltName by way of an extension file, because clients check the host against that.
    auto cert = [&](const QString& Name, const QString& Ca, const QString& San) {
        QFile ext(d + Name + QStringLiteral(".ext"));
        ext.open(QIODevice::WriteOnly);
        ext.write(("subjectAltName=" + San + "\n").toUtf8());
        ext.close();
        return RunOpenssl({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                           QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                           QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                           d + Name + QStringLiteral(".key"), QStringLiteral("-out"),
                           d + Name + QStringLiteral(".csr"), QStringLiteral("-subj"),
                           QStringLiteral("/CN=") + Name},
                          c.Error) &&
               RunOpenssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                           d + Name + QStringLiteral(".csr"), QStringLiteral("-CA"),
                           d + Ca + QStringLiteral(".crt"), QStringLiteral("-CAkey"),
                           d + Ca + QStringLiteral(".key"), QStringLiteral("-CAcreateserial"),
                           QStringLiteral("-out"), d + Name + QStringLiteral(".crt"), QStringLiteral("-days"),
                           QStringLiteral("2"), QStringLiteral("-extfile"), ext.fileName()},
                          c.Error);
    };
    // The order matters, as signing needs the CA's files. "wrong" differs from "right" in the host
    // it names and "foreign" in its CA, so each tests one check of the client.
    if (ca(QStringLiteral("testca")) && ca(QStringLiteral("otherca")) &&
        cert(QStringLiteral("right"), QStringLiteral("testca"), QStringLiteral("IP:127.0.0.1")) &&
        cert(QStringLiteral("wrong"), QStringLiteral("testca"), QStringLiteral("DNS:wrong.example")) &&
        cert(QStringLiteral("foreign"), QStringLiteral("otherca"), QStringLiteral("IP:127.0.0.1"))) {
        c.CaFile = d + QStringLiteral("testca.crt");
        c.RightCert = d + QStringLiteral("right.crt");
        c.RightKey = d + QStringLiteral("right.key");
        c.WrongCert = d + QStringLiteral("wrong.crt");
        c.WrongKey = d + QStringLiteral("wrong.key");
        c.ForeignCert = d + QStringLiteral("foreign.crt");
        c.ForeignKey = d + QStringLiteral("foreign.key");
    }
    return c;
}

} // namespace

const TestCertificates& MakeTestCertificates()
{
    // The static is initialised once even when threads call together; the others wait for it.
    static const TestCertificates made = Make();
    return made;
}

} // namespace testsupport
