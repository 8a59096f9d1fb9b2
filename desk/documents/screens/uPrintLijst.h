// TfrmPrintLijst: prints the subjects of a search result as one document. The user picks a
// list template; Start writes one data record per listed subject into the print data the
// search screen prepared, which then goes to the text production form.
#pragma once

#include "common/qorxmllib.h"

#include <QDialog>
#include <memory>

class QTreeWidget;
class TmodData;

namespace Ui {
class TfrmPrintLijst;
}

class TfrmPrintLijst : public QDialog {
    Q_OBJECT

public:
    explicit TfrmPrintLijst(TmodData& Data, QWidget* Parent = nullptr);
    ~TfrmPrintLijst() override;

    // One item per subject; sub-text i of an item is its column i + 1.
    QTreeWidget* ListView() const { return FListView; }
    void SetListView(QTreeWidget* Value) { FListView = Value; }
    xmlNodePtr BedrijfNode() const { return FBedrijfNode; }
    void SetBedrijfNode(xmlNodePtr Value) { FBedrijfNode = Value; }
    xmlNodePtr SubPersoonNode() const { return FSubPersoonNode; }
    void SetSubPersoonNode(xmlNodePtr Value) { FSubPersoonNode = Value; }
    int IndexBedrijfID() const { return FIndexBedrijfID; }
    void SetIndexBedrijfID(int Value) { FIndexBedrijfID = Value; }
    int IndexProcesID() const { return FIndexProcesID; }
    void SetIndexProcesID(int Value) { FIndexProcesID = Value; }
    const QString& DocumentNaam() const { return FDocumentNaam; }

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void FillDocumentList();
    void cmdStartClick();
    void cmdAnnulerenClick();
    void Start();
    void Status(const QString& Text);

    std::unique_ptr<Ui::TfrmPrintLijst> ui;
    TmodData& FData;
    bool FAnnuleren = false;
    bool FWorking = false;
    QTreeWidget* FListView = nullptr;
    xmlNodePtr FBedrijfNode = nullptr;
    xmlNodePtr FSubPersoonNode = nullptr;
    int FIndexBedrijfID = 4;
    int FIndexProcesID = 5;
    QString FDocumentNaam;
};
