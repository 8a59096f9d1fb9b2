// Location dossiers and company data on both backends against the ReruRaz stand-in: a dossier
// written into the fixture's company (addresses, rooms, terraces, machines, number forms),
// refusals that leave the company as it was, the leading side, the dossier sent back, the
// column update, and finding or making the company of a case.
#include "common/Exception.h"
#include "common/uYolUtil.h"
#include "tests/desk/couplings/SquitXOTestBase.h"

#include <functional>

using namespace testsupport;

namespace {

// The database tests call the coupling on a fixture company and then read the tables back as text
// rows, so one comparison covers whole rows. Koppel links company 1 to dossier 77 with rows that
// the dossier below updates, drops or adds to, and Keuzes plays the user in the selection dialog.
// Koppel commits its setup, so a Rollback after the call under test separates what the coupling
// committed from what it left open. The dossier mixes decimal commas with decimal points and
// carries escaped characters, so one text exercises both notations and the decoding.
const QString VolledigDossier = QStringLiteral(
    "<antwoord><locatieDossier><id>77</id><naam>Caf\u00e9 &amp; Bar \"De Hoek\" &lt;1&gt;</naam>"
    "<adres><straat>Markt</straat><huisnummer>12</huisnummer><huisletter>b</huisletter>"
    "<huisnummertoevoeging>2</huisnummertoevoeging><postcode>1234 "
    "AB</postcode><plaatsnaam>Jovik</plaatsnaam></adres>"
    "<subject><betrokkene><rechtspersoon><naamRechtspersoon>O'Hoek &amp; Zn</naamRechtspersoon>"
    "<handelsRegisternummer>87654321</handelsRegisternummer><telefoonnummer>0109876543</telefoonnummer>"
    "<faxnummer>0101111111</faxnummer><correspondentieadres><straatnaam>Postbus</straatnaam>"
    "<huisnummer>500</huisnummer><postcode>3000AA</postcode><plaatsnaam>Rotterdam</plaatsnaam>"
    "</correspondentieadres></rechtspersoon></betrokkene></subject>"
    "<horeca><omschrijving>Eetcaf\u00e9</omschrijving><bedrijftype><ondernemingstype>Overig</"
    "ondernemingstype>"
    "<ondernemingsvorm>Slijterij</ondernemingsvorm><rechtsvorm>VOF</rechtsvorm><soort>horeca</soort></"
    "bedrijftype>"
    "<behendigheidsautomaten>2</behendigheidsautomaten><kansspelautomaten>1</kansspelautomaten>"
    "<lokaliteiten><lokaliteit><id>501</id><beschrijving>Zaal</beschrijving><hoogte>2,75</hoogte>"
    "<oppervlakte>12</oppervlakte></lokaliteit><lokaliteit><id>503</id><beschrijving>Serre</beschrijving>"
    "<hoogte>2.5</hoogte><oppervlakte>14</oppervlakte></lokaliteit></lokaliteiten>"
    "<terrassen><terras><beschrijving>Voor</beschrijving><breedte>3</breedte><lengte>4</lengte>"
    "<oppervlakte>12</oppervlakte><ligging>straat</ligging></terras><terras><beschrijving>Achter</"
    "beschrijving>"
    "<breedte>2,5</breedte><lengte>5</lengte><oppervlakte>12,5</oppervlakte><ligging>tuin</ligging></terras>"
    "</terrassen></horeca></locatieDossier></antwoord>");

// A selection dialog that answers from a script and records what it was shown.
class Keuzes : public TSxoSelectieVenster {
public:
    // Returns mrOk only when the script supplies a row index of zero or more; otherwise Keuze is
    // -1 and the result is mrCancel.
    TModalResult ToonBedrijven(const TSxoRijen& Rijen, int& Keuze) override
    {
        // The rows are recorded before anything is answered, so a cancelled list is counted in
        // Getoond as well.
        Getoond << Rijen;
        if (Tijdens) {
            // The callback runs from a local, so it may assign a new Tijdens without destroying
            // the function that is executing.
            auto tijdens = std::move(Tijdens);
            tijdens();
        }
        // A script that has run out means cancel. With Antwoorden set to {0} the first dialog
        // picks row 0 and each later one is cancelled.
        Keuze = Antwoorden.isEmpty() ? -1 : Antwoorden.takeFirst();
        return Keuze >= 0 ? mrOk : mrCancel;
    }
    QList<int> Antwoorden;
    QList<TSxoRijen> Getoond;
    std::function<void()> Tijdens; // what a user does while the dialog is open
};

class SquitXODossierTest : public SquitXOTestBase {
protected:
    void SetUp() override
    {
        SquitXOTestBase::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone. Without
        // this check Sxo() would be used before the coupling was installed.
        if (IsSkipped() || HasFatalFailure())
            return;
        FKeuzes = std::make_shared<Keuzes>();
        // The coupling and the test share this object, so a test can script answers and read what
        // was shown after the call.
        Sxo().SetSelectieVenster(FKeuzes);
    }
    // The company as the dossier tests see it: room 1 (key 501), room 502 that the dossier
    // drops, a terrace the dossier keeps (3 by 4) and one it drops, each with an opening
    // time, and three machines of chance.
    void Koppel()
    {
        // The key is text in the subject table and equals the id of the full dossier, 77.
        Exec(QStringLiteral("update subject set sxolocdsleutel = '77' where subjectid = 1"));
        // Key 501 is in the dossier, so this room must be updated in place and keep its id.
        Exec(QStringLiteral("update lokaliteit set sxonr = 501 where lokaliteitid = 1"));
        // Sizes are stored in hundredths: 1000 is an area of 10 and 300 a height of 3. Key 502 is
        // absent from the dossier.
        FRoom502 =
            Insert(QStringLiteral("GEN_LOKALITEITID"),
                   "insert into lokaliteit (lokaliteitid, bedrijfnr, nummer, beschrijving, oppervlakte, "
                   "hoogte, sxonr) values (%1, 1, 2, 'Oud', 1000, 300, 502)");
        // 300 by 400 equals the dossier's 3 by 4, while area and description differ on purpose. If
        // the id survives, the terrace was recognised by its width and length and the other
        // columns were refreshed.
        FTerrasKeep = Insert(QStringLiteral("GEN_TERRASID"),
                             "insert into terras (terrasid, bedrijfnr, nummer, breedte, lengte, oppervlakte, "
                             "beschrijving) values (%1, 1, 1, 300, 400, 1000, 'oud voor')");
        // No terrace in the dossier measures 1 by 1, so this row has nothing to match.
        FTerrasDrop = Insert(QStringLiteral("GEN_TERRASID"),
                             "insert into terras (terrasid, bedrijfnr, nummer, breedte, lengte, oppervlakte, "
                             "beschrijving) values (%1, 1, 2, 100, 100, 100, 'weg')");
        // Both terraces get an opening time, so the tests can see that a dropped terrace takes its
        // own along and a kept one does not lose it.
        for (int t : {FTerrasKeep, FTerrasDrop})
            Exec(QStringLiteral(
                     "insert into terrasoptijden (terrasoptijdenid, terrasnr, dag) values (%1, %2, 1)")
                     .arg(Db().GetAnyID(QStringLiteral("GEN_TERRASOPTIJDENID")))
                     .arg(t));
        // Three machines of type 1, where the full dossier asks for one of type 1 and two of type
        // 2. The total is equal, so a comparison of counts alone would miss the difference.
        for (int i = 0; i < 3; ++i)
            Insert(QStringLiteral("GEN_SPEELAUTOID"),
                   "insert into speelauto (speelautoid, bedrijfnr, speelautotypenr) values (%1, 1, 1)");
        // Without this commit the Rollback in the tests would throw away the setup together with
        // the coupling's work.
        Db().CommitRetaining();
    }
    // Draws the id from the sequence first and puts it in place of %1. Tests rely on the sequence
    // moving by one: the row the coupling adds next is expected at the returned id plus one.
    int Insert(const QString& Seq, const QByteArray& Sql)
    {
        const int id = Db().GetAnyID(Seq);
        Exec(QString::fromLatin1(Sql).arg(id));
        return id;
    }
    void Exec(const QString& Sql) { Db().ExecuteSQLStatement(Sql); }
    // A snapshot for before-and-after comparison. Subject and company are limited to number 1, but
    // the other four tables are read whole, so a row written to another company shows up too.
    // Ordering by key keeps two snapshots comparable.
    QStringList Bedrijf()
    {
        return Rows(QStringLiteral("select * from subject where subjectid = 1")) +
               Rows(QStringLiteral("select * from bedrijf where bedrijfid = 1")) +
               Rows(QStringLiteral("select * from lokaliteit order by lokaliteitid")) +
               Rows(QStringLiteral("select * from terras order by terrasid")) +
               Rows(QStringLiteral("select * from terrasoptijden order by terrasoptijdenid")) +
               Rows(QStringLiteral("select * from speelauto order by speelautoid"));
    }
    QString Text(const QString& Sql) { return Db().GetText(Sql); }
    int Int(const QString& Sql) { return Db().GetInteger(Sql, -99); }

    std::shared_ptr<Keuzes> FKeuzes;
    // Filled by Koppel and 0 in tests that do not call it.
    int FRoom502 = 0, FTerrasKeep = 0, FTerrasDrop = 0;
};

// Runs every test here once per backend, each time on a fixture database built anew in SetUp.
INSTANTIATE_TEST_SUITE_P(Backends, SquitXODossierTest, ::testing::ValuesIn(AllBackends()),
                         BackendNamePrinter());

TEST_P(SquitXODossierTest, DossierWrittenIntoTheCompany)
{
    Koppel();
    Sxo().UpdateSubjectBedrijf(1, VolledigDossier, false);
    Db().Rollback(); // what was written is committed

    // The name is replaced while org_naam keeps the fixture's value. The house letter and its
    // addition reach the street text as "b 2", and the telephone number comes from the legal
    // person.
    EXPECT_EQ(Rows(QStringLiteral(
                  "select naam, org_naam, straat, subjecttype, subjecttypenr, plaats, subjectsoort, "
                  "telefoonnummer, sxolocdsleutel from subject where subjectid = 1")),
              QStringList(QStringLiteral("Caf\u00e9 & Bar \"De Hoek\" <1>|Caf\u00e9 De Hoek|") +
                          MakeStraat(QStringLiteral("Markt"), 12, QStringLiteral("b 2"), false) +
                          QStringLiteral("|Slijterij|2|Jovik|horeca|0109876543|77")));
    // Postal and visiting address each from their own element.
    EXPECT_EQ(Rows(QStringLiteral(
                  "select naam, handelsnaam, kvknummer, telefoonnummer, faxnummer, post_straatnaam, "
                  "post_straatnummer, post_straatletter, post_postcode, post_postcodecijfer, "
                  "post_postcodeletter, post_plaats from bedrijf where bedrijfid = 1")),
              QStringList(
                  QStringLiteral("Caf\u00e9 & Bar \"De Hoek\" <1>|O'Hoek & Zn|87654321|0109876543|0101111111|"
                                 "Postbus|500|<null>|3000AA|3000|AA|Rotterdam")));
    // The descriptions are resolved to reference numbers: Overig is type 4, Slijterij is form 2
    // and VOF is legal form 3. The addition and the letter share one column here, in the order
    // "2b", unlike in the subject's street.
    EXPECT_EQ(
        Rows(QStringLiteral("select straatnaam, straatnummer, straatletter, postcode, postcodecijfer, "
                            "postcodeletter, plaats, beschrijving, ondernemingstypenr, ondernemingsvormnr, "
                            "rechtsvormnr from bedrijf where bedrijfid = 1")),
        QStringList(QStringLiteral("Markt|12|2b|1234 A|1234| A|Jovik|Eetcaf\u00e9|4|2|3")));
    // Rooms by key: 501 updated in place ("2,75" is 275), 503 added, 502 gone.
    EXPECT_EQ(
        Rows(QStringLiteral("select lokaliteitid, nummer, oppervlakte, hoogte, beschrijving, sxonr from "
                            "lokaliteit where bedrijfnr = 1 order by nummer")),
        QStringList({QStringLiteral("1|1|1200|275|Zaal|501"),
                     QStringLiteral("%1|2|1400|250|Serre|503").arg(FRoom502 + 1)}));
    // Terraces: the 3 by 4 one kept with its opening time, the other gone with its own.
    EXPECT_EQ(Rows(QStringLiteral(
                  "select terrasid, nummer, breedte, lengte, oppervlakte, beschrijving, ligging from "
                  "terras where bedrijfnr = 1 order by nummer, terrasid")),
              QStringList({QStringLiteral("%1|1|300|400|1200|Voor|straat").arg(FTerrasKeep),
                           QStringLiteral("%1|2|250|500|1250|Achter|tuin").arg(FTerrasDrop + 1)}));
    // The query has no filter, so a leftover of the dropped terrace or an opening time made for
    // the new one would fail here.
    EXPECT_EQ(Rows(QStringLiteral("select terrasnr from terrasoptijden")),
              QStringList(QString::number(FTerrasKeep)));
    // One gambling machine is one row of type 1, and two games of skill are two rows of type 2.
    EXPECT_EQ(Rows(QStringLiteral("select speelautotypenr from speelauto where bedrijfnr = 1 order by "
                                  "speelautotypenr")),
              QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2")}));
}

// A missing horeca element means that nothing is known about that part, not that it is empty.
// Rooms, terraces and machines must therefore survive a dossier that lists none.
TEST_P(SquitXODossierTest, WithoutHorecaItsColumnsStay)
{
    Koppel();
    const QStringList horeca{
        Rows(QStringLiteral("select beschrijving, ondernemingstypenr, ondernemingsvormnr, "
                            "rechtsvormnr from bedrijf"))};
    const QStringList rest = Rows(QStringLiteral("select * from lokaliteit order by lokaliteitid")) +
                             Rows(QStringLiteral("select * from terras order by terrasid")) +
                             Rows(QStringLiteral("select * from speelauto order by speelautoid"));
    // This dossier has a bare locatieDossier as its root, where the full one is wrapped in an
    // antwoord element; both forms are accepted.
    Sxo().UpdateSubjectBedrijf(1,
                               QStringLiteral("<locatieDossier><id>77</id><naam>Nieuw</"
                                              "naam><adres><straat>Plein</straat></adres></locatieDossier>"),
                               false);
    // The name and street do change, which proves that the dossier was processed and that the
    // unchanged columns below are not the result of a skipped update.
    EXPECT_EQ(Text(QStringLiteral("select naam from bedrijf where bedrijfid = 1")), QStringLiteral("Nieuw"));
    EXPECT_EQ(Text(QStringLiteral("select straatnaam from bedrijf where bedrijfid = 1")),
              QStringLiteral("Plein"));
    // Without a legal person the postal columns and trade name stay too.
    EXPECT_EQ(Text(QStringLiteral("select handelsnaam from bedrijf where bedrijfid = 1")),
              QStringLiteral("De Hoek B.V."));
    EXPECT_EQ(Rows(QStringLiteral(
                  "select beschrijving, ondernemingstypenr, ondernemingsvormnr, rechtsvormnr from bedrijf")),
              horeca);
    EXPECT_EQ(Rows(QStringLiteral("select * from lokaliteit order by lokaliteitid")) +
                  Rows(QStringLiteral("select * from terras order by terrasid")) +
                  Rows(QStringLiteral("select * from speelauto order by speelautoid")),
              rest);
}

// An update is all or nothing. Each refusal must reach the caller as an exception, and no part of
// the dossier may have been committed by then.
TEST_P(SquitXODossierTest, RefusedDossiersLeaveTheCompanyAsItWas)
{
    Koppel();
    const QStringList voor = Bedrijf();
    QString dubbel = VolledigDossier;
    // Renaming 503 gives two rooms with key 501, which leaves no single row for that key to
    // update.
    dubbel.replace(QStringLiteral("<id>503</id>"), QStringLiteral("<id>501</id>"));
    struct Case {
        const char* Name;
        QString Dossier;
    };
    // Besides the duplicate key these are a text that ends halfway, well-formed XML without a
    // locatieDossier, no text at all, and a document type with nested entities.
    const QList<Case> cases{
        {"a room key twice in the dossier", dubbel},
        {"cut off", VolledigDossier.left(VolledigDossier.size() / 2)},
        {"no dossier", QStringLiteral("<antwoord><fout>niet gevonden</fout></antwoord>")},
        {"empty", QString()},
        {"entities",
         QStringLiteral("<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
                        "<locatieDossier><naam>&b;</naam></locatieDossier>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_THROW(Sxo().UpdateSubjectBedrijf(1, c.Dossier, false), Exception);
        // The Rollback clears what the failed call left open in the transaction. A difference
        // after it can only be something that was committed before the failure.
        Db().Rollback();
        EXPECT_EQ(Bedrijf(), voor);
    }
    // Two rooms with one key in the database: the map refuses the second.
    Exec(QStringLiteral("update lokaliteit set sxonr = 501 where lokaliteitid = %1").arg(FRoom502));
    // Committed so that the duplicate outlives the Rollback below and is part of the state that
    // must be preserved.
    Db().CommitRetaining();
    const QStringList metDubbel = Bedrijf();
    EXPECT_THROW(Sxo().GetAllIDs(1, QStringLiteral("lokaliteit")), EListError);
    // The error that GetAllIDs raises on the duplicate comes out of the whole update as well, so
    // existing rows with an ambiguous key stop the update before it can be committed.
    EXPECT_THROW(Sxo().UpdateSubjectBedrijf(1, VolledigDossier, false), EListError);
    Db().Rollback();
    EXPECT_EQ(Bedrijf(), metDubbel);
}

// GetAllIDs maps the outside key to the room id. A room with a null key still needs an entry, and
// a negative number keeps it apart from the positive keys.
TEST_P(SquitXODossierTest, RoomsWithoutKeyByPosition)
{
    Exec(QStringLiteral("update lokaliteit set sxonr = 0 where lokaliteitid = 1"));
    const int tweede = Insert(QStringLiteral("GEN_LOKALITEITID"),
                              "insert into lokaliteit (lokaliteitid, bedrijfnr, sxonr) values (%1, 1, 9)");
    const int derde = Insert(QStringLiteral("GEN_LOKALITEITID"),
                             "insert into lokaliteit (lokaliteitid, bedrijfnr) values (%1, 1)");
    const QMap<int, int> ids = Sxo().GetAllIDs(1, QStringLiteral("lokaliteit"));
    // The third room has a null key and is found under -2, its zero-based position negated. For
    // the first room the stored 0 and the negated position 0 coincide. The second keeps its own
    // key 9.
    EXPECT_EQ(ids, (QMap<int, int>{{0, 1}, {9, tweede}, {-2, derde}}));
}

// The dossier overwrites the company only when there is no running process and the setting is not
// "ja". Either condition alone is enough to keep the local data.
TEST_P(SquitXODossierTest, TheLeadingSide)
{
    Koppel();
    FPeer.SetDossier(77, VolledigDossier);
    struct Case {
        const char* Setting;
        bool Lopend;
        bool Ververst;
    };
    // The cases with the fixture's running process first: the others take it away.
    for (const Case& c : {Case{"nee", true, false}, Case{"ja", true, false}, Case{"ja", false, false},
                          Case{"nee", false, true}, Case{"", false, true}}) {
        SCOPED_TRACE(std::string(c.Setting) + (c.Lopend ? " running" : ""));
        SetSetting("squit_yol_ravedad_vanuit_yol", QString::fromLatin1(c.Setting));
        // The name is put back each round, because a refresh in an earlier round would otherwise
        // hide that a later one did nothing.
        Exec(QStringLiteral("update bedrijf set naam = 'Oud' where bedrijfid = 1"));
        // Removing the state rows takes the running process away for good, and repeating it is
        // harmless. The other branch makes sure that a "running" case really has one, since it
        // would otherwise test something else.
        if (!c.Lopend)
            Exec(QStringLiteral("delete from state where entity = 1"));
        else if (FData->CountRunningProces(1) == 0)
            GTEST_FAIL() << "the fixture's company has no running process";
        Db().CommitRetaining();
        const qsizetype calls = FPeer.Calls().size();
        // The linked key is returned whether or not the dossier was fetched, so the return value
        // does not tell if the company was refreshed.
        EXPECT_EQ(Sxo().UpdateSquitSubjectFromYOL(1), 77);
        // A refresh costs exactly one exchange. When the local side leads, the peer is not
        // contacted at all.
        EXPECT_EQ(FPeer.Calls().size(), calls + (c.Ververst ? 1 : 0));
        EXPECT_EQ(Text(QStringLiteral("select naam from bedrijf where bedrijfid = 1")),
                  c.Ververst ? QStringLiteral("Caf\u00e9 & Bar \"De Hoek\" <1>") : QStringLiteral("Oud"));
    }
    // A stored '0' counts as not linked, just as a missing key would.
    Exec(QStringLiteral("update subject set sxolocdsleutel = '0' where subjectid = 1"));
    // EXPECT_THROW cannot look at the text, so the messages are checked by catching the exception.
    // ADD_FAILURE reports the case in which nothing was thrown.
    try {
        Sxo().UpdateSquitSubjectFromYOL(1);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Subject niet aan SXO gekoppeld."));
    }
    // Here the key is passed directly, so the lower call must refuse 0 by itself without relying
    // on its callers.
    try {
        QString x;
        Sxo().GetLocatieDossier(1, 0, x);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("GetLocatieDossier krijgt geen SxoSleutel mee."));
    }
}

// Builds a company with awkward characters and sizes that end in a half, sends it, and compares
// the complete message. Order and escaping of the elements are therefore part of what is tested.
TEST_P(SquitXODossierTest, DossierSentWithItsNumberForms)
{
    Exec(QStringLiteral(
        "update subject set sxolocdsleutel = '77', subjectsoort = 'horeca & co' where subjectid = 1"));
    Exec(QStringLiteral(
        "update bedrijf set naam = 'De <Hoek> & \"Co\"', straatletter = 'b', ondernemingstypenr = 4, "
        "ondernemingsvormnr = 2, rechtsvormnr = 3 where bedrijfid = 1"));
    // The height is sent exactly, 275 as "2.75", but the area as a whole number. 1250 is 12.5 and
    // goes to 12, the even neighbour.
    Exec(QStringLiteral("update lokaliteit set hoogte = 275, oppervlakte = 1250 where lokaliteitid = 1"));
    // 1350 is 13.5 and goes to 14. Together with the 12 of the first room this tells rounding to
    // even from rounding down or up.
    Insert(QStringLiteral("GEN_LOKALITEITID"),
           "insert into lokaliteit (lokaliteitid, bedrijfnr, nummer, beschrijving, "
           "hoogte, oppervlakte) values (%1, 1, 2, 'Serre', 250, 1350)");
    Insert(QStringLiteral("GEN_LOKALITEITID"),
           "insert into lokaliteit (lokaliteitid, bedrijfnr, nummer, beschrijving, "
           "hoogte, oppervlakte) values (%1, 1, 3, 'Kelder', 300, 0)");
    // Terraces round differently from rooms: a half goes up. Width 250 becomes 3, length 1250
    // becomes 13, and area 1250 becomes 13 where a room with the same area gives 12. Sharing one
    // rounding helper between the two would change the message.
    Insert(QStringLiteral("GEN_TERRASID"),
           "insert into terras (terrasid, bedrijfnr, nummer, beschrijving, breedte, "
           "lengte, ligging, oppervlakte) values (%1, 1, 1, 'Voor', 250, 1250, 'straat', "
           "1250)");
    Insert(QStringLiteral("GEN_SPEELAUTOID"),
           "insert into speelauto (speelautoid, bedrijfnr, speelautotypenr) values (%1, 1, 2)");
    Db().CommitRetaining();
    // An assertion that stops the test, because last() below needs at least one recorded call.
    ASSERT_TRUE(Sxo().PutLocatieDossier(1));
    const SquitStandIn::Call call = FPeer.Calls().last();
    EXPECT_EQ(
        call.Message,
        QStringLiteral(
            "<putLocatieDossier><id>77</id><naam>De &lt;Hoek&gt; &amp; &quot;Co&quot;</naam>"
            "<statusVolgnummer>10</statusVolgnummer><bedrijftype><ondernemingstype>Overig</ondernemingstype>"
            "<ondernemingsvorm>Slijterij</ondernemingsvorm><rechtsvorm>VOF</rechtsvorm><soort>horeca &amp; "
            "co</soort></bedrijftype><adres><straat>Markt</straat><huisnummer>1</huisnummer><huisletter>b"
            "</huisletter><postcode>1234AB</postcode><plaatsnaam>Jovik</plaatsnaam></adres><alcohol>true"
            "</alcohol><behendigheidsautomaten>1</behendigheidsautomaten><kansspelautomaten>0"
            "</kansspelautomaten><lokaliteiten><lokaliteit><beschrijving>Gelagkamer</"
            "beschrijving><hoogte>2.75"
            "</hoogte><oppervlakte>12</oppervlakte></lokaliteit><lokaliteit><beschrijving>Serre</"
            "beschrijving>"
            "<hoogte>2.5</hoogte><oppervlakte>14</oppervlakte></lokaliteit><lokaliteit><beschrijving>Kelder"
            "</beschrijving><hoogte>3</hoogte><oppervlakte>0</oppervlakte></lokaliteit></lokaliteiten>"
            "<terrassen><terras><beschrijving>Voor</beschrijving><breedte>3</breedte><lengte>13</lengte>"
            "<ligging>straat</ligging><oppervlakte>13</oppervlakte></terras></terrassen></"
            "putLocatieDossier>"));
    // There is no closing tag in the expected text, so only the start of the reference number is
    // fixed here.
    EXPECT_TRUE(call.Settings.contains(QStringLiteral("<refnumber>1234AB")));

    // "alcholovrij" exactly is the only form without alcohol.
    Exec(QStringLiteral(
        "update ondernemingsvorm set beschrijving = 'alcholovrij' where ondernemingsvormid = 2"));
    // The company was given form 2 above, so changing the description of that row is enough to
    // turn alcohol from true to false.
    EXPECT_TRUE(Sxo().MakeLocatieDossierXML(1).contains(QStringLiteral("<alcohol>false</alcohol>")));
    Exec(QStringLiteral("update subject set sxolocdsleutel = null where subjectid = 1"));
    EXPECT_THROW(Sxo().MakeLocatieDossierXML(1), Exception);
    // Subject 2 gets a key first, so that the refusal can only be about it not being a company.
    Exec(QStringLiteral("update subject set sxolocdsleutel = '5' where subjectid = 2"));
    try {
        Sxo().MakeLocatieDossierXML(2);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Het subject is geen bedrijf. Personen worden nog niet ondersteund."));
    }
}

// Text is converted to hundredths with a half going to the even neighbour: "0,125" is 12.5 and
// gives 12, "0,135" is 13.5 and gives 14. Just over the half, "0,1251" is 12.51 and gives 13.
TEST_P(SquitXODossierTest, NumberFormsRoundTheirHalves)
{
    struct Case {
        const char* Text;
        bool Ok;
        int Value;
    };
    for (const Case& c :
         {Case{"2,75", true, 275}, Case{"2.75", true, 275}, Case{"3", true, 300}, Case{"0,125", true, 12},
          Case{"0,135", true, 14}, Case{"0,1251", true, 13}, Case{" 12,5 ", true, 1250},
          Case{"-1,5", true, -150}, Case{"", false, 0}, Case{"abc", false, 0}, Case{"1.2.3", false, 0}}) {
        SCOPED_TRACE(c.Text);
        int h = 0;
        EXPECT_EQ(SxoHonderdsten(QString::fromLatin1(c.Text), h), c.Ok);
        // For text that is not a number only the false result is promised, so the output value is
        // not compared.
        if (c.Ok) {
            EXPECT_EQ(h, c.Value);
        }
    }
    // The way back uses a decimal point, drops trailing zeros and keeps a leading zero: 250 is
    // "2.5", 300 is "3" and 5 is "0.05".
    EXPECT_EQ(SxoHonderdstenTekst(275), QStringLiteral("2.75"));
    EXPECT_EQ(SxoHonderdstenTekst(250), QStringLiteral("2.5"));
    EXPECT_EQ(SxoHonderdstenTekst(300), QStringLiteral("3"));
    EXPECT_EQ(SxoHonderdstenTekst(5), QStringLiteral("0.05"));
}

// UpdateColumn converts a text to the column's kind before storing it. The cases run in order on
// the same company row, and each one is read back before the next.
TEST_P(SquitXODossierTest, UpdateColumnKinds)
{
    struct Case {
        const char* Column;
        int Kind;
        QString Value;
        int Max;
        QString Stored;
    };
    // A Max of 0 sets no limit, while 2 cuts "O'Brien" to "O'". A null string stores null for
    // text, number and date alike, but a number that cannot be read becomes 0. Dates arrive as a
    // day number in text. An unknown kind, 7, leaves the column alone without an error.
    const QList<Case> cases{
        {"HANDELSNAAM", SxoKolomTekst, QStringLiteral("O'Brien & Zn \u00e9"), 0,
         QStringLiteral("O'Brien & Zn \u00e9")},
        {"HANDELSNAAM", SxoKolomTekst, QStringLiteral("O'Brien"), 2, QStringLiteral("O'")},
        {"HANDELSNAAM", SxoKolomTekst, QString(), 0, QStringLiteral("<null>")},
        {"STRAATNUMMER", SxoKolomGetal, QStringLiteral("17"), 0, QStringLiteral("17")},
        {"STRAATNUMMER", SxoKolomGetal, QStringLiteral("x1"), 0, QStringLiteral("0")},
        {"STRAATNUMMER", SxoKolomGetal, QString(), 0, QStringLiteral("<null>")},
        {"KVKINSCHRIJFDATUM", SxoKolomDatum, QString::number(int(EncodeDate(2024, 3, 5))), 0,
         QStringLiteral("2024-03-05")},
        {"KVKINSCHRIJFDATUM", SxoKolomDatum, QString(), 0, QStringLiteral("<null>")},
        {"NAAM", 7, QStringLiteral("niets"), 0, QStringLiteral("Caf\u00e9 De Hoek")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Column + std::string(" ") + c.Value.toStdString());
        Sxo().UpdateColumn(QStringLiteral("bedrijf"), QString::fromLatin1(c.Column), c.Kind, 1,
                           QStringLiteral("bedrijfid"), c.Value, c.Max);
        QString stored = Rows(QStringLiteral("select %1 from bedrijf where bedrijfid = 1")
                                  .arg(QString::fromLatin1(c.Column)))
                             .value(0);
        // The value may be printed with a time behind it, so only the ten characters of the date
        // are compared. The null marker is left whole.
        if (c.Kind == SxoKolomDatum && stored != QLatin1String("<null>"))
            stored = stored.left(10);
        EXPECT_EQ(stored, c.Stored);
    }
    EXPECT_THROW(Sxo().UpdateColumn(QStringLiteral("bedrijf"), QStringLiteral("GEENKOLOM"), SxoKolomTekst, 1,
                                    QStringLiteral("bedrijfid"), QStringLiteral("x")),
                 Exception);
    // Checked first because last() needs a message to be there.
    ASSERT_FALSE(FAsk->Messages().isEmpty());
    // The reported statement shows the placeholders :waarde and :sleutel: values travel as
    // parameters, which is also why the quote in "O'Brien" needs no escaping.
    EXPECT_TRUE(FAsk->Messages().last().contains(
        QStringLiteral("SQL FAILED:\r\nupdate bedrijf set GEENKOLOM = :waarde where bedrijfid = :sleutel")));
}

// The steps build on each other. The company is found by key, then picked from a list, then
// created from a dossier, and at last created without one. The links and scripted answers left by
// one step are the starting point of the next.
TEST_P(SquitXODossierTest, FindingTheCompanyOfACase)
{
    // A linked key.
    Exec(QStringLiteral("update subject set sxolocdsleutel = '77' where subjectid = 1"));
    EXPECT_EQ(Sxo().GetSubjectIDFromSquitLocatiedossierNummer(77), 1);
    // -1 means that no subject carries the key; this lookup does not throw.
    EXPECT_EQ(Sxo().GetSubjectIDFromSquitLocatiedossierNummer(78), -1);
    Exec(QStringLiteral("update subject set sxolocdsleutel = null where subjectid = 1"));

    // An address match picked: the subject gets the dossier's key.
    const QString op =
        QStringLiteral("<locatieDossier><id>88</id><naam>Hoek</naam><adres><postcode>1234AB</postcode>"
                       "<huisnummer>1</huisnummer></adres></locatieDossier>");
    FPeer.SetDossier(88, op);
    FKeuzes->Antwoorden = {0};
    // Another exchange started from the open dialog is refused.
    QString geweigerd;
    // Runs while FindSubjectForZaak is waiting for the dialog, so this is a second exchange inside
    // the first. If it were let through, geweigerd would stay empty and the comparison below would
    // fail.
    FKeuzes->Tijdens = [&] {
        try {
            QString x;
            Sxo().GetReferentieTabellen(1, x);
        } catch (const Exception& e) {
            geweigerd = e.Message();
        }
    };
    bool created = false;
    EXPECT_EQ(Sxo().FindSubjectForZaak(QString(), QString(), 88, created), 1);
    EXPECT_FALSE(created);
    EXPECT_EQ(geweigerd, QString::fromLatin1(SxoUitwisselingLoopt));
    // Picking a row also writes the link, so the same dossier can be found by its key from then
    // on.
    EXPECT_EQ(Text(QStringLiteral("select sxolocdsleutel from subject where subjectid = 1")),
              QStringLiteral("88"));
    // One list was shown: after a pick among the address matches the list of unlinked companies is
    // not offered.
    ASSERT_EQ(FKeuzes->Getoond.size(), 1);
    EXPECT_EQ(FKeuzes->Getoond[0].Kolommen,
              QStringList({QStringLiteral("SUBJECTNR"), QStringLiteral("NAAM"), QStringLiteral("STRAAT"),
                           QStringLiteral("PLAATS")}));
    EXPECT_EQ(FKeuzes->Getoond[0].Rijen.size(), 1);

    // Both lists cancelled: a new company from the dossier. The unlinked list holds the
    // companies whose subject has no key.
    Exec(QStringLiteral("update subject set sxolocdsleutel = '0' where subjectid = 1"));
    FKeuzes->Getoond.clear();
    created = false;
    // The single scripted answer was used up above, so both dialogs are cancelled.
    const int nieuw = Sxo().FindSubjectForZaak(QString(), QString(), 88, created);
    EXPECT_TRUE(created);
    EXPECT_GT(nieuw, 2);
    ASSERT_EQ(FKeuzes->Getoond.size(), 2);
    // Subject 1 has key '0' at this point and is still listed, so 0 is treated as unlinked here
    // too.
    EXPECT_EQ(FKeuzes->Getoond[1].Rijen.value(0).value(0).toInt(), 1);
    // The new company must survive this, which shows that the dossier route commits its own work.
    Db().Rollback();
    EXPECT_EQ(Rows(QStringLiteral(
                       "select s.sxolocdsleutel, s.naam, s.org_naam, s.eigenaar, b.naam, b.doe_integratie "
                       "from subject s, bedrijf b where b.subjectnr = s.subjectid and s.subjectid = %1")
                       .arg(nieuw)),
              QStringList(QStringLiteral("88|Hoek|Hoek|") + FData->GetCurrentGebruikerNaam() +
                          QStringLiteral("|Hoek|1")));

    // A dossier without id cannot make a company.
    FPeer.SetDossier(89, QStringLiteral("<locatieDossier><naam>Zonder</naam></locatieDossier>"));
    // The caller does pass key 89, but the link is taken from the dossier's own id and the
    // requested key does not stand in for it.
    try {
        Sxo().FindSubjectForZaak(QString(), QString(), 89, created);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Geen locatiedossier id, kan niet verder."));
    }

    // Without a key: a company from the case alone, not committed here.
    created = false;
    const int uitZaak = Sxo().FindSubjectForZaak(QString(), QString(), 0, created);
    EXPECT_TRUE(created);
    // No dossier means key -1 and reference number 1 for form, type and legal form.
    EXPECT_EQ(
        Rows(QStringLiteral("select s.sxolocdsleutel, b.ondernemingsvormnr, b.ondernemingstypenr, "
                            "b.rechtsvormnr, b.doe_integratie from subject s, bedrijf b where b.subjectnr = "
                            "s.subjectid and s.subjectid = %1")
                 .arg(uitZaak)),
        QStringList(QStringLiteral("-1|1|1|1|1")));
    // Unlike the company made from a dossier, this one disappears on Rollback, so keeping it is up
    // to the caller.
    Db().Rollback();
    EXPECT_EQ(Int(QStringLiteral("select count(*) from subject where subjectid = %1").arg(uitZaak)), 0);
}

} // namespace
