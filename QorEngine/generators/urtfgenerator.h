// Fills RTF templates written with a word processor: the engine's tags (<var>, <textfragment>,
// <block>, <loop>) stand in the RTF as plain text, possibly split over formatting runs. The
// template is tokenised into a tree of groups, control words, text runs and tags, split tags
// are put back together, and the tree is rendered with the tags replaced, repeated or left out.
#pragma once

#include "QorEngine/generators/uTextGenerator.h"
#include "QorEngine/language/uSourceTree.h"
#include "common/StringList.h"

#include <QString>
#include <memory>
#include <unordered_set>
#include <vector>

class TDataCase;
class TGraph;
class TVarModel;

// What the last conversion left in Text: the filled document, the one-paragraph error
// document of unbalanced tags, or the template itself after a conversion error.
enum TRtfConvertStatus { rcFilled, rcErrorDocument, rcUnconverted };

class TRTFGenerator {
public:
    TRTFGenerator();
    virtual ~TRTFGenerator();
    TRTFGenerator(const TRTFGenerator&) = delete;
    TRTFGenerator& operator=(const TRTFGenerator&) = delete;

    TDataCase* DataCase() const { return FDataCase; }
    void SetDataCase(TDataCase* Value);
    // The template before the conversion, the result after it.
    TStringList& Text() { return FText; }
    // Tags are written out unchanged instead of being replaced (values are still looked up).
    bool Demo() const { return FDemo; }
    void SetDemo(bool Value) { FDemo = Value; }
    // Numbers articles and bracketed references after rendering.
    bool DoRenumRefs() const { return FDoRenumRefs; }
    void SetDoRenumRefs(bool Value) { FDoRenumRefs = Value; }

    // With DoGenerateNewText false only the tree is built and Text keeps the template. A failure
    // while parsing or rendering is shown to the user; Text then holds the template.
    void Convert(bool DoGenerateNewText);
    void Convert(TStringList& AText);
    TRtfConvertStatus ConvertStatus() const { return FConvertStatus; }
    // Why the last conversion did not fill the document; empty when it did.
    const QString& ConvertMessage() const { return FConvertMessage; }
    // Tokenises AText from Index (0-based, advanced) up to ALength under SourceNode.
    void ParseRTF(const QString& AText, qsizetype& Index, TSourceTreeNode* SourceNode, qsizetype ALength);
    // Renders every child of the tree's root into Text.
    void GenerateText();
    // Numbers the bracketed references: [n1]..[n9], [a], resets [r1]..[r9], labels and
    // references to them ([n2.label-]).
    void CustomRenumRefs();

    TSourceTreeNodes& SourceTreeNodes() { return FSourceTreeNodes; }

protected:
    // The text that replaces one tag, or (in suppression mode) any node.
    virtual void OnVariableFound(const QString& Variable, QString& Result) = 0;

    TDataCase* FDataCase = nullptr;
    TStringList FText;
    bool FDemo = false;
    std::vector<TSourceTreeNode*> FNodeList;
    QString FCurrentLoopGraph;
    qint32 FCurrentLoopIteration = 0;
    qint32 FCurrentLoopDsIteration = 0;
    QString FCurrentLoopDataSet;
    TVarModel* FCurrentVarModel = nullptr;
    bool FInTag = false;
    TSourceTreeNodes FSourceTreeNodes;
    bool FDoRenumRefs = false;
    bool FSearching = false;
    bool FBreaking = false;
    TSourceTreeNode* FStartLoop = nullptr;
    TGraph* FLoopingOverGraph = nullptr;
    bool FReactOnAll = false;
    qint32 FIgnoreCounter = 0;
    qint32 FIgnoreBlockCounter = 0;
    std::unique_ptr<THelperTextGenerator> FHTG;

private:
    void AddRtfToken(TSourceTreeNode* Node, const QString& Text);
    void ParseGroup(const QString& AText, qsizetype& Index, TSourceTreeNode* SourceNode, qsizetype ALength,
                    int Depth);
    // Joins the collected pieces of a split tag into the first of them.
    void CloseTag(TSourceTreeNode* LastPiece);
    QString RenderRoot(TSourceTreeNode* Root);
    void RenderNode(QString& Output, TSourceTreeNode* Node);
    void RenderTag(QString& Output, TSourceTreeNode* Node);
    void StartLoop(QString& Output, TSourceTreeNode* Node);
    void EndLoop(QString& Output, TSourceTreeNode* Node);
    void EndLoopState();
    // A loop that runs over nothing: its body is left out up to its </loop>.
    bool LoopBodyHidden() const;
    // The next visible row of the looped dataset after From; the row count when none.
    int NextVisibleRow(int From) const;
    void RenumArticles();
    bool CheckBlockBalance(TSourceTreeNode* Root, QString& Message);
    void CountBlockTags(TSourceTreeNode* Root, int& Starts, int& Ends, bool& TooManyEnds);
    // The repetition restarts rendering from the top, so a loop inside a loop cannot work.
    bool CheckLoopNesting(TSourceTreeNode* Root, QString& Message);

    // Writes a node's text where a tag's suppression or a hidden loop body leaves it out:
    // group braces always (the output stays balanced), control words that stood inside a
    // split tag too.
    void WriteStructure(QString& Output, TSourceTreeNode* Node);

    // Set by a </loop> that repeats; the renderer then runs the document again from the top.
    bool FRepeatPending = false;
    // Braces a repetition opens again when a loop starts in a deeper group than it ends.
    int FRepeatOpenGroups = 0;
    TRtfConvertStatus FConvertStatus = rcUnconverted;
    QString FConvertMessage;
    // Control words inside the pieces of a split tag: formatting of the text around the tag.
    std::unordered_set<const TSourceTreeNode*> FKeptInTag;
};

class TQorRTFGenerator : public TRTFGenerator {
protected:
    void OnVariableFound(const QString& Variable, QString& Result) override;
};
