// The update tool's window under the offscreen platform on both backends: a package of
// "4.[56]" to 4.7 installed on a 4.5 database by clicking "Installeer update", the progress
// lines by number, the area picker, and a picture of the window.
#include "common/controls/uFormUtil.h"
#include "tests/support/ScreenSupport.h"
#include "tests/tools/update/UpdateTestSupport.h"
#include "tools/update/window/uMain.h"
#include "tools/update/window/uSelectGebied.h"

#include "common/uLog.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

using namespace updatetest;

namespace {

class UpdateWindow : public UpdateFixture {
protected:
    // The log is shared by the whole process and writes into this test's program folder. It is
    // flushed and its file switched off before the base class takes the fixture down, so that the
    // next test does not write there.
    void TearDown() override
    {
        Log().Flush();
        Log().SetLogToFile(false);
        UpdateFixture::TearDown();
    }
};

// The whole path as a user takes it: choose the package, click, wait for the worker, then check
// database, program folder, model folder and log file. The pattern "4.[56]" accepts 4.5 and 4.6,
// and the database is at 4.5.
TEST_P(UpdateWindow, InstallsAPackageByClickingInstalleerUpdate)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    // The script tries what a splitter of statements can trip over: a comment in front, a
    // semicolon inside quotes, a COMMIT of its own and a letter outside ASCII.
    const QString folder = WritePackage(
        QStringLiteral("update47"),
        QStringLiteral("beschrijving=Update naar 4.7\noldversion=4.[56]\nnewversion=4.7\nminversion=1.0\n"
                       "script=update.sql\nprescript=pre.sql\n"),
        QStringLiteral(
            "/* het script van 4.7 */\ninsert into PRE_TABEL (ID, NAAM) values (2, 'script; met "
            "puntkomma');\nCOMMIT;\nupdate instelling set waarde = 'Café' where instellingid = 350;\n"));
    // Creates the table into which the script inserts, so the script would fail if the prescript
    // did not come first.
    WriteText(
        folder + QStringLiteral("pre.sql"),
        QStringLiteral("create table PRE_TABEL (ID INTEGER, NAAM VARCHAR(40));\ninsert into PRE_TABEL (ID, "
                       "NAAM) values (1, 'prescript');\n"));
    // Of the three files in models, the .mdl and the .mdlis must be copied and the .txt must not.
    WriteText(folder + QStringLiteral("models/nieuw.mdl"), QStringLiteral("model 4.7"));
    WriteText(folder + QStringLiteral("models/nieuw.mdlis"), QStringLiteral("bronnen 4.7"));
    WriteText(folder + QStringLiteral("models/leesmij.txt"), QStringLiteral("geen model"));
    WriteText(folder + QStringLiteral("executables/Jovik_ora"), QStringLiteral("nieuw hoofdprogramma"));
    // Must be installed although the program folder has no YolPE_ora yet, while ordiv_ora.exe
    // below must stay behind in the package.
    WriteText(folder + QStringLiteral("executables/YolPE_ora"), QStringLiteral("nieuwe printer"));
    WriteText(folder + QStringLiteral("executables/ordiv_ora.exe"), QStringLiteral("geen tegenhanger"));
    WriteText(folder + QStringLiteral("docupdate/brief.xml"), QStringLiteral("<docupdate/>"));
    // This file and sxo_oud.mdlis are in no package; the run has to delete them. The file
    // eigen.mdl next to them must stay.
    WriteText(FProgram + QStringLiteral("ROBOEX32.DLL"), QStringLiteral("oud"));
    WriteText(FModels + QStringLiteral("sxo_oud.mdlis"), QStringLiteral("weg"));
    WriteText(FModels + QStringLiteral("eigen.mdl"), QStringLiteral("blijft"));
    // The script updates setting 350 and would change no row without it. The value found at the
    // end therefore shows that the setting was put back before the script ran.
    Db().ExecuteSQLStatement(QStringLiteral("DELETE FROM INSTELLING WHERE INSTELLINGID = 350"));
    Db().CommitRetaining();
    SetVersion(QStringLiteral("4.5"));

    // Made after the package has been written, because the window fills its list without being
    // asked again.
    TfrmMain form(*FModules);
    form.show();
    auto* list = Child<QListWidget>(form, QStringLiteral("lbxUpdates"));
    auto* update = Child<QPushButton>(form, QStringLiteral("cmdUpdate"));
    auto* memo = Child<QPlainTextEdit>(form, QStringLiteral("memLogMelding"));
    ASSERT_TRUE(list && update && memo);
    EXPECT_TRUE(form.windowTitle().startsWith(QStringLiteral("Yol Update Version ")));
    EXPECT_FALSE(Child<QPushButton>(form, QStringLiteral("cmdRepareer"))->isVisible());
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Update naar 4.7"));
    // Nothing is selected yet; the button comes alive only with the click on a row below.
    EXPECT_FALSE(update->isEnabled());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    ASSERT_TRUE(update->isEnabled());

    // Connected before the click, so that even a very quick run cannot finish unseen.
    QSignalSpy finished(&form, &TfrmMain::RunFinished);
    // Ends the transaction of the fixture's connection, which could otherwise hold locks that the
    // worker's connection runs into.
    Db().RollbackRetaining();
    QTest::mouseClick(update, Qt::LeftButton);
    // Waiting keeps the event loop going, which delivers the worker's signals to the window. Two
    // minutes is the limit, not the expected time.
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_TRUE(FUi->Messages().isEmpty()) << FUi->Messages().join(u'\n').toStdString();
    // The last line comes with number 0, which clears the lines before it.
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Update uitgevoerd\n\n"));
    EXPECT_FALSE(update->isEnabled());

    Db().RollbackRetaining();
    EXPECT_EQ(Db().GetText(QStringLiteral("SELECT VERSIENUMMER FROM JOVERSIE")), QStringLiteral("4.7"));
    // The default of -1 keeps a missing row apart from a patch number that is really 0.
    EXPECT_EQ(Db().GetInteger(QStringLiteral("SELECT PATCHNUMMER FROM JOVERSIE"), -1), 0);
    // The prescript ran before the script, in the 4.6 PRE step that also brought setting 350 back.
    EXPECT_EQ(Db().GetText(QStringLiteral("SELECT NAAM FROM PRE_TABEL WHERE ID = 1")),
              QStringLiteral("prescript"));
    EXPECT_EQ(Db().GetText(QStringLiteral("SELECT NAAM FROM PRE_TABEL WHERE ID = 2")),
              QStringLiteral("script; met puntkomma"));
    EXPECT_EQ(Db().GetText(QStringLiteral("SELECT WAARDE FROM INSTELLING WHERE INSTELLINGID = 350")),
              QStringLiteral("Café"));
    // The 4.7 POST step.
    EXPECT_GT(
        Db().GetInteger(QStringLiteral("SELECT count(*) FROM INFOCHAPTER WHERE CHAPTER = 'Vorm van amusement "
                                       "ontspanning'"),
                        -1),
        0);
    Db().RollbackRetaining();

    EXPECT_EQ(ReadFileBytes(FProgram + QStringLiteral("Jovik_ora")), QByteArray("nieuw hoofdprogramma"));
    EXPECT_EQ(ReadFileBytes(FProgram + QStringLiteral("YolPE_ora")), QByteArray("nieuwe printer"));
    EXPECT_FALSE(QFileInfo::exists(FProgram + QStringLiteral("ordiv_ora.exe")));
    EXPECT_FALSE(QFileInfo::exists(FProgram + QStringLiteral("ROBOEX32.DLL")));
    EXPECT_FALSE(QFileInfo::exists(FProgram + QStringLiteral("docupdate")));
    QStringList models = QDir(FModels).entryList(QDir::Files);
    models.sort();
    EXPECT_EQ(models, (QStringList{QStringLiteral("eigen.mdl"), QStringLiteral("nieuw.mdl"),
                                   QStringLiteral("nieuw.mdlis")}));
    // No temporary file is left.
    EXPECT_FALSE(DumpFolder(FProgram).contains(QStringLiteral(".jovupdate-nieuw")));

    // The script's statements (number -1) are in the log file only.
    Log().Flush();
    // Read only after the flush, since log lines may still be waiting to be written.
    const QString logFile = QString::fromUtf8(ReadFileBytes(FProgram + QStringLiteral("JOV_UPDATE.txt")));
    EXPECT_TRUE(logFile.contains(QStringLiteral("Script : update instelling set waarde = 'Café'")));
    EXPECT_TRUE(logFile.contains(QStringLiteral("Program started")));
    EXPECT_TRUE(logFile.contains(QStringLiteral("Update geinstalleerd")));

    ASSERT_TRUE(SaveFormAsPng(form, FFixture->Test().TempPath() + QStringLiteral("/JovUpdate_Ora.png")));
    // With this variable set, the picture is also saved in a folder that outlives the test's
    // temporary one.
    if (qEnvironmentVariableIsSet("JOVIK_TEST_PNG_DIR"))
        SaveFormAsPng(form,
                      qEnvironmentVariable("JOVIK_TEST_PNG_DIR") + QStringLiteral("/JovUpdate_Ora.png"));
}

TEST_P(UpdateWindow, RefusalIsShownAndTheWindowStaysUsable)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    // The low minversion rules out a refusal over the tool's version, so that only 4.8 against 4.7
    // remains.
    WritePackage(QStringLiteral("pakket"),
                 QStringLiteral("beschrijving=Update 4.9\noldversion=4.8\nnewversion=4.9\nminversion=1.0\n"
                                "script=update.sql\n"),
                 QStringLiteral("\n"));
    SetVersion(QStringLiteral("4.7"));
    TfrmMain form(*FModules);
    form.show();
    auto* list = Child<QListWidget>(form, QStringLiteral("lbxUpdates"));
    QSignalSpy finished(&form, &TfrmMain::RunFinished);
    Db().RollbackRetaining();
    // A double click starts the update.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    // RunFinished also comes after a refusal, which is what lets the window accept input again.
    ASSERT_TRUE(finished.wait(60000));
    ASSERT_EQ(FUi->Messages().size(), 1);
    EXPECT_EQ(FUi->Messages()[0],
              QStringLiteral("Sorry, deze update is bedoeld voor '4.8', de database is nu versie '4.7'"));
    // Selecting the row once more must enable the button, so the user can try again without
    // restarting the tool.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_TRUE(Child<QPushButton>(form, QStringLiteral("cmdUpdate"))->isEnabled());
}

TEST(UpdateWindowLines, ProgressLinesByNumber)
{
    // No database is opened here: the window only needs modules with a program folder, and an
    // empty one will do.
    TUpdateModules modules;
    QTemporaryDir dir;
    modules.Updates.SetProgramDir(dir.path());
    TfrmMain form(modules);
    auto* memo = form.findChild<QPlainTextEdit*>(QStringLiteral("memLogMelding"));
    ASSERT_TRUE(memo);
    const struct {
        const char* Text;
        int Number;
        const char* Memo;
    } steps[] = {
        {"Opening DB", 0, "Opening DB\n\n"},
        {"een", 1, "Opening DB\neen\n"},
        {"twee", 2, "Opening DB\neen\ntwee"},
        {"alleen in het log", -1, "Opening DB\neen\ntwee"},
        {"drie", 5, "Opening DB\neen\ndrie"},
        {"vier", 1, "Opening DB\nvier\ndrie"},
        {"Update uitgevoerd", 0, "Update uitgevoerd\n\n"},
    };
    for (const auto& s : steps) {
        form.ShowProgressLine(QString::fromLatin1(s.Text), s.Number);
        EXPECT_EQ(memo->toPlainText().toStdString(), s.Memo) << s.Text;
    }
    // The cursor stands at the start again, which keeps the first line in view.
    EXPECT_EQ(memo->textCursor().position(), 0);
}

TEST(UpdateWindowLines, AreaPickerAnswersTheChosenRow)
{
    TfrmSelectGebied picker;
    EXPECT_EQ(picker.windowTitle(),
              QStringLiteral("Selecteer het juiste gebied voor de verschillende huisstijlen"));
    // Has to be set before KiesGebied is called, because that call does not return until the
    // dialog is closed.
    OnNextModal([](QWidget& dialog) {
        auto* grid = Child<QTableWidget>(dialog, QStringLiteral("grdGebieden"));
        // Rows count from 0, so this is the second area, "Noord" with number 2. A picker that
        // simply answered its first row would give "Centrum".
        grid->selectRow(1);
        if (qEnvironmentVariableIsSet("JOVIK_TEST_PNG_DIR"))
            SaveFormAsPng(dialog, qEnvironmentVariable("JOVIK_TEST_PNG_DIR") +
                                      QStringLiteral("/TfrmSelectGebied.png"));
        QTest::mouseClick(Child<QPushButton>(dialog, QStringLiteral("btnOK")), Qt::LeftButton);
    });
    jovupdate::TGebiedRij chosen;
    ASSERT_TRUE(picker.KiesGebied({{1, QStringLiteral("Centrum")}, {2, QStringLiteral("Noord")}}, chosen));
    EXPECT_EQ(chosen.GebiedID, 2);
    EXPECT_EQ(chosen.Beschrijving, QStringLiteral("Noord"));
}

// Only the UpdateWindow tests run per backend; the UpdateWindowLines tests use no database and run
// once.
INSTANTIATE_TEST_SUITE_P(Backends, UpdateWindow, ::testing::ValuesIn(AllBackends()), BackendNamePrinter());

} // namespace
