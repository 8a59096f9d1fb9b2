/*
 * Wraps a request and its settings in a SOAP envelope, posts it through the inherited SendRequest
 * and unpacks the answer into Reply and Success. Success holds failure text in spite of its name:
 * empty means the call went well, and anything else ends in an exception. The message name and its
 * namespace must be set before a call, because they form the element that carries the request. A
 * failure reported by the transport and one reported in the answer come together in Success, so
 * one piece of code at the end raises both.
 */
#include "desk/couplings/clients/uCallQorSoapService.h"

#include "common/Exception.h"
#include "common/qorlib.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "desk/couplings/clients/uYolXmlLib.h"

namespace {

// Base64 is pure ASCII, so fromLatin1 loses nothing, and the result needs no XML escaping whatever
// the text holds.
QString Base64OfUtf8(const QString& Text)
{
    return QString::fromLatin1(Text.toUtf8().toBase64());
}

void Debug(const QString& Line)
{
    Log().AddLog(ltDebug, Line);
}

} // namespace

// The empty Action makes BuildEnvelope leave out the action element altogether instead of sending
// it empty.
void TCallQorSoapService::CallService(const QString& Request, const QString& Settings, QString& Reply,
                                      QString& Success)
{
    CallService(Request, QString(), Settings, Reply, Success);
}

QString TCallQorSoapService::BuildEnvelope(const QString& Request, const QString& Action,
                                           const QString& Settings) const
{
    const QString crlf = QStringLiteral("\r\n");
    QString e;
    e += QStringLiteral("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">") + crlf;
    e += QStringLiteral("  <s:Header />") + crlf;
    e += QStringLiteral("  <s:Body xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">") +
         crlf;
    // The namespace is declared as the default one, so settings, message and action below fall in
    // it without a prefix.
    e += QStringLiteral("    <") + FMessageName + QStringLiteral(" xmlns=\"") + XMLEscape(FMessageNameSpace) +
         QStringLiteral("\">") + crlf;
    e += QStringLiteral("      <settings>") + Base64OfUtf8(Settings) + QStringLiteral("</settings>") + crlf;
    e += QStringLiteral("      <message>") + Base64OfUtf8(Request) + QStringLiteral("</message>") + crlf;
    if (!Action.isEmpty())
        e += QStringLiteral("      <action>") + Action + QStringLiteral("</action>") + crlf;
    e += QStringLiteral("    </") + FMessageName + QStringLiteral(">") + crlf;
    e += QStringLiteral("  </s:Body>") + crlf;
    e += QStringLiteral("</s:Envelope>");
    return e;
}

void TCallQorSoapService::CallService(const QString& Request, const QString& Action, const QString& Settings,
                                      QString& Reply, QString& Success)
{
    // Cleared before the first check, so a call that throws early leaves no values of a previous
    // call behind.
    Reply.clear();
    Success.clear();
    Debug(QStringLiteral("Roep QorSoapService aan"));
    if (FMessageName.isEmpty())
        throw Exception(QStringLiteral("MessageName not set."));
    if (FMessageNameSpace.isEmpty())
        throw Exception(QStringLiteral("MessageNameSpace not set."));
    Debug(Format(QStringLiteral("MessageName: %s"), FMessageName));
    Debug(Format(QStringLiteral("MessageNameSpace: %s"), FMessageNameSpace));
    Debug(QStringLiteral("Fabriceer request."));
    const QString envelope = BuildEnvelope(Request, Action, Settings);
    Debug(QStringLiteral("Request:") + envelope);

    int code = 0;
    QString message;
    const QString answer = SendRequest(envelope, code, message);
    if (code < 1) {
        Debug(QStringLiteral("Enter ExtractInfo."));
        // An answer that is no XML or has no ResponseMessage would pass for an empty success.
        const TXmlDocPtr doc = ParseYolXml(answer);
        if (!doc)
            throw Exception(QStringLiteral("Het antwoord van de QorSoapService is geen XML."));
        if (!SelectFirstNode(doc.get(), QStringLiteral("//*[local-name()='ResponseMessage']")))
            throw Exception(QStringLiteral("Het antwoord van de QorSoapService bevat geen ResponseMessage."));
        GetNodeBase64Text(
            SelectFirstNode(doc.get(),
                            QStringLiteral("//*[local-name()='ResponseMessage']/*[local-name()='message']")),
            Reply);
        GetNodeBase64Text(
            SelectFirstNode(doc.get(),
                            QStringLiteral("//*[local-name()='ResponseMessage']/*[local-name()='succes']")),
            Success);
        Debug(QStringLiteral("Extracted message:"));
        Debug(Reply);
        Debug(QStringLiteral("Extracted succes:"));
        Debug(Success);
    } else {
        // The transport's text takes the place of the broker's failure text and goes through the
        // same fault lookup below.
        Success = message;
    }
    if (Success.isEmpty())
        return;
    // A Success of "<fault><msg>X</msg></fault>" raises X; one that is no XML, or has no msg text,
    // is raised whole. Reply and Success keep their contents when this throws.
    QString fault;
    if (const TXmlDocPtr doc = ParseYolXml(Success))
        fault = YolNodeText(
            SelectFirstNode(doc.get(), QStringLiteral("//*[local-name()='fault']/*[local-name()='msg']")));
    throw Exception(fault.isEmpty() ? Success : fault);
}
