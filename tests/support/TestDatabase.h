// A fresh, empty database for a test on either backend: an SQLite file in a temporary
// folder, or a new PostgreSQL database on the test server (dropped again at the end),
// and connected database objects on it. Suites run the same cases on both backends.
#pragma once

#include "common/uOraBaseDatabase.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace testsupport {

class TTestDatabase {
public:
    // Makes the empty database; check Available() (or use JOVIK_REQUIRE_DATABASE) before use.
    // On PostgreSQL a template names a database of the test server to copy instead.
    explicit TTestDatabase(TDbBackend backend, const QString& pgTemplate = QString());
    ~TTestDatabase();
    TTestDatabase(const TTestDatabase&) = delete;
    TTestDatabase& operator=(const TTestDatabase&) = delete;

    TDbBackend Backend() const { return FBackend; }
    bool Available() const { return FAvailable; }
    // Why the database could not be made (no test server, CREATE DATABASE failed ...).
    const QString& Problem() const { return FProblem; }
    // A missing PostgreSQL server fails the test instead of skipping it.
    bool Required() const;

    // Sets the connection properties of a database object for this database.
    void Configure(TOraBaseDatabase& db) const;
    // A new database object on its own connection, configured and connected.
    std::unique_ptr<TYolDatabase> Connect(const QString& name = QStringLiteral("yolDatabase")) const;

    // SQLite: the database file. PostgreSQL: the database name.
    const QString& Location() const { return FLocation; }
    // The temporary folder of the test (also for PostgreSQL, for the test's own files).
    QString TempPath() const { return FTemp.path(); }

private:
    TDbBackend FBackend;
    bool FAvailable = false;
    QString FProblem;
    QString FLocation;
    QTemporaryDir FTemp;
    PgServer FServer;
};

// Runs one statement on the test server's maintenance database; the error text, or empty.
QString PgAdminExec(const QString& sql);

// "TEMPLATE <name>", with the file-copy strategy where the server has it: a template of a few
// hundred tables copies in a fraction of the time the logged copy takes.
QString PgTemplateClause(const QString& templateName);

// "SQLite" or "PostgreSQL", for parameterised test names.
std::string BackendName(TDbBackend backend);

// Both backends, for INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::ValuesIn(AllBackends()), ...).
std::vector<TDbBackend> AllBackends();
struct BackendNamePrinter {
    std::string operator()(const ::testing::TestParamInfo<TDbBackend>& info) const
    {
        return BackendName(info.param);
    }
};

} // namespace testsupport

// Skips the test when the database is not available, or fails it when the run requires it.
#define JOVIK_REQUIRE_DATABASE(testdb)                                                                       \
    do {                                                                                                     \
        if (!(testdb).Available()) {                                                                         \
            if ((testdb).Required())                                                                         \
                FAIL() << (testdb).Problem().toStdString();                                                  \
            GTEST_SKIP() << (testdb).Problem().toStdString();                                                \
        }                                                                                                    \
    } while (0)
