// A ZS-DMS peer for the tests that keeps documents per outside case: it answers the document
// list and the single-document question (La01), hands out document keys (Di02) and takes
// documents in (Lk01, answered with a Bv03 on the request's reference), on the stand-in HTTP
// server's thread.
#pragma once

#include "tests/support/TestHttpServer.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <mutex>

namespace testsupport {

// Plays the other side of the exchange by cutting the needed values out of the request text and
// pasting answers together, without an XML parser. The SOAPAction header picks the branch in
// Answer, and documents from AddDocument and from requests land in the same store, so a test can
// prepare a case, let the client add to it and read both back. Requests must use the literal
// prefixes ZKN and StUF to be understood. The handler and the test run on different threads, so
// the public methods that touch the store and Answer take FMutex first.
class ZsDmsStandIn {
public:
    // Inhoud holds the raw bytes; base64 exists just in the messages and is added or removed in
    // Answer.
    struct Document {
        QString Zaak;
        QString Naam;
        QByteArray Inhoud;
    };

    // The handler keeps a pointer to this object, so the object must live as long as the server
    // can still receive requests.
    explicit ZsDmsStandIn(TestHttpServer& Server)
    {
        Server.SetHandler([this](const HttpRequest& R) { return Answer(R); });
    }

    // Use a fresh Id per document: a repeated one replaces the entry in the map but is added to
    // the order again, and the list answer would show it twice.
    void AddDocument(const QString& Zaak, const QString& Id, const QString& Naam, const QByteArray& Inhoud)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FVolgorde << Id;
        FDocumenten[Id] = {Zaak, Naam, Inhoud};
    }
    // Returns a copy made under the lock, so the test can walk through it while new requests come
    // in.
    QMap<QString, Document> Documenten() const
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FDocumenten;
    }
    // The body of the last document taken in.
    QByteArray LaatsteToevoeging() const
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FToevoeging;
    }
    // Counts requests by operation name, including those answered with a fault. An operation that
    // was not called gives 0.
    int Aantal(const QString& Operatie) const
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FAantal.value(Operatie);
    }

private:
    // Returns the text between the first Begin and the first Eind after it. For "<a>x</a>" with
    // "<a>" and "</a>", b is 0 and e is 4, so one character from position 3 is taken: "x". A
    // missing marker gives an empty result, the same as empty content.
    static QByteArray Tussen(const QByteArray& Tekst, const QByteArray& Begin, const QByteArray& Eind)
    {
        const qsizetype b = Tekst.indexOf(Begin);
        if (b < 0)
            return {};
        const qsizetype e = Tekst.indexOf(Eind, b + Begin.size());
        return e < 0 ? QByteArray() : Tekst.mid(b + Begin.size(), e - b - Begin.size());
    }
    static QByteArray La01(const QByteArray& Antwoord)
    {
        return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><Z:zakLa01 "
               "xmlns:Z=\"http://www.egem.nl/StUF/sector/zkn/0310\" xmlns:S=\"http://www.egem.nl/StUF/"
               "StUF0301\" xmlns:x=\"http://www.w3.org/2005/05/xmlmime\"><Z:stuurgegevens><S:berichtcode>"
               "La01</S:berichtcode></Z:stuurgegevens><Z:parameters><S:indicatorVervolgvraag>false"
               "</S:indicatorVervolgvraag></Z:parameters><Z:antwoord>" +
               Antwoord + "</Z:antwoord></Z:zakLa01></s:Body></s:Envelope>";
    }
    static QByteArray Esc(const QString& T) { return T.toHtmlEscaped().toUtf8(); }

    HttpReply Answer(const HttpRequest& R)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        const QByteArray actie = R.Header("SOAPAction");
        // Keeps what follows the last slash and drops the quotes around the header value. Without
        // a slash, lastIndexOf gives -1 and the whole value is used.
        const QString operatie = QString::fromLatin1(actie.mid(actie.lastIndexOf('/') + 1)).remove(u'"');
        ++FAantal[operatie];
        // The opening marker leaves out the closing bracket so that attributes on the element do
        // not matter. Requests without such a block give an empty key.
        const QString sleutel = QString::fromUtf8(Tussen(Tussen(R.Body, "<ZKN:gelijk", "</ZKN:gelijk>"),
                                                         "<ZKN:identificatie>", "</ZKN:identificatie>"));
        // Hands out DOC-1, DOC-2 and so on, without storing anything; the document appears once it
        // is sent in.
        if (operatie == QLatin1String("genereerDocumentIdentificatie_Di02"))
            return {200, "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><Z:r "
                         "xmlns:Z=\"urn:z\"><Z:document><Z:identificatie>DOC-" +
                             QByteArray::number(++FTeller) +
                             "</Z:identificatie></Z:document></Z:r></s:Body></s:Envelope>"};
        if (operatie == QLatin1String("voegZaakdocumentToe_Lk01")) {
            FToevoeging = R.Body;
            const QByteArray object = Tussen(R.Body, "<ZKN:object", "</ZKN:object>");
            // Takes the first identificatie in the object, so the document's own must come before
            // the one of the related case.
            const QString id =
                QString::fromUtf8(Tussen(object, "<ZKN:identificatie>", "</ZKN:identificatie>"));
            const QByteArray relatie = Tussen(object, "<ZKN:isRelevantVoor", "</ZKN:isRelevantVoor>");
            FVolgorde << id;
            // The content is cut in two steps. The first leaves the rest of the opening tag in
            // front, such as ' a="b">QUJD'; the added "<" then serves as end marker, so the second
            // cut yields QUJD, which decodes to ABC.
            FDocumenten[id] = {
                QString::fromUtf8(Tussen(relatie, "<ZKN:identificatie>", "</ZKN:identificatie>")),
                QString::fromUtf8(Tussen(object, "StUF:bestandsnaam=\"", "\"")),
                QByteArray::fromBase64(
                    Tussen(Tussen(object, "<ZKN:inhoud", "</ZKN:inhoud>") + "<", ">", "<"))};
            // The sender compares this number with its own reference and rejects the answer if it
            // differs.
            const QByteArray ref = Tussen(R.Body, "<StUF:referentienummer>", "</StUF:referentienummer>");
            return {200,
                    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><Z:bv03 "
                    "xmlns:Z=\"http://www.egem.nl/StUF/sector/zkn/0310\" xmlns:S=\"http://www.egem.nl/StUF/"
                    "StUF0301\"><Z:stuurgegevens><S:berichtcode>Bv03</S:berichtcode><S:crossRefnummer>" +
                        ref + "</S:crossRefnummer></Z:stuurgegevens></Z:bv03></s:Body></s:Envelope>"};
        }
        if (operatie == QLatin1String("geefLijstZaakdocumenten_Lv01")) {
            // A case without documents still gets an object with its own id, which the client's
            // check on the received id needs.
            QByteArray lijst = "<Z:object><Z:identificatie>" + Esc(sleutel) + "</Z:identificatie>";
            for (const QString& id : std::as_const(FVolgorde))
                if (FDocumenten[id].Zaak == sleutel)
                    lijst += "<Z:heeftRelevant><Z:gerelateerde><Z:identificatie>" + Esc(id) +
                             "</Z:identificatie><Z:titel>" + Esc(FDocumenten[id].Naam) +
                             "</Z:titel><Z:beschrijving>Uit DMS</Z:beschrijving></Z:gerelateerde>"
                             "<Z:registratiedatum>20240301</Z:registratiedatum></Z:heeftRelevant>";
            return {200, La01(lijst + "</Z:object>")};
        }
        // An unknown document falls through to the fault below, just like an unknown operation.
        // Testing with contains first also keeps the lookup from inserting an empty entry.
        if (operatie == QLatin1String("geefZaakdocumentLezen_Lv01") && FDocumenten.contains(sleutel)) {
            const Document& d = FDocumenten[sleutel];
            return {200, La01("<Z:object><Z:identificatie>" + Esc(sleutel) + "</Z:identificatie><Z:titel>" +
                              Esc(d.Naam) + "</Z:titel><Z:link>http://dms/" + Esc(sleutel) +
                              "</Z:link><Z:inhoud S:bestandsnaam=\"" + Esc(d.Naam) +
                              "\" x:contentType=\"application/pdf\">" + d.Inhoud.toBase64() +
                              "</Z:inhoud></Z:object>")};
        }
        return {500, "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
                     "<faultstring>onbekend</faultstring></s:Fault></s:Body></s:Envelope>"};
    }

    // Mutable because the const readers have to lock it too.
    mutable std::mutex FMutex;
    QMap<QString, Document> FDocumenten;
    // Order of arrival, kept apart because the map sorts by id and would put DOC-10 before DOC-2.
    QStringList FVolgorde;
    QMap<QString, int> FAantal;
    QByteArray FToevoeging;
    int FTeller = 0;
};

} // namespace testsupport
