// libFuzzer target for the model file. The input is the stream inside the file: the target
// packs it as the writer does, so the fuzzer works on the sections rather than on zlib.
#include "fuzz/FuzzFiles.h"

#include "QorEngine/language/uSourceTree.h"
#include "QorEngine/model/uEngineStream.h"
#include "QorEngine/model/uStateIoStream.h"
#include "QorEngine/runtime/dmGroups.h"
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
    FuzzFile(QStringLiteral("fuzz.mdl"), CompressEngineStream(stream));
    FuzzRead("fuzz_modelfile", [] {
        TStateIOStream s;
        s.SetDirectory(FuzzFolder().path());
        s.SetModuleName(QStringLiteral("fuzz"));
        TmodGroups groups;
        groups.SetStateIO(&s);
        TDataCase datacase;
        TStringList source;
        TSourceTreeNodes tree;
        s.LoadModel(&source, &tree, &groups, &datacase);
    });
    return 0;
}
