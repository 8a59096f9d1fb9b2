// Update packages: the sub-folders beside the update tool that hold "update_ora.ini", the
// checks of the names a package carries, the file work of installing one and its database
// part (PRE migrations, script, POST migrations). Nothing is half-applied: every file is
// first written under a temporary name beside its target, and only after the database work
// is committed are they renamed into place and obsolete files deleted.
#pragma once

#include "tools/update/dmData.h"
#include "tools/update/dmDatabase.h"

#include <QString>
#include <QStringList>
#include <vector>

// The keys of a package's "update_ora.ini".
struct TUpdatePackage {
    QString Folder; // with a trailing "/"
    QString Beschrijving, OldVersion, NewVersion, MinVersion, Script, PreScript, Special;
};

// Reads "update_ora.ini" (name=value lines, names without regard to case). Raises EFileError
// when it cannot be read.
TUpdatePackage ReadUpdatePackage(const QString& AIniFile);

// A plain file name: not empty, no folder part, no "." or "..".
bool IsPlainFileName(const QString& AName);

// Raises, with the reason, when the package names something outside its own folder: a script
// or prescript that is no plain name of a file inside the folder, or a file or folder of
// "executables", "models" or "docupdate" that is a link leading out of it.
void CheckPackageNames(const TUpdatePackage& APackage);

// Files written under temporary names beside their targets, put into place together.
class TFileStage {
public:
    TFileStage() = default;
    TFileStage(const TFileStage&) = delete;
    TFileStage& operator=(const TFileStage&) = delete;
    ~TFileStage();

    // Copies Source beside Target under a temporary name; raises when that fails or when
    // Target cannot be replaced (a folder, say).
    void Copy(const QString& ASource, const QString& ATarget);
    // Target is deleted in Apply (when it still exists then).
    void Delete(const QString& ATarget);
    // Renames every temporary file into place and deletes what was asked; answers the
    // problems (empty when all went well).
    QStringList Apply();
    // Removes the temporary files; nothing of the targets changes.
    void Discard();
    int Count() const { return int(FCopies.size()); }

    static QString TemporaryName(const QString& ATarget);

private:
    std::vector<std::pair<QString, QString>> FCopies; // temporary, target
    QStringList FDeletes;
};

class TmodUpdates : public TObject {
public:
    TmodUpdates(TmodDatabase& ADatabase, jovupdate::TmodData& AData);

    // The program folder with a trailing "/": the tool's own folder unless set.
    QString ProgramDir() const;
    void SetProgramDir(const QString& AFolder);

    void MaakLijst(QStringList& AList, bool AHideInstalledUpdates);
    QString GetFileDir(int AIndex) const;
    QString GetFileName(int AIndex) const;

    // PRE step, script, POST step. Inside an open transaction of the caller nothing is
    // committed here; otherwise the three run in one transaction of their own.
    void UpdateDatabase(const QString& AFilename);
    // Runs a script inside the current transaction, stopping at the first failing line
    // (raised with its number, text and the database's message). "COMMIT;" lines commit nothing.
    void RunScriptFile(const QString& AFilename);

    // File steps: written to the stage, put into place by its Apply.
    void CopyNewExes(const QString& ASourceDir, const QString& ATargetDir);
    void CopyNewMRUS(const QString& ASourceDir);
    void DeleteAPVModels44Specific();
    void DeleteSXOModels47Specific();
    void DeleteFiles(const QString& APath, const QString& AFilePattern);
    void CopyDocUpdate(const QString& ASourceDir, const QString& ATargetDir);
    TFileStage& Stage() { return FStage; }

    // The program files a package may bring, in the order they are copied, and the files of
    // earlier releases that are removed.
    static const QStringList& ProgramFiles();
    static const QStringList& ObsoleteFiles();

    const TNotifyTextEventExt& OnLog() const { return FOnLog; }
    void SetOnLog(TNotifyTextEventExt Value) { FOnLog = std::move(Value); }

private:
    void Log(const QString& AText, int ANumber);
    void CopyUpdateFile(const QString& ASource, const QString& ATarget);
    void RunPreSteps();
    void RunPostSteps();

    TmodDatabase& FDatabase;
    jovupdate::TmodData& FData;
    QString FProgramDir;
    QStringList FListDirectories;
    TFileStage FStage;
    TNotifyTextEventExt FOnLog;
};
