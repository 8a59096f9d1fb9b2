/*
 * Shows the users in a grid and keeps the number of the selected one. The grid is filled from the
 * database at each showing and emptied at each closing, so the selection has to be read in
 * between, in done.
 */
#include "desk/documents/screens/uSelecteerGebruiker.h"

#include "common/qordblib.h"
#include "common/uOraBaseDatabase.h"
#include "ui_uSelecteerGebruiker.h"

TfrmSelecteerGebruiker::TfrmSelecteerGebruiker(TOraBaseDatabase& Db, QWidget* Parent)
    : QDialog(Parent), ui(std::make_unique<Ui::TfrmSelecteerGebruiker>()), FDb(Db)
{
    ui->setupUi(this);
    ui->grdGebruiker->setColumnCount(2);
    ui->grdGebruiker->setHorizontalHeaderLabels({QStringLiteral("NAAM"), QStringLiteral("INLOGNAAM")});
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

TfrmSelecteerGebruiker::~TfrmSelecteerGebruiker() = default;

void TfrmSelecteerGebruiker::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    ui->grdGebruiker->setRowCount(0);
    TQueryHandle q = FDb.OpenQuery(
        QStringLiteral("SELECT GEBRUIKERID, NAAM, INLOGNAAM FROM GEBRUIKER ORDER BY GEBRUIKERID"));
    int row = 0;
    for (q->First(); !q->Eof(); q->Next(), ++row) {
        ui->grdGebruiker->insertRow(row);
        auto* naam = new QTableWidgetItem(FieldValueToString(q->Value(1)));
        // The user number has no column of its own. It travels with the name cell, which is why
        // done looks at column 0 only.
        naam->setData(Qt::UserRole, q->Value(0).toInt());
        ui->grdGebruiker->setItem(row, 0, naam);
        ui->grdGebruiker->setItem(row, 1, new QTableWidgetItem(FieldValueToString(q->Value(2))));
    }
    ui->grdGebruiker->clearSelection();
}

// OK, Escape and the close button all come through here, so a selected row counts whatever Result
// is. The selection is read first, because setRowCount(0) deletes the items.
void TfrmSelecteerGebruiker::done(int Result)
{
    const QList<QTableWidgetItem*> selected = ui->grdGebruiker->selectedItems();
    FGebruikerID = -1;
    for (QTableWidgetItem* item : selected)
        if (item->column() == 0)
            FGebruikerID = item->data(Qt::UserRole).toInt();
    ui->grdGebruiker->setRowCount(0);
    QDialog::done(Result);
}
