// Creates the system's schema in an empty database: tables, indexes, sequences, the
// version record, the reference rows and the first administrator, in one transaction.
// On a database that already holds the schema it changes nothing and says so.
#pragma once

#include "common/uSqlBackend.h"
#include "database/uSchemaDdl.h"

class TYolDatabase;

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

struct TSchemaRowSet;

// One step of the creation: a statement, or a sequence the database layer makes.
struct TSchemaStep {
    enum TKind { skStatement, skSequence };
    TKind Kind = skStatement;
    QString Text;      // the statement, or the sequence's name
    qint64 Start = 1;  // first value of a sequence
    TSqlParams Params; // values bound to the statement (the users' password hashes)
};

// The first administrator. The password is the caller's (the setup tool asks for it);
// it is stored only as the password hash of the base library.
struct TSchemaAdministrator {
    QString InlogNaam = QStringLiteral("beheerder");
    QString Naam = QStringLiteral("Beheerder");
    QString Password;
    // Instead of Password: a stored form made by SchemaStoredPassword, for callers that make
    // many databases with one administrator (the tests) and need not pay the slow hash each time.
    QString PasswordHash;
};

// The stored form of a user's password: the base library's hash of the password folded
// to lower case, as the login checks it.
QString SchemaStoredPassword(const QString& password);

enum TSchemaOutcome { soCreated, soAlreadyPresent, soCompleted };

struct TSchemaResult {
    TSchemaOutcome Outcome = soCreated;
    QString Message;    // what happened, in the system's words
    int Statements = 0; // statements executed (0 when nothing changed)
};

// The release the version record starts at ("major.minor").
QString SchemaVersion();

// The version record's row of a new database.
TSchemaRowSet SchemaVersionRow();

// The first value of every sequence: above every key the given rows use.
std::map<QString, qint64> SchemaSequenceStarts(const std::vector<TSchemaRowSet>& rowSets);

// Every step of a creation, in order, with the administrator's stored password text and
// the locked password text of the service user already hashed.
std::vector<TSchemaStep> SchemaCreationSteps(TDbBackend backend, const TSchemaAdministrator& admin,
                                             const QString& adminPasswordHash,
                                             const QString& servicePasswordHash);

// Creates the schema through the database object and commits (with whatever the object
// had not yet committed). Stops at the first failing statement: everything is rolled back
// and ESchemaError names the statement and the database's message. A database that holds
// every table is left alone (soAlreadyPresent); one that holds only some is refused, unchanged.
TSchemaResult CreateSchema(TYolDatabase& ADatabase, const TSchemaAdministrator& AAdmin);
