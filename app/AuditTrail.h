#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class TDM;

// Who changed what on sale day. Every correction of a bid, every change of a
// lot's price or state is one row, written inside the caller's transaction so
// that the row and the change stand or fall together.
namespace AuditTrail {

struct Entry
{
    QDateTime ocrTime;
    QString userName;
    int pubId = -1;
    int resId = -1;
    QString action;
    QString oldValue;
    QString newValue;
};

// What the rows name as the one who acted: the desk's user on its machine.
QString deskUser();

// Writes one row (the time from Clock::now()). Call it inside the change's
// DbTransaction; false and *error when the row cannot be written, and the
// caller then rolls the change back with it.
bool write(TDM &dm, int pubId, int resId, const QString &action, const QString &oldValue,
           const QString &newValue, QString *error = nullptr);

// The rows of a lot, oldest first; nullopt and *error when unreadable.
std::optional<QList<Entry>> forLot(TDM &dm, int resId, QString *error = nullptr);

} // namespace AuditTrail
