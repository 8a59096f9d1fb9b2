// Person roles at a subject as "product type=role" lines, writing them back without losing
// the start dates of roles that stay, the period of involvement over current and history
// roles, and the look-ups and reference conversions of the main data module.
#include "common/Exception.h"
#include "common/qordblib.h"
#include "tests/domain/DataTestBase.h"

using namespace testsupport;

namespace {

// Runs the role, look-up and conversion calls of TmodData against the fixture database and checks
// what comes back in lists, in out parameters and in the tables. Role lists go in as text lines
// and are edited in place by the module, so a test sets the text again before a call that needs a
// fresh input. State carries over between the steps of one test: the current product type, the
// area settings and the cached place names stay in force until a later step changes them.
class DataRollenTest : public DataTest {
protected:
    // Gives a plain QStringList, so that one EXPECT_EQ checks the number of lines, their text and
    // their order together.
    QStringList Lines(const TStringList& list) { return list.ToQStringList(); }
};
DOMAIN_SUITE(DataRollenTest);

TEST_P(DataRollenTest, InsertAndUpdateRoleLines)
{
    TStringList list;
    list.SetText(QStringLiteral("1=2\r\n5=2\r\n3=1\r\n"));
    Data().SetCurrentProduktTypeID(3);
    Data().InsertRol(2, true, list);
    EXPECT_EQ(Lines(list), (QStringList{"3=1", "1=2", "3=2", "4=2", "9=2", "20=2", "22=2", "23=2", "24=2",
                                        "25=2", "26=2", "27=2", "30=2", "19=2"}));
    list.SetText(QStringLiteral("1=2\r\n5=2\r\n3=1\r\n"));
    // With product type 5 current the same call spreads nothing: the three lines come back, with
    // 5=2 moved to the end.
    Data().SetCurrentProduktTypeID(5);
    Data().InsertRol(2, true, list);
    EXPECT_EQ(Lines(list), (QStringList{"1=2", "3=1", "5=2"}));

    Data().SetCurrentProduktTypeID(3);
    list.SetText(QStringLiteral("5=1\r\n3=2\r\n"));
    // Only the first flag is set: 3=2, the line of the current product type, goes, 5=1 stays, and
    // the last argument 99 does not show up in the list.
    Data().UpdateRollenlist(1, list, true, false, false, false, 99);
    EXPECT_EQ(Lines(list), (QStringList{"5=1"}));
    list.SetText(QStringLiteral("5=1\r\n3=2\r\n1=4\r\n"));
    Data().UpdateRollenlist(1, list, false, true, false, false, 4);
    EXPECT_EQ(Lines(list), (QStringList{"5=1", "1=4", "3=4", "3=0"}));
    // The old naming of the managing role.
    SetSetting(QStringLiteral("oude_naamgeving_ex"), QStringLiteral("ja"));
    SetSetting(QStringLiteral("oude_naamgeving_apv"), QStringLiteral("ja"));
    list.Clear();
    Data().UpdateRollenlist(1, list, true, false, false, false, 7);
    // From an empty list and with both settings on, product types 1, 5 and 9 get role 7 of the
    // last argument, while the others get role 4.
    EXPECT_EQ(Lines(list), (QStringList{"1=7", "3=4", "4=4", "22=4", "23=4", "24=4", "25=4", "26=4", "27=4",
                                        "5=7", "9=7", "20=4"}));
}

TEST_P(DataRollenTest, RolesThatStayKeepTheirStartDate)
{
    // Fixes the start date that a new role will get. It differs from the fixture's 2024-03-01, so
    // a role that was removed and added again would show.
    SetClock(std::make_shared<TFixedClock>(EncodeDateTime(2024, 6, 3, 10, 0, 0, 0)));
    TStringList list;
    Data().LeesVergunningRelatieLijst(fixture::Persoon, fixture::SubjectBedrijf, list);
    EXPECT_EQ(Lines(list), (QStringList{"1=0", "1=2"}));
    // Against the stored 1=0 and 1=2, this list keeps one role, drops one and adds one in a single
    // write.
    list.SetText(QStringLiteral("1=0\r\n1=3\r\n"));
    Data().SchrijfVergunningRelatieLijst(fixture::Persoon, fixture::SubjectBedrijf, list, true);
    // Reads the start date of one role of person 1 as text without the time, so the clock's 10:00
    // does not matter.
    const auto start = [&](int rol) {
        return FormatDateTime(
            QStringLiteral("yyyy-mm-dd"),
            FieldValueToDateTime(Db().OpenQuery(QStringLiteral("SELECT STARTDD FROM ROLPERSOON WHERE "
                                                               "PERSOONNR = 1 AND ROLNR = %1")
                                                    .arg(rol))
                                     ->Value(0)));
    };
    EXPECT_EQ(start(0), QStringLiteral("2024-03-01"));
    EXPECT_EQ(start(3), QStringLiteral("2024-06-03"));
    EXPECT_EQ(Count("ROLPERSOON", "PERSOONNR = 1"), 2);
    // The role that went is in the person's history, ending now.
    EXPECT_EQ(Count("GES_ROLPERSOON", "PERSOONNR = 1 AND ROLNR = 2 AND BEDRIJFNR = 1 AND EINDDD IS NOT NULL"),
              1);
    // The role that stayed must not leave a history row; only the dropped one does.
    EXPECT_EQ(Count("GES_ROLPERSOON", "PERSOONNR = 1"), 1);
    list.SetText(QStringLiteral("1=0\r\nx=3\r\n"));
    EXPECT_THROW(Data().SchrijfVergunningRelatieLijst(fixture::Persoon, fixture::SubjectBedrijf, list, false),
                 EConvertError);
    // The first line of the refused list was valid and role 3 was missing from it, yet both stored
    // roles are still there: a list that cannot be read changes nothing.
    EXPECT_EQ(Count("ROLPERSOON", "PERSOONNR = 1"), 2);
}

TEST_P(DataRollenTest, PeriodOfInvolvement)
{
    // Starts at -1 so that a value the call leaves alone can be told from the 0 it hands back for
    // no date.
    TDateTime start = -1, eind = -1;
    Exec(QStringLiteral(
             "INSERT INTO GES_ROLPERSOON (PERSOONNR, BEDRIJFNR, ROLNR, STARTDD, EINDDD) VALUES (1, 1, 2, %1, "
             "%2)")
             .arg(DateTimeToSQL(EncodeDate(2020, 1, 1), dtOracle),
                  DateTimeToSQL(EncodeDate(2021, 1, 1), dtOracle)));
    EXPECT_TRUE(Data().GetBetrokkeneData(fixture::SubjectBedrijf, fixture::Persoon, start, eind));
    // The start comes from the history row, which is earlier than the current roles of 2024.
    EXPECT_EQ(start, EncodeDate(2020, 1, 1));
    // The current roles have not ended, so the period is open: 0, and not the 2021 end date of the
    // history row.
    EXPECT_EQ(eind, 0);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM GTT_NR1"), 0);
    // The person has no role at this subject. The call still returns true, so the result alone
    // does not tell that a period was found, and the 2020 start of the previous call is
    // overwritten with 0.
    EXPECT_TRUE(Data().GetBetrokkeneData(fixture::SubjectPersoon, fixture::Persoon, start, eind));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(eind, 0);
}

TEST_P(DataRollenTest, LookUps)
{
    int bedrijf = 0;
    EXPECT_EQ(Data().GetSubjectIDByKvKnummer(QStringLiteral("12345678"), QStringLiteral("999"), bedrijf), 1);
    EXPECT_EQ(bedrijf, 1);
    // The quotes are taken as part of the number, which matches nothing. Both the result and the
    // company id become -1, replacing the 1 of the call before.
    EXPECT_EQ(Data().GetSubjectIDByKvKnummer(QStringLiteral("x' OR ''='"), QString(), bedrijf), -1);
    EXPECT_EQ(bedrijf, -1);
    EXPECT_EQ(Data().GetBedrijfIDByKvKnummer(QStringLiteral("12345678"), QStringLiteral("000012345678")), 1);
    EXPECT_EQ(Data().GetGebruikerIDByNaam(QStringLiteral("MEDEWERKER")), fixture::Medewerker);
    // An unknown user name gives 0, where an unknown company number above gives -1; callers must
    // test for the right one.
    EXPECT_EQ(Data().GetGebruikerIDByNaam(QStringLiteral("niemand")), 0);
    bool inkijk = true;
    QString specInkijk = QStringLiteral("x");
    EXPECT_FALSE(Data().IsAdmin(fixture::Inkijker, inkijk, specInkijk));
    EXPECT_TRUE(inkijk);
    // An unknown user must also clear the flag, which the previous call left at true.
    EXPECT_FALSE(Data().IsAdmin(999, inkijk, specInkijk));
    EXPECT_FALSE(inkijk);
    EXPECT_TRUE(Data().IsAdmin(fixture::Beheerder, inkijk, specInkijk));

    Exec(QStringLiteral(
        "INSERT INTO RECHTSVORM (RECHTSVORMID, BESCHRIJVING) VALUES (12, 'twaalf'), (13, 'dertien')"));
    TStringList list;
    Data().GetRechtsVormList(list);
    EXPECT_GE(list.IndexOf(QStringLiteral("dertien")), 0);
    // IndexOf is negative for a missing text: legal form 12 is kept out of the list, while 13,
    // inserted in the same statement, is in it.
    EXPECT_LT(list.IndexOf(QStringLiteral("twaalf")), 0);
    // The id travels with the text as the list's object and has to be converted back to a number.
    EXPECT_EQ(ObjectToInteger(list.Objects(list.IndexOf(QStringLiteral("dertien")))), 13);

    EXPECT_THROW(Data().GetModuleIDFromAPVNaam(QString()), EAssertionFailed);
    const int module = Data().GetModuleIDFromAPVNaam(QStringLiteral("Terras 'é'"));
    // The quotes and the accented letter must survive the look-up, and the match ignores case for
    // é and É as well.
    EXPECT_EQ(Data().GetModuleIDFromAPVNaam(QStringLiteral("TERRAS 'É'")), module);

    Exec(QStringLiteral(
        "INSERT INTO PERSOON (PERSOONID, PLAATS) VALUES (30, ' '), (31, 'Jovik'), (32, 'Åkersberga')"));
    // The list still holds the legal forms, so this also shows that it is emptied first. The place
    // that is only a blank is left out.
    Data().GetPlaatsNamen(list);
    EXPECT_EQ(Lines(list), (QStringList{"Jovik", "Åkersberga"}));
    Exec(QStringLiteral("INSERT INTO PERSOON (PERSOONID, PLAATS) VALUES (33, 'Zwolle')"));
    Data().GetPlaatsNamen(list);
    EXPECT_EQ(list.Count(), 2); // from the cache
    // Without this call the cached list would go on hiding Zwolle, which was inserted straight
    // into the table.
    Data().ClearPlaatsNamen();
    Data().GetPlaatsNamen(list);
    EXPECT_EQ(list.Count(), 3);
}

TEST_P(DataRollenTest, BuildingOwnerDescription)
{
    TStringList info;
    Data().GetPandeigenaarInfo(0, info, true);
    EXPECT_EQ(Lines(info), QStringList{"Geen pandeigenaar bekend."});
    Exec(
        QStringLiteral("INSERT INTO PANDEIGENAAR (PANDEIGENAARID, NAAM, GEBOORTELAND) VALUES (1, 'Vastgoed', "
                       "'België')"));
    Data().GetPandeigenaarInfo(1, info, true);
    // Empty fields leave their separators behind: a blank line after the name, and two spaces
    // where the birth date would stand.
    EXPECT_EQ(Lines(info), (QStringList{"Vastgoed", "", "Geboren:  België", ""}));
    Exec(QStringLiteral(
             "UPDATE PANDEIGENAAR SET CONTACTPERSOON = 'Jansen', GESLACHTCONTACTPERSOON = 'V', STRAAT = "
             "'Markt 2', POSTCODE = '1234ab', PLAATS = 'Jovik', GEBOORTEPLAATS = 'Gent', GEBOORTEDATUM = %1, "
             "TELEFOONNUMMER = '010', EMAILADRES = 'a@b.nl'")
             .arg(DateTimeToSQL(EncodeDate(1960, 2, 1), dtOracle)));
    Data().GetPandeigenaarInfo(1, info, false);
    // With the last argument false the name Vastgoed is left out. The stored values are also made
    // up for reading: 'V' becomes mevrouw and 1234ab becomes 1234 AB.
    EXPECT_EQ(Lines(info),
              (QStringList{"Contactpersoon: mevrouw Jansen", "", "Adres:", "Markt 2", "1234 AB Jovik", "",
                           "Geboren: 01-02-1960 te Gent, België", "", "T: 010", "E: a@b.nl"}));
}

TEST_P(DataRollenTest, SubjectKindsBecomeBusinessForms)
{
    Exec(QStringLiteral(
        "INSERT INTO SUBJECTSOORT (SUBJECTSOORTID, BESCHRIJVING) VALUES (71, 'Cafetaria'), (72, "
        "'Sociëteit'), (73, 'Slijterij'), (74, 'Winkel')"));
    // Adds a subject with its kind both as number and as text, plus a company with the same id, so
    // that one number finds both rows afterwards.
    const auto subject = [&](int id, int soort, const char* tekst, int type) {
        Exec(QStringLiteral(
                 "INSERT INTO SUBJECT (SUBJECTID, NAAM, SUBJECTSOORTNR, SUBJECTSOORT, SUBJECTTYPENR) VALUES "
                 "(%1, 'S', %2, '%3', %4)")
                 .arg(id)
                 .arg(soort)
                 .arg(QString::fromUtf8(tekst))
                 .arg(type));
        Exec(QStringLiteral("INSERT INTO BEDRIJF (BEDRIJFID, SUBJECTNR) VALUES (%1, %1)").arg(id));
    };
    subject(61, 71, "cafetaria", 0);
    subject(62, 72, "sociëteit", 0);
    subject(63, 73, "slijterij", 0);
    subject(64, 74, "winkel", 0);
    subject(65, 71, "cafetaria", 2); // already has a type
    // Number 73 is Slijterij but the text says something else. Such a subject keeps type 0 and is
    // reported, whereas Winkel, which has no business form, stays 0 silently.
    subject(66, 73, "iets anders", 0);
    Data().UpdateSubjectVormen();
    const auto vorm = [&](int id) {
        return Int(QStringLiteral("SELECT SUBJECTTYPENR FROM SUBJECT WHERE SUBJECTID = %1").arg(id));
    };
    EXPECT_EQ(vorm(61), 1);
    EXPECT_EQ(Text("SELECT SUBJECTTYPE FROM SUBJECT WHERE SUBJECTID = 61"),
              QStringLiteral("Commerciele horecaonderneming"));
    EXPECT_EQ(Int("SELECT ONDERNEMINGSVORMNR FROM BEDRIJF WHERE BEDRIJFID = 61"), 1);
    EXPECT_EQ(vorm(62), 3);
    EXPECT_EQ(vorm(63), 2);
    EXPECT_EQ(vorm(64), 0);
    // The kind cafetaria would give 1, but a type that is already filled in is not overwritten.
    EXPECT_EQ(vorm(65), 2);
    EXPECT_EQ(vorm(66), 0);
    // Stops the test here if the count is wrong, because the next line reads the first message by
    // index.
    ASSERT_EQ(FUser->Messages().size(), 1);
    EXPECT_TRUE(FUser->Messages()[0].contains(
        QStringLiteral("Error, subjectsoort iets anders is niet goed teruggevonden!")));
}

} // namespace
