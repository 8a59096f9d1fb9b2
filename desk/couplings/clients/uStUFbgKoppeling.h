// The coupling with the municipal person registry: the lookup of one person by citizen
// service number (StUF-BG 0204 straight to the register for supplier "Centric", else through
// the broker, with GBA-V as fall-back), the person request and settings records the roads
// share, and the subscription rows the lookup asks about. One instance for the program,
// installed into CouplingServices(); it keeps no state between calls.
#pragma once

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

private:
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
