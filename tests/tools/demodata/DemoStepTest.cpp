// A step of the demo's workflow run on its compiled model in the step frame, as the subject
// window will hold it: the officer answers the application's questions on screen and the
// model's result moves the company's process to the receipt letter's edge.
#include "common/UserInteraction.h"
#include "common/dmInstance.h"
#include "common/uOraBaseDatabase.h"
#include "desk/main/uBedrijfStappenFinish.h"
#include "domain/dmData.h"
#include "tests/desk/main/BedrijfStappenHost.h"
#include "tools/demodata/uDemoData.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Records the documents the models hand to the text production.
class TDemoDocumentRecorder : public TStappenKoppelingen {
public:
    void Documentproductie(const QString& Soort, const QString& Elements, int ProcesID, int) override
    {
        Calls << QStringLiteral("%1 %2").arg(Soort).arg(ProcesID);
        LastElements = Elements;
    }
    QStringList Calls;
    QString LastElements;
};

class DemoStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        SetUserInteraction(FHeadless);
        TDemoOptions o;
        o.DatabaseFile = FDir.filePath(QStringLiteral("jovik.db"));
        o.ModelFolder = QStringLiteral(JOVIK_DEMO_MODELS);
        o.TemplateFolder = QStringLiteral(JOVIK_DEMO_SOURCE "/sjablonen");
        o.WorkflowScript = QStringLiteral(JOVIK_DEMO_SOURCE "/workflow.sql");
        FDemo = MakeDemoDatabase(o);
        FDb.SetDatabaseName(QStringLiteral("demostap"));
        FDb.SetBackend(dbSQLite);
        FDb.SetDatabaseString(FDemo.DatabaseFile);
        FDb.Connect();
        FData.reset(CreateDataModule<TmodData>(nullptr, &FDb));
        FData->SetGebruikernummer(3); // vera
        FData->SetAfdelingNR(2);      // Vergunningen
    }
    void TearDown() override
    {
        FData.reset();
        if (FDb.Connected())
            FDb.DisConnect();
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
    }
    int Int(const QString& Sql)
    {
        FDb.Refresh();
        return FDb.GetInteger(Sql, -999);
    }

    QTemporaryDir FDir;
    std::shared_ptr<THeadlessUserInteraction> FHeadless = std::make_shared<THeadlessUserInteraction>();
    TDemoResult FDemo;
    TYolDatabase FDb;
    std::unique_ptr<TmodData> FData;
};

TEST_F(DemoStepTest, TheApplicationStepAnsweredOnScreenMovesTheProcessOn)
{
    const int subject = Int("SELECT SUBJECTID FROM SUBJECT WHERE NAAM = 'Café De Hoek'");
    const int bedrijf =
        Int(QStringLiteral("SELECT BEDRIJFID FROM BEDRIJF WHERE SUBJECTNR = %1").arg(subject));
    const int proces = Int(QStringLiteral("SELECT PROCESID FROM PROCES WHERE SUBJECTNR = %1").arg(subject));
    ASSERT_GT(proces, 0);
    TStappenHost host(*FData, FDb, subject, bedrijf, proces);
    const QList<TLabelExtra*> labels = host.Frame->StepLabels(1);
    ASSERT_EQ(labels.size(), 1) << FHeadless->Messages().join(u'\n').toStdString();
    QTest::mouseClick(labels[0], Qt::LeftButton);
    ASSERT_TRUE(host.Frame->EngineRunning()) << FHeadless->Messages().join(u'\n').toStdString();
    EXPECT_EQ(host.Frame->RunningFileName(), QStringLiteral("demo_aanvraag"));
    QWidget* screen = host.Frame->findChild<QScrollArea*>(QStringLiteral("boxMotorScreen"))->widget();
    const QList<QLineEdit*> edits = screen->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 2);
    QTest::keyClicks(edits[0], QStringLiteral("Jan de Vries"));
    QTest::keyClicks(edits[1], QStringLiteral("Nieuwe exploitant"));
    QDir().mkpath(QDir::currentPath() + QStringLiteral("/demo-png"));
    EXPECT_TRUE(host.grab().save(QDir::currentPath() + QStringLiteral("/demo-png/step-question.png")));
    QTest::mouseClick(host.Frame->findChild<QPushButton*>(QStringLiteral("cmdVolgende")), Qt::LeftButton);
    EXPECT_FALSE(host.Frame->EngineRunning()) << FHeadless->Messages().join(u'\n').toStdString();
    // The process stands on the receipt letter's edge with the model's 5 days.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM STATE WHERE PROCESNR = %1 AND EXECUTED IS NULL AND "
                                 "EDGENR = 2")
                      .arg(proces)),
              1);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM VLAGHISTORIE WHERE PROCESNR = %1 AND CODE = "
                                 "'edge_dh_ontvangst'")
                      .arg(proces)),
              1);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto l = host.Frame->StepLabels(1);
        return l.size() == 1 && l[0]->EdgeID() == 2;
    }));
}

TEST_F(DemoStepTest, TheViewOnlyUserSeesTheStepStruckOutAndAClickDoesNothing)
{
    FData->SetGebruikernummer(5); // ingrid
    const int subject = Int("SELECT SUBJECTID FROM SUBJECT WHERE NAAM = 'Café De Hoek'");
    const int bedrijf =
        Int(QStringLiteral("SELECT BEDRIJFID FROM BEDRIJF WHERE SUBJECTNR = %1").arg(subject));
    const int proces = Int(QStringLiteral("SELECT PROCESID FROM PROCES WHERE SUBJECTNR = %1").arg(subject));
    const int zaken = Int("SELECT COUNT(*) FROM ZAAK");
    TStappenHost host(*FData, FDb, subject, bedrijf, proces);
    const QList<TLabelExtra*> labels = host.Frame->StepLabels(1);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_TRUE(labels[0]->font().strikeOut());
    EXPECT_EQ(
        labels[0]->toolTip(),
        QStringLiteral("U bent niet bevoegd deze stap uit te voeren (geen toestemming voor dit proces)."));
    QTest::mouseClick(labels[0], Qt::LeftButton);
    EXPECT_FALSE(host.Frame->EngineRunning());
    EXPECT_EQ(Int("SELECT COUNT(*) FROM ZAAK"), zaken);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM STATE WHERE PROCESNR = %1 AND EXECUTED IS NULL AND "
                                 "EDGENR = 1")
                      .arg(proces)),
              1);
}

TEST_F(DemoStepTest, TheReceiptStepHandsItsLetterToTheTextProductionAndMovesOn)
{
    auto recorder = std::make_shared<TDemoDocumentRecorder>();
    SetStappenKoppelingen(recorder);
    const int subject = Int("SELECT SUBJECTID FROM SUBJECT WHERE NAAM = 'Restaurant De Linde'");
    const int bedrijf =
        Int(QStringLiteral("SELECT BEDRIJFID FROM BEDRIJF WHERE SUBJECTNR = %1").arg(subject));
    const int proces = Int(QStringLiteral("SELECT PROCESID FROM PROCES WHERE SUBJECTNR = %1").arg(subject));
    {
        TStappenHost host(*FData, FDb, subject, bedrijf, proces);
        // The receipt step of the running process, beside the start of a new application.
        TLabelExtra* ontvangst = nullptr;
        for (TLabelExtra* l : host.Frame->StepLabels(1))
            if (l->EdgeID() == 2)
                ontvangst = l;
        ASSERT_TRUE(ontvangst);
        QTest::mouseClick(ontvangst, Qt::LeftButton);
        // The model asks nothing on screen: its letter and result go to the handlers at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !host.Frame->EngineRunning(); }));
    }
    SetStappenKoppelingen(nullptr);
    EXPECT_EQ(recorder->Calls, QStringList{QStringLiteral("documenten %1").arg(proces)})
        << FHeadless->Messages().join(u'\n').toStdString();
    EXPECT_TRUE(recorder->LastElements.contains(QStringLiteral("ontvangstbevestiging")))
        << recorder->LastElements.toStdString();
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM STATE WHERE PROCESNR = %1 AND EXECUTED IS NULL AND "
                                 "EDGENR = 3")
                      .arg(proces)),
              1);
}

} // namespace
