/*
 * Takes new documents from outside stores into the database. SynchroniseDocuments calls
 * Synchronise on the active store's sync stores, kind by kind in a fixed order. The three Sync
 * routines follow one path: ask the source for its list, collect the ids already registered
 * through KnownExternIDs, let ToFetch choose the new ones, and pass these to TakeIn one at a time.
 * An error on one document ends the run but keeps the earlier ones, which a next run finds among
 * the known ids.
 */
#include "desk/documents/uDocumentSync.h"

#include "common/Exception.h"
#include "common/QorIntlist.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "desk/documents/uDocumentStore.h"
#include "domain/dmDataParent.h"
#include "domain/uExternDocument.h"

#include <QSet>
#include <functional>

namespace {

void LogList(const QString& Head, const QStringList& Ids)
{
    Log().AddLog(ltDebug, Head);
    for (const QString& id : Ids)
        Log().AddLog(ltDebug, QStringLiteral(" - ") + id);
}

// The ids to fetch: without empty ones, known ones and repeats, in the store's order.
QList<int> ToFetch(const QStringList& Ids, const QStringList& Known)
{
    const QSet<QString> known(Known.cbegin(), Known.cend());
    QSet<QString> seen;
    // Positions in Ids, not the ids themselves, so that callers can reach the file name or record
    // at the same index. With Ids "7", "", "9", "7" and Known "9" the result is just 0: 1 is
    // empty, 2 is known and 3 repeats 0.
    QList<int> result;
    for (int i = 0; i < Ids.size(); ++i) {
        const QString& id = Ids[i];
        if (id.isEmpty() || known.contains(id) || seen.contains(id))
            continue;
        seen.insert(id);
        result << i;
    }
    return result;
}

// One document taken in as a unit of its own and committed at once: a later failure keeps
// it, and a failure inside it leaves nothing of it.
template <typename F> void TakeIn(TmodDataParent& Data, F Work)
{
    Data.AsOneUnit(QStringLiteral("jovik_docsync"), Work);
    // Reached only when the unit ends without an exception.
    Data.Db().CommitRetaining();
}

} // namespace

// Known is both input and output, so calls can be chained over several queries. Sql must name its
// parameter s.
void AddKnownExternIDs(TOraBaseDatabase& Db, const QString& Sql, int SubjectID, QStringList& Known)
{
    TQueryHandle q = Db.OpenQuery(Sql, {{QStringLiteral("s"), SubjectID}});
    for (q->First(); !q->Eof(); q->Next()) {
        const QString id = FieldValueToString(q->Value(0));
        if (!id.isEmpty() && !Known.contains(id))
            Known << id;
    }
}

QStringList KnownExternIDs(TOraBaseDatabase& Db, int SubjectID)
{
    QStringList known;
    AddKnownExternIDs(Db, QStringLiteral("select distinct(externid) from document where subjectnr = :s"),
                      SubjectID, known);
    // The "distinct" works within one query only; sharing the list also drops an id that both
    // tables hold.
    AddKnownExternIDs(
        Db,
        QStringLiteral("select distinct(externid) from ges_document where ges_bedrijfnr in (select "
                       "ges_bedrijfid from ges_bedrijf where bedrijfnr in (select bedrijfid from bedrijf "
                       "where subjectnr = :s))"),
        SubjectID, known);
    return known;
}

int CurrentZaak(TmodDataParent& Data, int SubjectID, int ProduktType)
{
    const int proces = Data.GetProcesID(SubjectID, ProduktType, 0, false);
    // A process number of 0 or less counts as no process, and no case is looked up then.
    return proces > 0 ? Data.GetLopendZaakID(proces) : -1;
}

void SyncCorsaFiles(TmodDataParent& Data, int Gebied, int SubjectID, int ProduktType, TCorsaFileSource& Corsa)
{
    TOraBaseDatabase& db = Data.Db();
    Log().AddLog(ltDebug, QStringLiteral("Getting filelist from Corsa"));
    const bool opZaak = Data.Ini().InstellingIsJa(db, QStringLiteral("corsa_koppeling_op_zaak"), Gebied);
    int zaak = -1;
    if (opZaak) {
        zaak = CurrentZaak(Data, SubjectID, ProduktType);
        if (zaak < 1) {
            // Without a running case there is no case dossier to ask.
            Log().AddLog(ltDebug, QStringLiteral("Geen lopende zaak voor Corsa"));
            return;
        }
    }
    QStringList ids;
    if (opZaak)
        Corsa.GetFileList(SubjectID, zaak, ids);
    else
        Corsa.GetFileList(SubjectID, ids);
    const QStringList known = KnownExternIDs(db, SubjectID);
    LogList(QStringLiteral("in yol zijn de volgende al gevonden:"), known);
    QStringList fetch;
    for (int i : ToFetch(ids, known))
        fetch << ids[i];
    LogList(QStringLiteral("uit corsa moet dus worden opgehaald:"), fetch);
    // The result of GetNewFile is not used: on false no row was inserted, so the id stays unknown
    // and comes up again at the next synchronisation.
    for (const QString& id : fetch)
        TakeIn(Data, [&] {
            if (opZaak)
                Corsa.GetNewFile(SubjectID, zaak, id);
            else
                Corsa.GetNewFile(SubjectID, id);
        });
    db.CommitRetaining();
}

void SyncVerseonFiles(TmodDataParent& Data, int SubjectID, int ProduktType, TVerseonFileSource& Verseon)
{
    TOraBaseDatabase& db = Data.Db();
    Log().AddLog(ltDebug, QStringLiteral("Getting filelist from Verseon"));
    QStringList ids, names;
    // Having no running case does not stop the routine here: the source is then asked with case
    // -1.
    Verseon.GetFileList(CurrentZaak(Data, SubjectID, ProduktType), ids, names);
    const QStringList known = KnownExternIDs(db, SubjectID);
    LogList(QStringLiteral("in yol zijn de volgende al gevonden:"), known);
    const QList<int> fetch = ToFetch(ids, known);
    Log().AddLog(ltDebug, QStringLiteral("uit verseon moet dus worden opgehaald:"));
    for (int i : fetch)
        Log().AddLog(ltDebug, QStringLiteral(" - ") + ids[i]);
    // The ids and names run in step, so one position serves both; value() gives an empty name
    // where names is shorter.
    for (int i : fetch)
        TakeIn(Data, [&] { Verseon.GetNewFile(ids[i], names.value(i), ProduktType); });
    db.CommitRetaining();
}

void SyncExternFiles(TmodDataParent& Data, int Gebied, int SubjectID, int ProduktType,
                     TExternFileSource& Source)
{
    TOraBaseDatabase& db = Data.Db();
    const QString store = Source.Name();
    Log().AddLog(ltDebug, Format(QStringLiteral("Getting filelist from %s"), store));
    std::vector<std::unique_ptr<TExternDocument>> list;
    try {
        if (Source.AllRunningCases()) {
            TIntegerList zaken;
            Data.GetLopendeZaken(SubjectID, zaken);
            // A document listed under two running cases stands in the list twice; ToFetch keeps
            // the first.
            for (int zaak : zaken)
                for (auto& d : Source.GetAllDocuments(zaak))
                    list.push_back(std::move(d));
        } else
            list = Source.GetAllDocuments(CurrentZaak(Data, SubjectID, ProduktType));
    } catch (const std::exception& e) {
        const QString text =
            Format(QStringLiteral("Ophalen lijst documenten uit %s is mislukt. Oorspronkelijke melding: %s"),
                   store, QString::fromUtf8(e.what()));
        Log().AddLog(ltError, text);
        UserInteraction().ShowError(text);
        // Documents of earlier cases may already be in the list when a later case fails. Dropping
        // them makes it all or nothing, and the rest of the routine runs on an empty list.
        list.clear();
    }
    Log().AddLog(ltDebug, Format(QStringLiteral("Lijst uit %s:"), store));
    QStringList ids;
    for (const auto& d : list) {
        Log().AddLog(ltDebug, Format(QStringLiteral("id: %s; naam: %s"), d->FIdentificatie, d->FBestandnaam));
        ids << d->FIdentificatie;
    }
    const QStringList known = KnownExternIDs(db, SubjectID);
    LogList(QStringLiteral("in yol zijn de volgende al gevonden:"), known);
    const QList<int> fetch = ToFetch(ids, known);
    Log().AddLog(ltDebug, Format(QStringLiteral("uit %s moet dus worden opgehaald:"), store));
    for (int i : fetch)
        Log().AddLog(ltDebug, QStringLiteral(" - ") + ids[i]);
    for (int i : fetch) {
        // The ids were filled from list one for one, so the position fits both. The list keeps
        // ownership and must stay unchanged until the loop ends.
        TExternDocument& d = *list[size_t(i)];
        TakeIn(Data, [&] {
            Source.BeforeAddToDb(d);
            d.AddToDb(SubjectID, Gebied, ProduktType);
        });
    }
    db.CommitRetaining();
}

void SynchroniseDocuments(TDocumentStore* Store, int SubjectID, int ProduktType)
{
    // Stays empty for a null or inactive store, and then all three "Geen" lines are logged.
    std::vector<TDocumentStore*> stores;
    if (Store && Store->Active())
        stores = Store->SyncStores();
    // In the order of the refresh: Corsa, Verseon, then eDocs or ZS-DMS; a store of another kind
    // (none here but in tests) last.
    const auto serve = [&](const std::function<bool(const QString&)>& Is, const char* Geen) {
        bool served = false;
        for (auto it = stores.begin(); it != stores.end();)
            if (Is((*it)->Name())) {
                TDocumentStore* store = *it;
                // Taken out before the call, so that the catch-all at the end sees only what no
                // earlier test matched. The erase returns the next position, which is why the
                // iterator is not advanced in this branch.
                it = stores.erase(it);
                store->Synchronise(SubjectID, ProduktType);
                served = true;
            } else
                ++it;
        if (!served && Geen)
            Log().AddLog(ltDebug, QString::fromLatin1(Geen));
    };
    serve([](const QString& N) { return N == QLatin1String("Corsa"); }, "Geen Corsa");
    serve([](const QString& N) { return N == QLatin1String("Verseon"); }, "Geen Verseon");
    // These are names of TDocumentStore, with "DMS" for the second; TExternFileSource::Name says
    // "ZsDms".
    serve([](const QString& N) { return N == QLatin1String("eDocs") || N == QLatin1String("DMS"); },
          "Geen eDocs of ZsDms");
    serve([](const QString&) { return true; }, nullptr);
}
