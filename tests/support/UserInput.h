#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QtTest>

// What a user does to a window, for flows on the offscreen platform: the
// mouse on the real buttons and the input method's text in the real fields,
// so a button that is not connected, hidden or disabled fails the flow.

// Clicks the button with the mouse; false (with a warning) when a user could
// not: it is hidden or disabled.
inline bool press(QAbstractButton *button)
{
    if (!button) {
        qWarning("no such button");
        return false;
    }
    if (!button->isVisibleTo(button->window()) || !button->isEnabled()) {
        qWarning("the button \"%s\" cannot be pressed", qPrintable(button->text()));
        return false;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// The button named `name` inside `parent`.
inline bool press(QWidget *parent, const char *name)
{
    auto *button = parent->findChild<QAbstractButton *>(QLatin1String(name));
    if (!button)
        qWarning("no button named %s", name);
    return press(button);
}

// Types text as an input method commits it: the way Chinese reaches a
// field (QTest::keyClicks sends Latin-1 only).
inline void typeText(QWidget *field, const QString &text)
{
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(field, &e);
}

// Chooses the entry of a (context) menu with this caption, as a click on it
// would; false when there is none or it is disabled or hidden.
inline bool chooseMenuEntry(const QMenu *menu, const QString &text)
{
    const auto actions = menu->actions();
    for (QAction *a : actions) {
        if (a->text() != text)
            continue;
        if (!a->isEnabled() || !a->isVisible()) {
            qWarning("the menu entry \"%s\" cannot be chosen", qPrintable(text));
            return false;
        }
        a->trigger();
        return true;
    }
    qWarning("no menu entry \"%s\"", qPrintable(text));
    return false;
}
