// TDocumentStore: the outside document store (Corsa, eDocs, ZS-DMS, Verseon) as the documents
// list sees it. Today no store is coupled here: CreateDocumentStore gives the store "none", and
// the documents live in the subject folder with their DOCUMENT rows.
#pragma once

#include <QString>
#include <functional>
#include <memory>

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
    // Takes in the documents the store holds for the subject and the system does not know yet.
    virtual void Synchronise(int SubjectID) = 0;
    // The same for the list's current product type (a store that keeps documents per case
    // takes the running case of that product's process).
    virtual void Synchronise(int SubjectID, int ProduktTypeNr)
    {
        (void)ProduktTypeNr;
        Synchronise(SubjectID);
    }
    // Uploads FileName; true with the store's id in ExternID. False leaves everything as it was.
    virtual bool Upload(const TYolDocument& Document, const QString& FileName, QString& ExternID,
                        QString& Error) = 0;
    // True when the store shows its cases in a web screen ("Open zaak").
    virtual bool OpensCases() const { return false; }
    // Fetches the document into Target; false with the store's text in Error.
    virtual bool Fetch(const TYolDocument& Document, const QString& Target, QString& Error) = 0;
};

using TDocumentStoreFactory =
    std::function<std::unique_ptr<TDocumentStore>(TmodDataParent& Data, int Gebied)>;

// The store of the area; "none" unless a factory is set (tests put a stand-in in its place).
std::unique_ptr<TDocumentStore> CreateDocumentStore(TmodDataParent& Data, int Gebied);
// Null puts "none" back.
void SetDocumentStoreFactory(TDocumentStoreFactory Factory);
// The factory set, so that a store installed later can fall back on it.
TDocumentStoreFactory DocumentStoreFactory();
