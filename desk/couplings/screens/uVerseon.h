// TfrmVerseon: the Verseon case intake dialog (the applicant, the workflows to start, the
// request's documents with a preview) over the widget-free intake, the Verseon service of the
// program and the Verseon document store of the documents list.
#pragma once

#include "desk/couplings/clients/uVerseonClient.h"
#include "desk/couplings/clients/uVerseonZaak.h"

#include <QDialog>
#include <memory>

class QPdfDocument;
class QPdfView;
class TmodData;
namespace Ui {
class TfrmVerseon;
}

class TfrmVerseon : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVerseon(TmodData& AData, QWidget* Parent = nullptr);
    ~TfrmVerseon() override;

    int HuidigGebied() const { return FHuidigGebied; }
    void SetHuidigGebied(int Value) { FHuidigGebied = Value; }
    const QString& CurrentXMLFileName() const { return FCurrentXMLFileName; }
    const QStringList& RegistratieCodeLijst() const { return FRegistratieCodeLijst; }

    // Shows the dialog for one request file; the chosen start edge with the ids the intake
    // committed, or -1 (the ids untouched) when the user cancels.
    int OpenZaak(const QString& FileName, int& SubjectID, int& ProcesID, int& ZaakID);
    // Fills the dialog for the file without showing it (OpenZaak's first steps).
    void VulDialoog(const QString& FileName);

    // The intake of the current file with the chosen edge; false after a shown failure.
    bool NeemOp();

    // The page shown: 0 picture, 1 PDF, 2 "Geen voorbeeld".
    int VoorbeeldPagina() const;
    QPdfView* PdfViewer() const { return FPdfView; }
    TVerseonIntake& Intake() { return FIntake; }

private:
    void ToonVoorbeeld(int Index);
    void VerwijderPdf();
    void UpdateOK();

    std::unique_ptr<Ui::TfrmVerseon> ui;
    TmodData& FData;
    TVerseonIntake FIntake;
    int FHuidigGebied = 1;
    QString FCurrentXMLFileName;
    QStringList FRegistratieCodeLijst;
    std::vector<TVerseonDocument> FDocumenten;
    QPdfView* FPdfView = nullptr;
    QPdfDocument* FPDF = nullptr;
};

// The program's Verseon service and document store on the dialog: made once at start-up,
// living for the run. Remove before the data module goes.
void InstallVerseon(TmodData& Data, QWidget* MainWindow);
void RemoveVerseon();
TfrmVerseon* VerseonScherm();
