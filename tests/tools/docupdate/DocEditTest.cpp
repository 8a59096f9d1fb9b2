// Finding and replacing text in letters without a word processor: RTF matched on its text
// across control words and groups, Word document text across runs, and plain text files
// kept in their encoding.
#include "common/Win1252.h"
#include "platform/uLibreOffice.h"
#include "tests/support/TestSupport.h"
#include "tools/docupdate/uDocEdit.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace jovdocupdate;

namespace {

struct RtfCase {
    const char* Name;
    const char* Rtf;
    const char* Find;
    const char* With;
    bool All;
    const char* Expected;
    int Count;
};

class RtfReplace : public ::testing::TestWithParam<RtfCase> {};

TEST_P(RtfReplace, MatchesTheTextAndKeepsTheStructure)
{
    const RtfCase& c = GetParam();
    int count = -1;
    const QByteArray out =
        ReplaceInRtf(QByteArray(c.Rtf), QString::fromUtf8(c.Find), QString::fromUtf8(c.With), c.All, count);
    EXPECT_EQ(out.toStdString(), std::string(c.Expected));
    EXPECT_EQ(count, c.Count);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfReplace,
    ::testing::Values(
        RtfCase{"AcrossAGroup", "{\\rtf1 Geachte {\\b heer} Jansen}", "heer Jan", "mevrouw Pie", true,
                "{\\rtf1 Geachte {\\b mevrouw Pie}sen}", 1},
        RtfCase{"AcrossControlWords", "{\\rtf1 de ver\\i gun\\i0 ning}", "vergunning", "ontheffing", true,
                "{\\rtf1 de ontheffing\\i \\i0 }", 1},
        RtfCase{"EveryOccurrenceCaseKept", "{\\rtf1 Heer heer heer}", "heer", "mevrouw", true,
                "{\\rtf1 Heer mevrouw mevrouw}", 2},
        RtfCase{"FirstOnly", "{\\rtf1 heer heer}", "heer", "mevrouw", false, "{\\rtf1 mevrouw heer}", 1},
        RtfCase{"FontTableNotMatched", "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\*\\generator Arial;}Arial}",
                "Arial", "Verdana", true, "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\*\\generator Arial;}Verdana}",
                1},
        RtfCase{"HexEscapeMatched", "{\\rtf1 caf\\'e9 open}", "café", "bar", true, "{\\rtf1 bar open}", 1},
        RtfCase{"UnicodeWithFallback", "{\\rtf1 \\u8364?uro}", "€u", "EU", true, "{\\rtf1 EUro}", 1},
        RtfCase{"ReplacementEscaped", "{\\rtf1 X}", "X", "a{b}\\c é", true, "{\\rtf1 a\\{b\\}\\\\c \\u233?}",
                1},
        RtfCase{"ReplacementAfterOpenWord", "{\\rtf1 \\b\\'e9t}", "é", "x", true, "{\\rtf1 \\b xt}", 1},
        RtfCase{"RemovalLeavesWordDelimited", "{\\rtf1 \\b\\'e9t}", "é", "", true, "{\\rtf1 \\b t}", 1},
        // The fallback of \u9 is the control word \c: a letter written after it is delimited.
        RtfCase{"AfterUnicodeFallbackWord", "{\\rtf1 1 \\u9\\c%e}", "%", "f", true, "{\\rtf1 1 \\u9\\c fe}",
                1},
        RtfCase{"AfterEmptyBinaryWord", "{\\rtf1 \\bin0e}", "e", " ", true, "{\\rtf1 \\bin0  }", 1},
        RtfCase{"NoMatchUnchanged", "{\\rtf1 {\\b he}er}", "Heer", "x", true, "{\\rtf1 {\\b he}er}", 0}),
    [](const ::testing::TestParamInfo<RtfCase>& info) { return std::string(info.param.Name); });

TEST(RtfReplaceErrors, UnbalancedGroupsAreRefused)
{
    int count = 0;
    EXPECT_THROW(ReplaceInRtf("{\\rtf1 tekst", QStringLiteral("t"), QStringLiteral("x"), true, count),
                 EDocReadError);
    EXPECT_THROW(ReplaceInRtf("{\\rtf1 t}}", QStringLiteral("t"), QStringLiteral("x"), true, count),
                 EDocReadError);
    // Each replaced character would carry 577 million fallbacks.
    EXPECT_THROW(
        ReplaceInRtf("{\\rtf1\\uc577777777 t}", QStringLiteral("t"), QStringLiteral("\u00e9"), true, count),
        EDocReadError);
    EXPECT_EQ(ReplaceInRtf("{\\rtf1\\uc2 t}", QStringLiteral("t"), QStringLiteral("\u00e9"), true, count),
              QByteArray("{\\rtf1\\uc2 \\u233??}"));
}

QByteArray Document(const QString& body)
{
    return (QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                "<w:body>") +
            body + QStringLiteral("</w:body></w:document>"))
        .toUtf8();
}

TEST(DocumentXmlReplace, AcrossTheRunsOfAParagraphOnly)
{
    const QByteArray xml = Document(QStringLiteral(
        "<w:p><w:r><w:t>Gea</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>chte heer</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>Gea</w:t></w:r></w:p><w:p><w:r><w:t>chte</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>Gea</w:t><w:tab/><w:t>chte</w:t></w:r></w:p>"));
    int count = 0;
    const QString out = QString::fromUtf8(
        ReplaceInDocumentXml(xml, QStringLiteral("Geachte"), QStringLiteral("Beste"), true, count));
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(out.contains(QStringLiteral("<w:t>Beste</w:t></w:r><w:r><w:rPr><w:b/></w:rPr>"
                                            "<w:t xml:space=\"preserve\"> heer</w:t>")))
        << out.toStdString();
    // Not across paragraphs, nor across a tab.
    EXPECT_TRUE(
        out.contains(QStringLiteral("<w:p><w:r><w:t>Gea</w:t></w:r></w:p><w:p><w:r><w:t>chte</w:t>")));
    EXPECT_TRUE(out.contains(QStringLiteral("<w:t>Gea</w:t><w:tab/><w:t>chte</w:t>")));
}

TEST(DocumentXmlReplace, MalformedXmlIsAReadError)
{
    int count = 0;
    EXPECT_THROW(ReplaceInDocumentXml("<w:document><w:body>", QStringLiteral("a"), QString(), true, count),
                 EDocReadError);
}

TEST(TextDocument, KeepsItsEncoding)
{
    QTemporaryDir dir;
    const QString ansi = dir.filePath(QStringLiteral("brief.txt"));
    const QString utf8 = dir.filePath(QStringLiteral("memo.txt"));
    ASSERT_TRUE(testsupport::WriteFileBytes(ansi, Win1252Encode(QStringLiteral("Geachte heer, café"))));
    ASSERT_TRUE(testsupport::WriteFileBytes(utf8, QByteArray("\xEF\xBB\xBF") +
                                                      QStringLiteral("Geachte heer, café").toUtf8()));
    const TLibreOffice office;
    EXPECT_EQ(EditDocument(ansi, QStringLiteral("heer"), QStringLiteral("mevrouw"), true, office), 1);
    EXPECT_EQ(EditDocument(utf8, QStringLiteral("café"), QStringLiteral("thé"), true, office), 1);
    EXPECT_EQ(testsupport::ReadFileBytes(ansi), Win1252Encode(QStringLiteral("Geachte mevrouw, café")));
    EXPECT_EQ(testsupport::ReadFileBytes(utf8),
              QByteArray("\xEF\xBB\xBF") + QStringLiteral("Geachte heer, thé").toUtf8());
}

} // namespace
