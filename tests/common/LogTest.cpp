// The application log against real files in a temporary folder: line formats, kinds,
// the byte-order mark, rotation and expiry, fallback folders, the error event in the
// main thread, the memo and stopping with lines still queued.
#include "common/Clock.h"
#include "common/UserInteraction.h"
#include "common/uLog.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

// The UTF-8 byte-order mark is three bytes long, which is why the tests below strip it with
// mid(3).
const QByteArray kBom("\xEF\xBB\xBF");

// Puts a fixed clock in force for the length of a scope, so that time stamps and rotated file
// names can be predicted to the second. The destructor passes a null pointer to SetClock and not
// the earlier clock, so an inner scope would not bring back an outer one.
class FixedClockScope {
public:
    explicit FixedClockScope(TDateTime now) : FClock(std::make_shared<TFixedClock>(now)) { SetClock(FClock); }
    ~FixedClockScope() { SetClock(nullptr); }
    TFixedClock& Clock() { return *FClock; }

private:
    std::shared_ptr<TFixedClock> FClock;
};

// Gives each test its own temporary folder, which QTemporaryDir removes with the fixture. A log
// made in a test body is a local there, so it is gone before the folder is.
class LogFileTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works with an invalid
    // folder.
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
    QString Dir() const { return FDir.path(); }
    // With multiThreaded on, a test must call Flush before it reads the file; with it off, the
    // line is in the file when AddLog returns. withErrorThread decides whether the error handler
    // runs later in the main thread or inside the AddLog call itself.
    std::unique_ptr<TLog> MakeLog(bool multiThreaded = true, bool withErrorThread = true)
    {
        auto log = std::make_unique<TLog>(multiThreaded, withErrorThread);
        // The folder Apps does not exist yet. It matters only to the fallback test, which creates
        // it; the other tests write to the path set on the next line.
        log->SetProgramFile(Dir() + "/Apps/Prog");
        log->SetPath(Dir());
        log->SetLogName("jovlog.txt");
        log->SetLogTypes({ltStandard, ltError, ltDebug, ltEngine, ltImportant});
        return log;
    }
    QByteArray Read(const QString& name) const { return ReadFileBytes(Dir() + "/" + name); }
    // The log file "jovlog.txt" in the test's folder, as a log names it.
    TLogFileTarget Target() const
    {
        TLogFileTarget target;
        target.Path = Dir() + "/";
        target.LogName = "jovlog.txt";
        target.LogFile = target.Path + target.LogName;
        return target;
    }

    QTemporaryDir FDir;
};

// The memo and the error handler run in queued calls to the main thread: serve them until
// the condition holds. Each call wakes the loop; there is no deadline to miss under load.
bool WaitUntil(const std::function<bool()>& done)
{
    // The condition is tested before any event is served, so one that already holds returns at
    // once. The result is true in every case and only lets the call stand inside EXPECT_TRUE; the
    // caller must wait for something that is sure to come.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return true;
}

// The log file as a pipe, read on a thread of the test once Ready holds, until the end mark
// that Finish writes after everything else. A pipe has no size and a writer stalls on it as on
// a slow disk until someone reads. The test holds the pipe open for writing too, so that the
// reads wait for data instead of ending between the writer's batches.
class TPipeReader {
public:
    explicit TPipeReader(const QString& File)
    {
        const QByteArray name = QFile::encodeName(File);
        // If the name already exists, mkfifo fails and FFd stays -1, which IsOpen reports. On
        // Linux, opening a pipe with O_RDWR does not wait for a second party, so the constructor
        // returns at once.
        if (mkfifo(name.constData(), 0600) == 0)
            FFd = open(name.constData(), O_RDWR);
    }
    ~TPipeReader() { Finish(); }
    bool IsOpen() const { return FFd >= 0; }
    // Ready is called on the reader thread, over and over until it holds, so it may only use data
    // that can be read from there. The default starts reading immediately.
    void Start(std::function<bool()> Ready = [] { return true; })
    {
        FReader = std::thread([this, Ready] {
            while (!Ready())
                std::this_thread::yield();
            char buffer[65536];
            // The mark is looked for at the end of everything collected so far, not in the last
            // buffer, because it may arrive split over two reads.
            while (!FRead.endsWith(kEnd)) {
                const ssize_t n = read(FFd, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                FRead.append(buffer, n);
            }
        });
    }
    // What the pipe carried before the end mark.
    QByteArray Finish()
    {
        // The descriptor doubles as the sign that the pipe is still in use. A second call, such as
        // the one from the destructor after a test has called Finish itself, skips this block and
        // returns the same bytes again.
        if (FFd >= 0) {
            if (FReader.joinable()) {
                // A pipe delivers bytes in the order written, so the mark comes last only if the
                // log has finished writing. Callers therefore flush the log, or let WriteLogLines
                // return, before they call Finish.
                const ssize_t n = write(FFd, kEnd.constData(), size_t(kEnd.size()));
                (void)n;
                // The join must come before the close, since the reader still uses the descriptor,
                // and before FRead is looked at, since that buffer has no lock.
                FReader.join();
            }
            close(FFd);
            FFd = -1;
        }
        // If reading broke off on an error, the mark is missing and the bytes are returned as they
        // came.
        return FRead.endsWith(kEnd) ? FRead.chopped(kEnd.size()) : FRead;
    }

private:
    // The mark ends in a bare LF. Log lines end in CR LF, so a complete log line cannot be
    // mistaken for it, even one with the same word.
    static inline const QByteArray kEnd = QByteArrayLiteral("#einde\n");
    int FFd = -1;
    std::thread FReader;
    // Belongs to the reader thread from Start until the join in Finish.
    QByteArray FRead;
};

} // namespace

TEST(LogLine, LabelsAreNineCharacters)
{
    // The loop walks the numeric values from ltStandard to ltImportant, so a kind added between
    // them is checked as well. Equal widths keep the columns after the label aligned: "Error" gets
    // four spaces, "Interface" fills the nine by itself.
    for (int t = ltStandard; t <= ltImportant; ++t)
        EXPECT_EQ(LogTypeLabel(TLogType(t)).size(), 9) << t;
    EXPECT_EQ(LogTypeLabel(ltError), "Error    ");
    EXPECT_EQ(LogTypeLabel(ltInterface), "Interface");
}

TEST(LogLine, FormatFollowsTheSwitches)
{
    FixedClockScope clock(EncodeDateTime(2026, 12, 14, 18, 48, 22, 123));
    // The thread number is that of the test's own thread, because FormatLogLine is called directly
    // here and no writer thread is involved.
    const QString tid = QString::number(gettid());
    // An identifier given by the caller wins over the thread number, and the thread number only
    // fills in for an empty one. With identifiers on and neither available, the separator is still
    // written, so the line starts with " | ". With identifiers off, "abc" is ignored.
    struct Case {
        bool date, type, identifier, threadId;
        QString id, expected;
    } cases[] = {
        {false, false, false, false, "abc", "Logging aan."},
        {true, false, false, false, "", "14-12-2026 18:48:22.123 | Logging aan."},
        {true, true, false, false, "", "14-12-2026 18:48:22.123 | Standard  | Logging aan."},
        {false, false, true, false, "", " | Logging aan."},
        {false, false, true, true, "", tid + " | Logging aan."},
        {false, false, true, true, "abc", "abc | Logging aan."},
        {true, true, true, false, "abc", "14-12-2026 18:48:22.123 | Standard  | abc | Logging aan."},
    };
    // One log serves all the cases; this works because every case sets all four switches again.
    TLog log(false, false);
    for (const Case& c : cases) {
        log.SetLogDate(c.date);
        log.SetLogTheType(c.type);
        log.SetLogIdentifier(c.identifier);
        log.SetIdentifyWithThreadID(c.threadId);
        EXPECT_EQ(log.FormatLogLine(ltStandard, "Logging aan.", c.id), c.expected)
            << c.expected.toStdString();
    }
}

TEST(LogLine, DefaultLocationIsAFolderNamedLikeTheLog)
{
    // The file name is the program's base name in lower case with its extension replaced by .log,
    // and the folder beside the program carries that same name: Prog.exe gives prog.log/prog.log.
    struct Case {
        QString program, path, name;
    } cases[] = {
        {"/opt/Apps/Prog.exe", "/opt/Apps/prog.log/", "prog.log"},
        {"/opt/Apps/Jovik", "/opt/Apps/jovik.log/", "jovik.log"},
        {"/opt/x/JovikPrint.bin", "/opt/x/jovikprint.log/", "jovikprint.log"},
    };
    for (const Case& c : cases) {
        QString path, name;
        DefaultLogLocation(c.program, path, name);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(name, c.name);
    }
    TLog log(false, false);
    // A new log has no kinds switched on, so it writes nothing until SetLogTypes is called.
    EXPECT_TRUE(log.LogTypes().IsEmpty());
    EXPECT_EQ(log.LogFile(), log.Path() + log.LogName());
    // Log() hands out one shared object, so settings changed through it remain for later users.
    EXPECT_EQ(&Log(), &Log());
}

TEST_F(LogFileTest, KindsSwitchedOffWriteNothingAndBadFormatsStillRaise)
{
    auto log = MakeLog();
    log->SetLogTypes({});
    log->AddLog(ltStandard, "never");
    // A kind that is off leaves the last line untouched too, not just the file.
    EXPECT_TRUE(log->LastLogLine().isEmpty());
    // The text is formatted even though the kind is off, so a mismatch between format and
    // arguments shows up regardless of the log settings.
    EXPECT_THROW(log->AddLogFmt(ltStandard, "%d", {"text"}), EConvertError);

    log->SetLogTypes({ltError});
    log->AddLog(ltStandard, "standard is off");
    log->AddLog(ltError, "fout één");
    log->AddLog(ltDebug, QStringList{"debug", "is off"});
    log->AddLog(ltError, QStringList{"twee", "drie"});
    log->AddLogFmt(ltError, "nummer %d", {4});
    // Read before Flush on purpose: the last line is set by the calling thread and does not wait
    // for the writer.
    EXPECT_EQ(log->LastLogLine(), "nummer 4");
    ASSERT_TRUE(log->Flush(10000));
    // A list becomes one line per entry, and the debug list in between has left no trace.
    EXPECT_EQ(Read("jovlog.txt"), kBom + QString("fout één\r\ntwee\r\ndrie\r\nnummer 4\r\n").toUtf8());
}

TEST_F(LogFileTest, AnExistingEmptyFileGetsNoByteOrderMark)
{
    // The mark goes with creating the file, not with finding it empty: a file of zero bytes that
    // already exists gets only the line. ClearLog, in contrast, leaves a file holding just the
    // mark.
    ASSERT_TRUE(WriteFileBytes(Dir() + "/jovlog.txt", ""));
    auto log = MakeLog(false);
    log->AddLog(ltStandard, "eerste");
    EXPECT_EQ(Read("jovlog.txt"), QByteArray("eerste\r\n"));
    log->ClearLog();
    EXPECT_EQ(Read("jovlog.txt"), kBom);
}

TEST_F(LogFileTest, RotatesFromTheExactSizeUnderTheClock)
{
    FixedClockScope clock(EncodeDateTime(2026, 12, 14, 18, 48, 22, 0));
    const QString rotated = "jovlog 2026.12.14 18-48-22.txt";
    struct Case {
        // Rotation looks at the size after the write, and the limit itself already counts. For
        // 5120128 the file is prepared with 5120125 bytes; "x" and CR LF add three and reach the
        // limit exactly, while one byte less keeps the file in place.
        qint64 sizeAfterWrite;
        bool rotates;
    } cases[] = {{5120127, false}, {5120128, true}, {5200000, true}};
    for (const Case& c : cases) {
        // The clock stands still, so each rotation in this loop aims for the same name. A file
        // left by the previous case would make the check below pass without a rotation.
        QFile::remove(Dir() + "/" + rotated);
        // The line "x" with CR LF brings the file to the size under test.
        ASSERT_TRUE(WriteFileBytes(Dir() + "/jovlog.txt", QByteArray(c.sizeAfterWrite - 3, 'a')));
        auto log = MakeLog();
        log->AddLog(ltStandard, "x");
        ASSERT_TRUE(log->Flush(10000));
        EXPECT_EQ(QFileInfo::exists(Dir() + "/" + rotated), c.rotates) << c.sizeAfterWrite;
        if (c.rotates) {
            EXPECT_EQ(QFileInfo(Dir() + "/" + rotated).size(), c.sizeAfterWrite);
            // Rotation only renames. The current file does not exist again until the next line
            // creates it, this time with a byte-order mark.
            EXPECT_FALSE(QFileInfo::exists(Dir() + "/jovlog.txt"));
            log->AddLog(ltStandard, "nieuw");
            ASSERT_TRUE(log->Flush(10000));
            EXPECT_EQ(Read("jovlog.txt"), kBom + "nieuw\r\n");
        } else {
            EXPECT_EQ(QFileInfo(Dir() + "/jovlog.txt").size(), c.sizeAfterWrite);
        }
    }
    // The name is passed without its extension, and every part of the time is padded with zeros.
    EXPECT_EQ(RotatedLogFileName("/a/b/jovlog", EncodeDateTime(2026, 1, 2, 3, 4, 5, 0)),
              "/a/b/jovlog 2026.01.02 03-04-05");
}

TEST_F(LogFileTest, LinesAreWrittenAsUtf8WithCrLf)
{
    TLogFileTarget target = Target();
    // WriteLogLines is called directly, without a log or a thread. An empty string is a line too
    // and yields a bare CR LF.
    ASSERT_TRUE(WriteLogLines({"plain", QString::fromUtf8("caf\u00e9 \u20ac 1"), "", "end"}, target));
    EXPECT_EQ(Read("jovlog.txt"), kBom + QByteArray("plain\r\ncaf\xc3\xa9 \xe2\x82\xac 1\r\n\r\nend\r\n"));
}

TEST_F(LogFileTest, ABigBatchRotatesAtTheLimitUnderUniqueNamesAndLosesNoLine)
{
    FixedClockScope clock(EncodeDateTime(2026, 12, 14, 18, 48, 22, 0));
    constexpr qint64 kLimit = 5120128;
    // Ten bytes under the limit, so the first line of the batch already causes a rotation. Each
    // line takes 7 + 993 + 2 = 1002 bytes. After that first line, two new files take 5110 lines
    // each to reach the limit, and the remaining 779 lines end up in jovlog.txt: three rotated
    // files and the current one.
    ASSERT_TRUE(WriteFileBytes(Dir() + "/jovlog.txt", QByteArray(kLimit - 10, 'a')));
    QStringList lines;
    for (int i = 0; i < 11000; ++i)
        lines << QString("%1 ").arg(i, 6, 10, QChar('0')) + QString(993, 'r');
    TLogFileTarget target = Target();
    ASSERT_TRUE(WriteLogLines(lines, target));

    // In the order of writing. With the clock fixed, all rotations fall in the same second, so the
    // second and third get a numbered suffix instead of overwriting the first.
    const QStringList files = {"jovlog 2026.12.14 18-48-22.txt", "jovlog 2026.12.14 18-48-22_001.txt",
                               "jovlog 2026.12.14 18-48-22_002.txt", "jovlog.txt"};
    QByteArray all;
    for (const QString& name : files) {
        const QFileInfo info(Dir() + "/" + name);
        ASSERT_TRUE(info.exists()) << name.toStdString();
        if (name != "jovlog.txt") {
            // The limit is checked between lines, so a rotated file has reached it but exceeds it
            // by less than one line of 1002 bytes.
            EXPECT_GE(info.size(), kLimit) << name.toStdString();
            EXPECT_LT(info.size(), kLimit + 1002) << name.toStdString();
        }
        // The first file was created by WriteFileBytes and keeps the permissions it got there. The
        // files created by the log must not be readable for other users.
        if (name != files.first()) { // made by the log, not by the test
            EXPECT_FALSE(info.permissions() & QFileDevice::ReadOther) << name.toStdString();
        }
        QByteArray data = Read(name);
        // Each new file may open with its own mark. Without the marks, the files joined together
        // must equal the original content followed by the whole batch.
        all += data.startsWith(kBom) ? data.mid(3) : data;
    }
    EXPECT_EQ(QDir(Dir()).entryList(QDir::Files).size(), files.size());
    QByteArray expected(kLimit - 10, 'a');
    for (const QString& line : lines)
        expected += line.toUtf8() + "\r\n";
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both texts of some 16 MB when
    // they differ.
    EXPECT_TRUE(all == expected);
}

TEST_F(LogFileTest, APipeAsTheLogFileGetsEveryLineOfABatchPastTheRotationSize)
{
    // A pipe has no size, so it never rotates: a batch of 6 MB goes through it whole.
    TPipeReader pipe(Dir() + "/jovlog.txt");
    ASSERT_TRUE(pipe.IsOpen());
    // Reading must start before the batch is written: WriteLogLines runs on this thread and would
    // block for good once the pipe is full.
    pipe.Start();
    QStringList lines;
    for (int i = 0; i < 6000; ++i)
        lines << QString("%1 ").arg(i, 6, 10, QChar('0')) + QString(993, 'p');
    TLogFileTarget target = Target();
    EXPECT_TRUE(WriteLogLines(lines, target));
    const QByteArray written = pipe.Finish();
    // No byte-order mark is expected, since the pipe exists before the log opens it.
    QByteArray expected;
    for (const QString& line : lines)
        expected += line.toUtf8() + "\r\n";
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
}

TEST_F(LogFileTest, ExpiryDeletesOnlyOldRotatedFiles)
{
    FixedClockScope clock(EncodeDateTime(2026, 12, 14, 12, 0, 0, 0));
    // Seven days before the clock is 7 December at 12:00:00, so 11:59:59 is too old and 12:00:01
    // in the next list is not. All files are written just now, so the age can only come from the
    // time in the name.
    const QStringList old = {"jovlog 2026.12.01 10-00-00.txt", "jovlog 2026.12.07 11-59-59.txt"};
    // Besides the recent files, these stay: the current file, which has no time in its name, and
    // old files with another base name or another extension.
    const QStringList keep = {"jovlog 2026.12.07 12-00-01.txt", "jovlog 2026.12.13 09-00-00.txt",
                              "jovlog.txt", "other 2020.01.01 00-00-00.txt",
                              "jovlog 2020.01.01 00-00-00.log"};
    for (const QString& name : old + keep)
        ASSERT_TRUE(WriteFileBytes(Dir() + "/" + name, "x"));
    auto log = MakeLog(false);
    // Zero days switches expiry off; it does not mean that everything is too old.
    log->SetExpirationFilesDays(0);
    log->CleanUpLogFiles();
    for (const QString& name : old + keep)
        EXPECT_TRUE(QFileInfo::exists(Dir() + "/" + name)) << name.toStdString();
    log->SetExpirationFilesDays(7);
    log->CleanUpLogFiles();
    for (const QString& name : old)
        EXPECT_FALSE(QFileInfo::exists(Dir() + "/" + name)) << name.toStdString();
    for (const QString& name : keep)
        EXPECT_TRUE(QFileInfo::exists(Dir() + "/" + name)) << name.toStdString();
}

TEST_F(LogFileTest, RotationAlsoExpiresOldFiles)
{
    FixedClockScope clock(EncodeDateTime(2026, 12, 14, 12, 0, 0, 0));
    ASSERT_TRUE(WriteFileBytes(Dir() + "/jovlog 2026.11.01 10-00-00.txt", "x"));
    ASSERT_TRUE(WriteFileBytes(Dir() + "/jovlog.txt", QByteArray(5120128, 'a')));
    auto log = MakeLog();
    log->SetExpirationFilesDays(7);
    // This line takes the file past the limit. The test does not call CleanUpLogFiles itself, so
    // the removal of the November file must come from the rotation.
    log->AddLog(ltStandard, "x");
    ASSERT_TRUE(log->Flush(10000));
    EXPECT_FALSE(QFileInfo::exists(Dir() + "/jovlog 2026.11.01 10-00-00.txt"));
    EXPECT_TRUE(QFileInfo::exists(Dir() + "/jovlog 2026.12.14 12-00-00.txt"));
}

TEST_F(LogFileTest, FallbackFolders)
{
    ASSERT_TRUE(QDir().mkpath(Dir() + "/Apps"));
    // The default folder prog.log/ with a file of that name in the way.
    {
        ASSERT_TRUE(WriteFileBytes(Dir() + "/Apps/prog.log", "old file"));
        auto log = MakeLog();
        // ResetPath undoes both the path and the log name set by MakeLog, which is why the file
        // below is called prog.log and not jovlog.txt.
        log->ResetPath();
        // The configured path is still reported before the first write; the obstacle is only met
        // when the file is opened.
        EXPECT_EQ(log->Path(), Dir() + "/Apps/prog.log/");
        log->AddLog(ltStandard, "een");
        ASSERT_TRUE(log->Flush(10000));
        EXPECT_EQ(ReadFileBytes(Dir() + "/Apps/prog.logging/prog.log"), kBom + "een\r\n");
        EXPECT_EQ(ReadFileBytes(Dir() + "/Apps/prog.log"), "old file");
        log->AddLog(ltStandard, "twee"); // later batches stay in the fallback
        ASSERT_TRUE(log->Flush(10000));
        EXPECT_EQ(ReadFileBytes(Dir() + "/Apps/prog.logging/prog.log"), kBom + "een\r\ntwee\r\n");
    }
    // A folder two levels deep cannot be made: the program's folder takes the file.
    {
        auto log = MakeLog(false);
        log->SetPath(Dir() + "/missing/deeper");
        log->AddLog(ltStandard, "drie");
        EXPECT_EQ(ReadFileBytes(Dir() + "/Apps/jovlog.txt"), kBom + "drie\r\n");
        // After a fallback, LogFile names the file that was really written, not the one that was
        // configured.
        EXPECT_EQ(log->LogFile(), Dir() + "/Apps/jovlog.txt");
    }
    // The program's folder takes no files either: the user's state folder.
    {
        const QByteArray savedState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", (Dir() + "/state").toUtf8());
        // A plain file used as a parent folder blocks both the log path and the program's folder.
        // Unlike missing permissions, this also holds when the tests run as root.
        ASSERT_TRUE(WriteFileBytes(Dir() + "/blocker", "a file, not a folder"));
        auto log = MakeLog();
        log->SetProgramFile(Dir() + "/blocker/Prog");
        log->SetPath(Dir() + "/blocker/logs");
        log->AddLog(ltStandard, "vier");
        ASSERT_TRUE(log->Flush(10000));
        EXPECT_EQ(LogStateFolder(Dir() + "/blocker/Prog"), Dir() + "/state/prog/");
        EXPECT_EQ(ReadFileBytes(Dir() + "/state/prog/jovlog.txt"), kBom + "vier\r\n");
        // A null value means that the variable was not set before, so it is removed rather than
        // left behind empty.
        if (savedState.isNull())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", savedState);
    }
}

TEST_F(LogFileTest, ErrorLinesReachTheMainThreadInOrder)
{
    auto log = MakeLog();
    QStringList seen;
    bool allInMainThread = true;
    TObject* sender = nullptr;
    log->SetOnError([&](TObject* s, const QString& text) {
        // The flag can only go from true to false, so a single call in another thread is
        // remembered to the end.
        allInMainThread =
            allInMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        sender = s;
        seen << text;
    });
    QStringList expected;
    // Logging from a second thread makes the test meaningful: a handler called directly would then
    // run in the wrong thread. The standard lines in between must not reach the handler, which
    // leaves 500 single errors and the two list entries, 502 calls in all.
    std::thread worker([&] {
        for (int i = 0; i < 500; ++i) {
            log->AddLog(ltError, QString("fout %1").arg(i));
            log->AddLog(ltStandard, QString("gewoon %1").arg(i));
        }
        log->AddLog(ltError, QStringList{"lijst a", "lijst b"});
    });
    worker.join();
    for (int i = 0; i < 500; ++i)
        expected << QString("fout %1").arg(i);
    expected << "lijst a"
             << "lijst b";
    EXPECT_TRUE(seen.isEmpty()); // nothing runs before the main thread serves its queue
    EXPECT_TRUE(WaitUntil([&] { return seen.size() >= expected.size(); }));
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(allInMainThread);
    EXPECT_NE(sender, nullptr);
    EXPECT_NE(sender, log.get()); // the error thread is the sender
}

TEST_F(LogFileTest, WithoutErrorThreadTheHandlerRunsAtOnce)
{
    auto log = MakeLog(true, false);
    QStringList seen;
    TObject* sender = nullptr;
    log->SetOnError([&](TObject* s, const QString& text) {
        sender = s;
        seen << text;
    });
    // The handler has run before AddLog returns, so the result can be checked without serving
    // events, and the log itself is the sender.
    log->AddLog(ltError, "meteen");
    log->AddLog(ltError, QStringList{"lijst"}); // the list entry needs the error thread
    EXPECT_EQ(seen, QStringList{"meteen"});
    EXPECT_EQ(sender, log.get());
}

TEST_F(LogFileTest, StoppingWritesTheQueuedLinesAndDoesNotWaitForTheMainThread)
{
    constexpr int kLines = 20000;
    {
        auto log = MakeLog();
        int errors = 0;
        log->SetOnError([&](TObject*, const QString&) { ++errors; });
        // One line in a hundred is an error, so 200 calls for the handler are under way when the
        // log is destroyed.
        for (int i = 0; i < kLines; ++i)
            log->AddLog(i % 100 == 0 ? ltError : ltStandard, QString("regel %1").arg(i));
        // This blocks the main thread until the log has stopped. If stopping waited for the error
        // handler, which needs this same thread, the test would hang here.
        log.reset(); // the main thread serves no events meanwhile
        QCoreApplication::processEvents();
        EXPECT_EQ(errors, 0); // the handler is detached with the log
    }
    const QByteArray data = Read("jovlog.txt");
    ASSERT_TRUE(data.startsWith(kBom));
    const QList<QByteArray> lines = data.mid(3).split('\n');
    // The text after the final LF counts as an empty last element, hence one more than the number
    // of lines.
    ASSERT_EQ(lines.size(), kLines + 1);
    // A sample of every 997th line, with the last line checked separately below; the count above
    // covers the lines in between.
    for (int i = 0; i < kLines; i += 997)
        EXPECT_EQ(lines.at(i), QString("regel %1\r").arg(i).toUtf8());
    EXPECT_EQ(lines.at(kLines - 1), QString("regel %1\r").arg(kLines - 1).toUtf8());
}

TEST_F(LogFileTest, ABurstWaitsForRoomUnderTheQueueBoundAndLosesNoLine)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 5000;
    constexpr int kBig = 2000;
    const QString text(40, u'x');
    // For the 40 characters of text this gives 7 + 40 + 2 = 49 bytes.
    const qint64 lineBytes = 7 + text.size() + 2; // "t/nnnn " + text + CR LF, as the file takes it
    // The log file is a pipe that nobody reads until the queue has filled to its bound: the
    // writer stalls on it, however fast this machine writes and however slowly the callers
    // make their lines.
    TPipeReader pipe(Dir() + "/jovlog.txt");
    ASSERT_TRUE(pipe.IsOpen());
    auto log = MakeLog();
    log->SetQueueLimitBytes(1); // raised to the minimum
    ASSERT_EQ(log->QueueLimitBytes(), TLog::MinimumQueueLimitBytes);

    // Atomic, because the calling threads raise it while the reader thread polls it.
    std::atomic<int> callersDone{0};
    // Bound to come: the writer cannot go on until the pipe is read, so the callers fill the
    // queue up to the last line that fits (or, when they never wait, finish).
    pipe.Start([&] {
        // The peak is above the bound less one line when the next line of 49 bytes no longer fits.
        // The second condition lets reading start even if the callers finish without waiting, so
        // that the test then fails on the checks below instead of hanging.
        return log->QueuePeakBytes() > TLog::MinimumQueueLimitBytes - lineBytes || callersDone == kThreads;
    });
    std::vector<std::thread> threads;
    // The thread number is captured by value, because the loop variable changes while the threads
    // run.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i)
                log->AddLog(ltStandard, QString("%1/%2 ").arg(t).arg(i, 4, 10, QChar('0')) + text);
            ++callersDone;
        });
    for (std::thread& t : threads)
        t.join();
    // Joining the callers only means that their lines are queued. The flush gets them into the
    // pipe and leaves the queue empty for the big batch.
    ASSERT_TRUE(log->Flush(60000));
    // 2 MB went through a 64 KB queue: each caller may pass the bound by its one line at most.
    EXPECT_LE(log->QueuePeakBytes(), TLog::MinimumQueueLimitBytes + kThreads * lineBytes);
    EXPECT_GT(log->QueuePeakBytes(), TLog::MinimumQueueLimitBytes - lineBytes); // the callers did wait

    // A single batch bigger than the bound goes in when nothing waits, and is written whole.
    QStringList big;
    // The lines run from "groot 0 " to "groot 1999 " and take 104,890 bytes together, more than
    // the 64 KB bound, so a rule that waited for enough room would block for good.
    for (int i = 0; i < kBig; ++i)
        big << QString("groot %1 ").arg(i) + text;
    log->AddLog(ltStandard, big);
    ASSERT_TRUE(log->Flush(60000));
    const QList<QByteArray> lines = pipe.Finish().split('\n');
    log.reset();
    ASSERT_EQ(lines.size(), kThreads * kLines + kBig + 1);
    // Threads may interleave freely, but the lines of one thread must keep their order. A line
    // starting with "2/0007" is accepted only if seven lines of thread 2 came before it.
    std::vector<int> next(kThreads, 0);
    for (int n = 0; n < kThreads * kLines; ++n) {
        const QByteArray& line = lines.at(n);
        // The first character is the thread number, which works as long as kThreads is at most
        // ten.
        const int t = line.left(1).toInt();
        ASSERT_EQ(line,
                  QString("%1/%2 ").arg(t).arg(next[t]++, 4, 10, QChar('0')).toUtf8() + text.toUtf8() + "\r")
            << n;
    }
    EXPECT_EQ(lines.at(kThreads * kLines), big.first().toUtf8() + "\r");
    EXPECT_EQ(lines.at(kThreads * kLines + kBig - 1), big.last().toUtf8() + "\r");
}

namespace {

// A memo that records what the log does to it. Its members have no lock: the test reads them in
// the main thread, where the log is expected to make its calls, and InMainThread records whether
// AppendLines kept to that.
class TListMemo : public TLogMemo {
public:
    int LineCount() const override { return int(Lines.size()); }
    void Clear() override
    {
        Lines.clear();
        ++Clears;
    }
    void AppendLines(const QStringList& lines) override
    {
        InMainThread = InMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        Lines << lines;
    }
    void ShowEnd() override { ++ShowEnds; }
    QStringList Lines;
    int Clears = 0;
    int ShowEnds = 0;
    bool InMainThread = true;
};

} // namespace

TEST_F(LogFileTest, MemoGetsLinesInTheMainThreadAndKeepsAboutTwoThousand)
{
    TListMemo memo;
    auto log = MakeLog();
    log->SetLogToFile(false);
    log->SetMemo(&memo);
    // The memo is emptied before an append, once it already holds more than about two thousand
    // lines. So 2001 lines may stand, and the next one clears them and remains as the only line.
    for (int i = 0; i < 2001; ++i)
        log->AddLog(ltStandard, QString("m%1").arg(i));
    ASSERT_TRUE(log->Flush(10000));
    EXPECT_TRUE(WaitUntil([&] { return memo.Lines.size() == 2001; }));
    log->AddLog(ltStandard, "daarna");
    EXPECT_TRUE(WaitUntil([&] { return memo.Lines == QStringList{"daarna"}; }));
    EXPECT_EQ(memo.Clears, 1);
    // The first lines may arrive in one batch or in several, so only a minimum can be given: one
    // call for them and one for "daarna".
    EXPECT_GE(memo.ShowEnds, 2);
    EXPECT_TRUE(memo.InMainThread);
    EXPECT_FALSE(QFileInfo::exists(Dir() + "/jovlog.txt"));

    // A block longer than 32768 characters is cut when CutLogBlocks is on.
    memo.Lines.clear();
    log->SetCutLogBlocks(true);
    log->AddLog(ltStandard, QStringList{QString(20000, 'a'), QString(20000, 'b')});
    EXPECT_TRUE(WaitUntil([&] { return !memo.Lines.isEmpty(); }));
    ASSERT_EQ(memo.Lines.size(), 1);
    // The list reaches the memo as one block. The first entry and its CR LF take 20002 characters,
    // which leaves 32768 - 20002 = 12766 of the second before the cut mark.
    EXPECT_EQ(memo.Lines.at(0), QString(20000, 'a') + "\r\n" + QString(32768 - 20002, 'b') + "**cut**");
    log->SetMemo(nullptr);
    log->AddLog(ltStandard, "not shown");
    ASSERT_TRUE(log->Flush(10000));
    // Serving the events once more would show the line if it had still been queued for the
    // detached memo.
    QCoreApplication::processEvents();
    EXPECT_EQ(memo.Lines.size(), 1);
}

TEST_F(LogFileTest, QueuedLinesKeepTheirTextAndFollowEachChangedSwitch)
{
    TListMemo memo;
    auto log = MakeLog();
    log->SetMemo(&memo);
    const QString accented = QString::fromUtf8("caf\u00e9 \u20ac 1");
    const QString twoLines = "eerste\r\ntweede";
    const QString withKind = QString::fromUtf8("Standard  | zaak-\u00fc | ") + twoLines;
    log->AddLog(ltStandard, accented);
    EXPECT_EQ(log->LastLogLine(), accented);
    // From here each line follows the switches as they are when it is added. The first line may
    // still be queued and must not gain the new columns.
    log->SetLogTheType(true);
    log->SetLogIdentifier(true);
    log->AddLog(ltStandard, twoLines, QString::fromUtf8("zaak-\u00fc"));
    EXPECT_EQ(log->LastLogLine(), withKind);
    log->SetLogTheType(false);
    // The kind is off again but the identifier is still on. Without one for these lines, only the
    // separator is left in front.
    log->AddLog(ltDebug, QStringList{"a", accented}); // a list leaves the last line as it was
    EXPECT_EQ(log->LastLogLine(), withKind);
    log->AddLog(ltStandard, "gewoon");
    EXPECT_EQ(log->LastLogLine(), " | gewoon");
    ASSERT_TRUE(log->Flush(10000));

    // Five entries, although withKind contains a line break: the break is passed on unchanged,
    // giving two lines in the file but one entry in the memo.
    const QStringList expected = {accented, withKind, " | a", " | " + accented, " | gewoon"};
    EXPECT_EQ(Read("jovlog.txt"), kBom + (expected.join("\r\n") + "\r\n").toUtf8());
    EXPECT_TRUE(WaitUntil([&] { return memo.Lines.size() >= expected.size(); }));
    EXPECT_EQ(memo.Lines, expected);
    log->SetMemo(nullptr);
}

namespace {

// Logs from its destructor, as a global object may when the program ends.
struct TLogsAtTheEnd {
    // Not owned: the log must outlive the thread that holds this object, which the join in the
    // test ensures.
    TLog* Log;
    ~TLogsAtTheEnd() { Log->AddLog(ltStandard, "bij het einde"); }
};

} // namespace

TEST_F(LogFileTest, ALineLoggedAfterTheThreadsOwnObjectsAreGoneIsStillWritten)
{
    auto log = MakeLog();
    log->SetLogDate(true);
    std::thread worker([&] {
        // Made before the log's objects of this thread, so destroyed after them.
        thread_local TLogsAtTheEnd atTheEnd{log.get()};
        log->AddLog(ltStandard, "eerst");
    });
    // The destructors of thread_local objects have run by the time join returns, so the second
    // line is already queued when Flush is called.
    worker.join();
    ASSERT_TRUE(log->Flush(10000));
    const QList<QByteArray> lines = Read("jovlog.txt").mid(3).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.at(0).endsWith(" | eerst\r"));
    EXPECT_TRUE(lines.at(1).endsWith(" | bij het einde\r"));
    // "bij het einde" has 13 characters and "eerst" has 5. A difference of exactly 8 means that
    // the time stamps have the same length.
    EXPECT_EQ(lines.at(1).size(), lines.at(0).size() + 8); // the same time format
}

TEST_F(LogFileTest, UnhandledExceptionsAreLoggedAndShownUnlessShutUp)
{
    auto ui = std::make_shared<THeadlessUserInteraction>();
    ui->SetLogSink([](const QString&) {});
    // This setting goes beyond the test, so it is set back at the end.
    SetUserInteraction(ui);
    for (bool shutUp : {false, true}) {
        auto log = MakeLog(false);
        log->SetShutUp(shutUp);
        QString handled;
        log->SetOnException([&](TObject*, std::exception_ptr e) {
            try {
                // Throwing the exception again is the way to reach the type and message behind an
                // exception_ptr.
                std::rethrow_exception(e);
            } catch (const Exception& ex) {
                handled = ex.Message();
            }
        });
        ui->ClearMessages();
        log->HandleException(std::make_exception_ptr(EConvertError("kapot")));
        // ShutUp suppresses only the message to the user; the log line and the handler come in
        // both rounds.
        EXPECT_EQ(log->LastLogLine(), "Exception raised: 'kapot'");
        EXPECT_EQ(handled, "kapot");
        EXPECT_EQ(ui->Messages(), shutUp ? QStringList{} : QStringList{"kapot"});
    }
    SetUserInteraction(nullptr);
}

TEST_F(LogFileTest, GetLogReadsTheNewestRotatedFileAndTheCurrentOneFiltered)
{
    // This line matches both the kind and the identifier asked for below, so its absence from the
    // result shows that only the newest rotated file is read.
    ASSERT_TRUE(WriteFileBytes(Dir() + "/jovlog 2026.01.01 00-00-00.txt", "oud | Error     | a |\r\n"));
    ASSERT_TRUE(WriteFileBytes(Dir() + "/jovlog 2026.02.01 00-00-00.txt",
                               kBom + "x | Error     | a | een\r\nx | Debug     | b | twee\r\n"));
    ASSERT_TRUE(WriteFileBytes(Dir() + "/jovlog.txt", kBom + "x | Standard  | a | drie\r\n"));
    auto log = MakeLog(false);
    // The kinds switched on for writing play no part in reading back.
    log->SetLogTypes({});
    TStringList result;
    log->GetLog({ltError, ltStandard}, "a", result);
    EXPECT_EQ(result.ToQStringList(), (QStringList{"x | Error     | a | een", "x | Standard  | a | drie"}));
    // An empty set and an empty identifier mean no filter. The count of 3 also shows that the
    // result replaces the two lines from the previous call.
    log->GetLog({}, "", result);
    EXPECT_EQ(result.Count(), 3);
}
