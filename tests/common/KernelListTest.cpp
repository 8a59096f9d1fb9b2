// String list semantics, the Windows-1252 codec, sets and the headless interaction.
#include "common/StringList.h"
#include "common/TSet.h"
#include "common/UserInteraction.h"
#include "common/Win1252.h"

#include <gtest/gtest.h>

namespace {
// Counts destructions in the caller's variable, which must outlive the object, so a test can see
// when a list frees what it owns.
struct TCounted : TObject {
    explicit TCounted(int& counter) : FCounter(counter) {}
    ~TCounted() override { ++FCounter; }
    int& FCounter;
};
} // namespace

TEST(KernelStringList, NameValueLinesAndText)
{
    TStringList l;
    // CRLF, LF and a lone CR each end a line on reading; Text() writes CRLF after every line.
    l.SetText("Naam=Jan\r\nLeeftijd=42\nleeg\rPlaats=a=b");
    ASSERT_EQ(l.Count(), 4);
    EXPECT_EQ(l.Values("naam"), "Jan"); // names compare without case
    // Only the first "=" separates name from value.
    EXPECT_EQ(l.Values("plaats"), "a=b");
    EXPECT_EQ(l.Names(2), "");
    EXPECT_EQ(l.IndexOfName("LEEFTIJD"), 1);
    l.SetValues("Leeftijd", "43");
    EXPECT_EQ(l[1], "Leeftijd=43");
    // Setting an empty value removes the line, and setting an unknown name adds one at the end.
    l.SetValues("Leeftijd", "");
    EXPECT_EQ(l.IndexOfName("Leeftijd"), -1);
    l.SetValues("Nieuw", "x");
    EXPECT_EQ(l.Text(), "Naam=Jan\r\nleeg\r\nPlaats=a=b\r\nNieuw=x\r\n");
    EXPECT_EQ(l.IndexOf("LEEG"), 1);
    EXPECT_THROW(l.Strings(10), EListError);
}

TEST(KernelStringList, SortingDuplicatesAndOwnership)
{
    int freed = 0;
    {
        // With true the list owns its objects: Delete frees one at once, and the end of this block
        // frees the other.
        TStringList l(true);
        l.SetSorted(true);
        l.AddObject("b", new TCounted(freed));
        l.AddObject("A", new TCounted(freed));
        EXPECT_EQ(l.Add("a"), 0); // duplicates ignored: returns the existing line
        EXPECT_EQ(l.Count(), 2);
        EXPECT_EQ(l[0], "A");
        l.Delete(0);
        EXPECT_EQ(freed, 1);
        l.SetDuplicates(dupError);
        // Only "b" is left by now, and "B" counts as the same text.
        EXPECT_THROW(l.Add("B"), EListError);
    }
    EXPECT_EQ(freed, 2);

    TStringList c;
    c.SetCommaText("een,\"twee drie\",\"a\"\"b\",vier");
    ASSERT_EQ(c.Count(), 4);
    EXPECT_EQ(c[1], "twee drie");
    EXPECT_EQ(c[2], "a\"b");
    EXPECT_EQ(c.CommaText(), "een,\"twee drie\",\"a\"\"b\",vier");
    // Sorts the longest first: lengths 9, 4, 3 and 3. The last two are equal, so only the first
    // two places are checked.
    c.CustomSort([](const TStringList& list, int a, int b) { return int(list[b].size() - list[a].size()); });
    EXPECT_EQ(c[0], "twee drie");
    EXPECT_EQ(c[1], "vier");
}

TEST(KernelCodec, Windows1252RoundTripsEveryByte)
{
    QByteArray all;
    // Windows-1252 leaves five byte values undefined, such as 81; they too must survive the round
    // trip.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = Win1252Decode(all);
    EXPECT_EQ(Win1252Encode(text), all);
    EXPECT_EQ(Win1252Decode("\x80\x9f\xe9"), QString::fromUtf8("€Ÿé"));
    // A character outside the code page becomes a question mark.
    EXPECT_EQ(Win1252Encode(QString::fromUtf8("€ ✓")), QByteArray("\x80 ?"));
}

TEST(KernelSet, MembersAndOperators)
{
    enum E { a, b, c };
    TSet<E> s{a, c};
    EXPECT_TRUE(s.Contains(a));
    EXPECT_FALSE(s.Contains(b));
    s.Include(b);
    s.Exclude(a);
    // The extra parentheses keep the macro from splitting its arguments at the comma in the
    // braces.
    EXPECT_EQ(s, (TSet<E>{b, c}));
    // The * operator gives the members that both sets share.
    EXPECT_EQ((s * TSet<E>{c}).Count(), 1);
    EXPECT_TRUE(TSet<E>().IsEmpty());
}

TEST(KernelInteraction, HeadlessAnswersFromQueueOrDefault)
{
    THeadlessUserInteraction ui;
    QStringList logged;
    ui.SetLogSink([&](const QString& line) { logged << line; });
    EXPECT_TRUE(ui.AskYesNo("Doorgaan?"));
    // A queued answer serves one question only. Without one, AskYesNo answers yes, and the dialog
    // below gives mrRetry.
    ui.QueueAnswer(mrNo);
    EXPECT_FALSE(ui.AskYesNo("Nog eens?"));
    EXPECT_EQ(ui.MessageDlg("x", mtWarning, {mbRetry, mbCancel}), mrRetry);
    ui.ShowError("Fout");
    // Questions and errors are all recorded: two questions, one dialog and one error.
    EXPECT_EQ(ui.Messages().size(), 4);
    EXPECT_EQ(logged.last(), "Error: Fout");
}
