// The subscriptions of the person registry: the wish per person in STUFBGPERSOON, sent to
// the register (straight for supplier "Centric", else through the broker) by
// VerwerkAbonnementenUpdates, and the repair of keys stored without their leading zero.
#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/qorlib.h"
#include "common/uLog.h"
#include "desk/couplings/clients/uGbaClient.h"
#include "desk/couplings/clients/uStUFbgKoppeling.h"
#include "desk/couplings/clients/uStUFbgRecords.h"
#include "desk/couplings/clients/uStUFbgVSKoppeling.h"
#include "domain/dmDataParent.h"

#include <QSet>

namespace {

void Debug(const QString& Line)
{
    Log().AddLog(ltDebug, Line);
}

// NULL integers read as the default.
int IntOf(const TOraQuery& Q, const char* Field, int Default = 0)
{
    const QVariant v = Q.FieldByName(QString::fromLatin1(Field));
    return v.isNull() ? Default : int(FieldValueToInt64(v));
}

QString TextOf(const TOraQuery& Q, const char* Field)
{
    return FieldValueToString(Q.FieldByName(QString::fromLatin1(Field)));
}

// The query must have selected every column in Kolommen, as this line reads them all.
QString RijRegel(const TOraQuery& Q)
{
    return Format(
        QStringLiteral(" - sleutelYol: %s; sleutelGBA: %s; opzeggen: %d; nieuw: %d; gesynchroniseerd: "
                       "%d; bevestigd: %d; gebiednr: %d; uitGbaV: %d; functieAdresGbaV: %s"),
        TextOf(Q, "SLEUTELYOL"), TextOf(Q, "SLEUTELGBA"), IntOf(Q, "ABONNEMENTOPZEGGEN"), IntOf(Q, "NIEUW"),
        IntOf(Q, "GESYNCHRONISEERD"), IntOf(Q, "ABONNEMENTBEVESTIGD"), IntOf(Q, "GEBIEDNR"),
        IntOf(Q, "UITGBAV"), TextOf(Q, "FUNCTIEADRESGBAV"));
}

// Shared by the queries whose rows go to RijRegel or VerwerkAbonnement; a column that either
// starts to read must be added here.
const char* const Kolommen = "SLEUTELYOL, SLEUTELGBA, NIEUW, GESYNCHRONISEERD, ABONNEMENTOPZEGGEN, "
                             "ABONNEMENTBEVESTIGD, GEBIEDNR, UITGBAV, FUNCTIEADRESGBAV";

// Adds a person in the starting state: new, not sent, not confirmed and not cancelled, which the
// next VerwerkAbonnementenUpdates takes as an add. An empty register key is stored as "NB", the
// value VerwerkAbonnement tests for an unknown key. SleutelYol is stored as given, so callers must
// first bring it to the register's form.
void NieuweRij(TOraBaseDatabase& Db, const QString& SleutelYol, const QString& SleutelGBA, int Gebied,
               bool UitGbaV, const QString& FunctieAdresGbaV)
{
    Db.ExecuteSQLStatement(
        QStringLiteral("INSERT INTO STUFBGPERSOON (SLEUTELYOL, SLEUTELGBA, ABONNEMENTOPZEGGEN, NIEUW, "
                       "GESYNCHRONISEERD, ABONNEMENTBEVESTIGD, GEBIEDNR, UITGBAV, FUNCTIEADRESGBAV) VALUES "
                       "(:yol, :gba, 0, 1, 0, 0, :gebied, :uit, :functie)"),
        {{QStringLiteral("yol"), SleutelYol},
         {QStringLiteral("gba"), SleutelGBA.isEmpty() ? QStringLiteral("NB") : SleutelGBA.left(255)},
         {QStringLiteral("gebied"), Gebied},
         {QStringLiteral("uit"), UitGbaV ? 1 : 0},
         {QStringLiteral("functie"), FunctieAdresGbaV.left(1)}});
}

// Only marks the wish; VerwerkAbonnement informs the register where needed and deletes the row.
// The key is used exactly as given, because FixVoorloopnulDubbelingen has to reach rows stored
// under the short key.
void Opzeggen(TOraBaseDatabase& Db, const QString& SleutelYol)
{
    Db.ExecuteSQLStatement(
        QStringLiteral("UPDATE STUFBGPERSOON SET GESYNCHRONISEERD = 0, ABONNEMENTOPZEGGEN = 1 "
                       "WHERE SLEUTELYOL = :yol"),
        {{QStringLiteral("yol"), SleutelYol}});
}

} // namespace

// Makes sure a wanted subscription exists or gets sent again. No row: one is added. A cancelled
// row: the cancellation is withdrawn. A row sent but never confirmed: it is queued again. Rows
// already confirmed, or still waiting to be sent, stay as they are.
void TmodStUFbgKoppeling::CheckAndUpdatePersoonAbonnement(const QString& SleutelYol,
                                                          const QString& SleutelGBA, int Gebied, bool UitGbaV,
                                                          const QString& FunctieAdresGbaV)
{
    const QString sleutel = RegisterSleutel(SleutelYol);
    Debug(Format(QStringLiteral("CheckAndUpdatePersoonAbonnement(SleutelYol: %s; SleutelGBA: %s; Gebied: %d; "
                                "UitGbaV: %s; FunctieAdresGbaV: %s)"),
                 sleutel, SleutelGBA, Gebied, BoolToTrueFalse(UitGbaV), FunctieAdresGbaV));
    // A person needs either a register key or the GBA-V origin, since VerwerkAbonnement has no
    // other way to place a subscription with the Centric register.
    if (SleutelGBA.isEmpty() && !UitGbaV) {
        Debug(QStringLiteral("Geen SleutelGBA, niet uit GBA-V, dus geen abonnement."));
        return;
    }
    TQueryHandle q = FData.Db().OpenQuery(
        QStringLiteral("SELECT %1 FROM STUFBGPERSOON WHERE SLEUTELYOL = :yol").arg(QLatin1String(Kolommen)),
        {{QStringLiteral("yol"), sleutel}});
    if (q->IsEmpty()) {
        q.Close();
        NieuweRij(FData.Db(), sleutel, SleutelGBA, Gebied, UitGbaV, FunctieAdresGbaV);
        return;
    }
    Debug(RijRegel(*q));
    // The flags are copied out before the query closes, as the updates below run without it.
    const bool opzeggen = IntOf(*q, "ABONNEMENTOPZEGGEN") == 1;
    const bool onbevestigd = IntOf(*q, "ABONNEMENTBEVESTIGD") == 0;
    const bool verstuurd = IntOf(*q, "GESYNCHRONISEERD") == 1;
    q.Close();
    if (opzeggen)
        OpzeggingPersoonAbonnementAnnuleren(sleutel);
    else if (onbevestigd && verstuurd)
        FData.Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE STUFBGPERSOON SET GESYNCHRONISEERD = 0 WHERE SLEUTELYOL = :yol"),
            {{QStringLiteral("yol"), sleutel}});
}

void TmodStUFbgKoppeling::PersoonAbonnementOpzeggen(const QString& BSN)
{
    // Filled because HeeftAbonnement asks for it, but not looked at: unconfirmed subscriptions are
    // cancelled too.
    bool bevestigd = false;
    if (HeeftAbonnement(BSN, bevestigd))
        Opzeggen(FData.Db(), RegisterSleutel(BSN));
}

// Clearing the sent flag as well puts the row back in the queue. With both flags 0 the next run
// sends an add, which also covers a removal that had already reached the register without its row
// being deleted.
void TmodStUFbgKoppeling::OpzeggingPersoonAbonnementAnnuleren(const QString& SleutelYol)
{
    FData.Db().ExecuteSQLStatement(
        QStringLiteral(
            "UPDATE STUFBGPERSOON SET GESYNCHRONISEERD = 0, ABONNEMENTOPZEGGEN = 0 WHERE SLEUTELYOL = :yol"),
        {{QStringLiteral("yol"), RegisterSleutel(SleutelYol)}});
}

// Sends all rows whose sent flag is 0. Standard exceptions stop here: the first one ends the run,
// is logged and, outside debug mode, shown. The rows not reached keep their flag and get their
// turn in the next run, and the caller does not learn of the failure.
void TmodStUFbgKoppeling::VerwerkAbonnementenUpdates()
{
    // Every row reads the same settings of its area.
    TVasteInstellingen instellingen(FData.Ini());
    try {
        // The keys first: each row is read again when its turn comes, so the run never holds
        // a dataset over the register calls.
        QStringList sleutels;
        {
            // A row whose flag is NULL does not meet this condition and is not picked up.
            TQueryHandle q = FData.Db().OpenQuery(QStringLiteral(
                "SELECT SLEUTELYOL FROM STUFBGPERSOON WHERE GESYNCHRONISEERD = 0 ORDER BY SLEUTELYOL"));
            for (q->First(); !q->Eof(); q->Next())
                sleutels << FieldValueToString(q->Value(0));
        }
        if (sleutels.isEmpty())
            return;
        TUserWait wait;
        for (const QString& sleutel : sleutels) {
            // The condition on the flag is repeated, so a row that was handled or deleted after
            // the keys were collected is skipped.
            TQueryHandle q = FData.Db().OpenQuery(
                QStringLiteral(
                    "SELECT %1 FROM STUFBGPERSOON WHERE SLEUTELYOL = :yol AND GESYNCHRONISEERD = 0")
                    .arg(QLatin1String(Kolommen)),
                {{QStringLiteral("yol"), sleutel}});
            if (!q->IsEmpty())
                VerwerkAbonnement(*q);
        }
    } catch (const std::exception& e) {
        const QString tekst =
            Format(QStringLiteral("Fout bij verwerking abonnementen GBA. Originele foutmelding: %s"),
                   ExceptionChainText(e, false));
        Log().AddLog(ltError, tekst);
        if (!FData.DebugMode())
            UserInteraction().ShowError(tekst);
    }
}

// Brings one row to the register and then records the result locally. The order matters: the row
// is changed only after the call, so an error text or an exception leaves it unsent and the next
// run tries again.
void TmodStUFbgKoppeling::VerwerkAbonnement(const TOraQuery& Rij)
{
    const QString sleutelYol = TextOf(Rij, "SLEUTELYOL");
    const QString sleutelGBA = TextOf(Rij, "SLEUTELGBA");
    const bool nieuw = IntOf(Rij, "NIEUW") == 1;
    const bool opzeggen = IntOf(Rij, "ABONNEMENTOPZEGGEN") == 1;
    const bool uitGbaV = IntOf(Rij, "UITGBAV") == 1;
    // A row without an area falls back to area 1, whose settings then decide the supplier and the
    // route.
    const int gebied = IntOf(Rij, "GEBIEDNR", 1);
    Debug(QStringLiteral("Process abonnement."));
    Debug(Format(QStringLiteral("sleutelYol: %s; sleutelGBA: %s; nieuw: %s; opzeggen: %s; gebiednr: %d; uit "
                                "GBA-V: %s"),
                 sleutelYol, sleutelGBA, BoolToTrueFalse(nieuw), BoolToTrueFalse(opzeggen), gebied,
                 BoolToTrueFalse(uitGbaV)));
    const TSqlParams sleutel{{QStringLiteral("yol"), sleutelYol}};
    const QString wissen = QStringLiteral("DELETE FROM STUFBGPERSOON WHERE SLEUTELYOL = :yol");
    // NIEUW drops to 0 only after a successful add, so a row that is both new and cancelled was
    // never recorded as sent. Deleting it locally is enough.
    if (nieuw && opzeggen) {
        FData.Db().ExecuteSQLStatement(wissen, sleutel);
        return;
    }
    const QString persoon = PersoonVerzoek(sleutelYol, sleutelGBA);
    const QString settings = SettingsRecord(QStringLiteral("asynchroon"), gebied);
    // The pair new and cancelled has already left, so three cases remain: new gives an add,
    // neither flag gives a repeated add, and cancelled alone gives a removal.
    const bool toevoegen = nieuw || !opzeggen;
    const QString actie = toevoegen ? QStringLiteral("Add") : QStringLiteral("Remove");
    Debug(QStringLiteral("settings: ") + settings);
    Debug(QStringLiteral("personXML: ") + persoon);
    Debug(QStringLiteral("action: ") + actie);

    QString fout;
    // Turns false only when no message could be sent for want of a register key; an add must then
    // not be marked as sent.
    bool aangeroepen = true;
    if (Setting("gba_leverancier_brs", gebied) != QLatin1String("Centric")) {
        fout = dmStUFbgVSKoppeling().UpdatePersonRegistration(gebied, persoon, settings, actie);
    } else {
        // Centric is addressed directly in three ways. An add from GBA-V is placed without a
        // register key; otherwise a known key allows an add or a removal; with "NB" no call is
        // made. A removal for a GBA-V person whose key is still "NB" therefore ends as a local
        // delete.
        TGbaClient client(FData, gebied);
        if (uitGbaV && toevoegen)
            client.PlaatsAfnemerindicatieNavGbaV(sleutelYol, fout);
        else if (sleutelGBA != QLatin1String("NB"))
            client.UpdatePersoonRegistratie(sleutelYol, sleutelGBA, toevoegen ? gbaAdd : gbaRemove, fout);
        else {
            aangeroepen = false;
            if (toevoegen)
                // Marked sent, the register would never have heard of the person.
                Log().AddLog(ltError, Format(QStringLiteral(
                                                 "SleutelGba (%s) niet bekend en niet uit GBA-V: abonnement "
                                                 "blijft openstaan. SleutelYol: %s"),
                                             sleutelGBA, sleutelYol));
            else
                Debug(Format(
                    QStringLiteral("SleutelGba (%s) niet bekend, alleen lokaal wissen. SleutelYol: %s"),
                    sleutelGBA, sleutelYol));
        }
    }
    // An error text keeps the row unsent, so the user may see the same warning again at the next
    // run.
    if (!fout.isEmpty()) {
        UserInteraction().ShowWarning(
            (toevoegen ? QStringLiteral("Registratie ") : QStringLiteral("Verwijderen ")) +
            Format(QStringLiteral("van persoon met BSN %s bij BRS is mislukt."), sleutelYol) +
            QStringLiteral("\r\n") + QStringLiteral("Melding: ") + fout);
        return;
    }
    // A removal deletes the row, also when no call was needed. An add is marked sent only after a
    // call; one with an unknown key stays open and is logged again each run. ABONNEMENTBEVESTIGD
    // is left alone, so being sent does not count as being confirmed.
    if (!toevoegen)
        FData.Db().ExecuteSQLStatement(wissen, sleutel);
    else if (aangeroepen)
        FData.Db().ExecuteSQLStatement(
            QStringLiteral(
                "UPDATE STUFBGPERSOON SET GESYNCHRONISEERD = 1, NIEUW = 0 WHERE SLEUTELYOL = :yol"),
            sleutel);
}

// Repairs short keys in two rounds. Where the full key exists too, the short row is cancelled;
// where it does not, a row under the full key takes over its data and then the short row is
// cancelled. After that the queue is sent. Take "12345678" and "012345678", where RegisterSleutel
// makes the second from the first: both reduce to the same full key, which counts as double, and
// only the short row goes.
void TmodStUFbgKoppeling::FixVoorloopnulDubbelingen()
{
    TOraBaseDatabase& db = FData.Db();
    // Settles earlier work first, so the rollback below undoes nothing but this repair.
    db.CommitRetaining();
    try {
        QStringList korteSleutels, alleSleutels, dubbeleSleutels;
        {
            TQueryHandle q =
                db.OpenQuery(QStringLiteral("SELECT SLEUTELYOL FROM STUFBGPERSOON ORDER BY SLEUTELYOL"));
            for (q->First(); !q->Eof(); q->Next()) {
                const QString sleutel = FieldValueToString(q->Value(0));
                Debug(Format(QStringLiteral("Found key: %s"), sleutel));
                const QString vol = RegisterSleutel(sleutel);
                // A key that changes when brought to the register's form was stored short.
                if (vol != sleutel) {
                    korteSleutels << sleutel;
                    Debug(QStringLiteral("                     + shortKeys"));
                }
                if (!alleSleutels.contains(vol)) {
                    alleSleutels << vol;
                    Debug(QStringLiteral("                     + allKeys"));
                } else {
                    // The second row with the same full key makes it a double, whichever of the
                    // two was read first.
                    dubbeleSleutels << vol;
                    Debug(QStringLiteral("                     + doubleKeys"));
                }
            }
        }
        Debug(QStringLiteral("Dubbelingen opzeggen"));
        for (const QString& dubbel : dubbeleSleutels) {
            Debug(Format(QStringLiteral(" -> %s"), dubbel));
            // Drops one character, on the assumption that exactly one leading zero was missing.
            // The assertion below checks that the resulting key was really found in the table.
            const QString kort = dubbel.mid(1);
            QorAssert(korteSleutels.contains(kort),
                      Format(QStringLiteral("%s is in doubleKeys, but %s not in shortKeys"), dubbel, kort),
                      QStringLiteral("dmStUFbgKoppeling"));
            Opzeggen(db, kort);
            // Without this the second round would convert the short key as well and insert another
            // row for a full key that already exists.
            korteSleutels.removeAll(kort);
        }
        Debug(QStringLiteral("Korte omzetten"));
        for (const QString& kort : std::as_const(korteSleutels)) {
            Debug(Format(QStringLiteral(" -> %s"), kort));
            TQueryHandle q =
                db.OpenQuery(QStringLiteral("SELECT %1 FROM STUFBGPERSOON WHERE SLEUTELYOL = :yol")
                                 .arg(QLatin1String(Kolommen)),
                             {{QStringLiteral("yol"), kort}});
            QorAssert(!q->IsEmpty(),
                      Format(QStringLiteral("%s is in shortKeys, but can't find it in stufbgpersoon"), kort),
                      QStringLiteral("dmStUFbgKoppeling"));
            // The register's key goes along: with "NB" the person would get no notifications.
            // The area reads 1 when absent, as the sending does.
            const QString gba = TextOf(*q, "SLEUTELGBA");
            // The values are read before the query closes, because the new row is built from them.
            const int gebied = IntOf(*q, "GEBIEDNR", 1);
            const bool uit = IntOf(*q, "UITGBAV") == 1;
            const QString functie = TextOf(*q, "FUNCTIEADRESGBAV");
            q.Close();
            // The insert starts a fresh, unsent subscription under the full key; the old row is
            // only marked. In the run below it is sent as a removal, or simply deleted when it was
            // itself still new.
            NieuweRij(db, RegisterSleutel(kort), gba, gebied, uit, functie);
            Opzeggen(db, kort);
        }
        // Catches its own standard exceptions, so the commit follows even when a register call
        // fails. The repaired rows are then kept, and those not sent wait for the next run.
        VerwerkAbonnementenUpdates();
        db.CommitRetaining();
    } catch (const std::exception& e) {
        // Undoes the key changes made since the last commit. The error is logged and not passed on
        // to the caller.
        db.RollbackRetaining();
        Log().AddLog(ltError, FormatExceptionText(
                                  QStringLiteral("TmodStUFbgKoppeling.FixVoorloopnulDubbelingen"), e, false));
    }
}

void TmodStUFbgKoppeling::LogAbonnementen()
{
    // Kop is a format text with one %d for the number of rows; a part without rows logs nothing,
    // not even its heading.
    const auto deel = [this](const QString& Voorwaarde, const char* Kop) {
        TQueryHandle q =
            FData.Db().OpenQuery(QStringLiteral("SELECT %1 FROM STUFBGPERSOON WHERE %2 ORDER BY SLEUTELYOL")
                                     .arg(QLatin1String(Kolommen), Voorwaarde));
        if (q->IsEmpty())
            return;
        Debug(Format(QString::fromLatin1(Kop), q->RecordCount()));
        for (q->First(); !q->Eof(); q->Next())
            Debug(RijRegel(*q));
    };
    // NULL counts as unconfirmed, as it does in CheckAndUpdatePersoonAbonnement. The test for NULL
    // is needed because it meets neither comparison, and such rows would otherwise appear in
    // neither list.
    deel(QStringLiteral("ABONNEMENTBEVESTIGD = 0 OR ABONNEMENTBEVESTIGD IS NULL"),
         "StUFbgKoppeling: %d onbevestigde abonnementen:");
    deel(QStringLiteral("ABONNEMENTBEVESTIGD <> 0"), "StUFbgKoppeling: %d bevestigde abonnementen:");
}
