// The application log and its worker threads: the queue thread that takes lines from
// the callers, the file writer that appends them in batches, and the memo and error
// threads that hand lines to the main thread without ever waiting for it.
#include "common/uLog.h"

#include "common/Clock.h"
#include "common/UserInteraction.h"
#include "common/qorlib.h"
#include "common/qorlibFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <optional>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int kMaxMemoLines = 2000;
constexpr int kMemoBlockChars = 32768;
constexpr qint64 kRotateBlocks = 40000; // of 128 bytes: rotate from 5,120,128 bytes on
const QString kRotateStamp = QStringLiteral(" yyyy.mm.dd hh-nn-ss");
const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

QString ExceptionMessage(std::exception_ptr e)
{
    try {
        if (e)
            std::rethrow_exception(e);
    } catch (const Exception& ex) {
        return ex.Message();
    } catch (const std::exception& ex) {
        return QString::fromLocal8Bit(ex.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
    return QString();
}

qint64 CurrentThreadId()
{
    static thread_local const qint64 id = gettid();
    return id;
}

QString ProgramFolder(const QString& programFile)
{
    return QFileInfo(programFile).absolutePath();
}

// --- Reaching the main thread ----------------------------------------------------
// Lines for the memo and the error event travel as queued calls to the application
// object. While it is being destroyed nothing more is posted; a program that never
// made one gets the calls in the worker's own thread.

enum TPostResult { prPosted, prNoApplication, prApplicationGone };

std::mutex gAppMutex;
QCoreApplication* gWatchedApp = nullptr;
QCoreApplication* gDyingApp = nullptr;
bool gAppSeen = false;

void ApplicationGoing()
{
    std::lock_guard<std::mutex> lock(gAppMutex);
    gDyingApp = gWatchedApp;
    gWatchedApp = nullptr;
}

TPostResult PostToMainThread(std::function<void()> call)
{
    std::lock_guard<std::mutex> lock(gAppMutex);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return gAppSeen ? prApplicationGone : prNoApplication;
    if (app == gDyingApp)
        return prApplicationGone;
    if (app != gWatchedApp) {
        gWatchedApp = app;
        gAppSeen = true;
        qAddPostRoutine(ApplicationGoing);
    }
    QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
    return prPosted;
}

// --- The unhandled-exception hook ------------------------------------------------

std::atomic<TLog*> gHookedLog{nullptr};
std::terminate_handler gPreviousTerminate = nullptr;
std::once_flag gTerminateOnce;

[[noreturn]] void LogTerminate()
{
    if (TLog* log = gHookedLog.load()) {
        try {
            log->HandleException(std::current_exception());
            log->Flush(2000);
        } catch (...) {
        }
    }
    if (gPreviousTerminate)
        gPreviousTerminate();
    std::abort();
}

void HookTerminate()
{
    std::call_once(gTerminateOnce, [] { gPreviousTerminate = std::set_terminate(LogTerminate); });
}

} // namespace

namespace {

const char* const kLabels[] = {"Standard ", "XML      ", "Compiler ", "Error    ", "Test     ",
                               "Debug    ", "Engine   ", "Interface", "Important"};

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Appends the text in UTF-8; a text of ASCII, as most are, is copied without a conversion
// of its own. False when the text was not ASCII.
bool AppendUtf8(QByteArray& Data, const QString& Text)
{
    const qsizetype at = Data.size();
    const qsizetype n = Text.size();
    Data.resize(at + n);
    char* out = Data.data() + at;
    const QChar* in = Text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i].unicode();
        if (c >= 0x80) {
            Data.resize(at);
            Data += Text.toUtf8();
            return false;
        }
        out[i] = char(c);
    }
    return true;
}

} // namespace

QString LogTypeLabel(TLogType ALogType)
{
    return QLatin1String(kLabels[ALogType]);
}

// The queue's lock, which a caller holds only to copy a line of bytes: a waiter spins a
// little, reading it, before it sleeps, which spares most callers the sleep and the
// wake-up that a taken mutex costs. 0 free, 1 taken, 2 taken with sleepers.
class TShortLock {
public:
    void lock()
    {
        for (int i = 0; i < 200; ++i) {
            int expected = 0;
            if (FState.load(std::memory_order_relaxed) == 0 &&
                FState.compare_exchange_weak(expected, 1, std::memory_order_acquire,
                                             std::memory_order_relaxed))
                return;
            CpuRelax();
        }
        while (FState.exchange(2, std::memory_order_acquire) != 0)
            FState.wait(2, std::memory_order_relaxed);
    }
    bool try_lock()
    {
        int expected = 0;
        return FState.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                              std::memory_order_relaxed);
    }
    void unlock()
    {
        if (FState.exchange(0, std::memory_order_release) == 2)
            FState.notify_one();
    }

private:
    std::atomic<int> FState{0};
};

// Lines as the file takes them, one after the other: UTF-8, each with CR LF. Ends holds
// the offset just past each line's CR LF.
struct TLogChunk {
    QByteArray Data;
    std::vector<qsizetype> Ends;

    bool IsEmpty() const { return Ends.empty(); }
    qsizetype Count() const { return qsizetype(Ends.size()); }
    qint64 Bytes() const { return Data.size(); }
    qsizetype Start(qsizetype Line) const { return Line == 0 ? 0 : Ends[size_t(Line - 1)]; }
    // Keeps the memory for the next lines, unless it is more than Keep bytes.
    void Clear(qint64 Keep = std::numeric_limits<qint64>::max())
    {
        if (Data.capacity() > Keep) {
            Data = QByteArray();
            Ends = std::vector<qsizetype>();
        }
        Data.resize(0);
        Ends.clear();
    }
    void EndLine()
    {
        Data.append("\r\n", 2);
        Ends.push_back(Data.size());
    }
    void AppendText(const QString& Line)
    {
        AppendUtf8(Data, Line);
        EndLine();
    }
    void Append(const TLogChunk& Other)
    {
        const qsizetype base = Data.size();
        const qsizetype n = Other.Data.size();
        if (base + n > Data.capacity())
            Data.reserve(std::max(base + n, 2 * Data.capacity()));
        Data.resize(base + n);
        std::copy_n(Other.Data.constData(), n, Data.data() + base);
        for (qsizetype end : Other.Ends)
            Ends.push_back(base + end);
    }
    QStringList Lines() const
    {
        QStringList lines;
        lines.reserve(Count());
        for (qsizetype i = 0; i < Count(); ++i)
            lines << QString::fromUtf8(Data.constData() + Start(i), Ends[size_t(i)] - 2 - Start(i));
        return lines;
    }
};

// What the callers, the queue thread and the file writer share: the lines accepted and
// not yet taken by the queue thread, how many lines were accepted and settled (written or
// dropped), for Flush, and the bytes waiting anywhere, for the queue's peak and bound.
// Everything but the peak and the bound is under Mutex.
struct TLogQueue {
    TShortLock Mutex;
    std::condition_variable_any Settled; // callers waiting for room, Flush
    std::condition_variable_any Wake;    // the queue thread
    TLogChunk Lines;
    bool Open = true;
    bool Idle = false;
    bool FlushRequested = false;
    bool Terminated = false;
    // The last single line accepted: where it stands in Lines while it is there, else its
    // bytes when it is ASCII, else its text.
    qsizetype LastStart = -1;
    qsizetype LastEnd = -1;
    QByteArray LastAscii;
    QString LastText;
    bool LastIsText = false;
    // Memory of written lines, for the next lines.
    TLogChunk Free;
    qint64 AcceptedLines = 0;
    qint64 SettledLines = 0;
    qint64 PendingBytes = 0;
    std::atomic<qint64> PeakBytes{0};
    std::atomic<qint64> LimitBytes{TLog::DefaultQueueLimitBytes};

    std::unique_lock<TShortLock> Lock() { return std::unique_lock<TShortLock>(Mutex); }

    // Lines fit when the waiting text stays within the bound, or when nothing waits (so
    // that a batch bigger than the bound is let in rather than held for ever).
    bool HasRoom(qint64 bytes) const
    {
        return PendingBytes == 0 || PendingBytes + bytes <= LimitBytes.load(std::memory_order_relaxed);
    }
    // Under the lock, which the wait gives up meanwhile; the writers go on at once rather
    // than at their next round.
    void WaitForRoom(std::unique_lock<TShortLock>& lock, qint64 bytes)
    {
        if (HasRoom(bytes) || !Open)
            return;
        FlushRequested = true;
        Wake.notify_all();
        Settled.wait(lock, [&] { return !Open || HasRoom(bytes); });
    }
    void WaitForRoom(qint64 bytes)
    {
        std::unique_lock<TShortLock> lock = Lock();
        WaitForRoom(lock, bytes);
    }

    // Takes the lines unless the log has stopped, first waiting for room when Wait.
    // Remember makes the single line the last line; Text is that line when it is not ASCII.
    bool Push(const TLogChunk& lines, bool wait, bool remember, const QString* text)
    {
        const qint64 bytes = lines.Bytes();
        std::unique_lock<TShortLock> lock = Lock();
        if (wait)
            WaitForRoom(lock, bytes);
        if (!Open)
            return false;
        const qsizetype at = Lines.Data.size();
        Lines.Append(lines);
        AcceptedLines += lines.Count();
        PendingBytes += bytes;
        if (PendingBytes > PeakBytes.load(std::memory_order_relaxed))
            PeakBytes.store(PendingBytes, std::memory_order_relaxed);
        if (remember) {
            LastIsText = text != nullptr;
            if (text) {
                LastText = *text;
                LastStart = -1;
            } else {
                LastStart = at;
                LastEnd = at + bytes - 2;
            }
        }
        const bool wake = std::exchange(Idle, false);
        lock.unlock();
        if (wake)
            Wake.notify_one();
        return true;
    }
    // Under the lock, for the queue thread: the lines so far, Lines going on in Next.
    TLogChunk TakeLines(TLogChunk&& Next)
    {
        if (LastStart >= 0) {
            LastAscii = QByteArray(Lines.Data.constData() + LastStart, LastEnd - LastStart);
            LastStart = -1;
        }
        return std::exchange(Lines, std::move(Next));
    }
    // Memory for the queue's next lines: that of lines written when there is, else new.
    TLogChunk SpareLines(qint64 bytes, qsizetype count)
    {
        {
            std::unique_lock<TShortLock> lock = Lock();
            if (Free.Data.capacity() > 0)
                return std::exchange(Free, TLogChunk());
        }
        TLogChunk spare;
        spare.Data.reserve(std::min<qint64>(std::max<qint64>(bytes, 4096), LimitBytes.load()));
        spare.Ends.reserve(size_t(std::max<qsizetype>(count, 64)));
        return spare;
    }
    void Recycle(TLogChunk&& written)
    {
        written.Clear(LimitBytes.load());
        std::unique_lock<TShortLock> lock = Lock();
        if (Free.Data.capacity() < written.Data.capacity())
            std::swap(Free, written);
    }
    QString LastLine()
    {
        std::unique_lock<TShortLock> lock = Lock();
        if (LastIsText)
            return LastText;
        if (LastStart >= 0)
            return QString::fromLatin1(Lines.Data.constData() + LastStart, LastEnd - LastStart);
        return QString::fromLatin1(LastAscii);
    }
    void ClearLastLine()
    {
        std::unique_lock<TShortLock> lock = Lock();
        LastStart = -1;
        LastAscii.clear();
        LastText.clear();
        LastIsText = false;
    }
    void RequestFlush()
    {
        {
            std::unique_lock<TShortLock> lock = Lock();
            FlushRequested = true;
        }
        Wake.notify_all();
    }
    // No line is taken any more; callers waiting for room give up.
    void Close()
    {
        {
            std::unique_lock<TShortLock> lock = Lock();
            Open = false;
        }
        Settled.notify_all();
    }
    void Settle(qint64 lines, qint64 bytes)
    {
        {
            std::unique_lock<TShortLock> lock = Lock();
            PendingBytes -= bytes;
            SettledLines += lines;
        }
        Settled.notify_all();
    }
};

// A worker thread that runs Execute until it is told to stop.
class TLogWorker {
public:
    virtual ~TLogWorker() = default;
    void Terminate()
    {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FTerminated = true;
        }
        FWake.notify_all();
    }
    void WaitFor()
    {
        if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
            FThread.join();
    }

protected:
    void Start()
    {
        FThread = std::thread([this] { Execute(); });
    }
    virtual void Execute() = 0;

    std::mutex FMutex;
    std::condition_variable FWake;
    bool FTerminated = false;

private:
    std::thread FThread;
};

namespace {
bool WriteLogChunk(const TLogChunk& Lines, TLogFileTarget& Target);
} // namespace

// --- File writer -------------------------------------------------------------------

class TFileLogThread final : public TLogWorker {
public:
    TFileLogThread(const TLogFileTarget& target, std::shared_ptr<TLogQueue> queue)
        : FTarget(target), FQueue(std::move(queue))
    {
        Start();
    }
    ~TFileLogThread() override
    {
        Terminate();
        WaitFor();
    }

    void SetLines(TLogChunk&& lines)
    {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(FMutex);
            if (FLines.IsEmpty())
                std::swap(FLines, lines);
            else
                FLines.Append(lines);
            // Under a burst the writer goes on at once instead of at its next round, so that
            // callers waiting for room in the queue wait for the disk only.
            wake = !FFlush && FLines.Bytes() >= FQueue->LimitBytes.load() / 4;
            FFlush = FFlush || wake;
        }
        if (wake)
            FWake.notify_all();
    }
    void RequestFlush()
    {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FFlush = true;
        }
        FWake.notify_all();
    }
    void SetTarget(const TLogFileTarget& target)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FTarget = target;
        ++FTargetVersion;
    }
    // The file itself is written by one thread at a time.
    std::mutex& FileMutex() { return FFileMutex; }

protected:
    void Execute() override
    {
        TLogChunk batch;
        for (;;) {
            TLogFileTarget target;
            quint64 version = 0;
            bool stop = false;
            {
                std::unique_lock<std::mutex> lock(FMutex);
                FWake.wait_for(lock, std::chrono::milliseconds(100),
                               [this] { return FTerminated || FFlush; });
                FFlush = false;
                std::swap(batch, FLines);
                target = FTarget;
                version = FTargetVersion;
                stop = FTerminated;
            }
            if (!batch.IsEmpty()) {
                {
                    std::lock_guard<std::mutex> fileLock(FFileMutex);
                    WriteLogChunk(batch, target);
                }
                {
                    // Keep a fallback folder unless a setter named a new place meanwhile.
                    std::lock_guard<std::mutex> lock(FMutex);
                    if (version == FTargetVersion) {
                        FTarget.Path = target.Path;
                        FTarget.LogFile = target.LogFile;
                    }
                }
                FQueue->Settle(batch.Count(), batch.Bytes());
                FQueue->Recycle(std::move(batch));
                batch = TLogChunk();
            }
            if (stop)
                return;
        }
    }

private:
    TLogChunk FLines;
    TLogFileTarget FTarget;
    quint64 FTargetVersion = 0;
    bool FFlush = false;
    std::mutex FFileMutex;
    std::shared_ptr<TLogQueue> FQueue;
};

// --- Memo thread ---------------------------------------------------------------------

// What the queued calls to the main thread share with the memo thread; it outlives
// the thread, so a late call finds no memo and does nothing.
struct TMemoState {
    std::mutex Mutex;
    TLogMemo* Memo = nullptr;
    QStringList Buffer;
    bool Posted = false;
};

void ShowInMemo(TLogMemo& memo, const QStringList& lines)
{
    if (memo.LineCount() > kMaxMemoLines)
        memo.Clear();
    memo.AppendLines(lines);
    memo.ShowEnd();
}

class TMemoLogThread final : public TLogWorker {
public:
    TMemoLogThread(TLogMemo* memo, bool cutLogBlocks) : FCutLogBlocks(cutLogBlocks)
    {
        FState->Memo = memo;
        Start();
    }
    ~TMemoLogThread() override
    {
        Terminate();
        WaitFor();
        std::lock_guard<std::mutex> lock(FState->Mutex);
        FState->Memo = nullptr;
        FState->Buffer.clear();
    }

    void SetToMemo(const QStringList& lines)
    {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FToMemo.append(lines);
        }
        FWake.notify_all();
    }
    // Called in the main thread: after it returns no queued call touches the old memo.
    void SetMemo(TLogMemo* memo)
    {
        std::lock_guard<std::mutex> lock(FState->Mutex);
        FState->Memo = memo;
        if (!memo)
            FState->Buffer.clear();
    }
    void SetCutLogBlocks(bool value)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FCutLogBlocks = value;
    }

protected:
    void Execute() override
    {
        for (;;) {
            QStringList pending;
            bool cut = false;
            bool stop = false;
            {
                std::unique_lock<std::mutex> lock(FMutex);
                FWake.wait(lock, [this] { return FTerminated || !FToMemo.isEmpty(); });
                pending.swap(FToMemo);
                cut = FCutLogBlocks;
                stop = FTerminated;
            }
            if (!pending.isEmpty())
                Deliver(pending, cut);
            if (stop)
                return;
        }
    }

private:
    void Deliver(QStringList& pending, bool cut)
    {
        if (cut) {
            const QString text = pending.join(QStringLiteral("\r\n"));
            if (text.size() > kMemoBlockChars)
                pending = QStringList{text.left(kMemoBlockChars) + QStringLiteral("**cut**")};
        }
        std::shared_ptr<TMemoState> state = FState;
        {
            std::lock_guard<std::mutex> lock(state->Mutex);
            if (!state->Memo)
                return;
            state->Buffer.append(pending);
            if (state->Posted)
                return;
            state->Posted = true;
        }
        auto show = [state] {
            QStringList lines;
            TLogMemo* memo = nullptr;
            {
                std::lock_guard<std::mutex> lock(state->Mutex);
                lines.swap(state->Buffer);
                state->Posted = false;
                memo = state->Memo;
            }
            if (memo && !lines.isEmpty())
                ShowInMemo(*memo, lines);
        };
        // A memo is a widget: without a live application object it is dropped.
        if (PostToMainThread(show) != prPosted) {
            std::lock_guard<std::mutex> lock(state->Mutex);
            state->Buffer.clear();
            state->Posted = false;
        }
    }

    QStringList FToMemo;
    bool FCutLogBlocks;
    std::shared_ptr<TMemoState> FState = std::make_shared<TMemoState>();
};

// --- Error thread --------------------------------------------------------------------

struct TErrorState {
    std::mutex Mutex;
    TNotifyTextEvent OnError;
    QStringList Output;
    bool Posted = false;
};

class TErrorThreadLog final : public TLogWorker, public TObject {
public:
    TErrorThreadLog() { Start(); }
    ~TErrorThreadLog() override
    {
        Terminate();
        WaitFor();
    }

    void AddLog(const QStringList& messages)
    {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FMyLog.append(messages);
            wake = std::exchange(FIdle, false);
        }
        if (wake)
            FWake.notify_all();
    }
    void SetOnError(TNotifyTextEvent handler)
    {
        std::lock_guard<std::mutex> lock(FState->Mutex);
        FState->OnError = std::move(handler);
    }

protected:
    void Execute() override
    {
        for (;;) {
            QStringList lines;
            bool stop = false;
            {
                std::unique_lock<std::mutex> lock(FMutex);
                if (FMyLog.isEmpty() && !FTerminated) {
                    FIdle = true;
                    FWake.wait(lock, [this] { return !FIdle || FTerminated; });
                    FIdle = false;
                }
                lines.swap(FMyLog);
                stop = FTerminated;
            }
            if (!lines.isEmpty())
                Deliver(lines);
            if (stop)
                return;
            std::unique_lock<std::mutex> lock(FMutex);
            FWake.wait_for(lock, std::chrono::milliseconds(1), [this] { return FTerminated; });
        }
    }

private:
    void Deliver(const QStringList& lines)
    {
        std::shared_ptr<TErrorState> state = FState;
        TObject* sender = this;
        {
            std::lock_guard<std::mutex> lock(state->Mutex);
            state->Output.append(lines);
            if (state->Posted)
                return;
            state->Posted = true;
        }
        // The thread's own object may be gone when the call runs, so the sender is
        // only handed on while the state still holds a handler (cleared on stopping).
        auto raise = [state, sender] {
            QStringList out;
            TNotifyTextEvent handler;
            {
                std::lock_guard<std::mutex> lock(state->Mutex);
                out.swap(state->Output);
                state->Posted = false;
                handler = state->OnError;
            }
            if (handler)
                for (const QString& line : out)
                    handler(sender, line);
        };
        const TPostResult posted = PostToMainThread(raise);
        if (posted == prNoApplication) {
            raise();
        } else if (posted == prApplicationGone) {
            std::lock_guard<std::mutex> lock(state->Mutex);
            state->Output.clear();
            state->Posted = false;
        }
    }

    QStringList FMyLog;
    bool FIdle = false;
    std::shared_ptr<TErrorState> FState = std::make_shared<TErrorState>();
};

// --- Queue thread --------------------------------------------------------------------

// Takes the callers' lines from the queue and hands them to the memo and the file writer.
class TThreadLog final {
public:
    TThreadLog(const TLogFileTarget& target, std::shared_ptr<TLogQueue> queue)
        : FTarget(target), FQueue(std::move(queue))
    {
        FThread = std::thread([this] { Execute(); });
    }
    ~TThreadLog() { Stop(); }
    TThreadLog(const TThreadLog&) = delete;
    TThreadLog& operator=(const TThreadLog&) = delete;

    void Stop()
    {
        {
            std::lock_guard<TShortLock> lock(FQueue->Mutex);
            FQueue->Terminated = true;
        }
        FQueue->Wake.notify_all();
        if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
            FThread.join();
    }

    void ClearLog()
    {
        std::lock_guard<std::mutex> lock(FMutex);
        if (!FLogToFile)
            return;
        if (FFileLogThread) {
            std::lock_guard<std::mutex> fileLock(FFileLogThread->FileMutex());
            RewriteWithBom(FTarget.LogFile);
        } else {
            RewriteWithBom(FTarget.LogFile);
        }
    }
    static void RewriteWithBom(const QString& file)
    {
        if (!QFileInfo::exists(file))
            return;
        QFile f(file);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(kBom);
    }

    void SetTarget(const TLogFileTarget& target)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FTarget = target;
        if (FFileLogThread)
            FFileLogThread->SetTarget(target);
    }
    void SetLogToFile(bool value)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FLogToFile = value;
    }
    void SetCutLogBlocks(bool value)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FCutLogBlocks = value;
        if (FMemoThread)
            FMemoThread->SetCutLogBlocks(value);
    }
    void SetMemo(TLogMemo* memo)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FMemo = memo;
        if (FMemoThread)
            FMemoThread->SetMemo(memo);
    }

private:
    void Execute()
    {
        TLogQueue& queue = *FQueue;
        TLogChunk spare;
        std::unique_lock<TShortLock> lock(queue.Mutex);
        for (;;) {
            // Idle: sleep until a caller wakes us. Busy: gather for 1 ms, so that callers
            // need not wake the thread for every line.
            if (queue.Lines.IsEmpty() && !queue.Terminated && !queue.FlushRequested) {
                queue.Idle = true;
                queue.Wake.wait(lock,
                                [&] { return !queue.Idle || queue.Terminated || queue.FlushRequested; });
                queue.Idle = false;
            }
            // The callers go on in memory made ready beforehand, outside the lock.
            TLogChunk lines = queue.TakeLines(std::move(spare));
            const bool flush = std::exchange(queue.FlushRequested, false);
            const bool stop = queue.Terminated;
            if (stop)
                queue.Open = false; // after this last pass nothing more is taken
            lock.unlock();
            if (stop)
                queue.Settled.notify_all();
            const qsizetype count = lines.Count();
            const qint64 bytes = lines.Bytes();
            HandOn(std::move(lines), flush);
            if (stop)
                break;
            spare = queue.SpareLines(bytes, count);
            lock.lock();
            queue.Wake.wait_for(lock, std::chrono::milliseconds(1),
                                [&] { return queue.Terminated || queue.FlushRequested; });
        }
        std::unique_ptr<TMemoLogThread> memoThread;
        std::unique_ptr<TFileLogThread> fileThread;
        {
            std::lock_guard<std::mutex> fields(FMutex);
            memoThread = std::move(FMemoThread);
            fileThread = std::move(FFileLogThread);
        }
        memoThread.reset();
        fileThread.reset(); // writes what it still holds
    }

    // Every failure is swallowed; lines not handed to the file writer are settled here.
    void HandOn(TLogChunk&& lines, bool flush)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        if (!lines.IsEmpty()) {
            const qsizetype count = lines.Count();
            const qint64 bytes = lines.Bytes();
            bool handedToFile = false;
            try {
                if (FMemo) {
                    if (!FMemoThread)
                        FMemoThread = std::make_unique<TMemoLogThread>(FMemo, FCutLogBlocks);
                    FMemoThread->SetToMemo(lines.Lines());
                }
                if (!FTarget.LogFile.isEmpty() && FLogToFile) {
                    if (!FFileLogThread)
                        FFileLogThread = std::make_unique<TFileLogThread>(FTarget, FQueue);
                    FFileLogThread->SetLines(std::move(lines));
                    handedToFile = true;
                }
            } catch (...) {
            }
            if (!handedToFile)
                FQueue->Settle(count, bytes);
        }
        if (flush && FFileLogThread)
            FFileLogThread->RequestFlush();
    }

    std::mutex FMutex; // the fields below
    TLogFileTarget FTarget;
    TLogMemo* FMemo = nullptr;
    std::unique_ptr<TMemoLogThread> FMemoThread;
    std::unique_ptr<TFileLogThread> FFileLogThread;
    bool FLogToFile = true;
    bool FCutLogBlocks = true;
    std::shared_ptr<TLogQueue> FQueue;
    std::thread FThread;
};

// --- Files -----------------------------------------------------------------------------

QString RunningProgramFile()
{
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return exe.isEmpty() ? QDir::currentPath() + QStringLiteral("/jovik") : exe;
}

void DefaultLogLocation(const QString& ProgramFile, QString& Path, QString& LogName)
{
    // The folder keeps its case: on this file system a lower-cased folder is another folder.
    QString folder, name, ext;
    SplitFileName(AnsiLowerCase(QFileInfo(ProgramFile).fileName()), folder, name, ext);
    LogName = name + QStringLiteral(".log");
    Path = QFileInfo(ProgramFile).absolutePath() + '/' + LogName + '/';
}

QString LogStateFolder(const QString& ProgramFile)
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base =
            QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + QStringLiteral("/.local/state");
    return base + '/' + AnsiLowerCase(QFileInfo(ProgramFile).completeBaseName()) + '/';
}

namespace {

bool CreateWithBom(const QString& file)
{
    QFile f(file);
    // Log lines can hold names and case data: the owner and the group read them, no one else.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup))
        return false;
    return f.write(kBom) == kBom.size();
}

void UseFolder(TLogFileTarget& t, const QString& folder)
{
    t.Path = AddBackslash(folder);
    t.LogFile = t.Path + t.LogName;
}

// Makes the file when it does not exist yet; false when no folder would take it.
bool PrepareLogFile(TLogFileTarget& t)
{
    if (QFileInfo::exists(t.LogFile))
        return true;
    try {
        QString folder = RemoveBackslash(t.Path);
        if (QFileInfo(folder).isFile()) {
            UseFolder(t, folder + QStringLiteral("ging"));
            folder = RemoveBackslash(t.Path);
        }
        if (!QFileInfo(folder).isDir()) {
            QDir().mkdir(folder);
            if (!QFileInfo(folder).isDir())
                throw EOSError(QStringLiteral("No rights."));
        }
    } catch (...) {
        UseFolder(t, ProgramFolder(t.ProgramFile));
    }
    if (QFileInfo::exists(t.LogFile) || CreateWithBom(t.LogFile))
        return true;
    // A folder that takes no files: the program's own folder, then the user's state folder.
    const QString programFolder = ProgramFolder(t.ProgramFile) + '/';
    if (t.Path != programFolder) {
        UseFolder(t, programFolder);
        if (QFileInfo::exists(t.LogFile) || CreateWithBom(t.LogFile))
            return true;
    }
    const QString state = LogStateFolder(t.ProgramFile);
    QDir().mkpath(state);
    UseFolder(t, state);
    return QFileInfo::exists(t.LogFile) || CreateWithBom(t.LogFile);
}

} // namespace

namespace {

// The file is rotated as soon as a line brings it to the limit; the rest of the lines goes
// on in the new file.
bool WriteLogChunk(const TLogChunk& Lines, TLogFileTarget& Target)
{
    try {
        constexpr qint64 kRotateSize = (kRotateBlocks + 1) * 128;
        bool written = true;
        qsizetype next = 0;
        while (next < Lines.Count()) {
            if (!PrepareLogFile(Target))
                return false;
            QFile f(Target.LogFile);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
                    return false;
            }
            qint64 size = f.size();
            // The lines up to the first that brings the file to the limit; at least one, so
            // that a file already past the limit is rotated too.
            const qsizetype start = Lines.Start(next);
            const auto limitLine =
                std::lower_bound(Lines.Ends.begin() + next, Lines.Ends.end(), start + (kRotateSize - size));
            next =
                limitLine == Lines.Ends.end() ? Lines.Count() : qsizetype(limitLine - Lines.Ends.begin()) + 1;
            const qint64 length = Lines.Start(next) - start;
            written = f.write(Lines.Data.constData() + start, length) == length && f.flush() && written;
            size = f.size();
            f.close();
            if (size < kRotateSize)
                continue; // the last lines, or a pipe, which has no size
            if (!RotateLogFile(Target.LogFile)) {
                // The file stays; what is left is still written to it.
                QFile rest(Target.LogFile);
                const qint64 tail = Lines.Bytes() - Lines.Start(next);
                return rest.open(QIODevice::WriteOnly | QIODevice::Append) &&
                       rest.write(Lines.Data.constData() + Lines.Start(next), tail) == tail && rest.flush() &&
                       written;
            }
            DeleteExpiredLogFiles(Target.LogFile, Target.ExpirationDays);
        }
        return written;
    } catch (...) {
        return false;
    }
}

} // namespace

bool WriteLogLines(const QStringList& Lines, TLogFileTarget& Target)
{
    try {
        TLogChunk chunk;
        for (const QString& line : Lines)
            chunk.AppendText(line);
        return WriteLogChunk(chunk, Target);
    } catch (...) {
        return false;
    }
}

QString RotatedLogFileName(const QString& LogFile, TDateTime When)
{
    QString folder, base, ext;
    SplitFileName(LogFile, folder, base, ext);
    return folder + base + FormatDateTime(kRotateStamp, When) + ext;
}

bool RotateLogFile(const QString& LogFile)
{
    // A second rotation within the same second takes "_001", "_002": after the plain name
    // in name order, so that name order stays time order.
    const QString first = RotatedLogFileName(LogFile, Now());
    QString folder, base, ext;
    SplitFileName(first, folder, base, ext);
    QString target = first;
    for (int n = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n) {
        if (n > 999)
            return false;
        target = folder + base + QStringLiteral("_%1").arg(n, 3, 10, QChar(u'0')) + ext;
    }
    return QFile::rename(LogFile, target);
}

void DeleteExpiredLogFiles(const QString& LogFile, int Days)
{
    if (Days <= 0)
        return;
    QString folder, base, ext;
    SplitFileName(LogFile, folder, base, ext);
    const QString reference = base + FormatDateTime(kRotateStamp, Now() - Days) + ext;
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.startsWith('.') || !entry.startsWith(base) || !entry.endsWith(ext) ||
            entry.size() < base.size() + ext.size())
            continue;
        // Rotated names differ only in digits, blanks, "-" and "_": code-point order is time order.
        if (QString::compare(entry, reference, Qt::CaseSensitive) < 0)
            dir.remove(entry);
    }
}

// --- TLog -----------------------------------------------------------------------------

// What a caller reads of the log's settings for a line; Version names the settings of one
// log at one time (never reused, across logs either).
struct TLogSettings {
    quint64 Version = 0;
    TLogTypes Types;
    TLog::TLineFormat Format;
};

namespace {

std::atomic<quint64> gSettingsVersions{0};

} // namespace

TLog::TLog(bool MultiThreaded, bool WithErrorThread)
    : FMultiThreaded(MultiThreaded), FQueue(std::make_shared<TLogQueue>())
{
    // Made before the log, so that they outlive it when the program ends.
    (void)Clock();
    (void)FormatSettings();
    (void)UserInteraction();
    FTarget.ProgramFile = RunningProgramFile();
    DefaultLogLocation(FTarget.ProgramFile, FTarget.Path, FTarget.LogName);
    FTarget.LogFile = FTarget.Path + FTarget.LogName;
    SettingsChanged();
    if (MultiThreaded) {
        FThreadLog = std::make_unique<TThreadLog>(FTarget, FQueue);
        if (WithErrorThread)
            FErrorThreadLog = std::make_unique<TErrorThreadLog>();
    }
    TLog* none = nullptr;
    gHookedLog.compare_exchange_strong(none, this);
    HookTerminate();
}

TLog::~TLog()
{
    TLog* self = this;
    gHookedLog.compare_exchange_strong(self, nullptr);
    std::unique_ptr<TThreadLog> threadLog;
    std::unique_ptr<TErrorThreadLog> errorThread;
    {
        std::lock_guard<std::recursive_mutex> lock(FCritSectLog);
        FStopped = true;
        threadLog = std::move(FThreadLog);
        errorThread = std::move(FErrorThreadLog);
    }
    FQueue->Close();
    if (threadLog) {
        threadLog->SetMemo(nullptr);
        threadLog->Stop(); // its last pass hands on what is queued; the file writer writes it
    }
    if (errorThread) {
        errorThread->Terminate();
        errorThread->WaitFor(); // its last pass posts what it holds; never waits for the main thread
        errorThread->SetOnError(nullptr);
    }
}

TLog::TLineFormat TLog::LineFormat() const
{
    std::lock_guard<std::recursive_mutex> lock(FCritSectLog);
    return TLineFormat{FLogDate, FLogTheType, FLogIdentifier, FIdentifyWithThreadID, FDateFormat};
}

const TLogSettings& TLog::Settings(TLogSettings& Cache) const
{
    if (Cache.Version != FSettingsVersion.load(std::memory_order_acquire)) {
        std::lock_guard<std::recursive_mutex> lock(FCritSectLog);
        Cache.Version = FSettingsVersion.load(std::memory_order_relaxed);
        Cache.Types = FLogTypes;
        Cache.Format = TLineFormat{FLogDate, FLogTheType, FLogIdentifier, FIdentifyWithThreadID, FDateFormat};
    }
    return Cache;
}

// Under the log's lock, after a setting of the line or the kinds changed.
void TLog::SettingsChanged()
{
    FSettingsVersion.store(gSettingsVersions.fetch_add(1) + 1, std::memory_order_release);
}

namespace {

// What a thread keeps for making its lines: writing a time is most of what making a line
// costs, so the lines of one millisecond share its text.
struct TCallerState {
    TLogSettings Settings;
    TDateTime TextWhen = -1;
    QString TextFormat;
    QString Text;
    quint64 BytesVersion = 0;
    TDateTime BytesWhen = -1;
    QByteArray Bytes; // the time in UTF-8
    bool BytesAscii = true;
    QByteArray ThreadId;
    TLogChunk Chunk; // the lines of one call
};

thread_local bool tCallerStateGone = false;

// Null once the thread's own objects are destroyed as it ends: a global object's destructor
// may still log when the program ends, and then makes its line without the thread's state.
TCallerState* OwnCallerState()
{
    if (tCallerStateGone)
        return nullptr;
    thread_local struct TOwn {
        TCallerState State;
        ~TOwn() { tCallerStateGone = true; }
    } own;
    return &own.State;
}

// The thread's state with its chunk emptied (memory past a few lists' worth let go), or
// a state of the call's own when the thread's is gone.
TCallerState& CallerState(std::optional<TCallerState>& Ownless)
{
    TCallerState* state = OwnCallerState();
    if (!state)
        state = &Ownless.emplace();
    state->Chunk.Clear(qint64(1) << 20);
    return *state;
}

QString LineTime(const QString& Format, TDateTime When)
{
    TCallerState* state = OwnCallerState();
    if (!state)
        return FormatDateTime(Format, When);
    if (When != state->TextWhen || Format != state->TextFormat) {
        state->Text = FormatDateTime(Format, When);
        state->TextWhen = When;
        state->TextFormat = Format;
    }
    return state->Text;
}

// The line as FormatWith makes it, in UTF-8 with CR LF, straight into the state's chunk.
// False when the line is not ASCII.
bool AppendLogLine(TCallerState& State, const TLogSettings& Settings, TLogType ALogType,
                   const QString& AMessage, const QString& AIdentifier, TDateTime When)
{
    QByteArray& data = State.Chunk.Data;
    bool ascii = true;
    if (Settings.Format.Date) {
        if (When != State.BytesWhen || Settings.Version != State.BytesVersion) {
            State.Bytes.resize(0);
            State.BytesAscii = AppendUtf8(State.Bytes, FormatDateTime(Settings.Format.DateFormat, When));
            State.BytesWhen = When;
            State.BytesVersion = Settings.Version;
        }
        data.append(State.Bytes.constData(), State.Bytes.size()).append(" | ", 3);
        ascii = State.BytesAscii;
    }
    if (Settings.Format.Type)
        data.append(kLabels[ALogType], 9).append(" | ", 3);
    if (Settings.Format.Identifier) {
        if (Settings.Format.ThreadId && AIdentifier.isEmpty()) {
            if (State.ThreadId.isEmpty())
                State.ThreadId = QByteArray::number(CurrentThreadId());
            data.append(State.ThreadId.constData(), State.ThreadId.size());
        } else {
            ascii = AppendUtf8(data, AIdentifier) && ascii;
        }
        data.append(" | ", 3);
    }
    ascii = AppendUtf8(data, AMessage) && ascii;
    State.Chunk.EndLine();
    return ascii;
}

} // namespace

QString TLog::FormatWith(const TLineFormat& Format, TLogType ALogType, const QString& AMessage,
                         const QString& AIdentifier, TDateTime When)
{
    // [time | ][kind | ][identifier or thread | ]message, written into one text.
    static const QString separator = QStringLiteral(" | ");
    const QString time = Format.Date ? LineTime(Format.DateFormat, When) : QString();
    const QString type = Format.Type ? LogTypeLabel(ALogType) : QString();
    QString identifier;
    if (Format.Identifier)
        identifier =
            Format.ThreadId && AIdentifier.isEmpty() ? QString::number(CurrentThreadId()) : AIdentifier;
    QString line;
    line.reserve((Format.Date ? time.size() + 3 : 0) + (Format.Type ? type.size() + 3 : 0) +
                 (Format.Identifier ? identifier.size() + 3 : 0) + AMessage.size());
    if (Format.Date)
        line.append(time).append(separator);
    if (Format.Type)
        line.append(type).append(separator);
    if (Format.Identifier)
        line.append(identifier).append(separator);
    line.append(AMessage);
    return line;
}

QString TLog::FormatLogLine(TLogType ALogType, const QString& AMessage, const QString& AIdentifier) const
{
    const TLineFormat format = LineFormat();
    return FormatWith(format, ALogType, AMessage, AIdentifier, format.Date ? Now() : 0);
}

void TLog::AddLog(TLogType ALogType, const QString& AMessage, const QString& AIdentifier)
{
    if (!FMultiThreaded) {
        std::lock_guard<std::recursive_mutex> lock(FCritSectLog);
        AddLogLocked(ALogType, AMessage, AIdentifier);
        return;
    }
    try {
        // Made without the log's lock and copied into the queue under the queue's own, so that
        // callers on several threads do not queue up behind each other.
        std::optional<TCallerState> ownless;
        TCallerState& state = CallerState(ownless);
        const TLogSettings& settings = Settings(state.Settings);
        if (!settings.Types.Contains(ALogType))
            return;
        if (ALogType == ltError && FHasOnError.load()) {
            AddErrorLines(ALogType, QStringList{AMessage}, AIdentifier, true);
            return;
        }
        const TDateTime when = settings.Format.Date ? Now() : 0;
        if (AppendLogLine(state, settings, ALogType, AMessage, AIdentifier, when)) {
            FQueue->Push(state.Chunk, true, true, nullptr);
        } else {
            const QString text = FormatWith(settings.Format, ALogType, AMessage, AIdentifier, when);
            FQueue->Push(state.Chunk, true, true, &text);
        }
    } catch (...) {
        // The log never raises to its callers.
    }
}

// Lines of the kind Error while an error handler is set: the handler or the error thread
// gets them in the order the queue does.
void TLog::AddErrorLines(TLogType ALogType, const QStringList& AMessages, const QString& AIdentifier,
                         bool Single)
{
    const TLineFormat format = LineFormat();
    QStringList lines;
    lines.reserve(AMessages.size());
    TLogChunk bytes;
    for (const QString& m : AMessages) {
        lines << FormatWith(format, ALogType, m, AIdentifier, format.Date ? Now() : 0);
        bytes.AppendText(lines.constLast());
    }
    FQueue->WaitForRoom(bytes.Bytes());
    std::lock_guard<std::recursive_mutex> lock(FCritSectLog);
    if (FStopped || !FThreadLog)
        return;
    if (FOnError) {
        if (FErrorThreadLog)
            FErrorThreadLog->AddLog(lines);
        else if (Single)
            FOnError(this, lines.constFirst());
    }
    FQueue->Push(bytes, false, Single, Single ? &lines.constFirst() : nullptr);
}

// Without a queue thread: the line is written at once, all under the lock.
void TLog::AddLogLocked(TLogType ALogType, const QString& AMessage, const QString& AIdentifier)
{
    if (!FLogTypes.Contains(ALogType) || FStopped)
        return;
    try {
        const QString line = FormatLogLine(ALogType, AMessage, AIdentifier);
        FLastLogLine = line;
        if (ALogType == ltError && FOnError)
            FOnError(this, line);
        WriteDirect(line);
    } catch (...) {
    }
}

void TLog::WriteDirect(const QString& Line)
{
    if (!FTarget.LogFile.isEmpty() && FLogToFile)
        WriteLogLines(QStringList{Line}, FTarget);
    if (FMemo)
        ShowInMemo(*FMemo, QStringList{Line});
}

void TLog::AddLog(TLogType ALogType, const QStringList& AMessages, const QString& AIdentifier)
{
    if (!FMultiThreaded) {
        std::lock_guard<std::recursive_mutex> lock(FCritSectLog);
        for (const QString& m : AMessages)
            AddLogLocked(ALogType, m, AIdentifier);
        return;
    }
    try {
        std::optional<TCallerState> ownless;
        TCallerState& state = CallerState(ownless);
        const TLogSettings& settings = Settings(state.Settings);
        if (!settings.Types.Contains(ALogType))
            return;
        if (ALogType == ltError && FHasOnError.load()) {
            AddErrorLines(ALogType, AMessages, AIdentifier, false);
            return;
        }
        // The lines of one list stay together in the queue.
        for (const QString& m : AMessages)
            AppendLogLine(state, settings, ALogType, m, AIdentifier, settings.Format.Date ? Now() : 0);
        FQueue->Push(state.Chunk, true, false, nullptr);
    } catch (...) {
    }
}

void TLog::AddLog(TLogType ALogType, const TStringList& AMessages, const QString& AIdentifier)
{
    AddLog(ALogType, AMessages.ToQStringList(), AIdentifier);
}

void TLog::AddLogFmt(TLogType ALogType, const QString& AMessage, const std::vector<TVarRec>& Args,
                     const QString& AIdentifier)
{
    AddLog(ALogType, FormatV(AMessage, Args, FormatSettings()), AIdentifier);
}

void TLog::CleanUpLogFiles()
{
    QString file;
    int days = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(FCritSectLog);
        file = FTarget.LogFile;
        days = FTarget.ExpirationDays;
    }
    DeleteExpiredLogFiles(file, days);
}

void TLog::ClearLog()
{
    std::lock_guard<std::recursive_mutex> lock(FCritSectLog);
    FLastLogLine.clear();
    FQueue->ClearLastLine();
    if (!FLogToFile)
        return;
    try {
        if (FThreadLog)
            FThreadLog->ClearLog();
        else
            TThreadLog::RewriteWithBom(FTarget.LogFile);
    } catch (...) {
    }
}

void TLog::ResetPath()
{
    QString path;
    QString name;
    DefaultLogLocation(ProgramFile(), path, name);
    {
        std::lock_guard<std::recursive_mutex> lock(FCritSectLog);
        FTarget.LogName = name;
    }
    SetPath(path);
}

void TLog::GetLog(TLogTypes RequestedLogTypes, const QString& AIdentifier, TStringList& LogResult)
{
    AddLog(ltDebug, QStringLiteral("Getting log"));
    const QString logFile = LogFile();
    QString folder, base, ext;
    SplitFileName(logFile, folder, base, ext);
    QStringList files;
    for (const QString& entry : QDir(folder.isEmpty() ? QStringLiteral(".") : folder)
                                    .entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (!entry.startsWith('.') && entry.startsWith(base) && entry.endsWith(ext))
            files << entry;
    std::sort(files.begin(), files.end());

    QStringList lines;
    auto load = [&](const QString& file) {
        AddLogFmt(ltDebug, QStringLiteral("Loading file %s"), {file});
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            AddLogFmt(ltError, QStringLiteral("Error on opening file %s: %s"), {file, f.errorString()});
            return;
        }
        TStringList part;
        QByteArray data = f.readAll();
        if (data.startsWith(kBom))
            data.remove(0, kBom.size());
        part.SetText(QString::fromUtf8(data));
        lines << part.ToQStringList();
    };
    if (files.size() < 2) {
        load(logFile);
    } else {
        load(folder + files.at(files.size() - 2));
        load(logFile);
    }
    AddLogFmt(ltDebug, QStringLiteral("Loglines before filter %d"), {int(lines.size())});
    for (int i = int(lines.size()) - 1; i >= 0; --i) {
        const QString& line = lines.at(i);
        bool drop = !AIdentifier.isEmpty() &&
                    !line.contains(QStringLiteral("| ") + AIdentifier + QStringLiteral(" |"));
        if (!drop && !RequestedLogTypes.IsEmpty()) {
            bool any = false;
            for (int t = ltStandard; t <= ltImportant && !any; ++t)
                if (RequestedLogTypes.Contains(TLogType(t)))
                    any = line.contains(QStringLiteral("| ") + LogTypeLabel(TLogType(t)) +
                                        QStringLiteral(" |"));
            drop = !any;
        }
        if (drop)
            lines.removeAt(i);
    }
    LogResult.Clear();
    for (const QString& line : lines)
        LogResult.Add(line);
    AddLogFmt(ltDebug, QStringLiteral("Loglines after filter %d"), {int(lines.size())});
}

bool TLog::Flush(int TimeoutMs)
{
    if (!FMultiThreaded)
        return true;
    qint64 target = 0;
    {
        std::unique_lock<TShortLock> lock = FQueue->Lock();
        target = FQueue->AcceptedLines;
        FQueue->FlushRequested = true;
    }
    FQueue->Wake.notify_all();
    std::unique_lock<TShortLock> lock(FQueue->Mutex);
    return FQueue->Settled.wait_for(lock, std::chrono::milliseconds(TimeoutMs),
                                    [&] { return FQueue->SettledLines >= target; });
}

void TLog::HandleException(std::exception_ptr E)
{
    const QString message = ExceptionMessage(E);
    AddLogFmt(ltError, QStringLiteral("Exception raised: '%s'"), {message});
    if (!ShutUp())
        UserInteraction().ShowError(message);
    TExceptionEvent handler;
    {
        std::lock_guard<std::recursive_mutex> lock(FCritSectLog);
        handler = FOnException;
    }
    if (handler)
        handler(this, E);
}

// --- Properties -------------------------------------------------------------------------

#define QOR_LOG_LOCK std::lock_guard<std::recursive_mutex> lock(FCritSectLog)

bool TLog::CutLogBlocks() const
{
    QOR_LOG_LOCK;
    return FCutLogBlocks;
}

void TLog::SetCutLogBlocks(bool Value)
{
    QOR_LOG_LOCK;
    FCutLogBlocks = Value;
    if (FThreadLog)
        FThreadLog->SetCutLogBlocks(Value);
}

QString TLog::DateFormat() const
{
    QOR_LOG_LOCK;
    return FDateFormat;
}

void TLog::SetDateFormat(const QString& Value)
{
    QOR_LOG_LOCK;
    FDateFormat = Value;
    SettingsChanged();
}

int TLog::ExpirationFilesDays() const
{
    QOR_LOG_LOCK;
    return FTarget.ExpirationDays;
}

void TLog::SetExpirationFilesDays(int Value)
{
    QOR_LOG_LOCK;
    FTarget.ExpirationDays = Value;
    if (FThreadLog)
        FThreadLog->SetTarget(FTarget);
}

bool TLog::IdentifyWithThreadID() const
{
    QOR_LOG_LOCK;
    return FIdentifyWithThreadID;
}

void TLog::SetIdentifyWithThreadID(bool Value)
{
    QOR_LOG_LOCK;
    FIdentifyWithThreadID = Value;
    SettingsChanged();
}

bool TLog::LogDate() const
{
    QOR_LOG_LOCK;
    return FLogDate;
}

void TLog::SetLogDate(bool Value)
{
    QOR_LOG_LOCK;
    FLogDate = Value;
    SettingsChanged();
}

bool TLog::LogToFile() const
{
    QOR_LOG_LOCK;
    return FLogToFile;
}

void TLog::SetLogToFile(bool Value)
{
    QOR_LOG_LOCK;
    FLogToFile = Value;
    if (FThreadLog)
        FThreadLog->SetLogToFile(Value);
}

bool TLog::LogTheType() const
{
    QOR_LOG_LOCK;
    return FLogTheType;
}

void TLog::SetLogTheType(bool Value)
{
    QOR_LOG_LOCK;
    FLogTheType = Value;
    SettingsChanged();
}

bool TLog::LogIdentifier() const
{
    QOR_LOG_LOCK;
    return FLogIdentifier;
}

void TLog::SetLogIdentifier(bool Value)
{
    QOR_LOG_LOCK;
    FLogIdentifier = Value;
    SettingsChanged();
}

TLogTypes TLog::LogTypes() const
{
    QOR_LOG_LOCK;
    return FLogTypes;
}

void TLog::SetLogTypes(TLogTypes Value)
{
    QOR_LOG_LOCK;
    FLogTypes = Value;
    SettingsChanged();
}

TLogMemo* TLog::Memo() const
{
    QOR_LOG_LOCK;
    return FMemo;
}

void TLog::SetMemo(TLogMemo* Value)
{
    QOR_LOG_LOCK;
    FMemo = Value;
    if (FThreadLog)
        FThreadLog->SetMemo(Value);
}

QString TLog::LastLogLine() const
{
    if (FMultiThreaded)
        return FQueue->LastLine();
    QOR_LOG_LOCK;
    return FLastLogLine;
}

QString TLog::LogName() const
{
    QOR_LOG_LOCK;
    return FTarget.LogName;
}

void TLog::SetLogName(const QString& Value)
{
    QOR_LOG_LOCK;
    if (!Value.isEmpty())
        FTarget.LogName = Value;
    FTarget.LogFile = FTarget.Path + FTarget.LogName;
    if (FThreadLog)
        FThreadLog->SetTarget(FTarget);
}

QString TLog::LogFile() const
{
    QOR_LOG_LOCK;
    return FTarget.LogFile;
}

QString TLog::Path() const
{
    QOR_LOG_LOCK;
    return FTarget.Path;
}

void TLog::SetPath(const QString& Value)
{
    QOR_LOG_LOCK;
    FTarget.Path = AddBackslash(Value);
    FTarget.LogFile = FTarget.Path + FTarget.LogName;
    if (FThreadLog)
        FThreadLog->SetTarget(FTarget);
}

bool TLog::ShutUp() const
{
    QOR_LOG_LOCK;
    return FShutUp;
}

void TLog::SetShutUp(bool Value)
{
    QOR_LOG_LOCK;
    FShutUp = Value;
    if (Value) {
        gHookedLog.store(this);
        HookTerminate();
    }
}

void TLog::SetOnException(TExceptionEvent Value)
{
    QOR_LOG_LOCK;
    FOnException = std::move(Value);
}

void TLog::SetOnError(TNotifyTextEvent Value)
{
    QOR_LOG_LOCK;
    FOnError = Value;
    FHasOnError.store(bool(FOnError));
    if (FErrorThreadLog)
        FErrorThreadLog->SetOnError(std::move(Value));
}

QString TLog::ProgramFile() const
{
    QOR_LOG_LOCK;
    return FTarget.ProgramFile;
}

void TLog::SetProgramFile(const QString& Value)
{
    QOR_LOG_LOCK;
    FTarget.ProgramFile = Value;
    if (FThreadLog)
        FThreadLog->SetTarget(FTarget);
}

qint64 TLog::QueuePeakBytes() const
{
    return FQueue->PeakBytes.load();
}

qint64 TLog::QueueLimitBytes() const
{
    return FQueue->LimitBytes.load();
}

void TLog::SetQueueLimitBytes(qint64 Value)
{
    FQueue->LimitBytes.store(std::max(Value, MinimumQueueLimitBytes));
    // Callers waiting for room under the old bound look again.
    {
        std::unique_lock<TShortLock> lock = FQueue->Lock();
    }
    FQueue->Settled.notify_all();
}

#undef QOR_LOG_LOCK

// --- The global log ---------------------------------------------------------------------

TLog& Log()
{
    static TLog log(true, true);
    return log;
}

namespace {

// Makes the log before the other global objects of the program, so it is freed after them.
struct TLogInitialization {
    TLogInitialization() { Log(); }
};
TLogInitialization gLogInitialization __attribute__((init_priority(101)));

} // namespace

void InstallUnhandledExceptionHook()
{
    TLog* none = nullptr;
    gHookedLog.compare_exchange_strong(none, &Log());
    HookTerminate();
}

void ApplicationHandleException(std::exception_ptr E)
{
    TLog* log = gHookedLog.load();
    (log ? *log : Log()).HandleException(E);
}
