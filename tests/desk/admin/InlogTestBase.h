// A fixture database with the program's global database object and an ini module on it,
// as the login dialog and the rights model find them in the running program.
#pragma once

#include "common/dmYOLIniFile.h"
#include "common/uOraBaseDatabase.h"
#include "tests/support/TestFixture.h"

#include <gtest/gtest.h>
#include <memory>

// Builds up in a fixed order: fixture database, global connection, ini module; TearDown goes back
// the other way. The database object is global, so a test that left it connected would affect the
// next.
class InlogTestBase : public ::testing::TestWithParam<TDbBackend> {
protected:
    void SetUp() override
    {
        fx = std::make_unique<testsupport::TFixtureDatabase>(GetParam());
        if (!fx->Available()) {
            // A required backend that is missing fails the test, any other skips it. Both macros
            // return at once, leaving ini null and the database unconnected.
            if (fx->Required())
                FAIL() << fx->Problem().toStdString();
            GTEST_SKIP() << fx->Problem().toStdString();
        }
        fx->Test().Configure(YolDatabase());
        YolDatabase().Connect();
        ini = std::make_unique<TmodYolIniFile>();
    }
    void TearDown() override
    {
        ini.reset();
        // TearDown also runs after a skipped SetUp, when there is no connection to close.
        if (YolDatabase().Connected()) {
            // Drops what a test left uncommitted before the connection closes.
            YolDatabase().RollbackRetaining();
            YolDatabase().DisConnect();
        }
        fx.reset();
    }
    TYolDatabase& Db() { return YolDatabase(); }
    // Changes an existing row only: a name or area without one leaves the table as it was.
    void SetInstelling(const QString& Naam, const QString& Waarde, int Gebied = 1)
    {
        Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE GEBIEDINST SET WAARDE = :w WHERE GEBIEDNR = :g AND INSTELLINGNR = "
                           "(SELECT INSTELLINGID FROM INSTELLING WHERE NAAM = :n)"),
            {{QStringLiteral("w"), Waarde}, {QStringLiteral("g"), Gebied}, {QStringLiteral("n"), Naam}});
        Db().CommitRetaining();
    }
    // Stores the value as given, without hashing, so tests can plant plain passwords; an empty
    // QVariant writes NULL.
    void SetPaswoord(int ID, const QVariant& Waarde)
    {
        Db().ExecuteSQLStatement(QStringLiteral("UPDATE GEBRUIKER SET PASWOORD = :p WHERE GEBRUIKERID = :id"),
                                 {{QStringLiteral("p"), Waarde}, {QStringLiteral("id"), ID}});
        Db().CommitRetaining();
    }
    QString Paswoord(int ID)
    {
        return Db().GetText(QStringLiteral("SELECT PASWOORD FROM GEBRUIKER WHERE GEBRUIKERID = :id"),
                            {{QStringLiteral("id"), ID}});
    }

    std::unique_ptr<testsupport::TFixtureDatabase> fx;
    std::unique_ptr<TmodYolIniFile> ini;
};
