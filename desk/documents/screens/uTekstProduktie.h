// TfrmTekstProduktie: the form through which the main program produces every letter. The
// caller sets for whom and why and calls GenerateDocument; an area setting chooses between
// the print engine (a job file handed to YolPE_ora, awaited) and the Word filling inside
// this program, after which the form records the document and its permit link itself.
#pragma once

#include "desk/documents/screens/uPapaTekstProd.h"

#include <functional>

class TmodData;

class TfrmTekstProduktie : public TfrmPapaTekstProd {
    Q_OBJECT

public:
    explicit TfrmTekstProduktie(TmodData& Data, QWidget* Parent = nullptr);
    ~TfrmTekstProduktie() override;

    bool DoSave() const { return FDoSave; }
    void SetDoSave(bool Value) { FDoSave = Value; }

    // Document is a template name, with or without extension.
    void GenerateDocument(const QString& Document) override;
    // A "*.xml" in "docupdate" or any file in "docreplace4" beside the program.
    bool HasDocUpdate() override;
    bool IsValid(const QString& Name) override;

    // The folder of YolPE_ora, docupdate and docreplace4: the program's own unless set.
    QString ProgramDirectory() const;
    void SetProgramDirectory(const QString& Value) { FProgramDirectory = Value; }
    // Where the modal questions go; the dialogs by default (a test answers them itself).
    void SetAskDocumentNummer(std::function<bool(int&)> Value) { FAskDocumentNummer = std::move(Value); }
    void SetAskGebruiker(std::function<int()> Value) { FAskGebruiker = std::move(Value); }

private:
    QString Setting(const QString& Name) const;
    void PrintEngineMethod(const QString& Document);
    void WordMethod(const QString& Document);
    void DetermineFileNames(const QString& Document);
    void MultipleDocuments(const QString& Document, const QString& Graph);
    void RecordDocument(const QString& Document);
    void LinkDocument();

    TmodData& FModData;
    bool FDoSave = true;
    int FProdukttypenr = -1;
    int FZaakNr = -1;
    int FHuidigGebied = 1;
    QString FProgramDirectory;
    std::function<bool(int&)> FAskDocumentNummer;
    std::function<int()> FAskGebruiker;
};
