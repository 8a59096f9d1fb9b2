// The tag translator on the fixture, both backends: presets and block tags, the company and
// person fields, notes and free fields, the field rule with its dates, capitals, postcodes and
// the number rule.
#include "common/Clock.h"
#include "tests/desk/documents/TranslatorTestBase.h"

using namespace testsupport;

namespace {

// Bare names that the translator does not know, such as "LT" or "usedot", give exactly this text.
// A tag with an entity part gets the tag appended as well.
const QString Onjuist = QStringLiteral("onjuiste waarde gevonden in tag!");

// Expected value for a tag whose entity or field has no handler. The tag sits directly between the
// parentheses, unlike the preset for a missing company or person row, which has a space on either
// side of it.
QString Dispatch(const QString& tag)
{
    return Onjuist + QStringLiteral(" (") + tag + u')';
}

class TekstTranslatorTest : public TranslatorTest {};
TRANSLATOR_SUITE(TekstTranslatorTest);

TEST_P(TekstTranslatorTest, PresetsAndBlockTags)
{
    // The character presets match on exact case, so "lt" works and "LT" does not, while the block
    // tags without a dot match in any case. Block tags give an empty string.
    const std::pair<const char*, QString> cases[] = {
        {"lt", QStringLiteral("<")},
        {"gt", QStringLiteral(">")},
        {"LT", Onjuist},
        {"usedot", Onjuist},
        {"if:signaal", QString()},
        {"/if:signaal", QString()},
        {"is:table", QString()},
        {"/is:table", QString()},
        {"IF:signaal", QString()},
        {"/If:signaal", QString()},
        {"if:instelling.x", QString()},
        // Written in capitals with a ".", the block tag is dispatched as an unknown entity, and
        // a dispatched tag with a capital gives a value with one.
        {"IF:x.y", QStringLiteral("O") + Dispatch(QStringLiteral("if:x.y")).mid(1)},
        {"onbekend.veld", Dispatch(QStringLiteral("onbekend.veld"))},
        {"Onbekend.Veld", QStringLiteral("O") + Dispatch(QStringLiteral("onbekend.veld")).mid(1)},
    };
    // Streaming the tag makes a failure name the row of the table that broke.
    for (const auto& [tag, expected] : cases)
        EXPECT_EQ(T(QString::fromUtf8(tag)), expected) << tag;
}

TEST_P(TekstTranslatorTest, CompanyFields)
{
    // The street letter is stored with blanks and a dash on purpose: the kix code has to reduce '
    // -a ' to "a" and put an X before it, giving 1234AB + 1 + Xa. The street field leaves the
    // letter out and stays "Markt 1".
    Exec(QStringLiteral(
        "UPDATE BEDRIJF SET BESCHRIJVING = 'eetcafé', STRAATLETTER = ' -a ', POSTBUSNUMMER = '123', "
        "POST_STRAAT = 'Postweg 3', POST_POSTCODE = '4321zz', POST_PLAATS = 'Elders', "
        "POST_STRAATNUMMER = 3, POSTB_POSTCODE = '9999xx', POSTB_PLAATS = 'Busdorp' WHERE BEDRIJFID = 1"));
    // The district hangs on the SUBJECT row and not on BEDRIJF, so the test needs both this row
    // and the link to it.
    Exec(QStringLiteral("INSERT INTO STADSDEEL (STADSDEELID, NAAM, CODE) VALUES (5, 'Binnenstad', 'BS')"));
    Exec(QStringLiteral("UPDATE SUBJECT SET STADSDEELNR = 5 WHERE SUBJECTID = 1"));
    // These rows run before PREF_ADRES is set, so the fav_ fields still show the visiting address.
    // A capital in the entity raises the first letter of the value: "Bedrijf.beschrijving" turns
    // "eetcafé" into "Eetcafé", which also covers text with accents.
    const std::pair<const char*, const char*> cases[] = {
        {"bedrijf.naam", "Café De Hoek"},
        {"bedrijf.handelsnaam", "Café De Hoek"}, // handelsnaam reads the name
        {"bedrijf.rechtspersoon", "De Hoek B.V."},
        {"bedrijf.beschrijving", "eetcafé"},
        {"Bedrijf.beschrijving", "Eetcafé"},
        {"subject.beschrijving", "eetcafé"},
        {"bedrijf.ondernemingsvorm", "commerciële horecaonderneming"},
        {"bedrijf.rechtsvorm", "bv"},
        {"bedrijf.ondernemingstype", "onbekend"},
        {"bedrijf.stadsdeel", "Binnenstad"},
        {"bedrijf.soort", "horeca"},
        {"bedrijf.straat", "Markt 1"},
        {"bedrijf.postbusnummer", "Postbus 123"},
        {"bedrijf.fav_straat", "Markt 1"},
        {"bedrijf.fav_postcode", "1234 AB"},
        {"bedrijf.postcode", "1234 AB"},
        {"bedrijf.fav_plaats", "JOVIK"},
        {"bedrijf.kix", "1234AB1Xa"},
        {"bedrijf.kvknummer", "12345678"},
        {"bedrijf.kvkinschrijfdatum", "1 juni 2010"},
        {"bedrijf.bestaatniet", "veldnaam in tag (bestaatniet) niet gevonden"},
        {"bedrijf.", "veldnaam in tag is leeg"},
    };
    for (const auto& [tag, expected] : cases)
        EXPECT_EQ(T(QString::fromUtf8(tag)), QString::fromUtf8(expected)) << tag;

    // The preferred address: 1 the postal address, anything else the post box.
    Exec(QStringLiteral("UPDATE BEDRIJF SET PREF_ADRES = 1 WHERE BEDRIJFID = 1"));
    // POST_STRAAT already holds its number and is shown as stored; POST_STRAATNUMMER turns up in
    // the kix code, where 4321ZZ and 3 make "4321ZZ3".
    EXPECT_EQ(T("bedrijf.fav_straat"), "Postweg 3");
    EXPECT_EQ(T("bedrijf.fav_postcode"), "4321 ZZ");
    EXPECT_EQ(T("bedrijf.fav_plaats"), "ELDERS");
    EXPECT_EQ(T("bedrijf.kix"), "4321ZZ3");
    // A box number of digits alone gets the word "Postbus" in front, as with 123 above. Text such
    // as 'PB 77a' is kept as it is, and the kix code takes just its digits, 77.
    Exec(QStringLiteral("UPDATE BEDRIJF SET PREF_ADRES = 2, POSTBUSNUMMER = 'PB 77a' WHERE BEDRIJFID = 1"));
    EXPECT_EQ(T("bedrijf.fav_straat"), "PB 77a");
    EXPECT_EQ(T("bedrijf.postbusnummer"), "PB 77a");
    EXPECT_EQ(T("bedrijf.fav_postcode"), "9999 XX");
    EXPECT_EQ(T("bedrijf.fav_plaats"), "BUSDORP");
    EXPECT_EQ(T("bedrijf.kix"), "9999XX77");

    // Without a street number the street name stands alone; without numbers the defaults.
    Exec(
        QStringLiteral("UPDATE BEDRIJF SET STRAATNUMMER = 0, RECHTSVORMNR = NULL, ONDERNEMINGSVORMNR = NULL, "
                       "ONDERNEMINGSTYPENR = 4 WHERE BEDRIJFID = 1"));
    // A street number of 0 counts as no number, so "Markt 0" must not appear.
    EXPECT_EQ(T("bedrijf.straat"), "Markt");
    EXPECT_EQ(T("bedrijf.rechtsvorm"), "onbekend");
    EXPECT_EQ(T("bedrijf.ondernemingsvorm"), "bedrijf");
    EXPECT_EQ(T("bedrijf.ondernemingstype"), "overig");
    Exec(QStringLiteral("UPDATE BEDRIJF SET ONDERNEMINGSVORMNR = 3 WHERE BEDRIJFID = 1"));
    EXPECT_EQ(T("Bedrijf.ondernemingsvorm"), "Paracommerciële instelling");
}

TEST_P(TekstTranslatorTest, MissingRowsKeepTheEntityPresets)
{
    // No company has this key, so the lookup finds no row and the text set beforehand remains.
    TKeys k;
    k.Bedrijf = 99;
    EXPECT_EQ(T("bedrijf.naam", k), "onjuiste waarde gevonden in tag! ( bedrijf.naam )");
    EXPECT_EQ(T("bedrijf.kix", k), "onjuiste waarde gevonden in tag! ( bedrijf.kix )");
    // The preset names the field as written, before its alias.
    EXPECT_EQ(T("bedrijf.handelsnaam", k), "onjuiste waarde gevonden in tag! ( bedrijf.handelsnaam )");
    // Only the person key is broken here; the subject key from Persoon() still points at a real
    // row. That is why the street fails while the name is found.
    TKeys p = Persoon();
    p.SubPersoon = 99;
    EXPECT_EQ(T("subpersoon.straat", p), "onjuiste waarde gevonden in tag! ( subpersoon.straat )");
    EXPECT_EQ(T("subpersoon.naam", p), "Petra Jansen"); // the name comes from the subject
    // A missing process row gives the form without the inner spaces, so the two kinds of message
    // cannot share one expected value.
    k.Proces = 99;
    EXPECT_EQ(T("proces.opmerking", k), "onjuiste waarde gevonden in tag! (proces.opmerking)");
}

TEST_P(TekstTranslatorTest, PersonFieldsFollowTheSubPersonKey)
{
    // The place starts with a small letter so that the test can tell a value kept as stored from
    // one raised by a capital in the tag.
    Exec(QStringLiteral(
        "UPDATE SUBPERSOON SET STRAAT = 'Noordweg 7', STRAATLETTER = 'b', PLAATS = 'jovik-Noord' "
        "WHERE SUBPERSOONID = 1"));
    const TKeys p = Persoon();
    // With a person key set, the bedrijf, subject and subpersoon tags all read the person. A
    // company field such as kvknummer is then empty, while a name that is no field at all still
    // gives the "niet gevonden" message.
    const std::pair<const char*, const char*> cases[] = {
        {"subject.naam", "Petra Jansen"},
        {"bedrijf.naam", "Petra Jansen"},
        {"subpersoon.contactpersoon", "Petra Jansen"},
        {"bedrijf.straat", "Noordweg 7"},
        {"bedrijf.kvknummer", ""},
        {"bedrijf.soort", "persoon"},
        {"bedrijf.fav_plaats", "jovik-Noord"}, // a person's place keeps its case
        {"Bedrijf.fav_plaats", "Jovik-Noord"},
        {"subject.kix", "1235EF7Xb"},
        {"subpersoon.achternaam", "Jansen"},
        {"subpersoon.geboortedatum", "2 november 1985"},
        {"subpersoon.bestaatniet", "veldnaam in tag (bestaatniet) niet gevonden"},
    };
    for (const auto& [tag, expected] : cases)
        EXPECT_EQ(T(QString::fromUtf8(tag), p), QString::fromUtf8(expected)) << tag;
    // The same tags for the company letter read the company.
    EXPECT_EQ(T("subject.naam"), "Café De Hoek");
    EXPECT_EQ(T("bedrijf.straat"), "Markt 1");
}

TEST_P(TekstTranslatorTest, NotesAndFreeFields)
{
    auto note = [&](int id, int subject, const QString& naam, const QString& text) {
        Ins("AANTEKENING", {"AANTEKENINGID", "SUBJECTNR", "NAAM", "AANTEKENING"}, {id, subject, naam, text});
    };
    // The doubled quote in the stored text must come out as a single one.
    note(1, 1, "Bijzonderheden", "Let op: ''s avonds dicht");
    // Notes 2 and 3 differ only in the case of their name: one tag finds both and joins them with
    // a line break, lowest id first. Note 5 has the same name but another subject, and must stay
    // out of the company's result.
    note(2, 1, "intern", "eerste");
    note(3, 1, "Intern", "tweede");
    note(4, 1, "toezicht_1", "procesnotitie");
    note(5, 2, "intern", "van de persoon");
    EXPECT_EQ(T("bedrijf.bijzonderheden"), "Let op: 's avonds dicht");
    EXPECT_EQ(T("bedrijf.aantekening.intern"), "eerste\ntweede");
    EXPECT_EQ(T("bedrijf.aantekening.geen"), "");
    // The tag leaves out the "_1" that the stored name carries.
    EXPECT_EQ(T("bedrijf.procesaantekening.toezicht"), "procesnotitie");
    EXPECT_EQ(T("subject.aantekening.intern", Persoon()), "van de persoon");

    // A free field: one definition and one value of the subject; a name defined twice is none.
    Ins("SH_SUBJECT", {"SH_SUBJECTID", "NAAM"}, {101, "Sleutelhouder"});
    Ins("SH_SUBJECT", {"SH_SUBJECTID", "NAAM"}, {102, "leeg"});
    Ins("SH_SUBJECT", {"SH_SUBJECTID", "NAAM"}, {103, "dubbel"});
    Ins("SH_SUBJECT", {"SH_SUBJECTID", "NAAM"}, {104, "DUBBEL"});
    // Both subjects have a value for definition 101, so the result shows whether the lookup also
    // filters on the subject.
    Ins("SHV_SUBJECT", {"SH_SUBJECTNR", "SUBJECTNR", "WAARDE"}, {101, 1, "Piet"});
    Ins("SHV_SUBJECT", {"SH_SUBJECTNR", "SUBJECTNR", "WAARDE"}, {101, 2, "Klaas"});
    EXPECT_EQ(T("bedrijf.sleutelhouder"), "Piet");
    EXPECT_EQ(T("subpersoon.sleutelhouder", Persoon()), "Klaas");
    // A field that is defined but has no value gives empty text, which differs from an unknown
    // field.
    EXPECT_EQ(T("bedrijf.leeg"), "");
    // Names compare without regard to case, so "dubbel" and "DUBBEL" clash and neither is used.
    EXPECT_EQ(T("bedrijf.dubbel"), "veldnaam in tag (dubbel) niet gevonden");
}

TEST_P(TekstTranslatorTest, DatesAndTheDateFormat)
{
    // The argument is an SQL expression placed in the statement without quotes, which lets NULL
    // pass through the same helper as a date.
    auto setDate = [&](const QString& sql) {
        Exec(QStringLiteral("UPDATE BEDRIJF SET KVKINSCHRIJFDATUM = %1 WHERE BEDRIJFID = 1").arg(sql));
    };
    // 1 January 1900 is the first date that is printed; the day before it already gives empty
    // text, just like NULL.
    setDate(DateSql(1900, 1, 1));
    EXPECT_EQ(T("bedrijf.kvkinschrijfdatum"), "1 januari 1900");
    setDate(DateSql(1899, 12, 31));
    EXPECT_EQ(T("bedrijf.kvkinschrijfdatum"), "");
    setDate(DateSql(1899, 12, 30));
    EXPECT_EQ(T("bedrijf.kvkinschrijfdatum"), "");
    setDate(QStringLiteral("NULL"));
    EXPECT_EQ(T("bedrijf.kvkinschrijfdatum"), "");
    setDate(DateSql(2024, 3, 9));
    SetSetting("datumformaat", "dd-mm-yyyy");
    EXPECT_EQ(T("bedrijf.kvkinschrijfdatum"), "09-03-2024");
    // Full weekday, day without a leading zero, short month and two-digit year, with Dutch names.
    // The capital in the tag raises "zaterdag".
    SetSetting("datumformaat", "dddd d mmm yy");
    EXPECT_EQ(T("Bedrijf.kvkinschrijfdatum"), "Zaterdag 9 mrt 24");
    // Each area has its own format; area 2 keeps the default.
    EXPECT_EQ(T("bedrijf.kvkinschrijfdatum",
                [] {
                    // Only the area differs from the default keys, so the format set above must
                    // not reach this result.
                    TKeys k;
                    k.Gebied = fixture::GebiedNoord;
                    return k;
                }()),
              "9 maart 2024");

    // A fixed clock makes the current date predictable; its time of day does not show in the
    // value.
    SetClock(std::make_shared<TFixedClock>(EncodeDateTime(2025, 2, 14, 10, 30, 0, 0)));
    // An empty format falls back to the default long form. Without this reset the weekday format
    // set earlier would still apply.
    SetSetting("datumformaat", "");
    EXPECT_EQ(T("jov.datum"), "14 februari 2025");
}

TEST_P(TekstTranslatorTest, NumberRule)
{
    // instelling.* gives the stored text, so the setting carries the value under test.
    const std::pair<const char*, const char*> cases[] = {
        {"1.5", "1.50"},
        {"12", "12"},
        {"1.2.3", "0.00"},
        {"-3.456", "-3.46"},
        {"1234567.891", "1234567.89"},
        {".5", ".5"},
        {"abc.1", "abc.1"},
        {"1.5a", "1.5a"},
        {"-.", "0.00"},
        {" 1.5", " 1.5"},
    };
    // Text made of digits, a leading minus and dots is rounded to two decimals once it has a dot:
    // -3.456 becomes -3.46. If such text is not a valid number, like "1.2.3" or "-.", the result
    // is 0.00. Text without a dot, starting with a dot, or holding a letter or blank is left
    // alone.
    for (const auto& [stored, expected] : cases) {
        SetSetting("artikelnummer", QString::fromUtf8(stored));
        EXPECT_EQ(T("instelling.artikelnummer"), QString::fromUtf8(expected)) << stored;
    }
    // Time fields and registration numbers keep their dots.
    SetSetting("verlenging_behandeltijd", "1.5");
    EXPECT_EQ(T("instelling.verlenging_behandeltijd"), "1.5");
    EXPECT_EQ(T("instelling.max_behandeltijd"), "8"); // "1.5" reads as no number
    // The maximum is the normal time plus the extension: 8 + 6 = 14. With an unreadable extension
    // just the 8 remains.
    SetSetting("verlenging_behandeltijd", "6");
    EXPECT_EQ(T("instelling.max_behandeltijd"), "14");
    // Under the number rule this would be cut to "2024.00", which is why registration numbers are
    // exempt.
    Exec(QStringLiteral("UPDATE ZAAK SET REGISTRATIENUMMER = '2024.001' WHERE ZAAKID = 1"));
    EXPECT_EQ(T("proces.registratienummer"), "2024.001");
    // The check ignores case but wants the whole name, so "van1" and "openingen" do not count as
    // time fields.
    EXPECT_TRUE(IsTijdVeld("Openingstijd"));
    EXPECT_TRUE(IsTijdVeld("TM"));
    EXPECT_TRUE(IsTijdVeld("sluiting"));
    EXPECT_FALSE(IsTijdVeld("van1"));
    EXPECT_FALSE(IsTijdVeld("openingen"));
}

TEST_P(TekstTranslatorTest, Postcodes)
{
    // Four digits must come first, then two letters are taken; blanks are skipped and the rest is
    // dropped. In "12345abc" the 5 and the c go, leaving "1234 AB". Text that does not start with
    // digits gives an empty result.
    const std::pair<const char*, const char*> cases[] = {
        {"1234ab", "1234 AB"},   {"1234 ab", "1234 AB"}, {"12345abc", "1234 AB"},
        {" 1234AB ", "1234 AB"}, {"ab1234", ""},         {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(FormatPostcode(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST_P(TekstTranslatorTest, UserAndProcess)
{
    EXPECT_EQ(T("gebruiker.naam"), "Medewerker");
    EXPECT_EQ(T("gebruiker.afdeling"), "Vergunningen");
    EXPECT_EQ(T("gebruiker.geslacht"), "mevrouw");
    // User 3 is the one the gebruiker tags read. Without a department number the afdeling field
    // gives the message with the tag, not empty text.
    Exec(QStringLiteral("UPDATE GEBRUIKER SET GESLACHT = 'M', INSTANTIENR = NULL WHERE GEBRUIKERID = 3"));
    EXPECT_EQ(T("gebruiker.geslacht"), "de heer");
    EXPECT_EQ(T("gebruiker.afdeling"), Dispatch("gebruiker.afdeling"));
    EXPECT_EQ(T("gebruiker.bestaatniet"), "veldnaam in tag (bestaatniet) niet gevonden");

    EXPECT_EQ(T("proces.produkttype"), "Vergunning Alcoholwet");
    EXPECT_EQ(T("proces.registratienummer"), "DH-2024-001");
    EXPECT_EQ(T("proces.documentvlgnr"), "0");
    EXPECT_EQ(T("proces.aanvraagdatum"), "1 maart 2024");
    // The text is bound as a parameter because it holds line breaks. Only the pair \n\r becomes a
    // comma and a blank; the pair \r\n stays as it is.
    Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE PROCES SET DOCUMENTVLGNR = NULL, OPMERKINGGEBRUIKER = :t WHERE PROCESID = 1"),
        {{QStringLiteral("t"), QStringLiteral("regel een\n\rregel twee\r\nregel drie")}});
    EXPECT_EQ(T("proces.documentvlgnr"), "0");
    EXPECT_EQ(T("proces.opmerkinggebruiker"), "regel een, regel twee\r\nregel drie");
    // For the first product type this process field takes its text from the setting of the same
    // name.
    SetSetting("artikelnummer", "artikel 3");
    EXPECT_EQ(T("proces.artikelnummer"), "artikel 3");
    // The product type comes from the module and not from the process row, so changing it here
    // changes both fields: the article number is no longer served, and the type name follows
    // number 2.
    Mod().SetProductTypeNR(2);
    EXPECT_EQ(T("proces.artikelnummer"), Dispatch("proces.artikelnummer"));
    EXPECT_EQ(T("proces.produkttype"), Mod().GetProduktType(2));
}

} // namespace
