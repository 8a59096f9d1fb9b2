// Installing update packages on both backends, run as the worker runs it: the refusals
// before anything changes, the failures that leave database, version record and program
// folder as they were, 4.4 on a 4.2 database, the repair run, the package list and the
// version numbers.
#include "tests/tools/update/UpdateTestSupport.h"

using namespace updatetest;

namespace {

// The part before the first point counts ten thousand and the part after it is added as a whole
// number, so "4.10" gives 4 * 10000 + 10 = 40010 and ranks above "4.9" with 40009. Compared as
// text the two would come out the other way round.
TEST(UpdateVersionNumber, PartsAroundTheFirstPoint)
{
    // A part that is not a whole number counts as 0: the "9.1" of "4.9.1" gives 40000, the "0.0"
    // of "1.0.0" gives 10000, and the "x" of "x.3" leaves just the 3. A comma separates as a point
    // does.
    const std::pair<const char*, int> cases[] = {
        {"4.10", 40010}, {"4.9", 40009}, {"4.9.1", 40000}, {"4,9", 40009},
        {"4", 40000},    {"", 0},        {"x.3", 3},       {"1.0.0", 10000},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(VersionNumber(QString::fromLatin1(text)), number) << text;
}

class UpdatePackage : public UpdateFixture {
protected:
    // Reads on the fixture's connection while the engine works on its own. The first rollback
    // makes the dump start from what is committed, the second ends the read so that it does not
    // stand in the way of a run. Changes the caller has not committed are lost here, so commit
    // before calling.
    QString Dump()
    {
        Db().RollbackRetaining();
        const QString dump = DumpDatabase(Db());
        Db().RollbackRetaining();
        return dump;
    }
    // The description is built from the new version alone, so two packages to the same version get
    // the same description. The minversion equals the default tool version of Run, which is just
    // enough. To override a line, put the other one in front of this text, because the first line
    // of a name wins.
    QString Ini(const QString& oldVersion, const QString& newVersion, const QString& extra = QString())
    {
        return QStringLiteral("beschrijving=Update %1\noldversion=%2\nnewversion=%1\nminversion=4.9\n"
                              "script=update.sql\n")
                   .arg(newVersion, oldVersion) +
               extra;
    }
};

// Each case breaks one condition of an otherwise valid package and then compares database, program
// folder and model folder with their state just before the run. The message is checked as well, so
// a case cannot pass because it was refused for another reason.
TEST_P(UpdatePackage, RefusedBeforeAnythingChanges)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    // The outside files really exist, so the path and link cases are refused for where the file
    // lies and not because it cannot be found.
    QTemporaryDir outside;
    WriteText(outside.filePath(QStringLiteral("buiten.sql")), QStringLiteral("delete from instelling"));
    WriteText(outside.filePath(QStringLiteral("buiten.mdl")), QStringLiteral("model van buiten"));
    const struct {
        const char* Name;
        const char* DbVersion;
        const char* Ini;  // %1 stands for the outside folder
        const char* Link; // a link in the package to the outside file: "path=target"
        bool RemoveMain;  // no Jovik_ora in the program folder
        const char* Tool; // the tool's product version
        // Matched as a part of the failure text. The absolute path case starts its text at
        // "/buiten.sql'" because the name of the temporary folder in front of it differs from run
        // to run.
        const char* Message;
    } cases[] = {
        {"minversie", "4.8", "minversion=4.10\n", "", false, "4.9",
         "Sorry, deze update kan alleen worden uitgevoerd door een update-progamma met minimaal versie 4.10, "
         "het "
         "programma is versie 4.9 (4.9.0.0)."},
        {"oude versie", "4.7", "", "", false, "4.9",
         "Sorry, deze update is bedoeld voor '4.8', de database is nu versie '4.7'"},
        {"vijf zes", "4.7", "oldversion=4.[56]\n", "", false, "4.9",
         "Sorry, deze update is bedoeld voor '4.5' of '4.6', de database is nu versie '4.7'"},
        {"geen hoofdprogramma", "4.8", "", "", true, "4.9",
         "Het updateprogramma moet in dezelfde directory staan als 'Jovik_ora', verplaats het "
         "updateprogramma met subdirectory naar de juiste plaats"},
        {"punten", "4.8", "script=../update.sql\n", "", false, "4.9",
         "script '../update.sql' is geen gewone"},
        {"map", "4.8", "script=sql/update.sql\n", "", false, "4.9", "script 'sql/update.sql' is geen gewone"},
        {"absoluut", "4.8", "script=%1/buiten.sql\n", "", false, "4.9", "/buiten.sql' is geen gewone"},
        {"prescript", "4.8", "prescript=..\n", "", false, "4.9", "prescript '..' is geen gewone"},
        {"link script", "4.8", "script=link.sql\n", "link.sql=buiten.sql", false, "4.9",
         "script 'link.sql' verwijst naar een bestand buiten het pakket."},
        {"link model", "4.8", "", "models/oud.mdl=buiten.mdl", false, "4.9",
         "'models/oud.mdl' verwijst naar een bestand buiten het pakket."},
        {"link map", "4.8", "", "executables=.", false, "4.9",
         "'executables' is geen map binnen het pakket."},
    };
    // Gives each case its own key: the first script would insert area 50, the eleventh area 60. A
    // script that did run would therefore add a row and not stumble over one left by an earlier
    // case.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Leaves one package in the program folder, so that index 0 below means this case's
        // package. Links from an earlier case are removed as links; the outside files they point
        // to stay.
        QDir(FProgram + QStringLiteral("pakket")).removeRecursively();
        // Later lines of a name do not count: the case's own lines come first.
        const QString ini = QString::fromLatin1(c.Ini).replace(QStringLiteral("%1"), outside.path()) +
                            Ini(QStringLiteral("4.8"), QStringLiteral("4.9"));
        // With "minversion=4.10" in front, the 4.9 from Ini is not used: the package asks for
        // 40010 and the tool has 40009. A case with no lines of its own differs only in the
        // database version, the program folder or a link.
        const QString folder =
            WritePackage(QStringLiteral("pakket"), ini,
                         QStringLiteral("insert into gebied (gebiedid, beschrijving) values (%1, "
                                        "'nieuw')\n")
                             .arg(50 + n++));
        // Something to copy: if the run got as far as the files, YolPE_ora would appear in the
        // program folder and the folder comparison would fail.
        WriteText(folder + QStringLiteral("executables/YolPE_ora"), QStringLiteral("nieuw"));
        // A field without "=" splits into one part, and then the package gets no link.
        const QStringList link = QString::fromLatin1(c.Link).split(u'=');
        if (link.size() == 2) {
            const QString at = folder + link[0];
            // QFile::link does not replace what is already there. In the "link map" case the real
            // executables folder with its file has to go first; the target "." then makes the link
            // point to the outside folder itself.
            QDir(at).removeRecursively();
            QDir().mkpath(QFileInfo(at).absolutePath());
            ASSERT_TRUE(QFile::link(outside.filePath(link[1]), at));
        }
        // Must come before the folder dump below, so that the missing program belongs to the
        // expected state. It is put back at the end of the case, because the later cases need it
        // to get past this check.
        if (c.RemoveMain)
            QFile::remove(FProgram + QStringLiteral("Jovik_ora"));
        SetVersion(QString::fromLatin1(c.DbVersion));
        const QString before = Dump();
        const QString files = DumpFolder(FProgram);
        const QString models = DumpFolder(FModels);
        EXPECT_FALSE(Run(0, QString::fromLatin1(c.Tool)));
        EXPECT_TRUE(Failure.contains(QString::fromUtf8(c.Message))) << Failure.toStdString();
        EXPECT_EQ(Dump().toStdString(), before.toStdString());
        // The package lies below the program folder, so this also shows that the package itself
        // was left alone.
        EXPECT_EQ(DumpFolder(FProgram).toStdString(), files.toStdString());
        EXPECT_EQ(DumpFolder(FModels), models);
        if (c.RemoveMain)
            WriteText(FProgram + QStringLiteral("Jovik_ora"), QStringLiteral("oud hoofdprogramma"));
    }
}

// The minimum "4.9.1" counts as 40000 and the tool's "4.9" as 40009, so the package is accepted.
// The new version and the changed row show that it was then really installed.
TEST_P(UpdatePackage, MinVersionAfterTheFirstPointMustBeWhole)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    SetVersion(QStringLiteral("4.8"));
    WritePackage(QStringLiteral("pakket"), QStringLiteral("minversion=4.9.1\n") + Ini("4.8", "4.9"),
                 QStringLiteral("update gebied set beschrijving = 'bijgewerkt' where gebiedid = 1;\n"));
    ASSERT_TRUE(Run(0, QStringLiteral("4.9"))) << Failure.toStdString();
    // Ends the fixture connection's transaction, so that the queries below see what the run
    // committed on its own connection.
    Db().RollbackRetaining();
    EXPECT_EQ(Db().GetText(QStringLiteral("SELECT VERSIENUMMER FROM JOVERSIE")), QStringLiteral("4.9"));
    EXPECT_EQ(Db().GetText(QStringLiteral("SELECT BESCHRIJVING FROM GEBIED WHERE GEBIEDID = 1")),
              QStringLiteral("bijgewerkt"));
}

// The three cases fail at different depths: in the script, in the step after the script, and while
// placing files. The cases share one database, so each also depends on the one before having been
// undone completely.
TEST_P(UpdatePackage, NothingHalfApplied)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    QString fifty;
    // Makes 49 inserts with keys 101 to 149; both places of %1 in a line get the same number.
    for (int k = 1; k < 50; ++k)
        fifty += QStringLiteral("insert into gebied (gebiedid, beschrijving) values (%1, 'gebied %1');\n")
                     .arg(100 + k);
    // The script's own COMMIT must not make anything permanent that the failed run has to take
    // back; the database comparison below would show it.
    fifty.insert(0, QStringLiteral("COMMIT;\n"));
    // Only the last insert contains this text. Its key becomes 148, which the insert before it has
    // just used, so 48 good inserts precede the failure and must disappear again.
    fifty.replace(QStringLiteral("(149, 'gebied 149')"), QStringLiteral("(148, 'dubbel')"));
    const struct {
        const char* Name;
        const char* OldVersion;
        const char* NewVersion;
        QString Script;
        bool DirectoryAtTarget;
        const char* Message;
    } cases[] = {
        // Line 1 is "COMMIT;", so the 50th line is the duplicate key.
        {"regel 50", "4.8", "4.9", fifty, false,
         "Regel 50 van het script update.sql is mislukt:\ninsert into gebied (gebiedid, beschrijving) values "
         "(148, "
         "'dubbel');\nDe database meldt: "},
        // The 4.4 POST step finds its table gone.
        {"POST", "4.3", "4.4",
         QStringLiteral("insert into gebied (gebiedid, beschrijving) values (200, 'nieuw');\ndrop table "
                        "STUFBGPERSOON;\n"),
         false, "STUFBGPERSOON"},
        {"doel", "4.8", "4.9",
         QStringLiteral("insert into gebied (gebiedid, beschrijving) values (201, 'x');\n"), true,
         "Kan bestand '"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(FProgram + QStringLiteral("pakket")).removeRecursively();
        const QString folder =
            WritePackage(QStringLiteral("pakket"),
                         Ini(QString::fromLatin1(c.OldVersion), QString::fromLatin1(c.NewVersion)), c.Script);
        // With several files in the package, a failure at one of them would show if another had
        // already been replaced. In the "doel" case a folder stands where the file YolPE_ora has
        // to go, while Jovik_ora could be replaced without trouble.
        WriteText(folder + QStringLiteral("executables/Jovik_ora"), QStringLiteral("nieuw hoofdprogramma"));
        WriteText(folder + QStringLiteral("executables/YolPE_ora"), QStringLiteral("nieuwe printer"));
        WriteText(folder + QStringLiteral("models/nieuw.mdl"), QStringLiteral("nieuw model"));
        // A successful run deletes this file, so it must still be there after a failed one.
        WriteText(FProgram + QStringLiteral("ROBOEX32.DLL"), QStringLiteral("oud"));
        if (c.DirectoryAtTarget)
            QDir().mkpath(FProgram + QStringLiteral("YolPE_ora"));
        // A successful run turns a plain password into its hash form. Starting from a plain one
        // makes that change visible in the dump if it outlives the failure.
        Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE GEBRUIKER SET PASWOORD = 'platte tekst' WHERE GEBRUIKERID = %1")
                .arg(fixture::Medewerker));
        Db().CommitRetaining();
        SetVersion(QString::fromLatin1(c.OldVersion));
        const QString before = Dump();
        const QString files = DumpFolder(FProgram);
        const QString models = DumpFolder(FModels);
        EXPECT_FALSE(Run(0));
        EXPECT_TRUE(Failure.contains(QString::fromLatin1(c.Message), Qt::CaseInsensitive))
            << Failure.toStdString();
        EXPECT_EQ(Dump().toStdString(), before.toStdString());
        EXPECT_EQ(DumpFolder(FProgram).toStdString(), files.toStdString());
        EXPECT_EQ(DumpFolder(FModels), models);
        // Takes away the folder of the "doel" case; does nothing where there is none.
        QDir(FProgram + QStringLiteral("YolPE_ora")).removeRecursively();
    }
}

// The script holds only an empty line, so what is found in the database afterwards comes from the
// engine's own steps between 4.2 and 4.4 and not from the package.
TEST_P(UpdatePackage, From42To44RunsBothPostSteps)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    Db().ExecuteSQLStatement(QStringLiteral("CREATE TABLE GES_PERSOONBED (PERSOONNR INTEGER, ROLNR INTEGER, "
                                            "PRODUKTTYPENR INTEGER, GES_BEDRIJFNR INTEGER)"));
    // The row to look for later: person 5 with company 8 must turn up exactly once in
    // GES_ROLPERSOON.
    Db().ExecuteSQLStatement(QStringLiteral("INSERT INTO GES_PERSOONBED VALUES (5, 6, 7, 8)"));
    // Empties the area in the whole table, so that the count of 0 below can only come from the run
    // filling it in.
    Db().ExecuteSQLStatement(QStringLiteral("UPDATE STUFBGPERSOON SET GEBIEDNR = NULL"));
    Db().ExecuteSQLStatement(QStringLiteral("UPDATE GEBRUIKER SET PASWOORD = 'Geheim' WHERE GEBRUIKERID = %1")
                                 .arg(fixture::Medewerker));
    Db().CommitRetaining();
    SetVersion(QStringLiteral("4.2"));
    const QString folder = WritePackage(QStringLiteral("pakket"), Ini("4.2", "4.4"), QStringLiteral("\n"));
    WriteText(FModels + QStringLiteral("apv_tmpl_Aanvraag_Advies.mdl"), QStringLiteral("verwarrend"));
    WriteText(FModels + QStringLiteral("apv_tmpl_Aanvraag_Advies.xml"), QStringLiteral("verwarrend"));
    WriteText(FModels + QStringLiteral("eigen.mdl"), QStringLiteral("blijft"));
    ASSERT_TRUE(Run(0)) << Failure.toStdString();
    EXPECT_TRUE(InProgress(QStringLiteral("Landelijke update 4.2 naar 4.4")));
    Db().RollbackRetaining();
    EXPECT_EQ(Db().GetInteger(QStringLiteral("SELECT count(*) FROM GES_ROLPERSOON WHERE PERSOONNR = 5 AND "
                                             "GES_BEDRIJFNR = 8"),
                              -1),
              1);
    EXPECT_EQ(
        Db().GetInteger(QStringLiteral("SELECT count(*) FROM STUFBGPERSOON WHERE GEBIEDNR IS NULL"), -1), 0);
    EXPECT_EQ(Db().GetText(QStringLiteral("SELECT VERSIENUMMER FROM JOVERSIE")), QStringLiteral("4.4"));
    // The old plain password is in its hash form now and still opens the account.
    const QString stored = Db().GetText(
        QStringLiteral("SELECT PASWOORD FROM GEBRUIKER WHERE GEBRUIKERID = %1").arg(fixture::Medewerker));
    EXPECT_TRUE(IsHashedPassword(stored));
    // Stored as "Geheim" and checked as "geheim": the difference in capitals must not lock the
    // user out after the conversion.
    EXPECT_EQ(CheckUserPassword(QStringLiteral("geheim"), stored), pcOk);
    // The by-law templates of 4.4 are gone, the others stay.
    EXPECT_EQ(QDir(FModels).entryList(QDir::Files), QStringList{QStringLiteral("eigen.mdl")});
    Q_UNUSED(folder);
}

// A folder without an ini does not count as a package. The index used by GetFileName and
// GetFileDir is the position in the list last made, and an index past its end gives an empty path.
TEST_P(UpdatePackage, ListAndDuplicateDescriptions)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    WritePackage(QStringLiteral("a"), Ini("4.8", "4.9"), QString());
    WritePackage(QStringLiteral("b"), QStringLiteral("beschrijving=Iets anders\n"), QString());
    QDir().mkpath(FProgram + QStringLiteral("geen_pakket"));
    QStringList list;
    FModules->Updates.MaakLijst(list, true);
    EXPECT_EQ(list, (QStringList{QStringLiteral("Update 4.9"), QStringLiteral("Iets anders")}));
    EXPECT_EQ(FModules->Updates.GetFileName(1), FProgram + QStringLiteral("b/update_ora.ini"));
    EXPECT_EQ(FModules->Updates.GetFileDir(2), QString());
    EXPECT_TRUE(FUi->Messages().isEmpty());

    // Ini takes the description from the new version, so this package is called "Update 4.9" like
    // package "a", although it starts from 4.7.
    WritePackage(QStringLiteral("c"), Ini("4.7", "4.9"), QString());
    FModules->Updates.MaakLijst(list, true);
    // One duplicate empties the whole list, "Iets anders" included, so nothing can be chosen until
    // the user has removed one of the two.
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(FModules->Updates.GetFileDir(0), QString());
    ASSERT_EQ(FUi->Messages().size(), 1);
    EXPECT_EQ(FUi->Messages()[0],
              QStringLiteral("Er zijn twee updates met beschrijving \"Update 4.9\" gevonden. "
                             "Wellicht betreft dit twee versies van dezelfde update. Wis er één "
                             "en start de update opnieuw."));
}

// A repair needs no package, index or version: the thread is made with utRepair and executed
// directly on this thread, so the progress lines are complete when Execute returns.
TEST_P(UpdatePackage, RepairRun)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    // The delivered kind 1 is "overlastgevende persoon".
    Db().ExecuteSQLStatement(QStringLiteral("UPDATE SUBPERSOON SET SUBPERSOONSOORTNR = 2"));
    Db().ExecuteSQLStatement(
        QStringLiteral("INSERT INTO ZAAK (ZAAKID, SUBJECTNR, PRODUKTTYPENR) VALUES (901, %1, 19)")
            .arg(fixture::SubjectPersoon));
    Db().CommitRetaining();
    TThreadUpdate thread(*FModules, utRepair);
    QStringList progress;
    QObject::connect(&thread, &TThreadUpdate::ProgressLine, [&](const QString& t, int) { progress << t; });
    ASSERT_TRUE(thread.Execute());
    EXPECT_EQ(progress.last(), QStringLiteral("Reparatie uitgevoerd"));
    EXPECT_TRUE(progress.contains(QStringLiteral("Reparatie klaar")));
    Db().RollbackRetaining();
    EXPECT_EQ(
        Db().GetInteger(QStringLiteral("SELECT SUBPERSOONSOORTNR FROM SUBPERSOON WHERE SUBPERSOONID = %1")
                            .arg(fixture::SubPersoon),
                        -1),
        1);
}

// Runs each TEST_P above once per backend; the version number test is a plain TEST and runs once.
INSTANTIATE_TEST_SUITE_P(Backends, UpdatePackage, ::testing::ValuesIn(AllBackends()), BackendNamePrinter());

} // namespace
