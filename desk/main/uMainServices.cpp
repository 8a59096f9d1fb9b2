// The stand-ins of the main program's neighbours.
#include "desk/main/uMainServices.h"

#include "common/dmYOLIniFile.h"

#include <QDir>
#include <QProcess>

void TInstellingenScherm::ReadIni(TmodYolIniFile& Ini, const QString& IniFile)
{
    Ini.LoadIni(IniFile);
}

void TInstellingenScherm::SetDatabaseProperties(TmodYolIniFile& Ini, TOraBaseDatabase& Db)
{
    Ini.SetDatabaseProperties(&Db);
}

bool TProgramStarter::Start(const QString& Program, const QStringList& Arguments)
{
    return QProcess::startDetached(Program, Arguments);
}

bool DocumentUpdatesPending(const QString& ProgramDir)
{
    const QDir dir(ProgramDir);
    if (!QDir(dir.filePath(QStringLiteral("docupdate")))
             .entryList({QStringLiteral("*.xml")}, QDir::Files)
             .isEmpty())
        return true;
    const QDir replace(dir.filePath(QStringLiteral("docreplace4")));
    return replace.exists() && !replace.entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty();
}
