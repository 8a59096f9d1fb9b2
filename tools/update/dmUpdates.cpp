// The package list, the checks of a package's names, the staged file steps and the database
// part of an update.
#include "tools/update/dmUpdates.h"

#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "tools/update/uWorkflowScript.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const QString TemporarySuffix = QStringLiteral(".jovupdate-nieuw");

// An empty name would come back as "/", the root, so a caller that can have one must test for it
// first, as LiesInside does.
QString WithSlash(const QString& AFolder)
{
    return AFolder.endsWith(u'/') ? AFolder : AFolder + u'/';
}

// Walks the InnerException chain to its end, so a wrapped database error shows its first cause.
// Without an inner exception it is the message of E itself.
QString DeepestMessage(const Exception& E)
{
    const Exception* e = &E;
    while (e->InnerException())
        e = e->InnerException();
    return e->Message();
}

// The text tells the user that nothing was changed, so this may only be called before any file is
// put in place or any statement is run.
[[noreturn]] void Refuse(const TUpdatePackage& APackage, const QString& AReason)
{
    throw Exception(QStringLiteral("Het updatepakket in '%1' is geweigerd: %2 Er is niets gewijzigd.")
                        .arg(APackage.Folder, AReason));
}

// True when the path, with every link followed, lies inside the folder.
bool LiesInside(const QString& APath, const QString& AFolder)
{
    // canonicalFilePath gives an empty string for a path that does not exist, so a dangling link
    // counts as outside.
    const QString folder = QFileInfo(AFolder).canonicalFilePath();
    const QString path = QFileInfo(APath).canonicalFilePath();
    // The slash after the folder matters: "/upd/p47" is also the start of "/upd/p47b/x.sql", but
    // "/upd/p47/" is not. The folder itself does not count as inside itself.
    return !folder.isEmpty() && !path.isEmpty() && path.startsWith(WithSlash(folder));
}

// A link is accepted as long as its end point stays in the package. A script that does not exist
// passes here; RunScriptFile raises that error when it is about to load it.
void CheckScriptName(const TUpdatePackage& APackage, const QString& AKey, const QString& AName)
{
    if (!IsPlainFileName(AName))
        Refuse(
            APackage,
            QStringLiteral("%1 '%2' is geen gewone bestandsnaam in de map van het pakket.").arg(AKey, AName));
    const QString path = APackage.Folder + AName;
    if (QFileInfo(path).isSymLink() && !LiesInside(path, APackage.Folder))
        Refuse(APackage,
               QStringLiteral("%1 '%2' verwijst naar een bestand buiten het pakket.").arg(AKey, AName));
}

} // namespace

// Reads the file as plain name=value lines. Names are trimmed and matched in any letter case,
// while values are kept exactly as written, blanks included. Lines without "=" such as section
// headers, lines that start with "=", and unknown names are skipped. A field whose name does not
// occur stays null.
TUpdatePackage ReadUpdatePackage(const QString& AIniFile)
{
    QFile file(AIniFile);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Kan '%1' niet lezen: %2").arg(AIniFile, file.errorString()));
    TUpdatePackage package;
    package.Folder = WithSlash(QFileInfo(AIniFile).absolutePath());
    for (QString line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        // Splitting on the line feed leaves the carriage return of a Windows line end, which would
        // otherwise become part of the value.
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Only the first "=" divides the line: "script=a=b.sql" gives the name "script" and the
        // value "a=b.sql".
        const qsizetype at = line.indexOf(u'=');
        if (at <= 0)
            continue;
        const QString key = line.left(at).trimmed().toLower();
        const QString value = line.mid(at + 1);
        // A null field means "not seen yet", which is why an empty value is stored as "" and not
        // as null. With "script=" followed by "script=b.sql" the script stays empty.
        QString* field = key == QLatin1String("beschrijving") ? &package.Beschrijving
                         : key == QLatin1String("oldversion") ? &package.OldVersion
                         : key == QLatin1String("newversion") ? &package.NewVersion
                         : key == QLatin1String("minversion") ? &package.MinVersion
                         : key == QLatin1String("script")     ? &package.Script
                         : key == QLatin1String("prescript")  ? &package.PreScript
                         : key == QLatin1String("special")    ? &package.Special
                                                              : nullptr;
        // The first line of a name counts, as a name=value list reads it.
        if (field && field->isNull())
            *field = value.isNull() ? QStringLiteral("") : value;
    }
    return package;
}

// Both kinds of slash are refused on every platform, so a name can't step into another folder. A
// null character is refused because the C file functions would end the name there.
bool IsPlainFileName(const QString& AName)
{
    return !AName.isEmpty() && AName != QLatin1String(".") && AName != QLatin1String("..") &&
           !AName.contains(u'/') && !AName.contains(u'\\') && !AName.contains(QChar(0)) &&
           !QDir::isAbsolutePath(AName);
}

// The script is required, as an empty name is no plain file name; the prescript may be left out.
// The first problem found throws, so a normal return means that all the checks passed.
void CheckPackageNames(const TUpdatePackage& APackage)
{
    CheckScriptName(APackage, QStringLiteral("script"), APackage.Script);
    if (!APackage.PreScript.isEmpty())
        CheckScriptName(APackage, QStringLiteral("prescript"), APackage.PreScript);
    for (const char* sub : {"executables", "models", "docupdate"}) {
        const QString folder = APackage.Folder + QString::fromLatin1(sub);
        const QFileInfo info(folder);
        // exists() follows links and is false for a dangling one. The isSymLink test keeps such a
        // link from passing as an absent folder; it is then refused below because it is no
        // directory.
        if (!info.exists() && !info.isSymLink())
            continue;
        if (!info.isDir() || !LiesInside(folder, APackage.Folder))
            Refuse(APackage,
                   QStringLiteral("'%1' is geen map binnen het pakket.").arg(QString::fromLatin1(sub)));
        // QDir::System is needed to have links to missing files listed, and Hidden to have dot
        // files listed; without them such entries would escape the check below. Only the direct
        // entries are looked at.
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries)
            if (entry.isSymLink() && !LiesInside(entry.absoluteFilePath(), APackage.Folder))
                Refuse(APackage, QStringLiteral("'%1/%2' verwijst naar een bestand buiten het pakket.")
                                     .arg(QString::fromLatin1(sub), entry.fileName()));
    }
}

// ---------------------------------------------------------------------------------------------

TFileStage::~TFileStage()
{
    // Removes the temporary files of a stage that was never applied. After Apply the lists are
    // empty and this does nothing.
    Discard();
}

// The temporary file sits beside its target, so the rename in Apply stays within one file system,
// where rename() can work. "Jovik_ora" is staged as "Jovik_ora.jovupdate-nieuw".
QString TFileStage::TemporaryName(const QString& ATarget)
{
    return ATarget + TemporarySuffix;
}

// Does the slow part that can fail, the copying, while the target itself stays untouched; only
// Apply puts the new file in its place.
void TFileStage::Copy(const QString& ASource, const QString& ATarget)
{
    const QFileInfo target(ATarget);
    // The target has to be absent or an ordinary file. Links are tested apart because exists() and
    // isFile() look at what a link points to, while a rename would replace the link itself.
    if ((target.exists() || target.isSymLink()) && (!target.isFile() || target.isSymLink()))
        throw EFileError(
            QStringLiteral("Kan bestand '%1' niet vegen, wellicht is het in gebruik. \nSluit het "
                           "programma '%1' en probeer het opnieuw")
                .arg(ATarget));
    const QString temporary = TemporaryName(ATarget);
    // QFile::copy never overwrites, so a temporary file left by an earlier run or an earlier copy
    // to this target would make it fail.
    QFile::remove(temporary);
    if (!QFile::copy(ASource, temporary)) {
        QFile::remove(temporary);
        throw EFileError(
            QStringLiteral("Kan bestand '%1' niet kopieren naar '%2, controleer de paden, en of het "
                           "doelbestand niet 'readonly' is")
                .arg(ASource, ATarget));
    }
    // The temporary name follows from the target alone, so a second copy has already replaced the
    // first one's content. A second entry would make Apply rename a file that is no longer there.
    for (auto& copy : FCopies)
        if (copy.second == ATarget)
            return; // the same target twice: the last copy stands
    FCopies.emplace_back(temporary, ATarget);
}

// Only notes the name; the file stays until Apply, and Discard forgets the request. Apply compares
// names as text, so a file must be spelled the same way here as in Copy.
void TFileStage::Delete(const QString& ATarget)
{
    if (!FDeletes.contains(ATarget))
        FDeletes << ATarget;
}

// Puts the copies in place first and then deletes. A failure is collected and the rest still goes
// on, so the caller must look at the list: empty means that every step succeeded. There is no way
// back, as the replaced files are gone.
QStringList TFileStage::Apply()
{
    QStringList problems;
    for (const auto& [temporary, target] : FCopies) {
        // rename() replaces the old file at once; a running program keeps its old copy.
        if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
            problems << QStringLiteral("Kan '%1' niet op zijn plaats zetten: %2")
                            .arg(target, QString::fromLocal8Bit(strerror(errno)));
    }
    // A file that was also staged as a copy is kept, whatever the order of the calls to Copy and
    // Delete. A file that is already gone is no problem.
    for (const QString& target : FDeletes) {
        bool copied = false;
        for (const auto& copy : FCopies)
            copied = copied || copy.second == target;
        if (!copied && QFileInfo::exists(target) && !QFile::remove(target))
            problems << QStringLiteral("Kan '%1' niet verwijderen.").arg(target);
    }
    // With both lists empty, the later Discard in the destructor has nothing to remove and the
    // stage can be used again.
    FCopies.clear();
    FDeletes.clear();
    return problems;
}

// Drops everything staged since the last Apply. The targets were not touched yet, so removing the
// temporary files is enough.
void TFileStage::Discard()
{
    for (const auto& copy : FCopies)
        QFile::remove(copy.first);
    FCopies.clear();
    FDeletes.clear();
}

// ---------------------------------------------------------------------------------------------

TmodUpdates::TmodUpdates(TmodDatabase& ADatabase, jovupdate::TmodData& AData)
    : FDatabase(ADatabase), FData(AData)
{}

void TmodUpdates::Log(const QString& AText, int ANumber)
{
    if (FOnLog)
        FOnLog(this, AText, ANumber);
}

// The folder always ends in a slash, so names can be added to it directly. Without a folder of its
// own it is the one the running program is in.
QString TmodUpdates::ProgramDir() const
{
    return WithSlash(FProgramDir.isEmpty() ? QCoreApplication::applicationDirPath() : FProgramDir);
}

void TmodUpdates::SetProgramDir(const QString& AFolder)
{
    FProgramDir = AFolder;
}

const QStringList& TmodUpdates::ProgramFiles()
{
    static const QStringList files{QStringLiteral("Jovik_ora"),     QStringLiteral("JovikSetup_ora"),
                                   QStringLiteral("Paperloom_Ora"), QStringLiteral("Nerv_ORA"),
                                   QStringLiteral("Inkmend_ora"),   QStringLiteral("YolPE_ora")};
    return files;
}

const QStringList& TmodUpdates::ObsoleteFiles()
{
    static const QStringList files{QStringLiteral("ROBOEX32.DLL"), QStringLiteral("JOVIKHELP.HLP"),
                                   QStringLiteral("JovikHelp.cnt"), QStringLiteral("jovik_ora.exe.Manifest"),
                                   QStringLiteral("PERSLINK.dll")};
    return files;
}

// Looks one level below the program folder for directories that hold an update_ora.ini. AList and
// FListDirectories grow together, so the index of a description in AList is the index that
// GetFileDir and GetFileName expect. A caller that sorts or filters AList breaks that link.
void TmodUpdates::MaakLijst(QStringList& AList, bool AHideInstalledUpdates)
{
    Q_UNUSED(AHideInstalledUpdates);
    AList.clear();
    FListDirectories.clear();
    Log(QStringLiteral("making list"), 1);
    Log(QStringLiteral("searching ") + ProgramDir(), 1);
    const QFileInfoList entries =
        QDir(ProgramDir()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString ini = WithSlash(entry.absoluteFilePath()) + QStringLiteral("update_ora.ini");
        if (!QFileInfo(ini).isFile())
            continue;
        Log(QStringLiteral("found ") + ini, 1);
        const TUpdatePackage package = ReadUpdatePackage(ini);
        FListDirectories << WithSlash(entry.absoluteFilePath());
        // A description is all that tells two packages apart in the list. On a duplicate both
        // lists are emptied, so nothing can be chosen until one is removed. Two packages without a
        // description count as duplicates too.
        if (AList.contains(package.Beschrijving)) {
            UserInteraction().ShowError(
                QStringLiteral(
                    "Er zijn twee updates met beschrijving \"%1\" gevonden. Wellicht betreft dit twee "
                    "versies van dezelfde update. Wis er één en start de update opnieuw.")
                    .arg(package.Beschrijving));
            AList.clear();
            FListDirectories.clear();
            return;
        }
        AList << package.Beschrijving;
    }
    Log(QStringLiteral("done making list"), 1);
}

QString TmodUpdates::GetFileDir(int AIndex) const
{
    // An index outside the list, such as -1 for no choice, gives an empty string.
    return AIndex >= 0 && AIndex < FListDirectories.size() ? FListDirectories[AIndex] : QString();
}

QString TmodUpdates::GetFileName(int AIndex) const
{
    return GetFileDir(AIndex) + QStringLiteral("update_ora.ini");
}

void TmodUpdates::CopyUpdateFile(const QString& ASource, const QString& ATarget)
{
    // A package carries only the files it renews, so an absent source is skipped without a log
    // line.
    if (!QFileInfo::exists(ASource))
        return;
    Log(QStringLiteral("from: ") + ASource, 1);
    Log(QStringLiteral("to:   ") + ATarget, 2);
    try {
        FStage.Copy(ASource, ATarget);
    } catch (const Exception& e) {
        Log(e.Message(), 1);
        // Passed on after logging, so one failed copy stops the whole run of copies. What was
        // staged before it stays in FStage until Discard or Apply.
        throw;
    }
}

// Both folders must end in a slash, as the names are added to them directly. The obsolete files
// are only staged for deletion here, despite what the log lines say; they go when the stage is
// applied.
void TmodUpdates::CopyNewExes(const QString& ASourceDir, const QString& ATargetDir)
{
    Log(QStringLiteral("Copying new Exes"), 0);
    for (const QString& name : ProgramFiles())
        CopyUpdateFile(ASourceDir + name, ATargetDir + name);
    Log(QStringLiteral("Start deleting some old files"), 0);
    for (const QString& name : ObsoleteFiles())
        if (QFileInfo::exists(ATargetDir + name))
            FStage.Delete(ATargetDir + name);
    Log(QStringLiteral("Done deleting some old files"), 1);
}

void TmodUpdates::CopyNewMRUS(const QString& ASourceDir)
{
    const QString models = FData.GetMRUDir();
    Log(QStringLiteral("Copying new models from ") + models, 0);
    // The models folder has to exist already and is not created. Its name is used as a prefix
    // below, so GetMRUDir has to give it with a slash at the end.
    if (!QFileInfo(models).isDir())
        throw EFileError(
            QStringLiteral("Het programma wil haar .mdl bestanden schrijven naar '%1' maar kan deze "
                           "directory niet vinden")
                .arg(models));
    // A wildcard must match the whole name, so "*.mdl" does not take "brief.mdlis" and the second
    // pattern is needed.
    for (const char* pattern : {"*.mdl", "*.mdlis"})
        for (const QFileInfo& file :
             QDir(ASourceDir)
                 .entryInfoList({QString::fromLatin1(pattern)}, QDir::Files | QDir::Hidden, QDir::Name))
            CopyUpdateFile(file.absoluteFilePath(), models + file.fileName());
}

void TmodUpdates::DeleteFiles(const QString& APath, const QString& AFilePattern)
{
    // The matching files are listed at the moment of the call; a file that appears later is not
    // deleted.
    for (const QFileInfo& file :
         QDir(APath).entryInfoList({AFilePattern}, QDir::Files | QDir::Hidden, QDir::Name)) {
        Log(QStringLiteral("Deleting %1").arg(file.fileName()), 1);
        FStage.Delete(file.absoluteFilePath());
    }
}

void TmodUpdates::DeleteAPVModels44Specific()
{
    const QString models = FData.GetMRUDir();
    Log(QStringLiteral("Deleting some confusing files from ") + models, 0);
    for (const char* base : {"apv_tmpl_Aanvraag_Advies", "apv_tmpl_Aanvraag_Inhoudelijk",
                             "apv_tmpl_Aanvraag_Standaard", "apv_tmpl_Aanvraag_Verlenen"}) {
        const QString path = models + QString::fromLatin1(base);
        Log(QStringLiteral("Deleting %1.[mdl|mdlis|xml|xmlis]").arg(path), 1);
        // Four names with four extensions make sixteen possible files; only those that exist are
        // staged.
        for (const char* ext : {".mdl", ".mdlis", ".xml", ".xmlis"})
            if (QFileInfo::exists(path + QString::fromLatin1(ext)))
                FStage.Delete(path + QString::fromLatin1(ext));
    }
    Log(QStringLiteral("Done deleting some confusing files"), 1);
}

void TmodUpdates::DeleteSXOModels47Specific()
{
    const QString models = FData.GetMRUDir();
    Log(QStringLiteral("Deleting SXO files from ") + models, 0);
    // The last star takes both .mdl and .mdlis. It can also match a staged temporary file, but
    // Apply renames those before it deletes, and skips a name that no longer exists.
    DeleteFiles(models, QStringLiteral("sxo_*.mdl*"));
    Log(QStringLiteral("Done deleting SXO files"), 1);
}

void TmodUpdates::CopyDocUpdate(const QString& ASourceDir, const QString& ATargetDir)
{
    Log(QStringLiteral("Copy Doc Update"), 1);
    const QString source = ASourceDir + QStringLiteral("docupdate/");
    const QString target = ATargetDir + QStringLiteral("docupdate/");
    // Checked first because mkpath creates missing parents too and would build a whole tree under
    // a wrong target name.
    if (!QFileInfo(ATargetDir).isDir())
        throw EFileError(
            QStringLiteral("Het programma wil haar docupdate directory schrijven naar '%1' maar kan deze "
                           "directory niet vinden")
                .arg(ATargetDir));
    // The folder is made at once and not through the stage, also when the package has no docupdate
    // folder. Discard does not remove it again.
    if (!QFileInfo(target).isDir()) {
        Log(QStringLiteral("forcedir ") + target, 1);
        QDir().mkpath(target);
        if (!QFileInfo(target).isDir())
            throw EFileError(
                QStringLiteral(
                    "Het programma probeert de directory '%1' aan te maken, maar dat lukt (mag?) niet")
                    .arg(target));
    }
    if (!QFileInfo(source).isDir()) {
        Log(QStringLiteral("geen dir ") + source + QStringLiteral(", dus geen update voorhanden..."), 1);
        return;
    }
    for (const QFileInfo& file : QDir(source).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        // The suffix is the part after the last dot, in any letter case: "brief.v2.DOC" is copied
        // and "brief.docx" is not.
        const QString ext = file.suffix().toLower();
        if (ext == QLatin1String("xml") || ext == QLatin1String("doc") || ext == QLatin1String("rtf"))
            CopyUpdateFile(file.absoluteFilePath(), target + file.fileName());
    }
}

// ---------------------------------------------------------------------------------------------

void TmodUpdates::RunScriptFile(const QString& AFilename)
{
    Log(QStringLiteral("Loading script %1").arg(AFilename), 0);
    if (!QFileInfo(AFilename).isFile())
        throw EFileError(QStringLiteral("Kan script '%1' niet vinden").arg(AFilename));
    const QStringList lines = ReadScriptLines(AFilename);
    const int n = int(lines.size());
    Log(QStringLiteral("Executing script: 0 / %1 lines").arg(n), 0);
    const int oldNumber = FDatabase.OnLogDefaultNr();
    // The database module logs under its own default number. With -1 its lines go to the log only
    // and leave the progress line of this loop alone; the old number is put back on success and
    // when an Exception is caught.
    FDatabase.SetOnLogDefaultNr(-1);
    try {
        for (int k = 0; k < n; ++k) {
            Log(QStringLiteral("Executing script: %1 / %2 lines").arg(k + 1).arg(n), 0);
            const QString& line = lines[k];
            if (line.trimmed().isEmpty() || line.contains(QLatin1String("/*")))
                continue;
            Log(QStringLiteral("Script : ") + line, -1);
            const QString statement = RemoveStatementEnd(line);
            // The update is one transaction: a "COMMIT;" line would make half of it permanent.
            if (statement.trimmed().compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0)
                continue;
            try {
                FDatabase.ExecuteSQLStatement(statement);
            } catch (const Exception& e) {
                // The first refused statement ends the script. The last three texts go in with one
                // arg call, so a "%1" or "%4" inside the SQL, as in a LIKE pattern, is not taken
                // for a place to fill.
                throw Exception(
                    QStringLiteral("Regel %1 van het script %2 is mislukt:\n%3\nDe database meldt: %4")
                        .arg(k + 1)
                        .arg(QFileInfo(AFilename).fileName(), line.trimmed(), DeepestMessage(e)));
            }
        }
    } catch (const Exception& e) {
        FDatabase.SetOnLogDefaultNr(oldNumber);
        Log(QStringLiteral("Script is niet uitgevoerd (") + e.Message() + u')', 1);
        throw;
    }
    FDatabase.SetOnLogDefaultNr(oldNumber);
    Log(QStringLiteral("Script is uitgevoerd"), 1);
}

// Runs before the script, so the script can count on the columns made here. The version is
// compared as exact text: "4.50" matches none of the branches, and then only the general steps
// run.
void TmodUpdates::RunPreSteps()
{
    Log(QStringLiteral("Start Special Forces PRE"), 0);
    try {
        // Whatever release the database came from, the names fit after every update.
        FData.VerbreedNaamKolommen();
        FData.VoegLatereKolommenToe();
        const QString version = FDatabase.IniNewVersion();
        if (version == QLatin1String("4.4")) {
            FData.VoerYol44DingenDoorPre();
        } else if (version == QLatin1String("4.5")) {
            FData.VoerYol45DingenDoorPre();
        } else if (version == QLatin1String("4.6")) {
            FData.VoerYol46DingenDoorPre();
        } else if (version == QLatin1String("4.7")) {
            // This package can skip a release: from 4.5 to 4.7 the steps of 4.6 are done first and
            // then the prescript. PreScript is opened as given, so it must hold a usable path; an
            // empty one raises the error of RunScriptFile.
            if (FDatabase.IniOldVersion() == QLatin1String("4.5")) {
                FData.VoerYol46DingenDoorPre();
                RunScriptFile(FDatabase.PreScript());
            } else {
                Log(QStringLiteral("No Special Forces PRE for 4.6 to 4.7"), 1);
            }
        } else if (version == QLatin1String("4.8")) {
            FData.VoerYol48DingenDoorPre();
        } else if (version == QLatin1String("4.9")) {
            FData.VoerYol49DingenDoorPre();
        }
    } catch (const Exception& e) {
        Log(QStringLiteral("Special Forces PRE failed (") + e.Message() + u')', 1);
        throw;
    }
    Log(QStringLiteral("Special Forces PRE are done"), 1);
}

// Runs after the script. Versions without a branch here, such as 4.5 and 4.6, only log the start
// and the end.
void TmodUpdates::RunPostSteps()
{
    Log(QStringLiteral("Start Special Forces POST"), 0);
    try {
        const QString version = FDatabase.IniNewVersion();
        if (version == QLatin1String("4.4")) {
            // Here the database itself is asked for its version, not the package. At 4.2 the steps
            // of 4.3 come first, as those of 4.4 follow on them.
            if (FData.CheckVersion() == QLatin1String("4.2")) {
                Log(QStringLiteral("Landelijke update 4.2 naar 4.4"), 1);
                FData.VoerYol43DingenDoorPost();
            }
            FData.VoerYol44DingenDoorPost();
        } else if (version == QLatin1String("4.7")) {
            FData.VoerYol47DingenDoorPost();
        } else if (version == QLatin1String("4.8")) {
            FData.VoerYol48DingenDoorPost();
        }
    } catch (const Exception& e) {
        Log(QStringLiteral("Special Forces POST failed (") + e.Message() + u')', 1);
        throw;
    }
    Log(QStringLiteral("Special Forces POST are done"), 1);
}

// Pre steps, script and post steps run in that order in one transaction. When the caller already
// opened one, commit and rollback are left to the caller, who must roll back when this throws. The
// staged files are not touched here.
void TmodUpdates::UpdateDatabase(const QString& AFilename)
{
    const bool own = !FDatabase.InTransaction();
    if (own)
        FDatabase.StartTransaction();
    try {
        RunPreSteps();
        RunScriptFile(AFilename);
        RunPostSteps();
        if (own)
            FDatabase.Commit();
    } catch (...) {
        // A failed commit lands here too. The rollback comes before the rethrow, so the caller
        // gets the error with the transaction of this method already ended.
        if (own)
            FDatabase.Rollback();
        throw;
    }
}
