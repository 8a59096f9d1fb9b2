// Parked ZS-DMS case messages run again from the failed-requests screen, on both backends,
// against the ZS-DMS peer on 127.0.0.1: a maximal company message, a minimal one that re-keys
// a case (or parks), an event of a person, a Decos message registering its own case type with
// the message kept as a local document, a retry from the document system, and bad messages.
#include "QorEngine/model/uVarModel.h"
#include "QorEngine/model/uVarModelMethods.h"
#include "common/Clock.h"
#include "common/UserInteraction.h"
#include "common/controls/uFormUtil.h"
#include "desk/couplings/screens/uFailedFORequests.h"
#include "tests/desk/couplings/intake/ZsDmsTestSupport.h"
#include "tests/support/ScreenSupport.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace testsupport;
using namespace testsupport::zsdms;

namespace {

// Each test parks a row with Parkeer, lets the screen's logic run it, and then judges the outcome
// from the tables, the messages caught by FAsk and the peer's count of calls it received. The test
// parameter picks the backend.
class ZsDmsReRunTest : public ZsDmsIntakeTest {
protected:
    void SetUp() override
    {
        ZsDmsIntakeTest::SetUp();
        // The base class may skip the test or fail fatally. Stop then, because the lines below
        // need its database and data module.
        if (IsSkipped() || HasFatalFailure())
            return;
        // qgetenv gives a null array for a variable that is not set and an empty one for a
        // variable set to nothing. TearDown relies on that difference.
        FOudData = qgetenv("XDG_DATA_HOME");
        // Set before the modules and the form exist, so that what they write under the data home
        // lands in a folder that is removed with the fixture.
        qputenv("XDG_DATA_HOME", FAppData.path().toLocal8Bit());
        FInstance = std::make_unique<TmodInstance>();
        FParent.reset(CreateDataModule<TmodDataParent>(nullptr, &Db()));
        // The modules start out as Beheerder, yet the maximal test finds the processes under
        // Frontoffice: the run itself decides whose name they get.
        for (TmodInstance* m :
             std::initializer_list<TmodInstance*>{FInstance.get(), FParent.get(), FData.get()})
            m->SetGebruikernummer(fixture::Beheerder);
        // Kept as a member as well as installed globally, so the tests can read back what the
        // screen would have shown the user.
        FAsk = std::make_shared<THeadlessUserInteraction>();
        SetUserInteraction(FAsk);
        RegistreerZsDmsAanvraag();
        SetSetting("front_office_koppeling", QStringLiteral("nee"));
        SetSetting("zsdms_service_aan", QStringLiteral("ja"));
        // The settings are committed before the form is built, so a second connection can see them
        // too.
        Db().CommitRetaining();
        // Built last, because it takes references to the three modules, which must exist and
        // already have their user.
        FForm = std::make_unique<TfrmFailedFORequests>(*FInstance, *FParent, *FData);
    }
    void TearDown() override
    {
        // The form goes first, while the modules and the database it was built on are still there.
        FForm.reset();
        // Puts an empty entry in place of the zakLk01 handling, since this registration is not
        // owned by the fixture and would otherwise last into later tests.
        RegistreerAanvraagSoort(akZsDms, QStringLiteral("zakLk01"), {});
        // A fresh object takes the global place of FAsk, so messages shown after this test are not
        // recorded in it.
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
        if (FOudData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", FOudData);
        ZsDmsIntakeTest::TearDown();
    }
    // A message parked by the service from FOBERICHT; answers the parked row.
    int Parkeer(const QString& Sleutel, const QString& Bericht, const QString& DocNr = QString())
    {
        // Stays -1 when a document number is given: the row then points at a document of the peer
        // and no FOBERICHT row is made.
        int bericht = -1;
        if (DocNr.isEmpty()) {
            bericht = ++FBericht;
            Db().ExecuteSQLStatement(
                QStringLiteral("INSERT INTO FOBERICHT (FOBERICHTID, BERICHT) VALUES (:id, :b)"),
                {{QStringLiteral("id"), bericht}, {QStringLiteral("b"), Bericht}});
        }
        // A parked row needs a history, so it gets one old reason. Redenen() would list "eerder
        // mis" until the re-run removes it together with the row.
        TParkeerRedenen r;
        r.push_back(std::make_unique<TParkeerReden>(QStringLiteral("eerder mis"), cPrkException));
        EXPECT_TRUE(
            ParkeerAanvraag(Db(), Sleutel, DocNr, bericht, r, EncodeDateTime(2024, 3, 4, 9, 0, 0, 0)));
        Db().CommitRetaining();
        // ParkeerAanvraag answers success and not the id, so the newest row is looked up by its
        // highest id. An empty table gives -1.
        return Db().GetInteger(QStringLiteral("SELECT MAX(FOFOUTBERICHTID) FROM FOFOUTBERICHT"), -1);
    }
    // The screen's re-run of the row; answers the message it showed.
    QString Verwerk(int Id)
    {
        // Goes straight to the logic with the id, without a selected row or a click. An exception
        // from Verwerken passes through to the test.
        FForm->Logic().Verwerken(Id);
        return FAsk->Messages().isEmpty() ? QString() : FAsk->Messages().last();
    }
    // The reasons of all parked rows together, oldest first, so last() is the one written by the
    // latest failed run.
    QStringList Redenen()
    {
        QStringList r;
        TQueryHandle q =
            Db().OpenQuery(QStringLiteral("SELECT MELDING FROM FOFOUTREDEN ORDER BY FOFOUTREDENID"));
        for (q->First(); !q->Eof(); q->Next())
            r << q->Value(0).toString();
        return r;
    }
    // A Count declared here hides the inherited overloads, which is why the counts on a second
    // connection are written as IntakeTest::Count.
    int Count(const QString& Table) { return IntakeTest::Count(Table); }

    QTemporaryDir FAppData;
    QByteArray FOudData;
    std::unique_ptr<TmodInstance> FInstance;
    std::unique_ptr<TmodDataParent> FParent;
    std::shared_ptr<THeadlessUserInteraction> FAsk;
    // Declared after FInstance and FParent, so it is destroyed before them even where TearDown has
    // not reset it.
    std::unique_ptr<TfrmFailedFORequests> FForm;
    // Raised before use, so the first FOBERICHT row of a test gets id 41 and further ones in the
    // same test do not clash.
    int FBericht = 40;
};

// The minimal message of the fixture's company (found by its address), belonging to HoortBij.
QString Minimaal(const QString& Sleutel, const QString& HoortBij)
{
    Persoon p;
    p.Bsn = QStringLiteral("123456782");
    QStringList object;
    // The test is on null, not on empty. "OUD-1" gives a hoortBij element with that key; a null
    // string leaves the link out and gives a reason for the request instead.
    if (!HoortBij.isNull())
        object << Extra(QStringLiteral("hoortBij"), HoortBij);
    else
        object << Extra(QStringLiteral("dh.redenAanvraag"), QStringLiteral("Wijziging"));
    return ZakLk01(Sleutel, QStringLiteral("EXP"), object,
                   BetrekkingOp(Adres(QStringLiteral("Markt"), QStringLiteral("1"), QStringLiteral("1234AB"),
                                      QStringLiteral("Jovik"))) +
                       Initiator(NatuurlijkPersoon(p)));
}

} // namespace

// Runs each TEST_P below once for each backend, with the backend's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, ZsDmsReRunTest, ::testing::ValuesIn(AllBackends()), BackendNamePrinter());

// The one test that uses the real window: it selects the row and clicks the button, where the
// others call the logic directly.
TEST_P(ZsDmsReRunTest, MaximalCompanyMessageThroughTheScreen)
{
    const int oud = Parkeer(QStringLiteral("ZK-M"), MaximaalBedrijf(QStringLiteral("ZK-M")));
    FForm->show();
    // The click below is sent to a real widget, so wait until the window is on screen and stop if
    // it never gets there.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
    QTreeWidget& lijst = *FForm->lstvAanvragen();
    ASSERT_EQ(lijst.topLevelItemCount(), 1);
    // A click carries no row id, so the row to run is made the current one first.
    lijst.setCurrentItem(lijst.topLevelItem(0));
    SaveFormAsPng(*FForm, QStringLiteral("/tmp/i50-zsdms-rerun.png"));
    QTest::mouseClick(Child<QPushButton>(*FForm, QStringLiteral("cmdVerwerken")), Qt::LeftButton);
    EXPECT_EQ(FAsk->Messages().last(), QStringLiteral("Het bericht is zonder fouten verwerkt."));
    // A second connection does not see uncommitted work, so the counts below also prove that the
    // run was committed.
    std::unique_ptr<TYolDatabase> ander = FFix->Test().Connect(QStringLiteral("ander"));
    EXPECT_EQ(
        IntakeTest::Count(*ander, Format(QStringLiteral("FOFOUTBERICHT WHERE FOFOUTBERICHTID = %d"), oud)),
        0);
    // Both the main case and its parts can carry the external key; the condition on HOOFDZAAKNR
    // counts just the two that hang under another case.
    EXPECT_EQ(
        IntakeTest::Count(
            *ander, QStringLiteral("ZAAK WHERE EXTERNEZAAKSLEUTEL = 'ZK-M' AND HOOFDZAAKNR IS NOT NULL")),
        2);
    EXPECT_EQ(IntakeTest::Count(*ander, QStringLiteral("LOKALITEIT")), 3);
    EXPECT_EQ(IntakeTest::Count(*ander, QStringLiteral("TERRAS")), 1);
    // Processes belong to the service user the screen runs as.
    EXPECT_EQ(IntakeTest::Count(*ander,
                                Format(QStringLiteral("PROCES WHERE GEBRUIKERNR = %d AND ZAAKNR IN (SELECT "
                                                      "ZAAKID FROM ZAAK WHERE EXTERNEZAAKSLEUTEL = 'ZK-M')"),
                                       fixture::Frontoffice)),
              2);
    // The message was stored at the peer (from FOBERICHT, so not a retry).
    EXPECT_EQ(FZsDms->Aantal(QStringLiteral("voegZaakdocumentToe_Lk01")), 1);
    // The test does not refresh the list, so the screen must have dropped the processed row
    // itself.
    EXPECT_EQ(lijst.topLevelItemCount(), 0);
}

// Four messages for the same company, each with its own key. Three name a wrong case or none and
// must change nothing; the last names the company's own case, which then takes over the key of the
// message.
TEST_P(ZsDmsReRunTest, MinimalMessageReKeysTheCaseOfItsSubject)
{
    // Gives the finished case a known key to refer to. The checks below read this case as ZAAKID
    // 2.
    Db().ExecuteSQLStatement(
        Format(QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = 'OUD-1' WHERE ZAAKID = %d"),
               fixture::ZaakAfgerond));
    // An existing case of the wrong subject: case 90 belongs to subject 2, while the address in
    // the message leads to subject 1.
    Db().ExecuteSQLStatement(
        QStringLiteral("INSERT INTO ZAAK (ZAAKID, SUBJECTNR, PRODUKTTYPENR, EXTERNEZAAKSLEUTEL, "
                       "REGISTRATIENUMMER) VALUES (90, 2, 3, 'ANDER-1', 'X-90')"));
    Db().CommitRetaining();
    // The order matters. The failing cases come first because each checks that case 2 is still
    // called OUD-1; the last one renames it to MIN-4.
    struct Geval {
        const char* HoortBij;
        const char* Reden; // empty: re-keyed
    } gevallen[] = {
        {"ANDER-1",
         "Fout in VerwerkHorecaAanvraag: Gevonden zaak (ID 90, bij subject met ID 2) hoort niet bij "
         "gevonden subject (id 1)."},
        {"GEEN", "Fout in VerwerkHorecaAanvraag: Geen zaak gevonden bij gerelateerde zaaksleutel (GEEN)."},
        {nullptr, "Fout in VerwerkHorecaAanvraag: Zaak is minimaal gevuld, maar hoort bij geen andere zaak."},
        {"OUD-1", ""},
    };
    int n = 0;
    for (const Geval& g : gevallen) {
        const QString sleutel = QStringLiteral("MIN-%1").arg(++n);
        const int oud =
            Parkeer(sleutel, Minimaal(sleutel, g.HoortBij ? QString::fromLatin1(g.HoortBij) : QString()));
        // Taken before the run, since the message must find the existing company and not add a
        // subject, whether the run succeeds or fails.
        const int subjecten = Count(QStringLiteral("SUBJECT"));
        Verwerk(oud);
        EXPECT_EQ(Count(QStringLiteral("SUBJECT")), subjecten) << sleutel.toStdString();
        if (*g.Reden) {
            EXPECT_EQ(Redenen().last(), QString::fromUtf8(g.Reden));
            // A failed run must leave the case untouched, also when the error comes after another
            // case was found.
            EXPECT_EQ(Db().GetText(QStringLiteral("SELECT EXTERNEZAAKSLEUTEL FROM ZAAK WHERE ZAAKID = 2")),
                      QStringLiteral("OUD-1"));
        } else {
            EXPECT_EQ(Db().GetText(QStringLiteral("SELECT EXTERNEZAAKSLEUTEL FROM ZAAK WHERE ZAAKID = 2")),
                      sleutel);
            // The registration number follows the new key as well, so for the fourth message both
            // fields read MIN-4.
            EXPECT_EQ(Db().GetText(QStringLiteral("SELECT REGISTRATIENUMMER FROM ZAAK WHERE ZAAKID = 2")),
                      sleutel);
            EXPECT_EQ(Count(QStringLiteral("PROCES")), 2); // nothing started
        }
    }
    // Each failed re-run parked anew with the message's id at the peer; the successful one left none.
    EXPECT_EQ(Count(QStringLiteral("FOFOUTBERICHT")), 3);
}

// Follows one message through XML, SQL and the stored datasets. The names hold an apostrophe,
// angle brackets and an ampersand, so a missing or double escape on the way shows up in the values
// read back.
TEST_P(ZsDmsReRunTest, EventOfAPersonWithItsDates)
{
    Persoon p;
    p.Bsn = QStringLiteral("555666777");
    p.Geslachtsnaam = QStringLiteral("Jansen-O'Brien");
    p.Voorvoegsel = QString();
    p.Geslacht = QStringLiteral("V");
    // Period 1 has a date and both times, period 2 just a date, and build-up and break-down have
    // one date each. That makes two entries for DATA and two for BOUWDATA.
    const QString bericht =
        ZakLk01(QStringLiteral("EV-1"), QStringLiteral("EVN"),
                {Extra(QStringLiteral("aangevraagdeZaaktypes"), QStringLiteral("|EVN|"))},
                BetrekkingOp(Adres(QStringLiteral("Plein"), QStringLiteral("1"), QStringLiteral("1000 AA"),
                                   QStringLiteral("Jovik")),
                             {Extra(QStringLiteral("ev.naam"), QStringLiteral("Zomerfeest <&>")),
                              Extra(QStringLiteral("ev.locatie"), QStringLiteral("Het plein")),
                              Extra(QStringLiteral("ev.categorie"), QStringLiteral("2")),
                              Extra(QStringLiteral("ev.periode.1.datum"), QStringLiteral("20240601")),
                              Extra(QStringLiteral("ev.periode.1.van"), QStringLiteral("12:00 & <later>")),
                              Extra(QStringLiteral("ev.periode.1.tot"), QStringLiteral("23:00")),
                              Extra(QStringLiteral("ev.periode.2.datum"), QStringLiteral("20240603")),
                              Extra(QStringLiteral("ev.opbouw.1.datum"), QStringLiteral("20240531")),
                              Extra(QStringLiteral("ev.afbouw.1.datum"), QStringLiteral("20240604"))}) +
                    Initiator(NatuurlijkPersoon(p)));
    SetSetting("max_behandeltijd_melding_evn", QStringLiteral("6"));
    Db().CommitRetaining();
    // A fixed moment a month before the event, so the outcome does not depend on the day the test
    // runs.
    SetClock(std::make_shared<TFixedClock>(EncodeDateTime(2024, 5, 1, 12, 0, 0, 0)));
    EXPECT_EQ(Verwerk(Parkeer(QStringLiteral("EV-1"), bericht)),
              QStringLiteral("Het bericht is zonder fouten verwerkt."))
        << Redenen().join(u'\n').toStdString();
    // Done right after the run, before an ASSERT can leave the test and pass the fixed clock on to
    // the next one.
    SetClock(nullptr);
    // The subject is the new subperson.
    const int subject = NieuwsteSubject();
    EXPECT_EQ(Tekst(QStringLiteral("SELECT ACHTERNAAM FROM SUBPERSOON WHERE SUBJECTNR = :s"),
                    {{QStringLiteral("s"), subject}}),
              QStringLiteral("Jansen-O'Brien"));
    // Built from the parts: sex V gives "mevrouw", and the null prefix must leave no extra space
    // before the surname.
    EXPECT_EQ(Tekst(QStringLiteral("SELECT AANVRAAGNAAM FROM SUBPERSOON WHERE SUBJECTNR = :s"),
                    {{QStringLiteral("s"), subject}}),
              QStringLiteral("mevrouw Jansen-O'Brien"));
    EXPECT_EQ(Getal(QStringLiteral("SELECT SUBJECTTYPENR FROM SUBJECT WHERE SUBJECTID = :s"),
                    {{QStringLiteral("s"), subject}}),
              5);
    // A base process and a copy; the case belongs to the copy.
    EXPECT_EQ(Getal(QStringLiteral("SELECT COUNT(*) FROM PROCES WHERE SUBJECTNR = :s AND PRODUKTTYPENR = 22"),
                    {{QStringLiteral("s"), subject}}),
              2);
    // Goes from the case to its process through PROCESNR, so it fails if the case was tied to the
    // base process.
    EXPECT_EQ(
        Getal(QStringLiteral("SELECT p.ISCOPY FROM ZAAK z JOIN PROCES p ON p.PROCESID = z.PROCESNR WHERE "
                             "z.EXTERNEZAAKSLEUTEL = 'EV-1'")),
        1);
    EXPECT_EQ(Getal(QStringLiteral("SELECT COUNT(*) FROM SIGNAL WHERE CODE = 'persoon'")), 1);
    EXPECT_EQ(Tekst(QStringLiteral("SELECT STAPBESCHRIJVING FROM PROCES WHERE ISCOPY = 1 AND SUBJECTNR = :s"),
                    {{QStringLiteral("s"), subject}}),
              QStringLiteral("Zomerfeest <&>"));
    // The festivity with its period text and its two datasets, read back by the engine.
    EXPECT_EQ(Tekst(QStringLiteral("SELECT BESCHRIJVINGPERIODE FROM HOOFDEVENT WHERE SUBJECTNR = :s"),
                    {{QStringLiteral("s"), subject}}),
              QStringLiteral("31-05-2024 t/m 04-06-2024")); // build-up and break-down count too
    EXPECT_EQ(Tekst(QStringLiteral("SELECT NAAM FROM HOOFDEVENT WHERE SUBJECTNR = :s"),
                    {{QStringLiteral("s"), subject}}),
              QStringLiteral("Zomerfeest <&>"));
    const QString data = Tekst(QStringLiteral("SELECT DATA FROM HOOFDEVENT WHERE SUBJECTNR = :s"),
                               {{QStringLiteral("s"), subject}});
    // Checks the raw text before it is parsed: 20240601 has become 01-06-2024, and in the opening
    // time & and < are escaped while > stays as it is.
    EXPECT_TRUE(data.startsWith(QStringLiteral(
        "<dataset name=\"\"><graph iteration=\"0\" name=\"io_data\" "
        "tuplestatus=\"new\" visibility=\"visible\"><node name=\"export\"><data "
        "name=\"datum\">01-06-2024</data><data name=\"opening\">12:00 &amp; &lt;later></data>")))
        << data.toStdString();
    std::unique_ptr<TVarModel> model = StringToVarModel(data);
    ASSERT_TRUE(model);
    // One graph for each numbered period in the message, so ev.periode.1 and ev.periode.2 give
    // two.
    ASSERT_EQ(model->GraphCount(), 2);
    model->SetCurrentGraph(0);
    const int opening = model->GetDataByName(QStringLiteral("export.opening"));
    // The result is used as an index in the next line, so a name that is not found has to stop the
    // test here.
    ASSERT_GE(opening, 0);
    EXPECT_EQ(model->GetData(opening).Value, QStringLiteral("12:00 & <later>"));
    const std::unique_ptr<TVarModel> bouw =
        StringToVarModel(Tekst(QStringLiteral("SELECT BOUWDATA FROM HOOFDEVENT WHERE SUBJECTNR = :s"),
                               {{QStringLiteral("s"), subject}}));
    ASSERT_TRUE(bouw);
    ASSERT_EQ(bouw->GraphCount(), 2);
    // Iterations count from 0, as in the iteration="0" of the first graph above, so the second
    // graph has 1.
    EXPECT_EQ(bouw->GetGraph(1).Iteration, 1);
    bouw->SetCurrentGraph(1);
    const int cel = bouw->GetDataByName(QStringLiteral("export.bouw"));
    ASSERT_GE(cel, 0);
    // Build-up comes first and break-down second, so graph 1 is the one marked "af".
    EXPECT_EQ(bouw->GetData(cel).Value, QStringLiteral("af"));
}

// With these settings the message goes to a local file instead of the peer. The key DEC/../1 looks
// like a path, so it also shows that the file name cannot climb out of its folder.
TEST_P(ZsDmsReRunTest, DecosMessageRegistersItsOwnCaseTypeAndKeepsTheMessageLocally)
{
    SetSetting("zsdms_externe_leverancier", QStringLiteral("Decos"));
    SetSetting("zsdms_externe_service_aan", QStringLiteral("nee"));
    Db().CommitRetaining();
    Persoon p;
    p.Bsn = QStringLiteral("123456782");
    const QString bericht = ZakLk01(QStringLiteral("DEC/../1"), QStringLiteral("EXP"), {},
                                    BetrekkingOp(Adres(QStringLiteral("Laan"), QStringLiteral("8"),
                                                       QStringLiteral("2000 BB"), QStringLiteral("Jovik"))) +
                                        Initiator(NatuurlijkPersoon(p)));
    EXPECT_EQ(Verwerk(Parkeer(QStringLiteral("DEC/../1"), bericht)),
              QStringLiteral("Het bericht is zonder fouten verwerkt."))
        << Redenen().join(u'\n').toStdString();
    // Unlike the event message, this one has no aangevraagdeZaaktypes, so the case type has to
    // come from the message's own EXP.
    EXPECT_EQ(Getal(QStringLiteral("SELECT PRODUKTTYPENR FROM ZAAK WHERE EXTERNEZAAKSLEUTEL = 'DEC/../1'")),
              3);
    EXPECT_EQ(FZsDms->Aantal(QStringLiteral("voegZaakdocumentToe_Lk01")), 0);
    // Kept as the subject's document "aanvraagDEC#..#1.xml": written in the log folder, then
    // moved into the subject's folder.
    const int subject = NieuwsteSubject();
    EXPECT_EQ(Tekst(QStringLiteral("SELECT PAD FROM DOCUMENT WHERE SUBJECTNR = :s"),
                    {{QStringLiteral("s"), subject}}),
              QStringLiteral("aanvraagDEC#..#1.xml"));
    EXPECT_TRUE(QFile::exists(FDir.filePath(QStringLiteral("%1/aanvraagDEC#..#1.xml").arg(subject))));
    // entryList does not look into subfolders, so an empty result means the file was moved out of
    // the top folder and not copied.
    EXPECT_TRUE(QDir(FDir.path()).entryList({QStringLiteral("*.xml")}, QDir::Files).isEmpty());
}

TEST_P(ZsDmsReRunTest, RetryFromTheDocumentSystemStoresNothing)
{
    // The message at the peer as the service stored it; the run fails (no initiator) and parks again.
    const QString bericht = ZakLk01(QStringLiteral("ZK-R"), QStringLiteral("EXP"), {}, QString());
    // The text exists just at the peer, under the number that the parked row will carry.
    FZsDms->AddDocument(QStringLiteral("ZK-R"), QStringLiteral("DOC-77"), QStringLiteral("aanvraagZK-R.xml"),
                        bericht.toUtf8());
    // With a document number Parkeer ignores the text, so the run must fetch the message by
    // DOC-77.
    const int oud = Parkeer(QStringLiteral("ZK-R"), QString(), QStringLiteral("DOC-77"));
    EXPECT_EQ(
        Verwerk(oud),
        QStringLiteral(
            "Het verwerken is niet gelukt. Het bericht is opnieuw toegevoegd aan de onverwerkte aanvragen."));
    // The peer already holds this document, so parking again must not send it a second copy.
    EXPECT_EQ(FZsDms->Aantal(QStringLiteral("voegZaakdocumentToe_Lk01")), 0);
    // Compares the whole list, so the old "eerder mis" must have gone with the old row.
    EXPECT_EQ(Redenen(),
              QStringList({QStringLiteral("Fout in VerwerkHorecaAanvraag: Bericht bevat geen initiator.")}));
    // The new row keeps the same number, so a next attempt can fetch the message again. There is
    // one parked row, hence no WHERE.
    EXPECT_EQ(Db().GetText(QStringLiteral("SELECT SOAPEXTERNDOCNR FROM FOFOUTBERICHT")),
              QStringLiteral("DOC-77"));
}

TEST_P(ZsDmsReRunTest, MessagesThatCannotBeRead)
{
    // An entity bomb is refused before any run; the parked row stays.
    const QString bom = QStringLiteral(
        "<?xml version=\"1.0\"?><!DOCTYPE z [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
        "<soap:Envelope "
        "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><zakLk01>&b;</zakLk01>"
        "</soap:Body></soap:Envelope>");
    // Fully expanded, &b; is six times ten characters, so 60. The refusal is therefore about the
    // DOCTYPE itself and not about size.
    const int id = Parkeer(QStringLiteral("BOM"), bom);
    QString fout;
    // Calls Verwerken itself because an exception is expected. If none comes, fout stays empty and
    // the check on its start fails.
    try {
        FForm->Logic().Verwerken(id);
    } catch (const Exception& e) {
        fout = e.Message();
    }
    EXPECT_TRUE(fout.startsWith(
        QStringLiteral("Error parsing XML. Line: 1, pos: 0, reason: document type declarations "
                       "are not accepted")))
        << fout.toStdString();
    EXPECT_EQ(Count(QStringLiteral("FOFOUTBERICHT")), 1);
    // A date that is no StUF date parks with the date's own text.
    const int datum = Parkeer(QStringLiteral("DT"), ZakLk01(QStringLiteral("DT"), QStringLiteral("EXP"), {},
                                                            QString(), QStringLiteral("2024-01-01")));
    // The XML is well formed here, so the error arises inside the run: it becomes a reason on a
    // parked row instead of an exception. The hyphens in 2024-01-01 keep it from being read as a
    // number.
    Verwerk(datum);
    EXPECT_EQ(Redenen().last(), QStringLiteral("Fout in VerwerkHorecaAanvraag: Tijdstip is geen nummer."));
}
