#include "app/ui/EnterMovesFocus.h"

#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVariant>

namespace {
class EnterFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *dialog = static_cast<QWidget *>(parent());
            if (EnterMovesFocus(dialog->focusWidget(), static_cast<QKeyEvent *>(event)))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

const char *const kKeepsEnter = "quillonKeepsEnter";

class EnterAction : public QObject
{
public:
    EnterAction(QWidget *widget, std::function<void()> action) : QObject(widget), m_action(std::move(action)) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_action();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

bool takesTabFocus(const QWidget *w, const QWidget *window)
{
    return w->window() == window && w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
           && !w->focusProxy();
}
} // namespace

bool EnterMovesFocus(QWidget *focused, QKeyEvent *event)
{
    if (!focused || (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter))
        return false;
    if (focused->property(kKeepsEnter).toBool())
        return false;
    // A push button that clicks on Enter keeps doing so: Enter on "保存" saves.
    // Check boxes and the like ignore Enter, so for them it moves on (and
    // never reaches the dialog's default button).
    if (const auto *button = qobject_cast<QPushButton *>(focused);
        button && (button->autoDefault() || button->isDefault()))
        return false;
    const bool multiLine = qobject_cast<QTextEdit *>(focused) || qobject_cast<QPlainTextEdit *>(focused);
    if (multiLine && !(event->modifiers() & Qt::ControlModifier))
        return false;
    QWidget *window = focused->window();
    QWidget *next = focused->nextInFocusChain();
    while (next && next != focused && !takesTabFocus(next, window))
        next = next->nextInFocusChain();
    if (next && next != focused)
        next->setFocus(Qt::TabFocusReason);
    return true;
}

void installEnterMovesFocus(QDialog *dialog)
{
    auto *filter = new EnterFilter(dialog);
    // The children present now see the key before they act on it; widgets
    // added later are covered by the dialog's own filter when they pass the
    // key on (line edits, spin boxes and combo boxes do).
    dialog->installEventFilter(filter);
    const auto children = dialog->findChildren<QWidget *>();
    for (QWidget *w : children)
        w->installEventFilter(filter);
}

void keepEnterFor(QWidget *widget, bool keep)
{
    widget->setProperty(kKeepsEnter, keep);
}

void onEnter(QWidget *widget, std::function<void()> action)
{
    keepEnterFor(widget);
    widget->installEventFilter(new EnterAction(widget, std::move(action)));
}
