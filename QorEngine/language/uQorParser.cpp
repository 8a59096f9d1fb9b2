/*
 * Turns a model text into a source tree and gathers the graph names, token codes and error texts
 * that go with it. TQorParser::Parse empties the results of the last run, lends the lexer and the
 * automaton the tree and lists of this one, and runs the automaton, whose grammar actions build
 * nodes through TParser. When no error came up it looks for duplicate names, and last it lists the
 * nodes. The text waits either as one string or as lines, and FLinesMade tells which of the two is
 * valid.
 */
#include "QorEngine/language/uQorParser.h"

#include <QSet>
#include <cassert>

// ---------------------------------------------------------------------------------------------
// TParser: the building blocks of the grammar's actions

void TParser::Reset(TSourceTreeNodes* tree, QStringList* graph, QStringList* errors)
{
    // These are borrowed: Parse sets them before the automaton runs and back to null after it, so
    // the building blocks can only be used in between.
    FTree = tree;
    FGraph = graph;
    FErrors = errors;
}

TSourceTreeNode* TParser::Make(TSourceTextId text, TSourceTreeNodeType kind,
                               std::initializer_list<TSourceTreeNode*> children)
{
    const auto line = static_cast<quint32>(FLexer->Line());
    const int count = static_cast<int>(children.size());
    TSourceTreeNode* node = FTree->BuildNode(text, kind, count, line);
    if (count == 0)
        return node;
    TSourceTreeNode* made[8];
    // A grammar action may pass at most eight children; a rule that needs more must raise the
    // array size and this bound together.
    assert(count <= 8);
    int i = 0;
    for (TSourceTreeNode* child : children)
        made[i++] = child ? child : FTree->BuildNode(FTree->InternText(FLexer->TokenText()), kind, 0, line);
    TSourceTreeNodes::BuildChildren(node, made, count);
    return node;
}

TSourceTreeNode* TParser::Append(TSourceTreeNode* list, std::initializer_list<TSourceTreeNode*> nodes)
{
    for (TSourceTreeNode* node : nodes)
        if (node)
            list->AttachLast(node);
    // Each call moves the list to the line the lexer has reached, so its line follows the last
    // element and not the first.
    list->SetLine(static_cast<quint32>(FLexer->Line()));
    return list;
}

// LeafText and AddGraphName count on the two levels built here: they read the name from the first
// child, not from the outer node, whose text is fixed.
TSourceTreeNode* TParser::Identifier()
{
    // Identifiers are ASCII, so lower-casing them is a plain character shift.
    const QStringView token = FLexer->TokenText();
    char16_t lower[TLexer::TokenTextLimit];
    // The buffer bounds the name: what lies past TokenTextLimit characters is left out of the
    // leaf.
    const qsizetype length = std::min<qsizetype>(token.size(), TLexer::TokenTextLimit);
    const QChar* text = token.data();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = text[i].unicode();
        // For G this gives 71 + 32 = 103, which is g; digits and lower-case letters pass
        // unchanged.
        lower[i] = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
    }
    const auto line = static_cast<quint32>(FLexer->Line());
    TSourceTreeNode* node = FTree->BuildNode(QOR_TEXT("identifier"), snIdentifier, 1, line);
    TSourceTreeNode* leaf =
        FTree->BuildNode(FTree->InternText(QStringView(lower, length)), snIdentifier, 0, line);
    TSourceTreeNodes::BuildChildren(node, &leaf, 1);
    return node;
}

TSourceTreeNode* TParser::Value(QStringView text)
{
    return FTree->BuildNode(FTree->InternText(text), snValue, 0, static_cast<quint32>(FLexer->Line()));
}

TSourceTreeNode* TParser::ValueOfToken()
{
    return Value(FLexer->TokenText());
}

TSourceTreeNode* TParser::ValueOfString()
{
    return Value(FLexer->StringValue());
}

void TParser::AddGraphName(TSourceTreeNode* header)
{
    const TSourceTreeNode* identifier = header->GetItem(0);
    // A header without an identifier, or an identifier without a leaf, adds nothing to the graph
    // names.
    if (identifier && identifier->GetItem(0))
        FGraph->append(identifier->GetItem(0)->Text());
}

void TParser::Error(const QString& text)
{
    // The line number is filled in first, so a percent marker inside the text, which goes in last,
    // stays as it is.
    FErrors->append(QStringLiteral("Error Line %1: %2").arg(FLexer->Line()).arg(text));
}

// ---------------------------------------------------------------------------------------------
// TQorParser

TQorParser::TQorParser()
    : FParsenodelist(std::make_unique<TSourceTreeNodes>()), FLexer(std::make_unique<TLexer>()),
      FParser(std::make_unique<TParser>(FLexer.get()))
{}

// Members are destroyed in reverse order of declaration, so FParser goes before the FLexer it
// points to.
TQorParser::~TQorParser() = default;

QStringList TQorParser::SplitLines(const QString& text)
{
    QStringList lines;
    const QChar* data = text.constData();
    const qsizetype size = text.size();
    lines.reserve(text.count(u'\n') + 1);
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] != u'\r' && data[i] != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // A CR LF pair is one break. In "a\r\nb\n" the CR at 1 ends the line a and the LF at 2 is
        // skipped, so the next line starts at 3.
        if (data[i] == u'\r' && i + 1 < size && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // In the same text the last LF sets start to 5, which is the size, so no empty line is added
    // after it.
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

void TQorParser::SetSourceText(const QString& text)
{
    // A list obtained earlier from Input reads as empty from now on, until Input is called again.
    FYYinput.clear();
    FSourceText = text;
    FLinesMade = false;
}

QStringList& TQorParser::Input()
{
    // Once the lines are made they are the source: changes made through the returned reference are
    // what the next Parse reads.
    if (!FLinesMade) {
        FYYinput = SplitLines(FSourceText);
        FSourceText.clear();
        FLinesMade = true;
    }
    return FYYinput;
}

const QStringList& TQorParser::Tokens() const
{
    // Filled on the first call after a parse. Parse clears the names and this flag together, so
    // old names cannot mix with new codes.
    if (!FTokensMade) {
        FTokens.reserve(static_cast<qsizetype>(FTokenCodes.size()));
        for (quint16 code : FTokenCodes)
            FTokens.append(TLexer::TokenName(code));
        FTokensMade = true;
    }
    return FTokens;
}

void TQorParser::SetParseNodeList(std::unique_ptr<TSourceTreeNodes> Value)
{
    // A null pointer is replaced by an empty tree, so that ParseNodeList still has a tree to
    // answer.
    FParsenodelist = Value ? std::move(Value) : std::make_unique<TSourceTreeNodes>();
}

std::unique_ptr<TSourceTreeNodes> TQorParser::TakeParseNodeList()
{
    // Only the pointer moves. The tree object keeps its address, which its storage range records
    // as the owner of the nodes.
    std::unique_ptr<TSourceTreeNodes> tree = std::move(FParsenodelist);
    FParsenodelist = std::make_unique<TSourceTreeNodes>();
    return tree;
}

bool TQorParser::Parse()
{
    FTokenCodes.clear();
    FTokens.clear();
    FTokensMade = false;
    FVariables.clear();
    FGraph.clear();
    FNodes.clear();
    FErrors.clear();
    FYYoutput.clear();
    FParsenodelist = std::make_unique<TSourceTreeNodes>();
    // Room for the tokens and nodes a text of this size makes; memory that stays unused is
    // never touched.
    qsizetype characters = FSourceText.size();
    if (FLinesMade)
        for (const QString& line : std::as_const(FYYinput))
            characters += line.size() + 1;
    // Reckons with one token per three characters, so 3000 characters reserve 1000 codes; a denser
    // text only makes the vector grow.
    FTokenCodes.reserve(static_cast<size_t>(characters / 3));
    // The lexer is given the member itself and not a copy, so neither the lines nor the text may
    // change until parse returns.
    if (FLinesMade)
        FLexer->Reset(&FYYinput, &FYYoutput, &FTokenCodes);
    else
        FLexer->Reset(QStringView(FSourceText), &FYYoutput, &FTokenCodes);
    FParser->Reset(FParsenodelist.get(), &FGraph, &FErrors);
    try {
        FParser->parse();
    } catch (const Exception& e) {
        FErrors.append(e.Message());
    } catch (const std::bad_alloc&) {
        // The tree's storage throws this as well when its range is full, so it can mean a text too
        // large for one tree and not just a lack of memory.
        FErrors.append(QStringLiteral("sourcecode: out of memory"));
    }
    // The nodes were made without the flat list; it is made once, in tree order when the
    // text was accepted (the order callers walk), else in the order the nodes were made.
    if (FErrors.isEmpty())
        CheckDuplicates();
    // A duplicate name counts as an error by now, so such a tree is listed in the order its nodes
    // were made.
    FParsenodelist->ListBuiltNodes(FErrors.isEmpty());
    FLexer->SetLine(0);
    FParser->Reset(nullptr, nullptr, nullptr);
    return FErrors.isEmpty();
}

TSourceTreeNode* FindNodeBySequence(TSourceTreeNode* ANode,
                                    std::initializer_list<TSourceTreeNodeType> sequence)
{
    if (!ANode || sequence.size() == 0)
        return nullptr;
    // Depth first without recursion: trees can be far deeper than the C stack allows.
    std::vector<TSourceTreeNode*> stack{ANode};
    while (!stack.empty()) {
        TSourceTreeNode* node = stack.back();
        stack.pop_back();
        TSourceTreeNode* step = node;
        size_t matched = 0;
        for (TSourceTreeNodeType kind : sequence) {
            if (!step || step->NodeType() != kind)
                break;
            // The step goes down only while kinds remain, so after a full match it stands on the
            // node of the last kind. For snGraph_header, snIdentifier that is the identifier, not
            // its leaf.
            if (++matched < sequence.size())
                step = step->GetItem(0);
        }
        if (matched == sequence.size())
            return step;
        // Pushed last to first, so that the first child is the next one taken from the stack.
        for (int i = node->Count() - 1; i >= 0; --i)
            stack.push_back(node->GetItem(i));
    }
    return nullptr;
}

namespace {

QString LeafText(TSourceTreeNode* identifier)
{
    if (!identifier)
        return {};
    TSourceTreeNode* leaf = identifier->GetItem(0);
    return leaf ? leaf->Text() : identifier->Text();
}

} // namespace

// Graph names first, then node names per graph, then variable names per node; the first
// duplicate found is the only one reported.
void TQorParser::CheckDuplicates()
{
    TSourceTreeNode* graphList = FindNodeBySequence(FParsenodelist->RootNode(), {snGraphlist});
    if (!graphList)
        return;
    auto firstRepeat = [](const QStringList& names) -> QString {
        QSet<QString> seen;
        for (const QString& name : names) {
            // Compares in lower case but returns the later name as it was spelled: Ab, c, AB gives
            // AB. A null string stands for no repeat.
            if (seen.contains(name.toLower()))
                return name;
            seen.insert(name.toLower());
        }
        return {};
    };
    auto report = [this](const char* what, const QString& name) {
        FErrors.append(QStringLiteral("duplicate %1 (%2)").arg(QLatin1String(what), name));
    };

    QStringList graphNames;
    std::vector<TSourceTreeNode*> nodeLists;
    for (int g = 0; g < graphList->Count(); ++g) {
        TSourceTreeNode* graph = graphList->GetItem(g);
        graphNames.append(LeafText(FindNodeBySequence(graph, {snGraph_header, snIdentifier})));
        // A graph without a node list adds no entry, so positions in nodeLists need not match
        // those in graphNames.
        if (TSourceTreeNode* nodeList = FindNodeBySequence(graph, {snNodelist}))
            nodeLists.push_back(nodeList);
    }
    if (const QString name = firstRepeat(graphNames); !name.isNull()) {
        report("graph", name);
        return;
    }
    for (TSourceTreeNode* nodeList : nodeLists) {
        // The names start anew for each node list, so two graphs may use the same node name.
        QStringList nodeNames;
        for (int n = 0; n < nodeList->Count(); ++n)
            nodeNames.append(
                LeafText(FindNodeBySequence(nodeList->GetItem(n), {snNode_header, snIdentifier})));
        if (const QString name = firstRepeat(nodeNames); !name.isNull()) {
            report("node", name);
            return;
        }
    }
    for (TSourceTreeNode* nodeList : nodeLists) {
        for (int n = 0; n < nodeList->Count(); ++n) {
            // Only the declaration part is searched: a node without one has no snVar child,
            // and no snVar can stand among the statements.
            TSourceTreeNode* var = nodeList->GetItem(n)->GetItem(1);
            if (!var || var->NodeType() != snVar)
                continue;
            // Plain and typed variables go into one list, so a name declared once in each form is
            // also a repeat.
            QStringList names;
            if (TSourceTreeNode* list = FindNodeBySequence(var, {snList}))
                for (int i = 0; i < list->Count(); ++i)
                    names.append(LeafText(list->GetItem(i)));
            if (TSourceTreeNode* typed = FindNodeBySequence(var, {snTyped_var_list}))
                for (int i = 0; i < typed->Count(); ++i)
                    names.append(LeafText(typed->GetItem(i)->GetItem(0)));
            if (const QString name = firstRepeat(names); !name.isNull()) {
                report("variable", name);
                return;
            }
        }
    }
}
