// libFuzzer target for the ini file: any file loads or is refused with the file error, and
// leaves the settings loaded before as they were.
#include "fuzz/FuzzFiles.h"

#include "common/dmYOLIniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzFile(QStringLiteral("jovik_ora.ini"),
                                  QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    FuzzRead("fuzz_ini", [&path] {
        TmodYolIniFile ini;
        ini.LoadIni(path);
        ini.IniByName(QStringLiteral("database"));
    });
    return 0;
}
