// A fresh database with the schema and a small, named set of rows, for the domain and
// workflow tests on both backends: two areas, users with and without rights, a company
// with its establishment and a room, persons, and processes with states on a small workflow.
#pragma once

#include "tests/support/TestDatabase.h"

namespace testsupport {

// The fixture's rows by name. Keys come from the sequences of the fresh database, so new
// rows that tests add get the next numbers.
namespace fixture {

inline constexpr int GebiedCentrum = 1; // area 1, present in every database
inline constexpr int GebiedNoord = 2;   // holds its own copy of the settings; toon_alle_bedrijven "ja"

inline constexpr int Beheerder = 1; // administrator
inline constexpr const char* BeheerderInlog = "beheerder";
inline constexpr const char* BeheerderWachtwoord = "beheer-test";
inline constexpr int Frontoffice = 2; // service user, cannot log in
inline constexpr int Medewerker = 3;  // normal user of department Afdeling, with rights
inline constexpr const char* MedewerkerInlog = "medewerker";
inline constexpr const char* MedewerkerWachtwoord = "welkom01";
inline constexpr int Inkijker = 4; // view-only user without any rights
inline constexpr const char* InkijkerInlog = "inkijker";
inline constexpr const char* InkijkerWachtwoord = "inkijk01";
// Rights of Medewerker: full on these, view only on RechtAlleenInkijk; none of Inkijker.
inline constexpr const char* RechtenMedewerker[] = {"bt1", "bt2", "bt3", "dh.mdlwf"};
inline constexpr const char* RechtAlleenInkijk = "pt0";

inline constexpr int Politieteam = 1; // INSTANTIE of TYPEINST 1
inline constexpr int Afdeling = 2;    // INSTANTIE of TYPEINST 2

inline constexpr int SubjectBedrijf = 1; // the company's subject, area 1, in an application
inline constexpr int Bedrijf = 1;        // "Café De Hoek", establishment with its chamber numbers
inline constexpr int Lokaliteit = 1;     // its room, 85.50 m² by 2.80 m
inline constexpr int BedrijfPolitie = 1; // BEDRIJF_INST: the company's police team
inline constexpr int Persoon = 1;        // Jan de Vries: applicant (role 0) and holder (role 2), product 1

inline constexpr int SubjectPersoon = 2; // a person who is a subject, area 2
inline constexpr int SubPersoon = 1;     // Petra Jansen

// The workflow of product type 1: aanvraag -> beoordeling -> besluit.
inline constexpr int StepAanvraag = 1;
inline constexpr int StepBeoordeling = 2;
inline constexpr int StepBesluit = 3;
inline constexpr int EdgeStart = 1;         // "edge_dh_aanvraag", start edge (no start step)
inline constexpr int EdgeBeoordelen = 2;    // "edge_dh_beoordelen", aanvraag -> beoordeling, OK, 14 days
inline constexpr int EdgeBesluiten = 3;     // "edge_dh_besluiten", beoordeling -> besluit, OK, 28 days
inline constexpr int EdgeWeigeren = 4;      // "edge_dh_weigeren", beoordeling -> besluit, WEIGEREN
inline constexpr int StateListAanvraag = 1; // tray 1: edges 1 to 3
inline constexpr int StateListWeigeren = 9; // tray 9: edge 4

inline constexpr int ProcesLopend = 1;    // product 1 of the company, handled by Medewerker
inline constexpr int ZaakLopend = 1;      // its running case "DH-2024-001"
inline constexpr int StateAanvraag = 1;   // executed, on EdgeStart
inline constexpr int StateBeoordelen = 2; // executed, on EdgeBeoordelen
inline constexpr int StateBesluiten = 3;  // open, on EdgeBesluiten, deadline 2024-04-15
inline constexpr int ProcesAfgerond = 2;  // product 3 of the company, finished
inline constexpr int ZaakAfgerond = 2;    // "EX-2023-007", granted
inline constexpr int Vergunning = 1;      // the exploitation permit of that case, no end date

} // namespace fixture

// Creates the schema and the fixture's rows in an empty database and commits.
void FillFixture(TYolDatabase& db);

// A fresh database on the backend, filled by FillFixture, with a connected database object.
// On PostgreSQL the first one of a test program is kept as a template (dropped when the
// program's tests end) and later ones are copies of it, which the server makes faster.
class TFixtureDatabase {
public:
    explicit TFixtureDatabase(TDbBackend backend);
    bool Available() const { return FTest && FTest->Available() && FDb; }
    bool Required() const { return FTest && FTest->Required(); }
    const QString& Problem() const { return FProblem; }
    TYolDatabase& Db() { return *FDb; }
    TTestDatabase& Test() { return *FTest; }

private:
    std::unique_ptr<TTestDatabase> FTest;
    std::unique_ptr<TYolDatabase> FDb;
    QString FProblem;
};

} // namespace testsupport
