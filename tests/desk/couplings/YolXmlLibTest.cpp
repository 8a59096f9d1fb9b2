// The XML readers over the safe parser's documents, and the StUF dates.
#include "common/Exception.h"
#include "desk/couplings/clients/uYolXmlLib.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The answer the fixture parses. It holds look-alikes that the readers must keep apart: two object
// elements in different namespaces, three identificatie elements (D-1, Z-9 and D-2) and the
// attribute bestandsnaam both with and without a prefix. The blanks, line breaks and the CDATA
// piece matter too: they feed the rows on trimming below.
const char* Antwoord =
    "<?xml version=\"1.0\"?>"
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:ZKN=\"urn:zkn\" "
    "xmlns:StUF=\"urn:stuf\">"
    "<s:Body><ZKN:La01><ZKN:antwoord>"
    "<ZKN:object StUF:bestandsnaam=\"a.pdf\" bestandsnaam=\"fout.pdf\"><ZKN:identificatie>  "
    "D-1\n</ZKN:identificatie>"
    "<ZKN:leeg></ZKN:leeg><ZKN:datum>2021-06-30</ZKN:datum>"
    "<ZKN:heeft><ZKN:gerelateerde><ZKN:identificatie>Z-9</ZKN:identificatie></ZKN:gerelateerde></ZKN:heeft>"
    "<ZKN:tekst>\n  <ZKN:a>een</ZKN:a>\n  <ZKN:b> twee <![CDATA[&drie]]></ZKN:b>\n</ZKN:tekst>"
    "</ZKN:object>"
    "<x:object xmlns:x=\"urn:ander\"><x:identificatie>D-2</x:identificatie></x:object>"
    "</ZKN:antwoord></ZKN:La01></s:Body></s:Envelope>";

class YolXmlReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDoc = ParseYolXml(QString::fromUtf8(Antwoord));
        // A failed ASSERT in SetUp keeps the test body from running, so the tests use FDoc without
        // a null check of their own.
        ASSERT_TRUE(FDoc);
    }
    TXmlDocPtr FDoc;
};

} // namespace

TEST_F(YolXmlReaderTest, NameQueriesAndTheirNothingFound)
{
    // An empty Parent picks the overload without a parent. Descendant counts only when a Parent is
    // given, and then chooses between direct children and any depth.
    const struct {
        const char* Parent;
        const char* Name;
        bool Descendant;
        const char* Text;
    } cases[] = {
        {"", "identificatie", false, "D-1"}, // the first in document order, prefix ignored, trimmed
        {"object", "identificatie", false, "D-1"},
        {"heeft", "identificatie", false, ""},   // not a direct child
        {"heeft", "identificatie", true, "Z-9"}, // at any depth
        {"", "Identificatie", false, ""},        // names are case-sensitive
        {"", "ontbreekt", false, ""},
        {"", "tekst", false, "een twee &drie"}, // the whitespace rule: blank pieces out, ends trimmed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Parent) + "/" + c.Name);
        // The old value proves that a reader which finds nothing empties the text; starting from
        // an empty one, the rows that expect "" would pass even if the text were left alone.
        QString text = QStringLiteral("oud");
        const QString parent = QString::fromLatin1(c.Parent), name = QString::fromLatin1(c.Name);
        if (parent.isEmpty())
            GetNodeText(FDoc.get(), name, text);
        else if (c.Descendant)
            GetDescendantNodeText(FDoc.get(), parent, name, text);
        else
            GetNodeText(FDoc.get(), parent, name, text);
        // For tekst the pieces left after dropping the blank ones are "een", " twee " and "&drie".
        // They are joined first and trimmed only at the ends, so the spaces around twee survive.
        EXPECT_EQ(text, QString::fromUtf8(c.Text));
    }
    // Only the function form tells an empty element from a missing one.
    QString text;
    EXPECT_TRUE(GetNodeTextQry(FDoc.get(), QStringLiteral("//*[local-name()='leeg']"), text));
    EXPECT_FALSE(GetNodeTextQry(FDoc.get(), QStringLiteral("//*[local-name()='nergens']"), text));
    EXPECT_TRUE(text.isEmpty());
    // No document, and text that is no XML, find nothing.
    text = QStringLiteral("oud");
    GetNodeText(nullptr, QStringLiteral("identificatie"), text);
    EXPECT_TRUE(text.isEmpty());
    // The end tag of identificatie is missing, so the text is not well-formed; the 1 must not come
    // back from a partly read document.
    GetNodeText(QStringLiteral("<a><identificatie>1</a>"), QStringLiteral("identificatie"), text);
    EXPECT_TRUE(text.isEmpty());
    GetNodeText(QStringLiteral("<a><b:identificatie xmlns:b=\"u\">1</b:identificatie></a>"),
                QStringLiteral("identificatie"), text);
    EXPECT_EQ(text, QStringLiteral("1"));
}

TEST_F(YolXmlReaderTest, CopiesSearchOnlyInsideTheirElement)
{
    TXmlDocPtr copy;
    // The whole document gives D-1 for identificatie, so Z-9 below proves that the search stays in
    // the copy and does not reach back into its source.
    GetNodeAsDoc(FDoc.get(), QStringLiteral("gerelateerde"), copy);
    ASSERT_TRUE(copy);
    QString text;
    GetNodeText(copy.get(), QStringLiteral("identificatie"), text);
    EXPECT_EQ(text, QStringLiteral("Z-9"));
    // The second object only through a copy of its own.
    GetSubNodeAsDoc(FDoc.get(), QStringLiteral("antwoord"), QStringLiteral("object"), copy);
    ASSERT_TRUE(copy);
    GetNodeText(copy.get(), QStringLiteral("identificatie"), text);
    EXPECT_EQ(text, QStringLiteral("D-1"));
    // gerelateerde lies four levels below La01, so this form searches descendants and not only
    // direct children.
    GetNodeAsDoc(FDoc.get(), QStringLiteral("La01"), QStringLiteral("gerelateerde"), copy);
    ASSERT_TRUE(copy);
    // copy still holds the previous result here. An unknown parent must empty it, even though an
    // object element does exist elsewhere.
    GetNodeAsDoc(FDoc.get(), QStringLiteral("nergens"), QStringLiteral("object"), copy);
    EXPECT_FALSE(copy);
    // In XPath the [2] counts among the children of one parent. Both objects stand under antwoord,
    // so it picks the second; as the first child of another parent that object would not be found.
    GetNodeAsDocQry(FDoc.get(), QStringLiteral("//*[local-name()='object'][2]"), copy);
    ASSERT_TRUE(copy);
    GetNodeText(copy.get(), QStringLiteral("identificatie"), text);
    EXPECT_EQ(text, QStringLiteral("D-2"));
}

TEST_F(YolXmlReaderTest, DatesAndNamespacedAttributes)
{
    EXPECT_EQ(GetNodeDate(FDoc.get(), QStringLiteral("datum")), EncodeDate(2021, 6, 30));
    EXPECT_EQ(GetNodeDate(FDoc.get(), QStringLiteral("nergens")), 0);
    QString text;
    GetNodeAttribute(FDoc.get(), QStringLiteral("object"), QStringLiteral("bestandsnaam"),
                     QStringLiteral("urn:stuf"), text);
    EXPECT_EQ(text, QStringLiteral("a.pdf"));
    // urn:ander is a namespace of the document but not of this attribute. The reader must neither
    // fall back on the unprefixed attribute nor leave a.pdf from the call before.
    GetNodeAttribute(FDoc.get(), QStringLiteral("object"), QStringLiteral("bestandsnaam"),
                     QStringLiteral("urn:ander"), text);
    EXPECT_TRUE(text.isEmpty());
    GetNodeAttribute(FDoc.get(), QStringLiteral("object"), QStringLiteral("bestandsnaam"), QString(), text);
    EXPECT_EQ(text, QStringLiteral("fout.pdf"));
    GetNodeAttribute(FDoc.get(), QStringLiteral("nergens"), QStringLiteral("x"), QString(), text);
    EXPECT_TRUE(text.isEmpty());
}

TEST(YolXmlSafetyTest, EntitiesAreNeverExpanded)
{
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("geheim.txt"));
    ASSERT_TRUE(WriteFileBytes(secret, "GEHEIM"));
    // The entity points at a file that was really written, so a parser that loads external
    // entities would put GEHEIM between voor and na.
    const QString extern_ =
        QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x SYSTEM \"file://%1\">]>"
                       "<a><identificatie>voor&x;na</identificatie></a>")
            .arg(secret);
    QString bomb = QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e0 \"lol\">");
    // Each level names the one below it ten times: e1 is 10 times lol, e2 100 times, so e9 would
    // be 10^9 copies or three thousand million characters. The first arg fills %1, the second
    // every %2.
    for (int i = 1; i < 10; ++i)
        bomb += QStringLiteral("<!ENTITY e%1 \"&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;\">")
                    .arg(i)
                    .arg(i - 1);
    bomb += QStringLiteral("]><a><identificatie>voor&e9;na</identificatie></a>");
    for (const QString& xml : {extern_, bomb}) {
        QString text = QStringLiteral("oud");
        GetNodeText(xml, QStringLiteral("identificatie"), text);
        EXPECT_FALSE(text.contains(QStringLiteral("GEHEIM")));
        EXPECT_FALSE(text.contains(QStringLiteral("lol")));
        // voorna has 6 characters and voor&e9;na has 10, so the limit accepts a dropped reference
        // as well as one left as written; it does not fix which.
        EXPECT_LT(text.size(), 20);
    }
}

TEST(YolXmlBase64Test, StrictDecodingAndFiles)
{
    TXmlDocPtr doc = ParseYolXml(QStringLiteral("<a><m>w6k=</m><r>aGFs\nbG8=</r><f>@@</f><n>w6k</n></a>"));
    ASSERT_TRUE(doc);
    QString text;
    // w6k= decodes to the bytes C3 A9, which together are one character in UTF-8; taken byte by
    // byte they would give two.
    GetNodeBase64Text(SelectFirstNode(doc.get(), QStringLiteral("//m")), text);
    EXPECT_EQ(text, QString::fromUtf8("\xc3\xa9"));
    GetNodeBase64Text(SelectFirstNode(doc.get(), QStringLiteral("//r")), text); // MIME line breaks
    EXPECT_EQ(text, QStringLiteral("hallo"));
    EXPECT_THROW(GetNodeBase64Text(SelectFirstNode(doc.get(), QStringLiteral("//f")), text), EConvertError);
    GetNodeBase64Text(nullptr, text);
    EXPECT_TRUE(text.isEmpty());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("inhoud.bin"));
    EXPECT_TRUE(SaveNodeBase64ToFile(SelectFirstNode(doc.get(), QStringLiteral("//r")), file));
    EXPECT_EQ(ReadFileBytes(file), QByteArray("hallo"));
    // Bad Base64 leaves the file as it was; an unwritable place raises.
    EXPECT_THROW(SaveBase64ToFile(QStringLiteral("@@"), file), EConvertError);
    EXPECT_EQ(ReadFileBytes(file), QByteArray("hallo"));
    EXPECT_THROW(SaveBase64ToFile(QStringLiteral("aGFsbG8="), dir.filePath(QStringLiteral("geen/map/f"))),
                 EFileError);
}

TEST(StUFDateTest, DatesAndTheirRefusals)
{
    EXPECT_EQ(StUFDateToDateTime(QStringLiteral("19700101")), EncodeDate(1970, 1, 1));
    EXPECT_EQ(StUFDateToDateTime(QString()), 0);
    // The digits are judged before the length: 1970-01-01 has ten characters yet is refused as no
    // number, while seven or nine digits are refused for their format.
    const struct {
        const char* Text;
        const char* Message;
    } refused[] = {{"1970010", "Tijdstip in ongeldig formaat."},
                   {"197001011", "Tijdstip in ongeldig formaat."},
                   {"1970-01-01", "Tijdstip is geen nummer."},
                   {"1970010a", "Tijdstip is geen nummer."}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Text);
        // EXPECT_THROW would check only the type. The catch compares the message, and ADD_FAILURE
        // reports a call that simply returns.
        try {
            StUFDateToDateTime(QString::fromLatin1(c.Text));
            ADD_FAILURE() << "no raise";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.Message));
        }
    }
    // Eight digits pass both checks above, but 31 February is no day in the calendar.
    EXPECT_THROW(StUFDateToDateTime(QStringLiteral("19700231")), EConvertError);
    int j = 0, m = 0, d = 0;
    SplitStUFDate(QStringLiteral("20240709"), j, m, d);
    EXPECT_EQ(j * 10000 + m * 100 + d, 20240709);
    const TDateTime moment = EncodeDate(2024, 7, 9) + (13 * 3600 + 5 * 60 + 7 + 0.456) / 86400.0;
    // The last two digits are hundredths, cut off and not rounded: .456 of a second gives 45,
    // where rounding would give 46.
    EXPECT_EQ(DateTimeToStUFDate(true, moment), QStringLiteral("2024070913050745"));
    EXPECT_EQ(DateTimeToStUFDate(false, moment), QStringLiteral("20240709"));
}
