/*
 * Looks up one person in the municipal register and owns the three module objects the program
 * shares. GetPersoon pads the number, lets SynchroneVraag ask through the broker or straight at
 * the register, and turns to GbaVVraag only when the answer is the empty person record, the area
 * has GBA-V switched on and no confirmed subscription exists. PersoonVerzoek and SettingsRecord
 * build the two texts the broker receives. InstallStUFbgKoppeling must run before the accessors
 * are used, and the data module given to it must outlive the modules, since two of them keep a
 * reference to it.
 */
#include "desk/couplings/clients/uStUFbgKoppeling.h"

#include "common/Exception.h"
#include "common/dmYOLIniFile.h"
#include "common/qorlib.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "desk/couplings/clients/uGbaClient.h"
#include "desk/couplings/clients/uGbaVClient.h"
#include "desk/couplings/clients/uStUFbgRecords.h"
#include "desk/couplings/clients/uStUFbgVSKoppeling.h"
#include "desk/couplings/clients/uYolXmlLib.h"
#include "domain/dmDataParent.h"

#include <QDir>

namespace {

void Debug(const QString& Line)
{
    Log().AddLog(ltDebug, Line);
}

// A reply of the broker that is no person record (empty, or another document) would pass
// for a found person.
bool IsPersoonRecord(const QString& Record)
{
    const TXmlDocPtr doc = ParseYolXml(Record);
    const xmlNodePtr root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    return root && xmlStrEqual(root->name, reinterpret_cast<const xmlChar*>("person"));
}

// Shared because CouplingServices() holds the same object as its StUFbg service; the other two
// modules have this file as their single owner.
std::shared_ptr<TmodStUFbgKoppeling> gKoppeling;
std::unique_ptr<TmodStUFbgVSKoppeling> gVSKoppeling;
std::unique_ptr<TmodStUFbgEDIKoppeling> gEDIKoppeling;

} // namespace

TmodStUFbgKoppeling::TmodStUFbgKoppeling(TmodDataParent& Data) : FData(Data) {}

QString TmodStUFbgKoppeling::Setting(const char* Name, int Gebied)
{
    return FData.Ini().InstellingByName(FData.Db(), QString::fromLatin1(Name), Gebied);
}

// Fields without a value go along as empty elements, so the list and its order are the same for
// every request. The number appears twice: padded to nine characters in sofinummer and as given in
// sleutelVerzendend. SynchroneVraag passes a key that is already padded, which makes the two equal
// there.
QString TmodStUFbgKoppeling::PersoonVerzoek(const QString& Sleutel, const QString& SleutelGBA) const
{
    TPersoonVelden velden;
    for (const char* veld : {"geboortedatum", "geboorteland", "geboorteplaats", "geslacht", "geslachtsnaam"})
        velden.append({QString::fromLatin1(veld), QString()});
    velden.append({QStringLiteral("sofinummer"), RegisterSleutel(Sleutel)});
    for (const char* veld :
         {"telefoonnummer", "voornamen", "tussenvoegsel", "huisletter", "huisnummer", "straatnaam",
          "postcode", "woonplaatsnaam", "indicatiegeheim", "datumvertrekuitnederland"})
        velden.append({QString::fromLatin1(veld), QString()});
    velden.append({QStringLiteral("sleutelVerzendend"), Sleutel});
    velden.append({QStringLiteral("sleutelOntvangend"), SleutelGBA});
    return PersoonRecord(velden);
}

QString TmodStUFbgKoppeling::SettingsRecord(const QString& Mode, int Gebied)
{
    // A Mode other than this exact text gets the synchronous server address and the ordinary
    // receiving application.
    const bool asynchroon = Mode == QLatin1String("asynchroon");
    const QString leverancier = Setting("gba_leverancier_brs", Gebied);
    QString logpath = Setting("log_directory", Gebied);
    if (logpath.isEmpty())
        logpath = QDir::homePath();
    if (!logpath.endsWith(u'/'))
        logpath += u'/';
    // The dots go here and one zero is put in front further down: a setting "2.04" becomes "204"
    // and is sent as "0204", while "02.04" would give "00204".
    QString versie = Setting("gba_versie_stufbg", Gebied);
    versie.remove(u'.');
    const TPersoonVelden velden{
        {QStringLiteral("serveraddress"),
         Setting(asynchroon ? "gba_server_adres_asynchroon" : "gba_server_adres_synchroon", Gebied)},
        {QStringLiteral("sendingadministration"), Setting("gba_zender_administratie", Gebied)},
        {QStringLiteral("sendingapplication"), Setting("gba_zender_applicatie", Gebied)},
        {QStringLiteral("sendingorganisation"), Setting("gba_zender_organisatie", Gebied)},
        {QStringLiteral("sendinguser"), Setting("gba_zender_gebruiker", Gebied)},
        {QStringLiteral("receivingadministration"), Setting("gba_ontvanger_administratie", Gebied)},
        {QStringLiteral("receivingapplication"),
         Setting(leverancier == QLatin1String("GetronicsPinkRoccade") && asynchroon
                     ? "gba_ontvanger_applicatie_asynchroon"
                     : "gba_ontvanger_applicatie",
                 Gebied)},
        {QStringLiteral("receivingorganisation"), Setting("gba_ontvanger_organisatie", Gebied)},
        {QStringLiteral("receivinguser"), Setting("gba_ontvanger_gebruiker", Gebied)},
        {QStringLiteral("dolog"), BoolToTrueFalse(Log().LogTypes().Contains(ltDebug))},
        {QStringLiteral("logpath"), logpath},
        {QStringLiteral("refnumber"), NieuwReferentienummer(FData, Gebied)},
        {QStringLiteral("soapversion"), Setting("gba_versie_soap", Gebied)},
        {QStringLiteral("stufbgversion"), u'0' + versie},
        {QStringLiteral("usessl"), Setting("gba_gebruikt_ssl", Gebied)},
        {QStringLiteral("leverancier"), leverancier},
        {QStringLiteral("certificateThumbprint"), Setting("gba_vingerafdruk_certificaat_yol", Gebied)},
    };
    // PersoonRecord does the escaping and only its outer tags are swapped. This relies on its text
    // starting with exactly "<person>" and ending in "</person>", as the lengths of those literals
    // decide what is cut.
    QString record = PersoonRecord(velden);
    // The same form as the person record, under its own name.
    record.replace(0, int(qstrlen("<person>")), QStringLiteral("<settings>"));
    record.chop(int(qstrlen("</person>")));
    return record + QStringLiteral("</settings>");
}

// Persoon serves both directions: it holds the request first and the answer afterwards. A failure
// reported as text ends in false with Error filled; an exception passes through to GetPersoon.
bool TmodStUFbgKoppeling::SynchroneVraag(const QString& Sleutel, int Gebied, QString& Persoon, QString& Error)
{
    Persoon = PersoonVerzoek(Sleutel, QString());
    Debug(QStringLiteral("Verzoek: ") + Persoon);
    const QString settings = SettingsRecord(QStringLiteral("synchroon"), Gebied);
    Debug(QStringLiteral("Settings: ") + settings);
    QString fout;
    if (Setting("gba_leverancier_brs", Gebied) != QLatin1String("Centric")) {
        dmStUFbgVSKoppeling().GetPersonInformation(Gebied, Persoon, settings, fout);
        // "<person/>" passes this check as well, since only the name of the root element counts;
        // GetPersoon decides what an empty record means.
        if (fout.isEmpty() && !IsPersoonRecord(Persoon))
            fout = QStringLiteral("Het antwoord bevat geen persoon.");
    } else {
        TGbaClient client(FData, Gebied);
        client.GetPersoon(Sleutel, Persoon, fout);
    }
    if (fout.isEmpty()) {
        Debug(QStringLiteral("Antwoord: ") + Persoon);
        return true;
    }
    // Matched on the full text: the register not knowing the number gets a message of its own, and
    // any other failure text is quoted in a general one.
    if (fout == QLatin1String(BrokerNietGevonden)) {
        Error = Format(QStringLiteral("Persoon met BSNummer '%s' niet gevonden"), Sleutel);
        Debug(QStringLiteral("Geen antwoord: ") + Error);
    } else {
        Error = Format(QStringLiteral("De GBA koppeling geeft een foutmelding: '%s'"), fout);
        Debug(QStringLiteral("Foutmelding: ") + Error);
    }
    return false;
}

bool TmodStUFbgKoppeling::GbaVVraag(const QString& Sleutel, int Gebied, QString& Persoon, QString& Error)
{
    TGbaVClient client(FData, Gebied);
    return client.GetPersoon(Sleutel, Persoon, Error);
}

// Nobody found can arrive in two shapes. The broker's failure text ends as false with a message,
// whereas the record "<person/>" can lead on to GBA-V. For example, "12345678" is asked as
// "012345678"; if the answer is "<person/>", the setting is "ja" and the subscription is
// unconfirmed, GBA-V is asked with the same nine characters.
bool TmodStUFbgKoppeling::GetPersoon(const QString& BSN, int Gebied, QString& Persoon, QString& Error)
{
    Persoon.clear();
    Error.clear();
    const QString sleutel = RegisterSleutel(BSN);
    bool gelukt = false;
    try {
        gelukt = SynchroneVraag(sleutel, Gebied, Persoon, Error);
    } catch (...) {
        Persoon.clear(); // it held the request; a failed call leaves no record behind
        throw;
    }
    if (!gelukt)
        return false;
    if (Persoon != QLatin1String(LegePersoon))
        return true;
    if (Setting("gba_koppeling_gba-v", Gebied) != QLatin1String("ja"))
        return true;
    bool bevestigd = false;
    // No row, several rows or an unconfirmed row let the GBA-V question go ahead; a single
    // confirmed row stops it.
    if (HeeftAbonnement(sleutel, bevestigd) && bevestigd) {
        Error =
            QStringLiteral("Persoon moet uit GBA-V opgehaald worden, maar heeft al een afnemerindicatie.");
        return false;
    }
    Persoon.clear();
    Error.clear();
    return GbaVVraag(sleutel, Gebied, Persoon, Error);
}

bool TmodStUFbgKoppeling::HeeftAbonnement(const QString& BSN, bool& Bevestigd)
{
    Bevestigd = false;
    // Padding leaves a key of nine characters unchanged, so callers may pass the number with or
    // without its leading zeros. Rows stored under a shorter key are not matched.
    TQueryHandle q = FData.Db().OpenQuery(
        QStringLiteral("SELECT ABONNEMENTBEVESTIGD FROM STUFBGPERSOON WHERE SLEUTELYOL = :sleutel"),
        {{QStringLiteral("sleutel"), RegisterSleutel(BSN)}});
    // Two rows for one key count as no subscription, with Bevestigd still false.
    if (q->RecordCount() != 1)
        return false;
    Bevestigd = !q->Value(0).isNull() && q->Value(0).toInt() == 1;
    return true;
}

TmodStUFbgKoppeling& dmStUFbgKoppeling()
{
    // The reference returned is valid until RemoveStUFbgKoppeling runs, so callers should not keep
    // it beyond that.
    QorAssert(gKoppeling != nullptr, QStringLiteral("StUFbg-koppeling niet aangemaakt."));
    return *gKoppeling;
}

TmodStUFbgVSKoppeling& dmStUFbgVSKoppeling()
{
    QorAssert(gVSKoppeling != nullptr, QStringLiteral("StUFbgVS-koppeling niet aangemaakt."));
    return *gVSKoppeling;
}

TmodStUFbgEDIKoppeling& dmStUFbgEDIKoppeling()
{
    QorAssert(gEDIKoppeling != nullptr, QStringLiteral("StUFbgEDI-koppeling niet aangemaakt."));
    return *gEDIKoppeling;
}

void InstallStUFbgKoppeling(TmodDataParent& Data)
{
    // A second install first takes the earlier modules down, so none of them keeps referring to
    // the previous data module.
    RemoveStUFbgKoppeling();
    gKoppeling = std::make_shared<TmodStUFbgKoppeling>(Data);
    gVSKoppeling = std::make_unique<TmodStUFbgVSKoppeling>(Data);
    gEDIKoppeling = std::make_unique<TmodStUFbgEDIKoppeling>();
    // Registered last, so the service becomes reachable when the broker module it calls already
    // exists.
    CouplingServices().StUFbg = gKoppeling;
}

void RemoveStUFbgKoppeling()
{
    // The service is replaced only if it is still this object; one that was put there by other
    // code stays in place.
    if (gKoppeling && CouplingServices().StUFbg == gKoppeling)
        CouplingServices().StUFbg = std::make_shared<TStUFbgDienst>();
    gKoppeling.reset();
    gVSKoppeling.reset();
    gEDIKoppeling.reset();
}
