// Persons and roles: display names, the search by citizen service number in both forms,
// roles added, tested and removed, and the merge of a duplicate person, checked against
// every column of the schema that refers to a person.
#include "common/Exception.h"
#include "common/qordblib.h"
#include "database/uSchema.h"
#include "domain/dmHistory.h"
#include "tests/domain/DomainTestBase.h"

#include <array>

using namespace testsupport;

namespace {

class PersoonTest : public DomainTest {
protected:
    // The names are bound as parameters, so an empty QVariant is stored as NULL and quotes need no
    // care. Each person gets the same date and place of birth, which the texts for legal persons
    // show as founding date and seat.
    void AddPersoon(int id, const QVariant& voornaam, const QVariant& tussenvoegsel,
                    const QVariant& achternaam, const QVariant& sofinummer = QVariant(),
                    int rechtspersoon = 0, const QVariant& naam = QVariant())
    {
        Db().ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO PERSOON (PERSOONID, VOORNAAM, TUSSENVOEGSEL, ACHTERNAAM, SOFINUMMER, "
                "ISRECHTSPERSOON, NAAM, GEBOORTEDATUM, GEBOORTEPLAATS) VALUES (%1, :v, :t, :a, :s, %2, "
                ":n, %3, 'Jovik')")
                .arg(id)
                .arg(rechtspersoon)
                .arg(DateTimeToSQL(EncodeDate(2000, 1, 1), dtOracle)),
            {{"v", voornaam}, {"t", tussenvoegsel}, {"a", achternaam}, {"s", sofinummer}, {"n", naam}});
    }
    // Both arguments are pasted into the statement as they are, so a condition is always needed;
    // "1 = 1" counts the whole table.
    int Count(const QString& table, const QString& where)
    {
        return Int(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where));
    }
};
DOMAIN_SUITE(PersoonTest);

TEST_P(PersoonTest, DisplayNamesOfNaturalAndLegalPersons)
{
    // Persons 10 to 12 each lack a different part of the name. The comma belongs to the first
    // name: without one, as for 11, the text ends after the surname.
    AddPersoon(10, "Jan", "van", "Dijk");
    AddPersoon(11, QVariant(), "van", "Dijk");
    AddPersoon(12, "Jan", QVariant(), "Dijk");
    AddPersoon(13, QVariant(), QVariant(), "Dijk", QVariant(), 1, "Dijk Holding B.V.");
    // A legal person without NAAM falls back to the surname, here "Dijk Beheer".
    AddPersoon(14, QVariant(), QVariant(), "Dijk Beheer", QVariant(), 1);
    EXPECT_EQ(Mod().GetPersoonNaam(10, "?", false), QStringLiteral("van Dijk, Jan"));
    EXPECT_EQ(Mod().GetPersoonNaam(11, "?", false), QStringLiteral("van Dijk"));
    EXPECT_EQ(Mod().GetPersoonNaam(12, "?", false), QStringLiteral("Dijk, Jan"));
    // The last argument adds the date and place. A legal person is "opgericht" and "gevestigd te",
    // a natural person "geboren".
    EXPECT_EQ(Mod().GetPersoonNaam(13, "?", true),
              QStringLiteral("Dijk Holding B.V., opgericht 1 jan 2000, gevestigd te Jovik"));
    EXPECT_EQ(Mod().GetPersoonNaam(14, "?", false), QStringLiteral("Dijk Beheer"));
    EXPECT_EQ(Mod().GetPersoonNaam(fixture::Persoon, "?", true),
              QStringLiteral("de Vries, Jan, geboren 17 mei 1970 te Jovik"));
    // The second argument is what comes back for an id that does not exist, even when details are
    // asked for.
    EXPECT_EQ(Mod().GetPersoonNaam(999, "onbekend", true), QStringLiteral("onbekend"));

    EXPECT_EQ(Mod().GetPersoonByNaam("Jan", "Vries", "Jovik", EncodeDate(1970, 5, 17)), fixture::Persoon);
    // This search is exact: "jan" does not find "Jan", a day's difference finds nobody, and a date
    // of 0 is not taken as "any date".
    EXPECT_EQ(Mod().GetPersoonByNaam("jan", "Vries", "Jovik", EncodeDate(1970, 5, 17)), -1);
    EXPECT_EQ(Mod().GetPersoonByNaam("Jan", "Vries", "Jovik", EncodeDate(1970, 5, 18)), -1);
    EXPECT_EQ(Mod().GetPersoonByNaam("Jan", "Vries", "Jovik", 0), -1);
}

TEST_P(PersoonTest, CitizenServiceNumbersInBothFormsAndSeveralMatches)
{
    // The same number stored with eight digits and with its leading zero. Either form must find
    // both persons.
    AddPersoon(20, "A", QVariant(), "Acht", "12345670");
    AddPersoon(21, "B", QVariant(), "Negen", "012345670");
    for (int id : {30, 31, 32})
        AddPersoon(id, "C", QVariant(), "Drie", "999888777");
    struct Case {
        const char* Bsn;
        std::vector<int> Ids;
        // What GetIdFromBSN must return: the id for a single match, -1 for none, and minus the
        // number of matches for several, so two give -2 and three give -3. Any negative result
        // therefore means that there is no usable id.
        int Id;
    };
    for (const Case& c : {Case{"12345670", {20, 21}, -2}, Case{"012345670", {20, 21}, -2},
                          Case{"123456782", {fixture::Persoon}, fixture::Persoon},
                          Case{"999888777", {30, 31, 32}, -3}, Case{"000000000", {}, -1}, Case{"", {}, -1}}) {
        SCOPED_TRACE(c.Bsn);
        // The 77 must be gone afterwards, also when nothing is found, so the method has to clear
        // the list itself.
        TIntegerList ids{77};
        Mod().GetIdsFromBSN(c.Bsn, "Persoon", ids);
        EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), c.Ids);
        EXPECT_EQ(Mod().GetIdFromBSN(c.Bsn, "Persoon"), c.Id);
    }
    EXPECT_EQ(Mod().GetIdFromBSN("111222333", "SubPersoon"), fixture::SubPersoon);
    // These are the last eight digits of the number above. Only a leading zero may be missing:
    // eight digits stand for 011222333, which is a different number from 111222333.
    EXPECT_EQ(Mod().GetIdFromBSN("11222333", "SubPersoon"), -1);
    // The table name goes into the statement: only the known ones.
    TIntegerList ids;
    EXPECT_THROW(Mod().GetIdsFromBSN("123456782", "Persoon where 1=1 --", ids), EDatabaseError);

    int subpersoon = 0;
    EXPECT_EQ(Mod().GetSubjectIDByBsn("111222333", subpersoon), fixture::SubjectPersoon);
    EXPECT_EQ(subpersoon, fixture::SubPersoon);
    // On a miss both results are set to -1. Otherwise the variable would still hold the sub-person
    // of the previous call.
    EXPECT_EQ(Mod().GetSubjectIDByBsn("1", subpersoon), -1);
    EXPECT_EQ(subpersoon, -1);
    EXPECT_EQ(Mod().GetSubpersoonIDByBsn("111222333"), fixture::SubPersoon);
    EXPECT_EQ(Mod().GetBsnByPersoonID(fixture::Persoon), QStringLiteral("123456782"));
    EXPECT_EQ(Mod().GetBsnByPersoonID(999), QString());
    EXPECT_EQ(Mod().GetBsnBySubPersoonID(fixture::SubPersoon), QStringLiteral("111222333"));
}

TEST_P(PersoonTest, RolesAreAddedTestedAndListed)
{
    AddPersoon(40, "Piet", QVariant(), "Bakker");
    // The last argument, 0, stands for no start date and must be stored as NULL, which the count
    // below checks.
    Mod().AddRolPersoon(3, 40, 5, fixture::SubjectBedrijf, 0);
    EXPECT_EQ(Count("ROLPERSOON", "PERSOONNR = 40 AND ROLNR = 3 AND PRODUKTTYPENR = 5 AND STARTDD IS NULL"),
              1);
    // HeeftPersoonRol has no argument for the product type and uses the current one of the module.
    // The type must be set before the question is asked: the role given for type 5 is not seen
    // while type 1 is current.
    Mod().SetCurrentProduktTypeID(5);
    EXPECT_TRUE(Mod().HeeftPersoonRol(40, fixture::SubjectBedrijf, 3));
    EXPECT_FALSE(Mod().HeeftPersoonRol(40, fixture::SubjectBedrijf, 0));
    Mod().SetCurrentProduktTypeID(1);
    EXPECT_FALSE(Mod().HeeftPersoonRol(40, fixture::SubjectBedrijf, 3));

    // The list is added to, not cleared.
    TStringList list;
    Mod().GetBetrokkenen(fixture::SubjectBedrijf, list);
    Mod().GetBetrokkenen(fixture::SubjectBedrijf, list);
    // Two persons, listed twice. The ASSERT keeps the reads by index below in range.
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list[0], QStringLiteral("de Vries, Jan"));
    // The object slot carries the person id as a number, which is how a caller gets from the shown
    // name back to the person.
    EXPECT_EQ(ObjectToInteger(list.Objects(1)), 40);
    EXPECT_EQ(list[2], QStringLiteral("de Vries, Jan"));

    EXPECT_EQ(Mod().GetAanvrager(fixture::ZaakLopend), fixture::Persoon);
    // A case without an applicant and a case that does not exist both give -1, so the result does
    // not tell them apart.
    EXPECT_EQ(Mod().GetAanvrager(fixture::ZaakAfgerond), -1);
    EXPECT_EQ(Mod().GetAanvrager(999), -1);
    EXPECT_FALSE(Mod().AllRolesEqual(999));

    Exec(QStringLiteral("INSERT INTO BIBOBPERS (BIBOBPERSID, PERSOONNR, BIBOBINDICATIE) VALUES (1, 40, 0)"));
    EXPECT_FALSE(Mod().PersoonHeeftBibobIndicatie(40));
    // The row with 0 did not count as an indication. One row with another value is enough, even
    // with the 0 row still there.
    Exec(QStringLiteral("INSERT INTO BIBOBPERS (BIBOBPERSID, PERSOONNR, BIBOBINDICATIE) VALUES (2, 40, 2)"));
    EXPECT_TRUE(Mod().PersoonHeeftBibobIndicatie(40));
}

TEST_P(PersoonTest, HidingRemovesTheRolesAtTheSubjectOnlyAndKeepsTheirHistoryWhenAsked)
{
    // Gives the person a role for another product type at the first subject and one at the second
    // subject. The first must go whatever its product type, and the second must stay.
    Mod().AddRolPersoon(4, fixture::Persoon, 3, fixture::SubjectBedrijf, 0);
    Mod().AddRolPersoon(0, fixture::Persoon, 1, fixture::SubjectPersoon, 0);
    Mod().HidePersoon(fixture::Persoon, fixture::SubjectBedrijf, false);
    EXPECT_EQ(Count("ROLPERSOON", "SUBJECTNR = 1"), 0);
    EXPECT_EQ(Count("ROLPERSOON", "SUBJECTNR = 2"), 1);
    // Hiding takes away the roles, not the person. As the last argument was false, nothing is
    // written to the history either.
    EXPECT_EQ(Count("PERSOON", "PERSOONID = 1"), 1);
    EXPECT_EQ(Count("GES_ROLPERSOON", "1 = 1"), 0);

    // Without the history module the roles would be lost for good: refused, nothing removed.
    EXPECT_THROW(Mod().HidePersonen(fixture::SubjectPersoon), Exception);
    EXPECT_EQ(Count("ROLPERSOON", "SUBJECTNR = 2"), 1);
    std::vector<std::array<int, 3>> saved;
    // Stands in for the history module and only records what it is called with. Once it is set,
    // the call refused above goes through, and it must be called once for the one person that has
    // a role there.
    Mod().SetSaveToHistoryPersoon([&](int s, int g, int p) { saved.push_back({s, g, p}); });
    Mod().HidePersonen(fixture::SubjectPersoon);
    EXPECT_EQ(saved, (std::vector<std::array<int, 3>>{{fixture::SubjectPersoon, -1, fixture::Persoon}}));
    EXPECT_EQ(Count("ROLPERSOON", "SUBJECTNR = 2"), 0);
}

TEST_P(PersoonTest, TheHistoryModuleKeepsTheRolesOfHiddenPersons)
{
    Mod().AddRolPersoon(0, fixture::Persoon, 1, fixture::SubjectPersoon, 0);
    {
        // Constructing the history module is enough to connect it; nothing is set by hand here. It
        // is disconnected again at the end of the block, so it must live for as long as persons
        // are hidden.
        TmodHistory history(Mod());
        Mod().HidePersonen(fixture::SubjectPersoon);
    }
    EXPECT_EQ(Count("ROLPERSOON", "SUBJECTNR = 2"), 0);
    EXPECT_GE(Count("GES_ROLPERSOON", "1 = 1"), 1);
    // Gone with the module: refused again rather than losing the roles.
    Mod().AddRolPersoon(0, fixture::Persoon, 1, fixture::SubjectPersoon, 0);
    EXPECT_THROW(Mod().HidePersonen(fixture::SubjectPersoon), Exception);
}

TEST_P(PersoonTest, MergingADuplicateLeavesNoReferenceToIt)
{
    const int hoofd = fixture::Persoon;
    const int dubbel = 50;
    // The same name and service number as the main person, as a real duplicate would have.
    AddPersoon(dubbel, "Jan", "de", "Vries", "123456782");
    AddPersoon(51, "Els", QVariant(), "Vries");
    // A row pointing at the duplicate through every column of the schema that refers to a person.
    QStringList references;
    // Raised before each use, so the first key is 9001 and no two inserted rows share one.
    int key = 9000;
    // The columns are taken from the schema and not from a fixed list, so a new reference to a
    // person is tested without any change here. If the merge does not handle it, the checks below
    // fail.
    for (const TSchemaTable& table : Schema().Tables()) {
        QStringList columns, values;
        for (const TSchemaColumn& column : table.Columns)
            if (column.Kind == skFk && column.RefTable == QLatin1String("PERSOON")) {
                columns << column.Name;
                values << QString::number(dubbel);
                references << table.Name + u'.' + column.Name;
            }
        if (columns.isEmpty())
            continue;
        // This table refers to itself, so person 51 is updated instead of adding a row. The join
        // puts the value between the names: columns A and B become "A = 50, B", and the text after
        // %1 adds the last " = 50".
        if (table.Name == QLatin1String("PERSOON")) {
            Exec(QStringLiteral("UPDATE PERSOON SET %1 = %2 WHERE PERSOONID = 51")
                     .arg(columns.join(QStringLiteral(" = %1, ").arg(dubbel)))
                     .arg(dubbel));
            continue;
        }
        // A key column that is also a reference to a person is already filled. Adding it again
        // would name it twice in the INSERT.
        for (const QString& k : table.Key)
            if (!columns.contains(k)) {
                columns << k;
                values << QString::number(++key);
            }
        Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(table.Name, columns.join(", "), values.join(", ")));
    }
    // Without a minimum the test would pass with nothing to check if the schema gave no
    // references.
    ASSERT_GE(references.size(), 8) << references.join(", ").toStdString();
    Exec(QStringLiteral("UPDATE GES_PERSOON SET VOLMACHTNR = %1").arg(dubbel));
    // The main person's own power of attorney to the duplicate would point at itself.
    Exec(QStringLiteral("UPDATE PERSOON SET VOLMACHTNR = %1 WHERE PERSOONID = %2").arg(dubbel).arg(hoofd));
    // Includes the role row of the duplicate added by the loop. The total must be the same
    // afterwards, which shows that roles are moved and not dropped.
    const int rollen = Count("ROLPERSOON", "1 = 1");

    Mod().VeegDubbelPersoon(hoofd, dubbel);

    for (const QString& reference : references) {
        SCOPED_TRACE(reference.toStdString());
        // Splits "TABLE.COLUMN", as stored by the loop above, into its two parts again.
        const QString table = reference.section(u'.', 0, 0), column = reference.section(u'.', 1, 1);
        EXPECT_EQ(Count(table, QStringLiteral("%1 = %2").arg(column).arg(dubbel)), 0);
    }
    EXPECT_EQ(Count("GES_PERSOON", QStringLiteral("VOLMACHTNR = %1").arg(dubbel)), 0);
    EXPECT_EQ(Count("PERSOON", QStringLiteral("PERSOONID = %1").arg(dubbel)), 0);
    // Children and user-defined values are dropped; documents, roles, history roles and
    // Bibob rows move to the main person.
    EXPECT_EQ(Count("KIND", "1 = 1"), 0);
    EXPECT_EQ(Count("SHV_PERSOON", "1 = 1"), 0);
    for (const char* table : {"DOCUMENTP", "GES_ROLPERSOON", "BIBOBPERS"})
        EXPECT_EQ(Count(table, QStringLiteral("PERSOONNR = %1").arg(hoofd)), 1) << table;
    EXPECT_EQ(Count("ROLPERSOON", "1 = 1"), rollen);
    // Person 51 referred to the duplicate in both columns. Both must now point at the main person,
    // not be emptied.
    EXPECT_EQ(Count("PERSOON",
                    QStringLiteral("PERSOONID = 51 AND RECHTSPERSOONNR = %1 AND VOLMACHTNR = %1").arg(hoofd)),
              1);
    // Moving this reference as well would make the main person their own holder, so it has to be
    // cleared and reads as -1.
    EXPECT_EQ(Int(QStringLiteral("SELECT VOLMACHTNR FROM PERSOON WHERE PERSOONID = %1").arg(hoofd)), -1);
}

TEST_P(PersoonTest, MergingRefusesUnknownOrEqualIdsAndChangesNothing)
{
    AddPersoon(60, "Kees", QVariant(), "Dubbel");
    // One row of a kind that a merge drops and one of a kind that it moves. If a refused merge had
    // already done part of its work, one of the counts below would show it.
    Exec(QStringLiteral("INSERT INTO KIND (KINDID, PERSOONNR) VALUES (1, 60)"));
    Exec(QStringLiteral("INSERT INTO DOCUMENTP (DOCUMENTPID, PERSOONNR) VALUES (1, 60)"));
    // An unknown main person, an unknown duplicate, and one id for both. The last would remove the
    // very person that should be kept. Everything is counted again after each pair, so a change is
    // reported under the pair that caused it.
    for (auto [hoofd, dubbel] : {std::pair{999, 60}, std::pair{60, 999}, std::pair{60, 60}}) {
        SCOPED_TRACE(hoofd);
        EXPECT_THROW(Mod().VeegDubbelPersoon(hoofd, dubbel), Exception);
        EXPECT_EQ(Count("PERSOON", "PERSOONID = 60"), 1);
        EXPECT_EQ(Count("KIND", "PERSOONNR = 60"), 1);
        EXPECT_EQ(Count("DOCUMENTP", "PERSOONNR = 60"), 1);
    }
}

} // namespace
