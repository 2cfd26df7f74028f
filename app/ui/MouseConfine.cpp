/*
 * Confines the pointer to the primary screen with XFixes pointer barriers on X11. Every
 * MouseConfine adds itself to a static list, so setWidened can drop or rebuild the barriers of
 * each instance that still wants them. m_wanted records that wish apart from whether barriers
 * exist. setBarriers always drops the old barriers first, then finds in device pixels which
 * primary edges touch another screen. It keeps the display only once a barrier exists; without the
 * XFixes build flag it returns false.
 */
#include "app/ui/MouseConfine.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <algorithm>
#include <vector>

#ifdef QUILLON_HAVE_XFIXES
#include <QtGui/qguiapplication_platform.h>
// Xlib defines macros (None, Bool, Status, …) that clash with Qt: it comes last.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#endif

namespace {

#ifdef QUILLON_HAVE_XFIXES
// Barriers live in device pixels; Qt's screen geometry is in logical ones.
QRect nativeGeometry(const QScreen *screen)
{
    // Example: a screen at logical (1920,0), size 1920×1080, with ratio 1.5 becomes (2880,0), size
    // 2880×1620.
    const QRect g = screen->geometry();
    const qreal dpr = screen->devicePixelRatio();
    return QRect(qRound(g.x() * dpr), qRound(g.y() * dpr), qRound(g.width() * dpr), qRound(g.height() * dpr));
}

Display *x11Display()
{
    if (!qGuiApp)
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

bool hasBarriers(Display *dpy)
{
    int eventBase = 0, errorBase = 0;
    if (!XFixesQueryExtension(dpy, &eventBase, &errorBase))
        return false;
    int major = 0, minor = 0;
    if (!XFixesQueryVersion(dpy, &major, &minor))
        return false;
    // Pointer barriers need XFixes version 5 or later; an older server has the extension but no
    // barriers.
    return major >= 5;
}
#endif

// Shared by all instances. While it is true, confine() records the wish but sets no barriers.
bool s_widened = false;
std::vector<MouseConfine *> &instances()
{
    static std::vector<MouseConfine *> all;
    return all;
}

} // namespace

MouseConfine::MouseConfine()
{
    instances().push_back(this);
}

MouseConfine::~MouseConfine()
{
    release();
    auto &all = instances();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

bool MouseConfine::confine()
{
    m_wanted = true;
    // While widened, the wish stays in m_wanted so setWidened(false) can restore it. Any earlier
    // barriers are dropped.
    if (s_widened) {
        dropBarriers();
        return false;
    }
    return setBarriers();
}

void MouseConfine::release()
{
    m_wanted = false;
    dropBarriers();
}

void MouseConfine::setWidened(bool on)
{
    // A repeated call with the same state returns at once without touching any barriers.
    if (s_widened == on)
        return;
    s_widened = on;
    for (MouseConfine *c : instances()) {
        if (!c->m_wanted)
            continue;
        if (on)
            c->dropBarriers();
        else
            c->setBarriers();
    }
}

bool MouseConfine::isWidened()
{
    return s_widened;
}

bool MouseConfine::setBarriers()
{
    // Dropping first makes repeated confine() calls replace the barriers rather than add to them.
    dropBarriers();
#ifdef QUILLON_HAVE_XFIXES
    const QList<QScreen *> screens = QGuiApplication::screens();
    QScreen *primary = QGuiApplication::primaryScreen();
    // With fewer than two screens there is nowhere to lose the pointer, so nothing is set.
    if (!primary || screens.size() < 2)
        return false;
    Display *dpy = x11Display();
    if (!dpy || !hasBarriers(dpy))
        return false;

    const QRect p = nativeGeometry(primary);
    // Edges as lines just outside the primary screen: x of the right edge is
    // the first column of the neighbour.
    const int left = p.x(), top = p.y(), right = p.x() + p.width(), bottom = p.y() + p.height();
    bool touchesLeft = false, touchesRight = false, touchesTop = false, touchesBottom = false;
    for (QScreen *s : screens) {
        if (s == primary)
            continue;
        const QRect o = nativeGeometry(s);
        // A neighbour counts only when it shares some length of the edge. Example: a primary at
        // 0..1920 × 0..1080 and a screen at x=1920, y=0 set touchesRight. A screen at x=1920,
        // y=1080 only meets the corner and sets nothing.
        const bool overlapsVertically = o.y() < bottom && o.y() + o.height() > top;
        const bool overlapsHorizontally = o.x() < right && o.x() + o.width() > left;
        touchesRight |= overlapsVertically && o.x() == right;
        touchesLeft |= overlapsVertically && o.x() + o.width() == left;
        touchesBottom |= overlapsHorizontally && o.y() == bottom;
        touchesTop |= overlapsHorizontally && o.y() + o.height() == top;
    }

    const Window root = DefaultRootWindow(dpy);
    auto add = [&](int x1, int y1, int x2, int y2, int allowed) {
        const PointerBarrier b = XFixesCreatePointerBarrier(dpy, root, x1, y1, x2, y2, allowed, 0, nullptr);
        // A zero id means the server made no barrier, so it is not kept.
        if (b)
            m_barriers.push_back(b);
    };
    // Each barrier lets the pointer back onto the primary screen but not off it.
    if (touchesRight)
        add(right, top, right, bottom, BarrierNegativeX);
    if (touchesLeft)
        add(left, top, left, bottom, BarrierPositiveX);
    if (touchesBottom)
        add(left, bottom, right, bottom, BarrierNegativeY);
    if (touchesTop)
        add(left, top, right, top, BarrierPositiveY);
    // When no edge touches another screen, for example screens with a gap between them, no
    // barriers exist and the display is not kept.
    if (m_barriers.empty())
        return false;
    m_display = dpy;
    XFlush(dpy);
    return true;
#else
    return false;
#endif
}

void MouseConfine::dropBarriers()
{
#ifdef QUILLON_HAVE_XFIXES
    // m_display is set only after a barrier was created, so without it there is nothing on the
    // server to destroy.
    if (m_display && !m_barriers.empty()) {
        auto *dpy = static_cast<Display *>(m_display);
        for (unsigned long b : m_barriers)
            XFixesDestroyPointerBarrier(dpy, b);
        XFlush(dpy);
    }
#endif
    m_barriers.clear();
    m_display = nullptr;
}
