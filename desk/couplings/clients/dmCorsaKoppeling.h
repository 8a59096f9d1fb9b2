// TmodCorsaKoppeling: the Corsa coupling as callers use it. Every operation makes a fresh
// connection from the settings of HuidigGebied and frees it afterwards, also after an error;
// the dossier (a folder per subject, or per case) is resolved first and its id kept in the
// database. Nothing here commits: the caller's transaction takes the changes.
#pragma once

#include "desk/couplings/clients/uCorsaKoppeling.h"

#include <QString>
#include <QStringList>
#include <memory>

class TmodDataParent;
struct TDocumentMetadata;

// The password of the area's Corsa account, read like the eDocs password: the owner-only file
// "corsa_password" in the program's configuration folder, else the area setting.
QString CorsaWachtwoord(TmodDataParent& Data, int GebiedID);

class TmodCorsaKoppeling {
public:
    TmodCorsaKoppeling(TmodDataParent& Data, int HuidigGebied);
    ~TmodCorsaKoppeling();
    TmodCorsaKoppeling(const TmodCorsaKoppeling&) = delete;
    TmodCorsaKoppeling& operator=(const TmodCorsaKoppeling&) = delete;

    // Stores the file in the case's (or the subject's) dossier under ExternID when that is
    // known (a new version), else as a new document; answers Corsa's id. The type sent is the
    // file's own extension.
    QString AddToCorsa(int SubjectID, int ZaakID, const QString& FileName, const QString& ExternID,
                       const TDocumentMetadata& metadata);
    QString AddToCorsa(int SubjectID, const QString& FileName, const QString& ExternID,
                       const TDocumentMetadata& metadata);
    // Fetches the document into FileName; only then DOCUMENT.MD5CHECKSUM of DocID becomes its MD5.
    bool GetFile(int DocID, const QString& ExternID, const QString& FileName);
    // The Corsa ids in the case's or the subject's dossier.
    void GetFileList(int SubjectID, int ZaakID, QStringList& ListOfExternIDs);
    void GetFileList(int SubjectID, QStringList& ListOfExternIDs);
    // Fetches the document into the subject folder at a free name and registers its DOCUMENT
    // row; false (nothing registered) when no file was written.
    bool GetNewFile(int SubjectID, int ZaakID, const QString& ExternID);
    bool GetNewFile(int SubjectID, const QString& ExternID);
    QString GetNewDocID(const QString& CorsaDocId = QString());

    int SubjectID() const { return FSubjectID; }
    void SetSubjectID(int Value);
    int ZaakID() const { return FZaakID; }
    void SetZaakID(int Value);
    // Present only during an operation.
    TcorsaKoppeling* CorsaKoppeling() const { return FCorsaKoppeling.get(); }
    // The connection's error text of the last operation.
    const QString& LastError() const { return FLastError; }
    int HuidigGebied() const { return FHuidigGebied; }
    void SetHuidigGebied(int Value) { FHuidigGebied = Value; }

private:
    // The dossier of the next operations: the case's with OpZaak, else the subject's.
    void Dossier(int SubjectID, int ZaakID, bool OpZaak);
    // The connection of one operation, freed when Work ends, also by an error.
    template <typename F> auto WithKoppeling(F Work);
    // The id of the dossier in use: asked of Corsa by its stored id or its name, stored when
    // Corsa answers another.
    QString CheckDossierName();
    QString AddToDossier(const QString& FileName, const QString& ExternID, const TDocumentMetadata& metadata);
    bool FetchNewFile(const QString& ExternID);
    void ReadFileList(QStringList& ListOfExternIDs);

    TmodDataParent& FData;
    int FSubjectID = -1;
    int FZaakID = -1;
    bool FOpZaak = false; // the dossier of the case ZaakID, else of the subject
    QString FCorsaDossierName;
    std::unique_ptr<TcorsaKoppeling> FCorsaKoppeling;
    int FHuidigGebied;
    QString FLastError;
};
