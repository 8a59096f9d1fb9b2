#include "common/Clock.h"

#include <QDateTime>
#include <atomic>
#include <ctime>
#include <mutex>
#include <vector>

TDateTime TClock::Now() const
{
    // localtime_r keeps the zone it read once; QDateTime re-reads it on every call,
    // which made the log's time stamps the cost of a line. localtime_r also takes a lock of
    // the whole process, so each thread works out the local day and time once a second.
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    thread_local struct {
        time_t Second = -1;
        double Day = 0;
        double SecondMs = 0;
    } last;
    if (ts.tv_sec != last.Second) {
        tm local{};
        localtime_r(&ts.tv_sec, &local);
        const qint64 julian = QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday).toJulianDay();
        last.Day = double(julian - kDateDelta);
        last.SecondMs = (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec) * 1000.0;
        last.Second = ts.tv_sec;
    }
    const double ms = last.SecondMs + ts.tv_nsec / 1000000;
    return last.Day + ms / kMSecsPerDay;
}

TDateTime TFixedClock::Now() const
{
    return FNow.load();
}

void TFixedClock::SetNow(TDateTime now)
{
    FNow.store(now);
}

void TFixedClock::Advance(double days)
{
    FNow.store(FNow.load() + days);
}

namespace {

TClock gSystemClock;
std::atomic<const TClock*> gClock{&gSystemClock};
std::mutex gClockMutex;
std::vector<std::shared_ptr<TClock>>& KeptClocks()
{
    static std::vector<std::shared_ptr<TClock>> kept;
    return kept;
}

} // namespace

const TClock& Clock()
{
    return *gClock.load(std::memory_order_acquire);
}

void SetClock(std::shared_ptr<TClock> clock)
{
    std::lock_guard<std::mutex> lock(gClockMutex);
    if (!clock) {
        gClock.store(&gSystemClock, std::memory_order_release);
        return;
    }
    KeptClocks().push_back(clock);
    gClock.store(clock.get(), std::memory_order_release);
}

TDateTime Now()
{
    return Clock().Now();
}

TDateTime Date()
{
    return DateOf(Clock().Now());
}

TDateTime Time()
{
    return TimeOf(Clock().Now());
}

namespace {
std::mutex gGuidMutex;
TGuidHexSource& GuidSource()
{
    static TGuidHexSource source;
    return source;
}
} // namespace

void SetGuidHexSource(TGuidHexSource Source)
{
    std::lock_guard<std::mutex> lock(gGuidMutex);
    GuidSource() = std::move(Source);
}

QString GuidHexFromSource()
{
    std::lock_guard<std::mutex> lock(gGuidMutex);
    return GuidSource() ? GuidSource()() : QString();
}
