// Node helpers, escaping and date readers on libxml2, and the safe parser: XML from
// outside never makes libxml2 expand an entity, load a DTD or open a file or address.
#include "common/qorxmllib.h"

#include "common/qorlib.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <mutex>

namespace {

// A depth count rather than a flag, so that guards can nest: access opens again when the outermost
// one ends. It is per thread, so a guarded parse leaves loads in other threads alone.
thread_local int tRefuseOutsideAccess = 0;
xmlExternalEntityLoader gDefaultLoader = nullptr;

// Installed for the whole process in place of libxml2's own loader. A null answer means the
// resource could not be loaded; without a guard in this thread the call passes through unchanged.
xmlParserInputPtr GuardedLoader(const char* URL, const char* ID, xmlParserCtxtPtr Ctxt)
{
    if (tRefuseOutsideAccess > 0 || !gDefaultLoader)
        return nullptr;
    return gDefaultLoader(URL, ID, Ctxt);
}

const xmlChar* Utf8(const QByteArray& b)
{
    return reinterpret_cast<const xmlChar*>(b.constData());
}

QString FromXml(const xmlChar* s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

// Takes libxml2's text and frees it.
QString TakeXml(xmlChar* s)
{
    // The text must be copied into the QString before the buffer is freed. A null s gives an empty
    // string, and xmlFree accepts null.
    const QString r = FromXml(s);
    xmlFree(s);
    return r;
}

} // namespace

void InitXmlLibrary()
{
    static std::once_flag once;
    // Must run once only: a second pass would fetch GuardedLoader as the default loader, and it
    // would then call itself without end. The default is stored before the guard is installed, so
    // GuardedLoader finds it set.
    std::call_once(once, [] {
        xmlInitParser();
        gDefaultLoader = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(GuardedLoader);
    });
}

// Saves the handlers in force together with their contexts, then registers this object as the
// context of both callbacks. The object must therefore stay at its address while it lives.
TXmlErrorCapture::TXmlErrorCapture()
{
    InitXmlLibrary();
    FOldStructured = xmlStructuredError;
    FOldStructuredContext = xmlStructuredErrorContext;
    FOldGeneric = xmlGenericError;
    FOldGenericContext = xmlGenericErrorContext;
    xmlSetStructuredErrorFunc(this, &TXmlErrorCapture::OnError);
    xmlSetGenericErrorFunc(this, &TXmlErrorCapture::OnGenericError);
}

// Puts the saved handlers back, so nested captures must end in reverse order of their creation, as
// local variables do.
TXmlErrorCapture::~TXmlErrorCapture()
{
    xmlSetStructuredErrorFunc(FOldStructuredContext, FOldStructured);
    xmlSetGenericErrorFunc(FOldGenericContext, FOldGeneric);
}

// Later errors are dropped, so First() keeps the place where the trouble began. The reason is
// trimmed because libxml2 ends its messages with a line feed.
void TXmlErrorCapture::Note(int Line, int Pos, const QString& Reason)
{
    if (FFailed)
        return;
    FFailed = true;
    FFirst.Line = Line;
    FFirst.Pos = Pos;
    FFirst.Reason = Reason.trimmed();
}

void TXmlErrorCapture::OnError(void* Ctx, xmlErrorPtr Error)
{
    // Warnings lie below XML_ERR_ERROR and do not count as a failure. For parser errors int2 holds
    // the column.
    if (Error && Error->level >= XML_ERR_ERROR)
        static_cast<TXmlErrorCapture*>(Ctx)->Note(Error->line, Error->int2,
                                                  QString::fromUtf8(Error->message ? Error->message : ""));
}

// Receives printf-style messages that carry no position, hence line and position 0. Text beyond
// 1023 bytes is cut off by vsnprintf.
void TXmlErrorCapture::OnGenericError(void* Ctx, const char* Format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, Format);
    std::vsnprintf(text, sizeof text, Format, args);
    va_end(args);
    static_cast<TXmlErrorCapture*>(Ctx)->Note(0, 0, QString::fromUtf8(text));
}

TXmlNoOutsideAccess::TXmlNoOutsideAccess()
{
    InitXmlLibrary();
    ++tRefuseOutsideAccess;
}

TXmlNoOutsideAccess::~TXmlNoOutsideAccess()
{
    --tRefuseOutsideAccess;
}

// The guard and the capture are locals, so each return path lifts the refusal and restores the
// error handlers. Error is reset first, so a caller may reuse one variable for several parses.
TXmlDocPtr ParseXMLSafely(const QByteArray& Data, TXMLParseError& Error, const char* Encoding,
                          bool DropBlanks)
{
    InitXmlLibrary();
    TXmlNoOutsideAccess guard;
    TXmlErrorCapture capture;
    Error = TXMLParseError();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        Error.Reason = QStringLiteral("out of memory");
        return nullptr;
    }
    // No NOENT, DTDLOAD or DTDVALID: entities stay references and no DTD is fetched.
    int options = XML_PARSE_NONET;
    if (DropBlanks)
        options |= XML_PARSE_NOBLANKS;
    TXmlDocPtr doc(xmlCtxtReadMemory(ctxt, Data.constData(), int(Data.size()), nullptr, Encoding, options));
    const bool wellFormed = ctxt->wellFormed != 0;
    // The capture is checked as well because libxml2 can report an error, such as an undeclared
    // namespace prefix, and still return a document marked well-formed. Such a document is refused
    // too.
    if (!doc || !wellFormed || capture.Failed()) {
        if (capture.Failed()) {
            Error = capture.First();
        } else {
            const xmlError& last = ctxt->lastError;
            Error.Line = last.line;
            Error.Pos = last.int2;
            Error.Reason = QString::fromUtf8(last.message ? last.message : "not well-formed").trimmed();
        }
        doc.reset();
    }
    // Only now may the context go: lastError and its message belong to it and were copied into
    // Error above.
    xmlFreeParserCtxt(ctxt);
    return doc;
}

TXmlDocPtr ParseXMLMessage(const QString& Message)
{
    TXMLParseError fout;
    // The text is encoded as UTF-8 here, so the explicit encoding must overrule a declaration in
    // the message that names another one.
    TXmlDocPtr doc = ParseXMLSafely(Message.toUtf8(), fout, "UTF-8");
    if (!doc)
        throw Exception(Format(QStringLiteral("Error parsing XML. Line: %d, pos: %d, reason: %s, doc: %s"),
                               fout.Line, fout.Pos, fout.Reason, Message));
    return doc;
}

// The ampersand goes first, or it would escape the entities just made: "<" would end as
// "&amp;lt;". Only the pair CR LF is replaced; a lone line feed stays.
QString XMLEscape(const QString& Text)
{
    QString s = Text;
    s.replace('&', QStringLiteral("&amp;"));
    s.replace('<', QStringLiteral("&lt;"));
    s.replace('>', QStringLiteral("&gt;"));
    s.replace('"', QStringLiteral("&quot;"));
    s.replace('\'', QStringLiteral("&apos;"));
    s.replace(QStringLiteral("\r\n"), QStringLiteral("&#xa;"));
    return s;
}

// The ampersand goes last so that one level is undone: "&amp;lt;" becomes "&lt;", where the other
// order would give "<".
QString XMLUnescape(const QString& Text)
{
    QString s = Text;
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    s.replace(QStringLiteral("&#xa;"), QStringLiteral("\r\n"));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

// Works on whole code points, since a character above U+FFFF takes two units in a QString and must
// be judged as one value. Text with nothing to drop is returned as it came; otherwise the allowed
// characters are collected in order.
QString XmlCharactersOnly(const QString& Text)
{
    auto allowed = [](char32_t c) {
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
               (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    };
    const QList<uint> chars = QStringView(Text).toUcs4();
    if (std::all_of(chars.begin(), chars.end(), allowed))
        return Text;
    QString out;
    out.reserve(Text.size());
    for (char32_t c : chars)
        if (allowed(c))
            out.append(QString::fromUcs4(&c, 1));
    return out;
}

QString XMLEscapeText(const QString& Text)
{
    return XMLEscape(Text);
}

void SetXMLNodeText(xmlNodePtr Node, const QString& Text)
{
    if (!Node)
        return;
    const QByteArray text = Text.toUtf8();
    if (Node->type == XML_ATTRIBUTE_NODE) {
        // An attribute's content is read for entity references: escape it first.
        xmlChar* encoded = xmlEncodeSpecialChars(Node->doc, Utf8(text));
        xmlNodeSetContent(Node, encoded);
        xmlFree(encoded);
        return;
    }
    if (Node->type != XML_ELEMENT_NODE) {
        xmlNodeSetContent(Node, Utf8(text)); // text, CDATA and comments hold it as it stands
        return;
    }
    // Setting null content frees the old children, so pointers to them are no longer valid. The
    // text is then added as a text node because xmlNodeSetContent would read "&" in it as the
    // start of an entity reference. Empty text leaves the element without children.
    xmlNodeSetContent(Node, nullptr);
    if (!Text.isEmpty())
        xmlAddChild(Node, xmlNewDocText(Node->doc, Utf8(text)));
}

// The temporary UTF-8 buffers last until the end of their statement, which is enough because
// libxml2 copies name and text. The child gets no namespace, even when Node has one. Unlike
// SetXMLNodeText, an empty Text still adds a text node.
xmlNodePtr AddXMLChildText(xmlNodePtr Node, const QString& Name, const QString& Text)
{
    if (!Node)
        return nullptr;
    xmlNodePtr child = xmlNewDocNode(Node->doc, nullptr, Utf8(Name.toUtf8()), nullptr);
    xmlAddChild(child, xmlNewDocText(Node->doc, Utf8(Text.toUtf8())));
    return xmlAddChild(Node, child);
}

xmlNodePtr AddXMLChildInt(xmlNodePtr Node, const QString& Name, int Value)
{
    return AddXMLChildText(Node, Name, QString::number(Value));
}

xmlNodePtr AddXMLChildFloat(xmlNodePtr Node, const QString& Name, double Value)
{
    return AddXMLChildText(Node, Name, FloatToStr(Value).replace(',', '.'));
}

xmlNodePtr NewXMLNode(xmlDocPtr Doc, const QString& Name, const QString& Text, const QString& AttrName)
{
    const QByteArray name = Name.toUtf8();
    // xmlValidateName answers 0 for a valid name; its second argument 0 allows no blanks around
    // it.
    if (xmlValidateName(Utf8(name), 0) != 0)
        return nullptr;
    xmlNodePtr node = xmlNewDocNode(Doc, nullptr, Utf8(name), nullptr);
    if (!AttrName.isEmpty())
        xmlSetProp(node, Utf8(AttrName.toUtf8()), Utf8(QByteArray("")));
    if (!Text.isEmpty())
        SetXMLNodeText(node, Text);
    return node;
}

// A missing attribute and an empty one both give an empty string.
QString GetXMLAttribute(xmlNodePtr Node, const QString& Name)
{
    if (!Node || Node->type != XML_ELEMENT_NODE)
        return QString();
    return TakeXml(xmlGetProp(Node, Utf8(Name.toUtf8())));
}

// The content of an element is the text of all its descendants joined: an element holding "a" and
// a child holding "b" gives "ab".
QString GetXMLNodeText(xmlNodePtr Node)
{
    if (!Node)
        return QString();
    return TakeXml(xmlNodeGetContent(Node));
}

xmlNodePtr FindXMLChild(xmlNodePtr Node, const char* Name)
{
    // The type test matters because libxml2 gives other nodes names too: a text node is called
    // "text" and would match a search for an element of that name.
    for (xmlNodePtr c = Node ? Node->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, reinterpret_cast<const xmlChar*>(Name)))
            return c;
    return nullptr;
}

xmlNodePtr FindXMLChild(xmlNodePtr Node, const QString& Name)
{
    return FindXMLChild(Node, Name.toUtf8().constData());
}

QList<xmlNodePtr> FindXMLChildren(xmlNodePtr Node, const char* Name)
{
    QList<xmlNodePtr> result;
    for (xmlNodePtr c = Node ? Node->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, reinterpret_cast<const xmlChar*>(Name)))
            result.append(c);
    return result;
}

QString GetXMLChildText(xmlNodePtr Node, const char* Name)
{
    // FindXMLChild may answer null, which GetXMLNodeText turns into an empty string.
    return GetXMLNodeText(FindXMLChild(Node, Name));
}

QString GetXMLChildText(xmlNodePtr Node, const QString& Name)
{
    return GetXMLNodeText(FindXMLChild(Node, Name));
}

// Date and time are read apart and added, the time being the fraction of a day.
// "24-03-05T14:30:00" is split at "T", read as 2024-03-05 and 14:30, and gives that day number
// plus about 0.604. Without a "T" the whole text is the date and the time part is empty.
TDateTime XMLShortDateTimeToDateTime(xmlNodePtr Node)
{
    if (!Node)
        return 0;
    const QString text = GetXMLNodeText(Node);
    const int t = int(text.indexOf('T'));
    const QString datePart = t >= 0 ? text.left(t) : text;
    const QString timePart = t >= 0 ? text.mid(t + 1) : QString();
    TFormatSettings iso = FormatSettings();
    iso.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    iso.DateSeparator = '-';
    TDateTime date = 0;
    if (!TryStrToDate(QStringLiteral("20") + datePart, date, iso))
        date = 0;
    TDateTime time = 0;
    if (!TryStrToTime(timePart, time, FormatSettings()))
        time = 0;
    return date + time;
}

TDateTime XMLNodeToDate(xmlNodePtr Node)
{
    if (!Node)
        return 0;
    const QString text = GetXMLNodeText(Node);
    if (text.isEmpty())
        return 0;
    if (IsNumericStr(text))
        return std::nearbyint(StrToFloatLenient(text)); // the default rounding: halves to even
    const int plus = int(text.indexOf('+'));
    TFormatSettings iso = FormatSettings();
    iso.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    iso.DateSeparator = '-';
    TDateTime date = 0;
    // "2024-03-05+01:00" is cut at the "+" and read as 2024-03-05; the offset is dropped and does
    // not shift the day.
    if (!TryStrToDate(plus >= 0 ? text.left(plus) : text, date, iso))
        return 0;
    return date;
}

double GetXMLNodeFloat(xmlNodePtr Node)
{
    return Node ? StrToFloatLenient(GetXMLNodeText(Node)) : 0;
}

int GetXMLNodeInteger(xmlNodePtr Node)
{
    return Node ? StrToIntOrZero(GetXMLNodeText(Node)) : 0;
}

bool GetXMLNodeBoolean(xmlNodePtr Node)
{
    return Node ? TextToBool(GetXMLNodeText(Node)) : false;
}

// Looks at the first child alone, where GetXMLNodeText joins all content: text "a" followed by an
// element gives "a".
QString GetFirstChildValue(xmlNodePtr Node)
{
    if (!Node || !Node->children)
        return QString();
    xmlNodePtr child = Node->children;
    // Only character data has a value; an element child has none.
    switch (child->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: return FromXml(child->content).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    default: return QString();
    }
}

// "A&B" is stored as the text "A&amp;B", which is what GetXMLNodeText then returns; XMLUnescape
// leads back to the value.
void SetNodeTextEscaped(xmlNodePtr Node, const QString& Value)
{
    if (Node)
        SetXMLNodeText(Node, XMLEscape(Value));
}

void CheckSoapMessageXML(const QString& Text)
{
    TXMLParseError error;
    // Only the outcome counts: the parsed document is a temporary and is freed at once. Unlike
    // ParseXMLMessage, the exception leaves out the message text.
    if (!ParseXMLSafely(Text.toUtf8(), error, "UTF-8"))
        throw Exception(
            Format(QStringLiteral("Error parsing XML (SoapMessage). Line: %d, pos: %d, reason: %s"),
                   error.Line, error.Pos, error.Reason));
}
