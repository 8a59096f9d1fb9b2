// TfrmSelectGebied: the area picker of the document folder's third chance, a read-only grid
// of the areas with whole-row selection and an OK button.
#pragma once

#include "tools/update/dmData.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmSelectGebied;
}

class TfrmSelectGebied : public QDialog, public jovupdate::TGebiedKiezer {
    Q_OBJECT

public:
    explicit TfrmSelectGebied(QWidget* AParent = nullptr);
    ~TfrmSelectGebied() override;

    // The grid's rows.
    void SetGebieden(const std::vector<jovupdate::TGebiedRij>& AGebieden);
    // Shown modally on the window's thread, also when the worker asks.
    bool KiesGebied(const std::vector<jovupdate::TGebiedRij>& AGebieden,
                    jovupdate::TGebiedRij& AGekozen) override;

private:
    std::unique_ptr<Ui::TfrmSelectGebied> ui;
    std::vector<jovupdate::TGebiedRij> FGebieden;
};
