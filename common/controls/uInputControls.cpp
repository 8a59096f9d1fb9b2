/*
 * Walks a widget tree from the top down and sets the enabled state where it meets a control it
 * recognises. Both public functions share this one recursive walk and differ in the flag they
 * pass.
 */
#include "common/controls/uInputControls.h"

#include "common/controls/QorDatePickerEdit.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

namespace {

// The casts match subclasses too, so TQorIntegerEdit counts as a QLineEdit. TQorEditPlus is not
// listed: the walk enters it and sets its edit and button one by one.
bool IsInputControl(const QWidget* Control)
{
    // Radio buttons are left alone, as the buttons of a radio group were.
    return qobject_cast<const QLineEdit*>(Control) || qobject_cast<const QLabel*>(Control) ||
           qobject_cast<const QPushButton*>(Control) || qobject_cast<const QToolButton*>(Control) ||
           qobject_cast<const QComboBox*>(Control) || qobject_cast<const QPlainTextEdit*>(Control) ||
           qobject_cast<const QTextEdit*>(Control) || qobject_cast<const QCheckBox*>(Control) ||
           qobject_cast<const QAbstractSpinBox*>(Control) || qobject_cast<const TQorDatePickerEdit*>(Control);
}

void SetInputControlsEnabled(QWidget* Control, bool Enabled)
{
    if (!Control)
        return;
    if (IsInputControl(Control)) {
        Control->setEnabled(Enabled);
        // Stopping here leaves a control's inner widgets alone. Going on into a date picker would
        // enable its date edit while the box is unchecked.
        return;
    }
    for (QWidget* child : Control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        SetInputControlsEnabled(child, Enabled);
}

} // namespace

void EnableInputControls(QWidget* Control)
{
    SetInputControlsEnabled(Control, true);
}

void DisableInputControls(QWidget* Control)
{
    SetInputControlsEnabled(Control, false);
}
