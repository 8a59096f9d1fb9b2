// The relations of a ZS-DMS case message: what the case concerns, who applies and who else
// is involved, each turned into a person record in the register's XML form with its roles.
#include "common/Exception.h"
#include "common/qorlib.h"
#include "common/uLog.h"
#include "common/uYolUtil.h"
#include "desk/couplings/clients/uYolXmlLib.h"
#include "desk/couplings/intake/uZsDmsRequest.h"
#include "desk/couplings/intake/uZsDmsRequestXml.h"
#include "domain/dmData.h"

#include <algorithm>
#include <functional>

using namespace zsdmsxml;

namespace {

constexpr int RolAanvrager = 0;
constexpr int RolOndernemer = 3;
// Given to parties that the case merely concerns, to those with code RP, and in addition to each
// legal person or establishment that is not the operator. InsertBetrokkenen does not search by
// number for anyone holding it.
constexpr int RolGeenDirecteRol = 10;
constexpr int RolExploitant = 100; // the operator of gaming machines; never in ROLPERSOON
constexpr int RolSchrappen = 200;  // to be removed from the subject; never in ROLPERSOON

void Standaard(const QString& Line)
{
    Log().AddLog(ltStandard, Line);
}

// Only zeros and blanks (or nothing): no real identification.
bool Leeg(const QString& Id)
{
    // "000000000" and "0 0" count as empty, just like an empty text; "10" does not.
    for (QChar c : Id)
        if (c != u'0' && c != u' ')
            return false;
    return true;
}

// The person record, built as a tree so that no value can break it or add an element.
QString BouwPersoonXml(const std::vector<std::pair<const char*, QString>>& Waarden)
{
    TXmlDocPtr doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    xmlNodePtr root = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("person"));
    xmlDocSetRootElement(doc.get(), root);
    for (const auto& [naam, waarde] : Waarden) {
        // Keeps the UTF-8 bytes alive while libxml2 copies them into the tree.
        const QByteArray tekst = waarde.toUtf8();
        // xmlNewTextChild escapes special characters, so a name such as "A & B" stays plain text;
        // xmlNewChild would expect the & to be escaped already.
        xmlNewTextChild(root, nullptr, reinterpret_cast<const xmlChar*>(naam),
                        reinterpret_cast<const xmlChar*>(tekst.constData()));
    }
    xmlChar* buffer = nullptr;
    int lengte = 0;
    // libxml2 allocates the buffer, so it is released with xmlFree, and only after the QString has
    // taken its copy.
    xmlDocDumpMemoryEnc(doc.get(), &buffer, &lengte, "UTF-8");
    const QString xml = QString::fromUtf8(reinterpret_cast<const char*>(buffer), lengte);
    xmlFree(buffer);
    return xml;
}

} // namespace

// Returns null for an unknown identification. The pointer is valid only until FRollen gets a new
// entry, since growing the vector can move its contents.
std::vector<int>* TZsDmsRequest::Rollen(const QString& Identificatie)
{
    for (auto& [id, rollen] : FRollen)
        if (id == Identificatie)
            return &rollen;
    return nullptr;
}

// Reads everything the case concerns: addresses, rooms and terraces, the company and the extra
// elements of each relation. Relations are handled in message order, so for single fields such as
// the address a later relation overwrites an earlier one.
void TZsDmsRequest::VerwerkHeeftBetrekkingOp()
{
    Standaard(QStringLiteral("TZsDmsRequest.VerwerkHeeftBetrekkingOp"));
    std::vector<xmlNodePtr> relaties;
    // Searches the whole tree at any depth, parents before their children, and also looks inside a
    // relation that was found.
    std::function<void(xmlNodePtr)> zoek = [&](xmlNodePtr n) {
        for (xmlNodePtr c = n ? n->children : nullptr; c; c = c->next) {
            if (IsElement(c, "heeftBetrekkingOp"))
                relaties.push_back(c);
            if (c->type == XML_ELEMENT_NODE)
                zoek(c);
        }
    };
    // The cast works because libxml2's document and node structures begin with the same fields,
    // among them type and children.
    zoek(reinterpret_cast<xmlNodePtr>(FRequest));
    for (xmlNodePtr relatie : relaties) {
        xmlNodePtr gerelateerde = EersteIn(relatie, "gerelateerde");
        if (xmlNodePtr adres = FindXMLChild(gerelateerde, "adres"))
            VerwerkBedrijfsadres(adres);
        if (xmlNodePtr element = FindXMLChild(gerelateerde, "inrichtingselement"))
            VerwerkInrichtingselement(element, relatie);
        if (FindXMLChild(gerelateerde, "natuurlijkPersoon"))
            throw Exception(QStringLiteral("Aanvraag kan geen betrekking hebben op natuurlijk persoon."));
        if (FindXMLChild(gerelateerde, "nietNatuurlijkPersoon")) {
            // Both results are dropped here: VerwerkRelatie has by then stored the person and its
            // roles in the member collections.
            QString soort, id;
            VerwerkRelatie(relatie, soort, id, 1);
        }
        // Comes after VerwerkRelatie on purpose: a kvknummer among the extra elements then
        // replaces the FKvk taken from the company itself.
        if (xmlNodePtr extra = EersteIn(relatie, "extraElementen"))
            VerwerkExtraElementenHBO(extra);
    }
}

// Runs after VerwerkHeeftBetrekkingOp, so a telephone number of the business that was read there
// is kept and the applicant's number only fills a gap.
void TZsDmsRequest::VerwerkHeeftAlsInitiator()
{
    Standaard(QStringLiteral("TZsDmsRequest.VerwerkHeeftAlsInitiator"));
    xmlNodePtr relatie = EersteIn(reinterpret_cast<xmlNodePtr>(FRequest), "heeftAlsInitiator");
    if (!relatie)
        throw Exception(QStringLiteral("Bericht bevat geen initiator."));
    QString soort;
    // Unlike the other relations, the applicant's identification is kept in a member. Type 0 marks
    // the applicant.
    VerwerkRelatie(relatie, soort, FAanvragerIdentificatie, 0);
}

// Runs after the company has been read, because the legal form must be known before an owner's
// name can be taken as the statutory name.
void TZsDmsRequest::VerwerkHeeftAlsOverigBetrokkene()
{
    Standaard(QStringLiteral("TZsDmsRequest.VerwerkHeeftAlsOverigBetrokkene"));
    std::vector<xmlNodePtr> relaties;
    std::function<void(xmlNodePtr)> zoek = [&](xmlNodePtr n) {
        for (xmlNodePtr c = n ? n->children : nullptr; c; c = c->next) {
            if (IsElement(c, "heeftAlsOverigBetrokkene"))
                relaties.push_back(c);
            if (c->type == XML_ELEMENT_NODE)
                zoek(c);
        }
    };
    zoek(reinterpret_cast<xmlNodePtr>(FRequest));
    for (xmlNodePtr relatie : relaties) {
        QString soort, id;
        // Type 2 makes the code element compulsory; it determines the role.
        VerwerkRelatie(relatie, soort, id, 2);
    }
}

// Derives an identification and a role for one party and files both under that identification: the
// roles in FRollen, the person record in FBetrokkenen. Type is 0 for the initiator, 1 for what the
// case concerns and 2 for other parties.
void TZsDmsRequest::VerwerkRelatie(xmlNodePtr Relatie, QString& SoortGerelateerde, QString& Identificatie,
                                   int Type)
{
    Standaard(QStringLiteral("TZsDmsRequest.VerwerkRelatie"));
    xmlNodePtr gerelateerde = EersteIn(Relatie, "gerelateerde");
    if (!gerelateerde)
        throw Exception(QStringLiteral("Relatie bevat geen gerelateerde."));
    // The name of the first element inside gerelateerde decides which kind of party this is.
    xmlNodePtr eerste = xmlFirstElementChild(gerelateerde);
    SoortGerelateerde = eerste ? LokaleNaam(eerste) : QString();
    Standaard(QStringLiteral("SoortGerelateerde: ") + SoortGerelateerde);
    const QByteArray soort = SoortGerelateerde.toUtf8();
    xmlNodePtr deel = soort.isEmpty() ? nullptr : EersteIn(Relatie, soort.constData());
    // A party without a usable element is passed over without an error: no person, no role, and
    // Identificatie keeps its old value.
    if (!deel)
        return;
    Identificatie.clear();
    if (SoortGerelateerde == QLatin1String("natuurlijkPersoon")) {
        // The BSN comes first; the other identification is used only when it is missing.
        Identificatie = Tekst(deel, "inp.bsn");
        if (Identificatie.isEmpty())
            Identificatie = Tekst(deel, "anp.identificatie");
    } else if (SoortGerelateerde == QLatin1String("nietNatuurlijkPersoon")) {
        // A number of only zeros counts as missing here, so the second field is tried before a new
        // identification is made up.
        Identificatie = Tekst(deel, "inn.nnpId");
        if (Leeg(Identificatie))
            Identificatie = Tekst(deel, "ann.identificatie");
        // Without a real number each such party is a person of its own.
        if (Leeg(Identificatie))
            Identificatie = NewGuidHex();
    } else if (SoortGerelateerde == QLatin1String("vestiging")) {
        Identificatie = Tekst(deel, "vestigingsNummer");
    }
    // Also catches unknown kinds: none of the branches above fills the identification for them.
    if (Identificatie.isEmpty())
        throw Exception(
            QStringLiteral("Gerelateerde heeft geen identificatie, of is van een onbekend type."));

    // The value that stays for Type 1, where neither branch below applies.
    int rol = RolGeenDirecteRol;
    if (Type == 0) {
        rol = RolAanvrager;
        // For these product types the applicant is the subject, so his number is what
        // TryFindSubject will search with.
        if (ApvOfEvenement()) {
            if (SoortGerelateerde == QLatin1String("natuurlijkPersoon"))
                FBsn = Identificatie;
            else if (SoortGerelateerde == QLatin1String("nietNatuurlijkPersoon"))
                FKvk = Identificatie;
            else
                FVestigingsnummer = Identificatie;
        }
    } else if (Type == 2) {
        const QString code = Tekst(Relatie, "code");
        if (code.isEmpty())
            throw Exception(QStringLiteral("Geen code gevonden bij overig betrokkene."));
        // Maps the code to a role number, with several codes sharing one: DH-OD and DH-ODLG both
        // give 3, the entrepreneur. A code outside this table stops the run and is not stored
        // without a role.
        static const std::pair<const char*, int> codes[] = {
            {"DH-BS", 7}, {"DH-BSLG", 4},          {"DH-OD", 3}, {"DH-ODLG", 3}, {"DH-LG", 5},
            {"RP", 10},   {"AW-EX", RolExploitant}};
        const auto it = std::find_if(std::begin(codes), std::end(codes),
                                     [&](const auto& c) { return code == QLatin1String(c.first); });
        if (it == std::end(codes))
            throw Exception(
                Format(QStringLiteral("Onbekende code (%s) gevonden bij overig betrokkene."), code));
        rol = it->second;
    }
    QString xml;
    // The role goes in by reference and may come back as RolSchrappen, so it must not be recorded
    // before this call.
    VerwerkRelatieGegevens(Relatie, SoortGerelateerde, xml, rol, Type);
    AddRol(Identificatie, rol);
    // A legal person or establishment also has no direct role; the gaming-machine operator
    // keeps its mark alone, so that it is accepted in any of the three forms.
    if (SoortGerelateerde != QLatin1String("natuurlijkPersoon") && rol != RolExploitant)
        AddRol(Identificatie, RolGeenDirecteRol);
    // The first record for an identification is kept, while roles add up: an applicant who returns
    // with code DH-OD has one record and the roles 0 and 3.
    if (!FBetrokkenen.contains(Identificatie))
        FBetrokkenen.insert(Identificatie, xml);
    Standaard(QStringLiteral("TZsDmsRequest.VerwerkRelatie: ") + Identificatie);
}

// Builds the person record and, along the way, copies what describes the subject itself into the
// member fields. What is copied depends on Type, the kind of party and the role.
void TZsDmsRequest::VerwerkRelatieGegevens(xmlNodePtr Relatie, const QString& SoortGerelateerde,
                                           QString& PersoonXml, int& Rol, int Type)
{
    Standaard(QStringLiteral("TZsDmsRequest.VerwerkRelatieGegevens"));
    xmlNodePtr np = EersteIn(Relatie, "natuurlijkPersoon");
    xmlNodePtr nnp = EersteIn(Relatie, "nietNatuurlijkPersoon");
    xmlNodePtr ves = EersteIn(Relatie, "vestiging");
    // A legal person's address is in another element than that of a natural person or an
    // establishment.
    xmlNodePtr adres =
        EersteIn(Relatie, SoortGerelateerde == QLatin1String("nietNatuurlijkPersoon") ? "bezoekadres"
                                                                                      : "verblijfsadres");
    xmlNodePtr extra = EersteIn(Relatie, "extraElementen");

    const QString geslachtsnaam = Tekst(np, "geslachtsnaam");
    const QString voornamen = Tekst(np, "voornamen");
    const QString voorletters = Tekst(np, "voorletters");
    const QString voorvoegsel = Tekst(np, "voorvoegselGeslachtsnaam");
    const QString geslacht = Tekst(np, "geslachtsaanduiding");
    const TDateTime geboortedatum = StUFDateToDateTime(Tekst(np, "geboortedatum"));
    QString annidentificatie = Tekst(nnp, "ann.identificatie");
    // When present, the operator's permit number takes the place of the identification;
    // InsertAwExploitant later reads it back from the record under annidentificatie.
    ExtraWaarde(extra, QStringLiteral("aw.exploitatievergunning"), annidentificatie);
    const QString statutaireNaam = Tekst(nnp, "statutaireNaam");
    const QString rechtsvorm = Tekst(nnp, "inn.rechtsvorm");
    const QString huisnummer = Tekst(adres, "aoa.huisnummer");
    const QString huisletter = Tekst(adres, "aoa.huisletter");
    const QString straatnaam = Tekst(adres, "gor.openbareRuimteNaam");
    const QString plaats = Tekst(adres, "wpl.woonplaatsNaam");

    if (SoortGerelateerde == QLatin1String("natuurlijkPersoon")) {
        QString actie;
        // Turns the role from the code into a removal: DH-LG gives 5, and with this action it
        // becomes 200. The entrepreneur, role 3, may not be removed this way.
        if (ExtraWaarde(extra, QStringLiteral("dhlg.actie"), actie) && actie == QLatin1String("schrappen")) {
            if (Rol == RolOndernemer)
                throw Exception(
                    QStringLiteral("Ondernemer wordt als leidinggevende geschrapt. Dat mag niet."));
            Rol = RolSchrappen;
        }
    }
    // The company that the case concerns is the future subject, so its number, statutory name and
    // legal form are kept for finding and updating it.
    if (SoortGerelateerde == QLatin1String("nietNatuurlijkPersoon") && Type == 1) {
        FKvk = annidentificatie;
        FStatutaireNaam = statutaireNaam;
        FRechtsvormNr = Data().GetRechtsvorm(rechtsvorm);
    }
    if (Type == 0) {
        // A number already read from the business goes first. The e-mail address below has no such
        // test and is always the applicant's.
        if (FTelefoonnummer.isEmpty())
            FTelefoonnummer = Extra(extra, QStringLiteral("telefoonnummer"));
        FAanvragerEmail = Extra(extra, QStringLiteral("emailadres"));
        FEmailAdres = FAanvragerEmail;
        // A natural person is addressed by his own name, any other applicant through the contact
        // person in the extra elements.
        if (SoortGerelateerde == QLatin1String("natuurlijkPersoon"))
            MakeAanhef(voorvoegsel, geslachtsnaam, geslacht, FBriefhoofd, FBriefaanhef);
        else
            MakeAanhef(Extra(extra, QStringLiteral("contactpersoon.voorvoegsel")),
                       Extra(extra, QStringLiteral("contactpersoon.achternaam")),
                       Extra(extra, QStringLiteral("contactpersoon.geslacht")), FBriefhoofd, FBriefaanhef);
        // With these product types the subject takes over the applicant's address and name.
        if (ApvOfEvenement()) {
            FStraat = MakeStraat(straatnaam, StrToIntDef(huisnummer, -1), huisletter, false);
            FPlaatsnaam = plaats;
            FSubjectNaam = MakeFullName(voornamen, voorvoegsel, geslachtsnaam, QString());
        }
    }
    // A sole proprietorship bears its owner's name. This works only because the legal form was set
    // by an earlier relation.
    if (FRechtsvormNr == 2 && Rol == RolOndernemer)
        FStatutaireNaam = MakeFullName(voornamen, voorvoegsel, geslachtsnaam, voorletters);

    // All kinds of party share one layout, with "type" telling them apart. InsertAwExploitant
    // reads several of these elements back by name, so renaming one here means changing it there
    // too. The birth date is written as a number, and "huisletter" holds letter and addition
    // together, such as "A 2".
    PersoonXml = BouwPersoonXml({
        {"type", SoortGerelateerde},
        {"uitgbav", QStringLiteral("false")},
        {"geboortedatum", FloatToStr(geboortedatum)},
        {"geslachtsnaam", geslachtsnaam},
        {"sofinummer", Tekst(np, "inp.bsn")},
        {"voornamen", voornamen},
        {"voorletters", voorletters},
        {"tussenvoegsel", voorvoegsel},
        {"annidentificatie", annidentificatie},
        {"statutaireNaam", statutaireNaam},
        {"innrechtsvorm", rechtsvorm},
        {"vestigingsNummer", Tekst(ves, "vestigingsNummer")},
        {"handelsnaam", Tekst(ves, "handelsnaam")},
        {"telefoonNummer", Extra(extra, QStringLiteral("telefoonnummer"))},
        {"email", Extra(extra, QStringLiteral("emailadres"))},
        {"huisnummer", huisnummer},
        {"huisletter", (huisletter + u' ' + Tekst(adres, "aoa.huisnummertoevoeging")).trimmed()},
        {"straatnaam", straatnaam},
        {"postcode", Tekst(adres, "aoa.postcode").remove(u' ')},
        {"woonplaatsnaam", plaats},
        {"geslacht", geslacht},
    });
}

void TZsDmsRequest::AddRol(const QString& PersoonIdentificatie, int Rol)
{
    Standaard(Format(QStringLiteral("TZsDmsRequest.AddRol(PersoonIdentificatie: %s; Rol: %d)"),
                     PersoonIdentificatie, Rol));
    std::vector<int>* rollen = Rollen(PersoonIdentificatie);
    if (!rollen) {
        FRollen.emplace_back(PersoonIdentificatie, std::vector<int>());
        // Taken from the vector after the new entry is in, because adding it may have moved the
        // others.
        rollen = &FRollen.back().second;
    }
    // Keeps each role once: a legal person with code RP is given role 10 twice by VerwerkRelatie
    // and ends up with a single 10.
    if (std::find(rollen->begin(), rollen->end(), Rol) == rollen->end())
        rollen->push_back(Rol);
}

// Stores the collected parties one by one in the order first seen, and takes one of three routes
// for each: the gaming-machine operator, a removal from the subject, or a person with roles.
void TZsDmsRequest::InsertBetrokkenen()
{
    Standaard(QStringLiteral("TZsDmsRequest.InsertBetrokkenen"));
    for (const auto& [id, rollen] : FRollen) {
        Standaard(QStringLiteral("BSN: ") + id);
        // A structured binding is named in the lambda through a capture of its own (clang 14).
        const auto heeft = [&rollen = rollen](int r) {
            return std::find(rollen.begin(), rollen.end(), r) != rollen.end();
        };
        // The operator is not stored as a person, so any other role next to that mark would have
        // nowhere to go.
        if (heeft(RolExploitant) && rollen.size() != 1)
            throw Exception(
                Format(QStringLiteral("Exploitant speelautomaten heeft andere rol dan %d."), RolExploitant));
        int persoon = -1;
        // Only parties with nothing but direct roles are looked up by BSN; the rest keep -1, which
        // leads to PersoonXmlToDb below.
        if (!heeft(RolExploitant) && !heeft(RolGeenDirecteRol)) {
            persoon = Data().GetIdFromBSN(id, QStringLiteral("Persoon"));
            // Below -1 the result is a negated count: -3 means that three persons share the BSN,
            // and -1 means none was found.
            if (persoon < -1)
                throw Exception(
                    Format(QStringLiteral("Persoon met BSN %s komt %d keer voor in de database. Voeg "
                                          "deze entries samen en probeer het nog een keer."),
                           id, -persoon));
        }
        if (heeft(RolExploitant)) {
            InsertAwExploitant(id);
        } else if (heeft(RolSchrappen)) {
            // A person who is not in the database has nothing to be removed from, so that case
            // passes silently. Removal goes before any other role the same person has.
            if (persoon >= 0)
                Data().DeletePersoonFromSubject(persoon, FSubjectID);
        } else {
            // An existing person is reused; only an unknown one is made from the message.
            if (persoon < 0)
                persoon = PersoonXmlToDb(id, QString(), QString(), false, true, heeft(RolGeenDirecteRol));
            for (int rol : rollen)
                SetRol(persoon, rol);
        }
        // Done last, because InsertAwExploitant still needs the record.
        FBetrokkenen.remove(id);
    }
}

// Takes the operator's details from the record that VerwerkRelatieGegevens built and keeps the
// resulting ID in FExploitantID.
void TZsDmsRequest::InsertAwExploitant(const QString& ExternID)
{
    Standaard(QStringLiteral("TZsDmsRequest.InsertAwExploitant(const ExternID: %1)").arg(ExternID));
    const auto gevonden = FBetrokkenen.constFind(ExternID);
    // The record must still be there: InsertBetrokkenen removes it only after this call.
    if (gevonden == FBetrokkenen.cend())
        throw Exception(QStringLiteral("Exploitant speelautomaten is zoek geraakt."));
    const TXmlDocPtr doc = ParseYolXml(*gevonden);
    xmlNodePtr root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    const auto waarde = [&](const char* naam) { return Tekst(root, naam).trimmed(); };
    // Joins the parts with single spaces and trims what is missing: "Kade", "12" and "A" give
    // "Kade 12 A", and without a number or letter just "Kade" remains.
    const QString straat =
        (waarde("straatnaam") + u' ' + (waarde("huisnummer") + u' ' + waarde("huisletter")).trimmed())
            .trimmed();
    // The annidentificatie passed here is the permit number from the extra elements when the
    // message gave one.
    FExploitantID = Data().AddOrUpdateExploitant(waarde("statutaireNaam"), straat, waarde("postcode"),
                                                 QString(), waarde("woonplaatsnaam"), QString(), QString(),
                                                 QString(), waarde("annidentificatie"), -1, false);
}
