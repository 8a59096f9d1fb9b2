// The connection file goes through the ini module both ways, so the tool writes exactly what
// the programs read; the connection of the checks is made by the same reading.
#include "tools/setup/uSetupSettings.h"

#include "common/SysUtils.h"
#include "common/dmYOLIniFile.h"
#include "common/uOraBaseDatabase.h"
#include "tools/update/dmDatabase.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

// Translates between the connection file's keys, the window's fields and a database object.
// Reading and writing must stay mirror images, because ApplyConnectionSettings also builds a
// connection by first writing the fields to an ini in memory. A filled filename decides for SQLite
// before connectiontype is looked at. Apart from that, the code lists PostgreSQL service names and
// picks the character-set query for each backend.
TSetupSettings SetupSettingsFromIni(const TmodYolIniFile& AIni)
{
    TSetupSettings s;
    const auto key = [&](const char* name) { return AIni.IniByName(QLatin1String(name)); };
    s.FileName = key("filename");
    if (!s.FileName.isEmpty())
        s.ConnectionType = ctSQLite;
    else if (SameText(key("connectiontype"), QStringLiteral("netdirect")))
        s.ConnectionType = ctDirect;
    else
        // Any other value, also none, is read by the programs as a service name.
        s.ConnectionType = ctService;
    s.IPAdres = key("ipadres");
    bool ok = false;
    // "5432" gives 5432; an empty or non-numeric text gives 0.
    s.Poort = Trim(key("ippoort")).toInt(&ok);
    if (!ok)
        s.Poort = 0;
    s.ClientType = key("clienttype");
    s.SID = key("SID");
    s.UseUnicode = Trim(key("useunicode")) == QLatin1String("ja");
    s.UserName = key("username");
    s.Password = key("password");
    s.BehUserName = key("beh_username");
    s.BehPassword = key("beh_password");
    s.Charset = key("charset");
    return s;
}

void SetupSettingsToIni(const TSetupSettings& s, TmodYolIniFile& AIni)
{
    AIni.NewIni(AIni.IniFileName());
    // SQLite is written as "client" too; the filename key added at the end is what makes the
    // reader recognise it.
    AIni.AddIni(QStringLiteral("connectiontype"),
                s.ConnectionType == ctDirect ? QStringLiteral("netdirect") : QStringLiteral("client"));
    AIni.AddIni(QStringLiteral("ipadres"), Trim(s.IPAdres));
    AIni.AddIni(QStringLiteral("ippoort"), QString::number(s.Poort));
    AIni.AddIni(QStringLiteral("clienttype"), s.ClientType);
    AIni.AddIni(QStringLiteral("SID"), Trim(s.SID));
    AIni.AddIni(QStringLiteral("encryptedpw"), QStringLiteral("ja"));
    AIni.AddIni(QStringLiteral("useunicode"), s.UseUnicode ? QStringLiteral("ja") : QStringLiteral("nee"));
    AIni.AddIni(QStringLiteral("username"), s.UserName);
    AIni.AddIni(QStringLiteral("password"), s.Password);
    AIni.AddIni(QStringLiteral("beh_username"), s.BehUserName);
    AIni.AddIni(QStringLiteral("beh_password"), s.BehPassword);
    AIni.AddIni(QStringLiteral("charset"), Trim(s.Charset));
    // Written for SQLite only: a path left over in the field would otherwise turn a direct or
    // service connection into SQLite at the next reading.
    if (s.ConnectionType == ctSQLite)
        AIni.AddIni(QStringLiteral("filename"), Trim(s.FileName));
}

void ApplyConnectionSettings(const TSetupSettings& ASettings, TOraBaseDatabase& ADatabase)
{
    TmodYolIniFile ini;
    // This ini is never saved; it only carries the fields to SetManagementConnection.
    SetupSettingsToIni(ASettings, ini);
    SetManagementConnection(ini, ADatabase);
    ADatabase.SetDatabaseName(QStringLiteral("setupDatabase"));
}

QStringList PgServiceNames()
{
    QStringList files;
    const QString user = qEnvironmentVariable("PGSERVICEFILE");
    // The user's file comes first, so its names lead the list. Each environment variable, when
    // set, replaces the default location.
    files << (user.isEmpty() ? QDir::homePath() + QStringLiteral("/.pg_service.conf") : user);
    const QString sysconf = qEnvironmentVariable("PGSYSCONFDIR");
    files << (sysconf.isEmpty() ? QStringLiteral("/etc/postgresql-common") : sysconf) +
                 QStringLiteral("/pg_service.conf");
    // Matches a section header alone on its line: "  [ prod ]" yields "prod" after trimming, while
    // "#[prod]" and "host=x" are passed over.
    static const QRegularExpression section(QStringLiteral("^\\s*\\[([^\\]]+)\\]\\s*$"));
    QStringList names;
    for (const QString& name : files) {
        // A file that cannot be opened, or does not exist, is skipped; with neither file the list
        // is empty.
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QTextStream in(&file);
        while (!in.atEnd()) {
            const auto m = section.match(in.readLine());
            if (m.hasMatch() && !names.contains(m.captured(1).trimmed()))
                names << m.captured(1).trimmed();
        }
    }
    return names;
}

QString CharacterSetQuery(TDbBackend ABackend)
{
    // Every backend other than PostgreSQL gets the SQLite statement.
    return ABackend == dbPostgreSQL ? QStringLiteral("SHOW server_encoding")
                                    : QStringLiteral("PRAGMA encoding");
}
