// TfrmPDFCreator: converts the word-processor documents of one subject and product type into
// PDF files in the subject folder, repoints the rows that named them, and removes the
// originals unless the area keeps them. The printer tool here is LibreOffice (the program of
// locatie_pdfcreator), which leaves its PDF in the temporary folder.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <map>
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
    // Hot-folder mode: the time between checks (1000 ms) and the seconds without a
    // conversion before the user is asked (30).
    void SetPollInterval(int Msec) { FPollInterval = Msec; }
    void SetMaxWachttijd(qint64 Seconds) { FStartWachttijd = Seconds; }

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
    void ProcessList();
    bool CheckConversion(const std::pair<int, QString>& Pair);
    bool AskWaitLonger();
    void DeleteDocs();
    static QString JoinNames(const QStringList& Names);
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
    bool FAutoConversion = false;
    std::vector<std::pair<int, QString>> FList;
    QStringList FDeleteList;
    // Size of each PDF at the previous check: a file still growing is not taken.
    std::map<QString, qint64> FSeenSizes;
    qint64 FLastSuccess = 0;
    qint64 FMaxWachttijd = 30;
    qint64 FStartWachttijd = 30;
    int FPollInterval = 1000;
};
