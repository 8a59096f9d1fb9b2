// Prints the Squit XO figures on SQLite and, when the test server is set, PostgreSQL, against
// the local ReruRaz stand-in: refreshing a company with 20 rooms and 10 terraces from its
// dossier when it opens (UpdateSquitSubjectFromYOL; the calling thread's own time, goal under
// 100 ms: it runs on every company open) and sending the company as a dossier (PutLocatieDossier);
// taking over a period of 100 cases, each with its dossier and three persons (SynchroniseerSquit;
// cases per second of own time, goal 20: the user waits at the waiting window) and reporting one
// case (PutZaak).
#include "bench/BenchSupport.h"
#include "common/UserInteraction.h"
#include "common/uOraBaseDatabase.h"
#include "desk/couplings/clients/dmSquitXOClientKoppeling.h"
#include "desk/couplings/clients/platform/uCurlHttp.h"
#include "domain/dmData.h"
#include "tests/desk/couplings/SquitStandIn.h"
#include "tests/support/TestFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <ctime>

namespace {

// These numbers shape the dossier; the printed counts come from the database, so a difference
// between the two shows that the refresh did not take everything over.
constexpr int Kamers = 20;
constexpr int Terrassen = 10;
constexpr int Rondes = 20;

QString Dossier()
{
    QString x = QStringLiteral(
        "<antwoord><locatieDossier><id>77</id><naam>Caf\u00e9 De Hoek</naam><adres><straat>Markt</straat>"
        "<huisnummer>1</huisnummer><postcode>1234AB</postcode><plaatsnaam>Jovik</plaatsnaam></adres>"
        "<subject><betrokkene><rechtspersoon><naamRechtspersoon>De Hoek B.V.</naamRechtspersoon>"
        "<telefoonnummer>0101234567</telefoonnummer><correspondentieadres><straatnaam>Postbus</straatnaam>"
        "<huisnummer>5</huisnummer><postcode>3000AA</postcode><plaatsnaam>Rotterdam</plaatsnaam>"
        "</correspondentieadres></rechtspersoon></betrokkene></subject><horeca><omschrijving>Eetcaf\u00e9"
        "</omschrijving><bedrijftype><ondernemingstype>Overig</ondernemingstype><ondernemingsvorm>Slijterij"
        "</ondernemingsvorm><rechtsvorm>VOF</rechtsvorm><soort>horeca</soort></bedrijftype>"
        "<behendigheidsautomaten>2</behendigheidsautomaten><kansspelautomaten>1</"
        "kansspelautomaten><lokaliteiten>");
    for (int i = 1; i <= Kamers; ++i)
        x += QStringLiteral("<lokaliteit><id>%1</id><beschrijving>Zaal %1</beschrijving><hoogte>2,%2</hoogte>"
                            "<oppervlakte>%3</oppervlakte></lokaliteit>")
                 .arg(1000 + i)
                 .arg(50 + i)
                 .arg(10 + i);
    x += QStringLiteral("</lokaliteiten><terrassen>");
    for (int i = 1; i <= Terrassen; ++i)
        x += QStringLiteral("<terras><beschrijving>Terras %1</beschrijving><breedte>%1</breedte><lengte>4,5"
                            "</lengte><oppervlakte>%2</oppervlakte><ligging>straat</ligging></terras>")
                 .arg(i)
                 .arg(i * 4.5);
    return x + QStringLiteral("</terrassen></horeca></locatieDossier></antwoord>");
}

// Times refreshing and sending one company. The coupling is installed for the whole process, so it
// is removed again before the data module and the server it works with go out of scope.
void Measure(TDbBackend Backend)
{
    const char* naam = Backend == dbSQLite ? "SQLite" : "PostgreSQL";
    testsupport::TFixtureDatabase fix(Backend);
    if (!fix.Available()) {
        std::printf("%-10s  not available: %s\n", naam, qPrintable(fix.Problem()));
        return;
    }
    TOraBaseDatabase& db = fix.Db();
    TmodData mod(nullptr, &db);
    // The module is a plain local here, so its create step is called by hand before anything else
    // uses it.
    mod.DataModuleCreate();
    mod.SetGebruikernummer(testsupport::fixture::Medewerker);
    testsupport::TestHttpServer server;
    testsupport::SquitStandIn peer(server);
    peer.SetDossier(77, Dossier());
    Setting(db, "squit_rerurazservice_address", server.Url(QStringLiteral("/reruraz")));
    Setting(db, "squit_yol_ravedad_vanuit_yol", QStringLiteral("nee"));
    Setting(db, "gemeentepostcode", QStringLiteral("1234 AB"));
    db.ExecuteSQLStatement(QStringLiteral("update subject set sxolocdsleutel = '77' where subjectid = 1"));
    db.ExecuteSQLStatement(QStringLiteral("delete from state where entity = 1"));
    db.CommitRetaining();
    InstallSquitXOKoppeling(mod);
    // This reference is only good until RemoveSquitXOKoppeling is called; the calls on it below
    // all come before that.
    TmodSquitXOClientKoppeling& sxo = dmSquitXOClientKoppeling();
    // The first refresh brings the company to the dossier's 20 rooms and 10 terraces.
    sxo.UpdateSquitSubjectFromYOL(1);
    // Read back from the tables, so the line printed at the end shows what the refresh really
    // stored.
    const int kamers =
        db.GetInteger(QStringLiteral("select count(*) from lokaliteit where bedrijfnr = 1"), 0);
    const int terrassen = db.GetInteger(QStringLiteral("select count(*) from terras where bedrijfnr = 1"), 0);

    QElapsedTimer wall;
    wall.start();
    // The first refresh, which had to add the rooms and terraces, is already done. These rounds
    // measure what an ordinary opening costs, when the company has been brought to the dossier
    // before.
    double cpu0 = ThreadCpuMs();
    for (int i = 0; i < Rondes; ++i)
        sxo.UpdateSquitSubjectFromYOL(1);
    // An average over the rounds: 300 ms of processor time in 20 rounds gives 15 ms for one
    // opening.
    const double openCpu = (ThreadCpuMs() - cpu0) / Rondes;
    const double openWall = double(wall.nsecsElapsed()) / 1e6 / Rondes;

    // Both clocks start again, so sending the dossier is measured apart from the refreshes and the
    // two count queries.
    wall.restart();
    cpu0 = ThreadCpuMs();
    for (int i = 0; i < Rondes; ++i)
        sxo.PutLocatieDossier(1);
    const double putCpu = (ThreadCpuMs() - cpu0) / Rondes;
    const double putWall = double(wall.nsecsElapsed()) / 1e6 / Rondes;
    // Comes after the last use of sxo, and the figures printed next are already plain numbers.
    RemoveSquitXOKoppeling();
    std::printf(
        "%-10s  company of %d rooms and %d terraces: refresh on opening own time %.2f ms (goal < 100), "
        "wall %.2f ms; dossier sent own time %.2f ms, wall %.2f ms (%d rounds each)\n",
        naam, kamers, terrassen, openCpu, openWall, putCpu, putWall, Rondes);
}

constexpr int Zaken = 100;

// Stands in for the window that asks the period. It answers OK at once and leaves both dates as
// the caller passed them, so the run does not wait for a user.
class BevestigPeriode : public TSxoPeriodeVenster {
public:
    TModalResult VraagPeriode(TDateTime&, TDateTime&) override { return mrOk; }
};

// The person number is Zaak * 10 + Nr, which keeps persons of different cases apart as long as Nr
// stays below 10. Case 12 with Nr 2 gives number 122, bsn 300000122 and house number 3.
QString Persoon(int Zaak, int Nr)
{
    return QStringLiteral(
               "<natuurlijkPersoon><bsn>%1</bsn><sxoRol>DH-LG</sxoRol><sxoNr>%2</sxoNr>"
               "<geslachtsnaam>Achternaam %2</geslachtsnaam><roepnaam>Roep</roepnaam><voorvoegsel>van"
               "</voorvoegsel><geslachtsaanduiding>V</geslachtsaanduiding><geboortedatum>"
               "1980060100000000</geboortedatum><adres><straatnaam>Laan</straatnaam><huisnummer>%3"
               "</huisnummer><postcode>1234XY</postcode><plaatsnaam>Jovik</plaatsnaam></adres>"
               "</natuurlijkPersoon>")
        .arg(300000000 + Zaak * 10 + Nr)
        .arg(Zaak * 10 + Nr)
        .arg(Nr + 1);
}

void MeasureZaken(TDbBackend Backend)
{
    const char* naam = Backend == dbSQLite ? "SQLite" : "PostgreSQL";
    testsupport::TFixtureDatabase fix(Backend);
    // Returns without a word, because Measure has already printed why this database is not
    // available.
    if (!fix.Available())
        return;
    TOraBaseDatabase& db = fix.Db();
    TmodData mod(nullptr, &db);
    mod.DataModuleCreate();
    mod.SetGebruikernummer(testsupport::fixture::Medewerker);
    testsupport::TestHttpServer server;
    testsupport::SquitStandIn peer(server);
    Setting(db, "squit_rerurazservice_address", server.Url(QStringLiteral("/reruraz")));
    Setting(db, "squit_koppeling_aan", QStringLiteral("ja"));
    Setting(db, "gemeentepostcode", QStringLiteral("1234 AB"));
    db.ExecuteSQLStatement(
        QStringLiteral("insert into zaaktype (zaaktypeid, edgecode, second_edge, zaaktype, "
                       "beschrijving) values (90, 'edge_dh_aanvraag', 'edge_dh_beoordelen', "
                       "'HOR-EXPL', 'Horeca')"));
    db.ExecuteSQLStatement(QStringLiteral("update subject set sxolocdsleutel = '77' where subjectid = 1"));
    db.ExecuteSQLStatement(QStringLiteral("update zaak set zaaktype = 'HOR-EXPL' where zaakid = 1"));
    db.CommitRetaining();
    QString lijst = QStringLiteral("<antwoord><zakenLijst>");
    for (int i = 1; i <= Zaken; ++i) {
        // Cases and dossiers use separate number ranges, 10001 to 10100 and 2001 to 2100, so a key
        // of one kind cannot be taken for the other. Case 5 is 10005 with dossier 2005 and persons
        // 50, 51 and 52.
        const int sleutel = 10000 + i, dossier = 2000 + i;
        lijst += QStringLiteral("<zaak><sxoSleutel>%1</sxoSleutel></zaak>").arg(sleutel);
        // The arg calls work on the literal before them only, so the persons' text is joined on
        // after the places are filled. Person 0 becomes the applicant and persons 1 and 2 the
        // other people involved.
        peer.SetZaak(
            sleutel,
            QStringLiteral("<antwoord><zaakDetail><zaak><sxoSleutel>%1</sxoSleutel><identificatie>SXO-%1"
                           "</identificatie><startdatum>2024030110300000</startdatum><categorie><type>"
                           "HOR-EXPL</type></categorie><locatieDossierId>%2</locatieDossierId><aanvrager>")
                    .arg(sleutel)
                    .arg(dossier) +
                Persoon(i, 0) + QStringLiteral("</aanvrager><externeBetrokkenen>") + Persoon(i, 1) +
                Persoon(i, 2) + QStringLiteral("</externeBetrokkenen></zaak></zaakDetail></antwoord>"));
        // The dossier key is also used in the name and as the house number, so every case brings a
        // company with its own address.
        peer.SetDossier(dossier,
                        QStringLiteral("<antwoord><locatieDossier><id>%1</id><naam>Zaak %1</naam><adres>"
                                       "<straat>Kade</straat><huisnummer>%1</huisnummer><postcode>9999ZZ"
                                       "</postcode><plaatsnaam>Jovik</plaatsnaam></adres></locatieDossier>"
                                       "</antwoord>")
                            .arg(dossier));
    }
    // The list is closed only here, after the loop has added all 100 keys.
    peer.SetAnswer(QStringLiteral("getZakenLijst"), lijst + QStringLiteral("</zakenLijst></antwoord>"));
    peer.SetAnswer(QStringLiteral("putZaak"),
                   QStringLiteral("<antwoord><sxoSleutel>7001</sxoSleutel></antwoord>"));
    InstallSquitXOKoppeling(mod);
    TmodSquitXOClientKoppeling& sxo = dmSquitXOClientKoppeling();
    // Must be set before the synchronisation starts, as that is where the period is asked.
    sxo.SetPeriodeVenster(std::make_shared<BevestigPeriode>());

    QElapsedTimer wall;
    wall.start();
    double cpu0 = ThreadCpuMs();
    // Measured in one go and not in rounds, because the takeover fills the database and a repeat
    // would start from a different state.
    sxo.SynchroniseerSquit();
    const double syncCpu = ThreadCpuMs() - cpu0;
    const double syncWall = double(wall.nsecsElapsed()) / 1e6;
    // Counts cases that carry a key other than '-1'. It looks at the whole table, not only at what
    // this run added.
    const int processen = db.GetInteger(
        QStringLiteral(
            "select count(*) from zaak where sxozaaksleutel is not null and sxozaaksleutel <> '-1'"),
        0);
    // This too is a count of the whole table, so persons that were there before the takeover are
    // included.
    const int personen = db.GetInteger(QStringLiteral("select count(*) from persoon"), 0);

    wall.restart();
    cpu0 = ThreadCpuMs();
    QString sleutel;
    sxo.PutZaak(testsupport::fixture::ProcesLopend, sleutel);
    const double putCpu = ThreadCpuMs() - cpu0;
    const double putWall = double(wall.nsecsElapsed()) / 1e6;
    RemoveSquitXOKoppeling();
    std::printf(
        "%-10s  period of %d cases (%d taken over, %d persons): %.1f cases/s of own time (goal 20), "
        "own time %.0f ms, wall %.0f ms (%.1f cases/s); one case reported own time %.2f ms, wall %.2f ms "
        "(key %s)\n",
        naam, Zaken, processen, personen, Zaken / (syncCpu / 1000.0), syncCpu, syncWall,
        Zaken / (syncWall / 1000.0), putCpu, putWall, qPrintable(sleutel));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    auto ui = std::make_shared<THeadlessUserInteraction>();
    // Log texts go to stderr, so the figures on stdout can be read or saved without them.
    ui->SetLogSink([](const QString& Text) { std::fprintf(stderr, "%s\n", qPrintable(Text)); });
    SetUserInteraction(ui);
    // Starts from the default transport settings, set before the first request is sent.
    SetHttpTransportSettings(THttpTransportSettings{});
    Measure(dbSQLite);
    Measure(dbPostgreSQL);
    // Runs after both company measurements and makes its own fixture, so it does not build on the
    // settings made there.
    MeasureZaken(dbSQLite);
    MeasureZaken(dbPostgreSQL);
    return 0;
}
