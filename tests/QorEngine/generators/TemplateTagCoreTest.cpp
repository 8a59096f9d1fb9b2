// The tag core of the template fillers: attribute reading, <var> values (plain, in graph and
// dataset loops, nested dataset names, question labels), collected text fragments and the
// decision of <block> tags with their conditions.
#include "QorEngine/generators/uTextGenerator.h"
#include "QorEngine/model/uVarModelMethods.h"
#include "QorEngine/runtime/dmGroups.h"
#include "tests/QorEngine/CaseFixture.h"
#include "tests/QorEngine/InterviewHost.h"

#include <gtest/gtest.h>

namespace {

// The fixture's dataset ds holds two rows "row" (node "fields": x, y), and a tag core on it.
struct TTagCase {
    // Declared before Core, which is given the address of F.Case. Members are destroyed in reverse
    // order, so the case outlives the core that points at it.
    TCaseFixture F;
    THelperTextGenerator Core;
    TDataDescription Money;

    // Builds the rows in a separate TVarModel and hands them to the dataset item as one string.
    // Row 0 holds x 1234.5 and y "eerste", row 1 holds x 7 and y "tweede"; the tests below count
    // on these values and on there being no row 2.
    TTagCase()
    {
        TVarModel model;
        model.SetName(QStringLiteral("ds"));
        const char* xs[] = {"1234.5", "7"};
        const char* ys[] = {"eerste", "tweede"};
        for (int row = 0; row < 2; ++row) {
            // The Add calls name no parent, so their order makes the nesting: a row first, then
            // its node, then the data of that node.
            model.AddGraph(QStringLiteral("row"), tsNormal, tvVisible, -1);
            model.AddNode(QStringLiteral("fields"));
            model.AddData(QStringLiteral("x"), QString::fromLatin1(xs[row]));
            model.AddData(QStringLiteral("y"), QString::fromLatin1(ys[row]));
        }
        F.Ds->SetValue(VarModelToString(&model));
        // The precision shows only when a format asks for it: 1234.5 becomes "1.234,50" with
        // format N., and stays "1234.5" without one.
        Money.SetPrecision(2);
        F.Row->GetNode(0)->GetDataByName(QStringLiteral("x"))->SetDescription(&Money);
        Core.SetDataCase(&F.Case);
    }

    // With the defaults no loop is active: iteration 0 and empty dataset and graph names. Passing
    // a dataset or graph name puts the tag inside a loop over it.
    QString Var(const QString& Attributes, int Iteration = 0, const QString& DataSet = QString(),
                const QString& Graph = QString(), TDocType Kind = dtHTML)
    {
        return Core.ReplaceVar(Attributes, Iteration, DataSet, Graph, Kind);
    }
    bool Block(const QString& Attributes, int Iteration = 0, const QString& DataSet = QString(),
               const QString& Graph = QString(), bool CaseInsensitive = false)
    {
        return Core.CheckBlock(Attributes, Iteration, DataSet, Graph, CaseInsensitive);
    }
};

struct TTextCase {
    const char* Input;
    const char* Expected;
};

} // namespace

// An unquoted value ends at a space or ">", so a slash directly behind the name belongs to the
// value while one after a space does not. Single quotes protect spaces and ">" but stay in the
// result; double and curly quotes are stripped. The attribute name must match in case, and a
// missing attribute or one without "=" gives an empty string.
TEST(TemplateTagCore, AttributeValues)
{
    // This quote lies outside Latin-1, so the table holds QString values instead of the plain char
    // texts used in the other tables.
    const QString rightQuote(QChar(0x201D));
    const struct {
        QString Attributes;
        QString Expected;
    } cases[] = {
        {"name=main.start.b format=u", "main.start.b"},
        {"name=main.start.b/", "main.start.b/"},
        {"name=main.start.b />", "main.start.b"},
        {"name=main.start.b>rest", "main.start.b"},
        {"name = 'a b>c' format=u", "'a b>c'"},
        {"name='not closed rest", "'not closed rest"},
        {"name=\"main.start.b\"", "main.start.b"},
        {"name=" + rightQuote + "main.start.b" + rightQuote, "main.start.b"},
        {"name=\"", "\""},
        {"NAME=main.start.b", ""},
        {"format=N.,2", ""},
        {"name", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(THelperTextGenerator::GetAttributeValue(c.Attributes, QStringLiteral("name")), c.Expected)
            << qPrintable(c.Attributes);

    // The presence test follows other rules than the reader above: it ignores case and accepts a
    // bare name at the end, but a space before "=" makes it fail, where GetAttributeValue still
    // reads "name = ...".
    const struct {
        const char* Attributes;
        bool Expected;
    } present[] = {
        {"switch=a value=1", true}, {"switch=a VALUE=1", true}, {"switch=a value =1", false},
        {"switch=a", false},        {"switch=a value", true},
    };
    for (const auto& c : present)
        EXPECT_EQ(THelperTextGenerator::HasAttributeValue(c.Attributes, QStringLiteral("value")), c.Expected)
            << c.Attributes;
}

// Formats, name lookup and the status of the item together decide what a tag yields. An unknown
// name gives empty text and a log line, not an error.
TEST(TemplateTagCore, VarValuesStatusesAndLogLines)
{
    TTagCase t;
    TDataDescription colour;
    // Maps the stored value 1 to the text "rood", which format=datades then gives in place of the
    // number.
    colour.NewEnumeration()->Add(QStringLiteral("1"), QStringLiteral("rood"), false);
    t.F.A->SetDescription(&colour);
    // The value holds a backslash and an "n" as two characters, not a real newline. ReplaceVar
    // turns the pair into the line break of the output kind.
    t.F.C->SetValue(QStringLiteral("regel een\\nregel twee"));

    // A short name such as "b" is enough to find the item. A trailing slash or single quotes stay
    // part of the name that is looked up, so those two rows find nothing, while double quotes do
    // no harm.
    const TTextCase cases[] = {
        {"name=main.start.b", "two"},
        {"name=b format=u", "TWO"},
        {"name=main.start.b/", ""},
        {"name='main.start.b'", ""},
        {"name=\"main.start.b\"", "two"},
        {"name=main.start.a format=datades", "rood"},
        {"name=main.second.c", "regel een<br/>regel twee"},
        {"name=main.start.nosuch", ""},
    };
    for (const TTextCase& c : cases)
        EXPECT_EQ(t.Var(QString::fromLatin1(c.Input)), c.Expected) << c.Input;
    EXPECT_EQ(t.Var("name=main.second.c", 0, "", "", dtRTF), "regel een\\par\r\nregel twee");

    TLogCapture log({ltStandard});
    const struct {
        TDataStatus Status;
        const char* Expected;
    } statuses[] = {{dsInferred, "two"}, {dsInterfacedWait, "two"}, {dsInterfacedPass, "two"},
                    {dsNotInPath, ""},   {dsTouched, ""},           {dsInitialized, ""}};
    // The stored value stays "two" throughout; only the status changes, and it alone decides
    // whether the value is given or held back.
    for (const auto& s : statuses) {
        t.F.B->SetStatus(s.Status);
        EXPECT_EQ(t.Var("name=main.start.b"), s.Expected) << DataStatusName(s.Status).toStdString();
    }
    EXPECT_TRUE(log.Contains("ReplaceVars: data found 'main.start.b', (two) status okay"));
    // For a refused status the log line shows an empty value between the brackets, not the stored
    // "two".
    EXPECT_TRUE(log.Contains("ReplaceVars: data found 'main.start.b',  () status NOT okay"));
    t.Var("name=main.start.nosuch");
    EXPECT_TRUE(log.Contains("ReplaceVars: data not found 'main.start.nosuch'"));

    // A core that was never given a data case answers with empty text. CheckBlock has the opposite
    // default and shows the block, see the end of BlocksByValue.
    THelperTextGenerator none;
    EXPECT_EQ(none.ReplaceVar("name=main.start.b", 0, "", "", dtHTML), "");
}

TEST(TemplateTagCore, VarInLoopsAndNestedDatasets)
{
    TTagCase t;
    // A dataset loop: the row is the loop iteration, a format takes the cell's description.
    EXPECT_EQ(t.Var("name=ds.fields.y", 1, "ds"), "tweede");
    EXPECT_EQ(t.Var("name=ds.fields.x", 0, "ds"), "1234.5");
    EXPECT_EQ(t.Var("name=ds.fields.x format=N.,", 0, "ds"), "1.234,50");
    // The dataset has rows 0 and 1, so iteration 2 is past the end and gives empty text.
    EXPECT_EQ(t.Var("name=ds.fields.x", 2, "ds"), "");
    EXPECT_EQ(t.Var("name=ds.other.x", 0, "ds"), "");
    {
        TLogCapture log({ltStandard});
        EXPECT_EQ(t.Var("name=ds.fields.zz", 0, "ds"), "");
        // A missing field inside a dataset loop is logged in other words than a missing item
        // outside one, which reads "data not found".
        EXPECT_TRUE(log.Contains("ReplaceVars: not found 'ds.fields.zz'"));
    }
    // The dataset item's status still decides.
    t.F.Ds->SetStatus(dsTouched);
    EXPECT_EQ(t.Var("name=ds.fields.y", 1, "ds"), "");
    // Puts back a status that lets values through before the reads below, which go through the
    // same dataset item.
    t.F.Ds->SetStatus(dsInferred);

    // Outside a dataset loop a full name reaches into the dataset, row 0 unless indexed.
    const TTextCase nested[] = {
        {"name=main.start.ds.fields.y", "eerste"},
        {"name=main.start.ds[1].fields.y", "tweede"},
        {"name=main.start.ds[1].fields.x format=N.,", "7"},
        {"name=main.start.ds[5].fields.y", ""},
        {"name=main.start.ds[z].fields.y", ""},
        {"name=main.start.ds.nonode.y", ""},
    };
    for (const TTextCase& c : nested)
        EXPECT_EQ(t.Var(QString::fromLatin1(c.Input)), c.Expected) << c.Input;

    // A graph loop reads the loop's iteration of names in that graph.
    TGraph* main2 = t.F.Case.GetGraphByName(QStringLiteral("main"), 2);
    TData* b2 = main2->GetNodeByName(QStringLiteral("start"))->GetDataByName(QStringLiteral("b"));
    b2->SetValue(QStringLiteral("two in 2"));
    // The value alone is not enough: ReplaceVar gives it only when the status allows, so the item
    // of iteration 2 needs its own.
    b2->SetStatus(dsInferred);
    EXPECT_EQ(t.Var("name=main.start.b", 2, "", "main"), "two in 2");
    EXPECT_EQ(t.Var("name=main.start.b", 0, "", "main"), "two");
}

// A name starting with "?" asks for the label of the question on an item instead of the item's
// value. The labels come from the groups, so before SetGroups the answer is empty.
TEST(TemplateTagCore, QuestionLabels)
{
    TTagCase t;
    EXPECT_EQ(t.Var("name=?main.start.b"), "");

    TmodGroups groups;
    auto group = std::make_unique<TGroup>();
    // The group carries the graph and node name of the item, here "main.start" for main.start.b.
    group->SetName(QStringLiteral("main.start"));
    auto question = std::make_unique<TUIInterface>();
    question->SetInterfaceType(itWin32);
    question->SetData(t.F.B);
    question->SetDataIndex(t.F.B->Index());
    // The group takes ownership and the local pointer is empty afterwards, so everything must be
    // set on the interface before this call.
    group->AddInterface(std::move(question));
    auto label = std::make_unique<TUIInterface>();
    label->SetInterfaceType(itWin32);
    // The label is an interface of its own without a data item, hence -1. No call here ties it to
    // the question; they only share the group, where it comes right after it.
    label->SetDataIndex(-1);
    // The part after "^" is replaced by the value of that item, so the expected label ends in
    // "see".
    label->SetText(QStringLiteral("Straat bij ^main.second.c"));
    group->AddInterface(std::move(label));
    groups.AddGroup(std::move(group));
    t.Core.SetGroups(&groups);

    // The label is given whatever the item's status; an item without a label gives nothing.
    t.F.B->SetStatus(dsTouched);
    EXPECT_EQ(t.Var("name=?main.start.b"), "Straat bij see");
    EXPECT_EQ(t.Var("name=?main.start.a"), "");
    EXPECT_EQ(t.Var("name=?main.start.nosuch"), "");
}

// Six texts go into the path list and five holders come out: "Intro" and "intro" differ only in
// case and are joined with a space under the lower-case name. The holders keep the order in which
// the names first appeared.
TEST(TemplateTagCore, TextFragments)
{
    TTagCase t;
    TGraph* main2 = t.F.Case.GetGraphByName(QStringLiteral("main"), 2);
    TNode* start2 = main2->GetNodeByName(QStringLiteral("start"));
    t.F.Case.AddToPathList(t.F.Start, QStringLiteral("Intro"), QStringLiteral("hello"));
    t.F.Case.AddToPathList(t.F.Start, QStringLiteral("intro"), QStringLiteral("world"));
    // Mixes the three ways to write a line break: backslash and "n", CR LF, and a bare LF. Each
    // becomes one break, and CR LF does not count twice.
    t.F.Case.AddToPathList(t.F.Start, QStringLiteral("lines"), QStringLiteral("a\\nb\r\nc\nd"));
    t.F.Case.AddToPathList(t.F.SubNode, QStringLiteral("note"), QStringLiteral("from sub"));
    t.F.Case.AddToPathList(start2, QStringLiteral("late"), QStringLiteral("second round"));
    t.F.Case.AddToPathList(nullptr, QStringLiteral("free"), QStringLiteral("no node"));

    TTextFragmentHolders holders;
    CollectTextOutputs(&t.F.Case, holders);
    // Stops the test here on a wrong count, since the lines below index up to holders[4].
    ASSERT_EQ(holders.size(), 5u);
    EXPECT_EQ(holders[0]->Description(), "intro");
    EXPECT_EQ(holders[0]->Value(), "hello world");
    EXPECT_EQ(holders[0]->CalledFrom(), "main");
    EXPECT_EQ(holders[3]->Iteration(), 2);
    // The text was added without a node, so there is no graph it was called from.
    EXPECT_EQ(holders[4]->CalledFrom(), "");
    t.Core.SetTextOutputlist(&holders);

    auto fragment = [&](const char* Attributes, int Iteration, const char* DataSet, const char* Graph,
                        TDocType Kind = dtHTML) {
        return t.Core.ReplaceTextFragment(QString::fromLatin1(Attributes), Iteration,
                                          QString::fromLatin1(DataSet), QString::fromLatin1(Graph), Kind);
    };
    EXPECT_EQ(fragment("name=INTRO", 0, "", ""), "hello world");
    EXPECT_EQ(fragment("name=lines", 0, "", ""), "a<br/>b<br/>c<br/>d");
    // Fragments put the RTF break in braces, unlike ReplaceVar, which writes "\par" followed by CR
    // LF.
    EXPECT_EQ(fragment("name=lines", 0, "", "", dtRTF), "a{\\par}b{\\par}c{\\par}d");
    EXPECT_EQ(fragment("name=lines", 0, "", "", dtWord), "a{qor:br/}b{qor:br/}c{qor:br/}d");
    // In a loop of main at iteration 2: the fragment of another graph at iteration 0 is the
    // backup, one of main itself is not.
    EXPECT_EQ(fragment("name=note", 2, "", "main"), "from sub");
    // "intro" was called from main at iteration 0, so a loop of main at iteration 2 has no text
    // for it.
    EXPECT_EQ(fragment("name=intro", 2, "", "main"), "");
    EXPECT_EQ(fragment("name=late", 2, "", "main"), "second round");
    // Any iteration only when no loop is active at all.
    EXPECT_EQ(fragment("name=late", 0, "", ""), "second round");
    EXPECT_EQ(fragment("name=late", 0, "", "main"), "");
    // A dataset name alone already counts as an active loop, so the text from iteration 2 is not
    // used at iteration 0.
    EXPECT_EQ(fragment("name=late", 0, "ds", ""), "");
    EXPECT_EQ(fragment("name=nosuch", 0, "", ""), "");

    t.Core.SetTextOutputlist(nullptr);
    EXPECT_EQ(fragment("name=intro", 0, "", ""), "");
}

// Without a value a block shows when its item is found and its status allows. A value is compared
// with case, a leading "!" reverses the test, also inside single quotes, and a condition must hold
// as well as the value. A switch on an unknown item hides the block.
TEST(TemplateTagCore, BlocksByValue)
{
    TTagCase t;
    t.F.B->SetValue(QStringLiteral("ja"));
    const struct {
        const char* Attributes;
        bool Shown;
    } cases[] = {
        {"switch=main.start.b", true},
        {"switch=main.start.b value=ja", true},
        {"switch=main.start.b value='ja'", true},
        {"switch=main.start.b value=JA", false},
        {"switch=main.start.b value=!ja", false},
        {"switch=main.start.b value=!nee", true},
        {"switch=main.start.b value='!nee'", true},
        {"switch=main.start.nosuch", false},
        {"switch=main.start.ds[1].fields.y value=tweede", true},
        {"switch=main.start.ds[1].fields.y value=eerste", false},
        // Both tests hold.
        {"switch=main.start.b value=ja condition='x = ja'", true},
        {"switch=main.start.b value=ja condition='x <> ja'", false},
        {"switch=main.start.b value=nee condition='x = ja'", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.Block(QString::fromLatin1(c.Attributes)), c.Shown) << c.Attributes;

    EXPECT_TRUE(t.Block("switch=ds.fields.y value=tweede", 1, "ds"));
    EXPECT_FALSE(t.Block("switch=ds.fields.y value=tweede", 0, "ds"));

    t.F.B->SetValue(QStringLiteral("JA"));
    EXPECT_FALSE(t.Block("switch=main.start.b value=ja"));
    // The last argument makes the comparison ignore case, so "ja" now matches the stored "JA".
    EXPECT_TRUE(t.Block("switch=main.start.b value=ja", 0, "", "", true));

    for (TDataStatus hidden : {dsTouched, dsNotInPath, dsInitialized}) {
        t.F.B->SetStatus(hidden);
        // The stored "JA" is not "nee", so this test would hold on the value. The status is
        // decisive: a hidden item hides the block even for a negated value.
        EXPECT_FALSE(t.Block("switch=main.start.b value=!nee"));
        EXPECT_FALSE(t.Block("switch=main.start.b"));
    }

    TLogCapture log({ltError});
    t.Block("switch=main.start.nosuch");
    EXPECT_TRUE(log.Contains("data main.start.nosuch not found"));

    THelperTextGenerator none;
    // Without a data case nothing can be decided and the block is shown.
    EXPECT_TRUE(none.CheckBlock("switch=main.start.nosuch value=x", 0, "", "", false));
}

// In a condition x, in either case, stands for the value of the switch item. "and" is recognised
// in lower case, but the alternative only as "OR": with "or" the value 7 fails "x = 1 or x = 7".
// Equality ignores case, unlike the value attribute, "==" does not work as "=", and an empty
// condition holds.
TEST(TemplateTagCore, BlockConditions)
{
    TTagCase t;
    const struct {
        const char* Value;
        const char* Condition;
        bool Shown;
    } cases[] = {
        {"7", "x > 5 and x < 10", true},
        {"12", "x > 5 and x < 10", false},
        {"3", "x > 5 and x < 10", false},
        {"2", "x<10", true},    // numbers: 2 < 10
        {"9a", "x > 10", true}, // text: "9a" after "10"
        {"b", "X >= a", true},
        {"Grote Markt", "x = \"Grote Markt\"", true},
        {"grote markt", "x = \"Grote Markt\"", true},
        {"Grote", "x = \"Grote Markt\"", false},
        {"7", "x = 1 OR x = 7", true},
        {"1", "x = 1 OR x = 7", true},
        {"7", "x = 1 or x = 7", false},
        {"7", "x = 1 OR x = 2", false},
        {"7", "x <> 7", false},
        {"7", "x <= 7", true},
        {"7", "x == 7", false},
        {"7", "", true},
    };
    for (const auto& c : cases) {
        t.F.C->SetValue(QString::fromLatin1(c.Value));
        // The single quotes keep the spaces and the "<" and ">" signs of the condition together as
        // one attribute value, which leaves double quotes free for texts inside it. There is no
        // value attribute, so the condition alone decides.
        const QString attributes =
            QStringLiteral("switch=main.second.c condition='") + QString::fromLatin1(c.Condition) + u'\'';
        EXPECT_EQ(t.Block(attributes), c.Shown) << c.Value << " / " << c.Condition;
    }
}
