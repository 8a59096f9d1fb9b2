// The base of every outside request (front office, ZS-DMS): the state of one request while it
// is processed, the steps every kind shares, and the one way each run ends. A run is one
// transaction: it stands whole with the subject released, or it is rolled back and the
// request is parked with its reasons.
#pragma once

#include "common/SysUtils.h"
#include "common/uProduktType.h"
#include "desk/couplings/intake/uParkeerExternRequest.h"
#include "domain/uExternDocument.h"

#include <QMap>
#include <QString>
#include <functional>
#include <libxml/tree.h>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class TmodData;
class TOraBaseDatabase;

// What a requested product type brings along (the ZS-DMS request fills it).
class TZaaktypeInfo {
public:
    bool BetreftLeidinggevenden() const { return FBetreftLeidinggevenden; }
    void SetBetreftLeidinggevenden(bool Value) { FBetreftLeidinggevenden = Value; }
    const QString& EdgeCode() const { return FEdgeCode; }
    void SetEdgeCode(const QString& Value) { FEdgeCode = Value; }
    const QString& ExternZaaktype() const { return FExternZaaktype; }
    void SetExternZaaktype(const QString& Value) { FExternZaaktype = Value; }
    bool IsWijziging() const { return FIsWijziging; }
    void SetIsWijziging(bool Value) { FIsWijziging = Value; }
    bool KrijgtHoofdzaak() const { return FKrijgtHoofdzaak; }
    void SetKrijgtHoofdzaak(bool Value) { FKrijgtHoofdzaak = Value; }

private:
    bool FBetreftLeidinggevenden = false;
    QString FEdgeCode;
    QString FExternZaaktype;
    bool FIsWijziging = false;
    bool FKrijgtHoofdzaak = false;
};

class TExternAanvraagRequest {
public:
    explicit TExternAanvraagRequest(TmodData& AData);
    virtual ~TExternAanvraagRequest();
    TExternAanvraagRequest(const TExternAanvraagRequest&) = delete;
    TExternAanvraagRequest& operator=(const TExternAanvraagRequest&) = delete;

    int FoBerichtID() const { return FFoBerichtID; }
    void SetFoBerichtID(int Value) { FFoBerichtID = Value; }
    bool IsService() const { return FIsService; }
    void SetIsService(bool Value) { FIsService = Value; }

    // Work that must stand or fall with the run's outcome (the failed-requests screen removes
    // the old parked row here): it runs inside the run's transaction just before the end's
    // commit, after a clean run or a parking that succeeded, never when nothing was kept.
    void SetBijCommit(std::function<void()> Work) { FBijCommit = std::move(Work); }
    // After a run: whether its reasons are stored in FOFOUTBERICHT. False after a clean run
    // and after a parking that failed (then nothing of the run is kept).
    bool Geparkeerd() const { return FGeparkeerd; }
    const TParkeerRedenen& ParkeerRedenen() const { return FParkeerRedenen; }

    // --- Steps every kind shares ------------------------------------------------------
    // The common opening step: date, message, external case key, and the message stored
    // (RegistreerSoapMsg) unless this is a retry. A derived kind calls this one first.
    virtual void VerwerkAanvraagAlgemeen(xmlDocPtr Request, const QString& SoapMsg, TDateTime Aanvraagdatum,
                                         bool IsZsDmsAanvraag);
    // Writes the person under BSN in FBetrokkenen as a PERSOON, or as a SUBPERSOON of
    // FSubjectID; answers the new row's id. No commit.
    int PersoonXmlToDb(const QString& BSN, const QString& Email, const QString& Telefoonnummer,
                       bool IsSubpersoon, bool IsZsDmsAanvraag, bool IsRechtspersoon);
    // The role for every requested product type, or for one.
    void SetRol(int PersoonID, int Rol);
    void SetRol(int PersoonID, int Rol, int ProdukttypeNr);
    void InsertKansspelautomaten();
    [[noreturn]] void RaiseSubjectLockedException(const QString& AndereGebruiker);
    // Locks FSubjectID for the run (inside its transaction); another holder raises the lock text.
    // Kinds lock through this, not TmodData::LockSubject: the end releases only what the run locked.
    void VergrendelSubject();
    // Registers every attachment at the subject of the run's case, in list order.
    void VerwerkBijlages();
    // One engine export node for a date range, written by the engine's dataset writer.
    QString GetDatumNode(const QString& Opening, const QString& Sluiting, TDateTime Van, TDateTime Tot,
                         const QString& Bouw);
    // The end of every run (VoerVerwerkingUit calls it).
    void BeeindigVerwerking();

protected:
    // Stores the incoming message where the kind keeps it and adds it to the attachments.
    virtual void RegistreerSoapMsg(const QString& SoapMsg) = 0;

    // The order every processing operation follows: a fresh transaction (CommitEerst: pending
    // work committed first, else the connection refreshed), then Stappen inside the error
    // guard, where an error of the ordinary class becomes the reason "Fout in <Operatie>: <message>";
    // then BeeindigVerwerking in every case. An error of another class is passed on after a
    // rollback, with nothing kept and nothing parked. True when no reason was found.
    bool VoerVerwerkingUit(const QString& Operatie, bool CommitEerst, const std::function<void()>& Stappen);
    // A retry of a message already in the document system: runs Normaal (which calls its
    // normal operation with an empty message) without storing the message again.
    bool VoerRetryUit(const QString& EDocsID, const std::function<bool()>& Normaal);

    void AddParkeerReden(const QString& Melding, TParkeerCategorie Categorie);
    TmodData& Data() const { return FData; }
    TOraBaseDatabase& Db() const;

    std::map<TCurrentProduktType, std::unique_ptr<TZaaktypeInfo>>
        FAangevraagdeProduktTypes; // values may be null
    int FAantalKans = 0;
    TDateTime FAanvraagDatum = 0;
    int FBedrijfID = -1;
    QMap<QString, QString> FBetrokkenen; // BSN -> person XML from the register
    std::vector<std::pair<QString, std::unique_ptr<TExternDocument>>>
        FBijlages; // document function, document
    QString FBsn;
    int FExploitantID = -1;
    QString FExterneZaaksleutel;
    int FFoBerichtID = 0;
    TFormatSettings FFormatSettings;
    QString FHandelsnaam;
    int FHuidigGebied = 1;
    bool FIsRetry = false;
    bool FIsService = true;
    QString FKvk;
    std::vector<TCurrentProduktType> FLopendeProduktTypes;
    int FOndernemingsvormnr = 0;
    TParkeerRedenen FParkeerRedenen;
    int FRechtsvormNr = 0;
    QString FRedenAanvraag;
    xmlDocPtr FRequest = nullptr; // the caller's parsed message, alive for the run
    QString FSoapExternDocID;
    int FSubjectID = -1;
    int FSubpersoonID = -1;
    QString FVestigingsnummer;

private:
    void EindeZonderUitkomst();

    TmodData& FData;
    std::function<void()> FBijCommit;
    bool FGeparkeerd = false;
    bool FSubjectVergrendeld = false;
};
