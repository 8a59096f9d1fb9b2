/*
 * Feeds model text to TQorParser and checks the tree, the error texts and the line numbers that
 * come out. The shape tests render a tree as nested text, node(child,child), and compare it with
 * strings put together by the small helpers at the top. Other tests check the flat node list
 * behind the tree: pre-order after a successful parse, creation order after a failed one. The rest
 * push the limits with deep nesting, long chains, overlong lines, truncated models and random
 * input, where a parse must either succeed or leave a recognisable error.
 */
#include "tests/QorEngine/TreeHelpers.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <set>

using treetest::ParseText;
using treetest::Shape;
using treetest::StatementsShape;

namespace {

// A variable has this same wrapping whether it is read or assigned to; %1 takes its name.
const QString V = QStringLiteral("variable_access(identifier(%1))");
QString Var(const char* name)
{
    return V.arg(QLatin1String(name));
}
// In an operator chain only the leftmost operand gets this wrapper. For a - b - c, a is wrapped
// while b and c hang bare under their operators.
QString Simple(const QString& inner)
{
    return QStringLiteral("simple_expression(%1)").arg(inner);
}
// Stands around a whole right-hand side, except when a comparison takes its place.
QString Expr(const QString& inner)
{
    return QStringLiteral("expression(%1)").arg(inner);
}
// The expression is passed in complete, not wrapped here, because a comparison such as a = b has
// no expression node around it.
QString Assign(const char* target, const QString& expression)
{
    return QStringLiteral("assignment_statement(%1,%2)").arg(Var(target), expression);
}

// The result of the parse is dropped on purpose: a text that parses simply gives an empty list,
// which a comparison with the expected errors shows just as well.
QStringList ErrorsOf(const QString& text)
{
    TQorParser parser;
    ParseText(parser, text);
    return parser.Errors();
}

// Anchored at both ends, so extra text around a message fails the match. The quote message is an
// alternative of its own because it carries no line number. Duplicate names are not covered, and a
// test that can meet them has to allow for them separately.
const QRegularExpression LocatedError(QStringLiteral(
    R"(^(Error Line \d+: (syntax error|yyparse stack overflow|Empty graph|line too long \(more than 2047 characters\))|sourcecode: quote not properly ended)$)"));

} // namespace

TEST(Parser, ExpressionShapes)
{
    // Shape leaves out the surrounding Statements(...), which the loop adds. Operators of equal
    // rank group to the left: a - b - c becomes -(-(a,b),c), so the first subtraction is the inner
    // node. In the string literal the doubled quote is already reduced to one, and g() keeps a
    // childless parameter node where a bare name would have none.
    struct Case {
        QString Statement;
        QString Shape;
    } cases[] = {
        // unary minus wraps a factor, unary plus leaves no trace
        {"x := -y", Assign("x", Expr(Simple("factor(" + Var("y") + ")")))},
        {"x := +y", Assign("x", Expr(Simple(Var("y"))))},
        // a + b * c: the multiplication binds stronger; terms are not wrapped
        {"x := a + b * c",
         Assign("x", Expr("+(" + Simple(Var("a")) + ",*(" + Var("b") + "," + Var("c") + "))"))},
        {"x := a - b - c",
         Assign("x", Expr("-(-(" + Simple(Var("a")) + "," + Var("b") + ")," + Var("c") + ")"))},
        // a comparison stands in place of the expression node
        {"x := a = b", Assign("x", "_EQUAL(" + Simple(Var("a")) + "," + Simple(Var("b")) + ")")},
        // not binds to the primary: not a = b compares (not a) with b
        {"x := not a = b",
         Assign("x", "_EQUAL(" + Simple("_NOT(" + Var("a") + ")") + "," + Simple(Var("b")) + ")")},
        {"x := (a)", Assign("x", Expr(Simple("LPAREN(),expression(" + Simple(Var("a")) + "),RPAREN()))")))},
        {"x := 'it''s' + 1.5 + nil",
         Assign("x", Expr("+(+(" + Simple("constantstring(it's)") + ",unsigned_number(1.5)),_NIL)"))},
        {"x := f(1, ^y) + g()",
         Assign("x", Expr("+(" +
                          Simple("function(identifier(f),parameter(expression(" +
                                 Simple("unsigned_number(1)") + "),pointer(identifier(y))))") +
                          ",function(identifier(g),parameter))"))},
        {"d[1].n.x := 2", "assignment_statement(field_designator(field_designator(indexed_variable(" +
                              Var("d") + ",expression(" + Simple("unsigned_number(1)") +
                              ")),identifier(n)),identifier(x))," + Expr(Simple("unsigned_number(2)")) + ")"},
    };
    for (const Case& c : cases) {
        QStringList errors;
        EXPECT_EQ(StatementsShape(c.Statement, &errors), "Statements(" + c.Shape + ")")
            << qPrintable(c.Statement);
        // The shape alone is not enough, since a failed parse also leaves nodes behind.
        EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    }
}

TEST(Parser, StatementShapes)
{
    // Here Shape includes the outer Statements, because some rows are about that list itself.
    // Where an empty part takes the text of the token after it, that token can come from outside
    // the row: "if x then p else" yields else_statement(end), with the end that closes the
    // surrounding block. Such a token keeps its spelling, as END shows, while identifiers are put
    // in lower case.
    struct Case {
        QString Statements;
        QString Shape;
    } cases[] = {
        {"goto n", "Statements(goto_statement(jump(identifier(n))))"},
        {"runto n", "Statements(goto_statement(proceed(identifier(n))))"},
        {"call g", "Statements(goto_statement(call(identifier(g))))"},
        {"callnext g", "Statements(goto_statement(callnext(identifier(g))))"},
        {"call g[2]", "Statements(goto_statement(iterate(indexed_identifier(identifier(g),expression(" +
                          Simple("unsigned_number(2)") + ")))))"},
        {"lock", "Statements(goto_statement(lock))"},
        {"ask x; interface y",
         "Statements(IO_statement(interface(identifier(x))),IO_statement(interface(identifier(y))))"},
        // a procedure without arguments is the bare identifier
        {"p; q(); r(x)",
         "Statements(identifier(p),external_procedure(identifier(q),parameter),external_procedure("
         "identifier(r),parameter(expression(" +
             Simple(Var("x")) + "))))"},
        {"repeat x := 1 until x", "Statements(repeat_statement(Statements(" +
                                      Assign("x", Expr(Simple("unsigned_number(1)"))) +
                                      "),boolean_expression(" + Expr(Simple(Var("x"))) + ")))"},
        {"if x then p else q", "Statements(if_statement(boolean_expression(" + Expr(Simple(Var("x"))) +
                                   "),identifier(p),else_statement(identifier(q))))"},
        // a block used as a statement is its statement list
        {"begin p; q end", "Statements(Statements(identifier(p),identifier(q)))"},
        // empty statements: after a semicolon nothing; an empty first statement (and an
        // empty block) gives a childless Statements holding the token that followed
        {"p;;q;", "Statements(identifier(p),identifier(q))"},
        {"; p", "Statements(;,identifier(p))"},
        {"begin END", "Statements(Statements(END))"},
        {"repeat until x", "Statements(repeat_statement(Statements(until),boolean_expression(" +
                               Expr(Simple(Var("x"))) + ")))"},
        // empty then- and else-parts become childless nodes of their own kind
        {"if x then; p",
         "Statements(if_statement(boolean_expression(" + Expr(Simple(Var("x"))) + "),;),identifier(p))"},
        {"if x then p else", "Statements(if_statement(boolean_expression(" + Expr(Simple(Var("x"))) +
                                 "),identifier(p),else_statement(end)))"},
        // the else belongs to the nearest if
        {"if x then if y then p else q", "Statements(if_statement(boolean_expression(" +
                                             Expr(Simple(Var("x"))) + "),if_statement(boolean_expression(" +
                                             Expr(Simple(Var("y"))) +
                                             "),identifier(p),else_statement(identifier(q)))))"},
    };
    for (const Case& c : cases) {
        QStringList errors;
        EXPECT_EQ(StatementsShape(c.Statements, &errors), c.Shape) << qPrintable(c.Statements);
        EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    }
}

TEST(Parser, ModelShapeLinesAndLists)
{
    TQorParser parser;
    // The text mixes upper and lower case and spreads the first graph over ten lines, so that both
    // case folding and line numbers show in the result.
    ASSERT_TRUE(ParseText(
        parser, "MODEL Mixed;\nGRAPH Main;\nBEGIN\n  NODE First;\n  VAR A, b;\n  DATASET Rows: Main;\n"
                "  BEGIN X := A END;\n  node second;\n  begin end;\nEND.\ngraph Other; begin node n; "
                "begin end; end."))
        << qPrintable(parser.Errors().join(u'\n'));
    TSourceTreeNode* root = parser.ParseNodeList()->RootNode();
    // A graph has its closing point as its last child, after the node list. Variables and datasets
    // share one var node but sit in separate lists below it, and a node without declarations has
    // no var node at all.
    EXPECT_EQ(Shape(root),
              "file(identifier(mixed),graphlist(graph(graph_header(identifier(main)),nodelist(node(node_"
              "header(identifier("
              "first)),var(list(identifier(a),identifier(b)),typed_var_list(graph_typed_var(identifier(rows),"
              "type_denoter("
              "identifier(main))))),Statements(" +
                  Assign("x", Expr(Simple(Var("a")))) +
                  ")),node(node_header(identifier(second)),Statements(end))),.),graph(graph_header("
                  "identifier(other)),nodelist(node(node_header(identifier(n)),Statements(end))),.)))");
    EXPECT_EQ(parser.Graph(), QStringList({"main", "other"}));
    EXPECT_EQ(parser.Tokens().first(), "_MODEL");
    // nodes carry the line the parser was reading when it built them
    const TSourceTreeNode* first = FindNodeBySequence(root, {snNode});
    EXPECT_EQ(first->GetItem(0)->Line(), 4u);
    EXPECT_EQ(first->GetItem(1)->Line(), 7u);
    EXPECT_EQ(root->Line(), 11u);
}

// Code that uses a node's index as its position depends on this order: the root comes first, and
// each node stands before its children.
TEST(Parser, SortGivesPreOrderWithIndexes)
{
    for (const QString& model : treetest::Corpus()) {
        TQorParser parser;
        ASSERT_TRUE(ParseText(parser, model)) << qPrintable(parser.Errors().join(u'\n'));
        const TSourceTreeNodes& tree = *parser.ParseNodeList();
        ASSERT_EQ(tree.RootNode(), tree.GetItem(0));
        EXPECT_EQ(tree.GetItem(0)->Index(), 0);
        // a pre-order walk visits exactly the flat list in order
        std::vector<TSourceTreeNode*> walk = TSourceTreeNodes::SubtreePreOrder(tree.RootNode());
        // This has to stop the test, since the loop below indexes walk by positions of the tree.
        ASSERT_EQ(static_cast<int>(walk.size()), tree.Count());
        for (int i = 0; i < tree.Count(); ++i) {
            EXPECT_EQ(walk[static_cast<size_t>(i)], tree.GetItem(i));
            EXPECT_EQ(tree.GetItem(i)->Index(), i);
            const TSourceTreeNode* node = tree.GetItem(i);
            // The root has no parent and is left out; for other nodes ParentIndex must be the
            // place among the parent's children.
            if (node->Parent()) {
                EXPECT_EQ(node->Parent()->GetItem(node->ParentIndex()), node);
            }
        }
    }
}

TEST(Parser, ErrorTextsWithTheirLines)
{
    struct Case {
        QString Text;
        QStringList Errors;
    } cases[] = {
        {"", {"Error Line 0: syntax error"}},
        {"model m;\ngraph g;\nbegin\nend.", {"Error Line 4: Empty graph"}},
        // parsing goes on after an empty graph
        {"model m;\ngraph g; begin end.\ngraph h;\nbegin node n; begin x := end; end.",
         {"Error Line 2: Empty graph", "Error Line 4: syntax error"}},
        {"model m; graph g; begin node n; begin\n\n while x end; end.", {"Error Line 3: syntax error"}},
        {"model m; graph g; begin node n; begin\n with x end; end.", {"Error Line 2: syntax error"}},
        {"model m; graph g; begin node n; begin\n exit end; end.", {"Error Line 2: syntax error"}},
        {"model m; graph g; begin node n; begin\n say x end; end.", {"Error Line 2: syntax error"}},
        {"model m; graph g; begin node n; begin x := a ** b end; end.", {"Error Line 1: syntax error"}},
        {"model m; graph g; begin node n; begin x := a < b < c end; end.", {"Error Line 1: syntax error"}},
        {"model m; graph g; begin node n; begin end; end. extra", {"Error Line 1: syntax error"}},
        {"model m;\ngraph g;\nbegin\nnode n;\nbegin\nx := 1", {"Error Line 6: syntax error"}},
        // duplicates: names compare without case; the first one found is the only error
        {"model m; graph g; begin node n; begin end; end. graph G; begin node n; begin end; end.",
         {"duplicate graph (g)"}},
        {"model m; graph g; begin node N; begin end; node n; begin end; end.", {"duplicate node (n)"}},
        {"model m; graph g; begin node n; var a, b; dataset A: g; begin end; end.",
         {"duplicate variable (a)"}},
        {"model m; graph g; begin node n; var a, a; begin end; node n; begin end; end.",
         {"duplicate node (n)"}},
        {"model m; graph g; begin node n; var a; begin end; node k; var b, b; begin end; end.",
         {"duplicate variable (b)"}},
        {"model m; graph g; begin node n; begin x := '" + QString(300, u'x') + "' end; end.",
         {"Error Line 1: syntax error"}},
        {"model m; graph g; begin node n; begin " + QString(255, u'x') + " end; end.",
         {"sourcecode: quote not properly ended"}},
    };
    // The message is cut to 120 characters because some rows hold names or strings of hundreds.
    for (const Case& c : cases)
        EXPECT_EQ(ErrorsOf(c.Text), c.Errors) << qPrintable(c.Text.left(120));
}

TEST(Parser, AcceptedEdgeCases)
{
    // The braced list lives as long as the loop, so binding its elements by reference is valid.
    for (const QString& text : {
             // the same node name in two graphs
             QStringLiteral(
                 "model m; graph g; begin node n; begin end; end. graph h; begin node n; begin end; end."),
             // a comment may end on the last line, or never end at all
             QStringLiteral("model m; graph g; begin node n; begin end; end. { done }"),
             QStringLiteral("model m; graph g; begin node n; begin end; end. { never closed\n more"),
             QStringLiteral("model m; graph g; begin node n; begin end; end.\r\n"),
         }) {
        TQorParser parser;
        EXPECT_TRUE(ParseText(parser, text)) << qPrintable(text) << qPrintable(parser.Errors().join(u'\n'));
    }
}

// The parse reads the text itself; the lines are made only when Input is asked for. Both
// ways give the same lines, the same tree with the same line numbers and the same errors.
TEST(Parser, LineEndsReadFromTheTextAsFromTheLines)
{
    for (const bool broken : {false, true}) {
        const QStringList lines = {"model m;",      "graph g;",      "",
                                   "begin node n;", "begin x := 1;", broken ? "  = := 'a'" : "  y := 'a'",
                                   "end; end."};
        for (const QString& end : {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")}) {
            // A line end after the last line must not add an empty line, so Input has to give the
            // same seven lines either way.
            for (const bool finalEnd : {false, true}) {
                const QString text = lines.join(end) + (finalEnd ? end : QString());
                TQorParser fromText;
                fromText.SetSourceText(text);
                // Input has not been called on this parser, so it reads straight from the text.
                EXPECT_EQ(fromText.Parse(), !broken);
                EXPECT_EQ(fromText.Errors(),
                          broken ? QStringList{"Error Line 6: syntax error"} : QStringList());
                TQorParser fromLines;
                fromLines.SetSourceText(text);
                // This call has to come before Parse: it makes the lines, and so sends the parse
                // down the other path.
                EXPECT_EQ(fromLines.Input(), lines);
                fromLines.Parse();
                EXPECT_EQ(fromLines.Errors(), fromText.Errors());
                const TSourceTreeNodes& a = *fromText.ParseNodeList();
                const TSourceTreeNodes& b = *fromLines.ParseNodeList();
                EXPECT_EQ(treetest::CompareTrees(a, b), QString());
                // The checks above don't stop the test, so the counts may still differ here; the
                // smaller one keeps both lookups in range.
                for (int i = 0; i < std::min(a.Count(), b.Count()); ++i)
                    EXPECT_EQ(a.GetItem(i)->Line(), b.GetItem(i)->Line()) << i;
                EXPECT_EQ(fromText.Output().size(), fromLines.Output().size());
            }
        }
    }
}

// A text that fails keeps what was built, every node listed once in the order it was made.
TEST(Parser, AFailedParseListsTheNodesBuilt)
{
    TQorParser parser;
    // The second assignment has no right-hand side, so the parse breaks off after a good part of
    // the tree has been built.
    ASSERT_FALSE(ParseText(parser, "model m; graph g; begin node n; begin x := a + 1; y := end; end."));
    const TSourceTreeNodes& tree = *parser.ParseNodeList();
    // Makes sure that the loop has something to check and that items 0 and 1 exist.
    ASSERT_GT(tree.Count(), 5);
    std::set<const TSourceTreeNode*> seen;
    for (int i = 0; i < tree.Count(); ++i) {
        EXPECT_EQ(tree.GetItem(i)->Index(), i);
        // The insert reports false for a pointer that is already in the set, which would mean a
        // node listed twice.
        EXPECT_TRUE(seen.insert(tree.GetItem(i)).second);
    }
    // the first node made is the first identifier, "m"
    EXPECT_EQ(tree.GetItem(0)->Text(), "identifier");
    EXPECT_EQ(tree.GetItem(1)->Text(), "m");
}

// One parser is used for all the texts here, so errors, line count and tree of one parse must not
// leak into the next.
TEST(Parser, ParsesAgainFromTheFirstLine)
{
    TQorParser parser;
    EXPECT_FALSE(ParseText(parser, "model m;\ngraph"));
    EXPECT_EQ(parser.Errors(), QStringList({"Error Line 2: syntax error"}));
    EXPECT_TRUE(ParseText(parser, treetest::Corpus().first()));
    EXPECT_TRUE(parser.Errors().isEmpty());
    EXPECT_FALSE(ParseText(parser, "\n\nmodel"));
    EXPECT_EQ(parser.Errors(), QStringList({"Error Line 3: syntax error"}));
    // the tree can be taken over; the parser keeps an empty one
    ParseText(parser, treetest::Corpus().first());
    // Ownership of the tree passes to the caller. The parser's own list must still be there
    // afterwards, but empty.
    std::unique_ptr<TSourceTreeNodes> tree = parser.TakeParseNodeList();
    EXPECT_GT(tree->Count(), 100);
    EXPECT_EQ(parser.ParseNodeList()->Count(), 0);
}

TEST(Parser, DeepNestingEndsInStackOverflowNotACrash)
{
    const QString head = QStringLiteral("model m; graph g; begin node n; begin ");
    const QString tail = QStringLiteral(" end; end.");
    const int levels = 10000;
    // Five ways to nest: blocks, parentheses, then-parts, not and unary minus. In each of them an
    // outer level can't be finished before the innermost one has been read, so every level leaves
    // states on the parser stack, and 10000 levels must exceed its limit.
    const QStringList deep = {
        head + QStringLiteral("begin ").repeated(levels) + QStringLiteral("end ").repeated(levels) + tail,
        head + QStringLiteral("x := ") + QStringLiteral("( ").repeated(levels) + u'1' +
            QStringLiteral(" )").repeated(levels) + tail,
        head + QStringLiteral("if x then ").repeated(levels) + u'p' + tail,
        head + QStringLiteral("x := ") + QStringLiteral("not ").repeated(levels) + u'y' + tail,
        head + QStringLiteral("x := ") + QStringLiteral("- ").repeated(levels) + u'y' + tail,
    };
    for (const QString& text : deep) {
        TQorParser parser;
        // one line of more than 2047 characters is refused; spread the text over lines
        ParseText(parser, QString(text).replace(u' ', u'\n'));
        EXPECT_EQ(parser.Errors().size(), 1);
        // Only the end of the message is compared, because the line on which the stack runs out
        // differs between the five texts. With an empty list value(0) gives an empty string, so
        // the check fails without an invalid access.
        EXPECT_TRUE(parser.Errors().value(0).endsWith(": yyparse stack overflow"))
            << qPrintable(parser.Errors().value(0));
    }
    // 1024 states are allowed: nesting just inside the limit parses
    TQorParser parser;
    // 200 blocks fit as long as one block costs no more than five states: 200 * 5 = 1000, while
    // six each would need 1200.
    EXPECT_TRUE(ParseText(parser, head + QStringLiteral("begin\n").repeated(200) +
                                      QStringLiteral("end\n").repeated(200) + tail));
}

TEST(Parser, LongLeftRecursiveChainsParse)
{
    // lists and operator chains do not grow the parser stack, only the tree
    const int terms = 100000;
    TQorParser parser;
    // Each term starts a new line, which keeps every line far below the limit of 2047 characters.
    ASSERT_TRUE(ParseText(parser, QStringLiteral("model m; graph g; begin node n; begin x := 1") +
                                      QStringLiteral("\n+ 1").repeated(terms) +
                                      QStringLiteral(" end; end.")));
    // Each term adds at least an operator node and an operand node, hence more than twice as many
    // nodes as terms.
    EXPECT_GT(parser.ParseNodeList()->Count(), 2 * terms);
}

TEST(Parser, BadInputGivesALocatedErrorOrACleanFailure)
{
    // a 10 MB line
    {
        TQorParser parser;
        ParseText(parser, QStringLiteral("model m;\n") + QString(10 * 1024 * 1024, u'x'));
        EXPECT_EQ(parser.Errors(), QStringList({"Error Line 2: line too long (more than 2047 characters)"}));
    }
    // a model cut off anywhere: accepted only where a model ends, else one located error
    const QString model = treetest::Corpus().first();
    // Runs from the empty text up to the model less its last character; the complete model is left
    // out.
    for (int length = 0; length < model.size(); ++length) {
        TQorParser parser;
        const QString prefix = model.left(length);
        if (ParseText(parser, prefix))
            continue;
        // Must stop the test on failure, since first() below needs an element.
        ASSERT_EQ(parser.Errors().size(), 1) << qPrintable(prefix);
        EXPECT_TRUE(LocatedError.match(parser.Errors().first()).hasMatch())
            << qPrintable(parser.Errors().first());
    }
    // random bytes, and random token soup
    QRandomGenerator random(20240601);
    // The lone quote and the lone braces are there to open strings and comments that may never be
    // closed.
    const QStringList words = {"model", "graph",  "node",  "begin", "end",  "var", "dataset", "if", "then",
                               "else",  "repeat", "until", "call",  "goto", "x",   ":=",      ";",  ".",
                               ",",     "(",      ")",     "[",     "]",    "'",   "''",      "{",  "}",
                               "+",     "-",      "not",   "1",     "2.5",  "^",   ":",       "<>"};
    for (int round = 0; round < 3000; ++round) {
        // Holds 0 to 399 bytes, left unset here because the loop below fills each one.
        QByteArray bytes(static_cast<int>(random.bounded(400)), Qt::Uninitialized);
        for (char& b : bytes)
            b = static_cast<char>(random.bounded(256));
        // Odd rounds turn each byte into one character. Even rounds decode as UTF-8, where invalid
        // sequences become replacement characters.
        QString text = round % 2 ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
        // Every third round, 1000 of the 3000, throws the bytes away and uses words instead. The
        // valid opening takes the parser into a graph body, which random bytes would hardly ever
        // reach.
        if (round % 3 == 0) {
            QStringList soup{"model", "m", ";", "graph", "g", ";", "begin"};
            for (int i = 0; i < 60; ++i)
                soup << words[random.bounded(words.size())];
            text = soup.join(u' ');
        }
        TQorParser parser;
        if (ParseText(parser, text))
            continue;
        ASSERT_FALSE(parser.Errors().isEmpty());
        // Several errors are allowed here, unlike for the cut-off models, because parsing goes on
        // after an empty graph. Duplicate messages have no line number and are accepted by their
        // first word.
        for (const QString& error : parser.Errors())
            EXPECT_TRUE(LocatedError.match(error).hasMatch() || error.startsWith("duplicate "))
                << qPrintable(error);
    }
}
