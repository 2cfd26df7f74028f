#include "app/ui/SecondScreen.h"

#include "app/ui/MouseConfine.h"
#include "app/ui/MsgBox.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
bool s_fblDone = false;
}

namespace SecondScreen {

QScreen *screen()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *s : screens) {
        if (s != primary)
            return s;
    }
    return nullptr;
}

QRect geometry()
{
    const QScreen *s = screen();
    return s ? s->geometry() : QRect();
}

bool place(QWidget *window, const QSize &size)
{
    QScreen *s = screen();
    if (!s || !window)
        return false;
    // The window must belong to that screen before it is shown, or some
    // window systems put it back on the primary one.
    window->setScreen(s);
    window->setGeometry(QRect(s->geometry().topLeft(), size));
    return true;
}

void widenMouse()
{
    MouseConfine::setWidened(true);
}

void restoreMouse()
{
    MouseConfine::setWidened(false);
}

bool mouseWidened()
{
    return MouseConfine::isWidened();
}

QString unavailableCaption()
{
    return QStringLiteral("友情提示");
}

QString unavailableText()
{
    return QStringLiteral("对不起无法启用您选择的显视设备，请确保相应的显视设备与显示器的\r\n正常连接后再启用");
}

} // namespace SecondScreen

bool UseScreen2(QWidget *parent)
{
    // Screens come and go (a projector unplugged): ask every time.
    if (SecondScreen::screen())
        return true;
    MsgBox::warning(parent, SecondScreen::unavailableText(), SecondScreen::unavailableCaption());
    return false;
}

void SetFBL()
{
    s_fblDone = true;
}

bool SetFBLDone()
{
    return s_fblDone;
}

void ResetScreenPreparation()
{
    s_fblDone = false;
}
