// A date edit with a check box in front: the date counts only while the box is
// checked, and can be edited only then.
#pragma once

#include "common/SysUtils.h"

#include <QWidget>

class QCheckBox;
class QDateEdit;

class TQorDatePickerEdit : public QWidget {
    Q_OBJECT
public:
    explicit TQorDatePickerEdit(QWidget* Parent = nullptr);

    bool Checked() const;
    void SetChecked(bool Value);
    QDate Date() const;
    void SetDate(const QDate& Value);
    // The date while checked, else 0 (no date).
    TDateTime Value() const;
    QCheckBox* CheckBox() const { return FCheckBox; }
    QDateEdit* DateEdit() const { return FDateEdit; }

signals:
    void Change();

private:
    QCheckBox* FCheckBox;
    QDateEdit* FDateEdit;
};

// The kernel's date format ("dd-mm-yyyy") in Qt's tokens ("dd-MM-yyyy").
QString QtDateFormat(const QString& ShortDateFormat);
