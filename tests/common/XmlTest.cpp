// XML helpers and TQorXml on real documents: the escape table, node builders and
// readers, the date readers, parse-error texts, namespaces, formatting, XSLT, and
// outside XML whose entities, DTDs and stylesheet file access must stay unused.
#include "common/uQorXml.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

// Parses a text that is expected to be well formed. A failure is recorded and an empty pointer
// returned, which Root turns into null. The caller must keep the document for as long as it uses
// nodes from it.
TXmlDocPtr Parse(const QString& text)
{
    TXMLParseError error;
    TXmlDocPtr doc = ParseXMLSafely(text.toUtf8(), error, "UTF-8");
    EXPECT_TRUE(doc) << error.Reason.toStdString();
    return doc;
}

// The node is borrowed: it belongs to the document and must not be freed by itself.
xmlNodePtr Root(const TXmlDocPtr& doc)
{
    return doc ? xmlDocGetRootElement(doc.get()) : nullptr;
}

// Serialises one node with its subtree. Level 0 and format 0 add no indentation, so the result can
// be compared literally. The node must not be null, since its document is read from it.
QString NodeXml(xmlNodePtr node)
{
    xmlBufferPtr buf = xmlBufferCreate();
    xmlNodeDump(buf, node->doc, node, 0, 0);
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buf)));
    // The QString holds its own copy by now, so the buffer can go.
    xmlBufferFree(buf);
    return s;
}

} // namespace

// A carriage return with line feed becomes &#xa; while a single line feed stays as it is. That
// difference lets the text be restored exactly: &#xa; reads back as both characters.
TEST(XmlEscape, Table)
{
    struct Case {
        QString text, escaped;
    } cases[] = {
        {"a < b & \"c\"", "a &lt; b &amp; &quot;c&quot;"},
        {"it's > so", "it&apos;s &gt; so"},
        {"een\r\ntwee\ndrie", "een&#xa;twee\ndrie"},
        {"&lt;", "&amp;lt;"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XMLEscape(c.text), c.escaped);
        EXPECT_EQ(XMLEscapeText(c.text), c.escaped);
        EXPECT_EQ(XMLUnescape(c.escaped), c.text);
    }
    // Turned back first, "&amp;lt;" would become "&lt;" and then "<", losing one level of
    // escaping.
    EXPECT_EQ(XMLUnescape("&amp;lt;"), "&lt;"); // "&amp;" is turned back last
}

TEST(XmlNodes, BuildersAndReaders)
{
    TXmlDocPtr doc = Parse("<r/>");
    xmlNodePtr root = Root(doc);
    // Giving an attribute name creates that attribute with an empty value. The node has no parent
    // until xmlAddChild puts it in the tree, which then frees it together with the document.
    xmlNodePtr naam = NewXMLNode(doc.get(), "naam", "", "type");
    ASSERT_NE(naam, nullptr);
    EXPECT_EQ(NodeXml(naam), "<naam type=\"\"/>");
    xmlAddChild(root, naam);
    xmlAddChild(root, NewXMLNode(doc.get(), "tekst", "a<b & c"));
    // An element name may not start with a digit or hold a space; such a name gives null and no
    // node.
    EXPECT_EQ(NewXMLNode(doc.get(), "1 fout", "", ""), nullptr);

    const QChar separator = FormatSettings().DecimalSeparator;
    // A decimal comma is set on purpose: the float must still be written as 1.5. The setting is
    // shared by the whole program, so it is put back straight after the call.
    FormatSettings().DecimalSeparator = ',';
    AddXMLChildFloat(root, "bedrag", 1.5);
    FormatSettings().DecimalSeparator = separator;
    AddXMLChildInt(root, "aantal", -42);
    // The plain text is escaped on output, so "x > y" shows up as "x &gt; y" below.
    AddXMLChildText(root, "vrij", "x > y");
    EXPECT_EQ(NodeXml(root), "<r><naam type=\"\"/><tekst>a&lt;b &amp; c</tekst><bedrag>1.5</bedrag>"
                             "<aantal>-42</aantal><vrij>x &gt; y</vrij></r>");

    TQorXml xml;
    ASSERT_TRUE(xml.LoadXML("<r a=\"x\"><f>1,5</f><i>12</i><j>ja</j><n>nee</n><z>zz</z>"
                            "<amp>a &amp;amp; b</amp><e><sub/>t</e></r>"));
    xmlNodePtr r = xml.DocumentElement();
    EXPECT_EQ(GetXMLAttribute(r, "a"), "x");
    EXPECT_EQ(GetXMLAttribute(r, "b"), "");
    EXPECT_EQ(GetXMLAttribute(nullptr, "a"), "");
    // A decimal comma is accepted when reading: 1,5 gives 1.5.
    EXPECT_DOUBLE_EQ(GetXMLNodeFloat(xml.SelectSingleNode("//f")), 1.5);
    EXPECT_EQ(GetXMLNodeInteger(xml.SelectSingleNode("//i")), 12);
    // Text that is no number reads as 0 and raises nothing.
    EXPECT_EQ(GetXMLNodeInteger(xml.SelectSingleNode("//z")), 0);
    // The Dutch words ja and nee are the boolean texts here.
    EXPECT_TRUE(GetXMLNodeBoolean(xml.SelectSingleNode("//j")));
    EXPECT_FALSE(GetXMLNodeBoolean(xml.SelectSingleNode("//n")));
    // The readers take a null node and give the empty value of their type, so the result of a
    // search can be passed on without a check.
    EXPECT_EQ(GetXMLNodeText(nullptr), "");
    EXPECT_EQ(GetXMLNodeFloat(nullptr), 0.0);
    EXPECT_FALSE(GetXMLNodeBoolean(nullptr));
    // Two levels are undone: the parser turns "&amp;amp;" into "&amp;", and the reader turns that
    // into "&".
    EXPECT_EQ(GetFirstChildValue(xml.SelectSingleNode("//amp")), "a & b");
    EXPECT_EQ(GetFirstChildValue(xml.SelectSingleNode("//e")), ""); // the first child is an element
    EXPECT_EQ(GetFirstChildValue(nullptr), "");

    xmlNodePtr z = xml.SelectSingleNode("//z");
    // The escaped form itself is stored as the node's text, which is why reading it back gives
    // "a&lt;b" and not "a<b".
    SetNodeTextEscaped(z, "a<b");
    EXPECT_EQ(GetXMLNodeText(z), "a&lt;b");
    EXPECT_EQ(NodeXml(z), "<z>a&amp;lt;b</z>"); // escaped twice when serialised
}

// Children by name: the local name as stored, exact case, any namespace, elements only.
TEST(XmlNodes, ChildrenByName)
{
    // Decoys surround the name: a text and a comment that read "naam", an element "Naam" in other
    // case, and one with a prefix. The prefixed element is the first real match.
    TXmlDocPtr doc = Parse("<r xmlns:p=\"urn:p\">naam<!--naam--><Naam>hoofd</Naam><p:naam> een </p:naam>"
                           "<leeg/><naam>twee<b>!</b></naam><ë>e</ë></r>");
    xmlNodePtr r = Root(doc);
    ASSERT_TRUE(r);
    xmlNodePtr first = FindXMLChild(r, "naam");
    ASSERT_TRUE(first);
    EXPECT_EQ(NodeXml(first), "<p:naam> een </p:naam>");
    // The QString overload has to find the same node as the one taking a plain text.
    EXPECT_EQ(FindXMLChild(r, QStringLiteral("naam")), first);
    // libxml2 keeps the prefix apart from the element name, so a name with a prefix in it matches
    // nothing.
    EXPECT_EQ(FindXMLChild(r, "p:naam"), nullptr);
    EXPECT_EQ(FindXMLChild(r, "ontbreekt"), nullptr);
    EXPECT_EQ(FindXMLChild(nullptr, "naam"), nullptr);
    EXPECT_EQ(GetXMLChildText(r, QString::fromUtf8("ë")), "e");

    // The matches come in document order, so the first entry is the node FindXMLChild gives.
    const QList<xmlNodePtr> all = FindXMLChildren(r, "naam");
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0], first);
    EXPECT_EQ(NodeXml(all[1]), "<naam>twee<b>!</b></naam>");
    EXPECT_TRUE(FindXMLChildren(r, "b").isEmpty()); // a grandchild is no child
    EXPECT_TRUE(FindXMLChildren(nullptr, "naam").isEmpty());

    // With several matches the first one supplies the text.
    EXPECT_EQ(GetXMLChildText(r, "naam"), " een "); // as it stands, not trimmed
    EXPECT_EQ(GetXMLChildText(r, "Naam"), "hoofd");
    EXPECT_TRUE(GetXMLChildText(r, "leeg").isEmpty());
    EXPECT_TRUE(GetXMLChildText(r, "ontbreekt").isEmpty());
    EXPECT_TRUE(GetXMLChildText(nullptr, "naam").isEmpty());
}

TEST(XmlNodes, DateReaders)
{
    // Kept to show at the end that the date readers leave this shared setting as they found it.
    const QString shortDate = FormatSettings().ShortDateFormat;
    // A plain number is a day count rounded to a whole day, with a point or a comma as decimal
    // mark. A date must be written year first, and an offset such as +01:00 is ignored. Anything
    // else gives 0, as 31-12-2024 does.
    struct Case {
        QString text;
        TDateTime date;
    } dates[] = {
        {"45000", 45000},
        {"45000.5", 45000}, // halves to even
        {"45001.5", 45002},
        {"45000,4", 45000},
        {"2024-12-31+01:00", EncodeDate(2024, 12, 31)},
        {"2024-12-31", EncodeDate(2024, 12, 31)},
        {"31-12-2024", 0},
        {"geen datum", 0},
        {"", 0},
    };
    for (const Case& c : dates) {
        TXmlDocPtr doc = Parse("<d>" + c.text + "</d>");
        // Whole days are exact in a double, so no tolerance is needed.
        EXPECT_EQ(XMLNodeToDate(Root(doc)), c.date) << c.text.toStdString();
    }
    // The texts carry a two-digit year, so 24 means 2024. The parts on either side of the T are
    // read separately: an unreadable time leaves the date at midnight, and an unreadable date
    // leaves the time on day 0.
    struct TimeCase {
        QString text;
        TDateTime value;
    } times[] = {
        {"24-12-31T10:30:00", EncodeDateTime(2024, 12, 31, 10, 30, 0, 0)},
        {"24-12-31Tlater", EncodeDate(2024, 12, 31)},
        {"xxT10:30:00", EncodeTime(10, 30, 0, 0)},
        {"", 0},
    };
    for (const TimeCase& c : times) {
        TXmlDocPtr doc = Parse("<d>" + c.text + "</d>");
        // The tolerance is in days: 1e-9 is less than a tenth of a millisecond.
        EXPECT_NEAR(XMLShortDateTimeToDateTime(Root(doc)), c.value, 1e-9) << c.text.toStdString();
    }
    EXPECT_EQ(XMLNodeToDate(nullptr), 0);
    EXPECT_EQ(XMLShortDateTimeToDateTime(nullptr), 0);
    EXPECT_EQ(FormatSettings().ShortDateFormat, shortDate);
    EXPECT_EQ(FormatSettings().DateSeparator, '-');
}

TEST(XmlParse, ErrorsGiveLinePositionAndReason)
{
    try {
        CheckSoapMessageXML("<env>\n  <body></env>");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(
            QRegularExpression("^Error parsing XML \\(SoapMessage\\)\\. Line: 2, pos: \\d+, reason: .+")
                .match(e.Message())
                .hasMatch())
            << e.Message().toStdString();
    }
    EXPECT_NO_THROW(CheckSoapMessageXML("<env><body/></env>"));

    TQorXml xml;
    ASSERT_TRUE(xml.LoadXML("<oud/>"));
    // A failed load reports through its result and Error(), not by raising, and leaves the
    // document loaded before in place. That is why the root is still "oud" afterwards.
    EXPECT_FALSE(xml.LoadXML("<a>\n<b>\n</a>"));
    EXPECT_TRUE(xml.Error().startsWith("Error parsing XML. Line: 3, pos: ")) << xml.Error().toStdString();
    EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char*>(xml.DocumentElement()->name)), "oud");
    EXPECT_FALSE(xml.LoadXML(""));
    EXPECT_FALSE(xml.Load("/nonexistent/file.xml"));
    // A file that cannot be read has no place to point at, so line and position are 0.
    EXPECT_TRUE(xml.Error().startsWith("Error parsing XML. Line: 0, pos: 0, reason: "));
}

TEST(XmlParse, OutsideEntitiesAndDtdsAreNotLoaded)
{
    // The files really exist and hold a marker word, so the marker turning up in a result would
    // show that one was read.
    QTemporaryDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.filePath("secret.txt"), "GEHEIM"));
    ASSERT_TRUE(WriteFileBytes(dir.filePath("ext.dtd"), "<!ENTITY y \"GEHEIM\">"));
    // A system identifier is a URI, so the folder is written as a file URL.
    const QString url = QUrl::fromLocalFile(dir.path()).toString();
    const QStringList documents = {
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + url + "/secret.txt\">]><r>&x;</r>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + url + "/ext.dtd\"> %p;]><r>&y;</r>",
        "<!DOCTYPE r SYSTEM \"" + url + "/ext.dtd\"><r>&y;</r>",
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"http://127.0.0.1:9/x\">]><r>&x;</r>",
    };
    // The forms are an entity, a parameter entity and a DTD in a local file, and an entity over
    // HTTP. Refusing a document and loading it unresolved both pass; only the marker may not
    // appear.
    for (const QString& text : documents) {
        TXMLParseError error;
        TXmlDocPtr doc = ParseXMLSafely(text.toUtf8(), error, "UTF-8");
        if (doc) {
            EXPECT_FALSE(GetXMLNodeText(Root(doc)).contains("GEHEIM")) << text.toStdString();
        }
        // The same text goes through the class as well, where both the serialised document and the
        // node text are examined.
        TQorXml xml;
        if (xml.LoadXML(text)) {
            EXPECT_FALSE(xml.XML().contains("GEHEIM")) << text.toStdString();
            EXPECT_FALSE(GetXMLNodeText(xml.DocumentElement()).contains("GEHEIM"));
        }
    }
    TQorXml xml;
    // This document has to load: an entity that is declared but not fetched is no parse error.
    ASSERT_TRUE(xml.LoadXML(documents.at(0)));
    EXPECT_TRUE(xml.XML().contains("&x;")); // the reference stays a reference

    // Nested internal entities that would grow to gigabytes are refused.
    QString laughs = "<!DOCTYPE l [<!ENTITY l0 \"lol\">";
    // Each level holds the one before it ten times. l1 stands for 10 times "lol" and l9 for 10 to
    // the power 9 times, about 3 billion characters from a text of less than a thousand.
    for (int i = 1; i < 10; ++i)
        laughs += QString("<!ENTITY l%1 \"%2\">").arg(i).arg(QString("&l%1;").arg(i - 1).repeated(10));
    laughs += "]><l>&l9;</l>";
    EXPECT_FALSE(xml.LoadXML(laughs));
}

TEST(XmlParse, StylesheetsReachNoFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.filePath("secret.xml"), "<s>GEHEIM</s>"));
    // A valid, empty stylesheet, so that the failed include further down cannot be blamed on its
    // content.
    ASSERT_TRUE(WriteFileBytes(dir.filePath("inc.xsl"),
                               "<xsl:stylesheet version=\"1.0\" "
                               "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"/>"));
    const QString url = QUrl::fromLocalFile(dir.path()).toString();
    // Version 1.1 is declared because xsl:document, used for the writing case, comes from XSLT
    // 1.1.
    const QString head = "<xsl:stylesheet version=\"1.1\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                         "<xsl:output method=\"text\"/>";
    TQorXml xml;
    ASSERT_TRUE(xml.LoadXML("<r/>"));

    const QString reading = head + "<xsl:template match=\"/\">[<xsl:value-of select=\"document('" + url +
                            "/secret.xml')/s\"/>]</xsl:template></xsl:stylesheet>";
    try {
        // Both outcomes are accepted: an exception, or output without the marker.
        EXPECT_FALSE(xml.XslTransform(reading).contains("GEHEIM"));
    } catch (const Exception&) {
    }
    const QString writing = head + "<xsl:template match=\"/\"><xsl:document href=\"" +
                            dir.filePath("out.txt") +
                            "\" method=\"text\">x</xsl:document></xsl:template></xsl:stylesheet>";
    try {
        xml.XslTransform(writing);
    } catch (const Exception&) {
    }
    // Checked after either outcome, since a transform that raises could still have written the
    // file first.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out.txt")));
    const QString including = head + "<xsl:include href=\"" + url + "/inc.xsl\"/></xsl:stylesheet>";
    // An include is resolved while the stylesheet is compiled, before any template runs, so here
    // an exception is required.
    EXPECT_THROW(xml.XslTransform(including), Exception);
}

TEST(QorXml, NamespacesAndXPath)
{
    TQorXml xml;
    ASSERT_TRUE(xml.LoadXML("<a:root xmlns:a=\"urn:a\" xmlns:b=\"urn:b\"><a:item>1</a:item><b:item>2</b:item>"
                            "<a:item>3</a:item></a:root>"));
    // The list is read pair by pair and the loose word is skipped, as the list read back shows.
    xml.AddSelectionNamespaces("xmlns:x=\"urn:a\" nonsense xmlns:y=\"urn:b\"");
    xml.AddNamespace("x", "urn:a"); // the same pair again is ignored
    EXPECT_EQ(xml.SelectionNamespaces(), "xmlns:x=\"urn:a\" xmlns:y=\"urn:b\"");
    // XPath matches on the namespace URI and not on the prefix: x finds the items the document
    // writes with a, because both stand for urn:a.
    const QList<xmlNodePtr> items = xml.SelectNodes("//x:item");
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(GetXMLNodeText(items.at(1)), "3");
    EXPECT_EQ(GetXMLNodeText(xml.SelectSingleNode("/x:root/y:item")), "2");
    // Finding nothing is no error and gives null. A malformed expression or an unknown prefix does
    // raise, as the next two checks show.
    EXPECT_EQ(xml.SelectSingleNode("//x:none"), nullptr);
    EXPECT_THROW(xml.SelectNodes("//x:item["), Exception);
    EXPECT_THROW(xml.SelectNodes("//q:item"), Exception);

    try {
        // A prefix can only be used for a new node after its URI has been registered.
        xml.CreateNode("item", "q");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot find URI for prefix \"q\".");
    }
    // The prefix y is known from the selection namespaces alone; the document calls the same URI
    // b.
    xmlNodePtr node = xml.CreateNode("item", "y");
    xmlAddChild(xml.DocumentElement(), node);
    // The existing b:item and the new y:item share one URI, so both are found.
    EXPECT_EQ(xml.SelectNodes("//y:item").size(), 2);
    // The node carries its own declaration of y, so it stays valid apart from the root.
    EXPECT_EQ(NodeXml(node), "<y:item xmlns:y=\"urn:b\"/>");
}

TEST(QorXml, BuildFormatSaveAndDeclare)
{
    QTemporaryDir dir;
    TQorXml xml;
    try {
        // A declaration can only be added once there is a root element, so this first attempt has
        // to raise.
        xml.AddXMLDeclaration("1.0", "UTF-8");
        FAIL() << "no error";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "Cannot add xml declaration to empty document.");
    }
    xmlNodePtr root = xml.CreateNode("export");
    xml.SetDocumentElement(root);
    AddXMLChildText(root, "naam", "Café");
    xmlNodePtr code = AddXMLChildText(root, "code", "");
    // The 5 is the length of " <x> " in bytes and must change along with the text. The CDATA block
    // becomes a child of code, which then owns it.
    xmlAddChild(code, xmlNewCDataBlock(xml.Doc(), reinterpret_cast<const xmlChar*>(" <x> "), 5));
    xml.AddXMLDeclaration("1.0", "ISO-8859-1");

    const QString formatted = xml.FormattedXML();
    EXPECT_TRUE(formatted.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<export>\n"))
        << formatted.toStdString();
    // The pattern fixes the line breaks and asks for some indentation, but leaves its width open.
    EXPECT_TRUE(formatted.contains(QRegularExpression("\n\\s+<naam>Café</naam>\n")));
    // Formatting may not add white space around the CDATA, because that would become part of the
    // element's text.
    EXPECT_TRUE(formatted.contains("<code><![CDATA[ <x> ]]></code>"));
    EXPECT_EQ(xml.XML(), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                         "<export><naam>Café</naam><code><![CDATA[ <x> ]]></code></export>\n");

    xml.SaveFormatted(dir.filePath("f.xml"));
    EXPECT_EQ(ReadFileBytes(dir.filePath("f.xml")), formatted.toUtf8());
    xml.Save(dir.filePath("s.xml"));
    // In ISO-8859-1 é is the single byte E9; in UTF-8 it would be the two bytes C3 A9.
    EXPECT_TRUE(
        ReadFileBytes(dir.filePath("s.xml")).contains("<naam>Caf\xE9</naam>")); // in the declared encoding
    TQorXml again;
    // The declaration tells the parser how to read that byte, so é comes back unchanged.
    ASSERT_TRUE(again.Load(dir.filePath("s.xml")));
    EXPECT_EQ(GetXMLNodeText(again.SelectSingleNode("//naam")), "Café");
    // The folder is not created for the caller; a path that cannot be opened raises.
    EXPECT_THROW(xml.SaveFormatted(dir.filePath("missing/f.xml")), EFileError);
}

TEST(QorXml, WhatIsSavedLoadsAgainToTheSameDocument)
{
    QTemporaryDir dir;
    // A name character the encoding lacks, and a two-byte encoding: both become UTF-8 with a
    // declaration that says so; a text character the encoding lacks stays a reference.
    const struct {
        const char* Encoding;
        const char* Xml;
        // Whether the saved file still starts with the encoding asked for. ISO-8859-1 has é but
        // not €. In text € can be written as a character reference, but a name cannot hold one, so
        // only the row with € in an element name loses that encoding.
        bool KeepsEncoding;
    } cases[] = {
        {"ISO-8859-1", "<r><prijs\u20AC>1</prijs\u20AC></r>", false},
        {"UTF-16", "<r><a>Caf\u00E9</a></r>", false},
        {"ISO-8859-1", "<r><a>\u20AC en \u00E9</a></r>", true},
        {"no-such-encoding", "<r><a>\u00E9</a></r>", false},
    };
    for (const auto& c : cases) {
        TQorXml xml;
        ASSERT_TRUE(xml.LoadXML(QString::fromUtf8(c.Xml))) << c.Xml;
        xml.AddXMLDeclaration("1.0", c.Encoding);
        xml.Save(dir.filePath("s.xml"));
        const QByteArray saved = ReadFileBytes(dir.filePath("s.xml"));
        // Two booleans are compared, so a row fails both when the encoding is lost and when it is
        // wrongly kept.
        EXPECT_EQ(saved.startsWith(QByteArray("<?xml version=\"1.0\" encoding=\"") + c.Encoding),
                  c.KeepsEncoding)
            << saved.toStdString();
        TQorXml again;
        ASSERT_TRUE(again.Load(dir.filePath("s.xml"))) << c.Xml << ": " << again.Error().toStdString();
        TQorXml original;
        ASSERT_TRUE(original.LoadXML(QString::fromUtf8(c.Xml)));
        EXPECT_EQ(GetXMLNodeText(again.DocumentElement()), GetXMLNodeText(original.DocumentElement()))
            << c.Xml;
        // Compares the name of the first child, so a row's root must have at least one. This is
        // what catches a damaged € in the element name.
        EXPECT_EQ(
            QString::fromUtf8(reinterpret_cast<const char*>(again.DocumentElement()->children->name)),
            QString::fromUtf8(reinterpret_cast<const char*>(original.DocumentElement()->children->name)))
            << c.Xml;
    }
}

TEST(QorXml, ATransformLeavesItsSourceAsItWas)
{
    QTemporaryDir dir;
    TQorXml xml;
    ASSERT_TRUE(xml.LoadXML("<!DOCTYPE r [<!ENTITY e \"ent\">]><r>&e;</r>"));
    // Taken as text before the transform. The entity declaration and the &e; reference are part of
    // it, so a reference replaced by its value would show in the comparison.
    const QString before = xml.XML();
    const QString sheet =
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:output method=\"text\"/><xsl:template match=\"/\">x</xsl:template></xsl:stylesheet>";
    EXPECT_EQ(xml.XslTransform(sheet), "x");
    EXPECT_EQ(xml.XML(), before);
    // The source must also still be fit to save and load after it has been through a transform.
    xml.Save(dir.filePath("t.xml"));
    TQorXml again;
    EXPECT_TRUE(again.Load(dir.filePath("t.xml"))) << again.Error().toStdString();
}

TEST(QorXml, Transform)
{
    TQorXml xml;
    ASSERT_TRUE(xml.LoadXML("<lijst><p naam=\"Jan\"/><p naam=\"Els\"/></lijst>"));
    const QString sheet =
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:output method=\"text\"/><xsl:template match=\"/\"><xsl:for-each select=\"//p\">"
        "<xsl:value-of select=\"@naam\"/>;</xsl:for-each></xsl:template></xsl:stylesheet>";
    // The sheet writes a semicolon after each name, so the last name has one too.
    EXPECT_EQ(xml.XslTransform(sheet), "Jan;Els;");
    try {
        xml.XslTransform("<xsl:stylesheet");
        FAIL() << "no error";
    } catch (const Exception& e) {
        // A stylesheet that is not well-formed gives the usual parse message behind a prefix of
        // its own.
        EXPECT_TRUE(e.Message().startsWith("Error in XSLT: Error parsing XML. Line: 1, pos: "))
            << e.Message().toStdString();
    }
    // This sheet is well-formed and passes the parser; the unknown xsl:bogus element makes it fail
    // as a stylesheet.
    EXPECT_THROW(
        xml.XslTransform("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                         "<xsl:bogus/></xsl:stylesheet>"),
        Exception);
}
