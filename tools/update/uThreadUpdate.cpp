// The run of the update tool: open the database, check the package against the database and
// the tool, stage the files, run the database part with the password step and the version
// record as one transaction, then put the files into place.
#include "tools/update/uThreadUpdate.h"

#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/uLog.h"
#include "common/uPasswordHash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Execute carries both kinds of run, on the worker thread through run or on a caller's own thread;
// it opens the database, branches to RunRepair or RunUpdate and turns their exceptions into
// RunFailed and a false result. RunUpdate depends on its order: CheckPackage refuses before
// anything is staged, the stage is filled before the transaction starts, and Apply follows Commit.
// A failure before Commit leads to a rollback and a discarded stage, while one in Apply leaves the
// database updated. The modules behind FModules belong to the caller and log through ThreadLog as
// long as the thread object lives.
const QString MarkerVijfZes = QStringLiteral("4.[56]");

// Text that is not wholly a number, such as "9.1" or an empty part, and a number too large for an
// int both count as 0.
int WholeOrZero(const QString& AText)
{
    bool ok = false;
    const int n = AText.toInt(&ok);
    return ok ? n : 0;
}

// A file of the folder by its name without regard to case; empty when there is none.
QString FindWithoutCase(const QString& AFolder, const QString& AName)
{
    // The entries are bare names, so AFolder must end in "/" for the result to be a path. The path
    // has the spelling found on disk, which matters where the file system distinguishes case.
    for (const QString& entry : QDir(AFolder).entryList(QDir::Files | QDir::Hidden))
        if (entry.compare(AName, Qt::CaseInsensitive) == 0)
            return AFolder + entry;
    return QString();
}

} // namespace

int VersionNumber(const QString& AVersion)
{
    const QString text = QString(AVersion).replace(u',', u'.');
    const qsizetype at = text.indexOf(u'.');
    // Without a separator the text is the main number alone: "5" gives 50000, the same as "5.0".
    if (at < 0)
        return WholeOrZero(text) * 10000;
    // The part behind the first dot counts as a whole number, not as decimals, so "4.10" (40010)
    // ranks above "4.9" (40009).
    return WholeOrZero(text.left(at)) * 10000 + WholeOrZero(text.mid(at + 1));
}

TThreadUpdate::TThreadUpdate(TUpdateModules& AModules, TUpdateType AUpdateType, QObject* AParent)
    : QThread(AParent), FModules(AModules), FUpdateType(AUpdateType)
{
    // The callback holds a bare pointer to this object, and each module has one callback. A second
    // thread object on the same modules would take the logging over, and destroying the first
    // would then silence the second.
    const auto log = [this](TObject*, const QString& text, int number) { ThreadLog(text, number); };
    FModules.Database.SetOnLog(log);
    FModules.Data.SetOnLog(log);
    FModules.Updates.SetOnLog(log);
}

TThreadUpdate::~TThreadUpdate()
{
    // The modules live on after this object; emptying the callbacks keeps later log calls from
    // reaching a destroyed thread.
    FModules.Database.SetOnLog({});
    FModules.Data.SetOnLog({});
    FModules.Updates.SetOnLog({});
}

// To be called before the run: CheckPackage compares the product version with the package's
// MinVersion, and an empty one counts as 0, so a package asking for "4.0" would be refused. The
// file version only appears in that refusal.
void TThreadUpdate::SetVersions(const QString& AProductVersion, const QString& AFileVersion)
{
    FProductVersion = AProductVersion;
    FFileVersion = AFileVersion;
}

void TThreadUpdate::ThreadLog(const QString& AText, int ANumber)
{
    Log().AddLog(ltStandard, AText);
    // A negative number is for the log file only: the window would show nothing.
    if (ANumber >= 0)
        emit ProgressLine(AText, ANumber);
}

// The result is dropped here; a listener on the thread learns of a failure through RunFailed.
void TThreadUpdate::run()
{
    Execute();
}

bool TThreadUpdate::Execute()
{
    const bool repair = FUpdateType == utRepair;
    try {
        ThreadLog(QStringLiteral("Opening DB"), 0);
        FModules.Database.Open();
        // Returning from Open is not taken as proof of a connection. The exception goes to the
        // handler below, so this case is closed and reported like any other failure.
        if (!FModules.Database.Active())
            throw EDatabaseError(
                QStringLiteral("Er is geen verbinding met de database; er is niets gewijzigd."));
        FModules.Data.ForgetDocDir();
        if (repair)
            RunRepair();
        else
            RunUpdate();
    } catch (const Exception& e) {
        Log().AddLog(ltError, e.Message());
        ThreadLog(QStringLiteral("Closing database"), 0);
        // Closed before RunFailed is sent, so the connection is not kept open while a listener
        // shows the message.
        FModules.Database.Close();
        emit RunFailed(e.Message());
        return false;
    } catch (const std::exception& e) {
        ThreadLog(QStringLiteral("Closing database"), 0);
        FModules.Database.Close();
        emit RunFailed(QString::fromLocal8Bit(e.what()));
        return false;
    }
    ThreadLog(QStringLiteral("Closing database"), 0);
    FModules.Database.Close();
    ThreadLog(repair ? QStringLiteral("Reparatie uitgevoerd") : QStringLiteral("Update uitgevoerd"), 0);
    return true;
}

// The repair is one transaction. A failure is rolled back and logged here, then raised again so
// that Execute closes the database and reports it.
void TThreadUpdate::RunRepair()
{
    TmodDatabase& db = FModules.Database;
    ThreadLog(QStringLiteral("Start repararatie"), 0);
    try {
        db.StartTransaction();
        FModules.Repair.Repair();
        db.Commit();
    } catch (const Exception& e) {
        db.Rollback();
        ThreadLog(QStringLiteral("Reparatie faalt (") + e.Message() + u')', 0);
        throw;
    }
    ThreadLog(QStringLiteral("Reparatie klaar"), 0);
}

// Converts nothing: it recognises the old form by its shape and warns. True means such a file was
// found; a missing file or another shape gives false, and a file that cannot be opened raises and
// ends the run.
bool TThreadUpdate::ConvertScrambledIni(const QString& AName)
{
    const QString path = FindWithoutCase(FModules.Updates.ProgramDir(), AName);
    ThreadLog(QStringLiteral(" Updating inifile ") + AName, 1);
    if (path.isEmpty()) {
        // The embedded database needs no connection file, and the other two belong to
        // programs that may not be installed.
        ThreadLog(QStringLiteral(" Updating cancelled"), 1);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Kan '%1' niet lezen: %2").arg(path, file.errorString()));
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    // A closing line break leaves an empty last element after the split. Removing it makes
    // "text\r\n" count as one line, which the test below relies on.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Only a single line of 41 characters or more is taken for the scrambled form. An empty file
    // has no lines left here, and testing the size first keeps first() from being called on an
    // empty list.
    if (lines.size() != 1 || lines.first().size() <= 40) {
        ThreadLog(QStringLiteral(" Updating cancelled"), 1);
        return false;
    }
    ThreadLog(QStringLiteral(" We think it is a scrambled one: ") + AName, 1);
    // The old scrambled form cannot be read back here: say so and leave the file alone.
    const QString text =
        QStringLiteral("Het bestand '%1' staat in de oude versleutelde vorm, die dit programma niet "
                       "kan lezen. Het bestand is niet gewijzigd; schrijf het opnieuw met "
                       "JovikSetup_ora.")
            .arg(path);
    Log().AddLog(ltImportant, text);
    ThreadLog(text, 1);
    UserInteraction().ShowWarning(text);
    return true;
}

void TThreadUpdate::ConvertScrambledInis()
{
    // The other two files are looked at only when the first has the old form. Their results are
    // not needed, since each gives its own warning and the update goes on.
    if (ConvertScrambledIni(QStringLiteral("jovik_ora.ini"))) {
        ConvertScrambledIni(QStringLiteral("ploom.ini"));
        ConvertScrambledIni(QStringLiteral("Nerv_ORA.ini"));
    }
}

void TThreadUpdate::CheckPackage(const TUpdatePackage& APackage)
{
    TmodDatabase& db = FModules.Database;
    ThreadLog(QStringLiteral("Checking version"), 0);
    const QString version = FModules.Data.CheckVersion();
    ThreadLog(QStringLiteral("databaseversion: ") + version, 1);
    ThreadLog(QStringLiteral("oldversion: ") + APackage.OldVersion, 1);
    ThreadLog(QStringLiteral("newversion: ") + APackage.NewVersion, 1);
    ThreadLog(QStringLiteral("minversion: ") + APackage.MinVersion, 1);
    ThreadLog(QStringLiteral("script: ") + APackage.Script, 1);
    ThreadLog(QStringLiteral("prescript: ") + APackage.PreScript, 1);
    ThreadLog(QStringLiteral("special: ") + APackage.Special, 1);
    ThreadLog(QStringLiteral("beschrijving: ") + APackage.Beschrijving, 1);
    db.SetIniNewVersion(APackage.NewVersion);
    db.SetIniOldVersion(APackage.OldVersion);
    // Still the bare name from the ini; RunUpdate replaces it with the full path once the checks
    // have passed.
    db.SetPreScript(APackage.PreScript);
    db.SetSpecialIni(APackage.Special);

    // Compared as numbers: a tool of version 4.9 (40009) is refused by a MinVersion of 4.10
    // (40010). An empty MinVersion counts as 0.
    if (VersionNumber(FProductVersion) < VersionNumber(APackage.MinVersion))
        throw Exception(
            QStringLiteral("Sorry, deze update kan alleen worden uitgevoerd door een update-progamma met "
                           "minimaal versie %1, het programma is versie %2 (%3).")
                .arg(APackage.MinVersion, FProductVersion, FFileVersion));
    // The marker is compared as literal text, not as a pattern. For other packages the database
    // version must equal OldVersion character for character.
    if (APackage.OldVersion != MarkerVijfZes) {
        if (version != APackage.OldVersion)
            throw Exception(
                QStringLiteral("Sorry, deze update is bedoeld voor '%1', de database is nu versie '%2'")
                    .arg(APackage.OldVersion, version));
    } else {
        if (version != QLatin1String("4.5") && version != QLatin1String("4.6"))
            throw Exception(
                QStringLiteral(
                    "Sorry, deze update is bedoeld voor '4.5' of '4.6', de database is nu versie '%1'")
                    .arg(version));
        // Replaces the marker by the version really found, so the database object holds "4.5" or
        // "4.6" as the old version.
        db.SetIniOldVersion(version);
    }
    // The new version goes into JOVERSIE: it must be a version.
    if (!jovupdate::IsVersionText(APackage.NewVersion))
        throw Exception(
            QStringLiteral("Sorry, deze update heeft geen geldige nieuwe versie ('%1'); er is niets "
                           "gewijzigd.")
                .arg(APackage.NewVersion));
    CheckPackageNames(APackage);
}

void TThreadUpdate::RunUpdate()
{
    TmodDatabase& db = FModules.Database;
    TmodUpdates& updates = FModules.Updates;
    jovupdate::TmodData& data = FModules.Data;

    const QString ini = updates.GetFileName(FUpdateIndex);
    // No folder for the index means no choice was made; the index starts at -1.
    if (updates.GetFileDir(FUpdateIndex).isEmpty())
        throw Exception(QStringLiteral("Er is geen update gekozen."));
    const TUpdatePackage package = ReadUpdatePackage(ini);
    ThreadLog(QStringLiteral(" Loading ini ") + ini, 1);
    // Runs before CheckPackage, so the warning also appears when the package is then refused.
    ConvertScrambledInis();
    CheckPackage(package);

    const QString packageDir = package.Folder;
    const QString programDir = updates.ProgramDir();
    const QString script = packageDir + package.Script;
    // An absent prescript must stay empty; with the folder put in front it would look like a name.
    db.SetPreScript(package.PreScript.isEmpty() ? QString() : packageDir + package.PreScript);
    ThreadLog(packageDir + QStringLiteral(" naar ") + programDir, 1);
    if (!QFileInfo(programDir + QStringLiteral("Jovik_ora")).isFile())
        throw Exception(
            QStringLiteral("Het updateprogramma moet in dezelfde directory staan als 'Jovik_ora', "
                           "verplaats het updateprogramma met subdirectory naar de juiste plaats"));

    TFileStage& stage = updates.Stage();
    // The stage belongs to the updates module and outlives a run. Temporary files left from an
    // earlier run would otherwise be put into place by this one's Apply.
    stage.Discard();
    try {
        updates.CopyNewMRUS(packageDir + QStringLiteral("models/"));
        if (package.NewVersion == QLatin1String("4.4"))
            updates.DeleteAPVModels44Specific();
        else if (package.NewVersion == QLatin1String("4.7"))
            updates.DeleteSXOModels47Specific();
        updates.CopyNewExes(packageDir + QStringLiteral("executables/"), programDir);

        // Opened here so that UpdateDatabase joins this transaction instead of committing its own;
        // the password step and version records then stand or fall with the script.
        db.StartTransaction();
        updates.UpdateDatabase(script);
        const int hashed = HashPlainUserPasswordsInTransaction(db.Connection());
        ThreadLog(QStringLiteral("Wachtwoorden in hashvorm gezet: %1").arg(hashed), 1);
        // Asks for the version before NewVersion below records the new one; after that call this
        // test could no longer recognise a 4.3 database.
        if (data.CheckVersion() == QLatin1String("4.3")) {
            ThreadLog(QStringLiteral("Velmarkse update 4.3 naar 4.4: docversie updaten"), 1);
            data.NewDocVersion(package.NewVersion);
        }
        if (package.NewVersion == QLatin1String("4.6")) {
            ThreadLog(QStringLiteral("Update 4.6 ZsDms: docversie updaten"), 1);
            data.NewDocVersion(package.NewVersion);
        }
        if (package.NewVersion == QLatin1String("4.8") && package.Special == QLatin1String("Velmark")) {
            ThreadLog(QStringLiteral("Update 4.8 Velmark: docversie updaten"), 1);
            data.NewDocVersion(package.NewVersion);
        }
        // Recorded last, after every other database step has succeeded, and committed together
        // with them.
        data.NewVersion(package.NewVersion);
        db.Commit();
    } catch (...) {
        // Staging can fail before the transaction has started, hence the test. Catching everything
        // makes sure the temporary files are discarded whatever was raised.
        if (db.InTransaction())
            db.Rollback();
        stage.Discard();
        throw;
    }
    // Committed: now the files.
    const QStringList problems = stage.Apply();
    for (const QString& problem : problems) {
        Log().AddLog(ltError, problem);
        ThreadLog(problem, 1);
    }
    if (!problems.isEmpty())
        throw Exception(
            QStringLiteral("De database is bijgewerkt, maar niet elk bestand kon op zijn plaats worden "
                           "gezet:\n") +
            problems.join(u'\n'));
    ThreadLog(QStringLiteral("Update geinstalleerd"), 0);
}
