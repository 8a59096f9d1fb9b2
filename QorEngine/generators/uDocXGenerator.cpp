// The Word (.docx) filler: template unpacked with libzip into a fresh working folder, the
// XML parts filled through libxml2, the result packed under a temporary name and renamed.
#include "QorEngine/generators/uDocXGenerator.h"

#include "QorEngine/model/uVarModelMethods.h"
#include "QorEngine/runtime/uDataCase.h"
#include "common/Exception.h"
#include "common/SysUtils.h"
#include "common/qorlib.h"
#include "common/qorlibFiles.h"
#include "common/qorxmllib.h"
#include "common/uDocXPackage.h"
#include "common/uLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdio>
#include <functional>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <zip.h>

using namespace WordML;

namespace {

const char* const WordNamespace = WordMLNamespace;
// Marks the elements a loop may repeat as a block. The loop code tests just whether the attribute
// is there, not its value, so copies may carry the same GUID as their original.
const char* const GuidMark = "qorguid";
// Set by ResolveTags to one of three values: "true" for a paragraph that goes, "merge" for one
// that takes in the paragraph after it, "false" for one that stays. RemoveHiddenParagraphs and
// MergeParagraphs act on them, and RemoveMarks must take them out before the part is written.
const char* const RemoveMark = "qorpleaseremove";

// The characters after the "<" at (Node, Pos) up to the next ">", read on into the following
// nodes when needed, lower-cased. False when no ">" follows.
bool CollectTag(const std::vector<QString>& Texts, int Node, int Pos, QString& Tag, int& EndNode, int& EndPos)
{
    // Word may cut a tag into several runs, so it is gathered across nodes. From Pos 1 in "a<va"
    // and "r x>b", the first node gives "va" and the second "r x": Tag is "var x", EndNode the
    // second node and EndPos 3. The first ">" ends the tag, even one between quotes. On false,
    // EndNode and EndPos keep the caller's values.
    Tag.clear();
    int p = Pos + 1;
    for (int i = Node; i < int(Texts.size()); ++i, p = 0) {
        const int gt = Texts[i].indexOf(u'>', p);
        if (gt >= 0) {
            Tag += Texts[i].mid(p, gt - p);
            Tag = Tag.toLower();
            EndNode = i;
            EndPos = gt;
            return true;
        }
        Tag += Texts[i].mid(p);
    }
    return false;
}

enum TTagKind { tkNone, tkVar, tkEndVar, tkFragment, tkEndFragment, tkBlock, tkEndBlock, tkLoop, tkEndLoop };

TTagKind KindOf(const QString& Tag)
{
    // Expects lower-case text, as CollectTag delivers it. The opening prefixes end in a blank, so
    // a tag without attributes, or an inline mark such as b, comes out as tkNone and is treated as
    // plain text.
    static const struct {
        const char* Prefix;
        TTagKind Kind;
    } kinds[] = {{"var ", tkVar},
                 {"/var", tkEndVar},
                 {"textfragment ", tkFragment},
                 {"/textfragment", tkEndFragment},
                 {"block ", tkBlock},
                 {"/block", tkEndBlock},
                 {"loop ", tkLoop},
                 {"/loop", tkEndLoop}};
    for (const auto& k : kinds)
        if (Tag.startsWith(QLatin1String(k.Prefix)))
            return k.Kind;
    return tkNone;
}

std::vector<QString> TextsOf(const std::vector<xmlNodePtr>& Nodes)
{
    // The result runs parallel to Nodes: index k in one belongs to index k in the other. Callers
    // that add or drop runs must fetch both lists again.
    std::vector<QString> result;
    result.reserve(Nodes.size());
    for (xmlNodePtr n : Nodes)
        result.push_back(Text(n));
    return result;
}

// Removes a tag from the text of Nodes[Node] at Pos through its ">" (outside double quotes
// when QuoteAware), going on into the following nodes.
void RemoveTagText(const std::vector<xmlNodePtr>& Nodes, int Node, int Pos, bool QuoteAware)
{
    // The quote state is carried from node to node, because a quoted attribute value can itself be
    // spread over several runs.
    bool quoted = false;
    int p = Pos;
    for (int i = Node; i < int(Nodes.size()); ++i, p = 0) {
        const QString text = Text(Nodes[i]);
        for (int c = p; c < text.size(); ++c) {
            if (QuoteAware && text[c] == u'"')
                quoted = !quoted;
            else if (text[c] == u'>' && !quoted) {
                // In the first node the text before Pos survives; in a later one everything up to
                // the ">" belongs to the tag. Nodes wholly inside the tag end up empty but stay in
                // the tree, so node indexes do not shift.
                SetText(Nodes[i], text.left(i == Node ? Pos : 0) + text.mid(c + 1));
                return;
            }
        }
        SetText(Nodes[i], text.left(i == Node ? Pos : 0));
    }
}

// Replaces the text up to and including its first ">" by Head.
QString ReplaceFirstTag(const QString& Text, const QString& Head)
{
    // Used on copied runs, whose text begins with the loop tag of the first iteration: that tag is
    // exchanged for Head and the content behind it is kept. Without a ">" Head is simply put in
    // front.
    const int gt = Text.indexOf(u'>');
    return Head + (gt >= 0 ? Text.mid(gt + 1) : Text);
}

} // namespace

// One part's document with the "w" namespace registered for XPath.
struct TDocXGenerator::TPart {
    // Borrowed: the destructor frees the XPath context but leaves the document to its owner, which
    // must outlive this object.
    xmlDocPtr Doc;
    xmlXPathContextPtr Ctx;

    explicit TPart(xmlDocPtr D) : Doc(D), Ctx(xmlXPathNewContext(D))
    {
        xmlXPathRegisterNs(Ctx, BAD_CAST "w", BAD_CAST WordNamespace);
    }
    ~TPart() { xmlXPathFreeContext(Ctx); }
    // A copy would free the same XPath context a second time.
    TPart(const TPart&) = delete;
    TPart& operator=(const TPart&) = delete;

    std::vector<xmlNodePtr> Select(const char* Query, xmlNodePtr Context = nullptr)
    {
        std::vector<xmlNodePtr> result;
        // A relative query such as "w:tr/w:tc/w:p" starts at Context, or at the root element when
        // none is given. A query beginning with "//" searches the whole document whatever the
        // context is.
        Ctx->node = Context ? Context : xmlDocGetRootElement(Doc);
        xmlXPathObjectPtr obj = xmlXPathEvalExpression(BAD_CAST Query, Ctx);
        // A query that fails gives no object and one without hits may give no node set; both end
        // as an empty list. The nodes returned belong to the tree, so freeing the result object
        // leaves them usable.
        if (obj && obj->nodesetval)
            for (int i = 0; i < obj->nodesetval->nodeNr; ++i)
                result.push_back(obj->nodesetval->nodeTab[i]);
        xmlXPathFreeObject(obj);
        return result;
    }
    // An element inside a text element (no valid part has one) is part of that text: writing
    // the text replaces it, so it is never a node of its own in these lists.
    std::vector<xmlNodePtr> Texts() { return Select("//w:t[not(ancestor::w:t)]"); }
    std::vector<xmlNodePtr> Paragraphs() { return Select("//w:p[not(ancestor::w:t)]"); }
};

TDocXGenerator::TDocXGenerator() : FHTG(std::make_unique<THelperTextGenerator>()) {}

TDocXGenerator::~TDocXGenerator() = default;

void TDocXGenerator::SetDataCase(TDataCase* Value)
{
    // Loops read the data case from here while tags are resolved through the text generator, so
    // both must be given the same one.
    FDataCase = Value;
    FHTG->SetDataCase(Value);
}

void TDocXGenerator::ClearLoops()
{
    FStackOfLoops.clear();
}

void TDocXGenerator::Convert()
{
    QorAssert(QFileInfo(FSourceFileName).isFile(),
              Format("Assertion failed: template %s does not exist (uDocXGenerator)", FSourceFileName));
    QorAssert(FDataCase != nullptr, QStringLiteral("Assertion failed: no data case (uDocXGenerator)"));
    const QFileInfo target(FTargetFileName);
    QDir().mkpath(target.absolutePath());

    // A fresh folder per conversion, removed on every way out, so nothing of an earlier run
    // reaches this document.
    QString index = MakeFileNameSafe(FDataCase->Index());
    // The index becomes part of the folder and zip names, so it must not be empty. The six X are
    // replaced by random characters, which keeps two conversions of the same case apart.
    if (index.isEmpty())
        index = QStringLiteral("case");
    const QString appFolder = GetUserAppFolder(QStringLiteral("tempdoccreate"));
    if (appFolder.isEmpty())
        throw EFileError(Format("Could not create a temporary folder for %s", FSourceFileName));
    QTemporaryDir work(appFolder + index + QStringLiteral("-XXXXXX"));
    if (!work.isValid())
        throw EFileError(Format("Could not create a temporary folder for %s", FSourceFileName));
    const QString zipCopy = work.path() + u'/' + index + QStringLiteral(".zip");
    FTempFolder = work.path() + QStringLiteral("/doc/");
    QDir().mkpath(FTempFolder);

    // Runs on exceptions too. The text generator holds a pointer to FTextOutputList, so it is
    // detached before the list is cleared. Being declared after the temporary folder, this is
    // destroyed before that folder is removed.
    struct TCleanup {
        TDocXGenerator* G;
        ~TCleanup()
        {
            G->FHTG->SetTextOutputlist(nullptr);
            G->FTextOutputList.clear();
            G->ClearLoops();
            G->FTempFolder.clear();
        }
    } cleanup{this};

    if (!CopyFileOrShowError(FSourceFileName, zipCopy, false))
        throw EFileError(Format("Could not copy template %s", FSourceFileName));
    const QStringList entries = UnpackDocX(zipCopy, FTempFolder);
    QorAssert(QFileInfo(FTempFolder + QStringLiteral("word/document.xml")).isFile(),
              Format("Assertion failed: %s holds no word/document.xml (uDocXGenerator)", FSourceFileName));

    CollectTextOutputs(FDataCase, FTextOutputList);
    FHTG->SetTextOutputlist(&FTextOutputList);
    ClearLoops();

    // Parts not listed here are packed just as they were unpacked. Headers and footers are
    // optional and skipped when absent; the main document was checked above.
    static const char* const parts[] = {"word/document.xml", "word/header1.xml", "word/header2.xml",
                                        "word/header3.xml",  "word/footer1.xml", "word/footer2.xml",
                                        "word/footer3.xml"};
    for (const char* part : parts) {
        const QString fileName = FTempFolder + QLatin1String(part);
        QFile file(fileName);
        if (!file.exists())
            continue;
        if (!file.open(QIODevice::ReadOnly))
            throw EFileError(Format("Could not read %s", fileName));
        QByteArray xml = file.readAll();
        file.close();
        // False means the template's own XML could not be parsed. The part on disk is then
        // untouched and the conversion goes on, whereas errors found after filling stop it.
        if (!ProcessPart(xml)) {
            Log().AddLog(ltError, Format("DocX: %s of %s is no well-formed XML; kept unchanged",
                                         QString::fromLatin1(part), FSourceFileName));
            continue;
        }
        // What was written must read again, or the document would not open.
        TXMLParseError parseError;
        if (!ParseXMLSafely(xml, parseError))
            throw EFileError(Format("DocX: %s of %s is no well-formed XML after filling: %s",
                                    QString::fromLatin1(part), FSourceFileName, parseError.Reason));
        // QSaveFile replaces the part at commit, so a short or failed write leaves the unpacked
        // part as it was and the exception keeps it from being packed.
        QSaveFile out(fileName);
        if (!out.open(QIODevice::WriteOnly) || out.write(xml) != xml.size() || !out.commit())
            throw EFileError(Format("Could not write %s", fileName));
    }

    // Packed beside the target under a temporary name; the target is replaced in one step.
    QTemporaryFile packed(target.absolutePath() + u'/' + u'.' + target.fileName() +
                          QStringLiteral("-XXXXXX"));
    if (!packed.open())
        throw EFileError(Format("Could not create %s", FTargetFileName));
    // Closing leaves the file in place under its unique name, for PackDocX to fill by that name.
    // If packing or renaming fails, the destructor deletes it and an existing target stays as it
    // was.
    packed.close();
    PackDocX(FTempFolder, entries, packed.fileName());
    // Both names lie in the same folder, so the rename does not have to cross file systems.
    if (std::rename(QFile::encodeName(packed.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        throw EFileError(Format("Could not write %s", FTargetFileName));
    // After the rename the file is the finished target, so the temporary object must give up its
    // claim to delete it.
    packed.setAutoRemove(false);
}

bool TDocXGenerator::ProcessPart(QByteArray& Xml)
{
    TXMLParseError error;
    TXmlDocPtr doc = ParseXMLSafely(Xml, error);
    if (!doc)
        return false;
    // Declared after the document, so the XPath context is freed before the document it refers to.
    TPart part(doc.get());
    FCurrentLoopIteration = 0;
    FCurrentLoopDataSet.clear();
    FCurrentLoopGraph.clear();
    // The order matters. Marks come first because loop copies look for them; loops are expanded
    // before tags are resolved so that each copy knows its iteration; hidden paragraphs go before
    // the merge, so that a merging paragraph meets the one where the hidden block ends. Line
    // breaks and inline marks are handled once the values are in the text.
    MarkElements(part);
    ExpandLoops(part);
    ResolveTags(part);
    RemoveHiddenParagraphs(part);
    MergeParagraphs(part);
    SplitLineBreaks(part);
    ApplyInlineMarks(part);
    RemoveMarks(part);
    if (FDoRenumRefs)
        RenumberRefs(part);
    // ResolveTags leaves the number of blocks still open here. Throwing before the dump leaves Xml
    // unchanged, and no target is written.
    if (FOpenBlocks > 0)
        throw Exception(QStringLiteral("too many beginblocks"));
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc.get(), &mem, &size, "UTF-8");
    // The bytes are copied, because the buffer belongs to libxml2 and must be released with
    // xmlFree.
    Xml = QByteArray(reinterpret_cast<const char*>(mem), size);
    xmlFree(mem);
    return true;
}

void TDocXGenerator::MarkElements(TPart& Part)
{
    // Must run before ExpandLoops: elements without this mark, such as section properties, end the
    // row of elements that is repeated along with a paragraph.
    for (xmlNodePtr n : Part.Select("//w:p | //w:body | //w:tc | //w:tbl"))
        SetAttr(n, GuidMark, NewGuidStr());
}

void TDocXGenerator::RemoveMarks(TPart& Part)
{
    // The attribute names are spelled out in the query and must match GuidMark and RemoveMark.
    // They are working data and must not reach the finished document.
    for (xmlNodePtr n : Part.Select("//*[@qorguid] | //*[@qorpleaseremove]")) {
        RemoveAttr(n, GuidMark);
        RemoveAttr(n, RemoveMark);
    }
}

// --- loops ------------------------------------------------------------------------------

QList<int> TDocXGenerator::LoopIterations(const TLoopStack& Loop, bool InOneNode) const
{
    // Returns the iteration numbers to write, which may have gaps: for a data set whose rows 0 and
    // 2 are visible and row 1 is not, the list is 0, 2. A graph name takes precedence over a data
    // set name. An unknown name, or a loop with neither, gives an empty list.
    QList<int> result;
    if (!Loop.FGraphName.isEmpty()) {
        for (int i = 0; i < FDataCase->GraphCount(); ++i) {
            TGraph* g = FDataCase->GetGraph(i);
            // The names come from a tag that CollectTag lower-cased, so they have to be compared
            // without regard to case.
            if (g->Name().compare(Loop.FGraphName, Qt::CaseInsensitive) != 0)
                continue;
            // With calledfrom given, a graph counts if the one before it has that name; one
            // without a predecessor is left out.
            if (!Loop.FCalledFrom.isEmpty()) {
                TGraph* caller = g->Previous();
                if (!caller || caller->Name().compare(Loop.FCalledFrom, Qt::CaseInsensitive) != 0)
                    continue;
            }
            // Graphs on the path count in both cases. Those merely touched are added when the
            // loop's start and end tags stand in one text node.
            if (g->Status() == gsInPath || (InOneNode && g->Status() == gsTouched))
                result << g->Iteration();
        }
    } else if (!Loop.FDataSetName.isEmpty()) {
        TData* data = FDataCase->GetDataByName(Loop.FDataSetName, Loop.FIteration);
        std::unique_ptr<TVarModel> model = data ? StringToVarModel(data->Value()) : nullptr;
        if (model)
            for (int r = 0; r < model->GraphCount(); ++r)
                if (model->GraphRef(r).TupleVisibility == tvVisible)
                    result << r;
    }
    return result;
}

QString TDocXGenerator::WriteLoopStart(const TLoopStack& Loop, int Iteration, bool Closed, bool CloseBefore,
                                       const QString& Text) const
{
    // Three forms are built here. Closed wraps Text in a complete loop pair for a loop within one
    // text node. Neither flag gives the opening tag of the first iteration. CloseBefore puts an
    // end tag in front, so that each further copy first closes the iteration before it.
    QString head = CloseBefore ? QStringLiteral("</loop>") : QString();
    if (!Loop.FGraphName.isEmpty())
        head += Format("<loop graphname=\"%s\" iteration=\"%d\" calledfrom=\"%s\">", Loop.FGraphName,
                       Iteration, Loop.FCalledFrom);
    else
        head += Format("<loop dataset=\"%s\" iteration=\"%d\">", Loop.FDataSetName, Iteration);
    return head + Text + (Closed ? QStringLiteral("</loop>") : QString());
}

void TDocXGenerator::ExpandLoops(TPart& Part)
{
    // One pass over the text with a stack. An end tag closes the innermost open loop, so inner
    // loops are expanded first and an outer loop then copies the finished result. Edits happen at
    // or after the loop's own start tag, so the stored positions of enclosing loops, which lie
    // earlier, stay valid.
    ClearLoops();
    int endLoops = 0;
    std::vector<xmlNodePtr> nodes = Part.Texts();
    std::vector<QString> texts = TextsOf(nodes);
    int i = 0;
    int p = 0;
    while (i < int(texts.size())) {
        const int lt = texts[i].indexOf(u'<', p);
        if (lt < 0) {
            ++i;
            p = 0;
            continue;
        }
        QString tag;
        int en = 0;
        int ep = 0;
        // With no ">" from here to the end of the part, no later "<" can start a complete tag
        // either.
        if (!CollectTag(texts, i, lt, tag, en, ep))
            break;
        const TTagKind kind = KindOf(tag);
        if (kind == tkLoop) {
            auto loop = std::make_unique<TLoopStack>();
            loop->FDataSetName = THelperTextGenerator::GetAttributeValue(tag, QStringLiteral("dataset"));
            // Template tags name the graph in "graph", while WriteLoopStart writes "graphname",
            // which is what ResolveTags reads.
            loop->FGraphName = THelperTextGenerator::GetAttributeValue(tag, QStringLiteral("graph"));
            loop->FCalledFrom = THelperTextGenerator::GetAttributeValue(tag, QStringLiteral("calledfrom"));
            loop->FIteration =
                StrToIntDef(THelperTextGenerator::GetAttributeValue(tag, QStringLiteral("iteration")), 0);
            loop->FStartIndex = lt;
            loop->FStartLoopElementIndex = i;
            FStackOfLoops.push_back(std::move(loop));
            i = en;
            p = ep + 1;
            continue;
        }
        // An end tag must be exactly "/loop", apart from blanks. The scan resumes one character on
        // and not behind the ">": in "a < b" followed by a loop tag, the first "<" collects
        // everything up to that tag's ">", and the real tag would otherwise be missed.
        if (kind != tkEndLoop || tag.trimmed() != QLatin1String("/loop")) {
            p = lt + 1;
            continue;
        }
        ++endLoops;
        if (FStackOfLoops.empty())
            throw Exception(Format("found an end loop, but no start. (%dth endloop)", endLoops));
        std::unique_ptr<TLoopStack> loop = std::move(FStackOfLoops.back());
        FStackOfLoops.pop_back();
        loop->FEndLoopElementIndex = i;
        loop->FEndIndex = lt;
        // Decided by where the two "<" stand. The end tag itself may still run on into later
        // nodes.
        const bool inOneNode = loop->FStartLoopElementIndex == i;
        const QList<int> iterations = LoopIterations(*loop, inOneNode);
        int nextNode = i;
        int nextPos = 0;
        // The length of the end tag, 7 for a plain one, or -1 when its ">" lies in a later node.
        if (inOneNode)
            ExpandTextLoop(Part, *loop, iterations, i, lt, en == i ? ep - lt + 1 : -1, nextNode, nextPos);
        else
            ExpandNodesLoop(Part, *loop, iterations, i, lt, nextNode, nextPos);
        // The expansion may have split or added runs, so the old node list no longer matches the
        // tree. The returned position lies behind the written copies, whose loop tags would
        // otherwise be expanded again.
        nodes = Part.Texts();
        texts = TextsOf(nodes);
        i = nextNode;
        p = nextPos;
    }
}

void TDocXGenerator::ExpandTextLoop(TPart& Part, TLoopStack& Loop, const QList<int>& Iterations, int EndNode,
                                    int EndPos, int EndLength, int& ContinueNode, int& ContinuePos)
{
    std::vector<xmlNodePtr> nodes = Part.Texts();
    const QString text = Text(nodes[EndNode]);
    // The start tag closes in this same node, because the end tag after it was found here. The
    // body is what lies between the two tags.
    const int startEnd = text.indexOf(u'>', Loop.FStartIndex);
    const QString body = text.mid(startEnd + 1, EndPos - startEnd - 1);
    QString rest;
    if (EndLength >= 0)
        rest = text.mid(EndPos + EndLength);
    else
        RemoveTagText(nodes, EndNode + 1, 0, false); // the end tag goes on in the next nodes
    Log().AddLog(ltDebug,
                 QStringLiteral("DocX loop: ") + text.mid(Loop.FStartIndex, EndPos - Loop.FStartIndex));
    // Each iteration gets a full copy of the body within its own loop pair, from which ResolveTags
    // later learns the iteration. With no iterations the tags and the body all disappear, unlike
    // in ExpandNodesLoop.
    QString expanded;
    for (int iteration : Iterations)
        expanded += WriteLoopStart(Loop, iteration, true, false, body);
    SetText(nodes[EndNode], text.left(Loop.FStartIndex) + expanded + rest);
    ContinueNode = EndNode;
    ContinuePos = Loop.FStartIndex + int(expanded.size());
}

void TDocXGenerator::ExpandNodesLoop(TPart& Part, TLoopStack& Loop, const QList<int>& Iterations, int EndNode,
                                     int EndPos, int& ContinueNode, int& ContinuePos)
{
    std::vector<xmlNodePtr> nodes = Part.Texts();
    xmlNodePtr start = nodes[Loop.FStartLoopElementIndex];
    xmlNodePtr end = nodes[EndNode];
    const QString startText = Text(start);
    QorAssert(Loop.FStartIndex < startText.size() && startText[Loop.FStartIndex] == u'<',
              QStringLiteral("Your startindex is wrong"));

    // The end run first: its copy keeps the text before the end tag. The start may lie in that
    // run or, in a damaged part, in a run nested inside it; either way the split frees it and
    // its copy takes its place.
    const int startInEndRun = Contains(RunOf(end), start) ? IndexOf(TextsIn(RunOf(end)), start) : -1;
    // After the split, end begins with the end tag and the copy in front of it holds the text
    // before that tag. The copy's last text is therefore the last piece of loop content.
    xmlNodePtr endCopyRun = SplitRunAt(end, EndPos);
    const std::vector<xmlNodePtr> endCopyTexts = TextsIn(endCopyRun);
    xmlNodePtr endContent = endCopyTexts.back();
    if (startInEndRun >= 0)
        start = endCopyTexts[startInEndRun];
    // The same cut at the other side: start now begins with the start tag, and earlier text sits
    // in a run of its own that is not repeated. Removing the tag leaves the bare content in start,
    // possibly an empty text.
    SplitRunAt(start, Loop.FStartIndex);
    nodes = Part.Texts();
    RemoveTagText(nodes, IndexOf(nodes, start), 0, true);

    nodes = Part.Texts();
    const int first = IndexOf(nodes, start);
    const int last = IndexOf(nodes, endContent);
    // From start to endContent inclusive. The node with the end tag stays outside, so copies never
    // contain it.
    std::vector<xmlNodePtr> content(nodes.begin() + first, nodes.begin() + last + 1);
    for (int k = first + 1; k <= last; ++k)
        if (Ancestor(nodes[k], "p") != Ancestor(nodes[k - 1], "p")) {
            Loop.FFirstParagraphIndex = k;
            break;
        }

    if (Iterations.isEmpty()) {
        // The content stays once; its end tag goes too, so that it closes no enclosing loop.
        RemoveTagText(nodes, IndexOf(nodes, end), 0, false);
        // The end node now begins with whatever followed the end tag, so scanning goes on from its
        // first character.
        ContinueNode = IndexOf(Part.Texts(), end);
        ContinuePos = 0;
        return;
    }
    // The existing content serves as the first iteration and the existing end tag closes the last
    // one. For iterations 0, 2 and 5 the result is: start 0, content, end and start 2, content,
    // end and start 5, content, end.
    SetText(start, WriteLoopStart(Loop, Iterations[0], false, false, Text(start)));
    // Text outside paragraphs (never written by Word) is repeated run by run.
    if (Ancestor(start, "p") == Ancestor(end, "p") || !Ancestor(start, "p") || !Ancestor(end, "p"))
        ExpandRunLoop(Part, Loop, Iterations, start, end, content);
    else
        ExpandParagraphLoop(Part, Loop, Iterations, start, end, content);

    nodes = Part.Texts();
    const std::vector<QString> texts = TextsOf(nodes);
    // The end node still begins with its end tag. Scanning resumes behind that tag, past all
    // copies.
    const int endIndex = IndexOf(nodes, end);
    QString tag;
    int en = endIndex;
    int ep = 0;
    CollectTag(texts, endIndex, 0, tag, en, ep);
    ContinueNode = en;
    ContinuePos = ep + 1;
}

void TDocXGenerator::ExpandRunLoop(TPart&, TLoopStack& Loop, const QList<int>& Iterations, xmlNodePtr StartT,
                                   xmlNodePtr EndT, const std::vector<xmlNodePtr>& Content)
{
    // Each run once, although it may hold several text nodes. Neighbours are compared, which is
    // enough because the content is in document order.
    std::vector<xmlNodePtr> runs;
    for (xmlNodePtr t : Content)
        if (runs.empty() || runs.back() != RunOf(t))
            runs.push_back(RunOf(t));
    xmlNodePtr startRun = RunOf(StartT);
    // The position of the start text within its run, used to find its counterpart in each copy.
    const int startInRun = IndexOf(TextsIn(startRun), StartT);
    xmlNodePtr endRun = RunOf(EndT);
    for (int k = 1; k < Iterations.size(); ++k)
        for (xmlNodePtr run : runs) {
            xmlNodePtr copy = xmlCopyNode(run, 1);
            // Inserting before the end run puts the copies behind the original content, in order.
            // In the copy of the start run, the first iteration's tag becomes an end tag plus the
            // start tag of iteration k.
            InsertBefore(endRun, copy);
            if (run == startRun) {
                xmlNodePtr t = TextsIn(copy)[startInRun];
                SetText(
                    t, ReplaceFirstTag(Text(t), WriteLoopStart(Loop, Iterations[k], false, true, QString())));
            }
        }
}

void TDocXGenerator::ExpandParagraphLoop(TPart&, TLoopStack& Loop, const QList<int>& Iterations,
                                         xmlNodePtr StartT, xmlNodePtr EndT,
                                         const std::vector<xmlNodePtr>& Content)
{
    xmlNodePtr startPara = Ancestor(StartT, "p");
    xmlNodePtr endPara = Ancestor(EndT, "p");
    // The paragraphs with loop content, each once and in document order. The set also tells
    // precedingRow where to stop.
    std::vector<xmlNodePtr> paragraphs;
    QSet<xmlNodePtr> contentParas;
    for (xmlNodePtr t : Content) {
        xmlNodePtr para = Ancestor(t, "p");
        if (para && !contentParas.contains(para)) {
            contentParas.insert(para);
            paragraphs.push_back(para);
        }
    }
    // Elements with a mark right before a paragraph that hold no content: empty paragraphs
    // and tables, repeated with the paragraph they precede.
    auto precedingRow = [&](xmlNodePtr para) {
        // Walks backwards and inserts at the front, so the row keeps document order. It stops at
        // an element without a mark or at a paragraph that holds loop content.
        std::vector<xmlNodePtr> row;
        for (xmlNodePtr prev = PreviousElement(para);
             prev && xmlHasProp(prev, BAD_CAST GuidMark) && !(IsW(prev, "p") && contentParas.contains(prev));
             prev = PreviousElement(prev))
            row.insert(row.begin(), prev);
        return row;
    };
    const std::vector<xmlNodePtr> endRow = precedingRow(endPara);
    // Copies go in front of the elements that lead up to the end paragraph, so these stay next to
    // it.
    xmlNodePtr anchor = endRow.empty() ? endPara : endRow.front();
    struct TCopy {
        xmlNodePtr Para;
        std::vector<xmlNodePtr> Row;
    };
    std::vector<TCopy> toCopy;
    // The start paragraph is left out, because its content goes into the copy of the end
    // paragraph. Paragraphs with another parent, such as those in table cells, are not copied
    // singly; they come along when their table is in a row.
    for (size_t k = 1; k < paragraphs.size(); ++k)
        if (paragraphs[k]->parent == anchor->parent)
            toCopy.push_back(
                {paragraphs[k], paragraphs[k] == endPara ? endRow : precedingRow(paragraphs[k])});

    xmlNodePtr startRun = RunOf(StartT);
    // The run may be nested, for instance in a hyperlink. Whole children of the paragraph are
    // copied, so the one that contains the start run is needed.
    xmlNodePtr startChild = startRun;
    while (startChild && startChild->parent != startPara)
        startChild = startChild->parent;
    const int startInChild = IndexOf(TextsIn(startChild), StartT);
    xmlNodePtr endRun = RunOf(EndT);

    // Take S, M and E as start, middle and end paragraph with two iterations. M' is inserted
    // before E, then E' before M', giving S, M, E', M', E. E' holds the content of E before the
    // end tag, followed by the content of S from the start tag on. It thus ends one iteration and
    // begins the next, as the two tags would meet within one line.
    for (int k = 1; k < Iterations.size(); ++k) {
        xmlNodePtr firstCopy = nullptr;
        xmlNodePtr endCopy = nullptr;
        for (const TCopy& c : toCopy) {
            // Mode 2 copies the element and its attributes without children. These are added one
            // by one below, because the end paragraph is copied in part.
            xmlNodePtr copy = xmlCopyNode(c.Para, 2);
            const bool isEnd = c.Para == endPara;
            // The end copy goes ahead of this round's other copies, since it belongs between the
            // previous iteration and this one.
            InsertBefore(isEnd && firstCopy ? firstCopy : anchor, copy);
            if (!firstCopy || isEnd)
                firstCopy = copy;
            for (xmlNodePtr e : c.Row)
                InsertBefore(copy, xmlCopyNode(e, 1));
            for (xmlNodePtr child = c.Para->children; child; child = child->next) {
                // The end tag and the text behind it exist once, in the original end paragraph.
                if (isEnd && Contains(child, endRun))
                    break;
                Append(copy, xmlCopyNode(child, 1));
            }
            if (isEnd)
                endCopy = copy;
        }
        if (!endCopy)
            continue;
        // Appends the start paragraph from the child with the start tag to its end; text before
        // the loop is not repeated. The tag in the first copied child is exchanged for an end tag
        // and the start tag of iteration k.
        for (xmlNodePtr child = startChild; child; child = child->next) {
            xmlNodePtr copy = xmlCopyNode(child, 1);
            Append(endCopy, copy);
            if (child == startChild) {
                xmlNodePtr t = TextsIn(copy)[startInChild];
                SetText(
                    t, ReplaceFirstTag(Text(t), WriteLoopStart(Loop, Iterations[k], false, true, QString())));
            }
        }
    }
}

// --- tags -------------------------------------------------------------------------------

void TDocXGenerator::ResolveTags(TPart& Part)
{
    // The node list stays fixed for the whole pass, since just texts and attributes change here.
    // Tags are read from the working copy in texts, and original shows at the end which nodes need
    // writing.
    const std::vector<xmlNodePtr> nodes = Part.Texts();
    std::vector<QString> texts = TextsOf(nodes);
    const std::vector<QString> original = texts;
    // One entry per open block, 1 for shown and 0 for hidden. A block inside a hidden one is
    // entered as 0 too, so looking at the last entry is enough.
    std::vector<int> blocks;
    std::vector<std::unique_ptr<TLoopStack>> loops;
    // True between an opening var or textfragment tag and its end tag. The template's sample text
    // there is dropped, and kept holds the value that takes its place.
    bool skipping = false;
    QString kept;
    // The paragraph from which the current hidden stretch runs; null while nothing is hidden.
    xmlNodePtr rangeStart = nullptr;
    int endBlocks = 0;

    auto hidden = [&] { return !blocks.empty() && blocks.back() == 0; };
    // Makes the innermost open loop the context in which variables and block conditions are looked
    // up; outside loops the context is empty.
    auto setLoop = [&] {
        if (loops.empty()) {
            FCurrentLoopDataSet.clear();
            FCurrentLoopGraph.clear();
            FCurrentLoopIteration = 0;
        } else {
            FCurrentLoopDataSet = loops.back()->FDataSetName;
            FCurrentLoopGraph = loops.back()->FGraphName;
            FCurrentLoopIteration = loops.back()->FIteration;
        }
    };
    const std::vector<xmlNodePtr> paragraphs = Part.Paragraphs();
    auto markBetween = [&](xmlNodePtr from, xmlNodePtr to) {
        const int a = IndexOf(paragraphs, from);
        const int b = IndexOf(paragraphs, to);
        if (a < 0 || b < 0)
            throw Exception(QStringLiteral("wp GUID not found"));
        // Marks the paragraphs strictly between the two. This reaches paragraphs without any text
        // node, which the main pass does not visit; the two end paragraphs get their marks there.
        for (int k = a + 1; k < b; ++k)
            SetAttr(paragraphs[k], RemoveMark, QStringLiteral("true"));
    };

    for (int i = 0; i < int(texts.size()); ++i) {
        const QString s = texts[i];
        xmlNodePtr para = Ancestor(nodes[i], "p");
        QString out;
        int p = 0;
        while (p < s.size()) {
            const bool deleting = hidden() || skipping;
            const int lt = s.indexOf(u'<', p);
            if (lt < 0) {
                if (!deleting)
                    out += s.mid(p);
                break;
            }
            if (!deleting)
                out += s.mid(p, lt - p);
            QString tag;
            int en = i;
            int ep = 0;
            if (!CollectTag(texts, i, lt, tag, en, ep)) {
                if (!deleting)
                    out += s.mid(lt);
                break;
            }
            const TTagKind kind = KindOf(tag);
            // A "<" that starts no known tag is ordinary text or an inline mark for
            // ApplyInlineMarks. It is kept, and the scan goes on one character later, so a real
            // tag behind it is still found.
            if (kind == tkNone && !deleting) {
                out += u'<';
                p = lt + 1;
                continue;
            }
            switch (kind) {
            case tkVar:
            case tkFragment:
                if (!deleting) {
                    // The value is computed at the opening tag but written at the end tag. With
                    // "NN" as sample text in "Dear NN," the result is "Dear ", the value and ",".
                    // If the tags lie in different runs, the value takes the formatting of the run
                    // where the end tag begins.
                    kept = kind == tkVar
                               ? FHTG->ReplaceVar(tag, FCurrentLoopIteration, FCurrentLoopDataSet,
                                                  FCurrentLoopGraph, dtWord)
                               : FHTG->ReplaceTextFragment(tag, FCurrentLoopIteration, FCurrentLoopDataSet,
                                                           FCurrentLoopGraph, dtWord);
                    skipping = true;
                }
                break;
            case tkEndVar:
            case tkEndFragment:
                skipping = false;
                if (!hidden())
                    out += kept;
                kept.clear();
                break;
            case tkLoop: {
                // Also inside hidden text, so that the loop states stay paired with their ends.
                auto loop = std::make_unique<TLoopStack>();
                loop->FDataSetName = THelperTextGenerator::GetAttributeValue(tag, QStringLiteral("dataset"));
                loop->FGraphName = THelperTextGenerator::GetAttributeValue(tag, QStringLiteral("graphname"));
                loop->FIteration =
                    StrToIntDef(THelperTextGenerator::GetAttributeValue(tag, QStringLiteral("iteration")), 0);
                loops.push_back(std::move(loop));
                setLoop();
                break;
            }
            case tkEndLoop:
                if (!loops.empty())
                    loops.pop_back();
                setLoop();
                break;
            case tkBlock: {
                const bool wasHidden = hidden();
                // Inside a hidden block the condition is not evaluated; the block is hidden
                // whatever it says.
                const bool shown =
                    !wasHidden && FHTG->CheckBlock(tag, FCurrentLoopIteration, FCurrentLoopDataSet,
                                                   FCurrentLoopGraph, true);
                blocks.push_back(shown ? 1 : 0);
                // An inner hidden block keeps the start of the outer one, so the range begins at
                // the outermost tag.
                if (!shown && !rangeStart)
                    rangeStart = para;
                break;
            }
            case tkEndBlock:
                ++endBlocks;
                if (blocks.empty())
                    throw Exception(Format("too many endblocks (%dth)", endBlocks));
                // A hidden stretch is marked in pieces. If the outer block starts in paragraph 1,
                // an inner one ends in 4 and the outer one in 7, the inner end marks 2 and 3 and
                // moves the start to 4, and the outer end marks 5 and 6. Paragraph 4 gets its mark
                // from its own text.
                if (hidden())
                    markBetween(rangeStart, para);
                blocks.pop_back();
                rangeStart = hidden() ? para : nullptr;
                break;
            case tkNone: break;
            }
            // When the tag ends in a later node, the nodes between are emptied and the last one
            // loses its part of the tag, so that the outer loop does not read those pieces as
            // text. Setting p to the end finishes this node.
            if (en == i) {
                p = ep + 1;
            } else {
                for (int k = i + 1; k < en; ++k)
                    texts[k].clear();
                texts[en] = texts[en].mid(ep + 1);
                p = int(s.size());
            }
        }
        if (para) {
            const QString mark = Attr(para, RemoveMark);
            // Judged after each text of the paragraph, so the last one decides. Hidden at its end
            // with something shown before gives "merge"; hidden with nothing shown gives "true".
            // Once a block ends within the paragraph, the mark turns to "false" again. For a block
            // from the middle of one paragraph to the middle of another, the first becomes
            // "merge", those between "true" and the last "false".
            if (hidden()) {
                if (!out.isEmpty() || mark == QLatin1String("false"))
                    SetAttr(para, RemoveMark, QStringLiteral("merge"));
                else if (mark != QLatin1String("merge"))
                    SetAttr(para, RemoveMark, QStringLiteral("true"));
            } else {
                SetAttr(para, RemoveMark, QStringLiteral("false"));
            }
        }
        texts[i] = out;
        // Unchanged nodes are not written, so their content stays exactly as the template had it.
        if (out != original[i])
            SetText(nodes[i], out);
    }
    // Checked by ProcessPart; anything above 0 means that a block was not closed.
    FOpenBlocks = int(blocks.size());
    FCurrentLoopIteration = 0;
    FCurrentLoopDataSet.clear();
    FCurrentLoopGraph.clear();
}

// --- clean-up of the filled part --------------------------------------------------------

void TDocXGenerator::RemoveHiddenParagraphs(TPart& Part)
{
    std::vector<xmlNodePtr> tables = Part.Select("//w:tbl");
    // Backwards, so that a nested table is dealt with before the one around it, whose removal
    // frees everything inside.
    for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
        const std::vector<xmlNodePtr> paras = Part.Select("w:tr/w:tc/w:p", *it);
        // A table goes when each paragraph directly in its cells is marked "true". One without
        // such paragraphs stays, as does one with a single paragraph still shown.
        bool all = !paras.empty();
        for (xmlNodePtr p : paras)
            all = all && Attr(p, RemoveMark) == QLatin1String("true");
        if (all)
            Unlink(*it);
    }
    // A cell keeps its paragraphs: Word needs one in every cell.
    for (xmlNodePtr p : Part.Select("//w:tc//w:p[@qorpleaseremove='true']"))
        SetAttr(p, RemoveMark, QStringLiteral("false"));
    // Last first: a paragraph inside another (a damaged part) goes before the one around it,
    // which would free it with itself.
    const std::vector<xmlNodePtr> remove = Part.Select("//w:p[@qorpleaseremove='true']");
    for (auto it = remove.rbegin(); it != remove.rend(); ++it)
        Unlink(*it);
}

void TDocXGenerator::MergeParagraphs(TPart& Part)
{
    std::vector<xmlNodePtr> marked = Part.Select("//w:p[@qorpleaseremove='merge']");
    // Backwards, so that chains work out: if A and B are both "merge" and C follows, B first takes
    // in C, then A takes in B along with C's content. Forwards, B would be freed while still
    // waiting in the list.
    for (auto it = marked.rbegin(); it != marked.rend(); ++it) {
        xmlNodePtr next = (*it)->next;
        // Elements other than paragraphs are passed over in the search. If no paragraph follows
        // under the same parent, the marked one stays as it is.
        while (next && !IsW(next, "p"))
            next = next->next;
        if (!next)
            continue;
        // The next paragraph's own properties do not belong amid the runs.
        for (xmlNodePtr child = next->children; child; child = child->next)
            if (!IsW(child, "pPr"))
                Append(*it, xmlCopyNode(child, 1));
        // Its content was copied into the paragraph before, so it would otherwise appear twice.
        Unlink(next);
    }
}

void TDocXGenerator::SplitLineBreaks(TPart& Part)
{
    static const QString mark = QStringLiteral("{qor:br/}");
    // Each round handles one mark and then fetches the texts again, because a split changes the
    // tree. The loop ends because every round takes a mark out.
    for (;;) {
        xmlNodePtr found = nullptr;
        for (xmlNodePtr t : Part.Texts())
            if (Text(t).contains(mark)) {
                found = t;
                break;
            }
        xmlNodePtr para = found ? Ancestor(found, "p") : nullptr;
        if (!para) {
            if (!found)
                return;
            // Outside a paragraph there is nothing to split, so the marks are just deleted.
            SetText(found, Text(found).replace(mark, QString()));
            continue;
        }
        SplitParagraphAt(found, Text(found).indexOf(mark), int(mark.size()));
    }
}

void TDocXGenerator::ApplyInlineMarks(TPart& Part)
{
    // One mark per round, then a fresh start, because the split makes the list stale. A bold mark
    // before "y" in "xyz" and its end after it give first "x" and a bold run with the rest; the
    // second round splits off a bold "y" and takes bold from the run with "z". Formatting does not
    // reach beyond the run in which the mark stands.
    for (bool again = true; again;) {
        again = false;
        for (xmlNodePtr t : Part.Texts()) {
            const QString text = Text(t);
            const int lt = text.indexOf(u'<');
            if (lt < 0)
                continue;
            const bool closing = text.mid(lt, 2) == QLatin1String("</");
            // In "x</b>y" the "<" is at 1, the letter at 3 and the ">" at 4, so the text behind
            // the mark starts at 5. Marks are expected in lower case and within one text node.
            const int letterAt = lt + (closing ? 2 : 1);
            if (letterAt + 1 >= text.size() || text[letterAt + 1] != u'>')
                continue;
            const QChar letter = text[letterAt];
            if (letter != u'b' && letter != u'i' && letter != u'u')
                continue;
            xmlNodePtr run = RunOf(t);
            if (!IsW(run, "r"))
                continue;
            // The text before the mark moves to a copy of the run that keeps the old formatting.
            // The run itself holds the rest and gets the change.
            SplitRunAt(t, lt);
            SetText(t, text.mid(letterAt + 2));
            const QByteArray name = QByteArray(1, char(letter.unicode()));
            xmlNodePtr rPr = nullptr;
            for (xmlNodePtr c = run->children; c; c = c->next)
                if (IsW(c, "rPr"))
                    rPr = c;
            if (!closing) {
                if (!rPr) {
                    rPr = xmlNewNode(run->ns ? run->ns : t->ns, BAD_CAST "rPr");
                    // WordprocessingML wants the run properties ahead of the run's other content.
                    if (run->children)
                        xmlAddPrevSibling(run->children, rPr);
                    else
                        xmlAddChild(run, rPr);
                }
                xmlNodePtr e = xmlNewChild(rPr, run->ns, BAD_CAST name.constData(), nullptr);
                if (letter == u'u') {
                    for (xmlNodePtr c = rPr->children; c; c = c->next)
                        if (IsW(c, "u")) {
                            e = c;
                            break;
                        }
                    // Bold and italic are switched on by the element being there, whereas an
                    // underline needs its style in val.
                    xmlSetNsProp(e, run->ns, BAD_CAST "val", BAD_CAST "single");
                }
            } else if (rPr) {
                for (xmlNodePtr c = rPr->children, next; c; c = next) {
                    // Fetched before Unlink, which frees the element.
                    next = c->next;
                    if (IsW(c, name.constData()))
                        Unlink(c);
                }
                // Properties left without any element are removed as well; white space between
                // elements does not count as content.
                bool empty = true;
                for (xmlNodePtr c = rPr->children; c; c = c->next)
                    empty = empty && c->type != XML_ELEMENT_NODE;
                if (empty)
                    Unlink(rPr);
            }
            again = true;
            break;
        }
    }
}

// --- bracket numbering ------------------------------------------------------------------

namespace {

// "[n2.label]" and the like: kind letter, level digit, optionally "." and a label.
bool IsNumberToken(const QString& Token, const char* Kinds)
{
    // "n2" and "n2.label" pass when "n" is in Kinds; "n2x" and "n 2" do not, so ordinary bracketed
    // text is left alone.
    return Token.size() >= 2 && !Token.contains(u' ') &&
           QByteArray(Kinds).contains(char(Token[0].unicode())) && Token[1].isDigit() &&
           (Token.size() == 2 || Token[2] == u'.');
}

// The token between "[" at (Node, Pos) and the next "]", as CollectTag reads a tag.
bool CollectToken(const std::vector<QString>& Texts, int Node, int Pos, QString& Token, int& EndNode,
                  int& EndPos)
{
    Token.clear();
    int p = Pos + 1;
    for (int i = Node; i < int(Texts.size()); ++i, p = 0) {
        const int rb = Texts[i].indexOf(u']', p);
        if (rb >= 0) {
            Token = (Token + Texts[i].mid(p, rb - p)).toLower();
            EndNode = i;
            EndPos = rb;
            return true;
        }
        Token += Texts[i].mid(p);
    }
    return false;
}

} // namespace

void TDocXGenerator::RenumberRefs(TPart& Part)
{
    const std::vector<xmlNodePtr> nodes = Part.Texts();
    std::vector<QString> texts = TextsOf(nodes);
    const std::vector<QString> original = texts;
    // Two passes, so that a reference may stand before the number it refers to. The first counts
    // and puts each number in front of its token; the second deletes the tokens and fills in the
    // references. Counting starts afresh for every part.
    std::fill(std::begin(FLevelArray), std::end(FLevelArray), 0);
    FRefTitleList.clear();
    for (int i = 0; i < int(texts.size()); ++i)
        for (int p = texts[i].indexOf(u'['); p >= 0; p = texts[i].indexOf(u'[', p + 1)) {
            QString token;
            int en = 0;
            int ep = 0;
            if (!CollectToken(texts, i, p, token, en, ep))
                break;
            // A trailing "-" marks a reference, which is left for the second pass. Level 0 is
            // skipped because level d is stored at index d - 1.
            if (!IsNumberToken(token, "nr") || token.endsWith(u'-') || token[1] == u'0')
                continue;
            const int d = token[1].digitValue();
            // An "n" token counts its level up, an "r" token sets it to 0, and both clear all
            // deeper levels. The tokens n1, n2, n2, n1, n2 in turn give 1, 1.1, 1.2, 2 and 2.1.
            FLevelArray[d - 1] = token[0] == u'r' ? 0 : FLevelArray[d - 1] + 1;
            for (int k = d; k < 9; ++k)
                FLevelArray[k] = 0;
            QString number = QString::number(FLevelArray[0]);
            for (int k = 2; k <= d; ++k)
                number += u'.' + QString::number(FLevelArray[k - 1]);
            // Stored under level and label: "n2.x" is found again as "2.x". Bare tokens such as
            // "n2" have no label to refer to.
            if (token.size() > 3)
                FRefTitleList.insert(token.mid(1), number);
            texts[i].insert(p, number);
            // Moves p back onto the "[" that the insertion pushed along; the search then goes on
            // behind it, so no token is counted twice.
            p += int(number.size());
        }
    for (int i = 0; i < int(texts.size()); ++i)
        for (int p = texts[i].indexOf(u'['); p >= 0; p = texts[i].indexOf(u'[', p)) {
            QString token;
            int en = 0;
            int ep = 0;
            if (!CollectToken(texts, i, p, token, en, ep))
                break;
            // Kind "a" is accepted here but not in the first pass, so these tokens disappear
            // without a number.
            if (!IsNumberToken(token, "anr")) {
                ++p;
                continue;
            }
            QString replacement;
            // For "n2.x-" the key is "2.x", without the kind letter and the "-". An unknown label
            // gives an empty text. Any other token is simply deleted, leaving the number the first
            // pass put in front of it.
            if (token[0] != u'a' && token.endsWith(u'-') && token.size() > 4)
                replacement = FRefTitleList.value(token.mid(1, token.size() - 2));
            if (en == i) {
                texts[i] = texts[i].left(p) + replacement + texts[i].mid(ep + 1);
            } else {
                // When a token is spread over several runs, the replacement goes where its "["
                // stood and the remaining pieces are cut from the later nodes.
                texts[i] = texts[i].left(p) + replacement;
                for (int k = i + 1; k < en; ++k)
                    texts[k].clear();
                texts[en] = texts[en].mid(ep + 1);
            }
            p += int(replacement.size());
        }
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i] != original[i])
            SetText(nodes[i], texts[i]);
}
