// Squit XO cases on both backends against the ReruRaz stand-in: a case taken over with its
// company, process and persons; the known case; the period run that stops at a refused
// statement and keeps the cases before it; a case reported and closed; the persons of a case
// matched, made and sent; texts with markup and an entity bomb.
#include "common/Exception.h"
#include "common/uYolUtil.h"
#include "tests/desk/couplings/SquitXOTestBase.h"

using namespace testsupport;

namespace {

// The same text stands literally in the case document that Zaak() builds and in several expected
// rows and messages. Change them together: CaseTextsThatAreRefused swaps this text out with
// replace(), which would silently change nothing if the document held another type.
const QString ZaakType = QStringLiteral("HOR-EXPL");

// A natural person of a case.
QString Natuurlijk(const QString& Tag, const QString& Velden)
{
    // Velden goes in as markup, unescaped, so the caller has to write &amp; and &lt; for text that
    // contains those signs. An unescaped sign would make the whole case document unparsable.
    return u'<' + Tag + u'>' + Velden + QStringLiteral("</") + Tag + u'>';
}

// The values are picked for their edges: escaped signs in the name and the street, an accent, a
// birth date at noon, and a house number addition that stands outside the address element. The
// expected person row in the first test depends on each of them, for instance "abis" from the
// letter a and the addition bis.
const QString Aanvraagster = Natuurlijk(
    QStringLiteral("natuurlijkPersoon"),
    QStringLiteral(
        "<bsn>111222333</bsn><sxoRol>DH-LG</sxoRol><sxoNr>9001</sxoNr>"
        "<geslachtsnaam>Bakker &amp; O'Neil</geslachtsnaam><roepnaam>Ann\u00e9</roepnaam>"
        "<voorletters>A.</voorletters><voorvoegsel>de</voorvoegsel>"
        "<geslachtsaanduiding>V</geslachtsaanduiding><geboortedatum>1980060112000000</geboortedatum>"
        "<telefoonnummer>0101234567</telefoonnummer><adres><straatnaam>Laan &lt;1&gt;</straatnaam>"
        "<huisnummer>3</huisnummer><huisletter>a</huisletter><postcode>1234XY</postcode>"
        "<plaatsnaam>Jovik</plaatsnaam></adres><huisnummertoevoeging>bis</huisnummertoevoeging>"));

// A case document: key, dossier key (empty: none), the applicant and the other persons.
QString Zaak(int Sleutel, const QString& Dossier, const QString& Aanvrager = Aanvraagster,
             const QString& Overigen = QString())
{
    // arg() fills both places of %1, so key 5001 also gives the identification SXO-5001. It runs
    // on the first piece only, before the dossier key and the persons are added, so a percent sign
    // in those is left as it is. An empty Dossier leaves the element out altogether, while "0"
    // writes it with a zero; the two are tested apart.
    return QStringLiteral("<antwoord><zaakDetail><zaak><sxoSleutel>%1</sxoSleutel>"
                          "<identificatie>SXO-%1</identificatie><startdatum>2024030110300000</startdatum>"
                          "<categorie><type>HOR-EXPL</type></categorie>")
               .arg(Sleutel) +
           (Dossier.isEmpty()
                ? QString()
                : QStringLiteral("<locatieDossierId>") + Dossier + QStringLiteral("</locatieDossierId>")) +
           QStringLiteral("<aanvrager>") + Aanvrager + QStringLiteral("</aanvrager><externeBetrokkenen>") +
           Overigen + QStringLiteral("</externeBetrokkenen></zaak></zaakDetail></antwoord>");
}

QString Dossier(int Sleutel, const QString& Naam)
{
    // Only the id passes through arg(); Naam is pasted in as markup and must come escaped. The
    // address is fixed, and the first test relies on it matching no company that is already there.
    return QStringLiteral("<antwoord><locatieDossier><id>%1</id><naam>").arg(Sleutel) + Naam +
           QStringLiteral("</naam><adres><straat>Kade</straat><huisnummer>9</huisnummer>"
                          "<postcode>9999ZZ</postcode><plaatsnaam>Jovik</plaatsnaam></adres></locatieDossier>"
                          "</antwoord>");
}

// A selection dialog that cancels and counts.
class Annuleer : public TSxoSelectieVenster {
public:
    TModalResult ToonBedrijven(const TSxoRijen&, int& Keuze) override
    {
        // The count is what tests look at: 1 means the user was asked, 0 that the company was
        // settled without a question. The choice of -1 and mrCancel both say that nothing was
        // picked, which leads to a new company.
        ++Getoond;
        Keuze = -1;
        return mrCancel;
    }
    int Getoond = 0;
};

// The period dialog as a user who confirms what is proposed (or the dates set here).
class Periode : public TSxoPeriodeVenster {
public:
    TModalResult VraagPeriode(TDateTime& Start, TDateTime& Eind) override
    {
        // The proposal is kept before Start and Eind are overwritten, since both arguments carry
        // the dates in and out. Stored later, it would hold the dates of the test and no longer
        // those proposed by the code.
        Voorgesteld = {Start, Eind};
        if (Zet) {
            Start = ZetStart;
            Eind = ZetEind;
        }
        return Antwoord;
    }
    QPair<TDateTime, TDateTime> Voorgesteld;
    // While this is false, the dialog confirms the proposed dates unchanged; ZetStart and ZetEind
    // count only when it is true.
    bool Zet = false;
    TDateTime ZetStart = 0, ZetEind = 0;
    // Set to mrCancel to play a user who backs out. The dates may then still have been changed, so
    // it is the result that has to stop the run.
    TModalResult Antwoord = mrOk;
};

// A waiting window that records what it was asked.
class Wacht : public TSquitXOWachtVenster {
public:
    // Opening, closing and message texts go into one list, so a test can check their order as well
    // as their presence: "show" has to be first and "close" last.
    void Show() override
    {
        FVisible = true;
        Log << QStringLiteral("show");
    }
    void SetMessage(const QString& Text) override { Log << Text; }
    void Close() override
    {
        FVisible = false;
        Log << QStringLiteral("close");
    }
    bool Visible() const override { return FVisible; }
    // Nothing empties the list during a test. After a second call it still holds the entries of
    // the first, so contains() alone does not tell which call wrote a text.
    QStringList Log;
    bool FVisible = false;
};

class SquitXOZaakTest : public SquitXOTestBase {
protected:
    void SetUp() override
    {
        // The base has to come first, because the database and the coupling used below are set up
        // there. A skip or a fatal failure in it only leaves that function, so without the check
        // that follows this set-up would go on with a backend that is not there.
        SquitXOTestBase::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The tests keep their own shared pointers to these three windows, so they can set the
        // answers beforehand and read the counts and the log afterwards.
        Sxo().SetSelectieVenster(FKeuze);
        Sxo().SetPeriodeVenster(FPeriode);
        Client().SetWachtVenster(FWacht);
        // Without this row a case of type HOR-EXPL is refused for want of a model. A new process
        // ends up on the second edge named here, which the first test checks. The ampersand and
        // the quotes in the description serve the escaping check in RequestByteForByteAndTheKey.
        Db().ExecuteSQLStatement(
            QStringLiteral("insert into zaaktype (zaaktypeid, edgecode, second_edge, zaaktype, beschrijving) "
                           "values (:id, 'edge_dh_aanvraag', 'edge_dh_beoordelen', :t, :b)"),
            {{QStringLiteral("id"), Db().GetAnyID(QStringLiteral("GEN_ZAAKTYPEID"))},
             {QStringLiteral("t"), ZaakType},
             {QStringLiteral("b"), QStringLiteral("Exploitatie & \"horeca\"")}});
        // Dossier 77 thus leads straight to the fixture's company. Tests that need an unlinked
        // company, or a missing dossier key, set the column back to null themselves.
        Db().ExecuteSQLStatement(
            QStringLiteral("update subject set sxolocdsleutel = '77' where subjectid = 1"));
        // Committed, so that a rollback in the code under test or in a test itself does not take
        // the case type and the link away.
        Db().CommitRetaining();
    }
    int Int(const QString& Sql) { return Db().GetInteger(Sql, -99); }
    QString Text(const QString& Sql) { return Db().GetText(Sql); }
    // Everything a case can leave behind.
    QStringList Alles()
    {
        // Ordered by key, so two snapshots are equal only if the same rows hold the same values in
        // the columns named. A change in another column, such as a telephone number, does not
        // show; the test that needs that compares whole rows.
        return Rows(
                   QStringLiteral("select subjectid, naam, sxolocdsleutel from subject order by subjectid")) +
               Rows(QStringLiteral("select bedrijfid, subjectnr from bedrijf order by bedrijfid")) +
               Rows(QStringLiteral("select procesid, subjectnr from proces order by procesid")) +
               Rows(QStringLiteral("select zaakid, sxozaaksleutel from zaak order by zaakid")) +
               Rows(QStringLiteral("select stateid, procesnr from state order by stateid")) +
               Rows(QStringLiteral("select persoonid, achternaam from persoon order by persoonid")) +
               Rows(QStringLiteral("select persoonnr, subjectnr, rolnr from rolpersoon order by persoonnr, "
                                   "subjectnr, rolnr"));
    }
    // A statement that the database refuses: inserting a person with this number.
    void WeigerPersoon(const QString& Sofinummer)
    {
        // Both branches end in an error with the text "geweigerd", which the period test looks
        // for. SQLite can raise it in the trigger body; PostgreSQL wants a trigger function. The
        // number is pasted into the SQL text, because a trigger definition takes no bound
        // parameters, so pass digits only.
        if (GetParam() == dbSQLite)
            Db().ExecuteSQLStatement(
                QStringLiteral("create trigger weiger_persoon before insert on persoon when new.sofinummer = "
                               "'%1' begin select raise(abort, 'geweigerd'); end")
                    .arg(Sofinummer));
        else {
            // The function must exist before the trigger that names it is created. It returns the
            // new row for other persons, because a before trigger that returns null would drop
            // their inserts without an error.
            Db().ExecuteSQLStatement(
                QStringLiteral(
                    "create function weiger_persoon() returns trigger language plpgsql as $$ begin if "
                    "new.sofinummer = '%1' then raise exception 'geweigerd'; end if; return new; end $$")
                    .arg(Sofinummer));
            Db().ExecuteSQLStatement(
                QStringLiteral("create trigger weiger_persoon before insert on persoon for "
                               "each row execute function weiger_persoon()"));
        }
        // A trigger belongs to the transaction on both databases. Left uncommitted, it would
        // vanish with the first rollback and the refusal with it.
        Db().CommitRetaining();
    }
    int TakeOver(int Sleutel)
    {
        QString deel, hoofd;
        // The last argument can hand in a case text, as the end of CaseTextsThatAreRefused does.
        // Here none is given, so the case is fetched from the peer with getZakenLijst and must
        // have been set with SetZaak first.
        return Sxo().UpdateSquitSubjectFromSquit(-1, Sleutel, deel, hoofd);
    }

    // Googletest makes a new fixture object for each test and backend, so the count, the proposed
    // period and the log start empty every time.
    std::shared_ptr<Annuleer> FKeuze = std::make_shared<Annuleer>();
    std::shared_ptr<Periode> FPeriode = std::make_shared<Periode>();
    std::shared_ptr<Wacht> FWacht = std::make_shared<Wacht>();
};

// Each test of this suite runs once for every backend in AllBackends(), which is why the SQL in
// the tests has to be understood by both databases.
INSTANTIATE_TEST_SUITE_P(Backends, SquitXOZaakTest, ::testing::ValuesIn(AllBackends()), BackendNamePrinter());

// The whole path for a case that is not known yet: fetch the case, look for its dossier, fetch the
// dossier, ask the user, then make the company, process, case and persons. It ends by taking over
// the same case again, which must leave the database as it was.
TEST_P(SquitXOZaakTest, UnknownDossierBecomesANewCompanyWithProcessCaseAndPersons)
{
    // The fixture's company is not linked, so it is offered.
    Db().ExecuteSQLStatement(QStringLiteral("update subject set sxolocdsleutel = null where subjectid = 1"));
    // Key 88 is linked to no company, so the search cannot end at the link and has to go on with
    // the address from the dossier.
    FPeer.SetZaak(5001, Zaak(5001, QStringLiteral("88")));
    FPeer.SetDossier(88, Dossier(88, QStringLiteral("Caf\u00e9 &amp; Co &lt;b&gt;")));
    const int subject = Sxo().UpdateSquitSubjectFromSquit(5001);
    Db().Rollback(); // the case was committed
    // Subject 1 is the fixture's company, so a higher number means a new one. The check is fatal
    // because the queries below are built with this number.
    ASSERT_GT(subject, 1);
    // The address matched nothing; the list of unlinked companies was shown and cancelled.
    EXPECT_EQ(FKeuze->Getoond, 1);
    // The dossier is fetched once: the same answer serves the search by address and the name and
    // link of the new company.
    EXPECT_EQ(FPeer.Roots(),
              QStringList({QStringLiteral("getZakenLijst"), QStringLiteral("getLocatieDossier")}));
    EXPECT_EQ(
        Rows(QStringLiteral("select naam, sxolocdsleutel from subject where subjectid = %1").arg(subject)),
        QStringList(QStringLiteral("Caf\u00e9 & Co <b>|88")));
    const int proces = Int(QStringLiteral("select procesid from proces where subjectnr = %1").arg(subject));
    // The case points to the process just made, keeps the Squit XO key for recognising it later,
    // and takes its registration number from the identification in the document.
    EXPECT_EQ(
        Rows(QStringLiteral("select procesnr, produkttypenr, sxozaaksleutel, zaaktype, registratienummer "
                            "from zaak where subjectnr = %1")
                 .arg(subject)),
        QStringList(QStringLiteral("%1|1|5001|HOR-EXPL|SXO-5001").arg(proces)));
    // The process stands on the second edge of the case type, so it runs.
    EXPECT_EQ(Rows(QStringLiteral("select edgenr from state where procesnr = %1").arg(proces)),
              QStringList(QString::number(fixture::EdgeBeoordelen)));
    // The applicant: a new person with her role, filled from the case, stored exactly.
    EXPECT_EQ(
        Rows(QStringLiteral("select p.naam, p.sofinummer, p.sxonr, p.achternaam, p.voornaam, p.voorletters, "
                            "p.tussenvoegsel, p.geslacht, p.telefoonnummer, p.straatnaam, p.straatnummer, "
                            "p.straatletter, p.postcode, p.plaats, r.rolnr, r.produkttypenr from persoon p, "
                            "rolpersoon r where r.persoonnr = p.persoonid and r.subjectnr = %1")
                 .arg(subject)),
        QStringList(
            QStringLiteral("roxitpersonnew|111222333|9001|Bakker & O'Neil|Ann\u00e9|A.|de|V|0101234567|"
                           "Laan <1>|3|abis|1234XY|Jovik|5|1")));
    // The case gives 1980060112000000, 1 June 1980 at 12:00, and 2 June at 00:00 is stored. A
    // morning hour stays on its own day: 1970051708000000 still matches 17 May in
    // PersonsMatchedInOrder. The value is read as a date, so the check does not depend on how a
    // backend writes dates as text.
    EXPECT_EQ(
        FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"),
                       QDateTimeToDateTime(Db().OpenQuery(QStringLiteral("select geboortedatum from persoon "
                                                                         "where sofinummer = '111222333'"))
                                               ->Value(0)
                                               .toDateTime())),
        QStringLiteral("1980-06-02 00:00")); // noon rounds to the next day
    // A female applicant: the same text as application name and contact person.
    EXPECT_EQ(Rows(QStringLiteral("select aanvraagnaam, contactpersoon from proces where procesid = %1")
                       .arg(proces)),
              QStringList(QStringLiteral("mevrouw de Bakker & O'Neil|mevrouw de Bakker & O'Neil")));
    // The applicant's name is kept in three places: process, subject and company. For a woman the
    // texts are equal; for a man they differ, see LegalPersonsAndTheApplicantsNames.
    EXPECT_EQ(Text(QStringLiteral("select contactpersoon from subject where subjectid = %1").arg(subject)),
              QStringLiteral("mevrouw de Bakker & O'Neil"));
    EXPECT_EQ(Text(QStringLiteral("select aanvraagnaam from bedrijf where subjectnr = %1").arg(subject)),
              QStringLiteral("mevrouw de Bakker & O'Neil"));
    // The window opens before the first message and closes after the last one, so the user sees it
    // for the whole take-over.
    EXPECT_EQ(FWacht->Log.first(), QStringLiteral("show"));
    EXPECT_TRUE(FWacht->Log.contains(QStringLiteral("Controle status zaak...")));
    EXPECT_TRUE(FWacht->Log.contains(QStringLiteral("Op zoek naar het subject.")));
    EXPECT_EQ(FWacht->Log.last(), QStringLiteral("close"));

    // The same case again adds nothing; with its process running the company is not fetched.
    const QStringList voor = Alles();
    EXPECT_EQ(Sxo().UpdateSquitSubjectFromSquit(5001), subject);
    EXPECT_EQ(Alles(), voor);
    // Two requests from the first take-over and one from this one. The case itself is asked for
    // again, but the dossier is not.
    EXPECT_EQ(FPeer.Roots().size(), 3);
    EXPECT_TRUE(FWacht->Log.contains(QStringLiteral("Bekende zaak.")));
}

TEST_P(SquitXOZaakTest, LinkedDossierAndDossierKeyZero)
{
    // Dossier 77 is the fixture's company: no question, no dossier fetched for the search.
    FPeer.SetZaak(5002, Zaak(5002, QStringLiteral("77")));
    EXPECT_EQ(TakeOver(5002), fixture::SubjectBedrijf);
    EXPECT_EQ(FKeuze->Getoond, 0);
    EXPECT_EQ(FPeer.Roots(), QStringList(QStringLiteral("getZakenLijst")));
    // The lookup by case key now finds the company, so a later take-over of 5002 would meet a
    // known case.
    EXPECT_EQ(FData->GetSubjectIDBySxoZaaknummer(5002), fixture::SubjectBedrijf);

    // Key 0 and no key: a company of its own without a dossier, without asking.
    for (const QString& sleutel : {QStringLiteral("0"), QString()}) {
        // Two different case keys, as the second round would otherwise meet the case of the first
        // and take the path for known cases.
        const int nr = sleutel.isEmpty() ? 5004 : 5003;
        FPeer.SetZaak(nr, Zaak(nr, sleutel));
        const int subject = TakeOver(nr);
        EXPECT_GT(subject, 1);
        // Both forms end as -1 in the database; the zero is not stored as such and the column does
        // not stay null. The company is so marked as having no dossier, which sets it apart from
        // one that is not linked yet.
        EXPECT_EQ(
            Text(QStringLiteral("select sxolocdsleutel from subject where subjectid = %1").arg(subject)),
            QStringLiteral("-1"));
        // With no dossier to take them from, business form, business type and legal form each get
        // the value 1.
        EXPECT_EQ(
            Rows(QStringLiteral("select ondernemingsvormnr, ondernemingstypenr, rechtsvormnr from bedrijf "
                                "where subjectnr = %1")
                     .arg(subject)),
            QStringList(QStringLiteral("1|1|1")));
        EXPECT_EQ(FData->GetSubjectIDBySxoZaaknummer(nr), subject);
    }
    // Checked after the loop, so these two lines cover the linked dossier and both cases without
    // one: no question was asked and no dossier was fetched in the whole test.
    EXPECT_EQ(FKeuze->Getoond, 0);
    EXPECT_FALSE(FPeer.Roots().contains(QStringLiteral("getLocatieDossier")));
}

// The counterpart of the repeat in the first test. There the process was running and the company
// was left alone; here it has ended, so the dossier is fetched again and the name follows it,
// while process, case and roles must stay as they are.
TEST_P(SquitXOZaakTest, KnownCaseWithoutRunningProcessRefreshesTheCompanyOnly)
{
    FPeer.SetZaak(5001, Zaak(5001, QStringLiteral("88")));
    FPeer.SetDossier(88, Dossier(88, QStringLiteral("Eerst")));
    const int subject = TakeOver(5001);
    // The process ends: it stands on its start edge again.
    Db().ExecuteSQLStatement(QStringLiteral("update state set edgenr = %1 where entity = %2")
                                 .arg(fixture::EdgeStart)
                                 .arg(subject));
    Db().CommitRetaining();
    // The peer now gives another name for the same dossier, so a refresh can be told from a
    // company that was left untouched.
    FPeer.SetDossier(88, Dossier(88, QStringLiteral("Later")));
    // Whole rows are compared here, not the few columns of Alles(), so a field overwritten in an
    // existing process, case or role shows as well.
    const QStringList processen = Rows(QStringLiteral("select * from proces order by procesid")) +
                                  Rows(QStringLiteral("select * from zaak order by zaakid")) +
                                  Rows(QStringLiteral("select * from rolpersoon order by persoonnr, rolnr"));
    EXPECT_EQ(TakeOver(5001), subject);
    EXPECT_EQ(Text(QStringLiteral("select naam from subject where subjectid = %1").arg(subject)),
              QStringLiteral("Later"));
    EXPECT_EQ(Rows(QStringLiteral("select * from proces order by procesid")) +
                  Rows(QStringLiteral("select * from zaak order by zaakid")) +
                  Rows(QStringLiteral("select * from rolpersoon order by persoonnr, rolnr")),
              processen);
}

TEST_P(SquitXOZaakTest, PeriodRunStopsAtARefusedStatementAndKeepsTheCasesBefore)
{
    // The refused number belongs to the extra person of case 6002 only. Case 6001 can therefore be
    // completed, and 6002 fails while its persons are being stored.
    WeigerPersoon(QStringLiteral("999999990"));
    const QString tweede =
        Natuurlijk(QStringLiteral("natuurlijkPersoon"),
                   QStringLiteral("<bsn>999999990</bsn><geslachtsnaam>Weiger</geslachtsnaam>"));
    // Key 0 gives each case a company of its own without a question or a dossier, so the number of
    // subjects shows how many cases were completed.
    FPeer.SetZaak(6001, Zaak(6001, QStringLiteral("0")));
    FPeer.SetZaak(6002, Zaak(6002, QStringLiteral("0"), Aanvraagster, tweede));
    FPeer.SetZaak(6003, Zaak(6003, QStringLiteral("0")));
    // This is the answer to the request for the period. The requests with a key still get the
    // documents set with SetZaak above. The first element has no key on purpose.
    FPeer.SetAnswer(
        QStringLiteral("getZakenLijst"),
        QStringLiteral("<antwoord><zakenLijst><zaak><omschrijving>zonder sleutel</omschrijving></zaak>"
                       "<zaak><sxoSleutel>6001</sxoSleutel></zaak><zaak><sxoSleutel>6002</sxoSleutel>"
                       "</zaak><zaak><sxoSleutel>6003</sxoSleutel></zaak></zakenLijst></antwoord>"));
    FPeriode->Zet = true;
    FPeriode->ZetStart = EncodeDate(2024, 2, 1);
    FPeriode->ZetEind = EncodeDate(2024, 3, 5);
    const int subjecten = Int(QStringLiteral("select count(*) from subject"));
    try {
        // The database error has to come out of the run. If it were swallowed there, the user
        // would not learn that the cases after it were not handled.
        Sxo().SynchroniseerSquit();
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("geweigerd")), -1) << e.what();
    }
    // Drops what was not committed, so the checks below see only what the run had made permanent.
    // Case 6001 is found afterwards because it was committed on its own, before 6002 began.
    Db().Rollback();
    // The period proposed: three days back to today; the one confirmed went out.
    EXPECT_EQ(FPeriode->Voorgesteld.first, EncodeDate(2024, 3, 2));
    EXPECT_EQ(FPeriode->Voorgesteld.second, EncodeDate(2024, 3, 5));
    // The first call is the request for the list: at most 100 cases, an empty key, and the dates
    // written as yyyymmdd without a time.
    EXPECT_EQ(
        FPeer.Calls().first().Message,
        QStringLiteral("<getZakenLijst><maximumAantal>100</maximumAantal><sxoSleutel/><zaaksoort/>"
                       "<startdatum>20240201</startdatum><einddatum>20240305</einddatum></getZakenLijst>"));
    // The element without a key was skipped; the first case stays, nothing of the second.
    EXPECT_GT(FData->GetSubjectIDBySxoZaaknummer(6001), 1);
    EXPECT_EQ(FData->GetProcesnrBySxoZaaknr(6002), -1);
    // One subject more than before: the company of 6001. That of 6002 was undone together with its
    // refused person.
    EXPECT_EQ(Int(QStringLiteral("select count(*) from subject")), subjecten + 1);
    // The single person left is the applicant of 6001. The condition also looks for the refused
    // person by name and by number, so a half-stored one would raise the count to 2.
    EXPECT_EQ(Int(QStringLiteral("select count(*) from persoon where achternaam = 'Weiger' or sofinummer in "
                                 "('999999990', '111222333')")),
              1);
    // The third was never asked for; the waiting window is closed.
    QStringList sleutels;
    // The parsed document is a temporary that lives until the end of the whole expression, so the
    // text is read from the node before the document is freed. Kept in a separate variable, the
    // node would point into freed memory.
    for (const auto& c : FPeer.Calls())
        if (c.Root == QLatin1String("getZakenLijst"))
            sleutels << YolNodeText(
                SelectFirstNode(ParseYolXml(c.Message).get(), QStringLiteral("//sxoSleutel")));
    // The first entry is the request for the period, with its empty key element; a null and an
    // empty QString compare equal in Qt. Key 6003 is missing because the run ended at 6002.
    EXPECT_EQ(sleutels, QStringList({QString(), QStringLiteral("6001"), QStringLiteral("6002")}));
    EXPECT_FALSE(FWacht->Visible());
    EXPECT_EQ(FWacht->Log.last(), QStringLiteral("close"));
}

TEST_P(SquitXOZaakTest, PeriodCancelledAsksNothing)
{
    FPeriode->Antwoord = mrCancel;
    // Cancelling is no error: the call simply returns. The log stays empty too, so the waiting
    // window may open only after the period has been confirmed.
    Sxo().SynchroniseerSquit();
    EXPECT_TRUE(FPeer.Calls().isEmpty());
    EXPECT_TRUE(FWacht->Log.isEmpty());
}

TEST_P(SquitXOZaakTest, CaseTextsThatAreRefused)
{
    const QStringList voor = Alles();
    // Fout is the start of the expected message, not the whole of it. The entity text is used
    // again after the loop by its place in the array, so it has to stay the second entry. The last
    // two entries use dossier 77, which is linked, so that they fail on the case type and not on
    // the company.
    struct Geval {
        const char* Naam;
        QString Antwoord;
        QString Fout;
    } gevallen[] = {
        {"no case", QStringLiteral("<antwoord><zakenLijst/></antwoord>"),
         QStringLiteral("Zaak ophalen faalt.")},
        {"entity bomb",
         QStringLiteral(
             "<!DOCTYPE a [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><antwoord><zaakDetail>"
             "<zaak><sxoSleutel>5009</sxoSleutel><identificatie>&b;</identificatie></zaak></zaakDetail>"
             "</antwoord>"),
         QStringLiteral("Zaak ophalen faalt.")},
        {"no case type", Zaak(5009, QStringLiteral("77")).replace(ZaakType, QString()),
         QStringLiteral("Geen zaaktype gevonden in zaak SXO.")},
        {"unknown case type", Zaak(5009, QStringLiteral("77")).replace(ZaakType, QStringLiteral("ONBEKEND")),
         QStringLiteral("Geen model gevonden bij extern zaaktype ONBEKEND")},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.Naam);
        FAsk->ClearMessages();
        // Each round replaces the answer for the same key. That works because the round before
        // left no case 5009 behind, which the comparison at the end of the loop checks.
        FPeer.SetZaak(5009, g.Antwoord);
        try {
            TakeOver(5009);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(g.Fout)) << e.Message().toStdString();
        }
        EXPECT_EQ(Alles(), voor);
    }
    // The case Squit XO does not return was a warning.
    FPeer.SetZaak(5009, QStringLiteral("<antwoord/>"));
    // The list of messages is emptied first, so the comparison below holds for this call alone and
    // shows exactly one warning.
    FAsk->ClearMessages();
    EXPECT_THROW(TakeOver(5009), Exception);
    EXPECT_EQ(FAsk->Messages(),
              QStringList(QStringLiteral("SquitXO retourneert geen zaak bij SxoSleutel 5009.")));

    // A case text handed in that does not parse (the manual screen's file) is refused at once.
    QString deel;
    QString bom = gevallen[1].Antwoord;
    EXPECT_THROW(Sxo().UpdateSquitSubjectFromSquit(-1, 5009, deel, bom), Exception);
    EXPECT_EQ(Alles(), voor);
}

// --- Our cases in Squit XO -------------------------------------------------------------

class SquitXOPutZaakTest : public SquitXOZaakTest {
protected:
    void SetUp() override
    {
        // The case type row, the link to dossier 77 and the windows come from here. The skip and
        // failure check is repeated because the return in the parent leaves only the parent's
        // SetUp.
        SquitXOZaakTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // PutZaak refuses a case without an external case type; RefusalsBeforeAndAfterSending
        // takes this value away again to show that.
        Db().ExecuteSQLStatement(QStringLiteral("update zaak set zaaktype = :t where zaakid = 1"),
                                 {{QStringLiteral("t"), ZaakType}});
        // Bound as parameters, so the quotes and signs reach the table unchanged. They have to
        // come out escaped in the request, which makes this name the escaping check for the
        // applicant.
        Db().ExecuteSQLStatement(QStringLiteral("update persoon set achternaam = :a, emailadres = :e where "
                                                "persoonid = 1"),
                                 {{QStringLiteral("a"), QStringLiteral("Vries & <Zn> \"\u00e9\"")},
                                  {QStringLiteral("e"), QStringLiteral("jan@vries.test")}});
        // Role 10 is the one a legal person gets when it comes in with a case. The row is made
        // with little more than its number and role, so the statement below fills in the name and
        // address that the request must show.
        FRechtspersoon = Sxo().CreatePersoon(QStringLiteral("87654321"), 1, 10, 0, 1);
        Db().ExecuteSQLStatement(
            QStringLiteral(
                "update persoon set isrechtspersoon = 1, achternaam = 'Hoek B.V.', telefoonnummer = "
                "'010', straatnaam = 'Markt', straatnummer = 1, postcode = '1234AB', plaats = 'Jovik' "
                "where persoonid = %1")
                .arg(FRechtspersoon));
        Db().CommitRetaining();
    }
    int FRechtspersoon = -1;
};

// A derived fixture is a suite of its own for googletest and needs its own instantiation. The
// tests written for SquitXOZaakTest are not run a second time with it.
INSTANTIATE_TEST_SUITE_P(Backends, SquitXOPutZaakTest, ::testing::ValuesIn(AllBackends()),
                         BackendNamePrinter());

TEST_P(SquitXOPutZaakTest, RequestByteForByteAndTheKey)
{
    FPeer.SetAnswer(QStringLiteral("putZaak"),
                    QStringLiteral("<antwoord><sxoSleutel>7001</sxoSleutel></antwoord>"));
    QString sleutel;
    // The result only says that the case was accepted; the key that Squit XO gave it comes back
    // through the second argument.
    EXPECT_TRUE(Sxo().PutZaak(fixture::ProcesLopend, sleutel));
    EXPECT_EQ(sleutel, QStringLiteral("7001"));
    ASSERT_EQ(FPeer.Calls().size(), 1);
    // The address of the applicant, written once in the request. An empty house letter still gets
    // its element, as do the other empty fields.
    const QString adres = QStringLiteral("<adres><straat>Dorpsstraat</straat><huisnummer>12</huisnummer>"
                                         "<huisletter></huisletter><postcode>1234CD</postcode>"
                                         "<plaatsnaam>Jovik</plaatsnaam></adres>");
    // The legal person has one address in the database, and it is sent twice, as the
    // correspondence address and as the visiting address.
    const QString rpAdres =
        QStringLiteral("<adres><straat>Markt</straat><huisnummer>1</huisnummer><huisletter>"
                       "</huisletter><postcode>1234AB</postcode><plaatsnaam>Jovik</plaatsnaam>"
                       "</adres>");
    // The whole text is compared, so the order of the elements and the empty ones count too. Dates
    // differ in form: the start date has eight digits, the birth date is followed by nine zeros,
    // 17 digits in all, while dates coming in have 16. Jan goes out as the applicant and Hoek B.V.
    // among the others involved.
    EXPECT_EQ(
        FPeer.Calls().first().Message,
        QStringLiteral("<putZaak><locatiedossierNr>77</locatiedossierNr><sleutelYOL>DH-2024-001</sleutelYOL>"
                       "<gebruikerNaam>medewerker</gebruikerNaam><zaakType>HOR-EXPL</zaakType>"
                       "<startdatum>20240305</startdatum><omschrijving>Exploitatie &amp; &quot;horeca&quot; "
                       "(in YOL ge\u00efnitieerd)</omschrijving><aanvrager><bsnummer>123456782</bsnummer>"
                       "<geboortedatum>19700517000000000</geboortedatum><achternaam>Vries &amp; &lt;Zn&gt; "
                       "&quot;\u00e9&quot;</achternaam><voorvoegselAchternaam>de</voorvoegselAchternaam>"
                       "<voorletters>J.</voorletters><roepnaam>Jan</roepnaam><geslachtsaanduiding>M"
                       "</geslachtsaanduiding><telefoonnummer></telefoonnummer><emailadres>jan@vries.test"
                       "</emailadres>") +
            adres +
            QStringLiteral(
                "</aanvrager><overigeBetrokkenen><betrokkene><rechtspersoon><correspondentieadres>") +
            rpAdres + QStringLiteral("</correspondentieadres><bezoekadres>") + rpAdres +
            QStringLiteral("</bezoekadres><statutaireNaam>Hoek B.V.</statutaireNaam><rechtsvorm></rechtsvorm>"
                           "<telefoonnummer>010</telefoonnummer><faxnummer></faxnummer><handelsnaam>Hoek B.V."
                           "</handelsnaam><handelsRegisternummer></handelsRegisternummer><zaakNaam>Hoek B.V."
                           "</zaakNaam></rechtspersoon></betrokkene></overigeBetrokkenen></putZaak>"));
    EXPECT_EQ(FWacht->Log.mid(0, 2),
              QStringList({QStringLiteral("show"), QStringLiteral("Nieuwe zaak aan Squit XO doorgeven...")}));
    EXPECT_FALSE(FWacht->Visible());
}

TEST_P(SquitXOPutZaakTest, RefusalsBeforeAndAfterSending)
{
    QString sleutel;
    // No dossier key: nothing goes out.
    Db().ExecuteSQLStatement(QStringLiteral("update subject set sxolocdsleutel = null where subjectid = 1"));
    try {
        Sxo().PutZaak(fixture::ProcesLopend, sleutel);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TmodSquitXOClientKoppeling.MaakZaak: geen locatiedossiernr?"));
    }
    EXPECT_TRUE(FPeer.Calls().isEmpty());
    // The window must be closed on the way out of an error as well; otherwise it would stay on the
    // user's screen after the message.
    EXPECT_FALSE(FWacht->Visible());
    // The key is put back first, so that the next refusal can only come from the missing case
    // type.
    Db().ExecuteSQLStatement(QStringLiteral("update subject set sxolocdsleutel = '77' where subjectid = 1"));
    Db().ExecuteSQLStatement(QStringLiteral("update zaak set zaaktype = null where zaakid = 1"));
    EXPECT_THROW(Sxo().PutZaak(fixture::ProcesLopend, sleutel), Exception);
    EXPECT_TRUE(FPeer.Calls().isEmpty());
    Db().ExecuteSQLStatement(QStringLiteral("update zaak set zaaktype = :t where zaakid = 1"),
                             {{QStringLiteral("t"), ZaakType}});

    // An answer that does not parse.
    FPeer.SetAnswer(QStringLiteral("putZaak"), QStringLiteral("<antwoord><sxoSleutel>7"));
    try {
        Sxo().PutZaak(fixture::ProcesLopend, sleutel);
        ADD_FAILURE();
    } catch (const Exception& e) {
        // Only the start is compared: the answer as received and the heading of the error. What
        // follows is the parser's own message, whose wording can differ between library versions.
        EXPECT_TRUE(
            e.Message().startsWith(QStringLiteral("Kan antwoord op PutZaak niet verwerken. Antwoord:\r\n"
                                                  "<antwoord><sxoSleutel>7\r\nFoutmelding:\r\n")))
            << e.Message().toStdString();
    }
    EXPECT_FALSE(FWacht->Visible());

    // Closing: without a key it raises before sending; with one the status goes out.
    try {
        Sxo().SluitZaak(fixture::ProcesLopend);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Zaaksleutel niet gevonden bij proces!"));
    }
    // The one call is the putZaak whose answer could not be read. Closing without a key thus added
    // none.
    EXPECT_EQ(FPeer.Calls().size(), 1);
    // The key is set by hand, because the PutZaak above failed on its answer and gave none to
    // store.
    Db().ExecuteSQLStatement(QStringLiteral("update zaak set sxozaaksleutel = '7001' where zaakid = 1"));
    EXPECT_TRUE(Sxo().SluitZaak(fixture::ProcesLopend));
    EXPECT_EQ(FPeer.Calls().last().Message,
              QStringLiteral(
                  "<wijzigStatus><sxoSleutel>7001</sxoSleutel><status>gesloten</status></wijzigStatus>"));
    EXPECT_TRUE(FWacht->Log.contains(QStringLiteral("Afsluiten zaak...")));
    EXPECT_FALSE(FWacht->Visible());
}

// --- The persons of a case ---------------------------------------------------------------

TEST_P(SquitXOZaakTest, RoleCodes)
{
    // The code is compared exactly: small letters or a leading space give 0, the same as an
    // unknown or empty code. DH-OD and DH-ODLG share role 3, so a role number does not always lead
    // back to one code.
    const QList<QPair<QString, int>> rollen = {{QStringLiteral("DH-LG"), 5},   {QStringLiteral("DH-BS"), 7},
                                               {QStringLiteral("DH-BSLG"), 4}, {QStringLiteral("DH-OD"), 3},
                                               {QStringLiteral("DH-ODLG"), 3}, {QStringLiteral("dh-lg"), 0},
                                               {QStringLiteral(" DH-LG"), 0},  {QString(), 0},
                                               {QStringLiteral("DH-XX"), 0}};
    // The code is printed with a failure, since the role number alone would not say which entry
    // was wrong.
    for (const auto& [code, rol] : rollen)
        EXPECT_EQ(TmodSquitXOClientKoppeling::GetRolNrFromSxoRol(code), rol) << code.toStdString();
}

TEST_P(SquitXOZaakTest, PersonsMatchedInOrder)
{
    // A person known by Squit XO number, and a namesake of Jan de Vries born on another day.
    const int bekend = Sxo().CreatePersoon(QString(), 1, 2, 4242, 3);
    // The birth date is bound as a value and not written in the SQL text, so the match by name and
    // date is also tried against a date stored in that way.
    Db().ExecuteSQLStatement(QStringLiteral("update persoon set achternaam = 'Vries', tussenvoegsel = 'de', "
                                            "geboortedatum = :g where persoonid = %1")
                                 .arg(bekend),
                             {{QStringLiteral("g"), DateTimeToQDateTime(EncodeDate(1960, 1, 1))}});
    const int personen = Int(QStringLiteral("select max(persoonid) from persoon"));
    // The order of the entries matters. The first carries the BSN of person 1 and the number 4242
    // of the other, so it shows that the BSN goes first. The second entry without a birth date
    // meets the person made by the one before it, with the same name, and still has to lead to a
    // new one.
    struct Geval {
        const char* Naam;
        QString Velden;
        int Persoon; // 0: a new one
    } gevallen[] = {
        // Every match overwrites the person's data from the case, so these carry their own.
        {"by BSN",
         QStringLiteral(
             "<bsn>123456782</bsn><sxoNr>4242</sxoNr><sxoRol>DH-BS</sxoRol><geslachtsnaam>Vries"
             "</geslachtsnaam><voorvoegsel>de</voorvoegsel><geboortedatum>1970051700000000</geboortedatum>"),
         1},
        {"by Squit XO number",
         QStringLiteral(
             "<sxoNr>4242</sxoNr><sxoRol>DH-BS</sxoRol><geslachtsnaam>Vries</geslachtsnaam><voorvoegsel>"
             "de</voorvoegsel><geboortedatum>1960010100000000</geboortedatum>"),
         bekend},
        {"by name and birth date",
         QStringLiteral(
             "<sxoRol>DH-BS</sxoRol><geslachtsnaam>Vries</geslachtsnaam><voorvoegsel>de</voorvoegsel>"
             "<geboortedatum>1970051708000000</geboortedatum>"),
         1},
        {"by name and a birth date stored bound",
         QStringLiteral(
             "<sxoRol>DH-BS</sxoRol><geslachtsnaam>Vries</geslachtsnaam><voorvoegsel>de</voorvoegsel>"
             "<geboortedatum>1960010100000000</geboortedatum>"),
         bekend},
        {"name without birth date",
         QStringLiteral(
             "<sxoRol>DH-BS</sxoRol><geslachtsnaam>Vries</geslachtsnaam><voorvoegsel>de</voorvoegsel>"),
         0},
        // Both without a birth date: a name alone is no proof that they are one person.
        {"a namesake without birth date",
         QStringLiteral(
             "<sxoRol>DH-BS</sxoRol><geslachtsnaam>Vries</geslachtsnaam><voorvoegsel>de</voorvoegsel>"),
         0},
        {"name with another prefix",
         QStringLiteral("<sxoRol>DH-BS</sxoRol><geslachtsnaam>Vries</geslachtsnaam>"
                        "<geboortedatum>1970051700000000</geboortedatum>"),
         0},
    };
    int nieuw = personen;
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.Naam);
        // The document pointer owns the tree and has to live until VerwerkPersonen is done with
        // it. The person stands among the others involved and not as the applicant, which is why
        // the applicant's names are empty after the loop.
        const TXmlDocPtr doc =
            ParseYolXml(QStringLiteral("<zaak><externeBetrokkenen><natuurlijkPersoon>") + g.Velden +
                        QStringLiteral("</natuurlijkPersoon></externeBetrokkenen></zaak>"));
        // For a new person the next number is expected. If the highest was 12, the three entries
        // marked 0 give 13, 14 and 15, and the matches in between leave the count alone.
        const int verwacht = g.Persoon ? g.Persoon : nieuw + 1;
        const QString rollen =
            QStringLiteral("select count(*) from rolpersoon where persoonnr = %1 and subjectnr = "
                           "1 and rolnr = 7 and produkttypenr = 1")
                .arg(verwacht);
        // Taken before the call, because a natural person gets another role row each time, even
        // one who has the role already: person 1 is matched twice and gains two. A known legal
        // person gets none, as the next test shows.
        const int rollenVoor = Int(rollen);
        Sxo().VerwerkPersonen(doc.get(), fixture::ProcesLopend, 1, 1);
        if (!g.Persoon)
            ++nieuw;
        // One check for both outcomes: after a match the highest number is unchanged, after a new
        // person it is one higher.
        EXPECT_EQ(Int(QStringLiteral("select max(persoonid) from persoon")), nieuw);
        EXPECT_EQ(Int(rollen), rollenVoor + 1);
        if (!g.Persoon) {
            EXPECT_EQ(
                Rows(QStringLiteral("select naam, sxonr from persoon where persoonid = %1").arg(verwacht)),
                QStringList(QStringLiteral("roxitpersonnew|<null>")));
        }
    }
    // Without an applicant the names are emptied.
    EXPECT_EQ(Rows(QStringLiteral("select aanvraagnaam, contactpersoon from proces where procesid = 1")),
              QStringList(QStringLiteral("<null>|<null>")));

    // Two persons with one BSN: no valid person.
    Db().ExecuteSQLStatement(
        QStringLiteral("update persoon set sofinummer = '123456782' where persoonid = %1").arg(bekend));
    const TXmlDocPtr doc =
        ParseYolXml(QStringLiteral("<zaak><aanvrager><natuurlijkPersoon><bsn>123456782</bsn>"
                                   "</natuurlijkPersoon></aanvrager></zaak>"));
    try {
        Sxo().VerwerkPersonen(doc.get(), fixture::ProcesLopend, 1, 1);
        ADD_FAILURE();
    } catch (const Exception& e) {
        // The -2 means that more than one person fits. The code raises instead of taking the
        // first, as the case would then overwrite the data of a person who may be someone else.
        EXPECT_EQ(e.Message(), QStringLiteral("Geen geldig persoonid gevonden: -2"));
    }
}

TEST_P(SquitXOZaakTest, LegalPersonsAndTheApplicantsNames)
{
    // %1 is the trade register number and %2 the case name. The correspondence address is empty,
    // so the address stored has to come from the visiting address.
    const QString rp = QStringLiteral(
        "<rechtspersoon><handelsRegisternummer>%1</handelsRegisternummer><zaakNaam>%2</zaakNaam>"
        "<statutaireNaam>Statutair</statutaireNaam><statutaireZetel>Rotterdam</statutaireZetel>"
        "<datumAanvang>2001020300000000</datumAanvang><telefoonnummer>010</telefoonnummer><faxnummer>011"
        "</faxnummer><correspondentieadres/><bezoekadres><straatnaam>Kade</straatnaam><huisnummer>4</"
        "huisnummer>"
        "<huisletter>b</huisletter><postcode>3000AA</postcode><plaatsnaam>Rotterdam</plaatsnaam></"
        "bezoekadres>"
        "<huisnummertoevoeging>2</huisnummertoevoeging></rechtspersoon>");
    const QString man = Natuurlijk(QStringLiteral("natuurlijkPersoon"),
                                   QStringLiteral("<bsn>123456782</bsn><geslachtsnaam>Vries</geslachtsnaam>"
                                                  "<voorvoegsel>de</voorvoegsel><geslachtsaanduiding>M"
                                                  "</geslachtsaanduiding>"));
    // Every call works on the fixture's running process and subject 1, so the names checked below
    // are those of rows that were there already. The parameter hides the function Zaak() inside
    // the lambda.
    const auto verwerk = [&](const QString& Zaak) {
        const TXmlDocPtr doc = ParseYolXml(Zaak);
        Sxo().VerwerkPersonen(doc.get(), fixture::ProcesLopend, 1, 1);
    };
    verwerk(QStringLiteral("<zaak><aanvrager>") + man + QStringLiteral("</aanvrager><externeBetrokkenen>") +
            rp.arg(QStringLiteral("55554444"), QString()) + QStringLiteral("</externeBetrokkenen></zaak>"));
    // A male applicant: the letter-head form as application name, the salutation as contact.
    EXPECT_EQ(Rows(QStringLiteral("select aanvraagnaam, contactpersoon from proces where procesid = 1")),
              QStringList(QStringLiteral("de heer de Vries|de heer de Vries")));
    // Without the article "de" here, unlike in the process: the subject and the company get the
    // salutation form, the process the form for a letter head.
    EXPECT_EQ(Text(QStringLiteral("select contactpersoon from subject where subjectid = 1")),
              QStringLiteral("heer de Vries"));
    EXPECT_EQ(Text(QStringLiteral("select aanvraagnaam from bedrijf where subjectnr = 1")),
              QStringLiteral("heer de Vries"));
    // The new legal person: role 10, its name from the statutory name, the visiting address.
    const int rechts = Int(QStringLiteral("select persoonid from persoon where sofinummer = '55554444'"));
    // Some values land in a column with another name: the statutory seat in geboorteplaats, the
    // register number in sofinummer. The letter b and the addition 2 are joined to b2, as for a
    // natural person.
    EXPECT_EQ(Rows(QStringLiteral(
                       "select naam, achternaam, isrechtspersoon, geboorteplaats, telefoonnummer, "
                       "faxnummer, straatnaam, straatnummer, straatletter, postcode, plaats from persoon "
                       "where persoonid = %1")
                       .arg(rechts)),
              QStringList(
                  QStringLiteral("roxitpersonnew|Statutair|1|Rotterdam|010|011|Kade|4|b2|3000AA|Rotterdam")));
    EXPECT_EQ(Rows(QStringLiteral("select rolnr from rolpersoon where persoonnr = %1").arg(rechts)),
              QStringList(QStringLiteral("10")));
    // Known again: no new role, the case's name now.
    verwerk(QStringLiteral("<zaak><externeBetrokkenen>") +
            rp.arg(QStringLiteral("55554444"), QStringLiteral("Zaaknaam")) +
            QStringLiteral("</externeBetrokkenen></zaak>"));
    // The person is found again by the register number, so neither the person nor the role is
    // doubled. Only the data follow the case, and the case name now goes before the statutory
    // name.
    EXPECT_EQ(Int(QStringLiteral("select count(*) from rolpersoon where persoonnr = %1").arg(rechts)), 1);
    EXPECT_EQ(Text(QStringLiteral("select achternaam from persoon where persoonid = %1").arg(rechts)),
              QStringLiteral("Zaaknaam"));
    // Two with the number.
    Sxo().CreatePersoon(QStringLiteral("55554444"), 1, 10, 0, 1);
    // A second person with the same number makes the match ambiguous, which gives -2 as it does
    // for a BSN. The message adds the register number, so the user can find the two.
    try {
        verwerk(QStringLiteral("<zaak><externeBetrokkenen>") + rp.arg(QStringLiteral("55554444"), QString()) +
                QStringLiteral("</externeBetrokkenen></zaak>"));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Geen geldig persoonid gevonden voor kvk 55554444: -2"));
    }
}

TEST_P(SquitXOZaakTest, PersonElementsSent)
{
    // The same elements make up the applicant in putZaak. The birth date is 17 May 1970 followed
    // by nine zeros.
    EXPECT_EQ(
        Sxo().MakePersoonXML(fixture::Persoon),
        QStringLiteral("<bsnummer>123456782</bsnummer><geboortedatum>19700517000000000</geboortedatum>"
                       "<achternaam>Vries</achternaam><voorvoegselAchternaam>de</voorvoegselAchternaam>"
                       "<voorletters>J.</voorletters><roepnaam>Jan</roepnaam><geslachtsaanduiding>M"
                       "</geslachtsaanduiding><telefoonnummer></telefoonnummer><emailadres></emailadres>"
                       "<adres><straat>Dorpsstraat</straat><huisnummer>12</huisnummer><huisletter>"
                       "</huisletter><postcode>1234CD</postcode><plaatsnaam>Jovik</plaatsnaam></adres>"));
    // No birth date and no house number: day 0 and 0.
    const int leeg = Sxo().CreatePersoon(QString(), 1, 0, 0, 1);
    // Day 0 of a TDateTime is 30 December 1899, so a missing birth date goes out as 18991230 and
    // nine zeros and not as an empty element. The house number is a number and becomes 0, while
    // the text fields stay empty.
    EXPECT_EQ(
        Sxo().MakePersoonXML(leeg),
        QStringLiteral("<bsnummer></bsnummer><geboortedatum>18991230000000000</geboortedatum><achternaam>"
                       "</achternaam><voorvoegselAchternaam></voorvoegselAchternaam><voorletters>"
                       "</voorletters><roepnaam></roepnaam><geslachtsaanduiding></geslachtsaanduiding>"
                       "<telefoonnummer></telefoonnummer><emailadres></emailadres><adres><straat></straat>"
                       "<huisnummer>0</huisnummer><huisletter></huisletter><postcode></postcode>"
                       "<plaatsnaam></plaatsnaam></adres>"));
}

} // namespace
