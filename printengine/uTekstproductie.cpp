/*
 * Turns a template into a finished document by rewriting one text, FText, in a fixed series of
 * passes. Fill() loads and repairs the template, removes conditional parts that do not apply,
 * pulls in header, footer and imported pieces, repeats loops for the records of the print data,
 * and replaces the remaining tags last. Since FText is raw RTF unless the template is plain text,
 * each pass that cuts or inserts has to keep the braces balanced and escape the values it writes.
 * GenerateDocument() wraps this and registers the result when asked; the dry run leaves conditions
 * and loops in place and writes their tags as visible placeholders.
 */
#include "printengine/uTekstproductie.h"

#include "common/Clock.h"
#include "common/SysUtils.h"
#include "common/Win1252.h"
#include "common/dmYOLIniFile.h"
#include "common/qorlib.h"
#include "common/qorlibFiles.h"
#include "common/uLog.h"
#include "domain/dmDataParent.h"
#include "domain/dmProcesControl.h"
#include "domain/uCouplingServices.h"
#include "platform/uLibreOffice.h"
#include "printengine/uRtfFont.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

const QString ClassName = QStringLiteral("TTekstproductie");
// Written into a dry-run document in place of a tag that is neither structural nor contains a dot.
const QString OnjuisteTag = QStringLiteral("onjuiste waarde gevonden in tag!");

void Debug(const QString& Text)
{
    Log().AddLog(ltDebug, Text);
}

// A backslash escapes the next "\", "{" or "}": such a pair is text, not RTF structure.
bool EscapedAt(const QString& Text, qsizetype i)
{
    if (Text[i] != u'\\' || i + 1 >= Text.size())
        return false;
    const QChar n = Text[i + 1];
    return n == u'\\' || n == u'{' || n == u'}';
}

QStringList SplitLines(const QString& Text)
{
    // "\r\n" comes first in the pattern so that a Windows line end counts as one break, not two. A
    // line end at the close of the text gives no extra empty line: "a\r\nb\r\n" becomes "a" and
    // "b".
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = Text.split(breaks);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString ReadAnsiFile(const QString& FileName, bool& Ok)
{
    // An empty file and an unreadable one both give an empty text, so callers must look at Ok to
    // tell them apart.
    QFile file(FileName);
    Ok = file.open(QIODevice::ReadOnly);
    return Ok ? Win1252Decode(file.readAll()) : QString();
}

// The Part's repair of one tag that a word processor broke with formatting codes.
QString RepairTag(const QString& Tag)
{
    // The formatting codes inside the tag are taken out and put behind it, so the tag becomes
    // readable and the formatting still applies to the text that follows.
    QString inner = Tag.mid(1, Tag.size() - 2);
    inner.remove(QStringLiteral("\r\n"));
    QString moved;
    // With a blank present, each stretch from a "\" or "}" up to and including the next blank is
    // treated as formatting. For "<na\b am>" the stretch "\b " moves and the rest is joined, which
    // gives "<naam>\b ".
    if (inner.contains(u' ')) {
        QString kept;
        for (qsizetype i = 0; i < inner.size(); ++i) {
            if (inner[i] == u'\\' || inner[i] == u'}') {
                const qsizetype blank = inner.indexOf(u' ', i);
                const qsizetype end = blank < 0 ? inner.size() : blank + 1;
                moved += inner.mid(i, end - i);
                // The loop's own increment then lands on the first character after the moved
                // stretch.
                i = end - 1;
            } else
                kept += inner[i];
        }
        inner = kept;
    } else {
        const bool open = inner.contains(u'{');
        const bool close = inner.contains(u'}');
        // Without a blank, a tag holding both kinds of brace loses them all. With one kind, the
        // first such brace moves behind the tag, so the balance of the document is kept: "<na}am>"
        // becomes "<naam>}".
        if (open && close) {
            inner.remove(u'{');
            inner.remove(u'}');
        } else if (open || close) {
            const QChar brace = open ? u'{' : u'}';
            inner.remove(inner.indexOf(brace), 1);
            moved = brace;
        }
    }
    return u'<' + inner + u'>' + moved;
}

// Looks at every "<...>" in the text and lets RepairTag mend those that contain a brace or a
// blank. The result is built beside the original, so positions in Text stay valid during the scan
// and repaired text is not examined again.
QString CleanTags(const QString& Text)
{
    QString out;
    out.reserve(Text.size() + 64);
    qsizetype done = 0;
    qsizetype i = Text.indexOf(u'<');
    while (i >= 0) {
        qsizetype close = -1;
        qsizetype start = i;
        for (qsizetype j = i + 1; j < Text.size(); ++j) {
            // A later "<" before the ">" becomes the start, so that in "a < b <naam>" only
            // "<naam>" is taken as the tag.
            if (Text[j] == u'<')
                start = j;
            else if (Text[j] == u'>') {
                close = j;
                break;
            }
        }
        // No ">" is left, so there are no further tags; the rest is copied unchanged below.
        if (close < 0)
            break;
        const QString tag = Text.mid(start, close - start + 1);
        if (tag.contains(u'}') || tag.contains(u'{') || tag.contains(u' ')) {
            const QString repaired = RepairTag(tag);
            // A tag with an ordinary blank and no codes comes back the same and is left as it was.
            if (repaired != tag) {
                Debug(QStringLiteral("Rare rtf code gevonden! START ******* ") + tag +
                      QStringLiteral(" wordt ") + repaired + QStringLiteral("****** EINDE"));
                out += QStringView(Text).mid(done, start - done);
                out += repaired;
                done = close + 1;
            }
        }
        i = Text.indexOf(u'<', close + 1);
    }
    out += QStringView(Text).mid(done);
    return out;
}

// The first element at the path below Node (names separated by "/"); null when absent.
xmlNodePtr ChildPath(xmlNodePtr Node, const QString& Path)
{
    // At each step the search goes into the child found and does not come back to try another of
    // the same name. A path without any names leaves current at Node and gives null, not Node
    // itself.
    xmlNodePtr current = Node;
    for (const QString& part : Path.split(u'/', Qt::SkipEmptyParts)) {
        xmlNodePtr found = FindXMLChild(current, part);
        if (!found)
            return nullptr;
        current = found;
    }
    return current == Node ? nullptr : current;
}

// "//prints/" + Path: the first hit below any prints element, in document order.
xmlNodePtr FindPrintsPath(xmlNodePtr Node, const QString& Path)
{
    // Siblings are handled by the loop and deeper levels by recursion. A "prints" element that
    // lacks the path does not end the search: its children and the elements after it are still
    // tried.
    for (xmlNodePtr n = Node; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (xmlStrcmp(n->name, BAD_CAST "prints") == 0)
            if (xmlNodePtr hit = ChildPath(n, Path))
                return hit;
        if (xmlNodePtr hit = FindPrintsPath(n->children, Path))
            return hit;
    }
    return nullptr;
}

// Depth-first search for the first "linkdoc" element in document order, among Node, its following
// siblings and everything below them.
xmlNodePtr FindLinkDoc(xmlNodePtr Node)
{
    for (xmlNodePtr n = Node; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (xmlStrcmp(n->name, BAD_CAST "linkdoc") == 0)
            return n;
        if (xmlNodePtr hit = FindLinkDoc(n->children))
            return hit;
    }
    return nullptr;
}

// A field of a record: its child element of that name, else its attribute.
QString FieldValue(xmlNodePtr Record, const QString& Field)
{
    if (xmlNodePtr c = FindXMLChild(Record, Field))
        return GetXMLNodeText(c);
    return GetXMLAttribute(Record, Field);
}

// What the processing of a loop needs to know about its text. For "<loop:x.klanten>" the selection
// is "x.klanten" and the end tag "</loop:x.klanten>". The fields come from tags such as
// "<loop:klanten/naam>", each name listed once.
struct TLoopHeader {
    QString Selection;
    QString StartTag;
    QString EndTag;
    QStringList Fields;
};

// Kind is "loop:" or "loop2:".
TLoopHeader ParseLoopHeader(const QString& LoopText, const QString& Kind)
{
    TLoopHeader h;
    // The selection lies between the first ":" and the first ">", so LoopText has to begin with
    // the start tag itself.
    const qsizetype colon = LoopText.indexOf(u':');
    const qsizetype gt = LoopText.indexOf(u'>');
    h.Selection = LoopText.mid(colon + 1, gt - colon - 1);
    h.StartTag = LoopText.left(gt + 1);
    // The end tag is derived from the start tag and later searched for with its exact spelling, so
    // a template must write both alike, capitals included.
    h.EndTag = h.StartTag;
    h.EndTag.insert(1, u'/');
    qsizetype open = LoopText.indexOf(u'<', gt + 1);
    while (open >= 0) {
        const qsizetype close = LoopText.indexOf(u'>', open);
        if (close < 0)
            break;
        const QString tag = LoopText.mid(open + 1, close - open - 1);
        const QString lower = tag.toLower();
        const qsizetype slash = tag.indexOf(u'/');
        // A field tag contains the kind and a "/", but does not start with one. Because "loop2:"
        // does not contain "loop:", the fields of an inner loop are not collected for the outer
        // one.
        if (lower.contains(Kind) && !lower.startsWith(u'/' + Kind) && slash >= 0) {
            const QString field = tag.mid(slash + 1);
            if (!h.Fields.contains(field)) {
                Debug(QStringLiteral("adding loopattribute '") + field + u'\'');
                h.Fields << field;
            }
        }
        open = LoopText.indexOf(u'<', close + 1);
    }
    return h;
}

QString Braces(QChar Brace, int Count)
{
    return QString(Count, Brace);
}

} // namespace

// The program's own exceptions carry their text as a QString, which is used as it is; for the
// others what() is decoded from the system's 8-bit encoding.
QString MessageOf(const std::exception& E)
{
    if (const auto* e = dynamic_cast<const Exception*>(&E))
        return e->Message();
    return QString::fromLocal8Bit(E.what());
}

xmlNodePtr FindPrintsElement(xmlDocPtr Doc, const QString& Path)
{
    return Doc ? FindPrintsPath(Doc->children, Path) : nullptr;
}

// --- Free RTF helpers ------------------------------------------------------------------

int CheckAccolades(const QString& Text)
{
    // Returns the number of opening braces minus the closing ones, so a positive result means that
    // groups are left open. Escaped pairs are skipped: "{\b \{x}" gives 0. In "\\{" the two
    // backslashes form the pair and the brace after them does count.
    Debug(QStringLiteral("CheckAccolades: accolades openen en sluiten tellen."));
    int open = 0;
    int close = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (EscapedAt(Text, i)) {
            ++i;
            continue;
        }
        if (Text[i] == u'{')
            ++open;
        else if (Text[i] == u'}')
            ++close;
    }
    Debug(Format(QStringLiteral("openen: %d; sluiten %d"), open, close));
    return open - close;
}

// Makes a value fit to stand in RTF as plain text. Backslashes and braces are escaped so that the
// value cannot open or close groups. "<" and ">" are written as hex codes, so that a value which
// looks like a tag is not picked up by a later pass.
QString RtfValue(const QString& Value)
{
    QString out;
    out.reserve(Value.size() + 8);
    for (QChar c : Value) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '{': out += QLatin1String("\\{"); break;
        case '}': out += QLatin1String("\\}"); break;
        case '<': out += QLatin1String("\\'3c"); break;
        case '>': out += QLatin1String("\\'3e"); break;
        case '\n': out += QLatin1String("\\par "); break;
        default:
            if (Win1252ByteOf(c) < 0)
                out += QStringLiteral("\\u%1?").arg(qint16(c.unicode()));
            else
                out += c;
        }
    }
    return out;
}

// Puts lines back together that were cut in the middle of running text. With "<na" followed by
// "am>" the second line is appended to the first, and the tag can be found again. Lines that start
// with "\" or "{", empty lines, lines of 128 characters and lines after a "\par" stay separate.
void JoinBrokenLines(QStringList& Lines)
{
    qsizetype i = 1;
    while (i < Lines.size()) {
        const QString& line = Lines[i];
        if (!line.isEmpty() && line.size() != 128 && !line.startsWith(u'\\') && !line.startsWith(u'{') &&
            !Lines[i - 1].endsWith(QLatin1String("\\par"))) {
            Lines[i - 1] += line;
            // The index stays put after a join, so the next line is tested against the line that
            // has just grown.
            Lines.removeAt(i);
        } else
            ++i;
    }
}

// Removes the codes between Position and the first real text after it, while keeping the effect on
// group depth. Used when a document is placed into a piece that asks for trimming.
QString RemoveRtfPrefix(const QString& Text, qsizetype Position)
{
    Debug(QStringLiteral("Rtf-prut weghalen uit tekstfragment tot waar feitelijke tekst begint."));
    int open = 0;
    int close = 0;
    qsizetype i = Position;
    for (; i < Text.size(); ++i) {
        // Escaped braces are text and must not be counted. An escaped backslash is not jumped over
        // here, since the test for the start of text below looks at backslashes itself.
        if (EscapedAt(Text, i) && Text[i + 1] != u'\\') {
            ++i;
            continue;
        }
        const QChar c = Text[i];
        if (c == u'{')
            ++open;
        else if (c == u'}')
            ++close;
        else if (c == u' ' || c == u'\n') {
            const QChar next = i + 1 < Text.size() ? Text[i + 1] : QChar();
            // A blank or newline followed by one backslash only separates two codes. The text
            // begins after a blank or newline that is followed by neither a line end nor a single
            // backslash.
            const bool singleBackslash = next == u'\\' && !(i + 2 < Text.size() && Text[i + 2] == u'\\');
            if (next != u'\r' && !singleBackslash)
                break;
        }
    }
    const qsizetype stop = qMin(i + 1, Text.size());
    Debug(
        Format(QStringLiteral("Begin non-rtf tekst: pos %d; i.e.: %s"), int(stop + 1), Text.mid(stop, 250)));
    Debug(Format(QStringLiteral("Accolades openen daarvoor: %d; sluiten %d"), open, close));
    QString result = Text.left(Position);
    // Braces that cancel each other out go with the codes, and the surplus is put back. Cutting
    // "{\b Tekst}" from its start leaves "{Tekst}", so the closing brace still has its partner.
    if (open != close) {
        Debug(QStringLiteral("Aantal accolades openen en sluiten verschilt. Verschil laten staan:"));
        result += open > close ? Braces(u'{', open - close) : Braces(u'}', close - open);
    }
    result += QStringView(Text).mid(stop);
    Debug(QStringLiteral("Wordt: ") + result.mid(Position, 250));
    return result;
}

// Cuts the body out of an RTF file, from the first "\pard" in the outermost group to just before
// the last "}". Font table and style sheet are left behind, which is why the font numbers have to
// be read from the whole file beforehand. An empty result means that no body was found. TrimFrom
// is a position in Rtf, or -1 for no trimming.
QString GetTekstPartFromRtf(const QString& Rtf, qsizetype TrimFrom)
{
    Debug(QStringLiteral("GetTekstPartFromRtf "));
    if (Rtf.isEmpty())
        return {};
    int depth = 0;
    qsizetype start = -1;
    for (qsizetype i = 0; i < Rtf.size(); ++i) {
        if (EscapedAt(Rtf, i))
            ++i;
        else if (Rtf[i] == u'{')
            ++depth;
        else if (Rtf[i] == u'}')
            --depth;
        // Depth 1 is the file's own group. A "\pard" in a deeper group, such as a header or a
        // style, is passed over.
        if (depth == 1 && QStringView(Rtf).mid(i + 1, 5) == QLatin1String("\\pard")) {
            start = i + 1;
            break;
        }
    }
    if (start < 0) {
        Debug(QStringLiteral("Leeg document blijkbaar"));
        return {};
    }
    Debug(QStringLiteral("Begin tekstdeel (eerste }") + Rtf.mid(start, 250));
    Debug(Format(QStringLiteral("Begin tekst: pos %d; i.e.: %s"), int(start + 1), Rtf.mid(start, 250)));
    QString text = Rtf;
    // Trimming happens only at or after the start of the body, so start remains valid for the
    // changed text. The end is looked up afterwards because the text may have become shorter.
    if (TrimFrom >= start)
        text = RemoveRtfPrefix(text, TrimFrom);
    // The file's own closing brace stays out: with it every piece would end the receiving
    // document early.
    const qsizetype end = text.lastIndexOf(u'}');
    if (end < start) {
        Debug(QStringLiteral("Leeg document blijkbaar"));
        return {};
    }
    Debug(Format(QStringLiteral("Einde tekst: pos %d; i.e.: %s"), int(end + 1),
                 text.mid(qMax<qsizetype>(0, end - 250), 250)));
    const QString part = text.mid(start, end - start);
    Debug(QStringLiteral("Resultaat GetTekstPartFromRtf:") + part);
    return part;
}

QString InsertWithRTFCode(const QString& Piece, const QString& Text, qsizetype Position)
{
    Debug(QStringLiteral("InsertWithRTFCode tekst: ") + Text.left(250));
    Debug(QStringLiteral("InsertWithRTFCode subtekst: ") + Piece.left(250));
    Debug(QStringLiteral("InsertWithRTFCode positie: ") + Text.mid(qMax<qsizetype>(0, Position - 5), 35));
    qsizetype lastBlank = -1;
    QString result;
    for (qsizetype j = Position - 1; j >= 0; --j) {
        const QChar c = Text[j];
        if (c == u' ')
            lastBlank = j;
        else if (c == u'}')
            break;
        else if (c == u'{') {
            if (j + 1 < Text.size() && Text[j + 1] == u'/' && !(j > 0 && Text[j - 1] == u'/')) {
                const qsizetype until = lastBlank >= 0 ? lastBlank + 1 : Position;
                const QString opening = Text.mid(j, until - j);
                Debug(QStringLiteral("rtf code : ") + opening);
                result = Text.left(Position) + u'}' + Piece + opening + Text.mid(Position);
            }
            break;
        }
    }
    // A null string, unlike an empty one, shows that the scan above built no result; the piece is
    // then placed at Position without further changes.
    if (result.isNull())
        result = Text.left(Position) + Piece + Text.mid(Position);
    Debug(QStringLiteral("Resultaat InsertWithRTFCode") + result.left(250));
    return result;
}

// --- TTekstproductie -------------------------------------------------------------------

namespace {

// The document numbers of the coupled Corsa archive.
class TCorsaNummers final : public TCorsaDocumentNummers {
public:
    TCorsaNummers(TmodDataParent& Data, const int& Gebied) : FData(Data), FGebied(Gebied) {}
    QString GetNewDocID() override { return CouplingServices().Corsa->GetNewDocID(FData, FGebied); }

private:
    TmodDataParent& FData;
    // Held by reference, so a change of FHuidigGebied after construction is seen by the next
    // request for a number.
    const int& FGebied;
};

} // namespace

// The number source gets a reference to this object's FHuidigGebied, so it must not outlive the
// object; it is owned by FCorsaNummers.
TTekstproductie::TTekstproductie(TmodDataParent& Data, TmodProcesControl& ProcesControl)
    : FData(Data), FProcesControl(ProcesControl),
      FCorsaNummers(std::make_unique<TCorsaNummers>(Data, FHuidigGebied))
{}

// Gives the number source only while the setting for the current area is "ja", and null otherwise,
// so callers have to test the result. The object stays owned by this class.
TCorsaDocumentNummers* TTekstproductie::CorsaKoppeling() const
{
    if (FData.Ini().InstellingByName(FData.Db(), QStringLiteral("corsa_koppeling"), FHuidigGebied) !=
        QLatin1String("ja"))
        return nullptr;
    return FCorsaNummers.get();
}

TTekstproductie::~TTekstproductie() = default;

// Takes ownership of the print data. FLinkDoc points into that document, so it is looked up anew
// with each change and may not be kept separately; it is null when there is no data or no
// "linkdoc" element.
void TTekstproductie::SetXMLInfo(TXmlDocPtr V)
{
    FXMLInfo = std::move(V);
    FLinkDoc = FXMLInfo ? FindLinkDoc(FXMLInfo->children) : nullptr;
}

void TTekstproductie::UpdateStatus(const QString& Text)
{
    // Without a listener the message still reaches the debug log.
    if (FOnUpdateStatus)
        FOnUpdateStatus(Text);
    else
        Debug(Text);
}

void TTekstproductie::Step()
{
    if (FProgressBar)
        FProgressBar->StepIt();
}

// The value is asked for FHuidigGebied on each call and is not kept here, so a change of area
// takes effect at once.
QString TTekstproductie::Instelling(const QString& Naam)
{
    return FData.Ini().InstellingByName(FData.Db(), Naam, FHuidigGebied);
}

// Ends in "/" so that a file name can be appended directly. An empty setting stays empty, since
// adding a "/" would point to the root folder.
QString TTekstproductie::PieceFolder()
{
    const QString folder = Instelling(QStringLiteral("bronbestanden"));
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

// Stores "Brief:C:/uit" as "brief=C:/uit": the split is at the first colon, so colons in the value
// survive. A text without a colon is ignored. The lower-case key matches the way HasDocMultiple
// looks it up.
void TTekstproductie::AddDocMultiple(const QString& CombinedFileName)
{
    const qsizetype colon = CombinedFileName.indexOf(u':');
    if (colon < 0)
        return;
    FDocMultiple.Add(CombinedFileName.left(colon).toLower() + u'=' + CombinedFileName.mid(colon + 1));
}

QString TTekstproductie::HasDocMultiple(const QString& FileName) const
{
    return FDocMultiple.Values(QFileInfo(FileName).completeBaseName().toLower());
}

// --- Loading ---------------------------------------------------------------------------

bool TTekstproductie::LoadTemplate()
{
    // A missing template is an exception, but one that exists and cannot be opened is logged and
    // gives false, which Fill() passes on to its caller.
    if (!QFileInfo::exists(FBronDocument))
        throw ETekstproductie(Format(QStringLiteral("Kan brondocument '%s' niet vinden"), FBronDocument));
    FIsJustText = ExtractFileExt(FBronDocument) == QLatin1String(".txt");
    bool ok = false;
    QStringList lines = SplitLines(ReadAnsiFile(FBronDocument, ok));
    if (!ok) {
        Log().AddLog(ltError, Format(QStringLiteral("Kan brondocument '%s' niet lezen"), FBronDocument));
        return false;
    }
    // A plain-text template keeps its lines and its tags as they are; joining lines and repairing
    // tags apply to RTF only. Line ends become "\r\n" in both cases.
    if (FIsJustText) {
        FText = lines.join(QStringLiteral("\r\n"));
        Debug(QStringLiteral("Het is een txt docje: geen enters weggehaald"));
        return true;
    }
    // The lines are joined before the tags are cleaned. CleanTags leaves a tag alone that is
    // merely cut by a line end, so such a tag has to be whole by then.
    JoinBrokenLines(lines);
    FText = lines.join(QStringLiteral("\r\n"));
    Debug(QStringLiteral("Het rtf docje na enters weghalen: ") + FText);
    CleanTagRtf();
    return true;
}

void TTekstproductie::CleanTagRtf()
{
    Debug(QStringLiteral("weghalen rare rtf tekens in <if:statements>"));
    FText = CleanTags(FText);
}

// Removes each "<is:table>" part with its tags, ignoring case. The 11 is the length of the end
// tag. A start without an end stays in the text and ends the work.
void TTekstproductie::StripTables()
{
    while (true) {
        const qsizetype start = FText.indexOf(QLatin1String("<is:table>"), 0, Qt::CaseInsensitive);
        if (start < 0)
            return;
        const qsizetype end = FText.indexOf(QLatin1String("</is:table>"), start, Qt::CaseInsensitive);
        if (end < 0)
            return;
        FText.remove(start, end + 11 - start);
    }
}

// Works like StripTables for "<usedot>" parts, but is case-sensitive; 9 is the length of
// "</usedot>". The callers use it only when a dot file is set.
void TTekstproductie::StripUseDot()
{
    while (true) {
        const qsizetype start = FText.indexOf(QLatin1String("<usedot>"));
        if (start < 0)
            return;
        const qsizetype end = FText.indexOf(QLatin1String("</usedot>"), start);
        if (end < 0)
            return;
        FText.remove(start, end + 9 - start);
    }
}

// --- Conditions ------------------------------------------------------------------------

bool TTekstproductie::LocalCondition(const QString& Name)
{
    // Conditions about the subject itself, answered from the database. Names arrive in lower case
    // from DeleteInvalidPiece, so the stored values are lowered as well. The numbers passed to
    // mid() are the prefix lengths, and an unknown name gives false.
    if (Name.startsWith(QLatin1String("stadsdeel."))) {
        const QString code = FData.Db().GetText(
            QStringLiteral("SELECT CODE FROM STADSDEEL WHERE STADSDEELID = (SELECT STADSDEELNR FROM SUBJECT "
                           "WHERE SUBJECTID = :s)"),
            {{QStringLiteral("s"), FSubjectID}});
        return code.toLower() == Name.mid(10);
    }
    const bool negated = Name.startsWith(QLatin1String("nsubsoort."));
    if (negated || Name.startsWith(QLatin1String("subsoort."))) {
        QString soort = FData.Db()
                            .GetText(QStringLiteral("SELECT SUBJECTSOORT FROM SUBJECT WHERE SUBJECTID = :s"),
                                     {{QStringLiteral("s"), FSubjectID}})
                            .toLower();
        // The stored kind is brought into the form a tag can hold, where blanks are not allowed:
        // "Café Groot" is compared as "caf?_groot". The prefix "nsubsoort." asks for the opposite
        // answer.
        for (QChar& c : soort)
            if (c == u' ')
                c = u'_';
            else if (c.unicode() > 127)
                c = u'?';
        const bool same = soort == Name.mid(negated ? 10 : 9);
        return negated ? !same : same;
    }
    return false;
}

bool TTekstproductie::IsValidCondition(const QString& Name)
{
    // One source that says yes is enough. The order also limits the work: the subject is queried
    // only when the name is neither a valid signal nor a valid setting.
    return FProcesControl.IsValidSignal(FProcesID, Name) ||
           FProcesControl.IsValidSetting(Name, FHuidigGebied) || LocalCondition(Name);
}

// Removes each "<if:name>...</if:name>" part whose condition does not hold. Parts that do hold
// stay, including their tags. The text is scanned again after each removal, because all positions
// found so far are then out of date, and the work ends with a scan that removes nothing.
void TTekstproductie::DeleteInvalidPiece()
{
    QHash<QString, bool> tested; // the conditions do not change while a document is made
    bool deleted = true;
    while (deleted) {
        deleted = false;
        Debug(QStringLiteral("Start Zoektocht"));
        // Tags are searched in a lower-case copy, but cutting happens in FText at the same
        // positions, which relies on lowering a character not changing the length of the text.
        const QString lower = FText.toLower();
        QList<QPair<QString, qsizetype>> starts;
        for (qsizetype i = lower.indexOf(u'<'); i >= 0 && !deleted; i = lower.indexOf(u'<', i + 1)) {
            const bool isEnd = QStringView(lower).mid(i, 5) == QLatin1String("</if:");
            if (!isEnd && QStringView(lower).mid(i, 4) != QLatin1String("<if:"))
                continue;
            const qsizetype nameStart = i + (isEnd ? 5 : 4);
            const qsizetype close = lower.indexOf(u'>', nameStart);
            if (close < 0)
                break;
            const QString name = lower.mid(nameStart, close - nameStart);
            // A blank means that this is not a usable tag, so it counts neither as a start nor as
            // an end.
            if (name.contains(u' '))
                continue;
            if (!isEnd) {
                Debug(QStringLiteral("Adding start tag : ") + name);
                starts.append({name, i});
                continue;
            }
            Debug(QStringLiteral("Adding end tag : ") + name);
            auto known = tested.constFind(name);
            // Testing a condition may query the database, so each name is evaluated once per call,
            // however often it occurs and however often the text is scanned.
            const bool valid = known != tested.cend() ? *known : (tested[name] = IsValidCondition(name));
            if (valid) {
                Debug(u'\'' + name + QStringLiteral("' valid"));
                continue;
            }
            Debug(u'\'' + name + QStringLiteral("' not valid, deleting"));
            qsizetype startPos = -1;
            // The list is in text order, so the end tag is paired with the first start tag of that
            // name. An end tag of a failing condition without a start is an error in the template
            // and stops the production.
            for (const auto& s : starts)
                if (s.first == name) {
                    startPos = s.second;
                    break;
                }
            if (startPos < 0)
                throw ETekstproductie(Format(
                    QStringLiteral("Error in %s.%s: %s"), ClassName, QStringLiteral("DeleteInvalidPiece"),
                    QStringLiteral("starttag '") + name + QStringLiteral("' niet gevonden")));
            UpdateStatus(QStringLiteral("Vegen van ongebruikte delen : '") + name + u'\'');
            const QString piece = FText.mid(startPos, close - startPos + 1);
            // A part may begin and end in different groups, so its surplus braces stay behind. For
            // "{\b <if:x>a}b</if:x>" the part holds one closing brace too many, is replaced with
            // "}", and leaves "{\b }".
            const int n = CheckAccolades(piece);
            const QString replacement = n > 0 ? Braces(u'{', n) : Braces(u'}', -n);
            // Other occurrences of exactly the same part, ignoring case, go in the same step; they
            // have the same name and so the same answer.
            FText.replace(piece, replacement, Qt::CaseInsensitive);
            Debug(QStringLiteral("Deleting total text '") + piece + QStringLiteral("'") + FText);
            deleted = true;
        }
    }
}

// --- Pieces ----------------------------------------------------------------------------

void TTekstproductie::ReplaceHeaderFooter()
{
    // Imports come last, so that import tags brought in by the header and footer pieces are
    // resolved in the same round.
    UpdateStatus(QStringLiteral("Vervangen van header"));
    InsertPiece(QStringLiteral("header"), pkHeader);
    UpdateStatus(QStringLiteral("Vervangen van footer"));
    InsertPiece(QStringLiteral("footer"), pkFooter);
    UpdateStatus(QStringLiteral("Vervangen van footer2"));
    InsertPiece(QStringLiteral("footer2"), pkFooter2);
    UpdateStatus(QStringLiteral("Vervangen van footer3"));
    InsertPiece(QStringLiteral("footer3"), pkFooter3);
    UpdateStatus(QStringLiteral("Zoeken van import:"));
    InsertPiece(QString(), pkImport);
}

// Replaces the tags of one kind with the contents of files from the piece folder, and repeats
// until none is left, so pieces may themselves import others. Depending on a marker in the piece,
// either the piece goes into the document or the document goes into the piece.
void TTekstproductie::InsertPiece(const QString& Name, TPieceKind Kind)
{
    Debug(QStringLiteral("finding '") + Name + u'\'');
    const QString tag = Kind == pkImport ? QStringLiteral("<import:") : u'<' + Name.toLower() + u'>';
    const QString folder = PieceFolder();
    // A piece that brings its own tag back would be inserted without end.
    int rounds = 0;
    while (true) {
        qsizetype position = FText.indexOf(tag, 0, Qt::CaseInsensitive);
        if (position < 0)
            return;
        // Each import tag takes a round, so the limit of 100 applies to all imports of one call
        // together, not just to a piece that repeats itself.
        if (++rounds > 100)
            throw ETekstproductie(QStringLiteral("Stuk ") + tag +
                                  QStringLiteral("> voegt zichzelf steeds opnieuw in; gestopt na 100 keer"));
        QString file;
        if (Kind == pkImport) {
            Debug(QStringLiteral("import found."));
            const qsizetype close = FText.indexOf(u'>', position);
            const qsizetype end = close < 0 ? FText.size() : close + 1;
            // The 8 is the length of "<import:". In "<import:brief>" at position 0 the ">" is at
            // 13, so end is 14 and the name has 14 - 1 - 0 - 8 = 5 characters. A name without
            // ".txt" then gets ".rtf".
            QString name = FText.mid(position + 8, end - 1 - position - 8);
            Debug(QStringLiteral("import found : '") + name + u'\'');
            Debug(QStringLiteral("deleting : '") + FText.mid(position, end - position) + u'\'');
            FText.remove(position, end - position);
            if (!name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
                name += QStringLiteral(".rtf");
            file = folder + name;
        } else {
            // All occurrences of a header or footer tag are removed, and position ends at the last
            // of them. The piece is therefore inserted once per round, in that place.
            while (position >= 0) {
                FText.remove(position, tag.size());
                const qsizetype next = FText.indexOf(tag, position, Qt::CaseInsensitive);
                if (next < 0)
                    break;
                position = next;
            }
            // The header for a sub-person is used only when there is such a person and the file
            // exists; otherwise the ordinary header serves.
            if (Kind == pkHeader)
                file = FSubPersoonID >= 0 && QFileInfo::exists(folder + QStringLiteral("headersub.rtf"))
                           ? folder + QStringLiteral("headersub.rtf")
                           : folder + QStringLiteral("header.rtf");
            else
                file = folder + Name.toLower() + QStringLiteral(".rtf");
        }
        if (!QFileInfo::exists(file))
            // A piece kept only in Word format is converted first.
            ConvertWordToRtf(QFileInfo(file).path() + u'/' + QFileInfo(file).completeBaseName() +
                             QStringLiteral(".doc"));
        // This also covers a conversion that produced nothing: the file still cannot be opened and
        // the run stops, instead of delivering a document that lacks a piece.
        bool ok = false;
        QString piece = ReadAnsiFile(file, ok);
        if (!ok)
            throw EFileError(QStringLiteral("Bestand ") + file + QStringLiteral(" niet gevonden"));
        const bool plain = file.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) || FIsJustText;
        if (!plain) {
            // The piece gets the same repairs as the template in LoadTemplate, since its tags are
            // handled by the same later passes.
            QStringList lines = SplitLines(piece);
            JoinBrokenLines(lines);
            piece = CleanTags(lines.join(QStringLiteral("\r\n")));
        }
        Debug(QStringLiteral("te importeren :"));
        Debug(piece);
        Debug(QStringLiteral("einde te importeren."));
        if (plain) {
            // A plain-text piece has no RTF body to cut out: it goes in as text, in RTF's
            // safe form when the document is RTF.
            FText.insert(position, FIsJustText ? piece : RtfValue(piece));
        } else {
            QString receiving = FText;
            QString inserting = piece;
            qsizetype at = position;
            qsizetype trimFrom = -1;
            // A piece may mark the place where the document belongs. The roles are then swapped:
            // the piece becomes the receiving text, and the body of FText goes in at the marker.
            // The numbers 17 and 13 are the lengths of the two marker forms.
            const qsizetype marker = piece.indexOf(QLatin1String("<doemaarhier"), 0, Qt::CaseInsensitive);
            const bool trim =
                marker >= 0 &&
                piece.mid(marker, 17).compare(QLatin1String("<doemaarhiertrim>"), Qt::CaseInsensitive) == 0;
            if (marker >= 0 &&
                (trim ||
                 piece.mid(marker, 13).compare(QLatin1String("<doemaarhier>"), Qt::CaseInsensitive) == 0)) {
                receiving = piece;
                receiving.remove(marker, trim ? 17 : 13);
                inserting = FText;
                at = marker;
                // In the trimming form, the codes after the place where the piece's tag stood are
                // dropped up to the first real text.
                if (trim)
                    trimFrom = position;
            }
            // Both numbers are read before the body is cut out, as the cut removes the style
            // sheet. The inserted text then follows the Normal font of whichever text receives it.
            const int toNr = TRtfFont::GetNormalFont(receiving);
            const int fromNr = TRtfFont::GetNormalFont(inserting);
            QString part = GetTekstPartFromRtf(inserting, trimFrom);
            if (fromNr != toNr)
                part = TRtfFont::ChangeFontnumber(part, fromNr, toNr);
            FText = InsertWithRTFCode(part, receiving, at);
        }
        Debug(QStringLiteral("inserted : '") + file + u'\'');
    }
}

// --- Loops -----------------------------------------------------------------------------

QString TTekstproductie::VerstopLand()
{
    // A separate flag remembers that the setting was read, since an empty answer is also an answer
    // and would otherwise be queried again for each country field.
    if (!FVerstopLandGelezen) {
        FVerstopLand = FData.Db().GetText(
            QStringLiteral("select waarde from instelling where naam='tekstproductie_verstop_land'"));
        FVerstopLandGelezen = true;
    }
    return FVerstopLand;
}

QString TTekstproductie::LoopValue(const QString& Field, const QString& Value, bool Outer)
{
    // Prepares one field of a record for the text. The rules look at the field's name in lower
    // case. The escaping comes last, so that the rules work on the plain value. Outer is true for
    // fields of "loop:" and false for those of "loop2:".
    const QString field = Field.toLower();
    QString value = Value;
    // A date field with a whole number is taken as a day count and written as a date; one that
    // already holds a formatted date passes unchanged.
    if (field.contains(QLatin1String("datum")) && IsIntegerStr(value)) {
        int day = 0;
        if (TryStrToInt(value, day))
            value = FormatDateTime(QStringLiteral("dd-mm-yyy"), TDateTime(day));
    }
    // VerstopLand() stands last in the test, so the setting is read only when a country field
    // really contains "nederland".
    if ((field == QLatin1String("geboorteland") || field == QLatin1String("land")) &&
        value.compare(QLatin1String("nederland"), Qt::CaseInsensitive) == 0 &&
        VerstopLand() == QLatin1String("ja"))
        value.clear();
    // Only digits and dots with an optional minus qualify. "3.14159" becomes "3.14"; trimming
    // removes the blanks that the width of 6 adds. A text that cannot be converted, for example
    // because it has several dots, stays as it is.
    static const QRegularExpression dotNumber(QStringLiteral("^-?[0-9.]+$"));
    if (Outer && value.contains(u'.') && dotNumber.match(value).hasMatch()) {
        double number = 0;
        QString local = value;
        local.replace(u'.', FormatSettings().DecimalSeparator);
        if (TryStrToFloat(local, number))
            value = Format(QStringLiteral("%6.2f"), number).trimmed();
    }
    if (Outer && field == QLatin1String("verandering"))
        value.replace(u'*', QChar(0xB2));
    return FIsJustText ? value : RtfValue(value);
}

void TTekstproductie::FixAccolades(qsizetype Start, qsizetype& End, QString& LoopText)
{
    // Balances the braces of the loop text, because ProcessLoop copies it for every record and a
    // surplus would then be repeated each time. The surplus moves outside the loop, so the
    // document's own balance does not change. End is the position of the last character and is
    // updated, as is LoopText.
    Debug(QStringLiteral("FixAccolades: aantal accolades in loop corrigeren:"));
    int n = CheckAccolades(LoopText);
    qsizetype start = Start;
    if (n > 0) {
        Debug(QStringLiteral(
            "Minstens één accolade openen te veel in de looptekst. Eén is verwacht na RtfTool. "
            "Fix:"));
        // The first opening brace in the loop is blanked and put back in front of it. Replacing it
        // with a blank keeps the length of LoopText, while FText grows by one, hence the shift of
        // start and End.
        for (qsizetype i = 0; i < LoopText.size(); ++i) {
            if (EscapedAt(LoopText, i)) {
                ++i;
                continue;
            }
            if (LoopText[i] == u'{') {
                LoopText[i] = u' ';
                break;
            }
        }
        FText.insert(start, u'{');
        ++start;
        ++End;
        --n;
    }
    QString after;
    if (n != 0) {
        Debug(QStringLiteral("Aantal accolades openen en sluiten verschilt. Hoort niet. Fix:"));
        const qsizetype endTag = LoopText.lastIndexOf(QLatin1String("</loop:"), -1, Qt::CaseInsensitive);
        // What still differs is closed just before the end tag and reopened behind the loop. With
        // n = 2, "<loop:x.a>{{t</loop:x.a>" becomes "{<loop:x.a> {t}</loop:x.a>{": the loop is
        // balanced and the total is still 2.
        LoopText.insert(endTag, n > 0 ? Braces(u'}', n) : Braces(u'{', -n));
        after = n > 0 ? Braces(u'{', n) : Braces(u'}', -n);
    }
    FText = FText.left(start) + LoopText + after + FText.mid(End + 1);
    // The braces in after lie outside the loop, so End does not include them. ProcessLoop derives
    // the new start from End and the length.
    End = start + LoopText.size() - 1;
    Debug(QStringLiteral("Accoladecheck in loop klaar."));
}

// The first tag beginning with Prefix that is no field tag (field tags hold a "/").
qsizetype FindLoopTag(const QString& Text, QLatin1String Prefix, qsizetype From = 0)
{
    // Without this test, a field tag such as "<loop:klanten/naam>" would be taken for the start of
    // a loop.
    for (qsizetype at = Text.indexOf(Prefix, From, Qt::CaseInsensitive); at >= 0;
         at = Text.indexOf(Prefix, at + 1, Qt::CaseInsensitive)) {
        const qsizetype close = Text.indexOf(u'>', at);
        if (close < 0 ||
            !QStringView(Text).mid(at + Prefix.size(), close - at - Prefix.size()).contains(u'/'))
            return at;
    }
    return -1;
}

bool TTekstproductie::ProcessLoop()
{
    // Handles the first loop in the text and returns true when there was one, even if it was only
    // removed for lack of data. Callers repeat it until it returns false. A start without an end,
    // or an end before its start, is an error in the template.
    const qsizetype start = FindLoopTag(FText, QLatin1String("<loop:"));
    const qsizetype endStart = FText.indexOf(QLatin1String("</loop:"), 0, Qt::CaseInsensitive);
    if (start < 0 && endStart < 0) {
        Debug(QStringLiteral("no loop found"));
        return false;
    }
    if (endStart >= 0 && (start < 0 || endStart < start))
        throw ETekstproductie(
            QStringLiteral("Eind van loop ('</loop:') gevonden, maar start ('<loop:') niet (") +
            FText.mid(endStart, 22));
    const qsizetype endClose = endStart < 0 ? -1 : FText.indexOf(u'>', endStart);
    if (endClose < 0)
        throw ETekstproductie(
            QStringLiteral("Start van loop ('<loop:') gevonden, maar eind ('</loop:') niet (") +
            FText.mid(start, 22));
    Debug(QStringLiteral("Loop found"));
    qsizetype end = endClose;
    QString loopText = FText.mid(start, end - start + 1);
    FixAccolades(start, end, loopText);
    // FixAccolades may have put a brace in front of the loop, so start can be one too low; the
    // real start follows from the updated end.
    const qsizetype loopStart = end - loopText.size() + 1;
    const bool hasLoop2 = loopText.contains(QLatin1String("<loop2:"), Qt::CaseInsensitive);
    const TLoopHeader h = ParseLoopHeader(loopText, QStringLiteral("loop:"));
    UpdateStatus(QStringLiteral("Loop gevonden (") + h.Selection + u')');
    Debug(QStringLiteral("Loop tekst : ") + loopText);

    // The first two characters of the selection are dropped to get the path: "x.klanten" reads the
    // records below "klanten" in a "prints" element.
    const QString r = h.Selection.mid(2);
    xmlNodePtr holder = FXMLInfo ? FindPrintsPath(FXMLInfo->children, r) : nullptr;
    xmlNodePtr first = xmlFirstElementChild(holder);
    // A loop without records, or whose first record has no child elements, disappears with its
    // tags. The libxml2 call accepts a null holder.
    if (!first || !xmlFirstElementChild(first)) {
        Debug(QStringLiteral("Inhoud loop niet gevonden, dit stuk wissen:"));
        FText.remove(loopStart, loopText.size());
        Debug(QStringLiteral("Wissen tot hier."));
        return true;
    }
    // Field tags are looked for from the loop on when the text before it holds none of them.
    qsizetype searchFrom = loopStart;
    QStringList tags;
    for (const QString& f : h.Fields) {
        tags << QStringLiteral("<loop:") + r + u'/' + f + u'>';
        if (FText.left(loopStart).contains(tags.last(), Qt::CaseInsensitive))
            searchFrom = 0;
    }
    int records = 0;
    // FText holds one unfilled copy of the loop at a time. With tag N and the values A and B,
    // "<S>N;</S>" becomes "<S>A;</S>", then "<S>A;<S>N;</S>", then "<S>A;<S>B;</S>", and after the
    // tags are removed "A;B;".
    for (xmlNodePtr record = first; record; record = xmlNextElementSibling(record)) {
        ++records;
        // The inner loop is filled before the outer fields of this record. The saved loopText
        // still has the inner loop unfilled, so the copy for the next record starts fresh.
        if (hasLoop2)
            ProcessLoop2(record);
        if (xmlFirstElementChild(record)) {
            for (qsizetype f = h.Fields.size() - 1; f >= 0; --f) {
                // One occurrence is replaced per field and record. This relies on a field tag
                // standing once in the loop text, so that the first one found belongs to the
                // current copy.
                const qsizetype at = FText.indexOf(tags[f], searchFrom, Qt::CaseInsensitive);
                if (at >= 0)
                    FText.replace(at, tags[f].size(),
                                  LoopValue(h.Fields[f], FieldValue(record, h.Fields[f]), true));
            }
        }
        // The end tag gives way to a new copy that brings its own, so exactly one remains. The
        // last record gets no copy after it.
        xmlNodePtr next = xmlNextElementSibling(record);
        if (next && xmlFirstElementChild(next)) {
            const qsizetype at = FText.indexOf(h.EndTag, loopStart);
            if (at >= 0)
                FText.replace(at, h.EndTag.size(), loopText);
        }
    }
    // Every copy left a start tag behind, at most one per record; the single end tag is removed
    // after them.
    for (int i = 0; i < records; ++i) {
        const qsizetype at = FText.indexOf(h.StartTag, loopStart);
        if (at >= 0)
            FText.remove(at, h.StartTag.size());
    }
    const qsizetype at = FText.indexOf(h.EndTag, loopStart);
    if (at >= 0)
        FText.remove(at, h.EndTag.size());
    return true;
}

// Fills the first inner loop for one outer record, in the same way as ProcessLoop. The path is
// followed from OuterRecord, not from a "prints" element, so only that record's own children are
// used. Braces are not corrected here, and values skip the rules meant for outer fields.
void TTekstproductie::ProcessLoop2(xmlNodePtr OuterRecord)
{
    const qsizetype start = FindLoopTag(FText, QLatin1String("<loop2:"));
    if (start < 0)
        return;
    const qsizetype endStart = FText.indexOf(QLatin1String("</loop2:"), start, Qt::CaseInsensitive);
    const qsizetype endClose = endStart < 0 ? -1 : FText.indexOf(u'>', endStart);
    if (endClose < 0)
        throw ETekstproductie(
            QStringLiteral("Start van loop ('<loop2:') gevonden, maar eind ('</loop2:') niet (") +
            FText.mid(start, 22));
    Debug(QStringLiteral("Loop2 found"));
    const QString loopText = FText.mid(start, endClose - start + 1);
    const TLoopHeader h = ParseLoopHeader(loopText, QStringLiteral("loop2:"));
    Debug(QStringLiteral("Loop tekst : ") + loopText);
    const QString r = h.Selection.mid(2);
    xmlNodePtr holder = ChildPath(OuterRecord, r);
    xmlNodePtr first = xmlFirstElementChild(holder);
    // Only the inner loop is removed for this record; the outer text around it stays.
    if (!first || !xmlFirstElementChild(first)) {
        Debug(QStringLiteral("Inhoud loop niet gevonden, dit stuk wissen:"));
        FText.remove(start, loopText.size());
        Debug(QStringLiteral("Wissen tot hier."));
        return;
    }
    QStringList tags;
    for (const QString& f : h.Fields)
        tags << QStringLiteral("<loop2:") + r + u'/' + f + u'>';
    int records = 0;
    // The searches begin at start, which stays valid because all changes happen at or after it.
    for (xmlNodePtr record = first; record; record = xmlNextElementSibling(record)) {
        ++records;
        if (xmlFirstElementChild(record)) {
            for (qsizetype f = h.Fields.size() - 1; f >= 0; --f) {
                const qsizetype at = FText.indexOf(tags[f], start, Qt::CaseInsensitive);
                if (at >= 0)
                    FText.replace(at, tags[f].size(),
                                  LoopValue(h.Fields[f], FieldValue(record, h.Fields[f]), false));
            }
        }
        xmlNodePtr next = xmlNextElementSibling(record);
        if (next && xmlFirstElementChild(next)) {
            const qsizetype at = FText.indexOf(h.EndTag, start);
            if (at >= 0)
                FText.replace(at, h.EndTag.size(), loopText);
        }
    }
    for (int i = 0; i < records; ++i) {
        const qsizetype at = FText.indexOf(h.StartTag, start);
        if (at >= 0)
            FText.remove(at, h.StartTag.size());
    }
    const qsizetype at = FText.indexOf(h.EndTag, start);
    if (at >= 0)
        FText.remove(at, h.EndTag.size());
}

// --- Tags ------------------------------------------------------------------------------

void TTekstproductie::ReplaceTags(bool Placeholders)
{
    struct TFound {
        qsizetype Start;
        qsizetype End; // the ">"
        QString Tag;
    };
    // All tags are listed before FText changes, so the stored positions hold while the output is
    // built. They are in text order and do not overlap.
    QList<TFound> found;
    qsizetype last = -1;
    for (qsizetype i = 0; i < FText.size(); ++i) {
        const QChar c = FText[i];
        // A blank ends a possible tag, so in "a < b>" nothing is found. A new "<" restarts it,
        // which makes the innermost pair count.
        if (c == u' ')
            last = -1;
        else if (c == u'<')
            last = i;
        else if (c == u'>' && last >= 0) {
            found.append({last, i, FText.mid(last + 1, i - last - 1)});
            last = -1;
        }
    }
    // The progress bar is optional, and its range is the number of tags, repeats included.
    if (FPgbWord) {
        FPgbWord->SetMaximum(int(found.size()));
        FPgbWord->SetPosition(0);
    }
    // Every occurrence gets the value of the first listed pair of its text; values are
    // never scanned again, so a value that reads like a tag stays text.
    QHash<QString, QString> values;
    for (const TFound& f : found) {
        QString value;
        if (Placeholders) {
            const QString lower = f.Tag.toLower();
            static const char* const structural[] = {"if:", "/if:", "loop:", "/loop:", "is:", "/is:"};
            bool isStructural = false;
            // Conditions and loops have not been resolved in a dry run, so their tags are shown
            // instead of translated. "<klant.naam>" has a dot and becomes "\{\{klant.naam\}\}",
            // which a reader sees as {{klant.naam}}.
            for (const char* s : structural)
                isStructural = isStructural || lower.startsWith(QLatin1String(s));
            if (lower == QLatin1String("lt"))
                value = QStringLiteral("<");
            else if (lower == QLatin1String("gt"))
                value = QStringLiteral(">");
            else if (isStructural || f.Tag.contains(u'.'))
                value = QStringLiteral("\\{\\{") + RtfValue(f.Tag) + QStringLiteral("\\}\\}");
            else
                value = OnjuisteTag;
        } else {
            TranslateTag(FData, FSubPersoonID, FBedrijfID, FSubjectID, value, false, this, f.Tag,
                         FHuidigGebied, FProcesID);
            // A translated value is escaped for RTF, but goes into a plain-text document exactly
            // as it is.
            if (!FIsJustText)
                value = RtfValue(value);
        }
        const QString tagText = u'<' + f.Tag + u'>';
        UpdateStatus(QStringLiteral("Vervangen van ") + tagText + QStringLiteral(" naar ") + value);
        if (!values.contains(tagText))
            values.insert(tagText, value);
        if (FPgbWord)
            FPgbWord->StepIt();
    }
    // The output is built in one pass from the pieces between the tags and their values, so a long
    // value cannot shift the position of a later tag.
    QString out;
    out.reserve(FText.size() + FText.size() / 4);
    qsizetype done = 0;
    for (const TFound& f : found) {
        out += QStringView(FText).mid(done, f.Start - done);
        out += values.value(u'<' + f.Tag + u'>');
        done = f.End + 1;
    }
    out += QStringView(FText).mid(done);
    FText = out;
}

// --- The pipeline ----------------------------------------------------------------------

bool TTekstproductie::Fill(const QString& Bron, const QString& Doel)
{
    // An empty argument keeps the path that is already set, which is how GenerateDocument calls
    // it. The archive number is cleared so that one document does not inherit the number of the
    // one before.
    if (!Bron.isEmpty())
        FBronDocument = Bron;
    if (!Doel.isEmpty())
        FDoelDocument = Doel;
    FCorsaVolgNummer.clear();
    if (!LoadTemplate())
        return false;
    if (!FUsedDotFile.isEmpty())
        StripUseDot();
    StripTables();
    Step();
    UpdateStatus(QStringLiteral("Title test"));
    // A tag right at the start of the document title loses its "<", so the passes below no longer
    // see it as a tag.
    FText.replace(QLatin1String("{\\title <"), QLatin1String("{\\title "));
    UpdateStatus(QStringLiteral("Verwerken if: statements"));
    // This comes before the pieces, so that a file imported only in a part that does not apply is
    // not needed at all.
    DeleteInvalidPiece();
    Step();
    UpdateStatus(QStringLiteral("Vervangen footer en header"));
    ReplaceHeaderFooter();
    Step();
    UpdateStatus(QStringLiteral("Zoeken loops"));
    while (ProcessLoop()) {
    }
    Step();
    UpdateStatus(QStringLiteral("Opnieuw zoeken van import:"));
    InsertPiece(QString(), pkImport);
    Step();
    UpdateStatus(QStringLiteral("Vervangen teksten"));
    // The imported pieces can contain conditions and loops of their own, so both passes are
    // repeated before the tags are replaced.
    DeleteInvalidPiece();
    UpdateStatus(QStringLiteral("Zoeken loops"));
    while (ProcessLoop()) {
    }
    Debug(QStringLiteral("Vlak voor uiteindelijke vervanging"));
    Debug(FText);
    // Last of the text passes: the values written here are not searched for conditions, imports or
    // loops any more.
    ReplaceTags(false);
    Debug(QStringLiteral("Document is af"));
    Debug(FText);
    Step();
    if (FPgbWord)
        FPgbWord->SetPosition(FPgbWord->Maximum());
    OutputStep();
    return true;
}

void TTekstproductie::FillDryRun()
{
    // The shortened series for a preview: pieces are inserted, but conditions and loops are left
    // for ReplaceTags(true) to show as placeholders. An unreadable template raises an error here,
    // where Fill() returns false.
    FCorsaVolgNummer.clear();
    if (!LoadTemplate())
        throw EFileError(Format(QStringLiteral("Kan brondocument '%s' niet lezen"), FBronDocument));
    if (!FUsedDotFile.isEmpty())
        StripUseDot();
    StripTables();
    Step();
    UpdateStatus(QStringLiteral("Title test"));
    FText.replace(QLatin1String("{\\title <"), QLatin1String("{\\title "));
    UpdateStatus(QStringLiteral("Vervangen footer en header"));
    ReplaceHeaderFooter();
    Step();
    UpdateStatus(QStringLiteral("Opnieuw zoeken van import:"));
    InsertPiece(QString(), pkImport);
    Step();
    ReplaceTags(true);
    const QFileInfo doel(FDoelDocument);
    // The result is saved as RTF whatever the target's extension: "uit/brief.pdf" is written as
    // "uit/brief.rtf".
    const QString target = doel.path() + u'/' + doel.completeBaseName() + QStringLiteral(".rtf");
    Debug(QStringLiteral("Saving file"));
    SaveText(target);
    Debug(QStringLiteral("Saved temp file"));
}

void TTekstproductie::SaveText(const QString& FileName)
{
    const QString folder = QFileInfo(FileName).path();
    if (!QDir().mkpath(folder))
        throw EFileError(Format(QStringLiteral("Kan map '%s' niet maken"), folder));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an existing document untouched. The tests run in this order, and the first
    // failure skips the rest.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(Win1252Encode(FText)) < 0 || !file.commit())
        throw EFileError(Format(QStringLiteral("Kan '%s' niet opslaan: %s"), FileName, file.errorString()));
}

bool TTekstproductie::GenerateDocument(const QString& Document, const QString& ExtraBeschrijving)
{
    // The warning to close a running word processor first has no counterpart here.
    Debug(QStringLiteral("start generating document (") + Document + u')');
    try {
        // Registration happens only after the document has been made and when saving was asked
        // for. An unreadable template gives false without an exception.
        if (!Fill())
            return false;
        if (FDoSave)
            RegisterDocument(Document, ExtraBeschrijving);
        return true;
    } catch (const std::exception& e) {
        // Standard exceptions from production and registration leave as ETekstproductie, with the
        // original message added; callers can therefore not tell them apart by type.
        throw ETekstproductie(QStringLiteral("genereren document niet gelukt, de foutmelding is : ") + u'\r' +
                              MessageOf(e));
    }
}

bool TTekstproductie::GenerateDocumentDryRun(const QString& Document)
{
    // Unlike GenerateDocument, this logs a standard exception and returns false, and it does not
    // register the document.
    Debug(QStringLiteral("start generating document (") + Document + u')');
    try {
        FillDryRun();
        return true;
    } catch (const std::exception& e) {
        Log().AddLog(ltError, Format(QStringLiteral("genereren document niet gelukt, de foutmelding is: %s"),
                                     MessageOf(e)));
        return false;
    }
}
