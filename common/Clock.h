// The workstation's clock, injectable so that tests can fix "now" (lock expiry,
// rotated log names, deadlines).
#pragma once

#include "common/SysUtils.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class TClock {
public:
    virtual ~TClock() = default;
    virtual TDateTime Now() const; // local wall-clock time
};

// A clock that stands still until it is moved.
class TFixedClock : public TClock {
public:
    explicit TFixedClock(TDateTime now) : FNow(now) {}
    TDateTime Now() const override;
    void SetNow(TDateTime now);
    void Advance(double days);

private:
    mutable std::atomic<double> FNow;
};

// The clock in use; the system clock unless one was installed.
const TClock& Clock();
// Installs a clock (nullptr restores the system clock). The previous clock stays
// alive until the process ends, so readers on other threads never see it freed.
void SetClock(std::shared_ptr<TClock> clock);

TDateTime Now();
TDateTime Date();
TDateTime Time();

// Where NewGuidHex draws its keys: random unless a test installs a source (empty restores
// random keys), so that messages holding a key compare byte for byte.
using TGuidHexSource = std::function<QString()>;
void SetGuidHexSource(TGuidHexSource Source);
// The installed source's next key; empty when none is installed.
QString GuidHexFromSource();
