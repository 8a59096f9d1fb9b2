// Log benchmark: 4 threads log 1,000,000 short lines with every kind switched on,
// once with every line part (time, kind, thread id) and once without the time. Prints
// the callers' rate, the rate until the file holds every line, the callers' AddLog
// times, the queue's peak and the process's peak size; fails when a line is missing.
#include "common/uLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

// Measures the shared log under load from several threads and checks that nothing got lost. Run
// sets the log up for a folder, lets the threads log and store the duration of each call, waits
// for them, flushes, and then counts the line ends on disk. The callers' time and the written time
// start at the same moment, so the second includes the first. Both runs use the same log object,
// one after the other, each with its own folder.
constexpr int kThreads = 4;
constexpr int kLinesPerThread = 250000;
using Clock = std::chrono::steady_clock;

// The folder must exist and be empty, because every file in it counts towards the number of lines
// written.
void Run(TLog& log, const QString& folder, bool withTime)
{
    log.SetPath(folder);
    log.SetLogName("bench.txt");
    log.SetLogDate(withTime);
    log.SetLogTheType(true);
    log.SetLogIdentifier(true);
    log.SetIdentifyWithThreadID(true);
    log.SetLogTypes(
        {ltStandard, ltXML, ltCompiler, ltError, ltTest, ltDebug, ltEngine, ltInterface, ltImportant});

    // Sized in full beforehand, so each thread writes to its own elements without a lock and
    // without allocating inside the timed loop.
    std::vector<std::vector<qint64>> times(kThreads, std::vector<qint64>(kLinesPerThread));
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop changes it; the log and the times
    // are captured by reference and outlive the threads, which are joined below.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &log, &times] {
            for (int i = 0; i < kLinesPerThread; ++i) {
                // The span covers building the text as well as the call itself.
                const auto before = Clock::now();
                log.AddLog(TLogType(i % 9), QStringLiteral("regel %1 van draad %2").arg(i).arg(t));
                times[t][i] = (Clock::now() - before).count();
            }
        });
    // The samples may be read only after all threads have ended.
    for (std::thread& t : threads)
        t.join();
    const double callers = std::chrono::duration<double>(Clock::now() - start).count();
    if (!log.Flush(120000)) {
        std::fprintf(stderr, "FAILED: the lines were not on disk within two minutes\n");
        std::exit(1);
    }
    const double written = std::chrono::duration<double>(Clock::now() - start).count();
    QCoreApplication::processEvents();

    std::vector<qint64> all;
    for (const auto& v : times)
        all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    // Takes the sample at a fraction of the sorted list, capped at the last one, and divides
    // nanoseconds by 1000 to get microseconds. With 1,000,000 samples, 0.5 picks index 500,000.
    auto at = [&](double q) {
        return all[std::min(all.size() - 1, size_t(q * double(all.size())))] / 1000.0;
    };
    qint64 bytes = 0;
    qint64 writtenLines = 0;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files)) {
        bytes += f.size();
        QFile file(f.filePath());
        if (file.open(QIODevice::ReadOnly))
            writtenLines += file.readAll().count('\n');
    }
    // This holds only while each logged line ends in exactly one newline and its text contains
    // none.
    if (writtenLines != qint64(kThreads) * kLinesPerThread) {
        std::fprintf(stderr, "FAILED: the files hold %lld lines of %d\n", writtenLines,
                     kThreads * kLinesPerThread);
        std::exit(1);
    }
    const double lines = double(all.size());
    std::printf("%s\n", withTime ? "every kind, time + kind + thread id in each line"
                                 : "every kind, kind + thread id in each line (no time)");
    std::printf("  callers' rate:          %.0f lines/s (%.2f s for %.0f lines, %d threads)\n",
                lines / callers, callers, lines, kThreads);
    std::printf("  written rate:           %.0f lines/s (%.2f s until on disk, %.1f MB)\n", lines / written,
                written, bytes / 1048576.0);
    std::printf("  AddLog time:            median %.1f us, p99 %.1f us, p99.9 %.1f us, max %.1f us\n",
                at(0.5), at(0.99), at(0.999), all.back() / 1000.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QDir().mkpath(dir.filePath("a"));
    QDir().mkpath(dir.filePath("b"));
    TLog& log = Log();
    Run(log, dir.filePath("a"), true);
    Run(log, dir.filePath("b"), false);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Read after both runs, so the peak is the highest of the two.
    std::printf("queue peak:               %.1f MB of line text waiting for the file (bound %.1f MB)\n",
                log.QueuePeakBytes() / 1048576.0, log.QueueLimitBytes() / 1048576.0);
    // Linux gives ru_maxrss in kilobytes, hence the division by 1024. The samples are 1,000,000
    // values of 8 bytes, or 7.6 MB.
    std::printf("process peak resident:    %.1f MB (including %.1f MB of timing samples)\n",
                usage.ru_maxrss / 1024.0, double(kThreads) * kLinesPerThread * 8 / 1048576.0);
    return 0;
}
