// Version texts compiled in from the build, the file times of the running program,
// and the user state module's creation order.
#include "JovikVersion.h"
#include "common/dmInstance.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(QorVersion, TextsComeFromTheBuildAndTheProgramFile)
{
    TQorVersionInfo info;
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$").match(info.FileVersion()).hasMatch())
        << info.FileVersion().toStdString();
    EXPECT_EQ(info.GetFileVersion(), JOVIK_FILE_VERSION);
    // The product version is a leading part of the file version, so the two cannot be changed
    // apart from each other.
    EXPECT_TRUE(info.FileVersion().startsWith(info.ProductVersion()));
    EXPECT_EQ(info.ProductName(), "Jovik");
    EXPECT_EQ(info.OriginalFileName(), "test_common");
    EXPECT_EQ(info.InternalName(), "test_common");
    EXPECT_EQ(info.Comments(), ""); // a text the build does not give reads empty
    EXPECT_EQ(VersionTypeKey(vtLegalTradeMark), "LegalTradeMark");

    const QFileInfo program(QCoreApplication::applicationFilePath());
    const TDateTime modified = QDateTimeToDateTime(program.lastModified().toUTC());
    // A TDateTime counts days, so 1.0 / 86400 allows a difference of one second. Both sides have
    // to be in UTC, or the zone offset would far exceed that.
    EXPECT_NEAR(info.LastModificationTime(), modified, 1.0 / 86400);
    EXPECT_GT(info.LastAccessTime(), 0);
}

namespace {

// Records what the overridden handler could reach while the module was being created.
class TmodDerived : public TmodInstance {
public:
    using TmodInstance::TmodInstance;
    void DataModuleCreate() override
    {
        // The base handler runs first; only then is the version information asked for.
        TmodInstance::DataModuleCreate();
        CreatedWithVersion = QorVersionInfo()->FileVersion();
    }
    QString CreatedWithVersion;
};

} // namespace

TEST(ModInstance, CreateRunsTheDerivedHandlerOnTheWholeObject)
{
    QObject owner;
    // A virtual call made from a base constructor would not reach this override, so a filled
    // CreatedWithVersion shows that the handler ran on the complete object. The owner deletes the
    // module as its child.
    TmodDerived* module = CreateDataModule<TmodDerived>(&owner);
    EXPECT_EQ(module->parent(), &owner);
    EXPECT_EQ(module->CreatedWithVersion, JOVIK_FILE_VERSION);
    EXPECT_EQ(module->QorVersionInfo()->parent(), module);
    EXPECT_TRUE(module->CurrentProduktType().IsEmpty());
    EXPECT_EQ(module->Gebruikernummer(), 0);
}

TEST(VersionCompare, PartByPartAsWholeNumbers)
{
    // Missing parts and parts that are no number count as 0, so "1.0" equals "1" and "1.x" equals
    // "1.0". "4.10" is above "4.9" because 10 is above 9, where a text comparison would say the
    // opposite.
    struct TCase {
        const char* A;
        const char* B;
        int Sign;
    } cases[] = {
        {"4.10", "4.9", 1}, {"4.9", "4.10", -1}, {"1.0", "1", 0},   {"4.9.1", "4.9", 1},
        {"", "0", 0},       {" 1.2 ", "1.2", 0}, {"1.x", "1.0", 0}, {"2", "10", -1},
    };
    for (const TCase& c : cases) {
        const int r = CompareVersionTexts(QString::fromLatin1(c.A), QString::fromLatin1(c.B));
        // Only the sign of the result is fixed, so it is reduced to -1, 0 or 1 first.
        EXPECT_EQ((r > 0) - (r < 0), c.Sign) << c.A << " " << c.B;
    }
}
