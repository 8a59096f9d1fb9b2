// A clock for the value-file tests: it answers the given times in turn and then stays at
// the last, so that two reads can fall in the same millisecond.
#pragma once

#include "common/Clock.h"

#include <algorithm>
#include <memory>
#include <vector>

class TSteppingClock : public TClock {
public:
    explicit TSteppingClock(std::vector<TDateTime> Times) : FTimes(std::move(Times)) {}
    TDateTime Now() const override { return FTimes[std::min(FNext++, FTimes.size() - 1)]; }

private:
    std::vector<TDateTime> FTimes;
    mutable std::size_t FNext = 0;
};

// Installs a stepping clock for a scope; the system clock again after it.
struct TClockScope {
    explicit TClockScope(std::vector<TDateTime> Times) { SetClock(std::make_shared<TSteppingClock>(Times)); }
    ~TClockScope() { SetClock(nullptr); }
};
