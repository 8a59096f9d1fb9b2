/*
 * Reads a mailbox over one libcurl connection, from login to the parsing of the server's answers.
 * The constructor connects and logs in, after which TData::Opdracht sends one tagged command at a
 * time and gathers the untagged answers until the tagged line arrives. LeesAntwoord splits the
 * literals off each answer, from the socket or from memory alike, and TLezer turns the result into
 * values for List and HaalKoppen. Examine must come before ZoekAlle and HaalKoppen, since UIDs
 * belong to the opened folder. One deadline spans the session, while each command gets a fresh
 * size budget.
 */
#include "desk/couplings/clients/platform/uCurlImap.h"

#include "common/Win1252.h"
#include "desk/couplings/clients/platform/uCurlHttp.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <curl/curl.h>
#include <limits>
#include <mutex>
#include <poll.h>

namespace {

// One value of an IMAP answer: an atom, a string (quoted or literal), NIL or a list.
struct TWaarde {
    // Nil comes from an unquoted NIL, and Inhoud then still holds those letters, so a caller has
    // to look at Soort and not for an empty Inhoud.
    enum TSoort { Atom, Tekst, Nil, Lijst } Soort = Atom;
    QByteArray Inhoud;
    QList<TWaarde> Items;
};

// An untagged answer: its line(s) with every literal replaced by "{n}" and the literals apart.
struct TAntwoord {
    // For the wire text "* 1 FETCH (BODY[] {5}", the five bytes "hello" and then ")", this holds
    // "* 1 FETCH (BODY[] {5})" and Literals holds "hello". TLezer pairs the two again by their
    // order.
    QByteArray Regel;
    QList<QByteArray> Literals;
};

// Lists deeper than this are no answer the session asks for.
constexpr int MaxDiepte = 64;

[[noreturn]] void Onleesbaar(const char* Waarom)
{
    throw EImapError(QStringLiteral("Het antwoord van de mailserver is niet te lezen (%1).")
                         .arg(QString::fromUtf8(Waarom)));
}

// What one command may read: no more than the transport's largest answer.
struct TMeter {
    int MaxMB = 0;
    // Bytes the command may still read. It is widened to qint64 before the multiplication, as a
    // cap of 2048 MB would overflow a 32-bit int.
    qint64 Ruimte = 0;
    explicit TMeter(int MaxAnswerMB)
        : MaxMB(MaxAnswerMB),
          Ruimte(MaxAnswerMB > 0 ? qint64(MaxAnswerMB) * 1024 * 1024 : std::numeric_limits<qint64>::max())
    {}
    [[noreturn]] void TeGroot() const
    {
        throw EImapError(
            QStringLiteral("Het antwoord van de mailserver is groter dan %1 MB en wordt niet gelezen.")
                .arg(MaxMB));
    }
    void Tel(qint64 N)
    {
        // The test comes before the subtraction, so Ruimte stays at zero or above, however large a
        // length the server announces.
        if (N > Ruimte)
            TeGroot();
        Ruimte -= N;
    }
};

// The n of a line that ends in "{n}"; -1 when it does not end so; a number past qint64 is
// the largest qint64, so that the cap refuses it.
qint64 AangekondigdeLengte(const QByteArray& Regel)
{
    if (!Regel.endsWith('}'))
        return -1;
    const qsizetype open = Regel.lastIndexOf('{');
    // "{}" has no digits: with open at 0 and a size of 2 the test 2 >= 2 refuses it, while "{5}"
    // goes on.
    if (open < 0 || open + 2 >= Regel.size())
        return -1;
    const QByteArray cijfers = Regel.mid(open + 1, Regel.size() - open - 2);
    for (char c : cijfers)
        if (c < '0' || c > '9')
            return -1;
    bool ok = false;
    const qint64 n = cijfers.toLongLong(&ok);
    return ok ? n : std::numeric_limits<qint64>::max();
}

// One answer from Bron (Regel(Meter) for a line without its CRLF, Bytes(N, Meter) for N bytes):
// a line, and after every line that ends in "{n}" n bytes and the next line. The literal's
// length is counted before a byte of it is read.
template <typename TBron> TAntwoord LeesAntwoord(TBron& Bron, TMeter& Meter)
{
    TAntwoord a;
    QByteArray regel = Bron.Regel(Meter);
    a.Regel = regel;
    // The test is on the line last read, not on a.Regel: after an empty last line a.Regel would
    // still end in "{5}" and the literal would be read twice. A length of zero goes on too, since
    // "{0}" is also followed by another line.
    for (qint64 n = AangekondigdeLengte(regel); n >= 0; n = AangekondigdeLengte(regel)) {
        a.Literals << Bron.Bytes(n, Meter);
        regel = Bron.Regel(Meter);
        a.Regel += regel;
    }
    return a;
}

// Walks through one answer with a position in the line and a count of the literals used so far. It
// keeps a reference, so the answer must outlive the reader.
class TLezer {
public:
    explicit TLezer(const TAntwoord& A) : FA(A) {}
    // Moves past blanks before it looks, so that a blank at the end of the line does not pass for
    // one more value.
    bool Eind()
    {
        Spaties();
        return FPos >= FA.Regel.size();
    }
    // A call that finds text takes at least one character or raises, so a loop on Eind comes to an
    // end. At the end of the line it gives an empty atom; a caller that asks for more values than
    // the answer has gets empty ones.
    TWaarde Lees(int Diepte = 0)
    {
        Spaties();
        TWaarde w;
        if (FPos >= FA.Regel.size())
            return w;
        const char c = FA.Regel[FPos];
        if (c == '(') {
            // The server decides how many brackets it opens and each one costs a stack frame,
            // hence the limit. The outermost list has Diepte 0, so 64 levels pass and the 65th
            // raises.
            if (Diepte >= MaxDiepte)
                Onleesbaar("lijsten dieper dan 64");
            ++FPos;
            w.Soort = TWaarde::Lijst;
            // Eind skips the blanks first. Without that, the blank in "(a )" would lead to another
            // Lees, which would raise on the bracket.
            while (!Eind() && FA.Regel[FPos] != ')')
                w.Items << Lees(Diepte + 1);
            if (FPos >= FA.Regel.size())
                Onleesbaar("een lijst zonder einde");
            ++FPos;
        } else if (c == ')') {
            Onleesbaar("een haakje sluiten zonder lijst");
        } else if (c == '"') {
            w.Soort = TWaarde::Tekst;
            for (++FPos; FPos < FA.Regel.size() && FA.Regel[FPos] != '"'; ++FPos) {
                // A backslash makes the next character plain text, so an escaped quote does not
                // end the string.
                if (FA.Regel[FPos] == '\\' && FPos + 1 < FA.Regel.size())
                    ++FPos;
                w.Inhoud += FA.Regel[FPos];
            }
            if (FPos >= FA.Regel.size())
                Onleesbaar("een tekst zonder einde");
            ++FPos;
        } else if (c == '{') {
            // Only where a literal was read: the line ended in "{n}" and n bytes followed.
            w.Soort = TWaarde::Tekst;
            const qsizetype eind = FA.Regel.indexOf('}', FPos);
            bool ok = false;
            const qint64 lengte = eind < 0 ? -1 : FA.Regel.mid(FPos + 1, eind - FPos - 1).toLongLong(&ok);
            // The number must equal the size of the next unused literal. A "{n}" in the middle of
            // a line, after which no bytes were read, is thus refused instead of taking the text
            // of another value when the sizes differ.
            if (!ok || FLiteral >= FA.Literals.size() || FA.Literals[FLiteral].size() != lengte)
                Onleesbaar("een letterlijke tekst zonder lengte of inhoud");
            FPos = eind + 1;
            w.Inhoud = FA.Literals[FLiteral++];
        } else {
            // An atom; a section in brackets ("BODY[HEADER.FIELDS (FROM)]") belongs to it.
            int diepte = 0;
            // Outside square brackets a blank or a round bracket ends the atom. Keeping the whole
            // section in one atom is what keeps names and values in step for HaalKoppen.
            while (FPos < FA.Regel.size()) {
                const char x = FA.Regel[FPos];
                if (x == '[')
                    ++diepte;
                else if (x == ']')
                    --diepte;
                else if (diepte == 0 && (x == ' ' || x == '(' || x == ')'))
                    break;
                w.Inhoud += x;
                ++FPos;
            }
            if (w.Inhoud.toUpper() == "NIL")
                w.Soort = TWaarde::Nil;
        }
        return w;
    }

private:
    void Spaties()
    {
        while (FPos < FA.Regel.size() && FA.Regel[FPos] == ' ')
            ++FPos;
    }
    const TAntwoord& FA;
    qsizetype FPos = 0;
    qsizetype FLiteral = 0;
};

// Answers held in memory, as the wire carries them.
class TGeheugenBron {
public:
    // Data is held by reference and must outlive this object.
    explicit TGeheugenBron(const QByteArray& Data) : FData(Data) {}
    bool Leeg() const { return FPos >= FData.size(); }
    QByteArray Regel(TMeter& Meter)
    {
        const qsizetype eind = FData.indexOf("\r\n", FPos);
        if (eind < 0) {
            // A remainder over the budget is reported as too large and not as unfinished, as the
            // socket's Regel does when it gives up on a long line.
            if (FData.size() - FPos > Meter.Ruimte)
                Meter.TeGroot();
            Onleesbaar("een regel zonder einde");
        }
        Meter.Tel(eind - FPos + 2);
        const QByteArray r = FData.mid(FPos, eind - FPos);
        FPos = eind + 2;
        return r;
    }
    QByteArray Bytes(qint64 N, TMeter& Meter)
    {
        Meter.Tel(N);
        // N is compared with what is left, as FPos + N could overflow; after this test the
        // narrowing to qsizetype loses nothing.
        if (N > FData.size() - FPos)
            Onleesbaar("een letterlijke tekst zonder einde");
        const QByteArray b = FData.mid(FPos, qsizetype(N));
        FPos += qsizetype(N);
        return b;
    }

private:
    const QByteArray& FData;
    qsizetype FPos = 0;
};

// Cleaning up the handle also closes the connection it holds.
struct TEasyFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// Escapes the quote and the backslash. Line breaks pass unchanged, so the caller has to keep them
// out.
QByteArray Quoted(const QByteArray& Tekst)
{
    QByteArray q = "\"";
    for (char c : Tekst) {
        if (c == '"' || c == '\\')
            q += '\\';
        q += c;
    }
    return q + '"';
}

// "1,3:5,9" for ascending UIDs.
QByteArray UidSet(const QList<qint64>& Uids)
{
    QByteArray set;
    for (qsizetype i = 0; i < Uids.size();) {
        qsizetype j = i;
        // Extends j to the end of a run of consecutive numbers: 3, 4, 5 gives "3:5" and a lone 9
        // gives "9". Numbers out of order would still be listed, but in more and shorter pieces.
        while (j + 1 < Uids.size() && Uids[j + 1] == Uids[j] + 1)
            ++j;
        if (!set.isEmpty())
            set += ',';
        set += QByteArray::number(Uids[i]);
        if (j > i)
            set += ':' + QByteArray::number(Uids[j]);
        i = j + 1;
    }
    return set;
}

} // namespace

// The state of one connection. Its Regel and Bytes make it a source for LeesAntwoord, just as
// TGeheugenBron is.
struct TImapSessie::TData {
    std::unique_ptr<CURL, TEasyFree> Curl;
    // Bytes received but not yet used. One receive can bring the end of one line and the start of
    // the next, so the rest stays here between calls.
    QByteArray Buffer;
    int Volgnummer = 0;
    // Seconds that a single wait for the socket may last, not a whole command; Einde limits the
    // total.
    int Wachttijd = 60;
    int MaxMB = 0;
    int MaxDuur = 0;
    QDeadlineTimer Einde{QDeadlineTimer::Forever};
    // True as long as a LOGOUT may still be sent.
    bool Open = false;

    void Bijtijds() const
    {
        if (Einde.hasExpired())
            throw EImapError(MailDeadlineText(MaxDuur));
    }
    void Schrijf(const QByteArray& Regel)
    {
        qsizetype klaar = 0;
        // libcurl may take only part of the bytes, so the loop goes on from klaar until the whole
        // line has gone.
        while (klaar < Regel.size()) {
            Bijtijds();
            size_t n = 0;
            const CURLcode rc =
                curl_easy_send(Curl.get(), Regel.constData() + klaar, size_t(Regel.size() - klaar), &n);
            if (rc == CURLE_AGAIN) {
                Wacht(POLLOUT);
                continue;
            }
            if (rc != CURLE_OK)
                throw EImapError(QStringLiteral("De verbinding met de mailserver is verbroken: %1")
                                     .arg(QString::fromUtf8(curl_easy_strerror(rc))));
            klaar += qsizetype(n);
        }
    }
    // Blocks until the socket is ready, for the shorter of Wachttijd and the time left: with 60
    // seconds allowed and 5 left it polls for about 5000 ms. The caller then tries its send or
    // receive again, which may still answer CURLE_AGAIN.
    void Wacht(short Wat)
    {
        curl_socket_t s = CURL_SOCKET_BAD;
        curl_easy_getinfo(Curl.get(), CURLINFO_ACTIVESOCKET, &s);
        if (s == CURL_SOCKET_BAD)
            throw EImapError(QStringLiteral("De verbinding met de mailserver is verbroken."));
        Bijtijds();
        qint64 ms = qint64(Wachttijd) * 1000;
        if (!Einde.isForever())
            ms = std::min(ms, Einde.remainingTime());
        pollfd p{int(s), Wat, 0};
        if (poll(&p, 1, int(ms)) <= 0) {
            // The poll may have been cut short by the deadline, so that is checked first;
            // otherwise the user would read that the server is silent.
            Bijtijds();
            throw EImapError(QStringLiteral("De mailserver antwoordt niet."));
        }
    }
    // More bytes into the buffer.
    void Ontvang()
    {
        char blok[16384];
        // Receives first and waits only after CURLE_AGAIN, because the TLS layer can hold
        // decrypted bytes while the socket itself has nothing to read.
        for (;;) {
            Bijtijds();
            size_t n = 0;
            const CURLcode rc = curl_easy_recv(Curl.get(), blok, sizeof blok, &n);
            if (rc == CURLE_AGAIN) {
                Wacht(POLLIN);
                continue;
            }
            // Zero bytes without an error means that the server closed the connection. Going on
            // would leave Regel and Bytes waiting for data that cannot come.
            if (rc != CURLE_OK || n == 0)
                throw EImapError(QStringLiteral("De verbinding met de mailserver is verbroken."));
            Buffer.append(blok, qsizetype(n));
            return;
        }
    }
    // A line without its CRLF; one longer than the meter allows is refused before it is whole.
    QByteArray Regel(TMeter& Meter)
    {
        qsizetype gezocht = 0;
        for (;;) {
            const qsizetype eind = Buffer.indexOf("\r\n", gezocht);
            if (eind >= 0) {
                Meter.Tel(eind + 2);
                QByteArray r = Buffer.left(eind);
                Buffer.remove(0, eind + 2);
                return r;
            }
            if (Buffer.size() > Meter.Ruimte)
                Meter.TeGroot();
            // Goes back one byte, since a CR may be the last byte in the buffer with its LF still
            // to come. What lies before it has been searched and is not searched again.
            gezocht = std::max<qsizetype>(0, Buffer.size() - 1);
            Ontvang();
        }
    }
    QByteArray Bytes(qint64 N, TMeter& Meter)
    {
        // Counted before anything is received, so an announced length over the budget costs no
        // memory.
        Meter.Tel(N);
        while (Buffer.size() < N)
            Ontvang();
        QByteArray b = Buffer.left(qsizetype(N));
        Buffer.remove(0, qsizetype(N));
        return b;
    }
    // Sends one command and answers its untagged answers; a NO or BAD raises with the
    // server's text. A failure while reading leaves the connection unusable: no LOGOUT then.
    QList<TAntwoord> Opdracht(const QByteArray& Opdracht)
    {
        // The first command gets "J001". Past 999 the number just grows longer, as rightJustified
        // does not cut it off.
        const QByteArray tag = "J" + QByteArray::number(++Volgnummer).rightJustified(3, '0');
        QList<TAntwoord> antwoorden;
        QByteArray slot;
        try {
            Schrijf(tag + ' ' + Opdracht + "\r\n");
            // One meter for the whole command, so many small answers count together against the
            // cap.
            TMeter meter(MaxMB);
            for (;;) {
                TAntwoord a = LeesAntwoord(*this, meter);
                // The blank belongs to the test, or "J100" would also match "J1000". A line that
                // starts with neither the tag nor "* " is dropped.
                if (a.Regel.startsWith(tag + ' ')) {
                    slot = a.Regel.mid(tag.size() + 1);
                    break;
                }
                if (a.Regel.startsWith("* "))
                    antwoorden << a;
            }
        } catch (const EImapError&) {
            Open = false;
            throw;
        }
        // A refusal is a complete answer, so Open stays as it was and the next command can go over
        // the same connection.
        if (!slot.toUpper().startsWith("OK"))
            throw EImapError(
                QStringLiteral("De mailserver weigert %1: %2")
                    .arg(QString::fromLatin1(Opdracht.left(Opdracht.indexOf(' '))), QString::fromUtf8(slot)));
        return antwoorden;
    }
};

// When this raises, the destructor does not run and no LOGOUT is sent; F still releases the
// handle.
TImapSessie::TImapSessie(const TImapInstellingen& Instellingen) : F(std::make_unique<TData>())
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    const THttpTransportSettings settings = HttpTransportSettings();
    F->Wachttijd = settings.LowSpeedTimeSec;
    F->MaxMB = settings.MaxAnswerMB;
    F->MaxDuur = settings.DeadlineSec;
    // The deadline holds for the whole session, the connection and login included.
    if (settings.DeadlineSec > 0)
        F->Einde.setRemainingTime(qint64(settings.DeadlineSec) * 1000);
    F->Curl.reset(curl_easy_init());
    if (!F->Curl)
        throw EImapError(QStringLiteral("libcurl could not start a connection."));
    CURL* c = F->Curl.get();
    // An IPv6 address needs brackets in a URL, or its colons would be read as the start of the
    // port: "::1" becomes "[::1]".
    const QString host =
        Instellingen.Server.contains(u':') ? u'[' + Instellingen.Server + u']' : Instellingen.Server;
    const int poort = Instellingen.Poort > 0 ? Instellingen.Poort : (Instellingen.Imaps ? 993 : 143);
    const QByteArray url =
        QStringLiteral("%1://%2:%3/")
            .arg(Instellingen.Imaps ? QStringLiteral("imaps") : QStringLiteral("imap"), host)
            .arg(poort)
            .toUtf8();
    const QByteArray gebruiker = Instellingen.Gebruiker.toUtf8();
    const QByteArray wachtwoord = Instellingen.Wachtwoord.toUtf8();
    char fout[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "imap,imaps");
    // Keeps libcurl from using signals for its timeouts, which would not suit a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // The perform below stops once the connection is set up. The handle then keeps that connection
    // for curl_easy_send and curl_easy_recv.
    curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(c, CURLOPT_USERNAME, gebruiker.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, wachtwoord.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, fout);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(settings.ConnectTimeoutSec));
    // Limits connecting, TLS and login together. With 10 seconds to connect and 60 of silence that
    // is 70, or 30 when the deadline is 30.
    long verbinden = long(settings.ConnectTimeoutSec + settings.LowSpeedTimeSec);
    if (settings.DeadlineSec > 0)
        verbinden = std::min(verbinden, long(settings.DeadlineSec));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, verbinden);
    // The mailbox is never read in clear: STARTTLS must succeed.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    VerifyTlsPeer(c, settings);
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        QString tekst =
            fout[0] ? QString::fromUtf8(fout).trimmed() : QString::fromUtf8(curl_easy_strerror(rc));
        // The server's text may repeat the password. The test for empty is needed because
        // replacing an empty string would put asterisks between all the characters.
        if (!Instellingen.Wachtwoord.isEmpty())
            tekst.replace(Instellingen.Wachtwoord, QStringLiteral("********"));
        throw EImapError(
            QStringLiteral("Geen verbinding met de mailserver %1: %2").arg(Instellingen.Server, tekst));
    }
    F->Open = true;
}

TImapSessie::~TImapSessie()
{
    // An exception that leaves a destructor ends the program, so a failed LOGOUT is swallowed
    // here.
    try {
        Logout();
    } catch (const std::exception&) {
        // The connection goes with the handle either way.
    }
}

void TImapSessie::Logout()
{
    if (!F->Open)
        return;
    // Cleared before the command goes out, so the destructor does not send a second LOGOUT after
    // one that failed.
    F->Open = false;
    F->Opdracht("LOGOUT");
}

// Reads answers such as * LIST (\HasNoChildren) "/" INBOX value by value: star, keyword,
// attributes, separator and name, in that order.
QList<TImapMap> TImapSessie::List()
{
    QList<TImapMap> mappen;
    for (const TAntwoord& a : F->Opdracht(R"(LIST "" "*")")) {
        TLezer lezer(a);
        lezer.Lees(); // "*"
        // A server may mix other untagged answers into the reply to any command.
        if (lezer.Lees().Inhoud.toUpper() != "LIST")
            continue;
        const TWaarde kenmerken = lezer.Lees();
        const TWaarde scheiding = lezer.Lees();
        const TWaarde naam = lezer.Lees();
        bool kiesbaar = true;
        for (const TWaarde& k : kenmerken.Items)
            if (k.Inhoud.toLower() == "\\noselect" || k.Inhoud.toLower() == "\\nonexistent")
                kiesbaar = false;
        // A folder that cannot be opened stays in the list as long as it has a name.
        if (!kiesbaar && naam.Inhoud.isEmpty())
            continue;
        mappen.append({DecodeerMapNaam(naam.Inhoud),
                       scheiding.Soort == TWaarde::Nil ? QString() : QString::fromUtf8(scheiding.Inhoud)});
    }
    return mappen;
}

int TImapSessie::Examine(const QString& Map)
{
    // A name with a line break would end the command early.
    for (QChar c : Map)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            throw EImapError(
                QStringLiteral("De mapnaam '%1' bevat een stuurteken.").arg(QString(Map).replace(c, u'?')));
    int aantal = 0;
    // Encoding comes before quoting: CodeerMapNaam leaves printable ASCII as it is, quotes and
    // backslashes included, and Quoted then escapes those.
    for (const TAntwoord& a : F->Opdracht("EXAMINE " + Quoted(CodeerMapNaam(Map)))) {
        const QList<QByteArray> woorden = a.Regel.split(' ');
        // "* 23 EXISTS" gives 23. When several come, the last one counts; without one the result
        // is 0.
        if (woorden.size() >= 3 && woorden[2].toUpper() == "EXISTS")
            aantal = woorden[1].toInt();
    }
    return aantal;
}

QList<qint64> TImapSessie::ZoekAlle()
{
    QList<qint64> uids;
    for (const TAntwoord& a : F->Opdracht("UID SEARCH ALL")) {
        const QList<QByteArray> woorden = a.Regel.split(' ');
        if (woorden.size() < 2 || woorden[1].toUpper() != "SEARCH")
            continue;
        // "* SEARCH 4 2" gives 4 and 2. Empty words come from double blanks or a blank at the end,
        // and would otherwise count as UID 0.
        for (qsizetype i = 2; i < woorden.size(); ++i)
            if (!woorden[i].isEmpty())
                uids << woorden[i].toLongLong();
    }
    // Ascending order lets UidSet join consecutive UIDs into short ranges.
    std::sort(uids.begin(), uids.end());
    return uids;
}

QList<TImapKop> TImapSessie::HaalKoppen(const QList<qint64>& Uids, const QByteArrayList& Velden)
{
    QList<TImapKop> koppen;
    // An empty set would make a malformed command.
    if (Uids.isEmpty())
        return koppen;
    const QByteArray opdracht = "UID FETCH " + UidSet(Uids) + " (UID INTERNALDATE BODY.PEEK[HEADER.FIELDS (" +
                                Velden.join(' ').toUpper() + ")])";
    for (const TAntwoord& a : F->Opdracht(opdracht)) {
        TLezer lezer(a);
        lezer.Lees(); // "*"
        lezer.Lees(); // the sequence number
        if (lezer.Lees().Inhoud.toUpper() != "FETCH")
            continue;
        const TWaarde items = lezer.Lees();
        TImapKop kop;
        // The items alternate between name and value; a last name without a value is left out.
        for (qsizetype i = 0; i + 1 < items.Items.size(); i += 2) {
            const QByteArray naam = items.Items[i].Inhoud.toUpper();
            const TWaarde& waarde = items.Items[i + 1];
            if (naam == "UID")
                kop.Uid = waarde.Inhoud.toLongLong();
            else if (naam == "INTERNALDATE")
                kop.Ontvangen = LeesInternalDate(waarde.Inhoud);
            else if (naam.startsWith("BODY["))
                kop.Kop = waarde.Inhoud;
        }
        // An answer without a UID, such as a change of flags the server reports on its own, cannot
        // be tied to a message and is dropped.
        if (kop.Uid > 0)
            koppen << kop;
    }
    std::sort(koppen.begin(), koppen.end(),
              [](const TImapKop& a, const TImapKop& b) { return a.Uid < b.Uid; });
    return koppen;
}

// Characters outside printable ASCII are gathered in apart and written as one block: "Entwürfe"
// becomes "Entw&APw-rfe", where ü is the bytes 00 FC.
QByteArray TImapSessie::CodeerMapNaam(const QString& Naam)
{
    QByteArray uit;
    QString apart;
    auto spoel = [&] {
        if (apart.isEmpty())
            return;
        QByteArray be;
        for (QChar c : apart) {
            be += char(c.unicode() >> 8);
            be += char(c.unicode() & 0xff);
        }
        QByteArray b64 = be.toBase64(QByteArray::OmitTrailingEquals);
        // The modified alphabet has a comma for the slash, as a slash often separates folder
        // levels.
        b64.replace('/', ',');
        uit += '&' + b64 + '-';
        apart.clear();
    };
    for (QChar c : Naam) {
        const ushort u = c.unicode();
        if (u >= 0x20 && u <= 0x7e) {
            // The waiting block has to go out before the plain character, or the order of the name
            // would change.
            spoel();
            uit += u == '&' ? QByteArray("&-") : QByteArray(1, char(u));
        } else {
            apart += c;
        }
    }
    spoel();
    return uit;
}

QString TImapSessie::DecodeerMapNaam(const QByteArray& Naam)
{
    QString uit;
    for (qsizetype i = 0; i < Naam.size(); ++i) {
        if (Naam[i] != '&') {
            uit += QChar(uchar(Naam[i]));
            continue;
        }
        const qsizetype eind = Naam.indexOf('-', i + 1);
        // An "&" without a closing "-" is no valid block, so the rest of the name is kept as it
        // stands.
        if (eind < 0) {
            uit += QString::fromLatin1(Naam.mid(i));
            break;
        }
        QByteArray b64 = Naam.mid(i + 1, eind - i - 1);
        if (b64.isEmpty()) {
            uit += u'&';
        } else {
            b64.replace(',', '/');
            const QByteArray be = QByteArray::fromBase64(b64);
            // Two bytes make one UTF-16 unit, high byte first; an odd last byte is ignored. A
            // character beyond 16 bits comes as two units that join up in the string.
            for (qsizetype j = 0; j + 1 < be.size(); j += 2)
                uit += QChar(ushort((uchar(be[j]) << 8) | uchar(be[j + 1])));
        }
        i = eind;
    }
    return uit;
}

QDateTime TImapSessie::LeesInternalDate(const QByteArray& Tekst)
{
    static const QRegularExpression vorm(QStringLiteral(
        R"(^\s*(\d{1,2})-([A-Za-z]{3})-(\d{4}) (\d{2}):(\d{2}):(\d{2}) ([+-])(\d{2})(\d{2})\s*$)"));
    const QRegularExpressionMatch m = vorm.match(QString::fromLatin1(Tekst));
    if (!m.hasMatch())
        return {};
    static const QStringList maanden{"jan", "feb", "mar", "apr", "may", "jun",
                                     "jul", "aug", "sep", "oct", "nov", "dec"};
    // An unknown month gives -1 + 1 = 0, which is refused below.
    const int maand = int(maanden.indexOf(m.captured(2).toLower())) + 1;
    const QDate datum(m.captured(3).toInt(), maand, m.captured(1).toInt());
    const QTime tijd(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The offset in seconds: "-0700" gives (7 * 3600 + 0) * -1 = -25200.
    const int verschil = (m.captured(8).toInt() * 3600 + m.captured(9).toInt() * 60) *
                         (m.captured(7) == QLatin1String("-") ? -1 : 1);
    if (maand < 1 || !datum.isValid() || !tijd.isValid())
        return {};
    return QDateTime(datum, tijd, Qt::OffsetFromUTC, verschil);
}

// Counts the values at the top level, so a list is one value whatever it holds: "* 3 EXISTS" gives
// 3. One meter covers the whole input, and empty input gives 0.
int LeesImapAntwoorden(const QByteArray& Antwoorden, int MaxAnswerMB)
{
    TGeheugenBron bron(Antwoorden);
    TMeter meter(MaxAnswerMB);
    int waarden = 0;
    while (!bron.Leeg()) {
        const TAntwoord a = LeesAntwoord(bron, meter);
        TLezer lezer(a);
        while (!lezer.Eind()) {
            lezer.Lees();
            ++waarden;
        }
    }
    return waarden;
}

QByteArray KopVeld(const QByteArray& Kop, const QByteArray& Naam)
{
    const QList<QByteArray> regels = Kop.split('\n');
    const QByteArray gezocht = Naam.toLower() + ':';
    for (qsizetype i = 0; i < regels.size(); ++i) {
        QByteArray regel = regels[i];
        if (regel.endsWith('\r'))
            regel.chop(1);
        if (!regel.toLower().startsWith(gezocht))
            continue;
        QByteArray waarde = regel.mid(gezocht.size());
        // Folded lines go on with white space.
        for (qsizetype j = i + 1;
             j < regels.size() && (regels[j].startsWith(' ') || regels[j].startsWith('\t')); ++j) {
            QByteArray vervolg = regels[j];
            if (vervolg.endsWith('\r'))
                vervolg.chop(1);
            // The line break goes but the white space that starts the next line stays, so "a"
            // folded before " b" reads "a b".
            waarde += vervolg;
        }
        return waarde.trimmed();
    }
    return {};
}

QString DecodeerKopWaarde(const QByteArray& Waarde)
{
    static const QRegularExpression woord(QStringLiteral(R"(=\?([^?]+)\?([BbQq])\?([^?]*)\?=)"));
    // Latin-1 maps each byte to one character, so toLatin1 below gives the raw bytes back for the
    // UTF-8 decoding.
    const QString tekst = QString::fromLatin1(Waarde);
    QString uit;
    qsizetype pos = 0;
    qsizetype vorigEind = -1;
    QRegularExpressionMatchIterator it = woord.globalMatch(tekst);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString tussen = tekst.mid(pos, m.capturedStart() - pos);
        // White space between two encoded words is not part of the text; raw bytes are UTF-8.
        if (!(vorigEind == pos && tussen.trimmed().isEmpty()))
            uit += QString::fromUtf8(tussen.toLatin1());
        QByteArray bytes = m.captured(3).toLatin1();
        if (m.captured(2).toUpper() == QLatin1String("B")) {
            bytes = QByteArray::fromBase64(bytes);
        } else {
            // Underscores are replaced before the "=XX" codes are decoded, so that a real
            // underscore, sent as "=5F", survives.
            bytes.replace('_', ' ');
            bytes = QByteArray::fromPercentEncoding(bytes, '=');
        }
        QByteArray charset = m.captured(1).toLatin1();
        if (const qsizetype ster = charset.indexOf('*'); ster >= 0)
            charset = charset.left(ster); // RFC 2231 language
        const QByteArray lager = charset.toLower();
        if (lager == "iso-8859-1" || lager == "windows-1252" || lager == "us-ascii") {
            uit += Win1252Decode(bytes);
        } else {
            QStringDecoder decoder(charset.constData());
            // A charset that Qt does not know is read as UTF-8, so the text is kept in some form.
            uit += decoder.isValid() ? decoder.decode(bytes) : QString::fromUtf8(bytes);
        }
        pos = m.capturedEnd();
        vorigEind = pos;
    }
    uit += QString::fromUtf8(tekst.mid(pos).toLatin1());
    return uit;
}
