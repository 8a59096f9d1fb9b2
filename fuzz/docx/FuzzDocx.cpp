// libFuzzer target for the Word filler's tag resolution: the input is the body of a main
// document part (the target wraps it in its root element, so the fuzzer works on runs,
// paragraphs, tables and tags). A part that is no XML is refused and left unchanged; a part
// resolved must parse again. The case holds a few graphs, one of them iterated, so tags and
// loops find values.
#include "fuzz/FuzzFiles.h"

#include "QorEngine/generators/uDocXGenerator.h"
#include "common/UserInteraction.h"
#include "common/qorxmllib.h"
#include "tests/QorEngine/CaseFixture.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool headless = [] {
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
        qputenv("XDG_DATA_HOME", QFile::encodeName(FuzzFolder().path()));
        return true;
    }();
    (void)headless;
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
                     "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
                     QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)) +
                     "</w:body></w:document>";
    const QByteArray before = xml;
    FuzzRead("fuzz_docx", [&xml, &before] {
        TCaseFixture f;
        for (int k = 1; k <= 3; ++k) {
            TGraph* g = f.Case.GetGraphByName(QStringLiteral("sub"), k);
            g->SetStatus(gsInPath);
            g->GetNode(0)->GetData(0)->SetValue(QStringLiteral("v%1\n\u0001<&>").arg(k));
        }
        TDocXGenerator g;
        g.SetDataCase(&f.Case);
        if (!g.ProcessPart(xml)) {
            if (xml != before) {
                std::fprintf(stderr, "fuzz_docx: a refused part was changed\n");
                std::abort();
            }
            return;
        }
        TXMLParseError error;
        if (!ParseXMLSafely(xml, error)) {
            std::fprintf(stderr, "fuzz_docx: the resolved part does not parse:\n%s\n",
                         xml.left(2000).constData());
            std::abort();
        }
    });
    return 0;
}
