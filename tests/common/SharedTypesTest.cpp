// The integer list, the key-value object, the date translator and the password hash.
#include "common/QorIntlist.h"
#include "common/uDateTimeTranslator.h"
#include "common/uKeyValue.h"
#include "common/uPasswordHash.h"

#include <QLocale>
#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(IntegerList, KeepsOrderAndDuplicates)
{
    TIntegerList l;
    EXPECT_EQ(l.Add(5), 0);
    l.Add(7);
    l.Add(5);
    l.Insert(0, 9);
    // Inserting at Count is allowed and appends. The steps give 5 7 5, then 9 5 7 5, then 9 5 7 5
    // 1.
    l.Insert(l.Count(), 1);
    EXPECT_EQ(std::vector<int>(l.begin(), l.end()), std::vector<int>({9, 5, 7, 5, 1}));
    EXPECT_EQ(l.IndexOf(5), 1);
    EXPECT_EQ(l.IndexOf(42), -1);
    // Remove returns the index where the value stood, or -1 if it is absent, which is not an
    // error.
    EXPECT_EQ(l.Remove(5), 1); // only the first one
    EXPECT_EQ(std::vector<int>(l.begin(), l.end()), std::vector<int>({9, 7, 5, 1}));
    EXPECT_EQ(l.Remove(42), -1);
    l.SetInteger(1, -3);
    EXPECT_EQ(l[1], -3);
    EXPECT_EQ(l.First(), 9);
    EXPECT_EQ(l.Last(), 1);
    l.Delete(0);
    EXPECT_EQ(l.Count(), 3);
}

TEST(IntegerList, Errors)
{
    TIntegerList l;
    try {
        l.First();
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "First failed: No values in list");
    }
    try {
        l.Last();
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "Last failed: No values in list");
    }
    l.Add(1);
    try {
        l.GetInteger(1);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (1)");
    }
    EXPECT_THROW(l.SetInteger(-1, 0), EListError);
    EXPECT_THROW(l.Delete(1), EListError);
    // With one element, 0 and 1 are valid places to insert and 2 is the first that is not. The
    // count below shows that the failed calls changed nothing.
    EXPECT_THROW(l.Insert(2, 0), EListError);
    EXPECT_EQ(l.Count(), 1);
}

TEST(KeyValue, OwnGuidPerObject)
{
    TKeyValue a(3, 4), b(3, 4);
    EXPECT_EQ(a.Key(), 3);
    EXPECT_EQ(a.Value(), 4);
    // Equal keys and values do not make equal objects; the identifier is 32 lower-case hexadecimal
    // digits without braces or dashes.
    EXPECT_NE(a.GUID(), b.GUID());
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(a.GUID()).hasMatch());
    a.SetKey(8);
    a.SetValue(-1);
    EXPECT_EQ(a.Key(), 8);
    EXPECT_EQ(a.Value(), -1);
    TStringList owner(true);
    // The list was made as owner, so the test must not delete the object itself.
    owner.AddObject("regel", new TKeyValue(1, 2)); // freed with the list
    EXPECT_EQ(static_cast<TKeyValue*>(owner.Objects(0))->Value(), 2);
}

namespace {
// Sets the default locale for one test.
struct TLocaleScope {
    // A default-constructed QLocale copies the current default. It is taken in the initialiser,
    // before the body replaces that default.
    explicit TLocaleScope(const QLocale& l) : FSaved(QLocale()) { QLocale::setDefault(l); }
    ~TLocaleScope() { QLocale::setDefault(FSaved); }
    QLocale FSaved;
};
} // namespace

TEST(DateTimeTranslator, LanguageCodes)
{
    // Italian is not among the known languages, so the user default is 0 and the fallback for an
    // unknown code can be told from a real match.
    TLocaleScope scope{QLocale(QLocale::Italian, QLocale::Italy)};
    EXPECT_EQ(LanguageCodeToLCID("en-us"), 1033);
    EXPECT_EQ(LanguageCodeToLCID("nl-nl"), 1043);
    EXPECT_EQ(LanguageCodeToLCID("fr-fr"), 1036);
    EXPECT_EQ(LanguageCodeToLCID("de-de"), 1031);
    EXPECT_EQ(LanguageCodeToLCID("NL-NL"), UserDefaultLCID()); // exact codes only
    EXPECT_EQ(UserDefaultLCID(), 0);
    EXPECT_EQ(LCIDToLanguageCode(1036), "fr-fr");
    EXPECT_EQ(LCIDToLanguageCode(2067), "");
    TDateTimeTranslator none;
    EXPECT_EQ(none.OutputLanguage(), 0);
    // Without a language the names of the process-wide settings are used.
    EXPECT_EQ(none.FormatDateTime("dddd mmmm", EncodeDate(2024, 5, 1)), "woensdag mei");
}

TEST(DateTimeTranslator, DefaultLanguageFromTheLocale)
{
    // Austria still gives 1031, the number of de-de: the language decides, not the country.
    TLocaleScope scope{QLocale(QLocale::German, QLocale::Austria)};
    EXPECT_EQ(UserDefaultLCID(), 1031);
    EXPECT_EQ(LanguageCodeToLCID("xx"), 1031);
    TDateTimeTranslator t;
    EXPECT_EQ(t.OutputLanguage(), 1031);
    EXPECT_EQ(t.FormatDateTime("dddd d mmmm yyyy", EncodeDate(2024, 3, 3)),
              QString::fromUtf8("Sonntag 3 März 2024"));
}

TEST(DateTimeTranslator, NamesPerLanguage)
{
    // One translator goes through all the cases, so each switch must fully replace the names of
    // the language before.
    TDateTimeTranslator t;
    const TDateTime bastille = EncodeDate(2024, 7, 14);
    const TDateTime mayDay = EncodeDate(2024, 5, 1);
    // The language supplies only the names of days and months. "ddddd" therefore gives 14-07-2024
    // under English as well, while "dddddd" takes its order from the settings and its words from
    // English.
    struct Case {
        int LCID;
        const char* Format;
        TDateTime Date;
        const char* Expected;
    } cases[] = {
        {1036, "dddd d mmmm yyyy", bastille, "dimanche 14 juillet 2024"},
        {1036, "ddd d mmm", EncodeDate(2024, 8, 15), "jeu 15 Aou"},
        {1036, "d mmmm", EncodeDate(2024, 2, 1), "1 f\u00e9vrier"},
        {1043, "ddd d mmm", mayDay, "wo 1 mei"},
        {1033, "mmmm mmm", mayDay, "May May"},
        {1033, "dddd, mmmm d", bastille, "Sunday, July 14"},
        {1031, "ddd dd.mm.yy", bastille, "So 14.07.24"},
        // The short and long date formats come from the process-wide settings.
        {1033, "ddddd", bastille, "14-07-2024"},
        {1033, "dddddd", bastille, "Sunday 14 July 2024"},
        {1043, "dddd hh:mm", EncodeDateTime(2024, 7, 14, 9, 5, 0, 0), "zondag 09:05"},
    };
    for (const Case& c : cases) {
        t.SetOutputLanguage(c.LCID);
        EXPECT_EQ(t.OutputLanguage(), c.LCID);
        EXPECT_EQ(t.FormatDateTime(c.Format, c.Date), QString::fromUtf8(c.Expected)) << c.Format;
    }
}

TEST(DateTimeTranslator, UnknownLanguageRaisesAndClearsTheSelection)
{
    TDateTimeTranslator t;
    // A valid language is chosen first, so that the 0 at the end shows that the failed call
    // dropped it and did not keep it.
    t.SetOutputLanguage(1043);
    try {
        t.SetOutputLanguage(1040);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(
            e.Message(),
            "TDateTimeTranslator.SetInputLanguage Language not recognized (dutch, english, french, german)");
    }
    EXPECT_EQ(t.OutputLanguage(), 0);
}

TEST(PasswordHash, SaltedAndChecked)
{
    const QString a = HashPassword(QString::fromUtf8("geheim wachtwoord é"));
    const QString b = HashPassword(QString::fromUtf8("geheim wachtwoord é"));
    // "$y$" is the prefix of yescrypt in the crypt format.
    EXPECT_TRUE(a.startsWith("$y$")) << a.toStdString();
    // Two hashes of one password differ, so a password has to be checked with CheckPassword and
    // not by comparing hashes.
    EXPECT_NE(a, b); // a fresh salt each time
    EXPECT_FALSE(a.contains("geheim"));
    EXPECT_TRUE(CheckPassword(QString::fromUtf8("geheim wachtwoord é"), a));
    EXPECT_TRUE(CheckPassword(QString::fromUtf8("geheim wachtwoord é"), b));
    EXPECT_FALSE(CheckPassword("geheim wachtwoord e", a));
    EXPECT_FALSE(CheckPassword("", a));
    EXPECT_FALSE(CheckPassword("x", ""));
    EXPECT_FALSE(CheckPassword("x", "12345")); // an old checksum is no stored hash
    // The right prefix alone is not enough; a malformed hash gives false and no exception.
    EXPECT_FALSE(CheckPassword("x", "$y$garbage"));
    // An empty password can be hashed and matches its own hash, although it fails against that of
    // another password above.
    EXPECT_TRUE(CheckPassword("", HashPassword("")));
    // A zero character inside the password is refused; a C string would end there and drop the
    // rest.
    EXPECT_THROW(HashPassword(QString("a") + QChar(0) + "b"), Exception);
}
