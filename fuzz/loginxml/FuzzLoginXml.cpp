// libFuzzer target for the user register (login.xml): any file opens, with the users and
// models it holds or none, and never crashes the register or its case-list thread.
#include "fuzz/FuzzFiles.h"

#include "QorEngine/users/uUserManagement.h"
#include "common/UserInteraction.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool headless = [] {
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
        return true;
    }();
    (void)headless;
    const QString path = FuzzFile(QStringLiteral("login.xml"),
                                  QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    FuzzRead("fuzz_loginxml", [&path] {
        TUserManagement reg;
        reg.SetLoginFileName(path);
        reg.SetIniFileName(FuzzFolder().filePath(QStringLiteral("server.ini")));
        reg.OpenXML(true);
        reg.WaitForCasus();
    });
    return 0;
}
