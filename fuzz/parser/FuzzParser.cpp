// libFuzzer target for the model parser: any input must end in a clean parse or in error
// texts of the parser's own shapes; a parsed tree must keep the Sort invariant, and the
// pretty printer's text of it must parse back to the same tree.
#include "QorEngine/language/uGenerateSource.h"
#include "QorEngine/language/uQorParser.h"

#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "fuzz_parser: %s: %s\n", what, qPrintable(detail.left(2000)));
    std::abort();
}

// Leaves that hold the token that happened to follow an empty part; their text is not
// part of what the printer keeps.
bool IncidentalText(const TSourceTreeNode* node)
{
    if (node->Count() > 0)
        return false;
    switch (node->NodeType()) {
    case snStatements:
    case snIf_statement:
    case snElse_statement:
    case snLPAREN:
    case snRparen: return true;
    default: return false;
    }
}

void CompareTrees(const TSourceTreeNodes& a, const TSourceTreeNodes& b, const QString& written)
{
    if (a.Count() != b.Count())
        Fail("round trip changed the node count", written);
    for (int i = 0; i < a.Count(); ++i) {
        const TSourceTreeNode* x = a.GetItem(i);
        const TSourceTreeNode* y = b.GetItem(i);
        const int px = x->Parent() ? x->Parent()->Index() : -1;
        const int py = y->Parent() ? y->Parent()->Index() : -1;
        if (x->NodeType() != y->NodeType() || px != py || (!IncidentalText(x) && x->Text() != y->Text()))
            Fail("round trip changed the tree",
                 QStringLiteral("node %1 '%2' / '%3'\n").arg(i).arg(x->Text(), y->Text()) + written);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QRegularExpression located(QStringLiteral(
        R"(^(Error Line \d+: (syntax error|yyparse stack overflow|Empty graph|line too long \(more than 2047 characters\))|sourcecode: quote not properly ended|duplicate (graph|node|variable) \(.*\))$)"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Odd first bytes read the input as single-byte text, so every byte value occurs.
    const QString text = size > 0 && (data[0] & 1) ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);

    TQorParser parser;
    parser.SetSourceText(text);
    const bool ok = parser.Parse();
    if (ok != parser.Errors().isEmpty())
        Fail("result and errors disagree", text);
    for (const QString& error : parser.Errors())
        if (!located.match(error).hasMatch())
            Fail("unexpected error text", error);
    if (!ok) {
        // The data inspector shows nodes of whatever tree a failed parse left: writing them
        // must not fail either.
        TPrettyprinter printer;
        printer.SetSourceTree(parser.ParseNodeList());
        printer.Execute();
        for (int i = 0; i < parser.ParseNodeList()->Count(); ++i)
            if (parser.ParseNodeList()->GetItem(i)->NodeType() == snNode)
                printer.WriteNode(parser.ParseNodeList()->GetItem(i));
        return 0;
    }

    const TSourceTreeNodes& tree = *parser.ParseNodeList();
    for (int i = 0; i < tree.Count(); ++i)
        if (tree.GetItem(i)->Index() != i || (i > 0 && tree.GetItem(i)->Parent()->Index() >= i))
            Fail("flat list not in pre-order", text);

    TPrettyprinter printer;
    printer.SetSourceTree(parser.ParseNodeList());
    printer.Execute();
    // The printer keeps each statement on one line; a line past the scanner's buffer is
    // refused when read back, so such a model is not compared.
    for (const QString& line : printer.Source())
        if (line.size() > 2047)
            return 0;
    TQorParser again;
    again.SetSourceText(printer.SourceText());
    if (!again.Parse())
        Fail("printed text does not parse", again.Errors().join(u'\n') + u'\n' + printer.SourceText());
    CompareTrees(tree, *again.ParseNodeList(), printer.SourceText());
    return 0;
}
