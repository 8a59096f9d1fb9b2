/*
 * Exchanges person data with the register as StUF messages over SOAP: it asks for a person, sets
 * or ends a subscription, and sends a placement notice filled from the local database. A message
 * body is built first at indent level 4, Bericht wraps it in the envelope and the header taken
 * from the area's settings, and Verstuur posts it. Only the question has its answer read, by
 * LeesAntwoord, which turns it into a person record; the notices drop the answer's text. A wrong
 * setting or an undecodable answer raises an exception, while Error is filled only for an answer
 * without a body.
 */
#include "desk/couplings/clients/uGbaClient.h"

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/qorlib.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "desk/couplings/clients/uQorSoapClient.h"
#include "desk/couplings/clients/uStUFbgRecords.h"
#include "desk/couplings/clients/uYolXmlLib.h"
#include "domain/dmDataParent.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// The prefixes xsi and StUF are declared on the envelope that Bericht writes, so a fragment with
// these attributes is valid only inside such a message.
const QString NilAttributes = QStringLiteral("xsi:nil=\"true\" StUF:noValue=\"geenWaarde\"");

void Debug(const QString& Line)
{
    Log().AddLog(ltDebug, Line);
}

// A field of the placement body: its value, or the nil form when it has none.
void Veld(TBerichtRegels& b, const QString& Tag, const QString& Value)
{
    if (Value.isEmpty())
        b.Empty(Tag, NilAttributes);
    else
        b.Leaf(Tag, Value);
}

// A date as yyyymmdd; empty when it is not after 30 December 1899.
QString StUFDatum(const QVariant& Value)
{
    // NULL becomes 0, which the test below turns into an empty text. A bare time such as 0.5 is
    // under 1 as well and counts as no date.
    const TDateTime datum = Value.isNull() ? 0 : FieldValueToDateTime(Value);
    return datum >= 1 ? DateTimeToStUFDate(false, datum) : QString();
}

// Gives the whole day number as text; the cast cuts off any time of day. The text is never empty:
// for an absent date it holds the number of whatever StUFDateToDateTime returns for an empty text.
QString DagNummer(const QString& StUFDatum)
{
    return QString::number(qint64(StUFDateToDateTime(StUFDatum)));
}

// A null document gives an empty text, so callers can read from an address that was not found
// without testing for it.
QString Tekst(const TXmlDocPtr& Doc, const char* Name)
{
    QString text;
    if (Doc)
        GetNodeText(Doc.get(), QString::fromLatin1(Name), text);
    return text;
}

// A null node is not nil, so callers test for absence separately. Only the exact text "true"
// counts.
bool IsNil(xmlNodePtr Node)
{
    if (!Node)
        return false;
    // The lookup goes by namespace address, so the prefix used in the answer does not matter.
    // libxml2 returns a copy that the caller owns, hence the xmlFree after the comparison.
    xmlChar* nil = xmlGetNsProp(Node, reinterpret_cast<const xmlChar*>("nil"),
                                reinterpret_cast<const xmlChar*>(stufbgns::Xsi));
    const bool result = nil && xmlStrEqual(nil, reinterpret_cast<const xmlChar*>("true"));
    xmlFree(nil);
    return result;
}

} // namespace

TGbaClient::TGbaClient(TmodDataParent& Data, int Gebied) : FData(Data), FGebied(Gebied) {}

QString TGbaClient::Setting(const char* Name)
{
    return FData.Ini().InstellingByName(FData.Db(), QString::fromLatin1(Name), FGebied);
}

// The register refuses a header whose administratie is longer than the one character its
// schema allows, so a wrong setting is named here instead.
QString TGbaClient::Administratie(const char* Name)
{
    const QString waarde = Setting(Name);
    // An empty setting passes; two characters or more raise. This happens while the message is
    // being built, so before anything is sent.
    if (waarde.size() > 1)
        throw Exception(Format(QStringLiteral("De instelling %s (\"%s\") is te lang: de basisregistratie "
                                              "accepteert bij administratie maar één teken. Het bericht is "
                                              "niet verstuurd."),
                               QString::fromLatin1(Name), waarde));
    return waarde;
}

// Body is finished XML text, so it cannot go through the line builder again. The message is
// therefore made in three parts: everything up to the opened body element, the given text, and the
// closing tags. Mutatiesoort and IndicatorOvername are used only for a notice; a question passes
// them empty.
QString TGbaClient::Bericht(TSoort Soort, const QString& Mutatiesoort, const QString& IndicatorOvername,
                            const QString& Body)
{
    const bool vraag = Soort == soVraag;
    TBerichtRegels b;
    b.Line(QStringLiteral("<?xml version=\"1.0\"?>"));
    b.Line(QStringLiteral("<SOAP-ENV:Envelope"));
    b.Line(QStringLiteral("  xmlns:SOAP-ENV=\"%1\"").arg(QLatin1String(stufbgns::SoapEnv)));
    b.Line(QStringLiteral("  xmlns:xsd=\"%1\"").arg(QLatin1String(stufbgns::Xsd)));
    b.Line(QStringLiteral("  xmlns:StUF=\"%1\"").arg(QLatin1String(stufbgns::StUF)));
    b.Line(QStringLiteral("  xmlns:xsi=\"%1\">").arg(QLatin1String(stufbgns::Xsi)));
    b.SetLevel(1);
    b.Open(QStringLiteral("SOAP-ENV:Body"));
    b.Open((vraag ? QStringLiteral("vraagBericht") : QStringLiteral("kennisgevingsBericht")) +
           QStringLiteral(" xmlns=\"%1\"").arg(QLatin1String(stufbgns::StUFBG)));
    // This element sets its own default namespace for the header fields. Once it is closed, the
    // body element falls back to the namespace of the message element around it.
    b.Open(QStringLiteral("stuurgegevens xmlns=\"%1\"").arg(QLatin1String(stufbgns::StUF)));
    b.Leaf(QStringLiteral("berichtsoort"), vraag ? QStringLiteral("Lv01") : QStringLiteral("Lk01"));
    b.Leaf(QStringLiteral("entiteittype"), QStringLiteral("PRS"));
    b.Leaf(QStringLiteral("sectormodel"), QStringLiteral("BG"));
    b.Leaf(QStringLiteral("versieStUF"), QStringLiteral("0204"));
    b.Leaf(QStringLiteral("versieSectormodel"), QStringLiteral("0204"));
    b.Open(QStringLiteral("zender"));
    b.Leaf(QStringLiteral("organisatie"), Setting("gba_zender_organisatie"));
    b.Leaf(QStringLiteral("applicatie"), Setting("gba_zender_applicatie"));
    b.Leaf(QStringLiteral("administratie"), Administratie("gba_zender_administratie"));
    b.Leaf(QStringLiteral("gebruiker"), Setting("gba_zender_gebruiker"));
    b.Close();
    b.Open(QStringLiteral("ontvanger"));
    b.Leaf(QStringLiteral("organisatie"), Setting("gba_ontvanger_organisatie"));
    // The application is the one receiver field that differs between a question and a notice; the
    // other three share their settings.
    b.Leaf(QStringLiteral("applicatie"),
           Setting(vraag ? "gba_ontvanger_applicatie" : "gba_ontvanger_applicatie_asynchroon"));
    b.Leaf(QStringLiteral("administratie"), Administratie("gba_ontvanger_administratie"));
    b.Leaf(QStringLiteral("gebruiker"), Setting("gba_ontvanger_gebruiker"));
    b.Close();
    b.Leaf(QStringLiteral("referentienummer"), NieuwReferentienummer(FData, FGebied));
    b.Leaf(QStringLiteral("tijdstipBericht"), DateTimeToStUFDate(true, Now()));
    if (vraag) {
        b.Empty(QStringLiteral("vraag"), QString());
    } else {
        b.Open(QStringLiteral("kennisgeving"));
        b.Leaf(QStringLiteral("mutatiesoort"), Mutatiesoort);
        b.Leaf(QStringLiteral("indicatorOvername"), IndicatorOvername);
        b.Close();
    }
    b.Close(); // stuurgegevens
    b.Open(QStringLiteral("body"));
    // Taken while four elements are still open: the envelope, the SOAP body, the message and its
    // body element. They must not be closed through this builder, because the given text still has
    // to go in between.
    QString text = b.Text();
    if (!Body.isEmpty())
        text += QStringLiteral("\r\n") + Body;
    // Writes the four closing tags by hand, at levels 3 down to 0 to line up with their opening
    // tags. An element added around the body above needs its closing tag here too.
    TBerichtRegels slot;
    slot.SetLevel(3);
    slot.Line(QStringLiteral("</body>"));
    slot.SetLevel(2);
    slot.Line(vraag ? QStringLiteral("</vraagBericht>") : QStringLiteral("</kennisgevingsBericht>"));
    slot.SetLevel(1);
    slot.Line(QStringLiteral("</SOAP-ENV:Body>"));
    slot.SetLevel(0);
    slot.Line(QStringLiteral("</SOAP-ENV:Envelope>"));
    return text + QStringLiteral("\r\n") + slot.Text();
}

// Builds three PRS elements. The first two are the lower and upper bound of the selection and hold
// the same key, so the range covers just that key. The third lists the wanted fields in nil form.
// LeesAntwoord reads its values from these fields, so a field added there must be asked for here
// as well.
QString TGbaClient::VraagBericht(const QString& Sleutel)
{
    TBerichtRegels b;
    b.SetLevel(4);
    for (int grens = 0; grens < 2; ++grens) {
        b.Open(QStringLiteral("PRS soortEntiteit=\"F\""));
        b.Leaf(QStringLiteral("bsn-nummer"), Sleutel);
        b.Close();
    }
    b.Open(QStringLiteral("PRS soortEntiteit=\"F\""));
    for (const char* veld :
         {"bsn-nummer", "voornamen", "voorletters", "voorvoegselGeslachtsnaam", "geslachtsnaam",
          "geboortedatum", "geboorteplaats", "codeGeboorteland", "geslachtsaanduiding", "datumOverlijden",
          "indicatieGeheim", "datumVertrekUitNederland"})
        b.Empty(QString::fromLatin1(veld), NilAttributes);
    // Both addresses are requested, since LeesAntwoord falls back from PRSADRCOR to PRSADRVBL.
    for (const char* adres : {"PRSADRCOR", "PRSADRVBL"}) {
        b.Open(QString::fromLatin1(adres) + QStringLiteral(" soortEntiteit=\"R\""));
        b.Open(QStringLiteral("ADR soortEntiteit=\"F\""));
        for (const char* veld :
             {"postcode", "woonplaatsnaam", "straatnaam", "huisnummer", "huisletter", "huisnummertoevoeging"})
            b.Empty(QString::fromLatin1(veld), NilAttributes);
        b.Close();
        b.Close();
    }
    b.Close();
    return Bericht(soVraag, QString(), QString(), b.Text());
}

QString TGbaClient::AbonnementBericht(const QString& SleutelYol, const QString& SleutelGBA, TGbaAction Actie)
{
    TBerichtRegels b;
    b.SetLevel(4);
    // The keys are placed inside attributes as ready text, so they are escaped here. Both go in
    // with one arg call, which keeps a "%2" inside the first key from being replaced by the
    // second.
    b.Empty(QStringLiteral("PRS"),
            QStringLiteral("soortEntiteit=\"F\" StUF:sleutelVerzendend=\"%1\" StUF:sleutelOntvangend=\"%2\"")
                .arg(XMLEscape(SleutelYol), XMLEscape(SleutelGBA)));
    // gbaRemove is sent as "V", every other action as "T".
    return Bericht(soKennisgeving, Actie == gbaRemove ? QStringLiteral("V") : QStringLiteral("T"),
                   QStringLiteral("I"), b.Text());
}

// Splits the single house letter text of the database into the three fields of the message. "A by"
// gives letter A and aanduiding by, "A bis" gives letter A and toevoeging bis, "A" gives only a
// letter, and "12" or "AB" goes whole into toevoeging. An empty text leaves all three empty.
void TGbaClient::SplitsHuisletter(const QString& Huisletter, QString& Letter, QString& Toevoeging,
                                  QString& Aanduiding)
{
    // The whole text must match: "$" also matches before a final line feed.
    static const QRegularExpression aanduiding(
        QRegularExpression::anchoredPattern(QStringLiteral("([a-zA-Z]) (by|to)")));
    static const QRegularExpression toevoeging(QStringLiteral("^([a-zA-Z]) (.+)"));
    static const QRegularExpression letter(QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z]")));
    // Each branch below fills at most two of the three, so all are emptied first. The source text
    // must therefore not be the same string as one of the results, or it would be gone before it
    // is read.
    Letter.clear();
    Toevoeging.clear();
    Aanduiding.clear();
    // The narrowest pattern goes first: "A by" also fits the next pattern and would end up there
    // as toevoeging "by".
    QRegularExpressionMatch m = aanduiding.match(Huisletter);
    if (m.hasMatch()) {
        Letter = m.captured(1);
        Aanduiding = m.captured(2);
    } else if ((m = toevoeging.match(Huisletter)).hasMatch()) {
        Letter = m.captured(1);
        Toevoeging = m.captured(2);
    } else if (letter.match(Huisletter).hasMatch()) {
        Letter = Huisletter;
    } else {
        Toevoeging = Huisletter;
    }
}

// Takes the person from PERSOON by key. Without a row the message is still built: the key is
// filled in and the fields that come from the row stay empty and go out in nil form.
QString TGbaClient::PlaatsingBericht(const QString& SleutelYol)
{
    QString anummer, voornaam, tussenvoegsel, achternaam, geboortedatum, vertrek, geboorteland,
        geboorteplaats, geslacht, geheim, plaats, postcode, straatnaam, huisnummer, straatletter;
    {
        // With several rows for one key, the lowest PERSOONID is used. The block around the query
        // ends its handle before the lookups that follow.
        TQueryHandle q = FData.Db().OpenQuery(
            QStringLiteral("SELECT * FROM PERSOON WHERE SOFINUMMER = :sleutel ORDER BY PERSOONID"),
            {{QStringLiteral("sleutel"), SleutelYol}});
        if (!q->IsEmpty()) {
            const auto text = [&](const char* Veld) {
                const QVariant v = q->FieldByName(QString::fromLatin1(Veld));
                return v.isNull() ? QString() : v.toString(); // a NULL number is no value, not "0"
            };
            anummer = text("ANUMMER");
            voornaam = text("VOORNAAM");
            tussenvoegsel = text("TUSSENVOEGSEL");
            achternaam = text("ACHTERNAAM");
            geboortedatum = StUFDatum(q->FieldByName(QStringLiteral("GEBOORTEDATUM")));
            vertrek = StUFDatum(q->FieldByName(QStringLiteral("DATUMVERTREKUITNEDERLAND")));
            geboorteland = text("GEBOORTELAND");
            geboorteplaats = text("GEBOORTEPLAATS");
            geslacht = text("GESLACHT");
            geheim = text("INDICATIEGEHEIM");
            plaats = text("PLAATS");
            postcode = text("POSTCODE");
            straatnaam = text("STRAATNAAM");
            huisnummer = text("STRAATNUMMER");
            straatletter = text("STRAATLETTER");
        }
    }
    const QString landcode = FData.CodeerLand(geboorteland);
    // Only with this country code is the birthplace sent as a code; for another country it goes
    // out as the text in the database.
    if (landcode == QLatin1String("6030"))
        geboorteplaats = FData.CodeerPlaats(geboorteplaats);
    const QString gemeente = FData.CodeerPlaats(plaats);
    // Decides below which second address block is sent.
    const QString functie = FData.Db().GetText(
        QStringLiteral("SELECT FUNCTIEADRESGBAV FROM STUFBGPERSOON WHERE SLEUTELYOL = :sleutel"),
        {{QStringLiteral("sleutel"), SleutelYol}});
    QString letter, toevoeging, aanduiding;
    SplitsHuisletter(straatletter, letter, toevoeging, aanduiding);

    TBerichtRegels b;
    b.SetLevel(4);
    b.Open(QStringLiteral("PRS soortEntiteit=\"F\" StUF:sleutelVerzendend=\"%1\" StUF:verwerkingssoort=\"T\"")
               .arg(XMLEscape(SleutelYol)));
    Veld(b, QStringLiteral("a-nummer"), anummer);
    // Comes from the parameter and not from the row, so it is filled even when no person was
    // found.
    Veld(b, QStringLiteral("bsn-nummer"), SleutelYol);
    Veld(b, QStringLiteral("voornamen"), voornaam);
    Veld(b, QStringLiteral("voorvoegselGeslachtsnaam"), tussenvoegsel);
    Veld(b, QStringLiteral("geslachtsnaam"), achternaam);
    Veld(b, QStringLiteral("geboortedatum"), geboortedatum);
    Veld(b, QStringLiteral("geboorteplaats"), geboorteplaats);
    Veld(b, QStringLiteral("codeGeboorteland"), landcode);
    Veld(b, QStringLiteral("geslachtsaanduiding"), geslacht);
    Veld(b, QStringLiteral("indicatieGeheim"), geheim);
    Veld(b, QStringLiteral("codeGemeenteVanInschrijving"), gemeente);
    Veld(b, QStringLiteral("datumVertrekUitNederland"), vertrek);
    // The same address is sent twice: as PRSADRINS, and as PRSADRCOR when the function is "B" or
    // PRSADRVBL for any other value, an empty one included.
    for (const QString& blok :
         {QStringLiteral("PRSADRINS"),
          functie == QLatin1String("B") ? QStringLiteral("PRSADRCOR") : QStringLiteral("PRSADRVBL")}) {
        b.Open(blok + QStringLiteral(" soortEntiteit=\"R\" StUF:verwerkingssoort=\"T\""));
        b.Open(QStringLiteral("ADR soortEntiteit=\"F\" StUF:verwerkingssoort=\"T\""));
        Veld(b, QStringLiteral("postcode"), postcode);
        Veld(b, QStringLiteral("straatnaam"), straatnaam);
        Veld(b, QStringLiteral("huisnummer"), huisnummer);
        Veld(b, QStringLiteral("huisletter"), letter);
        Veld(b, QStringLiteral("huisnummertoevoeging"), toevoeging);
        Veld(b, QStringLiteral("aanduidingBijHuisnummer"), aanduiding);
        b.Close();
        b.Close();
    }
    b.Close();
    // The "V" here is the indicatorOvername; it has nothing to do with the mutatiesoort "V" that
    // ends a subscription.
    return Bericht(soKennisgeving, QStringLiteral("T"), QStringLiteral("V"), b.Text());
}

// Posts the message and gives the answer as text. When no stream comes back, the answer is an
// empty text and not an error.
QString TGbaClient::Verstuur(const QString& Adres, const QString& Bericht)
{
    std::unique_ptr<QBuffer> stream;
    TQorSoapClient::SimplySendRequest(Adres, QString::fromLatin1(stufbgns::StUFAction), Bericht, stream);
    QByteArray bytes = stream ? stream->data() : QByteArray();
    // A UTF-8 byte order mark is cut off as bytes, so that it cannot end up in front of the XML
    // text.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The type must stay QString: decode returns a lazy object that is converted only on
    // assignment, so with auto the error test below would run before any decoding. Being
    // stateless, the decoder also reports a character cut off at the end as an error.
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        throw Exception(QStringLiteral("Het antwoord van de basisregistratie is geen geldige UTF-8-tekst."));
    Debug(Format(QStringLiteral("Received response:%s%s"), QStringLiteral("\n"), text));
    return text;
}

// Both results are emptied before sending, so they stay empty when building, sending or decoding
// raises. The question goes to the synchronous address because its answer is needed at once.
void TGbaClient::GetPersoon(const QString& BSNummer, QString& Persoon, QString& Error)
{
    Persoon.clear();
    Error.clear();
    const QString antwoord = Verstuur(Setting("gba_server_adres_synchroon"), VraagBericht(BSNummer));
    LeesAntwoord(antwoord, Persoon, Error);
}

// Goes to the asynchronous address and ignores the answer's text. Error is only cleared; a failed
// send or a wrong setting reaches the caller as an exception.
void TGbaClient::UpdatePersoonRegistratie(const QString& SleutelYol, const QString& SleutelGBA,
                                          TGbaAction Actie, QString& Error)
{
    Error.clear();
    Verstuur(Setting("gba_server_adres_asynchroon"), AbonnementBericht(SleutelYol, SleutelGBA, Actie));
}

// Takes the same route as UpdatePersoonRegistratie, but sends the full person data from the
// database instead of only the two keys.
void TGbaClient::PlaatsAfnemerindicatieNavGbaV(const QString& SleutelYol, QString& Error)
{
    Error.clear();
    Verstuur(Setting("gba_server_adres_asynchroon"), PlaatsingBericht(SleutelYol));
}

// Has three outcomes: a PRS element gives a filled record, a body without one gives the empty
// record and no error, and an answer without a body or one that cannot be parsed gives the empty
// record with an error text.
void TGbaClient::LeesAntwoord(const QString& Antwoord, QString& Persoon, QString& Error)
{
    Persoon.clear();
    Error.clear();
    const TXmlDocPtr doc = ParseRegisterAntwoord(Antwoord);
    // The person becomes a document of its own, so the searches from "//" below stay within this
    // person.
    TXmlDocPtr prs;
    if (doc)
        GetNodeAsDoc(doc.get(), QStringLiteral("PRS"), prs);
    if (!prs) {
        // The caller gets the fixed empty record here, not an empty text; whether Error is set
        // tells the two cases apart.
        Persoon = QString::fromLatin1(LegePersoon);
        if (!doc || !SelectFirstNode(doc.get(), QStringLiteral("//*[local-name()='body']")))
            Error = QStringLiteral("Antwoord bevat geen body.");
        return;
    }
    QString sleutel;
    GetNodeAttribute(prs.get(), QStringLiteral("PRS"), QStringLiteral("sleutelVerzendend"),
                     QString::fromLatin1(stufbgns::StUF), sleutel);
    const QString geboortedatum = DagNummer(Tekst(prs, "geboortedatum"));
    const QString overlijden = DagNummer(Tekst(prs, "datumOverlijden"));
    const QString vertrek = DagNummer(Tekst(prs, "datumVertrekUitNederland"));

    // The correspondence address, else (absent or nil) the residence address.
    xmlNodePtr cor = SelectFirstNode(prs.get(), QStringLiteral("//*[local-name()='PRSADRCOR']"));
    // Ends up null when PRSADRCOR is absent, is nil or holds no ADR. In each of these cases, and
    // when the ADR itself is nil, the residence address is taken.
    xmlNodePtr adr = cor && !IsNil(cor)
                         ? SelectFirstNode(prs.get(), QStringLiteral("//*[local-name()='PRSADRCOR']/"
                                                                     "*[local-name()='ADR']"))
                         : nullptr;
    if (!adr || IsNil(adr))
        adr =
            SelectFirstNode(prs.get(), QStringLiteral("//*[local-name()='PRSADRVBL']/*[local-name()='ADR']"));
    // The chosen address is read from its own document, so that a field missing in it is not
    // picked up from the other address.
    TXmlDocPtr adres;
    GetNodeAsDoc(adr, adres);
    const QString letter = Tekst(adres, "huisletter");
    const QString toevoeging = Tekst(adres, "huisnummertoevoeging");
    // Joins what SplitsHuisletter takes apart: "A" and "bis" become "A bis". With one of them
    // empty the other stands alone, without a stray space.
    const QString huisletter =
        letter.isEmpty() || toevoeging.isEmpty() ? letter + toevoeging : letter + u' ' + toevoeging;

    // Fields missing from the answer are passed as empty texts, and the three dates as day
    // numbers. The sleutelOntvangend field is left empty in each record made here.
    Persoon = PersoonRecord({
        {QStringLiteral("uitgbav"), QStringLiteral("false")},
        {QStringLiteral("geboortedatum"), geboortedatum},
        {QStringLiteral("indicatieGeheim"), Tekst(prs, "indicatieGeheim")},
        {QStringLiteral("geboorteland"), Tekst(prs, "codeGeboorteland")},
        {QStringLiteral("geboorteplaats"), Tekst(prs, "geboorteplaats")},
        {QStringLiteral("geslachtsnaam"), Tekst(prs, "geslachtsnaam")},
        {QStringLiteral("sofinummer"), Tekst(prs, "bsn-nummer")},
        {QStringLiteral("voornamen"), Tekst(prs, "voornamen")},
        {QStringLiteral("voorletters"), Tekst(prs, "voorletters")},
        {QStringLiteral("tussenvoegsel"), Tekst(prs, "voorvoegselGeslachtsnaam")},
        {QStringLiteral("datumvertrekuitnederland"), vertrek},
        {QStringLiteral("datumOverlijden"), overlijden},
        {QStringLiteral("huisnummer"), Tekst(adres, "huisnummer")},
        {QStringLiteral("huisletter"), huisletter},
        {QStringLiteral("straatnaam"), Tekst(adres, "straatnaam")},
        {QStringLiteral("postcode"), Tekst(adres, "postcode")},
        {QStringLiteral("woonplaatsnaam"), Tekst(adres, "woonplaatsnaam")},
        {QStringLiteral("geslacht"), Tekst(prs, "geslachtsaanduiding")},
        {QStringLiteral("sleutelVerzendend"), sleutel},
        {QStringLiteral("sleutelOntvangend"), QString()},
    });
}
