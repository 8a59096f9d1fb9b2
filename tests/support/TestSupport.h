// Shared helpers of the test executables: temporary folders and the address of
// the throw-away PostgreSQL server that the test run starts.
#pragma once
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// Connection of the test PostgreSQL server, from JOVIK_TEST_PGHOST / JOVIK_TEST_PGPORT /
// JOVIK_TEST_PGUSER. Empty host when no server was started for this run.
struct PgServer {
    QString Host;
    int Port = 0;
    QString User;
    bool Available() const { return !Host.isEmpty() && Port > 0; }
    // Set by tests/run-tests.sh: a missing server is then a failure, not a skip.
    bool Required = false;
};
PgServer TestPgServer();

// Reads a whole file as bytes; empty when it cannot be read.
QByteArray ReadFileBytes(const QString& path);
// Writes bytes to a file, replacing it; false when it cannot be written.
bool WriteFileBytes(const QString& path, const QByteArray& data);

} // namespace testsupport
