// The stand-in of an SMTP server: a sink on 127.0.0.1 (port 0) in a thread of its own that
// speaks enough SMTP for one client (EHLO with or without STARTTLS offered, MAIL, RCPT,
// DATA, RSET, QUIT) and records every envelope and message. It can refuse recipients, drop
// the connection at DATA or trickle its answer to MAIL.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

class QThread;

namespace testsupport {

enum class SmtpMode {
    Accept, // every mail is taken
    Refuse, // every recipient gets "550"
    Drop,   // the connection is closed when the client says DATA
    Trickle // the answer to MAIL comes a byte at a time, 20 a second, and never ends
};

struct SmtpMail {
    QByteArray From;              // the MAIL FROM address, without brackets
    QList<QByteArray> Recipients; // the RCPT TO addresses, without brackets
    QByteArray Data;              // the message with the dot-stuffing undone, without the final "."
    bool Tls = false;             // it came after STARTTLS
};

class TestSmtpServer {
public:
    // With OfferStartTls the EHLO answer offers STARTTLS, with the Right certificate of
    // MakeTestCertificates.
    explicit TestSmtpServer(bool OfferStartTls = false);
    ~TestSmtpServer();
    TestSmtpServer(const TestSmtpServer&) = delete;
    TestSmtpServer& operator=(const TestSmtpServer&) = delete;

    quint16 Port() const { return FPort; }
    void SetMode(SmtpMode Mode);
    QList<SmtpMail> Mails() const;
    // Every command line the clients sent, without the message text.
    QList<QByteArray> Commands() const;

    struct Shared;

private:
    std::shared_ptr<Shared> FShared;
    std::unique_ptr<QThread> FThread;
    quint16 FPort = 0;
};

} // namespace testsupport
