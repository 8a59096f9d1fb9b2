/*
 * Asks the national register for one person and turns the XML answer into a flat person record.
 * GetPersoon runs the whole path: VraagBericht builds the envelope, TQorSoapClient posts it and
 * LeesAntwoord checks and converts what comes back. The constructor reads supplier and address for
 * one area; the supplier flag then decides on the extra SOAP header, the SOAP action and the
 * matching send option, which have to agree. LeesAntwoord uses no settings and can run on a stored
 * answer.
 */
#include "desk/couplings/clients/uGbaVClient.h"

#include "common/dmYOLIniFile.h"
#include "common/qorlib.h"
#include "desk/couplings/clients/uQorSoapClient.h"
#include "desk/couplings/clients/uStUFbgRecords.h"
#include "desk/couplings/clients/uYolXmlLib.h"
#include "domain/dmDataParent.h"

#include <QRegularExpression>
#include <map>

namespace {

// Category number followed by the four-digit element number.
const char* const Masker[] = {"10110", "10120", "10210", "10230", "10240", "10310", "10320",
                              "10330", "10410", "60810", "77010", "80910", "81010", "81110",
                              "81120", "81130", "81140", "81150", "81160", "81320"};

// Reads single values out of an answer by category and element number. It borrows the parsed
// document, so that document must outlive this object.
class TGbaVAntwoord {
public:
    explicit TGbaVAntwoord(xmlDocPtr Doc) : FDoc(Doc) {}
    QString Waarde(int Categorie, int Element)
    {
        // The map entry starts out null and is filled on the first request for a category; later
        // elements of that category reuse the extracted document. A category that is absent stays
        // null and is searched again at each request.
        TXmlDocPtr& elementen = FCategorieen[Categorie];
        if (!elementen)
            GetNodeAsDocQry(FDoc,
                            Format(QStringLiteral("//*[local-name()=\"categorienummer\" and text()=\"%d\"]/"
                                                  "following-sibling::*[local-name()=\"elementen\"]"),
                                   Categorie),
                            elementen);
        // An absent category gives an empty string, just as an absent element does, so callers
        // cannot tell the two apart.
        if (!elementen)
            return QString();
        QString waarde;
        // The search runs inside the category's own document, so an equal element number in
        // another category cannot match. Numbers are compared as text without leading zeros:
        // Waarde(1, 110) looks for "110", not "0110".
        GetNodeTextQuery(elementen.get(),
                         Format(QStringLiteral("//*[local-name()=\"nummer\" and text()=\"%d\"]/"
                                               "following-sibling::*[local-name()=\"waarde\"]"),
                                Element),
                         waarde);
        return waarde;
    }
    // Gives a date as a whole day number in text; the cast drops any part of a day. An absent date
    // stays empty, while a malformed one raises from the conversion.
    QString DagNummer(int Categorie, int Element)
    {
        const QString datum = Waarde(Categorie, Element);
        return datum.isEmpty() ? QString() : QString::number(qint64(StUFDateToDateTime(datum)));
    }

private:
    // Not owned; LeesAntwoord keeps the document alive.
    xmlDocPtr FDoc;
    std::map<int, TXmlDocPtr> FCategorieen;
};

} // namespace

TGbaVClient::TGbaVClient(TmodDataParent& Data, int Gebied)
    : FData(Data), FGebied(Gebied),
      FIsCentric(Data.Ini().InstellingByName(Data.Db(), QStringLiteral("gba_leverancier_brs"), Gebied) ==
                 QLatin1String("Centric")),
      FServerAddress(Data.Ini().InstellingByName(Data.Db(), QStringLiteral("gba_server_adres_gba-v"), Gebied))
{}

// The empty action for other suppliers passes the check in TQorSoapClient only because GetPersoon
// sets EmptySoapAction under the same condition.
QString TGbaVClient::SoapAction() const
{
    return FIsCentric ? QStringLiteral("Vraag") : QString();
}

QString TGbaVClient::VraagBericht(const QString& BSNummer) const
{
    const auto setting = [&](const char* Name) {
        return FData.Ini().InstellingByName(FData.Db(), QString::fromLatin1(Name), FGebied);
    };
    TBerichtRegels b;
    b.Line(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    // The root tag is written as plain lines and not with Open, so the indentation is set by hand
    // below and the closing tag is written out at the end.
    b.Line(QStringLiteral("<soap:Envelope"));
    b.Line(QStringLiteral("  xmlns:xsi=\"%1\"").arg(QLatin1String(stufbgns::Xsi)));
    b.Line(QStringLiteral("  xmlns:xsd=\"%1\"").arg(QLatin1String(stufbgns::Xsd)));
    b.Line(QStringLiteral("  xmlns:soap=\"%1\">").arg(QLatin1String(stufbgns::SoapEnv)));
    b.SetLevel(1);
    if (FIsCentric) {
        b.Open(QStringLiteral("soap:Header"));
        b.Open(QStringLiteral("Header xmlns=\"%1\"").arg(QLatin1String(stufbgns::CentricGbaV)));
        b.Leaf(QStringLiteral("Gebruiker"), setting("gba_gba-v_gebruiker"));
        b.Leaf(QStringLiteral("Afdeling"), setting("gba_gba-v_afdeling"));
        b.Leaf(QStringLiteral("AfnemerscodeGBA"), setting("gba_gba-v_afnemerscode"));
        b.Leaf(QStringLiteral("Applicatie"), setting("gba_gba-v_applicatie"));
        b.Close();
        b.Close();
    }
    b.Open(QStringLiteral("soap:Body"));
    b.Open(QStringLiteral("vraag xmlns=\"%1\"").arg(QLatin1String(stufbgns::LrdPlus)));
    b.Open(QStringLiteral("in0"));
    b.Leaf(QStringLiteral("indicatieAdresvraag"), QStringLiteral("0"));
    b.Leaf(QStringLiteral("indicatieZoekenInHistorie"), QStringLiteral("0"));
    b.Open(QStringLiteral("masker"));
    // Each item is a category followed by four element digits: "10120" is read back as Waarde(1,
    // 120), "81160" as Waarde(8, 1160). A new value in LeesAntwoord needs its number in this list
    // too.
    for (const char* item : Masker)
        b.Leaf(QStringLiteral("item"), QString::fromLatin1(item));
    b.Close();
    b.Open(QStringLiteral("parameters"));
    b.Open(QStringLiteral("item"));
    // The single search condition: element 120 of category 1 must equal the given number. The same
    // element comes back as "sofinummer".
    b.Leaf(QStringLiteral("rubrieknummer"), QStringLiteral("10120"));
    b.Leaf(QStringLiteral("zoekwaarde"), BSNummer);
    b.Close();
    b.Close();
    b.Close(); // in0
    b.Close(); // vraag
    b.Close(); // soap:Body
    b.SetLevel(0);
    b.Line(QStringLiteral("</soap:Envelope>"));
    return b.Text();
}

bool TGbaVClient::GetPersoon(const QString& BSNummer, QString& Persoon, QString& Error)
{
    // Cleared before the post, so when sending raises both are empty strings; "<person/>" is set
    // only once LeesAntwoord starts.
    Persoon.clear();
    Error.clear();
    TSoapSendOptions options;
    options.EmptySoapAction = !FIsCentric;
    const QString antwoord =
        TQorSoapClient::SimplySendRequest(FServerAddress, SoapAction(), VraagBericht(BSNummer), options);
    return LeesAntwoord(antwoord, Persoon, Error);
}

// Lets an answer through in three steps: there is a result node, its code is 0, and its
// description reports exactly one person. Persoon is replaced last, after all values are read, so
// a date that raises leaves the empty record in place.
bool TGbaVClient::LeesAntwoord(const QString& Antwoord, QString& Persoon, QString& Error)
{
    Persoon = QString::fromLatin1(LegePersoon);
    Error.clear();
    const TXmlDocPtr doc = ParseRegisterAntwoord(Antwoord);
    xmlNodePtr resultaat =
        doc ? SelectFirstNode(doc.get(), QStringLiteral("//*[local-name()='resultaat']")) : nullptr;
    if (!resultaat) {
        Error = QStringLiteral("Antwoord van GBA-V bevat geen node \"resultaat\".");
        return false;
    }
    QString codeTekst, letter, omschrijving;
    GetNodeText(doc.get(), QStringLiteral("resultaat"), QStringLiteral("code"), codeTekst);
    GetNodeText(doc.get(), QStringLiteral("resultaat"), QStringLiteral("letter"), letter);
    GetNodeText(doc.get(), QStringLiteral("resultaat"), QStringLiteral("omschrijving"), omschrijving);
    // A missing or non-numeric code becomes -1, so it is reported as an error and cannot pass for
    // the success code 0.
    const int code = IsIntegerStr(codeTekst) ? StrToInt(codeTekst) : -1;
    if (code != 0) {
        Error = Format(QStringLiteral("GBA-V retourneert fout. Code: %d; letter: %s; omschrijving \"%s\""),
                       code, letter, omschrijving);
        return false;
    }
    // The count is found only in the description, and the whole text must fit: "Aantal: 1."
    // matches, "Aantal: 1" without the full stop does not.
    static const QRegularExpression aantal(
        QRegularExpression::anchoredPattern(QStringLiteral("Aantal: (\\d+)\\.")));
    const QRegularExpressionMatch m = aantal.match(omschrijving);
    if (!m.hasMatch()) {
        Error = Format(QStringLiteral("Omschrijving heeft onverwachte inhoud: \"%s\""), omschrijving);
        return false;
    }
    bool ok = false;
    const int n = m.captured(1).toInt(&ok);
    // Digits too large for an int also match the pattern; the conversion then fails and the
    // message shows -1. A count of 0 is an error here as well.
    if (!ok || n != 1) {
        Error = Format(QStringLiteral("Aantal personen uit GBA-V ongelijk aan 1: %d"), ok ? n : -1);
        return false;
    }

    TGbaVAntwoord a(doc.get());
    QString functie = a.Waarde(8, 1010);
    if (functie.isEmpty())
        functie = QStringLiteral("W");
    // The letter is joined with the addition or, when that is empty, with the indication. Letter
    // "A" and addition "bis" give "A bis"; without a letter the trim turns " bis" into "bis".
    const QString bij = a.Waarde(8, 1140);
    const QString huisletter =
        (a.Waarde(8, 1130) + u' ' + (bij.isEmpty() ? a.Waarde(8, 1150) : bij)).trimmed();
    Persoon = PersoonRecord({
        {QStringLiteral("uitgbav"), QStringLiteral("true")},
        {QStringLiteral("anummer"), a.Waarde(1, 110)},
        {QStringLiteral("geboortedatum"), a.DagNummer(1, 310)},
        {QStringLiteral("indicatieGeheim"), a.Waarde(7, 7010)},
        {QStringLiteral("geboorteland"), a.Waarde(1, 330)},
        {QStringLiteral("geboorteplaats"), a.Waarde(1, 320)},
        {QStringLiteral("geslachtsnaam"), a.Waarde(1, 240)},
        {QStringLiteral("sofinummer"), a.Waarde(1, 120)},
        {QStringLiteral("voornamen"), a.Waarde(1, 210)},
        {QStringLiteral("voorletters"), QString()},
        {QStringLiteral("tussenvoegsel"), a.Waarde(1, 230)},
        {QStringLiteral("datumvertrekuitnederland"), a.DagNummer(8, 1320)},
        {QStringLiteral("datumOverlijden"), a.DagNummer(6, 810)},
        {QStringLiteral("huisnummer"), a.Waarde(8, 1120)},
        {QStringLiteral("huisletter"), huisletter},
        {QStringLiteral("straatnaam"), a.Waarde(8, 1110)},
        {QStringLiteral("postcode"), a.Waarde(8, 1160)},
        {QStringLiteral("woonplaatsnaam"), a.Waarde(8, 910)},
        {QStringLiteral("functieadres"), functie},
        {QStringLiteral("geslacht"), a.Waarde(1, 410)},
        {QStringLiteral("sleutelVerzendend"), QString()},
        {QStringLiteral("sleutelOntvangend"), QString()},
    });
    return true;
}
