// The login-wide operations of the domain data module: process locks (expiry, relocking,
// unlocking, two workstations racing), rights, the product-type condition, the version
// check and the edition test.
#include "common/UserInteraction.h"
#include "common/qordblib.h"
#include "tests/domain/DomainTestBase.h"

#include <atomic>
#include <barrier>
#include <thread>

using namespace testsupport;

namespace {

// All lock ages are reckoned back from this moment, which the fixed clock also returns as the
// current time.
const TDateTime kNow = EncodeDateTime(2024, 5, 10, 12, 0, 0, 0);

// Freezes the clock and writes the lock columns directly, so that a lock can be given an exact age
// without waiting. The race test at the end uses its own connections instead.
class LockTest : public DomainTest {
protected:
    void SetUp() override
    {
        DomainTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetClock(std::make_shared<TFixedClock>(kNow));
        // User 1012 cut to its last three digits would be 12, so the two names tell whether a lock
        // keeps the whole user number.
        Exec(QStringLiteral(
            "INSERT INTO GEBRUIKER (GEBRUIKERID, NAAM, INLOGNAAM) VALUES (12, 'Twaalf', 'twaalf')"));
        Exec(QStringLiteral(
            "INSERT INTO GEBRUIKER (GEBRUIKERID, NAAM, INLOGNAAM) VALUES (1012, 'Duizend Twaalf', 'dt')"));
        Db().CommitRetaining();
    }
    // Overwrites whatever lock the process has; -1 for the user means free. A TDateTime counts in
    // days, hence the division by 24: 25 hours before kNow is 9 May, 11:00.
    void SetLock(int by, double hoursAgo)
    {
        Exec(QStringLiteral("UPDATE PROCES SET LOCKED_BY = %1, LOCKED_TIME = %2 WHERE PROCESID = %3")
                 .arg(by)
                 .arg(DateTimeToSQL(kNow - hoursAgo / 24.0, dtOracle))
                 .arg(fixture::ProcesLopend));
        Db().CommitRetaining();
    }
};
DOMAIN_SUITE(LockTest);

TEST_P(LockTest, ExpiresAfterADayAndNamesTheWholeUserNumber)
{
    struct Case {
        int By;
        double HoursAgo;
        bool Locked;
        const char* Holder;
    };
    // The first two cases lie on either side of the 24-hour limit. An expired lock is reported as
    // not locked, but the holder's name and the time still come back. For a free process the name
    // is not checked.
    for (const Case& c : {Case{12, 23, true, "Twaalf"}, Case{12, 25, false, "Twaalf"},
                          Case{1012, 23, true, "Duizend Twaalf"}, Case{-1, 1, false, ""}}) {
        SCOPED_TRACE(c.By);
        SCOPED_TRACE(c.HoursAgo);
        SetLock(c.By, c.HoursAgo);
        QString holder;
        TDateTime when = 0;
        EXPECT_EQ(Mod().ProcessIsLocked(fixture::ProcesLopend, holder, when), c.Locked);
        if (c.By >= 0) {
            EXPECT_EQ(holder, QString::fromUtf8(c.Holder));
        }
        // The tolerance is about a tenth of a second, room for rounding when the time goes through
        // the database.
        EXPECT_NEAR(when, kNow - c.HoursAgo / 24.0, 1e-6);
    }
    // The expired lock is taken over.
    SetLock(12, 25);
    QString holder;
    // Taking over an expired lock needs no unlock first; LOCKED_BY simply changes from 12 to the
    // new user.
    EXPECT_TRUE(Mod().LockProces(fixture::ProcesLopend, holder));
    EXPECT_EQ(Int(QStringLiteral("SELECT LOCKED_BY FROM PROCES WHERE PROCESID = 1")), fixture::Medewerker);
}

TEST_P(LockTest, RelockingBySameUserFailsAndUnlockReleases)
{
    QString holder = QStringLiteral("x");
    ASSERT_TRUE(Mod().LockProces(fixture::ProcesLopend, holder));
    SetClock(std::make_shared<TFixedClock>(kNow + 1.0 / 24));
    // An hour later the lock is still valid, and its own holder is refused as well, with his own
    // name as the answer. A second call to LockProces therefore cannot serve to extend a lock.
    EXPECT_FALSE(Mod().LockProces(fixture::ProcesLopend, holder));
    EXPECT_EQ(holder, QStringLiteral("Medewerker"));

    Mod().UnLockProces(fixture::ProcesLopend);
    // A released process has -1 in LOCKED_BY, the value the lock queries take as free.
    EXPECT_EQ(Int(QStringLiteral("SELECT LOCKED_BY FROM PROCES WHERE PROCESID = 1")), -1);
    TDateTime when = 0;
    EXPECT_FALSE(Mod().ProcessIsLocked(fixture::ProcesLopend, holder, when));
    EXPECT_TRUE(Mod().LockProces(fixture::ProcesLopend, holder));
}

TEST_P(LockTest, UserAboveNineHundredNinetyNineKeepsNumber)
{
    Mod().SetGebruikernummer(1012);
    QString holder;
    ASSERT_TRUE(Mod().LockProces(fixture::ProcesLopend, holder));
    // Both modules share one connection, so the refusal must come from the user number stored in
    // the row and not from a database lock between connections.
    TmodDataParent other(nullptr, &Db());
    other.DataModuleCreate();
    other.SetGebruikernummer(12);
    EXPECT_FALSE(other.LockProces(fixture::ProcesLopend, holder));
    EXPECT_EQ(holder, QStringLiteral("Duizend Twaalf"));
}

TEST_P(LockTest, MissingProcessIsNotLockedAndCannotBeLocked)
{
    QString holder;
    // Starts at a value other than 0 to show that the call resets it. Not locked does not mean
    // that a lock can be had: LockProces refuses the same missing process.
    TDateTime when = 1;
    EXPECT_FALSE(Mod().ProcessIsLocked(999, holder, when));
    EXPECT_EQ(when, 0);
    EXPECT_FALSE(Mod().LockProces(999, holder));
}

TEST_P(LockTest, LockInfoOfSubjectWithoutProcesses)
{
    Exec(QStringLiteral("INSERT INTO SUBJECT (SUBJECTID, NAAM) VALUES (50, 'Leeg')"));
    // The starting values are deliberately not the expected ones. Without a lock the process
    // becomes -1 and the time 0, but the holder keeps its old text, so a caller must look at the
    // process number before using the name.
    int proces = 7;
    QString holder = QStringLiteral("ongewijzigd");
    TDateTime when = 5;
    Mod().GetLockInfo(50, proces, holder, when);
    EXPECT_EQ(proces, -1);
    EXPECT_EQ(when, 0);
    EXPECT_EQ(holder, QStringLiteral("ongewijzigd"));

    // With a lock on one of the subject's processes, the call reports that process along with its
    // holder.
    SetLock(12, 2);
    Mod().GetLockInfo(fixture::SubjectBedrijf, proces, holder, when);
    EXPECT_EQ(proces, fixture::ProcesLopend);
    EXPECT_EQ(holder, QStringLiteral("Twaalf"));
}

// Two workstations try to lock the same process at the same moment, 100 times over.
TEST_P(LockTest, TwoConnectionsRacingHaveExactlyOneWinner)
{
    SetClock(nullptr);
    const int rounds = 100;
    // One counter per round, so that a round without a winner shows up as clearly as one with two.
    std::vector<int> wins(rounds, 0);
    std::barrier sync(2);
    std::atomic<bool> failed{false};
    QString problem;
    auto worker = [&](int user, const QString& name) {
        try {
            // Each thread needs its own connection and module; on a shared connection the two
            // attempts would not compete in the database.
            auto db = Connect(name);
            TmodDataParent mod(nullptr, db.get());
            mod.DataModuleCreate();
            mod.SetGebruikernummer(user);
            for (int r = 0; r < rounds; ++r) {
                // Releases both threads together, so that their attempts fall as close to each
                // other as possible.
                sync.arrive_and_wait();
                QString holder;
                if (mod.LockProces(fixture::ProcesLopend, holder))
                    wins[r] += 1;
                // Both attempts must be over before the unlock below. Otherwise the slower thread
                // could take the lock just released, and the round would count two winners.
                sync.arrive_and_wait();
                // One fixed thread unlocks, whichever of the two won. It reaches the next round's
                // barrier only after the commit, so the next attempts start on a free process.
                if (user == fixture::Medewerker) {
                    mod.UnLockProces(fixture::ProcesLopend);
                    db->CommitRetaining();
                }
            }
        } catch (const Exception& e) {
            failed = true;
            problem = e.Message();
            // Takes this thread out of the barrier's count; without it the other thread would wait
            // forever for a partner that has gone.
            sync.arrive_and_drop();
        }
    };
    std::thread a(worker, fixture::Medewerker, QStringLiteral("werkplekA"));
    std::thread b(worker, fixture::Inkijker, QStringLiteral("werkplekB"));
    a.join();
    b.join();
    ASSERT_FALSE(failed) << problem.toStdString();
    for (int r = 0; r < rounds; ++r)
        EXPECT_EQ(wins[r], 1) << "round " << r;
}

class LoginTest : public DomainTest {};
DOMAIN_SUITE(LoginTest);

TEST_P(LoginTest, ProductTypeCondition)
{
    Mod().SetCurrentProduktType({cpDrankHoreca, cpExploitatie, cpAPV});
    // A positive fast filter wins over the selected set; both -1 and 0 switch it off. The numbers
    // of the set come out in ascending order.
    Mod().SetFastFilter(9);
    EXPECT_EQ(Mod().SQLStringProduktType(), QStringLiteral(" produkttypenr = 9"));
    Mod().SetFastFilter(-1);
    EXPECT_EQ(Mod().SQLStringProduktType(), QStringLiteral(" produkttypenr in (1,3,20)"));
    Mod().SetCurrentProduktType({});
    // An empty set still gives a condition, one on -1, because leaving it out would turn no
    // selection into every product type.
    EXPECT_EQ(Mod().SQLStringProduktType(), QStringLiteral(" produkttypenr = -1"));
    Mod().SetFastFilter(0);
    EXPECT_EQ(Mod().SQLStringProduktType(), QStringLiteral(" produkttypenr = -1"));
}

TEST_P(LoginTest, RightsAreFoundWithoutRegardToCaseAndDenyByDefault)
{
    // The answer has three values: 1 and 0 for a code that is found, -1 for one that is not.
    // Because -1 is true as a bool, callers must compare the number. The quote in the last code
    // must be searched for as plain text.
    EXPECT_EQ(Mod().GebruikerHasCode(QStringLiteral("BT1")), 1);
    EXPECT_EQ(Mod().GebruikerHasCode(QStringLiteral("pt0")), 0);
    EXPECT_EQ(Mod().GebruikerHasCode(QStringLiteral("x'; --")), -1);

    bool doen = true, zien = true;
    Mod().MagDatProces(fixture::ProcesLopend, doen, zien);
    EXPECT_TRUE(doen);
    EXPECT_TRUE(zien);
    Mod().SetGebruikernummer(fixture::Inkijker);
    // Both flags are still true from the call before, so false here shows that the call itself
    // clears them.
    Mod().MagDatProces(fixture::ProcesLopend, doen, zien);
    EXPECT_FALSE(doen);
    EXPECT_FALSE(zien);
    // A process without a state grants nothing, whatever the caller started with.
    Mod().SetGebruikernummer(fixture::Medewerker);
    doen = zien = true;
    Mod().MagDatProces(fixture::ProcesAfgerond, doen, zien);
    EXPECT_FALSE(doen);
    EXPECT_FALSE(zien);
}

// Replaces the file version alone; other version fields still come from the base class.
class TFixedVersion : public TQorVersionInfo {
public:
    TFixedVersion(QObject* owner, const QString& version) : TQorVersionInfo(owner), FVersion(version) {}

protected:
    QString GetVersionInfo(TVersionType type) const override
    {
        return type == vtFileVersion ? FVersion : TQorVersionInfo::GetVersionInfo(type);
    }

private:
    QString FVersion;
};

// Puts the fixed version in place of the module's own version object. The module is passed as its
// owner, so nothing is deleted here.
class TVersionModule : public TmodDataParent {
public:
    TVersionModule(TOraBaseDatabase* db, const QString& version) : TmodDataParent(nullptr, db)
    {
        FQorVersionInfo = new TFixedVersion(this, version);
    }
};

TEST_P(LoginTest, VersionCheckComparesMajorAndMinor)
{
    auto ui = std::make_shared<THeadlessUserInteraction>();
    SetUserInteraction(ui);
    TVersionModule mod(&Db(), QStringLiteral("4.6.2.117"));
    Exec(QStringLiteral("UPDATE JOVERSIE SET VERSIENUMMER = '4.6'"));
    EXPECT_TRUE(mod.CheckVersie());
    EXPECT_TRUE(ui->Messages().isEmpty());
    Exec(QStringLiteral("UPDATE JOVERSIE SET VERSIENUMMER = '4.7'"));
    EXPECT_FALSE(mod.CheckVersie());
    ASSERT_EQ(ui->Messages().size(), 1);
    EXPECT_TRUE(ui->Messages()[0].contains(QStringLiteral(
        "Versienummer van applicatie (4.6) en database (4.7) komen niet overeen\rOf de applicatie "
        "moet worden vernieuwd\rOf de database moet worden vernieuwd")));
    SetUserInteraction(nullptr);
}

TEST_P(LoginTest, EditionTestNeedsExactlyOneStartEdge)
{
    EXPECT_FALSE(Mod().DitIsVelmark());
    // The test is true for exactly one edge with this code: none gives false, one true, two false
    // again. A duplicate edge row therefore changes the answer.
    Exec(QStringLiteral("INSERT INTO EDGE (EDGEID, CODE, ENDSTEPNR) VALUES (50, 'edge_iaex1_0', 1)"));
    EXPECT_TRUE(Mod().DitIsVelmark());
    Exec(QStringLiteral("INSERT INTO EDGE (EDGEID, CODE, ENDSTEPNR) VALUES (51, 'edge_iaex1_0', 1)"));
    EXPECT_FALSE(Mod().DitIsVelmark());
}

TEST_P(LoginTest, ClearGTTsEmptiesTheThreeTables)
{
    for (int t = 1; t <= 3; ++t)
        Exec(QStringLiteral("INSERT INTO GTT_NR%1 (NR) VALUES (%1)").arg(t));
    Mod().ClearGTTs();
    for (int t = 1; t <= 3; ++t)
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM GTT_NR%1").arg(t)), 0);
}

TEST_P(LoginTest, TableDumpAcceptsOnlyPlainNames)
{
    EXPECT_NO_THROW(Mod().LogTabelStructuur(QStringLiteral("PROCES")));
    // A table name cannot be passed as a bound value and has to become part of the statement, so
    // anything beyond a plain name must be refused with an exception.
    EXPECT_THROW(Mod().LogTabelStructuur(QStringLiteral("PROCES; DROP TABLE ZAAK")), EDatabaseError);
    EXPECT_NO_THROW(Mod().LogProcessen());
}

} // namespace
