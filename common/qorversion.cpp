// Version texts come from the header CMake generates from the project version; the
// names that differ per program (internal and original file name) from the program file.
#include "common/qorversion.h"

#include "JovikVersion.h"
#include "common/uLog.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>

// The enum value is the index into kKeys, so the table must keep the order of TVersionType:
// vtFileVersion is 2 and gives "FileVersion".
QString VersionTypeKey(TVersionType Type)
{
    static const char* const kKeys[] = {
        "CompanyName",    "FileDescription",  "FileVersion", "InternalName",   "LegalCopyright",
        "LegalTradeMark", "OriginalFileName", "ProductName", "ProductVersion", "Comments"};
    return QLatin1String(kKeys[Type]);
}

TQorVersionInfo::TQorVersionInfo(QObject* AOwner) : QObject(AOwner)
{
    // A virtual call in a constructor reaches this class's own version, which the qualified name
    // spells out. A subclass that overrides LoadVersionInfo must run it from its own constructor.
    TQorVersionInfo::LoadVersionInfo();
    SetDataInfo();
}

// The public text getters all read through this virtual, so one override changes what each of them
// answers.
QString TQorVersionInfo::GetVersionInfo(TVersionType Type) const
{
    return FVersionInfo[Type];
}

void TQorVersionInfo::LoadVersionInfo()
{
    const QFileInfo program(RunningProgramFile());
    FVersionInfo[vtCompanyName] = QStringLiteral(JOVIK_COMPANY_NAME);
    FVersionInfo[vtFileDescription] = QStringLiteral(JOVIK_FILE_DESCRIPTION);
    FVersionInfo[vtFileVersion] = QStringLiteral(JOVIK_FILE_VERSION);
    // completeBaseName cuts only the last extension: "app.v2.exe" gives "app.v2".
    FVersionInfo[vtInternalName] = program.completeBaseName();
    FVersionInfo[vtLegalCopyright] = QStringLiteral(JOVIK_LEGAL_COPYRIGHT);
    FVersionInfo[vtLegalTradeMark] = QStringLiteral(JOVIK_LEGAL_TRADEMARK);
    FVersionInfo[vtOriginalFileName] = program.fileName();
    FVersionInfo[vtProductName] = QStringLiteral(JOVIK_PRODUCT_NAME);
    FVersionInfo[vtProductVersion] = QStringLiteral(JOVIK_PRODUCT_VERSION);
    FVersionInfo[vtComments] = QStringLiteral(JOVIK_COMMENTS);
}

void TQorVersionInfo::SetDataInfo()
{
    const QFileInfo program(RunningProgramFile());
    // Without a program file the three times keep their initial 0.
    if (!program.exists())
        return;
    // QDateTimeToDateTime of an invalid time (no birth time on this file system) is 0.
    FCreationTime = QDateTimeToDateTime(program.birthTime().toUTC());
    FLastAccessTime = QDateTimeToDateTime(program.lastRead().toUTC());
    FLastModificationTime = QDateTimeToDateTime(program.lastModified().toUTC());
}

// Parts past the end of the shorter version read as an empty string and so as 0. "4.9" and "4.9.0"
// are therefore equal, while "4.9.1" against "4.10" is decided at the second part, 9 < 10, and
// gives -1.
int CompareVersionTexts(const QString& A, const QString& B)
{
    const QStringList a = A.trimmed().split(u'.');
    const QStringList b = B.trimmed().split(u'.');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qint64 x = a.value(i).trimmed().toLongLong();
        const qint64 y = b.value(i).trimmed().toLongLong();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}
