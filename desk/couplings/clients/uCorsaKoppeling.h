// TcorsaKoppeling: one connection to Corsa with its settings and the document operations;
// each operation connects first and disconnects at its end.
#pragma once

#include "desk/couplings/clients/uCorsa71WS.h"

#include <QString>
#include <memory>

struct TDocumentMetadata;

class TcorsaKoppeling {
public:
    TcorsaKoppeling();
    ~TcorsaKoppeling();
    TcorsaKoppeling(const TcorsaKoppeling&) = delete;
    TcorsaKoppeling& operator=(const TcorsaKoppeling&) = delete;

    // Stores the file as a new document (or a new version of CorsaDocId) in the folder;
    // answers the document's id. Raises "Gebruiker niet gevonden!" before any content is sent
    // when Corsa hands out no id, and Corsa's last error when the version or the folder
    // relation is not made.
    QString InsertDoc(const QString& YolDocFileNameAndPath, const QString& CorsaDocFilename,
                      const QString& CorsadocFileExt, const QString& CorsaFolderId, const QString& CorsaDocId,
                      const TDocumentMetadata& metadata);
    // Writes the document into YolDocPath. With YolDocFilename given that file is replaced
    // whole; empty, Corsa's document name reduced to a safe bare name is used, at a name no
    // file takes, and handed back. True only when the file was written.
    bool GetDoc(const QString& CorsaDocId, const QString& YolDocPath, QString& YolDocFilename);
    // The diffgram of the folder's documents.
    QString Getlist(const QString& FolderID);
    QString newfolderID(const QString& FolderID);
    QString GetNewDocID(const QString& CorsaDocId);

    const QString& URL() const { return FURL; }
    void SetURL(const QString& V) { FURL = V; }
    const QString& Namespace() const { return FNamespace; }
    void SetNamespace(const QString& V) { FNamespace = V; }
    const QString& Connection() const { return FConnection; }
    void SetConnection(const QString& V) { FConnection = V; }
    const QString& User() const { return FUser; }
    void SetUser(const QString& V) { FUser = V; }
    const QString& Password() const { return FPassword; }
    void SetPassword(const QString& V) { FPassword = V; }
    const QString& ErrorMessage() const { return FErrorMessage; }
    const QString& DocObjectType() const { return FDocObjectType; }
    void SetDocObjectType(const QString& V) { FDocObjectType = V; }
    const QString& DocType() const { return FDocType; }
    void SetDocType(const QString& V) { FDocType = V; }
    const QString& FolderType() const { return FDossierType; }
    void SetFolderType(const QString& V) { FDossierType = V; }
    const QString& FolderObjectType() const { return FFolderObjectType; }
    void SetFolderObjectType(const QString& V) { FFolderObjectType = V; }
    const QString& FolderRubricId() const { return FFolderRubricId; }
    void SetFolderRubricId(const QString& V) { FFolderRubricId = V; }
    const QString& FolderDocRelationTypecode() const { return FFolderDocRelationTypecode; }
    void SetFolderDocRelationTypecode(const QString& V) { FFolderDocRelationTypecode = V; }

private:
    void Connect();
    void Disconnect();
    // Connects, runs Work (Otherwise with "corsawebservice not connected" when the connection
    // failed) and disconnects, also after an error.
    template <typename T, typename F> T Session(T Otherwise, F Work);

    QString FConnection;
    QString FPassword;
    QString FURL;
    QString FUser;
    bool FConnected = false;
    std::unique_ptr<CORSA71WSSoap> FCorsaService;
    QString FErrorMessage;
    QString FDocObjectType;
    QString FDossierType;
    QString FFolderObjectType;
    QString FFolderDocRelationTypecode;
    QString FFolderRubricId;
    QString FDocType;
    QString FNamespace;
};

// A name Corsa hands in, reduced to a bare file name that stays inside its folder: the part
// after the last "/" or "\", unsafe characters made "_"; empty when nothing usable is left.
QString CorsaSafeFileName(const QString& DocumentName);
