// libFuzzer target for the case file: its summary and the whole case. The input is the
// stream inside the file; the target packs it as the writer does.
#include "fuzz/FuzzFiles.h"

#include "QorEngine/model/uEngineStream.h"
#include "QorEngine/model/uStateIoStream.h"
#include "QorEngine/runtime/uDataCase.h"
#include "common/UserInteraction.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool headless = [] {
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
        return true;
    }();
    (void)headless;
    const QByteArray stream(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = FuzzFile(QStringLiteral("fuzz.cas"), CompressEngineStream(stream));
    FuzzRead("fuzz_casefile", [&path] {
        TStateIOStream s;
        s.LoadMetaCasus(path);
    });
    FuzzRead("fuzz_casefile", [&path] {
        TStateIOStream s;
        TDataCase datacase;
        s.LoadCase(&datacase, nullptr, path);
    });
    return 0;
}
