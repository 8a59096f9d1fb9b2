/*
 * Replaces a search text in one letter file and returns how often it did so, choosing the method
 * by kind: Word package, older Word document by way of LibreOffice, RTF or plain text. The RTF and
 * Word methods join the text into one string, find the matches there and map them back to the
 * tokens or nodes they came from, so a word split by formatting is still found. The letter itself
 * is written in the last step by SaveFileBytes, and without a match it is not written. Failures
 * are thrown as EDocReadError or EDocWriteError, depending on the step.
 */
#include "tools/docupdate/uDocEdit.h"

#include "common/Win1252.h"
#include "common/qorxmllib.h"
#include "common/uDocXPackage.h"
#include "platform/uLibreOffice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

namespace jovdocupdate {

namespace {

// Stands for a tab, break or cell mark between texts: a search text never holds it.
constexpr char16_t Barrier = 0xFFFF;

// The non-overlapping matches, left to right: start positions.
std::vector<qsizetype> FindMatches(const QString& AText, const QString& AFind, bool AAll)
{
    std::vector<qsizetype> found;
    // An empty search text is found at any position and would not move the loop below forward, so
    // it counts as no match.
    if (AFind.isEmpty())
        return found;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = AText.indexOf(AFind, from, Qt::CaseSensitive);
        if (at < 0)
            break;
        found.push_back(at);
        if (!AAll)
            break;
        // Searching resumes behind the match, so "aa" in "aaa" is found once, at 0. The replacing
        // code relies on matches that do not overlap and on their ascending order.
        from = at + AFind.size();
    }
    return found;
}

// --- RTF -------------------------------------------------------------------------------------

enum class TRtfKind { Text, Word, Open, Close, Other };

// The most fallback characters a \uc may ask for.
constexpr int MaxFallbacks = 16;

// A stretch [Start, End) of the source bytes. The tokens of a scan follow each other without gaps,
// so writing them back in order gives the source again; an edit leaves tokens out and puts text
// between them. A Text token stands for one UTF-16 unit, however many bytes it takes: "\'e9" takes
// four.
struct TRtfToken {
    qsizetype Start = 0, End = 0;
    TRtfKind Kind = TRtfKind::Other;
    char16_t Ch = 0;      // Text: the character it stands for
    bool Visible = false; // Text: part of the document's text
    bool Open = false;    // a letter, digit or blank written right after it would join it
    int Uc = 1;           // the \uc in force
};

// ASCII only, as in RTF control words: an accented byte ends the word.
bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Destinations whose text is not the document's main text.
bool IsHiddenDestination(const QByteArray& AWord)
{
    static const QList<QByteArray> words{"fonttbl",
                                         "colortbl",
                                         "stylesheet",
                                         "info",
                                         "pict",
                                         "object",
                                         "header",
                                         "headerl",
                                         "headerr",
                                         "headerf",
                                         "footer",
                                         "footerl",
                                         "footerr",
                                         "footerf",
                                         "footnote",
                                         "listtable",
                                         "listoverridetable",
                                         "rsidtbl",
                                         "generator",
                                         "themedata",
                                         "colorschememapping",
                                         "latentstyles",
                                         "datastore",
                                         "xmlnstbl",
                                         "filetbl",
                                         "revtbl",
                                         "fldinst",
                                         "annotation",
                                         "atnid",
                                         "atnauthor",
                                         "bkmkstart",
                                         "bkmkend",
                                         "xe",
                                         "tc",
                                         "nonshppict",
                                         "pgdsctbl",
                                         "mmathPr",
                                         "template"};
    return words.contains(AWord);
}

// The character a control word adds to the searchable text, or 0 for a word without one. A
// paragraph end counts as CR, so a search text holding a CR can match it, while Barrier keeps a
// match from running from one table cell or line into the next.
char16_t WordCharacter(const QByteArray& AWord)
{
    if (AWord == "par" || AWord == "sect" || AWord == "page")
        return u'\r';
    if (AWord == "tab")
        return u'\t';
    if (AWord == "line" || AWord == "cell" || AWord == "row" || AWord == "column")
        return Barrier;
    if (AWord == "emdash")
        return 0x2014;
    if (AWord == "endash")
        return 0x2013;
    if (AWord == "bullet")
        return 0x2022;
    if (AWord == "lquote")
        return 0x2018;
    if (AWord == "rquote")
        return 0x2019;
    if (AWord == "ldblquote")
        return 0x201C;
    if (AWord == "rdblquote")
        return 0x201D;
    return 0;
}

// Bytes below 0x80 are ASCII; a higher one is read as Windows-1252, so 0xE9 gives é.
char16_t ByteCharacter(uchar AByte)
{
    return AByte < 0x80 ? char16_t(AByte) : Win1252Decode(QByteArray(1, char(AByte))).at(0).unicode();
}

// Cuts RTF source into tokens in one pass, with a stack for the state that a closing brace
// restores. It holds a reference to the bytes, so they must outlive it.
class TRtfScanner {
public:
    explicit TRtfScanner(const QByteArray& AData) : D(AData) {}

    std::vector<TRtfToken> Scan()
    {
        std::vector<TRtfToken> tokens;
        tokens.reserve(D.size() / 2);
        struct TGroup {
            bool Hidden;
            int Uc;
        };
        std::vector<TGroup> stack;
        bool hidden = false;
        int uc = 1;
        bool groupStart = false; // the next word is the first of its group (or follows \*)
        qsizetype i = 0;
        const qsizetype n = D.size();
        // Stamps the token with the state in force when it is pushed. Text in a hidden group still
        // becomes tokens, as its bytes must be written back, but it is not Visible and so takes no
        // part in the search.
        const auto push = [&](TRtfToken t) {
            t.Uc = uc;
            if (t.Kind == TRtfKind::Text)
                t.Visible = !hidden;
            tokens.push_back(t);
        };
        while (i < n) {
            const char c = D.at(i);
            if (c == '{') {
                stack.push_back({hidden, uc});
                push({i, i + 1, TRtfKind::Open});
                groupStart = true;
                ++i;
                continue;
            }
            if (c == '}') {
                if (stack.empty())
                    throw EDocReadError(QStringLiteral("onverwachte '}' op positie %1").arg(i));
                hidden = stack.back().Hidden;
                uc = stack.back().Uc;
                stack.pop_back();
                push({i, i + 1, TRtfKind::Close});
                groupStart = false;
                ++i;
                continue;
            }
            // Line ends in the source are layout, not text. As Other tokens they are kept but not
            // searched, so "Jan" and "sen" on two source lines still match "Jansen". groupStart is
            // left alone, so a destination word on the next line still counts as the first of its
            // group.
            if (c == '\r' || c == '\n') {
                push({i, i + 1, TRtfKind::Other});
                ++i;
                continue;
            }
            if (c != '\\') {
                TRtfToken t{i, i + 1, TRtfKind::Text};
                t.Ch = c == '\t' ? u'\t' : ByteCharacter(uchar(c));
                push(t);
                groupStart = false;
                ++i;
                continue;
            }
            // A control word or symbol.
            if (i + 1 >= n)
                throw EDocReadError(QStringLiteral("'\\' aan het eind van het bestand"));
            const char s = D.at(i + 1);
            if (IsLetter(s)) {
                qsizetype j = i + 1;
                while (j < n && IsLetter(D.at(j)))
                    ++j;
                const QByteArray word = D.mid(i + 1, j - i - 1);
                const qsizetype digits = j;
                // The minus belongs to the number only when a digit follows; in "\b-" it is text
                // behind the word.
                if (j < n && D.at(j) == '-' && j + 1 < n && IsDigit(D.at(j + 1)))
                    ++j;
                while (j < n && IsDigit(D.at(j)))
                    ++j;
                const bool hasParam = j > digits;
                const int param = hasParam ? D.mid(digits, j - digits).toInt() : 0;
                bool open = true;
                // One blank after a control word is its delimiter and belongs to the token; a
                // second one is text. "\b Jan" gives the token "\b " and then the J.
                if (j < n && D.at(j) == ' ') {
                    ++j;
                    open = false;
                }
                const bool first = groupStart;
                groupStart = false;
                // Raw data of param bytes follows and may hold braces and backslashes. The token
                // takes it in whole, so these are not read as RTF; the end is held within the file
                // and a negative count taken as zero.
                if (word == "bin" && hasParam) {
                    j = std::min<qsizetype>(n, j + std::max(param, 0));
                    TRtfToken t{i, j, TRtfKind::Other};
                    // Without data the word itself ends the token and may still be open.
                    t.Open = open && param <= 0;
                    push(t);
                    i = j;
                    continue;
                }
                if (word == "u" && hasParam) {
                    // The fallback characters that follow belong to it.
                    // A fallback that is a control word without its blank leaves the token open,
                    // as the \u word itself does without fallback.
                    int skip = uc;
                    while (skip > 0 && j < n) {
                        const char f = D.at(j);
                        if (f == '{' || f == '}')
                            break;
                        open = false;
                        if (f == '\\' && j + 1 < n && D.at(j + 1) == '\'')
                            j += 4;
                        else if (f == '\\' && j + 1 < n && IsLetter(D.at(j + 1))) {
                            ++j;
                            while (j < n && (IsLetter(D.at(j)) || IsDigit(D.at(j)) || D.at(j) == '-'))
                                ++j;
                            open = true;
                            if (j < n && D.at(j) == ' ') {
                                ++j;
                                open = false;
                            }
                        } else if (f == '\\')
                            j += 2;
                        else if (f == '\r' || f == '\n') {
                            // A source line end is passed over without using up a fallback.
                            ++j;
                            continue;
                        } else
                            ++j;
                        --skip;
                    }
                    // The steps of 4 and 2 above can pass the end when the file breaks off there.
                    j = std::min(j, n);
                    TRtfToken t{i, j, TRtfKind::Text};
                    // The parameter is a signed 16-bit number, so units from 0x8000 up are written
                    // as negative: -3913 + 65536 = 61623, which is 0xF0B7.
                    t.Ch = char16_t(param < 0 ? param + 65536 : param);
                    t.Open = open;
                    push(t);
                    i = j;
                    continue;
                }
                if (word == "uc" && hasParam) {
                    // Every replaced character is written with as many fallbacks: a count no
                    // word processor writes would make the letter grow without bound.
                    if (param > MaxFallbacks)
                        throw EDocReadError(
                            QStringLiteral("\\uc%1 op positie %2: meer dan %3 vervangende tekens")
                                .arg(param)
                                .arg(i)
                                .arg(MaxFallbacks));
                    // No early return here: the word itself still has to be pushed below, or it
                    // would be missing from the output.
                    uc = std::max(param, 0);
                }
                // Only the first word of a group names its destination. hidden then holds until
                // the closing brace restores the outer value.
                if (first && IsHiddenDestination(word))
                    hidden = true;
                const char16_t ch = WordCharacter(word);
                // A word that stands for a character can be matched and removed like a letter: a
                // match that covers a paragraph end takes its \par away.
                TRtfToken t{i, j, ch ? TRtfKind::Text : TRtfKind::Word};
                t.Ch = ch;
                t.Open = open;
                push(t);
                i = j;
                continue;
            }
            groupStart = false;
            if (s == '\'') {
                if (i + 4 > n)
                    throw EDocReadError(QStringLiteral("onvolledige \\' op positie %1").arg(i));
                bool ok = false;
                const int byte = D.mid(i + 2, 2).toInt(&ok, 16);
                TRtfToken t{i, std::min(i + 4, n), TRtfKind::Text};
                // Without two valid hex digits the character counts as '?', and the four bytes
                // still form one token.
                t.Ch = ok ? ByteCharacter(uchar(byte)) : u'?';
                push(t);
                i += 4;
                continue;
            }
            TRtfToken t{i, i + 2, TRtfKind::Text};
            switch (s) {
            case '\\':
            case '{':
            case '}': t.Ch = char16_t(s); break;
            // The non-breaking space and hyphen keep their own codes, so an ordinary blank or
            // hyphen in a search text does not match them.
            case '~': t.Ch = 0x00A0; break;
            case '_': t.Ch = 0x2011; break;
            // A backslash before a line end means the same as \par.
            case '\r':
            case '\n': t.Ch = u'\r'; break;
            case '*':
                hidden = true;
                groupStart = true;
                t.Kind = TRtfKind::Other;
                break;
            default: // \- \: \| and the rest carry no text of their own
                t.Kind = TRtfKind::Other;
                break;
            }
            push(t);
            i += 2;
        }
        // A letter that was cut off halfway a group is refused here, before anything is replaced
        // in it.
        if (!stack.empty())
            throw EDocReadError(QStringLiteral("%1 groep(en) niet gesloten").arg(stack.size()));
        return tokens;
    }

private:
    const QByteArray& D;
};

// The replacement as RTF text under the \uc in force.
QByteArray RtfText(const QString& AText, int AUc)
{
    QString text = AText;
    // CRLF has to go first: with the lone CR replaced before it, each CRLF would become two line
    // ends and so two \par words.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QByteArray out;
    // Control characters other than tab and line end match no branch below and are left out.
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c == u'\n')
            out += "\\par ";
        else if (c == u'\t')
            out += "\\tab ";
        else if (c >= 0x20 && c < 0x7F)
            out += char(c);
        else if (c >= 0x80) {
            out += "\\u" + QByteArray::number(int(qint16(c)));
            out += AUc > 0 ? QByteArray(AUc, '?') : QByteArray(" ");
        }
    }
    return out;
}

// --- Word ------------------------------------------------------------------------------------

struct TSegment {
    xmlNodePtr Node; // a w:t, or null for a barrier
    // The range in the joined text of the paragraph, as it was when collected; replacements do not
    // update it.
    qsizetype Start, Length;
};

// Lists the paragraphs at any depth in document order, an outer one before those nested in it.
// CollectTexts leaves nested paragraphs out of the outer one, so going down into them here is what
// gets text boxes searched, and searched once.
void CollectParagraphs(xmlNodePtr ANode, std::vector<xmlNodePtr>& AList)
{
    for (xmlNodePtr c = ANode->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        if (WordML::IsW(c, "p"))
            AList.push_back(c);
        CollectParagraphs(c, AList);
    }
}

// The texts of the paragraph itself, leaving out paragraphs nested in it (text boxes).
void CollectTexts(xmlNodePtr ANode, QString& AText, std::vector<TSegment>& ASegments)
{
    for (xmlNodePtr c = ANode->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE || WordML::IsW(c, "p"))
            continue;
        if (WordML::IsW(c, "t")) {
            // Word may divide a word over several runs. The texts are joined with nothing between
            // them, and the segments remember which node each part came from.
            const QString t = WordML::Text(c);
            ASegments.push_back({c, AText.size(), t.size()});
            AText += t;
        } else if (WordML::IsW(c, "tab") || WordML::IsW(c, "br") || WordML::IsW(c, "cr")) {
            ASegments.push_back({nullptr, AText.size(), 1});
            AText += QChar(Barrier);
        } else
            CollectTexts(c, AText, ASegments);
    }
}

// Replaces the match [AStart, AStart + ALength) of the paragraph's texts.
void ReplaceSegments(const std::vector<TSegment>& ASegments, qsizetype AStart, qsizetype ALength,
                     const QString& AWith)
{
    // Example: the texts "Beste ", "Jan" and "sen" start at 0, 6 and 9. For "Jansen", the match
    // from 6 to 12, the second node gets the replacement and the third becomes empty, so the new
    // text takes the formatting of the run where the match began.
    const qsizetype end = AStart + ALength;
    bool first = true;
    for (const TSegment& s : ASegments) {
        const qsizetype sEnd = s.Start + s.Length;
        if (sEnd <= AStart || s.Start >= end || !s.Node)
            continue;
        // Read from the node again, since a match further right may already have changed its end.
        // The part up to the end of this match is still as collected, provided matches are handled
        // from right to left.
        const QString text = WordML::Text(s.Node);
        const qsizetype from = std::max(AStart, s.Start) - s.Start;
        const qsizetype to = std::min(end, sEnd) - s.Start;
        WordML::SetText(s.Node, text.left(from) + (first ? AWith : QString()) + text.mid(to));
        first = false;
    }
}

QByteArray ReadFile(const QString& APath)
{
    QFile f(APath);
    if (!f.open(QIODevice::ReadOnly))
        throw EDocReadError(f.errorString());
    return f.readAll();
}

// Unpacks the package into a temporary folder, edits word/document.xml and packs the same list of
// files again; text in other parts, such as headers and footers, is not searched. The new package
// is read back before ATarget is written, so APath and ATarget may be the same file.
int EditDocX(const QString& APath, const QString& AFind, const QString& AWith, bool AAll,
             const QString& ATarget)
{
    QTemporaryDir work;
    if (!work.isValid())
        throw EDocWriteError(work.errorString());
    const QString folder = work.filePath(QStringLiteral("docx"));
    QStringList files;
    // Errors up to the edit are passed on as read errors and those of packing as write errors, so
    // a caller can tell the two apart.
    try {
        files = UnpackDocX(APath, folder);
    } catch (const Exception& e) {
        throw EDocReadError(e.Message());
    }
    const QString part = folder + QStringLiteral("/word/document.xml");
    if (!QFileInfo::exists(part))
        throw EDocReadError(QStringLiteral("geen word/document.xml in het pakket"));
    int count = 0;
    const QByteArray xml = ReplaceInDocumentXml(ReadFile(part), AFind, AWith, AAll, count);
    if (count == 0)
        return 0;
    // A part in the work folder needs no safe save: only the packed result replaces the letter.
    QFile out(part);
    // flush is part of the test because bytes that write accepted into its buffer can still fail
    // to reach the disk.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(xml) != xml.size() || !out.flush())
        throw EDocWriteError(out.errorString());
    out.close();
    const QString packed = work.filePath(QStringLiteral("nieuw.docx"));
    try {
        PackDocX(folder, files, packed);
    } catch (const Exception& e) {
        throw EDocWriteError(e.Message());
    }
    SaveFileBytes(ATarget, ReadFile(packed));
    return count;
}

} // namespace

// Works from the last match to the first, so positions still to be handled stay valid. Changing
// "Jan" to "Piet" in "Jan en Jan" has matches at 0 and 7; starting at 0 would move the second to
// 8.
int ReplaceInText(QString& AText, const QString& AFind, const QString& AWith, bool AAll)
{
    const std::vector<qsizetype> found = FindMatches(AText, AFind, AAll);
    for (auto it = found.rbegin(); it != found.rend(); ++it)
        AText.replace(*it, AFind.size(), AWith);
    return int(found.size());
}

// Searches the visible characters as one string, then writes the tokens out without those of a
// match and with the replacement where the match began. Braces and formatting words inside a match
// are kept, so the groups stay balanced: "Jansen" to "Piet" in "Jan{\b sen}" gives "Piet{\b }".
QByteArray ReplaceInRtf(const QByteArray& ARtf, const QString& AFind, const QString& AWith, bool AAll,
                        int& ACount)
{
    ACount = 0;
    TRtfScanner scanner(ARtf);
    const std::vector<TRtfToken> tokens = scanner.Scan();
    QString text;
    std::vector<size_t> owner; // token of each character of text
    for (size_t t = 0; t < tokens.size(); ++t)
        if (tokens[t].Kind == TRtfKind::Text && tokens[t].Visible) {
            text += QChar(tokens[t].Ch);
            owner.push_back(t);
        }
    const std::vector<qsizetype> found = FindMatches(text, AFind, AAll);
    if (found.empty())
        return ARtf;
    std::vector<char> removed(tokens.size(), 0);
    std::vector<char> insertAt(tokens.size(), 0);
    for (qsizetype at : found) {
        // Matches do not overlap and a token owns one character of text, so two matches never
        // start at the same token.
        insertAt[owner[size_t(at)]] = 1;
        for (qsizetype k = at; k < at + AFind.size(); ++k)
            removed[owner[size_t(k)]] = 1;
    }
    QByteArray out;
    out.reserve(ARtf.size() + qsizetype(found.size()) * (AWith.size() + 8));
    bool openWord = false; // the last bytes written are a control word a letter or digit would extend
    const auto write = [&](QByteArrayView bytes, bool open) {
        // An empty replacement leaves openWord as it was, so the check below falls to the next
        // bytes that are really written.
        if (bytes.isEmpty())
            return;
        const char first = bytes.front();
        // Leaving a token out can bring text up against an open control word. In "\b(x)" with "("
        // replaced by nothing, the x would turn \b into \bx; the added blank ends the word. Text
        // that starts with a blank needs it too, or that blank would be taken as the delimiter.
        if (openWord && (IsLetter(first) || IsDigit(first) || first == ' '))
            out += ' ';
        out.append(bytes);
        openWord = open;
    };
    for (size_t t = 0; t < tokens.size(); ++t) {
        const TRtfToken& tok = tokens[t];
        // tok.Uc is the count at the place of insertion, so the fallbacks suit the group in which
        // the new text lands.
        if (insertAt[t])
            write(RtfText(AWith, tok.Uc), false);
        if (!removed[t])
            write(QByteArrayView(ARtf.constData() + tok.Start, tok.End - tok.Start), tok.Open);
    }
    ACount = int(found.size());
    return out;
}

// Searches each paragraph by itself, so text that runs over a paragraph end is not found.
QByteArray ReplaceInDocumentXml(const QByteArray& AXml, const QString& AFind, const QString& AWith, bool AAll,
                                int& ACount)
{
    ACount = 0;
    TXMLParseError error;
    TXmlDocPtr doc = ParseXMLSafely(AXml, error);
    if (!doc)
        throw EDocReadError(QStringLiteral("regel %1: %2").arg(error.Line).arg(error.Reason));
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    if (!root)
        throw EDocReadError(QStringLiteral("leeg document"));
    std::vector<xmlNodePtr> paragraphs;
    CollectParagraphs(root, paragraphs);
    for (xmlNodePtr p : paragraphs) {
        QString text;
        std::vector<TSegment> segments;
        CollectTexts(p, text, segments);
        const std::vector<qsizetype> found = FindMatches(text, AFind, AAll);
        // Right to left, because ReplaceSegments works with offsets collected before the first
        // change.
        for (auto it = found.rbegin(); it != found.rend(); ++it)
            ReplaceSegments(segments, *it, AFind.size(), AWith);
        ACount += int(found.size());
        // FindMatches keeps to one match within a paragraph; this keeps to one over the whole
        // document.
        if (!AAll && ACount > 0)
            break;
    }
    // The input itself goes back, not a new serialisation, which could differ in form.
    if (ACount == 0)
        return AXml;
    xmlChar* buffer = nullptr;
    int size = 0;
    // libxml2 allocates the buffer; QByteArray takes a copy, after which xmlFree must release it.
    xmlDocDumpMemoryEnc(doc.get(), &buffer, &size, "UTF-8");
    QByteArray out(reinterpret_cast<const char*>(buffer), size);
    xmlFree(buffer);
    return out;
}

// The suffix decides first. Only a file that is neither Word nor "txt" is examined for "{\rtf", so
// RTF source in a ".txt" is edited as plain text. A result of 0 means that the file was not
// written.
int EditDocument(const QString& APath, const QString& AFind, const QString& AWith, bool AAll,
                 const TLibreOffice& ALibreOffice)
{
    const QString suffix = QFileInfo(APath).suffix().toLower();
    if (suffix == QLatin1String("docx"))
        return EditDocX(APath, AFind, AWith, AAll, APath);
    if (suffix == QLatin1String("doc")) {
        // Edited as ".docx" and converted back. Both conversions are given a folder inside the
        // temporary one, and the letter is overwritten only after the second has succeeded.
        QTemporaryDir work;
        if (!work.isValid())
            throw EDocWriteError(work.errorString());
        QString docx;
        try {
            docx = ALibreOffice.Convert(APath, QStringLiteral("docx"), work.filePath(QStringLiteral("in")));
        } catch (const Exception& e) {
            throw EDocReadError(e.Message());
        }
        const int count = EditDocX(docx, AFind, AWith, AAll, docx);
        // Stops before the second conversion: a letter without a match should not go through a
        // round trip that may alter its layout.
        if (count == 0)
            return 0;
        QString doc;
        try {
            doc = ALibreOffice.Convert(docx, QStringLiteral("doc"), work.filePath(QStringLiteral("uit")));
        } catch (const Exception& e) {
            throw EDocWriteError(e.Message());
        }
        SaveFileBytes(APath, ReadFile(doc));
        return count;
    }
    const QByteArray data = ReadFile(APath);
    if (suffix == QLatin1String("rtf") || (suffix != QLatin1String("txt") && data.startsWith("{\\rtf"))) {
        int count = 0;
        const QByteArray out = ReplaceInRtf(data, AFind, AWith, AAll, count);
        if (count > 0)
            SaveFileBytes(APath, out);
        return count;
    }
    // Plain text: UTF-8 when it reads as such (its byte-order mark kept), else Windows-1252.
    const bool bom = data.startsWith("\xEF\xBB\xBF");
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Assigning to a QString makes the decoder run; hasError tells nothing before that.
    QString text = utf8.decode(bom ? data.mid(3) : data);
    const bool isUtf8 = !utf8.hasError();
    if (!isUtf8)
        text = Win1252Decode(data);
    const int count = ReplaceInText(text, AFind, AWith, AAll);
    // Saved in the encoding it was read in. A pure ASCII letter counts as UTF-8, so an é from the
    // replacement is written as two bytes.
    if (count > 0)
        SaveFileBytes(APath, isUtf8 ? (bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8()
                                    : Win1252Encode(text));
    return count;
}

// Only builds the name of the file LibreOffice keeps beside a document it has open, without
// checking that it exists: "brief.doc" gives ".~lock.brief.doc#".
QString LibreOfficeLockFile(const QString& APath)
{
    const QFileInfo info(APath);
    return info.dir().filePath(QStringLiteral(".~lock.") + info.fileName() + u'#');
}

// QSaveFile writes to a temporary file that takes the place of APath at commit, so a failure
// before that leaves the old letter whole.
void SaveFileBytes(const QString& APath, const QByteArray& AData)
{
    QSaveFile f(APath);
    if (!f.open(QIODevice::WriteOnly))
        throw EDocWriteError(f.errorString());
    // A short write (a full disk, a size limit) must not reach the commit.
    if (f.write(AData) != AData.size() || !f.flush() || f.error() != QFileDevice::NoError) {
        // Taken before cancelling, so the error reported is that of the write.
        const QString reason = f.errorString();
        f.cancelWriting();
        throw EDocWriteError(reason);
    }
    if (!f.commit())
        throw EDocWriteError(f.errorString());
}

} // namespace jovdocupdate
