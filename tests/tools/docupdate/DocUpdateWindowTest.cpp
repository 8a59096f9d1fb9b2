// The document updater's window under the offscreen platform on both backends: "Start"
// clicked on a document folder of .rtf, .txt, .docx and .doc letters with two update files,
// a failing action that the next run does, a start with nothing to do, and a picture of
// the window.
#include "common/controls/uFormUtil.h"
#include "tests/support/ScreenSupport.h"
#include "tests/tools/docupdate/DocUpdateTestSupport.h"

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace docupdatetest;

namespace {

// Adds two process-wide settings to the base fixture, the quit behaviour of QApplication and
// logging to file, and puts the log back before the base class tears down. The tests run once for
// each backend and use the window as a user does, by its buttons and messages.
class DocUpdateWindow : public DocUpdateFixture {
protected:
    void SetUp() override
    {
        // The tests close their own windows. By default Qt quits the application when the last
        // window closes, and a quit also ends running event loops, such as the one inside
        // QSignalSpy::wait.
        DocUpdateFixture::SetUp();
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override
    {
        // Flush while logging to file is still on, so that waiting lines reach the file, and
        // switch it off before the base class tears down.
        Log().Flush();
        Log().SetLogToFile(false);
        DocUpdateFixture::TearDown();
    }
};

// The bold group ends between "heer" and "Jansen", so a search for "heer Jansen" has to match
// across a closing brace and a change of formatting.
const char* BriefRtf =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Geachte {\\b heer} Jansen,\\par Met vriendelijke "
    "groet}";

TEST_P(DocUpdateWindow, StartBringsEveryLetterUpToDate)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    TLibreOffice office;
    try {
        // Called only for its exception: without LibreOffice the .doc letter can be neither made
        // nor read back, so the test is skipped before it writes any file.
        office.ProgramPath();
    } catch (const ELibreOfficeError& e) {
        GTEST_SKIP() << e.Message().toStdString();
    }
    WriteText(FDocs + QStringLiteral("brief.rtf"), QString::fromLatin1(BriefRtf));
    WriteText(FDocs + QStringLiteral("memo.txt"), QStringLiteral("Beste klant\r\nTot ziens"));
    // The phrase "verlenen u" is split over the first two pieces, so the replacement in
    // b_vervolg.xml must match across their boundary.
    WriteDocx(FDocs + QStringLiteral("besluit.docx"),
              {QStringLiteral("Wij ver"), QStringLiteral("*lenen u"), QStringLiteral(" de vergunning.")});
    WriteText(FDocs + QStringLiteral("bron.rtf"),
              QStringLiteral("{\\rtf1\\ansi Dit is de oude tekst.\\par }"));
    // The .doc letter is made by converting an .rtf source. The source is removed afterwards, so
    // that oud.doc is the only document left with this text.
    office.ConvertTo(FDocs + QStringLiteral("bron.rtf"), FDocs + QStringLiteral("oud.doc"));
    QFile::remove(FDocs + QStringLiteral("bron.rtf"));
    WriteText(FDocs + QStringLiteral("weg.jov"), QStringLiteral("weg"));
    WriteText(FUpdate + QStringLiteral("nieuwbrief.rtf"), QStringLiteral("{\\rtf1 Nieuw}"));
    // The document folder already has a besluit.docx but no besluit.txt. The run must keep the
    // first, with its replaced text, and bring in the second.
    WriteText(FUpdate + QStringLiteral("besluit.docx"), QStringLiteral("niet nodig"));
    WriteText(FUpdate + QStringLiteral("besluit.txt"), QStringLiteral("besluit als tekst"));
    // The order matters: action 3 copies "brief" after action 2 has changed it, so brief2.rtf must
    // equal the new letter. Action 4, with its "J", asks the first question. The answer is No, so
    // "Beste" stays in the memo.
    WriteUpdate(QStringLiteral("a_basis.xml"), QStringLiteral("4.9"),
                Actie(1, QStringLiteral("nieuw"), QStringLiteral("nieuwbrief")) +
                    Actie(2, QStringLiteral("vervang"), QStringLiteral("brief"),
                          QStringLiteral("heer Jansen"), QStringLiteral("mevrouw Pietersen")) +
                    Actie(3, QStringLiteral("kopie"), QStringLiteral("brief"), QStringLiteral("brief"),
                          QStringLiteral("brief2")) +
                    Actie(4, QStringLiteral("vervang"), QStringLiteral("memo"), QStringLiteral("Beste"),
                          QStringLiteral("Hallo"), QStringLiteral("J")) +
                    Actie(5, QStringLiteral("erase"), QStringLiteral("weg")));
    // As plain text "4.10" sorts before "4.9", yet the run must end at 4.10. Action 2, with "yes",
    // asks the second question and adds its text after "Tot ziens". Action 3 removes "oude " with
    // its trailing space, so no double space is left behind.
    WriteUpdate(QStringLiteral("b_vervolg.xml"), QStringLiteral("4.10"),
                Actie(1, QStringLiteral("vervang"), QStringLiteral("besluit"), QStringLiteral("verlenen u"),
                      QStringLiteral("weigeren u")) +
                    Actie(2, QStringLiteral("extra"), QStringLiteral("memo"), QStringLiteral("Tot ziens"),
                          QStringLiteral(" en succes"), QStringLiteral("yes")) +
                    Actie(3, QStringLiteral("verwijder"), QStringLiteral("oud"), QStringLiteral("oude ")) +
                    Actie(4, QStringLiteral("controleerbestaan"), QStringLiteral("besluit")));
    // The first question is answered No, the second Yes; each looks at the statuses written so far.
    FRecorder->Answers << mrNo << mrYes;
    QStringList seen;
    // Each question adds eight entries, actions 1 to 4 of the first file and then of the second,
    // so two questions give 16. Action 5 of a_basis.xml is not sampled.
    FRecorder->OnQuestion = [&](const QString&) {
        for (const QString& file : {QStringLiteral("a_basis.xml"), QStringLiteral("b_vervolg.xml")})
            for (int n = 1; n <= 4; ++n)
                seen << Status(file, n);
    };

    jovdocupdate::TfrmMain form(*FDoc);
    // Connected before the window is shown, so that a timeout cannot be missed.
    QSignalSpy closing(&form.CloseTimer(), &QTimer::timeout);
    form.show();
    auto* list = Child<QListWidget>(form, QStringLiteral("lbxDocStatus"));
    auto* memo = Child<QPlainTextEdit>(form, QStringLiteral("memMelding"));
    auto* start = Child<QPushButton>(form, QStringLiteral("cmdStart"));
    auto* progress = Child<QProgressBar>(form, QStringLiteral("ProgressBar"));
    // Stops the test here when a control is not found, as the pointers are used without a check
    // below.
    ASSERT_TRUE(list && memo && start && progress);
    EXPECT_TRUE(form.windowTitle().startsWith(QStringLiteral("Document update ")));
    // Five actions from the first file and four from the second; the progress bar has the same
    // maximum.
    EXPECT_EQ(list->count(), 9);
    EXPECT_EQ(list->item(1)->text(),
              QStringLiteral("2: vervanging van stuk tekst in document \"brief\" (open)"));
    EXPECT_EQ(progress->maximum(), 9);
    EXPECT_TRUE(memo->toPlainText().startsWith(QStringLiteral("Dit programma is gemaakt om de gebruiker")));
    EXPECT_TRUE(SaveFormAsPng(form, QStringLiteral("docupdate-window.png")));
    EXPECT_EQ(closing.count(), 0);

    Db().RollbackRetaining();
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_FALSE(FRecorder->Has(QString(), mtError)) << FRecorder->All().toStdString();
    EXPECT_TRUE(FRecorder->Has(QStringLiteral("Alle updates zijn verwerkt"), mtInformation));
    EXPECT_TRUE(FRecorder->Has(QStringLiteral("Acties uitgevoerd"), mtInformation));
    EXPECT_EQ(progress->value(), 9);
    EXPECT_FALSE(form.isVisible());
    // The timer may already have fired during the click. Waiting is done only when it has not,
    // because wait() looks for a new signal and would time out after one that has passed.
    EXPECT_TRUE(closing.count() == 1 || closing.wait(2000));

    // Statuses written as the run went: at the first question actions 1 to 3 were done.
    ASSERT_EQ(seen.size(), 16);
    EXPECT_EQ(seen.mid(0, 4).join(u','), QStringLiteral("gesloten,gesloten,gesloten,bezig"));
    EXPECT_EQ(seen.mid(4, 4).join(u','), QStringLiteral("open,open,open,open"));
    // At the second the first file was done and removed.
    EXPECT_EQ(seen.mid(8, 4).join(u','), QStringLiteral("<weg>,<weg>,<weg>,<weg>"));
    EXPECT_EQ(seen.mid(12, 4).join(u','), QStringLiteral("gesloten,bezig,open,open"));

    const QString brief = Read(FDocs + QStringLiteral("brief.rtf"));
    // The new text stands wholly inside the bold group, although "Jansen" stood outside it: the
    // replacement takes the formatting where the match begins. The comma keeps its place after the
    // group.
    EXPECT_EQ(brief, QStringLiteral(
                         "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Geachte {\\b mevrouw Pietersen},\\par "
                         "Met vriendelijke groet}"));
    EXPECT_EQ(Read(FDocs + QStringLiteral("brief2.rtf")), brief);
    EXPECT_EQ(Read(FDocs + QStringLiteral("memo.txt")), QStringLiteral("Beste klant\r\nTot ziens en succes"));
    EXPECT_EQ(DocxText(FDocs + QStringLiteral("besluit.docx")),
              QStringLiteral("Wij weigeren u de vergunning."));
    EXPECT_EQ(DocxText(FDocs + QStringLiteral("oud.doc"), office), QStringLiteral("Dit is de tekst."));
    EXPECT_EQ(Read(FDocs + QStringLiteral("nieuwbrief.rtf")), QStringLiteral("{\\rtf1 Nieuw}"));
    EXPECT_EQ(Read(FDocs + QStringLiteral("besluit.txt")), QStringLiteral("besluit als tekst"));
    EXPECT_FALSE(QFileInfo::exists(FDocs + QStringLiteral("weg.jov")));
    // The update files and their companions are gone.
    EXPECT_TRUE(QDir(FUpdate).entryList(QDir::Files).isEmpty())
        << QDir(FUpdate).entryList().join(u' ').toStdString();
    EXPECT_EQ(DocVersie(), QStringLiteral("4.10"));
    const QString log = Read(FProgram + QStringLiteral("docupd.txt"));
    EXPECT_TRUE(log.contains(QStringLiteral("Program start"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Uitvoeren van actie vervang op document brief")));
}

TEST_P(DocUpdateWindow, AFailingActionStaysOpenForTheNextRun)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    // A known starting version tells the two runs apart: 4.8 must survive the failed run and
    // become 4.9 after the good one.
    Db().ExecuteSQLStatement(QStringLiteral("UPDATE JOVERSIE SET DOCVERSIE = '4.8'"));
    Db().CommitRetaining();
    WriteText(FDocs + QStringLiteral("brief.txt"), QStringLiteral("Geachte heer"));
    Unwritable(FDocs + QStringLiteral("brief.txt"));
    // Action 2 erases the document that action 1 cannot save. That the file is still there
    // afterwards shows that the run stopped at the failure and did not go on to the next action.
    WriteUpdate(QStringLiteral("a.xml"), QStringLiteral("4.9"),
                Actie(1, QStringLiteral("vervang"), QStringLiteral("brief"), QStringLiteral("heer"),
                      QStringLiteral("mevrouw")) +
                    Actie(2, QStringLiteral("erase"), QStringLiteral("brief")));
    jovdocupdate::TfrmMain form(*FDoc);
    form.show();
    auto* memo = Child<QPlainTextEdit>(form, QStringLiteral("memMelding"));
    auto* start = Child<QPushButton>(form, QStringLiteral("cmdStart"));
    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_TRUE(FRecorder->Has(QStringLiteral("niet opslaan"), mtError)) << FRecorder->All().toStdString();
    EXPECT_TRUE(memo->toPlainText().startsWith(QStringLiteral("Kan het document '") + FDocs +
                                               QStringLiteral("brief.txt' niet opslaan")))
        << memo->toPlainText().toStdString();
    // The memo and the message box must carry the same text.
    EXPECT_TRUE(FRecorder->Has(memo->toPlainText(), mtError));
    // The failed action goes back to "open" and does not stay at "bezig", so the next run takes it
    // up again.
    EXPECT_EQ(Status(QStringLiteral("a.xml"), 1), QStringLiteral("open"));
    EXPECT_EQ(Status(QStringLiteral("a.xml"), 2), QStringLiteral("open"));
    EXPECT_EQ(Read(FDocs + QStringLiteral("brief.txt")), QStringLiteral("Geachte heer"));
    EXPECT_EQ(DocVersie(), QStringLiteral("4.8"));
    // The window stays, unlike after a complete run, so that Start can be clicked again on the
    // same form.
    EXPECT_TRUE(form.isVisible());

    MakeUnwritable(FDocs + QStringLiteral("brief.txt"), false);
    // The error of the first run would otherwise make the check for errors below fail.
    FRecorder->Shown.clear();
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_FALSE(FRecorder->Has(QString(), mtError)) << FRecorder->All().toStdString();
    // The file is gone only if both actions ran this time, as the erase comes second.
    EXPECT_FALSE(QFileInfo::exists(FDocs + QStringLiteral("brief.txt")));
    EXPECT_FALSE(QFileInfo::exists(FUpdate + QStringLiteral("a.xml")));
    EXPECT_EQ(DocVersie(), QStringLiteral("4.9"));
}

TEST_P(DocUpdateWindow, AnUnwritableUpdateFileClosesTheWindow)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    WriteUpdate(QStringLiteral("a.xml"), QStringLiteral("4.9"),
                Actie(1, QStringLiteral("nieuw"), QStringLiteral("b")));
    Unwritable(FUpdate + QStringLiteral("a.xml"));
    jovdocupdate::TfrmMain form(*FDoc);
    QSignalSpy closing(&form.CloseTimer(), &QTimer::timeout);
    // No button is clicked in this test: the message must come from opening the window.
    form.show();
    const QString path = FUpdate + QStringLiteral("a.xml");
    EXPECT_TRUE(FRecorder->Has(QStringLiteral("Het programma mag niet schrijven op '") + path +
                                   QStringLiteral("'.\nU heeft niet voldoende rechten op het netwerk"),
                               mtError))
        << FRecorder->All().toStdString();
    EXPECT_TRUE(closing.wait(2000));
    EXPECT_FALSE(form.isVisible());
}

TEST_P(DocUpdateWindow, NothingToDoIsToldAsInformationAndTheWindowCloses)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    // The folder "docupdate" is there and empty: every update has been carried out.
    jovdocupdate::TfrmMain form(*FDoc);
    QSignalSpy closing(&form.CloseTimer(), &QTimer::timeout);
    form.show();
    // Exactly one message is expected, and the test stops here otherwise, because the lines below
    // take element 0.
    ASSERT_EQ(FRecorder->Shown.size(), 1) << FRecorder->All().toStdString();
    EXPECT_EQ(FRecorder->Shown[0].first, mtInformation) << FRecorder->All().toStdString();
    EXPECT_TRUE(FRecorder->Shown[0].second.endsWith(QStringLiteral("er zijn kennelijk geen updates?")));
    EXPECT_TRUE(closing.wait(2000));
    EXPECT_FALSE(form.isVisible());
}

// Runs each TEST_P above once for every backend in AllBackends(), with the backend's name in the
// test name.
INSTANTIATE_TEST_SUITE_P(Backends, DocUpdateWindow, ::testing::ValuesIn(AllBackends()), BackendNamePrinter());

} // namespace
