// TfrmSelectFromDataset: picks one company from a list of rows (subject number, name, street,
// place), read-only with whole-row selection. TSxoSelectieVensterQt makes one per question
// for the coupling's address match.
#pragma once

#include "desk/couplings/clients/dmSquitXOClientKoppeling.h"

#include <QDialog>
#include <QPointer>
#include <QStandardItemModel>
#include <memory>

class QTableView;
namespace Ui {
class TfrmSelectFromDataset;
}

class TfrmSelectFromDataset : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelectFromDataset(QWidget* Parent = nullptr);
    ~TfrmSelectFromDataset() override;

    // Shows the rows modally; on OK Keuze is the current row. The rows are let go afterwards.
    TModalResult ToonBedrijven(const TSxoRijen& Rijen, int& Keuze);
    QTableView& Grid() const;

private:
    std::unique_ptr<Ui::TfrmSelectFromDataset> ui;
    QStandardItemModel FModel;
};

class TSxoSelectieVensterQt : public TSxoSelectieVenster {
public:
    explicit TSxoSelectieVensterQt(QWidget* MainForm) : FMainForm(MainForm) {}
    TModalResult ToonBedrijven(const TSxoRijen& Rijen, int& Keuze) override;

private:
    QPointer<QWidget> FMainForm;
};
