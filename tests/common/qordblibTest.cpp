// SQL literal pieces per dialect and the typed field readers over real SQLite rows.
#include "common/qordblib.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Compares the exact SQL text built for Oracle, Interbase and MySQL, and the values the typed
// readers return from a query record. The plain cases work on strings and need no database. The
// QorDbLibFields cases share a fixture that writes one row to an SQLite file, copies the record
// out and lets go of the connection, so they read from that copy. Date separators are process-wide
// state, so a case that changes them has to put them back before the next one runs.
TEST(QorDbLib, QuoteCutsBeforeDoubling)
{
    // A limit of 0 or -1 means no cut.
    EXPECT_EQ(QuoteSQLText("O'Brien", 0), "O''Brien");
    // The limit counts characters of the source, before doubling: the first four are O'Br, and the
    // result is five characters long.
    EXPECT_EQ(QuoteSQLText("O'Brien", 4), "O''Br");
    // A cut that ends on a quote still gives a doubled quote, never a lone one.
    EXPECT_EQ(QuoteSQLText("abc'def", 4), "abc''");
    EXPECT_EQ(QuoteSQLText("''", -1), "''''");
    EXPECT_EQ(QuoteSQLText("", 10), "");
}

TEST(QorDbLib, UndoubleQuotesReadsPairsFromTheLeft)
{
    EXPECT_EQ(UndoubleQuotes("a''b"), "a'b");
    EXPECT_EQ(UndoubleQuotes("''''"), "''");
    // The first two quotes make one; the third has no partner and stays, so three become two.
    EXPECT_EQ(UndoubleQuotes("'''"), "''");
    EXPECT_EQ(UndoubleQuotes("a'b"), "a'b");
    EXPECT_EQ(UndoubleQuotes(QuoteSQLText("it's ''x''", 0)), "it's ''x''");
}

TEST(QorDbLib, FloatToSQLTrimsZeros)
{
    // Values are rounded to five decimals before the zeros go: 0.000004 vanishes, 0.000005 rounds
    // up to 0.00001. Whole numbers lose the decimal point but keep their own zeros, as in 100, and
    // 1e7 is written without an exponent.
    struct Case {
        double Value;
        const char* Expected;
    } cases[] = {
        {0, "0"},        {1234.5, "1234.5"},    {3.5, "3.5"}, {2.0, "2"},        {-2.25, "-2.25"},
        {0.000004, "0"}, {0.000005, "0.00001"}, {100, "100"}, {1e7, "10000000"}, {12.125, "12.125"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToSQL(c.Value), c.Expected) << c.Value;
}

TEST(QorDbLib, EnglishMonthsReplaceDutchAbbreviations)
{
    // October, May and March are okt, mei and mrt in Dutch, so these months show that a
    // replacement took place.
    EXPECT_EQ(FormatDateTimeEnglishMonths("dd-mmm-yyyy", EncodeDate(2024, 10, 3)), "03-Oct-2024");
    EXPECT_EQ(FormatDateTimeEnglishMonths("dd-mmm-yyyy", EncodeDate(2024, 5, 1)), "01-May-2024");
    EXPECT_EQ(FormatDateTimeEnglishMonths("dd-mmm-yyyy", EncodeDate(2024, 3, 9)), "09-Mar-2024");
    // Only the first occurrence of an abbreviation is replaced.
    EXPECT_EQ(FormatDateTimeEnglishMonths("mmm mmm", EncodeDate(2024, 12, 1)), "Dec dec");
}

TEST(QorDbLib, DateLiteralsPerDialect)
{
    // The 45 seconds are there to be dropped: the literals below stop at the minutes.
    const TDateTime dt = EncodeDateTime(2024, 12, 31, 10, 30, 45, 0);
    EXPECT_EQ(DateTimeToSQL(dt, dtOracle), "to_date('2024-12-31:10:30', 'yyyy/mm/dd:hh24:mi')");
    EXPECT_EQ(DateTimeToSQL(dt, dtInterbase), "cast('31-Dec-2024 10:30' as timestamp)");
    // MySQL parts are written without leading zeros, so March 5, 07:08 becomes 2024-3-5:7:8.
    EXPECT_EQ(DateTimeToSQL(EncodeDateTime(2024, 3, 5, 7, 8, 0, 0), dtMySql),
              "str_to_date('2024-3-5:7:8', '%Y-%m-%d:%H:%i:%s')");
    EXPECT_EQ(DateToSQL(dt, dtInterbase), "cast('31-Dec-2024' as date)");
    // For Oracle the date form keeps the time of day, unlike the Interbase cast above.
    EXPECT_EQ(DateToSQL(dt, dtOracle), DateTimeToSQL(dt, dtOracle));
    EXPECT_EQ(TimeToSQL(EncodeTime(9, 5, 0, 0), dtInterbase), "'09:05'");
    EXPECT_EQ(TimeToSQL(EncodeTime(9, 5, 0, 0), dtOracle), "to_date('09:05', 'hh24:mi')");
    EXPECT_EQ(TimeToSQL(EncodeTime(9, 5, 0, 0), dtMySql), "str_to_date('9:5', '%H:%i')");
    // A value outside the known dialects gives an empty string, not an error.
    EXPECT_EQ(DateTimeToSQL(dt, TDatabaseType(7)), "");
    EXPECT_EQ(TimeToSQL(dt, TDatabaseType(-1)), "");
}

TEST(QorDbLib, LiteralsFollowTheProcessWideSeparators)
{
    // This must stay a reference: the helpers read the shared settings, and changes to a copy
    // would not reach them.
    TFormatSettings& fs = FormatSettings();
    const TFormatSettings saved = fs;
    fs.DateSeparator = '/';
    fs.TimeSeparator = '.';
    const QString s = DateTimeToSQL(EncodeDateTime(2024, 12, 31, 10, 30, 0, 0), dtOracle);
    // Restored before the check, so the later tests see the usual separators whatever the outcome.
    fs = saved;
    // Only the value follows the separators; the Oracle mask is fixed text.
    EXPECT_EQ(s, "to_date('2024/12/31.10.30', 'yyyy/mm/dd:hh24:mi')");
}

TEST(QorDbLib, NullForms)
{
    EXPECT_EQ(DateTimeToSQLOrNull(0, dtOracle), "NULL");
    // Negative values, which are days before 30 December 1899, count as no date, just like 0.
    EXPECT_EQ(DateTimeToSQLOrNull(-3, dtOracle), "NULL");
    EXPECT_EQ(DateTimeToSQLOrNull(EncodeDateTime(2024, 12, 31, 10, 30, 0, 0), dtOracle),
              "to_date('2024-12-31:10:30', 'yyyy/mm/dd:hh24:mi')");
    // The limit is the start of 1 January 1905, inclusive: 23:59 on the day before still gives
    // NULL.
    EXPECT_EQ(DateTimeToSQLOrNull1905(EncodeDate(1904, 12, 31), dtOracle), "NULL");
    EXPECT_EQ(DateTimeToSQLOrNull1905(EncodeDateTime(1904, 12, 31, 23, 59, 0, 0), dtOracle), "NULL");
    EXPECT_EQ(DateTimeToSQLOrNull1905(EncodeDate(1905, 1, 1), dtOracle),
              "to_date('1905-01-01:00:00', 'yyyy/mm/dd:hh24:mi')");
    EXPECT_EQ(TimeToSQLOrNull(0, dtOracle), "NULL");
    // Midnight is the value 0 and so becomes NULL; one minute later is an ordinary time.
    EXPECT_EQ(TimeToSQLOrNull(EncodeTime(0, 1, 0, 0), dtOracle), "to_date('00:01', 'hh24:mi')");
}

TEST(QorDbLib, OpenEndAggregatesAndKeys)
{
    // An empty end date means open-ended and has to win the MAX. COALESCE turns it into
    // 9999-12-31, and NULLIF turns that result back into NULL. With rows 2024-01-01 and NULL the
    // answer is NULL, where a bare MAX would skip the NULL and give 2024-01-01.
    EXPECT_EQ(SQLMaxNullHigh("einddatum", dtOracle),
              "NULLIF(MAX(COALESCE(einddatum,to_date('9999-12-31:00:00', 'yyyy/mm/dd:hh24:mi'))),"
              "to_date('9999-12-31:00:00', 'yyyy/mm/dd:hh24:mi')) as maxeinddatum");
    // The mirror image for begin dates: NULL becomes 30 December 1899, day zero of TDateTime, so
    // that it wins the MIN.
    EXPECT_EQ(SQLMinNullLow("begindatum", dtInterbase),
              "NULLIF(MIN(COALESCE(begindatum,cast('30-Dec-1899' as date))),cast('30-Dec-1899' as date)) "
              "as minbegindatum");
    EXPECT_EQ(NextKeySQL("GEN_ZAAKID", 1, dtOracle), "GEN_ZAAKID.NEXTVAL");
    // The step reaches the SQL for Interbase; the Oracle form above has no place for it.
    EXPECT_EQ(NextKeySQL("GEN_ZAAKID", 5, dtInterbase), "GEN_ID(GEN_ZAAKID,5)");
    EXPECT_EQ(NextKeySQL("zaak", 1, dtMySql),
              "SELECT auto_increment FROM information_schema.tables WHERE table_name='zaak')");
    EXPECT_EQ(NextKeySQL("x", 1, TDatabaseType(3)), "");
}

namespace {

// One row of a real SQLite table with typed, NULL and text-held values.
class QorDbLibFields : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        {
            // The inner block ends the life of db and q before TearDown removes the connection; Qt
            // warns and leaves queries unusable when a connection is removed while still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", FConnection);
            db.setDatabaseName(FDir.filePath("fields.db"));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            // The odd columns serve the readers: leeg is NULL, vlag holds 2, tekstnr is a number
            // in text with blanks around it, and the dates are plain text.
            ASSERT_TRUE(q.exec("create table t (naam varchar(20), nr integer, leeg integer, bedrag double, "
                               "vlag integer, datum varchar(20), tijd varchar(8), tekstnr varchar(10), "
                               "flt double)"));
            ASSERT_TRUE(q.exec("insert into t values ('Jan', 42, NULL, 12.5, 2, '2024-12-31 10:30:00', "
                               "'08:15:00', ' 17 ', 2.5)"))
                << q.lastError().text().toStdString();
            ASSERT_TRUE(q.exec("select * from t"));
            ASSERT_TRUE(q.next());
            // The record holds its own values, so it stays readable after the query and the
            // database handle are gone.
            FRow = q.record();
        }
    }
    void TearDown() override { QSqlDatabase::removeDatabase(FConnection); }

    QTemporaryDir FDir;
    QString FConnection = QStringLiteral("qordblib-fields");
    QSqlRecord FRow;
};

} // namespace

TEST_F(QorDbLibFields, ReadersTurnNullIntoDefaults)
{
    EXPECT_EQ(GetFieldString(&FRow, "NAAM"), "Jan"); // names without regard to case
    EXPECT_EQ(GetFieldString(FRow, "leeg"), "");
    EXPECT_EQ(GetFieldString(&FRow, "nr"), "42");
    EXPECT_EQ(GetFieldInteger(&FRow, "nr", -1), 42);
    // The default stands in for NULL only; text that is no number raises, as
    // MissingFieldsAndBadValuesRaise checks.
    EXPECT_EQ(GetFieldInteger(&FRow, "leeg", -1), -1);
    EXPECT_EQ(GetFieldInteger(&FRow, "tekstnr", -1), 17);
    EXPECT_EQ(GetFieldInteger(&FRow, "flt", -1), 2); // rounds half to even like the original
    EXPECT_DOUBLE_EQ(GetFieldFloat(&FRow, "bedrag"), 12.5);
    EXPECT_DOUBLE_EQ(GetFieldFloat(&FRow, "leeg"), 0);
    EXPECT_FALSE(GetFieldBoolean(&FRow, "vlag")); // 2 is not true
    EXPECT_FALSE(GetFieldBoolean(&FRow, "leeg"));
    EXPECT_DOUBLE_EQ(GetFieldDateTime(&FRow, "datum"), EncodeDateTime(2024, 12, 31, 10, 30, 0, 0));
    EXPECT_DOUBLE_EQ(GetFieldDateTime(&FRow, "leeg"), 0);
}

TEST_F(QorDbLibFields, FindReadersNeverRaise)
{
    // Unlike the Get readers, these answer a missing field or a null record with an empty string
    // or 0.
    EXPECT_EQ(FindFieldString(&FRow, "naam"), "Jan");
    EXPECT_EQ(FindFieldString(&FRow, "ontbreekt"), "");
    EXPECT_EQ(FindFieldString(nullptr, "naam"), "");
    EXPECT_EQ(FindFieldInteger(&FRow, "nr"), 42);
    EXPECT_EQ(FindFieldInteger(&FRow, "leeg"), 0);
    EXPECT_EQ(FindFieldInteger(nullptr, "nr"), 0);
}

TEST_F(QorDbLibFields, MissingFieldsAndBadValuesRaise)
{
    // Written as try and catch because the message is checked too, which EXPECT_THROW cannot do.
    try {
        GetFieldString(&FRow, "ontbreekt");
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Field 'ontbreekt' not found");
    }
    EXPECT_THROW(GetFieldInteger(nullptr, "nr", 0), EDatabaseError);
    // The default 0 does not hide a value that cannot be converted.
    EXPECT_THROW(GetFieldInteger(&FRow, "naam", 0), EConvertError);
    EXPECT_THROW(GetFieldFloat(&FRow, "naam"), EConvertError);
    EXPECT_THROW(GetFieldDateTime(&FRow, "naam"), EConvertError);
}

TEST_F(QorDbLibFields, FieldToHHNN)
{
    const QSqlField tijd = FRow.field("tijd");
    const QSqlField datum = FRow.field("datum");
    const QSqlField leeg = FRow.field("leeg");
    EXPECT_EQ(FieldToHHNN(&tijd), "08:15");
    EXPECT_EQ(FieldToHHNN(&datum), "10:30");
    // A NULL field reads as midnight, while a null pointer gives an empty text.
    EXPECT_EQ(FieldToHHNN(&leeg), "00:00");
    EXPECT_EQ(FieldToHHNN(nullptr), "");
}

TEST(QorDbLib, FieldValueConversions)
{
    EXPECT_EQ(FieldValueToString(QVariant(2.5)), "2.5");
    EXPECT_EQ(FieldValueToString(QVariant(QDate(2024, 2, 1))), "01-02-2024");
    EXPECT_EQ(FieldValueToInt64(QVariant(true)), 1);
    // A half goes to the even neighbour: 3.5 becomes 4, where the 2.5 in column flt became 2.
    EXPECT_EQ(FieldValueToInt64(QVariant(QStringLiteral("3.5"))), 4);
    // Day zero is 30 December 1899 and the fraction is the part of the day, so noon gives 0.5.
    EXPECT_DOUBLE_EQ(FieldValueToDateTime(QVariant(QDateTime(QDate(1899, 12, 30), QTime(12, 0)))), 0.5);
    EXPECT_DOUBLE_EQ(FieldValueToDateTime(QVariant(QStringLiteral("2024-01-02"))), EncodeDate(2024, 1, 2));
    EXPECT_DOUBLE_EQ(FieldValueToDateTime(QVariant(QStringLiteral("2024-01-02T06:00:00"))),
                     EncodeDateTime(2024, 1, 2, 6, 0, 0, 0));
}
