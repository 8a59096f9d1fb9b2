// The trays and subject lists of the main window on a fixture with known answers (normal
// user, show-all, no user, product filters, the events-only and hospitality profiles), the
// lock of a whole subject, the hand-over of processes and the status of a subject.
#include "common/dmYOLIniFile.h"
#include "tests/domain/DataTestBase.h"

using namespace testsupport;

namespace {

using Ids = std::set<int>;

// Adds subjects 10 to 19 to the base fixture, with process and state ids equal to the subject id.
// Each of them differs from the others in one property, such as owner, edge, permit or district.
// The list tests compare complete id sets, so one extra row here can change the expected answers
// of several tests.
class DataLijstenTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        // A skip or fatal failure inside the base SetUp returns from that function only, so
        // without this check the statements below would still run on a fixture that was not built.
        if (IsSkipped() || HasFatalFailure())
            return;
        Data().SetIni(&FIni);
        const auto state = [&](int id, int proces, int edge) { AddState(id, proces, edge); };
        AddSubject(10, QStringLiteral("Ander"));
        // The process belongs to another user, so subject 10 turns up only when the lists are not
        // limited to the user's own processes.
        AddProces(10, 10, 1, fixture::Beheerder);
        state(10, 10, fixture::EdgeBesluiten);
        // The third argument is what sets subject 11 apart: it is in none of the expected sets,
        // not even with show-all on.
        AddSubject(11, QStringLiteral("Gewist"), 1);
        AddProces(11, 11, 1, fixture::Medewerker);
        state(11, 11, fixture::EdgeBesluiten);
        AddSubject(12, QStringLiteral("Weigering"));
        AddProces(12, 12, 22, fixture::Medewerker);
        state(12, 12, fixture::EdgeWeigeren);
        AddSubject(13, QStringLiteral("Verlopen"));
        AddProces(13, 13, 1, fixture::Medewerker);
        state(13, 13, fixture::EdgeStart);
        // The permit ended in 2020, so subject 13 must still count as one without a permit.
        Exec(QStringLiteral(
                 "INSERT INTO VERGUNNING (VERGUNNINGID, SUBJECTNR, PRODUKTTYPENR, GELDIGHEIDSDATUM) VALUES "
                 "(13, 13, 1, %1)")
                 .arg(DateTimeToSQL(EncodeDate(2020, 1, 1), dtOracle)));
        // In SQL a NOT IN over a set that holds a NULL is not true for any row; this permit would
        // expose that in the list of subjects without one.
        Exec(QStringLiteral(
            "INSERT INTO VERGUNNING (VERGUNNINGID, SUBJECTNR, PRODUKTTYPENR) VALUES (14, NULL, 1)"));
        AddSubject(14, QStringLiteral("Artikel 35"));
        AddProces(14, 14, 9, fixture::Medewerker);
        Exec(QStringLiteral(
                 "INSERT INTO ONTHEFFING (ONTHEFFINGID, SUBJECTNR, TYPEONTHEFFINGNR) VALUES (14, 14, %1)")
                 .arg(Data().GetOntheffingFromBeschrijving(QStringLiteral("artikel 35"))));
        // Subject 15 has no process at all; its one link to the user is the row in
        // INTERNEBETROKKENE.
        AddSubject(15, QStringLiteral("Intern betrokken"));
        Exec(QStringLiteral("INSERT INTO INTERNEBETROKKENE (SUBJECTNR, GEBRUIKERNR) VALUES (15, %1)")
                 .arg(fixture::Medewerker));
        // Workflow role 1 of the user's department may run edge 2; service-user processes stand on it.
        Exec(QStringLiteral("INSERT INTO WFROLEINSTANTIE (WFROLENR, INSTANTIENR) VALUES (1, %1)")
                 .arg(fixture::Afdeling));
        Exec(QStringLiteral("INSERT INTO INSTANTIESD (INSTANTIENR, STADSDEELNR) VALUES (%1, 5)")
                 .arg(fixture::Afdeling));
        // The rows combine product types 22 and 1 with no district, the department's own district
        // 5 and another district 6. The district is text because it goes into the SQL as a
        // literal, where NULL must stand without quotes.
        const struct {
            int Id, Produkttype;
            const char* Stadsdeel;
        } service[] = {{16, 22, "NULL"}, {17, 1, "NULL"}, {18, 22, "5"}, {19, 22, "6"}};
        for (const auto& s : service) {
            AddSubject(s.Id, QStringLiteral("Extern %1").arg(s.Id), 0, QString::fromLatin1(s.Stadsdeel));
            AddProces(s.Id, s.Id, s.Produkttype, fixture::Frontoffice);
            state(s.Id, s.Id, fixture::EdgeBeoordelen);
        }
        // Committed so that a second connection, as in the lock test, can see the rows.
        Db().CommitRetaining();
    }
    // Builds a new set, so a call replaces the earlier selection and an empty list selects no
    // product type. The numbers are cast straight to the enumeration, whose values are the product
    // type numbers.
    void Types(std::initializer_list<int> types)
    {
        TCurrentProduktTypes set;
        for (int t : types)
            set.Include(static_cast<TCurrentProduktType>(t));
        Data().SetCurrentProduktType(set);
    }

    // Data() gets a pointer to this member, so the tests can change the profile through
    // UserSetting() after SetUp and the next list follows it.
    TmodYolIniFile FIni;
};
DOMAIN_SUITE(DataLijstenTest);

// The settings stay on Data() from one step to the next, so the order of the statements matters:
// the filter checks below run while the user number is still 0.
TEST_P(DataLijstenTest, StateListTrays)
{
    // Subject 14 has a process but no state and 15 has no process, so neither is in a tray; 12
    // stands on the refusal edge and belongs to the other tray.
    EXPECT_EQ(Open(Data().ActivateBedrijfStatusList(fixture::StateListAanvraag)), (Ids{1, 13}));
    EXPECT_EQ(Open(Data().ActivateBedrijfStatusList(fixture::StateListWeigeren)), (Ids{12}));
    const Ids alle{1, 10, 13, 16, 17, 18, 19};
    Data().SetShowAllBedrijven(true);
    EXPECT_EQ(Open(Data().ActivateBedrijfStatusList(fixture::StateListAanvraag)), alle);
    Data().SetShowAllBedrijven(false);
    Data().SetGebruikernummer(0);
    EXPECT_EQ(Open(Data().ActivateBedrijfStatusList(fixture::StateListAanvraag)), alle);
    // Only the selected product types, or the fast filter.
    Data().SetFilterInStatusBak(true);
    Types({22});
    EXPECT_EQ(Open(Data().ActivateBedrijfStatusList(fixture::StateListAanvraag)), (Ids{16, 18, 19}));
    // The fast filter takes the place of the selected types: 22 is still selected, yet the
    // subjects with product type 1 come back.
    Data().SetFastFilter(1);
    EXPECT_EQ(Open(Data().ActivateBedrijfStatusList(fixture::StateListAanvraag)), (Ids{1, 10, 13, 17}));
    Data().SetFastFilter(0);
    Types({});
    // With the filter on, an empty selection means no subjects, not all of them.
    EXPECT_EQ(Open(Data().ActivateBedrijfStatusList(fixture::StateListAanvraag)), Ids{});
    EXPECT_EQ(Open(Data().ActivateBedrijfStatusList(999)), Ids{});
}

TEST_P(DataLijstenTest, SubjectListsWithAndWithoutPermit)
{
    Types({1, 3});
    EXPECT_EQ(Open(Data().ActivateSubjectLijst(true)), (Ids{1}));
    // A permit without a subject does not empty the list; an expired one does not count.
    EXPECT_EQ(Open(Data().ActivateSubjectLijst(false)), (Ids{13}));
    Data().SetShowAllBedrijven(true);
    // Show-all adds 10 and 17, which have product type 1 and other owners; 16, 18 and 19 have type
    // 22 and fall outside the selection of 1 and 3.
    EXPECT_EQ(Open(Data().ActivateSubjectLijst(false)), (Ids{10, 13, 17}));
    Data().SetShowAllBedrijven(false);
    // Product type 9: the valid exemptions of "artikel 35" count as permits.
    Data().SetFastFilter(9);
    EXPECT_EQ(Open(Data().ActivateSubjectLijst(true)), (Ids{14}));
    EXPECT_EQ(Open(Data().ActivateSubjectLijst(false)), Ids{});
    Data().SetFastFilter(0);
    Types({});
    EXPECT_EQ(Open(Data().ActivateSubjectLijst(true)), Ids{});
    EXPECT_EQ(Open(Data().ActivateSubjectLijst(false)), Ids{});
}

TEST_P(DataLijstenTest, RunningCasesOfTheUserAndTheDepartmentsRoles)
{
    Types({1, 3, 22});
    EXPECT_EQ(Open(Data().ActivateLopendeZakenLijst()), (Ids{1, 15}));
    Data().SetShowAllBedrijven(true);
    // Show-all adds processes of others whose edge a role of the department may run. Subjects 16
    // to 19 stand on such an edge; 10 stands on another one and stays out.
    EXPECT_EQ(Open(Data().ActivateLopendeZakenLijst()), (Ids{1, 15, 16, 17, 18, 19}));
    Data().SetAfdelingNR(fixture::Politieteam); // a department without workflow roles
    // Without roles the whole process route disappears, including the user's own subject 1.
    // Subject 15 stays because internal involvement does not depend on the department.
    EXPECT_EQ(Open(Data().ActivateLopendeZakenLijst()), (Ids{15}));
}

TEST_P(DataLijstenTest, OutsideSourcesByProfile)
{
    EXPECT_EQ(Open(Data().ActivateExterneBron()), (Ids{16, 17, 18, 19}));
    FIni.UserSetting().SetDrankEnHoreca(true);
    // Hospitality alone keeps product type 1, which of the four only subject 17 has; with both
    // profiles on, the list is complete again.
    EXPECT_EQ(Open(Data().ActivateExterneBron()), (Ids{17}));
    FIni.UserSetting().SetEvenementen(true);
    EXPECT_EQ(Open(Data().ActivateExterneBron()), (Ids{16, 17, 18, 19}));
    // Events only: event product types in the department's districts or in none.
    FIni.UserSetting().SetDrankEnHoreca(false);
    // Subject 17 drops out on its product type and 19 on district 6, while 16 has no district and
    // 18 has the department's own.
    EXPECT_EQ(Open(Data().ActivateExterneBron()), (Ids{16, 18}));
}

TEST_P(DataLijstenTest, LockSubjectTakesAllOrNothing)
{
    // Gives the subject a third process, so that the refusal can come after other processes have
    // already been locked.
    AddProces(30, fixture::SubjectBedrijf, 5, fixture::Medewerker);
    Db().CommitRetaining();
    // A second module on the same connection but with another user number, which is enough to act
    // as another holder.
    TmodDataParent ander(nullptr, &Db());
    ander.SetGebruikernummer(fixture::Beheerder);
    QString houder;
    ASSERT_TRUE(ander.LockProces(30, houder));
    QString andere;
    EXPECT_FALSE(Data().LockSubject(fixture::SubjectBedrijf, andere));
    EXPECT_EQ(andere, Data().GetGebruikerNaam(fixture::Beheerder));
    // Seen from another workstation: the first two are free again, the third is the other's.
    auto tweede = Connect(QStringLiteral("tweede"));
    EXPECT_EQ(tweede->GetInteger(
                  QStringLiteral("select count(*) from proces where subjectnr = 1 and locked_by = -1"), 0),
              2);
    EXPECT_EQ(tweede->GetInteger(QStringLiteral("select locked_by from proces where procesid = 30"), 0),
              fixture::Beheerder);
    ander.UnLockProces(30);
    Db().CommitRetaining();
    EXPECT_TRUE(Data().LockSubject(fixture::SubjectBedrijf, andere));
    // Brings the second connection up to date; it could otherwise go on reading its older view of
    // the rows.
    tweede->Refresh();
    EXPECT_EQ(tweede->GetInteger(
                  QStringLiteral("select count(*) from proces where subjectnr = 1 and locked_by = %1")
                      .arg(fixture::Medewerker),
                  0),
              3);
    // A second lock of the same user is refused too.
    EXPECT_FALSE(Data().LockSubject(fixture::SubjectBedrijf, andere));
    // Releasing three processes leaves one history row, on process 1. A repeated call finds
    // nothing to release, returns false and adds no row. The text is compared by its start because
    // the time of the lock follows.
    EXPECT_TRUE(Data().UnLockSubject(fixture::SubjectBedrijf, true));
    EXPECT_EQ(Count("VLAGHISTORIE", "CODE = 'unlock' AND PROCESNR = 1"), 1);
    EXPECT_TRUE(Text("SELECT BESCHRIJVING FROM VLAGHISTORIE WHERE CODE = 'unlock'")
                    .startsWith(QStringLiteral("Vrijgegeven door Medewerker. Gelocked door Medewerker op ")));
    EXPECT_FALSE(Data().UnLockSubject(fixture::SubjectBedrijf, true));
    EXPECT_EQ(Count("VLAGHISTORIE", "CODE = 'unlock'"), 1);
    // With nothing to lock the call succeeds, even for an unknown subject, so true does not prove
    // that the subject exists.
    EXPECT_TRUE(Data().LockSubject(fixture::SubjectPersoon, andere)); // no processes
    EXPECT_TRUE(Data().LockSubject(999, andere));
}

TEST_P(DataLijstenTest, HandOverAndStatus)
{
    // The doubled quote stores one apostrophe. The hand-over copies this name to SUBJECT.EIGENAAR,
    // so the apostrophe and the Ø must both survive that second write.
    Exec(QStringLiteral("UPDATE GEBRUIKER SET NAAM = 'O''Brien-Ørsted' WHERE GEBRUIKERID = %1")
             .arg(fixture::Inkijker));
    Data().UpdateGebruikerOnProces(fixture::ProcesLopend, fixture::Inkijker, true);
    EXPECT_EQ(Int("SELECT GEBRUIKERNR FROM PROCES WHERE PROCESID = 1"), fixture::Inkijker);
    EXPECT_EQ(Int("SELECT GEBRUIKERNR FROM ZAAK WHERE ZAAKID = 1"), fixture::Inkijker);
    EXPECT_EQ(Text("SELECT EIGENAAR FROM SUBJECT WHERE SUBJECTID = 1"), QStringLiteral("O'Brien-Ørsted"));
    // Handing over the subject moves both of its processes to user 3, which is Medewerker.
    Data().UpdateGebruikerOnSubject(fixture::Medewerker, fixture::SubjectBedrijf);
    EXPECT_EQ(Count("PROCES", "SUBJECTNR = 1 AND GEBRUIKERNR = 3"), 2);

    EXPECT_EQ(Data().GetStatus(1, 1), QStringLiteral("Aanvraag"));
    AddState(40, fixture::ProcesLopend, fixture::EdgeWeigeren);
    // The names of the states of one product type are joined with a comma; a type without a
    // process gives an empty string.
    EXPECT_EQ(Data().GetStatus(1, 1), QStringLiteral("Aanvraag, Weigeren van vergunning"));
    EXPECT_EQ(Data().GetStatus(1, 22), QString());
    EXPECT_EQ(Data().CountRunningProces(1), 3);
    // The count goes by edge and not by process: process 41 is new but stands on the edge process
    // 1 already uses, so the answer stays 3.
    AddProces(41, 1, 22, fixture::Medewerker);
    AddState(41, 41, fixture::EdgeWeigeren); // an edge that is already counted
    EXPECT_EQ(Data().CountRunningProces(1), 3);
    EXPECT_EQ(Data().CountRunningProces(999), 0);
    EXPECT_TRUE(Data().SubjectHeeftLopendProces(1, 1));
    // The process of product type 3 exists but has no state, so it does not count as running.
    EXPECT_FALSE(Data().SubjectHeeftLopendProces(1, 3));
    EXPECT_FALSE(Data().SubjectHeeftLopendProces(2, 1));
}

} // namespace
