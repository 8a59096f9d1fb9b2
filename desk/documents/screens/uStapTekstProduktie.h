// The text production form behind a workflow step: the step frame's documents go through
// TfrmTekstProduktie. The program installs the maker for the step frames and the form's part of
// the main window's screens with InstallStapTekstProduktie.
#pragma once

#include "desk/main/uMainServices.h"
#include "desk/main/uStapDocumenten.h"

#include <QString>
#include <memory>

class TfrmTekstProduktie;

// What the main window's start-up sets on the text production of the steps' letters; every
// form the maker makes follows it.
struct TStapTekstProduktieInstellingen {
    bool DoSave = true;
};

class TStapTekstProduktieForm : public TStapTekstProductie {
public:
    // ProgramDirectory: the folder of YolPE_ora (empty: the program's own). Without
    // Instellingen the form keeps its own DoSave.
    explicit TStapTekstProduktieForm(
        TmodData& Data, const QString& ProgramDirectory = QString(),
        std::shared_ptr<const TStapTekstProduktieInstellingen> Instellingen = {});
    ~TStapTekstProduktieForm() override;

    void ClearMultipleDoc() override;
    void ClearXMLInfo() override;
    void AddDocMultiple(const QString& CombinedFileName) override;
    void AddXMLInfo(xmlNodePtr Node, const QString& GraphName) override;
    void SetLinkDoc(xmlNodePtr Record) override;
    void SetContext(const TStapDocumentContext& Context) override;
    void GenerateDocument(const QString& Document) override;

    TfrmTekstProduktie& Form() const { return *FForm; }

private:
    std::unique_ptr<TfrmTekstProduktie> FForm;
    std::shared_ptr<const TStapTekstProduktieInstellingen> FInstellingen;
};

// The maker for SetStapTekstProductieMaker.
TStapTekstProductieMaker
StapTekstProduktieMaker(const QString& ProgramDirectory = QString(),
                        std::shared_ptr<const TStapTekstProduktieInstellingen> Instellingen = {});

// The main window's screens with the text production's part: SetTekstProduktieDoSave reaches
// the forms of the steps' letters; the other screens are the wrapped ones'.
class TTekstProduktieSchermen : public TSchermen {
public:
    TTekstProduktieSchermen(std::shared_ptr<TSchermen> Vorige,
                            std::shared_ptr<TStapTekstProduktieInstellingen> Instellingen);
    void ResetOpeningstijden() override { FVorige->ResetOpeningstijden(); }
    void KoppelSubjectOpeners(TOpenSubject Open) override { FVorige->KoppelSubjectOpeners(std::move(Open)); }
    void SetTekstProduktieDoSave(bool Value) override { FInstellingen->DoSave = Value; }
    void SetStartAanvraagEnabled(bool Value) override { FVorige->SetStartAanvraagEnabled(Value); }

private:
    std::shared_ptr<TSchermen> FVorige;
    std::shared_ptr<TStapTekstProduktieInstellingen> FInstellingen;
};

// The steps' text production for the program's start-up, before the main window is made from
// Services: the maker of the step frames' form and its part of the main window's screens.
// Inline, so that it is compiled into the program that links the main window's library.
inline void InstallStapTekstProduktie(TMainServices& Services, const QString& ProgramDirectory = QString())
{
    auto instellingen = std::make_shared<TStapTekstProduktieInstellingen>();
    Services.Schermen = std::make_shared<TTekstProduktieSchermen>(Services.Schermen, instellingen);
    SetStapTekstProductieMaker(StapTekstProduktieMaker(ProgramDirectory, instellingen));
}
