/*
 * Registers, updates, closes and looks up cases in the Zakenmagazijn and draws new case numbers,
 * over SOAP. An action takes its address and namespace from the area's settings, has a ...Bericht
 * method write the message with TBericht, sends it through TQorSoapClient and judges the answer.
 * Registration and update are judged by CheckAntwoord, existence by the fault text, and a new
 * number by the element that holds it. One shared instance serves the program:
 * InstallZakenmagazijnClient must run before ZakenmagazijnClient is called, and it puts the same
 * object in CouplingServices.
 */
#include "desk/couplings/clients/uZakenmagazijnClient.h"

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/dmYOLIniFile.h"
#include "common/qorlib.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "desk/couplings/clients/uQorSoapClient.h"
#include "desk/couplings/clients/uYolXmlLib.h"
#include "domain/dmDataParent.h"

#include <QRegularExpression>

namespace {

// A message written line by line, two spaces a level, every value XML-escaped.
class TBericht {
public:
    // The line is written before the tag goes on the stack, and Close pops before it writes, so
    // both tags of an element get the same indent. Attributes go out as given; the caller escapes
    // them.
    void Open(const QString& Tag, const QString& Attributes = QString())
    {
        Line(u'<' + Tag + (Attributes.isEmpty() ? QString() : u' ' + Attributes) + u'>');
        // Keeps the first word only, so that a tag passed with attributes attached still closes by
        // its bare name.
        FTags << Tag.section(u' ', 0, 0);
    }
    // Closes the innermost open element. Every call needs an Open before it, as takeLast may not
    // be used on an empty list.
    void Close()
    {
        const QString tag = FTags.takeLast();
        Line(QStringLiteral("</") + tag + u'>');
    }
    void Leaf(const QString& Tag, const QString& Value)
    {
        Line(u'<' + Tag + u'>' + XMLEscapeText(Value) + QStringLiteral("</") + Tag + u'>');
    }
    // Only the value is escaped here; the attributes are written as they come.
    void Leaf(const QString& Tag, const QString& Attributes, const QString& Value)
    {
        Line(u'<' + Tag + u' ' + Attributes + u'>' + XMLEscapeText(Value) + QStringLiteral("</") + Tag +
             u'>');
    }
    // Uses the xsi prefix that OpenEnvelope declares on s:Body, so it is valid only inside the
    // body.
    void Nil(const QString& Tag) { Line(u'<' + Tag + QStringLiteral(" xsi:nil=\"true\" />")); }
    QString Text() const { return FLines.join(QStringLiteral("\r\n")); }

private:
    // The indent follows the number of open elements: none for s:Envelope, two spaces for
    // s:Header, four for Action.
    void Line(const QString& Text) { FLines << QString(2 * FTags.size(), u' ') + Text; }
    QStringList FLines;
    QStringList FTags;
};

const QString SoapNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

// Leaves s:Envelope and s:Body open for the caller's content. The action must be the same text the
// caller hands to SimplySendRequest, as the pairs in this client are.
void OpenEnvelope(TBericht& b, const QString& Action)
{
    b.Open(QStringLiteral("s:Envelope"), QStringLiteral("xmlns:s=\"%1\"").arg(SoapNs));
    b.Open(QStringLiteral("s:Header"));
    // Action carries its own default namespace, while mustUnderstand relies on the s prefix
    // declared on the envelope.
    b.Leaf(QStringLiteral("Action"),
           QStringLiteral(
               "s:mustUnderstand=\"1\" xmlns=\"http://schemas.microsoft.com/ws/2005/05/addressing/none\""),
           Action);
    b.Close();
    b.Open(QStringLiteral("s:Body"), QStringLiteral("xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                                    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""));
}

// Closes just the two elements OpenEnvelope left open, so the caller must have closed all of its
// own first.
void CloseEnvelope(TBericht& b)
{
    b.Close(); // s:Body
    b.Close(); // s:Envelope
}

// Bin decides: when it is filled the subject is a Subject_niet_natuurlijk and Bsn is ignored, even
// if that is filled too. Otherwise Bsn is written, also when it is empty.
void Subject(TBericht& b, const QString& Bin, const QString& Bsn)
{
    b.Open(QStringLiteral("Subject"));
    if (!Bin.isEmpty()) {
        b.Open(QStringLiteral("Subject_niet_natuurlijk"));
        b.Leaf(QStringLiteral("Bin"), Bin);
    } else {
        b.Open(QStringLiteral("Subject_natuurlijk"));
        b.Leaf(QStringLiteral("Bsn"), Bsn);
    }
    // Closes the inner element of whichever branch ran; the next call closes Subject.
    b.Close();
    b.Close();
}

// Shares ownership with CouplingServices, so resetting this pointer alone does not destroy the
// client while the service slot still holds it.
std::shared_ptr<TZakenmagazijnClient> gInstance;

} // namespace

// The quoted part of the date format is literal text, so a date always goes out as midnight with
// offset zero: 15 March 2024 17:30 becomes 2024-03-15T00:00:00+00:00.
TZakenmagazijnClient::TZakenmagazijnClient(TmodDataParent& AData, int GebiedID)
    : FData(AData), FDateTimeFormat(QStringLiteral("yyyy-mm-dd\"T00:00:00+00:00\"")), FHuidigGebied(GebiedID)
{}

// Reads a setting for the area given at construction; the addresses, namespaces and oeh values in
// the messages all come through here.
QString TZakenmagazijnClient::Setting(const char* Name)
{
    return FData.Ini().InstellingByName(FData.Db(), QString::fromLatin1(Name), FHuidigGebied);
}

QString TZakenmagazijnClient::DatumTekst(TDateTime Datum) const
{
    return FormatDateTime(FDateTimeFormat, Datum);
}

// Takes the first three characters when a dot follows directly: ABC.2024.001 gives ABC, while
// ABCD.1 does not match. Without a match the code is emptied and the result is false.
bool TZakenmagazijnClient::GetZaaktypeCode(const QString& Zaaknummer, QString& ZaaktypeCode)
{
    static const QRegularExpression code(QStringLiteral("^(...)\\."));
    const QRegularExpressionMatch m = code.match(Zaaknummer);
    ZaaktypeCode = m.hasMatch() ? m.captured(1) : QString();
    return m.hasMatch();
}

// The development server offers the same service under another path. It is recognised by comparing
// the two settings as exact text, so a difference in case or a trailing slash selects the ordinary
// path.
QString TZakenmagazijnClient::ServiceAdres()
{
    FServerAdres = Setting("zakenmagazijn_server_adres_base");
    const bool ontwikkel = FServerAdres == Setting("zakenmagazijn_ontwikkel_adres");
    return FServerAdres +
           (ontwikkel ? QStringLiteral("/ZakenmagazijnManager") : QStringLiteral("/ZakenmagazijnService"));
}

// Makes the same choice as ServiceAdres, but for the service that hands out numbers. Both
// overwrite FServerAdres, which thus holds the base address last used.
QString TZakenmagazijnClient::ZaaknummerAdres()
{
    FServerAdres = Setting("zakenmagazijn_server_adres_base");
    const bool ontwikkel = FServerAdres == Setting("zakenmagazijn_ontwikkel_adres");
    return FServerAdres + (ontwikkel ? QStringLiteral("/Zaaknummer") : QStringLiteral("/ZaaknummerService"));
}

// Puts request, case and first status in one Multiple message. Zaaknummer ties them together: it
// serves as the identification of the request as well as of the case, and the status refers to it.
// Today's date comes in as a parameter and is used for both the submission and the start date.
QString TZakenmagazijnClient::RegistratieBericht(const QString& Zaaknummer, const QString& Zaaktypecode,
                                                 const QString& Bin, const QString& Bsn,
                                                 const QString& ZaaktypeOmschrijving,
                                                 TDateTime EinddatumGepland, TDateTime Vandaag)
{
    // Escaped here because the namespace ends up in an attribute, which TBericht writes unescaped.
    const QString ns = XMLEscape(Setting("zakenmagazijn_namespace_statusworkflow"));
    const QString vandaag = DatumTekst(Vandaag);
    TBericht b;
    OpenEnvelope(b, QStringLiteral("multiplerequest"));
    b.Open(QStringLiteral("Multiple"), QStringLiteral("xmlns=\"%1\"").arg(ns));
    b.Open(QStringLiteral("Verzoek"));
    Subject(b, Bin, Bsn);
    b.Leaf(QStringLiteral("DatumIndiening"), vandaag);
    b.Nil(QStringLiteral("DatumAfgehandeld"));
    b.Leaf(QStringLiteral("Verzoekidentificatie"), Zaaknummer);
    b.Leaf(QStringLiteral("VerzoekOmschrijving"), ZaaktypeOmschrijving);
    b.Leaf(QStringLiteral("Oge_id"), QStringLiteral("0"));
    b.Close();
    b.Open(QStringLiteral("Zaak"));
    b.Open(QStringLiteral("Zaak_verantwoordelijke_oeh"));
    b.Leaf(QStringLiteral("oeh_id"), Setting("zakenmagazijn_oeh_id"));
    b.Leaf(QStringLiteral("oeh_naam"), Setting("zakenmagazijn_oeh_naam"));
    b.Close();
    b.Leaf(QStringLiteral("Zaakidentificatie"), Zaaknummer);
    b.Leaf(QStringLiteral("Startdatum"), vandaag);
    b.Leaf(QStringLiteral("Zaaktypecode"), Zaaktypecode);
    b.Leaf(QStringLiteral("Zaaktypeomschrijving"), ZaaktypeOmschrijving);
    b.Nil(QStringLiteral("Einddatum"));
    // Date 0 means that no end is planned; the element is then left out, whereas the actual end
    // date above is sent as nil.
    if (EinddatumGepland != 0)
        b.Leaf(QStringLiteral("Einddatumgepland"), DatumTekst(EinddatumGepland));
    b.Leaf(QStringLiteral("Verzoekidentificatie"), Zaaknummer);
    b.Leaf(QStringLiteral("Oge_id"), QStringLiteral("0"));
    b.Close();
    b.Open(QStringLiteral("Status"));
    b.Leaf(QStringLiteral("Zaakidentificatie"), Zaaknummer);
    // A new case starts as received, with the same code and description UpdateBericht uses for ON.
    b.Leaf(QStringLiteral("Statuscode"), QStringLiteral("ON"));
    b.Leaf(QStringLiteral("Statusomschrijving"), QStringLiteral("Ontvangen"));
    b.Leaf(QStringLiteral("Oge_id"), QStringLiteral("0"));
    b.Close();
    b.Close();
    CloseEnvelope(b);
    return b.Text();
}

// Writes a case update followed by a status, both for the same case number. The status code also
// decides what Datum means.
QString TZakenmagazijnClient::UpdateBericht(const QString& Zaaknummer, const QString& Statuscode,
                                            TDateTime Datum)
{
    const QString ns = XMLEscape(Setting("zakenmagazijn_namespace_statusworkflow"));
    TBericht b;
    OpenEnvelope(b, QStringLiteral("multiplerequest"));
    b.Open(QStringLiteral("Multiple"), QStringLiteral("xmlns=\"%1\"").arg(ns));
    b.Open(QStringLiteral("ZaakUpdate"));
    b.Leaf(QStringLiteral("Zaakidentificatie"), Zaaknummer);
    b.Open(QStringLiteral("Zaak_verantwoordelijke_oeh"));
    b.Leaf(QStringLiteral("oeh_id"), Setting("zakenmagazijn_oeh_id"));
    b.Leaf(QStringLiteral("oeh_naam"), Setting("zakenmagazijn_oeh_naam"));
    b.Close();
    // With AF the date is the actual end of the case; with any other code, such as ACC, it is the
    // planned end.
    b.Leaf(Statuscode == QLatin1String("AF") ? QStringLiteral("Einddatum")
                                             : QStringLiteral("Einddatumgepland"),
           DatumTekst(Datum));
    b.Leaf(QStringLiteral("Oge_id"), QStringLiteral("0"));
    b.Close();
    b.Open(QStringLiteral("Status"));
    b.Leaf(QStringLiteral("Zaakidentificatie"), Zaaknummer);
    QString omschrijving;
    if (Statuscode == QLatin1String("ACC"))
        omschrijving = QStringLiteral("In behandeling");
    else if (Statuscode == QLatin1String("ON"))
        omschrijving = QStringLiteral("Ontvangen");
    else if (Statuscode == QLatin1String("AF"))
        omschrijving = QStringLiteral("Afgehandeld");
    // A code other than ACC, ON or AF has no description here. Code and description are then both
    // left out, and the status part holds only the case number and Oge_id.
    if (!omschrijving.isEmpty()) {
        b.Leaf(QStringLiteral("Statuscode"), Statuscode);
        b.Leaf(QStringLiteral("Statusomschrijving"), omschrijving);
    }
    b.Leaf(QStringLiteral("Oge_id"), QStringLiteral("0"));
    b.Close();
    b.Close();
    CloseEnvelope(b);
    return b.Text();
}

// Asks for the details of one case; ZaakBestaat only looks at whether the answer contains a fault.
QString TZakenmagazijnClient::BestaatBericht(const QString& Zaaknummer)
{
    const QString ns = XMLEscape(Setting("zakenmagazijn_namespace_statusworkflow"));
    TBericht b;
    OpenEnvelope(b, QStringLiteral("zaakdetail"));
    b.Open(QStringLiteral("ZaakDetailRequest"), QStringLiteral("xmlns=\"%1\"").arg(ns));
    b.Leaf(QStringLiteral("Identificatie"), Zaaknummer);
    b.Leaf(QStringLiteral("Oge_id"), QStringLiteral("0"));
    b.Close();
    CloseEnvelope(b);
    return b.Text();
}

// Uses the namespace setting of the number service, not the one of the other messages. Year and
// month go out as plain numbers, so March is 3 and not 03.
QString TZakenmagazijnClient::ZaaknummerBericht(const QString& Zaaktype, int Jaartal, int Maand)
{
    const QString ns = XMLEscape(Setting("zakenmagazijn_namespace_zaaknummer"));
    TBericht b;
    OpenEnvelope(b, QStringLiteral("nieuwZaaknummer"));
    b.Open(QStringLiteral("nieuwZaaknummerRequest"), QStringLiteral("xmlns=\"%1\"").arg(ns));
    b.Leaf(QStringLiteral("zaaktype"), Zaaktype);
    b.Leaf(QStringLiteral("jaartal"), QString::number(Jaartal));
    b.Leaf(QStringLiteral("maand"), QString::number(Maand));
    b.Close();
    CloseEnvelope(b);
    return b.Text();
}

// Returns true only for the exact text "operatie succesvol". Any other status text, or an answer
// without a status, raises with the text the service gave.
bool TZakenmagazijnClient::CheckAntwoord(const QString& Antwoord)
{
    const TXmlDocPtr doc = ParseYolXml(Antwoord);
    xmlNodePtr status = SelectFirstNode(doc.get(), QStringLiteral("//*[local-name()='Operatiestatus']"));
    QString fout;
    if (status) {
        const QString tekst = YolNodeText(status);
        if (tekst == QLatin1String("operatie succesvol"))
            return true;
        fout = tekst;
        // The detail is appended to the status, so status X with fault Y raises "X, foutmelding:
        // Y".
        if (xmlNodePtr f = SelectFirstNode(doc.get(), QStringLiteral("//*[local-name()='Operatiefout']")))
            fout += QStringLiteral(", foutmelding: ") + YolNodeText(f);
    } else {
        // Without a status element, as in a SOAP fault or an answer that does not parse, the whole
        // answer becomes the error text. It is never empty, so this branch always ends in the
        // exception.
        fout = QStringLiteral("Foutmelding: ") + Antwoord;
    }
    if (!fout.isEmpty())
        throw Exception(fout);
    // Reached only when the status element is empty and there is no Operatiefout element, so there
    // is no text to raise with. Callers must still handle false.
    return false;
}

// Gives true or raises, never false. The number's format is checked before anything is sent,
// because the case type code in the message is cut from it.
bool TZakenmagazijnClient::CreeerZaak(const QString& Zaaknummer, const QString& Bin, const QString& Bsn,
                                      const QString& ZaaktypeOmschrijving, TDateTime EinddatumGepland)
{
    QString code;
    if (!GetZaaktypeCode(Zaaknummer, code))
        throw Exception(
            Format(QStringLiteral("Zaakidentificatie (%s) heeft onverwacht formaat."), Zaaknummer));
    Log().AddLog(ltDebug, QStringLiteral("Fabriceer request."));
    const QString bericht =
        RegistratieBericht(Zaaknummer, code, Bin, Bsn, ZaaktypeOmschrijving, EinddatumGepland, Date());
    TSoapSendOptions options;
    // Set for the calls that make something new at the other side, here and in NieuwZaaknummer;
    // ZaakBestaat and UpdateZaak send with the default options.
    options.CreatesSomething = true;
    const QString antwoord = TQorSoapClient::SimplySendRequest(
        ServiceAdres(), QStringLiteral("multiplerequest"), bericht, options);
    // Turns the one false CheckAntwoord can give, for an empty status, into an exception that
    // names the case.
    if (!CheckAntwoord(antwoord))
        throw Exception(
            Format(QStringLiteral("Registratie zaak %s in zakenmagazijn is niet gelukt."), Zaaknummer));
    return true;
}

QString TZakenmagazijnClient::NieuwZaaknummer(const QString& Zaaktype, int Jaartal, int Maand)
{
    TSoapSendOptions options;
    options.CreatesSomething = true; // every request draws a number
    const QString antwoord =
        TQorSoapClient::SimplySendRequest(ZaaknummerAdres(), QStringLiteral("nieuwZaaknummer"),
                                          ZaaknummerBericht(Zaaktype, Jaartal, Maand), options);
    QString nummer;
    // An answer that is not well-formed or lacks this element leaves the number empty without
    // raising, so the caller has to check for an empty result.
    GetNodeText(antwoord, QStringLiteral("zaaknummerResponse"), nummer);
    return nummer;
}

// Concludes that the case exists from the absence of a fault. Only the service's own "not found"
// text counts as a no; other faults raise.
bool TZakenmagazijnClient::ZaakBestaat(const QString& Zaaknummer)
{
    Log().AddLog(ltDebug,
                 Format(QStringLiteral("TZakenmagazijnClient.ZaakBestaat(const Zaaknummer: %s): Boolean;"),
                        Zaaknummer));
    const QString antwoord = TQorSoapClient::SimplySendRequest(ServiceAdres(), QStringLiteral("zaakdetail"),
                                                               BestaatBericht(Zaaknummer));
    const TXmlDocPtr doc = ParseYolXml(antwoord);
    bool bestaat = true;
    if (xmlNodePtr fault = SelectFirstNode(doc.get(), QStringLiteral("//*[local-name()='faultstring']"))) {
        // The comparison is exact and includes the number asked for: for ABC.2024.001 the fault
        // must read "Zaak met identificatie ABC.2024.001 niet gevonden". A change of wording at
        // the service would make every missing case raise.
        if (YolNodeText(fault) !=
            Format(QStringLiteral("Zaak met identificatie %s niet gevonden"), Zaaknummer))
            throw Exception(Format(QStringLiteral("ZakenMagazijn retourneert onverwachte foutmelding in "
                                                  "ZaakBestaat(%s): %s"),
                                   Zaaknummer, antwoord));
        bestaat = false;
    }
    Log().AddLog(ltDebug,
                 Format(QStringLiteral("TZakenmagazijnClient.ZaakBestaat(const Zaaknummer: %s): %s;"),
                        Zaaknummer, BoolToTrueFalse(bestaat)));
    return bestaat;
}

// Translates the internal case id to the external number, under which the Zakenmagazijn knows the
// case.
bool TZakenmagazijnClient::UpdateZaak(int ZaakID, const QString& Statuscode, TDateTime EinddatumGepland)
{
    return UpdateZaak(FData.GetExternZaakIDByZaakID(ZaakID), Statuscode, EinddatumGepland);
}

bool TZakenmagazijnClient::UpdateZaak(const QString& ExternZaakID, const QString& Statuscode,
                                      TDateTime EinddatumGepland)
{
    // A case the Zakenmagazijn does not know is skipped and reported as true, so true does not
    // prove that an update was sent. The check costs an extra request for each update.
    if (!ZaakBestaat(ExternZaakID))
        return true;
    Log().AddLog(ltDebug, QStringLiteral("Fabriceer request."));
    const QString antwoord =
        TQorSoapClient::SimplySendRequest(ServiceAdres(), QStringLiteral("multiplerequest"),
                                          UpdateBericht(ExternZaakID, Statuscode, EinddatumGepland));
    return CheckAntwoord(antwoord);
}

bool TZakenmagazijnClient::SluitZaak(int ZaakID, TDateTime Einddatum)
{
    // Closing is an update with status AF, which makes UpdateBericht send the date as the actual
    // end date.
    return UpdateZaak(FData.GetExternZaakIDByZaakID(ZaakID), QStringLiteral("AF"), Einddatum);
}

// The reference is good until the client is installed again or removed, so fetch it anew for each
// use instead of keeping it.
TZakenmagazijnClient& ZakenmagazijnClient()
{
    QorAssert(gInstance != nullptr, QStringLiteral("Zakenmagazijnclient niet aangemaakt."));
    return *gInstance;
}

void InstallZakenmagazijnClient(TmodDataParent& Data)
{
    // The client is made for area 1, and its settings are looked up for that area. Installing
    // again replaces the earlier instance in both places.
    gInstance = std::make_shared<TZakenmagazijnClient>(Data, 1);
    CouplingServices().Zakenmagazijn = gInstance;
}

void RemoveZakenmagazijnClient()
{
    // Restores the base service only if the slot still holds this client, so a service that was
    // put there later stays. The slot gets an object rather than null. The comparison needs
    // gInstance, so the reset comes last.
    if (gInstance && CouplingServices().Zakenmagazijn == gInstance)
        CouplingServices().Zakenmagazijn = std::make_shared<TZakenmagazijnDienst>();
    gInstance.reset();
}
