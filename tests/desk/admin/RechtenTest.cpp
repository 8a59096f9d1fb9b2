// The rights model and the password rules of the users' table.
#include "common/uPasswordHash.h"
#include "desk/admin/uRechten.h"
#include "domain/dmDataParent.h"
#include "tests/desk/admin/InlogTestBase.h"

namespace {

using namespace testsupport;

// NULL and numbers without a meaning of their own, such as 7, fall back to the ordinary user
// rather than raise.
TEST(Rechten, UserKindsFromTheUserType)
{
    EXPECT_EQ(GebruikerSoort(QVariant()), gsNormaal);
    EXPECT_EQ(GebruikerSoort(0), gsNormaal);
    EXPECT_EQ(GebruikerSoort(1), gsBeheerder);
    EXPECT_EQ(GebruikerSoort(2), gsInkijk);
    EXPECT_EQ(GebruikerSoort(7), gsNormaal);
}

TEST(Rechten, TheTwoReadingsOfTheAlleenSettings)
{
    struct TCase {
        TAlleenRegel Regel;
        const char* Waarde;
        bool Gereserveerd;
    };
    // The settings have opposite defaults. arBeheerInstantie and arVegen are reserved unless the
    // value is exactly "nee", so empty and "Nee" still reserve. arVrijgeven is reserved only by
    // exactly "ja", so empty and "JA" leave it open. Case matters in both readings.
    const TCase cases[] = {
        {arBeheerInstantie, "", true},
        {arBeheerInstantie, "nee", false},
        {arBeheerInstantie, "Nee", true},
        {arBeheerStadsdeel, "ja", true},
        {arBeheerSubjectsoort, "", true},
        {arVegen, "", true},
        {arVegen, "nee", false},
        {arVrijgeven, "", false},
        {arVrijgeven, "ja", true},
        {arVrijgeven, "JA", false},
        {arDocVegen, "", false},
        {arDocVegen, "ja", true},
        {arVrgVegen, "nee", false},
        {arLeges, "ja", true},
        {arLeges, "", false},
    };
    TGebruikerInfo normaal;
    normaal.ID = 3;
    TGebruikerInfo beheerder = normaal;
    beheerder.IsAdmin = true;
    TGebruikerInfo inkijk = normaal;
    inkijk.IsInkijk = true;
    for (const TCase& c : cases) {
        const QString w = QString::fromLatin1(c.Waarde);
        SCOPED_TRACE(AlleenInstellingNaam(c.Regel).toStdString() + "=" + c.Waarde);
        EXPECT_EQ(AlleenVoorBeheerder(c.Regel, w), c.Gereserveerd);
        // An administrator passes whatever the setting says; for an ordinary user the answer is
        // the reverse of the reservation.
        EXPECT_TRUE(MagAlleenRegel(beheerder, c.Regel, w));
        EXPECT_EQ(MagAlleenRegel(normaal, c.Regel, w), !c.Gereserveerd);
    }
    // The value "nee" opens both rules to ordinary users, yet the inkijk user is refused arVegen
    // and allowed arVrijgeven.
    EXPECT_FALSE(MagAlleenRegel(inkijk, arVegen, QStringLiteral("nee")));
    EXPECT_TRUE(MagAlleenRegel(inkijk, arVrijgeven, QStringLiteral("nee")));
    EXPECT_FALSE(MagWijzigen(inkijk));
    EXPECT_TRUE(MagWijzigen(normaal));
}

// With the flag true, even the process owner's own name asks for the login. With it false, that
// name passes in any case and other names still ask. An administrator is not asked, even with the
// flag true.
TEST(Rechten, UserSwitchAsksForTheLoginUnlessAdministratorOrOwnLogin)
{
    TGebruikerInfo normaal;
    normaal.ID = 3;
    TGebruikerInfo beheerder = normaal;
    beheerder.IsAdmin = true;
    const QString owner = QStringLiteral("medewerker");
    EXPECT_TRUE(GebruikerWisselVraagtInlog(normaal, true, owner, owner));
    EXPECT_FALSE(GebruikerWisselVraagtInlog(normaal, false, QStringLiteral("MEDEWERKER"), owner));
    EXPECT_TRUE(GebruikerWisselVraagtInlog(normaal, false, QStringLiteral("inkijker"), owner));
    EXPECT_FALSE(GebruikerWisselVraagtInlog(beheerder, true, QStringLiteral("inkijker"), owner));
}

TEST(Wachtwoord, StoredFormsAndOldPlainValues)
{
    // Case is folded before hashing, accented letters included, so "GEHEIM-ÉÉN" matches what was
    // stored from "Geheim-Één".
    const QString stored = HashUserPassword(QStringLiteral("Geheim-Één"));
    EXPECT_TRUE(IsHashedPassword(stored));
    EXPECT_FALSE(stored.contains(QLatin1String("geheim")));
    EXPECT_EQ(CheckUserPassword(QStringLiteral("GEHEIM-ÉÉN"), stored), pcOk);
    EXPECT_EQ(CheckUserPassword(QStringLiteral("geheim"), stored), pcWrong);
    // pcOkPlain tells the caller that the password was right but is still stored as plain text,
    // which pcOk does not.
    EXPECT_EQ(CheckUserPassword(QStringLiteral("wElKoM"), QStringLiteral("Welkom")), pcOkPlain);
    EXPECT_EQ(CheckUserPassword(QStringLiteral("welkom2"), QStringLiteral("Welkom")), pcWrong);
    EXPECT_EQ(CheckUserPassword(QString(), QString()), pcOk);
    EXPECT_EQ(CheckUserPassword(QStringLiteral("x"), QString()), pcWrong);
    EXPECT_EQ(CheckUserPassword(QString(200, u'a'), stored), pcWrong);
    // A value marked as locked matches nothing, not even its own text; a plain comparison would
    // let it in.
    EXPECT_EQ(CheckUserPassword(QStringLiteral("!locked!ab"), QStringLiteral("!locked!ab")), pcWrong);
    // A plain value that happens to begin with "$" is still a plain value.
    EXPECT_EQ(CheckUserPassword(QStringLiteral("$geld"), QStringLiteral("$Geld")), pcOkPlain);
}

class RechtenDb : public InlogTestBase {};

// The answers are 1 or 0 for a code the user has, according to its status, and -1 when the user
// has no such code.
TEST_P(RechtenDb, GebruikerHasCodeAnswersTheStatusInAnyCase)
{
    TmodDataParent module(nullptr, &Db());
    module.SetIni(ini.get());
    module.SetGebruikernummer(fixture::Medewerker);
    EXPECT_EQ(GebruikerHasCode(module, QStringLiteral("bt1")), 1);
    EXPECT_EQ(GebruikerHasCode(module, QStringLiteral("BT1")), 1);
    EXPECT_EQ(GebruikerHasCode(module, QStringLiteral("DH.MDLWF")), 1);
    EXPECT_EQ(GebruikerHasCode(module, QStringLiteral("Pt0")), 0);
    EXPECT_EQ(GebruikerHasCode(module, QStringLiteral("ba9")), -1);
    // The quotes are taken as part of the code looked for, so the condition behind them has no
    // effect and nothing is found.
    EXPECT_EQ(GebruikerHasCode(module, QStringLiteral("bt1' OR '1'='1")), -1);
    module.SetGebruikernummer(fixture::Inkijker);
    // The same code gave 1 for the other user, so the lookup depends on the user number set on the
    // module.
    EXPECT_EQ(GebruikerHasCode(module, QStringLiteral("bt1")), -1);
}

TEST_P(RechtenDb, AlleenSettingsAreReadFromTheArea)
{
    TGebruikerInfo normaal;
    normaal.ID = fixture::Medewerker;
    SetInstelling(QStringLiteral("alleen_vegen_adm"), QStringLiteral("nee"));
    SetInstelling(QStringLiteral("alleen_vrijgeven_adm"), QStringLiteral("ja"));
    EXPECT_TRUE(MagAlleenRegel(normaal, *ini, Db(), arVegen));
    EXPECT_FALSE(MagAlleenRegel(normaal, *ini, Db(), arVrijgeven));
    // The same ini object is used throughout, so the new value must be seen without building it
    // again.
    SetInstelling(QStringLiteral("alleen_vegen_adm"), QString());
    EXPECT_FALSE(MagAlleenRegel(normaal, *ini, Db(), arVegen)); // empty: for administrators
}

// The four users cover the four cases: one plain value, one empty, one stored in its final form
// and one locked. Only the plain one is rewritten and counted, so the result is 1.
TEST_P(RechtenDb, EveryPlainPasswordIsHashedInOneGo)
{
    SetPaswoord(fixture::Medewerker, QStringLiteral("Welkom"));
    SetPaswoord(fixture::Inkijker, QVariant());
    const QString beheer = Paswoord(fixture::Beheerder);
    EXPECT_EQ(HashPlainUserPasswords(Db()), 1);
    const QString hashed = Paswoord(fixture::Medewerker);
    EXPECT_TRUE(IsHashedPassword(hashed));
    EXPECT_EQ(CheckUserPassword(QStringLiteral("WELKOM"), hashed), pcOk);
    EXPECT_TRUE(Paswoord(fixture::Inkijker).isEmpty());
    EXPECT_EQ(Paswoord(fixture::Beheerder), beheer);
    EXPECT_TRUE(Paswoord(fixture::Frontoffice).startsWith(QLatin1String("!locked!"))); // stays locked
    // A second run finds nothing left to do, so repeating it does not hash a hash.
    EXPECT_EQ(HashPlainUserPasswords(Db()), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, RechtenDb, ::testing::ValuesIn(AllBackends()), BackendNamePrinter());

} // namespace
