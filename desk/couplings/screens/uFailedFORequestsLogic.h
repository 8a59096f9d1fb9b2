// What the failed front-office requests screen does without a widget: the list of parked
// requests, fetching a parked message, reading its request name, running it again as the
// service user, deleting it, and the texts the screen shows. Questions and messages go
// through the user-interaction interface.
#pragma once

#include "common/SysUtils.h"
#include "common/qorxmllib.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TmodData;
class TmodDataParent;
class TmodInstance;

// One list item: the caption and its sub-items.
struct TFoFoutRegel {
    QString Datum;
    QString Zaaksleutel;
    QString Categorie;
    QString Melding;
    QString Subject;       // always empty
    QString FoutBerichtID; // the FOFOUTBERICHTID as text
};

// The ZS-DMS case documents screen, as this screen starts it.
class TZaakDocumentenVenster {
public:
    virtual ~TZaakDocumentenVenster() = default;
    // Shows modally the documents of one case, or of every case.
    virtual void ToonZaak(const QString& ExterneZaaksleutel);
    virtual void ToonAlle();
};

// What a run of a message came to.
struct TSoapBerichtUitkomst {
    bool Verwerkt = false;   // no reason to park
    bool Geparkeerd = false; // parked anew
};

class TFailedFORequestsLogic {
public:
    TFailedFORequestsLogic(TmodInstance& AInstance, TmodDataParent& ADataParent, TmodData& AData);

    // FormShow's rules.
    bool VerwerkBestandZichtbaar() const;
    bool ToonDocumentenZichtbaar();

    std::vector<TFoFoutRegel> VulLijst();
    // The message of a parked request: FOBERICHT for FoBerichtID 1 or more, else the
    // document system through the file "yoledocs/<ExternID>.xml" (a safe base name).
    QString GetSoapMsg(int FoBerichtID, const QString& ExternID);
    // The parsed message and the name of its request; refuses a message with a document type
    // declaration (entities are never expanded).
    TXmlDocPtr ExtractAction(const QString& SoapMsg, QString& Naam);
    // Runs the message as the service user under which outside sources act, and tells the
    // outcome through an information message. BijCommit runs with the run's own commit.
    TSoapBerichtUitkomst VerwerkSoapBericht(const QString& SoapMsg, const QString& EDocsID, int FoBerichtID,
                                            TDateTime Aanvraagdatum, std::function<void()> BijCommit = {});
    // The selected parked request run again; its old row goes with the commit of the new
    // outcome, and stays when nothing new was kept.
    TSoapBerichtUitkomst Verwerken(int Id);
    // With commit.
    void VerwijderBericht(int Id);
    // The question first; false when the user said no.
    bool Verwijderen(int Id);
    // A message from a file, as a new request (debug mode).
    TSoapBerichtUitkomst VerwerkBestand(const QString& FileName);
    // The documents of the case of the selected row (Zaaksleutel), or of every case (no selection).
    void ToonZaakDocumenten(bool MetSelectie, const QString& Zaaksleutel);
    // The double click's window text.
    QStringList DubbelklikTekst(int Id);

    // The screen of the case documents; a stand-in that says it is not there until set.
    void SetZaakDocumentenVenster(std::shared_ptr<TZaakDocumentenVenster> Venster)
    {
        FZaakDocumenten = std::move(Venster);
    }

private:
    TSoapBerichtUitkomst VerwerkFoBericht(const QString& SoapMsg, const QString& EDocsID, int FoBerichtID,
                                          TDateTime Aanvraagdatum, bool Retry,
                                          const std::function<void()>& BijCommit);
    TSoapBerichtUitkomst VerwerkZsDmsBericht(const QString& SoapMsg, const QString& EDocsID, int FoBerichtID,
                                             TDateTime Aanvraagdatum, bool Retry,
                                             const std::function<void()>& BijCommit);
    void VerwijderBerichtRijen(int Id);
    bool Ja(const char* Instelling);

    TmodInstance& FInstance;
    TmodDataParent& FDataParent;
    TmodData& FData;
    std::shared_ptr<TZaakDocumentenVenster> FZaakDocumenten;
};

// Reads a message file: a byte-order mark decides the encoding, else Fallback.
QString LeesBericht(const QByteArray& Bytes, bool Utf8Fallback);
