/*
 * Builds each request as one string: small helpers write the elements, a message function puts the
 * header from XmlStuurgegevens first and the parameters and the object or question after it, and
 * Envelope wraps the result and binds the prefixes. Nothing is sent or received here and no state
 * is kept between calls. What ties an answer to its request is held by the caller: the
 * Referentienummer handed back goes to CheckKennisgevingAntwoord, the key asked for goes to
 * CheckVraagAntwoord. Every prefix a body uses must stand in the list its message function gives
 * to Envelope, so a new kind of element can mean a longer list.
 */
#include "desk/couplings/clients/uZsDmsLib.h"

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/dmYOLIniFile.h"
#include "common/qorlib.h"
#include "common/qorlibFiles.h"
#include "common/qorxmllib.h"
#include "common/uOraBaseDatabase.h"
#include "common/uYolUtil.h"
#include "desk/couplings/clients/uYolXmlLib.h"

#include <QFileInfo>

namespace {

// Escaping happens once, at the place where a value enters the text. Leaf already calls this, so
// its callers pass raw values; only values written straight into an attribute are escaped by hand.
QString Esc(const QString& Value)
{
    return XMLEscape(Value);
}

// Tag is written as it stands and only Value is escaped. An empty value gives an open and close
// tag with nothing between them, which is not the same as the nil element of GeenWaarde.
QString Leaf(const QString& Tag, const QString& Value)
{
    return u'<' + Tag + u'>' + Esc(Value) + QStringLiteral("</") + Tag + u'>';
}

// Tells the receiver explicitly that there is no value, where leaving the element out says
// nothing. It needs both the xsi and the StUF prefix in the message, while NilOnly needs only xsi.
QString GeenWaarde(const QString& Tag)
{
    return u'<' + Tag + QStringLiteral(" xsi:nil=\"true\" StUF:noValue=\"geenWaarde\"/>");
}

// A valued element: the value, or the empty element without value.
QString Valued(const QString& Tag, const QString& Value)
{
    // A null QString counts as empty too. A text of a single space does not, and is written as a
    // value.
    return Value.isEmpty() ? GeenWaarde(Tag) : Leaf(Tag, Value);
}

// Used in the scope of the questions, where an empty element names a field wanted in the answer.
// The notifications use GeenWaarde instead.
QString NilOnly(const QString& Tag)
{
    return u'<' + Tag + QStringLiteral(" xsi:nil=\"true\"/>");
}

// Takes bare names and adds the ZKN prefix itself, so a name passed with its prefix would get it
// twice. The order of the list is the order in the message.
QString NilOnlyAll(const QStringList& Names)
{
    QString s;
    for (const QString& n : Names)
        s += NilOnly(QStringLiteral("ZKN:") + n);
    return s;
}

// Each attribute brings its own leading space, so the result can follow a tag name directly and an
// empty result leaves the tag unchanged. With an empty type and "I" only the verwerkingssoort
// attribute is written. Neither value is escaped; callers pass fixed codes.
QString Entiteit(const QString& Entiteittype, const QString& Verwerking)
{
    QString a;
    if (!Entiteittype.isEmpty())
        a += QStringLiteral(" StUF:entiteittype=\"%1\"").arg(Entiteittype);
    if (!Verwerking.isEmpty())
        a += QStringLiteral(" StUF:verwerkingssoort=\"%1\"").arg(Verwerking);
    return a;
}

// Each Open needs a Close with the same tag. Nothing checks the pairing, so an element added
// between them must keep the nesting right.
QString Open(const QString& Tag, const QString& Entiteittype = QString(),
             const QString& Verwerking = QString())
{
    return u'<' + Tag + Entiteit(Entiteittype, Verwerking) + u'>';
}

QString Close(const QString& Tag)
{
    return QStringLiteral("</") + Tag + u'>';
}

// Builds the namespace declarations for the operation element. The result starts with a space, as
// in Entiteit, so it can follow the element name directly.
QString Prefixes(const QStringList& Names)
{
    QString s;
    for (const QString& n : Names) {
        // Every name other than the first four falls through to the xmime namespace. A new prefix
        // therefore needs its own branch here, or it is bound to the wrong namespace without any
        // error.
        const QString ns = n == u"xsi"    ? XsiNs
                           : n == u"StUF" ? StUFNs
                           : n == u"ZKN"  ? ZknNs
                           : n == u"BG"   ? BgNs
                                          : XmimeNs;
        s += QStringLiteral(" xmlns:%1=\"%2\"").arg(n, ns);
    }
    return s;
}

// The prefixes are declared on the operation element, not on the envelope, so they hold for the
// whole of Inhoud but not outside it.
QString Envelope(const QString& Operatie, const QStringList& Namen, const QString& Inhoud)
{
    // Inhoud is joined with a plus and never passes through arg, so a percent sign followed by a
    // digit in a title or description stays as it is.
    return QStringLiteral("<soapenv:Envelope xmlns:soapenv=\"%1\"><soapenv:Header /><soapenv:Body>")
               .arg(SoapEnvNs) +
           QStringLiteral("<ZKN:%1%2>").arg(Operatie, Prefixes(Namen)) + Inhoud +
           QStringLiteral("</ZKN:%1></soapenv:Body></soapenv:Envelope>").arg(Operatie);
}

// Mutatiesoort is written unescaped and must be a fixed code: the update message passes "W", the
// creation, status and document messages pass "T".
QString KennisgevingParameters(const QString& Mutatiesoort)
{
    return QStringLiteral("<ZKN:parameters><StUF:mutatiesoort>") + Mutatiesoort +
           QStringLiteral(
               "</StUF:mutatiesoort><StUF:indicatorOvername>V</StUF:indicatorOvername></ZKN:parameters>");
}

// The follow-up indicator is fixed at false, so each question is a first question. Aantal is 25
// for the list of documents and 1 for the case details and the single document.
QString VraagParameters(int Aantal)
{
    return QStringLiteral(
               "<ZKN:parameters><StUF:sortering>0</StUF:sortering><StUF:indicatorVervolgvraag>false"
               "</StUF:indicatorVervolgvraag><StUF:maximumAantal>%1</StUF:maximumAantal>"
               "</ZKN:parameters>")
        .arg(Aantal);
}

// The application is written even when it is empty; the other three parts are left out when empty.
// Sender and receiver share this layout and differ only in Tag.
QString Partij(const QString& Tag, const TStUFPartij& p)
{
    QString s = u'<' + Tag + u'>';
    if (!p.Organisatie.isEmpty())
        s += Leaf(QStringLiteral("StUF:organisatie"), p.Organisatie);
    s += Leaf(QStringLiteral("StUF:applicatie"), p.Applicatie);
    if (!p.Administratie.isEmpty())
        s += Leaf(QStringLiteral("StUF:administratie"), p.Administratie);
    if (!p.Gebruiker.isEmpty())
        s += Leaf(QStringLiteral("StUF:gebruiker"), p.Gebruiker);
    return s + Close(Tag);
}

// The false flag is for plain dates. Moments, such as the time of the message or of a status, call
// DateTimeToStUFDate with true instead.
QString StUFDatum(TDateTime d)
{
    return DateTimeToStUFDate(false, d);
}

// An empty description becomes an element without value, but the code is written as it is, even
// when empty. PerfectView adds one more element: case creation writes this block for every
// supplier and passes the flag, while the status and update messages write it for that one
// supplier only and pass true.
QString ZaaktypeBlok(const TZsDmsZaaktype& Zaaktype, bool PerfectView)
{
    return Open(QStringLiteral("ZKN:isVan"), QStringLiteral("ZAKZKT"), QStringLiteral("T")) +
           Open(QStringLiteral("ZKN:gerelateerde"), QString(), QStringLiteral("I")) +
           Valued(QStringLiteral("ZKN:omschrijving"), Zaaktype.Omschrijving) +
           Leaf(QStringLiteral("ZKN:code"), Zaaktype.Code) +
           (PerfectView ? GeenWaarde(QStringLiteral("ZKN:ingangsdatumObject")) : QString()) +
           Close(QStringLiteral("ZKN:gerelateerde")) + Close(QStringLiteral("ZKN:isVan"));
}

// Unknown personal data is sent as elements without value, not left out, so the block has the same
// elements for each person. A birth date of zero or below counts as unknown.
QString Natuurlijk(const TZsDmsInitiator& p)
{
    const TZsDmsAdres& a = p.Adres;
    return Open(QStringLiteral("ZKN:natuurlijkPersoon"), QStringLiteral("NPS"), QStringLiteral("T")) +
           Valued(QStringLiteral("BG:inp.bsn"), p.Bsn) +
           Valued(QStringLiteral("BG:geslachtsnaam"), p.Geslachtsnaam) +
           Valued(QStringLiteral("BG:voorvoegselGeslachtsnaam"), p.Voorvoegsel) +
           Valued(QStringLiteral("BG:voorletters"), p.Voorletters) +
           Valued(QStringLiteral("BG:voornamen"), p.Voornamen) +
           Valued(QStringLiteral("BG:geslachtsaanduiding"), p.Geslacht) +
           Valued(QStringLiteral("BG:geboortedatum"),
                  p.Geboortedatum > 0 ? StUFDatum(p.Geboortedatum) : QString()) +
           QStringLiteral("<BG:verblijfsadres>") + Valued(QStringLiteral("BG:wpl.woonplaatsNaam"), a.Plaats) +
           Valued(QStringLiteral("BG:gor.straatnaam"), a.Straat) +
           Valued(QStringLiteral("BG:aoa.postcode"), a.Postcode) +
           Valued(QStringLiteral("BG:aoa.huisnummer"), a.Huisnummer) +
           GeenWaarde(QStringLiteral("BG:aoa.huisletter")) +
           Valued(QStringLiteral("BG:aoa.huisnummertoevoeging"), a.Huisletter) +
           QStringLiteral("</BG:verblijfsadres>") + Close(QStringLiteral("ZKN:natuurlijkPersoon"));
}

// Shared by the document list and the single document question, so a field added here is asked for
// in both.
QString DocumentVelden()
{
    return NilOnlyAll({QStringLiteral("identificatie"), QStringLiteral("creatiedatum"),
                       QStringLiteral("ontvangstdatum"), QStringLiteral("titel"),
                       QStringLiteral("beschrijving"), QStringLiteral("formaat"), QStringLiteral("taal"),
                       QStringLiteral("versie"), QStringLiteral("status"), QStringLiteral("verzenddatum"),
                       QStringLiteral("vertrouwelijkheidAanduiding"), QStringLiteral("auteur"),
                       QStringLiteral("link")});
}

// The selection of a question: only objects whose identificatie equals Sleutel. Leaf escapes the
// key; Entiteittype goes in as given and must be a fixed code.
QString Gelijk(const QString& Entiteittype, const QString& Sleutel)
{
    return QStringLiteral("<ZKN:gelijk StUF:entiteittype=\"%1\">").arg(Entiteittype) +
           Leaf(QStringLiteral("ZKN:identificatie"), Sleutel) + QStringLiteral("</ZKN:gelijk>");
}

// Opens the object and leaves it open; the caller adds the rest of the case and must close
// ZKN:object itself.
QString ZaakObjectKop(const QString& Sleutel, const QString& Verwerking)
{
    // The key is written twice, as an attribute and as an element. The attribute needs Esc, while
    // Leaf escapes by itself and gets the raw key. Both arguments go into one arg call, so a key
    // that contains "%2" is not filled in a second time.
    return QStringLiteral("<ZKN:object StUF:entiteittype=\"ZAK\" StUF:sleutelOntvangend=\"%1\" "
                          "StUF:verwerkingssoort=\"%2\">")
               .arg(Esc(Sleutel), Verwerking) +
           Leaf(QStringLiteral("ZKN:identificatie"), Sleutel);
}

TXmlDocPtr ParseAntwoord(const QString& Antwoord)
{
    return ParseYolXml(Antwoord);
}

// The document is only borrowed, and the caller keeps ownership. The result starts out empty, so a
// node whose text is not filled in reads as an empty string and the checks below compare against
// that.
QString Text(xmlDocPtr Doc, const QString& Parent, const QString& Child)
{
    QString t;
    GetNodeText(Doc, Parent, Child, t);
    return t;
}

} // namespace

// Joins the namespace and the operation with a slash. Operatie is not checked or escaped.
QString ZsDmsSoapAction(const QString& Operatie)
{
    return ZknNs + u'/' + Operatie;
}

TLeverancierZsDms LeverancierZsDmsFromText(const QString& Text)
{
    // The position in this list is the value of the enum, so both must keep the same order. A
    // match on the second name gives i = 1, which casts to the second enumerator. A new supplier
    // has to be added to the enum, to this list and to the loop bound.
    static const char* const namen[] = {"Korvelin", "Decos", "Exxellence", "PerfectView"};
    for (int i = 0; i < 4; ++i)
        if (Text == QLatin1String(namen[i]))
            return static_cast<TLeverancierZsDms>(i);
    throw Exception(QStringLiteral("Onbekende leverancier ZsDms: '%1'.").arg(Text));
}

// The setting is read again on each call. A text that is not a known supplier, including an empty
// one, raises in LeverancierZsDmsFromText, so there is no default supplier.
TLeverancierZsDms GetLeverancierZsDms(TOraBaseDatabase& Database, int GebiedID)
{
    TmodYolIniFile* ini = modYolIniFile();
    // Checked before the pointer is used below, so a program without the settings module gets a
    // clear message.
    QorAssert(ini != nullptr, QStringLiteral("GetLeverancierZsDms: no settings module"));
    return LeverancierZsDmsFromText(
        ini->InstellingByName(Database, QStringLiteral("zsdms_externe_leverancier"), GebiedID));
}

TLeverancierZsDms GetLeverancierZsDms(int GebiedID)
{
    return GetLeverancierZsDms(YolDatabase(), GebiedID);
}

// Each call makes a new key and a new time, so building the same message twice gives two different
// references. The caller must keep the key of the message it really sends.
QString XmlStuurgegevens(const QString& Berichtcode, const QString& CrossRefnummer, const QString& Functie,
                         const TZsDmsPartijen& Partijen, const QString& Entiteittype,
                         QString& Referentienummer)
{
    // Cleared first, so that an "Fo02" header does not leave the key of an earlier message in the
    // caller's variable.
    Referentienummer.clear();
    QString s = QStringLiteral("<ZKN:stuurgegevens>") + Leaf(QStringLiteral("StUF:berichtcode"), Berichtcode);
    // An "Fo02" header carries nothing but its message code: the parties, key, time and optional
    // fields are all skipped, even if they are given.
    if (Berichtcode != u"Fo02") {
        Referentienummer = NewGuidHex();
        s += Partij(QStringLiteral("StUF:zender"), Partijen.Zender) +
             Partij(QStringLiteral("StUF:ontvanger"), Partijen.Ontvanger) +
             Leaf(QStringLiteral("StUF:referentienummer"), Referentienummer) +
             Leaf(QStringLiteral("StUF:tijdstipBericht"), DateTimeToStUFDate(true, Now()));
        // The three optional fields are left out when empty, not sent as elements without value.
        // The notifications give only the entity type, and the requests for a new key give only
        // the function.
        if (!CrossRefnummer.isEmpty())
            s += Leaf(QStringLiteral("StUF:crossRefnummer"), CrossRefnummer);
        if (!Functie.isEmpty())
            s += Leaf(QStringLiteral("StUF:functie"), Functie);
        if (!Entiteittype.isEmpty())
            s += Leaf(QStringLiteral("StUF:entiteittype"), Entiteittype);
    }
    return s + QStringLiteral("</ZKN:stuurgegevens>");
}

// The supplier decides only about extra elements; the rest of the message is the same for all. The
// case number must already exist, as it is written as the identification without a check.
QString ZsDmsCreeerZaakBericht(const TZsDmsPartijen& Partijen, TLeverancierZsDms Leverancier,
                               const TZsDmsNieuweZaak& Zaak, QString& Referentienummer)
{
    const bool pv = Leverancier == lvPerfectView;
    // Read once, so the start date and the registration date are equal even if midnight passes
    // while the message is being built.
    const QString vandaag = StUFDatum(Date());
    QString s = XmlStuurgegevens(QStringLiteral("Lk01"), QString(), QString(), Partijen,
                                 QStringLiteral("ZAK"), Referentienummer) +
                KennisgevingParameters(QStringLiteral("T")) +
                Open(QStringLiteral("ZKN:object"), QStringLiteral("ZAK"), QStringLiteral("T")) +
                Leaf(QStringLiteral("ZKN:identificatie"), Zaak.Zaaknummer);
    if (!Zaak.Omschrijving.isEmpty())
        s += Leaf(QStringLiteral("ZKN:omschrijving"), Zaak.Omschrijving);
    s += Leaf(QStringLiteral("ZKN:startdatum"), vandaag) +
         Leaf(QStringLiteral("ZKN:registratiedatum"), vandaag) +
         Leaf(QStringLiteral("ZKN:zaakniveau"), QStringLiteral("1")) +
         Leaf(QStringLiteral("ZKN:deelzakenIndicatie"), QStringLiteral("N")) +
         ZaaktypeBlok({Zaak.ZaaktypeOmschrijving, Zaak.ZaaktypeCode}, pv);
    // The business address is a separate relation of the case and does not depend on the kind of
    // initiator: a business case may still have a natural person as initiator.
    if (Zaak.IsBedrijf) {
        const TZsDmsAdres& a = Zaak.BedrijfAdres;
        s += Open(QStringLiteral("ZKN:heeftBetrekkingOp"), QStringLiteral("ZAKOBJ"), QStringLiteral("T")) +
             Open(QStringLiteral("ZKN:gerelateerde"), QString(), QStringLiteral("T")) +
             Open(QStringLiteral("ZKN:adres"), QStringLiteral("AOA"), QStringLiteral("T")) +
             Valued(QStringLiteral("BG:wpl.woonplaatsNaam"), a.Plaats) +
             Valued(QStringLiteral("BG:gor.openbareRuimteNaam"), a.Straat) +
             Valued(QStringLiteral("BG:huisnummer"), a.Huisnummer) +
             Valued(QStringLiteral("BG:huisletter"), a.Huisletter) +
             GeenWaarde(QStringLiteral("BG:huisnummertoevoeging")) +
             Valued(QStringLiteral("BG:postcode"), a.Postcode) + Close(QStringLiteral("ZKN:adres")) +
             Close(QStringLiteral("ZKN:gerelateerde")) + Close(QStringLiteral("ZKN:heeftBetrekkingOp"));
    }
    // The initiator relation is opened here and closed after the branch below, so each branch must
    // add exactly one complete person element.
    s += Open(QStringLiteral("ZKN:heeftAlsInitiator"), QStringLiteral("ZAKBTRINI"), QStringLiteral("T")) +
         Open(QStringLiteral("ZKN:gerelateerde"), QString(), QStringLiteral("T"));
    // For a non-natural person only Naam is used; the other personal fields and the address of the
    // initiator are ignored.
    if (Zaak.Initiator.NietNatuurlijkPersoon)
        s += Open(QStringLiteral("ZKN:nietNatuurlijkPersoon"), QStringLiteral("NNP"), QStringLiteral("T")) +
             Leaf(QStringLiteral("BG:statutaireNaam"), Zaak.Initiator.Naam) +
             QStringLiteral("<BG:inn.rechtsvorm xsi:nil=\"true\" StUF:noValue=\"waardeOnbekend\"/>") +
             Close(QStringLiteral("ZKN:nietNatuurlijkPersoon"));
    else
        s += Natuurlijk(Zaak.Initiator);
    s += Close(QStringLiteral("ZKN:gerelateerde")) + Close(QStringLiteral("ZKN:heeftAlsInitiator")) +
         Open(QStringLiteral("ZKN:heeft"), QStringLiteral("ZAKSTT"), QStringLiteral("W")) +
         Open(QStringLiteral("ZKN:gerelateerde"), QStringLiteral("STT"), QStringLiteral("I")) +
         Leaf(QStringLiteral("ZKN:omschrijving"), Zaak.StatusOntvangen) +
         (pv ? GeenWaarde(QStringLiteral("ingangsdatumObject")) : QString()) +
         Close(QStringLiteral("ZKN:gerelateerde")) + Close(QStringLiteral("ZKN:heeft")) +
         Close(QStringLiteral("ZKN:object"));
    // BG is in the list because the address and person elements use that prefix. The status and
    // update messages write none themselves and leave it out.
    return Envelope(
        QStringLiteral("zakLk01"),
        {QStringLiteral("xsi"), QStringLiteral("StUF"), QStringLiteral("ZKN"), QStringLiteral("BG")}, s);
}

// The description of the case itself is filled from the case type, while StatusOmschrijving goes
// into the status block.
QString ZsDmsZaakstatusBericht(const TZsDmsPartijen& Partijen, TLeverancierZsDms Leverancier,
                               const QString& ExternZaaknummer, const TZsDmsZaaktype& Zaaktype,
                               const QString& Volgnummer, const QString& StatusOmschrijving,
                               QString& Referentienummer)
{
    // The description is cut to 80 characters before it is escaped, so the cut cannot fall inside
    // an escape sequence: a text of 95 characters keeps its first 80, and its escaped form may be
    // longer than 80.
    QString s = XmlStuurgegevens(QStringLiteral("Lk01"), QString(), QString(), Partijen,
                                 QStringLiteral("ZAK"), Referentienummer) +
                KennisgevingParameters(QStringLiteral("T")) +
                ZaakObjectKop(ExternZaaknummer, QStringLiteral("T")) +
                Valued(QStringLiteral("ZKN:omschrijving"), Zaaktype.Omschrijving.left(80));
    if (Leverancier == lvPerfectView)
        s += ZaaktypeBlok(Zaaktype, true);
    // Volgnummer may be empty and is then sent without value; the status description is always
    // written as a value. The moment of the status is the time of building the message, not a time
    // given by the caller. The employee who set it is sent without an identification.
    s += Open(QStringLiteral("ZKN:heeft"), QStringLiteral("ZAKSTT"), QStringLiteral("T")) +
         Open(QStringLiteral("ZKN:gerelateerde"), QStringLiteral("STT"), QStringLiteral("T")) +
         Valued(QStringLiteral("ZKN:volgnummer"), Volgnummer) +
         Leaf(QStringLiteral("ZKN:omschrijving"), StatusOmschrijving) +
         GeenWaarde(QStringLiteral("ZKN:ingangsdatumObject")) + Close(QStringLiteral("ZKN:gerelateerde")) +
         Leaf(QStringLiteral("ZKN:datumStatusGezet"), DateTimeToStUFDate(true, Now())) +
         Open(QStringLiteral("ZKN:isGezetDoor"), QStringLiteral("ZAKSTT"), QStringLiteral("T")) +
         QStringLiteral("<ZKN:gerelateerde>") +
         Open(QStringLiteral("ZKN:medewerker"), QStringLiteral("MDW"), QStringLiteral("T")) +
         GeenWaarde(QStringLiteral("ZKN:identificatie")) + Close(QStringLiteral("ZKN:medewerker")) +
         Close(QStringLiteral("ZKN:gerelateerde")) + Close(QStringLiteral("ZKN:isGezetDoor")) +
         Close(QStringLiteral("ZKN:heeft")) + Close(QStringLiteral("ZKN:object"));
    return Envelope(QStringLiteral("zakLk01"),
                    {QStringLiteral("xsi"), QStringLiteral("StUF"), QStringLiteral("ZKN")}, s);
}

// Works like the status message, but the change itself comes from the caller as ready XML, made
// for example by ZsDmsResultaatUpdate, ZsDmsOpschortUpdate or ZsDmsHervatUpdate.
QString ZsDmsUpdateZaakBericht(const TZsDmsPartijen& Partijen, TLeverancierZsDms Leverancier,
                               const QString& ExternZaaknummer, const TZsDmsZaaktype& Zaaktype,
                               const QString& UpdateXML, QString& Referentienummer)
{
    // UpdateXML is markup, so it is added unescaped. The values inside it must already be escaped,
    // as the three update functions do through Leaf.
    QString s = XmlStuurgegevens(QStringLiteral("Lk01"), QString(), QString(), Partijen,
                                 QStringLiteral("ZAK"), Referentienummer) +
                KennisgevingParameters(QStringLiteral("W")) +
                ZaakObjectKop(ExternZaaknummer, QStringLiteral("T")) +
                Valued(QStringLiteral("ZKN:omschrijving"), Zaaktype.Omschrijving.left(80)) + UpdateXML;
    if (Leverancier == lvPerfectView)
        s += ZaaktypeBlok(Zaaktype, true);
    s += Close(QStringLiteral("ZKN:object"));
    return Envelope(QStringLiteral("zakLk01"),
                    {QStringLiteral("xsi"), QStringLiteral("StUF"), QStringLiteral("ZKN")}, s);
}

// The parts are independent and keep this order. With no decision and both dates zero the result
// is an empty string, so the update then carries no change of its own.
QString ZsDmsResultaatUpdate(const QString& Besluit, TDateTime EindTermijn, TDateTime Einddatum)
{
    QString s;
    // A decision that cannot be translated raises here, so no partial update text comes back.
    if (!Besluit.isEmpty())
        s += QStringLiteral("<ZKN:resultaat>") +
             Leaf(QStringLiteral("ZKN:omschrijving"), ResultaatFromBesluit(Besluit)) +
             QStringLiteral("</ZKN:resultaat>");
    if (EindTermijn > 0)
        s += Leaf(QStringLiteral("ZKN:uiterlijkeEinddatum"), StUFDatum(EindTermijn));
    if (Einddatum > 0)
        s += Leaf(QStringLiteral("ZKN:einddatum"), StUFDatum(Einddatum));
    return s;
}

// A suspended case has no final date, so the date is sent explicitly without value instead of
// being left out. An empty reason becomes "Onbekend".
QString ZsDmsOpschortUpdate(const QString& Reden)
{
    return GeenWaarde(QStringLiteral("ZKN:uiterlijkeEinddatum")) + QStringLiteral("<ZKN:opschorting>") +
           Leaf(QStringLiteral("ZKN:indicatie"), QStringLiteral("J")) +
           Leaf(QStringLiteral("ZKN:reden"), Reden.isEmpty() ? QStringLiteral("Onbekend") : Reden) +
           QStringLiteral("</ZKN:opschorting>");
}

// The reverse of ZsDmsOpschortUpdate: the indication goes to "N", the reason is emptied and the
// final date is set again. EindTermijn is not tested for zero as it is in ZsDmsResultaatUpdate, so
// the caller must pass a real date.
QString ZsDmsHervatUpdate(TDateTime EindTermijn)
{
    return Leaf(QStringLiteral("ZKN:uiterlijkeEinddatum"), StUFDatum(EindTermijn)) +
           QStringLiteral("<ZKN:opschorting>") + Leaf(QStringLiteral("ZKN:indicatie"), QStringLiteral("N")) +
           GeenWaarde(QStringLiteral("ZKN:reden")) + QStringLiteral("</ZKN:opschorting>");
}

// A fragment may hold several elements side by side, which XML does not allow at the top level, so
// it is parsed inside one temporary root. An empty text passes, as it leaves just an empty root.
// Only the form is tested, not which elements are used.
bool IsWellFormedFragment(const QString& Xml)
{
    // The prefixes of the message are bound around the fragment, as in the message itself.
    return ParseYolXml(QStringLiteral("<r") +
                       Prefixes({QStringLiteral("xsi"), QStringLiteral("StUF"), QStringLiteral("ZKN"),
                                 QStringLiteral("BG"), QStringLiteral("xmime")}) +
                       u'>' + Xml + QStringLiteral("</r>")) != nullptr;
}

QString ZsDmsVoegDocumentToeBericht(const TZsDmsPartijen& Partijen, const TZsDmsNieuwDocument& d,
                                    QString& Referentienummer)
{
    // Found once and used twice, so the format element and the content type of the attachment are
    // always the same.
    const QString mime = GetFileMimeType(d.FullFileName);
    // The fields use Leaf, so an empty one is sent as an empty element. Only the file name goes
    // into the attribute, without its directory. The Base64 text needs no escaping, since its
    // alphabet has no characters that are special in XML. The whole content becomes part of this
    // string, so a large file costs that memory, and more for the encoding.
    const QString s =
        XmlStuurgegevens(QStringLiteral("Lk01"), QString(), QString(), Partijen, QStringLiteral("EDC"),
                         Referentienummer) +
        KennisgevingParameters(QStringLiteral("T")) +
        Open(QStringLiteral("ZKN:object"), QStringLiteral("EDC"), QStringLiteral("T")) +
        Leaf(QStringLiteral("ZKN:identificatie"), d.Identificatie) +
        Leaf(QStringLiteral("ZKN:dct.omschrijving"), d.Documenttype) +
        Leaf(QStringLiteral("ZKN:creatiedatum"), StUFDatum(d.Creatiedatum)) +
        Leaf(QStringLiteral("ZKN:titel"), d.Titel) +
        Leaf(QStringLiteral("ZKN:beschrijving"), d.Beschrijving) + Leaf(QStringLiteral("ZKN:formaat"), mime) +
        Leaf(QStringLiteral("ZKN:taal"), QStringLiteral("Nederlands")) +
        Leaf(QStringLiteral("ZKN:vertrouwelijkAanduiding"), d.Vertrouwelijkheid) +
        Leaf(QStringLiteral("ZKN:auteur"), d.Auteur) +
        QStringLiteral("<ZKN:inhoud StUF:bestandsnaam=\"%1\" xmime:contentType=\"%2\">")
            .arg(Esc(QFileInfo(d.FullFileName).fileName()), Esc(mime)) +
        FileToBase64(d.FullFileName) + QStringLiteral("</ZKN:inhoud>") +
        Open(QStringLiteral("ZKN:isRelevantVoor"), QStringLiteral("EDCZAK"), QStringLiteral("T")) +
        Open(QStringLiteral("ZKN:gerelateerde"), QStringLiteral("ZAK"), QStringLiteral("T")) +
        Leaf(QStringLiteral("ZKN:identificatie"), d.ExternZaaknummer) +
        Close(QStringLiteral("ZKN:gerelateerde")) + Close(QStringLiteral("ZKN:isRelevantVoor")) +
        Close(QStringLiteral("ZKN:object"));
    // The list has no xsi because no element here is nil. Using Valued or GeenWaarde in this
    // message means adding xsi to it.
    return Envelope(QStringLiteral("edcLk01"),
                    {QStringLiteral("StUF"), QStringLiteral("ZKN"), QStringLiteral("xmime")}, s);
}

QString ZsDmsLijstDocumentenBericht(const TZsDmsPartijen& Partijen, const QString& ExternZaaknummer,
                                    QString& Referentienummer)
{
    // The question selects the case, and its scope goes through the case-to-document relation to
    // the document fields. The second list of names belongs to the relation itself, not to the
    // document, so it stands after the closing of gerelateerde.
    const QString s =
        XmlStuurgegevens(QStringLiteral("Lv01"), QString(), QString(), Partijen, QStringLiteral("ZAK"),
                         Referentienummer) +
        VraagParameters(25) + Gelijk(QStringLiteral("ZAK"), ExternZaaknummer) +
        QStringLiteral("<ZKN:scope><ZKN:object StUF:entiteittype=\"ZAK\"><ZKN:heeftRelevant "
                       "StUF:entiteittype=\"ZAKEDC\"><ZKN:gerelateerde StUF:entiteittype=\"EDC\">") +
        DocumentVelden() + QStringLiteral("</ZKN:gerelateerde>") +
        NilOnlyAll(
            {QStringLiteral("titel"), QStringLiteral("beschrijving"), QStringLiteral("registratiedatum")}) +
        QStringLiteral("</ZKN:heeftRelevant></ZKN:object></ZKN:scope>");
    return Envelope(
        QStringLiteral("zakLv01"),
        {QStringLiteral("xsi"), QStringLiteral("StUF"), QStringLiteral("ZKN"), QStringLiteral("BG")}, s);
}

QString ZsDmsZaakdetailsBericht(const TZsDmsPartijen& Partijen, const QString& ExternZaaknummer,
                                QString& Referentienummer)
{
    // The scope asks for the case's own fields and, through isVan, for the description and code of
    // its type. A maximum of 1 fits the check in CheckVraagAntwoord, which refuses an answer that
    // announces more objects.
    const QString s =
        XmlStuurgegevens(QStringLiteral("Lv01"), QString(), QString(), Partijen, QStringLiteral("ZAK"),
                         Referentienummer) +
        VraagParameters(1) + Gelijk(QStringLiteral("ZAK"), ExternZaaknummer) +
        QStringLiteral("<ZKN:scope><ZKN:object StUF:entiteittype=\"ZAK\">") +
        NilOnlyAll({QStringLiteral("identificatie"), QStringLiteral("omschrijving"),
                    QStringLiteral("toelichting"), QStringLiteral("startdatum"),
                    QStringLiteral("registratiedatum"), QStringLiteral("publicatiedatum"),
                    QStringLiteral("einddatumGepland"), QStringLiteral("uiterlijkeEinddatum"),
                    QStringLiteral("einddatum"), QStringLiteral("zaakniveau"),
                    QStringLiteral("deelzakenIndicatie")}) +
        QStringLiteral(
            "<ZKN:isVan StUF:entiteittype=\"ZAKZKT\"><ZKN:gerelateerde StUF:verwerkingssoort=\"I\">") +
        NilOnlyAll({QStringLiteral("omschrijving"), QStringLiteral("code")}) +
        QStringLiteral("</ZKN:gerelateerde></ZKN:isVan></ZKN:object></ZKN:scope>");
    return Envelope(
        QStringLiteral("zakLv01"),
        {QStringLiteral("xsi"), QStringLiteral("StUF"), QStringLiteral("ZKN"), QStringLiteral("BG")}, s);
}

QString ZsDmsDocumentBericht(const TZsDmsPartijen& Partijen, const QString& DocumentID,
                             QString& Referentienummer)
{
    // Selects on the key of the document, not of the case. Besides the fields shared with the
    // list, it asks for the content and for the key of the case the document belongs to.
    const QString s = XmlStuurgegevens(QStringLiteral("Lv01"), QString(), QString(), Partijen,
                                       QStringLiteral("EDC"), Referentienummer) +
                      VraagParameters(1) + Gelijk(QStringLiteral("EDC"), DocumentID) +
                      QStringLiteral("<ZKN:scope><ZKN:object StUF:entiteittype=\"EDC\">") + DocumentVelden() +
                      NilOnly(QStringLiteral("ZKN:inhoud")) +
                      QStringLiteral("<ZKN:isRelevantVoor StUF:entiteittype=\"EDCZAK\"><ZKN:gerelateerde "
                                     "StUF:entiteittype=\"ZAK\">") +
                      NilOnly(QStringLiteral("ZKN:identificatie")) +
                      QStringLiteral("</ZKN:gerelateerde></ZKN:isRelevantVoor></ZKN:object></ZKN:scope>");
    return Envelope(
        QStringLiteral("edcLv01"),
        {QStringLiteral("xsi"), QStringLiteral("StUF"), QStringLiteral("BG"), QStringLiteral("ZKN")}, s);
}

// The message is a header only, without parameters or object, and the function in that header
// tells which kind of key is wanted. The function text and the operation name are separate
// literals with different capitals, so one cannot be derived from the other. The answer is read by
// IdentificatieUitAntwoord.
QString ZsDmsGenereerIDBericht(const TZsDmsPartijen& Partijen, bool Zaak, QString& Referentienummer)
{
    const QString s = XmlStuurgegevens(QStringLiteral("Di02"), QString(),
                                       Zaak ? QStringLiteral("genereerZaakidentificatie")
                                            : QStringLiteral("genereerDocumentidentificatie"),
                                       Partijen, QString(), Referentienummer);
    return Envelope(Zaak ? QStringLiteral("genereerZaakIdentificatie_Di02")
                         : QStringLiteral("genereerDocumentIdentificatie_Di02"),
                    {QStringLiteral("xsi"), QStringLiteral("StUF"), QStringLiteral("ZKN")}, s);
}

void CheckKennisgevingAntwoord(const QString& Antwoord, const QString& Referentienummer)
{
    const TXmlDocPtr doc = ParseAntwoord(Antwoord);
    // The kind of message is tested before the reference, so any other answer is reported as such
    // and not as a reference that differs.
    QorAssert(Text(doc.get(), QStringLiteral("stuurgegevens"), QStringLiteral("berichtcode")) == u"Bv03",
              QStringLiteral("Response is not a Bv03-message."));
    // Proves that the confirmation belongs to this request. Referentienummer must be the value
    // handed back when this very message was built.
    QorAssert(Text(doc.get(), QStringLiteral("stuurgegevens"), QStringLiteral("crossRefnummer")) ==
                  Referentienummer,
              QStringLiteral("CrossRefnummer differs from Referentienummer."));
}

// Tests the message code first, then the key, then the follow-up indicator; the last two depend on
// the kind of question. Returning without an exception is the only sign of success.
void CheckVraagAntwoord(const QString& Antwoord, TZsDmsVraag Vraag, const QString& Sleutel)
{
    const TXmlDocPtr doc = ParseAntwoord(Antwoord);
    if (Text(doc.get(), QStringLiteral("stuurgegevens"), QStringLiteral("berichtcode")) != u"La01")
        throw Exception(QStringLiteral("Cannot parse response: %1").arg(Antwoord));
    if (Vraag != zvDocument) {
        // The object is cut out into a document of its own before its key is read, because related
        // documents in the answer have an identificatie too. Without an object the id stays empty,
        // which fails for any key that is not empty.
        TXmlDocPtr object;
        GetNodeAsDoc(doc.get(), QStringLiteral("antwoord"), QStringLiteral("object"), object);
        QString id;
        if (object)
            GetNodeText(object.get(), QStringLiteral("object"), QStringLiteral("identificatie"), id);
        if (id != Sleutel)
            throw Exception(QStringLiteral("Received object with id other than %1.").arg(Sleutel));
    }
    const QString vervolg =
        Text(doc.get(), QStringLiteral("parameters"), QStringLiteral("indicatorVervolgvraag"));
    // The two tests differ on a missing indicator: case details fail only on an explicit "true",
    // while a single document needs an explicit "false". For the list of documents the indicator
    // is not tested.
    if (Vraag == zvZaakdetails && vervolg == u"true")
        throw Exception(QStringLiteral("Response suggests there are more objects with id %1").arg(Sleutel));
    if (Vraag == zvDocument && vervolg != u"false")
        throw Exception(QStringLiteral("Request for single document receives multiple."));
}

// The message code is not looked at, so an answer without a key ends in the exception below, with
// the full answer in its text.
QString IdentificatieUitAntwoord(const QString& Antwoord)
{
    QString id;
    const TXmlDocPtr doc = ParseAntwoord(Antwoord);
    GetNodeText(doc.get(), QStringLiteral("identificatie"), id);
    if (id.isEmpty())
        throw Exception(QStringLiteral("No ID found in response: %1").arg(Antwoord));
    return id;
}

// Matching ignores case but is otherwise exact, without trimming: "Weigeren" gives "Geweigerd",
// while the same word with a trailing space raises.
QString ResultaatFromBesluit(const QString& Besluit)
{
    // The decisions must be written in lower case here, because the input is lowered before
    // comparing and an entry with a capital would never match. Some entries hold an accented
    // letter, hence the conversion from UTF-8 in the loop.
    static const struct {
        const char* Resultaat;
        std::initializer_list<const char*> Besluiten;
    } tabel[] = {
        {"Buiten behandeling gesteld",
         {"buiten behandeling gesteld", "buitenbehandeling", "geen automaten aangevraagd"}},
        {"Geweigerd",
         {"aanvraag paracommerciële ontheffing niet akkoord", "melding festiviteit niet akkoord",
          "vooraanvraag afgewezen", "weiger bijschrijven leidinggevende", "weiger vergunningverlening",
          "weigeren"}},
        {"Toegekend",
         {"accepteer melding", "melding festiviteit akkoord", "schrijf leidinggevende bij op aanhangsel",
          "schrijf deel leidinggevenden bij op aanhangsel"}},
        {"Verleend",
         {"aanvraag paracommericiële ontheffing akkoord", "verleen gewijzigde vergunning",
          "verleen vergunning", "verlenen"}},
        {"Ingetrokken", {"behandeling gestopt"}},
    };
    const QString besluit = Besluit.toLower();
    for (const auto& r : tabel)
        for (const char* b : r.Besluiten)
            if (besluit == QString::fromUtf8(b))
                return QString::fromUtf8(r.Resultaat);
    // Tried only after the whole table, so an exact entry wins. It looks for a part of the text:
    // "Stop zaak op verzoek" is lowered, contains "stop zaak" and gives "Ingetrokken".
    if (besluit.contains(u"stop zaak"))
        return QStringLiteral("Ingetrokken");
    // The message shows the decision as it was given, not the lowered copy. There is no default
    // result, so a new decision in the workflow needs an entry in the table.
    throw Exception(QStringLiteral("Besluit %1 kan niet vertaald worden naar een resultaat.").arg(Besluit));
}
