// libFuzzer target for the dataset text of the engine's values: any text reads to a model
// or to none, and a model read writes out as text that reads again to the same text.
#include "fuzz/FuzzFiles.h"

#include "QorEngine/model/uVarModel.h"
#include "QorEngine/model/uVarModelMethods.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    FuzzRead("fuzz_dataset", [&text] {
        const std::unique_ptr<TVarModel> model = StringToVarModel(text);
        if (!model)
            return;
        const QString written = VarModelToString(model.get());
        const std::unique_ptr<TVarModel> again = StringToVarModel(written);
        if (!again || VarModelToString(again.get()) != written) {
            std::fprintf(stderr, "fuzz_dataset: written text does not read to the same text:\n%s\n",
                         qPrintable(written.left(2000)));
            std::abort();
        }
    });
    return 0;
}
