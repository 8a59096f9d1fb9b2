/*
 * Turns a front office XML message into a case, a subject with persons and roles, an intake form
 * and fee rows. RegistreerSoorten ties each message name to a handler that builds a fresh request
 * object and calls a normal or a retry entry point; both end in VoerUit, which sets the flag for
 * the request kind, runs the general part and then the steps of that kind. The steps pass data on
 * through member fields, so the order counts: applicant and products first, then the subject, then
 * persons and fees, which need its id. Doubtful content adds a reason to park the request, while
 * missing preconditions and failed registrations throw.
 */
#include "desk/couplings/intake/uVmrkFoRequest.h"

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/qorlibFiles.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "common/uYolUtil.h"
#include "desk/couplings/clients/uYolXmlLib.h"
#include "desk/couplings/clients/uZakenmagazijnClient.h"
#include "desk/couplings/clients/ueDocsClient.h"
#include "desk/couplings/intake/uAanvraagSoorten.h"
#include "desk/subjects/intake/dmAanvraag.h"
#include "domain/dmData.h"
#include "domain/uCouplingServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <mutex>

namespace {

void Debug(const QString& Line)
{
    Log().AddLog(ltDebug, Line);
}

QString Bool(bool Value)
{
    return Value ? QStringLiteral("true") : QStringLiteral("false");
}

// Gives a null variant that still carries the string type when the text is empty, so a bound SQL
// parameter becomes NULL instead of an empty string.
QVariant Tekst(const QString& Waarde)
{
    return Waarde.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(Waarde);
}

QString Lokaal(xmlNodePtr Node)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(Node->name));
}

// Walks Node and its following siblings depth first and adds each match before looking at its
// children, so the list is in document order. A match does not stop the descent: an element of the
// same name nested inside another is added too. A null Node ends the walk at once.
void Verzamel(xmlNodePtr Node, const QString& Naam, QList<xmlNodePtr>& Lijst)
{
    for (xmlNodePtr c = Node; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        if (Lokaal(c) == Naam)
            Lijst.append(c);
        Verzamel(c->children, Naam, Lijst);
    }
}

// The mutex and the function it guards are local statics, created on first use.
// SetFoStadsdeelZoeker can therefore be called during start-up of another source file without
// depending on the order in which globals are built.
std::mutex& ZoekerSlot()
{
    static std::mutex slot;
    return slot;
}

// Read or write this only while holding ZoekerSlot. Until SetFoStadsdeelZoeker has been called it
// is an empty function, which callers must test for before calling it.
TZoekStadsdeel& Zoeker()
{
    static TZoekStadsdeel zoeker;
    return zoeker;
}

// These numbers are passed to SetRol as role ids. RolGeen is the exception: it stands for no role
// and is also what RolVoorSoort returns for a kind it does not know.
constexpr int RolBeheerderTap = 6;
constexpr int RolGeen = -1;
constexpr int RolBestuurderLeidinggevend = 4;
constexpr int RolLeidinggevende = 5;

} // namespace

// Replaces the lookup for the whole process. A request that has already taken its copy in
// VulFrmAanvraagAdres goes on with the old one.
void SetFoStadsdeelZoeker(TZoekStadsdeel Z)
{
    std::lock_guard<std::mutex> lock(ZoekerSlot());
    Zoeker() = std::move(Z);
}

// Links each checkbox of the form, as a pointer to member, to its product type. The order matters:
// CheckProductenHoreca handles the first seven rows by index, so a new row placed among them joins
// the hospitality check and pushes the last one out.
const QList<TFoVinkje>& FoVinkjes()
{
    static const QList<TFoVinkje> vinkjes = {
        {"chkExploitatie", &TmodAanvraag::chkExploitatie, cpExploitatie},
        {"chkCoffeeshop", &TmodAanvraag::chkCoffeeshop, cpExploitatieCoffeeshop},
        {"chkSeksInrichting", &TmodAanvraag::chkSeksInrichting, cpSeksInrichting},
        {"chkAanwezigheid", &TmodAanvraag::chkAanwezigheid, cpAanwezigheid},
        {"chkDH", &TmodAanvraag::chkDH, cpDrankHoreca},
        {"chkSpeelautomatenhal", &TmodAanvraag::chkSpeelautomatenhal, cpSpeelautomaten},
        {"chkVoorlopigeVergunning", &TmodAanvraag::chkVoorlopigeVergunning, cpVoorlopigeVergunning},
        {"chkEvenementen", &TmodAanvraag::chkEvenementen, cpEvenementen},
        {"chkArtikel35", &TmodAanvraag::chkArtikel35, cpTapOntheffing},
        {"chkOverigeVergunningen", &TmodAanvraag::chkOverigeVergunningen, cpOverigeVergunningen},
    };
    return vinkjes;
}

// Maps a cost item to a product type by its prefix. Event items are split further by what they
// contain, and the plain event type is left for those without a known part: EVENEMENT_DHW gives
// cpTapOntheffing, EVENEMENT_GROND gives cpOverigeVergunningen, and another EVENEMENT_ item gives
// cpEvenementen.
int KostenpostProduktType(const QString& Kostenpost)
{
    if (Kostenpost.startsWith(QLatin1String("EVENEMENT_"))) {
        if (Kostenpost.contains(QLatin1String("_DHW")))
            return cpTapOntheffing;
        for (const char* s : {"_GROND", "_EVANGELIE", "_COLLECTE"})
            if (Kostenpost.contains(QLatin1String(s)))
                return cpOverigeVergunningen;
        return cpEvenementen;
    }
    // No prefix in this table is the start of another one, so the order of the rows does not
    // affect the result. Keep that in mind when adding a shorter prefix: the first hit wins.
    static const struct {
        const char* Begin;
        TCurrentProduktType ProduktType;
    } tabel[] = {{"SPEL_", cpSpeelautomaten},
                 {"AANWEZIGHEID", cpAanwezigheid},
                 {"DRANK", cpDrankHoreca},
                 {"SEKS_", cpSeksInrichting},
                 {"COFFEESHOP_", cpExploitatieCoffeeshop},
                 {"VOORLOPIG", cpVoorlopigeVergunning},
                 {"EXPL_", cpExploitatie}};
    for (const auto& r : tabel)
        if (Kostenpost.startsWith(QLatin1String(r.Begin)))
            return r.ProduktType;
    // An unknown item is not an error here. SaveLeges takes this value on to its process lookup.
    return GeenProduktType;
}

// The comparison is exact and case sensitive, so any other text, an empty one included, gives
// RolGeen.
int RolVoorSoort(const QString& Soort)
{
    if (Soort == QLatin1String("EXPLOITANT"))
        return RolBestuurderLeidinggevend;
    if (Soort == QLatin1String("MEDEWERKER"))
        return RolLeidinggevende;
    return RolGeen;
}

// Pairs of products that may not run side by side for one subject. Coffeeshop, seksinrichting and
// speelautomaten each clash with one another and with the other four hospitality products, while
// those four do not clash among themselves. Each pair is listed once, because CheckProductenHoreca
// tests it in both directions; adding the mirrored pair would report the same conflict twice.
const QList<QPair<TCurrentProduktType, TCurrentProduktType>>& ConflictParen()
{
    static const QList<QPair<TCurrentProduktType, TCurrentProduktType>> paren = {
        {cpExploitatie, cpExploitatieCoffeeshop},    {cpExploitatie, cpSeksInrichting},
        {cpExploitatie, cpSpeelautomaten},           {cpDrankHoreca, cpExploitatieCoffeeshop},
        {cpDrankHoreca, cpSeksInrichting},           {cpDrankHoreca, cpSpeelautomaten},
        {cpAanwezigheid, cpExploitatieCoffeeshop},   {cpAanwezigheid, cpSeksInrichting},
        {cpAanwezigheid, cpSpeelautomaten},          {cpVoorlopigeVergunning, cpExploitatieCoffeeshop},
        {cpVoorlopigeVergunning, cpSeksInrichting},  {cpVoorlopigeVergunning, cpSpeelautomaten},
        {cpSpeelautomaten, cpExploitatieCoffeeshop}, {cpSpeelautomaten, cpSeksInrichting},
        {cpExploitatieCoffeeshop, cpSeksInrichting},
    };
    return paren;
}

// --- Construction and the entry points ---------------------------------------------------------

TVmrkFoRequest::TVmrkFoRequest(TmodData& AData)
    : TExternAanvraagRequest(AData),
      FeDocsClient(std::make_unique<TeDocsClient>(AData, 1, QStringLiteral("Ostrel"))),
      FfrmAanvraag(std::make_unique<TmodAanvraag>(AData)),
      FZakenmagazijnClient(std::make_unique<TZakenmagazijnClient>(AData, 1))
{}

// Defined here because the unique_ptr members need the full types of the clients and the form to
// destroy them, and this source file includes those headers.
TVmrkFoRequest::~TVmrkFoRequest() = default;

// Shared body of the three entry points. Vlag is a reference to the member flag of the request
// kind, and Stappen points to the member function with the steps for that kind. The work is handed
// to VoerVerwerkingUit as a lambda, whose result is returned unchanged.
bool TVmrkFoRequest::VoerUit(const QString& Operatie, bool& Vlag, xmlDocPtr Request, const QString& SoapMsg,
                             TDateTime Aanvraagdatum, void (TVmrkFoRequest::*Stappen)())
{
    return VoerVerwerkingUit(Operatie, true, [&] {
        // The flag must be set before anything else runs: later steps choose element names, case
        // terms and roles by it, and with no flag set they would take the branch for hospitality
        // requests.
        Vlag = true;
        VerwerkAanvraagAlgemeen(Request, SoapMsg, Aanvraagdatum, false);
        (this->*Stappen)();
    });
}

bool TVmrkFoRequest::VerwerkHorecaAanvraag(xmlDocPtr Request, const QString& SoapMsg, TDateTime Aanvraagdatum)
{
    return VoerUit(QStringLiteral("VerwerkHorecaAanvraag"), FIsHorecaAanvraag, Request, SoapMsg,
                   Aanvraagdatum, &TVmrkFoRequest::VerwerkHorecaStappen);
}

bool TVmrkFoRequest::VerwerkEvenementAanvraag(xmlDocPtr Request, const QString& SoapMsg,
                                              TDateTime Aanvraagdatum)
{
    return VoerUit(QStringLiteral("VerwerkEvenementAanvraag"), FIsEvenementAanvraag, Request, SoapMsg,
                   Aanvraagdatum, &TVmrkFoRequest::VerwerkEvenementStappen);
}

bool TVmrkFoRequest::VerwerkWijzigingLeidinggevenden(xmlDocPtr Request, const QString& SoapMsg,
                                                     TDateTime Aanvraagdatum)
{
    return VoerUit(QStringLiteral("VerwerkWijzigingLeidinggevenden"), FIsWijzigingLeidinggevenden, Request,
                   SoapMsg, Aanvraagdatum, &TVmrkFoRequest::VerwerkWijzigingLeidinggevendenStappen);
}

// A retry runs the same steps as the first attempt, but without the SOAP text; the eDocs id goes
// to VoerRetryUit instead. The two other retry methods work the same way.
bool TVmrkFoRequest::VerwerkHorecaAanvraagRetry(xmlDocPtr Request, TDateTime Aanvraagdatum,
                                                const QString& EDocsID)
{
    return VoerRetryUit(EDocsID, [&] { return VerwerkHorecaAanvraag(Request, QString(), Aanvraagdatum); });
}

bool TVmrkFoRequest::VerwerkEvenementAanvraagRetry(xmlDocPtr Request, TDateTime Aanvraagdatum,
                                                   const QString& EDocsID)
{
    return VoerRetryUit(EDocsID, [&] { return VerwerkEvenementAanvraag(Request, QString(), Aanvraagdatum); });
}

bool TVmrkFoRequest::VerwerkWijzigingLeidinggevendenRetry(xmlDocPtr Request, TDateTime Aanvraagdatum,
                                                          const QString& EDocsID)
{
    return VoerRetryUit(EDocsID,
                        [&] { return VerwerkWijzigingLeidinggevenden(Request, QString(), Aanvraagdatum); });
}

// --- Reading the message ----------------------------------------------------------------------

QString TVmrkFoRequest::Waarde(const QString& Naam) const
{
    QString tekst;
    GetNodeText(FRequest, Naam, tekst);
    return tekst;
}

// Gives an empty text when the message has no element Ouder, so callers cannot tell a missing
// parent from an empty child.
QString TVmrkFoRequest::Waarde(const QString& Ouder, const QString& Naam) const
{
    // The child of the first element Ouder, not of any later one.
    const QList<xmlNodePtr> ouders = Elementen(Ouder);
    return ouders.isEmpty() ? QString() : YolChildText(ouders.first(), Naam);
}

// Searches at every depth below Element and takes the first match in document order. Element
// itself is not considered, since the search starts at its children. A null Element or no match
// gives an empty text.
QString TVmrkFoRequest::WaardeIn(xmlNodePtr Element, const QString& Naam)
{
    QList<xmlNodePtr> gevonden;
    if (Element)
        Verzamel(Element->children, Naam, gevonden);
    return gevonden.isEmpty() ? QString() : YolNodeText(gevonden.first());
}

// Finds elements by local name anywhere in the message, the root included, whatever their
// namespace prefix. The nodes belong to FRequest and may be used only as long as that document
// lives; without a document the list is empty.
QList<xmlNodePtr> TVmrkFoRequest::Elementen(const QString& Naam) const
{
    QList<xmlNodePtr> lijst;
    if (FRequest)
        Verzamel(xmlDocGetRootElement(FRequest), Naam, lijst);
    return lijst;
}

xmlNodePtr TVmrkFoRequest::Kind(xmlNodePtr Element, const QString& Naam)
{
    return FindXMLChild(Element, Naam);
}

// Same search as Elementen, but limited to what lies below Element.
QList<xmlNodePtr> TVmrkFoRequest::ElementenIn(xmlNodePtr Element, const QString& Naam)
{
    QList<xmlNodePtr> lijst;
    if (Element)
        Verzamel(Element->children, Naam, lijst);
    return lijst;
}

QString TVmrkFoRequest::KindTekst(xmlNodePtr Element, const QString& Naam)
{
    return YolChildText(Element, Naam);
}

// --- The message, the attachments and the payment ------------------------------------------------

void TVmrkFoRequest::RegistreerSoapMsg(const QString& SoapMsg)
{
    Debug(QStringLiteral("TVmrkFoRequest.RegistreerSoapMsg"));
    QString map = Data().Ini().InstellingByName(
        Db(), FIsService ? QStringLiteral("ostrel_temp") : QStringLiteral("log_directory"), FHuidigGebied);
    // Without a configured folder the home directory of the current user serves as the fallback.
    if (map.isEmpty())
        map = QDir::homePath();
    const QString sleutel = FExterneZaaksleutel;
    // The case key comes from outside: it names a file inside the folder, nothing else.
    if (sleutel.isEmpty() || sleutel == QLatin1String(".") || sleutel == QLatin1String(".."))
        throw Exception(
            Format(QStringLiteral("De zaakidentificatie '%s' is geen geldige naam voor het bestand van het "
                                  "bericht."),
                   sleutel));
    const QDir folder(map);
    const QString bestand = folder.absoluteFilePath(QStringLiteral("aanvraag") + MakeFileNameValid(sleutel) +
                                                    QStringLiteral(".xml"));
    // Checks the finished path as well as the key: the file must lie directly in the chosen
    // folder. A key that still led to another folder after MakeFileNameValid is refused before
    // anything is written.
    if (QFileInfo(bestand).absolutePath() != folder.absolutePath())
        throw Exception(
            Format(QStringLiteral("De zaakidentificatie '%s' is geen geldige naam voor het bestand van het "
                                  "bericht."),
                   sleutel));
    {
        // The block around the file closes it before eDocs gets the path. Without it, buffered
        // text might not yet be on disk when the upload starts.
        QFile f(bestand);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(SoapMsg.toUtf8()) < 0)
            throw Exception(Format(QStringLiteral("Het bericht kon niet worden opgeslagen als '%s': %s"),
                                   bestand, f.errorString()));
    }
    bool opgeslagen = false;
    try {
        opgeslagen = FeDocsClient->AddDocument(FSoapExternDocID, FExterneZaaksleutel, bestand, dtAanvraag,
                                               QStringLiteral("Aanvraag (Soapbericht) afkomstig uit FO"),
                                               rvVertrouwelijk);
    } catch (const Exception& e) {
        // A refusal by eDocs ends the same way as a failed upload: the file stays for a new try.
        Log().AddLog(ltError, QStringLiteral("Opslaan soapbericht in eDocs: ") + e.Message());
    }
    if (!opgeslagen)
        throw Exception(
            Format(QStringLiteral("Registratie soapbericht in eDocs is niet gelukt. Opgeslagen als '%s'."),
                   bestand));
    int versie = 0;
    // Asks for the document under the id field that was passed to AddDocument. This comes before
    // the file is deleted: if the call throws, the local copy still exists.
    std::unique_ptr<TExternDocument> document = FeDocsClient->GetDocumentInfo(FSoapExternDocID, versie, true);
    QFile::remove(bestand);
    // The list takes over ownership of the document information.
    FBijlages.emplace_back(QStringLiteral("Aanvraag"), std::move(document));
}

// Extends the general part of the base class, which receives the message here. Attachments and
// payment are read from FRequest, so they have to follow the base call.
void TVmrkFoRequest::VerwerkAanvraagAlgemeen(xmlDocPtr Request, const QString& SoapMsg,
                                             TDateTime Aanvraagdatum, bool IsZsDmsAanvraag)
{
    TExternAanvraagRequest::VerwerkAanvraagAlgemeen(Request, SoapMsg, Aanvraagdatum, IsZsDmsAanvraag);
    VerzamelBijlages();
    VerwerkElementBetaalgegevens();
}

void TVmrkFoRequest::VerzamelBijlages()
{
    Debug(QStringLiteral("TVmrkFoRequest.VerzamelBijlages"));
    // Every element with a child docid, in document order.
    std::function<void(xmlNodePtr)> loop = [&](xmlNodePtr Node) {
        for (xmlNodePtr c = Node; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE)
                continue;
            if (FindXMLChild(c, QStringLiteral("docid")))
                VerwerkBijlage(c);
            loop(c->children);
        }
    };
    if (FRequest)
        loop(xmlDocGetRootElement(FRequest));
}

// Looks the document up in eDocs and stores it with its function text. Nothing is caught here, so
// an exception from the lookup ends the collecting of attachments.
void TVmrkFoRequest::VerwerkBijlage(xmlNodePtr Element)
{
    const QString docid = YolChildText(Element, QStringLiteral("docid"));
    const QString functie = YolChildText(Element, QStringLiteral("docfunctie"));
    Debug(Format(QStringLiteral("VerwerkBijlage(docid: %s; docfunctie: %s)"), docid, functie));
    int versie = 0;
    FBijlages.emplace_back(functie, FeDocsClient->GetDocumentInfo(docid, versie, true));
}

void TVmrkFoRequest::VerwerkElementBetaalgegevens()
{
    // A missing or unreadable amount becomes -1, which keeps it apart from a real zero.
    FBedrag = StrToIntDef(Waarde(QStringLiteral("betaalgegevens"), QStringLiteral("bedrag")).trimmed(), -1);
    // With nothing to pay the request counts as paid, whatever the element betaald says. An amount
    // of 0 gives true; an empty amount gives -1, and then only the exact text true in betaald
    // makes it paid.
    FBetaald = FBedrag == 0 || Waarde(QStringLiteral("betaald")) == QLatin1String("true");
    Debug(Format(QStringLiteral("Bedrag: %d; betaald: %s"), FBedrag, Bool(FBetaald)));
}

// --- Applicant, persons and the case ----------------------------------------------------------

void TVmrkFoRequest::GetBsnOfKvkEnVestigingsnummer()
{
    // Matches on local names, so namespace prefixes do not matter. The brackets around the path
    // make [1] pick the first hit in the whole message; without them it would pick the first child
    // under each parent.
    auto overal = [this](const char* Ouder, const char* Naam) {
        QString tekst;
        GetNodeTextQry(FRequest,
                       QStringLiteral("(//*[local-name()='%1']/*[local-name()='%2'])[1]")
                           .arg(QLatin1String(Ouder), QLatin1String(Naam)),
                       tekst);
        return tekst;
    };
    if (FIsEvenementAanvraag) {
        FBsn = overal("aanvrager", "bsn");
        QString tekst;
        GetNodeTextQry(FRequest,
                       QStringLiteral("(//*[local-name()='aanvrager']/*[local-name()='kvk']/"
                                      "*[local-name()='kvknummer'])[1]"),
                       tekst);
        FKvk = tekst.left(12);
        GetNodeTextQry(FRequest,
                       QStringLiteral("(//*[local-name()='aanvrager']/*[local-name()='kvk']/"
                                      "*[local-name()='vestigingsnummer'])[1]"),
                       tekst);
        FVestigingsnummer = tekst.left(20);
    } else {
        FKvk = overal("zaak", "kvk").left(12);
        FVestigingsnummer = overal("zaak", "vestigingsNummer").left(20);
    }
    Debug(Format(QStringLiteral("BSN: %s; KvK: %s; vestigingsnummer: %s"), FBsn, FKvk, FVestigingsnummer));
    // The two tests are equal when both numbers are empty or both are filled, and either case is
    // refused. Later steps rely on this: they use an empty FBsn to conclude that the applicant is
    // a company.
    if (FKvk.isEmpty() == FBsn.isEmpty())
        throw Exception(QStringLiteral(
            "GetBsnOfKvkEnVestigingsnummer: KvK nummer of BSN moet geleverd worden, maar niet allebei."));
}

// Fetches the GBA data of each BSN in the message and keeps the XML in FBetrokkenen under that
// number. A person named several times is fetched once. One failed lookup stops the whole request.
void TVmrkFoRequest::HaalPersonenOpUitGBA()
{
    for (xmlNodePtr n : Elementen(QStringLiteral("bsn"))) {
        const QString bsn = YolNodeText(n);
        // An empty number names nobody (a company applying leaves it empty).
        if (bsn.isEmpty() || FBetrokkenen.contains(bsn))
            continue;
        QString xml, fout;
        if (!CouplingServices().StUFbg->GetPersoon(bsn, FHuidigGebied, xml, fout))
            throw Exception(
                Format(QStringLiteral("Ophalen persoon met bsn %s uit GBA faalt. Originele foutmelding: %s"),
                       bsn, fout));
        FBetrokkenen.insert(bsn, xml);
    }
}

// For a hospitality request the description is the list of product names, joined by semicolons and
// cut to 80 characters, so with many products the last names may be missing.
QString TVmrkFoRequest::GetZaakOmschrijving()
{
    if (FIsWijzigingLeidinggevenden)
        return QStringLiteral("Aan- of afmelden beheerders");
    if (FIsEvenementAanvraag)
        return QStringLiteral("Aanvraag evenementenvergunning");
    QStringList namen;
    for (const auto& [produkttype, info] : FAangevraagdeProduktTypes)
        namen.append(Data().GetProduktType(int(produkttype)));
    return namen.join(QStringLiteral("; ")).left(80);
}

// Creates the case unless the case store already has one under this key, so processing the same
// request again does not create it twice.
void TVmrkFoRequest::RegistreerZaak()
{
    const QString omschrijving = GetZaakOmschrijving();
    if (FZakenmagazijnClient->ZaakBestaat(FExterneZaaksleutel)) {
        Log().AddLog(ltStandard, QStringLiteral("Zaak bestaat al, niet registreren."));
        return;
    }
    Log().AddLog(ltStandard, QStringLiteral("Zaak bestaat nog niet, registreren."));
    // Term in hours: 1680 is 70 days. Events get 120 (5 days), 672 (28 days) or 1008 (42 days)
    // according to their type; a change of managers or a paid request gets 1344 (56 days). The
    // event test comes first, so payment does not alter the term of an event.
    int uren = 1680;
    if (FIsEvenementAanvraag)
        uren = FTypeAangevraagdEvenement == QLatin1String("NUL_EVENT") ? 120
               : FTypeAangevraagdEvenement == QLatin1String("GROND")   ? 672
                                                                       : 1008;
    else if (FIsWijzigingLeidinggevenden || FBetaald)
        uren = 1344;
    // TDateTime counts in days, hence the division by 24.0: 672 hours adds 28.
    const TDateTime eind = Now() + uren / 24.0;
    // Without a KvK number the BIN stays empty, and the applicant is identified by the BSN that is
    // passed along.
    const QString bin = FKvk.isEmpty() ? QString() : TmodDataParent::GetBIN(FKvk, FVestigingsnummer);
    FZakenmagazijnClient->CreeerZaak(FExterneZaaksleutel, bin, FBsn, omschrijving, eind);
}

// --- The intake form ----------------------------------------------------------------------------

void TVmrkFoRequest::GetSubjectID()
{
    FSubjectID = -1;
    if (!IsGevraagd(cpEvenementen)) {
        VulFrmAanvraagAdres();
        if (IsGevraagd(cpOverigeVergunningen) && !FBsn.isEmpty())
            FSubjectID = Data().GetSubjectIDByBsn(FBsn, FSubpersoonID);
        else
            FBedrijfID = Data().GetBedrijfOrSubpersoonByAdres(
                Form().txtStraatNaam.Text, Form().txtStraatNummer.Text, Form().txtStraatLetter.Text,
                QStringLiteral("BEDRIJF"), FSubjectID, true);
    }
    Log().AddLog(ltStandard, Format(QStringLiteral("GetSubjectID: subject %d, bedrijf %d, subpersoon %d"),
                                    FSubjectID, FBedrijfID, FSubpersoonID));
}

// Does nothing for an applicant without a BSN, so FSubjectID keeps its value of -1.
// PrepFrmAanvraag tests that id to see whether a person was really created.
void TVmrkFoRequest::MaakSubjectVoorAanvrager()
{
    if (FBsn.isEmpty())
        return;
    FSubjectID = Data().CreateSubject(FHuidigGebied);
    FSubpersoonID = PersoonXmlToDb(
        FBsn, Waarde(QStringLiteral("aanvrager"), QStringLiteral("email")).left(80),
        Waarde(QStringLiteral("aanvrager"), QStringLiteral("telefoonNummer")).left(15), true, false, false);
    Log().AddLog(ltStandard, Format(QStringLiteral("MaakSubjectVoorAanvrager: subject %d, subpersoon %d"),
                                    FSubjectID, FSubpersoonID));
}

// Settles the subject first and then sets up the form with it. SubjectId and NavRequestFrontOffice
// are given before Initialize and the remaining values after it; keep that order when adding
// fields.
void TVmrkFoRequest::PrepFrmAanvraag()
{
    Debug(QStringLiteral("TVmrkFoRequest.PrepFrmAanvraag"));
    GetSubjectID();
    bool nieuweSubpersoon = false;
    if (IsGevraagd(cpOverigeVergunningen) && FSubjectID < 0) {
        MaakSubjectVoorAanvrager();
        // True only if the call above created a subject, not when an existing one was found.
        nieuweSubpersoon = FSubjectID >= 0;
    }
    TmodAanvraag& form = Form();
    form.SubjectId = FSubjectID;
    form.NavRequestFrontOffice = true;
    form.Initialize();
    form.NieuweSubPersoon = nieuweSubpersoon;
    form.chkKeepInfo.Checked = false;
    form.VmrkZaaksleutel = FExterneZaaksleutel;
    form.dtpAfspraak.Value = FAanvraagDatum;
    form.cbxGeslacht.SetItemIndex(2);
    if (FIsEvenementAanvraag)
        form.rgSubject.SetItemIndex(asEvenement);
    if (IsGevraagd(cpOverigeVergunningen) && FBsn.isEmpty())
        form.txtHandelsNaam.Text = Waarde(QStringLiteral("aanvrager"), QStringLiteral("naam"));
}

// Copies the visiting address to the form, keeps it as one line in FAdres and tries to find the
// district. The lookup is optional: if it fails, the address stays filled in and processing goes
// on.
void TVmrkFoRequest::VulFrmAanvraagAdres()
{
    const QString ouder = FIsEvenementAanvraag ? QStringLiteral("aanvrager") : QStringLiteral("zaak");
    TmodAanvraag& form = Form();
    const QString straat = Waarde(ouder, QStringLiteral("straat"));
    const QString nummer = Waarde(ouder, QStringLiteral("huisnummer"));
    const QString toevoeging = Waarde(ouder, QStringLiteral("toevoeging"));
    form.txtStraatNaam.Text = straat;
    form.txtStraatNummer.Text = nummer;
    form.txtStraatLetter.Text = toevoeging;
    form.txtPlaats.Text = Waarde(ouder, QStringLiteral("plaats"));
    QString cijfers, letters, postcode;
    NormalizePostcodeString(Waarde(ouder, QStringLiteral("postcode")), cijfers, letters, postcode, false,
                            false);
    form.txtBedrijfPostcodeCijfer.Text = cijfers;
    form.txtBedrijfPostcodeLetter.Text = letters;
    // Trimming removes the space left by an empty suffix: street Dam, number 1 and no suffix give
    // "Dam 1". An empty part in the middle does leave two spaces.
    FAdres = QStringList{straat, nummer, toevoeging}.join(u' ').trimmed();
    Log().AddLog(ltError, Format(QStringLiteral("Adres: %s"), FAdres));
    try {
        TZoekStadsdeel zoeker;
        {
            // The function is copied under the lock and called after the lock is released, so a
            // slow lookup does not hold up other requests or SetFoStadsdeelZoeker.
            std::lock_guard<std::mutex> lock(ZoekerSlot());
            zoeker = Zoeker();
        }
        if (!zoeker)
            throw Exception(QStringLiteral("Er is geen stratentabel."));
        QString code, wijk;
        // A house number that is not a plain whole number is looked up as 0: " 12 " gives 12, but
        // "12a" gives 0.
        zoeker(straat, StrToIntDef(nummer.trimmed(), 0), code, wijk);
        form.cbxStadsdeel.SetItemIndex(Data().GetItemIndexOfWijk(code));
        form.Wijk = wijk;
    } catch (const Exception& e) {
        Log().AddLog(
            ltError,
            Format(QStringLiteral("Opzoeken stadsdeel in stratentabel mislukt. Originele foutmelding: %s"),
                   e.Message()));
    }
}

// Fills the contact and postal fields, from aanvrager for an event and from onderneming otherwise.
// All values go through one lambda, so they come from the same parent element.
void TVmrkFoRequest::VerwerkContactGegevens()
{
    const QString ouder = FIsEvenementAanvraag ? QStringLiteral("aanvrager") : QStringLiteral("onderneming");
    auto w = [&](const char* Naam) { return Waarde(ouder, QString::fromLatin1(Naam)); };
    // For an event requested by a person, naam is not taken as a trade name. VerwerkFrmAanvraag
    // would otherwise write it to the company record.
    if (!FIsEvenementAanvraag || !FKvk.isEmpty())
        FHandelsnaam = w("naam");
    TmodAanvraag& form = Form();
    const QString contact = w("contactpersoon").left(80);
    form.Briefhoofd = contact;
    form.Briefaanhef = contact;
    form.txtTelefoon.Text = w("telefoonNummer");
    form.txtEmail.Text = w("email");
    form.txtPostPlaats.Text = w("plaats");
    QString cijfers, letters, postcode;
    NormalizePostcodeString(w("postcode"), cijfers, letters, postcode, false, false);
    form.txtPostPostcodeCijfer.Text = cijfers;
    form.txtPostPostcodeLetter.Text = letters;
    form.txtPostStraatnaam.Text = w("straat");
    form.txtPostStraatNummer.Text = w("huisnummer");
    form.txtPostStraatToevoeging.Text = w("toevoeging");
    form.PrefAdres = 1;
}

// Has the form do its work and takes over the ids. The returned id is a subperson when there is a
// BSN and a company otherwise. The subject is read back from the form, because it may have gone in
// as -1.
void TVmrkFoRequest::VerwerkFrmAanvraag()
{
    const int id = Form().VerwerkAanvraag();
    if (!FBsn.isEmpty())
        FSubpersoonID = id;
    else
        FBedrijfID = id;
    FSubjectID = Form().SubjectId;
    Debug(Format(QStringLiteral("VerwerkFrmAanvraag: subject %d, bedrijf %d, subpersoon %d"), FSubjectID,
                 FBedrijfID, FSubpersoonID));
    // Without a company there is no record to update.
    if (FBedrijfID < 0)
        return;
    TSqlParams params = {{QStringLiteral("k"), Tekst(FKvk)},
                         {QStringLiteral("v"), Tekst(FVestigingsnummer)},
                         {QStringLiteral("b"), FBedrijfID}};
    QString sets = QStringLiteral("KVKNUMMER = :k, VESTIGINGSNUMMER = :v");
    // The trade name joins the statement only when there is one, so an empty value does not wipe
    // the name already stored. The KvK and branch numbers are always written, and become NULL when
    // empty.
    if (!FHandelsnaam.isEmpty()) {
        sets.prepend(QStringLiteral("HANDELSNAAM = :h, "));
        params.append({QStringLiteral("h"), FHandelsnaam.left(80)});
    }
    Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE BEDRIJF SET ") + sets + QStringLiteral(" WHERE BEDRIJFID = :b"), params);
}

// --- Product checks ---------------------------------------------------------------------------------

bool TVmrkFoRequest::CheckProduct(TAanvraagVinkje& Chk, bool Aangevraagd, bool CheckLopend,
                                  TCurrentProduktType ProduktType)
{
    const QString naam = Data().GetProduktType(int(ProduktType));
    bool lopend = false;
    if (CheckLopend) {
        lopend = Data().SubjectHeeftLopendProces(FSubjectID, int(ProduktType));
        // Each running product is remembered once. CheckProductenHoreca uses this list for its
        // conflict test.
        if (lopend && std::find(FLopendeProduktTypes.begin(), FLopendeProduktTypes.end(), ProduktType) ==
                          FLopendeProduktTypes.end())
            FLopendeProduktTypes.push_back(ProduktType);
    }
    Log().AddLog(ltStandard, Format(QStringLiteral("CheckProduct %s voor: Checked %s, Enabled %s"), naam,
                                    Bool(Chk.Checked), Bool(Chk.Enabled)));
    if (Aangevraagd) {
        Chk.Checked = true;
        if (lopend)
            AddParkeerReden(Format(QStringLiteral("Heeft al een lopende aanvraag '%s'."), naam),
                            cPrkInhoudelijk);
    } else if (!lopend) {
        Chk.Checked = false;
    }
    Log().AddLog(ltStandard, Format(QStringLiteral("CheckProduct %s na: Checked %s, Enabled %s"), naam,
                                    Bool(Chk.Checked), Bool(Chk.Enabled)));
    return Chk.Enabled && Chk.Checked;
}

// Checks the hospitality products first and the conflicts after that, because the first loop fills
// the list of running products that the second one reads.
void TVmrkFoRequest::CheckProductenHoreca()
{
    bool alleenAanwezigheid = false;
    int aan = 0;
    for (int i = 0; i < 7; ++i) {
        const TFoVinkje& v = FoVinkjes()[i];
        // Without a known subject there can be no running process to look for, so that check is
        // skipped.
        const bool gevolgd =
            CheckProduct(Form().*v.Vinkje, IsGevraagd(v.ProduktType), FSubjectID >= 0, v.ProduktType);
        if (gevolgd) {
            ++aan;
            // Overwritten by each product that is on, so by itself it only describes the last one.
            // Together with a count of exactly 1 it means that cpAanwezigheid is the only product.
            alleenAanwezigheid = v.ProduktType == cpAanwezigheid;
        }
    }
    Form().AlleenAanwezigheid = aan == 1 && alleenAanwezigheid;
    auto lopend = [this](TCurrentProduktType P) {
        return std::find(FLopendeProduktTypes.begin(), FLopendeProduktTypes.end(), P) !=
               FLopendeProduktTypes.end();
    };
    const QString tekst =
        QStringLiteral("Nieuwe aanvraag voor '%s' in conflict met lopende aanvraag voor '%s'.");
    // Tests both directions of a pair. With cpExploitatie and cpExploitatieCoffeeshop, a new
    // coffeeshop request while cpExploitatie is running is caught by the second test. Two products
    // requested together with neither running give no reason here.
    for (const auto& [a, b] : ConflictParen()) {
        if (IsGevraagd(a) && lopend(b))
            AddParkeerReden(Format(tekst, Data().GetProduktType(a), Data().GetProduktType(b)),
                            cPrkInhoudelijk);
        if (IsGevraagd(b) && lopend(a))
            AddParkeerReden(Format(tekst, Data().GetProduktType(b), Data().GetProduktType(a)),
                            cPrkInhoudelijk);
    }
}

// Only cpOverigeVergunningen is compared with running processes. The other two boxes simply follow
// the request.
void TVmrkFoRequest::CheckProductenEvenementen()
{
    CheckProduct(Form().chkEvenementen, IsGevraagd(cpEvenementen), false, cpEvenementen);
    CheckProduct(Form().chkArtikel35, IsGevraagd(cpTapOntheffing), false, cpTapOntheffing);
    CheckProduct(Form().chkOverigeVergunningen, IsGevraagd(cpOverigeVergunningen), true,
                 cpOverigeVergunningen);
}

// Guard for steps that need both a subject and at least one product; it throws when one of them is
// still missing.
void TVmrkFoRequest::CheckRequirements()
{
    if (FSubjectID == -1)
        throw Exception(QStringLiteral("SubjectID is nog niet bekend."));
    if (FAangevraagdeProduktTypes.empty())
        throw Exception(QStringLiteral("Produkttypes zijn nog niet bekend."));
}

// --- Persons ------------------------------------------------------------------------------------------

void TVmrkFoRequest::VerwerkElementenMedewerker()
{
    // Asks for consent only in an interactive run in debug mode. A refusal skips the removal of
    // persons too.
    if (!FIsService && Data().DebugMode() &&
        !UserInteraction().AskYesNo(QStringLiteral("Wilt u betrokkenen toevoegen? (Let op: gebruikt GBA!)")))
        return;
    const QString naam = FIsWijzigingLeidinggevenden ? QStringLiteral("beheerder")
                         : FIsEvenementAanvraag      ? QStringLiteral("leidinggevenden")
                                                     : QStringLiteral("medewerker");
    const QList<xmlNodePtr> elementen = Elementen(naam);
    QList<int> ids;
    for (xmlNodePtr e : elementen)
        VerwerkElementMedewerker(e, ids, true);
    // A message without any person elements must not empty the subject, so removal takes place
    // only when at least one was present.
    if (!FIsHorecaAanvraag || elementen.isEmpty())
        return;
    TIntegerList personen;
    Db().GetIntegerList(
        QStringLiteral("SELECT DISTINCT PERSOONNR FROM ROLPERSOON WHERE SUBJECTNR = %1 ORDER BY PERSOONNR")
            .arg(FSubjectID),
        personen, -1, true, false);
    // If the subject has persons 3, 5 and 8 and the message yielded 3 and 8, only person 5 is
    // removed.
    for (int persoon : personen)
        if (!ids.contains(persoon)) {
            Log().AddLog(ltStandard,
                         Format(QStringLiteral("Persoon %d wordt van het subject verwijderd."), persoon));
            Data().DeletePersoonFromSubject(persoon, FSubjectID);
        }
}

// Finds, updates, creates or removes one person. The search goes by BSN first and then by name.
// Ids receives only persons who stay with the subject, which the removal step in
// VerwerkElementenMedewerker depends on.
void TVmrkFoRequest::VerwerkElementMedewerker(xmlNodePtr Element, QList<int>& Ids, bool MetRol)
{
    const bool wissen =
        WaardeIn(Element, QStringLiteral("toevoegenverwijderen")) == QLatin1String("VERWIJDEREN");
    const QString bsn = WaardeIn(Element, QStringLiteral("bsn"));
    Debug(Format(QStringLiteral("VerwerkElementMedewerker(bsn: %s; wissen: %s)"), bsn, Bool(wissen)));
    int persoon = Data().GetIdFromBSN(bsn, QStringLiteral("Persoon"));
    // An id of 0 or more is a match and -1 means not found. A lower value is the number of
    // duplicates, negated: -3 is reported as 3 times. Choosing one of them would be a guess, so
    // processing stops.
    if (persoon < -1)
        throw Exception(
            Format(QStringLiteral("Persoon met BSN %s komt %d keer voor in de database. Voeg deze "
                                  "entries samen en probeer het nog een keer."),
                   bsn, -persoon));
    // The search by name needs at least a surname.
    if (persoon == -1 && !WaardeIn(Element, QStringLiteral("achternaam")).isEmpty()) {
        TDateTime geboren = 0;
        // The result is not tested, so an unreadable date of birth does not stop the search by
        // name.
        TryStrToDate(WaardeIn(Element, QStringLiteral("geboortedatum")), geboren, FFormatSettings);
        persoon = Data().GetPersoonByNaam(WaardeIn(Element, QStringLiteral("voornaam")),
                                          WaardeIn(Element, QStringLiteral("achternaam")),
                                          WaardeIn(Element, QStringLiteral("geboorteplaats")), geboren);
    }
    // The cuts to 80 and 15 characters apply both to the update of a known person and to the
    // creation of a new one.
    const QString email = WaardeIn(Element, QStringLiteral("email")).left(80);
    const QString telefoon = WaardeIn(Element, QStringLiteral("telefoonNummer")).left(15);
    if (persoon >= 0) {
        if (wissen) {
            // Only the link with this subject is removed here. The early return keeps the person
            // out of Ids and skips the contact and role updates.
            Data().DeletePersoonFromSubject(persoon, FSubjectID);
            return;
        }
        // The contact details from the message replace the stored ones, even when empty: an empty
        // value is written as NULL.
        Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE PERSOON SET EMAILADRES = :e, TELEFOONNUMMER = :t WHERE PERSOONID = :p"),
            {{QStringLiteral("e"), Tekst(email)},
             {QStringLiteral("t"), Tekst(telefoon)},
             {QStringLiteral("p"), persoon}});
    } else {
        // Removing somebody who is not in the database needs no action, and must not create the
        // person first.
        if (wissen)
            return;
        persoon = PersoonXmlToDb(bsn, email, telefoon, false, false, false);
    }
    if (MetRol) {
        // For an event a person gets a role for cpTapOntheffing and RolGeen for cpEvenementen.
        // Otherwise the role is set without naming a product: fixed for a change of managers, and
        // taken from soort for a hospitality request.
        if (FIsEvenementAanvraag) {
            SetRol(persoon, RolBeheerderTap, cpTapOntheffing);
            SetRol(persoon, RolGeen, cpEvenementen);
        } else {
            const int rol = FIsWijzigingLeidinggevenden
                                ? RolLeidinggevende
                                : RolVoorSoort(WaardeIn(Element, QStringLiteral("soort")));
            Data().HidePersoon(persoon, FSubjectID, true);
            SetRol(persoon, rol);
        }
    }
    Ids.append(persoon);
}

// --- Fees ---------------------------------------------------------------------------------------------

void TVmrkFoRequest::SaveLeges()
{
    QList<xmlNodePtr> regels;
    for (xmlNodePtr calculatie : Elementen(QStringLiteral("kostCalculatie")))
        regels += FindXMLChildren(calculatie, "kostRegel");
    for (xmlNodePtr regel : regels) {
        const QString bedragTekst = YolChildText(regel, QStringLiteral("bedrag"));
        const QString post = YolChildText(regel, QStringLiteral("kostenPost"));
        int bedrag = 0;
        // An amount that is not a whole number would book a wrong fee: the request waits for a person.
        if (!TryStrToInt(bedragTekst.trimmed(), bedrag)) {
            AddParkeerReden(
                Format(QStringLiteral("Het bedrag '%s' van kostenpost '%s' is geen geheel getal."),
                       bedragTekst, post),
                cPrkInhoudelijk);
            // Only this line is skipped; the other cost lines are still booked.
            continue;
        }
        const int produkttype = KostenpostProduktType(post);
        const QString naam = Data().GetProduktType(produkttype);
        // Both lookups are needed: the first finds the process of the subject for this product,
        // the second the running case that the fee row refers to.
        int proces = -1;
        if (!Data().SubjectHeeftProces(FSubjectID, produkttype, proces))
            throw Exception(Format(
                QStringLiteral("VerwerkElementBetaalgegevens voor product %s, maar nog geen procesid."),
                naam));
        const int zaak = Data().GetLopendZaakID(proces);
        if (zaak < 0)
            throw Exception(Format(
                QStringLiteral("VerwerkElementBetaalgegevens voor product %s, maar nog geen lopende zaak."),
                naam));
        const QVariant datum = DateTimeToQDateTime(FAanvraagDatum);
        Db().ExecuteSQLStatement(
            QStringLiteral("INSERT INTO LEGES (LEGESID, PRODUKTTYPENR, BETAALD, SUBJECTNR, ZAAKNR, WAARDE, "
                           "PERIODESTART, BETALINGDD) VALUES (:id, :p, :b, :s, :z, :w, :start, :dd)"),
            {{QStringLiteral("id"), Db().GetAnyID(QStringLiteral("GEN_LEGESID"))},
             {QStringLiteral("p"), produkttype},
             {QStringLiteral("b"), FBetaald ? 1 : 0},
             {QStringLiteral("s"), FSubjectID},
             {QStringLiteral("z"), zaak},
             {QStringLiteral("w"), qint64(bedrag) * 100},
             {QStringLiteral("start"), datum},
             {QStringLiteral("dd"), FBetaald ? datum : QVariant(QMetaType::fromType<QDateTime>())}});
        Log().AddLog(ltStandard, Format(QStringLiteral("Leges %s: %d"), post, bedrag));
    }
}

// --- The table of request kinds ----------------------------------------------------------------------

void TVmrkFoRequest::RegistreerSoorten()
{
    using TOperatie = bool (TVmrkFoRequest::*)(xmlDocPtr, const QString&, TDateTime);
    using TRetry = bool (TVmrkFoRequest::*)(xmlDocPtr, TDateTime, const QString&);
    const struct {
        const char* Naam;
        TOperatie Normaal;
        TRetry Retry;
    } soorten[] = {
        {"horecaAanvraagRequest", &TVmrkFoRequest::VerwerkHorecaAanvraag,
         &TVmrkFoRequest::VerwerkHorecaAanvraagRetry},
        {"evenementAanvraagRequest", &TVmrkFoRequest::VerwerkEvenementAanvraag,
         &TVmrkFoRequest::VerwerkEvenementAanvraagRetry},
        {"horecaAanAfmeldenBeheerdersRequest", &TVmrkFoRequest::VerwerkWijzigingLeidinggevenden,
         &TVmrkFoRequest::VerwerkWijzigingLeidinggevendenRetry},
    };
    for (const auto& s : soorten) {
        // The pointers are copied so that the lambda can hold them by value. The table is local
        // and no longer exists when a handler is called later.
        const TOperatie normaal = s.Normaal;
        const TRetry retry = s.Retry;
        RegistreerAanvraagSoort(
            akFrontOffice, QString::fromLatin1(s.Naam), [normaal, retry](TAanvraagOpdracht& o) {
                // Each job gets its own object, so flags, ids and lists never carry over from one
                // request to the next. The settings have to be in place before the entry point is
                // called.
                TVmrkFoRequest aanvraag(*o.Data);
                aanvraag.SetIsService(o.IsService);
                aanvraag.SetFoBerichtID(o.FoBerichtID);
                aanvraag.SetBijCommit(o.BijCommit);
                TAanvraagUitkomst u;
                u.Verwerkt = o.IsRetry ? (aanvraag.*retry)(o.Request, o.Aanvraagdatum, o.EDocsID)
                                       : (aanvraag.*normaal)(o.Request, o.SoapMsg, o.Aanvraagdatum);
                // Read after the run, since the reasons to park are added during processing. It is
                // reported separately from Verwerkt.
                u.Geparkeerd = aanvraag.Geparkeerd();
                return u;
            });
    }
}
