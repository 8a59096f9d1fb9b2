// The client of the municipal case store: registers cases, asks for case numbers, keeps
// status and planned end date up to date and closes cases, in SOAP 1.1 over the transport.
#pragma once

#include "domain/uCouplingServices.h"

#include <QString>

class TmodDataParent;

class TZakenmagazijnClient : public TZakenmagazijnDienst {
public:
    TZakenmagazijnClient(TmodDataParent& AData, int GebiedID);

    static bool GetZaaktypeCode(const QString& Zaaknummer, QString& ZaaktypeCode);
    // Raises when the number is malformed or the store refuses the registration.
    bool CreeerZaak(const QString& Zaaknummer, const QString& Bin, const QString& Bsn,
                    const QString& ZaaktypeOmschrijving, TDateTime EinddatumGepland);
    QString NieuwZaaknummer(const QString& Zaaktype, int Jaartal, int Maand) override;
    bool ZaakBestaat(const QString& Zaaknummer);
    bool UpdateZaak(int ZaakID, const QString& Statuscode, TDateTime EinddatumGepland);
    bool UpdateZaak(const QString& ExternZaakID, const QString& Statuscode,
                    TDateTime EinddatumGepland) override;
    bool SluitZaak(int ZaakID, TDateTime Einddatum) override;

    // The messages as they are posted (for the date, today is Vandaag).
    QString RegistratieBericht(const QString& Zaaknummer, const QString& Zaaktypecode, const QString& Bin,
                               const QString& Bsn, const QString& ZaaktypeOmschrijving,
                               TDateTime EinddatumGepland, TDateTime Vandaag);
    QString UpdateBericht(const QString& Zaaknummer, const QString& Statuscode, TDateTime Datum);
    QString BestaatBericht(const QString& Zaaknummer);
    QString ZaaknummerBericht(const QString& Zaaktype, int Jaartal, int Maand);
    // Base address + "/ZakenmagazijnService" and "/ZaaknummerService", or for the development
    // address "/ZakenmagazijnManager" and "/Zaaknummer".
    QString ServiceAdres();
    QString ZaaknummerAdres();
    // The answer check of registration and update: true on "operatie succesvol", false on an
    // empty error text; raises any other.
    static bool CheckAntwoord(const QString& Antwoord);

private:
    QString Setting(const char* Name);
    QString DatumTekst(TDateTime Datum) const;

    TmodDataParent& FData;
    QString FDateTimeFormat;
    QString FServerAdres;
    int FHuidigGebied;
};

// The program's instance for area 1, made by InstallZakenmagazijnClient at start-up (which
// also puts it into CouplingServices()); raises when none was installed.
TZakenmagazijnClient& ZakenmagazijnClient();
void InstallZakenmagazijnClient(TmodDataParent& Data);
// At the end of the run (before the data module goes): the stand-in takes its place again.
void RemoveZakenmagazijnClient();
