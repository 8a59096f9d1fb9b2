// "rtf2pdf:" of a workflow step: the step frame's conversion of the subject's documents goes
// through TfrmPDFCreator. The program installs it at start-up with InstallStapPdfConversie.
#pragma once

#include "desk/main/uStapDocumenten.h"

// The conversion for SetStapPdfConversie: a TfrmPDFCreator over the step's window.
TStapPdfConversie StapPdfConversie();

// Inline, so that it is compiled into the program that links the main window's library.
inline void InstallStapPdfConversie()
{
    SetStapPdfConversie(StapPdfConversie());
}
