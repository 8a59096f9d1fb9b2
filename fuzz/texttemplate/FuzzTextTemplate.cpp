// libFuzzer target for the HTML and text template filler: the input is a template's text.
// Any template fills or raises the engine's error for a closing tag that does not match.
#include "fuzz/FuzzFiles.h"

#include "QorEngine/generators/uTextGenerator.h"
#include "common/StringList.h"
#include "common/UserInteraction.h"
#include "tests/QorEngine/CaseFixture.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool headless = [] {
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
        return true;
    }();
    (void)headless;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    FuzzRead("fuzz_texttemplate", [&text] {
        TCaseFixture f;
        f.Sub->SetStatus(gsInPath);
        TTextGenerator g;
        g.SetDataCase(&f.Case);
        g.Text()->SetText(text);
        g.Convert();
    });
    return 0;
}
