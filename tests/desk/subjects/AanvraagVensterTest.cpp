// The intake window offscreen: started from the main window's "Start aanvraag", typed into as
// a user does, confirmed; the letter's signals and text; a statement refused half-way leaves
// every row as it was and the window open; the three kinds as pictures.
#include "common/controls/uFormUtil.h"
#include "desk/subjects/uAanvraag.h"
#include "domain/dmData.h"
#include "domain/dmProcesControl.h"
#include "tests/desk/main/MainWindowTestBase.h"
#include "tests/desk/subjects/intake/AanvraagTestBase.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QRadioButton>
#include <QTimeEdit>

namespace {

using namespace testsupport;

// A user's click on a check box or radio button: on its indicator, which the button takes as a hit.
void Klik(QAbstractButton* Knop)
{
    // ASSERT in a helper returns from the helper alone: the calling test goes on, with the failure
    // recorded.
    ASSERT_NE(Knop, nullptr);
    // Without a position mouseClick aims at the centre, which on a wide button can lie beyond the
    // label. A button 20 high is clicked at (6, 10).
    QTest::mouseClick(Knop, Qt::LeftButton, {}, QPoint(6, Knop->height() / 2));
}

// Puts the intake's data in place and drives the window with mouse and key events, so the signals
// of the real controls are exercised.
class AanvraagVensterTest : public MainWindowTest {
protected:
    // Called by each test first. The rows for the intake go in before the main window starts, and
    // the intake form is installed on that window, so it comes last.
    void Begin()
    {
        AanvraagWorkflow(fx->Db());
        // The municipality's edition: the intake's start edge of the exploitation is switched on.
        Exec(QStringLiteral(
            "INSERT INTO EDGE (EDGEID, CODE, PROCESTYPENR, ENDSTEPNR) VALUES (99, 'edge_iaex1_0', 3, "
            "1)"));
        Start();
        InstallAanvraagFormulier(*main);
    }
    // Types a new company into the window.
    static void VulIn(QWidget& d)
    {
        // keyClicks sends the text key by key, so the window reacts to each character as it does
        // for a user.
        QTest::keyClicks(Child<QLineEdit>(d, QStringLiteral("txtHandelsNaam")),
                         QStringLiteral("Bar 't & <Zon>"));
        QTest::keyClicks(Child<QLineEdit>(d, QStringLiteral("txtStraatNaam")), QStringLiteral("Haven"));
        QTest::keyClicks(Child<QLineEdit>(d, QStringLiteral("txtStraatNummer")), QStringLiteral("12"));
        // Keys go to the combo box's inner line edit, which takes the typing; it exists only on an
        // editable combo box.
        QTest::keyClicks(Child<QComboBox>(d, QStringLiteral("cbxAanvraagAchternaam"))->lineEdit(),
                         QStringLiteral("Bakker"));
        // A click toggles, so this fits a window in which both boxes are still unticked.
        Klik(Child<QCheckBox>(d, QStringLiteral("chkDH")));
        Klik(Child<QCheckBox>(d, QStringLiteral("chkExploitatie")));
    }
    int Subjecten() { return Int(QStringLiteral("SELECT COUNT(*) FROM SUBJECT")); }
};
// Each TEST_P of this suite runs once for each backend in AllBackends().
INSTANTIATE_TEST_SUITE_P(Backends, AanvraagVensterTest, ::testing::ValuesIn(AllBackends()),
                         BackendNamePrinter());

TEST_P(AanvraagVensterTest, StartAanvraagTypedAndConfirmed)
{
    Begin();
    QAction* start = main->findChild<QAction*>(QStringLiteral("acStartAanvraag"));
    ASSERT_NE(start, nullptr);
    const int voor = Subjecten();
    // Both start as the opposite of what is expected, so the test also fails if the window never
    // opens and the handler does not run.
    bool okAan = true, okNaInvullen = false;
    // Must be set before the action is triggered: the modal window holds up trigger() until it
    // closes, and the handler works inside that wait.
    OnNextModal([&](QWidget& d) {
        // The fixed part of the title is 28 characters long, its last space included; the number
        // after it is left out.
        EXPECT_EQ(d.windowTitle().left(28), QStringLiteral("Aanvraag, registratienummer "));
        okAan = Child<QPushButton>(d, QStringLiteral("cmdOK"))->isEnabled();
        VulIn(d);
        Klik(Child<QRadioButton>(d, QStringLiteral("rbOntvangsbevestiging")));
        // Choosing the confirmation of receipt takes the appointment date out of the window.
        EXPECT_FALSE(Child<QDateEdit>(d, QStringLiteral("dtpAfspraak"))->isVisible());
        okNaInvullen = Child<QPushButton>(d, QStringLiteral("cmdOK"))->isEnabled();
        QTest::mouseClick(Child<QPushButton>(d, QStringLiteral("cmdOK")), Qt::LeftButton);
        if (d.isVisible()) { // not confirmed: say why and go on
            ADD_FAILURE() << "still open: " << headless->Messages().join(u'\n').toStdString();
            // A window left open would keep trigger() from returning, and the test would hang
            // instead of failing.
            static_cast<QDialog&>(d).reject();
        }
    });
    start->trigger();
    EXPECT_FALSE(okAan);
    EXPECT_TRUE(okNaInvullen);
    EXPECT_EQ(Subjecten(), voor + 1);
    fx->Db().Refresh();
    // The highest id comes first, so the name read is that of the company just added.
    EXPECT_EQ(fx->Db().GetText(QStringLiteral("SELECT NAAM FROM SUBJECT ORDER BY SUBJECTID DESC")),
              QStringLiteral("Bar 't & <Zon>"));
    const int s = Int(QStringLiteral("SELECT MAX(SUBJECTID) FROM SUBJECT"));
    // Two boxes were ticked, yet three processes are expected within these product types, while
    // the count of cases below is two.
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM PROCES WHERE SUBJECTNR = %1 AND PRODUKTTYPENR IN (1, 3, 28)")
                .arg(s)),
        3);
    // Committed: another workstation sees it.
    std::unique_ptr<TYolDatabase> ander = fx->Test().Connect(QStringLiteral("ander"));
    EXPECT_EQ(ander->GetInteger(QStringLiteral("SELECT COUNT(*) FROM ZAAK WHERE SUBJECTNR = %1").arg(s), -1),
              2);
    EXPECT_TRUE(headless->Messages().isEmpty()) << headless->Messages().join(u'\n').toStdString();
}

TEST_P(AanvraagVensterTest, LetterSignalsAndRollback)
{
    Begin();
    // Shown with show() instead of as a modal window, so the test can look at it and change the
    // database between two clicks on OK.
    TfrmAanvraag venster(main->modData(), main.get());
    QStringList brief;
    // Stands in for the letter: it notes the document, the appointment text on the process and
    // which of four signals are valid at that moment. It must be set before OK is clicked.
    venster.SetBriefMaker([&](TmodAanvraag& Model, const QString& Document) {
        TmodProcesControl& pc = main->modData().ProcesControl();
        const int proces = main->modData().GetAnyProcesID(Model.SubjectId);
        brief << Document
              << YolDatabase().GetText(
                     QStringLiteral("SELECT TEMPTEXT FROM PROCES WHERE PROCESID = %1").arg(proces));
        // The order of this list fixes the order in brief. "au" is asked for but not expected
        // below, so a signal that is wrongly valid shows up.
        for (const char* code : {"dr", "ex", "au", "terras"})
            if (pc.IsValidSignal(proces, QString::fromLatin1(code)))
                brief << QString::fromLatin1(code);
    });
    venster.show();
    VulIn(venster);
    Klik(Child<QCheckBox>(venster, QStringLiteral("chkTerras")));
    // The appointment is left as the chosen answer here, so date and time are filled in and the
    // appointment letter is expected.
    Child<QDateEdit>(venster, QStringLiteral("dtpAfspraak"))->setDate(QDate(2024, 4, 5));
    Child<QTimeEdit>(venster, QStringLiteral("dtpAfspraakVan"))->setTime(QTime(10, 0));
    {
        TmodAanvraag& m = venster.Model();
        // The fields printed on failure tell which one kept the button disabled.
        ASSERT_TRUE(Child<QPushButton>(venster, QStringLiteral("cmdOK"))->isEnabled())
            << m.txtHandelsNaam.Text.toStdString() << "|" << m.txtStraatNaam.Text.toStdString() << "|"
            << m.txtStraatNummer.Text.toStdString() << "|" << m.chkDH.Checked << m.chkDH.Enabled
            << m.chkExploitatie.Checked << "|" << m.cmdOK.Enabled << "|" << m.dtpAfspraakVan.Value << "|"
            << m.dtpAfspraakTot.Value;
    }

    // A statement refused half-way (the alcohol licence's start edge is gone): nothing stays.
    const int voor = Subjecten();
    const int personen = Int(QStringLiteral("SELECT COUNT(*) FROM PERSOON"));
    // Renames the code, so the confirmation cannot find this edge by it.
    YolDatabase().ExecuteSQLStatement(
        QStringLiteral("UPDATE EDGE SET CODE = 'weg' WHERE CODE = 'iadr1_0-1a'"));
    // Committed first, so the rollback of the refused confirmation cannot undo the renaming and
    // let the edge be found again.
    YolDatabase().CommitRetaining();
    QTest::mouseClick(Child<QPushButton>(venster, QStringLiteral("cmdOK")), Qt::LeftButton);
    EXPECT_TRUE(venster.isVisible());
    // A QDialog's result is 0 until it is closed with another one, so the refusal has not accepted
    // the window.
    EXPECT_EQ(venster.result(), 0);
    // One message is expected, and first() below needs a list that is not empty.
    ASSERT_EQ(headless->Messages().size(), 1);
    EXPECT_TRUE(headless->Messages().first().contains(QStringLiteral("iadr1_0-1a")));
    EXPECT_EQ(YolDatabase().GetInteger(QStringLiteral("SELECT COUNT(*) FROM SUBJECT"), -1), voor);
    EXPECT_EQ(YolDatabase().GetInteger(QStringLiteral("SELECT COUNT(*) FROM PERSOON"), -1), personen);
    // The letter comes after the statements: on a refusal its maker has not been called.
    EXPECT_TRUE(brief.isEmpty());
    // The model must forget the id it had given out, or the next attempt would work on a subject
    // that was rolled back.
    EXPECT_EQ(venster.Model().SubjectId, -1);
    // Cleared so that the check at the end counts the messages of the second attempt alone.
    headless->ClearMessages();

    // Mended, the same window confirms, with the letter.
    YolDatabase().ExecuteSQLStatement(
        QStringLiteral("UPDATE EDGE SET CODE = 'iadr1_0-1a' WHERE CODE = 'weg'"));
    YolDatabase().CommitRetaining();
    // Nothing is typed again: the refused attempt has to leave the input as it was.
    ASSERT_TRUE(Child<QPushButton>(venster, QStringLiteral("cmdOK"))->isEnabled());
    QTest::mouseClick(Child<QPushButton>(venster, QStringLiteral("cmdOK")), Qt::LeftButton);
    EXPECT_FALSE(venster.isVisible());
    EXPECT_EQ(venster.result(), int(QDialog::Accepted));
    // The date and time from the two fields arrive as one written text, and the terrace box adds
    // its signal to those of the two licences.
    EXPECT_EQ(brief, QStringList({QStringLiteral("ia_f2_afspraak_bevestiging"),
                                  QStringLiteral("5 april 2024, om 10:00"), QStringLiteral("dr"),
                                  QStringLiteral("ex"), QStringLiteral("terras")}));
    // The signals hold while the letter is made; once the window has closed, the terrace signal is
    // no longer valid.
    EXPECT_FALSE(main->modData().ProcesControl().IsValidSignal(-1, QStringLiteral("terras")));
    // One more than before both attempts, so the refused one has left no second subject behind.
    EXPECT_EQ(YolDatabase().GetInteger(QStringLiteral("SELECT COUNT(*) FROM SUBJECT"), -1), voor + 1);
    EXPECT_TRUE(headless->Messages().isEmpty()) << headless->Messages().join(u'\n').toStdString();
}

TEST_P(AanvraagVensterTest, ThreeKindsAsPictures)
{
    Begin();
    TfrmAanvraag venster(main->modData(), main.get());
    // Set before the window is shown, so it opens filled in for an existing company.
    venster.SetSubjectId(fixture::SubjectBedrijf);
    venster.show();
    // Part of each file name, so the pictures of one backend do not overwrite those of another.
    const QString backend = QString::fromStdString(BackendName(GetParam()));
    EXPECT_EQ(Child<QLineEdit>(venster, QStringLiteral("txtHandelsNaam"))->text(),
              QStringLiteral("Café De Hoek"));
    EXPECT_TRUE(Child<QCheckBox>(venster, QStringLiteral("chkDH"))->isChecked());
    // The box is ticked and locked for this company, and its address cannot be typed over.
    EXPECT_FALSE(Child<QCheckBox>(venster, QStringLiteral("chkDH"))->isEnabled());
    EXPECT_FALSE(Child<QLineEdit>(venster, QStringLiteral("txtStraatNaam"))->isEnabled());
    SaveFormAsPng(venster, QStringLiteral("aanvraag-bedrijf-%1.png").arg(backend));
    Klik(Child<QRadioButton>(venster, QStringLiteral("rbSubjectPersoon")));
    // isVisible() is true only if the parents are shown as well, which is why show() comes before
    // these checks.
    EXPECT_FALSE(Child<QCheckBox>(venster, QStringLiteral("chkDH"))->isVisible());
    EXPECT_TRUE(Child<QCheckBox>(venster, QStringLiteral("chkEvenementen"))->isVisible());
    EXPECT_EQ(Child<QGroupBox>(venster, QStringLiteral("gbxNaam"))->title(), QStringLiteral("Naam persoon"));
    SaveFormAsPng(venster, QStringLiteral("aanvraag-persoon-%1.png").arg(backend));
    Klik(Child<QRadioButton>(venster, QStringLiteral("rbSubjectEvenement")));
    // For an event the second tab's title carries an asterisk, and the reason for the application
    // disappears.
    EXPECT_EQ(Child<QTabWidget>(venster, QStringLiteral("pgcAdres"))->tabText(1),
              QStringLiteral("Postadres *"));
    EXPECT_FALSE(Child<QComboBox>(venster, QStringLiteral("cbxRedenAanvraag"))->isVisible());
    SaveFormAsPng(venster, QStringLiteral("aanvraag-evenement-%1.png").arg(backend));
    // Closes the window without confirming, so nothing is submitted for the kinds clicked through.
    venster.reject();
}

} // namespace
