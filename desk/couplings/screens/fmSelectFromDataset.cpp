/*
 * Lets the user pick one row from a list and hands back its index. ToonBedrijven copies the rows
 * as text into the dialog's own model, so the row number in the grid is also the index in
 * Rijen.Rijen.
 */
#include "desk/couplings/screens/fmSelectFromDataset.h"

#include "ui_fmSelectFromDataset.h"

#include <QHeaderView>

TfrmSelectFromDataset::TfrmSelectFromDataset(QWidget* Parent)
    : QDialog(Parent), ui(std::make_unique<Ui::TfrmSelectFromDataset>())
{
    ui->setupUi(this);
    ui->DBGrid1->setModel(&FModel);
    ui->DBGrid1->verticalHeader()->hide();
    ui->DBGrid1->horizontalHeader()->setStretchLastSection(true);
}

TfrmSelectFromDataset::~TfrmSelectFromDataset() = default;

QTableView& TfrmSelectFromDataset::Grid() const
{
    return *ui->DBGrid1;
}

TModalResult TfrmSelectFromDataset::ToonBedrijven(const TSxoRijen& Rijen, int& Keuze)
{
    Keuze = -1;
    FModel.clear();
    FModel.setHorizontalHeaderLabels(Rijen.Kolommen);
    for (const QVariantList& rij : Rijen.Rijen) {
        QList<QStandardItem*> items;
        for (const QVariant& waarde : rij)
            items << new QStandardItem(waarde.toString());
        FModel.appendRow(items);
    }
    ui->DBGrid1->resizeColumnsToContents();
    // The first row is chosen beforehand, so OK at once gives 0. An empty list has no current row:
    // Keuze stays -1 and even OK returns mrCancel.
    if (FModel.rowCount() > 0)
        ui->DBGrid1->selectRow(0);
    const bool ok = exec() == QDialog::Accepted;
    // Read before the model is cleared, since clearing it drops the current index.
    const QModelIndex current = ui->DBGrid1->currentIndex();
    if (ok && current.isValid())
        Keuze = current.row();
    FModel.clear();
    return ok && Keuze >= 0 ? mrOk : mrCancel;
}

TModalResult TSxoSelectieVensterQt::ToonBedrijven(const TSxoRijen& Rijen, int& Keuze)
{
    TfrmSelectFromDataset dialog(FMainForm);
    return dialog.ToonBedrijven(Rijen, Keuze);
}
