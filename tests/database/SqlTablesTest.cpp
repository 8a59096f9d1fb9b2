// Every table that the system's own SQL names must be in the schema, so that a statement
// naming a missing table fails here rather than at a user. The scanner itself is checked
// on small sources first.
#include "database/uSchema.h"
#include "tests/database/SqlTableScan.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Names that are no tables of the schema: the dictionary and one-row objects of the
// original server, the stand-ins the database layer answers them with, and the old table
// that the update of old databases reads before dropping it.
const QStringList NotSchemaTables = {
    "DUAL",           "ALL_TAB_COLUMNS", "COLS",
    "USER_TABLES",    "ALL_SEQUENCES",   "V$NLS_PARAMETERS",
    "SQLITE_MASTER",  "SQLITE_SCHEMA",   "SQLITE_TEMP_MASTER",
    "JOVIK_SEQUENCE", "GES_PERSOONBED",
};

bool IsSchemaTable(const QString& name)
{
    const QString upper = name.toUpper();
    if (NotSchemaTables.contains(upper) || upper.startsWith(QLatin1String("PG_")) ||
        upper.contains(QLatin1Char('.')))
        return true;
    // A family of tables named by prefix and entity ("SH_%s"): the scan stops at the %s.
    if (upper.endsWith(QLatin1Char('_'))) {
        for (const TSchemaTable& table : Schema().Tables())
            if (table.Name.toUpper().startsWith(upper))
                return true;
        return false;
    }
    return Schema().Table(name) != nullptr;
}

TEST(SqlTableScan, FindsTheTablesOfStatements)
{
    struct TCase {
        const char* Sql;
        QStringList Tables;
    };
    const TCase cases[] = {
        {"SELECT * FROM GEBIED WHERE GEBIEDID = 1", {"GEBIED"}},
        {"SELECT GEBIEDINST.WAARDE, INSTELLING.NAAM FROM GEBIEDINST, INSTELLING WHERE GEBIEDNR = %d",
         {"GEBIEDINST", "INSTELLING"}},
        {"select b.naam from bedrijf b, subject s where s.subjectid = b.subjectnr", {"bedrijf", "subject"}},
        {"select * from zaak z join proces p on p.procesid = z.procesnr", {"zaak", "proces"}},
        {"insert into gebied (gebiedid, beschrijving) values (%d, '%s')", {"gebied"}},
        {"update joversie set %s=%s", {"joversie"}},
        {"delete from gebiedinst where instellingnr=243", {"gebiedinst"}},
        {"select count(*) from (select subjectnr from zaak) x", {"zaak"}},
        {"SELECT * FROM %s", {}},
        {"SELECT name FROM pragma_table_info('GEBIED')", {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SqlTableNames(QString::fromLatin1(c.Sql)), c.Tables) << c.Sql;
}

TEST(SqlTableScan, ReadsOnlyLiteralsThatAreSql)
{
    const QString source = QStringLiteral("// \"select * from commented\"\n"
                                          "x = QStringLiteral(\"select a \"\n"
                                          "                   \"from JOINED where b = 1\");\n"
                                          "char q = '\"'; y(\"Update %s niet gelukt (%s)\");\n"
                                          "z(\"Could not read from file %s\");\n"
                                          "w = R\"(DELETE FROM RAWTABLE)\";\n");
    QStringList found;
    for (const auto& [line, text] : SourceStringLiterals(source)) {
        if (LooksLikeSql(text))
            found << SqlTableNames(text).join(',') + '@' + QString::number(line);
    }
    EXPECT_EQ(found, QStringList({"JOINED@2", "RAWTABLE@6"}));
}

TEST(SqlTableScan, EveryTableOfTheSystemsSqlIsInTheSchema)
{
    // The test folder lies at the top of the source tree.
    const QString root = QStringLiteral(QT_TESTCASE_SOURCEDIR "/..");
    const QString top = QDir(root).canonicalPath();
    ASSERT_TRUE(QFileInfo::exists(top + QStringLiteral("/database/uSchemaTables.cpp"))) << top.toStdString();
    const std::vector<TSqlTableUse> uses =
        ScanSqlTables(top, {QStringLiteral("tests"), QStringLiteral("bench")});
    for (const TSqlTableUse& use : uses) {
        EXPECT_TRUE(IsSchemaTable(use.Table))
            << use.File.toStdString() << ":" << use.Line << ": table " << use.Table.toStdString()
            << " is not in the schema: " << use.Statement.simplified().toStdString();
    }
}

} // namespace
