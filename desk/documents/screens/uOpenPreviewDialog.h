// TfrmOpenPreviewDialog: picks one or more outside files to add to a subject's documents, with
// a preview of the focused file (PDF or picture), a proposed description, the kind of document
// and the process the documents belong to.
#pragma once

#include "common/StringList.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPdfDocument;
class QPdfView;
class QPushButton;
class QStackedWidget;

class TfrmOpenPreviewDialog : public QDialog {
    Q_OBJECT

public:
    explicit TfrmOpenPreviewDialog(QWidget* Parent = nullptr);
    ~TfrmOpenPreviewDialog() override;

    QString StartDirectory() const { return FFolder; }
    void SetStartDirectory(const QString& Value);
    // The items with their objects (the caller keeps owning them).
    void SetProceslijst(const TStringList& Items);
    int ProceslijstItemIndex() const;
    QString CurrentBeschrijving() const;
    const QString& CurrentFileName() const { return FCurrentFileName; }
    bool ForceerProdukttype() const { return FForceerProdukttype; }
    void SetForceerProdukttype(bool Value) { FForceerProdukttype = Value; }

    int FileNameCount() const;
    // The Index-th selected file as a full path; empty beyond the count.
    QString FileName(int Index) const;
    QString Beschrijving(int Index) const;
    QString DocType() const;

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void FillVolumes();
    void FillFolder();
    void Preview();
    void ResetPreview();

    QComboBox* FDrives;
    QListWidget* FFolders;
    QListWidget* FFiles;
    QLineEdit* FAltName;
    QComboBox* FProcessen;
    QComboBox* FDocTypes;
    QStackedWidget* FPages;
    QLabel* FPicture;
    QWidget* FPdfPanel;
    QPdfView* FPdfView = nullptr;
    QPdfDocument* FPdfDocument = nullptr;
    QPushButton* FOK;
    QString FFolder;
    QString FCurrentFileName;
    bool FForceerProdukttype = false;
    int FLastDocType = 0;
};
