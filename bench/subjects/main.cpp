// Prints how long the company window takes to show with its overview (through the main
// window's OpenBedrijf, the real step frame included, closed again after each run) and how
// long each list filler of the dossier takes, in milliseconds, on the generated domain
// database (100,000 subjects) with one company of 200 persons and 500 fee rows. SQLite and,
// when the test server's address is set, PostgreSQL. Goals: the window under 300 ms, each
// list under 200 ms.
#include "bench/domain/BenchDatabase.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "desk/main/fmMain.h"
#include "desk/subjects/uBedrijf.h"
#include "domain/dmData.h"
#include "tests/support/ScreenSupport.h"
#include "tests/support/TestFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Personen = 200;
constexpr int LegesRijen = 500;

// Times Work as a whole, so all that a caller puts in it counts, clearing up included. Of the
// default five runs the sorted index 2 is returned, which keeps one slow first run out of the
// result. Runs must be at least 1.
double Median(const std::function<void()>& Work, int Runs = 5)
{
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer t;
        t.start();
        Work();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Fills the database, writes an ini file that points to it, and starts the real main window from
// that file with an automatic login. The company window is timed through that main window, the
// lists through a separate filler that uses its data module.
void Measure(TDbBackend backend)
{
    const char* name = backend == dbSQLite ? "SQLite" : "PostgreSQL";
    testsupport::TFixtureDatabase fix(backend);
    if (!fix.Available()) {
        std::printf("%-10s  not available: %s\n", name, qPrintable(fix.Problem()));
        return;
    }
    TYolDatabase& db = fix.Db();
    GenerateBenchDomain(db);
    const int subject = testsupport::fixture::SubjectBedrijf;
    db.ExecuteSQLStatement(
        QStringLiteral("INSERT INTO PERSOON (PERSOONID, ISRECHTSPERSOON, ACHTERNAAM, VOORNAAM, "
                       "TELEFOONNUMMER) ") +
        BenchNumbers(Personen) +
        QStringLiteral("SELECT 100000 + I, 0, 'Persoon ' || I, 'Voornaam', '010' FROM N"));
    db.ExecuteSQLStatement(
        QStringLiteral("INSERT INTO ROLPERSOON (PERSOONNR, SUBJECTNR, PRODUKTTYPENR, ROLNR) ") +
        BenchNumbers(Personen) + QStringLiteral("SELECT 100000 + I, %1, 1, 2 FROM N").arg(subject));
    // The period is bound as parameters, so one statement text serves both backends. I % 2 makes
    // the fee rows alternate between unpaid and paid, and arg works only on the last piece of the
    // text, not on what BenchNumbers returns.
    db.ExecuteSQLStatement(
        QStringLiteral(
            "INSERT INTO LEGES (LEGESID, SUBJECTNR, PRODUKTTYPENR, SOORTLEGES, PERIODESTART, PERIODEEIND, "
            "WAARDE, AANTAL, BETAALD) ") +
            BenchNumbers(LegesRijen) +
            QStringLiteral("SELECT 100000 + I, %1, 1, 1, :s, :e, 1000 + I, 1, I % 2 FROM N").arg(subject),
        {{QStringLiteral("s"), QDateTime(QDate(2021, 1, 1), QTime(0, 0))},
         {QStringLiteral("e"), QDateTime(QDate(2021, 12, 31), QTime(0, 0))}});
    db.ExecuteSQLStatement(QStringLiteral("INSERT INTO LODWANGSOM (LODWANGSOMID, SUBJECTNR, BEDRAGPERDAG, "
                                          "TOTAALBEDRAG) ") +
                           BenchNumbers(50) +
                           QStringLiteral("SELECT 100000 + I, %1, 12550, 125000 FROM N").arg(subject));
    // The program is started from an ini file that names this database, so the rows must be
    // committed before it looks for them.
    db.CommitRetaining();

    // Holds the ini file and the application data of the started program. It is declared before
    // the main window and therefore removed after it.
    QTemporaryDir dir;
    QString ini;
    if (backend == dbSQLite)
        ini = QStringLiteral("filename=%1\n").arg(fix.Test().Location());
    else {
        // On PostgreSQL the location of the test database is the value for SID; host, port and
        // user come from the test server's settings.
        const testsupport::PgServer pg = testsupport::TestPgServer();
        ini = QStringLiteral("connectiontype=netdirect\nipadres=%1\nippoort=%2\nSID=%3\nusername=%4\n")
                  .arg(pg.Host)
                  .arg(pg.Port)
                  .arg(fix.Test().Location(), pg.User);
    }
    QFile f(dir.filePath(QStringLiteral("jovik_ora.ini")));
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(ini.toUtf8());
    // Closing writes out the buffered text, which must be on disk before StartJovikOra reads the
    // file.
    f.close();
    TStartOptions o;
    o.IniFile = f.fileName();
    o.ProgramDir = dir.path();
    o.AppDataDir = dir.filePath(QStringLiteral("appdata"));
    o.UseProgramArguments = false;
    o.InstallUserInteraction = false;
    o.ProcesEigenaar = QStringLiteral("medewerker");
    o.Services.SubjectVensters = std::make_shared<TBedrijfVensters>();
    // Must be registered before the start, because the login dialog is modal and would otherwise
    // wait for input. The widgets are found by object name and used without a check, so these
    // names have to match those of the dialog.
    testsupport::OnNextModal([](QWidget& d) {
        d.findChild<QComboBox*>(QStringLiteral("txtNaam"))->setCurrentText(QStringLiteral("medewerker"));
        d.findChild<QLineEdit*>(QStringLiteral("txtWachtwoord"))->setText(QStringLiteral("welkom01"));
        d.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    std::unique_ptr<TfrmMain> main = StartJovikOra(o);
    // A main window that is already closing after the start means that there is no session to
    // measure, so this backend stops here.
    if (main->Closing()) {
        std::printf("%-10s  start failed\n", name);
        return;
    }
    std::printf("%s (median of 5 runs)\n", name);
    // The figure is for the whole cycle: opening, handling the pending events so that the window
    // can paint, closing, and freeing the closed window. Freeing it in each run keeps windows from
    // piling up over the five runs.
    const double open = Median([&] {
        TfrmSubject* w = main->OpenBedrijf(subject, -1, true, false, QStringLiteral("OK"));
        QApplication::processEvents();
        w->close();
        main->FreeClosedSubjects(false);
    });
    std::printf("  %-34s %8.1f ms\n", "window shown with its overview", open);
    TsfmDigDossierParent filler(main->modData());
    filler.SetSubjectID(subject);
    // One list widget serves all three fillers and all their runs; the row count printed is the
    // one after the last run.
    QTreeWidget lijst;
    lijst.setColumnCount(8);
    const double personen = Median([&] { filler.UpdateUIPersonenList(1, lijst, -1, true); });
    std::printf("  %-34s %8.1f ms %5d rows\n", "persons", personen, lijst.topLevelItemCount());
    const double leges = Median([&] { filler.UpdateUILegesList(lijst); });
    std::printf("  %-34s %8.1f ms %5d rows\n", "fees", leges, lijst.topLevelItemCount());
    const double lod = Median([&] {
        // This filler gets its query and the name of the key column from the caller, unlike the
        // two above.
        filler.UpdateUILODList(lijst,
                               QStringLiteral("select * from lodwangsom where subjectnr = %1").arg(subject),
                               QStringLiteral("LODWANGSOMID"));
    });
    std::printf("  %-34s %8.1f ms %5d rows\n", "penalty-payment orders", lod, lijst.topLevelItemCount());
    main->close();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Windows are closed in every run and the main window at the end of each backend; without
    // this, Qt would ask the application to quit when the last one closes.
    QApplication::setQuitOnLastWindowClosed(false);
    // Installed before the program starts, which is told through InstallUserInteraction not to set
    // its own.
    SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
    Measure(dbSQLite);
    Measure(dbPostgreSQL);
    return 0;
}
