// Shared helpers of the couplings' tests: quick transport settings and the log read back.
#pragma once

#include "common/uLog.h"
#include "desk/couplings/clients/platform/uCurlHttp.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

namespace testsupport {

inline THttpTransportSettings QuickTransport()
{
    THttpTransportSettings s;
    s.ConnectTimeoutSec = 5;
    s.LowSpeedTimeSec = 10;
    return s;
}

// Sends the program log to a file of its own, debug and error lines with their key.
class LogCapture {
public:
    LogCapture()
    {
        TLog& log = Log();
        FTypes = log.LogTypes();
        FToFile = log.LogToFile();
        FIdentifier = log.LogIdentifier();
        log.SetPath(FDir.path() + u'/');
        log.SetLogToFile(true);
        log.SetLogIdentifier(true);
        log.SetLogTypes({ltStandard, ltDebug, ltError});
    }
    ~LogCapture()
    {
        TLog& log = Log();
        log.Flush();
        log.SetLogTypes(FTypes);
        log.SetLogToFile(FToFile);
        log.SetLogIdentifier(FIdentifier);
        log.ResetPath();
    }
    QString Text()
    {
        Log().Flush();
        return QString::fromUtf8(ReadFileBytes(Log().LogFile()));
    }

private:
    QTemporaryDir FDir;
    TLogTypes FTypes;
    bool FToFile = false;
    bool FIdentifier = false;
};

} // namespace testsupport
