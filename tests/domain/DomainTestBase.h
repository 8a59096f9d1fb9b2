// The base of the domain module's tests: a fixture database on the backend of the test's
// parameter and a data module on it, logged in as the fixture's normal user.
#pragma once

#include "common/Clock.h"
#include "domain/dmDataParent.h"
#include "tests/support/TestFixture.h"

#include <gtest/gtest.h>
#include <memory>

class DomainTest : public ::testing::TestWithParam<TDbBackend> {
public:
    void SetUp() override
    {
        FFix = std::make_unique<testsupport::TFixtureDatabase>(GetParam());
        if (!FFix->Available()) {
            if (FFix->Required())
                FAIL() << FFix->Problem().toStdString();
            GTEST_SKIP() << FFix->Problem().toStdString();
        }
        FMod.reset(CreateDataModule<TmodDataParent>(nullptr, &FFix->Db()));
        FMod->SetGebruikernummer(testsupport::fixture::Medewerker);
    }
    void TearDown() override { SetClock(nullptr); }

    TYolDatabase& Db() { return FFix->Db(); }
    TmodDataParent& Mod() { return *FMod; }
    void Exec(const QString& sql) { Db().ExecuteSQLStatement(sql); }
    int Int(const QString& sql, int def = -999) { return Db().GetInteger(sql, def); }
    QString Text(const QString& sql) { return Db().GetText(sql); }
    int Count(const QString& table, const QString& where)
    {
        return Int(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where));
    }
    // A state of the process on the edge, for the process's subject; deadline as SQL.
    void AddState(int id, int proces, int edge, const QString& deadline = QStringLiteral("NULL"))
    {
        Exec(QStringLiteral(
                 "INSERT INTO STATE (STATEID, PROCESNR, EDGENR, ENTITY, DEADLINE) SELECT %1, %2, %3, "
                 "SUBJECTNR, %4 FROM PROCES WHERE PROCESID = %2")
                 .arg(id)
                 .arg(proces)
                 .arg(edge)
                 .arg(deadline));
    }
    // Sets an area setting that the schema defines.
    void SetSetting(const QString& name, const QString& value, int gebied = 1)
    {
        Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE GEBIEDINST SET WAARDE = :w WHERE GEBIEDNR = %1 AND "
                           "INSTELLINGNR = (SELECT INSTELLINGID FROM INSTELLING WHERE NAAM = :n)")
                .arg(gebied),
            {{QStringLiteral("w"), value}, {QStringLiteral("n"), name}});
    }
    // A second connection to the same database, for tests of two workstations.
    std::unique_ptr<TYolDatabase> Connect(const QString& name) { return FFix->Test().Connect(name); }

    std::unique_ptr<testsupport::TFixtureDatabase> FFix;
    std::unique_ptr<TmodDataParent> FMod;
};

#define DOMAIN_SUITE(Suite)                                                                                  \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::ValuesIn(testsupport::AllBackends()),               \
                             testsupport::BackendNamePrinter())
