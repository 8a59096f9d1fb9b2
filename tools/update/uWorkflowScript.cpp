// The loader reads the whole file before it connects, asks about the version before it
// writes, and runs every line inside the database object's transaction. A "COMMIT" line
// does nothing here: committing half a script would make a second run fail half-way.
#include "tools/update/uWorkflowScript.h"

#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/Win1252.h"
#include "common/uOraBaseDatabase.h"
#include "database/uCreateSchema.h"
#include "tools/update/dmDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

// LoadWorkflowScript feeds a script to the database line by line, each remaining line being one
// complete statement, and commits after the last or rolls back at the first failure.
// ReadScriptLines supplies the decoded lines with their positions intact, so a failure can be
// reported by its line number. Expected refusals come back as an Outcome with the result, while
// other errors are raised again after a rollback. A connection made here is also closed here; one
// the caller already had stays open. DeepestMessage follows the inner exceptions to the last,
// whose text is the one shown for a failed statement.
QString DeepestMessage(const Exception& E)
{
    const Exception* e = &E;
    while (e->InnerException())
        e = e->InnerException();
    return e->Message();
}

} // namespace

QStringList ReadScriptLines(const QString& AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(
            QStringLiteral("Het script %1 kan niet worden gelezen: %2").arg(AFileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    QString text;
    // A byte order mark settles the encoding and is cut off, three bytes for UTF-8 and two for
    // UTF-16, so that it does not become part of the first statement.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(bytes.mid(3));
    else if (bytes.startsWith("\xFF\xFE"))
        text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    else if (bytes.startsWith("\xFE\xFF"))
        text = QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    else {
        // Text that is valid UTF-8 beyond ASCII is no ANSI text: reading it as Windows-1252
        // would store every accented letter as two wrong ones.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8.decode(bytes);
        // Plain ASCII reads the same both ways. A lone byte E9 between ASCII letters is invalid
        // UTF-8, so that file is read as Windows-1252, where it is "é".
        text = utf8.hasError() ? Win1252Decode(bytes) : decoded;
    }
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    // Only the empty element behind the final line break goes. Blank lines elsewhere stay, because
    // the caller derives line numbers from the positions.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

TWorkflowScriptResult LoadWorkflowScript(TOraBaseDatabase& ADatabase, const QString& AFileName,
                                         const std::function<void(const QString&)>& ALog)
{
    const auto log = [&](const QString& line) {
        if (ALog)
            ALog(line);
    };
    TWorkflowScriptResult result;
    log(QStringLiteral("openen ") + AFileName);
    if (!QFileInfo(AFileName).isFile()) {
        result.Outcome = wsNoFile;
        result.Message = QStringLiteral("Het script %1 bestaat niet.").arg(AFileName);
        UserInteraction().ShowError(result.Message);
        log(QStringLiteral("klaar"));
        return result;
    }
    // Outside the try block: a file that cannot be read raises before there is a connection to
    // close or work to roll back.
    const QStringList lines = ReadScriptLines(AFileName);
    log(QStringLiteral("geopend ") + AFileName);

    // Must be noted before Connect, as afterwards both cases look alike. finish tests the
    // connection again because Connect itself may have failed.
    const bool connectHere = !ADatabase.Connected();
    const auto finish = [&] {
        if (connectHere && ADatabase.Connected()) {
            ADatabase.DisConnect();
            log(QStringLiteral("disconnected"));
        }
        log(QStringLiteral("klaar"));
    };
    try {
        if (connectHere) {
            log(QStringLiteral("connect naar oracle db"));
            ADatabase.Connect();
        }
        bool goOn = true;
        // Counted first, since selecting from a missing table would raise an error instead of
        // giving a clear answer. Oracle stores unquoted names in capitals, hence the capitals in
        // the comparison.
        if (ADatabase.CountRecord(
                QStringLiteral("SELECT count(*) FROM USER_TABLES WHERE TABLE_NAME = 'JOVERSIE'")) == 0) {
            result.Outcome = wsNoVersionTable;
            result.Message = QStringLiteral("De database heeft geen versietabel JOVERSIE: maak eerst het "
                                            "databaseschema aan. Het script wordt niet uitgevoerd.");
            UserInteraction().ShowError(result.Message);
            goOn = false;
        } else {
            TQueryHandle q = ADatabase.OpenQuery(QStringLiteral("select * from joversie"));
            // An empty version table raises no question: the script runs straight away.
            if (!q->IsEmpty()) {
                const QString version = q->FieldByName(QStringLiteral("VERSIENUMMER")).toString();
                if (version == SchemaVersion()) {
                    goOn = UserInteraction().AskYesNo(
                        QStringLiteral("De database is al gereed, wilt u toch het script uitvoeren?"));
                    // Stands only when the answer is no; after a yes it is overwritten by wsFailed
                    // or wsLoaded.
                    result.Outcome = wsNotRun;
                } else {
                    result.Outcome = wsWrongVersion;
                    result.Message =
                        QStringLiteral("De database is al vol, maar wel verkeerde versie, %1 ipv %2")
                            .arg(version, SchemaVersion());
                    UserInteraction().ShowMessage(result.Message);
                    goOn = false;
                }
            }
        }
        if (!goOn) {
            log(QStringLiteral("script wordt niet uitgevoerd"));
            finish();
            return result;
        }
        for (int k = 0; k < lines.size(); ++k) {
            const QString line = Trim(lines[k]);
            if (line.isEmpty() || line.contains(QLatin1String("/*")))
                continue;
            // The statement end is taken off before the comparison, so that "COMMIT;" is
            // recognised as well as "COMMIT".
            const QString statement = RemoveStatementEnd(line);
            if (Trim(statement).compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0)
                continue;
            log(QStringLiteral("executing ") + line);
            try {
                ADatabase.ExecuteSQLStatement(statement);
            } catch (const Exception& e) {
                const QString message = DeepestMessage(e);
                log(QStringLiteral("FAIL ") + line + QStringLiteral(" want ") + message);
                // Rolled back before the message is shown, so the transaction does not stay open
                // while the user reads it.
                ADatabase.RollbackRetaining();
                result.Outcome = wsFailed;
                result.FailedLine = k + 1;
                // The statement and the message are filled in by one arg call, so a "%3" inside
                // the statement is not replaced by the message.
                result.Message =
                    QStringLiteral("Regel %1 van het script is mislukt:\n%2\nDe database meldt: %3\n"
                                   "Er is niets ingevoerd.")
                        .arg(k + 1)
                        .arg(line, message);
                UserInteraction().ShowError(result.Message);
                finish();
                return result;
            }
            ++result.Executed;
            log(QStringLiteral("executed "));
        }
        // The only commit of the load, reached when no statement has failed.
        ADatabase.CommitRetaining();
        log(QStringLiteral("commited"));
        result.Outcome = wsLoaded;
    } catch (...) {
        // A rollback that fails as well is swallowed here, so that the caller receives the
        // original error.
        try {
            if (ADatabase.Connected())
                ADatabase.RollbackRetaining();
        } catch (const Exception&) {
        }
        finish();
        throw;
    }
    finish();
    return result;
}
