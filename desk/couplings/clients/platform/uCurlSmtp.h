// The SMTP delivery of the mail window over libcurl: one connection per mail, blocking the
// caller's thread. No authentication; STARTTLS is used when the server offers it (or is
// required), and a server that offers it is then verified as the HTTP layer verifies its peers.
#pragma once

#include "common/Exception.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct TSmtpEnvelope {
    QString Host;
    int Port = 25;
    QByteArray From;              // the envelope sender, a bare address
    QList<QByteArray> Recipients; // To, Cc and Bcc, bare addresses
    bool RequireTls = false;      // a server that offers no STARTTLS hears nothing of the mail
};

// One bare address, "local@domain": no control characters, blanks, brackets, quotes or list
// separators, and one "@" with text on either side.
bool IsOneMailAddress(const QString& Address);

// No connection to the server could be made.
QOR_DECLARE_EXCEPTION(ESmtpConnectError, Exception)
// Connected, but the server refused the mail or the connection broke off.
QOR_DECLARE_EXCEPTION(ESmtpSendError, Exception)
// TLS was required and the server offers no STARTTLS; nothing of the mail was sent.
QOR_DECLARE_EXCEPTION(ESmtpTlsMissingError, ESmtpSendError)

// Sends Message (CRLF lines, as it goes over the wire before dot-stuffing, which libcurl
// does). The connection and time limits are those of the HTTP layer's settings; the whole
// exchange ends at their deadline. An envelope address that is not one address is refused
// before anything is sent.
void SmtpSend(const TSmtpEnvelope& Envelope, const QByteArray& Message);
