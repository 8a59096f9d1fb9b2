// Jovik_ora: the main desktop program.
#include "desk/couplings/mail/uYolMail.h"
#include "desk/main/fmMain.h"
#include "desk/subjects/uBedrijf.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    TStartOptions options;
    options.InstallCouplings = true;
    InstallYolMailVenster(false);
    options.Services.SubjectVensters = std::make_shared<TBedrijfVensters>();
    std::unique_ptr<TfrmMain> window = StartJovikOra(std::move(options));
    return app.exec();
}
