#pragma once

#include <vector>

// Keeps the mouse pointer on the primary screen, so the operator at the desk
// cannot lose it on the projection screen beside it. On X11 this is done
// with XFixes pointer barriers along the edges of the primary screen that
// touch another screen; elsewhere, with a single screen, or when the X
// server's XFixes has no barriers, nothing is done. The barriers are
// released when the object is destroyed.
class MouseConfine
{
public:
    MouseConfine();
    ~MouseConfine();
    MouseConfine(const MouseConfine &) = delete;
    MouseConfine &operator=(const MouseConfine &) = delete;

    // Sets the barriers (replacing earlier ones); true when at least one was set.
    bool confine();
    void release();

    // While widened, every confinement of the program is lifted so the pointer
    // reaches the other screens too (the bidders choose their paddle on the
    // second screen); ending it puts back the confinements still wanted.
    static void setWidened(bool on);
    static bool isWidened();

    bool isActive() const { return !m_barriers.empty(); }
    int barrierCount() const { return static_cast<int>(m_barriers.size()); }

private:
    bool setBarriers();
    void dropBarriers();

    bool m_wanted = false;                   // confine() called and not released
    void *m_display = nullptr;               // the X display the barriers belong to
    std::vector<unsigned long> m_barriers;   // XFixes PointerBarrier ids
};
