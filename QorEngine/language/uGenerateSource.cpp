/*
 * Turns a parsed model tree back into source text, and writes single statements or expressions on
 * their own. Execute walks from the model through its graphs and nodes to their statements, and
 * the writing methods append finished lines to FSource, which SourceText joins. Expressions take
 * another path: Pieces splits a tree node into literals and children, and Expression puts these
 * together without touching FSource. Because FSource is shared, a call to WriteASingleStatement
 * replaces the text Execute left there, and Validate parses whatever the last of the two wrote.
 */
#include "QorEngine/language/uGenerateSource.h"

#include "QorEngine/language/uQorParser.h"

namespace {

const QString IndentStep = QStringLiteral("  ");

// The name under an identifier node (or the text of a bare leaf).
QString NameOf(const TSourceTreeNode* node)
{
    // A null node gives an empty name, so callers pass the result of GetItem without testing it. A
    // node that is no identifier is followed down its first children until an identifier or a leaf
    // is reached.
    if (!node)
        return {};
    if (node->NodeType() == snIdentifier && node->Count() > 0)
        return node->GetItem(0)->Text();
    if (node->NodeType() != snIdentifier && node->Count() > 0)
        return NameOf(node->GetItem(0));
    return node->Text();
}

// A childless snStatements node is no block. It goes to WriteStatement as an empty statement
// instead of getting begin and end.
bool IsBlock(const TSourceTreeNode* node)
{
    return node && node->NodeType() == snStatements && node->Count() > 0;
}

} // namespace

QString TPrettyprinter::SourceText() const
{
    QString text;
    // The last line gets its line break too, so the text of a filled FSource ends with CR LF, and
    // an empty FSource gives an empty text.
    for (const QString& line : FSource) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return text;
}

// model -> "model" name ";" graph {graph}
// graph -> "graph" name ";" "begin" node {node} "end" "."
void TPrettyprinter::Execute()
{
    FSource.clear();
    // Without a tree FSource stays empty, so SourceText returns an empty text and not that of an
    // earlier run.
    if (!FSourceTree || FSourceTree->Count() == 0)
        return;
    TSourceTreeNode* file = FSourceTree->GetItem(0);
    FSource.append(QStringLiteral("model ") + NameOf(file->GetItem(0)) + QStringLiteral(";"));
    TSourceTreeNode* graphList = file->GetItem(1);
    for (int g = 0; graphList && g < graphList->Count(); ++g) {
        TSourceTreeNode* graph = graphList->GetItem(g);
        // Must be set before the nodes are written: WriteNode builds its position keys from it.
        FCurrentGraphName = NameOf(graph->GetItem(0));
        FSource.append(QString());
        FSource.append(QStringLiteral("graph ") + FCurrentGraphName + QStringLiteral(";"));
        FSource.append(QStringLiteral("begin"));
        TSourceTreeNode* nodeList = graph->GetItem(1);
        if (nodeList && nodeList->NodeType() == snNodelist)
            for (int n = 0; n < nodeList->Count(); ++n)
                WriteNode(nodeList->GetItem(n));
        FSource.append(QString());
        FSource.append(QStringLiteral("end."));
    }
}

// node -> "node" name ";" ["var" name {"," name} ";"] ["dataset" {name ":" graph ";"}] block ";"
void TPrettyprinter::WriteNode(TSourceTreeNode* activenode)
{
    if (!activenode)
        return;
    FSource.append(QString());
    const QString name = NameOf(activenode->GetItem(0));
    FSource.append(QStringLiteral("  node ") + name + QStringLiteral(";"));
    // The size is taken right after the node line is appended, so it is that line's number counted
    // from 1. For model M with graph G and first node N, the lines before it are the model, a
    // blank, the graph, begin and another blank, which gives G/N the position 6. Execute clears
    // FSource but not this list, so a second run appends to it.
    if (FNodePositionList)
        FNodePositionList->append(
            {FCurrentGraphName + QStringLiteral("/") + name, static_cast<int>(FSource.size())});
    TSourceTreeNode* statements = activenode->GetItem(1);
    // The declarations are optional. When they are there they take child 1 and move the statements
    // to child 2; otherwise child 1 already holds the statements.
    if (statements && statements->NodeType() == snVar) {
        for (int d = 0; d < statements->Count(); ++d) {
            TSourceTreeNode* part = statements->GetItem(d);
            if (part->NodeType() == snList) {
                FSource.append(QStringLiteral("  var"));
                for (int i = 0; i < part->Count(); ++i)
                    FSource.append(QStringLiteral("    ") + NameOf(part->GetItem(i)) +
                                   (i + 1 < part->Count() ? QStringLiteral(",") : QStringLiteral(";")));
            } else if (part->NodeType() == snTyped_var_list) {
                FSource.append(QStringLiteral("  dataset"));
                for (int i = 0; i < part->Count(); ++i) {
                    TSourceTreeNode* entry = part->GetItem(i);
                    FSource.append(QStringLiteral("    ") + NameOf(entry->GetItem(0)) + QStringLiteral(": ") +
                                   NameOf(entry->GetItem(1)) + QStringLiteral(";"));
                }
            }
        }
        statements = activenode->GetItem(2);
    }
    FSource.append(QStringLiteral("  begin"));
    // A node without statements still gets its begin and end, as WriteStatements writes nothing
    // for null. Otherwise the statements stand one step deeper than begin, at four spaces.
    WriteStatements(statements, IndentStep);
    FSource.append(QStringLiteral("  end;"));
}

void TPrettyprinter::WriteStatements(TSourceTreeNode* activenode, const QString& indentstr)
{
    if (!activenode)
        return;
    // Callers pass the indent of the enclosing keyword, and the step inward is added here.
    // WriteStatementList, by contrast, expects the indent of the statements themselves.
    const QString indent = indentstr + IndentStep;
    if (activenode->NodeType() == snStatements && activenode->Count() > 0)
        WriteStatementList(activenode, indent, 0);
    else
        WriteStatement(activenode, indent, 0);
}

// Callers hand over their own depth and the items get one more. A branch of an if therefore counts
// the same with begin and end as without.
void TPrettyprinter::WriteStatementList(TSourceTreeNode* list, const QString& indent, int depth)
{
    for (int i = 0; i < list->Count(); ++i)
        WriteStatement(list->GetItem(i), indent, depth + 1);
}

void TPrettyprinter::WriteStatement(TSourceTreeNode* statement, const QString& indent, int depth)
{
    if (!statement)
        return;
    // A statement exactly at MaxStatementDepth is still written. When the exception leaves,
    // FSource keeps the lines appended so far, so its text is then incomplete.
    if (depth > MaxStatementDepth)
        throw Exception(QStringLiteral("statements nested too deeply to write"));
    // A childless then- or else-part is an empty statement.
    if (statement->Count() == 0 && statement->NodeType() != snStatements)
        return;
    const QString I = indent;
    switch (statement->NodeType()) {
    case snGoto_statement: {
        TSourceTreeNode* jump = statement->GetItem(0);
        if (!jump)
            return;
        switch (jump->NodeType()) {
        case snJump:
            FSource.append(I + QStringLiteral("goto ") + NameOf(jump->GetItem(0)) + QStringLiteral(";"));
            break;
        case snCall:
            FSource.append(I + QStringLiteral("call ") + NameOf(jump->GetItem(0)) + QStringLiteral(";"));
            break;
        // The graph and its index sit one level lower than in a plain call, under an indexed node.
        // Graph G with index i + 1 becomes call G[i + 1];
        case snIterate: {
            TSourceTreeNode* indexed = jump->GetItem(0);
            const TSourceTreeNode* graph = indexed ? indexed->GetItem(0) : nullptr;
            FSource.append(I + QStringLiteral("call ") + NameOf(graph) + QStringLiteral("[") +
                           Expression(indexed ? indexed->GetItem(1) : nullptr) + QStringLiteral("];"));
            break;
        }
        case snProceed:
            FSource.append(I + QStringLiteral("runto ") + NameOf(jump->GetItem(0)) + QStringLiteral(";"));
            break;
        case snLock: FSource.append(I + QStringLiteral("lock;")); break;
        case snCallNext:
            FSource.append(I + QStringLiteral("callnext ") + NameOf(jump->GetItem(0)) + QStringLiteral(";"));
            break;
        default: break;
        }
        break;
    }
    case snIO_statement:
        FSource.append(I + QStringLiteral("interface ") + NameOf(statement->GetItem(0)) +
                       QStringLiteral(";"));
        break;
    // repeat_statement -> "repeat" statements "until" condition
    case snRepeat_statement:
        FSource.append(I + QStringLiteral("repeat"));
        WriteStatements(statement->GetItem(0), I);
        FSource.append(I + QStringLiteral("until ") + Expression(statement->GetItem(1)) +
                       QStringLiteral(";"));
        break;
    // if_statement -> "if" condition "then" statement ["else" statement]
    case snIf_statement: {
        FSource.append(I + QStringLiteral("if ") + Expression(statement->GetItem(0)) +
                       QStringLiteral(" then"));
        TSourceTreeNode* thenPart = statement->GetItem(1);
        TSourceTreeNode* elsePart = statement->GetItem(2);
        if (IsBlock(thenPart)) {
            FSource.append(I + QStringLiteral("begin"));
            WriteStatementList(thenPart, I + IndentStep, depth);
            FSource.append(I + QStringLiteral("end"));
        } else if (thenPart) {
            WriteStatement(thenPart, I + IndentStep, depth + 1);
            // A semicolon before else would end the if. The branch was written as a full
            // statement, so its last line loses the semicolon again: x := 1; becomes x := 1 and
            // else follows on the next line.
            if (elsePart && thenPart->Count() > 0 && FSource.last().endsWith(u';'))
                FSource.last().chop(1);
        }
        if (elsePart) {
            FSource.append(I + QStringLiteral("else"));
            // The else part wraps its statement, while the then part is the statement itself. If
            // the wrapper is empty, nothing follows the else line, which then receives the closing
            // semicolon below.
            TSourceTreeNode* elseStatement = elsePart->GetItem(0);
            if (IsBlock(elseStatement)) {
                FSource.append(I + QStringLiteral("begin"));
                WriteStatementList(elseStatement, I + IndentStep, depth);
                FSource.append(I + QStringLiteral("end"));
            } else {
                WriteStatement(elseStatement, I + IndentStep, depth + 1);
            }
        }
        // Every statement ends with ";": after "end", and after an empty then- or
        // else-part, which would otherwise take the next statement in.
        if (!FSource.last().endsWith(u';'))
            FSource.last().append(u';');
        break;
    }
    case snAssignment_statement:
        FSource.append(I + Expression(statement->GetItem(0)) + QStringLiteral(" := ") +
                       Expression(statement->GetItem(1)) + QStringLiteral(";"));
        break;
    case snExternal_procedure: {
        QStringList arguments;
        if (TSourceTreeNode* parameter = statement->GetItem(1))
            for (int i = 0; i < parameter->Count(); ++i)
                arguments.append(Expression(parameter->GetItem(i)));
        FSource.append(I + NameOf(statement->GetItem(0)) + QStringLiteral("(") +
                       arguments.join(QStringLiteral(", ")) + QStringLiteral(");"));
        break;
    }
    // A procedure called without arguments is the bare identifier.
    case snIdentifier: FSource.append(I + NameOf(statement) + QStringLiteral(";")); break;
    // A block used as a statement; a childless one is an empty first statement.
    case snStatements:
        if (statement->Count() > 0) {
            FSource.append(I + QStringLiteral("begin"));
            WriteStatementList(statement, I + IndentStep, depth);
            FSource.append(I + QStringLiteral("end;"));
        } else if (statement->NextSibling()) {
            // The semicolon is needed only to part the empty statement from what follows. An empty
            // node body has nothing after it and stays at begin and end; while an empty repeat
            // body is followed by its condition and gets this line.
            FSource.append(I + QStringLiteral(";"));
        }
        break;
    default: break;
    }
}

// Gives the statement on one line, without its final semicolon. Line breaks become spaces but the
// indents stay, so an if with a short branch reads: if a > 1 then   x := 2. Trimming comes before
// the semicolon test, because the last line break has left a space at the end.
void TPrettyprinter::WriteASingleStatement(TSourceTreeNode* sourcenode, QString& text)
{
    FSource.clear();
    WriteStatement(sourcenode, QString(), 0);
    text = SourceText().replace(QStringLiteral("\r\n"), QStringLiteral(" ")).trimmed();
    if (text.endsWith(u';'))
        text.chop(1);
}

// Leaves FSource alone, so it can be called after Execute without losing the model's text.
void TPrettyprinter::WriteExpression(TSourceTreeNode* sourcenode, QString& text) const
{
    text = Expression(sourcenode);
}

namespace {

// One piece of an expression's text: a literal or a child's text.
struct TPiece {
    // When null, the piece is its Literal. A missing child thus becomes an empty literal and adds
    // nothing to the text.
    TSourceTreeNode* Child = nullptr;
    QString Literal;
};

// The kind is used as an index without a range check. The enumerators from snPlus to sn_GE must
// stay consecutive and in the order of this table, with sn_GE at snPlus + 13. A new operator needs
// its place in the enumeration, here and in the case list of Pieces.
const QString& OperatorText(TSourceTreeNodeType kind)
{
    static const QString texts[] = {QStringLiteral(" + "),   QStringLiteral(" - "),   QStringLiteral(" OR "),
                                    QStringLiteral(" * "),   QStringLiteral(" / "),   QStringLiteral(" DIV "),
                                    QStringLiteral(" MOD "), QStringLiteral(" AND "), QStringLiteral(" = "),
                                    QStringLiteral(" <> "),  QStringLiteral(" < "),   QStringLiteral(" > "),
                                    QStringLiteral(" <= "),  QStringLiteral(" >= ")};
    return texts[kind - snPlus];
}

// Splits one node only, without descending; Expression expands the children. Brackets come from
// snLPAREN nodes alone and are not derived from operator precedence, so a tree built by hand must
// contain them where the grouping matters. An unknown kind gives no pieces and so an empty text.
std::vector<TPiece> Pieces(TSourceTreeNode* node)
{
    auto child = [node](int i) { return TPiece{node->GetItem(i), {}}; };
    auto literal = [](const QString& text) { return TPiece{nullptr, text}; };
    auto list = [node](const QString& separator) {
        std::vector<TPiece> pieces;
        for (int i = 0; i < node->Count(); ++i) {
            if (i > 0)
                pieces.push_back({nullptr, separator});
            pieces.push_back({node->GetItem(i), {}});
        }
        return pieces;
    };
    switch (node->NodeType()) {
    case snVariable_access:
    case snBoolean_expression:
    case snExpression:
    case snSimple_expression: return {child(0)};
    case snIndexed_variable:
        return {child(0), literal(QStringLiteral("[")), child(1), literal(QStringLiteral("]"))};
    case snField_designator: return {child(0), literal(QStringLiteral(".")), child(1)};
    case snParameter: return list(QStringLiteral(","));
    case snFactor: return {literal(QStringLiteral("-")), child(0)};
    // The bracketed expression is the second child, not the first.
    case snLPAREN: return {literal(QStringLiteral("(")), child(1), literal(QStringLiteral(")"))};
    case sn_NOT: return {literal(QStringLiteral("NOT ")), child(0)};
    case snUnsigned_number: return {literal(node->GetItem(0) ? node->GetItem(0)->Text() : QString())};
    case snConstantstring: {
        QString value = node->GetItem(0) ? node->GetItem(0)->Text() : QString();
        // Quotes inside the string are doubled, so that the first of them does not end it: it's is
        // written as 'it''s'.
        return {literal(u'\'' + value.replace(u'\'', QStringLiteral("''")) + u'\'')};
    }
    case snFunction: {
        std::vector<TPiece> pieces{child(0), literal(QStringLiteral("("))};
        // The arguments are taken from the parameter node directly, to be joined with a comma and
        // a space. A parameter node expanded as a child of its own gets a bare comma.
        if (TSourceTreeNode* parameter = node->GetItem(1))
            for (int i = 0; i < parameter->Count(); ++i) {
                if (i > 0)
                    pieces.push_back(literal(QStringLiteral(", ")));
                pieces.push_back({parameter->GetItem(i), {}});
            }
        pieces.push_back(literal(QStringLiteral(")")));
        return pieces;
    }
    case snPlus:
    case snMinus:
    case snOR:
    case snMultiply:
    case snDivide:
    case snDIV:
    case snMOD:
    case snAND:
    case sn_EQUAL:
    case sn_NOTEQUAL:
    case sn_LT:
    case sn_GT:
    case sn_LE:
    case sn_GE: return {child(0), literal(OperatorText(node->NodeType())), child(1)};
    case snIdentifier: return {literal(NameOf(node))};
    case snPointer: return {literal(QStringLiteral("^")), child(0)};
    // Written as the keyword, so that the text parses back to the same tree.
    case sn_NIL: return {literal(QStringLiteral("nil"))};
    default: return {};
    }
}

} // namespace

QString TPrettyprinter::Expression(TSourceTreeNode* node) const
{
    if (!node)
        return {};
    // An explicit stack: a chain like a + b + ... + z is as deep as it is long.
    struct TFrame {
        std::vector<TPiece> Pieces;
        size_t Next = 0;
        QString Text;
    };
    std::vector<TFrame> stack;
    stack.push_back({Pieces(node), 0, {}});
    for (;;) {
        // This reference is good only until the stack grows or shrinks, since either may
        // invalidate it. Next is therefore advanced before a child is pushed, and the finished
        // text is moved out before its frame is popped.
        TFrame& frame = stack.back();
        if (frame.Next == frame.Pieces.size()) {
            QString text = std::move(frame.Text);
            stack.pop_back();
            if (stack.empty())
                return text;
            QString& parent = stack.back().Text;
            // In a chain such as a + b + c the left operand comes first and is the longest part.
            // Moving it into the still empty parent saves copying the growing text again at each
            // level.
            if (parent.isEmpty())
                parent = std::move(text);
            else
                parent += text;
            continue;
        }
        TPiece& piece = frame.Pieces[frame.Next++];
        if (piece.Child)
            stack.push_back({Pieces(piece.Child), 0, {}});
        else
            frame.Text += piece.Literal;
    }
}

// Checks the text and not the tree, so Execute has to run first. A good result means that the
// parser reported no errors, not that it built the same tree. FErrorStr is filled in either case,
// and the success text ends with a space that a comparison must include.
void TPrettyprinter::Validate()
{
    TQorParser parser;
    parser.SetSourceText(SourceText());
    parser.Parse();
    FErrorStr = parser.Errors().isEmpty() ? QStringLiteral("validate ok ") : parser.Errors().first();
}
