// Lets the user pick one item of a list; without AllowCancel the form has no close
// box and does not close on Escape, so the user must pick.
#pragma once

#include "common/StringList.h"
#include "common/controls/QorDialog.h"

#include <memory>
#include <vector>

namespace Ui {
class TfrmKiesItem;
}

class TfrmKiesItem : public TQorDialog {
    Q_OBJECT
public:
    explicit TfrmKiesItem(QWidget* Parent = nullptr);
    ~TfrmKiesItem() override;

    bool AllowCancel() const { return FAllowCancel; }
    // Set before the form shows: changing the close box hides a shown window.
    void SetAllowCancel(bool Value);
    // Fills the list with the lines and their objects (not owned); resets the caption
    // to "Kies er één" and AllowCancel to false.
    void SetItems(const TStringList& Items);
    // The caption becomes "Kies een " + the type, or "Kies er één" for an empty type.
    void SetItemType(const QString& Type);

    // The picked line after OK.
    int ItemIndex() const { return FPickedItemIndex; }
    QString ItemString() const { return FPickedItemString; }
    TObject* ItemObject() const { return FPickedItemObject; }

    void reject() override;

private:
    void OkClick();

    std::unique_ptr<Ui::TfrmKiesItem> ui;
    int FPickedItemIndex = -1;
    QString FPickedItemString;
    bool FAllowCancel = false;
    TObject* FPickedItemObject = nullptr;
    std::vector<TObject*> FObjects;
};
