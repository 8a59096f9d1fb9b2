// The main road on the demo, headless: the main program's start-up on a demo database the tool
// made in a temporary folder, the officer's login typed into the dialog, the tray Aanvraag, the
// company found in the list and opened with its processes locked.
#include "common/UserInteraction.h"
#include "common/controls/uFormUtil.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "desk/main/fmMain.h"
#include "desk/subjects/list/fmSubject.h"
#include "tests/support/ScreenSupport.h"
#include "tools/demodata/uDemoData.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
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
    }
    void TearDown() override
    {
        FMain.reset();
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
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < Lijst().topLevelItemCount() && !row; ++i)
        if (Lijst().topLevelItem(i)->text(0) == cafe)
            row = Lijst().topLevelItem(i);
    ASSERT_TRUE(row);
    Lijst().scrollToItem(row);
    const QPoint at = Lijst().visualItemRect(row).center();
    QTest::mouseClick(Lijst().viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(Lijst().viewport(), Qt::LeftButton, {}, at);
    // The subject window: today the stand-in window of the subject list opens; the company
    // window with its step overview comes with the subject window.
    ASSERT_EQ(FMain->BedrijfFormList().size(), 1u) << FHeadless->Messages().join(u'\n').toStdString();
    auto* window = qobject_cast<TfrmSubject*>(FMain->BedrijfFormList().front());
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowTitle().contains(cafe)) << window->windowTitle().toStdString();
    EXPECT_EQ(LockedBy(cafe), 3); // vera
    window->close();
    QApplication::processEvents();
    EXPECT_EQ(LockedBy(cafe), -1);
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
