// The client of the eDocs document management system: registers and closes cases, uploads
// documents as MTOM attachments, adds versions, lists a case's documents and fetches a
// document's data and content, each exchange tried three times over the transport's tries.
#pragma once

#include "common/Exception.h"
#include "common/SysUtils.h"
#include "domain/uExternDocument.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class TmodDataParent;

QOR_DECLARE_EXCEPTION(TeDocsNoContentException, Exception)

enum TVelmarkseVertrouwelijkheid { rvGeheim, rvVertrouwelijk, rvIntern, rvOpenbaar };
QString VertrouwelijkheidText(TVelmarkseVertrouwelijkheid Value);

// A secret of the installation named Naam: the whole content of the owner-only file Naam in
// the program's configuration folder when there is one, else the area setting Naam.
QString GeheimeInstelling(TmodDataParent& Data, int GebiedID, const QString& Naam);
// The password of the area's eDocs account (GeheimeInstelling "edocs_wachtwoord").
QString EDocsWachtwoord(TmodDataParent& Data, int GebiedID);

class TeDocsClient {
public:
    TeDocsClient(TmodDataParent& AData, int Gebied, const QString& Subject);

    const QString& Subject() const { return FSubject; }
    const QString& Gebruiker() const { return FGebruiker; }
    int HuidigGebied() const { return FHuidigGebied; }

    bool AddDocument(QString& ExternID, const QString& EDocsZaaknummer, const QString& FullFileName,
                     TDocumentType Documenttype, const QString& Beschrijving,
                     TVelmarkseVertrouwelijkheid Vertrouwelijkheid);
    std::vector<std::unique_ptr<TExternDocument>> GetAllDocuments(int ZaakID);
    bool GetDocument(int DocID, const QString& ExternID, const QString& FilePath, bool IsGesDoc,
                     bool DoCommit);
    std::unique_ptr<TExternDocument> GetDocumentInfo(const QString& ExternID, int& LaatsteVersie,
                                                     bool GetVersionInfo);
    static bool GetDocumenttypeByString(const QString& DocumenttypeString, TDocumentType& DocumentType);
    static bool GetVertrouwelijkheidByString(const QString& VertrouwelijkheidString,
                                             TVelmarkseVertrouwelijkheid& Vertrouwelijkheid);
    void RegistreerZaak(const QString& EDocsZaaknummer);
    void SluitZaak(const QString& EDocsZaaknummer, TDateTime Einddatum);
    void UpdateDocument(const QString& FileName, const QString& ExternID);
    void UpdateDocumentInfo(TExternDocument& eDocsDoc);

    // The messages as they are sent (the registration: the text up to the attachment's bytes).
    QString Bericht(const QString& Operatie, const QStringList& Regels) const;
    QString RegistratieBericht(const QString& EDocsZaaknummer, const QString& FullFileName,
                               TDocumentType Documenttype, const QString& Beschrijving,
                               TVelmarkseVertrouwelijkheid Vertrouwelijkheid, const QString& Boundary);
    // The answer cut to its envelope ("<s:Envelope" to "</s:Envelope>"); empty without both.
    static QString CutToEnvelope(const QString& Text);
    // The attachment's bytes cut from the raw multipart answer.
    static QByteArray CutAttachment(const QByteArray& Raw, const QString& AttachmentID);
    // The extension of a received content type ("pdf", "png", "jpg", ".x" -> "x", else "").
    static QString ContentTypeExtension(const QString& ContentType);

private:
    QString Setting(const char* Name, const char* Default = "") const;
    QString SendEDocsRequest(const QString& Operatie, const QString& SoapMessage,
                             const QString& MIMEBoundary = {}, const QString& FullFilename = {},
                             bool CreatesSomething = false);
    QByteArray SendEDocsRequestStream(const QString& Operatie, const QString& SoapMessage);
    // Opgeslagen: where the content went (a mail asked as ".txt" lands as ".qormail").
    bool GetDocumentVersie(const QString& ExternID, int Versie, const QString& FilePath, TExternDocument& Doc,
                           QString* Opgeslagen = nullptr);
    void ReadDocument(xmlDocPtr Doc, TExternDocument& Record);

    TmodDataParent& FData;
    QString FVraaggegevens;
    QString FSubject;
    QString FWachtwoord;
    QString FServerAdres;
    QString FGebruiker;
    int FHuidigGebied;
    QString FNamespace;
    QString FActionBase;
    QString FAttachmentPrefix;
};
