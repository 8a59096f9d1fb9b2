// The model parser: an LALR(1) automaton (generated from QorGrammar.y) whose reductions
// build the source tree, and the facade TQorParser that runs one parse, collects the
// graph names, token names and error texts and checks names for duplicates.
#pragma once

#include "QorEngine/language/uQorLexer.h"
#include "QorEngine/language/uSourceTree.h"

#include <QStringList>
#include <initializer_list>
#include <memory>

// The number of a fixed node text of the grammar's actions, registered once per process.
#define QOR_TEXT(text)                                                                                       \
    ([]() -> TSourceTextId {                                                                                 \
        static const TSourceTextId id = RegisterFixedSourceText(QStringLiteral(text));                       \
        return id;                                                                                           \
    }())

class TParser : public TLexerParserBase {
public:
    // The automaton keeps at most this many states; one more is a stack overflow.
    static constexpr int StackSize = 1024;

    explicit TParser(TLexer* ALexer) : FLexer(ALexer) {}

    // Points the parser at the tree and lists of one parse.
    void Reset(TSourceTreeNodes* tree, QStringList* graph, QStringList* errors);
    // Runs the automaton over the scanner's tokens; 0 when the text was accepted.
    int parse() override;

    TLexer* Lexer() const { return FLexer; }
    QStringList& Input() { return FInput; }
    QStringList& Output() { return FOutput; }

    // Building blocks of the grammar's actions.
    // A new node; each child is attached in order, a missing child becomes a leaf of the
    // same kind holding the current token text.
    // The text is a fixed text (see QOR_TEXT).
    TSourceTreeNode* Make(TSourceTextId text, TSourceTreeNodeType kind,
                          std::initializer_list<TSourceTreeNode*> children = {});
    // Attaches the nodes as last children of the list node (a missing one is skipped).
    TSourceTreeNode* Append(TSourceTreeNode* list, std::initializer_list<TSourceTreeNode*> nodes);
    // The identifier node over a leaf with the token's text in lower case.
    TSourceTreeNode* Identifier();
    // A literal leaf (snValue) with the given text.
    TSourceTreeNode* Value(QStringView text);
    TSourceTreeNode* ValueOfToken();
    TSourceTreeNode* ValueOfString();
    void AddGraphName(TSourceTreeNode* header);
    // Adds "Error Line <line>: <text>" to the error list.
    void Error(const QString& text);

private:
    TLexer* FLexer;
    QStringList FInput;
    QStringList FOutput;
    TSourceTreeNodes* FTree = nullptr;
    QStringList* FGraph = nullptr;
    QStringList* FErrors = nullptr;
};

class TQorParser {
public:
    TQorParser();
    ~TQorParser();
    TQorParser(const TQorParser&) = delete;
    TQorParser& operator=(const TQorParser&) = delete;

    // Parses Input into a new tree; true when no error was found.
    bool Parse();

    // The model text, one line per entry (GetInput).
    QStringList& Input();
    // Input.Text := text: splits at CR LF, LF or CR; a final line break adds no line. The
    // lines are made only when Input is asked for; the parse reads the text itself.
    void SetSourceText(const QString& text);
    const QStringList& Output() const { return FYYoutput; }
    // One entry per token read: its name, or an empty line for the unnamed ones.
    const QStringList& Tokens() const;
    const QStringList& Graph() const { return FGraph; }
    const QStringList& Errors() const { return FErrors; }
    QStringList GetErrors() const { return FErrors; }

    // The tree of the last parse; it belongs to the parser and is replaced by the next parse.
    TSourceTreeNodes* ParseNodeList() const { return FParsenodelist.get(); }
    TSourceTreeNodes* GetParseNodeList() const { return FParsenodelist.get(); }
    void SetParseNodeList(std::unique_ptr<TSourceTreeNodes> Value);
    // Hands the tree of the last parse to the caller and leaves an empty one.
    std::unique_ptr<TSourceTreeNodes> TakeParseNodeList();

    static QStringList SplitLines(const QString& text);

private:
    void CheckDuplicates();

    QStringList FYYinput;
    // The text of SetSourceText while its lines have not been made.
    QString FSourceText;
    bool FLinesMade = true;
    QStringList FYYoutput;
    // The token codes; the name list is made when asked for.
    std::vector<quint16> FTokenCodes;
    mutable QStringList FTokens;
    mutable bool FTokensMade = false;
    QStringList FVariables;
    QStringList FGraph;
    QStringList FNodes;
    QStringList FErrors;
    std::unique_ptr<TSourceTreeNodes> FParsenodelist;
    std::unique_ptr<TLexer> FLexer;
    std::unique_ptr<TParser> FParser;
};

// Finds, from ANode, the first node (depth first, children in order) whose kind and whose
// first children's kinds follow the sequence; answers the node at the end of the sequence.
TSourceTreeNode* FindNodeBySequence(TSourceTreeNode* ANode,
                                    std::initializer_list<TSourceTreeNodeType> sequence);
