/*
 * Supplies the conversion as a function that makes a new TfrmPDFCreator for each call and drops it
 * afterwards.
 */
#include "desk/documents/screens/uStapPdfConversie.h"

#include "desk/documents/screens/uPDFCreator.h"

TStapPdfConversie StapPdfConversie()
{
    return [](TmodData& Data, int SubjectID, int ProdukttypeNr, QWidget* Parent) {
        TfrmPDFCreator creator(Data, Parent);
        creator.ConvertRtfToPdf(SubjectID, ProdukttypeNr);
    };
}
