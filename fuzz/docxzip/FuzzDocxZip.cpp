// libFuzzer target for the Word filler's container: the input is the .docx file itself.
// Any file fills or is refused with an error, and a refused template leaves no target.
#include "fuzz/FuzzFiles.h"

#include "QorEngine/generators/uDocXGenerator.h"
#include "common/UserInteraction.h"
#include "tests/QorEngine/CaseFixture.h"

#include <QFileInfo>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool headless = [] {
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
        qputenv("XDG_DATA_HOME", QFile::encodeName(FuzzFolder().path()));
        return true;
    }();
    (void)headless;
    const QString source = FuzzFile(QStringLiteral("template.docx"),
                                    QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QString target = FuzzFolder().filePath(QStringLiteral("result.docx"));
    QFile::remove(target);
    bool filled = false;
    FuzzRead("fuzz_docxzip", [&] {
        TCaseFixture f;
        TDocXGenerator g;
        g.SetDataCase(&f.Case);
        g.SetSourceFileName(source);
        g.SetTargetFileName(target);
        g.Convert();
        filled = true;
    });
    if (!filled && QFileInfo::exists(target)) {
        std::fprintf(stderr, "fuzz_docxzip: a refused template left a target\n");
        std::abort();
    }
    return 0;
}
