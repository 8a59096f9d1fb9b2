// The stand-in of an IMAP server: a peer on 127.0.0.1 (port 0) in a thread of its own that
// speaks enough IMAP4rev1 for one reading client (CAPABILITY, STARTTLS with the throw-away
// CA's certificate, LOGIN, LIST, SELECT, EXAMINE, UID SEARCH, UID FETCH of header fields and
// INTERNALDATE, NOOP, LOGOUT) over folders of messages, and records every command.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

class QThread;

namespace testsupport {

struct ImapMessage {
    QByteArray Raw; // the whole message, CRLF lines
    QDateTime Received;
    bool Seen = false; // set when a client fetched without PEEK
};

// Which certificate of MakeTestCertificates the peer shows.
enum class ImapCertificate { Right, Wrong, Foreign };

struct ImapPeerOptions {
    bool OfferStartTls = true; // the capabilities offer STARTTLS; LOGIN is refused before TLS then
    bool ImplicitTls = false;  // TLS from the first byte (imaps)
    ImapCertificate Certificate = ImapCertificate::Right;
};

class TestImapServer {
public:
    explicit TestImapServer(bool OfferStartTls = true);
    explicit TestImapServer(const ImapPeerOptions& Options);
    ~TestImapServer();
    TestImapServer(const TestImapServer&) = delete;
    TestImapServer& operator=(const TestImapServer&) = delete;

    quint16 Port() const { return FPort; }
    void SetLogin(const QByteArray& User, const QByteArray& Password);
    // Folders by full name with "/" as the hierarchy separator (names as the client sees them
    // after decoding; the peer sends them in modified UTF-7). INBOX is always there.
    void AddFolder(const QString& Name);
    // The hierarchy separator the peer shows in LIST and expects in names ("/" by default).
    void SetSeparator(char Separator);
    // In place of its own untagged answer to Verb ("LIST"), the peer sends Raw as it stands
    // (CRLF lines), then the tagged OK; an empty Raw gives the peer's own answer back.
    void SetAnswer(const QByteArray& Verb, const QByteArray& Raw);
    // The answer to Verb is Raw over and over, a byte at a time, 20 a second, without end.
    void SetTrickle(const QByteArray& Verb, const QByteArray& Raw);
    void AddMessage(const QString& Folder, const QByteArray& Raw, const QDateTime& Received);
    // Every ".eml" file of Dir (in name order) into Folder, received a minute apart from Start.
    void AddFolderFromEml(const QString& Folder, const QString& Dir, const QDateTime& Start);
    QList<ImapMessage> Messages(const QString& Folder) const;
    // Every command line the clients sent, the LOGIN password masked as "***".
    QList<QByteArray> Commands() const;
    // The password the clients sent with LOGIN (the last one).
    QByteArray LastPassword() const;

    struct Shared;

private:
    std::shared_ptr<Shared> FShared;
    std::unique_ptr<QThread> FThread;
    quint16 FPort = 0;
};

} // namespace testsupport
