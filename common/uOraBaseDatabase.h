// The database object: the one door of every program to its database. One connection,
// one statement query for everything that changes data and a pool of six read queries,
// all under one lock; every statement is logged. SQLite or PostgreSQL stand behind it.
#pragma once

#include "common/QorIntlist.h"
#include "common/SysUtils.h"
#include "common/uSqlBackend.h"

#include "common/qordblib.h"
#include "common/uLog.h"

#include <QMap>
#include <QRecursiveMutex>
#include <QSqlRecord>
#include <memory>
#include <vector>

class TOraBaseDatabase;

// One of the seven queries of the database object (qryExecute, qry1 ... qry6). A read
// query holds its whole result in memory, so its record count is known once it is open.
class TOraQuery {
public:
    const QString& Name() const { return FName; }
    // The statement as it was given to the database (after the literal rewrite).
    const QString& SQL() const { return FSQL; }
    const TSqlParams& Params() const { return FParams; }
    bool Active() const { return FActive; }
    // Closing frees the query's pool slot.
    void Close();

    int RecordCount() const { return FData.RowCount; }
    bool IsEmpty() const { return FData.RowCount == 0; }
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    // 1-based number of the current row; 0 when there is none.
    int RecNo() const { return FData.RowCount == 0 ? 0 : FRow + 1; }
    void First();
    void Next();
    void Prior();
    void Last();

    int FieldCount() const { return FData.Columns.count(); }
    QString FieldName(int index) const { return FData.Columns.fieldName(index); }
    // The result's columns with their kinds, also when it has no rows.
    const QSqlRecord& Columns() const { return FData.Columns; }
    // -1 when the result has no such column (names compare without regard to case).
    int FieldIndex(const QString& name) const { return FData.Columns.indexOf(name); }
    // The value of the current row; NULL when there is no current row.
    QVariant Value(int index) const;
    // Raises EDatabaseError "Field 'X' not found" for a missing column.
    QVariant FieldByName(const QString& name) const;
    // The current row for the field readers; nullptr when the result is empty or closed.
    const QSqlRecord* CurrentRecord() const;
    int RowsAffected() const { return FData.RowsAffected; }

private:
    friend class TOraBaseDatabase;
    friend class TQueryHandle;
    TOraQuery(TOraBaseDatabase* owner, const QString& name) : FOwner(owner), FName(name) {}
    void SetResult(TSqlResultData&& data);
    void Reset();

    TOraBaseDatabase* FOwner;
    QString FName;
    QString FSQL;
    TSqlParams FParams;
    TSqlResultData FData;
    bool FActive = false;
    bool FEof = true;
    bool FBof = true;
    int FRow = 0;
    quint64 FSerial = 0; // counts the opens, so an old handle cannot close a later result
    mutable QSqlRecord FRecord;
    mutable int FRecordRow = -1;
};

// What OpenQuery hands out: the open pool query, closed (and its slot freed) by Close or
// when the handle goes out of scope. Move-only.
class TQueryHandle {
public:
    TQueryHandle() = default;
    TQueryHandle(TQueryHandle&& other) noexcept;
    TQueryHandle& operator=(TQueryHandle&& other) noexcept;
    TQueryHandle(const TQueryHandle&) = delete;
    TQueryHandle& operator=(const TQueryHandle&) = delete;
    ~TQueryHandle() { Close(); }

    TOraQuery* operator->() const { return FQuery; }
    TOraQuery& operator*() const { return *FQuery; }
    TOraQuery* get() const { return FQuery; }
    explicit operator bool() const { return FQuery != nullptr; }
    // Closes the query when it still holds this handle's result.
    void Close();

private:
    friend class TOraBaseDatabase;
    TQueryHandle(TOraQuery* query, quint64 serial) : FQuery(query), FSerial(serial) {}
    TOraQuery* FQuery = nullptr;
    quint64 FSerial = 0;
};

// Pool entry of a read query.
class TQorOraQuery {
public:
    TOraQuery* FQuery = nullptr;
    bool FInUse = false;
    TLogType FLogType = ltDebug;
};

class TOraBaseDatabase {
public:
    TOraBaseDatabase();
    virtual ~TOraBaseDatabase();
    TOraBaseDatabase(const TOraBaseDatabase&) = delete;
    TOraBaseDatabase& operator=(const TOraBaseDatabase&) = delete;

    // --- Connection -------------------------------------------------------
    // Which backend the connection properties name: a database file (SQLite) or a
    // PostgreSQL server (DatabaseString host:port:database when UseDirect, else a service name).
    TDbBackend Backend() const { return FBackendKind; }
    void SetBackend(TDbBackend value) { FBackendKind = value; }
    void Connect();
    void DisConnect();
    bool Connected() const;
    void SetConnected(bool value);

    const QString& CharSet() const { return FCharset; }
    void SetCharSet(const QString& v) { FCharset = v; }
    const QString& ClientType() const { return FClientType; }
    void SetClientType(const QString& v) { FClientType = v; }
    const QString& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString& v) { FDatabaseName = v; }
    const QString& DatabaseString() const { return FDatabaseString; }
    void SetDatabaseString(const QString& v) { FDatabaseString = v; }
    TDatabaseType DatabaseType() const { return dtOracle; }
    bool GUIMode() const { return FGUIMode; }
    void SetGUIMode(bool v) { FGUIMode = v; }
    TLog* LogTo() const { return FLog; }
    void SetLogTo(TLog* log) { FLog = log; }
    const QString& Password() const { return FPassword; }
    void SetPassword(const QString& v) { FPassword = v; }
    // PostgreSQL's sslmode (default "prefer") and the CA file that verify-full checks against.
    const QString& SslMode() const { return FSslMode; }
    void SetSslMode(const QString& v) { FSslMode = v.isEmpty() ? QStringLiteral("prefer") : v; }
    const QString& SslRootCert() const { return FSslRootCert; }
    void SetSslRootCert(const QString& v) { FSslRootCert = v; }
    bool UseDirect() const { return FUseDirect; }
    void SetUseDirect(bool v) { FUseDirect = v; }
    bool UseUnicode() const { return FUseUnicode; }
    void SetUseUnicode(bool v) { FUseUnicode = v; }
    const QString& UserName() const { return FUserName; }
    void SetUserName(const QString& v) { FUserName = v; }
    bool UseInterbase6() const { return FDummy; }
    void SetUseInterbase6(bool v) { FDummy = v; }

    // --- Reading ------------------------------------------------------------
    TQueryHandle OpenQuery(const QString& AQuery, TLogType ALogType = ltDebug);
    // The same with bind values (":name" in the text) for values typed by users.
    TQueryHandle OpenQuery(const QString& AQuery, const TSqlParams& AParams, TLogType ALogType = ltDebug);
    TQueryHandle OpenQueryFmt(const QString& AQuery, const std::vector<TVarRec>& Args,
                              TLogType ALogType = ltDebug);
    TQueryHandle OpenTable(const QString& TableName);

    int CountRecord(const QString& SQLStatement, TLogType ALogType = ltDebug);
    int CountRecordFmt(const QString& SQLStatement, const std::vector<TVarRec>& Args);
    int GetInteger(const QString& AQuery, int ADefault, TLogType ALogType = ltDebug);
    int GetInteger(const QString& AQuery, const TSqlParams& AParams, int ADefault,
                   TLogType ALogType = ltDebug);
    int GetIntegerFmt(const QString& AQuery, const std::vector<TVarRec>& Args, int ADefault);
    QString GetText(const QString& AQuery);
    QString GetText(const QString& AQuery, const TSqlParams& AParams);
    QString GetTextFmt(const QString& AQuery, const std::vector<TVarRec>& Args);
    void GetIntegerList(const QString& AQuery, TIntegerList& AIntList, int Default, bool OmitNull,
                        bool DoAdd);
    void GetIntegerListFmt(const QString& AQuery, const std::vector<TVarRec>& Args, TIntegerList& AIntList,
                           int Default, bool OmitNull, bool DoAdd);
    int GetAnyID(const QString& GeneratorName);

    // --- Changing and transactions ----------------------------------------
    void ExecuteSQLStatement(const QString& SQLStatement);
    void ExecuteSQLStatement(const QString& SQLStatement, const TSqlParams& AParams);
    void ExecuteSQLStatementFmt(const QString& SQLStatement, const std::vector<TVarRec>& Args);
    void UpdateBlob(const QString& SQLStatement, const QString& BlobParamName, const QString& BlobValue);
    void CommitRetaining();
    void RollbackRetaining();
    void Rollback();
    void Refresh();
    void SavePoint(const QString& ASavePoint);
    // Adds the column (a type of the original server, mapped for the backend) when the table
    // lacks it; true when it was added.
    bool VoegVeldAanTabelToe(const QString& Veld, const QString& Datatype, const QString& Tabel);
    // The same with a type already in the backend's own words (the schema's column types).
    bool AddColumnIfMissing(const QString& Tabel, const QString& Veld, const QString& ColumnType);
    QString ToString() const;

    // The pool entries 1 to 6 (for the checks of callers and tests).
    const TQorOraQuery& PoolEntry(int key) const { return *FQorQueries.constFind(key); }
    // Rows changed by the last ExecuteSQLStatement; -1 when unknown.
    int RowsAffected() const { return FRowsAffected; }
    // True once a statement ran in the current transaction (Commit and Rollback clear it).
    bool HasPendingChanges() const { return FPendingChanges; }

private:
    friend class TOraQuery;
    void AddLog(TLogType type, const QString& line) const;
    bool LogOn(TLogType type) const;
    // The literal-to-parameter rewrite: literals holding characters above "}" travel as
    // :paramnaamN text parameters.
    static void AssignSQL(TOraQuery& query, const QString& sql, const TSqlParams& params);
    void QueryClosed(TOraQuery& query);
    void StartTransaction();
    void KeepTransaction();
    void RequireConnection() const;
    TConnectParams ConnectParams() const;

    std::unique_ptr<TSqlBackend> FBackend;
    TDbBackend FBackendKind = dbSQLite;
    QString FConnectionName;
    std::unique_ptr<TOraQuery> qryExecute;
    std::unique_ptr<TOraQuery> qry1, qry2, qry3, qry4, qry5, qry6;
    QString FCharset;
    QString FClientType;
    mutable QRecursiveMutex FCriticalSection;
    QString FDatabaseName;
    QString FDatabaseString;
    bool FDummy = false;
    bool FGUIMode = false;
    TLog* FLog = nullptr;
    QString FPassword;
    QString FSslMode = QStringLiteral("prefer");
    QString FSslRootCert;
    QMap<int, TQorOraQuery> FQorQueries;
    bool FUseDirect = false;
    bool FUseUnicode = false;
    QString FUserName;
    int FRowsAffected = -1;
    // A statement ran since the transaction began: Refresh leaves such a transaction alone.
    bool FPendingChanges = false;
};

// Adds nothing: the class of every program's global database object.
class TYolDatabase : public TOraBaseDatabase {};

// The program's global database object, made on first use (after the global log).
TYolDatabase& YolDatabase();

// The literal rewrite on its own: the statement as it runs and the values of :paramnaam1 ...
QString RewriteLiterals(const QString& sql, QStringList& values);
