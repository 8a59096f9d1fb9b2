// Placing a form and writing it as a picture.
#pragma once

#include <QString>

class QWidget;

// Centres the form on the mouse, inside the available area of the mouse's screen
// (50 pixels from its edges).
void PlaceFormAtMouse(QWidget& Form);
// Writes the form as a PNG as it would show (laid out and polished); a form that is
// not shown is shown off-screen for the grab. False when the file cannot be written.
bool SaveFormAsPng(QWidget& Form, const QString& FileName);
