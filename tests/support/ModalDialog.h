#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs fn on the modal dialog of type T once the event loop of its exec()
// runs; *seen tells whether it came up. Any other modal dialog is closed, so
// a test that expected the wrong window fails instead of hanging.
template <typename T>
void onModal(std::function<void(T *)> fn, bool *seen = nullptr)
{
    QTimer::singleShot(0, [fn, seen] {
        auto *dlg = qobject_cast<T *>(QApplication::activeModalWidget());
        if (seen)
            *seen = dlg != nullptr;
        if (!dlg) {
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        fn(dlg);
    });
}
