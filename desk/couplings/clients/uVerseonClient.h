// The message exchange with Verseon (SOAP 1.1 over the transport, two tries, redirects
// followed) and its document operations for one area and subject: fetching, listing,
// registering, storing and replacing documents and closing a case.
#pragma once

#include "common/qorxmllib.h"

#include <QString>
#include <QStringList>
#include <exception>

class TmodDataParent;

class TVerseonClient {
public:
    TVerseonClient(TmodDataParent& AData, int Gebied, int SubjectID = -1);

    int HuidigGebied() const { return FHuidigGebied; }
    void SetHuidigGebied(int Value) { FHuidigGebied = Value; }
    int SubjectID() const { return FSubjectID; }
    void SetSubjectID(int Value) { FSubjectID = Value; }

    // Off: the errors that would be shown are only kept (LaatsteFout) for a caller that shows
    // them in its own words.
    void SetToonFouten(bool Value) { FToonFouten = Value; }
    const QString& LaatsteFout() const { return FLaatsteFout; }

    // The message namespace: the area setting verseon_naamruimte + "/verseon/via/webservice/2009".
    QString Namespace() const;

    // The six requests, every value XML-escaped.
    QString OpvragenDocumentBericht(const QString& Kenmerk) const;
    QString OpvragenZaakBericht(const QString& ZaakSleutel) const;
    struct TNaw {
        QString Naam, Straat, Postcode, Huisnummer, Huisletter, Woonplaats, Sleutel;
    };
    QString BewaarZaakBericht(const TNaw& Naw) const;
    QString WijzigZaakBericht(const QString& ZaakSleutel) const;
    QString BewaarDocumentBericht(const QString& ZaakSleutel, const QString& Base64) const;
    QString WijzigDocumentBericht(const QString& Kenmerk, const QString& Base64) const;

    // Posts the envelope to verseon_serveradres with the action namespace + "/" + Operatie
    // and answers the answer text. Raises the transport's or the service's error.
    QString SendSoapRequest(const QString& Envelope, const QString& Operatie, bool CreatesSomething);

    // Writes the document's content to FileName; true when that file was written. Errors are
    // shown and give false.
    bool FetchDocument(const QString& FileName, const QString& Kenmerk);
    // The document keys and file names of the case's Verseon case, in step; a case without
    // Verseon key leaves both lists as they were. Errors raise.
    void GetFileList(int ZaakID, QStringList& IDs, QStringList& FileNames);
    // Fetches the document into the subject folder under a free name and registers its row
    // (not committed); false, with no row, when nothing was fetched; else whether the row
    // got a process of the product type.
    bool GetNewFile(const QString& ExternID, const QString& FileName, int ProduktTypeNR);
    // Stores the file with the case's Verseon case (made first when the case has none, its key
    // committed at once); true with the new document key. Errors are shown and give false.
    bool AddDocument(QString& ExternID, const QString& FileName, int ZaakID);
    // Registers the case of the subject at Verseon and answers its key.
    QString BewaarZaak(int SubjectID, int ZaakID);
    // Sends a new content for a known document; true when an answer came. Errors are shown.
    bool UpdateDocument(const QString& ExternID, const QString& FileName);
    // Marks the Verseon case of the case (the process's running case when ZaakID is below 1)
    // finished; a case without Verseon key asks nothing. Errors raise.
    void CloseZaak(int ProcesID, int ZaakID = -1);

private:
    QString Envelope(const QString& Body) const;
    TXmlDocPtr ParseAnswer(const QString& Answer) const;
    QString Setting(const char* Name) const;
    void Fout(const std::exception& E);

    TmodDataParent& FData;
    int FHuidigGebied;
    int FSubjectID;
    bool FToonFouten = true;
    QString FLaatsteFout;
};
