// TmodHistory: snapshots ("photos") of a company in the GES_ tables, the application history
// that keeps the state from before an application, the restore of a snapshot into the live
// rows and the deletion of snapshots.
#pragma once

#include "database/uSchema.h"
#include "domain/dmDataParent.h"
#include "domain/dmHistoryTabellen.h"

#include <QObject>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

// How one value travels between a live row and its history row.
enum THistoryKind {
    hkNumber,   // NULL when empty
    hkDecimal,  // a decimal comma read as a point; 0 when empty
    hkText,     // empty when NULL
    hkDateTime, // NULL when empty or 0
    hkTime      // hours and minutes; NULL when empty
};

// The kind a column of the schema travels with.
THistoryKind HistoryKindOf(TSchemaKind kind);
// The value as it is bound into the other table's row.
QVariant HistoryValue(THistoryKind kind, const QVariant& value);

class TmodHistory : public QObject {
    Q_OBJECT

public:
    // Works on the frame's database with the frame's lookups.
    explicit TmodHistory(TmodDataParent& AFrame, QObject* AOwner = nullptr);
    ~TmodHistory() override;

    // --- Snapshots ----------------------------------------------------------------
    // The new GES_BEDRIJFID, or -1 for a subject without a company. No commit.
    int SaveToHistory(int SubjectID, int ProduktTypeNr);
    // History roles: for a snapshot, or with Ges_BedrijfID -1 the person history of roles
    // that end now. PersoonID -1: all persons of the subject. No commit.
    void SaveToHistoryPersoon(int SubjectID, int Ges_BedrijfID, int PersoonID);
    int GetTotalWerknemers(int Ges_BedrijfID);
    // Deletes persons without a subject that no history role names; commits.
    void CleanPersonenTabel();

    // --- Application history, restore and deletion -----------------------------
    void MakeTempHistory(int SubjectID, int ProduktTypeNr, bool& IsInAanvraag, bool DoCommit);
    void SaveToHistoryForAanvraag(int SubjectID, int ProduktTypeNr, bool DoCommit);
    void SaveDocumentsToHistoryForAanvraag(int SubjectID, int ProduktTypeNr, bool DoCommit);
    void SaveToHistoryForReal(int SubjectID, bool DoCommit);
    // Puts the company back from its current snapshot and ends the application state. A
    // failure undoes the restore and raises.
    void RestoreHistory(int SubjectID, bool DoCommit);
    // The pre-application state back, the application's state kept as a further snapshot;
    // one transaction, committed once at the end; a failure leaves everything as it was.
    void RestoreAndRememberHistory(int SubjectID, int ProduktTypeNr);
    // No commit.
    void DeleteGesBedrijf(int Ges_BedrijfID);
    void DeleteFromHistory(int BedrijfID, bool DoCommit);

private:
    TOraBaseDatabase& Db() const { return FFrame.Db(); }
    void AddLog(TLogType ALogType, const QString& AMessage) const;
    int BedrijfVanSubject(int SubjectID);
    int HuidigeMomentopname(int BedrijfID);
    // Inserts a row: the fixed values, then each column from Source with the kind the
    // schema gives the column in Table.
    void InsertRow(const QString& Table, const TSqlParams& Fixed, const QList<THistoryColumn>& Columns,
                   const QSqlRecord& Source);
    // A copy of Source as a new row of the history or the live table of the pair, keyed
    // from that table's sequence; answers the key.
    int InsertCopy(THistoryTableID Table, bool ToHistory, TSqlParams Fixed, const QSqlRecord& Source);
    void SaveInfo(int SubjectID, int Ges_BedrijfID);
    void SaveDocuments(int SubjectID, int ProduktTypeNr, int Ges_BedrijfID);
    void RestoreInto(int Ges_BedrijfID, int BedrijfID, int SubjectID);
    void RestoreBedrijf(int Ges_BedrijfID, int BedrijfID, int SubjectID);
    void RestoreRollen(int Ges_BedrijfID, int SubjectID);
    void RestoreInfo(int Ges_BedrijfID, int SubjectID);
    // Sets an extra-information item of the subject: a text item when Tekst is not empty,
    // else a yes/no item set to yes; chapter and item are made in the area when missing.
    void ZetExtraInfo(int SubjectID, int GebiedID, const QString& Hoofdstuk, const QString& Naam,
                      const QString& Tekst);

    TmodDataParent& FFrame;
};
