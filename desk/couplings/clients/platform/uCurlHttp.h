// The HTTP post of the outside couplings over libcurl: one easy handle per request,
// blocking the caller's thread. TLS peers are verified (certificate and host name).
#pragma once

#include "common/Exception.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The program settings of every post (group "soap" of the program's QSettings).
struct THttpTransportSettings {
    QString CaFile;             // soap/cafile: the CA bundle to trust; empty: the system's
    int ConnectTimeoutSec = 30; // soap/connecttimeout
    int LowSpeedTimeSec = 60;   // soap/lowspeedtime: this long under 1 byte/s ends the exchange
    // Every HTTP, SMTP and IMAP exchange: no answer larger, no exchange longer.
    int MaxAnswerMB = 64;  // soap/maxantwoordmb; 0 or less: no limit
    int DeadlineSec = 120; // soap/maxduur; 0 or less: no limit
};
// Read from the program settings on first use, unless set.
THttpTransportSettings HttpTransportSettings();
void SetHttpTransportSettings(const THttpTransportSettings& Settings);
// Back to the program settings.
void ResetHttpTransportSettings();
// The error of a mail exchange (SMTP or IMAP) that the settings' DeadlineSec ended.
QString MailDeadlineText(int DeadlineSec);
// On a curl handle (CURL*): the peer's certificate and name verified, against the settings' CA
// bundle when one is named; TLS 1.2 at the least.
void VerifyTlsPeer(void* Curl, const THttpTransportSettings& Settings);

// The body: Head, then the bytes of File (streamed in blocks, never read whole), then Tail.
struct THttpBody {
    QByteArray Head;
    QString File;
    QByteArray Tail;
};

struct THttpAnswer {
    long Status = 0;
    QByteArray StatusLine; // "HTTP/1.1 503 Service Unavailable"
    QByteArray Body;
    QByteArray ContentType;
};

// A failure without an HTTP answer: refused, time-out, TLS, unreadable attachment.
class EHttpTransportError : public Exception {
public:
    EHttpTransportError(const QString& message, bool SentWhole, bool TimedOut, bool Final = false)
        : Exception(message, QStringLiteral("EHttpTransportError")), FSentWhole(SentWhole),
          FTimedOut(TimedOut), FFinal(Final)
    {}
    // Every byte of the body went out before the failure.
    bool SentWhole() const { return FSentWhole; }
    bool TimedOut() const { return FTimedOut; }
    // Posting again would end the same way (an answer over the cap, the deadline passed, a
    // redirect refused): not tried again.
    bool Final() const { return FFinal; }

private:
    bool FSentWhole;
    bool FTimedOut;
    bool FFinal;
};

// Raised when TLS cannot be set up (no TLS in libcurl, CA file that does not load).
QOR_DECLARE_EXCEPTION(ETlsSetupError, Exception)

// What a caller may ask of one post beyond the defaults.
struct THttpPostOptions {
    // Redirects followed (http and https only), the POST and its body kept; 0 follows none.
    // A redirect from https leads to https only.
    int MaxRedirects = 0;
};

// Posts Body to Url with exactly the given header lines ("Name: value") besides Host and
// Content-Length; libcurl's own Accept and Expect are left out. Any status is an answer. An
// answer over the settings' MaxAnswerMB and an exchange over their DeadlineSec raise.
THttpAnswer HttpPost(const QString& Url, const QList<QByteArray>& Headers, const THttpBody& Body,
                     const THttpPostOptions& Options = {});
// The TLS library libcurl uses ("OpenSSL/3.0.x"); empty when it has none.
QString TlsLibraryVersion();
