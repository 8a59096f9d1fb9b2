// Stand-in for the application log until it is on the main line; replaced by common/uLog.h.
#pragma once
#include <QString>
enum TLogType { ltStandard, ltXML, ltCompiler, ltError, ltTest, ltDebug, ltEngine, ltInterface, ltImportant };
struct TLogShim {
    void AddLog(TLogType, const QString&) {}
};
inline TLogShim& Log()
{
    static TLogShim l;
    return l;
}
