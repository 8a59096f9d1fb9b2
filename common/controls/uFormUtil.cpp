/*
 * Measures a form and passes its size, the mouse position and the screen area to the overload that
 * computes the position; also grabs a form's picture, showing it off-screen for that time if
 * needed.
 */
#include "common/controls/uFormUtil.h"

#include "common/qorlib.h"

#include <QApplication>
#include <QCursor>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

void PlaceFormAtMouse(QWidget& Form)
{
    const QPoint mouse = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(mouse);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Without any screen the form stays where it is.
    if (!screen)
        return;
    // A form that was never sized takes its size hint when it shows.
    const QSize size = Form.isVisible()                     ? Form.frameGeometry().size()
                       : Form.testAttribute(Qt::WA_Resized) ? Form.size()
                                                            : Form.sizeHint();
    Form.move(PlaceFormAtMouse(size, mouse, screen->availableGeometry()));
}

bool SaveFormAsPng(QWidget& Form, const QString& FileName)
{
    const bool shown = Form.isVisible();
    if (!shown) {
        // Must be set before show(), or the form would appear on the screen.
        Form.setAttribute(Qt::WA_DontShowOnScreen);
        Form.show();
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const bool saved = Form.grab().save(FileName, "PNG");
    if (!shown) {
        Form.hide();
        // Cleared after hiding, so that a later show() is visible again.
        Form.setAttribute(Qt::WA_DontShowOnScreen, false);
    }
    return saved;
}
