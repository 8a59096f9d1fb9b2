// The resolvers of the tag translator per entity family, on the fixture with the rows each
// reads, both backends: cases, permits and appendices, fees, persons and rooms, machines,
// enforcement, opening hours, the extra-information forms, jov with a document context, the
// server-mode placeholders and tags that try to reach the SQL.
#include "common/Exception.h"
#include "tests/desk/documents/TranslatorTestBase.h"

using namespace testsupport;

namespace {

// The translator's answer for a tag that leads to no value, with the tag in the spelling it was
// given.
QString Dispatch(const QString& tag)
{
    return QStringLiteral("onjuiste waarde gevonden in tag! (") + tag + u')';
}

// Adds nothing of its own; the separate type name gives these tests their own suite. T resolves
// one tag, and Ins and Exec prepare the rows.
class TagResolverTest : public TranslatorTest {};
TRANSLATOR_SUITE(TagResolverTest);

TEST_P(TagResolverTest, ControlsAndObjectionsOfTheCurrentCase)
{
    const QStringList c = {"CONTROLEID", "SUBJECTNR", "ZAAKNR", "CONTROLEUR", "CONTROLEDD"};
    // Without a case of this subject and process: the subject's rows, newest first.
    EXPECT_EQ(T("controle.controleur"), "controle.controleur niet gevonden");
    // Rows 1 and 3 hang on case 2, row 2 on case 1. With the process set, only the control of the
    // running case may answer.
    Ins("CONTROLE", c, {1, 1, 2, "Oud", QDate(2023, 9, 10)});
    Ins("CONTROLE", c, {2, 1, 1, "Bij lopende zaak", QDate(2024, 3, 20)});
    Ins("CONTROLE", c, {3, 1, 2, "Nieuwste van afgerond", QDate(2023, 10, 1)});
    EXPECT_EQ(T("controle.controleur"), "Bij lopende zaak");
    EXPECT_EQ(T("controle.controledd"), "20 maart 2024");
    EXPECT_EQ(T("controle.status"), "controle.status niet gevonden"); // NULL gives the default
    // An unknown column has its own text, different from that of a known column without a value.
    EXPECT_EQ(T("controle.geenkolom"), "veldnaam in tag (geenkolom) niet gevonden");
    TKeys zonderProces;
    zonderProces.Proces = -1;
    // Without a process the answer comes from case 2: its 1 October 2023 beats 10 September. Row 2
    // is newer still, but belongs to the running case and is passed over.
    EXPECT_EQ(T("controle.controleur", zonderProces), "Nieuwste van afgerond");

    // Two running cases of the process: the latest application counts.
    Exec(QStringLiteral(
             "INSERT INTO ZAAK (ZAAKID, SUBJECTNR, PROCESNR, PRODUKTTYPENR, REGISTRATIENUMMER, AANVRAAGDD) "
             "VALUES (10, 1, 1, 1, 'DH-2024-010', %1)")
             .arg(DateSql(2024, 5, 1)));
    // Case 10 was applied for later and is now the current one. It has no controls, and the answer
    // does not fall back to those of case 1.
    EXPECT_EQ(T("controle.controleur"), "controle.controleur niet gevonden");

    const QStringList b = {"BEZWAARBEROEPID", "ZAAKNR", "TEGENZAAKNR", "UITSPRAAK", "UITSPRAAKDD"};
    EXPECT_EQ(T("bezwaarberoep.uitspraak"), "bezwaarberoep.uitspraak niet gevonden");
    // The row hangs on case 10 and names case 2 as its opposite. The tags with "tegenzaak" follow
    // that second number, so they give the data of EX-2023-007.
    Ins("BEZWAARBEROEP", b, {1, 10, 2, "gegrond", QDate(2024, 6, 1)});
    EXPECT_EQ(T("bezwaarberoep.uitspraak"), "gegrond");
    EXPECT_EQ(T("bezwaarberoep.tegenzaak.registratienummer"), "EX-2023-007");
    EXPECT_EQ(T("bezwaarberoep.tegenzaak.besluitdd"), "30 oktober 2023");
    EXPECT_EQ(T("bezwaarberoep.tegenzaak.toelichting"), "(tegen)zaak.toelichting niet gevonden");
    // No case 99 exists, so the reference leads nowhere; the answer is the not-found text and not
    // an error.
    Exec(QStringLiteral("UPDATE BEZWAARBEROEP SET TEGENZAAKNR = 99"));
    EXPECT_EQ(T("bezwaarberoep.tegenzaak.registratienummer"), "(tegen)zaak.registratienummer niet gevonden");
}

TEST_P(TagResolverTest, PermitsAppendicesAndOtherCases)
{
    // The fixture's exploitation permit (product type 3) of case EX-2023-007.
    EXPECT_EQ(T("vergunning.registratienummer.3"), "EX-2023-007");
    EXPECT_EQ(T("vergunning.documentnummer.3"), "EX-0007");
    EXPECT_EQ(T("vergunning.verleningdatum.3"), "30 oktober 2023");
    EXPECT_EQ(T("vergunning.geldigheidsdatum.3"), "");
    EXPECT_EQ(T("vergunning.documentnummer"), "vergunning Vergunning Alcoholwet is niet gevonden");
    EXPECT_EQ(T("vergunning.documentnummer.x"), "vergunning Vergunning Alcoholwet is niet gevonden");
    EXPECT_EQ(T("vergunning..3"), "veldnaam in tag is leeg");

    EXPECT_EQ(T("aanhangsel.vergunning.3"), "vergunning 3 is niet gevonden");
    const QStringList a = {"AANHANGSELID", "ZAAKNR", "VERG_ZAAKNR", "VOLGNUMMER", "DOCUMENTNUMMER"};
    Exec(QStringLiteral("INSERT INTO ZAAK (ZAAKID, SUBJECTNR, PRODUKTTYPENR, REGISTRATIENUMMER) VALUES "
                        "(11, 1, 3, 'EX-2024-A1'), (12, 1, 3, 'EX-2024-A2')"));
    // The higher sequence number is inserted first and has the lower id, so picking the last by id
    // or by insertion would give "A-1" and fail.
    Ins("AANHANGSEL", a, {1, 12, 2, 2, "A-2"});
    Ins("AANHANGSEL", a, {2, 11, 2, 1, "A-1"});
    Exec(QStringLiteral("UPDATE VERGUNNING SET GELDIGHEIDSDATUM = %1").arg(DateSql(2028, 10, 30)));
    EXPECT_EQ(T("aanhangsel.registratienummer.3"), "EX-2024-A2"); // the last by number
    EXPECT_EQ(T("aanhangsel.documentnummer.3"), "A-2");
    // The appendix points to its permit through VERG_ZAAKNR, and the tag answers with that case's
    // registration number, not the appendix's own.
    EXPECT_EQ(T("aanhangsel.vergunning.3"), "EX-2023-007");
    // The appendix rows carry no date; this one was just set on the permit.
    EXPECT_EQ(T("aanhangsel.geldigheidsdatum.3"), "30 oktober 2028");
    EXPECT_EQ(T("aanhangsel..3"), "veldnaam in tag is leeg");

    // Exemptions: the last of the subject's cases of the product type; none is empty.
    EXPECT_EQ(T("ontheffing.beschrijving.3"), "");
    Ins("ONTHEFFING", {"ONTHEFFINGID", "SUBJECTNR", "ZAAKNR", "BESCHRIJVING", "DATUMVERLENING"},
        {1, 1, 2, "eerste", QDate(2023, 11, 1)});
    Ins("ONTHEFFING", {"ONTHEFFINGID", "SUBJECTNR", "ZAAKNR", "BESCHRIJVING", "DATUMVERLENING"},
        {2, 1, 11, "tweede", QDate(2024, 1, 5)});
    EXPECT_EQ(T("ontheffing.beschrijving.3"), "tweede");
    // The registration number is taken from the case behind the exemption: the second row points
    // to case 11.
    EXPECT_EQ(T("ontheffing.registratienummer.3"), "EX-2024-A1");
    EXPECT_EQ(T("ontheffing.datumverlening.3"), "5 januari 2024");

    Ins("LODWANGSOM", {"LODWANGSOMID", "SUBJECTNR", "PRODUKTTYPENR", "BEDRAGPERDAG"}, {1, 1, 1, 150});
    Ins("LODWANGSOM", {"LODWANGSOMID", "SUBJECTNR", "PRODUKTTYPENR", "BEDRAGPERDAG"}, {2, 1, 1, 2.5});
    Ins("LOBESTUURSDWANG", {"LOBESTUURSDWANGID", "SUBJECTNR", "MAATREGEL"}, {1, 1, "sluiting"});
    // Of the two rows the last one counts, and the 2.5 is written with two decimals. A tag with a
    // product type behind it is not accepted for this entity.
    EXPECT_EQ(T("lodwangsom.bedragperdag"), "2.50");
    EXPECT_EQ(T("lodwangsom.bedragperdag.3"), Dispatch("lodwangsom.bedragperdag.3"));
    EXPECT_EQ(T("lobestuursdwang.maatregel"), "sluiting");

    // Registration numbers of other processes: only of a type whose process has begun.
    EXPECT_EQ(T("interproces.dh_regnr"), "DH-2024-001");
    // Cases of product type 3 exist, yet the answer is empty, unlike the unknown prefix "xx",
    // which gets a message of its own.
    EXPECT_EQ(T("interproces.ex_regnr"), "");
    EXPECT_EQ(T("interproces.aw_regnr"), "");
    EXPECT_EQ(T("interproces.xx_regnr"), "produkttype voor xx_regnr in tag interproces niet gevonden");
    // Another current product type must not change the answer, because the prefix in the tag
    // decides. It is set back afterwards for the remaining tags.
    Mod().SetProductTypeNR(3);
    EXPECT_EQ(T("interproces.dh_regnr"), "DH-2024-001");
    Mod().SetProductTypeNR(1);

    EXPECT_EQ(T("zaak.fozaaknr"), "");
    // The tag "fozaaknr" reads the external case key. Other fields of the case, such as the
    // registration number, are not answered under "zaak".
    Exec(QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = 'FO-77' WHERE ZAAKID = 1"));
    EXPECT_EQ(T("zaak.fozaaknr"), "FO-77");
    EXPECT_EQ(T("zaak.registratienummer"), Dispatch("zaak.registratienummer"));
}

TEST_P(TagResolverTest, TariffsAndTheFeesOfTheCase)
{
    const QStringList w = {"LEGESWID", "PRODUKTTYPENR", "SOORTLEGES", "VANAF", "GEBIEDNR", "WAARDE"};
    // Amounts are in cents: 1250 becomes " 12.50", padded on the left to six characters, while
    // 123456 becomes "1234.56" and is not cut. Kind 0 has an older and a newer tariff in area 1
    // and one in area 2.
    Ins("LEGESW", w, {1, 1, 0, QDate(2023, 1, 1), 1, 1100});
    Ins("LEGESW", w, {2, 1, 0, QDate(2024, 1, 1), 1, 1250});
    Ins("LEGESW", w, {3, 1, 0, QDate(2024, 1, 1), 2, 999});
    Ins("LEGESW", w, {4, 3, 2, QDate(2024, 1, 1), 1, 123456});
    Ins("LEGESW", w, {5, 3, 1, QDate(2024, 1, 1), 1, 5000});
    const std::pair<const char*, const char*> tariffs[] = {
        {"leges.drankhoreca.nieuw", " 12.50"}, // the latest start, with its leading blank
        {"leges.drankhoreca.-4", " 12.50"},    // a negative kind counts as 0
        {"leges.exploitatie.wijzigleiding", "1234.56"},
        {"leges.exploitatie.x", " 50.00"}, // unreadable kind: 1
        {"leges.exploitatie", " 50.00"},
        {"leges.terras.nieuw", "leges niet gevonden in database"},
        {"leges.onbekend.0", "leges niet gevonden in database"},
    };
    for (const auto& [tag, expected] : tariffs)
        EXPECT_EQ(T(QString::fromUtf8(tag)), QString::fromUtf8(expected)) << tag;
    // The person subject lives in area 2.
    EXPECT_EQ(T("leges.drankhoreca.nieuw", Persoon()), "  9.99");

    // The fees of the case; "0" without rows.
    EXPECT_EQ(T("leges.huidig.waarde"), "0");
    const QStringList l = {"LEGESID", "SUBJECTNR",   "PRODUKTTYPENR", "SOORTLEGES", "PERIODESTART",
                           "BETAALD", "BETAALWIJZE", "WAARDE",        "ZAAKNR"};
    // The -1 ties these rows to no case. Of product type 1, the one from 2024 is open and the one
    // from 2023 is paid.
    Ins("LEGES", l, {1, 1, 1, 0, QDate(2024, 1, 1), 0, 1, 7500, -1});
    Ins("LEGES", l, {2, 1, 1, 1, QDate(2023, 1, 1), 1, 3, 2500, -1});
    // Without fees of the case: the subject's of the current product type, by period start.
    EXPECT_EQ(T("leges.huidig.huidig"), " 75.00");
    EXPECT_EQ(T("leges.huidig.nieuw"), " 75.00");
    EXPECT_EQ(T("leges.huidig.betaald"), "ja"); // kind 1 (unreadable), column BETAALD
    // This is row 2, kind 1, with payment code 3; the unreadable last part counts as kind 1 here
    // too.
    EXPECT_EQ(T("leges.huidig.betaalwijze"), "Bank of giro");
    // Now the case has fees of its own, and the subject's rows above no longer count. Both have
    // the same period start, and the expected values are those of the later one, 4200 cents.
    Ins("LEGES", l, {3, 1, 1, 0, QDate(2020, 1, 1), Null, Null, 100000, 1});
    Ins("LEGES", l, {4, 1, 1, 0, QDate(2020, 1, 1), 1, 7, 4200, 1});
    const std::pair<const char*, const char*> fees[] = {
        {"leges.huidig.waarde", " 42.00"},
        {"leges.huidig.betaald", "ja"},
        {"leges.huidig.betaalwijze", "0"}, // an unknown way of paying leaves "0"
        {"leges.huidig.periodestart", "1 januari 2020"},
        {"leges.huidig.aantal", ""},
    };
    for (const auto& [tag, expected] : fees)
        EXPECT_EQ(T(QString::fromUtf8(tag)), QString::fromUtf8(expected)) << tag;
    // An empty payment code gives a text of its own, unlike the unknown code 7 above, which leaves
    // "0".
    Exec(QStringLiteral("UPDATE LEGES SET BETAALD = NULL, BETAALWIJZE = NULL WHERE LEGESID = 4"));
    EXPECT_EQ(T("leges.huidig.betaald"), "nee");
    EXPECT_EQ(T("leges.huidig.betaalwijze"), "Betaalwijze onbekend");
}

TEST_P(TagResolverTest, PersonsRoomsAndTerraces)
{
    EXPECT_EQ(T("aanvrager.achternaam"), "Vries");
    EXPECT_EQ(T("contactpersoon.achternaam"), "er is geen contactpersoon");
    EXPECT_EQ(T("aanvrager.achternaam", Persoon()), "er is geen aanvrager");
    const QStringList p = {"PERSOONID", "VOORNAAM", "ACHTERNAAM", "GESLACHT", "POSTCODE"};
    // The postcode is stored without a blank and in small letters, to show that it is formatted on
    // output. Bram has no gender, which leads to the neutral form of address.
    Ins("PERSOON", p, {2, "Anna", "Bakker", "V", "9876zy"});
    Ins("PERSOON", p, {3, "Bram", "Bakker", Null, Null});
    const QStringList r = {"PERSOONNR", "SUBJECTNR", "PRODUKTTYPENR", "ROLNR"};
    // Role 1 makes Anna the contact person of the current product type; Bram's role 4 belongs to
    // product type 3.
    Ins("ROLPERSOON", r, {2, 1, 1, 1});
    Ins("ROLPERSOON", r, {3, 1, 1, 3});
    Ins("ROLPERSOON", r, {3, 1, 3, 4});
    EXPECT_EQ(T("contactpersoon.voornaam"), "Anna");
    // In name order: Anna Bakker, Bram Bakker, Jan de Vries (holder with roles 0 and 2).
    const std::pair<const char*, const char*> cases[] = {
        {"persoon.voornaam", "Anna"},
        {"persoon.voornaam.0", "Anna"},
        {"persoon.voornaam.1", "Bram"},
        {"persoon.achternaam.2", "Vries"},
        {"persoon.voornaam.3", "onjuiste waarde gevonden in tag! (persoon.voornaam.3)"},
        {"persoon.aanroep", "mevrouw"},
        {"persoon.aanroep.1", "heer / mevrouw"},
        {"persoon.aanroep.2", "de heer"},
        {"persoon.postcode", "9876 ZY"},
        {"persoon.geboortedatum.2", "17 mei 1970"},
        {"persoon.totaal", "2"}, // Bram (roles 3 and 4) and Jan (role 2)
    };
    for (const auto& [tag, expected] : cases)
        EXPECT_EQ(T(QString::fromUtf8(tag)), QString::fromUtf8(expected)) << tag;

    // Rooms: the fixture's 85.50 m² by 2.80 m, and a second room; heights and areas as stored.
    Ins("LOKALITEIT", {"LOKALITEITID", "BEDRIJFNR", "NUMMER", "BESCHRIJVING", "OPPERVLAKTE", "HOOGTE"},
        {2, 1, 2, "Zaal", 4025, Null});
    // Sizes are stored in hundredths. The total is converted, 8550 and 4025 giving "125.75", while
    // the size of a single room comes out raw as "4025". An empty height becomes "0".
    const std::pair<const char*, const char*> rooms[] = {
        {"lokaliteit.totaal", "125.75"},
        {"lokaliteit.beschrijving", "Gelagkamer"},
        {"lokaliteit.beschrijving.1", "Zaal"},
        {"lokaliteit.oppervlakte.1", "4025"},
        {"lokaliteit.hoogte.1", "0"},
        {"lokaliteit.hoogte", "280"},
        {"terras.totaal", "0"},
    };
    for (const auto& [tag, expected] : rooms)
        EXPECT_EQ(T(QString::fromUtf8(tag)), QString::fromUtf8(expected)) << tag;
    Ins("TERRAS", {"TERRASID", "BEDRIJFNR", "NUMMER", "BESCHRIJVING", "OPPERVLAKTE"},
        {1, 1, 1, "Voor", 2000});
    Ins("TERRAS", {"TERRASID", "BEDRIJFNR", "NUMMER", "BESCHRIJVING", "OPPERVLAKTE"},
        {2, 1, 2, "Achter", 1050});
    // The sum of 2000 and 1050 hundredths.
    EXPECT_EQ(T("terras.totaal"), "30.50");
    EXPECT_EQ(T("terras.beschrijving.1"), "Achter");
    EXPECT_EQ(T("terras.oppervlakte.1"), "1050");
    // This subject is a person, and without a business there is no terrace to add up.
    EXPECT_EQ(T("terras.totaal", Persoon()), "0");
}

TEST_P(TagResolverTest, MachinesOwnersPoliceAndEnforcement)
{
    EXPECT_EQ(T("politieteam.regio"), "Politieteam Centrum");
    EXPECT_EQ(T("autoexploitant.naam"), Dispatch("autoexploitant.naam"));
    const QStringList e = {"EXPLOITANTID", "NAAM"};
    Ins("EXPLOITANT", e, {101, "Klein"});
    Ins("EXPLOITANT", e, {102, "Groot"});
    const QStringList s = {"SPEELAUTOID", "BEDRIJFNR", "SPEELAUTOTYPENR", "EXPLOITANTNR"};
    Ins("SPEELAUTO", s, {1, 1, 1, 101});
    Ins("SPEELAUTO", s, {2, 1, 1, 102});
    Ins("SPEELAUTO", s, {3, 1, 3, 102});
    // The counts go by machine type: two of type 1, none of type 2, one of type 3. An unknown word
    // gives an empty text. Groot runs two of the three machines.
    const std::pair<const char*, const char*> cases[] = {
        {"automaat.aantalkans", "2"},
        {"automaat.aantalbehendigheid", "0"},
        {"automaat.aantalmeerspeler", "1"},
        {"automaat.totaal", "3"},
        {"automaat.anders", ""},
        {"autoexploitant.naam", "Groot"},
    };
    for (const auto& [tag, expected] : cases)
        EXPECT_EQ(T(QString::fromUtf8(tag)), QString::fromUtf8(expected)) << tag;
    Exec(QStringLiteral("UPDATE SPEELAUTO SET EXPLOITANTNR = 999"));
    // Machines whose operator does not exist give an empty text; without machines the answer was
    // the error text above.
    EXPECT_EQ(T("autoexploitant.naam"), "");

    EXPECT_EQ(T("pandeigenaar.naam"), "");
    Ins("PANDEIGENAAR", {"PANDEIGENAARID", "NAAM"}, {1, "Vastgoed BV"});
    // The owner is found through the link table between business and owner, so the owner row alone
    // would not be enough.
    Ins("BEDRIJFZNPANDEIGENAAR", {"BEDRIJFNR", "PANDEIGENAARNR"}, {1, 1});
    EXPECT_EQ(T("pandeigenaar.naam"), "Vastgoed BV");

    // Findings counted from 1 in the tag, from 0 in the rows.
    const QStringList h = {"HANDHAVINGID", "BEDRIJFNR", "CONSTNUM", "VOLGNUMMER", "DATUM", "CONSTATERING"};
    Ins("HANDHAVING", h, {1, 1, 0, 0, QDate(2024, 2, 1), "geen vergunning"});
    Ins("HANDHAVING", h, {2, 1, 0, 1, QDate(2024, 2, 1), "te laat open"});
    Ins("HANDHAVING", h, {3, 1, 1, 0, QDate(2024, 2, 8), "herhaling"});
    // Tag numbers 1 and 1 mean CONSTNUM 0 and VOLGNUMMER 0 in the table, and 1 and 2 mean 0 and 1.
    // Both numbers are needed: leaving them out gives the error text.
    EXPECT_EQ(T("handhaving.constatering.1.1"), "geen vergunning");
    EXPECT_EQ(T("handhaving.constatering.1.2"), "te laat open");
    EXPECT_EQ(T("handhaving.datum.2.1"), "8 februari 2024");
    EXPECT_EQ(T("handhaving.constatering.3.1"), Dispatch("handhaving.constatering.3.1"));
    EXPECT_EQ(T("handhaving.constatering"), Dispatch("handhaving.constatering"));

    const QStringList d = {"DAGENREGELINGID", "BEDRIJFNR", "DAG", "LENGTE", "BESCHRIJVING"};
    // The blanks inside the brackets belong to this entity's text, so Dispatch cannot be used
    // here.
    EXPECT_EQ(T("festiviteit.beschrijving"), "onjuiste waarde gevonden in tag! ( festiviteit.beschrijving )");
    Ins("DAGENREGELING", d, {1, 1, QDate(2024, 4, 27), 1, "Koningsdag"});
    Ins("DAGENREGELING", d, {2, 1, QDate(2024, 12, 30), 3, "Oud en nieuw"});
    EXPECT_EQ(T("festiviteit.beschrijving"), "Oud en nieuw");
    // The length is added to the first day as it is: 30 December plus 3 days is 2 January, across
    // the turn of the year.
    EXPECT_EQ(T("festiviteit.einddag"), "2 januari 2025");
    EXPECT_EQ(T("festiviteit.dag"), "30 december 2024");
}

TEST_P(TagResolverTest, EventsAndTheirCategory)
{
    EXPECT_EQ(T("hoofdevenement."), "veldnaam in tag is leeg");
    EXPECT_EQ(T("hoofdevenement.naam"), Dispatch("hoofdevenement.naam"));
    const QStringList e = {"HOOFDEVENTID", "SUBJECTNR", "ZAAKNR", "NAAM", "EVENEMENTTYPENR", "BEGINDD"};
    // Belongs to case 2, so with the process set it must not answer for the running case.
    Ins("HOOFDEVENT", e, {1, 1, 2, "Zomerfeest", 2, QDate(2024, 7, 6)});
    // The running case has no event of its own.
    EXPECT_EQ(T("hoofdevenement.naam"), Dispatch("hoofdevenement.naam"));
    Ins("HOOFDEVENT", e, {2, 1, 1, "Braderie", 3, QDate(2024, 8, 3)});
    EXPECT_EQ(T("hoofdevenement.naam"), "Braderie");
    EXPECT_EQ(T("hoofdevenement.begindd"), "3 augustus 2024");
    // The event has type 3, but no item of the chapter carries that category yet.
    EXPECT_EQ(T("hoofdevenement.categorie"), "[Categorie niet gevonden]");
    // The schema's chapter "Evenementen - type" comes without items.
    const int chapter = Int("SELECT INFOCHAPTERID FROM INFOCHAPTER WHERE CHAPTER = 'Evenementen - type'");
    Ins("INFO", {"INFOID", "INFOCHAPTERNR", "NAME", "CATEGORY"}, {501, chapter, "Klein evenement", "C2"});
    Ins("INFO", {"INFOID", "INFOCHAPTERNR", "NAME", "CATEGORY"}, {502, chapter, "Middel evenement", "C3"});
    Ins("INFO", {"INFOID", "INFOCHAPTERNR", "NAME", "CATEGORY"}, {503, chapter, "Ook middel", "c3"});
    // Type 3 is matched with category "C3". Two items fit when letter case is ignored, and the
    // first of them is the answer.
    EXPECT_EQ(T("hoofdevenement.categorie"), "Middel evenement");
    TKeys zonderProces;
    // Without a process the event of case 2 answers, and its type 2 leads to category "C2".
    zonderProces.Proces = -1;
    EXPECT_EQ(T("hoofdevenement.naam", zonderProces), "Zomerfeest");
    EXPECT_EQ(T("hoofdevenement.categorie", zonderProces), "Klein evenement");
}

TEST_P(TagResolverTest, OpeningHours)
{
    // A time is stored as a moment on 30 December 1899, day zero of TDateTime. The literal is
    // written in the same form for both backends.
    auto time = [&](int h, int m) {
        return DateTimeToSQL(EncodeDateTime(1899, 12, 30, h, m, 0, 0), dtOracle);
    };
    // Days count from Sunday as 1, so 2 is Monday and 6 Friday. Friday has two rows on purpose,
    // and Sunday one row without times.
    Exec(QStringLiteral("INSERT INTO BEDRIJFOPTIJDEN (BEDRIJFOPTIJDENID, BEDRIJFNR, DAG, VAN1, TOT1) VALUES "
                        "(1, 1, 2, %1, %2), (2, 1, 6, %3, NULL), (3, 1, 6, %1, %2), (4, 1, 1, NULL, NULL)")
             .arg(time(9, 5), time(23, 30), time(10, 0)));
    // A day whose row has no time gives "0:00", but a day without exactly one row gives an empty
    // text. Hours are written without a leading zero.
    const std::pair<const char*, const char*> cases[] = {
        {"openingstijden.maandag.van1", "9:05"},
        {"openingstijden.maandag.tot1", "23:30"},
        {"openingstijden.zondag.van1", "0:00"},
        {"openingstijden.vrijdag.van1", ""}, // two rows
        {"openingstijden.dinsdag.van1", ""}, // none
        {"openingstijden.maandag.geen", "veldnaam in tag (geen) niet gevonden"},
        {"openingstijden.feestdag.van1", ""},
    };
    for (const auto& [tag, expected] : cases)
        EXPECT_EQ(T(QString::fromUtf8(tag)), QString::fromUtf8(expected)) << tag;
}

TEST_P(TagResolverTest, ExtraInformationForms)
{
    // The two chapters differ in letter case and area. The underscore in a tag stands for a blank,
    // and the name is compared without regard to letter case, so one tag can reach both.
    Ins("INFOCHAPTER", {"INFOCHAPTERID", "CHAPTER", "GEBIEDNR"}, {601, "Soort Horeca", 1});
    Ins("INFOCHAPTER", {"INFOCHAPTERID", "CHAPTER", "GEBIEDNR"}, {602, "Soort horeca", 2});
    const QStringList i = {"INFOID", "INFOCHAPTERNR", "NAME", "VOLGNUMMER"};
    Ins("INFO", i, {601, 601, "Terras", 1});
    Ins("INFO", i, {602, 601, "Keuken", 2});
    Ins("INFO", i, {603, 601, "Muziek", 3});
    Ins("INFO", i, {604, 602, "Alleen noord", 1});
    const QStringList s = {"SUBJECTNR", "INFONR", "INFOTEXT"};
    Ins("SUBJECTINFO", s, {1, 601, "aan de gracht"});
    Ins("SUBJECTINFO", s, {1, 602, Null});
    Ins("SUBJECTINFO", s, {1, 604, "elders"});
    // Lists what the subject has ticked, in both chapters: "Alleen noord" belongs to area 2 and is
    // still included. Muziek has no row for the subject and is left out. The \par and \tab codes
    // are RTF.
    EXPECT_EQ(T("extrainfo.soort_horeca"),
              "- Terras, aan de gracht\\par - Keuken\\par - Alleen noord, elders\\par ");
    EXPECT_EQ(T("extrainfoverstrekken.soort_horeca"),
              "Het verstrekken van Terras, namelijk aan de gracht\\par Het "
              "verstrekken van Keuken\\par Het verstrekken van Alleen noord, "
              "namelijk elders\\par ");
    // This form starts from the items and not from the answers, so Muziek appears with "nee". The
    // chapter of area 2 is not listed here.
    EXPECT_EQ(T("extrainfojanee.soort_horeca"),
              "Terras\\tab ja namelijkaan de gracht\\par Keuken\\tab ja \\par Muziek\\tab nee \\par ");
    EXPECT_EQ(T("extrainfo.geen_hoofdstuk"), "");
    EXPECT_EQ(T("extrainfoexact.soort_horeca#terras"), "aan de gracht");
    // The item exists but the subject has no row for it, and that counts as not found. The message
    // shows both names in small letters.
    EXPECT_EQ(T("extrainfoexact.soort_horeca#Muziek"),
              "<combinatie (hoofdstuk soort horeca; naam muziek) niet gevonden>");
    EXPECT_EQ(T("extrainfoexact.soort_horeca"), "<geen hoofdstuk of naam in tag>");

    EXPECT_EQ(T("extraginfoverstrekken.soort_horeca"), "");
    Exec(QStringLiteral(
        "INSERT INTO GES_BEDRIJF (GES_BEDRIJFID, BEDRIJFNR, HUIDIG) VALUES (1, 1, 0), (2, 1, 1)"));
    const QStringList g = {"GES_BEDRIJFNR", "HOOFDSTUK", "ONDERDEEL"};
    // Record 1 is not marked as current, so its "Oud" must stay out; "Anders" is dropped because
    // of its chapter.
    Ins("GES_INFO", g, {1, "Soort horeca", "Oud"});
    Ins("GES_INFO", g, {2, "soort horeca", "Terras"});
    Ins("GES_INFO", g, {2, "Anders", "Niet dit"});
    EXPECT_EQ(T("extraginfoverstrekken.soort_horeca"), "Het verstrekken van Terras\\par ");
}

// Plays the document being filled and the supplier of numbers in one object, so a test can see
// both what was asked and what was stored. It has to outlive the keys that point to it.
class TestContext : public TTekstContext, public TCorsaDocumentNummers {
public:
    QString TemplatePath() const override { return Path; }
    QString DocumentNummer() const override { return Nummer; }
    void SetDocumentNummer(const QString& Value) override { Nummer = Value; }
    TCorsaDocumentNummers* CorsaKoppeling() const override
    {
        // The method is const but must hand out an object that can change, hence the cast. Null
        // stands for an installation without the coupling.
        return WithCorsa ? const_cast<TestContext*>(this) : nullptr;
    }
    // The number includes how often it was asked, so a second request would show up as "CORSA-2".
    QString GetNewDocID() override { return QStringLiteral("CORSA-%1").arg(++Asked); }

    QString Path = QStringLiteral("/sjablonen/Brief Besluit.RTF");
    QString Nummer;
    bool WithCorsa = false;
    int Asked = 0;
};

TEST_P(TagResolverTest, JovWithAndWithoutAContext)
{
    // Stored with the extension ".doc", while the context has "Brief Besluit.RTF": the match is on
    // the name without extension and letter case. The row of the other area comes first, so taking
    // the first match would give the wrong text.
    Ins("DOCUMENTBESCHRIJVING", {"NAAM", "GEBIEDNR", "BESCHRIJVING", "ONDERWERP"},
        {"brief besluit.doc", 2, "Besluit noord", "Uw aanvraag (noord)"});
    Ins("DOCUMENTBESCHRIJVING", {"NAAM", "GEBIEDNR", "BESCHRIJVING", "ONDERWERP"},
        {"brief besluit.doc", 1, "Besluit", "Uw aanvraag"});
    TestContext context;
    TKeys k;
    k.Context = &context;
    EXPECT_EQ(T("jov.onderwerp"), Dispatch("jov.onderwerp"));
    EXPECT_EQ(T("jov.onderwerp", k), "Uw aanvraag");
    EXPECT_EQ(T("Jov.beschrijving", k), "Besluit");
    context.Path = QStringLiteral("C:\\sjablonen\\onbekend.docx");
    // With a context but no matching description the answer is empty; the error text is for a
    // missing context or an unknown field.
    EXPECT_EQ(T("jov.onderwerp", k), "");
    EXPECT_EQ(T("jov.anders", k), Dispatch("jov.anders"));

    // Without a Corsa coupling the number cannot be asked for; the error reaches the caller.
    try {
        // Unlike the other failures, this one must not end up as text in the letter, so it is
        // thrown.
        T("jov.corsanummer", k);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Er is geen koppeling met Corsa om een documentnummer op te vragen.");
    }
    EXPECT_EQ(T("jov.corsanummer"), Dispatch("jov.corsanummer"));
    context.WithCorsa = true;
    EXPECT_EQ(T("jov.corsanummer", k), "CORSA-1");
    // The new number is also put into the context, so it is kept with the document and not just
    // printed.
    EXPECT_EQ(context.Nummer, "CORSA-1");
}

TEST_P(TagResolverTest, ServerModePlaceholders)
{
    Ins("AANTEKENING", {"AANTEKENINGID", "SUBJECTNR", "NAAM", "AANTEKENING"}, {1, 1, "intern", "notitie"});
    Exec(QStringLiteral("UPDATE PROCES SET OPMERKING = 'zie dossier' WHERE PROCESID = 1"));
    TKeys k;
    k.Server = true;
    TKeys kp = Persoon();
    kp.Server = true;
    // In server mode most tags become a named placeholder. Some are still read from the database,
    // such as a note that exists or a remark; a note that does not exist falls back to the
    // placeholder. Fees keep two parts of the tag, opening hours all three.
    const std::pair<const char*, const char*> cases[] = {
        {"bedrijf.naam", "[_subject_naam]"},
        {"Subject.plaats", "[_subject_plaats]"}, // capitals: the placeholder starts with "["
        {"bedrijf.aanvraagnaam", "[_aanvragerGeformatteerd]"},
        {"subject.contactpersoon", "[_aanvragerGeformatteerd]"},
        {"bedrijf.aantekening.intern", "notitie"},
        {"bedrijf.aantekening.geen", "[_subject_aantekening]"},
        {"bedrijf.opmerking", "zie dossier"},
        {"bedrijf.temptext", "[_subject_temptext]"},
        {"gebruiker.naam", "[_gebruiker_naam]"},
        {"vergunning.registratienummer.3", "[_vergunning_registratienummer]"},
        {"aanhangsel.vergunning.1", "[_aanhangsel_vergunning]"},
        {"automaat.totaal", "[_automaat_totaal]"},
        {"openingstijden.maandag.van1", "[_openingstijden_maandag_van1]"},
        {"festiviteit.dag", "[_festiviteit_dag]"},
        {"hoofdevenement.naam", "[_hoofdevenement_naam]"},
        {"Leges.drankhoreca.nieuw", "[_leges_drankhoreca]"},
        {"jov.datum", "[_datum]"},
        {"instelling.datumformaat", "[_datumformaat]"},
        {"proces.aanvraagnaam", "[_aanhef]"},
        {"proces.politienaam", "[_aanhef]"},
        {"proces.rechtbanknaam", "[_aanhef]"},
        {"proces.opmerking", "zie dossier"},
        {"proces.registratienummer", "[_registratienummer]"},
        // Entities outside server mode's list are read as always.
        {"lokaliteit.totaal", "85.50"},
        {"persoon.achternaam", "Vries"},
    };
    for (const auto& [tag, expected] : cases)
        EXPECT_EQ(T(QString::fromUtf8(tag), k), QString::fromUtf8(expected)) << tag;
    // A person as subject gets the same placeholders as a business, so the choice does not depend
    // on the kind of subject.
    EXPECT_EQ(T("subject.naam", kp), "[_subject_naam]");
    EXPECT_EQ(T("bedrijf.contactpersoon", kp), "[_aanvragerGeformatteerd]");
}

TEST_P(TagResolverTest, TagsThatTryToReachTheSqlStayText)
{
    // A short picture of the data the tags below aim at: three row counts and one name. A changed,
    // added or deleted row there would alter the text.
    auto counts = [&] {
        return QStringLiteral("%1/%2/%3/%4")
            .arg(Int("SELECT COUNT(*) FROM BEDRIJF"))
            .arg(Int("SELECT COUNT(*) FROM AANTEKENING"))
            .arg(Text("SELECT NAAM FROM BEDRIJF WHERE BEDRIJFID = 1"))
            .arg(Int("SELECT COUNT(*) FROM GEBIEDINST"));
    };
    const QString before = counts();
    // Everything after the entity is taken as a field name or a search value, quotes and
    // semicolons included. As a field name it matches no column and returns in small letters in
    // the message; as a value it finds nothing and gives an empty text or the usual default.
    const std::pair<const char*, const char*> cases[] = {
        {"bedrijf.naam'; DELETE FROM BEDRIJF; --",
         "veldnaam in tag (naam'; delete from bedrijf; --) niet gevonden"},
        {"bedrijf.naam from bedrijf --", "veldnaam in tag (naam from bedrijf --) niet gevonden"},
        {"bedrijf.aantekening.x' OR '1'='1", ""},
        {"bedrijf.procesaantekening.x'); DELETE FROM AANTEKENING; --", ""},
        {"bedrijf.ab\"cd", "veldnaam in tag (ab\"cd) niet gevonden"},
        {"bedrijf.../../etc", "veldnaam in tag (../../etc) niet gevonden"},
        {"subpersoon.x;y", "veldnaam in tag (x;y) niet gevonden"},
        {"instelling.x' OR 1=1 --", ""},
        {"instelling.datumformaat; UPDATE GEBIEDINST SET WAARDE = 'x'", ""},
        {"leges.huidig.waarde; DROP TABLE LEGES", "0"},
        {"openingstijden.maandag.van1 FROM BEDRIJFOPTIJDEN; --", ""},
        {"extrainfo.a'; DELETE FROM INFO; --", ""},
        {"extrainfoexact.a'--#b'--", "<combinatie (hoofdstuk a'--; naam b'--) niet gevonden>"},
        {"persoon.achternaam.1; --", "onjuiste waarde gevonden in tag! (persoon.achternaam.1; --)"},
        {"proces.\"PROCESID\"", "veldnaam in tag (\"procesid\") niet gevonden"},
        {"bedrijf..", "veldnaam in tag (.) niet gevonden"},
    };
    for (const auto& [tag, expected] : cases)
        EXPECT_EQ(T(QString::fromUtf8(tag)), QString::fromUtf8(expected)) << tag;
    // The answers alone would not show a statement that ran alongside, so the tables are compared
    // with their state before.
    EXPECT_EQ(counts(), before);
}

} // namespace
