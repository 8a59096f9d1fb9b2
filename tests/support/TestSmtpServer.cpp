/*
 * Plays the receiving side of an SMTP dialogue on a loopback port, in a thread of its own. The
 * constructor starts the thread, queues the making of the listener onto it and waits until the
 * port is known. From then on each accepted socket gets a Session, which cuts the input into CRLF
 * lines and takes them as commands or as message text. The test's thread and the sessions meet in
 * Shared, under its mutex; a session's other fields are used in the server's thread alone and need
 * no lock.
 */
#include "tests/support/TestSmtpServer.h"

#include "tests/support/TestHttpServer.h"

#include <QFile>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <condition_variable>
#include <mutex>

namespace testsupport {

// Held by shared pointers in the server object, the listener and the sessions, so it lives until
// the last of them lets go. Take Mutex before touching the data fields.
struct TestSmtpServer::Shared {
    mutable std::mutex Mutex;
    std::condition_variable Ready;
    bool Listening = false;
    quint16 Port = 0;
    SmtpMode Mode = SmtpMode::Accept;
    QList<SmtpMail> Mails;
    QList<QByteArray> Commands;
};

namespace {

QByteArray Address(const QByteArray& Argument)
{
    const qsizetype open = Argument.indexOf('<');
    const qsizetype close = Argument.indexOf('>', open + 1);
    if (open < 0 || close < 0)
        return Argument.trimmed();
    return Argument.mid(open + 1, close - open - 1);
}

// Lives in the server's thread; one object per connection.
class Session : public QObject {
public:
    Session(std::shared_ptr<TestSmtpServer::Shared> Shared, QSslSocket* Socket, bool OfferTls)
        : FShared(std::move(Shared)), FSocket(Socket), FOfferTls(OfferTls)
    {
        Socket->setParent(this);
        connect(Socket, &QSslSocket::readyRead, this, [this] { Read(); });
        connect(Socket, &QSslSocket::disconnected, this, &QObject::deleteLater);
        Reply("220 sink.test ESMTP");
    }

private:
    void Reply(const QByteArray& Line)
    {
        FSocket->write(Line + "\r\n");
        FSocket->flush();
    }

    SmtpMode Mode() const
    {
        std::lock_guard<std::mutex> lock(FShared->Mutex);
        return FShared->Mode;
    }

    // A read may end in the middle of a line, so the rest stays in FBuffer: "NOOP\r\nQU" runs NOOP
    // and keeps "QU" until more bytes come.
    void Read()
    {
        FBuffer += FSocket->readAll();
        for (;;) {
            const qsizetype end = FBuffer.indexOf("\r\n");
            if (end < 0)
                return;
            const QByteArray line = FBuffer.left(end);
            FBuffer.remove(0, end + 2);
            if (FInData)
                DataLine(line);
            else
                Command(line);
            // QUIT and a drop at DATA end the connection inside Command; lines still in the buffer
            // then get no answer.
            if (!FSocket || FSocket->state() != QAbstractSocket::ConnectedState)
                return;
        }
    }

    // Undoes the dot-stuffing line by line, "..x" becoming ".x", until a lone "." ends the
    // message. The mail is stored before the "250" goes out, so a test whose client has seen that
    // answer finds it in Mails().
    void DataLine(const QByteArray& Line)
    {
        if (Line == ".") {
            FInData = false;
            FCurrent.Tls = FSocket->isEncrypted();
            {
                std::lock_guard<std::mutex> lock(FShared->Mutex);
                FShared->Mails << FCurrent;
            }
            FCurrent = SmtpMail();
            Reply("250 2.0.0 queued");
            return;
        }
        FCurrent.Data += (Line.startsWith('.') ? Line.mid(1) : Line) + "\r\n";
    }

    void Command(const QByteArray& Line)
    {
        {
            std::lock_guard<std::mutex> lock(FShared->Mutex);
            FShared->Commands << Line;
        }
        const QByteArray verb = Line.left(Line.indexOf(' ') < 0 ? Line.size() : Line.indexOf(' ')).toUpper();
        if (verb == "EHLO") {
            Reply("250-sink.test");
            if (FOfferTls && !FSocket->isEncrypted())
                Reply("250-STARTTLS");
            Reply("250 8BITMIME");
        } else if (verb == "HELO") {
            Reply("250 sink.test");
        } else if (verb == "STARTTLS" && FOfferTls && !FSocket->isEncrypted()) {
            const TestCertificates& certs = MakeTestCertificates();
            QFile c(certs.RightCert), k(certs.RightKey);
            c.open(QIODevice::ReadOnly);
            k.open(QIODevice::ReadOnly);
            FSocket->setLocalCertificate(QSslCertificate(c.readAll(), QSsl::Pem));
            FSocket->setPrivateKey(QSslKey(k.readAll(), QSsl::Ec, QSsl::Pem));
            FSocket->setPeerVerifyMode(QSslSocket::VerifyNone);
            // This answer must leave in plain text, before the handshake starts; the client waits
            // for it before it begins TLS.
            Reply("220 2.0.0 Ready to start TLS");
            FSocket->startServerEncryption();
        } else if (verb == "MAIL" && Mode() == SmtpMode::Trickle) {
            auto* timer = new QTimer(this);
            connect(timer, &QTimer::timeout, this, [this] {
                static const QByteArray line = "250-2.1.0 slow\r\n";
                FSocket->write(line.mid(FTrickled++ % line.size(), 1));
                FSocket->flush();
            });
            timer->start(50);
        } else if (verb == "MAIL") {
            FCurrent = SmtpMail();
            FCurrent.From = Address(Line.mid(5));
            Reply("250 2.1.0 OK");
        } else if (verb == "RCPT") {
            if (Mode() == SmtpMode::Refuse) {
                Reply("550 5.1.1 Mailbox unavailable");
            } else {
                FCurrent.Recipients << Address(Line.mid(5));
                Reply("250 2.1.5 OK");
            }
        } else if (verb == "DATA") {
            if (Mode() == SmtpMode::Drop) {
                FSocket->abort();
                return;
            }
            FInData = true;
            Reply("354 End data with <CR><LF>.<CR><LF>");
        } else if (verb == "RSET") {
            FCurrent = SmtpMail();
            Reply("250 2.0.0 OK");
        } else if (verb == "NOOP") {
            Reply("250 2.0.0 OK");
        } else if (verb == "QUIT") {
            Reply("221 2.0.0 Bye");
            FSocket->disconnectFromHost();
        } else {
            Reply("502 5.5.2 Command not recognized");
        }
    }

    std::shared_ptr<TestSmtpServer::Shared> FShared;
    QPointer<QSslSocket> FSocket;
    bool FOfferTls;
    QByteArray FBuffer;
    bool FInData = false;
    SmtpMail FCurrent;
    qsizetype FTrickled = 0;
};

// Plain sockets that can turn to TLS on STARTTLS.
class Listener : public QTcpServer {
public:
    Listener(std::shared_ptr<TestSmtpServer::Shared> Shared, bool OfferTls)
        : FShared(std::move(Shared)), FOfferTls(OfferTls)
    {}

protected:
    void incomingConnection(qintptr Descriptor) override
    {
        auto* socket = new QSslSocket;
        if (!socket->setSocketDescriptor(Descriptor)) {
            delete socket;
            return;
        }
        new Session(FShared, socket, FOfferTls);
    }

private:
    std::shared_ptr<TestSmtpServer::Shared> FShared;
    bool FOfferTls;
};

} // namespace

TestSmtpServer::TestSmtpServer(bool OfferStartTls)
    : FShared(std::make_shared<Shared>()), FThread(std::make_unique<QThread>())
{
    if (OfferStartTls)
        MakeTestCertificates(); // made here, not in the server's thread
    FThread->start();
    auto shared = FShared;
    // The queued call runs in the thread its context object lives in, so the listener and its
    // sockets are made in the server's thread, whose event loop serves them.
    auto* anchor = new QObject;
    anchor->moveToThread(FThread.get());
    QMetaObject::invokeMethod(
        anchor,
        [anchor, shared, OfferStartTls] {
            auto* listener = new Listener(shared, OfferStartTls);
            listener->setParent(anchor);
            listener->listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
            std::lock_guard<std::mutex> lock(shared->Mutex);
            shared->Port = listener->serverPort();
            shared->Listening = true;
            shared->Ready.notify_all();
        },
        Qt::QueuedConnection);
    QObject::connect(FThread.get(), &QThread::finished, anchor, &QObject::deleteLater);
    std::unique_lock<std::mutex> lock(FShared->Mutex);
    // The wait gives up the mutex, which the queued call needs, and the test of Listening covers a
    // notify that came before the wait began.
    FShared->Ready.wait(lock, [this] { return FShared->Listening; });
    FPort = FShared->Port;
}

TestSmtpServer::~TestSmtpServer()
{
    // A QThread must not be destroyed while it runs, so the loop is ended and the thread joined
    // before the members go.
    FThread->quit();
    FThread->wait();
}

void TestSmtpServer::SetMode(SmtpMode Mode)
{
    std::lock_guard<std::mutex> lock(FShared->Mutex);
    FShared->Mode = Mode;
}

QList<SmtpMail> TestSmtpServer::Mails() const
{
    std::lock_guard<std::mutex> lock(FShared->Mutex);
    return FShared->Mails;
}

QList<QByteArray> TestSmtpServer::Commands() const
{
    std::lock_guard<std::mutex> lock(FShared->Mutex);
    return FShared->Commands;
}

} // namespace testsupport
