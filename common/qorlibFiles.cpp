// File and folder helpers of all programs.
#include "common/qorlibFiles.h"

#include "common/UserInteraction.h"
#include "common/Win1252.h"
#include "common/qorlib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

// --- Names -----------------------------------------------------------------------------

QString ExtractFileExt(const QString& FileName)
{
    const qsizetype slash = FileName.lastIndexOf('/');
    const qsizetype dot = FileName.lastIndexOf('.');
    // Without a "/" or "." both positions are -1, so a name without a dot gives an empty text. A
    // dot inside a folder name, as in "a.b/c", lies before the slash and does not count. The
    // result includes the dot.
    return dot > slash ? FileName.mid(dot) : QString();
}

// Path keeps its closing "/" and Ext its dot, so Path + Name + Ext gives FileName back. "/a/b.txt"
// has its last slash at 2 and 8 characters, so Name is 8 - 2 - 1 - 4 = 1 character long: "b".
void SplitFileName(const QString& FileName, QString& Path, QString& Name, QString& Ext)
{
    const qsizetype slash = FileName.lastIndexOf('/');
    Path = FileName.left(slash + 1);
    Ext = ExtractFileExt(FileName);
    Name = FileName.mid(slash + 1, FileName.size() - slash - 1 - Ext.size());
}

// Counts up from the number already in the name, or from 0 for the plain name, until no entry of
// Extensions has a file under that number. With "brief.docx" and "brief (1).docx" present, the
// extension ".docx" and KeepExt, the result is "brief (2).docx". A name that is still free comes
// back with its number unchanged. Nothing is created here.
QString MakeUniqueFileName(const QString& FileName, const QStringList& Extensions, bool KeepExt)
{
    const QString ext = KeepExt ? ExtractFileExt(FileName) : QString();
    const QStringList extensions = Extensions.isEmpty() ? QStringList{QString()} : Extensions;
    // A name that already ends in a counter, as in "brief (3).docx".
    static const QRegularExpression counter(QStringLiteral(R"(^(.*[^ ])(\s?)\(([0-9]+)\)(\.[^/]*)?$)"));
    QString base;
    bool blank = true;
    int n = 0;
    const QRegularExpressionMatch m = counter.match(FileName);
    if (m.hasMatch()) {
        base = m.captured(1);
        blank = m.captured(2) == QLatin1String(" ");
        n = StrToIntOrMinus1(m.captured(3));
    } else {
        base = KeepExt ? FileName.left(FileName.size() - ext.size()) : FileName;
    }
    // A number counts as taken in either style, "x (2)" or "x(2)", and for any of the extensions.
    // The style found is handed back through withBlank, so the new name follows its predecessor:
    // after "x(1)" comes "x(2)". Number 0 is the plain name and leaves the style alone.
    auto taken = [&](int number, bool& withBlank) {
        for (const QString& e : extensions) {
            if (number == 0) {
                if (QFileInfo::exists(base + e))
                    return true;
                continue;
            }
            if (QFileInfo::exists(QStringLiteral("%1 (%2)%3").arg(base).arg(number).arg(e))) {
                withBlank = true;
                return true;
            }
            if (QFileInfo::exists(QStringLiteral("%1(%2)%3").arg(base).arg(number).arg(e))) {
                withBlank = false;
                return true;
            }
        }
        return false;
    };
    // Must start with the current style, because a hit on number 0 does not set it and the loop
    // copies it back into blank.
    bool found = blank;
    while (taken(n, found)) {
        blank = found;
        ++n;
    }
    const QString name = n > 0 ? QStringLiteral("%1%2(%3)").arg(base, blank ? " " : "").arg(n) : base;
    return name + ext;
}

QString FreeFileNameFor(const QString& FileName)
{
    // The extension is passed as the only one to test, so the names tested on disk are the very
    // names that can be returned.
    return MakeUniqueFileName(FileName, {ExtractFileExt(FileName)}, true);
}

// Replaces one character by one, so the length stays the same: "a:b" becomes "a_b" and "..."
// becomes "___". An empty Value stays empty.
QString MakeFileNameSafe(const QString& Value)
{
    static const QString unsafe = QStringLiteral("<>:\"/\\|?*'");
    QString s = Value;
    bool dotsOnly = !s.isEmpty();
    for (QChar& c : s) {
        if (unsafe.contains(c) || c.unicode() < 32 || c.unicode() == 127)
            c = '_';
        dotsOnly = dotsOnly && c == '.';
    }
    // "." and ".." would name a folder, not a file in it.
    if (dotsOnly)
        s.fill('_');
    return s;
}

namespace {
// Shared by MakeFileNameValid and CheckFileNameValue. Unlike the set in MakeFileNameSafe it has no
// apostrophe, and control characters are not tested by its users.
const QString& InvalidFileNameChars()
{
    static const QString invalid = QStringLiteral("\"*/:<>?\\|");
    return invalid;
}
} // namespace

QString MakeFileNameValid(const QString& Value)
{
    if (Value.isEmpty())
        return QStringLiteral("Value is empty");
    QString s = Value;
    for (QChar& c : s)
        if (InvalidFileNameChars().contains(c))
            c = '#';
    return s;
}

// An empty result means the value is valid. Only the first bad character is reported, but Fix
// replaces all of them and the message is still returned: "a:b?c" reports ":" and becomes "a_b_c".
// Without Fix, Value is left as it is.
QString CheckFileNameValue(QString& Value, bool Fix)
{
    if (Value.isEmpty())
        return QStringLiteral("Value is empty");
    QString error;
    for (QChar& c : Value) {
        if (!InvalidFileNameChars().contains(c))
            continue;
        // The message has to be built before the character is overwritten below.
        if (error.isEmpty())
            error = QStringLiteral("Character '") + c + QStringLiteral("' in value is not valid");
        if (Fix)
            c = '_';
    }
    return error;
}

// Returns an error text, or an empty one with Path filled in; Path stays empty on every error. The
// file itself need not exist.
QString CheckFileInFolder(const QString& Folder, const QString& Name, bool AllowSubfolders, QString& Path)
{
    Path.clear();
    if (Name.isEmpty())
        return QStringLiteral("Value is empty");
    const QStringList parts = Name.split(u'/');
    if (parts.size() > 1 && !AllowSubfolders)
        return QStringLiteral("Character '/' in value is not valid");
    // Each part is a copy because CheckFileNameValue takes a changeable reference. A leading,
    // doubled or trailing "/" yields an empty part and is refused, so an absolute Name fails here.
    for (QString part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return Format("Name '%s' is not valid", Name);
        const QString error = CheckFileNameValue(part, false);
        if (!error.isEmpty())
            return error;
    }
    const QString root = QDir::cleanPath(QDir(Folder).absolutePath());
    const QString path = root + u'/' + Name;
    // A link on the way may lead elsewhere: the deepest part that exists must resolve inside.
    QString existing = path;
    // Climbs from the full path towards root. With root "/data", Name "a/b/c.txt" and only
    // "/data/a" present, it stops at "/data/a". The link test also stops at a link whose target is
    // missing, which does not count as existing; its canonical path is empty and is refused below.
    while (existing.size() > root.size() && !QFileInfo::exists(existing) && !QFileInfo(existing).isSymLink())
        existing = QFileInfo(existing).absolutePath();
    if (existing.size() > root.size()) {
        const QString realRoot = QFileInfo(root).canonicalFilePath();
        const QString real = QFileInfo(existing).canonicalFilePath();
        // The added "/" keeps a sibling such as "/data2" from passing as part of "/data".
        if (real.isEmpty() || realRoot.isEmpty() || !real.startsWith(realRoot + u'/'))
            return Format("Name '%s' leads outside its folder", Name);
    }
    Path = path;
    return {};
}

// --- Folders ---------------------------------------------------------------------------

QString GetUserAppFolder(const QString& AppName)
{
    // The shared per-user data folder (not one per program), like the roaming folder.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return {};
    if (!QDir(base).exists())
        QDir().mkpath(base);
    if (!QDir(base).exists())
        return base;
    const QString folder = AddBackslash(AddBackslash(base) + AppName);
    // The outcome is not reported, so callers that need the folder test for it themselves, as
    // CopyFileToUserFolder does.
    QDir().mkpath(folder);
    return folder;
}

namespace {

// The result is empty or ends in "/", so callers can append a file name directly.
QString TargetFolder(const QString& AppName, const QString& Folder)
{
    const QString folder = AddBackslash(Folder.isEmpty() ? GetUserAppFolder(AppName) : Folder);
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    return folder;
}

} // namespace

// Compares the paths after links are resolved. A missing file has an empty canonical path; without
// the first test two missing files would count as the same.
bool SameFile(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Returns the path to go on with: the copy when it was made or already in place, the original
// FileName when it is no file or the folder is unavailable, and an empty text when copying failed.
QString CopyFileToUserFolder(const QString& FileName, const QString& AppName, const QString& Folder)
{
    if (!QFileInfo(FileName).isFile())
        return FileName;
    const QString folder = TargetFolder(AppName, Folder);
    if (folder.isEmpty() || !QDir(folder).exists())
        return FileName;
    const QString dest = folder + QFileInfo(FileName).fileName();
    // Already in place: removing the target would remove the source.
    if (SameFile(FileName, dest))
        return dest;
    // QFile::copy does not overwrite, so the old target has to go first. A link with a missing
    // target does not count as existing and needs its own test; removing it takes away the link
    // only.
    if (QFileInfo::exists(dest) || QFileInfo(dest).isSymLink())
        QFile::remove(dest);
    return QFile::copy(FileName, dest) ? dest : QString();
}

// Never replaces a copy that is already there, even when the source has changed. An earlier copy
// is returned even if the source is gone.
QString CopyFileToUserFolderOnce(const QString& FileName, const QString& AppName, const QString& Folder)
{
    const QString folder = TargetFolder(AppName, Folder);
    if (folder.isEmpty() || !QDir(folder).exists())
        return FileName;
    const QString dest = folder + QFileInfo(FileName).fileName();
    if (QFileInfo(FileName).isFile() && !QFileInfo::exists(dest))
        QFile::copy(FileName, dest);
    return QFileInfo(dest).isFile() ? dest : QString();
}

namespace {

QRegularExpression MaskPattern(const QString& Mask)
{
    // "*.*" means every name, as on the system the masks were written for.
    const QString mask = (Mask.isEmpty() || Mask == QLatin1String("*.*")) ? QStringLiteral("*") : Mask;
    // The converted wildcard is anchored, so a mask has to fit the whole name. An empty mask fits
    // every name.
    return QRegularExpression(QRegularExpression::wildcardToRegularExpression(mask),
                              QRegularExpression::CaseInsensitiveOption);
}

// Pattern applies to subfolders as well: with "*.tmp" a subfolder "old" is not entered and its
// files stay. Links to folders are removed as links, and what they point to is not touched.
void DeleteMatching(const QString& Folder, const QRegularExpression& Pattern, bool RemoveFolders)
{
    QDir dir(Folder);
    // Hidden and system entries, which include broken links, have to be listed too, or they would
    // keep the folder from becoming empty.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& fi : entries) {
        if (!Pattern.match(fi.fileName()).hasMatch())
            continue;
        if (fi.isDir() && !fi.isSymLink())
            DeleteMatching(fi.filePath(), Pattern, RemoveFolders);
        else
            QFile::remove(fi.filePath());
    }
    // rmdir removes empty folders only, so a folder that still holds unmatched or undeletable
    // entries stays. At the top level this removes the starting folder too.
    if (RemoveFolders)
        QDir().rmdir(Folder);
}

} // namespace

void DeleteFilesInFolder(const QString& Folder, const QString& Mask, bool RemoveFolders)
{
    // An empty folder name would mean the working folder.
    if (Folder.isEmpty() || !QFileInfo(Folder).isDir())
        return;
    DeleteMatching(Folder, MaskPattern(Mask), RemoveFolders);
}

bool DeleteFolder(const QString& Folder)
{
    // isDir follows links, hence the separate test that refuses a link to a folder.
    if (Folder.isEmpty() || !QFileInfo(Folder).isDir() || QFileInfo(Folder).isSymLink())
        return false;
    DeleteFilesInFolder(Folder, QStringLiteral("*.*"), true);
    return !QFileInfo::exists(Folder);
}

// A folder that does not exist lists nothing and so counts as empty.
bool IsFolderEmpty(const QString& Folder)
{
    return QDir(Folder)
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
        .isEmpty();
}

// --- Files -----------------------------------------------------------------------------

bool TryDeleteFile(const QString& FileName)
{
    return QFile::remove(FileName);
}

bool CopyFileChecked(const QString& Source, const QString& Dest, QString& ErrorText)
{
    ErrorText.clear();
    if (!QFileInfo(Source).isFile()) {
        ErrorText =
            Format("Kan bestand '%s' niet kopieren naar '%s': het bronbestand bestaat niet.", Source, Dest);
        return false;
    }
    if (QFileInfo::exists(Dest) || QFileInfo(Dest).isSymLink()) {
        // On a case-sensitive file system only the canonical paths tell that two names are one file.
        if (SameFile(Source, Dest)) {
            ErrorText =
                Format("Kan bestand '%s' niet kopieren naar '%s', zij zijn namelijk gelijk", Source, Dest);
            return false;
        }
    }
    // Copied beside the target and renamed over it: a failed copy leaves the old target.
    QFile in(Source);
    QSaveFile out(Dest);
    bool copied = in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly);
    // An empty source skips the loop and still gives an empty target. An empty block before the
    // end means a read error and stops the copy.
    while (copied && !in.atEnd()) {
        const QByteArray block = in.read(1 << 20);
        copied = !block.isEmpty() && out.write(block) == block.size();
    }
    // The order matters: commit, which replaces the target, runs only after everything was read
    // and written without error. Otherwise the temporary file is dropped when out goes out of
    // scope.
    copied = copied && in.error() == QFileDevice::NoError && out.commit();
    if (copied)
        QFile::setPermissions(Dest, in.permissions());
    if (!copied) {
        ErrorText = Format("Kan bestand '%s' niet kopieren naar '%s', controleer de paden, en of het "
                           "doelbestand niet 'readonly' is",
                           Source, Dest);
        return false;
    }
    return true;
}

// Silent suppresses only the message; the result is the same either way.
bool CopyFileOrShowError(const QString& Source, const QString& Dest, bool Silent)
{
    QString error;
    const bool ok = CopyFileChecked(Source, Dest, error);
    if (!ok && !Silent)
        UserInteraction().MessageDlg(error, mtError, {mbOK});
    return ok;
}

QString GetFileMimeType(const QString& FileName)
{
    // Judged by the extension alone, so the content is not read and the file need not exist.
    return QMimeDatabase().mimeTypeForFile(FileName, QMimeDatabase::MatchExtension).name();
}

// When there is no such file, Lines keeps its old content and no error is raised.
void LoadFileLinesUtf8(const QString& FileName, TStringList& Lines)
{
    if (QFileInfo(FileName).isFile())
        Lines.LoadFromFile(FileName);
}

namespace {

// Raises EFileError on failure. The target is replaced only by the commit, so until then an
// existing file keeps its content.
void SaveBytes(const QString& FileName, const QByteArray& Bytes)
{
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFileError(Format("Cannot create file \"%s\". %s", FileName, file.errorString()));
    if (file.write(Bytes) != Bytes.size() || !file.commit())
        throw EFileError(Format("Cannot write file \"%s\". %s", FileName, file.errorString()));
}

} // namespace

void SaveStringToFileUtf8NoBom(const QString& FileName, const QString& Text)
{
    const TNoBOMUnicode encoding;
    SaveBytes(FileName, encoding.GetPreamble() + encoding.GetBytes(Text));
}

void SaveStringToFile(const QString& FileName, const QString& Text)
{
    SaveBytes(FileName, TEncoding::Default().GetBytes(Text));
}
