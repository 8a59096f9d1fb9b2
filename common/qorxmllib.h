// Small XML helpers on libxml2: building and reading documents node by node, the
// escaping rules, date readers, and the one safe parser for XML that comes from
// outside (no entity expansion, no DTD loading, no file or network access).
#pragma once

#include "common/SysUtils.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <memory>

struct TXmlDocFree {
    void operator()(xmlDoc* Doc) const { xmlFreeDoc(Doc); }
};
// An owned libxml2 document; its nodes live as long as it does.
using TXmlDocPtr = std::unique_ptr<xmlDoc, TXmlDocFree>;

// The first error of a parse: line, position in the line and the parser's reason.
struct TXMLParseError {
    int Line = 0;
    int Pos = 0;
    QString Reason;
};

// Parses a document without expanding entities, loading a DTD or reaching any file
// or network address. Encoding overrides the document's own declaration ("UTF-8" for
// text that is already decoded); empty lets the document say. DropBlanks removes
// text nodes that hold only white space. Null on failure, with Error filled in.
TXmlDocPtr ParseXMLSafely(const QByteArray& Data, TXMLParseError& Error, const char* Encoding = nullptr,
                          bool DropBlanks = false);
// A message held as text, parsed as above in UTF-8; a fault raises "Error parsing XML. Line: …,
// pos: …, reason: …, doc: <the message>".
TXmlDocPtr ParseXMLMessage(const QString& Message);
// While one lives, libxml2 refuses to load any file or network address in this thread.
class TXmlNoOutsideAccess {
public:
    TXmlNoOutsideAccess();
    ~TXmlNoOutsideAccess();
    TXmlNoOutsideAccess(const TXmlNoOutsideAccess&) = delete;
    TXmlNoOutsideAccess& operator=(const TXmlNoOutsideAccess&) = delete;
};
// While one lives, the first error of this thread's libxml2 calls is kept here and
// nothing goes to stderr.
class TXmlErrorCapture {
public:
    TXmlErrorCapture();
    ~TXmlErrorCapture();
    TXmlErrorCapture(const TXmlErrorCapture&) = delete;
    TXmlErrorCapture& operator=(const TXmlErrorCapture&) = delete;
    bool Failed() const { return FFailed; }
    const TXMLParseError& First() const { return FFirst; }
    void Note(int Line, int Pos, const QString& Reason);

private:
    static void OnError(void* Ctx, xmlErrorPtr Error);
    static void OnGenericError(void* Ctx, const char* Format, ...);

    xmlStructuredErrorFunc FOldStructured;
    void* FOldStructuredContext;
    xmlGenericErrorFunc FOldGeneric;
    void* FOldGenericContext;
    bool FFailed = false;
    TXMLParseError FFirst;
};
// Makes libxml2 ready for use from several threads; every helper here calls it.
void InitXmlLibrary();

// "&" first, then "<", ">", the double quote, the apostrophe, and every CR LF as "&#xa;".
QString XMLEscape(const QString& Text);
// The reverse, with "&amp;" turned back last.
QString XMLUnescape(const QString& Text);
QString XMLEscapeText(const QString& Text);
// Text without the characters XML 1.0 cannot carry at all (controls other than tab, line
// feed and carriage return, lone surrogates, U+FFFE and U+FFFF).
QString XmlCharactersOnly(const QString& Text);

// A node's children replaced by one text node holding Text as it stands.
void SetXMLNodeText(xmlNodePtr Node, const QString& Text);

// Each appends a child element Name holding one text node, made in Node's document,
// and returns it.
xmlNodePtr AddXMLChildText(xmlNodePtr Node, const QString& Name, const QString& Text);
xmlNodePtr AddXMLChildInt(xmlNodePtr Node, const QString& Name, int Value);
// The float under the process-wide settings, every "," turned into ".".
xmlNodePtr AddXMLChildFloat(xmlNodePtr Node, const QString& Name, double Value);
// A new element of Doc, not yet linked: the caller appends it under its own parent
// (xmlAddChild), or frees it with xmlFreeNode. AttrName adds an empty attribute.
// Null for a name that is no XML name.
xmlNodePtr NewXMLNode(xmlDocPtr Doc, const QString& Name, const QString& Text = QString(),
                      const QString& AttrName = QString());

QString GetXMLAttribute(xmlNodePtr Node, const QString& Name);
// "yy-mm-ddThh:nn:ss": "20" before the date part; each part 0 when it does not read.
TDateTime XMLShortDateTimeToDateTime(xmlNodePtr Node);
// A plain number is a day number (to the nearest whole day, halves to even);
// otherwise yyyy-mm-dd before an optional "+" time-zone suffix; 0 when neither reads.
TDateTime XMLNodeToDate(xmlNodePtr Node);
QString GetXMLNodeText(xmlNodePtr Node);
// The first child element of that name, compared byte for byte with the name as stored, which
// is the local name (a prefix is not part of it, nor is the namespace looked at); null for none
// and for a null Node.
xmlNodePtr FindXMLChild(xmlNodePtr Node, const char* Name);
xmlNodePtr FindXMLChild(xmlNodePtr Node, const QString& Name);
// Every child element of that name, in document order.
QList<xmlNodePtr> FindXMLChildren(xmlNodePtr Node, const char* Name);
// GetXMLNodeText of FindXMLChild: the text as it stands, empty when the child is missing.
QString GetXMLChildText(xmlNodePtr Node, const char* Name);
QString GetXMLChildText(xmlNodePtr Node, const QString& Name);
double GetXMLNodeFloat(xmlNodePtr Node);
int GetXMLNodeInteger(xmlNodePtr Node);
bool GetXMLNodeBoolean(xmlNodePtr Node);
// The value of the first child with every "&amp;" turned into "&".
QString GetFirstChildValue(xmlNodePtr Node);
// Stores the escaped form as text, so a serialised document shows it escaped twice.
void SetNodeTextEscaped(xmlNodePtr Node, const QString& Value);
// Raises when the text is no well-formed XML.
void CheckSoapMessageXML(const QString& Text);
