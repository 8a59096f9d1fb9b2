// The case list frame and the case window on the fixture, both backends: the three views
// from seeded cases, Bibob rows and history entries, the order, column 0 by the setting,
// the temporary table after a failure, the double click per view and "Open adres"; the
// case window's texts as a table; outside text shown exactly.
#include "common/controls/uFormUtil.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "desk/main/fmZaak.h"
#include "desk/main/fmZaakOverzicht.h"
#include "tests/domain/DataTestBase.h"
#include "tests/support/ScreenSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace testsupport;

namespace {

const QString Vreemd = QStringLiteral("Zaal \"De Ster\" & <Zonen> 'é'");

class ZaakOverzichtTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetClock(std::make_shared<TFixedClock>(EncodeDateTime(2024, 6, 3, 10, 0, 0, 0)));
        AddSubject(40, QStringLiteral("Veertig"));
        AddSubject(41, QStringLiteral("Eenenveertig"));
    }
    void AddZaak(int id, int subject, int produkttype, const QString& besluitdd, const QString& besluit = {},
                 const QString& fase = {}, const QString& zaaktype = {})
    {
        Db().ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO ZAAK (ZAAKID, SUBJECTNR, PRODUKTTYPENR, REGISTRATIENUMMER, BESLUITDD, BESLUIT, "
                "FASEBESCHRIJVING, ZAAKTYPE, REDENAANVRAAG, EXTERNEZAAKSLEUTEL) VALUES (%1, %2, %3, :nr, %4, "
                ":besluit, :fase, :type, :reden, :fo)")
                .arg(id)
                .arg(subject)
                .arg(produkttype)
                .arg(besluitdd),
            {{QStringLiteral("nr"), QStringLiteral("R-%1").arg(id)},
             {QStringLiteral("besluit"), besluit},
             {QStringLiteral("fase"), fase},
             {QStringLiteral("type"), zaaktype},
             {QStringLiteral("reden"), id == 50 ? Vreemd : QString()},
             {QStringLiteral("fo"), QStringLiteral("FO-%1").arg(id)}});
    }
    QString D(int y, int m, int d) { return DateToSQL(EncodeDate(y, m, d), dtOracle); }
    void AddBibob(int id, int persoon, int zaak, int indicatie)
    {
        Exec(QStringLiteral(
                 "INSERT INTO BIBOBPERS (BIBOBPERSID, PERSOONNR, ZAAKNR, BIBOBINDICATIE) VALUES (%1, %2, "
                 "%3, %4)")
                 .arg(id)
                 .arg(persoon)
                 .arg(zaak)
                 .arg(indicatie));
    }
    QStringList Kolom(const TsfmZaakOverzicht& f, int k)
    {
        QStringList result;
        for (int i = 0; i < f.lstvZaak().topLevelItemCount(); ++i)
            result << f.lstvZaak().topLevelItem(i)->text(k);
        return result;
    }
    int Gtt() { return Int(QStringLiteral("SELECT COUNT(*) FROM GTT_NR1")); }
};
DOMAIN_SUITE(ZaakOverzichtTest);

TEST_P(ZaakOverzichtTest, TheThreeViewsAndTheirOrder)
{
    // Subject 40: two undecided cases, whatever their numbers, above the decided ones.
    AddZaak(50, 40, 1, QStringLiteral("NULL"), {}, QStringLiteral("Aanvraag"), QStringLiteral("ZT1"));
    AddZaak(51, 40, 1, D(2024, 1, 5), QStringLiteral("verleend"), QStringLiteral("Besluit"));
    AddZaak(52, 40, 3, D(2024, 3, 1), QStringLiteral("geweigerd"));
    AddZaak(53, 40, 1, QStringLiteral("NULL"));
    AddZaak(54, 40, 1, D(2024, 3, 1), QStringLiteral("ingetrokken"));
    // Enforcement cases of 41, one before and one inside the involvement.
    AddZaak(60, 41, 19, D(2022, 5, 1), QStringLiteral("last"));
    AddZaak(61, 41, 19, D(2023, 5, 1), QStringLiteral("boete"));
    AddZaak(62, 41, 1, D(2023, 5, 1), QStringLiteral("niet handhaving"));
    AddBibob(1, fixture::Persoon, 51, 1);
    AddBibob(2, fixture::Persoon, 52, 0);
    Db().CommitRetaining();

    TsfmZaakOverzicht frame(Data());
    frame.resize(700, 200);
    frame.SetSubjectID(40);
    frame.UpdateUI(zotSubject);
    EXPECT_EQ(Kolom(frame, zkZaakID), (QStringList{"50", "53", "54", "52", "51"}));
    EXPECT_EQ(Kolom(frame, zkBesluitDatum), (QStringList{"", "", "01-03-2024", "01-03-2024", "05-01-2024"}));
    // Column 0: the phase, the decision when the phase is empty or the setting asks for it.
    EXPECT_EQ(Kolom(frame, zkBesluit), (QStringList{"Aanvraag", "", "ingetrokken", "geweigerd", "Besluit"}));
    const QString naam1 = Data().GetProduktType(1);
    EXPECT_EQ(frame.lstvZaak().topLevelItem(0)->text(zkVergunning), naam1 + QStringLiteral(" (ZT1)"));
    EXPECT_EQ(frame.lstvZaak().topLevelItem(1)->text(zkVergunning), naam1);
    EXPECT_EQ(frame.lstvZaak().topLevelItem(0)->text(zkReden), Vreemd);
    EXPECT_EQ(frame.lstvZaak().topLevelItem(0)->text(zkFrontOffice), QStringLiteral("FO-50"));
    EXPECT_TRUE(frame.lstvZaak().isColumnHidden(zkZaakID));
    EXPECT_TRUE(frame.lstvZaak().isColumnHidden(zkBeoordeling)); // no outside requests
    EXPECT_EQ(frame.lstvZaak().columnWidth(zkVergunning), 180);
    EXPECT_GE(frame.lstvZaak().columnWidth(zkBesluitDatum), 80);
    EXPECT_EQ(frame.minimumWidth(), 652);
    EXPECT_EQ(Gtt(), 0);
    SetSetting(QStringLiteral("toon_altijd_besluit"), QStringLiteral("ja"));
    frame.UpdateUI(zotSubject);
    EXPECT_EQ(Kolom(frame, zkBesluit), (QStringList{"Aanvraag", "", "ingetrokken", "geweigerd", "verleend"}));

    frame.SetPersoonID(fixture::Persoon);
    frame.UpdateUI(zotBibobIndicatie);
    EXPECT_EQ(Kolom(frame, zkZaakID), QStringList{"51"});

    // Enforcement: a history entry with dates takes the cases decided within them; one
    // without dates all of its subject's; then the person's Bibob cases without indication.
    TSubjectHistorie met{41, QStringLiteral("Eenenveertig"), EncodeDate(2023, 1, 1), EncodeDate(2023, 12, 31),
                         false};
    frame.SetSubjectList({&met});
    frame.UpdateUI(zotHandhaving);
    EXPECT_EQ(Kolom(frame, zkZaakID), (QStringList{"52", "61"}));
    TSubjectHistorie zonder{41, QStringLiteral("Eenenveertig"), 0, 0, false};
    frame.SetSubjectList({&zonder});
    frame.UpdateUI(zotHandhaving);
    EXPECT_EQ(Kolom(frame, zkZaakID), (QStringList{"52", "61", "60"}));
    EXPECT_EQ(Gtt(), 0);
    // A long history: the entries past the first hundred count too.
    QList<TSubjectHistorie> lang(150, TSubjectHistorie{40, QString(), EncodeDate(2030, 1, 1), 0, false});
    lang[120] = zonder;
    QList<const TSubjectHistorie*> langLijst;
    for (const TSubjectHistorie& h : lang)
        langLijst.append(&h);
    frame.SetSubjectList(langLijst);
    frame.UpdateUI(zotHandhaving);
    EXPECT_EQ(Kolom(frame, zkZaakID), (QStringList{"52", "61", "60"}));
    EXPECT_EQ(Gtt(), 0);
    // With outside requests "Beoordeling" is shown at its width, and the list is wider.
    SetSetting(QStringLiteral("front_office_koppeling"), QStringLiteral("ja"));
    Data().Ini().ResetOntvangtExterneAanvragen(&Db());
    Exec(QStringLiteral("UPDATE ZAAK SET BEOORDELING = 'positief' WHERE ZAAKID = 50"));
    frame.resize(800, 200);
    frame.SetSubjectID(40);
    frame.UpdateUI(zotSubject);
    EXPECT_FALSE(frame.lstvZaak().isColumnHidden(zkBeoordeling));
    EXPECT_GE(frame.lstvZaak().columnWidth(zkBeoordeling), 140);
    EXPECT_EQ(frame.minimumWidth(), 791);
    EXPECT_EQ(frame.lstvZaak().topLevelItem(0)->text(zkBeoordeling), QStringLiteral("positief"));
    // Column 6 takes the rest of the list's width, less 5, as the list is resized.
    frame.show();
    for (const int breedte : {900, 1100}) {
        frame.resize(breedte, 200);
        int rest = frame.lstvZaak().viewport()->width() - 5;
        for (int k = 0; k < zkFrontOffice; ++k)
            rest -= frame.lstvZaak().columnWidth(k);
        EXPECT_EQ(frame.lstvZaak().columnWidth(zkFrontOffice), rest) << breedte;
    }
    frame.hide();
    frame.resize(800, 200);
    SaveFormAsPng(
        frame,
        QStringLiteral("zaakoverzicht-fo-%1.png").arg(QString::fromStdString(BackendName(GetParam()))));
    SetSetting(QStringLiteral("front_office_koppeling"), QStringLiteral("nee"));
    Data().Ini().ResetOntvangtExterneAanvragen(&Db());
    frame.resize(700, 200);
    frame.SetSubjectList({&zonder});
    frame.UpdateUI(zotHandhaving);
    SaveFormAsPng(
        frame, QStringLiteral("zaakoverzicht-%1.png").arg(QString::fromStdString(BackendName(GetParam()))));

    // A failing statement passes on and leaves the temporary table empty.
    Exec(QStringLiteral("ALTER TABLE ZAAK RENAME COLUMN BESLUITDD TO BESLUITDD_WEG"));
    Db().CommitRetaining();
    EXPECT_ANY_THROW(frame.UpdateUI(zotSubject));
    EXPECT_EQ(Gtt(), 0);
    Exec(QStringLiteral("ALTER TABLE ZAAK RENAME COLUMN BESLUITDD_WEG TO BESLUITDD"));
    Db().CommitRetaining();
}

TEST_P(ZaakOverzichtTest, DoubleClickShowsTheCaseAndOpenAdresOpensItsSubject)
{
    AddZaak(50, 40, 1, QStringLiteral("NULL"));
    AddZaak(51, 41, 19, D(2024, 1, 5), QStringLiteral("boete"));
    AddBibob(1, fixture::Persoon, 51, 1);
    Db().CommitRetaining();
    QWidget herkomst;
    auto* knop = new QPushButton(QStringLiteral("Knop"), &herkomst);
    int geklikt = 0;
    QObject::connect(knop, &QPushButton::clicked, [&] { ++geklikt; });
    TfrmZaak venster(Data());
    QList<int> geopend;
    QWidget* nieuw = nullptr;
    venster.FOnOpenBedrijf = [&](int SubjectID) {
        geopend << SubjectID;
        delete nieuw;
        nieuw = new QWidget;
        nieuw->show();
    };
    auto* frame = new TsfmZaakOverzicht(Data(), &herkomst);
    frame->SetZaakVenster(&venster);
    frame->move(0, 40);
    herkomst.resize(700, 300);
    herkomst.show();
    frame->SetSubjectID(40);
    frame->SetPersoonID(fixture::Persoon);
    const struct {
        TZaakOverzichtType Type;
        const char* Zaak;
        bool OpenAdres;
    } gevallen[] = {{zotSubject, "50", false}, {zotBibobIndicatie, "51", true}, {zotHandhaving, "51", true}};
    TSubjectHistorie historie{41, QStringLiteral("Eenenveertig"), 0, 0, false};
    frame->SetSubjectList({&historie});
    for (const auto& g : gevallen) {
        frame->UpdateUI(g.Type);
        ASSERT_EQ(frame->lstvZaak().topLevelItemCount(), 1);
        frame->lstvZaak().setCurrentItem(frame->lstvZaak().topLevelItem(0));
        bool gezien = false;
        QTimer::singleShot(0, &venster, [&] {
            gezien = true;
            EXPECT_TRUE(venster.isVisible());
            EXPECT_EQ(Child<QLabel>(venster, QStringLiteral("lblRegistratienummer"))->text(),
                      QStringLiteral("R-") + QLatin1String(g.Zaak));
            EXPECT_EQ(Child<QPushButton>(venster, QStringLiteral("btnOpenAdres"))->isVisible(), g.OpenAdres);
            EXPECT_FALSE(Child<QLabel>(venster, QStringLiteral("lblZelfdeSubject"))->isVisible());
            // The windows open when it was shown are blocked: a click there does nothing.
            EXPECT_TRUE(venster.Geblokkeerd(&herkomst));
            QTest::mouseClick(knop, Qt::LeftButton);
            EXPECT_EQ(geklikt, 0);
            if (g.OpenAdres) {
                Child<QPushButton>(venster, QStringLiteral("btnOpenAdres"))->click();
                // The subject opened is usable while the case window stays.
                ASSERT_NE(nieuw, nullptr);
                EXPECT_FALSE(venster.Geblokkeerd(nieuw));
                EXPECT_TRUE(venster.isVisible());
                EXPECT_TRUE(venster.Geblokkeerd(&herkomst));
            }
            Child<QPushButton>(venster, QStringLiteral("btnSluiten"))->click();
        });
        frame->lstvZaakDblClick();
        EXPECT_TRUE(gezien);
        EXPECT_FALSE(venster.Geblokkeerd(&herkomst));
        QTest::mouseClick(knop, Qt::LeftButton);
        EXPECT_EQ(geklikt, 1);
        geklikt = 0;
    }
    EXPECT_EQ(geopend, (QList<int>{41, 41}));
    delete nieuw;
}

TEST_P(ZaakOverzichtTest, TheCaseWindowsTexts)
{
    Exec(QStringLiteral(
        "INSERT INTO ZAAK (ZAAKID, SUBJECTNR, PRODUKTTYPENR, REGISTRATIENUMMER) VALUES (70, 40, 1, "
        "'LEEG')"));
    Db().ExecuteSQLStatement(
        QStringLiteral(
            "INSERT INTO ZAAK (ZAAKID, SUBJECTNR, PRODUKTTYPENR, REGISTRATIENUMMER, REDENAANVRAAG, "
            "AANVRAAGDD, BESLUIT, BESLUITDD, WIJZEKENBAAR, KENBAARDD, STARTTERMIJN, EINDTERMIJN, "
            "BIJZONDERHEID, TOELICHTING, BEOORDELING) VALUES (71, 41, 1, 'VOL', :reden, %1, 'verleend', "
            "%2, 'brief', %3, %4, %5, :bijz, 'Regel 1\nRegel 2', :beoordeling)")
            .arg(D(2024, 1, 2), D(2024, 2, 3), D(2024, 1, 9), D(2024, 1, 2), D(2024, 2, 27)),
        {{QStringLiteral("reden"), Vreemd},
         {QStringLiteral("bijz"), Vreemd},
         {QStringLiteral("beoordeling"), QStringLiteral("slecht & \"fout\"")}});
    Exec(QStringLiteral(
             "INSERT INTO ZAAK (ZAAKID, SUBJECTNR, PRODUKTTYPENR, EINDTERMIJN) VALUES (72, 40, 1, %1)")
             .arg(D(2024, 5, 6)));
    Exec(QStringLiteral(
             "INSERT INTO ZAAK (ZAAKID, SUBJECTNR, PRODUKTTYPENR, STARTTERMIJN) VALUES (73, 40, 1, %1)")
             .arg(D(2024, 5, 6)));

    TZaakVenster v = LeesZaakVenster(Data(), 70, 40, true);
    EXPECT_TRUE(v.Gevonden);
    EXPECT_EQ(v.Reden, QStringLiteral("n.v.t."));
    EXPECT_EQ(v.Besluit, QStringLiteral("n.v.t."));
    EXPECT_EQ(v.WijzeKenbaar, QStringLiteral("n.v.t."));
    EXPECT_EQ(v.Termijnen, QStringLiteral("n.v.t."));
    EXPECT_TRUE(v.ZelfdeSubject);
    EXPECT_FALSE(v.OpenAdres);
    EXPECT_FALSE(v.Publicatie);
    EXPECT_EQ(v.Hoogte, 355);
    v = LeesZaakVenster(Data(), 71, 40, true);
    EXPECT_EQ(v.Reden, Vreemd + QStringLiteral(" (02 01 2024)"));
    EXPECT_EQ(v.Besluit, QStringLiteral("verleend (03 02 2024)"));
    EXPECT_EQ(v.WijzeKenbaar, QStringLiteral("brief (09 01 2024)"));
    EXPECT_EQ(v.Termijnen, QStringLiteral("Start 02 01 2024 en eind 27 02 2024"));
    EXPECT_TRUE(v.OpenAdres);
    EXPECT_FALSE(v.ZelfdeSubject);
    EXPECT_EQ(v.SubjectID, 41);
    EXPECT_EQ(LeesZaakVenster(Data(), 72, 40, false).Termijnen, QStringLiteral("Eind 06 05 2024"));
    EXPECT_EQ(LeesZaakVenster(Data(), 73, 40, false).Termijnen, QStringLiteral("Start 06 05 2024"));
    v = LeesZaakVenster(Data(), 71, 41, false);
    EXPECT_FALSE(v.OpenAdres);
    EXPECT_FALSE(v.ZelfdeSubject);

    // The Velmark edition shows the publication by its number.
    Exec(QStringLiteral("INSERT INTO EDGE (EDGEID, CODE, PROCESTYPENR, STARTSTEPNR, ENDSTEPNR) VALUES (90, "
                        "'edge_iaex1_0', 1, NULL, %1)")
             .arg(fixture::StepAanvraag));
    Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE ZAAK SET GVOPDOCNR = 'D-1', GVOPDOSNR = :dos, GVOPPUBDD = %1 WHERE "
                       "ZAAKID = 71")
            .arg(D(2024, 3, 4)),
        {{QStringLiteral("dos"), Vreemd}});
    const struct {
        int Nummer;
        const char* Tekst;
    } publicaties[] = {
        {0, "Besluit (nog) niet gepubliceerd via DROP."},
        {1, "Besluit gepubliceerd via DROP."},
        {2, "Niet gepubliceerd: betreft wijziging beheer."},
        {3, "Niet gepubliceerd: heeft (nog) geen beoordeling."},
        {4, "Niet gepubliceerd: vanwege beoordeling \"slecht & \"fout\"\"."},
        {5, "Niet gepubliceerd: heeft geen vergunning."},
        {7, ""},
    };
    for (const auto& p : publicaties) {
        SCOPED_TRACE(p.Nummer);
        Exec(QStringLiteral("UPDATE ZAAK SET GEPUBLICEERD = %1 WHERE ZAAKID = 71").arg(p.Nummer));
        v = LeesZaakVenster(Data(), 71, 40, true);
        EXPECT_TRUE(v.Publicatie);
        EXPECT_EQ(v.Hoogte, 473);
        EXPECT_EQ(v.PublicatieStatus, QString::fromUtf8(p.Tekst));
        EXPECT_EQ(v.PublicatiePanel, p.Nummer == 1);
        EXPECT_EQ(v.Dossiernummer, p.Nummer == 1 ? Vreemd : QString());
        EXPECT_EQ(v.Publicatiedatum, p.Nummer == 1 ? QStringLiteral("04 03 2024") : QString());
    }

    // The window: a missing case after a found one shows nothing of the one before.
    TfrmZaak venster(Data());
    Exec(QStringLiteral("UPDATE ZAAK SET GEPUBLICEERD = 1 WHERE ZAAKID = 71"));
    venster.Vul(71, 40, true);
    EXPECT_EQ(Child<QLabel>(venster, QStringLiteral("lblReden"))->text(),
              Vreemd + QStringLiteral(" (02 01 2024)"));
    EXPECT_EQ(Child<QPlainTextEdit>(venster, QStringLiteral("memBijzonderheid"))->toPlainText(), Vreemd);
    EXPECT_EQ(Child<QLineEdit>(venster, QStringLiteral("edtDossiernummer"))->text(), Vreemd);
    EXPECT_EQ(venster.height(), 473);
    SaveFormAsPng(venster,
                  QStringLiteral("zaak-%1.png").arg(QString::fromStdString(BackendName(GetParam()))));
    venster.Vul(999, 40, true);
    EXPECT_EQ(Child<QLabel>(venster, QStringLiteral("lblReden"))->text(), QString());
    EXPECT_EQ(Child<QLabel>(venster, QStringLiteral("lblRegistratienummer"))->text(), QString());
    EXPECT_EQ(Child<QPlainTextEdit>(venster, QStringLiteral("memBijzonderheid"))->toPlainText(), QString());
    EXPECT_FALSE(Child<QPushButton>(venster, QStringLiteral("btnOpenAdres"))->isVisible());
    EXPECT_EQ(venster.SubjectID(), -1);
}

} // namespace
