// The text production form behind a workflow step: the step frame's documents go through
// TfrmTekstProduktie. The program installs StapTekstProduktieMaker as the step frame's maker.
#pragma once

#include "desk/main/uStapDocumenten.h"

#include <QString>
#include <memory>

class TfrmTekstProduktie;

class TStapTekstProduktieForm : public TStapTekstProductie {
public:
    // ProgramDirectory: the folder of YolPE_ora (empty: the program's own).
    explicit TStapTekstProduktieForm(TmodData& Data, const QString& ProgramDirectory = QString());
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
};

// The maker for SetStapTekstProductieMaker.
TStapTekstProductieMaker StapTekstProduktieMaker(const QString& ProgramDirectory = QString());
