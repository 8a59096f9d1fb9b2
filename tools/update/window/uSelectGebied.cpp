/*
 * Lets the user pick one area from a two-column grid and hands the chosen record back to the
 * caller. KiesGebied fills the grid, runs the dialog modally and reads the selected row, moving
 * all of this to the dialog's thread when it is called from another one.
 */
#include "tools/update/window/uSelectGebied.h"

#include "ui_uSelectGebied.h"

#include <QHeaderView>
#include <QThread>

TfrmSelectGebied::TfrmSelectGebied(QWidget* AParent)
    : QDialog(AParent), ui(std::make_unique<Ui::TfrmSelectGebied>())
{
    ui->setupUi(this);
    ui->grdGebieden->setColumnCount(2);
    ui->grdGebieden->setHorizontalHeaderLabels({QStringLiteral("Gebied"), QStringLiteral("Beschrijving")});
    ui->grdGebieden->horizontalHeader()->setStretchLastSection(true);
    ui->grdGebieden->verticalHeader()->hide();
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->grdGebieden, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
}

TfrmSelectGebied::~TfrmSelectGebied() = default;

void TfrmSelectGebied::SetGebieden(const std::vector<jovupdate::TGebiedRij>& AGebieden)
{
    // The copy keeps the same order as the grid rows, so a row number leads straight back to its
    // full record.
    FGebieden = AGebieden;
    ui->grdGebieden->setRowCount(int(AGebieden.size()));
    for (int row = 0; row < int(AGebieden.size()); ++row) {
        ui->grdGebieden->setItem(row, 0, new QTableWidgetItem(QString::number(AGebieden[row].GebiedID)));
        ui->grdGebieden->setItem(row, 1, new QTableWidgetItem(AGebieden[row].Beschrijving));
    }
    if (!AGebieden.empty())
        ui->grdGebieden->selectRow(0);
}

bool TfrmSelectGebied::KiesGebied(const std::vector<jovupdate::TGebiedRij>& AGebieden,
                                  jovupdate::TGebiedRij& AGekozen)
{
    bool chosen = false;
    const auto show = [&] {
        SetGebieden(AGebieden);
        exec();
        const int row = ui->grdGebieden->currentRow();
        // With an empty list no row is selected, so AGekozen stays untouched and the result is
        // false.
        if (row >= 0 && row < int(FGebieden.size()) && ui->grdGebieden->selectionModel()->hasSelection()) {
            AGekozen = FGebieden[size_t(row)];
            chosen = true;
        }
    };
    // A blocking queued call to the current thread would wait for itself forever, hence the direct
    // call. From another thread the caller is held until the dialog closes, which keeps the locals
    // captured by reference alive.
    if (QThread::currentThread() == thread())
        show();
    else
        QMetaObject::invokeMethod(this, show, Qt::BlockingQueuedConnection);
    return chosen;
}
