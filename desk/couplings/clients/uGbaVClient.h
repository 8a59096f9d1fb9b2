// The GBA-V client: one person by citizen service number from the national query service,
// with the LRDPlus 1.1 question, the fall-back of the person lookup. Made for one call.
#pragma once

#include <QString>

class TmodDataParent;

class TGbaVClient {
public:
    TGbaVClient(TmodDataParent& Data, int Gebied);

    // True when Error is empty; Persoon is then the person record, else "<person/>".
    // Transport failures and bad dates in the answer raise.
    bool GetPersoon(const QString& BSNummer, QString& Persoon, QString& Error);

    // The question as it is posted, and its SOAP action ("Vraag" for the Centric component).
    QString VraagBericht(const QString& BSNummer) const;
    QString SoapAction() const;
    static bool LeesAntwoord(const QString& Antwoord, QString& Persoon, QString& Error);

private:
    TmodDataParent& FData;
    int FGebied;
    bool FIsCentric;
    QString FServerAddress;
};
