// The failed front-office requests screen under offscreen with the tests' own request kind
// against the eDocs and ZS-DMS stand-ins, on both backends: the list and its texts, the
// button rules, re-runs that succeed or park again (the old row going with the same commit),
// a run that cannot start, messages from FOBERICHT and the document system, delete, the double
// click, the user numbers, and bad messages.
#include "common/Clock.h"
#include "common/UserInteraction.h"
#include "common/controls/uFormUtil.h"
#include "common/qorlib.h"
#include "common/uOraBaseDatabase.h"
#include "desk/couplings/screens/uFailedFORequests.h"
#include "tests/desk/couplings/intake/IntakeTestSupport.h"
#include "tests/support/ScreenSupport.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace testsupport;

namespace {

// Builds a La01 reply carrying one document. Inhoud goes in as base64, so its bytes may be in any
// encoding, while Id is pasted in as it stands and must therefore be valid XML text.
QByteArray ZsDmsDocument(const QByteArray& Id, const QByteArray& Inhoud)
{
    return QByteArray(
               "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><Z:zakLa01 "
               "xmlns:Z=\"http://www.egem.nl/StUF/sector/zkn/0310\" xmlns:S=\"http://www.egem.nl/StUF/"
               "StUF0301\" xmlns:x=\"http://www.w3.org/2005/05/xmlmime\"><Z:stuurgegevens><S:berichtcode>"
               "La01</S:berichtcode></Z:stuurgegevens><Z:parameters><S:indicatorVervolgvraag>false"
               "</S:indicatorVervolgvraag></Z:parameters><Z:antwoord><Z:object><Z:identificatie>") +
           Id +
           "</Z:identificatie><Z:titel>T</Z:titel><Z:inhoud S:bestandsnaam=\"bericht.xml\" "
           "x:contentType=\"text/xml\">" +
           Inhoud.toBase64() + "</Z:inhoud></Z:object></Z:antwoord></Z:zakLa01></s:Body></s:Envelope>";
}

// Runs the form on three data modules and a headless user interaction. Most tests park rows first,
// show the form, pick a row by key and click, then read the messages, the list and the tables.
// Others skip the buttons and call Logic() directly, which lets exceptions reach the test.
class FailedFORequestsTest : public IntakeTest {
protected:
    void SetUp() override
    {
        IntakeTest::SetUp();
        // A skip or fatal failure in the base SetUp does not stop this one by itself, and the
        // lines below need the database and FData that the base prepares.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The environment belongs to the whole process, so the old value is kept here for TearDown
        // to put back.
        FOudData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", FAppData.path().toLocal8Bit());
        FInstance = std::make_unique<TmodInstance>();
        FParent.reset(CreateDataModule<TmodDataParent>(nullptr, &Db()));
        // All three modules start as Beheerder, so a run that switches them to another user and
        // does not switch back shows up in Gebruikers.
        for (TmodInstance* m :
             std::initializer_list<TmodInstance*>{FInstance.get(), FParent.get(), FData.get()})
            m->SetGebruikernummer(fixture::Beheerder);
        // Shared between the fixture and the global slot: the screen asks through the global one
        // while the tests queue answers and read messages through FAsk.
        FAsk = std::make_shared<THeadlessUserInteraction>();
        SetUserInteraction(FAsk);
        RegistreerTestAanvraag(FDir.path());
        SetSetting("front_office_koppeling", QStringLiteral("ja"));
        SetSetting("datumformaat", QStringLiteral("dd-mm-yyyy hh:nn"));
        Db().CommitRetaining();
        FForm = std::make_unique<TfrmFailedFORequests>(*FInstance, *FParent, *FData);
        // Message texts land in FCaption and FRegels instead of in a window. The lambda holds
        // this, so the form must not outlive the fixture.
        FForm->SetBerichtVenster([this](const QString& Caption, const QStringList& Regels) {
            FCaption = Caption;
            FRegels = Regels;
        });
    }
    void TearDown() override
    {
        // The form goes before everything else because it was built on the modules and calls back
        // into this fixture.
        FForm.reset();
        // Registrations are not tied to the fixture, so the name is given an empty handler before
        // the next test.
        RegistreerAanvraagSoort(akFrontOffice, QString::fromLatin1(TestAanvraagNaam), {});
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
        // qgetenv answers a null array for a variable that was not set, which is why this asks
        // isNull and not isEmpty: a variable that was set but empty is put back as empty.
        if (FOudData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", FOudData);
        IntakeTest::TearDown();
    }
    // A parked request as the service parks it, committed.
    int Parkeer(const QString& Sleutel, const QString& DocNr, int FoBerichtID, QList<TParkeerReden> Redenen,
                TDateTime Datum = EncodeDateTime(2024, 2, 1, 9, 15, 0, 0))
    {
        // TParkeerRedenen owns its reasons through unique_ptr, which an initializer list cannot
        // hand over. Callers therefore pass plain values and each is copied into its own object
        // here.
        TParkeerRedenen r;
        for (const TParkeerReden& x : Redenen)
            r.push_back(std::make_unique<TParkeerReden>(x));
        EXPECT_TRUE(ParkeerAanvraag(Db(), Sleutel, DocNr, FoBerichtID, r, Datum));
        Db().CommitRetaining();
        // The new id is read back as the highest one, which holds as long as ids go up and nobody
        // else parks in between. An empty table gives -1.
        return Db().GetInteger(QStringLiteral("SELECT MAX(FOFOUTBERICHTID) FROM FOFOUTBERICHT"), -1);
    }
    // Stores the message that a parked row refers to by number: the Id here must equal the
    // FoBerichtID given to Parkeer.
    void FoBericht(int Id, const QString& Tekst)
    {
        Db().ExecuteSQLStatement(
            QStringLiteral("INSERT INTO FOBERICHT (FOBERICHTID, BERICHT) VALUES (:id, :b)"),
            {{QStringLiteral("id"), Id}, {QStringLiteral("b"), Tekst}});
        Db().CommitRetaining();
    }
    // A message stored in eDocs as the service stores it; answers its id.
    QString InEDocs(const QString& Tekst)
    {
        // The same file name is used for each call, so a later call overwrites the file of an
        // earlier one; the id answered by the client is what tells the documents apart.
        const QString pad = FDir.filePath(QStringLiteral("bericht.xml"));
        QFile f(pad);
        f.open(QIODevice::WriteOnly);
        f.write(Tekst.toUtf8());
        // Closing flushes the text to disk before the client is given the path.
        f.close();
        TeDocsClient client(Data(), 1, QStringLiteral("Ostrel"));
        QString id;
        EXPECT_TRUE(
            client.AddDocument(id, QStringLiteral("K"), pad, dtAanvraag, QStringLiteral("x"), rvIntern));
        return id;
    }
    // The ASSERT leaves Toon and not the calling test, so after a failure here the test still runs
    // on.
    void Toon()
    {
        FForm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
    }
    QTreeWidget& Lijst() { return *FForm->lstvAanvragen(); }
    // The first four columns of a row: date, case key, category of the first reason and its text.
    QStringList Rij(int I)
    {
        QStringList r;
        for (int c = 0; c < 4; ++c)
            r << Lijst().topLevelItem(I)->text(c);
        return r;
    }
    // Looks the row up by its key in column 1 and takes the first match. Without a match the test
    // is marked failed but continues, with the selection as it was.
    void Kies(const QString& Sleutel)
    {
        for (int i = 0; i < Lijst().topLevelItemCount(); ++i)
            if (Lijst().topLevelItem(i)->text(1) == Sleutel) {
                Lijst().setCurrentItem(Lijst().topLevelItem(i));
                return;
            }
        ADD_FAILURE() << "geen rij " << Sleutel.toStdString();
    }
    // Sends a mouse event to the named button, so the link from button to handler is tested along
    // with the handler itself.
    void Klik(const char* Knop)
    {
        QTest::mouseClick(Child<QPushButton>(*FForm, QString::fromLatin1(Knop)), Qt::LeftButton);
    }
    // Answers the message of an Exception, or a fixed text when nothing was thrown, so a missing
    // error fails the comparison in the test. Exceptions of other types pass through.
    QString Fout(const std::function<void()>& F)
    {
        try {
            F();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("(geen fout)");
    }
    int Gebruikers(int I) const
    {
        const TmodInstance* m[] = {FInstance.get(), FParent.get(), FData.get()};
        return m[I]->Gebruikernummer();
    }

    QTemporaryDir FAppData;
    // Null means the variable was not set when the test began.
    QByteArray FOudData;
    std::unique_ptr<TmodInstance> FInstance;
    std::unique_ptr<TmodDataParent> FParent;
    std::shared_ptr<THeadlessUserInteraction> FAsk;
    std::unique_ptr<TfrmFailedFORequests> FForm;
    // Caption and lines of the last message shown; each new one overwrites them.
    QString FCaption;
    QStringList FRegels;
};

} // namespace

// Runs each test below once for each backend in AllBackends().
INSTANTIATE_TEST_SUITE_P(Backends, FailedFORequestsTest, ::testing::ValuesIn(AllBackends()),
                         BackendNamePrinter());

TEST_P(FailedFORequestsTest, ListsParkedRequestsWithTheirFirstReason)
{
    // Parked before K-A although its date is a day later, so a list in order of insertion would
    // fail the check on the order below. The second reason should stay out of the list and appear
    // after the double click.
    Parkeer(QStringLiteral("K-B"), {}, 4,
            {{QStringLiteral("Fout in VerwerkHorecaAanvraag: kapot"), cPrkException},
             {QStringLiteral("tweede"), cPrkInhoudelijk}},
            EncodeDateTime(2024, 2, 2, 8, 0, 0, 0));
    Parkeer(QStringLiteral("K-A"), QStringLiteral("ED-1"), -1,
            {{QStringLiteral("Geweigerd: te laat"), cPrkInhoudelijk}},
            EncodeDateTime(2024, 2, 1, 9, 15, 0, 0));
    // Parked without reasons, and its date is cleared right after, to get both fallback texts in
    // one row.
    Parkeer(QStringLiteral("K-C"), {}, -1, {}, EncodeDateTime(2024, 2, 3, 0, 0, 0, 0));
    Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE FOFOUTBERICHT SET DATUM = NULL WHERE EXTERNEZAAKSLEUTEL = 'K-C'"));
    Db().CommitRetaining();
    Toon();
    ASSERT_EQ(Lijst().topLevelItemCount(), 3);
    // Ordered by date, a missing date ("onbekend") first as the database sorts NULL... or last.
    QStringList sleutels;
    for (int i = 0; i < 3; ++i)
        sleutels << Lijst().topLevelItem(i)->text(1);
    // Rows are found by key because the place of the row without a date may differ between
    // backends. Only the order of K-A and K-B is fixed.
    const int a = int(sleutels.indexOf(QStringLiteral("K-A")));
    const int b = int(sleutels.indexOf(QStringLiteral("K-B")));
    const int c = int(sleutels.indexOf(QStringLiteral("K-C")));
    EXPECT_LT(a, b);
    // The setting dd-mm-yyyy hh:nn turns 1 February 2024, 9:15 into 01-02-2024 09:15. The category
    // cPrkInhoudelijk is shown as "Geweigerd op inhoud".
    EXPECT_EQ(Rij(a),
              QStringList({QStringLiteral("01-02-2024 09:15"), QStringLiteral("K-A"),
                           QStringLiteral("Geweigerd op inhoud"), QStringLiteral("Geweigerd: te laat")}));
    EXPECT_EQ(Rij(b), QStringList({QStringLiteral("02-02-2024 08:00"), QStringLiteral("K-B"),
                                   QStringLiteral("Fout bij het verwerken"),
                                   QStringLiteral("Fout in VerwerkHorecaAanvraag: kapot")}));
    // A row without reasons keeps its category empty and gets a fixed text in the reason column.
    EXPECT_EQ(Rij(c), QStringList({QStringLiteral("onbekend"), QStringLiteral("K-C"), QString(),
                                   QStringLiteral("Geen foutreden gevonden.")}));
    EXPECT_TRUE(Lijst().isColumnHidden(5));
    EXPECT_FALSE(Child<QPushButton>(*FForm, QStringLiteral("cmdVerwerkBestand"))->isVisible());
    EXPECT_FALSE(Child<QPushButton>(*FForm, QStringLiteral("cmdToonDocumenten"))->isVisible());
    SaveFormAsPng(*FForm, QStringLiteral("/tmp/i49-failedfo.png"));

    // The double click: reasons with their categories, then the message; without reasons only the message.
    FoBericht(4, QStringLiteral("<bericht/>"));
    Kies(QStringLiteral("K-B"));
    // Calls the handler itself; the selected row decides what is shown.
    FForm->lstvAanvragenDblClick();
    EXPECT_EQ(FCaption, QStringLiteral("Aanvraag van 02-02-2024 08:00"));
    // Both reasons come back in the order they were parked, each with its category in front, then
    // an empty line and the message from FOBERICHT number 4.
    EXPECT_EQ(FRegels,
              QStringList({QStringLiteral("Niet verwerkt vanwege:"),
                           QStringLiteral("Fout bij het verwerken: Fout in VerwerkHorecaAanvraag: kapot"),
                           QStringLiteral("Geweigerd op inhoud: tweede"), QString(),
                           QStringLiteral("Soap bericht:"), QStringLiteral("<bericht/>")}));
    // K-C was parked with message number -1 and no document, so the row is pointed at a stored
    // document to give the double click something to fetch.
    const QString id = InEDocs(QStringLiteral("<leeg/>"));
    Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE FOFOUTBERICHT SET SOAPEXTERNDOCNR = :d WHERE EXTERNEZAAKSLEUTEL = 'K-C'"),
        {{QStringLiteral("d"), id}});
    Db().CommitRetaining();
    Kies(QStringLiteral("K-C"));
    FForm->lstvAanvragenDblClick();
    // With no reasons to list, the heading and the empty line are left out as well.
    EXPECT_EQ(FRegels, QStringList({QStringLiteral("Soap bericht:"), QStringLiteral("<leeg/>")}));
    // An id of -1 stands for no usable row and must raise rather than show an empty message.
    EXPECT_EQ(Fout([&] { FForm->Logic().DubbelklikTekst(-1); }),
              QStringLiteral("TfrmFailedFORequests.lstvAanvragenDblClick Krijg id niet terug van grid"));
}

TEST_P(FailedFORequestsTest, ButtonRules)
{
    // One row per combination. The file button follows debug mode alone. The documents button
    // needs the ZS-DMS service on, and stays hidden for the supplier Decos even then.
    struct Geval {
        bool Debug;
        const char* Zsdms;
        const char* Leverancier;
        bool Bestand, Documenten;
    } gevallen[] = {{false, "nee", "Korvelin", false, false},
                    {true, "nee", "Korvelin", true, false},
                    {false, "ja", "Korvelin", false, true},
                    {false, "ja", "Decos", false, false}};
    for (const Geval& g : gevallen) {
        FData->SetDebugMode(g.Debug);
        SetSetting("zsdms_service_aan", QString::fromLatin1(g.Zsdms), 2);
        SetSetting("zsdms_externe_leverancier", QString::fromLatin1(g.Leverancier));
        Db().CommitRetaining();
        // The settings change between cases, so the button rules are applied again by hand before
        // the form is shown. isVisible is true only while the window itself is shown, hence show
        // before the checks and hide after them.
        FForm->FormShow();
        FForm->show();
        EXPECT_EQ(Child<QPushButton>(*FForm, QStringLiteral("cmdVerwerkBestand"))->isVisible(), g.Bestand);
        EXPECT_EQ(Child<QPushButton>(*FForm, QStringLiteral("cmdToonDocumenten"))->isVisible(), g.Documenten);
        FForm->hide();
    }
}

TEST_P(FailedFORequestsTest, ReRunThatSucceedsTakesTheOldRowWithIt)
{
    // Message 7 belongs to the row parked below. The bsn lets the test request go through to a
    // case.
    FoBericht(7, TestBericht(QStringLiteral("K-OK"), QStringLiteral("<bsn>123456782</bsn>")));
    const int oud = Parkeer(QStringLiteral("K-OK"), {}, 7, {{QStringLiteral("eerder mis"), cPrkException}});
    Toon();
    Kies(QStringLiteral("K-OK"));
    Klik("cmdVerwerken");
    EXPECT_EQ(FAsk->Messages().last(), QStringLiteral("Het bericht is zonder fouten verwerkt."));
    // A second connection sees committed data only, so the counts below prove that the new case
    // and the removal of the old row were both committed.
    std::unique_ptr<TYolDatabase> ander = FFix->Test().Connect(QStringLiteral("ander"));
    EXPECT_EQ(Count(*ander, QStringLiteral("FOFOUTBERICHT")), 0);
    EXPECT_EQ(Count(*ander, QStringLiteral("FOFOUTREDEN")), 0);
    // Count takes whatever follows FROM, so a condition can be passed along with the table name.
    EXPECT_EQ(Count(*ander, QStringLiteral("ZAAK WHERE EXTERNEZAAKSLEUTEL = 'K-OK'")), 1);
    // A message from FOBERICHT is stored in the document system again.
    EXPECT_EQ(FEDocs->Aantal(QStringLiteral("documentRegistreren")), 1);
    // The list was refreshed after the run; the row is gone from the screen as well as from the
    // table.
    EXPECT_EQ(Lijst().topLevelItemCount(), 0);
    // The run went as the service user; the user numbers are back.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Gebruikers(i), fixture::Beheerder);
    // The process carries Frontoffice although the screen was opened as Beheerder, so the switch
    // of user was in force when the case was written.
    EXPECT_EQ(ander->GetInteger(
                  QStringLiteral("SELECT GEBRUIKERNR FROM PROCES WHERE SUBJECTNR = (SELECT SUBJECTNR FROM "
                                 "ZAAK WHERE EXTERNEZAAKSLEUTEL = 'K-OK')"),
                  -1),
              fixture::Frontoffice);
    (void)oud;
}

TEST_P(FailedFORequestsTest, ReRunThatParksAgainReplacesTheOldRowInOneCommit)
{
    // From the document system (FOBERICHTNR -1): a retry that stores nothing again.
    const QString bericht = TestBericht(QStringLiteral("K-NEE"),
                                        QStringLiteral("<bsn>123456782</bsn><weiger>nog steeds</weiger>"));
    // The weiger element makes the test request refuse, with its text as the reason.
    const QString doc = InEDocs(bericht);
    // Counted after InEDocs, which registers a document itself, so an equal count later means the
    // run added none.
    const int registraties = FEDocs->Aantal(QStringLiteral("documentRegistreren"));
    const int oud = Parkeer(QStringLiteral("K-NEE"), doc, -1, {{QStringLiteral("eerst"), cPrkInhoudelijk}});
    std::unique_ptr<TYolDatabase> ander = FFix->Test().Connect(QStringLiteral("ander"));
    Toon();
    Kies(QStringLiteral("K-NEE"));
    Klik("cmdVerwerken");
    EXPECT_EQ(FAsk->Messages().last(),
              QStringLiteral("Het verwerken is niet gelukt. Het bericht is opnieuw toegevoegd "
                             "aan de onverwerkte aanvragen."));
    EXPECT_EQ(FEDocs->Aantal(QStringLiteral("documentRegistreren")), registraties);
    EXPECT_EQ(Count(*ander, QStringLiteral("FOFOUTBERICHT")), 1);
    // One row in total and none with the old id: the parked request came back under a new number.
    EXPECT_EQ(Count(*ander, QStringLiteral("FOFOUTBERICHT WHERE FOFOUTBERICHTID = %1").arg(oud)), 0);
    EXPECT_EQ(ander->GetText(QStringLiteral("SELECT SOAPEXTERNDOCNR FROM FOFOUTBERICHT")), doc);
    // The default is 0, so the expected -1 must have come from the row and cannot be the answer
    // for a missing one.
    EXPECT_EQ(ander->GetInteger(QStringLiteral("SELECT FOBERICHTNR FROM FOFOUTBERICHT"), 0), -1);
    EXPECT_EQ(ander->GetText(QStringLiteral("SELECT MELDING FROM FOFOUTREDEN")),
              QStringLiteral("nog steeds"));
    ASSERT_EQ(Lijst().topLevelItemCount(), 1);
    EXPECT_EQ(Lijst().topLevelItem(0)->text(3), QStringLiteral("nog steeds"));

    // FOBERICHTNR 0: the message from the document system, but no retry, so it is stored again.
    const int nul = Parkeer(QStringLiteral("K-NUL"), doc, 0, {{QStringLiteral("eerst"), cPrkInhoudelijk}});
    // The row was parked while the form was already open, so the list has to be read again before
    // it can be picked.
    FForm->VerversLijst();
    Kies(QStringLiteral("K-NUL"));
    Klik("cmdVerwerken");
    EXPECT_EQ(FAsk->Messages().last(),
              QStringLiteral(
                  "Het verwerken is niet gelukt. Het bericht is toegevoegd aan de onverwerkte aanvragen."));
    // One registration more than before, against none for the row with -1 above: the number 0
    // alone makes the difference, as the document is the same.
    EXPECT_EQ(FEDocs->Aantal(QStringLiteral("documentRegistreren")), registraties + 1);
    EXPECT_EQ(Count(*ander, QStringLiteral("FOFOUTBERICHT WHERE FOFOUTBERICHTID = %1").arg(nul)), 0);
    // The old row is gone, yet one with number 0 exists, so the new row took over the 0.
    EXPECT_EQ(Count(*ander, QStringLiteral("FOFOUTBERICHT WHERE FOBERICHTNR = 0")), 1);
}

TEST_P(FailedFORequestsTest, OldRowStaysWhenNothingNewWasKept)
{
    // The same kind of message as in the test that succeeds, so it is the setting below, and not
    // the content, that stops the run.
    FoBericht(8, TestBericht(QStringLiteral("K-UIT"), QStringLiteral("<bsn>123456782</bsn>")));
    const int oud = Parkeer(QStringLiteral("K-UIT"), {}, 8, {{QStringLiteral("eerst"), cPrkException}});
    // Neither coupling on: nothing runs.
    SetSetting("front_office_koppeling", QStringLiteral("nee"));
    Db().CommitRetaining();
    Toon();
    Kies(QStringLiteral("K-UIT"));
    Klik("cmdVerwerken");
    EXPECT_EQ(FAsk->Messages().last(),
              QStringLiteral("Het bericht is niet verwerkt: de koppeling met het frontoffice en "
                             "die met ZS-DMS staan allebei uit."));
    EXPECT_EQ(Count(QStringLiteral("FOFOUTBERICHT WHERE FOFOUTBERICHTID = %1").arg(oud)), 1);

    // A parking that fails: the old row stays and nothing of the run is kept.
    SetSetting("front_office_koppeling", QStringLiteral("ja"));
    FoBericht(9, TestBericht(QStringLiteral("K-UIT"), QStringLiteral("<weiger>x</weiger>")));
    // No WHERE is needed: the table holds just the one row, which now points at the refused
    // message 9.
    Db().ExecuteSQLStatement(QStringLiteral("UPDATE FOFOUTBERICHT SET FOBERICHTNR = 9"));
    // Without the table for reasons the new parking fails partway, so whatever it had already
    // written must be undone while the old row survives.
    Db().ExecuteSQLStatement(QStringLiteral("ALTER TABLE FOFOUTREDEN RENAME TO FOFOUTREDEN_WEG"));
    Db().CommitRetaining();
    // Called with the id directly, so the result does not depend on what is selected in the list.
    FForm->Logic().Verwerken(oud);
    EXPECT_EQ(FAsk->Messages().last(),
              QStringLiteral("Het verwerken is niet gelukt en het bericht kon niet worden "
                             "toegevoegd aan de onverwerkte aanvragen; er is niets van bewaard."));
    EXPECT_EQ(Count(QStringLiteral("FOFOUTBERICHT")), 1);
    EXPECT_EQ(Count(QStringLiteral("FOFOUTBERICHT WHERE FOFOUTBERICHTID = %1").arg(oud)), 1);
}

TEST_P(FailedFORequestsTest, UserNumbersComeBackAfterAnError)
{
    // Starts at a value the handler cannot produce from real user numbers, so a handler that never
    // ran is noticed.
    int tijdens = -1;
    RegistreerAanvraagSoort(akFrontOffice, QStringLiteral("spionRequest"), [&](TAanvraagOpdracht&) {
        // Packs the three user numbers into one: for numbers under 100 each takes its own two
        // digits. Three modules that all had 7 would give 70707, which is 7 * 10101.
        tijdens = Gebruikers(0) + Gebruikers(1) * 100 + Gebruikers(2) * 10000;
        // The return after the throw is never reached, but it gives the lambda the result type
        // that the registration expects.
        throw Exception(QStringLiteral("midden in de run"));
        return TAanvraagUitkomst();
    });
    FoBericht(3, QStringLiteral("<spionRequest/>"));
    FoBericht(5, QStringLiteral("<onbekendRequest/>"));
    const int spion = Parkeer(QStringLiteral("K-S"), {}, 3, {});
    const int onbekend = Parkeer(QStringLiteral("K-O"), {}, 5, {});
    Toon();
    Kies(QStringLiteral("K-S"));
    Klik("cmdVerwerken");
    // All three modules had the Frontoffice number while the handler ran.
    EXPECT_EQ(tijdens, fixture::Frontoffice * 10101);
    // Through the button the error ends as a message to the user, whereas a direct call of
    // Logic().Verwerken lets it out to the caller.
    EXPECT_EQ(FAsk->Messages().last(), QStringLiteral("midden in de run"));
    Kies(QStringLiteral("K-O"));
    Klik("cmdVerwerken");
    EXPECT_EQ(FAsk->Messages().last(), QStringLiteral("Unknown request type: onbekendRequest"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Gebruikers(i), fixture::Beheerder);
    // Neither error may cost a parked row: both old ids are still there.
    EXPECT_EQ(
        Count(QStringLiteral("FOFOUTBERICHT WHERE FOFOUTBERICHTID IN (%1, %2)").arg(spion).arg(onbekend)), 2);
    // The handler refers to the local tijdens, so it must be replaced before this test returns.
    RegistreerAanvraagSoort(akFrontOffice, QStringLiteral("spionRequest"), {});
}

TEST_P(FailedFORequestsTest, DeleteAsksFirst)
{
    const int id = Parkeer(QStringLiteral("K-D"), {}, -1, {{QStringLiteral("r"), cPrkException}});
    Toon();
    Kies(QStringLiteral("K-D"));
    // The answer has to be queued before the click, because the question is put and answered
    // during it.
    FAsk->QueueAnswer(mrNo);
    Klik("cmdVerwijderen");
    EXPECT_EQ(FAsk->Messages().last(),
              QStringLiteral("Weet u zeker dat u het onverwerkte bericht wilt verwijderen?"));
    EXPECT_EQ(Count(QStringLiteral("FOFOUTBERICHT")), 1);
    EXPECT_EQ(Lijst().topLevelItemCount(), 1);
    // Picked again so that the second click does not depend on what the first one left selected.
    Kies(QStringLiteral("K-D"));
    FAsk->QueueAnswer(mrYes);
    Klik("cmdVerwijderen");
    std::unique_ptr<TYolDatabase> ander = FFix->Test().Connect(QStringLiteral("ander"));
    EXPECT_EQ(Count(*ander, QStringLiteral("FOFOUTBERICHT")), 0);
    // The reasons must go along with their request, seen here from another connection.
    EXPECT_EQ(Count(*ander, QStringLiteral("FOFOUTREDEN")), 0);
    EXPECT_EQ(Lijst().topLevelItemCount(), 0);
    // With a yes waiting, a refusal can come from the missing id and not from the answer.
    FAsk->QueueAnswer(mrYes);
    EXPECT_EQ(Fout([&] { FForm->Logic().Verwijderen(-1); }),
              QStringLiteral("TfrmFailedFORequests.VerwijderenClick Krijg id niet terug van grid"));
    (void)id;
}

TEST_P(FailedFORequestsTest, FileOfADebugSessionRunsAsANewRequest)
{
    // Set before the form is shown, since the file button is visible only in debug mode.
    FData->SetDebugMode(true);
    const QString pad = FDir.filePath(QStringLiteral("los.xml"));
    QFile f(pad);
    f.open(QIODevice::WriteOnly);
    // A UTF-8 byte-order mark in front of the text; the accents in the reason show below whether
    // the file was decoded properly.
    f.write("\xEF\xBB\xBF" +
            TestBericht(QStringLiteral("K-BESTAND"), QStringLiteral("<weiger>één</weiger>")).toUtf8());
    f.close();
    // Replaces the file dialog. The lambda refers to the local pad, which lives until the end of
    // the test.
    FForm->SetBestandKiezer([&](QWidget*) { return pad; });
    Toon();
    Klik("cmdVerwerkBestand");
    EXPECT_EQ(FAsk->Messages().last(),
              QStringLiteral(
                  "Het verwerken is niet gelukt. Het bericht is toegevoegd aan de onverwerkte aanvragen."));
    ASSERT_EQ(Lijst().topLevelItemCount(), 1);
    EXPECT_EQ(Lijst().topLevelItem(0)->text(3), QStringLiteral("één"));
    // The row gets -1, the number that marks a retry when it is run from the list, yet the message
    // above says "toegevoegd" without "opnieuw": this first run counted as new.
    EXPECT_EQ(Db().GetInteger(QStringLiteral("SELECT FOBERICHTNR FROM FOFOUTBERICHT"), 0), -1);
}

TEST_P(FailedFORequestsTest, MessagesFromTheDocumentSystems)
{
    // eDocs, with a byte-order mark deciding the encoding.
    const QString doc = InEDocs(QStringLiteral("\uFEFF<bericht>café</bericht>"));
    // The mark itself is not part of the text that comes back.
    EXPECT_EQ(FForm->Logic().GetSoapMsg(-1, doc), QStringLiteral("<bericht>café</bericht>"));
    // ZS-DMS: an outside id with a path in it stays a base name inside "yoledocs".
    SetSetting("edocs_koppeling", QStringLiteral("nee"));
    TestHttpServer zsdms;
    SetSetting("zsdms_externe_leverancier", QStringLiteral("Korvelin"));
    SetSetting("zsdms_externe_adres_beantwoordvraag", zsdms.Url(QStringLiteral("/vraag")));
    Db().CommitRetaining();
    // The byte E9 is é in Latin-1 but not valid UTF-8 here, and there is no mark, so the text has
    // to be read in the single-byte encoding.
    zsdms.Script({{200, ZsDmsDocument("../../x", "<zs>\xE9</zs>")}});
    EXPECT_EQ(FForm->Logic().GetSoapMsg(-1, QStringLiteral("../../x")), QStringLiteral("<zs>é</zs>"));
    ASSERT_EQ(zsdms.RequestCount(), 1);
    const QString map = GetUserAppFolder(QStringLiteral("yoledocs"));
    // Each slash of the id becomes an underscore, which turns ../../x into .._.._x and leaves no
    // folder step in the name.
    EXPECT_TRUE(QFile::exists(map + QStringLiteral(".._.._x.xml")));
    EXPECT_FALSE(QFile::exists(QDir(map).filePath(QStringLiteral("../../x.xml"))));
    // An answer without the document raises (the client's own text).
    zsdms.Script(
        {{200, "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body/></s:Envelope>"}});
    // The number 0 also leads to the document system. Just the fact that something is raised is
    // checked, not the wording.
    EXPECT_NE(Fout([&] { FForm->Logic().GetSoapMsg(0, QStringLiteral("ZD-999")); }),
              QStringLiteral("(geen fout)"));
}

TEST_P(FailedFORequestsTest, BadMessagesAreRefusedWithNothingChanged)
{
    // Bericht is the message offered, Begin the start of the expected error. In the last case the
    // entities nest: c is ten times b, b ten times a, and a has ten letters, so &c; would grow to
    // 1000 letters. It must end as a parse error.
    struct Geval {
        QString Bericht;
        QString Begin;
    } gevallen[] = {
        {QStringLiteral("geen xml"), QStringLiteral("Error parsing XML. Line: 1, pos: ")},
        {QStringLiteral("<s:Envelope xmlns:s=\"urn:s\"><s:Body/></s:Envelope>"),
         QStringLiteral("Can't find first child in soap body. Error: ")},
        {QStringLiteral("<s:Envelope xmlns:s=\"urn:s\"><s:Header/></s:Envelope>"),
         QStringLiteral("Can't find first child in soap body. Error: ")},
        {QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE b [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                        "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                        "<horecaAanvraagRequest>&c;</horecaAanvraagRequest>"),
         QStringLiteral("Error parsing XML. Line: ")},
    };
    std::unique_ptr<TYolDatabase> ander = FFix->Test().Connect(QStringLiteral("ander"));
    // Taken before anything is parked, to compare with after the loop.
    const auto voor = Tellingen(*ander);
    // Raised before use, so the messages get the numbers 11 to 14 and the keys K-X11 to K-X14.
    int n = 10;
    for (const Geval& g : gevallen) {
        FoBericht(++n, g.Bericht);
        const int id = Parkeer(QStringLiteral("K-X%1").arg(n), {}, n, {});
        const QString fout = Fout([&] { FForm->Logic().Verwerken(id); });
        EXPECT_TRUE(fout.startsWith(g.Begin)) << fout.toStdString();
        // A parse error ends with the whole message that was offered. The errors about the soap
        // body end differently and are let through on their beginning.
        EXPECT_TRUE(fout.endsWith(g.Bericht) || g.Begin.startsWith(QStringLiteral("Can't")))
            << fout.toStdString();
        EXPECT_EQ(Count(*ander, QStringLiteral("FOFOUTBERICHT WHERE FOFOUTBERICHTID = %1").arg(id)), 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Gebruikers(i), fixture::Beheerder);
    }
    // The counts still match although four rows were parked meanwhile, so Tellingen does not cover
    // FOFOUTBERICHT; the next check counts that table by itself.
    EXPECT_EQ(Tellingen(*ander), voor);
    EXPECT_EQ(Count(*ander, QStringLiteral("FOFOUTBERICHT")), 4);
    QString naam;
    // The inner error about Body is formatted with the name of the method and placed behind the
    // fixed text.
    EXPECT_EQ(Fout([&] { FForm->Logic().ExtractAction(gevallen[1].Bericht, naam); }),
              QStringLiteral("Can't find first child in soap body. Error: ") +
                  FormatExceptionText(QStringLiteral("TfrmFailedFORequests.ExtractAction"),
                                      Exception(QStringLiteral("The element Body has no child element.")),
                                      false));
    EXPECT_TRUE(FForm->Logic().ExtractAction(TestBericht(QStringLiteral("K"), {}), naam));
    EXPECT_EQ(naam, QStringLiteral("testAanvraagRequest"));
    // Without a soap envelope the root element itself gives the name.
    EXPECT_TRUE(FForm->Logic().ExtractAction(QStringLiteral("<?xml version=\"1.0\"?><plat/>"), naam));
    EXPECT_EQ(naam, QStringLiteral("plat"));
}

TEST_P(FailedFORequestsTest, ZsDmsMessagesGoToTheirOwnKind)
{
    // With the front-office coupling off and ZS-DMS on, request names are looked up among the
    // ZS-DMS kinds.
    SetSetting("front_office_koppeling", QStringLiteral("nee"));
    SetSetting("zsdms_service_aan", QStringLiteral("ja"));
    Db().CommitRetaining();
    // A fixed clock makes the date of the run comparable to the minute.
    SetClock(std::make_shared<TFixedClock>(EncodeDateTime(2025, 7, 8, 9, 10, 0, 0)));
    std::vector<TAanvraagOpdracht> gezien;
    FoBericht(
        21,
        QStringLiteral(
            "<s:Envelope xmlns:s=\"urn:s\"><s:Body><z:zakLk01 xmlns:z=\"urn:z\"/></s:Body></s:Envelope>"));
    FoBericht(22, TestBericht(QStringLiteral("K-FO"), {}));
    const int zs = Parkeer(QStringLiteral("K-ZS"), {}, 21, {});
    const int fo = Parkeer(QStringLiteral("K-FO"), {}, 22, {});
    // Until the ZS-DMS kind is registered its name is unknown too.
    EXPECT_EQ(Fout([&] { FForm->Logic().Verwerken(zs); }), QStringLiteral("Unknown request type: zakLk01"));
    RegistreerAanvraagSoort(akZsDms, QStringLiteral("zakLk01"), [&](TAanvraagOpdracht& o) {
        gezien.push_back(o);
        return TAanvraagUitkomst{true, false};
    });
    // This name was registered in SetUp, but as a front-office kind, so it is unknown while just
    // ZS-DMS is on.
    EXPECT_EQ(Fout([&] { FForm->Logic().Verwerken(fo); }),
              QStringLiteral("Unknown request type: testAanvraagRequest"));
    FForm->Logic().Verwerken(zs);
    // One entry: the two refused calls before it never reached the handler.
    ASSERT_EQ(gezien.size(), 1u);
    // A new run is dated now, and is no retry.
    EXPECT_EQ(gezien[0].Aanvraagdatum, EncodeDateTime(2025, 7, 8, 9, 10, 0, 0));
    EXPECT_FALSE(gezien[0].IsRetry);
    EXPECT_FALSE(gezien[0].IsService);
    EXPECT_EQ(gezien[0].FoBerichtID, 21);
    EXPECT_FALSE(gezien[0].SoapMsg.isEmpty());
    // The handler refers to the local gezien and so has to go before the test ends; the fixed
    // clock is dropped for the same reason of not reaching into later tests.
    RegistreerAanvraagSoort(akZsDms, QStringLiteral("zakLk01"), {});
    SetClock(nullptr);
}

TEST_P(FailedFORequestsTest, CaseDocumentsOfTheSelectedCase)
{
    // Records both kinds of call in one list, with "*" for all documents, so that their order can
    // be checked too.
    struct Venster : TZaakDocumentenVenster {
        QStringList Gevraagd;
        void ToonZaak(const QString& Sleutel) override { Gevraagd << Sleutel; }
        void ToonAlle() override { Gevraagd << QStringLiteral("*"); }
    };
    auto venster = std::make_shared<Venster>();
    FForm->Logic().SetZaakDocumentenVenster(venster);
    // The key is stored in lower case while the request is parked as ZK-MET, so the lookup has to
    // ignore case. The window is still asked for the key as parked.
    Db().ExecuteSQLStatement(
        QStringLiteral("INSERT INTO ZSDMSZAAKHASDOC (EXTERNEZAAKSLEUTEL, EXTERNEDOCSLEUTEL) "
                       "VALUES ('zk-met', 'D1')"));
    Parkeer(QStringLiteral("ZK-MET"), {}, -1, {});
    Parkeer(QStringLiteral("ZK-ZONDER"), {}, -1, {});
    Toon();
    Kies(QStringLiteral("ZK-MET"));
    FForm->cmdToonDocumentenClick();
    Kies(QStringLiteral("ZK-ZONDER"));
    FForm->cmdToonDocumentenClick();
    EXPECT_EQ(FAsk->Messages().last(), QStringLiteral("Geen documenten gevonden."));
    // With no row selected the button asks for all documents instead of for one case.
    Lijst().clearSelection();
    FForm->cmdToonDocumentenClick();
    // ZK-ZONDER is absent: a case without documents gives the message and opens no window.
    EXPECT_EQ(venster->Gevraagd, QStringList({QStringLiteral("ZK-MET"), QStringLiteral("*")}));
}
