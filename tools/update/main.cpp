// JovUpdate_Ora: the update tool, run by an administrator from the program folder.
#include "common/controls/uQtUserInteraction.h"
#include "tools/update/window/uMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("JovUpdate_Ora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Yol Update"));
    InstallQtUserInteraction();
    TUpdateModules modules;
    TfrmMain form(modules);
    form.show();
    return app.exec();
}
