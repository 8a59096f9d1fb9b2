// The ini module: the connection file and its scrambled passwords, the connection
// properties it gives the database object, area settings and the user settings string.
#include "common/Win1252.h"
#include "common/dmYOLIniFile.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using testsupport::ReadFileBytes;
using testsupport::TTestDatabase;
using testsupport::WriteFileBytes;

namespace {

// Follows a password through its whole life: scrambled in the file, readable after LoadIni,
// scrambled again by SaveIniFile. Comparing whole files byte by byte also shows that a save keeps
// line order, line ends and spacing.
TEST(IniFile, ScrambledPasswordsRoundTripAndStayScrambledOnSave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("jovik_ora.ini");
    // The key "ZXQ" shifts every byte by 3 in the ANSI code page.
    EXPECT_EQ(ScrambleIniPassword("abc", "ZXQ"), "def");
    // The é makes the code page matter: it is one byte in Windows-1252 and two in UTF-8. Shifted
    // by 3, E9 becomes EC, so "gehéim" is stored as "jhkìlp".
    const QString stored = ScrambleIniPassword(QString::fromUtf8("gehéim"), "ZXQ");
    const QString beh = ScrambleIniPassword("beheer", "ZXQ");
    // The spaces around "ja" are deliberate: the flag must still be recognised, and the save below
    // must write them back unchanged.
    const QByteArray file = Win1252Encode("connectiontype=netdirect\r\nusername=jovik\r\npassword=" + stored +
                                          "\r\nbeh_password=" + beh + "\r\nencryptedpw= ja \r\n");
    ASSERT_TRUE(WriteFileBytes(path, file));

    TmodYolIniFile ini;
    ini.LoadIni(path);
    // Names are looked up without regard to case; the file has this one in lower case.
    EXPECT_EQ(ini.IniByName("PASSWORD"), QString::fromUtf8("gehéim"));
    EXPECT_EQ(ini.IniByName("beh_password"), "beheer");
    ini.AddIni("editor", "kate");
    ini.SaveIniFile();
    const QByteArray written = ReadFileBytes(path);
    // The added name goes on a line of its own after the existing ones, and nothing else in the
    // file may differ.
    EXPECT_EQ(written, file + "editor=kate\r\n");
    EXPECT_FALSE(written.contains("beheer"));
    // Only the owner may read or write the saved file. Qt reports the Owner flags and, for the
    // user running the test, the User flags as well, so mode 0600 shows up as four flags.
    EXPECT_EQ(QFile::permissions(path),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(ini.IniByName("password"), QString::fromUtf8("gehéim")); // still readable in memory

    // A readable password in a file without encryptedpw stays as it was.
    ASSERT_TRUE(WriteFileBytes(path, "password=open\r\n"));
    // The same object loads a second file, so the encryptedpw of the first must not linger. If it
    // did, "open" would be shifted back by 3 and read as "lmbk".
    ini.LoadIni(path);
    EXPECT_EQ(ini.IniByName("password"), "open");
}

// LoadIni must be all or nothing: when it throws, the values and the file name of the last good
// load stay in place.
TEST(IniFile, BadFilesRaiseAndKeepWhatWasLoaded)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.ini");
    ASSERT_TRUE(WriteFileBytes(good, "SID=jovik\n"));
    // A file of nothing but blanks and line ends counts as empty.
    ASSERT_TRUE(WriteFileBytes(dir.filePath("empty.ini"), " \r\n\r\n"));
    // A directory does exist, so it passes the check for a missing file and has to fail on
    // reading, with a message of its own.
    QDir(dir.path()).mkdir("adir.ini");
    TmodYolIniFile ini;
    ini.LoadIni(good);
    struct Case {
        QString file;
        QString text;
    } cases[] = {
        {dir.filePath("missing.ini"), "Het ini-bestand " + dir.filePath("missing.ini") + " bestaat niet."},
        {dir.filePath("empty.ini"), "Het ini-bestand " + dir.filePath("empty.ini") + " is leeg."},
        {dir.filePath("adir.ini"),
         "Het ini-bestand " + dir.filePath("adir.ini") + " kan niet worden gelezen."},
    };
    for (const Case& c : cases) {
        try {
            ini.LoadIni(c.file);
            // Reached only when LoadIni did not throw. ADD_FAILURE records that and lets the loop
            // go on, where FAIL would leave the test and skip the remaining files.
            ADD_FAILURE() << c.file.toStdString();
        } catch (const EFileError& e) {
            EXPECT_EQ(e.Message(), c.text);
        }
        EXPECT_EQ(ini.IniByName("sid"), "jovik");
        EXPECT_EQ(ini.IniFileName(), good);
    }
}

TEST(IniFile, ConnectionKeysGiveTheDatabaseProperties)
{
    QTemporaryDir dir;
    // Each row holds the connection keys of an ini file and what must follow from them. NetDirect
    // joins ipadres, ippoort and SID as host:port:sid, a client connection passes SID alone, and a
    // filename selects SQLite and wins over SID.
    struct Case {
        QByteArray ini;
        TDbBackend backend;
        bool direct;
        QString databaseString;
    } cases[] = {
        {"connectiontype=NetDirect\nipadres=db.gemeente.nl\nippoort=5432\nSID=jovik\n", dbPostgreSQL, true,
         "db.gemeente.nl:5432:jovik"},
        {"connectiontype=client\nclienttype=OraHome\nSID=jovikdienst\n", dbPostgreSQL, false, "jovikdienst"},
        {"filename=/srv/jovik/jovik.db\nSID=ignored\n", dbSQLite, false, "/srv/jovik/jovik.db"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFileBytes(dir.filePath("c.ini"), c.ini + "username=jan\npassword=pw\ncharset=UTF8\n"
                                                                  "useunicode=ja\n"));
        // Both objects are new for each row, so a property left over from the previous row can't
        // make a check pass.
        TmodYolIniFile ini;
        ini.LoadIni(dir.filePath("c.ini"));
        TYolDatabase db;
        ini.SetDatabaseProperties(&db);
        EXPECT_EQ(db.Backend(), c.backend) << c.ini.constData();
        EXPECT_EQ(db.UseDirect(), c.direct) << c.ini.constData();
        EXPECT_EQ(db.DatabaseString(), c.databaseString);
        EXPECT_EQ(db.UserName(), "jan");
        EXPECT_EQ(db.Password(), "pw");
        EXPECT_EQ(db.CharSet(), "UTF8");
        EXPECT_TRUE(db.UseUnicode());
        // No key in the file sets this name.
        EXPECT_EQ(db.DatabaseName(), "yolDatabase");
    }
    // The value has to be exactly "ja": the rows above turn Unicode on with it, and "Ja" leaves it
    // off. The client type is handed on even without a connectiontype or a SID.
    ASSERT_TRUE(WriteFileBytes(dir.filePath("c.ini"), "useunicode=Ja\nclienttype=OraHome\n"));
    TmodYolIniFile ini;
    ini.LoadIni(dir.filePath("c.ini"));
    TYolDatabase db;
    ini.SetDatabaseProperties(&db);
    EXPECT_FALSE(db.UseUnicode());
    EXPECT_EQ(db.ClientType(), "OraHome");
}

// CreateDb must survive a database that can't be opened: the caller still gets an object with the
// requested name, only not connected, and has to ask Connected() before using it.
TEST(IniFile, CreateDbLogsAConnectionErrorAndHandsOutTheObject)
{
    QTemporaryDir dir;
    // SQLite creates a missing file but not a missing directory, so a path below the absent "nope"
    // is sure to fail.
    ASSERT_TRUE(
        WriteFileBytes(dir.filePath("c.ini"), ("filename=" + dir.filePath("nope/jovik.db")).toUtf8()));
    TmodYolIniFile ini;
    ini.LoadIni(dir.filePath("c.ini"));
    std::unique_ptr<TYolDatabase> db;
    EXPECT_NO_THROW(db = ini.CreateDb("tweede", nullptr));
    ASSERT_TRUE(db);
    EXPECT_EQ(db->DatabaseName(), "tweede");
    EXPECT_FALSE(db->Connected());
    // The failed attempt must not create the directory of a configured filename either.
    EXPECT_FALSE(QDir(dir.filePath("nope")).exists());
}

TEST(IniFile, WithoutAnIniFileTheEmbeddedDatabaseIsUsed)
{
    QTemporaryDir data;
    // The embedded database lives under XDG_DATA_HOME. Pointing that at a temporary directory
    // keeps the test away from the user's own data; the old value is put back at the end.
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    TmodYolIniFile ini;
    ini.LoadIni(); // no jovik_ora.ini beside the test program
    EXPECT_TRUE(ini.UsesEmbeddedDefault());
    EXPECT_EQ(ini.IniByName("SID"), "");
    TYolDatabase db;
    ini.SetDatabaseProperties(&db);
    EXPECT_EQ(db.Backend(), dbSQLite);
    // The "jovik" directory does not exist yet in the new temporary directory, so the Connect
    // below can succeed only if it is created along the way.
    EXPECT_EQ(db.DatabaseString(), data.path() + "/jovik/jovik.db");
    db.Connect();
    EXPECT_TRUE(db.Connected());
    // SQLite has no DUAL table of its own, so this query also needs the embedded connection to
    // provide for that name.
    EXPECT_EQ(db.GetInteger("SELECT 1 FROM DUAL", 0), 1);
    db.DisConnect();
    // A variable that was not set comes back as empty, which the XDG rules treat the same as
    // unset.
    qputenv("XDG_DATA_HOME", old);
}

// --- Area settings and the user string, on both backends -----------------------------

class IniSettingsTest : public ::testing::TestWithParam<TDbBackend> {
protected:
    // Points the global YolDatabase() at a test database for the current backend and fills it. The
    // requirement check comes first, before the global connection is touched.
    void SetUp() override
    {
        testdb = std::make_unique<TTestDatabase>(GetParam());
        JOVIK_REQUIRE_DATABASE(*testdb);
        testdb->Configure(YolDatabase());
        YolDatabase().SetDatabaseName("yolDatabase");
        YolDatabase().Connect();
        // GEBIEDINST ties a setting (INSTELLINGNR) to an area (GEBIEDNR) with its value. The data
        // holds edge cases on purpose: area 4 has a setting but no row in GEBIED, "ja" occurs in
        // four spellings, one number is the word "twaalf", user 1 has no settings string and user
        // 2 has one of 44 characters in a column of 54.
        for (const char* sql : {
                 "CREATE TABLE GEBIED (GEBIEDID INTEGER, BESCHRIJVING VARCHAR(40))",
                 "CREATE TABLE INSTELLING (INSTELLINGID INTEGER, NAAM VARCHAR(255), WAARDE VARCHAR(255))",
                 "CREATE TABLE GEBIEDINST (GEBIEDINSTID INTEGER, GEBIEDNR INTEGER, INSTELLINGNR INTEGER, "
                 "WAARDE VARCHAR(255))",
                 "CREATE TABLE GEBRUIKER (GEBRUIKERID INTEGER, INSTELLING VARCHAR(54))",
                 "INSERT INTO GEBIED VALUES (1, 'Centrum')",
                 "INSERT INTO GEBIED VALUES (2, 'Noord')",
                 "INSERT INTO GEBIED VALUES (3, 'Zuid')",
                 "INSERT INTO INSTELLING (INSTELLINGID, NAAM) VALUES (12, 'log_directory')",
                 "INSERT INTO INSTELLING (INSTELLINGID, NAAM) VALUES (13, 'front_office_koppeling')",
                 "INSERT INTO INSTELLING (INSTELLINGID, NAAM) VALUES (14, 'edocs_wachtwoord')",
                 "INSERT INTO INSTELLING (INSTELLINGID, NAAM) VALUES (15, 'max_melding')",
                 "INSERT INTO GEBIEDINST VALUES (1, 1, 12, '/var/log/jovik')",
                 "INSERT INTO GEBIEDINST VALUES (2, 2, 12, '/var/log/jovik')",
                 "INSERT INTO GEBIEDINST VALUES (3, 3, 12, '/tmp')",
                 "INSERT INTO GEBIEDINST VALUES (4, 1, 13, 'Ja')",
                 "INSERT INTO GEBIEDINST VALUES (5, 3, 13, 'ja')",
                 "INSERT INTO GEBIEDINST VALUES (9, 2, 13, 'JA')",
                 "INSERT INTO GEBIEDINST VALUES (10, 4, 13, ' ja')",
                 "INSERT INTO GEBIEDINST VALUES (6, 1, 14, 'geheim')",
                 "INSERT INTO GEBIEDINST VALUES (7, 1, 15, '12')",
                 "INSERT INTO GEBIEDINST VALUES (8, 2, 15, 'twaalf')",
                 "INSERT INTO GEBRUIKER VALUES (1, NULL)",
                 "INSERT INTO GEBRUIKER VALUES (2, '11111111112222222222333333333344444444445566')",
             })
            YolDatabase().ExecuteSQLStatement(sql);
        // Commits the rows, so that the RollbackRetaining in UserSettingsString can undo only what
        // that test itself did.
        YolDatabase().CommitRetaining();
    }
    // The global connection is closed before the test database it was configured from is
    // destroyed.
    void TearDown() override
    {
        YolDatabase().DisConnect();
        testdb.reset();
    }
    std::unique_ptr<TTestDatabase> testdb;
    // GoogleTest builds a new fixture for each test, so no test sees settings held or loaded by
    // another. LoadIni is not called here: the settings come from the tables.
    TmodYolIniFile ini;
};

TEST_P(IniSettingsTest, SettingsByNameInAnyCaseAndArea)
{
    // No row has area -1, yet this gives the value that areas 1 and 2 share, not the "/tmp" of
    // area 3.
    EXPECT_EQ(ini.InstellingByName("LOG_Directory", -1), "/var/log/jovik");
    EXPECT_EQ(ini.InstellingByName(YolDatabase(), "log_directory", 3), "/tmp");
    // An unknown name is not an error but gives an empty string.
    EXPECT_EQ(ini.InstellingByName("nergens", 1), "");
    // Only exactly "ja" is on: "Ja" (area 1), "JA" (2) and " ja" (4) are not.
    EXPECT_FALSE(ini.InstellingIsJa("front_office_koppeling", 1));
    EXPECT_FALSE(ini.InstellingIsJa(YolDatabase(), "front_office_koppeling", 2));
    EXPECT_FALSE(ini.InstellingIsJa("front_office_koppeling", 4));
    EXPECT_TRUE(ini.InstellingIsJa("front_office_koppeling", 3));
    // One area with exactly "ja" is enough, and here that is area 3 alone. For log_directory no
    // area has it.
    EXPECT_TRUE(ini.InstellingIsErgensJa("front_office_koppeling"));
    EXPECT_FALSE(ini.InstellingIsErgensJa("log_directory"));
    EXPECT_EQ(ini.IntInstellingByName("max_melding", 1), 12);
    // Text that is no number raises, and the message names the setting, the area and the offending
    // value.
    try {
        ini.IntInstellingByName("max_melding", 2);
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "De waarde van instelling max_melding, gebied 2 is geen integer (twaalf).");
    }
    // Area 3 has no max_melding at all. A missing number raises as well, instead of passing for 0.
    EXPECT_THROW(ini.IntInstellingByName("max_melding", 3), EAssertionFailed);
    TIntegerList gebieden;
    ini.GetGebieden(gebieden);
    // The areas come from GEBIED: area 4, which occurs only in GEBIEDINST, is not listed.
    EXPECT_EQ(std::vector<int>(gebieden.begin(), gebieden.end()), std::vector<int>({1, 2, 3}));
    ini.ResetOntvangtExterneAanvragen();
    EXPECT_FALSE(ini.OntvangtExterneAanvragen());
}

// Asks the same questions twice, first without and then with a hold, and compares the answers pair
// by pair.
TEST_P(IniSettingsTest, HeldSettingsAnswerAsTheirReads)
{
    // Held, an area's settings come from one read of them all; each must answer as its own
    // read: any letter case, the first row of a name, an empty value, nothing, another area.
    for (const char* sql : {"INSERT INTO INSTELLING (INSTELLINGID, NAAM) VALUES (16, 'Dubbel')",
                            "INSERT INTO INSTELLING (INSTELLINGID, NAAM) VALUES (17, 'DUBBEL')",
                            "INSERT INTO INSTELLING (INSTELLINGID, NAAM) VALUES (18, 'leeg')",
                            "INSERT INTO GEBIEDINST VALUES (22, 1, 16, 'tweede')",
                            "INSERT INTO GEBIEDINST VALUES (21, 1, 17, 'eerste')",
                            "INSERT INTO GEBIEDINST VALUES (23, 1, 18, NULL)"})
        YolDatabase().ExecuteSQLStatement(sql);
    const std::vector<std::pair<QString, int>> cases = {{"LOG_Directory", -1},
                                                        {"log_directory", 3},
                                                        {"front_office_koppeling", 2},
                                                        {"dubbel", 1},
                                                        {"leeg", 1},
                                                        {"nergens", 1},
                                                        {"max_melding", 2},
                                                        {"edocs_wachtwoord", 4}};
    // Filled before the hold starts, so these are the plain reads that the held answers are
    // measured against.
    std::vector<QString> read;
    for (const auto& [name, area] : cases)
        read.push_back(ini.InstellingByName(YolDatabase(), name, area));
    // "Dubbel" and "DUBBEL" are both matched by "dubbel". Row 21 wins over row 22, although 22 was
    // inserted first and belongs to the lower INSTELLINGID.
    EXPECT_EQ(read[3], "eerste");
    {
        // The hold lasts as long as this object, so the inner block decides when it ends.
        const TVasteInstellingen vast(ini);
        for (size_t i = 0; i < cases.size(); ++i)
            EXPECT_EQ(ini.InstellingByName(YolDatabase(), cases[i].first, cases[i].second), read[i])
                << cases[i].first.toStdString() << " " << cases[i].second;
        // A change while held is seen once the hold ends.
        YolDatabase().ExecuteSQLStatement("UPDATE GEBIEDINST SET WAARDE = '/srv' WHERE GEBIEDINSTID = 3");
        // The change was made over this same connection, yet the held answer stays the old one.
        // Code that must see its own updates can't read them under a hold.
        EXPECT_EQ(ini.InstellingByName(YolDatabase(), "log_directory", 3), "/tmp");
    }
    EXPECT_EQ(ini.InstellingByName(YolDatabase(), "log_directory", 3), "/srv");
}

// A settings string has one character per setting, and positions count from 1.
TEST_P(IniSettingsTest, UserSettingsString)
{
    // The stored 44 characters become 54 by putting ten zeros after position 42, not at the end:
    // 42 + 10 + 2. The last two characters therefore move from positions 43 and 44 to 53 and 54.
    const QString widened = ini.GetInstellingByUserID(2);
    EXPECT_EQ(widened.size(), 54);
    EXPECT_EQ(widened.mid(42, 10), "0000000000");
    EXPECT_EQ(widened.left(42), "111111111122222222223333333333444444444455");
    EXPECT_EQ(widened.right(2), "66");
    // User 1 has NULL in the column and gets the default string.
    EXPECT_EQ(ini.GetInstellingByUserID(1), DefaultUserSettingString);
    // Position 1 holds "1" and is on. Position 11 holds "2", which does not count as on. Positions
    // 55 and 0 lie outside the string and answer false instead of raising.
    EXPECT_TRUE(ini.HasUserSetting(2, 1));
    EXPECT_FALSE(ini.HasUserSetting(2, 11));
    EXPECT_FALSE(ini.HasUserSetting(2, 55));
    EXPECT_FALSE(ini.HasUserSetting(2, 0));
    ini.SetInstellingByUserID(1, "1" + QString(53, '0'));
    YolDatabase().RollbackRetaining(); // the new string was committed
    EXPECT_TRUE(ini.HasUserSetting(1, 1));
}

// Takes the place of the log window and keeps the lines in memory, so a test can search them.
// ShowEnd has nothing to scroll.
class TCaptureMemo : public TLogMemo {
public:
    int LineCount() const override { return int(Lines.size()); }
    void Clear() override { Lines.clear(); }
    void AppendLines(const QStringList& lines) override { Lines << lines; }
    void ShowEnd() override {}
    QStringList Lines;
};

TEST_P(IniSettingsTest, LoggedSettingsHideSecrets)
{
    TLog& log = Log();
    TCaptureMemo memo;
    // The log is shared by the whole program, so its types and file switch are remembered here and
    // put back before the checks.
    const TLogTypes before = log.LogTypes();
    const bool toFile = log.LogToFile();
    log.SetLogToFile(false);
    log.SetMemo(&memo);
    log.SetLogTypes({ltDebug});
    // The caller must get the real value, while the debug line about this same read shows only
    // asterisks.
    EXPECT_EQ(ini.InstellingByName("edocs_wachtwoord", 1), "geheim");
    ini.LogInstellingen();
    // The memo gets its lines through the main thread's event queue.
    for (int i = 0; i < 500 && !memo.Lines.join('\n').contains("15 max_melding (2)"); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    log.SetLogTypes(before);
    // The memo is a local variable, so the log must let go of it before the test returns.
    log.SetMemo(nullptr);
    log.SetLogToFile(toFile);
    const QString all = memo.Lines.join('\n');
    EXPECT_FALSE(all.contains("geheim")) << all.toStdString();
    EXPECT_TRUE(all.contains("Found: ********"));
    EXPECT_TRUE(all.contains("*** Gebieden:"));
    EXPECT_TRUE(all.contains("2: Noord"));
    // Areas with the same value share one line, so log_directory takes two: areas 1 and 2
    // together, area 3 apart.
    EXPECT_TRUE(all.contains("12 log_directory (1, 2) = /var/log/jovik"));
    EXPECT_TRUE(all.contains("12 log_directory (3) = /tmp"));
    EXPECT_TRUE(all.contains("14 edocs_wachtwoord (1) = ********"));
    EXPECT_TRUE(all.contains("15 max_melding (2) = twaalf"));
}

// Runs each test of the fixture once per backend, with the backend in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, IniSettingsTest, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendNamePrinter());

} // namespace
