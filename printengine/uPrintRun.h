// One run of the print engine: the command line, the job file, the database, the run's log
// and the production of the document (or of one document per record in a multi-document
// run). No widgets: the window shows what the run reports through TPrintRunView.
#pragma once

#include "common/uOraBaseDatabase.h"
#include "printengine/uTekstproductie.h"

#include <QString>
#include <QStringList>
#include <memory>

class TmodYolIniFile;
class TmodDataParent;
class TmodHistory;
class TmodProcesControl;

// What the run shows; every call may be ignored.
class TPrintRunView {
public:
    virtual ~TPrintRunView() = default;
    virtual void ShowStatus(const QString& Text) { Q_UNUSED(Text); }
    virtual void SetStatusCaption(const QString& Text) { Q_UNUSED(Text); }
    virtual void SetCaption(const QString& Text) { Q_UNUSED(Text); }
    virtual void SetBeschrijving(const QString& Text) { Q_UNUSED(Text); }
    virtual void SetBronDoel(const QString& Bron, const QString& Doel)
    {
        Q_UNUSED(Bron);
        Q_UNUSED(Doel);
    }
    virtual void ProcessEvents() {}
    virtual void Beep() {}
    virtual TVoortgang* ProgressBar() { return nullptr; }
    virtual TVoortgang* PgbWord() { return nullptr; }
};

// The command line: the job file and the switches.
struct TPrintParameters {
    QString PrnBestand;
    bool DoLog = false;
    bool NoDelete = false;
    bool Save = false;
    bool Print = false;
    bool DontOpen = false;
    bool Unattended = false; // "/UNATTENDED": no box waits for a user
};

// The arguments (without the program) joined with blanks; a switch counts, case-sensitive,
// only as a whole word between blanks, and is removed; the rest, trimmed, is the job file.
TPrintParameters ParseCommandLine(const QStringList& Arguments);

class TPrintRun {
public:
    // Db: the database object to connect (the program's global one when null). IniFile: the
    // settings file (the one beside the program when empty).
    explicit TPrintRun(TPrintRunView& View, QStringList Arguments, TOraBaseDatabase* Db = nullptr,
                       QString IniFile = QString());
    ~TPrintRun();
    TPrintRun(const TPrintRun&) = delete;
    TPrintRun& operator=(const TPrintRun&) = delete;

    // The whole run; true when the document (or every document) was made. Failures raise.
    bool RunJob();

    void ParseParameters();
    bool ReadPrnFile();
    bool ConnectDatabase();
    void SetupLog();
    void CleanUpOldLogs();
    bool RunMultiDocuments();

    const TPrintParameters& Parameters() const { return FParameters; }
    TTekstproductie& Tekstproductie() { return *FTekstproductie; }
    const QString& ForcenewFolder() const { return FForcenewFolder; }
    const QString& LogFolder() const { return FLogFolder; }
    int HuidigGebied() const { return FHuidigGebied; }
    static QString Version();

private:
    bool DoRunJob();
    void ShowStatus(const QString& Text);
    void Step();
    void LogPrnFile(const QStringList& Lines);
    void JobDone();

    TPrintRunView& FView;
    QStringList FArguments;
    TOraBaseDatabase& FDb;
    QString FIniFile;
    TPrintParameters FParameters;
    QString FUsedPrnBestand;
    QString FForcenewFolder;
    QString FLogFolder;
    int FHuidigGebied = 1;
    std::unique_ptr<TmodYolIniFile> FIni;
    std::unique_ptr<TmodDataParent> FData;
    std::unique_ptr<TmodHistory> FHistory;
    std::unique_ptr<TmodProcesControl> FProcesControl;
    std::unique_ptr<TTekstproductie> FTekstproductie;
};
