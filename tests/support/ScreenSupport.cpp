/*
 * Catches the next modal window through an application-wide event filter and runs a callback on it
 * once its own event loop is turning. A watcher serves one window and then deletes itself, so a
 * test arms a new one before each dialog it expects.
 */
#include "tests/support/ScreenSupport.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace testsupport {

namespace {

// Watches the application's windows for the next modal one to be shown.
class TModalWatcher : public QObject {
public:
    explicit TModalWatcher(std::function<void(QWidget&)> Act) : FAct(std::move(Act))
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* Object, QEvent* Event) override
    {
        auto* widget = qobject_cast<QWidget*>(Object);
        if (Event->type() == QEvent::Show && widget && widget->isWindow() && widget->isModal()) {
            // Unhooked before Act can run, so a second modal window that Act opens does not
            // trigger this watcher again.
            qApp->removeEventFilter(this);
            QPointer<QWidget> dialog = widget;
            QTimer::singleShot(0, widget, [act = std::move(FAct), dialog] {
                if (dialog)
                    act(*dialog);
            });
            deleteLater();
        }
        return false;
    }

private:
    std::function<void(QWidget&)> FAct;
};

} // namespace

void OnNextModal(std::function<void(QWidget& Dialog)> Act)
{
    new TModalWatcher(std::move(Act));
}

} // namespace testsupport
