// Enabling and disabling the input controls of a panel, walking the panels inside it.
#pragma once

class QWidget;

// An edit, label, button, combo box, memo, check box, spin or date edit (the number edit
// among them) or date picker with check box is enabled or disabled; any other widget is
// walked through its children, itself untouched.
void EnableInputControls(QWidget* Control);
void DisableInputControls(QWidget* Control);
