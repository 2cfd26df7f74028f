#include "app/ui/EnterMovesFocus.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {
class EnterFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *dialog = static_cast<QDialog *>(parent());
            if (EnterMovesFocus(dialog->focusWidget(), static_cast<QKeyEvent *>(event)))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

bool EnterMovesFocus(QWidget *focused, QKeyEvent *event)
{
    if (!focused || (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter))
        return false;
    // A focused button takes Enter as its click.
    if (qobject_cast<QAbstractButton *>(focused))
        return false;
    const bool multiLine = qobject_cast<QTextEdit *>(focused) || qobject_cast<QPlainTextEdit *>(focused);
    if (multiLine && !(event->modifiers() & Qt::ControlModifier))
        return false;
    QWidget *window = focused->window();
    if (!window)
        return false;
    QWidget *next = focused->nextInFocusChain();
    while (next && next != focused
           && !(next->isVisibleTo(window) && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)
                && !next->focusProxy()))
        next = next->nextInFocusChain();
    if (next && next != focused)
        next->setFocus(Qt::TabFocusReason);
    return true;
}

void installEnterMovesFocus(QDialog *dialog)
{
    auto *filter = new EnterFilter(dialog);
    // Children receive the key before the dialog: watch them through the app.
    dialog->installEventFilter(filter);
    const auto children = dialog->findChildren<QWidget *>();
    for (QWidget *w : children)
        w->installEventFilter(filter);
}
