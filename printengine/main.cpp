// YolPE_ora: the print engine. Makes the one document of the job file named on its command
// line. "/UNATTENDED", or JOVIK_UNATTENDED=1 in the environment, answers every box without a
// user (for callers' tests and unattended runs). Exit code 0 after success, else 1.
#include "common/UserInteraction.h"
#include "common/controls/uQtUserInteraction.h"
#include "common/uLog.h"
#include "printengine/fmMain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Yol Print Engine"));
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (ParseCommandLine(arguments).Unattended ||
        qEnvironmentVariable("JOVIK_UNATTENDED") == QLatin1String("1"))
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
    else
        InstallQtUserInteraction();
    Log().SetLogName(QStringLiteral("jovprinter.txt"));
    Log().SetLogTypes({});
    TfrmMain window(arguments);
    window.show();
    app.exec();
    Log().Flush();
    return window.ExitCode();
}
