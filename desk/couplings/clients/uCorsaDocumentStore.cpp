#include "desk/couplings/clients/uCorsaDocumentStore.h"

#include "common/dmYOLIniFile.h"
#include "common/qorlib.h"
#include "common/uLog.h"
#include "desk/couplings/clients/dmCorsaKoppeling.h"
#include "desk/documents/uYolDocument.h"
#include "domain/dmDataParent.h"

namespace {

void AddKnownExternIDs(TOraBaseDatabase& Db, const QString& Sql, int SubjectID, QStringList& Known)
{
    TQueryHandle q = Db.OpenQuery(Sql, {{QStringLiteral("s"), SubjectID}});
    for (q->First(); !q->Eof(); q->Next()) {
        const QString id = FieldValueToString(q->Value(0));
        if (!id.isEmpty() && !Known.contains(id))
            Known << id;
    }
}

void LogList(const QString& Head, const QStringList& Ids)
{
    Log().AddLog(ltDebug, Head);
    for (const QString& id : Ids)
        Log().AddLog(ltDebug, QStringLiteral(" - ") + id);
}

} // namespace

TCorsaDocumentStore::TCorsaDocumentStore(TmodDataParent& Data, int Gebied)
    : FData(Data), FGebied(Gebied), FKoppeling(std::make_unique<TmodCorsaKoppeling>(Data, Gebied))
{}

TCorsaDocumentStore::~TCorsaDocumentStore() = default;

bool TCorsaDocumentStore::OpZaak()
{
    return FData.Ini().InstellingIsJa(FData.Db(), QStringLiteral("corsa_koppeling_op_zaak"), FGebied);
}

void TCorsaDocumentStore::Synchronise(int SubjectID, int ProduktType)
{
    TOraBaseDatabase& db = FData.Db();
    QStringList known;
    AddKnownExternIDs(db, QStringLiteral("select distinct(externid) from document where subjectnr = :s"),
                      SubjectID, known);
    AddKnownExternIDs(
        db,
        QStringLiteral("select distinct(externid) from ges_document where ges_bedrijfnr in (select "
                       "ges_bedrijfid from ges_bedrijf where bedrijfnr in (select bedrijfid from "
                       "bedrijf where subjectnr = :s))"),
        SubjectID, known);

    Log().AddLog(ltDebug, QStringLiteral("Getting filelist from Corsa"));
    const bool opZaak = OpZaak();
    int zaak = -1;
    if (opZaak) {
        zaak = FData.GetLopendZaakID(FData.GetProcesID(SubjectID, ProduktType, 0, false));
        if (zaak < 1) {
            // Without a running case there is no case dossier to ask.
            Log().AddLog(ltDebug, QStringLiteral("Geen lopende zaak voor Corsa"));
            return;
        }
    }
    QStringList ids;
    if (opZaak)
        FKoppeling->GetFileList(SubjectID, zaak, ids);
    else
        FKoppeling->GetFileList(SubjectID, ids);
    ids.removeAll(QString());
    LogList(QStringLiteral("in yol zijn de volgende al gevonden:"), known);
    for (const QString& id : known)
        ids.removeAll(id);
    ids.removeDuplicates();
    LogList(QStringLiteral("uit corsa moet dus worden opgehaald:"), ids);
    for (const QString& id : ids) {
        if (opZaak)
            FKoppeling->GetNewFile(SubjectID, zaak, id);
        else
            FKoppeling->GetNewFile(SubjectID, id);
    }
    db.CommitRetaining();
}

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

void InstallCorsaCoupling()
{
    CouplingServices().Corsa = std::make_shared<TCorsaDienstClient>();
    TDocumentStoreFactory before = DocumentStoreFactory();
    SetDocumentStoreFactory([before](TmodDataParent& Data, int Gebied) -> std::unique_ptr<TDocumentStore> {
        // Corsa comes first of the stores wherever several are on.
        if (Data.Ini().InstellingIsJa(Data.Db(), QStringLiteral("corsa_koppeling"), Gebied))
            return std::make_unique<TCorsaDocumentStore>(Data, Gebied);
        return before ? before(Data, Gebied) : nullptr;
    });
}
