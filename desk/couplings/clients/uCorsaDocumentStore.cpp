/*
 * Links the documents list and the domain's archive service to Corsa, both through
 * TmodCorsaKoppeling. A document store belongs to one area and keeps one koppeling for
 * synchronising, uploading and fetching, while the service client builds a fresh koppeling for
 * each call. Failure travels in two ways: Upload and Fetch turn exceptions and empty results into
 * an error text with false, and the service client turns an empty id into ECorsaError.
 * InstallCorsaCoupling has to run before stores are requested, since it registers the client and
 * wraps the store factory set until then.
 */
#include "desk/couplings/clients/uCorsaDocumentStore.h"

#include "common/dmYOLIniFile.h"
#include "common/qorlib.h"
#include "common/uLog.h"
#include "desk/couplings/clients/dmCorsaKoppeling.h"
#include "desk/documents/uDocumentSync.h"
#include "desk/documents/uYolDocument.h"
#include "domain/dmDataParent.h"

namespace {

// Adapts the koppeling to the interface SyncCorsaFiles works with. It keeps a reference, so the
// koppeling must outlive it; Synchronise meets that with a local adapter over its own FKoppeling.
class TCorsaSource final : public TCorsaFileSource {
public:
    explicit TCorsaSource(TmodCorsaKoppeling& K) : FK(K) {}
    void GetFileList(int SubjectID, QStringList& Ids) override { FK.GetFileList(SubjectID, Ids); }
    void GetFileList(int SubjectID, int ZaakID, QStringList& Ids) override
    {
        FK.GetFileList(SubjectID, ZaakID, Ids);
    }
    bool GetNewFile(int SubjectID, const QString& ExternID) override
    {
        return FK.GetNewFile(SubjectID, ExternID);
    }
    bool GetNewFile(int SubjectID, int ZaakID, const QString& ExternID) override
    {
        return FK.GetNewFile(SubjectID, ZaakID, ExternID);
    }

private:
    TmodCorsaKoppeling& FK;
};

} // namespace

TCorsaDocumentStore::TCorsaDocumentStore(TmodDataParent& Data, int Gebied)
    : FData(Data), FGebied(Gebied), FKoppeling(std::make_unique<TmodCorsaKoppeling>(Data, Gebied))
{}

// Defined here because the header only forward declares TmodCorsaKoppeling, and unique_ptr needs
// the complete type to delete it.
TCorsaDocumentStore::~TCorsaDocumentStore() = default;

bool TCorsaDocumentStore::OpZaak()
{
    return FData.Ini().InstellingIsJa(FData.Db(), QStringLiteral("corsa_koppeling_op_zaak"), FGebied);
}

void TCorsaDocumentStore::Synchronise(int SubjectID, int ProduktType)
{
    TCorsaSource source(*FKoppeling);
    SyncCorsaFiles(FData, FGebied, SubjectID, ProduktType, source);
}

// ExternID is written on success only, so after a failure the caller still holds its old value.
bool TCorsaDocumentStore::Upload(const TYolDocument& Document, const QString& FileName, QString& ExternID,
                                 QString& Error)
{
    TDocumentMetadata meta;
    meta.Onderwerp = FData.GetOnderwerp(Document.Naam());
    meta.Inhoud = Document.Beschrijving();
    meta.Datum = FormatDateTime(QStringLiteral("dd/mm/yyyy"), Document.Datum());
    meta.Kenmerk = FData.GetRegistratieNummer(Document.ZaakNr());
    meta.Gebruiker = FData.GetCurrentGebruikerNaam();
    QString id;
    try {
        if (OpZaak())
            id = FKoppeling->AddToCorsa(Document.SubjectNr(), Document.ZaakNr(), FileName,
                                        Document.ExternID(), meta);
        else
            id = FKoppeling->AddToCorsa(Document.SubjectNr(), FileName, Document.ExternID(), meta);
    } catch (const std::exception& e) {
        Error = QString::fromUtf8(e.what());
        return false;
    }
    // An empty id is a failure without an exception. The fixed sentence keeps Error from being
    // empty when the koppeling has no message.
    if (id.isEmpty()) {
        Error = FKoppeling->LastError().isEmpty()
                    ? QStringLiteral("Corsa heeft het document niet opgeslagen.")
                    : FKoppeling->LastError();
        return false;
    }
    ExternID = id;
    return true;
}

bool TCorsaDocumentStore::Fetch(const TYolDocument& Document, const QString& Target, QString& Error)
{
    bool ok = false;
    try {
        ok = FKoppeling->GetFile(Document.DocumentID(), Document.ExternID(), Target);
    } catch (const std::exception& e) {
        Error = QString::fromUtf8(e.what());
        return false;
    }
    // Also runs when GetFile answered false; only the exception path above returns without
    // committing.
    FData.Db().CommitRetaining();
    if (!ok)
        Error = QStringLiteral("Het document '") + Document.Naam() +
                QStringLiteral("' kon niet uit Corsa worden opgehaald.") +
                (FKoppeling->LastError().isEmpty() ? QString() : u' ' + FKoppeling->LastError());
    return ok;
}

QString TCorsaDienstClient::AddToCorsa(TmodDataParent& Data, int GebiedID, int SubjectID,
                                       const QString& Bestand, const TDocumentMetadata& Metadata,
                                       const QString& VolgNummer)
{
    TmodCorsaKoppeling koppeling(Data, GebiedID);
    const QString id = koppeling.AddToCorsa(SubjectID, Bestand, VolgNummer, Metadata);
    // The koppeling ends with this call, so its message moves into the exception while it still
    // exists.
    if (id.isEmpty())
        throw ECorsaError(koppeling.LastError());
    return id;
}

QString TCorsaDienstClient::AddToCorsaZaak(TmodDataParent& Data, int GebiedID, int SubjectID, int ZaakID,
                                           const TDocumentMetadata& Metadata, const QString& VolgNummer,
                                           const QString& Bestand)
{
    TmodCorsaKoppeling koppeling(Data, GebiedID);
    const QString id = koppeling.AddToCorsa(SubjectID, ZaakID, Bestand, VolgNummer, Metadata);
    if (id.isEmpty())
        throw ECorsaError(koppeling.LastError());
    return id;
}

QString TCorsaDienstClient::GetNewDocID(TmodDataParent& Data, int GebiedID)
{
    TmodCorsaKoppeling koppeling(Data, GebiedID);
    const QString id = koppeling.GetNewDocID();
    if (id.isEmpty())
        throw ECorsaError(QStringLiteral("Corsa gaf geen documentnummer. ") + koppeling.LastError());
    return id;
}

// Call this once: a second call would capture its own wrapper as the earlier factory and put two
// Corsa stores in the chain.
void InstallCorsaCoupling()
{
    CouplingServices().Corsa = std::make_shared<TCorsaDienstClient>();
    TDocumentStoreFactory before = DocumentStoreFactory();
    SetDocumentStoreFactory([before](TmodDataParent& Data, int Gebied) -> std::unique_ptr<TDocumentStore> {
        // Null when no earlier factory was set; with Corsa off for the area, that null is the
        // answer the caller gets.
        std::unique_ptr<TDocumentStore> other = before ? before(Data, Gebied) : nullptr;
        // Corsa comes first of the stores wherever several are on; the others still synchronise.
        if (Data.Ini().InstellingIsJa(Data.Db(), QStringLiteral("corsa_koppeling"), Gebied))
            return CombineDocumentStores(std::make_unique<TCorsaDocumentStore>(Data, Gebied),
                                         std::move(other));
        return other;
    });
}
