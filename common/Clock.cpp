#include "common/Clock.h"

#include <QDateTime>
#include <atomic>
#include <mutex>
#include <vector>

TDateTime TClock::Now() const
{
    return QDateTimeToDateTime(QDateTime::currentDateTime());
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
