// Squit XO in the main program on both backends, against the ReruRaz stand-in: the start sets
// the module's DraaitInWebserver false, opening a coupled company refreshes it from its dossier,
// the step's end sends the dossier, passes a case on and closes it, the main window's action
// synchronises and process management reads its reference table.
#include "common/controls/uActionUpdater.h"
#include "desk/couplings/clients/dmSquitXOClientKoppeling.h"
#include "desk/main/uManageProces.h"
#include "desk/main/uSquitXOKoppelingen.h"
#include "desk/subjects/list/fmSubject.h"
#include "tests/desk/couplings/EDocsStandIn.h"
#include "tests/desk/couplings/SquitStandIn.h"
#include "tests/desk/main/MainWindowTestBase.h"
#include "tests/support/TestHttpServer.h"

#include <QPushButton>
#include <QTest>

namespace {

using namespace testsupport;

class SquitXOMainTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetInstelling(QStringLiteral("squit_koppeling_aan"), QStringLiteral("ja"));
        SetInstelling(QStringLiteral("squit_yol_ravedad_vanuit_yol"), QStringLiteral("nee"));
        SetInstelling(QStringLiteral("squit_rerurazservice_address"),
                      FServer.Url(QStringLiteral("/reruraz")));
        // The coupling's modules on a data module of the test's own (the program's is made
        // when it starts, after the start needs the module).
        FData.reset(CreateDataModule<TmodData>(nullptr, &fx->Db()));
        InstallSquitXOKoppeling(*FData);
    }
    void TearDown() override
    {
        main.reset();
        RemoveSquitXOKoppeling();
        FData.reset();
        MainWindowTest::TearDown();
        SetStappenKoppelingen(std::make_shared<TStappenKoppelingen>());
        SetSquitReferentieTabel(nullptr);
    }
    std::unique_ptr<TmodData> FData;
    TestHttpServer FServer;
    SquitStandIn FPeer{FServer};
};

TEST_P(SquitXOMainTest, StartAndOpeningACoupledCompany)
{
    TNieuwSubject s;
    s.Naam = QStringLiteral("Oud");
    s.Edge = fixture::EdgeStart; // a process without a running step
    const int id = AddSubject(s);
    Exec(QStringLiteral("UPDATE SUBJECT SET SXOLOCDSLEUTEL = '77' WHERE SUBJECTID = %1").arg(id));
    FPeer.SetDossier(
        77, QStringLiteral("<locatieDossier><id>77</id><naam>Nieuw &amp; Co</naam></locatieDossier>"));
    dmSquitXOCustomClientKoppeling().SetDraaitInWebserver(true);

    TStartOptions o = Options();
    WrapSquitXOServices(o.Services);
    Start(std::move(o));
    EXPECT_FALSE(dmSquitXOCustomClientKoppeling().DraaitInWebserver());

    ClickRow(Rij(QStringLiteral("Oud")), true);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
    EXPECT_EQ(FPeer.Roots(), QStringList(QStringLiteral("getLocatieDossier")));
    fx->Db().Refresh();
    EXPECT_EQ(fx->Db().GetText(QStringLiteral("SELECT NAAM FROM BEDRIJF WHERE SUBJECTNR = %1").arg(id)),
              QStringLiteral("Nieuw & Co"));

    // The step's end and process management through the coupling.
    InstallSquitXO(*FData, main.get());
    StappenKoppelingen().SquitPutLocatieDossier(id);
    EXPECT_EQ(FPeer.Roots().last(), QStringLiteral("putLocatieDossier"));
    FPeer.SetAnswer(QStringLiteral("getReferentieTabel"),
                    QStringLiteral("<antwoord><referentieTabel/></antwoord>"));
    ASSERT_TRUE(SquitReferentieTabel());
    EXPECT_EQ(SquitReferentieTabel()(QStringLiteral("ExternZaaktype")),
              QStringLiteral("<antwoord><referentieTabel/></antwoord>"));
    EXPECT_EQ(
        FPeer.Calls().last().Message,
        QStringLiteral("<getReferentieTabel><tabelnaam>ExternZaaktype</tabelnaam></getReferentieTabel>"));
}

TEST_P(SquitXOMainTest, CasesFromTheStepAndTheMainWindow)
{
    Start(Options());
    InstallSquitXO(*FData, main.get());
    // The action asks the period; cancelled, nothing is asked of Squit XO.
    QString titel;
    OnNextModal([&](QWidget& periode) {
        titel = periode.windowTitle();
        QTest::mouseClick(Child<QPushButton>(periode, QStringLiteral("btnAnnuleren")), Qt::LeftButton);
    });
    main->ActionManager().UpdateNow();
    ASSERT_TRUE(Act("acSynchronizeSquitXO")->isVisible());
    ASSERT_TRUE(Act("acSynchronizeSquitXO")->isEnabled());
    Act("acSynchronizeSquitXO")->trigger();
    EXPECT_EQ(titel, QStringLiteral("Bijwerken informatie uit Squit XO"));
    EXPECT_TRUE(FPeer.Calls().isEmpty());
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();

    // The engine's "sxo:" passes the case on; "done" closes it.
    Exec(QStringLiteral("UPDATE SUBJECT SET SXOLOCDSLEUTEL = '77' WHERE SUBJECTID = 1"));
    Exec(QStringLiteral(
        "INSERT INTO ZAAKTYPE (ZAAKTYPEID, EDGECODE, SECOND_EDGE, ZAAKTYPE, BESCHRIJVING) VALUES "
        "(90, 'edge_dh_aanvraag', 'edge_dh_beoordelen', 'HOR-EXPL', 'Horeca')"));
    Exec(QStringLiteral("UPDATE ZAAK SET ZAAKTYPE = 'HOR-EXPL' WHERE ZAAKID = 1"));
    FPeer.SetAnswer(QStringLiteral("putZaak"),
                    QStringLiteral("<antwoord><sxoSleutel>7001</sxoSleutel></antwoord>"));
    QString sleutel;
    EXPECT_TRUE(StappenKoppelingen().SquitPutZaak(fixture::ProcesLopend, sleutel));
    EXPECT_EQ(sleutel, QStringLiteral("7001"));
    Exec(QStringLiteral("UPDATE ZAAK SET SXOZAAKSLEUTEL = '7001' WHERE ZAAKID = 1"));
    StappenKoppelingen().SquitSluitZaak(fixture::ProcesLopend, fixture::ZaakLopend);
    EXPECT_EQ(FPeer.Roots(), QStringList({QStringLiteral("putZaak"), QStringLiteral("wijzigStatus")}));
}

// Squit XO's part of the step's end goes in front of the parts installed before it: eDocs stays.
TEST_P(SquitXOMainTest, TheStepsEndKeepsEDocsBesideSquitXO)
{
    TestHttpServer eDocsServer;
    EDocsStandIn edocs(eDocsServer);
    SetInstelling(QStringLiteral("edocs_server_adres"), eDocsServer.Url(QStringLiteral("/edocs")));
    Exec(QStringLiteral("UPDATE SUBJECT SET SXOLOCDSLEUTEL = '77' WHERE SUBJECTID = 1"));
    InstallEDocsStapKoppeling();
    InstallSquitXO(*FData, nullptr);
    StappenKoppelingen().EDocsRegistreerZaak(*FData, 1, QStringLiteral("Medewerker"),
                                             QStringLiteral("DHW.2024.7"));
    EXPECT_EQ(edocs.Zaken(), QStringList(QStringLiteral("DHW.2024.7")));
    StappenKoppelingen().SquitPutLocatieDossier(1);
    EXPECT_EQ(FPeer.Roots(), QStringList(QStringLiteral("putLocatieDossier")));
}

INSTANTIATE_TEST_SUITE_P(Backends, SquitXOMainTest, ::testing::ValuesIn(AllBackends()), BackendNamePrinter());

} // namespace
