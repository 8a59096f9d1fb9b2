// The settings string without a window: layout, upgrades, defaults and the writer.
#include "common/dmYOLIniFile.h"
#include "desk/main/uUserSettingsString.h"

#include <gtest/gtest.h>

namespace {

const QString Default = QString::fromLatin1(DefaultUserSettingString);

TEST(UserSettingsString, DefaultStringReadsAsDescribedAndWritesBackUnchanged)
{
    ASSERT_EQ(Default.size(), 54);
    const TUserSettingsString s = ReadUserSettingsString(Default);
    EXPECT_EQ(s.Groepen[0], 63);
    EXPECT_EQ(s.Groepen[1], 63);
    EXPECT_EQ(s.Groepen[2], 7);
    EXPECT_FALSE(s.ToonAlleSubjecten);
    EXPECT_EQ(s.SortOrder, soNaam);
    EXPECT_EQ(s.StartLijst, u'O');
    EXPECT_FALSE(s.Maximized);
    const std::array<int, 9> widths = {59, 120, 100, 95, 105, 102, 90, 90, 200};
    EXPECT_EQ(s.Breedtes, widths);
    EXPECT_EQ(s.FastFilterIndex, 0);
    EXPECT_TRUE(s.DossierUitgeklapt);
    EXPECT_FALSE(s.Werkbakken);
    EXPECT_FALSE(s.Evenementen);
    EXPECT_FALSE(s.DrankEnHoreca);
    EXPECT_EQ(WriteUserSettingsString(s), Default);
}

TEST(UserSettingsString, FiltersFollowTheBitsOfTheirGroups)
{
    const TUserSettingsString s = ReadUserSettingsString(Default);
    int on = 0;
    for (const TFilterAction& f : FilterActions())
        on += s.FilterOn(f) ? 1 : 0;
    EXPECT_EQ(on, 15); // groups A and B whole, three of C
    TUserSettingsString t;
    for (const TFilterAction& f : FilterActions())
        if (QString::fromLatin1(f.Name) == QLatin1String("acAPV") ||
            QString::fromLatin1(f.Name) == QLatin1String("acExploitatieEscort"))
            t.SetFilter(f, true);
    EXPECT_TRUE(WriteUserSettingsString(t).startsWith(QLatin1String("000132")));
}

TEST(UserSettingsString, EdgeCasesOfTheFields)
{
    QString s = Default;
    s.replace(11, 3, QStringLiteral("020")); // width "Naam" 20
    EXPECT_EQ(ReadUserSettingsString(s).Breedtes[0], 50);
    TUserSettingsString w = ReadUserSettingsString(Default);
    w.Breedtes[8] = 1200;
    EXPECT_EQ(WriteUserSettingsString(w).mid(35, 3), QLatin1String("999"));

    // A string from before the third group: "00" is read at positions 5-6.
    const QString old = QStringLiteral("6363FN0OI0591201000951051020900902000010000000000000");
    const TUserSettingsString o = ReadUserSettingsString(old);
    EXPECT_EQ(o.Groepen[2], 0);
    EXPECT_EQ(o.SortOrder, soNaam);
    EXPECT_EQ(o.Breedtes[0], 59);

    s = Default;
    s[6] = u'T';
    s[7] = u'E';
    s[9] = u'M';
    s[10] = u'A';
    const TUserSettingsString t = ReadUserSettingsString(s);
    EXPECT_TRUE(t.ToonAlleSubjecten);
    EXPECT_EQ(t.SortOrder, soEigenaar);
    EXPECT_EQ(StartLijstCode(t.StartLijst), 992);
    EXPECT_TRUE(t.Maximized);
    s[7] = u'X';
    EXPECT_EQ(ReadUserSettingsString(s).SortOrder, soNaam);
}

TEST(UserSettingsString, ShortEmptyAndGarbledStringsGiveDefaultsWithoutFailing)
{
    const TUserSettingsString e = ReadUserSettingsString(QString());
    EXPECT_EQ(e.Groepen[0], 0);
    EXPECT_TRUE(e.DossierUitgeklapt); // position 41 empty reads as "1"
    EXPECT_EQ(e.Breedtes[0], -1);

    const TUserSettingsString shortOne = ReadUserSettingsString(QStringLiteral("63"));
    EXPECT_EQ(shortOne.Groepen[0], 63);
    EXPECT_EQ(shortOne.Groepen[1], 0);
    EXPECT_EQ(shortOne.Breedtes[3], -1);

    const TUserSettingsString g =
        ReadUserSettingsString(QStringLiteral("xx99--§§\u00e9\u00e9\u00e9abc-12x1-5 12"));
    EXPECT_EQ(g.Groepen[0], 0);
    EXPECT_EQ(g.FastFilterIndex, 0);
    for (int w : g.Breedtes)
        EXPECT_TRUE(w == -1 || w >= 50);
    EXPECT_EQ(WriteUserSettingsString(g).size(), 54);
}

TEST(UserSettingsString, PadNumberLimitsAndPads)
{
    EXPECT_EQ(PadNumber(7, 99, 2), QLatin1String("07"));
    EXPECT_EQ(PadNumber(-3, 999, 3), QLatin1String("000"));
    EXPECT_EQ(PadNumber(12345, 9999, 4), QLatin1String("9999"));
}

TEST(UserSettingsString, UsersScreenFlagsComeFromTheStoredString)
{
    QString stored = Default;
    stored[52] = u'1';
    QString built = Default;
    built[53] = u'1';
    const QString merged = KeepUsersScreenFlags(built, stored);
    EXPECT_EQ(merged.mid(52, 2), QLatin1String("10"));
    EXPECT_EQ(merged.left(52), Default.left(52));
}

} // namespace
