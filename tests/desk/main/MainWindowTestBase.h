// The base of the main window's screen tests: the main program started in-process on the
// fixture (both backends, a fixed clock), logged in as the fixture's normal user with the
// trays shown, and helpers that add subjects with a process and a state to the fixture.
#pragma once

#include "common/Clock.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "desk/main/fmMain.h"
#include "domain/dmData.h"
#include "tests/support/ScreenSupport.h"
#include "tests/support/TestFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

// Runs the whole program in-process on a fixture database, so that tests can look at the subject
// list as a user sees it. SetUp fixes the starting data, the clock and the user's settings; a test
// then adds subjects with AddSubject, calls Start, and reads or clicks rows through Lijst, Namen,
// Rij and ClickRow. Those helpers search inside main, so they need Start first. Two connections
// are in play: Exec and Int use the fixture's, while SetInstellingLive uses the program's own.
// TearDown releases the window, the connection and the database in that order and resets the
// globals.
class MainWindowTest : public ::testing::TestWithParam<TDbBackend> {
protected:
    // Whole days plus a fraction of a day: 0.4375 × 24 = 10.5 hours, hence 10:30.
    static constexpr TDateTime FixedNow = 45384.4375; // 2 April 2024 10:30

    void SetUp() override
    {
        fx = std::make_unique<testsupport::TFixtureDatabase>(GetParam());
        // FAIL and GTEST_SKIP both leave SetUp at once, so nothing below runs without a database.
        // TearDown still follows, with main empty.
        if (!fx->Available()) {
            if (fx->Required())
                FAIL() << fx->Problem().toStdString();
            GTEST_SKIP() << fx->Problem().toStdString();
        }
        // The constant is typed in by hand; this check stops the test if it ever drifts from what
        // EncodeDateTime makes of the same moment.
        ASSERT_DOUBLE_EQ(FixedNow, EncodeDateTime(2024, 4, 2, 10, 30, 0, 0));
        // Keeps Qt from quitting the application when a test's last window closes.
        QApplication::setQuitOnLastWindowClosed(false);
        headless = std::make_shared<THeadlessUserInteraction>();
        SetUserInteraction(headless);
        SetClock(std::make_shared<TFixedClock>(FixedNow));
        // Existing companies start at 0, the same value AddSubject gives new ones, so old and new
        // rows begin alike.
        Exec(QStringLiteral("UPDATE BEDRIJF SET HERCONTROLE = 0"));
        Exec(QStringLiteral("UPDATE PROCES SET LOCKED_BY = -1"));
        // The trays shown, tray 1 first, every filter on.
        QString settings = QString::fromLatin1(DefaultUserSettingString);
        // Positions count from zero: the first six characters are swapped for six others, so the
        // length stays the same and the indexes 9 and 41 below keep their meaning. The default
        // string must have at least 42 characters.
        settings.replace(0, 6, QStringLiteral("636363"));
        settings[9] = u'O';
        settings[41] = u'1';
        // Written before Start, so the settings are already in the database when this user logs
        // in.
        SetUserSettings(testsupport::fixture::Medewerker, settings);
    }
    void TearDown() override
    {
        // The window is destroyed while its connection is still open, and the connection is closed
        // before fx drops the database behind it.
        main.reset();
        if (YolDatabase().Connected())
            YolDatabase().DisConnect();
        Log().SetLogTypes({});
        SetClock(nullptr);
        // Swaps in a fresh handler, so messages of a later test do not land in this test's
        // recorder.
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
        fx.reset();
    }

    // Always the fixture's connection, also while the program runs, and committed at once so that
    // the program's connection can see the change.
    void Exec(const QString& Sql, const TSqlParams& Params = {})
    {
        fx->Db().ExecuteSQLStatement(Sql, Params);
        fx->Db().CommitRetaining();
    }
    int Int(const QString& Sql, const TSqlParams& Params = {})
    {
        fx->Db().Refresh();
        // -999 is passed along as a value that ordinary ids and counts do not take.
        return fx->Db().GetInteger(Sql, Params, -999);
    }
    void SetInstelling(const QString& Naam, const QString& Waarde)
    {
        // Changes the setting in every area, as there is no condition on GEBIEDNR.
        Exec(QStringLiteral("UPDATE GEBIEDINST SET WAARDE = :w WHERE INSTELLINGNR = "
                            "(SELECT INSTELLINGID FROM INSTELLING WHERE NAAM = :n)"),
             {{QStringLiteral("w"), Waarde}, {QStringLiteral("n"), Naam}});
    }
    // A setting changed while the program runs, on its own connection.
    void SetInstellingLive(const QString& Naam, const QString& Waarde)
    {
        // Goes through the program's connection, so Start must have run; before that,
        // SetInstelling is the one to use.
        YolDatabase().ExecuteSQLStatement(
            QStringLiteral("UPDATE GEBIEDINST SET WAARDE = :w WHERE INSTELLINGNR = "
                           "(SELECT INSTELLINGID FROM INSTELLING WHERE NAAM = :n)"),
            {{QStringLiteral("w"), Waarde}, {QStringLiteral("n"), Naam}});
        YolDatabase().CommitRetaining();
    }
    void SetUserSettings(int Gebruiker, const QString& Settings)
    {
        Exec(QStringLiteral("UPDATE GEBRUIKER SET INSTELLING = :s WHERE GEBRUIKERID = :id"),
             {{QStringLiteral("s"), Settings}, {QStringLiteral("id"), Gebruiker}});
    }

    // Describes one row set for AddSubject. The defaults give a company with a running process on
    // tray 1 and no deadlines, so a test fills in only what it is about.
    struct TNieuwSubject {
        QString Naam;
        int Gebruiker = testsupport::fixture::Medewerker;
        int Edge = testsupport::fixture::EdgeBesluiten; // tray 1
        TDateTime StateDeadline = 0;                    // 0: none
        TDateTime Stap = 0;                             // DDDEADLINESTEP, 0: NULL
        TDateTime Eind = 0;                             // DDDEADLINEEND, 0: NULL
        int ProduktType = 1;
        QString Soort = QStringLiteral("horeca");
        // A QVariant rather than an int, so that a test can also pass a null value.
        QVariant Type = 1; // SUBJECTTYPENR
        QString Straat;
        QString Telefoon;
        QString Contact;
        QString Melding;
        // True overrules Soort: the subject is stored as "persoon" and gets a SUBPERSOON row
        // instead of a BEDRIJF row.
        bool Persoon = false;
    };
    static QVariant When(TDateTime Value)
    {
        // Zero and below give a null that still carries the date-time type, so the column becomes
        // NULL instead of the zero date.
        return Value > 0 ? QVariant(DateTimeToQDateTime(Value)) : QVariant(QMetaType::fromType<QDateTime>());
    }
    // A subject (company or person) with one process and its state; answers the subject id.
    int AddSubject(const TNieuwSubject& S)
    {
        TYolDatabase& db = fx->Db();
        // The id is fetched before the insert because the company or person, the process and the
        // state all refer to it.
        const int id = db.GetAnyID(QStringLiteral("GEN_SUBJECTID"));
        // Texts and dates are bound as parameters, so a name with a quote in it works. Values
        // needed in two columns are bound under two names, such as naam and naam2.
        Exec(
            QStringLiteral(
                "INSERT INTO SUBJECT (SUBJECTID, NAAM, ORG_NAAM, STRAAT, PLAATS, TELEFOONNUMMER, "
                "ORG_TELEFOON, CONTACTPERSOON, ORG_CONTACTPERSOON, EIGENAAR, DELETED, ROLGELIJK, GEBIEDNR, "
                "ISINAANVRAAG, SUBJECTSOORT, ORG_SUBJECTSOORT, SUBJECTTYPENR, DDDEADLINESTEP, DDDEADLINEEND, "
                "MELDING) VALUES (:id, :naam, :naam2, :straat, 'Jovik', :tel, :tel2, :contact, :contact2, "
                "'Medewerker', 0, 1, 1, 0, :soort, :soort2, :type, :stap, :eind, :melding)"),
            {{QStringLiteral("id"), id},
             {QStringLiteral("naam"), S.Naam},
             {QStringLiteral("naam2"), S.Naam},
             {QStringLiteral("straat"), S.Straat},
             {QStringLiteral("tel"), S.Telefoon},
             {QStringLiteral("tel2"), S.Telefoon},
             {QStringLiteral("contact"), S.Contact},
             {QStringLiteral("contact2"), S.Contact},
             {QStringLiteral("soort"), S.Persoon ? QStringLiteral("persoon") : S.Soort},
             {QStringLiteral("soort2"), S.Persoon ? QStringLiteral("persoon") : S.Soort},
             {QStringLiteral("type"), S.Type},
             {QStringLiteral("stap"), When(S.Stap)},
             {QStringLiteral("eind"), When(S.Eind)},
             {QStringLiteral("melding"), S.Melding}});
        // Each subject gets exactly one detail row, with Naam as company name or as surname.
        if (S.Persoon)
            Exec(QStringLiteral(
                     "INSERT INTO SUBPERSOON (SUBPERSOONID, SUBJECTNR, ACHTERNAAM) VALUES (%1, %2, :n)")
                     .arg(db.GetAnyID(QStringLiteral("GEN_SUBPERSOONID")))
                     .arg(id),
                 {{QStringLiteral("n"), S.Naam}});
        else
            Exec(QStringLiteral(
                     "INSERT INTO BEDRIJF (BEDRIJFID, SUBJECTNR, NAAM, HERCONTROLE) VALUES (%1, %2, :n, 0)")
                     .arg(db.GetAnyID(QStringLiteral("GEN_BEDRIJFID")))
                     .arg(id),
                 {{QStringLiteral("n"), S.Naam}});
        const int proces = db.GetAnyID(QStringLiteral("GEN_PROCESID"));
        // Stored with LOCKED_BY -1, the value SetUp gives the existing processes.
        Exec(QStringLiteral("INSERT INTO PROCES (PROCESID, SUBJECTNR, PRODUKTTYPENR, GROEPNR, GEBRUIKERNR, "
                            "LOCKED_BY) VALUES (%1, %2, %3, 0, %4, -1)")
                 .arg(proces)
                 .arg(id)
                 .arg(S.ProduktType)
                 .arg(S.Gebruiker));
        // PROCESNR takes the process id and ENTITY the subject id. For state 90, edge 5, process
        // 70 and subject 500 the values read (90, 5, 70, 500, :d); arg leaves :d alone, and it is
        // bound afterwards.
        Exec(QStringLiteral(
                 "INSERT INTO STATE (STATEID, EDGENR, PROCESNR, ENTITY, DEADLINE) VALUES (%1, %2, %3, "
                 "%4, :d)")
                 .arg(db.GetAnyID(QStringLiteral("GEN_STATEID")))
                 .arg(S.Edge)
                 .arg(proces)
                 .arg(id),
             {{QStringLiteral("d"), When(S.StateDeadline)}});
        return id;
    }

    // Separate from Start, so that a test can adjust the options and pass them to
    // Start(TStartOptions).
    TStartOptions Options()
    {
        TStartOptions o;
        QString ini;
        if (GetParam() == dbSQLite)
            ini = QStringLiteral("filename=%1\n").arg(fx->Test().Location());
        else {
            const testsupport::PgServer pg = testsupport::TestPgServer();
            ini = QStringLiteral("connectiontype=netdirect\nipadres=%1\nippoort=%2\nSID=%3\nusername=%4\n")
                      .arg(pg.Host)
                      .arg(pg.Port)
                      .arg(fx->Test().Location(), pg.User);
        }
        QFile f(dir.filePath(QStringLiteral("jovik_ora.ini")));
        // The ASSERT macros need a function returning void, so a plain if stands here. The file is
        // closed on return, before the program gets its path.
        if (f.open(QIODevice::WriteOnly))
            f.write(ini.toUtf8());
        o.IniFile = dir.filePath(QStringLiteral("jovik_ora.ini"));
        o.ProgramDir = dir.path();
        o.AppDataDir = dir.filePath(QStringLiteral("appdata"));
        o.UseProgramArguments = false;
        // Leaves the handler from SetUp in place, so that headless keeps collecting the messages.
        o.InstallUserInteraction = false;
        o.ProcesEigenaar = QStringLiteral("medewerker");
        return o;
    }
    // Starts the program and logs in as Medewerker.
    void Start(TStartOptions O)
    {
        // Must come before StartJovikOra: the login dialog holds up that call until this callback
        // has filled it in and clicked OK.
        testsupport::OnNextModal([](QWidget& d) {
            testsupport::Child<QComboBox>(d, QStringLiteral("txtNaam"))
                ->setCurrentText(QStringLiteral("medewerker"));
            testsupport::Child<QLineEdit>(d, QStringLiteral("txtWachtwoord"))
                ->setText(QStringLiteral("welkom01"));
            QTest::mouseClick(testsupport::Child<QPushButton>(d, QStringLiteral("cmdOK")), Qt::LeftButton);
        });
        main = StartJovikOra(std::move(O));
        ASSERT_FALSE(main->Closing()) << headless->Messages().join(u'\n').toStdString();
        // Messages from the start are dropped only after the check above, which prints them when
        // the login failed.
        headless->ClearMessages();
    }
    void Start() { Start(Options()); }

    QTreeWidget& Lijst() { return *testsupport::Child<QTreeWidget>(*main, QStringLiteral("lstvBak")); }
    // The names of the list's rows, top to bottom.
    QStringList Namen()
    {
        QStringList names;
        for (int i = 0; i < Lijst().topLevelItemCount(); ++i)
            names << Lijst().topLevelItem(i)->text(0);
        return names;
    }
    QTreeWidgetItem* Rij(const QString& Naam)
    {
        // With equal names the topmost row wins; without a match the result is nullptr, to be
        // checked before ClickRow.
        for (int i = 0; i < Lijst().topLevelItemCount(); ++i)
            if (Lijst().topLevelItem(i)->text(0) == Naam)
                return Lijst().topLevelItem(i);
        return nullptr;
    }
    // A user's click on a row: on the view's viewport, at the row's rectangle.
    void ClickRow(QTreeWidgetItem* Row, bool Double = false)
    {
        QTreeWidget& l = Lijst();
        // Scrolling comes first, because visualItemRect gives viewport coordinates that change
        // with the scroll position.
        l.scrollToItem(Row);
        const QPoint at = l.visualItemRect(Row).center();
        QTest::mouseClick(l.viewport(), Qt::LeftButton, {}, at);
        // The double click follows the plain click and does not replace it, so the row is already
        // clicked once when it arrives.
        if (Double)
            QTest::mouseDClick(l.viewport(), Qt::LeftButton, {}, at);
    }
    // The label's text as shown, not a number.
    QString Count() { return testsupport::Child<QLabel>(*main, QStringLiteral("pnlCount"))->text(); }
    QAction* Act(const char* Name) { return testsupport::Child<QAction>(*main, QString::fromLatin1(Name)); }
    QStringList Messages() const { return headless->Messages(); }
    // Both data modules of the window, as the main window sets them.
    void ShowAll(bool On)
    {
        // The casts give the three objects one common pointer type, which the braced list needs.
        // All three get the same value, so they cannot disagree on which companies to show.
        for (TmodInstance* m : {static_cast<TmodInstance*>(&main->modInstance()),
                                static_cast<TmodInstance*>(&main->modDataParent()),
                                static_cast<TmodInstance*>(&main->modData())})
            m->SetShowAllBedrijven(On);
    }

    std::unique_ptr<testsupport::TFixtureDatabase> fx;
    QTemporaryDir dir;
    std::shared_ptr<THeadlessUserInteraction> headless;
    std::unique_ptr<TfrmMain> main;
};
