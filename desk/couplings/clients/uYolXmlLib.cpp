/*
 * Finds nodes in a coupling's XML answer with libxml2 XPath and hands back their text, date,
 * attribute or a standalone copy. The readers by name build a local-name() query,
 * SelectFirstNodeFrom evaluates it, and YolNodeText or GetNodeAsDoc turns the node found into the
 * result. A missing document or node travels through as null and comes out as empty text, date 0
 * or an empty document pointer, without an exception. Nodes handed out still belong to the
 * document they were found in and must not outlive it. The StUF date functions at the end stand
 * apart and work on plain text.
 */
#include "desk/couplings/clients/uYolXmlLib.h"

#include "common/Exception.h"
#include "common/qorlib.h"
#include "common/uLog.h"

#include <libxml/xpath.h>

namespace {

void Debug(const QString& Line)
{
    Log().AddLog(ltDebug, Line);
}

// Matches at any depth, the root included, and under any prefix: Zaak finds both Zaak and s:Zaak.
// The name lands inside a quoted XPath literal, so it must not contain an apostrophe.
QString NameQuery(const QString& Name)
{
    return Format(QStringLiteral("//*[local-name()='%s']"), Name);
}

// Walks depth first, so pieces join in document order: <a>x<b>y</b>z</a> gives xyz. Comments and
// entity references match neither branch and add nothing.
void CollectText(xmlNodePtr Node, QString& Out)
{
    for (xmlNodePtr c = Node->children; c; c = c->next) {
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
            const QString piece = QString::fromUtf8(reinterpret_cast<const char*>(c->content));
            // Drops the indentation between elements, while a piece with real text keeps its own
            // inner and outer spaces.
            if (!piece.trimmed().isEmpty())
                Out += piece;
        } else if (c->type == XML_ELEMENT_NODE) {
            CollectText(c, Out);
        }
    }
}

} // namespace

TXmlDocPtr ParseYolXml(const QString& XmlText)
{
    TXMLParseError error;
    // The bytes are UTF-8 whatever encoding the text's own XML declaration names, so the encoding
    // is passed along. The error detail is dropped; callers only see null.
    return ParseXMLSafely(XmlText.toUtf8(), error, "UTF-8");
}

QString YolNodeText(xmlNodePtr Node)
{
    if (!Node)
        return QString();
    // Text and CDATA nodes have no children, so CollectText would return nothing for them.
    if (Node->type == XML_TEXT_NODE || Node->type == XML_CDATA_SECTION_NODE ||
        Node->type == XML_ATTRIBUTE_NODE)
        return GetXMLNodeText(Node).trimmed();
    QString text;
    CollectText(Node, text);
    return text.trimmed();
}

QString YolChildText(xmlNodePtr Parent, const char* Name)
{
    return YolNodeText(FindXMLChild(Parent, Name));
}

QString YolChildText(xmlNodePtr Parent, const QString& Name)
{
    return YolNodeText(FindXMLChild(Parent, Name));
}

QString YolNodeXml(xmlNodePtr Node)
{
    if (!Node)
        return QString();
    xmlBufferPtr buf = xmlBufferCreate();
    // Level 0 and format 0 add no indentation. Only namespace declarations on the node itself or
    // below are written, so a prefix declared on an ancestor appears undeclared in the text.
    xmlNodeDump(buf, Node->doc, Node, 0, 0);
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    return text;
}

xmlNodePtr SelectFirstNode(xmlDocPtr Doc, const QString& Query)
{
    if (!Doc)
        return nullptr;
    // libxml2 lets a document stand in for a node: both structs start with the same fields, and a
    // document's doc field points to itself, which the null check in SelectFirstNodeFrom relies
    // on.
    return SelectFirstNodeFrom(reinterpret_cast<xmlNodePtr>(Doc), Query);
}

xmlNodePtr SelectFirstNodeFrom(xmlNodePtr Context, const QString& Query)
{
    if (!Context || !Context->doc)
        return nullptr;
    InitXmlLibrary();
    TXmlErrorCapture quiet;
    xmlXPathContextPtr ctx = xmlXPathNewContext(Context->doc);
    if (!ctx)
        return nullptr;
    // Relative queries start at this node, but one that begins with // still searches the whole
    // document.
    ctx->node = Context;
    const QByteArray q = Query.toUtf8();
    xmlXPathObjectPtr result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(q.constData()), ctx);
    xmlNodePtr node = nullptr;
    // An invalid query gives a null result and an expression such as count(x) gives a number; both
    // end as null here.
    if (result && result->type == XPATH_NODESET && result->nodesetval && result->nodesetval->nodeNr > 0)
        node = result->nodesetval->nodeTab[0];
    // Frees the node set but not the elements, attributes or text nodes it points to, so the node
    // returned stays valid.
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(ctx);
    return node;
}

bool GetNodeTextQry(xmlDocPtr Doc, const QString& Query, QString& Text)
{
    xmlNodePtr node = SelectFirstNode(Doc, Query);
    const bool Found = node != nullptr;
    Text = YolNodeText(node);
    Debug(Format(QStringLiteral("GetNodeTextQry(doc, '%s'; out '%s'): %s"), Query, Text,
                 BoolToTrueFalse(Found)));
    return Found;
}

void GetNodeTextQuery(xmlDocPtr Doc, const QString& Query, QString& Text)
{
    Debug(Format(QStringLiteral("GetNodeTextQry(doc, '%s')"), Query));
    Text = YolNodeText(SelectFirstNode(Doc, Query));
    Debug(Format(QStringLiteral("GetNodeTextQry(doc, '%s') returns '%s'"), Query, Text));
}

void GetNodeText(xmlDocPtr Doc, const QString& Name, QString& Text)
{
    Debug(Format(QStringLiteral("GetNodeText(doc, '%s')"), Name));
    GetNodeTextQuery(Doc, NameQuery(Name), Text);
}

void GetNodeText(xmlDocPtr Doc, const QString& ParentName, const QString& ChildName, QString& Text)
{
    Debug(Format(QStringLiteral("GetNodeText(doc, '%s', '%s')"), ParentName, ChildName));
    // The single slash asks for a direct child. The first matching pair counts, so when the first
    // parent lacks the child, a later parent that has it supplies the text.
    GetNodeTextQuery(
        Doc, Format(QStringLiteral("//*[local-name()='%s']/*[local-name()='%s']"), ParentName, ChildName),
        Text);
}

void GetNodeText(const QString& XmlText, const QString& Name, QString& Text)
{
    const TXmlDocPtr doc = ParseYolXml(XmlText);
    GetNodeText(doc.get(), Name, Text);
}

void GetDescendantNodeText(xmlDocPtr Doc, const QString& AncestorName, const QString& Name, QString& Text)
{
    Debug(Format(QStringLiteral("GetDescendantNodeText(doc, '%s', '%s')"), AncestorName, Name));
    // The double slash accepts the element at any depth below the ancestor, not just as a direct
    // child.
    GetNodeTextQuery(
        Doc, Format(QStringLiteral("//*[local-name()='%s']//*[local-name()='%s']"), AncestorName, Name),
        Text);
}

void GetNodeAsDoc(xmlNodePtr Node, TXmlDocPtr& NodeDoc)
{
    // Node must not come from the document NodeDoc holds, because this frees that document before
    // the copy is made.
    NodeDoc.reset();
    Debug(QStringLiteral("GetNodeAsDoc"));
    if (!Node || Node->type != XML_ELEMENT_NODE)
        return;
    TXmlDocPtr doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    xmlNodePtr copy = xmlDocCopyNode(Node, doc.get(), 1);
    if (!copy)
        return;
    xmlDocSetRootElement(doc.get(), copy);
    // The copy must declare every namespace it uses, also one the original took from an ancestor
    // such as the SOAP envelope; this adds what is missing.
    xmlReconciliateNs(doc.get(), copy);
    NodeDoc = std::move(doc);
}

void GetNodeAsDocQry(xmlDocPtr Doc, const QString& Query, TXmlDocPtr& NodeDoc)
{
    NodeDoc.reset();
    Debug(Format(QStringLiteral("GetNodeAsDocQry(doc, '%s')"), Query));
    if (xmlNodePtr node = SelectFirstNode(Doc, Query))
        GetNodeAsDoc(node, NodeDoc);
}

void GetNodeAsDoc(xmlDocPtr Doc, const QString& Name, TXmlDocPtr& NodeDoc)
{
    NodeDoc.reset();
    Debug(Format(QStringLiteral("GetNodeAsDoc(doc, '%s')"), Name));
    GetNodeAsDocQry(Doc, NameQuery(Name), NodeDoc);
}

void GetNodeAsDoc(xmlDocPtr Doc, const QString& Name1, const QString& Name2, TXmlDocPtr& NodeDoc)
{
    NodeDoc.reset();
    Debug(Format(QStringLiteral("GetNodeAsDoc(doc, '%s', '%s')"), Name1, Name2));
    TXmlDocPtr first;
    // Name2 is searched only inside the first Name1, at any depth and with that element itself
    // included. GetSubNodeAsDoc differs: it wants a direct child and tries later parents too.
    GetNodeAsDoc(Doc, Name1, first);
    if (first)
        GetNodeAsDoc(first.get(), Name2, NodeDoc);
}

void GetSubNodeAsDoc(xmlDocPtr Doc, const QString& ParentName, const QString& ChildName, TXmlDocPtr& NodeDoc)
{
    NodeDoc.reset();
    Debug(Format(QStringLiteral("GetSubNodeAsDoc(doc, '%s', '%s')"), ParentName, ChildName));
    GetNodeAsDocQry(
        Doc, Format(QStringLiteral("//*[local-name()='%s']/*[local-name()='%s']"), ParentName, ChildName),
        NodeDoc);
}

TDateTime GetNodeDate(xmlDocPtr Doc, const QString& Name)
{
    Debug(Format(QStringLiteral("GetNodeDate(doc, '%s')"), Name));
    xmlNodePtr node = SelectFirstNode(Doc, NameQuery(Name));
    return node ? XMLNodeToDate(node) : 0;
}

void GetNodeAttribute(xmlDocPtr Doc, const QString& Name, const QString& AttributeName,
                      const QString& NamespaceURI, QString& Text)
{
    Text.clear();
    xmlNodePtr node = SelectFirstNode(Doc, NameQuery(Name));
    if (!node)
        return;
    const QByteArray name = AttributeName.toUtf8();
    const QByteArray ns = NamespaceURI.toUtf8();
    // A null namespace means an attribute without one, so an empty URI has to become null.
    xmlAttrPtr attr = xmlHasNsProp(node, reinterpret_cast<const xmlChar*>(name.constData()),
                                   ns.isEmpty() ? nullptr : reinterpret_cast<const xmlChar*>(ns.constData()));
    // libxml2 can also return a default declared in a DTD, which is a different struct behind the
    // same pointer type; the type is checked before children is read.
    if (!attr || attr->type != XML_ATTRIBUTE_NODE)
        return;
    // Returns a new string the caller must free, or null for an empty attribute; both fromUtf8 and
    // xmlFree accept null.
    xmlChar* value = xmlNodeListGetString(Doc, attr->children, 1);
    Text = QString::fromUtf8(reinterpret_cast<const char*>(value));
    xmlFree(value);
}

void GetNodeBase64Text(xmlNodePtr Node, QString& Text)
{
    Text.clear();
    if (!Node)
        return;
    // The decoded bytes are read as UTF-8, so this suits text only; binary content goes through
    // SaveNodeBase64ToFile.
    Text = QString::fromUtf8(DecodeBase64Strict(YolNodeText(Node)));
}

bool SaveNodeBase64ToFile(xmlNodePtr Node, const QString& FileName)
{
    return SaveBase64ToFile(YolNodeText(Node), FileName);
}

// Checks the length only: 20240315 gives 2024, 3 and 15, but letters would turn into 0.
// StUFDateToDateTime therefore tests for a number first.
void SplitStUFDate(const QString& Text, int& Jaar, int& Maand, int& Dag)
{
    if (Text.length() != 8)
        throw Exception(QStringLiteral("Tijdstip in ongeldig formaat."));
    Jaar = Text.mid(0, 4).toInt();
    Maand = Text.mid(4, 2).toInt();
    Dag = Text.mid(6, 2).toInt();
}

TDateTime StUFDateToDateTime(const QString& Text)
{
    if (Text.isEmpty())
        return 0;
    if (!IsIntegerStr(Text))
        throw Exception(QStringLiteral("Tijdstip is geen nummer."));
    int jaar = 0, maand = 0, dag = 0;
    SplitStUFDate(Text, jaar, maand, dag);
    return EncodeDate(jaar, maand, dag);
}

QString DateTimeToStUFDate(bool WithTime, TDateTime DateTime)
{
    const QString text =
        FormatDateTime(WithTime ? QStringLiteral("yyyymmddhhnnsszzz") : QStringLiteral("yyyymmdd"), DateTime);
    // The long pattern yields 17 digits and the cut to 16 leaves hundredths of a second:
    // 09:05:07.123 on 15 March 2024 becomes 2024031509050712. The 8-digit date is unaffected.
    return text.left(16);
}
