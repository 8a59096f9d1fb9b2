// YolPE_ora: the print engine. Makes the one document of the job file named on its command
// line. "/UNATTENDED", or JOVIK_UNATTENDED=1 in the environment, answers every box without a
// user (for callers' tests and unattended runs) and only logs a document it would open. Exit code 0 after
// success, else 1.
#include "common/UserInteraction.h"
#include "common/controls/uQtUserInteraction.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "desk/couplings/clients/dmSquitXOClientKoppeling.h"
#include "desk/couplings/clients/uCorsaDocumentStore.h"
#include "desk/couplings/mail/uYolMail.h"
#include "platform/uDesktopOpener.h"
#include "printengine/fmMailOrLetter.h"
#include "printengine/fmMain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Yol Print Engine"));
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool unattended = ParseCommandLine(arguments).Unattended ||
                            qEnvironmentVariable("JOVIK_UNATTENDED") == QLatin1String("1");
    if (unattended) {
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
        // Nobody to look at an opened document: the log says what would have opened.
        SetDocumentOpener([](const QUrl& Url) {
            Log().AddLog(ltStandard, QStringLiteral("Niet geopend (zonder gebruiker): ") + Url.toLocalFile());
            return true;
        });
    } else
        InstallQtUserInteraction();
    InstallYolMailVenster(unattended);
    InstallCorsaCoupling();
    InstallSquitXODocumenten(YolDatabase());
    Log().SetLogName(QStringLiteral("jovprinter.txt"));
    Log().SetLogTypes({});
    TfrmMain window(arguments);
    if (!unattended)
        SetUitvoerKeuzes(std::make_shared<TDialoogKeuzes>(&window));
    window.show();
    app.exec();
    Log().Flush();
    return window.ExitCode();
}
