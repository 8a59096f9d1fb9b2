// The ini module: the connection file with its scrambled passwords, the connection
// properties of the database object, the area settings and the user settings string.
#include "common/dmYOLIniFile.h"

#include "common/Win1252.h"
#include "common/qorlib.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The first module constructed, handed out by modYolIniFile. Later modules leave it alone, and the
// destructor clears it only for the module registered here.
TmodYolIniFile* GIniModule = nullptr;

const QByteArray Utf8Bom("\xEF\xBB\xBF");

// Adds up the Windows-1252 bytes of the key, modulo 256. "abc" gives 97 + 98 + 99 = 294, so a
// shift of 38.
int CipherShift(const QString& key)
{
    int shift = 0;
    for (char c : Win1252Encode(key))
        shift += static_cast<unsigned char>(c);
    return shift % 256;
}

QString ShiftBytes(const QString& text, int shift)
{
    QByteArray bytes = Win1252Encode(text);
    // The shift runs from -255 to 255; adding 256 keeps the sum from going negative before the
    // modulo. Byte 10 shifted by -38 becomes 228, and 228 shifted by 38 gives 522 modulo 256,
    // which is 10 again.
    for (char& c : bytes)
        c = static_cast<char>((static_cast<unsigned char>(c) + shift + 256) % 256);
    return Win1252Decode(bytes);
}

// The stars have a fixed length, so log lines and error texts show neither a secret value nor how
// long it is.
QString Masked(const QString& instelling, const QString& value)
{
    return IsSecretInstelling(instelling) ? QStringLiteral("********") : value;
}

} // namespace

QString ScrambleIniPassword(const QString& APassword, const QString& AKey)
{
    return ShiftBytes(APassword, CipherShift(AKey));
}

QString UnscrambleIniPassword(const QString& AScrambled, const QString& AKey)
{
    return ShiftBytes(AScrambled, -CipherShift(AKey));
}

// Tests the fixed names first and then looks for telling fragments, so a new setting called
// "Smtp_Password" is masked without a change here. Case does not count.
bool IsSecretInstelling(const QString& Instelling)
{
    static const char* const secrets[] = {"wachtwoord", "wachtwoord_bedrijf", "edocs_wachtwoord",
                                          "corsa_password"};
    const QString name = Instelling.toLower();
    for (const char* s : secrets)
        if (name == QLatin1String(s))
            return true;
    for (const char* part : {"wachtwoord", "password", "passwd", "secret", "token"})
        if (name.contains(QLatin1String(part)))
            return true;
    return false;
}

QString DefaultDatabaseFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/jovik/jovik.db");
}

TmodYolIniFile* modYolIniFile()
{
    return GIniModule;
}

TmodYolIniFile::TmodYolIniFile(QObject* parent)
    : QObject(parent), FUserSetting(std::make_unique<TUserSetting>())
{
    setObjectName(QStringLiteral("modYolIniFile"));
    if (!GIniModule)
        GIniModule = this;
}

TmodYolIniFile::~TmodYolIniFile()
{
    if (GIniModule == this)
        GIniModule = nullptr;
}

TLog& TmodYolIniFile::LogOf() const
{
    return Log();
}

// Null stands for the shared database of the program.
TOraBaseDatabase& TmodYolIniFile::Db(TOraBaseDatabase* db) const
{
    return db ? *db : YolDatabase();
}

// The key comes from the settings store of the user running the program, with a built-in fallback.
// Loading and saving must find the same key, or the passwords in the file no longer unscramble to
// what was saved.
QString TmodYolIniFile::CipherKey() const
{
    const QSettings settings(QStringLiteral("Jovik"), QStringLiteral("Jovik"));
    return settings.value(QStringLiteral("ini/wachtwoordsleutel"), QStringLiteral("ZXQ")).toString();
}

// Fills FInilist with both passwords unscrambled, so the rest of the module works with plain
// values; SaveIniFile does the reverse. A file named by the caller must exist, while a missing
// default file beside the program selects the embedded database. The checks that throw come before
// any field is changed, so a refused file leaves the earlier settings standing.
void TmodYolIniFile::LoadIni(const QString& AFileName)
{
    const bool named = !AFileName.isEmpty();
    const QString name =
        named ? AFileName : QCoreApplication::applicationDirPath() + QStringLiteral("/jovik_ora.ini");
    const QFileInfo info(name);
    if (!info.exists()) {
        if (named)
            throw EFileError(QStringLiteral("Het ini-bestand %1 bestaat niet.").arg(name));
        FInilist.Clear();
        FIniFileName = name;
        FOriPassword.clear();
        FOriBehPassword.clear();
        FEmbeddedDefault = true;
        LogOf().AddLog(ltStandard,
                       QStringLiteral("TmodYolIniFile.LoadIni: geen %1, de ingebouwde database %2 "
                                      "wordt gebruikt")
                           .arg(name, DefaultDatabaseFile()));
        return;
    }
    QFile file(name);
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Het ini-bestand %1 kan niet worden gelezen.").arg(name));
    QByteArray bytes = file.readAll();
    file.close();
    // The byte order mark decides the encoding: UTF-8 with it, Windows-1252 without. FUtf8 keeps
    // the answer so that saving writes the file back the same way.
    const bool utf8 = bytes.startsWith(Utf8Bom);
    const QString text = utf8 ? QString::fromUtf8(bytes.mid(Utf8Bom.size())) : Win1252Decode(bytes);
    TStringList lines;
    lines.SetText(text);
    bool any = false;
    // A file with nothing but blank lines counts as empty and is refused.
    for (int i = 0; i < lines.Count() && !any; ++i)
        any = !Trim(lines[i]).isEmpty();
    if (!any)
        throw EFileError(QStringLiteral("Het ini-bestand %1 is leeg.").arg(name));

    FIniFileName = name;
    FEmbeddedDefault = false;
    FUtf8 = utf8;
    // Taken before the unscrambling below, so these two fields hold the passwords as the file has
    // them.
    FOriPassword = lines.Values(QStringLiteral("password"));
    FOriBehPassword = lines.Values(QStringLiteral("beh_password"));
    if (Trim(lines.Values(QStringLiteral("encryptedpw"))) == QLatin1String("ja")) {
        const QString key = CipherKey();
        for (const QString& k : {QStringLiteral("password"), QStringLiteral("beh_password")}) {
            const int i = lines.IndexOfName(k);
            if (i >= 0)
                lines.SetValueFromIndex(i, UnscrambleIniPassword(lines.ValueFromIndex(i), key));
        }
    }
    FInilist = lines;
    // Looks at the read rights of group and others. A match only gives a log line; the load still
    // succeeds.
    if (!FOriPassword.isEmpty() && (info.permissions() & (QFile::ReadGroup | QFile::ReadOther)))
        LogOf().AddLog(ltImportant,
                       QStringLiteral("TmodYolIniFile.LoadIni: %1 bevat een wachtwoord en is leesbaar "
                                      "voor anderen dan de eigenaar.")
                           .arg(name));
}

// Works on a copy of the list, because FInilist has to keep the plain passwords for connections
// made later. The old file is not touched until the final rename, so a failure on the way leaves
// it as it was.
void TmodYolIniFile::SaveIniFile()
{
    if (FIniFileName.isEmpty())
        throw EFileError(QStringLiteral("Er is geen ini-bestand geladen."));
    // The passwords go back in the form the file keeps them in.
    TStringList out = FInilist;
    if (Trim(out.Values(QStringLiteral("encryptedpw"))) == QLatin1String("ja")) {
        const QString key = CipherKey();
        for (const QString& k : {QStringLiteral("password"), QStringLiteral("beh_password")}) {
            const int i = out.IndexOfName(k);
            if (i >= 0)
                out.SetValueFromIndex(i, ScrambleIniPassword(out.ValueFromIndex(i), key));
        }
    }
    const QByteArray bytes = FUtf8 ? Utf8Bom + out.Text().toUtf8() : Win1252Encode(out.Text());
    const QFileInfo info(FIniFileName);
    // A new file beside the old one, readable by its owner only, then moved over it.
    QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.jovik_ora.XXXXXX"));
    temp.setAutoRemove(true);
    const auto fail = [&](const QString& why) {
        throw EFileError(
            QStringLiteral("Het ini-bestand %1 kan niet worden geschreven: %2").arg(FIniFileName, why));
    };
    if (!temp.open())
        fail(temp.errorString());
    // The rights are set before the passwords are written.
    temp.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // A short write or failed flush, as on a full disk, throws here. The temporary file is then
    // removed by its destructor.
    if (temp.write(bytes) != bytes.size() || !temp.flush())
        fail(temp.errorString());
    temp.close();
    // Both names lie in the same folder, which keeps the rename within one file system;
    // std::rename cannot move a file across two.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(),
                    QFile::encodeName(info.absoluteFilePath()).constData()) != 0)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    // The file now bears the ini file's name, so the destructor has nothing left to remove.
    temp.setAutoRemove(false);
    FOriPassword = out.Values(QStringLiteral("password"));
    FOriBehPassword = out.Values(QStringLiteral("beh_password"));
}

// Starts an empty list under the given name without touching the disk. AddIni then fills it and
// SaveIniFile writes it, in Windows-1252.
void TmodYolIniFile::NewIni(const QString& AFileName)
{
    FInilist.Clear();
    FIniFileName = AFileName;
    FOriPassword.clear();
    FOriBehPassword.clear();
    FEmbeddedDefault = false;
    FUtf8 = false;
}

void TmodYolIniFile::AddIni(const QString& AName, const QString& AValue)
{
    // The two-argument form of arg fills both places in one pass, so a value that itself contains
    // "%1" is stored unchanged.
    FInilist.Add(QStringLiteral("%1=%2").arg(AName, AValue));
}

QString TmodYolIniFile::IniByName(const QString& Instelling) const
{
    return FInilist.Values(Instelling);
}

// Turns the loaded ini values into properties of the database object; connecting is left to the
// caller, so LoadIni or NewIni with AddIni comes first. A filename entry or the embedded default
// selects SQLite, anything else PostgreSQL.
void TmodYolIniFile::SetDatabaseProperties(TOraBaseDatabase* ADatabase, TLog* ALog)
{
    TLog* log = ALog ? ALog : &Log();
    if (!ADatabase)
        log->AddLog(ltDebug,
                    QStringLiteral("TmodYolIniFile.SetDatabaseProperties: defaulting to yolDatabase"));
    TOraBaseDatabase& db = Db(ADatabase);
    db.SetLogTo(log);
    log->AddLog(ltDebug, QStringLiteral("ADatabase.DatabaseType: Oracle"));
    const QString fileName = IniByName(QStringLiteral("filename"));
    if (FEmbeddedDefault || !fileName.isEmpty()) {
        // The SQLite file: named in the ini file, or the embedded default in the user's data folder.
        QString file = fileName;
        // Without a filename this is the embedded default. Its folder is made first, since SQLite
        // creates a missing database file but not a missing folder.
        if (file.isEmpty()) {
            file = DefaultDatabaseFile();
            QDir().mkpath(QFileInfo(file).absolutePath());
        }
        db.SetBackend(dbSQLite);
        db.SetUseDirect(false);
        db.SetDatabaseString(file);
        log->AddLog(ltDebug, QStringLiteral("TmodYolIniFile.SetDatabaseProperties: SQLite %1").arg(file));
    } else {
        db.SetBackend(dbPostgreSQL);
        db.SetUseDirect(SameText(IniByName(QStringLiteral("connectiontype")), QStringLiteral("netdirect")));
        // A direct connection packs three entries into one string: host "dbhost", port "5432" and
        // SID "yol" give "dbhost:5432:yol".
        if (db.UseDirect())
            db.SetDatabaseString(IniByName(QStringLiteral("ipadres")) + u':' +
                                 IniByName(QStringLiteral("ippoort")) + u':' +
                                 IniByName(QStringLiteral("SID")));
        else {
            db.SetClientType(IniByName(QStringLiteral("clienttype")));
            db.SetDatabaseString(IniByName(QStringLiteral("SID")));
        }
    }
    db.SetUserName(IniByName(QStringLiteral("username")));
    db.SetPassword(IniByName(QStringLiteral("password")));
    db.SetSslMode(IniByName(QStringLiteral("sslmode")));
    db.SetSslRootCert(IniByName(QStringLiteral("sslrootcert")));
    db.SetCharSet(IniByName(QStringLiteral("charset")));
    db.SetUseUnicode(IniByName(QStringLiteral("useunicode")) == QLatin1String("ja"));
    db.SetDatabaseName(QStringLiteral("yolDatabase"));
}

std::unique_ptr<TYolDatabase> TmodYolIniFile::CreateDb(const QString& DbName, TLog* ALog)
{
    auto db = std::make_unique<TYolDatabase>();
    SetDatabaseProperties(db.get(), ALog);
    // Has to follow SetDatabaseProperties, which sets the name to yolDatabase.
    if (!DbName.isEmpty())
        db->SetDatabaseName(DbName);
    // A failed connection is logged and not passed on. The caller gets the object either way and
    // has to check whether it is connected.
    try {
        db->Connect();
    } catch (const Exception& e) {
        (ALog ? *ALog : Log()).AddLog(ltError, e.Message());
    }
    return db;
}

// Reads one setting of an area, where -1 stands for area 1. Outside a hold every call queries the
// database. Within a hold the stored values answer first; failing that, a plain ASCII name makes
// its area load in one go, and another name gets a query of its own whose answer is stored too.
QString TmodYolIniFile::InstellingByName(TOraBaseDatabase& ADatabase, const QString& Instelling, int GebiedID)
{
    LogOf().AddLog(ltDebug, QStringLiteral("TmodYolIniFile.InstellingByName(%1, %2, %3)")
                                .arg(ADatabase.DatabaseName(), Instelling)
                                .arg(GebiedID));
    const int gebied = GebiedID == -1 ? 1 : GebiedID;
    // The address of the database object is part of the key, which keeps equal areas of two
    // databases apart. Area 3 and "Debug" give the address followed by "|3|debug". A database read
    // under a hold should therefore live until the hold ends.
    const QString sleutel =
        FVastDiepte > 0
            ? QStringLiteral("%1|%2|%3").arg(quintptr(&ADatabase)).arg(gebied).arg(Instelling.toLower())
            : QString();
    if (FVastDiepte > 0) {
        const auto vast = FVasteInstellingen.constFind(sleutel);
        if (vast != FVasteInstellingen.constEnd())
            return *vast;
        // Held, the first read of an area takes all its settings in one query, each name's
        // value from its first row as the single read has it. Names are compared as the
        // server lowers them, which is the client's lowering for plain ASCII names only.
        const QString gebiedSleutel = QStringLiteral("%1|%2|").arg(quintptr(&ADatabase)).arg(gebied);
        bool ascii = true;
        for (const QChar c : Instelling)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii) {
            if (!FVasteGebieden.contains(gebiedSleutel)) {
                TQueryHandle q = ADatabase.OpenQuery(
                    QStringLiteral("SELECT lower(I.NAAM), GI.WAARDE FROM GEBIEDINST GI, INSTELLING I WHERE "
                                   "GI.GEBIEDNR = :gebied AND GI.INSTELLINGNR = I.INSTELLINGID ORDER BY "
                                   "GI.GEBIEDINSTID"),
                    {{QStringLiteral("gebied"), gebied}}, ltDebug);
                for (; !q->Eof(); q->Next()) {
                    const QString naam = gebiedSleutel + q->Value(0).toString();
                    if (!FVasteInstellingen.contains(naam))
                        FVasteInstellingen.insert(naam, q->Value(1).toString());
                }
                // Marked after the loop, also when there were no rows: an area without settings is
                // not queried again, while a query that throws leaves the area to be tried anew.
                FVasteGebieden.insert(gebiedSleutel);
            }
            const QString value = FVasteInstellingen.value(sleutel);
            LogOf().AddLog(ltDebug, QStringLiteral("Found: ") + Masked(Instelling, value));
            // Stores the empty answer for a name the area lacks as well, so the next read ends at
            // the first lookup.
            FVasteInstellingen.insert(sleutel, value);
            return value;
        }
    }
    const QString value = ADatabase.GetText(
        QStringLiteral("SELECT GI.WAARDE FROM GEBIEDINST GI, INSTELLING I WHERE GI.GEBIEDNR = "
                       ":gebied AND GI.INSTELLINGNR = I.INSTELLINGID AND lower(I.NAAM) = "
                       "lower(:naam) ORDER BY GI.GEBIEDINSTID"),
        {{QStringLiteral("gebied"), gebied}, {QStringLiteral("naam"), Instelling}});
    LogOf().AddLog(ltDebug, QStringLiteral("Found: ") + Masked(Instelling, value));
    if (FVastDiepte > 0)
        FVasteInstellingen.insert(sleutel, value);
    return value;
}

// Holds are counted, so they may nest, and each needs its own LaatInstellingenLos. While one is
// open, a setting already read keeps its value even if the database changes.
void TmodYolIniFile::HoudInstellingenVast()
{
    ++FVastDiepte;
}

void TmodYolIniFile::LaatInstellingenLos()
{
    // With two holds open the count goes from 2 to 1 and then 0, and only the last step clears.
    // Both containers go together: an area still marked as loaded without its values would read as
    // empty.
    if (--FVastDiepte == 0) {
        FVasteInstellingen.clear();
        FVasteGebieden.clear();
    }
}

QString TmodYolIniFile::InstellingByName(const QString& Instelling, int GebiedID)
{
    return InstellingByName(YolDatabase(), Instelling, GebiedID);
}

// Only the exact lower-case text "ja" counts; "Ja" and "1" read as false.
bool TmodYolIniFile::InstellingIsJa(TOraBaseDatabase& ADatabase, const QString& Instelling, int GebiedID)
{
    return InstellingByName(ADatabase, Instelling, GebiedID) == QLatin1String("ja");
}

bool TmodYolIniFile::InstellingIsJa(const QString& Instelling, int GebiedID)
{
    return InstellingIsJa(YolDatabase(), Instelling, GebiedID);
}

int TmodYolIniFile::IntInstellingByName(TOraBaseDatabase& ADatabase, const QString& Instelling, int GebiedID)
{
    const QString value = InstellingByName(ADatabase, Instelling, GebiedID);
    // Checked before the conversion so that the error names the setting and the area, with a
    // secret value masked.
    QorAssert(IsIntegerStr(value),
              QStringLiteral("De waarde van instelling %1, gebied %2 is geen integer (%3).")
                  .arg(Instelling)
                  .arg(GebiedID)
                  .arg(Masked(Instelling, value)));
    return StrToInt(value);
}

int TmodYolIniFile::IntInstellingByName(const QString& Instelling, int GebiedID)
{
    return IntInstellingByName(YolDatabase(), Instelling, GebiedID);
}

// Collects the area numbers first and then asks them one by one, stopping at the first "ja".
// Outside a hold each area asked costs a query.
bool TmodYolIniFile::InstellingIsErgensJa(const QString& Instelling)
{
    TIntegerList gebieden;
    GetGebieden(gebieden);
    for (int gebied : gebieden)
        if (InstellingIsJa(Instelling, gebied))
            return true;
    return false;
}

void TmodYolIniFile::GetGebieden(TIntegerList& AList)
{
    AList.Clear();
    TQueryHandle q = YolDatabase().OpenQuery(QStringLiteral("SELECT GEBIEDID FROM GEBIED ORDER BY GEBIEDID"));
    for (; !q->Eof(); q->Next())
        AList.Add(q->Value(0).toInt());
}

void TmodYolIniFile::LogInstellingen()
{
    TLog& log = LogOf();
    TOraBaseDatabase& db = YolDatabase();
    log.AddLog(ltDebug, QStringLiteral("*** Gebieden:"));
    {
        TQueryHandle q =
            db.OpenQuery(QStringLiteral("SELECT GEBIEDID, BESCHRIJVING FROM GEBIED ORDER BY GEBIEDID"));
        for (; !q->Eof(); q->Next())
            log.AddLog(ltDebug,
                       QStringLiteral("%1: %2").arg(q->Value(0).toInt()).arg(q->Value(1).toString()));
    }
    log.AddLog(ltDebug, QStringLiteral("*** Instellingen:"));
    // The order matters: rows with the same setting and value must be neighbours to be joined in
    // one line. Setting 5, "debug", with "ja" in areas 1 and 3 and "nee" in area 2 gives "5 debug
    // (1, 3) = ja" and "5 debug (2) = nee".
    TQueryHandle q = db.OpenQuery(QStringLiteral(
        "SELECT I.INSTELLINGID, I.NAAM, GI.WAARDE, GI.GEBIEDNR FROM GEBIEDINST GI, INSTELLING I "
        "WHERE GI.INSTELLINGNR = I.INSTELLINGID ORDER BY I.INSTELLINGID, GI.WAARDE, GI.GEBIEDNR"));
    int id = 0;
    QString name, value;
    QStringList areas;
    auto flush = [&]() {
        // Nothing has been collected yet when the first row calls this, so no line is written
        // then.
        if (!areas.isEmpty())
            log.AddLog(ltDebug, QStringLiteral("%1 %2 (%3) = %4")
                                    .arg(id)
                                    .arg(name, areas.join(QStringLiteral(", ")), Masked(name, value)));
        areas.clear();
    };
    for (; !q->Eof(); q->Next()) {
        const int rowId = q->Value(0).toInt();
        const QString rowValue = q->Value(2).toString();
        // The empty list marks the first row, so a group starts there even if its id equals the
        // initial 0.
        if (areas.isEmpty() || rowId != id || rowValue != value) {
            flush();
            id = rowId;
            name = q->Value(1).toString();
            value = rowValue;
        }
        areas << QString::number(q->Value(3).toInt());
    }
    // The last group has no following row to write it out.
    flush();
}

// Keeps the answer in a field, so a later change of either setting shows only after another call.
// The second setting is read only when the first is not "ja".
void TmodYolIniFile::ResetOntvangtExterneAanvragen(TOraBaseDatabase* ADatabase)
{
    TOraBaseDatabase& db = Db(ADatabase);
    FOntvangtExterneAanvragen = InstellingIsJa(db, QStringLiteral("front_office_koppeling"), 1) ||
                                InstellingIsJa(db, QStringLiteral("zsdms_service_aan"), 1);
}

QString TmodYolIniFile::GetInstellingByUserID(int UserID)
{
    QString s =
        YolDatabase().GetText(QStringLiteral("SELECT INSTELLING FROM GEBRUIKER WHERE GEBRUIKERID = :id"),
                              {{QStringLiteral("id"), UserID}});
    // An empty text is replaced by the default string. One of 44 characters grows to 54: ten zeros
    // follow the first 42, and the old positions 43 and 44 become 53 and 54. The result is only
    // returned, not written back.
    if (s.isEmpty())
        s = QLatin1String(DefaultUserSettingString);
    else if (s.size() == 44)
        s.insert(42, QStringLiteral("0000000000")); // the older layout
    LogOf().AddLog(ltDebug, QStringLiteral("GetInstellingByUserID(UserID: %1): %2").arg(UserID).arg(s));
    return s;
}

// Stores the string as given, with no check of its length, and commits at once on the shared
// database.
void TmodYolIniFile::SetInstellingByUserID(int UserID, const QString& Value)
{
    YolDatabase().ExecuteSQLStatement(
        QStringLiteral("UPDATE GEBRUIKER SET INSTELLING = :waarde WHERE GEBRUIKERID = :id"),
        {{QStringLiteral("waarde"), Value}, {QStringLiteral("id"), UserID}});
    YolDatabase().CommitRetaining();
}

bool TmodYolIniFile::HasUserSetting(int UserID, int Setting)
{
    const QString s = GetInstellingByUserID(UserID);
    // Settings count from 1 while the string counts from 0: in "0100" setting 2 is on. A number
    // below 1 or past the end reads as off instead of failing.
    const bool on = Setting >= 1 && Setting <= s.size() && s[Setting - 1] == u'1';
    LogOf().AddLog(ltDebug, QStringLiteral("HasUserSetting(UserID: %1; Setting: %2): %3")
                                .arg(UserID)
                                .arg(Setting)
                                .arg(on ? QStringLiteral("true") : QStringLiteral("false")));
    return on;
}
