// Prints how long the update tool takes to install a package of 10,000 script lines with its
// window showing the progress, and how long the 4.8 POST migration ("Velmark") takes over
// 50,000 event cases, on SQLite and, when the test server's address is set, on PostgreSQL.
#include "common/UserInteraction.h"
#include "common/uLog.h"
#include "tests/support/TestFixture.h"
#include "tools/update/window/uMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>

namespace {

const int Lines = 10000;
const int Cases = 50000;

// Gives the text of the ini file through which the update tool reaches the fixture database.
// SQLite needs only the file name; on PostgreSQL the location of the test database is filled in as
// SID, next to the server's host, port and user.
QString IniText(testsupport::TFixtureDatabase& fixture, TDbBackend backend)
{
    if (backend == dbSQLite)
        return QStringLiteral("connectiontype=client\nfilename=%1\n").arg(fixture.Test().Location());
    const testsupport::PgServer server = testsupport::TestPgServer();
    return QStringLiteral("connectiontype=netdirect\nipadres=%1\nippoort=%2\nSID=%3\nbeh_username=%4\n")
        .arg(server.Host)
        .arg(server.Port)
        .arg(fixture.Test().Location(), server.User);
}

// Makes the missing folders first, so a caller can name a file in a folder that does not exist
// yet, such as pakket/update.sql.
void Write(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    testsupport::WriteFileBytes(path, text.toUtf8());
}

// Measures three things in a row on one fixture database: the package through the window, the same
// package through the worker alone, and the POST migration. The order counts, because the second
// part first undoes what the first one installed.
void Measure(TDbBackend backend)
{
    const char* name = backend == dbSQLite ? "SQLite" : "PostgreSQL";
    testsupport::TFixtureDatabase fixture(backend);
    if (!fixture.Available()) {
        std::printf("%-10s  not available: %s\n", name, qPrintable(fixture.Problem()));
        return;
    }
    TYolDatabase& db = fixture.Db();
    // Both paths end in a slash because file names are pasted straight behind them.
    const QString program = fixture.Test().TempPath() + QStringLiteral("/programma/");
    const QString models = fixture.Test().TempPath() + QStringLiteral("/modellen/");
    // No file is written to this folder, so it has to be made here.
    QDir().mkpath(models);
    Write(program + QStringLiteral("Jovik_ora"), QStringLiteral("hoofdprogramma"));
    Write(program + QStringLiteral("jovik_ora.ini"), IniText(fixture, backend));
    // Points setting 104 of area 1 to the models folder just made. The path is bound as a
    // parameter and so needs no quoting.
    db.ExecuteSQLStatement(
        QStringLiteral("UPDATE GEBIEDINST SET WAARDE = :map WHERE INSTELLINGNR = 104 AND GEBIEDNR = 1"),
        {{QStringLiteral("map"), models}});
    // The version has to equal the oldversion of the package written below, which goes from 4.8 to
    // 4.9.
    db.ExecuteSQLStatement(QStringLiteral("UPDATE JOVERSIE SET VERSIENUMMER = '4.8'"));
    db.CommitRetaining();

    QString script;
    for (int i = 0; i < Lines; ++i)
        script +=
            QStringLiteral("insert into STEP (STEPID, CODE, DESCRIPTION, WORKFLOW) values (%1, 'stap_%1', "
                           "'Stap %1; van de workflow', 'wf');\n")
                .arg(1000 + i);
    Write(program + QStringLiteral("pakket/update.sql"), script);
    // The script is named without a path; it lies next to this ini file in the package folder.
    Write(program + QStringLiteral("pakket/update_ora.ini"),
          QStringLiteral(
              "beschrijving=Bench\noldversion=4.8\nnewversion=4.9\nminversion=1.0\nscript=update.sql\n"));

    TUpdateModules modules;
    // The modules get their ini file and program folder before the window and the worker are built
    // on them.
    modules.Database.SetIniFileName(program + QStringLiteral("jovik_ora.ini"));
    modules.Updates.SetProgramDir(program);
    {
        TfrmMain form(modules);
        form.show();
        auto* list = form.findChild<QListWidget*>(QStringLiteral("lbxUpdates"));
        list->setCurrentRow(0);
        // The spy is connected before the click, so that it is listening from the start of the
        // run.
        QSignalSpy finished(&form, &TfrmMain::RunFinished);
        // Ends the transaction that the bench connection may still have open, so that it does not
        // stand in the way of the update.
        db.RollbackRetaining();
        QElapsedTimer timer;
        timer.start();
        form.findChild<QPushButton*>(QStringLiteral("cmdUpdate"))->click();
        // Waiting runs the event loop, which lets the window go on showing its progress. It
        // returns at the next RunFinished or after 600,000 ms, so a run that never reports back
        // does not hang the bench.
        finished.wait(600000);
        const double ms = timer.nsecsElapsed() / 1e6;
        // Counted after the time is taken. The script has ids 1000 to 10999, so the printed number
        // shows whether all 10,000 lines arrived.
        const int steps = db.GetInteger(QStringLiteral("SELECT count(*) FROM STEP WHERE STEPID >= 1000"), -1);
        db.RollbackRetaining();
        std::printf("%-10s  package of %d script lines through the window  %.0f ms  (%d rows)\n", name, Lines,
                    ms, steps);
        Log().Flush();
        Log().SetLogToFile(false);
    }

    // The same package again without a window: the worker's own share.
    {
        // Takes the database back to before the package: without the delete the same ids would be
        // inserted twice, and the version must be 4.8 again. The commit makes this visible to
        // other connections.
        db.ExecuteSQLStatement(QStringLiteral("DELETE FROM STEP WHERE STEPID >= 1000"));
        db.ExecuteSQLStatement(QStringLiteral("UPDATE JOVERSIE SET VERSIENUMMER = '4.8'"));
        db.CommitRetaining();
        QStringList list;
        modules.Updates.MaakLijst(list, true);
        TThreadUpdate thread(modules, utUpdate);
        thread.SetVersions(QStringLiteral("4.9"), QStringLiteral("4.9.0.0"));
        thread.SetUpdateIndex(0);
        QElapsedTimer timer;
        timer.start();
        // Execute is called directly, so the work is done on this thread and not on one of its
        // own. The difference from the first figure is what the window adds.
        const bool ok = thread.Execute();
        std::printf("%-10s  the same package without the window            %.0f ms  (%s)\n", name,
                    timer.nsecsElapsed() / 1e6, ok ? "ok" : "failed");
        Log().Flush();
    }

    // 50,000 event cases, each of its own subject, with an event date.
    const QString fill =
        backend == dbSQLite
            ? QStringLiteral("WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < %1) ")
            : QString();
    // SQLite counts with the recursive g in front of the insert, PostgreSQL with generate_series
    // behind it. Either way %1 occurs once in the joined text, so the same arg(Cases) fits both.
    const QString from =
        backend == dbSQLite ? QStringLiteral(" FROM g") : QStringLiteral(" FROM generate_series(1, %1) n");
    const QString now = backend == dbSQLite ? QStringLiteral("'2024-05-01 00:00:00'")
                                            : QStringLiteral("timestamp '2024-05-01 00:00:00'");
    // The subject, its case and its event all get the number n + 1000, which ties them together
    // one to one: n = 1 gives 1001 in the three tables, n = 50000 gives 51000. Subjects go in
    // first because the cases refer to them, and the events refer to the cases.
    db.ExecuteSQLStatement(
        (fill + QStringLiteral("INSERT INTO SUBJECT (SUBJECTID) SELECT n + 1000") + from).arg(Cases));
    // The first arg fills %1 with the number of rows, the second fills %2 with the date, already
    // written as a literal for the backend.
    db.ExecuteSQLStatement((fill +
                            QStringLiteral("INSERT INTO ZAAK (ZAAKID, SUBJECTNR, PRODUKTTYPENR, AANVRAAGDD) "
                                           "SELECT n + 1000, n + 1000, 22, %2") +
                            from)
                               .arg(Cases)
                               .arg(now));
    db.ExecuteSQLStatement((fill +
                            QStringLiteral("INSERT INTO EVENEMENT (EVENEMENTID, ZAAKNR, STARTDD) SELECT n + "
                                           "1000, n + 1000, %2") +
                            from)
                               .arg(Cases)
                               .arg(now));
    db.CommitRetaining();
    // Opening the database and choosing the special ini stay outside the timer. The measured part
    // runs from the start of the transaction up to and including its commit.
    modules.Database.Open();
    modules.Database.SetSpecialIni(QStringLiteral("Velmark"));
    QElapsedTimer timer;
    timer.start();
    modules.Database.StartTransaction();
    modules.Data.VoerYol48DingenDoorPost();
    modules.Database.Commit();
    const double ms = timer.nsecsElapsed() / 1e6;
    modules.Database.Close();
    // Read through the bench's own connection after the commit, so it counts only what the
    // migration really stored, plus any subject that had a date before.
    const int filled =
        db.GetInteger(QStringLiteral("SELECT count(*) FROM SUBJECT WHERE MISCDD IS NOT NULL"), -1);
    std::printf("%-10s  4.8 POST over %d cases  %.0f ms  (%d subjects filled)\n", name, Cases, ms, filled);
}

} // namespace

int main(int argc, char** argv)
{
    // Only a default: a platform set in the environment wins, for instance to watch the window. It
    // has to be in place before the application object is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Kept here as well, because the messages collected during both backends are printed at the
    // end; nobody is there to see a dialog.
    auto ui = std::make_shared<THeadlessUserInteraction>();
    SetUserInteraction(ui);
    Measure(dbSQLite);
    Measure(dbPostgreSQL);
    if (!ui->Messages().isEmpty())
        std::printf("messages: %s\n", qPrintable(ui->Messages().join(QStringLiteral(" | "))));
    SetUserInteraction(nullptr);
    return 0;
}
