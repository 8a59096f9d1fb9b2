// TfrmSquitXOManualMode: feeds one saved Squit XO message by hand into the coupling: a
// location dossier into the company of the subject, or a case as if Squit XO had sent it.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class QFileDialog;
namespace Ui {
class TfrmSquitXOManualMode;
}

class TfrmSquitXOManualMode : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSquitXOManualMode(QWidget* Parent = nullptr);
    ~TfrmSquitXOManualMode() override;

    // The subject of the subject window (0 or less: none); set before showing.
    int SubjectID() const { return FSubjectID; }
    void SetSubjectID(int Value) { FSubjectID = Value; }

    void FormShow();
    void cmdVerwerkLocDBestandClick();
    void cmdVerwerkZaakBestandClick();
    // The dialog of the next choice (".xml" by default).
    QFileDialog& OpenDialog() const { return *FOpenDialog; }

protected:
    void showEvent(QShowEvent* Event) override;

private:
    // The chosen file's text; empty name when the dialog was cancelled.
    bool KiesBestand(QString& Tekst);
    void NieuwOpenDialog();

    std::unique_ptr<Ui::TfrmSquitXOManualMode> ui;
    QFileDialog* FOpenDialog = nullptr;
    int FSubjectID = 0;
};

// The whole file as text: UTF-8 unless a byte-order mark names another encoding.
QString LeesSquitXOBestand(const QString& Bestand);
// The case key of a case file: its first sxoSleutel as a number, -1 without one.
int SxoSleutelUitBestand(const QString& Tekst);
// The company dossier's "SXO bericht": the form for the subject, modal, freed afterwards.
void ToonSquitXOManualMode(int SubjectID, QWidget* Parent);
