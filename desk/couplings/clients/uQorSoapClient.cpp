/*
 * Sends a SOAP text over HTTP and hands back the answer as decoded text or as a raw stream. The
 * static calls set up a fresh client, send once and turn an error code into an exception; both
 * SendRequest variants end in Send, which builds headers and body, runs the tries and writes the
 * log. Failures take two ways out: a transport failure raises, an HTTP error status comes back as
 * code and text. Address, action and options must be set before sending. Lines about a message
 * pass through MaskSecrets before they are logged.
 */
#include "desk/couplings/clients/uQorSoapClient.h"

#include "common/Exception.h"
#include "common/qorlib.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "desk/couplings/clients/platform/uCurlHttp.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>

namespace {

// Wait between two tries, in milliseconds; there is none after the last try.
constexpr int SoapPauseMs = 250;

// Decodes by the charset in the Content-Type header and falls back to UTF-8 when there is none or
// Qt does not know it. An encoding named in the XML declaration plays no part.
QString DecodeAnswer(const THttpAnswer& Answer)
{
    // Accepts the name with or without quotes: both charset=iso-8859-1 and charset="iso-8859-1"
    // capture iso-8859-1.
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = charset.match(QString::fromLatin1(Answer.ContentType));
    if (m.hasMatch()) {
        QStringDecoder decoder(m.captured(1).toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(Answer.Body);
    }
    return QString::fromUtf8(Answer.Body);
}

// Statuses that end the tries at once unless RetryEveryStatus is set. Other error statuses, such
// as 503, are tried again.
bool IsFinalStatus(long Status)
{
    return Status == 500 || Status == 400 || Status == 404;
}

} // namespace

TQorSoapClient::TQorSoapClient() = default;

TQorSoapClient::TQorSoapClient(const QString& OpenSSLLibraryPath)
{
    // The path has no effect; what this constructor adds is that a missing TLS library shows at
    // construction and not at the first https post.
    Q_UNUSED(OpenSSLLibraryPath);
    if (TlsLibraryVersion().isEmpty())
        throw ETlsSetupError(QStringLiteral("Could not load Open SSL libraries"));
}

TQorSoapClient::~TQorSoapClient() = default;

QByteArray TQorSoapClient::RequestBody(const QString& Request)
{
    // The pair CR LF comes first in the pattern, so it counts as one break; otherwise each such
    // line end would add an empty line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    // "a\nb" goes out as "a\r\nb\r\n", and "a\r\n" stays as it is. Blank lines inside the text
    // survive, which an MTOM text needs: the empty line after the last part headers must still
    // stand before the attachment's bytes. An empty request gives an empty body.
    QStringList lines = Request.split(breaks);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // a text that ends in a line break has no empty line after it
    QByteArray body;
    for (const QString& line : lines) {
        body += line.toUtf8();
        body += "\r\n";
    }
    return body;
}

// Works in two passes: first the content of password elements, whatever it is, then each known
// secret wherever it turns up in the text.
QString TQorSoapClient::MaskSecrets(const QString& Text, const QStringList& Secrets)
{
    static const QString mask = QStringLiteral("********");
    // By structure: whatever a password element holds, however it was escaped.
    static const QRegularExpression element(
        QStringLiteral("(<((?:[\\w.-]+:)?(?:password|wachtwoord))(?:\\s[^>]*)?>)"
                       "(?:[^<]|<!\\[CDATA\\[.*?\\]\\]>)*(</\\2\\s*>)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString masked = Text;
    // The opening and closing tags are put back around the mask. The closing tag must repeat the
    // name and prefix of the opening one, so <a:Password>x</a:Password> becomes
    // <a:Password>********</a:Password>.
    masked.replace(element, QStringLiteral("\\1") + mask + QStringLiteral("\\3"));
    // As text, for what is no XML (exception texts, a peer's fault): the secret raw and in the
    // escapings in use: libxml2 escapes &, < and > in content, others quotes too, by name or number.
    for (const QString& secret : Secrets) {
        // An empty search text matches at every position and would fill the line with masks.
        if (secret.isEmpty())
            continue;
        QString content = secret;
        // The ampersand has to go first. Done later, it would hit the ampersands of the new
        // entities and turn "&lt;" into "&amp;lt;".
        content.replace(u'&', QStringLiteral("&amp;"))
            .replace(u'<', QStringLiteral("&lt;"))
            .replace(u'>', QStringLiteral("&gt;"));
        // The raw secret, the XMLEscape form and nine combinations of three spellings for each
        // quote sign. A secret without quotes gives equal forms, which does no harm: replacing the
        // same text again finds nothing.
        QStringList forms{secret, XMLEscape(secret)};
        for (const QString& quot : {QStringLiteral("\""), QStringLiteral("&quot;"), QStringLiteral("&#34;")})
            for (const QString& apos :
                 {QStringLiteral("'"), QStringLiteral("&apos;"), QStringLiteral("&#39;")})
                forms << QString(content).replace(u'"', quot).replace(u'\'', apos);
        for (const QString& form : forms)
            masked.replace(form, mask);
    }
    return masked;
}

QString TQorSoapClient::SendRequest(const QString& Request, int& ErrorCode, QString& ErrorMessage)
{
    Log().AddLog(ltDebug,
                 QStringLiteral("TQorSoapClient.SendRequest(Request, ErrorCode, ErrorMessage): String"));
    return Send(Request, false, nullptr, ErrorCode, ErrorMessage);
}

// The stream is replaced only on a 2xx answer; the text that Send returns is empty in this mode
// and is dropped.
void TQorSoapClient::SendRequest(const QString& Request, std::unique_ptr<QBuffer>& ResponseStream,
                                 int& ErrorCode, QString& ErrorMessage)
{
    Log().AddLog(ltDebug,
                 QStringLiteral(
                     "TQorSoapClient.SendRequest(Request, ResponseStream, ErrorCode, ErrorMessage): String"));
    Send(Request, true, &ResponseStream, ErrorCode, ErrorMessage);
}

// Does the real work for both SendRequest variants. ResponseStream must point to a stream holder
// when ReturnStream is true and is not touched otherwise. After an HTTP error the out parameters
// describe the last try, and the result is empty.
QString TQorSoapClient::Send(const QString& Request, bool ReturnStream,
                             std::unique_ptr<QBuffer>* ResponseStream, int& ErrorCode, QString& ErrorMessage)
{
    ErrorMessage.clear();
    ErrorCode = 0;
    // One key per call, passed with each log line, ties together the request, its tries and the
    // answer.
    const QString key = NewGuidHex();
    const auto debug = [&](const QString& line) {
        Log().AddLog(ltDebug, MaskSecrets(line, FOptions.Secrets), key);
    };
    const auto error = [&](const QString& line) {
        Log().AddLog(ltError, MaskSecrets(line, FOptions.Secrets), key);
    };
    debug(Format(QStringLiteral("Final TQorSoapClient.SendRequest - %s."), key));
    debug(Format(QStringLiteral("ReturnStream: %s."), BoolToTrueFalse(ReturnStream)));

    // Both checks come before any network traffic. An empty action is accepted only when the
    // options say the peer expects one.
    QorAssert(!FServerAddress.isEmpty(), QStringLiteral("ServerAddress not set."));
    QorAssert(!FSoapAction.isEmpty() || FOptions.EmptySoapAction, QStringLiteral("SoapAction not set."));
    debug(Format(QStringLiteral("Sending to ServerAddress: %s"), FServerAddress));
    debug(Format(QStringLiteral("SoapAction: %s"), FSoapAction));
    // The boundary alone switches to MTOM; a file name without a boundary is ignored.
    const bool mtom = !FMIMEBoundary.isEmpty();
    debug(mtom ? Format(QStringLiteral("MIMEBoundary: %s"), FMIMEBoundary)
               : QStringLiteral("MIMEBoundary is empty."));

    QList<QByteArray> headers{"Cache-Control: no-cache"};
    // SOAP 1.2 carries the action inside the content type and has no SOAPAction header. The
    // version text must match exactly; any other value is sent as SOAP 1.1.
    if (FSoapVersion == QLatin1String("soap 1.2")) {
        headers << "Content-Type: application/soap+xml; charset=UTF-8; action=\"" + FSoapAction.toUtf8() +
                       '"';
    } else {
        if (mtom)
            headers << "Content-Type: Multipart/Related; boundary=\"" + FMIMEBoundary.toUtf8() +
                           "\"; type=\"application/xop+xml\"; start=\"" + QByteArray(SoapMtomRootContentID) +
                           "\"; start-info=\"text/xml\"";
        else
            headers << "Content-Type: text/xml; charset=UTF-8";
        // The quotes are written even around an empty action, so the peer then receives "" as the
        // header's value.
        headers << "SOAPAction: \"" + FSoapAction.toUtf8() + '"';
    }

    if (FServerAddress.toLower().startsWith(QLatin1String("https://"))) {
        debug(QStringLiteral("connecting IO handler"));
        const QString version = TlsLibraryVersion();
        if (version.isEmpty())
            throw ETlsSetupError(QStringLiteral("Could not load Open SSL libraries"));
        debug(Format(QStringLiteral("Forcing OpenSSL version: %s"), version));
    }

    THttpBody body;
    // The log line below is made from these converted bytes and not from Request, so apart from
    // masking it shows the line ends as sent.
    body.Head = RequestBody(Request);
    debug(Format(QStringLiteral("Message to send%s - %s:%s%s"),
                 mtom ? QStringLiteral(" (without attachment)") : QString(), key, QStringLiteral("\n"),
                 QString::fromUtf8(body.Head)));
    if (mtom) {
        body.File = FFileName;
        debug(Format(QStringLiteral("Attached file \"%s\". Not logging contents. Size: %d."), FFileName,
                     QFileInfo(FFileName).size()));
        // The closing delimiter must start on a new line, and the file's bytes need not end in
        // one, so the line break is sent as part of the delimiter.
        body.Tail = "\r\n--" + FMIMEBoundary.toUtf8() + "--\r\n";
    }

    QString answerText;
    // Zero or a negative number of tries still gives one post.
    const int tries = std::max(1, FOptions.Tries);
    THttpPostOptions post;
    post.MaxRedirects = FOptions.MaxRedirects;
    // Each round ends in one of three ways: success leaves the loop, a final failure leaves it or
    // raises, anything else pauses and goes round again. With three tries, the statuses 503, 503
    // and 200 cost two pauses and end with ErrorCode 0.
    for (int attempt = 1; attempt <= tries; ++attempt) {
        debug(Format(QStringLiteral("Sending request (%d) - %s"), attempt, key));
        THttpAnswer answer;
        try {
            answer = HttpPost(FServerAddress, headers, body, post);
        } catch (const EHttpTransportError& e) {
            error(QStringLiteral("Exception: ") + e.Message());
            // A create call that went out whole may have been carried out: never twice.
            if (attempt == tries || e.Final() || (FOptions.CreatesSomething && e.SentWhole()))
                throw;
            QThread::msleep(SoapPauseMs);
            continue;
        }
        if (answer.Status >= 200 && answer.Status < 300) {
            // Wipes what an earlier failed try left behind, since callers judge the outcome by
            // ErrorCode.
            ErrorCode = 0;
            ErrorMessage.clear();
            if (ReturnStream) {
                auto stream = std::make_unique<QBuffer>();
                // The data must be set before the buffer is opened: QBuffer ignores setData on an
                // open buffer.
                stream->setData(answer.Body);
                stream->open(QIODevice::ReadOnly);
                *ResponseStream = std::move(stream);
                debug(Format(QStringLiteral("Answer - %s:%s%s"), key, QStringLiteral("\n"),
                             Format(QStringLiteral("Received stream of size %d. Not logging content."),
                                    qint64(answer.Body.size()))));
            } else {
                answerText = DecodeAnswer(answer);
                debug(Format(QStringLiteral("Answer - %s:%s%s"), key, QStringLiteral("\n"), answerText));
            }
            break;
        }
        // An HTTP error does not raise here; the status and the decoded body go to the caller, who
        // decides. A redirect that was not followed lands here as well.
        ErrorCode = int(answer.Status);
        ErrorMessage = DecodeAnswer(answer);
        error(Format(QStringLiteral("HTTP error %d: %s%s%s"), ErrorCode,
                     QString::fromLatin1(answer.StatusLine), QStringLiteral("\n"), ErrorMessage));
        if ((IsFinalStatus(answer.Status) && !FOptions.RetryEveryStatus) || attempt == tries)
            break;
        QThread::msleep(SoapPauseMs);
    }
    return answerText;
}

// Shared path of the two plain calls. The client lives for this one call, so no address, action or
// secret carries over to the next.
QString TQorSoapClient::SimplySend(const QString& ServerAddress, const QString& SoapAction,
                                   const QString& SoapMessage, bool ReturnStream,
                                   std::unique_ptr<QBuffer>* ResponseStream, const TSoapSendOptions& Options)
{
    Log().AddLog(ltDebug,
                 QStringLiteral("TQorSoapClient.SimplySendRequest(ServerAddress, SoapAction, SoapMessage, "
                                "ReturnStream, ResponseStream): String"));
    int code = 0;
    QString message;
    QString answer;
    {
        TQorSoapClient client;
        client.SetServerAddress(ServerAddress);
        client.SetSoapAction(SoapAction);
        client.SetOptions(Options);
        if (ReturnStream)
            client.SendRequest(SoapMessage, *ResponseStream, code, message);
        else
            answer = client.SendRequest(SoapMessage, code, message);
    }
    // The exception text is the body of the error answer alone; the status number is found only in
    // the log.
    if (code > 0)
        throw Exception(message);
    return answer;
}

QString TQorSoapClient::SimplySendRequest(const QString& ServerAddress, const QString& SoapAction,
                                          const QString& SoapMessage, const TSoapSendOptions& Options)
{
    Log().AddLog(
        ltDebug,
        QStringLiteral("TQorSoapClient.SimplySendRequest(ServerAddress, SoapAction, SoapMessage): String"));
    CheckSoapMessageXML(SoapMessage);
    return SimplySend(ServerAddress, SoapAction, SoapMessage, false, nullptr, Options);
}

void TQorSoapClient::SimplySendRequest(const QString& ServerAddress, const QString& SoapAction,
                                       const QString& SoapMessage, std::unique_ptr<QBuffer>& ResponseStream,
                                       const TSoapSendOptions& Options)
{
    Log().AddLog(
        ltDebug,
        QStringLiteral(
            "TQorSoapClient.SimplySendRequest(ServerAddress, SoapAction, SoapMessage, ResponseStream)"));
    SimplySend(ServerAddress, SoapAction, SoapMessage, true, &ResponseStream, Options);
}

// MIMEBoundary must not be empty: without it the client would post the text as plain SOAP and
// leave the file out. SoapMessage is multipart text and not a single XML document, so the XML
// check of the plain call does not apply.
QString TQorSoapClient::SimplySendMtomRequest(const QString& ServerAddress, const QString& SoapAction,
                                              const QString& SoapMessage, const QString& MIMEBoundary,
                                              const QString& FileName, const TSoapSendOptions& Options)
{
    Log().AddLog(ltDebug, QStringLiteral("TQorSoapClient.SimplySendMtomRequest(ServerAddress, SoapAction, "
                                         "SoapMessage, MIMEBoundary, FileName): String"));
    int code = 0;
    QString message;
    QString answer;
    {
        TQorSoapClient client;
        client.SetServerAddress(ServerAddress);
        client.SetSoapAction(SoapAction);
        client.SetMIMEBoundary(MIMEBoundary);
        client.SetFileName(FileName);
        client.SetOptions(Options);
        answer = client.SendRequest(SoapMessage, code, message);
    }
    if (code > 0)
        throw Exception(Format(QStringLiteral("Error %d: %s"), code, message));
    return answer;
}
