// The setup tool's fields without the window: what a save writes when no type was chosen,
// and the service names of the pg_service.conf files.
#include "common/dmYOLIniFile.h"
#include "tests/support/TestSupport.h"
#include "tools/setup/uSetupSettings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

TEST(SetupSettings, NoTypeChosenWritesClientWithoutFileName)
{
    TmodYolIniFile ini;
    TSetupSettings s;
    s.SID = QStringLiteral(" jovik ");
    s.Charset = QStringLiteral(" UTF8 ");
    SetupSettingsToIni(s, ini);
    EXPECT_EQ(ini.IniByName(QStringLiteral("connectiontype")), QStringLiteral("client"));
    EXPECT_EQ(ini.IniByName(QStringLiteral("SID")), QStringLiteral("jovik"));
    EXPECT_EQ(ini.IniByName(QStringLiteral("charset")), QStringLiteral("UTF8"));
    EXPECT_EQ(ini.IniByName(QStringLiteral("useunicode")), QStringLiteral("nee"));
    EXPECT_EQ(ini.IniByName(QStringLiteral("encryptedpw")), QStringLiteral("ja"));
    EXPECT_EQ(ini.IniByName(QStringLiteral("filename")), QString());
    // Read back as the programs read it: a service name.
    EXPECT_EQ(SetupSettingsFromIni(ini).ConnectionType, ctService);
}

TEST(SetupSettings, ServiceNamesOfBothFilesOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("user.conf")),
                               "# eigen\n[jovik]\nhost=db\n\n[ test ]\nport=5433\n"));
    ASSERT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("pg_service.conf")), "[gemeente]\n[jovik]\n"));
    qputenv("PGSERVICEFILE", dir.filePath(QStringLiteral("user.conf")).toLocal8Bit());
    qputenv("PGSYSCONFDIR", dir.path().toLocal8Bit());
    EXPECT_EQ(PgServiceNames(), (QStringList{"jovik", "test", "gemeente"}));
    qunsetenv("PGSERVICEFILE");
    qunsetenv("PGSYSCONFDIR");
}

} // namespace
