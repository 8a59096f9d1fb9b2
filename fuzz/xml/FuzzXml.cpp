// libFuzzer target for the XML helpers: any text loads or is refused with an error; a
// loaded document written out loads again to the same text.
#include "common/uQorXml.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TQorXml xml;
    if (!xml.LoadXML(text)) {
        if (xml.Error().isEmpty()) {
            std::fprintf(stderr, "fuzz_xml: refused without an error\n");
            std::abort();
        }
        return 0;
    }
    const QString written = xml.XML();
    TQorXml again;
    if (!again.LoadXML(written) || again.XML() != written) {
        std::fprintf(stderr, "fuzz_xml: written text does not load to the same document:\n%s\n",
                     qPrintable(written.left(2000)));
        std::abort();
    }
    return 0;
}
