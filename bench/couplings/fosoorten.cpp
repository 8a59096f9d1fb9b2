// Prints, on SQLite and (when the test server is set) PostgreSQL: 200 front-office hospitality
// requests (exploitation, alcohol licence, presence with machines and operator, two rooms, a
// terrace, opening hours, a manager, a fee) and 200 A-event requests (three days, two locations,
// build dates, tap exemption with a manager, two fees), one after another against the local
// eDocs, case store and register stand-ins, in requests per second (goal 10 of our own time: the
// service's batch waits). The stand-ins answer on this machine, so their time is counted too.
#include "bench/couplings/FoPeers.h"
#include "common/UserInteraction.h"
#include "tests/desk/couplings/intake/FoRequestTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Requests per kind and per database, so a full run on both databases handles 800 of them.
constexpr int Requests = 200;

// Fills one request text from its index. The request number uses I + 1 and the body uses I, so
// index 12 gives HOR.2024.13 for "Zaak 12" at "Kade 12" with KvK number 112. QString::arg replaces
// every %1 in the body at once, which keeps the name, address, KvK number and operator number of
// one request in step. The operator person, 300000001, is the same in all of them.
QString Horeca(int I)
{
    return testsupport::FoBericht(
        QStringLiteral("horecaAanvraagRequest"), QStringLiteral("HOR.2024.%1").arg(I + 1),
        QStringLiteral(
            "<zaak><kvk>1%1</kvk><vestigingsNummer>1</vestigingsNummer><straat>Kade %1</straat><huisnummer>9"
            "</huisnummer><plaats>Jovik</plaats><postcode>1234 ab</postcode><rechtsvorm>BESLOTENVENNOOTSCHAP"
            "</rechtsvorm><naam>Zaak %1</naam></zaak><onderneming><naam>Zaak %1</naam><telefoonNummer>010"
            "</telefoonNummer><straat>Postweg</straat><huisnummer>1</huisnummer><plaats>Jovik</plaats></"
            "onderneming>"
            "<exploitatie><categorie>CAT_1</categorie><moduleetenendrinken><verstrekkingAlcohol>true"
            "</verstrekkingAlcohol><frequentBezoekMinderjarigen>true</frequentBezoekMinderjarigen>"
            "</moduleetenendrinken><openingstijden><openingstijden>AVOND</"
            "openingstijden><openingstijdenTerras>DAG"
            "</openingstijdenTerras></openingstijden></exploitatie><drankenhoreca><bedrijfstype>COMMERCIEEL"
            "</bedrijfstype><redenaanvraag>NIEUWE_VESTIGING</redenaanvraag></drankenhoreca><aanwezigheid>"
            "<alcoholMaaltijd>true</alcoholMaaltijd><andereactiviteiten>Biljart</andereactiviteiten>"
            "<aantalkansspelautomaten>2</aantalkansspelautomaten><leverancier><exploitatienummer>EX-%1"
            "</exploitatienummer><naam>Automaat</naam><straat>Spelweg</straat><huisnummer>3</huisnummer>"
            "</leverancier></aanwezigheid><inrichtingsgegevens><ligging>begane "
            "grond</ligging><oppervlakte>80,5"
            "</oppervlakte></inrichtingsgegevens><inrichtingsgegevens><ligging>kelder</"
            "ligging><oppervlakte>20"
            "</oppervlakte></inrichtingsgegevens><terrasgegevens><ligging>voor</ligging><oppervlakte>12,5"
            "</oppervlakte><locatie>OPENBARE_WEG</locatie></terrasgegevens><medewerker><bsn>300000001</bsn>"
            "<soort>EXPLOITANT</soort></medewerker><kostCalculatie><kostRegel><kostenPost>EXPL_NIEUW</"
            "kostenPost>"
            "<bedrag>100</bedrag></kostRegel></kostCalculatie>")
            .arg(I));
}

// Works as Horeca does, but numbers its requests under HOR.2025, because both kinds go into the
// same database and index 0 would otherwise give HOR.2024.1 twice. The dates fit together:
// build-up on 6 June, the event from Friday 7 to Sunday 9 June, breakdown on the 10th. Only Friday
// and Sunday carry hours, so the Saturday in between comes without a time entry. The applicant is
// person 300000002 and the manager 300000001.
QString Evenement(int I)
{
    return testsupport::FoBericht(
        QStringLiteral("evenementAanvraagRequest"), QStringLiteral("HOR.2025.%1").arg(I + 1),
        QStringLiteral(
            "<evenementType>A_EVENT</evenementType><aanvrager><bsn>300000002</bsn><naam>Org</"
            "naam><straat>Dorpsweg"
            "</straat><huisnummer>4</huisnummer><plaats>Jovik</plaats></aanvrager><gegevens><naam>Feest "
            "%1</naam>"
            "<omschrijving>Een feest</omschrijving><locatie><naam>Plein "
            "%1</naam><stadsdeel>DG_CENTRUM</stadsdeel>"
            "</locatie><activiteitenProfiel>FESTIVAL</activiteitenProfiel><aantalBezoekers>500</"
            "aantalBezoekers>"
            "<leeftijdscategorie>ALLE</leeftijdscategorie><locaties><locatie><stadsdeel>DG_CENTRUM</"
            "stadsdeel>"
            "<naam>Plein "
            "%1</naam><locatieType>BUITEN_VERHARD</locatieType></locatie><locatie><stadsdeel>HAVEN"
            "</stadsdeel><naam>Loods</naam><locatieType>BINNEN</locatieType></locatie></"
            "locaties><evenementData>"
            "<datumVan>2024-06-07</datumVan><datumTot>2024-06-09</datumTot><tijdPerDag><dag>VRIJDAG</"
            "dag><tijdVan>"
            "18:00</tijdVan><tijdTot>23:00</tijdTot></tijdPerDag><tijdPerDag><dag>ZONDAG</dag><tijdVan>12:00"
            "</tijdVan><tijdTot>18:00</tijdTot></tijdPerDag></evenementData><opbouwData><opbouwDatum><datum>"
            "2024-06-06</datum><tijdVan>08:00</tijdVan><tijdTot>17:00</tijdTot></opbouwDatum></opbouwData>"
            "<afbouwData><afbouwDatum><datum>2024-06-10</datum><tijdVan>09:00</tijdVan><tijdTot>13:00</"
            "tijdTot>"
            "</afbouwDatum></afbouwData></gegevens><geluidEnMuziek><aanwezig>true</"
            "aanwezig><muziekSoort>POP_ROCK"
            "</muziekSoort></geluidEnMuziek><drankEnEtenswaren><geschonken>true</geschonken><verkocht>true"
            "</verkocht></drankEnEtenswaren><leidinggevenden><bsn>300000001</bsn></leidinggevenden>"
            "<kostCalculatie><kostRegel><kostenPost>EVENEMENT_A</kostenPost><bedrag>200</bedrag></kostRegel>"
            "<kostRegel><kostenPost>EVENEMENT_A_DHW</kostenPost><bedrag>50</bedrag></kostRegel></"
            "kostCalculatie>")
            .arg(I));
}

// Sets up one database with its peers and runs both kinds on it, hospitality first, so the event
// requests meet a database that already holds the hospitality ones. Process-wide settings made
// here are undone at the end, since main calls this again for the next database.
void Measure(TDbBackend Backend)
{
    using namespace testsupport;
    const char* naam = Backend == dbSQLite ? "SQLite" : "PostgreSQL";
    TFixtureDatabase fix(Backend);
    // This return comes before the clock and the coupling services are touched, so there is
    // nothing to put back.
    if (!fix.Available()) {
        std::printf("%-10s  not available: %s\n", naam, qPrintable(fix.Problem()));
        return;
    }
    TYolDatabase& db = fix.Db();
    // Declared after the fixture, so it is destroyed before the database it was given a pointer
    // to.
    std::unique_ptr<TmodData> data(CreateDataModule<TmodData>(nullptr, &db));
    data->SetGebruikernummer(fixture::Frontoffice);
    // The clock stands still at 4 March 2024 09:30, so code that asks it for the time gets the
    // same answer on every run.
    SetClock(std::make_shared<TFixedClock>(EncodeDateTime(2024, 3, 4, 9, 30, 0, 0)));
    AanvraagWorkflow(db);
    db.ExecuteSQLStatement(
        QStringLiteral("INSERT INTO SUBJECTSOORT (SUBJECTSOORTID, BESCHRIJVING) VALUES (1, "
                       "'categorie 1')"));
    // Together with the next insert this takes a district code from the request to a district:
    // HAVEN maps to code '1', which belongs to district 2, 'Haven', and DG_CENTRUM maps to 'C',
    // 'Centrum'. The event requests use both codes.
    db.ExecuteSQLStatement(
        QStringLiteral("INSERT INTO STADSDEEL (STADSDEELID, NAAM, CODE) VALUES (1, 'Centrum', "
                       "'C'), (2, 'Haven', '1')"));
    db.ExecuteSQLStatement(QStringLiteral(
        "INSERT INTO FOSTADSDEEL (FOCODE, STADSDEELCODE) VALUES ('DG_CENTRUM', 'C'), ('HAVEN', '1')"));
    TestHttpServer edocsServer, zmServer;
    EDocsStandIn edocs(edocsServer);
    ZakenmagazijnStandIn zm(zmServer);
    QTemporaryDir dir;
    RichtFoPeersIn(db, edocsServer, zmServer, dir.path());
    // Ends the setup's transaction before the timer starts, so the seeding is not part of the
    // first measured request.
    db.CommitRetaining();

    // Round 0 is hospitality and round 1 the events, each with its own timer and counter.
    for (int soort = 0; soort < 2; ++soort) {
        int verwerkt = 0;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < Requests; ++i) {
            // Building and parsing the text happens inside the timed loop, so both count in the
            // time per request.
            const QString bericht = soort == 0 ? Horeca(i) : Evenement(i);
            TXmlDocPtr doc = ParseYolXml(bericht);
            // A new object for each request, so the parking reasons read below belong to this
            // request alone.
            TVmrkFoRequest aanvraag(*data);
            const TDateTime datum = EncodeDateTime(2024, 3, 4, 10, 0, 0, 0);
            // The parsed document stays owned by doc, which lives until the end of the round; the
            // handler gets a plain pointer to it, together with the raw text.
            const bool ok = soort == 0 ? aanvraag.VerwerkHorecaAanvraag(doc.get(), bericht, datum)
                                       : aanvraag.VerwerkEvenementAanvraag(doc.get(), bericht, datum);
            // Reasons are printed for the first request of a kind only, so a mistake in the setup
            // shows up once and not 200 times. A later request that is refused shows only in the
            // lower number taken in.
            if (ok)
                ++verwerkt;
            else if (i == 0)
                for (const auto& r : aanvraag.ParkeerRedenen())
                    std::printf("  parked: %s\n", qPrintable(r->Melding));
        }
        // Nanoseconds to milliseconds, with the fraction kept.
        const double ms = double(t.nsecsElapsed()) / 1e6;
        // The rate is taken over all requests, parked ones included, so read it beside the number
        // taken in. With 200 requests in 10,000 ms it prints 20.0 requests/s and 50.0 ms a
        // request.
        std::printf("%-10s  %-11s %d requests (%d taken in): %.0f ms, %.1f requests/s (goal 10), %.1f ms a "
                    "request\n",
                    naam, soort == 0 ? "hospitality" : "A-event", Requests, verwerkt, ms,
                    Requests * 1000.0 / ms, ms / Requests);
    }
    ResetCouplingServices();
    SetClock(nullptr);
}

} // namespace

// The headless user interaction has to be in place before the first Measure, as nobody is there to
// answer a question. An unavailable database is reported by Measure and does not change the exit
// code.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
    Measure(dbSQLite);
    Measure(dbPostgreSQL);
    return 0;
}
