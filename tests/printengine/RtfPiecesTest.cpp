// The RTF routines of inserted pieces on their own: the normal style's font, renumbering
// that leaves longer font numbers alone, the body part of a file, the prefix trim and the
// insertion into an open group.
#include "printengine/uRtfFont.h"
#include "printengine/uTekstproductie.h"

#include <gtest/gtest.h>

namespace {

TEST(PrintRtfFont, NormalFontOfTheStyleSheet)
{
    struct Case {
        const char* Rtf;
        int Font;
    } cases[] = {
        {"{\\rtf1{\\stylesheet{\\s0\\f2\\fs20 Normal;}{\\s1\\f3 heading 1;}}\\pard x}", 2},
        {"{\\rtf1{\\stylesheet{\\s1\\f3 heading 1;}{\\s0\\f12 Normal;}}\\pard x}", 12},
        {"{\\rtf1{\\stylesheet{\\s0\\fs20 Normal;}}\\pard x}", -1},                // no font
        {"{\\rtf1{\\stylesheet{\\s0\\f1\\f2 Normal;}}\\pard x}", -1},              // two fonts
        {"{\\rtf1{\\stylesheet{\\s1\\f3 heading 1;}}{\\f4 Normal;}\\pard x}", -1}, // outside the sheet
        {"{\\rtf1\\pard Normal; \\f2 x}", -1},                                     // no style sheet
    };
    for (const Case& c : cases)
        EXPECT_EQ(TRtfFont::GetNormalFont(QString::fromLatin1(c.Rtf)), c.Font) << c.Rtf;
}

TEST(PrintRtfFont, RenumberingLeavesLongerNumbersAlone)
{
    EXPECT_EQ(TRtfFont::ChangeFontnumber("{\\f2 a}{\\f20 b}\\f2\\fs2 c\\f21 d\\f2", 2, 0),
              "{\\f0 a}{\\f20 b}\\f0\\fs2 c\\f21 d\\f2"); // the last one has no character after it
    EXPECT_EQ(TRtfFont::ChangeFontnumber("{\\f2 a}", 2, 15), "{\\f15 a}");
    EXPECT_EQ(TRtfFont::ChangeFontnumber("{\\f2 a}", -1, 0), "{\\f2 a}");
}

TEST(PrintRtfPieces, BodyPartOfAFile)
{
    const QString rtf =
        QStringLiteral("{\\rtf1{\\fonttbl{\\f0 A;}}{\\stylesheet{\\s0\\f0 Normal;}}\\pard tekst\\par }");
    EXPECT_EQ(GetTekstPartFromRtf(rtf), "\\pard tekst\\par ");
    // "\pard" inside a deeper group does not start the body; escaped braces are text
    EXPECT_EQ(GetTekstPartFromRtf(QStringLiteral("{\\rtf1{\\info{\\pard x}}\\{\\pard a\\}b}")),
              "\\pard a\\}b");
    EXPECT_EQ(GetTekstPartFromRtf(QStringLiteral("{\\rtf1{\\fonttbl}}")), "");
    EXPECT_EQ(GetTekstPartFromRtf(QString()), "");
    // trimmed from a position: the codes up to the text go, the brace balance stays
    const QString t = QStringLiteral("{\\rtf1\\pard {\\b\\i Tekst} rest}");
    EXPECT_EQ(GetTekstPartFromRtf(t, t.indexOf(u'{', 2)), "\\pard {Tekst} rest");
}

TEST(PrintRtfPieces, PrefixTrim)
{
    EXPECT_EQ(RemoveRtfPrefix("AB{\\b\\f1 Tekst}", 2), "AB{Tekst}");
    EXPECT_EQ(RemoveRtfPrefix("AB}\\b Tekst", 2), "AB}Tekst");
    EXPECT_EQ(RemoveRtfPrefix("AB\\b Tekst", 2), "ABTekst");
    // a blank followed by a control word is still code; "\\" is text
    EXPECT_EQ(RemoveRtfPrefix("X\\b \\i Tekst", 1), "XTekst");
    EXPECT_EQ(RemoveRtfPrefix("X\\b \\\\pad", 1), "X\\\\pad");
}

TEST(PrintRtfPieces, InsertionIntoAGroup)
{
    // a closing brace comes first: inserted as it stands
    EXPECT_EQ(InsertWithRTFCode("P", "{\\b a}XY", 6), "{\\b a}PXY");
    // a group opened with "{/": closed before the piece and opened again after it
    EXPECT_EQ(InsertWithRTFCode("P", "{/b a b}", 6), "{/b a }P{/b b}");
    // a group opened with "{\" is not such a group
    EXPECT_EQ(InsertWithRTFCode("P", "{\\b ab}", 5), "{\\b aPb}");
    EXPECT_EQ(CheckAccolades("{{\\{}\\}\\\\}"), 0);
    EXPECT_EQ(CheckAccolades("{\\b {x}"), 1);
}

TEST(PrintRtfPieces, ValuesInRtfsSafeForm)
{
    EXPECT_EQ(RtfValue("a\\b{c}<d>\n\u00e9\u20ac\u03a9"),
              "a\\\\b\\{c\\}\\'3cd\\'3e\\par \u00e9\u20ac\\u937?");
    EXPECT_EQ(RtfValue(QString::fromUtf16(u"\U0001F600")), "\\u-10179?\\u-8704?");
}

TEST(PrintRtfPieces, BrokenLinesAreJoined)
{
    QStringList lines{"{\\rtf1", "\\pard de <subject.", "naam> en", "{\\b x}", "regel\\par", "volgende", "",
                      "na leeg", QString(128, u'x')};
    JoinBrokenLines(lines);
    EXPECT_EQ(lines, (QStringList{"{\\rtf1", "\\pard de <subject.naam> en", "{\\b x}regel\\par", "volgende",
                                  "na leeg", QString(128, u'x')}));
}

} // namespace
