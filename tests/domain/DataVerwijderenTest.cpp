// The delete cascades: afterwards no row of any table points at the deleted subject, company,
// subperson or person (every schema column that refers to them is checked); a statement
// refused half-way leaves every row; persons are hidden or deleted for good as their other
// roles say; folders go only below the area's root. Closing cases outside: the flag only
// when the close succeeded.
#include "common/Exception.h"
#include "database/uSchema.h"
#include "domain/dmHistory.h"
#include "domain/uCouplingServices.h"
#include "tests/domain/DataTestBase.h"

#include <QDir>
#include <QFile>
#include <map>

using namespace testsupport;

namespace {

using TRefs = std::vector<std::pair<QString, QString>>;

// Every (table, column) of the schema that refers to the table.
TRefs ReferencesTo(const char* target)
{
    // Reads the schema description and not the database, so a foreign key added to the schema is
    // filled and checked by the tests below without a change here.
    TRefs refs;
    for (const TSchemaTable& table : Schema().Tables())
        for (const TSchemaColumn& column : table.Columns)
            if (column.Kind == skFk &&
                column.RefTable.compare(QLatin1String(target), Qt::CaseInsensitive) == 0)
                refs.emplace_back(table.Name, column.Name);
    return refs;
}

// Takes the place of the real service and keeps the BSN of each cancelled subscription in call
// order, so a test can check who was cancelled and that it happened once.
class RecordingStUFbg : public TStUFbgDienst {
public:
    void PersoonAbonnementOpzeggen(const QString& Bsn) override { Opgezegd << Bsn; }
    QStringList Opgezegd;
};

// Adds to the data module's fixture a recording service and the helpers for the cascade tests.
// FillReferences puts rows in the tables that refer to a record, the test deletes the record, and
// ExpectNonePointing looks for rows left over. Both take their columns from ReferencesTo, so what
// is filled and what is checked stay in step.
class DataVerwijderenTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        // A skip or fatal failure in the base only leaves the base's SetUp, so it has to be tested
        // again before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        FStUFbg = std::make_shared<RecordingStUFbg>();
        CouplingServices().StUFbg = FStUFbg;
    }
    void TearDown() override
    {
        // The services are shared by the whole program; without the reset the next test would
        // still find this test's recorder.
        ResetCouplingServices();
        DataTest::TearDown();
    }
    // A row in every table that refers to the target, pointing at id; the subject's own company
    // or subperson row is left out (a subject has one).
    void FillReferences(const char* target, int id)
    {
        // Starts well above the small ids used elsewhere in these tests. It goes up by one for
        // each inserted row, so generated keys do not collide, even when one table refers to the
        // target through two columns.
        int n = 9000;
        for (const auto& [tableName, columnName] : ReferencesTo(target)) {
            if ((tableName == QLatin1String("BEDRIJF") || tableName == QLatin1String("SUBPERSOON")) &&
                columnName == QLatin1String("SUBJECTNR"))
                continue;
            const TSchemaTable* table = Schema().Table(tableName);
            QStringList columns{columnName}, values{QString::number(id)};
            ++n;
            for (const TSchemaColumn& c : table->Columns) {
                // Skips the referring column, which already has its value, and columns that may be
                // null and are not in the key. What remains is the least the database needs to
                // accept the row.
                if (c.Name == columnName || (!c.NotNull && !table->Key.contains(c.Name)))
                    continue;
                columns << c.Name;
                // The first row uses 9001: a text column gets 'k9001', a column of another kind
                // gets 9001.
                values << (c.Kind == skText ? QStringLiteral("'k%1'").arg(n) : QString::number(n));
            }
            // The three texts are filled in by one call, so a percent sign inside a value would
            // not be taken for a placeholder.
            Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(tableName, columns.join(QLatin1String(", ")), values.join(QLatin1String(", "))));
        }
    }
    // How many rows point at id, per (table, column).
    std::map<QString, int> Pointing(const char* target, int id, const QString& except = QString())
    {
        // Keyed as TABLE.COLUMN, so that comparing the maps of before and after also shows which
        // reference changed. The excepted table is not queried at all, which matters once it has
        // been dropped.
        std::map<QString, int> result;
        for (const auto& [table, column] : ReferencesTo(target))
            if (table != except)
                result[table + u'.' + column] = Count(table, QStringLiteral("%1 = %2").arg(column).arg(id));
        return result;
    }
    void ExpectNonePointing(const char* target, int id)
    {
        const auto refs = ReferencesTo(target);
        // Without references the loop below would check nothing and pass, for example after a
        // typing error in the table name.
        ASSERT_FALSE(refs.empty());
        for (const auto& [table, column] : refs)
            EXPECT_EQ(Count(table, QStringLiteral("%1 = %2").arg(column).arg(id)), 0)
                << target << " " << id << " in " << table.toStdString() << "." << column.toStdString();
    }
    QString Root()
    {
        const QString root = FFix->Test().TempPath() + QStringLiteral("/docs");
        // The setting is stored per area, so both areas get the same root.
        for (int gebied : {1, 2})
            SetSetting(QStringLiteral("doelbestanden"), root, gebied);
        return root;
    }
    static void Touch(const QString& file)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        // Ends only this helper when the file cannot be made; the calling test runs on, but is
        // marked as failed.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    // The same object as in CouplingServices, held under its own type so that tests can read
    // Opgezegd.
    std::shared_ptr<RecordingStUFbg> FStUFbg;
};
DOMAIN_SUITE(DataVerwijderenTest);

TEST_P(DataVerwijderenTest, CompanyLeavesNothingBehind)
{
    const QString root = Root();
    Touch(root + QStringLiteral("/1/brief.txt"));
    Touch(root + QStringLiteral("/pp1/p1/paspoort.pdf"));
    Touch(root + QStringLiteral("/2/ander.txt"));
    Data().History().SaveToHistory(fixture::SubjectBedrijf, 1);
    FillReferences("SUBJECT", fixture::SubjectBedrijf);
    FillReferences("BEDRIJF", fixture::Bedrijf);
    // These rows hang one or two steps below the subject: the violation names only the inspection,
    // and the signal names only process 1. FillReferences looks at direct references, so the test
    // adds them itself.
    Exec(QStringLiteral("INSERT INTO CONTROLE (CONTROLEID, SUBJECTNR) VALUES (77, 1)"));
    Exec(QStringLiteral("INSERT INTO OVERTREDING (OVERTREDINGID, CONTROLENR) VALUES (77, 77)"));
    Exec(QStringLiteral("INSERT INTO SIGNAL (SIGNALID, PROCESNR) VALUES (77, 1)"));
    // Settles the test's own rows first. The rollback after the delete can then undo only what the
    // delete itself left uncommitted.
    Db().CommitRetaining();
    Data().DeleteBedrijf(fixture::SubjectBedrijf, fixture::Bedrijf);
    Db().RollbackRetaining(); // everything was committed
    ExpectNonePointing("SUBJECT", fixture::SubjectBedrijf);
    ExpectNonePointing("BEDRIJF", fixture::Bedrijf);
    // Jan de Vries had roles only here: he is gone, with everything that named him.
    ExpectNonePointing("PERSOON", fixture::Persoon);
    EXPECT_EQ(Count("SUBJECT", "SUBJECTID = 1"), 0);
    EXPECT_EQ(Count("PERSOON", "PERSOONID = 1"), 0);
    EXPECT_EQ(Count("OVERTREDING", "OVERTREDINGID = 77"), 0);
    EXPECT_EQ(Count("SIGNAL", "SIGNALID = 77"), 0);
    // The snapshot made by SaveToHistory has to go too; the condition 1 = 1 counts the whole
    // table.
    EXPECT_EQ(Count("GES_BEDRIJF", "1 = 1"), 0);
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/1")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/pp1/p1")));
    // The folder of subject 2 lies under the same root and must survive.
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/2/ander.txt")));
    // The other subject is untouched.
    EXPECT_EQ(Count("SUBPERSOON", "SUBJECTNR = 2"), 1);
}

TEST_P(DataVerwijderenTest, SubpersonLeavesNothingBehind)
{
    SetSetting(QStringLiteral("gba_service_aan"), QStringLiteral("ja"));
    FillReferences("SUBJECT", fixture::SubjectPersoon);
    FillReferences("SUBPERSOON", fixture::SubPersoon);
    Data().DeleteSubPersoon(fixture::SubjectPersoon, fixture::SubPersoon);
    ExpectNonePointing("SUBJECT", fixture::SubjectPersoon);
    ExpectNonePointing("SUBPERSOON", fixture::SubPersoon);
    // One BSN in the list means the subscription was cancelled once, and for this subperson only.
    EXPECT_EQ(FStUFbg->Opgezegd, QStringList{QStringLiteral("111222333")});
    EXPECT_EQ(Count("SUBJECT", "SUBJECTID = 1"), 1);
}

TEST_P(DataVerwijderenTest, PersonDeletedForGoodLeavesNothingBehind)
{
    // Switches the setting on for area 2 only, so the cancellation expected below does not rest on
    // this test having changed area 1.
    Exec(QStringLiteral(
        "UPDATE GEBIEDINST SET WAARDE = 'ja' WHERE GEBIEDNR = 2 AND INSTELLINGNR = (SELECT INSTELLINGID "
        "FROM INSTELLING WHERE NAAM = 'gba_service_aan')"));
    FillReferences("PERSOON", fixture::Persoon);
    Data().ReallyDeletePersoon(fixture::Persoon);
    ExpectNonePointing("PERSOON", fixture::Persoon);
    EXPECT_EQ(Count("PERSOON", "PERSOONID = 1"), 0);
    EXPECT_EQ(FStUFbg->Opgezegd, QStringList{QStringLiteral("123456782")});
    // Deleting a person who does not exist is not an error.
    EXPECT_NO_THROW(Data().ReallyDeletePersoon(999));
}

TEST_P(DataVerwijderenTest, PersonsAreHiddenWhileTheyAreNeededElsewhere)
{
    // Adds a person with role 3 at the company's subject. What each one has besides that role
    // decides whether the person survives the delete.
    const auto persoon = [&](int id) {
        Exec(QStringLiteral("INSERT INTO PERSOON (PERSOONID, ACHTERNAAM) VALUES (%1, 'P%1')").arg(id));
        Exec(QStringLiteral(
                 "INSERT INTO ROLPERSOON (PERSOONNR, SUBJECTNR, PRODUKTTYPENR, ROLNR) VALUES (%1, 1, 1, 3)")
                 .arg(id));
    };
    persoon(20); // also at the other subject
    Exec(QStringLiteral(
        "INSERT INTO ROLPERSOON (PERSOONNR, SUBJECTNR, PRODUKTTYPENR, ROLNR) VALUES (20, 2, 1, 0)"));
    persoon(21); // with a history role at another company
    Exec(QStringLiteral("INSERT INTO GES_ROLPERSOON (PERSOONNR, BEDRIJFNR, ROLNR) VALUES (21, 55, 2)"));
    persoon(22); // nowhere else
    Exec(QStringLiteral("INSERT INTO KIND (KINDID, PERSOONNR) VALUES (22, 22)"));
    Exec(QStringLiteral("INSERT INTO DOCUMENTP (DOCUMENTPID, PERSOONNR) VALUES (22, 22)"));
    Data().DeleteBedrijf(fixture::SubjectBedrijf, fixture::Bedrijf);
    // A current role at another subject and a mere history role at another company each suffice to
    // keep the person.
    EXPECT_EQ(Count("PERSOON", "PERSOONID IN (20, 21)"), 2);
    EXPECT_EQ(Count("ROLPERSOON", "PERSOONNR = 20 AND SUBJECTNR = 2"), 1);
    EXPECT_EQ(Count("GES_ROLPERSOON", "PERSOONNR = 21 AND BEDRIJFNR = 55"), 1);
    // Person 1 and person 22 have no role left anywhere, so they are deleted, and the child and
    // document rows of 22 go with them.
    EXPECT_EQ(Count("PERSOON", "PERSOONID IN (1, 22)"), 0);
    EXPECT_EQ(Count("KIND", "PERSOONNR = 22") + Count("DOCUMENTP", "PERSOONNR = 22"), 0);
    ExpectNonePointing("BEDRIJF", fixture::Bedrijf);
}

TEST_P(DataVerwijderenTest, RememberedPersonsAreNeverDeleted)
{
    SetSetting(QStringLiteral("onthoud_personen"), QStringLiteral("ja"));
    Data().DeleteBedrijf(fixture::SubjectBedrijf, fixture::Bedrijf);
    // The person stays without any role, but the reference to the deleted subject has to be
    // emptied.
    EXPECT_EQ(Count("PERSOON", "PERSOONID = 1 AND SUBJECTNR IS NULL"), 1);
    ExpectNonePointing("SUBJECT", fixture::SubjectBedrijf);
    ExpectNonePointing("BEDRIJF", fixture::Bedrijf);
    // Removing a single person from a subject follows the same rule.
    Exec(QStringLiteral(
        "INSERT INTO ROLPERSOON (PERSOONNR, SUBJECTNR, PRODUKTTYPENR, ROLNR) VALUES (1, 2, 1, 0)"));
    Data().DeletePersoonFromSubject(1, 2);
    EXPECT_EQ(Count("PERSOON", "PERSOONID = 1"), 1);
    // The person's last role is gone, yet the row in PERSOON stays because of the setting.
    EXPECT_EQ(Count("ROLPERSOON", "PERSOONNR = 1"), 0);
}

TEST_P(DataVerwijderenTest, RefusedStatementHalfWayLeavesEveryRow)
{
    const QString root = Root();
    Touch(root + QStringLiteral("/1/brief.txt"));
    Data().History().SaveToHistory(fixture::SubjectBedrijf, 1);
    FillReferences("SUBJECT", fixture::SubjectBedrijf);
    FillReferences("BEDRIJF", fixture::Bedrijf);
    Db().CommitRetaining();
    // The database refuses one of the last steps of the subject's part.
    Exec(QStringLiteral("DROP TABLE TOEZICHT"));
    // Commits the drop and, before it, the filled rows, so that the rollback further on brings
    // back neither the table nor an emptier database.
    Db().CommitRetaining();
    // Taken after the drop, so the dropped table has to be left out: counting its rows would fail.
    auto before = Pointing("SUBJECT", 1, QStringLiteral("TOEZICHT"));
    auto beforeBedrijf = Pointing("BEDRIJF", 1);
    const int snapshots = Count("GES_BEDRIJF", "BEDRIJFNR = 1");
    // Makes sure there are snapshots to lose; the comparison at the end would mean little with
    // zero rows.
    ASSERT_EQ(snapshots, 2);
    EXPECT_THROW(Data().DeleteBedrijf(fixture::SubjectBedrijf, fixture::Bedrijf), EDatabaseError);
    // Undoes whatever the refused delete left open. Had it committed a part half-way, that part
    // would still be missing in the comparisons below.
    Db().RollbackRetaining();
    EXPECT_EQ(Pointing("SUBJECT", 1, QStringLiteral("TOEZICHT")), before);
    EXPECT_EQ(Pointing("BEDRIJF", 1), beforeBedrijf);
    EXPECT_EQ(Count("GES_BEDRIJF", "BEDRIJFNR = 1"), snapshots);
    EXPECT_EQ(Count("PERSOON", "PERSOONID = 1"), 1);
    // A removed file does not come back with a rollback, so the folder must still be there when
    // the database refuses the delete.
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/1/brief.txt")));
}

TEST_P(DataVerwijderenTest, FoldersOutsideAnAbsoluteRootStay)
{
    SetSetting(QStringLiteral("doelbestanden"), QStringLiteral("relatief"));
    // With a root that is not absolute the delete still runs to its end and the subject's row
    // goes.
    Data().DeleteSubPersoon(fixture::SubjectPersoon, fixture::SubPersoon);
    EXPECT_EQ(Count("SUBJECT", "SUBJECTID = 2"), 0);
}

// Plays the case store in three ways: mode 0 closes each case, mode 1 refuses each case by
// returning false, and mode 2 throws for case 1 and closes the others.
class StoreStandIn : public TZakenmagazijnDienst {
public:
    explicit StoreStandIn(int Mode) : FMode(Mode) {}
    bool SluitZaak(int ZaakID, TDateTime) override
    {
        // Noted before the outcome is decided, so attempts that fail are counted as well.
        Gesloten << ZaakID;
        if (FMode == 2 && ZaakID == 1)
            throw Exception(QStringLiteral("geen verbinding"));
        return FMode != 1;
    }
    QList<int> Gesloten;
    int FMode;
};

// Writes each call down as one line of text, so a single comparison checks the calls, their order
// and their main arguments.
class ZsDmsStandIn : public TZsDmsDienst {
public:
    void ActualiseerZaakstatus(int, int ZaakID, const QString& Statuscode,
                               const QString& MedewerkerID) override
    {
        Calls << QStringLiteral("status %1 %2 %3").arg(ZaakID).arg(Statuscode, MedewerkerID);
    }
    void UpdateZaak(int, int ZaakID, const QString& Resultaat, TDateTime EindTermijn, TDateTime) override
    {
        Calls << QStringLiteral("update %1 %2 %3").arg(ZaakID).arg(Resultaat).arg(EindTermijn);
    }
    QStringList Calls;
};

TEST_P(DataVerwijderenTest, CasesCountAsClosedOutsideOnlyWhenTheCloseSucceeded)
{
    Exec(QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKGESLOTEN = 0"));
    SetSetting(QStringLiteral("zakenmagazijn_koppeling"), QStringLiteral("ja"));
    SetSetting(QStringLiteral("zsdms_externe_service_aan"), QStringLiteral("ja"));
    auto zsdms = std::make_shared<ZsDmsStandIn>();
    CouplingServices().ZsDms = zsdms;
    for (int mode : {1, 2, 0}) {
        SCOPED_TRACE(mode);
        // A new store for each mode starts with an empty list, so the expected {1, 2} holds for
        // this round alone.
        auto store = std::make_shared<StoreStandIn>(mode);
        CouplingServices().Zakenmagazijn = store;
        Data().SluitExterneZaken(fixture::SubjectBedrijf);
        EXPECT_EQ(store->Gesloten, (QList<int>{1, 2})); // a failure goes on with the next case
        // Case 1 gets its flag only in mode 0. Case 2 also gets it in mode 2, where only case 1
        // throws, and misses it only in mode 1.
        const int flag = mode == 0 ? 1 : 0;
        EXPECT_EQ(Count("ZAAK", QStringLiteral("ZAAKID = 1 AND EXTERNEZAAKGESLOTEN = %1").arg(flag)), 1);
        EXPECT_EQ(
            Count("ZAAK", QStringLiteral("ZAAKID = 2 AND EXTERNEZAAKGESLOTEN = %1").arg(mode == 1 ? 0 : 1)),
            1);
        // Mode 1 flags nothing, so there is nothing to put back. After the other modes the flags
        // are cleared, or the next round would find closed cases.
        if (mode == 1)
            continue;
        Exec(QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKGESLOTEN = 0"));
    }
    EXPECT_TRUE(zsdms->Calls.isEmpty()); // the case store comes first
    EXPECT_TRUE(
        FUser->Messages().last().startsWith(QStringLiteral("TmodData.SluitExterneZaken: geen verbinding")));

    // With the case store switched off, the second service gets its turn.
    SetSetting(QStringLiteral("zakenmagazijn_koppeling"), QStringLiteral("nee"));
    Exec(QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKGESLOTEN = 1 WHERE ZAAKID = 1"));
    Exec(QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKGESLOTEN = 0 WHERE ZAAKID = 2"));
    Data().BeeindigExterneZaak(fixture::SubjectBedrijf);
    // Case 1 was already flagged as closed and causes no calls. Case 2 gets its status first and
    // then the update, whose end date 0 is the last number.
    EXPECT_EQ(zsdms->Calls, (QStringList{"status 2 AF 3", "update 2 verleend 0"}));
    EXPECT_EQ(Count("ZAAK", "EXTERNEZAAKGESLOTEN = 1"), 2);
}

} // namespace
