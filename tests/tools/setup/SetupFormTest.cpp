// The setup tool's window under offscreen, driven as an administrator drives it: the fields
// read from the connection file, the connection check on both backends with its buttons,
// "&OK" writing the file the programs read back, the schema action, the workflow script and
// the failures an administrator meets.
#include "common/UserInteraction.h"
#include "common/Win1252.h"
#include "common/dmYOLIniFile.h"
#include "common/uLog.h"
#include "database/uCreateSchema.h"
#include "tests/support/TestDatabase.h"
#include "tools/setup/uBeheerder.h"
#include "tools/setup/uMain.h"
#include "tools/update/dmDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Records every message with what the window looked like at that moment.
class TRecordingInteraction : public TUserInteraction {
public:
    // The text is stored before the hook runs, and the hook runs before the answer is given, so
    // OnMessage sees the window while its code still waits for the message. Yes is answered
    // wherever it is offered and OK otherwise, so a test never blocks on a message and every
    // yes/no question is accepted.
    TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        Texts << text;
        Types << type;
        if (OnMessage)
            OnMessage();
        if (buttons.Contains(mbYes))
            return mrYes;
        return mrOk;
    }
    // Texts and Types are filled together, one entry for each message. The tests clear only Texts
    // between steps, so an index matches in both lists only until the first clear.
    QStringList Texts;
    QList<TMsgDlgType> Types;
    // Optional, and called only when set. A hook that captures a test's local variables by
    // reference must be removed before those variables go away.
    std::function<void()> OnMessage;
};

// Gives each test its own temporary folder, which the window gets as its path, so that the
// connection file and the log land there. Messages go to a recorder instead of to dialogs, and the
// tests read them from FUi.
class SetupForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before a form is opened, so that messages shown while opening are recorded
        // too.
        FUi = std::make_shared<TRecordingInteraction>();
        SetUserInteraction(FUi);
    }
    void TearDown() override
    {
        // The window goes first, while the log and the recorder are still in place for anything
        // its destruction may write or show.
        FForm.reset();
        Log().Flush();
        // The folder of this test's log goes away with the test.
        Log().SetLogToFile(false);
        SetUserInteraction(nullptr);
    }

    // Each call builds a new window that reads the connection file afresh. The new one is made
    // before the old one is destroyed, and a reference from an earlier call is then no longer
    // valid; FForm is the current one.
    TfrmMain& Open()
    {
        FForm = std::make_unique<TfrmMain>(FDir.path());
        FForm->show();
        return *FForm;
    }
    // Finds a control by its object name, on whatever tab it stands. A control that is not found,
    // or has another type, is reported by name and returned as null.
    template <class T> T* Get(const char* name) const
    {
        T* w = FForm->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The click is handled before this returns, so a test can look at FUi and the fields on the
    // next line. If the button opens a modal dialog, this returns only after that dialog has
    // closed.
    void Click(const char* name) { QTest::mouseClick(Get<QPushButton>(name), Qt::LeftButton); }
    // Types key by key, so that validators and edit signals take part as they do for a person. An
    // empty text only clears the field.
    void Type(const char* name, const QString& text)
    {
        QLineEdit* edit = Get<QLineEdit>(name);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // Fills the fields for a test database as an administrator would.
    void FillFor(const TTestDatabase& test)
    {
        // The two buttons in this method walk through the tabs: this one goes to the settings and
        // "btnVerderControle" at the end goes on to the check, tab index 2.
        Click("btnStarten");
        if (test.Backend() == dbSQLite) {
            // The value of the connection type is used as the index in the box, so the items must
            // stand in the order of TSetupConnectionType. Location() is a file path for SQLite and
            // goes into the SID box as the database for PostgreSQL.
            Get<QComboBox>("cbxConnectieType")->setCurrentIndex(ctSQLite);
            Type("edtBestand", test.Location());
        } else {
            const PgServer server = TestPgServer();
            Get<QComboBox>("cbxConnectieType")->setCurrentIndex(ctDirect);
            Type("edtIPAdres", server.Host);
            Get<QSpinBox>("edtPoort")->setValue(server.Port);
            Get<QComboBox>("cbxSID")->setCurrentText(test.Location());
            Type("edtUserBeheer", server.User);
        }
        Type("edtPasswordStd", QStringLiteral("std-geheim"));
        Click("btnVerderControle");
    }
    // Must be the name the window itself uses, as tests both prepare this file before opening and
    // read it back after "OK".
    QString IniPath() const { return FDir.filePath(QStringLiteral("jovik_ora.ini")); }

    // Members are destroyed in reverse order, so the folder, declared first, outlives the recorder
    // and the window.
    QTemporaryDir FDir;
    std::shared_ptr<TRecordingInteraction> FUi;
    std::unique_ptr<TfrmMain> FForm;
};

TEST_F(SetupForm, FieldsWithoutFileAndFromFile)
{
    TfrmMain& form = Open();
    EXPECT_EQ(Get<QTabWidget>("pgcMain")->currentIndex(), 0);
    // The caption and the check name no server or library this system does not use.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Yol Setup"));
    EXPECT_EQ(Get<QPushButton>("btnControleerXML")->text(), QStringLiteral("Controleer XML mogelijkheden"));
    // Without a connection file these are the defaults; no connection type is chosen yet.
    const TSetupSettings none = form.Settings();
    EXPECT_EQ(none.ConnectionType, ctNone);
    EXPECT_EQ(none.UserName, QStringLiteral("vostra"));
    EXPECT_EQ(none.BehUserName, QStringLiteral("vostra"));
    EXPECT_EQ(none.Charset, QStringLiteral("AL32UTF8"));
    EXPECT_EQ(none.Poort, 0);

    // The first and third case both say "client": a filename makes it SQLite, a SID makes it a
    // service. "Client" and "client" also show that upper and lower case are treated alike.
    struct TCase {
        const char* Text;
        TSetupConnectionType Type;
    } cases[] = {
        {"connectiontype=Client\nSID=dienst\n", ctService},
        {"connectiontype=netdirect\nipadres=db.gemeente.nl\nippoort=5433\nSID=jovik\n", ctDirect},
        {"connectiontype=client\nfilename=/tmp/x.db\n", ctSQLite},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // Written before Open(), because a window shows the file as it was when it opened.
        ASSERT_TRUE(WriteFileBytes(IniPath(), c.Text));
        Open();
        EXPECT_EQ(FForm->Settings().ConnectionType, c.Type);
        // isHidden() looks at the field's own flag. isVisible() would also be false for a field
        // that belongs to the chosen type but stands on a tab that is not in front.
        EXPECT_EQ(!Get<QLineEdit>("edtBestand")->isHidden(), c.Type == ctSQLite);
        EXPECT_EQ(!Get<QLineEdit>("edtIPAdres")->isHidden(), c.Type == ctDirect);
    }
    // The window of the last case is still open, so this reads the filename of the third file.
    EXPECT_EQ(FForm->Settings().FileName, QStringLiteral("/tmp/x.db"));
}

TEST_F(SetupForm, SqliteCheckThenOkWritesTheFileTheProgramsRead)
{
    TTestDatabase test(dbSQLite);
    JOVIK_REQUIRE_DATABASE(test);
    // An old file: an unknown key and a readable password.
    ASSERT_TRUE(
        WriteFileBytes(IniPath(), "connectiontype=client\nextra=1\npassword=oud\nbeh_password=beh\n"));
    TfrmMain& form = Open();
    // The file has no "encryptedpw" line, so the password is taken as it stands. FillFor then
    // types a new one over it but leaves beh_password alone, which must survive the rewrite.
    EXPECT_EQ(form.Settings().Password, QStringLiteral("oud"));
    FillFor(test);
    EXPECT_EQ(Get<QTabWidget>("pgcMain")->currentIndex(), 2);

    QList<bool> enabledDuringMessage;
    // The buttons are disabled only while the check runs and are enabled again when Click returns,
    // so their state has to be caught from inside the message. One message gives four entries.
    FUi->OnMessage = [&] {
        for (const char* b : {"btnControleer", "btnTerugInstellingen", "btnOK", "btnAnnuleren"})
            enabledDuringMessage << Get<QPushButton>(b)->isEnabled();
    };
    Click("btnControleer");
    ASSERT_EQ(FUi->Texts, QStringList{QStringLiteral("De verbinding werkt!")});
    EXPECT_EQ(enabledDuringMessage, (QList<bool>{false, false, false, false}));
    for (const char* b : {"btnControleer", "btnTerugInstellingen", "btnOK", "btnAnnuleren"})
        EXPECT_TRUE(Get<QPushButton>(b)->isEnabled()) << b;
    // Later messages must not add to the list any more, and the hook refers to a local variable of
    // this test.
    FUi->OnMessage = nullptr;

    // The name comes from the connected database: "UTF-8" here and "UTF8" on PostgreSQL, in place
    // of the default "AL32UTF8".
    Click("btnBepaalCharset");
    EXPECT_EQ(Get<QLineEdit>("edtCharset")->text(), QStringLiteral("UTF-8"));

    Click("btnOK");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
    // The file is written in Windows-1252 with CRLF line ends. Skipping empty parts drops the
    // piece after the last line end.
    const QStringList lines =
        Win1252Decode(ReadFileBytes(IniPath())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QStringList keys;
    for (const QString& line : lines)
        keys << line.section(u'=', 0, 0);
    // The comparison covers the order as well as the names, and shows that the unknown key "extra"
    // is not carried over.
    EXPECT_EQ(keys, (QStringList{"connectiontype", "ipadres", "ippoort", "clienttype", "SID", "encryptedpw",
                                 "useunicode", "username", "password", "beh_username", "beh_password",
                                 "charset", "filename"}));
    EXPECT_TRUE(lines.contains(QStringLiteral("encryptedpw=ja")));
    EXPECT_TRUE(lines.contains(QStringLiteral("charset=UTF-8")));
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("std-geheim")));
    EXPECT_FALSE(lines.contains(QStringLiteral("beh_password=beh")));
    // Masks out three permission bits, read for the group, read for others and write for the
    // group; an empty result means that none of them is set.
    EXPECT_EQ(QFile::permissions(IniPath()) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup),
              QFile::Permissions());

    // Reading back with TmodYolIniFile must give both passwords in readable form again, although
    // the file does not show them.
    TmodYolIniFile ini;
    ini.LoadIni(IniPath());
    EXPECT_EQ(ini.IniByName(QStringLiteral("password")), QStringLiteral("std-geheim"));
    EXPECT_EQ(ini.IniByName(QStringLiteral("beh_password")), QStringLiteral("beh"));
    EXPECT_EQ(ini.IniByName(QStringLiteral("extra")), QString());
    // A real connection made from nothing but the written file; on failure the recorded messages
    // tell why.
    TmodDatabase db;
    db.SetIniFileName(IniPath());
    db.Open();
    EXPECT_TRUE(db.Active()) << FUi->Texts.join(u'\n').toStdString();
    EXPECT_EQ(db.DatabaseString(), test.Location());

    // The session's first log line carries the date, later ones do not.
    ASSERT_TRUE(Log().Flush());
    const QString logText = QString::fromUtf8(ReadFileBytes(Log().LogFile()));
    // A position above 0 means that the text was found with something before it. It would be 0 if
    // the file began with the bare text, and -1 if the text were absent.
    const int start = int(logText.indexOf(QStringLiteral("*** Start log nieuwe sessie. ***")));
    ASSERT_GT(start, 0) << Log().LogFile().toStdString();
    EXPECT_TRUE(Log().LogFile().startsWith(FDir.path()));
}

TEST_F(SetupForm, PostgresCheckAndAWrongPort)
{
    TTestDatabase test(dbPostgreSQL);
    JOVIK_REQUIRE_DATABASE(test);
    Open();
    FillFor(test);
    Click("btnControleer");
    EXPECT_EQ(FUi->Texts, QStringList{QStringLiteral("De verbinding werkt!")});
    Click("btnBepaalCharset");
    EXPECT_EQ(Get<QLineEdit>("edtCharset")->text(), QStringLiteral("UTF8"));

    FUi->Texts.clear();
    Click("btnStarten");
    // The other fields keep the values of the check that worked, so the port is the only
    // difference between the two outcomes.
    Get<QSpinBox>("edtPoort")->setValue(1);
    Click("btnControleer");
    ASSERT_EQ(FUi->Texts.size(), 1);
    EXPECT_TRUE(FUi->Texts[0].startsWith(QStringLiteral("De verbinding werkt niet! De melding is \n")));
    EXPECT_TRUE(FUi->Texts[0].contains(QStringLiteral("127.0.0.1"))) << FUi->Texts[0].toStdString();
    // A failed check does not block saving: "OK" is enabled again.
    EXPECT_TRUE(Get<QPushButton>("btnOK")->isEnabled());
}

TEST_F(SetupForm, BadInputIsSaidAndTheWindowStays)
{
    TfrmMain& form = Open();
    Click("btnStarten");
    Get<QComboBox>("cbxConnectieType")->setCurrentIndex(ctSQLite);
    // The folders "geen/map" do not exist, so the check must report the path.
    Type("edtBestand", FDir.filePath(QStringLiteral("geen/map/jovik.db")));
    Click("btnControleer");
    ASSERT_EQ(FUi->Texts.size(), 1);
    EXPECT_TRUE(FUi->Texts[0].contains(QStringLiteral("bestaat niet"))) << FUi->Texts[0].toStdString();

    // The connection file cannot be written: its name is taken by a folder.
    ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("jovik_ora.ini")));
    FUi->Texts.clear();
    // A folder with the file's name stops the write for every user, root included, which a
    // read-only file would not.
    Click("btnOK");
    ASSERT_EQ(FUi->Texts.size(), 1);
    EXPECT_TRUE(FUi->Texts[0].startsWith(QStringLiteral("Het ini-bestand"))) << FUi->Texts[0].toStdString();
    EXPECT_TRUE(form.isVisible());

    FUi->Texts.clear();
    // The folder still blocks writing, yet only the missing database file is reported: the input
    // is checked before the file is written.
    Type("edtBestand", QString());
    Click("btnOK");
    EXPECT_EQ(FUi->Texts, QStringList{QStringLiteral("Geef het databasebestand op.")});

    FUi->Texts.clear();
    // This check works with the database file field still empty, so it does not depend on the
    // connection settings.
    Click("btnControleerXML");
    EXPECT_EQ(FUi->Texts, QStringList{QStringLiteral("xml test gelukt")});
}

// The same fixture with a backend as parameter, for the test that must run on each database. The
// tests on SetupForm itself run once.
class SetupFormBackend : public SetupForm, public ::testing::WithParamInterface<TDbBackend> {};

TEST_P(SetupFormBackend, SchemaActionThenWorkflowScript)
{
    TTestDatabase test(GetParam());
    JOVIK_REQUIRE_DATABASE(test);
    Open();
    FillFor(test);
    // The administrator's question, answered as a person would.
    QTimer::singleShot(0, [] {
        // Runs inside the event loop of the modal dialog. The name of a button box is used to
        // reach its OK button, which has no name of its own here.
        auto* dialog = qobject_cast<TfrmBeheerder*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("edtWachtwoord")),
                         QStringLiteral("eerste"));
        QTest::mouseClick(
            dialog->findChild<QDialogButtonBox*>(QStringLiteral("btnKnoppen"))->button(QDialogButtonBox::Ok),
            Qt::LeftButton);
    });
    // Does not return until the dialog is closed, so the timer that fills it in has to be queued
    // before this click.
    Click("btnSchema");
    ASSERT_EQ(FUi->Texts.size(), 1);
    EXPECT_TRUE(FUi->Texts[0].startsWith(QStringLiteral("Het databaseschema is aangemaakt")))
        << FUi->Texts[0].toStdString();
    {
        // The inner block lets go of this connection before the schema action runs again.
        auto db = test.Connect();
        EXPECT_EQ(
            db->GetInteger(QStringLiteral("SELECT count(*) FROM GEBRUIKER WHERE INLOGNAAM = 'beheerder'"), 0),
            1);
    }
    FUi->Texts.clear();
    // No timer is queued this time: an existing schema must be reported without asking for a
    // password, as an open dialog would hold up the test.
    Click("btnSchema");
    EXPECT_EQ(FUi->Texts,
              QStringList{QStringLiteral("Het databaseschema is al aanwezig; er is niets gewijzigd.")});

    const QString script = FDir.filePath(QStringLiteral("wf.sql"));
    ASSERT_TRUE(WriteFileBytes(script, "insert into STEP (STEPID, CODE) values (201, 'stap');\n"));
    Type("edtScript", script);
    FUi->Texts.clear();
    // The question offers Yes, which the recorder answers, so the script runs. The list holds
    // nothing but the question, so a script that succeeds adds no message.
    Click("btnInvoeren");
    EXPECT_EQ(FUi->Texts,
              QStringList{QStringLiteral("De database is al gereed, wilt u toch het script uitvoeren?")});
    // Read over a connection of the test's own, so the row must have been committed by the tool.
    auto db = test.Connect();
    EXPECT_EQ(db->GetInteger(QStringLiteral("SELECT count(*) FROM STEP WHERE STEPID = 201"), 0), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, SetupFormBackend, ::testing::ValuesIn(AllBackends()),
                         BackendNamePrinter());

// Pictures of the tabs for a person to look at: JOVIK_SCREENSHOTS=<folder>.
TEST_F(SetupForm, Screenshots)
{
    // Skipped unless the variable names a folder, so a normal run writes no pictures.
    const QString folder = qEnvironmentVariable("JOVIK_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "JOVIK_SCREENSHOTS not set";
    Open();
    auto* tabs = Get<QTabWidget>("pgcMain");
    Get<QComboBox>("cbxConnectieType")->setCurrentIndex(ctDirect);
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        FForm->grab().save(QStringLiteral("%1/setup-tab%2.png").arg(folder).arg(i));
    }
    // Which fields are shown depends on the connection type, so the settings tab is taken a second
    // time for SQLite.
    Get<QComboBox>("cbxConnectieType")->setCurrentIndex(ctSQLite);
    tabs->setCurrentIndex(1);
    FForm->grab().save(folder + QStringLiteral("/setup-sqlite.png"));
    TfrmBeheerder dialog;
    // Shown with show() and not as a modal dialog, so nobody has to answer it before the picture
    // is taken.
    dialog.show();
    dialog.grab().save(folder + QStringLiteral("/setup-beheerder.png"));
}

} // namespace
