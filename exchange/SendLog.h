#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

class TDM;

// Record of every text message batch and every mail sent (table TSendLog):
// time, kind, message, target and result. A run that was interrupted is
// resumed by leaving out the targets this message already reached.
namespace SendLog {

enum class Kind { Sms, Mail };

// Identifies one message: a hash of its subject and text.
QString messageKey(const QString &subject, const QString &body);

// One row per target, all with the same time and result. ok tells whether
// the message reached the target (the gateway or server accepted it).
bool record(TDM &dm, Kind kind, const QString &msgKey, const QStringList &targets, bool ok,
            const QString &result, QString *error = nullptr);

// The targets this message reached (rows with ok set), as stored.
QSet<QString> delivered(TDM &dm, Kind kind, const QString &msgKey, QString *error = nullptr);

} // namespace SendLog
