// The application log: one global TLog per program. A caller only formats a line and
// queues it; worker threads write the file in batches (rotating it by size), feed an
// attached memo and raise the error event in the main thread.
#pragma once

#include "common/StringList.h"
#include "common/SysUtils.h"
#include "common/TSet.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The ordinal is the bit number in TLogTypes.
enum TLogType { ltStandard, ltXML, ltCompiler, ltError, ltTest, ltDebug, ltEngine, ltInterface, ltImportant };
using TLogTypes = TSet<TLogType>;

// The label of a kind, exactly nine characters ("Standard ", "Error    ", ...).
QString LogTypeLabel(TLogType ALogType);

using TNotifyTextEvent = std::function<void(TObject* Sender, const QString& AText)>;
using TExceptionEvent = std::function<void(TObject* Sender, std::exception_ptr E)>;

// Where the log shows its lines on screen; a screen implements it over a
// QPlainTextEdit. The log calls it in the main thread only (or in the caller's
// thread for a log without a queue thread).
class TLogMemo {
public:
    virtual ~TLogMemo() = default;
    virtual int LineCount() const = 0;
    virtual void Clear() = 0;
    virtual void AppendLines(const QStringList& lines) = 0;
    // Puts the selection on the last character, so that the memo shows the end.
    virtual void ShowEnd() = 0;
};

// Where one log file goes. Path ends in "/"; LogFile is Path + LogName. The writer may
// move Path and LogFile to a fallback folder; ProgramFile names that fallback.
struct TLogFileTarget {
    QString Path;
    QString LogName;
    QString LogFile;
    int ExpirationDays = 0;
    QString ProgramFile;
};

class TThreadLog;
class TErrorThreadLog;
struct TLogQueue;
struct TLogSettings;

class TLog : public TObject {
public:
    explicit TLog(bool MultiThreaded = true, bool WithErrorThread = true);
    ~TLog() override;
    TLog(const TLog&) = delete;
    TLog& operator=(const TLog&) = delete;

    void AddLog(TLogType ALogType, const QString& AMessage, const QString& AIdentifier = QString());
    void AddLog(TLogType ALogType, const QStringList& AMessages, const QString& AIdentifier = QString());
    void AddLog(TLogType ALogType, const TStringList& AMessages, const QString& AIdentifier = QString());
    // Formats before the kind is tested, so a bad format raises even for a kind that is off.
    void AddLogFmt(TLogType ALogType, const QString& AMessage, const std::vector<TVarRec>& Args,
                   const QString& AIdentifier = QString());
    QString FormatLogLine(TLogType ALogType, const QString& AMessage, const QString& AIdentifier) const;

    void CleanUpLogFiles();
    void ClearLog();
    void ResetPath();
    void GetLog(TLogTypes RequestedLogTypes, const QString& AIdentifier, TStringList& LogResult);

    // Waits until the lines queued so far are on disk; false when that took longer
    // than the timeout (the lines are still written later).
    bool Flush(int TimeoutMs = 5000);
    // The handling of an unhandled exception: logs it, shows it unless ShutUp, then OnException.
    void HandleException(std::exception_ptr E);

    bool CutLogBlocks() const;
    void SetCutLogBlocks(bool Value);
    QString DateFormat() const;
    void SetDateFormat(const QString& Value);
    int ExpirationFilesDays() const;
    void SetExpirationFilesDays(int Value);
    bool IdentifyWithThreadID() const;
    void SetIdentifyWithThreadID(bool Value);
    bool LogDate() const;
    void SetLogDate(bool Value);
    bool LogToFile() const;
    void SetLogToFile(bool Value);
    bool LogTheType() const;
    void SetLogTheType(bool Value);
    bool LogIdentifier() const;
    void SetLogIdentifier(bool Value);
    TLogTypes LogTypes() const;
    void SetLogTypes(TLogTypes Value);
    TLogMemo* Memo() const;
    // Not owned; attach and detach in the main thread.
    void SetMemo(TLogMemo* Value);
    QString LastLogLine() const;
    QString LogName() const;
    void SetLogName(const QString& Value);
    QString LogFile() const;
    QString Path() const;
    void SetPath(const QString& Value);
    bool ShutUp() const;
    void SetShutUp(bool Value);
    void SetOnException(TExceptionEvent Value);
    void SetOnError(TNotifyTextEvent Value);

    // The program file that the default location and the fallback folder derive
    // from; the running program unless a tool or test sets another.
    QString ProgramFile() const;
    void SetProgramFile(const QString& Value);
    // Largest amount of line text (bytes as the file takes them: UTF-8 with CR LF) that
    // waited in the queue and the file writer at one time since the log was made.
    qint64 QueuePeakBytes() const;
    // The bound on that text: a caller whose line would pass it waits until the writer has
    // made room, so a burst costs no memory beyond it and loses no line. A single batch
    // larger than the bound goes in when nothing waits. Raised to the minimum when lower.
    static constexpr qint64 DefaultQueueLimitBytes = qint64(4) << 20;
    static constexpr qint64 MinimumQueueLimitBytes = qint64(64) << 10;
    qint64 QueueLimitBytes() const;
    void SetQueueLimitBytes(qint64 Value);

private:
    struct TLineFormat {
        bool Date = false;
        bool Type = false;
        bool Identifier = false;
        bool ThreadId = false;
        QString DateFormat;
    };
    friend struct TLogSettings;
    TLineFormat LineFormat() const;
    // What a caller reads of the settings for each line, kept per thread in Cache until a
    // setter changes them, so that lines are made without the log's lock.
    const TLogSettings& Settings(TLogSettings& Cache) const;
    void SettingsChanged();
    static QString FormatWith(const TLineFormat& Format, TLogType ALogType, const QString& AMessage,
                              const QString& AIdentifier, TDateTime When);
    void AddLogLocked(TLogType ALogType, const QString& AMessage, const QString& AIdentifier);
    void AddErrorLines(TLogType ALogType, const QStringList& AMessages, const QString& AIdentifier,
                       bool Single);
    void WriteDirect(const QString& Line);

    mutable std::recursive_mutex FCritSectLog;
    QString FDateFormat = QStringLiteral("dd-mm-yyyy hh:nn:ss.zzz");
    std::unique_ptr<TErrorThreadLog> FErrorThreadLog;
    QString FLastLogLine;
    bool FLogDate = false;
    TLogFileTarget FTarget; // FPath, FLogName, FLogFile and the expiry days
    TLogTypes FLogTypes;
    bool FLogToFile = true;
    TLogMemo* FMemo = nullptr;
    bool FShutUp = false;
    TExceptionEvent FOnException;
    TNotifyTextEvent FOnError;
    std::unique_ptr<TThreadLog> FThreadLog;
    bool FCutLogBlocks = false;
    bool FLogTheType = false;
    bool FLogIdentifier = false;
    bool FIdentifyWithThreadID = false;
    bool FStopped = false;
    const bool FMultiThreaded;
    std::atomic<quint64> FSettingsVersion{0};
    std::atomic<bool> FHasOnError{false};
    std::shared_ptr<TLogQueue> FQueue;
};

// The one log of the program, made before any other global object.
TLog& Log();

// Installs the std::set_terminate handler that reports an unhandled exception through
// the log before the program ends. The log's constructor installs it as well.
void InstallUnhandledExceptionHook();
// For the catch of the application's notify override: the log's handling of an
// exception that nothing else caught.
void ApplicationHandleException(std::exception_ptr E = std::current_exception());

// The log's own location for a program file: the folder beside the program named like
// the log file (the lower-cased file name with ".log"), holding that file.
void DefaultLogLocation(const QString& ProgramFile, QString& Path, QString& LogName);
// The running program's file.
QString RunningProgramFile();
// Where the log goes when the program's own folder cannot take it:
// $XDG_STATE_HOME/<program>/, by default ~/.local/state/<program>/.
QString LogStateFolder(const QString& ProgramFile);

// Appends the lines to the target's file (made with a byte-order mark and mode 0640 when
// new) and rotates it when a line brings it to 5,120,128 bytes, the rest of the lines going
// on in a new file. False when the batch could not be written; never raises.
bool WriteLogLines(const QStringList& Lines, TLogFileTarget& Target);
// The file's name with " yyyy.mm.dd hh-nn-ss" of the given time before its extension.
QString RotatedLogFileName(const QString& LogFile, TDateTime When);
// Renames the file to its rotated name of now, with "_001" and on when that name is taken.
bool RotateLogFile(const QString& LogFile);
void DeleteExpiredLogFiles(const QString& LogFile, int Days);
