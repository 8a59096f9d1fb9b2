/*
 * Plays a small IMAP server on a loopback port, in a thread of its own, for clients that log in,
 * list, select, search and fetch. A Listener makes a Session for each accepted connection, and the
 * Session cuts the stream into lines and runs each as a command. Folders, login data, set answers
 * and the record of commands lie in one Shared block under a mutex, so a test can change or read
 * them while the server runs. The login and the chosen folder belong to one connection and stay in
 * its Session.
 */
#include "tests/support/TestImapServer.h"

#include "tests/support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QMap>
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

// Used by all sessions and the test's thread, hence the mutex. Folder names are stored with "/"
// between levels, whatever Separator says.
struct TestImapServer::Shared {
    mutable std::mutex Mutex;
    std::condition_variable Ready;
    bool Listening = false;
    quint16 Port = 0;
    QByteArray User = "user";
    QByteArray Password = "secret";
    // From the latest LOGIN, accepted or not; the record of commands masks it.
    QByteArray LastPassword;
    char Separator = '/';
    QMap<QString, QList<ImapMessage>> Folders{{QStringLiteral("INBOX"), {}}};
    QList<QByteArray> Commands;
    // This map and the next are keyed by the verb in upper case.
    QMap<QByteArray, QByteArray> Answers;
    QMap<QByteArray, QByteArray> Trickles;
};

namespace {

// Encodes a folder name in IMAP's modified UTF-7: printable ASCII stands for itself, "&" becomes
// "&-", and a run of other characters becomes base64 of its UTF-16 between "&" and "-". "Café"
// gives "Caf&AOk-", since é is the bytes 00 E9.
QByteArray Utf7(const QString& Name)
{
    QByteArray out;
    QString run;
    auto flush = [&] {
        if (run.isEmpty())
            return;
        QByteArray be;
        // The high byte goes first, as the encoding wants; a character outside the basic plane
        // comes as its two surrogates.
        for (QChar c : run) {
            be += char(c.unicode() >> 8);
            be += char(c.unicode() & 0xff);
        }
        // IMAP's base64 has no padding and uses "," for "/", which could be taken for a level
        // separator.
        out += '&' + be.toBase64(QByteArray::OmitTrailingEquals).replace('/', ',') + '-';
        run.clear();
    };
    for (QChar c : Name) {
        if (c.unicode() >= 0x20 && c.unicode() <= 0x7e) {
            flush();
            out += c == u'&' ? QByteArray("&-") : QByteArray(1, char(c.unicode()));
        } else {
            run += c;
        }
    }
    // A name may end in the middle of a run, which still has to be written.
    flush();
    return out;
}

// Puts a backslash before quotes and backslashes, so that Arguments() or a client reads the same
// text back.
QByteArray Quote(const QByteArray& Text)
{
    QByteArray q = "\"";
    for (char c : Text) {
        if (c == '"' || c == '\\')
            q += '\\';
        q += c;
    }
    return q + '"';
}

// The month names are fixed in English, since the protocol does not follow the locale. When must
// be valid, as its month is the index into the table.
QByteArray InternalDate(const QDateTime& When)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int offset = When.offsetFromUtc();
    // Whole minutes without the sign, which is added separately: an offset of -12600 seconds gives
    // 210 and is written "-0330".
    const int a = std::abs(offset) / 60;
    return QStringLiteral("%1-%2-%3 %4 %5%6%7")
        .arg(When.date().day(), 2, 10, QLatin1Char('0'))
        .arg(QString::fromLatin1(months[When.date().month() - 1]))
        .arg(When.date().year())
        .arg(When.time().toString(QStringLiteral("hh:mm:ss")))
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(a / 60, 2, 10, QLatin1Char('0'))
        .arg(a % 60, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

// The arguments of a command: atoms and quoted strings.
QList<QByteArray> Arguments(const QByteArray& Text)
{
    QList<QByteArray> args;
    qsizetype i = 0;
    while (i < Text.size()) {
        while (i < Text.size() && Text[i] == ' ')
            ++i;
        if (i >= Text.size())
            break;
        QByteArray arg;
        // Quotes allow spaces and escapes inside an argument, and "" gives an empty argument
        // instead of none. The step after the loop passes the closing quote.
        if (Text[i] == '"') {
            for (++i; i < Text.size() && Text[i] != '"'; ++i) {
                if (Text[i] == '\\' && i + 1 < Text.size())
                    ++i;
                arg += Text[i];
            }
            ++i;
        } else {
            while (i < Text.size() && Text[i] != ' ')
                arg += Text[i++];
        }
        args << arg;
    }
    return args;
}

// The header fields named (upper case) out of the message's header, folded lines kept.
QByteArray HeaderFields(const QByteArray& Raw, const QList<QByteArray>& Names)
{
    // Without a blank line the whole text counts as header.
    const qsizetype end = Raw.indexOf("\r\n\r\n");
    const QList<QByteArray> lines = (end < 0 ? Raw : Raw.left(end)).split('\n');
    QByteArray out;
    bool keep = false;
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        // A line that starts with a space or tab continues the field above it, so keep stays as it
        // was and the line shares that field's fate.
        if (!line.startsWith(' ') && !line.startsWith('\t'))
            keep = Names.contains(line.left(line.indexOf(':')).trimmed().toUpper());
        if (keep)
            out += line + "\r\n";
    }
    // The closing blank line is added even when no field matched; the result is then just CRLF.
    return out + "\r\n";
}

// Tests a UID against a set such as "1,3:5,8:*", where "*" stands for Max.
bool InSet(const QByteArray& Set, qint64 Uid, qint64 Max)
{
    for (const QByteArray& part : Set.split(',')) {
        const qsizetype colon = part.indexOf(':');
        auto value = [&](const QByteArray& v) { return v == "*" ? Max : v.toLongLong(); };
        if (colon < 0) {
            if (value(part) == Uid)
                return true;
        } else {
            qint64 a = value(part.left(colon)), b = value(part.mid(colon + 1));
            // IMAP lets a range run either way. With 4 messages "8:*" is 8 to 4, becomes 4 to 8
            // and so matches the last message.
            if (a > b)
                std::swap(a, b);
            if (Uid >= a && Uid <= b)
                return true;
        }
    }
    return false;
}

// One client connection. It owns its socket as a child and deletes itself when the socket
// disconnects, so nobody needs to keep a pointer to it.
class Session : public QObject {
public:
    Session(std::shared_ptr<TestImapServer::Shared> Shared, QSslSocket* Socket,
            const ImapPeerOptions& Options)
        : FShared(std::move(Shared)), FSocket(Socket), FOptions(Options), FOfferTls(Options.OfferStartTls)
    {
        // With implicit TLS the handshake must start before the greeting; QSslSocket holds the
        // greeting back until the connection is encrypted.
        if (Options.ImplicitTls)
            StartTls();
        Socket->setParent(this);
        connect(Socket, &QSslSocket::readyRead, this, [this] { Read(); });
        connect(Socket, &QSslSocket::disconnected, this, &QObject::deleteLater);
        Send("* OK IMAP4rev1 test peer ready");
    }

private:
    // Serves both implicit TLS and STARTTLS. A Certificate that is neither Right nor Wrong selects
    // the foreign pair.
    void StartTls()
    {
        const TestCertificates& certs = MakeTestCertificates();
        const bool right = FOptions.Certificate == ImapCertificate::Right;
        const bool wrong = FOptions.Certificate == ImapCertificate::Wrong;
        QFile c(right ? certs.RightCert : wrong ? certs.WrongCert : certs.ForeignCert);
        QFile k(right ? certs.RightKey : wrong ? certs.WrongKey : certs.ForeignKey);
        c.open(QIODevice::ReadOnly);
        k.open(QIODevice::ReadOnly);
        FSocket->setLocalCertificate(QSslCertificate(c.readAll(), QSsl::Pem));
        FSocket->setPrivateKey(QSslKey(k.readAll(), QSsl::Ec, QSsl::Pem));
        // The client is not asked for a certificate.
        FSocket->setPeerVerifyMode(QSslSocket::VerifyNone);
        // Only begins the handshake; the event loop carries it on as data arrives.
        FSocket->startServerEncryption();
    }
    // Takes no lock, so it may be called with the mutex held, as several commands do.
    void Send(const QByteArray& Line)
    {
        FSocket->write(Line + "\r\n");
        FSocket->flush();
    }
    // One read may bring several commands or part of one; what follows the last CRLF waits in
    // FBuffer.
    void Read()
    {
        FBuffer += FSocket->readAll();
        for (;;) {
            const qsizetype end = FBuffer.indexOf("\r\n");
            if (end < 0)
                return;
            const QByteArray line = FBuffer.left(end);
            FBuffer.remove(0, end + 2);
            Command(line);
            // A command such as LOGOUT ends the connection, and lines still in the buffer must not
            // be answered after it.
            if (!FSocket || FSocket->state() != QAbstractSocket::ConnectedState)
                return;
        }
    }
    // Keeps the line for Commands() with the password of a LOGIN replaced by "***"; the user name
    // stays readable.
    void Record(QByteArray Line)
    {
        const QList<QByteArray> words = Line.split(' ');
        if (words.size() >= 2 && words[1].toUpper() == "LOGIN") {
            // Skips the tag and " LOGIN ", which is 7 characters: in "a1 LOGIN bob pw" the
            // arguments start at 2 + 7 = 9.
            const QList<QByteArray> args = Arguments(Line.mid(words[0].size() + 7));
            Line = words[0] + " LOGIN " + (args.isEmpty() ? QByteArray() : Quote(args[0])) + " ***";
        }
        std::lock_guard<std::mutex> lock(FShared->Mutex);
        FShared->Commands << Line;
    }
    // The order of the branches is the protocol's state. Those before the FAuthenticated test work
    // without a login, those after it need one, and those after the FSelected test need a chosen
    // folder too.
    void Command(const QByteArray& Line)
    {
        Record(Line);
        const qsizetype sp = Line.indexOf(' ');
        const QByteArray tag = sp < 0 ? Line : Line.left(sp);
        QByteArray rest = sp < 0 ? QByteArray() : Line.mid(sp + 1);
        qsizetype sp2 = rest.indexOf(' ');
        QByteArray verb = (sp2 < 0 ? rest : rest.left(sp2)).toUpper();
        QByteArray args = sp2 < 0 ? QByteArray() : rest.mid(sp2 + 1);
        bool uid = false;
        // UID is a prefix, so the real verb is the next word: "a4 uid fetch 1:*" gives the verb
        // FETCH, uid true and the arguments "1:*".
        if (verb == "UID") {
            uid = true;
            sp2 = args.indexOf(' ');
            verb = (sp2 < 0 ? args : args.left(sp2)).toUpper();
            args = sp2 < 0 ? QByteArray() : args.mid(sp2 + 1);
        }
        const bool tls = FSocket->isEncrypted();
        if (verb == "CAPABILITY") {
            QByteArray caps = "* CAPABILITY IMAP4rev1";
            // No LOGINDISABLED: libcurl keeps it after STARTTLS and then never logs in; the
            // peer refuses LOGIN before TLS all the same.
            if (FOfferTls && !tls)
                caps += " STARTTLS";
            Send(caps);
            Send(tag + " OK CAPABILITY completed");
        } else if (verb == "STARTTLS" && FOfferTls && !tls) {
            // This OK has to leave in plain text, so it is sent and flushed before the handshake
            // starts.
            Send(tag + " OK Begin TLS negotiation now");
            StartTls();
        } else if (verb == "LOGIN") {
            const QList<QByteArray> a = Arguments(args);
            std::lock_guard<std::mutex> lock(FShared->Mutex);
            // Stored before any check, so a test can see what a refused client sent; a missing
            // password reads as empty.
            FShared->LastPassword = a.value(1);
            // Tested before the login data, so the right password is refused too while the
            // connection is still plain.
            if (FOfferTls && !tls) {
                Send(tag + " NO LOGIN is disabled before STARTTLS");
            } else if (a.size() == 2 && a[0] == FShared->User && a[1] == FShared->Password) {
                FAuthenticated = true;
                Send(tag + " OK LOGIN completed");
            } else {
                Send(tag + " NO [AUTHENTICATIONFAILED] Invalid credentials");
            }
        } else if (verb == "NOOP") {
            Send(tag + " OK NOOP completed");
        } else if (verb == "LOGOUT") {
            // IMAP wants the untagged BYE before the tagged OK.
            Send("* BYE logging out");
            Send(tag + " OK LOGOUT completed");
            FSocket->disconnectFromHost();
        } else if (!FAuthenticated) {
            Send(tag + " BAD not authenticated");
        } else if (Custom(tag, verb)) {
            // answered as the test set it
        } else if (verb == "LIST") {
            // The arguments are not looked at: the answer names every folder, in the map's order
            // of names.
            std::lock_guard<std::mutex> lock(FShared->Mutex);
            for (auto it = FShared->Folders.cbegin(); it != FShared->Folders.cend(); ++it) {
                // The added "/" matters: "A/B" makes "A" a parent, "AB" does not.
                const bool children =
                    std::any_of(FShared->Folders.keyBegin(), FShared->Folders.keyEnd(),
                                [&](const QString& n) { return n.startsWith(it.key() + u'/'); });
                Send(QByteArray("* LIST (") + (children ? "\\HasChildren" : "\\HasNoChildren") + ") " +
                     Quote(QByteArray(1, FShared->Separator)) + ' ' + Quote(Utf7(Shown(it.key()))));
            }
            Send(tag + " OK LIST completed");
        } else if (verb == "SELECT" || verb == "EXAMINE") {
            const QByteArray name = Arguments(args).value(0);
            std::lock_guard<std::mutex> lock(FShared->Mutex);
            // Cleared first, so a failed SELECT leaves no folder chosen, as the protocol asks.
            FSelected.clear();
            // Compares names in the form LIST shows them, encoded and with the set separator, but
            // stores the key of the map. INBOX matches in any case.
            for (auto it = FShared->Folders.cbegin(); it != FShared->Folders.cend(); ++it)
                if (Utf7(Shown(it.key())) == name ||
                    (it.key() == QLatin1String("INBOX") && name.toUpper() == "INBOX"))
                    FSelected = it.key();
            if (FSelected.isEmpty()) {
                Send(tag + " NO [NONEXISTENT] no such mailbox");
                return;
            }
            Send("* " + QByteArray::number(FShared->Folders[FSelected].size()) + " EXISTS");
            Send("* 0 RECENT");
            // The value can stay the same because UIDs are positions and messages are only added
            // at the end.
            Send("* OK [UIDVALIDITY 7] UIDs valid");
            Send("* FLAGS (\\Seen \\Answered \\Flagged \\Deleted \\Draft)");
            Send(tag + (verb == "EXAMINE" ? " OK [READ-ONLY] EXAMINE completed"
                                          : " OK [READ-WRITE] SELECT completed"));
        } else if (FSelected.isEmpty()) {
            Send(tag + " BAD no mailbox selected");
        } else if (verb == "SEARCH" && uid) {
            // The search terms are not evaluated. Three messages give "* SEARCH 1 2 3", an empty
            // folder gives "* SEARCH".
            std::lock_guard<std::mutex> lock(FShared->Mutex);
            QByteArray line = "* SEARCH";
            for (int i = 0; i < FShared->Folders[FSelected].size(); ++i)
                line += ' ' + QByteArray::number(i + 1);
            Send(line);
            Send(tag + " OK SEARCH completed");
        } else if (verb == "FETCH" && uid) {
            Fetch(tag, args);
        } else {
            Send(tag + " BAD command not understood");
        }
    }
    // A set answer of Verb sent; false when the peer answers it itself.
    bool Custom(const QByteArray& Tag, const QByteArray& Verb)
    {
        // Locks the mutex itself, so Command() calls it without holding it. The verb comes without
        // its UID prefix, so an answer set for FETCH also serves UID FETCH. A trickle goes before
        // a set answer.
        std::lock_guard<std::mutex> lock(FShared->Mutex);
        if (const QByteArray trickle = FShared->Trickles.value(Verb); !trickle.isEmpty()) {
            auto* timer = new QTimer(this);
            // Sends one byte every 50 ms and starts again at the end: with 5 bytes, count 5 gives
            // index 0. No tagged OK is added, so a client must give up by its own time limit. The
            // timer ends with the session.
            connect(timer, &QTimer::timeout, this, [this, trickle] {
                FSocket->write(trickle.mid(FTrickled++ % trickle.size(), 1));
                FSocket->flush();
            });
            timer->start(50);
            return true;
        }
        const QByteArray raw = FShared->Answers.value(Verb);
        if (raw.isEmpty())
            return false;
        // Sent as it stands, so it must bring its own "* " and line ends; the tagged OK is added
        // here.
        FSocket->write(raw);
        Send(Tag + " OK " + Verb + " completed");
        return true;
    }
    // UID FETCH <set> (UID INTERNALDATE BODY.PEEK[HEADER.FIELDS (...)]); the UID is the position.
    void Fetch(const QByteArray& Tag, const QByteArray& Args)
    {
        const qsizetype sp = Args.indexOf(' ');
        const QByteArray set = Args.left(sp);
        const QByteArray items = Args.mid(sp + 1).toUpper();
        const bool peek = items.contains("BODY.PEEK[");
        QList<QByteArray> names;
        const qsizetype open = items.indexOf("HEADER.FIELDS (");
        if (open >= 0) {
            // 15 is the length of "HEADER.FIELDS (", so start is the first letter of the first
            // name.
            const qsizetype start = open + 15;
            names = items.mid(start, items.indexOf(')', start) - start).split(' ');
        }
        std::lock_guard<std::mutex> lock(FShared->Mutex);
        // A reference to the stored list, because the Seen mark set below must reach Messages().
        QList<ImapMessage>& messages = FShared->Folders[FSelected];
        for (int i = 0; i < messages.size(); ++i) {
            if (!InSet(set, i + 1, messages.size()))
                continue;
            ImapMessage& m = messages[i];
            // Reading with BODY[ marks a message as seen and BODY.PEEK[ does not, so a test can
            // check that a client leaves mail unread.
            if (!peek && items.contains("BODY["))
                m.Seen = true;
            const QByteArray header = HeaderFields(m.Raw, names);
            // The number in braces tells the client how many bytes to read next, so it must be the
            // exact size of the header, closing blank line included.
            FSocket->write("* " + QByteArray::number(i + 1) + " FETCH (UID " + QByteArray::number(i + 1) +
                           " INTERNALDATE \"" + InternalDate(m.Received) + "\" BODY[HEADER.FIELDS (" +
                           names.join(' ') + ")] {" + QByteArray::number(header.size()) + "}\r\n" + header +
                           ")\r\n");
        }
        Send(Tag + " OK FETCH completed");
    }

    // A stored name ("/" between levels) as the client sees it.
    QString Shown(const QString& Name) const
    {
        return QString(Name).replace(u'/', QLatin1Char(FShared->Separator));
    }

    std::shared_ptr<TestImapServer::Shared> FShared;
    // Becomes null when the socket is deleted, which Read() tests for.
    QPointer<QSslSocket> FSocket;
    ImapPeerOptions FOptions;
    bool FOfferTls;
    bool FAuthenticated = false;
    QString FSelected;
    QByteArray FBuffer;
    // Counts over the whole connection, not for each command.
    qsizetype FTrickled = 0;
};

// Overrides incomingConnection because QTcpServer would make plain sockets, while a Session needs
// a QSslSocket that can start unencrypted and change to TLS later.
class Listener : public QTcpServer {
public:
    Listener(std::shared_ptr<TestImapServer::Shared> Shared, const ImapPeerOptions& Options)
        : FShared(std::move(Shared)), FOptions(Options)
    {}

protected:
    void incomingConnection(qintptr Descriptor) override
    {
        auto* socket = new QSslSocket;
        // No Session owns the socket yet, so a failure has to delete it here.
        if (!socket->setSocketDescriptor(Descriptor)) {
            delete socket;
            return;
        }
        new Session(FShared, socket, FOptions);
    }

private:
    std::shared_ptr<TestImapServer::Shared> FShared;
    ImapPeerOptions FOptions;
};

} // namespace

TestImapServer::TestImapServer(bool OfferStartTls) : TestImapServer(ImapPeerOptions{OfferStartTls, false}) {}

TestImapServer::TestImapServer(const ImapPeerOptions& Options)
    : FShared(std::make_shared<Shared>()), FThread(std::make_unique<QThread>())
{
    // Running openssl can take long and would hold up the first handshake while the client's
    // time-out runs. Later calls return the finished set.
    if (Options.OfferStartTls || Options.ImplicitTls)
        MakeTestCertificates(); // made here, not in the server's thread
    FThread->start();
    auto shared = FShared;
    // The target for a queued call into the new thread. The Listener is made there, so its sockets
    // and sessions belong to that thread.
    auto* anchor = new QObject;
    anchor->moveToThread(FThread.get());
    QMetaObject::invokeMethod(
        anchor,
        [anchor, shared, Options] {
            auto* listener = new Listener(shared, Options);
            listener->setParent(anchor);
            listener->listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
            std::lock_guard<std::mutex> lock(shared->Mutex);
            shared->Port = listener->serverPort();
            shared->Listening = true;
            shared->Ready.notify_all();
        },
        Qt::QueuedConnection);
    // Deletes the anchor and its child Listener as the thread ends, which also closes the port.
    QObject::connect(FThread.get(), &QThread::finished, anchor, &QObject::deleteLater);
    std::unique_lock<std::mutex> lock(FShared->Mutex);
    // Waits until the port is known; Listening is tested first, so a listener that was quicker is
    // not missed.
    FShared->Ready.wait(lock, [this] { return FShared->Listening; });
    FPort = FShared->Port;
}

TestImapServer::~TestImapServer()
{
    // The thread must have finished before its QThread object is destroyed.
    FThread->quit();
    FThread->wait();
}

// Both change under one lock, so a LOGIN sees a matching pair.
void TestImapServer::SetLogin(const QByteArray& User, const QByteArray& Password)
{
    std::lock_guard<std::mutex> lock(FShared->Mutex);
    FShared->User = User;
    FShared->Password = Password;
}

void TestImapServer::AddFolder(const QString& Name)
{
    std::lock_guard<std::mutex> lock(FShared->Mutex);
    // operator[] inserts an empty list for a new name and leaves the messages of an existing
    // folder alone.
    FShared->Folders[Name];
}

// Makes the folder when it is missing. The UID is the place in the list, so the third message gets
// 3. Raw needs CRLF line ends, since the end of its header is found by them.
void TestImapServer::AddMessage(const QString& Folder, const QByteArray& Raw, const QDateTime& Received)
{
    std::lock_guard<std::mutex> lock(FShared->Mutex);
    FShared->Folders[Folder] << ImapMessage{Raw, Received, false};
}

// Files go in by name, each 60 seconds after the one before, so UIDs and dates follow the file
// names. An unreadable file takes neither a UID nor a minute, and a folder without such files
// stays empty.
void TestImapServer::AddFolderFromEml(const QString& Folder, const QString& Dir, const QDateTime& Start)
{
    AddFolder(Folder);
    const QStringList files = QDir(Dir).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
    QDateTime when = Start;
    for (const QString& name : files) {
        QFile f(QDir(Dir).filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Line ends go down to LF first and then up to CRLF; replacing LF alone would turn a CRLF
        // into CR CR LF.
        QByteArray raw = f.readAll();
        // Fixture files may have bare LF lines; IMAP carries CRLF.
        raw.replace("\r\n", "\n").replace("\n", "\r\n");
        AddMessage(Folder, raw, when);
        when = when.addSecs(60);
    }
}

// Changes the names sent and accepted, not the stored ones: with '.', "A/B" is listed and selected
// as "A.B".
void TestImapServer::SetSeparator(char Separator)
{
    std::lock_guard<std::mutex> lock(FShared->Mutex);
    FShared->Separator = Separator;
}

// Works for commands that need a login, since the others are answered before Custom() is asked. An
// empty Raw takes the set answer away.
void TestImapServer::SetAnswer(const QByteArray& Verb, const QByteArray& Raw)
{
    std::lock_guard<std::mutex> lock(FShared->Mutex);
    FShared->Answers[Verb.toUpper()] = Raw;
}

// Has the same reach as SetAnswer() and wins over it for the same verb; an empty Raw ends it for
// later commands.
void TestImapServer::SetTrickle(const QByteArray& Verb, const QByteArray& Raw)
{
    std::lock_guard<std::mutex> lock(FShared->Mutex);
    FShared->Trickles[Verb.toUpper()] = Raw;
}

QList<ImapMessage> TestImapServer::Messages(const QString& Folder) const
{
    std::lock_guard<std::mutex> lock(FShared->Mutex);
    // value() gives an empty list for an unknown folder without adding it, and the copy does not
    // follow later changes.
    return FShared->Folders.value(Folder);
}

// Holds the lines of all connections in the order they were run.
QList<QByteArray> TestImapServer::Commands() const
{
    std::lock_guard<std::mutex> lock(FShared->Mutex);
    return FShared->Commands;
}

QByteArray TestImapServer::LastPassword() const
{
    std::lock_guard<std::mutex> lock(FShared->Mutex);
    return FShared->LastPassword;
}

} // namespace testsupport
