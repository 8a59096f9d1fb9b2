// Processing an intake on both backends: new, found and revived companies, events and persons,
// a process and a case per product, the applicant and its roles, the police authority, the
// front-office mode with its checks, and texts that must arrive exactly.
#include "common/Exception.h"
#include "tests/desk/subjects/intake/AanvraagTestBase.h"

using namespace testsupport;

namespace {

// Each test fills a fresh intake model through Nieuw and VulBedrijf, ticks product boxes, runs
// VerwerkAanvraag and reads the outcome back with SQL. The call returns the id of the stored
// company or person and leaves the subject's id in SubjectId, and the queries start from those
// two. Runs share one open transaction, so what a run wrote stays visible to the next until
// RollbackRetaining takes it back. Where a test commits its own preparation first, the rollback
// returns to that point.
class AanvraagVerwerkTest : public AanvraagTest {
protected:
    // Gives the message of an Exception as a value, so a test can compare the exact text. When
    // nothing is raised the fixed text makes the comparison fail readably; exceptions of other
    // types pass through to the test framework.
    QString Raised(const std::function<void()>& Call)
    {
        try {
            Call();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("(no raise)");
    }
    // The product types of the subject's processes in the order they were made.
    QList<int> Produkten(int Subject)
    {
        QList<int> lijst;
        // The order relies on process ids that rise as processes are made.
        TQueryHandle q = Db().OpenQuery(
            QStringLiteral("SELECT PRODUKTTYPENR FROM PROCES WHERE SUBJECTNR = %1 ORDER BY PROCESID")
                .arg(Subject));
        for (q->First(); !q->Eof(); q->Next())
            lijst.append(q->Value(0).toInt());
        return lijst;
    }
    void Aanvrager(const QString& Voornaam, const QString& Achternaam)
    {
        A().cbxAanvraagVoornaam.SetText(Voornaam);
        A().cbxAanvraagAchternaam.SetText(Achternaam);
    }
};
AANVRAAG_SUITE(AanvraagVerwerkTest);

TEST_P(AanvraagVerwerkTest, NewCompanyWithProcessesAndCases)
{
    // Texts typed as a house number and what the column must hold: only a positive whole number is
    // stored, so "12a" is not cut down to 12 and "0" counts as no number.
    const struct {
        const char* Nummer;
        int Opgeslagen; // -1: NULL
    } nummers[] = {{"", -1}, {"12a", -1}, {"0", -1}, {"12", 12}};
    for (const auto& n : nummers) {
        SCOPED_TRACE(n.Nummer);
        Nieuw();
        VulBedrijf(QStringLiteral("De Zon"), QStringLiteral("Laan"), QString::fromLatin1(n.Nummer));
        A().txtStraatNummer.Text =
            QString::fromLatin1(n.Nummer); // the rule wants a number; store what was typed
        A().chkDH.Checked = A().chkExploitatie.Checked = true;
        const int id = A().VerwerkAanvraag();
        // COALESCE turns NULL into -1, which keeps a missing number apart from a stored 0.
        EXPECT_EQ(Int(QStringLiteral("SELECT COALESCE(STRAATNUMMER, -1) FROM BEDRIJF WHERE BEDRIJFID = %1")
                          .arg(id)),
                  n.Opgeslagen);
        // The company row must point to the same subject that the model reports after the run.
        EXPECT_EQ(Int(QStringLiteral("SELECT SUBJECTNR FROM BEDRIJF WHERE BEDRIJFID = %1").arg(id)),
                  A().SubjectId);
    }
    Nieuw();
    VulBedrijf(QStringLiteral("De Maan"), QStringLiteral("Plein"), QStringLiteral("7"));
    A().txtStraatLetter.Text = QStringLiteral("b");
    A().txtBedrijfPostcodeCijfer.Text = QStringLiteral("1234");
    A().txtBedrijfPostcodeLetter.Text = QStringLiteral("XY");
    A().txtPlaats.Text = QStringLiteral("Jovik");
    A().txtKadaster.Text = QStringLiteral("K-12");
    A().cbxStadsdeel.SelectText(QStringLiteral("Zuidoost"));
    A().cbxSubjectSoort.SelectText(QStringLiteral("horeca"));
    Aanvrager(QStringLiteral("Piet"), QStringLiteral("Bakker"));
    A().cbxGeslacht.SelectText(QStringLiteral("Man"));
    A().txtTelefoon.Text = QStringLiteral("0612345678");
    A().txtEmail.Text = QStringLiteral("piet@example.org");
    A().chkAanwezigheid.Checked = A().chkCoffeeshop.Checked = A().chkDH.Checked = true;
    A().cbxRedenAanvraag.SelectText(QStringLiteral("nieuwe vestiging"));
    A().Refresh();
    ASSERT_TRUE(A().cmdOK.Enabled);
    // The test never ticks this box; the model's own rules switch it on for this combination of
    // products.
    ASSERT_TRUE(A().chkBibob.Checked);
    const int id = A().VerwerkAanvraag();
    const int s = A().SubjectId;
    // One process a product in the processing order, then the remarks process of type 28.
    EXPECT_EQ(Produkten(s), QList<int>({1, 5, 32, 17, 28}));
    // Five processes but four cases: the remarks process has no case of its own.
    EXPECT_EQ(Count(QStringLiteral("ZAAK"), QStringLiteral("SUBJECTNR = %1").arg(s)), 4);
    // Initiator 1 marks an ordinary intake, where the front-office mode writes 2. No key was given
    // or fetched here, so the external key stays NULL.
    EXPECT_EQ(Count(QStringLiteral("ZAAK"), QStringLiteral("SUBJECTNR = %1 AND ZAAKINITIATORNR = 1 AND "
                                                           "EXTERNEZAAKSLEUTEL IS NULL")
                                                .arg(s)),
              4);
    // An ordinary intake puts the alcohol licence on its first edge, at data entry.
    // FrontOfficeModeCommitsNothing expects the edge after it.
    EXPECT_EQ(Count(QStringLiteral("STATE S, EDGE E"),
                    QStringLiteral("S.EDGENR = E.EDGEID AND S.ENTITY = %1 AND E.CODE = 'iadr1_0-1a'").arg(s)),
              1);
    // Signals belong to the front-office mode; an ordinary intake writes none on any of its
    // processes.
    EXPECT_EQ(Count(QStringLiteral("SIGNAL"), QStringLiteral("PROCESNR IN (SELECT PROCESID FROM PROCES WHERE "
                                                             "SUBJECTNR = %1)")
                                                  .arg(s)),
              0);
    EXPECT_EQ(
        Tekst(QStringLiteral("SELECT REDENAANVRAAG FROM PROCES WHERE SUBJECTNR = %1 AND PRODUKTTYPENR = 1")
                  .arg(s)),
        QStringLiteral("nieuwe vestiging"));
    // The process holds the name without the article, "heer Bakker", while the company row below
    // has "de heer Bakker".
    EXPECT_EQ(
        Tekst(QStringLiteral("SELECT AANVRAAGNAAM FROM PROCES WHERE SUBJECTNR = %1 AND PRODUKTTYPENR = 1")
                  .arg(s)),
        QStringLiteral("heer Bakker"));
    // The row.
    EXPECT_EQ(
        Rij(QStringLiteral("SELECT NAAM, STRAATNAAM, STRAATLETTER, POSTCODE, PLAATS, KADASTER, AANVRAAGNAAM "
                           "FROM BEDRIJF WHERE BEDRIJFID = %1")
                .arg(id)),
        QStringLiteral("De Maan|Plein|b|1234XY|Jovik|K-12|de heer Bakker"));
    // Folds three columns into one number: 1 * 100 + 1 * 10 + 4 = 114, so legal form 1, company
    // form 1 and company type 4. A NULL in one of them would make the whole sum NULL.
    EXPECT_EQ(
        Int(QStringLiteral("SELECT RECHTSVORMNR * 100 + ONDERNEMINGSVORMNR * 10 + ONDERNEMINGSTYPENR FROM "
                           "BEDRIJF WHERE BEDRIJFID = %1")
                .arg(id)),
        114);
    EXPECT_EQ(Int(QStringLiteral("SELECT POST_STRAATNUMMER FROM BEDRIJF WHERE BEDRIJFID = %1").arg(id)), -1);
    // The subject.
    EXPECT_EQ(
        Rij(QStringLiteral("SELECT NAAM, STRAAT, SUBJECTSOORT, MELDING, CONTACTPERSOON, EIGENAAR, ORG_NAAM "
                           "FROM SUBJECT WHERE SUBJECTID = %1")
                .arg(s)),
        QStringLiteral("De Maan|Plein 7 b|horeca|NULL|de heer Bakker|Medewerker|De Maan"));
    // The message was written, then the start of the remarks process cleared it, as every reset does.
    EXPECT_EQ(Int(QStringLiteral("SELECT STADSDEELNR FROM SUBJECT WHERE SUBJECTID = %1").arg(s)), 5);
    EXPECT_EQ(Int(QStringLiteral("SELECT SUBJECTSOORTNR FROM SUBJECT WHERE SUBJECTID = %1").arg(s)), 7);
    // The applicant: a new person with roles 4, 0 and 1 for each product.
    const int persoon = Int(QStringLiteral("SELECT PERSOONID FROM PERSOON WHERE ACHTERNAAM = 'Bakker'"));
    EXPECT_EQ(
        Tekst(QStringLiteral("SELECT GESLACHT || TELEFOONNUMMER || EMAILADRES FROM PERSOON WHERE PERSOONID = "
                             "%1")
                  .arg(persoon)),
        QStringLiteral("M0612345678piet@example.org"));
    // Roles 0, 1 and 4 give minimum 0, maximum 4 and count 3. Type 28 is left out, as the remarks
    // process is not a product that was applied for.
    for (int produkt : {1, 5, 32, 17})
        EXPECT_EQ(
            Tekst(QStringLiteral("SELECT MIN(ROLNR) || ',' || MAX(ROLNR) || ',' || COUNT(*) FROM ROLPERSOON "
                                 "WHERE PERSOONNR = %1 AND SUBJECTNR = %2 AND PRODUKTTYPENR = %3")
                      .arg(persoon)
                      .arg(s)
                      .arg(produkt)),
            QStringLiteral("0,4,3"))
            << produkt;
    // After an ordinary run the model holds the letter heading it built from the applicant. In the
    // front-office mode the caller fills this field instead.
    EXPECT_EQ(A().Briefhoofd, QStringLiteral("de heer Bakker"));
}

TEST_P(AanvraagVerwerkTest, FoundCompanyLosesItsDataOnlyWithoutKeepInfo)
{
    // Both flags matter: the subject must be out of application before its data may be cleared,
    // and marked as deleted to show that the intake revives it.
    Exec(QStringLiteral("UPDATE SUBJECT SET ISINAANVRAAG = 0, DELETED = 1 WHERE SUBJECTID = 1"));
    Exec(QStringLiteral("INSERT INTO SPEELAUTO (SPEELAUTOID, BEDRIJFNR) VALUES (80, 1)"));
    Exec(QStringLiteral("INSERT INTO HANDHAVING (HANDHAVINGID, BEDRIJFNR) VALUES (81, 1)"));
    Exec(QStringLiteral("INSERT INTO BEDRIJFOPTIJDEN (BEDRIJFOPTIJDENID, BEDRIJFNR, DAG) VALUES (82, 1, 1)"));
    Exec(QStringLiteral("INSERT INTO SCHENKTIJDEN (SCHENKTIJDENID, BEDRIJFNR, DAG) VALUES (83, 1, 1)"));
    Exec(QStringLiteral("INSERT INTO TERRAS (TERRASID, BEDRIJFNR) VALUES (84, 1)"));
    // These hours hang on the terrace and not on the company, so they are counted by TERRASNR
    // below and are not in the list of tables.
    Exec(QStringLiteral("INSERT INTO TERRASOPTIJDEN (TERRASOPTIJDENID, TERRASNR, DAG) VALUES (85, 84, 1)"));
    // Gets a date in ISOK, so that the reset to NULL can be seen.
    Exec(QStringLiteral("INSERT INTO BESCHDN (BESCHDNID, SUBJECTNR, ISOK) VALUES (86, 1, %1)")
             .arg(DateTimeToSQL(EncodeDate(2024, 1, 1), Db().DatabaseType())));
    // The rollback at the end of each pass must return to these rows, so they are committed first.
    Db().CommitRetaining();
    // LOKALITEIT gets no row above; the count of 1 relies on the one the fixture brings.
    const QStringList tabellen = {"LOKALITEIT",      "SPEELAUTO",    "HANDHAVING",
                                  "BEDRIJFOPTIJDEN", "SCHENKTIJDEN", "TERRAS"};
    for (bool behoud : {true, false}) {
        SCOPED_TRACE(behoud);
        Nieuw();
        // The street is typed in lower case on purpose: the company must still be found.
        VulBedrijf(QStringLiteral("Café De Hoek"), QStringLiteral("markt"), QStringLiteral("1"));
        A().chkAanwezigheid.Checked = true;
        A().chkKeepInfo.Checked = behoud;
        EXPECT_EQ(A().VerwerkAanvraag(), fixture::Bedrijf);
        EXPECT_EQ(A().SubjectId, fixture::SubjectBedrijf);
        EXPECT_EQ(Int(QStringLiteral("SELECT DELETED FROM SUBJECT WHERE SUBJECTID = 1")), 0);
        // The check date is cleared in both passes, so keeping the information does not keep the
        // earlier approval.
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM BESCHDN WHERE SUBJECTNR = 1 AND ISOK IS NULL")),
                  1);
        for (const QString& t : tabellen)
            EXPECT_EQ(Count(t, QStringLiteral("BEDRIJFNR = 1")), behoud ? 1 : 0) << t.toStdString();
        EXPECT_EQ(Count(QStringLiteral("TERRASOPTIJDEN"), QStringLiteral("TERRASNR = 84")), behoud ? 1 : 0);
        // Of the roles person 1 has at this subject both stay or both go, together with the rest
        // of the company's data.
        EXPECT_EQ(Count(QStringLiteral("ROLPERSOON"), QStringLiteral("SUBJECTNR = 1 AND PERSOONNR = 1")),
                  behoud ? 2 : 0);
        Db().RollbackRetaining();
    }
    // While the subject is in application nothing goes, even without the option.
    Exec(QStringLiteral("UPDATE SUBJECT SET ISINAANVRAAG = 1 WHERE SUBJECTID = 1"));
    Nieuw();
    VulBedrijf(QStringLiteral("Café De Hoek"), QStringLiteral("Markt"), QStringLiteral("1"));
    A().chkAanwezigheid.Checked = true;
    A().chkKeepInfo.Checked = false;
    A().VerwerkAanvraag();
    // One table stands for the others here, as the loop above has shown that they are cleared
    // together.
    EXPECT_EQ(Count(QStringLiteral("SPEELAUTO"), QStringLiteral("BEDRIJFNR = 1")), 1);
    // The date in ISOK is left alone as well while the application is still open.
    EXPECT_EQ(Count(QStringLiteral("BESCHDN"), QStringLiteral("SUBJECTNR = 1 AND ISOK IS NULL")), 0);
}

TEST_P(AanvraagVerwerkTest, RunningBoxOnlyChecksItsCase)
{
    // The alcohol licence runs: its box is disabled and only its case is looked up.
    Nieuw(fixture::SubjectBedrijf);
    // The rest of the test rests on a box that is ticked but disabled, so it stops here if the
    // fixture gives another state.
    ASSERT_FALSE(A().chkDH.Enabled);
    ASSERT_TRUE(A().chkDH.Checked);
    A().VerwerkAanvraag();
    // Exactly one: the existing case is found and no second one is added next to it.
    EXPECT_EQ(Count(QStringLiteral("ZAAK"), QStringLiteral("SUBJECTNR = 1 AND PRODUKTTYPENR = 1")), 1);
    EXPECT_EQ(Count(QStringLiteral("STATE"), QStringLiteral("PROCESNR = 1 AND STATEID = 3")),
              1); // not restarted
    Db().RollbackRetaining();
    // Takes away the case of the running licence, so the lookup finds nothing.
    Exec(QStringLiteral("DELETE FROM ZAAK WHERE ZAAKID = 1"));
    Nieuw(fixture::SubjectBedrijf);
    // A running process without a case is an error. The intake raises and does not quietly make a
    // new case.
    EXPECT_EQ(Raised([&] { A().VerwerkAanvraag(); }),
              QStringLiteral("Geen zaakid na InsertProces. (uAanvraag)"));
}

TEST_P(AanvraagVerwerkTest, EventAndPerson)
{
    Nieuw();
    A().KiesSubject(asEvenement);
    VulBedrijf(QStringLiteral("Zomerfeest"), QStringLiteral("Markt"), QStringLiteral("1"));
    A().txtPostbus.Text = QStringLiteral("100");
    A().chkEvenementen.Checked = true;
    A().Refresh();
    ASSERT_TRUE(A().cmdOK.Enabled);
    const int id = A().VerwerkAanvraag();
    EXPECT_NE(id, fixture::Bedrijf); // always new, even at a known address
    EXPECT_NE(A().SubjectId, fixture::SubjectBedrijf);
    EXPECT_EQ(Produkten(A().SubjectId), QList<int>({22})); // no remarks process with events
    // The outcome is read from BEDRIJF: an event is stored as a company row, and the returned id
    // is a BEDRIJFID.
    EXPECT_EQ(Int(QStringLiteral("SELECT PREF_ADRES FROM BEDRIJF WHERE BEDRIJFID = %1").arg(id)), 1);
    // The default appointment follows the fixed clock, 4 March at 9:30, with the day written
    // without a leading zero and the month with one. The text survives here because no remarks
    // process starts after it and clears it.
    EXPECT_EQ(Tekst(QStringLiteral("SELECT MELDING FROM SUBJECT WHERE SUBJECTID = %1").arg(A().SubjectId)),
              QStringLiteral("Afspraak op 4 03 2024 van 10:00 tot 12:00"));

    Nieuw();
    A().KiesSubject(asPersoon);
    VulBedrijf(QStringLiteral("Karel Appel"), QStringLiteral("Laan"), QStringLiteral("3"));
    A().chkArtikel35.Checked = true;
    Aanvrager(QStringLiteral("Karel"), QStringLiteral("Appel"));
    // For a person the returned id is a SUBPERSOONID and not a BEDRIJFID, so it has to be looked
    // up in the other table.
    const int sub = A().VerwerkAanvraag();
    const int s = A().SubjectId;
    // The whole trade name goes into the last name; it is not split into a first and a last name.
    EXPECT_EQ(
        Tekst(QStringLiteral("SELECT ACHTERNAAM FROM SUBPERSOON WHERE SUBPERSOONID = %1 AND SUBJECTNR = %2")
                  .arg(sub)
                  .arg(s)),
        QStringLiteral("Karel Appel"));
    EXPECT_EQ(Rij(QStringLiteral("SELECT SUBJECTTYPE, SUBJECTTYPENR, SUBJECTSOORT, SUBJECTSOORTNR FROM "
                                 "SUBJECT WHERE SUBJECTID = %1")
                      .arg(s)),
              QStringLiteral("Persoon|5|persoon|0"));
    EXPECT_EQ(Produkten(s), QList<int>({9}));
    // Art. 35 gives the applicant no roles.
    EXPECT_EQ(Count(QStringLiteral("ROLPERSOON"), QStringLiteral("SUBJECTNR = %1").arg(s)), 0);
    // The same person at the same address is found again.
    Nieuw();
    A().KiesSubject(asPersoon);
    VulBedrijf(QStringLiteral("Karel Appel"), QStringLiteral("Laan"), QStringLiteral("3"));
    A().chkOverigeVergunningen.Checked = true;
    // The first run was not rolled back, so its person can be found. An event at a known address
    // is made anew, but a person with the same name and address is reused.
    EXPECT_EQ(A().VerwerkAanvraag(), sub);
    EXPECT_EQ(A().SubjectId, s);
}

TEST_P(AanvraagVerwerkTest, ApplicantReusedPickedOrNew)
{
    // The number of persons before any run; the counts below are compared with it to see whether a
    // person was added.
    const int voor = Int(QStringLiteral("SELECT COUNT(*) FROM PERSOON"));
    Nieuw(fixture::SubjectBedrijf);
    Aanvrager(QStringLiteral("Jan"), QStringLiteral("Vries"));
    A().chkAanwezigheid.Checked = true;
    A().VerwerkAanvraag();
    // First and last name both match a person who is already there, so the count stays the same
    // and the roles go to person 1.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM PERSOON")), voor);
    EXPECT_EQ(Count(QStringLiteral("ROLPERSOON"), QStringLiteral("PERSOONNR = 1 AND PRODUKTTYPENR = 5")), 3);
    Db().RollbackRetaining();

    Exec(QStringLiteral("INSERT INTO PERSOON (PERSOONID, VOORNAAM, ACHTERNAAM) VALUES (60, 'Els', 'Smit')"));
    Nieuw(fixture::SubjectBedrijf);
    Aanvrager(QStringLiteral("Elsje"), QStringLiteral("Smit"));
    // Says that the applicant was picked from the existing persons. The typed first name differs
    // from the stored one, so a search by name would not find this row.
    A().GekopieerdVanPersoonID = 60;
    A().chkAanwezigheid.Checked = true;
    A().VerwerkAanvraag();
    // The one extra person is the row inserted above, not one made by the intake.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM PERSOON")), voor + 1);
    EXPECT_EQ(Count(QStringLiteral("ROLPERSOON"),
                    QStringLiteral("PERSOONNR = 60 AND SUBJECTNR = 1 AND PRODUKTTYPENR = 5")),
              3);
    Db().RollbackRetaining();

    // The rollback has also removed person 60, so one extra person below can only come from this
    // run.
    Nieuw(fixture::SubjectBedrijf);
    Aanvrager(QString(), QStringLiteral("Vries")); // another first name: a new person
    A().chkAanwezigheid.Checked = true;
    A().VerwerkAanvraag();
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM PERSOON")), voor + 1);
    // An empty first name is stored as NULL and not as an empty text.
    EXPECT_EQ(Count(QStringLiteral("PERSOON"), QStringLiteral("ACHTERNAAM = 'Vries' AND VOORNAAM IS NULL")),
              1);
}

TEST_P(AanvraagVerwerkTest, PoliceAuthorityAndLiquorStore)
{
    // A new company in the district of the police team gets its link.
    Nieuw();
    VulBedrijf(QStringLiteral("Nieuw"), QStringLiteral("Kade"), QStringLiteral("2"));
    // The region is matched without the leading word, and further on "haven" finds the region
    // Haven: case does not matter either.
    A().Wijk = QStringLiteral("POLITIETEAM Centrum");
    A().chkDH.Checked = true;
    const int id = A().VerwerkAanvraag();
    EXPECT_EQ(Int(QStringLiteral("SELECT INSTANTIENR FROM BEDRIJF_INST WHERE TYPEINST = 1 AND BEDRIJFNR = %1")
                      .arg(id)),
              fixture::Politieteam);
    EXPECT_EQ(Int(QStringLiteral("SELECT ONDERNEMINGSVORMNR FROM BEDRIJF WHERE BEDRIJFID = %1").arg(id)), 1);
    // A known company in another district has its link moved; a liquor store gets form 2.
    Exec(QStringLiteral("INSERT INTO INSTANTIE (INSTANTIEID, TYPEINST, REGIO) VALUES (40, 1, 'Haven')"));
    Nieuw();
    VulBedrijf(QStringLiteral("Café De Hoek"), QStringLiteral("Markt"), QStringLiteral("1"));
    A().Wijk = QStringLiteral("haven");
    A().cbxSubjectSoort.SelectText(QStringLiteral("slijterij"));
    A().chkAanwezigheid.Checked = true;
    A().VerwerkAanvraag();
    // Still a single link of this type: the old one was changed and no second one was added.
    EXPECT_EQ(Count(QStringLiteral("BEDRIJF_INST"), QStringLiteral("TYPEINST = 1 AND BEDRIJFNR = 1")), 1);
    EXPECT_EQ(
        Int(QStringLiteral("SELECT INSTANTIENR FROM BEDRIJF_INST WHERE TYPEINST = 1 AND BEDRIJFNR = 1")), 40);
    EXPECT_EQ(Int(QStringLiteral("SELECT ONDERNEMINGSVORMNR FROM BEDRIJF WHERE BEDRIJFID = 1")), 2);
    // An unknown district changes nothing; a found company of another kind keeps its form.
    Exec(QStringLiteral("UPDATE BEDRIJF SET ONDERNEMINGSVORMNR = 3 WHERE BEDRIJFID = 1"));
    Nieuw();
    VulBedrijf(QStringLiteral("Café De Hoek"), QStringLiteral("Markt"), QStringLiteral("1"));
    A().Wijk = QStringLiteral("Nergens");
    A().chkAanwezigheid.Checked = true;
    A().VerwerkAanvraag();
    // Authority 40 comes from the previous run, which is deliberately not rolled back. A district
    // without a match leaves that link in place.
    EXPECT_EQ(
        Int(QStringLiteral("SELECT INSTANTIENR FROM BEDRIJF_INST WHERE TYPEINST = 1 AND BEDRIJFNR = 1")), 40);
    EXPECT_EQ(Int(QStringLiteral("SELECT ONDERNEMINGSVORMNR FROM BEDRIJF WHERE BEDRIJFID = 1")), 3);
}

TEST_P(AanvraagVerwerkTest, TextsArriveExactlyAndAreCut)
{
    Nieuw();
    // The part before the x's is 22 characters long, which makes 92 in all; after the cut to 80
    // there are 58 x's left. Quotes, an ampersand, angle brackets and accents all fall within the
    // part that is kept.
    const QString naam = QStringLiteral("'t Café & <Bar> \"Zoë\" ") + QString(70, u'x');
    VulBedrijf(naam, QStringLiteral("Dam'laan"), QStringLiteral("4"));
    Aanvrager(QStringLiteral("Renée"), QStringLiteral("O'Brien-") + QString(60, u'y'));
    // The text has 15 characters and the column takes 14, so the quote becomes the last one.
    // Cutting after the quote was doubled for SQL would split the pair and break the statement.
    A().txtTelefoon.Text = QStringLiteral("0101234567890'9"); // a quote at the 14th character
    A().txtEmail.Text = QString(90, u'e');
    A().txtPostbus.Text = QStringLiteral("<12>");
    A().chkDH.Checked = true;
    const int id = A().VerwerkAanvraag();
    const int s = A().SubjectId;
    EXPECT_EQ(Tekst(QStringLiteral("SELECT NAAM FROM BEDRIJF WHERE BEDRIJFID = %1").arg(id)), naam.left(80));
    EXPECT_EQ(Tekst(QStringLiteral("SELECT NAAM FROM SUBJECT WHERE SUBJECTID = %1").arg(s)), naam.left(80));
    EXPECT_EQ(Tekst(QStringLiteral("SELECT STRAATNAAM FROM BEDRIJF WHERE BEDRIJFID = %1").arg(id)),
              QStringLiteral("Dam'laan"));
    // The subject has street and house number in one text, where the company row keeps them apart.
    EXPECT_EQ(Tekst(QStringLiteral("SELECT STRAAT FROM SUBJECT WHERE SUBJECTID = %1").arg(s)),
              QStringLiteral("Dam'laan 4"));
    EXPECT_EQ(Tekst(QStringLiteral("SELECT POSTBUSNUMMER FROM BEDRIJF WHERE BEDRIJFID = %1").arg(id)),
              QStringLiteral("<12>"));
    // The person made by this run has the highest id.
    const int persoon = Int(QStringLiteral("SELECT MAX(PERSOONID) FROM PERSOON"));
    EXPECT_EQ(Tekst(QStringLiteral("SELECT VOORNAAM FROM PERSOON WHERE PERSOONID = %1").arg(persoon)),
              QStringLiteral("Renée"));
    // "O'Brien-" takes 8 of the 50 characters, which leaves 42 y's.
    EXPECT_EQ(Tekst(QStringLiteral("SELECT ACHTERNAAM FROM PERSOON WHERE PERSOONID = %1").arg(persoon)),
              (QStringLiteral("O'Brien-") + QString(60, u'y')).left(50));
    EXPECT_EQ(Tekst(QStringLiteral("SELECT TELEFOONNUMMER FROM PERSOON WHERE PERSOONID = %1").arg(persoon)),
              QStringLiteral("0101234567890'"));
    EXPECT_EQ(Tekst(QStringLiteral("SELECT EMAILADRES FROM PERSOON WHERE PERSOONID = %1").arg(persoon)),
              QString(80, u'e'));
    // With no sex chosen the form of address names both. It takes 16 characters, the name 8 + 60,
    // so 84 in all and 80 after the cut. The name goes in at full length: cut to 50 first, the
    // text would be only 66 long.
    EXPECT_EQ(
        Tekst(QStringLiteral("SELECT AANVRAAGNAAM FROM BEDRIJF WHERE BEDRIJFID = %1").arg(id)),
        (QStringLiteral("de heer/mevrouw O'Brien-") + QString(60, u'y')).left(80)); // the column's width
}

TEST_P(AanvraagVerwerkTest, FrontOfficeModeCommitsNothing)
{
    Nieuw(-1, true);
    VulBedrijf(QStringLiteral("Loket"), QStringLiteral("Kade"), QStringLiteral("9"));
    // This mode expects the key from the caller and does not fetch one; InsertProces raises
    // without it.
    A().VmrkZaaksleutel = QStringLiteral("FO-2024-1");
    A().Briefhoofd = A().Briefaanhef = QStringLiteral("J. Contact");
    A().dtpAfspraak.Value = EncodeDateTime(2024, 3, 10, 11, 15, 0, 0);
    A().chkDH.Checked = A().chkArtikel35.Checked = true;
    const int id = A().VerwerkAanvraag();
    const int s = A().SubjectId;
    // Unlike an ordinary company intake, this mode starts no remarks process.
    EXPECT_EQ(Produkten(s), QList<int>({1, 9}));
    // Both cases carry the one key of the request, and initiator 2 instead of 1.
    EXPECT_EQ(Count(QStringLiteral("ZAAK"), QStringLiteral("SUBJECTNR = %1 AND ZAAKINITIATORNR = 2 AND "
                                                           "EXTERNEZAAKSLEUTEL = 'FO-2024-1'")
                                                .arg(s)),
              2);
    EXPECT_EQ(
        Count(QStringLiteral("SIGNAL"), QStringLiteral("CODE = 'aanvraag_via_fo' AND PROCESNR IN (SELECT "
                                                       "PROCESID FROM PROCES WHERE SUBJECTNR = %1)")
                                            .arg(s)),
        2);
    // Data entry skipped for the alcohol licence, not for Art. 35.
    EXPECT_EQ(
        Tekst(QStringLiteral("SELECT E.CODE FROM STATE S, EDGE E, PROCES P WHERE S.EDGENR = E.EDGEID AND "
                             "S.PROCESNR = P.PROCESID AND P.SUBJECTNR = %1 ORDER BY P.PROCESID")
                  .arg(s)),
        QStringLiteral("iadr1_1a-1b"));
    EXPECT_EQ(Count(QStringLiteral("STATE S, EDGE E"),
                    QStringLiteral("S.EDGENR = E.EDGEID AND S.ENTITY = %1 AND E.CODE = 'iaa35_0-1a'").arg(s)),
              1);
    {
        TQueryHandle q = Db().OpenQuery(QStringLiteral("SELECT AANVRAAGDATUM, STARTTERMIJN, EINDTERMIJN, "
                                                       "CONTACTPERSOON FROM PROCES WHERE SUBJECTNR = %1 AND "
                                                       "PRODUKTTYPENR = 1")
                                            .arg(s));
        // Application date and start of the term come from the chosen appointment and not from the
        // clock, which stands at 4 March.
        EXPECT_EQ(q->Value(0).toDateTime(), QDateTime(QDate(2024, 3, 10), QTime(11, 15)));
        EXPECT_EQ(q->Value(1).toDateTime(), QDateTime(QDate(2024, 3, 10), QTime(11, 15)));
        // From 10 March there are 21 days to the end of the month, 30 in April and 5 in May, 56
        // together.
        EXPECT_EQ(q->Value(2).toDateTime(), QDateTime(QDate(2024, 5, 5), QTime(11, 15))); // + 56 days
        EXPECT_EQ(q->Value(3).toString(), QStringLiteral("J. Contact"));
    }
    // The message stays because no remarks process clears it in this mode. The contact is the one
    // given by the caller, as no applicant name was filled in.
    EXPECT_EQ(Rij(QStringLiteral("SELECT MELDING, EIGENAAR, CONTACTPERSOON FROM SUBJECT WHERE SUBJECTID = %1")
                      .arg(s)),
              QStringLiteral("Zaak aangemeld door Front Office|Medewerker|J. Contact"));
    EXPECT_GT(id, 0);
    // Another workstation sees none of it.
    std::unique_ptr<TYolDatabase> ander = Connect(QStringLiteral("ander"));
    // A second connection sees only committed rows. The queries above did find them on the
    // intake's own connection, so the transaction is still open and its owner decides whether to
    // commit.
    EXPECT_EQ(
        ander->GetInteger(QStringLiteral("SELECT COUNT(*) FROM SUBJECT WHERE SUBJECTID = %1").arg(s), -1), 0);
    EXPECT_EQ(ander->GetInteger(
                  QStringLiteral("SELECT COUNT(*) FROM ZAAK WHERE EXTERNEZAAKSLEUTEL = 'FO-2024-1'"), -1),
              0);
}

TEST_P(AanvraagVerwerkTest, FrontOfficeChecks)
{
    // An incomplete request.
    Nieuw(-1, true);
    VulBedrijf(QString(), QStringLiteral("Kade"), QStringLiteral("9"));
    A().VmrkZaaksleutel = QStringLiteral("FO-1");
    A().chkDH.Checked = true;
    // In this mode nobody presses the button, so processing checks itself that the button would be
    // enabled; the empty name keeps it off.
    EXPECT_EQ(Raised([&] { A().VerwerkAanvraag(); }), QStringLiteral("Aanvraag incorrect: cmdOK staat uit."));
    // The three assertions.
    Nieuw(fixture::SubjectBedrijf, true);
    // InsertProces is called directly from here on, so that each check can fail on its own. This
    // one comes first because no key has been set yet.
    EXPECT_EQ(Raised([&] { A().InsertProces(5, QStringLiteral("iaau1_0-1a"), false, QString(), false); }),
              QStringLiteral("Geen VmrkZaaksleutel in InsertProces. (uAanvraag)"));
    A().VmrkZaaksleutel = QStringLiteral("FO-1");
    // With the third argument true the case is only looked up, and this subject has none for
    // product 5.
    EXPECT_EQ(Raised([&] { A().InsertProces(5, QStringLiteral("iaau1_0-1a"), true, QString(), false); }),
              QStringLiteral("Geen zaakid na InsertProces. (uAanvraag)"));
    // The running licence does have a case, but without an external key, which explains the empty
    // parentheses. A request may not update a case that belongs to another key.
    EXPECT_EQ(Raised([&] { A().InsertProces(1, QStringLiteral("iadr1_1a-1b"), false, QString(), false); }),
              QStringLiteral("VmrkZaaksleutel huidige zaak () komt niet overeen met FVmrkZaaksleutel (FO-1) "
                             "(uAanvraag)"));
    Db().RollbackRetaining();
    // With the request's key on the running case the update passes.
    Exec(QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = 'FO-1' WHERE ZAAKID = 1"));
    Nieuw(fixture::SubjectBedrijf, true);
    A().VmrkZaaksleutel = QStringLiteral("FO-1");
    A().InsertProces(1, QStringLiteral("iadr1_1a-1b"), false, QStringLiteral("aanvraag_via_fo"), false);
    // The update uses the running case: there is still one, and the signal is on the existing
    // process 1.
    EXPECT_EQ(Count(QStringLiteral("ZAAK"), QStringLiteral("SUBJECTNR = 1 AND PRODUKTTYPENR = 1")), 1);
    EXPECT_EQ(Count(QStringLiteral("SIGNAL"), QStringLiteral("PROCESNR = 1 AND CODE = 'aanvraag_via_fo'")),
              1);
}

TEST_P(AanvraagVerwerkTest, FrontOfficeChangeOfManagers)
{
    // GetF2Code must give the code of an edge for this change, so the edge is added before it is
    // asked for.
    Exec(QStringLiteral("INSERT INTO EDGE (EDGEID, CODE, PROCESTYPENR, STARTSTEPNR, ENDSTEPNR) VALUES (150, "
                        "'iaex2_1a-1b', 3, 1, 2)"));
    Nieuw(fixture::SubjectBedrijf, true);
    A().VmrkZaaksleutel = QStringLiteral("FO-W");
    const QString code = Data().GetF2Code(cpExploitatie, true, true);
    // The code is passed on to InsertProces below, so a different one would make the later checks
    // meaningless.
    ASSERT_EQ(code, QStringLiteral("iaex2_1a-1b"));
    A().InsertProces(cpExploitatie, code, false, QStringLiteral("aanvraag_via_fo"), true);
    // The last argument marks a change of managers, and that sets the reason on process 2, which
    // the subject already had.
    EXPECT_EQ(Tekst(QStringLiteral("SELECT REDENAANVRAAG FROM PROCES WHERE PROCESID = 2")),
              QStringLiteral("wijziging beheerdersbijlage"));
    // Read from the process again, since the run must have linked it to another case.
    const int zaak = Int(QStringLiteral("SELECT ZAAKNR FROM PROCES WHERE PROCESID = 2"));
    EXPECT_NE(zaak, fixture::ZaakAfgerond); // the finished case stays; a new one is made
    EXPECT_EQ(Tekst(QStringLiteral("SELECT EXTERNEZAAKSLEUTEL FROM ZAAK WHERE ZAAKID = %1").arg(zaak)),
              QStringLiteral("FO-W"));
    EXPECT_TRUE(Tekst(QStringLiteral("SELECT REGISTRATIENUMMER FROM ZAAK WHERE ZAAKID = %1").arg(zaak))
                    .startsWith(QStringLiteral("wb")));
}

} // namespace
