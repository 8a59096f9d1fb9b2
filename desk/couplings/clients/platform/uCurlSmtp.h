// The SMTP delivery of the mail window over libcurl: one connection per mail, blocking the
// caller's thread. No authentication; STARTTLS is used when the server offers it, and a
// server that offers it is then verified as the HTTP layer verifies its peers.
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
};

// No connection to the server could be made.
QOR_DECLARE_EXCEPTION(ESmtpConnectError, Exception)
// Connected, but the server refused the mail or the connection broke off.
QOR_DECLARE_EXCEPTION(ESmtpSendError, Exception)

// Sends Message (CRLF lines, as it goes over the wire before dot-stuffing, which libcurl
// does). The connection and time limits are those of the HTTP layer's settings.
void SmtpSend(const TSmtpEnvelope& Envelope, const QByteArray& Message);
