#include "desk/main/start/uStartJovikOra.h"

#include "desk/couplings/clients/dmOutlookKoppeling.h"
#include "desk/couplings/intake/uVmrkFoRequest.h"
#include "desk/couplings/intake/uZsDmsRequest.h"
#include "desk/couplings/mail/uYolMail.h"
#include "desk/couplings/screens/fmStatusMail.h"
#include "desk/couplings/screens/uFailedFORequests.h"
#include "desk/couplings/screens/uZsDmsZaakDocumenten.h"
#include "desk/documents/screens/uStapPdfConversie.h"
#include "desk/documents/screens/uStapTekstProduktie.h"
#include "desk/main/uBedrijfStappenFinish.h"
#include "desk/subjects/uAanvraag.h"
#include "desk/subjects/uBedrijf.h"
#include "desk/subjects/uDossierOnderdelen.h"

#include <QPointer>

void PrepareJovikOra(TStartOptions& Options)
{
    // The steps' documents go through the text production form and the print engine beside the
    // program; "rtf2pdf:" through the PDF form; the EDOCS assignment registers the case.
    InstallStapTekstProduktie(Options.Services, Options.ProgramDir);
    InstallStapPdfConversie();
    InstallEDocsStapKoppeling();
    // The documents list's status mails: the advice-request mailbox and the status-mail form.
    SetAdviesPostbusZoeker(AdviesPostbusZoeker());
    SetStatusMailScherm(StatusMailScherm());
    Options.InstallCouplings = true;
    InstallYolMailVenster(false);
    // Parked front-office requests and ZS-DMS case messages run again from the failed-requests screen.
    TVmrkFoRequest::RegistreerSoorten();
    RegistreerZsDmsAanvraag();
    // Each company window gets its own dossier parts.
    Options.Services.SubjectVensters =
        std::make_shared<TBedrijfVensters>(TStappenFrameMaker{}, BedrijfDossierOnderdelen());
}

void InstallJovikOra(TfrmMain& Main)
{
    InstallAanvraagFormulier(Main);
    // The parked requests' screen, made on first use and kept; the action recounts afterwards.
    QPointer<TfrmFailedFORequests> fo;
    TfrmMain* main = &Main;
    Main.SetActieFormulier(QStringLiteral("acFailedFoRequests"), [main, fo](TActieContext&) mutable {
        if (!fo) {
            fo = new TfrmFailedFORequests(main->modInstance(), main->modDataParent(), main->modData(), main);
            // "Toon documenten" shows the ZS-DMS case documents, a form kept with it.
            auto* documenten = new TfrmZsDmsZaakDocumenten(main->modDataParent(), fo);
            fo->Logic().SetZaakDocumentenVenster(std::make_shared<TZsDmsZaakDocumentenVenster>(*documenten));
        }
        fo->exec();
        return true;
    });
}
