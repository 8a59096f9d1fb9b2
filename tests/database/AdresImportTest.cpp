// The import that fills the stand-in for the municipal address view: a good file replaces
// the rows; every bad file is refused with its line and leaves the rows that were there.
#include "common/uOraBaseDatabase.h"
#include "database/uAdresImport.h"
#include "database/uCreateSchema.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

using namespace testsupport;

// Ends in a newline, so a test can paste its records straight after it.
const char* const Header =
    "ADRS_ID;STR_NAAM_OFFI;STR_NAAM_ZOEK;HSNR;HSLT;POST_CD;WOONPLAATS;WIJK;COORD_X;COORD_Y\n";

// Runs every test once per backend, each time on a new database with a newly created schema, so no
// test sees rows of another.
class AdresImport : public ::testing::TestWithParam<TDbBackend> {
protected:
    void SetUp() override
    {
        FTest = std::make_unique<TTestDatabase>(GetParam());
        JOVIK_REQUIRE_DATABASE(*FTest);
        FDb = FTest->Connect();
        TSchemaAdministrator admin;
        admin.Password = QStringLiteral("adres-test");
        // The schema has to be there before a test imports or counts anything.
        CreateSchema(*FDb, admin);
    }
    QString Write(const QString& name, const QByteArray& content)
    {
        const QString path = FTest->TempPath() + "/" + name;
        EXPECT_TRUE(WriteFileBytes(path, content));
        return path;
    }
    int Count() { return FDb->CountRecord("SELECT COUNT(*) FROM BSO_YOL_ADRES_OBJECT_VW"); }

    // Members are destroyed in reverse order: FDb closes its connection before FTest, which handed
    // it out, goes. Keep this order.
    std::unique_ptr<TTestDatabase> FTest;
    std::unique_ptr<TYolDatabase> FDb;
};

TEST_P(AdresImport, ReplacesTheRowsWithThoseOfTheFile)
{
    const QString first =
        Write("a.csv", QByteArray(Header) + "1;Markt;MARKT;1;;1234AB;Jovik;01:Centrum;100;200\n"
                                            "2;Markt;MARKT;3;a;1234AB;Jovik;01:Centrum;101;201\n");
    // The result is the number of records read, without the header.
    EXPECT_EQ(ImportAdresObjecten(*FDb, first), 2);
    // Header in any order and case, quotes around a field with ";", a byte-order mark, CR LF.
    const QString second =
        Write("b.csv", QByteArray("\xEF\xBB\xBF") + "post_cd;Adrs_Id;str_naam_offi;HSNR\r\n"
                                                    "1235EF;7;\"Caf\xC3\xA9laan; zuid\";12\r\n\r\n");
    EXPECT_EQ(ImportAdresObjecten(*FDb, second), 1);
    // One row left means that rows 1 and 2 of the first file are gone. The blank line at the end
    // of the second file is neither counted nor refused.
    EXPECT_EQ(Count(), 1);
    // The ";" within quotes stays in the field, the quotes themselves go, and the bytes C3 A9
    // arrive as é.
    EXPECT_EQ(FDb->GetText("SELECT STR_NAAM_OFFI FROM BSO_YOL_ADRES_OBJECT_VW WHERE ADRS_ID = 7"),
              QStringLiteral("Cafélaan; zuid"));
    // The default -1 keeps a missing row from passing as house number 12.
    EXPECT_EQ(FDb->GetInteger("SELECT HSNR FROM BSO_YOL_ADRES_OBJECT_VW WHERE ADRS_ID = 7", -1), 12);
    // The stand-in answers the street picker's query as the view did.
    EXPECT_EQ(FDb->CountRecord("SELECT COUNT(*) FROM BSO_YOL_ADRES_OBJECT_VW WHERE POST_CD = '1235EF'"), 1);
}

TEST_P(AdresImport, RefusesABadFileAndKeepsTheRows)
{
    // These two rows are the baseline for every Count() below, so the test stops here if they do
    // not get in.
    ASSERT_EQ(ImportAdresObjecten(*FDb, Write("good.csv", QByteArray(Header) +
                                                              "1;Markt;MARKT;1;;1234AB;Jovik;;100;200\n"
                                                              "2;Markt;MARKT;3;;1234AB;Jovik;;101;201\n")),
              2);
    struct TCase {
        const char* Content;
        const char* Expected;
    };
    const TCase cases[] = {
        {"ADRS_ID;STRAAT\n1;Markt\n", "regel 1: onbekende kolom \"STRAAT\""},
        {"STR_NAAM_OFFI;HSNR\nMarkt;1\n", "regel 1: de kolom ADRS_ID ontbreekt"},
        {"ADRS_ID;HSNR;HSNR\n1;1;1\n", "regel 1: kolom HSNR staat twee keer"},
        {"ADRS_ID;HSNR\n5;1\n6;een\n", "regel 3: HSNR moet een geheel getal zijn, niet \"een\""},
        {"ADRS_ID;HSNR\n5;1\n5;2\n", "regel 3: ADRS_ID 5 komt twee keer voor"},
        {"ADRS_ID;HSNR\n;1\n", "regel 2: ADRS_ID ontbreekt"},
        {"ADRS_ID;STR_NAAM_OFFI\n5;\"Markt\n", "regel 2: een aanhalingsteken is niet gesloten"},
        {"ADRS_ID;HSNR\n5;1;2\n", "regel 2: 3 velden waar de kopregel er 2 noemt"},
        {"ADRS_ID;POST_CD\n5;1234 AB\n", "regel 2: POST_CD is langer dan 6 tekens"},
        {"", "regel 1: de eerste regel moet de kolomnamen bevatten"},
    };
    for (const TCase& c : cases) {
        // Caught by hand rather than with EXPECT_THROW, because the message has to be compared as
        // well.
        try {
            ImportAdresObjecten(*FDb, Write("bad.csv", c.Content));
            ADD_FAILURE() << "no error for " << c.Content;
        } catch (const ESchemaError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.Expected))) << e.Message().toStdString();
        }
        // Checked after each file, so a failure names the file that touched the rows.
        EXPECT_EQ(Count(), 2) << c.Content;
    }
    // A file that cannot be found raises the same exception type as a bad one.
    EXPECT_THROW(ImportAdresObjecten(*FDb, FTest->TempPath() + "/missing.csv"), ESchemaError);
    EXPECT_EQ(Count(), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, AdresImport, ::testing::ValuesIn(AllBackends()), BackendNamePrinter());

} // namespace
