// The StUF-ZKN messages against expected files under a fixed clock and key source, the
// answer checks with their texts, the supplier setting and the decision table.
#include "common/Clock.h"
#include "common/Exception.h"
#include "common/uYolUtil.h"
#include "desk/couplings/clients/uYolXmlLib.h"
#include "desk/couplings/clients/uZsDmsLib.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Builds StUF-ZKN messages and checks them byte by byte, then feeds hand-made answers and texts to
// the checking and translating functions. The message tests share a fixture that pins the time and
// the key source, because both end up in the message text and would otherwise differ per run.
// Failures are compared as plain text: Raised runs a call and gives back the message of an
// Exception, or "(no raise)" when the call returns normally, so one table can hold good and bad
// rows. An exception of an unrelated type passes through Raised and fails the test.
QString Raised(const std::function<void()>& Call)
{
    try {
        Call();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("(no raise)");
}

class ZsDmsLibBerichtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The 270 milliseconds are there for the message time stamp, which carries hundredths:
        // 14:05:09.270 ends as 14050927.
        SetClock(std::make_shared<TFixedClock>(EncodeDate(2021, 6, 30) + EncodeTime(14, 5, 9, 270)));
        // The counter goes up before it is formatted, so the first key after a reset is 31 zeros
        // and a 1. The width of 32 in base 16 gives the length of a GUID written without dashes.
        SetGuidHexSource([this] { return QStringLiteral("%1").arg(++FSleutel, 32, 16, QLatin1Char('0')); });
        // Sender and receiver leave different parts empty, so the expected files show headers with
        // filled and with empty parts.
        FPartijen.Zender = {QStringLiteral("Gemeente"), QStringLiteral("Jovik"), QString(),
                            QStringLiteral("jan")};
        FPartijen.Ontvanger = {QString(), QStringLiteral("DMS"), QStringLiteral("Zaken"), QString()};
    }
    void TearDown() override
    {
        // The key source captures this fixture, so it has to be released before the fixture is
        // destroyed; a later test that draws a key would otherwise call into a dead object.
        SetGuidHexSource({});
        SetClock(nullptr);
    }
    // Compared with the expected file (written there when JOVIK_WRITE_EXPECTED is set).
    void ExpectFile(const QString& Bericht, const char* Name)
    {
        // The folder comes from a macro fixed at build time, so the result does not depend on the
        // directory the test is started from.
        const QString file =
            QStringLiteral(QT_TESTCASE_SOURCEDIR "/desk/couplings/expected/") + QString::fromLatin1(Name);
        const QByteArray body = Bericht.toUtf8();
        // Setting the variable is enough, even to an empty value. The comparison below then reads
        // back what was just written and cannot fail, so the changed files must be looked at by
        // hand.
        if (qEnvironmentVariableIsSet("JOVIK_WRITE_EXPECTED"))
            WriteFileBytes(file, body);
        EXPECT_EQ(body, ReadFileBytes(file)) << Name;
        // These two checks do not depend on the expected file, so a message that does not parse or
        // that holds a line break still fails the run in which the files are rewritten.
        EXPECT_NE(ParseYolXml(Bericht), nullptr) << Name;
        EXPECT_FALSE(Bericht.contains(u'\n')) << Name;
    }
    // A case for a company: the address sits on the case itself, while the initiator carries just
    // a name and the mark that it is no natural person.
    static TZsDmsNieuweZaak BedrijfZaak()
    {
        TZsDmsNieuweZaak z;
        z.Zaaknummer = QStringLiteral("ZK-2021-7");
        z.Omschrijving = QStringLiteral("Drank- en horecavergunning");
        z.ZaaktypeOmschrijving = QStringLiteral("Drank- en horecavergunning");
        z.ZaaktypeCode = QStringLiteral("DHW");
        z.IsBedrijf = true;
        z.BedrijfAdres = {QStringLiteral("Utrecht"), QStringLiteral("Oudegracht"), QStringLiteral("12"),
                          QStringLiteral("b"), QStringLiteral("3511AB")};
        z.Initiator.NietNatuurlijkPersoon = true;
        // The ampersand and the angle brackets must come out escaped, otherwise the message no
        // longer parses in ExpectFile.
        z.Initiator.Naam = QStringLiteral("Jansen & Zn <B.V.>");
        z.StatusOntvangen = QStringLiteral("Ontvangen");
        return z;
    }
    // A case for a person, with the address on the initiator. A Geboortedatum of 0 stands for an
    // unknown date of birth. Omschrijving is left unset here, unlike in BedrijfZaak.
    static TZsDmsNieuweZaak PersoonZaak(TDateTime Geboortedatum)
    {
        TZsDmsNieuweZaak z;
        z.Zaaknummer = QStringLiteral("ZK-2021-8");
        z.ZaaktypeOmschrijving = QStringLiteral("Evenementenvergunning");
        z.ZaaktypeCode = QStringLiteral("EVN");
        z.Initiator.Bsn = QStringLiteral("123456782");
        z.Initiator.Geslachtsnaam = QStringLiteral("Berg");
        z.Initiator.Voorvoegsel = QStringLiteral("van den");
        z.Initiator.Voorletters = QStringLiteral("P.J.");
        z.Initiator.Voornamen = QStringLiteral("Piet Jan");
        z.Initiator.Geslacht = QStringLiteral("M");
        z.Initiator.Geboortedatum = Geboortedatum;
        z.Initiator.Adres = {QStringLiteral("Zeist"), QStringLiteral("Dorpsstraat"), QStringLiteral("3"),
                             QStringLiteral("a"), QStringLiteral("3701AA")};
        z.StatusOntvangen = QStringLiteral("Ontvangen");
        return z;
    }

    int FSleutel = 0;
    TZsDmsPartijen FPartijen;
};

} // namespace

TEST_F(ZsDmsLibBerichtTest, MessagesAgainstExpectedFiles)
{
    QTemporaryDir dir;
    // The ampersand in the file name tests escaping at the place where the name is written into
    // the message.
    const QString bestand = dir.filePath(QStringLiteral("brief & bijlage.pdf"));
    // The length is given explicitly: 15 characters of text and two control bytes make 17. XML 1.0
    // cannot hold those two bytes as they are, so the content has to be encoded to get a message
    // that parses.
    WriteFileBytes(bestand, QByteArray("%PDF-1.4 inhoud\x01\x02", 17));
    // The description is 102 characters long, past the 80 that its own text mentions, so the
    // status and update messages that use it show the shortened form.
    const TZsDmsZaaktype zaaktype{
        QStringLiteral("Drank- en horecavergunning met een omschrijving die langer is "
                       "dan tachtig tekens en dus wordt afgekort"),
        QStringLiteral("DHW")};
    TZsDmsNieuwDocument document;
    document.Identificatie = QStringLiteral("DOC-1");
    document.Documenttype = QStringLiteral("Advies (inkomend)");
    document.Creatiedatum = EncodeDate(2021, 6, 29);
    document.Titel = QStringLiteral("Advies");
    document.Beschrijving = QStringLiteral("Advies van de brandweer");
    document.Vertrouwelijkheid = QStringLiteral("INTERN");
    document.Auteur = QStringLiteral("Jan");
    document.FullFileName = bestand;
    document.ExternZaaknummer = QStringLiteral("ZK-2021-7");

    QString ref;
    // The builders are stored as lambdas and run later in the loop, so the key counter can be
    // reset right before each message. They capture by reference and share ref, which holds the
    // reference number of the message built last.
    const struct {
        const char* File;
        std::function<QString()> Bericht;
    } cases[] = {
        {"zsdms-1-bedrijf.xml",
         [&] { return ZsDmsCreeerZaakBericht(FPartijen, lvKorvelin, BedrijfZaak(), ref); }},
        {"zsdms-1-bedrijf-perfectview.xml",
         [&] { return ZsDmsCreeerZaakBericht(FPartijen, lvPerfectView, BedrijfZaak(), ref); }},
        {"zsdms-1-persoon.xml",
         [&] {
             // The same person is used twice, here with a date of birth and in the next row with
             // 0, so the two expected files show what the missing date changes.
             return ZsDmsCreeerZaakBericht(FPartijen, lvDecos, PersoonZaak(EncodeDate(1970, 2, 3)), ref);
         }},
        {"zsdms-1-persoon-zonder-geboortedatum.xml",
         [&] { return ZsDmsCreeerZaakBericht(FPartijen, lvExxellence, PersoonZaak(0), ref); }},
        {"zsdms-2-status.xml",
         [&] {
             return ZsDmsZaakstatusBericht(FPartijen, lvKorvelin, QStringLiteral("ZK-2021-7"), zaaktype,
                                           QStringLiteral("2"), QStringLiteral("In behandeling"), ref);
         }},
        {"zsdms-2-status-perfectview.xml",
         [&] {
             // The status code is empty here, whereas the row before passes "2"; this covers a
             // status known by its description alone.
             return ZsDmsZaakstatusBericht(FPartijen, lvPerfectView, QStringLiteral("ZK-2021-7"), zaaktype,
                                           QString(), QStringLiteral("Opgeschort"), ref);
         }},
        {"zsdms-3-resultaat.xml",
         [&] {
             // The last date is the end date of the case, as the direct check in
             // UpdateTextsAndFragmentCheck shows. The two dates differ so that swapping them
             // changes the file.
             return ZsDmsUpdateZaakBericht(FPartijen, lvKorvelin, QStringLiteral("ZK-2021-7"), zaaktype,
                                           ZsDmsResultaatUpdate(QStringLiteral("Verleen vergunning"),
                                                                EncodeDate(2021, 9, 1),
                                                                EncodeDate(2021, 7, 1)),
                                           ref);
         }},
        {"zsdms-3-opschorten-perfectview.xml",
         [&] {
             return ZsDmsUpdateZaakBericht(FPartijen, lvPerfectView, QStringLiteral("ZK-2021-7"), zaaktype,
                                           ZsDmsOpschortUpdate(QString()), ref);
         }},
        {"zsdms-3-hervatten.xml",
         [&] {
             return ZsDmsUpdateZaakBericht(FPartijen, lvDecos, QStringLiteral("ZK-2021-7"), zaaktype,
                                           ZsDmsHervatUpdate(EncodeDate(2021, 10, 2)), ref);
         }},
        {"zsdms-4-document.xml", [&] { return ZsDmsVoegDocumentToeBericht(FPartijen, document, ref); }},
        {"zsdms-5-lijst.xml",
         [&] { return ZsDmsLijstDocumentenBericht(FPartijen, QStringLiteral("ZK-2021-7"), ref); }},
        {"zsdms-6-details.xml",
         [&] { return ZsDmsZaakdetailsBericht(FPartijen, QStringLiteral("ZK-2021-7"), ref); }},
        {"zsdms-7-document.xml",
         [&] { return ZsDmsDocumentBericht(FPartijen, QStringLiteral("DOC-1"), ref); }},
        {"zsdms-8-zaak.xml", [&] { return ZsDmsGenereerIDBericht(FPartijen, true, ref); }},
        {"zsdms-8-document.xml", [&] { return ZsDmsGenereerIDBericht(FPartijen, false, ref); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        // Without this reset the second message would start at key 2 and the expected files would
        // depend on the order of the rows.
        FSleutel = 0;
        ExpectFile(c.Bericht(), c.File);
        // ExpectFile got the message as an argument, so the builder has run by now and ref is
        // filled. The reference number takes the first key drawn, hence the 1.
        EXPECT_EQ(ref, QStringLiteral("00000000000000000000000000000001"));
    }
}

TEST_F(ZsDmsLibBerichtTest, HeaderWritesTheApplicationAlwaysAndFo02OnlyItsCode)
{
    QString ref;
    // With empty parties the applicatie element is still written for both sides, while the other
    // party parts disappear. X1 and f end up as crossRefnummer and functie.
    const QString kop = XmlStuurgegevens(QStringLiteral("Lk01"), QStringLiteral("X1"), QStringLiteral("f"),
                                         TZsDmsPartijen{}, QStringLiteral("ZAK"), ref);
    EXPECT_EQ(kop,
              QStringLiteral("<ZKN:stuurgegevens><StUF:berichtcode>Lk01</StUF:berichtcode><StUF:zender>"
                             "<StUF:applicatie></StUF:applicatie></StUF:zender><StUF:ontvanger>"
                             "<StUF:applicatie></StUF:applicatie></StUF:ontvanger><StUF:referentienummer>"
                             "00000000000000000000000000000001</StUF:referentienummer><StUF:tijdstipBericht>"
                             "2021063014050927</StUF:tijdstipBericht><StUF:crossRefnummer>X1"
                             "</StUF:crossRefnummer><StUF:functie>f</StUF:functie><StUF:entiteittype>ZAK"
                             "</StUF:entiteittype></ZKN:stuurgegevens>"));
    // The parties are filled here, yet a Fo02 header shows none of them. The same ref is passed on
    // purpose: it still holds the key of the first call, so finding it empty proves that it was
    // cleared.
    EXPECT_EQ(
        XmlStuurgegevens(QStringLiteral("Fo02"), QString(), QString(), FPartijen, QString(), ref),
        QStringLiteral("<ZKN:stuurgegevens><StUF:berichtcode>Fo02</StUF:berichtcode></ZKN:stuurgegevens>"));
    EXPECT_TRUE(ref.isEmpty());
}

TEST(ZsDmsLibTest, AnswerChecksWithTheirTexts)
{
    // The prefixes Z and S differ from the ZKN and StUF used in our own messages, so a check that
    // looked at prefixes instead of namespaces would fail here. One arg call with all the strings
    // fills the places in a single pass, so a percent sign inside Binnen would stay as it is.
    const auto antwoord = [](const QString& Code, const QString& CrossRef, const QString& Binnen) {
        return QStringLiteral("<s:Envelope xmlns:s=\"%1\"><s:Body><Z:r xmlns:Z=\"%2\" xmlns:S=\"%3\">"
                              "<Z:stuurgegevens><S:berichtcode>%4</S:berichtcode><S:crossRefnummer>%5"
                              "</S:crossRefnummer></Z:stuurgegevens>%6</Z:r></s:Body></s:Envelope>")
            .arg(SoapEnvNs, ZknNs, StUFNs, Code, CrossRef, Binnen);
    };
    EXPECT_EQ(Raised([&] { CheckKennisgevingAntwoord(antwoord("Bv03", "R1", {}), QStringLiteral("R1")); }),
              QStringLiteral("(no raise)"));
    EXPECT_EQ(Raised([&] { CheckKennisgevingAntwoord(antwoord("Fo03", "R1", {}), QStringLiteral("R1")); }),
              QStringLiteral("Response is not a Bv03-message."));
    EXPECT_EQ(Raised([&] { CheckKennisgevingAntwoord(antwoord("Bv03", "R2", {}), QStringLiteral("R1")); }),
              QStringLiteral("CrossRefnummer differs from Referentienummer."));
    // Text that is no XML gives the same message as a wrong berichtcode, so callers cannot tell
    // the two apart by the text.
    EXPECT_EQ(Raised([&] { CheckKennisgevingAntwoord(QStringLiteral("geen xml"), QStringLiteral("R1")); }),
              QStringLiteral("Response is not a Bv03-message."));

    // The related identificatie D9 comes before the object's own on purpose. A check that took the
    // first identificatie it met would read D9 and reject the good rows too; it has to take the
    // direct child of the object.
    const auto vraag = [&](const char* Code, const char* Vervolg, const char* Id) {
        return antwoord(
            QLatin1String(Code), {},
            QStringLiteral("<Z:parameters><S:indicatorVervolgvraag>%1</S:indicatorVervolgvraag>"
                           "</Z:parameters><Z:antwoord><Z:object><Z:heeftRelevant><Z:identificatie>D9"
                           "</Z:identificatie></Z:heeftRelevant><Z:identificatie>%2</Z:identificatie>"
                           "</Z:object></Z:antwoord>")
                .arg(QLatin1String(Vervolg), QLatin1String(Id)));
    };
    const QString k = QStringLiteral("ZK-1");
    // The three questions differ in strictness. A list accepts a follow-up indicator of true but
    // wants the asked id, the case details want the id and no follow-up, and a single document
    // refuses a follow-up but accepts another id, as "ander" shows. A wrong berichtcode puts the
    // whole answer in the message.
    const struct {
        QString Antwoord;
        TZsDmsVraag Vraag;
        QString Fout;
    } cases[] = {
        {vraag("La01", "false", "ZK-1"), zvLijstDocumenten, QStringLiteral("(no raise)")},
        {vraag("La01", "true", "ZK-1"), zvLijstDocumenten, QStringLiteral("(no raise)")},
        {vraag("La01", "false", "ZK-2"), zvLijstDocumenten,
         QStringLiteral("Received object with id other than ZK-1.")},
        {vraag("La01", "false", "ZK-1"), zvZaakdetails, QStringLiteral("(no raise)")},
        {vraag("La01", "true", "ZK-1"), zvZaakdetails,
         QStringLiteral("Response suggests there are more objects with id ZK-1")},
        {vraag("La01", "false", "ZK-3"), zvZaakdetails,
         QStringLiteral("Received object with id other than ZK-1.")},
        {vraag("La01", "false", "ander"), zvDocument, QStringLiteral("(no raise)")},
        {vraag("La01", "true", "ander"), zvDocument,
         QStringLiteral("Request for single document receives multiple.")},
        {vraag("Fo02", "false", "ZK-1"), zvDocument,
         QStringLiteral("Cannot parse response: ") + vraag("Fo02", "false", "ZK-1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fout.toStdString());
        EXPECT_EQ(Raised([&] { CheckVraagAntwoord(c.Antwoord, c.Vraag, k); }), c.Fout);
    }

    // The element is found by its local name whatever its namespace, and the first one wins: ZK-9
    // is returned and "nee" is ignored.
    EXPECT_EQ(
        IdentificatieUitAntwoord(QStringLiteral("<a><x:identificatie xmlns:x=\"u\">ZK-9</x:identificatie>"
                                                "<identificatie>nee</identificatie></a>")),
        QStringLiteral("ZK-9"));
    // An empty identificatie counts as none, so a caller does not get an empty id back.
    EXPECT_EQ(Raised([] { IdentificatieUitAntwoord(QStringLiteral("<a><identificatie/></a>")); }),
              QStringLiteral("No ID found in response: <a><identificatie/></a>"));
}

TEST(ZsDmsLibTest, SupplierIsExactAndCaseSensitive)
{
    EXPECT_EQ(LeverancierZsDmsFromText(QStringLiteral("Korvelin")), lvKorvelin);
    EXPECT_EQ(LeverancierZsDmsFromText(QStringLiteral("Decos")), lvDecos);
    EXPECT_EQ(LeverancierZsDmsFromText(QStringLiteral("Exxellence")), lvExxellence);
    EXPECT_EQ(LeverancierZsDmsFromText(QStringLiteral("PerfectView")), lvPerfectView);
    // The refused text is repeated between quotes, which keeps an empty setting recognisable in
    // the message below.
    EXPECT_EQ(Raised([] { LeverancierZsDmsFromText(QStringLiteral("perfectview")); }),
              QStringLiteral("Onbekende leverancier ZsDms: 'perfectview'."));
    EXPECT_EQ(Raised([] { LeverancierZsDmsFromText(QString()); }),
              QStringLiteral("Onbekende leverancier ZsDms: ''."));
}

TEST(ZsDmsLibTest, DecisionToResult)
{
    // Rows such as "WEIGEREN" and "Verleen Vergunning" show that case does not matter, since other
    // tests here use "weigeren" and "Verleen vergunning" with the same meaning. Texts go through
    // fromUtf8 because of the ë.
    const struct {
        const char* Besluit;
        const char* Resultaat;
    } cases[] = {
        {"Buiten behandeling gesteld", "Buiten behandeling gesteld"},
        {"geen automaten aangevraagd", "Buiten behandeling gesteld"},
        {"aanvraag paracommerciële ontheffing niet akkoord", "Geweigerd"},
        {"WEIGEREN", "Geweigerd"},
        {"Melding festiviteit akkoord", "Toegekend"},
        {"schrijf deel leidinggevenden bij op aanhangsel", "Toegekend"},
        {"Verleen Vergunning", "Verleend"},
        {"aanvraag paracommericiële ontheffing akkoord", "Verleend"},
        {"behandeling gestopt", "Ingetrokken"},
        {"Eerst stop zaak en dan", "Ingetrokken"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResultaatFromBesluit(QString::fromUtf8(c.Besluit)), QString::fromUtf8(c.Resultaat))
            << c.Besluit;
    // The approval only as listed: the spelling of the refusal entry is no decision of any list.
    for (const char* b : {"aanvraag paracommerciële ontheffing akkoord", "verleend", " verlenen"})
        EXPECT_EQ(Raised([&] { ResultaatFromBesluit(QString::fromUtf8(b)); }),
                  QStringLiteral("Besluit %1 kan niet vertaald worden naar een resultaat.")
                      .arg(QString::fromUtf8(b)));
}

TEST(ZsDmsLibTest, UpdateTextsAndFragmentCheck)
{
    // No decision and two zero dates give an empty update instead of the error for an unknown
    // decision.
    EXPECT_EQ(ZsDmsResultaatUpdate(QString(), 0, 0), QString());
    // A zero date leaves its element out, so just the result and the end date remain, the latter
    // written as 20210102.
    EXPECT_EQ(ZsDmsResultaatUpdate(QStringLiteral("weigeren"), 0, EncodeDate(2021, 1, 2)),
              QStringLiteral("<ZKN:resultaat><ZKN:omschrijving>Geweigerd</ZKN:omschrijving></ZKN:resultaat>"
                             "<ZKN:einddatum>20210102</ZKN:einddatum>"));
    // A reason is free text from a user and must be escaped before it goes into the fragment.
    EXPECT_TRUE(ZsDmsOpschortUpdate(QStringLiteral("Wacht op <stukken>"))
                    .contains(QStringLiteral("<ZKN:reden>Wacht op &lt;stukken&gt;</ZKN:reden>")));
    // A fragment may have several top elements and uses the ZKN prefix without declaring it, so it
    // is not a document by itself and the check has to allow for both.
    EXPECT_TRUE(IsWellFormedFragment(QStringLiteral("<ZKN:toelichting>a &amp; b</ZKN:toelichting><ZKN:x/>")));
    EXPECT_TRUE(IsWellFormedFragment(QString()));
    // An unclosed element, a bare ampersand and an undeclared prefix are refused. The third text
    // is the subtle one: placed inside a ZKN:object it would parse as a whole, but it closes the
    // surrounding element and opens a new one.
    for (const char* bad : {"<ZKN:a>", "a & b", "</ZKN:object><ZKN:object>", "<Q:a/>"})
        EXPECT_FALSE(IsWellFormedFragment(QLatin1String(bad))) << bad;
}
