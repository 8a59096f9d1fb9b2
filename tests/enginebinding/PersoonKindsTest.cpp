// The person kinds: the role sets with their numbering, the person record, the persons reader
// with its matching, addresses, roles and registry subscription, the sub-person and the children.
#include "tests/QorEngine/InterviewHost.h"
#include "tests/enginebinding/RecordKindsTest.h"

#include "common/qordblib.h"

using namespace testsupport;

namespace {

// Records what the person registry is asked.
class TRecordingStUFbg : public TStUFbgDienst {
public:
    // Nothing is sent anywhere: each call becomes one line of text with its arguments in order, so
    // a test can compare the whole exchange, its order included, with a list.
    void CheckAndUpdatePersoonAbonnement(const QString& SleutelYol, const QString& SleutelGBA, int Gebied,
                                         bool UitGbaV, const QString& FunctieAdresGbaV) override
    {
        Calls << QStringLiteral("check %1 %2 %3 %4 %5")
                     .arg(SleutelYol, SleutelGBA)
                     .arg(Gebied)
                     .arg(UitGbaV ? QStringLiteral("true") : QStringLiteral("false"))
                     .arg(FunctieAdresGbaV);
    }
    void PersoonAbonnementOpzeggen(const QString& Bsn) override
    {
        Calls << QStringLiteral("opzeggen ") + Bsn;
    }
    void VerwerkAbonnementenUpdates() override { Calls << QStringLiteral("verwerk"); }
    QStringList Calls;
};

} // namespace

class PersoonKinds : public RecordKindsTest {
public:
    // A person with one role at the subject in product type 1 (no role when Rol is below 0).
    void AddPersoon(int Id, const QString& Voornaam, const QString& Achternaam, int Rol,
                    int Subject = fixture::SubjectBedrijf)
    {
        // RECHTSPERSOONNR is set to -1 for no legal person, the same value the writer gives a new
        // person. The names go in as parameters, so they may contain quotes.
        Exec(QStringLiteral("INSERT INTO PERSOON (PERSOONID, VOORNAAM, ACHTERNAAM, RECHTSPERSOONNR, "
                            "ISRECHTSPERSOON) VALUES (%1, :v, :a, -1, 0)")
                 .arg(Id),
             {{QStringLiteral("v"), Voornaam}, {QStringLiteral("a"), Achternaam}});
        // The third argument is the product type. Roles shows such a role as "1=5" for role 5.
        if (Rol >= 0)
            Mod().Data()->AddRolPersoon(Rol, Id, 1, Subject, 0);
    }
    // Gives "product type=role" for each role at one subject, sorted by both numbers, so that a
    // test can compare against a fixed list. Roles at other subjects are left out.
    QStringList Roles(int Persoon, int Subject = fixture::SubjectBedrijf)
    {
        QStringList roles;
        TQueryHandle q = Db().OpenQuery(QStringLiteral("SELECT PRODUKTTYPENR, ROLNR FROM ROLPERSOON WHERE "
                                                       "PERSOONNR = %1 AND SUBJECTNR = %2 ORDER BY 1, 2")
                                            .arg(Persoon)
                                            .arg(Subject));
        for (q->First(); !q->Eof(); q->Next())
            roles << FieldValueToString(q->Value(0)) + u'=' + FieldValueToString(q->Value(1));
        return roles;
    }
};
BINDING_SUITE(PersoonKinds);

TEST_P(PersoonKinds, RoleSetsNumberEveryPersonAndForceOnlyWhenAsked)
{
    // Name order: Aalders (5), Bakker (3), Claes (5), Vries (fixture, no main role).
    AddPersoon(101, "Anna", "Aalders", 5);
    AddPersoon(102, "Bert", "Bakker", 3);
    AddPersoon(103, "Cor", "Claes", 5);
    Exec("UPDATE SUBJECT SET ROLGELIJK = 0");
    using TWrite = std::function<void(xmlNodePtr)>;
    TmodXmlMotorHelper& h = *FHelper;
    // The number is the place among all persons of the subject, not within the list. With forcing,
    // Bakker (role 3) is left out of the leidinggevenden but still uses up number 2, so Claes
    // keeps number 3.
    struct TCase {
        const char* Name;
        TWrite Write;
        const char* List;
        QStringList Expected; // achternaam@volgnr
    } cases[] = {
        {"leidinggevenden forced",
         [&](xmlNodePtr n) { h.XmlWriteLeidinggevenden(n, true); },
         "leidinggevenden",
         {"Aalders@1", "Claes@3"}},
        {"leidinggevenden free",
         [&](xmlNodePtr n) { h.XmlWriteLeidinggevenden(n, false); },
         "leidinggevenden",
         {"Aalders@1", "Bakker@2", "Claes@3", "Vries@4"}},
        {"ondernemers forced",
         [&](xmlNodePtr n) { h.XmlWriteOndernemers(n, true); },
         "ondernemers",
         {"Bakker@2"}},
        {"rechtspersonen forced",
         [&](xmlNodePtr n) { h.XmlWriteRechtspersonen(n, true); },
         "rechtspersonen",
         {}},
        {"not managing ignores forcing",
         [&](xmlNodePtr n) { h.XmlWriteBestuurdersNietLeidinggevende(n, true); },
         "bestuurders",
         {"Aalders@1", "Bakker@2", "Claes@3", "Vries@4"}},
        {"permit holders: everyone",
         [&](xmlNodePtr n) { h.XmlWriteVergunningHouders(n); },
         "vergunninghouders",
         {"Aalders@1", "Bakker@2", "Claes@3", "Vries@4"}},
        {"two director writers fill one list",
         [&](xmlNodePtr n) {
             // The first call already writes everyone. The second finds the same list and must
             // neither start another one nor repeat Aalders and Claes.
             h.XmlWriteAlleBestuurders(n, false);
             h.XmlWriteBestuurders(n, true);
         },
         "bestuurders",
         {"Aalders@1", "Bakker@2", "Claes@3", "Vries@4"}},
    };
    for (const TCase& c : cases) {
        // Each case gets its own document, so lists of an earlier case are not counted. The smart
        // pointer frees the whole tree; root must not be freed apart.
        TXmlDocPtr doc(xmlNewDoc(BAD_CAST "1.0"));
        xmlNodePtr root = xmlNewDocNode(doc.get(), nullptr, BAD_CAST "import", nullptr);
        xmlDocSetRootElement(doc.get(), root);
        c.Write(root);
        // Exactly one list is expected in each case, also for the rechtspersonen, where nobody
        // qualifies: the list is then written empty instead of left out.
        int lists = 0;
        for (xmlNodePtr l = root->children; l; l = l->next)
            ++lists;
        EXPECT_EQ(lists, 1) << c.Name;
        QStringList got;
        for (const auto& fields : Elements(root, c.List))
            got << fields.at("achternaam") + u'@' + fields.at("@volgnr");
        EXPECT_EQ(got, c.Expected) << c.Name;
    }
    // The person without a main role has role -1.
    const auto all =
        Read("leidinggevenden", {"persoonid", "rol", "isaanvrager", "ishouder", "iscontactpersoon"});
    // An assert, not an expect, since the checks below index up to the fourth record.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(Value(all[3], "rol"), "-1");
    // The fixture person has roles 0 and 2, which are read as applicant and holder flags. They do
    // not count as a main role, hence the -1 above. The contact person flag belongs to role 1.
    EXPECT_EQ(Value(all[3], "isaanvrager") + Value(all[3], "ishouder") + Value(all[3], "iscontactpersoon"),
              "110");
    EXPECT_EQ(Value(all[0], "rol"), "5");
}

TEST_P(PersoonKinds, TheNameThePostcodeAndNoCitizenNumberInTheLog)
{
    // The setting puts the prefix before the surname or drops it, also from the composed name:
    // "Jan van Dam" against "Jan Dam". A stored name wins over a composed one. A postcode is set
    // as "1234 AB" and split in digits and letters; "AB12" does not fit that form and leaves all
    // three cells empty.
    struct TCase {
        bool Concat;
        const char* Naam;
        const char* Postcode;
        QStringList Expected; // achternaam, naam, postcode, postcodecijfer, postcodeletter
    } cases[] = {
        {true, nullptr, "1234ab", {"van Dam", "Jan van Dam", "1234 AB", "1234", "AB"}},
        {false, nullptr, "1234AB", {"Dam", "Jan Dam", "1234 AB", "1234", "AB"}},
        {false, "Dam Holding", "AB12", {"Dam", "Dam Holding", "", "", ""}},
    };
    AddPersoon(101, "Jan", "Dam", 5);
    for (const TCase& c : cases) {
        // A null NAAM makes the reader compose the name. An empty QVariant is passed for that, so
        // the same statement serves all cases.
        Exec(QStringLiteral(
                 "UPDATE PERSOON SET TUSSENVOEGSEL = 'van', NAAM = :n, POSTCODE = :p WHERE PERSOONID = "
                 "101"),
             {{QStringLiteral("n"), c.Naam ? QString::fromUtf8(c.Naam) : QVariant()},
              {QStringLiteral("p"), QString::fromUtf8(c.Postcode)}});
        Mod().SetConcatTussenVoegsel(c.Concat);
        // The capture starts before the read and includes the debug level, so everything the
        // reader logs is looked at.
        TLogCapture log({ltDebug});
        const auto records = Read("leidinggevenden", {"achternaam", "naam", "postcode", "postcodecijfer",
                                                      "postcodeletter", "sofinummer"});
        ASSERT_EQ(records.size(), 2u);
        QStringList got;
        for (const char* name : {"achternaam", "naam", "postcode", "postcodecijfer", "postcodeletter"})
            got << Value(records[0], name);
        EXPECT_EQ(got, c.Expected) << c.Postcode;
        // The number does come through in the record itself. Without this check the log could be
        // free of it simply because it was never read.
        EXPECT_EQ(Value(records[1], "sofinummer"), "123456782");
        for (const QString& line : log.Lines())
            EXPECT_FALSE(line.contains("123456782")) << line.toStdString();
    }
}

TEST_P(PersoonKinds, ARoundTripLeavesThePersonsAsTheyWere)
{
    // Values that are easily damaged on the way: a letter with a leading blank, a street line with
    // two blanks, a leap day, and below a remark with an ampersand, which has to be escaped in
    // XML.
    Exec("UPDATE PERSOON SET NAAM = 'J. de Vries', STRAATLETTER = ' b', STRAAT = 'Dorpsstraat 12  b', "
         "CHECKDATUM = " +
         DateTimeToSQL(EncodeDate(2024, 2, 29), Db().DatabaseType()) + ", PROB_POLITIE = 1");
    Db().UpdateBlob("UPDATE PERSOON SET OPM_POLITIE = :o WHERE PERSOONID = 1", "o", "Bekend & gezien");
    AddPersoon(101, "Anna", "Aalders", 5);
    // A name and an address: the reader fills in an empty name and street number.
    Exec("UPDATE PERSOON SET NAAM = 'A. Aalders', STRAATNAAM = 'Laan', STRAATNUMMER = 4, STRAAT = 'Laan 4' "
         "WHERE "
         "PERSOONID = 101");
    // Taken after all preparation and compared with the rows after the write; Changes gives an
    // empty text when nothing differs.
    const auto before = Rows("PERSOON", "PERSOONID IN (1, 101)", "PERSOONID");
    // The start date is included because removing a role and adding it again would give the same
    // role numbers but could change the date.
    const auto rollen = [&] {
        QStringList r;
        TQueryHandle q =
            Db().OpenQuery("SELECT PERSOONNR, PRODUKTTYPENR, ROLNR, STARTDD FROM ROLPERSOON WHERE "
                           "PERSOONNR IN (1, 101) ORDER BY 1, 2, 3");
        for (q->First(); !q->Eof(); q->Next())
            r << FHelper->FieldValue(*q, "PERSOONNR") + u'/' + FHelper->FieldValue(*q, "PRODUKTTYPENR") +
                     u'/' + FHelper->FieldValue(*q, "ROLNR") + u'/' + FHelper->FieldValue(*q, "STARTDD");
        return r.join(QStringLiteral(", ")).toStdString();
    };
    const std::string rollenVoor = rollen();
    const QStringList cells{
        "persoonid",       "updatestatus",   "anummer",    "voornaam",        "tussenvoegsel",
        "achternaam",      "voorletters",    "naam",       "straatnaam",      "straatnummer",
        "straatletter",    "straat",         "postcode",   "geslacht",        "plaats",
        "geboortedatum",   "geboorteplaats", "sofinummer", "isrechtspersoon", "checkdatum",
        "prob_politie",    "opm_politie",    "rol",        "isaanvrager",     "ishouder",
        "iscontactpersoon"};
    // Records come in name order: Aalders is the first and De Vries the second. The steps below
    // rely on these positions.
    auto records = Read("leidinggevenden", cells);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(Value(records[1], "straatletter"), " b");
    // The letter goes back without its blank, as the screens give it.
    Set(records[1], "straatletter", "b");
    {
        // Neither the citizen number nor the text of the police remark may turn up in the log
        // during a write. The block ends the capture before the checks that follow.
        TLogCapture log({ltDebug, ltStandard, ltError});
        Write("leidinggevenden", records);
        for (const QString& line : log.Lines())
            EXPECT_FALSE(line.contains("123456782") || line.contains("Bekend")) << line.toStdString();
    }
    EXPECT_EQ(Changes(before, Rows("PERSOON", "PERSOONID IN (1, 101)", "PERSOONID")), "");
    // The applicant and holder roles of person 1 survive, although its main role was read and sent
    // back as -1.
    EXPECT_EQ(Roles(1), (QStringList{"1=0", "1=2"}));
    EXPECT_EQ(Roles(101), (QStringList{"1=5"}));
    EXPECT_EQ(rollen(), rollenVoor) << "the roles keep their rows and start dates";
    EXPECT_EQ(Count("GES_ROLPERSOON", "PERSOONNR IN (1, 101)"), 0) << "no role ended";

    // A changed main role: only the old one goes to history, the flags stay as they were.
    Set(records[0], "rol", "3");
    // Only the record of Aalders is sent, with role 3 in place of 5. The other person is not in
    // the write and keeps its roles.
    Write("leidinggevenden", {records[0]});
    EXPECT_EQ(Roles(101), (QStringList{"1=3"}));
    EXPECT_EQ(Count("GES_ROLPERSOON", "PERSOONNR = 101 AND ROLNR = 5"), 1);
    // The count over both persons is 1 as well, so nothing besides the replaced main role was
    // ended.
    EXPECT_EQ(Count("GES_ROLPERSOON", "PERSOONNR IN (1, 101)"), 1);
}

TEST_P(PersoonKinds, FindingThePersonOfARecord)
{
    AddPersoon(101, "Piet", "Smit", 5);
    AddPersoon(102, "Piet", "Smit", 5);
    // Two persons share name and number on purpose. The search by number has to settle on one of
    // them, and the test expects 101.
    Exec("UPDATE PERSOON SET SOFINUMMER = '999888777' WHERE PERSOONID IN (101, 102)");
    Exec("UPDATE PERSOON SET GEBOORTEPLAATS = 'Jovik', GEBOORTEDATUM = " +
         DateTimeToSQL(EncodeDate(1970, 5, 17), Db().DatabaseType()) + " WHERE PERSOONID = 1");
    // Each record carries its own REDEN, which is stored on the row that was matched or added.
    // That makes it possible to look up afterwards which person was hit. The last two cases differ
    // by one day in the birth date, enough to turn a match into a new person.
    struct TCase {
        const char* Name;
        TRecord Record;
        int Expected; // 0: a new person
    } cases[] = {
        {"by id", {{"persoonid", "101"}, {"achternaam", "Smit"}, {"reden", "id"}}, 101},
        {"an unknown id by its number",
         {{"persoonid", "5000"}, {"sofinummer", "999888777"}, {"achternaam", "Smit"}, {"reden", "sofi"}},
         101},
        {"by name and birth",
         {{"voornaam", "Jan"},
          {"achternaam", "Vries"},
          {"geboortedatum", "17-5-1970"},
          {"geboorteplaats", "Jovik"},
          {"reden", "naam"}},
         1},
        {"else new",
         {{"voornaam", "Jan"},
          {"achternaam", "Vries"},
          {"geboortedatum", "18-5-1970"},
          {"geboorteplaats", "Jovik"},
          {"reden", "nieuw"}},
         0},
    };
    for (const TCase& c : cases) {
        Write("leidinggevenden", {c.Record});
        const int found = Int(QStringLiteral("SELECT MAX(PERSOONID) FROM PERSOON WHERE REDEN = '%1'")
                                  .arg(Value(c.Record, "reden")));
        if (c.Expected)
            EXPECT_EQ(found, c.Expected) << c.Name;
        else {
            // The new id must be a real one and none of the three persons already there.
            EXPECT_TRUE(found > 0 && found != 1 && found != 101 && found != 102) << c.Name << found;
            EXPECT_EQ(
                Int(QStringLiteral("SELECT RECHTSPERSOONNR FROM PERSOON WHERE PERSOONID = %1").arg(found)),
                -1);
            EXPECT_TRUE(Roles(found).isEmpty()) << "no rol element, no role";
        }
    }
    // The first of the two records is complete and comes before the refused one, so an equal count
    // shows that its insert was undone too.
    const int persons = Count("PERSOON", "1 = 1");
    EXPECT_EQ(Refused("leidinggevenden", {{{"achternaam", "Eerst"}}, {{"voornaam", "Zonder"}}}),
              "Er wordt geprobeerd een nieuwe persoon toe te voegen, maar deze heeft geen achternaam. Dat "
              "mag niet.");
    EXPECT_EQ(Count("PERSOON", "1 = 1"), persons) << "the write is undone as one";
}

TEST_P(PersoonKinds, DeleteRemovesThePersonFromTheSubjectOnly)
{
    auto stufbg = std::make_shared<TRecordingStUFbg>();
    CouplingServices().StUFbg = stufbg;
    // The registry is only called while this setting is on for the area; without it the expected
    // calls at the end would not come.
    SetSetting("gba_service_aan", "ja", fixture::GebiedCentrum);
    AddPersoon(101, "Anna", "Aalders", 5);
    // A second role at another subject is what keeps Aalders in the table. Person 1 has roles at
    // this subject only.
    Mod().Data()->AddRolPersoon(3, 101, 1, fixture::SubjectPersoon, 0);
    // The first record also sends another surname. A delete must ignore the remaining cells, so
    // the name has to stay "Aalders".
    Write("leidinggevenden", {{{"persoonid", "101"}, {"updatestatus", "delete"}, {"achternaam", "Anders"}},
                              {{"persoonid", "1"}, {"updatestatus", "delete"}}});
    EXPECT_TRUE(Roles(101).isEmpty());
    EXPECT_EQ(Roles(101, fixture::SubjectPersoon), QStringList{"1=3"}) << "kept: used by another subject";
    EXPECT_EQ(Text("SELECT ACHTERNAAM FROM PERSOON WHERE PERSOONID = 101"), "Aalders") << "nothing updated";
    EXPECT_EQ(Count("PERSOON", "PERSOONID = 1"), 0) << "used nowhere else: deleted for good";
    // Only the person who is removed for good is signed off, by its number. The updates are
    // processed once, after all records.
    EXPECT_EQ(stufbg->Calls, (QStringList{"opzeggen 123456782", "verwerk"}));
}

TEST_P(PersoonKinds, TheStreetLine)
{
    AddPersoon(101, "Anna", "Aalders", 5);
    // The letter is stored with a leading blank, and the street line joins name, number and letter
    // with one more, so number and letter are two blanks apart: "Dorpsstraat 12  a". Without a
    // number the name is followed by the stored letter directly and the number becomes -1.
    struct TCase {
        TRecord Record;
        const char* Letter;
        int Nummer;
        const char* Straat;
    } cases[] = {
        {{{"straatnaam", "Dorpsstraat"}, {"straatnummer", "12"}, {"straatletter", "a"}},
         " a",
         12,
         "Dorpsstraat 12  a"},
        {{{"straatnaam", "Dorpsstraat"}, {"straatletter", "a"}}, " a", -1, "Dorpsstraat a"},
        {{{"straatnaam", "Kerkpad"}, {"straatnummer", "3"}}, "", 3, "Kerkpad 3"},
    };
    // All cases write to the same person in turn, so each must also clear what the one before it
    // left: the 12 turns into -1 and the letter disappears in the last case. The loop variable is
    // not const because the id is added to the record.
    for (TCase& c : cases) {
        Set(c.Record, "persoonid", "101");
        Write("leidinggevenden", {c.Record});
        EXPECT_EQ(Text("SELECT STRAATLETTER FROM PERSOON WHERE PERSOONID = 101"), c.Letter) << c.Straat;
        EXPECT_EQ(Int("SELECT STRAATNUMMER FROM PERSOON WHERE PERSOONID = 101"), c.Nummer) << c.Straat;
        EXPECT_EQ(Text("SELECT STRAAT FROM PERSOON WHERE PERSOONID = 101"), c.Straat);
    }
    // No street name: the address stays.
    Write("leidinggevenden", {{{"persoonid", "101"}, {"straatnummer", "99"}}});
    // The 3 comes from the last case of the table; another order or an added case changes this
    // expectation.
    EXPECT_EQ(Int("SELECT STRAATNUMMER FROM PERSOON WHERE PERSOONID = 101"), 3);
}

TEST_P(PersoonKinds, RolesFlagsAndTheLegalPerson)
{
    // No role at all to begin with, so every role of this person in the first case comes from the
    // record.
    AddPersoon(101, "Holding", "BV", -1);
    AddPersoon(102, "Anna", "Aalders", 5);
    Exec("UPDATE SUBJECT SET ROLGELIJK = 0");
    // Role 10 is stored under product type 0, while the flags go under the current type 1:
    // applicant as 0, contact person as 1, holder as 2. A flag sent as "0" gives no role. A role
    // that is no number, as in the last case, removes the main role and leaves the contact role.
    struct TCase {
        int Persoon;
        TRecord Record;
        QStringList Expected;
    } cases[] = {
        {101,
         {{"rol", "10"}, {"isaanvrager", "1"}, {"iscontactpersoon", "0"}, {"ishouder", "1"}},
         {"0=10", "1=0", "1=2"}},
        // The flags it does not send stay as they were; the main role is replaced.
        {102, {{"rol", "3"}, {"iscontactpersoon", "1"}}, {"1=1", "1=3"}},
        {102, {{"rol", "x"}}, {"1=1"}},
    };
    // The cases for person 102 build on each other: the third expects the contact role that the
    // second one added.
    for (TCase& c : cases) {
        Set(c.Record, "persoonid", QString::number(c.Persoon));
        Write("leidinggevenden", {c.Record});
        EXPECT_EQ(Roles(c.Persoon), c.Expected) << c.Persoon;
    }
    // Tap exemption under equal roles: the subject's roles are no longer equal.
    Exec("UPDATE SUBJECT SET ROLGELIJK = 1");
    // From here the new main role is written under product type 9. The contact role under type 1,
    // left by the table above, has to remain.
    FMod->SetCurrentProduktTypeID(9);
    Write("leidinggevenden", {{{"persoonid", "102"}, {"rol", "5"}}});
    EXPECT_EQ(Int("SELECT ROLGELIJK FROM SUBJECT WHERE SUBJECTID = 1"), 0);
    EXPECT_EQ(Roles(102), (QStringList{"1=1", "9=5"}));
}

TEST_P(PersoonKinds, TheRegistrySubscriptionFollowsTheAreaSetting)
{
    auto stufbg = std::make_shared<TRecordingStUFbg>();
    CouplingServices().StUFbg = stufbg;
    // Key and function address are written in capitals on purpose: the registry is expected to get
    // them in lower case, "gba-77" and "w". The text "True" has to be read as a yes.
    const TRecord record{{"persoonid", "1"},
                         {"sofinummer", "123456782"},
                         {"sleutelgba", "GBA-77"},
                         {"uitgbav", "True"},
                         {"functieadresgbav", "W"}};
    Write("leidinggevenden", {record});
    // With the setting still off the same record causes no call, not even the closing one.
    EXPECT_TRUE(stufbg->Calls.isEmpty());
    SetSetting("gba_service_aan", "ja", fixture::GebiedCentrum);
    // The record is sent twice to show that the check is made per record, but the processing once
    // per write.
    Write("leidinggevenden", {record, record});
    EXPECT_EQ(stufbg->Calls,
              (QStringList{"check 123456782 gba-77 1 true w", "check 123456782 gba-77 1 true w", "verwerk"}));
}

TEST_P(PersoonKinds, ARecordOfAnotherSubjectOrADateThatDoesNotReadChangesNothing)
{
    // This person exists but has a role at the other subject only, so the current subject may not
    // touch it.
    AddPersoon(101, "Anna", "Aalders", 5, fixture::SubjectPersoon);
    const auto before = Rows("PERSOON", "1 = 1", "PERSOONID");
    // In the first and third case the record also carries a valid change, REDEN "eerst". It must
    // not be stored either: one refused record or cell stops the whole write. The children are
    // covered too, as their parent number has to be a person of the subject.
    struct TCase {
        const char* Kind;
        std::vector<TRecord> Records;
        const char* Message;
    } cases[] = {
        {"leidinggevenden",
         {{{"persoonid", "1"}, {"reden", "eerst"}}, {{"persoonid", "101"}, {"achternaam", "Weg"}}},
         "Persoon 101 is not a person of subject 1; nothing is stored"},
        {"leidinggevenden",
         {{{"persoonid", "101"}, {"updatestatus", "delete"}}},
         "Persoon 101 is not a person of subject 1; nothing is stored"},
        {"leidinggevenden",
         {{{"persoonid", "1"}, {"reden", "eerst"}, {"geboortedatum", "31-2-1970"}}},
         "Error in geboortedatum: '31-2-1970' is no date"},
        {"kinderen",
         {{{"persoonnr", "101"}, {"voornaam", "Kim"}}},
         "Persoon 101 is not a person of subject 1; nothing is stored"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Refused(c.Kind, c.Records), c.Message) << c.Kind;
    // Compared once after all cases and over the whole table, so a change left by any of them
    // shows up, in whichever row.
    EXPECT_EQ(Changes(before, Rows("PERSOON", "1 = 1", "PERSOONID")), "");
    EXPECT_EQ(Roles(101, fixture::SubjectPersoon), QStringList{"1=5"});
}

TEST_P(PersoonKinds, TheSubPersonRoundTripAndTheSubjectLine)
{
    // The sub-person belongs to the current subject, so the test first switches to one that is a
    // person.
    Mod().SetSubjectID(fixture::SubjectPersoon);
    const QStringList cells{"subpersoonid", "voornaam",     "tussenvoegsel", "achternaam", "naam",
                            "straatnaam",   "straatnummer", "postcode",      "plaats",     "geboortedatum",
                            "geslacht",     "bsnummer",     "stadsdeelnr",   "soort",      "subpersoonsoort"};
    auto records = Read("subject persoon", cells);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Value(records[0], "postcode"), "1235 EF");
    EXPECT_EQ(Value(records[0], "naam"), "Petra Jansen");
    EXPECT_EQ(Value(records[0], "stadsdeelnr"), "0");
    EXPECT_EQ(Value(records[0], "soort"), "persoon");
    const auto before = Rows("SUBPERSOON", "1 = 1", "SUBPERSOONID");
    // The record goes back as it was read, with the postcode as "1235 EF". The writer has to take
    // the blank out again, because the table holds "1235EF".
    Write("subject persoon", records);
    EXPECT_EQ(Changes(before, Rows("SUBPERSOON", "1 = 1", "SUBPERSOONID")), "");
    EXPECT_EQ(Text("SELECT POSTCODE FROM SUBPERSOON WHERE SUBPERSOONID = 1"), "1235EF");
    // The writer joins first name, prefix and surname with a blank between each. An empty prefix
    // therefore leaves two blanks here, whereas the reader gives "Petra Jansen" with one.
    EXPECT_EQ(Text("SELECT NAAM FROM SUBJECT WHERE SUBJECTID = 2"), "Petra  Jansen")
        << "two blanks, no prefix";
    EXPECT_EQ(Text("SELECT CONTACTPERSOON FROM SUBJECT WHERE SUBJECTID = 2"), "Petra  Jansen");
    Write("subject persoon", {{{"voornaam", "Alexandra"}, {"achternaam", "Jansen-Vermeulen"}}});
    // The contact person is cut to 15 characters: "Alexandra" is 9, the two blanks make 11, and 4
    // letters of the surname fit.
    EXPECT_EQ(Text("SELECT CONTACTPERSOON FROM SUBJECT WHERE SUBJECTID = 2"), "Alexandra  Jans");
    // A company has no sub-person: no rows.
    Mod().SetSubjectID(fixture::SubjectBedrijf);
    EXPECT_TRUE(Read("subject persoon", cells).empty());
    // A write for a company passes without an error and must not put the person's name over the
    // company's.
    Write("subject persoon", {{{"voornaam", "Niet"}, {"achternaam", "Overschrijven"}}});
    EXPECT_EQ(Text("SELECT NAAM FROM SUBJECT WHERE SUBJECTID = 1"), "Café De Hoek");
}

TEST_P(PersoonKinds, ChildrenAreReplacedPerParentNamed)
{
    AddPersoon(101, "Anna", "Aalders", 5);
    AddPersoon(102, "Bert", "Bakker", 3);
    // Ids 900 and 901 belong to person 101 and 902 to person 102. All are named "oud", so they can
    // be told from the ones written later.
    for (int i = 0; i < 3; ++i)
        Exec(QStringLiteral("INSERT INTO KIND (KINDID, PERSOONNR, VOORNAAM) VALUES (%1, %2, 'oud')")
                 .arg(900 + i)
                 .arg(i < 2 ? 101 : 102));
    auto kids = Read("kinderen", {"kindid", "persoonnr", "voornaam"});
    ASSERT_EQ(kids.size(), 3u);
    // Naming parent 101 removes its old children and stores the two sent here. The last record has
    // a parent that is no number and is skipped without stopping the write.
    Write("kinderen", {{{"persoonnr", "101"},
                        {"voornaam", "Kim"},
                        {"tussenvoegsel", "van"},
                        {"achternaam", "Aalders"},
                        {"geboortedatum", "1-2-2015"}},
                       {{"persoonnr", "101"}, {"voornaam", "Sam"}, {"achternaam", "Aalders"}},
                       {{"persoonnr", "geen"}, {"voornaam", "Overgeslagen"}}});
    EXPECT_EQ(Count("KIND", "PERSOONNR = 101"), 2);
    EXPECT_EQ(Count("KIND", "PERSOONNR = 101 AND VOORNAAM = 'oud'"), 0);
    EXPECT_EQ(Count("KIND", "PERSOONNR = 102 AND VOORNAAM = 'oud'"), 1)
        << "a parent not named keeps its children";
    // The full name is composed on writing. Here an absent prefix leaves a single blank, unlike
    // the name line of a sub-person.
    EXPECT_EQ(Text("SELECT NAAM FROM KIND WHERE VOORNAAM = 'Kim'"), "Kim van Aalders");
    EXPECT_EQ(Text("SELECT NAAM FROM KIND WHERE VOORNAAM = 'Sam'"), "Sam Aalders");
    // Children are written per parent, numbered from 1.
    TXmlDocPtr doc(xmlNewDoc(BAD_CAST "1.0"));
    xmlNodePtr root = xmlNewDocNode(doc.get(), nullptr, BAD_CAST "import", nullptr);
    xmlDocSetRootElement(doc.get(), root);
    Mod().XmlWriteKind(root);
    QStringList numbers;
    // The numbering starts again at 1 for each parent, so the child of 102 has number 1 and not 3.
    for (const auto& kind : Elements(root, "kinderen"))
        numbers << kind.at("persoonnr") + u'/' + kind.at("@volgnr");
    EXPECT_EQ(numbers, (QStringList{"101/1", "101/2", "102/1"}));
}
