// The update engine's data module on both backends: every migration run twice (the second
// changes nothing), what the migrations change, the 4.8 steps with and without "Velmark", the
// document folder's three chances with the picker answered, and the version writes.
#include "tests/tools/update/UpdateTestSupport.h"

using namespace updatetest;

namespace {

// Answers the picker without a screen.
class TScriptedKiezer : public jovupdate::TGebiedKiezer {
public:
    // Picks the area whose number equals Answer. When none matches, as with -1, it returns false
    // and leaves AGekozen alone, like a user who cancels. Shown goes up in both cases, so a test
    // can see whether the picker was called at all.
    bool KiesGebied(const std::vector<jovupdate::TGebiedRij>& AGebieden,
                    jovupdate::TGebiedRij& AGekozen) override
    {
        ++Shown;
        for (const auto& g : AGebieden)
            if (g.GebiedID == Answer) {
                AGekozen = g;
                return true;
            }
        return false;
    }
    int Answer = -1;
    int Shown = 0;
};

// Works with two connections. Db() prepares the data and reads the results, while
// FModules->Database runs the migrations. A test first brings the database into its old state,
// then calls Open, and what one side writes must be committed before the other can see it.
class UpdateData : public UpdateFixture {
protected:
    TScriptedKiezer FKiezer;
    void Open()
    {
        FModules->Database.Open();
        ASSERT_TRUE(FModules->Database.Active()) << FUi->Messages().join(u'\n').toStdString();
    }
    // What another connection sees.
    QString Dump()
    {
        // The first rollback makes the reading start from the latest commits. The second ends the
        // read transaction, so no lock of it stands in the way of the module's next schema change.
        // Uncommitted work on Db() is lost here, so commit before calling this, Int or Text.
        Db().RollbackRetaining();
        const QString dump = DumpDatabase(Db());
        Db().RollbackRetaining();
        return dump;
    }
    int Int(const QString& sql)
    {
        // The default of -99 is a number none of the expected counts has, so a missing row or a
        // NULL is not taken for a 0.
        Db().RollbackRetaining();
        const int n = Db().GetInteger(sql, -99);
        Db().RollbackRetaining();
        return n;
    }
    QString Text(const QString& sql)
    {
        Db().RollbackRetaining();
        const QString t = Db().GetText(sql);
        Db().RollbackRetaining();
        return t;
    }
    // Commits right away, because the module works on another connection and because Int and Text
    // begin with a rollback.
    void Exec(const QString& sql)
    {
        Db().ExecuteSQLStatement(sql);
        Db().CommitRetaining();
    }
    // Runs one migration the way a successful update does, between a start and a commit. The
    // commit is needed before Dump or Int can see the result. If the migration raises, the commit
    // is not reached.
    void InTransaction(void (jovupdate::TmodData::*migration)())
    {
        FModules->Database.StartTransaction();
        (FModules->Data.*migration)();
        FModules->Database.Commit();
    }
};

using M = void (jovupdate::TmodData::*)();

TEST_P(UpdateData, EveryMigrationTwiceTheSecondChangesNothing)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    // A database before the migrations: an old table, an old column, settings still to come.
    Exec(QStringLiteral(
        "CREATE TABLE GES_PERSOONBED (PERSOONNR INTEGER, ROLNR INTEGER, PRODUKTTYPENR INTEGER, "
        "GES_BEDRIJFNR INTEGER)"));
    // The NULL company number is there on purpose: the new table has to receive it as 0.
    Exec(QStringLiteral("INSERT INTO GES_PERSOONBED VALUES (1, 2, 3, NULL)"));
    Exec(QStringLiteral("ALTER TABLE BEDRIJF ADD PANDEIGENAARNR INTEGER"));
    // Every company gets the same owner, so after the move there must be as many owner rows as
    // companies.
    Exec(QStringLiteral("UPDATE BEDRIJF SET PANDEIGENAARNR = 7"));
    Exec(QStringLiteral("DELETE FROM INSTELLING WHERE INSTELLINGID IN (343, 245, 350, 5040, 5043)"));
    // The old setting has a value and its successor 4411 is empty, so the 4.7 step has something
    // to move and a place to put it.
    Exec(QStringLiteral(
        "INSERT INTO INSTELLING (INSTELLINGID, NAAM, WAARDE) VALUES (1537, 'oud', 'waarde 1537')"));
    Exec(QStringLiteral("INSERT INTO INSTELLING (INSTELLINGID, NAAM, WAARDE) VALUES (4411, 'nieuw', '')"));
    Exec(QStringLiteral("DELETE FROM LEGESNAAM WHERE PRODUKTTYPENR = 1 AND SOORTLEGES = 10"));
    // Takes the user away from one case, so that it can only come back through the case's process.
    Exec(QStringLiteral("UPDATE ZAAK SET GEBRUIKERNR = NULL WHERE ZAAKID = %1").arg(fixture::ZaakLopend));
    Exec(QStringLiteral("DROP TABLE EXTERNID"));
    Open();

    // The steps run one after another on the same database, so each one starts from what the
    // earlier ones left behind. A new migration added here is automatically run twice.
    const struct {
        const char* Name;
        M Migration;
    } migrations[] = {
        {"4.3 POST", &jovupdate::TmodData::VoerYol43DingenDoorPost},
        {"4.4 POST", &jovupdate::TmodData::VoerYol44DingenDoorPost},
        {"4.4 PRE", &jovupdate::TmodData::VoerYol44DingenDoorPre},
        {"4.5 PRE", &jovupdate::TmodData::VoerYol45DingenDoorPre},
        {"4.6 PRE", &jovupdate::TmodData::VoerYol46DingenDoorPre},
        {"4.7 POST", &jovupdate::TmodData::VoerYol47DingenDoorPost},
        {"4.8 PRE", &jovupdate::TmodData::VoerYol48DingenDoorPre},
        {"4.8 POST", &jovupdate::TmodData::VoerYol48DingenDoorPost},
        {"4.9 PRE", &jovupdate::TmodData::VoerYol49DingenDoorPre},
    };
    for (const auto& m : migrations) {
        SCOPED_TRACE(m.Name);
        InTransaction(m.Migration);
        // The dump is taken after the commit and compared with the one after the second run. A
        // step that inserts a row again or overwrites a moved value shows up as a difference,
        // without a check of its own.
        const QString once = Dump();
        InTransaction(m.Migration);
        EXPECT_EQ(Dump().toStdString(), once.toStdString());
    }

    // 4.3: the old table copied (null as 0) and gone.
    EXPECT_EQ(Int(QStringLiteral("SELECT count(*) FROM GES_ROLPERSOON WHERE PERSOONNR = 1 AND ROLNR = 2 AND "
                                 "PRODUKTTYPENR = 3 AND GES_BEDRIJFNR = 0")),
              1);
    // With the old table gone, the second run of this step had to manage without its source.
    EXPECT_EQ(Int(QStringLiteral("SELECT count(*) FROM USER_TABLES WHERE TABLE_NAME = 'GES_PERSOONBED'")), 0);
    // Settings and fee names come back once.
    for (int id : {343, 245, 350, 5040, 5043})
        EXPECT_EQ(Int(QStringLiteral("SELECT count(*) FROM INSTELLING WHERE INSTELLINGID = %1").arg(id)), 1)
            << id;
    EXPECT_EQ(Text(QStringLiteral("SELECT NAAM FROM LEGESNAAM WHERE PRODUKTTYPENR = 1 AND SOORTLEGES = 10")),
              QStringLiteral("Vergunning DH met exp. en aanwezigheid"));
    EXPECT_EQ(
        Int(QStringLiteral("SELECT count(*) FROM LEGESNAAM WHERE PRODUKTTYPENR = 28 AND SOORTLEGES = 0")), 1);
    // 4.5: the registration numbers of the history tables are dropped.
    EXPECT_EQ(
        Int(QStringLiteral("SELECT count(*) FROM ALL_TAB_COLUMNS WHERE COLUMN_NAME = 'REGISTRATIENUMMER' AND "
                           "TABLE_NAME LIKE 'GES_%'")),
        0);
    // 4.7: the chapters once per area, the setting moved with its value.
    EXPECT_EQ(Int(QStringLiteral(
                  "SELECT count(*) FROM INFOCHAPTER WHERE CHAPTER = 'Verkoop eet- en of drinkwaren'")),
              Int(QStringLiteral("SELECT count(*) FROM GEBIED")));
    EXPECT_EQ(Int(QStringLiteral("SELECT count(*) FROM INFO WHERE NAME = 'Gelegenheid tot dansen'")),
              Int(QStringLiteral("SELECT count(*) FROM GEBIED")));
    EXPECT_EQ(Text(QStringLiteral("SELECT WAARDE FROM INSTELLING WHERE INSTELLINGID = 4411")),
              QStringLiteral("waarde 1537"));
    // The old number disappears once its value has moved. The second run then finds nothing to
    // move and must leave the value of 4411 as it is.
    EXPECT_EQ(Int(QStringLiteral("SELECT count(*) FROM INSTELLING WHERE INSTELLINGID = 1537")), 0);
    // 4.8: patch 4.7.4 found the case's user through its process; the owners moved.
    EXPECT_EQ(
        Int(QStringLiteral("SELECT GEBRUIKERNR FROM ZAAK WHERE ZAAKID = %1").arg(fixture::ZaakLopend)),
        Int(QStringLiteral("SELECT P.GEBRUIKERNR FROM PROCES P, ZAAK Z WHERE Z.PROCESNR = P.PROCESID AND "
                           "Z.ZAAKID = %1")
                .arg(fixture::ZaakLopend)));
    // All companies had owner 7, so one row for each company is expected. The old column may go
    // only after this copy, which the next check confirms.
    EXPECT_EQ(Int(QStringLiteral("SELECT count(*) FROM BEDRIJFZNPANDEIGENAAR WHERE PANDEIGENAARNR = 7")),
              Int(QStringLiteral("SELECT count(*) FROM BEDRIJF")));
    EXPECT_EQ(Int(QStringLiteral("SELECT count(*) FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'BEDRIJF' AND "
                                 "COLUMN_NAME = 'PANDEIGENAARNR'")),
              0);
    // The table was dropped during the preparation, so finding it means that a migration created
    // it.
    EXPECT_EQ(Int(QStringLiteral("SELECT count(*) FROM USER_TABLES WHERE TABLE_NAME = 'EXTERNID'")), 1);
    EXPECT_EQ(
        Int(QStringLiteral("SELECT count(*) FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'ZAAK' AND COLUMN_NAME = "
                           "'GVOPPUBDD'")),
        1);
}

TEST_P(UpdateData, EveryUpdateWidensTheNameColumnsOfAnOlderDatabase)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    const bool postgres = GetParam() == dbPostgreSQL;
    // Oud is the width before the update and Na the width expected after it. The last row has 120
    // for both and guards against a fixed change to 80, which would cut off longer names.
    const struct {
        const char* Table;
        const char* Column;
        int Oud;
        int Na;
    } kolommen[] = {
        {"SUBJECT", "CONTACTPERSOON", 50, 80},
        {"SUBJECT", "ORG_CONTACTPERSOON", 50, 80},
        {"BEDRIJF", "AANVRAAGNAAM", 50, 80},
        {"GES_BEDRIJF", "AANVRAAGNAAM", 50, 80},
        {"SUBPERSOON", "EMAILADRES", 40, 80},
        {"SUBPERSOON", "AANVRAAGNAAM", 50, 80},
        {"PROCES", "AANVRAAGNAAM", 50, 80},
        {"PROCES", "CONTACTPERSOON", 120, 120}, // wider already: never narrowed
    };
    // The widths a database of an earlier release has.
    if (postgres) {
        // Only PostgreSQL enforces a column length, so only there are the columns narrowed first
        // and measured afterwards. On SQLite the test still proves that the update runs and that
        // long texts are kept.
        for (const auto& k : kolommen)
            Exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE VARCHAR(%3)")
                     .arg(QLatin1String(k.Table), QLatin1String(k.Column))
                     .arg(k.Oud));
    }
    const QString script = FProgram + QStringLiteral("update.sql");
    // The script sets a column to its own value, so it changes no data. The widening therefore has
    // to come from UpdateDatabase itself and not from the script.
    WriteFileBytes(script, "UPDATE GEBIED SET BESCHRIJVING = BESCHRIJVING;\n");
    Open();
    // The row type has no name, so the lambda takes it as auto.
    const auto breedte = [&](const auto& k) {
        return Int(QStringLiteral("SELECT DATA_LENGTH FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = '%1' AND "
                                  "COLUMN_NAME = '%2'")
                       .arg(QLatin1String(k.Table), QLatin1String(k.Column)));
    };
    // The second pass starts from columns that are already wide enough. It must end with the same
    // widths and without an error.
    for (int keer = 1; keer <= 2; ++keer) {
        SCOPED_TRACE(keer);
        FModules->Updates.UpdateDatabase(script);
        if (postgres) {
            for (const auto& k : kolommen)
                EXPECT_EQ(breedte(k), k.Na) << k.Table << '.' << k.Column;
        }
    }
    // Eighty characters now fit on both backends.
    const QString tachtig(80, u'x');
    // The one value :t is bound once and used in two columns. With the old widths of 40 and 50
    // PostgreSQL would refuse 80 characters.
    Db().ExecuteSQLStatement(QStringLiteral("UPDATE SUBPERSOON SET EMAILADRES = :t, AANVRAAGNAAM = :t"),
                             {{QStringLiteral("t"), tachtig}});
    Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE SUBJECT SET CONTACTPERSOON = :t, ORG_CONTACTPERSOON = :t"),
        {{QStringLiteral("t"), tachtig}});
    Db().ExecuteSQLStatement(QStringLiteral("UPDATE PROCES SET AANVRAAGNAAM = :t, CONTACTPERSOON = :t"),
                             {{QStringLiteral("t"), tachtig}});
    // Needed before Text, which starts with a rollback and would otherwise throw these updates
    // away.
    Db().CommitRetaining();
    EXPECT_EQ(Text(QStringLiteral("SELECT MAX(CONTACTPERSOON) FROM SUBJECT")), tachtig);
    EXPECT_EQ(Text(QStringLiteral("SELECT MAX(EMAILADRES) FROM SUBPERSOON")), tachtig);
}

TEST_P(UpdateData, EveryUpdateAddsTheNoticesWithdrawnDateOfDeath)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    // Brings back the state of an older database. The script below touches another table, so only
    // the update itself can add the column again.
    Exec(QStringLiteral("ALTER TABLE STUFBGKENNISGEVING DROP COLUMN DATUMOVERLIJDEN_ORG"));
    const QString script = FProgram + QStringLiteral("update.sql");
    WriteFileBytes(script, "UPDATE GEBIED SET BESCHRIJVING = BESCHRIJVING;\n");
    Open();
    for (int keer = 1; keer <= 2; ++keer) {
        SCOPED_TRACE(keer);
        FModules->Updates.UpdateDatabase(script);
        // COUNT of a column skips NULL, so 0 means that the column exists and is empty in all
        // rows. A missing column would make the query itself fail.
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(DATUMOVERLIJDEN_ORG) FROM STUFBGKENNISGEVING")), 0);
    }
}

// A text that matches exactly gets its own number, and all others get 20. One capital letter or
// one space at the end is enough: "artikel 35" gives 9 but "artikel 35 " gives 20.
TEST_P(UpdateData, TypeMapOf47ComparesTheTextsExactly)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    Exec(QStringLiteral("DELETE FROM TYPEONTHEFFING"));
    const std::pair<const char*, int> cases[] = {
        {"bijeenkomsten van persoonlijke aard", 1},
        {"sterke drank juncto artikel 23, lid 3 DHW", 1},
        {"artikel 4 DHW", 1},
        {"Artikel 4 DHW", 20}, // letter case differs
        {"artikel 35", 9},
        {"artikel 35 ", 20},
        {"iets anders", 20},
    };
    int id = 0;
    // The numbers 1 to 7 follow the order of the table, and the check below counts again from 0 in
    // the same order. Removing the fixture's own types first keeps these numbers free.
    for (const auto& [text, _] : cases)
        Db().ExecuteSQLStatement(
            QStringLiteral("INSERT INTO TYPEONTHEFFING (TYPEONTHEFFINGID, BESCHRIJVING) VALUES (:id, :t)"),
            {{QStringLiteral("id"), ++id}, {QStringLiteral("t"), QString::fromUtf8(text)}});
    Db().CommitRetaining();
    Open();
    InTransaction(&jovupdate::TmodData::VoerYol47DingenDoorPost);
    id = 0;
    for (const auto& [text, number] : cases)
        EXPECT_EQ(Int(QStringLiteral("SELECT PRODUKTTYPENR FROM TYPEONTHEFFING WHERE TYPEONTHEFFINGID = %1")
                          .arg(++id)),
                  number)
            << text;
}

TEST_P(UpdateData, Post48WithAndWithoutVelmark)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    // An event case of the company's subject with two dates; the first one counts.
    Exec(
        QStringLiteral("INSERT INTO ZAAK (ZAAKID, SUBJECTNR, PRODUKTTYPENR, AANVRAAGDD) VALUES (900, %1, 22, "
                       "to_date('2024-03-01', 'yyyy-mm-dd'))")
            .arg(fixture::SubjectBedrijf));
    // The later date is inserted first. Taking the first row instead of the earliest date would
    // give 2 June and fail the check on 20 May.
    Exec(QStringLiteral("INSERT INTO EVENEMENT (EVENEMENTID, ZAAKNR, STARTDD) VALUES (900, 900, "
                        "to_date('2024-06-02', 'yyyy-mm-dd'))"));
    Exec(QStringLiteral("INSERT INTO EVENEMENT (EVENEMENTID, ZAAKNR, STARTDD) VALUES (901, 900, "
                        "to_date('2024-05-20', 'yyyy-mm-dd'))"));
    // Empties the date for all subjects, so the value checked below must have been filled in by
    // the migration.
    Exec(QStringLiteral("UPDATE SUBJECT SET MISCDD = NULL"));
    Exec(QStringLiteral("DROP TABLE ZSDMSZAAKHASDOC"));
    Open();
    // The order counts. The table was dropped above, so "Velmark" must run while it is still
    // absent. The other way round, the first pass would create the table and the count of 0 could
    // no longer be tested.
    for (const char* special : {"Velmark", ""}) {
        SCOPED_TRACE(special);
        FModules->Database.SetSpecialIni(QString::fromLatin1(special));
        InTransaction(&jovupdate::TmodData::VoerYol48DingenDoorPre);
        InTransaction(&jovupdate::TmodData::VoerYol48DingenDoorPost);
        const bool velmark = *special != 0;
        // Only other sites get the ZS-DMS tables.
        EXPECT_EQ(
            Int(QStringLiteral("SELECT count(*) FROM USER_TABLES WHERE TABLE_NAME = 'ZSDMSZAAKHASDOC'")),
            velmark ? 0 : 1);
        // Only the start is compared, since a time may follow the date. In the second pass the
        // date is already there and must still be the same.
        EXPECT_TRUE(Text(QStringLiteral("SELECT MISCDD FROM SUBJECT WHERE SUBJECTID = %1")
                             .arg(fixture::SubjectBedrijf))
                        .startsWith(QStringLiteral("2024-05-20")));
        // The steps log some lines under other numbers, so the default has to be back at 1 for
        // whatever runs after them.
        EXPECT_EQ(FModules->Database.OnLogDefaultNr(), 1);
    }
    // The Velmark step's lines are shown by number 0; its statements only logged.
    EXPECT_TRUE(Lines.contains(QStringLiteral("Aantal subjecten met EV/OV-zaak: 1.")));
    // The position of a line gives the position of its number, which works only as long as both
    // lists are filled and cleared together.
    EXPECT_EQ(Numbers[Lines.indexOf(QStringLiteral("MISCDD subject vullen: 1 / 1"))], 0);
    const qsizetype update =
        Lines.indexOf(QStringLiteral("ExecuteSQLStatement: update subject set miscdd = :miscdd "
                                     "where subjectid = :id"));
    // Stops the test when the line is absent, because indexOf then gives -1 and Numbers would be
    // read outside its range.
    ASSERT_GE(update, 0);
    EXPECT_EQ(Numbers[update], -1);
}

TEST_P(UpdateData, DocumentFolderChances)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    // An area without a folder value of its own, which is chosen in the fourth row by answering 3.
    Exec(QStringLiteral("INSERT INTO GEBIED (GEBIEDID, BESCHRIJVING) VALUES (3, 'Zonder map')"));
    Open();
    TScriptedKiezer& kiezer = FKiezer;
    FModules->Data.SetGebiedKiezer(&kiezer);
    // A filled setting 101 ends the search. Otherwise the area values count: if they agree no
    // question is asked, if they differ the picker is shown once. Found folders get a slash at the
    // end, "onbekend !!" does not. In the fourth row either area may supply the value, so Expected
    // is empty there.
    const struct {
        const char* Instelling; // INSTELLING 101
        const char* Gebied1;
        const char* Gebied2;
        int Answer;
        const char* Expected; // "" for either area value
        int Shown;
        const char* Chance;
    } cases[] = {
        {"/docs/standaard", "", "", -1, "/docs/standaard/", 0, "Eerste kans;  docdir = /docs/standaard/"},
        {"", "/docs/een", "/docs/een", -1, "/docs/een/", 0, "Tweede kans;  docdir = /docs/een/"},
        {"", "/docs/een", "/docs/twee", 2, "/docs/twee/", 1, "Derde kans;  docdir = /docs/twee/"},
        // An area without a value keeps what the second chance found.
        {"", "/docs/een", "/docs/twee", 3, "", 1, "Tweede kans;  docdir = "},
        {"", "", "", -1, "onbekend !!", 0, "GetDocDir niet bekend"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Gebied2);
        // All three values are written in every row, also the empty ones, because the previous
        // row's values are still in the database.
        Db().ExecuteSQLStatement(QStringLiteral("UPDATE INSTELLING SET WAARDE = :w WHERE INSTELLINGID = 101"),
                                 {{QStringLiteral("w"), QString::fromLatin1(c.Instelling)}});
        for (int gebied : {1, 2})
            Db().ExecuteSQLStatement(
                QStringLiteral(
                    "UPDATE GEBIEDINST SET WAARDE = :w WHERE INSTELLINGNR = 101 AND GEBIEDNR = :g"),
                {{QStringLiteral("w"), QString::fromLatin1(gebied == 1 ? c.Gebied1 : c.Gebied2)},
                 {QStringLiteral("g"), gebied}});
        Db().CommitRetaining();
        // Without this the folder of the first row would come from the cache and the later rows
        // would never search.
        FModules->Data.ForgetDocDir();
        kiezer.Answer = c.Answer;
        kiezer.Shown = 0;
        Lines.clear();
        const QString dir = FModules->Data.GetDocDir();
        if (*c.Expected)
            EXPECT_EQ(dir, QString::fromLatin1(c.Expected));
        else
            EXPECT_TRUE(dir == QLatin1String("/docs/een/") || dir == QLatin1String("/docs/twee/"))
                << dir.toStdString();
        EXPECT_EQ(kiezer.Shown, c.Shown);
        // Compared from the start of the line, since the fourth row cannot say which of the two
        // folders follows.
        EXPECT_TRUE(std::any_of(Lines.begin(), Lines.end(), [&](const QString& l) {
            return l.startsWith(QString::fromLatin1(c.Chance));
        })) << Lines.join(u'\n').toStdString();
        // Found once, then from the cache; "onbekend !!" is asked again.
        Lines.clear();
        EXPECT_EQ(FModules->Data.GetDocDir(), dir);
        // The first line after clearing tells where the answer came from. A found folder must be
        // reported from the cache, but an unknown one must not, so that it can still be found once
        // a value has been filled in.
        EXPECT_EQ(Lines.first().startsWith(QStringLiteral("GetDocDir van cache")),
                  dir != QLatin1String("onbekend !!"));
    }
}

TEST_P(UpdateData, VersionWrites)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    Open();
    jovupdate::TmodData& data = FModules->Data;
    EXPECT_EQ(data.PatchNr(), 10);
    // The version being left decides about the patch number. Coming from 4.4 the write of 4.8
    // leaves it at 10, while the same write coming from 4.7 sets it to 0.
    FModules->Database.SetIniOldVersion(QStringLiteral("4.4"));
    data.NewVersion(QStringLiteral("4.8"));
    EXPECT_EQ(Text(QStringLiteral("SELECT VERSIENUMMER FROM JOVERSIE")), QStringLiteral("4.8"));
    EXPECT_EQ(Int(QStringLiteral("SELECT PATCHNUMMER FROM JOVERSIE")), 10);
    FModules->Database.SetIniOldVersion(QStringLiteral("4.7"));
    data.NewVersion(QStringLiteral("4.8"));
    EXPECT_EQ(Int(QStringLiteral("SELECT PATCHNUMMER FROM JOVERSIE")), 0);
    // The document version has a column of its own: after writing 4.8.1 there, CheckVersion still
    // gives 4.8.
    data.NewDocVersion(QStringLiteral("4.8.1"));
    EXPECT_EQ(Text(QStringLiteral("SELECT DOCVERSIE FROM JOVERSIE")), QStringLiteral("4.8.1"));
    EXPECT_EQ(data.CheckVersion(), QStringLiteral("4.8"));
    // A version from a package is dotted digits and nothing else.
    for (const char* bad : {"4.9'; delete from joversie; --", "", "4..9", "v4.9"})
        EXPECT_THROW(data.NewVersion(QString::fromLatin1(bad)), Exception) << bad;
    // The refused values must not have reached the table, so the last good version is still there.
    // The row itself also survived the text with the delete in it.
    EXPECT_EQ(Text(QStringLiteral("SELECT VERSIENUMMER FROM JOVERSIE")), QStringLiteral("4.8"));
}

// Runs every test of the class once for each backend that AllBackends gives. JOVIK_REQUIRE_FIXTURE
// at the start of each test deals with a backend that is not available.
INSTANTIATE_TEST_SUITE_P(Backends, UpdateData, ::testing::ValuesIn(AllBackends()), BackendNamePrinter());

} // namespace
