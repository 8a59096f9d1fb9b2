// Storing and checking passwords: a salted, deliberately slow hash (yescrypt through
// the system's crypt library). The stored text names its method, cost and salt.
#pragma once

#include <QString>

// A new stored form for the password, with a fresh random salt. Raises Exception when the
// password holds a NUL character or the system cannot hash.
QString HashPassword(const QString& Password);
// True when Password matches a stored form made by HashPassword. Never raises.
bool CheckPassword(const QString& Password, const QString& Stored);

class TOraBaseDatabase;

// Users' passwords (GEBRUIKER.PASWOORD): letter case does not count, so the typed
// password is folded to lower case before it is hashed or checked.
QString HashUserPassword(const QString& Typed);
// A stored value in the hash form (a crypt scheme prefix such as "$y$"); anything else
// is an old plain password.
bool IsHashedPassword(const QString& Stored);
enum TPasswordCheck { pcWrong, pcOk, pcOkPlain };
// pcOkPlain: the typed password matched an old plain value (without regard to case),
// which the caller replaces by its hash form. NULL or empty stored accepts only "". A
// stored value beginning with "!" is a locked account and accepts nothing.
TPasswordCheck CheckUserPassword(const QString& Typed, const QString& Stored);
// Replaces every plain non-empty password (locked ones left alone) of GEBRUIKER by its hash form in one
// transaction (committed; rolled back and raised on failure). Answers how many.
int HashPlainUserPasswords(TOraBaseDatabase& Db);
// The same inside the caller's open transaction: nothing committed or rolled back here.
int HashPlainUserPasswordsInTransaction(TOraBaseDatabase& Db);
