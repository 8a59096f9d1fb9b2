// The setup tool's fields without the window: the connection file as the tool reads and
// writes it through the ini module, the connection made from the fields (signed in with the
// management account), the service names PostgreSQL knows and the character-set query.
#pragma once

#include "common/uSqlDialect.h"

#include <QString>
#include <QStringList>

class TmodYolIniFile;
class TOraBaseDatabase;

// The entries of "Connectie type", in list order; ctNone while none is chosen.
enum TSetupConnectionType { ctNone = -1, ctSQLite = 0, ctDirect = 1, ctService = 2 };

struct TSetupSettings {
    TSetupConnectionType ConnectionType = ctNone;
    QString FileName; // SQLite
    QString IPAdres;  // PostgreSQL over TCP/IP
    int Poort = 0;
    QString ClientType; // kept as read; no program uses it
    QString SID;        // database name (TCP/IP) or service name
    bool UseUnicode = false;
    QString UserName = QStringLiteral("vostra");
    QString Password;
    QString BehUserName = QStringLiteral("vostra");
    QString BehPassword;
    QString Charset = QStringLiteral("AL32UTF8");
};

// The fields from a loaded connection file (passwords already decoded by the ini module).
TSetupSettings SetupSettingsFromIni(const TmodYolIniFile& AIni);

// Replaces the module's lines by the keys the tool writes, in their order: connectiontype,
// ipadres, ippoort, clienttype, SID, encryptedpw ("ja"), useunicode, username, password,
// beh_username, beh_password, charset, and filename for an SQLite file. The passwords are
// held plain; the ini module scrambles them when it saves.
void SetupSettingsToIni(const TSetupSettings& ASettings, TmodYolIniFile& AIni);

// Sets up a database object from the fields as every program would read the saved file,
// signed in with the management account.
void ApplyConnectionSettings(const TSetupSettings& ASettings, TOraBaseDatabase& ADatabase);

// The service names of the user's and the system's pg_service.conf, each once, in file order.
QStringList PgServiceNames();

// The statement that answers the database's character set in its first column.
QString CharacterSetQuery(TDbBackend ABackend);
