// The tag core shared by the template fillers: tag attributes, the value of a <var> tag,
// collected text fragments for <textfragment>, the decision of a <block>, and how a data
// value reads in a generated document (booleans as Dutch words, line breaks in the form of
// the output kind, the options of a tag's format list).
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <unordered_set>
#include <vector>

class TDataCase;
class TDataDescription;
class TData;
class TVarModel;
class TmodGroups;
class TSourceTreeNode;
class TStringList;

// The output kind; it selects the line-break text.
enum TDocType { dtRTF, dtHTML, dtWord };

// One text fragment collected with textoutput.
class TTextFragmentHolder {
public:
    // The identifier, lower case.
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& Value) { FDescription = Value; }
    // The node's iteration; 0 when the output ran outside a node.
    int Iteration() const { return FIteration; }
    void SetIteration(int Value) { FIteration = Value; }
    // Outputs with the same identifier and iteration, joined with one space.
    const QString& Value() const { return FValue; }
    void SetValue(const QString& Value) { FValue = Value; }
    // The graph of the first output's node; empty without a node.
    const QString& CalledFrom() const { return FCalledFrom; }
    void SetCalledFrom(const QString& Value) { FCalledFrom = Value; }

private:
    QString FDescription;
    qint32 FIteration = 0;
    QString FValue;
    QString FCalledFrom;
};

using TTextFragmentHolders = std::vector<std::unique_ptr<TTextFragmentHolder>>;

// Fills Holders (cleared first) from the text outputs of the case's path list, in path order.
void CollectTextOutputs(TDataCase* DataCase, TTextFragmentHolders& Holders);

class THelperTextGenerator {
public:
    THelperTextGenerator() = default;
    virtual ~THelperTextGenerator() = default;
    THelperTextGenerator(const THelperTextGenerator&) = delete;
    THelperTextGenerator& operator=(const THelperTextGenerator&) = delete;

    TDataCase* DataCase() const { return FDataCase; }
    void SetDataCase(TDataCase* Value) { FDataCase = Value; }
    // May be none; then question labels come out empty.
    TmodGroups* Groups() const { return FGroups; }
    void SetGroups(TmodGroups* Value) { FGroups = Value; }
    // Handed over by a filler for one conversion; not owned.
    TTextFragmentHolders* TextOutputlist() const { return FTextOutputList; }
    void SetTextOutputlist(TTextFragmentHolders* Value) { FTextOutputList = Value; }
    // Values, labels and fragments written into a document have the characters that the
    // output kind reads as markup escaped (RTF: "\", "{", "}") before line breaks are put
    // in, so a typed value cannot change the document's structure. Off by default.
    bool EscapeValues() const { return FEscapeValues; }
    void SetEscapeValues(bool Value) { FEscapeValues = Value; }

    static QString GetAttributeValue(const QString& Attributes, const QString& AttName);
    static bool HasAttributeValue(const QString& Attributes, const QString& AttName);
    // An empty loop dataset or loop graph means no such loop is active.
    QString ReplaceVar(const QString& Attributes, int CurrentLoopIteration, const QString& CurrentLoopDataSet,
                       const QString& CurrentLoopGraph, TDocType DocType);
    QString ReplaceTextFragment(const QString& Attributes, int CurrentLoopIteration,
                                const QString& CurrentLoopDataSet, const QString& CurrentLoopGraph,
                                TDocType DocType);
    bool CheckBlock(const QString& Attributes, int CurrentLoopIteration, const QString& CurrentLoopDataSet,
                    const QString& CurrentLoopGraph, bool CaseInsensitive);

    // Description may be none. Raises an assertion failure when no data case is set.
    QString DataValueToString(const QString& AValue, TDataDescription* Description, const QString& AFormat,
                              TDocType DocType);

private:
    bool CompareValues(const QString& Left, const QString& Operator, const QString& Right) const;
    bool EvaluateCondition(const QString& Condition, const QString& Value) const;
    static void ApplyHolderText(const TTextFragmentHolder* Holder, const QString& LineBreak, QString& Result,
                                bool& Found);
    QString GetQuestionLabel(TData* Data) const;
    // The cell a dotted dataset name points at ("graph[n].node.ds.node.cell"); Found false when
    // the name does not resolve.
    static QString NestedDatasetValue(const QString& Name, TVarModel* Model, bool& Found);
    void FormatNumber(const QString& Format, QString& Value, TDataDescription* Description);
    static void SplitNumber(const QString& ValueText, QString& IntegerPart, QString& Fraction);
    static QString GroupThousands(const QString& Digits, QChar Separator);
    static QString PadDecimals(const QString& Fraction, TDataDescription* Description);
    QString EnumerationText(TDataDescription* Description, const QString& Value,
                            const QString& DescriptionName);
    QString DateText(const QString& Value);
    // The value as EscapeValues asks for it (unchanged when off).
    QString Escaped(const QString& Value, TDocType DocType) const;

    TDataCase* FDataCase = nullptr;
    TmodGroups* FGroups = nullptr;
    TTextFragmentHolders* FTextOutputList = nullptr;
    bool FEscapeValues = false;
};

// Fills HTML and plain-text templates: the template is parsed into a tree of elements,
// comments and texts, and the tree is written out again with the engine's tags (<var>,
// <textfragment>, <block>, <loop>) replaced from the data case. Values are written
// escaped for HTML.
class TTextGenerator {
public:
    TTextGenerator();
    ~TTextGenerator();
    TTextGenerator(const TTextGenerator&) = delete;
    TTextGenerator& operator=(const TTextGenerator&) = delete;

    TDataCase* DataCase() const { return FDataCase; }
    void SetDataCase(TDataCase* Value);
    TmodGroups* Groups() const { return FGroups; }
    void SetGroups(TmodGroups* Value);
    // The template before Convert, the result after it.
    TStringList* Text() const { return FText.get(); }
    bool Demo() const { return FDemo; }
    void SetDemo(bool Value) { FDemo = Value; }
    // On by default; a plain-text document may switch it off.
    bool EscapeValues() const;
    void SetEscapeValues(bool Value);

    // Converts Text in place. A closing tag that does not match raises Error 1039.
    void Convert();
    // Copies AText in, converts, and copies the result back.
    void Convert(TStringList& AText);
    // Parses AText from Index (0-based, advanced past what was read) up to ALength and adds
    // the nodes under SourceNode; an element with content takes the nodes up to its closing tag.
    void ParseHTML(const QString& AText, int& Index, int ALength, TSourceTreeNode* SourceNode);

private:
    // One <loop> being rendered; loops nest, the innermost is the last.
    struct TLoopState {
        QString Graph;
        int Iteration = 0;
        QString DataSet;
        TVarModel* VarModel = nullptr;
    };

    void GenerateNode(QString& Output, const QString& Indent, TDocType DocType, TSourceTreeNode* Node);
    void GenerateChildren(QString& Output, const QString& Indent, TDocType DocType, TSourceTreeNode* Node);
    void GenerateLoop(QString& Output, const QString& Indent, TDocType DocType, TSourceTreeNode* Node,
                      const QString& Attributes);
    // The loop a name belongs to: the innermost one whose graph or dataset the name starts
    // with, else the innermost one (no loop outside loops).
    const TLoopState& LoopFor(const QString& Name) const;
    bool IsAttributeNode(const TSourceTreeNode* Node) const;

    TDataCase* FDataCase = nullptr;
    TmodGroups* FGroups = nullptr;
    std::unique_ptr<THelperTextGenerator> FHTG;
    std::unique_ptr<TStringList> FText;
    bool FDemo = false;
    std::vector<TLoopState> FLoops;
    TTextFragmentHolders* FTextOutputList = nullptr;
    std::unordered_set<const TSourceTreeNode*> FAttributeNodes;
};
