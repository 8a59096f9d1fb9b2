// The end of a step on the fixture, both backends: new states per matching edge with their
// deadlines and flag history, assignments, postponement and suspension, "cancel" and "done";
// one transaction that a refused statement rolls back whole, and outside systems told only
// after the commit.
#include "desk/main/uBedrijfStappenFinish.h"
#include "tests/desk/couplings/CouplingTestSupport.h"
#include "tests/desk/main/BedrijfStappenTestBase.h"
#include "tests/support/TestHttpServer.h"

using namespace testsupport;
using namespace stappentest;

// Runs the end of a step against a seeded database and compares the rows, messages and outside
// calls it leaves behind. Each test fills a TStapUitkomst with what a model would have answered
// and passes it to Finish, which builds a fresh TBedrijfStappenFinish and keeps its KeepFirstStep
// in FKeep. Settings and extra rows are committed before Finish, so that a rollback takes back
// only the finish's own work. Afterwards Committed reads through a second connection, FUser holds
// the messages shown, and FRec holds the calls that reached the couplings, or makes a named one
// fail.
class BedrijfStappenFinishTest : public BedrijfStappenTest {
public:
    void SetUp() override
    {
        BedrijfStappenTest::SetUp();
        // A skip or fatal failure in the base SetUp ends only that function, so this one has to
        // look for it before it touches the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The end date 2024-06-28 is the base for the postponements below: one week gives
        // 2024-07-05, two weeks give 2024-07-12.
        Exec(QStringLiteral("UPDATE PROCES SET EINDTERMIJN = %1 WHERE PROCESID = %2")
                 .arg(DateTimeToSQL(EncodeDate(2024, 6, 28), Db().DatabaseType()))
                 .arg(fixture::ProcesLopend));
        Exec(QStringLiteral("UPDATE SUBJECT SET MELDING = 'oud' WHERE SUBJECTID = %1")
                 .arg(fixture::SubjectBedrijf));
        // Without this commit a rollback in the finish would take these two updates along, and a
        // second connection would not see them.
        Db().CommitRetaining();
    }
    bool Finish(const TStapUitkomst& u)
    {
        TBedrijfStappenFinish f(Data());
        const bool ok = f.FinishStep(Besluit(), u);
        // Read whatever the result was, since f is gone after the return. The tests expect true
        // after a move and false after "cancel" or a refused finish.
        FKeep = f.KeepFirstStep();
        return ok;
    }
    // What another connection sees: only committed rows.
    int Committed(const QString& sql)
    {
        // A new connection is needed because Db() also sees its own uncommitted rows. A count is
        // never negative, so the fallback -999 cannot pass for one.
        auto other = Connect(QStringLiteral("other"));
        return other->GetInteger(sql, -999);
    }
    bool FKeep = false;
};

TEST_P(BedrijfStappenFinishTest, ResultMovesTheProcessOnToEveryMatchingEdge)
{
    TStapUitkomst u;
    u.WorkFlowResult = QStringLiteral("Ja");
    // Items are name:days, joined by '&'. Counted from 2024-06-04, the 7 gives 2024-06-11 for the
    // edge without a condition. The 0 for "dh_besluit_ja" overrides nothing: the edge's own 5 days
    // stand.
    u.SetDeadline = QStringLiteral("dh_besluit_altijd:7&dh_besluit_ja:0");
    // The name of an assignment is read without regard to case: "mh:" here and "MH:" in the next
    // test both add the GES_BEDRIJF row.
    u.Assignment = QStringLiteral("mh:");
    u.Melding = QStringLiteral("Let op: 'spoed'");
    ASSERT_TRUE(Finish(u));
    EXPECT_TRUE(FKeep);
    // The entry state is gone; "ja" (5 days: Sunday, so Friday), the empty condition (overridden
    // to 7 days) and the alternatives "&ja&later&" match; "nee" does not.
    EXPECT_EQ(States(fixture::ProcesLopend),
              QStringList({"10:2024-06-07:JA:Ja", "12:2024-06-11::Ja", "13:2024-06-07:JA:Ja"}));
    const QStringList vlaggen = Vlaggen(fixture::ProcesLopend);
    // An assertion that stops the test, because the lines below index the list.
    ASSERT_EQ(vlaggen.size(), 3);
    EXPECT_EQ(vlaggen[0], QStringLiteral("dh_besluit_ja|Besluit (Medewerker)|2024-06-07"));
    EXPECT_EQ(vlaggen[1], QStringLiteral("dh_besluit_altijd|Besluit (Medewerker)|2024-06-11"));
    // The 'oud' stored by SetUp is cleared, and the outcome's own Melding does not take its place
    // in SUBJECT.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM SUBJECT WHERE MELDING IS NULL AND SUBJECTID = 1")), 1);
    EXPECT_EQ(Count(QStringLiteral("GES_BEDRIJF"), QStringLiteral("BEDRIJFNR = 1")), 1); // MH
    // Only states still open count here, so the entry state must not be among them: three new
    // edges, three rows.
    EXPECT_EQ(Committed(QStringLiteral("SELECT COUNT(*) FROM STATE WHERE PROCESNR = 1 AND EXECUTED IS NULL")),
              3);
    // This test switches no coupling on, so a finish that moves the process still has nobody to
    // tell.
    EXPECT_TRUE(FRec.Calls.isEmpty());
}

TEST_P(BedrijfStappenFinishTest, CancelLeavesTheStatesAndStillRunsTheAssignments)
{
    const QStringList before = States(fixture::ProcesLopend);
    TStapUitkomst u;
    u.WorkFlowResult = QStringLiteral("cancel");
    u.Assignment = QStringLiteral("MH:");
    // Weeks and reason, without a list of product types in between: 2024-06-28 plus one week is
    // the 2024-07-05 expected below, so "cancel" does not hold back a postponement either.
    u.Verdaging = QStringLiteral("1:geen tijd");
    ASSERT_TRUE(Finish(u));
    EXPECT_FALSE(FKeep);
    EXPECT_EQ(States(fixture::ProcesLopend), before);
    EXPECT_EQ(Count(QStringLiteral("GES_BEDRIJF"), QStringLiteral("BEDRIJFNR = 1")), 1);
    EXPECT_EQ(
        Day(Db().OpenQuery(QStringLiteral("SELECT EINDTERMIJN FROM PROCES WHERE PROCESID = 1"))->Value(0)),
        QStringLiteral("2024-07-05"));
}

TEST_P(BedrijfStappenFinishTest, RefusedStatementHalfWayLeavesEveryRowAndTellsNobody)
{
    // With this setting on, a postponement and a suspension are both reported outside, as the test
    // on postponement shows. The empty call list at the end therefore proves that the refusal came
    // first, not that there was nothing to tell.
    SetSetting(QStringLiteral("zsdms_externe_service_aan"), QStringLiteral("ja"));
    // The finish needs this table for the outcome below, so one of its statements is refused. The
    // drop is committed, because the rollback under test could otherwise bring the table back.
    Exec(QStringLiteral("DROP TABLE BESCHDN"));
    Db().CommitRetaining();
    // The tables that the outcome would change: states, flag history, end date, subject and the
    // company's row. Comparing whole dumps also catches a changed column, which a row count would
    // miss.
    const QString tables[][2] = {{"STATE", "STATEID"},
                                 {"VLAGHISTORIE", "VLAGHISTORIEID"},
                                 {"PROCES", "PROCESID"},
                                 {"SUBJECT", "SUBJECTID"},
                                 {"GES_BEDRIJF", "GES_BEDRIJFID"}};
    QStringList before;
    for (const auto& t : tables)
        before << Dump(t[0], t[1]);
    // Messages from the setup would spoil the count of exactly one below.
    FUser->ClearMessages();

    TStapUitkomst u;
    u.WorkFlowResult = QStringLiteral("ja");
    u.Assignment = QStringLiteral("MH:DIB:");
    u.Verdaging = QStringLiteral("2:ziekte");
    u.Opschorting = QStringLiteral("wacht op stukken");
    EXPECT_FALSE(Finish(u));
    EXPECT_FALSE(FKeep);
    QStringList after;
    for (const auto& t : tables)
        after << Dump(t[0], t[1]);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(FRec.Calls.isEmpty()) << FRec.Calls.join(QLatin1Char(',')).toStdString();
    ASSERT_EQ(FUser->Messages().size(), 1);
    EXPECT_TRUE(FUser->Messages()[0].startsWith(QStringLiteral("De stap kon niet worden afgerond")))
        << FUser->Messages()[0].toStdString();
}

TEST_P(BedrijfStappenFinishTest, BadAssignmentsRollBackWhole)
{
    const QString before = Dump(QStringLiteral("STATE"), QStringLiteral("STATEID"));
    const struct {
        const char* Assignment;
        // Part of the message expected. A text without its closing ':' is reported as such, the
        // other two with the general line of a finish that failed.
        const char* Says;
    } cases[] = {{"MH:DIB", "no ':' found in assignment (internal error)"},
                 {"SPdrie:", "De stap kon niet worden afgerond"},
                 {"MH:SP1'; delete from proces; --:", "De stap kon niet worden afgerond"}};
    for (const auto& c : cases) {
        FUser->ClearMessages();
        TStapUitkomst u;
        u.WorkFlowResult = QStringLiteral("ja");
        u.Assignment = QString::fromUtf8(c.Assignment);
        EXPECT_FALSE(Finish(u)) << c.Assignment;
        EXPECT_EQ(Dump(QStringLiteral("STATE"), QStringLiteral("STATEID")), before) << c.Assignment;
        EXPECT_EQ(Count(QStringLiteral("GES_BEDRIJF"), QStringLiteral("BEDRIJFNR = 1")), 0) << c.Assignment;
        ASSERT_EQ(FUser->Messages().size(), 1) << c.Assignment;
        EXPECT_TRUE(FUser->Messages()[0].contains(QString::fromUtf8(c.Says)))
            << FUser->Messages()[0].toStdString();
    }
    // Both processes are still there after the third case, so the text behind SP1 was not carried
    // out as a statement.
    EXPECT_EQ(Count(QStringLiteral("PROCES"), QStringLiteral("1 = 1")), 2);
}

TEST_P(BedrijfStappenFinishTest, SpForOtherProductTypesChangesNothing)
{
    TStapUitkomst u;
    // "cancel" itself leaves the states alone, so a difference in the dump could only come from
    // "SP5:".
    u.WorkFlowResult = QStringLiteral("cancel");
    u.Assignment = QStringLiteral("SP5:");
    const QString before = Dump(QStringLiteral("STATE"), QStringLiteral("STATEID"));
    ASSERT_TRUE(Finish(u));
    EXPECT_EQ(Dump(QStringLiteral("STATE"), QStringLiteral("STATEID")), before);
}

TEST_P(BedrijfStappenFinishTest, DoneResetsTheProcessAndTellsOutsideAfterTheCommit)
{
    SetSetting(QStringLiteral("squit_koppeling_aan"), QStringLiteral("ja"));
    Db().CommitRetaining();
    // Makes the recorder refuse this call after noting it: the call is still in FRec.Calls below,
    // and the user gets the message "verbinding geweigerd".
    FRec.Fail << QStringLiteral("SluitZaak");
    FUser->ClearMessages();
    TStapUitkomst u;
    u.WorkFlowResult = QStringLiteral("done");
    // True in spite of the refusal, because the call goes out when the transaction is already
    // committed and nothing can be taken back.
    ASSERT_TRUE(Finish(u));
    // Back on the start edge with the case read before the reset; the refusal is shown only.
    EXPECT_EQ(States(fixture::ProcesLopend).size(), 1);
    EXPECT_TRUE(States(fixture::ProcesLopend).value(0).startsWith(QStringLiteral("1:")))
        << States(fixture::ProcesLopend).join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(FRec.Calls, QStringList({QStringLiteral("SluitZaak 1 1")}));
    ASSERT_EQ(FUser->Messages().size(), 1);
    EXPECT_TRUE(FUser->Messages()[0].contains(QStringLiteral("verbinding geweigerd")));
    EXPECT_EQ(
        Committed(QStringLiteral("SELECT COUNT(*) FROM STATE WHERE PROCESNR = 1 AND EXECUTED IS NULL AND "
                                 "EDGENR = 1")),
        1);
}

TEST_P(BedrijfStappenFinishTest, DoneWithOtherProcessRunningClosesTheCaseOnly)
{
    SetSetting(QStringLiteral("squit_koppeling_aan"), QStringLiteral("ja"));
    // A second process of the subject stands on a step.
    AddProces(50, fixture::SubjectBedrijf, 3, fixture::Medewerker);
    // The edge goes in before state 60, which puts process 50 on edge 20.
    AddEdge(20, "ex_stap", 2, 3, "NULL", 0);
    AddState(60, 50, 20);
    Db().CommitRetaining();
    TStapUitkomst u;
    u.WorkFlowResult = QStringLiteral("Done");
    ASSERT_TRUE(Finish(u));
    // The list is compared whole, so a second call next to the closing of the case would fail the
    // test as well.
    EXPECT_EQ(FRec.Calls, QStringList({QStringLiteral("SluitZaak 1 1")}));
}

TEST_P(BedrijfStappenFinishTest, PostponementPerProductTypeAndSuspension)
{
    SetSetting(QStringLiteral("zsdms_externe_service_aan"), QStringLiteral("ja"));
    // Process 2 gets an end date of its own, so that two weeks from 2024-07-01 to 2024-07-15
    // cannot be mistaken for the date of process 1.
    Exec(QStringLiteral("UPDATE PROCES SET EINDTERMIJN = %1 WHERE PROCESID = 2")
             .arg(DateTimeToSQL(EncodeDate(2024, 7, 1), Db().DatabaseType())));
    Db().CommitRetaining();
    TStapUitkomst u;
    u.WorkFlowResult = QStringLiteral("cancel");
    // The form is weeks:product types:reason. Types 1 and 3 reach both processes, and the quote in
    // the reason has to arrive unchanged in the flag history.
    u.Verdaging = QStringLiteral("2:1,3:ziekte van 't hoofd");
    // The fixed word that lifts a suspension; other text, as in the second round, starts one.
    u.Opschorting = QStringLiteral("*uit*");
    ASSERT_TRUE(Finish(u));
    auto eind = [&](int p) {
        return Day(Db().OpenQuery(QStringLiteral("SELECT EINDTERMIJN FROM PROCES WHERE PROCESID = %1").arg(p))
                       ->Value(0));
    };
    EXPECT_EQ(eind(1), QStringLiteral("2024-07-12"));
    EXPECT_EQ(eind(2), QStringLiteral("2024-07-15"));
    EXPECT_TRUE(Vlaggen(1).contains(QStringLiteral(
        "|De aanvraag is verdaagd met 2 weken vanwege ziekte van 't hoofd (Medewerker)|2024-07-12")));
    EXPECT_TRUE(Vlaggen(1).contains(QStringLiteral("|De opschorting is opgeheven (Medewerker)|2024-06-04")));
    // Not suspended before: ZS-DMS still hears status 0.
    EXPECT_EQ(FRec.Calls, QStringList({QStringLiteral("ZsDms.UpdateZaak 1 '' 2024-07-12"),
                                       QStringLiteral("ZsDms.UpdateZaak 2 '' 2024-07-15"),
                                       QStringLiteral("ZaakOpschorten 1 0 *uit*")}));

    FRec.Calls.clear();
    // Zero weeks: the end date stays 2024-07-12 and no UpdateZaak goes out, which leaves the
    // suspension as the only call.
    u.Verdaging = QStringLiteral("0:1:ziekte");
    u.Opschorting = QStringLiteral("wacht op 'stukken'");
    ASSERT_TRUE(Finish(u));
    EXPECT_EQ(eind(1), QStringLiteral("2024-07-12"));
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM PROCES WHERE PROCESID = 1 AND OPSCHORTING IS NOT NULL")), 1);
    EXPECT_EQ(FRec.Calls, QStringList({QStringLiteral("ZaakOpschorten 1 1 wacht op 'stukken'")}));
    // Suspended already: the second suspension tells nobody and keeps the first date.
    FRec.Calls.clear();
    ASSERT_TRUE(Finish(u));
    EXPECT_TRUE(FRec.Calls.isEmpty());
}

TEST_P(BedrijfStappenFinishTest, CaseStoreHearsStatusAndEdocsGetsAKeyOfItsOwn)
{
    SetSetting(QStringLiteral("zakenmagazijn_koppeling"), QStringLiteral("ja"));
    SetSetting(QStringLiteral("edocs_koppeling"), QStringLiteral("ja"));
    Db().CommitRetaining();
    TStapUitkomst u;
    // "cancel" keeps the process on its step, so that the second round can still move it with "ja"
    // to three edges.
    u.WorkFlowResult = QStringLiteral("cancel");
    u.ZaakID = fixture::ZaakLopend;
    // No outside key yet: the status update goes nowhere, eDocs asks the store for a number.
    u.Assignment = QStringLiteral("foac12-3-2025:edocs:");
    ASSERT_TRUE(Finish(u));
    EXPECT_EQ(FRec.Calls, QStringList({QStringLiteral("NieuwZaaknummer YOL 2024 6"),
                                       QStringLiteral("RegistreerZaak 1 Medewerker ZM-2024-6")}));
    // The number from the store is saved with the case and committed, which is what gives the
    // second round a key to report under.
    EXPECT_EQ(Committed(QStringLiteral("SELECT COUNT(*) FROM ZAAK WHERE EXTERNEZAAKSLEUTEL = 'ZM-2024-6'")),
              1);

    // With its key the store hears the status; its failure is shown and the finish stays.
    FRec.Calls.clear();
    FRec.Fail << QStringLiteral("Magazijn.UpdateZaak");
    FUser->ClearMessages();
    u.WorkFlowResult = QStringLiteral("ja");
    u.Assignment = QStringLiteral("FOAC12-3-2025:");
    ASSERT_TRUE(Finish(u));
    EXPECT_EQ(FRec.Calls, QStringList({QStringLiteral("Magazijn.UpdateZaak ZM-2024-6 'ACC' 2025-03-12")}));
    ASSERT_EQ(FUser->Messages().size(), 1);
    EXPECT_TRUE(FUser->Messages()[0].startsWith(
        QStringLiteral("Update zaak in extern zaaksysteem is mislukt. Oorspronkelijke melding: ")));
    EXPECT_TRUE(FUser->Messages()[0].contains(QStringLiteral("verbinding geweigerd")))
        << FUser->Messages()[0].toStdString();
    EXPECT_EQ(States(fixture::ProcesLopend).size(), 3);
}

// The eDocs part in front of the installed couplings: a refused registration shows the client's
// error and undoes nothing of the finish; the other systems' calls still reach their parts.
TEST_P(BedrijfStappenFinishTest, EdocsRefusalShowsTheClientsErrorAndTheOtherCouplingsStay)
{
    TestHttpServer server;
    server.SetHandler([](const HttpRequest&) {
        return HttpReply{500,
                         "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
                         "<faultstring>zaaktype DHW onbekend</faultstring></s:Fault></s:Body></s:Envelope>"};
    });
    SetHttpTransportSettings(QuickTransport());
    // A shared_ptr calls its deleter even for a null pointer, where a unique_ptr would not. This
    // resets the transport settings on every way out, a failed ASSERT included.
    const std::shared_ptr<void> transport(nullptr, [](void*) { ResetHttpTransportSettings(); });
    SetSetting(QStringLiteral("zakenmagazijn_koppeling"), QStringLiteral("ja"));
    SetSetting(QStringLiteral("edocs_koppeling"), QStringLiteral("ja"));
    SetSetting(QStringLiteral("edocs_server_adres"), server.Url(QStringLiteral("/edocs")));
    // The case already has a key, so eDocs registers under it and no new number is asked from the
    // store.
    Exec(QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = 'DHW.2024.7' WHERE ZAAKID = %1")
             .arg(fixture::ZaakLopend));
    Db().CommitRetaining();
    InstallEDocsStapKoppeling();
    FUser->ClearMessages();
    TStapUitkomst u;
    u.WorkFlowResult = QStringLiteral("ja");
    u.ZaakID = fixture::ZaakLopend;
    u.Assignment = QStringLiteral("EDOCS:");
    ASSERT_TRUE(Finish(u));
    EXPECT_EQ(States(fixture::ProcesLopend).size(), 3);
    ASSERT_EQ(FUser->Messages().size(), 1);
    EXPECT_TRUE(FUser->Messages()[0].startsWith(
        QStringLiteral("Melding aan extern systeem is mislukt. Oorspronkelijke melding: ")))
        << FUser->Messages()[0].toStdString();
    EXPECT_TRUE(FUser->Messages()[0].contains(QStringLiteral("zaaktype DHW onbekend")))
        << FUser->Messages()[0].toStdString();
    // The client's three attempts, each with the case's own key.
    ASSERT_EQ(server.RequestCount(), 3);
    EXPECT_TRUE(server.Requests()[0].Body.contains("<zaakIdentificatie>DHW.2024.7</zaakIdentificatie>"));
    // The registration went over HTTP to the test server and not to the recorder.
    EXPECT_TRUE(FRec.Calls.isEmpty()) << FRec.Calls.join(u'|').toStdString();
    // Called directly, without a finish: a call that is not for eDocs is passed on to the recorder
    // behind it.
    StappenKoppelingen().SquitSluitZaak(fixture::ProcesLopend, fixture::ZaakLopend);
    EXPECT_EQ(FRec.Calls, QStringList({QStringLiteral("SluitZaak 1 1")}));
}

// GoogleTest runs a TEST_P body only for the parameters its suite is instantiated with, so the
// tests above depend on this line.
DOMAIN_SUITE(BedrijfStappenFinishTest);
