// The one HTTP channel for SOAP to outside services: posts a ready-made SOAP 1.1, SOAP 1.2
// or MTOM message, retries a failed post and hands back the answer with an error code.
#pragma once

#include <QBuffer>
#include <QString>
#include <QStringList>
#include <memory>

// The root part's content id of every MTOM message; the MTOM callers write it as the
// Content-ID of their root part.
inline constexpr const char* SoapMtomRootContentID = "<content@jovik.local>";

// What a class operation's caller may add to a post.
struct TSoapSendOptions {
    // The call creates something at the peer: a request that went out whole and then got no
    // answer is not sent again, so nothing is made twice.
    bool CreatesSomething = false;
    // Credentials the message carries; the log shows them masked.
    QStringList Secrets;
    // The peer expects an empty SOAP action (sent as ""); otherwise an empty one is a fault.
    bool EmptySoapAction = false;
    // Posts tried before a transport failure is raised.
    int Tries = 3;
    // An HTTP error status counts as a failed try, 400, 404 and 500 too (a peer whose own
    // client asks again on any error).
    bool RetryEveryStatus = false;
    // Redirects followed, the POST kept (0: a redirect is an answer like any other).
    int MaxRedirects = 0;
};

class TQorSoapClient {
public:
    TQorSoapClient();
    // The folder of the TLS libraries is libcurl's own here; the TLS library is checked at once.
    explicit TQorSoapClient(const QString& OpenSSLLibraryPath);
    virtual ~TQorSoapClient();
    TQorSoapClient(const TQorSoapClient&) = delete;
    TQorSoapClient& operator=(const TQorSoapClient&) = delete;

    const QString& ServerAddress() const { return FServerAddress; }
    void SetServerAddress(const QString& Value) { FServerAddress = Value; }
    const QString& SoapAction() const { return FSoapAction; }
    void SetSoapAction(const QString& Value) { FSoapAction = Value; }
    const QString& MIMEBoundary() const { return FMIMEBoundary; }
    void SetMIMEBoundary(const QString& Value) { FMIMEBoundary = Value; }
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& Value) { FFileName = Value; }
    const QString& SoapVersion() const { return FSoapVersion; }
    void SetSoapVersion(const QString& Value) { FSoapVersion = Value; }
    const TSoapSendOptions& Options() const { return FOptions; }
    void SetOptions(const TSoapSendOptions& Value) { FOptions = Value; }

    // ErrorCode 0 when the last try succeeded, else the HTTP status with its body in
    // ErrorMessage. Transport failures raise after the options' tries (three).
    QString SendRequest(const QString& Request, int& ErrorCode, QString& ErrorMessage);
    // The answer undecoded, in a new stream at position 0; left empty when no try succeeded.
    void SendRequest(const QString& Request, std::unique_ptr<QBuffer>& ResponseStream, int& ErrorCode,
                     QString& ErrorMessage);

    // Checks the message is well-formed XML, sends it (SOAP 1.1) and raises the error body
    // as its message on an HTTP error status.
    static QString SimplySendRequest(const QString& ServerAddress, const QString& SoapAction,
                                     const QString& SoapMessage, const TSoapSendOptions& Options = {});
    static void SimplySendRequest(const QString& ServerAddress, const QString& SoapAction,
                                  const QString& SoapMessage, std::unique_ptr<QBuffer>& ResponseStream,
                                  const TSoapSendOptions& Options = {});
    // Request holds everything up to the attachment's bytes; the transport adds the file and the
    // closing delimiter. Raises "Error %d: %s" on an HTTP error status.
    static QString SimplySendMtomRequest(const QString& ServerAddress, const QString& SoapAction,
                                         const QString& SoapMessage, const QString& MIMEBoundary,
                                         const QString& FileName, const TSoapSendOptions& Options = {});

    // The request text as it goes out: every line ended by CR LF, UTF-8 without byte-order mark.
    static QByteArray RequestBody(const QString& Request);
    // The text with the content of every password element (Password, wachtwoord, any prefix)
    // masked, and every secret in it, raw or XML-escaped in any of the usual ways.
    static QString MaskSecrets(const QString& Text, const QStringList& Secrets);

private:
    QString Send(const QString& Request, bool ReturnStream, std::unique_ptr<QBuffer>* ResponseStream,
                 int& ErrorCode, QString& ErrorMessage);
    static QString SimplySend(const QString& ServerAddress, const QString& SoapAction,
                              const QString& SoapMessage, bool ReturnStream,
                              std::unique_ptr<QBuffer>* ResponseStream, const TSoapSendOptions& Options);

    QString FServerAddress;
    QString FSoapAction;
    QString FMIMEBoundary;
    QString FFileName;
    QString FSoapVersion = QStringLiteral("soap 1.1");
    TSoapSendOptions FOptions;
};
