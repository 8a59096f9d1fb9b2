// Reading a mailbox over IMAP through libcurl: libcurl makes the connection, sets up TLS
// (imaps, or STARTTLS that must succeed; the peer verified as the HTTP layer verifies its
// peers) and logs in; the few commands after that go over the same connection. The session
// only reads: folders are opened with EXAMINE and headers fetched with BODY.PEEK, so no flag
// changes; nothing is stored, copied, moved or deleted.
#pragma once

#include "common/Exception.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

struct TImapInstellingen {
    QString Server;
    int Poort = 0;      // 0: 993 with imaps, else 143
    bool Imaps = false; // TLS from the start; otherwise STARTTLS, which must succeed
    QString Gebruiker;
    QString Wachtwoord; // never logged, never part of an error text
};

// No connection, no TLS, a refused login, an answer the session cannot use or one over the
// transport's largest answer, or a session past the transport's deadline.
QOR_DECLARE_EXCEPTION(EImapError, Exception)

// A mail folder of the LIST answer: its full name (decoded) and the server's hierarchy
// separator (empty for a flat name space).
struct TImapMap {
    QString Naam;
    QString Scheiding;
};

// The header fields of one message and the time the server received it.
struct TImapKop {
    qint64 Uid = 0;
    QDateTime Ontvangen;
    QByteArray Kop; // the header lines as the server sent them
};

class TImapSessie {
public:
    // Connects and logs in; raises EImapError.
    explicit TImapSessie(const TImapInstellingen& Instellingen);
    ~TImapSessie();
    TImapSessie(const TImapSessie&) = delete;
    TImapSessie& operator=(const TImapSessie&) = delete;

    // Every folder: LIST "" "*".
    QList<TImapMap> List();
    // Opens the folder read-only; answers its number of messages.
    int Examine(const QString& Map);
    // The UIDs of the open folder, ascending.
    QList<qint64> ZoekAlle();
    // The named header fields and INTERNALDATE of the messages, in UID order.
    QList<TImapKop> HaalKoppen(const QList<qint64>& Uids, const QByteArrayList& Velden);
    // Ends the session; the destructor does it when it was not done.
    void Logout();

    // The modified UTF-7 of mailbox names (RFC 3501, 5.1.3).
    static QByteArray CodeerMapNaam(const QString& Naam);
    static QString DecodeerMapNaam(const QByteArray& Naam);
    // "17-Jul-1996 02:44:25 -0700"; invalid when it is not that form.
    static QDateTime LeesInternalDate(const QByteArray& Tekst);

    struct TData;

private:
    std::unique_ptr<TData> F;
};

// Answers of the server as the wire carries them (CRLF lines, each literal after its "{n}"),
// read as the session reads them: the number of values. Raises EImapError on an answer the
// session cannot use (a bad literal, lists deeper than 64, no end) or one over MaxAnswerMB
// (0: no cap). The fuzzing of the reader calls it.
int LeesImapAntwoorden(const QByteArray& Antwoorden, int MaxAnswerMB);

// A header value with its encoded words (RFC 2047, B and Q; charsets Qt knows, else
// Windows-1252 for Latin-1) decoded, folded lines joined.
QString DecodeerKopWaarde(const QByteArray& Waarde);
// The unfolded raw value of the first header field Naam (case-insensitive); empty when absent.
QByteArray KopVeld(const QByteArray& Kop, const QByteArray& Naam);
