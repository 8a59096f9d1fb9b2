// libFuzzer target for the kernel's number and date readers: any text ends in a value or a
// refusal, and the reader that raises agrees with the one that answers false.
#include "common/Exception.h"
#include "common/SysUtils.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char* what, const QString& text)
{
    std::fprintf(stderr, "fuzz_numbers: %s: '%s'\n", what, qPrintable(text.left(200)));
    std::abort();
}

template <typename TTry, typename TRaise>
void Agree(const char* what, const QString& text, TTry tryRead, TRaise raiseRead)
{
    const bool ok = tryRead();
    bool raised = false;
    try {
        raiseRead();
    } catch (const Exception&) {
        raised = true;
    }
    if (ok == raised)
        Fail(what, text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    int i = 0;
    qint64 i64 = 0;
    double d = 0;
    TDateTime dt = 0;
    Agree(
        "float readers disagree", text, [&] { return TryStrToFloat(text, d); }, [&] { StrToFloat(text); });
    Agree(
        "date readers disagree", text, [&] { return TryStrToDate(text, dt); }, [&] { StrToDate(text); });
    Agree(
        "date-time readers disagree", text, [&] { return TryStrToDateTime(text, dt); },
        [&] { StrToDateTime(text); });
    TryStrToInt(text, i);
    TryStrToInt64(text, i64);
    TryStrToTime(text, dt);
    return 0;
}
