// The process-type management page on the fixture's workflow, both backends: captions, the
// case-type rows it makes, switching a type off and on again through the trays' states, the
// two selections, a refusal in the second pass, the Squit XO list and its refused answers.
#include "common/Exception.h"
#include "common/controls/uFormUtil.h"
#include "desk/main/fmManageProces.h"
#include "tests/domain/DataTestBase.h"
#include "tests/support/ScreenSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

using namespace testsupport;

namespace {

// A reply with two code rows. The escaped ampersand, the quotes and the "é" show whether the list
// is unescaped once and read as UTF-8: the first row must end up as ZT-A=Aanvraag & "meer" é. The
// bytes must go through QString::fromUtf8.
const char* SquitAntwoord =
    "<antwoord><referentieTabel>"
    "<rij><code>ZT-A</code><omschrijving>Aanvraag &amp; \"meer\" é</omschrijving></rij>"
    "<rij><code>ZT-B</code><omschrijving>Tweede</omschrijving></rij>"
    "</referentieTabel></antwoord>";

// The tests address Rijen() by position, so the order matters: row 0 is the fixture's start edge
// of product type 1, row 1 is edge 20 and row 2 is edge 22. An edge added here that gets a row of
// its own changes the counts and may shift those indexes.
class ManageProcesTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked again here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        SetClock(std::make_shared<TFixedClock>(EncodeDateTime(2024, 6, 3, 10, 0, 0, 0)));
        // Product type 2's workflow: a start edge with a message, and one switched off.
        Exec(QStringLiteral("INSERT INTO STEP (STEPID, CODE, DESCRIPTION) VALUES (10, 'intake', 'Intake')"));
        Exec(QStringLiteral("INSERT INTO STEP (STEPID, CODE, DESCRIPTION) VALUES (11, 'advies', 'Advies')"));
        // NULL in STARTSTEPNR marks a start edge in use. The message has spaces at both ends,
        // which the caption must lose, and characters that look like markup, which it must keep.
        Exec(QStringLiteral(
            "INSERT INTO EDGE (EDGEID, CODE, PROCESTYPENR, STARTSTEPNR, ENDSTEPNR, GROEP, DLMESSAGE) "
            "VALUES (20, 'edge_in_start', 2, NULL, 10, 0, '  Intake & <advies> (Intake) ')"));
        // Starts at step 10, where edge 20 ends, so it follows edge 20 and is no start edge: it
        // gets no row on the page.
        Exec(QStringLiteral(
            "INSERT INTO EDGE (EDGEID, CODE, PROCESTYPENR, STARTSTEPNR, ENDSTEPNR, GROEP) VALUES "
            "(21, 'edge_in_advies', 2, 10, 11, 0)"));
        // STARTSTEPNR 0 instead of NULL is how a switched-off type is stored; its row is still
        // listed, with Aan false.
        Exec(QStringLiteral(
            "INSERT INTO EDGE (EDGEID, CODE, PROCESTYPENR, STARTSTEPNR, ENDSTEPNR, GROEP, DLMESSAGE) "
            "VALUES (22, 'edge_ev_start', 2, 0, 11, 0, 'Evenement (Standaard)')"));
        // Has NULL just like edge 20 and yet must not become a row. The exact list of three
        // captions in the first test would show it if it did.
        Exec(QStringLiteral(
            "INSERT INTO EDGE (EDGEID, CODE, PROCESTYPENR, STARTSTEPNR, ENDSTEPNR, GROEP, DLMESSAGE) "
            "VALUES (23, 'edge_dh14_0', 2, NULL, 11, 0, 'Nooit getoond')"));
        // A waiting process of product 1 on the start edge; the fixture's own one is under way.
        AddSubject(40, QStringLiteral("Veertig"));
        // State 40 puts process 30 on the start edge. With the fixture's own executed state that
        // edge starts each test with two states.
        AddProces(30, 40, 1, fixture::Medewerker);
        AddState(40, 30, fixture::EdgeStart);
        // Committed, so that rolling back later work cannot take this set-up along.
        Db().CommitRetaining();
    }
    // Counts the states on an edge whatever their process, executed ones included.
    int States(int edge) { return Count(QStringLiteral("STATE"), QStringLiteral("EDGENR = %1").arg(edge)); }
    QStringList Captions(TManageProces& m)
    {
        QStringList result;
        for (const TProcesRij& r : m.Rijen())
            result << r.Caption;
        return result;
    }
};
DOMAIN_SUITE(ManageProcesTest);

TEST_P(ManageProcesTest, RowsCaptionsAndCaseTypes)
{
    TManageProces m(Data());
    m.Initialize();
    // The first caption is completed with the name of product type 1. The second shows that only
    // the outer spaces of edge 20's message were removed.
    EXPECT_EQ(Captions(m), (QStringList{QStringLiteral("Aanvraag  (") + Data().GetProduktType(1) + u')',
                                        QStringLiteral("Intake & <advies> (Intake)"),
                                        QStringLiteral("Evenement (Standaard)")}));
    EXPECT_TRUE(m.Rijen()[0].Aan);
    EXPECT_TRUE(m.Rijen()[1].Aan);
    EXPECT_FALSE(m.Rijen()[2].Aan);
    // This test does not set squit_koppeling_aan, unlike the two Squit XO tests further down.
    EXPECT_FALSE(m.SquitAan());
    // Each start edge got its case-type row: the second edge is the one edge after it, else its own code.
    EXPECT_EQ(Text(QStringLiteral("SELECT SECOND_EDGE FROM ZAAKTYPE WHERE EDGECODE = 'edge_dh_aanvraag'")),
              QStringLiteral("edge_dh_beoordelen"));
    // Edge 22 ends at step 11, where none of the edges inserted above starts, so there is no
    // following edge to name.
    EXPECT_EQ(Text(QStringLiteral("SELECT SECOND_EDGE FROM ZAAKTYPE WHERE EDGECODE = 'edge_ev_start'")),
              QStringLiteral("edge_ev_start"));
    EXPECT_EQ(Count(QStringLiteral("ZAAKTYPE"), QStringLiteral("1 = 1")), 3);
    // A second load makes no more rows.
    m.Initialize();
    EXPECT_EQ(Count(QStringLiteral("ZAAKTYPE"), QStringLiteral("1 = 1")), 3);

    // Case types are cut to their widths and kept exactly.
    const QString lang = QStringLiteral("ZT-\"<&>'é").repeated(4);
    m.SetZaaktype(1, lang);
    // 300 characters, cut to 255, which is exactly 85 repeats. The width counts characters: in
    // UTF-8 bytes the "é" would take two and the cut would fall earlier.
    m.Rijen()[1].Beschrijving = QStringLiteral("é&<").repeated(100);
    m.Write();
    EXPECT_EQ(Text(QStringLiteral("SELECT ZAAKTYPE FROM ZAAKTYPE WHERE EDGECODE = 'edge_in_start'")),
              lang.left(20));
    EXPECT_EQ(Text(QStringLiteral("SELECT BESCHRIJVING FROM ZAAKTYPE WHERE EDGECODE = 'edge_in_start'")),
              QStringLiteral("é&<").repeated(100).left(255));
    m.Finalize();
    EXPECT_TRUE(m.Rijen().isEmpty());
}

TEST_P(ManageProcesTest, OffEmptiesTheStartEdgeAndOnRestoresOnlyTheWaiting)
{
    TManageProces m(Data());
    m.Initialize();
    EXPECT_EQ(States(fixture::EdgeStart), 2); // the fixture's executed one and process 30's
    // Changes the row in memory only; the edge and its states follow when Write runs.
    m.Rijen()[0].Aan = false;
    m.Write();
    // Switching off stores 0 as the start step and removes each state on the edge, also the
    // executed one of the fixture's running process.
    EXPECT_EQ(Int(QStringLiteral("SELECT STARTSTEPNR FROM EDGE WHERE EDGEID = %1").arg(fixture::EdgeStart)),
              0);
    EXPECT_EQ(States(fixture::EdgeStart), 0);
    Db().CommitRetaining();

    // Reads the rows afresh, so the check below sees what was stored and not the value set above.
    m.Initialize();
    EXPECT_FALSE(m.Rijen()[0].Aan);
    m.Rijen()[0].Aan = true;
    m.Write();
    // Counting the row with IS NULL tells NULL from 0, a difference that could be lost when the
    // column is read as a number.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EDGE WHERE EDGEID = %1 AND STARTSTEPNR IS NULL")
                      .arg(fixture::EdgeStart)),
              1);
    // Process 30 waits again; the fixture's process, on a later edge, does not.
    EXPECT_EQ(Count(QStringLiteral("STATE"),
                    QStringLiteral("EDGENR = %1 AND PROCESNR = 30").arg(fixture::EdgeStart)),
              1);
    // This process had an executed state on the edge before the switch-off. That state is not
    // brought back, since the process has already moved on and would otherwise wait at the start a
    // second time.
    EXPECT_EQ(Count(QStringLiteral("STATE"), QStringLiteral("EDGENR = %1 AND PROCESNR = %2")
                                                 .arg(fixture::EdgeStart)
                                                 .arg(fixture::ProcesLopend)),
              0);
    EXPECT_EQ(
        Text(QStringLiteral("SELECT EDGECONDITION FROM STATE WHERE EDGENR = %1").arg(fixture::EdgeStart)),
        QStringLiteral("ok"));
    // Switching on a type whose process already waits on the edge gives it no second state.
    Exec(QStringLiteral("UPDATE EDGE SET STARTSTEPNR = 0 WHERE EDGEID = %1").arg(fixture::EdgeStart));
    // The statement above sets the edge to 0 without going through Write, so process 30's state is
    // still there. Switching on must notice it: the count has to stay 1 and not become 2.
    m.Initialize();
    m.Rijen()[0].Aan = true;
    m.Write();
    EXPECT_EQ(Count(QStringLiteral("STATE"),
                    QStringLiteral("EDGENR = %1 AND PROCESNR = 30").arg(fixture::EdgeStart)),
              1);
}

TEST_P(ManageProcesTest, TwoTypesSwitchedOnAtOnceEachTakeTheirOwnProcesses)
{
    // Product 2: process 31 waits on its start edge, process 32 is under way.
    AddProces(31, 40, 2, fixture::Medewerker);
    // Process 31 stands on edge 20, the start edge of product type 2, so it has to return there
    // after off and on.
    AddState(9041, 31, 20);
    AddProces(32, 40, 2, fixture::Medewerker);
    // Edge 21 comes after the start edge. Its state is not touched by switching edge 20 off, which
    // is how process 32 can be recognised as under way.
    AddState(9042, 32, 21);
    TManageProces m(Data());
    m.Initialize();
    m.Rijen()[0].Aan = false;
    m.Rijen()[1].Aan = false;
    m.Write();
    // Counts cannot be negative, so a sum of 0 means both edges are empty.
    EXPECT_EQ(States(fixture::EdgeStart) + States(20), 0);
    Db().CommitRetaining();

    m.Initialize();
    m.Rijen()[0].Aan = true;
    m.Rijen()[1].Aan = true;
    m.Write();
    // Lists the process of each state on an edge, lowest number first. A process with two states
    // would appear twice, so comparing with a list of one also rules out duplicates.
    const auto op = [this](int edge) {
        QList<int> result;
        TQueryHandle q = Db().OpenQuery(
            QStringLiteral("SELECT PROCESNR FROM STATE WHERE EDGENR = %1 ORDER BY PROCESNR").arg(edge));
        for (q->First(); !q->Eof(); q->Next())
            result.append(q->Value(0).toInt());
        return result;
    };
    EXPECT_EQ(op(fixture::EdgeStart), QList<int>{30});
    EXPECT_EQ(op(20), QList<int>{31});
    // Edge 22 is a start edge of product type 2 as well but stayed off, so process 31 must not be
    // placed there too.
    EXPECT_EQ(op(22), QList<int>{});
    // Every new state has its own number from the sequence.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(DISTINCT STATEID) FROM STATE")),
              Count(QStringLiteral("STATE"), QStringLiteral("1 = 1")));
    // Processes 30 and 31 both belong to subject 40, so the two restored states carry that number
    // in ENTITY, along with a time and the result 'ok'.
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM STATE WHERE EDGENR IN (%1, 20) AND SET_TS IS NOT NULL AND "
                           "LASTRESULT = 'ok' AND ENTITY = 40")
                .arg(fixture::EdgeStart)),
        2);
}

TEST_P(ManageProcesTest, ARefusalInTheSecondPassLeavesAllAsLoaded)
{
    TManageProces m(Data());
    m.Initialize();
    // Loading has just made the case-type rows. Committing them first means that a rollback by the
    // failing Write undoes the write alone.
    Db().CommitRetaining();
    m.Rijen()[0].Aan = false;                  // first pass
    m.SetZaaktype(0, QStringLiteral("NIEUW")); // first pass
    m.Rijen()[2].Aan = true;                   // second pass
    // Takes away a column that the second pass needs, so Write fails only after the first pass has
    // made its changes. The column gets its name back before the checks.
    Exec(QStringLiteral("ALTER TABLE EDGE RENAME COLUMN GROEP TO GROEP_WEG"));
    EXPECT_ANY_THROW(m.Write());
    Exec(QStringLiteral("ALTER TABLE EDGE RENAME COLUMN GROEP_WEG TO GROEP"));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EDGE WHERE EDGEID = %1 AND STARTSTEPNR IS NULL")
                      .arg(fixture::EdgeStart)),
              1);
    // Back at two: the first pass had emptied this edge, and that must be undone together with the
    // rest.
    EXPECT_EQ(States(fixture::EdgeStart), 2);
    // 'NIEUW' must not have stayed behind. QString() equals an empty string, so a NULL and an
    // empty column read as empty text both satisfy this.
    EXPECT_EQ(Text(QStringLiteral("SELECT ZAAKTYPE FROM ZAAKTYPE WHERE EDGECODE = 'edge_dh_aanvraag'")),
              QString());
    EXPECT_EQ(Int(QStringLiteral("SELECT STARTSTEPNR FROM EDGE WHERE EDGEID = 22")), 0);
}

TEST_P(ManageProcesTest, TheSelections)
{
    Exec(QStringLiteral("INSERT INTO STEP (STEPID, CODE, DESCRIPTION) VALUES (12, 'x', 'X')"));
    // Includes near misses: "Handhaving (Standaard)" must stay out of the standard selection
    // although "Evenement (Standaard)" is in it, and "Overig" belongs to neither selection.
    const char* extra[] = {"Handhaving (Standaard)", "Handhaving (Vaduz)",
                           "Aanvraag exploitatievergunning speelautomatenhal", "Terras (APV) en meer",
                           "Overig"};
    // Raised before use, so the five edges are numbered 31 to 35 with codes e31 to e35. They have
    // start step 0 and therefore load as switched off.
    int id = 30;
    for (const char* c : extra)
        Db().ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO EDGE (EDGEID, CODE, PROCESTYPENR, STARTSTEPNR, ENDSTEPNR, DLMESSAGE) VALUES "
                "(%1, 'e%1', 3, 0, 12, :m)")
                .arg(++id),
            {{QStringLiteral("m"), QString::fromUtf8(c)}});
    TManageProces m(Data());
    m.Initialize();
    // Captions of the rows that are on, in row order, so the comparisons below check the order
    // too.
    const auto aan = [&m] {
        QStringList result;
        for (const TProcesRij& r : m.Rijen())
            if (r.Aan)
                result << r.Caption;
        return result;
    };
    // A selection also switches off: rows 0 and 1 are on when loaded and are missing from the
    // expected list.
    m.SelecteerStandaard();
    EXPECT_EQ(aan(),
              (QStringList{"Evenement (Standaard)", "Handhaving (Vaduz)",
                           "Aanvraag exploitatievergunning speelautomatenhal", "Terras (APV) en meer"}));
    // Replaces the previous selection and does not add to it; the four types chosen above are off
    // again.
    m.SelecteerIntakeAdvies();
    EXPECT_EQ(aan(), QStringList{"Intake & <advies> (Intake)"});
}

TEST_P(ManageProcesTest, TheSquitXOListAndItsRefusedAnswers)
{
    SetSetting(QStringLiteral("squit_koppeling_aan"), QStringLiteral("ja"));
    // Edge 20 already has a case type that occurs in the Squit XO list, with a description of its
    // own, 'eigen', that the load must replace on the row.
    Exec(QStringLiteral(
        "INSERT INTO ZAAKTYPE (ZAAKTYPEID, EDGECODE, SECOND_EDGE, ZAAKTYPE, BESCHRIJVING) VALUES (90, "
        "'edge_in_start', 'edge_in_advies', 'ZT-A', 'eigen')"));
    // The callback below holds this by reference, so assigning another text later changes the next
    // answer without installing a new callback.
    QString antwoord = QString::fromUtf8(SquitAntwoord);
    QStringList wachten;
    QStringList gevraagd;
    TsfmManageProces page(Data());
    page.resize(620, 420);
    page.SetReferentieTabel([&](const QString& Tabel) {
        gevraagd << Tabel;
        return antwoord;
    });
    // Logs the text when the waiting window is shown and "dicht" when it is closed, so one
    // complete cycle gives two entries.
    page.Logica().SetWachten(
        [&](bool Tonen, const QString& Tekst) { wachten << (Tonen ? Tekst : QStringLiteral("dicht")); });
    page.Logica().Initialize();
    EXPECT_EQ(gevraagd, QStringList{"ExternZaaktype"});
    EXPECT_EQ(wachten, (QStringList{"Lijst externe zaaktypes ophalen uit Squit XO...", "dicht"}));
    EXPECT_EQ(page.Logica().SquitZaakTypenList(), (QStringList{"ZT-A=Aanvraag & \"meer\" é", "ZT-B=Tweede"}));
    // Refers into the page's rows, so it must not be used after they are loaded again further
    // down.
    const TProcesRij& intake = page.Logica().Rijen()[1];
    EXPECT_TRUE(intake.Squit);
    EXPECT_EQ(intake.Beschrijving, QStringLiteral("Aanvraag & \"meer\" é"));
    // Row 0 has no case type stored, so nothing links it to the list.
    EXPECT_FALSE(page.Logica().Rijen()[0].Squit);
    // Saving stores Squit XO's description with the case type, and then nothing more.
    page.Logica().Write();
    EXPECT_EQ(Text(QStringLiteral("SELECT BESCHRIJVING FROM ZAAKTYPE WHERE ZAAKTYPEID = 90")),
              QStringLiteral("Aanvraag & \"meer\" é"));
    Exec(QStringLiteral("UPDATE ZAAKTYPE SET BESCHRIJVING = 'elders' WHERE ZAAKTYPEID = 90"));
    // Nothing changed on the page since the last save, so this must leave the row alone. If it
    // wrote every row again, 'elders' would be overwritten with the description still held in
    // memory.
    page.Logica().Write();
    EXPECT_EQ(Text(QStringLiteral("SELECT BESCHRIJVING FROM ZAAKTYPE WHERE ZAAKTYPEID = 90")),
              QStringLiteral("elders"));

    // Refused answers; the waiting window is closed each time.
    for (const char* fout : {"<antwoord><referentieTabel>", "niets",
                             "<!DOCTYPE a [<!ENTITY x \"xx\">]><antwoord><referentieTabel><r><code>&x;</code>"
                             "</r></referentieTabel></antwoord>"}) {
        // Names the answer in a failure message. The three are cut-off XML, plain text, and a
        // document that declares its own entity; the last is well formed, so a syntax error cannot
        // be the reason it is refused.
        SCOPED_TRACE(fout);
        antwoord = QString::fromUtf8(fout);
        // Emptied so that index 1 below is the closing entry of this round.
        wachten.clear();
        EXPECT_THROW(page.Logica().Initialize(), Exception);
        // value() gives an empty string when the entry is missing, so a window left open fails the
        // check instead of stopping the program.
        EXPECT_EQ(wachten.value(1), QStringLiteral("dicht"));
    }
}

TEST_P(ManageProcesTest, ThePageAsAUserDrivesIt)
{
    SetSetting(QStringLiteral("squit_koppeling_aan"), QStringLiteral("ja"));
    TsfmManageProces page(Data());
    page.resize(620, 420);
    page.SetReferentieTabel([](const QString&) { return QString::fromUtf8(SquitAntwoord); });
    page.Initialize();
    QTreeWidget& lijst = *Child<QTreeWidget>(page, QStringLiteral("lstvProcesses"));
    ASSERT_EQ(lijst.topLevelItemCount(), 3);
    // Loading selects the first row, which is why the check box already shows the state of row 0.
    EXPECT_EQ(lijst.currentItem(), lijst.topLevelItem(0));
    EXPECT_TRUE(Child<QCheckBox>(page, QStringLiteral("chkProcesGebruikt"))->isChecked());
    EXPECT_EQ(lijst.topLevelItem(1)->text(0), QStringLiteral("Intake & <advies> (Intake)"));
    // The check box and the row's check mark follow each other.
    Child<QCheckBox>(page, QStringLiteral("chkProcesGebruikt"))->click();
    EXPECT_EQ(lijst.topLevelItem(0)->checkState(0), Qt::Unchecked);
    // Selecting another row must only load its state into the check box, not carry the click on
    // row 0 over to it.
    lijst.setCurrentItem(lijst.topLevelItem(2));
    EXPECT_FALSE(Child<QCheckBox>(page, QStringLiteral("chkProcesGebruikt"))->isChecked());
    // The opposite direction: a mark set in the list has to reach both the check box and the row
    // that Write will save.
    lijst.topLevelItem(2)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(Child<QCheckBox>(page, QStringLiteral("chkProcesGebruikt"))->isChecked());
    EXPECT_TRUE(page.Logica().Rijen()[2].Aan);
    // Typing a Squit XO case type: yellow, its description, icon 1.
    Child<QLineEdit>(page, QStringLiteral("edtZaaktype"))->setFocus();
    // The keys that follow arrive one by one, so the field passes through "ZT-" before it holds a
    // code from the list.
    Child<QLineEdit>(page, QStringLiteral("edtZaaktype"))->clear();
    QTest::keyClicks(Child<QLineEdit>(page, QStringLiteral("edtZaaktype")), QStringLiteral("ZT-B"));
    EXPECT_EQ(Child<QLineEdit>(page, QStringLiteral("edtZaaktype"))->palette().color(QPalette::Base),
              QColor(Qt::yellow));
    EXPECT_EQ(Child<QLineEdit>(page, QStringLiteral("edtBeschrijving"))->text(), QStringLiteral("Tweede"));
    EXPECT_EQ(lijst.topLevelItem(2)->text(2), QStringLiteral("Tweede"));
    EXPECT_TRUE(page.Logica().Rijen()[2].Squit);
    // The backend's name is in the file name, so the runs do not overwrite each other's picture.
    SaveFormAsPng(page,
                  QStringLiteral("manageproces-%1.png").arg(QString::fromStdString(BackendName(GetParam()))));
    // Leaves "ZT-", which is not in the list, so the yellow and the Squit mark must go again.
    QTest::keyClick(Child<QLineEdit>(page, QStringLiteral("edtZaaktype")), Qt::Key_Backspace);
    EXPECT_NE(Child<QLineEdit>(page, QStringLiteral("edtZaaktype"))->palette().color(QPalette::Base),
              QColor(Qt::yellow));
    EXPECT_FALSE(page.Logica().Rijen()[2].Squit);
    page.Write();
    // Row 0 was switched off by the click on the check box at the start.
    EXPECT_EQ(Int(QStringLiteral("SELECT STARTSTEPNR FROM EDGE WHERE EDGEID = %1").arg(fixture::EdgeStart)),
              0);
    // A case type unknown to Squit XO is still saved as typed.
    EXPECT_EQ(Text(QStringLiteral("SELECT ZAAKTYPE FROM ZAAKTYPE WHERE EDGECODE = 'edge_ev_start'")),
              QStringLiteral("ZT-"));
    page.Finalize();
    EXPECT_EQ(lijst.topLevelItemCount(), 0);
}

} // namespace
