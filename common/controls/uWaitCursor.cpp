#include "common/controls/uWaitCursor.h"

#include <QApplication>
#include <QCursor>

// Qt keeps a stack of override cursors, so nested scopes restore in order.
TWaitCursor::TWaitCursor()
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

TWaitCursor::~TWaitCursor()
{
    QApplication::restoreOverrideCursor();
}
