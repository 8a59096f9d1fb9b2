// The outside anchor of the log benchmark: the same work through spdlog's asynchronous
// logger. 4 threads log 1,000,000 lines to a file, the same bytes a line as bench_log writes
// ("dd-mm-yyyy hh:nn:ss.zzz | Kind      | thread id | regel i van draad t" with CR LF), once
// with the time and once without; spdlog's own queue (8192 lines, one worker, a caller
// waits when it is full, as in ours); the queue's size in lines is the first argument, 8192
// (spdlog's default: about our 4 MB bound in memory) unless given. Prints the same rates as bench_log and
// fails when a line is missing from the file.
#include <spdlog/async.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kThreads = 4;
constexpr int kLinesPerThread = 250000;
using Clock = std::chrono::steady_clock;
const char* const kLabels[] = {"Standard ", "XML      ", "Compiler ", "Error    ", "Test     ",
                               "Debug    ", "Engine   ", "Interface", "Important"};

long long CountLines(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    long long lines = 0;
    while (in) {
        in.read(buffer.data(), std::streamsize(buffer.size()));
        for (std::streamsize i = 0; i < in.gcount(); ++i)
            lines += buffer[size_t(i)] == '\n';
    }
    return lines;
}

void Run(const std::filesystem::path& file, bool withTime, size_t queueItems)
{
    spdlog::init_thread_pool(queueItems, 1);
    auto logger = spdlog::basic_logger_mt<spdlog::async_factory>("bench", file.string(), true);
    logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        withTime ? "%d-%m-%Y %H:%M:%S.%e | %v" : "%v", spdlog::pattern_time_type::local, "\r\n"));
    logger->set_level(spdlog::level::trace);

    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &logger] {
            const size_t tid = spdlog::details::os::thread_id();
            for (int i = 0; i < kLinesPerThread; ++i)
                logger->info("{} | {} | regel {} van draad {}", kLabels[i % 9], tid, i, t);
        });
    for (std::thread& t : threads)
        t.join();
    const double callers = std::chrono::duration<double>(Clock::now() - start).count();
    // The worker empties the queue before it ends; then the file holds every line.
    logger->flush();
    logger.reset();
    spdlog::shutdown();
    const double written = std::chrono::duration<double>(Clock::now() - start).count();

    const long long lines = CountLines(file);
    if (lines != (long long)kThreads * kLinesPerThread) {
        std::fprintf(stderr, "FAILED: the file holds %lld lines of %d\n", lines, kThreads * kLinesPerThread);
        std::exit(1);
    }
    const double all = double(kThreads) * kLinesPerThread;
    std::printf("%s\n", withTime ? "spdlog async, time + kind + thread id in each line"
                                 : "spdlog async, kind + thread id in each line (no time)");
    std::printf("  callers' rate:          %.0f lines/s (%.2f s for %.0f lines, %d threads)\n", all / callers,
                callers, all, kThreads);
    std::printf("  written rate:           %.0f lines/s (%.2f s until on disk, %.1f MB)\n", all / written,
                written, double(std::filesystem::file_size(file)) / 1048576.0);
}

} // namespace

int main(int argc, char** argv)
{
    const size_t queueItems = argc > 1 ? size_t(std::atol(argv[1])) : 8192;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_log_spdlog." + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Run(dir / "a.txt", true, queueItems);
    Run(dir / "b.txt", false, queueItems);
    std::printf("spdlog queue: %zu lines\n", queueItems);
    std::filesystem::remove_all(dir);
    return 0;
}
