#pragma once

#include <QDateTime>

// The program's clock. Time stamps in file names, bill numbers that restart
// each year or month and countdowns all read it, so tests can set the time
// instead of waiting for it.
namespace Clock {

QDateTime now();
inline QDate today() { return now().date(); }

// Tests: freeze the clock at t (an invalid t lets it run again).
void setNow(const QDateTime &t);

} // namespace Clock
