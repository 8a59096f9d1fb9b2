// libFuzzer target for the model compiler after parsing and a short run: any source either
// compiles, or is refused with the compiler's errors. A compiled model is started, run to its
// first question, written as a model file and loaded again from it.
#include "fuzz/FuzzFiles.h"

#include "common/UserInteraction.h"
#include "tests/QorEngine/ModelFileHost.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool headless = [] {
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
        return true;
    }();
    (void)headless;
    const QString source = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    FuzzRead("fuzz_compiler", [&source] {
        TModelFileRun run(source);
        if (!run.CompileErrors.isEmpty())
            return;
        run.RunToEnd(1);
        run.SaveModel(FuzzFolder().path(), QStringLiteral("fuzz"));
        TModelFileRun again(FuzzFolder().path(), QStringLiteral("fuzz"), QString());
    });
    return 0;
}
