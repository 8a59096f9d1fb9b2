// The subject list's rules: alarm phases and their colours, the column and sort-order
// mapping, the natural order of the rows, and the filler over a real query on both backends.
#include "common/Clock.h"
#include "common/dmYOLIniFile.h"
#include "common/uOraBaseDatabase.h"
#include "desk/subjects/list/uSubjectLijst.h"
#include "domain/dmDataParent.h"
#include "tests/support/TestFixture.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using namespace testsupport;

const TDateTime Vandaag = EncodeDateTime(2024, 4, 2, 10, 30, 0, 0);

class SubjectLijstClock : public ::testing::Test {
protected:
    void SetUp() override { SetClock(std::make_shared<TFixedClock>(Vandaag)); }
    void TearDown() override { SetClock(nullptr); }
};

TEST(SubjectLijst, AlarmPhaseThresholds)
{
    struct {
        int Dagen;
        bool Kort;
        TAlarmFase Fase;
    } const cases[] = {{-3, true, afHoog},   {0, true, afHoog},   {1, true, afMiddel}, {2, true, afLaag},
                       {3, true, afNul},     {-1, false, afHoog}, {0, false, afHoog},  {1, false, afMiddel},
                       {6, false, afMiddel}, {7, false, afLaag},  {13, false, afLaag}, {14, false, afNul}};
    for (const auto& c : cases)
        EXPECT_EQ(GetAlarmFase(c.Dagen, c.Kort), c.Fase) << c.Dagen << (c.Kort ? " kort" : " normaal");
}

TEST_F(SubjectLijstClock, RowPhaseFromBothDeadlines)
{
    const TDateTime d = std::trunc(Vandaag);
    struct {
        TDateTime Stap, Eind;
        TAlarmFase Fase;
    } const cases[] = {
        {d + 2, d + 30, afLaag}, // step two days away
        {d, d + 30, afHoog},     // step today, whatever the end
        {d, 0, afHoog},
        {0, d + 7, afLaag}, // end exactly a week away
        {0, d + 6, afMiddel},
        {0, d + 14, afNul},
        {d + 3, 0, afNul},         // a step three days away raises nothing
        {50, 100, afNul},          // no dates
        {d + 1, d + 10, afMiddel}, // the higher of the two
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetAlarmFaseDeadlines(c.Stap, c.Eind), c.Fase) << c.Stap - d << " / " << c.Eind - d;
}

TEST(SubjectLijst, PhaseColours)
{
    EXPECT_EQ(GetAlarmFaseColor(afNul), 0);
    EXPECT_EQ(GetAlarmFaseColor(afLaag), 51432);
    EXPECT_EQ(GetAlarmFaseColor(afMiddel), 48895);
    EXPECT_EQ(GetAlarmFaseColor(afHoog), 255);
}

TEST(SubjectLijst, SortOrdersAndColumnsMapBothWays)
{
    const int kolommen[] = {-1, 0, 1, 2, 3, 6, 9, 10, 12, 13};
    const char* captions[] = {"Naam",  "Straat",  "Plaats",         "Telefoonnummer", "Contactpersoon",
                              "Soort", "Melding", "Beh. ambtenaar", "Deadline stap",  "Deadline einde"};
    for (int o = 0; o < SortOrderCount; ++o) {
        EXPECT_EQ(SortOrderToKolom(o), kolommen[o]);
        EXPECT_EQ(KolomToSortorder(kolommen[o]), o);
        EXPECT_EQ(SortOrderCaption(static_cast<TSortOrder>(o)), QLatin1String(captions[o]));
        EXPECT_EQ(SortOrderOfCaption(QLatin1String(captions[o])), o);
    }
    EXPECT_EQ(SortOrderToKolom(-1), -99);
    EXPECT_EQ(SortOrderToKolom(10), -99);
    for (int k : {-2, 4, 5, 7, 8, 11, 14, 99})
        EXPECT_EQ(KolomToSortorder(k), soNaam) << k;
    // Replaced captions sort by name; captions compare exactly.
    for (const char* c : {"Stadsdeel", "Gebied", "Begindatum", "naam", "ID"})
        EXPECT_EQ(SortOrderOfCaption(QLatin1String(c)), soNaam) << c;
}

TEST(SubjectLijst, RowsSortNaturallyWithoutRegardToCase)
{
    QTreeWidget view;
    view.setColumnCount(3);
    const QStringList names = {"b10", "B9", "a", "Ä", "10 april"};
    const QStringList numbers = {"100", "20", "3", "-1", "45400"};
    for (int i = 0; i < names.size(); ++i) {
        auto* row = new TSubjectItem(&view);
        row->setText(0, names[i]);
        row->setText(2, numbers[i]);
    }
    const auto order = [&view](int column) {
        view.sortItems(column, Qt::AscendingOrder);
        QStringList out;
        for (int i = 0; i < view.topLevelItemCount(); ++i)
            out << view.topLevelItem(i)->text(column);
        return out;
    };
    EXPECT_EQ(order(2), (QStringList{"-1", "3", "20", "100", "45400"}));
    const QStringList byName = order(0);
    EXPECT_LT(byName.indexOf(QStringLiteral("B9")), byName.indexOf(QStringLiteral("b10")));
    EXPECT_LT(byName.indexOf(QStringLiteral("a")), byName.indexOf(QStringLiteral("B9")));
}

TEST(SubjectLijst, ImagePairsPerSubjectType)
{
    EXPECT_EQ(SubjectImageIndex(QVariant(), afNul), 6);
    EXPECT_EQ(SubjectImageIndex(QVariant(), afHoog), 7);
    EXPECT_EQ(SubjectImageIndex(1, afNul), 0);
    EXPECT_EQ(SubjectImageIndex(1, afLaag), 1);
    EXPECT_EQ(SubjectImageIndex(3, afNul), 4);
    EXPECT_EQ(SubjectImageIndex(3, afMiddel), 5);
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(SubjectImage(i).isNull()) << i;
}

class SubjectLijstFiller : public ::testing::TestWithParam<TDbBackend> {
protected:
    void SetUp() override
    {
        fx = std::make_unique<TFixtureDatabase>(GetParam());
        if (!fx->Available()) {
            if (fx->Required())
                FAIL() << fx->Problem().toStdString();
            GTEST_SKIP() << fx->Problem().toStdString();
        }
        SetClock(std::make_shared<TFixedClock>(Vandaag));
        ini = std::make_unique<TmodYolIniFile>();
        data.reset(CreateDataModule<TmodDataParent>(nullptr, &fx->Db()));
        data->SetIni(ini.get());
        view.setColumnCount(SubjectLijstKolommen);
        QStringList headers;
        for (int i = 0; i < SubjectLijstKolommen; ++i)
            headers << QString::number(i);
        view.setHeaderLabels(headers);
        // The company: steps due tomorrow, ends in ten days, with a confirmed name of its own.
        Exec(QStringLiteral(
                 "UPDATE SUBJECT SET DDDEADLINESTEP = :s, DDDEADLINEEND = :e, ORG_NAAM = 'Oud & "
                 "\"Co\"', CONTACTPERSOON = 'Jan', SUBJECTTYPENR = 2, STADSDEELNR = NULL, MELDING = "
                 "'Bel terug' WHERE SUBJECTID = 1"),
             {{QStringLiteral("s"), DateTimeToQDateTime(EncodeDate(2024, 4, 3))},
              {QStringLiteral("e"), DateTimeToQDateTime(EncodeDate(2024, 4, 12))}});
    }
    void TearDown() override
    {
        data.reset();
        SetClock(nullptr);
    }
    void Exec(const QString& Sql, const TSqlParams& P = {})
    {
        fx->Db().ExecuteSQLStatement(Sql, P);
        fx->Db().CommitRetaining();
    }
    void SetSetting(const QString& Naam, const QString& Waarde)
    {
        Exec(
            QStringLiteral("UPDATE GEBIEDINST SET WAARDE = :w WHERE INSTELLINGNR = (SELECT INSTELLINGID FROM "
                           "INSTELLING WHERE NAAM = :n)"),
            {{QStringLiteral("w"), Waarde}, {QStringLiteral("n"), Naam}});
    }
    void Fill(const QString& Sql, bool Clear = true, bool Org = false)
    {
        TQueryHandle q = fx->Db().OpenQuery(Sql);
        VulLijstMetBedrijven(*q, view, Clear, Org, *data);
    }
    QStringList Row(int i)
    {
        QStringList t;
        for (int c = 0; c < SubjectLijstKolommen; ++c)
            t << view.topLevelItem(i)->text(c);
        return t;
    }

    std::unique_ptr<TFixtureDatabase> fx;
    std::unique_ptr<TmodYolIniFile> ini;
    std::unique_ptr<TmodDataParent> data;
    QTreeWidget view;
};

TEST_P(SubjectLijstFiller, WritesTheRowAndItsPhase)
{
    Fill(QStringLiteral("SELECT * FROM SUBJECT ORDER BY SUBJECTID"));
    ASSERT_EQ(view.topLevelItemCount(), 2);
    const int step = static_cast<int>(EncodeDate(2024, 4, 3));
    const int end = static_cast<int>(EncodeDate(2024, 4, 12));
    EXPECT_EQ(Row(0), (QStringList{"Café De Hoek", "Markt 1", "Jovik", "0101234567", "Jan", "1", "-1",
                                   "horeca", "3 april", "12 april", "Bel terug", "Medewerker", "1",
                                   QString::number(step), QString::number(end), "2"}));
    EXPECT_EQ(view.topLevelItem(0)->data(0, ImageIndexRole).toInt(), 3); // type 2 with an alarm
    // The person: no dates, no type.
    EXPECT_EQ(Row(1).mid(7, 9), (QStringList{"persoon", "", "", "", "", "0", "0", "0", "0"}));
    EXPECT_EQ(view.topLevelItem(1)->data(0, ImageIndexRole).toInt(), 6);

    // The confirmed columns, appended to what is there.
    Fill(QStringLiteral("SELECT * FROM SUBJECT WHERE SUBJECTID = 1"), false, true);
    ASSERT_EQ(view.topLevelItemCount(), 3);
    EXPECT_EQ(view.topLevelItem(2)->text(0), QStringLiteral("Oud & \"Co\""));
}

TEST_P(SubjectLijstFiller, ArchiveMessageReselectionAndMissingColumns)
{
    Exec(QStringLiteral("UPDATE SUBJECT SET DELETED = 1 WHERE SUBJECTID = 2"));
    Fill(QStringLiteral("SELECT * FROM SUBJECT ORDER BY SUBJECTID"));
    EXPECT_EQ(view.topLevelItem(1)->text(SubItemMelding + 1), QStringLiteral("Statisch archief"));
    view.setCurrentItem(view.topLevelItem(1));
    // Refilled in another order, the same subject is selected again.
    Fill(QStringLiteral("SELECT * FROM SUBJECT ORDER BY SUBJECTID DESC"));
    ASSERT_NE(view.currentItem(), nullptr);
    EXPECT_EQ(view.currentItem()->text(SubItemSubjectID + 1), QStringLiteral("2"));
    EXPECT_TRUE(view.currentItem()->isSelected());

    // MELDING alone may be missing; another column fails with the data layer's error.
    Fill(QStringLiteral(
        "SELECT SUBJECTID, NAAM, TELEFOONNUMMER, CONTACTPERSOON, SUBJECTSOORT, ORG_NAAM, "
        "ORG_TELEFOON, ORG_CONTACTPERSOON, ORG_SUBJECTSOORT, SUBJECTTYPENR, STRAAT, PLAATS, "
        "GEBIEDNR, STADSDEELNR, DELETED, EIGENAAR, ISINAANVRAAG, DDDEADLINESTEP, DDDEADLINEEND, "
        "MISCDD FROM SUBJECT WHERE SUBJECTID = 1"));
    EXPECT_EQ(view.topLevelItem(0)->text(SubItemMelding + 1), QString());
    EXPECT_ANY_THROW(Fill(QStringLiteral("SELECT SUBJECTID, NAAM FROM SUBJECT")));
}

TEST_P(SubjectLijstFiller, PlaceColumnAsAreaOrDistrict)
{
    view.setHeaderLabels({"Naam", "Straat", "Plaats", "", "", "", "", "", "Deadline stap"});
    view.setColumnCount(SubjectLijstKolommen);
    Exec(QStringLiteral("INSERT INTO STADSDEEL (STADSDEELID, NAAM) VALUES (7, 'Deelgemeente Oost')"));
    Exec(QStringLiteral("UPDATE SUBJECT SET STADSDEELNR = 7 WHERE SUBJECTID = 1"));
    SetSetting(QStringLiteral("toon_stadsdeel_ipv_plaats"), QStringLiteral("ja"));
    Fill(QStringLiteral("SELECT * FROM SUBJECT WHERE SUBJECTID = 1"));
    EXPECT_EQ(view.headerItem()->text(2), QStringLiteral("Stadsdeel"));
    EXPECT_EQ(view.topLevelItem(0)->text(2), QStringLiteral("Oost"));
    // Both on: the area wins.
    SetSetting(QStringLiteral("toon_gebied_ipv_plaats"), QStringLiteral("ja"));
    Fill(QStringLiteral("SELECT * FROM SUBJECT WHERE SUBJECTID = 2"));
    EXPECT_EQ(view.headerItem()->text(2), QStringLiteral("Gebied"));
    EXPECT_EQ(view.topLevelItem(0)->text(2), QStringLiteral("Noord"));
    EXPECT_EQ(view.headerItem()->text(8), QStringLiteral("Deadline stap"));
}

INSTANTIATE_TEST_SUITE_P(Backends, SubjectLijstFiller, ::testing::ValuesIn(AllBackends()),
                         BackendNamePrinter());

} // namespace
