// The data inspector's rules without a screen: node labels, status texts, row order, the
// memo layout of datasets, and the value files for the outside editor.
#include "QorEngine/screens/uDataInspectorRules.h"
#include "tests/QorEngine/screens/SteppingClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

// The stamp in a file name is date, time and milliseconds: this moment gives 20261217_123005042,
// with the 42 padded to three digits.
const TDateTime kNoon = EncodeDateTime(2026, 12, 17, 12, 30, 5, 42);

// A file that cannot be opened gives a marker text, so it is not mistaken for an empty file.
QString ReadAll(const QString& FileName)
{
    QFile file(FileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                          : QStringLiteral("<unreadable>");
}

} // namespace

TEST(DataInspectorRules, StatusTexts)
{
    const std::vector<std::pair<TDataStatus, QString>> cases = {
        {dsNotInPath, "Not yet in path"},
        {dsTouched, "Not in path, but has been"},
        {dsInferred, "Calculated value"},
        {dsInterfacedWait, "Value from interface, stopped"},
        {dsInterfacedPass, "Value from interface, did not stop"},
        {dsInitialized, "Initialized"},
    };
    for (const auto& [status, text] : cases)
        EXPECT_EQ(DataStatusText(status), text) << status;
}

TEST(DataInspectorRules, NodeLabels)
{
    TDataCase dataCase;
    struct TCase {
        int GraphIndex;
        int Iteration;
        QString Label;
    };
    // Of these rows only graph index 4 with iteration 0 drops the bracketed number. The same index
    // with iteration 1 shows it again, and indexes 0 and 5 show it even for iteration 0.
    const std::vector<TCase> cases = {
        {0, 0, "main[0].intake"}, {0, 2, "main[2].intake"}, {4, 0, "main.intake"},
        {4, 1, "main[1].intake"}, {5, 0, "main[0].intake"},
    };
    for (const TCase& c : cases) {
        TGraph* graph = dataCase.AddGraph();
        graph->SetIndex(c.GraphIndex);
        graph->SetName(QStringLiteral("main"));
        TNode* node = graph->AddNode();
        node->SetName(QStringLiteral("intake"));
        node->SetIteration(c.Iteration);
        EXPECT_EQ(InspectorNodeLabel(*node), c.Label) << c.GraphIndex << "/" << c.Iteration;
    }
}

TEST(DataInspectorRules, RowsSortNaturallyInLowerCaseEitherWay)
{
    // As plain lower-case text b10 would come before b9, because '1' is below '9'. Taking the
    // digits as a number gives 9 < 10, so B9 comes first.
    std::vector<TInspectorRow> rows = {
        {"b10", "x", "Initialized"}, {"B9", "Y", "Calculated value"}, {"a", "10", "textoutput"}};
    const TFormatSettings settings;
    SortInspectorRows(rows, 0, stAscending, settings);
    EXPECT_EQ(rows[0].Name, "a");
    EXPECT_EQ(rows[1].Name, "B9") << "digit runs compare as numbers, letters without case";
    EXPECT_EQ(rows[2].Name, "b10");
    SortInspectorRows(rows, 0, stDescending, settings);
    EXPECT_EQ(rows[0].Name, "b10");
    // Column 0 is the name and column 2 the status. The order here is c, i, t: "Calculated value",
    // "Initialized", "textoutput".
    SortInspectorRows(rows, 2, stAscending, settings);
    EXPECT_EQ(rows[0].Status, "Calculated value");
    EXPECT_EQ(rows[2].Status, "textoutput");
    // An unknown column makes any two rows equal instead of reading past the fields.
    EXPECT_EQ(CompareInspectorRows(rows[0], rows[1], 7, stAscending, settings), 0) << "no such column";
}

TEST(DataInspectorRules, MemoLayoutOfANestedDataset)
{
    const QString text =
        QStringLiteral("<dataset name=\"ds\"><graph iteration=\"0\" name=\"row\" tuplestatus=\"normal\" "
                       "visibility=\"visible\">"
                       "<node name=\"r\"><data name=\"w\">one</data></node></graph></dataset>");
    const QStringList lines = DatasetMemoText(text).split('\n');
    // Every tag starts a new line, so text that opens with a tag gets an empty first line. Each
    // level indents by two spaces, a value stays behind its opening tag, and the closing tag
    // returns to the indent of its opener.
    EXPECT_EQ(
        lines,
        (QStringList{"", "<dataset name=\"ds\">",
                     "  <graph iteration=\"0\" name=\"row\" tuplestatus=\"normal\" visibility=\"visible\">",
                     "    <node name=\"r\">", "      <data name=\"w\">one", "      </data>", "    </node>",
                     "  </graph>", "</dataset>"}));
    EXPECT_EQ(DatasetMemoText(QStringLiteral("plain")), "plain");
    // The text before the first tag means no empty line in front. After </a> the depth is back at
    // 0, and the unmatched </b> would make it -1, but it is held at 0.
    EXPECT_EQ(DatasetMemoText(QStringLiteral("lead<a>x</a></b>")), "lead\n<a>x\n</a>\n</b>")
        << "a closing tag never indents below the margin";
}

TEST(DataInspectorRules, ValueFileNamesStayInTheSaveFolder)
{
    QTemporaryDir dir;
    struct TCase {
        QString Label;
        QString Item;
        QString Name;
    };
    // Slashes, backslashes, spaces and colons become underscores, and so does each dot at the
    // start of a part: ".." gives "__". Dots further on, brackets and accented letters stay.
    const std::vector<TCase> cases = {
        {"main[0].intake", "name", "main[0].intake.name.20261217_123005042.xml"},
        {"main[0].../../etc", "x", "main[0]..._.._etc.x.20261217_123005042.xml"},
        {"..", "..", "__.__.20261217_123005042.xml"},
        {"a/b", "c\\d e", "a_b.c_d_e.20261217_123005042.xml"},
        {".hidden", "x", "_hidden.x.20261217_123005042.xml"},
        {"één", "naam:1", "één.naam_1.20261217_123005042.xml"},
    };
    for (const TCase& c : cases) {
        // All rows share one moment, so the files differ only by label and item and do not compete
        // for a name.
        TClockScope clock({kNoon});
        QString error;
        const QString file = WriteValueFile(dir.path(), c.Label, c.Item, QStringLiteral("v"), error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(QFileInfo(file).fileName(), c.Name) << qPrintable(c.Label);
        // The folder comes back with its links resolved, hence the comparison with the canonical
        // path and not with dir.path() itself.
        EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(dir.path()).canonicalFilePath());
    }
    // Hidden files are counted too, so a name that kept its leading dot would still be found. One
    // file per row means nothing extra was left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), static_cast<int>(cases.size()));
}

TEST(DataInspectorRules, ValueFileIsNewReadableByItsOwnerOnlyAndTakesTheNextMillisecond)
{
    QTemporaryDir dir;
    // A TDateTime counts in days, so one millisecond is 1 / kMSecsPerDay.
    const TDateTime next = kNoon + 1.0 / kMSecsPerDay;
    // The first write takes 042. The second still reads kNoon, finds that name taken and reads the
    // clock again until it gives 043.
    TClockScope clock({kNoon, kNoon, kNoon, next});
    QString error;
    const QString first = WriteValueFile(dir.path(), "n", "d", QStringLiteral("<a>&\"é\"</a>"), error);
    const QString second = WriteValueFile(dir.path(), "n", "d", QStringLiteral("two"), error);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(first.endsWith("n.d.20261217_123005042.xml")) << qPrintable(first);
    EXPECT_TRUE(second.endsWith("n.d.20261217_123005043.xml")) << qPrintable(second);
    // The value is written as it stands, in UTF-8 with a line feed added: the ampersand is not
    // escaped, although the name ends in .xml.
    EXPECT_EQ(ReadAll(first), "<a>&\"é\"</a>\n");
    EXPECT_EQ(ReadAll(second), "two\n");
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(first).constData(), &info), 0);
    // The mask keeps the permission bits only; 0600 lets the owner read and write and gives group
    // and others nothing.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A link in the way is never followed: the next millisecond is taken.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.path() + "/target";
    const QString taken = dir.path() + "/n.d.20261217_123005044.xml";
    // The target does not exist, and QFile::exists reports false for such a link. A test for
    // existence alone would call the name free, and writing would then create the target.
    ASSERT_TRUE(QFile::link(target, taken));
    // The first time here is 044, the name the link holds, and the second is 045.
    TClockScope later({next + 1.0 / kMSecsPerDay, next + 2.0 / kMSecsPerDay});
    const QString third = WriteValueFile(dir.path(), "n", "d", QStringLiteral("three"), error);
    EXPECT_TRUE(third.endsWith("n.d.20261217_123005045.xml")) << qPrintable(third);
    EXPECT_FALSE(QFile::exists(target));
}

TEST(DataInspectorRules, ValueFileErrors)
{
    QTemporaryDir dir;
    QString error;
    // A missing folder is not created: the result is an empty name, and the reason is in error.
    EXPECT_EQ(WriteValueFile(dir.path() + "/missing", "n", "d", "v", error), "");
    EXPECT_EQ(error, "The folder for values \"" + dir.path() + "/missing\" does not exist");
    // Qt takes an empty directory path for the current folder, so this case has to be refused
    // explicitly.
    EXPECT_EQ(WriteValueFile(QString(), "n", "d", "v", error), "");
    EXPECT_EQ(error, "The folder for values \"\" does not exist") << "never the current or the root folder";

    // A clock that stands still cannot free a taken name.
    TClockScope clock({kNoon});
    // The next call only meets a taken name if this one really made its file.
    ASSERT_NE(WriteValueFile(dir.path(), "n", "d", "v", error), "");
    // The time never changes, so the search for a free name has to give up rather than loop
    // forever.
    EXPECT_EQ(WriteValueFile(dir.path(), "n", "d", "v", error), "");
    EXPECT_EQ(error,
              "No free name for a value file in \"" + QFileInfo(dir.path()).canonicalFilePath() + "\"");
}

TEST(DataInspectorRules, EditorArgumentsAreAListEndingWithTheFile)
{
    EXPECT_EQ(EditorArguments(QString(), "/tmp/v.xml"), QStringList{"/tmp/v.xml"});
    // Quotes keep words together and are then removed. The file is added as its own last entry, so
    // the space in its path needs no quoting, and ";rm" is just a word because the result is a
    // list and not a command line.
    EXPECT_EQ(EditorArguments(QStringLiteral("-n \"two words\" ;rm -rf"), "/tmp/a b.xml"),
              (QStringList{"-n", "two words", ";rm", "-rf", "/tmp/a b.xml"}));
}
