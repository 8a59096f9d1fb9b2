// TDocumentStore: the outside document store (Corsa, eDocs, ZS-DMS, Verseon) as the documents
// list sees it. Without a coupling installed CreateDocumentStore gives the store "none", and the
// documents live in the subject folder with their DOCUMENT rows.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TmodDataParent;
class TYolDocument;

class TDocumentStore {
public:
    virtual ~TDocumentStore() = default;
    // False for "none": the list then works on the subject folder only.
    virtual bool Active() const = 0;
    // "Corsa", "eDocs", "DMS" or "Verseon": the status reads "In " + Name.
    virtual QString Name() const = 0;
    // The lock button's caption while this store is active ("Upload " + the store).
    virtual QString UploadCaption() const = 0;
    // Takes in the documents the store holds for the subject and the system does not know yet;
    // ProduktType is the list's current product type (a store by case takes its running case).
    virtual void Synchronise(int SubjectID, int ProduktType) = 0;
    // Uploads FileName; true with the store's id in ExternID. False leaves everything as it was.
    virtual bool Upload(const TYolDocument& Document, const QString& FileName, QString& ExternID,
                        QString& Error) = 0;
    // True when the store shows its cases in a web screen ("Open zaak").
    virtual bool OpensCases() const { return false; }
    // Fetches the document into Target; false with the store's text in Error.
    virtual bool Fetch(const TYolDocument& Document, const QString& Target, QString& Error) = 0;
    // True when documents are opened by their link in the store's web screen, not as a file.
    virtual bool LinksOnly() const { return false; }
    // The stores whose documents the synchronisation takes over: this one, or where several
    // stores are on in the area, each of them.
    virtual std::vector<TDocumentStore*> SyncStores() { return {this}; }
    // The document's web address; false with the store's text in Error.
    virtual bool FetchLink(const TYolDocument& Document, QString& Link, QString& Error)
    {
        (void)Document;
        (void)Link;
        Error = QStringLiteral("De documentopslag geeft geen koppelingen.");
        return false;
    }
};

// Primary serves the list (captions, status, fetching, uploads); both are synchronised.
std::unique_ptr<TDocumentStore> CombineDocumentStores(std::unique_ptr<TDocumentStore> Primary,
                                                      std::unique_ptr<TDocumentStore> Also);

using TDocumentStoreFactory =
    std::function<std::unique_ptr<TDocumentStore>(TmodDataParent& Data, int Gebied)>;

// The store of the area; "none" unless a factory is set (tests put a stand-in in its place).
std::unique_ptr<TDocumentStore> CreateDocumentStore(TmodDataParent& Data, int Gebied);
// Null puts "none" back.
void SetDocumentStoreFactory(TDocumentStoreFactory Factory);
// The factory set now (null for "none"), so that a coupling can put its own in front of it.
TDocumentStoreFactory DocumentStoreFactory();
