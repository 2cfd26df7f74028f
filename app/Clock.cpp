/*
 * now() returns the frozen time while it is valid, otherwise the system clock.
 */
#include "app/Clock.h"

namespace Clock {
namespace {
QDateTime &frozen()
{
    static QDateTime t;
    return t;
}
} // namespace

QDateTime now()
{
    return frozen().isValid() ? frozen() : QDateTime::currentDateTime();
}

void setNow(const QDateTime &t)
{
    frozen() = t;
}

} // namespace Clock
