// The three front-office kinds (hospitality, events and other permits, change of managers)
// with their real steps: fixture messages re-run through the failed-requests screen's logic
// against the eDocs, case store and register stand-ins on 127.0.0.1, on both backends; the
// code tables; the edge cases; values with markup and quotes.
#include "QorEngine/model/uVarModelMethods.h"
#include "common/qordblib.h"
#include "desk/couplings/intake/uVmrkFoTabellen.h"
#include "desk/couplings/screens/uFailedFORequestsLogic.h"
#include "tests/desk/couplings/intake/FoRequestTestSupport.h"

#include <QSqlField>

using namespace testsupport;

// Builds XML request messages, hands them to the intake and compares the rows, extra information
// and shadow texts left in the database with literal expectations. A message takes one of two
// roads: Herverwerk parks it in the tables and re-runs it through TFailedFORequestsLogic, while
// Loop gives it straight to TVmrkFoRequest and reads the reasons from that object. SetUp fills the
// lookup tables and registers the kinds first; afterwards a test finds its subject by the
// message's key and goes on from there to company, information and shadow fields. The two
// FoSoortTabellen tests call the code tables without the fixture. EXPECT_TEKST compares as
// std::string, so a null QString equals an empty one.
#define EXPECT_TEKST(A, B) EXPECT_EQ(QString(A).toStdString(), QString(B).toStdString())

namespace {

// Straat is plain text and is escaped here; Extra is ready markup and goes in as it is. Both are
// filled in by one arg() call, so a percent sign in either is not taken for a placeholder. With
// the default street the address is Kade 9 a, the same one the tests pass to Bedrijf(), which is
// how a message meets an existing company.
QString Zaak(const QString& Extra = {}, const QString& Straat = QStringLiteral("Kade"))
{
    return QStringLiteral("<zaak><kvk>12345678</kvk><vestigingsNummer>000011112222</vestigingsNummer>"
                          "<straat>%1</straat><huisnummer>9</huisnummer><toevoeging>a</toevoeging>"
                          "<plaats>Jovik</plaats><postcode>1234 ab</postcode>%2</zaak>"
                          "<onderneming><naam>Caf\u00e9 &amp; Co</naam><contactpersoon>J. Contact"
                          "</contactpersoon><telefoonNummer>010-1234567</telefoonNummer>"
                          "<email>info@cafe.nl</email><straat>Postweg</straat><huisnummer>1</huisnummer>"
                          "<plaats>Jovik</plaats><postcode>4321 ZX</postcode></onderneming>")
        .arg(XMLEscape(Straat), Extra);
}

// One fee line with a whole amount. The fee is stored in hundredths: the default 100 is expected
// back as 10000 in LEGES.WAARDE, and 25 as 2500. Neither argument is escaped, so pass plain codes
// and numbers.
QString Kosten(const QString& Post, const QString& Bedrag = QStringLiteral("100"))
{
    return QStringLiteral("<kostCalculatie><kostRegel><kostenPost>%1</kostenPost><bedrag>%2</bedrag>"
                          "</kostRegel></kostCalculatie>")
        .arg(Post, Bedrag);
}

// The opening hours are AVOND and the terrace hours DAG, so a mix-up of the two tables shows. The
// three questions that follow the alcohol answer are true, false and true, a pattern the full
// hospitality test looks for in its activity items.
const char* const Exploitatie =
    "<exploitatie><categorie>CAT_4_PLUS</categorie><moduleetenendrinken>"
    "<verstrekkingEtenswaren>true</verstrekkingEtenswaren><verstrekkingAlcoholvrij>true"
    "</verstrekkingAlcoholvrij><verstrekkingAlcohol>true</verstrekkingAlcohol>"
    "<frequentBezoekMinderjarigen>true</frequentBezoekMinderjarigen><kantineBiosOfCamping>false"
    "</kantineBiosOfCamping><verkoopVooralSnacks>true</verkoopVooralSnacks></moduleetenendrinken>"
    "<moduleontspanningenamusement><muziek>true</muziek><zalen>false</zalen><automaten>true</automaten>"
    "</moduleontspanningenamusement><openingstijden><openingstijden>AVOND</openingstijden>"
    "<openingstijdenTerras>DAG</openingstijdenTerras></openingstijden></exploitatie>";

// A hospitality request with every element.
QString VolledigeHoreca(const QString& Sleutel, const QString& Escort = QStringLiteral("06-1"))
{
    // The arg() call belongs to the last long literal alone, so %1 is the first escort number and
    // the second stays 06-2. Some values differ in form on purpose of the checks: areas come as
    // 80,25 and as 12.5, a yes comes as true and as 1, and the supplier's name and street have
    // spaces round them that the stored row must not have.
    return FoBericht(
        QStringLiteral("horecaAanvraagRequest"), Sleutel,
        Zaak(QStringLiteral("<rechtsvorm>BESLOTENVENNOOTSCHAP</rechtsvorm><naam>Caf\u00e9 &amp; Co</naam>")) +
            QStringLiteral("<redenaanvraag>NIEUWE_VESTIGING</redenaanvraag>") +
            QString::fromUtf8(Exploitatie) +
            QStringLiteral(
                "<drankenhoreca><bedrijfstype>COMMERCIEEL</bedrijfstype><redenaanvraag>VERNIEUWING"
                "</redenaanvraag></drankenhoreca>"
                "<aanwezigheid><alcoholMaaltijd>true</alcoholMaaltijd><aparteRuimteAlcoholMaaltijd>false"
                "</aparteRuimteAlcoholMaaltijd><dartborden>false</dartborden><andereactiviteiten>Biljart"
                "</andereactiviteiten><aantalkansspelautomaten>2</aantalkansspelautomaten><leverancier>"
                "<exploitatienummer>EX-1</exploitatienummer><naam> Automaat BV </naam><postcode>1000AA"
                "</postcode><email>a@b.nl</email><straat> Spelweg </straat><huisnummer>3</huisnummer>"
                "<huisnummertoevoeging>b</huisnummertoevoeging><telefoonNummer>020-1</telefoonNummer>"
                "<plaats>Velmark</plaats></leverancier></aanwezigheid>"
                "<speelautomatenhal><aantalkansspelautomaten>5</aantalkansspelautomaten><aantalmeerspelers>1"
                "</aantalmeerspelers><totaalaantalspeelautomaten>6</totaalaantalspeelautomaten>"
                "</speelautomatenhal><voorlopig><exploitatienummer>V-77</exploitatienummer></voorlopig>"
                "<seksbedrijf><biedtProstitutie>true</biedtProstitutie><biedtEscort>1</biedtEscort>"
                "<biedtHandelingen>false</biedtHandelingen><telefoonNummer>%1</telefoonNummer>"
                "<telefoonNummer>06-2</telefoonNummer><werkruimte><ligging>boven</ligging>"
                "<aantalkamers>3</aantalkamers></werkruimte></seksbedrijf>"
                "<inrichtingsgegevens><ligging>begane grond</ligging><oppervlakte>80,25</oppervlakte>"
                "</inrichtingsgegevens><inrichtingsgegevens><ligging>kelder</ligging><oppervlakte>12.5"
                "</oppervlakte></inrichtingsgegevens>"
                "<terrasgegevens><ligging>voor</ligging><oppervlakte>12,5</oppervlakte><afmeting>5x2,5"
                "</afmeting><locatie>OPENBARE_WEG</locatie></terrasgegevens>"
                "<medewerker><bsn>111222333</bsn><soort>MEDEWERKER</soort></medewerker>")
                .arg(XMLEscape(Escort)) +
            Kosten(QStringLiteral("EXPL_NIEUW")));
}

// Fixture for the tests that need a database. The helpers after Herverwerk only read: SubjectVan
// turns a request's key into a subject, and BedrijfVan, Info, Schaduw and Tijden start from that
// subject or its company. The test framework makes a new object for each test, so the fields start
// afresh every time.
class FoSoortenTest : public FoRequestTest {
protected:
    void SetUp() override
    {
        // The base class goes first, because Db() is used from here on.
        FoRequestTest::SetUp();
        // A skip or a fatal failure in the base SetUp ends that function but not this one, so it
        // has to be tested here before the database is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Keep the old value before it is overwritten. qgetenv gives a null array when the
        // variable is not set, and TearDown uses that to tell unset from empty.
        FOudData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", FAppData.path().toLocal8Bit());
        // The numbers follow the order of the list: 1 for categorie 4+, 2 for categorie 1 and 3
        // for seksbedrijf. Tests rely on the last one: the full hospitality test expects
        // seksbedrijf|3, and the re-run test puts the row back with number 3.
        int id = 1;
        for (const char* soort : {"categorie 4+", "categorie 1", "seksbedrijf"})
            Db().ExecuteSQLStatement(
                QStringLiteral("INSERT INTO SUBJECTSOORT (SUBJECTSOORTID, BESCHRIJVING) VALUES (:i, :b)"),
                {{QStringLiteral("i"), id++}, {QStringLiteral("b"), QString::fromLatin1(soort)}});
        // A district is found in two steps: the message's code gives a STADSDEELCODE in
        // FOSTADSDEEL, and that gives the name here. DG_CENTRUM leads to C and so to Centrum,
        // HAVEN to 1 and so to Haven. ONBEKEND has no row in FOSTADSDEEL; the tests expect the
        // name Onbekend for it.
        Db().ExecuteSQLStatement(
            QStringLiteral("INSERT INTO STADSDEEL (STADSDEELID, NAAM, CODE) VALUES (1, 'Centrum', 'C'), "
                           "(2, 'Haven', '1'), (3, 'Onbekend', '0')"));
        Db().ExecuteSQLStatement(QStringLiteral(
            "INSERT INTO FOSTADSDEEL (FOCODE, STADSDEELCODE) VALUES ('DG_CENTRUM', 'C'), ('HAVEN', '1')"));
        // The managers' appendix of the exploitation permit.
        int edge = 200;
        // The two rows get EDGEID 200 and 201. Chaining arg() is fine here because the number
        // filled in first holds no percent sign.
        for (const char* code : {"iaex2_0-1a", "iaex2_1a-1b"})
            Db().ExecuteSQLStatement(
                QStringLiteral("INSERT INTO EDGE (EDGEID, CODE, PROCESTYPENR, STARTSTEPNR, "
                               "ENDSTEPNR, DEADLINE, GROEP) VALUES (%1, '%2', 1, 1, 2, 14, 0)")
                    .arg(edge++)
                    .arg(QLatin1String(code)));
        SetSetting("front_office_koppeling", QStringLiteral("ja"));
        // Committed, so that a rollback by the code under test cannot take the set-up rows with
        // it.
        Db().CommitRetaining();
        // The counterpart is VerwijderTestFoSoorten in TearDown; keep the two in step, or the
        // registration of one test reaches into the next.
        TVmrkFoRequest::RegistreerSoorten();
    }
    // Undoes SetUp in reverse: first the registered kinds, then the data directory, and the base
    // class last.
    void TearDown() override
    {
        VerwijderTestFoSoorten();
        // A null array means the variable did not exist before the test. Putting back an empty
        // value instead would leave it set, which is another state.
        if (FOudData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", FOudData);
        FoRequestTest::TearDown();
    }
    // The message parked as a front-office row of FOBERICHT, then re-run by the screen's logic.
    TSoapBerichtUitkomst Herverwerk(const QString& Bericht, const QString& Sleutel)
    {
        // Counts up before use, so the first message of a test gets 101 and a second one in the
        // same test does not collide with it.
        const int bericht = ++FBerichtNr;
        Db().ExecuteSQLStatement(
            QStringLiteral("INSERT INTO FOBERICHT (FOBERICHTID, BERICHT) VALUES (:i, :b)"),
            {{QStringLiteral("i"), bericht}, {QStringLiteral("b"), Bericht}});
        // Parking needs a reason, so the message gets an invented one, eerder. Tests that look at
        // Redenen() after a failed re-run thereby also show that this old reason has been
        // replaced.
        TParkeerRedenen r;
        r.push_back(std::make_unique<TParkeerReden>(QStringLiteral("eerder"), cPrkException));
        EXPECT_TRUE(ParkeerAanvraag(Db(), Sleutel, {}, bericht, r, EncodeDateTime(2024, 3, 1, 8, 0, 0, 0)));
        // The parked message has to be committed before the re-run: a failing run rolls back its
        // own work, and the message must outlast that.
        Db().CommitRetaining();
        TmodInstance instance;
        // The parent is declared before the logic that is built on it, so it is also destroyed
        // after it.
        std::unique_ptr<TmodDataParent> parent(CreateDataModule<TmodDataParent>(nullptr, &Db()));
        TFailedFORequestsLogic logic(instance, *parent, Data());
        // The highest number is the row parked just above. When there is no row, -1 is passed on.
        const int id = Db().GetInteger(QStringLiteral("SELECT MAX(FOFOUTBERICHTID) FROM FOFOUTBERICHT"), -1);
        return logic.Verwerken(id);
    }
    // The reasons the last parking stored, one a line.
    QString Redenen()
    {
        // Reads the whole table without a filter on the message, so the answer belongs to one
        // request only as long as a single message is parked. After a run that succeeds it is
        // empty or holds what other messages left.
        QStringList r;
        TQueryHandle q =
            Db().OpenQuery(QStringLiteral("SELECT MELDING FROM FOFOUTREDEN ORDER BY FOFOUTREDENID"));
        for (q->First(); !q->Eof(); q->Next())
            r << q->Value(0).toString();
        return r.join(u'\n');
    }
    // One key can belong to several cases of the same request; the oldest, with the lowest ZAAKID,
    // decides. Gives -1 when the key has no case, which means that nothing was stored for the
    // message, so callers test for that before using the number.
    int SubjectVan(const QString& Sleutel)
    {
        return Db().GetInteger(
            QStringLiteral("SELECT SUBJECTNR FROM ZAAK WHERE EXTERNEZAAKSLEUTEL = :k ORDER BY ZAAKID"),
            {{QStringLiteral("k"), Sleutel}}, -1);
    }
    // Expects a subject to have one company, since the query sets no order. Gives -1 for a subject
    // without a company.
    int BedrijfVan(int Subject)
    {
        return Db().GetInteger(
            QStringLiteral("SELECT BEDRIJFID FROM BEDRIJF WHERE SUBJECTNR = %1").arg(Subject), -1);
    }
    // The extra information of a subject: "chapter|item" -> text ("" for a yes).
    QMap<QString, QString> Info(int Subject)
    {
        // An item answered with yes has no text, and value() also gives an empty text for a key
        // that is absent. So test a yes with contains(), and use value() for items that carry a
        // text. The keys are case sensitive and must be written as the chapter and item stand in
        // the database.
        QMap<QString, QString> m;
        TQueryHandle q = Db().OpenQuery(
            QStringLiteral(
                "SELECT C.CHAPTER, I.NAME, S.INFOTEXT FROM SUBJECTINFO S JOIN INFO I ON I.INFOID = "
                "S.INFONR JOIN INFOCHAPTER C ON C.INFOCHAPTERID = I.INFOCHAPTERNR WHERE S.SUBJECTNR = %1")
                .arg(Subject));
        for (q->First(); !q->Eof(); q->Next())
            m.insert(q->Value(0).toString() + u'|' + q->Value(1).toString(), q->Value(2).toString());
        return m;
    }
    // Turns a result into one text per row with the columns joined by a bar, so a whole row can be
    // compared with one literal: four columns become for instance 4|1|1|12345678. A null column
    // gives an empty piece. Without ORDER BY in the query the order of the rows is not fixed, so
    // add it when more than one row is expected.
    QStringList Rijen(const QString& Sql)
    {
        QStringList r;
        TQueryHandle q = Db().OpenQuery(Sql);
        for (q->First(); !q->Eof(); q->Next()) {
            QStringList velden;
            for (int i = 0; i < q->CurrentRecord()->count(); ++i)
                velden << FieldValueToString(q->Value(i));
            r << velden.join(u'|');
        }
        return r;
    }
    // Shadow fields are kept apart from the SUBJECT table's own columns and are asked for by name.
    // The events and the escort numbers keep a whole dataset as XML text in such a field.
    QString Schaduw(int Subject, const char* Veld)
    {
        return Data().GetShadowValue(QStringLiteral("SUBJECT"), QString::fromLatin1(Veld), Subject);
    }
    // The opening hours of a company: "day van-tot" a line.
    QStringList Tijden(int Bedrijf)
    {
        // A day reads as 6 07:00-02:00. The word tweede is added when a second period is filled
        // in, so a plain expectation also proves that there is none.
        QStringList r;
        TQueryHandle q = Db().OpenQuery(
            QStringLiteral(
                "SELECT DAG, VAN1, TOT1, VAN2 FROM BEDRIJFOPTIJDEN WHERE BEDRIJFNR = %1 ORDER BY DAG")
                .arg(Bedrijf));
        for (q->First(); !q->Eof(); q->Next()) {
            // These are copies of the fields, because FieldToHHNN takes a pointer and the copies
            // stay valid until the row has been written out.
            const QSqlField van = q->CurrentRecord()->field(1), tot = q->CurrentRecord()->field(2);
            r << QStringLiteral("%1 %2-%3%4")
                     .arg(q->Value(0).toInt())
                     .arg(FieldToHHNN(&van), FieldToHHNN(&tot),
                          q->Value(3).isNull() ? QString() : QStringLiteral(" tweede"));
        }
        return r;
    }

    // Removed with its contents when the fixture object is destroyed, so files written under
    // XDG_DATA_HOME do not outlive the test.
    QTemporaryDir FAppData;
    // Null when XDG_DATA_HOME was not set before the test.
    QByteArray FOudData;
    // The number of the last message stored by Herverwerk.
    int FBerichtNr = 100;
};

} // namespace

// Every TEST_P of the fixture runs once for each backend in AllBackends(), and the printer puts
// the backend in the test's name. The two table tests are plain TEST and run once.
INSTANTIATE_TEST_SUITE_P(Backends, FoSoortenTest, ::testing::ValuesIn(AllBackends()), BackendNamePrinter());

// --- Hospitality --------------------------------------------------------------------------------

TEST_P(FoSoortenTest, HospitalityWithEveryElement)
{
    const QString sleutel = QStringLiteral("HOR.2024.10");
    // Takes the long road over the parked row. A failed run prints the stored reasons through the
    // ASSERT below, which is the quickest way to see what the intake objected to.
    const TSoapBerichtUitkomst u = Herverwerk(VolledigeHoreca(sleutel), sleutel);
    ASSERT_TRUE(u.Verwerkt) << Redenen().toStdString();
    // A successful re-run also has to remove the parked message, or it would be offered again.
    EXPECT_EQ(Count(QStringLiteral("FOFOUTBERICHT")), 0);
    const int s = SubjectVan(sleutel);
    ASSERT_GE(s, 0);
    const int b = BedrijfVan(s);
    ASSERT_GE(b, 0);
    // The legal form BESLOTENVENNOOTSCHAP is stored as 4 and the business type COMMERCIEEL as 1,
    // the number HospitalityCodes also expects from OndernemingsvormVoorBedrijfstype.
    EXPECT_EQ(
        Rijen(QStringLiteral("SELECT RECHTSVORMNR, ONDERNEMINGSVORMNR, ONDERNEMINGSTYPENR, KVKNUMMER FROM "
                             "BEDRIJF WHERE BEDRIJFID = %1")
                  .arg(b)),
        QStringList{QStringLiteral("4|1|1|12345678")});
    // The sex establishment comes after the exploitation category.
    EXPECT_EQ(
        Rijen(QStringLiteral("SELECT SUBJECTSOORT, SUBJECTSOORTNR FROM SUBJECT WHERE SUBJECTID = %1").arg(s)),
        QStringList{QStringLiteral("seksbedrijf|3")});
    // Areas are stored in hundredths and a comma and a point are both read as the decimal sign:
    // 80,25 becomes 8025 and 12.5 becomes 1250. The third row is the work room of the sex
    // establishment. Its numbering starts again at 1, and its OPPERVLAKTE holds the number of
    // rooms, 3, without the factor of a hundred.
    EXPECT_EQ(
        Rijen(QStringLiteral("SELECT NUMMER, BESCHRIJVING, OPPERVLAKTE FROM LOKALITEIT WHERE BEDRIJFNR = "
                             "%1 ORDER BY LOKALITEITID")
                  .arg(b)),
        (QStringList{QStringLiteral("1|begane grond|8025"), QStringLiteral("2|kelder|1250"),
                     QStringLiteral("1|boven|3")}));
    // OPENBARE_WEG sets OPENBAAR and leaves EIGENTERREIN at 0. The area 12,5 becomes 1250, as with
    // the rooms, while the measurement stays the text that was sent.
    EXPECT_EQ(
        Rijen(QStringLiteral("SELECT NUMMER, OPPERVLAKTE, OPENBAAR, EIGENTERREIN, LIGGING, AFMETING FROM "
                             "TERRAS WHERE BEDRIJFNR = %1")
                  .arg(b)),
        QStringList{QStringLiteral("1|1250|1|0|voor|5x2,5")});
    // AVOND gives all seven days, counted from 1 for Sunday. Closing time is 01:00, but 02:00 on
    // Friday (6) and Saturday (7); an end before the start means the next morning.
    EXPECT_EQ(Tijden(b), (QStringList{"1 07:00-01:00", "2 07:00-01:00", "3 07:00-01:00", "4 07:00-01:00",
                                      "5 07:00-01:00", "6 07:00-02:00", "7 07:00-02:00"}));

    const QMap<QString, QString> info = Info(s);
    const QString act = QStringLiteral("tabel activiteiten|");
    // The default of a dash tells a missing item from one with an empty text. CAT_4_PLUS has
    // become 4+.
    EXPECT_TEKST(info.value(QStringLiteral("exploitatiecategorie|categorie"), QStringLiteral("-")), "4+");
    for (const char* ja : {ItemBinnenruimte, ItemEtenswaren, ItemAlcohol})
        EXPECT_TRUE(info.contains(act + QString::fromUtf8(ja))) << ja;
    // The message answers the three alcohol questions with true, false and true, and the items 0,
    // 1 and 2 of FoActiviteitenAlcohol() follow that: the middle one must be absent.
    EXPECT_TRUE(info.contains(act + QString::fromUtf8(FoActiviteitenAlcohol()[0].Item)));
    EXPECT_FALSE(info.contains(act + QString::fromUtf8(FoActiviteitenAlcohol()[1].Item)));
    EXPECT_TRUE(info.contains(act + QString::fromUtf8(FoActiviteitenAlcohol()[2].Item)));
    // Opening hours and terrace hours have tables of their own. The message has AVOND for the
    // first and DAG for the second, so each table must give its own class and not the other's; the
    // two negative checks would catch a swap.
    EXPECT_TRUE(info.contains(act + FoTekst(OpeningsKlassen(), QStringLiteral("AVOND"))));
    EXPECT_FALSE(info.contains(act + FoTekst(OpeningsKlassen(), QStringLiteral("DAG"))));
    EXPECT_TRUE(info.contains(act + FoTekst(TerrasKlassen(), QStringLiteral("DAG"))));
    EXPECT_FALSE(info.contains(act + FoTekst(TerrasKlassen(), QStringLiteral("AVOND"))));
    EXPECT_TEKST(info.value(QStringLiteral("Speelhal|Totaal aantal speelautomaten")), "6");
    EXPECT_TEKST(info.value(QStringLiteral("Speelhal|Aantal kansspelautomaten oude stijl")), "5");
    EXPECT_TRUE(info.contains(QStringLiteral("Seksbedrijf|Biedt prostitutie aan")));
    // The message says 1 here where the other answers say true; both count as a yes. The answer
    // false leaves no item at all.
    EXPECT_TRUE(info.contains(QStringLiteral("Seksbedrijf|Biedt escortservice aan")));
    EXPECT_FALSE(info.contains(QStringLiteral("Seksbedrijf|Biedt verrichten van seksuele handelingen aan")));

    // The machines with their operator, the remarks, the provisional permit's signal, the fee.
    EXPECT_EQ(Rijen(QStringLiteral(
                  "SELECT NAAM, STRAAT, POSTCODE, PLAATS, TELEFOONNUMMER, EMAIL, EXPLOITATIENUMMER "
                  "FROM EXPLOITANT")),
              QStringList{QStringLiteral("Automaat BV|Spelweg 3 b|1000AA|Velmark|020-1|a@b.nl|EX-1")});
    // Two machines in the message become two rows, both pointing to the same operator. The inner
    // query must give a single row, which the check on EXPLOITANT just above makes sure of.
    EXPECT_EQ(
        Count(QStringLiteral("SPEELAUTO WHERE BEDRIJFNR = %1 AND EXPLOITANTNR = (SELECT EXPLOITANTID FROM "
                             "EXPLOITANT)")
                  .arg(b)),
        2);
    EXPECT_TEKST(Data().GetBijzonderheden(s), "Biljart");
    // The number of the provisional permit ends up behind koppelreg: in a signal on the
    // exploitation process. The filter on koppel leaves the other signals of that process out. Its
    // percent sign is followed by a quote and not by a digit, so arg() leaves it alone.
    EXPECT_EQ(
        Rijen(QStringLiteral("SELECT S.CODE FROM SIGNAL S JOIN PROCES P ON P.PROCESID = S.PROCESNR WHERE "
                             "P.SUBJECTNR = %1 AND P.PRODUKTTYPENR = %2 AND S.CODE LIKE 'koppel%'")
                  .arg(s)
                  .arg(int(cpExploitatie))),
        QStringList{QStringLiteral("koppelreg:V-77")});
    // The reason belongs to the process of the alcohol licence, not to the exploitation process,
    // which has its own redenaanvraag in the message, NIEUWE_VESTIGING. The code VERNIEUWING is
    // stored as its text in lower case.
    EXPECT_EQ(
        Rijen(QStringLiteral("SELECT REDENAANVRAAG FROM PROCES WHERE SUBJECTNR = %1 AND PRODUKTTYPENR = %2")
                  .arg(s)
                  .arg(int(cpDrankHoreca))),
        QStringList{QStringLiteral("vernieuwing")});
    // The fee line EXPL_NIEUW with 100 is booked once, on the exploitation permit, as 10000.
    EXPECT_EQ(Rijen(QStringLiteral("SELECT PRODUKTTYPENR, WAARDE FROM LEGES WHERE SUBJECTNR = %1").arg(s)),
              QStringList{QStringLiteral("3|10000")});
    const int medewerker = Data().GetIdFromBSN(QStringLiteral("111222333"), QStringLiteral("Persoon"));
    // At least one row, because this test does not fix for how many permits the employee gets role
    // 5.
    EXPECT_GE(Count(QStringLiteral("ROLPERSOON WHERE PERSOONNR = %1 AND SUBJECTNR = %2 AND ROLNR = 5")
                        .arg(medewerker)
                        .arg(s)),
              1);
    // One graph for each phone number, with the iteration counting from 0. The text is compared as
    // a whole, so the order of the attributes and the spaces between them count too.
    EXPECT_TEKST(
        Schaduw(s, "ESCORTTELEFOONNUMMER"),
        "<dataset name=\"\"><graph iteration=\"0\" name=\"tescortnrs\" tuplestatus=\"new\" "
        "visibility=\"visible\"><node name=\"export\"><data name=\"nummer\">06-1</data></node></graph>"
        "<graph iteration=\"1\" name=\"tescortnrs\" tuplestatus=\"new\" visibility=\"visible\"><node "
        "name=\"export\"><data name=\"nummer\">06-2</data></node></graph></dataset>");
}

namespace {

// One run of a kind in the service (0 hospitality, 1 event, 2 managers); Redenen gets its reasons.
bool Loop(TmodData& Data, const QString& Bericht, int Soort, QString& Redenen)
{
    // EXPECT and not ASSERT: the fatal form can only be used in a function that returns nothing,
    // and this one gives back a bool.
    TXmlDocPtr doc = ParseYolXml(Bericht);
    EXPECT_TRUE(doc);
    // A new request object for each run, so the reasons read below belong to this message alone.
    TVmrkFoRequest a(Data);
    const TDateTime datum = EncodeDateTime(2024, 3, 4, 10, 30, 0, 0);
    // Any value of Soort other than 1 and 2 runs the hospitality kind.
    const bool ok = Soort == 1   ? a.VerwerkEvenementAanvraag(doc.get(), Bericht, datum)
                    : Soort == 2 ? a.VerwerkWijzigingLeidinggevenden(doc.get(), Bericht, datum)
                                 : a.VerwerkHorecaAanvraag(doc.get(), Bericht, datum);
    QStringList r;
    for (const auto& x : a.ParkeerRedenen())
        r << x->Melding;
    Redenen = r.join(u'\n');
    return ok;
}

// A street of its own gives the message an address where no company is known yet; the default
// street can meet one made with Bedrijf(). Inhoud is ready markup and follows the case and company
// elements.
QString Horeca(const QString& Sleutel, const QString& Inhoud, const QString& Straat = QStringLiteral("Kade"))
{
    return FoBericht(QStringLiteral("horecaAanvraagRequest"), Sleutel,
                     Zaak(QStringLiteral("<naam>De Zaak</naam>"), Straat) + Inhoud);
}

} // namespace

TEST_P(FoSoortenTest, HospitalityEdgeCases)
{
    // VRIJ has no opening times, so this case runs the category without hours.
    const QString viaWeg =
        QStringLiteral("<exploitatie><categorie>CAT_1</categorie><openingstijden><openingstijden>"
                       "VRIJ</openingstijden></openingstijden></exploitatie>");
    // The expected reason decides the outcome: empty means processed. The category is what follows
    // CAT_ in the message: CAT_9 is looked up as categorie 9 and is not known, while CAT_ leaves
    // nothing and gets a message of its own. A coffee shop has no element and is read from its fee
    // line, but only when none of the other parts is asked for. In the second case the provisional
    // permit is one of those parts, so no coffee shop process is made and the fee has nowhere to
    // go.
    const struct {
        const char* Naam;
        QString Inhoud;
        const char* Reden; // "" when processed
        const char* Soort; // the subject kind afterwards
        QList<int> Processen;
    } cases[] = {
        {"coffee shop alone",
         Kosten(QStringLiteral("COFFEESHOP_NIEUW")),
         "",
         "",
         {int(cpExploitatieCoffeeshop)}},
        {"one of the six: never the coffee shop",
         QStringLiteral("<voorlopig><exploitatienummer>1</exploitatienummer></voorlopig>") +
             Kosten(QStringLiteral("COFFEESHOP_NIEUW")),
         "Fout in VerwerkHorecaAanvraag: VerwerkElementBetaalgegevens voor product Exploitatievergunning "
         "coffeeshop, maar nog geen procesid.",
         "",
         {}},
        {"nothing requested",
         QString(),
         "Fout in VerwerkHorecaAanvraag: Er lijkt helemaal niets aangevraagd te worden.",
         "",
         {}},
        {"CAT_4_PLUS", QString::fromUtf8(Exploitatie), "", "categorie 4+", {int(cpExploitatie)}},
        {"unknown category",
         QStringLiteral("<exploitatie><categorie>CAT_9</categorie></exploitatie>"),
         "Fout in VerwerkHorecaAanvraag: categorie 9 is geen bekende subjectsoort",
         "",
         {}},
        {"no category",
         QStringLiteral("<exploitatie><categorie>CAT_</categorie></exploitatie>"),
         "Fout in VerwerkHorecaAanvraag: Kan geen categorie uit bericht halen.",
         "",
         {}},
        {"alcohol licence without business type",
         QStringLiteral("<drankenhoreca><redenaanvraag>VERNIEUWING</redenaanvraag></drankenhoreca>"),
         "Fout in VerwerkHorecaAanvraag: Een DH-aanvraag moet een ondernemingsvorm (bedrijfstype) hebben.",
         "",
         {}},
        {"VRIJ", viaWeg, "", "categorie 1", {int(cpExploitatie)}},
        {"SLIJTERIJ",
         QStringLiteral("<drankenhoreca><bedrijfstype>SLIJTERIJ</bedrijfstype></drankenhoreca>"),
         "",
         "slijterij",
         {int(cpDrankHoreca)}},
    };
    int n = 0;
    // The cases share one database. Each takes its own key and street, HOR.E.1 with Straat 1 and
    // so on, so that a later case does not find the company of an earlier one and inherit its kind
    // or processes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Naam);
        const QString sleutel = QStringLiteral("HOR.E.%1").arg(++n);
        const QString straat = QStringLiteral("Straat %1").arg(n);
        const int voor = Count(QStringLiteral("BEDRIJF"));
        QString redenen;
        const bool ok = Loop(Data(), Horeca(sleutel, c.Inhoud, straat), 0, redenen);
        EXPECT_TEKST(redenen, QString::fromUtf8(c.Reden));
        EXPECT_EQ(ok, QByteArray(c.Reden).isEmpty());
        // A refused request must leave nothing behind. The count from before the run shows that
        // the company was not kept either; there is no subject to look at, so the rest of the loop
        // is passed over.
        if (!ok) {
            EXPECT_EQ(Count(QStringLiteral("BEDRIJF")), voor);
            continue;
        }
        const int s = SubjectVan(sleutel);
        // Without the intake's own remarks process (28).
        QList<int> processen;
        for (const QString& p : Rijen(QStringLiteral("SELECT PRODUKTTYPENR FROM PROCES WHERE SUBJECTNR = %1 "
                                                     "AND PRODUKTTYPENR <> 28 ORDER BY 1")
                                          .arg(s)))
            processen << p.toInt();
        EXPECT_EQ(processen, c.Processen);
        // Empty for the coffee shop, whose request sets no subject kind. SLIJTERIJ does set one,
        // although it comes from the business type and not from a category.
        EXPECT_TEKST(
            Db().GetText(QStringLiteral("SELECT SUBJECTSOORT FROM SUBJECT WHERE SUBJECTID = %1").arg(s)),
            QString::fromUtf8(c.Soort));
    }
}

TEST_P(FoSoortenTest, PresenceWithoutSupplierNamesNoOperator)
{
    // No supplier in the message: the machines are registered without operator, and the
    // shared operator list gets no nameless row.
    const int operators = Count(QStringLiteral("EXPLOITANT"));
    QString redenen;
    // The street is new, so the message makes its own company and the machines counted below can
    // only come from this run.
    ASSERT_TRUE(
        Loop(Data(),
             Horeca(QStringLiteral("HOR.L.1"),
                    QStringLiteral("<aanwezigheid><alcoholMaaltijd>true</alcoholMaaltijd>"
                                   "<aantalkansspelautomaten>2</aantalkansspelautomaten></aanwezigheid>"),
                    QStringLiteral("Lindelaan")),
             0, redenen))
        << redenen.toStdString();
    EXPECT_EQ(Count(QStringLiteral("EXPLOITANT")), operators);
    const int bedrijf = Db().GetInteger(QStringLiteral("SELECT BEDRIJFID FROM BEDRIJF WHERE SUBJECTNR = %1")
                                            .arg(SubjectVan(QStringLiteral("HOR.L.1"))),
                                        -1);
    // An EXPLOITANTNR of -1 stands for no operator. The next check counts all machines of the
    // company, so the two together show that there are two and that neither has an operator.
    EXPECT_EQ(Count(QStringLiteral("SPEELAUTO WHERE BEDRIJFNR = %1 AND EXPLOITANTNR = -1").arg(bedrijf)), 2);
    EXPECT_EQ(Count(QStringLiteral("SPEELAUTO WHERE BEDRIJFNR = %1").arg(bedrijf)), 2);
}

TEST_P(FoSoortenTest, HospitalityOnAnExistingCompany)
{
    // VRIJ removes the company's opening times; (101) stays as it was without alcohol.
    int b = -1;
    // Same address as in Zaak(), so the request has to land on this company instead of making a
    // new one. The check on SubjectVan further down proves that it did.
    const int s = Bedrijf(QStringLiteral("Kade"), QStringLiteral("9"), QStringLiteral("a"), b);
    // Two days with ordinary hours, so there is something for VRIJ to remove.
    for (int dag : {1, 4})
        Data().SetBedrijfOpTijden(EncodeTime(9, 0, 0, 0), EncodeTime(17, 0, 0, 0), 0, 0, b, dag);
    const QString item101 = QString::fromUtf8(FoActiviteitenAlcohol()[0].Item);
    // Set beforehand, while the message answers the matching question with false. As the message
    // also says that no alcohol is served, that answer is not looked at and the item must survive;
    // with alcohol it would be a real no.
    Data().SetExtraInfo(s, QStringLiteral("tabel activiteiten"), item101, true);
    Db().CommitRetaining();
    QString redenen;
    ASSERT_TRUE(Loop(Data(),
                     Horeca(QStringLiteral("HOR.B.1"),
                            QStringLiteral("<exploitatie><categorie>CAT_1</categorie><moduleetenendrinken>"
                                           "<verstrekkingAlcohol>false</verstrekkingAlcohol>"
                                           "<frequentBezoekMinderjarigen>false</frequentBezoekMinderjarigen>"
                                           "</moduleetenendrinken><openingstijden><openingstijden>VRIJ"
                                           "</openingstijden></openingstijden></exploitatie>")),
                     0, redenen))
        << redenen.toStdString();
    EXPECT_EQ(SubjectVan(QStringLiteral("HOR.B.1")), s);
    EXPECT_TRUE(Tijden(b).isEmpty());
    const QMap<QString, QString> info = Info(s);
    EXPECT_TRUE(info.contains(QStringLiteral("tabel activiteiten|") + item101));
    EXPECT_FALSE(info.contains(QStringLiteral("tabel activiteiten|") + QString::fromUtf8(ItemAlcohol)));
    // Having no rows with hours is not the same as having no class: VRIJ is still recorded as an
    // item in the activities table.
    EXPECT_TRUE(info.contains(QStringLiteral("tabel activiteiten|") +
                              FoTekst(OpeningsKlassen(), QStringLiteral("VRIJ"))));
}

TEST_P(FoSoortenTest, HospitalityFailingAfterTheRemarksKeepsNothingAndItsReRunAddsOnce)
{
    const QString sleutel = QStringLiteral("HOR.2024.20");
    // Without this kind the request breaks off at the sex establishment, when remarks, rooms and
    // other rows have already been written. That is the state in which an incomplete rollback
    // would show.
    Db().ExecuteSQLStatement(QStringLiteral("DELETE FROM SUBJECTSOORT WHERE BESCHRIJVING = 'seksbedrijf'"));
    Db().CommitRetaining();
    // Taken before the message is parked. The second set of counts names the tables this request
    // writes to, so that a row left behind in one of them is reported by table.
    const std::map<QString, int> voor = Tellingen(Db());
    std::map<QString, int> eigen;
    for (const char* t :
         {"AANTEKENING", "LOKALITEIT", "TERRAS", "EXPLOITANT", "BEDRIJF", "SUBJECTINFO", "LEGES"})
        eigen[QString::fromLatin1(t)] = Count(QString::fromLatin1(t));
    TSoapBerichtUitkomst u = Herverwerk(VolledigeHoreca(sleutel), sleutel);
    EXPECT_FALSE(u.Verwerkt);
    EXPECT_TRUE(u.Geparkeerd);
    // The whole list is compared, so the reason eerder from the first parking must have made way
    // for the new one instead of standing next to it.
    EXPECT_TEKST(Redenen(), "Fout in VerwerkHorecaAanvraag: seksbedrijf is geen bekende subjectsoort");
    EXPECT_EQ(Tellingen(Db()), voor);
    for (const auto& [t, n] : eigen)
        EXPECT_EQ(Count(t), n) << t.toStdString();

    Db().ExecuteSQLStatement(
        QStringLiteral("INSERT INTO SUBJECTSOORT (SUBJECTSOORTID, BESCHRIJVING) VALUES (3, "
                       "'seksbedrijf')"));
    Db().CommitRetaining();
    // The second run is written out because Herverwerk would park a new copy of the message. Here
    // the row that failed before has to be taken up again.
    TmodInstance instance;
    std::unique_ptr<TmodDataParent> parent(CreateDataModule<TmodDataParent>(nullptr, &Db()));
    TFailedFORequestsLogic logic(instance, *parent, Data());
    u = logic.Verwerken(
        Db().GetInteger(QStringLiteral("SELECT MAX(FOFOUTBERICHTID) FROM FOFOUTBERICHT"), -1));
    ASSERT_TRUE(u.Verwerkt);
    EXPECT_EQ(Count(QStringLiteral("FOFOUTBERICHT")), 0);
    // What one request adds. Three rooms: two from inrichtingsgegevens and one from the work room.
    // If the failed run had left anything, or the second had done a step twice, these differences
    // would be larger.
    const std::map<QString, int> erbij = {
        {QStringLiteral("AANTEKENING"), 1}, {QStringLiteral("LOKALITEIT"), 3}, {QStringLiteral("TERRAS"), 1},
        {QStringLiteral("EXPLOITANT"), 1},  {QStringLiteral("BEDRIJF"), 1},    {QStringLiteral("LEGES"), 1}};
    for (const auto& [t, n] : erbij)
        EXPECT_EQ(Count(t), eigen[t] + n) << t.toStdString();
    // Two machines more than before the first attempt, not four.
    EXPECT_EQ(Count(QStringLiteral("SPEELAUTO")), voor.at(QStringLiteral("SPEELAUTO")) + 2);
}

TEST_P(FoSoortenTest, EscortNumbersWithMarkupReadBackAsThemselves)
{
    const QString sleutel = QStringLiteral("HOR.2024.30");
    // Holds a tag, a closing data tag, both quotes and an accent. The piece &amp; is literal text
    // here: it has to come back as those five characters and not as a single ampersand, which
    // shows that each layer of escaping is undone exactly once.
    const QString nummer = QStringLiteral("<b>&amp;</data>'\"\u00e9 06");
    // A supplier's name with a quote, markup and an accent on the way in too.
    const TSoapBerichtUitkomst u = Herverwerk(
        VolledigeHoreca(sleutel, nummer)
            .replace(QStringLiteral(" Automaat BV "), QStringLiteral("O'Brien &amp; Zn &lt;b&gt; \u00e9")),
        sleutel);
    ASSERT_TRUE(u.Verwerkt) << Redenen().toStdString();
    EXPECT_EQ(Rijen(QStringLiteral("SELECT NAAM FROM EXPLOITANT")),
              QStringList{QStringLiteral("O'Brien & Zn <b> \u00e9")});
    const std::unique_ptr<TVarModel> m =
        StringToVarModel(Schaduw(SubjectVan(sleutel), "ESCORTTELEFOONNUMMER"));
    ASSERT_TRUE(m);
    // Two graphs, each number in its own, with one node in the first: the closing tag inside the
    // number has not cut the dataset short or added to it.
    ASSERT_EQ(m->GraphCount(), 2);
    EXPECT_EQ(m->GetGraph(0).Nodes.size(), 1u);
    // The arguments are the graph, the node and the data, all counted from 0.
    EXPECT_TEKST(m->GetData(0, 0, 0).Value, nummer);
    EXPECT_TEKST(m->GetData(1, 0, 0).Value, "06-2");
}

// --- Code tables ---------------------------------------------------------------------------------

TEST(FoSoortTabellen, HospitalityCodes)
{
    // The codes are case sensitive: nieuwe_vestiging in small letters gives an empty text, just
    // like a code that does not exist. Different codes may share a text, as UITBREIDING does with
    // WIJZIGING_BESTAANDE_INRICHTING.
    EXPECT_TEKST(GetRedenAanvraagQor(QStringLiteral("OVERNAME_MET_WIJZIGING")),
                 "overname met wijziging, namelijk");
    EXPECT_TEKST(GetRedenAanvraagQor(QStringLiteral("UITBREIDING")),
                 GetRedenAanvraagQor(QStringLiteral("WIJZIGING_BESTAANDE_INRICHTING")));
    EXPECT_TEKST(GetRedenAanvraagQor(QStringLiteral("nieuwe_vestiging")), "");
    EXPECT_TEKST(FoTekst(RechtsvormCodes(), QStringLiteral("KERKELIJKEORGANISATIE")), "Kerkgenootschap");
    EXPECT_TEKST(FoTekst(RechtsvormCodes(), QStringLiteral("OVERIGEBUITENLANDSERECHTSPERSOONOFVENNOOTSCHAP")),
                 "ONBEKEND");
    // Not in the table, so empty. That differs from the line before, where a known code has the
    // text ONBEKEND.
    EXPECT_TEKST(FoTekst(RechtsvormCodes(), QStringLiteral("BV")), "");
    // Anything outside the three known types gives 4, also the empty text and a type in small
    // letters. A request for the alcohol licence that lacks the element does not get this far;
    // HospitalityEdgeCases shows that it is parked.
    const struct {
        const char* Type;
        int Vorm;
    } typen[] = {{"COMMERCIEEL", 1}, {"PARACOMMERCIEEL", 3}, {"SLIJTERIJ", 2}, {"", 4}, {"commercieel", 4}};
    for (const auto& t : typen)
        EXPECT_EQ(OndernemingsvormVoorBedrijfstype(QString::fromLatin1(t.Type)), t.Vorm) << t.Type;
    // M, R, D -> ONDERNEMINGSTYPENR.
    const struct {
        bool M, R, D;
        int Nr;
    } mrd[] = {{true, false, false, 1}, {false, false, false, 4}, {true, true, false, 3},
               {false, true, false, 3}, {false, false, true, 2},  {true, false, true, 2},
               {false, true, true, 4},  {true, true, true, 4}};
    // All eight combinations are listed. The first flag matters only when the other two are false:
    // it then makes the difference between 1 and 4. The second flag alone gives 3 and the third
    // alone 2, with or without the first; those two together give 4.
    for (const auto& c : mrd)
        EXPECT_EQ(OndernemingstypeNr(c.M, c.R, c.D), c.Nr) << c.M << c.R << c.D;
    // Opening hours: day 1 Sunday .. 7 Saturday.
    const struct {
        const char* Klasse;
        int Dag;
        // Whole hours. 0 means that no time is set, as for VRIJ and for an empty class. An end
        // below the start lies after midnight: AVOND on day 5 runs from 7 to 1.
        int Van, Tot;
    } tijden[] = {{"OCHTEND", 3, 4, 23}, {"DAG", 1, 7, 23},  {"DAG_WINKELPAND", 7, 7, 22},
                  {"AVOND", 5, 7, 1},    {"AVOND", 6, 7, 2}, {"AVOND", 7, 7, 2},
                  {"AVOND", 1, 7, 1},    {"VRIJ", 2, 0, 0},  {"", 2, 0, 0}};
    for (const auto& t : tijden) {
        // Both start at -1, a value no class gives, so a class for which the function leaves one
        // of them untouched fails the test instead of passing by chance.
        TDateTime van = -1, tot = -1;
        OpeningsTijd(QString::fromLatin1(t.Klasse), t.Dag, van, tot);
        EXPECT_EQ(van, t.Van == 0 ? 0 : EncodeTime(t.Van, 0, 0, 0)) << t.Klasse << t.Dag;
        EXPECT_EQ(tot, t.Tot == 0 ? 0 : EncodeTime(t.Tot, 0, 0, 0)) << t.Klasse << t.Dag;
    }
    // The sizes catch a row that is added to or dropped from the tables without a look at these
    // tests.
    EXPECT_EQ(OpeningsKlassen().size(), 5);
    EXPECT_EQ(FoActiviteiten().size(), 10);
}

// --- Change of managers --------------------------------------------------------------------------

namespace {

// One manager to add and one to remove: the first beheerder has no toevoegenverwijderen and counts
// as added, the second says VERWIJDEREN. Producten is ready markup with the permits concerned.
// Post must be the fee line of one of those permits, because a fee needs a process to be booked
// on.
QString Beheerders(const QString& Sleutel, const QString& Producten,
                   const QString& Straat = QStringLiteral("Kade"),
                   const QString& Post = QStringLiteral("EXPL_BEHEERDER"))
{
    return FoBericht(
        QStringLiteral("horecaAanAfmeldenBeheerdersRequest"), Sleutel,
        QStringLiteral("<zaak><kvk>12345678</kvk><vestigingsNummer>000011112222</vestigingsNummer>"
                       "<straat>%1</straat><huisnummer>9</huisnummer><toevoeging>a</toevoeging></zaak>"
                       "%2<beheerder><bsn>111222333</bsn></beheerder><beheerder><bsn>123456782</bsn>"
                       "<toevoegenverwijderen>VERWIJDEREN</toevoegenverwijderen></beheerder>"
                       "<drankenhoreca><redenaanvraag>VERNIEUWING</redenaanvraag></drankenhoreca>")
                .arg(XMLEscape(Straat), Producten) +
            Kosten(Post, QStringLiteral("25")));
}

} // namespace

TEST_P(FoSoortenTest, ChangeOfManagers)
{
    int b = -1;
    const int s = Bedrijf(QStringLiteral("Kade"), QStringLiteral("9"), QStringLiteral("a"), b);
    // Other numbers than the message carries, so an overwrite would be visible.
    Db().ExecuteSQLStatement(
        QStringLiteral(
            "UPDATE BEDRIJF SET KVKNUMMER = '87654321', VESTIGINGSNUMMER = '1' WHERE BEDRIJFID = %1")
            .arg(b));
    // The change is accepted only for a permit the company holds; without this row the request
    // would be parked, as ChangeOfManagersParks shows for DH.
    Db().ExecuteSQLStatement(
        QStringLiteral("INSERT INTO VERGUNNING (VERGUNNINGID, SUBJECTNR, PRODUKTTYPENR) VALUES "
                       "(:i, :s, :p)"),
        {{QStringLiteral("i"), Db().GetAnyID(QStringLiteral("GEN_VERGUNNINGID"))},
         {QStringLiteral("s"), s},
         {QStringLiteral("p"), int(cpExploitatie)}});
    // The person the message will remove has to hold role 5 first, or the count of 0 at the end
    // would prove nothing.
    const int weg = Data().GetIdFromBSN(QStringLiteral("123456782"), QStringLiteral("Persoon"));
    ASSERT_GE(weg, 0);
    Data().AddRolPersoon(5, weg, int(cpExploitatie), s, Now());
    Db().CommitRetaining();

    const QString sleutel = QStringLiteral("HOR.2024.51");
    // ONBEKEND is not a known product. It is passed over without parking the request, as long as
    // EXPL next to it gives a process.
    const TSoapBerichtUitkomst u = Herverwerk(
        Beheerders(sleutel, QStringLiteral("<product>EXPL</product><product>ONBEKEND</product>")), sleutel);
    ASSERT_TRUE(u.Verwerkt) << Redenen().toStdString();
    EXPECT_EQ(SubjectVan(sleutel), s);
    // Numbers already stored stay, whatever the message says.
    EXPECT_EQ(
        Rijen(QStringLiteral("SELECT KVKNUMMER, VESTIGINGSNUMMER FROM BEDRIJF WHERE BEDRIJFID = %1").arg(b)),
        QStringList{QStringLiteral("87654321|1")});
    // One process only: neither the unknown product nor the drankenhoreca element in the message
    // opens a second one.
    EXPECT_EQ(Rijen(QStringLiteral("SELECT PRODUKTTYPENR FROM PROCES WHERE SUBJECTNR = %1").arg(s)),
              QStringList{QString::number(int(cpExploitatie))});
    EXPECT_EQ(Rijen(QStringLiteral("SELECT PRODUKTTYPENR, WAARDE FROM LEGES WHERE SUBJECTNR = %1").arg(s)),
              QStringList{QStringLiteral("3|2500")});
    const int nieuw = Data().GetIdFromBSN(QStringLiteral("111222333"), QStringLiteral("Persoon"));
    // The new manager gets role 5 on permit type 3, the type the fee above is booked on too.
    EXPECT_EQ(Rijen(QStringLiteral(
                        "SELECT ROLNR, PRODUKTTYPENR FROM ROLPERSOON WHERE PERSOONNR = %1 AND SUBJECTNR = %2")
                        .arg(nieuw)
                        .arg(s)),
              QStringList{QStringLiteral("5|3")});
    // No filter on the role: the removed manager must have nothing left at this subject.
    EXPECT_EQ(Count(QStringLiteral("ROLPERSOON WHERE PERSOONNR = %1 AND SUBJECTNR = %2").arg(weg).arg(s)), 0);
    // No attachments for this kind: the stored message is not a document of the subject.
    EXPECT_EQ(Count(QStringLiteral("DOCUMENT WHERE SUBJECTNR = %1").arg(s)), 0);
}

TEST_P(FoSoortenTest, ChangeOfManagersParks)
{
    // A company without numbers and without the permit: parked, the company unchanged.
    int b = -1;
    const int s = Bedrijf(QStringLiteral("Kade"), QStringLiteral("9"), QStringLiteral("a"), b);
    // Counted over all subjects, so a process that ended up at another subject would be noticed
    // too.
    const int processen = Count(QStringLiteral("PROCES"));
    QString redenen;
    EXPECT_FALSE(Loop(Data(),
                      Beheerders(QStringLiteral("HOR.2024.52"), QStringLiteral("<product>DH</product>"),
                                 QStringLiteral("Kade"), QStringLiteral("DRANK_BEHEERDER")),
                      2, redenen));
    // The fee of that permit finds no process either.
    EXPECT_TEKST(redenen.section(u'\n', 0, 0), "Heeft geen bestaande vergunning 'Vergunning Alcoholwet'.");
    // The message does carry a number, 12345678, and this company has none yet. That it is still
    // empty shows that the refused run kept nothing.
    EXPECT_EQ(Rijen(QStringLiteral("SELECT KVKNUMMER FROM BEDRIJF WHERE BEDRIJFID = %1").arg(b)),
              QStringList{QString()});
    EXPECT_EQ(Count(QStringLiteral("PROCES")), processen);
    EXPECT_EQ(Count(QStringLiteral("ROLPERSOON WHERE SUBJECTNR = %1").arg(s)), 0);

    // A running application of a held permit.
    Db().ExecuteSQLStatement(
        QStringLiteral("INSERT INTO VERGUNNING (VERGUNNINGID, SUBJECTNR, PRODUKTTYPENR) VALUES "
                       "(:i, :s, 1)"),
        {{QStringLiteral("i"), Db().GetAnyID(QStringLiteral("GEN_VERGUNNINGID"))}, {QStringLiteral("s"), s}});
    // The company now holds permit type 1, so the first objection is gone. The process made here
    // for the same type, with a case of its own, is what should stop the next request.
    const int proces = Data().InsertProces(true, s, Data().Gebruikernummer(), 1, false, 0, false);
    QString regnr;
    Data().InsertZaak(s, proces, regnr, Now(), 0, QString());
    Db().CommitRetaining();
    if (Data().SubjectHeeftLopendProces(s, 1)) {
        EXPECT_FALSE(Loop(Data(),
                          Beheerders(QStringLiteral("HOR.2024.53"), QStringLiteral("<product>DH</product>"),
                                     QStringLiteral("Kade"), QStringLiteral("DRANK_BEHEERDER")),
                          2, redenen));
        // The fee of that permit finds no process either.
        EXPECT_TEKST(redenen.section(u'\n', 0, 0), "Heeft al een lopende aanvraag 'Vergunning Alcoholwet'.");
    }

    // A change of managers does not make a company, unlike a hospitality request. An address that
    // is not found parks the message, and the reason repeats it with street, number and addition.
    EXPECT_FALSE(Loop(Data(),
                      Beheerders(QStringLiteral("HOR.2024.54"), QStringLiteral("<product>EXPL</product>"),
                                 QStringLiteral("Nergens")),
                      2, redenen));
    EXPECT_TEKST(redenen, "Fout in VerwerkWijzigingLeidinggevenden: Kan bedrijf op Nergens 9 a niet vinden.");
}

// --- Events and other permits --------------------------------------------------------------------

namespace {

// Kvk chooses between two kinds of applicant. True gives an empty bsn and a company number, from
// which the intake makes an organisation; false gives only a citizen service number, by which a
// person is looked up. The name is escaped here, so pass it as plain text.
QString Aanvrager(bool Kvk, const QString& Naam = QStringLiteral("Stichting Feest"))
{
    return QStringLiteral(
               "<aanvrager>%1<naam>%2</naam><straat>Dorpsweg</straat><huisnummer>4</huisnummer>"
               "<toevoeging>b</toevoeging><postcode>1234 ab</postcode><plaats>Jovik</plaats>"
               "<telefoonNummer>06-9</telefoonNummer><email>o@x.nl</email><contactpersoon>C. Persoon"
               "</contactpersoon></aanvrager>")
        .arg(Kvk ? QStringLiteral("<bsn/><kvk><kvknummer>12345678</kvknummer><vestigingsnummer>000011112222"
                                  "</vestigingsnummer></kvk>")
                 : QStringLiteral("<bsn>123456782</bsn>"),
             XMLEscape(Naam));
}

// Soort is the code that decides which permits are opened; EventCodes lists the outcome for each.
// Inhoud follows as ready markup, applicant included.
QString Evenement(const QString& Sleutel, const QString& Soort, const QString& Inhoud)
{
    return FoBericht(QStringLiteral("evenementAanvraagRequest"), Sleutel,
                     QStringLiteral("<evenementType>%1</evenementType>").arg(Soort) + Inhoud);
}

// Only the name is escaped; the district and the type are codes. The intake writes the name into
// the street field of the dataset, as LocatieGraph expects.
QString Locatie(const QString& Stadsdeel, const QString& Naam, const QString& Type)
{
    return QStringLiteral(
               "<locatie><stadsdeel>%1</stadsdeel><naam>%2</naam><locatieType>%3</locatieType></locatie>")
        .arg(Stadsdeel, XMLEscape(Naam), Type);
}

// The export node of one day as the engine writes it.
QString Dag(const char* Datum, const char* Van, const char* Tot, const char* Bouw = nullptr)
{
    // %1 stands in the text three times, and arg() fills in every one: a day is written as a
    // period that starts and ends on the same date. Dates are day-month-year here, while the
    // message has them as year-month-day.
    QString s =
        QStringLiteral("<node name=\"export\"><data name=\"datum\">%1</data><data name=\"opening\">%2</data>"
                       "<data name=\"sluiting\">%3</data><data name=\"tm\">%1</data><data name=\"van\">%1"
                       "</data>")
            .arg(QLatin1String(Datum), QLatin1String(Van), QLatin1String(Tot));
    // Build-up and break-down days have two more data than event days: op or af, and an empty
    // description. An event day therefore has five data, which the markup test counts.
    if (Bouw)
        s += QStringLiteral("<data name=\"bouw\">%1</data><data name=\"beschrijving\"></data>")
                 .arg(QLatin1String(Bouw));
    return s + QStringLiteral("</node>");
}

// The iteration is filled in first and then the name and node in one call, so a percent sign
// inside the node is left alone. What Node contains is not escaped.
QString Graph(const char* Naam, int Iteratie, const QString& Node)
{
    return QStringLiteral(
               "<graph iteration=\"%1\" name=\"%2\" tuplestatus=\"new\" visibility=\"visible\">%3</graph>")
        .arg(Iteratie)
        .arg(QLatin1String(Naam), Node);
}

// Ten data in a fixed order. The location's name stands in straatnaam, the sixth, while naam stays
// empty. The town is the same for every location and does not come from the message. Straat goes
// in unescaped, so this suits names without markup.
QString LocatieGraph(int Iteratie, const char* Stadsdeel, const QString& Straat, bool Binnen)
{
    return Graph(
        "io_locaties", Iteratie,
        QStringLiteral("<node name=\"export\"><data name=\"plaats\">Velmark</data><data name=\"stadsdeel\">%1"
                       "</data><data name=\"postcode\"></data><data name=\"straatletter\"></data><data "
                       "name=\"straatnummer\"></data><data name=\"straatnaam\">%2</data><data "
                       "name=\"beschrijving\"></data><data name=\"naam\"></data><data name=\"binnen\">%3"
                       "</data><data name=\"gebruiksvergunning\"></data></node>")
            .arg(QLatin1String(Stadsdeel), Straat, Binnen ? QStringLiteral("1") : QStringLiteral("0")));
}

QString Dataset(const QString& Graphs)
{
    return QStringLiteral("<dataset name=\"\">") + Graphs + QStringLiteral("</dataset>");
}

// An A-event with every element: three days with times on two, two locations, build-up and
// break-down, drinks served and sold (the tap exemption) with a manager.
QString AEvenement(const QString& Sleutel, const QString& Plein = QStringLiteral("Marktplein"),
                   const QString& Tijd = QStringLiteral("18:00"))
{
    // The period runs from Friday 7 to Sunday 9 June 2024. The times name the day of the week,
    // with Sunday before Friday and nothing for Saturday, so the intake has to match them by name
    // and not by position. Tijd replaces the start on Friday only. Plein is used twice: for the
    // event's main location and as the first of the two in the list.
    return Evenement(
        Sleutel, QStringLiteral("A_EVENT"),
        Aanvrager(false) +
            QStringLiteral(
                "<gegevens><naam>Zomerfeest</naam><omschrijving>Een "
                "feest</omschrijving><locatie><naam>%1</naam>"
                "<stadsdeel>DG_CENTRUM</stadsdeel></locatie><activiteitenProfiel>FESTIVAL</"
                "activiteitenProfiel>"
                "<aantalBezoekers>500</aantalBezoekers><leeftijdscategorie>LC_19_40</leeftijdscategorie>"
                "<locaties>%2%3</locaties><evenementData><datumVan>2024-06-07</datumVan><datumTot>2024-06-09"
                "</datumTot><tijdPerDag><dag>ZONDAG</dag><tijdVan>12:00</tijdVan><tijdTot>18:00</tijdTot>"
                "</tijdPerDag><tijdPerDag><dag>VRIJDAG</dag><tijdVan>%4</tijdVan><tijdTot>23:00</tijdTot>"
                "</tijdPerDag></evenementData><opbouwData><opbouwDatum><datum>2024-06-05</"
                "datum><tijdVan>08:00"
                "</tijdVan><tijdTot>17:00</tijdTot></opbouwDatum><opbouwDatum><datum>2024-06-06</datum>"
                "<tijdVan>08:00</tijdVan><tijdTot>12:00</tijdTot></opbouwDatum></opbouwData><afbouwData>"
                "<afbouwDatum><datum>2024-06-10</datum><tijdVan>09:00</tijdVan><tijdTot>13:00</tijdTot>"
                "</afbouwDatum></afbouwData></gegevens>"
                "<geluidEnMuziek><aanwezig>true</aanwezig><muziekSoort>URBAN_HIPHOP_RB</muziekSoort>"
                "<muziekMethode>OPTREDEN</muziekMethode></geluidEnMuziek><verkeerEnBereikbaarheid>"
                "<gevolgenWegennet>true</gevolgenWegennet><gevolgenOV>false</gevolgenOV></"
                "verkeerEnBereikbaarheid>"
                "<overig><vuurwerk>MEER_DAN_10</vuurwerk><helicopter>true</helicopter><kansspel>true</"
                "kansspel>"
                "<kansspelSoort>BINGO</kansspelSoort></overig><drankEnEtenswaren><geschonken>true</"
                "geschonken>"
                "<verkocht>true</verkocht></drankEnEtenswaren><leidinggevenden><bsn>111222333</bsn>"
                "</leidinggevenden>")
                .arg(XMLEscape(Plein),
                     Locatie(QStringLiteral("DG_CENTRUM"), Plein, QStringLiteral("BUITEN_VERHARD")),
                     Locatie(QStringLiteral("HAVEN"), QStringLiteral("Loods 1"), QStringLiteral("BINNEN")),
                     XMLEscape(Tijd)) +
            QStringLiteral(
                "<kostCalculatie><kostRegel><kostenPost>EVENEMENT_A</kostenPost><bedrag>200</bedrag>"
                "</kostRegel><kostRegel><kostenPost>EVENEMENT_A_DHW</kostenPost><bedrag>50</bedrag>"
                "</kostRegel></kostCalculatie>"));
}

} // namespace

TEST_P(FoSoortenTest, AEventWithTapExemption)
{
    const QString sleutel = QStringLiteral("HOR.2024.60");
    const TSoapBerichtUitkomst u = Herverwerk(AEvenement(sleutel), sleutel);
    ASSERT_TRUE(u.Verwerkt) << Redenen().toStdString();
    const int s = SubjectVan(sleutel);
    ASSERT_GE(s, 0);
    // Drinks that are both served and sold add the tap exemption to the event permit.
    EXPECT_EQ(
        Rijen(QStringLiteral("SELECT PRODUKTTYPENR FROM PROCES WHERE SUBJECTNR = %1 AND PRODUKTTYPENR <> 28 "
                             "ORDER BY 1")
                  .arg(s)),
        (QStringList{QString::number(int(cpTapOntheffing)), QString::number(int(cpEvenementen))}));
    // Each fee line finds its own permit: EVENEMENT_A with 200 goes to the event as 20000, and
    // EVENEMENT_A_DHW with 50 to the tap exemption as 5000.
    EXPECT_EQ(
        Rijen(
            QStringLiteral("SELECT PRODUKTTYPENR, WAARDE FROM LEGES WHERE SUBJECTNR = %1 ORDER BY 1").arg(s)),
        (QStringList{QStringLiteral("%1|5000").arg(int(cpTapOntheffing)),
                     QStringLiteral("%1|20000").arg(int(cpEvenementen))}));
    const QMap<QString, QString> info = Info(s);
    // An empty Tekst is an item answered with yes, and nullptr an item that must be absent. Some
    // answers have more than one effect: BINGO gives both bingo and kleine kansspelen, but not
    // loterij. The text for terrein holds one location, the second of the two, which is indoors.
    const struct {
        const char* Item;
        const char* Tekst; // nullptr: no item
    } items[] = {
        {"evenementen - categorie|A-evenement", ""},
        {"evenementen - categorie|0-evenement", nullptr},
        {"evenementen - overige informatie|beschrijving", "Een feest"},
        {"evenementen - activiteitenprofiel|Activiteitenprofiel", "festival"},
        {"evenementen - bezoekersaantallen|Maximaal gelijktijdig", "500"},
        {"evenementen - leeftijdscategorie bezoekers|18 t/m 40 jaar", ""},
        {"evenementen - leeftijdscategorie bezoekers|alle leeftijden", nullptr},
        {"evenementen - overige informatie|terrein", "binnenlocatie"},
        {"evenementen - overige informatie|Het evenement duurt langer dan een week", ""},
        {"Evenementen - geluid|U dient omwonenden middels een bewonersbrief op de hoogte te stellen", ""},
        {"Evenementen - geluid|muzieksoort", "urban / hiphop / R&B"},
        {"Evenementen - geluid|geluidsvoorziening", "optreden van artiesten / playback/ festival"},
        {"Evenementen - verkeer|wegennet", ""},
        {"Evenementen - verkeer|ov", nullptr},
        {"Evenementen - vuurwerk|U heeft een ontbrandingstoestemming nodig of u dient een melding te maken",
         "ja, professioneel vuurwerk (> 100 kg)"},
        {"Evenementen - vaartuig|U heeft (wellicht) een ontheffing nodig voor Tijdelijk en Uitzonderlijk "
         "Gebruik (TUG)",
         ""},
        {"Evenementen - kansspelen|bingo", ""},
        {"Evenementen - kansspelen|loterij", nullptr},
        {"Evenementen - kansspelen|kleine kansspelen", ""},
        {"Evenementen - drankverstrekking|soort drank", "Zwakalcoholhoudende dranken"},
        {"Evenementen - drankverstrekking|Verkoop", ""},
    };
    for (const auto& i : items) {
        const QString item = QString::fromUtf8(i.Item);
        // Presence is checked apart from the text, because value() also gives an empty text for a
        // missing item and a forgotten yes would then pass.
        EXPECT_EQ(info.contains(item), i.Tekst != nullptr) << i.Item;
        if (i.Tekst) {
            EXPECT_TEKST(info.value(item), QString::fromUtf8(i.Tekst)) << i.Item;
        }
    }
    // The dataset texts byte for byte: Friday and Sunday have times (iterations 0 and 2).
    EXPECT_TEKST(Schaduw(s, "Evenementlocaties"),
                 Dataset(LocatieGraph(0, "Centrum", QStringLiteral("Marktplein"), false) +
                         LocatieGraph(1, "Haven", QStringLiteral("Loods 1"), true)));
    // The graphs are in order of date, not in the order of the message. Saturday has no times and
    // gets no graph, but it does use up iteration 1.
    EXPECT_TEKST(Schaduw(s, "Evenementdata"),
                 Dataset(Graph("io_data", 0, Dag("07-06-2024", "18:00", "23:00")) +
                         Graph("io_data", 2, Dag("09-06-2024", "12:00", "18:00"))));
    // Build-up and break-down share one field and one graph name. The iteration starts again at 0
    // for the break-down, so op and af are needed to tell the two graphs with number 0 apart.
    EXPECT_TEKST(Schaduw(s, "Evenementbouwdata"),
                 Dataset(Graph("io_bouwdata", 0, Dag("05-06-2024", "08:00", "17:00", "op")) +
                         Graph("io_bouwdata", 1, Dag("06-06-2024", "08:00", "12:00", "op")) +
                         Graph("io_bouwdata", 0, Dag("10-06-2024", "09:00", "13:00", "af"))));
    // The applicant (roles 0 and 7) and the manager of the tap exemption (role 6).
    const int aanvrager = Data().GetIdFromBSN(QStringLiteral("123456782"), QStringLiteral("Persoon"));
    // DISTINCT, because the same role can be stored for both permits.
    EXPECT_EQ(
        Rijen(QStringLiteral("SELECT DISTINCT ROLNR FROM ROLPERSOON WHERE PERSOONNR = %1 AND SUBJECTNR = %2 "
                             "ORDER BY 1")
                  .arg(aanvrager)
                  .arg(s)),
        (QStringList{QStringLiteral("0"), QStringLiteral("7")}));
    const int beheerder = Data().GetIdFromBSN(QStringLiteral("111222333"), QStringLiteral("Persoon"));
    EXPECT_EQ(Count(QStringLiteral("ROLPERSOON WHERE PERSOONNR = %1 AND SUBJECTNR = %2 AND ROLNR = 6")
                        .arg(beheerder)
                        .arg(s)),
              1);
}

TEST_P(FoSoortenTest, ZeroEventWithDatesAndNoBuildDates)
{
    const QString sleutel = QStringLiteral("HOR.2024.61");
    // The dates come one by one here instead of as a period with times for each day, which is the
    // other form the intake accepts.
    ASSERT_TRUE(
        Herverwerk(
            Evenement(sleutel, QStringLiteral("NUL_EVENT"),
                      Aanvrager(true) +
                          QStringLiteral(
                              "<gegevens><naam>Buurtfeest</naam><locatie><naam>Hof</naam><stadsdeel>"
                              "ONBEKEND</stadsdeel></locatie><leeftijdscategorie>ALLE</leeftijdscategorie>"
                              "<locaties/><evenementData><evenementDatum><datum>2024-07-01</datum>"
                              "<tijdVan>10:00</tijdVan><tijdTot>12:00</tijdTot></evenementDatum>"
                              "<evenementDatum><datum>2024-07-08</datum><tijdVan>10:00</tijdVan>"
                              "<tijdTot>12:00</tijdTot></evenementDatum></evenementData></gegevens>"
                              "<drankEnEtenswaren><geschonken>true</geschonken><verkocht>false</verkocht>"
                              "</drankEnEtenswaren>") +
                          Kosten(QStringLiteral("EVENEMENT_NUL"))),
            sleutel)
            .Verwerkt)
        << Redenen().toStdString();
    const int s = SubjectVan(sleutel);
    // Served but not sold: no tap exemption.
    EXPECT_EQ(
        Rijen(QStringLiteral("SELECT PRODUKTTYPENR FROM PROCES WHERE SUBJECTNR = %1 AND PRODUKTTYPENR <> 28")
                  .arg(s)),
        QStringList{QString::number(int(cpEvenementen))});
    const QMap<QString, QString> info = Info(s);
    EXPECT_TRUE(info.contains(QStringLiteral("evenementen - categorie|0-evenement")));
    // The days are counted, not the time between them: 1 and 8 July are a week apart and give 2.
    EXPECT_TEKST(
        info.value(QStringLiteral("evenementen - overige informatie|Het evenement duurt (aantal dagen)")),
        "2");
    EXPECT_FALSE(
        info.contains(QStringLiteral("evenementen - overige informatie|Het evenement duurt langer dan een "
                                     "week")));
    EXPECT_TEKST(Schaduw(s, "Evenementdata"),
                 Dataset(Graph("io_data", 0, Dag("01-07-2024", "10:00", "12:00")) +
                         Graph("io_data", 1, Dag("08-07-2024", "10:00", "12:00"))));
    // No location: the field is cleared; no build dates: that field is not written.
    EXPECT_EQ(Count(QStringLiteral("SHV_SUBJECT WHERE SUBJECTNR = %1 AND SH_SUBJECTNR = 2").arg(s)), 1);
    // The count above proves that the field has a row and was emptied, which the text alone could
    // not tell from a field that was left out.
    EXPECT_TEKST(Schaduw(s, "Evenementlocaties"), "");
    EXPECT_EQ(Count(QStringLiteral("SHV_SUBJECT WHERE SUBJECTNR = %1 AND SH_SUBJECTNR = 4").arg(s)), 0);
}

TEST_P(FoSoortenTest, OtherPermits)
{
    // Shared by the first two blocks, so that only the applicant differs between them.
    const QString collecteLocatie = QStringLiteral(
        "<collecte><soort>DONATEUR</soort><doel>Het goede doel</doel><stadsdeel>DG_CENTRUM</stadsdeel>"
        "<locatie>Winkelstraat</locatie><evenementData><evenementDatum><datum>2024-09-02</datum>"
        "<tijdVan>09:00</tijdVan><tijdTot>17:00</tijdTot></evenementDatum></evenementData></collecte>");
    {
        // A collection with a KvK number: the organisation's address from the applicant.
        const QString sleutel = QStringLiteral("HOR.2024.62");
        // The four blocks run in one test and share its database, so each has its own key and
        // finds its own subject with it.
        const TSoapBerichtUitkomst u = Herverwerk(
            Evenement(sleutel, QStringLiteral("COLLECTE"),
                      Aanvrager(true) + collecteLocatie + Kosten(QStringLiteral("EVENEMENT_COLLECTE"))),
            sleutel);
        ASSERT_TRUE(u.Verwerkt) << Redenen().toStdString();
        const int s = SubjectVan(sleutel);
        const QMap<QString, QString> info = Info(s);
        EXPECT_TEKST(info.value(QStringLiteral("Overige vergunningen|Soort vergunning")),
                     "Collectevergunning");
        EXPECT_TEKST(info.value(QStringLiteral("Overige vergunningen|Soort")), "Donateurwerving");
        EXPECT_TEKST(info.value(QStringLiteral("Overige vergunningen|Doel")), "Het goede doel");
        EXPECT_TEKST(Schaduw(s, "Evenementlocaties"),
                     Dataset(LocatieGraph(0, "Centrum", QStringLiteral("Winkelstraat"), false)));
        EXPECT_TEKST(Schaduw(s, "Evenementdata"),
                     Dataset(Graph("io_data", 0, Dag("02-09-2024", "09:00", "17:00"))));
        // The organisation as a person of its own with roles 0 and 7.
        const int org = Db().GetInteger(
            QStringLiteral("SELECT PERSOONID FROM PERSOON WHERE NAAM = 'Stichting Feest'"), -1);
        // STRAAT holds the whole address line, while number and letter are also stored apart. The
        // post code 1234 ab from the message is stored as 1234AB.
        EXPECT_EQ(Rijen(QStringLiteral("SELECT ACHTERNAAM, STRAAT, STRAATNUMMER, STRAATLETTER, POSTCODE, "
                                       "ISRECHTSPERSOON FROM PERSOON WHERE PERSOONID = %1")
                            .arg(org)),
                  QStringList{QStringLiteral("Stichting Feest|Dorpsweg 4 b|4|b|1234AB|1")});
        EXPECT_EQ(
            Rijen(QStringLiteral("SELECT DISTINCT ROLNR FROM ROLPERSOON WHERE PERSOONNR = %1 AND SUBJECTNR = "
                                 "%2 ORDER BY 1")
                      .arg(org)
                      .arg(s)),
            (QStringList{QStringLiteral("0"), QStringLiteral("7")}));
    }
    {
        // Without a KvK number: the applicant found or made by the citizen service number.
        const QString sleutel = QStringLiteral("HOR.2024.63");
        QString redenen;
        ASSERT_TRUE(
            Loop(Data(),
                 Evenement(sleutel, QStringLiteral("COLLECTE"),
                           Aanvrager(false) + collecteLocatie + Kosten(QStringLiteral("EVENEMENT_COLLECTE"))),
                 1, redenen))
            << redenen.toStdString();
        // Exactly one person with this number: the applicant is reused when already known and is
        // not stored a second time.
        EXPECT_EQ(Count(QStringLiteral("SUBPERSOON WHERE BSNUMMER = '123456782'")), 1);
        EXPECT_TEKST(Schaduw(SubjectVan(sleutel), "Evenementlocaties"),
                     Dataset(LocatieGraph(0, "Centrum", QStringLiteral("Winkelstraat"), false)));
    }
    {
        // Public ground: the activity, and the location's street from its name.
        const QString sleutel = QStringLiteral("HOR.2024.64");
        // The addition becomes c, so this organisation has another address than the one in the
        // first block, although its name and company number are the same.
        ASSERT_TRUE(
            Herverwerk(
                Evenement(sleutel, QStringLiteral("GROND"),
                          Aanvrager(true).replace(QStringLiteral("<toevoeging>b"),
                                                  QStringLiteral("<toevoeging>c")) +
                              QStringLiteral("<gegevens><naam>Terras op het plein</naam><omschrijving>Stoelen"
                                             "</omschrijving><locaties>") +
                              Locatie(QStringLiteral("HAVEN"), QStringLiteral("Kadeplein"),
                                      QStringLiteral("BUITEN_AAN_WATER")) +
                              QStringLiteral("</locaties></gegevens>") +
                              Kosten(QStringLiteral("EVENEMENT_GROND"))),
                sleutel)
                .Verwerkt)
            << Redenen().toStdString();
        const int s = SubjectVan(sleutel);
        const QMap<QString, QString> info = Info(s);
        EXPECT_TEKST(info.value(QStringLiteral("Overige vergunningen|Soort vergunning")),
                     "Innemen openbare grond");
        // Chapter names are one chapter whatever their case.
        EXPECT_TEKST(info.value(QStringLiteral("Overige vergunningen|activiteit")), "Terras op het plein");
        EXPECT_TEKST(info.value(QStringLiteral("Overige vergunningen|omschrijving")), "Stoelen");
        EXPECT_TEKST(info.value(QStringLiteral("evenementen - overige informatie|terrein")),
                     "buitenlocatie, aan water / natuurijs");
        EXPECT_TEKST(Schaduw(s, "Evenementlocaties"),
                     Dataset(LocatieGraph(0, "Haven", QStringLiteral("Kadeplein"), false)));
    }
    {
        // Evangelisation: objects, a description, its own location and date.
        const QString sleutel = QStringLiteral("HOR.2024.68");
        QString redenen;
        // The addition becomes d, again an address of its own. The location and the date are
        // inside the evangelie element instead of under gegevens, and the district has a code
        // without a translation.
        ASSERT_TRUE(Loop(
            Data(),
            Evenement(
                sleutel, QStringLiteral("EVANGELIE"),
                Aanvrager(true).replace(QStringLiteral("<toevoeging>b"), QStringLiteral("<toevoeging>d")) +
                    QStringLiteral("<evangelie><ietsNeerzetten>true</ietsNeerzetten><omschrijving>"
                                   "Een kraam</omschrijving><stadsdeel>ONBEKEND</stadsdeel>"
                                   "<locatie>Marktplein</locatie><evenementData><evenementDatum>"
                                   "<datum>2024-10-05</datum><tijdVan>10:00</tijdVan><tijdTot>"
                                   "16:00</tijdTot></evenementDatum></evenementData></evangelie>") +
                    Kosten(QStringLiteral("EVENEMENT_EVANGELIE"))),
            1, redenen))
            << redenen.toStdString();
        const int s = SubjectVan(sleutel);
        const QMap<QString, QString> info = Info(s);
        EXPECT_TEKST(info.value(QStringLiteral("Overige vergunningen|Soort vergunning")), "Evangelisatie");
        EXPECT_TRUE(info.contains(QStringLiteral("Overige vergunningen|Objecten")));
        EXPECT_TEKST(info.value(QStringLiteral("Overige vergunningen|Omschrijving evangelisatie")),
                     "Een kraam");
        // ONBEKEND is stored as the district Onbekend; it neither parks the request nor leaves the
        // field empty.
        EXPECT_TEKST(Schaduw(s, "Evenementlocaties"),
                     Dataset(LocatieGraph(0, "Onbekend", QStringLiteral("Marktplein"), false)));
        EXPECT_TEKST(Schaduw(s, "Evenementdata"),
                     Dataset(Graph("io_data", 0, Dag("05-10-2024", "10:00", "16:00"))));
    }
}

TEST_P(FoSoortenTest, EventValuesWithMarkupReadBackAsThemselves)
{
    const QString sleutel = QStringLiteral("HOR.2024.65");
    const QString plein = QStringLiteral("Plein <b>&amp;</data>'\"\u00e9");
    // Closes the data element and opens another. Written without escaping it would give the node a
    // sixth data, and the count of five below would fail.
    const QString tijd = QStringLiteral("18:00</data><data name=\"x\">");
    const TSoapBerichtUitkomst u = Herverwerk(AEvenement(sleutel, plein, tijd), sleutel);
    ASSERT_TRUE(u.Verwerkt) << Redenen().toStdString();
    const int s = SubjectVan(sleutel);
    std::unique_ptr<TVarModel> m = StringToVarModel(Schaduw(s, "Evenementlocaties"));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->GraphCount(), 2);
    ASSERT_EQ(m->GetGraph(0).Nodes.size(), 1u);
    // Still ten data, as in LocatieGraph, although the name contains a closing data tag.
    EXPECT_EQ(m->GetGraph(0).Nodes[0].Datas.size(), 10u);
    // Data 5 is straatnaam, the place where a location's name is written.
    EXPECT_TEKST(m->GetData(0, 0, 5).Value, plein);
    m = StringToVarModel(Schaduw(s, "Evenementdata"));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->GraphCount(), 2);
    EXPECT_EQ(m->GetGraph(0).Nodes[0].Datas.size(), 5u);
    // Data 1 is opening, the start time. It comes back exactly as sent, since the time is passed
    // on as text.
    EXPECT_TEKST(m->GetData(0, 0, 1).Value, tijd);
    EXPECT_TEKST(Db().GetText(QStringLiteral("SELECT NAAM FROM SUBJECT WHERE SUBJECTID = %1").arg(s)),
                 "Zomerfeest");
}

TEST_P(FoSoortenTest, EventBadDatesAndUnknownKind)
{
    QString redenen;
    // The first day of the period becomes a text that is not a date. The reason has to quote it as
    // it was sent, so that whoever handles the parked message can find it.
    EXPECT_FALSE(Loop(Data(),
                      AEvenement(QStringLiteral("HOR.2024.66"))
                          .replace(QStringLiteral("2024-06-07"), QStringLiteral("7 juni")),
                      1, redenen));
    EXPECT_TEKST(
        redenen,
        "Fout in VerwerkEvenementAanvraag: De datum '7 juni' van het evenement is geen geldige datum.");
    // Counted after the first refusal, so the comparison at the end is about the unknown kind
    // alone.
    const int subjecten = Count(QStringLiteral("SUBJECT"));
    EXPECT_FALSE(Loop(Data(),
                      Evenement(QStringLiteral("HOR.2024.67"), QStringLiteral("B_EVENT"), Aanvrager(false)),
                      1, redenen));
    // Only the start of the reason is fixed. B_EVENT has no permits in EvenementProduktTypes, so
    // the run has to stop before a subject is made.
    EXPECT_TRUE(redenen.startsWith(QLatin1String("Fout in VerwerkEvenementAanvraag: ")))
        << redenen.toStdString();
    EXPECT_EQ(Count(QStringLiteral("SUBJECT")), subjecten);
}

TEST(FoSoortTabellen, EventCodes)
{
    // The second argument adds the tap exemption to an event. The other three kinds give one
    // permit even when it is true, and an unknown kind gives an empty list.
    EXPECT_EQ(EvenementProduktTypes(QStringLiteral("A_EVENT"), true),
              (QList<TCurrentProduktType>{cpEvenementen, cpTapOntheffing}));
    EXPECT_EQ(EvenementProduktTypes(QStringLiteral("NUL_EVENT"), false),
              QList<TCurrentProduktType>{cpEvenementen});
    for (const char* k : {"COLLECTE", "EVANGELIE", "GROND"})
        EXPECT_EQ(EvenementProduktTypes(QString::fromLatin1(k), true),
                  QList<TCurrentProduktType>{cpOverigeVergunningen});
    EXPECT_TRUE(EvenementProduktTypes(QStringLiteral("B_EVENT"), true).isEmpty());
    // The code is spelled WANDERLMARS and the text wandelmars. The code has to match the message
    // letter by letter, so do not correct it here or in the table.
    EXPECT_TEKST(FoTekst(ActiviteitenProfielCodes(), QStringLiteral("WANDERLMARS")), "wandelmars");
    EXPECT_TEKST(FoTekst(LeeftijdCodes(), QStringLiteral("LC_13_18_MET_OUDERS")),
                 "12 t/m 18 jaar (met ouders)");
    // An empty text means that there is nothing to record, the same answer FoTekst gives for a
    // code it does not know.
    EXPECT_TEKST(FoTekst(VuurwerkCodes(), QStringLiteral("NEE")), "");
    EXPECT_TEKST(FoTekst(MuziekMethodeCodes(), QStringLiteral("ANDERS")), "anders");
    EXPECT_TEKST(FoTekst(MuziekSoortCodes(), QStringLiteral("ANDERS")), "andere muzieksoort");
    // The names are in capitals because they are compared with the dag element of the message, as
    // in ZONDAG and VRIJDAG of AEvenement.
    EXPECT_TEKST(FoDagNaam(EncodeDate(2024, 6, 9)), "ZONDAG");
    EXPECT_TEKST(FoDagNaam(EncodeDate(2024, 6, 10)), "MAANDAG");
    const struct {
        const char* Code;
        int ProduktType;
    } producten[] = {{"EXPL", cpExploitatie},
                     {"DH", cpDrankHoreca},
                     {"COFFEESHOP", cpExploitatieCoffeeshop},
                     {"SEKSBEDRIJF", cpSeksInrichting},
                     {"SPEELAUTOMATENHAL", cpSpeelautomaten},
                     {"VOORLOPIG", -1},
                     {"expl", -1}};
    // -1 stands for a product that has no permit here. The codes are case sensitive, so expl gives
    // -1 where EXPL gives the exploitation permit.
    for (const auto& p : producten)
        EXPECT_EQ(WijzigingProduktType(QString::fromLatin1(p.Code)), p.ProduktType) << p.Code;
}
