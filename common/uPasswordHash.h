// Storing and checking passwords: a salted, deliberately slow hash (yescrypt through
// the system's crypt library). The stored text names its method, cost and salt.
#pragma once

#include <QString>

// A new stored form for the password, with a fresh random salt. Raises Exception when the
// password holds a NUL character or the system cannot hash.
QString HashPassword(const QString& Password);
// True when Password matches a stored form made by HashPassword. Never raises.
bool CheckPassword(const QString& Password, const QString& Stored);
