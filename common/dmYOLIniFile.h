// The ini module: reads the connection file jovik_ora.ini beside the program, gives the
// database object its connection properties, answers the settings the database keeps per
// area and reads and writes the per-user settings string.
#pragma once

#include "common/QorIntlist.h"
#include "common/StringList.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <memory>

// Window preferences that the main window derives from the user's settings string.
class TUserSetting {
public:
    int BedrijfDigDosHeight() const { return FBedrijfDigDosPrefHeight; }
    void SetBedrijfDigDosHeight(int v) { FBedrijfDigDosPrefHeight = v; }
    bool BedrijfMaximized() const { return FBedrijfPrefMaximized; }
    void SetBedrijfMaximized(bool v) { FBedrijfPrefMaximized = v; }
    bool DrankEnHoreca() const { return FDrankEnHoreca; }
    void SetDrankEnHoreca(bool v) { FDrankEnHoreca = v; }
    bool Evenementen() const { return FEvenementen; }
    void SetEvenementen(bool v) { FEvenementen = v; }
    int SubPersoonDigDosHeight() const { return FSubPersoonDigDosPrefHeight; }
    void SetSubPersoonDigDosHeight(int v) { FSubPersoonDigDosPrefHeight = v; }
    bool SubPersoonMaximized() const { return FSubPersoonPrefMaximized; }
    void SetSubPersoonMaximized(bool v) { FSubPersoonPrefMaximized = v; }

private:
    int FBedrijfDigDosPrefHeight = 0;
    bool FBedrijfPrefMaximized = false;
    bool FDrankEnHoreca = false;
    bool FEvenementen = false;
    int FSubPersoonDigDosPrefHeight = 0;
    bool FSubPersoonPrefMaximized = false;
};

// The user settings string when the database holds none.
inline constexpr const char* DefaultUserSettingString =
    "636307FN0OI0591201000951051020900902000010000000000000";

class TmodYolIniFile : public QObject {
public:
    // DataModuleCreate; the first module made is the program's (modYolIniFile()).
    explicit TmodYolIniFile(QObject* parent = nullptr);
    ~TmodYolIniFile() override;

    // Loads the ini file; an empty name means jovik_ora.ini in the program's folder. When that
    // default file is missing the embedded database is used. A named file that is missing,
    // empty or unreadable raises EFileError and leaves the loaded settings as they were.
    void LoadIni(const QString& AFileName = QString());
    // Writes the loaded lines back, owner-only, never with a readable password where the
    // file holds scrambled ones; a failed write leaves the file as it was.
    void SaveIniFile();
    // Starts an empty file of that name (written by SaveIniFile), as a tool that writes
    // the whole file anew does.
    void NewIni(const QString& AFileName);
    void AddIni(const QString& AName, const QString& AValue);
    QString IniByName(const QString& Instelling) const;
    const QString& IniFileName() const { return FIniFileName; }
    // No ini file beside the program: the SQLite file in the user's data folder.
    bool UsesEmbeddedDefault() const { return FEmbeddedDefault; }

    void SetDatabaseProperties(TOraBaseDatabase* ADatabase = nullptr, TLog* ALog = nullptr);
    std::unique_ptr<TYolDatabase> CreateDb(const QString& DbName, TLog* ALog);

    QString InstellingByName(TOraBaseDatabase& ADatabase, const QString& Instelling, int GebiedID);
    QString InstellingByName(const QString& Instelling, int GebiedID);
    bool InstellingIsJa(TOraBaseDatabase& ADatabase, const QString& Instelling, int GebiedID);
    bool InstellingIsJa(const QString& Instelling, int GebiedID);
    int IntInstellingByName(TOraBaseDatabase& ADatabase, const QString& Instelling, int GebiedID);
    int IntInstellingByName(const QString& Instelling, int GebiedID);
    bool InstellingIsErgensJa(const QString& Instelling);
    void GetGebieden(TIntegerList& AList);
    void LogInstellingen();
    // Read from the given database, the program's one when none is given.
    void ResetOntvangtExterneAanvragen(TOraBaseDatabase* ADatabase = nullptr);
    bool OntvangtExterneAanvragen() const { return FOntvangtExterneAanvragen; }

    QString GetInstellingByUserID(int UserID);
    void SetInstellingByUserID(int UserID, const QString& Value);
    bool HasUserSetting(int UserID, int Setting);
    TUserSetting& UserSetting() { return *FUserSetting; }

    // The key of the password scrambling: the setting "ini/wachtwoordsleutel" of the program
    // settings, "ZXQ" when it is not set (the key every program and tool has always used).
    QString CipherKey() const;

    // While held (TVasteInstellingen), InstellingByName answers each setting of an area from
    // its first read: a run that reads the same settings for every row it sends.
    void HoudInstellingenVast();
    void LaatInstellingenLos();

private:
    TLog& LogOf() const;
    TOraBaseDatabase& Db(TOraBaseDatabase* db) const;

    int FVastDiepte = 0;
    QHash<QString, QString> FVasteInstellingen;
    QSet<QString> FVasteGebieden; // areas whose settings are all in FVasteInstellingen

    QString FIniFileName;
    TStringList FInilist;
    bool FOntvangtExterneAanvragen = false;
    QString FOriPassword;
    QString FOriBehPassword;
    std::unique_ptr<TUserSetting> FUserSetting;
    bool FEmbeddedDefault = false;
    bool FUtf8 = false; // the file was UTF-8 (with a byte-order mark), not the ANSI code page
};

// Settings read once for the life of the object (nested ones share the first).
class TVasteInstellingen {
public:
    explicit TVasteInstellingen(TmodYolIniFile& Ini) : FIni(Ini) { FIni.HoudInstellingenVast(); }
    ~TVasteInstellingen() { FIni.LaatInstellingenLos(); }
    TVasteInstellingen(const TVasteInstellingen&) = delete;
    TVasteInstellingen& operator=(const TVasteInstellingen&) = delete;

private:
    TmodYolIniFile& FIni;
};

// The program's ini module; nullptr before one is made.
TmodYolIniFile* modYolIniFile();

// The password scrambling of the ini file: every byte in the ANSI code page shifted by the
// sum of the key's bytes, modulo 256. It hides nothing from a reader who has a program.
QString ScrambleIniPassword(const QString& APassword, const QString& AKey);
QString UnscrambleIniPassword(const QString& AScrambled, const QString& AKey);

// Settings whose values are secrets: never logged or shown.
bool IsSecretInstelling(const QString& Instelling);

// The embedded default database: one SQLite file shared by all programs of the user.
QString DefaultDatabaseFile();
