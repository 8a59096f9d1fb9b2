// The StUF-BG 0204 client of the population register (supplier "Centric"): the question for
// one person and the notifications that add or remove the system's subscription. Made for
// one call by its caller.
#pragma once

#include <QString>

class TmodDataParent;

enum TGbaAction { gbaNone, gbaAdd, gbaRemove };

class TGbaClient {
public:
    TGbaClient(TmodDataParent& Data, int Gebied);

    // Persoon is the person record, "<person/>" when the register knows none; Error says why an
    // answer could not be read. Transport failures and bad dates in the answer raise.
    void GetPersoon(const QString& BSNummer, QString& Persoon, QString& Error);
    // Subscription notifications; the register's answer is only logged, so Error stays empty.
    void UpdatePersoonRegistratie(const QString& SleutelYol, const QString& SleutelGBA, TGbaAction Actie,
                                  QString& Error);
    void PlaatsAfnemerindicatieNavGbaV(const QString& SleutelYol, QString& Error);

    // The messages as they are posted (each takes a new reference number).
    QString VraagBericht(const QString& Sleutel);
    QString AbonnementBericht(const QString& SleutelYol, const QString& SleutelGBA, TGbaAction Actie);
    QString PlaatsingBericht(const QString& SleutelYol);

    // The person record of a question's answer.
    static void LeesAntwoord(const QString& Antwoord, QString& Persoon, QString& Error);
    // The stored house letter as the register holds it: the letter, the addition and the
    // indication near the number ("by" or "to").
    static void SplitsHuisletter(const QString& Huisletter, QString& Letter, QString& Toevoeging,
                                 QString& Aanduiding);

private:
    enum TSoort { soVraag, soKennisgeving };
    QString Setting(const char* Name);
    QString Administratie(const char* Name);
    QString Bericht(TSoort Soort, const QString& Mutatiesoort, const QString& IndicatorOvername,
                    const QString& Body);
    QString Verstuur(const QString& Adres, const QString& Bericht);

    TmodDataParent& FData;
    int FGebied;
};
