// One request of the municipality's front office (a hospitality licence with its related
// permits, an event or other permit, a change of managers): the entry points, the steps the
// three kinds share and the intake through the widget-free intake model, as a user at the
// counter would do it. The kinds' own steps follow the shared ones (VerwerkHorecaStappen ...).
#pragma once

#include "desk/couplings/intake/uExternAanvraagRequest.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class TeDocsClient;
class TZakenmagazijnClient;
class TmodAanvraag;
class TVarModel;
struct TAanvraagVinkje;

// The district of an address from the street table: fills the code and name, raises when the
// address is not found. None installed: every lookup fails (and is only logged).
using TZoekStadsdeel =
    std::function<void(const QString& StraatNaam, int Huisnummer, QString& WijkCode, QString& Wijk)>;
void SetFoStadsdeelZoeker(TZoekStadsdeel Zoeker);

// The product boxes of the intake form with their product types, in the order of the checks.
struct TFoVinkje {
    const char* Naam;
    TAanvraagVinkje TmodAanvraag::*Vinkje;
    TCurrentProduktType ProduktType;
};
const QList<TFoVinkje>& FoVinkjes();
// The product type of a fee's cost item; 255 when the item names none.
constexpr int GeenProduktType = 255;
int KostenpostProduktType(const QString& Kostenpost);
// The role of a person of the message by its "soort".
int RolVoorSoort(const QString& Soort);
// The pairs of hospitality products that may not run side by side (new, running).
const QList<QPair<TCurrentProduktType, TCurrentProduktType>>& ConflictParen();

class TVmrkFoRequest : public TExternAanvraagRequest {
public:
    explicit TVmrkFoRequest(TmodData& AData);
    ~TVmrkFoRequest() override;

    bool VerwerkHorecaAanvraag(xmlDocPtr Request, const QString& SoapMsg, TDateTime Aanvraagdatum);
    bool VerwerkEvenementAanvraag(xmlDocPtr Request, const QString& SoapMsg, TDateTime Aanvraagdatum);
    bool VerwerkWijzigingLeidinggevenden(xmlDocPtr Request, const QString& SoapMsg, TDateTime Aanvraagdatum);
    bool VerwerkHorecaAanvraagRetry(xmlDocPtr Request, TDateTime Aanvraagdatum, const QString& EDocsID);
    bool VerwerkEvenementAanvraagRetry(xmlDocPtr Request, TDateTime Aanvraagdatum, const QString& EDocsID);
    bool VerwerkWijzigingLeidinggevendenRetry(xmlDocPtr Request, TDateTime Aanvraagdatum,
                                              const QString& EDocsID);

    void VerwerkAanvraagAlgemeen(xmlDocPtr Request, const QString& SoapMsg, TDateTime Aanvraagdatum,
                                 bool IsZsDmsAanvraag) override;

    // Puts the three front-office request names in the table of request kinds.
    static void RegistreerSoorten();

protected:
    void RegistreerSoapMsg(const QString& SoapMsg) override;

    // The kinds' own steps, after VerwerkAanvraagAlgemeen inside the run's error guard.
    virtual void VerwerkHorecaStappen();
    virtual void VerwerkEvenementStappen();
    virtual void VerwerkWijzigingLeidinggevendenStappen();

    // --- The shared steps ---------------------------------------------------------------
    void VerzamelBijlages();
    void VerwerkBijlage(xmlNodePtr Element);
    void VerwerkElementBetaalgegevens();
    void GetBsnOfKvkEnVestigingsnummer();
    void HaalPersonenOpUitGBA();
    QString GetZaakOmschrijving();
    void RegistreerZaak();
    void PrepFrmAanvraag();
    void GetSubjectID();
    void MaakSubjectVoorAanvrager();
    void VulFrmAanvraagAdres();
    void VerwerkContactGegevens();
    void VerwerkFrmAanvraag();

    // --- Product checks, persons and fees -------------------------------------------------
    // Whether the box ends enabled and ticked.
    bool CheckProduct(TAanvraagVinkje& Chk, bool Aangevraagd, bool CheckLopend,
                      TCurrentProduktType ProduktType);
    void CheckProductenHoreca();
    void CheckProductenEvenementen();
    void CheckRequirements();
    void VerwerkElementenMedewerker();
    void VerwerkElementMedewerker(xmlNodePtr Element, QList<int>& Ids, bool MetRol);
    void SaveLeges();

    // --- Hospitality ------------------------------------------------------------------------
    void VulAangevraagdeProdukttypesDh();
    void VerwerkElementBedrijfstype();
    void VerwerkElementRedenAanvraag();
    void VerwerkElementZaak();
    void VerwerkElementenInrichtingsgegevens(const QString& Naam);
    void VerwerkElementenTerrasgegevens();
    void VerwerkElementExploitatie();
    void SetOpeningstijden(const QString& Klasse);
    void SetSubjectSoort(const QString& Soort);
    void VerwerkElementDrankEnHoreca();
    void VerwerkElementAanwezigheid();
    void VerwerkElementLeverancier(xmlNodePtr Leverancier);
    void VerwerkElementSpeelautomatenhal();
    void VerwerkElementVoorlopigeVergunning();
    void VerwerkElementSeksbedrijf();
    void VerwerkElementSeksbedrijfTelefoonnummer(xmlNodePtr Seksbedrijf);

    // --- Events and other permits -----------------------------------------------------------
    void VulAangevraagdeProdukttypesEv();
    void VerwerkElementGegevensDeel1();
    void VerwerkElementEvenementtype();
    void SetTypeOverigeVergunning();
    void VerwerkElementAanvrager();
    void VerwerkElementGegevensDeel2();
    void VerwerkElementLocaties(xmlNodePtr Locaties);
    // Adds the graph of one location to Model.
    void VerwerkElementLocatie(xmlNodePtr Element, int Iteration, TVarModel& Model);
    void VerwerkElementEvenementData(xmlNodePtr Element);
    void VerwerkElementBouwdata(xmlNodePtr Element);
    void VerwerkElementGeluidEnMuziek();
    void VerwerkElementVerkeerEnBereikbaarheid();
    void VerwerkElementOverige();
    void VerwerkElementDrankEnEtenswaren();
    void VerwerkElementCollecte();
    void VerwerkElementEvangelie();

    // The system's district of a front-office district code; -1 outside the front office's table.
    int GetFoStadsdeelID(const QString& FoCode);

    // --- Change of managers -----------------------------------------------------------------
    void VulAangevraagdeProdukttypesWbDh();
    void VerwerkElementProducttype();
    void startProces(TCurrentProduktType ProduktType);

    // The first element of that name when it has child elements (a step runs on it), else none.
    xmlNodePtr AanwezigElement(const QString& Naam) const;
    // Extra information of the run's subject: a yes/no item, a text item.
    void JaNee(const QString& Hoofdstuk, const QString& Item, bool Waarde);
    void Tekstitem(const QString& Hoofdstuk, const QString& Item, const QString& Waarde);
    // The item's id in the area of the run's subject (read once a subject).
    int InfoID(const QString& Hoofdstuk, const QString& Item, bool MetTekst);

    // The text of the first element of that local name anywhere in the message ("" when absent),
    // or of the first child of that name of the first element Ouder.
    QString Waarde(const QString& Naam) const;
    QString Waarde(const QString& Ouder, const QString& Naam) const;
    // The text of the first descendant of that local name under Element.
    static QString WaardeIn(xmlNodePtr Element, const QString& Naam);
    // Every element of that local name, in document order.
    QList<xmlNodePtr> Elementen(const QString& Naam) const;
    // The first child element of that name; every descendant element of that name.
    static xmlNodePtr Kind(xmlNodePtr Element, const QString& Naam);
    static QList<xmlNodePtr> ElementenIn(xmlNodePtr Element, const QString& Naam);
    // The text of the child of that name ("" without it).
    static QString KindTekst(xmlNodePtr Element, const QString& Naam);

    TmodAanvraag& Form() const { return *FfrmAanvraag; }
    bool IsGevraagd(TCurrentProduktType ProduktType) const
    {
        return FAangevraagdeProduktTypes.count(ProduktType) > 0;
    }

    QString FAdres;
    int FBedrag = -1;
    bool FBetaald = false;
    std::unique_ptr<TeDocsClient> FeDocsClient;
    std::unique_ptr<TmodAanvraag> FfrmAanvraag;
    bool FIsEvenementAanvraag = false;
    bool FIsHorecaAanvraag = false;
    bool FIsWijzigingLeidinggevenden = false;
    QString FTypeAangevraagdEvenement;
    std::unique_ptr<TZakenmagazijnClient> FZakenmagazijnClient;

private:
    int FInfoGebied = -1;
    int FInfoSubject = -1;
    bool VoerUit(const QString& Operatie, bool& Vlag, xmlDocPtr Request, const QString& SoapMsg,
                 TDateTime Aanvraagdatum, void (TVmrkFoRequest::*Stappen)());
};
