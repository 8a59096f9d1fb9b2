// Person descriptions: role sets turned into their description with old naming on and off,
// with and without a holder of the power of attorney, the naming read once for the first
// area asked, and history persons of either kind.
#include "common/qordblib.h"
#include "domain/dmPersoonLib.h"
#include "tests/domain/DomainTestBase.h"

using namespace testsupport;

namespace {

// Person 71 is the one whose roles are described. Person 70 has only a surname and serves as the
// holder of the power of attorney, so the texts end in plain "Jansen".
class PersoonLibTest : public DomainTest {
protected:
    void SetUp() override
    {
        DomainTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function. Without
        // this check the inserts would still run, on a database that may not be ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        Exec(QStringLiteral("INSERT INTO PERSOON (PERSOONID, ACHTERNAAM) VALUES (70, 'Jansen')"));
        Exec(QStringLiteral(
            "INSERT INTO PERSOON (PERSOONID, VOORNAAM, ACHTERNAAM) VALUES (71, 'Kim', 'Ruis')"));
    }
    // Gives a fresh library that has not yet read the naming setting. DataModuleCreate is a
    // separate step after construction and has to be called before the library is used.
    std::unique_ptr<TmodPersoonLib> NewLib()
    {
        auto lib = std::make_unique<TmodPersoonLib>(nullptr, Mod());
        lib->DataModuleCreate();
        return lib;
    }
    // Replaces the roles and does not add to them: all roles of the person are deleted first, at
    // every subject and for every product type. An empty list therefore leaves the person without
    // a role.
    void SetRollen(int persoon, int produkttype, const std::vector<int>& rollen)
    {
        Exec(QStringLiteral("DELETE FROM ROLPERSOON WHERE PERSOONNR = %1").arg(persoon));
        for (int rol : rollen)
            Mod().AddRolPersoon(rol, persoon, produkttype, fixture::SubjectBedrijf, 0);
    }
};
DOMAIN_SUITE(PersoonLibTest);

TEST_P(PersoonLibTest, RoleSetsAndTheirDescriptions)
{
    struct Case {
        std::vector<int> Rollen;
        int Produkttype;
        bool OudeNaamgeving;
        int Volmacht;
        const char* Beschrijving;
    };
    // The order in the text does not follow the order of the roles: {0, 3} gives "Ondernemer"
    // first and "aanvrager" after it. The main role may depend on the product type, as role 6 is
    // "Leidinggevende" for 9 and "Bedrijfsleider" for 1. Without a main role the text starts with
    // "Geen directe rol". A holder is named only for a real person id: 70 adds "aan Jansen", while
    // -1, 0 and -99 add nothing.
    const Case cases[] = {
        {{0, 3}, 1, false, -1, "Ondernemer, aanvrager"},
        {{3, 6}, 22, false, -1, "Ondernemer"},
        {{6}, 9, false, -1, "Leidinggevende"},
        {{6}, 1, false, -1, "Bedrijfsleider"},
        {{1}, 1, false, -1, "Geen directe rol, contactpersoon"},
        {{}, 1, false, -1, "Geen directe rol"},
        {{2, 9}, 1, false, -1, "Bestuurder, heeft gevolmachtigd, houder"},
        {{2, 9}, 1, false, 70, "Bestuurder, heeft gevolmachtigd aan Jansen, houder"},
        {{9}, 1, false, 0, "Bestuurder, heeft gevolmachtigd"},
        {{9}, 1, false, -99, "Bestuurder, heeft gevolmachtigd"},
        {{8, 11, 10, 0, 1, 2}, 3, false, -1, "Bestuurder, stille vennoot, aanvrager, contactpersoon, houder"},
        {{3}, 20, true, -1, "Organisator"},
        {{7}, 20, true, -1, "Exploitant, geen beheerder"},
        {{7}, 9, true, -1, "Organisator"},
        {{3}, 1, true, -1, "Ondernemer"},
        {{3}, 3, true, -1, "Exploitant, beheerder"},
        {{4}, 5, true, -1, "Bestuurder, leidinggevend"},
        {{4}, 3, true, -1, "Exploitant, beheerder"},
        {{5}, 3, true, -1, "Beheerder"},
        {{5}, 3, false, -1, "Leidinggevende, niet zijnde ondernemer of bestuurslid"},
        {{7}, 3, false, -1, "Bestuurder, geen leidinggevende"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Beschrijving);
        // The setting must be written before NewLib below, because a library keeps the naming it
        // read first. One library shared by all cases would describe the later ones with the
        // naming of the first.
        SetSetting("oude_naamgeving_ex", c.OudeNaamgeving ? "ja" : "nee");
        SetRollen(71, c.Produkttype, c.Rollen);
        EXPECT_EQ(
            NewLib()->GetPersoonBeschrijving(71, fixture::SubjectBedrijf, 1, c.Produkttype, c.Volmacht, -1),
            QString::fromUtf8(c.Beschrijving));
    }
    auto lib = NewLib();
    // Roles 12 and 10 have no text of their own and fall back to the same words as a person
    // without roles.
    EXPECT_EQ(lib->TranslateRol(12, 1, 1), QStringLiteral("Geen directe rol"));
    EXPECT_EQ(lib->TranslateRol(10, 1, 1), QStringLiteral("Geen directe rol"));
}

TEST_P(PersoonLibTest, DatasetFormsReadTheHolderAndANullHolderIsNone)
{
    SetRollen(71, 1, {9});
    auto lib = NewLib();
    {
        // The inner block ends this query before the row is changed. VOLMACHTNR was never filled
        // for person 71, so it is null here and must count as no holder.
        TQueryHandle q = Db().OpenQuery(QStringLiteral("SELECT * FROM PERSOON WHERE PERSOONID = 71"));
        EXPECT_EQ(lib->GetPersoonBeschrijving(*q, fixture::SubjectBedrijf, 1, 1, -1),
                  QStringLiteral("Bestuurder, heeft gevolmachtigd"));
    }
    Exec(QStringLiteral("UPDATE PERSOON SET VOLMACHTNR = 70 WHERE PERSOONID = 71"));
    // This form takes the holder from the dataset, not from an argument, so the row has to be read
    // again after the update.
    TQueryHandle q = Db().OpenQuery(QStringLiteral("SELECT * FROM PERSOON WHERE PERSOONID = 71"));
    EXPECT_EQ(lib->GetPersoonBeschrijving(*q, fixture::SubjectBedrijf, 1, 1, -1),
              QStringLiteral("Bestuurder, heeft gevolmachtigd aan Jansen"));
    q.Close();
    // The lowest product type in which the person has a role, with area 1's naming.
    SetRollen(71, 5, {3});
    // This second role belongs to product type 9. As only type 5 counts, "aanvrager" must not
    // appear in the texts below.
    Mod().AddRolPersoon(0, 71, 9, fixture::SubjectBedrijf, 0);
    EXPECT_EQ(lib->GetPersoonBeschrijvingWillekeurigProdukt(fixture::SubjectBedrijf, 71, true),
              QStringLiteral("Ondernemer (") + Mod().GetProduktType(5) + u')');
    EXPECT_EQ(lib->GetPersoonBeschrijvingWillekeurigProdukt(fixture::SubjectBedrijf, 71, false),
              QStringLiteral("Ondernemer"));
    // The roles were given at the other subject, so at this one the person has none.
    EXPECT_EQ(lib->GetPersoonBeschrijvingWillekeurigProdukt(fixture::SubjectPersoon, 71, false),
              QStringLiteral("Geen directe rol"));
}

TEST_P(PersoonLibTest, OldNamingIsReadOnceForTheFirstAreaAsked)
{
    // The two areas get opposite settings, so the answers show which area's setting was used.
    SetSetting("oude_naamgeving_ex", "ja", fixture::GebiedNoord);
    SetSetting("oude_naamgeving_ex", "nee", fixture::GebiedCentrum);
    auto lib = NewLib();
    EXPECT_EQ(lib->TranslateRol(3, 20, fixture::GebiedNoord), QStringLiteral("Organisator"));
    // Centrum is set to "nee", yet the old name is returned, because this library already read the
    // setting for Noord. Whoever needs the naming of another area has to make a new library.
    EXPECT_EQ(lib->TranslateRol(3, 20, fixture::GebiedCentrum), QStringLiteral("Organisator"));
    // A capital letter makes the difference: "Ja" does not count as "ja". Even a new library uses
    // the new name then.
    SetSetting("oude_naamgeving_ex", "Ja", fixture::GebiedCentrum);
    auto other = NewLib();
    EXPECT_EQ(other->TranslateRol(3, 20, fixture::GebiedCentrum), QStringLiteral("Ondernemer"));
}

TEST_P(PersoonLibTest, HistoryPersonsWithRolesAndSavedTheOldWay)
{
    auto lib = NewLib();
    // A snapshot saved before roles existed: the flags of its person row decide.
    Exec(QStringLiteral("INSERT INTO GES_BEDRIJF (GES_BEDRIJFID, BEDRIJFNR, HUIDIG) VALUES (5, 1, 1)"));
    struct Case {
        // Five values in the order of the columns, pasted unchanged into the INSERT below.
        const char* Flags; // ISONDERNEMER, ISALLEENLEIDING, ISBESTUURDER, ISBEST_GLEID, HEEFTGEVOLMACHTIGD
        int Volmacht;
        const char* Beschrijving;
    };
    int id = 100;
    // The flags are tried in order and the first that fits decides, so "1,1,1,1,1" is just
    // "Ondernemer". A director with holder -99 is a silent partner, and with 70 the holder is
    // named, but only if HEEFTGEVOLMACHTIGD is set: "0,0,1,0,0" with 70 ignores the holder. With
    // ISBEST_GLEID, -99 is enough without that flag. If none of the first four is set the result
    // is "Vrijwilliger", whatever the holder.
    for (const Case& c :
         {Case{"1,1,1,1,1", -1, "Ondernemer"},
          Case{"0,1,1,1,1", -1, "Leidinggevende, niet zijnde ondernemer of bestuurslid"},
          Case{"0,0,1,0,1", -99, "Bestuurder, stille vennoot"},
          Case{"0,0,1,0,1", 70, "Bestuurder, heeft gevolmachtigd aan Jansen"},
          Case{"0,0,1,0,0", 70, "Bestuurder, leidinggevend"}, Case{"0,0,0,0,1", 70, "Vrijwilliger"},
          Case{"0,0,0,1,0", -99, "Bestuurder, stille vennoot"},
          Case{"0,0,0,1,1", 70, "Bestuurder, niet leidinggevend, heeft gevolmachtigd aan Jansen"},
          Case{"0,0,0,1,0", -1, "Bestuurder, niet leidinggevend"}}) {
        SCOPED_TRACE(c.Beschrijving);
        ++id;
        Exec(QStringLiteral(
                 "INSERT INTO GES_PERSOON (GES_PERSOONID, GES_BEDRIJFNR, ISONDERNEMER, ISALLEENLEIDING, "
                 "ISBESTUURDER, ISBEST_GLEID, HEEFTGEVOLMACHTIGD, VOLMACHTNR) VALUES (%1, 5, %2, %3)")
                 .arg(id)
                 .arg(QString::fromLatin1(c.Flags))
                 .arg(c.Volmacht));
        EXPECT_EQ(lib->GetPersoonBeschrijvingOudeManier(5, id), QString::fromUtf8(c.Beschrijving));
        TQueryHandle q =
            Db().OpenQuery(QStringLiteral("SELECT * FROM GES_PERSOON WHERE GES_PERSOONID = %1").arg(id));
        // The general method must notice that snapshot 5 has no roles and give the same text as
        // the old way called directly.
        EXPECT_EQ(lib->GetHistoryPersoonBeschrijving(*q, 5, 1, 1), QString::fromUtf8(c.Beschrijving));
    }
    // A row that does not exist gives an empty text, not the "Vrijwilliger" of a row without
    // flags.
    EXPECT_EQ(lib->GetPersoonBeschrijvingOudeManier(5, 999), QString());

    // A snapshot with roles: the roles of the history person, the holder from its row.
    Exec(QStringLiteral("INSERT INTO GES_BEDRIJF (GES_BEDRIJFID, BEDRIJFNR, HUIDIG) VALUES (6, 1, 0)"));
    // These roles exist only in the history table. Person 71 has no current roles in this test, so
    // the texts below can only come from the snapshot.
    for (int rol : {9, 0})
        Exec(QStringLiteral(
                 "INSERT INTO GES_ROLPERSOON (PERSOONNR, GES_BEDRIJFNR, PRODUKTTYPENR, ROLNR) VALUES "
                 "(71, 6, 1, %1)")
                 .arg(rol));
    Exec(QStringLiteral("UPDATE PERSOON SET VOLMACHTNR = 70 WHERE PERSOONID = 71"));
    TQueryHandle q = Db().OpenQuery(QStringLiteral("SELECT * FROM PERSOON WHERE PERSOONID = 71"));
    EXPECT_EQ(lib->GetHistoryPersoonBeschrijving(*q, 6, 1, 1),
              QStringLiteral("Bestuurder, heeft gevolmachtigd aan Jansen, aanvrager"));
    // Called by id, the method uses the holder it is given. The -1 leaves out the name although
    // the person row holds 70. The last argument, 6, selects the snapshot; the earlier tests pass
    // -1 there for the current roles.
    EXPECT_EQ(lib->GetPersoonBeschrijving(71, fixture::SubjectBedrijf, 1, 1, -1, 6),
              QStringLiteral("Bestuurder, heeft gevolmachtigd, aanvrager"));
}

} // namespace
