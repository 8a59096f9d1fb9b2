// The permit system's own helpers: texts, postcodes, names and street lines as
// tables; the log file, copies and Base64 on real files.
#include "common/uYolUtil.h"

#include "common/Clock.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

TEST(YolUtilTexts, DoubleAmpersandsAndCaptionEnds)
{
    EXPECT_EQ(DoubleAmpersands("A&B&"), "A&&B&&");
    EXPECT_EQ(DoubleAmpersands("&"), "&&");
    EXPECT_EQ(DoubleAmpersands("geen"), "geen");

    struct Case {
        const char* In;
        const char* Out;
    };
    // At most one character goes from each end, so "::a::" keeps a colon on both sides. A text of
    // one character simply becomes empty.
    for (const Case& c : {Case{":", ""}, Case{"&Naam:", "Naam"}, Case{"::a::", ":a:"}, Case{"&&", ""},
                          Case{"Naam", "Naam"}, Case{"", ""}}) {
        QString s = c.In;
        StripColonAmpEnds(s);
        EXPECT_EQ(s, c.Out) << c.In;
    }

    QString s = "abc";
    // A quote is added only on a side that lacks it: "abc with an opening quote gets just the
    // closing one. An empty text stays empty and does not become a pair of quotes.
    EncloseInChar(s, '"');
    EXPECT_EQ(s, "\"abc\"");
    s = "\"abc";
    EncloseInChar(s, '"');
    EXPECT_EQ(s, "\"abc\"");
    s.clear();
    EncloseInChar(s, '"');
    EXPECT_EQ(s, "");
}

// Trailing zeros and a bare point are dropped, so 100 stays "100". The value 0.125 is exact in
// binary and thus a true tie, which goes up to 0.13.
TEST(YolUtilTexts, FloatToDotStrKeepsAtMostTwoDecimals)
{
    struct Case {
        double In;
        const char* Out;
    };
    for (const Case& c : {Case{0, "0"}, Case{12.5, "12.5"}, Case{100, "100"}, Case{0.125, "0.13"},
                          Case{-3.25, "-3.25"}, Case{123456789.126, "123456789.13"}})
        EXPECT_EQ(FloatToDotStr(c.In), c.Out) << c.In;
}

TEST(YolUtilPostcode, LenientAndStrict)
{
    struct Case {
        const char* In;
        bool WithSpace;
        const char* Cijfers;
        const char* Letters;
        const char* Postcode;
    };
    // The lenient form takes four digits, at most one space and up to two letters, and ignores
    // what follows: "12345 abc" gives 1234 and AB. Two spaces, or letters in front, empty all
    // three results. Without letters no space is added, even when one is asked for.
    for (const Case& c :
         {Case{"1234 ab", false, "1234", "AB", "1234AB"}, Case{"1234 ab", true, "1234", "AB", "1234 AB"},
          Case{"12345 abc", false, "1234", "AB", "1234AB"}, Case{" 1234AB ", true, "1234", "AB", "1234 AB"},
          Case{"1234", true, "1234", "", "1234"}, Case{"", true, "", "", ""},
          Case{"ab 1234", true, "", "", ""}, Case{"1234  AB", false, "", "", ""}}) {
        // The results start as "x", so one that the call leaves untouched is noticed.
        QString cijfers = "x", letters = "x", postcode = "x";
        NormalizePostcodeString(c.In, cijfers, letters, postcode, c.WithSpace, false);
        EXPECT_EQ(cijfers, c.Cijfers) << c.In;
        EXPECT_EQ(letters, c.Letters) << c.In;
        EXPECT_EQ(postcode, c.Postcode) << c.In;
    }

    QString cijfers, letters, postcode;
    // Strict checking still accepts lower case and a missing space, and normalises both.
    NormalizePostcodeString("1234ab", cijfers, letters, postcode, true, true);
    EXPECT_EQ(postcode, "1234 AB");
    for (const char* bad : {"123 AB", "12345 AB", "1234 A", ""}) {
        try {
            // The call above left "1234 AB" in postcode, so finding it empty afterwards shows that
            // a refused input clears the old result before raising.
            NormalizePostcodeString(bad, cijfers, letters, postcode, false, true);
            ADD_FAILURE() << bad;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(),
                      QString("NormalizePostcodeString: input is geen geldige postcode (%1)").arg(bad));
            EXPECT_TRUE(postcode.isEmpty());
        }
    }
}

TEST(YolUtilNames, GenderNameUseAndSalutation)
{
    EXPECT_EQ(GeslachtToIndex("M"), 1);
    EXPECT_EQ(GeslachtToIndex("V"), 2);
    EXPECT_EQ(GeslachtToIndex("O"), 0);
    // The codes are compared by exact case, so a small m counts as unknown and gives 0.
    EXPECT_EQ(GeslachtToIndex("m"), 0);
    EXPECT_EQ(IndexToGeslacht(1), "M");
    EXPECT_EQ(IndexToGeslacht(2), "V");
    EXPECT_EQ(IndexToGeslacht(0), "O");
    // An index outside the known ones gives "O" too.
    EXPECT_EQ(IndexToGeslacht(-1), "O");

    struct Use {
        const char* Code;
        const char* Achternaam;
        const char* Voorvoegsel;
    };
    // E or an empty code takes the own name, P the partner's, N own then partner, V partner then
    // own. The prefix of the leading name is returned separately while the second one stays
    // inside: N gives "S1-p2 S2" with prefix p1. An unknown code empties both results.
    for (const Use& u : {Use{"", "S1", "p1"}, Use{"E", "S1", "p1"}, Use{"P", "S2", "p2"},
                         Use{"N", "S1-p2 S2", "p1"}, Use{"V", "S2-p1 S1", "p2"}, Use{"X", "", ""}}) {
        QString achternaam = "x", voorvoegsel = "x";
        ApplyNaamgebruik("S1", "p1", "S2", "p2", u.Code, achternaam, voorvoegsel);
        EXPECT_EQ(achternaam, u.Achternaam) << u.Code;
        EXPECT_EQ(voorvoegsel, u.Voorvoegsel) << u.Code;
    }
    QString achternaam, voorvoegsel;
    // Without a prefix no space may remain after the hyphen.
    ApplyNaamgebruik("Jansen", "", "Berg", "", "N", achternaam, voorvoegsel);
    EXPECT_EQ(achternaam, "Jansen-Berg");

    struct Aanhef {
        const char* Part1;
        const char* Part2;
        const char* Geslacht;
        const char* Briefhoofd;
        const char* Aanhef;
    };
    // For M the letterhead starts with "de" and the salutation leaves it out; for V both are the
    // same. An empty gender gives both forms with a slash. Spaces around the first part are
    // trimmed, so " van " causes no double space.
    for (const Aanhef& a :
         {Aanhef{"", "Jansen", "M", "de heer Jansen", "heer Jansen"},
          Aanhef{"de", "Vries", "V", "mevrouw de Vries", "mevrouw de Vries"},
          Aanhef{" van ", "Dijk", "", "de heer/mevrouw van Dijk", "heer/mevrouw van Dijk"}}) {
        QString briefhoofd, aanhef;
        MakeAanhef(a.Part1, a.Part2, a.Geslacht, briefhoofd, aanhef);
        EXPECT_EQ(briefhoofd, a.Briefhoofd) << a.Part2;
        EXPECT_EQ(aanhef, a.Aanhef) << a.Part2;
    }

    EXPECT_EQ(MakeFullName("J.", "van", "Dijk", ""), "J. van Dijk");
    // A first name in the last argument takes the place of the initials, and an empty prefix
    // leaves no extra space.
    EXPECT_EQ(MakeFullName("J.", "", "Dijk", "Jan"), "Jan Dijk");
    EXPECT_EQ(MakeFullName("", "", "Dijk", ""), "Dijk");
}

TEST(YolUtilAddress, JoinWithCommas)
{
    // B and C belong together and are joined with a space; the other parts are separated by a
    // comma and a space. Empty parts leave no separator behind.
    struct Case {
        const char* A;
        const char* B;
        const char* C;
        const char* D;
        const char* E;
        const char* Out;
    };
    for (const Case& c :
         {Case{"1234 AB", "12", "a", "Dorpsstraat", "Ons Dorp", "1234 AB, 12 a, Dorpsstraat, Ons Dorp"},
          Case{"1234 AB", "", "", "Dorpsstraat", "Ons Dorp", "1234 AB, Dorpsstraat, Ons Dorp"},
          Case{"", "12", "", "Dorpsstraat", "", "12, Dorpsstraat"},
          Case{"", "", "", "", "Ons Dorp", "Ons Dorp"}, Case{"1234 AB", "12", "", "", "", "1234 AB, 12"},
          Case{"", "", "", "", "", ""},
          // Characters up to "," at the ends go too.
          Case{"1234 AB", "", "", "Dorpsstraat,", "", "1234 AB, Dorpsstraat"}})
        EXPECT_EQ(JoinWithCommas(c.A, c.B, c.C, c.D, c.E), c.Out) << c.Out;
}

// A number of 0 or below is left out. The whole line is held to 60 characters before quotes are
// doubled: the street is cut to 49, " 123456 " adds 8, and 3 remain for the addition, so
// "toevoeging" becomes "toe".
TEST(YolUtilAddress, MakeStraat)
{
    struct Case {
        QString Straat;
        int Nummer;
        const char* Toevoeging;
        bool ForSQL;
        QString Out;
    };
    // This text has 57 characters. The street is cut to 49 even with no number or addition behind
    // it, so the quote near its end falls away.
    const QString long60 = QString(55, 'x') + "'s";
    for (const Case& c :
         {Case{"Dorpsstraat", 0, "", false, "Dorpsstraat"},
          Case{"Dorpsstraat", 12, "a", false, "Dorpsstraat 12 a"},
          Case{"Dorpsstraat", -1, "bis", false, "Dorpsstraat bis"},
          Case{"Dorpsstraat", 12, "", false, "Dorpsstraat 12"},
          Case{"'s-Gravenweg", 3, "", true, "''s-Gravenweg 3"},
          Case{QString(60, 's'), 123456, "toevoeging", false, QString(49, 's') + " 123456 toe"}})
        EXPECT_EQ(MakeStraat(c.Straat, c.Nummer, c.Toevoeging, c.ForSQL), c.Out) << c.Out.toStdString();
    EXPECT_EQ(MakeStraat(long60, 0, "", false).size(), 49);
    // The cut comes before the quotes are doubled, so no quote is left alone.
    const QString full = QString(49, 'a');
    // 49 characters and " 1234567 " make 58, which leaves room for two of the three quotes.
    // Doubling those for SQL gives the four expected here.
    EXPECT_EQ(MakeStraat(full, 1234567, "'''", true), full + " 1234567 ''''");
}

namespace {

// Gives each test a temporary folder of its own, removed together with the fixture object.
class YolUtilFiles : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with an invalid
    // path.
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
    // The clock is shared by the whole program; without this reset a fixed time would carry over
    // into later tests.
    void TearDown() override { SetClock(nullptr); }
    QString P(const QString& name) const { return FDir.filePath(name); }
    QTemporaryDir FDir;
};

} // namespace

TEST_F(YolUtilFiles, CheckLogFileMovesTheOldLogAside)
{
    // The name of the moved log holds the time to the second, so the clock has to stand still for
    // the test to know it.
    SetClock(std::make_shared<TFixedClock>(EncodeDateTime(2026, 12, 14, 18, 48, 22, 0)));
    const QString folder = P("logs/jovik");
    // Neither folder exists yet, so this call has to create the whole path as well as the log.
    CheckLogFile(folder, "jovlog.txt");
    EXPECT_EQ(ReadFileBytes(folder + "/jovlog.txt"), QByteArray());
    ASSERT_TRUE(WriteFileBytes(folder + "/jovlog.txt", "oude regels\r\n"));
    // Now the log has content, so it is renamed with the time placed before the extension, and an
    // empty log takes its place.
    CheckLogFile(folder, "jovlog.txt");
    EXPECT_EQ(ReadFileBytes(folder + "/jovlog 2026.12.14 18-48-22.txt"), "oude regels\r\n");
    EXPECT_TRUE(QFileInfo(folder + "/jovlog.txt").isFile());
    EXPECT_EQ(QFileInfo(folder + "/jovlog.txt").size(), 0);
}

TEST_F(YolUtilFiles, CheckLogFileRaisesWithTheFolderOrFile)
{
    ASSERT_TRUE(WriteFileBytes(P("bestand"), "x"));
    try {
        // A regular file stands where a folder is needed, so the path cannot be made, whatever
        // rights the user has.
        CheckLogFile(P("bestand/sub"), "jovlog.txt");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "uYolUtil.CheckLogFile: Kan pad niet maken: " + P("bestand/sub"));
        // The underlying error is kept as the inner exception, so the cause is not lost behind the
        // Dutch text.
        EXPECT_NE(e.InnerException(), nullptr);
    }
    // The rotated name is taken by a folder, so the rename fails.
    SetClock(std::make_shared<TFixedClock>(EncodeDateTime(2026, 1, 2, 3, 4, 5, 0)));
    ASSERT_TRUE(WriteFileBytes(P("app.log"), "x"));
    // This name follows from the fixed time above, with leading zeros: 3:04:05 becomes 03-04-05.
    // The two must be changed together.
    ASSERT_TRUE(QDir().mkpath(P("app 2026.01.02 03-04-05.log/bezet")));
    try {
        CheckLogFile(FDir.path(), "app.log");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "uYolUtil.CheckLogFile: Kan bestand niet hernoemen: " + P("app.log"));
    }
}

TEST_F(YolUtilFiles, CopyWithDutchErrorTexts)
{
    QString error;
    EXPECT_FALSE(CopyFileWithErrorText(P("geen.txt"), P("doel.txt"), error));
    EXPECT_EQ(error, "Bronbestand niet gevonden (" + P("geen.txt") + ")");

    ASSERT_TRUE(WriteFileBytes(P("bron.txt"), "nieuw"));
    ASSERT_TRUE(WriteFileBytes(P("doel.txt"), "oud"));
    EXPECT_TRUE(CopyFileWithErrorText(P("bron.txt"), P("doel.txt"), error));
    // The error text still held the message of the failed call, so success must empty it.
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(ReadFileBytes(P("doel.txt")), "nieuw");

    // A copy onto itself leaves the file alone.
    EXPECT_FALSE(CopyFileWithErrorText(P("bron.txt"), FDir.path() + "/./bron.txt", error));
    // The two paths differ as text but lead to the same file, so comparing them as strings would
    // not be enough. The message shows both as they were passed in.
    EXPECT_EQ(error, "Kan bestand '" + P("bron.txt") + "' niet kopieren naar '" + FDir.path() +
                         "/./bron.txt', zij zijn namelijk gelijk");
    EXPECT_EQ(ReadFileBytes(P("bron.txt")), "nieuw");

    // The target folder is not created; the copy fails with a general text about paths and write
    // protection.
    EXPECT_FALSE(CopyFileWithErrorText(P("bron.txt"), P("geen/map/doel.txt"), error));
    EXPECT_EQ(error, "Kan bestand '" + P("bron.txt") + "' niet kopieren naar '" + P("geen/map/doel.txt") +
                         ", controleer de paden, en of het doelbestand niet 'readonly' is");

    // A Dest in a folder without write rights cannot be removed (root may still do it).
    ASSERT_TRUE(QDir().mkpath(P("vast")));
    ASSERT_TRUE(WriteFileBytes(P("vast/doel.txt"), "oud"));
    // Removing a file needs write permission on its folder, not on the file, so the folder is what
    // gets locked.
    chmod(P("vast").toLocal8Bit().constData(), 0555);
    // Tries the removal directly: if it works, as it does for root, the file is gone and the
    // checks below would have nothing to test.
    if (!QFile::remove(P("vast/doel.txt"))) {
        EXPECT_FALSE(CopyFileWithErrorText(P("bron.txt"), P("vast/doel.txt"), error));
        EXPECT_EQ(error, "Kan bestand '" + P("vast/doel.txt") + "' niet vegen, wellicht is het in gebruik.");
        EXPECT_EQ(ReadFileBytes(P("vast/doel.txt")), "oud");
        // Moving the file aside fails as well, since a rename changes the same locked folder.
        EXPECT_FALSE(DeleteFileOrMoveAside(P("vast/doel.txt"), true));
    }
    // The rights are given back so that the temporary folder can be cleaned up.
    chmod(P("vast").toLocal8Bit().constData(), 0755);
}

TEST_F(YolUtilFiles, DeleteOrMoveAsideAndBase64)
{
    // A file that is not there counts as deleted.
    EXPECT_TRUE(DeleteFileOrMoveAside(P("geen.txt"), true));
    ASSERT_TRUE(WriteFileBytes(P("a.txt"), "x"));
    EXPECT_TRUE(DeleteFileOrMoveAside(P("a.txt"), false));
    EXPECT_FALSE(QFileInfo::exists(P("a.txt")));

    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    // All 256 byte values repeated 200 times make 51200 bytes, long enough for an encoder that
    // wraps its lines to show a line break.
    bytes = bytes.repeated(200);
    ASSERT_TRUE(WriteFileBytes(P("doc.pdf"), bytes));
    const QString base64 = FileToBase64(P("doc.pdf"));
    EXPECT_FALSE(base64.contains('\n'));
    // Without the abort option Qt skips characters that are not Base64, and a damaged text could
    // still pass.
    EXPECT_EQ(QByteArray::fromBase64(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors), bytes);
    ASSERT_TRUE(WriteFileBytes(P("leeg"), ""));
    // An empty file is valid and gives an empty text; only a missing one raises.
    EXPECT_EQ(FileToBase64(P("leeg")), "");
    EXPECT_THROW(FileToBase64(P("geen.pdf")), EFileError);
}
