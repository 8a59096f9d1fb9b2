/*
 * Couples a check box to a date edit and reports changes of either part through one Change signal.
 * The date stays in the edit when the box is cleared; Value() is where an unchecked box turns into
 * 0. The edit's display format is translated from the kernel's settings when the control is built.
 */
#include "common/controls/QorDatePickerEdit.h"

#include "common/Clock.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>

TQorDatePickerEdit::TQorDatePickerEdit(QWidget* Parent)
    : QWidget(Parent), FCheckBox(new QCheckBox(this)), FDateEdit(new QDateEdit(this))
{
    FCheckBox->setObjectName(QStringLiteral("FCheckBox"));
    FDateEdit->setObjectName(QStringLiteral("FDateEdit"));
    FDateEdit->setDisplayFormat(QtDateFormat(FormatSettings().ShortDateFormat));
    FDateEdit->setCalendarPopup(true);
    // The global Date() needs the scope operator, as the member of that name hides it here.
    FDateEdit->setDate(DateTimeToQDate(::Date()));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FCheckBox);
    layout->addWidget(FDateEdit, 1);
    setFocusProxy(FCheckBox);
    // Runs before the signals are connected, so building the control emits no Change.
    SetChecked(false);
    connect(FCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
        FDateEdit->setEnabled(checked);
        emit Change();
    });
    connect(FDateEdit, &QDateEdit::dateChanged, this, &TQorDatePickerEdit::Change);
}

bool TQorDatePickerEdit::Checked() const
{
    return FCheckBox->isChecked();
}

void TQorDatePickerEdit::SetChecked(bool Value)
{
    FCheckBox->setChecked(Value);
    // Needed when the box already has this state: toggled is not emitted then, and the edit would
    // keep its old enabled state.
    FDateEdit->setEnabled(Value);
}

QDate TQorDatePickerEdit::Date() const
{
    return FDateEdit->date();
}

void TQorDatePickerEdit::SetDate(const QDate& Value)
{
    FDateEdit->setDate(Value);
}

TDateTime TQorDatePickerEdit::Value() const
{
    return Checked() ? QDateToDateTime(Date()) : 0;
}

QString QtDateFormat(const QString& ShortDateFormat)
{
    // Only the month tokens differ: "m" is the month in a date format of the kernel.
    QString format = ShortDateFormat;
    format.replace(QLatin1Char('m'), QLatin1Char('M'));
    return format;
}
