/*
 * Turns an RTF template into a filled document by cutting the text into a tree of tokens, in which
 * a "{" node holds its group's contents, and writing that tree out again. Parsing joins tags that
 * formatting has cut into pieces; the block and loop checks run before rendering, because a
 * failure replaces the document with an error text. Rendering walks the tree and hands tags other
 * than loops to OnVariableFound, whose counters decide what is left out. A loop repeats by
 * abandoning the walk and starting a new one from the top. Numbering works last, on the finished
 * text.
 */
#include "QorEngine/generators/urtfgenerator.h"

#include "QorEngine/model/uVarModel.h"
#include "QorEngine/runtime/uDataCase.h"
#include "common/Exception.h"
#include "common/SysUtils.h"
#include "common/UserInteraction.h"
#include "common/qorlib.h"
#include "common/uLog.h"

#include <QHash>

namespace {

// Groups nested deeper than this are refused: parsing and rendering recurse per group.
constexpr int MaxGroupDepth = 2000;

// The message replaces "%s" inside the outermost group, so it must itself be balanced RTF or the
// last brace no longer closes that group.
const char* const ErrorDocument =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1043{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}"
    "{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\sa200\\sl276\\slmult1\\lang19\\f0\\fs22"
    "\\par %s}";

// QChar's own digit test also accepts digits of other scripts; TokenLevel subtracts '0' from what
// passes here, so nothing but 0 to 9 may pass.
bool IsAsciiDigit(QChar C)
{
    return C >= u'0' && C <= u'9';
}

// Stops the scan over ordinary text.
bool IsStopChar(QChar C)
{
    return C == u'\'' || C == u'<' || C == u'>' || C == u'\\' || C == u'{' || C == u'}';
}

// Stops the scan of a tag's first piece.
bool IsTagStopChar(QChar C)
{
    return IsStopChar(C) || C == u'~';
}

// A backslash before any other character than a letter or an apostrophe is a control symbol of
// those two characters: "\{", "\}" and "\\" are literal text, never a group's start or end,
// "\~" a fixed space, a backslash before a line break a paragraph's end. Read as a bare
// backslash, such a symbol kept from a split tag escaped the brace after it.
bool IsControlSymbol(QChar C)
{
    return !(C >= u'a' && C <= u'z') && !(C >= u'A' && C <= u'Z') && C != u'\'';
}

bool IsHexDigit(QChar C)
{
    return IsAsciiDigit(C) || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F');
}

// Ends a control word (other backslashes do not).
bool IsControlStopChar(QChar C)
{
    return C == u'\r' || C == u' ' || C == u'\'' || C == u'{' || C == u'}' || C == u'~';
}

// The closing quote of a tag's value, or -1 when there is none before ALength or the value
// would hold an unescaped brace of the document's groups (the value would swallow a group's end).
qsizetype ClosingQuote(const QString& AText, qsizetype From, qsizetype ALength)
{
    // A backslash takes the next character with it, so "\}" does not change the depth. From
    // "a{b}'" the depth runs 1, 0 and the quote is found; from "a}'" it falls below 0 and the
    // result is -1.
    int depth = 0;
    for (qsizetype i = From; i < ALength; ++i) {
        const QChar c = AText[i];
        if (c == u'\\')
            ++i;
        else if (c == u'{')
            ++depth;
        else if (c == u'}' && --depth < 0)
            return -1;
        else if (c == u'\'')
            return depth == 0 ? i : -1;
    }
    return -1;
}

bool StartsWithText(const QString& Text, const char* Prefix)
{
    return Text.startsWith(QLatin1String(Prefix), Qt::CaseInsensitive);
}

// Text placed into RTF by the generator itself.
QString RtfText(const QString& Text)
{
    QString out;
    for (QChar c : Text) {
        // Escaping comes before RtfEscapeUnicode, so that nothing that call writes is escaped a
        // second time.
        if (c == u'\\' || c == u'{' || c == u'}')
            out += u'\\';
        out += c;
    }
    return RtfEscapeUnicode(out);
}

QString ErrorDocumentWith(const QString& Message)
{
    QString doc = QString::fromLatin1(ErrorDocument);
    // Message goes in as it is; text that may hold backslashes or braces has to pass through
    // RtfText first, as in CheckLoopNesting.
    doc.replace(QLatin1String("%s"), Message);
    return doc;
}

// Level 1..10 of a bracketed number token's kind letter ("n1".."n9", "a"); Rest is what follows
// the kind. Level 0 has no counter and is no token.
int TokenLevel(const QString& Body, bool AllowReset, bool& Reset, QString& Rest)
{
    // "n2.huur" gives 2 with Rest ".huur", "a" gives 10 with an empty Rest, and "r2" gives 2 with
    // Reset set if AllowReset holds. Rest is not written when the result is 0, so callers test the
    // level first.
    Reset = false;
    if (Body.isEmpty())
        return 0;
    if (Body[0] == u'a') {
        Rest = Body.mid(1);
        return 10;
    }
    if ((Body[0] == u'n' || (AllowReset && Body[0] == u'r')) && Body.size() >= 2 && IsAsciiDigit(Body[1]) &&
        Body[1] != u'0') {
        Reset = Body[0] == u'r';
        Rest = Body.mid(2);
        return Body[1].unicode() - '0';
    }
    return 0;
}

// The bracketed tokens of Text: "[" up to the first "]"; a blank before it leaves plain text.
template <typename F> QString ReplaceBracketTokens(const QString& Text, F Replace)
{
    // Replace gets the token with both brackets, and what it returns is not scanned again. In
    // "[see [n1]" the first bracket meets a blank and is copied as text, after which the scan
    // finds "[n1]".
    QString out;
    out.reserve(Text.size());
    qsizetype i = 0;
    while (i < Text.size()) {
        if (Text[i] != u'[') {
            out += Text[i++];
            continue;
        }
        qsizetype close = -1;
        for (qsizetype j = i + 1; j < Text.size(); ++j) {
            if (Text[j] == u']') {
                close = j;
                break;
            }
            if (Text[j] == u' ')
                break;
        }
        if (close < 0) {
            out += Text[i++];
            continue;
        }
        out += Replace(Text.mid(i, close - i + 1));
        i = close + 1;
    }
    return out;
}

// Only the root and "{" nodes get children, so the count of ancestors is the brace level plus one
// for the root. EndLoop uses just the difference between two nodes.
int GroupDepth(const TSourceTreeNode* Node)
{
    int depth = 0;
    for (const TSourceTreeNode* p = Node->Parent(); p; p = p->Parent())
        ++depth;
    return depth;
}

} // namespace

TRTFGenerator::TRTFGenerator() : FHTG(std::make_unique<THelperTextGenerator>())
{
    FHTG->SetEscapeValues(true);
}

TRTFGenerator::~TRTFGenerator() = default;

void TRTFGenerator::SetDataCase(TDataCase* Value)
{
    FDataCase = Value;
    // Loops read the case from this class while variables and blocks read it through the helper,
    // so both must point to the same one.
    FHTG->SetDataCase(Value);
}

// AText is overwritten even when the conversion fails. After a parse error it holds the template
// without its optional hyphens, and the status is still rcUnconverted.
void TRTFGenerator::Convert(TStringList& AText)
{
    FText = AText;
    Convert(true);
    AText = FText;
}

// With DoGenerateNewText false the text is only parsed: FText and the rcUnconverted status stay,
// and the tree is ready for GenerateText. Exceptions from parsing, rendering or numbering end
// here; they are shown and kept in FConvertMessage instead of reaching the caller.
void TRTFGenerator::Convert(bool DoGenerateNewText)
{
    FSourceTreeNodes.Clear();
    // The list and the set hold pointers to nodes of the previous tree, so they are emptied
    // together with it.
    FNodeList.clear();
    FKeptInTag.clear();
    QString text = FText.Text();
    // An optional hyphen inside a quoted attribute value would otherwise become part of the name
    // that is looked up. It is taken out of the whole text, not just out of tags.
    text.remove(QLatin1String("\\-"));

    TTextFragmentHolders holders;
    CollectTextOutputs(FDataCase, holders);
    FHTG->SetTextOutputlist(&holders);
    // The helper only borrows the local holders. This guard is declared after them, so on each way
    // out, exceptions included, the helper's pointer is cleared before they are destroyed.
    struct THolderRelease {
        THelperTextGenerator* Core;
        ~THolderRelease() { Core->SetTextOutputlist(nullptr); }
    } release{FHTG.get()};

    if (DoGenerateNewText)
        FText.SetText(text);
    FConvertStatus = rcUnconverted;
    FConvertMessage.clear();
    try {
        TSourceTreeNode* root = FSourceTreeNodes.Add(nullptr, QStringLiteral("mainrtf"), sn_NIL);
        qsizetype index = 0;
        ParseRTF(text, index, root, text.size());
        if (!DoGenerateNewText)
            return;
        QString message;
        if (!CheckBlockBalance(root, message) || !CheckLoopNesting(root, message)) {
            FText.SetText(ErrorDocumentWith(message));
            FConvertStatus = rcErrorDocument;
            FConvertMessage = message;
            return;
        }
        FText.SetText(RenderRoot(root));
        // Numbering reads and rewrites FText, so the rendered text must be in it first. Markers
        // that came in with filled values are numbered too.
        if (FDoRenumRefs) {
            RenumArticles();
            CustomRenumRefs();
        }
        FConvertStatus = rcFilled;
    } catch (const Exception& e) {
        FConvertMessage = e.Message();
        UserInteraction().ShowError(e.Message());
    } catch (const std::exception& e) {
        FConvertMessage = QString::fromLocal8Bit(e.what());
        UserInteraction().ShowError(FConvertMessage);
    }
}

void TRTFGenerator::GenerateText()
{
    // Renders the last parsed tree again without the checks, the numbering or a change of status;
    // without a tree the text becomes empty.
    TSourceTreeNode* root = FSourceTreeNodes.RootNode();
    FText.SetText(root ? RenderRoot(root) : QString());
}

// --- Tokenising ----------------------------------------------------------------------

void TRTFGenerator::AddRtfToken(TSourceTreeNode* Node, const QString& Text)
{
    if (Text.isEmpty())
        return;
    QString text = Text;
    if (text.startsWith(u'<'))
        text.remove(QLatin1String("\r\n"));
    // A leading line break gets a node of its own, so that the tests below see the first character
    // of the text after it: "\r\nname" becomes the nodes "\r\n" and "name".
    if (text.startsWith(u'\r')) {
        FSourceTreeNodes.Add(Node, QStringLiteral("\r\n"), sn_NIL);
        text.remove(0, 2);
        if (text.isEmpty())
            return;
    }
    TSourceTreeNode* added = FSourceTreeNodes.Add(Node, text, sn_NIL);
    // While a tag is open, plain text is collected as its next piece and control words are passed
    // over. Dropping FInTag leaves the collected nodes unjoined; the list is emptied when the next
    // split tag opens.
    if (!FInTag)
        return;
    // A new paragraph or a comma means the word processor did not split a tag here.
    if (text.startsWith(QLatin1String("\\par")))
        FInTag = false;
    else if (!text.startsWith(u'\\') && !text.startsWith(u'{')) {
        if (text.contains(u','))
            FInTag = false;
        else
            FNodeList.push_back(added);
    }
}

// Joins the pieces of a split tag in its first node and empties the other pieces, so the tree
// keeps its shape and rendering meets the whole tag where it began. From "<va\b r name='x'>" the
// first node becomes "<var name='x'>", "\b " stays a node and the last piece becomes empty.
void TRTFGenerator::CloseTag(TSourceTreeNode* LastPiece)
{
    FNodeList.push_back(LastPiece);
    const int first = FNodeList.front()->Index();
    // Control words between the first and the last piece are remembered for WriteStructure.
    for (int i = first + 1; i < LastPiece->Index(); ++i) {
        const TSourceTreeNode* node = FSourceTreeNodes.Item(i);
        if (node && node->Text().startsWith(u'\\'))
            FKeptInTag.insert(node);
    }
    QString joined;
    for (TSourceTreeNode* piece : FNodeList)
        joined += piece->Text();
    joined.remove(QLatin1String("\r\n"));
    FNodeList.front()->SetText(joined);
    for (size_t i = 1; i < FNodeList.size(); ++i)
        FNodeList[i]->SetText(QString());
    FNodeList.clear();
    FInTag = false;
}

void TRTFGenerator::ParseRTF(const QString& AText, qsizetype& Index, TSourceTreeNode* SourceNode,
                             qsizetype ALength)
{
    // A parse from position 0 starts outside any tag; one that starts further on continues with
    // the tag state the previous call left.
    if (Index == 0)
        FInTag = false;
    ParseGroup(AText, Index, SourceNode, qMin(ALength, AText.size()), 0);
}

// Reads the contents of one group and returns with Index on its unescaped "}" or at ALength; the
// caller steps over the brace and adds its node. At depth 0 a "}" ends the parse, so text after it
// gets no node.
void TRTFGenerator::ParseGroup(const QString& AText, qsizetype& Index, TSourceTreeNode* SourceNode,
                               qsizetype ALength, int Depth)
{
    if (Depth > MaxGroupDepth)
        throw Exception(Format("RTF groups are nested deeper than %d levels", MaxGroupDepth));
    while (true) {
        const qsizetype start = Index;
        qsizetype i = Index;
        while (i < ALength && !IsStopChar(AText[i]))
            ++i;
        if (i < ALength && AText[i] == u'\'') {
            // Inside a split tag a quoted attribute value may hold any character.
            if (FInTag) {
                const qsizetype quote = ClosingQuote(AText, i + 1, ALength);
                i = quote < 0 ? i + 1 : quote + 1;
            } else {
                // Outside a tag the apostrophe is only stepped over and the text is cut behind it:
                // "it's" becomes the nodes "it'" and "s".
                ++i;
            }
        }
        if (i >= ALength) {
            AddRtfToken(SourceNode, AText.mid(start, ALength - start));
            Index = ALength;
            return;
        }
        const QChar c = AText[i];
        if (c == u'>') {
            QString piece = AText.mid(start, i + 1 - start);
            if (piece.startsWith(u'<'))
                piece.remove(QLatin1String("\r\n"));
            TSourceTreeNode* node = FSourceTreeNodes.Add(SourceNode, piece, sn_NIL);
            if (FInTag)
                CloseTag(node);
            Index = i + 1;
            continue;
        }
        // The text before the stop character is added first, so the nodes keep document order; it
        // may be empty, and then no node is made.
        AddRtfToken(SourceNode, AText.mid(start, i - start));
        if (c == u'\\') {
            qsizetype end = i + 1;
            if (end + 2 < ALength && AText[end] == u'u' && IsAsciiDigit(AText[end + 1]) &&
                IsAsciiDigit(AText[end + 2])) {
                end += 1;
                while (end < ALength && IsAsciiDigit(AText[end]))
                    ++end;
                if (end < ALength)
                    ++end; // the replacement character
            } else if (end >= ALength) {
                // A backslash that ends the text escapes nothing; kept, it would take the
                // closing brace of its group.
                Index = ALength;
                return;
            } else if (IsControlSymbol(AText[end])) {
                ++end;
            } else {
                // Control words that follow each other without a blank stay one token, such as
                // "\b\i0 ". A control symbol within the run is taken as a pair, so the brace of
                // "\}" does not stop it.
                while (end < ALength && !IsControlStopChar(AText[end]))
                    end +=
                        AText[end] == u'\\' && end + 1 < ALength && IsControlSymbol(AText[end + 1]) ? 2 : 1;
            }
            // The first blank after a control word is its delimiter and joins the token; a second
            // blank already belongs to the text.
            if (end < ALength && (AText[end] == u' ' || AText[end] == u'\n'))
                ++end;
            else if (end < ALength && AText[end] == u'\'' && AText[end - 1] == u'\\')
                // Only a hex digit joins it: a brace or a backslash after a cut-short escape
                // keeps its own meaning.
                end = end + 1 < ALength && IsHexDigit(AText[end + 1]) ? end + 2 : end + 1;
            AddRtfToken(SourceNode, AText.mid(i, end - i));
            Index = end;
        } else if (c == u'<') {
            // This scan reads at most one quoted value. "<var name='x'>" then stands on ">" and
            // becomes one node; "<var name='x' format='y'>" stops at the blank after 'x', is
            // opened as a split tag, and CloseTag later joins the rest to it.
            qsizetype end = i + 1;
            bool outOfText = false;
            while (true) {
                if (end >= ALength) {
                    outOfText = true;
                    break;
                }
                if (AText[end] == u'\'') {
                    const qsizetype first = AText.indexOf(u'\'', end + 1);
                    if (first < 0 || first + 1 >= ALength) {
                        outOfText = true;
                        break;
                    }
                    // A value that would take a group's end with it leaves the apostrophe as text.
                    const qsizetype quote = ClosingQuote(AText, end + 1, ALength);
                    if (quote >= 0)
                        end = quote + 1;
                    break;
                }
                if (IsTagStopChar(AText[end]))
                    break;
                ++end;
            }
            if (outOfText) {
                // An unfinished tag at the end is dropped.
                Index = ALength;
                return;
            }
            if (AText[end] == u'>') {
                AddRtfToken(SourceNode, AText.mid(i, end + 1 - i));
                Index = end + 1;
            } else {
                // Opening a new tag forgets the pieces of an earlier one that never met its ">".
                FNodeList.clear();
                FInTag = true;
                AddRtfToken(SourceNode, AText.mid(i, end - i));
                Index = end;
            }
        } else if (c == u'{') {
            TSourceTreeNode* group = FSourceTreeNodes.Add(SourceNode, QStringLiteral("{"), sn_NIL);
            Index = i + 1;
            ParseGroup(AText, Index, group, ALength, Depth + 1);
            // The closing brace is a sibling of the "{" node, not its child. It is added even when
            // the text ends inside the group, so the group is still closed in the output.
            FSourceTreeNodes.Add(SourceNode, QStringLiteral("}"), sn_NIL);
            if (Index < ALength)
                ++Index;
        } else if (c == u'}') {
            Index = i;
            return;
        } else {
            Index = i; // text after an apostrophe
        }
    }
}

// --- Checks --------------------------------------------------------------------------

void TRTFGenerator::CountBlockTags(TSourceTreeNode* Root, int& Starts, int& Ends, bool& TooManyEnds)
{
    Starts = 0;
    Ends = 0;
    TooManyEnds = false;
    for (TSourceTreeNode* node : TSourceTreeNodes::SubtreePreOrder(Root)) {
        const QString text = node->Text().toLower();
        if (text.startsWith(QLatin1String("<block ")))
            ++Starts;
        else if (text == QLatin1String("</block>"))
            ++Ends;
        // Counting stops at the first end too many, so Starts tells the message how many starts
        // came before it. Comparing totals would miss a "</block>" standing before its "<block
        // ...>", where both counts are 1.
        if (Ends > Starts) {
            TooManyEnds = true;
            return;
        }
    }
}

bool TRTFGenerator::CheckBlockBalance(TSourceTreeNode* Root, QString& Message)
{
    int starts = 0, ends = 0;
    bool tooManyEnds = false;
    CountBlockTags(Root, starts, ends, tooManyEnds);
    if (tooManyEnds)
        Message = Format("I passed 'block start' %d but then I found too many 'block ends'!", starts);
    else if (starts != ends)
        Message = Format("Number of 'block starts (%d)' and 'block ends (%d)' are not equal!", starts, ends);
    else
        return true;
    return false;
}

bool TRTFGenerator::CheckLoopNesting(TSourceTreeNode* Root, QString& Message)
{
    // Rendering has one set of loop fields, so a second loop start before "</loop" would overwrite
    // the first loop's state; such a template is refused here. The log gets the plain message,
    // while Message is escaped because the tag's text goes into an RTF document.
    QString open;
    bool inLoop = false;
    for (TSourceTreeNode* node : TSourceTreeNodes::SubtreePreOrder(Root)) {
        const QString& text = node->Text();
        if (StartsWithText(text, "</loop")) {
            inLoop = false;
        } else if (StartsWithText(text, "<loop")) {
            if (inLoop) {
                const QString message =
                    Format("The loop %s starts inside the loop %s: loops cannot be nested!", text, open);
                Log().AddLog(ltError, message);
                Message = RtfText(message);
                return false;
            }
            inLoop = true;
            open = text;
        }
    }
    return true;
}

// --- Rendering -----------------------------------------------------------------------

QString TRTFGenerator::RenderRoot(TSourceTreeNode* Root)
{
    QString output;
    // The loop fields are reset first, since a loop left over from an earlier rendering would make
    // the first <loop> look like a repeat.
    FRepeatPending = false;
    FRepeatOpenGroups = 0;
    FStartLoop = nullptr;
    FLoopingOverGraph = nullptr;
    FCurrentVarModel = nullptr;
    FCurrentLoopGraph.clear();
    FCurrentLoopDataSet.clear();
    FCurrentLoopIteration = 0;
    FCurrentLoopDsIteration = 0;
    for (int i = 0; i < Root->Count(); ++i) {
        FIgnoreCounter = 0;
        FIgnoreBlockCounter = 0;
        FReactOnAll = false;
        FSearching = false;
        FBreaking = false;
        RenderNode(output, Root->Item(i));
        if (!FRepeatPending)
            continue;
        // A repeating loop: render again from the top, writing from its <loop> on, until a
        // pass runs to the end of the document; that pass has written everything after it.
        while (FRepeatPending) {
            // With a graph of iterations 0, 1 and 2, the first walk writes 0 and breaks off at
            // </loop>, two walks from here write 1 and 2, and the last of them runs on to the end.
            // A later loop sets FRepeatPending again and is served by the same while loop.
            FRepeatPending = false;
            FBreaking = false;
            FSearching = true;
            for (int j = 0; j < Root->Count(); ++j)
                RenderNode(output, Root->Item(j));
            if (FSearching)
                break; // the loop's start was not met again
        }
        break;
    }
    FSearching = false;
    FBreaking = false;
    return output;
}

bool TRTFGenerator::LoopBodyHidden() const
{
    // A started loop with neither a graph nor a model is one whose dataset gave no row. A graph
    // loop without iterations clears FStartLoop, so its body is not hidden.
    return FStartLoop && !FLoopingOverGraph && !FCurrentVarModel && !FDemo;
}

void TRTFGenerator::RenderNode(QString& Output, TSourceTreeNode* Node)
{
    if (FBreaking)
        return;
    // While searching, nodes are passed over without output and without calling OnVariableFound,
    // so the block and ignore counters keep the values they had when the loop broke off.
    if (FSearching) {
        if (Node != FStartLoop) {
            for (int i = 0; i < Node->Count() && !FBreaking; ++i)
                RenderNode(Output, Node->Item(i));
            return;
        }
        FSearching = false;
        // These braces replace the groups that the previous round closed beyond the level of
        // <loop>.
        Output += QString(FRepeatOpenGroups, u'{');
        FRepeatOpenGroups = 0;
    }
    const QString& text = Node->Text();
    // Between a variable's tags or in a hidden block, each node goes to OnVariableFound so that
    // the end tag is noticed. Loop tags take this route too, so a loop in a hidden block does not
    // start.
    if (FReactOnAll) {
        QString result;
        OnVariableFound(text, result);
        if (result.isEmpty())
            WriteStructure(Output, Node);
        Output += result;
    } else if (text.startsWith(u'<')) {
        RenderTag(Output, Node);
    } else if (!LoopBodyHidden()) {
        Output += text;
    } else {
        WriteStructure(Output, Node);
    }
    for (int i = 0; i < Node->Count() && !FBreaking; ++i)
        RenderNode(Output, Node->Item(i));
}

// Writes what must stay where text is left out: a dropped brace would unbalance the groups, and
// control words from inside a split tag also format the text after it.
void TRTFGenerator::WriteStructure(QString& Output, TSourceTreeNode* Node)
{
    const QString& text = Node->Text();
    if (text == u"{" || text == u"}" || FKeptInTag.count(Node))
        Output += text;
}

// In a hidden loop body the other tags are not evaluated, so they do not touch the block counters;
// </loop> is still handled, which ends the hiding.
void TRTFGenerator::RenderTag(QString& Output, TSourceTreeNode* Node)
{
    const QString& text = Node->Text();
    if (StartsWithText(text, "</loop")) {
        EndLoop(Output, Node);
    } else if (StartsWithText(text, "<loop")) {
        StartLoop(Output, Node);
    } else if (!LoopBodyHidden()) {
        QString result;
        OnVariableFound(text, result);
        Output += result;
    }
}

// Needs FCurrentVarModel. Returns From itself when that row is visible and GraphCount() when no
// visible row is left: with rows 0 to 3, of which 1 and 2 are invisible, a start at 1 gives 3.
int TRTFGenerator::NextVisibleRow(int From) const
{
    int row = From;
    while (row < FCurrentVarModel->GraphCount() &&
           FCurrentVarModel->GetGraph(row).TupleVisibility == tvInvisible)
        ++row;
    return row;
}

// Runs again for the same node on each repeat; FStartLoop still being set tells a repeat from a
// first entry. A first entry starts from -1 and moves to 0 or the first visible row, a repeat
// moves one further. A graph attribute takes precedence over a dataset.
void TRTFGenerator::StartLoop(QString& Output, TSourceTreeNode* Node)
{
    const QString& text = Node->Text();
    if (FDemo) {
        Output += text;
        FStartLoop = Node;
        return;
    }
    const bool running = FStartLoop != nullptr;
    const QString graph = THelperTextGenerator::GetAttributeValue(text, QStringLiteral("graph"));
    if (!graph.isEmpty()) {
        Log().AddLog(ltDebug, QStringLiteral("Looping over graph ") + graph);
        if (!running)
            FCurrentLoopIteration = -1;
        FStartLoop = Node;
        ++FCurrentLoopIteration;
        FCurrentLoopGraph = graph;
        FCurrentLoopDataSet.clear();
        FCurrentVarModel = nullptr;
        if (FDataCase && FDataCase->HasValidGraphByName(graph, FCurrentLoopIteration)) {
            FLoopingOverGraph = FDataCase->GetGraphByName(graph, FCurrentLoopIteration);
        } else {
            // No such iteration: the body is written once, outside any loop.
            FLoopingOverGraph = nullptr;
            FStartLoop = nullptr;
        }
        return;
    }
    const QString dataset = THelperTextGenerator::GetAttributeValue(text, QStringLiteral("dataset"));
    Log().AddLog(ltDebug, QStringLiteral("Looping over dataset ") + dataset);
    FLoopingOverGraph = nullptr;
    FCurrentLoopGraph.clear();
    FCurrentLoopDataSet = dataset;
    FStartLoop = Node;
    TData* item = FDataCase && !dataset.isEmpty() ? FDataCase->GetDataByName(dataset, 0) : nullptr;
    TVarModel* model = item ? item->VarModel() : nullptr;
    if (model) {
        FCurrentVarModel = model;
        if (!running)
            FCurrentLoopDsIteration = -1;
        FCurrentLoopDsIteration = NextVisibleRow(FCurrentLoopDsIteration + 1);
        if (FCurrentLoopDsIteration < model->GraphCount()) {
            // The row number doubles as the loop iteration, because that is the one number passed
            // to the helper when a tag is filled.
            FCurrentLoopIteration = FCurrentLoopDsIteration;
            return;
        }
    }
    // Nothing to loop over: the body is left out up to </loop>.
    FCurrentVarModel = nullptr;
    FCurrentLoopDataSet.clear();
    FCurrentLoopDsIteration = -1;
    FCurrentLoopIteration = -1;
}

void TRTFGenerator::EndLoop(QString& Output, TSourceTreeNode* Node)
{
    if (FDemo)
        Output += Node->Text();
    else if (FStartLoop) {
        bool repeat = false;
        // This only looks ahead to see whether another round exists; the counter itself moves when
        // the next walk reaches StartLoop.
        if (FLoopingOverGraph) {
            repeat = FDataCase &&
                     FDataCase->HasValidGraphByName(FLoopingOverGraph->Name(), FCurrentLoopIteration + 1);
        } else if (FCurrentVarModel) {
            repeat = NextVisibleRow(FCurrentLoopDsIteration + 1) < FCurrentVarModel->GraphCount();
            if (!repeat)
                FCurrentLoopDataSet.clear();
        }
        if (repeat) {
            // A body that starts and ends in different groups is repeated with its braces
            // made up, so the document stays balanced.
            const int groups = GroupDepth(Node) - GroupDepth(FStartLoop);
            // With <loop> one group deep and </loop> three deep, two "}" are written here. The
            // other way round, two "{" are written when the next walk reaches <loop>.
            if (groups > 0)
                Output += QString(groups, u'}');
            FRepeatOpenGroups = qMax(0, -groups);
            // FBreaking ends the walk at each level of the recursion, and the return skips
            // EndLoopState, so that StartLoop finds the loop still running.
            FRepeatPending = true;
            FBreaking = true;
            return;
        }
    }
    EndLoopState();
}

void TRTFGenerator::EndLoopState()
{
    // After a loop, tags are resolved in the iteration of the case's current graph, or in 0 when
    // there is none.
    TGraph* current = FDataCase ? FDataCase->CurrentGraph() : nullptr;
    FCurrentLoopIteration = current ? current->Iteration() : 0;
    FCurrentLoopDsIteration = 0;
    FStartLoop = nullptr;
    FLoopingOverGraph = nullptr;
    FCurrentVarModel = nullptr;
    FCurrentLoopGraph.clear();
    FCurrentLoopDataSet.clear();
}

// --- Numbering -----------------------------------------------------------------------

void TRTFGenerator::RenumArticles()
{
    // " .. " marks an article and " ... " a reference to one. Articles are numbered in a first
    // pass, so a reference may point to one further on.
    QString text = FText.Text();
    std::vector<std::pair<QString, int>> keys;
    int number = 0;
    qsizetype from = 0;
    qsizetype at;
    while ((at = text.indexOf(QLatin1String(" .. "), from)) >= 0) {
        const QString replacement = u' ' + QString::number(++number) + u' ';
        text.replace(at, 4, replacement);
        // The five characters after the number identify the article: "Artikel .. Huur en" becomes
        // "Artikel 1 Huur en" with the key "Huur ".
        keys.emplace_back(text.mid(at + replacement.size(), 5), number);
        // The search resumes on the blank that ends the replacement, because it can also be the
        // blank that opens the next marker.
        from = at + replacement.size() - 1;
    }
    from = 0;
    while ((at = text.indexOf(QLatin1String(" ... "), from)) >= 0) {
        // One character after the marker is skipped before the key is read: in " ... (Huur )" the
        // key is "Huur ". When two articles share a key, the first one recorded is used.
        const QString key = text.mid(at + 5 + 1, 5);
        QString replacement = QStringLiteral(" Referentie artikel niet gevonden ");
        for (const auto& [recorded, n] : keys)
            if (recorded == key) {
                replacement = u' ' + QString::number(n) + u' ';
                break;
            }
        text.replace(at, 5, replacement);
        from = at + replacement.size() - 1;
    }
    FText.SetText(text);
}

void TRTFGenerator::CustomRenumRefs()
{
    // Elements 1 to 9 count the "n" levels and 10 counts the letters of "a"; element 0 has no
    // token.
    int counters[11] = {};
    QHash<QString, QString> labels;
    auto numberOf = [&counters](int Level) {
        if (Level == 10) {
            // Past "z" the letter would be an RTF brace; the count is written instead.
            return counters[10] >= 1 && counters[10] <= 26 ? QString(QChar(96 + counters[10]))
                                                           : QString::number(counters[10]);
        }
        // With counters 2, 1 and 3, level 3 reads "2.1.3". A letter, by contrast, is written
        // without the numbers above it.
        QString number = QString::number(counters[1]);
        for (int level = 2; level <= Level; ++level)
            number += u'.' + QString::number(counters[level]);
        return number;
    };

    // This pass counts and records labels but leaves references, which end in "-]", for the second
    // pass, when labels from further on are known as well. "[n1.huur]" as the first token writes
    // "1" and records it under "1.huur".
    const QString defined = ReplaceBracketTokens(FText.Text(), [&](const QString& Token) {
        if (Token.endsWith(QLatin1String("-]")))
            return Token;
        bool reset = false;
        QString rest;
        const int level = TokenLevel(Token.mid(1, Token.size() - 2), true, reset, rest);
        // Bracketed text such as "[abc]" also yields a level, 10 with rest "bc"; without a dot
        // there it is ordinary text and stays.
        if (level == 0 || (!rest.isEmpty() && !rest.startsWith(u'.')))
            return Token;
        if (reset)
            counters[level] = 0;
        else
            ++counters[level];
        // A new number restarts the levels below it: after 1.3, "[n1]" gives 2, the next "[n2]"
        // gives 2.1, and letters begin at "a" again.
        for (int deeper = level + 1; deeper <= 10; ++deeper)
            counters[deeper] = 0;
        const QString number = numberOf(level);
        // A label defined twice keeps the last number.
        if (rest.startsWith(u'.'))
            labels.insert(QString::number(level) + rest, number);
        // "[r1]" sets its counter to 0 and leaves nothing in the text; the next "[n1]" then writes
        // 1.
        return number == u"0" ? QString() : number;
    });

    const QString referenced = ReplaceBracketTokens(defined, [&](const QString& Token) {
        if (!Token.endsWith(QLatin1String("-]")))
            return Token;
        bool reset = false;
        QString rest;
        // Both brackets and the minus are cut off, so "[n1.huur-]" looks up "1.huur".
        const int level = TokenLevel(Token.mid(1, Token.size() - 3), false, reset, rest);
        if (level == 0 || !rest.startsWith(u'.'))
            return Token;
        // A label that was not recorded yields an empty text, so the reference disappears from the
        // document.
        return labels.value(QString::number(level) + rest);
    });
    FText.SetText(referenced);
}

// --- Tags ----------------------------------------------------------------------------

void TQorRTFGenerator::OnVariableFound(const QString& Variable, QString& Result)
{
    // An empty Result tells RenderNode that nothing replaces the node.
    Result.clear();
    if (StartsWithText(Variable, "<block")) {
        // In a hidden block a nested block is counted without being evaluated, so that its end tag
        // is matched: the counter runs 1, 2, 1, 0, and text shows again at 0. A block that is
        // shown is not counted.
        if (FIgnoreBlockCounter > 0)
            ++FIgnoreBlockCounter;
        else if (!FHTG->CheckBlock(Variable, FCurrentLoopIteration, FCurrentLoopDataSet, FCurrentLoopGraph,
                                   false))
            ++FIgnoreBlockCounter;
        FReactOnAll = FIgnoreBlockCounter > 0;
    } else if (StartsWithText(Variable, "<var")) {
        // The value takes the place of the start tag, and FReactOnAll then drops the template's
        // text up to the end tag. In a hidden block nothing is looked up.
        if (!FReactOnAll)
            Result = RtfEscapeUnicode(FHTG->ReplaceVar(Variable, FCurrentLoopIteration, FCurrentLoopDataSet,
                                                       FCurrentLoopGraph, dtRTF));
        ++FIgnoreCounter;
        FReactOnAll = true;
    } else if (StartsWithText(Variable, "<textfragment")) {
        if (!FReactOnAll)
            Result = RtfEscapeUnicode(FHTG->ReplaceTextFragment(
                Variable, FCurrentLoopIteration, FCurrentLoopDataSet, FCurrentLoopGraph, dtRTF));
        ++FIgnoreCounter;
        FReactOnAll = true;
    } else if (StartsWithText(Variable, "</block")) {
        // The end of a shown block arrives with the counter at 0 and leaves it there.
        if (FIgnoreBlockCounter > 0)
            --FIgnoreBlockCounter;
        FReactOnAll = FIgnoreBlockCounter > 0;
    } else if (StartsWithText(Variable, "</var") || StartsWithText(Variable, "</textfragment")) {
        if (FIgnoreCounter > 0)
            --FIgnoreCounter;
        // Text after the end tag shows again, except inside a hidden block.
        FReactOnAll = FIgnoreBlockCounter > 0;
    }
    // In demo mode the tag itself is written in place of its value; the counters have already been
    // updated above.
    if (FDemo && Variable.startsWith(u'<'))
        Result = Variable;
}
