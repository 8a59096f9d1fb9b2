// Processes, cases and document numbers: base processes and copies, deletion by group,
// the maximum handling time, the deadline summary, case lines, the case deletion and its
// failure half-way, document-number prefixes and counters drawn by two workstations.
#include "common/Exception.h"
#include "common/qordblib.h"
#include "database/uSchema.h"
#include "tests/domain/DomainTestBase.h"

#include <atomic>
#include <set>
#include <thread>

using namespace testsupport;

namespace {

// Shared base for the process and case tests: ZaakTest derives from it to reuse AddProces. The
// tests set up rows by SQL, call the data module through Mod(), and check the tables directly.
class ProcesTest : public DomainTest {
protected:
    // Leaves ISCOPY and the other columns out. What separates a base process from its copies in
    // these tests is the group number: 0 for the base, higher for a copy.
    void AddProces(int id, int subject, int produkttype, int groep)
    {
        Exec(QStringLiteral(
                 "INSERT INTO PROCES (PROCESID, SUBJECTNR, PRODUKTTYPENR, GROEPNR) VALUES (%1, %2, %3, %4)")
                 .arg(id)
                 .arg(subject)
                 .arg(produkttype)
                 .arg(groep));
    }
};
DOMAIN_SUITE(ProcesTest);

TEST_P(ProcesTest, GroupsAndWideningLookups)
{
    AddProces(20, fixture::SubjectPersoon, 1, 2);
    // With true as last argument the group must match exactly, and process 20 sits in group 2, not
    // 0. With false the search widens, first to another group of the same product type and then to
    // another product type of the subject. A subject without processes still gives -1.
    EXPECT_EQ(Mod().GetProcesID(fixture::SubjectPersoon, 1, 0, true), -1);
    EXPECT_EQ(Mod().GetProcesID(fixture::SubjectPersoon, 1, 0, false), 20);
    EXPECT_EQ(Mod().GetProcesID(fixture::SubjectPersoon, 5, 0, false), 20);
    EXPECT_EQ(Mod().GetProcesID(99, 1, 0, false), -1);
    EXPECT_EQ(Mod().GetBaseProcesID(fixture::ProcesLopend), fixture::ProcesLopend);
    // The inner try checks the message and throws again, so that EXPECT_THROW can check the type.
    // Without the rethrow the outer check would fail, and without the outer check a call that does
    // not throw would pass unnoticed.
    EXPECT_THROW(
        {
            try {
                Mod().GetBaseProcesID(999);
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Proces 999 niet gevonden."));
                throw;
            }
        },
        Exception);
    int proces = 0;
    EXPECT_TRUE(Mod().SubjectHeeftProces(fixture::SubjectBedrijf, 3, proces));
    EXPECT_EQ(proces, fixture::ProcesAfgerond);
    EXPECT_FALSE(Mod().SubjectHeeftProces(fixture::SubjectBedrijf, 22, proces));
    // A failed lookup overwrites the output with -1 and does not leave the process found by the
    // call before.
    EXPECT_EQ(proces, -1);
}

TEST_P(ProcesTest, CopiesAreAllowedOnlyWhenTheStartEdgeSaysSo)
{
    // Same subject, product type and group 0 as the fixture's running process, so a strict lookup
    // now has two candidates.
    AddProces(20, fixture::SubjectBedrijf, 1, 0);
    AddState(20, 20, fixture::EdgeBeoordelen);
    try {
        Mod().GetProcesID(fixture::SubjectBedrijf, 1, 0, true);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        // Only the two ends of the message are compared; the part between them is left open.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Meerdere processen gevonden voor ")));
        EXPECT_TRUE(
            e.Message().endsWith(QStringLiteral(" bij subject Café De Hoek, terwijl copyproc <> 1.")));
    }
    Exec(QStringLiteral("UPDATE EDGE SET COPYPROC = 1 WHERE EDGEID = %1").arg(fixture::EdgeStart));
    // The same two processes are now acceptable because the start edge has COPYPROC = 1, and the
    // lookup settles on the first one instead of throwing.
    EXPECT_EQ(Mod().GetProcesID(fixture::SubjectBedrijf, 1, 0, true), fixture::ProcesLopend);
    EXPECT_EQ(Mod().GetStartEdgeID(fixture::EdgeBesluiten), fixture::EdgeStart);
    EXPECT_EQ(Mod().GetStartEdgeID(fixture::EdgeStart), fixture::EdgeStart);
    EXPECT_EQ(Mod().GetWorkflowByEdgeID(fixture::EdgeStart), QStringLiteral("dh.mdlwf"));
    EXPECT_THROW(Mod().GetWorkflowByEdgeID(99), Exception);
    // A finished process has no state and so stands on no edge, which is reported as an exception
    // and not as a special value.
    EXPECT_THROW(Mod().GetEdgeByProcesID(fixture::ProcesAfgerond), Exception);
}

TEST_P(ProcesTest, ProcessListForSubjectLeavesOutTheBaseOfCopies)
{
    // Process 20 becomes the base in group 0, and 21 and 22 its copies in group 1. The list must
    // name the two copies and leave 20 out.
    for (int id : {20, 21, 22})
        AddProces(id, fixture::SubjectPersoon, 22, id == 20 ? 0 : 1);
    // The step text is built from the id, giving "Stap 21" and "Stap 22", so each line of the list
    // can be traced to its process. The condition on PROCESID keeps the fixture's own processes as
    // they are.
    Exec(QStringLiteral("UPDATE PROCES SET STAPBESCHRIJVING = 'Stap ' || PROCESID, AANVRAAGDATUM = %1 WHERE "
                        "PROCESID >= 20")
             .arg(DateTimeToSQL(EncodeDate(2024, 1, 1), dtOracle)));
    TStringList list(true);
    Mod().GetProcesListForSubject(list, fixture::SubjectPersoon);
    // A fatal check, because the lines below read both entries by index.
    ASSERT_EQ(list.Count(), 2);
    const QString naam = Mod().GetProduktType(22);
    EXPECT_EQ(list.Strings(0), naam + QStringLiteral(" (Stap 21)"));
    EXPECT_EQ(list.Strings(1), naam + QStringLiteral(" (Stap 22)"));
}

TEST_P(ProcesTest, DeleteByGroupAndForce)
{
    AddProces(20, fixture::SubjectBedrijf, 1, 3);
    // Process 20 is in group 3, so an unforced deletion takes that group and leaves process 1 of
    // the same subject and product type alone.
    Mod().DeleteProces(20, false, true);
    EXPECT_EQ(Count("PROCES", "PROCESID = 20"), 0);
    EXPECT_EQ(Count("PROCES", "PROCESID = 1"), 1);

    AddProces(21, fixture::SubjectBedrijf, 1, 3);
    // Process 1 is in group 0. Forced, the deletion is limited to the process named, so 21 in
    // group 3 survives.
    Mod().DeleteProces(fixture::ProcesLopend, true, true);
    EXPECT_EQ(Count("PROCES", "PROCESID = 1"), 0);
    EXPECT_EQ(Count("PROCES", "PROCESID = 21"), 1);

    AddProces(22, fixture::SubjectBedrijf, 1, 0);
    // Unforced on group 0, the deletion covers the whole product type of the subject: 22 goes and
    // takes 21 from group 3 with it. Process 2, of another product type, stays.
    Mod().DeleteProces(22, false, true);
    EXPECT_EQ(Count("PROCES", "PRODUKTTYPENR = 1"), 0);
    EXPECT_EQ(Count("PROCES", "PROCESID = 2"), 1);
    EXPECT_EQ(Count("STATE", "PROCESNR = 1"), 0);
    // The running case of the first process went with it; the decided case of product 3 stays.
    EXPECT_EQ(Count("ZAAK", "ZAAKID = 1"), 0);
    EXPECT_EQ(Count("ZAAK", "ZAAKID = 2"), 1);
    EXPECT_NO_THROW(Mod().DeleteProces(999, false, true));
}

// The part after "edge_" picks the setting: edge_ex_aanvraag reads max_behandeltijd_ex and gives
// 12. The vt value is stored for area 2 and asked for there. Without a usable setting the answer
// is 8.
TEST_P(ProcesTest, MaximumHandlingTimeBySetting)
{
    SetSetting(QStringLiteral("max_behandeltijd_ex"), QStringLiteral("12"));
    SetSetting(QStringLiteral("max_behandeltijd_vt"), QStringLiteral("6"), 2);
    struct Case {
        const char* Edge;
        int Gebied;
        int Expected;
    };
    for (const Case& c :
         {Case{"edge_dh_aanvraag", 1, 8}, Case{"edge_ex_aanvraag", 1, 12}, Case{"edge_vt_aanvraag", 2, 6},
          Case{"edge_apv_xyz_aanvraag", 1, 8}, Case{"edge_bz_aanvraag", 1, 8}}) {
        SCOPED_TRACE(c.Edge);
        EXPECT_EQ(Mod().GetMaxBehandeltijd(QString::fromLatin1(c.Edge), c.Gebied), c.Expected);
    }
    // A value that is present but not a number is an error and does not fall back to 8.
    SetSetting(QStringLiteral("max_behandeltijd_ex"), QStringLiteral("twaalf"));
    EXPECT_THROW(Mod().GetMaxBehandeltijd(QStringLiteral("edge_ex_aanvraag"), 1), Exception);
}

TEST_P(ProcesTest, DeadlineSummaryTakesTheEarliestDeadline)
{
    Exec(QStringLiteral("UPDATE EDGE SET DLMESSAGE = 'Besluiten' WHERE EDGEID = %1")
             .arg(fixture::EdgeBesluiten));
    Exec(QStringLiteral("UPDATE EDGE SET DLMESSAGE = 'Weigeren' WHERE EDGEID = %1")
             .arg(fixture::EdgeWeigeren));
    // Clears the fixture's deadlines, so that only the two states added below can supply the
    // earliest one.
    Exec(QStringLiteral("UPDATE STATE SET DEADLINE = NULL WHERE PROCESNR = 1"));
    AddState(20, fixture::ProcesLopend, fixture::EdgeBesluiten,
             DateTimeToSQL(EncodeDate(2024, 3, 12), dtOracle));
    // The earlier date is deliberately on the later row: state 21 has 5 March, state 20 has 12
    // March. Taking the first row found would give "Besluiten" instead of "Weigeren".
    AddState(21, fixture::ProcesLopend, fixture::EdgeWeigeren,
             DateTimeToSQL(EncodeDate(2024, 3, 5), dtOracle));
    Mod().UpdateSubjectMelding(fixture::SubjectBedrijf, QString());
    EXPECT_EQ(Text("SELECT MELDING FROM SUBJECT WHERE SUBJECTID = 1"), QStringLiteral("Weigeren"));
    TQueryHandle q = Db().OpenQuery(QStringLiteral("SELECT DDDEADLINESTEP FROM SUBJECT WHERE SUBJECTID = 1"));
    EXPECT_EQ(FieldValueToDateTime(q->Value(0)), EncodeDate(2024, 3, 5));
    q.Close();

    const QString melding = QStringLiteral("Let op: 'Hoek' — één");
    // A text passed in is stored as it is, instead of a message taken from an edge. The quotes,
    // the dash and the accents must come back unchanged, and with no deadline to summarise the
    // date stays NULL.
    Mod().UpdateSubjectMelding(fixture::SubjectPersoon, melding);
    EXPECT_EQ(Text("SELECT MELDING FROM SUBJECT WHERE SUBJECTID = 2"), melding);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM SUBJECT WHERE SUBJECTID = 2 AND DDDEADLINESTEP IS NULL"), 1);
}

TEST_P(ProcesTest, FlagHistoryCutsCodeAndKeepsText)
{
    const QString text = QStringLiteral("Vlag 'gezet' door Zoë");
    // The code has 25 letters, a to y, and is stored as the first 20, a to t. The description next
    // to it is not shortened.
    Mod().SaveActionIntoHistory(fixture::ProcesLopend, 0, text, QStringLiteral("abcdefghijklmnopqrstuvwxy"));
    EXPECT_EQ(Text("SELECT CODE FROM VLAGHISTORIE WHERE PROCESNR = 1"),
              QStringLiteral("abcdefghijklmnopqrst"));
    EXPECT_EQ(Text("SELECT BESCHRIJVING FROM VLAGHISTORIE WHERE PROCESNR = 1"), text);
}

class ZaakTest : public ProcesTest {};
DOMAIN_SUITE(ZaakTest);

TEST_P(ZaakTest, CaseLinesAndLookups)
{
    // A single-digit day and month show that the line is written without leading zeros, as
    // 3-4-2021.
    Exec(QStringLiteral("UPDATE ZAAK SET AANVRAAGDD = %1 WHERE ZAAKID = 1")
             .arg(DateTimeToSQL(EncodeDate(2021, 4, 3), dtOracle)));
    TStringList lines;
    Mod().GetZaken(fixture::SubjectBedrijf, lines, -1);
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines.Strings(0), QStringLiteral("DH-2024-001 (") + Mod().GetProduktType(1) +
                                    QStringLiteral(") - aanvraagdatum 3-4-2021; lopende zaak"));
    EXPECT_EQ(lines.Strings(1), QStringLiteral("EX-2023-007 (") + Mod().GetProduktType(3) +
                                    QStringLiteral(") - aanvraagdatum 4-9-2023; besluitdatum 30-10-2023"));
    // The case id travels as the object of each line, so a caller can get from the chosen text
    // back to the case.
    EXPECT_EQ(ObjectToInteger(lines.Objects(0)), fixture::ZaakLopend);
    // With one product type asked for, its name is dropped from the line. The count of 1 also
    // shows that the list is emptied before it is filled, since it held two lines.
    Mod().GetZaken(fixture::SubjectBedrijf, lines, 3);
    ASSERT_EQ(lines.Count(), 1);
    EXPECT_TRUE(lines.Strings(0).startsWith(QStringLiteral("EX-2023-007 - aanvraagdatum")));

    TIntegerList running;
    Mod().GetLopendeZaken(fixture::SubjectBedrijf, running);
    ASSERT_EQ(running.Count(), 1);
    EXPECT_EQ(running[0], fixture::ZaakLopend);

    EXPECT_EQ(Mod().GetZaakID(QStringLiteral("DH-2024-001")), fixture::ZaakLopend);
    EXPECT_EQ(Mod().GetZaakID(QStringLiteral("DH-2024-001"), 3), -1);
    // The quotes are part of the text looked for. No case has this registration number, so the
    // answer is -1 and not a match on every row.
    EXPECT_EQ(Mod().GetZaakID(QStringLiteral("O'Brien-ë' OR '1'='1")), -1);
    EXPECT_EQ(Mod().GetSubjectIDByZaakID(999), -1);
    EXPECT_EQ(Mod().GetGebruikerNaamByZaak(1), QStringLiteral("Medewerker"));
}

TEST_P(ZaakTest, RunningCaseIsFoundBackFromTheCase)
{
    // The process points at its decided case, the running one points back at the process.
    Exec(QStringLiteral(
        "INSERT INTO ZAAK (ZAAKID, SUBJECTNR, PROCESNR, PRODUKTTYPENR, REGISTRATIENUMMER) VALUES "
        "(20, 1, 2, 3, 'EX-2024-001')"));
    // Case 20 names process 2 in its PROCESNR, and that is how it is found. Following the
    // process's own pointer would lead to the decided case instead.
    EXPECT_EQ(Mod().GetLopendZaakID(fixture::ProcesAfgerond), 20);
    EXPECT_EQ(Mod().GetLopendZaakID(fixture::ProcesLopend), fixture::ZaakLopend);
    EXPECT_EQ(Mod().GetLopendZaakID(999), -1);
}

TEST_P(ZaakTest, DescriptionOfAnEventCase)
{
    Exec(QStringLiteral(
        "INSERT INTO ZAAK (ZAAKID, SUBJECTNR, PRODUKTTYPENR, REGISTRATIENUMMER) VALUES (20, 1, 22, "
        "'EV-1')"));
    // The flag decides what happens when the case has no event name: true falls back to the
    // registration number, false gives an empty text. Once a HOOFDEVENT row exists, its name is
    // used.
    EXPECT_EQ(Mod().GetZaakBeschrijving(20, true), QStringLiteral("EV-1"));
    EXPECT_EQ(Mod().GetZaakBeschrijving(20, false), QString());
    Exec(QStringLiteral(
        "INSERT INTO HOOFDEVENT (HOOFDEVENTID, ZAAKNR, NAAM) VALUES (1, 20, 'Kermis ''t Dorp')"));
    EXPECT_EQ(Mod().GetZaakBeschrijving(20, true), QStringLiteral("Kermis 't Dorp"));
}

TEST_P(ZaakTest, PermitValidityByEndDate)
{
    // Fixed, because validity is judged against the current date. An end date of 31 May has passed
    // on 1 June.
    SetClock(std::make_shared<TFixedClock>(EncodeDate(2024, 6, 1)));
    EXPECT_TRUE(Mod().SubjectHeeftVergunning(fixture::SubjectBedrijf, 3));
    Exec(QStringLiteral("UPDATE VERGUNNING SET GELDIGHEIDSDATUM = %1")
             .arg(DateTimeToSQL(EncodeDate(2024, 5, 31), dtOracle)));
    EXPECT_FALSE(Mod().SubjectHeeftVergunning(fixture::SubjectBedrijf, 3));
    EXPECT_FALSE(Mod().SubjectHeeftVergunning(fixture::SubjectBedrijf, 0));
}

TEST_P(ZaakTest, DocumentNumberPrefixes)
{
    SetSetting(QStringLiteral("documentnummer"), QStringLiteral("DH/"));
    // Product types 17 and 32 have a prefix of their own, BB- and CS-, and type 2 has none,
    // whatever the setting says. Type 1 takes the setting as prefix, and an empty setting leaves
    // the bare number.
    EXPECT_EQ(Mod().GetDocumentvolgnummer(17, 12, 1), QStringLiteral("BB-12"));
    EXPECT_EQ(Mod().GetDocumentvolgnummer(2, 12, 1), QStringLiteral("12"));
    EXPECT_EQ(Mod().GetDocumentvolgnummer(1, 12, 1), QStringLiteral("DH/12"));
    SetSetting(QStringLiteral("documentnummer"), QString());
    EXPECT_EQ(Mod().GetDocumentvolgnummer(1, 12, 1), QStringLiteral("12"));
    EXPECT_EQ(Mod().GetDocumentvolgnummer(32, 7, 1), QStringLiteral("CS-7"));
}

TEST_P(ZaakTest, CounterLivesOnTheBaseProcess)
{
    // An empty counter counts as zero, so the first update makes it 1.
    Exec(QStringLiteral("UPDATE PROCES SET DOCUMENTVLGNR = NULL WHERE PROCESID = 1"));
    AddProces(20, fixture::SubjectBedrijf, 1, 1); // a copy
    // The call names the copy, yet the number goes up on process 1, its base. The copy's own
    // column must stay NULL, otherwise base and copies would hand out the same numbers.
    Mod().UpdateDocumentVolgnummer(20, true);
    EXPECT_EQ(Int("SELECT DOCUMENTVLGNR FROM PROCES WHERE PROCESID = 1"), 1);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM PROCES WHERE PROCESID = 20 AND DOCUMENTVLGNR IS NULL"), 1);
    // Drawing raises the counter and returns the new value, here from 1 to 2. The one-argument
    // GetDocumentvolgnummer on the next line only reads it.
    EXPECT_EQ(Mod().TrekDocumentVolgnummer(20, true), 2);
    EXPECT_EQ(Mod().GetDocumentvolgnummer(20), 2);
    EXPECT_THROW(Mod().UpdateDocumentVolgnummer(999, true), Exception);
    EXPECT_THROW(Mod().TrekDocumentVolgnummer(999, true), Exception);
}

TEST_P(ZaakTest, TwoConnectionsDrawNoNumberTwice)
{
    const int draws = 1000;
    std::vector<int> numbers[2];
    std::atomic<bool> failed{false};
    QString problem;
    auto worker = [&](int index) {
        try {
            // Opened inside the thread because a Qt database connection may be used only by the
            // thread that created it. Each worker builds its own data module on top of it.
            auto db = Connect(QStringLiteral("nummers%1").arg(index));
            TmodDataParent mod(nullptr, db.get());
            mod.DataModuleCreate();
            // Each worker fills its own vector, so the numbers need no lock.
            for (int i = 0; i < draws; ++i)
                numbers[index].push_back(mod.TrekDocumentVolgnummer(fixture::ProcesLopend, true));
        } catch (const Exception& e) {
            // An exception that leaves a thread function ends the whole program, so it is recorded
            // here and reported after the join.
            failed = true;
            problem = e.Message();
        }
    };
    std::thread a(worker, 0), b(worker, 1);
    a.join();
    b.join();
    ASSERT_FALSE(failed) << problem.toStdString();
    // A set keeps one copy of equal numbers, so a number drawn twice would bring the size below
    // 2000.
    std::set<int> all(numbers[0].begin(), numbers[0].end());
    all.insert(numbers[1].begin(), numbers[1].end());
    EXPECT_EQ(int(all.size()), 2 * draws);
    // With 2000 different numbers and 2000 as the highest, the two workers together drew 1 to 2000
    // without gaps.
    EXPECT_EQ(*all.rbegin(), 2 * draws);
}

// Rows of every kind that hangs from a case, for the case given.
void FillCase(ProcesTest& t, int zaak)
{
    // QString::arg replaces every %1 in the text, so one call fills in both the ids and the
    // references.
    auto exec = [&](const QString& sql) { t.Db().ExecuteSQLStatement(sql.arg(zaak)); };
    exec(QStringLiteral("INSERT INTO CONTROLE (CONTROLEID, ZAAKNR) VALUES (%1 * 10 + 1, %1)"));
    exec(QStringLiteral("INSERT INTO CONTROLE (CONTROLEID, ZAAKNRSPOEDSLUITING) VALUES (%1 * 10 + 2, %1)"));
    exec(QStringLiteral(
        "INSERT INTO OVERTREDING (OVERTREDINGID, CONTROLENR) VALUES (%1 * 10 + 1, %1 * 10 + 1)"));
    exec(QStringLiteral(
        "INSERT INTO OVERTREDING (OVERTREDINGID, CONTROLENR) VALUES (%1 * 10 + 2, %1 * 10 + 2)"));
    exec(
        QStringLiteral("INSERT INTO BESTMAATREGELVMRK (BESTMAATREGELVMRKID, CONTROLENR) VALUES (%1 * 10 + 2, "
                       "%1 * 10 + 2)"));
    // Relies on the key column being the table name followed by ID, which gives ADVIESID for
    // ADVIES. The case number serves as the row id too.
    for (const char* table :
         {"BIBOBPERS", "HOOFDEVENT", "ADVIES", "LG_GEWEIGERD", "EVENEMENTLOC", "EVENEMENT", "LEGES",
          "DAGENREGELING", "AANHANGSEL", "GES_AANHANGSEL", "ONTHEFFING", "DOCUMENT"})
        t.Db().ExecuteSQLStatement(QStringLiteral("INSERT INTO %1 (%1ID, ZAAKNR) VALUES (%2, %2)")
                                       .arg(QString::fromLatin1(table))
                                       .arg(zaak));
    exec(QStringLiteral("INSERT INTO BEZWAARBEROEP (BEZWAARBEROEPID, ZAAKNR) VALUES (%1 * 10 + 1, %1)"));
    exec(QStringLiteral("INSERT INTO BEZWAARBEROEP (BEZWAARBEROEPID, TEGENZAAKNR) VALUES (%1 * 10 + 2, %1)"));
    // A second row for this table, through its other reference to a case. Its id is 12 for case 1,
    // clear of row 1 written by the loop.
    exec(QStringLiteral("INSERT INTO AANHANGSEL (AANHANGSELID, VERG_ZAAKNR) VALUES (%1 * 10 + 2, %1)"));
    exec(QStringLiteral(
        "INSERT INTO ZAAK (ZAAKID, SUBJECTNR, HOOFDZAAKNR, PRODUKTTYPENR) VALUES (%1 * 10, 1, %1, 1)"));
}

// Every (table, column) of the schema that refers to a case.
std::vector<std::pair<QString, QString>> CaseReferences()
{
    std::vector<std::pair<QString, QString>> refs;
    for (const TSchemaTable& table : Schema().Tables())
        for (const TSchemaColumn& column : table.Columns)
            if (column.Kind == skFk &&
                column.RefTable.compare(QLatin1String("ZAAK"), Qt::CaseInsensitive) == 0)
                refs.emplace_back(table.Name, column.Name);
    return refs;
}

TEST_P(ZaakTest, DeletionLeavesNothingThatPointsAtTheCase)
{
    FillCase(*this, fixture::ZaakLopend);
    // The second case is filled in the same way so that a deletion reaching too far shows up in
    // the checks at the end.
    FillCase(*this, fixture::ZaakAfgerond);
    Mod().DeleteZaak(fixture::ZaakLopend, true);
    const auto refs = CaseReferences();
    // Guards the loop below: with an empty list of references it would check nothing and still
    // pass.
    ASSERT_GT(refs.size(), 20u);
    for (const auto& [table, column] : refs) {
        SCOPED_TRACE(table.toStdString() + "." + column.toStdString());
        EXPECT_EQ(Count(table, column + QStringLiteral(" = 1")), 0);
    }
    EXPECT_EQ(Count("ZAAK", "ZAAKID = 1"), 0);
    // These rows hang from an inspection and not from the case, so the loop over the references to
    // ZAAK does not see them.
    EXPECT_EQ(Count("OVERTREDING", "OVERTREDINGID IN (11, 12)"), 0);
    EXPECT_EQ(Count("BESTMAATREGELVMRK", "BESTMAATREGELVMRKID = 12"), 0);
    // Permits, documents, exemptions and the process stay, as does the other case.
    EXPECT_EQ(Count("DOCUMENT", "DOCUMENTID = 1"), 1);
    EXPECT_EQ(Count("PROCES", "PROCESID = 1"), 1);
    EXPECT_EQ(Count("ADVIES", "ZAAKNR = 2"), 1);
    EXPECT_EQ(Count("BESTMAATREGELVMRK", "BESTMAATREGELVMRKID = 22"), 1);
}

TEST_P(ZaakTest, DeletionOfNoCaseDoesNothing)
{
    // Case number 0 is put on a real row, so that "no case" has something it could match. The
    // insert is left uncommitted on purpose: a commit inside the call would let the row survive
    // the rollback.
    Exec(QStringLiteral("INSERT INTO ADVIES (ADVIESID, ZAAKNR) VALUES (5, 0)"));
    Mod().DeleteZaak(0, true);
    Db().RollbackRetaining(); // nothing was committed
    EXPECT_EQ(Count("ADVIES", "ADVIESID = 5"), 0);
    EXPECT_NO_THROW(Mod().DeleteZaak(999, true));
}

TEST_P(ZaakTest, RefusedStatementHalfWayLeavesTheCaseWhole)
{
    FillCase(*this, fixture::ZaakLopend);
    // Commits the rows first, so that undoing the failed deletion cannot take them away as well.
    Db().CommitRetaining();
    // The database refuses the step that deletes the case's day arrangements.
    Exec(QStringLiteral("DROP TABLE DAGENREGELING"));
    Db().CommitRetaining();
    // Both ways of calling must leave the case whole. When the caller keeps the commit to itself,
    // the deletion still has to undo its own finished steps before the exception gets out.
    for (bool commit : {true, false}) {
        SCOPED_TRACE(commit);
        EXPECT_THROW(Mod().DeleteZaak(fixture::ZaakLopend, commit), EDatabaseError);
        EXPECT_EQ(Count("ZAAK", "ZAAKID = 1"), 1);
        EXPECT_EQ(Count("ADVIES", "ZAAKNR = 1"), 1);
        EXPECT_EQ(Count("CONTROLE", "ZAAKNR = 1"), 1);
        EXPECT_EQ(Count("OVERTREDING", "OVERTREDINGID = 11"), 1);
    }
    // The transaction goes on and keeps earlier work.
    Exec(QStringLiteral("UPDATE ZAAK SET REDENAANVRAAG = 'na de fout' WHERE ZAAKID = 1"));
    Db().CommitRetaining();
    EXPECT_EQ(Text("SELECT REDENAANVRAAG FROM ZAAK WHERE ZAAKID = 1"), QStringLiteral("na de fout"));
}

class ExterneZaakTest : public DomainTest {};
DOMAIN_SUITE(ExterneZaakTest);

TEST_P(ExterneZaakTest, KeysOfSubCasesComeFromTheMainCase)
{
    Exec(QStringLiteral(
        "UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = 'hoofd-1', EXTERNEZAAKGESLOTEN = 1 WHERE ZAAKID = 1"));
    // Case 2 has a key of its own and also a main case, so the checks can tell which of the two
    // keys is used.
    Exec(QStringLiteral(
        "UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = 'eigen-2', HOOFDZAAKNR = 1, EXTERNEZAAKGESLOTEN = 1 "
        "WHERE ZAAKID = 2"));
    EXPECT_EQ(Mod().GetExternZaakIDByZaakID(2), QStringLiteral("hoofd-1"));
    // In this direction the key is matched on the case that carries it, with no step up to the
    // main case.
    EXPECT_EQ(Mod().GetZaakIDByExterneZaaksleutel(QStringLiteral("eigen-2")), 2);
    EXPECT_EQ(Mod().GetZaakIDByExterneZaaksleutel(QStringLiteral("x' OR ''='")), -1);
    // Called for the sub-case, but the flag is cleared on the main case 1, while case 2 keeps its
    // value.
    Mod().MarkeerExterneZaak(2);
    EXPECT_EQ(Int("SELECT EXTERNEZAAKGESLOTEN FROM ZAAK WHERE ZAAKID = 1"), 0);
    EXPECT_EQ(Int("SELECT EXTERNEZAAKGESLOTEN FROM ZAAK WHERE ZAAKID = 2"), 1);
}

TEST_P(ExterneZaakTest, SquitKeysMustBeUnique)
{
    // Without a condition both cases get key 77, which gives the count of two in the first
    // message.
    Exec(QStringLiteral("UPDATE ZAAK SET SXOZAAKSLEUTEL = '77'"));
    // Returns the text of the exception, or an empty text when the lookup succeeds, so that a
    // missing exception shows as a failed comparison.
    auto message = [&](int key) {
        try {
            Mod().GetZaakIDBySxoZaaksleutel(key);
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(message(77),
              QStringLiteral("Aantal zaken bij SXO zaaksleutel 77 niet gelijk aan 1: 2 zaken gevonden."));
    EXPECT_EQ(message(5),
              QStringLiteral("Aantal zaken bij SXO zaaksleutel 5 niet gelijk aan 1: 0 zaken gevonden."));
    Exec(QStringLiteral("UPDATE ZAAK SET SXOZAAKSLEUTEL = NULL WHERE ZAAKID = 2"));
    EXPECT_EQ(Mod().GetZaakIDBySxoZaaksleutel(77), 1);
    EXPECT_EQ(Mod().GetSXOZaakNummerFromProces(fixture::ProcesLopend), QStringLiteral("77"));
    // Written in lower case while the case has DH-2024-001, so the match ignores case.
    EXPECT_EQ(Mod().GetSXOZaakNummerFromRegistratienummer(QStringLiteral("dh-2024-001")),
              QStringLiteral("77"));
    // This case exists, but its key was just set to NULL. Having no key is an exception, just like
    // an unknown number.
    EXPECT_THROW(Mod().GetSXOZaakNummerFromRegistratienummer(QStringLiteral("EX-2023-007")), Exception);
    EXPECT_THROW(Mod().GetSXOZaakNummerFromRegistratienummer(QStringLiteral("Zoë's")), Exception);
}

TEST_P(ExterneZaakTest, CaseTypeOfAnEdgeMustBeUnambiguous)
{
    Exec(QStringLiteral(
        "INSERT INTO ZAAKTYPE (ZAAKTYPEID, ZAAKTYPE, BESCHRIJVING, EDGECODE) VALUES (1, 'DHV', "
        "'Drank', 'edge_dh_aanvraag')"));
    QString code, beschrijving;
    EXPECT_EQ(Mod().GetZaakType(QStringLiteral("edge_dh_aanvraag"), code, beschrijving), 1);
    EXPECT_EQ(code, QStringLiteral("DHV"));
    EXPECT_EQ(Mod().GetZaakTypeBeschrijving(QStringLiteral("DHV")), QStringLiteral("Drank"));
    // The second type names the same edge, but in SECOND_EDGE. Both columns are searched, so the
    // edge now has two types and the answer is -1.
    Exec(QStringLiteral(
        "INSERT INTO ZAAKTYPE (ZAAKTYPEID, ZAAKTYPE, BESCHRIJVING, SECOND_EDGE) VALUES (2, 'EXV', "
        "'Exploitatie', 'edge_dh_aanvraag')"));
    EXPECT_EQ(Mod().GetZaakType(QStringLiteral("edge_dh_aanvraag"), code, beschrijving), -1);
    // Both outputs still held the values of the first call, so this shows that they are emptied
    // when no single type is found.
    EXPECT_TRUE(code.isEmpty());
    EXPECT_TRUE(beschrijving.isEmpty());
    EXPECT_FALSE(Mod().ZaaktypeIsGekoppeld(1, code));
    Exec(QStringLiteral("UPDATE ZAAK SET ZAAKTYPE = 'DHV' WHERE ZAAKID = 1"));
    EXPECT_TRUE(Mod().ZaaktypeIsGekoppeld(1, code));
    EXPECT_EQ(code, QStringLiteral("DHV"));
}

TEST_P(ExterneZaakTest, OutsideCaseSystemInSettingOrder)
{
    // Starts with a value, so that the check below can see it being cleared when no system is
    // switched on.
    QString system = QStringLiteral("x");
    EXPECT_FALSE(Mod().HeeftExternZaaksysteem(1, system));
    EXPECT_TRUE(system.isEmpty());
    SetSetting(QStringLiteral("zsdms_externe_service_aan"), QStringLiteral("ja"));
    SetSetting(QStringLiteral("verseon_koppeling"), QStringLiteral("ja"));
    EXPECT_TRUE(Mod().HeeftExternZaaksysteem(1, system));
    // Both links are on and zsdms was switched on first, yet Verseon is reported: the order in
    // which the settings are examined decides, not the order in which they were set.
    EXPECT_EQ(system, QStringLiteral("Verseon"));
    // The settings hold for the area they were made for, so area 2 has no outside system.
    EXPECT_FALSE(Mod().HeeftExternZaaksysteem(2, system));
}

} // namespace
