/*
 * Asks the user for a period of two dates that may each be empty. VraagPeriode puts the caller's
 * dates into a fresh dialog, runs it modally and reads the pickers back only after OK, so a
 * cancelled question leaves both arguments as they were.
 */
#include "desk/couplings/screens/fmBijwerkenSquitXO.h"

#include "common/controls/QorDatePickerEdit.h"
#include "ui_fmBijwerkenSquitXO.h"

#include <QPushButton>
#include <QScreen>

namespace {

void ZetDatum(TQorDatePickerEdit& Picker, TDateTime Value)
{
    // For 0 only the check mark is cleared and the picker keeps the date it had, because 0 means
    // no date here and not a day to show.
    Picker.SetChecked(Value != 0);
    if (Value != 0)
        Picker.SetDate(DateTimeToQDateTime(Value).date());
}

} // namespace

TfrmBijwerkenSquitXO::TfrmBijwerkenSquitXO(QWidget* MainForm)
    : QDialog(MainForm), ui(std::make_unique<Ui::TfrmBijwerkenSquitXO>()), FMainForm(MainForm)
{
    ui->setupUi(this);
    connect(ui->btnBijwerken, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnAnnuleren, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmBijwerkenSquitXO::~TfrmBijwerkenSquitXO() = default;

TQorDatePickerEdit& TfrmBijwerkenSquitXO::dtpStartdatum() const
{
    return *ui->dtpStartdatum;
}

TQorDatePickerEdit& TfrmBijwerkenSquitXO::dtpEinddatum() const
{
    return *ui->dtpEinddatum;
}

TDateTime TfrmBijwerkenSquitXO::GetStartDatum() const
{
    return ui->dtpStartdatum->Value();
}

TDateTime TfrmBijwerkenSquitXO::GetEindDatum() const
{
    return ui->dtpEinddatum->Value();
}

void TfrmBijwerkenSquitXO::SetStartDatum(TDateTime Value)
{
    ZetDatum(*ui->dtpStartdatum, Value);
}

void TfrmBijwerkenSquitXO::SetEindDatum(TDateTime Value)
{
    ZetDatum(*ui->dtpEinddatum, Value);
}

void TfrmBijwerkenSquitXO::showEvent(QShowEvent* Event)
{
    const QRect om =
        FMainForm ? FMainForm->frameGeometry() : (screen() ? screen()->availableGeometry() : QRect());
    // Middle goes on middle: a main window at (100, 100) of 801 by 601 has its centre at (500,
    // 400), a dialog of 301 by 201 has its own at (150, 100), so the dialog moves to (350, 300).
    if (om.isValid())
        move(om.center() - rect().center());
    QDialog::showEvent(Event);
}

TModalResult TSxoPeriodeVensterQt::VraagPeriode(TDateTime& StartDatum, TDateTime& EindDatum)
{
    TfrmBijwerkenSquitXO dialog(FMainForm);
    dialog.SetStartDatum(StartDatum);
    dialog.SetEindDatum(EindDatum);
    if (dialog.exec() != QDialog::Accepted)
        return mrCancel;
    StartDatum = dialog.GetStartDatum();
    EindDatum = dialog.GetEindDatum();
    return mrOk;
}
