// Jovik_ora: the main desktop program.
#include "desk/main/start/uStartJovikOra.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // QApplication must exist before any widget is made; declared first, it is also destroyed
    // after the window.
    QApplication app(argc, argv);
    TStartOptions options;
    PrepareJovikOra(options);
    std::unique_ptr<TfrmMain> window = StartJovikOra(std::move(options));
    if (window)
        InstallJovikOra(*window);
    return app.exec();
}
