// The main window started and logged in on the fixture, on both backends, with a fixed
// clock, a recording program starter and desktop opener, scripted input boxes, and rows of
// the subject list put there by the test itself.
#pragma once

#include "common/Clock.h"
#include "common/UserInteraction.h"
#include "common/controls/uActionUpdater.h"
#include "common/dmYOLIniFile.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "desk/admin/uInlog.h"
#include "desk/main/fmMain.h"
#include "domain/dmData.h"
#include "domain/dmDataParent.h"
#include "tests/support/ScreenSupport.h"
#include "tests/support/TestFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <deque>
#include <gtest/gtest.h>

namespace mainactions {

using namespace testsupport;

// Runs the real main window against a fixture database and records what its actions do to the
// outside world. SetUp prepares the data, the global clock and message handler, and an ini file;
// StartAs or one of its variants then starts the program. List, Act, Pass and SelectSubject read
// main, so they need that start first. A test scripts answers through Invoer, FormulierOk,
// OpFormulier and Kan, triggers an action, and reads the result from the recorders, the messages
// or the database. TearDown puts the globals back, because they outlive the test.
inline const TDateTime ActieNow = EncodeDateTime(2024, 4, 2, 10, 30, 0, 0);

// Programs and Arguments_ grow together, so Arguments_[i] belongs to Programs[i]. No process is
// started.
class TActieStarter : public TProgramStarter {
public:
    bool Start(const QString& Program, const QStringList& Arguments) override
    {
        Programs << Program;
        Arguments_ << Arguments;
        return true;
    }
    QStringList Programs;
    QList<QStringList> Arguments_;
};

class TActieOpener : public TDesktopOpener {
public:
    bool Open(const QUrl& Url) override
    {
        // The address is noted before the answer is given, so a refused one, with Kan false, is in
        // Opened as well.
        Opened << Url;
        return Kan;
    }
    QList<QUrl> Opened;
    bool Kan = true; // false: the desktop has no program for it
};

class MainActionsTest : public ::testing::TestWithParam<TDbBackend> {
protected:
    void SetUp() override
    {
        fx = std::make_unique<TFixtureDatabase>(GetParam());
        // An unavailable backend fails the test where it is required and skips it elsewhere. Both
        // macros return from SetUp, yet TearDown still runs, so it has to cope with an empty main.
        if (!fx->Available()) {
            if (fx->Required())
                FAIL() << fx->Problem().toStdString();
            GTEST_SKIP() << fx->Problem().toStdString();
        }
        // Qt would otherwise quit the application once its last window closes, while more tests
        // may follow in the same process.
        QApplication::setQuitOnLastWindowClosed(false);
        headless = std::make_shared<THeadlessUserInteraction>();
        SetUserInteraction(headless);
        SetClock(std::make_shared<TFixedClock>(ActieNow));
        starter = std::make_shared<TActieStarter>();
        opener = std::make_shared<TActieOpener>();
        Exec(QStringLiteral("UPDATE PROCES SET LOCKED_BY = -1"));
        // Debug mode switches the log on: it goes to the test's folder.
        SetInstelling(QStringLiteral("log_directory"), dir.path());
        const PgServer pg = GetParam() == dbSQLite ? PgServer{} : TestPgServer();
        // The SQLite run needs one line; the other run gets host, port, location and user. The
        // last arg call fills %3 and %4 in one pass, so a percent sign inside the location is not
        // taken for a placeholder.
        const QString ini =
            GetParam() == dbSQLite
                ? QStringLiteral("filename=%1\n").arg(fx->Test().Location())
                : QStringLiteral("connectiontype=netdirect\nipadres=%1\nippoort=%2\nSID=%3\nusername=%4\n")
                      .arg(pg.Host)
                      .arg(pg.Port)
                      .arg(fx->Test().Location(), pg.User);
        // f is local, so it is flushed and closed when SetUp returns, before StartAs hands its
        // path to the program.
        QFile f(dir.filePath(QStringLiteral("jovik_ora.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ini.toUtf8());
    }
    void TearDown() override
    {
        // The window goes first: its callbacks hold this and use members such as Invoer and
        // Formulieren, which must still exist. Then the program's connection closes, and fx
        // follows at the very end.
        main.reset();
        if (YolDatabase().Connected())
            YolDatabase().DisConnect();
        // The log is global and was pointed at dir, which disappears together with this object.
        Log().SetLogTypes({});
        Log().SetOnError(nullptr);
        SetClock(nullptr);
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
        fx.reset();
    }

    // Starts the main window and logs in; every form of a later subsystem is set to a
    // recorder that answers OK.
    void StartAs(const QString& Inlog, const QString& Wachtwoord)
    {
        // Registered before StartJovikOra, because the login dialog opens inside that call and
        // nothing after it runs until the dialog is answered.
        OnNextModal([Inlog, Wachtwoord](QWidget& d) {
            Child<QComboBox>(d, QStringLiteral("txtNaam"))->setCurrentText(Inlog);
            Child<QLineEdit>(d, QStringLiteral("txtWachtwoord"))->setText(Wachtwoord);
            QTest::mouseClick(Child<QPushButton>(d, QStringLiteral("cmdOK")), Qt::LeftButton);
        });
        TStartOptions o;
        o.IniFile = dir.filePath(QStringLiteral("jovik_ora.ini"));
        o.ProgramDir = dir.path();
        o.AppDataDir = dir.filePath(QStringLiteral("appdata"));
        o.UseProgramArguments = false;
        o.InstallUserInteraction = false;
        o.ProcesEigenaar = QStringLiteral("medewerker");
        o.Services.Starter = starter;
        // Read just once, here: a test that wants its own koppelingen or gba must set them before
        // StartAs. Left empty, the Services defaults stay.
        if (koppelingen)
            o.Services.Koppelingen = koppelingen;
        if (gba)
            o.Services.Gba = gba;
        main = StartJovikOra(std::move(o));
        ASSERT_FALSE(main->Closing()) << headless->Messages().join(u'\n').toStdString();
        main->SetDesktopOpener(opener);
        // The question is noted before the queue is checked, so an unanswered one counts too. With
        // Invoer holding only "A", the first question gets "A" and true, the second gets false and
        // leaves Value alone; Vragen then has two entries.
        main->SetInvoerVraag([this](const QString& Caption, const QString& Prompt, QString& Value) {
            Vragen << Caption + u'|' + Prompt;
            if (Invoer.empty())
                return false;
            Value = Invoer.front();
            Invoer.pop_front();
            return true;
        });
        // name is captured by value, since the loop's reference is gone when the form opens.
        // Contexten gets its copy before OpFormulier may change c, and FormulierOk is read at each
        // call, so a test can alter it after the start.
        for (const QString& name : ActiesMetFormulier())
            main->SetActieFormulier(name, [this, name](TActieContext& c) {
                Formulieren << name;
                Contexten.push_back(c);
                if (OpFormulier)
                    OpFormulier(name, c);
                return FormulierOk;
            });
        // Drops what the start itself reported, so HasMessage sees only messages from here on.
        headless->ClearMessages();
        Pass();
    }
    void StartAsBeheerder()
    {
        StartAs(QString::fromLatin1(fixture::BeheerderInlog),
                QString::fromLatin1(fixture::BeheerderWachtwoord));
    }
    void StartAsMedewerker()
    {
        StartAs(QString::fromLatin1(fixture::MedewerkerInlog),
                QString::fromLatin1(fixture::MedewerkerWachtwoord));
    }
    void StartAsInkijker()
    {
        StartAs(QString::fromLatin1(fixture::InkijkerInlog),
                QString::fromLatin1(fixture::InkijkerWachtwoord));
    }

    // The main window's connection once it runs, the fixture's before.
    TOraBaseDatabase& Db() { return main && YolDatabase().Connected() ? YolDatabase() : fx->Db(); }
    // Db() is asked anew at each call: the same helper writes over the fixture's connection before
    // the start and over the program's own after it.
    void Exec(const QString& Sql, const TSqlParams& Params = {})
    {
        Db().ExecuteSQLStatement(Sql, Params);
        Db().CommitRetaining();
    }
    int Count(const QString& Sql, const TSqlParams& Params = {})
    {
        Db().Refresh();
        return Db().GetInteger(Sql, Params, -1);
    }
    void SetInstelling(const QString& Naam, const QString& Waarde)
    {
        // Only area 1 changes. For an unknown name the subquery gives NULL, which equals nothing,
        // so no row is updated.
        Exec(QStringLiteral("UPDATE GEBIEDINST SET WAARDE = :w WHERE GEBIEDNR = 1 AND INSTELLINGNR = "
                            "(SELECT INSTELLINGID FROM INSTELLING WHERE NAAM = :n)"),
             {{QStringLiteral("w"), Waarde}, {QStringLiteral("n"), Naam}});
    }
    // One update pass, with the state read anew.
    void Pass()
    {
        // Events still queued are handled first, so that the update sees their effect.
        QCoreApplication::processEvents();
        main->ActionManager().UpdateNow();
    }
    QTreeWidget* List() const { return main->findChild<QTreeWidget*>(QStringLiteral("lstvBak")); }
    QAction* Act(const char* Name) const
    {
        auto* a = main->findChild<QAction*>(QString::fromLatin1(Name));
        // EXPECT records the failure but does not stop, so the caller still receives the null
        // pointer.
        EXPECT_TRUE(a) << Name;
        return a;
    }
    // Puts the subject's row in the list as the trays show it and selects it.
    void SelectSubject(int SubjectID, int ProcesID = -1, bool IsAanvraag = false)
    {
        Db().Refresh();
        auto* item = new QTreeWidgetItem(List());
        item->setText(0, Db().GetText(QStringLiteral("SELECT NAAM FROM SUBJECT WHERE SUBJECTID = :s"),
                                      {{QStringLiteral("s"), SubjectID}}));
        item->setText(5, QString::number(SubjectID));
        // Zero and negative process ids become an empty text: ProcesID 7 gives "7", the default -1
        // gives "".
        item->setText(6, ProcesID > 0 ? QString::number(ProcesID) : QString());
        item->setText(7, Db().GetText(QStringLiteral("SELECT SUBJECTSOORT FROM SUBJECT WHERE SUBJECTID = :s"),
                                      {{QStringLiteral("s"), SubjectID}}));
        item->setText(12, IsAanvraag ? QStringLiteral("1") : QStringLiteral("0"));
        // The current row and the selected row are separate things in Qt; both are set, whatever
        // selection mode the list has.
        List()->setCurrentItem(item);
        item->setSelected(true);
        Pass();
    }
    void ClearSelection()
    {
        // Deletes the rows themselves, so item pointers kept from before are no longer valid.
        List()->clear();
        Pass();
    }
    bool HasMessage(const QString& Part) const
    {
        for (const QString& m : headless->Messages())
            if (m.contains(Part))
                return true;
        return false;
    }
    QString MessagesText() const { return headless->Messages().join(u'\n'); }

    std::unique_ptr<TFixtureDatabase> fx;
    QTemporaryDir dir;
    std::shared_ptr<THeadlessUserInteraction> headless;
    std::shared_ptr<TActieStarter> starter;
    std::shared_ptr<TActieOpener> opener;
    std::unique_ptr<TfrmMain> main;
    // Answers for the input boxes, taken from the front; an empty queue acts as Cancel.
    std::deque<QString> Invoer;
    QStringList Vragen;
    QStringList Formulieren;
    std::vector<TActieContext> Contexten;
    // Optional hook that runs while a form is "open"; it gets the live context and may change it.
    std::function<void(const QString&, TActieContext&)> OpFormulier;
    bool FormulierOk = true; // what the forms answer
    std::shared_ptr<TKoppelingen> koppelingen;
    std::shared_ptr<TGbaKoppeling> gba;
};

} // namespace mainactions
