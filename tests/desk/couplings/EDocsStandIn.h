// A stand-in of eDocs and the case store's number service that keeps cases and documents in
// memory, on the local test server (the upload screen's tests and the benchmark).
#pragma once

#include "tests/support/TestHttpServer.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <mutex>

namespace testsupport {

// Answers the client's SOAP requests from memory, so that a document registered in one request can
// be listed, read and updated in later ones. The constructor installs Handle on the test server;
// it picks the operation from the SOAPAction header and reads the fields by cutting text out of
// the body, without an XML parser. Tests steer and inspect the same maps through the public
// methods, and one mutex guards both sides. The server's handler points to this object, so it must
// stay alive for as long as requests can arrive.
class EDocsStandIn {
public:
    // Holds the newest content only; Versies counts how many there have been. The last three
    // fields are filled by a registration through the server and stay empty for a document put in
    // with AddDocument.
    struct Document {
        QString Zaak;
        QString Naam;
        QByteArray Inhoud;
        int Versies = 1;
        QString Type, Vertrouwelijkheid, Omschrijving; // as registered
    };

    explicit EDocsStandIn(TestHttpServer& Server)
    {
        Server.SetHandler([this](const HttpRequest& r) { return Handle(r); });
    }

    // Registrations of files with these names answer 500.
    void Weiger(const QString& Bestand)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FWeiger.insert(Bestand);
    }
    // A document put in the case by another way (scanned post); answers its id.
    QString AddDocument(const QString& Zaak, const QString& Naam, const QByteArray& Inhoud)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // Documents are not removed, so the size plus one is a free number. Registrations through
        // the server use the same rule and share the series.
        const QString id = QStringLiteral("ED-%1").arg(FDocumenten.size() + 1);
        Document d;
        d.Zaak = Zaak;
        d.Naam = Naam;
        d.Inhoud = Inhoud;
        FDocumenten.insert(id, d);
        return id;
    }
    // Lists of a case's documents answer a fault.
    void WeigerLijst(bool Weiger)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FWeigerLijst = Weiger;
    }
    QMap<QString, Document> Documenten() const
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FDocumenten;
    }
    QStringList Zaken() const
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FZaken;
    }
    // Counts the requests received for an operation, including those answered with a fault; an
    // operation that was not called gives 0.
    int Aantal(const QString& Operatie) const
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FAantal.value(Operatie);
    }

    // Returns the text between the first Begin and the next Eind. With "<a>x</a>" and the marks
    // "<a>" and "</a>", b is 0 and e is 4, so one byte from position 3 is taken: "x". A missing
    // mark gives the same empty result as an empty element. XML escapes are left as they are.
    static QByteArray Tussen(const QByteArray& Tekst, const QByteArray& Begin, const QByteArray& Eind)
    {
        const qsizetype b = Tekst.indexOf(Begin);
        if (b < 0)
            return {};
        const qsizetype e = Tekst.indexOf(Eind, b + Begin.size());
        return e < 0 ? QByteArray() : Tekst.mid(b + Begin.size(), e - b - Begin.size());
    }

private:
    static QByteArray Envelope(const QByteArray& Body)
    {
        return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" + Body +
               "</s:Body></s:Envelope>";
    }

    HttpReply Handle(const HttpRequest& r)
    {
        // Held for the whole request, so requests are handled one at a time. The mutex is not
        // recursive: calling a public method that locks from here would hang.
        std::lock_guard<std::mutex> lock(FMutex);
        const QByteArray actie = r.Header("SOAPAction");
        // Takes what follows the last slash and drops the quotes around the header value. Without
        // a slash lastIndexOf gives -1, and the whole value is used.
        const QByteArray operatie = actie.mid(actie.lastIndexOf('/') + 1).replace('"', "");
        ++FAantal[QString::fromLatin1(operatie)];
        if (operatie == "nieuwZaaknummer")
            return {200, "<a><b:zaaknummerResponse xmlns:b=\"urn:n\">YOL.2026." +
                             QByteArray::number(++FNummer) + "</b:zaaknummerResponse></a>"};
        if (operatie == "zaakRegistreren") {
            FZaken << QString::fromUtf8(Tussen(r.Body, "<zaakIdentificatie>", "</zaakIdentificatie>"));
            return {200, Envelope("<r:zaakRegistrerenResponse xmlns:r=\"urn:d\"/>")};
        }
        if (operatie == "documentRegistreren") {
            Document d;
            d.Naam = QString::fromUtf8(Tussen(r.Body, "bestandnaam=\"", "\""));
            d.Zaak = QString::fromUtf8(Tussen(r.Body, "<zaakIdentificatie>", "</zaakIdentificatie>"));
            d.Type = QString::fromUtf8(
                Tussen(r.Body, "<documentTypeIdentificatie>", "</documentTypeIdentificatie>"));
            d.Vertrouwelijkheid = QString::fromUtf8(
                Tussen(r.Body, "<documentVertrouwelijkheid>", "</documentVertrouwelijkheid>"));
            d.Omschrijving =
                QString::fromUtf8(Tussen(r.Body, "<documentOmschrijving>", "</documentOmschrijving>"));
            // Refused before anything is stored, so no id is used up. The name is compared as it
            // stands in the XML, with "&" still written as "&amp;".
            if (FWeiger.contains(d.Naam))
                return {500, Envelope("<s:Fault><faultstring>geweigerd</faultstring></s:Fault>")};
            // The bytes start after the empty line that closes the file part's headers, hence the
            // 4 for "\r\n\r\n". They end at the last "\r\n--" of the body, not the first, so a
            // file that contains such a sequence itself stays whole.
            const qsizetype deel = r.Body.indexOf("Content-Transfer-Encoding: binary");
            const qsizetype begin = r.Body.indexOf("\r\n\r\n", deel) + 4;
            const qsizetype eind = r.Body.lastIndexOf("\r\n--");
            d.Inhoud = r.Body.mid(begin, eind - begin);
            const QString id = QStringLiteral("ED-%1").arg(FDocumenten.size() + 1);
            FDocumenten.insert(id, d);
            return {200,
                    Envelope("<r:documentRegistrerenResponse xmlns:r=\"urn:d\"><r:documentIdentificatie>" +
                             id.toUtf8() + "</r:documentIdentificatie></r:documentRegistrerenResponse>")};
        }
        if (operatie == "zaakDocumentenOpvragen") {
            if (FWeigerLijst)
                return {500,
                        Envelope("<s:Fault><faultstring>lijst niet beschikbaar</faultstring></s:Fault>")};
            const QString zaak =
                QString::fromUtf8(Tussen(r.Body, "<zaakIdentificatie>", "</zaakIdentificatie>"));
            // The limit counts down for documents of this case only. A request without a limit
            // reads as 0 and gets an empty list. The map runs in text order of the ids, so ED-10
            // comes before ED-2.
            int ruimte = Tussen(r.Body, "<maximumAantal>", "</maximumAantal>").toInt();
            QByteArray lijst;
            for (auto d = FDocumenten.cbegin(); d != FDocumenten.cend() && ruimte > 0; ++d)
                if (d->Zaak == zaak) {
                    --ruimte;
                    lijst += "<r:document><r:documentIdentificatie>" + d.key().toUtf8() +
                             "</r:documentIdentificatie><r:zaakIdentificatie>" + zaak.toUtf8() +
                             "</r:zaakIdentificatie></r:document>";
                }
            return {200, Envelope("<r:zaakDocumentenOpvragenResponse xmlns:r=\"urn:d\">" + lijst +
                                  "</r:zaakDocumentenOpvragenResponse>")};
        }
        // The operations from here on concern one existing document. An unknown id is answered
        // before the operation is looked at, so an unknown operation needs a valid id to reach the
        // last fault.
        const QString id =
            QString::fromUtf8(Tussen(r.Body, "<documentIdentificatie>", "</documentIdentificatie>"));
        const auto d = FDocumenten.find(id);
        if (d == FDocumenten.end())
            return {500, Envelope("<s:Fault><faultstring>onbekend document</faultstring></s:Fault>")};
        if (operatie == "documentOpvragen") {
            QByteArray versies;
            // Numbers the versions from 1 up to the current count, so the highest one is the
            // newest.
            for (int v = 1; v <= d->Versies; ++v)
                versies += "<r:v>" + QByteArray::number(v) + "</r:v>";
            return {
                200,
                Envelope("<r:documentOpvragenResponse xmlns:r=\"urn:d\"><r:documentVersieIdentificatieList>" +
                         versies +
                         "</r:documentVersieIdentificatieList><r:document><r:documentIdentificatie>" +
                         id.toUtf8() + "</r:documentIdentificatie><r:zaakIdentificatie>" + d->Zaak.toUtf8() +
                         "</r:zaakIdentificatie></r:document></r:documentOpvragenResponse>")};
        }
        if (operatie == "documentVersieOpvragen") {
            // A name without an extension of its own ("..") is sent as a PDF.
            const qsizetype punt = d->Naam.lastIndexOf(u'.');
            const QString ext =
                punt < 0 || punt + 1 == d->Naam.size() ? QStringLiteral(".pdf") : d->Naam.mid(punt);
            // Sends the newest content whichever version was asked for. The content type is the
            // extension with its dot, a form that ContentTypeExtension accepts.
            return {
                200,
                Envelope("<r:documentVersieOpvragenResponse xmlns:r=\"urn:d\" "
                         "xmlns:m=\"http://www.w3.org/2005/05/xmlmime\"><r:documentInhoud bestandnaam=\"" +
                         d->Naam.toUtf8() + "\" m:contentType=\"" + ext.toUtf8() + "\">" +
                         d->Inhoud.toBase64() + "</r:documentInhoud></r:documentVersieOpvragenResponse>")};
        }
        if (operatie == "documentVersieToevoegen") {
            // The outer cut leaves the rest of the opening tag plus the base64, for instance `
            // a="b">QUI=`. The added "<" gives the inner cut its end mark, so it takes "QUI=",
            // which decodes to "AB".
            d->Inhoud = QByteArray::fromBase64(
                Tussen(Tussen(r.Body, "<documentInhoud", "</documentInhoud>") + "<", ">", "<"));
            ++d->Versies;
            return {200, Envelope("<r:documentVersieToevoegenResponse xmlns:r=\"urn:d\"/>")};
        }
        return {500, Envelope("<s:Fault><faultstring>onbekende operatie</faultstring></s:Fault>")};
    }

    // Mutable so that the const readers can lock it as well.
    mutable std::mutex FMutex;
    QMap<QString, Document> FDocumenten;
    QStringList FZaken;
    QSet<QString> FWeiger;
    QMap<QString, int> FAantal;
    int FNummer = 0;
    bool FWeigerLijst = false;
};

} // namespace testsupport
