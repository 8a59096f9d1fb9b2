/*
 * Writes parsed trees back to source text and checks the layout, the statement forms and that
 * nothing is lost on the way. A printer is given a tree, then Execute builds the text, and only
 * after that is it read, as lines or as one string; single statements and nodes can also be
 * written directly. The round trip test parses the written text again and compares the two trees.
 * The last two tests cover very long expression chains and the depth limit for nested statements.
 */
#include "QorEngine/language/uGenerateSource.h"
#include "tests/QorEngine/TreeHelpers.h"

#include <gtest/gtest.h>

using treetest::CompareTrees;
using treetest::ParseText;

namespace {

// A parse failure is recorded with EXPECT because the ASSERT macros can't be used in a function
// that returns a value; the printer then still runs on what was built.
QStringList Written(const QString& model)
{
    TQorParser parser;
    EXPECT_TRUE(ParseText(parser, model)) << qPrintable(parser.Errors().join(u'\n'));
    TPrettyprinter printer;
    printer.SetSourceTree(parser.ParseNodeList());
    printer.Execute();
    return printer.Source();
}

QString StatementText(const QString& statement)
{
    TQorParser parser;
    EXPECT_TRUE(ParseText(parser, "model m; graph g; begin node n; begin " + statement + " end; end."));
    TPrettyprinter printer;
    QString text;
    // Takes the first statement of the first statement list, so the text passed in should hold a
    // single statement.
    printer.WriteASingleStatement(
        FindNodeBySequence(parser.ParseNodeList()->RootNode(), {snStatements})->GetItem(0), text);
    return text;
}

} // namespace

TEST(PrettyPrinter, Layout)
{
    // The input is one run of text, so every line break and indent in the result comes from the
    // printer. It also folds names to lower case, writes ask as interface and puts a semicolon
    // after the last statement of a block, where the input has none.
    const QStringList lines = Written("model M; graph G; begin node A; begin x := 1 end; node B; var p, q; "
                                      "dataset r: G; begin ask p end; end.");
    EXPECT_EQ(lines, QStringList({"model m;",  "",        "graph g;",         "begin",  "",
                                  "  node a;", "  begin", "    x := 1;",      "  end;", "",
                                  "  node b;", "  var",   "    p,",           "    q;", "  dataset",
                                  "    r: g;", "  begin", "    interface p;", "  end;", "",
                                  "end."}));
}

TEST(PrettyPrinter, StatementsAndExpressions)
{
    // A statement that takes several lines comes back as one string with a space for each line
    // break. The three spaces in "then   x := 1" are that space plus the two of the indent.
    struct Case {
        const char* Statement;
        const char* Text;
    } cases[] = {
        {"x := 'it''s'", "x := 'it''s'"},
        {"x := a+b*c", "x := a + b * c"},
        {"x := (a or b) and not c", "x := (a OR b) AND NOT c"},
        {"x := a div b mod c / d - -e", "x := a DIV b MOD c / d - -e"},
        {"x := a <> b", "x := a <> b"},
        {"x := f(a,^b)", "x := f(a, ^b)"},
        {"x := nil", "x := nil"},
        {"d[i+1].n.v := 1", "d[i + 1].n.v := 1"},
        {"p(a, g())", "p(a, g())"},
        {"p", "p"},
        {"call g[2]", "call g[2]"},
        {"ask x", "interface x"},
        // a single then-statement followed by else has no ";" before else
        {"if a then x := 1 else x := 2", "if a then   x := 1 else   x := 2"},
        {"if a then begin x := 1 end", "if a then begin   x := 1; end"},
        {"repeat x := x + 1 until x > 3", "repeat   x := x + 1; until x > 3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatementText(QString::fromUtf8(c.Statement)), QString::fromUtf8(c.Text)) << c.Statement;
}

TEST(PrettyPrinter, IfLayout)
{
    const QStringList lines =
        Written("model m; graph g; begin node n; begin if a then x := 1 else begin y := 2 end; "
                "if b then begin end else z := 3; if c then else; w := 4 end; end.");
    // The node's own begin is indented by two spaces and nested ones by four, so the search finds
    // the start of the node's body.
    const QStringList body = lines.mid(lines.indexOf("  begin") + 1, 12);
    // Neither x := 1 nor the end of the empty block has a semicolon, because an else follows and a
    // semicolon there would end the if before it.
    EXPECT_EQ(body, QStringList({"    if a then", "      x := 1", "    else", "    begin", "      y := 2;",
                                 "    end;", "    if b then", "    begin", "    end", "    else",
                                 "      z := 3;", "    if c then"}));
    // an empty else-part still ends the statement, so w stays outside the if
    EXPECT_EQ(lines.mid(lines.indexOf("    if c then") + 1, 2), QStringList({"    else;", "    w := 4;"}));
}

TEST(PrettyPrinter, NodePositionsAndValidate)
{
    TQorParser parser;
    ASSERT_TRUE(ParseText(parser, treetest::Corpus().first()));
    TPrettyprinter printer;
    QList<TNodePosition> positions;
    // The list belongs to the test and is filled during Execute, so it has to be handed over
    // first.
    printer.SetNodePositionList(&positions);
    printer.SetSourceTree(parser.ParseNodeList());
    printer.Execute();
    ASSERT_EQ(positions.size(), 3);
    EXPECT_EQ(positions[0].Name, "aanvraag/start");
    EXPECT_EQ(printer.Source().value(positions[0].Line - 1), "  node start;");
    // Positions run on across graphs: the third entry is already in the second graph, and the
    // graph name before the slash tells equal node names apart.
    EXPECT_EQ(positions[2].Name, "regel/r");
    EXPECT_EQ(printer.Source().value(positions[2].Line - 1), "  node r;");
    printer.Validate();
    EXPECT_EQ(printer.ErrorStr(), "validate ok ");
    // a node written alone, as the data inspector shows it
    TPrettyprinter single;
    single.WriteNode(FindNodeBySequence(parser.ParseNodeList()->RootNode(), {snNode}));
    EXPECT_EQ(single.Source().mid(0, 4), QStringList({"", "  node start;", "  var", "    naam,"}));
    single.Validate();
    EXPECT_EQ(single.ErrorStr(), "Error Line 2: syntax error");
}

TEST(PrettyPrinter, RoundTripGivesTheSameTree)
{
    for (const QString& model : treetest::Corpus()) {
        TQorParser first;
        ASSERT_TRUE(ParseText(first, model)) << qPrintable(first.Errors().join(u'\n'));
        TPrettyprinter printer;
        printer.SetSourceTree(first.ParseNodeList());
        printer.Execute();
        const QString written = printer.SourceText();
        TQorParser second;
        ASSERT_TRUE(ParseText(second, written))
            << qPrintable(second.Errors().join(u'\n')) << qPrintable(written);
        EXPECT_EQ(CompareTrees(*first.ParseNodeList(), *second.ParseNodeList()), QString())
            << qPrintable(written);
        // and writing the second tree gives the same text
        TPrettyprinter again;
        again.SetSourceTree(second.ParseNodeList());
        again.Execute();
        // The text may differ from the original model in layout and letter case, but a second
        // writing must change nothing more.
        EXPECT_EQ(again.SourceText(), written);
    }
}

TEST(PrettyPrinter, DeepExpressionChainIsWrittenWithoutRecursion)
{
    const int terms = 100000;
    TQorParser parser;
    // The chain leans to the left, so the first operand lies 100000 operators deep in the tree.
    // The line breaks keep the input lines within the parser's length limit.
    ASSERT_TRUE(ParseText(parser, QStringLiteral("model m; graph g; begin node n; begin x := 1") +
                                      QStringLiteral("\n- 2").repeated(terms) +
                                      QStringLiteral(" end; end.")));
    TPrettyprinter printer;
    printer.SetSourceTree(parser.ParseNodeList());
    printer.Execute();
    const QString line = printer.Source().value(printer.Source().indexOf("  begin") + 1);
    // Four characters of indent, five for "x := ", one for the first number, four for each " - 2"
    // and one for the semicolon: 400011 in all.
    EXPECT_EQ(line.size(), 4 + 5 + 1 + 4 * terms + 1);
    EXPECT_TRUE(line.endsWith(" - 2 - 2;"));
}

TEST(PrettyPrinter, RefusesStatementsNestedDeeperThanItCanWrite)
{
    // Only a tree built by hand (or read from a file) nests this deep; the parser's stack
    // ends far earlier.
    TSourceTreeNodes tree;
    TSourceTreeNode* block = tree.Add(nullptr, "Statements", snStatements);
    TSourceTreeNode* outer = block;
    // block moves one level down on each pass while outer stays at the top, which leaves the
    // nesting ten levels beyond the limit.
    for (int i = 0; i < TPrettyprinter::MaxStatementDepth + 10; ++i)
        block = tree.Add(block, "Statements", snStatements);
    tree.Add(block, "p", snIdentifier);
    TPrettyprinter printer;
    try {
        printer.WriteStatements(outer, QString());
        // Reached only if the depth was not refused.
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "statements nested too deeply to write");
    }
}
