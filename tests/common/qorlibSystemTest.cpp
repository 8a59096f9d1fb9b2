// Starting programs, streams, exception texts, GUIDs and the other system helpers.
#include "common/qorlib.h"

#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

// Covers starting programs, reading streams, exception texts and small system helpers. The process
// cases split a command line, then run a script that writes its arguments to a file, which shows
// what really reached the program. Scripts write under a temporary name and rename at the end, so
// a waiting test cannot read half a file. The other cases call one helper each and compare its
// result.
TEST(QorLibProcess, SplitsLikeAWindowsCommandLine)
{
    struct Case {
        const char* Line;
        QStringList Expected;
    } cases[] = {
        {"", {}},
        {"  a   b\tc ", {"a", "b", "c"}},
        {R"("a b" c)", {"a b", "c"}},
        {R"(x"a b"y)", {"xa by"}},
        {R"("")", {""}},
        {R"(a\b c\\d)", {R"(a\b)", R"(c\\d)"}},
        {R"(\"a\")", {R"("a")"}},
        {R"("a\\" b)", {R"(a\)", "b"}},
        {R"("a\\\"b" c)", {R"(a\"b)", "c"}},
        {R"("say ""hi""")", {R"(say "hi")"}},
        {R"("open end)", {"open end"}},
        {R"(/p "C:\Program Files\x.doc")", {"/p", R"(C:\Program Files\x.doc)"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandLine(c.Line), c.Expected) << c.Line;
}

namespace {

// A small program in the test program's folder that writes its arguments to a file.
class QorLibProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // The process id keeps test programs that run at the same time from using the same file.
        FName = QStringLiteral("jovik-args-%1").arg(getpid());
        FProgram = QCoreApplication::applicationDirPath() + '/' + FName;
        // The first argument is the output file; the others are written one per line. The pause
        // comes before the rename, so a caller that does not wait finds no file yet.
        ASSERT_TRUE(testsupport::WriteFileBytes(
            FProgram,
            "#!/bin/sh\nout=$1\nshift\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.tmp\"\n"
            "sleep 0.2\nmv \"$out.tmp\" \"$out\"\n"));
        QFile::setPermissions(FProgram, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        FOut = FDir.filePath("out.txt");
    }
    // The script lies in the program folder, outside FDir, so it has to be removed by hand.
    void TearDown() override { QFile::remove(FProgram); }

    QTemporaryDir FDir;
    QString FName, FProgram, FOut;
};

} // namespace

TEST_F(QorLibProgram, WaitsForAProgramFromTheProgramFolder)
{
    // The Windows extension is dropped in either case, and the name is then found in the folder of
    // the test program.
    EXPECT_EQ(ResolveProgram(FName + ".EXE"), FProgram);
    // The line is split into arguments; nothing of it reaches a shell.
    ASSERT_TRUE(ShellExecuteWait(
        FName + ".exe", "\"" + FOut + "\" \"a b\" \"$(touch x)\" `touch x` c\\\"d ;ls", true, false, false));
    // The program sleeps before it writes the file, so the file proves the wait.
    EXPECT_EQ(testsupport::ReadFileBytes(FOut), "a b\n$(touch x)\n`touch\nx`\nc\"d\n;ls\n");
    // A shell would have run touch and left a file "x", in the program folder or in the working
    // folder; both are checked.
    EXPECT_FALSE(QFile::exists(QCoreApplication::applicationDirPath() + "/x"));
    EXPECT_FALSE(QFile::exists("x"));
}

TEST_F(QorLibProgram, StartsWithoutWaiting)
{
    ASSERT_TRUE(ShellExecuteWait(FProgram, QStringList{FOut, "z"}, false, true, true));
    // The limit keeps a program that did not start from hanging the test.
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(FOut) && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_EQ(testsupport::ReadFileBytes(FOut), "z\n");
}

TEST_F(QorLibProgram, ProgramsFromPathAndFailures)
{
    // "sh" has no file in the program folder and is found through PATH. The arguments after the
    // script text become $0 and $1, so the file contains "sh".
    ASSERT_TRUE(
        ShellExecuteWait("sh", QStringList{"-c", "echo $0 > \"$1\"", "sh", FOut}, true, false, false));
    EXPECT_EQ(testsupport::ReadFileBytes(FOut), "sh\n");
    EXPECT_FALSE(ShellExecuteWait("jovik-no-such-program", "", true, false, false));
    EXPECT_FALSE(ShellExecuteWait("", "", false, false, false));
    // A file that is no program does not start.
    QFile::setPermissions(FProgram, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_FALSE(ShellExecuteWait(FName, "", true, false, false));
}

namespace {
// Counts its own destruction in a variable of the test, which shows whether StreamToStr deleted
// the encoding it was given.
struct TCountingEncoding : TNoBOMUnicode {
    explicit TCountingEncoding(int& deleted) : FDeleted(deleted) {}
    ~TCountingEncoding() override { ++FDeleted; }
    int& FDeleted;
};
} // namespace

TEST(QorLibStream, ReadsTheWholeStreamFromTheStart)
{
    // Each round adds 7 bytes, so the total is 2,100,000, just over two chunks of 1,048,576.
    QByteArray big;
    for (int i = 0; i < 300000; ++i)
        big += "ab\xC3\xA9\xE2\x82\xAC"; // a, b, é, € in UTF-8: spans several 1 MiB chunks
    QBuffer buffer(&big);
    buffer.open(QIODevice::ReadOnly);
    // The position is put at the end on purpose: reading from there would give no text.
    buffer.seek(big.size());
    QString text, error;
    int deleted = 0;
    // With true the function takes over the encoding and has to delete it, once.
    StreamToStr(&buffer, new TCountingEncoding(deleted), true, text, error);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(error, "");
    // Each round is four characters, although it took seven bytes.
    ASSERT_EQ(text.size(), 4 * 300000);
    EXPECT_EQ(text.left(8), QString::fromUtf8("abé€abé€"));

    // Without an encoding the ANSI code page is used.
    QByteArray ansi("caf\xE9 \x80");
    QBuffer b2(&ansi);
    b2.open(QIODevice::ReadOnly);
    StreamToStr(&b2, nullptr, false, text, error);
    EXPECT_EQ(text, QString::fromUtf8("café €"));

    StreamToStr(nullptr, nullptr, false, text, error);
    EXPECT_EQ(text, "");
    EXPECT_EQ(error, "");
    // This buffer was not opened, so reading fails: the old text is cleared and the error is
    // filled.
    QBuffer closed;
    text = "old";
    // The shared UTF-8 object is passed with false, because deleting it would break later users.
    StreamToStr(&closed, &TEncoding::UTF8(), false, text, error);
    EXPECT_EQ(text, "");
    EXPECT_NE(error, "");
}

TEST(QorLibStream, AnsiCodePageRoundTrip)
{
    // Every byte value has to survive the trip to text and back, including those without a
    // character in the code page.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    const TEncoding& ansi = TEncoding::Default();
    const QString text = ansi.GetString(all);
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(ansi.GetBytes(text), all);
    EXPECT_EQ(text[0x80], QChar(0x20AC));
    EXPECT_EQ(ansi.GetBytes(QString::fromUtf8("€‰ž")), QByteArray("\x80\x89\x9E"));
    EXPECT_EQ(TEncoding::UTF8().GetPreamble(), QByteArray("\xEF\xBB\xBF"));
    EXPECT_EQ(TNoBOMUnicode().GetPreamble(), QByteArray());
    EXPECT_EQ(TNoBOMUnicode().GetBytes(QString::fromUtf8("é")), QByteArray("\xC3\xA9"));
}

TEST(QorLibExceptions, ChainText)
{
    const Exception inner("Bestand ontbreekt\r\nregel 2");
    const Exception outer("Opslaan mislukt", inner);
    // Each message in the chain gets its own closing dot, and the inner one follows after
    // "Inner:". With true the line breaks become [br].
    EXPECT_EQ(ExceptionChainText(outer, false),
              "Opslaan mislukt.\r\nInner:\r\nBestand ontbreekt\r\nregel 2.");
    EXPECT_EQ(ExceptionChainText(outer, true), "Opslaan mislukt.[br]Inner:[br]Bestand ontbreekt[br]regel 2.");
    // No dot after characters up to ".".
    EXPECT_EQ(ExceptionChainText(Exception("Klaar."), false), "Klaar.");
    // The comparison is by character code: "!" is 33 and ")" is 41, both below 46 for the dot,
    // while letters lie above it.
    EXPECT_EQ(ExceptionChainText(Exception("Fout!"), false), "Fout!");
    EXPECT_EQ(ExceptionChainText(Exception("(fout)"), false), "(fout)");
    // An empty message has no last character to look at and stays empty.
    EXPECT_EQ(ExceptionChainText(Exception(""), false), "");
    EXPECT_EQ(ExceptionChainText(std::runtime_error("std fout"), false), "std fout.");
    EXPECT_EQ(
        FormatExceptionText("SaveZaak", outer, true),
        "Exception in SaveZaak. Details:[br]Opslaan mislukt.[br]Inner:[br]Bestand ontbreekt[br]regel 2.");
}

TEST(QorLibOther, GuidTexts)
{
    const QString hex = NewGuidHex();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(hex).hasMatch()) << hex.toStdString();
    EXPECT_NE(hex, NewGuidHex());
    const QString str = NewGuidStr();
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(str)
                    .hasMatch())
        << str.toStdString();
}

TEST(QorLibOther, ParamValues)
{
    const QStringList args = {"DoLog=true", "los", "gebruikersnaam=Jan=K", "dolog=false", "=leeg"};
    EXPECT_EQ(GetParamValueFrom(args, "DOLOG"), "true"); // the first, without regard to case
    // Only the first "=" separates, so the value may contain more of them.
    EXPECT_EQ(GetParamValueFrom(args, "gebruikersnaam"), "Jan=K");
    // An argument without "=" gives the same empty text as an unknown name.
    EXPECT_EQ(GetParamValueFrom(args, "los"), "");
    EXPECT_EQ(GetParamValueFrom(args, "onbekend"), "");
    EXPECT_EQ(GetParamValue("jovik-not-an-argument"), "");
}

TEST(QorLibOther, FadeColorStep)
{
    EXPECT_EQ(FadeColorStep(0x000000, 0xFFFFFF), 0x242424); // a seventh: 255 / 7 = 36
    EXPECT_EQ(FadeColorStep(0x0000FF, 0x000000), 0x0000DB); // 255 - 36 = 219
    EXPECT_EQ(FadeColorStep(0x050A00, 0x000000), 0x000900); // below 7 the whole way: 5 -> 0, 10 -> 9
    EXPECT_EQ(FadeColorStep(TColor(0x7F123456), 0x123456), 0x123456); // the top byte becomes 0
    // Repeated steps must reach the target exactly. A seventh of a difference below 7 is 0 in
    // whole numbers, so without the final jump the colour would stop short. A difference of 255
    // needs 28 steps, so 60 is ample.
    TColor c = 0x00FF00;
    for (int i = 0; i < 60; ++i)
        c = FadeColorStep(c, 0x0000FF);
    EXPECT_EQ(c, 0x0000FF);
}

TEST(QorLibOther, PlaceFormAtMouse)
{
    const QRect monitor(0, 0, 1920, 1080);
    const QSize form(400, 300);
    // The form is centred on the mouse: 960 - 200 = 760 and 540 - 150 = 390.
    EXPECT_EQ(PlaceFormAtMouse(form, {960, 540}, monitor), QPoint(760, 390));
    // Centring would give 1700 and 920, so the form is moved back to stay 50 pixels from the edge:
    // 1920 - 400 - 50 = 1470 and 1080 - 300 - 50 = 730.
    EXPECT_EQ(PlaceFormAtMouse(form, {1900, 1070}, monitor), QPoint(1470, 730));
    EXPECT_EQ(PlaceFormAtMouse(form, {0, 0}, monitor), QPoint(50, 50));
    // A form larger than the monitor keeps its top left corner 50 pixels in.
    EXPECT_EQ(PlaceFormAtMouse(QSize(3000, 2000), {960, 540}, monitor), QPoint(50, 50));
    // On a second monitor the limits count from its own left edge: 1920 + 1920 - 400 - 50 = 3390.
    EXPECT_EQ(PlaceFormAtMouse(form, {3830, 10}, QRect(1920, 0, 1920, 1080)), QPoint(3390, 50));
}

TEST(QorLibOther, ProcessFacts)
{
    const qint64 size = GetWorkingSetSize();
    EXPECT_GT(size, 1024 * 1024);
    // Memory is held in whole pages, so the size must be a multiple of the page size.
    EXPECT_EQ(size % sysconf(_SC_PAGESIZE), 0);
    const passwd* pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(GetWindowsUserName(), QString::fromLocal8Bit(pw->pw_name));
}

TEST(QorLibProcess, ShellOpenHandsTheOpenerAnAbsolutePath)
{
    // A stand-in opener first on PATH records what it was asked to open.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath("opened.txt");
    ASSERT_TRUE(testsupport::WriteFileBytes(
        dir.filePath("xdg-open"),
        ("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out + ".tmp'\nmv '" + out + ".tmp' '" + out + "'\n")
            .toUtf8()));
    QFile::setPermissions(dir.filePath("xdg-open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray savedPath = qgetenv("PATH");
    // The folder comes before the saved PATH, so the script is found first while mv can still be
    // found.
    qputenv("PATH", dir.path().toUtf8() + ":" + savedPath);
    // The name starts with a dash, which an opener could take for an option; as an absolute path
    // it starts with a slash.
    const bool started = ShellOpen(nullptr, "-rapport.pdf");
    // Restored before the ASSERT, which would leave the test at once on failure and keep the
    // changed PATH for later tests.
    qputenv("PATH", savedPath);
    ASSERT_TRUE(started);
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(out) && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_EQ(testsupport::ReadFileBytes(out), (QDir::currentPath() + "/-rapport.pdf\n").toUtf8());
    EXPECT_FALSE(ShellOpen(nullptr, ""));
}
