// libFuzzer target for the engine's RTF filler: the input is a template's text (read as
// Windows-1252, as generatetext reads it). Any template fills or is answered with the
// error document; a template whose braces balance comes out balanced.
#include "fuzz/FuzzFiles.h"

#include "QorEngine/generators/urtfgenerator.h"
#include "common/UserInteraction.h"
#include "common/Win1252.h"
#include "tests/QorEngine/CaseFixture.h"

#include <memory>

namespace {

// Braces outside control symbols: the depth never falls below zero and ends at zero.
bool Balanced(const QString& Rtf)
{
    int depth = 0;
    for (qsizetype i = 0; i < Rtf.size(); ++i) {
        if (Rtf[i] == u'\\')
            ++i;
        else if (Rtf[i] == u'{')
            ++depth;
        else if (Rtf[i] == u'}' && --depth < 0)
            return false;
    }
    return depth == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool headless = [] {
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
        return true;
    }();
    (void)headless;
    const QString text = Win1252Decode(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    FuzzRead("fuzz_rtf", [&text] {
        TCaseFixture f;
        f.Sub->SetStatus(gsInPath);
        TQorRTFGenerator g;
        g.SetDataCase(&f.Case);
        g.Text().SetText(text);
        g.Convert(true);
        if (Balanced(text) && !Balanced(g.Text().Text())) {
            std::fprintf(stderr, "fuzz_rtf: a balanced template came out unbalanced\n");
            std::abort();
        }
    });
    return 0;
}
