/*
 * Puts the eDocs system and the ZS-DMS system behind the one store interface that the documents
 * list uses. Each exchange makes its own client for the store's area, so no client lives on
 * between two calls. Synchronising wraps that client in a small source object and leaves the work
 * to SyncExternFiles; uploading and fetching turn exceptions into a false result with an error
 * text. InstallExternDocumentStores must run before the factory can give these stores, and a
 * ZS-DMS upload also needs the type picker to be set first.
 */
#include "desk/couplings/clients/uExternDocumentStore.h"

#include "common/Exception.h"
#include "common/dmYOLIniFile.h"
#include "common/qorlib.h"
#include "common/uLog.h"
#include "desk/couplings/clients/uZsDmsClient.h"
#include "desk/couplings/clients/ueDocsClient.h"
#include "desk/documents/uDocumentSync.h"
#include "desk/documents/uYolDocument.h"
#include "domain/dmDataParent.h"
#include "domain/uExternDocument.h"

namespace {

// The picker lives inside the function, so it exists from the first call on, whichever source file
// asks for it first. Until one is set it is an empty function, which Upload tests for.
TDocumenttypeKeuze& Keuze()
{
    static TDocumenttypeKeuze keuze;
    return keuze;
}

// Lets SyncExternFiles read eDocs without knowing the client. It holds only a reference, so the
// client must outlive it.
class TEDocsSource final : public TExternFileSource {
public:
    explicit TEDocsSource(TeDocsClient& C) : FC(C) {}
    QString Name() const override { return QStringLiteral("eDocs"); }
    bool AllRunningCases() const override { return false; }
    std::vector<std::unique_ptr<TExternDocument>> GetAllDocuments(int ZaakID) override
    {
        return FC.GetAllDocuments(ZaakID);
    }
    // The list gives no file name or content type; the record is read again first.
    void BeforeAddToDb(TExternDocument& Document) override { FC.UpdateDocumentInfo(Document); }

private:
    TeDocsClient& FC;
};

// The ZS-DMS counterpart. It keeps the inherited BeforeAddToDb, so no second read is asked for
// here, and it too only borrows its client.
class TZsDmsSource final : public TExternFileSource {
public:
    explicit TZsDmsSource(TZsDmsClient& C) : FC(C) {}
    QString Name() const override { return QStringLiteral("ZsDms"); }
    bool AllRunningCases() const override { return true; }
    std::vector<std::unique_ptr<TExternDocument>> GetAllDocuments(int ZaakID) override
    {
        return FC.GetAllDocuments(ZaakID);
    }

private:
    TZsDmsClient& FC;
};

// The text of an error with the reasons inside it, as the user reads it.
QString Tekst(const std::exception& E)
{
    return ExceptionChainText(E, false);
}

} // namespace

void TEDocsStore::Synchronise(int SubjectID, int ProduktType)
{
    // The client is declared before the source that refers to it, so it is destroyed after it.
    TeDocsClient client(FData, FGebied, QStringLiteral("YOL"));
    TEDocsSource source(client);
    SyncExternFiles(FData, FGebied, SubjectID, ProduktType, source);
}

bool TEDocsStore::Upload(const TYolDocument& Document, const QString& FileName, QString& ExternID,
                         QString& Error)
{
    try {
        TeDocsClient client(FData, FGebied, QStringLiteral("YOL"));
        if (!Document.ExternID().isEmpty()) {
            client.UpdateDocument(FileName, Document.ExternID());
            ExternID = Document.ExternID();
            return true;
        }
        // The new id is collected in a local, so ExternID keeps the caller's value when adding
        // fails.
        QString id;
        // Success needs both a true answer and an id: without the id the document could not be
        // fetched or given a new version later.
        if (!client.AddDocument(id, FData.GetExternZaakIDByZaakID(Document.ZaakNr()), FileName, dtBijlage,
                                Document.Beschrijving(), rvVertrouwelijk) ||
            id.isEmpty()) {
            Error = QStringLiteral("eDocs heeft het document niet opgeslagen.");
            return false;
        }
        ExternID = id;
        return true;
    } catch (const std::exception& e) {
        Error = Tekst(e);
        return false;
    }
}

bool TEDocsStore::Fetch(const TYolDocument& Document, const QString& Target, QString& Error)
{
    try {
        TeDocsClient client(FData, FGebied, QStringLiteral("YOL"));
        if (client.GetDocument(Document.DocumentID(), Document.ExternID(), Target, Document.IsGesDocument(),
                               true))
            return true;
        Error = QStringLiteral("Het document '") + Document.Naam() +
                QStringLiteral("' kon niet uit eDocs worden opgehaald.");
    } catch (const std::exception& e) {
        Error = Tekst(e);
    }
    return false;
}

TZsDmsStore::TZsDmsStore(TmodDataParent& AData, int Gebied) : FData(AData), FGebied(Gebied)
{
    // Read once, so LinksOnly gives the same answer for the whole life of this store.
    FAlleenLink =
        FData.Ini().InstellingIsJa(FData.Db(), QStringLiteral("zsdms_externe_document_alleen_link"), FGebied);
    try {
        // A temporary client is made only to ask its supplier. If that raises, FDecos stays false
        // and OpensCases answers false.
        FDecos = TZsDmsClient(FData, FGebied).Leverancier() == lvDecos;
    } catch (const std::exception& e) {
        // An unknown supplier shows at the first exchange; the list opens all the same.
        Log().AddLog(ltError, QStringLiteral("TZsDmsStore: ") + QString::fromUtf8(e.what()));
    }
}

void TZsDmsStore::Synchronise(int SubjectID, int ProduktType)
{
    // A client that cannot be made (an unknown supplier) is a failing list like any other.
    std::unique_ptr<TZsDmsClient> client;
    QString fout;
    try {
        client = std::make_unique<TZsDmsClient>(FData, FGebied);
    } catch (const std::exception& e) {
        fout = QString::fromUtf8(e.what());
    }
    if (client) {
        TZsDmsSource source(*client);
        SyncExternFiles(FData, FGebied, SubjectID, ProduktType, source);
        return;
    }
    // A source whose list raises the saved text, so that a client that could not be made takes the
    // same path through SyncExternFiles as a list that fails.
    struct TFout final : TExternFileSource {
        QString F;
        QString Name() const override { return QStringLiteral("ZsDms"); }
        bool AllRunningCases() const override { return false; }
        std::vector<std::unique_ptr<TExternDocument>> GetAllDocuments(int) override { throw Exception(F); }
    } source;
    source.F = fout;
    SyncExternFiles(FData, FGebied, SubjectID, ProduktType, source);
}

// The refusals come first, before the user is bothered with a choice of type and before a client
// is made. ExternID is written only on success.
bool TZsDmsStore::Upload(const TYolDocument& Document, const QString& FileName, QString& ExternID,
                         QString& Error)
{
    if (!Document.ExternID().isEmpty()) {
        Error = QStringLiteral("Document zit al in extern DMS.");
        return false;
    }
    const QString zaak = FData.GetExternZaakIDByZaakID(Document.ZaakNr());
    if (zaak.isEmpty()) {
        Error = QStringLiteral("Geen externe zaakidentificatie gevonden.");
        return false;
    }
    // The author is the user of the case; the current user takes that place when the case gives no
    // name.
    QString auteur = FData.GetGebruikerNaamByZaak(Document.ZaakNr());
    if (auteur.isEmpty())
        auteur = FData.GetCurrentGebruikerNaam();
    QStringList types;
    TZsDmsClient::GetDocumenttypes(types);
    QString type;
    if (!Keuze()) {
        Error = QStringLiteral("Er kan geen documenttype worden gekozen.");
        return false;
    }
    if (!Keuze()(types, type)) {
        Error.clear(); // cancelled: nothing to tell
        return false;
    }
    try {
        TZsDmsClient client(FData, FGebied);
        QString id;
        if (client.AddDocument(id, zaak, FileName, Document.Beschrijving(), auteur, Document.Naam(), type,
                               Document.Datum()) &&
            !id.isEmpty()) {
            ExternID = id;
            return true;
        }
        Error = QStringLiteral("Het DMS heeft het document niet opgeslagen.");
    } catch (const std::exception& e) {
        Error = Tekst(e);
    }
    return false;
}

bool TZsDmsStore::Fetch(const TYolDocument& Document, const QString& Target, QString& Error)
{
    try {
        TZsDmsClient client(FData, FGebied);
        if (client.GetDocument(Document.DocumentID(), Document.ExternID(), Target, nullptr,
                               Document.IsGesDocument(), true))
            return true;
        Error = QStringLiteral("Het document '") + Document.Naam() +
                QStringLiteral("' kon niet uit het DMS worden opgehaald.");
    } catch (const std::exception& e) {
        Error = Tekst(e);
    }
    return false;
}

// Link is assigned only after the client has answered, so an exception leaves the caller's value
// in place.
bool TZsDmsStore::FetchLink(const TYolDocument& Document, QString& Link, QString& Error)
{
    try {
        Link = TZsDmsClient(FData, FGebied).GetDocumentLink(Document.ExternID());
        return true;
    } catch (const std::exception& e) {
        Error = Tekst(e);
        return false;
    }
}

// Replaces the earlier picker; passing an empty function makes uploads be refused again.
void SetZsDmsDocumenttypeKeuze(TDocumenttypeKeuze K)
{
    Keuze() = std::move(K);
}

void InstallExternDocumentStores()
{
    // The earlier factory is captured by value before the new one is set. Looking it up inside the
    // lambda would find the lambda itself and recurse without end.
    TDocumentStoreFactory before = DocumentStoreFactory();
    SetDocumentStoreFactory([before](TmodDataParent& Data, int Gebied) -> std::unique_ptr<TDocumentStore> {
        // Both settings are asked at each call for the given area, so areas can use different
        // systems. With both on "ja", eDocs wins because it is tested first.
        if (Data.Ini().InstellingIsJa(Data.Db(), QStringLiteral("edocs_koppeling"), Gebied))
            return std::make_unique<TEDocsStore>(Data, Gebied);
        if (Data.Ini().InstellingIsJa(Data.Db(), QStringLiteral("zsdms_externe_service_aan"), Gebied))
            return std::make_unique<TZsDmsStore>(Data, Gebied);
        // Without an earlier factory the answer is null, so the caller must be able to work
        // without a store.
        return before ? before(Data, Gebied) : nullptr;
    });
}
