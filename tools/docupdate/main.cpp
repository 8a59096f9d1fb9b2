// Inkmend_ora: the document updater, started by the main program when source-letter updates
// wait and an administrator logs in.
#include "common/controls/uQtUserInteraction.h"
#include "tools/docupdate/window/uMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Inkmend_ora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Yol Document Update"));
    InstallQtUserInteraction();
    jovdocupdate::TDocUpdateModules modules;
    jovdocupdate::TfrmMain form(modules);
    form.show();
    return app.exec();
}
