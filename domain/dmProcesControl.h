// TmodProcesControl: moves a process through the fixed points of its workflow (reset,
// restart on a named edge), sets a company's next inspection date, keeps the process
// signals and builds the queries behind the main window's tray icons.
#pragma once

#include "common/StringList.h"
#include "domain/dmDataParent.h"

#include <QObject>
#include <QString>

class TmodHistory;

// Process number of the signals that belong to no process row yet: document production keeps
// them in memory and writes them into the print job file, from which the print engine reads them.
inline constexpr int InternalSignalsProces = -1;

class TmodProcesControl : public QObject {
    Q_OBJECT

public:
    // Frame: the program's one "modDataParent". The main window sets the login's view state
    // (ShowAllBedrijven, FilterInStatusBak, the product types and the fast filter) there;
    // this module reads it from there and keeps no copy. History: the program's "modHistory".
    TmodProcesControl(TmodDataParent& Frame, TmodHistory& History, QObject* AOwner = nullptr);
    ~TmodProcesControl() override;

    void DataModuleCreate();
    void DataModuleDestroy();

    // --- Workflow position ----------------------------------------------------------
    // IgnoreLocking has no effect. With DoCommit the whole reset commits once at its end; a
    // failure undoes the reset and raises.
    void ResetProces(int SubjectNR, int ProcesNR, bool IgnoreLocking, bool ClearData, bool IsRestart,
                     bool ProcesDone, bool DoCommit);
    // With a Code the process stands on that edge (no commit, whatever DoCommit says); without
    // one it is reset as a restart.
    void RestartProces(int SubjectID, int ProcesID, TDateTime StartDate, const QString& Code, bool DoCommit);
    bool HeeftLopendeAanvraag(int ProcesID);
    // No commit.
    void ZetNieuweControleDatum(int SubjectID, int GebiedID, int ProduktTypeNr);

    // --- Signals ----------------------------------------------------------------------
    // Codes are kept lower-cased. For process InternalSignalsProces (-1) they live in the
    // in-memory list; for a real process in SIGNAL rows (no commit). "ALL_FLAGS" (any case)
    // in RemoveSignal removes all signals of the process.
    void AddSignal(int Proces, const QString& ASignal);
    void RemoveSignal(int Proces, const QString& ASignal);
    // For a real process also true when the code is an in-memory signal.
    bool IsValidSignal(int Proces, const QString& ASignal);
    // The in-memory signals themselves, lower-cased, in the order added (duplicates kept).
    TStringList& InteralSignals() { return GetInteralSignals(); }
    TStringList& GetInteralSignals() { return *FSignalList; }

    // --- Settings and trays -----------------------------------------------------------
    // "instelling.<name>": whether the area's setting of that (lower-cased) name is "ja".
    bool IsValidSetting(const QString& ASetting, int GebiedNR);
    QString GetSQLStateList(int GebruikerID);
    QString GetSQLStateListDeadline(int GebruikerID);

private:
    TOraBaseDatabase& Db() const { return FFrame.Db(); }
    void AddLog(TLogType ALogType, const QString& AMessage) const;
    QString StateListSQL(const QString& UserCondition, int GebruikerID);
    void ResetSteps(int SubjectNR, int ProcesNR, int ProduktTypeNR, bool ClearData, bool IsRestart,
                    bool ProcesDone);
    void InsertState(int EdgeNR, TDateTime Deadline, int SubjectNR, int ProcesNR);

    TmodDataParent& FFrame;
    TmodHistory& FHistory;
    TStringList* FFlagDateList = nullptr;
    TStringList* FSignalList = nullptr;
};
