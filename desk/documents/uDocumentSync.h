// The documents list's synchronisation with an outside store before each listing: the
// documents the store holds for the subject (or its running case) whose outside id the system
// does not know yet become DOCUMENT rows. One routine per kind of store; the couplings hand in
// their clients through the small source interfaces below.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TmodDataParent;
class TOraBaseDatabase;
class TDocumentStore;
class TExternDocument;

// Appends the non-empty outside ids of the rows Sql selects for the subject (bound) that
// Known does not hold yet.
void AddKnownExternIDs(TOraBaseDatabase& Db, const QString& Sql, int SubjectID, QStringList& Known);
// The outside ids of the subject's DOCUMENT rows and of the GES_DOCUMENT rows of every
// snapshot of its companies, as committed or pending in the open transaction.
QStringList KnownExternIDs(TOraBaseDatabase& Db, int SubjectID);
// The running case of the subject's process of the product type; -1 when none.
int CurrentZaak(TmodDataParent& Data, int SubjectID, int ProduktType);

// Corsa as the synchronisation uses it (the Corsa coupling behind it). Errors raise.
class TCorsaFileSource {
public:
    virtual ~TCorsaFileSource() = default;
    virtual void GetFileList(int SubjectID, QStringList& ListOfExternIDs) = 0;
    virtual void GetFileList(int SubjectID, int ZaakID, QStringList& ListOfExternIDs) = 0;
    // Fetches into the subject folder and inserts the row (no commit); false when no file came.
    virtual bool GetNewFile(int SubjectID, const QString& ExternID) = 0;
    virtual bool GetNewFile(int SubjectID, int ZaakID, const QString& ExternID) = 0;
};

// Verseon as the synchronisation uses it. Errors raise.
class TVerseonFileSource {
public:
    virtual ~TVerseonFileSource() = default;
    // The case's document ids and file names, in step.
    virtual void GetFileList(int ZaakID, QStringList& IDs, QStringList& FileNames) = 0;
    // Fetches into the subject folder and inserts the row (no commit); false when no file came.
    virtual bool GetNewFile(const QString& ExternID, const QString& FileName, int ProduktTypeNR) = 0;
};

// eDocs or the ZS-DMS system as the synchronisation uses them. Errors raise.
class TExternFileSource {
public:
    virtual ~TExternFileSource() = default;
    // "eDocs" or "ZsDms", as the texts and log lines name the store.
    virtual QString Name() const = 0;
    // True: the documents of every running case of the subject (ZS-DMS); false: of the case of
    // the list's product type only (eDocs).
    virtual bool AllRunningCases() const = 0;
    virtual std::vector<std::unique_ptr<TExternDocument>> GetAllDocuments(int ZaakID) = 0;
    // Completes a listed record before it is registered (eDocs lists without file data).
    virtual void BeforeAddToDb(TExternDocument& Document) { (void)Document; }
};

// Corsa: the subject's dossier, or with corsa_koppeling_op_zaak "ja" the running case's.
// Errors end the synchronisation; every document taken in before stays committed.
void SyncCorsaFiles(TmodDataParent& Data, int Gebied, int SubjectID, int ProduktType,
                    TCorsaFileSource& Corsa);
// Verseon: the running case's documents, each under its own file name.
void SyncVerseonFiles(TmodDataParent& Data, int SubjectID, int ProduktType, TVerseonFileSource& Verseon);
// eDocs or ZS-DMS: a failing list is shown once and logged, and nothing is taken in; an error
// on one document ends the synchronisation.
void SyncExternFiles(TmodDataParent& Data, int Gebied, int SubjectID, int ProduktType,
                     TExternFileSource& Source);

// The refresh's step before the listing: the store's synchronisation, and the log line of
// every kind of store that is not the active one.
void SynchroniseDocuments(TDocumentStore* Store, int SubjectID, int ProduktType);
