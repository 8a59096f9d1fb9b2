// Loading the workflow tables from an SQL script of one statement per line, after checking
// the version record: the whole script is one transaction that stops at the first failing
// line and then leaves the database as it was.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TOraBaseDatabase;

enum TWorkflowScriptOutcome {
    wsLoaded,         // every line ran and was committed
    wsNotRun,         // the database is at this release and the user chose not to load
    wsNoFile,         // the script does not exist
    wsNoVersionTable, // the database has no JOVERSIE (no schema yet)
    wsWrongVersion,   // the database is at another release
    wsFailed          // a line failed: nothing was loaded
};

struct TWorkflowScriptResult {
    TWorkflowScriptOutcome Outcome = wsNotRun;
    int Executed = 0;   // statements run (rolled back again when the script failed)
    int FailedLine = 0; // 1-based line number of the failing line
    QString Message;    // what was shown to the user, if anything
};

// The script's lines: UTF-8 or UTF-16 when the file starts with a byte-order mark, UTF-8 when
// the bytes are valid UTF-8, else the Windows-1252 code page. Raises EFileError when the file
// cannot be read.
QStringList ReadScriptLines(const QString& AFileName);

// Loads the script. The database object is connected first when it is not (and then
// disconnected again at the end). Questions and messages go through the user-interaction
// interface; ALog gets the progress lines. Connection errors propagate.
TWorkflowScriptResult LoadWorkflowScript(TOraBaseDatabase& ADatabase, const QString& AFileName,
                                         const std::function<void(const QString&)>& ALog);
