/*
 * Sends one finished mail over SMTP with a single libcurl transfer. SmtpSend checks the sender and
 * the recipients before it connects, and ReadMessage then feeds libcurl the message from memory.
 * The result of the transfer is sorted into exceptions that tell a failed connection, a missing
 * STARTTLS and other send errors apart. The handle, the recipient list and the upload state last
 * for one call, so nothing carries over to the next mail.
 */
#include "desk/couplings/clients/platform/uCurlSmtp.h"

#include "desk/couplings/clients/platform/uCurlHttp.h"

#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace {

// Data points to the caller's message and does not own it; Done is how far libcurl has read.
struct TUpload {
    const QByteArray* Data = nullptr;
    qint64 Done = 0;
};

size_t ReadMessage(char* Buffer, size_t Size, size_t Count, void* User)
{
    auto& u = *static_cast<TUpload*>(User);
    // Gives what fits in the buffer or what is left, whichever is less. At the end that is 0,
    // which tells libcurl that the message is complete.
    const qint64 n = std::min(qint64(Size * Count), u.Data->size() - u.Done);
    memcpy(Buffer, u.Data->constData() + u.Done, size_t(n));
    u.Done += n;
    return size_t(n);
}

struct TEasyFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct TListFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// A bare address in angle brackets, refused unless it is one address: a line break would end
// the command early, a bracket or blank would make it another address.
QByteArray Bracketed(const QByteArray& Address)
{
    if (!IsOneMailAddress(QString::fromUtf8(Address)))
        throw ESmtpSendError(
            QStringLiteral("Een adres van de mail is geen geldig e-mailadres; de mail is niet verstuurd."));
    return '<' + Address + '>';
}

} // namespace

bool IsOneMailAddress(const QString& Address)
{
    const qsizetype at = Address.indexOf(u'@');
    // Needs exactly one "@" with text on both sides: "a@b" passes, "@b", "a@" and "a@b@c" do not.
    if (at <= 0 || at == Address.size() - 1 || Address.indexOf(u'@', at + 1) >= 0)
        return false;
    for (QChar c : Address)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c.isSpace() ||
            QStringLiteral("<>()[]\",;:\\").contains(c))
            return false;
    return true;
}

void SmtpSend(const TSmtpEnvelope& Envelope, const QByteArray& Message)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    const THttpTransportSettings settings = HttpTransportSettings();

    std::unique_ptr<CURL, TEasyFree> curl(curl_easy_init());
    if (!curl)
        throw ESmtpConnectError(QStringLiteral("libcurl could not start a connection."));
    CURL* c = curl.get();
    // The addresses are checked before any connection is made, so one bad recipient stops the mail
    // for all of them.
    const QByteArray from = Bracketed(Envelope.From);
    std::unique_ptr<curl_slist, TListFree> rcpt;
    for (const QByteArray& r : Envelope.Recipients)
        rcpt.reset(curl_slist_append(rcpt.release(), Bracketed(r).constData()));

    // The host goes in brackets when it is an IPv6 address.
    const QString host = Envelope.Host.contains(u':') ? u'[' + Envelope.Host + u']' : Envelope.Host;
    const QByteArray url = QStringLiteral("smtp://%1:%2").arg(host).arg(Envelope.Port).toUtf8();
    TUpload upload{&Message, 0};
    char error[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    // libcurl keeps the pointer to this list and makes no copy, so rcpt has to live until the
    // transfer is done. The same goes for upload and error.
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(Message.size()));
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadMessage);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(settings.ConnectTimeoutSec));
    // Less than one byte per second for LowSpeedTimeSec seconds ends the transfer.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(settings.LowSpeedTimeSec));
    if (settings.DeadlineSec > 0)
        curl_easy_setopt(c, CURLOPT_TIMEOUT, long(settings.DeadlineSec));
    // STARTTLS when the server offers it; without it the mail goes in clear unless TLS is
    // required, and then libcurl stops after EHLO.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(Envelope.RequireTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    VerifyTlsPeer(c, settings);

    const CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK)
        return;
    if (rc == CURLE_USE_SSL_FAILED)
        throw ESmtpTlsMissingError(
            QStringLiteral("De mailserver biedt geen beveiligde verbinding (STARTTLS) aan."));
    QString text = error[0] ? QString::fromUtf8(error).trimmed() : QString::fromUtf8(curl_easy_strerror(rc));
    curl_off_t connected = 0;
    curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connected);
    curl_off_t total = 0;
    curl_easy_getinfo(c, CURLINFO_TOTAL_TIME_T, &total);
    // libcurl gives the same code for a slow connect, a stalled transfer and the deadline, so the
    // elapsed time tells them apart. Times are in microseconds with 0.1 second of slack: a
    // deadline of 30 seconds counts from 29900000.
    if (rc == CURLE_OPERATION_TIMEDOUT && settings.DeadlineSec > 0 &&
        total >= curl_off_t(settings.DeadlineSec) * 1000000 - 100000)
        text = MailDeadlineText(settings.DeadlineSec);
    // A connect time of 0 after a timeout means that no connection was ever made. This may still
    // carry the deadline text set above.
    if (rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST ||
        (rc == CURLE_OPERATION_TIMEDOUT && connected == 0))
        throw ESmtpConnectError(text);
    throw ESmtpSendError(text);
}
