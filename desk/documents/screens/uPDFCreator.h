// TfrmPDFCreator: converts the word-processor documents of one subject and product type into
// PDF files in the subject folder, repoints the rows that named them, and removes the
// originals unless the area keeps them. The printer tool here is LibreOffice (the program of
// locatie_pdfcreator), which leaves its PDF in the temporary folder.
#pragma once

#include <QDialog>
#include <QString>
#include <utility>
#include <vector>

class QLabel;
class TmodData;

class TfrmPDFCreator : public QDialog {
    Q_OBJECT

public:
    explicit TfrmPDFCreator(TmodData& Data, QWidget* Parent = nullptr);

    void ConvertRtfToPdf(int SubjectID, int ProdukttypeNr);
    bool ErrorOccurred() const { return FErrorOccurred; }
    // The free bare name of the PDF of PAD in the subject folder.
    QString GetOutFile(const QString& Pad) const;

private:
    void Prepare(int SubjectID, int ProdukttypeNr);
    void FillListOrQueue();
    void DoNextInQueue(const std::pair<int, QString>& Pair);
    bool ConvertToPdf(const QString& Pad);
    bool WaitForFile(const QString& Pad, QString& PdfOutput);
    bool MoveToBase(const QString& Source, const QString& Target);
    bool FinalConversionCheck(const QString& Pad, const QString& Target);
    bool UpdateDatabase(int DocumentID, const QString& Pad, const QString& Target);
    bool DeleteOriginalIfSoDesired(const QString& Pad, const QString& Target);
    void ShowError(const QString& Text);
    void Caption(const QString& Text);

    TmodData& FData;
    QLabel* FPanel;
    int FSubjectID = -1;
    int FProdukttypeNr = 0;
    int FGebied = 0;
    QString FBasePath;
    QString FTempPath;
    QString FPDFCreator;
    std::vector<std::pair<int, QString>> FQueue;
    bool FContinue = true;
    bool FErrorOccurred = false;
    bool FKeepOriginal = false;
};
