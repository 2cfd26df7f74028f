#pragma once

#include <QElapsedTimer>
#include <QtTest>

#include <functional>

// Runs the event loop until the condition holds; false when it still does
// not after ms milliseconds.
inline bool waitUntil(const std::function<bool()> &condition, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(5);
    }
    return true;
}
