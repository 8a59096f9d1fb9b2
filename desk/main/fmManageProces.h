// TsfmManageProces: the process-type page of the settings screen. One row per start edge:
// checked while the process type is switched on, with the case type of its start edge.
#pragma once

#include "desk/main/uManageProces.h"

#include <QFrame>
#include <memory>

class QTreeWidget;
class QTreeWidgetItem;
class TmodDataParent;

namespace Ui {
class TsfmManageProces;
}

class TsfmManageProces : public QFrame {
    Q_OBJECT

public:
    explicit TsfmManageProces(TmodDataParent& Data, QWidget* Parent = nullptr);
    ~TsfmManageProces() override;

    int HuidigGebied() const { return FLogica.HuidigGebied(); }
    // Set by the settings screen; the page is not loaded again.
    void SetHuidigGebied(int Value) { FLogica.SetHuidigGebied(Value); }
    void SetReferentieTabel(TManageProces::TReferentieTabel Value)
    {
        FLogica.SetReferentieTabel(std::move(Value));
    }

    void Initialize();
    void Write();
    void Finalize();

    TManageProces& Logica() { return FLogica; }
    Ui::TsfmManageProces& Form() const { return *ui; }
    void SelecteerStandaard();
    void SelecteerIntakeAdvies();

private:
    void VulLijst();
    void ToonRij(int Rij);
    void RijGekozen();
    void VinkGewijzigd(QTreeWidgetItem* Item, int Column);
    int HuidigeRij() const;

    std::unique_ptr<Ui::TsfmManageProces> ui;
    TManageProces FLogica;
    bool FBezig = false;
};
