// libFuzzer target for the per-user settings string: reading never fails, what is read
// writes out as 54 positions, and written strings read back to themselves.
#include "fuzz/FuzzFiles.h"

#include "desk/main/uUserSettingsString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    FuzzRead("fuzz_settings", [&text] {
        // A width the string did not hold (-1) is written as "000" and read back as the
        // smallest width, so the string settles from its second writing on.
        const QString once = WriteUserSettingsString(ReadUserSettingsString(text));
        const QString twice = WriteUserSettingsString(ReadUserSettingsString(once));
        if (once.size() != 54 || WriteUserSettingsString(ReadUserSettingsString(twice)) != twice) {
            std::fprintf(stderr, "fuzz_settings: \"%s\" does not settle\n", qPrintable(once));
            std::abort();
        }
    });
    return 0;
}
