// File and folder helpers of all programs: free names with a counter, per-user
// working folders, copying with Dutch error texts, deleting trees, checking file
// names, and reading and writing whole text files.
#pragma once

#include "common/StringList.h"

#include <QString>
#include <QStringList>

// --- Names -----------------------------------------------------------------------------

// A name no existing file takes: "brief.docx", else "brief (1).docx", "brief (2).docx", ...
// following the blank-or-not form of the numbered files already there. A name is taken
// when it exists with any of Extensions (".doc", ".pdf"); KeepExt keeps FileName's own
// extension on the result.
QString MakeUniqueFileName(const QString& FileName, const QStringList& Extensions, bool KeepExt);
QString FreeFileNameFor(const QString& FileName);
// Path with its trailing "/", Name without extension, Ext with its dot.
void SplitFileName(const QString& FileName, QString& Path, QString& Name, QString& Ext);
// The extension with its dot, from the last "." of the name part; empty without one.
QString ExtractFileExt(const QString& FileName);
// For names received from outside: < > : " / \ | ? * ' and control characters become
// "_", and a name of dots alone ("." or "..") becomes underscores.
QString MakeFileNameSafe(const QString& Value);
// " * / : < > ? \ | become "#"; an empty value gives "Value is empty".
QString MakeFileNameValid(const QString& Value);
// The error for the first invalid character (empty when none); with Fix they become "_".
QString CheckFileNameValue(QString& Value, bool Fix);

// --- Folders ---------------------------------------------------------------------------

// The per-user data folder + AppName + "/", created when missing.
QString GetUserAppFolder(const QString& AppName);
// Copies the file into Folder (or the user folder of AppName), overwriting, and answers the
// new path; FileName itself when the file or the folder is missing; empty when the copy failed.
QString CopyFileToUserFolder(const QString& FileName, const QString& AppName, const QString& Folder);
// The same folder; copies only when the target is missing. Answers the target path when the
// target file is there afterwards, empty when not, FileName when the folder is missing.
QString CopyFileToUserFolderOnce(const QString& FileName, const QString& AppName, const QString& Folder);
// Deletes the files matching Mask (Windows wildcards, "*.*" all, case-insensitive) and recurses
// into matching subfolders; with RemoveFolders each folder goes after its contents. Failures
// are ignored; links are removed, never followed.
void DeleteFilesInFolder(const QString& Folder, const QString& Mask, bool RemoveFolders);
// Deletes the folder with everything in it; false when something could not be removed.
bool DeleteFolder(const QString& Folder);
// True when the folder holds nothing, or cannot be listed.
bool IsFolderEmpty(const QString& Folder);

// --- Files -----------------------------------------------------------------------------

bool TryDeleteFile(const QString& FileName);
// Whether the two names are one existing file (on a case-sensitive file system only the
// canonical paths tell).
bool SameFile(const QString& a, const QString& b);
bool CopyFileChecked(const QString& Source, const QString& Dest, QString& ErrorText);
// CopyFileChecked; unless Silent a failure is shown as an error message.
bool CopyFileOrShowError(const QString& Source, const QString& Dest, bool Silent);
QString GetFileMimeType(const QString& FileName);
// Loads the lines of an existing file as UTF-8; a missing file changes nothing.
void LoadFileLinesUtf8(const QString& FileName, TStringList& Lines);
// Replace the file (atomically); raise EFileError when it cannot be written.
void SaveStringToFileUtf8NoBom(const QString& FileName, const QString& Text);
// In the ANSI code page (Windows-1252).
void SaveStringToFile(const QString& FileName, const QString& Text);
