// Prints how long the main window takes from a tray click to the filled list with its tray
// icons, in milliseconds, on the generated domain database (100,000 subjects, 300,000
// processes, the tray workload of the domain benchmark): each tray for the user's own
// processes and with "Toon alle subjecten", and the lists 991 to 994 with their row counts.
// SQLite and, when the test server's address is set, PostgreSQL. Goal: a tray under 100 ms.
#include "bench/domain/BenchTrays.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "desk/main/fmMain.h"
#include "domain/dmData.h"
#include "tests/support/ScreenSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Starts the real main window on a generated database, logs in through a scripted dialog, and
// times clicks on the tray buttons and direct fills of the lists. Measure prepares and commits the
// data, writes an ini file that points the program to it, and registers the login script before
// the start, which waits for that dialog. Every figure comes from Median, which runs the work
// several times and returns the middle duration, so one slow run does not shift it. The work must
// finish before it returns, since nothing done later is timed. Row counts are read from the list
// after the last run.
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
    // Five runs give index 2, the third fastest. An even number would give the higher of the two
    // middle values, and Runs must be at least 1.
    return times[times.size() / 2];
}

void Measure(TDbBackend backend)
{
    const char* name = backend == dbSQLite ? "SQLite" : "PostgreSQL";
    testsupport::TFixtureDatabase fix(backend);
    if (!fix.Available()) {
        std::printf("%-10s  not available: %s\n", name, qPrintable(fix.Problem()));
        return;
    }
    GenerateBenchDomain(fix.Db());
    BenchTrayWorkload(fix.Db());
    // The trays shown, tray 1 first.
    QString settings = QString::fromLatin1(DefaultUserSettingString);
    // Positions count from 0, so these are the 10th and 42nd characters; the default string must
    // be at least that long.
    settings[9] = u'O';
    settings[41] = u'1';
    fix.Db().ExecuteSQLStatement(QStringLiteral("UPDATE GEBRUIKER SET INSTELLING = :s WHERE GEBRUIKERID = %1")
                                     .arg(testsupport::fixture::Medewerker),
                                 {{QStringLiteral("s"), settings}});
    // The program opens the database itself through the ini file, so the data must be committed
    // before it starts.
    fix.Db().CommitRetaining();

    QTemporaryDir dir;
    QString ini;
    if (backend == dbSQLite)
        ini = QStringLiteral("filename=%1\n").arg(fix.Test().Location());
    else {
        // The server needs its address, port and user; the fixture's location goes in as the SID,
        // where SQLite uses it as the file name.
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
    // Closed before the start, so that the whole text is on disk when the program reads it.
    f.close();
    // The ini file and both folders lie in the temporary directory. The program does not look at
    // this benchmark's own arguments, and it keeps the user interaction that main has set.
    TStartOptions o;
    o.IniFile = f.fileName();
    o.ProgramDir = dir.path();
    o.AppDataDir = dir.filePath(QStringLiteral("appdata"));
    o.UseProgramArguments = false;
    o.InstallUserInteraction = false;
    o.ProcesEigenaar = QStringLiteral("medewerker");
    // Must be registered before the start, which does not return until the login dialog is
    // answered. The fields are found by object name, so renaming one in the dialog breaks this.
    testsupport::OnNextModal([](QWidget& d) {
        d.findChild<QComboBox*>(QStringLiteral("txtNaam"))->setCurrentText(QStringLiteral("medewerker"));
        d.findChild<QLineEdit*>(QStringLiteral("txtWachtwoord"))->setText(QStringLiteral("welkom01"));
        d.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    std::unique_ptr<TfrmMain> main = StartJovikOra(o);
    // A window that is already closing means that the start did not succeed, and there is nothing
    // to measure.
    if (main->Closing()) {
        std::printf("%-10s  start failed\n", name);
        return;
    }
    auto* lijst = main->findChild<QTreeWidget*>(QStringLiteral("lstvBak"));
    // The product filter on the workload's product types 1 to 3.
    TCurrentProduktTypes types;
    for (int t : {1, 2, 3})
        types.Include(static_cast<TCurrentProduktType>(t));
    main->modDataParent().SetCurrentProduktType(types);
    main->modData().SetCurrentProduktType(types);
    std::printf("%s (median of 5 runs; rows in the list)\n", name);
    // Switches the three data modules together, so that they agree on which processes to show. The
    // casts to their common base let them share one list.
    const auto showAll = [&](bool on) {
        for (TmodInstance* m : {static_cast<TmodInstance*>(&main->modInstance()),
                                static_cast<TmodInstance*>(&main->modDataParent()),
                                static_cast<TmodInstance*>(&main->modData())})
            m->SetShowAllBedrijven(on);
    };
    for (bool alle : {false, true}) {
        showAll(alle);
        std::printf(" %s\n", alle ? "show all" : "own processes");
        for (int tray : {1, 2, 3, 4, 5, 6, 7, 8, 12, 9, 10, 11}) {
            QToolButton* b = main->BakButton(tray);
            // A click runs its handler before it returns, so the time includes filling the list.
            const double ms = Median([&] { b->click(); });
            std::printf("  tray %-2d %-22s %8.1f ms %7d rows\n", tray, qPrintable(b->text()), ms,
                        lijst->topLevelItemCount());
        }
        // Timed on its own to show which part of a tray click goes to the icons.
        std::printf("  %-30s %8.1f ms\n", "tray icons alone", Median([&] { main->UpdateBakIcons(); }));
        for (int code : {991, 992, 993, 994}) {
            const double ms = Median([&] { main->FillList(code); });
            std::printf("  list %d %-22s %8.1f ms %7d rows\n", code, "", ms, lijst->topLevelItemCount());
        }
    }
    // Back to the user's own processes, so that the sorted figure compares with the first one for
    // tray 1.
    showAll(false);
    main->BakButton(1)->click();
    // The sort is chosen once, outside the timing; the clicks that follow refill the tray with it
    // in force.
    main->lstvBakColumnClick(10); // "Melding"
    const double sorted = Median([&] { main->BakButton(1)->click(); });
    std::printf("  tray 1 sorted by \"Melding\"         %8.1f ms %7d rows\n", sorted,
                lijst->topLevelItemCount());
    main->close();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Closing the first backend's window must not end the application, because the second
    // measurement still has to run.
    QApplication::setQuitOnLastWindowClosed(false);
    SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
    Measure(dbSQLite);
    Measure(dbPostgreSQL);
    return 0;
}
