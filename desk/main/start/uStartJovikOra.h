// The one start-up of the main program: the screens, dossier parts, letter production, mail
// window and couplings that Jovik_ora installs before its main window is made
// (PrepareJovikOra) and the forms it hangs under the window's actions once the window
// stands (InstallJovikOra). main() calls them around StartJovikOra, and so does every test
// that starts the program: a screen added here is in the product.
#pragma once

#include "desk/main/fmMain.h"

// Before StartJovikOra: fills in the options' services and the program-wide makers. The
// letters of steps go to the print engine in Options.ProgramDir (empty: the program's folder).
void PrepareJovikOra(TStartOptions& Options);
// After StartJovikOra: the forms behind the main window's actions.
void InstallJovikOra(TfrmMain& Main);
