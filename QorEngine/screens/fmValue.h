// The value window: one data value as text and, for a dataset, as a tree.
#pragma once

#include <QDialog>
#include <memory>

class TData;
class QTreeWidget;

namespace Ui {
class TfrmValue;
}

class TfrmValue : public QDialog {
    Q_OBJECT
public:
    explicit TfrmValue(QWidget* Parent = nullptr);
    ~TfrmValue() override;

    TData* Data() const { return FData; }
    // AData, when given, becomes the item shown; without an item "No value" and empty views.
    void UpdateValue(TData* AData = nullptr);
    // Forgets the item (its case is going away) and shows "No value".
    void Clear();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    std::unique_ptr<Ui::TfrmValue> ui;
    TData* FData = nullptr;
};
