/*
 * Passes the calls of a workflow step on to a text production form that the adapter owns. The
 * maker, its forms and TTekstProduktieSchermen can share one settings object. A change of DoSave
 * made through the screens therefore reaches existing forms too, at their next GenerateDocument.
 */
#include "desk/documents/screens/uStapTekstProduktie.h"

#include "desk/documents/screens/uTekstProduktie.h"

TStapTekstProduktieForm::TStapTekstProduktieForm(
    TmodData& Data, const QString& ProgramDirectory,
    std::shared_ptr<const TStapTekstProduktieInstellingen> Instellingen)
    : FForm(std::make_unique<TfrmTekstProduktie>(Data)), FInstellingen(std::move(Instellingen))
{
    FForm->SetProgramDirectory(ProgramDirectory);
}

// Defined here because the header only declares TfrmTekstProduktie, and unique_ptr needs the full
// type to delete it.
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

// Every identifier is replaced together, so nothing of the previous letter stays behind. It has to
// come before GenerateDocument, which takes its area and settings from the subject.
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
    // The start-up's setting holds for every letter, also of a form made before it.
    if (FInstellingen)
        FForm->SetDoSave(FInstellingen->DoSave);
    FForm->GenerateDocument(Document);
}

TStapTekstProductieMaker
StapTekstProduktieMaker(const QString& ProgramDirectory,
                        std::shared_ptr<const TStapTekstProduktieInstellingen> Instellingen)
{
    // The function holds its own copies of the folder and the shared pointer, so it stays usable
    // after the start-up code has returned.
    return [ProgramDirectory, Instellingen](TmodData& Data) -> std::unique_ptr<TStapTekstProductie> {
        return std::make_unique<TStapTekstProduktieForm>(Data, ProgramDirectory, Instellingen);
    };
}

// A null argument is replaced by a default object, so the forwarding methods need no null test.
TTekstProduktieSchermen::TTekstProduktieSchermen(
    std::shared_ptr<TSchermen> Vorige, std::shared_ptr<TStapTekstProduktieInstellingen> Instellingen)
    : FVorige(Vorige ? std::move(Vorige) : std::make_shared<TSchermen>()),
      FInstellingen(Instellingen ? std::move(Instellingen)
                                 : std::make_shared<TStapTekstProduktieInstellingen>())
{}
