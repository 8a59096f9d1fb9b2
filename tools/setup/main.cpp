// JovikSetup_ora: the setup tool, run by an administrator.
#include "common/controls/uQtUserInteraction.h"
#include "tools/setup/uMain.h"

#include <QApplication>

// Calls InstallQtUserInteraction before the window is built, then runs TfrmMain modally as the
// whole program; accepting and cancelling both end with exit code 0.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("JovikSetup_ora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Jovik Setup"));
    InstallQtUserInteraction();
    TfrmMain form;
    form.exec();
    return 0;
}
