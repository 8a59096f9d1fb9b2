// Lets the user pick one line of a list, by a click, a double click or Enter, or
// with OK and Cancel when the button bar is shown.
#pragma once

#include "common/controls/QorDialog.h"

#include <QStringList>
#include <memory>

namespace Ui {
class TQorSelectFromList;
}

class TQorSelectFromList : public TQorDialog {
    Q_OBJECT
public:
    explicit TQorSelectFromList(QWidget* Parent = nullptr);
    ~TQorSelectFromList() override;

    QStringList Items() const;
    void SetItems(const QStringList& Items);
    QString MessageText() const;
    void SetMessageText(const QString& Text);

    // Preselects ItemIndex (else the first line) and shows the form modally. ItemIndex
    // and SelectedItem answer the picked line after OK, else -1 and an empty text.
    TModalResult Select(int& ItemIndex, QString& SelectedItem, bool WithControlBar);
    // Steps 1 to 3 of Select without showing the form (the gallery, previews).
    void Prepare(int ItemIndex, bool WithControlBar);

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    std::unique_ptr<Ui::TQorSelectFromList> ui;
    bool FSingleClick = true;
};
