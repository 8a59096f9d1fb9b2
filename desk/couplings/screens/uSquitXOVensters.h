// Puts the Squit XO coupling's windows in place: the waiting window (centred on the main form),
// the company selection dialog, the period dialog and the application's own event handling.
#pragma once

class QWidget;

void InstallSquitXOVensters(QWidget* MainForm);
