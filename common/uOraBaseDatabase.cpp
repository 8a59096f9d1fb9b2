// The database object over the SQLite and PostgreSQL backends: the pool of read queries,
// the literal-to-parameter rewrite, sequences, transactions that always start the next
// one, and the log lines and error texts every program relies on.
#include "common/uOraBaseDatabase.h"

#include "common/Exception.h"
#include "common/UserInteraction.h"

#include <QMutexLocker>
#include <QRegularExpression>
#include <atomic>

namespace {

// Gate for names that are pasted into SQL text. A table, column or sequence name cannot be bound
// as a parameter, so OpenTable, GetAnyID and AddColumnIfMissing test it here first and raise on a
// refusal.
bool IsPlainName(const QString& name)
{
    return IsSqlName(name);
}

QString BoolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// --- The literal rewrite ---------------------------------------------------------

QString RewriteLiterals(const QString& sql, QStringList& values)
{
    // Cleared before the early return below, because AssignSQL adds a parameter for each entry
    // even when the SQL comes back unchanged.
    values.clear();
    // Most statements are plain ASCII: nothing to do.
    const QChar* p = sql.constData();
    // The last character is left out, since a literal's content is followed by at least its
    // closing quote. The max keeps the end from falling before the start for an empty string.
    const QChar* end = p + std::max<qsizetype>(sql.size() - 1, 0);
    while (p < end && p->unicode() <= 125)
        ++p;
    if (p >= end)
        return sql;
    QString s = sql;
    // From the first to the second-last character: a code above "}" lies in a literal
    // that must travel as a parameter.
    for (int i = 0; i < int(s.size()) - 1; ++i) {
        if (s[i].unicode() <= 125)
            continue;
        // Walk left to the opening quote. Two quotes side by side are an escaped quote inside the
        // literal and are stepped over as a pair, so in 'a''é' the walk passes the middle pair and
        // stops at the first quote.
        int open = i - 1;
        while (open >= 0) {
            if (s[open] == u'\'') {
                if (open > 0 && s[open - 1] == u'\'') {
                    open -= 2;
                    continue;
                }
                break;
            }
            --open;
        }
        const int last = int(s.size()) - 1;
        // The same walk to the right for the closing quote, again stepping over doubled pairs.
        int close = i + 1;
        while (close <= last) {
            if (s[close] == u'\'') {
                if (close < last && s[close + 1] == u'\'') {
                    close += 2;
                    continue;
                }
                break;
            }
            ++close;
        }
        // Without a quote on both sides the character stays in the text. The bounds are tested
        // first because open may be -1 and close may be one past the end.
        if (open < 0 || close > last || s[open] != u'\'' || s[close] != u'\'')
            continue;
        // The content is taken as written, with inner quotes still doubled; AssignSQL undoes that
        // when it makes the parameter.
        values.append(s.mid(open + 1, close - open - 1));
        const QString name = QStringLiteral(":paramnaam%1").arg(values.size());
        s = s.left(open) + name + s.mid(close + 1);
        // Go on after the inserted name, as the text has changed length. For x = 'é' the quotes
        // are at 4 and 6, the 11 characters of :paramnaam1 replace them, and i becomes 14, the
        // last character of the name.
        i = open + int(name.size()) - 1;
    }
    return s;
}

// --- TOraQuery -------------------------------------------------------------------

void TOraQuery::Close()
{
    // Closing twice is harmless: only an active query gives its pool slot back, so a second call
    // cannot free a slot that is no longer its own.
    if (!FActive)
        return;
    Reset();
    FOwner->QueryClosed(*this);
}

// Drops the rows but keeps the SQL text and the serial number. Both end flags are set, so a loop
// that runs until Eof stops at once on a closed query.
void TOraQuery::Reset()
{
    FActive = false;
    FData = TSqlResultData();
    FRecord = QSqlRecord();
    FRecordRow = -1;
    FRow = 0;
    FEof = FBof = true;
}

// Takes over the complete result. Moving through the rows afterwards only reads FData and does not
// go back to the backend.
void TOraQuery::SetResult(TSqlResultData&& data)
{
    FData = std::move(data);
    FRecord = FData.Columns;
    // No row has been copied into FRecord yet; -1 matches no row number, so CurrentRecord fills it
    // on first use.
    FRecordRow = -1;
    FActive = true;
    FRow = 0;
    FBof = true;
    FEof = FData.RowCount == 0;
}

void TOraQuery::First()
{
    FRow = 0;
    FBof = true;
    FEof = FData.RowCount == 0;
}

// On the last row only FEof changes and FRow stays, so Value still reads that row. With two rows
// the first call goes to row 1 and the second sets FEof.
void TOraQuery::Next()
{
    if (FEof)
        return;
    if (FRow + 1 < FData.RowCount) {
        ++FRow;
        FBof = false;
    } else
        FEof = true;
}

void TOraQuery::Prior()
{
    if (FRow > 0) {
        --FRow;
        FEof = false;
    } else
        FBof = true;
}

void TOraQuery::Last()
{
    // The max keeps the row at 0 for an empty result. FEof is set straight away, so a Next after
    // Last does nothing.
    FRow = std::max(0, FData.RowCount - 1);
    FEof = true;
    FBof = FData.RowCount <= 1;
}

QVariant TOraQuery::Value(int index) const
{
    const int cols = FData.Columns.count();
    // A closed query, an empty result or an index out of range gives an invalid QVariant instead
    // of an error.
    if (!FActive || FData.RowCount == 0 || index < 0 || index >= cols)
        return {};
    // Values lie row after row in one list: with 3 columns, column 1 of row 2 is at 2 * 3 + 1 = 7.
    // The product is made in qsizetype so that a large result does not overflow an int.
    return FData.Values[qsizetype(FRow) * cols + index];
}

// An unknown name raises, but a known name on an empty result gives an invalid QVariant through
// Value.
QVariant TOraQuery::FieldByName(const QString& name) const
{
    const int index = FieldIndex(name);
    if (index < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return Value(index);
}

// Fills the one shared record when the row has changed since the last call. The pointer stays the
// same, so a caller that keeps it sees other values after moving and calling again; copy the
// record to keep a row.
const QSqlRecord* TOraQuery::CurrentRecord() const
{
    if (!FActive || FData.RowCount == 0)
        return nullptr;
    if (FRecordRow != FRow) {
        const int cols = FData.Columns.count();
        for (int i = 0; i < cols; ++i)
            FRecord.setValue(i, FData.Values[qsizetype(FRow) * cols + i]);
        FRecordRow = FRow;
    }
    return &FRecord;
}

// --- TQueryHandle ------------------------------------------------------------------

TQueryHandle::TQueryHandle(TQueryHandle&& other) noexcept : FQuery(other.FQuery), FSerial(other.FSerial)
{
    // The source lets go, so that two handles never close the same opening.
    other.FQuery = nullptr;
}

TQueryHandle& TQueryHandle::operator=(TQueryHandle&& other) noexcept
{
    if (this != &other) {
        // The query held so far is closed first, otherwise its slot would stay in use. The self
        // test above matters because Close clears FQuery.
        Close();
        FQuery = other.FQuery;
        FSerial = other.FSerial;
        other.FQuery = nullptr;
    }
    return *this;
}

void TQueryHandle::Close()
{
    // The serial tells one opening of a pooled query from the next. A handle from opening 5 leaves
    // the query alone once it has been reopened as 6, so it cannot close another caller's result.
    if (FQuery && FQuery->FActive && FQuery->FSerial == FSerial)
        FQuery->Close();
    FQuery = nullptr;
}

// --- TOraBaseDatabase ----------------------------------------------------------------

TOraBaseDatabase::TOraBaseDatabase()
{
    // Shared by all database objects and atomic, so each object gets its own connection name, also
    // when they are made in different threads.
    static std::atomic<int> counter{0};
    FLog = &Log();
    FConnectionName = QStringLiteral("jovikdb-%1").arg(++counter);
    qryExecute.reset(new TOraQuery(this, QStringLiteral("qryExecute")));
    std::unique_ptr<TOraQuery>* pool[] = {&qry1, &qry2, &qry3, &qry4, &qry5, &qry6};
    // Keys start at 1 because OpenQuery uses 0 for no free query. The entries only point at the
    // queries; the qry members own them.
    for (int key = 1; key <= 6; ++key) {
        pool[key - 1]->reset(new TOraQuery(this, QStringLiteral("qry%1").arg(key)));
        TQorOraQuery entry;
        entry.FQuery = pool[key - 1]->get();
        FQorQueries.insert(key, entry);
    }
}

TOraBaseDatabase::~TOraBaseDatabase()
{
    for (auto it = FQorQueries.cbegin(); it != FQorQueries.cend(); ++it)
        if (it->FInUse)
            AddLog(ltError,
                   QStringLiteral("Query %1 still in use: %2").arg(it->FQuery->Name(), it->FQuery->SQL()));
    if (FBackend)
        FBackend->Close();
}

// Lets callers skip building a log line for a kind that is switched off; without a log it is
// false.
bool TOraBaseDatabase::LogOn(TLogType type) const
{
    return FLog && FLog->LogTypes().Contains(type);
}

void TOraBaseDatabase::AddLog(TLogType type, const QString& line) const
{
    if (FLog)
        FLog->AddLog(type, line);
}

TConnectParams TOraBaseDatabase::ConnectParams() const
{
    TConnectParams p;
    p.ConnectionName = FConnectionName;
    p.UserName = FUserName;
    p.Password = FPassword;
    p.SslMode = FSslMode;
    p.SslRootCert = FSslRootCert;
    if (FBackendKind == dbSQLite) {
        p.FileName = FDatabaseString;
    } else if (FUseDirect) {
        // host:port:database; the host itself may hold colons (IPv6).
        const int last = int(FDatabaseString.lastIndexOf(u':'));
        // Searching from the right keeps the colons of the host intact: ::1:5432:yol splits at 3
        // and 8 into ::1, 5432 and yol. The test on last matters because lastIndexOf reads a start
        // of -1 as the end of the string. With fewer than two colons the whole text is the host.
        const int middle = last > 0 ? int(FDatabaseString.lastIndexOf(u':', last - 1)) : -1;
        if (middle >= 0) {
            p.Host = FDatabaseString.left(middle);
            p.Port = FDatabaseString.mid(middle + 1, last - middle - 1).toInt();
            p.DatabaseName = FDatabaseString.mid(last + 1);
        } else {
            p.Host = FDatabaseString;
        }
    } else {
        p.Service = FDatabaseString;
    }
    return p;
}

void TOraBaseDatabase::Connect()
{
    // DisConnect takes the same lock again below, as QueryClosed does under OpenQuery, so this
    // mutex has to be recursive.
    QMutexLocker lock(&FCriticalSection);
    if (Connected())
        DisConnect();
    if (FBackendKind == dbSQLite)
        AddLog(ltDebug, FDatabaseName + QStringLiteral(" SQLite Connect: file %1").arg(FDatabaseString));
    else if (FUseDirect)
        AddLog(ltDebug,
               FDatabaseName +
                   QStringLiteral(" Oracle Connect: netdirect on %1 as %2").arg(FDatabaseString, FUserName));
    else
        AddLog(ltDebug, FDatabaseName + QStringLiteral(" Oracle Connect: client %1 on %2 as %3")
                                            .arg(FClientType, FDatabaseString, FUserName));
    // The new backend stays local until it is open and inside a transaction, so a failed attempt
    // never ends up in FBackend.
    auto backend = TSqlBackend::Create(FBackendKind);
    try {
        backend->Open(ConnectParams());
        backend->StartTransaction();
    } catch (const Exception& e) {
        backend->Close();
        const QString where =
            FDatabaseString.isEmpty() ? QStringLiteral("(geen database opgegeven)") : FDatabaseString;
        throw EDatabaseError(QStringLiteral("%1: geen verbinding met de database %2: %3")
                                 .arg(FDatabaseName, where, e.Message()),
                             e);
    }
    FBackend = std::move(backend);
}

void TOraBaseDatabase::DisConnect()
{
    QMutexLocker lock(&FCriticalSection);
    TOraQuery* all[] = {qryExecute.get(), qry1.get(), qry2.get(), qry3.get(),
                        qry4.get(),       qry5.get(), qry6.get()};
    for (TOraQuery* q : all) {
        if (!q->Active())
            continue;
        const QString text =
            QStringLiteral("Query %1 is still open: ").arg(q->Name()) + u'"' + q->SQL() + u'"';
        AddLog(ltError, text);
        if (FGUIMode)
            UserInteraction().ShowWarning(text);
        // Gives the pool slot back through QueryClosed, so that all six queries can be used after
        // a reconnect.
        q->Close();
    }
    if (FBackend) {
        // What was not committed is not kept.
        FBackend->Close();
        FBackend.reset();
    }
}

bool TOraBaseDatabase::Connected() const
{
    return FBackend && FBackend->IsOpen();
}

void TOraBaseDatabase::SetConnected(bool value)
{
    // Setting true on an open connection does nothing, whereas calling Connect directly would drop
    // the connection and its uncommitted changes.
    if (value == Connected())
        return;
    if (value)
        Connect();
    else
        DisConnect();
}

void TOraBaseDatabase::RequireConnection() const
{
    if (!Connected())
        throw EDatabaseError(QStringLiteral("Er is geen verbinding met de database."));
}

// The caller's parameters come first, then one for each literal that RewriteLiterals took out.
// Names are stored without the colon that the SQL text has: :paramnaam1 is bound as paramnaam1.
void TOraBaseDatabase::AssignSQL(TOraQuery& query, const QString& sql, const TSqlParams& params)
{
    QStringList values;
    query.FSQL = RewriteLiterals(sql, values);
    query.FParams = params;
    for (int i = 0; i < values.size(); ++i)
        query.FParams.append({QStringLiteral("paramnaam%1").arg(i + 1), UndoubleQuotes(values[i])});
}

TQueryHandle TOraBaseDatabase::OpenQuery(const QString& AQuery, TLogType ALogType)
{
    return OpenQuery(AQuery, TSqlParams(), ALogType);
}

// Borrows the first free query of the pool, runs the SQL and returns a handle that knows this
// opening by its serial. The slot stays taken until the query is closed, so at most six results
// can be open at once and a seventh call raises with the list of open ones.
TQueryHandle TOraBaseDatabase::OpenQuery(const QString& AQuery, const TSqlParams& AParams, TLogType ALogType)
{
    QMutexLocker lock(&FCriticalSection);
    int key = 0;
    for (auto it = FQorQueries.cbegin(); it != FQorQueries.cend(); ++it)
        if (!it->FInUse) {
            key = it.key();
            break;
        }
    if (key == 0) {
        QString busy;
        for (auto it = FQorQueries.cbegin(); it != FQorQueries.cend(); ++it) {
            const TOraQuery* q = it->FQuery;
            busy += u'\n' + (q->Active() ? q->Name() + QStringLiteral(": ") + q->SQL()
                                         : q->Name() + QStringLiteral(" still marked as in use"));
        }
        AddLog(ltError, FDatabaseName + QStringLiteral(": alle queries in gebruik: ") + busy);
        const QString message =
            FDatabaseName + QStringLiteral(": maximum open queries bereikt") + u'\n' + busy;
        AddLog(ltError, message);
        throw EDatabaseError(message);
    }
    TQorOraQuery& entry = FQorQueries[key];
    TOraQuery& query = *entry.FQuery;
    entry.FInUse = true;
    // Kept so that the closed line in QueryClosed is logged under the same kind as the opened
    // line.
    entry.FLogType = ALogType;
    AssignSQL(query, AQuery, AParams);
    if (LogOn(ALogType))
        AddLog(ALogType, QStringLiteral("%1.%2: %3").arg(FDatabaseName, query.Name(), query.SQL()));
    TSqlResultData data;
    try {
        RequireConnection();
        FBackend->Execute(query.FSQL, query.FParams, &data);
    } catch (const Exception& e) {
        // The query never became active, so its own Close would return at once and the slot would
        // stay taken; hence the direct call of QueryClosed.
        query.Reset();
        QueryClosed(query);
        // Comes before the error is raised, so that the caller that catches it can go on working
        // in a transaction.
        KeepTransaction();
        const QString message = QStringLiteral("%1.OpenQuery error: %2").arg(FDatabaseName, e.Message());
        AddLog(ltError, message);
        throw EDatabaseError(message, e);
    }
    query.SetResult(std::move(data));
    // Raised on each successful opening, which makes older handles to this query powerless.
    ++query.FSerial;
    if (LogOn(ALogType))
        AddLog(ALogType, QStringLiteral("%1.%2 opened").arg(FDatabaseName, query.Name()));
    return TQueryHandle(&query, query.FSerial);
}

void TOraBaseDatabase::QueryClosed(TOraQuery& query)
{
    // Handles close without holding the lock, so it is taken here. A query outside the pool, such
    // as qryExecute, matches no entry and nothing happens.
    QMutexLocker lock(&FCriticalSection);
    for (auto it = FQorQueries.begin(); it != FQorQueries.end(); ++it) {
        if (it->FQuery != &query)
            continue;
        if (LogOn(it->FLogType))
            AddLog(it->FLogType, QStringLiteral("%1.%2 closed").arg(FDatabaseName, query.Name()));
        it->FInUse = false;
        it->FLogType = ltDebug;
    }
}

// The arguments become part of the SQL text and are not bound; after that OpenQuery treats the
// text like any other.
TQueryHandle TOraBaseDatabase::OpenQueryFmt(const QString& AQuery, const std::vector<TVarRec>& Args,
                                            TLogType ALogType)
{
    return OpenQuery(FormatV(AQuery, Args, FormatSettings()), ALogType);
}

TQueryHandle TOraBaseDatabase::OpenTable(const QString& TableName)
{
    AddLog(ltDebug, FDatabaseName + QStringLiteral(".OpenTable: ") + TableName);
    if (!IsPlainName(TableName))
        throw EDatabaseError(
            QStringLiteral("%1.OpenTable: ongeldige tabelnaam %2").arg(FDatabaseName, TableName));
    return OpenQuery(QStringLiteral("SELECT * FROM %1").arg(TableName));
}

int TOraBaseDatabase::CountRecord(const QString& SQLStatement, TLogType ALogType)
{
    TQueryHandle q = OpenQuery(SQLStatement, ALogType);
    if (q->FieldCount() == 0 || q->IsEmpty() || q->Value(0).isNull())
        return 0;
    // Read before Close, which throws the rows away; afterwards Value would give an invalid
    // QVariant and the count would be 0.
    const int count = q->Value(0).toInt();
    q.Close();
    AddLog(ALogType, QStringLiteral("Count: %1").arg(count));
    return count;
}

int TOraBaseDatabase::CountRecordFmt(const QString& SQLStatement, const std::vector<TVarRec>& Args)
{
    return CountRecord(FormatV(SQLStatement, Args, FormatSettings()), ltDebug);
}

int TOraBaseDatabase::GetInteger(const QString& AQuery, int ADefault, TLogType ALogType)
{
    return GetInteger(AQuery, TSqlParams(), ADefault, ALogType);
}

int TOraBaseDatabase::GetInteger(const QString& AQuery, const TSqlParams& AParams, int ADefault,
                                 TLogType ALogType)
{
    TQueryHandle q = OpenQuery(AQuery, AParams, ALogType);
    // The default stands for no columns, no rows or a NULL. A text that is not a number does not
    // give the default but 0, from toInt.
    if (q->FieldCount() == 0 || q->IsEmpty() || q->Value(0).isNull())
        return ADefault;
    return q->Value(0).toInt();
}

int TOraBaseDatabase::GetIntegerFmt(const QString& AQuery, const std::vector<TVarRec>& Args, int ADefault)
{
    return GetInteger(FormatV(AQuery, Args, FormatSettings()), ADefault, ltDebug);
}

QString TOraBaseDatabase::GetText(const QString& AQuery)
{
    return GetText(AQuery, TSqlParams());
}

QString TOraBaseDatabase::GetText(const QString& AQuery, const TSqlParams& AParams)
{
    TQueryHandle q = OpenQuery(AQuery, AParams, ltDebug);
    // No row and a NULL both come back as an empty text, so a caller cannot tell them apart.
    if (q->FieldCount() == 0 || q->IsEmpty())
        return QString();
    return q->Value(0).toString();
}

QString TOraBaseDatabase::GetTextFmt(const QString& AQuery, const std::vector<TVarRec>& Args)
{
    return GetText(FormatV(AQuery, Args, FormatSettings()));
}

void TOraBaseDatabase::GetIntegerList(const QString& AQuery, TIntegerList& AIntList, int Default,
                                      bool OmitNull, bool DoAdd)
{
    // Happens before the query runs, so without DoAdd a failing query leaves the list empty.
    if (!DoAdd)
        AIntList.Clear();
    TQueryHandle q = OpenQuery(AQuery);
    for (; !q->Eof(); q->Next()) {
        const QVariant v = q->Value(0);
        if (v.isNull() && OmitNull)
            continue;
        const int n = v.isNull() ? Default : v.toInt();
        // Each number is kept once, also against what the list already held. Rows 3, NULL, 3 with
        // default 0 and OmitNull off add 3 and 0.
        if (AIntList.IndexOf(n) < 0)
            AIntList.Add(n);
    }
}

void TOraBaseDatabase::GetIntegerListFmt(const QString& AQuery, const std::vector<TVarRec>& Args,
                                         TIntegerList& AIntList, int Default, bool OmitNull, bool DoAdd)
{
    GetIntegerList(FormatV(AQuery, Args, FormatSettings()), AIntList, Default, OmitNull, DoAdd);
}

int TOraBaseDatabase::GetAnyID(const QString& GeneratorName)
{
    AddLog(ltDebug, QStringLiteral("%1.GetAnyID('%2');").arg(FDatabaseName, GeneratorName));
    if (!IsPlainName(GeneratorName))
        throw EDatabaseError(
            QStringLiteral("%1.GetAnyID: ongeldige naam %2").arg(FDatabaseName, GeneratorName));
    // Marks that no number came back, so a sequence that really delivers -1 is reported as an
    // error too.
    int id = -1;
    {
        // The handle lives only in this inner block, so it is gone before the result is tested and
        // logged.
        TQueryHandle q =
            OpenQuery(QStringLiteral("SELECT %1.NextVal from Dual").arg(GeneratorName.toUpper()));
        if (q->FieldCount() > 0 && !q->IsEmpty() && !q->Value(0).isNull())
            id = q->Value(0).toInt();
    }
    if (id == -1)
        throw EDatabaseError(QStringLiteral("autoinc query werkt niet..."));
    AddLog(ltDebug, QStringLiteral("%1.GetAnyID('%2'): %3;").arg(FDatabaseName, GeneratorName).arg(id));
    return id;
}

void TOraBaseDatabase::ExecuteSQLStatement(const QString& SQLStatement)
{
    ExecuteSQLStatement(SQLStatement, TSqlParams());
}

void TOraBaseDatabase::ExecuteSQLStatement(const QString& SQLStatement, const TSqlParams& AParams)
{
    const bool debug = LogOn(ltDebug);
    if (debug)
        AddLog(ltDebug, QStringLiteral("%1.ExecuteSQLStatement('%2');").arg(FDatabaseName, SQLStatement));
    {
        QMutexLocker lock(&FCriticalSection);
        AssignSQL(*qryExecute, SQLStatement, AParams);
        try {
            RequireConnection();
            // Set before the statement runs, so that Refresh will not roll back its work. If a
            // failure ended the transaction, KeepTransaction starts a new one and that clears the
            // flag again.
            FPendingChanges = true;
            // No result is asked for, so rows a statement returns are not handed on; the number of
            // affected rows is fetched separately below.
            FBackend->Execute(qryExecute->FSQL, qryExecute->FParams, nullptr);
        } catch (const Exception& e) {
            KeepTransaction();
            const QString message =
                QStringLiteral("%1.ExecuteSQLStatement error: %2").arg(FDatabaseName, e.Message());
            AddLog(ltDebug, message);
            throw EDatabaseError(message, e);
        }
        FRowsAffected = FBackend->LastRowsAffected();
        if (debug)
            AddLog(ltDebug, FDatabaseName + QStringLiteral(".qryExecute executed."));
    }
    if (debug)
        AddLog(ltDebug, QStringLiteral("Executed: ") + SQLStatement);
}

void TOraBaseDatabase::ExecuteSQLStatementFmt(const QString& SQLStatement, const std::vector<TVarRec>& Args)
{
    ExecuteSQLStatement(FormatV(SQLStatement, Args, FormatSettings()));
}

void TOraBaseDatabase::UpdateBlob(const QString& SQLStatement, const QString& BlobParamName,
                                  const QString& BlobValue)
{
    QMutexLocker lock(&FCriticalSection);
    AddLog(ltDebug, FDatabaseName + QStringLiteral(".UpdateBlob: Executing : ") + SQLStatement);
    AddLog(ltDebug, QStringLiteral("BlobParamName : ") + BlobParamName);
    // The content may be personal data: only its length goes into the log.
    AddLog(ltDebug, QStringLiteral("BlobValue : %1 tekens").arg(BlobValue.size()));
    RequireConnection();
    QString name = BlobParamName;
    // The name may be given with or without its colon; parameters are bound without it.
    if (name.startsWith(u':'))
        name.remove(0, 1);
    // Bypasses AssignSQL: literals stay in the statement as written and the blob is its only
    // parameter, bound as UTF-8 bytes.
    qryExecute->FSQL = SQLStatement;
    qryExecute->FParams = {{name, BlobValue.toUtf8()}};
    TSqlResultData data;
    FPendingChanges = true;
    FBackend->Execute(qryExecute->FSQL, qryExecute->FParams, &data);
    FRowsAffected = data.RowsAffected;
    AddLog(ltDebug, QStringLiteral("UpdateBlob: Executed : ") + SQLStatement);
}

// Needs a backend, so callers check the connection first. The flag is cleared only once the new
// transaction has started.
void TOraBaseDatabase::StartTransaction()
{
    FBackend->StartTransaction();
    FPendingChanges = false;
}

void TOraBaseDatabase::KeepTransaction()
{
    // A failure the database answered by ending the transaction: the program goes on in a new one.
    try {
        // A transaction that survived the error is left alone with its changes. An error in here
        // is swallowed, so that the caller gets the original one.
        if (Connected() && !FBackend->InTransaction())
            StartTransaction();
    } catch (const Exception&) {
    }
}

void TOraBaseDatabase::CommitRetaining()
{
    {
        QMutexLocker lock(&FCriticalSection);
        RequireConnection();
        try {
            FBackend->Commit();
        } catch (...) {
            // The program must go on inside a transaction.
            if (!FBackend->InTransaction())
                StartTransaction();
            throw;
        }
        StartTransaction();
    }
    AddLog(ltDebug, FDatabaseName + QStringLiteral(".CommitRetaining;"));
}

void TOraBaseDatabase::RollbackRetaining()
{
    AddLog(ltDebug, FDatabaseName + QStringLiteral(".RollbackRetaining;"));
    QMutexLocker lock(&FCriticalSection);
    RequireConnection();
    // An earlier failure may already have ended the transaction; then there is nothing to roll
    // back and only a new one is needed.
    if (FBackend->InTransaction())
        FBackend->Rollback();
    StartTransaction();
}

void TOraBaseDatabase::Rollback()
{
    AddLog(ltDebug, FDatabaseName + QStringLiteral(".Rollback;"));
    RollbackRetaining();
}

void TOraBaseDatabase::Refresh()
{
    AddLog(ltDebug, FDatabaseName + QStringLiteral(".Refresh;"));
    QMutexLocker lock(&FCriticalSection);
    RequireConnection();
    // A refresh reads: a transaction holding the caller's changes goes on as it is, else a
    // fresh one sees what other workstations committed meanwhile.
    if (FBackend->InTransaction() && FPendingChanges) {
        AddLog(ltDebug, FDatabaseName + QStringLiteral(".Refresh: changes pending, transaction kept;"));
        return;
    }
    // Nothing was executed through this object since the transaction began, so ending it loses no
    // changes. After an ExecuteSQLStatement or UpdateBlob this point is reached only once a commit
    // or rollback has cleared the flag.
    if (FBackend->InTransaction())
        FBackend->Rollback();
    StartTransaction();
}

void TOraBaseDatabase::SavePoint(const QString& ASavePoint)
{
    QMutexLocker lock(&FCriticalSection);
    RequireConnection();
    // A savepoint belongs to the running transaction, so CommitRetaining and RollbackRetaining
    // both end it.
    FBackend->SetSavepoint(ASavePoint);
}

bool TOraBaseDatabase::VoegVeldAanTabelToe(const QString& Veld, const QString& Datatype, const QString& Tabel)
{
    // The type arrives in Oracle terms and is mapped for the current backend; AddColumnIfMissing
    // expects one that is already in the backend's form.
    return AddColumnIfMissing(Tabel, Veld, MapOracleType(Datatype, FBackendKind));
}

bool TOraBaseDatabase::AddColumnIfMissing(const QString& Tabel, const QString& Veld,
                                          const QString& ColumnType)
{
    if (!IsPlainName(Veld) || !IsPlainName(Tabel))
        throw EDatabaseError(
            QStringLiteral("%1.VoegVeldAanTabelToe: ongeldige naam %2.%3").arg(FDatabaseName, Tabel, Veld));
    // Both sides are lowered, so a column that differs only in case counts as present. Here the
    // names are values and can be bound, unlike in the ALTER below.
    const int n = GetInteger(QStringLiteral("SELECT count(*) FROM all_tab_columns WHERE lower(table_name) = "
                                            "lower(:tabel) AND lower(column_name) = lower(:veld)"),
                             {{QStringLiteral("tabel"), Tabel}, {QStringLiteral("veld"), Veld}}, 0);
    if (n != 0)
        return false;
    // Runs as an ordinary statement and is not committed here, so it counts as a pending change of
    // the caller's transaction.
    ExecuteSQLStatement(QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(Tabel, Veld, ColumnType));
    return true;
}

QString TOraBaseDatabase::ToString() const
{
    QStringList lines;
    lines << QStringLiteral("%1:").arg(FDatabaseName);
    lines << QStringLiteral("DatabaseType:   Oracle");
    lines << QStringLiteral("UserName:       %1").arg(FUserName);
    // A fixed row of stars, so that neither the password nor its length shows in the text.
    lines << QStringLiteral("Password:       ********");
    lines << QStringLiteral("DatabaseString: %1").arg(FDatabaseString);
    lines << QStringLiteral("ClientType:     %1").arg(FClientType);
    lines << QStringLiteral("UseDirect:      %1").arg(BoolText(FUseDirect));
    lines << QStringLiteral("CharSet:        %1").arg(FCharset);
    lines << QStringLiteral("UseUnicode:     %1").arg(BoolText(FUseUnicode));
    lines << QStringLiteral("Connected:      %1").arg(BoolText(Connected()));
    return lines.join(u'\n') + u'\n';
}

TYolDatabase& YolDatabase()
{
    // Made on the first call, once even when several threads call together, and destroyed at
    // program end.
    static TYolDatabase db;
    return db;
}
