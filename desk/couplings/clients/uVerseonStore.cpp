/*
 * Lets the documents list work with Verseon through TVerseonClient. Each operation makes its own
 * client for the store's area and the subject concerned, with error dialogs switched off, so
 * failures come back as an exception or in the Error text. InstallVerseonStore hooks the store
 * into the program by wrapping the factory that was set before it.
 */
#include "desk/couplings/clients/uVerseonStore.h"

#include "common/Exception.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/uLog.h"
#include "desk/couplings/clients/uVerseonClient.h"
#include "desk/documents/uDocumentSync.h"
#include "desk/documents/uYolDocument.h"
#include "domain/dmDataParent.h"

namespace {

// Verseon's fetch shows its errors itself; here an error ends the synchronisation instead.
class TVerseonSource final : public TVerseonFileSource {
public:
    // Changes the caller's client for the rest of its life, and keeps only a reference: the client
    // must outlive this source.
    explicit TVerseonSource(TVerseonClient& C) : FC(C) { FC.SetToonFouten(false); }
    void GetFileList(int ZaakID, QStringList& IDs, QStringList& FileNames) override
    {
        FC.GetFileList(ZaakID, IDs, FileNames);
    }
    bool GetNewFile(const QString& ExternID, const QString& FileName, int ProduktTypeNR) override
    {
        const bool result = FC.GetNewFile(ExternID, FileName, ProduktTypeNR);
        // FetchDocument hides its errors behind false. A filled text therefore means a failed
        // fetch and is raised again, while false with an empty text, such as a document without
        // content, lets the synchronisation go on.
        if (!FC.LaatsteFout().isEmpty())
            throw Exception(FC.LaatsteFout());
        return result;
    }

private:
    TVerseonClient& FC;
};

} // namespace

void TVerseonStore::Synchronise(int SubjectID, int ProduktTypeNr)
{
    TVerseonClient client(FData, FGebied, SubjectID);
    TVerseonSource source(client);
    SyncVerseonFiles(FData, SubjectID, ProduktTypeNr, source);
}

// The outside id decides: with one the content is replaced and the same id is returned, without
// one the document is added to its case.
bool TVerseonStore::Upload(const TYolDocument& Document, const QString& FileName, QString& ExternID,
                           QString& Error)
{
    TVerseonClient client(FData, FGebied, Document.SubjectNr());
    client.SetToonFouten(false);
    bool ok;
    if (!Document.ExternID().isEmpty()) {
        ok = client.UpdateDocument(Document.ExternID(), FileName);
        if (ok)
            ExternID = Document.ExternID();
    } else
        ok = client.AddDocument(ExternID, FileName, Document.ZaakNr());
    // LaatsteFout can be empty on failure, for instance when the local file does not exist, so a
    // general sentence is needed then.
    if (!ok)
        Error = client.LaatsteFout().isEmpty()
                    ? QStringLiteral("Het document is niet in Verseon opgeslagen.")
                    : QStringLiteral("Het document is niet in Verseon opgeslagen: ") + client.LaatsteFout();
    return ok;
}

bool TVerseonStore::Fetch(const TYolDocument& Document, const QString& Target, QString& Error)
{
    TVerseonClient client(FData, FGebied, Document.SubjectNr());
    client.SetToonFouten(false);
    if (client.FetchDocument(Target, Document.ExternID()))
        return true;
    Error =
        client.LaatsteFout().isEmpty()
            ? QStringLiteral("Het document kon niet uit Verseon worden opgehaald.")
            : QStringLiteral("Het document kon niet uit Verseon worden opgehaald: ") + client.LaatsteFout();
    return false;
}

void InstallVerseonStore()
{
    // Taken before the new factory is set and captured by value, so the chain keeps working after
    // this function returns. Call this once: a second call would wrap the Verseon factory in
    // itself and add the store twice.
    TDocumentStoreFactory before = DocumentStoreFactory();
    SetDocumentStoreFactory([before](TmodDataParent& Data, int Gebied) -> std::unique_ptr<TDocumentStore> {
        std::unique_ptr<TDocumentStore> store = before ? before(Data, Gebied) : nullptr;
        // Verseon comes last where several are on; it still synchronises.
        if (Data.Ini().InstellingIsJa(Data.Db(), QStringLiteral("verseon_koppeling"), Gebied))
            return CombineDocumentStores(std::move(store), std::make_unique<TVerseonStore>(Data, Gebied));
        return store;
    });
}
