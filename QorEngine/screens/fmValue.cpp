/*
 * Shows one data item as text and, when the item has a variable model, as a tree as well.
 * UpdateValue() does the filling from FData, which is a plain pointer kept between calls, so
 * Clear() has to run before the item is freed. The local view class lets VarModelToTreeView()
 * build the tree through item numbers instead of widget pointers.
 */
#include "QorEngine/screens/fmValue.h"

#include "QorEngine/model/uVarModelMethods.h"
#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/screens/uDataInspectorRules.h"
#include "ui_fmValue.h"

#include <QKeyEvent>
#include <QTreeWidget>
#include <vector>

namespace {

// The dataset tree over the window's tree widget; items numbered in the order added.
class TTreeWidgetView : public TValueTreeView {
public:
    explicit TTreeWidgetView(QTreeWidget& Tree) : FTree(Tree) {}
    void BeginUpdate() override { FTree.setUpdatesEnabled(false); }
    void EndUpdate() override { FTree.setUpdatesEnabled(true); }
    void Clear() override
    {
        // Clearing the widget deletes its items, so the pointers in FItems must go at the same
        // time.
        FTree.clear();
        FItems.clear();
    }
    // Returns the number by which later calls name this item as Parent. The first item gets 0, and
    // AddChild(0, ...) then makes item 1 below it; a number outside the list, such as -1, makes a
    // top-level item.
    int AddChild(int Parent, const QString& Text) override
    {
        QTreeWidgetItem* item = Parent >= 0 && Parent < static_cast<int>(FItems.size())
                                    ? new QTreeWidgetItem(FItems[static_cast<std::size_t>(Parent)])
                                    : new QTreeWidgetItem(&FTree);
        item->setText(0, Text);
        FItems.push_back(item);
        return static_cast<int>(FItems.size()) - 1;
    }
    void MakeFirstVisible() override
    {
        if (FTree.topLevelItemCount() > 0)
            FTree.scrollToItem(FTree.topLevelItem(0));
    }

private:
    QTreeWidget& FTree;
    std::vector<QTreeWidgetItem*> FItems;
};

} // namespace

TfrmValue::TfrmValue(QWidget* Parent) : QDialog(Parent), ui(new Ui::TfrmValue)
{
    ui->setupUi(this);
    ui->memValue->installEventFilter(this);
}

TfrmValue::~TfrmValue() = default;

void TfrmValue::UpdateValue(TData* AData)
{
    // Null means "show the current item again", so it does not forget the item.
    if (AData)
        FData = AData;
    if (!FData) {
        setWindowTitle(QStringLiteral("No value"));
        ui->memValue->clear();
        ui->tvValue->clear();
        return;
    }
    if (TVarModel* model = FData->VarModel()) {
        TTreeWidgetView view(*ui->tvValue);
        VarModelToTreeView(&view, model);
        ui->memValue->setPlainText(DatasetMemoText(FData->Value()));
    } else {
        ui->tvValue->clear();
        ui->memValue->setPlainText(FData->Value());
    }
    setWindowTitle(QStringLiteral("Value of ") + FData->Name());
}

void TfrmValue::Clear()
{
    // FData must be null before the call, or UpdateValue() would show the old item again.
    FData = nullptr;
    UpdateValue();
}

bool TfrmValue::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == ui->memValue && Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        // The modifiers must equal Ctrl exactly; Ctrl+Shift+A goes on to the memo. Returning true
        // keeps the handled key from it.
        if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier) {
            ui->memValue->selectAll();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}
