// Process control: the reset variants, the restart on a named edge, the next inspection
// date, the signals of a process and of none, the setting conditions and the tray queries.
#include "common/Exception.h"
#include "common/qordblib.h"
#include "domain/dmHistory.h"
#include "domain/dmProcesControl.h"
#include "tests/domain/DomainTestBase.h"

using namespace testsupport;

namespace {

// Tests that set no clock of their own run at this fixed moment, so computed dates can be compared
// exactly: kNow + 84 is 24 August 2024 at noon. The time of day matters for DateOf, which keeps
// it, while States formats it away.
const TDateTime kNow = EncodeDateTime(2024, 6, 1, 12, 0, 0, 0);

// The tests arrange rows with plain SQL, call the module through Control(), and read the outcome
// back from the tables with DateOf, States, Count and Text. A result is thus checked in the
// database itself and not through the class that wrote it.
class ProcesControlTest : public DomainTest {
protected:
    void SetUp() override
    {
        DomainTest::SetUp();
        // A skip or fatal failure inside the base SetUp ends only that function, not this one.
        // Without this check the lines below would go on to use a module that may never have been
        // created.
        if (IsSkipped() || HasFatalFailure())
            return;
        SetClock(std::make_shared<TFixedClock>(kNow));
        // The history module comes first because the constructor of the process control takes a
        // reference to it.
        FHistory = std::make_unique<TmodHistory>(Mod());
        FControl = std::make_unique<TmodProcesControl>(Mod(), *FHistory);
    }
    TmodProcesControl& Control() { return *FControl; }
    TmodHistory& History() { return *FHistory; }
    // Gives -1 both when the query finds no row and when the value is NULL, so an expected -1
    // means "no date here". IsEmpty is tested first, so that no value is asked of a result without
    // rows.
    TDateTime DateOf(const QString& sql)
    {
        TQueryHandle q = Db().OpenQuery(sql);
        return q->IsEmpty() || q->Value(0).isNull() ? -1 : FieldValueToDateTime(q->Value(0));
    }
    // The states of a process as "edge:deadline" (deadline as yyyy-mm-dd, or NULL).
    QStringList States(int proces)
    {
        QStringList states;
        // The lists are compared by position, so the rows need a fixed order. A state on edge 1
        // with deadline 3 February 2025 becomes "1:2025-02-03".
        TQueryHandle q = Db().OpenQuery(
            QStringLiteral("SELECT EDGENR, DEADLINE FROM STATE WHERE PROCESNR = %1 ORDER BY STATEID")
                .arg(proces));
        for (q->First(); !q->Eof(); q->Next())
            states << QStringLiteral("%1:%2")
                          .arg(q->Value(0).toInt())
                          .arg(q->Value(1).isNull() ? QStringLiteral("NULL")
                                                    : FormatDateTime(QStringLiteral("yyyy-mm-dd"),
                                                                     FieldValueToDateTime(q->Value(1))));
        return states;
    }
    // Writes the PROCES row alone. A process counts as running through its STATE rows, so a test
    // that needs a running one calls AddState afterwards.
    void AddProces(int id, int subject, int produkttype, int groep, int copy)
    {
        Exec(QStringLiteral("INSERT INTO PROCES (PROCESID, SUBJECTNR, PRODUKTTYPENR, GROEPNR, ISCOPY) VALUES "
                            "(%1, %2, %3, %4, %5)")
                 .arg(id)
                 .arg(subject)
                 .arg(produkttype)
                 .arg(groep)
                 .arg(copy));
    }

    // Declared before FControl so that it is destroyed after it: members go in reverse order, and
    // the control was built on this object.
    std::unique_ptr<TmodHistory> FHistory;
    std::unique_ptr<TmodProcesControl> FControl;
};
DOMAIN_SUITE(ProcesControlTest);

TEST_P(ProcesControlTest, ResetPutsTheProcessOnItsStartEdgesAndDeletesItsRunningCase)
{
    // Neither a re-check date nor a step deadline: the new state has no deadline.
    Exec(QStringLiteral("UPDATE SUBJECT SET DDDEADLINESTEP = NULL WHERE SUBJECTID = 1"));
    // With the step deadline just cleared and no re-check date on the company, there is no source
    // left for a deadline, hence "1:NULL". The old states are replaced by one on edge 1, the start
    // edge.
    Control().ResetProces(fixture::SubjectBedrijf, fixture::ProcesLopend, false, false, false, false, true);
    EXPECT_EQ(States(fixture::ProcesLopend), QStringList{QStringLiteral("1:NULL")});
    EXPECT_EQ(Count("ZAAK", QStringLiteral("ZAAKID = %1").arg(fixture::ZaakLopend)), 0);
    EXPECT_FALSE(Control().HeeftLopendeAanvraag(fixture::ProcesLopend));
    // The subject's deadline summary follows the new position.
    EXPECT_EQ(DateOf("SELECT DDDEADLINESTEP FROM SUBJECT WHERE SUBJECTID = 1"), -1);

    // The company's re-check date is the next deadline; a finished process keeps its case.
    Exec("UPDATE BEDRIJF SET HERCONTROLEDD = " + DateTimeToSQL(EncodeDate(2025, 2, 3), dtOracle));
    // This process has no state at the start, and the reset does not give it one. Once it has a
    // state on the besluiten edge and product type 1, the same call does put it on edge 1, with
    // the company's re-check date as deadline.
    Control().ResetProces(fixture::SubjectBedrijf, fixture::ProcesAfgerond, false, false, false, true, false);
    EXPECT_EQ(States(fixture::ProcesAfgerond), QStringList{});
    // Contrast with the running case above, which the first reset removed: a case that has been
    // decided must survive a reset of its process.
    EXPECT_EQ(Count("ZAAK", QStringLiteral("ZAAKID = %1").arg(fixture::ZaakAfgerond)), 1);
    AddState(40, fixture::ProcesAfgerond, fixture::EdgeBesluiten, "NULL");
    Exec("UPDATE PROCES SET PRODUKTTYPENR = 1 WHERE PROCESID = 2");
    Control().ResetProces(fixture::SubjectBedrijf, fixture::ProcesAfgerond, false, false, false, true, false);
    EXPECT_EQ(States(fixture::ProcesAfgerond), QStringList{QStringLiteral("1:2025-02-03")});
}

TEST_P(ProcesControlTest, ResetDeadlineOfAPersonOrWithoutRecheckDate)
{
    // A subject without a company: about ten years ahead.
    AddProces(20, fixture::SubjectPersoon, 1, 0, 0);
    AddState(30, 20, fixture::EdgeBeoordelen, "NULL");
    Control().ResetProces(fixture::SubjectPersoon, 20, false, false, false, false, false);
    // Ten years with the two leap days of 2028 and 2032 make 3652 days, so the expected deadline
    // is 1 June 2034.
    EXPECT_EQ(States(20),
              QStringList{QStringLiteral("1:") + FormatDateTime(QStringLiteral("yyyy-mm-dd"), kNow + 3652)});

    // A company without a re-check date takes the subject's step deadline.
    Exec("UPDATE SUBJECT SET DDDEADLINESTEP = " + DateTimeToSQL(EncodeDate(2024, 7, 9), dtOracle) +
         " WHERE SUBJECTID = 1");
    Control().ResetProces(fixture::SubjectBedrijf, fixture::ProcesLopend, false, false, false, false, false);
    EXPECT_EQ(States(fixture::ProcesLopend), QStringList{QStringLiteral("1:2024-07-09")});
}

TEST_P(ProcesControlTest, RestartKeepsTheCaseAndUsesTheStartEdgeOfTheCurrentWorkflow)
{
    // Start date 0 and an empty code stand for "no date, no named edge". The fixture's three
    // states shrink to one on the start edge. Its deadline is left open by comparing only the "1:"
    // prefix.
    Control().RestartProces(fixture::SubjectBedrijf, fixture::ProcesLopend, 0, QString(), false);
    EXPECT_EQ(States(fixture::ProcesLopend).size(), 1);
    EXPECT_TRUE(States(fixture::ProcesLopend)[0].startsWith(QStringLiteral("1:")));
    // Here a restart differs from the reset in the first test: the same running process keeps its
    // case row.
    EXPECT_EQ(Count("ZAAK", QStringLiteral("ZAAKID = %1").arg(fixture::ZaakLopend)), 1);

    // On a named edge: the start date is the deadline and the flag history says who did it.
    Control().RestartProces(fixture::SubjectBedrijf, fixture::ProcesLopend, EncodeDate(2024, 8, 1),
                            QStringLiteral("edge_dh_besluiten"), false);
    EXPECT_EQ(States(fixture::ProcesLopend), QStringList{QStringLiteral("3:2024-08-01")});
    // The query has no STATEID, so it depends on the restart having left a single state for this
    // process.
    EXPECT_EQ(Text("SELECT EDGECONDITION FROM STATE WHERE PROCESNR = 1"), QStringLiteral("ok"));
    EXPECT_EQ(Text("SELECT BESCHRIJVING FROM VLAGHISTORIE WHERE PROCESNR = 1"),
              QStringLiteral("Proces is herstart (Medewerker)"));
    EXPECT_TRUE(Control().HeeftLopendeAanvraag(fixture::ProcesLopend));

    // A code that names no edge, or two, changes nothing.
    Exec("UPDATE EDGE SET CODE = 'edge_dh_dubbel' WHERE EDGEID IN (2, 4)");
    for (const char* code : {"edge_onbekend", "edge_dh_dubbel"}) {
        try {
            Control().RestartProces(fixture::SubjectBedrijf, fixture::ProcesLopend, kNow,
                                    QString::fromLatin1(code), false);
            // Reached only when the restart did not throw. It records a failure naming the code
            // and lets the loop go on to the next one.
            ADD_FAILURE() << code;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("internal database error; code %1 not unique").arg(code));
        }
        // The date is still the one of the earlier restart, 1 August, and not that of kNow passed
        // in the refused call. A refused restart must not have removed the old state or written a
        // new one.
        EXPECT_EQ(States(fixture::ProcesLopend), QStringList{QStringLiteral("3:2024-08-01")});
    }
}

TEST_P(ProcesControlTest, ResetWithClearDataDeletesACopyAndRecomputesTheSubjectDeadlines)
{
    AddProces(20, fixture::SubjectBedrijf, 1, 0, 1);
    AddState(30, 20, fixture::EdgeBeoordelen, DateTimeToSQL(EncodeDate(2024, 3, 10), dtOracle));
    // Recomputes the summary so that it starts from the copy's deadline. The check on the next
    // line proves the copy was really the earliest, otherwise the later change to 15 March would
    // show nothing.
    Mod().UpdateSubjectMelding(fixture::SubjectBedrijf, QString());
    EXPECT_EQ(DateOf("SELECT DDDEADLINESTEP FROM SUBJECT WHERE SUBJECTID = 1"), EncodeDate(2024, 3, 10));

    // Compared with the plain reset of the first test, only the second flag differs: it asks for
    // the data to be cleared. For a copy that means the PROCES row goes as well, not just its
    // states.
    Control().ResetProces(fixture::SubjectBedrijf, 20, false, true, false, false, true);
    EXPECT_EQ(Count("PROCES", "PROCESID = 20"), 0);
    EXPECT_EQ(Count("STATE", "PROCESNR = 20"), 0);
    // With 10 March gone, the earliest deadline left for the company is 15 March, from its own
    // running process.
    EXPECT_EQ(DateOf("SELECT DDDEADLINESTEP FROM SUBJECT WHERE SUBJECTID = 1"), EncodeDate(2024, 3, 15));
    // The running process of the company is untouched.
    EXPECT_EQ(States(fixture::ProcesLopend).size(), 3);
}

TEST_P(ProcesControlTest, ResetWithClearDataEmptiesTheApplicationAndRestoresTheCompany)
{
    Exec("INSERT INTO SIGNAL (SIGNALID, PROCESNR, CODE) VALUES (50, 1, 'terras')");
    Exec("INSERT INTO TERMIJN (TERMIJNID, PROCESNR, TERMIJNSOORTNR) VALUES (50, 1, 1)");
    Exec("UPDATE SUBJECT SET ORG_TELEFOON = TELEFOONNUMMER WHERE SUBJECTID = 1");
    // The snapshot must be taken before the names change. It holds "Café De Hoek", which is what
    // the last reset has to bring back over "Grand Café", in both BEDRIJF and SUBJECT.
    History().SaveToHistoryForAanvraag(fixture::SubjectBedrijf, 1, false);
    Exec("UPDATE BEDRIJF SET NAAM = 'Grand Café' WHERE BEDRIJFID = 1");
    Exec("UPDATE SUBJECT SET NAAM = 'Grand Café' WHERE SUBJECTID = 1");
    // Read before the reset, because the reset moves this date to AANVRAAGDATUMOUD and empties the
    // column.
    const TDateTime aanvraag = DateOf("SELECT AANVRAAGDATUM FROM PROCES WHERE PROCESID = 1");

    // Another process still running keeps the application.
    AddProces(20, fixture::SubjectBedrijf, 3, 0, 0);
    AddState(30, 20, fixture::EdgeBeoordelen, "NULL");
    Control().ResetProces(fixture::SubjectBedrijf, fixture::ProcesLopend, false, true, false, false, true);
    EXPECT_EQ(Text("SELECT NAAM FROM BEDRIJF WHERE BEDRIJFID = 1"), QStringLiteral("Grand Café"));
    EXPECT_EQ(Int("SELECT ISINAANVRAAG FROM SUBJECT WHERE SUBJECTID = 1"), 1);
    EXPECT_EQ(DateOf("SELECT AANVRAAGDATUMOUD FROM PROCES WHERE PROCESID = 1"), aanvraag);
    EXPECT_EQ(DateOf("SELECT AANVRAAGDATUM FROM PROCES WHERE PROCESID = 1"), -1);
    // Counts cannot be negative, so a sum of 0 means both tables are empty for this process.
    EXPECT_EQ(Count("SIGNAL", "PROCESNR = 1") + Count("TERMIJN", "PROCESNR = 1"), 0);

    // The last one gone: the company is put back and the application ends.
    Exec("DELETE FROM STATE WHERE PROCESNR = 20");
    Control().ResetProces(fixture::SubjectBedrijf, fixture::ProcesLopend, false, true, false, false, true);
    EXPECT_EQ(Text("SELECT NAAM FROM BEDRIJF WHERE BEDRIJFID = 1"), QStringLiteral("Café De Hoek"));
    EXPECT_EQ(Text("SELECT NAAM FROM SUBJECT WHERE SUBJECTID = 1"), QStringLiteral("Café De Hoek"));
    EXPECT_EQ(Int("SELECT ISINAANVRAAG FROM SUBJECT WHERE SUBJECTID = 1"), 0);
    EXPECT_EQ(Count("GES_BEDRIJF", "BEDRIJFNR = 1"), 0);
    // Committed once, at the end: another workstation sees it.
    auto other = Connect(QStringLiteral("other"));
    EXPECT_EQ(other->GetText("SELECT NAAM FROM BEDRIJF WHERE BEDRIJFID = 1"), QStringLiteral("Café De Hoek"));
}

// The setting holds weeks: 12 gives 84 days and 13 gives 91. The business form picks the name,
// with thv for a subject that holds the permit and thg for one that does not. Form 4 reads
// thg_alcoholvrij either way. An empty, non-numeric or zero setting gives 3650 days, and so does
// HERCONTROLE = 1, whatever the setting says.
TEST_P(ProcesControlTest, ZetNieuweControleDatumFollowsBusinessFormPermitAndSettings)
{
    // The fixture's permit of product type 3 is valid; product type 5 has none.
    struct Case {
        int Vorm;
        int Hercontrole;
        int ProduktType;
        const char* Setting;
        const char* Waarde;
        int Days;
    };
    const Case cases[] = {
        {1, 0, 3, "thv_commercieel", "12", 84},      {1, 0, 5, "thg_commercieel", "13", 91},
        {2, 0, 3, "thv_slijterij", "", 3650},        {3, 0, 5, "thg_paracommercieel", "veel", 3650},
        {3, 0, 3, "thv_paracommercieel", "0", 3650}, {4, 0, 3, "thg_alcoholvrij", "8", 56},
        {4, 0, 5, "thg_alcoholvrij", "8", 56},       {6, 0, 3, "thv_commercieel", "1", 364},
        {1, 1, 3, "thv_commercieel", "12", 3650},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.Vorm).arg(c.ProduktType).arg(c.Setting).toStdString());
        // Clearing HERCONTROLEDD for each row matters: if a call wrote nothing, DateOf would give
        // -1 instead of the date left by the row before.
        Exec(QStringLiteral(
                 "UPDATE BEDRIJF SET ONDERNEMINGSVORMNR = %1, HERCONTROLE = %2, HERCONTROLEDD = NULL")
                 .arg(c.Vorm)
                 .arg(c.Hercontrole));
        SetSetting(QString::fromLatin1(c.Setting), QString::fromLatin1(c.Waarde));
        Control().ZetNieuweControleDatum(fixture::SubjectBedrijf, fixture::GebiedCentrum, c.ProduktType);
        EXPECT_EQ(DateOf("SELECT HERCONTROLEDD FROM BEDRIJF WHERE BEDRIJFID = 1"), kNow + c.Days);
    }
    // A person has no company to inspect.
    Control().ZetNieuweControleDatum(fixture::SubjectPersoon, fixture::GebiedNoord, 1);
}

TEST_P(ProcesControlTest, SignalsOfAProcessAndOfNone)
{
    // No process: the in-memory list, lower-cased, in order, duplicates kept.
    for (const char* s : {"Terras", "terras", "Muziek"})
        Control().AddSignal(InternalSignalsProces, QString::fromLatin1(s));
    EXPECT_EQ(Control().GetInteralSignals().ToQStringList(),
              (QStringList{QStringLiteral("terras"), QStringLiteral("terras"), QStringLiteral("muziek")}));
    EXPECT_TRUE(Control().IsValidSignal(InternalSignalsProces, QStringLiteral("TERRAS")));
    // Takes away one of the two equal entries, not both: three signals become two, and "muziek" is
    // still found further down.
    Control().RemoveSignal(InternalSignalsProces, QStringLiteral("TERRAS"));
    EXPECT_EQ(Control().InteralSignals().Count(), 2);
    EXPECT_EQ(Count("SIGNAL", "1 = 1"), 0);

    // A process: SIGNAL rows; an in-memory signal counts for it too.
    Control().AddSignal(fixture::ProcesLopend, QStringLiteral("Vergunning_Verleend"));
    EXPECT_EQ(Text("SELECT CODE FROM SIGNAL WHERE PROCESNR = 1"), QStringLiteral("vergunning_verleend"));
    EXPECT_TRUE(Control().IsValidSignal(fixture::ProcesLopend, QStringLiteral("VERGUNNING_verleend")));
    EXPECT_TRUE(Control().IsValidSignal(fixture::ProcesLopend, QStringLiteral("muziek")));
    // The lookup runs one way. A stored signal counts for its own process alone, neither for
    // another process nor for the in-memory list, although the in-memory list counts for a
    // process.
    EXPECT_FALSE(Control().IsValidSignal(fixture::ProcesAfgerond, QStringLiteral("vergunning_verleend")));
    EXPECT_FALSE(Control().IsValidSignal(InternalSignalsProces, QStringLiteral("vergunning_verleend")));
    Control().AddSignal(fixture::ProcesLopend, QStringLiteral("tweede"));
    Control().RemoveSignal(fixture::ProcesLopend, QStringLiteral("Vergunning_Verleend"));
    EXPECT_EQ(Count("SIGNAL", "PROCESNR = 1"), 1);
    // The name all_flags, in any case, is not looked up as a signal but empties the whole set of
    // the given process.
    Control().RemoveSignal(fixture::ProcesLopend, QStringLiteral("All_Flags"));
    EXPECT_EQ(Count("SIGNAL", "PROCESNR = 1"), 0);
    // The in-memory list is not touched by a process's removal; its own ALL_FLAGS empties it.
    EXPECT_EQ(Control().InteralSignals().Count(), 2);
    Control().RemoveSignal(InternalSignalsProces, QStringLiteral("all_flags"));
    EXPECT_EQ(Control().InteralSignals().Count(), 0);
}

// The text must start with "instelling."; the rest, lower-cased, is the name of the setting. The
// same name without the prefix is false even while the setting is on, and a setting that does not
// exist is false rather than an error.
TEST_P(ProcesControlTest, IsValidSettingReadsTheAreaSettingUnderItsLowerCasedName)
{
    EXPECT_TRUE(
        Control().IsValidSetting(QStringLiteral("instelling.Toon_Alle_Bedrijven"), fixture::GebiedNoord));
    EXPECT_FALSE(
        Control().IsValidSetting(QStringLiteral("instelling.toon_alle_bedrijven"), fixture::GebiedCentrum));
    SetSetting(QStringLiteral("toon_alle_bedrijven"), QStringLiteral("JA"));
    EXPECT_TRUE(
        Control().IsValidSetting(QStringLiteral("instelling.toon_alle_bedrijven"), fixture::GebiedCentrum));
    EXPECT_FALSE(Control().IsValidSetting(QStringLiteral("toon_alle_bedrijven"), fixture::GebiedCentrum));
    EXPECT_FALSE(Control().IsValidSetting(QStringLiteral("instelling.bestaat_niet"), fixture::GebiedCentrum));
}

TEST_P(ProcesControlTest, TrayQueriesReadTheViewStateOfTheFrame)
{
    // Appends its own ordering, so the SQL returned by the process control must end where an order
    // by can follow and must expose statelistnr. Each line reads "tray:count", so "1:3" is tray 1
    // with three states.
    const auto trays = [&](const QString& sql) {
        QStringList lines;
        TQueryHandle q = Db().OpenQuery(sql + QStringLiteral(" order by statelistnr"));
        for (q->First(); !q->Eof(); q->Next())
            lines << QStringLiteral("%1:%2").arg(q->Value(1).toInt()).arg(q->Value(0).toInt());
        return lines;
    };
    const QStringList aanvraag{QStringLiteral("1:3")};
    EXPECT_EQ(trays(Control().GetSQLStateList(fixture::Medewerker)), aanvraag);
    // This user sees nothing until all companies are shown, whereas user 0 is not restricted at
    // all.
    EXPECT_EQ(trays(Control().GetSQLStateList(fixture::Inkijker)), QStringList{});
    EXPECT_EQ(trays(Control().GetSQLStateList(0)), aanvraag);
    // The main window sets the view state on the frame; process control reads it there.
    Mod().SetShowAllBedrijven(true);
    EXPECT_EQ(trays(Control().GetSQLStateList(fixture::Inkijker)), aanvraag);
    Mod().SetFilterInStatusBak(true);
    TCurrentProduktTypes types;
    types.Include(cpExploitatie);
    Mod().SetCurrentProduktType(types);
    // The running process belongs to a product type outside the chosen set, so the filter hides it
    // even with all companies shown. Adding cpDrankHoreca to the set brings it back.
    EXPECT_EQ(trays(Control().GetSQLStateList(fixture::Inkijker)), QStringList{});
    types.Include(cpDrankHoreca);
    Mod().SetCurrentProduktType(types);
    EXPECT_EQ(trays(Control().GetSQLStateList(fixture::Inkijker)), aanvraag);
    // Both switches go back to off, so that the deadline checks below depend on the clock and the
    // user alone.
    Mod().SetShowAllBedrijven(false);
    Mod().SetFilterInStatusBak(false);

    // Only states whose deadline has not passed; a NULL deadline never counts.
    SetClock(std::make_shared<TFixedClock>(EncodeDate(2024, 4, 1)));
    EXPECT_EQ(trays(Control().GetSQLStateListDeadline(fixture::Medewerker)),
              QStringList{QStringLiteral("1:1")});
    SetClock(std::make_shared<TFixedClock>(EncodeDate(2024, 5, 1)));
    EXPECT_EQ(trays(Control().GetSQLStateListDeadline(fixture::Medewerker)), QStringList{});
    // User 0 gets all three states although no deadline is still open on 1 May: for that user the
    // deadline does not narrow the list.
    EXPECT_EQ(trays(Control().GetSQLStateListDeadline(0)), aanvraag);

    // Earlier on the same day is overdue, later is in time, whether the deadline was written
    // as a literal or bound as a date-time value.
    for (bool bound : {false, true}) {
        // The deadline is 09:00 and the clock is set to 10:30 and then 08:15 on the same day. A
        // comparison by date alone would give the same answer for both, so the time of day has to
        // take part.
        const TDateTime deadline = EncodeDateTime(2024, 4, 15, 9, 0, 0, 0);
        if (bound)
            Db().ExecuteSQLStatement(QStringLiteral("UPDATE STATE SET DEADLINE = :d WHERE STATEID = %1")
                                         .arg(fixture::StateBesluiten),
                                     {{QStringLiteral("d"), DateTimeToQDateTime(deadline)}});
        else
            Exec(QStringLiteral("UPDATE STATE SET DEADLINE = %1 WHERE STATEID = %2")
                     .arg(DateTimeToSQL(deadline, Db().DatabaseType()))
                     .arg(fixture::StateBesluiten));
        SetClock(std::make_shared<TFixedClock>(EncodeDateTime(2024, 4, 15, 10, 30, 0, 0)));
        EXPECT_EQ(trays(Control().GetSQLStateListDeadline(fixture::Medewerker)), QStringList{}) << bound;
        SetClock(std::make_shared<TFixedClock>(EncodeDateTime(2024, 4, 15, 8, 15, 0, 0)));
        EXPECT_EQ(trays(Control().GetSQLStateListDeadline(fixture::Medewerker)), QStringList{"1:1"}) << bound;
    }
}

} // namespace
