// TfrmVraagDocumentnummer: asks the document number of a letter before the print engine
// makes it; only a whole number is accepted.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmVraagDocumentnummer;
}

class TfrmVraagDocumentnummer : public QDialog {
    Q_OBJECT

public:
    explicit TfrmVraagDocumentnummer(QWidget* Parent = nullptr);
    ~TfrmVraagDocumentnummer() override;

    int Nummer() const { return FNummer; }

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void btnOKClick();

    std::unique_ptr<Ui::TfrmVraagDocumentnummer> ui;
    int FNummer = -1;
};
