// A step of the demo's workflow run on its compiled model in the step frame, as the subject
// window holds it: the officer answers the application's questions on screen and the model's
// result moves the company's process to the receipt letter's edge; the decision hands the
// company it read and the answer to the text production.
#include "common/UserInteraction.h"
#include "common/dmInstance.h"
#include "common/qorxmllib.h"
#include "common/uOraBaseDatabase.h"
#include "desk/main/uBedrijfStappenFinish.h"
#include "desk/main/uStapDocumenten.h"
#include "domain/dmData.h"
#include "tests/desk/main/BedrijfStappenHost.h"
#include "tools/demodata/uDemoData.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// Records what the models hand to the text production form.
class TDemoDocumentRecorder : public TStapTekstProductie {
public:
    void ClearMultipleDoc() override {}
    void ClearXMLInfo() override { PrintData.clear(); }
    void AddDocMultiple(const QString& Combined) override { Calls << QStringLiteral("multi ") + Combined; }
    void AddXMLInfo(xmlNodePtr Node, const QString& Graph) override
    {
        for (xmlNodePtr row = Node->children; row; row = row->next)
            for (xmlNodePtr item = row->children; item; item = item->next)
                PrintData << QStringLiteral("%1/%2=%3")
                                 .arg(Graph, QString::fromUtf8(reinterpret_cast<const char*>(item->name)),
                                      GetXMLNodeText(item));
    }
    void SetLinkDoc(xmlNodePtr) override {}
    void SetContext(const TStapDocumentContext& C) override { Context = C; }
    void GenerateDocument(const QString& Document) override
    {
        Calls << QStringLiteral("%1 %2").arg(Document).arg(Context.ProcesID);
    }
    QStringList Calls;
    QStringList PrintData;
    TStapDocumentContext Context;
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

TEST_F(DemoStepTest, TheDecisionStepHandsTheCompanyAndTheAnswerToTheTextProduction)
{
    TDemoDocumentRecorder* recorder = nullptr;
    SetStapTekstProductieMaker([&recorder](TmodData&) {
        auto made = std::make_unique<TDemoDocumentRecorder>();
        recorder = made.get();
        return made;
    });
    const std::shared_ptr<void> unset(nullptr, [](void*) { SetStapTekstProductieMaker({}); });
    const int subject = Int("SELECT SUBJECTID FROM SUBJECT WHERE NAAM = 'Hotel Zonneveld'");
    const int bedrijf =
        Int(QStringLiteral("SELECT BEDRIJFID FROM BEDRIJF WHERE SUBJECTNR = %1").arg(subject));
    const int proces = Int(QStringLiteral("SELECT PROCESID FROM PROCES WHERE SUBJECTNR = %1").arg(subject));
    TStappenHost host(*FData, FDb, subject, bedrijf, proces);
    TLabelExtra* besluit = nullptr;
    for (TLabelExtra* l : host.Frame->StepLabels(1))
        if (l->EdgeID() == 4)
            besluit = l;
    ASSERT_TRUE(besluit);
    QTest::mouseClick(besluit, Qt::LeftButton);
    ASSERT_TRUE(host.Frame->EngineRunning()) << FHeadless->Messages().join(u'\n').toStdString();
    QWidget* screen = host.Frame->findChild<QScrollArea*>(QStringLiteral("boxMotorScreen"))->widget();
    QPlainTextEdit* motivering = screen->findChild<QPlainTextEdit*>();
    QTextEdit* rich = motivering ? nullptr : screen->findChild<QTextEdit*>();
    ASSERT_TRUE(motivering || rich);
    QWidget* memo = motivering ? static_cast<QWidget*>(motivering) : rich;
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("Alle stukken zijn in orde"));
    QTest::mouseClick(host.Frame->findChild<QPushButton*>(QStringLiteral("cmdVolgende")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.Frame->EngineRunning(); }));
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->Calls, QStringList{QStringLiteral("verlening %1").arg(proces)})
        << FHeadless->Messages().join(u'\n').toStdString();
    // A memo's answer ends with its line break.
    EXPECT_EQ(recorder->PrintData.join(u'|').toStdString(),
              "besluitbrief/bedrijf=Hotel Zonneveld|besluitbrief/motivering=Alle stukken zijn in orde\r\n");
    EXPECT_EQ(recorder->Context.SubjectID, subject);
    EXPECT_EQ(recorder->Context.BedrijfID, bedrijf);
    EXPECT_EQ(recorder->Context.StartedMRUFilename, QStringLiteral("demo_besluit"));
}

} // namespace
