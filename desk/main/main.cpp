// Jovik_ora: the main desktop program.
#include "desk/couplings/mail/uYolMail.h"
#include "desk/documents/screens/uStapTekstProduktie.h"
#include "desk/main/fmMain.h"
#include "desk/main/uStapDocumenten.h"
#include "desk/subjects/uAanvraag.h"
#include "desk/subjects/uBedrijf.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The steps' documents go through the text production form and the print engine beside the program.
    SetStapTekstProductieMaker(StapTekstProduktieMaker());
    TStartOptions options;
    options.InstallCouplings = true;
    InstallYolMailVenster(false);
    options.Services.SubjectVensters = std::make_shared<TBedrijfVensters>();
    std::unique_ptr<TfrmMain> window = StartJovikOra(std::move(options));
    if (window)
        InstallAanvraagFormulier(*window);
    return app.exec();
}
