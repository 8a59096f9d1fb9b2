// The documents of a running step: the model's print data ("printen") and documents
// ("documenten") handed to the text production form, and their conversion to PDF ("rtf2pdf:").
// The forms live in a library above the main window, so the program installs a maker for the
// one and a conversion for the other; without them a document or conversion is only logged.
#pragma once

#include <QString>
#include <functional>
#include <libxml/tree.h>
#include <memory>

class QWidget;
class TmodData;

// For whom a document is made.
struct TStapDocumentContext {
    int ProcesID = -1;
    int BedrijfID = -1;
    int HuidigGebied = 1;
    int GebruikerID = -1;
    int SubjectID = -1;
    int SubPersoonID = -1;
    QString StartedMRUFilename;
};

// The text production form as a step uses it.
class TStapTekstProductie {
public:
    virtual ~TStapTekstProductie() = default;
    virtual void ClearMultipleDoc() = 0;
    // Releases the print data.
    virtual void ClearXMLInfo() = 0;
    // "name:file" makes name a multi-document.
    virtual void AddDocMultiple(const QString& CombinedFileName) = 0;
    // The children of Node go under the print data's element GraphName.
    virtual void AddXMLInfo(xmlNodePtr Node, const QString& GraphName) = 0;
    // The record the document is linked to; it lives only during GenerateDocument.
    virtual void SetLinkDoc(xmlNodePtr Record) = 0;
    virtual void SetContext(const TStapDocumentContext& Context) = 0;
    // Errors raise.
    virtual void GenerateDocument(const QString& Document) = 0;
};

using TStapTekstProductieMaker = std::function<std::unique_ptr<TStapTekstProductie>(TmodData&)>;
// Empty: the stand-in that logs.
void SetStapTekstProductieMaker(TStapTekstProductieMaker Maker);
std::unique_ptr<TStapTekstProductie> MaakStapTekstProductie(TmodData& Data);

// Converts the subject's documents of the product type to PDF, modal over Parent, and returns
// when it is done; it shows its own errors.
using TStapPdfConversie =
    std::function<void(TmodData& Data, int SubjectID, int ProdukttypeNr, QWidget* Parent)>;
// Empty: the stand-in that logs.
void SetStapPdfConversie(TStapPdfConversie Conversie);
void ConvertStapDocumentsToPdf(TmodData& Data, int SubjectID, int ProdukttypeNr, QWidget* Parent);

// The model's print data for the form: the dataset's export rows under its first row's name.
void AddPrintData(TStapTekstProductie& Productie, const QString& Text);

// Every record of the dataset with a documentname is produced; a failed document is logged and
// shown and the next one follows. Commit runs before and after each document.
void ProduceDocuments(TStapTekstProductie& Productie, const QString& Text,
                      const TStapDocumentContext& Context, bool DebugMode,
                      const std::function<void()>& Commit);
