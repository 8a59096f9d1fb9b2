// The check reads the dictionary views the database layer answers on both backends (tables,
// columns, sequences) and the keys of the reference tables; completing runs every missing
// piece in one transaction, the version record last, so a failure leaves nothing behind.
#include "database/uSchemaUpgrade.h"

#include "common/qorversion.h"
#include "common/uOraBaseDatabase.h"
#include "database/uSchema.h"
#include "database/uSchemaDdl.h"
#include "database/uSchemaRows.h"

#include <QSet>
#include <map>

namespace {

// Brings delivered values and values read back to one text form, so that a key matches whatever
// numeric type the database layer returns: 6 as Int, LongLong or Double all give "6". NULL gets a
// mark of its own, because toString() would make it equal to an empty text.
QString KeyPart(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("\x01");
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double: return QString::number(v.toLongLong());
    default: return v.toString();
    }
}

// The columns that tell the rows of a reference table apart: its key, or every column given.
QStringList RowKeyColumns(const TSchemaRowSet& set)
{
    // With a key, a row whose other columns were edited locally still counts as present and is
    // left alone. Without a key, or for a table the schema does not know, all delivered columns
    // are compared, so one changed value makes the row count as missing.
    const TSchemaTable* table = Schema().Table(set.Table);
    return table && !table->Key.isEmpty() ? table->Key : set.Columns;
}

// Key columns must be among the delivered columns in the same spelling. For an absent one indexOf
// gives -1, value() then yields a null QVariant, and the row would not match a stored key.
QString RowKey(const TSchemaRowSet& set, const QStringList& keyColumns, const QVariantList& row)
{
    QStringList parts;
    for (const QString& column : keyColumns)
        parts << KeyPart(row.value(set.Columns.indexOf(column)));
    // The separator keeps composite keys apart: without it ("1", "23") and ("12", "3") would both
    // read "123". MissingReferenceRows joins the stored keys with the same character.
    return parts.join(QChar(0x1f));
}

// The delivered rows the database does not hold, per table.
std::vector<TSchemaRowSet> MissingReferenceRows(TOraBaseDatabase& db, const QSet<QString>& tables)
{
    std::vector<TSchemaRowSet> missing;
    for (const TSchemaRowSet& set : SchemaReferenceRows()) {
        TSchemaRowSet lacking{set.Table, set.Columns, {}};
        const QStringList keyColumns = RowKeyColumns(set);
        QSet<QString> present;
        // A table that does not exist yet is not queried, which would fail. Its set of present
        // keys stays empty, so all its rows count as missing and are inserted once Complete has
        // made the table.
        if (tables.contains(set.Table.toUpper())) {
            TQueryHandle q = db.OpenQuery(
                QStringLiteral("SELECT %1 FROM %2").arg(keyColumns.join(QLatin1String(", ")), set.Table));
            for (q->First(); !q->Eof(); q->Next()) {
                // Has to build the key exactly as RowKey does, with the same column order, KeyPart
                // and separator; otherwise rows already stored would be inserted again.
                QStringList parts;
                for (int i = 0; i < keyColumns.size(); ++i)
                    parts << KeyPart(q->Value(i));
                present.insert(parts.join(QChar(0x1f)));
            }
        }
        for (const QVariantList& row : set.Rows)
            if (!present.contains(RowKey(set, keyColumns, row)))
                lacking.Rows << row;
        if (!lacking.Rows.isEmpty())
            missing.push_back(lacking);
    }
    return missing;
}

// Gives the names in upper case, the form the callers look them up in. As the sequence table is
// left out, a database holding nothing else still counts as empty.
QSet<QString> ExistingTables(TOraBaseDatabase& db)
{
    QSet<QString> tables;
    TQueryHandle q = db.OpenQuery(QStringLiteral("SELECT TABLE_NAME FROM USER_TABLES"));
    for (q->First(); !q->Eof(); q->Next())
        tables.insert(q->Value(0).toString().toUpper());
    // The stand-in of the sequences that the SQLite layer makes at connect.
    tables.remove(QLatin1String(SequenceTableName));
    return tables;
}

// Only reads. missingRows may be null; it is filled only when the check runs to its end, not for
// an empty or foreign database.
TSchemaCheck Check(TOraBaseDatabase& db, std::vector<TSchemaRowSet>* missingRows)
{
    TSchemaCheck check;
    const QSet<QString> tables = ExistingTables(db);
    // State keeps the value a new TSchemaCheck starts with, which CreateOrCompleteSchema handles
    // as ssEmpty.
    if (tables.isEmpty())
        return check;
    QSet<QString> known;
    for (const TSchemaTable& table : Schema().Tables()) {
        if (table.Temporary)
            continue;
        // Compared without folding case, so table names in the schema description must be in upper
        // case to match ExistingTables.
        known.insert(table.Name);
        if (!tables.contains(table.Name))
            check.MissingTables << table.Name;
    }
    for (const QString& table : tables)
        if (!known.contains(table))
            check.OtherTables << table;
    // Sorted because a QSet has no fixed order; the lists and the messages made from them then
    // stay the same between runs.
    check.OtherTables.sort();
    check.Tables = QStringList(tables.begin(), tables.end());
    check.Tables.sort();
    // JOVERSIE marks a database as belonging to this system. Without it nothing further is
    // examined, even if other table names happen to match, so that tables of another program are
    // not completed.
    if (!tables.contains(QStringLiteral("JOVERSIE"))) {
        check.State = ssForeign;
        return check;
    }
    // An empty version rules out both ssComplete and ssLaterRelease, and later makes Complete
    // insert the version row instead of updating it.
    check.Version = db.GetText(QStringLiteral("SELECT VERSIENUMMER FROM JOVERSIE"));

    std::map<QString, QSet<QString>> columns;
    {
        TQueryHandle q = db.OpenQuery(QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME FROM ALL_TAB_COLUMNS"));
        for (q->First(); !q->Eof(); q->Next())
            columns[q->Value(0).toString().toUpper()].insert(q->Value(1).toString().toUpper());
    }
    for (const TSchemaTable& table : Schema().Tables()) {
        // A missing table is created whole, so its columns are not reported one by one as well.
        if (table.Temporary || !tables.contains(table.Name))
            continue;
        const QSet<QString>& present = columns[table.Name];
        for (const TSchemaColumn& column : table.Columns)
            if (!present.contains(column.Name.toUpper()))
                check.MissingColumns.append({table.Name, column.Name});
    }
    QSet<QString> sequences;
    {
        TQueryHandle q = db.OpenQuery(QStringLiteral("SELECT SEQUENCE_NAME FROM ALL_SEQUENCES"));
        for (q->First(); !q->Eof(); q->Next())
            sequences.insert(q->Value(0).toString().toUpper());
    }
    for (const QString& sequence : Schema().Sequences())
        if (!sequences.contains(sequence.toUpper()))
            check.MissingSequences << sequence;

    std::vector<TSchemaRowSet> rows = MissingReferenceRows(db, tables);
    for (const TSchemaRowSet& set : rows)
        check.MissingRows += int(set.Rows.size());
    // Moved only after the counting above, since the move leaves rows without usable contents.
    if (missingRows)
        *missingRows = std::move(rows);

    const bool nothingMissing = check.MissingTables.isEmpty() && check.MissingColumns.isEmpty() &&
                                check.MissingSequences.isEmpty() && check.MissingRows == 0;
    // The order of the tests matters. A later version wins even when parts are missing, so an
    // older program does not alter a newer database. Complete requires both that nothing is
    // missing and that the versions are equal; an older database with all its parts is therefore
    // incomplete and only gets its version updated.
    if (!check.Version.isEmpty() && CompareVersionTexts(check.Version, SchemaVersion()) > 0)
        check.State = ssLaterRelease;
    else if (nothingMissing && !check.Version.isEmpty() &&
             CompareVersionTexts(check.Version, SchemaVersion()) == 0)
        check.State = ssComplete;
    else
        check.State = ssIncomplete;
    return check;
}

// A new sequence starts above the keys its tables hold already and those still to come.
qint64 SequenceStart(TOraBaseDatabase& db, const QString& sequence, const QSet<QString>& tables,
                     const std::map<QString, qint64>& delivered)
{
    // Takes the highest need of all tables sharing the sequence. With a delivered start of 17 and
    // a table whose highest key is 40 the result is 41; with a highest key of 12 it stays 17.
    qint64 start = delivered.count(sequence) ? delivered.at(sequence) : 1;
    for (const TSchemaTable* table : Schema().TablesOfSequence(sequence)) {
        if (!tables.contains(table->Name) || table->Key.isEmpty())
            continue;
        TQueryHandle q =
            db.OpenQuery(QStringLiteral("SELECT MAX(%1) FROM %2").arg(table->Key.first(), table->Name));
        // MAX over an empty table returns one row holding NULL, so testing for an empty result
        // alone is not enough.
        if (!q->IsEmpty() && !q->Value(0).isNull())
            start = std::max(start, q->Value(0).toLongLong() + 1);
    }
    return start;
}

// The check and the rows must come from the same run of Check on this database. Tables come first,
// then columns, because the inserts name all delivered columns.
TSchemaResult Complete(TYolDatabase& db, const TSchemaCheck& check, const std::vector<TSchemaRowSet>& rows)
{
    const TDbBackend backend = db.Backend();
    // Read before any table is created, so SequenceStart looks only at tables that were there
    // already. The keys of rows still to be inserted are covered by the delivered starts.
    const QSet<QString> tables = ExistingTables(db);
    TSchemaResult result;
    // Holds the statement being run, so that the handler below can quote it in the error message.
    QString current;
    try {
        for (const QString& name : check.MissingTables) {
            const TSchemaTable* table = Schema().Table(name);
            for (const QString& statement :
                 QStringList{CreateTableStatement(*table, backend)} + CreateIndexStatements(*table)) {
                current = statement;
                db.ExecuteSQLStatement(statement);
                ++result.Statements;
            }
        }
        for (const auto& [tableName, columnName] : check.MissingColumns) {
            const TSchemaColumn* column = Schema().Table(tableName)->Column(columnName);
            // Added without NOT NULL: the rows the table holds have no value for it yet.
            TSchemaColumn nullable = *column;
            nullable.NotNull = false;
            // Only the text for an error message; AddColumnIfMissing does the work. It must
            // describe the same change as the call below.
            current = QStringLiteral("ALTER TABLE %1 ADD %2 %3")
                          .arg(tableName, columnName, SchemaColumnType(nullable, backend));
            if (db.AddColumnIfMissing(tableName, columnName, SchemaColumnType(nullable, backend)))
                ++result.Statements;
        }
        // Computed from all delivered rows, not just the missing ones, so a new sequence also
        // stays above delivered keys that are inserted further on.
        const std::map<QString, qint64> delivered = SchemaSequenceStarts(SchemaReferenceRows());
        for (const QString& sequence : check.MissingSequences) {
            current = QStringLiteral("create sequence %1 start with %2 increment by 1 minvalue 0 nocache "
                                     "nocycle noorder")
                          .arg(sequence)
                          .arg(SequenceStart(db, sequence, tables, delivered));
            db.ExecuteSQLStatement(current);
            ++result.Statements;
        }
        for (const TSchemaRowSet& set : rows)
            for (const QString& statement : SchemaInsertStatements(set)) {
                current = statement;
                db.ExecuteSQLStatement(statement);
                ++result.Statements;
            }
        // The update has no WHERE because JOVERSIE holds a single version. Either way the record
        // is counted as one statement after the branches.
        if (check.Version.isEmpty()) {
            for (const QString& statement : SchemaInsertStatements(SchemaVersionRow())) {
                current = statement;
                db.ExecuteSQLStatement(statement);
            }
        } else {
            current = QStringLiteral("UPDATE JOVERSIE SET VERSIENUMMER = :versie");
            db.ExecuteSQLStatement(current, {{QStringLiteral("versie"), SchemaVersion()}});
        }
        ++result.Statements;
        // Set so that a failing commit is reported as COMMIT and not as the last insert or update.
        // This is the only commit in the function; PostgreSQL and SQLite can both roll back CREATE
        // TABLE and ALTER TABLE inside a transaction.
        current = QStringLiteral("COMMIT");
        db.CommitRetaining();
    } catch (const Exception& e) {
        try {
            db.RollbackRetaining();
        } catch (const Exception&) {
            // The failure being reported is the one that matters.
        }
        // Prefers the inner exception, whose message is nearer to the cause; the outer one serves
        // when there is none.
        const Exception* cause = e.InnerException() ? e.InnerException() : &e;
        throw ESchemaError(
            QStringLiteral("Het aanvullen van het databaseschema is mislukt bij de opdracht\n%1\n"
                           "De database meldt: %2\nEr is niets gewijzigd.")
                .arg(current, cause->Message()));
    }
    result.Outcome = soCompleted;
    // These counts come from the check, while result.Statements counts what was run, so they
    // differ: 250 missing rows of one table are 250 here but three statements.
    result.Message =
        QStringLiteral("Het databaseschema is aangevuld tot versie %1: %2 tabellen, %3 kolommen, "
                       "%4 sequences en %5 rijen toegevoegd.")
            .arg(SchemaVersion())
            .arg(check.MissingTables.size())
            .arg(check.MissingColumns.size())
            .arg(check.MissingSequences.size())
            .arg(check.MissingRows);
    return result;
}

} // namespace

TSchemaCheck CheckSchema(TOraBaseDatabase& ADatabase)
{
    return Check(ADatabase, nullptr);
}

// Checks once and acts on that single result. Only an empty database uses AAdmin; a complete one
// is left as it is, so calling this again is harmless.
TSchemaResult CreateOrCompleteSchema(TYolDatabase& ADatabase, const TSchemaAdministrator& AAdmin)
{
    std::vector<TSchemaRowSet> rows;
    const TSchemaCheck check = Check(ADatabase, &rows);
    switch (check.State) {
    case ssEmpty: return CreateSchema(ADatabase, AAdmin);
    case ssComplete: {
        TSchemaResult result;
        result.Outcome = soAlreadyPresent;
        result.Message = QStringLiteral("Het databaseschema is al aanwezig; er is niets gewijzigd.");
        return result;
    }
    case ssLaterRelease:
        throw ESchemaError(
            QStringLiteral("De database is van een latere versie (%1) dan dit programma (%2); er is "
                           "niets gewijzigd.")
                .arg(check.Version, SchemaVersion()));
    // Names at most three tables, preferably ones the schema does not know. If all names are known
    // and only JOVERSIE is absent, the full list supplies the examples.
    case ssForeign:
        throw ESchemaError(
            QStringLiteral("De database bevat al tabellen (bijvoorbeeld %1), maar geen versietabel "
                           "JOVERSIE van dit systeem; er is niets gewijzigd.")
                .arg((check.OtherTables.isEmpty() ? check.Tables : check.OtherTables)
                         .mid(0, 3)
                         .join(QLatin1String(", "))));
    case ssIncomplete: break;
    }
    return Complete(ADatabase, check, rows);
}
