// The shared run of an outside request with the tests' own kind against the eDocs stand-in
// and the register stand-in, on both backends: one commit for a clean run, nothing but the
// parked rows for a failed one, the lock texts, a failed parking, the retry, the attachments,
// the persons from the register XML, the machines and the engine's date node.
#include "QorEngine/model/uVarModelMethods.h"
#include "common/uOraBaseDatabase.h"
#include "tests/desk/couplings/intake/IntakeTestSupport.h"

using namespace testsupport;

namespace {

class ExternAanvraagTest : public IntakeTest {};

// The reason at that place in the order of FOFOUTREDENID; empty when there is none.
QString Melding(TOraBaseDatabase& Db, int Volgorde)
{
    // The order by key stands for the order in which the reasons were stored, since the rows are
    // added one after another.
    TQueryHandle q = Db.OpenQuery(QStringLiteral("SELECT MELDING FROM FOFOUTREDEN ORDER BY FOFOUTREDENID"));
    // Volgorde counts from 0: 0 stays on the first row and 1 skips one row. The Eof test ends the
    // loop early when there are fewer rows than asked for.
    for (int i = 0; i < Volgorde && !q->Eof(); ++i)
        q->Next();
    return q->Eof() ? QString() : q->FieldByName(QStringLiteral("MELDING")).toString();
}

} // namespace

// A TEST_P body runs through an instantiation like this one, so every test here becomes one case
// per backend, with the backend's name in the test name.
INSTANTIATE_TEST_SUITE_P(Backends, ExternAanvraagTest, ::testing::ValuesIn(AllBackends()),
                         BackendNamePrinter());

// Counts on the second connection at three moments: before the run, inside it through TijdensRun,
// and after it. Equal counts for the first two show that the run commits nothing halfway.
TEST_P(ExternAanvraagTest, CleanRunIsSeenElsewhereOnlyAfterItsEnd)
{
    // Both attachments get the case key of the message; the document numbers that come back go
    // into its docid elements.
    const QString d1 = Bijlage(QStringLiteral("plattegrond.pdf"), QStringLiteral("K-1"));
    const QString d2 = Bijlage(QStringLiteral("huurcontract.pdf"), QStringLiteral("K-1"));
    std::unique_ptr<TYolDatabase> ander = FFix->Test().Connect(QStringLiteral("ander"));
    const auto voor = Tellingen(*ander);
    TTestAanvraag aanvraag(Data());
    std::map<QString, int> tijdens;
    // The callback fires inside the run but counts on ander, so it sees the state of another
    // session and not the run's own uncommitted rows.
    aanvraag.TijdensRun = [&] { tijdens = Tellingen(*ander); };
    ASSERT_TRUE(Run(TestBericht(QStringLiteral("K-1"),
                                QStringLiteral("<bsn>123456782</bsn><subpersoon>111222333</subpersoon>"
                                               "<kansspel>2</kansspel><docid>%1</docid><docid>%2</docid>")
                                    .arg(d1, d2)),
                    &aanvraag));
    // Would differ as soon as a step of the run committed on its own.
    EXPECT_EQ(tijdens, voor);
    EXPECT_FALSE(aanvraag.Geparkeerd());
    const auto na = Tellingen(*ander);
    for (const char* t : {"SUBJECT", "PERSOON", "SUBPERSOON", "ROLPERSOON", "PROCES", "ZAAK"})
        EXPECT_EQ(na.at(QString::fromLatin1(t)), voor.at(QString::fromLatin1(t)) + 1) << t;
    // The message asks for kansspel 2, so two machine rows are added, against one row in each
    // table of the loop above.
    EXPECT_EQ(na.at(QStringLiteral("SPEELAUTO")), voor.at(QStringLiteral("SPEELAUTO")) + 2);
    EXPECT_EQ(Count(*ander, QStringLiteral("FOFOUTBERICHT")), 0);
    // The message first, then the named attachments in the message's order, at the run's subject.
    QStringList ids;
    // Newest first, so that the three rows of this run come before any older documents.
    TQueryHandle q =
        ander->OpenQuery(QStringLiteral("SELECT EXTERNID, SUBJECTNR FROM DOCUMENT ORDER BY DOCUMENTID DESC"));
    for (int i = 0; i < 3 && !q->Eof(); ++i, q->Next()) {
        // Prepending turns the descending order round: rows read as third, second, first end up as
        // first, second, third, which is the order in which they were stored.
        ids.prepend(q->FieldByName(QStringLiteral("EXTERNID")).toString());
        EXPECT_EQ(q->FieldByName(QStringLiteral("SUBJECTNR")).toInt(), aanvraag.FSubjectID);
    }
    EXPECT_EQ(ids, QStringList({aanvraag.FSoapExternDocID, d1, d2}));
    // One upload for the message itself and one for each of the two attachments.
    EXPECT_EQ(FEDocs->Aantal(QStringLiteral("documentRegistreren")), 3);
}

TEST_P(ExternAanvraagTest, ParkedRunLeavesOnlyItsParkedRows)
{
    const QString d1 = Bijlage(QStringLiteral("plattegrond.pdf"), QStringLiteral("K-2"));
    // Counted on the run's own connection before it starts; the comparison further on uses another
    // connection, so it covers committed data.
    const auto voor = Tellingen(Db());
    // Longer than the 1000 characters a stored reason may have; used for the K-4 message below.
    const QString lang = QString(1500, u'x');
    TTestAanvraag aanvraag(Data());
    // The fout element makes the run fail after the person, subperson, machine and attachment data
    // were given, so there is work to undo. Its text holds quotes and an accent to show that they
    // reach the stored reason unchanged.
    EXPECT_FALSE(
        Run(TestBericht(QStringLiteral("K-2"),
                        QStringLiteral("<bsn>123456782</bsn><subpersoon>111222333</subpersoon>"
                                       "<kansspel>3</kansspel><docid>%1</docid><fout>kapot: 'é' \"x\"</fout>")
                            .arg(d1)),
            &aanvraag, EncodeDateTime(2024, 3, 4, 10, 30, 45, 0)));
    EXPECT_TRUE(aanvraag.Geparkeerd());
    std::unique_ptr<TYolDatabase> ander = FFix->Test().Connect(QStringLiteral("ander"));
    // The totals are equal although a FOFOUTBERICHT row now exists, so that table is not part of
    // Tellingen and gets its own count on the next line.
    EXPECT_EQ(Tellingen(*ander), voor);
    ASSERT_EQ(Count(*ander, QStringLiteral("FOFOUTBERICHT")), 1);
    TQueryHandle q = ander->OpenQuery(QStringLiteral("SELECT * FROM FOFOUTBERICHT"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("EXTERNEZAAKSLEUTEL")).toString(), QStringLiteral("K-2"));
    // The upload had already succeeded when the run failed, so the parked row keeps the number
    // under which the message can be found in eDocs.
    EXPECT_EQ(q->FieldByName(QStringLiteral("SOAPEXTERNDOCNR")).toString(), aanvraag.FSoapExternDocID);
    EXPECT_FALSE(aanvraag.FSoapExternDocID.isEmpty());
    EXPECT_EQ(q->FieldByName(QStringLiteral("FOBERICHTNR")).toInt(), 0);
    // The run was given 10:30:45 and the row holds 10:30:00: the seconds are dropped on storing.
    EXPECT_EQ(FieldValueToDateTime(q->FieldByName(QStringLiteral("DATUM"))),
              EncodeDateTime(2024, 3, 4, 10, 30, 0, 0));
    q.Close();
    // A thrown error is stored with the name of the failing step in front, unlike the plain weiger
    // reasons of the third run.
    EXPECT_EQ(Melding(*ander, 0), QStringLiteral("Fout in VerwerkTestAanvraag: kapot: 'é' \"x\""));

    // Reasons in the order found, with their categories; a long one cut to 1000 characters;
    // a run that fails before its upload has no document number.
    FEDocs->Weiger(QStringLiteral("aanvraagK-3.xml"));
    TTestAanvraag tweede(Data());
    EXPECT_FALSE(Run(TestBericht(QStringLiteral("K-3"), QStringLiteral("<bsn>123456782</bsn>")), &tweede));
    EXPECT_TRUE(tweede.Geparkeerd());
    ander->Refresh();
    EXPECT_EQ(ander->GetText(QStringLiteral(
                  "SELECT SOAPEXTERNDOCNR FROM FOFOUTBERICHT WHERE EXTERNEZAAKSLEUTEL = 'K-3'")),
              QString());
    // Place 1, because place 0 is the reason of K-2. The start of the text is enough here; the
    // rest comes from the refused upload.
    EXPECT_TRUE(Melding(*ander, 1).startsWith(QStringLiteral("Fout in VerwerkTestAanvraag: ")))
        << Melding(*ander, 1).toStdString();

    TTestAanvraag derde(Data());
    // Each weiger element adds a reason without stopping the run, so all three are collected
    // before the request is parked.
    EXPECT_FALSE(
        Run(TestBericht(QStringLiteral("K-4"), QStringLiteral("<weiger>eerste</weiger><weiger>%1</weiger>"
                                                              "<weiger>derde ü</weiger><bsn>123456782</bsn>")
                                                   .arg(lang)),
            &derde));
    EXPECT_EQ(Count(*ander, QStringLiteral("FOFOUTBERICHT")), 3);
    // Joined to the parked message and limited to K-4, so the reasons of the two earlier runs stay
    // out of the list.
    TQueryHandle r = ander->OpenQuery(QStringLiteral(
        "SELECT R.MELDING, R.FOFOUTREDENCATNR FROM FOFOUTREDEN R, FOFOUTBERICHT B WHERE R.FOFOUTBERICHTNR = "
        "B.FOFOUTBERICHTID AND B.EXTERNEZAAKSLEUTEL = 'K-4' ORDER BY R.FOFOUTREDENID"));
    QStringList meldingen;
    for (; !r->Eof(); r->Next()) {
        meldingen << r->FieldByName(QStringLiteral("MELDING")).toString();
        EXPECT_EQ(r->FieldByName(QStringLiteral("FOFOUTREDENCATNR")).toInt(), int(cPrkInhoudelijk));
    }
    // The second reason went in with 1500 characters and comes back as its first 1000. The other
    // two are unchanged, without the "Fout in" prefix.
    EXPECT_EQ(meldingen, QStringList({QStringLiteral("eerste"), lang.left(1000), QStringLiteral("derde ü")}));
    // Three parked runs later the ordinary tables still have the counts from the start.
    EXPECT_EQ(Tellingen(*ander), voor);
}

// Takes the lock on the subject from a second data module, runs a request for the same subject,
// and compares the parked reason. The loop does this for an ordinary user and for the service
// user, whose lock gives a different sentence.
TEST_P(ExternAanvraagTest, SubjectHeldElsewhereParksWithTheHoldersName)
{
    // The company's running process is held by a user of another workstation, then by the service user.
    struct Geval {
        // The user number under which the lock is taken; it is also the value expected in
        // LOCKED_BY after the run.
        int Houder;
        QString Tekst;
    } gevallen[] = {
        {fixture::Medewerker,
         QStringLiteral("Fout in VerwerkTestAanvraag: Het subject Café De Hoek is in gebruik "
                        "door Medewerker.")},
        {fixture::Frontoffice,
         QStringLiteral("Fout in VerwerkTestAanvraag: De aanvraag wordt waarschijnlijk door "
                        "een andere Ostrel verwerkt (het subject Café De Hoek is in gebruik door "
                        "Frontoffice).")},
    };
    std::unique_ptr<TYolDatabase> ander = FFix->Test().Connect(QStringLiteral("ander"));
    // A data module of its own on the second connection, so that the lock belongs to another
    // session than the run's.
    std::unique_ptr<TmodData> anderData(CreateDataModule<TmodData>(nullptr, ander.get()));
    for (const Geval& g : gevallen) {
        // Has to come before LockSubject, because the lock is recorded under the user number set
        // at that moment.
        anderData->SetGebruikernummer(g.Houder);
        QString houder;
        ASSERT_TRUE(anderData->LockSubject(fixture::SubjectBedrijf, houder));
        // Counted with the lock already in place, so the comparison afterwards covers just what
        // the run did.
        const auto voor = Tellingen(*ander);
        TTestAanvraag aanvraag(Data());
        EXPECT_FALSE(
            Run(TestBericht(
                    QStringLiteral("K-L%1").arg(g.Houder),
                    QStringLiteral("<bsn>123456782</bsn><subject>%1</subject>").arg(fixture::SubjectBedrijf)),
                &aanvraag));
        // An ASSERT, because the next line takes element 0 and may not run on an empty list.
        ASSERT_EQ(aanvraag.ParkeerRedenen().size(), 1u);
        EXPECT_EQ(aanvraag.ParkeerRedenen()[0]->Melding, g.Tekst);
        EXPECT_TRUE(aanvraag.Geparkeerd());
        EXPECT_EQ(Tellingen(*ander), voor);
        // The other holder keeps the lock.
        EXPECT_EQ(
            ander->GetInteger(
                QStringLiteral("SELECT LOCKED_BY FROM PROCES WHERE PROCESID = %1").arg(fixture::ProcesLopend),
                -9),
            g.Houder);
        // Frees the subject for the next holder, and after the last turn for the clean run below.
        anderData->UnLockSubject(fixture::SubjectBedrijf, false);
    }
    // Free, the run locks the subject in its own transaction and releases it at its end.
    EXPECT_TRUE(Run(TestBericht(
        QStringLiteral("K-L"),
        QStringLiteral("<bsn>123456782</bsn><subject>%1</subject>").arg(fixture::SubjectBedrijf))));
    ander->Refresh();
    // A locked process has a user number of 0 or higher in LOCKED_BY, so a count of 0 means that
    // no process of this subject is still held.
    EXPECT_EQ(ander->GetInteger(
                  QStringLiteral("SELECT COUNT(*) FROM PROCES WHERE SUBJECTNR = %1 AND LOCKED_BY >= 0")
                      .arg(fixture::SubjectBedrijf),
                  -9),
              0);
    // The commit lock must be obtainable again after the parked runs and the clean one.
    EXPECT_TRUE(Data().LockCommit());
}

// Lets the storing of the reasons themselves fail. The run then has nothing it can keep, and has
// to report that differently from a request that was parked.
TEST_P(ExternAanvraagTest, FailedParkingKeepsNothingAndSaysSo)
{
    // Without a table of this name, the parking breaks on writing the reason.
    Db().ExecuteSQLStatement(QStringLiteral("ALTER TABLE FOFOUTREDEN RENAME TO FOFOUTREDEN_WEG"));
    // Committed before the run, so that the run's rollback cannot bring the old table name back.
    Db().CommitRetaining();
    const auto voor = Tellingen(Db());
    TTestAanvraag aanvraag(Data());
    bool bijCommit = false;
    aanvraag.SetBijCommit([&] { bijCommit = true; });
    EXPECT_FALSE(Run(TestBericht(QStringLiteral("K-5"), QStringLiteral("<weiger>nee</weiger>")), &aanvraag));
    // Run also returned false for a parked request, so Geparkeerd is what tells the two outcomes
    // apart: true when the rows were kept, false here.
    EXPECT_FALSE(aanvraag.Geparkeerd());
    // The callback belongs to a commit, and this run must end without one.
    EXPECT_FALSE(bijCommit);
    std::unique_ptr<TYolDatabase> ander = FFix->Test().Connect(QStringLiteral("ander"));
    // This table still exists, so an empty count shows that the parked message was undone together
    // with its failed reason.
    EXPECT_EQ(Count(*ander, QStringLiteral("FOFOUTBERICHT")), 0);
    EXPECT_EQ(Tellingen(*ander), voor);
}

TEST_P(ExternAanvraagTest, RetryStoresNoMessageAndKeepsItsDocumentNumber)
{
    TTestAanvraag aanvraag(Data());
    // The retry method is called directly instead of through Run, so the test sets the directory
    // itself.
    aanvraag.Map = FDir.path();
    const QString bericht =
        TestBericht(QStringLiteral("K-6"), QStringLiteral("<bsn>123456782</bsn><weiger>later</weiger>"));
    TXmlDocPtr doc = ParseYolXml(bericht);
    // A retry gets the date and the known document number as arguments, and no message text to
    // store.
    EXPECT_FALSE(
        aanvraag.VerwerkTestAanvraagRetry(doc.get(), EncodeDate(2024, 5, 6), QStringLiteral("ED-77")));
    // The message is already in eDocs under ED-77, so a second upload would make a duplicate.
    EXPECT_EQ(FEDocs->Aantal(QStringLiteral("documentRegistreren")), 0);
    EXPECT_TRUE(aanvraag.FBijlages.empty());
    // Parked again, the new row carries the number that was passed in, so a following retry can
    // still find the document.
    EXPECT_EQ(Db().GetText(QStringLiteral("SELECT SOAPEXTERNDOCNR FROM FOFOUTBERICHT")),
              QStringLiteral("ED-77"));

    // The same without a refusal: a retry that succeeds must not upload the message or add a
    // document row either.
    TTestAanvraag schoon(Data());
    schoon.Map = FDir.path();
    TXmlDocPtr doc2 = ParseYolXml(TestBericht(QStringLiteral("K-7"), QStringLiteral("<bsn>123456782</bsn>")));
    EXPECT_TRUE(schoon.VerwerkTestAanvraagRetry(doc2.get(), EncodeDate(2024, 5, 6), QStringLiteral("ED-78")));
    EXPECT_EQ(FEDocs->Aantal(QStringLiteral("documentRegistreren")), 0);
    // The WHERE clause travels along in the table argument, so this counts just the rows with that
    // number.
    EXPECT_EQ(Count(QStringLiteral("DOCUMENT WHERE EXTERNID = 'ED-78'")), 0);
}

// Parking is for the errors the request knows how to handle. This one has to reach the caller,
// with the transaction undone and no parked rows.
TEST_P(ExternAanvraagTest, ErrorOfAnotherClassPassesOnWithNothingKept)
{
    // Adds nothing but the inherited constructors; what it does in this test comes from the
    // TijdensRun callback.
    class TStuk : public TTestAanvraag {
    public:
        using TTestAanvraag::TTestAanvraag;
    };
    TStuk aanvraag(Data());
    // Thrown in the middle of the run, when there is already work that has to be undone.
    aanvraag.TijdensRun = [] { throw std::runtime_error("geen geheugen"); };
    const auto voor = Tellingen(Db());
    EXPECT_THROW(Run(TestBericht(QStringLiteral("K-8"), QStringLiteral("<bsn>123456782</bsn>")), &aanvraag),
                 std::runtime_error);
    std::unique_ptr<TYolDatabase> ander = FFix->Test().Connect(QStringLiteral("ander"));
    EXPECT_EQ(Tellingen(*ander), voor);
    EXPECT_EQ(Count(*ander, QStringLiteral("FOFOUTBERICHT")), 0);
    // The commit lock must be free again after an exception too, or later requests could not
    // commit.
    EXPECT_TRUE(Data().LockCommit());
}

// --- PersoonXmlToDb ---------------------------------------------------------------------------

TEST_P(ExternAanvraagTest, PersonsFromTheRegisterXml)
{
    // No run here: the object gets the two fields that PersoonXmlToDb reads, and the method is
    // called on it directly.
    TTestAanvraag a(Data());
    a.FSubjectID = fixture::SubjectBedrijf;
    // Puts the XML under key 999 each time, so the next call of PersoonXmlToDb reads the last one
    // put in. The key is apart from the number inside the XML, which differs per case.
    auto persoon = [&](const QString& Xml) { a.FBetrokkenen.insert(QStringLiteral("999"), Xml); };
    // Returns the text of the Exception thrown, or a fixed text when nothing was thrown, so that a
    // missing refusal shows up as a readable difference. Errors of other classes pass through and
    // fail the test.
    auto fout = [&](const std::function<void()>& F) {
        try {
            F();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("(geen fout)");
    };

    // A legal person: name and place only, never a subscription, also with gba_service_aan "ja".
    SetSetting("gba_service_aan", QStringLiteral("ja"));
    persoon(QStringLiteral("<p><statutaireNaam>%1</statutaireNaam><woonplaatsnaam>Jovik</woonplaatsnaam>"
                           "<sofinummer>1</sofinummer><sleutelVerzendend>G9</sleutelVerzendend></p>")
                .arg(QString(120, u'N')));
    // The calls in this test show the three flags: the first makes a subperson, the second reads
    // the ZS-DMS fields, the third makes a legal person.
    int id = a.PersoonXmlToDb(QStringLiteral("999"), QStringLiteral("x@y"), QStringLiteral("1"), false, false,
                              true);
    {
        TQueryHandle q = Db().OpenQuery(QStringLiteral("SELECT * FROM PERSOON WHERE PERSOONID = %1").arg(id));
        // 120 characters went in and 100 are kept.
        EXPECT_EQ(q->FieldByName(QStringLiteral("NAAM")).toString(), QString(100, u'N'));
        EXPECT_EQ(q->FieldByName(QStringLiteral("PLAATS")).toString(), QStringLiteral("Jovik"));
        EXPECT_EQ(q->FieldByName(QStringLiteral("ISRECHTSPERSOON")).toInt(), 1);
        // The XML has a number and the call an e-mail address, yet neither is stored for a legal
        // person.
        EXPECT_EQ(q->FieldByName(QStringLiteral("SOFINUMMER")).toString(), QString());
        EXPECT_EQ(q->FieldByName(QStringLiteral("EMAILADRES")).toString(), QString());
    }
    EXPECT_TRUE(FRegister->Abonnementen.empty());

    // A natural person: dates, lengths, unreadable numbers, the postcode and the street text,
    // and the subscription with the register's key.
    persoon(QStringLiteral("<p><sofinummer>123456782</sofinummer><geboortedatum>29366</geboortedatum>"
                           "<geslachtsnaam>%1</geslachtsnaam><voorletters>ABCDEFGHIJKL</voorletters>"
                           "<tussenvoegsel>van der</tussenvoegsel><huisnummer>12a</huisnummer>"
                           "<huisletter>b</huisletter><indicatieGeheim>x</indicatieGeheim>"
                           "<straatnaam>Kerkstraat</straatnaam><postcode>1234 ab</postcode>"
                           "<geslacht>V</geslacht><sleutelVerzendend>G-17</sleutelVerzendend></p>")
                .arg(QString(60, u'g')));
    // The e-mail address of 100 characters and the telephone number of 20 are too long on purpose;
    // 80 and 15 are kept.
    id = a.PersoonXmlToDb(QStringLiteral("999"), QString(100, u'e'), QString(20, u'1'), false, false, false);
    {
        TQueryHandle q = Db().OpenQuery(QStringLiteral("SELECT * FROM PERSOON WHERE PERSOONID = %1").arg(id));
        // Cut from 60 characters to 50; the twelve initials below are cut to ten.
        EXPECT_EQ(q->FieldByName(QStringLiteral("ACHTERNAAM")).toString(), QString(50, u'g'));
        EXPECT_EQ(q->FieldByName(QStringLiteral("VOORLETTERS")).toString(), QStringLiteral("ABCDEFGHIJ"));
        // "12a" is not a whole number, so the field gets -1 instead of 12; the same goes for the
        // "x" in indicatieGeheim.
        EXPECT_EQ(q->FieldByName(QStringLiteral("STRAATNUMMER")).toInt(), -1);
        EXPECT_EQ(q->FieldByName(QStringLiteral("INDICATIEGEHEIM")).toInt(), -1);
        // "1234 ab" loses its space and gets capitals.
        EXPECT_EQ(q->FieldByName(QStringLiteral("POSTCODE")).toString(), QStringLiteral("1234AB"));
        EXPECT_EQ(q->FieldByName(QStringLiteral("EMAILADRES")).toString(), QString(80, u'e'));
        EXPECT_EQ(q->FieldByName(QStringLiteral("TELEFOONNUMMER")).toString(), QString(15, u'1'));
        EXPECT_EQ(q->FieldByName(QStringLiteral("SOFINUMMER")).toString(), QStringLiteral("123456782"));
        EXPECT_EQ(q->FieldByName(QStringLiteral("ISRECHTSPERSOON")).toInt(), 0);
        // The XML gives a day number here: 29221 is 1 January 1980, and 29366 lies 145 days later,
        // on 25 May in that leap year.
        EXPECT_EQ(FieldValueToDateTime(q->FieldByName(QStringLiteral("GEBOORTEDATUM"))),
                  EncodeDate(1980, 5, 25));
        // A missing date is day 0.
        EXPECT_EQ(FieldValueToDateTime(q->FieldByName(QStringLiteral("DATUMVERTREKUITNEDERLAND"))), 0.0);
    }
    // Exactly one, because the legal person above added none. The ASSERT guards the element access
    // below.
    ASSERT_EQ(FRegister->Abonnementen.size(), 1u);
    EXPECT_EQ(FRegister->Abonnementen[0].SleutelYol, QStringLiteral("123456782"));
    EXPECT_EQ(FRegister->Abonnementen[0].SleutelGBA, QStringLiteral("G-17"));
    EXPECT_EQ(FRegister->Abonnementen[0].Gebied, 1);
    EXPECT_FALSE(FRegister->Abonnementen[0].UitGbaV);

    // ZS-DMS takes e-mail and telephone from the XML; a subperson belongs to the subject.
    SetSetting("gba_service_aan", QStringLiteral("nee"));
    persoon(
        QStringLiteral("<p><sofinummer>111</sofinummer><geboortedatum>2001-02-03</geboortedatum>"
                       "<email>z@d.nl</email><telefoonNummer>0612</telefoonNummer><postcode>9999zz</postcode>"
                       "<sleutelVerzendend>G-18</sleutelVerzendend></p>"));
    // The address and number in the arguments differ from those in the XML, so the checks below
    // show which of the two was used.
    id = a.PersoonXmlToDb(QStringLiteral("999"), QStringLiteral("arg@x"), QStringLiteral("1"), true, true,
                          false);
    {
        // A subperson goes into its own table, where the postcode is split in two columns and the
        // number is called BSNUMMER.
        TQueryHandle q =
            Db().OpenQuery(QStringLiteral("SELECT * FROM SUBPERSOON WHERE SUBPERSOONID = %1").arg(id));
        EXPECT_EQ(q->FieldByName(QStringLiteral("SUBJECTNR")).toInt(), fixture::SubjectBedrijf);
        EXPECT_EQ(q->FieldByName(QStringLiteral("EMAILADRES")).toString(), QStringLiteral("z@d.nl"));
        EXPECT_EQ(q->FieldByName(QStringLiteral("TELEFOONNUMMER")).toString(), QStringLiteral("0612"));
        EXPECT_EQ(q->FieldByName(QStringLiteral("POSTCODECIJFER")).toString(), QStringLiteral("9999"));
        EXPECT_EQ(q->FieldByName(QStringLiteral("POSTCODELETTER")).toString(), QStringLiteral("ZZ"));
        EXPECT_EQ(q->FieldByName(QStringLiteral("BSNUMMER")).toString(), QStringLiteral("111"));
        // This date was given as 2001-02-03, so the reader accepts written dates as well as day
        // numbers.
        EXPECT_EQ(FieldValueToDateTime(q->FieldByName(QStringLiteral("GEBOORTEDATUM"))),
                  EncodeDate(2001, 2, 3));
    }
    // Still the one from before: this subperson, with the service set to "nee", adds none although
    // its XML has a register key.
    EXPECT_EQ(FRegister->Abonnementen.size(), 1u);

    // The refusals.
    EXPECT_EQ(fout([&] { a.PersoonXmlToDb(QStringLiteral("888"), {}, {}, false, false, false); }),
              QStringLiteral("Persoon met bsn 888 zit niet in FBetrokkenen."));
    // The entry for 999 exists but has no sofinummer, which counts as not found in the register.
    persoon(QStringLiteral("<p><geslachtsnaam>Leeg</geslachtsnaam></p>"));
    EXPECT_EQ(fout([&] { a.PersoonXmlToDb(QStringLiteral("999"), {}, {}, false, false, false); }),
              QStringLiteral("Persoon met bsn 999 zit niet in GBA."));
    // With a number present the previous refusal no longer applies, so the check on the missing
    // subject is reached.
    persoon(QStringLiteral("<p><sofinummer>1</sofinummer></p>"));
    a.FSubjectID = -1;
    EXPECT_EQ(fout([&] { a.PersoonXmlToDb(QStringLiteral("999"), {}, {}, true, false, false); }),
              QStringLiteral("Geen subjectid om subpersoon mee te maken."));
}

TEST_P(ExternAanvraagTest, MachinesOnlyForAPositiveNumber)
{
    TTestAanvraag a(Data());
    // The company and operator are copied into the machine rows and checked at the end of the
    // test.
    a.FBedrijfID = fixture::Bedrijf;
    a.FExploitantID = 7;
    const int voor = Count(QStringLiteral("SPEELAUTO"));
    // Neither zero nor a negative number may add a row.
    for (int n : {0, -1}) {
        a.FAantalKans = n;
        a.InsertKansspelautomaten();
        EXPECT_EQ(Count(QStringLiteral("SPEELAUTO")), voor) << n;
    }
    a.FAantalKans = 2;
    a.InsertKansspelautomaten();
    EXPECT_EQ(
        Count(QStringLiteral("SPEELAUTO WHERE SPEELAUTOTYPENR = 1 AND BEDRIJFNR = 1 AND EXPLOITANTNR = 7")),
        2);
}

TEST_P(ExternAanvraagTest, DateNodeAsTheEngineReadsIt)
{
    TTestAanvraag a(Data());
    const TDateTime van = EncodeDate(2024, 6, 1);
    const TDateTime tot = EncodeDate(2024, 6, 3);
    // One day and no structure: datum is a single date, and the bouw and beschrijving elements are
    // left out altogether.
    EXPECT_EQ(a.GetDatumNode(QStringLiteral("10:00"), QStringLiteral("23:00"), van, van, QString()),
              QStringLiteral(
                  "<node name=\"export\"><data name=\"datum\">01-06-2024</data><data name=\"opening\">10:00"
                  "</data><data name=\"sluiting\">23:00</data><data name=\"tm\">01-06-2024</data>"
                  "<data name=\"van\">01-06-2024</data></node>"));
    // With different days datum becomes a range with "t/m", and a filled last argument adds bouw
    // and an empty beschrijving.
    EXPECT_EQ(
        a.GetDatumNode(QStringLiteral("9"), QStringLiteral("17"), van, tot, QStringLiteral("tent")),
        QStringLiteral("<node name=\"export\"><data name=\"datum\">01-06-2024 t/m 03-06-2024</data>"
                       "<data name=\"opening\">9</data><data name=\"sluiting\">17</data><data name=\"tm\">"
                       "03-06-2024</data><data name=\"van\">01-06-2024</data><data name=\"bouw\">tent</data>"
                       "<data name=\"beschrijving\"></data></node>"));
    // Markup in a value comes back as itself.
    const QString raar = QStringLiteral("a<b & c</data><data name=\"x\">");
    // The first value would close its data element and open another if it were not escaped. The
    // second already looks escaped and would come back as a bare & if its own ampersand were left
    // alone.
    const QString node = a.GetDatumNode(raar, QStringLiteral("&amp;"), van, tot, raar);
    // The node is wrapped in a dataset and a graph, so that the engine's own parser reads it back.
    std::unique_ptr<TVarModel> m = StringToVarModel(
        QStringLiteral("<dataset name=\"d\"><graph iteration=\"0\" name=\"d\" tuplestatus=\"normal\" "
                       "visibility=\"visible\">") +
        node + QStringLiteral("</graph></dataset>"));
    ASSERT_TRUE(m);
    const TNodeRec n = m->GetNode(0);
    // Five elements plus bouw and beschrijving. Markup that leaked out of a value would change
    // this number.
    ASSERT_EQ(n.Datas.size(), 7u);
    // The order is datum, opening, sluiting, tm, van, bouw, beschrijving, so 1, 2 and 5 are the
    // places of the three odd values.
    EXPECT_EQ(n.Datas[1].Value, raar);
    EXPECT_EQ(n.Datas[2].Value, QStringLiteral("&amp;"));
    EXPECT_EQ(n.Datas[5].Value, raar);
}

TEST_P(ExternAanvraagTest, RegisterSubscriptionsAreSentOnlyAfterACleanRun)
{
    SetSetting("gba_service_aan", QStringLiteral("ja"));
    // Committed beforehand, so the setting does not depend on how a run ends.
    Db().CommitRetaining();
    EXPECT_TRUE(Run(TestBericht(QStringLiteral("K-G1"), QStringLiteral("<bsn>123456782</bsn>"))));
    EXPECT_EQ(FRegister->Verzonden, 1);
    ASSERT_EQ(FRegister->Abonnementen.size(), 1u);
    EXPECT_EQ(FRegister->Abonnementen[0].SleutelGBA, QStringLiteral("G1"));
    EXPECT_FALSE(
        Run(TestBericht(QStringLiteral("K-G2"), QStringLiteral("<bsn>123456782</bsn><fout>x</fout>"))));
    // Still 1 after the failed run: a person whose rows were undone must not be subscribed either.
    EXPECT_EQ(FRegister->Verzonden, 1);
}

TEST_P(ExternAanvraagTest, OpeningStepReadsTheCaseKeyOfEitherKind)
{
    // Makes the protected members reachable and replaces the storing of the message, so that the
    // opening step can be tested without a document store.
    class TOpening : public TExternAanvraagRequest {
    public:
        using TExternAanvraagRequest::FExterneZaaksleutel;
        using TExternAanvraagRequest::FIsRetry;
        using TExternAanvraagRequest::TExternAanvraagRequest;
        QStringList Opgeslagen;

    protected:
        // Keeps the text in a list instead of uploading it, so the test can see whether and how
        // often the step stores a message.
        void RegistreerSoapMsg(const QString& SoapMsg) override { Opgeslagen << SoapMsg; }
    };
    struct Geval {
        const char* Bericht;
        // Chooses where the key is read. When true it is the identificatie directly under object,
        // so "ZK-1" wins from the deeper "diep" and the outer "niet". When false it is the first
        // zaakid, whatever its prefix, with the spaces trimmed: " FO-9 " gives "FO-9".
        bool ZsDms;
        // The key expected; it is empty when the message lacks the element for its kind, which the
        // step accepts without an error.
        const char* Sleutel;
    } gevallen[] = {
        {"<a><identificatie>niet</identificatie><z:object "
         "xmlns:z=\"urn:z\"><z:x><z:identificatie>diep</z:identificatie>"
         "</z:x><z:identificatie>ZK-1</z:identificatie></z:object></a>",
         true, "ZK-1"},
        {"<a><identificatie>niet</identificatie></a>", true, ""},
        {"<a><f:zaakid xmlns:f=\"urn:f\"> FO-9 </f:zaakid><zaakid>later</zaakid></a>", false, "FO-9"},
        {"<a/>", false, ""},
    };
    for (const Geval& g : gevallen) {
        TOpening o(Data());
        TXmlDocPtr doc = ParseYolXml(QString::fromUtf8(g.Bericht));
        o.VerwerkAanvraagAlgemeen(doc.get(), QStringLiteral("bericht"), EncodeDate(2024, 1, 2), g.ZsDms);
        EXPECT_EQ(o.FExterneZaaksleutel, QString::fromUtf8(g.Sleutel)) << g.Bericht;
        // Stored once, with exactly the text that was passed in.
        EXPECT_EQ(o.Opgeslagen, QStringList{QStringLiteral("bericht")});
        TOpening retry(Data());
        // Set before the call, because the step looks at it to decide whether the message is
        // stored.
        retry.FIsRetry = true;
        retry.VerwerkAanvraagAlgemeen(doc.get(), QString(), EncodeDate(2024, 1, 2), g.ZsDms);
        EXPECT_TRUE(retry.Opgeslagen.isEmpty());
    }
}
