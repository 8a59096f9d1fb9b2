// One incoming ZS-DMS case message (StUF-ZKN "zakLk01") turned into the system's data: the
// subject found or made, the persons with their roles, a process and case per requested
// product type, the establishment's rooms, terraces and opening hours, the event's dates,
// and the message itself kept as a document. One object handles one message.
#pragma once

#include "common/qorxmllib.h"
#include "desk/couplings/clients/uZsDmsLib.h"
#include "desk/couplings/intake/uExternAanvraagRequest.h"

#include <QString>
#include <memory>
#include <utility>
#include <vector>

class TZsDmsClient;
class TmodDataParent;

enum TInrichtingsElementType { ieNone, ieLokaliteit, ieTerras };

// A room or terrace of the establishment as the message gives it.
class TInrichtingsElement {
public:
    TInrichtingsElement(const QString& Naam, bool Art46, int Oppervlakte, TInrichtingsElementType IeType)
        : FIeType(IeType), FOppervlakte(Oppervlakte), FArt46(Art46), FNaam(Naam)
    {}
    static TInrichtingsElementType InrichtingsElementType(const QString& AType);
    // Each kind has its own counter; the one used goes up by one. No commit.
    void InsertIntoDb(TOraBaseDatabase& Db, int BedrijfID, int& Lokaliteitnummer, int& Terrasnummer) const;

    TInrichtingsElementType FIeType;
    int FOppervlakte; // square metres
    bool FArt46;      // read, not stored
    QString FNaam;
};

// The opening hours of one day (1 Sunday to 7 Saturday), two periods.
class TOpeningstijden {
public:
    TOpeningstijden(int Dagnr, TDateTime Van1, TDateTime Tot1, TDateTime Van2, TDateTime Tot2)
        : FDagnr(Dagnr), FVan1(Van1), FTot1(Tot1), FVan2(Van2), FTot2(Tot2)
    {}
    void InsertIntoDb(TmodDataParent& Data, int BedrijfID) const;

    int FDagnr;
    TDateTime FVan1, FTot1, FVan2, FTot2;
};

class TZsDmsRequest : public TExternAanvraagRequest {
public:
    TZsDmsRequest(TmodData& AData, int GebiedID);
    ~TZsDmsRequest() override;

    // True when the message was processed without a reason to park.
    bool VerwerkAanvraag(xmlDocPtr Request, const QString& SoapMsg, TDateTime Aanvraagdatum);
    // A message already stored in the document system: it is not stored again.
    bool VerwerkAanvraagRetry(xmlDocPtr Request, TDateTime Aanvraagdatum, const QString& SoapExternDocID);

    // --- Steps of a run (in the order VerwerkAanvraag calls them) -----------------------
    void VerwerkObject();
    void VerwerkAangevraagdeZaaktypes();
    // Whether the edge code's process is a change, and whether that concerns managers.
    static bool isWijziging(const QString& EdgeCode, bool& BetreftLeidinggevenden);
    void VerwerkObjectExtraElementen();
    void UpdateProces();

    // Subject.
    void VerwerkBedrijfsadres(xmlNodePtr Adres);
    void VerwerkExtraElementenHBO(xmlNodePtr ExtraElementen);
    void TryFindSubject(bool& IsSubPersoon);
    void CreateSubject(bool IsSubPersoon);
    void UpdateSubject(bool IsSubPersoon);

    // Persons and roles.
    void VerwerkHeeftBetrekkingOp();
    void VerwerkHeeftAlsInitiator();
    void VerwerkHeeftAlsOverigBetrokkene();
    void VerwerkRelatie(xmlNodePtr Relatie, QString& SoortGerelateerde, QString& Identificatie, int Type);
    void VerwerkRelatieGegevens(xmlNodePtr Relatie, const QString& SoortGerelateerde, QString& PersoonXml,
                                int& Rol, int Type);
    void AddRol(const QString& PersoonIdentificatie, int Rol);
    void InsertBetrokkenen();
    void InsertAwExploitant(const QString& ExternID);

    // Processes, cases and establishment data.
    void StartProces(bool IsSubPersoon);
    void InsertEvenement();
    void VerwerkInrichtingselement(xmlNodePtr Element, xmlNodePtr Relatie);
    void InsertInrichtsElementen();
    void VerwerkOpeningstijden(xmlNodePtr ExtraElementen);
    void InsertOpeningstijden();

protected:
    void RegistreerSoapMsg(const QString& SoapMsg) override;

    // Per identification its role numbers, each once, in the order added (identifications
    // in the order first seen).
    std::vector<std::pair<QString, std::vector<int>>> FRollen;
    std::vector<std::unique_ptr<TInrichtingsElement>> FInrichtingselementen;
    std::vector<std::unique_ptr<TOpeningstijden>> FOpeningstijden;
    QString FAanvragerEmail;
    QString FRedenAanvraagEx;
    TDateTime FRegistratiedatum = 0;
    QString FStraat;
    QString FSubjectNaam;
    int FSubjecttypenr = 0;
    QString FSubjectSoort;
    int FSubjectSoortnr = 0;
    QString FStatutaireNaam;
    QString FStraatnaam;
    int FHuisnummer = -1;
    QString FHuisnummerToevoeging;
    QString FPostcodeCijfer;
    QString FPostcodeLetter;
    QString FPlaatsnaam;
    QString FTelefoonnummer;
    QString FEmailAdres;
    QString FBriefhoofd;
    QString FBriefaanhef;
    bool FIsNewSubject = false;
    std::unique_ptr<TZsDmsClient> FZsDmsClient;
    QString FAanvragerIdentificatie;
    bool FHeeftExterneZsDms = false;
    bool FIsMaximaalGevuldBericht = false;
    TCurrentProduktType FHuidigZaaktype = cpZeroo;
    QString FHoortBij;
    bool FMayCreateOrModify = false;
    TXmlDocPtr FExtraElementenEvenementen; // a copy of the relation's extra elements
    int FZaakIDEvenement = -1;
    bool FBedrijfsadresBekend = false;

private:
    void Stappen(xmlDocPtr Request, const QString& SoapMsg, TDateTime Aanvraagdatum);
    void VerwerkZaaktype(const QString& ExternZaaktype, bool Registreer, bool TypeInrichtingBekend,
                         const QString& TypeInrichting);
    bool Aangevraagd(TCurrentProduktType P) const;
    bool ApvOfEvenement() const;
    xmlNodePtr ObjectNode() const;
    std::vector<int>* Rollen(const QString& Identificatie);
};

// A registration number for a case of the outside key: the key, else the key with "-2", "-3", ...
// (no other case than ZaakID holds it; the column is unique).
QString VrijRegistratienummer(TOraBaseDatabase& Db, const QString& Sleutel, int ZaakID);

// Puts the ZS-DMS kind ("zakLk01") into the table of request kinds.
void RegistreerZsDmsAanvraag();
