// libFuzzer target for the answers of the advice-request mailbox's IMAP server: the reader of
// the session takes any bytes (the input's end ends its last line) and reads them or raises
// EImapError.
#include "fuzz/FuzzFiles.h"

#include "desk/couplings/clients/platform/uCurlImap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray answers(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!answers.endsWith("\r\n"))
        answers += "\r\n";
    FuzzRead("fuzz_imap", [&] { LeesImapAntwoorden(answers, 1); });
    return 0;
}
