// The schema model without a database: the description's format and its checks, the
// column kinds other units ask for, the types per backend and the delivered settings.
#include "database/uSchema.h"
#include "database/uSchemaDdl.h"
#include "database/uSchemaRows.h"
#include "database/uSchemaSettings.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Feeds ParseSchema small descriptions with one mistake each and looks for the expected part of
// the message.
TEST(SchemaModel, DescriptionFaultsNameTheirLine)
{
    struct TCase {
        const char* Text;
        const char* Expected;
    };
    // A line that starts with spaces describes a column, any other line opens a table. Mistakes
    // seen while reading a line give its number, counted from 1: "wibble" stands on the third
    // line, so "regel 3". A reference to an unknown table or a key without a column can only be
    // judged with more than one line known, and these messages name the table instead.
    const TCase cases[] = {
        {"T key TID\n  TID id\n  A wibble\n", "regel 3: onbekende soort \"wibble\""},
        {"T key TID\n  TID id\n  TID int\n", "regel 3: kolom TID staat twee keer in T"},
        {"  A int\n", "regel 1: kolom buiten een tabel"},
        {"T key TID\n  TID id\nT nokey\n  A int\n", "regel 3: tabel T staat twee keer"},
        {"T key TID\n  TID id\n  R fk NOSUCH\n", "T.R verwijst naar onbekende tabel NOSUCH"},
        {"T key X\n  TID id\n", "Sleutel X van T is geen kolom"},
        {"T key (A, B) seq GEN_X\n  A, B int\n", "regel 1: een sequence hoort bij een sleutel van een kolom"},
        {"T key TID\n  TID int(4)\n", "regel 2: alleen tekst heeft een lengte"},
    };
    for (const TCase& c : cases) {
        try {
            ParseSchema(QString::fromLatin1(c.Text));
            // ADD_FAILURE and not FAIL, so that the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.Text;
        } catch (const ESchemaError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.Expected))) << e.Message().toStdString();
        }
    }
}

// A single key column of kind id gets GEN_ plus its name, so AID gives GEN_AID. "noseq" switches
// that off, "seq" names another sequence, and a key of more columns has none.
TEST(SchemaModel, KeysTakeTheirSequencesByTheRuleOrByName)
{
    const TSchema schema = ParseSchema(QStringLiteral("A key AID\n  AID id\n"
                                                      "B key BID noseq\n  BID id\n"
                                                      "C key CID seq GEN_AID seqstart 50\n  CID id\n"
                                                      "D key (X, Y)\n  X, Y int\n"
                                                      "sequence GEN_FREE\n"));
    // Looked up in lower case although declared as A: names of tables, and of sequences further
    // down, are found regardless of case.
    EXPECT_EQ(schema.Table("a")->Sequence, "GEN_AID");
    EXPECT_TRUE(schema.Table("B")->Sequence.isEmpty());
    EXPECT_EQ(schema.Table("C")->Sequence, "GEN_AID");
    EXPECT_EQ(schema.Table("C")->SequenceStart, 50);
    EXPECT_EQ(schema.Table("D")->Key, QStringList({"X", "Y"}));
    // GEN_AID serves both A and C but is listed once, or it would be created twice. GEN_FREE
    // belongs to no table and is still included.
    EXPECT_EQ(schema.Sequences(), QStringList({"GEN_AID", "GEN_FREE"}));
    EXPECT_EQ(schema.TablesOfSequence("gen_aid").size(), 2u);
}

// These names break the usual pattern and must stay as they are, odd spelling included. Putting
// one of them in line with the others would give a new database different names from the existing
// ones.
TEST(SchemaModel, SystemSchemaKeepsTheIrregularNames)
{
    const TSchema& schema = Schema();
    EXPECT_EQ(schema.Table("EXPLOITANT")->Sequence, "GEN_LOKALITEITID");
    // EXPLOITANT shares this sequence with another table, so a start value or a refill has to take
    // the keys of both into account.
    EXPECT_EQ(schema.TablesOfSequence("GEN_LOKALITEITID").size(), 2u);
    EXPECT_EQ(schema.Table("GES_TERMIJN")->Sequence, "GEN_GESTERMIJNID");
    EXPECT_EQ(schema.Table("GES_TEROPTIJDEN")->Sequence, "GEN_GTERRASOPTIJDENID");
    EXPECT_TRUE(schema.Table("INSTELLING")->Sequence.isEmpty());
    EXPECT_NE(schema.Table("PERSOON")->Column("VERGUNNNINGHOUDER"), nullptr);
    EXPECT_NE(schema.Table("GES_LOK"), nullptr);
    EXPECT_EQ(schema.Table("GES_LOKALITEIT"), nullptr);
    // 9999 * 10000 + 9999 = 99999999 is the highest key that can be computed from an area and a
    // setting number; drawn keys have to start above it.
    EXPECT_GT(schema.Table("GEBIEDINST")->SequenceStart, 9999 * 10000 + 9999);
    EXPECT_TRUE(schema.Table("GTT_NR1")->Temporary);
}

// SchemaColumnKind reports through its return value whether the column exists and through its last
// argument what kind it is. The first case is in lower case, since callers need not fold the
// names.
TEST(SchemaModel, ColumnKindsForTheColumnDictionary)
{
    struct TCase {
        const char* Table;
        const char* Column;
        TSchemaKind Kind;
    };
    const TCase cases[] = {
        {"zaak", "besluitdd", skDateTime},      {"BEDRIJFOPTIJDEN", "VAN1", skTime},
        {"LODWANGSOM", "BEDRAGPERDAG", skDec},  {"LEGES", "WAARDE", skCents},
        {"AANTEKENING", "AANTEKENING", skClob}, {"HOOFDEVENT", "LOCATIES", skBlob},
        {"ZAAK", "SXOZAAKSLEUTEL", skText},     {"SUBJECT", "GEBIEDNR", skFk},
    };
    for (const TCase& c : cases) {
        // Starts at skInt, which none of the cases expects, so a kind that was never filled in
        // shows up as a failure.
        TSchemaKind kind = skInt;
        ASSERT_TRUE(SchemaColumnKind(c.Table, c.Column, kind)) << c.Table << "." << c.Column;
        EXPECT_EQ(kind, c.Kind) << c.Table << "." << c.Column;
    }
    TSchemaKind kind = skInt;
    // A known table without the column and an unknown table both give false, not an exception.
    EXPECT_FALSE(SchemaColumnKind("PERSOON", "BEDRIJFNR", kind));
    EXPECT_FALSE(SchemaColumnKind("NOSUCH", "X", kind));
}

TEST(SchemaModel, OneStatementTextForBothBackendsButTheirTypes)
{
    const TSchemaTable& zsdms = *Schema().Table("ZSDMSZAAKHASDOC");
    EXPECT_EQ(
        CreateTableStatement(zsdms, dbSQLite),
        "CREATE TABLE ZSDMSZAAKHASDOC (EXTERNEZAAKSLEUTEL VARCHAR(40) NOT NULL, EXTERNEDOCSLEUTEL "
        "VARCHAR(40) NOT NULL, BERICHT BLOB, TOEGEVOEGDDD TIMESTAMP, SERVICEID VARCHAR(32), PRIMARY KEY "
        "(EXTERNEDOCSLEUTEL))");
    // replace changes the string it works on, hence the copy. For this table the binary column is
    // the only difference between the backends; timestamps and texts have the same type on both.
    EXPECT_EQ(CreateTableStatement(zsdms, dbPostgreSQL),
              QString(CreateTableStatement(zsdms, dbSQLite)).replace("BLOB", "TEXT"));
    // Compares the complete list, so an extra index fails as well as a missing one.
    EXPECT_EQ(CreateIndexStatements(*Schema().Table("SUBJECTINFO")),
              QStringList({"CREATE INDEX IX_SUBJECTINFO_SUBJECTNR ON SUBJECTINFO (SUBJECTNR)"}));
    // The key's own index serves its first column, not its second.
    EXPECT_EQ(
        CreateIndexStatements(*Schema().Table("INTERNEBETROKKENE")),
        QStringList({"CREATE INDEX IX_INTERNEBETROKKENE_GEBRUIKERNR ON INTERNEBETROKKENE (GEBRUIKERNR)"}));
    EXPECT_TRUE(CreateIndexStatements(*Schema().Table("ZAAK"))
                    .contains("CREATE UNIQUE INDEX UX_ZAAK_REGISTRATIENUMMER ON ZAAK (REGISTRATIENUMMER)"));
    // A temporary table gives an empty statement, because each connection brings its own. Code
    // that runs these statements has to skip the empty ones.
    EXPECT_TRUE(CreateTableStatement(*Schema().Table("GTT_NR2"), dbSQLite).isEmpty());
}

// Goes through the settings twice. The groups are collected first because a setting may stand in
// the list before the group it belongs to.
TEST(SchemaModel, DeliveredSettingsFormOneTree)
{
    QSet<int> ids;
    QSet<QString> names;
    QSet<int> groups;
    for (const TSchemaSetting& s : SchemaSettings()) {
        if (QLatin1String(s.TypeWaarde) == QLatin1String("hoofd"))
            groups.insert(s.InstellingID);
    }
    for (const TSchemaSetting& s : SchemaSettings()) {
        const QString naam = QString::fromUtf8(s.Naam);
        EXPECT_FALSE(ids.contains(s.InstellingID)) << s.InstellingID;
        // Names are compared in lower case, so two settings that differ only in capitals count as
        // duplicates.
        EXPECT_FALSE(names.contains(naam.toLower())) << s.Naam;
        ids.insert(s.InstellingID);
        names.insert(naam.toLower());
        // Keys are computed as area times 10000 plus this number. Setting 10001 of area 1 would
        // get 20001, the key of setting 1 in area 2.
        EXPECT_LT(s.InstellingID, 10000) << s.Naam;
        // -1 marks a setting at the top of the tree; any other parent must be a setting of type
        // "hoofd".
        EXPECT_TRUE(s.PapaID == -1 || groups.contains(s.PapaID)) << s.Naam;
        // Counted in characters after decoding, not in UTF-8 bytes.
        EXPECT_LE(QString::fromUtf8(s.Waarde).size(), 255) << s.Naam;
        if (QLatin1String(s.TypeWaarde) == QLatin1String("janee")) {
            const QString waarde = QString::fromUtf8(s.Waarde);
            EXPECT_TRUE(waarde == "ja" || waarde == "nee") << s.Naam;
        }
    }
    // Numbers the programs read by id, and the groups the engine reads by number.
    for (int id : {101,  104,  242,  313,  343,  350, 1907, 2313, 4104, 4901,
                   4904, 2233, 2839, 5040, 5043, 2,   3,    15,   49,   50})
        EXPECT_TRUE(ids.contains(id)) << id;
    EXPECT_FALSE(ids.contains(243));
    EXPECT_TRUE(names.contains("log_verwijderen_na"));
}

// With at most 2 rows a statement, 3 rows give two statements, the last one shorter. Numbers stand
// without quotes, a quote inside a text is doubled, and an empty QVariant becomes NULL.
TEST(SchemaModel, InsertsAreBatchedAndQuoted)
{
    const TSchemaRowSet rows{"T", {"A", "B"}, {{1, "it's"}, {2, QVariant()}, {3, "c"}}};
    EXPECT_EQ(SchemaInsertStatements(rows, 2),
              QStringList({"INSERT INTO T (A, B) VALUES (1, 'it''s'), (2, NULL)",
                           "INSERT INTO T (A, B) VALUES (3, 'c')"}));
}

} // namespace
