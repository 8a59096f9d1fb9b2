// What a database holds of the system's schema, and the one routine that makes it whole:
// an empty database gets the schema created, one of this system at an earlier release gets
// exactly the tables, columns, sequences and reference rows it lacks, in one transaction.
#pragma once

#include "database/uCreateSchema.h"

#include <QPair>
#include <QString>
#include <QStringList>

class TOraBaseDatabase;

enum TSchemaState {
    ssEmpty,        // no tables at all
    ssComplete,     // everything present and the version record at this release
    ssIncomplete,   // this system's, but something is missing or the release is earlier
    ssLaterRelease, // the version record names a later release
    ssForeign       // tables, but no version record of this system
};

struct TSchemaCheck {
    TSchemaState State = ssEmpty;
    QString Version; // VERSIENUMMER; empty when there is no row
    QStringList MissingTables;
    QList<QPair<QString, QString>> MissingColumns; // table, column of tables that exist
    QStringList MissingSequences;
    int MissingRows = 0;     // reference rows whose key is not there
    QStringList OtherTables; // tables that are not of the schema
    QStringList Tables;      // every table found, sorted
};

// Looks at the database without changing it.
TSchemaCheck CheckSchema(TOraBaseDatabase& ADatabase);

// Acts on the state: creates (CreateSchema, with the administrator), completes, or leaves
// a complete database alone. A later release or a foreign database is refused with
// ESchemaError, unchanged. A failing statement rolls back everything this run did and
// raises ESchemaError with the statement and the database's message.
TSchemaResult CreateOrCompleteSchema(TYolDatabase& ADatabase, const TSchemaAdministrator& AAdmin);
