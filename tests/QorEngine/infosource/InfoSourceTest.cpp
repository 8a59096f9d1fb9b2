// Information sources: loading a model's links, the run list of a screen, date tokens in link
// parameters, the binary and XML files, and which links are handed to the desktop.
#include "tests/QorEngine/CaseFixture.h"
#include "tests/QorEngine/InterviewHost.h"

#include "QorEngine/infosource/dmQorInfoSource.h"
#include "QorEngine/infosource/uQorInfoSource.h"
#include "QorEngine/model/uEngineStream.h"
#include "common/Clock.h"
#include "common/UserInteraction.h"
#include "common/uQorXml.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Both GUIDs are in upper case with braces, the form a generated group GUID also has. GroupB
// contains letters, so looking it up in lower case really tests that case is ignored.
const QString GroupA = QStringLiteral("{0A7C1E52-9D3B-4F0E-8C11-2B6A7D9E4F01}");
const QString GroupB = QStringLiteral("{5D2F8B90-1A4C-4E7D-9B33-6C0E2A8F7D12}");

// The ASSERT macros return from this helper only, so after a failure the calling test carries on
// with a missing or short file. Opening with WriteOnly truncates, which lets a test write the same
// name again in a loop.
void WriteBytes(const QString& FileName, const QByteArray& Data)
{
    // The destructor closes and flushes the file on return, so the caller can load it straight
    // away.
    QFile f(FileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(Data), Data.size());
}

// An information-source file in the documented layout, written value by value.
QByteArray FileInLayout(const QString& TechnicalVersion)
{
    // The order of the writes is the format: values carry no names, so the reader must ask for
    // them in exactly this order. Only the technical version varies, which lets a test make a file
    // that is refused for its version and nothing else.
    TEngineWriter w;
    w.WriteSectionStart(TechnicalVersion);
    w.WriteString(QStringLiteral("bouwvergunning"));
    w.WriteFloat(2.5);
    w.WriteListBegin(); // sources
    // Each list starts with its count. A source then follows directly with its four values,
    // without a list of its own.
    w.WriteInteger(1);
    w.WriteString(QStringLiteral("Wetten"));
    w.WriteFloat(1.25);
    w.WriteInteger(stInternet);
    w.WriteString(QStringLiteral("https://wetten.example.nl"));
    w.WriteListEnd();
    w.WriteListBegin(); // groups
    w.WriteInteger(1);
    // Unlike a source, each group and each link sits in its own list. The three list ends further
    // down close the link, the group and the list of groups, in that order.
    w.WriteListBegin();
    w.WriteString(GroupA);
    w.WriteString(QStringLiteral("Aanvraag"));
    w.WriteString(QStringLiteral("Wetten"));
    w.WriteInteger(1);
    w.WriteListBegin();
    w.WriteString(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    w.WriteString(QStringLiteral("https://wetten.example.nl/bouw"));
    w.WriteString(QStringLiteral("Bouwbesluit"));
    w.WriteInteger(iltExpert);
    w.WriteString(QStringLiteral("Wetten"));
    w.WriteString(QStringLiteral("param"));
    // Differs from the stInternet of the source above, so a reader that mixed up the two source
    // types would be noticed.
    w.WriteInteger(stCDRom);
    w.WriteListEnd();
    w.WriteListEnd();
    w.WriteListEnd();
    w.WriteListBegin(); // extra entries, read and ignored
    w.WriteInteger(1);
    w.WriteString(QStringLiteral("later"));
    w.WriteInteger(7);
    w.WriteListEnd();
    return w.Buffer();
}

// Flattens all groups and links into one string, so that two sources can be compared with a single
// EXPECT_EQ and a failure shows the differing value. Order counts too: the same groups in another
// order give another text.
QString ReadFileLinks(const TQorInformationSource& Source)
{
    QString text;
    const TQorInformationSource& s = Source;
    for (int i = 0; i < s.ISGroupCount(); ++i) {
        const TISGroup* g = s.GetISGroup(i);
        text += QStringLiteral("[%1|%2|%3]").arg(g->GUID(), g->Text(), g->SourceName());
        for (int j = 0; j < g->ISLinkCount(); ++j) {
            const TISLink* l = g->GetISLink(j);
            // The arg calls fill the lowest free places in turn: three texts, the link type as %4,
            // two texts, the source type as %7. Test texts must not hold a percent sign with a
            // digit, because a later arg call would fill it in.
            text += QStringLiteral("(%1|%2|%3|%4|%5|%6|%7)")
                        .arg(l->GUID(), l->LinkParameter(), l->Description())
                        .arg(int(l->LinkType()))
                        .arg(l->SourceName(), l->SourceParameter())
                        .arg(int(l->SourceType()));
        }
    }
    return text;
}

// Each test gets its own fixture, hence an empty temporary folder that is removed afterwards and a
// message list that starts empty. Tests can therefore reuse file names and count messages from
// zero.
class InfoSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here makes the framework skip the test body, so no test writes to a
        // folder that does not exist.
        ASSERT_TRUE(Dir.isValid());
        SetUserInteraction(UI);
    }
    // Uninstalls the fixture's object, so that it does not stay in use after the test that owns
    // it.
    void TearDown() override { SetUserInteraction(nullptr); }

    // Dir.path() has no slash at its end, so one is added here. SetDirectory is given the folder
    // with its slash in the tests, as the file name is put right behind it.
    QString Path(const QString& Name) const { return Dir.path() + u'/' + Name; }

    // A source with two groups of links, the way an editor would make it.
    void Fill(TQorInformationSource& S)
    {
        S.SetModelName(QStringLiteral("kapvergunning"));
        // 0.1 has no exact binary form, so it only reads back equal if neither the 80-bit float
        // nor the XML text loses a bit.
        S.SetVersion(0.1);
        // A very large, a negative and a zero value. Tests rely on this order: index 1, which is
        // source[2] in XPath, has version -2.5.
        for (double v : {1e300, -2.5, 0.0}) {
            TISSource* src = S.AddISSource();
            src->Description = QStringLiteral("bron %1").arg(v);
            src->Version = v;
            src->SourceType = stCDRom;
            src->SourceParameters = QStringLiteral("D:/naslag");
        }
        TISGroup* a = S.AddISGroup(GroupA);
        // The euro sign lies outside Latin-1, so a writer that stored one byte per character would
        // lose it.
        a->SetText(QStringLiteral("Bomen ëö €"));
        a->SetSourceName(QStringLiteral("gemeente"));
        TISLink* l = a->AddISLink(QString());
        // The ampersand and the angle brackets must be escaped in the XML form and come back as
        // plain characters.
        l->SetLinkParameter(QStringLiteral("https://example.nl/?a=1&b=<2>"));
        // A text of spaces only, which an XML reader may easily drop as layout. The round trip
        // must keep both spaces.
        l->SetDescription(QStringLiteral("  "));
        l->SetLinkType(iltUser);
        l->SetSourceType(stInternetEmbedded);
        l->SetSourceName(QStringLiteral("web"));
        l->SetSourceParameter(QStringLiteral("p"));
        // Link type, source name and source parameter are left unset here, so the default values
        // go through the files as well.
        TISLink* t = a->AddISLink(QString());
        // An XML parser turns a plain CR LF into a single LF, so the carriage return only survives
        // if the writer escapes it.
        t->SetLinkParameter(QStringLiteral("regel 1\r\nregel 2"));
        t->SetDescription(QStringLiteral("Uitleg"));
        t->SetSourceType(stFreeText);
        // A group without links covers a link count of zero in both file forms.
        S.AddISGroup(GroupB)->SetText(QStringLiteral("Leeg"));
    }

    QTemporaryDir Dir;
    std::shared_ptr<THeadlessUserInteraction> UI = std::make_shared<THeadlessUserInteraction>();
};

} // namespace

// --- the 80-bit floats of the file --------------------------------------------------

TEST(ExtendedFloatTest, KnownBytePatterns)
{
    // The bytes run from low to high: eight of mantissa with its leading one written out, then two
    // of sign and exponent with a bias of 16383. So 1.0 ends in ff3f, which is 0x3fff, and -2.0 in
    // 00c0, which is 0xc000: the sign bit plus exponent 1. The smallest subnormal has 0x3bcd, or
    // 15309, which is 16383 - 1074; it is an ordinary normalised number in 80 bits.
    struct Case {
        double Value;
        const char* Bytes;
    } cases[] = {
        {1.0, "0000000000000080ff3f"},
        {0.0, "00000000000000000000"},
        {-2.0, "000000000000008000c0"},
        {0.1, "00d0ccccccccccccfb3f"},
        {INFINITY, "0000000000000080ff7f"},
        {std::ldexp(1.0, -1074), "0000000000000080cd3b"}, // the smallest subnormal double
    };
    for (const Case& c : cases) {
        unsigned char out[10];
        DoubleToExtended(c.Value, out);
        const QByteArray expected = QByteArray::fromHex(c.Bytes);
        // Both sides are compared as hex text, so a failure prints readable bytes.
        EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), 10).toHex(), expected.toHex()) << c.Value;
        // Exact equality is right here: each double fits in the 80 bits, so the way back must not
        // change it.
        EXPECT_EQ(ExtendedToDouble(out), c.Value) << c.Value;
    }
    // A negative zero keeps its sign.
    unsigned char out[10];
    // EXPECT_EQ could not see a lost sign, because -0.0 and 0.0 compare equal.
    DoubleToExtended(-0.0, out);
    EXPECT_TRUE(std::signbit(ExtendedToDouble(out)));
}

TEST(ExtendedFloatTest, ReadingRoundsToTheNearestDouble)
{
    // 0.1 as an 80-bit value is more precise than any double; it reads as the double 0.1.
    const QByteArray tenth = QByteArray::fromHex("cdccccccccccccccfb3f");
    // The mantissa is 0xcccccccccccccccd. A double drops the low 11 bits, here 0x4cd, which is
    // more than half of 0x800, so it rounds up to 0xccccccccccccd000, the mantissa of 0.1 in the
    // table above.
    EXPECT_EQ(ExtendedToDouble(reinterpret_cast<const unsigned char*>(tenth.constData())), 0.1);
    // 2.5 units of the smallest subnormal plus a little must round up to 3 units: rounding to
    // 53 bits first would make it a tie and round it to 2.
    const QByteArray above = QByteArray::fromHex("01000000000000a0ce3b");
    // The exponent 0x3bce is one above that of the smallest subnormal and the mantissa 0xa0...
    // stands for 1.25, which gives 1.25 * 2 = 2.5 units. The last mantissa bit is the little extra
    // that decides the rounding.
    EXPECT_EQ(ExtendedToDouble(reinterpret_cast<const unsigned char*>(above.constData())),
              std::ldexp(3.0, -1074));
    // Beyond the double range: infinity.
    const QByteArray huge = QByteArray::fromHex("0000000000000080fe7f");
    // The exponent is 0x7ffe, not the 0x7fff of infinity, so the 80-bit value itself is finite and
    // the infinity comes from the conversion.
    EXPECT_TRUE(std::isinf(ExtendedToDouble(reinterpret_cast<const unsigned char*>(huge.constData()))));
}

// --- Initialize -------------------------------------------------------------------

TEST_F(InfoSourceTest, InitializeNeedsAFullPath)
{
    TQorInformationSource s;
    try {
        // A bare name has no folder to look in. It is refused with an exception before the source
        // counts as initialized, as the last check shows.
        InitializeInfoSource(s, QStringLiteral("kapvergunning"));
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Full path expected!"));
    }
    EXPECT_FALSE(s.Initialized());
}

TEST_F(InfoSourceTest, InitializeCutsTheLastDotOfTheModelName)
{
    {
        // The writer goes out of scope before the read, so the values checked below can only come
        // from the file. Its model name differs from the file name on purpose, to tell which of
        // the two wins.
        TQorInformationSource writer;
        Fill(writer);
        SaveISFile(Path(QStringLiteral("kap.oud.mdlis")), &writer);
    }
    TLogCapture log({ltStandard, ltDebug});
    TQorInformationSource s;
    // Cutting at the last dot leaves kap.oud, so kap.oud.mdlis is read. Cutting at the first would
    // look for kap.mdlis, which does not exist.
    InitializeInfoSource(s, Path(QStringLiteral("kap.oud.model")));
    EXPECT_EQ(s.Directory(), Dir.path() + u'/');
    EXPECT_TRUE(s.Initialized());
    // The file read carries its own model name.
    EXPECT_EQ(s.ModelName(), QStringLiteral("kapvergunning"));
    EXPECT_EQ(s.ISGroupCount(), 2);
    EXPECT_TRUE(log.Contains(QStringLiteral("InfoSoures: groups loaded")));

    // Without a file the source still becomes initialized, empty and named after the path. A
    // missing file is only logged here, whereas LoadISFile raises an exception for it.
    TQorInformationSource missing;
    InitializeInfoSource(missing, Path(QStringLiteral("kap.mdl")));
    EXPECT_EQ(missing.ModelName(), QStringLiteral("kap"));
    EXPECT_TRUE(missing.Initialized());
    EXPECT_EQ(missing.ISGroupCount(), 0);
    EXPECT_TRUE(log.Contains(
        QStringLiteral(" cannot find InformationSource-file; '%1'").arg(Path(QStringLiteral("kap.mdlis")))));
}

TEST_F(InfoSourceTest, ModelNameWithAFolderKeepsTheFileName)
{
    TLogCapture log({ltImportant});
    TQorInformationSource s;
    // The setter corrects the value instead of refusing it: folder and extension are cut off and a
    // log line tells the caller.
    s.SetModelName(QStringLiteral("/modellen/kap.mdl"));
    EXPECT_EQ(s.ModelName(), QStringLiteral("kap"));
    EXPECT_TRUE(log.Contains(
        QStringLiteral("Just the modelname, path /modellen/kap.mdl in property directory please")));
}

// --- groups and the run list --------------------------------------------------------

TEST_F(InfoSourceTest, GroupsFollowTheirTextsNaturallyOnceInitialized)
{
    // The texts are chosen so that the orders differ: as plain text "10" comes before "9", in
    // natural order 9 comes before 10.
    TQorInformationSource s;
    for (const char* text : {"10", "9", "b"})
        s.AddISGroup(QString())->SetText(QString::fromLatin1(text));
    TStringList texts;
    s.AllGroups(texts);
    EXPECT_EQ(texts.CommaText(), QStringLiteral("10,9,b")); // not sorted before Initialize

    // There is no file for this path, so the three groups stay and are only sorted.
    InitializeInfoSource(s, Path(QStringLiteral("geen")));
    s.AllGroups(texts);
    EXPECT_EQ(texts.CommaText(), QStringLiteral("9,10,b"));
    for (int i = 0; i < s.ISGroupCount(); ++i) {
        // The GUID list must follow the sort as well, because both are used with the same index.
        EXPECT_EQ(s.GroupGUIDS()[i], s.GetISGroup(i)->GUID());
        // The groups were added with an empty GUID, so this checks the one made for them: braces
        // and upper-case hex digits.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"))
                        .match(s.GetISGroup(i)->GUID())
                        .hasMatch());
    }

    // Once initialized, changing a text moves the group at once. Index 2 is "b" in 9,10,b; renamed
    // to "1" it goes to the front. An index kept from before a SetText may therefore point to
    // another group.
    s.GetISGroup(2)->SetText(QStringLiteral("1"));
    s.AddISGroup(QString())->SetText(QStringLiteral("a"));
    s.AllGroups(texts);
    EXPECT_EQ(texts.CommaText(), QStringLiteral("1,9,10,a"));
}

TEST_F(InfoSourceTest, RunListHoldsEachDescriptionOnce)
{
    // Three links with two different descriptions, as case is ignored. The link that comes first
    // is kept.
    TQorInformationSource s;
    TISGroup* a = s.AddISGroup(GroupA);
    TISLink* first = a->AddISLink(QString());
    first->SetDescription(QStringLiteral("Bouwbesluit"));
    TISLink* other = a->AddISLink(QString());
    other->SetDescription(QStringLiteral("Welstand"));
    TISGroup* b = s.AddISGroup(GroupB);
    TISLink* same = b->AddISLink(QString());
    same->SetDescription(QStringLiteral("BOUWBESLUIT"));

    EXPECT_EQ(s.RunGroup(GroupA, 4, true), a);
    // The GUID is found in lower case too. The second run adds to the list of the first; it does
    // not replace it.
    EXPECT_EQ(s.RunGroup(GroupB.toLower(), 7, false), b);
    ASSERT_EQ(s.RunLinkCount(), 2);
    EXPECT_EQ(s.GetRunLink(0), first);
    EXPECT_EQ(s.GetRunLink(1), other);
    // An index outside the list gives null on either side, so callers need no range check but must
    // test the result.
    EXPECT_EQ(s.GetRunLink(2), nullptr);
    EXPECT_EQ(s.GetRunLink(-1), nullptr);
    EXPECT_EQ(first->TriggeredBy(), 4);
    EXPECT_TRUE(first->IsCurrent());
    // The link that was left out as a duplicate still gets the trigger and the current flag of its
    // own run.
    EXPECT_EQ(same->TriggeredBy(), 7);
    EXPECT_FALSE(same->IsCurrent());
    EXPECT_EQ(s.CurrentGroup(), b);

    // An unknown group gathers nothing and leaves the current group.
    EXPECT_EQ(s.RunGroup(QStringLiteral("{00000000-0000-0000-0000-000000000000}"), 9, true), nullptr);
    EXPECT_EQ(s.RunLinkCount(), 2);
    EXPECT_EQ(s.CurrentGroup(), b);

    s.ClearRunList();
    EXPECT_EQ(s.RunLinkCount(), 0);
}

TEST_F(InfoSourceTest, FreedLinksLeaveTheRunList)
{
    TQorInformationSource s;
    Fill(s);
    s.RunGroup(GroupA, 1, true);
    ASSERT_EQ(s.RunLinkCount(), 2);
    TISGroup* a = s.CurrentGroup();
    // The run list points to links the groups own, so deleting a link has to take it out there
    // too. Otherwise entry 0 would still be the freed link instead of "Uitleg".
    a->DeleteISLink(a->GetISLink(0));
    ASSERT_EQ(s.RunLinkCount(), 1);
    EXPECT_EQ(s.GetRunLink(0)->Description(), QStringLiteral("Uitleg"));

    // Deleting the group frees its remaining link and clears the current group. The pointer a must
    // not be used after this.
    s.DeleteISGroup(s.IndexOfGroup(a));
    EXPECT_EQ(s.CurrentGroup(), nullptr);
    EXPECT_EQ(s.RunLinkCount(), 0);

    // Makes a group current again, so that the check after finalizing has something to clear.
    s.RunGroup(GroupB, 1, true);
    FinalizeInfoSource(s, false);
    EXPECT_EQ(s.ISGroupCount(), 0);
    EXPECT_EQ(s.ISSourceCount(), 0);
    EXPECT_EQ(s.CurrentGroup(), nullptr);
}

TEST_F(InfoSourceTest, CopyOfALinkTakesItsValues)
{
    TQorInformationSource s;
    Fill(s);
    // The original and the copy end up in different groups, which shows that the copy belongs to
    // the group that made it.
    TISLink* original = s.SelectGroup(GroupA)->GetISLink(0);
    TISLink* copy = s.SelectGroup(GroupB)->AddCopyOfISLink(original);
    EXPECT_EQ(copy->ISGroup(), s.SelectGroup(GroupB));
    EXPECT_EQ(copy->LinkParameter(), original->LinkParameter());
    EXPECT_EQ(copy->Description(), original->Description());
    EXPECT_EQ(copy->LinkType(), iltUser);
    EXPECT_EQ(copy->SourceType(), stInternetEmbedded);
    EXPECT_EQ(copy->SourceName(), QStringLiteral("web"));
    EXPECT_EQ(copy->SourceParameter(), QStringLiteral("p"));
    // The copy keeps the GUID, so a link GUID does not have to be unique within a source.
    EXPECT_EQ(copy->GUID(), original->GUID());
}

// --- link parameters ----------------------------------------------------------------

TEST_F(InfoSourceTest, DatePatternsBecomeTheCurrentDate)
{
    // A fixed moment, 5 March 2024 14:07, makes the results predictable. Day, month, hour and
    // minute all differ, so swapped parts would show.
    SetClock(std::make_shared<TFixedClock>(EncodeDateTime(2024, 3, 5, 14, 7, 0, 0)));
    // A pattern starts with an at sign and a quote and ends at the next quote. Without that
    // closing quote the text stays as it is, even when an earlier pattern in the same text was
    // filled in. Minutes are nn because mm is the month: hh:nn gives 14:07.
    struct Case {
        const char* Parameter;
        const char* Expected;
    } cases[] = {
        {R"(@"yyyy")", "2024"},
        {R"(@"yyyy)", R"(@"yyyy)"},
        {R"(https://x.nl/?d=@"dd-mm-yyyy"&t=@"hh:nn")", "https://x.nl/?d=05-03-2024&t=14:07"},
        {R"(@"yyyy"/@"yyyy")", "2024/2024"},
        {R"(@"mm" en @"yy)", R"(03 en @"yy)"},
        {"geen", "geen"},
    };
    TQorInformationSource s;
    TISLink* link = s.AddISGroup(GroupA)->AddISLink(QString());
    for (const Case& c : cases) {
        link->SetLinkParameter(QString::fromUtf8(c.Parameter));
        EXPECT_EQ(link->TranslatedLinkParameter(), QString::fromUtf8(c.Expected)) << c.Parameter;
    }
    // Puts the clock back for later tests. A failed EXPECT does not stop the test, so a mismatch
    // above still gets here.
    SetClock(nullptr);
}

TEST_F(InfoSourceTest, ReferencesAreFilledFromTheDataCase)
{
    // Declared before the source that points to its case, so it is destroyed after it.
    TCaseFixture f; // a = "1"
    TQorInformationSource s;
    s.SetDataCase(&f.Case);
    TISGroup* g = s.AddISGroup(GroupA);
    TISLink* first = g->AddISLink(QString());
    first->SetDescription(QStringLiteral("Vergunning ^a"));
    first->SetLinkParameter(QStringLiteral("https://example.nl/zaak/^a"));
    // This equals the first description once ^a is filled in with 1. Only one link remains in the
    // run list, so duplicates are judged on the filled-in text and not on the stored one.
    g->AddISLink(QString())->SetDescription(QStringLiteral("Vergunning 1"));
    s.RunGroup(GroupA, 0, true);
    ASSERT_EQ(s.RunLinkCount(), 1);
    EXPECT_EQ(s.RunList()[0], QStringLiteral("Vergunning 1"));
    EXPECT_EQ(s.GetRunLink(0), first);
    EXPECT_EQ(first->TranslatedLinkParameter(), QStringLiteral("https://example.nl/zaak/1"));
}

// --- opening links -------------------------------------------------------------------

TEST_F(InfoSourceTest, OnlyAddressesAndDocumentsAreOpened)
{
    // The space in the name must come out encoded in the address that is passed on.
    const QString document = Path(QStringLiteral("uitleg kap.pdf"));
    WriteBytes(document, "%PDF-1.4\n");
    const QString script = Path(QStringLiteral("start.sh"));
    WriteBytes(script, "#!/bin/sh\necho hi\n");
    const QString sharedDocument = Path(QStringLiteral("share.pdf")); // execute bit, as on a share
    WriteBytes(sharedDocument, "%PDF-1.4\n");
    const QString tool = Path(QStringLiteral("tool"));
    WriteBytes(tool, QByteArray("\x01\x02\x03\xfe\xff", 5));
    const QString launcher = Path(QStringLiteral("kap.desktop"));
    WriteBytes(launcher, "[Desktop Entry]\nType=Application\nExec=xterm\n");
    const QString windowsProgram = Path(QStringLiteral("setup.exe"));
    WriteBytes(windowsProgram, "MZ\x90\x00");
    // Only these two get the execute bit, added to the rights they already have. The shared PDF is
    // opened and the tool is not, while start.sh and setup.exe are refused without the bit, so the
    // bit alone does not decide.
    for (const QString& f : {sharedDocument, tool})
        QFile::setPermissions(f, QFile::permissions(f) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    // The canonical path is used because the temporary folder may itself be reached through a
    // symbolic link, and the target handed over has its links resolved.
    const QString documentUrl =
        QUrl::fromLocalFile(QFileInfo(document).canonicalFilePath()).toString(QUrl::FullyEncoded);

    // Web and mail addresses are passed on exactly as written, capitals in the scheme included. A
    // local document becomes an encoded file address, whether given as a path or as an address. An
    // address without a host, a folder, a missing file and an empty parameter are refused.
    struct Case {
        QString Parameter;
        QString Opened; // empty: refused
    } cases[] = {
        {QStringLiteral("http://example.nl/bouw"), QStringLiteral("http://example.nl/bouw")},
        {QStringLiteral("HTTPS://example.nl/?q=1"), QStringLiteral("HTTPS://example.nl/?q=1")},
        {QStringLiteral("mailto:balie@example.nl"), QStringLiteral("mailto:balie@example.nl")},
        {document, documentUrl},
        {documentUrl, documentUrl},
        {QStringLiteral("javascript:alert(1)"), QString()},
        {QStringLiteral("ftp://example.nl/a"), QString()},
        {QStringLiteral("http://"), QString()},
        {QStringLiteral("/bin/sh"), QString()},
        {QStringLiteral("file:///bin/sh"), QString()},
        {script, QString()},
        {QUrl::fromLocalFile(QFileInfo(sharedDocument).canonicalFilePath()).toString(),
         QUrl::fromLocalFile(QFileInfo(sharedDocument).canonicalFilePath()).toString(QUrl::FullyEncoded)},
        {tool, QString()},
        {launcher, QString()},
        {windowsProgram, QString()},
        {Dir.path(), QString()},
        {Path(QStringLiteral("weg.pdf")), QString()},
        {QString(), QString()},
    };
    TQorInformationSource s;
    QStringList opened;
    // The hook takes the place of the desktop: it records the target and reports success, so
    // nothing is really started.
    s.Hooks().Open = [&opened](const QString& Target) {
        opened << Target;
        return true;
    };
    TISLink* link = s.AddISGroup(GroupA)->AddISLink(QString());
    // Every case runs with three source types, 3 * 18 = 54 runs, because the outcome must depend
    // on the parameter and not on the type the link claims.
    for (TSourceType type : {stInternet, stCDRom, stInternetEmbedded})
        for (const Case& c : cases) {
            opened.clear();
            link->SetSourceType(type);
            link->SetLinkParameter(c.Parameter);
            // A new capture for each case, so the count of one below is the line of this refusal
            // alone.
            TLogCapture log({ltError});
            s.ExecuteLink(link);
            if (c.Opened.isEmpty()) {
                EXPECT_TRUE(opened.isEmpty()) << c.Parameter.toStdString();
                EXPECT_EQ(log.Lines().size(), 1) << c.Parameter.toStdString();
            } else {
                EXPECT_EQ(opened, QStringList{c.Opened}) << c.Parameter.toStdString();
            }
        }
}

TEST_F(InfoSourceTest, LinksWithoutAHostAreLoggedAndTextsShown)
{
    TQorInformationSource s;
    TISLink* link = s.AddISGroup(GroupA)->AddISLink(QString());
    link->SetLinkParameter(QStringLiteral("https://example.nl"));
    {
        TLogCapture log({ltStandard});
        // No Open hook is set. The link is then logged and dropped, without an exception.
        s.ExecuteLink(link);
        EXPECT_TRUE(
            log.Contains(QStringLiteral("TQorInformationSource.ExecuteLink: link 'https://example.nl' not "
                                        "opened, this program opens no links")));
    }
    // A null link must be accepted silently; the test only requires that the call returns.
    s.ExecuteLink(nullptr);

    link->SetSourceType(stFreeText);
    link->SetLinkParameter(QStringLiteral("Vraag het de balie"));
    // Without a ShowInformation hook the text goes to the user interaction. The count of one also
    // shows that the two earlier calls displayed nothing.
    s.ExecuteLink(link);
    EXPECT_EQ(UI->Messages().size(), 1);
    EXPECT_TRUE(UI->Messages().join(u'\n').contains(QStringLiteral("Vraag het de balie")));
    QString shown;
    // With the hook set the text goes there instead.
    s.Hooks().ShowInformation = [&shown](const QString& Text) { shown = Text; };
    s.ExecuteLink(link);
    EXPECT_EQ(shown, QStringLiteral("Vraag het de balie"));

    // A value ExecuteLink has no handling for. It raises an exception, whereas a refused address
    // is only logged.
    link->SetSourceType(TSourceType(7));
    try {
        s.ExecuteLink(link);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TQorInformationSource.ExecuteLink: Sorry, not implemented"));
    }
}

// --- the binary file -------------------------------------------------------------------

TEST_F(InfoSourceTest, BinaryFileReadsBackEqual)
{
    TQorInformationSource written;
    Fill(written);
    written.SetDirectory(Dir.path() + u'/');
    // Takes no file name: it is put together from the directory, the model name and the extension.
    SaveInfoSource(written);
    // If the file cannot be opened this gives an empty array, which the assertion below reports
    // before raw[0] is read.
    const QByteArray raw = [&] {
        QFile f(Path(QStringLiteral("kapvergunning.mdlis")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(raw.isEmpty());
    EXPECT_EQ(quint8(raw[0]), 0x78); // zlib
    // The literal is split before "1.0" because a hex escape takes every hex digit that follows;
    // joined together, the 1 would become part of \x03.
    EXPECT_TRUE(DecompressEngineStream(raw).startsWith("TPF0\x01\x06\x03"
                                                       "1.0"));

    TQorInformationSource read;
    // Read into a fresh source, so an equal value cannot be a leftover from writing.
    ASSERT_TRUE(LoadISFile(Path(QStringLiteral("kapvergunning.mdlis")), &read));
    EXPECT_EQ(read.ModelName(), QStringLiteral("kapvergunning"));
    EXPECT_EQ(read.Version(), 0.1);
    ASSERT_EQ(read.ISSourceCount(), 3);
    const double versions[] = {1e300, -2.5, 0.0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read.GetISSource(i)->Version, versions[i]);
        EXPECT_EQ(read.GetISSource(i)->Description, written.GetISSource(i)->Description);
        EXPECT_EQ(read.GetISSource(i)->SourceType, stCDRom);
        EXPECT_EQ(read.GetISSource(i)->SourceParameters, QStringLiteral("D:/naslag"));
    }
    EXPECT_EQ(ReadFileLinks(read), ReadFileLinks(written));
}

TEST_F(InfoSourceTest, BinaryFileFollowsTheLayout)
{
    WriteBytes(Path(QStringLiteral("a.mdlis")), CompressEngineStream(FileInLayout(QStringLiteral("1.0"))));
    TQorInformationSource s;
    ASSERT_TRUE(LoadISFile(Path(QStringLiteral("a.mdlis")), &s));
    EXPECT_EQ(s.ModelName(), QStringLiteral("bouwvergunning"));
    EXPECT_EQ(s.Version(), 2.5);
    ASSERT_EQ(s.ISSourceCount(), 1);
    EXPECT_EQ(s.GetISSource(0)->Description, QStringLiteral("Wetten"));
    EXPECT_EQ(s.GetISSource(0)->Version, 1.25);
    // The 1 is iltExpert and the final 2 is stCDRom, as numbers. The link's source type is thus
    // its own and not that of the source it names.
    EXPECT_EQ(ReadFileLinks(s), QStringLiteral("[%1|Aanvraag|Wetten]({11111111-2222-3333-4444-555555555555}|"
                                               "https://wetten.example.nl/bouw|Bouwbesluit|1|Wetten|param|2)")
                                    .arg(GroupA));

    // What we write is that same layout.
    TQorInformationSource again;
    // The directory is set by hand because LoadISFile gets a full name. The model name does come
    // from the file, so the save goes to bouwvergunning.mdlis and leaves a.mdlis alone.
    again.SetDirectory(Dir.path() + u'/');
    ASSERT_TRUE(LoadISFile(Path(QStringLiteral("a.mdlis")), &again));
    SaveInfoSource(again);
    QFile f(Path(QStringLiteral("bouwvergunning.mdlis")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray expected = FileInLayout(QStringLiteral("1.0"));
    // The extra entry is not kept: we write none.
    expected.truncate(expected.size() - 13);
    // The 13 bytes cut off are the whole extra list: begin 1, count 2, "later" 7 with its tag and
    // length, the integer 2, end 1. The four put back are the same list with a count of zero. The
    // length is given because the bytes contain zeros.
    expected.append("\x01\x02\x00\x00", 4);
    EXPECT_EQ(DecompressEngineStream(f.readAll()).toHex(), expected.toHex());
}

TEST_F(InfoSourceTest, OtherVersionIsRefusedAndKeepsTheSource)
{
    // Apart from the version this file is valid, so the refusal can only come from the version.
    WriteBytes(Path(QStringLiteral("b.mdlis")), CompressEngineStream(FileInLayout(QStringLiteral("1.1"))));
    TQorInformationSource s;
    s.SetModelName(QStringLiteral("eigen"));
    TLogCapture log({ltError});
    EXPECT_FALSE(LoadISFile(Path(QStringLiteral("b.mdlis")), &s));
    EXPECT_EQ(log.Lines(),
              QStringList{QStringLiteral("Big woops : Loading informationsource file: Reading "
                                         "technical version 1.1, while expected technical version 1.0")});
    // The version is checked before anything is assigned, so the source keeps its own name
    // although the file holds another.
    EXPECT_EQ(s.ModelName(), QStringLiteral("eigen"));
    EXPECT_EQ(s.ISGroupCount(), 0);
    EXPECT_EQ(s.ISSourceCount(), 0);
}

TEST_F(InfoSourceTest, DamagedFilesAreLoggedAndKeepWhatWasRead)
{
    const QByteArray layout = FileInLayout(QStringLiteral("1.0"));
    // The number of sources shows how far reading got. Data that does not decompress gives none.
    // The fourth case stops at the group text, after the complete source list, and so leaves one.
    // In the last, the first "Wetten" is the description of the source; two bytes before it is the
    // tag, with the length in between.
    const struct Case {
        const char* Name;
        QByteArray Data;
        int Sources; // read before the damage
    } cases[] = {
        {"garbage", QByteArray("dit is geen zlib"), 0},
        {"empty", QByteArray(), 0},
        {"cut zlib", CompressEngineStream(layout).left(20), 0},
        {"cut in the groups", CompressEngineStream(layout.left(layout.indexOf("Aanvraag"))), 1},
        // The source is added before its description fails to read.
        {"wrong tag",
         CompressEngineStream(QByteArray(layout).replace(layout.indexOf("Wetten") - 2, 1, "\x05")), 1},
    };
    for (const Case& c : cases) {
        WriteBytes(Path(QStringLiteral("c.mdlis")), c.Data);
        TQorInformationSource s;
        TLogCapture log({ltError});
        // Damage gives false and one log line, not an exception. The source is not emptied, so
        // after false a caller may hold part of a file.
        EXPECT_FALSE(LoadISFile(Path(QStringLiteral("c.mdlis")), &s)) << c.Name;
        const QStringList lines = log.Lines();
        ASSERT_EQ(lines.size(), 1) << c.Name;
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Big woops : "))) << c.Name;
        EXPECT_EQ(s.ISSourceCount(), c.Sources) << c.Name;
    }

    // A missing file is treated differently from a damaged one: it raises an exception with the
    // full path in its message.
    try {
        TQorInformationSource s;
        LoadISFile(Path(QStringLiteral("weg.mdlis")), &s);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(
            e.Message(),
            QStringLiteral("Cannot find informationsource file '%1'").arg(Path(QStringLiteral("weg.mdlis"))));
    }
}

TEST_F(InfoSourceTest, FailedSaveIsShownAndLoggedNotRaised)
{
    TQorInformationSource s;
    Fill(s);
    // A folder in the place of the file: neither form can be written there.
    ASSERT_TRUE(QDir().mkdir(Path(QStringLiteral("kap.mdlis"))));
    ASSERT_TRUE(QDir().mkdir(Path(QStringLiteral("kap.xmlis"))));
    TLogCapture log({ltError});
    // The name passed ends in .mdl; each save replaces the extension with its own, .mdlis or
    // .xmlis, and so runs into its folder.
    SaveISFile(Path(QStringLiteral("kap.mdl")), &s);
    SaveISXML(Path(QStringLiteral("kap.mdl")), &s);
    // One message and one log line for each failed save. The calls return nothing, so this is how
    // a failure becomes known.
    EXPECT_EQ(UI->Messages().size(), 2);
    const QStringList lines = log.Lines();
    ASSERT_EQ(lines.size(), 2);
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("Big woops : Cannot create file"))) << line.toStdString();
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("kap.mdlis"))).isDir());
}

// --- the XML form --------------------------------------------------------------------

TEST_F(InfoSourceTest, XmlFormReadsBackEqual)
{
    TQorInformationSource written;
    Fill(written);
    written.SetDirectory(Dir.path() + u'/');
    SaveInfoSourceXML(written);

    TQorXml doc;
    ASSERT_TRUE(doc.Load(Path(QStringLiteral("kapvergunning.xmlis"))));
    EXPECT_TRUE(doc.XML().startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
    // The version is written in its short form, not with the digits of the nearest double, and
    // still reads back as exactly 0.1.
    EXPECT_EQ(GetXMLNodeText(doc.SelectSingleNode(QStringLiteral("/informationsource/information/version"))),
              QStringLiteral("0.1"));
    // XPath counts from 1, so source[2] is the one at index 1.
    EXPECT_EQ(
        GetXMLNodeText(doc.SelectSingleNode(QStringLiteral("/informationsource/sources/source[2]/version"))),
        QStringLiteral("-2.5"));

    TQorInformationSource read;
    read.SetDirectory(Dir.path() + u'/');
    read.SetModelName(QStringLiteral("kapvergunning"));
    read.AddISGroup(QString()); // freed by LoadXML
    ASSERT_TRUE(LoadInfoSourceXML(read));
    EXPECT_EQ(read.Version(), 0.1);
    ASSERT_EQ(read.ISSourceCount(), 3);
    EXPECT_EQ(read.GetISSource(0)->Version, 1e300);
    EXPECT_EQ(read.GetISSource(1)->Version, -2.5);
    EXPECT_EQ(read.GetISSource(1)->SourceType, stCDRom);
    EXPECT_EQ(read.GetISSource(1)->SourceParameters, QStringLiteral("D:/naslag"));
    // This comparison also covers the escaped characters, the description of spaces and the CR LF
    // from Fill.
    EXPECT_EQ(ReadFileLinks(read), ReadFileLinks(written));
}

TEST_F(InfoSourceTest, XmlFormRefusesTextsXmlCannotHoldAndKeepsTheFileBefore)
{
    TQorInformationSource s;
    Fill(s);
    s.SetDirectory(Dir.path() + u'/');
    // A good file has to exist first, so that there is something a refused save could damage.
    SaveInfoSourceXML(s);
    const QByteArray before = testsupport::ReadFileBytes(Path(QStringLiteral("kapvergunning.xmlis")));
    ASSERT_FALSE(before.isEmpty());

    // A control character, a noncharacter and a vertical tab. XML 1.0 allows none of them, not
    // even escaped, so the save has to refuse instead of encoding them.
    for (const QString& text :
         {QStringLiteral("a\u0001b"), QStringLiteral("a\uFFFEb"), QStringLiteral("a\u000Bb")}) {
        s.GetISGroup(1)->SetText(text);
        TLogCapture log({ltError});
        // The messages pile up over the whole test, so the count is taken before each save; the
        // log capture is new in each round.
        const qsizetype shown = UI->Messages().size();
        SaveInfoSourceXML(s);
        ASSERT_EQ(UI->Messages().size(), shown + 1);
        ASSERT_EQ(log.Lines().size(), 1);
        // The message leaves the forbidden character out, which is why all three texts are shown
        // as "ab".
        EXPECT_EQ(
            log.Lines().first(),
            QStringLiteral("Big woops : The text \"ab\" of text holds a character an XML file cannot hold"));
        // The refusal comes before the existing file is replaced, so a failed save does not cost
        // the user the last good one.
        EXPECT_EQ(testsupport::ReadFileBytes(Path(QStringLiteral("kapvergunning.xmlis"))), before);
    }
    // A tab and a line break are XML's own.
    s.GetISGroup(1)->SetText(QStringLiteral("a\tb\nc"));
    // The same source can be saved again once the text is acceptable; the failed attempts leave
    // nothing behind that blocks it.
    SaveInfoSourceXML(s);
    TQorInformationSource read;
    read.SetDirectory(Dir.path() + u'/');
    read.SetModelName(QStringLiteral("kapvergunning"));
    ASSERT_TRUE(LoadInfoSourceXML(read));
    EXPECT_EQ(read.GetISGroup(1)->Text(), QStringLiteral("a\tb\nc"));
}

TEST_F(InfoSourceTest, XmlFormWithAnotherVersionOrNoFileReadsNothing)
{
    TQorInformationSource s;
    // A missing XML file gives false without a message, unlike the binary LoadISFile, which raises
    // an exception.
    EXPECT_FALSE(LoadISXML(Path(QStringLiteral("weg.xmlis")), &s));
    EXPECT_TRUE(UI->Messages().isEmpty());

    const QString file = Path(QStringLiteral("oud.xmlis"));
    // The file does hold a group, so the zero groups at the end show that reading stops at the
    // version.
    WriteBytes(file, "<?xml version=\"1.0\"?><informationsource><information><technicalversion>0.9"
                     "</technicalversion></information><groups><group><guid>x</guid></group></groups>"
                     "</informationsource>");
    TLogCapture log({ltError});
    EXPECT_FALSE(LoadISXML(file, &s));
    const QString message =
        QStringLiteral("Loading informationsource file %1 with techversion 0.9, needs 1.0").arg(file);
    // The list holds exactly this line, without the "Big woops" prefix of the other failures, and
    // the user is shown the same text.
    EXPECT_EQ(log.Lines(), QStringList{message});
    EXPECT_TRUE(UI->Messages().join(u'\n').contains(message));
    EXPECT_EQ(s.ISGroupCount(), 0);
}
