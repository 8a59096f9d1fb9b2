// Prints how long the main program's start takes on the generated domain database
// (100,000 subjects, 300,000 processes): from the start function to the login dialog,
// and from OK to the shown main window, on SQLite and, when the test server's address is
// set, on PostgreSQL. Every start pushes the start edges' deadlines.
#include "bench/domain/BenchDatabase.h"
#include "common/UserInteraction.h"
#include "desk/main/fmMain.h"
#include "tests/support/ScreenSupport.h"
#include "tests/support/TestFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Generates the domain data once per backend, adds companies and waiting states, and then starts
// the program three times on it. Each start is split in two by the login script: it reads the
// timer when the dialog appears, fills in the fields, and restarts the timer just before it
// presses OK. The time read after the start function returns is therefore the second part alone.
// The script must be registered before the start, because the start waits for the dialog.
void Measure(TDbBackend backend)
{
    const char* name = backend == dbSQLite ? "SQLite" : "PostgreSQL";
    testsupport::TFixtureDatabase fix(backend);
    if (!fix.Available()) {
        std::printf("%-10s  not available: %s\n", name, qPrintable(fix.Problem()));
        return;
    }
    GenerateBenchDomain(fix.Db());
    // Every third subject a company, each process with a state on the start edge.
    fix.Db().ExecuteSQLStatement(
        QStringLiteral("INSERT INTO BEDRIJF (BEDRIJFID, SUBJECTNR, NAAM, HERCONTROLE) ") +
        BenchNumbers(BenchSubjects / 3) +
        QStringLiteral("SELECT 1000 + I, 1000 + 3 * I, 'Bedrijf ' || I, 0 FROM N"));
    fix.Db().ExecuteSQLStatement(QStringLiteral("UPDATE PROCES SET LOCKED_BY = -1"));
    // The integer division gives three processes to each entity: I = 1, 2 and 3 lead to 1001, and
    // I = 4 leads to 1002.
    fix.Db().ExecuteSQLStatement(QStringLiteral("INSERT INTO STATE (STATEID, PROCESNR, EDGENR, ENTITY) ") +
                                 BenchNumbers(BenchProcesses) +
                                 QStringLiteral("SELECT 400000 + I, 1000 + I, 1, 1000 + (I + 2) / 3 FROM N"));
    // The started program opens the database by itself, so these rows must be committed first.
    fix.Db().CommitRetaining();

    QTemporaryDir dir;
    QString ini;
    if (backend == dbSQLite)
        ini = QStringLiteral("filename=%1\n").arg(fix.Test().Location());
    else {
        // PostgreSQL is reached through its host, port and user, with the fixture's location as
        // the SID.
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
    f.close();

    // The database and the appdata folder are shared by the runs, so a later run finds what an
    // earlier one left there.
    for (int run = 0; run < 3; ++run) {
        TStartOptions o;
        o.IniFile = f.fileName();
        o.ProgramDir = dir.path();
        o.AppDataDir = dir.filePath(QStringLiteral("appdata"));
        o.UseProgramArguments = false;
        o.InstallUserInteraction = false;
        o.ProcesEigenaar = QStringLiteral("medewerker");
        QElapsedTimer timer;
        qint64 toLogin = 0, toWindow = 0;
        testsupport::OnNextModal([&](QWidget& d) {
            // Read first, so that finding and filling the fields counts in neither part.
            toLogin = timer.elapsed();
            d.findChild<QComboBox*>(QStringLiteral("txtNaam"))->setCurrentText(QStringLiteral("medewerker"));
            d.findChild<QLineEdit*>(QStringLiteral("txtWachtwoord"))->setText(QStringLiteral("welkom01"));
            timer.restart();
            d.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        });
        // Started after the script is registered, so that the registration is not counted.
        timer.start();
        std::unique_ptr<TfrmMain> main = StartJovikOra(o);
        toWindow = timer.elapsed();
        // A failed start is still printed, with a mark, so its times are not taken for a normal
        // run.
        std::printf("%-10s run %d: start to login %6lld ms, OK to main window %6lld ms%s\n", name, run + 1,
                    static_cast<long long>(toLogin), static_cast<long long>(toWindow),
                    main->Closing() ? " (start failed)" : "");
        main->close();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Each run closes its main window, which must not end the application while more runs follow.
    QApplication::setQuitOnLastWindowClosed(false);
    SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
    Measure(dbSQLite);
    Measure(dbPostgreSQL);
    return 0;
}
