#include "desk/couplings/clients/uVerseonStore.h"

#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/uLog.h"
#include "desk/couplings/clients/uVerseonClient.h"
#include "desk/documents/uYolDocument.h"
#include "domain/dmDataParent.h"

#include <QSet>

void TVerseonStore::Synchronise(int SubjectID, int ProduktTypeNr)
{
    Log().AddLog(ltDebug, QStringLiteral("Getting filelist from Verseon"));
    TOraBaseDatabase& db = FData.Db();
    QSet<QString> known;
    for (const QString& sql :
         {QStringLiteral("select distinct(externid) from document where subjectnr = :s"),
          QStringLiteral(
              "select distinct(externid) from ges_document where ges_bedrijfnr in (select ges_bedrijfid "
              "from ges_bedrijf where bedrijfnr in (select bedrijfid from bedrijf where subjectnr = :s))")}) {
        TQueryHandle q = db.OpenQuery(sql, {{QStringLiteral("s"), SubjectID}});
        for (q->First(); !q->Eof(); q->Next()) {
            const QString id = FieldValueToString(q->Value(0));
            if (!id.isEmpty())
                known.insert(id);
        }
    }
    const int zaak = FData.GetLopendZaakID(FData.GetProcesID(SubjectID, ProduktTypeNr, 0, false));
    TVerseonClient client(FData, FGebied, SubjectID);
    QStringList ids, names;
    client.GetFileList(zaak, ids, names);
    Log().AddLog(ltDebug, QStringLiteral("in yol zijn de volgende al gevonden:"));
    for (const QString& id : known)
        Log().AddLog(ltDebug, QStringLiteral(" - ") + id);
    Log().AddLog(ltDebug, QStringLiteral("uit verseon moet dus worden opgehaald:"));
    QList<int> fetch;
    for (int i = 0; i < ids.size(); ++i)
        if (!ids[i].isEmpty() && !known.contains(ids[i])) {
            fetch << i;
            Log().AddLog(ltDebug, QStringLiteral(" - ") + ids[i]);
        }
    for (int i : fetch)
        client.GetNewFile(ids[i], names.value(i), ProduktTypeNr);
    db.CommitRetaining();
}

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
    TDocumentStoreFactory before = DocumentStoreFactory();
    SetDocumentStoreFactory([before](TmodDataParent& Data, int Gebied) -> std::unique_ptr<TDocumentStore> {
        if (before)
            if (auto store = before(Data, Gebied); store && store->Active())
                return store;
        if (Data.Ini().InstellingIsJa(Data.Db(), QStringLiteral("verseon_koppeling"), Gebied))
            return std::make_unique<TVerseonStore>(Data, Gebied);
        return nullptr;
    });
}
