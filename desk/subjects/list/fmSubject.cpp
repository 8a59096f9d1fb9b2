/*
 * Handles the closing of a subject window: hook, dead flag, then callback; later close events are
 * merely accepted.
 */
#include "desk/subjects/list/fmSubject.h"

#include <QCloseEvent>

TfrmSubject::TfrmSubject(QWidget* Owner) : QWidget(Owner, Qt::Window) {}

void TfrmSubject::closeEvent(QCloseEvent* Event)
{
    if (FOfficiallyDead) {
        Event->accept();
        return;
    }
    SubjectWindowClosing();
    FOfficiallyDead = 1;
    Event->accept();
    if (FOnClose)
        FOnClose(this);
}
