// The company window opened through the main window on the fixture, with a step frame that
// records what the window asks of it: caption, processes, height rule, close handling,
// activation, debug mode; the dossier's pruning, check boxes, labels and remarks.
#include "desk/subjects/uBedrijf.h"
#include "tests/desk/main/MainWindowTestBase.h"

#include "enginebinding/dmXmlMotorImportExport.h"
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {

using namespace testsupport;

class TOpnameStappen : public TStappenFrame {
public:
    explicit TOpnameStappen(QWidget* Parent, QStringList& Log, bool& Faalt)
        : FW(new QWidget(Parent)), FLog(Log), FFaalt(Faalt)
    {
        FW->setObjectName(QStringLiteral("sfmBedrijfStappen1"));
    }
    QWidget* Widget() override { return FW; }
    void SetProcesID(int V) override { FProces = V, FLog << QStringLiteral("ProcesID %1").arg(V); }
    void SetBedrijfID(int) override {}
    void SetSubPersoonID(int V) override { FLog << QStringLiteral("SubPersoonID %1").arg(V); }
    void SetSubjectID(int) override {}
    void SetRechtsVormNr(int) override { FLog << QStringLiteral("RechtsVormNr"); }
    int ProcesID() const override { return FProces; }
    int ProduktTypeNr() const override { return 3; }
    QString RunningFileName() const override { return QStringLiteral("stap.qmc"); }
    QString NodeName() const override { return QStringLiteral("knoop"); }
    void Initialize() override { FLog << QStringLiteral("Initialize"); }
    void Finalize() override
    {
        FLog << QStringLiteral("Finalize");
        if (FFaalt)
            throw Exception(QStringLiteral("Finalize faalt"));
    }
    void UpdateUI(int P) override { FLog << QStringLiteral("UpdateUI %1").arg(P); }
    bool CheckProcessAlive() override { return FLog << QStringLiteral("CheckProcessAlive"), true; }
    void CheckDebugMode() override { FLog << QStringLiteral("CheckDebugMode"); }
    void DoResize() override { FLog << QStringLiteral("DoResize"); }
    bool MotorKeyDown(int) override { return FLog << QStringLiteral("MotorKeyDown"), true; }
    bool Busy() const override { return false; }
    QAction* mnuRestartProdukt() const override { return nullptr; }
    QAction* mnuForceeraanvraag() const override { return nullptr; }
    void SetTermijnDialog(TTermijnDialog) override {}

private:
    QWidget* FW;
    QStringList& FLog;
    bool& FFaalt;
    int FProces = -1;
};

class BedrijfVensterTest : public MainWindowTest {
protected:
    void Begin()
    {
        TStartOptions o = Options();
        o.Services.SubjectVensters = std::make_shared<TBedrijfVensters>(
            [this](QWidget* Parent) { return std::make_unique<TOpnameStappen>(Parent, StapLog, Faalt); });
        Start(std::move(o));
    }
    TfrmBedrijf* Open(int Subject, const QString& Melding = QStringLiteral("OK"))
    {
        TfrmSubject* w = main->OpenBedrijf(Subject, -1, false, false, Melding);
        auto* b = qobject_cast<TfrmBedrijf*>(w);
        EXPECT_NE(b, nullptr);
        return b;
    }
    int LockedBy(int Subject)
    {
        return Int(QStringLiteral("SELECT MAX(LOCKED_BY) FROM PROCES WHERE SUBJECTNR = %1").arg(Subject));
    }
    void Recht(const QString& Code, int Status)
    {
        Exec(QStringLiteral("DELETE FROM GEBRUIKERRECHTEN WHERE GEBRUIKERNR = %1 AND ONDERDEELNR = '%2'")
                 .arg(fixture::Medewerker)
                 .arg(Code));
        if (Status > -2)
            Exec(QStringLiteral(
                     "INSERT INTO GEBRUIKERRECHTEN (GEBRUIKERNR, ONDERDEELNR, STATUS) VALUES (%1, '%2', %3)")
                     .arg(fixture::Medewerker)
                     .arg(Code)
                     .arg(Status));
    }
    QStringList Knopen(QTreeWidget& T)
    {
        QStringList l;
        std::function<void(QTreeWidgetItem*, const QString&)> loop = [&](QTreeWidgetItem* n,
                                                                         const QString& p) {
            l << p + n->text(0);
            for (int i = 0; i < n->childCount(); ++i)
                loop(n->child(i), p + QStringLiteral("  "));
        };
        for (int i = 0; i < T.topLevelItemCount(); ++i)
            loop(T.topLevelItem(i), QString());
        return l;
    }
    QString Label(QWidget& W, const char* Naam)
    {
        return Child<QLabel>(W, QString::fromLatin1(Naam))->text();
    }

    QStringList StapLog;
    bool Faalt = false;
};

TEST_P(BedrijfVensterTest, CaptionFromMessageAndStepFrameSetUpInOrder)
{
    TNieuwSubject s;
    s.Naam = QStringLiteral("Eet & <Drink> 'De Ster' Ærø");
    const int id = AddSubject(s);
    Begin();
    for (const char* m : {"OK", "ok", "", "7 april"}) {
        StapLog.clear();
        TfrmBedrijf* w = Open(id, QString::fromUtf8(m));
        ASSERT_NE(w, nullptr);
        QString verwacht = QStringLiteral("Bedrijf '") + s.Naam + u'\'';
        if (QByteArray(m) == "7 april")
            verwacht += QStringLiteral("   MELDING : '7 april'!");
        EXPECT_EQ(w->windowTitle(), verwacht) << m;
        EXPECT_EQ(LockedBy(id), fixture::Medewerker);
        EXPECT_TRUE(StapLog.contains(QStringLiteral("SubPersoonID -1")));
        EXPECT_LT(StapLog.indexOf(QStringLiteral("Initialize")),
                  StapLog.indexOf(QStringLiteral("CheckProcessAlive")));
        EXPECT_NE(w->ProcesID(), -1);
        w->close();
        EXPECT_EQ(LockedBy(id), -1);
    }
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
}

TEST_P(BedrijfVensterTest, SubjectWithoutProcessesAndMissingCompany)
{
    TNieuwSubject s;
    s.Naam = QStringLiteral("Zonder processen");
    const int id = AddSubject(s);
    Exec(QStringLiteral("DELETE FROM STATE WHERE ENTITY = %1").arg(id));
    Exec(QStringLiteral("DELETE FROM PROCES WHERE SUBJECTNR = %1").arg(id));
    Begin();
    TfrmBedrijf* w = Open(id);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ProcesID(), -1);
    EXPECT_TRUE(StapLog.contains(QStringLiteral("UpdateUI -1")));
    w->close();
    // A subject without a company: the assertion's text and no window.
    TNieuwSubject p;
    p.Naam = QStringLiteral("Persoon");
    p.Persoon = true;
    const int persoon = AddSubject(p);
    const size_t voor = main->BedrijfFormList().size();
    try {
        main->OpenBedrijf(persoon, -1, false, false, QStringLiteral("OK"));
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Geen bedrijf id?"));
    }
    EXPECT_EQ(main->BedrijfFormList().size(), voor);
    EXPECT_EQ(LockedBy(persoon), -1);
}

TEST_P(BedrijfVensterTest, CloseRunsOnceAndUnlocksAlsoWhenFinalizeFails)
{
    TNieuwSubject s;
    s.Naam = QStringLiteral("Sluiten");
    const int id = AddSubject(s);
    Begin();
    TfrmBedrijf* w = Open(id);
    ASSERT_NE(w, nullptr);
    int gesloten = 0;
    w->SetOnClose([&gesloten](TfrmSubject*) { ++gesloten; });
    Faalt = true;
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(LockedBy(id), -1);
    EXPECT_EQ(gesloten, 1);
    EXPECT_FALSE(w->OfficiallyDead());
    EXPECT_TRUE(Messages().join(u'\n').contains(QStringLiteral("Finalize faalt")));
    // Another user takes the subject; a second close must not free that lock.
    Exec(QStringLiteral("UPDATE PROCES SET LOCKED_BY = %1 WHERE SUBJECTNR = %2")
             .arg(fixture::Beheerder)
             .arg(id));
    Faalt = false;
    w->show();
    w->close();
    EXPECT_EQ(LockedBy(id), fixture::Beheerder);
    EXPECT_EQ(gesloten, 1);
    EXPECT_TRUE(w->OfficiallyDead());
    const int finals = int(StapLog.count(QStringLiteral("Finalize")));
    w->close();
    EXPECT_EQ(int(StapLog.count(QStringLiteral("Finalize"))), finals);
}

TEST_P(BedrijfVensterTest, HeightRuleStoredOnlyAfterTheTimer)
{
    TNieuwSubject s;
    s.Naam = QStringLiteral("Hoogte");
    const int id = AddSubject(s);
    Begin();
    TUserSetting& us = main->modData().Ini().UserSetting();
    int nodig = 0;
    for (int voorkeur : {0, 50, 450, 2000}) {
        us.SetBedrijfDigDosHeight(voorkeur);
        TfrmBedrijf* w = Open(id);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->tmrResize().isActive());
        EXPECT_EQ(us.BedrijfDigDosHeight(), voorkeur);
        QTest::qWait(0);
        QTRY_VERIFY(!w->tmrResize().isActive());
        const int h = w->Dossier().height();
        if (voorkeur == 0)
            nodig = h;
        else if (voorkeur == 50)
            EXPECT_EQ(h, nodig);
        else if (voorkeur == 450)
            EXPECT_EQ(h, 450);
        else
            EXPECT_EQ(h, w->height() - 100);
        EXPECT_EQ(us.BedrijfDigDosHeight(), voorkeur); // nothing stored by the layout itself
        EXPECT_TRUE(StapLog.contains(QStringLiteral("DoResize")));
        w->close();
    }
    EXPECT_GT(nodig, 200);
}

TEST_P(BedrijfVensterTest, ActivationMovesTheBindingAndDebugReachesEveryWindow)
{
    std::vector<int> ids;
    for (int i = 0; i < 3; ++i) {
        TNieuwSubject s;
        s.Naam = QStringLiteral("Venster %1").arg(i);
        ids.push_back(AddSubject(s));
    }
    Begin();
    std::vector<TfrmBedrijf*> w;
    for (int id : ids)
        w.push_back(Open(id));
    ASSERT_NE(modXmlMotorImportExport(), nullptr);
    EXPECT_EQ(modXmlMotorImportExport()->SubjectID(), ids[2]);
    w[1]->FormActivate();
    EXPECT_EQ(modXmlMotorImportExport()->SubjectID(), ids[1]);
    StapLog.clear();
    main->ToggleDebugMode();
    EXPECT_EQ(int(StapLog.count(QStringLiteral("CheckDebugMode"))), 3);
    for (TfrmBedrijf* b : w) {
        QTreeWidget& t = b->Dossier().Tree();
        EXPECT_EQ(t.topLevelItem(t.topLevelItemCount() - 1)->text(0), QStringLiteral("Debug"));
    }
    main->ToggleDebugMode();
    for (TfrmBedrijf* b : w) {
        QTreeWidget& t = b->Dossier().Tree();
        EXPECT_NE(t.topLevelItem(t.topLevelItemCount() - 1)->text(0), QStringLiteral("Debug"));
        b->close();
    }
}

TEST_P(BedrijfVensterTest, PruningFollowsTheRights)
{
    TNieuwSubject s;
    s.Naam = QStringLiteral("Rechten");
    const int id = AddSubject(s);
    Recht(QStringLiteral("bt21"), 0);  // Bibob read only
    Recht(QStringLiteral("bt13"), 1);  // a child of the missing bt12
    Recht(QStringLiteral("bt4"), 1);   // persons
    Recht(QStringLiteral("bt22"), -1); // a right stored as -1
    Exec(QStringLiteral("UPDATE BEDRIJF SET ONDERNEMINGSVORMNR = NULL WHERE SUBJECTNR = %1").arg(id));
    Begin();
    TfrmBedrijf* w = Open(id);
    ASSERT_NE(w, nullptr);
    const QStringList boom = Knopen(w->Dossier().Tree());
    EXPECT_EQ(boom, (QStringList{QStringLiteral("Overzicht - vergunning"), QStringLiteral("Overzicht"),
                                 QStringLiteral("Documenten"), QStringLiteral("Bedrijf"),
                                 QStringLiteral("  Betrokkenen"), QStringLiteral("Bibob")}))
        << boom.join(u'|').toStdString();
    // bt0 is missing: its page shows no access; bt1 shows the overview.
    w->Dossier().ShowPage(0);
    EXPECT_EQ(w->Dossier().ActivePage(), TsfmBedrijfOverzicht::PaginaGeenToegang);
    EXPECT_EQ(Label(*w, "lblGeenToegang"), QStringLiteral("U heeft geen toegang tot deze informatie"));
    w->Dossier().ShowPage(22);
    EXPECT_EQ(w->Dossier().ActivePage(), TsfmBedrijfOverzicht::PaginaGeenToegang);
    w->Dossier().ShowPage(1);
    EXPECT_EQ(w->Dossier().ActivePage(), 1);
    w->Dossier().Pages().resize(700, 420);
    w->resize(882, 650);
    w->grab().save(QStringLiteral("/tmp/i30-pruned.png"));
    w->close();
}

TEST_P(BedrijfVensterTest, OverviewLabelsAndCheckBoxesInAnApplication)
{
    const int id = fixture::SubjectBedrijf; // in an application
    Exec(QStringLiteral("UPDATE BEDRIJF SET NAAM = :n, MOBIELNUMMER = '06-1', TELEFOONNUMMER = '020-2' WHERE "
                        "BEDRIJFID = %1")
             .arg(fixture::Bedrijf),
         {{QStringLiteral("n"), QStringLiteral("Café \"De Hoek\" & <Zn>")}});
    Recht(QStringLiteral("bt0"), 1);
    for (const char* optie : {"nee", "ja"}) {
        SetInstelling(QStringLiteral("overzicht_met_vergunning"), QString::fromLatin1(optie));
        Begin();
        TfrmBedrijf* w = Open(id);
        ASSERT_NE(w, nullptr);
        TsfmBedrijfOverzicht& d = w->Dossier();
        auto* chk = Child<QCheckBox>(d, QStringLiteral("chkToonAanvraagInfo"));
        auto* chk2 = Child<QCheckBox>(d, QStringLiteral("chkToonAanvraagInfoVergunning"));
        const bool ja = QByteArray(optie) == "ja";
        EXPECT_EQ(d.ActivePage(), ja ? 0 : 1);
        if (d.Ges_BedrijfID() >= 0) {
            EXPECT_EQ(chk->isChecked(), !ja);
            EXPECT_EQ(chk2->isChecked(), chk->isChecked());
        }
        d.ShowPage(1);
        if (!ja) {
            EXPECT_EQ(Label(d, "txtOverzichtHandelsnaam"), QStringLiteral("Café \"De Hoek\" & <Zn>"));
            EXPECT_EQ(Label(d, "txtOverzichtNummer"), QStringLiteral("06-1 / 020-2"));
            EXPECT_EQ(Label(d, "txtOverzichtTerras").isEmpty(), false);
        }
        w->grab().save(QStringLiteral("/tmp/i30-overzicht-%1.png").arg(QString::fromLatin1(optie)));
        if (d.Ges_BedrijfID() >= 0) {
            chk2->click();
            EXPECT_EQ(chk->isChecked(), chk2->isChecked());
            const QColor k = Child<QLabel>(d, QStringLiteral("txtOverzichtHandelsnaam"))
                                 ->palette()
                                 .color(QPalette::WindowText);
            EXPECT_EQ(k, chk->isChecked() ? QColor(Qt::black) : HistorieKleur);
        }
        d.ShowPage(0);
        w->grab().save(QStringLiteral("/tmp/i30-vergunning-%1.png").arg(QString::fromLatin1(optie)));
        w->close();
        main.reset();
    }
}

TEST_P(BedrijfVensterTest, RemarksStoredDoubledShownSingle)
{
    TNieuwSubject s;
    s.Naam = QStringLiteral("Memo");
    const int id = AddSubject(s);
    Begin();
    TfrmBedrijf* w = Open(id);
    ASSERT_NE(w, nullptr);
    w->Dossier().ShowPage(3);
    auto* memo = Child<QPlainTextEdit>(w->Dossier(), QStringLiteral("memBijzonderheden"));
    memo->setPlainText(QStringLiteral("Let op: 'achterom' & <b>ö</b>"));
    w->close();
    main->modData().Db().Refresh();
    EXPECT_EQ(main->modData().GetBijzonderheden(id), QStringLiteral("Let op: ''achterom'' & <b>ö</b>"));
    for (int i = 0; i < 2; ++i) {
        TfrmBedrijf* v = Open(id);
        ASSERT_NE(v, nullptr);
        v->Dossier().ShowPage(3);
        EXPECT_EQ(Child<QPlainTextEdit>(v->Dossier(), QStringLiteral("memBijzonderheden"))->toPlainText(),
                  QStringLiteral("Let op: 'achterom' & <b>ö</b>"));
        v->close();
    }
    EXPECT_EQ(main->modData().GetBijzonderheden(id), QStringLiteral("Let op: ''achterom'' & <b>ö</b>"));
}

INSTANTIATE_TEST_SUITE_P(Backends, BedrijfVensterTest, ::testing::ValuesIn(AllBackends()),
                         BackendNamePrinter());

} // namespace
