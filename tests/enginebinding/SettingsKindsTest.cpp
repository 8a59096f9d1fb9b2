// The settings and reference kinds: settings by group, the ZS-DMS subgroups, the warning of
// a missing setting, the reference lists and the conditions of the process's product type.
#include "tests/QorEngine/InterviewHost.h"
#include "tests/enginebinding/BindingTestBase.h"

#include "common/UserInteraction.h"

using namespace testsupport;

// Checks what the settings and reference kinds read from the database. Each test puts rows in
// place with SetSetting or Exec, passes a template dataset to DataToEngine and compares the cells
// of the filled result. Rows of a second area, another send type or another product type are put
// next to the expected ones, so that a lost filter shows up as a wrong value or an extra row. The
// subject and the process decide which area and product type apply, and tests change them between
// reads.
class SettingsKinds : public BindingTest {};
BINDING_SUITE(SettingsKinds);

TEST_P(SettingsKinds, EachNodeTakesItsGroupAndZsdmsItsSubgroupsToo)
{
    // One setting with a different value per area: the first read has to give "ja", and the read
    // after the change of subject "nee".
    SetSetting("combiproces", "ja", fixture::GebiedCentrum);
    SetSetting("combiproces", "nee", fixture::GebiedNoord);
    // The ampersand has to survive the escaping in the XML of the result.
    SetSetting("zsdms_externe_leverancier", "Leverancier & Co", fixture::GebiedCentrum);
    // Each cell starts out as "oud", which tells a cell that was left alone from one that was
    // emptied.
    const QString elements = Dataset("instellingen", "inst",
                                     {{"dh", {"COMBIPROCES", "bestaat_niet"}},
                                      {"anders", {"combiproces"}},
                                      {"zsdms", {"zsdms_service_aan", "zsdms_externe_leverancier"}},
                                      {"gba", {"gba_koppeling_gba-v"}}},
                                     "oud");
    auto ui = std::make_shared<THeadlessUserInteraction>();
    // Must be installed, with debug mode on, before the read; otherwise the messages counted below
    // would not be collected here.
    SetUserInteraction(ui);
    FMod->SetDebugMode(true);
    TLogCapture capture({ltStandard});
    const QString result = Mod().DataToEngine(QStringLiteral("instellingen"), elements);
    // Removed before the checks, so the later reads do not add to its messages. The local pointer
    // keeps the object alive for counting.
    SetUserInteraction(nullptr);

    EXPECT_EQ(Cell(result, 0, "dh", "COMBIPROCES"), "ja") << "names compare without case";
    EXPECT_EQ(Cell(result, 0, "dh", "bestaat_niet"), "");
    EXPECT_EQ(Cell(result, 0, "anders", "combiproces"), "oud") << "a node outside the table keeps its values";
    EXPECT_EQ(Cell(result, 0, "zsdms", "zsdms_service_aan"), "nee");
    EXPECT_EQ(Cell(result, 0, "zsdms", "zsdms_externe_leverancier"), "Leverancier & Co")
        << "from subgroup 5002";
    EXPECT_EQ(Cell(result, 0, "gba", "gba_koppeling_gba-v"), "") << "other nodes take no subgroups";
    // The warnings follow the order of the nodes. The node "anders" gives none, since its cells
    // are not looked up at all.
    const QStringList warnings{"Warning; value in settings 'dh.bestaat_niet' not found!",
                               "Warning; value in settings 'gba.gba_koppeling_gba-v' not found!"};
    QStringList logged;
    // Other lines may be logged during the read, so only the warnings are compared.
    for (const QString& line : capture.Lines())
        if (line.startsWith("Warning;"))
            logged << line;
    EXPECT_EQ(logged, warnings);
    EXPECT_EQ(ui->Messages().size(), 2) << "shown in debug mode";

    // The area is the subject's.
    Mod().SetSubjectID(fixture::SubjectPersoon);
    EXPECT_EQ(Cell(Mod().DataToEngine(QStringLiteral("instellingen"), elements), 0, "dh", "COMBIPROCES"),
              "nee");
    // No row at all: nothing happens.
    EXPECT_EQ(
        Mod().DataToEngine(QStringLiteral("instellingen"), QStringLiteral("<dataset name=\"i\"></dataset>")),
        "<dataset name=\"i\"></dataset>");
}

TEST_P(SettingsKinds, TheGroupMap)
{
    // A name outside the table gives -1. Here "DH" is such a name, so groups compare with case,
    // unlike the names of the settings.
    const std::pair<const char*, int> groups[] = {{"dh", 2},          {"exp", 15}, {"aanw_hal", 41},
                                                  {"pdfcreatie", 49}, {"gba", 22}, {"zsdms", 50},
                                                  {"vv", 44},         {"DH", -1},  {"", -1}};
    for (const auto& [name, group] : groups)
        EXPECT_EQ(TmodXmlMotorImportExport::InstellingGroep(name), group) << name;
}

TEST_P(SettingsKinds, ReferenceLists)
{
    Exec("INSERT INTO STADSDEEL (STADSDEELID, NAAM, CODE) VALUES (71, 'Binnenstad', 'BI')");
    const QString stadsdelen = Mod().DataToEngine(
        "stadsdelen", Dataset("s", "stadsdeel", {{"import", {"stadsdeelid", "naam", "code"}}}));
    // The table may hold other districts too, so only the last row is checked; the assertion keeps
    // n - 1 from becoming negative.
    const int n = Rows(stadsdelen);
    ASSERT_GE(n, 1);
    EXPECT_EQ(Cell(stadsdelen, n - 1, "import", "naam"), "Binnenstad");
    EXPECT_EQ(Cell(stadsdelen, n - 1, "import", "code"), "BI");

    const QString instanties =
        Mod().DataToEngine("instanties", Dataset("i", "instantie", {{"import", {"id", "regio", "naam"}}}));
    ASSERT_GE(Rows(instanties), 2);
    EXPECT_EQ(Cell(instanties, 0, "import", "id"), QString::number(fixture::Politieteam));
    // For this institution the name and the region show the same text.
    EXPECT_EQ(Cell(instanties, 0, "import", "naam"), Cell(instanties, 0, "import", "regio"));

    Exec("DELETE FROM SENDDOC");
    // Only the first row qualifies: the second has send type 2 and the third belongs to area 2.
    Exec("INSERT INTO SENDDOC (SENDDOCID, PRODUKTTYPENR, SENDTYPE, AFDELING, DOCUMENTNAAM, GEBIEDNR) VALUES "
         "(1, 1, 1, 'Politie', 'advies.rtf', 1), (2, 1, 2, 'Brandweer', 'x.rtf', 1), (3, 1, 1, 'Noord', "
         "'n.rtf', 2)");
    const QString senddocs =
        Mod().DataToEngine("informatie afdelingen",
                           Dataset("s", "senddoc", {{"import", {"senddocid", "afdeling", "documentnaam"}}}));
    ASSERT_EQ(Rows(senddocs), 1) << "send type 1 of the subject's area";
    EXPECT_EQ(Cell(senddocs, 0, "import", "afdeling"), "Politie");

    // Required documents: a fresh identifier from the sequence on every read.
    Exec("DELETE FROM BESCHBEDRIJFTYPE");
    Exec("INSERT INTO INSTBESCHDN (INSTBESCHDNID, BESCHRIJVING, TOELICHTING) VALUES (905, 'Huurcontract', "
         "'kopie')");
    Exec("INSERT INTO INSTBEDRIJFTYPE (INSTBEDRIJFTYPEID, BESCHRIJVING) VALUES (903, 'horeca')");
    // The same requirement in two areas must still give one row, that of area 1.
    Exec("INSERT INTO BESCHBEDRIJFTYPE (INSTBEDRIJFTYPENR, INSTBESCHDNNR, GEBIEDNR, VEREIST) VALUES "
         "(903, 905, 1, 1), (903, 905, 2, 1)");
    const QString template_ =
        Dataset("b", "bescheiden", {{"import", {"beschdnid", "bedrijfnr", "beschrijving", "isok"}}});
    const QString first = Mod().DataToEngine("instellingen bescheiden", template_);
    // Same template and same data, so the identifier is the only cell compared here that may
    // differ.
    const QString second = Mod().DataToEngine("instellingen bescheiden", template_);
    ASSERT_EQ(Rows(first), 1);
    EXPECT_EQ(Cell(first, 0, "import", "beschrijving"), "Huurcontract");
    // The identifier of the business itself, not 903, the type through which the document is
    // required.
    EXPECT_EQ(Cell(first, 0, "import", "bedrijfnr"), QString::number(fixture::Bedrijf));
    EXPECT_EQ(Cell(first, 0, "import", "isok"), "0");
    // Each read hands out another number, so an identifier from an earlier read cannot be used to
    // find the row again.
    EXPECT_NE(Cell(first, 0, "import", "beschdnid"), Cell(second, 0, "import", "beschdnid"));
}

TEST_P(SettingsKinds, TheFootballPermitTakesTheConditionsOfTheEvents)
{
    Exec("DELETE FROM VOORWAARDE");
    // Sequence numbers 2 and 1 are inserted in that order, so the expected lists show sorting by
    // VOLGNUMMER. Row 3 is stored under product type 31 itself and must not appear, not even for
    // 31; row 4 is of area 2.
    Exec("INSERT INTO VOORWAARDE (VOORWAARDEID, PRODUKTTYPENR, VOORWAARDE, VOLGNUMMER, GEBIEDNR) VALUES "
         "(1, 22, 'Geluid tot 23:00', 2, 1), (2, 22, 'Afval opruimen', 1, 1), (3, 31, 'Alleen voetbal', 1, "
         "1), "
         "(4, 22, 'Noord', 1, 2)");
    const QString elements = Dataset("v", "voorwaarde", {{"import", {"voorwaardeid", "voorwaarde"}}});
    struct TCase {
        int Produkt;
        QStringList Conditions;
    } cases[] = {
        {31, {"Afval opruimen", "Geluid tot 23:00"}}, {22, {"Afval opruimen", "Geluid tot 23:00"}}, {5, {}}};
    for (const TCase& c : cases) {
        // The product type is changed in the process row before each read, so the read has to pick
        // up the current value.
        Exec(QStringLiteral("UPDATE PROCES SET PRODUKTTYPENR = %1 WHERE PROCESID = %2")
                 .arg(c.Produkt)
                 .arg(fixture::ProcesLopend));
        const QString result = Mod().DataToEngine("voorwaarden", elements);
        QStringList got;
        for (int r = 0; r < Rows(result); ++r)
            got << Cell(result, r, "import", "voorwaarde");
        // Comparing lists checks the order as well as the contents; product type 5 has no
        // conditions and gives no rows.
        EXPECT_EQ(got, c.Conditions) << c.Produkt;
    }
}
