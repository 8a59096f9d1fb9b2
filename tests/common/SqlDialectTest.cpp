// The dialect rewrites on their own: statement forms of the original server and what
// each backend receives instead.
#include "common/uOraBaseDatabase.h"
#include "common/uSqlDialect.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the sequence callback where the translation must not ask for a number. A call
// records a failure without ending the test, and the "0" only gives the translator a text to go on
// with.
QString NoSequences(const QString&)
{
    // ADD_FAILURE is used because FAIL returns from the function without a value, which does not
    // compile in one that returns a QString.
    ADD_FAILURE() << "no sequence expected";
    return QStringLiteral("0");
}

} // namespace

// A literal is cut out when it holds a non-ASCII character or a "~"; 'plain' and 'a}b' stay in the
// statement. Numbers go to the cut literals only: in the second row the third literal becomes
// :paramnaam2, because 'plain' takes no number.
TEST(SqlDialect, LiteralRewriteTable)
{
    struct Case {
        const char* sql;
        const char* rewritten;
        // The texts cut out, in parameter order and without their outer quotes. A doubled quote
        // inside stays doubled, so 'café''s' is expected as café''s.
        QStringList values;
    } cases[] = {
        {"UPDATE T SET A = 'café''s' WHERE B = 'x'",
         "UPDATE T SET A = :paramnaam1 WHERE B = 'x'",
         {"café''s"}},
        {"INSERT INTO T VALUES ('één', 'plain', 'straße')",
         "INSERT INTO T VALUES (:paramnaam1, 'plain', :paramnaam2)",
         {"één", "straße"}},
        {"SELECT * FROM T WHERE A = 'a~b'", "SELECT * FROM T WHERE A = :paramnaam1", {"a~b"}},
        {"SELECT * FROM T WHERE A = 'a}b'", "SELECT * FROM T WHERE A = 'a}b'", {}},
        {"SELECT * FROM T WHERE A = 'it''s ü'", "SELECT * FROM T WHERE A = :paramnaam1", {"it''s ü"}},
        // Not inside any literal: nothing to cut out.
        {"SELECT ü FROM T", "SELECT ü FROM T", {}},
    };
    for (const Case& c : cases) {
        // A fresh list for each row, so that values of one statement cannot show up in the
        // comparison of the next.
        QStringList values;
        EXPECT_EQ(RewriteLiterals(QString::fromUtf8(c.sql), values), QString::fromUtf8(c.rewritten)) << c.sql;
        EXPECT_EQ(values, c.values) << c.sql;
    }
}

TEST(SqlDialect, NextValPerBackend)
{
    // Counted through a reference capture, so the total can be read after the translation has run.
    int calls = 0;
    auto seq = [&](const QString& name) {
        ++calls;
        // The comparison is by exact case while the statement writes gen_tid, so 41 appears in the
        // result only if the name reaches the callback in upper case.
        return name == QLatin1String("GEN_TID") ? QStringLiteral("41") : QStringLiteral("7");
    };
    const QString sql =
        QStringLiteral("INSERT INTO T (ID, B, C) VALUES (gen_tid.nextval, Gen_X.NEXTVAL, 'a.nextval')");
    EXPECT_EQ(TranslateStatement(sql, dbSQLite, seq),
              QStringLiteral("INSERT INTO T (ID, B, C) VALUES (41, 7, 'a.nextval')"));
    // One call for each of the two references; the 'a.nextval' inside quotes asks for nothing.
    EXPECT_EQ(calls, 2);
    // PostgreSQL draws the number itself when the statement runs, so the callback must stay unused
    // here.
    EXPECT_EQ(TranslateStatement(sql, dbPostgreSQL, NoSequences),
              QStringLiteral(
                  "INSERT INTO T (ID, B, C) VALUES (nextval('GEN_TID'), nextval('GEN_X'), 'a.nextval')"));
}

TEST(SqlDialect, ToDateLiteralsAndCalls)
{
    // The text separates its date with dashes and the mask with slashes, and the two must still
    // match. The mask has no seconds, so they are filled in as 00.
    const QString dt =
        QStringLiteral("SELECT 1 FROM T WHERE D < to_date('2024-12-31:10:30', 'yyyy/mm/dd:hh24:mi')");
    EXPECT_EQ(TranslateStatement(dt, dbSQLite, NoSequences),
              QStringLiteral("SELECT 1 FROM T WHERE D < '2024-12-31 10:30:00'"));
    EXPECT_EQ(TranslateStatement(dt, dbPostgreSQL, NoSequences),
              QStringLiteral("SELECT 1 FROM T WHERE D < TIMESTAMP '2024-12-31 10:30:00'"));
    // A time alone stands on day 0, so it reads back as a time.
    EXPECT_EQ(
        TranslateStatement(QStringLiteral("VALUES (TO_DATE('09:05', 'hh24:mi'))"), dbSQLite, NoSequences),
        QStringLiteral("VALUES ('1899-12-30 09:05:00')"));
    // Not two literals: PostgreSQL's to_timestamp keeps the time, SQLite has its own to_date.
    const QString col = QStringLiteral("SELECT to_date(A, 'yyyy/mm/dd:hh24:mi') FROM T");
    // The value of column A is unknown while translating, so the call is renamed and cast and its
    // mask is passed on unchanged.
    EXPECT_EQ(TranslateStatement(col, dbPostgreSQL, NoSequences),
              QStringLiteral("SELECT to_timestamp(A, 'yyyy/mm/dd:hh24:mi')::timestamp FROM T"));
    EXPECT_EQ(TranslateStatement(col, dbSQLite, NoSequences), col);

    QString iso;
    EXPECT_FALSE(
        OracleToDateText(QStringLiteral("2024-02-30:10:30"), QStringLiteral("yyyy/mm/dd:hh24:mi"), iso));
    // The whole text has to be used up by the mask; the x left over after 10:30 makes it fail.
    EXPECT_FALSE(OracleToDateText(QStringLiteral("10:30x"), QStringLiteral("hh24:mi"), iso));
    // The mask decides the order of the parts, and a mask without a time gives midnight.
    EXPECT_TRUE(OracleToDateText(QStringLiteral("31-12-2024"), QStringLiteral("dd-mm-yyyy"), iso));
    EXPECT_EQ(iso, QStringLiteral("2024-12-31 00:00:00"));
}

TEST(SqlDialect, SequenceStatements)
{
    const QString create = QStringLiteral(
        "create sequence GEN_TID start with 1 increment by 1 minvalue 0 nocache nocycle noorder");
    // NOCACHE and NOORDER drop out, NOCYCLE becomes two words, and the other options stay as
    // written.
    EXPECT_EQ(TranslateStatement(create, dbPostgreSQL, NoSequences),
              QStringLiteral("CREATE SEQUENCE GEN_TID start with 1 increment by 1 minvalue 0 NO CYCLE"));
    // On SQLite a sequence is a row in JOVIK_SEQUENCE. With VALUE 0 and INCREMENT 1, one step on
    // gives the start value 1.
    EXPECT_EQ(TranslateStatement(create, dbSQLite, NoSequences),
              QStringLiteral("INSERT INTO JOVIK_SEQUENCE (NAME, VALUE, INCREMENT) VALUES ('GEN_TID', 0, 1)"));
    // The name is put in upper case so that it matches the row written at creation; SQLite
    // compares text by exact case unless told otherwise.
    EXPECT_EQ(TranslateStatement(QStringLiteral("DROP SEQUENCE gen_tid"), dbSQLite, NoSequences),
              QStringLiteral("DELETE FROM JOVIK_SEQUENCE WHERE NAME = 'GEN_TID'"));
}

// The precision picks the PostgreSQL type: NUMBER(10) can reach 9999999999, beyond the 2147483647
// of a 32-bit integer, so it becomes bigint, while NUMBER(5,0) fits integer. What follows the
// type, such as DEFAULT 0, is kept. DATE becomes timestamp because an Oracle DATE carries a time
// of day.
TEST(SqlDialect, OracleTypeWords)
{
    struct Case {
        const char* oracle;
        const char* pg;
        const char* sqlite;
    } cases[] = {
        {"VARCHAR2(50 CHAR)", "varchar(50)", "TEXT"},
        {"varchar2(20)", "varchar(20)", "TEXT"},
        {"NUMBER", "numeric", "NUMERIC"},
        {"NUMBER(10)", "bigint", "INTEGER"},
        {"NUMBER(5,0) DEFAULT 0", "integer DEFAULT 0", "INTEGER DEFAULT 0"},
        {"NUMBER(12,2)", "numeric(12,2)", "NUMERIC"},
        {"DATE", "timestamp", "TEXT"},
        {"CLOB", "text", "TEXT"},
        {"BLOB", "bytea", "BLOB"},
        {"INTEGER", "integer", "INTEGER"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MapOracleType(QString::fromLatin1(c.oracle), dbPostgreSQL), QString::fromLatin1(c.pg))
            << c.oracle;
        EXPECT_EQ(MapOracleType(QString::fromLatin1(c.oracle), dbSQLite), QString::fromLatin1(c.sqlite))
            << c.oracle;
    }
}

// Three colon forms must be left alone: the :: cast, the single-quoted literal and the
// double-quoted identifier. The last :c is therefore the first real use of that name and gets $3.
TEST(SqlDialect, NamedToPositionalKeepsCastsAndLiterals)
{
    QStringList names;
    EXPECT_EQ(
        NamedToPositional(QStringLiteral("SELECT :a::text, ':b', :B, \":c\" FROM T WHERE X = :c"), names),
        QStringLiteral("SELECT $1::text, ':b', $2, \":c\" FROM T WHERE X = $3"));
    // The list is in placeholder order, so the entry at index 0 belongs to $1. The names keep
    // their case.
    EXPECT_EQ(names, QStringList({"a", "B", "c"}));
}
