// The main road on the demo, headless, through the program's own start-up: the demo made in a
// temporary folder with the real print engine beside the program, the officer's login typed into
// the dialog, the tray Aanvraag, the company opened from its list, and the workflow walked to its
// end by typing and clicking: the receipt letter and the decision letter each a line in that
// window's own documents list, the permit recorded and the process back on its start edge.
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
#include "desk/main/start/uStartJovikOra.h"
#include "desk/main/uBedrijfStappenFinish.h"
#include "desk/main/uStapDocumenten.h"
#include "desk/subjects/uBedrijf.h"
#include "domain/dmData.h"
#include "printengine/uTekstproductie.h"
#include "tests/support/ScreenSupport.h"
#include "tools/demodata/uDemoData.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {

using namespace testsupport;

// Puts a list on one line for a failure message, items parted by a bar; an empty list gives an
// empty text.
QString Joined(const QStringList& L)
{
    return L.join(u'|');
}

// Googletest makes a new fixture object for each test, so every test has its own temporary folder,
// demo database, message recorder and list of opened files. What outlives the object is
// process-wide: the interaction, the document opener, the database connection, the log and one
// environment variable. TearDown resets those by hand, so anything new that SetUp or a start-up
// installs globally needs its counterpart there.
class DemoMainRoadTest : public ::testing::Test {
protected:
    // A failed ASSERT in here skips the test body, but TearDown still runs, so TearDown must cope
    // with a half-finished set-up.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // The tests close windows themselves; with Qt's default, closing the last visible one
        // would ask the application to quit in the middle of a run.
        QApplication::setQuitOnLastWindowClosed(false);
        // Has to be in place before the program starts: Options tells the start-up not to install
        // its own interaction, and ExpectNoBox reads the boxes from this object.
        SetUserInteraction(FHeadless);
        TDemoOptions o;
        o.DatabaseFile = FDir.filePath(QStringLiteral("jovik.db"));
        o.ModelFolder = QStringLiteral(JOVIK_DEMO_MODELS);
        // The JOVIK_DEMO macros must be string literals, since the compiler joins them to the
        // literal that follows.
        o.TemplateFolder = QStringLiteral(JOVIK_DEMO_SOURCE "/sjablonen");
        o.WorkflowScript = QStringLiteral(JOVIK_DEMO_SOURCE "/workflow.sql");
        // The result is kept, because the ini below takes its database path, and the tests take
        // the logins and the demo folder from it.
        FDemo = MakeDemoDatabase(o);
        // The program's folder with its print engine beside it, as run-demo.sh lays it out.
        ASSERT_TRUE(QDir().mkpath(FDir.filePath(QStringLiteral("bin"))));
        // QFile::copy creates no folders, so bin has to exist by now.
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(YOLPE_ORA_PATH), FDir.filePath(QStringLiteral("bin/YolPE_ora"))));
        // The file is closed when SetUp returns, so its text is on disk before a test body starts
        // the program that reads it.
        QFile ini(FDir.filePath(QStringLiteral("bin/jovik_ora.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("filename=%1\n").arg(FDemo.DatabaseFile).toUtf8());
        // The print engine answers its own boxes and opens nothing on this headless machine.
        qputenv("JOVIK_UNATTENDED", "1");
        // Opening a document from the list: recorded instead of handed to the desktop.
        TmodDataParent::SetDocumentOpener([this](void*, const QString& File) {
            // The installed function holds a pointer to this fixture, which is why TearDown
            // replaces it before the fixture goes.
            FGeopend << File;
            return true;
        });
    }
    // Undoes the global settings while the members still exist. The temporary folder disappears
    // only afterwards, with the fixture object, so the database is closed before its file is
    // removed.
    void TearDown() override
    {
        // The window goes first, while the connection and the interaction it was started with are
        // still there. Left to the destructor, it would outlive both.
        FMain.reset();
        TmodDataParent::SetDocumentOpener({});
        SetStapTekstProductieMaker({});
        qunsetenv("JOVIK_UNATTENDED");
        // A test that never logged in, or a set-up that stopped early, may have no connection to
        // close.
        if (YolDatabase().Connected())
            YolDatabase().DisConnect();
        Log().SetLogTypes({});
        // A fresh object takes over, so nothing that runs after this test records into FHeadless,
        // and a headless interaction stays installed between tests.
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
    }
    // The options a test's start needs, then the program's own preparation.
    TStartOptions Options()
    {
        TStartOptions o;
        o.IniFile = FDir.filePath(QStringLiteral("bin/jovik_ora.ini"));
        o.ProgramDir = FDir.filePath(QStringLiteral("bin"));
        o.AppDataDir = FDir.filePath(QStringLiteral("appdata"));
        // The arguments of this process belong to the test executable, not to the program being
        // started.
        o.UseProgramArguments = false;
        // Keeps the FHeadless that SetUp installed; otherwise ExpectNoBox would be looking at an
        // object that receives no boxes.
        o.InstallUserInteraction = false;
        o.ProcesEigenaar = QStringLiteral("iemand-anders");
        // Comes last so that it sees all the fields above, and what it puts into the options, such
        // as the services, goes back to the caller. Each call of Options therefore prepares the
        // program once more, which the start-up test uses on purpose.
        PrepareJovikOra(o);
        return o;
    }
    // Types the login into the dialog as a user does.
    void StartAs(const QString& Login, const QString& Password)
    {
        // Registered before the start, because the login dialog is modal: StartJovikOra does not
        // return until someone has answered it.
        OnNextModal([Login, Password](QWidget& d) {
            QComboBox* naam = Child<QComboBox>(d, QStringLiteral("txtNaam"));
            naam->setFocus();
            // Typing adds to what is already in the box. With a name filled in beforehand,
            // "ingrid" and "vera" would become one wrong login.
            naam->lineEdit()->clear();
            QTest::keyClicks(naam->lineEdit(), Login);
            QTest::keyClicks(Child<QLineEdit>(d, QStringLiteral("txtWachtwoord")), Password);
            QTest::mouseClick(Child<QPushButton>(d, QStringLiteral("cmdOK")), Qt::LeftButton);
        });
        // Options runs first, as the argument, so the preparation is done before the start. The
        // result can be null, hence the test below it and the ASSERT on FMain that callers do
        // before using the window.
        FMain = StartJovikOra(Options());
        if (FMain)
            InstallJovikOra(*FMain);
    }
    // A box the test did not expect fails it with its text.
    void ExpectNoBox(const char* Where)
    {
        EXPECT_TRUE(FHeadless->Messages().isEmpty())
            << Where << ": " << FHeadless->Messages().join(u'\n').toStdString();
        // Emptied after each check, so a box is reported at the stage where it appeared and not
        // again at every later one.
        FHeadless->ClearMessages();
    }
    // Dereferences without a check: call it only after StartAs has given a main window.
    QTreeWidget& Lijst() { return *Child<QTreeWidget>(*FMain, QStringLiteral("lstvBak")); }
    QStringList Namen()
    {
        QStringList namen;
        for (int i = 0; i < Lijst().topLevelItemCount(); ++i)
            namen << Lijst().topLevelItem(i)->text(0);
        // Sorted the same way as in Strings, so the screen and a query can be compared whatever
        // order each of them uses.
        namen.sort();
        return namen;
    }
    // Gives the first column of every row as text; further columns are ignored.
    QStringList Strings(const QString& Sql)
    {
        // The query helpers all refresh before reading, since they are called right after the
        // program has been writing.
        YolDatabase().Refresh();
        QStringList l;
        TQueryHandle q = YolDatabase().OpenQuery(Sql);
        for (; !q->Eof(); q->Next())
            l << q->Value(0).toString();
        // The order is that of text, not of numbers: "10" comes before "2". An expected list with
        // more than one item must be written in that order.
        l.sort();
        return l;
    }
    // Gives the lowest lock value over all processes of the company: 3 and -1 together give -1, so
    // 3 comes back only when no process has a lower value. The road test expects 3 while vera has
    // the window open and -1 once it is closed.
    int LockedBy(const QString& Naam)
    {
        YolDatabase().Refresh();
        // The fallback -999 is a value no test expects, so a company that is not found cannot pass
        // as locked or free.
        return YolDatabase().GetInteger(
            QStringLiteral(
                "SELECT MIN(p.LOCKED_BY) FROM PROCES p JOIN SUBJECT s ON s.SUBJECTID = p.SUBJECTNR "
                "WHERE s.NAAM = :n"),
            {{QStringLiteral("n"), Naam}}, -999);
    }
    int Int(const QString& Sql)
    {
        YolDatabase().Refresh();
        // Same fallback as in LockedBy: it differs from every count expected here.
        return YolDatabase().GetInteger(Sql, -999);
    }
    // Finds the company in the list and opens it with a double click, as a user does.
    void OpenFromList(const QString& Naam)
    {
        // Takes the first row whose first column is exactly the name.
        QTreeWidgetItem* row = nullptr;
        for (int i = 0; i < Lijst().topLevelItemCount() && !row; ++i)
            if (Lijst().topLevelItem(i)->text(0) == Naam)
                row = Lijst().topLevelItem(i);
        // An ASSERT leaves only this helper, not the test. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop there as well.
        ASSERT_TRUE(row) << Naam.toStdString() << " in " << Joined(Namen()).toStdString();
        // A row outside the visible part has a rectangle outside the viewport, and the clicks
        // would miss it.
        Lijst().scrollToItem(row);
        const QPoint at = Lijst().visualItemRect(row).center();
        // The events go to the viewport because it is the widget that receives the mouse in an
        // item view, and visualItemRect is in its coordinates.
        QTest::mouseClick(Lijst().viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(Lijst().viewport(), Qt::LeftButton, {}, at);
    }
    // Returns null when no label has this edge, which ClickStep uses as its waiting condition. The
    // label is looked up again at each use instead of being kept across steps.
    TLabelExtra* StepLabel(TsfmBedrijfStappen& Frame, int Edge)
    {
        for (TLabelExtra* l : Frame.StepLabels(1))
            if (l->EdgeID() == Edge)
                return l;
        return nullptr;
    }
    // Clicks the step label of the edge once the overview offers it.
    void ClickStep(TsfmBedrijfStappen& Frame, int Edge)
    {
        // Handles events while it waits, five seconds by default, so the overview can build its
        // labels in the meantime.
        ASSERT_TRUE(QTest::qWaitFor([&] { return StepLabel(Frame, Edge) != nullptr; }))
            << "no step on edge " << Edge;
        QTest::mouseClick(StepLabel(Frame, Edge), Qt::LeftButton);
        // A refused step shows up here, together with the boxes it raised, and not later as a
        // missing input field. Once this has passed, Screen may be used.
        ASSERT_TRUE(Frame.EngineRunning()) << FHeadless->Messages().join(u'\n').toStdString();
    }
    // Needs a running step, since neither the scroll area nor its widget is checked for null. Ask
    // for it anew at each step: the fields found in it belong to the question on screen at that
    // moment.
    QWidget& Screen(TsfmBedrijfStappen& Frame)
    {
        return *Frame.findChild<QScrollArea*>(QStringLiteral("boxMotorScreen"))->widget();
    }
    // Only clicks and does not wait; the caller waits until the engine has stopped.
    void Volgende(TsfmBedrijfStappen& Frame)
    {
        QTest::mouseClick(Child<QPushButton>(Frame, QStringLiteral("cmdVolgende")), Qt::LeftButton);
    }
    // Shows the dossier's documents page through its tree and waits for the document's line.
    QTreeWidgetItem* DocumentLine(TfrmBedrijf& Window, const QString& Pad)
    {
        QTreeWidget& tree = Window.Dossier().Tree();
        for (QTreeWidgetItemIterator it(&tree); *it; ++it)
            if ((*it)->text(0) == QLatin1String("Documenten")) {
                tree.scrollToItem(*it);
                QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(*it).center());
            }
        // These are EXPECTs because an ASSERT needs a function returning void. The list is
        // therefore tested again by hand below, before it is used.
        EXPECT_EQ(Window.Dossier().ActivePage(), 2);
        auto* lijst = Window.findChild<TsfmDocumentenLijst*>(QStringLiteral("sfmDocumentenLijst1"));
        EXPECT_TRUE(lijst);
        if (!lijst)
            return nullptr;
        auto* rows = lijst->findChild<QTreeWidget*>(QStringLiteral("lstvDocumenten"));
        QTreeWidgetItem* line = nullptr;
        // The list may fill after the page is shown, so its rows are searched again until the path
        // turns up or ten seconds have passed.
        const bool found = QTest::qWaitFor(
            [&] {
                // Compares the stored path and not the visible text. A row for which DocumentOf
                // gives null is passed over.
                for (int i = 0; i < rows->topLevelItemCount() && !line; ++i)
                    if (const TYolDocument* d = lijst->DocumentOf(rows->topLevelItem(i));
                        d && d->Pad() == Pad)
                        line = rows->topLevelItem(i);
                return line != nullptr;
            },
            10000);
        return found ? line : nullptr;
    }
    // Opens the document of a line with a double click, as the list's hint says.
    void OpenLine(TfrmBedrijf& Window, QTreeWidgetItem* Line)
    {
        // The line must come from a DocumentLine call made just before, so that it is still in the
        // list and its page is on screen.
        auto* rows = Window.findChild<QTreeWidget*>(QStringLiteral("lstvDocumenten"));
        rows->scrollToItem(Line);
        const QPoint at = rows->visualItemRect(Line).center();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, at);
    }
    QString Letter(int Subject, const QString& Naam)
    {
        // The highest DOCUMENTID comes first, so with several letters of one name the newest
        // counts. The path is relative to the company's folder; the road test puts GetSubjectPath
        // in front to read the file.
        YolDatabase().Refresh();
        return YolDatabase().GetText(
            QStringLiteral(
                "SELECT PAD FROM DOCUMENT WHERE SUBJECTNR = %1 AND NAAM = :n ORDER BY DOCUMENTID DESC")
                .arg(Subject),
            {{QStringLiteral("n"), Naam}});
    }
    static QString PngFolder()
    {
        // Lies under the working directory and not in FDir, so the pictures remain after the test.
        // An existing folder is no problem for mkpath, so each caller may ask again.
        const QString folder = QDir::currentPath() + QStringLiteral("/demo-png");
        QDir().mkpath(folder);
        return folder;
    }

    // Declared first and so destroyed last: the folder is removed after the other members are
    // gone.
    QTemporaryDir FDir;
    // Shared with the global interaction, so both see the same messages.
    std::shared_ptr<THeadlessUserInteraction> FHeadless = std::make_shared<THeadlessUserInteraction>();
    TDemoResult FDemo;
    // Null until StartAs succeeds.
    std::unique_ptr<TfrmMain> FMain;
    // The paths handed to the opener, oldest first.
    QStringList FGeopend;
};

// One continuous walk: edge 2 is the receipt, 3 the assessment, 4 the decision, and then the
// process stands on edge 1 again. Each part relies on the state the one before it left, so ASSERT
// guards what the next part needs and EXPECT the rest.
TEST_F(DemoMainRoadTest, TheOfficerWalksTheWorkflowToTheDecisionAndThePermit)
{
    StartAs(QStringLiteral("vera"), QStringLiteral("vergunning-demo"));
    ASSERT_TRUE(FMain);
    ASSERT_FALSE(FMain->Closing()) << FHeadless->Messages().join(u'\n').toStdString();
    ASSERT_TRUE(FMain->isVisible());
    QToolButton* aanvraag = Child<QToolButton>(*FMain, QStringLiteral("cmdAanvraag"));
    ASSERT_TRUE(aanvraag);
    QTest::mouseClick(aanvraag, Qt::LeftButton);
    EXPECT_TRUE(aanvraag->isChecked());
    // The tray lists exactly the companies with a state on its edges in one of vera's processes.
    const QString inBak = QStringLiteral(
        "SELECT DISTINCT s.NAAM FROM SUBJECT s JOIN PROCES p ON p.SUBJECTNR = s.SUBJECTID "
        "JOIN STATE st ON st.PROCESNR = p.PROCESID WHERE st.EXECUTED IS NULL AND "
        "st.EDGENR IN (SELECT EDGENR FROM EDGESTATELIST WHERE STATELISTNR = 1) AND p.GEBRUIKERNR = 3 "
        "AND (s.DELETED IS NULL OR s.DELETED <> 1)");
    EXPECT_EQ(Namen(), Strings(inBak));
    // Two empty lists would also have been equal above.
    EXPECT_FALSE(Namen().isEmpty());
    EXPECT_TRUE(SaveFormAsPng(*FMain, PngFolder() + QStringLiteral("/main-window.png")));
    ExpectNoBox("start");

    const QString linde = QStringLiteral("Restaurant De Linde");
    ASSERT_NO_FATAL_FAILURE(OpenFromList(linde));
    ASSERT_EQ(FMain->BedrijfFormList().size(), 1u) << FHeadless->Messages().join(u'\n').toStdString();
    auto* window = qobject_cast<TfrmBedrijf*>(FMain->BedrijfFormList().front());
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->windowTitle().contains(linde)) << window->windowTitle().toStdString();
    EXPECT_EQ(LockedBy(linde), 3); // vera
    const int subject =
        Int(QStringLiteral("SELECT SUBJECTID FROM SUBJECT WHERE NAAM = 'Restaurant De Linde'"));
    // This process number is the key for the later checks on STATE, so they look at this one
    // process and not at others the company may have.
    const int proces =
        Int(QStringLiteral("SELECT PROCESID FROM PROCES WHERE SUBJECTNR = %1 AND PRODUKTTYPENR = 1")
                .arg(subject));
    auto* frame = window->findChild<TsfmBedrijfStappen*>();
    ASSERT_TRUE(frame);
    ExpectNoBox("opening");

    // The receipt: the company read through yolcomm, two answers typed, the letter made.
    ASSERT_NO_FATAL_FAILURE(ClickStep(*frame, 2));
    QStringList labels;
    for (QLabel* l : Screen(*frame).findChildren<QLabel*>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Ontvangstbevestiging voor Restaurant De Linde")))
        << Joined(labels).toStdString();
    const QList<QLineEdit*> edits = Screen(*frame).findChildren<QLineEdit*>();
    // The exact count makes the two index accesses below valid.
    ASSERT_EQ(edits.size(), 2);
    const QString stukken = QStringLiteral("aanvraagformulier en plattegrond");
    const QString opmerking = QStringLiteral("Wij nemen binnen twee weken contact met u op.");
    QTest::keyClicks(edits[0], stukken);
    QTest::keyClicks(edits[1], opmerking);
    EXPECT_TRUE(SaveFormAsPng(*window, PngFolder() + QStringLiteral("/subject-question.png")));
    Volgende(*frame);
    // The click can return before the step is finished; the letter is looked up only after the
    // engine has stopped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->EngineRunning(); }));
    ExpectNoBox("receipt");
    const QString ontvangst = Letter(subject, QStringLiteral("ontvangstbevestiging"));
    ASSERT_FALSE(ontvangst.isEmpty());
    {
        const QString brief = FMain->modData().GetSubjectPath(subject) + ontvangst;
        QFile letter(brief);
        ASSERT_TRUE(letter.open(QIODevice::ReadOnly)) << brief.toStdString();
        // The letter is read as Windows-1252 bytes, and each part is put through RtfValue first,
        // so the search uses the form in which the text stands in RTF.
        const QString text = Win1252Decode(letter.readAll());
        for (const QString& part : {linde, stukken, opmerking})
            EXPECT_TRUE(text.contains(RtfValue(part))) << part.toStdString();
        // Dutch for "wrong value found in tag": in a letter it would stand where a value should
        // have been filled in.
        EXPECT_FALSE(text.contains(QStringLiteral("onjuiste waarde gevonden in tag!")));
    }
    // Its line in this window's documents list, opened from there.
    QTreeWidgetItem* line = DocumentLine(*window, ontvangst);
    ASSERT_TRUE(line) << ontvangst.toStdString();
    OpenLine(*window, line);
    // Exactly one, so the click and the double click together open the document once.
    ASSERT_EQ(FGeopend.size(), 1) << FHeadless->Messages().join(u'\n').toStdString();
    // The opener receives a full path while the database holds the relative one, so only the end
    // is compared.
    EXPECT_TRUE(FGeopend.front().endsWith(ontvangst)) << FGeopend.front().toStdString();
    EXPECT_TRUE(SaveFormAsPng(*window, PngFolder() + QStringLiteral("/company-documents.png")));
    ExpectNoBox("documents list");
    // The overview's count and the list agree.
    window->Dossier().ShowPage(1);
    EXPECT_EQ(Child<QLabel>(*window, QStringLiteral("txtOverzichtDocumenten"))->text(),
              QString::number(
                  Int(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE SUBJECTNR = %1").arg(subject))));

    // The assessment: the surface typed, the manager's presence ticked.
    ASSERT_NO_FATAL_FAILURE(ClickStep(*frame, 3));
    // Spin boxes are tried first because each contains a line edit of its own, which the search
    // for QLineEdit finds too. Only without a spin box is the first line edit the field itself.
    QList<QAbstractSpinBox*> getallen = Screen(*frame).findChildren<QAbstractSpinBox*>();
    QList<QLineEdit*> velden = Screen(*frame).findChildren<QLineEdit*>();
    if (!getallen.isEmpty()) {
        getallen.front()->setFocus();
        QTest::keyClicks(getallen.front(), QStringLiteral("85"));
    } else {
        ASSERT_FALSE(velden.isEmpty());
        QTest::keyClicks(velden.front(), QStringLiteral("85"));
    }
    const QList<QCheckBox*> vinkjes = Screen(*frame).findChildren<QCheckBox*>();
    ASSERT_FALSE(vinkjes.isEmpty());
    QTest::mouseClick(vinkjes.front(), Qt::LeftButton);
    // Shows that the click landed on the box; a click beside it would leave the answer at no
    // without any error.
    EXPECT_TRUE(vinkjes.front()->isChecked());
    EXPECT_TRUE(SaveFormAsPng(*window, PngFolder() + QStringLiteral("/assessment-question.png")));
    Volgende(*frame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->EngineRunning(); }));
    ExpectNoBox("assessment");
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM STATE WHERE PROCESNR = %1 AND EDGENR = 4").arg(proces)), 1);

    // The decision: the motivation typed, the grant letter made, the permit written.
    ASSERT_NO_FATAL_FAILURE(ClickStep(*frame, 4));
    const QList<QPlainTextEdit*> memos = Screen(*frame).findChildren<QPlainTextEdit*>();
    ASSERT_FALSE(memos.isEmpty());
    QTest::keyClicks(memos.front(), QStringLiteral("De aanvraag voldoet aan de eisen."));
    EXPECT_TRUE(SaveFormAsPng(*window, PngFolder() + QStringLiteral("/decision-question.png")));
    // The decision may take more than one screen, so the button is clicked as long as the engine
    // runs. The limit of five turns a step that never ends into a failed wait below instead of an
    // endless loop.
    for (int i = 0; i < 5 && frame->EngineRunning(); ++i)
        Volgende(*frame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->EngineRunning(); }));
    ExpectNoBox("decision");
    // The process is done and back on its start edge: a new cycle.
    EXPECT_EQ(Strings(QStringLiteral("SELECT EDGENR FROM STATE WHERE PROCESNR = %1").arg(proces)),
              QStringList{QStringLiteral("1")});
    {
        // A second connection to the same file sees only what the program has committed. It needs
        // its own name, since adding one without a name would replace Qt's default connection.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ander"));
        other.setDatabaseName(FDir.filePath(QStringLiteral("jovik.db")));
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT EDGENR FROM STATE WHERE PROCESNR = %1").arg(proces)));
        QStringList seen;
        while (q.next())
            seen << q.value(0).toString();
        EXPECT_EQ(seen, QStringList{QStringLiteral("1")}) << "as another workstation sees it";
    }
    // The permit with the decision's dates.
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM VERGUNNING WHERE SUBJECTNR = %1 AND PRODUKTTYPENR = 1 AND "
                           "VERLENINGDATUM IS NOT NULL AND GELDIGHEIDSDATUM IS NOT NULL")
                .arg(subject)),
        1);
    const QString verlening = Letter(subject, QStringLiteral("verlening"));
    ASSERT_FALSE(verlening.isEmpty());
    // Looked up anew, because the row found earlier need not have survived the list being filled
    // again.
    line = DocumentLine(*window, verlening);
    ASSERT_TRUE(line) << verlening.toStdString();
    OpenLine(*window, line);
    // Counts the receipt opened earlier as well, so the last entry is the decision letter.
    ASSERT_EQ(FGeopend.size(), 2);
    EXPECT_TRUE(FGeopend.back().endsWith(verlening)) << FGeopend.back().toStdString();
    // Both letters stand in the list, and in the overview's count.
    EXPECT_EQ(Strings(QStringLiteral("SELECT PAD FROM DOCUMENT WHERE SUBJECTNR = %1").arg(subject)),
              (QStringList{ontvangst, verlening}));
    EXPECT_TRUE(DocumentLine(*window, ontvangst)) << ontvangst.toStdString();
    EXPECT_TRUE(SaveFormAsPng(*window, PngFolder() + QStringLiteral("/decision-end.png")));
    ExpectNoBox("decision letter");
    QStringList jobs;
    // Searches the demo folder with all its subfolders; a single .prn file there fails the test
    // and is named in the message.
    for (QDirIterator it(FDemo.DemoFolder, {QStringLiteral("*.prn")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        jobs << it.next();
    EXPECT_TRUE(jobs.isEmpty()) << Joined(jobs).toStdString();

    window->close();
    // Lets the work that closing has put in the event queue finish before the lock is read.
    QApplication::processEvents();
    EXPECT_EQ(LockedBy(linde), -1);
    ExpectNoBox("closing");
}

// Opening the company is allowed to this user, starting a step is not. The refusal is checked
// three ways: on the label's state, on its hint and by really clicking it.
TEST_F(DemoMainRoadTest, TheViewOnlyUserOpensACompanyButIsRefusedAStep)
{
    // Points into FDemo.Logins, which stays unchanged during the test. Taking the password from
    // there keeps it equal to what the demo was made with.
    const TDemoLogin* inkijker = nullptr;
    for (const TDemoLogin& l : FDemo.Logins)
        if (l.Login == u"ingrid")
            inkijker = &l;
    ASSERT_TRUE(inkijker);
    StartAs(inkijker->Login, inkijker->Password);
    ASSERT_TRUE(FMain);
    ASSERT_FALSE(FMain->Closing()) << FHeadless->Messages().join(u'\n').toStdString();
    QTest::mouseClick(Child<QToolButton>(*FMain, QStringLiteral("cmdAanvraag")), Qt::LeftButton);
    ASSERT_FALSE(Namen().isEmpty());
    const QString linde = QStringLiteral("Restaurant De Linde");
    ASSERT_NO_FATAL_FAILURE(OpenFromList(linde));
    ASSERT_EQ(FMain->BedrijfFormList().size(), 1u) << FHeadless->Messages().join(u'\n').toStdString();
    auto* window = qobject_cast<TfrmBedrijf*>(FMain->BedrijfFormList().front());
    ASSERT_TRUE(window);
    auto* frame = window->findChild<TsfmBedrijfStappen*>();
    ASSERT_TRUE(frame);
    // Waits for the label to exist, whether enabled or not: a refused step is still shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return StepLabel(*frame, 2) != nullptr; }));
    TLabelExtra* stap = StepLabel(*frame, 2);
    // Either sign of refusal is enough: a disabled label, or one that cannot execute.
    EXPECT_FALSE(stap->isEnabled() && stap->CanExecute());
    EXPECT_TRUE(stap->toolTip().startsWith(QStringLiteral("U bent niet bevoegd deze stap uit te voeren")))
        << stap->toolTip().toStdString();
    QTest::mouseClick(stap, Qt::LeftButton);
    EXPECT_FALSE(frame->EngineRunning());
    window->close();
    QApplication::processEvents();
    ExpectNoBox("view only");
}

// The step's letter forms (with DoSave), "rtf2pdf:" and the EDOCS assignment come from the
// one start-up, not from a test; a second start-up in one process stacks nothing.
TEST_F(DemoMainRoadTest, TheStartUpInstallsTheStepsDocumentsAndCouplings)
{
    const TStartOptions eerste = Options();
    EXPECT_TRUE(dynamic_cast<TTekstProduktieSchermen*>(eerste.Services.Schermen.get()));
    // The plain address is kept to compare with after the second preparation. If that one wrapped
    // or replaced the object, the address would differ.
    auto* edocs = dynamic_cast<TEDocsStappenKoppelingen*>(GetStappenKoppelingen().get());
    ASSERT_TRUE(edocs);
    Options();
    EXPECT_EQ(GetStappenKoppelingen().get(), edocs);
}

// Runs all logins within one fixture, so the end of each round has to do what TearDown otherwise
// does between tests.
TEST_F(DemoMainRoadTest, EveryPrintedLoginStartsTheMainWindow)
{
    for (const TDemoLogin& l : FDemo.Logins) {
        if (l.Password == u"-" || l.Login == u"vera")
            continue; // the service user cannot log in; the officer has the test above
        SCOPED_TRACE(l.Login.toStdString());
        StartAs(l.Login, l.Password);
        // Ends the whole loop, so logins after a failed one are not tried; the trace above names
        // the login concerned.
        ASSERT_TRUE(FMain);
        EXPECT_FALSE(FMain->Closing()) << FHeadless->Messages().join(u'\n').toStdString();
        EXPECT_TRUE(FMain->isVisible());
        // Same order as in TearDown, window before connection, so the next login starts with
        // neither.
        FMain.reset();
        if (YolDatabase().Connected())
            YolDatabase().DisConnect();
        // Boxes are dropped unchecked here; clearing them keeps one login's messages out of the
        // next one's failure text.
        FHeadless->ClearMessages();
    }
}

} // namespace
