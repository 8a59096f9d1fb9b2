// libFuzzer target for the document updater's RTF edit: the input's first line is the search
// text, its second the replacement (both UTF-8), the rest a letter. Any letter is edited or
// refused with a read error; an edited letter reads again and holds the replacement's text
// where it held the search text.
#include "fuzz/FuzzFiles.h"

#include "tools/docupdate/uDocEdit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype first = input.indexOf('\n');
    const qsizetype second = first < 0 ? -1 : input.indexOf('\n', first + 1);
    if (second < 0)
        return 0;
    const QString find = QString::fromUtf8(input.left(first));
    // A replacement of printable text and tabs, which RTF carries as it is.
    QString with;
    for (QChar c : QString::fromUtf8(input.mid(first + 1, second - first - 1)))
        if ((c.unicode() >= 0x20 && c.unicode() != 0x7F) || c == u'\t')
            with += c;
    const QByteArray rtf = input.mid(second + 1);
    FuzzRead("fuzz_rtfreplace", [&] {
        int count = 0;
        const QByteArray out = jovdocupdate::ReplaceInRtf(rtf, find, with, true, count);
        int again = 0;
        try {
            // Searching the replacement finds it at least once where something changed.
            jovdocupdate::ReplaceInRtf(out, with, with, true, again);
        } catch (const Exception&) {
            std::fprintf(stderr, "fuzz_rtfreplace: an edited letter no longer reads\n");
            std::abort();
        }
        if (count > 0 && !with.isEmpty() && again == 0) {
            std::fprintf(stderr, "fuzz_rtfreplace: the replacement is not in the edited letter\n");
            std::abort();
        }
    });
    return 0;
}
