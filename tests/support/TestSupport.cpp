/*
 * Reads the test server's settings from the environment, and reads and writes whole files for the
 * tests.
 */
#include "tests/support/TestSupport.h"

#include <QFile>

namespace testsupport {

PgServer TestPgServer()
{
    PgServer s;
    s.Host = qEnvironmentVariable("JOVIK_TEST_PGHOST");
    // A port that is unset or no number gives 0, which Available() counts as no server.
    s.Port = qEnvironmentVariableIntValue("JOVIK_TEST_PGPORT");
    s.User = qEnvironmentVariable("JOVIK_TEST_PGUSER", "postgres");
    s.Required = qEnvironmentVariable("JOVIK_TEST_REQUIRE_PG") == "1";
    return s;
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool WriteFileBytes(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as a failure.
    return f.write(data) == data.size();
}

} // namespace testsupport
