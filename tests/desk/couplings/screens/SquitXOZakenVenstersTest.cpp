// The Squit XO case windows under offscreen on both backends: a period run end to end with the
// real period and selection dialogs answered as a user would, and the manual mode fed with
// saved dossier and case files.
#include "common/Exception.h"
#include "common/controls/QorDatePickerEdit.h"
#include "desk/couplings/screens/fmBijwerkenSquitXO.h"
#include "desk/couplings/screens/fmSquitXOManualMode.h"
#include "desk/couplings/screens/uSquitXOVensters.h"
#include "tests/desk/couplings/SquitXOTestBase.h"
#include "tests/support/ScreenSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

namespace {

// Runs the period synchronisation and the manual mode through their real dialogs, with cases and
// dossiers served by the peer or read from files. The fixture links the fixture company to dossier
// 77 and adds the case type that the test cases carry, so a case naming dossier 77 ends up at that
// company. Answers to dialogs are queued before the click or call that opens them. The tests roll
// back before they read the database, so what they find there was committed by the code under
// test.
const QString Pngs = QStringLiteral(QT_TESTCASE_BUILDDIR "/squitxo-png/");

// Builds the answer for one case. The first arg fills both %1 markers and the second fills %2, so
// Zaak(8001, "77") gives key 8001, identification SXO-8001 and a locatieDossierId of 77. An empty
// Dossier leaves that element out altogether, which is a different message from one with dossier
// "0".
QString Zaak(int Sleutel, const QString& Dossier)
{
    return QStringLiteral(
               "<antwoord><zaakDetail><zaak><sxoSleutel>%1</sxoSleutel><identificatie>SXO-%1"
               "</identificatie><startdatum>2024030110300000</startdatum><categorie><type>HOR-EXPL"
               "</type></categorie>%2<aanvrager><natuurlijkPersoon><bsn>111222333</bsn><geslachtsnaam>"
               "Bakker</geslachtsnaam><geslachtsaanduiding>V</geslachtsaanduiding></natuurlijkPersoon>"
               "</aanvrager></zaak></zaakDetail></antwoord>")
        .arg(Sleutel)
        .arg(Dossier.isEmpty() ? QString()
                               : QStringLiteral("<locatieDossierId>%1</locatieDossierId>").arg(Dossier));
}

class SquitXOZakenVenstersTest : public SquitXOTestBase {
protected:
    void SetUp() override
    {
        SquitXOTestBase::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QDir().mkpath(Pngs);
        InstallSquitXOVensters(nullptr);
        // The type equals the one in the categorie element that Zaak writes; the two have to be
        // changed together.
        Db().ExecuteSQLStatement(
            QStringLiteral("insert into zaaktype (zaaktypeid, edgecode, second_edge, zaaktype, beschrijving) "
                           "values (:id, 'edge_dh_aanvraag', 'edge_dh_beoordelen', 'HOR-EXPL', 'Horeca')"),
            {{QStringLiteral("id"), Db().GetAnyID(QStringLiteral("GEN_ZAAKTYPEID"))}});
        // Cases with dossier 77 find the fixture company through this key, without a selection
        // list.
        Db().ExecuteSQLStatement(
            QStringLiteral("update subject set sxolocdsleutel = '77' where subjectid = 1"));
        // Committed, as the rollbacks in the tests would otherwise undo this preparation too.
        Db().CommitRetaining();
    }
    // Writes a file into the test's own temporary folder and returns its full path. The QFile
    // closes when the function returns, so the contents are on disk before a dialog or reader gets
    // the path.
    QString Bestand(const QString& Naam, const QByteArray& Inhoud)
    {
        const QString pad = FDir.filePath(Naam);
        QFile f(pad);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Inhoud);
        return pad;
    }
    // The next file dialog chooses this file.
    static void Kies(const QString& Pad)
    {
        // Pad is captured by value because the handler runs after Kies has returned.
        OnNextModal([Pad](QWidget& w) {
            // The cast to a reference throws if another kind of dialog comes up, so a wrong dialog
            // is not answered by accident.
            auto& dialog = dynamic_cast<QFileDialog&>(w);
            // Typed as a user would: a file written just now may not be in the dialog's list yet.
            dialog.setDirectory(QFileInfo(Pad).absolutePath());
            // This is the name of the input field inside Qt's own file dialog; a native dialog of
            // the platform has no such child.
            Child<QLineEdit>(dialog, QStringLiteral("fileNameEdit"))->setText(QFileInfo(Pad).fileName());
            // accept is protected in QFileDialog, so it is called by name through the meta-object.
            QMetaObject::invokeMethod(&dialog, "accept");
        });
    }
    // Each test has its own fixture object and so its own folder, which is removed with its files
    // at the end.
    QTemporaryDir FDir;
};

INSTANTIATE_TEST_SUITE_P(Backends, SquitXOZakenVenstersTest, ::testing::ValuesIn(AllBackends()),
                         BackendNamePrinter());

TEST_P(SquitXOZakenVenstersTest, PeriodRunEndToEnd)
{
    // An unlinked company beside the fixture's, for the second list.
    bool nieuw = false;
    const int los = Sxo().FindSubjectForZaak(QString(), QString(), 0, nieuw);
    // Case 8003 below, which also comes with dossier 0, leaves -1 in this column; null sets this
    // company apart from such ones.
    Db().ExecuteSQLStatement(
        QStringLiteral("update subject set sxolocdsleutel = null where subjectid = %1").arg(los));
    Db().CommitRetaining();
    // Five entries: a key that is not a number, three different cases, and 8002 a second time.
    FPeer.SetAnswer(
        QStringLiteral("getZakenLijst"),
        QStringLiteral("<antwoord><zakenLijst><zaak><sxoSleutel>geen</sxoSleutel></zaak><zaak>"
                       "<sxoSleutel>8001</sxoSleutel></zaak><zaak><sxoSleutel>8002</sxoSleutel></zaak>"
                       "<zaak><sxoSleutel>8003</sxoSleutel></zaak><zaak><sxoSleutel>8002</sxoSleutel>"
                       "</zaak></zakenLijst></antwoord>"));
    // The three cases take three routes: 77 is already linked to a company, 88 is not linked yet
    // and goes through the lists, and 0 means there is no dossier.
    FPeer.SetZaak(8001, Zaak(8001, QStringLiteral("77")));
    FPeer.SetZaak(8002, Zaak(8002, QStringLiteral("88")));
    FPeer.SetZaak(8003, Zaak(8003, QStringLiteral("0")));
    // Dossier 88's address is the fixture company's: both lists are offered.
    FPeer.SetDossier(88,
                     QStringLiteral("<locatieDossier><id>88</id><naam>Uit het dossier</naam><adres><postcode>"
                                    "1234AB</postcode><huisnummer>1</huisnummer></adres></locatieDossier>"));
    QStringList gezien;
    // The handlers are nested in the order of the dialogs: period, first list, second list. Each
    // is queued from within the one before, ahead of the click that leads to the next dialog.
    OnNextModal([&](QWidget& periode) {
        auto& d = dynamic_cast<TfrmBijwerkenSquitXO&>(periode);
        gezien << periode.windowTitle();
        EXPECT_EQ(d.dtpStartdatum().Date(), QDate(2024, 3, 2));
        EXPECT_TRUE(d.dtpStartdatum().Checked());
        EXPECT_EQ(d.dtpEinddatum().Date(), QDate(2024, 3, 5));
        EXPECT_EQ(Child<QLabel>(periode, QStringLiteral("lblStartdatum"))->text(),
                  QStringLiteral("Startdatum"));
        EXPECT_EQ(Child<QPushButton>(periode, QStringLiteral("btnAnnuleren"))->text(),
                  QStringLiteral("&Annuleren"));
        auto* ok = Child<QPushButton>(periode, QStringLiteral("btnBijwerken"));
        EXPECT_EQ(ok->text(), QStringLiteral("&Bijwerken"));
        EXPECT_TRUE(ok->isDefault());
        // The end left empty: the request carries no end date.
        d.dtpEinddatum().SetChecked(false);
        periode.grab().save(Pngs + QStringLiteral("squitxo-periode.png"));
        OnNextModal([&](QWidget& eerste) {
            gezien << eerste.windowTitle();
            OnNextModal([&](QWidget& tweede) {
                gezien << tweede.windowTitle();
                QTest::mouseClick(Child<QPushButton>(tweede, QStringLiteral("btnCancel")), Qt::LeftButton);
            });
            QTest::mouseClick(Child<QPushButton>(eerste, QStringLiteral("btnCancel")), Qt::LeftButton);
        });
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    // Returns only when the three dialogs are answered and the cases are handled, so gezien is
    // complete after it.
    Sxo().SynchroniseerSquit();
    // Drops whatever was not committed, so the checks below see only what the run really stored.
    Db().Rollback();

    EXPECT_EQ(gezien, QStringList({QStringLiteral("Bijwerken informatie uit Squit XO"),
                                   QStringLiteral("Selecteer, indien mogelijk, het juiste bedrijf"),
                                   QStringLiteral("Selecteer, indien mogelijk, het juiste bedrijf")}));
    // The start date goes out as year, month and day without separators, 2 March 2024 as 20240302,
    // and the cleared end date leaves an empty element rather than none.
    EXPECT_EQ(FPeer.Calls().first().Message,
              QStringLiteral("<getZakenLijst><maximumAantal>100</maximumAantal><sxoSleutel/><zaaksoort/>"
                             "<startdatum>20240302</startdatum><einddatum></einddatum></getZakenLijst>"));
    // Dossier 77 leads straight to the linked company, which is why gezien has no list titles for
    // this case.
    EXPECT_EQ(FData->GetSubjectIDBySxoZaaknummer(8001), fixture::SubjectBedrijf);
    const int uitDossier = FData->GetSubjectIDBySxoZaaknummer(8002);
    // With both lists cancelled a new company is made, with the name and the key of the dossier.
    EXPECT_EQ(
        Rows(QStringLiteral("select naam, sxolocdsleutel from subject where subjectid = %1").arg(uitDossier)),
        QStringList(QStringLiteral("Uit het dossier|88")));
    // The second 8002 in the list finds the company and case of the first, so there is still one
    // process and no further list was offered. The default of -1 keeps a query without a result
    // from passing.
    EXPECT_EQ(Db().GetInteger(
                  QStringLiteral("select count(*) from proces where subjectnr = %1").arg(uitDossier), -1),
              1);
    const int zonder = FData->GetSubjectIDBySxoZaaknummer(8003);
    // Dossier 0 is not stored as a key: the company gets -1, and 1 for its three type codes.
    EXPECT_EQ(
        Rows(QStringLiteral("select s.sxolocdsleutel, b.ondernemingsvormnr, b.ondernemingstypenr, "
                            "b.rechtsvormnr from subject s, bedrijf b where b.subjectnr = s.subjectid and "
                            "s.subjectid = %1")
                 .arg(zonder)),
        QStringList(QStringLiteral("-1|1|1|1")));
    // The unreadable key went unasked: one request per case, 8002 twice.
    EXPECT_EQ(FPeer.Roots().count(QStringLiteral("getZakenLijst")), 5);
    EXPECT_FALSE(QApplication::activeModalWidget());
    // The test holds no pointer to the waiting window of the installed screens, so it looks it up
    // by class name.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("TfrmSquitXOWaiting")) {
            EXPECT_FALSE(w->isVisible());
        }
}

TEST_P(SquitXOZakenVenstersTest, PeriodDialogCancelled)
{
    OnNextModal([](QWidget& periode) {
        QTest::mouseClick(Child<QPushButton>(periode, QStringLiteral("btnAnnuleren")), Qt::LeftButton);
    });
    Sxo().SynchroniseerSquit();
    // The period is asked before the first request, so cancelling leaves the peer untouched.
    EXPECT_TRUE(FPeer.Calls().isEmpty());
}

TEST_P(SquitXOZakenVenstersTest, ManualModeDossierAndCaseFiles)
{
    {
        // Without a subject there is no company to apply a dossier to, so that button is off. A
        // case file names its own dossier and can be handled without one.
        TfrmSquitXOManualMode zonder;
        zonder.show();
        EXPECT_EQ(zonder.windowTitle(), QStringLiteral("SquitXO Manual Mode"));
        EXPECT_FALSE(Child<QPushButton>(zonder, QStringLiteral("cmdVerwerkLocDBestand"))->isEnabled());
        EXPECT_TRUE(Child<QPushButton>(zonder, QStringLiteral("cmdVerwerkZaakBestand"))->isEnabled());
        EXPECT_EQ(zonder.OpenDialog().defaultSuffix(), QStringLiteral("xml"));
    }
    // The saved messages, all written before the file dialog first looks at the folder.
    const QString dossier =
        QStringLiteral("<locatieDossier><id>77</id><naam>\u00c7af\u00e9 &amp; \u20ac</naam><adres>"
                       "<straat>Markt</straat></adres></locatieDossier>");
    // The length is given explicitly, as the mark is two raw bytes and not text.
    QByteArray utf16("\xFF\xFE", 2);
    // utf16() gives the code units as they lie in memory, low byte first on a little-endian
    // machine, as the mark FF FE announces. Each unit is two bytes, hence size() * 2.
    utf16 += QByteArray(reinterpret_cast<const char*>(dossier.utf16()), dossier.size() * 2);
    const QString dossierBestand = Bestand(QStringLiteral("dossier.xml"), utf16);
    const QString zaakBestand =
        Bestand(QStringLiteral("zaak.xml"), Zaak(8101, QStringLiteral("77")).toUtf8());
    // The empty dossier leaves out locatieDossierId, and the replacement takes out the key; the
    // identification SXO-8102 stays, so the message is still well-formed.
    QString zonderSleutel = Zaak(8102, QString());
    zonderSleutel.replace(QStringLiteral("<sxoSleutel>8102</sxoSleutel>"), QString());
    const QString zonderBestand = Bestand(QStringLiteral("zonder.xml"), zonderSleutel.toUtf8());
    // The zaak element is never closed, so this does not parse although a key can be seen in it.
    const QString kapotBestand = Bestand(QStringLiteral("kapot.xml"), "<zaak><sxoSleutel>8103</sxoSleutel>");

    TfrmSquitXOManualMode form;
    form.SetSubjectID(fixture::SubjectBedrijf);
    form.show();
    EXPECT_TRUE(Child<QPushButton>(form, QStringLiteral("cmdVerwerkLocDBestand"))->isEnabled());
    EXPECT_EQ(Child<QLabel>(form, QStringLiteral("lblSubjectName"))->text(),
              QStringLiteral("Bedrijf: 'Caf\u00e9 De Hoek'"));
    form.grab().save(Pngs + QStringLiteral("squitxo-manual.png"));

    // A dossier saved as UTF-16 with its byte-order mark.
    Kies(dossierBestand);
    // click() runs the whole action, file dialog included, before it returns; the file therefore
    // has to be chosen with Kies first.
    Child<QPushButton>(form, QStringLiteral("cmdVerwerkLocDBestand"))->click();
    Db().Rollback();
    // The name comes through with the entity decoded and the euro sign intact, so the file was
    // read by its mark and not as single bytes.
    EXPECT_EQ(Db().GetText(QStringLiteral("select naam from subject where subjectid = 1")),
              QStringLiteral("\u00c7af\u00e9 & \u20ac"));
    EXPECT_TRUE(FAsk->Messages().isEmpty()) << FAsk->Messages().join(u'\n').toStdString();

    // A case file: its text is used as it is, nothing is fetched but the company is not refreshed
    // while its process runs.
    Kies(zaakBestand);
    Child<QPushButton>(form, QStringLiteral("cmdVerwerkZaakBestand"))->click();
    Db().Rollback();
    // Dossier 77 in the file leads to the company linked in SetUp.
    EXPECT_EQ(FData->GetSubjectIDBySxoZaaknummer(8101), fixture::SubjectBedrijf);
    EXPECT_TRUE(FPeer.Calls().isEmpty());
    EXPECT_TRUE(FAsk->Messages().isEmpty()) << FAsk->Messages().join(u'\n').toStdString();

    // A case file without a key goes as case -1, which Squit XO does not know.
    EXPECT_EQ(SxoSleutelUitBestand(zonderSleutel), -1);
    Kies(zonderBestand);
    Child<QPushButton>(form, QStringLiteral("cmdVerwerkZaakBestand"))->click();
    // Nothing was asked before, so this one call comes from the file without a key. It stops the
    // test if missing, as first() below needs an element.
    ASSERT_EQ(FPeer.Calls().size(), 1);
    EXPECT_NE(FPeer.Calls().first().Message.indexOf(QStringLiteral("<sxoSleutel>-1</sxoSleutel>")), -1);
    EXPECT_EQ(FAsk->Messages(),
              QStringList({QStringLiteral("SquitXO retourneert geen zaak bij SxoSleutel -1."),
                           QStringLiteral("Zaak ophalen faalt.")}));
    EXPECT_TRUE(form.isVisible());

    // A file that cannot be read: the error, and the hourglass gone again.
    EXPECT_THROW(LeesSquitXOBestand(FDir.filePath(QStringLiteral("weg.xml"))), EFileError);
    // The override cursor has to be restored on the way out of the exception too, or the
    // application would keep showing the hourglass.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A file that does not parse is refused before Squit XO is asked; a cancelled dialog does nothing.
    FAsk->ClearMessages();
    Kies(kapotBestand);
    Child<QPushButton>(form, QStringLiteral("cmdVerwerkZaakBestand"))->click();
    // Only the messages were cleared, not the calls: the 1 is still the request for case -1.
    EXPECT_EQ(FPeer.Calls().size(), 1);
    ASSERT_EQ(FAsk->Messages().size(), 1);
    EXPECT_TRUE(
        FAsk->Messages().first().startsWith(QStringLiteral("Het bestand is geen leesbaar zaakbericht")));
    OnNextModal([](QWidget& w) { dynamic_cast<QFileDialog&>(w).reject(); });
    Child<QPushButton>(form, QStringLiteral("cmdVerwerkZaakBestand"))->click();
    EXPECT_EQ(FPeer.Calls().size(), 1);
    EXPECT_EQ(FAsk->Messages().size(), 1);
}

} // namespace
