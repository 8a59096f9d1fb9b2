// The coupling with the municipal person registry: the lookup of one person by citizen
// service number (StUF-BG 0204 straight to the register for supplier "Centric", else through
// the broker, with GBA-V as fall-back), the person request and settings records the roads
// share, and the subscription rows the lookup asks about. One instance for the program,
// installed into CouplingServices(); it keeps no state between calls.
#pragma once

#include "common/uOraBaseDatabase.h"
#include "domain/uCouplingServices.h"

#include <QString>

class TmodDataParent;
class TmodStUFbgVSKoppeling;
class TmodStUFbgEDIKoppeling;

class TmodStUFbgKoppeling : public TStUFbgDienst {
public:
    explicit TmodStUFbgKoppeling(TmodDataParent& Data);

    // True with the person record in Persoon ("<person/>" when the register knows no such
    // person and GBA-V was not asked); false with a message in Error. Transport and broker
    // failures raise.
    bool GetPersoon(const QString& BSN, int Gebied, QString& Persoon, QString& Error) override;
    // True when exactly one subscription row has the key; Bevestigd when it is confirmed.
    bool HeeftAbonnement(const QString& BSN, bool& Bevestigd) override;

    // The person request record for the sent key and the register's key (empty for a lookup).
    QString PersoonVerzoek(const QString& Sleutel, const QString& SleutelGBA) const;
    // The settings record of the broker for mode "synchroon" or "asynchroon"; each takes a new
    // reference number.
    QString SettingsRecord(const QString& Mode, int Gebied);

    // --- Subscriptions (rows of STUFBGPERSOON); none commits but the repair -----------------
    // Records the wish to subscribe a person with a register key or from GBA-V; sends nothing.
    void CheckAndUpdatePersoonAbonnement(const QString& SleutelYol, const QString& SleutelGBA, int Gebied,
                                         bool UitGbaV, const QString& FunctieAdresGbaV) override;
    // Marks the person's subscription for removal; sends nothing.
    void PersoonAbonnementOpzeggen(const QString& BSN) override;
    void OpzeggingPersoonAbonnementAnnuleren(const QString& SleutelYol);
    // Sends every pending row to the register, in key order. A refused row stays pending
    // with a warning; an exception ends the run (logged, shown outside debug mode), the
    // rows not reached stay pending.
    void VerwerkAbonnementenUpdates() override;
    // Rows stored under keys shorter than 9 characters: a double is cancelled, a lone one
    // moves to the full key. Commits, or rolls back everything and logs on failure.
    void FixVoorloopnulDubbelingen();
    void LogAbonnementen();

    // --- Notifications (rows of STUFBGKENNISGEVING) ------------------------------------------
    // Raises before anything changes when STUFBGUPDATE does not hold exactly one row.
    void DoStUFbgUpdate(bool RegardlessOfPriorChecks, bool RetryFailed) override;
    // Open datasets that the caller closes.
    TQueryHandle GetOverledenen();
    TQueryHandle GetWijzigingenSubject(int SubjectId);
    bool NieuweOverledenenGemeld() override;
    bool SubjectGewijzigd(int SubjectId) override;
    void SetKennisgevingOverlijdenAkkoord(int KennisgevingNr, int GebruikerId) override;
    void SetWijzigingenSubjectAkkoord(int SubjectId, int GebruikerId) override;
    void LogOnverwerkteKennisgevingen() override;

    // One stored notification as read.
    struct TKennisgeving;

private:
    // One change row: its new status, or -1 for a row that is only logged.
    int VerwerkWijziging(const TKennisgeving& K, bool RetryFailed);
    int ProcessToevoeging(const TKennisgeving& K, const QString& SleutelYol, const QString& SleutelGBA);
    int ProcessWijzigingOfCorrectie(const TKennisgeving& K, const QString& SleutelYol);
    void VerwerkOverlijden(const TKennisgeving& K);
    void UpdatePersoon(const TKennisgeving& K, bool SubPersoon, int ID);
    void MeldWijziging(int SubjectID, int KennisgevingID, const QString& Melding, bool Overleden);
    void VerplaatsPostadres(const TKennisgeving& K, int SubjectID);
    void SetStatus(const QList<int>& KennisgevingIDs, int Status);
    void VerwerkAbonnement(const TOraQuery& Rij);

    bool SynchroneVraag(const QString& Sleutel, int Gebied, QString& Persoon, QString& Error);
    bool GbaVVraag(const QString& Sleutel, int Gebied, QString& Persoon, QString& Error);
    QString Setting(const char* Name, int Gebied);

    TmodDataParent& FData;
};

// The program's modules, made by InstallStUFbgKoppeling at start-up (which also puts the
// person registry into CouplingServices()); the accessors raise when none was installed.
TmodStUFbgKoppeling& dmStUFbgKoppeling();
TmodStUFbgVSKoppeling& dmStUFbgVSKoppeling();
TmodStUFbgEDIKoppeling& dmStUFbgEDIKoppeling();
void InstallStUFbgKoppeling(TmodDataParent& Data);
// At the end of the run (before the data module goes): the stand-in takes its place again.
void RemoveStUFbgKoppeling();
