/*
 * Decides which document store the caller works with. CreateDocumentStore asks the installed
 * factory and falls back to a store that refuses transfers, so callers get an object rather than
 * null. CombineDocumentStores joins two active stores: the first answers for names, uploads and
 * fetching, while synchronisation reaches both. The factory is one value shared by the whole
 * program.
 */
#include "desk/documents/uDocumentStore.h"

namespace {

// Stands in when no coupling applies; transfers fail with a message, and ExternID is left
// untouched.
class TNoDocumentStore final : public TDocumentStore {
public:
    bool Active() const override { return false; }
    QString Name() const override { return QString(); }
    QString UploadCaption() const override { return QStringLiteral("Vergrendelen"); }
    void Synchronise(int, int) override {}
    bool Upload(const TYolDocument&, const QString&, QString&, QString& Error) override
    {
        Error = QStringLiteral("Er is geen externe documentopslag.");
        return false;
    }
    bool Fetch(const TYolDocument&, const QString&, QString& Error) override
    {
        Error = QStringLiteral("Er is geen externe documentopslag.");
        return false;
    }
};

// Relies on CombineDocumentStores for two non-null, active stores; that is why Active is constant
// and the pointers are used unchecked.
class TCombinedDocumentStore final : public TDocumentStore {
public:
    TCombinedDocumentStore(std::unique_ptr<TDocumentStore> Primary, std::unique_ptr<TDocumentStore> Also)
        : FPrimary(std::move(Primary)), FAlso(std::move(Also))
    {}
    bool Active() const override { return true; }
    QString Name() const override { return FPrimary->Name(); }
    QString UploadCaption() const override { return FPrimary->UploadCaption(); }
    void Synchronise(int SubjectID, int ProduktType) override
    {
        for (TDocumentStore* store : SyncStores())
            store->Synchronise(SubjectID, ProduktType);
    }
    bool Upload(const TYolDocument& Document, const QString& FileName, QString& ExternID,
                QString& Error) override
    {
        return FPrimary->Upload(Document, FileName, ExternID, Error);
    }
    bool OpensCases() const override { return FPrimary->OpensCases(); }
    bool Fetch(const TYolDocument& Document, const QString& Target, QString& Error) override
    {
        return FPrimary->Fetch(Document, Target, Error);
    }
    bool LinksOnly() const override { return FPrimary->LinksOnly(); }
    bool FetchLink(const TYolDocument& Document, QString& Link, QString& Error) override
    {
        return FPrimary->FetchLink(Document, Link, Error);
    }
    std::vector<TDocumentStore*> SyncStores() override
    {
        // Nested combinations are flattened: a pair as primary plus one more store gives three
        // entries. The pointers stay owned by the stores, so they are valid only while this object
        // lives.
        std::vector<TDocumentStore*> stores = FPrimary->SyncStores();
        for (TDocumentStore* s : FAlso->SyncStores())
            stores.push_back(s);
        return stores;
    }

private:
    std::unique_ptr<TDocumentStore> FPrimary;
    std::unique_ptr<TDocumentStore> FAlso;
};

// A static inside the function exists from the first call, so a coupling can register during
// program start-up whatever the initialisation order.
TDocumentStoreFactory& Factory()
{
    static TDocumentStoreFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<TDocumentStore> CreateDocumentStore(TmodDataParent& Data, int Gebied)
{
    // A factory may return null for an area it does not serve; that also ends at the store "none".
    if (Factory())
        if (auto store = Factory()(Data, Gebied))
            return store;
    return std::make_unique<TNoDocumentStore>();
}

// Affects later CreateDocumentStore calls only; stores already handed out stay as they are.
void SetDocumentStoreFactory(TDocumentStoreFactory F)
{
    Factory() = std::move(F);
}

TDocumentStoreFactory DocumentStoreFactory()
{
    return Factory();
}

std::unique_ptr<TDocumentStore> CombineDocumentStores(std::unique_ptr<TDocumentStore> Primary,
                                                      std::unique_ptr<TDocumentStore> Also)
{
    // Without an active second store Primary goes back unwrapped, even if it is null or inactive.
    if (!Also || !Also->Active())
        return Primary;
    if (!Primary || !Primary->Active())
        return Also;
    return std::make_unique<TCombinedDocumentStore>(std::move(Primary), std::move(Also));
}
