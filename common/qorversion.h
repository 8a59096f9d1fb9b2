// The running program's version texts, compiled in from the build's project version,
// and the file times of the program file, for the about boxes, the start-up log lines
// and the version check against the database.
#pragma once

#include "common/SysUtils.h"

#include <QObject>
#include <QString>
#include <array>

enum TVersionType {
    vtCompanyName,
    vtFileDescription,
    vtFileVersion,
    vtInternalName,
    vtLegalCopyright,
    vtLegalTradeMark,
    vtOriginalFileName,
    vtProductName,
    vtProductVersion,
    vtComments
};
constexpr int kVersionTypeCount = vtComments + 1;

// The key of a version text: its name without "vt" (CompanyName, FileDescription, ...).
QString VersionTypeKey(TVersionType Type);

class TQorVersionInfo : public QObject {
    Q_OBJECT

public:
    // Loads the version texts, then the file times.
    explicit TQorVersionInfo(QObject* AOwner = nullptr);

    QString CompanyName() const { return GetVersionInfo(vtCompanyName); }
    QString FileDescription() const { return GetVersionInfo(vtFileDescription); }
    // Four numbers separated by points.
    QString FileVersion() const { return GetVersionInfo(vtFileVersion); }
    QString GetFileVersion() const { return FileVersion(); }
    QString InternalName() const { return GetVersionInfo(vtInternalName); }
    QString LegalCopyright() const { return GetVersionInfo(vtLegalCopyright); }
    QString LegalTradeMark() const { return GetVersionInfo(vtLegalTradeMark); }
    QString OriginalFileName() const { return GetVersionInfo(vtOriginalFileName); }
    QString ProductName() const { return GetVersionInfo(vtProductName); }
    QString ProductVersion() const { return GetVersionInfo(vtProductVersion); }
    QString Comments() const { return GetVersionInfo(vtComments); }
    // In UTC; 0 when the file system does not give them.
    TDateTime CreationTime() const { return FCreationTime; }
    TDateTime LastAccessTime() const { return FLastAccessTime; }
    TDateTime LastModificationTime() const { return FLastModificationTime; }

protected:
    virtual QString GetVersionInfo(TVersionType Type) const;
    virtual void LoadVersionInfo();
    // The file times of the program file; failures leave them 0.
    void SetDataInfo();

    std::array<QString, kVersionTypeCount> FVersionInfo;
    TDateTime FLastAccessTime = 0;
    TDateTime FLastModificationTime = 0;
    TDateTime FCreationTime = 0;
};

// Compares two dotted versions part by part as whole numbers ("4.10" is above "4.9"); a
// missing or non-numeric part counts as 0. Negative, 0 or positive, as A is below, equal to
// or above B.
int CompareVersionTexts(const QString& A, const QString& B);
