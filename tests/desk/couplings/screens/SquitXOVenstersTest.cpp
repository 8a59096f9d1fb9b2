// The Squit XO windows under offscreen: the waiting window's form, pages and closing, not shown
// without a user; the company selection dialog answered as a user would, picking an address
// match or cancelling both lists, on both backends.
#include "desk/couplings/screens/fmSelectFromDataset.h"
#include "desk/couplings/screens/fmSquitXOWaiting.h"
#include "desk/couplings/screens/uSquitXOVensters.h"
#include "tests/desk/couplings/SquitXOTestBase.h"
#include "tests/support/ScreenSupport.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace testsupport;

namespace {

// Drives the waiting form and the company selection dialog as real widgets, once per backend. The
// fixture adds the Squit XO screens to SquitXOTestBase, whose client, database and peer the tests
// then use. A modal dialog blocks the call that opens it, so a test first queues its answer with
// OnNextModal, then makes the call, and checks the outcome once that call has returned. Pictures
// of the windows go to a folder under the build directory.
const QString Pngs = QStringLiteral(QT_TESTCASE_BUILDDIR "/squitxo-png/");

class SquitXOVenstersTest : public SquitXOTestBase {
protected:
    void SetUp() override
    {
        SquitXOTestBase::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // tested here before more is built on it.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Saving a picture does not create its folder.
        QDir().mkpath(Pngs);
        InstallSquitXOVensters(nullptr);
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, SquitXOVenstersTest, ::testing::ValuesIn(AllBackends()),
                         BackendNamePrinter());

TEST_P(SquitXOVenstersTest, WaitingWindow)
{
    TfrmSquitXOWaiting venster;
    EXPECT_EQ(venster.size(), QSize(282, 142));
    EXPECT_TRUE(venster.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(venster.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_LT(venster.windowOpacity(), 1.0);
    EXPECT_EQ(venster.Message(), QStringLiteral("..."));
    venster.Show();
    EXPECT_TRUE(venster.isVisible());
    EXPECT_TRUE(venster.Timer1().isActive());
    EXPECT_EQ(venster.Timer1().interval(), 200);
    EXPECT_EQ(venster.Pagina(), 0);
    venster.SetMessage(QStringLiteral("Subject YOL aan Squit XO locatiedossier koppelen..."));
    EXPECT_EQ(Child<QLabel>(venster, QStringLiteral("lblMessage"))->text(),
              QStringLiteral("Subject YOL aan Squit XO locatiedossier koppelen..."));
    // The timer's handler is called directly, so the test need not wait out the 200 ms interval:
    // two steps lead from page 0 to page 2, and two more below lead back to 0.
    venster.Timer1Timer();
    venster.Timer1Timer();
    EXPECT_EQ(venster.Pagina(), 2);
    venster.grab().save(Pngs + QStringLiteral("squitxo-wachten.png"));
    venster.Timer1Timer();
    venster.Timer1Timer();
    EXPECT_EQ(venster.Pagina(), 0);
    venster.Close();
    EXPECT_FALSE(venster.isVisible());
    EXPECT_FALSE(venster.Timer1().isActive());
    // Shown again it starts at the first page.
    venster.Timer1Timer();
    // The page was already 0 before Close, so without the extra step above the check below would
    // say nothing about what Show does.
    venster.Show();
    EXPECT_EQ(venster.Pagina(), 0);
    venster.Close();
}

TEST_P(SquitXOVenstersTest, NotShownInAServer)
{
    auto venster = std::make_shared<TfrmSquitXOWaiting>();
    Client().SetWachtVenster(venster);
    Client().SetDraaitInWebserver(true);
    Client().ToonWachten(QStringLiteral("bezig"));
    EXPECT_FALSE(venster->isVisible());
    // The text reaches the window although it stays hidden: the webserver flag holds back the
    // showing, not the message.
    EXPECT_EQ(venster->Message(), QStringLiteral("bezig"));
    Client().SetDraaitInWebserver(false);
    Client().ToonWachten(QStringLiteral("bezig"));
    EXPECT_TRUE(venster->isVisible());
    Client().SluitWachten();
    EXPECT_FALSE(venster->isVisible());
}

TEST_P(SquitXOVenstersTest, AddressMatchPickedInTheDialog)
{
    // The postcode and house number are those of the fixture company while the name differs, so it
    // is the address that brings the company into the list.
    FPeer.SetDossier(88, QStringLiteral("<locatieDossier><id>88</id><naam>Hoek</naam><adres><postcode>1234AB"
                                        "</postcode><huisnummer>1</huisnummer></adres></locatieDossier>"));
    // Starts at -1 so that the row check below fails if the dialog never opens.
    int rijen = -1;
    QString titel;
    OnNextModal([&](QWidget& dialog) {
        auto* grid = Child<QTableView>(dialog, QStringLiteral("DBGrid1"));
        rijen = grid->model()->rowCount();
        titel = dialog.windowTitle();
        EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("NAAM"));
        EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QStringLiteral("Caf\u00e9 De Hoek"));
        EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
        dialog.grab().save(Pngs + QStringLiteral("squitxo-selecteer.png"));
        // The test selects no row itself: with a single row in the list, OK takes that one.
        QTest::mouseClick(Child<QPushButton>(dialog, QStringLiteral("btnOK")), Qt::LeftButton);
    });
    bool created = false;
    EXPECT_EQ(Sxo().FindSubjectForZaak(QString(), QString(), 88, created), fixture::SubjectBedrijf);
    EXPECT_FALSE(created);
    EXPECT_EQ(rijen, 1);
    EXPECT_EQ(titel, QStringLiteral("Selecteer, indien mogelijk, het juiste bedrijf"));
    // Picking a company also links it: the dossier key 88 is stored with the subject.
    EXPECT_EQ(Db().GetText(QStringLiteral("select sxolocdsleutel from subject where subjectid = 1")),
              QStringLiteral("88"));
}

TEST_P(SquitXOVenstersTest, BothListsCancelled)
{
    FPeer.SetDossier(88, QStringLiteral("<locatieDossier><id>88</id><naam>Nieuw</naam><adres><postcode>1234AB"
                                        "</postcode><huisnummer>1</huisnummer></adres></locatieDossier>"));
    QStringList knoppen;
    OnNextModal([&](QWidget& eerste) {
        knoppen << Child<QPushButton>(eerste, QStringLiteral("btnCancel"))->text();
        // Queued while the first dialog is still open, because cancelling that one leads on to the
        // second list.
        OnNextModal([&](QWidget& tweede) {
            knoppen << Child<QPushButton>(tweede, QStringLiteral("btnCancel"))->text();
            QTest::mouseClick(Child<QPushButton>(tweede, QStringLiteral("btnCancel")), Qt::LeftButton);
        });
        QTest::mouseClick(Child<QPushButton>(eerste, QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    bool created = false;
    const int nieuw = Sxo().FindSubjectForZaak(QString(), QString(), 88, created);
    EXPECT_TRUE(created);
    EXPECT_NE(nieuw, fixture::SubjectBedrijf);
    // Two texts also prove that both lists were offered.
    EXPECT_EQ(knoppen, QStringList(2, QStringLiteral("Juiste bedrijf niet gevonden")));
    EXPECT_EQ(Db().GetText(QStringLiteral("select naam from subject where subjectid = %1").arg(nieuw)),
              QStringLiteral("Nieuw"));
}

} // namespace
