/*
 * Runs a modal list dialog and turns the user's choice into an index and a text. Select hands the
 * starting index to Prepare, enters the modal loop and reads the selection back only when the
 * result is mrOk. A click, a double click, Enter and the OK button all end in accept. The lines
 * have to be set before Select, since Prepare can only preselect what is already in the list.
 */
#include "common/controls/uQorSelectFromList.h"

#include "common/SysUtils.h"
#include "ui_uQorSelectFromList.h"

#include <QKeyEvent>

TQorSelectFromList::TQorSelectFromList(QWidget* Parent) : TQorDialog(Parent), ui(new Ui::TQorSelectFromList)
{
    ui->setupUi(this);
    connect(ui->cmdOK, &QPushButton::clicked, this, &TQorDialog::accept);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &TQorDialog::reject);
    connect(ui->lbxList, &QListWidget::itemDoubleClicked, this, &TQorDialog::accept);
    // itemClicked comes with the release of the mouse over a line.
    connect(ui->lbxList, &QListWidget::itemClicked, this, [this] {
        if (FSingleClick)
            accept();
    });
}

TQorSelectFromList::~TQorSelectFromList() = default;

QStringList TQorSelectFromList::Items() const
{
    QStringList items;
    for (int i = 0; i < ui->lbxList->count(); ++i)
        items << ui->lbxList->item(i)->text();
    return items;
}

void TQorSelectFromList::SetItems(const QStringList& Items)
{
    ui->lbxList->clear();
    ui->lbxList->addItems(Items);
}

QString TQorSelectFromList::MessageText() const
{
    return ui->memCaption->toPlainText();
}

void TQorSelectFromList::SetMessageText(const QString& Text)
{
    ui->memCaption->setPlainText(Text);
}

void TQorSelectFromList::Prepare(int ItemIndex, bool WithControlBar)
{
    ui->memCaption->setVisible(!Trim(MessageText()).isEmpty());
    ui->pnlControl->setVisible(WithControlBar);
    // With the bar visible a click merely selects, so that Cancel keeps its meaning.
    if (WithControlBar)
        FSingleClick = false;
    QListWidget* list = ui->lbxList;
    list->clearSelection();
    if (ItemIndex >= 0 && ItemIndex < list->count())
        list->setCurrentRow(ItemIndex);
    // An index outside the list, such as -1, leaves nothing selected and falls back to the first
    // line.
    if (list->selectedItems().isEmpty() && list->count() > 0)
        list->setCurrentRow(0);
    list->setFocus();
}

TModalResult TQorSelectFromList::Select(int& ItemIndex, QString& SelectedItem, bool WithControlBar)
{
    Prepare(ItemIndex, WithControlBar);
    const TModalResult result = ShowModal();
    ItemIndex = -1;
    SelectedItem.clear();
    if (result == mrOk) {
        const QList<QListWidgetItem*> selected = ui->lbxList->selectedItems();
        // OK on an empty list still answers mrOk, with -1 and an empty text.
        ItemIndex = selected.isEmpty() ? -1 : ui->lbxList->row(selected.front());
        if (ItemIndex >= 0)
            SelectedItem = selected.front()->text();
    }
    return result;
}

void TQorSelectFromList::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    TQorDialog::keyPressEvent(Event);
}
