/*
 * Builds the documents list of one company dossier and passes the dossier's calls on to it.
 * MaakDocumentenLijst has to run first and InitializeDocumenten second; until then
 * UpdateDocumenten and Finalize do nothing. FInitialized keeps the calls paired, so a repeated
 * initialize is ignored and the list can be initialized again after Finalize.
 */
#include "desk/subjects/uDossierOnderdelen.h"

#include "desk/documents/screens/fmDocumentenLijst.h"

TBedrijfDossierOnderdelen::TBedrijfDossierOnderdelen(TmodData& Data) : FData(Data) {}

QWidget* TBedrijfDossierOnderdelen::MaakDocumentenLijst(QWidget* Pagina)
{
    FDocumenten = new TsfmDocumentenLijst(FData, Pagina);
    FDocumenten->setObjectName(QStringLiteral("sfmDocumentenLijst1"));
    return FDocumenten;
}

void TBedrijfDossierOnderdelen::InitializeDocumenten(int SubjectID, int GebiedID)
{
    (void)SubjectID, (void)GebiedID;
    if (FDocumenten && !FInitialized) {
        FDocumenten->Initialize();
        FInitialized = true;
    }
}

void TBedrijfDossierOnderdelen::UpdateDocumenten(int SubjectID, int Ges_BedrijfID, bool ToonAanvraagInfo,
                                                 bool StatischArchief)
{
    if (!FDocumenten || !FInitialized)
        return;
    FDocumenten->UpdateValues(SubjectID, 1, 2, Ges_BedrijfID, ToonAanvraagInfo, StatischArchief);
    FDocumenten->UpdateUI();
}

void TBedrijfDossierOnderdelen::Finalize()
{
    if (FDocumenten && FInitialized) {
        FDocumenten->Finalize();
        FInitialized = false;
    }
}

TDossierOnderdelenMaker BedrijfDossierOnderdelen()
{
    // The made object keeps a reference to Data, so the data module must outlive it.
    return [](TmodData& Data) { return std::make_shared<TBedrijfDossierOnderdelen>(Data); };
}
