// TmodDataParent: the document folders of subjects and persons below the area's root,
// opening a document with the right program, waiting until a locked document is free, the
// digest by which the couplings recognise a changed file and the subject line of a template.
#include "domain/dmDataParent.h"

#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/qorlib.h"
#include "common/qorlibFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

// Turns the doelbestanden setting of an area into folder paths, and opens, tests, hashes and
// deletes what lies there. GetSubjectFileName builds on GetSubjectPath, while DeleteDocumentFolder
// reads the setting again and refuses a folder that isn't strictly below it. The one piece of
// shared state is the replaceable opener, written by SetDocumentOpener and read by OpenDocument.
// Invalid names, unreadable files and refused deletions end in an EFileError; a document that
// can't be started or read gives false.
const char* const DoelBestanden = "doelbestanden";

TmodDataParent::TDocumentOpener& DocumentOpener()
{
    // Built on first use, so it exists however early another static object asks for it. The
    // reference lets SetDocumentOpener assign to it.
    static TmodDataParent::TDocumentOpener opener;
    return opener;
}

QString WithSeparator(const QString& Root)
{
    // An empty root stays empty instead of becoming "/", which would point at the top of the file
    // system. "/data" and "/data/" both give "/data/".
    return Root.isEmpty() || Root.endsWith(u'/') ? Root : Root + u'/';
}

} // namespace

QString BareFileName(const QString& FileName)
{
    // With no separator found, cut stays -1 and mid(0) returns the whole name. In "C:\docs/a.pdf"
    // the last hits are at 7, 2 and 1, so the name starts at 8: "a.pdf". A path ending in a
    // separator gives an empty name.
    qsizetype cut = -1;
    for (QChar c : {QChar(u'/'), QChar(u'\\'), QChar(u':')})
        cut = std::max(cut, FileName.lastIndexOf(c));
    return FileName.mid(cut + 1);
}

namespace {

// The office suite marks a document it holds open with this file beside it.
QString LockFileOf(const QString& FileName)
{
    // For "/d/a.rtf" this gives "/d/.~lock.a.rtf#".
    const QFileInfo info(FileName);
    return info.dir().filePath(QStringLiteral(".~lock.") + info.fileName() + u'#');
}

bool CanReadWhole(const QString& FileName)
{
    // The presence of the lock file is enough; the document itself might still open for reading
    // while the suite holds it.
    if (QFileInfo::exists(LockFileOf(FileName)))
        return false;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Opening can succeed while part of the file is locked, so everything is read. readAll reports
    // no failure itself; only error() shows it afterwards.
    file.readAll();
    return file.error() == QFileDevice::NoError;
}

} // namespace

// Holds for every TmodDataParent object at once. Passing an empty opener brings back ShellOpen.
void TmodDataParent::SetDocumentOpener(TDocumentOpener Opener)
{
    DocumentOpener() = std::move(Opener);
}

QString TmodDataParent::GetSubjectPath(int SubjectID)
{
    // The area comes from the subject itself. Root "/data" and subject 12 give "/data/12/"; the
    // folder is neither checked nor created here.
    const QString root =
        Ini().InstellingByName(Db(), QString::fromLatin1(DoelBestanden), GetGebiedID(SubjectID));
    return Format(QStringLiteral("%s%d/"), WithSeparator(root), SubjectID);
}

QString TmodDataParent::GetSubjectFileName(int SubjectID, const QString& AFileName)
{
    // Folder parts in the given name are dropped, not refused: "../x.pdf" becomes "x.pdf".
    const QString name = BareFileName(AFileName);
    // The joined name must stay inside the subject's folder and be a plain name.
    bool control = false;
    for (QChar c : name)
        control = control || c.category() == QChar::Other_Control;
    // "." and ".." survive BareFileName, as in "a/..", and would name the folder itself or its
    // parent.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || control)
        throw EFileError(
            Format(QStringLiteral("Ongeldige bestandsnaam: '%s'."), MakeFileNameSafe(AFileName)));
    return WithSeparator(GetSubjectPath(SubjectID)) + name;
}

QString TmodDataParent::GetPersoonMap(int GebiedID, int PersoonID)
{
    // Root "/data" and person 2345 give "/data/pp3/p2345/", since 2345 / 1000 is 2 in whole
    // numbers. Existing folders are found only as long as this formula stays the same.
    const QString root = Ini().InstellingByName(Db(), QString::fromLatin1(DoelBestanden), GebiedID);
    // At most 1000 persons per folder: ids 1 to 999 in pp1, 1000 to 1999 in pp2, ...
    return Format(QStringLiteral("%spp%d/p%d/"), WithSeparator(root), PersoonID / 1000 + 1, PersoonID);
}

bool TmodDataParent::OpenDocument(int GebiedID, void* AHandle, const QString& Filename)
{
    const QString ext = ExtractFileExt(Filename).toLower();
    // The kind forms the names of two settings, such as forceer_openen_pdf and pdf_viewer. Both
    // TIFF extensions share "tif"; another extension leaves it empty and takes the ordinary route.
    QString kind;
    if (ext == QLatin1String(".pdf"))
        kind = QStringLiteral("pdf");
    else if (ext == QLatin1String(".tif") || ext == QLatin1String(".tiff"))
        kind = QStringLiteral("tif");
    else if (ext == QLatin1String(".msg"))
        kind = QStringLiteral("msg");
    bool started;
    // The test for an empty kind comes first, so that no setting is looked up under a bare
    // "forceer_openen_".
    if (!kind.isEmpty() && Ini().InstellingIsJa(Db(), QStringLiteral("forceer_openen_") + kind, GebiedID)) {
        const QString viewer = Ini().InstellingByName(Db(), kind + QStringLiteral("_viewer"), GebiedID);
        // The file is the one argument; no command line is ever built.
        started = ShellExecuteWait(viewer, QStringList{Filename}, false, false, false);
        if (!started)
            AddLog(ltError, Format(QStringLiteral("OpenDocument: %s kon niet worden gestart."), viewer));
    } else {
        const TDocumentOpener& opener = DocumentOpener();
        started = opener ? opener(AHandle, Filename) : ShellOpen(AHandle, Filename);
        if (!started)
            AddLog(ltError, Format(QStringLiteral("OpenDocument: %s kon niet worden geopend."), Filename));
    }
    return started;
}

bool TmodDataParent::DocIsAccessible(const QString& FileName)
{
    AddLog(ltDebug, Format(QStringLiteral("TmodDataParent.DocIsAccessible(FileName: %s)"), FileName));
    const QString ext = ExtractFileExt(FileName).toLower();
    // Only the wording of the message depends on this; the test for access is the same for each
    // type.
    const QString program = ext == QLatin1String(".rtf") ? QStringLiteral("LibreOffice")
                            : ext == QLatin1String(".pdf")
                                ? QStringLiteral("de PDF-lezer")
                                : QStringLiteral("het programma waarin het geopend is");
    const QString message =
        Format(QStringLiteral("Het document %s is in gebruik. Sluit %s af en probeer het "
                              "nogmaals. Vraag I&A om hulp als u het document niet in gebruik "
                              "heeft."),
               FileName, program);
    bool result = false;
    // A missing file or a folder gives false at once, without a question, because retrying is only
    // offered for a file that exists.
    if (QFileInfo(FileName).isFile()) {
        // The assignment keeps the outcome of the latest attempt: Retry tests again, and any other
        // answer leaves false. The file is closed again after each test, so true says only that it
        // was free at that moment.
        while (!(result = CanReadWhole(FileName))) {
            AddLog(ltDebug, Format(QStringLiteral("Can't access %s, will ask user to fix it.)"), FileName));
            if (UserInteraction().MessageDlg(message, mtError, {mbRetry, mbCancel}) != mrRetry)
                break;
        }
    }
    AddLog(ltDebug, Format(QStringLiteral("TmodDataParent.DocIsAccessible(FileName: %s): %s"), FileName,
                           result ? QStringLiteral("true") : QStringLiteral("false")));
    return result;
}

QString TmodDataParent::GetMD5(const QString& FileName)
{
    // No file gives an empty string, while a file that can't be read throws, so a caller can tell
    // the two apart.
    if (!QFileInfo(FileName).isFile())
        return QString();
    // The raw bytes, so that every change counts, in binary files too.
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(Format(QStringLiteral("Kan %s niet lezen: %s"), FileName, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Md5);
    // The stream is hashed up to its end. The error state is checked as well, so that a digest of
    // half a file is never returned.
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        throw EFileError(Format(QStringLiteral("Kan %s niet lezen: %s"), FileName, file.errorString()));
    return QString::fromLatin1(hash.result().toHex().toUpper());
}

QString TmodDataParent::GetOnderwerp(const QString& FileName)
{
    TQueryHandle q =
        Db().OpenQuery(QStringLiteral("select onderwerp from documentbeschrijving where lower(naam) = :naam"),
                       {{QStringLiteral("naam"), FileName.toLower()}});
    // A name that occurs twice gives an empty subject line, just like an unknown one, instead of
    // an arbitrary choice.
    return q->RecordCount() == 1 ? FieldValueToString(q->Value(0)) : QString();
}

bool TmodDataParent::DeleteDocumentFolder(int GebiedID, const QString& Folder)
{
    const QString setting = Ini().InstellingByName(Db(), QString::fromLatin1(DoelBestanden), GebiedID);
    // Always throws, so the checks below need no return after it: whatever follows a check may
    // rely on it.
    const auto refuse = [&](const QString& why) {
        AddLog(ltError, QStringLiteral("DeleteDocumentFolder: ") + why);
        throw EFileError(why);
    };
    if (Trim(setting).isEmpty())
        refuse(Format(QStringLiteral("De map %s is niet verwijderd: de instelling doelbestanden is leeg."),
                      Folder));
    // A relative root would depend on the working directory of the moment.
    if (QDir::isRelativePath(setting))
        refuse(Format(QStringLiteral("De map %s is niet verwijderd: de instelling doelbestanden (%s) is geen "
                                     "absoluut pad."),
                      Folder, setting));
    if (QDir::isRelativePath(Folder))
        refuse(Format(QStringLiteral("De map %s is niet verwijderd: geen absoluut pad."), Folder));
    QFileInfo rootInfo(setting);
    // canonicalFilePath returns an empty string for a path that doesn't exist, hence the purely
    // textual cleanPath in that case.
    const QString root = rootInfo.exists() ? rootInfo.canonicalFilePath() : QDir::cleanPath(setting);
    if (root == QDir::rootPath())
        refuse(
            Format(QStringLiteral("De map %s is niet verwijderd: de instelling doelbestanden wijst naar de "
                                  "hoofdmap."),
                   Folder));
    const QFileInfo folderInfo(Folder);
    // exists() follows links and is false for one whose target is gone, so isSymLink is asked too
    // and a dangling link can still be removed.
    if (!folderInfo.exists() && !folderInfo.isSymLink())
        return false;
    // A link is judged by where it stands, not where it points; DeleteFolder never follows it.
    const QString target = folderInfo.isSymLink() ? QFileInfo(folderInfo.absolutePath()).canonicalFilePath() +
                                                        u'/' + folderInfo.fileName()
                                                  : folderInfo.canonicalFilePath();
    // The added slash keeps "/data2/x" from passing as part of "/data", and it also refuses the
    // root folder itself.
    if (!target.startsWith(root + u'/'))
        refuse(
            Format(QStringLiteral("De map %s is niet verwijderd: hij ligt niet binnen %s."), Folder, root));
    // The resolved path goes on, not Folder, so what is deleted is exactly what was checked.
    return DeleteFolder(target);
}
