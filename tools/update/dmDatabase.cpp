// TmodDatabase over a database object of its own: the object always works inside a
// transaction, so outside an explicit transaction of the update engine each statement is
// committed at once, as the original connection did with automatic commit on.
#include "tools/update/dmDatabase.h"

#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/qorlib.h"

#include <QCoreApplication>
#include <QMutexLocker>

namespace {

// The first TmodDatabase that was constructed, handed out by modDatabase(). It does not own the
// object and is null before the first one exists and after that one is destroyed.
TmodDatabase* GDatabaseModule = nullptr;

// The number of queries that may be open at the same time. RequirePoolSlot refuses the next one,
// so code that loops over a query and opens others inside it must stay within this limit.
const int PoolSize = 4;

// Table, column and sequence names cannot be bound as values and end up in the statement text.
// They are therefore tested here before the text is put together.
void CheckName(const QString& what, const QString& name)
{
    if (!IsSqlName(name))
        throw EDatabaseError(QStringLiteral("%1: ongeldige naam %2").arg(what, name));
}

// COMMIT or ROLLBACK written as a statement: the database object must stay inside its
// transaction, so these go through its own calls.
QString TransactionWord(const QString& sql)
{
    // Trims again after each semicolon removed, so " commit ; ; " also ends as COMMIT. Anything
    // longer, such as ROLLBACK TO with a savepoint, gives an empty answer and runs as an ordinary
    // statement.
    QString word = Trim(sql).toUpper();
    while (word.endsWith(u';'))
        word = Trim(word.chopped(1));
    if (word == QLatin1String("COMMIT") || word == QLatin1String("COMMIT WORK"))
        return QStringLiteral("COMMIT");
    if (word == QLatin1String("ROLLBACK") || word == QLatin1String("ROLLBACK WORK"))
        return QStringLiteral("ROLLBACK");
    return {};
}

} // namespace

// The ordinary connection settings come first and the management user is laid over them, so the
// order must stay. Without beh_username the ordinary user remains; with it the password is
// replaced too, even by an empty one.
void SetManagementConnection(TmodYolIniFile& AIni, TOraBaseDatabase& ADatabase)
{
    AIni.SetDatabaseProperties(&ADatabase);
    const QString beheer = AIni.IniByName(QStringLiteral("beh_username"));
    if (!beheer.isEmpty()) {
        ADatabase.SetUserName(beheer);
        ADatabase.SetPassword(AIni.IniByName(QStringLiteral("beh_password")));
    }
}

// Takes off one closing semicolon, with the white space behind it, but only when it is part of the
// code. "drop table x;  " becomes "drop table x", while a semicolon that ends a comment or lies
// within a quoted text stays. A line without one comes back unchanged.
QString RemoveStatementEnd(const QString& ALine)
{
    qsizetype end = ALine.size();
    while (end > 0 && ALine[end - 1].isSpace())
        --end;
    if (end == 0 || ALine[end - 1] != u';')
        return ALine;
    const int at = int(end - 1);
    // Start is inclusive and Start + Length exclusive, so the semicolon falls in one span and the
    // kind of that span decides.
    for (const TSqlSpan& span : SplitSqlSpans(ALine))
        if (at >= span.Start && at < span.Start + span.Length)
            return span.Kind == skCode ? ALine.left(at) : ALine;
    return ALine;
}

TmodDatabase* modDatabase()
{
    return GDatabaseModule;
}

// A connection object exists from the start, before any settings are read, so Active and Close can
// use it without a null test. A second module does not replace the first as the global one.
TmodDatabase::TmodDatabase(QObject* AOwner) : QObject(AOwner), FConnection(std::make_unique<TYolDatabase>())
{
    setObjectName(QStringLiteral("modDatabase"));
    FConnection->SetDatabaseName(QStringLiteral("modDatabase"));
    FConnection->SetLogTo(nullptr);
    if (!GDatabaseModule)
        GDatabaseModule = this;
}

// Clears the global pointer only when it is this object. Another module that still exists does not
// take its place.
TmodDatabase::~TmodDatabase()
{
    if (GDatabaseModule == this)
        GDatabaseModule = nullptr;
}

void TmodDatabase::Log(const QString& AText) const
{
    if (FOnLog)
        FOnLog(const_cast<TmodDatabase*>(this), AText, FOnLogDefaultNr);
}

// Follows the chain of inner exceptions to the deepest one, where the database's own text is
// expected, without the wording added by the layers above it.
QString TmodDatabase::DatabaseMessage(const Exception& E)
{
    const Exception* e = &E;
    while (e->InnerException())
        e = e->InnerException();
    return e->Message();
}

// Builds a fresh connection and puts it in place only after the ini file was read and applied, so
// an exception on the way leaves the old connection standing. Open closes the old one first.
void TmodDatabase::ReadConnectionSettings()
{
    // This path serves the log line. LoadIni gets FIniFileName itself, also when that is empty.
    const QString path = FIniFileName.isEmpty()
                             ? QCoreApplication::applicationDirPath() + QStringLiteral("/jovik_ora.ini")
                             : FIniFileName;
    Log(QStringLiteral("Reading inifile (") + path + u')');
    TmodYolIniFile ini;
    ini.LoadIni(FIniFileName);
    auto connection = std::make_unique<TYolDatabase>();
    SetManagementConnection(ini, *connection);
    connection->SetDatabaseName(QStringLiteral("modDatabase"));
    connection->SetLogTo(nullptr);
    FConnection = std::move(connection);
    // Read back from the connection instead of from the ini file, so the fields show what will be
    // used, including the management user when there is one.
    FDatabase = FConnection->DatabaseString();
    FUseNet = FConnection->UseDirect();
    FClientType = FConnection->ClientType();
    FUserName = FConnection->UserName();
    FCharset = FConnection->CharSet();
    FUseUnicode = FConnection->UseUnicode();
}

// Reconnects even when already open. A failed connection is shown and not raised, so the caller
// has to ask Active() afterwards. Errors while reading the settings lie outside the try and do
// reach the caller.
void TmodDatabase::Open()
{
    Close();
    ReadConnectionSettings();
    Log(QStringLiteral("Connecting to ") + FDatabase);
    try {
        FConnection->Connect();
    } catch (const Exception& e) {
        UserInteraction().ShowError(QStringLiteral("De verbinding werkt niet! De melding is \n") +
                                    DatabaseMessage(e));
    }
}

void TmodDatabase::Close()
{
    FInTransaction = false;
    if (FConnection->Connected())
        FConnection->DisConnect();
}

bool TmodDatabase::Active() const
{
    return FConnection->Connected();
}

// Setting the state it already has does nothing, so unlike Open this does not reconnect an open
// connection.
void TmodDatabase::SetActive(bool Value)
{
    if (Value == Active())
        return;
    if (Value)
        Open();
    else
        Close();
}

// Called after each statement and query. Inside an explicit transaction it does nothing, which is
// what lets Rollback undo everything since the last commit.
void TmodDatabase::AutoCommit()
{
    if (!FInTransaction && FConnection->Connected())
        FConnection->CommitRetaining();
}

// Transactions do not nest. A second call commits what the first had pending, logs a line and goes
// on, so a later Rollback no longer reaches the earlier work.
void TmodDatabase::StartTransaction()
{
    Log(QStringLiteral("TmodDatabase.StartTransaction"));
    if (FInTransaction)
        Log(QStringLiteral("Active transaction, commit first."));
    FConnection->CommitRetaining();
    FInTransaction = true;
}

void TmodDatabase::Commit()
{
    Log(QStringLiteral("TmodDatabase.Commit"));
    FConnection->CommitRetaining();
    // Cleared after the commit succeeded: if it raises, the module still counts as inside the
    // transaction and AutoCommit keeps off. Rollback does it the other way round and is outside
    // even when the rollback raises.
    FInTransaction = false;
}

void TmodDatabase::Rollback()
{
    FInTransaction = false;
    FConnection->RollbackRetaining();
}

// COMMIT and ROLLBACK written as text are recognised here and leave FInTransaction as it was.
// Statements that follow within the update are thus still held back for its own Commit.
void TmodDatabase::ExecuteSQLStatement(const QString& SQL)
{
    Log(QStringLiteral("ExecuteSQLStatement: ") + SQL);
    const QString word = TransactionWord(SQL);
    if (word == QLatin1String("COMMIT")) {
        FConnection->CommitRetaining();
        return;
    }
    if (word == QLatin1String("ROLLBACK")) {
        FConnection->RollbackRetaining();
        return;
    }
    try {
        FConnection->ExecuteSQLStatement(SQL);
    } catch (const Exception&) {
        // Outside a transaction nothing else is pending: start clean.
        if (!FInTransaction && FConnection->Connected())
            FConnection->RollbackRetaining();
        // Within an explicit transaction the failure is passed on without a rollback: the caller
        // decides about the work already done.
        throw;
    }
    AutoCommit();
}

// The log shows the statement with its placeholders and not the bound values. There is no test for
// COMMIT or ROLLBACK here, so those words belong in the variant without parameters.
void TmodDatabase::ExecuteSQLStatement(const QString& SQL, const TSqlParams& AParams)
{
    Log(QStringLiteral("ExecuteSQLStatement: ") + SQL);
    try {
        FConnection->ExecuteSQLStatement(SQL, AParams);
    } catch (const Exception&) {
        if (!FInTransaction && FConnection->Connected())
            FConnection->RollbackRetaining();
        throw;
    }
    AutoCommit();
}

void TmodDatabase::ExecuteSQLStatementFmt(const QString& SQL, const std::vector<TVarRec>& Args)
{
    ExecuteSQLStatement(FormatV(SQL, Args, FormatSettings()));
}

bool TmodDatabase::ExecuteSQLLine(const QString& SQLLine)
{
    if (Trim(SQLLine).isEmpty() || SQLLine.contains(QLatin1String("/*")))
        return true;
    const QString statement = RemoveStatementEnd(SQLLine);
    Log(QStringLiteral("Script : ") + SQLLine);
    try {
        // A commit in the script closes the transaction and opens the next at once, so the lines
        // after it are again held back until a commit. This needs the semicolon; without it the
        // line takes the path of ExecuteSQLStatement.
        if (Trim(SQLLine).toUpper() == QLatin1String("COMMIT;")) {
            Commit();
            StartTransaction();
        } else {
            ExecuteSQLStatement(statement);
        }
    } catch (const Exception& e) {
        const QString message = DatabaseMessage(e);
        Log(QStringLiteral("Opdracht niet gelukt: ") + statement);
        UserInteraction().ShowError(QStringLiteral("Opdracht niet gelukt:\n") + statement);
        Log(QStringLiteral("Database zegt : \n") + message);
        UserInteraction().ShowMessage(QStringLiteral("Database zegt : \n") + message);
        return false;
    }
    return true;
}

// Counts the pool entries 1 to 6 that are in use and raises at four, before the query is opened.
// An entry is held as long as the caller keeps its handle, so handles belong in small blocks.
void TmodDatabase::RequirePoolSlot() const
{
    int inUse = 0;
    for (int key = 1; key <= 6; ++key)
        if (FConnection->PoolEntry(key).FInUse)
            ++inUse;
    if (inUse >= PoolSize)
        throw EDatabaseError(QStringLiteral("out of datasets"));
}

TQueryHandle TmodDatabase::OpenQuery(const QString& SQL)
{
    Log(QStringLiteral("OpenQuery: ") + SQL);
    RequirePoolSlot();
    TQueryHandle q = FConnection->OpenQuery(SQL);
    AutoCommit();
    return q;
}

TQueryHandle TmodDatabase::OpenQuery(const QString& SQL, const TSqlParams& AParams)
{
    Log(QStringLiteral("OpenQuery: ") + SQL);
    RequirePoolSlot();
    TQueryHandle q = FConnection->OpenQuery(SQL, AParams);
    AutoCommit();
    return q;
}

// Gives -1 for no row as well as for a null, so callers cannot tell these apart, nor from a real
// -1. A count(*) gives 0 or more, while max() over an empty table gives -1, on which the numbering
// in AddChapter relies.
int TmodDatabase::GetInteger(const QString& AQuery, const TSqlParams& AParams)
{
    TQueryHandle q = OpenQuery(AQuery, AParams);
    if (q->FieldCount() == 0 || q->IsEmpty() || q->Value(0).isNull())
        return -1;
    return q->Value(0).toInt();
}

QString TmodDatabase::GetText(const QString& AQuery, const TSqlParams& AParams)
{
    TQueryHandle q = OpenQuery(AQuery, AParams);
    if (q->FieldCount() == 0 || q->IsEmpty() || q->Value(0).isNull())
        return QString();
    return q->Value(0).toString();
}

TQueryHandle TmodDatabase::OpenQueryFmt(const QString& SQL, const std::vector<TVarRec>& Args)
{
    return OpenQuery(FormatV(SQL, Args, FormatSettings()));
}

// Unlike GetInteger this answers 0 when there is no row or a null. The inner block gives the
// dataset back before the result is logged.
int TmodDatabase::CountRecord(const QString& SQLStatement)
{
    Log(QStringLiteral("CountRecord : ") + SQLStatement);
    int count = 0;
    {
        RequirePoolSlot();
        TQueryHandle q = FConnection->OpenQuery(SQLStatement);
        AutoCommit();
        if (q->FieldCount() > 0 && !q->IsEmpty() && !q->Value(0).isNull())
            count = q->Value(0).toInt();
    }
    Log(QStringLiteral("Result : %1").arg(count));
    return count;
}

int TmodDatabase::GetInteger(const QString& AQuery)
{
    TQueryHandle q = OpenQuery(AQuery);
    if (q->FieldCount() == 0 || q->IsEmpty() || q->Value(0).isNull())
        return -1;
    return q->Value(0).toInt();
}

int TmodDatabase::GetIntegerFmt(const QString& AQuery, const std::vector<TVarRec>& Args)
{
    return GetInteger(FormatV(AQuery, Args, FormatSettings()));
}

QString TmodDatabase::GetText(const QString& AQuery)
{
    TQueryHandle q = OpenQuery(AQuery);
    if (q->FieldCount() == 0 || q->IsEmpty() || q->Value(0).isNull())
        return QString();
    return q->Value(0).toString();
}

QString TmodDatabase::GetTextFmt(const QString& AQuery, const std::vector<TVarRec>& Args)
{
    return GetText(FormatV(AQuery, Args, FormatSettings()));
}

// Collects the first column without duplicates, in order of first appearance. The rows 5, null, 5,
// 3 with Default 0 give 5, 0, 3, and with OmitNull 5, 3. With DoAdd the values already in the list
// stay and are not added again.
void TmodDatabase::GetIntegerList(const QString& AQuery, TIntegerList& AIntList, bool DoAdd, bool OmitNull,
                                  int Default)
{
    if (!DoAdd)
        AIntList.Clear();
    TQueryHandle q = OpenQuery(AQuery);
    for (; !q->Eof(); q->Next()) {
        const QVariant v = q->Value(0);
        if (v.isNull() && OmitNull)
            continue;
        const int n = v.isNull() ? Default : v.toInt();
        if (AIntList.IndexOf(n) < 0)
            AIntList.Add(n);
    }
}

void TmodDatabase::GetIntegerListFmt(const QString& AQuery, const std::vector<TVarRec>& Args,
                                     TIntegerList& AIntList, bool DoAdd, bool OmitNull, int Default)
{
    GetIntegerList(FormatV(AQuery, Args, FormatSettings()), AIntList, DoAdd, OmitNull, Default);
}

int TmodDatabase::GetAnyID(const QString& SequenceName)
{
    Log(QStringLiteral("GetAnyID: ") + SequenceName);
    const int id = FConnection->GetAnyID(SequenceName);
    AutoCommit();
    return id;
}

// Only the stored name is put in small letters, not the argument, so the caller must pass small
// letters. With capitals the answer would be false for a table that does exist.
bool TmodDatabase::TableExists(const QString& TableName)
{
    const QString sql = QStringLiteral("select count(*) from user_tables where lower(table_name) = :naam");
    Log(sql + QStringLiteral(" (") + TableName + u')');
    const int n = FConnection->GetInteger(sql, {{QStringLiteral("naam"), TableName}}, 0);
    AutoCommit();
    return n == 1;
}

// As in TableExists the name has to come in small letters to be found. The name is checked first
// because it is pasted into the create statement. A new sequence starts at 1.
void TmodDatabase::CreateGeneratorIfDoesNotExist(const QString& Name)
{
    CheckName(QStringLiteral("CreateGeneratorIfDoesNotExist"), Name);
    const QString sql =
        QStringLiteral("select count(*) from all_sequences where lower(sequence_name) = :naam");
    Log(sql + QStringLiteral(" (") + Name + u')');
    const int n = FConnection->GetInteger(sql, {{QStringLiteral("naam"), Name}}, 0);
    AutoCommit();
    if (n == 0)
        ExecuteSQLStatement(
            QStringLiteral(
                "create sequence %1 start with 1 increment by 1 minvalue 0 nocache nocycle noorder")
                .arg(Name));
}

// The connection itself finds out whether the column exists and answers false if so, which ends as
// a log line and not as an error. The type of an existing column is not compared with the one
// asked for.
void TmodDatabase::AddFieldIfDoesNotExist(const QString& TableName, const QString& FieldName,
                                          const QString& FieldType)
{
    Log(QStringLiteral("AddFieldIfDoesNotExist: %1.%2 %3")
            .arg(TableName.toUpper(), FieldName.toUpper(), FieldType));
    bool added = false;
    try {
        added = FConnection->VoegVeldAanTabelToe(FieldName.toUpper(), FieldType, TableName.toUpper());
    } catch (const Exception&) {
        if (!FInTransaction && FConnection->Connected())
            FConnection->RollbackRetaining();
        throw;
    }
    AutoCommit();
    Log(added ? QStringLiteral("Veld toegevoegd.") : QStringLiteral("Veld bestaat al."));
}

void TmodDatabase::AlterFieldType(const QString& TableName, const QString& FieldName,
                                  const QString& FieldType)
{
    // Checked before the backend is looked at, so a wrong name raises on SQLite too, where nothing
    // would be altered.
    CheckName(QStringLiteral("AlterFieldType"), TableName);
    CheckName(QStringLiteral("AlterFieldType"), FieldName);
    if (FConnection->Backend() == dbSQLite) {
        // SQLite keeps any value in any column: a length or type change has nothing to do.
        Log(QStringLiteral("AlterFieldType: SQLite kent geen kolomlengtes; %1.%2 blijft ongewijzigd (%3).")
                .arg(TableName.toUpper(), FieldName.toUpper(), FieldType));
        return;
    }
    // SQLite has already returned, and what remains is written in PostgreSQL's form, with the
    // Oracle type translated to match.
    ExecuteSQLStatement(
        QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3")
            .arg(TableName.toUpper(), FieldName.toUpper(), MapOracleType(FieldType, dbPostgreSQL)));
}

// Does not raise: a failed drop, or a name refused by CheckName, ends in the log. The caller
// cannot see whether the column is gone and has to ask for it when that matters.
void TmodDatabase::DropField(const QString& TableName, const QString& FieldName)
{
    try {
        CheckName(QStringLiteral("DropField"), TableName);
        CheckName(QStringLiteral("DropField"), FieldName);
        ExecuteSQLStatement(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(TableName, FieldName));
    } catch (const Exception& e) {
        Log(QStringLiteral("DropField error, melding wordt alleen gelogd."));
        Log(QStringLiteral("Database zegt : \n") + DatabaseMessage(e));
    }
}

void TmodDatabase::UpdateBlob(const QString& SQLStatement, const QString& BlobParamName,
                              const QString& BlobValue)
{
    // Lets one thread at a time through, from the first log line up to and including the commit.
    // The other methods do not take this lock.
    QMutexLocker lock(&FCriticalSection);
    Log(QStringLiteral("UpdateBlob: Executing : ") + SQLStatement);
    Log(QStringLiteral("BlobParamName : ") + BlobParamName);
    // The content may be personal data: only its length goes into the log.
    Log(QStringLiteral("BlobValue : %1 tekens").arg(BlobValue.size()));
    try {
        FConnection->UpdateBlob(SQLStatement, BlobParamName, BlobValue);
    } catch (const Exception&) {
        if (!FInTransaction && FConnection->Connected())
            FConnection->RollbackRetaining();
        throw;
    }
    AutoCommit();
    Log(QStringLiteral("UpdateBlob: Executed : ") + SQLStatement);
}
