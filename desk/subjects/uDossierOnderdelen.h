// The parts the main program embeds in a company dossier, one object for each window: the
// documents list on the "Documenten" page (list type 1, the dossier's page number 2).
#pragma once

#include "desk/subjects/fmDigDossier.h"

class TsfmDocumentenLijst;
class TmodData;

class TBedrijfDossierOnderdelen : public TDossierOnderdelen {
public:
    explicit TBedrijfDossierOnderdelen(TmodData& Data);
    QWidget* MaakDocumentenLijst(QWidget* Pagina) override;
    void InitializeDocumenten(int SubjectID, int GebiedID) override;
    void UpdateDocumenten(int SubjectID, int Ges_BedrijfID, bool ToonAanvraagInfo,
                          bool StatischArchief) override;
    void Finalize() override;
    // Null until the dossier has made its page.
    TsfmDocumentenLijst* DocumentenLijst() const { return FDocumenten; }

private:
    TmodData& FData;
    TsfmDocumentenLijst* FDocumenten = nullptr; // owned by the dossier's page
    bool FInitialized = false;
};

// The maker the program gives its company windows.
TDossierOnderdelenMaker BedrijfDossierOnderdelen();
