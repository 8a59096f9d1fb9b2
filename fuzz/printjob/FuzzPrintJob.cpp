// libFuzzer target for the print job file: any file reads or is refused with the job
// file's own error.
#include "fuzz/FuzzFiles.h"

#include "desk/documents/uPrintJob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzFile(QStringLiteral("fuzz.prn"),
                                  QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    FuzzRead("fuzz_printjob", [&path] { TPrintJob::LoadFromFile(path); });
    return 0;
}
