// The update engine's database layer: a connection of its own to the database that
// jovik_ora.ini names, signed in with the management account, with update scripts run one
// line at a time and schema operations that are safe to run twice. Outside an explicit
// transaction every statement commits at once. Every line it logs goes to OnLog.
#pragma once

#include "common/QorIntlist.h"
#include "common/uOraBaseDatabase.h"

#include <QMutex>
#include <QObject>
#include <functional>
#include <memory>

class TmodYolIniFile;

// The log event of the update engine's modules: the number says which progress line the
// text goes to (0 clears and starts, 1 and 2 replace, a negative number only logs).
using TNotifyTextEventExt = std::function<void(TObject* Sender, const QString& AText, int ANumber)>;

// The connection properties of the loaded connection file, signing in with the management
// account (beh_username, beh_password) when one is given, else with the standard account.
void SetManagementConnection(TmodYolIniFile& AIni, TOraBaseDatabase& ADatabase);

// One ";" at the end of a script line, outside quoted text, removed (blanks after it too).
QString RemoveStatementEnd(const QString& ALine);

class TmodDatabase : public QObject, public TObject {
public:
    explicit TmodDatabase(QObject* AOwner = nullptr);
    ~TmodDatabase() override;

    // The connection file; empty (the default) means jovik_ora.ini beside the program,
    // and without that file the embedded database, as every program reads it.
    const QString& IniFileName() const { return FIniFileName; }
    void SetIniFileName(const QString& Value) { FIniFileName = Value; }

    // Reads the connection file and connects. A missing named file raises its error; a
    // failed connect shows its message and returns with Active false.
    void Open();
    void Close();
    bool Active() const;
    void SetActive(bool Value);
    TDatabaseType DatabaseType() const { return dtOracle; }

    void StartTransaction();
    void Commit();
    void Rollback();
    // An explicit transaction is open.
    bool InTransaction() const { return FInTransaction; }

    // One line of an update script; false when the database refused it (after showing why).
    bool ExecuteSQLLine(const QString& SQLLine);
    void ExecuteSQLStatement(const QString& SQL);
    void ExecuteSQLStatementFmt(const QString& SQL, const std::vector<TVarRec>& Args);
    // With bound values (:name): what comes from the database or a package travels as a value.
    void ExecuteSQLStatement(const QString& SQL, const TSqlParams& AParams);

    // One of the four read datasets; closing the handle frees it.
    TQueryHandle OpenQuery(const QString& SQL);
    TQueryHandle OpenQueryFmt(const QString& SQL, const std::vector<TVarRec>& Args);
    int CountRecord(const QString& SQLStatement);
    int GetInteger(const QString& AQuery);
    int GetIntegerFmt(const QString& AQuery, const std::vector<TVarRec>& Args);
    QString GetText(const QString& AQuery);
    QString GetTextFmt(const QString& AQuery, const std::vector<TVarRec>& Args);
    TQueryHandle OpenQuery(const QString& SQL, const TSqlParams& AParams);
    int GetInteger(const QString& AQuery, const TSqlParams& AParams);
    QString GetText(const QString& AQuery, const TSqlParams& AParams);
    void GetIntegerList(const QString& AQuery, TIntegerList& AIntList, bool DoAdd, bool OmitNull,
                        int Default);
    void GetIntegerListFmt(const QString& AQuery, const std::vector<TVarRec>& Args, TIntegerList& AIntList,
                           bool DoAdd, bool OmitNull, int Default);
    int GetAnyID(const QString& SequenceName);

    bool TableExists(const QString& TableName);
    void CreateGeneratorIfDoesNotExist(const QString& Name);
    void AddFieldIfDoesNotExist(const QString& TableName, const QString& FieldName, const QString& FieldType);
    void AlterFieldType(const QString& TableName, const QString& FieldName, const QString& FieldType);
    void DropField(const QString& TableName, const QString& FieldName);
    void UpdateBlob(const QString& SQLStatement, const QString& BlobParamName, const QString& BlobValue);

    // The package being installed.
    const QString& IniOldVersion() const { return FIniOldVersion; }
    void SetIniOldVersion(const QString& Value) { FIniOldVersion = Value; }
    const QString& IniNewVersion() const { return FIniNewVersion; }
    void SetIniNewVersion(const QString& Value) { FIniNewVersion = Value; }
    const QString& PreScript() const { return FPreScript; }
    void SetPreScript(const QString& Value) { FPreScript = Value; }
    const QString& SpecialIni() const { return FSpecialIni; }
    void SetSpecialIni(const QString& Value) { FSpecialIni = Value; }

    const TNotifyTextEventExt& OnLog() const { return FOnLog; }
    void SetOnLog(TNotifyTextEventExt Value) { FOnLog = std::move(Value); }
    int OnLogDefaultNr() const { return FOnLogDefaultNr; }
    void SetOnLogDefaultNr(int Value) { FOnLogDefaultNr = Value; }

    // The connection itself, for the shared routines that take a database object; they run
    // in the module's transaction.
    TOraBaseDatabase& Connection() { return *FConnection; }

    // What the connection file gave (after Open).
    TDbBackend Backend() const { return FConnection->Backend(); }
    const QString& DatabaseString() const { return FDatabase; }
    bool UseNet() const { return FUseNet; }
    const QString& ClientType() const { return FClientType; }
    const QString& UserName() const { return FUserName; }
    const QString& Charset() const { return FCharset; }
    bool UseUnicode() const { return FUseUnicode; }

private:
    void ReadConnectionSettings();
    void Log(const QString& AText) const;
    void AutoCommit();
    void RequirePoolSlot() const;
    static QString DatabaseMessage(const Exception& E);

    std::unique_ptr<TYolDatabase> FConnection;
    QString FIniFileName;
    QString FDatabase;
    bool FUseNet = false;
    QString FClientType;
    QString FUserName;
    QString FCharset;
    bool FUseUnicode = false;
    QString FIniOldVersion, FIniNewVersion, FPreScript, FSpecialIni;
    TNotifyTextEventExt FOnLog;
    int FOnLogDefaultNr = 1;
    bool FInTransaction = false;
    QMutex FCriticalSection;
};

// The program's instance; nullptr before one is made.
TmodDatabase* modDatabase();
