// TmodDataParent: creation, the operations that concern the whole login (version check,
// temporary id tables, process locks, rights, product-type condition, log dumps) and the
// users and person-registry code tables.
#include "domain/dmDataParent.h"

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"

#include <QRegularExpression>
#include <QSqlField>
#include <cstdint>

// Answers small domain questions by running SQL on one database object and handing back plain
// values. Db() picks that database at each call, and the methods share it together with the
// current user number and the lock setting. Locking centres on one row of proces: ProcessIsLocked
// judges whether a lock still counts, LockProces asks it first and then settles a race with a
// conditional update, and UnLockProces writes a value that both read as free. Rights run from
// process to edge to workflow code to GebruikerHasCode. DataModuleCreate has to run before the
// cache lists exist.
TObject* IntegerToObject(int Value)
{
    // The number itself becomes the pointer value, so the result must never be dereferenced or
    // deleted. Widening through intptr_t keeps the sign, so -1 comes back as -1 from
    // ObjectToInteger.
    return reinterpret_cast<TObject*>(static_cast<std::intptr_t>(Value));
}

int ObjectToInteger(const TObject* Object)
{
    // Meaningful only for a slot filled by IntegerToObject: the address of a real object would be
    // cut to the width of an int.
    return static_cast<int>(reinterpret_cast<std::intptr_t>(Object));
}

namespace {

QString BoolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString LockTimeText(TDateTime value)
{
    return FormatDateTime(QStringLiteral("yyyy-mm-dd hh.nn.ss"), value);
}

// Accepts one word of ASCII letters, digits and underscores that does not start with a digit:
// "proces_2" passes, while "2proces", "a b", "schema.edge" and the empty name fail.
// LogTabelStructuur needs this because a table name cannot be bound as a parameter.
bool IsPlainSqlName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

} // namespace

TmodDataParent::TmodDataParent(QObject* AOwner, TOraBaseDatabase* ADatabase)
    : TmodInstance(AOwner), FDatabase(ADatabase)
{}

TmodDataParent::~TmodDataParent()
{
    DataModuleDestroy();
}

// Each list is made only when its pointer is still null, so a second call keeps the lists and what
// they already hold.
void TmodDataParent::DataModuleCreate()
{
    TmodInstance::DataModuleCreate();
    if (!FAPVModuleCachelist)
        FAPVModuleCachelist = new TStringList();
    if (!FProduktTypeCachelist)
        FProduktTypeCachelist = new TStringList();
    if (!FStadsdeelCache)
        FStadsdeelCache = new TStringList();
}

// Resetting each pointer after the delete makes a repeated call harmless: the destructor also
// comes here, and deleting a null pointer does nothing. It also lets DataModuleCreate build new
// lists afterwards.
void TmodDataParent::DataModuleDestroy()
{
    delete FAPVModuleCachelist;
    FAPVModuleCachelist = nullptr;
    delete FProduktTypeCachelist;
    FProduktTypeCachelist = nullptr;
    delete FStadsdeelCache;
    FStadsdeelCache = nullptr;
}

// The choice is not remembered, so a later SetDatabase takes effect with the next statement. A
// null FDatabase means the program's global database.
TOraBaseDatabase& TmodDataParent::Db() const
{
    return FDatabase ? *FDatabase : YolDatabase();
}

// Passing null drops the current choice, after which Ini() chooses again at its next call.
void TmodDataParent::SetIni(TmodYolIniFile* AIni)
{
    FIni = AIni;
}

TmodYolIniFile& TmodDataParent::Ini()
{
    // FIni is a QPointer and turns null when the module it points to is destroyed, so this test
    // covers both the first use and a vanished module. The program's module is preferred; one of
    // our own is made only when there is none.
    if (!FIni)
        FIni = modYolIniFile() ? modYolIniFile() : new TmodYolIniFile(this);
    return *FIni;
}

void TmodDataParent::AddLog(TLogType ALogType, const QString& AMessage) const
{
    Log().AddLog(ALogType, AMessage);
}

// The time comes from the program's Now() and is written as a literal in the dialect of the
// database; no time function of the database server is involved.
QString TmodDataParent::NowSQL() const
{
    return DateTimeToSQL(Now(), Db().DatabaseType());
}

// Name is pasted into the statements, so it must be a valid savepoint name from program text. Work
// must not commit or roll back the whole transaction, because that removes the savepoint which the
// statements after it still name. On success the changes stay uncommitted in the surrounding
// transaction.
void TmodDataParent::AsOneUnit(const QString& Name, const std::function<void()>& Work)
{
    Db().SavePoint(Name);
    try {
        Work();
    } catch (...) {
        // Rolling back to a savepoint undoes the work but leaves the savepoint itself in place, so
        // it still has to be released before the exception passes on.
        Db().ExecuteSQLStatement(QStringLiteral("ROLLBACK TO SAVEPOINT ") + Name);
        Db().ExecuteSQLStatement(QStringLiteral("RELEASE SAVEPOINT ") + Name);
        throw;
    }
    Db().ExecuteSQLStatement(QStringLiteral("RELEASE SAVEPOINT ") + Name);
}

// Looks at the first column of the first row only, so the order by of the statement decides
// between several matches. No row, a null and text that is not a number all give Default: " 42 "
// gives 42, "4a" gives Default.
int TmodDataParent::ReadIntByText(const QString& Sql, const TSqlParams& Params, int Default)
{
    TQueryHandle q = Db().OpenQuery(Sql, Params);
    if (q->IsEmpty() || q->Value(0).isNull())
        return Default;
    int value = Default;
    if (!TryStrToInt(Trim(q->Value(0).toString()), value))
        return Default;
    return value;
}

// --- The whole login -------------------------------------------------------------

bool TmodDataParent::CheckVersie()
{
    const QString full = FQorVersionInfo ? FQorVersionInfo->FileVersion() : QString();
    // Without any dot this is -1, which makes left(dot + 1) empty and mid(dot + 1) the whole text,
    // so a version such as "7" is compared as it stands.
    const int dot = full.indexOf(u'.');
    const QString rest = full.mid(dot + 1);
    const int next = rest.indexOf(u'.');
    const QString program = full.left(dot + 1) + (next < 0 ? rest : rest.left(next));
    const QString database = Db().GetText(QStringLiteral("select versienummer from joversie"));
    if (program == database)
        return true;
    UserInteraction().MessageDlg(QStringLiteral("Versienummer van applicatie (") + program +
                                     QStringLiteral(") en database (") + database +
                                     QStringLiteral(") komen niet overeen") + u'\r' +
                                     QStringLiteral("Of de applicatie moet worden vernieuwd") + u'\r' +
                                     QStringLiteral("Of de database moet worden vernieuwd"),
                                 mtError, {mbOK});
    return false;
}

void TmodDataParent::ClearGTTs()
{
    // PostgreSQL never vacuums a session's temporary tables: deleted rows would pile up and
    // slow every later list query down. Truncating frees them.
    if (Db().Backend() == dbPostgreSQL) {
        Db().ExecuteSQLStatement(QStringLiteral("truncate table gtt_nr1, gtt_nr2, gtt_nr3"));
        return;
    }
    Db().ExecuteSQLStatement(QStringLiteral("delete from gtt_nr1"));
    Db().ExecuteSQLStatement(QStringLiteral("delete from gtt_nr2"));
    Db().ExecuteSQLStatement(QStringLiteral("delete from gtt_nr3"));
}

// Fills the out parameters whether or not the lock counts. Without a row for the process the
// answer is false, LockedTime is 0 and the name is looked up for user number 0.
bool TmodDataParent::ProcessIsLocked(int ProcesNR, QString& AndereGebruiker, TDateTime& LockedTime)
{
    Db().Refresh();
    bool locked = false;
    int holder = 0;
    LockedTime = 0;
    {
        // The inner block ends the life of this query handle before GetGebruikerNaam runs a query
        // of its own.
        TQueryHandle q = Db().OpenQuery(Format(
            QStringLiteral("Select locked_time, locked_by from proces where procesid = %d"), ProcesNR));
        if (!q->IsEmpty()) {
            const QVariant by = q->FieldByName(QStringLiteral("LOCKED_BY"));
            LockedTime = FieldValueToDateTime(q->FieldByName(QStringLiteral("LOCKED_TIME")));
            holder = by.isNull() ? 0 : int(FieldValueToInt64(by));
            // TDateTime counts in days, so a lock holds for one day: one taken 23 hours ago gives
            // about -0.96 and still counts, one of 25 hours ago gives about -1.04 and has lapsed.
            // User number 0 is a valid holder; null and negative numbers mean free.
            locked = !by.isNull() && holder >= 0 && (LockedTime - Now()) >= -1;
        }
    }
    // The lock column holds the holder's user number itself.
    AndereGebruiker = GetGebruikerNaam(holder);
    AddLog(ltDebug, Format(QStringLiteral("Proces %d was locked by %s at %s. Result: %s."), ProcesNR,
                           AndereGebruiker, LockTimeText(LockedTime), BoolText(locked)));
    return locked;
}

// The first test spares an update when the lock is plainly held and fills in the holder's name.
// The holder is not compared with the current user, so a lock that this user already has also
// gives false. The answer is false too for a process that does not exist, since the update then
// changes no row.
bool TmodDataParent::LockProces(int ProcesNR, QString& AndereGebruiker)
{
    TDateTime lockedTime = 0;
    if (ProcessIsLocked(ProcesNR, AndereGebruiker, lockedTime))
        return false;
    // One conditional update: of two workstations that try at once only one changes the row.
    // Without changes of the caller pending it runs in a fresh transaction and commits, so
    // others see the lock; inside a caller's change it is committed with that change.
    const bool ownTransaction = FLockCommit && !Db().HasPendingChanges();
    // Whether the caller had changes pending has been settled above, before the update, because
    // the update is itself a change and would make that test come out differently.
    Db().Refresh();
    const TDateTime now = Now();
    const TDatabaseType dt = Db().DatabaseType();
    // The where clause is the reverse of the test in ProcessIsLocked and the two must change
    // together: a lock of exactly one day still counts in both. If they drifted apart, a process
    // could be reported free and yet refuse to be locked.
    Db().ExecuteSQLStatement(Format(QStringLiteral("UPDATE proces SET locked_time=%s, locked_by=%d where "
                                                   "procesid=%d and (locked_by is null or locked_by < 0 or "
                                                   "locked_time is null or locked_time < %s)"),
                                    DateTimeToSQL(now, dt), FGebruikernummer, ProcesNR,
                                    DateTimeToSQL(now - 1.0, dt)));
    // Read before the commit, so that the count belongs to the update and not to a later
    // statement.
    const bool won = Db().RowsAffected() == 1;
    // The commit runs for a lost attempt as well, so a transaction started here does not stay
    // open.
    if (ownTransaction)
        Db().CommitRetaining();
    if (won)
        return true;
    // Another workstation got in between the first test and the update. This call is made for its
    // out parameters, to give the caller the winner's name; its answer does not matter, as the
    // lock was lost either way.
    ProcessIsLocked(ProcesNR, AndereGebruiker, lockedTime);
    return false;
}

// The holder -1 marks the process as free, both for ProcessIsLocked and for the condition of the
// update in LockProces. The time written here is the moment of release and holds nothing.
void TmodDataParent::UnLockProces(int ProcesNR)
{
    Db().ExecuteSQLStatement(
        Format(QStringLiteral("UPDATE proces SET locked_time=%s, locked_by=-1 where procesid=%d"), NowSQL(),
               ProcesNR));
}

// Reports the locked process with the lowest number. ProcesNr is the value to test: when it stays
// -1, the name and time come from the last process examined, and for a subject without processes
// the name is left as the caller passed it.
void TmodDataParent::GetLockInfo(int SubjectID, int& ProcesNr, QString& AndereGebruiker,
                                 TDateTime& LockedTime)
{
    AddLog(ltStandard, Format(QStringLiteral("TmodDataParent.GetLockInfo(SubjectID: %d; ...)"), SubjectID));
    LockedTime = 0;
    ProcesNr = -1;
    TIntegerList ids;
    Db().GetIntegerList(
        Format(QStringLiteral("SELECT PROCESID FROM PROCES WHERE SUBJECTNR=%d ORDER BY PROCESID"), SubjectID),
        ids, -1, true, false);
    for (int id : ids)
        if (ProcessIsLocked(id, AndereGebruiker, LockedTime)) {
            ProcesNr = id;
            break;
        }
    AddLog(ltStandard, Format(QStringLiteral("TmodDataParent.GetLockInfo(SubjectID: %d; ProcesNr: %d; "
                                             "AndereGebruiker: %s; LockedTime: %s)"),
                              SubjectID, ProcesNr, AndereGebruiker, LockTimeText(LockedTime)));
}

// Answers -1 when the user has no row for this part, 0 when the row has a null status, and
// otherwise the status itself. MagDatProces depends on the difference between -1 and 0. Case is
// ignored by lowering both sides.
int TmodDataParent::GebruikerHasCode(const QString& OnderdeelID)
{
    AddLog(ltDebug,
           Format(QStringLiteral("TmodDataParent.GebruikerHasCode(const OnderdeelID: %s)"), OnderdeelID));
    int result = -1;
    {
        TQueryHandle q = Db().OpenQuery(
            Format(QStringLiteral("SELECT STATUS FROM GEBRUIKERRECHTEN WHERE GEBRUIKERNR = %d AND "
                                  "LOWER(ONDERDEELNR) = :onderdeel"),
                   FGebruikernummer),
            {{QStringLiteral("onderdeel"), OnderdeelID.toLower()}});
        if (!q->IsEmpty())
            result = q->Value(0).isNull() ? 0 : q->Value(0).toInt();
    }
    AddLog(ltDebug, Format(QStringLiteral("TmodDataParent.GebruikerHasCode(const OnderdeelID: %s): %d"),
                           OnderdeelID, result));
    return result;
}

void TmodDataParent::MagDatProces(int ProcesID, bool& MagProcesDoen, bool& MagProcesZien)
{
    // Deny unless a right is found: a process without a state grants nothing.
    MagProcesDoen = false;
    MagProcesZien = false;
    int edge;
    // Only the step from process to edge is guarded, because failing there means there is no state
    // to derive a right from. Errors from the later look-ups pass on to the caller, with both
    // answers still false.
    try {
        edge = GetEdgeByProcesID(ProcesID);
    } catch (const Exception&) {
        return;
    }
    const int rc = GebruikerHasCode(GetWorkflowByEdgeID(edge));
    // Status 1 allows doing and seeing, any other status from 0 up allows seeing only, and -1
    // allows neither.
    MagProcesDoen = rc == 1;
    MagProcesZien = rc >= 0;
}

// Gives a bare condition with a leading space; the caller supplies the "where" or "and". A fast
// filter above 0 overrules the chosen set: 5 gives " produkttypenr = 5". Otherwise a set with
// members 0 and 2 gives " produkttypenr in (0,2)", so the order of the enumeration must keep
// matching the numbers in the tables.
QString TmodDataParent::SQLStringProduktType() const
{
    if (FFastFilter > 0)
        return QStringLiteral(" produkttypenr = ") + QString::number(FFastFilter);
    QStringList ids;
    for (int i = 0; i < kProduktTypeCount; ++i)
        if (FCurrentProduktType.Contains(static_cast<TCurrentProduktType>(i)))
            ids << QString::number(i);
    // An empty "in ()" is not valid SQL in common databases, so an empty set becomes a comparison
    // with -1, a number that the loop above never produces.
    if (ids.isEmpty())
        return QStringLiteral(" produkttypenr = -1");
    return QStringLiteral(" produkttypenr in (") + ids.join(u',') + u')';
}

// True only when exactly one such edge is switched on; none or two both give false. A null
// startstepnr means switched on, as in LogProcessen.
bool TmodDataParent::DitIsVelmark()
{
    const bool result =
        Db().GetInteger(
            QStringLiteral(
                "select count(code) from edge where code = 'edge_iaex1_0' and startstepnr is null"),
            0) == 1;
    AddLog(ltDebug, Format(QStringLiteral("TmodDataParent.DitIsVelmark: %s"), BoolText(result)));
    return result;
}

// With IncludeIs the text follows a column name in a condition, without it the text is a value to
// assign. The null case needs its own wording because "= null" never matches in SQL. A stored
// value of 0 or less is treated like null.
QString TmodDataParent::GetDBDateTimeValue(const TOraQuery& DS, const QString& Field, bool IncludeIs)
{
    const QVariant v = DS.FieldByName(Field);
    const TDateTime value = v.isNull() ? 0 : FieldValueToDateTime(v);
    if (value <= 0)
        return IncludeIs ? QStringLiteral("is null") : QStringLiteral("null");
    const QString literal = DateTimeToSQL(value, Db().DatabaseType());
    return IncludeIs ? QStringLiteral("= ") + literal : literal;
}

// Edges whose startstepnr is neither null nor 0 appear in neither of the two lists.
void TmodDataParent::LogProcessen()
{
    const auto dump = [this](const QString& sql) {
        TQueryHandle q = Db().OpenQuery(sql);
        for (q->First(); !q->Eof(); q->Next())
            AddLog(ltDebug, Format(QStringLiteral("Procestype %d, Proces %s, %s"),
                                   FindFieldInteger(q->CurrentRecord(), QStringLiteral("PROCESTYPENR")),
                                   FindFieldString(q->CurrentRecord(), QStringLiteral("CODE")),
                                   FindFieldString(q->CurrentRecord(), QStringLiteral("DLMESSAGE"))));
    };
    AddLog(ltDebug, QStringLiteral("*** Processen die aanstaan ***"));
    dump(QStringLiteral("select * from edge where startstepnr is null order by edgeid"));
    AddLog(ltDebug, QStringLiteral("*** Processen die uitstaan ***"));
    dump(QStringLiteral("select * from edge where startstepnr = 0 order by edgeid"));
}

void TmodDataParent::LogTabelStructuur(const QString& TabelNaam)
{
    // The name goes into the statement, so only a plain table name is accepted.
    if (!IsPlainSqlName(TabelNaam))
        throw EDatabaseError(Format(QStringLiteral("Ongeldige tabelnaam: '%s'."), TabelNaam));
    // Only the column descriptions are wanted, so the condition asks for id -1 to keep rows out.
    // The key column must be the table name followed by ID: for EDGE the statement tests EDGEID.
    TQueryHandle q =
        Db().OpenQuery(Format(QStringLiteral("SELECT * FROM %s WHERE %sID=-1"), TabelNaam, TabelNaam));
    AddLog(ltDebug, QStringLiteral("**  Describing table ") + TabelNaam);
    for (int i = 0; i < q->FieldCount(); ++i) {
        const QSqlField field = q->Columns().field(i);
        QString kind;
        switch (field.metaType().id()) {
        case QMetaType::UnknownType: kind = QStringLiteral("unknown"); break;
        case QMetaType::QString: kind = QStringLiteral("string"); break;
        case QMetaType::Short: kind = QStringLiteral("smallint"); break;
        case QMetaType::Int: kind = QStringLiteral("integer"); break;
        case QMetaType::UShort: kind = QStringLiteral("word"); break;
        case QMetaType::Bool: kind = QStringLiteral("boolean"); break;
        case QMetaType::Double: kind = QStringLiteral("float"); break;
        case QMetaType::QDate: kind = QStringLiteral("Date"); break;
        case QMetaType::QTime: kind = QStringLiteral("Time"); break;
        case QMetaType::QDateTime: kind = QStringLiteral("datetime"); break;
        case QMetaType::QByteArray: kind = QStringLiteral("blob"); break;
        case QMetaType::LongLong: kind = QStringLiteral("largeint"); break;
        default: kind = QStringLiteral("huh"); break;
        }
        // Qt gives a negative length when the driver does not know it; that is logged as 0.
        AddLog(ltDebug, q->FieldName(i) + u' ' + kind + u' ' + QString::number(std::max(0, field.length())));
    }
}

// --- Users and registry code tables -------------------------------------------------

QString TmodDataParent::GetGebruikerNaam(int ID)
{
    return Db().GetText(Format(QStringLiteral("SELECT NAAM FROM GEBRUIKER WHERE GEBRUIKERID=%d"), ID));
}

QString TmodDataParent::GetCurrentGebruikerNaam()
{
    return GetGebruikerNaam(FGebruikernummer);
}

QString TmodDataParent::GetCurrentDBGebruikerNaam()
{
    // Cut first, then double, so a cut never leaves a lone quote.
    return QuoteSQLText(GetCurrentGebruikerNaam(), 50);
}

QString TmodDataParent::GetGebruikerInlognaam(int ID)
{
    return Db().GetText(Format(QStringLiteral("SELECT INLOGNAAM FROM GEBRUIKER WHERE GEBRUIKERID=%d"), ID));
}

QString TmodDataParent::GetInlogNaam(int ID)
{
    return GetGebruikerInlognaam(ID);
}

// Ignores case and takes the lowest id when several users share a login name. Gives -1 when nobody
// has it.
int TmodDataParent::GetGebruikerIDByInlogNaam(const QString& InlogNaam)
{
    return ReadIntByText(
        QStringLiteral("SELECT GEBRUIKERID FROM GEBRUIKER WHERE LOWER(INLOGNAAM) = :inlognaam "
                       "ORDER BY GEBRUIKERID"),
        {{QStringLiteral("inlognaam"), InlogNaam.toLower()}}, -1);
}

// The same look-up for callers that expect 0 instead of -1 for an unknown login name.
int TmodDataParent::GetInlogNaamID(const QString& Naam)
{
    const int id = GetGebruikerIDByInlogNaam(Naam);
    return id == -1 ? 0 : id;
}

// Prefers the login "frontoffice" and tries "yolservice" only when the first is unknown. Gebruiker
// is emptied first, so no old name remains when neither exists and the assertion fails.
int TmodDataParent::GetGebruikerExterneBron(QString& Gebruiker)
{
    Gebruiker.clear();
    int id = GetGebruikerIDByInlogNaam(QStringLiteral("frontoffice"));
    if (id == -1)
        id = GetGebruikerIDByInlogNaam(QStringLiteral("yolservice"));
    QorAssert(id >= 0, QStringLiteral("Gebruiker service niet bekend."), QStringLiteral("dmDataParent"));
    Gebruiker = GetGebruikerNaam(id);
    AddLog(ltDebug, Format(QStringLiteral("TmodDataParent.GetGebruikerExterneBron(out Gebruiker: %s): %d"),
                           Gebruiker, id));
    return id;
}

// The name is compared as given, without trimming or changing case here. If a name occurs more
// than once, the first code in sort order is asked for; an unknown name gives "0000".
QString TmodDataParent::CodeerLand(const QString& Land)
{
    QString result =
        Db().GetText(QStringLiteral("SELECT LANDCODE FROM VERT_LAND WHERE LAND = :land ORDER BY LANDCODE"),
                     {{QStringLiteral("land"), Land}});
    if (result.isEmpty())
        result = QStringLiteral("0000");
    AddLog(ltDebug, Format(QStringLiteral("CodeerLand(Land: %s): %s"), Land, result));
    return result;
}

// Follows the same rules as CodeerLand, on the table of places.
QString TmodDataParent::CodeerPlaats(const QString& Plaatsnaam)
{
    QString result = Db().GetText(
        QStringLiteral("SELECT PLAATSCODE FROM VERT_PLAATS WHERE PLAATS = :plaats ORDER BY PLAATSCODE"),
        {{QStringLiteral("plaats"), Plaatsnaam}});
    if (result.isEmpty())
        result = QStringLiteral("0000");
    AddLog(ltDebug, Format(QStringLiteral("CodeerPlaats(Plaatsnaam: %s): %s"), Plaatsnaam, result));
    return result;
}

// Sql must select the description as its first column and have a place named :code. An unknown
// code comes back as it was passed in, without the added zeros, so callers cannot tell it from a
// translation by the result alone. Empty input skips the query but is still logged.
QString TmodDataParent::VertaalCode(const QString& ANumber, const QString& Sql, const QString& LogText)
{
    QString result = ANumber;
    if (!ANumber.isEmpty()) {
        QString code = ANumber;
        // Codes are looked up with at least four characters, so "31" is searched as "0031", while
        // "6030" and anything longer stay unchanged.
        while (code.size() <= 3)
            code.prepend(u'0');
        TQueryHandle q = Db().OpenQuery(Sql, {{QStringLiteral("code"), code}});
        if (!q->IsEmpty())
            result = q->Value(0).toString();
    }
    AddLog(ltStandard, LogText + ANumber + QStringLiteral(" wordt ") + result);
    return result;
}

QString TmodDataParent::VertaalLand(const QString& ANumber)
{
    return VertaalCode(ANumber, QStringLiteral("SELECT LAND FROM VERT_LAND WHERE LANDCODE = :code"),
                       QStringLiteral("vertaalland : "));
}

QString TmodDataParent::VertaalPlaats(const QString& ANumber)
{
    return VertaalCode(ANumber, QStringLiteral("SELECT PLAATS FROM VERT_PLAATS WHERE PLAATSCODE = :code"),
                       QStringLiteral("vertaalplaats : "));
}

// Known numbers are 0, 9 to 43, 91 to 93 and 98. Everything else, such as 5, 44 or a negative
// number, raises, so callers with data from outside must expect an exception. Number 0 is an
// ordinary answer and not an error.
QString TmodDataParent::GetVerblijfstitel(int Nummer)
{
    switch (Nummer) {
    case 0: return QStringLiteral("Onbekend");
    case 9: return QStringLiteral("Art. 9 van de Vreemdelingenwet");
    case 10: return QStringLiteral("Art. 10 van de Vreemdelingenwet");
    case 11:
        return QStringLiteral(
            "Vergunning art. 9 Vw, zonder beperking, dan wel gerechtigd krachtens art. 10 Vw");
    case 12:
        return QStringLiteral(
            "Vergunning art. 9 Vw, met beperking, die elke vorm arbeid in loondienst toestaat");
    case 13:
        return QStringLiteral("Vergunning art. 9 Vw, met beperking, die arbeid in loondienst niet toestaat");
    case 14: return QStringLiteral("Voorwaardelijke vergunning art. 9a Vw");
    case 15:
        return QStringLiteral(
            "Benelux of EG richtl nrs 68/360/EEG, 73/148/EEG 75/34/EEG, verord nr 1251/70/EEG");
    case 16: return QStringLiteral("EG-richtlijnen nrs. 90/364/EEG, 90/365/EEG en 90/366/EEG");
    case 17: return QStringLiteral("Verzoek tot toelating als vluchteling, uitzetting blijft achterwege");
    case 18: return QStringLiteral("Gemeld bij VD, geen verzoek toelating als vluchteling, geen uitzetting");
    case 19: return QStringLiteral("Vergunning art. 9 Vw, met andere beperking dan hierboven");
    case 20: return QStringLiteral("Ander verdrag dan hierboven");
    case 21: return QStringLiteral("Vw 2000 art. 8, onder a, vergunning regulier bepaalde tijd, arbeid vrij");
    case 22:
        return QStringLiteral("Vw 2000 art. 8, onder a, vergunning regulier bepaalde tijd, arbeid mits TWV");
    case 23:
        return QStringLiteral("Vw 2000 art. 8, onder a, vergunning regulier bepaalde tijd, arbeid specifiek");
    case 24: return QStringLiteral("Vw 2000 art. 8, onder a, vergunning regulier bepaalde tijd, geen arbeid");
    case 25:
        return QStringLiteral("Vw 2000 art. 8, onder b, vergunning regulier onbepaalde tijd, arbeid vrij");
    case 26: return QStringLiteral("Vw 2000 art. 8, onder c, vergunning asiel bepaalde tijd, arbeid vrij");
    case 27: return QStringLiteral("Vw 2000 art. 8, onder d, vergunning asiel onbepaalde tijd, arbeid vrij");
    case 28:
        return QStringLiteral("Vw 2000 art. 8, onder e, gemeenschapsonderdaan econ. actief, arbeid vrij");
    case 29:
        return QStringLiteral(
            "Vw 2000 art. 8, onder e, gemeenschapsonderdaan econ. niet-actief, arbeid vrij");
    case 30:
        return QStringLiteral("Vw 2000 art. 8, onder e, toetsing aan het gemeenschapsrecht, arbeid vrij");
    case 31:
        return QStringLiteral("Vw 2000 art. 8, onder f en h, in procedure voor vergunning art. 14 Vw 2000");
    case 32:
        return QStringLiteral("Vw 2000 art. 8, onder f en h, in procedure voor vergunning art. 28 Vw 2000");
    case 33:
        return QStringLiteral(
            "Vw 2000 art. 8, onder g en h, in procedure voortgezet verblijf, tijdige aanvr.");
    case 34:
        return QStringLiteral(
            "Vw 2000 art. 8, onder g en h, in procedure voortgezet verblijf, ontijdige aanvr.");
    case 35:
        return QStringLiteral(
            "Vw 2000 art. 8, onder l, Associatiebesluit 1/80 EEG/Turkije, arbeid specifiek");
    case 36:
        return QStringLiteral(
            "Vw 2000 art. 8, onder e, gemeenschapsonderdaan econ. actief, arbeid specifiek");
    case 37:
        return QStringLiteral(
            "Vw 2000 art. 8, onder e, gemeenschapsonderdaan econ. niet-actief, arbeid spec.");
    case 38:
        return QStringLiteral(
            "Vw 2000 art. 8, onder e, toetsing aan het gemeenschapsrecht, arbeid specifiek");
    case 39:
        return QStringLiteral("Vw 2000 art. 8, onder m, in afwachting indiening asielaanvraag, geen arbeid");
    case 40:
        return QStringLiteral(
            "Vw 2000 art. 8, onder e, gemeenschapsonderdaan duurzaam verblijf, arbeid vrij");
    case 41: return QStringLiteral("Rechtmatig verblijf Vw 2000 art. 8, onder e, is beëindigd");
    case 42: return QStringLiteral("Rechtmatig verblijf op grond van voorlopige maatregel EHRM, geen arbeid");
    case 43: return QStringLiteral("Rechtmatig verblijf op aanwijzing Minister van Justitie, geen arbeid");
    case 91: return QStringLiteral("Vw 2000 art. 115, lid 4, vergunning onbepaalde tijd, arbeid vrij");
    case 92: return QStringLiteral("Vw 2000 art. 115, lid 6, vergunning asiel bepaalde tijd, arbeid vrij");
    case 93:
        return QStringLiteral(
            "Vw 2000 art. 115, lid 2, verg. regulier bepaalde tijd, arbeid nader te bepalen");
    // The absence of a title has its own number and text, apart from 0 for unknown, so it does not
    // raise.
    case 98: return QStringLiteral("geen verblijfstitel (meer)");
    default:
        throw Exception(Format(
            QStringLiteral("TmodStUFbgKoppeling.GetVerblijfstitel: %d is geen geldig verblijfstitelnummer"),
            Nummer));
    }
}
