// Prints, on SQLite and (when the test server is set) PostgreSQL: 500 runs of a small request
// kind against the local eDocs stand-in, half of them parked (runs per second; goal 50, the
// service's batch waits), and the failed-requests list of 2,000 parked requests with three
// reasons each, the logic alone and the screen's list filled (goal under 300 ms).
#include "bench/BenchSupport.h"
#include "common/UserInteraction.h"
#include "common/dmInstance.h"
#include "desk/couplings/screens/uFailedFORequests.h"
#include "tests/desk/couplings/intake/IntakeTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>

namespace {

// Keep this even: the averages divide by Runs / 2 for each kind, which is right only when odd and
// even indexes occur equally often, here 250 times each.
constexpr int Runs = 500;
constexpr int Geparkeerd = 2000;

// Measures two things on one database: first the intake runs, then the list of parked requests.
// The second part empties the tables the first part filled, so their order matters for what the
// list holds.
void Measure(TDbBackend Backend)
{
    using namespace testsupport;
    const char* naam = Backend == dbSQLite ? "SQLite" : "PostgreSQL";
    TFixtureDatabase fix(Backend);
    if (!fix.Available()) {
        std::printf("%-10s  not available: %s\n", naam, qPrintable(fix.Problem()));
        return;
    }
    TOraBaseDatabase& db = fix.Db();
    std::unique_ptr<TmodData> data(CreateDataModule<TmodData>(nullptr, &db));
    data->SetGebruikernummer(fixture::Frontoffice);
    TestHttpServer server;
    EDocsStandIn edocs(server);
    QTemporaryDir dir;
    Setting(db, "edocs_server_adres", server.Url(QStringLiteral("/edocs")));
    Setting(db, "edocs_gebruiker", QStringLiteral("yol"));
    Setting(db, "edocs_koppeling", QStringLiteral("ja"));
    Setting(db, "doelbestanden", dir.path());
    Setting(db, "front_office_koppeling", QStringLiteral("ja"));
    auto regist = std::make_shared<RegisterStandIn>();
    regist->Personen.insert(QStringLiteral("123456782"),
                            PersoonXml(QStringLiteral("123456782"), QStringLiteral("Vries")));
    // This is shared by the whole process and would outlast the function, hence the reset at the
    // end.
    CouplingServices().StUFbg = regist;
    db.CommitRetaining();

    int verwerkt = 0;
    int geparkeerd = 0;
    double schoonMs = 0;
    double parkeerMs = 0;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer een;
        een.start();
        // Odd indexes build a request that should pass and even ones carry a weiger element that
        // gets them parked. Every run has its own number, B-0 to B-499.
        const QString bericht =
            TestBericht(QStringLiteral("B-%1").arg(i),
                        i % 2 ? QStringLiteral("<bsn>123456782</bsn><kansspel>1</kansspel>")
                              : QStringLiteral("<bsn>123456782</bsn><weiger>te laat</weiger>"));
        TXmlDocPtr doc = ParseYolXml(bericht);
        TTestAanvraag aanvraag(*data);
        aanvraag.Map = dir.path();
        // The dates are one minute apart, as a day has 1440 minutes: run 90 is dated 1 January
        // 2024 01:30. A run that is neither taken in nor parked lands in neither counter, so the
        // two printed numbers then add up to less than 500.
        if (aanvraag.VerwerkTestAanvraag(doc.get(), bericht, EncodeDate(2024, 1, 1) + i / 1440.0))
            ++verwerkt;
        else if (aanvraag.Geparkeerd())
            ++geparkeerd;
        (i % 2 ? schoonMs : parkeerMs) += double(een.nsecsElapsed()) / 1e6;
    }
    const double runMs = double(t.nsecsElapsed()) / 1e6;
    std::printf("%-10s  %d runs (%d clean, %d parked): %.0f ms, %.1f runs/s (goal 50); a clean run %.1f ms, "
                "a parked one %.1f ms\n",
                naam, Runs, verwerkt, geparkeerd, runMs, Runs * 1000.0 / runMs, schoonMs / (Runs / 2),
                parkeerMs / (Runs / 2));

    // 2,000 parked requests with three reasons each.
    db.ExecuteSQLStatement(QStringLiteral("DELETE FROM FOFOUTREDEN"));
    // The messages go after their reasons. With both tables empty, the list below holds just the
    // 2,000 requests added next.
    db.ExecuteSQLStatement(QStringLiteral("DELETE FROM FOFOUTBERICHT"));
    for (int i = 0; i < Geparkeerd; ++i) {
        TParkeerRedenen redenen;
        redenen.push_back(std::make_unique<TParkeerReden>(
            QStringLiteral("Fout in VerwerkHorecaAanvraag: %1").arg(i), cPrkException));
        redenen.push_back(std::make_unique<TParkeerReden>(QStringLiteral("tweede reden"), cPrkInhoudelijk));
        redenen.push_back(std::make_unique<TParkeerReden>(QStringLiteral("derde reden"), cPrkInhoudelijk));
        // The dates are one hour apart, from 1 January 2023 00:00 for the first to 25 March 2023
        // 07:00 for the last, so no two rows share a moment.
        ParkeerAanvraag(db, QStringLiteral("L-%1").arg(i), QStringLiteral("ED-%1").arg(i), -1, redenen,
                        EncodeDate(2023, 1, 1) + i / 24.0);
    }
    db.CommitRetaining();
    TmodInstance instance;
    std::unique_ptr<TmodDataParent> parent(CreateDataModule<TmodDataParent>(nullptr, &db));
    TFailedFORequestsLogic logic(instance, *parent, *data);
    t.restart();
    // Times the logic without a widget; the form below then shows what the screen adds.
    const std::size_t rijen = logic.VulLijst().size();
    const double lijstMs = double(t.nsecsElapsed()) / 1e6;
    // The form is built before the timer restarts, so the figure covers filling the list and not
    // creating the window.
    TfrmFailedFORequests form(instance, *parent, *data);
    t.restart();
    form.VerversLijst();
    const double schermMs = double(t.nsecsElapsed()) / 1e6;
    std::printf(
        "%-10s  list of %zu parked requests: logic %.0f ms, screen list %.0f ms (goal under 300 ms; %d "
        "items)\n",
        naam, rijen, lijstMs, schermMs, form.lstvAanvragen()->topLevelItemCount());
    ResetCouplingServices();
}

} // namespace

// A QApplication is needed here, not a QCoreApplication, because Measure creates a real form.
int main(int argc, char* argv[])
{
    // Qt picks its platform plugin when the application object is built, so this must come first.
    // A platform the caller has chosen is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
    Measure(dbSQLite);
    Measure(dbPostgreSQL);
    return 0;
}
