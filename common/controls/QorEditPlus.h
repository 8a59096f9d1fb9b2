// An edit with a "..." button on its right for picking a value.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

class TQorEditPlus : public QWidget {
    Q_OBJECT
public:
    explicit TQorEditPlus(QWidget* Parent = nullptr);

    QString Text() const;
    void SetText(const QString& Text);
    // The selection start, or the caret when nothing is selected.
    int CaretPosX() const;
    void SetTabStop(bool Value);
    // For key handling of the callers (an event filter on the edit).
    QLineEdit* Edit() const { return FEdit; }
    QToolButton* OpenButton() const { return FOpenButton; }

signals:
    void ButtonClick();
    void Change();

private:
    QToolButton* FOpenButton;
    QLineEdit* FEdit;
};
