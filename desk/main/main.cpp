// Jovik_ora: the main desktop program.
#include "desk/couplings/intake/uVmrkFoRequest.h"
#include "desk/couplings/mail/uYolMail.h"
#include "desk/couplings/screens/uFailedFORequests.h"
#include "desk/documents/screens/uStapTekstProduktie.h"
#include "desk/main/fmMain.h"
#include "desk/main/uStapDocumenten.h"
#include "desk/subjects/uAanvraag.h"
#include "desk/subjects/uBedrijf.h"

#include <QApplication>
#include <QPointer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The steps' documents go through the text production form and the print engine beside the program.
    SetStapTekstProductieMaker(StapTekstProduktieMaker());
    TStartOptions options;
    options.InstallCouplings = true;
    InstallYolMailVenster(false);
    // The front office's request kinds, for the re-run of parked requests.
    TVmrkFoRequest::RegistreerSoorten();
    options.Services.SubjectVensters = std::make_shared<TBedrijfVensters>();
    std::unique_ptr<TfrmMain> window = StartJovikOra(std::move(options));
    if (window) {
        InstallAanvraagFormulier(*window);
        // The parked requests' screen, made on first use and kept; the action recounts afterwards.
        QPointer<TfrmFailedFORequests> fo;
        TfrmMain* main = window.get();
        window->SetActieFormulier(QStringLiteral("acFailedFoRequests"), [main, fo](TActieContext&) mutable {
            if (!fo)
                fo = new TfrmFailedFORequests(main->modInstance(), main->modDataParent(), main->modData(),
                                              main);
            fo->exec();
            return true;
        });
    }
    return app.exec();
}
