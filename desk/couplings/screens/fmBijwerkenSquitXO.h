// TfrmBijwerkenSquitXO: the period whose Squit XO cases are taken over, two dates that may
// each be left empty. TSxoPeriodeVensterQt shows one for the coupling's synchronisation.
#pragma once

#include "desk/couplings/clients/dmSquitXOClientKoppeling.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class TQorDatePickerEdit;
namespace Ui {
class TfrmBijwerkenSquitXO;
}

class TfrmBijwerkenSquitXO : public QDialog {
    Q_OBJECT
public:
    // Centred on MainForm when it is shown.
    explicit TfrmBijwerkenSquitXO(QWidget* MainForm = nullptr);
    ~TfrmBijwerkenSquitXO() override;

    // 0 is an empty date. Each accessor reads and writes its own picker.
    TDateTime GetStartDatum() const;
    TDateTime GetEindDatum() const;
    void SetStartDatum(TDateTime Value);
    void SetEindDatum(TDateTime Value);
    TQorDatePickerEdit& dtpStartdatum() const;
    TQorDatePickerEdit& dtpEinddatum() const;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    std::unique_ptr<Ui::TfrmBijwerkenSquitXO> ui;
    QPointer<QWidget> FMainForm;
};

class TSxoPeriodeVensterQt : public TSxoPeriodeVenster {
public:
    explicit TSxoPeriodeVensterQt(QWidget* MainForm) : FMainForm(MainForm) {}
    TModalResult VraagPeriode(TDateTime& StartDatum, TDateTime& EindDatum) override;

private:
    QPointer<QWidget> FMainForm;
};
