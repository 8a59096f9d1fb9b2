// The ZS-DMS intake tests' messages and fixture: StUF-ZKN "zakLk01" messages built from small
// parts, the outside case types with their workflow edges, and the ZS-DMS peer on 127.0.0.1.
#pragma once

#include "desk/couplings/intake/uZsDmsRequest.h"
#include "tests/desk/couplings/ZsDmsStandIn.h"
#include "tests/desk/couplings/intake/IntakeTestSupport.h"

#include <QStringList>

namespace testsupport::zsdms {

// Builds intake messages as strings and runs them through the request class against a local peer.
// Small functions each return one XML fragment and are nested from the inside out: plain values
// become elements, elements become persons, addresses or rooms, relations give those a role, and
// ZakLk01 closes the envelope. Text is escaped once, where it enters a fragment, so finished
// fragments must be passed on as they are. The fixture writes its settings and case types through
// RichtZsDmsIn, after which RunZs processes one message and keeps the park reasons for the test to
// inspect.
inline QString Esc(const QString& T)
{
    return XMLEscape(T);
}

inline QString Extra(const QString& Naam, const QString& Waarde)
{
    // Both values go into one arg call, which substitutes in a single pass. With two chained
    // calls, a name that itself holds %2 would have that part replaced by the value.
    return QStringLiteral("<StUF:extraElement naam=\"%1\">%2</StUF:extraElement>")
        .arg(Esc(Naam), Esc(Waarde));
}

// Expects elements already built by Extra; escaping them again would turn their tags into text. An
// empty list still gives an empty wrapper, which is why the relation builders test for that before
// calling.
inline QString Extras(const QStringList& Elementen)
{
    return QStringLiteral("<StUF:extraElementen>") + Elementen.join(QString()) +
           QStringLiteral("</StUF:extraElementen>");
}

// A field holds either a value or a null string, and null means that its element is left out of
// the message. The defaults describe one complete person except for the number, so a test sets
// just what differs.
struct Persoon {
    QString Bsn;
    QString Geslachtsnaam = QStringLiteral("Vries");
    QString Voornamen = QStringLiteral("Jan");
    QString Voorletters = QStringLiteral("J.");
    QString Voorvoegsel = QStringLiteral("de");
    QString Geslacht = QStringLiteral("M");
    // Year, month and day without separators: 19800517 is 17 May 1980.
    QString Geboortedatum = QStringLiteral("19800517");
    QString Straat = QStringLiteral("Markt");
    QString Huisnummer = QStringLiteral("3");
    QString Postcode = QStringLiteral("1234 AB");
    QString Plaats = QStringLiteral("Jovik");
};

// Tests for null, not for empty: QString() gives no element, while an empty string that is not
// null gives an element without content. That lets a test choose between an absent and a blank
// value. Naam goes in unescaped, so it must be a valid element name.
inline QString Element(const char* Naam, const QString& Waarde)
{
    return Waarde.isNull() ? QString()
                           : QStringLiteral("<BG:%1>%2</BG:%1>").arg(QLatin1String(Naam), Esc(Waarde));
}

// Null fields vanish through Element, but the verblijfsadres wrapper is written even when all four
// address fields are null.
inline QString NatuurlijkPersoon(const Persoon& P)
{
    return QStringLiteral("<ZKN:gerelateerde><BG:natuurlijkPersoon StUF:entiteittype=\"NPS\">") +
           Element("inp.bsn", P.Bsn) + Element("geslachtsnaam", P.Geslachtsnaam) +
           Element("voorvoegselGeslachtsnaam", P.Voorvoegsel) + Element("voorletters", P.Voorletters) +
           Element("voornamen", P.Voornamen) + Element("geslachtsaanduiding", P.Geslacht) +
           Element("geboortedatum", P.Geboortedatum) + QStringLiteral("<BG:verblijfsadres>") +
           Element("aoa.postcode", P.Postcode) + Element("wpl.woonplaatsNaam", P.Plaats) +
           Element("gor.openbareRuimteNaam", P.Straat) + Element("aoa.huisnummer", P.Huisnummer) +
           QStringLiteral("</BG:verblijfsadres></BG:natuurlijkPersoon></ZKN:gerelateerde>");
}

// A null identifier disappears from the message, as does Rechtsvorm unless it is given. The
// visiting address is fixed; its postcode has no space, while the one in Vestiging does, so both
// spellings occur in the messages.
inline QString NietNatuurlijkPersoon(const QString& NnpId, const QString& AnnId, const QString& Naam,
                                     const QString& Rechtsvorm = QString())
{
    return QStringLiteral("<ZKN:gerelateerde><BG:nietNatuurlijkPersoon StUF:entiteittype=\"NNP\">") +
           Element("inn.nnpId", NnpId) + Element("ann.identificatie", AnnId) +
           Element("statutaireNaam", Naam) + Element("inn.rechtsvorm", Rechtsvorm) +
           QStringLiteral("<BG:bezoekadres>") + Element("aoa.postcode", QStringLiteral("1000AA")) +
           Element("wpl.woonplaatsNaam", QStringLiteral("Jovik")) +
           Element("gor.openbareRuimteNaam", QStringLiteral("Kade")) +
           Element("aoa.huisnummer", QStringLiteral("12")) +
           QStringLiteral("</BG:bezoekadres></BG:nietNatuurlijkPersoon></ZKN:gerelateerde>");
}

// Unlike the legal person, this one has its address in verblijfsadres, and the house letter is an
// element apart from the number: 3 and b, not 3b.
inline QString Vestiging(const QString& Nummer, const QString& Handelsnaam)
{
    return QStringLiteral("<ZKN:gerelateerde><BG:vestiging StUF:entiteittype=\"VES\">") +
           Element("vestigingsNummer", Nummer) + Element("handelsnaam", Handelsnaam) +
           QStringLiteral("<BG:verblijfsadres>") + Element("aoa.postcode", QStringLiteral("2000 BB")) +
           Element("wpl.woonplaatsNaam", QStringLiteral("Noordhaven")) +
           Element("gor.openbareRuimteNaam", QStringLiteral("Werf")) +
           Element("aoa.huisnummer", QStringLiteral("3")) + Element("aoa.huisletter", QStringLiteral("b")) +
           QStringLiteral("</BG:verblijfsadres></BG:vestiging></ZKN:gerelateerde>");
}

// The address is the related object itself here, and postcode, huisnummer and huisletter are
// written without the aoa. prefix that the person builders use. The house letter is left out
// unless given.
inline QString Adres(const QString& Straat, const QString& Huisnummer, const QString& Postcode,
                     const QString& Plaats, const QString& Huisletter = QString())
{
    return QStringLiteral("<ZKN:gerelateerde><BG:adres>") + Element("postcode", Postcode) +
           Element("wpl.woonplaatsNaam", Plaats) + Element("gor.openbareRuimteNaam", Straat) +
           Element("huisnummer", Huisnummer) + Element("huisletter", Huisletter) +
           QStringLiteral("</BG:adres></ZKN:gerelateerde>");
}

// Returns a complete heeftBetrekkingOp relation, so the result goes straight into Relaties and
// must not be wrapped in BetrekkingOp again. The area is an extra element of the relation and
// stands outside gerelateerde.
inline QString Inrichting(const QString& Type, const QString& Naam, int Oppervlakte)
{
    return QStringLiteral("<ZKN:heeftBetrekkingOp><ZKN:gerelateerde><BG:inrichtingselement>") +
           Element("type", Type) + Element("naam", Naam) +
           QStringLiteral("</BG:inrichtingselement></ZKN:gerelateerde>") +
           Extras({Extra(QStringLiteral("oppervlakte"), QString::number(Oppervlakte))}) +
           QStringLiteral("</ZKN:heeftBetrekkingOp>");
}

// Gerelateerde is finished XML from one of the builders above. Without extra elements no
// extraElementen wrapper is written at all, so the reader meets an absent node instead of an empty
// one.
inline QString BetrekkingOp(const QString& Gerelateerde, const QStringList& ExtraElementen = {})
{
    return QStringLiteral("<ZKN:heeftBetrekkingOp>") + Gerelateerde +
           (ExtraElementen.isEmpty() ? QString() : Extras(ExtraElementen)) +
           QStringLiteral("</ZKN:heeftBetrekkingOp>");
}

// Has the same shape as BetrekkingOp; the element name alone gives the role, where Overig also
// needs a code.
inline QString Initiator(const QString& Gerelateerde, const QStringList& ExtraElementen = {})
{
    return QStringLiteral("<ZKN:heeftAlsInitiator>") + Gerelateerde +
           (ExtraElementen.isEmpty() ? QString() : Extras(ExtraElementen)) +
           QStringLiteral("</ZKN:heeftAlsInitiator>");
}

// The code stands beside gerelateerde, not inside it. It is filled in on its own short literal
// before the pieces are joined, so a percent sign in the person's data is never taken for a
// placeholder.
inline QString Overig(const QString& Code, const QString& Gerelateerde,
                      const QStringList& ExtraElementen = {})
{
    return QStringLiteral("<ZKN:heeftAlsOverigBetrokkene>") + Gerelateerde +
           QStringLiteral("<ZKN:code>%1</ZKN:code>").arg(Esc(Code)) +
           (ExtraElementen.isEmpty() ? QString() : Extras(ExtraElementen)) +
           QStringLiteral("</ZKN:heeftAlsOverigBetrokkene>");
}

// A whole message in its SOAP envelope.
inline QString ZakLk01(const QString& Sleutel, const QString& IsVan, const QStringList& ObjectExtra,
                       const QString& Relaties, const QString& Startdatum = QStringLiteral("20240304"))
{
    // One arg call fills all five places in a single pass, so a %1 inside a value stays as it is.
    // Sleutel and IsVan are escaped here; ObjectExtra and Relaties are XML already, and Startdatum
    // goes in raw, so pass plain digits. The registration date is fixed at 20240305, one day after
    // the default start date.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
               "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><ZKN:zakLk01 "
               "xmlns:ZKN=\"http://www.egem.nl/StUF/sector/zkn/0310\" "
               "xmlns:BG=\"http://www.egem.nl/StUF/sector/bg/"
               "0310\" "
               "xmlns:StUF=\"http://www.egem.nl/StUF/StUF0301\"><ZKN:stuurgegevens><StUF:berichtcode>Lk01"
               "</StUF:berichtcode></ZKN:stuurgegevens><ZKN:object "
               "StUF:entiteittype=\"ZAK\"><ZKN:identificatie>"
               "%1</ZKN:identificatie><ZKN:startdatum>%2</ZKN:startdatum><ZKN:registratiedatum>20240305"
               "</ZKN:registratiedatum>%3<ZKN:isVan><ZKN:gerelateerde><ZKN:code>%4</ZKN:code></"
               "ZKN:gerelateerde>"
               "</ZKN:isVan>%5</ZKN:object></ZKN:zakLk01></soap:Body></soap:Envelope>")
        .arg(Esc(Sleutel), Startdatum, ObjectExtra.isEmpty() ? QString() : Extras(ObjectExtra), Esc(IsVan),
             Relaties);
}

// Gives 28 elements: two periods, each with a start and an end, for seven days. Prefix must bring
// its own closing dot, so that dh.openingstijden. and zondag become dh.openingstijden.zondag.van1.
inline QStringList Openingstijden(const QString& Prefix)
{
    QStringList r;
    for (const char* dag : {"zondag", "maandag", "dinsdag", "woensdag", "donderdag", "vrijdag", "zaterdag"}) {
        const QString d = Prefix + QLatin1String(dag);
        // The first closing time is written with a dot, 18.30, and the other times with a colon,
        // so whatever reads these values meets both notations.
        r << Extra(d + QStringLiteral(".van1"), QStringLiteral("10:00"))
          << Extra(d + QStringLiteral(".tot1"), QStringLiteral("18.30"))
          << Extra(d + QStringLiteral(".van2"), QStringLiteral("19:00"))
          << Extra(d + QStringLiteral(".tot2"), QStringLiteral("23:30"));
    }
    return r;
}

// The maximal message of a company: a licence and an exploitation permit under one outside
// case type, the establishment's address and data, a legal person, two rooms, a terrace,
// seven days of opening hours and three persons.
inline QString MaximaalBedrijf(const QString& Sleutel,
                               const QString& Naam = QStringLiteral("Café \"De Ster\""),
                               const QString& Huisnummer = QStringLiteral("12"))
{
    // The bars are part of the value. The two reasons differ in prefix and in text, so a test can
    // tell which permit received which one.
    QStringList object = {Extra(QStringLiteral("aangevraagdeZaaktypes"), QStringLiteral("|COMBI|")),
                          Extra(QStringLiteral("dh.redenAanvraag"), QStringLiteral("Nieuwe zaak")),
                          Extra(QStringLiteral("ex.redenAanvraag"), QStringLiteral("Overname"))};
    // Opening hours are given under the dh. prefix only; this message has none under ex.
    object << Openingstijden(QStringLiteral("dh.openingstijden."));
    // The applicant is used twice below, as initiator and as DH-LG, so four roles cover three
    // persons.
    Persoon aanvrager;
    aanvrager.Bsn = QStringLiteral("123456782");
    Persoon leidinggevende;
    leidinggevende.Bsn = QStringLiteral("222333444");
    leidinggevende.Geslachtsnaam = QStringLiteral("Bakker");
    // Null instead of an empty text, so that Element leaves the name prefix out for this person.
    leidinggevende.Voorvoegsel = QString();
    leidinggevende.Geslacht = QStringLiteral("V");
    Persoon bestuurder;
    bestuurder.Bsn = QStringLiteral("333444555");
    // The ampersand has to be escaped for the message to stay well-formed, and the letters outside
    // ASCII have to survive the UTF-8 encoding.
    bestuurder.Geslachtsnaam = QStringLiteral("Öztürk & Zn");
    // The three rooms differ in area (40, 25 and 12), so each can be recognised after parsing. One
    // room name holds angle brackets and the default company name holds quotes, which must come
    // back unchanged from the XML.
    return ZakLk01(
        Sleutel, QStringLiteral("COMBI"), object,
        BetrekkingOp(NietNatuurlijkPersoon(QStringLiteral("000000000"), QStringLiteral("0"),
                                           QStringLiteral("De Ster B.V."), QStringLiteral("Besloten"))) +
            BetrekkingOp(
                Adres(QStringLiteral("Hoofdstraat"), Huisnummer, QStringLiteral("1234 AB"),
                      QStringLiteral("Jovik"), QStringLiteral("a")),
                {Extra(QStringLiteral("bedrijfstype"), QStringLiteral("Commerciële horecaonderneming")),
                 Extra(QStringLiteral("ex.kvknummer"), QStringLiteral("11112222")),
                 Extra(QStringLiteral("dh.naamHorecabedrijf"), Naam),
                 Extra(QStringLiteral("telefoonnummerHorecabedrijf"), QStringLiteral("020-1234567")),
                 Extra(QStringLiteral("soortBedrijf"), QStringLiteral("Grand café"))}) +
            Inrichting(QStringLiteral("lokaliteit"), QStringLiteral("Zaal <1>"), 40) +
            Inrichting(QStringLiteral("Terras"), QStringLiteral("Voorterras"), 25) +
            Inrichting(QStringLiteral("lokaliteit"), QStringLiteral("Zaal 2"), 12) +
            Initiator(NatuurlijkPersoon(aanvrager),
                      {Extra(QStringLiteral("telefoonnummer"), QStringLiteral("06-1")),
                       Extra(QStringLiteral("emailadres"), QStringLiteral("jan@ster.nl"))}) +
            Overig(QStringLiteral("DH-LG"), NatuurlijkPersoon(aanvrager)) +
            Overig(QStringLiteral("DH-LG"), NatuurlijkPersoon(leidinggevende)) +
            Overig(QStringLiteral("DH-BS"), NatuurlijkPersoon(bestuurder)));
}

// The outside case types and their edges (code, product type); every edge is a start edge.
struct Zaaktype {
    const char* Code;
    // Each entry becomes a row of its own in ZAAKTYPE, so COMBI with its two edges gives two rows
    // with the same code.
    std::vector<const char*> Edges;
};

// The number ends up in PROCESTYPENR. The list is built on first use and lives until the program
// ends, so the returned reference stays valid.
inline const std::vector<std::pair<const char*, int>>& Edges()
{
    static const std::vector<std::pair<const char*, int>> e = {
        {"edge_dh_combi", 1},           {"edge_ex_combi", 3},       {"edge_ex_aanvraag", 3},
        {"edge_aw_aanvraag", 5},        {"aw2_1a-1b", 5},           {"edge_ev_aanvraag", 22},
        {"edge_apv_onth_aanvraag", 20}, {"edge_dh13_wijziging", 1}, {"edge_dh13_wcombi", 1},
        {"edge_ex2_wcombi", 3},         {"edge_vt_aanvraag", 4}};
    return e;
}

// Edges are named by code, because SECOND_EDGE stores that text and not an EDGEID.
inline const std::vector<Zaaktype>& Zaaktypes()
{
    static const std::vector<Zaaktype> z = {{"COMBI", {"edge_dh_combi", "edge_ex_combi"}},
                                            {"DHW", {"edge_dh_aanvraag"}},
                                            {"EXP", {"edge_ex_aanvraag"}},
                                            {"AWH", {"edge_aw_aanvraag"}},
                                            {"EVN", {"edge_ev_aanvraag"}},
                                            {"APVK", {"edge_apv_onth_aanvraag"}},
                                            {"TER", {"edge_vt_aanvraag"}},
                                            {"WDH13", {"edge_dh13_wijziging"}},
                                            {"WCOMBI", {"edge_dh13_wcombi", "edge_ex2_wcombi"}}};
    return z;
}

// The ZS-DMS settings of area 1 for the peer at Server, the case types and their edges.
inline void RichtZsDmsIn(TOraBaseDatabase& Db, const TestHttpServer& Server, const QString& Map)
{
    // Changes an existing row of area 1. A name without such a row matches nothing and raises no
    // error, so a mistyped setting shows up only through later behaviour.
    const auto zet = [&](const char* Naam, const QString& Waarde) {
        Db.ExecuteSQLStatement(
            QStringLiteral("UPDATE GEBIEDINST SET WAARDE = :w WHERE GEBIEDNR = 1 AND "
                           "INSTELLINGNR = (SELECT INSTELLINGID FROM INSTELLING WHERE NAAM = :n)"),
            {{QStringLiteral("w"), Waarde}, {QStringLiteral("n"), QString::fromLatin1(Naam)}});
    };
    zet("zsdms_externe_leverancier", QStringLiteral("Korvelin"));
    // Each service gets its own path, so requests to the three can be told apart by URL on the one
    // server.
    zet("zsdms_externe_adres_beantwoordvraag", Server.Url(QStringLiteral("/vraag")));
    zet("zsdms_externe_adres_ontvangasynchroon", Server.Url(QStringLiteral("/asynchroon")));
    zet("zsdms_externe_adres_vrijeberichten", Server.Url(QStringLiteral("/vrij")));
    zet("zsdms_externe_service_aan", QStringLiteral("ja"));
    zet("edocs_koppeling", QStringLiteral("nee"));
    zet("log_directory", Map);
    zet("doelbestanden", Map);
    // This term is 10 and the three below are 6, so a mix-up between them can show in anything
    // derived from them.
    zet("max_behandeltijd_ex", QStringLiteral("10"));
    for (const char* naam : {"max_behandeltijd_aw", "max_behandeltijd_vt", "max_behandeltijd_melding_evn"})
        zet(naam, QStringLiteral("6"));
    // Numbers the eleven edges 100 to 110 in list order.
    int edge = 100;
    for (const auto& [code, p] : Edges())
        Db.ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO EDGE (EDGEID, CODE, PROCESTYPENR, DEADLINE, VERGUNNING, GROEP, COPYPROC) "
                "VALUES (:id, :c, :p, 0, 0, 0, 0)"),
            {{QStringLiteral("id"), edge++},
             {QStringLiteral("c"), QString::fromLatin1(code)},
             {QStringLiteral("p"), p}});
    // The id runs on across the case types: COMBI takes 1 and 2, DHW takes 3, and WCOMBI ends with
    // 10 and 11.
    int id = 1;
    for (const Zaaktype& z : Zaaktypes())
        for (const char* e : z.Edges)
            Db.ExecuteSQLStatement(
                QStringLiteral(
                    "INSERT INTO ZAAKTYPE (ZAAKTYPEID, ZAAKTYPE, BESCHRIJVING, SECOND_EDGE) VALUES (:id, "
                    ":z, :b, :e)"),
                {{QStringLiteral("id"), id++},
                 {QStringLiteral("z"), QString::fromLatin1(z.Code)},
                 {QStringLiteral("b"), QStringLiteral("Zaaktype ") + QString::fromLatin1(z.Code)},
                 {QStringLiteral("e"), QString::fromLatin1(e)}});
    Db.CommitRetaining();
}

class ZsDmsIntakeTest : public IntakeTest {
protected:
    void SetUp() override
    {
        IntakeTest::SetUp();
        // A skip or fatal failure in the base ends only the base's own SetUp, so it has to be
        // asked for here; going on could use a database that was never opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        FZsDms = std::make_unique<ZsDmsStandIn>(FZsServer);
        RichtZsDmsIn(Db(), FZsServer, FDir.path());
    }

    // One run of a message by the request class itself (not a retry).
    bool RunZs(const QString& Bericht, std::unique_ptr<TZsDmsRequest>* Bewaar = nullptr)
    {
        TXmlDocPtr doc = ParseYolXml(Bericht);
        EXPECT_TRUE(doc) << Bericht.toStdString();
        auto aanvraag = std::make_unique<TZsDmsRequest>(Data(), 1);
        aanvraag->SetIsService(false);
        aanvraag->SetFoBerichtID(-1);
        // The moment passed in is fixed at 2 January 2025, 08:00, so results that depend on it do
        // not change with the day of the run.
        const bool ok = aanvraag->VerwerkAanvraag(doc.get(), Bericht, EncodeDateTime(2025, 1, 2, 8, 0, 0, 0));
        // Cleared on every run, so the list describes the last message only. The reasons have to
        // be read before the move below, which leaves aanvraag empty.
        FRedenen.clear();
        for (const auto& r : aanvraag->ParkeerRedenen())
            FRedenen << r->Melding;
        // Hands the request to a test that wants to look inside it; otherwise it is destroyed on
        // return.
        if (Bewaar)
            *Bewaar = std::move(aanvraag);
        return ok;
    }
    QString Tekst(const QString& Sql, const TSqlParams& Params = {})
    {
        Db().Refresh();
        return Db().GetText(Sql, Params);
    }
    int Getal(const QString& Sql, const TSqlParams& Params = {})
    {
        Db().Refresh();
        // The fallback of -99 keeps a missing value apart from a real 0 or -1.
        return Db().GetInteger(Sql, Params, -99);
    }
    // Takes the highest id for the newest subject, which holds as long as ids are handed out in
    // rising order.
    int NieuwsteSubject() { return Getal(QStringLiteral("SELECT MAX(SUBJECTID) FROM SUBJECT")); }

    TestHttpServer FZsServer;
    std::unique_ptr<ZsDmsStandIn> FZsDms;
    QStringList FRedenen;
};

} // namespace testsupport::zsdms
