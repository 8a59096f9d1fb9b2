// The Word (.docx) filler: unpacks the template, resolves the engine's tags in the main
// document part and its headers and footers (tags may be split over runs), expands loops
// into copies of runs or paragraphs, removes hidden blocks, splits paragraphs at line
// breaks in values and applies the bold, italic and underline marks of values.
#pragma once

#include "QorEngine/generators/uTextGenerator.h"

#include <QHash>
#include <QList>
#include <QString>
#include <libxml/tree.h>
#include <memory>
#include <vector>

class TDataCase;
class TSourceTreeNodes;

// One open loop while a part's loops are expanded.
struct TLoopStack {
    QString FDataSetName;
    QString FCalledFrom;
    QString FGraphName;
    qint32 FIteration = 0;
    // Position of "<" of the start tag in its text node, and that node's index among all w:t.
    qint32 FStartIndex = 0;
    qint32 FStartLoopElementIndex = 0;
    qint32 FEndLoopElementIndex = 0;
    qint32 FEndIndex = 0;
    qint32 FFirstParagraphIndex = 0;
};

class TDocXGenerator {
public:
    TDocXGenerator();
    ~TDocXGenerator();
    TDocXGenerator(const TDocXGenerator&) = delete;
    TDocXGenerator& operator=(const TDocXGenerator&) = delete;

    TDataCase* DataCase() const { return FDataCase; }
    // Also the tag core's.
    void SetDataCase(TDataCase* Value);
    // Offered; the conversion does not use it.
    TSourceTreeNodes* SourceTreeNodes() const { return FSourceTreeNodes; }
    void SetSourceTreeNodes(TSourceTreeNodes* Value) { FSourceTreeNodes = Value; }
    const QString& SourceFileName() const { return FSourceFileName; }
    void SetSourceFileName(const QString& Value) { FSourceFileName = Value; }
    const QString& TargetFileName() const { return FTargetFileName; }
    void SetTargetFileName(const QString& Value) { FTargetFileName = Value; }
    bool DoRenumRefs() const { return FDoRenumRefs; }
    void SetDoRenumRefs(bool Value) { FDoRenumRefs = Value; }
    // The tag core, for its groups object.
    THelperTextGenerator* HTG() const { return FHTG.get(); }

    // Fills SourceFileName into TargetFileName. The target appears only when the whole
    // conversion succeeded; an earlier target stays until then.
    void Convert();

    // Resolves one part's XML text in place (as Convert does for each part); false when the
    // text is no well-formed XML, which leaves it unchanged.
    bool ProcessPart(QByteArray& Xml);

private:
    struct TPart;

    void MarkElements(TPart& Part);
    void ExpandLoops(TPart& Part);
    void ExpandTextLoop(TPart& Part, TLoopStack& Loop, const QList<int>& Iterations, int EndNode, int EndPos,
                        int EndLength, int& ContinueNode, int& ContinuePos);
    void ExpandNodesLoop(TPart& Part, TLoopStack& Loop, const QList<int>& Iterations, int EndNode, int EndPos,
                         int& ContinueNode, int& ContinuePos);
    void ExpandRunLoop(TPart& Part, TLoopStack& Loop, const QList<int>& Iterations, xmlNodePtr StartT,
                       xmlNodePtr EndT, const std::vector<xmlNodePtr>& Content);
    void ExpandParagraphLoop(TPart& Part, TLoopStack& Loop, const QList<int>& Iterations, xmlNodePtr StartT,
                             xmlNodePtr EndT, const std::vector<xmlNodePtr>& Content);
    QString WriteLoopStart(const TLoopStack& Loop, int Iteration, bool Closed, bool CloseBefore,
                           const QString& Text) const;
    QList<int> LoopIterations(const TLoopStack& Loop, bool InOneNode) const;
    void ResolveTags(TPart& Part);
    void RemoveHiddenParagraphs(TPart& Part);
    void MergeParagraphs(TPart& Part);
    void SplitLineBreaks(TPart& Part);
    void ApplyInlineMarks(TPart& Part);
    void RemoveMarks(TPart& Part);
    // "[n1]", "[n2.label]" numbered in place, "[n2.label-]" replaced by that number; letters
    // ("[a1]") are removed without a number.
    void RenumberRefs(TPart& Part);
    void ClearLoops();

    bool FDoRenumRefs = false;
    QString FSourceFileName;
    QString FTargetFileName;
    QString FTempFolder;
    TSourceTreeNodes* FSourceTreeNodes = nullptr;
    TDataCase* FDataCase = nullptr;
    std::unique_ptr<THelperTextGenerator> FHTG;
    qint32 FCurrentLoopIteration = 0;
    QString FCurrentLoopDataSet;
    QString FCurrentLoopGraph;
    TTextFragmentHolders FTextOutputList;
    std::vector<std::unique_ptr<TLoopStack>> FStackOfLoops;
    qint32 FLevelArray[10] = {};
    // "level.label" -> number
    QHash<QString, QString> FRefTitleList;
    int FOpenBlocks = 0;
};
