// The update tool's tests: a fixture database at an old version with the engine's modules on
// it, a program folder with a package the test writes, and a dump of the whole database to
// see that a refused or failed update changed nothing.
#pragma once

#include "common/UserInteraction.h"
#include "common/uPasswordHash.h"
#include "tests/support/TestFixture.h"
#include "tools/update/uThreadUpdate.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

namespace updatetest {

using namespace testsupport;

// Every table with its columns and rows (sorted), as text.
inline QString DumpDatabase(TOraBaseDatabase& db)
{
    QStringList tables;
    {
        // The block releases this query before the queries per table are opened.
        TQueryHandle q = db.OpenQuery(QStringLiteral("SELECT TABLE_NAME FROM USER_TABLES"));
        for (; !q->Eof(); q->Next())
            tables << q->Value(0).toString().toUpper();
    }
    // The queries ask for no order, so tables, columns and rows are sorted here. Without that, two
    // dumps of the same data could differ.
    tables.sort();
    QString dump;
    for (const QString& table : tables) {
        QStringList columns;
        {
            // Names are put in capitals here and above, so that the dump does not depend on how a
            // backend spells them.
            TQueryHandle q =
                db.OpenQuery(QStringLiteral("SELECT COLUMN_NAME FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = :t"),
                             {{QStringLiteral("t"), table}});
            for (; !q->Eof(); q->Next())
                columns << q->Value(0).toString().toUpper();
        }
        columns.sort();
        QStringList rows;
        TQueryHandle q = db.OpenQuery(QStringLiteral("SELECT * FROM %1").arg(table));
        for (; !q->Eof(); q->Next()) {
            QStringList values;
            // NULL gets a text of its own, so that a change from NULL to an empty text shows up as
            // a difference.
            for (int c = 0; c < q->FieldCount(); ++c)
                values << (q->Value(c).isNull() ? QStringLiteral("<null>") : q->Value(c).toString());
            rows << values.join(u'|');
        }
        rows.sort();
        // A table T with columns A and B and one row gives "T(A,B)", then "1|<null>". The header
        // is sorted while the values keep the order of SELECT *, so read the header as the set of
        // columns and not as headings for the values.
        dump += table + u'(' + columns.join(u',') + QStringLiteral(")\n") + rows.join(u'\n') + u'\n';
    }
    return dump;
}

// Names, sizes and contents of every file below a folder.
inline QString DumpFolder(const QString& folder)
{
    QStringList lines;
    // Hidden and system entries are included, so that a left-over temporary file or a broken link
    // is seen. Links to folders are listed but not followed.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // A line is the relative path followed by the contents, or by "<map>" for a folder, so
        // empty folders count too.
        lines << QDir(folder).relativeFilePath(path) + u' ' +
                     (info.isDir() ? QStringLiteral("<map>") : QString::fromUtf8(ReadFileBytes(path)));
    }
    lines.sort();
    return lines.join(u'\n');
}

// Creates the missing folders of the path. The ASSERT needs a void function and leaves only this
// one: on a failed write the test is marked as failed but its body goes on.
inline void WriteText(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(WriteFileBytes(path, text.toUtf8())) << path.toStdString();
}

// A fixture database, a program folder "programma/" with jovik_ora.ini, Jovik_ora and the
// model folder "modellen/" (setting 104), and the engine's modules on them.
class UpdateFixture : public ::testing::TestWithParam<TDbBackend> {
protected:
    // Without a usable database this stops early and FModules stays null. A test must therefore
    // begin with JOVIK_REQUIRE_FIXTURE before it touches the modules.
    void SetUp() override
    {
        FUi = std::make_shared<THeadlessUserInteraction>();
        FUi->SetLogSink([](const QString&) {});
        SetUserInteraction(FUi);
        FFixture = std::make_unique<TFixtureDatabase>(GetParam());
        if (!FFixture->Available())
            return;
        // Both folders keep their closing slash, because the tests append file names directly.
        FProgram = FFixture->Test().TempPath() + QStringLiteral("/programma/");
        FModels = FFixture->Test().TempPath() + QStringLiteral("/modellen/");
        QDir().mkpath(FProgram);
        QDir().mkpath(FModels);
        WriteText(FProgram + QStringLiteral("Jovik_ora"), QStringLiteral("oud hoofdprogramma"));
        WriteText(FProgram + QStringLiteral("jovik_ora.ini"), IniText());
        Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE GEBIEDINST SET WAARDE = :map WHERE INSTELLINGNR = 104 AND GEBIEDNR = 1"),
            {{QStringLiteral("map"), FModels}});
        // The engine opens its own connection from the ini, so the setting has to be committed
        // before it can see it.
        Db().CommitRetaining();
        FModules = std::make_unique<TUpdateModules>();
        FModules->Database.SetIniFileName(FProgram + QStringLiteral("jovik_ora.ini"));
        FModules->Updates.SetProgramDir(FProgram);
        // Text and number are appended together, so the same index in Lines and Numbers belongs to
        // one log call. The lambda holds this, so the modules must not outlive the fixture.
        const auto log = [this](TObject*, const QString& text, int number) {
            Lines << text;
            Numbers << number;
        };
        FModules->Database.SetOnLog(log);
        FModules->Data.SetOnLog(log);
        FModules->Updates.SetOnLog(log);
    }
    void TearDown() override
    {
        // The modules go first, while the database they are connected to and the user interaction
        // still exist.
        FModules.reset();
        SetUserInteraction(nullptr);
    }

    QString IniText() const
    {
        if (GetParam() == dbSQLite)
            return QStringLiteral("connectiontype=client\nfilename=%1\n").arg(FFixture->Test().Location());
        const PgServer server = TestPgServer();
        // The last arg call fills %3 and %4 in one pass, so a percent sign in the location is not
        // taken for a place marker.
        return QStringLiteral("connectiontype=netdirect\nipadres=%1\nippoort=%2\nSID=%3\nbeh_username=%4\n")
            .arg(server.Host)
            .arg(server.Port)
            .arg(FFixture->Test().Location(), server.User);
    }

    TYolDatabase& Db() { return FFixture->Db(); }

    // Commits, because the run reads the version over another connection.
    void SetVersion(const QString& version)
    {
        Db().ExecuteSQLStatement(QStringLiteral("UPDATE JOVERSIE SET VERSIENUMMER = :v"),
                                 {{QStringLiteral("v"), version}});
        Db().CommitRetaining();
    }

    // Writes a package folder below the program folder; the ini's lines as given.
    QString WritePackage(const QString& name, const QString& ini, const QString& script)
    {
        const QString folder = FProgram + name + u'/';
        WriteText(folder + QStringLiteral("update_ora.ini"), ini);
        WriteText(folder + QStringLiteral("update.sql"), script);
        return folder;
    }

    // The whole run on this thread, as the worker runs it; the progress lines collected.
    bool Run(int index, const QString& productVersion = QStringLiteral("4.9"))
    {
        QStringList list;
        // The index refers to the list made here, so packages must be on disk before Run is
        // called.
        FModules->Updates.MaakLijst(list, true);
        TThreadUpdate thread(*FModules, utUpdate);
        thread.SetVersions(productVersion, productVersion + QStringLiteral(".0.0"));
        thread.SetUpdateIndex(index);
        Progress.clear();
        Failure.clear();
        // Execute is called directly and no thread is started, so these lambdas run during the
        // call and their results are complete when it returns.
        QObject::connect(&thread, &TThreadUpdate::ProgressLine,
                         [this](const QString& t, int n) { Progress << qMakePair(t, n); });
        QObject::connect(&thread, &TThreadUpdate::RunFailed, [this](const QString& m) { Failure = m; });
        const bool ok = thread.Execute();
        return ok;
    }

    std::shared_ptr<THeadlessUserInteraction> FUi;
    std::unique_ptr<TFixtureDatabase> FFixture;
    std::unique_ptr<TUpdateModules> FModules;
    QString FProgram, FModels;
    QStringList Lines;
    QList<int> Numbers;
    QList<QPair<QString, int>> Progress;
    // Looks for the exact text of a progress line, whatever its number.
    bool InProgress(const QString& text) const
    {
        return std::any_of(Progress.begin(), Progress.end(), [&](const auto& p) { return p.first == text; });
    }
    QString Failure;
};

} // namespace updatetest

// Has to stand in the test body itself, because FAIL and GTEST_SKIP return from the function they
// are in. A missing backend fails the test when it is required and skips it otherwise.
#define JOVIK_REQUIRE_FIXTURE(fixture)                                                                       \
    do {                                                                                                     \
        if (!(fixture)->Available()) {                                                                       \
            if ((fixture)->Required())                                                                       \
                FAIL() << (fixture)->Problem().toStdString();                                                \
            GTEST_SKIP() << (fixture)->Problem().toStdString();                                              \
        }                                                                                                    \
    } while (0)
