// The Squit XO tests' base: a fresh fixture database on the backend, the coupling's modules,
// the ReruRaz stand-in on the local server, a fixed clock (2024-03-05 14:07:09.123) and the
// reference sequence put just before 42, a headless user and the log captured.
#pragma once

#include "common/Clock.h"
#include "common/UserInteraction.h"
#include "desk/couplings/clients/dmSquitXOClientKoppeling.h"
#include "domain/dmData.h"
#include "tests/desk/couplings/CouplingTestSupport.h"
#include "tests/desk/couplings/SquitStandIn.h"
#include "tests/support/TestFixture.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

namespace testsupport {

// Gives every test its own database, data module and local peer, and switches the process-wide
// clock, user interaction and transport settings to test versions. SetUp goes from the database to
// the data module to the coupling, since each is built on the one before, and only then fills in
// the settings that point the coupling at the local server. TearDown undoes the process-wide
// parts, so the next test does not inherit them.
class SquitXOTestBase : public ::testing::TestWithParam<TDbBackend> {
protected:
    void SetUp() override
    {
        FFix = std::make_unique<TFixtureDatabase>(GetParam());
        // Both macros return from SetUp at once: a required backend that is missing fails the
        // test, an optional one skips it.
        if (!FFix->Available()) {
            if (FFix->Required())
                FAIL() << FFix->Problem().toStdString();
            GTEST_SKIP() << FFix->Problem().toStdString();
        }
        FData.reset(CreateDataModule<TmodData>(nullptr, &FFix->Db()));
        FData->SetGebruikernummer(fixture::Medewerker);
        SetHttpTransportSettings(QuickTransport());
        SetClock(std::make_shared<TFixedClock>(EncodeDateTime(2024, 3, 5, 14, 7, 9, 123)));
        FAsk = std::make_shared<THeadlessUserInteraction>();
        SetUserInteraction(FAsk);
        InstallSquitXOKoppeling(*FData);
        SetSetting("squit_rerurazservice_address", FServer.Url(QStringLiteral("/rerurazservice")));
        SetSetting("squit_rerurazservice_namespace_host", QStringLiteral("http://sxo.test"));
        SetSetting("squit_rerurazservice_action_host", QStringLiteral("http://acties.sxo.test"));
        SetSetting("squit_use_rerurazservice", QStringLiteral("ja"));
        SetSetting("squit_koppeling_aan", QStringLiteral("ja"));
        SetSetting("gemeentepostcode", QStringLiteral("1234 AB"));
        // The next reference sequence value is 42.
        while (Db().GetAnyID(QStringLiteral("GEN_STUFSXOID")) < 41) {
        }
        Db().CommitRetaining();
    }
    // GoogleTest calls this after a skipped or failed SetUp too, so the coupling may not have been
    // installed.
    void TearDown() override
    {
        RemoveSquitXOKoppeling();
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
        SetClock(nullptr);
        ResetHttpTransportSettings();
    }
    TYolDatabase& Db() { return FFix->Db(); }
    TmodSquitXOClientKoppeling& Sxo() { return dmSquitXOClientKoppeling(); }
    TmodSquitXOCustomClientKoppeling& Client() { return dmSquitXOCustomClientKoppeling(); }
    // Updates an existing row only; a name without a row changes nothing and gives no error. The
    // commit also makes permanent whatever the test had pending.
    void SetSetting(const char* Name, const QString& Value, int Gebied = 1)
    {
        Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE GEBIEDINST SET WAARDE = :w WHERE GEBIEDNR = :g AND "
                           "INSTELLINGNR = (SELECT INSTELLINGID FROM INSTELLING WHERE NAAM = :n)"),
            {{QStringLiteral("w"), Value},
             {QStringLiteral("g"), Gebied},
             {QStringLiteral("n"), QString::fromLatin1(Name)}});
        Db().CommitRetaining();
    }
    // The rows of a query as text, one line a row, for before-and-after comparisons.
    QStringList Rows(const QString& Sql)
    {
        QStringList rows;
        TQueryHandle q = Db().OpenQuery(Sql);
        for (; !q->Eof(); q->Next()) {
            QStringList values;
            // Null gets its own marker, so it can be told from an empty text.
            for (int i = 0; i < q->FieldCount(); ++i)
                values << (q->Value(i).isNull() ? QStringLiteral("<null>") : q->Value(i).toString());
            rows << values.join(u'|');
        }
        return rows;
    }

    // Members are destroyed in reverse order: the data module goes before the database it uses,
    // and FPeer before the server it refers to.
    std::unique_ptr<TFixtureDatabase> FFix;
    std::unique_ptr<TmodData> FData;
    std::shared_ptr<THeadlessUserInteraction> FAsk;
    LogCapture FLog;
    TestHttpServer FServer;
    SquitStandIn FPeer{FServer};
};

} // namespace testsupport
