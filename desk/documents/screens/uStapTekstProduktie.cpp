#include "desk/documents/screens/uStapTekstProduktie.h"

#include "desk/documents/screens/uTekstProduktie.h"

TStapTekstProduktieForm::TStapTekstProduktieForm(TmodData& Data, const QString& ProgramDirectory)
    : FForm(std::make_unique<TfrmTekstProduktie>(Data))
{
    FForm->SetProgramDirectory(ProgramDirectory);
}

TStapTekstProduktieForm::~TStapTekstProduktieForm() = default;

void TStapTekstProduktieForm::ClearMultipleDoc()
{
    FForm->ClearMultipleDoc();
}

void TStapTekstProduktieForm::ClearXMLInfo()
{
    FForm->SetXMLInfo(nullptr);
}

void TStapTekstProduktieForm::AddDocMultiple(const QString& CombinedFileName)
{
    FForm->AddDocMultiple(CombinedFileName);
}

void TStapTekstProduktieForm::AddXMLInfo(xmlNodePtr Node, const QString& GraphName)
{
    FForm->AddXMLInfo(Node, GraphName);
}

void TStapTekstProduktieForm::SetLinkDoc(xmlNodePtr Record)
{
    FForm->SetLinkDoc(Record);
}

void TStapTekstProduktieForm::SetContext(const TStapDocumentContext& Context)
{
    FForm->SetProcesID(Context.ProcesID);
    FForm->SetBedrijfID(Context.BedrijfID);
    FForm->SetHuidigGebied(Context.HuidigGebied);
    FForm->SetGebruikerID(Context.GebruikerID);
    FForm->SetSubjectID(Context.SubjectID);
    FForm->SetSubPersoonID(Context.SubPersoonID);
    FForm->SetStartedMRUFilename(Context.StartedMRUFilename);
}

void TStapTekstProduktieForm::GenerateDocument(const QString& Document)
{
    FForm->GenerateDocument(Document);
}

TStapTekstProductieMaker StapTekstProduktieMaker(const QString& ProgramDirectory)
{
    return [ProgramDirectory](TmodData& Data) -> std::unique_ptr<TStapTekstProductie> {
        return std::make_unique<TStapTekstProduktieForm>(Data, ProgramDirectory);
    };
}
