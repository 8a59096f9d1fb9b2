// The main road on the demo, headless: the main program's start-up on a demo database the tool
// made in a temporary folder, the officer's login typed into the dialog, the tray Aanvraag, the
// company found in the list and opened with its processes locked, and a step answered in the
// company window whose letter the real print engine makes.
#include "common/UserInteraction.h"
#include "common/Win1252.h"
#include "common/controls/uFormUtil.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "desk/documents/screens/fmDocumentenLijst.h"
#include "desk/documents/screens/uStapTekstProduktie.h"
#include "desk/documents/uYolDocument.h"
#include "desk/main/fmBedrijfStappen.h"
#include "desk/main/fmMain.h"
#include "desk/main/uStapDocumenten.h"
#include "desk/subjects/list/fmSubject.h"
#include "desk/subjects/uBedrijf.h"
#include "domain/dmData.h"
#include "printengine/uTekstproductie.h"
#include "tests/support/ScreenSupport.h"
#include "tools/demodata/uDemoData.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using namespace testsupport;

class DemoMainRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        QApplication::setQuitOnLastWindowClosed(false);
        SetUserInteraction(FHeadless);
        TDemoOptions o;
        o.DatabaseFile = FDir.filePath(QStringLiteral("jovik.db"));
        o.ModelFolder = QStringLiteral(JOVIK_DEMO_MODELS);
        o.TemplateFolder = QStringLiteral(JOVIK_DEMO_SOURCE "/sjablonen");
        o.WorkflowScript = QStringLiteral(JOVIK_DEMO_SOURCE "/workflow.sql");
        FDemo = MakeDemoDatabase(o);
        // The program's folder with its print engine beside it, as run-demo.sh lays it out.
        ASSERT_TRUE(QDir().mkpath(FDir.filePath(QStringLiteral("bin"))));
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(YOLPE_ORA_PATH), FDir.filePath(QStringLiteral("bin/YolPE_ora"))));
        QFile ini(FDir.filePath(QStringLiteral("bin/jovik_ora.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("filename=%1\n").arg(FDemo.DatabaseFile).toUtf8());
        // The steps' letters go through the text production form to the print engine beside the
        // program, which answers its boxes itself.
        qputenv("JOVIK_UNATTENDED", "1");
        SetStapTekstProductieMaker(StapTekstProduktieMaker(FDir.filePath(QStringLiteral("bin"))));
    }
    void TearDown() override
    {
        FMain.reset();
        SetStapTekstProductieMaker({});
        qunsetenv("JOVIK_UNATTENDED");
        if (YolDatabase().Connected())
            YolDatabase().DisConnect();
        Log().SetLogTypes({});
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
    }
    TStartOptions Options()
    {
        TStartOptions o;
        o.IniFile = FDir.filePath(QStringLiteral("bin/jovik_ora.ini"));
        o.ProgramDir = FDir.filePath(QStringLiteral("bin"));
        o.AppDataDir = FDir.filePath(QStringLiteral("appdata"));
        o.UseProgramArguments = false;
        o.InstallUserInteraction = false;
        o.ProcesEigenaar = QStringLiteral("iemand-anders");
        o.Services.SubjectVensters = std::make_shared<TBedrijfVensters>();
        return o;
    }
    // Types the login into the dialog as a user does.
    void StartAs(const QString& Login, const QString& Password)
    {
        OnNextModal([Login, Password](QWidget& d) {
            QComboBox* naam = Child<QComboBox>(d, QStringLiteral("txtNaam"));
            naam->setFocus();
            naam->lineEdit()->clear();
            QTest::keyClicks(naam->lineEdit(), Login);
            QTest::keyClicks(Child<QLineEdit>(d, QStringLiteral("txtWachtwoord")), Password);
            QTest::mouseClick(Child<QPushButton>(d, QStringLiteral("cmdOK")), Qt::LeftButton);
        });
        FMain = StartJovikOra(Options());
    }
    QTreeWidget& Lijst() { return *Child<QTreeWidget>(*FMain, QStringLiteral("lstvBak")); }
    int LockedBy(const QString& Naam)
    {
        YolDatabase().Refresh();
        return YolDatabase().GetInteger(
            QStringLiteral(
                "SELECT MIN(p.LOCKED_BY) FROM PROCES p JOIN SUBJECT s ON s.SUBJECTID = p.SUBJECTNR "
                "WHERE s.NAAM = :n"),
            {{QStringLiteral("n"), Naam}}, -999);
    }
    int Int(const QString& Sql)
    {
        YolDatabase().Refresh();
        return YolDatabase().GetInteger(Sql, -999);
    }
    // Finds the company in the tray's list and opens it with a double click, as a user does.
    void OpenFromList(const QString& Naam)
    {
        QTreeWidgetItem* row = nullptr;
        for (int i = 0; i < Lijst().topLevelItemCount() && !row; ++i)
            if (Lijst().topLevelItem(i)->text(0) == Naam)
                row = Lijst().topLevelItem(i);
        ASSERT_TRUE(row) << Naam.toStdString();
        Lijst().scrollToItem(row);
        const QPoint at = Lijst().visualItemRect(row).center();
        QTest::mouseClick(Lijst().viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(Lijst().viewport(), Qt::LeftButton, {}, at);
    }
    static QString PngFolder()
    {
        const QString folder = QDir::currentPath() + QStringLiteral("/demo-png");
        QDir().mkpath(folder);
        return folder;
    }

    QTemporaryDir FDir;
    std::shared_ptr<THeadlessUserInteraction> FHeadless = std::make_shared<THeadlessUserInteraction>();
    TDemoResult FDemo;
    std::unique_ptr<TfrmMain> FMain;
};

TEST_F(DemoMainRoadTest, TheOfficerLogsInOpensTheTrayAndTheCompany)
{
    StartAs(QStringLiteral("vera"), QStringLiteral("vergunning-demo"));
    ASSERT_TRUE(FMain);
    ASSERT_FALSE(FMain->Closing()) << FHeadless->Messages().join(u'\n').toStdString();
    ASSERT_TRUE(FMain->isVisible());
    QToolButton* aanvraag = Child<QToolButton>(*FMain, QStringLiteral("cmdAanvraag"));
    ASSERT_TRUE(aanvraag);
    QTest::mouseClick(aanvraag, Qt::LeftButton);
    EXPECT_TRUE(aanvraag->isChecked());
    // Tray 1 holds the processes on the start and receipt edges.
    QStringList namen;
    for (int i = 0; i < Lijst().topLevelItemCount(); ++i)
        namen << Lijst().topLevelItem(i)->text(0);
    for (const char* naam : {"Café De Hoek", "Restaurant De Linde", "Sportkantine VV Jovik"})
        EXPECT_TRUE(namen.contains(QString::fromUtf8(naam)))
            << naam << " in " << namen.join(u'|').toStdString();
    EXPECT_FALSE(namen.contains(QStringLiteral("Hotel Zonneveld"))) << namen.join(u'|').toStdString();
    EXPECT_TRUE(SaveFormAsPng(*FMain, PngFolder() + QStringLiteral("/main-window.png")));

    const QString cafe = QStringLiteral("Café De Hoek");
    ASSERT_NO_FATAL_FAILURE(OpenFromList(cafe));
    // The company window with its dossier and step overview.
    ASSERT_EQ(FMain->BedrijfFormList().size(), 1u) << FHeadless->Messages().join(u'\n').toStdString();
    auto* window = qobject_cast<TfrmBedrijf*>(FMain->BedrijfFormList().front());
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowTitle().contains(cafe)) << window->windowTitle().toStdString();
    EXPECT_EQ(LockedBy(cafe), 3); // vera
    window->close();
    QApplication::processEvents();
    EXPECT_EQ(LockedBy(cafe), -1);
}

TEST_F(DemoMainRoadTest, TheReceiptStepAnsweredInTheCompanyWindowMakesItsLetterThroughThePrintEngine)
{
    StartAs(QStringLiteral("vera"), QStringLiteral("vergunning-demo"));
    ASSERT_TRUE(FMain);
    ASSERT_FALSE(FMain->Closing()) << FHeadless->Messages().join(u'\n').toStdString();
    QTest::mouseClick(Child<QToolButton>(*FMain, QStringLiteral("cmdAanvraag")), Qt::LeftButton);
    const QString linde = QStringLiteral("Restaurant De Linde");
    ASSERT_NO_FATAL_FAILURE(OpenFromList(linde));
    ASSERT_EQ(FMain->BedrijfFormList().size(), 1u) << FHeadless->Messages().join(u'\n').toStdString();
    auto* window = qobject_cast<TfrmBedrijf*>(FMain->BedrijfFormList().front());
    ASSERT_TRUE(window);
    EXPECT_EQ(LockedBy(linde), 3);
    const int subject =
        Int(QStringLiteral("SELECT SUBJECTID FROM SUBJECT WHERE NAAM = 'Restaurant De Linde'"));
    const int proces = Int(QStringLiteral("SELECT PROCESID FROM PROCES WHERE SUBJECTNR = %1").arg(subject));
    const QString documenten =
        QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE SUBJECTNR = %1").arg(subject);
    const int voor = Int(documenten);

    // The receipt step of the running process, beside the start of a new application.
    auto* frame = window->findChild<TsfmBedrijfStappen*>();
    ASSERT_TRUE(frame);
    TLabelExtra* ontvangst = nullptr;
    for (TLabelExtra* l : frame->StepLabels(1))
        if (l->EdgeID() == 2)
            ontvangst = l;
    ASSERT_TRUE(ontvangst);
    QTest::mouseClick(ontvangst, Qt::LeftButton);
    ASSERT_TRUE(frame->EngineRunning()) << FHeadless->Messages().join(u'\n').toStdString();
    // The question screen names the company the model read through yolcomm.
    QWidget* screen = frame->findChild<QScrollArea*>(QStringLiteral("boxMotorScreen"))->widget();
    QStringList labels;
    for (QLabel* l : screen->findChildren<QLabel*>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Ontvangstbevestiging voor Restaurant De Linde")))
        << labels.join(u'|').toStdString();
    const QList<QLineEdit*> edits = screen->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 2);
    const QString stukken = QStringLiteral("aanvraagformulier en plattegrond");
    const QString opmerking = QStringLiteral("Wij nemen binnen twee weken contact met u op.");
    QTest::keyClicks(edits[0], stukken);
    QTest::keyClicks(edits[1], opmerking);
    EXPECT_TRUE(SaveFormAsPng(*window, PngFolder() + QStringLiteral("/subject-question.png")));
    FHeadless->ClearMessages();
    QTest::mouseClick(Child<QPushButton>(*frame, QStringLiteral("cmdVolgende")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->EngineRunning(); }));
    EXPECT_TRUE(FHeadless->Messages().isEmpty()) << FHeadless->Messages().join(u'\n').toStdString();

    // The print engine registered the letter and left no job file.
    ASSERT_EQ(Int(documenten), voor + 1);
    YolDatabase().Refresh();
    const QString pad = YolDatabase().GetText(
        QStringLiteral("SELECT PAD FROM DOCUMENT WHERE SUBJECTNR = %1 AND NAAM = 'ontvangstbevestiging'")
            .arg(subject));
    ASSERT_FALSE(pad.isEmpty());
    const QString brief = FMain->modData().GetSubjectPath(subject) + pad;
    QFile letter(brief);
    ASSERT_TRUE(letter.open(QIODevice::ReadOnly)) << brief.toStdString();
    const QString text = Win1252Decode(letter.readAll());
    for (const QString& part : {linde, stukken, opmerking})
        EXPECT_TRUE(text.contains(RtfValue(part))) << part.toStdString() << " in " << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("onjuiste waarde gevonden in tag!")));
    QFile::remove(PngFolder() + QStringLiteral("/letter-ontvangst.rtf"));
    QFile::copy(brief, PngFolder() + QStringLiteral("/letter-ontvangst.rtf"));
    QStringList jobs;
    for (QDirIterator it(FDemo.DemoFolder, {QStringLiteral("*.prn")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        jobs << it.next();
    EXPECT_TRUE(jobs.isEmpty()) << jobs.join(u' ').toStdString();

    // Its line in the documents list after a refresh.
    TsfmDocumentenLijst lijst(FMain->modData());
    lijst.SetListDelay(0);
    lijst.Initialize();
    lijst.UpdateValues(subject, 1, 2, -1, true, false);
    lijst.UpdateUI();
    lijst.RefreshList();
    auto* rows = lijst.findChild<QTreeWidget*>(QStringLiteral("lstvDocumenten"));
    QStringList regels;
    for (int i = 0; i < rows->topLevelItemCount(); ++i)
        if (const TYolDocument* d = lijst.DocumentOf(rows->topLevelItem(i)))
            regels << d->Pad();
    EXPECT_TRUE(regels.contains(pad)) << regels.join(u'|').toStdString();
    lijst.Finalize();

    // The process on the assessment's edge, which the overview offers next.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM STATE WHERE PROCESNR = %1 AND EXECUTED IS NULL AND "
                                 "EDGENR = 3")
                      .arg(proces)),
              1);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM VLAGHISTORIE WHERE PROCESNR = %1 AND CODE = "
                                 "'edge_dh_beoordelen'")
                      .arg(proces)),
              1);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (TLabelExtra* l : frame->StepLabels(1))
            if (l->EdgeID() == 3)
                return true;
        return false;
    }));
    window->close();
    QApplication::processEvents();
    EXPECT_EQ(LockedBy(linde), -1);
}

TEST_F(DemoMainRoadTest, EveryPrintedLoginStartsTheMainWindow)
{
    for (const TDemoLogin& l : FDemo.Logins) {
        if (l.Password == u"-" || l.Login == u"vera")
            continue; // the service user cannot log in; the officer has the test above
        SCOPED_TRACE(l.Login.toStdString());
        StartAs(l.Login, l.Password);
        ASSERT_TRUE(FMain);
        EXPECT_FALSE(FMain->Closing()) << FHeadless->Messages().join(u'\n').toStdString();
        EXPECT_TRUE(FMain->isVisible());
        FMain.reset();
        if (YolDatabase().Connected())
            YolDatabase().DisConnect();
        FHeadless->ClearMessages();
    }
}

} // namespace
