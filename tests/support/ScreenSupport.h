// Helpers of the screen tests: answering the modal dialog that a statement opens,
// as a user would, without sleeping.
#pragma once

#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace testsupport {

// Runs Act on the next modal window that is shown (from a zero-time timer, so that its
// modal loop runs), also when a worker thread has the main thread open it. Act answers
// it, by clicks and keys or by done().
void OnNextModal(std::function<void(QWidget& Dialog)> Act);

// The child of the given type and object name; the test fails when there is none.
template <typename T> T* Child(const QObject& Parent, const QString& Name)
{
    T* child = Parent.findChild<T*>(Name);
    if (!child)
        ADD_FAILURE() << "no child " << Name.toStdString();
    return child;
}

} // namespace testsupport
