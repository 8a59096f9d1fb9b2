// What the domain modules and the engine binding ask of the outside couplings: the case
// store, the ZS-DMS case system and the person registry's subscriptions. Each is a class
// whose defaults are the stand-ins (nothing coupled); the couplings install their real
// clients in CouplingServices() at start-up, so callers never change when they arrive.
#pragma once

#include "common/SysUtils.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TmodDataParent;

// The case store (TZakenmagazijnClient, one global instance).
class TZakenmagazijnDienst {
public:
    virtual ~TZakenmagazijnDienst() = default;
    // Closes the case in the store; true when the store has no such case (the stand-in has none).
    // Transport errors raise.
    virtual bool SluitZaak(int ZaakID, TDateTime Einddatum);
    // A new case number of the store; the stand-in has none to give (empty).
    virtual QString NieuwZaaknummer(const QString& Zaaktype, int Jaar, int Maand);
    // True when the store took the update or has no such case (the stand-in has none).
    virtual bool UpdateZaak(const QString& ExternKey, const QString& Statuscode, TDateTime GeplandeEinddatum);
};

// The ZS-DMS case system (TZsDmsClient), per area. Every call does nothing for a case whose
// type is not coupled, which is every case of the stand-in; real clients raise on a transport
// or service error.
class TZsDmsDienst {
public:
    virtual ~TZsDmsDienst() = default;
    // True with the outside case number when the case was created there.
    virtual bool CreeerZaak(int GebiedID, int ZaakID, QString& ExternZaaknummer);
    // An empty result and a zero end date are left out of the update; EindTermijn 0 is none.
    virtual void UpdateZaak(int GebiedID, int ZaakID, const QString& Resultaat, TDateTime EindTermijn,
                            TDateTime Einddatum);
    // Sends the given update elements (such as "<ZKN:omschrijving>..</ZKN:omschrijving>").
    virtual void UpdateZaakXml(int GebiedID, int ZaakID, const QString& UpdateXML);
    virtual void ZaakOpschorten(int GebiedID, int ZaakID, int Opschorting, const QString& Reden,
                                TDateTime EindTermijn);
    virtual void ActualiseerZaakstatus(int GebiedID, int ZaakID, const QString& Statuscode,
                                       const QString& MedewerkerID);
};

// The person registry's subscriptions (TmodStUFbgKoppeling). Numbers are citizen service
// numbers; the real coupling pads them to 9 characters. None of these commits.
class TStUFbgDienst {
public:
    virtual ~TStUFbgDienst() = default;
    virtual void CheckAndUpdatePersoonAbonnement(const QString& SleutelYol, const QString& SleutelGBA,
                                                 int Gebied, bool UitGbaV, const QString& FunctieAdresGbaV);
    virtual void PersoonAbonnementOpzeggen(const QString& Bsn);
    virtual bool HeeftAbonnement(const QString& Bsn, bool& Bevestigd);
    // True when a person came back (PersoonXML), else Fout may say why.
    virtual bool GetPersoon(const QString& Bsn, int Gebied, QString& PersoonXML, QString& Fout);
    // Sends the subscriptions changed since the last call; failures are logged and shown there.
    virtual void VerwerkAbonnementenUpdates();

    // The notifications the register left in the database, turned into changes of persons
    // and subpersons and into reports per subject; commits. The stand-in has none.
    virtual void DoStUFbgUpdate(bool RegardlessOfPriorChecks, bool RetryFailed);
    // Open death reports exist.
    virtual bool NieuweOverledenenGemeld();
    // The subject has open change reports.
    virtual bool SubjectGewijzigd(int SubjectId);
    virtual void LogOnverwerkteKennisgevingen();
    // The approvals of the reports (none commits).
    virtual void SetKennisgevingOverlijdenAkkoord(int KennisgevingNr, int GebruikerId);
    virtual void SetWijzigingenSubjectAkkoord(int SubjectId, int GebruikerId);
};

// The eDocs document system (TfrmEDocsScreen): moves every document of a subject there. The
// real one shows its screen modally until the moving is done; the stand-in moves nothing.
class TEDocsDienst {
public:
    virtual ~TEDocsDienst() = default;
    virtual void MoveAllToDms(int SubjectID);
    // The local path of the fetched eDocs document; the stand-in has none (empty).
    virtual QString GetFile(int SubjectId, const QString& ExternID, const QString& FileName);
};

// What a document placed in the Corsa archive carries.
struct TDocumentMetadata {
    QString Relatie;
    QString Onderwerp;
    QString Inhoud;
    QString Datum;
    QString Kenmerk;
    QString Gebruiker;
    // The nine name=value lines Corsa stores with the document, in Corsa's order.
    QStringList Gettext() const;
};

// The Corsa archive (TmodCorsaKoppeling), per area; every call makes its own connection with
// the area's settings through Data. The stand-in has no archive: every call raises, so callers
// take their road for a failing archive.
class TCorsaDienst {
public:
    virtual ~TCorsaDienst() = default;
    // Into the subject's dossier; answers the archive's document identifier.
    virtual QString AddToCorsa(TmodDataParent& Data, int GebiedID, int SubjectID, const QString& Bestand,
                               const TDocumentMetadata& Metadata, const QString& VolgNummer);
    // Into the dossier of the case ZaakID.
    virtual QString AddToCorsaZaak(TmodDataParent& Data, int GebiedID, int SubjectID, int ZaakID,
                                   const TDocumentMetadata& Metadata, const QString& VolgNummer,
                                   const QString& Bestand);
    // A new document number of the archive.
    virtual QString GetNewDocID(TmodDataParent& Data, int GebiedID);
};

// Squit XO (TmodSquitXOCustomClientKoppeling.PutDocument). The stand-in raises likewise.
class TSquitXODienst {
public:
    virtual ~TSquitXODienst() = default;
    virtual void PutDocument(int GebiedID, const QString& Bestand, const QString& ZaakNummer,
                             const QString& Omschrijving, const QString& Kenmerk, const QString& Gebruiker);
};

// One case request that Verseon left in an area's communication folder, as a tray lists it.
struct TVerseonVerzoekRij {
    QString Naam;    // the applicant's full name
    QString Straat;  // street, number and letter as one line
    QString Bestand; // the request file's full path
};

// Verseon (TfrmVerseon): the case requests of its communication folder, their intake, and
// closing the Verseon case of a finished workflow. The stand-in has no requests, takes nothing
// in and closes nothing.
class TVerseonDienst {
public:
    virtual ~TVerseonDienst() = default;
    // A missing folder is shown once, and gives no rows.
    virtual std::vector<TVerseonVerzoekRij> Verzoeken(int GebiedID);
    // The intake dialog for one request: the chosen start edge (EDGE.EDGEID) with the ids of
    // the subject, process and case it committed, or -1 with the ids untouched.
    virtual int OpenZaak(int GebiedID, const QString& Bestand, int& SubjectID, int& ProcesID, int& ZaakID);
    // The case (the process's running case when ZaakID is below 1) finished at Verseon;
    // transport errors raise.
    virtual void CloseZaak(int GebiedID, int ProcesID, int ZaakID);
};

struct TCouplingServices {
    std::shared_ptr<TCorsaDienst> Corsa = std::make_shared<TCorsaDienst>();
    std::shared_ptr<TSquitXODienst> SquitXO = std::make_shared<TSquitXODienst>();
    std::shared_ptr<TZakenmagazijnDienst> Zakenmagazijn = std::make_shared<TZakenmagazijnDienst>();
    std::shared_ptr<TZsDmsDienst> ZsDms = std::make_shared<TZsDmsDienst>();
    std::shared_ptr<TStUFbgDienst> StUFbg = std::make_shared<TStUFbgDienst>();
    std::shared_ptr<TEDocsDienst> EDocs = std::make_shared<TEDocsDienst>();
    std::shared_ptr<TVerseonDienst> Verseon = std::make_shared<TVerseonDienst>();
};

// The program's one set; tests and the couplings replace members and put the stand-ins back
// with ResetCouplingServices().
TCouplingServices& CouplingServices();
void ResetCouplingServices();
