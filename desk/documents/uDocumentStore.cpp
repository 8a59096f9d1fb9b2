#include "desk/documents/uDocumentStore.h"

namespace {

class TNoDocumentStore final : public TDocumentStore {
public:
    bool Active() const override { return false; }
    QString Name() const override { return QString(); }
    QString UploadCaption() const override { return QStringLiteral("Vergrendelen"); }
    void Synchronise(int) override {}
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

TDocumentStoreFactory& Factory()
{
    static TDocumentStoreFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<TDocumentStore> CreateDocumentStore(TmodDataParent& Data, int Gebied)
{
    if (Factory())
        if (auto store = Factory()(Data, Gebied))
            return store;
    return std::make_unique<TNoDocumentStore>();
}

void SetDocumentStoreFactory(TDocumentStoreFactory F)
{
    Factory() = std::move(F);
}

TDocumentStoreFactory DocumentStoreFactory()
{
    return Factory();
}
