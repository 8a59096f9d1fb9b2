// libFuzzer target for both forms of the information source: the first byte chooses the
// stream form (even) or the XML form (odd); the rest is the file.
#include "fuzz/FuzzFiles.h"

#include "QorEngine/infosource/dmQorInfoSource.h"
#include "QorEngine/infosource/uQorInfoSource.h"
#include "QorEngine/model/uEngineStream.h"
#include "common/UserInteraction.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool headless = [] {
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
        return true;
    }();
    (void)headless;
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const bool xml = (data[0] & 1) != 0;
    const QString path = xml ? FuzzFile(QStringLiteral("fuzz.xmlis"), rest)
                             : FuzzFile(QStringLiteral("fuzz.mdlis"), CompressEngineStream(rest));
    FuzzRead("fuzz_infosource", [&] {
        TQorInformationSource source;
        if (xml)
            LoadISXML(path, &source);
        else
            LoadISFile(path, &source);
    });
    return 0;
}
