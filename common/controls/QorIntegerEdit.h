// An edit that keeps only the digits "0" to "9" of whatever is typed or pasted.
#pragma once

#include <QLineEdit>

class TQorIntegerEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TQorIntegerEdit(QWidget* Parent = nullptr);

    // The digits as a number; an empty edit reads -1.
    int Value() const;
    // A negative value leaves the edit empty: it cannot show a sign.
    void SetValue(int Value);

private:
    void StripNonDigits(const QString& Text);
};
