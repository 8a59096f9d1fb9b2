/*
 * Fills a list from strings with attached objects and, on OK, copies the picked row, text and
 * object into fields that callers can read after the form closes. A vector parallel to the list
 * rows leads from the row to its object.
 */
#include "common/controls/uKiesItem.h"

#include "common/UserInteraction.h"
#include "ui_uKiesItem.h"

namespace {

const QString kKiesErEen = QStringLiteral("Kies er één");

} // namespace

TfrmKiesItem::TfrmKiesItem(QWidget* Parent) : TQorDialog(Parent), ui(new Ui::TfrmKiesItem)
{
    ui->setupUi(this);
    connect(ui->cmdOK, &QPushButton::clicked, this, &TfrmKiesItem::OkClick);
    SetAllowCancel(false);
}

TfrmKiesItem::~TfrmKiesItem() = default;

void TfrmKiesItem::SetAllowCancel(bool Value)
{
    FAllowCancel = Value;
    setWindowFlag(Qt::WindowCloseButtonHint, Value);
    setWindowFlag(Qt::WindowSystemMenuHint, Value);
}

void TfrmKiesItem::SetItems(const TStringList& Items)
{
    ui->lbxOverzicht->clear();
    FObjects.clear();
    // Row i and FObjects[i] belong together; sorting the list alone would hand out the wrong
    // object.
    for (int i = 0; i < Items.Count(); ++i) {
        ui->lbxOverzicht->addItem(Items[i]);
        FObjects.push_back(Items.Objects(i));
    }
    setWindowTitle(kKiesErEen);
    // SetItemType and SetAllowCancel must therefore be called after SetItems, or their effect is
    // lost.
    SetAllowCancel(false);
}

void TfrmKiesItem::SetItemType(const QString& Type)
{
    setWindowTitle(Type.isEmpty() ? kKiesErEen : QStringLiteral("Kies een ") + Type);
}

void TfrmKiesItem::reject()
{
    // Escape and the close box both arrive here, so doing nothing keeps the form open.
    if (FAllowCancel)
        TQorDialog::reject();
}

void TfrmKiesItem::OkClick()
{
    const QList<QListWidgetItem*> selected = ui->lbxOverzicht->selectedItems();
    // Without a selection the caption serves as the message, and the form stays open.
    if (selected.isEmpty()) {
        UserInteraction().ShowMessage(windowTitle());
        return;
    }
    FPickedItemIndex = ui->lbxOverzicht->row(selected.front());
    FPickedItemString = selected.front()->text();
    FPickedItemObject = FObjects[static_cast<std::size_t>(FPickedItemIndex)];
    accept();
}
