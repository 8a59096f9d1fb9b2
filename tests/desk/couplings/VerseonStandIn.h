// A Verseon peer for the tests: keeps cases and documents as the six operations change them,
// answering on the stand-in HTTP server's thread.
#pragma once

#include "common/qorxmllib.h"
#include "desk/couplings/clients/uYolXmlLib.h"
#include "tests/support/TestHttpServer.h"

#include <QMap>
#include <QString>
#include <mutex>

namespace testsupport {

// Requests arrive on the server's thread while the test reads and fills the same maps, so every
// public method and Answer take FMutex. Each operation changes the maps the way its message asks,
// which lets a test check the effect of a call and not just its text.
class VerseonStandIn {
public:
    struct Zaak {
        QString Naam;
        // The status of a case until a WijzigZaak message sets another one.
        QString Status = QStringLiteral("In behandeling");
        QStringList Documenten; // keys
    };
    struct Document {
        QString Zaak;
        QString Naam;
        QByteArray Inhoud; // Base64 as received
    };

    explicit VerseonStandIn(TestHttpServer& Server)
    {
        // The handler keeps a pointer to this object, so the peer must stay alive, and at the same
        // address, as long as requests can come in. Constructing it replaces the handler the
        // server had.
        Server.SetHandler([this](const HttpRequest& R) { return Answer(R); });
    }

    // A document the peer already holds (scanned post, say).
    void AddDocument(const QString& ZaakKey, const QString& Key, const QString& Naam,
                     const QByteArray& Inhoud)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // A case key that is not known yet gets its case here, without a name. The contents are
        // encoded below so that documents put in this way look the same as uploaded ones.
        FZaken[ZaakKey].Documenten << Key;
        FDocumenten[Key] = {ZaakKey, Naam, Inhoud.toBase64()};
    }
    QMap<QString, Zaak> Zaken() const
    {
        // Returns a copy made under the lock, so the test can look through it while the server
        // thread goes on.
        std::lock_guard<std::mutex> lock(FMutex);
        return FZaken;
    }
    QMap<QString, Document> Documenten() const
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FDocumenten;
    }
    // Answers OpvragenDocument with this body instead (a truncated or hostile answer).
    void SetDocumentAntwoord(const QByteArray& Body)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // Holds for every later OpvragenDocument, whichever key is asked for, until an empty body
        // is set.
        FDocumentAntwoord = Body;
    }

private:
    // Inner is put in as it is, so callers escape any free text in it. Both values go into one arg
    // call, which fills them in a single pass: a percent sign with a digit inside Inner is then
    // not taken for a placeholder.
    static QByteArray Wrap(const QString& Operatie, const QString& Inner)
    {
        return (QStringLiteral(
                    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><%1Response "
                    "xmlns=\"http://www.verseon.nl/verseon/via/webservice/2009\"><%1Result>%2</%1Result>"
                    "</%1Response></s:Body></s:Envelope>")
                    .arg(Operatie, Inner))
            .toUtf8();
    }
    // Finds the element by local name anywhere in the message, so namespaces and nesting are not
    // checked here; the expected files do that.
    static QString Text(xmlDocPtr Doc, const char* Name)
    {
        QString t;
        GetNodeTextQry(Doc, QStringLiteral("//*[local-name()='%1']").arg(QString::fromLatin1(Name)), t);
        return t;
    }

    HttpReply Answer(const HttpRequest& R)
    {
        // Held for the whole answer, so a test sees an operation either completely done or not at
        // all.
        std::lock_guard<std::mutex> lock(FMutex);
        // A quoted header ending in /2009/BewaarZaak loses its quotes, and the part after the last
        // slash, BewaarZaak, picks the branch below.
        const QString action = QString::fromUtf8(R.Header("SOAPAction")).remove(u'"');
        const QString op = action.section(u'/', -1);
        TXmlDocPtr doc = ParseYolXml(QString::fromUtf8(R.Body));
        HttpReply reply;
        if (!doc) {
            reply.Status = 400;
            return reply;
        }
        if (op == QLatin1String("BewaarZaak")) {
            // Cases and documents share one counter. The first upload to a new case gives VZ-1 and
            // then VD-2, so keys are unique across both kinds and the same in every run.
            const QString key = QStringLiteral("VZ-%1").arg(++FTeller);
            FZaken[key].Naam = Text(doc.get(), "NAWVolledigeNaam");
            reply.Body = Wrap(op, QStringLiteral("<EDMSIdentificatie>%1</EDMSIdentificatie>").arg(key));
        } else if (op == QLatin1String("BewaarDocument")) {
            // In this message DocKenmerkProduct holds the key of the case; in WijzigDocument below
            // the same element holds the key of the document.
            const QString zaak = Text(doc.get(), "DocKenmerkProduct");
            const QString key = QStringLiteral("VD-%1").arg(++FTeller);
            FZaken[zaak].Documenten << key;
            // The name is made from the new key and not taken from the message. The contents stay
            // Base64, which is plain ASCII, so toLatin1 loses nothing.
            FDocumenten[key] = {zaak, key + QStringLiteral(".txt"), Text(doc.get(), "FileData").toLatin1()};
            reply.Body = Wrap(op, QStringLiteral("<Productkenmerk>%1</Productkenmerk>").arg(key));
        } else if (op == QLatin1String("WijzigDocument")) {
            // Only the contents change; the name and the case of a known document stay as they
            // were.
            FDocumenten[Text(doc.get(), "DocKenmerkProduct")].Inhoud = Text(doc.get(), "FileData").toLatin1();
            reply.Body = Wrap(op, QString());
        } else if (op == QLatin1String("WijzigZaak")) {
            FZaken[Text(doc.get(), "EDMSIdentificatie")].Status = Text(doc.get(), "ProductStatus");
            reply.Body = Wrap(op, QString());
        } else if (op == QLatin1String("OpvragenZaak")) {
            QString docs;
            // An unknown case key gives an empty case through value(), so the answer is an empty
            // list and not an error, and no case is added.
            for (const QString& k : FZaken.value(Text(doc.get(), "EDMSIdentificatie")).Documenten)
                docs += QStringLiteral("<Document><Productkenmerk>%1</Productkenmerk><ProductOmschrijving>%2"
                                       "</ProductOmschrijving></Document>")
                            .arg(k, XMLEscapeText(FDocumenten.value(k).Naam));
            reply.Body = Wrap(op, QStringLiteral("<RolDocumenten>%1</RolDocumenten>").arg(docs));
        } else if (op == QLatin1String("OpvragenDocument")) {
            if (!FDocumentAntwoord.isEmpty())
                reply.Body = FDocumentAntwoord;
            else {
                // No document under this key gives a ProductBestand without FileData, which is how
                // the client learns that there is nothing to fetch.
                const auto it = FDocumenten.constFind(Text(doc.get(), "registratieKenmerk"));
                reply.Body =
                    Wrap(op, it == FDocumenten.constEnd()
                                 ? QStringLiteral("<ProductBestand/>")
                                 : QStringLiteral("<ProductBestand><FileData>%1</FileData></ProductBestand>")
                                       .arg(QString::fromLatin1(it->Inhoud)));
            }
        } else
            reply.Status = 404;
        return reply;
    }

    // Mutable so that the const getters can lock it too.
    mutable std::mutex FMutex;
    QMap<QString, Zaak> FZaken;
    QMap<QString, Document> FDocumenten;
    QByteArray FDocumentAntwoord;
    int FTeller = 0;
};

} // namespace testsupport
