// TfrmPapaTekstProd: the base of the text production form. It holds the request of one
// document (for whom, which template, which print data), collects the print data the
// workflow engine hands over, keeps the multi-document list, writes the print job file and
// runs the Word filling in-process on a DOCX document, LibreOffice converting other formats
// before and after and printing the result.
#pragma once

#include "common/StringList.h"
#include "common/qorxmllib.h"

#include <QDialog>
#include <memory>

class QPrinter;
class QTemporaryDir;
class Exception;
class TLibreOffice;
class TWordFillDocument;
class TmodDataParent;

namespace Ui {
class TfrmPapaTekstProd;
}

class TfrmPapaTekstProd : public QDialog {
    Q_OBJECT

public:
    explicit TfrmPapaTekstProd(TmodDataParent& Data, QWidget* Parent = nullptr);
    ~TfrmPapaTekstProd() override;

    xmlNodePtr LinkDoc() const { return FLinkDoc; }
    void SetLinkDoc(xmlNodePtr Value) { FLinkDoc = Value; }
    bool DocPrint() const { return FDocPrint; }
    void SetDocPrint(bool Value) { FDocPrint = Value; }
    int HuidigGebied() const { return FHuidigGebied; }
    void SetHuidigGebied(int Value) { FHuidigGebied = Value; }
    const QString& BronDocument() const { return FBronDocument; }
    void SetBronDocument(const QString& Value) { FBronDocument = Value; }
    const QString& DoelDocument() const { return FDoelDocument; }
    void SetDoelDocument(const QString& Value) { FDoelDocument = Value; }
    int BedrijfID() const { return FBedrijfID; }
    void SetBedrijfID(int Value) { FBedrijfID = Value; }
    int GebruikerID() const { return FGebruikerID; }
    void SetGebruikerID(int Value) { FGebruikerID = Value; }
    int SubPersoonID() const { return FSubPersoonID; }
    void SetSubPersoonID(int Value) { FSubPersoonID = Value; }
    int ProcesID() const { return FProcesID; }
    void SetProcesID(int Value) { FProcesID = Value; }
    const QString& StartedMRUFilename() const { return FStartedMRUFilename; }
    void SetStartedMRUFilename(const QString& Value) { FStartedMRUFilename = Value; }
    int SubjectID() const { return FSubjectID; }
    void SetSubjectID(int Value) { FSubjectID = Value; }
    // The prints element of the print data, or null.
    xmlNodePtr XMLInfo() const;
    // Replaces the print data (null clears it).
    void SetXMLInfo(TXmlDocPtr Value);
    const QString& BronDirectory() const { return FBronDirectory; }
    void SetBronDirectory(const QString& Value) { FBronDirectory = Value; }
    const QString& DoelDirectory() const { return FDoelDirectory; }
    void SetDoelDirectory(const QString& Value) { FDoelDirectory = Value; }
    TStringList& DocMultiple() { return *FDocMultiple; }

    // Engine export data added to the print data, under the graph's element when named.
    void AddXMLInfo(xmlNodePtr ANode, const QString& GraphName);
    // "name:value" sets the list's value for name (an empty value removes it).
    void AddDocMultiple(const QString& CombinedFileName);
    // The list's value for FileName without its extension; empty when there is none.
    QString HasDocMultiple(const QString& FileName) const;
    void ClearMultipleDoc() { FDocMultiple->Clear(); }
    // A "*.xml" file in the folder "docupdate" beside the program.
    virtual bool HasDocUpdate();
    // One Word run from BronDocument into DoelDocument (given paths replace them).
    bool RunWordFill(const QString& SourcePath = QString(), const QString& TargetPath = QString());

    // The LibreOffice in use (the program from the area setting ms_word, else soffice).
    TLibreOffice& LibreOffice();
    void SetLibreOffice(std::unique_ptr<TLibreOffice> Value);
    // Where DocPrint prints; the system's default printer when none is set.
    void SetPrinter(QPrinter* Value) { FPrinter = Value; }

protected:
    // The operations of a run, in the order of the original form.
    virtual void SaveAndCloseDocument();
    virtual bool StartWordDocument();
    virtual void DeleteInvalidPiece();
    virtual bool IsValid(const QString& Name) = 0;
    virtual void InsertDocumentParts();
    virtual QString WritePrintJob(const QString& Document, int UserNumber);
    virtual void GenerateDocument(const QString& Document) = 0;

    void showEvent(QShowEvent* Event) override;
    // Shows a step in txtStatus and repaints.
    void Status(const QString& Text);
    void Step();
    TmodDataParent& Data() const { return FData; }

private:
    QString Setting(const QString& Name) const;
    void SaveTarget();
    void Filling();

    std::unique_ptr<Ui::TfrmPapaTekstProd> ui;
    TmodDataParent& FData;

    xmlNodePtr FLinkDoc = nullptr;
    bool FDocPrint = false;
    int FHuidigGebied = -1;
    std::unique_ptr<TWordFillDocument> WordBronDocument;
    std::unique_ptr<TLibreOffice> WordApplication;
    QString FBronDocument;
    QString FDoelDocument;
    int FBedrijfID = -1;
    int FGebruikerID = -1;
    int FSubPersoonID = -1;
    int FProcesID = -1;
    QString FStartedMRUFilename;
    int FSubjectID = -1;
    TXmlDocPtr FXMLDoc;
    QString FBronDirectory;
    QString FDoelDirectory;
    std::unique_ptr<TStringList> FDocMultiple;

    QPrinter* FPrinter = nullptr;
    std::unique_ptr<QTemporaryDir> FWork;
    std::unique_ptr<Exception> FStartError;
    bool FTextTarget = false;
    bool FTextUtf8 = true;
};
