// The one table of columns that a snapshot copies from the live rows into the GES_ tables
// and the restore copies back. Keys and sequences come from the schema, and so does the
// kind each value travels with.
#pragma once

#include <QList>
#include <QString>

enum THistoryTableID {
    htBedrijf,
    htTerras,
    htTerrasTijden,
    htLokaliteit,
    htBedrijfTijden,
    htSchenktijden,
    htOntheffing,
    htDocument,
    htSpeelautomaat,
    htVergunning,
    htAanhangsel
};

struct THistoryColumn {
    QString Name;
    bool AsNumber = false; // travels as a number whatever the schema's kind
};

struct THistoryTable {
    const char* Live;
    const char* History;
    // Copied both ways under the same name; "NAME:N" travels as a number.
    const char* Columns;
    // Copied into the snapshot only.
    const char* SnapshotOnly;
};

const THistoryTable& HistoryTable(THistoryTableID id);
const QList<THistoryTableID>& HistoryTableIDs();
// The columns a copy writes: into the history row or back into the live row.
QList<THistoryColumn> HistoryColumns(const THistoryTable& table, bool toHistory);
