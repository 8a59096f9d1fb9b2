// The person lookup against stand-ins of the register, GBA-V and the broker on both backends:
// the road, the StUF-BG and GBA-V messages and answers, the broker records, bad answers.
#include "common/Clock.h"
#include "common/Exception.h"
#include "desk/couplings/clients/uGbaClient.h"
#include "desk/couplings/clients/uGbaVClient.h"
#include "desk/couplings/clients/uStUFbgKoppeling.h"
#include "desk/couplings/clients/uStUFbgRecords.h"
#include "desk/couplings/clients/uStUFbgVSKoppeling.h"
#include "desk/couplings/clients/uYolXmlLib.h"
#include "domain/dmDataParent.h"
#include "tests/desk/couplings/CouplingTestSupport.h"
#include "tests/desk/couplings/StUFbgTestSupport.h"
#include "tests/support/TestFixture.h"
#include "tests/support/TestHttpServer.h"

#include <QDir>
#include <QMap>
#include <QMutex>
#include <functional>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

using namespace testsupport;

namespace {

// A person with two addresses that differ in each part: the correspondence address in PRSADRCOR
// (Postbus 100, 3011AA) and the other one in PRSADRVBL (Coolsingel 40 A bis, 3012BB). That lets a
// test see which of them was read. The StUF and xsi prefixes are used but not declared here, so
// the fragment has to be placed in an envelope that binds them. Tests cut and replace parts by
// searching for literal tags, so keep PRSADRCOR directly before PRSADRVBL.
const QByteArray PrsJan =
    "<PRS soortEntiteit=\"F\" StUF:sleutelVerzendend=\"REG-77\"><bsn-nummer>012345678</bsn-nummer>"
    "<voornamen>Jan Pieter</voornamen><voorletters>J.P.</voorletters>"
    "<voorvoegselGeslachtsnaam>de</voorvoegselGeslachtsnaam><geslachtsnaam>Vries</geslachtsnaam>"
    "<geboortedatum>19700101</geboortedatum><geboorteplaats>0599</geboorteplaats>"
    "<codeGeboorteland>6030</codeGeboorteland><geslachtsaanduiding>M</geslachtsaanduiding>"
    "<datumOverlijden xsi:nil=\"true\"/><indicatieGeheim>0</indicatieGeheim>"
    "<datumVertrekUitNederland></datumVertrekUitNederland>"
    "<PRSADRCOR soortEntiteit=\"R\"><ADR soortEntiteit=\"F\"><postcode>3011AA</postcode>"
    "<woonplaatsnaam>Rotterdam</woonplaatsnaam><straatnaam>Postbus</straatnaam><huisnummer>100</huisnummer>"
    "</ADR></PRSADRCOR>"
    "<PRSADRVBL soortEntiteit=\"R\"><ADR soortEntiteit=\"F\"><postcode>3012BB</postcode>"
    "<woonplaatsnaam>Rotterdam</woonplaatsnaam><straatnaam>Coolsingel</straatnaam><huisnummer>40</huisnummer>"
    "<huisletter>A</huisletter><huisnummertoevoeging>bis</huisnummertoevoeging></ADR></PRSADRVBL></PRS>";

// The rules that the register's schema sets for the messages it receives, each an XPath test
// that must hold; the names of the rules that a message breaks.
QStringList GebrokenStUFRegels(const QByteArray& Body)
{
    // The custom deleter hands the document back to libxml2 on each way out of the function.
    // XML_PARSE_NONET keeps the parser from fetching anything over the network.
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        xmlReadMemory(Body.constData(), int(Body.size()), nullptr, nullptr, XML_PARSE_NONET), xmlFreeDoc);
    // A null document means that parsing failed. It is reported as a broken rule of its own,
    // because no XPath test can run without a document.
    if (!doc)
        return {QStringLiteral("well-formed XML")};
    // The context points into the document and does not own it. Declared after the document, it is
    // destroyed before it.
    std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContextPtr)> ctx(xmlXPathNewContext(doc.get()),
                                                                       xmlXPathFreeContext);
    // XPath 1.0 has no default namespace, so each name in the rules needs a prefix. These prefixes
    // belong to the rules alone: a message may use others or none, as long as the URIs are equal.
    for (const auto& [prefix, uri] : std::initializer_list<std::pair<const char*, const char*>>{
             {"env", "http://schemas.xmlsoap.org/soap/envelope/"},
             {"stuf", "http://www.egem.nl/StUF/StUF0204"},
             {"bg", "http://www.egem.nl/StUF/sector/bg/0204"}})
        xmlXPathRegisterNs(ctx.get(), reinterpret_cast<const xmlChar*>(prefix),
                           reinterpret_cast<const xmlChar*>(uri));
    // Matches a question as well as a notification, so that the general rules below are written
    // once and hold for both kinds.
    const char* const bericht =
        "/env:Envelope/env:Body/*[self::bg:vraagBericht or self::bg:kennisgevingsBericht]";
    const QString sg = QString::fromLatin1(bericht) + QStringLiteral("/stuf:stuurgegevens");
    // Each pair is a rule name and an XPath test, with %1 filled in wherever it occurs. Comparing
    // a missing element with != '' gives false, so such a test fails on an absent element as well
    // as on an empty one. The not(...) form catches a missing attribute too: not(@soortEntiteit =
    // 'F') is true without the attribute. Rules of the form "not(message) or ..." hold for the
    // other kind of message, so the counting rules have to prove that there is a message and a PRS
    // at all.
    const QList<QPair<const char*, QString>> regels = {
        {"root is the SOAP envelope", QStringLiteral("count(/env:Envelope) = 1")},
        {"one StUF-BG message in the body",
         QStringLiteral("count(/env:Envelope/env:Body/*) = 1 and count(%1) = 1").arg(QLatin1String(bericht))},
        {"control block with its required elements",
         QStringLiteral(
             "%1/stuf:berichtsoort != '' and %1/stuf:entiteittype = 'PRS' and %1/stuf:sectormodel = "
             "'BG' and %1/stuf:versieStUF = '0204' and %1/stuf:versieSectormodel = '0204' and "
             "%1/stuf:zender/stuf:applicatie != '' and %1/stuf:ontvanger/stuf:applicatie != '' and "
             "%1/stuf:referentienummer != '' and string-length(%1/stuf:tijdstipBericht) = 16")
             .arg(sg)},
        {"administratie of at most one character",
         QStringLiteral("not(%1/*/stuf:administratie[string-length(.) > 1])").arg(sg)},
        {"a question is an Lv01 with vraag",
         QStringLiteral("not(/env:Envelope/env:Body/bg:vraagBericht) or (%1/stuf:berichtsoort = 'Lv01' and "
                        "%1/stuf:vraag)")
             .arg(QStringLiteral("/env:Envelope/env:Body/bg:vraagBericht/stuf:stuurgegevens"))},
        {"a notification is an Lk01 with mutatiesoort and indicatorOvername",
         QStringLiteral(
             "not(/env:Envelope/env:Body/bg:kennisgevingsBericht) or (%1/stuf:berichtsoort = 'Lk01' "
             "and %1/stuf:kennisgeving/stuf:mutatiesoort != '' and "
             "%1/stuf:kennisgeving/stuf:indicatorOvername != '')")
             .arg(QStringLiteral("/env:Envelope/env:Body/bg:kennisgevingsBericht/stuf:stuurgegevens"))},
        {"a body with a PRS", QStringLiteral("count(%1/bg:body/bg:PRS) > 0").arg(QLatin1String(bericht))},
        {"soortEntiteit F on every PRS", QStringLiteral("not(//bg:PRS[not(@soortEntiteit = 'F')])")},
        {"soortEntiteit R on every relation",
         QStringLiteral("not(//bg:*[starts-with(local-name(), 'PRSADR')][not(@soortEntiteit = 'R')])")},
        {"soortEntiteit F on every ADR", QStringLiteral("not(//bg:ADR[not(@soortEntiteit = 'F')])")},
        {"the sender's key on every notified PRS",
         QStringLiteral("not(/env:Envelope/env:Body/bg:kennisgevingsBericht/bg:body/bg:PRS[not(@stuf:"
                        "sleutelVerzendend != '')])")},
    };
    // Collects all broken rules instead of stopping at the first, so that one failed test run
    // shows the full list.
    QStringList gebroken;
    for (const auto& [naam, test] : regels) {
        // The temporary UTF-8 buffer lives until the end of this full expression, which is long
        // enough for the evaluation; a pointer to it kept for later would dangle.
        std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObjectPtr)> r(
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(test.toUtf8().constData()), ctx.get()),
            xmlXPathFreeObject);
        // A null result means that the expression could not be evaluated, for instance through a
        // typing error or an unregistered prefix. It counts as broken, so that a faulty rule
        // cannot pass silently.
        if (!r || !xmlXPathCastToBoolean(r.get()))
            gebroken << QString::fromLatin1(naam);
    }
    return gebroken;
}

// The GBA-V answer: result and categories as (category, [(number, value)]).
QByteArray GbaVAntwoord(const QByteArray& Resultaat,
                        const QList<QPair<int, QList<QPair<int, QByteArray>>>>& Cats)
{
    // Each category becomes a stack of its own with one occurrence. The values go in unescaped, so
    // they must already be valid XML text. Without categories the answer still holds one empty
    // item under persoonslijsten.
    QByteArray c;
    for (const auto& [cat, elementen] : Cats) {
        c += "<categoriestapels><item><categorievoorkomens><item><categorienummer>" +
             QByteArray::number(cat) + "</categorienummer><elementen>";
        for (const auto& [nr, waarde] : elementen)
            c +=
                "<item><nummer>" + QByteArray::number(nr) + "</nummer><waarde>" + waarde + "</waarde></item>";
        c += "</elementen></item></categorievoorkomens></item></categoriestapels>";
    }
    // The result block goes in as given. An empty one leaves the element out altogether, which is
    // how the "no resultaat" case is made.
    return "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
           "<vraagResponse xmlns=\"http://www.bprbzk.nl/GBA/LRDPlus/version1.1\"><vraagReturn>" +
           Resultaat + "<persoonslijsten><item>" + c +
           "</item></persoonslijsten></vraagReturn></vraagResponse></soap:Body></soap:Envelope>";
}

QByteArray Resultaat(const QByteArray& Code, const QByteArray& Omschrijving)
{
    // The letter is fixed at A and turns up again in the expected error texts. The case without a
    // code writes its own block instead of calling this.
    return "<resultaat><code>" + Code + "</code><letter>A</letter><omschrijving>" + Omschrijving +
           "</omschrijving></resultaat>";
}

// The person that GBA-V returns, in the shape that GbaVAntwoord takes. GbaVAnswers changes copies
// of it by position: [2].second[1] is element 1010 of category 8 and [2].second[5] is element
// 1140. Adding or moving a row before those makes that test change the wrong element. Category 6
// is left out, which the test for a missing death date relies on.
const QList<QPair<int, QList<QPair<int, QByteArray>>>> GbaVPiet = {
    {1,
     {{110, "1234567890"},
      {120, "012345678"},
      {210, "Piet"},
      {230, "van"},
      {240, "Dam"},
      {310, "19800229"},
      {320, "0363"},
      {330, "6030"},
      {410, "M"}}},
    {7, {{7010, "0"}}},
    {8,
     {{910, "0363"},
      {1010, ""},
      {1110, "Dam"},
      {1120, "1"},
      {1130, "A"},
      {1140, ""},
      {1150, "to"},
      {1160, "1012JS"},
      {1320, ""}}},
};

// The broker's record reaches the caller unchanged, so this text is both the reply and the
// expected result in BrokerCallsCarryTheRecords.
const QByteArray BrokerPersoon =
    "<person><sofinummer>012345678</sofinummer><geslachtsnaam>Bakker</geslachtsnaam>"
    "<functieadres>W</functieadres></person>";

// Adds nothing to its base. A type of its own gives these tests their own suite name, which the
// instantiation below refers to.
class StUFbgKoppelingTest : public StUFbgTestBase {};

} // namespace

// Runs each TEST_P of this suite once for each value that AllBackends returns. The plain TESTs
// further down use no fixture and run once.
INSTANTIATE_TEST_SUITE_P(Backends, StUFbgKoppelingTest, ::testing::ValuesIn(AllBackends()),
                         BackendNamePrinter());

// Follows one lookup through its choices. The supplier setting sends it to the register itself or
// to the broker. Only the answer "<person/>", a person not known there, can lead on to GBA-V, and
// then only with that setting on and without a confirmed subscription. An error on the first road
// ends the lookup, also when GBA-V is on.
TEST_P(StUFbgKoppelingTest, RoadOfTheLookup)
{
    // Geen writes no subscription row at all. The other two write a row with the confirmation flag
    // 0 or 1, and of these only the confirmed one blocks the road to GBA-V.
    enum TAbonnement { Geen, Onbevestigd, Bevestigd };
    // A row gives the settings, the reply waiting on each road, the outcome, and how many requests
    // each road must get. The reply of a road that must not be called is left empty; the counters
    // show that nothing went there.
    const struct {
        const char* Name;
        const char* Leverancier;
        bool GbaV;
        TAbonnement Abo;
        QByteArray Register, Broker, GbaVAnswer;
        bool Result;
        const char* Persoon; // a text the record holds, or the whole record "<person/>"
        const char* Error;
        int Brs, BrokerCalls, GbaVCalls;
    } cases[] = {
        {"centric found",
         "Centric",
         false,
         Geen,
         StUFAntwoord(PrsJan),
         {},
         {},
         true,
         "<geslachtsnaam>Vries<",
         "",
         1,
         0,
         0},
        {"broker found",
         "PinkRoccade",
         false,
         Geen,
         {},
         BrokerAntwoord(BrokerPersoon, ""),
         {},
         true,
         "<geslachtsnaam>Bakker<",
         "",
         0,
         1,
         0},
        {"centric unknown, gba-v off",
         "Centric",
         false,
         Geen,
         StUFAntwoord(""),
         {},
         {},
         true,
         "<person/>",
         "",
         1,
         0,
         0},
        {"broker unknown, gba-v off",
         "PinkRoccade",
         false,
         Geen,
         {},
         BrokerAntwoord("<person/>", ""),
         {},
         true,
         "<person/>",
         "",
         0,
         1,
         0},
        {"unknown, gba-v on",
         "Centric",
         true,
         Geen,
         StUFAntwoord(""),
         {},
         GbaVAntwoord(Resultaat("0", "Aantal: 1."), GbaVPiet),
         true,
         "<uitgbav>true</uitgbav>",
         "",
         1,
         0,
         1},
        {"unknown, confirmed subscription",
         "Centric",
         true,
         Bevestigd,
         StUFAntwoord(""),
         {},
         {},
         false,
         "<person/>",
         "Persoon moet uit GBA-V opgehaald worden, maar heeft al een afnemerindicatie.",
         1,
         0,
         0},
        {"unknown, unconfirmed subscription",
         "Centric",
         true,
         Onbevestigd,
         StUFAntwoord(""),
         {},
         GbaVAntwoord(Resultaat("0", "Aantal: 1."), GbaVPiet),
         true,
         "<geslachtsnaam>Dam<",
         "",
         1,
         0,
         1},
        {"gba-v refuses",
         "Centric",
         true,
         Geen,
         StUFAntwoord(""),
         {},
         GbaVAntwoord(Resultaat("0", "Aantal: 0."), {}),
         false,
         "<person/>",
         "Aantal personen uit GBA-V ongelijk aan 1: 0",
         1,
         0,
         1},
        {"broker: not found",
         "PinkRoccade",
         true,
         Geen,
         {},
         BrokerAntwoord("", "parsing done, first answer-object is not ok"),
         {},
         false,
         "",
         "Persoon met BSNummer '012345678' niet gevonden",
         0,
         1,
         0},
        {"centric: no body",
         "Centric",
         true,
         Geen,
         StUFAntwoord("-"),
         {},
         {},
         false,
         "",
         "De GBA koppeling geeft een foutmelding: 'Antwoord bevat geen body.'",
         1,
         0,
         0},
        {"broker: empty message",
         "PinkRoccade",
         true,
         Geen,
         {},
         BrokerAntwoord("", ""),
         {},
         false,
         "",
         "De GBA koppeling geeft een foutmelding: 'Het antwoord bevat geen persoon.'",
         0,
         1,
         0},
        {"centric: truncated answer",
         "Centric",
         false,
         Geen,
         StUFAntwoord(PrsJan).left(300),
         {},
         {},
         false,
         "",
         "De GBA koppeling geeft een foutmelding: 'Antwoord bevat geen body.'",
         1,
         0,
         0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Builds the nine-digit key from the row index: the first row gives 78 and so 012345678,
        // the twelfth gives 89 and so 012345689. The right(2) keeps the key at nine digits when
        // the sum passes 99.
        const QString sleutel = QStringLiteral("0123456") + QString::number(78 + n).right(2);
        ++n;
        // Each case its own 8-digit number, so that subscription rows do not meet.
        const QString bsn = sleutel.mid(1);
        // Settings stay in force from one row to the next, so both are set again for each row,
        // including the "nee".
        SetSetting("gba_leverancier_brs", QString::fromLatin1(c.Leverancier));
        SetSetting("gba_koppeling_gba-v", c.GbaV ? QStringLiteral("ja") : QStringLiteral("nee"));
        // The row is stored under the nine-digit key while the lookup below is given eight digits.
        // The subscription is therefore found only if the lookup pads the number before it
        // searches.
        if (c.Abo != Geen)
            Abonnement(sleutel, c.Abo == Bevestigd ? 1 : 0);
        Answer("/brs", {{200, c.Register}});
        Answer("/broker", {{200, c.Broker}});
        Answer("/gbav", {{200, c.GbaVAnswer}});
        // The requests of earlier rows are still in the list, so the counts are taken beforehand
        // and only the difference is compared.
        const int brs = RequestsTo("/brs").size(), broker = RequestsTo("/broker").size(),
                  gbav = RequestsTo("/gbav").size();
        // Both outputs start with an old text. On success the expected error is empty, so a lookup
        // that does not clear the error of an earlier call fails here.
        QString persoon = QStringLiteral("oud"), fout = QStringLiteral("oud");
        const bool result = dmStUFbgKoppeling().GetPersoon(bsn, 1, persoon, fout);
        EXPECT_EQ(result, c.Result);
        // The empty record is compared as a whole. With a mere search for the text, a longer
        // answer that happens to contain it would pass too.
        if (QByteArray(c.Persoon) == "<person/>") {
            EXPECT_EQ(persoon, QStringLiteral("<person/>"));
        } else {
            // An empty expected text is contained in any string, so the rows with "" say nothing
            // about the record and test only the result, the error and the calls.
            EXPECT_TRUE(persoon.contains(QString::fromLatin1(c.Persoon))) << persoon.toStdString();
        }
        // The table writes its errors with the key of the first row. The replacement puts in the
        // key of the current row, so "broker: not found", the ninth row, expects 012345686. Texts
        // without a key stay as they are.
        QString expectedError = QString::fromLatin1(c.Error);
        expectedError.replace(QStringLiteral("012345678"), sleutel);
        EXPECT_EQ(fout, expectedError);
        EXPECT_EQ(RequestsTo("/brs").size() - brs, c.Brs);
        EXPECT_EQ(RequestsTo("/broker").size() - broker, c.BrokerCalls);
        EXPECT_EQ(RequestsTo("/gbav").size() - gbav, c.GbaVCalls);
        // The 8-digit number went out padded.
        if (c.Brs) {
            // The closing "</" belongs to the test: it pins the end of the number, so that a
            // longer key with the same beginning does not match.
            EXPECT_TRUE(RequestsTo("/brs").last().Body.contains("<bsn-nummer>" + sleutel.toLatin1() + "</"));
        }
        if (c.BrokerCalls) {
            const QString verzoek = BrokerVeld(RequestsTo("/broker").last(), "message");
            // The padded key goes out twice in the broker's question: as the number to search for
            // and as the sender's key.
            EXPECT_TRUE(verzoek.contains(QStringLiteral("<sofinummer>%1</sofinummer>").arg(sleutel)));
            EXPECT_TRUE(
                verzoek.contains(QStringLiteral("<sleutelVerzendend>%1</sleutelVerzendend>").arg(sleutel)));
        }
        if (c.GbaVCalls) {
            EXPECT_TRUE(RequestsTo("/gbav").last().Body.contains("<zoekwaarde>" + sleutel.toLatin1() + "</"));
        }
    }
}

// Tells two kinds of failure apart. When the broker reports a fault or its reply cannot be read,
// the lookup raises an exception, whereas "not found" in the test above comes back as false with
// an error text.
TEST_P(StUFbgKoppelingTest, BrokerFailuresRaiseAndSwitchOffSendsNothing)
{
    // The supplier has to be one that goes through the broker. The setting stays in force to the
    // end of the test, which the lookup with the service switched off needs as well.
    SetSetting("gba_leverancier_brs", QStringLiteral("PinkRoccade"));
    // The last reply declares nested entities: c is ten times b and b ten times a, so one
    // reference would grow to 1000 characters. It has to be refused as XML, with the same message
    // as an empty reply, and not be expanded.
    const struct {
        const char* Name;
        QByteArray Reply;
        const char* Raise;
    } cases[] = {
        {"fault", BrokerAntwoord("", "<fault><msg>Register niet bereikbaar</msg></fault>"),
         "Register niet bereikbaar"},
        {"empty reply", "", "Het antwoord van de QorSoapService is geen XML."},
        {"html", "<html><body><h1>Service Unavailable</h1></body></html>",
         "Het antwoord van de QorSoapService bevat geen ResponseMessage."},
        {"entity bomb",
         "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
         "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
         "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>&c;"
         "</s:Body></s:Envelope>",
         "Het antwoord van de QorSoapService is geen XML."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Answer("/broker", {{200, c.Reply}});
        QString persoon, fout;
        EXPECT_EQ(Raised([&] {
                      dmStUFbgKoppeling().GetPersoon(QStringLiteral("12345678"), 1, persoon, fout);
                  }).toStdString(),
                  c.Raise);
        // The record is still empty after the exception, so a caller that catches it is not left
        // with half a person.
        EXPECT_TRUE(persoon.isEmpty());
    }
    // Counted before the service is switched off. The equal count at the end shows that both calls
    // raise before anything is sent.
    const int before = FServer.RequestCount();
    SetSetting("gba_use_duverurservice", QStringLiteral("nee"));
    QString persoon, fout;
    EXPECT_EQ(Raised([&] { dmStUFbgKoppeling().GetPersoon(QStringLiteral("12345678"), 1, persoon, fout); }),
              QStringLiteral("De StUFbgVSClient wordt niet meer ondersteund. Gebruik de DuveRurService."));
    EXPECT_EQ(Raised([&] {
                  dmStUFbgVSKoppeling().UpdatePersonRegistration(
                      1, QStringLiteral("<person/>"), QStringLiteral("<settings/>"), QStringLiteral("Add"));
              }),
              QStringLiteral("De StUFbgVSClient wordt niet meer ondersteund. Gebruik de DuveRurService."));
    EXPECT_EQ(FServer.RequestCount(), before);
}

TEST_P(StUFbgKoppelingTest, BrokerCallsCarryTheRecords)
{
    // The broker passes the administrations on as they are.
    SetSetting("gba_zender_administratie", QStringLiteral("Vergunningen & Handhaving"));
    SetSetting("gba_ontvanger_administratie", QStringLiteral("Burgerzaken"));
    SetSetting("gba_leverancier_brs", QStringLiteral("GetronicsPinkRoccade"));
    // The version is set with a point and goes out without it: "2.04" must appear as 0204 in the
    // record.
    SetSetting("gba_versie_stufbg", QStringLiteral("2.04"));
    SetSetting("gba_versie_soap", QStringLiteral("1.1"));
    SetSetting("gba_gebruikt_ssl", QStringLiteral("ja"));
    SetSetting("gba_vingerafdruk_certificaat_yol", QStringLiteral("AB:CD"));
    // Set without a slash at the end; the settings record must add one.
    SetSetting("log_directory", QStringLiteral("/var/log/jovik"));
    // The two hosts have separate jobs: this one goes into the XML namespace of the message, the
    // action host into the SOAPAction header. Different names show a mix-up at once.
    SetSetting("gba_duverurservice_namespace_host", QStringLiteral("http://broker.example"));
    SetSetting("gba_duverurservice_action_host", QStringLiteral("http://acties.example"));
    // The replies are used up in order: two for the lookups and one for the subscription change.
    // That last one has neither a message nor an error, which counts as success for a change,
    // while a lookup treats the same reply as an error.
    Answer("/broker", {{200, BrokerAntwoord(BrokerPersoon, "")},
                       {200, BrokerAntwoord(BrokerPersoon, "")},
                       {200, BrokerAntwoord("", "")}});
    QString persoon, fout;
    ASSERT_TRUE(dmStUFbgKoppeling().GetPersoon(QStringLiteral("12345678"), 1, persoon, fout));
    EXPECT_EQ(persoon, QString::fromLatin1(BrokerPersoon));
    ASSERT_TRUE(dmStUFbgKoppeling().GetPersoon(QStringLiteral("12345678"), 1, persoon, fout));
    // A question has the full set of fields in a fixed order, with only the padded number and the
    // sender's key filled in. The comparison is on the whole text, so a field that is moved, added
    // or dropped shows up here.
    const QString verzoek = QStringLiteral(
        "<person><geboortedatum></geboortedatum><geboorteland></geboorteland><geboorteplaats></"
        "geboorteplaats>"
        "<geslacht></geslacht><geslachtsnaam></geslachtsnaam><sofinummer>012345678</sofinummer>"
        "<telefoonnummer></telefoonnummer><voornamen></voornamen><tussenvoegsel></tussenvoegsel>"
        "<huisletter></huisletter><huisnummer></huisnummer><straatnaam></straatnaam><postcode></postcode>"
        "<woonplaatsnaam></woonplaatsnaam><indicatiegeheim></indicatiegeheim>"
        "<datumvertrekuitnederland></datumvertrekuitnederland><sleutelVerzendend>012345678</"
        "sleutelVerzendend>"
        "<sleutelOntvangend></sleutelOntvangend></person>");
    // Builds the expected settings for an address, a receiving application and a reference number.
    // The first arg call fills %1 and %2 together, the second fills the %3 that remains; with Ref
    // 2 the reference becomes 05992. The ampersand is written escaped because the setting itself
    // holds a bare one.
    const auto settings = [&](const char* Server, const char* Ontvanger, int Ref) {
        return QStringLiteral(
                   "<settings><serveraddress>%1</serveraddress><sendingadministration>Vergunningen &amp; "
                   "Handhaving</sendingadministration><sendingapplication>JOVIK</sendingapplication>"
                   "<sendingorganisation>Gemeente</sendingorganisation><sendinguser>jovik</sendinguser>"
                   "<receivingadministration>Burgerzaken</receivingadministration><receivingapplication>%2"
                   "</receivingapplication><receivingorganisation>Gemeente</receivingorganisation>"
                   "<receivinguser>brp</receivinguser><dolog>false</dolog><logpath>/var/log/jovik/</logpath>"
                   "<refnumber>0599%3</refnumber><soapversion>1.1</soapversion><stufbgversion>0204"
                   "</stufbgversion><usessl>ja</usessl><leverancier>GetronicsPinkRoccade</leverancier>"
                   "<certificateThumbprint>AB:CD</certificateThumbprint></settings>")
            .arg(FServer.Url(QString::fromLatin1(Server)), QString::fromLatin1(Ontvanger))
            .arg(Ref);
    };
    const QList<HttpRequest> vragen = RequestsTo("/broker");
    // An ASSERT and not an EXPECT, because the lines below index into the list.
    ASSERT_EQ(vragen.size(), 2);
    EXPECT_EQ(BrokerVeld(vragen[0], "message"), verzoek);
    // Each lookup takes its own reference number.
    EXPECT_EQ(BrokerVeld(vragen[0], "settings"), settings("/brs", "BRP", 1));
    EXPECT_EQ(BrokerVeld(vragen[1], "settings"), settings("/brs", "BRP", 2));
    // The double quotes are part of the header's value and are compared as well.
    EXPECT_EQ(vragen[0].Header("SOAPAction"), "\"http://acties.example/SOAP/DuveRur/GetInformation\"");
    EXPECT_TRUE(vragen[0].Body.contains(
        "<GetInformationMessage xmlns=\"http://broker.example/SOAP/DuveRur/DuveRur\">"));
    // A lookup carries no action element; only the subscription change at the end of this test
    // does.
    EXPECT_FALSE(vragen[0].Body.contains("<action>"));

    // The subscription change: the asynchronous settings and the action.
    const QString abonnement =
        dmStUFbgKoppeling().PersoonVerzoek(QStringLiteral("012345678"), QStringLiteral("REG-77"));
    // The change returns an error text, so an empty string means success. Its settings are made by
    // a separate call that asks for the asynchronous variant.
    EXPECT_TRUE(dmStUFbgVSKoppeling()
                    .UpdatePersonRegistration(
                        1, abonnement, dmStUFbgKoppeling().SettingsRecord(QStringLiteral("asynchroon"), 1),
                        QStringLiteral("Remove"))
                    .isEmpty());
    const HttpRequest update = RequestsTo("/broker").last();
    // The change sends the same record as the question, now with the register's key REG-77 as the
    // receiver's key. The expected text is edited in a copy, since replace works in place.
    EXPECT_EQ(BrokerVeld(update, "message"),
              QString(verzoek).replace(QStringLiteral("<sleutelOntvangend></sleutelOntvangend>"),
                                       QStringLiteral("<sleutelOntvangend>REG-77</sleutelOntvangend>")));
    // Address and receiver are now the asynchronous ones. The number 3 follows from the two
    // lookups before it: making the settings takes a number, making the person record with
    // PersoonVerzoek does not.
    EXPECT_EQ(BrokerVeld(update, "settings"), settings("/brs-async", "BRP-ASYNC", 3));
    EXPECT_EQ(update.Header("SOAPAction"), "\"http://acties.example/SOAP/DuveRur/UpdateRegistration\"");
    EXPECT_TRUE(update.Body.contains(
        "<UpdateRegistrationMessage xmlns=\"http://broker.example/SOAP/DuveRur/DuveRur\">"));
    EXPECT_TRUE(update.Body.contains("<action>Remove</action>"));
}

TEST_P(StUFbgKoppelingTest, SettingsRecordDefaults)
{
    // Without a log folder the home folder; debug logging on gives "true".
    LogCapture log;
    // Asks for the record directly, without a lookup, so no reply is needed. Compare the
    // <dolog>false</dolog> in the test above, where no log is captured.
    const QString record = dmStUFbgKoppeling().SettingsRecord(QStringLiteral("synchroon"), 1);
    EXPECT_TRUE(record.contains(QStringLiteral("<logpath>%1/</logpath>").arg(QDir::homePath())));
    EXPECT_TRUE(record.contains(QStringLiteral("<dolog>true</dolog>")));
    // Without a version setting the element is not left empty but holds 0.
    EXPECT_TRUE(record.contains(QStringLiteral("<stufbgversion>0</stufbgversion>")));
}

TEST_P(StUFbgKoppelingTest, LookupLogLines)
{
    // Has to exist before the lookups start, as it collects the lines that they write.
    LogCapture log;
    // The first reply starts with a UTF-8 byte order mark. The log must show "<?xml" directly
    // after the line break, so the mark has to be gone by then, and the lookup must still succeed.
    // The second reply supplies the line with the error.
    Answer("/brs", {{200, "\xEF\xBB\xBF" + StUFAntwoord(PrsJan)}, {200, StUFAntwoord("-")}});
    QString persoon, fout;
    ASSERT_TRUE(dmStUFbgKoppeling().GetPersoon(QStringLiteral("12345678"), 1, persoon, fout));
    EXPECT_FALSE(dmStUFbgKoppeling().GetPersoon(QStringLiteral("12345678"), 1, persoon, fout));
    const QString text = log.Text();
    for (const QString& line :
         {QStringLiteral("Verzoek: <person><geboortedatum></geboortedatum>"),
          QStringLiteral("Settings: <settings>"), QStringLiteral("Received response:\n<?xml"),
          QStringLiteral("Antwoord: <person><uitgbav>false"),
          QStringLiteral("Foutmelding: De GBA koppeling geeft een foutmelding: 'Antwoord bevat geen body.'")})
        EXPECT_TRUE(text.contains(line)) << line.toStdString();
}

TEST_P(StUFbgKoppelingTest, StUFMessagesAgainstExpectedFiles)
{
    // The person as stored, with a street that must be escaped.
    FFix->Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE PERSOON SET SOFINUMMER = '012345678', ANUMMER = '9876543210', "
                       "STRAATNAAM = :straat, STRAATNUMMER = 12, STRAATLETTER = 'A to', POSTCODE = '3012BB', "
                       "PLAATS = 'Rotterdam', GEBOORTELAND = 'Nederland', GEBOORTEPLAATS = 'Rotterdam', "
                       "GESLACHT = 'M', INDICATIEGEHEIM = NULL, GEBOORTEDATUM = :geb, "
                       "DATUMVERTREKUITNEDERLAND = NULL WHERE PERSOONID = 1"),
        {{QStringLiteral("straat"), QStringLiteral("Kerk & <Markt>")},
         {QStringLiteral("geb"), QDateTime(QDate(1970, 1, 1), QTime(0, 0))}});
    // The stored person holds the names Nederland and Rotterdam. These two rows pair the names
    // with the codes 6030 and 0599, the same codes that PrsJan carries.
    FFix->Db().ExecuteSQLStatement(
        QStringLiteral("INSERT INTO VERT_LAND (LANDCODE, LAND) VALUES ('6030', 'Nederland')"));
    FFix->Db().ExecuteSQLStatement(
        QStringLiteral("INSERT INTO VERT_PLAATS (PLAATSCODE, PLAATS) VALUES ('0599', 'Rotterdam')"));
    Answer("/brs", {{200, StUFAntwoord(PrsJan)}});
    QString persoon, fout;
    // One client sends all five messages. The order of the calls fixes the indexes used below: the
    // question goes to /brs, and the addition, the removal and the two placements become
    // notifications 0 to 3 on /brs-async.
    TGbaClient client(*FMod, 1);
    client.GetPersoon(QStringLiteral("012345678"), persoon, fout);
    client.UpdatePersoonRegistratie(QStringLiteral("012345678"), QStringLiteral("REG-77"), gbaAdd, fout);
    EXPECT_TRUE(fout.isEmpty());
    client.UpdatePersoonRegistratie(QStringLiteral("012345678"), QStringLiteral("REG-77"), gbaRemove, fout);
    client.PlaatsAfnemerindicatieNavGbaV(QStringLiteral("012345678"), fout);
    // The second placement differs from the first only in this unconfirmed subscription row, so
    // the other address element in the last notification comes from the row.
    Abonnement(QStringLiteral("012345678"), 0); // postal address from GBA-V
    client.PlaatsAfnemerindicatieNavGbaV(QStringLiteral("012345678"), fout);
    const QList<HttpRequest> vraag = RequestsTo("/brs");
    const QList<HttpRequest> kennisgevingen = RequestsTo("/brs-async");
    ASSERT_EQ(vraag.size(), 1);
    ASSERT_EQ(kennisgevingen.size(), 4);
    EXPECT_EQ(vraag[0].Header("SOAPAction"), "\"http://www.egem.nl/StUF\"");
    ExpectFile(vraag[0].Body, "stufbg-vraag.xml");
    ExpectFile(kennisgevingen[0].Body, "stufbg-abonnement-add.xml");
    ExpectFile(kennisgevingen[1].Body, "stufbg-abonnement-remove.xml");
    ExpectFile(kennisgevingen[2].Body, "stufbg-plaatsing.xml");
    // With the unconfirmed row the stored address goes out as PRSADRCOR, and PRSADRVBL must then
    // be absent, not merely empty.
    EXPECT_TRUE(kennisgevingen[3].Body.contains("<PRSADRCOR soortEntiteit"));
    EXPECT_FALSE(kennisgevingen[3].Body.contains("<PRSADRVBL"));
    // Reads the street back with the parser. That it returns with its ampersand and angle brackets
    // shows that the message was escaped exactly once.
    const TXmlDocPtr doc = ParseYolXml(QString::fromUtf8(kennisgevingen[2].Body));
    QString straat;
    GetNodeText(doc.get(), QStringLiteral("straatnaam"), straat);
    EXPECT_EQ(straat, QStringLiteral("Kerk & <Markt>"));
}

// The test above compares with fixed files; this one tests the same kinds of message against the
// rules of GebrokenStUFRegels, which still hold when a file is replaced along with a change in the
// code.
TEST_P(StUFbgKoppelingTest, StUFMessagesMeetTheRegisterRules)
{
    Answer("/brs", {{200, StUFAntwoord(PrsJan)}});
    QString persoon, fout;
    TGbaClient client(*FMod, 1);
    client.GetPersoon(QStringLiteral("012345678"), persoon, fout);
    client.UpdatePersoonRegistratie(QStringLiteral("012345678"), QStringLiteral("REG-77"), gbaAdd, fout);
    client.UpdatePersoonRegistratie(QStringLiteral("012345678"), QStringLiteral("REG-77"), gbaRemove, fout);
    client.PlaatsAfnemerindicatieNavGbaV(QStringLiteral("012345678"), fout);
    // Takes the requests to all addresses together: one question and three notifications, so both
    // kinds of message pass the rules.
    const QList<HttpRequest> verstuurd = FServer.Requests();
    ASSERT_EQ(verstuurd.size(), 4);
    for (const HttpRequest& r : verstuurd)
        EXPECT_EQ(GebrokenStUFRegels(r.Body).join(QStringLiteral("; ")).toStdString(), "")
            << r.Body.toStdString();

    // A setting longer than the schema allows stops every message before it is sent.
    for (const char* instelling : {"gba_zender_administratie", "gba_ontvanger_administratie"}) {
        SCOPED_TRACE(instelling);
        // Twelve characters, where the register takes one.
        SetSetting(instelling, QStringLiteral("Vergunningen"));
        const QString melding =
            Format(QStringLiteral("De instelling %s (\"Vergunningen\") is te lang: de "
                                  "basisregistratie accepteert bij administratie maar één "
                                  "teken. Het bericht is niet verstuurd."),
                   QString::fromLatin1(instelling));
        // The three calls cover the question, the subscription change and the placement, because
        // each of them puts the administration in its control block.
        EXPECT_EQ(Raised([&] { client.GetPersoon(QStringLiteral("012345678"), persoon, fout); }), melding);
        EXPECT_EQ(Raised([&] {
                      client.UpdatePersoonRegistratie(QStringLiteral("012345678"), QStringLiteral("REG-77"),
                                                      gbaAdd, fout);
                  }),
                  melding);
        EXPECT_EQ(Raised([&] { client.PlaatsAfnemerindicatieNavGbaV(QStringLiteral("012345678"), fout); }),
                  melding);
        // Still the four messages from before the loop, so the length is tested before anything
        // leaves.
        EXPECT_EQ(FServer.RequestCount(), 4);
        // Cleared again, so that the second pass has only the other setting too long and the
        // message must name that one.
        SetSetting(instelling, QString());
    }
    // An empty setting is no error: the element goes empty.
    client.UpdatePersoonRegistratie(QStringLiteral("012345678"), QStringLiteral("REG-77"), gbaRemove, fout);
    ASSERT_EQ(FServer.RequestCount(), 5);
    // An empty administration passes the rule, which forbids only more than one character.
    EXPECT_EQ(GebrokenStUFRegels(FServer.Requests().last().Body).join(QStringLiteral("; ")).toStdString(),
              "");
}

// The supplier of the register also decides how GBA-V is asked. With Centric the message has its
// own expected file and the action "Vraag"; with the other supplier the action is a pair of quotes
// with nothing between them.
TEST_P(StUFbgKoppelingTest, GbaVQuestionWithAndWithoutCentricHeader)
{
    SetSetting("gba_gba-v_gebruiker", QStringLiteral("medewerker"));
    const struct {
        const char* Leverancier;
        const char* File;
        QByteArray Action;
    } cases[] = {{"Centric", "gbav-vraag-centric.xml", "\"Vraag\""},
                 {"PinkRoccade", "gbav-vraag.xml", "\"\""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Leverancier);
        SetSetting("gba_leverancier_brs", QString::fromLatin1(c.Leverancier));
        Answer("/gbav", {{200, GbaVAntwoord(Resultaat("0", "Aantal: 1."), GbaVPiet)}});
        QString persoon, fout;
        TGbaVClient client(*FMod, 1);
        EXPECT_TRUE(client.GetPersoon(QStringLiteral("012345678"), persoon, fout)) << fout.toStdString();
        // Both rows send to the same address, so the last request is the one of the current row.
        const HttpRequest r = RequestsTo("/gbav").last();
        EXPECT_EQ(r.Header("SOAPAction"), c.Action);
        ExpectFile(r.Body, c.File);
    }
}

TEST(StUFbgAntwoord, StUFAnswers)
{
    // The record read from PrsJan. Dates become day numbers in which 25569 is 1 January 1970, so
    // 19700101 gives 25569. The nil date of death and the empty departure date both become 0. The
    // address is the one from PRSADRCOR, although the person also has a PRSADRVBL.
    const QString jan = QStringLiteral(
        "<person><uitgbav>false</uitgbav><geboortedatum>25569</geboortedatum><indicatieGeheim>0</"
        "indicatieGeheim>"
        "<geboorteland>6030</geboorteland><geboorteplaats>0599</geboorteplaats><geslachtsnaam>Vries"
        "</geslachtsnaam><sofinummer>012345678</sofinummer><voornamen>Jan Pieter</voornamen><voorletters>J.P."
        "</voorletters><tussenvoegsel>de</tussenvoegsel><datumvertrekuitnederland>0</"
        "datumvertrekuitnederland>"
        "<datumOverlijden>0</datumOverlijden><huisnummer>100</huisnummer><huisletter></"
        "huisletter><straatnaam>"
        "Postbus</straatnaam><postcode>3011AA</postcode><woonplaatsnaam>Rotterdam</woonplaatsnaam><geslacht>M"
        "</geslacht><sleutelVerzendend>REG-77</sleutelVerzendend><sleutelOntvangend></sleutelOntvangend>"
        "</person>");
    // Swaps the whole correspondence address, from its opening tag up to the start of PRSADRVBL,
    // for an element marked nil. The element is still there, so the reader must look at its
    // content and not only at its presence before it takes the other address.
    QByteArray nilCor = PrsJan;
    nilCor.replace(nilCor.indexOf("<PRSADRCOR"), nilCor.indexOf("<PRSADRVBL") - nilCor.indexOf("<PRSADRCOR"),
                   "<PRSADRCOR soortEntiteit=\"R\" xsi:nil=\"true\" StUF:noValue=\"geenWaarde\"/>");
    QByteArray zonderCor = PrsJan;
    zonderCor.replace(zonderCor.indexOf("<PRSADRCOR"),
                      zonderCor.indexOf("<PRSADRVBL") - zonderCor.indexOf("<PRSADRCOR"), "");
    QString vbl = jan;
    // The other address brings a house letter and an addition, which the record joins with a
    // space: A and bis become "A bis".
    vbl.replace(
        QStringLiteral("<huisnummer>100</huisnummer><huisletter></huisletter><straatnaam>Postbus"
                       "</straatnaam><postcode>3011AA"),
        QStringLiteral("<huisnummer>40</huisnummer><huisletter>A bis</huisletter><straatnaam>Coolsingel"
                       "</straatnaam><postcode>3012BB"));
    QByteArray onvolledig = PrsJan;
    // A date with month 00 and day 00. It is not read as an empty date but raises, and the
    // exception reaches the caller.
    onvolledig.replace("19700101", "19700000");
    const struct {
        const char* Name;
        QByteArray Answer;
        QString Persoon, Error, Raise;
    } cases[] = {
        {"correspondence address", StUFAntwoord(PrsJan), jan, {}, {}},
        {"nil correspondence address", StUFAntwoord(nilCor), vbl, {}, {}},
        {"no correspondence address", StUFAntwoord(zonderCor), vbl, {}, {}},
        {"body without PRS", StUFAntwoord(""), QStringLiteral("<person/>"), {}, {}},
        {"no body",
         StUFAntwoord("-"),
         QStringLiteral("<person/>"),
         QStringLiteral("Antwoord bevat geen body."),
         {}},
        {"incomplete date",
         StUFAntwoord(onvolledig),
         {},
         {},
         QStringLiteral("Invalid argument to date encode")},
    };
    // Two rows look alike but differ: a body without a PRS means an unknown person and gives no
    // error, while a missing body gives the same empty record together with an error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QString persoon, fout, raised;
        try {
            TGbaClient::LeesAntwoord(QString::fromUtf8(c.Answer), persoon, fout);
        } catch (const Exception& e) {
            raised = e.Message();
        }
        EXPECT_EQ(raised, c.Raise);
        // After an exception the outputs have no agreed content, so they are compared only for the
        // rows that return normally.
        if (c.Raise.isEmpty()) {
            EXPECT_EQ(persoon, c.Persoon);
            EXPECT_EQ(fout, c.Error);
        }
    }
}

TEST(StUFbgAntwoord, HouseLetterSplit)
{
    // The stored text is split into a letter, an addition and an indication. "A to" gives A and
    // the indication to; "a 12" gives a and the addition 12, since 12 is no indication; "12" has
    // no letter and goes to the addition whole. In "A to\n" the line feed keeps "to" from counting
    // as an indication, so it ends up in the addition, without the line feed.
    const struct {
        const char* Stored;
        const char* Letter;
        const char* Toevoeging;
        const char* Aanduiding;
    } cases[] = {{"A to", "A", "", "to"},
                 {"b by", "b", "", "by"},
                 {"a 12", "a", "12", ""},
                 {"B", "B", "", ""},
                 {"12", "", "12", ""},
                 {"", "", "", ""},
                 // A line feed at the end is part of the text, not the end of it.
                 {"r\n", "", "r\n", ""},
                 {"A to\n", "A", "to", ""}};
    for (const auto& c : cases) {
        QString letter, toevoeging, aanduiding;
        TGbaClient::SplitsHuisletter(QString::fromLatin1(c.Stored), letter, toevoeging, aanduiding);
        // The stored text is added to each message because the loop sets no trace.
        EXPECT_EQ(letter, QString::fromLatin1(c.Letter)) << c.Stored;
        EXPECT_EQ(toevoeging, QString::fromLatin1(c.Toevoeging)) << c.Stored;
        EXPECT_EQ(aanduiding, QString::fromLatin1(c.Aanduiding)) << c.Stored;
    }
}

TEST(StUFbgAntwoord, GbaVAnswers)
{
    // An unchanged copy: the base person has no category 6, and the name only states what the case
    // is about.
    auto zonder6 = GbaVPiet;
    auto metFunctie = GbaVPiet;
    // Fills the address function, element 1010 of category 8. Left empty, as in the base person,
    // it must come out as W.
    metFunctie[2].second[1].second = "B";
    auto metToevoeging = GbaVPiet;
    metToevoeging[2].second[5].second = "bis"; // (8, 1140) wins over (8, 1150)
    auto metOverlijden = GbaVPiet;
    // Adds the category with the date of death: 20200102 must come out as day number 43832.
    metOverlijden.append({6, {{810, "20200102"}}});
    // Two tests come before the person is read. The code must be 0, where a missing code counts as
    // -1, and the description must have the exact form "Aantal: 1.". Without the colon it is
    // refused as unexpected text, and with another number the error names that number.
    const struct {
        const char* Name;
        QByteArray Answer;
        bool Result;
        const char* Contains;
        QString Error;
    } cases[] = {
        {"no resultaat", GbaVAntwoord("", GbaVPiet), false, "<person/>",
         QStringLiteral("Antwoord van GBA-V bevat geen node \"resultaat\".")},
        {"missing code",
         GbaVAntwoord("<resultaat><letter>X</letter><omschrijving>kapot</omschrijving></resultaat>", {}),
         false, "<person/>",
         QStringLiteral("GBA-V retourneert fout. Code: -1; letter: X; omschrijving \"kapot\"")},
        {"non-zero code", GbaVAntwoord(Resultaat("33", "Geen autorisatie"), {}), false, "<person/>",
         QStringLiteral("GBA-V retourneert fout. Code: 33; letter: A; omschrijving \"Geen autorisatie\"")},
        {"zero persons", GbaVAntwoord(Resultaat("0", "Aantal: 0."), {}), false, "<person/>",
         QStringLiteral("Aantal personen uit GBA-V ongelijk aan 1: 0")},
        {"unexpected text", GbaVAntwoord(Resultaat("0", "Aantal 1"), GbaVPiet), false, "<person/>",
         QStringLiteral("Omschrijving heeft onverwachte inhoud: \"Aantal 1\"")},
        {"no category 6",
         GbaVAntwoord(Resultaat("0", "Aantal: 1."), zonder6),
         true,
         "<datumOverlijden></datumOverlijden>",
         {}},
        {"death date",
         GbaVAntwoord(Resultaat("0", "Aantal: 1."), metOverlijden),
         true,
         "<datumOverlijden>43832</datumOverlijden>",
         {}},
        {"letter and indication",
         GbaVAntwoord(Resultaat("0", "Aantal: 1."), GbaVPiet),
         true,
         "<huisletter>A to</huisletter>",
         {}},
        {"letter and addition",
         GbaVAntwoord(Resultaat("0", "Aantal: 1."), metToevoeging),
         true,
         "<huisletter>A bis</huisletter>",
         {}},
        {"empty address function",
         GbaVAntwoord(Resultaat("0", "Aantal: 1."), GbaVPiet),
         true,
         "<functieadres>W</functieadres>",
         {}},
        {"address function",
         GbaVAntwoord(Resultaat("0", "Aantal: 1."), metFunctie),
         true,
         "<functieadres>B</functieadres>",
         {}},
        {"truncated", GbaVAntwoord(Resultaat("0", "Aantal: 1."), GbaVPiet).left(200), false, "<person/>",
         QStringLiteral("Antwoord van GBA-V bevat geen node \"resultaat\".")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QString persoon, fout;
        // The truncated answer breaks off after the opening tag of resultaat. It must still give
        // the error of a missing node, so an incomplete document is not read as far as it goes.
        EXPECT_EQ(TGbaVClient::LeesAntwoord(QString::fromUtf8(c.Answer), persoon, fout), c.Result);
        EXPECT_TRUE(persoon.contains(QString::fromLatin1(c.Contains))) << persoon.toStdString();
        EXPECT_EQ(fout, c.Error);
    }
    // The whole record in its order.
    QString persoon, fout;
    ASSERT_TRUE(TGbaVClient::LeesAntwoord(
        QString::fromUtf8(GbaVAntwoord(Resultaat("0", "Aantal: 1."), GbaVPiet)), persoon, fout));
    // Compares the complete text, so order and empty elements count too. The birth date is a leap
    // day: 29 February 1980 lies 3711 days after 1 January 1970, and 25569 + 3711 = 29280. Unlike
    // the register's record, an absent date stays empty here instead of becoming 0. The place of
    // residence is passed on as the code 0363.
    EXPECT_EQ(
        persoon,
        QStringLiteral(
            "<person><uitgbav>true</uitgbav><anummer>1234567890</anummer><geboortedatum>29280</geboortedatum>"
            "<indicatieGeheim>0</indicatieGeheim><geboorteland>6030</geboorteland><geboorteplaats>0363"
            "</geboorteplaats><geslachtsnaam>Dam</geslachtsnaam><sofinummer>012345678</sofinummer><voornamen>"
            "Piet</voornamen><voorletters></voorletters><tussenvoegsel>van</tussenvoegsel>"
            "<datumvertrekuitnederland></datumvertrekuitnederland><datumOverlijden></datumOverlijden>"
            "<huisnummer>1</huisnummer><huisletter>A to</huisletter><straatnaam>Dam</straatnaam><postcode>"
            "1012JS</postcode><woonplaatsnaam>0363</woonplaatsnaam><functieadres>W</functieadres><geslacht>M"
            "</geslacht><sleutelVerzendend></sleutelVerzendend><sleutelOntvangend></sleutelOntvangend>"
            "</person>"));
}

TEST_P(StUFbgKoppelingTest, BadKeysAndAnswers)
{
    // A key with a quote or of 40 characters reaches no statement as SQL text and no message unescaped.
    const QString quote = QStringLiteral("12'34<5");
    // Longer than the nine digits to which a key is padded; RegisterSleutel leaves a long key as
    // it is and does not cut it.
    const QString lang = QString(40, u'9');
    for (const QString& bsn : {quote, lang}) {
        SCOPED_TRACE(bsn.toStdString());
        SetSetting("gba_leverancier_brs", QStringLiteral("Centric"));
        SetSetting("gba_koppeling_gba-v", QStringLiteral("ja"));
        // The row is stored under the padded key and looked up with the bare one. The seven
        // characters of the key with the quote get two zeros in front in both places, otherwise
        // the row would not be found.
        Abonnement(RegisterSleutel(bsn), 0);
        // Starts as true, so that the false expected below can only come from the call.
        bool bevestigd = true;
        EXPECT_TRUE(dmStUFbgKoppeling().HeeftAbonnement(bsn, bevestigd));
        EXPECT_FALSE(bevestigd);
        Answer("/gbav", {{200, GbaVAntwoord(Resultaat("0", "Aantal: 0."), {})}});
        QString persoon, fout;
        EXPECT_FALSE(dmStUFbgKoppeling().GetPersoon(bsn, 1, persoon, fout));
        EXPECT_EQ(persoon, QStringLiteral("<person/>"));
        EXPECT_EQ(fout, QStringLiteral("Aantal personen uit GBA-V ongelijk aan 1: 0"));
        // A "<" from the key that went in unescaped would make the message unreadable, so it is
        // enough that the parser accepts it.
        EXPECT_TRUE(ParseYolXml(QString::fromUtf8(RequestsTo("/brs").last().Body)));
        EXPECT_TRUE(ParseYolXml(QString::fromUtf8(RequestsTo("/gbav").last().Body)));
        // The placement reads the stored person with the key bound.
        TGbaClient client(*FMod, 1);
        client.PlaatsAfnemerindicatieNavGbaV(RegisterSleutel(bsn), fout);
        EXPECT_TRUE(ParseYolXml(QString::fromUtf8(RequestsTo("/brs-async").last().Body)));
    }
    // An entity bomb as the register's or GBA-V's answer: refused, no person.
    const QByteArray bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
        "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><body><PRS><geslachtsnaam>&b;</geslachtsnaam>"
        "</PRS></body>";
    // The same document goes to both readers. The register's answer runs through the whole lookup
    // and comes back as an answer without a body; GBA-V's reader is called directly and must give
    // the empty record.
    Answer("/brs", {{200, bomb}});
    QString persoon, fout;
    EXPECT_FALSE(dmStUFbgKoppeling().GetPersoon(QStringLiteral("12345678"), 1, persoon, fout));
    EXPECT_EQ(fout, QStringLiteral("De GBA koppeling geeft een foutmelding: 'Antwoord bevat geen body.'"));
    EXPECT_FALSE(TGbaVClient::LeesAntwoord(QString::fromUtf8(bomb), persoon, fout));
    EXPECT_EQ(persoon, QStringLiteral("<person/>"));
}

TEST(StUFbgAntwoord, RegisterKeyAndEdiModule)
{
    // Keys are filled up with zeros on the left to nine positions: an empty key becomes nine
    // zeros, eight digits get one zero, and ten digits stay as they are.
    EXPECT_EQ(RegisterSleutel(QString()), QStringLiteral("000000000"));
    EXPECT_EQ(RegisterSleutel(QStringLiteral("12345678")), QStringLiteral("012345678"));
    EXPECT_EQ(RegisterSleutel(QStringLiteral("1234567890")), QStringLiteral("1234567890"));
    TmodStUFbgEDIKoppeling edi;
    // A newly made object reports that no library is loaded.
    EXPECT_FALSE(edi.LibraryLoaded());
}
