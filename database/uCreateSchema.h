// Creates the system's schema in an empty database: tables, indexes, sequences, the
// version record, the reference rows and the first administrator, in one transaction.
// On a database that already holds the schema it changes nothing and says so.
#pragma once

#include "database/uSchemaDdl.h"

#include <QString>
#include <QStringList>
#include <vector>

// One step of the creation: a statement, or a sequence the database layer makes.
struct TSchemaStep {
    enum TKind { skStatement, skSequence };
    TKind Kind = skStatement;
    QString Text;     // the statement, or the sequence's name
    qint64 Start = 1; // first value of a sequence
};

// The first administrator. The password is the caller's (the setup tool asks for it);
// it is stored only as the password hash of the base library.
struct TSchemaAdministrator {
    QString InlogNaam = QStringLiteral("beheerder");
    QString Naam = QStringLiteral("Beheerder");
    QString Password;
};

enum TSchemaOutcome { soCreated, soAlreadyPresent };

struct TSchemaResult {
    TSchemaOutcome Outcome = soCreated;
    QString Message;    // what happened, in the system's words
    int Statements = 0; // statements executed (0 when nothing changed)
};

// The release the version record starts at ("major.minor").
QString SchemaVersion();

// Every step of a creation, in order, with the administrator's stored password text and
// the locked password text of the service user already hashed.
std::vector<TSchemaStep> SchemaCreationSteps(TSchemaBackend backend, const TSchemaAdministrator& admin,
                                             const QString& adminPasswordHash,
                                             const QString& servicePasswordHash);

// What the creating routine needs of a connection.
class TSchemaConnection {
public:
    virtual ~TSchemaConnection() = default;
    virtual TSchemaBackend Backend() const = 0;
    // Runs one statement; a failure raises an exception carrying the database's message.
    virtual void Execute(const QString& statement) = 0;
    virtual void CreateSequence(const QString& name, qint64 start) = 0;
    // The names of the tables the database holds (any case).
    virtual QStringList ExistingTables() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
};

// Creates the schema through the connection. Stops at the first failing statement:
// everything is rolled back and ESchemaError names the statement and the database's
// message. A database that holds every table is left alone (soAlreadyPresent); one that
// holds only some of them is refused, unchanged.
TSchemaResult CreateSchema(TSchemaConnection& connection, const TSchemaAdministrator& admin);
