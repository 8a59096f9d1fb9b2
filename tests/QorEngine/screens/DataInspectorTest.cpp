// The data inspector and the value window on a running engine: the node list after real
// moves, rows and source of a node, sorting, and opening a value in the window or in an
// outside editor (a recording launcher stands in for the program).
#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uQorEngine.h"
#include "QorEngine/screens/fmDataInspector.h"
#include "QorEngine/screens/fmValue.h"
#include "common/UserInteraction.h"
#include "tests/QorEngine/EngineRun.h"
#include "tests/QorEngine/screens/SteppingClock.h"
#include "tests/support/ScreenSupport.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using testsupport::Child;

namespace {

// The run asks for name in applicant, fills two rows of ds, passes through person twice and stops
// in decision at the question agree. The variable later is never set, and the graph row only
// describes the rows of ds.
const char* InspectedModel = R"(model inspect;
graph main;
begin
  node applicant;
  var name;
  dataset ds: row;
  begin
    ask name;
    ds[0].r.w := 'first';
    ds[1].r.w := 'second';
    call person[0];
    call person[1];
    goto decision
  end;
  node decision;
  var agree, later;
  begin
    ask agree
  end;
end.
graph person;
begin
  node p;
  var age;
  begin
    age := 10
  end;
end.
graph row;
begin
  node r;
  var w;
  begin
    w := ''
  end;
end.
)";

// One call of the launcher as the form made it, kept so that a test can check the program, the
// arguments and the working folder.
struct TLaunch {
    QString Program;
    QStringList Arguments;
    QString WorkingFolder;
};

// Each test starts with a run that has already moved to main.decision and a visible, filled
// inspector. The helpers work through real mouse events and read the texts back from the widgets,
// so the tests check what a user would see.
class DataInspector : public ::testing::Test {
protected:
    void SetUp() override
    {
        FName = WriteModel(FDir.path(), InspectedModel);
        FRun = std::make_unique<TRun>(FDir.path(), FName);
        // The answer must be ready before the run starts, because the first node asks for name.
        // There is none for agree, which therefore stays empty.
        FRun->Screen.Answers[QStringLiteral("name")] = QStringLiteral("Jan");
        ASSERT_TRUE(FRun->Start()) << qPrintable(FRun->Engine.LastError());
        FRun->Engine.Next();
        ASSERT_EQ(FRun->Group(), "main.decision");
        // The path item that the text-production function textoutput leaves for a node.
        TDataCase* dataCase = FRun->Engine.DataCase();
        // The model itself produces no text, so the path item is added by hand. It belongs to
        // applicant and becomes the extra row "greeting" there.
        dataCase->AddToPathList(
            dataCase->GetGraphByName(QStringLiteral("main"), 0)->GetNodeByName(QStringLiteral("applicant")),
            QStringLiteral("greeting"), QStringLiteral("Dear Jan"));

        // As the step frame does after a successful start.
        FForm.SetShowSource(true);
        FForm.SetDataCase(FRun->Engine.DataCase());
        FForm.SetSource(FRun->Engine.Source().Text());
        // Nothing is started: the call is stored, and true tells the form that the editor came up.
        FForm.SetEditorLauncher(
            [this](const QString& Program, const QStringList& Arguments, const QString& WorkingFolder) {
                FLaunches.push_back({Program, Arguments, WorkingFolder});
                return true;
            });
        // The form has to be visible before Refresh, since a hidden inspector is not refilled.
        FForm.show();
        FForm.Refresh();
    }

    QListWidget* Nodes() { return Child<QListWidget>(FForm, "lbxNodes"); }
    QTreeWidget* Data() { return Child<QTreeWidget>(FForm, "lstvData"); }
    QStringList NodeLabels()
    {
        QStringList labels;
        for (int i = 0; i < Nodes()->count(); ++i)
            labels << Nodes()->item(i)->text();
        return labels;
    }
    // Each row becomes "name | value | status", so that one string comparison covers the three
    // columns.
    QStringList Rows()
    {
        QStringList rows;
        for (int i = 0; i < Data()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = Data()->topLevelItem(i);
            rows << item->text(0) + " | " + item->text(1) + " | " + item->text(2);
        }
        return rows;
    }
    // Item views take mouse events on their viewport, and visualItemRect gives its place in those
    // coordinates. The label must match exactly one item; the assertion guards found[0] but ends
    // only this helper, not the test that calls it.
    void ClickNode(const QString& Label)
    {
        const QList<QListWidgetItem*> found = Nodes()->findItems(Label, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << qPrintable(Label);
        QTest::mouseClick(Nodes()->viewport(), Qt::LeftButton, {},
                          Nodes()->visualItemRect(found[0]).center());
    }
    // Looks for the name in column 0 of the rows now shown, so the node has to be selected first.
    // A single click goes before the double click, as with a real mouse.
    void DoubleClickRow(const QString& Name)
    {
        const QList<QTreeWidgetItem*> found = Data()->findItems(Name, Qt::MatchExactly, 0);
        ASSERT_EQ(found.size(), 1) << qPrintable(Name);
        const QPoint at = Data()->visualItemRect(found[0]).center();
        QTest::mouseClick(Data()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(Data()->viewport(), Qt::LeftButton, {}, at);
    }
    // Pictures are saved only if the environment variable gives a folder; an ordinary run writes
    // none.
    void Screenshot(QWidget& Widget, const QString& Name)
    {
        const QString folder = qEnvironmentVariable("JOVIK_SCREENSHOTS");
        if (!folder.isEmpty())
            Widget.grab().save(folder + "/" + Name + ".png");
    }

    // Members are destroyed in reverse order: the form goes before the run whose data case it
    // shows, and the temporary folder with the model goes last.
    QTemporaryDir FDir;
    QString FName;
    std::unique_ptr<TRun> FRun;
    TfrmDataInspector FForm;
    std::vector<TLaunch> FLaunches;
};

} // namespace

TEST_F(DataInspector, ListsEveryPassedNodeOncePerIterationWithItsRowsAndSource)
{
    EXPECT_EQ(FForm.windowTitle(), "Data Inspector");
    // The order is that of the path: the two calls of person come between applicant, which makes
    // them, and decision. The node of row is not listed, although ds has rows of it.
    EXPECT_EQ(NodeLabels(),
              (QStringList{"main[0].applicant", "person[0].p", "person[1].p", "main[0].decision"}));
    EXPECT_EQ(Data()->topLevelItemCount(), 0) << "nothing selected yet";

    ClickNode("main[0].applicant");
    const QStringList rows = Rows();
    // The rows are sorted by name: ds, greeting, name. The model declares name before ds.
    ASSERT_EQ(rows.size(), 3) << qPrintable(rows.join('\n'));
    // The name attribute of the dataset is that of its row graph, "row", and not that of the
    // variable ds.
    EXPECT_TRUE(rows[0].startsWith("ds | <dataset name=\"row\"><graph iteration=\"0\""))
        << qPrintable(rows[0]);
    EXPECT_TRUE(rows[0].endsWith(" | Calculated value"));
    EXPECT_EQ(rows[1], "greeting | Dear Jan | textoutput") << "a text output adds a row";
    EXPECT_EQ(rows[2], "name | Jan | Value from interface, stopped");
    const QString source = Child<QPlainTextEdit>(FForm, "memSource")->toPlainText();
    EXPECT_TRUE(source.contains("  node applicant;")) << qPrintable(source);
    // The model text says "ask name"; the source the engine gives back writes it as "interface
    // name".
    EXPECT_TRUE(source.contains("    interface name;")) << qPrintable(source);
    EXPECT_FALSE(source.contains("node decision")) << "only the selected node";
    Screenshot(FForm, "datainspector");

    // The keyboard shows the next node as well.
    Nodes()->setFocus();
    QTest::keyClick(Nodes(), Qt::Key_Down);
    EXPECT_EQ(Rows(), QStringList{"age | 10 | Calculated value"});
    // This step goes from person[0].p to person[1].p. Both iterations set age to 10, so the rows
    // look the same.
    QTest::keyClick(Nodes(), Qt::Key_Down);
    EXPECT_EQ(Rows(), QStringList{"age | 10 | Calculated value"});
    QTest::keyClick(Nodes(), Qt::Key_Down);
    // The run is waiting at agree, which has a status but no value yet; nothing has touched later.
    EXPECT_EQ(Rows(),
              (QStringList{"agree |  | Value from interface, stopped", "later |  | Not yet in path"}));

    // After a move back the list follows the path; the node given is selected.
    FRun->Engine.Prior();
    // The node is looked up after the move back, so the form gets a node of the case as it is now.
    TNode* applicant = FRun->Engine.DataCase()
                           ->GetGraphByName(QStringLiteral("main"), 0)
                           ->GetNodeByName(QStringLiteral("applicant"));
    FForm.Refresh(applicant);
    // Going back also removes the passes through person and decision from the path, which leaves
    // applicant alone.
    EXPECT_EQ(NodeLabels(), QStringList{"main[0].applicant"});
    EXPECT_EQ(Nodes()->currentItem()->text(), "main[0].applicant");
    EXPECT_EQ(Rows().size(), 2) << "the text output went with the undone steps";

    // Without the source shown the memo stays empty; a hidden inspector is not refilled.
    FForm.SetShowSource(false);
    FForm.Refresh();
    EXPECT_EQ(Child<QPlainTextEdit>(FForm, "memSource")->toPlainText(), "");
    FForm.hide();
    FRun->Engine.Next();
    FForm.Refresh();
    // The run has moved forward again, so a refill would show more than this one label.
    EXPECT_EQ(NodeLabels(), QStringList{"main[0].applicant"});

    // Taking the case away empties the lists even though the form is still hidden, so no item is
    // left that refers to the old case.
    FForm.SetDataCase(nullptr);
    EXPECT_EQ(Nodes()->count(), 0);
    EXPECT_EQ(Data()->topLevelItemCount(), 0);
}

TEST_F(DataInspector, ColumnClicksSortAndFlip)
{
    ClickNode("main[0].decision");
    QHeaderView* header = Data()->header();
    // The click lands a few pixels inside the left edge of the section, at half height, in the
    // coordinates of the header's viewport.
    auto clickColumn = [&](int Column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(Column) + 5, header->height() / 2));
    };
    auto names = [this] {
        QStringList list;
        for (int i = 0; i < Data()->topLevelItemCount(); ++i)
            list << Data()->topLevelItem(i)->text(0);
        return list;
    };
    EXPECT_EQ(names(), (QStringList{"agree", "later"}));
    // The list already starts in ascending order by name, so the first click on that column turns
    // it round.
    clickColumn(0);
    EXPECT_EQ(names(), (QStringList{"later", "agree"})) << "the same column again flips the order";
    // Another column keeps the direction. In descending order "Value from interface, stopped"
    // (agree) comes before "Not yet in path" (later).
    clickColumn(2);
    EXPECT_EQ(names(), (QStringList{"agree", "later"})) << "by status, still descending";
    clickColumn(2);
    EXPECT_EQ(names(), (QStringList{"later", "agree"}));
}

TEST_F(DataInspector, WithoutEditorTheValueWindowShowsTheDataset)
{
    ClickNode("main[0].applicant");
    DoubleClickRow("ds");
    TfrmValue* value = FForm.ValueForm();
    ASSERT_TRUE(value->isVisible());
    EXPECT_TRUE(FLaunches.empty());
    EXPECT_EQ(value->windowTitle(), "Value of ds");
    // The layout starts with a line break, so memo[0] is empty and the dataset tag is in memo[1].
    const QStringList memo = Child<QPlainTextEdit>(*value, "memValue")->toPlainText().split('\n');
    ASSERT_GE(memo.size(), 4);
    EXPECT_EQ(memo[1], "<dataset name=\"row\">");
    EXPECT_TRUE(memo[2].startsWith("  <graph ")) << qPrintable(memo[2]);
    EXPECT_EQ(memo.back(), "</dataset>");
    auto* tree = Child<QTreeWidget>(*value, "tvValue");
    // The model filled ds[0] and ds[1], and each row of the dataset is an item at the top level.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "row, #0 visible = true");
    // Down the tree lie the row, its node r, the variable w and then the value: this is what
    // ds[1].r.w was given.
    EXPECT_EQ(tree->topLevelItem(1)->child(0)->child(0)->child(0)->text(0), "second");
    Child<QTabWidget>(*value, "PageControl")->setCurrentIndex(1);
    tree->expandAll();
    Screenshot(*value, "value-tree");
    Child<QTabWidget>(*value, "PageControl")->setCurrentIndex(0);
    Screenshot(*value, "value-memo");

    // Ctrl+A selects the whole memo.
    auto* memValue = Child<QPlainTextEdit>(*value, "memValue");
    QTest::keyClick(memValue, Qt::Key_A, Qt::ControlModifier);
    // Only the lengths are compared, because selectedText has a paragraph separator where
    // toPlainText has a line feed. Each is one character, so the sizes still agree.
    EXPECT_EQ(memValue->textCursor().selectedText().size(), memValue->toPlainText().size());

    // A plain value: no tree.
    DoubleClickRow("name");
    // The same window is used again: the pointer taken for ds now shows name.
    EXPECT_EQ(value->windowTitle(), "Value of name");
    EXPECT_EQ(memValue->toPlainText(), "Jan");
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    // A text output row has no data item to open.
    DoubleClickRow("greeting");
    // The double click on greeting changes nothing, so the window still shows the value opened
    // before it.
    EXPECT_EQ(value->windowTitle(), "Value of name");

    // Without an editor a refresh clears the window; a case that goes clears it too.
    FForm.Refresh();
    EXPECT_EQ(value->windowTitle(), "No value");
    EXPECT_EQ(memValue->toPlainText(), "");
    // The value is opened again so that the next check sees the window cleared by SetDataCase and
    // not by the refresh above. No node is clicked first: the rows of applicant are still there
    // after the refresh.
    DoubleClickRow("name");
    FForm.SetDataCase(nullptr);
    EXPECT_EQ(value->windowTitle(), "No value");
    // The window must not keep a pointer to data of a case that is gone.
    EXPECT_EQ(value->Data(), nullptr);
}

TEST_F(DataInspector, WithEditorTheValueGoesToAFileInSaveDirAndTheLauncherGetsAList)
{
    QTemporaryDir saveDir;
    FForm.SetEditor(QStringLiteral("kate"));
    // One string with quotes, which the form splits into separate arguments before the launch.
    FForm.SetArguments(QStringLiteral("--line 1 \"--encoding=utf-8\""));
    FForm.SetSaveDir(saveDir.path());
    ClickNode("main[0].applicant");

    // Two double clicks in the same millisecond: the second takes the next one.
    const TDateTime t = EncodeDateTime(2026, 12, 17, 9, 15, 0, 7);
    {
        // The first double click takes t. The second reads t again, finds its name taken and goes
        // on to the next millisecond, 008.
        TClockScope clock({t, t, t + 1.0 / kMSecsPerDay});
        DoubleClickRow("name");
        DoubleClickRow("name");
    }
    ASSERT_EQ(FLaunches.size(), 2u);
    const QString folder = QFileInfo(saveDir.path()).canonicalFilePath();
    const QString first = folder + "/main[0].applicant.name.20261217_091500007.xml";
    const QString second = folder + "/main[0].applicant.name.20261217_091500008.xml";
    EXPECT_EQ(FLaunches[0].Program, "kate");
    EXPECT_EQ(FLaunches[0].Arguments, (QStringList{"--line", "1", "--encoding=utf-8", first}));
    // The editor starts in the save folder itself, given with its links resolved.
    EXPECT_EQ(FLaunches[0].WorkingFolder, folder);
    EXPECT_EQ(FLaunches[1].Arguments.back(), second);
    QFile file(first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "Jan\n");
    // With an editor set, the value goes to the file only and the window stays closed.
    EXPECT_FALSE(FForm.ValueForm()->isVisible());

    // Without arguments the file alone; the refresh leaves the value window alone.
    FForm.SetArguments(QString());
    DoubleClickRow("ds");
    ASSERT_EQ(FLaunches.size(), 3u);
    // An empty argument string adds no empty entry to the list.
    EXPECT_EQ(FLaunches[2].Arguments.size(), 1);
    // The stamp is left out of this check: the fixed clock ended with its block.
    EXPECT_TRUE(FLaunches[2].Arguments[0].startsWith(folder + "/main[0].applicant.ds."));
    // Every double click made a file of its own, and none is removed after the launch.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
}

TEST_F(DataInspector, NamesWithSlashesOrDotsStayInSaveDir)
{
    QTemporaryDir saveDir;
    FForm.SetEditor(QStringLiteral("kate"));
    FForm.SetSaveDir(saveDir.path());
    // Names as a damaged or hostile case file could carry them.
    TDataCase* dataCase = FRun->Engine.DataCase();
    TNode* node =
        dataCase->GetGraphByName(QStringLiteral("main"), 0)->GetNodeByName(QStringLiteral("decision"));
    // Graph and node names together form the label: "../../x" + "[0]" + "." + ".." gives
    // "../../x[0]...".
    node->Graph()->SetName(QStringLiteral("../../x"));
    node->SetName(QStringLiteral(".."));
    node->GetDataByName(QStringLiteral("later"))->SetName(QStringLiteral("/etc/passwd"));
    // The labels in the list still have the old names until the form is refreshed.
    FForm.Refresh();
    ClickNode("../../x[0]...");
    DoubleClickRow("/etc/passwd");
    ASSERT_EQ(FLaunches.size(), 1u);
    const QString file = FLaunches[0].Arguments.back();
    const QString folder = QFileInfo(saveDir.path()).canonicalFilePath();
    EXPECT_EQ(QFileInfo(file).absolutePath(), folder) << qPrintable(file);
    // In the label the two leading dots and both slashes become underscores, while the later dots
    // stay: "../../x[0]..." gives "___.._x[0]...". After the separating dot, "/etc/passwd" gives
    // "_etc_passwd".
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith("___.._x[0]...._etc_passwd.")) << qPrintable(file);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
    // Looks in the folder above as well, where a name with ".." in it could have ended up.
    EXPECT_TRUE(QDir(saveDir.path() + "/..").entryList({"*passwd*"}).isEmpty());
}

TEST_F(DataInspector, AMissingFolderOrAFailingEditorIsReported)
{
    // Collects the messages that would otherwise go to the user, so the test can read them.
    auto messages = std::make_shared<THeadlessUserInteraction>();
    SetUserInteraction(messages);
    QTemporaryDir saveDir;
    FForm.SetEditor(QStringLiteral("kate"));
    FForm.SetSaveDir(saveDir.path() + "/gone");
    ClickNode("main[0].applicant");
    DoubleClickRow("name");
    EXPECT_TRUE(FLaunches.empty());
    // The folder is quoted as it was set: a folder that does not exist has no canonical path.
    EXPECT_EQ(messages->Messages(),
              QStringList{"The folder for values \"" + saveDir.path() + "/gone\" does not exist"});

    // Without this the first message would still be in the list compared below.
    messages->ClearMessages();
    FForm.SetSaveDir(saveDir.path());
    // The folder is good this time, so the only thing that fails is the start: false means the
    // program did not come up.
    FForm.SetEditorLauncher([](const QString&, const QStringList&, const QString&) { return false; });
    DoubleClickRow("name");
    EXPECT_EQ(messages->Messages(), QStringList{"The editor \"kate\" could not be started"});
    // The recorder is set outside the fixture, so it has to be taken away again before other tests
    // run.
    SetUserInteraction(nullptr);
}
