// A stand-in of the broker's ReruRaz operation with Squit XO behind it, on the local test
// server: it decodes the Base64 settings and message of each call, records them with the
// call's path, SOAP action and namespace, and answers by the message's root element:
// dossiers and cases by key, other roots from set answers, faults as the broker writes them.
#pragma once

#include "common/qorxmllib.h"
#include "desk/couplings/clients/uYolXmlLib.h"
#include "tests/support/TestHttpServer.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <mutex>

namespace testsupport {

class SquitStandIn {
public:
    struct Call {
        QByteArray Path, SoapAction;
        QString MessageName, Namespace;
        QString Settings, Message, Root;
    };

    explicit SquitStandIn(TestHttpServer& Server)
    {
        Server.SetHandler([this](const HttpRequest& r) { return Handle(r); });
    }

    void SetDossier(int Key, const QString& Xml)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FDossiers[Key] = Xml;
    }
    // The case document answered to the one-case request for this key.
    void SetZaak(int Key, const QString& Xml)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FZaken[Key] = Xml;
    }
    // The reply text for requests of this root.
    void SetAnswer(const QString& Root, const QString& Reply)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FAnswers[Root] = Reply;
    }
    // The broker's failure for requests of this root ("<fault><msg>..</msg></fault>"); an
    // empty message takes it away.
    void SetFault(const QString& Root, const QString& Message)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        if (Message.isEmpty())
            FFaults.remove(Root);
        else
            FFaults[Root] = Message;
    }
    QList<Call> Calls() const
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FCalls;
    }
    QStringList Roots() const
    {
        QStringList roots;
        for (const Call& c : Calls())
            roots << c.Root;
        return roots;
    }

private:
    static QString Base64Field(xmlDocPtr Doc, const char* Name)
    {
        QString text;
        GetNodeBase64Text(
            SelectFirstNode(Doc, QStringLiteral("//*[local-name()='%1']").arg(QString::fromLatin1(Name))),
            text);
        return text;
    }

    HttpReply Handle(const HttpRequest& R)
    {
        Call c;
        c.Path = R.Head.split(' ').value(1);
        c.SoapAction = R.Header("SOAPAction");
        const TXmlDocPtr doc = ParseYolXml(QString::fromUtf8(R.Body));
        if (const xmlNodePtr body =
                SelectFirstNode(doc.get(), QStringLiteral("//*[local-name()='Body']/*"))) {
            c.MessageName = QString::fromUtf8(reinterpret_cast<const char*>(body->name));
            if (body->ns)
                c.Namespace = QString::fromUtf8(reinterpret_cast<const char*>(body->ns->href));
        }
        c.Settings = Base64Field(doc.get(), "settings");
        c.Message = Base64Field(doc.get(), "message");
        const TXmlDocPtr message = ParseYolXml(c.Message);
        const xmlNodePtr root = message ? xmlDocGetRootElement(message.get()) : nullptr;
        c.Root = root ? QString::fromUtf8(reinterpret_cast<const char*>(root->name)) : QString();

        QString reply = QStringLiteral("<antwoord/>");
        QString succes;
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FCalls << c;
            if (FFaults.contains(c.Root))
                succes = QStringLiteral("<fault><msg>") + XMLEscape(FFaults[c.Root]) +
                         QStringLiteral("</msg></fault>");
            else if (c.Root == QLatin1String("getLocatieDossier"))
                reply = FDossiers.value(
                    YolNodeText(SelectFirstNode(message.get(), QStringLiteral("//locatieDossierNr"))).toInt(),
                    reply);
            else if (c.Root == QLatin1String("getZakenLijst") &&
                     !YolNodeText(SelectFirstNode(message.get(), QStringLiteral("//sxoSleutel"))).isEmpty())
                reply = FZaken.value(
                    YolNodeText(SelectFirstNode(message.get(), QStringLiteral("//sxoSleutel"))).toInt(),
                    reply);
            else if (FAnswers.contains(c.Root))
                reply = FAnswers[c.Root];
        }
        return {200, "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                     "<CallMessageResponse xmlns=\"urn:rerurazservice\"><ResponseMessage><message>" +
                         reply.toUtf8().toBase64() + "</message><succes>" + succes.toUtf8().toBase64() +
                         "</succes></ResponseMessage></CallMessageResponse></s:Body></s:Envelope>"};
    }

    mutable std::mutex FMutex;
    QList<Call> FCalls;
    QMap<int, QString> FDossiers;
    QMap<int, QString> FZaken;
    QMap<QString, QString> FAnswers;
    QMap<QString, QString> FFaults;
};

} // namespace testsupport
